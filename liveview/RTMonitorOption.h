#pragma once
// CRTMonitorOption: the right-hand column of the live-view page. Three
// collapsible sections stacked in a scroll area that never scrolls by the
// wheel: the device list (CDeviceTreeWidget, always expanded), the PTZ panel
// (PTZContralWidget, shown only to users with the PTZ right 2) and the tools
// (CToolsWidget, collapsed at start). The panel routes what the main window
// and its message road hand it: log-in states to the tree, colour values to
// the tools, PTZ replies to the PTZ panel, and the active live window to the
// PTZ panel and the tools.
//
// The main window's device signals reach the tree through
// ConnectDeviceSignals (devicetree/DeviceSignalWiring.h), which the live page
// assembly (LivePages.h) calls; the panel itself connects only its own
// signals, the tree's window-count request and the tools' alarm-video
// request (to the parent's slot_changeWndNum(int), found by name).
//
// Threads: construction, SetActiveWnd, ChangeWndNum and the slots run on the
// GUI thread. OnNotify and OnResponse are entered on the main window's message
// thread: the tree's state update and the PTZ panel's reply handler queue
// their own widget work; a colour value is copied and queued to the GUI
// thread here. The owner that registered the panel with the road and the
// live-video front unregisters it through the detach function, which the
// destructor runs first, before any section goes.

#include "core/appcontext/ProcessMsg.h"
#include "liveview/PtzServices.h"
#include "liveview/tools/ToolsWidget.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/ports/LivePagePorts.h"
#include "mainwindow/ports/SidePanelPort.h"

#include <QScrollArea>

#include <functional>
#include <memory>

class CDataCenter;
class CDeviceTreeWidget;
class CEladticTitle;
class CElasticWnd;
class IDeviceTreeCommands;
class PTZContralWidget;
class QAbstractButton;
class QButtonGroup;
class QVBoxLayout;
class QWheelEvent;

struct RTMONITOR_SERVICES {
    // Handed to the PTZ panel and the tools panel.
    PTZ_SERVICES ptz;
    TOOLS_SERVICES tools;
    // Whose rights decide the PTZ section; null: the process-wide one.
    CDataCenter *dataCenter = nullptr;
};

class CRTMonitorOption : public QScrollArea, public ISidePanel, public ILiveLayoutPort, public ILiveSidePort
{
    Q_OBJECT
public:
    // The sections in their order.
    enum Section : int { SECTION_DEVICES = 0, SECTION_PTZ, SECTION_TOOLS, SECTION_COUNT };

    explicit CRTMonitorOption(QWidget *parent = nullptr, const RTMONITOR_SERVICES &services = RTMONITOR_SERVICES());
    ~CRTMonitorOption() override;

    // Message thread. CMD_LOG_RECORD: nothing; CMD_COLOR_VALUE: the tools'
    // colour value (queued); any other code: the tree's state update, which
    // acts on CMD_DEVICE_LOGIN_STATE only.
    void OnNotify(const PROCESS_MSG &message) override;
    // Message thread: PTZ, preset and tour replies for the PTZ panel.
    void OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override;
    // GUI thread: the PTZ panel, then the tools follow the active window.
    void SetActiveWnd(int window) override;
    // GUI thread: asks for a live grid of that many windows
    // (sig_ChangeWndNum).
    void ChangeWndNum(int windows) override;

    // Run once by the destructor before anything else (unregistering the
    // panel from whoever calls it on another thread).
    void SetDetach(std::function<void()> detach) { m_detach = std::move(detach); }
    // The commands of the device tree's double click and menu, kept by the
    // panel for its life.
    void SetTreeCommands(std::unique_ptr<IDeviceTreeCommands> commands);

    CDeviceTreeWidget *DeviceTree() const { return m_deviceTree; }
    PTZContralWidget *PtzPanel() const { return m_ptz; }
    CToolsWidget *ToolsPanel() const { return m_tools; }
    CElasticWnd *SectionWidget(int section) const;
    CEladticTitle *ScreenDivTitle() const { return m_titleScreenDiv; }
    QWidget *Content() const { return m_content; }

signals:
    void sig_ChangeWndNum(int count);
    void sig_ShowAlarmVideoWnd();

public slots:
    void slot_ShowAlarmVideoWnd();
    void slot_btnClicked(QAbstractButton *button);

protected:
    // The panel does not scroll by the wheel.
    void wheelEvent(QWheelEvent *event) override;

private:
    void BuildForm();

    RTMONITOR_SERVICES m_services;
    std::function<void()> m_detach;
    std::unique_ptr<IDeviceTreeCommands> m_treeCommands;

    QWidget *m_content = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QButtonGroup *m_buttonGroup = nullptr;
    CElasticWnd *m_sections[SECTION_COUNT] = {};
    PTZContralWidget *m_ptz = nullptr;
    CToolsWidget *m_tools = nullptr;
    CDeviceTreeWidget *m_deviceTree = nullptr;
    CEladticTitle *m_titleScreenDiv = nullptr;   // built, never placed
    CEladticTitle *m_titlePtz = nullptr;
    CEladticTitle *m_titleDevices = nullptr;
    CEladticTitle *m_titleTools = nullptr;
};
