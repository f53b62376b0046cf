#pragma once
// The one time source of the client's timers and workers, and the stop flag
// they wait on. Code that reads the time or paces itself takes a CClock
// (a shared_ptr, defaulting to CClock::System()); tests hand it a
// CManualClock whose time they move by hand, so schedules given in seconds
// or minutes run in milliseconds.
//
// Threads: every member of every class here may be called from any thread.
// CStopFlag's mutex is a leaf, held only inside its calls; CManualClock's
// time is an atomic, and its waiter list's mutex comes before the mutexes of
// the flags it lists (held only while it wakes them).

#include <QDateTime>
#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

// Set once to end a worker: every running and later wait on it returns at once.
class CStopFlag
{
public:
    void Stop();
    bool IsStopped() const;
    // Waits up to `milliseconds` of real time; true when stopped.
    bool WaitReal(int milliseconds) const;
    // Makes the flag usable again (a worker started anew).
    void Reset();

private:
    friend class CManualClock;
    // Wakes every wait on the flag without setting it; the waits look again
    // at what they wait for (a manual clock that was moved).
    void Nudge() const;
    quint64 Nudges() const;
    // Waits up to `milliseconds` real time until the flag is set or nudged
    // after `seen` (a value of Nudges()); true when set.
    bool WaitNudge(int milliseconds, quint64 seen) const;

    mutable QMutex m_mutex;
    mutable QWaitCondition m_wake;  // with m_mutex
    bool m_bStopped = false;        // guarded by m_mutex
    mutable quint64 m_nudges = 0;   // guarded by m_mutex
};

// The doorbell of a worker that waits for its queue through a clock. The
// worker re-arms it before it looks at the queue and, finding it empty, waits
// on it with CClock::WaitFor (up to the loop's turn); whoever queues work, or
// stops the worker, rings it afterwards, and the wait ends at once. A rung
// bell reads as a set stop flag, so every clock's wait ends on it.
class CWakeBell : public CStopFlag
{
public:
    void Ring() { Stop(); }
    void Rearm() { Reset(); }
};

// True when the environment variable OVX_QUEUE_POLLING was "1" at the first
// call: the queues between the client's threads then ignore their bells and
// poll at their former short turns (kept to measure against).
bool QueuePollingMode();
// The idle turn of the hub, the modules, the message thread and the alarm
// thread in that mode, ms.
constexpr int kQueuePollingTurnMs = 10;

class CClock
{
public:
    // A wait never lasts longer than this in real time, whatever the clock.
    static constexpr int kMaxRealWaitMs = 60000;
    // The deadline of a wait with nothing due: WaitUntil(kNoDeadline, bell)
    // ends on the bell (or at the real-time bound), never on the clock.
    static constexpr qint64 kNoDeadline = std::numeric_limits<qint64>::max();

    virtual ~CClock() = default;

    // Milliseconds since 1970 (UTC).
    virtual qint64 NowMs() const;
    qint64 NowSecs() const { return NowMs() / 1000; }
    // Local date and time of NowMs().
    QDateTime Now() const { return QDateTime::fromMSecsSinceEpoch(NowMs()); }

    // Waits until `milliseconds` of this clock's time have passed, or `stop`
    // is set (then answers false), but never longer than kMaxRealWaitMs real
    // time. A stop set before the call returns false at once.
    virtual bool WaitFor(int milliseconds, const CStopFlag &stop) const;
    // Waits until this clock reads `deadlineMs` or later, with WaitFor's
    // stop and real-time bounds. A schedule computed from an earlier NowMs()
    // waits with this, so a clock that jumps meanwhile cannot push the end.
    virtual bool WaitUntil(qint64 deadlineMs, const CStopFlag &stop) const;

    // The system clock, shared by everyone who is given no other.
    static std::shared_ptr<CClock> System();
};

// A clock that moves only when told: tests set and advance it; every move
// wakes the waits in progress, which end when the time they wait for is
// reached (or on their stop flag, or at the real-time bound).
class CManualClock : public CClock
{
public:
    explicit CManualClock(qint64 startMs = 0) : m_nowMs(startMs) {}

    qint64 NowMs() const override { return m_nowMs.load(); }
    bool WaitFor(int milliseconds, const CStopFlag &stop) const override;
    bool WaitUntil(qint64 deadlineMs, const CStopFlag &stop) const override;

    void SetMs(qint64 ms);
    void SetDateTime(const QDateTime &when) { SetMs(when.toMSecsSinceEpoch()); }
    void AdvanceMs(qint64 ms);

    // The waits in progress on this clock: a test sees by it that a worker
    // has reached its wait before it moves the time or stops the worker.
    int Waiting() const;

private:
    void WakeWaiters() const;

    std::atomic<qint64> m_nowMs;
    mutable QMutex m_waitersMutex;
    // The flags of the waits in progress, one entry per wait.
    mutable std::vector<const CStopFlag *> m_waiters;  // guarded by m_waitersMutex
};
