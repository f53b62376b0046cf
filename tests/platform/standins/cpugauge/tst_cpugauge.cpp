// The CPU-load gauge: load from the counters of two readings, /proc/stat's
// format, and no reading once StopGetInfo has returned.
#include "platform/standins/cpugauge/CpuGauge.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestCpuGauge : public QObject
{
    Q_OBJECT
private slots:
    void loadOfAnInterval();
    void readsProcStatFormat_data();
    void readsProcStatFormat();
    void noReadingAfterStop();
};

// Four readings make three intervals. The first gives busy 150-100=50 of total 1200-1000=200, so
// 25. The second gives 0 of 0, so no load is sent. The third gives 350-150=200 of 1400-1200=200,
// so 100. That is why the spy expects exactly two signals.
void TestCpuGauge::loadOfAnInterval()
{
    CCpuGauge gauge;
    QList<CPU_TIMES> readings{{100, 1000}, {150, 1200}, {150, 1200}, {350, 1400}};
    int index = 0;
    // The lambda captures readings and index by reference and returns false once all four are
    // used, so the gauge never reads past the list.
    gauge.SetSource([&](CPU_TIMES *times) {
        if (index >= readings.size())
            return false;
        *times = readings.at(index++);
        return true;
    });
    // A 10 ms interval keeps the test short. QTRY_COMPARE spins the event loop, which lets the
    // gauge's interval fire while the test waits.
    gauge.SetInterval(10);
    QSignalSpy loads(&gauge, &GetCPURate::sig_loadChanged);
    QTRY_COMPARE(loads.count(), 2);
    QCOMPARE(loads.at(0).at(0).toInt(), 25);    // 50 of 200
    QCOMPARE(loads.at(1).at(0).toInt(), 100);   // 200 of 200
    // Load() holds the value of the last interval that produced one, not of the empty interval
    // before it.
    QCOMPARE(gauge.Load(), 100);
    // An interval without time passing gives no load and no division by zero.
    QCOMPARE(index, 4);
}

// Busy counts every field but the fourth and fifth. In the ten-field row that is 10+2+8+1+2+2=25,
// and the total is all fields, 100. In the four-field row busy is 1+2+3=6 and the total is 10.
void TestCpuGauge::readsProcStatFormat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("busy");
    QTest::addColumn<quint64>("total");
    QTest::newRow("ten fields") << QByteArray("cpu  10 2 8 70 5 1 2 2 0 0\ncpu0 1 1 1 1\n") << true
                                << quint64(25) << quint64(100);
    QTest::newRow("four fields") << QByteArray("cpu 1 2 3 4\n") << true << quint64(6) << quint64(10);
    // Only the aggregate "cpu" line is read, so a file with only a per-CPU line fails.
    QTest::newRow("per-cpu line only") << QByteArray("cpu0 1 2 3 4\n") << false << quint64(0) << quint64(0);
    QTest::newRow("not numbers") << QByteArray("cpu a b c d\n") << false << quint64(0) << quint64(0);
    QTest::newRow("empty") << QByteArray() << false << quint64(0) << quint64(0);
}

// Each row's text is written to a file in a temporary directory, so ReadProcStat parses it exactly
// as it would parse the real file.
void TestCpuGauge::readsProcStatFormat()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("stat")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    CPU_TIMES times;
    QCOMPARE(GetCPURate::ReadProcStat(file.fileName(), &times), ok);
    // busy and total are fetched only for rows that parse, since the failing rows carry zeros that
    // mean nothing.
    if (ok) {
        QFETCH(quint64, busy);
        QFETCH(quint64, total);
        QCOMPARE(times.busy, busy);
        QCOMPARE(times.total, total);
    }
    // A path that does not exist fails instead of giving zeros.
    QVERIFY(!GetCPURate::ReadProcStat(dir.filePath(QStringLiteral("missing")), &times));
    // The system's own file reads.
    QVERIFY(GetCPURate::ReadProcStat(QStringLiteral("/proc/stat"), &times));
}

// Each read advances the clock by 100, with busy always half of it, so every interval the gauge
// sees is valid.
void TestCpuGauge::noReadingAfterStop()
{
    CCpuGauge gauge;
    int reads = 0;
    quint64 clock = 0;
    gauge.SetSource([&](CPU_TIMES *times) {
        ++reads;
        clock += 100;
        *times = {clock / 2, clock};
        return true;
    });
    gauge.SetInterval(10);
    QTRY_VERIFY(reads >= 2);
    gauge.StopGetInfo();
    QVERIFY(gauge.IsStopped());
    const int readsAtStop = reads;
    // Several intervals later (a marker queued behind them), nothing more.
    bool marker = false;
    // 60 ms covers several 10 ms intervals. Any read queued in that time would show up as a change
    // in reads.
    QTimer::singleShot(60, this, [&] { marker = true; });
    QTRY_VERIFY(marker);
    QCOMPARE(reads, readsAtStop);
    // A second SetInterval is checked over 30 ms to show that a stopped gauge stays stopped.
    gauge.SetInterval(10);   // does not restart a stopped gauge
    QTimer::singleShot(30, this, [&] { marker = false; });
    QTRY_VERIFY(!marker);
    QCOMPARE(reads, readsAtStop);
}

QTEST_MAIN(TestCpuGauge)
#include "tst_cpugauge.moc"
