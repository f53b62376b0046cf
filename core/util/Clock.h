#pragma once
// The one time source of the client's timers and workers, and the stop flag
// they wait on. Code that reads the time or paces itself takes a CClock
// (a shared_ptr, defaulting to CClock::System()); tests hand it a
// CManualClock whose time they move by hand, so schedules given in seconds
// or minutes run in milliseconds.
//
// Threads: every member of every class here may be called from any thread.
// CStopFlag's mutex is a leaf, held only inside its calls; CManualClock's
// time is an atomic.

#include <QDateTime>
#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

#include <atomic>
#include <memory>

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
    mutable QMutex m_mutex;
    mutable QWaitCondition m_wake;  // with m_mutex
    bool m_bStopped = false;        // guarded by m_mutex
};

class CClock
{
public:
    // A wait never lasts longer than this in real time, whatever the clock.
    static constexpr int kMaxRealWaitMs = 60000;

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

// A clock that moves only when told: tests set and advance it; waits end
// when the time they wait for is reached (checked every real millisecond).
class CManualClock : public CClock
{
public:
    explicit CManualClock(qint64 startMs = 0) : m_nowMs(startMs) {}

    qint64 NowMs() const override { return m_nowMs.load(); }
    bool WaitFor(int milliseconds, const CStopFlag &stop) const override;
    bool WaitUntil(qint64 deadlineMs, const CStopFlag &stop) const override;

    void SetMs(qint64 ms) { m_nowMs.store(ms); }
    void SetDateTime(const QDateTime &when) { m_nowMs.store(when.toMSecsSinceEpoch()); }
    void AdvanceMs(qint64 ms) { m_nowMs.fetch_add(ms); }

private:
    std::atomic<qint64> m_nowMs;
};
