/*
 * Registers factories for the system and personnel pages in services.pages; each factory builds a
 * new page with the window as both owner and parent.
 */
#include "accounts/AccountPages.h"

#include "accounts/PersonnelManagePage.h"
#include "accounts/SystemManagePage.h"

void InstallAccountPages(MAIN_WIDGET_SERVICES &services)
{
    services.pages[PAGE_SYSTEM] = [](CMainWidget *window) -> QWidget * { return new CSystemManagePage(window, window); };
    const std::shared_ptr<CClock> clock = services.clock;
    services.pages[PAGE_PERSONNEL] = [clock](CMainWidget *window) -> QWidget * {
        return new CPersonnelManagePage(window, window, clock);
    };
}
