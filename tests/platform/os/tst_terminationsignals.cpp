// SIGTERM and SIGINT become a close request on the watcher's thread; one
// watcher at a time; the earlier handlers come back with its end.
#include "platform/os/TerminationSignals.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <csignal>

namespace {
std::atomic<int> g_earlier{0};
void EarlierHandler(int)
{
    ++g_earlier;
}
} // namespace

class TestTerminationSignals : public QObject
{
    Q_OBJECT
private slots:
    void signalsBecomeRequests();
};

void TestTerminationSignals::signalsBecomeRequests()
{
    std::signal(SIGTERM, EarlierHandler);
    {
        CTerminationSignals watcher;
        QVERIFY(watcher.IsInstalled());
        CTerminationSignals second;
        QVERIFY(!second.IsInstalled());
        QSignalSpy requests(&watcher, &CTerminationSignals::sig_terminationRequested);
        raise(SIGTERM);
        QTRY_COMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).toInt(), SIGTERM);
        raise(SIGINT);
        QTRY_COMPARE(requests.count(), 2);
        QCOMPARE(requests.at(1).at(0).toInt(), SIGINT);
        QCOMPARE(g_earlier.load(), 0);
    }
    raise(SIGTERM);
    QCOMPARE(g_earlier.load(), 1);
    // A new watcher can be made once the first has gone.
    CTerminationSignals again;
    QVERIFY(again.IsInstalled());
    std::signal(SIGTERM, SIG_DFL);
}

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
