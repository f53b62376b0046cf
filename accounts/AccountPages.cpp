#include "accounts/AccountPages.h"

void InstallAccountPages(MAIN_WIDGET_SERVICES &services)
{
    (void)services;
}
