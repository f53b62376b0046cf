// The monitor-plan runner on an injected clock: channel tours on time,
// operator panes left alone, close-first, the project entry in force, and
// the release of the task's panes when it stops. The window actions go
// through the live-video front (a tap in front of its posts).

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "mainwindow/plans/MonitorProject.h"
#include "support/FrontTestSupport.h"
#include "support/PlanRunnerWait.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtTest>

#include <memory>

using fronttest::CPostTap;

namespace {

// Registered in initTestCase. Every task channel in these tests uses this device.
constexpr int kDevice = 31;

using plantest::WaitSteps;

} // namespace

class TestMonitorProject : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void toursOnTime();
    void closeFirstAndStopRelease();
    void chooseEntry_data();
    void chooseEntry();
    void projectEntryInForce();

private:
    // Advances the clock one second at a time, each time until the runner
    // has carried out the step, and returns the open calls per second.
    void RunSeconds(CProcessMonitorProject &runner, int seconds);
    QList<int> OpenedChannels(int window);

    CAppContext *m_ctx = nullptr;
    // Shared by the front and the handler. Tests move time only through it, so tours advance
    // exactly when a test says.
    std::shared_ptr<CManualClock> m_clock;
    // Receives the front's posts, so tests read which window actions were sent and in what order.
    CPostTap m_tap;
    std::unique_ptr<CRealPlayHandle> m_front;
    std::unique_ptr<CProjectCommandHandler> m_handler;
};

void TestMonitorProject::initTestCase()
{
    m_ctx = CAppContext::Instance();
    m_clock = std::make_shared<CManualClock>(QDateTime(QDate(2026, 1, 5), QTime(7, 0)).toMSecsSinceEpoch());
    LIVE_FRONT_SERVICES live;
    live.context = m_ctx;
    live.clock = m_clock;
    live.poster = m_tap.Poster();
    m_front = std::make_unique<CRealPlayHandle>(live);
    // Handed the front through a raw pointer, so it must be destroyed before m_front (see
    // cleanupTestCase).
    m_handler = std::make_unique<CProjectCommandHandler>(m_ctx, m_front.get(), m_clock);
    DEVICE_INFO d;
    d.nID = kDevice;
    d.nTotalChannel = 16;
    d.lLoginHandle = 9;
    CopyFixedText(d.szAddress, "10.9.0.1");
    CDataCenter::GetInstance()->StoreDevice(d);
    // The device is marked logged in with handle 9 before any task refers to its channels.
    CDataCenter::GetInstance()->SetDeviceLoginHandle(kDevice, 9);
    CDataCenter::GetInstance()->SetDeviceState(kDevice, DEVICE_STATE_LOGGED_IN);
}

void TestMonitorProject::init()
{
    // Every pane record is reset and the tap emptied. The operator pane of one test cannot leak
    // into another, and OpenedChannels sees only this test's posts.
    for (int i = 0; i < CAppContext::LIVE_WINDOWS; ++i)
        m_ctx->GetWindow(i)->Reset();
    m_tap.Clear();
}

void TestMonitorProject::cleanupTestCase()
{
    // The runner is stopped before the handler and then the front it posts through are destroyed.
    m_handler->Runner().Stop();
    m_handler.reset();
    m_front.reset();
}

void TestMonitorProject::RunSeconds(CProcessMonitorProject &runner, int seconds)
{
    for (int s = 0; s < seconds; ++s) {
        // Read before advancing, so WaitSteps waits for the step caused by this second. Without
        // it, checks could run before the runner acted.
        const int steps = runner.StepCount();
        m_clock->AdvanceMs(1000);
        QVERIFY(WaitSteps(runner, steps + 1));
    }
}

QList<int> TestMonitorProject::OpenedChannels(int window)
{
    QList<int> channels;
    // Keeps only opens for this window, in posting order, so the list is the tour sequence.
    for (const PROCESS_MSG &m : m_tap.Of(CMD_OPEN_VIDEO)) {
        const OpenVideoMsg o = OpenVideoMsg::From(m);
        if (o.windowIndex == window)
            channels << o.channel;
    }
    return channels;
}

void TestMonitorProject::toursOnTime()
{
    XMLTask task(1, "tour", 2);
    task.CreateWindows(2);
    task.GetWindow(0)->AddChannel(kDevice, 1, 1, 10, -1);  // A, 10 s
    task.GetWindow(0)->AddChannel(kDevice, 2, 1, 20, -1);  // B, 20 s
    task.GetWindow(1)->AddChannel(kDevice, 3, 1, 10, -1);
    // Pane 1 is the operator's.
    CPlayWndInfo *op = m_ctx->GetWindow(1);
    op->nState = 1, op->nOpenPurpose = 1, op->nDeviceId = kDevice, op->nChannel = 9;

    CProcessMonitorProject &runner = m_handler->Runner();
    runner.SetTask(&task, false);
    runner.Start();
    // The first step runs on Start without advancing the clock and opens A at once.
    QVERIFY(WaitSteps(runner, 1));
    QCOMPARE(OpenedChannels(0), (QList<int>{1}));
    QCOMPARE(m_ctx->GetWindow(0)->nOpenPurpose, 3);
    // Nine seconds: A's 10 s stay is not over. B opens at 10 s and stays 20 s, so A returns at 30
    // s.
    RunSeconds(runner, 9);
    QCOMPARE(OpenedChannels(0), (QList<int>{1}));
    RunSeconds(runner, 1);   // 10 s: B
    QCOMPARE(OpenedChannels(0), (QList<int>{1, 2}));
    QCOMPARE(m_ctx->GetWindow(0)->nChannel, 2);
    RunSeconds(runner, 19);
    QCOMPARE(OpenedChannels(0), (QList<int>{1, 2}));
    RunSeconds(runner, 1);   // 30 s: A again
    QCOMPARE(OpenedChannels(0), (QList<int>{1, 2, 1}));
    // The operator's pane was never touched.
    QVERIFY(OpenedChannels(1).isEmpty());
    for (const PROCESS_MSG &m : m_tap.Of(CMD_CLOSE_VIDEO_BY_WND))
        QVERIFY(CloseVideoByWndMsg::From(m).windowNumber != 1);
    QCOMPARE(op->nChannel, 9);
    runner.Stop();
    QVERIFY(!runner.isRunning());
    // Stop also drops the task, not only the thread.
    QVERIFY(!runner.HasTask());
}

void TestMonitorProject::closeFirstAndStopRelease()
{
    XMLTask task(2, "three", 3);
    task.CreateWindows(3);
    task.GetWindow(0)->AddChannel(kDevice, 4, 1, 10, -1);
    task.GetWindow(0)->AddChannel(kDevice, 5, 1, 10, -1);
    task.GetWindow(1)->AddChannel(kDevice, 6, 1, 10, -1);
    task.GetWindow(2)->AddChannel(kDevice, 7, 1, 10, -1);
    CProcessMonitorProject &runner = m_handler->Runner();
    // With the second argument true, panes 0-2 are closed before the first channels open. The next
    // checks verify this from the post order.
    runner.SetTask(&task, true);
    runner.Start();
    QVERIFY(WaitSteps(runner, runner.StepCount() + 1));
    // Panes 0-2 closed first, then the first channels opened.
    QCOMPARE(m_tap.Codes(), QStringLiteral("152 152 152 160 160 160"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(CloseVideoByWndMsg::From(m_tap.Posted()[i]).windowNumber, i);
    m_tap.Clear();
    runner.Stop();
    // Each pane closed once per channel of its list.
    QList<int> closes = {0, 0, 0};
    for (const PROCESS_MSG &m : m_tap.Of(CMD_CLOSE_VIDEO_BY_WND))
        ++closes[CloseVideoByWndMsg::From(m).windowNumber];
    QCOMPARE(closes, (QList<int>{2, 1, 1}));
    QCOMPARE(m_tap.Posted().size(), 4);
}

void TestMonitorProject::chooseEntry_data()
{
    QTest::addColumn<int>("now");
    QTest::addColumn<int>("chosen");
    // At 07:00 neither entry has begun today. Evening began 660 minutes ago (yesterday 20:00),
    // morning 1380 minutes ago, so index 1 wins. At 19:59, morning began 719 minutes ago against
    // evening's 1439, giving index 0. At 23:00, evening wins although it ended at 21:00.
    QTest::newRow("07:00") << 7 * 60 << 1;   // 20:00 began 660 minutes ago
    QTest::newRow("08:00") << 8 * 60 << 0;
    QTest::newRow("19:59") << 20 * 60 - 1 << 0;
    QTest::newRow("23:00") << 23 * 60 << 1;
}

void TestMonitorProject::chooseEntry()
{
    QFETCH(int, now);
    QFETCH(int, chosen);
    XMLItemTask morning(1, 8 * 60, 9 * 60), evening(2, 20 * 60, 21 * 60);
    // The result is an index into the list passed in.
    QCOMPARE(CProcessMonitorProject::ChooseEntry({&morning, &evening}, now), chosen);
}

void TestMonitorProject::projectEntryInForce()
{
    XMLMonitorScheme scheme;
    XMLTask *morning = scheme.CreateTask("morning", 1);
    morning->CreateWindows(1);
    morning->GetWindow(0)->AddChannel(kDevice, 11, 1, 10, -1);
    XMLTask *evening = scheme.CreateTask("evening", 1);
    evening->CreateWindows(1);
    evening->GetWindow(0)->AddChannel(kDevice, 12, 1, 10, -1);
    XMLProject project("day");
    project.AddItemTask(morning->GetId(), 8 * 60, 9 * 60);
    project.AddItemTask(evening->GetId(), 20 * 60, 21 * 60);

    // At 07:00 the most recently begun entry is the evening one, so channel 12 opens first.
    m_clock->SetDateTime(QDateTime(QDate(2026, 1, 6), QTime(7, 0)));
    CProcessMonitorProject &runner = m_handler->Runner();
    runner.SetProject(&project, &scheme);
    runner.Start();
    QVERIFY(WaitSteps(runner, runner.StepCount() + 1));
    QCOMPARE(OpenedChannels(0), (QList<int>{12}));  // the evening task runs on
    // Jumping to 08:00 starts the morning entry at the next step, which opens channel 11 in the
    // same pane.
    m_clock->SetDateTime(QDateTime(QDate(2026, 1, 6), QTime(8, 0)));
    QVERIFY(WaitSteps(runner, runner.StepCount() + 1));
    QCOMPARE(OpenedChannels(0), (QList<int>{12, 11}));
    QCOMPARE(m_ctx->GetWindow(0)->nChannel, 11);
    runner.Stop();
}

QTEST_MAIN(TestMonitorProject)
#include "tst_monitorproject.moc"
