#pragma once
// Microphone capture of the stand-in player library: while open, a capture
// thread hands the callback one frame of a 1 kHz tone (signed PCM, 16-bit
// little-endian or 8-bit) every frame-length / sample-rate seconds. Accepted:
// 8 or 16 bits per sample, 4000..48000 Hz, 1..8192 samples per frame; one
// capture at a time.
//
// Threads and locks: m_mutex guards the state and the counters and is not
// held while the callback runs. m_deliver is held by the capture thread for
// the duration of every callback, and the thread checks that its capture is
// still the current one under it; Close ends the capture under m_mutex, then
// takes m_deliver once and joins the thread, so no callback runs after Close
// returns (whichever thread closes). Close from inside the callback ends the
// capture without waiting for itself; that thread is joined by the next Open
// or Close from another thread.

#include "platform/sdkabi/PlaySdkTypes.h"
#include "platform/standins/playsdk_sim/PlaySimControl.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace playsim {

class MicCapture
{
public:
    bool Open(PLAY_MIC_FRAME_CB callback, int32_t bitsPerSample, int32_t sampleRate, int32_t frameSamples,
              void* user);
    bool Close();
    void FillState(PLAYSIM_MIC_STATE* state);

    static MicCapture& Instance();
    // Closes the capture, its thread joined, as the library's unload does;
    // nothing when no capture was ever made.
    static void CloseAtUnload();

private:
    void Run(uint64_t generation, PLAY_MIC_FRAME_CB callback, void* user, int32_t bits, int32_t rate,
             int32_t samples);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::mutex m_deliver;
    uint64_t m_generation = 0;       // changes at every Open and Close
    bool m_open = false;
    int32_t m_bits = 0;
    int32_t m_rate = 0;
    int32_t m_frameSamples = 0;
    uint32_t m_framesDelivered = 0;
    std::thread m_thread;
    std::thread::id m_threadId;
};

} // namespace playsim
