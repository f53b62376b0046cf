/*
 * Owns the process-wide set of decode channels, one per port index, a small pool of live-port
 * flags, and talk-audio and microphone helpers that call a mapped vendor's player SDK directly
 * rather than through a channel. The single instance is built lazily with double-checked locking
 * and released by DestroyInstance. CreateChannels fills the first count slots with soft channels
 * whose decode-password errors come back through ReportDecodeError. That report is throttled per
 * channel and posted as a notify message to the installed poster, or to the application context
 * when none is set. The live-port flags share m_mutex; the poster, clock and last-error records
 * share m_errorMutex.
 */
#include "devicelayer/media/DecodeChannelPool.h"

#include "core/appcontext/AppContext.h"

#include "devicelayer/media/DecodeChannel.h"
#include "devicelayer/sdk/PlaySDK.h"
#include "devicelayer/sdk/SDKManager.h"

#include <QDateTime>
#include <QDebug>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDecodePool, "ovx.media.pool", QtInfoMsg)

namespace {

// Read on every packet of every live stream: once made, the pool is found
// without taking the mutex, which only serialises making and destroying it.
QMutex g_instanceMutex;
std::atomic<CDecodeChannelPool *> g_instance{nullptr};

// The player library's decode-error callback: user is the pool.
void DecodeErrorCallback(int32_t port, int32_t code, void *user)
{
    // A null user is ignored; otherwise it is the pool that registered this callback in
    // CreateChannels.
    if (user)
        static_cast<CDecodeChannelPool *>(user)->ReportDecodeError(port, code);
}

} // namespace

CDecodeChannelPool *CDecodeChannelPool::Instance()
{
    // The acquire load pairs with the release store below, so a pool seen here is fully built.
    // Only the first callers reach the mutex, and the reload under it keeps the count to one pool.
    if (CDecodeChannelPool *pool = g_instance.load(std::memory_order_acquire))
        return pool;
    QMutexLocker lock(&g_instanceMutex);
    CDecodeChannelPool *pool = g_instance.load(std::memory_order_relaxed);
    if (!pool) {
        pool = new CDecodeChannelPool();
        g_instance.store(pool, std::memory_order_release);
    }
    return pool;
}

void CDecodeChannelPool::DestroyInstance()
{
    CDecodeChannelPool *pool;
    {
        QMutexLocker lock(&g_instanceMutex);
        // Cleared under the mutex and deleted outside it. A later Instance() builds a new pool, so
        // callers still holding the old pointer must be finished with it.
        pool = g_instance.exchange(nullptr, std::memory_order_acq_rel);
    }
    delete pool;
}

CDecodeChannelPool::CDecodeChannelPool() : m_clock(CClock::System())
{
    for (auto &slot : m_channels)
        slot.store(nullptr);
    for (bool &free : m_liveFree)
        free = true;
}

CDecodeChannelPool::~CDecodeChannelPool()
{
    CSDKManager *manager = CSDKManager::Instance();
    for (int i = 0; i < MAX_CHANNEL_COUNT; ++i) {
        CDecodeChannel *channel = m_channels[i].load();
        if (!channel)
            continue;
        // A channel still playing would go on calling back into freed memory.
        if (channel->IsOpen()) {
            // Play is stopped before closing. CloseFile is tried only when CloseStream left the
            // flag set, since CloseStream clears it only on success.
            channel->StopPlay();
            channel->CloseStream(0);
            if (channel->IsOpen())
                channel->CloseFile(0);
        }
        // The password callback for port i is cleared on every SDK, not only on the channel's
        // current vendor's.
        for (CPlaySDK *player = manager->FirstPlaySDK(); player; player = manager->NextPlaySDK())
            player->SetNeedDecodePasswordCallbackFun(i, nullptr, nullptr);
    }
    for (auto &slot : m_channels)
        delete slot.exchange(nullptr);
}

bool CDecodeChannelPool::CreateChannels(int count)
{
    // An oversized count fails with nothing changed, and a negative count becomes 0. Existing
    // channels are kept, and a smaller count only hides higher slots: CreateChannels(8) then
    // CreateChannels(4) leaves 8 channels with 4 reachable.
    if (count > MAX_CHANNEL_COUNT)
        return false;
    if (count < 0)
        count = 0;
    for (int i = 0; i < count; ++i) {
        if (m_channels[i].load())
            continue;
        auto *channel = new CDecodeSoftChannel(i);
        // Registered while the new channel's vendor is still 0, so it goes to the SDK that
        // GetPlaySDK(0) returns, on the channel's own port i.
        channel->SetNeedDecodePasswordCallbackFun(0, DecodeErrorCallback, this);
        m_channels[i].store(channel);
    }
    m_nChannelCount.store(count);
    return true;
}

CDecodeChannel *CDecodeChannelPool::GetChannel(int index) const
{
    if (index < 0 || index >= m_nChannelCount.load() || index >= MAX_CHANNEL_COUNT)
        return nullptr;
    return m_channels[index].load();
}

// Reports the lowest free port without claiming it, and the answer can go stale once the mutex is
// released; TakeFreeLivePort is the call that reserves. Both return 0 when a port is found and -1
// when none is.
int CDecodeChannelPool::GetFreeLivePort(int *out)
{
    QMutexLocker lock(&m_mutex);
    for (int port = 0; port < LIVE_PORT_COUNT; ++port) {
        if (m_liveFree[port]) {
            if (out)
                *out = port;
            return 0;
        }
    }
    return -1;
}

int CDecodeChannelPool::TakeFreeLivePort(int *out)
{
    QMutexLocker lock(&m_mutex);
    for (int port = 0; port < LIVE_PORT_COUNT; ++port) {
        if (m_liveFree[port]) {
            m_liveFree[port] = false;
            if (out)
                *out = port;
            return 0;
        }
    }
    return -1;
}

int CDecodeChannelPool::SetLivePortFree(int port, bool free)
{
    QMutexLocker lock(&m_mutex);
    // An out-of-range port is ignored, but 0 is still returned.
    if (port >= 0 && port < LIVE_PORT_COUNT)
        m_liveFree[port] = free;
    return 0;
}

CPlaySDK *CDecodeChannelPool::PlayerFor(int vendor)
{
    CSDKManager *manager = CSDKManager::Instance();
    // Unlike the channel's own mapping, an unmapped vendor's -1 is passed on to GetPlaySDK
    // unchanged.
    return manager->GetPlaySDK(manager->GetDecodeFac(vendor));
}

bool CDecodeChannelPool::OpenTalkAudio(int port, int vendor)
{
    CPlaySDK *player = PlayerFor(vendor);
    if (!player)
        return false;
    if (!player->OpenStream(port, 0, 0, 1024000))
        return false;
    // Each step runs only if the previous one succeeded. A failed sound start stops play, and any
    // failure after the open closes the stream, so a false result leaves the port closed.
    if (player->SetStreamOpenMode(port, 0) && player->SetDisplayBuf(port, 6) && player->StartPlay(port, 0)) {
        if (player->PlaySound(port))
            return true;
        player->StopPlay(port);
    }
    player->CloseStream(port);
    return false;
}

bool CDecodeChannelPool::CloseTalkAudio(int port, int vendor)
{
    CPlaySDK *player = PlayerFor(vendor);
    if (!player)
        return false;
    // All three stops run even when an earlier one fails; the result is true only if every one
    // succeeded.
    const bool sound = player->StopSound();
    const bool play = player->StopPlay(port);
    const bool stream = player->CloseStream(port);
    return sound && play && stream;
}

bool CDecodeChannelPool::InputTalkAudio(int port, int vendor, const uint8_t *data, int length, int dataType)
{
    CPlaySDK *player = PlayerFor(vendor);
    return player && player->InputData(port, data, length, dataType);
}

bool CDecodeChannelPool::OpenMicRecord(PLAY_MIC_FRAME_CB callback, int bitsPerSample, int sampleRate,
                                       int frameLength, int reserved, void *user, int vendor)
{
    CPlaySDK *player = PlayerFor(vendor);
    return player && player->OpenAudioRecord(callback, bitsPerSample, sampleRate, frameLength, reserved, user);
}

bool CDecodeChannelPool::CloseMicRecord(int vendor)
{
    CPlaySDK *player = PlayerFor(vendor);
    return player && player->CloseAudioRecord();
}

void CDecodeChannelPool::SetEventPoster(EventPoster poster)
{
    QMutexLocker lock(&m_errorMutex);
    m_poster = std::move(poster);
}

void CDecodeChannelPool::SetClock(std::shared_ptr<CClock> clock)
{
    QMutexLocker lock(&m_errorMutex);
    m_clock = clock ? std::move(clock) : CClock::System();
}

qint64 CDecodeChannelPool::NowSeconds()
{
    // Called with m_errorMutex held, because SetClock replaces m_clock under it.
    return m_clock->NowSecs();
}

void CDecodeChannelPool::ReportDecodeError(int channel, int code)
{
    if (channel < 0 || channel >= MAX_CHANNEL_COUNT)
        return;
    EventPoster poster;
    {
        QMutexLocker lock(&m_errorMutex);
        const qint64 now = NowSeconds();
        DECODE_ERROR_RECORD &last = m_lastErrors[channel];
        const qint64 elapsed = now - last.nTime;
        // The same code on the same channel within the quiet period is dropped. A different code,
        // or a clock that went backwards (negative elapsed), reports at once. With a 10-second
        // period: code 5 at 100 posts, at 105 is dropped, and at 111 posts.
        if (code == last.nCode && elapsed >= 0 && elapsed < DECODE_ERROR_QUIET_SECONDS)
            return;
        last.nCode = code;
        last.nTime = now;
        // Copied under the lock and called after it is released, so the poster runs without
        // m_errorMutex held.
        poster = m_poster;
    }
    qCDebug(lcDecodePool, "nErrorCode %d", code);
    PROCESS_MSG msg;
    msg.nCommand = CMD_DECODE_PASSWORD_ERROR;
    msg.nKind = MSG_NOTIFY;
    msg.nChannel = channel;
    // This field carries the error code, not a device id.
    msg.nDeviceId = code;
    if (poster)
        poster(msg);
    else
        CAppContext::Instance()->PostEvent(&msg);
}
