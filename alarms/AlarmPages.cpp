#include "alarms/AlarmPages.h"

void InstallAlarmPages(MAIN_WIDGET_SERVICES &services)
{
    (void)services;
}
