#include "liveview/LivePages.h"

#include "core/records/DeviceInfo.h"
#include "liveview/devicetree/DeviceSignalWiring.h"
#include "liveview/devicetree/DeviceTreeWidget.h"
#include "liveview/devicetree/FrontTreeCommands.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "mainwindow/ports/PagePorts.h"

#include <memory>

namespace {

CDisplayWidget *MakeGrid(CMainWidget *window, const DISPLAY_SERVICES &services)
{
    DISPLAY_SERVICES s = services;
    if (!s.context)
        s.context = window->Context();
    auto *grid = new CDisplayWidget(window, s);
    QObject::connect(window, &CMainWidget::sig_RefreshWndBtnStatus, grid, &CDisplayWidget::refreshWndStatus);
    QObject::connect(window, &CMainWidget::sig_setActiceWnd, grid, &CDisplayWidget::slot_setActiveWnd);
    QObject::connect(window, &CMainWidget::sig_SetWndTitle, grid, &CDisplayWidget::slot_SetWindTitle);
    QObject::connect(window, &CMainWidget::sig_resetWnd, grid, &CDisplayWidget::slot_resetWnd);
    QObject::connect(window, &CMainWidget::sig_startReconnectTimer, grid, &CDisplayWidget::slot_startReconnectTimer);
    // A device logged in again may have panes waiting for it.
    QObject::connect(window, &CMainWidget::sig_UpdateDevice, grid, &CDisplayWidget::slot_startReconnectTimer);
    QObject::connect(window, &CMainWidget::sig_SetWndBtnState, grid,
                     QOverload<int, int, int>::of(&CDisplayWidget::slot_SetWndBtnState));
    QObject::connect(window, &CMainWidget::sig_SetWndMessage, grid, &CDisplayWidget::slot_SetMessage);
    QObject::connect(window, &CMainWidget::sig_SetFunctionParam, grid, &CDisplayWidget::slot_SetFunctionParam);
    return grid;
}

CRTMonitorOption *MakeSidePanel(CMainWidget *window, const RTMONITOR_SERVICES &services)
{
    // The panel registers with the live-video front and its tree listens to
    // the configuration front: both must stand first.
    window->CreateCommandFronts();

    RTMONITOR_SERVICES s = services;
    if (!s.ptz.sendPtzCommand) {
        s.ptz.sendPtzCommand = [](int code, int stop, int value) {
            if (CRealPlayHandle *front = CRealPlayHandle::Instance())
                front->SendPtzCommand(code, stop, value);
        };
    }
    auto *panel = new CRTMonitorOption(window, s);

    auto commands = std::make_unique<CFrontTreeCommands>();
    // The main window's selection: a window past the split is window 0, and
    // the grid reports the pane it highlights as a click would.
    commands->setActiveWnd = [window](int pane) { window->SetActiveWnd(pane); };
    commands->showRemoteConfigure = [window](const DEVICE_INFO &device) {
        window->slot_ShowRemoteConfigure(&device);
    };
    panel->SetTreeCommands(std::move(commands));

    ConnectDeviceSignals(window, CConfigureHandle::Instance(), nullptr, nullptr, panel->DeviceTree());
    QObject::connect(panel, &CRTMonitorOption::sig_ShowAlarmVideoWnd, window, &CMainWidget::slot_ShowAlarmvideoWnd);

    // The road and the front hold the panel's port, not the panel (see
    // mainwindow/ports/PagePorts.h).
    auto *port = new CSidePanelPort(panel, panel);
    window->MessageRoad().SetSidePanel(port);
    CRealPlayHandle *front = CRealPlayHandle::Instance();
    if (front)
        front->SetSidePanel(port);
    panel->SetDetach([window, front, port] {
        // After the window's close-down the road is gone with the window and
        // the front is released: only a live registration is withdrawn. A
        // port that a call still uses is kept.
        bool retired = true;
        if (CMainWidget::Instance() == window)
            retired = window->MessageRoad().SetSidePanel(nullptr);
        if (front && CRealPlayHandle::Instance() == front)
            retired = front->SetSidePanel(nullptr) && retired;
        RetirePagePort(std::unique_ptr<CSidePanelPort>(port), retired, "the live side panel's port");
    });
    return panel;
}

} // namespace

void InstallLivePages(MAIN_WIDGET_SERVICES &services, const LIVE_PAGES_SERVICES &live)
{
    const DISPLAY_SERVICES display = live.display;
    const RTMONITOR_SERVICES side = live.side;
    services.pages[PAGE_LIVE_GRID] = [display](CMainWidget *window) -> QWidget * {
        return MakeGrid(window, display);
    };
    services.pages[PAGE_LIVE_SIDE] = [side](CMainWidget *window) -> QWidget * {
        return MakeSidePanel(window, side);
    };
}
