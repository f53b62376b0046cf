/*
 * Runs one playback or download of recorded video from a device through its vendor SDK: starting
 * by file or by time range, seeking, pausing, changing speed and stopping. The SDK's position and
 * data callbacks come through the static trampolines with the session as the user pointer. Data
 * feeds the decode channel of the playback window, and positions update the progress fields. A
 * monitor thread reports a playback's position from the decoder's played time, and for a download
 * it watches for a stall or for the first-data bound. A download is written to a temporary path
 * and renamed into place. Fields that the callback threads and the monitor share are atomics.
 */
#include "devicelayer/sessions/PlaybackSession.h"

#include "core/appcontext/MyThread.h"
#include "core/datacenter/DataCenter.h"
#include "core/util/CodePage.h"
#include "core/util/ThreadJoin.h"
#include "devicelayer/media/DecodeChannel.h"
#include "devicelayer/media/DecodeChannelPool.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "devicelayer/sdk/NetSDK.h"
#include "devicelayer/sdk/SDKManager.h"

#include <QDesktopServices>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

// With QtWarningMsg as the default level, the debug messages below are off unless the category is
// enabled.
Q_LOGGING_CATEGORY(lcPlayback, "ovx.devicelayer.playback", QtWarningMsg)

namespace {

QMutex g_openerMutex;
// This is one opener for the whole process. Stop copies it out under the lock and calls the copy
// unlocked.
CPlaybackSession::PictureOpener g_opener;  // guarded by g_openerMutex

// The counts are taken as unsigned so that a done value of 0xFFFFFFFF, which OnPosition treats as
// the end, compares as such.
void PlaybackPosCallback(int32_t handle, int32_t total, int32_t done, void *user)
{
    if (user)
        static_cast<CPlaybackSession *>(user)->OnPosition(handle, unsigned(total), unsigned(done));
}

int32_t PlaybackDataCallback(int32_t handle, int32_t dataType, const uint8_t *data, int32_t length, void *user)
{
    return user ? static_cast<CPlaybackSession *>(user)->OnData(handle, dataType, data, length) : 0;
}

// Returns once MonitorLoop sees its stop flag.
int PlaybackMonitorThreadProc(void *session)
{
    static_cast<CPlaybackSession *>(session)->MonitorLoop();
    return 0;
}

// Bound of the wait for the monitor thread.
constexpr int kMonitorJoinMs = kDefaultThreadJoinMs;

} // namespace

void CPlaybackSession::SetPictureOpener(PictureOpener opener)
{
    QMutexLocker l(&g_openerMutex);
    g_opener = std::move(opener);
}

// A null clock means the system clock. The monitor starts here and idles until a task sets a
// handle.
CPlaybackSession::CPlaybackSession(IPlaybackListener *listener, std::shared_ptr<CClock> clock)
    : m_pListener(listener), m_clock(clock ? std::move(clock) : CClock::System()), m_monitor(new CMyThread())
{
    Reset();
    StartMonitor();
}

CPlaybackSession::~CPlaybackSession()
{
    // The monitor is stopped first, so its loop no longer raises events while Stop tears the task
    // down and resets the fields.
    StopMonitor();
    Stop();
}

// Puts the task fields back to idle, where -1 means no window and no decode channel. The download
// path is not touched.
void CPlaybackSession::Reset()
{
    m_nTaskType = 0;
    m_nTaskId = 0;
    m_nHandle = 0;
    m_bDownload = false;
    m_nDeviceId = 0;
    m_nChannel = 0;
    m_nWindow = -1;
    m_bPaused = false;
    m_nVendor = 2;
    m_bByRange = false;
    m_nRangeStart = 0;
    m_nRangeEnd = 0;
    ClearProgress();
    m_nDecodeChannel = -1;
    m_bOpenPicture = false;
}

bool CPlaybackSession::IsMonitorRunning() const
{
    return m_monitor->isRunning();
}

// Before a new loop starts, any earlier loop is joined within the bound. If that join fails, no
// second loop is started on the same session.
void CPlaybackSession::StartMonitor()
{
    if (m_monitor->isRunning())
        return;
    // A loop that was told to stop has ended.
    if (!CCloseDown::Deadline(kMonitorJoinMs).Join(m_monitor.get(), "playback monitor"))
        return;
    // The stop flag is cleared before the start, otherwise the new loop would end at once.
    m_monitorStop.Reset();
    m_monitor->SetThreadFunc(PlaybackMonitorThreadProc, this);
    m_monitor->setObjectName(QStringLiteral("PlaybackMonitor"));
    m_monitor->start(QThread::InheritPriority);
}

bool CPlaybackSession::StopMonitor()
{
    return StopMonitor(CCloseDown::Deadline(kMonitorJoinMs));
}

bool CPlaybackSession::StopMonitor(const CJoinDeadline &deadline)
{
    // The flag is set before the join. The result is false when the loop has not ended by the
    // deadline.
    m_monitorStop.Stop();
    return deadline.Join(m_monitor.get(), "playback monitor");
}

CDecodeChannel *CPlaybackSession::WindowChannel(int window)
{
    // Playback windows map to a fixed block of decode channels: window 2 is channel
    // kFirstPlaybackChannel + 2. An index outside 0..kPlaybackWindows-1 gives null.
    if (window < 0 || window >= kPlaybackWindows)
        return nullptr;
    return CDecodeChannelPool::Instance()->GetChannel(kFirstPlaybackChannel + window);
}

void CPlaybackSession::CloseChannel(CDecodeChannel *channel)
{
    // The index is cleared even for a null channel, so OnData stops feeding any channel.
    m_nDecodeChannel = -1;
    if (!channel)
        return;
    channel->StopPlay();
    channel->CloseStream(0);
}

bool CPlaybackSession::SetDownloadPath(const QString &path)
{
    m_strDownloadPath = path;
    return true;
}

bool CPlaybackSession::LocalTempPath(char (&buffer)[256]) const
{
    const QByteArray utf8 = TempPath().toUtf8();
    // A UTF-8 path of 255 bytes fits with its terminator; 256 bytes or more is refused.
    if (m_strDownloadPath.isEmpty() || utf8.size() >= int(sizeof(buffer)))
        return false;
    // The local conversion must give exactly as many bytes as the UTF-8 text, otherwise the path
    // counts as unusable.
    return Utf8ToLocal(utf8.constData(), buffer, sizeof(buffer)) == utf8.size();
}

bool CPlaybackSession::PlaceDownloadFile()
{
    if (m_strDownloadPath.isEmpty())
        return false;
    // rename() replaces an older file of the same name in one step; it fails
    // when the written file is gone (its folder removed or replaced) or the
    // name cannot take it.
    const QByteArray temp = QFile::encodeName(TempPath());
    if (std::rename(temp.constData(), QFile::encodeName(m_strDownloadPath).constData()) == 0) {
        // m_bPlaced keeps FinishDownloadFile from removing the file that now sits at the target
        // name.
        m_bPlaced = true;
        return true;
    }
    // errno is saved before the logging call can change it.
    const int error = errno;
    qCWarning(lcPlayback, "a finished download could not be moved into place: %s", std::strerror(error));
    QFile::remove(TempPath());
    return false;
}

void CPlaybackSession::EndDownload(bool finished, int reason)
{
    // The exchange lets only the first caller go on, whether that is the position callback or the
    // monitor.
    if (m_bFinished.exchange(true))
        return;
    // Clearing both times stops WatchDownload from counting toward another timeout.
    m_nLastData = 0;
    m_nDownloadStartMs = 0;
    if (!finished)
        Raise(PLAYBACK_EVENT_ERROR, reason);
    else if (PlaceDownloadFile())
        Raise(PLAYBACK_EVENT_POSITION, PLAYBACK_POSITION_FINISHED);
    else
        Raise(PLAYBACK_EVENT_ERROR, PLAYBACK_ERROR_NOT_PLACED);
}

// Removes an unfinished temporary file after a failed start or at Stop, and leaves a placed
// download alone.
void CPlaybackSession::FinishDownloadFile()
{
    if (m_strDownloadPath.isEmpty() || m_bPlaced.load())
        return;
    QFile::remove(TempPath());
}

// Clears the progress and the once-only flags, so the new task can report its end and its timeouts
// again.
void CPlaybackSession::ClearProgress()
{
    m_nTotalSize = 0;
    m_nDoneSize = 0;
    m_nProgress = 0;
    m_nLastData = 0;
    m_nDownloadStartMs = 0;
    m_bEndReported = false;
    m_bTimeoutReported = false;
    m_bFinished = false;
    m_bPlaced = false;
}

// The widget is attached before the stream opens. On a failed open or start the channel is closed
// and the session reset. On success the channel's index is recorded so that OnData feeds it.
CDecodeChannel *CPlaybackSession::OpenWindowChannel(int window, intptr_t widget, intptr_t nativeWindow)
{
    CDecodeChannel *channel = WindowChannel(window);
    if (!channel)
        return nullptr;
    if (widget)
        channel->AddWindow(reinterpret_cast<QWidget *>(widget), nativeWindow);
    if (!channel->OpenStream(0, m_nVendor, 0) || !channel->StartPlay(nativeWindow)) {
        StartFailed(channel);
        return nullptr;
    }
    m_nDecodeChannel = kFirstPlaybackChannel + window;
    return channel;
}

int CPlaybackSession::Started(int handle, uint32_t from, uint32_t to)
{
    // A callback can fire during the SDK's start call. The start time is set only if no data has
    // come yet, and the range is stored before the handle.
    if (m_bDownload.load()) {
        // The bound is read before the monitor looks at the task.
        m_nFirstDataWaitMs = CDataCenter::GetInstance()->GlobalWaitMs(
            QLatin1String(kFirstDataWaitKey), kDefaultFirstDataWaitSecs, kMaxFirstDataWaitSecs);
        if (m_nLastData.load() == 0)
            m_nDownloadStartMs = m_clock->NowMs();
    }
    m_nRangeStart = from;
    m_nRangeEnd = to;
    // The monitor ignores the task while the handle is 0, so the handle is stored after the range
    // and the wait bound it reads.
    m_nHandle = handle;
    StartMonitor();
    return handle;
}

int CPlaybackSession::StartFailed(CDecodeChannel *channel)
{
    // Returns 0, so a caller can pass on this result as its failure value.
    CloseChannel(channel);
    Reset();
    return 0;
}

// Returns -1 when the device is unknown, 0 on any other failure, and the SDK handle on success.
// The position is in per mille of the file or of its time range.
int CPlaybackSession::StartByFile(bool download, const Series_Play_Info_t &task, bool byRange, int position)
{
    m_nTaskType = PLAYBACK_TASK_FILE;
    m_bDownload = download;
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(task.nDeviceId, &device))
        return -1;
    m_bByRange = byRange;
    m_nDeviceId = task.nDeviceId;
    m_nChannel = task.nChannel;
    m_nTaskId = task.nTaskId;
    m_nVendor = device.nDevFac;
    const int login = device.lLoginHandle;
    CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(m_nVendor);
    if (!sdk)
        return 0;
    // The file index is checked before anything is opened.
    if (task.nCurrentFile < 0 || size_t(task.nCurrentFile) >= task.files.size())
        return 0;
    // The SDK gets a pointer to this local copy, not to an element of the task's vector.
    RECORD_FILE_INFO file = task.files[size_t(task.nCurrentFile)];
    ClearProgress();

    if (!download) {
        CDecodeChannel *channel = OpenWindowChannel(task.nPlayWnd, task.hWndWidget, task.hNativeWnd);
        if (!channel)
            return 0;
        int h = 0;
        if (!byRange) {
            h = sdk->PlaybackByRecordFile(login, m_nChannel, &file, PlaybackPosCallback, PlaybackDataCallback, this);
            if (h != 0) {
                // For example, a file of 10000000 bytes at position 250 starts at byte offset
                // 2500000.
                const int offset = int(double(file.nFileSize) * (position / 1000.0));
                if (!sdk->SeekPlayBack(h, -1, offset, 0, 0)) {
                    // The new playback is stopped at once, handle and all.
                    qCDebug(lcPlayback, "the start position of a file playback was refused");
                    sdk->StopPlayback(h, 0, 0);
                    return StartFailed(channel);
                }
            }
        } else {
            // With start 1000, end 1600 and position 500, playback starts at 1300. When the end
            // does not lie after the start, it starts at the start.
            uint32_t from = file.tmStart;
            if (file.tmEnd > file.tmStart)
                from = file.tmStart + uint32_t(double(file.tmEnd - file.tmStart) * (position / 1000.0));
            h = sdk->PlaybackByTime(login, m_nChannel, int(from), int(file.tmEnd), PlaybackPosCallback,
                                    PlaybackDataCallback, this, int(task.hNativeWnd));
        }
        if (h == 0)
            return StartFailed(channel);
        // The window is recorded only after a successful start, so Stop closes the channel of the
        // right window.
        m_nWindow = task.nPlayWnd;
        return Started(h, file.tmStart, file.tmEnd);
    }

    m_nTaskType = PLAYBACK_TASK_DOWNLOAD_FILE;
    if (byRange) {
        // The data of a by-range download would arrive through the data
        // callback, which writes nothing: refused rather than reported done.
        qCWarning(lcPlayback, "a download of a file as a time range is not supported");
        return 0;
    }
    char path[256] = {};
    if (!LocalTempPath(path)) {
        qCWarning(lcPlayback, "the download path is empty or too long");
        return 0;
    }
    // A download gets no data callback: the SDK writes into the temporary path and reports only
    // positions.
    const int h = sdk->DownLoadByRecordFile(login, m_nChannel, &file, path, PlaybackPosCallback, this);
    if (h == 0) {
        FinishDownloadFile();
        return 0;
    }
    return Started(h, file.tmStart, file.tmEnd);
}

// Uses the same return values as StartByFile. A download covers tmBegin..tmEnd, while a playback
// starts at tmPlayFrom but keeps tmBegin..tmEnd as its range.
int CPlaybackSession::StartByTime(bool download, const TIME_PLAYBACK_INFO &task)
{
    m_bDownload = download;
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(task.nDeviceId, &device))
        return -1;
    m_nTaskType = PLAYBACK_TASK_TIME;
    m_nDeviceId = task.nDeviceId;
    m_nChannel = task.nChannel;
    m_nTaskId = int(task.nTaskId);
    m_nVendor = device.nDevFac;
    const int login = device.lLoginHandle;
    CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(m_nVendor);
    if (!sdk)
        return 0;
    ClearProgress();

    if (download) {
        m_nTaskType = PLAYBACK_TASK_DOWNLOAD_TIME;
        char path[256] = {};
        if (!LocalTempPath(path)) {
            qCWarning(lcPlayback, "the download path is empty or too long");
            return 0;
        }
        const int h = sdk->DownLoadByTime(login, m_nChannel, int(task.tmBegin), int(task.tmEnd), 0, path, 0,
                                          PlaybackPosCallback, this, 0);
        if (h == 0) {
            FinishDownloadFile();
            return 0;
        }
        return Started(h, task.tmBegin, task.tmEnd);
    }

    CDecodeChannel *channel = OpenWindowChannel(task.nPlayWnd, task.hWndWidget, task.hNativeWnd);
    if (!channel)
        return 0;
    const int h = sdk->PlaybackByTime(login, m_nChannel, int(task.tmPlayFrom), int(task.tmEnd), PlaybackPosCallback,
                                      PlaybackDataCallback, this, int(task.hNativeWnd));
    if (h == 0)
        return StartFailed(channel);
    m_nWindow = task.nPlayWnd;
    return Started(h, task.tmBegin, task.tmEnd);
}

bool CPlaybackSession::SeekFile(int position, const Series_Play_Info_t &task, bool restart)
{
    // A download is written from its start to its end: it is not moved, and
    // a restart would turn it into a playback.
    const int handle = m_nHandle.load();
    if (handle == 0 || m_bDownload.load())
        return false;
    // A restart keeps the by-range mode and the download path, and counts as successful only when
    // the new start returns a handle.
    if (restart) {
        const bool byRange = m_bByRange;
        const QString path = m_strDownloadPath;
        Stop();
        m_strDownloadPath = path;
        return StartByFile(false, task, byRange, position) > 0;
    }
    CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(m_nVendor);
    if (!sdk || task.nCurrentFile < 0 || size_t(task.nCurrentFile) >= task.files.size())
        return false;
    const double size = task.files[size_t(task.nCurrentFile)].nFileSize;
    // Clearing the flag lets the end be reported again after a seek back from it.
    m_bEndReported = false;
    return sdk->SeekPlayBack(handle, -1, int(size * position / 1000.0), 0, 0);
}

bool CPlaybackSession::SeekTime(int /*position*/, const TIME_PLAYBACK_INFO &task, bool restart)
{
    const int handle = m_nHandle.load();
    if (handle == 0 || m_bDownload.load())
        return false;
    if (restart) {
        Stop();
        return StartByTime(false, task) > 0;
    }
    CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(m_nVendor);
    if (!sdk)
        return false;
    m_bEndReported = false;
    // Seeks by time: the target is tmPlayFrom, the position argument is ignored, and -1 marks the
    // unused offset. The file seek does the opposite.
    return sdk->SeekPlayBack(handle, int(task.tmPlayFrom), -1, 0, 0);
}

bool CPlaybackSession::Pause()
{
    qCDebug(lcPlayback, "=======PausePlayback,wndNo %d,%d", m_nWindow, int(m_bPaused.load()));
    const int handle = m_nHandle.load();
    CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(m_nVendor);
    if (handle == 0 || !sdk)
        return false;
    // Toggles the state. m_bPaused flips only when the SDK accepts the change.
    const bool want = !m_bPaused.load();
    qCDebug(lcPlayback, "=======pChannel->Pause  %d", int(want));
    bool ok = sdk->PausePlayback(handle, 0, 0, want);
    if (ok) {
        m_bPaused = want;
        // Data stopped while paused: the quiet time counts from the resume.
        if (!want && m_nLastData.load() != 0)
            m_nLastData = m_clock->NowSecs();
        if (!want && m_nDownloadStartMs.load() != 0)
            m_nDownloadStartMs = m_clock->NowMs();
    }
    // A download has no decoder to pause. For a playback, the result is the decoder's answer.
    if (m_bDownload.load() || !ok) {
        qCDebug(lcPlayback, "=======PausePlayback errorpInterFace->PausePlayback  %d", m_nWindow);
        return ok;
    }
    if (CDecodeChannel *channel = WindowChannel(m_nWindow)) {
        ok = channel->Pause(0, want);
        if (!ok)
            qCDebug(lcPlayback, "Pause error  %d", m_nWindow);
    }
    return ok;
}

bool CPlaybackSession::Stop()
{
    qCDebug(lcPlayback, "---in----stop playback--");
    const int handle = m_nHandle.load();
    if (handle != 0) {
        qCDebug(lcPlayback, "stop playback--");
        CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(m_nVendor);
        // The monitor is stopped before the SDK handle is released.
        StopMonitor();
        if (!m_bDownload.load()) {
            if (sdk)
                sdk->StopPlayback(handle, 0, 0);
            CloseChannel(WindowChannel(m_nWindow));
        } else {
            if (sdk)
                sdk->StopDownLoad(handle, 0, 0);
            FinishDownloadFile();
            // Only a download that was moved into place is opened, by the installed opener or else
            // by the desktop's default application.
            if (m_bPlaced.load() && m_bOpenPicture) {
                PictureOpener opener;
                {
                    QMutexLocker l(&g_openerMutex);
                    opener = g_opener;
                }
                if (opener)
                    opener(m_strDownloadPath);
                else
                    QDesktopServices::openUrl(QUrl::fromLocalFile(m_strDownloadPath));
            }
        }
    }
    // Reset runs even when idle, so Stop always leaves the session idle and returns true.
    Reset();
    return true;
}

bool CPlaybackSession::SetSpeed(int command, int value)
{
    const int handle = m_nHandle.load();
    CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(m_nVendor);
    if (handle == 0 || !sdk)
        return false;
    // The command and value go to the SDK as they are; the call fails only when there is no task
    // or no SDK.
    return sdk->PlaybackControl(handle, command, value, 0, 0);
}

void CPlaybackSession::Raise(int event, int value)
{
    if (m_pListener)
        m_pListener->OnPlaybackEvent(event, this, value);
}

void CPlaybackSession::OnPosition(int /*handle*/, unsigned total, unsigned done)
{
    if (!m_pListener)
        return;
    // Any position callback counts as data, and it also ends the wait for the first data.
    m_nLastData = m_clock->NowSecs();
    m_nDownloadStartMs = 0;
    int value = 0;
    const bool download = m_bDownload.load();
    // 0xFFFFFFFF marks the end: done becomes total and the data time is cleared. Otherwise
    // progress is per mille, so 300 of 1200 gives 250. A total of 0 gives 0.
    if (done == 0xFFFFFFFFu) {
        value = PLAYBACK_POSITION_FINISHED;
        done = total;
        m_nLastData = 0;
        if (!download)
            m_bFinished = true;
    } else if (total != 0) {
        value = int(double(done) / double(total) * 1000.0);
    }
    m_nTotalSize = total;
    m_nDoneSize = done;
    if (download || value == PLAYBACK_POSITION_FINISHED)
        qCDebug(lcPlayback) << "-----download-pose callback----" << value << "downsize" << done << "totalsize" << total;
    m_nProgress = value;
    // A finished download is shown as such only once its file is in place.
    if (download && value == PLAYBACK_POSITION_FINISHED) {
        EndDownload(true, PLAYBACK_ERROR_UNKNOWN);
        return;
    }
    // A playback's position and end are the monitor's to report, once and in
    // the task's own terms (per mille or played time); from here it only
    // learns that the SDK has finished (the cleared data time ends it).
    if (download)
        Raise(PLAYBACK_EVENT_POSITION, value);
}

int CPlaybackSession::OnData(int /*handle*/, int dataType, const uint8_t *data, int length)
{
    // Data counts as activity for both kinds of task. The return value is 1 only when an open
    // decode channel accepts the data.
    m_nLastData = m_clock->NowSecs();
    m_nDownloadStartMs = 0;
    const int index = m_nDecodeChannel.load();
    if (index < 0 || m_bDownload.load())
        return 0;
    CDecodeChannel *channel = CDecodeChannelPool::Instance()->GetChannel(index);
    if (!channel || !channel->IsOpen())
        return 0;
    return channel->InputData(0, data, length, dataType) ? 1 : 0;
}

// The decoder gives year, month, day, hour, minute and second. The fields are read as local time
// with daylight saving left to mktime, and a year of 1970 or less, or a zero month or day, counts
// as no time.
bool CPlaybackSession::GetPlayedTime(uint32_t *time)
{
    const int index = m_nDecodeChannel.load();
    CDecodeChannel *channel = index >= 0 ? CDecodeChannelPool::Instance()->GetChannel(index) : nullptr;
    if (!channel || !channel->IsOpen())
        return false;
    int32_t fields[6] = {};
    int32_t returned = 0;
    if (!channel->QueryInfo(0, PLAY_INFO_PLAYED_TIME, reinterpret_cast<intptr_t>(fields), sizeof(fields),
                            reinterpret_cast<intptr_t>(&returned)))
        return false;
    if (fields[0] <= 1970 || fields[1] == 0 || fields[2] == 0)
        return false;
    struct tm local = {};
    local.tm_year = fields[0] - 1900;
    local.tm_mon = fields[1] - 1;
    local.tm_mday = fields[2];
    local.tm_hour = fields[3];
    local.tm_min = fields[4];
    local.tm_sec = fields[5];
    local.tm_isdst = -1;
    const time_t t = mktime(&local);
    if (t == time_t(-1))
        return false;
    *time = uint32_t(t);
    return true;
}

// Only the first call since the last clear writes finishing and returns true, so the listener sees
// the end once.
bool CPlaybackSession::FinishOnce(int *value, int finishing)
{
    if (m_bEndReported.exchange(true))
        return false;
    *value = finishing;
    return true;
}

// Works only for a playback with a valid range. A file task reports per mille of the played time
// within the range: start 1000, end 1600 and played 1300 give 500. A time task reports the played
// time itself and ends with the end time.
bool CPlaybackSession::GetPlayProgress(int *value)
{
    const int type = m_nTaskType.load();
    if (type != PLAYBACK_TASK_FILE && type != PLAYBACK_TASK_TIME)
        return false;
    const uint32_t start = m_nRangeStart.load(), end = m_nRangeEnd.load();
    if (start == 0 || end == 0 || end <= start)
        return false;
    const int finishing = type == PLAYBACK_TASK_FILE ? PLAYBACK_POSITION_FINISHED : int(end);
    uint32_t t = 0;
    if (!GetPlayedTime(&t)) {
        // Finished before a picture could be shown: the end still comes once.
        return m_bFinished.load() ? FinishOnce(value, finishing) : false;
    }
    const qint64 now = m_clock->NowSecs();
    const qint64 quiet = now - m_nLastData.load();
    // A playback ends within 3 seconds of its end after kEndQuietSecs without data, or anywhere
    // after kEndSilentSecs. A data time cleared by the end marker makes the quiet span the whole
    // clock value, which ends it.
    const bool ended = (qint64(t) + 3 >= qint64(end) && quiet > kEndQuietSecs) || quiet > kEndSilentSecs;
    if (type == PLAYBACK_TASK_FILE) {
        if (t <= start) {
            *value = 0;
            return true;
        }
        if (t >= end || ended)
            return FinishOnce(value, finishing);
        *value = int(qint64(t - start) * 1000 / qint64(end - start));
        return true;
    }
    if (ended)
        return FinishOnce(value, finishing);
    *value = int(t);
    return true;
}

// Two timeouts apply, each reported once. The stall timeout starts after the last data, the
// first-data bound from the start.
void CPlaybackSession::WatchDownload(qint64 nowMs)
{
    if (m_bFinished.load() || m_bTimeoutReported.load())
        return;
    const qint64 last = m_nLastData.load();
    if (last != 0) {
        // Data came and stopped: finished above 900 per mille, else failed.
        if (nowMs / 1000 - last < kDownloadTimeoutSecs || m_bTimeoutReported.exchange(true))
            return;
        const unsigned total = m_nTotalSize.load();
        const qint64 share = total > 0 ? qint64(m_nDoneSize.load()) * 1000 / qint64(total) : 0;
        // The download counts as finished when progress or the byte share is above 900 per mille:
        // 950 of 1000 bytes goes on to placing the file.
        EndDownload(m_nProgress.load() > 900 || share > 900, PLAYBACK_ERROR_STALLED);
        return;
    }
    // No data at all since the start: failed at the first-data bound.
    const qint64 started = m_nDownloadStartMs.load();
    if (started == 0 || nowMs - started < m_nFirstDataWaitMs.load() || m_bTimeoutReported.exchange(true))
        return;
    qCWarning(lcPlayback, "download %d got no data within %d ms of its start", m_nTaskId.load(),
           m_nFirstDataWaitMs.load());
    EndDownload(false, PLAYBACK_ERROR_NO_DATA);
}

// Waits one poll at a time while idle and reports a playback at most once per clock second. A
// download is watched on every poll, because m_nLastReport changes only with a report.
void CPlaybackSession::MonitorLoop()
{
    while (!m_monitorStop.IsStopped()) {
        if (m_nHandle.load() == 0 || !m_pListener) {
            m_monitorStop.WaitReal(kMonitorPollMs);
            continue;
        }
        const qint64 now = m_clock->NowSecs();
        if (now == m_nLastReport) {
            m_monitorTurns.fetch_add(1);
            m_monitorStop.WaitReal(kMonitorPollMs);
            continue;
        }
        const bool download = m_bDownload.load();
        if (download && !m_bPaused.load())
            WatchDownload(m_clock->NowMs());
        int value = 0;
        if (!download && !m_bPaused.load() && GetPlayProgress(&value)) {
            Raise(PLAYBACK_EVENT_POSITION, value);
            // After a report the loop turns again without waiting. The next turn sees the same
            // second and then waits.
            m_nLastReport = now;
            m_monitorTurns.fetch_add(1);
            continue;
        }
        m_monitorTurns.fetch_add(1);
        m_monitorStop.WaitReal(kMonitorPollMs);
    }
}
