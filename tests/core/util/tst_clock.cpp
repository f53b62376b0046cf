#include "core/util/Clock.h"

#include <QtTest>

#include <thread>
#include <vector>

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void manualClockWaitEndsWhenTimeIsReached();
    void stopEndsEveryWait();
    void systemClockWaitsRealTime();
    void oneMoveWakesEveryWaiterOfAFlag();
    void bellEndsWaitUntilRearmed_data();
    void bellEndsWaitUntilRearmed();
};

void TestClock::manualClockWaitEndsWhenTimeIsReached()
{
    CManualClock clock(1000);
    CStopFlag stop;
    std::atomic<qint64> startedAt{-1};
    std::atomic<qint64> endedAt{-1};
    std::atomic<bool> result{false};
    std::thread waiter([&] {
        startedAt = clock.NowMs();
        result = clock.WaitFor(10000, stop);
        endedAt = clock.NowMs();
    });
    // The clock moves only once the wait is in progress, so it ends at the
    // start plus its length. Moves in steps until the wait ends: it must not
    // end before its time, and not by the stop flag.
    QTRY_COMPARE(clock.Waiting(), 1);
    QCOMPARE(startedAt.load(), qint64(1000));
    const qint64 due = startedAt.load() + 10000;
    bool endedEarly = false;
    while (endedAt.load() < 0 && clock.NowMs() < due + 10000) {
        clock.AdvanceMs(500);
        QTest::qWait(1);
        endedEarly = endedEarly || (endedAt.load() >= 0 && endedAt.load() < due);
    }
    const bool ended = QTest::qWaitFor([&] { return endedAt.load() >= 0; }, 10000);
    stop.Stop();
    waiter.join();
    QVERIFY(ended);
    QVERIFY(!endedEarly);
    QVERIFY(result.load());
    QVERIFY(endedAt.load() >= due);
}

void TestClock::stopEndsEveryWait()
{
    CManualClock manual;
    CStopFlag stop;
    std::atomic<int> stoppedWaits{0};
    std::thread a([&] { stoppedWaits += manual.WaitFor(60000, stop) ? 0 : 1; });
    std::thread b([&] { stoppedWaits += CClock::System()->WaitFor(50000, stop) ? 0 : 1; });
    stop.Stop();
    a.join();
    b.join();
    QCOMPARE(stoppedWaits.load(), 2);
    QVERIFY(!manual.WaitFor(1, stop));
    stop.Reset();
    QVERIFY(manual.WaitFor(0, stop));
}

void TestClock::systemClockWaitsRealTime()
{
    CStopFlag stop;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(CClock::System()->WaitFor(30, stop));
    QVERIFY(timer.elapsed() >= 29);
}

void TestClock::oneMoveWakesEveryWaiterOfAFlag()
{
    // Three waits on one flag (as workers sharing their module's stop flag
    // do), each for a different time: a single move past all of them ends
    // all three, and none before its time.
    CManualClock clock(0);
    CStopFlag stop;
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
    std::vector<std::thread> waiters;
    for (int ms : {1000, 2000, 60000}) {
        waiters.emplace_back([&, ms] {
            ++started;
            if (clock.WaitFor(ms, stop))
                ++ended;
        });
    }
    QTRY_COMPARE(clock.Waiting(), 3);
    QCOMPARE(started.load(), 3);
    clock.AdvanceMs(2500);
    QTRY_COMPARE(ended.load(), 2);
    clock.SetMs(60000);
    for (std::thread &t : waiters)
        t.join();
    QCOMPARE(ended.load(), 3);
}

void TestClock::bellEndsWaitUntilRearmed_data()
{
    QTest::addColumn<bool>("manual");
    QTest::newRow("system clock") << false;
    QTest::newRow("manual clock") << true;
}

void TestClock::bellEndsWaitUntilRearmed()
{
    QFETCH(bool, manual);
    CManualClock manualClock;
    const CClock &clock = manual ? static_cast<const CClock &>(manualClock) : *CClock::System();

    CWakeBell bell;
    bell.Ring();  // rung before the wait: it ends at once
    QVERIFY(!clock.WaitFor(50000, bell));
    bell.Rearm();
    QVERIFY(clock.WaitFor(0, bell));

    // Rung from another thread while a long wait is in progress.
    std::atomic<bool> waiting{false};
    std::atomic<bool> result{true};
    std::thread waiter([&] {
        waiting = true;
        result = clock.WaitFor(50000, bell);
    });
    QTRY_VERIFY(waiting.load());
    if (manual)
        QTRY_COMPARE(manualClock.Waiting(), 1);
    QElapsedTimer t;
    t.start();
    bell.Ring();
    waiter.join();
    QVERIFY(!result.load());
    QVERIFY(t.elapsed() < 5000);
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
