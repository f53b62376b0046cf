/*
 * Registers the business page factory, which builds a CBusManagePage per call.
 */
#include "plans/PlanPages.h"

#include "plans/BusManagePage.h"

void InstallPlanPages(MAIN_WIDGET_SERVICES &services)
{
    services.pages[PAGE_BUSINESS] = [](CMainWidget *window) -> QWidget * { return new CBusManagePage(window); };
}
