#include "core/datacenter/DataCenter.h"
#include "core/util/Clock.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"

#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(QList<int>)

class TestMainTabs : public QObject
{
    Q_OBJECT
private slots:
    void tabsByUser_data();
    void tabsByUser();
    void timeCheckDays_data();
    void timeCheckDays();
    void timeCheckSecond();
    void timeCheckTellsLoggedInDevices();
};

void TestMainTabs::tabsByUser_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QList<int>>("rights");
    // Monitor, Playback, Personnel, Device, Business, System
    QTest::addColumn<QString>("visible");
    QTest::newRow("admin without bits") << true << QList<int>{} << "111111";
    QTest::newRow("admin with bits") << true << QList<int>{1, 4} << "111111";
    QTest::newRow("no rights") << false << QList<int>{} << "100001";
    QTest::newRow("playback") << false << QList<int>{1} << "110001";
    QTest::newRow("device") << false << QList<int>{4} << "100101";
    QTest::newRow("e-map alone") << false << QList<int>{7} << "100011";
    QTest::newRow("plan") << false << QList<int>{0} << "100011";
    QTest::newRow("backup") << false << QList<int>{3} << "100011";
    QTest::newRow("linkage") << false << QList<int>{6} << "100011";
    QTest::newRow("decoder control only") << false << QList<int>{2, 5} << "100001";
    QTest::newRow("all") << false << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << "110111";
}

void TestMainTabs::tabsByUser()
{
    QFETCH(bool, admin);
    QFETCH(QList<int>, rights);
    QFETCH(QString, visible);
    const auto tabs = VisibleTabs(admin, [&rights](int n) { return rights.contains(n); });
    QString got;
    for (bool b : tabs)
        got += b ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, visible);
}

void TestMainTabs::timeCheckDays_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("days"); // Monday .. Sunday
    QTest::newRow("0x05 Tuesday") << 0x05 << "0100000";
    QTest::newRow("0x04 off") << 0x04 << "0000000";
    QTest::newRow("every day") << 0xff << "1111111";
    QTest::newRow("Sunday") << 0x81 << "0000001";
    QTest::newRow("switched on, no day") << 0x01 << "0000000";
}

void TestMainTabs::timeCheckDays()
{
    QFETCH(int, mask);
    QFETCH(QString, days);
    TIME_CHECK_CONFIG config;
    config.nDayMask = mask;
    config.tmCheckTime = QTime(12, 0, 0);
    // 2024-01-01 was a Monday.
    QString got;
    for (int d = 0; d < 7; ++d) {
        CDailyTimeCheck check;
        got += check.IsDue(QDateTime(QDate(2024, 1, 1).addDays(d), QTime(12, 0, 0, 500)), config) ? '1' : '0';
    }
    QCOMPARE(got, days);
}

void TestMainTabs::timeCheckSecond()
{
    TIME_CHECK_CONFIG config;
    config.nDayMask = 0x05;
    config.tmCheckTime = QTime(12, 0, 0);
    const QDate tuesday(2024, 1, 2);
    CDailyTimeCheck check;
    QVERIFY(!check.IsDue(QDateTime(tuesday, QTime(11, 59, 59, 999)), config));
    QVERIFY(check.IsDue(QDateTime(tuesday, QTime(12, 0, 0, 700)), config));
    // A second tick within the same second does not check again.
    QVERIFY(!check.IsDue(QDateTime(tuesday, QTime(12, 0, 0, 900)), config));
    CDailyTimeCheck late;
    QVERIFY(!late.IsDue(QDateTime(tuesday, QTime(12, 0, 1, 100)), config));
    // The next enabled day checks again.
    QVERIFY(check.IsDue(QDateTime(tuesday.addDays(7), QTime(12, 0, 0, 10)), config));
}

void TestMainTabs::timeCheckTellsLoggedInDevices()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    for (int i = 1; i <= 3; ++i) {
        DEVICE_INFO device;
        device.nID = i;
        device.lLoginHandle = i == 2 ? 0 : 100 + i;
        QVERIFY(dc->StoreDevice(device));
    }
    dc->GetConfig().timeCheck.nDayMask = 0x05;
    dc->GetConfig().timeCheck.tmCheckTime = QTime(12, 0, 0);

    auto clock = std::make_shared<CManualClock>(QDateTime(QDate(2024, 1, 2), QTime(12, 0, 0, 700)).toMSecsSinceEpoch());
    MAIN_WIDGET_SERVICES services;
    services.startDeviceServices = false;
    services.clock = clock;
    auto main = std::make_unique<CMainWidget>(nullptr, services);
    QCOMPARE(main->RunTimeCheck(), 2);
    QCOMPARE(main->RunTimeCheck(), 0);
    main.reset();
}

QTEST_MAIN(TestMainTabs)
#include "tst_maintabs.moc"
