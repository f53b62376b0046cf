#include "plans/PlanPages.h"

void InstallPlanPages(MAIN_WIDGET_SERVICES &services)
{
    (void)services;
}
