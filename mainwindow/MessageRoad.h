#pragma once
// The user interface's road to the device layer and back.
//
// Outwards, PostMessage sends every PROCESS_MSG of the user-interface side: a
// request first gets the next sequence number (written into the caller's
// record) and a pending copy, then the message goes to the logic hub.
// Inwards, the message thread takes every response and notification that the
// hub (through OnLogicMdlMessage), the alarm thread or the decode channels
// stored in the application context's event store, oldest first, pairs a
// response with its pending request and hands it to the owner of its code:
// the command fronts, the side panel, the device page, the playback window,
// the remote-configuration host, the alarm thread or the main window itself.
// An owner that is not registered drops what it would get.
//
// The road needs no widget: the main window (CMainWidget) holds one and
// answers its IMainWindowPort; tests drive it on its own.
//
// Threads:
// - PostMessage: any thread (GUI, message thread, plan runner, stop-recordings
//   thread).
// - OnLogicMdlMessage: the hub's thread.
// - The message thread runs MessageLoop; every owner is called on it, one
//   message at a time, in the order the events were stored.
// - Start/StopMessageThread and the owner setters: the GUI thread.
// Locks:
// - Each owner sits in a slot of its own (CCalleeSlot): a dispatch takes the
//   owner out of its slot and calls it with no lock of the road held, so an
//   owner may take its own locks, post to the road or set owners while it
//   runs. A setter waits until no dispatch uses the owner it replaced (at
//   most stopTimeoutMs; a miss is reported and the caller must keep the old
//   owner), so once it returns the old owner may go. Owners must not wait
//   for the GUI thread (they emit queued signals), or a setter on the GUI
//   thread would wait for them. An owner may clear its own slot from the
//   message thread.
// - The context's event and pending mutexes are leaves taken inside the
//   context's own calls; PostMessage takes no lock of the road. No lock is
//   held while the thread waits for the event bell.

#include "core/appcontext/MyThread.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/util/CalleeSlot.h"
#include "core/util/Clock.h"

#include <memory>

class CAlarmHandle;
class CAppContext;
class CDataCenter;
class IConfigureFront;
class IDevicePage;
class ILiveVideoFront;
class IMainWindowPort;
class IPlaybackWindow;
class IRemoteConfigHost;
class ISidePanel;
struct PROCESS_PACKET;

// How long joining a worker thread may take before it is reported, ms.
constexpr int kThreadJoinTimeoutMs = 5000;

struct MESSAGE_ROAD_SETTINGS {
    // Longest idle wait of the message thread, ms: with the event store empty
    // it sleeps until an event is stored or a stop requested (either ends the
    // wait at once) and looks again after this long at the latest.
    int idleSleepMs = 1000;
    // Bound of StopMessageThread's wait, ms.
    int stopTimeoutMs = kThreadJoinTimeoutMs;
};

// The hub's UI callback: stores a copy of the packet's message in the event
// store of the CAppContext given as `user`; nothing when `user` is null.
// Returns 0.
int OnLogicMdlMessage(PROCESS_PACKET *packet, void *user);

class CMessageRoad
{
public:
    // `context` must outlive the road. `mainWindow` may be null (its
    // messages are then dropped). `dataCenter` null: the process-wide one,
    // looked up when needed.
    CMessageRoad(CAppContext *context, IMainWindowPort *mainWindow,
                 std::shared_ptr<CClock> clock = CClock::System(),
                 const MESSAGE_ROAD_SETTINGS &settings = MESSAGE_ROAD_SETTINGS(),
                 CDataCenter *dataCenter = nullptr);
    // Stops the message thread (bounded).
    ~CMessageRoad();

    CMessageRoad(const CMessageRoad &) = delete;
    CMessageRoad &operator=(const CMessageRoad &) = delete;

    CAppContext *Context() const { return m_ctx; }

    // Sends a message to the logic hub (created on first use). A request
    // gets its sequence number (in msg.nSeq) and a pending copy first. 0 when
    // a hub took the message; -1 when there is none (not installed, or
    // released at close-down), and a request's pending copy is taken back.
    int PostMessage(PROCESS_MSG &msg);

    // Starts the message thread with the caller's priority; nothing when it
    // runs already.
    void StartMessageThread();
    // Sets the stop flag (an idle wait ends at once; a dispatch in progress
    // is finished) and joins the thread within stopTimeoutMs (the
    // close-down's deadline while one runs). True when the thread has ended
    // (or never ran); false, reported, when it has not: the owners it calls
    // must then be kept.
    // No message is taken from the store once the flag is set.
    bool StopMessageThread();
    bool IsMessageThreadRunning() const { return m_thread.isRunning(); }

    // Thread function of the message thread: runs the road's MessageLoop.
    static int MessageThreadProc(void *road);
    // Until stopped: takes the oldest event and dispatches it, or waits for
    // the context's event bell (idleSleepMs at most) when the store is empty.
    void MessageLoop();
    // Routes one taken message by kind and code (see the .cpp's tables).
    // Returns 0.
    int DispatchMessage(const PROCESS_MSG &msg);

    // Owners (GUI thread; null clears). True once no dispatch uses the owner
    // replaced; false, reported, when one still did at the bound.
    bool SetLiveVideoFront(ILiveVideoFront *front);
    bool SetConfigureFront(IConfigureFront *front);
    bool SetSidePanel(ISidePanel *panel);
    bool SetDevicePage(IDevicePage *page);
    bool SetPlaybackWindow(IPlaybackWindow *window);
    bool SetRemoteConfigHost(IRemoteConfigHost *host);
    bool SetAlarmHandle(CAlarmHandle *handle);

private:
    void DispatchResponse(const PROCESS_MSG &response);
    void DispatchNotify(const PROCESS_MSG &msg);
    void DropAlarmLinkEvent(const PROCESS_MSG &msg);
    void ReportVolume(const PROCESS_MSG &msg);
    void ReportDecodePasswordError(const PROCESS_MSG &msg);
    CDataCenter *DataCenter() const;

    CAppContext *const m_ctx;
    IMainWindowPort *const m_mainWindow;
    const std::shared_ptr<CClock> m_clock;
    const MESSAGE_ROAD_SETTINGS m_settings;
    CDataCenter *const m_dataCenter;

    CCalleeSlot<ILiveVideoFront *> m_liveFront;
    CCalleeSlot<IConfigureFront *> m_configureFront;
    CCalleeSlot<ISidePanel *> m_sidePanel;
    CCalleeSlot<IDevicePage *> m_devicePage;
    CCalleeSlot<IPlaybackWindow *> m_playbackWindow;
    CCalleeSlot<IRemoteConfigHost *> m_remoteConfig;
    CCalleeSlot<CAlarmHandle *> m_alarmHandle;

    CStopFlag m_stop;
    CMyThread m_thread;  // last: stopped before the members above go
};
