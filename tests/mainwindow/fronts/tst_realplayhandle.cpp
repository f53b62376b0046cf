// The live-video front's requests and replies: what it posts for each case
// (through a tap in front of the road), what it writes into the window
// records and the data center, and what the main window is told (a failed
// snapshot or recording says why in its pane).

#include "core/appcontext/AlarmInfo.h"
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"
#include "devicelayer/protocol/ConfigureMessages.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "devicelayer/protocol/LoginMessages.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "platform/os/DiskSpace.h"
#include "support/FrontTestSupport.h"
#include "support/ShippedCatalogue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using fronttest::CPostTap;
using fronttest::CTestStorageIndex;

namespace {

// The devices that initTestCase stores in the data center; kPane is the active live pane that init
// sets.
constexpr int kLogged = 11;    // logged in, handle 500
constexpr int kIdle = 12;      // not logged in
constexpr int kLost = 13;      // connection lost
constexpr int kIpc = 14;       // an IP camera, logged in
constexpr int kPane = 5;

// Stores a device with 8 channels, the first 4 analog (so channel 2 counts as analog), on port
// 37777 plus its id. The login handle is set again through EditDevice, then the state.
// parkedOpensAndTheLoginReply calls it again for kIdle to change its handle and state mid-test.
void Store(int id, int handle, int state, int type = DEVICE_TYPE_DVR)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_INFO d;
    d.nID = id;
    CopyFixedText(d.szDevName, QStringLiteral("Dev%1").arg(id));
    CopyFixedText(d.szAddress, "10.0.0.1");
    d.nPort = 37777 + id;
    d.nTotalChannel = 8;
    d.nAnalogChannel = 4;
    d.nAlarmInChannel = 2;
    d.nOrgID = 1;
    d.nDevType = type;
    d.lLoginHandle = handle;
    dc->StoreDevice(d);
    dc->EditDevice(id, [&](DEVICE_INFO &stored) { stored.lLoginHandle = handle; });
    dc->SetDeviceState(id, state);
}

// Live video of the main stream opened from the live view.
void ShowLive(CPlayWndInfo *wnd, int device, int channel)
{
    // State 1, play status 1, purpose 1 and stream type 1, as the live view leaves a window after
    // opening the main stream.
    wnd->nState = 1;
    wnd->nPlayStatus = 1;
    wnd->nOpenPurpose = 1;
    wnd->nStreamType = 1;
    wnd->nDeviceId = device;
    wnd->nChannel = channel;
}

// The alarm-video pane's side of a parked open: what it gets back.
class CAlarmVideoRecorder : public IAlarmVideoPort
{
public:
    // Keeps each call's arguments in their order, so a test can compare the whole call as one
    // list.
    void OpenWindowVideo(int deviceId, int channel, int value9, int window, bool flag7, const QString &text,
                         int value3) override
    {
        calls << QVariantList{deviceId, channel, value9, window, flag7, text, value3};
    }
    void ShowAlarmLinkage(const ALARM_LINK_EVENT &) override {}
    QList<QVariantList> calls;
};

} // namespace

class TestRealPlayHandle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void openVideo_data();
    void openVideo();
    void parkedOpensAndTheLoginReply();
    void parkedAlarmOpenGivesBackItsValues();
    void ptz_data();
    void ptz();
    void recordAll_data();
    void recordAll();
    void recordAfterCleanup_data();
    void recordAfterCleanup();
    void openResultForAReusedWindow();
    void kindShownKeepsARecordAlone();
    void recordFiles_data();
    void recordFiles();
    void captureResults();
    void snapshotRequests();
    void failedCapturesSayWhy_data();
    void failedCapturesSayWhy();
    void failedRecordingsSayWhy_data();
    void failedRecordingsSayWhy();
    void lostDeviceMarksOnlyOperatorWindows();
    void decodeParamPairing_data();
    void decodeParamPairing();
    void decodeParamReply_data();
    void decodeParamReply();

private:
    // GetWindow serves live panes first; ResetAll runs the same index on past them into the alarm
    // windows.
    CPlayWndInfo *Pane(int i) { return m_ctx->GetWindow(i); }
    void ResetAll();

    std::unique_ptr<CMainWidget> m_main;
    CAppContext *m_ctx = nullptr;
    // A manual clock shared by the main widget and the front, so a test moves time only with
    // AdvanceMs.
    std::shared_ptr<CManualClock> m_clock;
    CPostTap m_tap;
    CTestStorageIndex m_index;
    std::unique_ptr<CRealPlayHandle> m_front;
    // Holds the loaded catalogue, the record and picture folders and the test files.
    QTemporaryDir m_dir;
};

void TestRealPlayHandle::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // The shipped catalogue is loaded so every Text key resolves to its shipped string.
    QVERIFY(testsupport::LoadShippedCatalogue(m_dir));
    m_clock = std::make_shared<CManualClock>(1700000000000LL);
    MAIN_WIDGET_SERVICES services;
    services.clock = m_clock;
    // No device services run, so every request ends at the tap.
    services.startDeviceServices = false;
    m_main = std::make_unique<CMainWidget>(nullptr, services);
    m_ctx = m_main->Context();
    LIVE_FRONT_SERVICES live;
    live.context = m_ctx;
    live.mainWidget = m_main.get();
    live.clock = m_clock;
    live.poster = m_tap.Poster();
    // The bound that recordAfterCleanup reaches with 9999 ms and then 1 ms more.
    live.cleanupWaitMs = 10000;
    m_front = std::make_unique<CRealPlayHandle>(live);
    m_front->SetStorageIndex(&m_index);
    // Four devices shared by every test: logged in, not logged in, lost, and an IP camera.
    Store(kLogged, 500, DEVICE_STATE_LOGGED_IN);
    Store(kIdle, 0, DEVICE_STATE_NOT_LOGGED_IN);
    Store(kLost, 0, DEVICE_STATE_LOST);
    Store(kIpc, 501, DEVICE_STATE_LOGGED_IN, DEVICE_TYPE_IPC);
}

void TestRealPlayHandle::cleanupTestCase()
{
    // The default disk source comes back first; the front goes before the main widget it was
    // given.
    SetDiskSpaceSource({});
    m_front.reset();
    m_main.reset();
}

void TestRealPlayHandle::ResetAll()
{
    // Clears every live and alarm window, and the play states of the 8 channels of each device, so
    // a channel state stored in one row of openVideo never blocks the next.
    for (int i = 0; i < CAppContext::LIVE_WINDOWS + CAppContext::ALARM_WINDOWS; ++i)
        m_ctx->GetWindow(i)->Reset();
    for (int id : {kLogged, kIdle, kLost, kIpc})
        for (int ch = 0; ch < 8; ++ch)
            CDataCenter::GetInstance()->SetChannelPlayState(MakeChannelKey(id, ch), CHANNEL_PLAY_STATE());
}

void TestRealPlayHandle::init()
{
    ResetAll();
    m_tap.Clear();
    m_index.files.clear();
    m_index.cleanups = 0;
    m_index.running = false;
    // PTZ commands and the decode reply's refresh depend on the active pane being 5; ptz sets -1
    // itself.
    m_ctx->nActiveLiveWnd = kPane;
}

void TestRealPlayHandle::openVideo_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("openState");     // stored channel state: -1 none
    QTest::addColumn<int>("openStream");
    QTest::addColumn<int>("answered");
    QTest::addColumn<bool>("windowShows");  // the window shows the channel already
    QTest::addColumn<QString>("posted");
    QTest::addColumn<bool>("filled");

    // Not logged in posts one request and leaves the window empty; a lost connection posts
    // nothing. A fresh open fills the window and posts one open. A stored open of the same stream,
    // already answered, posts nothing; another stream opens again. A window that already shows
    // that channel and stream gets a single other request. An unanswered earlier open blocks only
    // operator opens (kind 1); alarm (2) and plan (3) opens still go out. Window 64 has no record
    // and nothing is posted.
    QTest::newRow("not logged in") << kIdle << 1 << kPane << -1 << 0 << 1 << false << "202" << false;
    QTest::newRow("connection lost") << kLost << 1 << kPane << -1 << 0 << 1 << false << "" << false;
    QTest::newRow("fresh open") << kLogged << 1 << kPane << -1 << 0 << 1 << false << "160" << true;
    QTest::newRow("same stream open") << kLogged << 1 << kPane << 1 << 1 << 1 << false << "" << false;
    QTest::newRow("other stream open") << kLogged << 1 << kPane << 1 << 2 << 1 << false << "160" << true;
    QTest::newRow("same window and stream") << kLogged << 1 << kPane << 1 << 1 << 1 << true << "152" << false;
    QTest::newRow("unanswered, operator") << kLogged << 1 << kPane << 0 << 0 << 0 << false << "" << false;
    QTest::newRow("unanswered, alarm") << kLogged << 2 << 3 << 0 << 0 << 0 << false << "160" << true;
    QTest::newRow("unanswered, plan") << kLogged << 3 << kPane << 0 << 0 << 0 << false << "160" << true;
    QTest::newRow("no such window") << kLogged << 1 << 64 << -1 << 0 << 1 << false << "" << false;
}

void TestRealPlayHandle::openVideo()
{
    QFETCH(int, device);
    QFETCH(int, kind);
    QFETCH(int, window);
    QFETCH(int, openState);
    QFETCH(int, openStream);
    QFETCH(int, answered);
    QFETCH(bool, windowShows);
    QFETCH(QString, posted);
    QFETCH(bool, filled);
    CDataCenter *dc = CDataCenter::GetInstance();
    // Every row uses channel 2 of the row's device.
    const std::string key = MakeChannelKey(device, 2);
    if (openState >= 0)
        dc->SetChannelPlayState(key, CHANNEL_PLAY_STATE{openState, openStream, 1, answered});
    // Alarm rows use an alarm window; index 64 has no pane, so wnd stays null and only the posts
    // are checked.
    CPlayWndInfo *wnd = kind == 2 ? m_ctx->GetAlarmWindow(window) : (window < 64 ? Pane(window) : nullptr);
    if (windowShows) {
        wnd->nState = 1;
        wnd->nDeviceId = device;
        wnd->nChannel = 2;
        wnd->nStreamType = 1;
        wnd->nOpenPurpose = kind;
    }
    QSignalSpy function(m_main.get(), &CMainWidget::sig_SetFunctionParam);
    m_front->OpenVideo(device, 2, 1, window, kind);

    QCOMPARE(m_tap.Codes(), posted);
    if (wnd) {
        QCOMPARE(wnd->nState == 1, filled);
        if (filled) {
            QCOMPARE(wnd->nDeviceId, device);
            QCOMPARE(wnd->nOpenPurpose, kind);
            QCOMPARE(wnd->nStreamType, 1);
            QVERIFY(wnd->bAnalog);  // channel 2 of 4 analog channels
            // The open goes out as a notify, not a request, and names the window and its kind.
            const PROCESS_MSG open = m_tap.Of(CMD_OPEN_VIDEO).first();
            const OpenVideoMsg o = OpenVideoMsg::From(open);
            QCOMPARE(o.windowIndex, window);
            QCOMPARE(o.windowKind, kind);
            QCOMPARE(open.nKind, int(MSG_NOTIFY));
            CHANNEL_PLAY_STATE cs;
            dc->GetChannelPlayState(key, &cs);
            // An operator open clears the channel's answered flag to 0; other kinds keep the
            // stored value.
            QCOMPARE(cs.openAnswered, kind == 1 ? 0 : answered);
        }
    }
    // The function mode goes through a queued call, for live panes only.
    QCOMPARE(function.count(), wnd && kind != 2 ? 1 : 0);
}

void TestRealPlayHandle::parkedOpensAndTheLoginReply()
{
    QSignalSpy operate(m_main.get(), &CMainWidget::sig_InsertOperateInfo);
    // Taken first, because opens parked by earlier tests may still be in the table.
    const int before = m_front->ParkedCount();
    // Two opens before any reply: two parked opens, two log-ins.
    m_front->OpenVideo(kIdle, 1, 2, 7, 1);
    m_front->OpenVideo(kIdle, 3, 1, 8, 3);
    const QList<PROCESS_MSG> logins = m_tap.Of(CMD_LOGIN_DEVICE);
    QCOMPARE(logins.size(), 2);
    QCOMPARE(m_front->ParkedCount(), before + 2);
    // Each parked open gets its own context id, which the reply uses to find it.
    QVERIFY(logins[0].nContextId != logins[1].nContextId);
    QCOMPARE(logins[0].nChannel, 0);
    QCOMPARE(logins[1].nChannel, 1);  // a plan window's log-in
    QCOMPARE(logins[0].nKind, int(MSG_REQUEST));

    // The device logs in; "already logged in" (1) still opens the first.
    Store(kIdle, 77, DEVICE_STATE_LOGGED_IN);
    m_tap.Clear();
    PROCESS_MSG answer = logins[0];
    answer.nKind = MSG_RESPONSE;
    answer.nResult = 1;
    // The reply to the first log-in sends the parked open with its own channel 1, stream 2 and
    // window 7, frees one parked entry and writes one operate-info line.
    m_front->HandleResponse(logins[0], answer);
    QCOMPARE(m_tap.Codes(), QStringLiteral("160"));
    const OpenVideoMsg open = OpenVideoMsg::From(m_tap.Of(CMD_OPEN_VIDEO).first());
    QCOMPARE(open.channel, 1);
    QCOMPARE(open.streamType, 2);
    QCOMPARE(open.windowIndex, 7);
    QCOMPARE(m_front->ParkedCount(), before + 1);
    QCOMPARE(operate.count(), 1);

    // A failed log-in drops the plan window's open and leaves no line.
    Store(kIdle, 0, DEVICE_STATE_NOT_LOGGED_IN);
    m_tap.Clear();
    answer = logins[1];
    answer.nKind = MSG_RESPONSE;
    answer.nResult = -2;
    // A -2 reply for the plan window drops its entry, posts nothing and writes no line.
    m_front->HandleResponse(logins[1], answer);
    QCOMPARE(m_tap.Codes(), QString());
    QCOMPARE(m_front->ParkedCount(), before);
    QCOMPARE(operate.count(), 1);

    // An operator window's failed log-in writes the error line.
    m_front->OpenVideo(kIdle, 1, 1, 9, 1);
    const PROCESS_MSG third = m_tap.Of(CMD_LOGIN_DEVICE).first();
    answer = third;
    answer.nKind = MSG_RESPONSE;
    answer.nResult = -1;
    m_front->HandleResponse(third, answer);
    QCOMPARE(m_tap.Of(CMD_OPEN_VIDEO).size(), 0);
    QCOMPARE(operate.count(), 2);
    const QString line = operate.last().at(1).toString();
    QVERIFY(line.endsWith(CInitLanguage::Instance()->GetString(QStringLiteral("Tip.Login error"))));
    QVERIFY(line.contains(QStringLiteral("[Dev%1]").arg(kIdle)));
    // A parked id that is not in the table changes nothing.
    PROCESS_MSG out;
    // An unknown parked id returns -1.
    QCOMPARE(m_front->TakeParkedCommand(12345, &out), -1);
}

void TestRealPlayHandle::parkedAlarmOpenGivesBackItsValues()
{
    // The alarm-video pane parks its open with its own values; the log-in's
    // success hands every one of them back to the pane.
    CAlarmVideoRecorder pane;
    m_front->SetAlarmVideo(&pane);
    // An alarm-kind open with a stay time, capture options and a non-ASCII text is parked by hand;
    // the id it gets becomes the third field of the log-in message.
    OpenVideoMsg open;
    open.deviceId = kIdle;
    open.channel = 3;
    open.streamType = 1;
    open.windowKind = VIDEO_WINDOW_ALARM;
    open.windowIndex = 4;
    open.captureSource = 15;
    open.captureAfterOpen = 1;
    open.stayTime = 30;
    open.text = QStringLiteral("Gate \u00e9");
    PROCESS_MSG parked;
    parked.nKind = MSG_NOTIFY;
    open.To(parked);
    PROCESS_MSG login;
    login.nKind = MSG_REQUEST;
    LoginDeviceMsg{kIdle, 0, static_cast<int>(m_front->ParkCommand(parked))}.To(login);
    PROCESS_MSG answer = login;
    answer.nKind = MSG_RESPONSE;
    answer.nResult = 1;  // already logged in: a success too
    m_front->HandleResponse(login, answer);
    // The recorder is detached before it goes out of scope.
    m_front->SetAlarmVideo(nullptr);
    QCOMPARE(pane.calls.size(), 1);
    // In order: device, channel, stayTime 30, window 4, captureAfterOpen as true, the text, and
    // captureSource 15.
    QCOMPARE(pane.calls[0], (QVariantList{kIdle, 3, 30, 4, true, QStringLiteral("Gate \u00e9"), 15}));
    QCOMPARE(m_tap.Codes(), QString());  // the pane opens it itself
}

void TestRealPlayHandle::ptz_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("running");
    QTest::addColumn<int>("command");  // 0: nothing sent
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("p2");
    QTest::addColumn<int>("p8");
    // speed argument 0: the context's speed 8; preset 5, cruise 3.
    QTest::newRow("direction") << 2 << 0 << 0 << 259 << 2 << 8 << 0;
    QTest::newRow("direction stop") << 33 << 1 << 0 << 259 << 33 << 8 << 1;
    QTest::newRow("lens") << 6 << 1 << 0 << 260 << 6 << 8 << 1;
    QTest::newRow("preset") << 11 << 0 << 0 << 261 << 11 << 5 << 0;
    QTest::newRow("preset, second value") << 11 << 1 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("cruise") << 14 << 1 << 0 << 261 << 14 << 3 << 1;
    QTest::newRow("aux 1 on") << 15 << 1 << 0 << 261 << 54 << 1 << 0;
    QTest::newRow("aux 2 off") << 16 << 0 << 0 << 261 << 53 << 2 << 0;
    QTest::newRow("40 idle") << 40 << 0 << 0 << 261 << 40 << 0 << 0;
    QTest::newRow("40 running") << 40 << 0 << 4 << 261 << 41 << 0 << 0;
    QTest::newRow("42") << 42 << 0 << 0 << 261 << 42 << 1 << 0;
    QTest::newRow("44 idle") << 44 << 0 << 0 << 261 << 44 << 1 << 0;
    QTest::newRow("44 running") << 44 << 0 << 1 << 261 << 45 << 1 << 0;
    QTest::newRow("47") << 47 << 0 << 0 << 261 << 47 << 1 << 0;
    QTest::newRow("48 running") << 48 << 0 << 2 << 261 << 49 << 1 << 0;
    QTest::newRow("54") << 54 << 0 << 0 << 261 << 54 << 1 << 0;
    QTest::newRow("10") << 10 << 0 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("41") << 41 << 0 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("55") << 55 << 0 << 0 << 0 << 0 << 0 << 0;
}

void TestRealPlayHandle::ptz()
{
    QFETCH(int, code);
    QFETCH(int, second);
    QFETCH(int, running);
    QFETCH(int, command);
    QFETCH(int, p1);
    QFETCH(int, p2);
    QFETCH(int, p8);
    // A speed argument of 0 takes these context values.
    m_ctx->nPtzSpeed = 8;
    m_ctx->nPtzPreset = 5;
    m_ctx->nPtzCruise = 3;
    // Pane 5 is the active pane since init, here showing channel 1 of the logged-in device.
    CPlayWndInfo *wnd = Pane(kPane);
    wnd->nState = 1;
    wnd->nDeviceId = kLogged;
    wnd->nChannel = 1;
    PTZ_RUN_STATE run;
    run.runningFunction = running;
    // The run state is stored under the device and channel key, where the front looks it up.
    CDataCenter::GetInstance()->SetPtzRunState(MakeChannelKey(kLogged, 1), run);
    m_front->SendPtzCommand(code, second, 0);
    const QList<PROCESS_MSG> posted = m_tap.Posted();
    if (command == 0) {
        QVERIFY(posted.isEmpty());
        return;
    }
    QCOMPARE(posted.size(), 1);
    const PtzControlMsg p = PtzControlMsg::From(posted[0]);
    QCOMPARE(posted[0].nCommand, command);
    QCOMPARE(posted[0].nKind, int(MSG_REQUEST));
    QCOMPARE(p.deviceId, kLogged);
    QCOMPARE(p.channel, 1);
    QCOMPARE(p.command, p1);
    QCOMPARE(p.value, p2);
    QCOMPARE(int(p.stop), p8);
    // No active window: nothing.
    m_tap.Clear();
    // -1 leaves no active live pane to send for.
    m_ctx->nActiveLiveWnd = -1;
    m_front->SendPtzCommand(code, second, 0);
    QVERIFY(m_tap.Posted().isEmpty());
}

void TestRealPlayHandle::recordAll_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("freeMiB");  // -1: the drive cannot be read
    QTest::addColumn<bool>("cover");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("starts");
    // No folder returns -1 and an unreadable drive -2. 100 MiB free starts both panes. 1 MiB with
    // cover off returns 0 but starts nothing and runs no clean-up.
    QTest::newRow("no folder") << false << 100 << false << -1 << 0;
    QTest::newRow("room") << true << 100 << false << 0 << 2;
    QTest::newRow("full, cover off") << true << 1 << false << 0 << 0;
    QTest::newRow("drive unreadable") << true << -1 << false << -2 << 0;
}

void TestRealPlayHandle::recordAll()
{
    QFETCH(bool, folder);
    QFETCH(int, freeMiB);
    QFETCH(bool, cover);
    QFETCH(int, result);
    QFETCH(int, starts);
    STORAGE_CONFIG &storage = CDataCenter::GetInstance()->GetConfig().storage;
    storage.strHandleRecordPath = folder ? m_dir.path() : QString();
    storage.bCover = cover;
    SetDiskSpaceSource([freeMiB](const QString &, DISK_SPACE_INFO *info) {
        if (freeMiB < 0)
            return false;
        info->totalBytes = 1ull << 40;
        info->freeBytes = quint64(freeMiB) << 20;
        return true;
    });
    // Panes 2 and 4 show channels 2 and 4 of the logged-in device.
    for (int w : {2, 4}) {
        Pane(w)->nState = 1;
        Pane(w)->nDeviceId = kLogged;
        Pane(w)->nChannel = w;
    }
    QCOMPARE(m_front->StartRecordAll(), result);
    QCOMPARE(m_tap.Of(CMD_START_RECORD).size(), starts);
    // No row starts a clean-up, not even the full disk, because cover is off.
    QCOMPARE(m_index.cleanups, 0);
    if (starts) {
        // The first start carries its pane index, 2, as the context id.
        QCOMPARE(m_tap.Of(CMD_START_RECORD).first().nContextId, 2);
        QCOMPARE(m_tap.Of(CMD_START_RECORD).first().nDeviceId, kLogged);
    }
    SetDiskSpaceSource({});
}

void TestRealPlayHandle::recordAfterCleanup_data()
{
    QTest::addColumn<QString>("ending");   // how the wait ends
    QTest::addColumn<bool>("starts");
    QTest::newRow("the clean-up frees the disk") << "freed" << true;
    QTest::newRow("the clean-up ends, the disk still full") << "still full" << false;
    QTest::newRow("the clean-up never ends: the bound") << "bound" << false;
    QTest::newRow("the pane shows another channel by then") << "other channel" << false;
}

void TestRealPlayHandle::recordAfterCleanup()
{
    QFETCH(QString, ending);
    QFETCH(bool, starts);
    STORAGE_CONFIG &storage = CDataCenter::GetInstance()->GetConfig().storage;
    storage.strHandleRecordPath = m_dir.path();
    // With cover on, a full disk starts a clean-up instead of a refusal.
    storage.bCover = true;
    // 1 MiB is too little; the "freed" row raises it to 500 before the clean-up ends.
    std::atomic<int> freeMiB{1};
    SetDiskSpaceSource([&](const QString &, DISK_SPACE_INFO *info) {
        info->totalBytes = 1ull << 40;
        info->freeBytes = quint64(freeMiB.load()) << 20;
        return true;
    });
    Pane(0)->nState = 1;
    Pane(0)->nDeviceId = kLogged;
    Pane(0)->nChannel = 3;
    QSignalSpy messages(m_main.get(), &CMainWidget::sig_SetWndMessage);
    QSignalSpy buttons(m_main.get(), &CMainWidget::sig_SetWndBtnState);

    // The start returns at once: the clean-up runs, the pane says what it
    // waits for, and nothing is started yet.
    QCOMPARE(m_front->ToggleRecord(0), int(CRealPlayHandle::RECORD_WAITING));
    QVERIFY(m_index.running);
    QCOMPARE(m_index.cleanups, 1);
    QVERIFY(m_tap.Of(CMD_START_RECORD).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 5000);
    // The message names pane 0 first and carries its text third.
    QCOMPARE(messages.first().at(0).toInt(), 0);
    QCOMPARE(messages.first().at(2).toString(),
             CInitLanguage::Instance()->GetString(QStringLiteral("Tip.Waiting for the disk clean-up...")));

    // While it runs the GUI thread takes input: a key typed into an edit
    // arrives through the test's own event loop, not through a wait nested
    // in the front.
    QLineEdit edit;
    edit.show();
    QElapsedTimer answered;
    answered.start();
    QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    QTRY_COMPARE_WITH_TIMEOUT(edit.text(), QStringLiteral("a"), 5000);
    qInfo("input answered after %lld ms while the record clean-up runs", static_cast<long long>(answered.elapsed()));
    QVERIFY(m_index.running);

    if (ending == QLatin1String("bound")) {
        // Just before the bound nothing happens; at it, the pane is told.
        m_clock->AdvanceMs(9999);
        bool marker = false;  // queued behind the front's look at the clock
        QMetaObject::invokeMethod(&edit, [&marker] { marker = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(marker, 5000);
        QCOMPARE(messages.size(), 1);
        // The last millisecond makes 10000 ms, the cleanupWaitMs given in initTestCase; only then
        // is the pane told.
        m_clock->AdvanceMs(1);
    } else {
        if (ending == QLatin1String("freed"))
            freeMiB = 500;
        if (ending == QLatin1String("other channel"))
            Pane(0)->nChannel = 4;
        // The clean-up's end makes the front read the disk source and the pane's channel again.
        m_index.EndCleanup();
    }
    if (ending != QLatin1String("other channel")) {
        // The second message is empty when the record starts, and the disk-space text when it does
        // not.
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 5000);
        QCOMPARE(messages.last().at(2).toString(),
                 starts ? QString()
                        : CInitLanguage::Instance()->GetString(QStringLiteral("Tip.There is no enough disk space!")));
    } else {
        bool marker = false;
        // The marker runs after the front's queued work; there is still only the first message,
        // because pane 0 now shows channel 4.
        QMetaObject::invokeMethod(&edit, [&marker] { marker = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(marker, 5000);
        QCOMPARE(messages.size(), 1);
    }
    QCOMPARE(m_tap.Of(CMD_START_RECORD).size(), starts ? 1 : 0);
    if (starts) {
        // The start names pane 0 as its context and the pane's channel, 3.
        QCOMPARE(m_tap.Of(CMD_START_RECORD).first().nContextId, 0);
        QCOMPARE(m_tap.Of(CMD_START_RECORD).first().nChannel, 3);
    } else if (ending != QLatin1String("other channel")) {
        // The pane's record button goes off again.
        QTRY_VERIFY_WITH_TIMEOUT(!buttons.isEmpty(), 5000);
        // Window 0, button 1, state 0: the record button goes off.
        QCOMPARE(buttons.last(), (QVariantList{0, 1, 0}));
    }
    // A clean-up's end that comes later starts nothing more.
    m_index.EndCleanup();
    bool marker = false;
    QMetaObject::invokeMethod(&edit, [&marker] { marker = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(marker, 5000);
    QCOMPARE(m_tap.Of(CMD_START_RECORD).size(), starts ? 1 : 0);
    SetDiskSpaceSource({});
}

void TestRealPlayHandle::openResultForAReusedWindow()
{
    // Window 3 now shows channel 6 although the open of channel 2 was sent.
    CPlayWndInfo *wnd = Pane(3);
    wnd->nState = 1;
    wnd->nDeviceId = kLogged;
    wnd->nChannel = 6;
    wnd->nOpenPurpose = 1;
    // The result names channel 2 on window 3; both a success and a failure leave the window's own
    // record of channel 6 alone.
    for (int result : {0, -5}) {
        m_tap.Clear();
        PROCESS_MSG m;
        m.nKind = MSG_NOTIFY;
        VideoOpenResultMsg{kLogged, 2, result, 3, 1}.To(m);
        // The result goes both in the message fields and in nResult.
        m.nResult = result;
        m_front->HandleNotify(m);
        QCOMPARE(wnd->nChannel, 6);
        QCOMPARE(wnd->nState, 1);
        if (result == 0) {
            // A success for a channel the window no longer shows closes that open by window
            // number; a failure posts nothing.
            QCOMPARE(m_tap.Codes(), QStringLiteral("152"));
            const CloseVideoByWndMsg c = CloseVideoByWndMsg::From(m_tap.Posted().first());
            QCOMPARE(c.deviceId, kLogged);
            QCOMPARE(c.channel, 2);
            QCOMPARE(c.windowNumber, 3);
        } else {
            QCOMPARE(m_tap.Codes(), QString());
        }
    }
}

void TestRealPlayHandle::kindShownKeepsARecordAlone()
{
    QSignalSpy message(m_main.get(), &CMainWidget::sig_SetWndMessage);
    CPlayWndInfo *wnd = Pane(4);
    wnd->nState = 1;
    wnd->nDeviceId = kLogged;
    wnd->nChannel = 1;
    wnd->nStreamType = 1;
    PROCESS_MSG m;
    m.nKind = MSG_NOTIFY;
    // An open result of -14 for channel 1 on pane 4, main stream.
    VideoOpenResultMsg{kLogged, 1, -14, 4, 1}.To(m);
    m_front->HandleNotify(m);
    QCOMPARE(wnd->nState, 1);  // no other window has the stream
    QCOMPARE(message.count(), 1);
    // With another window of the same kind on the stream, the record goes.
    Pane(9)->nState = 1;
    Pane(9)->nDeviceId = kLogged;
    Pane(9)->nChannel = 1;
    Pane(9)->nStreamType = 1;
    m_front->HandleNotify(m);
    QCOMPARE(wnd->nState, 0);
    // Another error resets the window unless it waits for its device.
    wnd->nState = 1, wnd->nDeviceId = kLogged, wnd->nChannel = 1, wnd->bReconnect = true;
    VideoOpenResultMsg{kLogged, 1, -5, 4, 1}.To(m);
    m_front->HandleNotify(m);
    // With bReconnect set, the -5 failure leaves the record alone.
    QCOMPARE(wnd->nState, 1);
}

void TestRealPlayHandle::recordFiles_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("indexed");
    // A file of 1024 bytes is deleted and not indexed; one of 1025 bytes stays and is indexed.
    QTest::newRow("1024 bytes") << 1024 << false;
    QTest::newRow("1025 bytes") << 1025 << true;
}

void TestRealPlayHandle::recordFiles()
{
    QFETCH(int, bytes);
    QFETCH(bool, indexed);
    const QString name = QStringLiteral("rec%1.dav").arg(bytes);
    {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    }
    // The channel is marked as recording; the done notice must clear the mark.
    CDataCenter::GetInstance()->SetChannelRecording(MakeChannelKey(kLogged, 3), true);
    PROCESS_MSG m;
    m.nKind = MSG_NOTIFY;
    // Device, channel 3, a third field 0, start 100, end 200, the file name and its folder.
    RecordFileDoneMsg{kLogged, 3, 0, 100, 200, name, m_dir.path()}.To(m);
    m_front->HandleNotify(m);
    QVERIFY(!CDataCenter::GetInstance()->IsChannelRecording(MakeChannelKey(kLogged, 3)));
    QCOMPARE(QFile::exists(m_dir.filePath(name)), indexed);
    QCOMPARE(m_index.files.size(), indexed ? 1 : 0);
    if (indexed) {
        const RECORD_FILE_INFO &f = m_index.files.first();
        // The size is in whole KiB: 1025 / 1024 = 1.
        QCOMPARE(f.nFileSize, 1u);
        QCOMPARE(int(f.byRecordType), 4);
        QCOMPARE(int(f.byChannel), 3);
        QCOMPARE(f.tmStart, 100u);
        QCOMPARE(f.tmEnd, 200u);
        QCOMPARE(QString::fromUtf8(f.szFileName), m_dir.filePath(name));
        // The address comes from the device's stored record.
        QCOMPARE(QByteArray(f.szAddress), QByteArray("10.0.0.1"));
    }
}

void TestRealPlayHandle::captureResults()
{
    const QString path = m_dir.filePath(QStringLiteral("snap.jpg"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'j'));
    }
    PROCESS_MSG m;
    m.nKind = MSG_NOTIFY;
    CaptureResultMsg{-1, kLogged, 2, 14, 300, path}.To(m);
    m_front->HandleNotify(m);
    QVERIFY(m_index.files.isEmpty());  // a failed capture adds nothing
    // A success with source 16 adds one picture entry of record type 11 and size 4096 / 1024 = 4
    // KiB.
    CaptureResultMsg{0, kLogged, 2, 16, 300, path}.To(m);
    m_front->HandleNotify(m);
    QCOMPARE(m_index.files.size(), 1);
    QCOMPARE(int(m_index.files[0].byPicture), 1);
    QCOMPARE(int(m_index.files[0].byRecordType), 11);  // alarm captures
    QCOMPARE(m_index.files[0].nFileSize, 4u);
}

namespace {

QString Text(const char *key)
{
    // The catalogue's text for a key.
    return CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
}

// The texts the panes were told, as "kind:window:text" (kind 0 live, 1 alarm).
QStringList Told(const QSignalSpy &spy)
{
    QStringList told;
    for (const QList<QVariant> &m : spy)
        told << QStringLiteral("%1:%2:%3").arg(m.at(1).toInt()).arg(m.at(0).toInt()).arg(m.at(2).toString());
    return told;
}

// `text` with its %1 (if any) filled with `folder`.
QString Filled(const QString &text, const QString &folder)
{
    return text.contains(QLatin1String("%1")) ? text.arg(folder) : text;
}

// A disk source with `freeMiB` left everywhere.
void FreeSpace(int freeMiB)
{
    // The same source as in recordAll, without the failed read.
    SetDiskSpaceSource([freeMiB](const QString &, DISK_SPACE_INFO *info) {
        info->totalBytes = 1ull << 40;
        info->freeBytes = quint64(freeMiB) << 20;
        return true;
    });
}

} // namespace

void TestRealPlayHandle::snapshotRequests()
{
    // A snapshot names its pane for the answer; one of a device that is not
    // logged in (the live module would answer nothing) is not sent, and the
    // pane says why.
    ShowLive(Pane(8), kIdle, 0);
    ShowLive(Pane(9), kLogged, 3);
    QSignalSpy messages(m_main.get(), &CMainWidget::sig_SetWndMessage);
    // The snapshot is refused: nothing is posted, and pane 8 gets the capture-login text.
    QVERIFY(!m_front->CapturePicture(8, QStringLiteral("/x.jpg"), 0));
    QVERIFY(m_tap.Of(CMD_CAPTURE_PICTURE).isEmpty());
    QCOMPARE(Told(messages), QStringList{QStringLiteral("0:8:") + Text("Tip.Capture error:Login device failed!")});
    // The logged-in pane 9 sends one capture naming its window and the live kind.
    QVERIFY(m_front->CapturePicture(9, QStringLiteral("/x.jpg"), 1));
    QCOMPARE(m_tap.Of(CMD_CAPTURE_PICTURE).size(), 1);
    const CapturePictureMsg c = CapturePictureMsg::From(m_tap.Of(CMD_CAPTURE_PICTURE).first());
    QCOMPARE(c.windowIndex, 9);
    QCOMPARE(c.windowKind, int(VIDEO_WINDOW_LIVE));
    QCOMPARE(c.deviceId, kLogged);
    QCOMPARE(c.channel, 3);
}

void TestRealPlayHandle::failedCapturesSayWhy_data()
{
    // The live module answered -1 for a snapshot asked by a live pane (14)
    // or an alarm pane's linkage (15); what the picture folder shows by
    // then, and where the reason goes.
    QTest::addColumn<int>("kind");       // VIDEO_WINDOW_KIND of the asking pane
    QTest::addColumn<QString>("fault");  // "file": the folder is a file; "disk": full; "": none
    QTest::addColumn<bool>("shown");     // the pane still shows the channel
    QTest::addColumn<QString>("reason"); // %1 the folder; empty: no pane is told
    // arg fills %1 with a literal "%1" and %2 with the reason, so Filled later puts in the folder
    // of each row.
    const QString notWritable = Text("Tip.Folder not writable").arg(QStringLiteral("%1"), QStringLiteral("Not a directory"));
    QTest::newRow("live pane, folder replaced by a file") << int(VIDEO_WINDOW_LIVE) << "file" << true << notWritable;
    QTest::newRow("alarm pane, folder replaced by a file") << int(VIDEO_WINDOW_ALARM) << "file" << true << notWritable;
    QTest::newRow("live pane, disk full") << int(VIDEO_WINDOW_LIVE) << "disk" << true
                                          << Text("Tip.There is no enough disk space!");
    QTest::newRow("live pane, the player refused") << int(VIDEO_WINDOW_LIVE) << "" << true << Text("Tip.Unknown error!");
    // When the pane has moved on to another channel, no pane is told anything.
    QTest::newRow("the pane shows another channel") << int(VIDEO_WINDOW_LIVE) << "file" << false << QString();
}

void TestRealPlayHandle::failedCapturesSayWhy()
{
    QFETCH(int, kind);
    QFETCH(QString, fault);
    QFETCH(bool, shown);
    QFETCH(QString, reason);
    // Each row has its own folder, named from its data tag with spaces as underscores.
    const QString folder = m_dir.filePath(QStringLiteral("pictures-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    QVERIFY(QDir().mkpath(folder));
    if (fault == QLatin1String("file")) {
        // The folder is removed and a file created at its path.
        QVERIFY(QDir(folder).removeRecursively());
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // 0 MiB free for the disk fault, 500 MiB otherwise.
    FreeSpace(fault == QLatin1String("disk") ? 0 : 500);
    const bool alarm = kind == VIDEO_WINDOW_ALARM;
    const int window = alarm ? 3 : 7;
    CPlayWndInfo *wnd = alarm ? m_ctx->GetAlarmWindow(window) : Pane(window);
    // Channel 2 matches the capture's channel; 5 means the pane shows something else.
    ShowLive(wnd, kLogged, shown ? 2 : 5);
    QSignalSpy messages(m_main.get(), &CMainWidget::sig_SetWndMessage);
    PROCESS_MSG m;
    m.nKind = MSG_NOTIFY;
    // Result -1, device, channel 2, source 15 for an alarm pane or 14 for a live pane, 300, and
    // the picture path.
    CaptureResultMsg c{-1, kLogged, 2, alarm ? 15 : 14, 300, folder + QStringLiteral("/snap.jpg")};
    c.windowKind = kind;
    c.windowIndex = window;
    c.To(m);
    m_front->HandleNotify(m);
    // The default source comes back before any check can end the test.
    SetDiskSpaceSource({});
    QVERIFY(m_index.files.isEmpty());
    // The reason is wrapped in the snapshot-failed text and told to the asking pane, as kind,
    // window and text.
    const QStringList expected =
        reason.isEmpty() ? QStringList()
                         : QStringList{QStringLiteral("%1:%2:%3")
                                           .arg(alarm ? 1 : 0)
                                           .arg(window)
                                           .arg(Text("Live.Snapshot failed").arg(Filled(reason, folder)))};
    QCOMPARE(Told(messages), expected);
    // The reason before the folder: a pane too small for the path still
    // shows why.
    if (fault == QLatin1String("file") && !expected.isEmpty())
        QVERIFY2(Told(messages).first().indexOf(QLatin1String("Not a directory")) < Told(messages).first().indexOf(folder),
                 qPrintable(Told(messages).first()));
    // Removes the file the "file" rows left; for the other rows the folder stays inside the
    // temporary folder.
    QFile::remove(folder);
}

void TestRealPlayHandle::failedRecordingsSayWhy_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");     // of ToggleRecord
    QTest::addColumn<int>("starts");     // record starts sent
    QTest::addColumn<QString>("reason"); // the pane's text; %1 the folder
    const QString notWritable = Text("Tip.Folder not writable").arg(QStringLiteral("%1"), QStringLiteral("Not a directory"));
    // A file in the folder's place before the start: no start is sent and ToggleRecord returns
    // RECORD_NOT_WRITABLE. The later rows send the start; the reason then comes from the reply, or
    // from a done notice for the full disk.
    QTest::newRow("the folder is a file before the start")
        << "file first" << int(CRealPlayHandle::RECORD_NOT_WRITABLE) << 0
        << Text("Live.Recording failed").arg(notWritable);
    QTest::newRow("the folder becomes a file, the module refuses")
        << "file later" << 0 << 1 << Text("Live.Recording failed").arg(notWritable);
    QTest::newRow("the module refuses, the folder is fine")
        << "refused" << 0 << 1 << Text("Live.Recording failed").arg(Text("Tip.Unknown error!"));
    QTest::newRow("stopped by a full disk")
        << "disk full" << 0 << 1
        << Text("Live.Recording stopped").arg(Text("Tip.There is no enough disk space!"));
}

void TestRealPlayHandle::failedRecordingsSayWhy()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    QFETCH(int, starts);
    QFETCH(QString, reason);
    const QString folder = m_dir.filePath(QStringLiteral("records-%1").arg(how).replace(QLatin1Char(' '), QLatin1Char('_')));
    QVERIFY(QDir().mkpath(folder));
    // Replaces the folder with an empty file at the same path and returns whether it could be
    // opened.
    auto makeFile = [&folder] {
        QDir(folder).removeRecursively();
        QFile file(folder);
        return file.open(QIODevice::WriteOnly);
    };
    STORAGE_CONFIG &storage = CDataCenter::GetInstance()->GetConfig().storage;
    storage.strHandleRecordPath = folder;
    // Cover off, so no clean-up takes part.
    storage.bCover = false;
    FreeSpace(500);
    if (how == QLatin1String("file first"))
        QVERIFY(makeFile());
    ShowLive(Pane(6), kLogged, 1);
    QSignalSpy messages(m_main.get(), &CMainWidget::sig_SetWndMessage);
    QCOMPARE(m_front->ToggleRecord(6), result);
    QCOMPARE(m_tap.Of(CMD_START_RECORD).size(), starts);
    const std::string key = MakeChannelKey(kLogged, 1);
    if (starts) {
        const PROCESS_MSG request = m_tap.Of(CMD_START_RECORD).first();
        PROCESS_MSG response = request;
        response.nKind = MSG_RESPONSE;
        // The folder turns into a file after the start is sent and before the refusal, so the
        // reason is found at the reply.
        if (how == QLatin1String("file later"))
            QVERIFY(makeFile());
        if (how == QLatin1String("disk full")) {
            // Started; later the module stops it because the disk is full.
            CDataCenter::GetInstance()->SetChannelRecording(key, true);
            m_front->HandleResponse(request, response);
            PROCESS_MSG done;
            done.nKind = MSG_NOTIFY;
            RecordFileDoneMsg{kLogged, 1, 2, 100, 200, QStringLiteral("gone.h264"), folder}.To(done);
            m_front->HandleNotify(done);
        } else {
            // The other rows refuse the start with -1.
            response.nResult = -1;
            m_front->HandleResponse(request, response);
        }
    }
    SetDiskSpaceSource({});
    // Every row ends with neither the channel nor pane 6 recording.
    QVERIFY(!CDataCenter::GetInstance()->IsChannelRecording(key));
    QVERIFY(!Pane(6)->bRecording);
    // Only pane 6's messages count; the last one must give the row's reason.
    const QStringList told = Told(messages).filter(QStringLiteral("0:6:"));
    QVERIFY2(!told.isEmpty(), "pane 6 was told nothing");
    QCOMPARE(told.last(), QStringLiteral("0:6:") + Filled(reason, folder));
    if (told.last().contains(folder))
        QVERIFY2(told.last().indexOf(QLatin1String("Not a directory")) < told.last().indexOf(folder), qPrintable(told.last()));
    if (QFileInfo(folder).isFile())
        QFile::remove(folder);
}

void TestRealPlayHandle::lostDeviceMarksOnlyOperatorWindows()
{
    QSignalSpy alarms(m_main.get(), &CMainWidget::sig_InsertAlarmInfo);
    QSignalSpy reconnect(m_main.get(), &CMainWidget::sig_startReconnectTimer);
    // Purposes 1, 3 and 2 on panes 0 to 2; only pane 0, with purpose 1, gets bReconnect.
    const int purposes[] = {1, 3, 2};
    for (int i = 0; i < 3; ++i) {
        Pane(i)->nState = 1;
        Pane(i)->nDeviceId = kIpc;
        Pane(i)->nChannel = i;
        Pane(i)->nOpenPurpose = purposes[i];
    }
    // The device is lost in the data center before the notice arrives.
    CDataCenter::GetInstance()->SetDeviceState(kIpc, DEVICE_STATE_LOST);
    PROCESS_MSG m;
    m.nCommand = CMD_DEVICE_LOGIN_STATE;
    m.nKind = MSG_NOTIFY;
    m.nDeviceId = kIpc;
    // 501 is the IP camera's login handle.
    m.nParam8 = 501;
    m_front->HandleNotify(m);
    QVERIFY(Pane(0)->bReconnect);
    QVERIFY(!Pane(1)->bReconnect);
    QVERIFY(!Pane(2)->bReconnect);
    // Two posts, the first carrying the device id 14 and the handle 501.
    QCOMPARE(m_tap.Codes(), QStringLiteral("206 101"));
    QCOMPARE(m_tap.Posted()[0].nParam2, 14);
    QCOMPARE(m_tap.Posted()[0].nParam8, 501);
    // One reconnect timer start, and one alarm record that is found by the id in the signal.
    QCOMPARE(reconnect.count(), 1);
    QCOMPARE(alarms.count(), 1);
    ALARM_INFO infoRecord;
    QVERIFY(m_ctx->FindAlarmInfo(unsigned(alarms.first().at(0).toLongLong()), &infoRecord));
    const ALARM_INFO *info = &infoRecord;
    QCOMPARE(info->nDeviceId, kIpc);
    QCOMPARE(int(info->byType), 7);
    // The IP camera is logged in again for the other tests.
    CDataCenter::GetInstance()->SetDeviceState(kIpc, DEVICE_STATE_LOGGED_IN);
}

namespace {

std::intptr_t WidgetValue(const QWidget *w)
{
    // A widget's address as an integer, the form the decode message carries.
    return static_cast<std::intptr_t>(reinterpret_cast<quintptr>(w));
}

} // namespace

void TestRealPlayHandle::decodeParamPairing_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("paired");      // the window starts paired with the next
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("stream");       // the window's stream type
    QTest::addColumn<bool>("enabled");     // the stored preview record's enable flag
    QTest::addColumn<int>("partner");      // window expected as the partner after the call, -1 none
    QTest::addColumn<int>("param2");       // -1: nothing posted
    QTest::addColumn<int>("param8");
    QTest::addColumn<bool>("firstOwner");  // param[4] is the window's widget
    QTest::addColumn<bool>("partnerOwner");// param[5] is the partner's widget

    // Window 5, unpaired, mode 3, main stream, record enabled: partner 6 and a message with window
    // 5, partner 6 and both widgets. The row for 63 expects 0, the wrap of the modulo. Mode 1 on a
    // pair undoes it and posts window 6, partner 0 and only the first widget. Mode 3 on a pair
    // keeps it and posts zeros. Mode 1 alone posts zeros. A disabled record or the sub stream (2)
    // posts nothing.
    QTest::newRow("pair with the next window") << 5 << false << 3 << 1 << true << 6 << 5 << 6 << true << true;
    QTest::newRow("63 pairs with 0") << 63 << false << 3 << 1 << true << 0 << 63 << 0 << true << true;
    QTest::newRow("another mode undoes a pair") << 5 << true << 1 << 1 << true << -1 << 6 << 0 << true << false;
    QTest::newRow("pair mode on a pair keeps it") << 5 << true << 3 << 1 << true << 6 << 0 << 0 << false << false;
    QTest::newRow("mode alone") << 5 << false << 1 << 1 << true << -1 << 0 << 0 << false << false;
    QTest::newRow("record not enabled") << 5 << false << 3 << 1 << false << -1 << -1 << 0 << false << false;
    QTest::newRow("sub stream") << 5 << false << 3 << 2 << true << -1 << -1 << 0 << false << false;
}

void TestRealPlayHandle::decodeParamPairing()
{
    QFETCH(int, window);
    QFETCH(bool, paired);
    QFETCH(int, mode);
    QFETCH(int, stream);
    QFETCH(bool, enabled);
    QFETCH(int, partner);
    QFETCH(int, param2);
    QFETCH(int, param8);
    QFETCH(bool, firstOwner);
    QFETCH(bool, partnerOwner);

    // The modulo wraps the last live pane to 0.
    const int next = (window + 1) % CAppContext::LIVE_WINDOWS;
    QWidget first, second;
    CPlayWndInfo *wnd = Pane(window);
    CPlayWndInfo *other = Pane(next);
    // Both windows point at local widgets; the pointers are cleared at the end, before the widgets
    // are destroyed.
    wnd->pSurface = &first;
    other->pSurface = &second;
    ShowLive(wnd, kLogged, 2);
    wnd->nStreamType = stream;
    if (paired) {
        ShowLive(other, kLogged, 2);
        wnd->pPartner = other;
        other->pPartner = wnd;
        other->bSecondary = true;
    } else {
        // Another device's channel in the next window must be closed before the pair forms.
        ShowLive(other, kIpc, 0); // something else shows there: closed first
    }
    PREVIEW_WINDOW_RECORD record;
    CopyFixedText(record.decodeText, "key");
    record.roi = true;
    record.svacEnabled = enabled;
    // The preview record of channel 2: decode text "key", roi on, and the enable flag from the
    // row.
    CDataCenter::GetInstance()->SetPreviewWindow(kLogged, 2, record);
    QSignalSpy messages(m_main.get(), &CMainWidget::sig_SetWndMessage);

    m_front->PairWindowsForDecodeParam(kLogged, 2, window, mode);

    const QList<PROCESS_MSG> posted = m_tap.Of(CMD_SET_DECODE_PARAM);
    if (param2 < 0) {
        QVERIFY(posted.isEmpty());
        QCOMPARE(wnd->pPartner, static_cast<CPlayWndInfo *>(nullptr));
    } else {
        QCOMPARE(posted.size(), 1);
        const SetDecodeParamMsg m = SetDecodeParamMsg::From(posted[0]);
        QCOMPARE(m.deviceId, kLogged);
        QCOMPARE(m.channel, 2);
        QCOMPARE(m.decodeMode, mode);
        QCOMPARE(posted[0].nKind, int(MSG_REQUEST));
        QCOMPARE(m.windowNumber, param2);
        QCOMPARE(m.partnerWindowNumber, param8);
        QCOMPARE(m.window, firstOwner ? WidgetValue(&first) : 0);
        QCOMPARE(m.nativeWindow, partnerOwner ? WidgetValue(&second) : 0);
        // The text field starts with the record's decode text.
        QCOMPARE(QByteArray(posted[0].szText), QByteArray("key"));
        QCOMPARE(int(posted[0].szText[16]), 1); // the second flag
        QCOMPARE(wnd->nDecodeMode, mode);
        // The asking window gets one message with empty text.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].at(0).toInt(), window);
        QVERIFY(messages[0].at(2).toString().isEmpty());
    }
    if (partner >= 0) {
        QCOMPARE(wnd->pPartner, Pane(partner));
        QCOMPARE(Pane(partner)->pPartner, wnd);
        QVERIFY(Pane(partner)->bSecondary);
        QCOMPARE(Pane(partner)->nDeviceId, kLogged);
        QCOMPARE(Pane(partner)->nChannel, 2);
        QCOMPARE(Pane(partner)->nState, 1);
        QCOMPARE(Pane(partner)->nStreamType, 1);
        if (!paired) // what showed there before was closed first
            QCOMPARE(m_tap.Of(CMD_CLOSE_VIDEO_BY_WND).size(), 1);
    } else if (paired) {
        QCOMPARE(other->nState, 0); // the former partner is reset
        QCOMPARE(other->pPartner, static_cast<CPlayWndInfo *>(nullptr));
        QCOMPARE(other->nDecodeMode, mode);
    }
    wnd->pSurface = nullptr;
    other->pSurface = nullptr;
}

void TestRealPlayHandle::decodeParamReply_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("first");       // param[4] set
    QTest::addColumn<bool>("second");      // param[5] set
    QTest::addColumn<int>("window");       // param[2]
    QTest::addColumn<QString>("buttons");  // "window:button:state" of the updates
    QTest::addColumn<int>("refreshed");    // window refreshed, -1 none

    // Pane 5 is recording and pane 2 has sound: button 1 follows the recording (5:1:1) and button
    // 4 the sound (2:4:1); pane 3 has neither. The active pane 5 is refreshed for the row where it
    // is the window and for the pair row. A failed result, or a reply with no widget set, changes
    // no button.
    QTest::newRow("one window, the active one") << 0 << true << false << kPane << "5:1:1 5:4:0" << kPane;
    QTest::newRow("one window, not active") << 0 << true << false << 2 << "2:1:0 2:4:1" << -1;
    QTest::newRow("a pair") << 0 << true << true << 2 << "2:1:0 2:4:1 3:1:0 3:4:0" << kPane;
    QTest::newRow("failed") << -1 << true << true << 2 << "" << -1;
    QTest::newRow("mode alone") << 0 << false << false << 0 << "" << -1;
}

void TestRealPlayHandle::decodeParamReply()
{
    QFETCH(int, result);
    QFETCH(bool, first);
    QFETCH(bool, second);
    QFETCH(int, window);
    QFETCH(QString, buttons);
    QFETCH(int, refreshed);

    Pane(kPane)->bRecording = true;
    Pane(2)->bSound = true;
    SetDecodeParamMsg m;
    m.deviceId = kLogged;
    m.windowNumber = window;
    // The partner is the next window, 3 for window 2 in the pair row.
    m.partnerWindowNumber = window + 1;
    // 0x1000 and 0x2000 only mark the widget fields as set.
    m.window = first ? 0x1000 : 0;
    m.nativeWindow = second ? 0x2000 : 0;
    PROCESS_MSG request;
    m.To(request);
    request.nKind = MSG_REQUEST;
    PROCESS_MSG response = request;
    response.nKind = MSG_RESPONSE;
    response.nResult = result;
    QSignalSpy states(m_main.get(), &CMainWidget::sig_SetWndBtnState);
    QSignalSpy fresh(m_main.get(), &CMainWidget::sig_freshRtMonitor);

    m_front->HandleResponse(request, response);

    QStringList got;
    for (const QList<QVariant> &s : states)
        got << QStringLiteral("%1:%2:%3").arg(s.at(0).toInt()).arg(s.at(1).toInt()).arg(s.at(2).toInt());
    // The updates are joined in the order they were emitted.
    QCOMPARE(got.join(QLatin1Char(' ')), buttons);
    QCOMPARE(fresh.size(), refreshed >= 0 ? 1 : 0);
    if (refreshed >= 0)
        QCOMPARE(fresh[0].at(0).toInt(), refreshed);
}

QTEST_MAIN(TestRealPlayHandle)
#include "tst_realplayhandle.moc"
