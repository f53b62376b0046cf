#pragma once
// Naming, stopping and joining the stand-ins' worker threads, and the objects
// they share that outlive every static destructor (SimLasting).
//
// A worker is any record with `std::mutex mutex`, `bool stop`,
// `std::condition_variable cv` and `std::thread thread`. A worker stopped from
// its own thread (a callback closing its own handle) cannot join itself: its
// thread is parked on an orphan list, guarded by the owner's mutex, and joined
// later by whichever other thread reaps the list.
//
// Two threads may stop one worker at once (a log-out ending its streams while
// the client stops one of them). Both calls return only once the worker's
// thread has ended, so no callback of it runs after either returns: one of
// them joins the thread and the other waits for that join (SimJoins). An
// owner therefore keeps a worker in its table until the worker is joined.
//
// Threads: any thread; the worker's own mutex is taken alone, the owner's
// mutex around the orphan list and the joins under way, never both at once.

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <pthread.h>

// An object that the threads of a library and its callers share, made on first
// use in the library's static storage and never destroyed: a client thread
// may still call in while the process ends. Whatever it holds on the heap is
// given back by the library's unload, which closes everything (and joins
// every thread) through IfMade, so an unload that unmaps the library leaks
// nothing and runs nothing of it afterwards.
template <class T>
class SimLasting
{
public:
    static T& Get()
    {
        static T* const object = [] {
            T* made = new (Storage()) T();
            Made().store(made, std::memory_order_release);
            return made;
        }();
        return *object;
    }
    // The object, or null while nothing has made it.
    static T* IfMade() { return Made().load(std::memory_order_acquire); }

private:
    static void* Storage()
    {
        alignas(T) static unsigned char storage[sizeof(T)];
        return storage;
    }
    static std::atomic<T*>& Made()
    {
        static std::atomic<T*> made{nullptr};
        return made;
    }
};

// Names the calling thread as the system shows it (15 characters at most),
// so that a thread's cost can be told from the client's own.
inline void SimNameThisThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

// The joins under way of one owner's workers, guarded by the owner's mutex.
struct SimJoins {
    std::map<const void*, std::thread::id> joining;     // worker -> the thread it runs on
    std::condition_variable joined;
};

// Tells every worker to stop, then joins each one, waits for the join that
// another thread has under way, or parks it as an orphan when the caller is
// that worker's own thread. Null entries are passed over.
template <class WorkerPtr>
void SimStopAndJoin(std::vector<WorkerPtr>& workers, std::mutex& ownerMutex, std::vector<std::thread>& orphans,
                    SimJoins& joins)
{
    for (WorkerPtr& w : workers) {
        if (!w)
            continue;
        {
            std::lock_guard<std::mutex> lock(w->mutex);
            w->stop = true;
        }
        w->cv.notify_all();
    }
    const std::thread::id self = std::this_thread::get_id();
    for (WorkerPtr& w : workers) {
        if (!w)
            continue;
        std::unique_lock<std::mutex> lock(ownerMutex);
        bool own = false;
        for (auto it = joins.joining.find(w.get()); it != joins.joining.end(); it = joins.joining.find(w.get())) {
            if (it->second == self) {
                own = true;     // a callback of the worker being joined: it ends when the callback returns
                break;
            }
            joins.joined.wait(lock);
        }
        if (own || !w->thread.joinable())
            continue;
        if (w->thread.get_id() == self) {
            orphans.push_back(std::move(w->thread));
            continue;
        }
        joins.joining[w.get()] = w->thread.get_id();
        lock.unlock();
        w->thread.join();
        lock.lock();
        joins.joining.erase(w.get());
        joins.joined.notify_all();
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
