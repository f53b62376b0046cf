// Joins by one deadline (core/util/ThreadJoin.h) on a manual clock: a join
// that begins after the deadline still gives a thread told to stop its grace
// and sees it end; a thread that does not end is reported once its grace has
// passed on the clock; a thread that said it ended but hangs in its end is
// not reported as joined; a pool's join ends as soon as the clock passes its
// end, and a pool whose tasks end is joined.
#include "core/util/ThreadJoin.h"

#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// A thread that runs until told to stop and then ends only once the join
// waits for it: it was told a moment before a join that came late.
class CLateStopper : public QThread
{
public:
    explicit CLateStopper(const CManualClock &clock) : m_clock(clock) {}
    CStopFlag stop;
    CStopFlag release;  // ends a thread kept from ending

    bool neverEnds = false;
    // Once joined, a slot of finished() that blocks until `release` keeps the
    // thread in Qt's end of it (connected after the join's own slot).
    bool hangsInItsEnd = false;

protected:
    void run() override
    {
        while (!stop.WaitReal(1000)) {
        }
        if (neverEnds) {
            while (!release.WaitReal(1000)) {
            }
            return;
        }
        // The join's wait on the clock is the sign that it has begun.
        QDeadlineTimer bound(30000);
        while (m_clock.Waiting() == 0 && !bound.hasExpired())
            QThread::msleep(1);
        if (hangsInItsEnd) {
            CStopFlag *released = &release;
            connect(this, &QThread::finished, this, [released] {
                while (!released->WaitReal(1000)) {
                }
            }, Qt::DirectConnection);
        }
    }

private:
    const CManualClock &m_clock;
};

// A join run on a thread of its own, so that the test can move the clock
// while it waits. Whatever a check decides, the destructor ends the join (it
// moves the clock past any grace) and the thread before the test case
// returns, so a failed check never leaves a wait behind.
class CJoiner
{
public:
    CJoiner(std::shared_ptr<CManualClock> clock, std::function<bool()> join)
        : m_clock(std::move(clock)), m_thread([this, join] { m_joined = join() ? 1 : 0; })
    {
    }
    ~CJoiner()
    {
        if (m_joined.load() < 0)
            m_clock->AdvanceMs(CClock::kMaxRealWaitMs * 10LL);
        m_thread.join();
    }
    // -1 while the join waits; then 1 (joined) or 0 (missed).
    int Joined() const { return m_joined.load(); }

private:
    std::shared_ptr<CManualClock> m_clock;
    std::atomic<int> m_joined{-1};
    std::thread m_thread;
};

// Sets a flag when it goes out of scope: a stuck thread or task is released
// whatever a check decided.
struct CReleaseOnExit {
    CStopFlag &flag;
    ~CReleaseOnExit() { flag.Stop(); }
};

// A pool task that runs until released.
class CHeldTask : public QRunnable
{
public:
    explicit CHeldTask(const CStopFlag &release) : m_release(release) {}
    void run() override
    {
        while (!m_release.WaitReal(1000)) {
        }
    }

private:
    const CStopFlag &m_release;
};

} // namespace

class TestThreadJoin : public QObject
{
    Q_OBJECT
private slots:
    void lateJoinGivesTheGrace();
    void stuckThreadMissesItsGrace();
    void threadHangingInItsEndIsNotJoined();
    void poolJoinEndsOnTheClock();
    void waitLeftMs_data();
    void waitLeftMs();
};

void TestThreadJoin::lateJoinGivesTheGrace()
{
    auto clock = std::make_shared<CManualClock>(1000000);
    const CJoinDeadline deadline(5000, clock);
    CLateStopper thread(*clock);
    thread.start();
    // The earlier steps used the whole deadline and more.
    clock->AdvanceMs(7000);
    QVERIFY(deadline.HasExpired());
    const int left = CCloseDown::ThreadsLeft();
    thread.stop.Stop();
    // The clock stands throughout: a join that the clock (or its real-time
    // bound) ended would be a missed one, so true says the thread's end
    // decided it.
    QVERIFY(deadline.Join(&thread, "late stopper"));
    QVERIFY(thread.isFinished());
    QCOMPARE(CCloseDown::ThreadsLeft(), left);
}

void TestThreadJoin::stuckThreadMissesItsGrace()
{
    auto clock = std::make_shared<CManualClock>(1000000);
    const CJoinDeadline deadline(5000, clock);
    CLateStopper thread(*clock);
    thread.neverEnds = true;
    thread.start();
    const CReleaseOnExit release{thread.release};
    clock->AdvanceMs(7000);
    thread.stop.Stop();
    const int left = CCloseDown::ThreadsLeft();

    {
        CJoiner joiner(clock, [&] { return deadline.Join(&thread, "stuck stopper"); });
        // The join waits on the clock; one step short of the grace it still waits.
        QTRY_VERIFY(clock->Waiting() > 0);
        clock->AdvanceMs(kLateJoinGraceMs - 1);
        QTRY_VERIFY(clock->Waiting() > 0);
        QCOMPARE(joiner.Joined(), -1);
        clock->AdvanceMs(1);
        QTRY_COMPARE(joiner.Joined(), 0);
    }
    QCOMPARE(CCloseDown::ThreadsLeft(), left + 1);
    QVERIFY(thread.isRunning());

    thread.release.Stop();
    QVERIFY(thread.wait(30000));
}

void TestThreadJoin::poolJoinEndsOnTheClock()
{
    // A bound far beyond the real time the test waits: only the clock's
    // move can end the join in time.
    auto clock = std::make_shared<CManualClock>(1000000);
    const CJoinDeadline deadline(CClock::kMaxRealWaitMs, clock);
    CStopFlag release;
    const CReleaseOnExit releaseOnExit{release};
    QThreadPool pool;
    pool.start(new CHeldTask(release));
    const int left = CCloseDown::ThreadsLeft();

    {
        CJoiner joiner(clock, [&] { return deadline.Join(pool, "held pool"); });
        // Each look moves the clock a whole bound on: the join, whenever it
        // began, ends at its next turn as missed.
        QTRY_COMPARE((clock->AdvanceMs(CClock::kMaxRealWaitMs), joiner.Joined()), 0);
    }
    QCOMPARE(CCloseDown::ThreadsLeft(), left + 1);

    release.Stop();
    QVERIFY(CJoinDeadline(CClock::kMaxRealWaitMs, clock).Join(pool, "released pool"));
    QCOMPARE(CCloseDown::ThreadsLeft(), left + 1);
}

void TestThreadJoin::threadHangingInItsEndIsNotJoined()
{
    auto clock = std::make_shared<CManualClock>(1000000);
    const CJoinDeadline deadline(5000, clock);
    CLateStopper thread(*clock);
    thread.hangsInItsEnd = true;
    thread.start();
    const int left = CCloseDown::ThreadsLeft();
    thread.stop.Stop();
    // finished() came, but the thread is not gone: its QThread must be kept.
    QVERIFY(!deadline.Join(&thread, "hanging end"));
    QCOMPARE(CCloseDown::ThreadsLeft(), left + 1);
    QVERIFY(!thread.wait(0));
    // Asked again, it is still not joined.
    QVERIFY(!deadline.Join(&thread, "hanging end"));

    thread.release.Stop();
    QVERIFY(thread.wait(30000));
}

void TestThreadJoin::waitLeftMs_data()
{
    QTest::addColumn<int>("boundMs");
    QTest::addColumn<int>("passedMs");  // on the deadline's clock since it was taken
    QTest::addColumn<int>("leftMs");
    QTest::newRow("before the deadline") << 5000 << 1000 << 4000;
    QTest::newRow("less than the grace left") << 5000 << 4800 << kLateJoinGraceMs;
    QTest::newRow("at the deadline") << 5000 << 5000 << kLateJoinGraceMs;
    QTest::newRow("long after the deadline") << 5000 << 7000 << kLateJoinGraceMs;
    QTest::newRow("no bound") << 0 << 0 << kLateJoinGraceMs;
    QTest::newRow("beyond one real wait") << 120000 << 1000 << int(CClock::kMaxRealWaitMs);
}

void TestThreadJoin::waitLeftMs()
{
    // A wait that is not a join (a worker's task that ends) takes the same
    // time a join beginning now would.
    QFETCH(int, boundMs);
    QFETCH(int, passedMs);
    QFETCH(int, leftMs);
    auto clock = std::make_shared<CManualClock>(1000000);
    const CJoinDeadline deadline(boundMs, clock);
    clock->AdvanceMs(passedMs);
    QCOMPARE(deadline.WaitLeftMs(), leftMs);
}

QTEST_GUILESS_MAIN(TestThreadJoin)
#include "tst_threadjoin.moc"
