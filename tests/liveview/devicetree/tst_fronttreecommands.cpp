// The device tree's commands as the command fronts carry them out: each
// command ends with the messages the fronts posted (the fronts' posters are
// tapped), the window functions go where the wiring sends them, and without
// registered fronts every command does nothing.

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "devicelayer/protocol/ConfigureMessages.h"
#include "liveview/devicetree/FrontTreeCommands.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "support/DeviceTreeFixture.h"
#include "support/FrontTestSupport.h"

#include <QtTest>

#include <memory>

using fronttest::CPostTap;

namespace {

// Group and device ids used by the fixture and every test; kDevice is also the id every posted
// message must carry and the talk id the "talk" row expects.
enum : int { kGroup = 1, kDevice = 5 };

} // namespace

// One main window is built for the whole run, so fronts, windows and the talk id are put back
// between tests rather than rebuilt.
class TestFrontTreeCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void commands_data();
    void commands();
    void windowFunctions();
    void withoutFrontsNothingHappens();

private:
    void MakeFronts();

    std::unique_ptr<CMainWidget> m_main;
    // Every message either front posts lands here in order; init clears it so each row sees only
    // its own command's posts.
    CPostTap m_tap;
};

void TestFrontTreeCommands::initTestCase()
{
    // Debug output is switched off so the tapped posts are not buried in log lines.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    treetest::AddGroup(kGroup, kGroup, "Site");
    treetest::DeviceSpec dvr{kDevice, kGroup, "Dvr", 4, DEVICE_TYPE_DVR};
    QVERIFY(treetest::AddDevice(dvr));
    MAIN_WIDGET_SERVICES services;
    // Device services stay off, so the only messages are the ones the tapped fronts post.
    services.startDeviceServices = false;
    m_main = std::make_unique<CMainWidget>(nullptr, services);
    MakeFronts();
}

void TestFrontTreeCommands::MakeFronts()
{
    // The fronts as the main window makes them, with the tap as their poster.
    m_main->MessageRoad().SetLiveVideoFront(nullptr);
    // Both fronts are unregistered and the handle singletons released before Create, so the new
    // handles are built with the tap as their poster; withoutFrontsNothingHappens calls this again
    // to restore them.
    m_main->MessageRoad().SetConfigureFront(nullptr);
    CRealPlayHandle::Release();
    CConfigureHandle::Release();
    LIVE_FRONT_SERVICES live;
    live.context = m_main->Context();
    live.mainWidget = m_main.get();
    live.poster = m_tap.Poster();
    m_main->MessageRoad().SetLiveVideoFront(CRealPlayHandle::Create(live));
    CONFIGURE_FRONT_SERVICES configure;
    configure.context = m_main->Context();
    configure.mainWidget = m_main.get();
    configure.poster = m_tap.Poster();
    m_main->MessageRoad().SetConfigureFront(CConfigureHandle::Create(configure));
}

void TestFrontTreeCommands::cleanupTestCase()
{
    // The main window goes before the application object does.
    m_main.reset();
}

void TestFrontTreeCommands::init()
{
    // Each row starts with no posts, no talking device, all four panes empty and the device logged
    // out; a logged-out device is why the "open" row parks its open behind a log-in.
    m_tap.Clear();
    CAppContext *ctx = m_main->Context();
    ctx->nTalkDeviceId = 0;
    for (int i = 0; i < 4; ++i)
        ctx->GetWindow(i)->Reset();
    CDataCenter::GetInstance()->SetDeviceState(kDevice, DEVICE_STATE_NOT_LOGGED_IN);
}

void TestFrontTreeCommands::commands_data()
{
    QTest::addColumn<QString>("command");
    // Codes are the posted message codes in post order, separated by spaces; "close" expects two
    // because two panes show the channel.
    QTest::addColumn<QString>("codes");
    // The talk device id expected after the command: only "talk" leaves it set.
    QTest::addColumn<int>("talking");
    QTest::newRow("log in") << "login" << "202" << 0;
    // Not logged in yet: the open waits, parked, behind a log-in.
    QTest::newRow("open on a device not logged in") << "open" << "202" << 0;
    QTest::newRow("close the channel's panes") << "close" << "152 152" << 0;
    QTest::newRow("talk") << "talk" << "352" << int(kDevice);
    QTest::newRow("stop talk") << "stoptalk" << "353" << 0;
    QTest::newRow("channel names") << "names" << "264" << 0;
    QTest::newRow("alarm output") << "alarm" << "273" << 0;
}

void TestFrontTreeCommands::commands()
{
    QFETCH(QString, command);
    QFETCH(QString, codes);
    QFETCH(int, talking);
    // A fresh object for each row: it reaches the fronts through the message road, not through
    // anything set on it here.
    CFrontTreeCommands commands;
    CAppContext *ctx = m_main->Context();
    if (command == "login") {
        commands.LoginDevice(kDevice);
    } else if (command == "open") {
        commands.OpenVideo(kDevice, 2, 1, 0, 1);
        // The open is held back, not sent, while the log-in goes out first.
        QCOMPARE(CRealPlayHandle::Instance()->ParkedCount(), 1);
        // The log-in posted for the parked open carries a context id, so its answer can be matched
        // to what waits.
        QCOMPARE(unsigned(m_tap.Posted().first().nContextId) != 0u, true);
    } else if (command == "close") {
        // Two panes show the channel, a third another one.
        for (int w : {0, 2, 3}) {
            CPlayWndInfo *wnd = ctx->GetWindow(w);
            wnd->nState = 1;
            wnd->nDeviceId = kDevice;
            wnd->nChannel = w == 3 ? 1 : 2;
        }
        commands.CloseChannelVideos(kDevice, 2);
        // Pane 3 shows channel 1 and stays open: only panes on the given channel close.
        QCOMPARE(ctx->GetWindow(3)->nState, 1);
    } else if (command == "talk") {
        commands.StartTalk(kDevice, 1);
    } else if (command == "stoptalk") {
        // Talk is marked as running on the device so stopping it has something to clear; the row
        // expects 0 after.
        ctx->nTalkDeviceId = kDevice;
        commands.StopTalk(kDevice);
    } else if (command == "names") {
        commands.GetChannelNames(kDevice);
    } else if (command == "alarm") {
        commands.SetAlarmOutput(kDevice, 1, 1, 1);
        // The first post is read back as an alarm-output message to check that the device, output
        // and on flag went through unchanged.
        const AlarmOutputMsg sent = AlarmOutputMsg::From(m_tap.Posted().first());
        QCOMPARE(sent.deviceId, kDevice);
        QCOMPARE(sent.output, 1);
        QVERIFY(sent.on);
    }
    QCOMPARE(m_tap.Codes(), codes);
    // However many messages a command posts, each is addressed to the device it was given.
    for (const PROCESS_MSG &m : m_tap.Posted())
        QCOMPARE(m.nDeviceId, kDevice);
    QCOMPARE(ctx->nTalkDeviceId.load(), talking);
}

void TestFrontTreeCommands::windowFunctions()
{
    CFrontTreeCommands commands;
    DEVICE_INFO device;
    device.nID = kDevice;
    // Not wired: nothing happens.
    commands.SetActiveWnd(3);
    commands.ShowRemoteConfigure(device);
    QList<int> active;
    QList<int> configured;
    // Once wired, each call reaches its callback with its argument as given.
    commands.setActiveWnd = [&](int w) { active << w; };
    commands.showRemoteConfigure = [&](const DEVICE_INFO &d) { configured << d.nID; };
    commands.SetActiveWnd(3);
    commands.ShowRemoteConfigure(device);
    QCOMPARE(active, QList<int>{3});
    QCOMPARE(configured, QList<int>{kDevice});
    // Window functions go only to their callbacks and post nothing.
    QCOMPARE(m_tap.Codes(), QString());
}

void TestFrontTreeCommands::withoutFrontsNothingHappens()
{
    // Fronts removed and the singletons released, so the commands below find no front to hand
    // their work to.
    m_main->MessageRoad().SetLiveVideoFront(nullptr);
    m_main->MessageRoad().SetConfigureFront(nullptr);
    CRealPlayHandle::Release();
    CConfigureHandle::Release();
    CFrontTreeCommands commands;
    commands.LoginDevice(kDevice);
    commands.OpenVideo(kDevice, 0, 1, 0, 1);
    commands.CloseChannelVideos(kDevice, 0);
    commands.StartTalk(kDevice, 1);
    commands.StopTalk(kDevice);
    commands.GetChannelNames(kDevice);
    commands.SetAlarmOutput(kDevice, 0, 1, 1);
    // Nothing was posted by any command, so none fell back to another route.
    QCOMPARE(m_tap.Codes(), QString());
    // The fixture is shared, so the fronts are rebuilt for any test that runs after this one.
    MakeFronts();
}

QTEST_MAIN(TestFrontTreeCommands)
#include "tst_fronttreecommands.moc"
