#include "accounts/AccountPages.h"

#include "accounts/SystemManagePage.h"

void InstallAccountPages(MAIN_WIDGET_SERVICES &services)
{
    services.pages[PAGE_SYSTEM] = [](CMainWidget *window) -> QWidget * { return new CSystemManagePage(window, window); };
}
