#include "devicelayer/logic/RealPlayMdl.h"

#include "core/datacenter/DataCenter.h"
#include "platform/os/DiskSpace.h"
#include "core/util/FixedText.h"
#include "core/util/ResultCodes.h"
#include "core/util/TextUtil.h"
#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/sdk/NetSDK.h"
#include "devicelayer/sdk/SDKManager.h"
#include "devicelayer/sessions/LiveFileNames.h"

#include <QDir>

#include <algorithm>

#include <pthread.h>

Q_LOGGING_CATEGORY(lcLiveVideo, "ovx.live", QtInfoMsg)

namespace {

// How long stopping a worker, or the module waiting for its open workers,
// waits; the workers wake at once when stopped, so this only bounds an SDK
// call in progress.
constexpr int kWorkerStopWaitMs = 30000;

const CHANNEL_PLAY_STATE kClosedState = {0, 0, 0, 1};

// Colour values reported for a channel without a stream.
constexpr int kDefaultColourValue = 64;

// SDK message type 10: a live stream's state changed.
void RealPlayMessageCallback(int32_t handle, int32_t status, void *user)
{
    if (user)
        static_cast<CRealPlayMdl *>(user)->EnqueueStreamStatus(handle, status);
}

int DiskWatchThreadProc(void *module)
{
    static_cast<CRealPlayMdl *>(module)->DiskWatchLoop();
    return 0;
}

int StreamStatusThreadProc(void *module)
{
    static_cast<CRealPlayMdl *>(module)->StreamStatusLoop();
    return 0;
}

QWidget *WindowOf(std::intptr_t value)
{
    return reinterpret_cast<QWidget *>(value);
}

// The window kind of an open; kinds outside 1-3 are read as a live window.
int OpenWindowKind(int kind)
{
    return VideoWindowKindBit(kind) != 0 ? kind : VIDEO_WINDOW_LIVE;
}

bool IsBrokenStreamStatus(int status)
{
    return (status >= 0 && status <= STREAM_STATUS_BROKEN_LAST) || status == STREAM_STATUS_BROKEN_EXTRA;
}

} // namespace

CRealPlayMdl::CRealPlayMdl(CLogicMdl *hub) : CProcessBase(hub, false), m_clock(CClock::System())
{
    m_openWorkers.setMaxThreadCount(kOpenWorkerLimit);
    m_openWorkers.setObjectName(QStringLiteral("LiveOpen"));
    m_diskWatchThread.setObjectName(QStringLiteral("LiveDiskWatch"));
    m_statusThread.setObjectName(QStringLiteral("LiveStreamStatus"));
    RegisterMessageCallbacks(true);
}

CRealPlayMdl::~CRealPlayMdl()
{
    Stop();
    RegisterMessageCallbacks(false);
    StopWorkers(CCloseDown::Deadline(kWorkerStopWaitMs));
    std::map<std::string, ChannelPtr> channels;
    {
        QMutexLocker lock(&m_sessionsMutex);
        channels.swap(m_sessions);
    }
    // Each session closes its stream as it goes.
    channels.clear();
}

bool CRealPlayMdl::StopWorkers(const CJoinDeadline &deadline)
{
    // Steps still queued for channels run to their end first: they may start
    // the disk watch.
    bool opens = deadline.Join(m_openWorkers, "live-video open worker");
    {
        QMutexLocker lock(&m_statusStartMutex);
        m_bClosing = true;
    }
    m_diskWatchStop.Stop();
    m_statusStop.Stop();
    const bool status = deadline.Join(&m_statusThread, "live-video stream status");
    // The stream-status worker's last pass may have queued closes.
    if (opens)
        opens = deadline.Join(m_openWorkers, "live-video open worker");
    const bool diskWatch = deadline.Join(&m_diskWatchThread, "live-video disk watch");
    return opens && diskWatch && status;
}

void CRealPlayMdl::RegisterMessageCallbacks(bool on)
{
    CSDKManager *manager = CSDKManager::Instance();
    for (CNetSDK *sdk = manager->FirstNetSDK(); sdk; sdk = manager->NextNetSDK()) {
        sdk->SetMessageCallback(NETSDK_MSG_REALPLAY,
                                on ? reinterpret_cast<PFN_NETSDK_MESSAGE>(&RealPlayMessageCallback) : nullptr,
                                on ? this : nullptr);
    }
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

int CRealPlayMdl::DealWithOneRequest(PROCESS_PACKET *packet)
{
    switch (packet->msg.nCommand) {
    case CMD_CLOSE_VIDEO_BY_WND: return HandleCloseVideoByWndNo(packet);
    case CMD_CLOSE_VIDEO_BY_CAMERA: return HandleCloseVideoByCamera(packet);
    case CMD_CLOSE_DEVICE_VIDEOS: return HandleCloseDeviceVideos(packet);
    case CMD_EXCHANGE_VIDEO_WND: return HandleExchangeVideoWnd(packet);
    case CMD_START_RECORD: return HandleStartRecord(packet);
    case CMD_STOP_RECORD: return HandleStopRecord(packet);
    case CMD_SET_DECODE_PARAM: return HandleSetDecodeParam(packet);
    default: return -1;
    }
}

int CRealPlayMdl::DealWithOneNotify(PROCESS_PACKET *packet)
{
    switch (packet->msg.nCommand) {
    case CMD_OPEN_VIDEO: return HandleOpenVideo(packet);
    case CMD_CAPTURE_PICTURE: return HandleCapturePicture(packet);
    case CMD_OPEN_SOUND: return HandleOpenSound(packet);
    case CMD_CLOSE_SOUND: return HandleCloseSound(packet);
    case CMD_SET_COLOR: return HandleSetColor(packet);
    case CMD_GET_COLOR: return HandleGetColor(packet);
    case CMD_SET_VOLUME: return HandleSetVolume(packet);
    case CMD_GET_VOLUME: return HandleGetVolume(packet);
    case CMD_SET_DISPLAY_RECT: return HandleSetDisplayRect(packet);
    case CMD_SET_REAL_RANGE: return HandleSetRealRange(packet);
    case CMD_CLOSE_DEVICE_VIDEO: return HandleDeviceOffline(packet);
    default: return -1;
    }
}

int CRealPlayMdl::DealWithOneResponse(PROCESS_PACKET *, PROCESS_PACKET *)
{
    // The module sends no requests of its own.
    return 0;
}

// ---------------------------------------------------------------------------
// Channel map and work queues
// ---------------------------------------------------------------------------

CRealPlayMdl::ChannelPtr CRealPlayMdl::FindChannel(const std::string &key)
{
    QMutexLocker lock(&m_sessionsMutex);
    const auto it = m_sessions.find(key);
    return it == m_sessions.end() ? nullptr : it->second;
}

CRealPlayMdl::ChannelPtr CRealPlayMdl::FindOrAddChannel(const std::string &key, int deviceId, int channel)
{
    QMutexLocker lock(&m_sessionsMutex);
    ChannelPtr &slot = m_sessions[key];
    if (!slot)
        slot = std::make_shared<LIVE_CHANNEL>(deviceId, channel);
    return slot;
}

CRealPlayMdl::ChannelPtr CRealPlayMdl::FindChannelByHandle(int handle, quint64 *stream)
{
    *stream = 0;
    if (handle == 0)
        return nullptr;
    QMutexLocker lock(&m_sessionsMutex);
    for (const auto &pair : m_sessions) {
        const quint64 current = pair.second->stream.load();
        if (current != 0 && LIVE_CHANNEL::HandleOf(current) == handle) {
            *stream = current;
            return pair.second;
        }
    }
    return nullptr;
}

std::vector<std::pair<std::string, CRealPlayMdl::ChannelPtr>> CRealPlayMdl::Channels()
{
    QMutexLocker lock(&m_sessionsMutex);
    return std::vector<std::pair<std::string, ChannelPtr>>(m_sessions.begin(), m_sessions.end());
}

void CRealPlayMdl::EraseChannelIfIdle(const std::string &key, const ChannelPtr &channel)
{
    QMutexLocker lock(&m_sessionsMutex);
    const auto it = m_sessions.find(key);
    if (it != m_sessions.end() && it->second == channel && channel->work.empty())
        m_sessions.erase(it);
}

int CRealPlayMdl::SessionCount()
{
    QMutexLocker lock(&m_sessionsMutex);
    return static_cast<int>(m_sessions.size());
}

void CRealPlayMdl::RunOnChannel(const ChannelPtr &channel, bool mayBlock, std::function<void()> step,
                                bool beyondShare, std::shared_ptr<PendingOpen> open)
{
    bool queued = false;
    bool startWorker = false;
    {
        QMutexLocker lock(&m_sessionsMutex);
        if (open) {
            // The close of the channel's last window may have taken the
            // channel out of the map since the open found it (its queue was
            // empty then): the open puts it back, or the stream it makes
            // would belong to no channel of the map and end with the
            // channel's last reference. Only the module thread adds
            // channels, so the key is free or still names this channel.
            ChannelPtr &slot = m_sessions[MakeChannelKey(channel->deviceId, channel->session.GetChannel())];
            if (!slot)
                slot = channel;
        }
        queued = mayBlock || channel->draining || !channel->work.empty();
        if (queued) {
            channel->work.push_back(LIVE_STEP{std::move(step), std::move(open)});
            startWorker = !channel->draining;
        }
        // Also while the step runs here: a step another thread queues for
        // the channel meanwhile (the stream-status worker's close of a
        // broken stream) waits behind it instead of taking the channel's
        // lock first and holding this thread behind a device.
        channel->draining = true;
    }
    if (startWorker) {
        StartDrain(channel, beyondShare);
        return;
    }
    if (queued)
        return;
    // Nothing was queued for the channel: the step runs here without waiting
    // for an SDK call of another step. (Only the module thread runs steps
    // here; other threads always queue theirs.)
    if (step)
        step();
    {
        QMutexLocker lock(&m_sessionsMutex);
        if (channel->work.empty()) {
            channel->draining = false;
            return;
        }
    }
    // Steps were queued while this one ran: an open worker runs them.
    StartDrain(channel, false);
}

bool CRealPlayMdl::TakeWorkerLocked(LIVE_CHANNEL &channel, bool beyondShare)
{
    // Only the device's own share bounds it: devices that share an address
    // never wait for each other's workers. The pool's limit leaves threads
    // for steps that do not wait however many wait for devices (see the
    // header), so a device with room gets a thread at once.
    const auto held = m_deviceWorkers.find(channel.deviceId);
    if (!beyondShare && held != m_deviceWorkers.end() && held->second >= kDeviceWorkers)
        return false;
    // A start that may not go now takes no worker: it would only wait.
    if (!LetStartThroughLocked(channel))
        return false;
    ++m_deviceWorkers[channel.deviceId];
    return true;
}

bool CRealPlayMdl::LetStartThroughLocked(LIVE_CHANNEL &channel)
{
    if (channel.work.empty())
        return true;
    LIVE_STEP &step = channel.work.front();
    if (!step.open || step.startLetThrough)
        return true;
    {
        // An open already answered as failed starts nothing (it is skipped).
        QMutexLocker queue(&m_queueMutex);
        if (step.open->answered)
            return true;
    }
    // Only the step's own channel changes its stream, and no step of the
    // channel runs now: an open that finds no stream, or the broken one,
    // starts a stream; any other shares the stream it finds.
    const quint64 stream = channel.stream.load();
    if (stream != 0 && channel.brokenStream.load() != stream)
        return true;
    int &starts = m_deviceStarts[channel.deviceId];
    if (starts > 0) {
        // A further start of a device: it waits while the shared ones are
        // all in progress (see the header), so devices that hang never hold
        // more than one live port each beyond those.
        if (m_nFurtherStarts >= kSharedStarts)
            return false;
        ++m_nFurtherStarts;
    }
    ++starts;
    step.startLetThrough = true;
    return true;
}

void CRealPlayMdl::EndStartLocked(int deviceId)
{
    const auto device = m_deviceStarts.find(deviceId);
    if (device == m_deviceStarts.end())
        return;
    if (--device->second > 0)
        --m_nFurtherStarts;  // the device's starts beyond its first are one fewer
    else
        m_deviceStarts.erase(device);
}

std::vector<CRealPlayMdl::ChannelPtr> CRealPlayMdl::ReleaseWorkerLocked(const LIVE_CHANNEL &channel)
{
    const auto device = m_deviceWorkers.find(channel.deviceId);
    if (device != m_deviceWorkers.end() && --device->second <= 0)
        m_deviceWorkers.erase(device);
    return TakeWorkersForWaitingLocked();
}

std::vector<CRealPlayMdl::ChannelPtr> CRealPlayMdl::TakeWorkersForWaitingLocked()
{
    std::vector<ChannelPtr> start;
    for (auto it = m_waitingForWorker.begin(); it != m_waitingForWorker.end();) {
        // A channel the module thread holds keeps its place.
        if (!(*it)->claimed && TakeWorkerLocked(**it, false)) {
            (*it)->waitingForWorker = false;
            start.push_back(*it);
            it = m_waitingForWorker.erase(it);
        } else {
            ++it;
        }
    }
    return start;
}

void CRealPlayMdl::StartDrain(const ChannelPtr &channel, bool beyondShare)
{
    {
        QMutexLocker lock(&m_sessionsMutex);
        if (!TakeWorkerLocked(*channel, beyondShare)) {
            qCDebug(lcLiveVideo, "device %d channel %d: waits for a worker or a start of its device",
                    channel->deviceId, channel->session.GetChannel());
            channel->waitingForWorker = true;
            m_waitingForWorker.push_back(channel);
            return;
        }
    }
    m_openWorkers.start([this, channel] { DrainChannel(channel); });
}

void CRealPlayMdl::StartDrains(const std::vector<ChannelPtr> &channels)
{
    for (const ChannelPtr &channel : channels)
        m_openWorkers.start([this, channel] { DrainChannel(channel); });
}

void CRealPlayMdl::DrainChannel(const ChannelPtr &channel)
{
    // A pool thread: named for its work (threads it starts take the name
    // until they name themselves).
    pthread_setname_np(pthread_self(), "LiveOpen");
    for (;;) {
        LIVE_STEP step;
        std::vector<ChannelPtr> next;
        bool done = false;
        {
            QMutexLocker lock(&m_sessionsMutex);
            done = channel->work.empty();
            if (done) {
                channel->draining = false;
                next = ReleaseWorkerLocked(*channel);
            } else if (!LetStartThroughLocked(*channel)) {
                // A start queued behind this worker's earlier steps may not
                // go now: the channel gives its worker back and waits (still
                // draining) until a start of its device ends.
                qCDebug(lcLiveVideo, "device %d channel %d: waits for a start of its device", channel->deviceId,
                        channel->session.GetChannel());
                done = true;
                channel->waitingForWorker = true;
                m_waitingForWorker.push_back(channel);
                next = ReleaseWorkerLocked(*channel);
            } else {
                step = std::move(channel->work.front());
                channel->work.pop_front();
            }
        }
        if (done) {
            // Started from this worker, before it ends: the pool is never
            // idle while a channel waits for a worker.
            StartDrains(next);
            return;
        }
        step.run();
        if (step.startLetThrough) {
            // The start has ended (opened, failed or skipped): a start that
            // waited for it may go.
            {
                QMutexLocker lock(&m_sessionsMutex);
                EndStartLocked(channel->deviceId);
                next = TakeWorkersForWaitingLocked();
            }
            StartDrains(next);
        }
    }
}

bool CRealPlayMdl::DropWaitingOpens(const ChannelPtr &channel, std::intptr_t window, bool *claimed)
{
    *claimed = false;
    bool dropped = false;
    std::vector<ChannelPtr> next;
    {
        QMutexLocker lock(&m_sessionsMutex);
        auto &work = channel->work;
        for (auto it = work.begin(); it != work.end();) {
            if (!it->open || it->open->request.window != window) {
                ++it;
                continue;
            }
            // Taken off the list of opens awaited in the same step, so the
            // stream-status worker never answers it either.
            {
                QMutexLocker queue(&m_queueMutex);
                it->open->answered = true;
                m_pendingOpens.erase(std::remove(m_pendingOpens.begin(), m_pendingOpens.end(), it->open),
                                     m_pendingOpens.end());
            }
            // A start let through for a worker that has not begun it yet
            // ends here.
            if (it->startLetThrough) {
                EndStartLocked(channel->deviceId);
                next = TakeWorkersForWaitingLocked();
            }
            it = work.erase(it);
            dropped = true;
        }
        // No step of a channel that waits for a worker runs: the module
        // thread may take its lock without waiting for a device.
        if (dropped && channel->waitingForWorker) {
            channel->claimed = true;
            *claimed = true;
        }
    }
    StartDrains(next);
    if (dropped)
        qCDebug(lcLiveVideo, "device %d channel %d: the window closed before its open began", channel->deviceId,
                channel->session.GetChannel());
    return dropped;
}

void CRealPlayMdl::ReleaseClaim(const ChannelPtr &channel)
{
    bool start = false;
    {
        QMutexLocker lock(&m_sessionsMutex);
        channel->claimed = false;
        const bool idle = channel->work.empty();
        if (idle || TakeWorkerLocked(*channel, false)) {
            m_waitingForWorker.erase(std::remove(m_waitingForWorker.begin(), m_waitingForWorker.end(), channel),
                                     m_waitingForWorker.end());
            channel->waitingForWorker = false;
            channel->draining = !idle;
            start = !idle;
        }
    }
    if (start)
        m_openWorkers.start([this, channel] { DrainChannel(channel); });
}

// ---------------------------------------------------------------------------
// Messages to the UI
// ---------------------------------------------------------------------------

void CRealPlayMdl::SendToUi(PROCESS_PACKET *packet)
{
    packet->nSrcModule = MODULE_REALPLAY;
    packet->nDstModule = MODULE_UI;
    packet->msg.nKind = MSG_NOTIFY;
    SendMessage(packet);
}

void CRealPlayMdl::SendResponse(const PROCESS_PACKET &request, int result)
{
    PROCESS_PACKET response;
    MakeResponse(request, &response, result);
    SendMessage(&response);
}

void CRealPlayMdl::PostVideoOpenResult(const OpenVideoMsg &request, int result)
{
    PROCESS_PACKET p;
    VideoOpenResultMsg r;
    r.deviceId = request.deviceId;
    r.channel = request.channel;
    r.result = result;
    r.windowIndex = request.windowIndex;
    r.windowKind = request.windowKind;
    r.To(p.msg);
    SendToUi(&p);
}

void CRealPlayMdl::PostStreamStatus(int deviceId, int channel, int result)
{
    PROCESS_PACKET p;
    StreamStatusMsg r;
    r.deviceId = deviceId;
    r.channel = channel;
    r.result = result;
    r.To(p.msg);
    SendToUi(&p);
}

void CRealPlayMdl::PostRecordFileDone(const CRealPlaySession *session, int reason)
{
    PROCESS_PACKET p;
    RecordFileDoneMsg r;
    r.deviceId = session->GetDeviceId();
    r.channel = session->GetChannel();
    r.reason = reason;
    r.startTime = static_cast<int>(session->GetRecordStart());
    r.endTime = static_cast<int>(session->GetRecordEnd());
    r.fileName = session->GetRecordFileName();
    r.folder = session->GetRecordFolder();
    r.To(p.msg);
    SendToUi(&p);
}

void CRealPlayMdl::PostDiskSpaceLow()
{
    PROCESS_PACKET p;
    p.msg.nCommand = CMD_DISK_SPACE_LOW;
    SendToUi(&p);
}

void CRealPlayMdl::PostVolumeValue(int deviceId, int channel, int volume)
{
    PROCESS_PACKET p;
    VolumeValueMsg r;
    r.deviceId = deviceId;
    r.channel = channel;
    r.volume = volume;
    r.To(p.msg);
    SendToUi(&p);
}

void CRealPlayMdl::PostCaptureResult(int result, int deviceId, int channel, int source, time_t when,
                                     const QString &path, int windowKind, int windowIndex)
{
    PROCESS_PACKET p;
    CaptureResultMsg r;
    r.result = result;
    r.deviceId = deviceId;
    r.channel = channel;
    r.captureSource = source;
    r.captureTime = static_cast<int>(when);
    r.path = path;
    r.windowKind = windowKind;
    r.windowIndex = windowIndex;
    r.To(p.msg);
    SendToUi(&p);
}

void CRealPlayMdl::PostColorValue(int deviceId, int channel, int brightness, int contrast, int saturation, int hue)
{
    PROCESS_PACKET p;
    ColorValueMsg r;
    r.deviceId = deviceId;
    r.channel = channel;
    r.brightness = brightness;
    r.contrast = contrast;
    r.saturation = saturation;
    r.hue = hue;
    r.To(p.msg);
    SendToUi(&p);
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------

void CRealPlayMdl::StopRecordingLocked(CRealPlaySession *session, int reason)
{
    if (!session->IsRecording())
        return;
    session->StopRecord();
    PostRecordFileDone(session, reason);
}

int CRealPlayMdl::HandleOpenVideo(PROCESS_PACKET *packet)
{
    const OpenVideoMsg m = OpenVideoMsg::From(packet->msg);
    CDataCenter *dc = CDataCenter::GetInstance();
    {
        const DeviceInfoRef device(dc->GetDevice(m.deviceId));
        if (!device) {
            PostVideoOpenResult(m, VIDEO_OPEN_NO_DEVICE);
            return 0;
        }
    }
    if (dc->GetDeviceState(m.deviceId) != DEVICE_STATE_LOGGED_IN) {
        PostVideoOpenResult(m, VIDEO_OPEN_NOT_LOGGED_IN);
        return 0;
    }
    const ChannelPtr channel = FindOrAddChannel(MakeChannelKey(m.deviceId, m.channel), m.deviceId, m.channel);
    // The open may wait for the device: it runs on an open worker, and the
    // stream-status worker answers it as failed when its wait is over.
    auto pending = std::make_shared<PendingOpen>();
    pending->request = m;
    pending->deadlineMs = Clock()->NowMs() + OpenWaitMs();
    {
        QMutexLocker lock(&m_queueMutex);
        m_pendingOpens.push_back(pending);
    }
    StartStatusWorker();
    RunOnChannel(channel, true, [this, channel, pending] { OpenOnChannel(channel, pending); }, false, pending);
    return 0;
}

int CRealPlayMdl::OpenWaitMs()
{
    return CDataCenter::GetInstance()->GlobalWaitMs(QStringLiteral("Wait/LiveOpenSeconds"), kDefaultOpenWaitSecs,
                                                    kMaxOpenWaitSecs);
}

bool CRealPlayMdl::OpenStillAwaited(const std::shared_ptr<PendingOpen> &pending)
{
    QMutexLocker lock(&m_queueMutex);
    if (!pending->answered)
        return true;
    m_pendingOpens.erase(std::remove(m_pendingOpens.begin(), m_pendingOpens.end(), pending), m_pendingOpens.end());
    return false;
}

bool CRealPlayMdl::TakeOpenAnswer(const std::shared_ptr<PendingOpen> &pending)
{
    QMutexLocker lock(&m_queueMutex);
    m_pendingOpens.erase(std::remove(m_pendingOpens.begin(), m_pendingOpens.end(), pending), m_pendingOpens.end());
    if (pending->answered)
        return false;
    pending->answered = true;
    return true;
}

void CRealPlayMdl::AnswerOverdueOpens()
{
    const qint64 now = Clock()->NowMs();
    std::vector<std::shared_ptr<PendingOpen>> overdue;
    {
        QMutexLocker lock(&m_queueMutex);
        for (const auto &pending : m_pendingOpens) {
            if (!pending->answered && pending->deadlineMs <= now) {
                pending->answered = true;
                overdue.push_back(pending);
            }
        }
    }
    for (const auto &pending : overdue) {
        qCWarning(lcLiveVideo, "device %d channel %d: no answer to the open in time", pending->request.deviceId,
                  pending->request.channel);
        PostVideoOpenResult(pending->request, VIDEO_OPEN_FAILED);
    }
}

void CRealPlayMdl::OpenOnChannel(const ChannelPtr &channel, const std::shared_ptr<PendingOpen> &pending)
{
    const OpenVideoMsg &m = pending->request;
    CDataCenter *dc = CDataCenter::GetInstance();
    const std::string key = MakeChannelKey(m.deviceId, m.channel);
    QWidget *window = WindowOf(m.window);
    const int bit = VideoWindowKindBit(OpenWindowKind(m.windowKind));
    QMutexLocker lock(&channel->lock);
    CRealPlaySession &session = channel->session;

    // Queued behind a step that waited for the device, the open was told it
    // failed before it began: nothing is opened for it.
    if (!OpenStillAwaited(pending)) {
        qCDebug(lcLiveVideo, "device %d channel %d: the open was answered before it began", m.deviceId, m.channel);
        if (session.GetRealPlayHandle() == 0)
            EraseChannelIfIdle(key, channel);
        return;
    }

    // A stream reported broken and not closed yet is closed here, in place
    // of its queued close: the window gets a new one.
    const quint64 broken = channel->brokenStream.load();
    if (broken != 0 && broken == channel->stream.load()) {
        qCDebug(lcLiveVideo, "device %d channel %d: the broken stream is closed before the open", m.deviceId,
                m.channel);
        CloseChannelLocked(key, channel, RECORD_CLOSE_COMMAND, false, true);
    }

    int result = VIDEO_OPEN_OK;
    const bool fresh = session.GetRealPlayHandle() == 0;
    if (fresh) {
        session.SetStreamType(m.streamType);
        const int opened = session.OpenVideo(window, m.nativeWindow, m.windowIndex);
        StreamChangedLocked(channel.get());
        if (opened == 0)
            dc->SetChannelPlayState(key, CHANNEL_PLAY_STATE{1, m.streamType, bit, 1});
        MapOpenVideoError(opened, &result);
    } else {
        qCDebug(lcLiveVideo, "the channel is already opened so just copy the video data");
        CHANNEL_PLAY_STATE state;
        dc->GetChannelPlayState(key, &state);
        const int shown = bit & state.wndKindMask;
        if (shown != 0 && shown != VIDEO_WINDOW_KINDS_SHARED) {
            qCDebug(lcLiveVideo, "This type of video is opened");
            result = VIDEO_OPEN_KIND_SHOWN;
        } else {
            state.wndKindMask |= bit;
            dc->SetChannelPlayState(key, state);
            session.AddWindow(window, m.nativeWindow);
        }
    }
    if (!TakeOpenAnswer(pending)) {
        // The window was told that the open failed and will ask again:
        // what opened late for it is closed.
        if (result == VIDEO_OPEN_OK) {
            if (fresh) {
                CloseChannelLocked(key, channel, RECORD_CLOSE_COMMAND, true, true);
            } else {
                session.CloseVideo(window, m.nativeWindow);
                StreamChangedLocked(channel.get());
                CHANNEL_PLAY_STATE state;
                dc->GetChannelPlayState(key, &state);
                state.wndKindMask &= VIDEO_WINDOW_KIND_ALL & ~bit;
                dc->SetChannelPlayState(key, state);
            }
        }
        return;
    }
    PostVideoOpenResult(m, result);

    if (result == VIDEO_OPEN_OK && m.captureAfterOpen != 0) {
        time_t when = 0;
        const QString path = BuildCaptureFileName(m.deviceId, m.channel, m.captureSource, &when);
        const bool ok = !path.isEmpty() && session.CatchPic(path, dc->GetConfigCopy().storage.nCapture);
        PostCaptureResult(ok ? 0 : -1, m.deviceId, m.channel, m.captureSource, when, path, m.windowKind,
                          m.windowIndex);
    }
}

int CRealPlayMdl::HandleCloseVideoByWndNo(PROCESS_PACKET *packet)
{
    const CloseVideoByWndMsg m = CloseVideoByWndMsg::From(packet->msg);
    const std::string key = MakeChannelKey(m.deviceId, m.channel);
    const ChannelPtr channel = FindChannel(key);
    if (!channel)
        return -1;
    const PROCESS_PACKET request = *packet;
    QWidget *window = WindowOf(m.window);

    // An open of the window that waits (for a worker of its device, or
    // behind the channel's step in progress) is dropped: the closed window
    // never gets a stream.
    bool claimed = false;
    const bool dropped = DropWaitingOpens(channel, m.window, &claimed);
    if (claimed) {
        // No step of the channel runs: a window the stream does not feed is
        // closed here and answered at once, without waiting for the device.
        bool done = false;
        {
            QMutexLocker lock(&channel->lock);
            done = !channel->session.HasWindow(window);
            if (done)
                CloseDroppedWindowLocked(key, channel);
        }
        ReleaseClaim(channel);
        if (done) {
            SendResponse(request, 0);
            return 0;
        }
    }

    RunOnChannel(channel, true, [this, channel, m, key, request, window, dropped] {
        QMutexLocker lock(&channel->lock);
        CRealPlaySession &session = channel->session;
        qCDebug(lcLiveVideo, "HandleCloseVideoByWndNo %d:%lld", m.channel, static_cast<long long>(m.window));
        if (dropped && !session.HasWindow(window)) {
            CloseDroppedWindowLocked(key, channel);
            SendResponse(request, 0);
            return;
        }

        if (m.stopRecord != 0 || (session.GetWindowCount() == 1 && session.HasWindow(window)))
            StopRecordingLocked(&session, RECORD_CLOSE_COMMAND);
        session.CloseVideo(window, m.nativeWindow);
        StreamChangedLocked(channel.get());

        CDataCenter *dc = CDataCenter::GetInstance();
        if (session.GetRealPlayHandle() != 0) {
            // Other windows remain: only the closing window's kind leaves the
            // mask (a kind outside 1-3 clears nothing).
            CHANNEL_PLAY_STATE state;
            dc->GetChannelPlayState(key, &state);
            const int kind = m.windowKind == 0 ? VIDEO_WINDOW_LIVE : m.windowKind;
            state.wndKindMask &= VIDEO_WINDOW_KIND_ALL & ~VideoWindowKindBit(kind);
            dc->SetChannelPlayState(key, state);
        } else {
            EraseChannelIfIdle(key, channel);
            dc->SetChannelPlayState(key, kClosedState);
        }
        SendResponse(request, 0);
    });
    return 0;
}

void CRealPlayMdl::CloseDroppedWindowLocked(const std::string &key, const ChannelPtr &channel)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    if (channel->session.GetRealPlayHandle() == 0) {
        EraseChannelIfIdle(key, channel);
        dc->SetChannelPlayState(key, kClosedState);
        return;
    }
    // The stream shows in other windows: its kinds stay; the dropped open
    // counts as answered, so the window may ask for the channel again.
    CHANNEL_PLAY_STATE state;
    dc->GetChannelPlayState(key, &state);
    state.openAnswered = 1;
    dc->SetChannelPlayState(key, state);
}

void CRealPlayMdl::StreamChangedLocked(LIVE_CHANNEL *channel)
{
    const int handle = channel->session.GetRealPlayHandle();
    const quint64 was = channel->stream.load();
    if (was != 0 && LIVE_CHANNEL::HandleOf(was) == handle)
        return;  // the same stream goes on
    if (was != 0) {
        // The stream ended: its mark goes with it, and so do the messages
        // about it that wait (the SDK sends none once its stop returned), so
        // neither can reach a later stream that gets the same number.
        quint64 mark = was;
        channel->brokenStream.compare_exchange_strong(mark, 0);
        const int ended = LIVE_CHANNEL::HandleOf(was);
        QMutexLocker lock(&m_queueMutex);
        m_statusQueue.erase(std::remove_if(m_statusQueue.begin(), m_statusQueue.end(),
                                           [ended](const STREAM_STATUS_ENTRY &e) { return e.nHandle == ended; }),
                            m_statusQueue.end());
        m_endedDuringPass.push_back(ended);
    }
    channel->stream.store(handle == 0 ? 0
                                      : (quint64(++channel->streamsOpened) << 32) | static_cast<quint32>(handle));
}

void CRealPlayMdl::CloseChannelLocked(const std::string &key, const ChannelPtr &channel, int reason, bool erase,
                                      bool storeClosedState)
{
    CRealPlaySession &session = channel->session;
    StopRecordingLocked(&session, reason);
    session.CloseVideo(nullptr, 0);
    StreamChangedLocked(channel.get());
    if (erase)
        EraseChannelIfIdle(key, channel);
    if (storeClosedState)
        CDataCenter::GetInstance()->SetChannelPlayState(key, kClosedState);
}

int CRealPlayMdl::HandleCloseVideoByCamera(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    const std::string key = MakeChannelKey(m.nDeviceId, m.nChannel);
    const ChannelPtr channel = FindChannel(key);
    if (!channel)
        return -1;
    const PROCESS_PACKET request = *packet;
    RunOnChannel(channel, true, [this, channel, key, request] {
        {
            QMutexLocker lock(&channel->lock);
            if (channel->session.GetDecodeChannel() != -1) {
                qCDebug(lcLiveVideo, "HandleCloseVideoByCamera,%d:%d", request.msg.nDeviceId, request.msg.nChannel);
                // The channel stays in the map, closed, for the next open.
                CloseChannelLocked(key, channel, RECORD_CLOSE_COMMAND, false, true);
            }
        }
        SendResponse(request, 0);
    });
    return 0;
}

int CRealPlayMdl::HandleCloseDeviceVideos(PROCESS_PACKET *packet)
{
    const auto channels = Channels();
    if (channels.empty())
        return -1;
    // Answered once the streams of the idle channels are stopped (a log-out
    // may follow the answer); the closes of busy channels run behind their
    // opens and do not hold the answer back.
    const PROCESS_PACKET request = *packet;
    CloseDeviceChannels(channels, packet->msg.nDeviceId, RECORD_CLOSE_COMMAND, true,
                        [this, request] { SendResponse(request, 0); });
    return 0;
}

int CRealPlayMdl::HandleDeviceOffline(PROCESS_PACKET *packet)
{
    // The channel's play state is left for the user interface.
    CloseDeviceChannels(Channels(), packet->msg.nDeviceId, RECORD_CLOSE_OFFLINE, false, nullptr);
    return 0;
}

bool CRealPlayMdl::ChannelBusy(const ChannelPtr &channel)
{
    QMutexLocker lock(&m_sessionsMutex);
    return channel->draining || !channel->work.empty();
}

void CRealPlayMdl::CloseDeviceChannels(const std::vector<std::pair<std::string, ChannelPtr>> &channels, int deviceId,
                                       int reason, bool storeClosedState, std::function<void()> closed)
{
    // One count for this loop, one for each idle channel's close.
    auto left = std::make_shared<std::atomic<int>>(1);
    auto doneOne = [left, closed] {
        if (left->fetch_sub(1) == 1 && closed)
            closed();
    };
    for (const auto &pair : channels) {
        const ChannelPtr channel = pair.second;
        const std::string key = pair.first;
        if (channel->session.GetDeviceId() != deviceId)
            continue;
        const bool counted = !ChannelBusy(channel);
        if (counted)
            ++*left;
        // The close of an idle channel takes a worker beyond its device's
        // share: the device's other channels, held by their device, never
        // hold back the answer (a log-out may wait for it).
        RunOnChannel(
            channel, true,
            [this, channel, key, reason, storeClosedState, counted, doneOne] {
                {
                    QMutexLocker lock(&channel->lock);
                    if (channel->session.GetRealPlayHandle() != 0)
                        CloseChannelLocked(key, channel, reason, true, storeClosedState);
                }
                if (counted)
                    doneOne();
            },
            counted);
    }
    doneOne();
}

int CRealPlayMdl::HandleExchangeVideoWnd(PROCESS_PACKET *packet)
{
    const ExchangeVideoWndMsg m = ExchangeVideoWndMsg::From(packet->msg);
    QWidget *windowA = WindowOf(m.windowA);
    QWidget *windowB = WindowOf(m.windowB);
    if (const ChannelPtr a = FindChannel(MakeChannelKey(m.deviceA, m.channelA))) {
        RunOnChannel(a, false, [a, windowA, windowB] {
            QMutexLocker lock(&a->lock);
            a->session.ExchangeWindow(windowA, windowB);
        });
    }
    if (const ChannelPtr b = FindChannel(MakeChannelKey(m.deviceB, m.channelB))) {
        RunOnChannel(b, false, [b, windowA, windowB] {
            QMutexLocker lock(&b->lock);
            b->session.ExchangeWindow(windowB, windowA);
        });
    }
    SendResponse(*packet, 0);
    return 0;
}

int CRealPlayMdl::HandleStartRecord(PROCESS_PACKET *packet)
{
    const StartRecordMsg m = StartRecordMsg::From(packet->msg);
    const std::string key = MakeChannelKey(m.deviceId, m.channel);
    const ChannelPtr channel = FindChannel(key);
    if (!channel)
        return -1;
    const PROCESS_PACKET request = *packet;
    RunOnChannel(channel, false, [this, channel, m, key, request] {
        bool started = false;
        {
            QMutexLocker lock(&channel->lock);
            if (!channel->session.IsRecording()) {
                started = channel->session.StartRecord(m.recordFileType);
                CDataCenter::GetInstance()->SetChannelRecording(key, started);
            }
        }
        if (started)
            StartDiskWatch();
        SendResponse(request, started ? 0 : -1);
    });
    return 0;
}

int CRealPlayMdl::HandleStopRecord(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    const ChannelPtr channel = FindChannel(MakeChannelKey(m.nDeviceId, m.nChannel));
    if (!channel)
        return -1;
    const PROCESS_PACKET request = *packet;
    RunOnChannel(channel, false, [this, channel, request] {
        QMutexLocker lock(&channel->lock);
        CRealPlaySession &session = channel->session;
        if (!session.IsRecording()) {
            SendResponse(request, -1);
            return;
        }
        session.StopRecord();
        SendResponse(request, 0);
        PostRecordFileDone(&session, RECORD_CLOSE_COMMAND);
    });
    return 0;
}

int CRealPlayMdl::HandleSetDecodeParam(PROCESS_PACKET *packet)
{
    const SetDecodeParamMsg m = SetDecodeParamMsg::From(packet->msg);
    const ChannelPtr channel = FindChannel(MakeChannelKey(m.deviceId, m.channel));
    if (!channel)
        return -1;
    const PROCESS_PACKET request = *packet;
    RunOnChannel(channel, false, [this, channel, m, request] {
        int result = -1;
        {
            QMutexLocker lock(&channel->lock);
            channel->session.SetDecodeParam(m.decodeMode, m.key.c_str(), WindowOf(m.window), m.nativeWindow);
            result = channel->session.GetDecodeChannel() != -1 ? 0 : -1;
        }
        SendResponse(request, result);
    });
    return 0;
}

QString CRealPlayMdl::BuildCaptureFileName(int deviceId, int channel, int captureSource, time_t *when)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_INFO copy;
    if (!dc->CopyDevice(deviceId, &copy))
        return QString();
    const QString name = FixedTextToString(copy.szDevName);
    const QString address = FixedTextToString(copy.szAddress);

    STORAGE_CONFIG storage;
    dc->GetStorageConfig(&storage);
    const int captureFormat = dc->GetConfigCopy().storage.nCapture;
    const QDateTime now = LiveNow();
    if (when)
        *when = static_cast<time_t>(now.toSecsSinceEpoch());
    const QString folder = storage.strPicturePath;
    QDir().mkpath(folder);
    return folder + QLatin1Char('/')
           + MakeCaptureFileName(name, address, channel, captureSource, captureFormat, now);
}

int CRealPlayMdl::HandleCapturePicture(PROCESS_PACKET *packet)
{
    const CapturePictureMsg m = CapturePictureMsg::From(packet->msg);
    if (CDataCenter::GetInstance()->GetDeviceState(m.deviceId) != DEVICE_STATE_LOGGED_IN)
        return 0;
    const ChannelPtr channel = FindChannel(MakeChannelKey(m.deviceId, m.channel));
    if (!channel) {
        PostCaptureResult(-1, m.deviceId, m.channel, m.captureSource, 0, QString(), m.windowKind, m.windowIndex);
        return 0;
    }
    RunOnChannel(channel, false, [this, channel, m] {
        QMutexLocker lock(&channel->lock);
        time_t when = 0;
        const QString path = BuildCaptureFileName(m.deviceId, m.channel, m.captureSource, &when);
        const bool ok = !path.isEmpty() && channel->session.CatchPic(path, m.pictureType);
        PostCaptureResult(ok ? 0 : -1, m.deviceId, m.channel, m.captureSource, when, path, m.windowKind,
                          m.windowIndex);
    });
    return 0;
}

int CRealPlayMdl::HandleOpenSound(PROCESS_PACKET *packet)
{
    const OpenSoundMsg m = OpenSoundMsg::From(packet->msg);
    if (const ChannelPtr channel = FindChannel(MakeChannelKey(m.deviceId, m.channel))) {
        RunOnChannel(channel, true, [channel, m] {
            QMutexLocker lock(&channel->lock);
            channel->session.OpenSound(m.listenOnly != 0);
        });
    }
    return 0;
}

int CRealPlayMdl::HandleCloseSound(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    if (const ChannelPtr channel = FindChannel(MakeChannelKey(m.nDeviceId, m.nChannel))) {
        RunOnChannel(channel, true, [channel] {
            QMutexLocker lock(&channel->lock);
            channel->session.CloseSound();
        });
    }
    return 0;
}

int CRealPlayMdl::HandleSetColor(PROCESS_PACKET *packet)
{
    const SetColorMsg m = SetColorMsg::From(packet->msg);
    if (const ChannelPtr channel = FindChannel(MakeChannelKey(m.deviceId, m.channel))) {
        RunOnChannel(channel, false, [channel, m] {
            QMutexLocker lock(&channel->lock);
            channel->session.SetColor(m.brightness, m.contrast, m.saturation, m.hue);
        });
    }
    return 0;
}

int CRealPlayMdl::HandleGetColor(PROCESS_PACKET *packet)
{
    const int deviceId = packet->msg.nDeviceId;
    const int channelNo = packet->msg.nChannel;
    const ChannelPtr channel = FindChannel(MakeChannelKey(deviceId, channelNo));
    if (!channel) {
        PostColorValue(deviceId, channelNo, kDefaultColourValue, kDefaultColourValue, kDefaultColourValue,
                       kDefaultColourValue);
        return 0;
    }
    RunOnChannel(channel, false, [this, channel, deviceId, channelNo] {
        int brightness = kDefaultColourValue, contrast = kDefaultColourValue;
        int saturation = kDefaultColourValue, hue = kDefaultColourValue;
        {
            QMutexLocker lock(&channel->lock);
            channel->session.GetColor(&brightness, &contrast, &saturation, &hue);
        }
        PostColorValue(deviceId, channelNo, brightness, contrast, saturation, hue);
    });
    return 0;
}

int CRealPlayMdl::HandleSetVolume(PROCESS_PACKET *packet)
{
    const SetVolumeMsg m = SetVolumeMsg::From(packet->msg);
    if (const ChannelPtr channel = FindChannel(MakeChannelKey(m.deviceId, m.channel))) {
        RunOnChannel(channel, false, [channel, m] {
            QMutexLocker lock(&channel->lock);
            channel->session.SetVolume(m.volume);
        });
    }
    return 0;
}

int CRealPlayMdl::HandleGetVolume(PROCESS_PACKET *packet)
{
    const int deviceId = packet->msg.nDeviceId;
    const int channelNo = packet->msg.nChannel;
    const ChannelPtr channel = FindChannel(MakeChannelKey(deviceId, channelNo));
    if (!channel) {
        PostVolumeValue(deviceId, channelNo, 0);
        return 0;
    }
    RunOnChannel(channel, false, [this, channel, deviceId, channelNo] {
        int volume = 0;
        {
            QMutexLocker lock(&channel->lock);
            channel->session.GetVolume(&volume);
        }
        PostVolumeValue(deviceId, channelNo, volume);
    });
    return 0;
}

int CRealPlayMdl::HandleSetDisplayRect(PROCESS_PACKET *packet)
{
    const SetDisplayRectMsg m = SetDisplayRectMsg::From(packet->msg);
    if (const ChannelPtr channel = FindChannel(MakeChannelKey(m.deviceId, m.channel))) {
        RunOnChannel(channel, false, [channel, m] {
            QMutexLocker lock(&channel->lock);
            channel->session.SetWindowRect(WindowOf(m.window), m.from, m.to);
        });
    }
    return 0;
}

int CRealPlayMdl::HandleSetRealRange(PROCESS_PACKET *packet)
{
    const SetRealRangeMsg m = SetRealRangeMsg::From(packet->msg);
    if (const ChannelPtr channel = FindChannel(MakeChannelKey(m.deviceId, m.channel))) {
        RunOnChannel(channel, false, [channel, m] {
            QMutexLocker lock(&channel->lock);
            channel->session.SetWindowZoom(WindowOf(m.window), m.from, m.to, m.on != 0);
        });
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Workers
// ---------------------------------------------------------------------------

void CRealPlayMdl::SetWorkerIntervals(int diskWatchMs, int statusMs)
{
    QMutexLocker lock(&m_workerMutex);
    m_nDiskWatchIntervalMs = qMax(1, diskWatchMs);
    m_nStatusIntervalMs = qMax(1, statusMs);
}

int CRealPlayMdl::DiskWatchInterval() const
{
    QMutexLocker lock(&m_workerMutex);
    return m_nDiskWatchIntervalMs;
}

int CRealPlayMdl::StatusInterval() const
{
    QMutexLocker lock(&m_workerMutex);
    return m_nStatusIntervalMs;
}

void CRealPlayMdl::SetClock(std::shared_ptr<CClock> clock)
{
    QMutexLocker lock(&m_workerMutex);
    m_clock = clock ? std::move(clock) : CClock::System();
}

std::shared_ptr<CClock> CRealPlayMdl::Clock() const
{
    QMutexLocker lock(&m_workerMutex);
    return m_clock;
}

void CRealPlayMdl::StartDiskWatch()
{
    QMutexLocker lock(&m_workerMutex);
    if (m_bDiskWatchLeaving) {
        // The loop has decided to end (disk full); let it, then start anew.
        lock.unlock();
        const bool ended = CCloseDown::Deadline(kWorkerStopWaitMs).Join(&m_diskWatchThread, "live-video disk watch");
        lock.relock();
        if (!ended)
            return;
    }
    m_bDiskWatchLeaving = false;
    if (!m_diskWatchThread.isRunning()) {
        m_diskWatchStop.Reset();
        m_diskWatchThread.SetThreadFunc(DiskWatchThreadProc, this);
        m_diskWatchThread.setObjectName(QStringLiteral("LiveDiskWatch"));
        m_diskWatchThread.start(QThread::InheritPriority);
    }
}

void CRealPlayMdl::StopWorker(CMyThread &thread, CStopFlag &stopFlag, const char *name)
{
    stopFlag.Stop();
    CCloseDown::Deadline(kWorkerStopWaitMs).Join(&thread, name);
}

void CRealPlayMdl::StopDiskWatch()
{
    StopWorker(m_diskWatchThread, m_diskWatchStop, "live-video disk watch");
}

void CRealPlayMdl::DiskWatchLoop()
{
    while (!m_diskWatchStop.IsStopped()) {
        if (CheckDiskSpace() != 0) {
            STORAGE_CONFIG storage;
            CDataCenter::GetInstance()->GetStorageConfig(&storage);
            if (!storage.bCover) {
                StopAllRecordings(RECORD_CLOSE_DISK_FULL);
                QMutexLocker lock(&m_workerMutex);
                m_bDiskWatchLeaving = true;
                ++m_diskWatchTurns;
                return;
            }
            PostDiskSpaceLow();
        }
        CheckPackInterval();
        ++m_diskWatchTurns;
        if (!Clock()->WaitFor(DiskWatchInterval(), m_diskWatchStop))
            return;
    }
}

int CRealPlayMdl::CheckDiskSpace()
{
    STORAGE_CONFIG storage;
    CDataCenter::GetInstance()->GetStorageConfig(&storage);
    const QByteArray folder = storage.strHandleRecordPath.toUtf8();
    unsigned int freeMiB = 0;
    if (!GetDiskSpace(&freeMiB, folder.constData(), DISK_UNIT_FREE_MIB)) {
        qCDebug(lcLiveVideo, "free space of the record folder unknown");
        return 0;
    }
    if (freeMiB <= kMinimumFreeMiB) {
        qCDebug(lcLiveVideo, "minimun space");
        return -1;
    }
    return 0;
}

void CRealPlayMdl::CheckPackInterval()
{
    const qint64 now = LiveNow().toSecsSinceEpoch();
    STORAGE_CONFIG storage;
    CDataCenter::GetInstance()->GetStorageConfig(&storage);
    const qint64 minutes = storage.nHandlePackInterval > 0 ? storage.nHandlePackInterval : kDefaultPackMinutes;
    for (const auto &pair : Channels()) {
        const ChannelPtr &channel = pair.second;
        // A channel without a stream records nothing; its lock may be held
        // by an open that waits for its device.
        if (channel->Handle() == 0)
            continue;
        QMutexLocker lock(&channel->lock);
        CRealPlaySession &session = channel->session;
        if (!session.IsRecording() || now - qint64(session.GetRecordStart()) < minutes * 60)
            continue;
        session.StopRecord();
        PostRecordFileDone(&session, RECORD_CLOSE_PACK);
        session.StartRecord(-1);
    }
}

void CRealPlayMdl::StopAllRecordings(int reason)
{
    for (const auto &pair : Channels()) {
        const ChannelPtr &channel = pair.second;
        if (channel->Handle() == 0)
            continue;
        QMutexLocker lock(&channel->lock);
        StopRecordingLocked(&channel->session, reason);
    }
}

void CRealPlayMdl::EnqueueStreamStatus(int handle, int status)
{
    {
        QMutexLocker lock(&m_queueMutex);
        STREAM_STATUS_ENTRY entry;
        entry.nHandle = handle;
        entry.nStatus = status;
        m_statusQueue.push_back(entry);
    }
    StartStatusWorker();
}

void CRealPlayMdl::StartStatusWorker()
{
    QMutexLocker start(&m_statusStartMutex);
    if (m_bClosing || m_statusThread.isRunning())
        return;
    m_statusStop.Reset();
    m_statusThread.SetThreadFunc(StreamStatusThreadProc, this);
    m_statusThread.setObjectName(QStringLiteral("LiveStreamStat"));
    m_statusThread.start(QThread::InheritPriority);
}

void CRealPlayMdl::StopStatusWorker()
{
    StopWorker(m_statusThread, m_statusStop, "live-video stream status");
}

void CRealPlayMdl::StreamStatusLoop()
{
    while (!m_statusStop.IsStopped()) {
        ProcessStreamStatus();
        ++m_statusPasses;
        if (!Clock()->WaitFor(StatusInterval(), m_statusStop))
            return;
    }
}

int CRealPlayMdl::ProcessStreamStatus()
{
    AnswerOverdueOpens();
    std::deque<STREAM_STATUS_ENTRY> pending;
    {
        QMutexLocker lock(&m_queueMutex);
        pending.swap(m_statusQueue);
        // Handles that ended before now lost their waiting messages with
        // them; only those that end from now on matter to this pass.
        m_endedDuringPass.clear();
    }
    // Every broken stream is reported at once and its close queued on its
    // channel: this thread takes no channel's lock (an open that holds one
    // may be waiting for its device) and calls no SDK, so the windows of the
    // other streams, and the opens whose wait ends, never wait for a device.
    for (const STREAM_STATUS_ENTRY &entry : pending) {
        if (!IsBrokenStreamStatus(entry.nStatus))
            continue;
        quint64 stream = 0;
        const ChannelPtr channel = FindChannelByHandle(entry.nHandle, &stream);
        if (!channel)
            continue;
        // Reported already, in this pass or an earlier one, and its close is
        // queued (it may wait for the device): the SDK's further messages
        // about that stream bring no second report nor a second close. Only
        // this thread marks a stream broken.
        if (channel->brokenStream.load() == stream)
            continue;
        {
            // A stream of that number that ended since the message was taken
            // was the one it named; the one found now is a later stream.
            QMutexLocker lock(&m_queueMutex);
            if (std::find(m_endedDuringPass.begin(), m_endedDuringPass.end(), entry.nHandle)
                != m_endedDuringPass.end())
                continue;
        }
        int result = -1;
        MapPlaybackError(entry.nStatus, &result);
        // Marked before the report: an open the report brings about finds
        // the stream broken.
        channel->brokenStream.store(stream);
        // The device and channel of a session never change: read without the lock.
        const int deviceId = channel->session.GetDeviceId();
        const int channelNo = channel->session.GetChannel();
        PostStreamStatus(deviceId, channelNo, result);
        RunOnChannel(channel, true, [this, channel, stream, deviceId, channelNo] {
            QMutexLocker lock(&channel->lock);
            // Ended since (and perhaps opened anew), or an open has closed
            // it in this close's place.
            if (channel->stream.load() != stream || channel->brokenStream.load() != stream)
                return;
            // A recording of the broken stream is closed and reported like
            // any other stop, so its file is not lost to the storage index.
            CloseChannelLocked(MakeChannelKey(deviceId, channelNo), channel, RECORD_CLOSE_COMMAND, false, true);
        });
    }
    return 1;
}
