/*
 * Drives playback in the playback windows in two ways. It asks the device module through
 * PROCESS_MSG requests (window state 2, by file or by time), or it plays local files directly on a
 * decode channel (state 3). Each start takes a new sequence number as its task id, stores the task
 * in the playback store, fills the window's CPlayWndInfo and posts a start. The replies routed
 * through HandleResponse clear the waiting flags or undo the window and drop the task, and stop
 * replies reset buttons and may chain to the next local file. The two windows of a pair share play
 * status and speed, and the single front is published through an atomic pointer that a mutex
 * guards against the player's file-end callback.
 */
#include "mainwindow/fronts/PlaybackHandle.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/ErrorTips.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "devicelayer/media/DecodeChannel.h"
#include "devicelayer/media/DecodeChannelPool.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "devicelayer/sdk/PlaySDK.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/ports/PlaybackFrontPort.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QMutex>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcPlaybackFront, "ovx.playback.front", QtInfoMsg)

namespace {

std::atomic<CPlaybackHandle *> g_front{nullptr};
// Guards g_front against the player's file-end callback while the front goes.
QMutex g_frontMutex;

constexpr int kLoginTypeCloudV1 = 3;

// Bits of the day: the second of the day of a time in local time.
int SecondOfDay(const QDateTime &t)
{
    // Seconds since local midnight, 0 to 86399, used directly as the time-bar index; for example
    // 08:00:10 gives 28810.
    const QTime time = t.time();
    return time.hour() * 3600 + time.minute() * 60 + time.second();
}

} // namespace

// Indexed by the record type after PaintTimeBar has folded it into 0 to 4.
const uint32_t CPlaybackHandle::kBarColours[5] = {
    0xFF00FF00u,  // 0
    0xFFFF0000u,  // 1 alarm
    0xFFFFFF00u,  // 2 motion
    0xFF00FF00u,  // 3 normal
    0xFF0000FFu,  // 4 manual
};

// --- lifetime

CPlaybackHandle *CPlaybackHandle::Instance()
{
    return g_front.load();
}

CPlaybackHandle *CPlaybackHandle::Create(const PLAYBACK_FRONT_SERVICES &services)
{
    // A second Create returns the existing front and drops the new services.
    if (CPlaybackHandle *existing = g_front.load())
        return existing;
    auto *front = new CPlaybackHandle(services);
    // Storing under the mutex makes FileEndCallback's check-and-queue run wholly before or wholly
    // after the registration.
    QMutexLocker l(&g_frontMutex);
    g_front.store(front);
    return front;
}

void CPlaybackHandle::Release()
{
    CPlaybackHandle *front;
    {
        // The pointer is cleared under the mutex, so once the lock is left no file-end callback
        // can queue work for this front; the delete itself runs outside the lock.
        QMutexLocker l(&g_frontMutex);
        front = g_front.exchange(nullptr);
    }
    delete front;
}

CPlaybackHandle::CPlaybackHandle(const PLAYBACK_FRONT_SERVICES &services, QObject *parent)
    : QObject(parent), m_services(services)
{
}

CPlaybackHandle::~CPlaybackHandle() = default;

void CPlaybackHandle::SetReceiver(IPlaybackFrontReceiver *receiver)
{
    m_receiver = receiver;
}

// --- helpers

int CPlaybackHandle::Post(PROCESS_MSG &msg)
{
    // Returns the sender's result, 0 meaning sent, or -1 when neither the poster hook nor the main
    // window is present.
    msg.nKind = MSG_REQUEST;
    if (m_services.poster)
        return m_services.poster(msg);
    if (m_services.mainWidget)
        return m_services.mainWidget->PostMessage(msg);
    return -1;
}

CDataCenter *CPlaybackHandle::DataCenter() const
{
    return m_services.dataCenter ? m_services.dataCenter : CDataCenter::GetInstance();
}

qint64 CPlaybackHandle::Now() const
{
    // The now hook supplies the seek time stamps; without it the wall clock in seconds is used.
    return m_services.now ? m_services.now() : QDateTime::currentSecsSinceEpoch();
}

CPlayWndInfo *CPlaybackHandle::Window(int window) const
{
    return m_services.context ? m_services.context->GetPlaybackWindow(window) : nullptr;
}

CPlayWndInfo *CPlaybackHandle::PlayingWindow(int window) const
{
    CPlayWndInfo *wnd = Window(window);
    // State 2 is a module-driven playback and state 3 a local file on a decode channel; any other
    // state counts as not playing.
    return wnd && (wnd->nState == 2 || wnd->nState == 3) ? wnd : nullptr;
}

CDecodeChannel *CPlaybackHandle::Channel(int window) const
{
    // An out-of-range window gets no channel before either source is asked.
    if (window < 0 || window >= kWindows)
        return nullptr;
    if (m_services.channel)
        return m_services.channel(window);
    // Window w uses pool channel FIRST_PLAYBACK_CHANNEL + w; OnFileFinished reverses this mapping.
    return CDecodeChannelPool::Instance()->GetChannel(CDecodeChannelPool::FIRST_PLAYBACK_CHANNEL + window);
}

CDecodeChannel *CPlaybackHandle::PairChannel(int window) const
{
    CPlayWndInfo *wnd = Window(window);
    // The secondary window of a pair uses its partner's channel, so capture, recording and local
    // pause act on the primary window's decoder.
    if (wnd && wnd->pPartner && wnd->bSecondary)
        return Channel(wnd->pPartner->nwndNo);
    return Channel(window);
}

int CPlaybackHandle::PartnerNumber(const CPlayWndInfo *wnd) const
{
    return wnd && wnd->pPartner ? wnd->pPartner->nwndNo : -1;
}

void CPlaybackHandle::ResetWindow(CPlayWndInfo *wnd)
{
    if (!wnd)
        return;
    // Both halves of a pair are reset together.
    if (CPlayWndInfo *partner = wnd->pPartner)
        partner->Reset();
    wnd->Reset();
}

void CPlaybackHandle::FillFromFile(CPlayWndInfo *wnd, const Series_Play_Info_t &task)
{
    // An index outside the file list leaves the window unchanged.
    if (task.nCurrentFile < 0 || size_t(task.nCurrentFile) >= task.files.size())
        return;
    const RECORD_FILE_INFO &file = task.files[size_t(task.nCurrentFile)];
    wnd->fileSize = file.nFileSize;
    wnd->fileIsLocal = file.byLocal != 0;
    wnd->position = file.tmStart;
    wnd->beginTime = file.tmStart;
    wnd->endTime = file.tmEnd;
}

void CPlaybackHandle::ResetButtons(int window)
{
    // A negative window, such as the -1 that PartnerNumber gives for an unpaired window, is
    // ignored.
    if (m_receiver && window >= 0)
        m_receiver->EmitResetWndBtnStatus(window);
}

void CPlaybackHandle::EmitActiveIfCurrent(int window)
{
    if (m_services.context && m_services.context->nActivePlaybackWnd.load() == window)
        emit sig_activeWnd(window);
}

// Gives 0 only for a known device whose login type is kLoginTypeCloudV1 and, at a file start,
// whose byConfigLogin is zero; every other case gives 1. Callers send a non-zero result as byRange
// or restart.
int CPlaybackHandle::DeviceFlag(int deviceId, bool fileStart) const
{
    DEVICE_INFO device;
    if (!DataCenter()->CopyDevice(deviceId, &device))
        return 1;
    if (device.nLoginType != kLoginTypeCloudV1)
        return 1;
    if (fileStart && device.byConfigLogin != 0)
        return 1;
    return 0;
}

// --- search

bool CPlaybackHandle::QueryRecords(unsigned queryId, int flag)
{
    PROCESS_MSG m;
    m.nCommand = CMD_QUERY_RECORD;
    // The query id travels in nChannel and the flag in nDeviceId; the result is true only when the
    // message was sent.
    m.nChannel = int(queryId);
    m.nDeviceId = flag;
    return Post(m) == 0;
}

// --- by file

bool CPlaybackHandle::StartFilePlayback(Series_Play_Info_t task)
{
    CPlayWndInfo *wnd = Window(task.nPlayWnd);
    if (!wnd || task.files.empty())
        return false;
    // The start index is clamped into the list: with three files, 7 becomes 2 and -1 becomes 0.
    task.nCurrentFile = std::clamp(task.nCurrentFile, 0, int(task.files.size()) - 1);
    DEVICE_INFO device;
    const bool known = DataCenter()->CopyDevice(task.nDeviceId, &device);
    // An unknown device counts as having no analog channels, so bAnalog ends up false.
    const int analog = known ? device.nAnalogChannel : 0;
    const int flag = DeviceFlag(task.nDeviceId, true);

    // Any old task in the window is stopped before the new id is taken and the window rewritten.
    CloseWindow(task.nPlayWnd);
    task.nTaskId = m_services.context->NextSequence();
    task.hWndWidget = reinterpret_cast<intptr_t>(wnd->pSurface);
    task.hNativeWnd = intptr_t(wnd->hWnd);
    // The task is stored before the start is posted, so the reply handler can find it by id.
    CPlaybackStore::Instance()->PutFilePlayback(task.nTaskId, task);

    wnd->nDeviceId = task.nDeviceId;
    wnd->nChannel = task.nChannel;
    FillFromFile(wnd, task);
    wnd->nTaskId = task.nTaskId;
    wnd->nState = 2;
    wnd->nPlayStatus = 1;
    wnd->taskType = 0;
    wnd->bByTime = 0;
    wnd->bTimePlayback = false;
    wnd->nSpeed = kNormalSpeed;
    wnd->bAnalog = task.nChannel < analog;

    PlaybackStartMsg m;
    m.taskId = unsigned(task.nTaskId);
    m.taskType = PLAYBACK_TASK_FILE;
    m.byRange = flag != 0;
    PROCESS_MSG msg;
    m.To(msg);
    // The post result is not checked; the window is already set up, and the call reports success.
    Post(msg);
    return true;
}

bool CPlaybackHandle::StartFileDownload(Series_Play_Info_t task, const QString &path, unsigned *taskId)
{
    task.nTaskId = m_services.context->NextSequence();
    CPlaybackStore::Instance()->PutFilePlayback(task.nTaskId, task);
    // The id is handed out even when posting then fails.
    if (taskId)
        *taskId = unsigned(task.nTaskId);
    if (PostDownload(CMD_START_PLAYBACK, unsigned(task.nTaskId), PLAYBACK_TASK_DOWNLOAD_FILE, path) == 0)
        return true;
    // Never sent, never answered: nothing is left waiting for it.
    qCInfo(lcPlaybackFront) << "the start of download" << task.nTaskId << "could not be posted";
    CPlaybackStore::Instance()->RemoveFilePlayback(task.nTaskId);
    return false;
}

int CPlaybackHandle::PostDownload(int command, unsigned taskId, int taskType, const QString &path)
{
    PROCESS_MSG msg;
    // Only a start carries the download path; a stop sends the id and type alone.
    if (command == CMD_START_PLAYBACK) {
        PlaybackStartMsg m;
        m.taskId = taskId;
        m.taskType = taskType;
        m.downloadPath = path;
        m.To(msg);
    } else {
        PlaybackStopMsg m;
        m.taskId = taskId;
        m.taskType = taskType;
        m.To(msg);
    }
    return Post(msg);
}

bool CPlaybackHandle::StopFilePlayback(unsigned taskId, bool end, int fileIndex, unsigned nextTask, bool local)
{
    CPlaybackStore *store = CPlaybackStore::Instance();
    Series_Play_Info_t task;
    if (store->FindFilePlayback(taskId, &task) != 0)
        return false;
    CPlayWndInfo *wnd = Window(task.nPlayWnd);
    // A window that now holds another task makes this id stale, and nothing is sent.
    if (!wnd || unsigned(wnd->nTaskId) != taskId)
        return false;
    // Asking for the file after the last one ends the task.
    const int next = fileIndex < 0 ? task.nCurrentFile + 1 : fileIndex;
    // With three files and nCurrentFile 2, a fileIndex of -1 gives next 3, which is past the end,
    // so the stop becomes final.
    if (!end && (next < 0 || size_t(next) >= task.files.size()))
        end = true;

    // The stop goes out in every case; a continuing task then gets a start of the same id on the
    // chosen file.
    PlaybackStopMsg stop;
    stop.taskId = taskId;
    stop.taskType = PLAYBACK_TASK_FILE;
    stop.local = local;
    stop.end = end;
    stop.nextTask = nextTask;
    stop.window = task.nPlayWnd;
    stop.partnerWindow = PartnerNumber(wnd);
    PROCESS_MSG msg;
    stop.To(msg);
    Post(msg);

    if (end) {
        ResetWindow(wnd);
        return true;
    }
    task.nCurrentFile = next;
    store->PutFilePlayback(taskId, task);
    // Only an automatic advance (fileIndex below zero) resets the speed and copies the new file's
    // times into the window and its partner; an explicit index leaves them as they are.
    if (fileIndex < 0) {
        wnd->nSpeed = kNormalSpeed;
        FillFromFile(wnd, task);
        if (CPlayWndInfo *partner = wnd->pPartner) {
            partner->nSpeed = kNormalSpeed;
            FillFromFile(partner, task);
        }
    }
    PlaybackStartMsg start;
    start.taskId = taskId;
    start.taskType = PLAYBACK_TASK_FILE;
    // Restarts use DeviceFlag without the file-start condition, so byConfigLogin no longer
    // matters.
    start.byRange = DeviceFlag(task.nDeviceId, false) != 0;
    PROCESS_MSG again;
    start.To(again);
    Post(again);
    return true;
}

bool CPlaybackHandle::StopFileDownload(unsigned taskId)
{
    return PostDownload(CMD_STOP_PLAYBACK, taskId, PLAYBACK_TASK_DOWNLOAD_FILE) == 0;
}

// --- by time

bool CPlaybackHandle::StartTimePlayback(TIME_PLAYBACK_INFO task, bool flag)
{
    Q_UNUSED(flag);
    // Closing first stops any earlier task in the window before this one takes its place.
    CloseWindow(task.nPlayWnd);
    CPlayWndInfo *wnd = Window(task.nPlayWnd);
    if (!wnd)
        return false;
    DEVICE_INFO device;
    const int analog = DataCenter()->CopyDevice(task.nDeviceId, &device) ? device.nAnalogChannel : 0;
    task.nTaskId = m_services.context->NextSequence();
    task.hWndWidget = reinterpret_cast<intptr_t>(wnd->pSurface);
    task.hNativeWnd = intptr_t(wnd->hWnd);

    wnd->nDeviceId = task.nDeviceId;
    wnd->nChannel = task.nChannel;
    wnd->position = task.tmBegin;
    wnd->beginTime = task.tmBegin;
    wnd->endTime = task.tmEnd;
    wnd->nTaskId = int(task.nTaskId);
    wnd->bAnalog = task.nChannel < analog;
    wnd->nState = 2;
    wnd->bByTime = 1;
    wnd->bTimePlayback = true;
    wnd->nPlayStatus = 1;
    wnd->taskType = 1;
    wnd->seeking = true;
    wnd->bWaitStart = true;
    wnd->nSpeed = kNormalSpeed;
    // Stored before the bar and the start message, so the start reply can find the task.
    CPlaybackStore::Instance()->PutTimePlayback(task.nTaskId, task);

    // The bar starts empty and is painted from the store's search result for this device and
    // channel when one exists, then saved in the window.
    std::vector<uint32_t> bar(CPlayWndInfo::TIME_BAR_PIXELS, kBarEmpty);
    ZR_Record_Result_Info result;
    if (CPlaybackStore::Instance()->FindResultForChannel(task.nDeviceId, task.nChannel, &result))
        PaintTimeBar(bar.data(), result);
    wnd->SaveFrame(bar.data());

    PlaybackStartMsg m;
    m.taskId = task.nTaskId;
    m.taskType = PLAYBACK_TASK_TIME;
    PROCESS_MSG msg;
    m.To(msg);
    Post(msg);
    return true;
}

bool CPlaybackHandle::StartTimeDownload(TIME_PLAYBACK_INFO task, const QString &path, unsigned *taskId)
{
    task.nTaskId = m_services.context->NextSequence();
    CPlaybackStore::Instance()->PutTimePlayback(task.nTaskId, task);
    if (taskId)
        *taskId = task.nTaskId;
    if (PostDownload(CMD_START_PLAYBACK, task.nTaskId, PLAYBACK_TASK_DOWNLOAD_TIME, path) == 0)
        return true;
    qCInfo(lcPlaybackFront) << "the start of download" << task.nTaskId << "could not be posted";
    CPlaybackStore::Instance()->RemoveTimePlayback(task.nTaskId);
    return false;
}

bool CPlaybackHandle::StopTimeDownload(unsigned taskId)
{
    return PostDownload(CMD_STOP_PLAYBACK, taskId, PLAYBACK_TASK_DOWNLOAD_TIME) == 0;
}

bool CPlaybackHandle::StopTimePlayback(unsigned taskId, int value, bool flag)
{
    Q_UNUSED(value);
    Q_UNUSED(flag);
    TIME_PLAYBACK_INFO task;
    if (CPlaybackStore::Instance()->FindTimePlayback(taskId, &task) != 0)
        return false;
    CPlayWndInfo *wnd = Window(task.nPlayWnd);
    if (!wnd || unsigned(wnd->nTaskId) != taskId)
        return false;
    PlaybackStopMsg stop;
    stop.taskId = taskId;
    stop.taskType = PLAYBACK_TASK_TIME;
    stop.window = task.nPlayWnd;
    stop.partnerWindow = PartnerNumber(wnd);
    // Time tasks always end on stop, and the window is reset at once, before the reply arrives.
    stop.end = true;
    PROCESS_MSG msg;
    stop.To(msg);
    Post(msg);
    ResetWindow(wnd);
    return true;
}

void CPlaybackHandle::StartTimePlaybacks(const std::vector<TIME_PLAYBACK_INFO> &tasks)
{
    for (const TIME_PLAYBACK_INFO &task : tasks)
        StartTimePlayback(task, task.nPlayWnd != 0);
    // The flag makes SeekAllWindows move every time-playback window instead of one task.
    m_bAllWindows = true;
}

void CPlaybackHandle::CloseAllWindows()
{
    for (int i = 0; i < kWindows; ++i)
        CloseWindow(i);
    // Cleared so that a later seek acts on a single task again.
    m_bAllWindows = false;
}

void CPlaybackHandle::CloseWindow(int window)
{
    CPlayWndInfo *wnd = Window(window);
    if (!wnd)
        return;
    // A module-driven window is stopped through the stop method matching its kind, which resets
    // the window and its partner when it finds the task.
    if (wnd->nState == 2) {
        if (wnd->bByTime)
            StopTimePlayback(unsigned(wnd->nTaskId), 0, false);
        else
            StopFilePlayback(unsigned(wnd->nTaskId), true, -1, 0, false);
        // A task the store no longer holds leaves nothing to stop.
        if (wnd->nState == 2)
            ResetWindow(wnd);
    } else if (wnd->nState == 3) {
        // A local file is stopped directly on its channel: the recording first, then playback, the
        // file and the render windows; the task is then dropped from the store.
        if (CDecodeChannel *channel = Channel(window)) {
            if (channel->GetLocalRecording()) {
                channel->StopDataRecord(0);
                channel->SetLocalRecording(0);
            }
            channel->StopPlay();
            channel->CloseFile(0);
            channel->RemoveAllWindows();
        }
        CPlaybackStore::Instance()->RemoveFilePlayback(unsigned(wnd->nTaskId));
        ResetWindow(wnd);
    }
}

// --- local files

bool CPlaybackHandle::OpenLocalFile(Series_Play_Info_t task, bool newTask)
{
    CPlayWndInfo *wnd = Window(task.nPlayWnd);
    if (!wnd || task.nCurrentFile < 0 || size_t(task.nCurrentFile) >= task.files.size())
        return false;
    CPlaybackStore *store = CPlaybackStore::Instance();
    // A new task gets a fresh id and is stored before CloseWindow runs; a continuing task keeps
    // its id and stored entry.
    if (newTask) {
        task.nTaskId = m_services.context->NextSequence();
        store->PutFilePlayback(task.nTaskId, task);
    }
    CloseWindow(task.nPlayWnd);
    CDecodeChannel *channel = Channel(task.nPlayWnd);
    if (!channel) {
        store->RemoveFilePlayback(task.nTaskId);
        return false;
    }
    const RECORD_FILE_INFO &file = task.files[size_t(task.nCurrentFile)];
    // strnlen bounds the name to its fixed buffer, so a name without a terminator stops at the end
    // of the buffer.
    const QByteArray path(file.szFileName, int(strnlen(file.szFileName, sizeof(file.szFileName))));
    bool playing = false;
    if (channel->OpenFile(0, task.nPlayerPort, path.constData())) {
        // The channel's vendor is recorded in the store as the task's player port.
        store->SetFilePlaybackPort(task.nTaskId, channel->GetVendor());
        channel->AddWindow(wnd->pSurface, intptr_t(wnd->hWnd));
        playing = channel->StartPlay(intptr_t(wnd->hWnd));
        if (playing) {
            // The file-end callback is registered only once playback has started, with this front
            // as the user pointer that FileEndCallback checks.
            channel->SetFileEndCallBack(0, &CPlaybackHandle::FileEndCallback, this);
            wnd->bSound = true;
            wnd->nState = 3;
            wnd->nTaskId = task.nTaskId;
            wnd->nPlayStatus = 1;
            wnd->bAnalog = true;
            wnd->nDeviceId = task.nDeviceId;
            wnd->nChannel = task.nChannel;
            wnd->taskType = 0;
            wnd->nSpeed = kNormalSpeed;
            FillFromFile(wnd, task);
        } else {
            channel->RemoveAllWindows();
            channel->CloseFile(0);
        }
    }
    // Every failed path drops the task, so no stored local task is left without a playing window.
    if (!playing)
        store->RemoveFilePlayback(task.nTaskId);
    EmitActiveIfCurrent(task.nPlayWnd);
    return playing;
}

void CPlaybackHandle::FileEndCallback(int32_t port, void *user)
{
    // The player's thread: the end is handled on the front's thread, in
    // order, and only while this front is still the registered one.
    QMutexLocker l(&g_frontMutex);
    CPlaybackHandle *front = g_front.load();
    // A callback from a front that has been released or replaced does nothing.
    if (!front || front != user)
        return;
    const int index = port;
    // The channel index is carried into the queued call, and the front's thread maps it back to a
    // window.
    QMetaObject::invokeMethod(front, [front, index] { front->OnFileFinished(index); }, Qt::QueuedConnection);
}

void CPlaybackHandle::OnFileFinished(int channelIndex)
{
    // Channel FIRST_PLAYBACK_CHANNEL + 3 maps back to window 3; only a window still in local
    // playback is handled.
    const int window = channelIndex - CDecodeChannelPool::FIRST_PLAYBACK_CHANNEL;
    CPlayWndInfo *wnd = Window(window);
    if (!wnd || wnd->nState != 3)
        return;
    Series_Play_Info_t task;
    if (CPlaybackStore::Instance()->FindFilePlayback(unsigned(wnd->nTaskId), &task) != 0)
        return;
    // The partner number is taken before the close so that both windows' buttons can be reset
    // afterwards.
    const int partner = PartnerNumber(wnd);
    ++task.nCurrentFile;
    // Closing removes the task from the store; the copy goes on.
    CloseWindow(window);
    ResetButtons(window);
    if (partner >= 0)
        ResetButtons(partner);
    // With three files, finishing index 1 opens index 2 as a new task; finishing index 2 gives 3,
    // and playback stops.
    if (size_t(task.nCurrentFile) < task.files.size())
        OpenLocalFile(task, true);
}

// --- controls

bool CPlaybackHandle::SeekWindow(int window, int position)
{
    CPlayWndInfo *wnd = PlayingWindow(window);
    if (!wnd)
        return false;
    // Module playback posts a seek and marks the window seeking with the time of the request; the
    // local channel is also given position -1.
    if (wnd->nState == 2) {
        if (wnd->bByTime) {
            // The module seeks a time task to the play-from time of its record.
            TIME_PLAYBACK_INFO task;
            if (CPlaybackStore::Instance()->FindTimePlayback(unsigned(wnd->nTaskId), &task) == 0) {
                task.tmPlayFrom = uint32_t(position);
                CPlaybackStore::Instance()->PutTimePlayback(task.nTaskId, task);
            }
        }
        PlaybackSeekMsg m;
        m.taskId = unsigned(wnd->nTaskId);
        m.taskType = wnd->bByTime ? PLAYBACK_TASK_TIME : PLAYBACK_TASK_FILE;
        m.restart = DeviceFlag(wnd->nDeviceId, false) != 0;
        m.position = position;
        m.window = window;
        PROCESS_MSG msg;
        m.To(msg);
        Post(msg);
        wnd->seeking = true;
        wnd->seekTime = Now();
        if (CDecodeChannel *channel = Channel(window))
            channel->SetPlayPos(0, -1.0f);
        return true;
    }
    if (CDecodeChannel *channel = Channel(window))
        channel->SetPlayPos(0, float(position / 1000.0));
    return true;
}

bool CPlaybackHandle::SeekAllWindows(const TIME_PLAYBACK_INFO &given)
{
    CPlaybackStore *store = CPlaybackStore::Instance();
    bool posted = false;
    // Each seek restarts its task from the shared play-from time and marks the task's window
    // seeking.
    auto post = [&](unsigned taskId, int window) {
        PlaybackSeekMsg m;
        m.taskId = taskId;
        m.taskType = PLAYBACK_TASK_TIME;
        m.restart = true;
        m.position = int(given.tmPlayFrom);
        m.window = window;
        PROCESS_MSG msg;
        m.To(msg);
        Post(msg);
        if (CPlayWndInfo *wnd = Window(window)) {
            wnd->seeking = true;
            wnd->seekTime = Now();
        }
        posted = true;
    };
    // All-windows mode visits every window in state 2 that has a stored time task; otherwise only
    // the given task id is moved, in its stored window.
    if (m_bAllWindows) {
        for (int i = 0; i < kWindows; ++i) {
            CPlayWndInfo *wnd = Window(i);
            TIME_PLAYBACK_INFO task;
            if (!wnd || wnd->nState != 2 || store->FindTimePlayback(unsigned(wnd->nTaskId), &task) != 0)
                continue;
            task.tmPlayFrom = given.tmPlayFrom;
            store->PutTimePlayback(task.nTaskId, task);
            post(task.nTaskId, i);
        }
    } else {
        TIME_PLAYBACK_INFO task;
        if (store->FindTimePlayback(given.nTaskId, &task) == 0) {
            task.tmPlayFrom = given.tmPlayFrom;
            store->PutTimePlayback(task.nTaskId, task);
            post(given.nTaskId, task.nPlayWnd);
        }
    }
    // True when at least one seek was posted.
    return posted;
}

bool CPlaybackHandle::TogglePause(int window)
{
    CPlayWndInfo *wnd = PlayingWindow(window);
    if (!wnd)
        return false;
    // A playing window (status 1) is paused to status 2; any other status resumes to 1.
    const bool pause = wnd->nPlayStatus == 1;
    if (wnd->nState == 2) {
        PlaybackPauseMsg m;
        m.taskId = unsigned(wnd->nTaskId);
        m.taskType = wnd->bByTime ? PLAYBACK_TASK_TIME : PLAYBACK_TASK_FILE;
        m.window = window;
        m.partnerWindow = PartnerNumber(wnd);
        m.pause = pause;
        PROCESS_MSG msg;
        m.To(msg);
        Post(msg);
    } else {
        CDecodeChannel *channel = PairChannel(window);
        // A missing channel or a refused pause returns true but leaves the status as it was.
        if (!channel || !channel->Pause(0, pause))
            return true;
    }
    // A module-driven window's status changes without waiting for the reply, and the partner
    // follows the same status.
    wnd->nPlayStatus = pause ? 2 : 1;
    if (CPlayWndInfo *partner = wnd->pPartner)
        partner->nPlayStatus = wnd->nPlayStatus;
    return true;
}

bool CPlaybackHandle::PlayFaster(int window)
{
    return ChangeSpeed(window, true);
}

bool CPlaybackHandle::PlaySlower(int window)
{
    return ChangeSpeed(window, false);
}

bool CPlaybackHandle::ChangeSpeed(int window, bool faster)
{
    CPlayWndInfo *wnd = PlayingWindow(window);
    // A paused window is refused, as is one already at kMaxSpeed when going faster or at kMinSpeed
    // when going slower.
    if (!wnd || wnd->nPlayStatus == 2 || (faster && wnd->nSpeed >= kMaxSpeed) || (!faster && wnd->nSpeed <= kMinSpeed))
        return false;
    CDecodeChannel *channel = Channel(window);
    // The new speed is double or half the current one.
    const int speed = faster ? wnd->nSpeed * 2 : wnd->nSpeed / 2;
    if (wnd->nState == 2) {
        // Steps from normal speed: command 1 faster or normal, 0 slower.
        PlaybackControlMsg m;
        m.taskId = unsigned(wnd->nTaskId);
        m.taskType = wnd->taskType;
        m.command = speed >= kNormalSpeed ? 1 : 0;
        // value counts the doublings away from normal: with normal speed N, going to 4N sends
        // command 1 with value 2, and going to N/2 sends command 0 with value 1.
        m.value = speed >= kNormalSpeed ? qRound(std::log2(speed / double(kNormalSpeed)))
                                        : qRound(std::log2(kNormalSpeed / double(speed)));
        PROCESS_MSG msg;
        m.To(msg);
        Post(msg);
    }
    // Without a channel the new speed is not recorded, even after a module-driven request has been
    // posted.
    if (!channel)
        return false;
    // The channel's own fast or slow step is applied in both window states.
    if (faster)
        channel->PlayFast(0);
    else
        channel->PlaySlow(0);
    wnd->nSpeed = speed;
    if (CPlayWndInfo *partner = wnd->pPartner)
        partner->nSpeed = speed;
    return true;
}

bool CPlaybackHandle::SetSound(int window, bool on)
{
    // The stopAllSound hook replaces the player-wide StopAllPlayerSound when given.
    auto stopAll = [this] { return m_services.stopAllSound ? m_services.stopAllSound() : StopAllPlayerSound(); };
    CPlayWndInfo *wnd = PlayingWindow(window);
    CDecodeChannel *channel = wnd ? Channel(window) : nullptr;
    if (!channel) {
        if (!on)
            stopAll();
        return false;
    }
    // Turning sound off stops every player's sound and always returns false.
    if (!on) {
        stopAll();
        wnd->bSound = false;
        return false;
    }
    // Sound cannot be turned on while nTalkDeviceId is non-zero.
    if (m_services.context->nTalkDeviceId.load() != 0)
        return false;
    // Other sound is stopped first, so only this window plays.
    stopAll();
    wnd->bSound = true;
    return channel->PlaySound(0);
}

bool CPlaybackHandle::SetVolume(int window, int level)
{
    CDecodeChannel *channel = PlayingWindow(window) ? Channel(window) : nullptr;
    if (!channel)
        return false;
    // Levels 0 to 10 become channel volume in steps of 6553, so 5 gives 32765; levels outside that
    // range are clamped.
    return channel->SetVolume(0, std::clamp(level, 0, 10) * 6553);
}

int CPlaybackHandle::GetVolume(int window)
{
    CDecodeChannel *channel = PlayingWindow(window) ? Channel(window) : nullptr;
    if (!channel)
        return 0;
    const int volume = std::clamp(channel->GetVolume(0), 0, 65535);
    // Rounds back to the nearest level: 32765 gives (327650 + 32767) / 65535, which is 5.
    return std::clamp(int((volume * 10LL + 65535 / 2) / 65535), 0, 10);
}

bool CPlaybackHandle::CapturePicture(int window, const QString &path, int pictureType)
{
    CDecodeChannel *channel = PlayingWindow(window) ? PairChannel(window) : nullptr;
    if (!channel)
        return false;
    // The path is passed as UTF-8 to the channel of the pair's primary window.
    return channel->CatchPic(0, path.toUtf8().constData(), pictureType);
}

bool CPlaybackHandle::SetLocalRecord(int window, const QString &path, int type, bool on)
{
    CDecodeChannel *channel = PlayingWindow(window) ? PairChannel(window) : nullptr;
    if (!channel)
        return false;
    if (on) {
        // The channel's recording flag is set before recording starts and cleared before it stops,
        // which is what CloseWindow checks before stopping a recording.
        channel->SetLocalRecording(1);
        return channel->StartDataRecord(0, path.toUtf8().constData(), type);
    }
    channel->SetLocalRecording(0);
    return channel->StopDataRecord(0);
}

// --- replies

int CPlaybackHandle::HandleResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    switch (request.nCommand) {
    case CMD_START_PLAYBACK: OnStartPlaybackResponse(request, response); break;
    case CMD_STOP_PLAYBACK: OnStopPlaybackResponse(request); break;
    default: break;
    }
    // Every reply reports 0, whatever command it answered.
    return 0;
}

int CPlaybackHandle::HandleNotify(const PROCESS_MSG &message)
{
    // Notifications are only logged; no state changes here.
    if (message.nCommand == CMD_PLAYBACK_EVENT)
        qCDebug(lcPlaybackFront) << "playback event" << PlaybackEventMsg::From(message).event;
    return 0;
}

void CPlaybackHandle::OnStartPlaybackResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    const PlaybackStartMsg start = PlaybackStartMsg::From(request);
    CPlaybackStore *store = CPlaybackStore::Instance();
    // Only a zero result counts as a successful start.
    const bool ok = response.nResult == 0;
    switch (start.taskType) {
    case PLAYBACK_TASK_DOWNLOAD_FILE:
    case PLAYBACK_TASK_DOWNLOAD_TIME: {
        if (ok) {
            // Status 1 is reported with the catalogue's downloading text, and the task stays
            // stored for its stop.
            if (m_receiver)
                m_receiver->EmitFlushDownLoadStatus(start.taskId, 1, CatalogueText("Playback.Down Loading"));
            return;
        }
        if (start.taskType == PLAYBACK_TASK_DOWNLOAD_FILE)
            store->RemoveFilePlayback(start.taskId);
        else
            store->RemoveTimePlayback(start.taskId);
        // The module has already removed its own partial file. A start that
        // failed ends the task with its reason: put back to waiting it would
        // fail again at every tick and hold up every task queued behind it.
        if (m_receiver)
            m_receiver->EmitFlushDownLoadStatus(start.taskId, 4, GetErrorTip(response));
        return;
    }
    case PLAYBACK_TASK_TIME: {
        TIME_PLAYBACK_INFO task;
        if (store->FindTimePlayback(start.taskId, &task) != 0)
            return;
        CPlayWndInfo *wnd = Window(task.nPlayWnd);
        // Only a window that still holds this task is touched; its waiting and seeking flags are
        // cleared, and a failed start also resets the window and its buttons.
        if (wnd && unsigned(wnd->nTaskId) == start.taskId) {
            wnd->bWaitStart = false;
            wnd->seeking = false;
            if (!ok) {
                ResetWindow(wnd);
                ResetButtons(task.nPlayWnd);
            }
        }
        // A failed start drops the task even when its window has moved on.
        if (!ok)
            store->RemoveTimePlayback(start.taskId);
        EmitActiveIfCurrent(task.nPlayWnd);
        return;
    }
    case PLAYBACK_TASK_FILE: {
        Series_Play_Info_t task;
        if (store->FindFilePlayback(start.taskId, &task) != 0)
            return;
        CPlayWndInfo *wnd = Window(task.nPlayWnd);
        if (wnd && unsigned(wnd->nTaskId) == start.taskId) {
            // File starts clear only the waiting flag, whereas time starts also clear seeking.
            wnd->bWaitStart = false;
            if (!ok) {
                ResetWindow(wnd);
                ResetButtons(task.nPlayWnd);
            }
        }
        if (!ok)
            store->RemoveFilePlayback(start.taskId);
        EmitActiveIfCurrent(task.nPlayWnd);
        return;
    }
    default: return;
    }
}

void CPlaybackHandle::OnStopPlaybackResponse(const PROCESS_MSG &request)
{
    const PlaybackStopMsg stop = PlaybackStopMsg::From(request);
    CPlaybackStore *store = CPlaybackStore::Instance();
    if (stop.taskType == PLAYBACK_TASK_FILE || stop.taskType == PLAYBACK_TASK_TIME) {
        // Buttons are reset only for play tasks, not downloads; a partner number of -1 is skipped
        // by ResetButtons.
        ResetButtons(stop.window);
        ResetButtons(stop.partnerWindow);
    }
    if (stop.taskType == PLAYBACK_TASK_FILE || stop.taskType == PLAYBACK_TASK_DOWNLOAD_FILE) {
        // A file task is dropped only on a final stop or a download stop; a step to the next file
        // keeps it for the start that follows. Time tasks of both kinds are always dropped.
        if (stop.end || stop.taskType == PLAYBACK_TASK_DOWNLOAD_FILE)
            store->RemoveFilePlayback(stop.taskId);
    } else {
        store->RemoveTimePlayback(stop.taskId);
    }
    // A non-zero next task not marked local is opened from the store as a local file under its
    // stored id.
    if (stop.nextTask != 0 && !stop.local) {
        Series_Play_Info_t next;
        if (store->FindFilePlayback(stop.nextTask, &next) == 0)
            OpenLocalFile(next, false);
    }
}

// --- day bar

void CPlaybackHandle::PaintTimeBar(uint32_t *bar, const ZR_Record_Result_Info &result)
{
    const RECORD_FILE_INFO *files = result.Files();
    // A missing bar or file list paints nothing.
    if (!bar || !files)
        return;
    // Never reads more entries than the file list actually holds, whatever nFileCount says.
    const int count = std::min<int>(result.nFileCount, int(result.files->size()));
    for (int i = 0; i < count; ++i) {
        const RECORD_FILE_INFO &file = files[i];
        const QDateTime start = QDateTime::fromSecsSinceEpoch(file.tmStart);
        const QDateTime end = QDateTime::fromSecsSinceEpoch(file.tmEnd);
        const int first = SecondOfDay(start);
        // A file that runs past midnight paints up to the bar's last index; an end dated before
        // the start gives an empty span.
        const int last = end.date() > start.date() ? CPlayWndInfo::TIME_BAR_PIXELS - 1
                         : end.date() < start.date() ? first
                                                     : SecondOfDay(end);
        int type = file.byRecordType;
        // Types 11 to 14 fold onto 1 to 4 and any other type above 4 onto 0; for example 12
        // becomes 2 and is painted in the motion colour.
        if (type >= 11 && type <= 14)
            type -= 10;
        else if (type > 4)
            type = 0;
        const uint32_t colour = kBarColours[type];
        // The span includes its start and excludes its end: 08:00:00 to 08:00:10 paints seconds
        // 28800 to 28809.
        for (int s = std::max(0, first); s < std::min(last, int(CPlayWndInfo::TIME_BAR_PIXELS)); ++s)
            bar[s] = colour;
    }
}
