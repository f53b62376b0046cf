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

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>

#include <cstring>

namespace {

// How long stopping a worker waits for it; the workers wake at once when
// stopped, so this only bounds an SDK call in progress.
constexpr unsigned long kWorkerStopWaitMs = 30000;

const CHANNEL_PLAY_STATE kClosedState = {0, 0, 0, 1};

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

// A corner point stored in the first 8 bytes of a text field.
QPoint PointOf(const char (&text)[PROCESS_MSG_TEXT_SIZE])
{
    std::int32_t xy[2];
    std::memcpy(xy, text, sizeof(xy));
    return QPoint(xy[0], xy[1]);
}

// The window kind of a command; kinds outside 1-3 are read as a live window.
int WindowKind(int kind)
{
    return (kind >= 1 && kind <= 3) ? kind : 1;
}

} // namespace

CRealPlayMdl::CRealPlayMdl(CLogicMdl *hub) : CProcessBase(hub, false)
{
    RegisterMessageCallbacks(true);
}

CRealPlayMdl::~CRealPlayMdl()
{
    Stop();
    RegisterMessageCallbacks(false);
    {
        QMutexLocker lock(&m_statusStartMutex);
        m_bClosing = true;
    }
    StopDiskWatch();
    StopStatusWorker();
    RemoveAllSessions();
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
// Session map
// ---------------------------------------------------------------------------

CRealPlaySession *CRealPlayMdl::FindSessionLocked(const std::string &key)
{
    const auto it = m_sessions.find(key);
    return it == m_sessions.end() ? nullptr : it->second;
}

void CRealPlayMdl::RemoveSessionLocked(const std::string &key)
{
    const auto it = m_sessions.find(key);
    if (it == m_sessions.end())
        return;
    CRealPlaySession *session = it->second;
    m_sessions.erase(it);
    delete session;
}

CRealPlaySession *CRealPlayMdl::FindSession(const std::string &key)
{
    QMutexLocker lock(&m_sessionsMutex);
    return FindSessionLocked(key);
}

CRealPlaySession *CRealPlayMdl::FindSessionByHandleLocked(int handle)
{
    if (handle == 0)
        return nullptr;
    for (const auto &pair : m_sessions)
        if (pair.second->GetRealPlayHandle() == handle)
            return pair.second;
    return nullptr;
}

CRealPlaySession *CRealPlayMdl::FindSessionByHandle(int handle)
{
    QMutexLocker lock(&m_sessionsMutex);
    return FindSessionByHandleLocked(handle);
}

void CRealPlayMdl::AddSession(const std::string &key, CRealPlaySession *session)
{
    QMutexLocker lock(&m_sessionsMutex);
    auto &slot = m_sessions[key];
    if (slot != session)
        delete slot;
    slot = session;
}

void CRealPlayMdl::RemoveSession(const std::string &key)
{
    QMutexLocker lock(&m_sessionsMutex);
    RemoveSessionLocked(key);
}

void CRealPlayMdl::RemoveAllSessions()
{
    QMutexLocker lock(&m_sessionsMutex);
    for (auto &pair : m_sessions)
        delete pair.second;
    m_sessions.clear();
}

int CRealPlayMdl::SessionCount()
{
    QMutexLocker lock(&m_sessionsMutex);
    return static_cast<int>(m_sessions.size());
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

void CRealPlayMdl::PostVideoOpenResult(const PROCESS_MSG &request, int result)
{
    PROCESS_PACKET p;
    p.msg.nCommand = CMD_VIDEO_OPEN_RESULT;
    p.msg.nDeviceId = request.nDeviceId;
    p.msg.nChannel = request.nChannel;
    p.msg.nParam2 = result;
    p.msg.nParam4 = request.nParam9;
    p.msg.nParam8 = request.nParam3;
    SendToUi(&p);
}

void CRealPlayMdl::PostStreamStatus(int deviceId, int channel, int result)
{
    PROCESS_PACKET p;
    p.msg.nCommand = CMD_VIDEO_STREAM_STATUS;
    p.msg.nDeviceId = deviceId;
    p.msg.nParam8 = channel;
    p.msg.nChannel = 1;
    p.msg.nParam2 = result;
    SendToUi(&p);
}

void CRealPlayMdl::PostRecordFileDone(const CRealPlaySession *session, int reason)
{
    PROCESS_PACKET p;
    p.msg.nCommand = CMD_RECORD_FILE_DONE;
    p.msg.nDeviceId = session->GetDeviceId();
    p.msg.nChannel = session->GetChannel();
    p.msg.nParam2 = reason;
    p.msg.nParam8 = static_cast<int>(session->GetRecordStart());
    p.msg.nParam9 = static_cast<int>(session->GetRecordEnd());
    QStringToBuffer(session->GetRecordFileName(), p.msg.szText, sizeof(p.msg.szText));
    QStringToBuffer(session->GetRecordFolder(), p.msg.szText2, sizeof(p.msg.szText2));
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
    p.msg.nCommand = CMD_VOLUME_VALUE;
    p.msg.nDeviceId = deviceId;
    p.msg.nChannel = channel;
    p.msg.nParam2 = volume;
    SendToUi(&p);
}

void CRealPlayMdl::PostCaptureResult(int result, int deviceId, int channel, int source, time_t when,
                                     const QString &path)
{
    PROCESS_PACKET p;
    p.msg.nCommand = CMD_CAPTURE_RESULT;
    p.msg.nResult = result;
    p.msg.nDeviceId = deviceId;
    p.msg.nChannel = channel;
    p.msg.nParam2 = source;
    p.msg.nParam8 = static_cast<int>(when);
    QStringToBuffer(path, p.msg.szText, sizeof(p.msg.szText));
    SendToUi(&p);
}

void CRealPlayMdl::PostColorValue(int deviceId, int channel, int brightness, int contrast, int saturation, int hue)
{
    PROCESS_PACKET p;
    p.msg.nCommand = CMD_COLOR_VALUE;
    p.msg.nDeviceId = deviceId;
    p.msg.nChannel = channel;
    p.msg.nParam2 = brightness;
    p.msg.nParam3 = contrast;
    p.msg.nParam4 = saturation;
    p.msg.nParam8 = hue;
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
    const PROCESS_MSG &m = packet->msg;
    CDataCenter *dc = CDataCenter::GetInstance();
    const DeviceInfoRef device(dc->GetDevice(m.nDeviceId));
    if (!device) {
        PostVideoOpenResult(m, -7);
        return 0;
    }
    if (dc->GetDeviceState(m.nDeviceId) != DEVICE_STATE_LOGGED_IN) {
        PostVideoOpenResult(m, -3);
        return 0;
    }

    QWidget *window = WindowOf(m.nParam5);
    const int bit = 1 << (WindowKind(m.nParam3) - 1);
    const std::string key = MakeChannelKey(m.nDeviceId, m.nChannel);
    QMutexLocker lock(&m_sessionsMutex);
    CRealPlaySession *session = FindSessionLocked(key);
    if (!session) {
        session = new CRealPlaySession(m.nDeviceId, m.nChannel);
        m_sessions[key] = session;
    }

    int result = 0;
    if (session->GetRealPlayHandle() == 0) {
        session->SetStreamType(m.nParam2);
        const int opened = session->OpenVideo(window, m.nParam6, m.nParam9);
        if (opened == 0)
            dc->SetChannelPlayState(key, CHANNEL_PLAY_STATE{1, m.nParam2, bit, 1});
        MapOpenVideoError(opened, &result);
    } else {
        qDebug("the channel is already opened so just copy the video data\n");
        CHANNEL_PLAY_STATE state;
        dc->GetChannelPlayState(key, &state);
        const int shown = bit & state.wndKindMask;
        if (shown != 0 && shown != 4) {
            qDebug("This type of video is opened\n");
            result = -14;
        } else {
            state.wndKindMask |= bit;
            dc->SetChannelPlayState(key, state);
            session->AddWindow(window, m.nParam6);
        }
    }
    PostVideoOpenResult(m, result);

    if (result == 0 && m.nParam8 != 0) {
        time_t when = 0;
        const QString path = BuildCaptureFileName(m.nDeviceId, m.nChannel, m.nParam4, &when);
        const bool ok = !path.isEmpty() && session->CatchPic(path, dc->GetConfig().storage.nCapture);
        PostCaptureResult(ok ? 0 : -1, m.nDeviceId, m.nChannel, m.nParam4, when, path);
    }
    lock.unlock();
    return 0;
}

int CRealPlayMdl::HandleCloseVideoByWndNo(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    const std::string key = MakeChannelKey(m.nDeviceId, m.nChannel);
    QMutexLocker lock(&m_sessionsMutex);
    CRealPlaySession *session = FindSessionLocked(key);
    if (!session)
        return -1;
    QWidget *window = WindowOf(m.nParam5);
    qDebug("HandleCloseVideoByWndNo %d:%lld", m.nChannel, static_cast<long long>(m.nParam5));

    if (m.nParam3 != 0 || (session->GetWindowCount() == 1 && session->HasWindow(window)))
        StopRecordingLocked(session, RECORD_CLOSE_COMMAND);
    session->CloseVideo(window, m.nParam6);

    CDataCenter *dc = CDataCenter::GetInstance();
    if (session->GetRealPlayHandle() != 0) {
        CHANNEL_PLAY_STATE state;
        dc->GetChannelPlayState(key, &state);
        switch (m.nParam4 == 0 ? 1 : m.nParam4) {
        case 1: state.wndKindMask &= 6; break;
        case 2: state.wndKindMask &= 5; break;
        case 3: state.wndKindMask &= 3; break;
        default: state.wndKindMask &= 7; break;
        }
        dc->SetChannelPlayState(key, state);
    } else {
        RemoveSessionLocked(key);
        dc->SetChannelPlayState(key, kClosedState);
    }
    lock.unlock();
    SendResponse(*packet, 0);
    return 0;
}

int CRealPlayMdl::HandleCloseVideoByCamera(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    const std::string key = MakeChannelKey(m.nDeviceId, m.nChannel);
    QMutexLocker lock(&m_sessionsMutex);
    CRealPlaySession *session = FindSessionLocked(key);
    if (!session)
        return -1;
    if (session->GetDecodeChannel() != -1) {
        qDebug("HandleCloseVideoByCamera,%d:%d", m.nDeviceId, m.nChannel);
        StopRecordingLocked(session, RECORD_CLOSE_COMMAND);
        session->CloseVideo(nullptr, 0);
        CDataCenter::GetInstance()->SetChannelPlayState(key, kClosedState);
    }
    lock.unlock();
    SendResponse(*packet, 0);
    return 0;
}

void CRealPlayMdl::CloseDeviceSessionsLocked(int deviceId, int reason, bool storeClosedState, bool *anySession)
{
    if (anySession)
        *anySession = !m_sessions.empty();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        CRealPlaySession *session = it->second;
        if (session->GetDeviceId() != deviceId || session->GetRealPlayHandle() == 0) {
            ++it;
            continue;
        }
        StopRecordingLocked(session, reason);
        session->CloseVideo(nullptr, 0);
        const std::string key = it->first;
        it = m_sessions.erase(it);
        delete session;
        if (storeClosedState)
            CDataCenter::GetInstance()->SetChannelPlayState(key, kClosedState);
    }
}

int CRealPlayMdl::HandleCloseDeviceVideos(PROCESS_PACKET *packet)
{
    bool any = false;
    {
        QMutexLocker lock(&m_sessionsMutex);
        CloseDeviceSessionsLocked(packet->msg.nDeviceId, RECORD_CLOSE_COMMAND, true, &any);
    }
    if (!any)
        return -1;
    SendResponse(*packet, 0);
    return 0;
}

int CRealPlayMdl::HandleDeviceOffline(PROCESS_PACKET *packet)
{
    QMutexLocker lock(&m_sessionsMutex);
    CloseDeviceSessionsLocked(packet->msg.nDeviceId, RECORD_CLOSE_OFFLINE, false, nullptr);
    return 0;
}

int CRealPlayMdl::HandleExchangeVideoWnd(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    QWidget *windowA = WindowOf(m.nParam5);
    QWidget *windowB = WindowOf(m.nParam6);
    {
        QMutexLocker lock(&m_sessionsMutex);
        if (CRealPlaySession *a = FindSessionLocked(MakeChannelKey(m.nChannel, m.nParam3)))
            a->ExchangeWindow(windowA, windowB);
        if (CRealPlaySession *b = FindSessionLocked(MakeChannelKey(m.nParam2, m.nParam4)))
            b->ExchangeWindow(windowB, windowA);
    }
    SendResponse(*packet, 0);
    return 0;
}

int CRealPlayMdl::HandleStartRecord(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    const std::string key = MakeChannelKey(m.nDeviceId, m.nChannel);
    bool started = false;
    {
        QMutexLocker lock(&m_sessionsMutex);
        CRealPlaySession *session = FindSessionLocked(key);
        if (!session || session->IsRecording())
            return -1;
        started = session->StartRecord(m.nParam2);
        CDataCenter::GetInstance()->SetChannelRecording(key, started);
    }
    if (!started)
        return -1;
    StartDiskWatch();
    SendResponse(*packet, 0);
    return 0;
}

int CRealPlayMdl::HandleStopRecord(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    QMutexLocker lock(&m_sessionsMutex);
    CRealPlaySession *session = FindSessionLocked(MakeChannelKey(m.nDeviceId, m.nChannel));
    if (!session || !session->IsRecording())
        return -1;
    session->StopRecord();
    SendResponse(*packet, 0);
    PostRecordFileDone(session, RECORD_CLOSE_COMMAND);
    return 0;
}

int CRealPlayMdl::HandleSetDecodeParam(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    char key[PROCESS_MSG_TEXT_SIZE];
    CopyFixedText(key, m.szText);
    int result = -1;
    {
        QMutexLocker lock(&m_sessionsMutex);
        CRealPlaySession *session = FindSessionLocked(MakeChannelKey(m.nDeviceId, m.nChannel));
        if (!session)
            return -1;
        session->SetDecodeParam(m.nParam2, key, WindowOf(m.nParam5), m.nParam6);
        result = session->GetDecodeChannel() != -1 ? 0 : -1;
    }
    if (result != 0)
        return -1;
    SendResponse(*packet, 0);
    return 0;
}

QString CRealPlayMdl::BuildCaptureFileName(int deviceId, int channel, int captureSource, time_t *when)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    QString name, address;
    {
        const DeviceInfoRef device(dc->GetDevice(deviceId));
        if (!device)
            return QString();
        name = FixedTextToString(device->szDevName);
        address = FixedTextToString(device->szAddress);
    }

    STORAGE_CONFIG storage;
    dc->GetStorageConfig(&storage);
    const int captureFormat = dc->GetConfig().storage.nCapture;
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
    const PROCESS_MSG &m = packet->msg;
    if (CDataCenter::GetInstance()->GetDeviceState(m.nDeviceId) != DEVICE_STATE_LOGGED_IN)
        return 0;
    QMutexLocker lock(&m_sessionsMutex);
    CRealPlaySession *session = FindSessionLocked(MakeChannelKey(m.nDeviceId, m.nChannel));
    QString path;
    time_t when = 0;
    int result = -1;
    if (session) {
        path = BuildCaptureFileName(m.nDeviceId, m.nChannel, m.nParam2, &when);
        if (!path.isEmpty() && session->CatchPic(path, m.nParam8))
            result = 0;
    }
    PostCaptureResult(result, m.nDeviceId, m.nChannel, m.nParam2, when, path);
    return 0;
}

int CRealPlayMdl::HandleOpenSound(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    QMutexLocker lock(&m_sessionsMutex);
    if (CRealPlaySession *session = FindSessionLocked(MakeChannelKey(m.nDeviceId, m.nChannel)))
        session->OpenSound(m.nParam2 != 0);
    return 0;
}

int CRealPlayMdl::HandleCloseSound(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    QMutexLocker lock(&m_sessionsMutex);
    if (CRealPlaySession *session = FindSessionLocked(MakeChannelKey(m.nDeviceId, m.nChannel)))
        session->CloseSound();
    return 0;
}

int CRealPlayMdl::HandleSetColor(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    QMutexLocker lock(&m_sessionsMutex);
    if (CRealPlaySession *session = FindSessionLocked(MakeChannelKey(m.nDeviceId, m.nChannel)))
        session->SetColor(m.nParam2, m.nParam3, m.nContextId, static_cast<int>(m.nSeq));
    return 0;
}

int CRealPlayMdl::HandleGetColor(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    int brightness = 64, contrast = 64, saturation = 64, hue = 64;
    {
        QMutexLocker lock(&m_sessionsMutex);
        if (CRealPlaySession *session = FindSessionLocked(MakeChannelKey(m.nDeviceId, m.nChannel)))
            session->GetColor(&brightness, &contrast, &saturation, &hue);
    }
    PostColorValue(m.nDeviceId, m.nChannel, brightness, contrast, saturation, hue);
    return 0;
}

int CRealPlayMdl::HandleSetVolume(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    QMutexLocker lock(&m_sessionsMutex);
    if (CRealPlaySession *session = FindSessionLocked(MakeChannelKey(m.nDeviceId, m.nChannel)))
        session->SetVolume(m.nParam2);
    return 0;
}

int CRealPlayMdl::HandleGetVolume(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    int volume = 0;
    {
        QMutexLocker lock(&m_sessionsMutex);
        if (CRealPlaySession *session = FindSessionLocked(MakeChannelKey(m.nDeviceId, m.nChannel)))
            session->GetVolume(&volume);
    }
    PostVolumeValue(m.nDeviceId, m.nChannel, volume);
    return 0;
}

int CRealPlayMdl::HandleSetDisplayRect(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    QMutexLocker lock(&m_sessionsMutex);
    if (CRealPlaySession *session = FindSessionLocked(MakeChannelKey(m.nDeviceId, m.nChannel)))
        session->SetWindowRect(WindowOf(m.nParam5), PointOf(m.szText), PointOf(m.szText2));
    return 0;
}

int CRealPlayMdl::HandleSetRealRange(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &m = packet->msg;
    QMutexLocker lock(&m_sessionsMutex);
    if (CRealPlaySession *session = FindSessionLocked(MakeChannelKey(m.nDeviceId, m.nChannel)))
        session->SetWindowZoom(WindowOf(m.nParam5), PointOf(m.szText), PointOf(m.szText2), m.nParam3 != 0);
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
    m_workerWake.wakeAll();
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

bool CRealPlayMdl::WorkerStopRequested(const bool &stopFlag)
{
    QMutexLocker lock(&m_workerMutex);
    return stopFlag;
}

bool CRealPlayMdl::WorkerWait(int ms, const bool &stopFlag)
{
    QMutexLocker lock(&m_workerMutex);
    QDeadlineTimer deadline(ms);
    while (!stopFlag && !deadline.hasExpired())
        m_workerWake.wait(&m_workerMutex, deadline);
    return !stopFlag;
}

void CRealPlayMdl::StartDiskWatch()
{
    QMutexLocker lock(&m_workerMutex);
    if (m_bDiskWatchLeaving) {
        // The loop has decided to end (disk full); let it, then start anew.
        lock.unlock();
        m_diskWatchThread.wait(kWorkerStopWaitMs);
        lock.relock();
    }
    m_bDiskWatchStop = false;
    m_bDiskWatchLeaving = false;
    if (!m_diskWatchThread.isRunning()) {
        m_diskWatchThread.SetThreadFunc(DiskWatchThreadProc, this);
        m_diskWatchThread.start(QThread::InheritPriority);
    }
}

void CRealPlayMdl::StopWorker(CMyThread &thread, bool &stopFlag, const char *name)
{
    {
        QMutexLocker lock(&m_workerMutex);
        stopFlag = true;
        m_workerWake.wakeAll();
    }
    if (!thread.wait(kWorkerStopWaitMs))
        qWarning("The %s of live video did not stop in time", name);
}

void CRealPlayMdl::StopDiskWatch()
{
    StopWorker(m_diskWatchThread, m_bDiskWatchStop, "disk watch");
}

void CRealPlayMdl::DiskWatchLoop()
{
    while (!WorkerStopRequested(m_bDiskWatchStop)) {
        if (CheckDiskSpace() != 0) {
            STORAGE_CONFIG storage;
            CDataCenter::GetInstance()->GetStorageConfig(&storage);
            if (!storage.bCover) {
                StopAllRecordings(RECORD_CLOSE_DISK_FULL);
                QMutexLocker lock(&m_workerMutex);
                m_bDiskWatchLeaving = true;
                return;
            }
            PostDiskSpaceLow();
        }
        CheckPackInterval();
        if (!WorkerWait(DiskWatchInterval(), m_bDiskWatchStop))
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
        qDebug("free space of the record folder unknown");
        return 0;
    }
    if (freeMiB <= kMinimumFreeMiB) {
        qDebug("minimun space");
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
    QMutexLocker lock(&m_sessionsMutex);
    for (auto &pair : m_sessions) {
        CRealPlaySession *session = pair.second;
        if (!session->IsRecording() || now - qint64(session->GetRecordStart()) < minutes * 60)
            continue;
        session->StopRecord();
        PostRecordFileDone(session, RECORD_CLOSE_PACK);
        session->StartRecord(-1);
    }
}

void CRealPlayMdl::StopAllRecordings(int reason)
{
    QMutexLocker lock(&m_sessionsMutex);
    for (auto &pair : m_sessions)
        StopRecordingLocked(pair.second, reason);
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
    {
        QMutexLocker lock(&m_workerMutex);
        m_bStatusStop = false;
    }
    m_statusThread.SetThreadFunc(StreamStatusThreadProc, this);
    m_statusThread.start(QThread::InheritPriority);
}

void CRealPlayMdl::StopStatusWorker()
{
    StopWorker(m_statusThread, m_bStatusStop, "stream-status worker");
}

void CRealPlayMdl::StreamStatusLoop()
{
    while (!WorkerStopRequested(m_bStatusStop)) {
        ProcessStreamStatus();
        if (!WorkerWait(StatusInterval(), m_bStatusStop))
            return;
    }
}

int CRealPlayMdl::ProcessStreamStatus()
{
    STREAM_STATUS_ENTRY entry;
    {
        QMutexLocker lock(&m_queueMutex);
        if (m_statusQueue.empty())
            return 1;
        entry = m_statusQueue.front();
        m_statusQueue.pop_front();
    }
    QMutexLocker lock(&m_sessionsMutex);
    CRealPlaySession *session = FindSessionByHandleLocked(entry.nHandle);
    if (!session)
        return 1;
    if (entry.nStatus < 0 || (entry.nStatus > 6 && entry.nStatus != 8))
        return 1;
    int result = -1;
    MapPlaybackError(entry.nStatus, &result);
    const int deviceId = session->GetDeviceId();
    const int channel = session->GetChannel();
    // A recording of the broken stream is closed and reported like any
    // other stop, so its file is not lost to the storage index.
    StopRecordingLocked(session, RECORD_CLOSE_COMMAND);
    session->CloseVideo(nullptr, 0);
    CDataCenter::GetInstance()->SetChannelPlayState(MakeChannelKey(deviceId, channel), kClosedState);
    PostStreamStatus(deviceId, channel, result);
    return 1;
}
