#pragma once
// Naming, stopping and joining the stand-ins' worker threads.
//
// A worker is any record with `std::mutex mutex`, `bool stop`,
// `std::condition_variable cv` and `std::thread thread`. A worker stopped from
// its own thread (a callback closing its own handle) cannot join itself: its
// thread is parked on an orphan list, guarded by the owner's mutex, and joined
// later by whichever other thread reaps the list.
//
// Threads: any thread; the worker's own mutex is taken alone, the owner's
// mutex only around the orphan list, never both at once.

#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

// Names the calling thread as the system shows it (15 characters at most),
// so that a thread's cost can be told from the client's own.
inline void SimNameThisThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

// Tells every worker to stop, then joins each one (or parks it as an orphan
// when the caller is that worker's own thread).
template <class WorkerPtr>
void SimStopAndJoin(std::vector<WorkerPtr>& workers, std::mutex& orphanMutex,
                    std::vector<std::thread>& orphans)
{
    for (WorkerPtr& w : workers) {
        {
            std::lock_guard<std::mutex> lock(w->mutex);
            w->stop = true;
        }
        w->cv.notify_all();
    }
    for (WorkerPtr& w : workers) {
        if (!w->thread.joinable())
            continue;
        if (w->thread.get_id() == std::this_thread::get_id()) {
            std::lock_guard<std::mutex> lock(orphanMutex);
            orphans.push_back(std::move(w->thread));
        } else {
            w->thread.join();
        }
    }
}

// Joins every parked thread other than the caller's own.
inline void SimReapOrphans(std::mutex& orphanMutex, std::vector<std::thread>& orphans)
{
    std::vector<std::thread> joinable;
    {
        std::lock_guard<std::mutex> lock(orphanMutex);
        for (auto it = orphans.begin(); it != orphans.end();) {
            if (it->get_id() != std::this_thread::get_id()) {
                joinable.push_back(std::move(*it));
                it = orphans.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::thread& t : joinable) {
        if (t.joinable())
            t.join();
    }
}
