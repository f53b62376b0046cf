// The plan runner on the real road (the main window's device services over
// the SDK stand-ins) with an injected clock: a one-channel tour pane that was
// emptied behind the runner's back shows its channel again once the pane's
// stay has passed.

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "mainwindow/plans/MonitorProject.h"
#include "support/LiveTestSupport.h"
#include "support/PlanRunnerWait.h"
#include "support/UserDeviceFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int kDevice = 1;
constexpr int kChannel = 3;

} // namespace

class TestMonitorProjectRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void emptiedPaneShowsItsChannelAgain_data();
    void emptiedPaneShowsItsChannelAgain();

private:
    void RunSeconds(int seconds);
    long long LiveStreams() const { return m_standIns.net0.counter("LiveStreams"); }
    // The live module has closed the channel and its stream has ended.
    bool Closed() const
    {
        CHANNEL_PLAY_STATE state;
        CDataCenter::GetInstance()->GetChannelPlayState(MakeChannelKey(kDevice, kChannel), &state);
        return state.state != 1 && LiveStreams() == 0;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<CManualClock> m_clock;
    std::unique_ptr<CMainWidget> m_window;
    livetest::StandIns m_standIns;
    std::unique_ptr<CVideoPane> m_pane;
    std::unique_ptr<CProjectCommandHandler> m_handler;
};

void TestMonitorProjectRoad::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QVERIFY(!testsupport::LoadUserDeviceFile(m_dir).isEmpty());
    QVERIFY(livetest::StoreDevice(kDevice, livetest::FixtureDevices()[0], "Gate Recorder"));

    m_window = std::make_unique<CMainWidget>();
    QVERIFY(m_standIns.SetUp());
    QVERIFY(livetest::LogInDirect(kDevice));
    m_pane = std::make_unique<CVideoPane>();
    m_pane->resize(352, 288);
    m_window->Context()->SetLiveWindowTarget(m_pane.get(), 0, 0);

    m_clock = std::make_shared<CManualClock>(QDateTime(QDate(2026, 4, 7), QTime(8, 0)).toMSecsSinceEpoch());
    QVERIFY(CRealPlayHandle::Instance());
    m_handler = std::make_unique<CProjectCommandHandler>(m_window->Context(), CRealPlayHandle::Instance(), m_clock);
}

void TestMonitorProjectRoad::cleanupTestCase()
{
    m_handler->Runner().Stop();
    m_handler.reset();
    m_window->CloseAllWork();
    CAppContext *ctx = m_window->Context();
    ctx->SetLiveWindowTarget(nullptr, 0, 0);
    m_window.reset();
    m_pane.reset();
    livetest::LogOutDirect(kDevice);
    PROCESS_MSG out;
    while (ctx->TakeFirstEvent(&out) == 0) {
    }
    CAppContext::DestroyInstance();
}

void TestMonitorProjectRoad::cleanup()
{
    // Stopped (panes released) also after a failed check, and the close
    // carried out by the live module, so that the next open is not taken
    // for one of a channel still open.
    m_handler->Runner().Stop();
    QVERIFY(livetest::WaitUntil([this] { return Closed(); }));
}

void TestMonitorProjectRoad::RunSeconds(int seconds)
{
    CProcessMonitorProject &runner = m_handler->Runner();
    for (int s = 0; s < seconds; ++s) {
        const int steps = runner.StepCount();
        m_clock->AdvanceMs(1000);
        QVERIFY(plantest::WaitSteps(runner, steps + 1));
    }
}

void TestMonitorProjectRoad::emptiedPaneShowsItsChannelAgain_data()
{
    QTest::addColumn<bool>("deviceClosed");
    QTest::newRow("pane closed") << false;
    QTest::newRow("every video of the device closed") << true;
}

void TestMonitorProjectRoad::emptiedPaneShowsItsChannelAgain()
{
    QFETCH(bool, deviceClosed);
    CAppContext *ctx = m_window->Context();
    const CPlayWndInfo *pane = ctx->GetWindow(0);
    CRealPlayHandle *front = CRealPlayHandle::Instance();

    XMLTask task(1, "gate", 1);
    task.CreateWindows(1);
    task.GetWindow(0)->AddChannel(kDevice, kChannel, 0, 20, -1);
    CProcessMonitorProject &runner = m_handler->Runner();
    runner.SetTask(&task, false);
    runner.Start();
    QVERIFY(plantest::WaitSteps(runner, runner.StepCount() + 1));
    QCOMPARE(pane->nOpenPurpose, int(VIDEO_WINDOW_PLAN));
    QVERIFY(livetest::WaitForPicture(m_pane.get(), "CAMA", kChannel, 0, nullptr));
    QVERIFY(livetest::WaitUntil([&] { return LiveStreams() == 1; }));

    // Its one channel stays, round after round: at 20 s its stay restarts.
    RunSeconds(20);
    QVERIFY(pane->nState == 1 && pane->IsShowing(kDevice, kChannel));

    // Emptied outside the runner: the record is reset and the stream ends.
    if (deviceClosed)
        QVERIFY(front->CloseDeviceVideos(kDevice, 0));
    else
        front->CloseVideo(0, VIDEO_WINDOW_PLAN);
    QCOMPARE(pane->nState, 0);
    QVERIFY(livetest::WaitUntil([&] { return Closed(); }));

    // An empty pane's stay is ten seconds from the last switch; then its
    // channel opens again (the record is written by the step itself).
    RunSeconds(9);
    QCOMPARE(pane->nState, 0);
    RunSeconds(1);
    QCOMPARE(pane->nState, 1);
    QVERIFY(pane->IsShowing(kDevice, kChannel));
    QCOMPARE(pane->nOpenPurpose, int(VIDEO_WINDOW_PLAN));
    QVERIFY(livetest::WaitUntil([&] { return LiveStreams() == 1; }));
    QVERIFY(livetest::WaitForPicture(m_pane.get(), "CAMA", kChannel, 0, nullptr));

    runner.Stop();
    QCOMPARE(pane->nState, 0);
}

QTEST_MAIN(TestMonitorProjectRoad)
#include "tst_monitorprojectroad.moc"
