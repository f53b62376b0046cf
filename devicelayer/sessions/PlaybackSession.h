#pragma once
// One playback or download task of one device channel for the playback
// module: it starts the task through the vendor's network SDK (by record
// file or by time range), feeds played data into the playback decode channel
// of the task's window (64 + window index), seeks, pauses, changes speed,
// stops, and reports progress and the end of the task to its listener. A
// monitor thread of its own reports the play position once a second and
// decides when a download has finished or failed because data stopped
// arriving.
//
// Events (IPlaybackListener): PLAYBACK_EVENT_POSITION with a download's
// per mille from the SDK's position callback (10000 when the SDK says it has
// finished); with a playback's position from the monitor, once a second of
// the clock: per mille of the file (by file) or the played time (by time),
// and the finishing value (10000, or the range end) once when it has ended;
// PLAYBACK_EVENT_ERROR once for a download whose data stopped for
// kDownloadTimeoutSecs at 900 per mille or less (above: 10000, once), and
// for one that got no data at all within the first-data bound of its start
// (the shared Config.ini's kFirstDataWaitKey, default
// kDefaultFirstDataWaitSecs). A download ends once: with 10000 or with
// PLAYBACK_EVENT_ERROR, whose value is its PLAYBACK_ERROR_REASON. Neither
// time-out runs while a download is paused.
//
// Downloads are written by the SDK to a temporary name beside the download
// path (the path with ".part" appended) and renamed to the path when the SDK
// (or the time-out) says the download finished, before 10000 is reported; a
// finished download whose file cannot be moved into place (it is gone, its
// folder was replaced, the name is taken by a folder) deletes what is left
// of it and reports PLAYBACK_EVENT_ERROR instead. A download stopped before
// it finished, or whose start failed, deletes its own temporary file and
// never touches the path itself, so an earlier finished file of that name
// survives.
//
// Threads:
// - the module's thread calls every public operation except the callbacks;
// - the SDK's callback threads call OnPosition and OnData;
// - the monitor thread runs MonitorLoop (polls every kMonitorPollMs).
// Locks: none is held while the SDK, the decode channel or the listener is
// called. Everything the callbacks and the monitor read is atomic, apart
// from the download path: it is set before a task starts and kept until the
// task stopped; the rest is written and read on the module's thread only.
// Stop stops the monitor first and then the SDK task (which waits for a
// callback in progress), so no callback or monitor pass uses the session
// after Stop returned.
//
// Time: "now" (seconds) comes from the injected clock, so the time-outs
// (kDownloadTimeoutSecs, kEndQuietSecs, kEndSilentSecs) test in milliseconds.

#include "core/util/Clock.h"
#include "devicelayer/sessions/PlaybackStore.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CJoinDeadline;
class CMyThread;
class CPlaybackSession;
class CDecodeChannel;

class IPlaybackListener
{
public:
    virtual ~IPlaybackListener() = default;
    // Called from the SDK's position callback and the monitor thread; only
    // builds and sends a notification.
    virtual int OnPlaybackEvent(int event, CPlaybackSession *session, int value) = 0;
};

class CPlaybackSession
{
public:
    static constexpr int kMonitorPollMs = 5;
    // A download that gets no data this long is finished (above 900 per
    // mille) or failed.
    static constexpr int kDownloadTimeoutSecs = 30;
    // The bound of a download's wait for its first data (the shared
    // Config.ini, seconds).
    static constexpr char kFirstDataWaitKey[] = "Wait/DownloadFirstDataSeconds";
    static constexpr int kDefaultFirstDataWaitSecs = 30;
    static constexpr int kMaxFirstDataWaitSecs = 3600;
    // A playback within 3 s of its end with no data this long has ended ...
    static constexpr int kEndQuietSecs = 6;
    // ... and one with no data this long has ended wherever it stands.
    static constexpr int kEndSilentSecs = 10;
    // First playback decode channel (channel 64 + window index).
    static constexpr int kFirstPlaybackChannel = 64;
    static constexpr int kPlaybackWindows = 9;
    // Appended to a download's path for the file being written.
    static const char *TempSuffix() { return ".part"; }

    // Opens a finished picture download with the desktop's viewer; replaced
    // by tests. Called on the module's thread.
    using PictureOpener = std::function<void(const QString &path)>;
    static void SetPictureOpener(PictureOpener opener);

    explicit CPlaybackSession(IPlaybackListener *listener,
                              std::shared_ptr<CClock> clock = CClock::System());
    ~CPlaybackSession();
    CPlaybackSession(const CPlaybackSession &) = delete;
    CPlaybackSession &operator=(const CPlaybackSession &) = delete;

    // The SDK handle (non-zero) on success, 0 on failure, -1 when the device is gone.
    int StartByFile(bool download, const Series_Play_Info_t &task, bool byRange, int position);
    int StartByTime(bool download, const TIME_PLAYBACK_INFO &task);
    // Seeks move playbacks only; a download refuses them.
    bool SeekFile(int position, const Series_Play_Info_t &task, bool restart);
    bool SeekTime(int position, const TIME_PLAYBACK_INFO &task, bool restart);
    // Toggles pause; true when the SDK (and for a playback the decoder) did it.
    bool Pause();
    // Stops whatever runs and resets; true.
    bool Stop();
    bool SetSpeed(int command, int value);
    // The final path of a download (UTF-8 as given).
    bool SetDownloadPath(const QString &path);
    void SetOpenPicture(bool flag) { m_bOpenPicture = flag; }

    // SDK callbacks.
    void OnPosition(int handle, unsigned total, unsigned done);
    int OnData(int handle, int dataType, const uint8_t *data, int length);
    void MonitorLoop();

    int TaskType() const { return m_nTaskType.load(); }
    int TaskId() const { return m_nTaskId.load(); }
    int PlaybackHandle() const { return m_nHandle.load(); }
    bool IsDownload() const { return m_bDownload.load(); }
    bool IsPaused() const { return m_bPaused.load(); }
    int Progress() const { return m_nProgress.load(); }
    int DeviceId() const { return m_nDeviceId; }
    int Channel() const { return m_nChannel; }
    int Window() const { return m_nWindow; }
    QString DownloadPath() const { return m_strDownloadPath; }
    QString TempPath() const { return m_strDownloadPath + QLatin1String(TempSuffix()); }
    bool IsMonitorRunning() const;
    // Stops the monitor and joins it (before `deadline`, or its own bound):
    // false while it still runs, and the session (which it uses) must then
    // be kept, never deleted.
    bool StopMonitor();
    bool StopMonitor(const CJoinDeadline &deadline);
    // Turns of the monitor that looked at the clock, counted when the turn's
    // reports are out: two more than before a move of the clock include a
    // whole turn at the new time.
    int MonitorTurns() const { return m_monitorTurns.load(); }

    // The decode channel of a playback window (null outside 0-8).
    static CDecodeChannel *WindowChannel(int window);

private:
    void Reset();
    void StartMonitor();
    void Raise(int event, int value);
    bool GetPlayProgress(int *value);
    bool GetPlayedTime(uint32_t *time);
    // The finishing value is given once.
    bool FinishOnce(int *value, int finishing);
    // Converts the download's temporary path for the SDK; false when it does not fit.
    bool LocalTempPath(char (&buffer)[256]) const;
    // A download that ended (finished or not), once: a finished one moved
    // into place and reported with 10000, else PLAYBACK_EVENT_ERROR with
    // `reason` (PLAYBACK_ERROR_NOT_PLACED when the move failed). SDK
    // callback or monitor thread.
    void EndDownload(bool finished, int reason);
    // The monitor's look at a running download: ends it when its data
    // stopped, or never came, for too long.
    void WatchDownload(qint64 nowMs);
    // Moves the finished download's file into place; false (what is left of
    // it deleted) when that fails.
    bool PlaceDownloadFile();
    // After a download stopped: deletes its temporary file unless it was
    // moved into place.
    void FinishDownloadFile();
    // Undoes an opened playback decode channel.
    void CloseChannel(CDecodeChannel *channel);
    // The progress and end marks of a task about to start, back to none.
    void ClearProgress();
    // Opens playback window `window`'s decode channel for a stream and
    // starts it on `nativeWindow`; null when the window has none or it does
    // not start (the session is then reset).
    CDecodeChannel *OpenWindowChannel(int window, intptr_t widget, intptr_t nativeWindow);
    // A started SDK playback or download `handle` over [from, to]: kept,
    // watched by the monitor and returned.
    int Started(int handle, uint32_t from, uint32_t to);
    // A playback whose SDK start failed: its channel closed, the session
    // reset; 0.
    int StartFailed(CDecodeChannel *channel);

    IPlaybackListener *const m_pListener;
    const std::shared_ptr<CClock> m_clock;

    std::atomic<int> m_nTaskType{0};
    std::atomic<int> m_nTaskId{0};
    std::atomic<int> m_nHandle{0};
    std::atomic<bool> m_bDownload{false};
    int m_nDeviceId = 0;
    int m_nChannel = 0;
    int m_nWindow = -1;
    std::atomic<bool> m_bPaused{false};
    QString m_strDownloadPath;
    std::atomic<unsigned> m_nTotalSize{0};
    std::atomic<unsigned> m_nDoneSize{0};
    int m_nVendor = 2;
    bool m_bByRange = false;
    std::atomic<int> m_nProgress{0};
    std::unique_ptr<CMyThread> m_monitor;
    qint64 m_nLastReport = 0;                 // monitor thread only
    std::atomic<int> m_monitorTurns{0};
    CStopFlag m_monitorStop;
    std::atomic<uint32_t> m_nRangeStart{0};
    std::atomic<uint32_t> m_nRangeEnd{0};
    std::atomic<qint64> m_nLastData{0};       // seconds; 0 = none
    std::atomic<qint64> m_nDownloadStartMs{0};  // a download's start (or resume) with no data yet; 0 = none
    std::atomic<int> m_nFirstDataWaitMs{kDefaultFirstDataWaitSecs * 1000};
    std::atomic<bool> m_bEndReported{false};
    std::atomic<bool> m_bTimeoutReported{false};
    std::atomic<bool> m_bFinished{false};     // the SDK or the time-out ended the task
    std::atomic<bool> m_bPlaced{false};       // a finished download's file is in place
    std::atomic<int> m_nDecodeChannel{-1};    // playback channel being fed; -1 none
    bool m_bOpenPicture = false;
};
