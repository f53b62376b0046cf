#include "devices/DevicePages.h"

void InstallDevicePages(MAIN_WIDGET_SERVICES &services)
{
    (void)services;
}
