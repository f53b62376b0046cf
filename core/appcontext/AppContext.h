#pragma once
// The process-wide application context: the meeting point of the logic side
// (the logic hub and its module threads, SDK callback threads, the alarm
// handler's thread) and the user-interface side (the main window, its message
// thread and the pages). It holds:
// - the UI event store: every message handed to the user interface, under an
//   increasing event id, until the message thread takes it, lowest id first;
// - the pending-request store: a copy of every UI request under its sequence
//   number, so that the response can be paired with it; and the sequence
//   counter, from which playback task ids and record-query ids are drawn too;
// - the alarm-link event store and the ALARM_INFO notice pool;
// - the holder of the logic hub, created on first use through a factory that
//   the device layer installs (see LogicHub.h);
// - the 82 video-window records: 0-63 live grid, 64-72 alarm-video pop-up,
//   73-81 playback window;
// - the resource folders, the OEM style type and run-time values shared
//   between pages;
// - the skin: the device-tree icon table, the readers of IconSetting.Conf and
//   PicSetting.Conf (button pictures and style sheets) and the metrics read
//   once from OEMStyle.conf.
//
// Threads: Instance() may be called from any thread (creation is guarded).
// - Event store: written by any thread (the hub's UI callback, the alarm
//   handler, SDK callback threads, the GUI thread); taken by the main window's
//   message thread.
// - Pending store: written by the thread that sends a UI request, taken by the
//   message thread when the response arrives.
// - Alarm-link store: written by the alarm handler's thread, taken by the
//   message thread.
// - ALARM_INFO pool: records are taken on the message thread, looked up on the
//   GUI thread and released on the alarm notice list's trim worker. Nothing
//   hands out a pointer: a take stores a copy under a fresh id, a look-up
//   copies the record out and the read flag is set in place, each under
//   alarmInfoMutex; a released id never answers again.
// - Window records and the skin: GUI thread and message thread, no lock.
// - Run-time values: read and written directly; the ints and flags are atomic.
//
// Locks: eventMutex, pendingMutex, alarmLinkMutex and alarmInfoMutex are
// leaves: no operation holds two of them, and none is held while calling out.
// logicMdlMutex is held while the hub is created and while a message is handed
// to it (SubmitToLogicMdl), so it comes before the hub's inbox mutex; the hub's
// threads never take it. The hub calls the UI callback with no lock of its
// own held, and the callback takes only eventMutex (PostEvent); the message
// thread takes eventMutex alone. ReleaseLogicMdl deletes the hub with no lock
// held.

#include "core/appcontext/AlarmInfo.h"
#include "core/appcontext/IdCounter.h"
#include "core/appcontext/LogicHub.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/util/Clock.h"

#include <QList>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QRgb>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <deque>
#include <string>

class QIcon;
class QWidget;
class IPictureButtonSkin;
class CPlayWndInfo;

// State of the separate backup process (CAppContext::nBackupState).
enum BACKUP_STATE : int {
    BACKUP_NONE = 0,      // no backup process runs
    BACKUP_RECORDING = 2, // the backup process runs and records
    BACKUP_PAUSED = 3,    // the backup process runs, paused
};

class CAppContext
{
public:
    // The context of the running client, created on the first call from the
    // folders beside the application directory.
    static CAppContext *Instance();
    // Deletes the context made by Instance(), if any. The destructor releases
    // the hub first, then frees the alarm-link events with their linkages, the
    // notice records, the window records and the tree icons.
    static void DestroyInstance();

    // Builds a context whose "../Resources", "../User" are taken relative to
    // appDir (Instance() passes QCoreApplication::applicationDirPath()).
    explicit CAppContext(const QString &appDir);
    ~CAppContext();

    CAppContext(const CAppContext &) = delete;
    CAppContext &operator=(const CAppContext &) = delete;

    int GetOemType() const { return nOemType; }

    // --- UI event store
    // Stores a copy of the message under a new event id, rings the event
    // bell and returns the id.
    unsigned PostEvent(const PROCESS_MSG *message);
    // Rung after every stored event (its mutex is a leaf, taken after
    // eventMutex is released); the message thread waits on it when idle.
    CWakeBell &EventBell() { return eventBell; }
    // Moves the event with the lowest id to `out`: 0, or -1 when the store is
    // empty (`out` untouched).
    int TakeFirstEvent(PROCESS_MSG *out);
    // Moves the event with that id to `out`: 0, or -1 when there is none.
    int TakeEvent(unsigned id, PROCESS_MSG *out);

    // --- pending UI requests and the sequence counter
    // Draws the next sequence number, writes it into the request's nSeq and
    // keeps a copy under it.
    void AddPendingRequest(PROCESS_MSG *request);
    // Moves the copy kept under `seq` to `out`: 0, or -1 when there is none.
    int TakePendingRequest(unsigned seq, PROCESS_MSG *out);
    // The next number of the sequence counter (playback task ids, record-query
    // ids), so those ids never equal the sequence number of a UI request.
    unsigned NextSequence() { return sequenceCounter.Next(); }

    // --- alarm-link events
    // Draws a new event id, writes it into the caller's nEventId, stores a
    // copy (sharing its rule) and returns the id.
    int PushAlarmLinkEvent(ALARM_LINK_EVENT *event);
    // Moves the event to `out`: 0, or -1.
    int TakeAlarmLinkEvent(unsigned id, ALARM_LINK_EVENT *out);
    // Empties the store (a rule goes with the last event that holds it).
    void ClearAlarmLinkEvents();

    // --- logic hub
    // Installs the factory that creates the hub on first use.
    void SetLogicMdlFactory(const LogicHubFactory &factory);
    // The hub, created on the first call; null when no factory is installed
    // or after ReleaseLogicMdl. The pointer stays valid until ReleaseLogicMdl.
    ILogicHub *GetLogicMdl();
    // Hands a UI message to the hub (created on first use): 0, or -1 when
    // there is no hub (none can be made, or it has been released). Safe
    // against a concurrent ReleaseLogicMdl.
    int SubmitToLogicMdl(const PROCESS_MSG &msg);
    // Stops the hub and its modules, joining their threads (one deadline,
    // the close-down's while it runs), and deletes it. No hub is created
    // afterwards, so nothing more is delivered. False when a thread did not
    // end: the hub is then kept, with everything it holds, until the process
    // ends.
    bool ReleaseLogicMdl();

    // --- video-window records
    static constexpr int LIVE_WINDOWS = 64;
    static constexpr int ALARM_WINDOWS = 9;
    static constexpr int PLAYBACK_WINDOWS = 9;
    static constexpr int FIRST_ALARM_WINDOW = LIVE_WINDOWS;                         // 64
    static constexpr int FIRST_PLAYBACK_WINDOW = FIRST_ALARM_WINDOW + ALARM_WINDOWS; // 73
    static constexpr int WINDOW_COUNT = FIRST_PLAYBACK_WINDOW + PLAYBACK_WINDOWS;   // 82

    // The record at index 0-81; null outside.
    CPlayWndInfo *GetWindow(int index) const;
    // Alarm-video and playback window n (0-8); null outside.
    CPlayWndInfo *GetAlarmWindow(int n) const;
    CPlayWndInfo *GetPlaybackWindow(int n) const;
    // Store the video surface and its native handle in live window n (0-63),
    // alarm-video window n or playback window n (0-8); other n are ignored.
    void SetLiveWindowTarget(QWidget *surface, quintptr handle, int n);
    void SetAlarmWindowTarget(QWidget *surface, quintptr handle, int n);
    void SetPlaybackWindowTarget(QWidget *surface, quintptr handle, int n);
    // The lowest-numbered live window showing live video of that channel.
    CPlayWndInfo *FindLiveWindow(int deviceId, int channel) const;
    // The lowest-numbered playback window playing that channel (state 2 or
    // 3); with a state given, the lowest-numbered one in that state, every
    // window looked at (a file of the channel played from the PC in one
    // window does not hide a playback from the device in a later one).
    CPlayWndInfo *FindPlaybackWindow(int deviceId, int channel, int state = 0) const;

    // --- ALARM_INFO pool
    // Registers a copy of `record` under an id that no registered record
    // holds and that was not handed out since the last wrap of the counter
    // (never 0); the copy's nInfoId is that id. Returns the id.
    unsigned NewAlarmInfo(const ALARM_INFO &record);
    // Copies the registered record out; false (out untouched) when the id is
    // not registered. `out` may be null to test for the id.
    bool FindAlarmInfo(unsigned id, ALARM_INFO *out) const;
    // Sets the record's read flag; false when the id is not registered.
    bool MarkAlarmInfoRead(unsigned id);
    // Unregisters the record; false when the id is not registered.
    bool ReleaseAlarmInfo(unsigned id);
    int AlarmInfoCount() const;

    // --- icon table and button style sheets (IconSetting.Conf, PicSetting.Conf)
    void LoadTreeIcons();
    // The tree icon of a kind (0-5) and state (0-3); null for an empty cell
    // or an index outside the table.
    QIcon *GetTreeIcon(int kind, int state) const;
    QString GetIconPath(const QString &name, const QString &group) const;
    void SetPictureButtonStyle(IPictureButtonSkin *button, const QString &group, const QString &fileName) const;
    void GetButtonImagePaths(const QString &group, QString *normal, QString *hover, QString *checked,
                             QString *disabled, const QString &fileName) const;
    QString GetToolButtonStyle(const QString &group, int *width, int *height, bool checkable, bool bordered,
                               const QString &fileName) const;
    QString GetCheckButtonStyle(const QString &group, int *fontStart, QRgb *fontNormal, QRgb *fontChecked,
                                const QString &fileName) const;
    QString GetStyleValue(const QString &key, const QString &fileName) const;

    // --- OEM style and picture settings (OEMStyle.conf, PicSetting.Conf)
    void LoadFontColors();
    void LoadBorderStyle();
    void LoadMainLayout();
    void LoadPtzPadSize();
    void LoadSysButtonSize();
    void GetMainMargins(int *left, int *top, int *right, int *bottom) const;
    void GetMainSpacing(int *space) const;
    // 0 the side border text, 1 the sub-side border text, else empty.
    QString GetBorderStyle(int which) const;

    // Resource folders: absolute paths without a trailing "/", empty when the
    // folder does not exist.
    QString strButtonsDir;
    QString strIconsDir;
    QString strResourcesDir;
    // OEM style type: 0 standard, 1 "OEM_Talvin", 2 "OEM_Brova".
    int nOemType = 0;

    // Run-time values shared between pages.
    std::atomic<int> bTaskRunning{0};          // 1 while a monitor task runs
    std::string strRunningTask;                // its name (GUI thread)
    std::atomic<int> nBackupState{BACKUP_NONE}; // BACKUP_STATE
    std::atomic<bool> bBackupQuitRequested{false}; // the client stops the backup process itself
    std::atomic<bool> bRestartAfterClose{false};   // the pending close ends with a restart
    std::atomic<int> nTalkDeviceId{0};         // device of the running talk, 0 none
    std::atomic<int> nActiveLiveWnd{0};        // 0-63
    std::atomic<int> nSplitCount{0};           // windows of the current live split
    std::atomic<int> nActivePlaybackWnd{0};    // 0-8
    std::atomic<int> nPtzSpeed{8};
    std::atomic<int> nPtzPreset{0};
    std::atomic<int> nPtzCruise{0};

    // Skin metrics (OEMStyle.conf unless noted).
    QRgb rgbMainFont = qRgb(10, 10, 10);
    QString strMainFontStyle;
    QRgb rgbSideItem = qRgb(10, 10, 10);
    QRgb rgbSideItemSel = qRgb(10, 10, 10);
    QRgb rgbSubSideItem = qRgb(10, 10, 10);
    QRgb rgbSubSideItemSel = qRgb(10, 10, 10);
    QRgb rgbBorder = qRgb(10, 10, 10);
    QString strBorderStyle;
    int nSideWidth = 0;
    QString strSideBorder;
    int nSubSideItemBorder = 0;
    // Border colour of the side-panel tool buttons: the side border colour
    // (BOLDER/sideborder_color).
    QRgb rgbSubSideItemBorder = qRgb(10, 10, 10);
    QString strSubSideBorder;
    int nMarginLeft = 0;
    int nMarginTop = 0;
    int nMarginRight = 0;
    int nMarginBottom = 0;
    int nSpace = 0;
    int nLeftRight = 0;
    int nMainSideWidth = 0;
    struct SideMargins
    {
        int left = 0;
        int right = 0;
        int top = 0;
        int bottom = 0;
    };
    SideMargins mainSideMargins;
    int nPlaybackSideWidth = 0;
    SideMargins playbackSideMargins;
    // PicSetting.Conf, group PTZ_DIRECTION.
    int nPtzPadWidth = 127;
    int nPtzPadHeight = 127;
    int nPtzOuterRadius = 62;
    int nPtzInnerRadius = 25;
    int nSysButtonWidth = 0;
    int nSysButtonHeight = 0;
    int nSingleButtonWidth = 0;
    int nSingleButtonHeight = 0;
    int nSysButtonSpace = 0;

    // Device-tree icons: indices into treeIcons per item kind and state, -1
    // for an empty cell. The icons are owned by the context.
    int treeIconTable[6][4];
    QList<QIcon *> treeIcons;

private:
    void ClearTreeIcons();
    // The hub, created through the factory on first use; logicMdlMutex held.
    ILogicHub *LogicMdlLocked();

    QMap<unsigned, PROCESS_MSG> eventStore;
    QMutex eventMutex;
    CIdCounter eventIds;
    CWakeBell eventBell;

    QMap<unsigned, PROCESS_MSG> pendingStore;
    QMutex pendingMutex;
    CIdCounter sequenceCounter;

    ILogicHub *logicMdl = nullptr;
    LogicHubFactory logicMdlFactory;
    bool bLogicMdlReleased = false;
    QMutex logicMdlMutex;

    CPlayWndInfo *windows[WINDOW_COUNT] = {};

    QMap<unsigned, ALARM_LINK_EVENT> alarmLinkStore;
    QMutex alarmLinkMutex;
    CIdCounter alarmLinkIds;

    QHash<unsigned, ALARM_INFO> alarmInfos;   // guarded by alarmInfoMutex
    unsigned lastAlarmInfoId = 0;             // guarded by alarmInfoMutex
    mutable QMutex alarmInfoMutex;
};
