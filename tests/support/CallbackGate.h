#pragma once
// Holds the first call of a stand-in's callback until the test opens the
// gate, so that the test can act while that callback is known to run.
// Threads: Pass() on the stand-in's thread; the rest on any thread.

#include <atomic>
#include <condition_variable>
#include <mutex>

struct CallbackGate {
    std::atomic<bool> entered{false};   // the first call is held
    std::atomic<bool> left{false};      // ... and is returning

    // Called by the callback: the first call waits for Open().
    void Pass()
    {
        if (entered.exchange(true))
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
        left = true;
    }

    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;    // guarded by m_mutex
};
