#pragma once
// CMainWidget: the client's main window. For now the frame holds the message
// road (MessageRoad.h) and the device services it starts; the form, the pages
// and the controls are added to it as they are built.
//
// - One main window per program: the constructor registers it as the
//   program-wide main window (Instance), through which the command fronts,
//   the backup client and the pages post messages and call the wrappers.
// - Construction: the message thread starts first, then the alarm thread,
//   then the device services (InitDeviceServices), so the thread is already
//   draining the event store when the logic modules begin to report.
// - The signal wrappers and notice operations only emit a signal; called on
//   any thread, the signal reaches the widgets' slots as a queued call on the
//   GUI thread, in emission order.
// - Close-down (CloseAllWork, also run by the destructor): the alarm thread,
//   the logic hub, the message thread, then the services this window started
//   and the data center, in that order.
//
// Threads: construction, the owner registration and close-down on the GUI
// thread; PostMessage, the wrappers and the notices on any thread. The
// command owners run on the message thread (see MessageRoad.h).

#include "core/util/Clock.h"
#include "devicelayer/logic/LogicMdl.h"
#include "mainwindow/MainWindowPort.h"
#include "mainwindow/MessageRoad.h"

#include <QFrame>
#include <QProcess>
#include <QString>

#include <memory>

class CAppContext;
class CClient;
class CPlayWndInfo;
class QTreeWidgetItem;
struct DEVICE_INFO;
struct ORG_INFO;

struct MAIN_WIDGET_SERVICES {
    // The application context the window posts into; null: the program's.
    CAppContext *context = nullptr;
    // Paces the message and alarm threads; null: the system clock.
    std::shared_ptr<CClock> clock;
    // Builds the logic hub's modules; empty: the hub's own.
    CLogicMdl::ModuleFactory modules;
    // Loads the vendor SDKs, creates the decode channels and the logic hub.
    bool startDeviceServices = true;
};

class CMainWidget : public QFrame, public IMainWindowPort
{
    Q_OBJECT
public:
    // The program's main window, null before it is built and after it is
    // destroyed.
    static CMainWidget *Instance();

    explicit CMainWidget(QWidget *parent = nullptr, const MAIN_WIDGET_SERVICES &services = MAIN_WIDGET_SERVICES());
    ~CMainWidget() override;

    // The road: owners register there (SetLiveVideoFront, ...).
    CMessageRoad &MessageRoad() { return m_road; }
    CAppContext *Context() const { return m_ctx; }

    // Sends a message to the device layer (see CMessageRoad::PostMessage):
    // 0, or -1 when no hub took it.
    int PostMessage(PROCESS_MSG &msg) { return m_road.PostMessage(msg); }

    // Installs the SDK catalogue's prompt box, loads every catalogued SDK,
    // creates the 80 decode channels and the logic hub with this window's
    // UI callback.
    void InitDeviceServices();
    // Stops the message thread (bounded); true when it has ended.
    bool StopMessageThread() { return m_road.StopMessageThread(); }
    // Releases the services in order; runs once.
    void CloseAllWork();

    // --- notices (message thread)
    void InsertAlarmInfo(const PROCESS_MSG &message) override;
    void InsertOperateInfo(const PROCESS_MSG &message) override;
    void SetAudioVoice(int volume) override;

    // --- signal wrappers (any thread)
    void StartReconnectTimer();
    // `button` is a video-pane button kind (Btn_type_EX).
    void SetWndBtnState(int window, int button, int state);
    // The tree row travels with its device id: the tree uses the row only
    // while it still holds it for that device.
    void CreateDevChannelItem(QTreeWidgetItem *item, long device, int channels, int alarmOutputs, bool bIpc);
    void SetDevImage(QTreeWidgetItem *item, long device, int image, bool bIpc);
    void SetChannelImage(QTreeWidgetItem *item, long device, int channel, int image, bool bIpc, bool bAlarm);
    // Type 0 a live pane, 1 an alarm-video pane; other types nothing.
    void ResetWnd(int window, int type);
    // A window outside the current division activates window 0.
    void SetActiveWnd(int window);
    void ShowAlarmVideoDlg();
    void InsertDeviceToPlayback(long device, int flag);
    void DelGroupDevFromPlayback(long device, long group, int flag);
    void UpdateDevice(long device);
    void SetWndTitle(int window, int type, const QString &title);
    void SetWndMessage(int window, int type, const QString &text) override;
    void FreshRtMonitor(int window);
    void RefreshWndBtnStatus(CPlayWndInfo *wnd);
    // Emits only when `show` is true.
    void ShowTipMessage(const QString &text, bool show);
    void ShowEmap();
    void NotifyBackupStatus();
    // The function mode of a live pane (grid's SetFunctionParam), queued.
    void SetWndFunction(int window, int mode);

    // --- command fronts (MainWidgetDevices.cpp)
    // Creates the live-video and configuration fronts and the plan handler
    // once (GUI thread) and registers them with the road.
    void CreateCommandFronts();
    // Stops a running monitor plan and destroys its handler (before the
    // logic modules go).
    void StopMonitorPlan();
    // Unregisters and deletes the fronts (after the message thread stopped).
    void ReleaseCommandFronts();

    // --- device and group keeping (GUI thread; MainWidgetDevices.cpp)
    int AddDevice(DEVICE_INFO device);
    int ModifyDevice(DEVICE_INFO device);
    void DeleteDevice(DEVICE_INFO device);
    int AddGroup(ORG_INFO *group);
    int ModifyGroup(ORG_INFO group);
    int DeleteGroup(ORG_INFO group);
    void QueueAllDevicesForLogin();
    // Message thread: the configuration front asks the division and tells
    // its listeners.
    void NotifyDeviceLogined(long device);

    // --- backup control (GUI thread; MainWidgetDevices.cpp)
    // The backup-process client the controls drive (not owned; null none).
    void SetBackupClient(CClient *client);
    CClient *BackupClient() const { return m_backupClient; }
    void StartBackup(bool timeRecord);
    void PauseBackup();
    void ResumeBackup();
    void StopBackup();

signals:
    void sig_InsertAlarmInfo(long infoId);
    void sig_InsertOperateInfo(long infoId, const QString &text);
    void sig_SetAudioVoice(int volume);
    void sig_startReconnectTimer();
    void sig_SetWndBtnState(int window, int button, int state);
    void sig_CreateDevChannelItem(QTreeWidgetItem *item, long device, int channels, int alarmOutputs, bool bIpc);
    void sig_SetDevImage(QTreeWidgetItem *item, long device, int image, bool bIpc);
    void sig_SetChannelImage(QTreeWidgetItem *item, long device, int channel, int image, bool bIpc, bool bAlarm);
    void sig_resetWnd(int window);
    void sig_resetAlarmWnd(int window);
    void sig_setActiceWnd(int window);
    void sig_showAlarmVideoDlg(bool show);
    void sig_insertDeviceToPlaybackDlg(long device, int flag);
    void sig_delGroupDevFromPlaybackDlg(long device, long group, int flag);
    void sig_UpdateDevice(long device);
    void sig_SetWndTitle(int window, int type, const QString &title);
    void sig_SetWndMessage(int window, int type, const QString &text);
    void sig_freshRtMonitor(int window);
    void sig_RefreshWndBtnStatus(CPlayWndInfo *wnd);
    void sig_showTipMessage(const QString &text);
    void sig_ShowEmap();
    void sig_BackStatusChange();
    void sig_SetFunctionParam(int window, int mode);
    // Device and group keeping. A tree row travels with its node type (0
    // group, 1 device) and id: the tree uses it only while it still holds it.
    void sig_AddDevice(long device);
    void sig_DelDevice(long device, long group);
    void sig_AddGroupOrg(long group);
    void sig_DelGroupOrg(long group);
    void sig_EditGroupOrg(long group);
    void sig_DelDevTreeItem(QTreeWidgetItem *item, int nodeType, long id, bool flag);

public slots:
    void slot_SendBackUpProgress(int command);
    void slot_BackUpFinished(int exitCode, QProcess::ExitStatus status);

private:
    CAppContext *const m_ctx;
    const std::shared_ptr<CClock> m_clock;
    const CLogicMdl::ModuleFactory m_modules;
    const bool m_bDeviceServices;
    bool m_bClosed = false;
    CMessageRoad m_road;
    CClient *m_backupClient = nullptr;
    bool m_bFrontsCreated = false;
};
