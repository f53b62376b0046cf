#pragma once
// CMainWidget: the client's main window: a frameless frame with its own title
// bar, six tab buttons (Monitor, Playback, Personnel, Device, Business,
// System) and a full-screen button, a side panel, a centre area and a status
// bar; the message road (MessageRoad.h) and the device services it starts.
//
// - Pages: the wiring (app/) installs a factory per page in
//   MAIN_WIDGET_SERVICES::pages, since the pages live in higher layers. A page
//   is made on its tab's first use, with this window as parent, and kept (a
//   hidden page keeps its state). A page without a factory is an empty slot.
//   The administrator sees all six tabs; other users see them by their rights
//   (VisibleTabs, MainTabs.h).
// - Close: on_closeBtn_clicked first asks every page that holds unsaved
//   changes its own question (IUnsavedChangesPort: Save, Discard, Cancel;
//   Cancel keeps the client open); when none was asked it asks whether to
//   close (unless told not to). It then stops the manual recordings
//   (bounded; a waiting message shows and the window keeps painting), stops
//   the backup process, then closes; with bExit the event loop ends with
//   EXIT_CODE_RESTART (773). A log-out takes the same way with its own
//   question, a close of the window system without one. A termination
//   signal (CloseUnattended) asks nothing: the pages' unsaved changes are
//   thrown away, with the files made for them only, since no operator
//   confirmed them and a file is to hold what was saved. The live layout is
//   written to preview.xml on the application's aboutToQuit and read back
//   by LoadPreview.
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
//   the logic hub, the message thread, the stores' last save (which runs
//   whatever the threads did), then the services this window started and
//   the data center, in that order; every thread joined by one deadline
//   (core/util/ThreadJoin.h). A thread that misses it keeps everything it
//   may reach: nothing more is freed, and the owner keeps the window.
//
// Threads: construction, the owner registration and close-down on the GUI
// thread; PostMessage, the wrappers and the notices on any thread. The
// command owners run on the message thread (see MessageRoad.h).

#include "core/util/Clock.h"
#include "devicelayer/logic/LogicMdl.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWindowPort.h"
#include "mainwindow/MessageRoad.h"
#include "mainwindow/backup/BackupClient.h"
#include "mainwindow/ports/EmapWindowPort.h"
#include "mainwindow/ports/LiveFrontPorts.h"

#include <QFrame>
#include <QFont>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CAppContext;
class CClient;
class CMyToolButton;
class CSubRemoteCfg;
class CPlayWndInfo;
class GetCPURate;
class ILiveGridPort;
class ILiveSidePort;
class QAction;
class QBoxLayout;
class QDialog;
class QMenu;
class QHBoxLayout;
class QTreeWidgetItem;
class QToolButton;
class QVBoxLayout;
class CPictureButton;
struct DEVICE_INFO;
struct ORG_INFO;

// A video-pane button kind; the video pane library's header defines the
// values. Declared here so that the slot that takes it keeps the exact
// signature the panes connect to by name.
enum Btn_type_EX : int;

// The pages the window makes through factories.
enum MAIN_PAGE : int {
    PAGE_LIVE_GRID = 0,   // centre of the Monitor tab
    PAGE_LIVE_SIDE,       // side panel of the Monitor tab
    PAGE_PLAYBACK,        // the separate playback window
    PAGE_PERSONNEL,
    PAGE_DEVICE,
    PAGE_BUSINESS,
    PAGE_SYSTEM,
    PAGE_REMOTE_CONFIG,
    PAGE_ALARM_NOTICE,    // the separate alarm notice window
    PAGE_ALARM_VIDEO,     // the separate alarm-video window
    MAIN_PAGE_COUNT
};

// The exit code that makes main start the client again.
constexpr int EXIT_CODE_RESTART = 773;

// The user menu's entries, carried as each action's data.
enum MAIN_USER_MENU : int {
    MENU_LOGOUT = 410,
    MENU_CHANGE_PASSWORD = 411,
    MENU_LOCK_SCREEN = 412,
};

class CMainWidget;
using MainPageFactory = std::function<QWidget *(CMainWidget *window)>;

// The live layout the side panel controls; a side-panel page implements it
// so that a restored layout can set the screen division.
class ILiveLayoutPort
{
public:
    virtual ~ILiveLayoutPort() = default;
    virtual void ChangeWndNum(int windows) = 0;
};

struct MAIN_WIDGET_SERVICES {
    // The application directory (../User, ../Resources are found beside it);
    // empty: the executable's directory.
    QString appDir;
    // Page factories by MAIN_PAGE; an empty entry leaves that slot empty.
    std::array<MainPageFactory, MAIN_PAGE_COUNT> pages;
    // Bound of the wait for the manual recordings at close-down; negative:
    // "Wait/RecordingsSeconds" of the shared Config.ini, default 15 s.
    int recordingsWaitMs = -1;
    // Bound of the close-down's thread joins; negative: "Wait/ThreadJoinSeconds"
    // of the shared Config.ini, default 5 s.
    int threadJoinMs = -1;
    // Asks the operator (text, title; Cancel shown): 1 for OK, 0 for Cancel.
    // Empty: the common prompt box.
    std::function<int(const QString &text, const QString &title)> ask;
    // Sends the window's own requests and notifications and those of the
    // live-video front it makes; empty: the road.
    std::function<int(PROCESS_MSG &msg)> poster;
    // Ends the event loop with a code; empty: QCoreApplication::exit.
    std::function<void(int code)> exitLoop;
    // Opens a channel in a live window (device, channel, stream, window);
    // empty: the live-video front's OpenVideo with window kind 1.
    std::function<void(int device, int channel, int stream, int window)> openVideo;
    // The application context the window posts into; null: the program's.
    CAppContext *context = nullptr;
    // Paces the message and alarm threads; null: the system clock.
    std::shared_ptr<CClock> clock;
    // Builds the logic hub's modules; empty: the hub's own.
    CLogicMdl::ModuleFactory modules;
    // Loads the DDNS settings and the vendor SDKs, creates the decode
    // channels and the logic hub.
    bool startDeviceServices = true;

    // The backup process: started with the window when set (the client's
    // wiring sets it; Basic/StartRecordPlan chooses timed recording); unset
    // or false: no backup client. An empty program in `backup` is "Arkivo"
    // in the application directory.
    std::optional<bool> startBackup;
    BACKUP_CLIENT_OPTIONS backup;
    // Makes the e-map window (hidden, made once with the window); empty:
    // no e-map window.
    EmapWindowFactory emapWindow;
    // Shows the version box with its text; empty: a VersionDlg.
    std::function<void(const QString &text)> aboutBox;
    // Runs a pop-up menu (user menu, tour menu) whose triggered() is
    // connected; empty: QMenu::exec at the cursor.
    std::function<void(QMenu &menu)> runMenu;
    // Runs a modal dialog of the user menu (password change, lock screen);
    // empty: exec().
    std::function<int(QDialog &dialog)> runDialog;
    // Stops the sound of every player; empty: StopAllPlayerSound.
    std::function<bool()> stopAllSound;
    // Makes the alarm notice bar (an IAlarmNoticeBarPort widget), placed in
    // the status bar and started once the separate windows are made; empty:
    // no bar.
    MainPageFactory noticeBar;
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

    // --- version box (MainWidgetVersion.cpp; GUI thread)
    // One line of the version box: the label, a tab, the file's four-part
    // version and "\r\n"; an empty text when the file is missing or carries
    // no version. A relative file name is looked for beside the executable;
    // without a file name the running executable is read and labelled with
    // its own file name.
    static QString GetFileVersion(const QString &label, const QString &fileName);
    // The version box's text: the executable's line, the lines of the backup
    // program and the remote-configuration library (shown as "Arkivo.exe" and
    // "Configure.dll"; files Arkivo and libConfigure.so, looked for in
    // componentFolder, beside the executable when empty), then "\r\n\t" and
    // the closing notice. ShowAboutBox shows it in a VersionDlg.
    static QString AboutBoxText(const QString &componentFolder = QString());

    // Sends a message to the device layer (see CMessageRoad::PostMessage):
    // 0, or -1 when no hub took it.
    int PostMessage(PROCESS_MSG &msg) { return m_road.PostMessage(msg); }

    // Installs the SDK catalogue's prompt box, loads every catalogued SDK,
    // creates the 80 decode channels and the logic hub with this window's
    // UI callback.
    void InitDeviceServices();
    // Stops the message thread (bounded); true when it has ended.
    bool StopMessageThread() { return m_road.StopMessageThread(); }
    // Tells the operator that the user's device file (its path) could not
    // be saved, naming it by its user folder and file name; the change is
    // kept and saved again. The data center's save-failure handler posts it
    // here from the saver (installed by the constructor, removed by
    // CloseAllWork before the last saves). Once the client is on its way out
    // nothing is shown (the store has logged it; no change is kept), nor
    // while the close's own question tells of that file. GUI thread.
    void ShowSaveFailure(const QString &path);
    // Releases the services in order; runs once (later calls answer the
    // first's result). Every thread it stops is joined by one deadline, the
    // "thread joins" setting (Wait/ThreadJoinSeconds, 5 s) from its start,
    // which holds until the window is destroyed. False when a thread did not
    // end by then: what it may use (the fronts, the decode channels, the
    // storage index, the SDK manager, the data center and this window with
    // its panes) is then not freed here, and the window's owner keeps it too.
    bool CloseAllWork();
    // StopAllRecordings (unless the close button's close-down has waited for
    // the recordings already: one wait, one message), then CloseAllWork: the
    // whole close-down.
    bool CloseDown();

    // --- frame and pages (GUI thread)
    QString AppDir() const { return m_appDir; }
    QToolButton *TabButton(int tab) const;
    QToolButton *FullScreenButton() const { return m_btnFullScreen; }
    QToolButton *CurrentTabButton() const { return m_curTabButton; }
    QWidget *CurrentCenterPage() const { return m_curCenter; }
    QWidget *CurrentSideWidget() const { return m_curSide; }
    // The page made for a MAIN_PAGE, null before its first use.
    QWidget *Page(int page) const;
    // The alarm notice bar of the status bar; null without one.
    QWidget *NoticeBar() const { return m_noticeBar.data(); }
    QWidget *OptionWidget() const { return m_optionWidget; }
    QWidget *CenterWidget() const { return m_centerWidget; }
    QWidget *TopWidget() const { return m_topWiget; }
    QHBoxLayout *BodyLayout() const { return m_bodyLayout; }
    QHBoxLayout *TabLayout() const { return m_tabLayout; }
    // Applies the rights of the logged-in user to the tabs.
    void ApplyRights();
    void translation();
    void ApplyOEMStyle();

    // --- window controls (MainWidgetControls.cpp; GUI thread)
    // The version box with AboutBoxText (not for the OEM variants' logo
    // click, see eventFilter).
    void ShowAboutBox();
    // Enters or leaves full screen: the top bar and the side panel hide and
    // come back when the mouse touches the window's edge (mouseMoveEvent).
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return m_bFullScreen; }
    // The user menu for the logged-in user, with this window as parent:
    // "LoginOut", "ChangePassWord" (administrator only), "LockScreen".
    QMenu *CreateUserMenu();
    QWidget *TextLogoWidget() const { return m_textLogo; }
    QWidget *StatusBar() const { return m_statusBar; }
    QWidget *SysButtonBox() const { return m_sysButton; }
    QWidget *TitleWidget() const { return m_topWidget; }
    CPictureButton *MaxButton() const { return m_maxBtn; }
    CPictureButton *KeyMenuButton() const { return m_KeyMenu; }
    // The CPU-load gauge, made with the live page; null before.
    GetCPURate *CpuGauge() const;
    // The e-map window's port, null when no e-map window was made.
    IEmapWindowPort *EmapWindow() const;
    // The bound of the wait for the manual recordings at close-down.
    int RecordingsWaitMs() const;
    // The bound of the close-down's thread joins, ms.
    int ThreadJoinMs() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // --- close-down (GUI thread)
    // Posts CMD_STOP_RECORD for every channel still recording, again each
    // second, until none records or the bound passes; a waiting message shows
    // meanwhile. True when no recording is left.
    bool StopAllRecordings();
    void closeEvent(QCloseEvent *event) override;
    // A close that no operator is there to answer (a termination signal),
    // run from the event loop: no question; every page throws its unsaved
    // changes away (IUnsavedChangesPort::DiscardUnsavedChanges), then the
    // close button's close-down runs.
    void CloseUnattended();

    // --- last live layout (GUI thread; only with Basic/RecoverPreview on)
    QString PreviewPath() const;
    void SavePreview();
    // The number of windows it asked the live front to open.
    int LoadPreview();

    // The daily device-clock check, run by the window's 1000 ms timer: when
    // due at the clock's time (MainTabs.h), posts CMD_SYNC_DEVICE_TIME for
    // every device with a log-in handle. The number of devices told.
    int RunTimeCheck();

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
    // A window outside the current division activates window 0. The live
    // grid highlights the window and reports it as a click does, to
    // slot_onActiveWnd, which makes it the active live window; from the
    // message thread that happens later, on the GUI thread.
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
    // The e-map the operator asked for (shown and active), and the e-map an
    // alarm's rule brings up (it never takes the keyboard).
    void ShowEmap();
    void ShowEmapOnAlarm();
    void NotifyBackupStatus();
    // The function mode of a live pane (grid's SetFunctionParam), queued.
    void SetWndFunction(int window, int mode);

    // --- command fronts (MainWidgetDevices.cpp)
    // Creates the live-video, configuration and playback fronts and the plan handler
    // once (GUI thread) and registers them with the road.
    void CreateCommandFronts();
    // Closes every playback window (before the monitor plan and the logic
    // modules go).
    void StopPlaybacks();
    // Stops a running monitor plan and destroys its handler (before the
    // logic modules go).
    bool StopMonitorPlan();
    // Unregisters and deletes the fronts (after the message thread stopped).
    void ReleaseCommandFronts();

    // --- remote configuration (GUI thread; MainWidgetRemoteCfg.cpp)
    // Shows the remote-configuration host for the device, creating it on
    // first use (kept for the window's life and registered with the road).
    CSubRemoteCfg *intPageRemoteCfg(ulong device);
    // The host, null before the first request.
    CSubRemoteCfg *RemoteConfigHost() const { return m_remoteCfg; }
    // The bound of the host's wait for one reply: "Wait/RemoteConfigSeconds"
    // of the shared Config.ini, default 30 s.
    int RemoteConfigWaitMs() const;

    // --- device and group keeping (GUI thread; MainWidgetDevices.cpp)
    int AddDevice(DEVICE_INFO device);
    int ModifyDevice(DEVICE_INFO device);
    void DeleteDevice(DEVICE_INFO device);
    int AddGroup(ORG_INFO *group);
    int ModifyGroup(ORG_INFO group);
    // -1, changing nothing, when the data center refuses the deletion.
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
    void sig_ShowEmapOnAlarm();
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
    void sig_ShowbusPage();
    // The user page has added or deleted a user (the user list is saved).
    void sig_UserListChanged();

public slots:
    // Closes the client: bExit asks for a restart, bShowTip asks the operator
    // first.
    void on_closeBtn_clicked(bool bExit = false, bool bShowTip = true);
    void intPageMonitor(bool = false);
    void intPlayback(bool = false);
    void intPagePersManage(bool = false);
    void intPageDevManage(bool = false);
    void intPageBusManage(bool = false);
    void intPageSysManage(bool = false);
    void intPageRemoteCfg(long device = 0);
    // The remote-configuration page for the device; null does nothing.
    void slot_ShowRemoteConfigure(const DEVICE_INFO *device);
    // 0-5 choose the page of that tab as a click would; any value shows the
    // top bar.
    void slot_ChangePage(int page);
    void slot_SendBackUpProgress(int command);
    void slot_BackUpFinished(int exitCode, QProcess::ExitStatus status);

    // --- window controls (MainWidgetControls.cpp)
    // Pops the user menu up at the cursor; its choice goes to
    // slot_ButtonClick.
    void slot_KeyBtnClick();
    // Carries out a user-menu entry by the action's data: 410 log-out (after
    // switching automatic log-in off and asking), 411 password change, 412
    // lock screen; any other value nothing.
    void slot_ButtonClick(QAction *action);
    void on_m_btnFullScreen_clicked(bool checked);
    void on_Minibtn_clicked();
    // Checked: keeps the current geometry and takes the screen's available
    // area; unchecked: back to the kept geometry.
    void on_maxBtn_clicked(bool checked);

    // --- live-view glue (MainWidgetControls.cpp). The grid and the side
    // panel are reached through ILiveGridPort / ILiveSidePort; a missing page
    // skips its step. The live panes connect to these by name.
    // A live window became active: its sound follows it unless a talk runs.
    void slot_onActiveWnd(int window);
    void slot_changeWndNum(int count);
    // Tells the side panel when `window` is the active one.
    void slot_freshRtMonitor(int window);
    void slot_setVoice(int value);
    // The volume of a live window that shows video with its sound on.
    void slot_setDecVoice(int window, int volume);
    void slot_VideoWndMessage(int window, Btn_type_EX button);
    void slot_ShowPlaybackDlg();
    void slot_ShowAllInfoDlg();
    // Not while the main window is minimised.
    void slot_ShowAlarmvideoWnd();
    void slot_ShowEmap();
    void slot_ShowEmapOnAlarm();
    // A self-closing notice at the bottom right of the desktop.
    void slot_showTipMessage(const QString &text);
    // The tools panel's tour button: checked stops the running plan,
    // unchecked offers the monitor tasks in a menu.
    void slot_TourTaskChanged(CMyToolButton *button);
    // Starts the task at the action's data position.
    void slot_MenuTrigger(QAction *action);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    // A maximise by the window system acts as the maximise button.
    void changeEvent(QEvent *event) override;

private:
    void InitUI();
    void BuildForm();
    // Steps 1-4 of every page slot: the page of `kind` made on first use
    // becomes the centre page.
    QWidget *ShowCenterPage(int kind, bool show = true);
    void SelectTab(int tab);
    int Post(PROCESS_MSG &msg);
    int Ask(const QString &text, const QString &title, bool hideCancel = false);
    // The close-down of every way out: the pages' unsaved changes asked about
    // or thrown away, then `questionKey`'s question (null: none) unless a
    // page was asked, then on as the close button describes. With Ask, the
    // user's device file is saved first when it holds changes; when that
    // fails the operator is told once, with the file, that closing now
    // loses them, and may stay (Cancel: the client stays open and the store
    // tries again); that question stands for `questionKey`'s. With Discard
    // (nobody to answer) nothing is asked: a file that cannot be saved is
    // only logged.
    enum class CLOSE_PAGES { Ask, Discard };
    void CloseClient(bool bExit, const char *questionKey, CLOSE_PAGES pages);
    // The widgets below this window that hold unsaved changes, in the order
    // they were made.
    std::vector<QPointer<QWidget>> UnsavedPages() const;
    // Asks each page with unsaved changes; false when the close is to stop
    // (Cancel, a failed save, or another close ran meanwhile). *asked tells
    // whether a page was asked.
    bool AskUnsavedPages(int runs, bool *asked);
    void DiscardUnsavedPages();
    // Saves the user's device file when it holds changes; when it cannot,
    // asks whether to close without them. False when the close is to stop
    // (the operator stays, or another close ran meanwhile). *asked tells
    // whether the question came.
    bool AskUnsavedFile(int runs, bool *asked);
    // A user file as messages name it: its user folder and file name
    // ("admin/data.xml"); the log has the whole path.
    static QString ShownUserFile(const QString &path);
    std::vector<std::pair<int, int>> RecordingChannels();
    // Separate windows and the CPU gauge (MainWidgetFrame.cpp).
    void CreateSeparateWindows();
    void CreateCpuGauge();
    void CreateNoticeBar();
    QWidget *MakeSeparatePage(int kind);
    // The backup client of this window (MainWidget.cpp).
    void CreateBackupClient(const MAIN_WIDGET_SERVICES &services);
    ILiveGridPort *LiveGrid() const;
    ILiveSidePort *LiveSide() const;
    void RunMenu(QMenu &menu);
    void OnSystemMaximize(Qt::WindowStates oldState);

    CAppContext *const m_ctx;
    const QString m_appDir;
    const std::array<MainPageFactory, MAIN_PAGE_COUNT> m_factories;
    const int m_recordingsWaitMs;
    const int m_threadJoinMs;
    const std::function<int(const QString &, const QString &)> m_ask;
    const std::function<int(PROCESS_MSG &)> m_poster;
    const std::function<void(int)> m_exitLoop;
    const std::function<void(int, int, int, int)> m_openVideo;
    const std::shared_ptr<CClock> m_clock;
    const CLogicMdl::ModuleFactory m_modules;
    const bool m_bDeviceServices;
    bool m_bClosed = false;
    bool m_bThreadsEnded = true;   // every thread of the close-down ended
    bool m_bEndCloseDown = false;  // this window began the close-down
    CDailyTimeCheck m_timeCheck;
    CMessageRoad m_road;
    CClient *m_backupClient = nullptr;
    std::unique_ptr<CClient> m_ownBackupClient;   // made by this window
    // The live front's storage-index port (with the device services only);
    // the front is released before the index and this port.
    std::unique_ptr<IStorageIndexPort> m_storageIndex;
    const std::function<void(const QString &)> m_aboutBox;
    const std::function<void(QMenu &)> m_runMenu;
    const std::function<int(QDialog &)> m_runDialog;
    const std::function<bool()> m_stopAllSound;
    const EmapWindowFactory m_emapFactory;
    const MainPageFactory m_noticeBarFactory;
    QPointer<QWidget> m_noticeBar;
    IEmapWindowPort *m_emap = nullptr;            // its window is a child
    QPointer<QWidget> m_emapWidget;
    QPointer<GetCPURate> m_cpuGauge;
    bool m_bFullScreen = false;
    QRect m_normalGeometry;
    CSubRemoteCfg *m_remoteCfg = nullptr;   // child; unregistered at close-down
    bool m_bFrontsCreated = false;

    // The form.
    QWidget *m_topWiget = nullptr;
    QWidget *m_textLogo = nullptr;
    QWidget *m_topWidget = nullptr;
    QWidget *m_sysButton = nullptr;
    QHBoxLayout *m_sysbtnLayout = nullptr;
    CPictureButton *m_KeyMenu = nullptr;
    CPictureButton *m_minBtn = nullptr;
    CPictureButton *m_maxBtn = nullptr;
    CPictureButton *m_closeBtn = nullptr;
    QWidget *m_tabWidget = nullptr;
    QHBoxLayout *m_tabLayout = nullptr;
    std::array<QToolButton *, TAB_COUNT> m_tabs{};
    QToolButton *m_btnFullScreen = nullptr;
    QHBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_optionWidget = nullptr;
    QVBoxLayout *m_optionLayout = nullptr;
    QWidget *m_centerWidget = nullptr;
    QVBoxLayout *m_centerLayout = nullptr;
    QWidget *m_statusBar = nullptr;

    std::array<QPointer<QWidget>, MAIN_PAGE_COUNT> m_pages{};
    QPointer<QWidget> m_curSide;
    QPointer<QWidget> m_curCenter;
    QToolButton *m_curTabButton = nullptr;
    bool m_bUserFolder = false;
    bool m_bClosing = false;
    // The close-down (recordings stopped, backup program asked to quit) is
    // closing the windows: their close events are accepted.
    bool m_bClosingWindows = false;
    int m_closeDownRuns = 0;   // close-downs run so far
    // The client is on its way out (a close-down that no question can stop
    // any more): a failed save is only logged.
    bool m_bLeaving = false;
    // The close's question tells of the device file that could not be
    // saved: the save-failure message posted for it is not shown as well.
    bool m_bSaveFailureAsked = false;
    // The close button's close-down has waited for the recordings: CloseDown
    // does not wait for them a second time.
    bool m_bRecordingsWaited = false;
};
