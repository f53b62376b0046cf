#pragma once
// The logic module of live video (MODULE_REALPLAY). It opens live streams of
// device channels through the vendor network SDKs into decode channels of the
// pool, shares one stream among all windows that show the same channel,
// closes streams by window, channel or device, when a device goes off line or
// when the SDK reports a broken stream, swaps windows, takes snapshots, keeps
// manual recordings (rolled over at the pack interval, stopped when the disk
// is full) and forwards sound, colour, volume, display-rectangle and
// decoder-parameter commands to a stream's session (CRealPlaySession).
//
// Commands handled (152-171): requests 152, 153, 154, 156, 157, 158, 159 are
// answered with a response (0, or -1 from the base); notifications 160, 162-171
// may send CMD_VIDEO_OPEN_RESULT, CMD_CAPTURE_RESULT, CMD_VOLUME_VALUE,
// CMD_COLOR_VALUE. On its own the module sends CMD_VIDEO_STREAM_STATUS,
// CMD_RECORD_FILE_DONE and CMD_DISK_SPACE_LOW. Everything goes to the UI
// through the hub.
//
// Threads:
// - the module's own thread runs every handler; what a handler does to one
//   channel's session runs either at once on that thread (the channel is
//   idle) or as the next step of the channel's work queue;
// - open workers (a thread pool of at most kOpenWorkerLimit threads, made
//   as needed) run the channels' work queues: every step that may wait for a
//   device runs there (an open, a close, a sound switch: they start or stop
//   the stream or switch its sound), so the module thread never waits for a
//   device; the steps of one channel run one after the other in the order
//   they were queued, different channels in parallel. A close queued behind
//   an open therefore closes what that open made: the later close wins. A
//   device holds at most kDeviceWorkers workers at once, whatever address it
//   shares with other devices; a channel whose device has no room waits, in
//   the order it came, until one of that device's workers is free (only the
//   close of an idle channel among a device's videos goes beyond the share,
//   so the device's held channels never hold back that answer). The close of
//   a window whose open still waits (for a worker or behind the channel's
//   step in progress) drops that open: it never starts, and when no step of
//   the channel runs the close is answered at once.
//   Stream starts: a start takes its live port before it waits for the
//   device, so starts are let through by device. A device's first start (it
//   has none in progress) goes at once; its further starts, while one of its
//   starts is in progress, share kSharedStarts among all devices. An open
//   that would start a stream and may not now waits, in the order it came,
//   with the channels waiting for a worker (it is tried again whenever a
//   start ends or a worker is given back): its open's bounded wait answers
//   it meanwhile as any open, and the close of its window drops it and is
//   answered at once. Starts in progress therefore hold at most one live
//   port per device plus kSharedStarts in all: devices that hang, with
//   however many windows, leave every live port but (their number + 16) to
//   the others (one port each when they hang with one start each), so they
//   fill the 64 ports only when 48 of them hang at once (fewer by the
//   streams that play). While held starts take all the shared ones, the
//   other devices still start, one stream at a time each. A start that
//   finds no free port at all fails at once, as it always has.
//   Bound: a step waits for a device only while its channel holds one of the
//   64 live ports (a start or stop of its stream, a sound switch of it), so
//   at most 64 workers wait for devices at once, and the other
//   kOpenWorkerLimit - 64 threads always serve the steps that do not wait:
//   however many calls of however many devices hang, at one address or
//   many, they never hold a step of another device, and the module's open
//   workers never exceed kOpenWorkerLimit threads;
// - the disk-watch thread (started by the first successful recording start)
//   checks the free space of the record folder's file system and the pack
//   interval every DiskWatchInterval() ms of the module's clock;
// - the stream-status thread (started by the first open or real-play
//   message) answers, as failed, every open whose bounded wait has ended,
//   and reports every stream the SDK reported broken since its last pass,
//   one pass every StatusInterval() ms of the module's clock. It never takes
//   a channel's lock nor calls the SDK, so no held device call can delay
//   its answers: the close of a broken stream is queued as a step of its
//   channel. A reported stream is marked broken before its report goes out:
//   an open of its channel that comes before that close (a reconnect, an
//   operator's click) closes the broken stream in its place and opens anew,
//   so the window shows video again; the mark dies with the stream it names;
// - SDK callback threads only append real-play messages to the queue
//   (RealPlayMessageCallback); stream data goes straight to the sessions.
// Both workers wait on their stop flag, so they end at once when stopped.
//
// Locks:
// - m_sessionsMutex guards the map, each channel's work queue, the
//   workers' shares (held per device, the channels waiting for one) and the
//   starts let through (per device, and the further ones in all); it is
//   held only for map, queue and share operations, never across a session
//   or SDK call.
// - each channel's lock (LIVE_CHANNEL::lock) guards its session and is held
//   for a session operation, the SDK open included. Order: a channel's lock,
//   then m_sessionsMutex; never the reverse.
// - m_queueMutex guards the real-play message queue and the opens waiting
//   for their answer (leaf; taken under a channel's lock and under
//   m_sessionsMutex too).
// - m_workerMutex guards the disk watch's leaving flag, the intervals and
//   the clock (leaf); m_statusStartMutex serialises starting the
//   stream-status thread.
//
// Time: record times, rollover and snapshot stamps come from LiveNow()
// (LiveFileNames.h); the workers' pace from the module's clock (SetClock);
// free space from the disk-space source of platform/os.

#include "devicelayer/logic/ProcessBase.h"
#include "devicelayer/media/DecodeChannelPool.h"

#include "core/appcontext/MyThread.h"
#include "core/util/Clock.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "devicelayer/sessions/RealPlaySession.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QThreadPool>

#include <atomic>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Diagnostics of live video (debug lines off unless the category is enabled).
Q_DECLARE_LOGGING_CATEGORY(lcLiveVideo)

class CLogicMdl;

// Why a recording file was closed (nParam2 of CMD_RECORD_FILE_DONE).
enum RECORD_CLOSE_REASON : int {
    RECORD_CLOSE_COMMAND = 0,  // stopped by a command or by closing the video
    RECORD_CLOSE_PACK = 1,     // rolled over at the pack interval
    RECORD_CLOSE_DISK_FULL = 2,
    RECORD_CLOSE_OFFLINE = 3,  // the device went off line
};

// SDK stream states (nStatus of a real-play message) that mean the stream
// broke; other states are ignored.
constexpr int STREAM_STATUS_BROKEN_LAST = 6;   // 0-6 broke
constexpr int STREAM_STATUS_BROKEN_EXTRA = 8;  // and 8

// An open not yet answered, with the time its bounded wait ends.
struct LIVE_PENDING_OPEN {
    OpenVideoMsg request;
    qint64 deadlineMs = 0;
    bool answered = false;   // guarded by CRealPlayMdl::m_queueMutex
};

// One step queued for a channel; `open` names the open it makes (null for
// other steps), so the close of its window can drop it while it waits.
struct LIVE_STEP {
    std::function<void()> run;
    std::shared_ptr<LIVE_PENDING_OPEN> open;
    // The step starts a stream and is counted among its device's starts
    // until it ends (guarded by CRealPlayMdl::m_sessionsMutex).
    bool startLetThrough = false;
};

// One channel of the map: its session and the work queued for it.
struct LIVE_CHANNEL {
    LIVE_CHANNEL(int deviceId, int channel) : session(deviceId, channel), deviceId(deviceId) {}
    QMutex lock;                 // guards session; held across session calls
    CRealPlaySession session;    // guarded by lock
    const int deviceId;
    // The session's stream as last stored under lock, for look-ups without
    // the lock (0: no stream): its real-play handle in the low 32 bits and
    // the channel's count of opened streams in the high 32 bits, so a stream
    // is never taken for an earlier one to which the SDK had given the same
    // handle number.
    std::atomic<quint64> stream{0};
    quint32 streamsOpened = 0;  // guarded by lock
    // The stream (as in `stream`) the SDK reported broken, set before the
    // report goes out (0: none). It names that one stream only and is
    // cleared when that stream ends, whoever ends it. An open that meets it
    // closes that stream itself and opens anew.
    std::atomic<quint64> brokenStream{0};

    static int HandleOf(quint64 stream) { return static_cast<int>(static_cast<quint32>(stream)); }
    int Handle() const { return HandleOf(stream.load()); }
    // Guarded by CRealPlayMdl::m_sessionsMutex:
    std::deque<LIVE_STEP> work;  // steps waiting for the channel
    // A step runs: an open worker runs the queued steps, or the module
    // thread runs one at once; later steps queue behind it. Also set while
    // the channel waits for a worker its device has no room for, or for its
    // device's start to be let through.
    bool draining = false;
    // In CRealPlayMdl's list of channels waiting for a worker (or for a
    // start to be let through).
    bool waitingForWorker = false;
    // The module thread works on the waiting channel itself (a close that
    // dropped an open): no worker is given to it meanwhile.
    bool claimed = false;
};

// One real-play message of the SDK.
struct STREAM_STATUS_ENTRY {
    int nHandle = 0;
    int nStatus = 0;
    int nReserved = 0;
};

class CRealPlayMdl : public CProcessBase
{
public:
    static constexpr int kDefaultDiskWatchIntervalMs = 5000;
    static constexpr int kDefaultStatusIntervalMs = 1000;
    // The bound of an open's wait for the device: "Wait/LiveOpenSeconds" of
    // the shared Config.ini (seconds, above 0), read through the data center.
    static constexpr int kDefaultOpenWaitSecs = 10;
    static constexpr int kMaxOpenWaitSecs = 3600;
    static int OpenWaitMs();
    // Pack interval of manual recordings when the settings give 0.
    static constexpr int kDefaultPackMinutes = 30;
    // Free space of the record folder's file system at or below which the
    // disk counts as full.
    static constexpr unsigned kMinimumFreeMiB = 1;

    explicit CRealPlayMdl(CLogicMdl *hub);
    ~CRealPlayMdl() override;

    int DealWithOneRequest(PROCESS_PACKET *packet) override;
    int DealWithOneNotify(PROCESS_PACKET *packet) override;
    int DealWithOneResponse(PROCESS_PACKET *response, PROCESS_PACKET *request) override;
    // Waits for the open workers' queued steps, then stops the disk watch
    // and the stream-status worker; no worker starts again.
    bool StopWorkers(const CJoinDeadline &deadline) override;

    // Channels in the map (the sessions mutex for its own duration).
    int SessionCount();

    // The snapshot path for a channel (empty when there is no such device),
    // with the time it names in *when.
    static QString BuildCaptureFileName(int deviceId, int channel, int captureSource, time_t *when);

    // --- Workers. ---
    // Open workers one device may hold at once.
    static constexpr int kDeviceWorkers = 8;
    // Threads of the open workers' pool at most: one for each live port (the
    // most steps that can wait for devices at once) and as many again as two
    // devices' shares for the steps that do not wait.
    static constexpr int kOpenWorkerLimit = CDecodeChannelPool::LIVE_PORT_COUNT + 2 * kDeviceWorkers;
    // Stream starts in progress beyond each device's first, over all
    // devices (see the header's notes on starts).
    static constexpr int kSharedStarts = 2 * kDeviceWorkers;

    void StartDiskWatch();
    void StopDiskWatch();
    // Sets the worker's stop flag and joins its thread (bounded).
    void StopWorker(CMyThread &thread, CStopFlag &stopFlag, const char *name);
    void StartStatusWorker();
    void StopStatusWorker();
    bool IsDiskWatchRunning() const { return m_diskWatchThread.isRunning(); }
    // Intervals of the workers (tests shorten them); values below 1 ms are
    // taken as 1 ms. A changed interval counts from the next wait.
    void SetWorkerIntervals(int diskWatchMs, int statusMs);
    int DiskWatchInterval() const;
    int StatusInterval() const;
    // The clock that paces the workers (null: the system clock); set it
    // before the workers start.
    void SetClock(std::shared_ptr<CClock> clock);
    std::shared_ptr<CClock> Clock() const;
    // Turns the disk watch and passes the stream-status worker have
    // finished since the module was made (tests wait on them).
    int DiskWatchTurns() const { return m_diskWatchTurns.load(); }
    int StatusPasses() const { return m_statusPasses.load(); }

    // An SDK real-play message (any thread).
    void EnqueueStreamStatus(int handle, int status);
    using PendingOpen = LIVE_PENDING_OPEN;
    // Answers, as failed, the opens whose bounded wait has ended.
    void AnswerOverdueOpens();
    // True for the one answer an open gets (false: the wait ended first).
    bool TakeOpenAnswer(const std::shared_ptr<PendingOpen> &pending);
    // False, and forgotten, when the open was already answered as failed
    // before it could start: the window asks again on its own.
    bool OpenStillAwaited(const std::shared_ptr<PendingOpen> &pending);
    // Handles every queued message (one pass of the worker); 1 always.
    int ProcessStreamStatus();
    // 0, or -1 when the record folder's file system is full. A failed query
    // is not a shortage.
    int CheckDiskSpace();
    void CheckPackInterval();
    void StopAllRecordings(int reason);
    void DiskWatchLoop();
    void StreamStatusLoop();

private:
    // --- Handlers. ---
    int HandleCloseVideoByWndNo(PROCESS_PACKET *packet);
    int HandleCloseVideoByCamera(PROCESS_PACKET *packet);
    int HandleCloseDeviceVideos(PROCESS_PACKET *packet);
    int HandleExchangeVideoWnd(PROCESS_PACKET *packet);
    int HandleStartRecord(PROCESS_PACKET *packet);
    int HandleStopRecord(PROCESS_PACKET *packet);
    int HandleSetDecodeParam(PROCESS_PACKET *packet);
    int HandleOpenVideo(PROCESS_PACKET *packet);
    int HandleCapturePicture(PROCESS_PACKET *packet);
    int HandleOpenSound(PROCESS_PACKET *packet);
    int HandleCloseSound(PROCESS_PACKET *packet);
    int HandleSetColor(PROCESS_PACKET *packet);
    int HandleGetColor(PROCESS_PACKET *packet);
    int HandleSetVolume(PROCESS_PACKET *packet);
    int HandleGetVolume(PROCESS_PACKET *packet);
    int HandleSetDisplayRect(PROCESS_PACKET *packet);
    int HandleSetRealRange(PROCESS_PACKET *packet);
    int HandleDeviceOffline(PROCESS_PACKET *packet);

    using ChannelPtr = std::shared_ptr<LIVE_CHANNEL>;

    // --- Map (each takes m_sessionsMutex for its own duration). ---
    ChannelPtr FindChannel(const std::string &key);
    ChannelPtr FindOrAddChannel(const std::string &key, int deviceId, int channel);
    // The channel whose stream has this real-play handle, with that stream
    // (as in LIVE_CHANNEL::stream) in *stream.
    ChannelPtr FindChannelByHandle(int handle, quint64 *stream);
    std::vector<std::pair<std::string, ChannelPtr>> Channels();
    // Erases the key when it still names this channel and no step waits for
    // it (a waiting step keeps the channel, closed, for itself).
    void EraseChannelIfIdle(const std::string &key, const ChannelPtr &channel);
    // Runs `step` for the channel: at once on the calling (module) thread
    // when no step runs or waits for the channel and `mayBlock` (the step
    // may wait for a device) is false, else queued behind the channel's
    // earlier steps on an open worker. Steps queued while one runs at once
    // wait for it, then run on an open worker. The step takes the channel's
    // lock itself. Other threads queue only (`mayBlock` true). With
    // `beyondShare` a worker started for the channel is taken at once even
    // when its device holds all its share. `open` names the open the step
    // makes (see DropWaitingOpens); a channel that a close took out of the
    // map since the open found it is put back.
    void RunOnChannel(const ChannelPtr &channel, bool mayBlock, std::function<void()> step,
                      bool beyondShare = false, std::shared_ptr<PendingOpen> open = nullptr);
    // Gives the channel an open worker that runs its queued steps: at once
    // when its device has room (or `beyondShare`), else once it has (its
    // `draining` is set already).
    void StartDrain(const ChannelPtr &channel, bool beyondShare);
    // Starts an open worker for each channel (taken for it under
    // m_sessionsMutex, started without it).
    void StartDrains(const std::vector<ChannelPtr> &channels);
    void DrainChannel(const ChannelPtr &channel);
    // Under m_sessionsMutex: counts a worker for the channel's device and
    // true, or false when the device holds all it may and not `beyondShare`,
    // or when the channel's next step starts a stream that may not start now.
    bool TakeWorkerLocked(LIVE_CHANNEL &channel, bool beyondShare);
    // Under m_sessionsMutex: gives the channel's worker back and takes one
    // for each waiting channel that has room now (in the order they came),
    // which the caller starts without the mutex.
    std::vector<ChannelPtr> ReleaseWorkerLocked(const LIVE_CHANNEL &channel);
    // Under m_sessionsMutex: takes a worker for each waiting channel that
    // may have one now, in the order they came (the caller starts them).
    std::vector<ChannelPtr> TakeWorkersForWaitingLocked();
    // Under m_sessionsMutex: true when the channel's next step may run now:
    // it starts no stream, or its start is let through (and counted) now.
    bool LetStartThroughLocked(LIVE_CHANNEL &channel);
    // Under m_sessionsMutex: a start let through for the device has ended.
    void EndStartLocked(int deviceId);
    // Takes the queued opens of `window` that have not begun off the
    // channel's queue; they are never started nor answered (their window is
    // gone). True when one was dropped; *claimed then tells whether the
    // channel was waiting for a worker and the calling (module) thread now
    // holds it in that worker's place, so the channel's lock is free for it:
    // ReleaseClaim gives it back.
    bool DropWaitingOpens(const ChannelPtr &channel, std::intptr_t window, bool *claimed);
    // Ends the module thread's hold of a waiting channel: the channel waits
    // for a worker again (or takes one that is free now) while steps remain,
    // else it is idle.
    void ReleaseClaim(const ChannelPtr &channel);
    // True when steps run or wait for the channel.
    bool ChannelBusy(const ChannelPtr &channel);
    // Closes each open stream of device `deviceId` among `channels` (each on
    // its channel, behind the channel's earlier steps) with `reason`; the
    // channels leave the map. `closed` (may be null) runs once the channels
    // that were idle are closed, on the thread that closed the last of them.
    void CloseDeviceChannels(const std::vector<std::pair<std::string, ChannelPtr>> &channels, int deviceId,
                             int reason, bool storeClosedState, std::function<void()> closed);

    // --- Under the channel's lock. ---
    void OpenOnChannel(const ChannelPtr &channel, const std::shared_ptr<PendingOpen> &pending);
    // Stores the session's stream after a session call that may have opened
    // or ended it; a stream that ended takes its broken mark and its
    // real-play messages still waiting with it.
    void StreamChangedLocked(LIVE_CHANNEL *channel);
    // Stops a running recording and reports it with the reason.
    void StopRecordingLocked(CRealPlaySession *session, int reason);
    // The close of a window whose open was dropped before it began and that
    // the stream does not feed: nothing to stop; the channel without a
    // stream leaves the map (when idle) with the closed state stored, and a
    // stream of other windows keeps its state, with the open answered.
    void CloseDroppedWindowLocked(const std::string &key, const ChannelPtr &channel);
    // Closes the channel's stream; with `erase` the channel leaves the map.
    void CloseChannelLocked(const std::string &key, const ChannelPtr &channel, int reason, bool erase,
                            bool storeClosedState);

    // --- Notifications to the UI. ---
    void SendToUi(PROCESS_PACKET *packet);
    void SendResponse(const PROCESS_PACKET &request, int result);
    void PostVideoOpenResult(const OpenVideoMsg &request, int result);
    void PostStreamStatus(int deviceId, int channel, int result);
    void PostRecordFileDone(const CRealPlaySession *session, int reason);
    void PostDiskSpaceLow();
    void PostVolumeValue(int deviceId, int channel, int volume);
    // The result carries the asking window's kind and index back.
    void PostCaptureResult(int result, int deviceId, int channel, int source, time_t when, const QString &path,
                           int windowKind, int windowIndex);
    void PostColorValue(int deviceId, int channel, int brightness, int contrast, int saturation, int hue);

    void RegisterMessageCallbacks(bool on);

    std::map<std::string, ChannelPtr> m_sessions;  // guarded by m_sessionsMutex
    QMutex m_sessionsMutex;
    QThreadPool m_openWorkers;
    // Workers held now per device id, and the channels waiting for one (in
    // the order they came). Both guarded by m_sessionsMutex.
    std::map<int, int> m_deviceWorkers;
    std::deque<ChannelPtr> m_waitingForWorker;
    // Starts let through and not ended, per device id, and those beyond
    // each device's first in all. Both guarded by m_sessionsMutex.
    std::map<int, int> m_deviceStarts;
    int m_nFurtherStarts = 0;

    CMyThread m_diskWatchThread;
    CStopFlag m_diskWatchStop;
    bool m_bDiskWatchLeaving = false;  // guarded by m_workerMutex
    std::atomic<int> m_diskWatchTurns{0};
    CMyThread m_statusThread;
    std::deque<STREAM_STATUS_ENTRY> m_statusQueue;  // guarded by m_queueMutex
    // Opens not yet answered; the stream-status worker answers the overdue
    // ones as failed.
    std::vector<std::shared_ptr<PendingOpen>> m_pendingOpens;  // guarded by m_queueMutex
    // The handles of the streams that ended since the stream-status worker's
    // pass took its messages (those messages about them are stale); emptied
    // when a pass takes its messages.
    std::vector<int> m_endedDuringPass;      // guarded by m_queueMutex
    QMutex m_queueMutex;
    CStopFlag m_statusStop;
    std::atomic<int> m_statusPasses{0};
    bool m_bClosing = false;     // guarded by m_statusStartMutex; no worker starts once set
    QMutex m_statusStartMutex;

    mutable QMutex m_workerMutex;
    int m_nDiskWatchIntervalMs = kDefaultDiskWatchIntervalMs;  // guarded by m_workerMutex
    int m_nStatusIntervalMs = kDefaultStatusIntervalMs;         // guarded by m_workerMutex
    std::shared_ptr<CClock> m_clock;                            // guarded by m_workerMutex; never null
};
