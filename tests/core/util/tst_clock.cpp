#include "core/util/Clock.h"

#include <QtTest>

#include <thread>

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void manualClockWaitEndsWhenTimeIsReached();
    void stopEndsEveryWait();
    void systemClockWaitsRealTime();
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
    QTRY_VERIFY(startedAt.load() >= 0);
    // Moves in steps until the wait ends: it must not end before its time.
    while (endedAt.load() < 0) {
        clock.AdvanceMs(500);
        QTest::qWait(1);
    }
    waiter.join();
    QVERIFY(result.load());
    QVERIFY(endedAt.load() >= startedAt.load() + 10000);
    QVERIFY(endedAt.load() <= startedAt.load() + 10000 + 20 * 500);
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

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
