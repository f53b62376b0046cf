// The live-video front on the real road: the main window's own device
// services (the SDK stand-ins behind the real catalogue, the real hub, log-in
// and live modules). An open of a device that is not logged in parks the
// open behind a log-in; the log-in reply resumes it and the stand-in's
// pictures reach the pane.

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/util/Clock.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/logic/LoginDeviceMdl.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "support/FrontTestSupport.h"
#include "support/LiveTestSupport.h"
#include "support/UserDeviceFile.h"

#include <QFile>
#include <QPair>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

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

    // The window queues every device it holds for log-in as it starts, and a
    // device queued before the log-in module's first look is logged in at
    // once: the device comes after the window, so only the front's log-in
    // request logs it in. The log-in module's automatic log-in keeps the pace
    // of a clock that stands, so it never logs the device in on its own
    // before the open is parked.
    auto loginClock = std::make_shared<CManualClock>(1700000000000LL);
    MAIN_WIDGET_SERVICES windowServices;
    windowServices.modules = [loginClock](int id, CLogicMdl *hub) -> CProcessBase * {
        if (id != MODULE_LOGIN)
            return nullptr;
        LOGIN_MODULE_SERVICES login;
        login.clock = loginClock;
        return new CLoginDeviceMdl(hub, login);
    };
    auto *w = new CMainWidget(nullptr, windowServices);
    const bool stored = livetest::StoreDevice(1, livetest::FixtureDevices()[0], "Gate Recorder");
    CAppContext *ctx = w->Context();
    auto *tap = new fronttest::CPostTap;
    auto *pane = new CVideoPane;
    // However the test leaves (a failed check returns at once), the window
    // closes down before the pane, the tap and the process go: its message
    // thread, modules and open workers call into the front, the pane and the
    // SDKs until then. A thread that misses the close-down's deadline may
    // still reach all of them, so then they stay until the process ends.
    const auto closeDown = qScopeGuard([&] {
        if (!w->CloseAllWork()) {
            if (!QTest::currentTestFailed())
                QTest::qFail("a thread of the window did not end by the close-down's deadline", __FILE__, __LINE__);
            return;
        }
        ctx->SetLiveWindowTarget(nullptr, 0, 0);
        delete w;
        PROCESS_MSG out;
        while (ctx->TakeFirstEvent(&out) == 0) {
        }
        CAppContext::DestroyInstance();
        delete pane;
        delete tap;
    });
    QVERIFY(stored);
    livetest::StandIns standIns;
    QVERIFY(standIns.SetUp());

    // The front the window made, with a tap in front of its posts.
    QVERIFY(CRealPlayHandle::Instance());
    CRealPlayHandle::Release();
    tap->forwardTo = w;
    LIVE_FRONT_SERVICES services;
    services.context = ctx;
    services.mainWidget = w;
    services.poster = tap->Poster();
    CRealPlayHandle *front = CRealPlayHandle::Create(services);
    w->MessageRoad().SetLiveVideoFront(front);

    pane->resize(352, 288);
    ctx->SetLiveWindowTarget(pane, 0, 0);
    // The window's notices come from its message thread; they are counted
    // here on the GUI thread, in the order that thread emitted them.
    QObject sink;
    QList<QPair<int, QString>> titles;
    int operateLines = 0;
    connect(w, &CMainWidget::sig_SetWndTitle, &sink,
            [&](int window, int, const QString &title) { titles.append({window, title}); }, Qt::QueuedConnection);
    connect(w, &CMainWidget::sig_InsertOperateInfo, &sink, [&](long, const QString &) { ++operateLines; },
            Qt::QueuedConnection);

    // Queued for log-in (the log-in module logs in queued devices only), and
    // opened: the tap holds the queue entry and the log-in request, so the
    // parked state is read while nothing has gone on to the window yet.
    tap->Hold();
    front->NotifyDeviceAdded(1);
    front->OpenVideo(1, 5, 1, 0, VIDEO_WINDOW_LIVE);
    QCOMPARE(tap->Codes(), QStringLiteral("203 202"));
    const QList<PROCESS_MSG> logins = tap->Of(CMD_LOGIN_DEVICE);
    QCOMPARE(logins.size(), 1);
    QVERIFY(logins[0].nContextId > 0);
    QCOMPARE(front->ParkedCount(), 1);
    tap->Release();

    // The log-in reply resumes the open on the message thread; the open result
    // names the pane. The title comes after the open was posted and after the
    // log-in line, so what those left is settled once it is here.
    unsigned frame = 0;
    QVERIFY(livetest::WaitForPicture(pane, "CAMA", 5, 0, &frame));
    QVERIFY(livetest::WaitUntil([&] { return !titles.isEmpty(); }));
    QCOMPARE(titles.first().first, 0);
    QVERIFY(titles.first().second.startsWith(QStringLiteral("Gate Recorder:")));
    QCOMPARE(operateLines, 1);  // the log-in line
    QCOMPARE(tap->Codes(), QStringLiteral("203 202 160"));
    const OpenVideoMsg open = OpenVideoMsg::From(tap->Of(CMD_OPEN_VIDEO)[0]);
    QCOMPARE(open.channel, 5);
    QCOMPARE(open.windowIndex, 0);
    QCOMPARE(open.window, reinterpret_cast<std::intptr_t>(pane));
    QCOMPARE(front->ParkedCount(), 0);
    QCOMPARE(ctx->GetWindow(0)->nState, 1);
    QVERIFY(livetest::WaitForPicture(pane, "CAMA", 5, frame, nullptr));

    front->CloseVideo(0, VIDEO_WINDOW_LIVE);
    QCOMPARE(ctx->GetWindow(0)->nState, 0);
}

QTEST_MAIN(TestLiveFrontRoad)
#include "tst_livefrontroad.moc"
