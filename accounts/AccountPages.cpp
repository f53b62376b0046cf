#include "accounts/AccountPages.h"

#include "accounts/PersonnelManagePage.h"

void InstallAccountPages(MAIN_WIDGET_SERVICES &services)
{
    const std::shared_ptr<CClock> clock = services.clock;
    services.pages[PAGE_PERSONNEL] = [clock](CMainWidget *window) -> QWidget * {
        return new CPersonnelManagePage(window, window, clock);
    };
}
