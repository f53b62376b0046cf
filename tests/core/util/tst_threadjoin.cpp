// Joins by one deadline (core/util/ThreadJoin.h) on a manual clock: a join
// that begins after the deadline still gives a thread told to stop its grace
// and sees it end; a thread that does not end is reported once its grace has
// passed on the clock; a thread that said it ended but hangs in its end is
// not reported as joined.
#include "core/util/ThreadJoin.h"

#include <QThread>
#include <QtTest>

#include <atomic>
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

} // namespace

class TestThreadJoin : public QObject
{
    Q_OBJECT
private slots:
    void lateJoinGivesTheGrace();
    void stuckThreadMissesItsGrace();
    void threadHangingInItsEndIsNotJoined();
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
    QVERIFY(deadline.Join(&thread, "late stopper"));
    QVERIFY(thread.isFinished());
    QCOMPARE(CCloseDown::ThreadsLeft(), left);
    QCOMPARE(clock->NowMs(), 1007000);  // decided by the thread's end, not the clock
}

void TestThreadJoin::stuckThreadMissesItsGrace()
{
    auto clock = std::make_shared<CManualClock>(1000000);
    const CJoinDeadline deadline(5000, clock);
    CLateStopper thread(*clock);
    thread.neverEnds = true;
    thread.start();
    clock->AdvanceMs(7000);
    thread.stop.Stop();
    const int left = CCloseDown::ThreadsLeft();

    std::atomic<int> joined{-1};
    std::thread joiner([&] { joined = deadline.Join(&thread, "stuck stopper") ? 1 : 0; });
    // The join waits on the clock; one step short of the grace it still waits.
    QTRY_VERIFY(clock->Waiting() > 0);
    clock->AdvanceMs(kLateJoinGraceMs - 1);
    QTRY_VERIFY(clock->Waiting() > 0);
    QCOMPARE(joined.load(), -1);
    clock->AdvanceMs(1);
    joiner.join();
    QCOMPARE(joined.load(), 0);
    QCOMPARE(CCloseDown::ThreadsLeft(), left + 1);
    QVERIFY(thread.isRunning());

    thread.release.Stop();
    QVERIFY(thread.wait(30000));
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
