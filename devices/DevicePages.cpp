#include "devices/DevicePages.h"

#include "devices/DeviceManagePage.h"

void InstallDevicePages(MAIN_WIDGET_SERVICES &services, const DEVICE_PAGE_SERVICES &devices)
{
    DEVICE_PAGE_SERVICES page = devices;
    if (!page.clock)
        page.clock = services.clock;
    services.pages[PAGE_DEVICE] = [page](CMainWidget *window) -> QWidget * {
        DEVICE_PAGE_SERVICES s = page;
        s.window = window;
        auto *manage = new CDeviceManagePage(window, s);
        window->MessageRoad().SetDevicePage(manage);
        manage->SetDetach([window] {
            // After the window's close-down the road is gone with the window.
            if (CMainWidget::Instance() == window)
                window->MessageRoad().SetDevicePage(nullptr);
        });
        return manage;
    };
}
