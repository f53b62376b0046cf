#include "devices/DevicePages.h"

#include "devices/DeviceManagePage.h"
#include "mainwindow/ports/PagePorts.h"

void InstallDevicePages(MAIN_WIDGET_SERVICES &services, const DEVICE_PAGE_SERVICES &devices)
{
    DEVICE_PAGE_SERVICES page = devices;
    if (!page.clock)
        page.clock = services.clock;
    services.pages[PAGE_DEVICE] = [page](CMainWidget *window) -> QWidget * {
        DEVICE_PAGE_SERVICES s = page;
        s.window = window;
        auto *manage = new CDeviceManagePage(window, s);
        // The road holds the page's port, not the page (see
        // mainwindow/ports/PagePorts.h).
        auto *port = new CDevicePagePort(manage, manage);
        window->MessageRoad().SetDevicePage(port);
        manage->SetDetach([window, port] {
            // After the window's close-down the road is gone with the window.
            // A port that a call still uses is kept.
            bool retired = true;
            if (CMainWidget::Instance() == window)
                retired = window->MessageRoad().SetDevicePage(nullptr);
            RetirePagePort(std::unique_ptr<CDevicePagePort>(port), retired, "the device page's port");
        });
        return manage;
    };
}
