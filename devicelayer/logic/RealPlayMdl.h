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
// - the module's own thread runs every handler;
// - the disk-watch thread (started by the first successful recording start)
//   checks the free space of the record folder's file system and the pack
//   interval every DiskWatchInterval() ms;
// - the stream-status thread (started by the first real-play message) closes
//   the streams the SDK reports broken, one message per StatusInterval() ms;
// - SDK callback threads only append real-play messages to the queue
//   (RealPlayMessageCallback); stream data goes straight to the sessions.
// Both workers wait on a condition that their stop wakes, so they end at once
// when the module stops them.
//
// Locks:
// - m_sessionsMutex (not recursive) guards the session map and every session
//   in it: every handler and both workers hold it for as long as they use a
//   session, so a session is never used by two threads at once nor destroyed
//   under another thread. It is held across SDK and player calls; the SDK's
//   callbacks take none of this module's locks except m_queueMutex.
// - m_queueMutex guards the real-play message queue (leaf; never held with
//   m_sessionsMutex).
// - m_workerMutex guards the worker stop flags and goes with m_workerWake
//   (leaf); m_statusStartMutex serialises starting the stream-status thread.
//
// Time: record times, rollover and snapshot stamps come from LiveNow()
// (LiveFileNames.h); free space from the disk-space source of core/util.

#include "devicelayer/logic/ProcessBase.h"

#include "core/appcontext/MyThread.h"
#include "devicelayer/sessions/RealPlaySession.h"

#include <QMutex>
#include <QWaitCondition>

#include <ctime>
#include <deque>
#include <map>
#include <string>

class CLogicMdl;

// Why a recording file was closed (nParam2 of CMD_RECORD_FILE_DONE).
enum RECORD_CLOSE_REASON : int {
    RECORD_CLOSE_COMMAND = 0,  // stopped by a command or by closing the video
    RECORD_CLOSE_PACK = 1,     // rolled over at the pack interval
    RECORD_CLOSE_DISK_FULL = 2,
    RECORD_CLOSE_OFFLINE = 3,  // the device went off line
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

    // --- Session map (each takes the sessions mutex for its own duration). ---
    // A session handed out stays valid on the module's own thread only:
    // sessions are destroyed there (152, 154, 171) and by the destructor.
    CRealPlaySession *FindSession(const std::string &key);
    CRealPlaySession *FindSessionByHandle(int handle);
    void AddSession(const std::string &key, CRealPlaySession *session);
    void RemoveSession(const std::string &key);
    void RemoveAllSessions();
    int SessionCount();

    // The snapshot path for a channel (empty when there is no such device),
    // with the time it names in *when.
    static QString BuildCaptureFileName(int deviceId, int channel, int captureSource, time_t *when);

    // --- Workers. ---
    void StartDiskWatch();
    void StopDiskWatch();
    // Sets the worker's stop flag, wakes it and waits (bounded) for its thread.
    void StopWorker(CMyThread &thread, bool &stopFlag, const char *name);
    void StartStatusWorker();
    void StopStatusWorker();
    bool IsDiskWatchRunning() const { return m_diskWatchThread.isRunning(); }
    // Intervals of the workers (tests shorten them); values below 1 ms are
    // taken as 1 ms.
    void SetWorkerIntervals(int diskWatchMs, int statusMs);
    int DiskWatchInterval() const;
    int StatusInterval() const;

    // An SDK real-play message (any thread).
    void EnqueueStreamStatus(int handle, int status);
    // Handles the oldest queued message; 1 always.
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

    // --- Under m_sessionsMutex. ---
    CRealPlaySession *FindSessionLocked(const std::string &key);
    // The session whose stream has that handle; null for handle 0.
    CRealPlaySession *FindSessionByHandleLocked(int handle);
    void RemoveSessionLocked(const std::string &key);
    // Stops a running recording and reports it with the reason.
    void StopRecordingLocked(CRealPlaySession *session, int reason);
    // Closes every open stream of a device and destroys its sessions.
    void CloseDeviceSessionsLocked(int deviceId, int reason, bool storeClosedState, bool *anySession);

    // --- Notifications to the UI. ---
    void SendToUi(PROCESS_PACKET *packet);
    void SendResponse(const PROCESS_PACKET &request, int result);
    void PostVideoOpenResult(const PROCESS_MSG &request, int result);
    void PostStreamStatus(int deviceId, int channel, int result);
    void PostRecordFileDone(const CRealPlaySession *session, int reason);
    void PostDiskSpaceLow();
    void PostVolumeValue(int deviceId, int channel, int volume);
    void PostCaptureResult(int result, int deviceId, int channel, int source, time_t when, const QString &path);
    void PostColorValue(int deviceId, int channel, int brightness, int contrast, int saturation, int hue);

    // Whether the worker with this stop flag has been asked to stop.
    bool WorkerStopRequested(const bool &stopFlag);
    // Waits up to ms or until the stop flag is set; false once it is set.
    bool WorkerWait(int ms, const bool &stopFlag);
    void RegisterMessageCallbacks(bool on);

    std::map<std::string, CRealPlaySession *> m_sessions;  // guarded by m_sessionsMutex
    QMutex m_sessionsMutex;

    CMyThread m_diskWatchThread;
    bool m_bDiskWatchStop = false;     // guarded by m_workerMutex
    bool m_bDiskWatchLeaving = false;  // guarded by m_workerMutex
    CMyThread m_statusThread;
    std::deque<STREAM_STATUS_ENTRY> m_statusQueue;  // guarded by m_queueMutex
    QMutex m_queueMutex;
    bool m_bStatusStop = false;  // guarded by m_workerMutex
    bool m_bClosing = false;     // guarded by m_statusStartMutex; no worker starts once set
    QMutex m_statusStartMutex;

    mutable QMutex m_workerMutex;
    QWaitCondition m_workerWake;  // with m_workerMutex
    int m_nDiskWatchIntervalMs = kDefaultDiskWatchIntervalMs;  // guarded by m_workerMutex
    int m_nStatusIntervalMs = kDefaultStatusIntervalMs;         // guarded by m_workerMutex
};
