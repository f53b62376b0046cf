/*
 * Checks the main window's tab bar and its side duties through the free function VisibleTabs, the
 * CDailyTimeCheck class and a CMainWidget built from MAIN_WIDGET_SERVICES. Each widget test swaps
 * out services so that the test alone drives behaviour: device start-up, the question box, the
 * clock, the message poster, the loop exit and page factories. Tab visibility is compared as a
 * six-character string of 1s and 0s in tab order. Several tests share the CDataCenter singleton,
 * so user names, rights and recording flags set in one test are put back where a later step
 * depends on them.
 */
#include "core/datacenter/DataCenter.h"
#include "core/util/Clock.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"

#include "core/appcontext/AppContext.h"

#include <QLineEdit>
#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Registers QList<int> with the meta-type system so it can serve as a QTest data column.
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
    void frameTabsAndPages();
    void sidePanelRightAndFullScreen();
    void stopRecordings();
    void closeButton();
    void windowSystemCloseRunsTheCloseDown();
};

namespace {

// Builds the same 1/0 string as the tabsByUser rows, one character per tab index below TAB_COUNT.
// isVisibleTo(&w) judges visibility relative to the widget, so the result holds even though the
// window is never shown.
QString VisibleTabsOf(CMainWidget &w)
{
    QString got;
    for (int i = 0; i < TAB_COUNT; ++i)
        got += w.TabButton(i)->isVisibleTo(&w) ? QLatin1Char('1') : QLatin1Char('0');
    return got;
}

// Services shared by most widget tests: device services stay off and every question is answered
// with 1, so no dialog can block a test.
MAIN_WIDGET_SERVICES Quiet()
{
    MAIN_WIDGET_SERVICES services;
    services.startDeviceServices = false;
    services.ask = [](const QString &, const QString &) { return 1; };
    return services;
}

} // namespace

// Rights are bit numbers handed to the predicate. By the rows, admin sees every tab whatever the
// bits. For anyone else, Monitor and System always show, right 1 opens Playback and right 4 opens
// Device. Any of rights 0, 3, 6 or 7 opens Business, and rights 2 and 5 open nothing. Personnel
// stays hidden even with all eight rights.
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

// Turns the bools from VisibleTabs into the same string; the lambda answers whether right n is
// held by looking it up in the row's list.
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

// Bit 0 of the mask switches the check on, and bits 1 to 7 pick Monday to Sunday. So 0x05 is on
// plus bit 2, Tuesday; 0x04 names Tuesday but is off; 0x01 is on with no day.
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

// Each day gets a fresh CDailyTimeCheck, so a check already made on one day cannot suppress the
// next. The probe time is 500 ms into the check second.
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

// Walks one check across the Tuesday 12:00:00 boundary. A millisecond before is not due, and a
// moment inside 12:00:00 is due once. A fresh check that first looks at 12:00:01 is not due, so a
// missed second is not made up.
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

// Three devices are stored, device 2 with a login handle of 0. The manual clock sits inside the
// Tuesday check second, so the first run reports 2 devices and the repeat within the same second
// reports 0.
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

// The device page factory counts its calls, so made shows whether the page is built once and
// reused. The QLineEdit it returns carries text as visible state.
void TestMainTabs::frameTabsAndPages()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetUserName(QStringLiteral("admin"));
    int made = 0;
    MAIN_WIDGET_SERVICES services = Quiet();
    services.pages[PAGE_DEVICE] = [&made](CMainWidget *w) {
        ++made;
        return new QLineEdit(w);
    };
    CMainWidget w(nullptr, services);
    QCOMPARE(VisibleTabsOf(w), QStringLiteral("111111"));
    QVERIFY(w.TabButton(TAB_MONITOR)->isChecked());
    QVERIFY(w.CurrentCenterPage());
    // Kept as the monitor grid, so later steps can check that coming back shows this same widget
    // and not a new one.
    QWidget *live = w.CurrentCenterPage();

    // A user with right 7 only.
    dc->SetUserName(QStringLiteral("bob"));
    // A non-admin name with UserPower bit 7 matches the "e-map alone" row. ApplyRights is called
    // after each change so the tab bar follows it.
    dc->GetUserInfo()->UserPower = 1 << 7;
    w.ApplyRights();
    QCOMPARE(VisibleTabsOf(w), QStringLiteral("100011"));
    dc->GetUserInfo()->UserPower = 0;
    w.ApplyRights();
    QCOMPARE(VisibleTabsOf(w), QStringLiteral("100001"));
    dc->SetUserName(QStringLiteral("admin"));

    // Device twice: one page that keeps its state.
    w.TabButton(TAB_DEVICE)->click();
    auto *page = qobject_cast<QLineEdit *>(w.CurrentCenterPage());
    QVERIFY(page);
    page->setText(QStringLiteral("kept"));
    QVERIFY(w.TabButton(TAB_DEVICE)->isChecked());
    QVERIFY(!w.TabButton(TAB_MONITOR)->isChecked());
    // While Device is shown the option panel is hidden; it returns together with the monitor grid.
    QVERIFY(w.OptionWidget()->isHidden());
    w.TabButton(TAB_MONITOR)->click();
    QCOMPARE(w.CurrentCenterPage(), live);
    QVERIFY(!w.OptionWidget()->isHidden());
    w.TabButton(TAB_DEVICE)->click();
    // The factory ran once across both visits, and the text typed on the first visit is still
    // there.
    QCOMPARE(made, 1);
    QCOMPARE(w.CurrentCenterPage(), static_cast<QWidget *>(page));
    QCOMPARE(page->text(), QStringLiteral("kept"));

    // Playback is a separate window: Monitor stays checked, the grid stays.
    w.TabButton(TAB_MONITOR)->click();
    w.TabButton(TAB_PLAYBACK)->click();
    QVERIFY(w.TabButton(TAB_MONITOR)->isChecked());
    QCOMPARE(w.CurrentCenterPage(), live);
    QCOMPARE(w.CurrentTabButton(), w.TabButton(TAB_MONITOR));

    // slot_ChangePage: 3 chooses the device page; 6 only shows the top bar.
    w.slot_ChangePage(TAB_DEVICE);
    QCOMPARE(w.CurrentCenterPage(), static_cast<QWidget *>(page));
    w.TopWidget()->hide();
    w.slot_ChangePage(6);
    QVERIFY(!w.TopWidget()->isHidden());
    QCOMPARE(w.CurrentCenterPage(), static_cast<QWidget *>(page));
    QVERIFY(w.TabButton(TAB_DEVICE)->isChecked());
}

// With nLeftRight 0 the option panel comes before the centre in the body layout, and with 1 it
// comes after. In the second case the full-screen button also sits right after the TAB_COUNT tab
// buttons in the tab layout. nOemType is 1 in both runs.
void TestMainTabs::sidePanelRightAndFullScreen()
{
    CAppContext ctx(QCoreApplication::applicationDirPath());
    for (int leftright : {0, 1}) {
        ctx.nLeftRight = leftright;
        ctx.nOemType = 1;
        MAIN_WIDGET_SERVICES services = Quiet();
        services.context = &ctx;
        CMainWidget w(nullptr, services);
        const int side = w.BodyLayout()->indexOf(w.OptionWidget());
        const int centre = w.BodyLayout()->indexOf(w.CenterWidget());
        QCOMPARE(side < centre, leftright == 0);
        QCOMPARE(w.TabLayout()->indexOf(w.FullScreenButton()) == TAB_COUNT, leftright == 1);
    }
}

// The poster stands in for the device layer and records each CMD_STOP_RECORD as "device:channel".
// With two recording channels, every second post ends a round. In round 2 it clears both flags as
// if the files were reported closed, so the first real stop posts two rounds of two.
void TestMainTabs::stopRecordings()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    auto clock = std::make_shared<CManualClock>(1000000);
    QStringList posted;
    int rounds = 0;
    bool closeFiles = true;
    MAIN_WIDGET_SERVICES services = Quiet();
    services.clock = clock;
    services.recordingsWaitMs = 3000;
    services.poster = [&](PROCESS_MSG &msg) {
        if (msg.nCommand != CMD_STOP_RECORD)
            return 0;
        posted << QStringLiteral("%1:%2").arg(msg.nDeviceId).arg(msg.nChannel);
        if (posted.size() % 2 == 0) {
            ++rounds;
            // The second round's answers report both files closed.
            if (rounds == 2 && closeFiles) {
                dc->SetChannelRecording("1:0", false);
                dc->SetChannelRecording("2:3", false);
            }
        }
        return 0;
    };
    CMainWidget w(nullptr, services);
    // Time runs while the window waits (it keeps handling events).
    QTimer tick;
    // The 1 ms timer moves the manual clock 250 ms per tick while StopAllRecordings waits and
    // handles events. The 3000 ms bound is therefore reached after only a few real milliseconds.
    QObject::connect(&tick, &QTimer::timeout, [&clock] { clock->AdvanceMs(250); });
    tick.start(1);

    // None recording: no request, no wait.
    QVERIFY(w.StopAllRecordings());
    QVERIFY(posted.isEmpty());

    dc->SetChannelRecording("1:0", true);
    dc->SetChannelRecording("2:3", true);
    // Channel 5:1 is marked not recording, so it never appears among the stop requests.
    dc->SetChannelRecording("5:1", false);
    QVERIFY(w.StopAllRecordings());
    QCOMPARE(posted, (QStringList{"1:0", "2:3", "1:0", "2:3"}));

    // A file that never closes ends at the bound.
    posted.clear();
    rounds = 0;
    closeFiles = false;
    dc->SetChannelRecording("1:0", true);
    dc->SetChannelRecording("2:3", true);
    // With closeFiles false the flags stay set and StopAllRecordings returns false at the bound.
    // The flags are then cleared by hand so the shared data center carries none into later tests.
    QVERIFY(!w.StopAllRecordings());
    QCOMPARE(posted.size(), 6);  // at 0 s, 1 s and 2 s of the 3 s bound
    dc->SetChannelRecording("1:0", false);
    dc->SetChannelRecording("2:3", false);
}

// ask returns answer, and exitLoop records exit codes instead of ending an event loop. Answer 0
// acts as cancel, and answer 1 closes with exit code 0.
void TestMainTabs::closeButton()
{
    int answer = 0;
    QList<int> exits;
    MAIN_WIDGET_SERVICES services = Quiet();
    services.ask = [&answer](const QString &, const QString &) { return answer; };
    services.exitLoop = [&exits](int code) { exits << code; };
    CMainWidget w(nullptr, services);
    w.show();
    // Cancel changes nothing.
    w.on_closeBtn_clicked();
    QVERIFY(w.isVisible());
    QVERIFY(exits.isEmpty());
    // A log-out: no question, the loop ends with the restart code.
    w.on_closeBtn_clicked(true, false);
    QVERIFY(!w.isVisible());
    QCOMPARE(exits, QList<int>{EXIT_CODE_RESTART});
    QVERIFY(w.Context()->bRestartAfterClose.load());
    // The flag is cleared by hand before the confirmed close below.
    w.Context()->bRestartAfterClose = false;
    w.show();
    answer = 1;
    w.on_closeBtn_clicked();
    QCOMPARE(exits, (QList<int>{EXIT_CODE_RESTART, 0}));
}

// A close of the window system (and a termination signal, which the client
// turns into one) runs the close button's close-down without its question:
// the recordings are stopped before the window goes.
void TestMainTabs::windowSystemCloseRunsTheCloseDown()
{
    // Questions are counted so the test can show none is asked. The poster marks each stopped
    // channel closed at once, so the close-down's wait ends after the first round.
    CDataCenter *dc = CDataCenter::GetInstance();
    int questions = 0;
    QList<int> exits;
    QStringList stops;
    MAIN_WIDGET_SERVICES services = Quiet();
    services.ask = [&questions](const QString &, const QString &) { return ++questions, 1; };
    services.exitLoop = [&exits](int code) { exits << code; };
    services.poster = [&](PROCESS_MSG &msg) {
        if (msg.nCommand == CMD_STOP_RECORD) {
            const QString key = QStringLiteral("%1:%2").arg(msg.nDeviceId).arg(msg.nChannel);
            stops << key;
            dc->SetChannelRecording(key.toStdString(), false);  // the file is reported closed
        }
        return 0;
    };
    CMainWidget w(nullptr, services);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    dc->SetChannelRecording("4:2", true);

    // close() refuses and nothing is stopped yet; QTRY_VERIFY then handles events until the
    // close-down has hidden the window.
    QVERIFY(!w.close());   // held back until the close-down has run
    QVERIFY(w.isVisible());
    QVERIFY(stops.isEmpty());
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(stops, QStringList{"4:2"});
    QCOMPARE(exits, QList<int>{0});
    QCOMPARE(questions, 0);
    QVERIFY(!w.Context()->bRestartAfterClose.load());
}

// QTEST_MAIN supplies main and the application object the widgets need. The moc include is
// required because TestMainTabs declares Q_OBJECT in this .cpp file.
QTEST_MAIN(TestMainTabs)
#include "tst_maintabs.moc"
