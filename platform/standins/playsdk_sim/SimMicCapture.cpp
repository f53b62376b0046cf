/*
 * Simulates a microphone. Open starts a capture thread that sleeps for one frame period, builds
 * one frame of a 1 kHz sine and hands it to the callback, again and again. Every Open and Close
 * bumps m_generation. The thread keeps the generation it started with and stops once the two
 * differ; it checks this while it waits and, under m_deliver, just before each callback. Close
 * waits on m_deliver and joins the thread, and a thread left running by a Close from its own
 * callback is joined by the next Open.
 */
#include "platform/standins/playsdk_sim/SimMicCapture.h"

#include "platform/standins/common/SimThreads.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace playsim {

namespace {
constexpr double kToneHz = 1000.0;
constexpr double kTwoPi = 6.283185307179586;
} // namespace

MicCapture& MicCapture::Instance()
{
    // Never destroyed: a client thread may still call in while the process exits.
    return SimLasting<MicCapture>::Get();
}

// IfMade means an unload in a process that never used the microphone does not create the object
// just to close it.
void MicCapture::CloseAtUnload()
{
    if (MicCapture* capture = SimLasting<MicCapture>::IfMade())
        capture->Close();
}

bool MicCapture::Open(PLAY_MIC_FRAME_CB callback, int32_t bitsPerSample, int32_t sampleRate, int32_t frameSamples,
                      void* user)
{
    if (!callback || (bitsPerSample != 8 && bitsPerSample != 16) || sampleRate < 4000 || sampleRate > 48000
        || frameSamples < 1 || frameSamples > 8192)
        return false;
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Open from the capture thread is refused even after that thread closed itself, because
        // only a Close from another thread clears m_threadId. Otherwise the Open would swap out
        // its own thread and then try to join it.
        if (m_open || std::this_thread::get_id() == m_threadId)
            return false;
        finished.swap(m_thread);     // a capture that was closed from its own callback
        const uint64_t generation = ++m_generation;
        m_open = true;
        m_bits = bitsPerSample;
        m_rate = sampleRate;
        m_frameSamples = frameSamples;
        m_framesDelivered = 0;
        m_thread = std::thread(&MicCapture::Run, this, generation, callback, user, bitsPerSample, sampleRate,
                               frameSamples);
        m_threadId = m_thread.get_id();
    }
    // The join happens after m_mutex is released, because the old thread may still have to take
    // m_mutex to see that its generation is stale.
    if (finished.joinable())
        finished.join();
    return true;
}

bool MicCapture::Close()
{
    // This is decided first. A Close from inside the callback must neither swap out nor join its
    // own thread, and that thread already holds m_deliver.
    const bool self = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::this_thread::get_id() == m_threadId;
    }();
    std::thread finished;
    bool wasOpen = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wasOpen = m_open;
        m_open = false;
        ++m_generation;
        if (!self) {
            finished.swap(m_thread);
            m_threadId = std::thread::id();
        }
    }
    m_wake.notify_all();
    if (!self) {
        { std::lock_guard<std::mutex> wait(m_deliver); }
        if (finished.joinable())
            finished.join();
    }
    return wasOpen;
}

void MicCapture::FillState(PLAYSIM_MIC_STATE* state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    state->open = m_open ? 1 : 0;
    state->bitsPerSample = m_bits;
    state->sampleRate = m_rate;
    state->frameSamples = m_frameSamples;
    state->framesDelivered = m_framesDelivered;
}

void MicCapture::Run(uint64_t generation, PLAY_MIC_FRAME_CB callback, void* user, int32_t bits, int32_t rate,
                     int32_t samples)
{
    SimNameThisThread("SimMicCapture");
    const size_t bytesPerSample = static_cast<size_t>(bits / 8);
    std::vector<uint8_t> frame(static_cast<size_t>(samples) * bytesPerSample);
    // Gives the frame period in steady_clock units; for example, 160 samples at 8000 Hz is 20 ms.
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(samples) / rate));
    // Phase step per sample. At 8000 Hz it is pi/4, so one cycle of the tone takes eight samples.
    const double step = kTwoPi * kToneHz / rate;
    double phase = 0.0;
    auto due = std::chrono::steady_clock::now() + period;

    for (;;) {
        {
            // The frame is handed over when its samples would have been captured.
            std::unique_lock<std::mutex> lock(m_mutex);
            // A true result means Open or Close changed the generation during the wait, and the
            // thread ends.
            if (m_wake.wait_until(lock, due, [&] { return m_generation != generation; }))
                return;
        }
        for (int32_t i = 0; i < samples; ++i) {
            const double s = std::sin(phase);
            phase += step;
            if (phase >= kTwoPi)
                phase -= kTwoPi;
            if (bits == 16) {
                // The 16-bit tone has amplitude 8000 and is stored low byte first. The 8-bit case
                // below uses amplitude 32 as a signed byte.
                const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 8000.0)));
                frame[static_cast<size_t>(i) * 2] = static_cast<uint8_t>(u & 0xFFu);
                frame[static_cast<size_t>(i) * 2 + 1] = static_cast<uint8_t>(u >> 8);
            } else {
                frame[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<int8_t>(std::lround(s * 32.0)));
            }
        }
        {
            std::lock_guard<std::mutex> deliver(m_deliver);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_generation != generation)
                    return;
                ++m_framesDelivered;
            }
            callback(frame.data(), static_cast<int32_t>(frame.size()), user);
        }
        due += period;
        const auto now = std::chrono::steady_clock::now();
        if (due + std::chrono::seconds(1) < now)
            due = now + period;     // fell far behind (a slow callback): resume the pace from now
    }
}

} // namespace playsim
