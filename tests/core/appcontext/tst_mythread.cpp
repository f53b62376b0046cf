/*
 * Tests CMyThread, a QThread that runs a function with a void* argument set through SetThreadFunc.
 * The function runs once on the new thread, and a start with no function finishes at once.
 * Destroying a running thread raises StopRequested for the function and waits at most the stop
 * timeout. If the function has not returned by then, it logs a critical message and the loop does
 * not keep running.
 */
#include "core/appcontext/MyThread.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>

namespace {

// Work is shared between the test and the worker, so the fields both threads touch are atomics.
struct Work
{
    std::atomic<int> calls{0};
    std::atomic<int> ticks{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> returned{false};
    // ranOn is written on the worker and read only after wait has returned.
    QThread *ranOn = nullptr;
};

int RecordCall(void *arg)
{
    if (!arg)
        return 0;
    auto *work = static_cast<Work *>(arg);
    work->ranOn = QThread::currentThread();
    ++work->calls;
    return 0;
}

// A loop that honours the destructor's request.
int PoliteLoop(void *arg)
{
    auto *work = static_cast<Work *>(arg);
    // Two ways out: the owner's flag, or the request the destructor raises.
    while (!work->stop && !CMyThread::StopRequested()) {
        ++work->ticks;
        CMyThread::Sleep(1);
    }
    work->returned = true;
    return 0;
}

// A loop that only listens to its owner's flag.
int StubbornLoop(void *arg)
{
    auto *work = static_cast<Work *>(arg);
    // StopRequested is never consulted, so only work.stop ends this loop, and
    // destroyingStubbornThreadIsBounded never sets it.
    while (!work->stop) {
        ++work->ticks;
        CMyThread::Sleep(2);
    }
    return 0;
}

} // namespace

class TestMyThread : public QObject
{
    Q_OBJECT
private slots:
    void runsStoredFunctionOnItsThread();
    void startWithoutFunctionFinishesAtOnce();
    void ownerStopsAndWaits();
    void destroyingRunningThreadStopsIt();
    void destroyingStubbornThreadIsBounded();
    void sleepWaits();
};

void TestMyThread::runsStoredFunctionOnItsThread()
{
    Work work;
    CMyThread thread;
    thread.SetThreadFunc(RecordCall, &work);
    thread.start(QThread::InheritPriority);
    QVERIFY(thread.wait(5000));
    QCOMPARE(work.calls.load(), 1);
    QCOMPARE(work.ranOn, static_cast<QThread *>(&thread));
}

void TestMyThread::startWithoutFunctionFinishesAtOnce()
{
    CMyThread thread;
    thread.start(QThread::InheritPriority);
    QVERIFY(thread.wait(5000));
    QVERIFY(thread.isFinished());
}

void TestMyThread::ownerStopsAndWaits()
{
    Work work;
    CMyThread thread;
    thread.SetThreadFunc(PoliteLoop, &work);
    thread.start(QThread::InheritPriority);
    QTRY_VERIFY_WITH_TIMEOUT(work.ticks > 0, 5000);
    work.stop = true;
    QVERIFY(thread.wait(5000));
}

void TestMyThread::destroyingRunningThreadStopsIt()
{
    Work work;
    auto *thread = new CMyThread;
    thread->SetThreadFunc(PoliteLoop, &work);
    thread->start(QThread::InheritPriority);
    QTRY_VERIFY_WITH_TIMEOUT(work.ticks > 0, 5000);
    // Must not abort the process nor leave the loop running: the loop sees
    // the request and returns by itself before the thread object goes.
    delete thread;
    QVERIFY(work.returned.load());
}

void TestMyThread::destroyingStubbornThreadIsBounded()
{
    Work work;
    auto *thread = new CMyThread;
    // 50 ms bounds how long the destructor waits before it gives up.
    thread->SetStopTimeout(50);
    thread->SetThreadFunc(StubbornLoop, &work);
    thread->start(QThread::InheritPriority);
    QTRY_VERIFY_WITH_TIMEOUT(work.ticks > 0, 5000);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("CMyThread destroyed while its function still runs"));
    QElapsedTimer timer;
    timer.start();
    delete thread;
    QVERIFY(timer.elapsed() < 2000);
    // The tick count is unchanged 20 ms after the delete, so the loop no longer runs.
    const int ticks = work.ticks;
    QTest::qSleep(20);
    QCOMPARE(work.ticks.load(), ticks);
}

void TestMyThread::sleepWaits()
{
    QElapsedTimer timer;
    timer.start();
    CMyThread::Sleep(20);
    QVERIFY(timer.elapsed() >= 19);
    // A negative time must return at once.
    CMyThread::Sleep(-5);   // no wait, no wrap-around to a huge sleep
    QVERIFY(timer.elapsed() < 2000);
}

QTEST_GUILESS_MAIN(TestMyThread)
#include "tst_mythread.moc"
