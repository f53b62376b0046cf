// The live-video front on the real road: the main window's own device
// services (the SDK stand-ins behind the real catalogue, the real hub, log-in
// and live modules). An open of a device that is not logged in parks the
// open behind a log-in; the log-in reply resumes it and the stand-in's
// pictures reach the pane.

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "support/FrontTestSupport.h"
#include "support/LiveTestSupport.h"
#include "support/UserDeviceFile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestLiveFrontRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    void parkedOpenReachesThePane();
};

void TestLiveFrontRoad::parkedOpenReachesThePane()
{
    QTemporaryDir dir;
    QVERIFY(!testsupport::LoadUserDeviceFile(dir).isEmpty());
    QVERIFY(livetest::StoreDevice(1, livetest::FixtureDevices()[0], "Gate Recorder"));

    auto *w = new CMainWidget;
    CAppContext *ctx = w->Context();
    livetest::StandIns standIns;
    QVERIFY(standIns.SetUp());

    // The front the window made, with a tap in front of its posts.
    QVERIFY(CRealPlayHandle::Instance());
    CRealPlayHandle::Release();
    fronttest::CPostTap tap;
    tap.forwardTo = w;
    LIVE_FRONT_SERVICES services;
    services.context = ctx;
    services.mainWidget = w;
    services.poster = tap.Poster();
    CRealPlayHandle *front = CRealPlayHandle::Create(services);
    w->MessageRoad().SetLiveVideoFront(front);

    CVideoPane pane;
    pane.resize(352, 288);
    ctx->SetLiveWindowTarget(&pane, 0, 0);
    QSignalSpy titles(w, &CMainWidget::sig_SetWndTitle);
    QSignalSpy operate(w, &CMainWidget::sig_InsertOperateInfo);

    // Queued for log-in (the log-in module logs in queued devices only), and
    // opened before the module has seen the queue entry: the tap forwards
    // the queue entry and the log-in request only once the open is parked.
    tap.Hold();
    front->NotifyDeviceAdded(1);
    front->OpenVideo(1, 5, 1, 0, VIDEO_WINDOW_LIVE);
    tap.Release();
    QCOMPARE(tap.Codes(), QStringLiteral("203 202"));
    const QList<PROCESS_MSG> logins = tap.Of(CMD_LOGIN_DEVICE);
    QCOMPARE(logins.size(), 1);
    QVERIFY(logins[0].nContextId > 0);
    QVERIFY(tap.Of(CMD_OPEN_VIDEO).isEmpty());

    // The log-in reply resumes the open on the message thread.
    unsigned frame = 0;
    QVERIFY(livetest::WaitForPicture(&pane, "CAMA", 5, 0, &frame));
    QCOMPARE(operate.size(), 1);  // the log-in line
    const QList<PROCESS_MSG> opens = tap.Of(CMD_OPEN_VIDEO);
    QCOMPARE(opens.size(), 1);
    const OpenVideoMsg open = OpenVideoMsg::From(opens[0]);
    QCOMPARE(open.channel, 5);
    QCOMPARE(open.windowIndex, 0);
    QCOMPARE(open.window, reinterpret_cast<std::intptr_t>(&pane));
    QCOMPARE(front->ParkedCount(), 0);
    QCOMPARE(ctx->GetWindow(0)->nState, 1);
    // The open result names the pane.
    QVERIFY(livetest::WaitUntil([&] { return !titles.isEmpty(); }));
    QCOMPARE(titles.first().at(0).toInt(), 0);
    QVERIFY(titles.first().at(2).toString().startsWith(QStringLiteral("Gate Recorder:")));
    QVERIFY(livetest::WaitForPicture(&pane, "CAMA", 5, frame, nullptr));

    front->CloseVideo(0, VIDEO_WINDOW_LIVE);
    QCOMPARE(ctx->GetWindow(0)->nState, 0);
    w->CloseAllWork();
    ctx->SetLiveWindowTarget(nullptr, 0, 0);
    delete w;
    PROCESS_MSG out;
    while (ctx->TakeFirstEvent(&out) == 0) {
    }
    CAppContext::DestroyInstance();
}

QTEST_MAIN(TestLiveFrontRoad)
#include "tst_livefrontroad.moc"
