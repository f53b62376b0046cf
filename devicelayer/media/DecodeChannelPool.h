#pragma once
// The process-wide pool of decode channels. It creates the channels once at
// start-up, hands out the live ports (channels 0-63; channel 64 + n serves
// playback window n), reports decode errors to the user interface at most
// once per channel per 11 seconds for a repeated code, and runs the two
// player ports of device talk audio and the player library's microphone
// capture.
//
// Reporting: a decode error becomes a CMD_DECODE_PASSWORD_ERROR notification
// (channel in nChannel, code in nDeviceId) that goes into the application
// context's event store (CAppContext::PostEvent), or to the event poster
// when one is installed.
//
// Threads and locks:
// - CreateChannels and DestroyInstance run on the GUI thread; Instance and
//   GetChannel run on every thread, on every packet of a live stream, and
//   take no lock once the pool exists (the instance pointer and the channel
//   slots are atomics, filled once and emptied only by the destruction,
//   after every user has stopped).
// - The pool mutex guards the live-port free flags. Live opens run on the
//   live module's workers at once: TakeFreeLivePort finds and takes a port
//   in one step; GetFreeLivePort only looks.
// - The error mutex guards the last-error records, the clock and the poster;
//   ReportDecodeError runs on the player libraries' decoding threads and
//   calls the poster after releasing it.
// - The talk-audio and microphone operations hold no lock.
// - Destroying the pool first stops and closes every channel that is still
//   open and takes the decode-error callback back from every player library,
//   so no callback reaches a channel or the pool after they are gone.

#include "core/appcontext/ProcessMsg.h"
#include "core/util/Clock.h"
#include "platform/sdkabi/PlaySdkTypes.h"

#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>

class CDecodeChannel;
class CPlaySDK;

class CDecodeChannelPool
{
public:
    enum : int {
        MAX_CHANNEL_COUNT = 80,
        LIVE_PORT_COUNT = 64,
        FIRST_PLAYBACK_CHANNEL = 64,
        // A repeated decode error of one channel is reported again only after
        // this many seconds.
        DECODE_ERROR_QUIET_SECONDS = 11,
    };

    // Receives every notification the pool sends to the user interface; by
    // default they go straight into the application context's event store.
    using EventPoster = std::function<void(const PROCESS_MSG &msg)>;

    static CDecodeChannelPool *Instance();
    static void DestroyInstance();

    CDecodeChannelPool();
    ~CDecodeChannelPool();
    CDecodeChannelPool(const CDecodeChannelPool &) = delete;
    CDecodeChannelPool &operator=(const CDecodeChannelPool &) = delete;

    // False when count is above 80 (nothing changes); otherwise creates the
    // channels below count that do not exist yet.
    bool CreateChannels(int count);
    // Null when the index is negative or not below the channel count.
    CDecodeChannel *GetChannel(int index) const;
    int GetChannelCount() const { return m_nChannelCount.load(); }

    // The lowest free live port into *out and 0; -1 when all 64 are in use.
    // The port is not marked used.
    int GetFreeLivePort(int *out);
    // The lowest free live port into *out, marked used in the same step (for
    // opens that run in parallel); 0, or -1 when all 64 are in use.
    int TakeFreeLivePort(int *out);
    // Marks a live port used (false) or free (true); ports outside 0-63 are
    // ignored. Returns 0.
    int SetLivePortFree(int port, bool free);

    // Device talk audio on a player port outside the channel range.
    bool OpenTalkAudio(int port, int vendor);
    bool CloseTalkAudio(int port, int vendor);
    bool InputTalkAudio(int port, int vendor, const uint8_t *data, int length, int dataType);

    // Microphone capture of the player SDK that decodes the vendor's streams.
    bool OpenMicRecord(PLAY_MIC_FRAME_CB callback, int bitsPerSample, int sampleRate, int frameLength,
                       int reserved, void *user, int vendor);
    bool CloseMicRecord(int vendor);

    // A decode error of a channel (0-79; other ports have no record and are
    // ignored), from the player library's decoding thread.
    void ReportDecodeError(int channel, int code);

    void SetEventPoster(EventPoster poster);
    // The clock of the decode-error quiet period; null restores the system
    // clock.
    void SetClock(std::shared_ptr<CClock> clock);

private:
    // The player SDK of a vendor's decode-table entry, or null.
    static CPlaySDK *PlayerFor(int vendor);
    qint64 NowSeconds();

    std::atomic<CDecodeChannel *> m_channels[MAX_CHANNEL_COUNT];
    std::atomic<int> m_nChannelCount{0};

    bool m_liveFree[LIVE_PORT_COUNT];  // guarded by m_mutex
    QMutex m_mutex;

    struct DECODE_ERROR_RECORD {
        int nCode = 0;
        qint64 nTime = 0;  // seconds since 1970 of the last report
    };
    DECODE_ERROR_RECORD m_lastErrors[MAX_CHANNEL_COUNT];  // guarded by m_errorMutex
    std::shared_ptr<CClock> m_clock;                       // guarded by m_errorMutex; never null
    EventPoster m_poster;                                  // guarded by m_errorMutex
    QMutex m_errorMutex;
};
