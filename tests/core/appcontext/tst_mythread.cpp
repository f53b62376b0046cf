#include "core/appcontext/MyThread.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <cstdio>

namespace {

struct Work
{
    std::atomic<int> calls{0};
    std::atomic<int> ticks{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> returned{false};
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
    void destroyingStubbornThreadEndsTheProcess();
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

void TestMyThread::destroyingStubbornThreadEndsTheProcess()
{
    // Its owner would free what the function uses: after the bounded join
    // the process ends with the reason, and the thread is never killed
    // under its locks. Run in a child, which this ends.
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--destroy-stubborn")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY2(output.contains("the stubborn thread is destroyed while its function still runs"), output.constData());
    QVERIFY2(output.contains("did not end within its join bound (50 ms)"), output.constData());
    QVERIFY(!output.contains("not reached"));
}

void TestMyThread::sleepWaits()
{
    QElapsedTimer timer;
    timer.start();
    CMyThread::Sleep(20);
    QVERIFY(timer.elapsed() >= 19);
    CMyThread::Sleep(-5);   // no wait, no wrap-around to a huge sleep
    QVERIFY(timer.elapsed() < 2000);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--destroy-stubborn") == 0) {
        Work work;
        auto *thread = new CMyThread;
        thread->setObjectName(QStringLiteral("stubborn"));
        thread->SetStopTimeout(50);
        thread->SetThreadFunc(StubbornLoop, &work);
        thread->start(QThread::InheritPriority);
        while (work.ticks == 0)
            CMyThread::Sleep(1);
        delete thread;
        std::puts("not reached");
        return 0;
    }
    TestMyThread test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mythread.moc"
