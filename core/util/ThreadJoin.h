#pragma once
// Joining the client's threads: one deadline for every join of the
// close-down, and what a thread that misses it keeps alive.
//
// Every owner of a thread joins it through a CJoinDeadline, never through
// QThread::wait, QThreadPool::waitForDone or terminate():
//
//     CCloseDown::Deadline(ownBoundMs).Join(&thread, "disk watch");
//
// While the close-down runs (CCloseDown::Begin, called by the main window
// when it starts releasing its services, bound "Wait/ThreadJoinSeconds")
// every such join waits at most until that one deadline (or its late grace,
// below), however many threads are joined one after the other and however
// deep in a destructor the join is. Outside it a join waits at most the
// owner's own bound from now. A stop that joins several threads takes one
// deadline and hands it to each join.
//
// A thread that misses its join is reported (ovx.threadjoin) and counted
// (ThreadsLeft). Its owner then frees nothing the thread uses: it hands the
// object to KeepAlive, which holds it until the process ends, and reports
// the failed stop to its own owner, which does likewise. The main window then
// frees none of the shared services, and main() ends the process without
// running static destructors under the thread.
//
// A join that begins late (near or after the deadline, as happens when the
// close-down's earlier steps used it up) still gives the thread
// kLateJoinGraceMs of the deadline's clock from the join's start: a thread
// told to stop a moment earlier is not reported stuck. Each join that misses
// costs at most that grace beyond the deadline.
//
// Threads: every member may be called from any thread. The close-down state
// and the kept objects are guarded by one leaf mutex; a join holds no lock
// while it waits.

#include "core/util/Clock.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <memory>

class QThread;
class QThreadPool;

Q_DECLARE_LOGGING_CATEGORY(lcThreadJoin)

// The "thread joins" wait of the shared Config.ini: seconds, 5 unless set.
constexpr char kThreadJoinSetting[] = "Wait/ThreadJoinSeconds";
constexpr int kDefaultThreadJoinSecs = 5;
constexpr int kMaxThreadJoinSecs = 600;
constexpr int kDefaultThreadJoinMs = kDefaultThreadJoinSecs * 1000;
// The least time a join gives a thread from the join's start, also after the
// deadline (see above).
constexpr int kLateJoinGraceMs = 500;

// A point in time on a clock by which the threads joined with it must have
// ended. Copies share the point in time.
class CJoinDeadline
{
public:
    // `boundMs` (at least 0) of `clock` (null: the system clock) from now.
    explicit CJoinDeadline(int boundMs, std::shared_ptr<CClock> clock = nullptr);

    qint64 DeadlineMs() const { return m_deadlineMs; }
    int BoundMs() const { return m_boundMs; }
    const std::shared_ptr<CClock> &Clock() const { return m_clock; }
    bool HasExpired() const;

    // Waits until the thread has ended or the deadline has passed (but at
    // least kLateJoinGraceMs from now), whichever comes first (the thread's
    // end wakes the wait at once). Whatever the clock, a join waits no longer
    // in real time than its span on the clock or CClock::kMaxRealWaitMs,
    // whichever is longer: a clock that stands (a test's) ends it as missed. True when it has ended or never ran;
    // false, reported and counted, when it still runs: also one that said it
    // ended but is still in Qt's end of a thread (its finished() slots,
    // deferred deletes and thread-local data) kFinishTailMs later, since its
    // QThread must not be freed yet. A thread asked to join itself counts as
    // still running.
    bool Join(QThread *thread, const char *what) const;
    // The same for every task of a pool (asked every kPoolTurnMs of real
    // time, since a pool's end wakes no one).
    bool Join(QThreadPool &pool, const char *what) const;
    static constexpr int kPoolTurnMs = 50;

    // The time (ms of the deadline's clock) a wait that begins now may take:
    // until the deadline, but at least kLateJoinGraceMs, and at most
    // CClock::kMaxRealWaitMs (a wait that takes real time asks again). For
    // waits that are not joins of a thread, as a worker's task that ends.
    int WaitLeftMs() const;

    // After a thread has said it ends (QThread::finished), the most real
    // time that Join gives Qt's end of the thread.
    static constexpr int kFinishTailMs = 1000;

private:
    // When a join that begins now gives up: the deadline, or the grace from
    // now when that is later.
    qint64 JoinEndMs() const;
    // The time left until `endMs`, as WaitLeftMs clamps it.
    int LeftUntil(qint64 endMs) const;
    // The real-time bound of a join that ends at `endMs` on the clock.
    QDeadlineTimer RealBound(qint64 endMs) const;
    void ReportMissed(const char *what) const;

    std::shared_ptr<CClock> m_clock;
    int m_boundMs = 0;
    qint64 m_deadlineMs = 0;
};

class CCloseDown
{
public:
    // Starts the close-down: from now on every join waits at most until
    // `boundMs` of `clock` (null: the system clock) from now. False, and
    // nothing changes, when a close-down already runs: its deadline stays.
    static bool Begin(int boundMs, std::shared_ptr<CClock> clock = nullptr);
    // The close-down is over; later joins take their own bounds again (a
    // process that goes on, as a test does).
    static void End();
    static bool IsRunning();

    // The deadline of a join: the running close-down's, or `ownBoundMs` of
    // the system clock from now when none runs.
    static CJoinDeadline Deadline(int ownBoundMs = kDefaultThreadJoinMs);

    // Joins missed since the process started: so many threads may still be
    // running, and what they use must not be freed.
    static int ThreadsLeft();

    // Keeps `object` (owned, may be null) until the process ends, because a
    // thread that missed its join may still use it; reported with `what`.
    template <class T>
    static T *KeepAlive(std::unique_ptr<T> object, const char *what)
    {
        T *kept = object.release();
        if (kept)
            Keep(kept, what);
        return kept;
    }
    template <class T>
    static T *KeepAlive(T *object, const char *what)
    {
        return KeepAlive(std::unique_ptr<T>(object), what);
    }
    // Objects kept so far.
    static int KeptCount();

    // Counted by CJoinDeadline::Join.
    static void NoteMissedJoin();

    // RAII form of Begin / End: ends only the close-down it began.
    class Scope
    {
    public:
        Scope(int boundMs, std::shared_ptr<CClock> clock) : m_began(Begin(boundMs, std::move(clock))) {}
        ~Scope()
        {
            if (m_began)
                End();
        }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        bool m_began;
    };

private:
    static void Keep(const void *object, const char *what);
};
