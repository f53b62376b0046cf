/*
 * Runs one device channel's live view. OpenVideo takes a free live decode port from the pool,
 * opens and starts that channel's stream on a window, and asks the network SDK for live data; the
 * SDK callback then feeds InputData into the channel. The stored port number is the only link to
 * the decode channel: every operation looks the channel up again and does nothing, or returns
 * false or 0, when there is none. Closing stops the SDK stream, stops and closes the channel,
 * frees the port and resets the stream fields. Recording, sound, colour, volume and window calls
 * all address stream 0 of that channel.
 */
#include "devicelayer/sessions/RealPlaySession.h"

#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"
#include "devicelayer/media/DecodeChannel.h"
#include "devicelayer/media/DecodeChannelPool.h"
#include "devicelayer/sdk/NetSDK.h"
#include "devicelayer/sdk/SDKManager.h"
#include "devicelayer/sessions/LiveFileNames.h"

#include <QDebug>
#include <QDir>
#include <QLoggingCategory>

#include <cstring>

Q_LOGGING_CATEGORY(lcLiveSession, "ovx.live.session", QtInfoMsg)

namespace {

// The network SDK's live data callback: user is the session.
void RealPlayDataCallback(int32_t handle, int32_t dataType, const uint8_t *data, int32_t length, void *user)
{
    // user is the session pointer given to StartRealPlay; a null user drops the block.
    if (user)
        static_cast<CRealPlaySession *>(user)->InputData(handle, dataType, data, length);
}

} // namespace

CRealPlaySession::CRealPlaySession(int deviceId, int channel) : m_nDeviceId(deviceId), m_nChannel(channel) {}

CRealPlaySession::~CRealPlaySession()
{
    // With no window given, the close detaches every window and frees the port.
    if (m_nRealPlayHandle != 0)
        CloseVideo(nullptr, 0);
}

CDecodeChannel *CRealPlaySession::Channel() const
{
    // The port is read atomically because the SDK callback thread reaches this through InputData.
    return CDecodeChannelPool::Instance()->GetChannel(m_nDecodeChannel.load());
}

void CRealPlaySession::Reset()
{
    // Only the stream state is cleared. The record file type, record names and times, and the
    // refusal counters outlast a reset.
    m_nRealPlayHandle = 0;
    m_nStreamType = 0;
    m_bRecording = false;
    m_nDecodeChannel.store(-1);
    m_nLoginHandle = 0;
    m_nVendor = 0;
}

int CRealPlaySession::OpenVideo(QWidget *window, intptr_t nativeWindow, int /*windowIndex*/)
{
    CDecodeChannelPool *pool = CDecodeChannelPool::Instance();
    int port = -1;
    // Opens of other channels run at the same time: the port is taken in the
    // same step as it is found, and given back by every failure below.
    if (pool->TakeFreeLivePort(&port) != 0)
        return OPEN_FAILED;
    m_nDecodeChannel.store(port);
    auto fail = [this, pool, port](int result) {
        pool->SetLivePortFree(port, true);
        Reset();
        return result;
    };

    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(m_nDeviceId, &device))
        return fail(OPEN_FAILED);
    // The vendor and login handle are kept so the later stop addresses the same SDK and login.
    m_nVendor = device.nDevFac;
    m_nLoginHandle = device.lLoginHandle;

    CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(m_nVendor);
    CDecodeChannel *channel = Channel();
    if (!sdk || !channel)
        return fail(OPEN_FAILED);

    int result = OPEN_FAILED;
    channel->AddWindow(window, nativeWindow);
    // OpenStream can succeed while StartPlay fails. opened is kept so the cleanup below closes
    // only a stream that was actually opened.
    const bool opened = channel->OpenStream(0, m_nVendor, 1);
    if (opened && channel->StartPlay(nativeWindow)) {
        int error = 0;
        // The session is passed as the callback's user, and StopStream stops the SDK stream before
        // the channel is touched.
        const int handle = sdk->StartRealPlay(m_nLoginHandle, m_nChannel, m_nStreamType, 0, RealPlayDataCallback,
                                              this, &error);
        if (handle != 0) {
            qCDebug(lcLiveSession, "OpenVideo %d", handle);
            m_nRealPlayHandle = handle;
            return 0;
        }
        // A refusal without an error code is still a failure.
        result = error != 0 ? error : OPEN_FAILED;
    }

    // Nothing of the failed open stays behind: the window is detached, the
    // channel stopped and closed, the port given back, and the session no
    // longer names the port, so a later close cannot reach a port another
    // session opened.
    channel->RemoveWindow(window);
    if (opened) {
        channel->StopPlay();
        channel->CloseStream(0);
    }
    return fail(result);
}

void CRealPlaySession::StopStream(bool removeAllWindows)
{
    // A handle of 0 means no SDK stream was started, so only the channel and port are undone.
    if (m_nRealPlayHandle != 0) {
        if (CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(m_nVendor))
            sdk->StopRealPlay(m_nRealPlayHandle, m_nLoginHandle, m_nChannel);
    }
    if (CDecodeChannel *channel = Channel()) {
        channel->StopPlay();
        channel->CloseStream(0);
        if (removeAllWindows)
            channel->RemoveAllWindows();
    }
    CDecodeChannelPool::Instance()->SetLivePortFree(m_nDecodeChannel.load(), true);
    Reset();
}

int CRealPlaySession::CloseVideo(QWidget *window, intptr_t /*nativeWindow*/)
{
    qCDebug(lcLiveSession, "CloseVideo %d", m_nRealPlayHandle);
    if (window) {
        CDecodeChannel *channel = Channel();
        if (!channel)
            return 0;
        // RemoveWindow reports how many windows are left; while others still show the stream it
        // stays open and that count is returned. Example: with two windows, the first close
        // returns 1 and the second returns 0 and stops the stream.
        const int left = channel->RemoveWindow(window);
        if (left != 0)
            return left;
        StopStream(false);
        return 0;
    }
    StopStream(true);
    return 0;
}

void CRealPlaySession::AddWindow(QWidget *window, intptr_t nativeWindow)
{
    CDecodeChannel *channel = Channel();
    if (channel && channel->IsOpen())
        channel->AddWindow(window, nativeWindow);
}

void CRealPlaySession::InputData(int /*handle*/, int dataType, const uint8_t *data, int length)
{
    CDecodeChannel *channel = Channel();
    if (!channel)
        return;
    // An accepted block ends a run of refusals; the run is reset and its length is logged once.
    if (channel->InputData(0, data, length, dataType)) {
        if (const unsigned int run = m_refusedRun.exchange(0)) {
            qCWarning(lcLiveSession, "device %d channel %d: the player takes input again after refusing %u blocks",
                      m_nDeviceId, m_nChannel, run);
        }
        return;
    }
    // The player's buffer is full: the block is lost. Reported once per run
    // of refusals, and counted.
    m_refusedInput.fetch_add(1);
    // fetch_add returns the earlier count, so only the first refusal of a run logs. Example: 3
    // refusals then an accepted block give one warning, add 3 to m_refusedInput, and log 3 on
    // recovery.
    if (m_refusedRun.fetch_add(1) == 0)
        qCWarning(lcLiveSession, "device %d channel %d: the player refuses input, blocks are dropped",
                  m_nDeviceId, m_nChannel);
}

bool CRealPlaySession::SetColor(int brightness, int contrast, int saturation, int hue)
{
    CDecodeChannel *channel = Channel();
    return channel && channel->IsOpen() && channel->SetColor(0, brightness, contrast, saturation, hue);
}

bool CRealPlaySession::GetColor(int *brightness, int *contrast, int *saturation, int *hue)
{
    CDecodeChannel *channel = Channel();
    return channel && channel->IsOpen() && channel->GetColor(0, brightness, contrast, saturation, hue);
}

bool CRealPlaySession::CatchPic(const QString &path, int pictureType)
{
    CDecodeChannel *channel = Channel();
    return channel && channel->CatchPic(0, path.toUtf8().constData(), pictureType);
}

bool CRealPlaySession::OpenSound(bool flag)
{
    CDecodeChannel *channel = Channel();
    if (!channel)
        return false;
    bool result = channel->PlaySound(0);
    // For vendor 0 with flag false, the SDK's audio send is also enabled on the live handle, and
    // its result becomes the answer.
    if (result && !flag && m_nVendor == 0) {
        if (CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(0))
            result = sdk->AudioEnableSend(m_nRealPlayHandle, true);
    }
    return result;
}

bool CRealPlaySession::CloseSound()
{
    // Only vendor 0 has an SDK audio send to disable; any other vendor gives false.
    if (!Channel() || m_nVendor != 0)
        return false;
    CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(0);
    return sdk && sdk->AudioEnableSend(m_nRealPlayHandle, false);
}

void CRealPlaySession::SetWindowRect(QWidget *window, const QPoint &from, const QPoint &to)
{
    CDecodeChannel *channel = Channel();
    if (channel && channel->IsOpen())
        channel->SetWindowRect(window, from, to);
}

void CRealPlaySession::SetWindowZoom(QWidget *window, const QPoint &from, const QPoint &to, bool on)
{
    CDecodeChannel *channel = Channel();
    if (channel && channel->IsOpen())
        channel->SetWindowZoom(window, from, to, on);
}

bool CRealPlaySession::SetVolume(int level)
{
    CDecodeChannel *channel = Channel();
    if (!channel)
        return false;
    // Levels are clamped to 0-10 and scaled by kVolumeStep.
    level = qBound(0, level, 10);
    return channel->SetVolume(0, level * kVolumeStep);
}

bool CRealPlaySession::GetVolume(int *level)
{
    CDecodeChannel *channel = Channel();
    if (!channel)
        return false;
    // The reverse mapping truncates the raw value to 16 bits, scales it by 10/65535 and adds one
    // below 10. Example: 32768 gives 5, then 6; 65535 gives 10; 1 gives 0, then 1.
    const unsigned raw = static_cast<quint16>(channel->GetVolume(0));
    int value = 0;
    if (raw != 0) {  // muted reads 0; any sound at all reads at least 1
        value = static_cast<int>(raw * 10 / 65535);
        if (value < 10)
            value += 1;
    }
    if (level)
        *level = value;
    return true;
}

bool CRealPlaySession::SetDecodeParam(int mode, const char *key, QWidget *window, intptr_t nativeWindow)
{
    CDecodeChannel *channel = Channel();
    if (!channel)
        return false;
    PLAY_DECODE_MODE_PARAM modeParam = {};
    // Modes 2 and 3 select decoder modes 1 and 2; any other value selects 0.
    switch (mode) {
    case 2: modeParam.nDecodeMode = 1; break;
    case 3: modeParam.nDecodeMode = 2; break;
    default: modeParam.nDecodeMode = 0; break;
    }
    PLAY_DECODE_KEY_PARAM keyParam;
    std::memset(&keyParam, 0, sizeof(keyParam));
    // A null key leaves the zeroed key in place.
    if (key)
        CopyFixedText(keyParam.szKey, key);
    if (window && nativeWindow)
        channel->AddWindow(window, nativeWindow);
    // Both parameters are passed as addresses of these locals, which live only until this call
    // returns.
    channel->SetParam(0, PLAY_PARAM_DECODE_MODE, reinterpret_cast<intptr_t>(&modeParam));
    channel->SetParam(0, PLAY_PARAM_DECODE_KEY, reinterpret_cast<intptr_t>(&keyParam));
    return true;
}

int CRealPlaySession::GetWindowCount()
{
    CDecodeChannel *channel = Channel();
    return channel ? channel->GetWindowCount() : 0;
}

bool CRealPlaySession::HasWindow(QWidget *window)
{
    CDecodeChannel *channel = Channel();
    return channel && channel->HasWindow(window);
}

void CRealPlaySession::ExchangeWindow(QWidget *oldWindow, QWidget *newWindow)
{
    CDecodeChannel *channel = Channel();
    if (!channel)
        return;
    if (oldWindow)
        channel->RemoveWindow(oldWindow);
    // The new window is added without a native handle (0).
    if (newWindow)
        channel->AddWindow(newWindow, 0);
}

bool CRealPlaySession::StartRecord(int recordFileType)
{
    // -1 keeps the record file type used last.
    if (recordFileType != -1)
        m_nRecordFileType = recordFileType;
    // The time is read once, so the file name and the recorded start time agree.
    const QDateTime now = LiveNow();

    STORAGE_CONFIG storage;
    CDataCenter::GetInstance()->GetStorageConfig(&storage);
    m_strRecordFolder = storage.strHandleRecordPath;
    // The folder is created if missing; an empty or uncreatable folder refuses the recording.
    if (m_strRecordFolder.isEmpty() || !QDir().mkpath(m_strRecordFolder))
        return false;

    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(m_nDeviceId, &device))
        return false;
    const QString name = MakeRecordFileName(device.nDevFac, FixedTextToString(device.szDevName), m_nChannel,
                                            m_nRecordFileType, now);
    CDecodeChannel *channel = Channel();
    if (!channel)
        return false;
    const QString path = m_strRecordFolder + QLatin1Char('/') + name;
    m_bRecording = channel->StartDataRecord(0, path.toUtf8().constData(), m_nRecordFileType);
    // The name and start time are kept only when the channel actually started recording.
    if (m_bRecording) {
        m_strRecordFileName = name;
        m_nRecordStart = static_cast<unsigned int>(now.toSecsSinceEpoch());
    }
    return m_bRecording;
}

void CRealPlaySession::StopRecord()
{
    // The session is marked not recording and the end time is stamped even when no recording ran.
    m_bRecording = false;
    m_nRecordEnd = static_cast<unsigned int>(LiveNow().toSecsSinceEpoch());
    if (CDecodeChannel *channel = Channel())
        channel->StopDataRecord(0);
}
