// The alarm video pop-up on an injected clock, with its messages caught
// instead of sent: which panes open, renew, close and take pictures, the
// presets, TV-wall links and sound a rule asks for, the parked open of a
// device that is not logged in, the close timer, the pane buttons, and the
// front's calls from another thread landing on the GUI thread in order.

#include "alarms/AlarmVideoDlg.h"
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/xmlstores/AlarmLinkConfig.h"
#include "devicelayer/protocol/ConfigureMessages.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "devicelayer/protocol/LoginMessages.h"
#include "platform/standins/videopane/VideoWndGrid.h"
#include "support/DeviceTreeFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>

namespace {

// Device ids registered in initTestCase. Only kRecorder and kNameless get login handles there, so
// any open aimed at kAway is parked behind a log-in instead of posted.
constexpr int kRecorder = 1;   // "Gate", logged in, 16 channels
constexpr int kAway = 2;       // "Yard", not logged in
constexpr int kNameless = 3;   // no name, logged in, a cloud device
// Registered with DEVICE_TYPE_DECODER. decoderLinks expects a policy naming it as decoder to reach
// the decoderLink hook as "1/2->4/1".
constexpr int kDecoder = 4;

// The clock is set in milliseconds, so Popup stores kT * 1000. The close-timer rows move it in
// whole seconds from here.
constexpr qint64 kT = 1800000000;   // the clock's second at the start

// One pop-up with every outward service replaced. Posted messages go to sent, parked opens to
// parked, and decoder links and sound paths to string lists. Tests therefore read what the dialog
// asked for without any front end running.
struct Popup
{
    explicit Popup(bool withSound = true)
    {
        // The context is rooted at bin under the temporary directory. The sound file sits beside
        // bin, not inside it, and is created empty only when withSound is set.
        QDir root(dir.path());
        root.mkpath(QStringLiteral("bin"));
        if (withSound) {
            root.mkpath(QStringLiteral("Resources/sound"));
            QFile(root.filePath(QStringLiteral("Resources/sound/alarmsound.wav"))).open(QIODevice::WriteOnly);
        }
        ctx = std::make_unique<CAppContext>(dir.path() + QStringLiteral("/bin"));
        clock->SetMs(kT * 1000);
        ALARM_VIDEO_SERVICES s;
        s.context = ctx.get();
        s.clock = clock;
        s.appDir = dir.path() + QStringLiteral("/bin");
        // Every posted message is kept in order and reported as accepted by returning 0.
        s.poster = [this](PROCESS_MSG &m) {
            sent.append(m);
            return 0;
        };
        // Each parked open gets id 77. deviceNotLoggedInParksTheOpen expects that id back as
        // parkedId in the log-in message.
        s.park = [this](const PROCESS_MSG &m) {
            parked.append(m);
            return 77u;
        };
        s.decoderLink = [this](int device, int channel, int decoder, int decoderChannel) {
            links << QStringLiteral("%1/%2->%3/%4").arg(device).arg(channel).arg(decoder).arg(decoderChannel);
        };
        s.playSound = [this](const QString &path) { sounds << path; };
        dlg = std::make_unique<CAlarmVideoDlg>(nullptr, s);
    }
    CPlayWndInfo *Pane(int i) const { return ctx->GetAlarmWindow(i); }
    // Joins the nCommand of each sent message with spaces, so an open, a close and an open read
    // "160 152 160". Tests compare whole sequences as one string.
    QString Codes() const
    {
        QStringList out;
        for (const PROCESS_MSG &m : sent)
            out << QString::number(m.nCommand);
        return out.join(QLatin1Char(' '));
    }
    // A pane showing a channel since `start` (the front's open result).
    void Showing(int pane, int device, int channel, int stay, qint64 start)
    {
        // Opens without capture, then sets tStart as the open result would. It clears sent so the
        // test sees only what follows.
        dlg->OpenPane(device, channel, stay, pane, false, QString(), 12);
        Pane(pane)->tStart = start;
        sent.clear();
    }

    // Members are destroyed in reverse order, so the directory outlives the context and the dialog
    // that use paths under it.
    QTemporaryDir dir;
    std::unique_ptr<CAppContext> ctx;
    // Shared with the dialog through its services, so SetMs here moves the dialog's time.
    std::shared_ptr<CManualClock> clock = std::make_shared<CManualClock>();
    QList<PROCESS_MSG> sent;
    QList<PROCESS_MSG> parked;
    QStringList links;
    QStringList sounds;
    // Declared last so it is destroyed first, while the context, clock and lists its hooks write
    // to still exist.
    std::unique_ptr<CAlarmVideoDlg> dlg;
};

// With the defaults, a policy stays 10 seconds, calls no preset and links no decoder, since
// decoder 0 links nothing.
ALARM_LINK_POLICY Policy(int device, int channel, int pane, int stay = 10, int preset = 0, int decoder = 0,
                         int decoderChannel = -1)
{
    ALARM_LINK_POLICY p;
    p.DevID = device;
    p.Channel = short(channel);
    p.window = short(pane);
    p.stayTime = stay;
    p.Prepoint = short(preset);
    p.Decoder = decoder;
    p.DecoderChanner = short(decoderChannel);
    return p;
}

// Policies keep their order, which matters: a later policy for the same pane takes it over from an
// earlier one.
std::unique_ptr<CAlarmTypeLinkage> Rule(std::initializer_list<ALARM_LINK_POLICY> policies, bool capture = false,
                                        bool sound = false, int type = 1)
{
    auto rule = std::make_unique<CAlarmTypeLinkage>(short(type));
    rule->Capture = capture;
    rule->Sound = sound;
    for (const ALARM_LINK_POLICY &p : policies)
        rule->AddPolicy(p);
    return rule;
}

} // namespace

class TestAlarmVideoDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void opensEachPolicyInItsPane();
    void sameChannelIsRenewedNotReopened_data();
    void sameChannelIsRenewedNotReopened();
    void laterPolicyTakesThePaneOver();
    void decoderLinks();
    void deviceNotLoggedInParksTheOpen();
    void closeTimer_data();
    void closeTimer();
    void closeTimerRunsOnlyWhileAPaneIsOpen();
    void paneButtonsAndWindowTypes();
    void captureTypes_data();
    void captureTypes();
    void soundOnlyWithItsFile();
    void portCallsFromAnotherThreadRunOnTheGuiThreadInOrder();
};

void TestAlarmVideoDlg::initTestCase()
{
    // One spec is reused, so each device inherits the fields set before it. Yard gets 16 channels.
    // The nameless device keeps 16 channels plus the address, and Wall carries that address as
    // well as the decoder type.
    treetest::DeviceSpec d;
    d.id = kRecorder;
    d.name = "Gate";
    d.channels = 16;
    QVERIFY(treetest::AddDevice(d));
    d.id = kAway;
    d.name = "Yard";
    QVERIFY(treetest::AddDevice(d));
    d.id = kNameless;
    d.name = "";
    d.address = "P2P-0042";
    QVERIFY(treetest::AddDevice(d));
    d.id = kDecoder;
    d.name = "Wall";
    d.type = DEVICE_TYPE_DECODER;
    QVERIFY(treetest::AddDevice(d));
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetDeviceLoginHandle(kRecorder, 11);
    dc->SetDeviceLoginHandle(kNameless, 13);
    DEVICE_INFO cloud;
    QVERIFY(dc->CopyDevice(kNameless, &cloud));
    // Made a cloud device. opensEachPolicyInItsPane expects its pane opened with stream type 2.
    cloud.nLoginType = LOGIN_TYPE_CLOUD;
    QCOMPARE(dc->ModifyDevice(kNameless, &cloud), 0);
}

void TestAlarmVideoDlg::opensEachPolicyInItsPane()
{
    Popup p;
    auto rule = Rule({Policy(kRecorder, 2, 0, 10, 2), Policy(kNameless, 0, 4, 30), Policy(77, 0, 5)}, true);
    // The alarm comes from kNameless while the policies open other devices. The pane title takes
    // the alarm's device; type 1 shows as Motion.
    QCOMPARE(p.dlg->RunAlarmLinkage(kNameless, 1, *rule), 0);
    // 160 in pane 0 with its capture, preset 2 called; 160 in pane 4 with
    // stream type 2 (a cloud device); the deleted device's pane stays free.
    QCOMPARE(p.Codes(), QStringLiteral("160 261 160"));
    const OpenVideoMsg first = OpenVideoMsg::From(p.sent[0]);
    QCOMPARE(first.deviceId, kRecorder);
    QCOMPARE(first.channel, 2);
    QCOMPARE(first.windowKind, int(VIDEO_WINDOW_ALARM));
    QCOMPARE(first.captureAfterOpen, 1);
    QCOMPARE(first.captureSource, 12);
    QCOMPARE(first.windowIndex, 0);
    // The open names the pane by its surface pointer, cast to an integer.
    QCOMPARE(first.window, reinterpret_cast<std::intptr_t>(p.Pane(0)->pSurface));
    QVERIFY(first.nativeWindow != 0);
    const PtzControlMsg preset = PtzControlMsg::From(p.sent[1]);
    QCOMPARE(p.sent[1].nCommand, int(CMD_PTZ_FUNCTION));
    // The preset number comes from the policy's Prepoint, 2 here.
    QCOMPARE(preset.command, 11);
    QCOMPARE(preset.value, 2);
    QCOMPARE(OpenVideoMsg::From(p.sent[2]).streamType, 2);
    QCOMPARE(p.Pane(4)->nStreamType, 2);
    QCOMPARE(p.Pane(0)->nState, 1);
    QCOMPARE(p.Pane(0)->nStayTime, 10);
    QCOMPARE(p.Pane(0)->tStart, qint64(0));   // set by the open result
    QCOMPARE(p.Pane(5)->nState, 0);
    // The title names the alarm's device, by its address when it has no name.
    QCOMPARE(p.dlg->VideoWnd()->Title(0), QStringLiteral("P2P-0042:[Alarm.Motion]"));
    // The pop-up's own title bar names the window.
    QCOMPARE(p.dlg->TitleLabel()->text(), QStringLiteral("Alarm.Alarm video"));
    // Without a rule's device: nothing.
    p.sent.clear();
    QCOMPARE(p.dlg->RunAlarmLinkage(77, 1, *rule), -1);
    QVERIFY(p.sent.isEmpty());
}

void TestAlarmVideoDlg::sameChannelIsRenewedNotReopened_data()
{
    QTest::addColumn<bool>("capture");
    QTest::addColumn<QString>("codes");
    QTest::newRow("capturing rule takes a picture") << true << "162";
    QTest::newRow("no capture") << false << "";
}

void TestAlarmVideoDlg::sameChannelIsRenewedNotReopened()
{
    QFETCH(bool, capture);
    QFETCH(QString, codes);
    Popup p;
    // Pane 3 has shown channel 5 for 8 seconds with a stay of 10. The rule for the same channel
    // renews it: tStart moves to now and the stay becomes 40, with no close or reopen.
    p.Showing(3, kRecorder, 5, 10, kT - 8);
    auto rule = Rule({Policy(kRecorder, 5, 3, 40)}, capture, false, 3);
    p.dlg->RunAlarmLinkage(kRecorder, 3, *rule);
    QCOMPARE(p.Codes(), codes);
    QCOMPARE(p.Pane(3)->tStart, kT);
    QCOMPARE(p.Pane(3)->nStayTime, 40);
    if (capture) {
        const CapturePictureMsg c = CapturePictureMsg::From(p.sent[0]);
        QCOMPARE(c.deviceId, kRecorder);
        QCOMPARE(c.channel, 5);
        // Alarm type 3 maps to capture source 15, as in the captureTypes table.
        QCOMPARE(c.captureSource, 15);
        // The answer names the pane, which shows why a failed capture failed.
        QCOMPARE(c.windowIndex, 3);
        QCOMPARE(c.windowKind, int(VIDEO_WINDOW_ALARM));
    }
}

void TestAlarmVideoDlg::laterPolicyTakesThePaneOver()
{
    Popup p;
    auto rule = Rule({Policy(kRecorder, 0, 0), Policy(kRecorder, 1, 0), Policy(kRecorder, 2, 4)});
    p.dlg->RunAlarmLinkage(kRecorder, 1, *rule);
    // Two policies share pane 0. The first opens channel 0 (160); the second closes it (152) and
    // opens channel 1 (160). Pane 4 then opens channel 2 (160).
    QCOMPARE(p.Codes(), QStringLiteral("160 152 160 160"));
    const CloseVideoByWndMsg close = CloseVideoByWndMsg::From(p.sent[1]);
    QCOMPARE(close.channel, 0);
    QCOMPARE(close.windowKind, int(VIDEO_WINDOW_ALARM));
    // The close names the pane by its native window handle.
    QCOMPARE(close.nativeWindow, static_cast<std::intptr_t>(p.Pane(0)->hWnd));
    QCOMPARE(p.Pane(0)->nChannel, 1);
    QCOMPARE(p.Pane(4)->nChannel, 2);
}

void TestAlarmVideoDlg::decoderLinks()
{
    Popup p;
    auto rule = Rule({Policy(kRecorder, 1, 0, 10, 0, 0), Policy(kRecorder, 2, 9, 10, 0, kDecoder, 1)});
    p.dlg->RunAlarmLinkage(kRecorder, 1, *rule);
    // Decoder 0 links nothing; pane 9 opens nothing but is linked.
    QCOMPARE(p.Codes(), QStringLiteral("160"));
    QCOMPARE(p.links, QStringList{QStringLiteral("1/2->4/1")});
}

void TestAlarmVideoDlg::deviceNotLoggedInParksTheOpen()
{
    Popup p;
    // kAway has no login handle, so nothing opens. The whole request, including capture, text and
    // capture source, is parked, and only a log-in message (202) is posted.
    p.dlg->OpenPane(kAway, 6, 25, 2, true, QStringLiteral("lobby"), 11);
    QCOMPARE(p.parked.size(), 1);
    const OpenVideoMsg open = OpenVideoMsg::From(p.parked[0]);
    QCOMPARE(p.parked[0].nCommand, int(CMD_OPEN_VIDEO));
    QCOMPARE(open.deviceId, kAway);
    QCOMPARE(open.stayTime, 25);
    QCOMPARE(open.text, QStringLiteral("lobby"));
    QCOMPARE(open.captureAfterOpen, 1);
    QCOMPARE(open.captureSource, 11);
    QCOMPARE(open.windowIndex, 2);
    QCOMPARE(p.Codes(), QStringLiteral("202"));
    const LoginDeviceMsg login = LoginDeviceMsg::From(p.sent[0]);
    QCOMPARE(login.deviceId, kAway);
    QCOMPARE(login.parkedId, 77);
    QCOMPARE(p.Pane(2)->nState, 0);

    // The log-in succeeded: the front resumes with the parked values.
    CDataCenter::GetInstance()->SetDeviceLoginHandle(kAway, 12);
    p.sent.clear();
    // Resuming replays the parked fields while a handle is set. The handle goes back to 0
    // afterwards so later tests find kAway logged out again.
    p.dlg->OpenWindowVideo(open.deviceId, open.channel, open.stayTime, open.windowIndex, open.captureAfterOpen != 0,
                           open.text, open.captureSource);
    CDataCenter::GetInstance()->SetDeviceLoginHandle(kAway, 0);
    QCOMPARE(p.Codes(), QStringLiteral("160"));
    QCOMPARE(p.Pane(2)->nState, 1);
    QCOMPARE(p.Pane(2)->nStayTime, 25);
    QCOMPARE(OpenVideoMsg::From(p.sent[0]).captureAfterOpen, 1);
}

void TestAlarmVideoDlg::closeTimer_data()
{
    QTest::addColumn<int>("stay");
    QTest::addColumn<qint64>("quietAt");   // a tick that leaves the pane; 0: none
    QTest::addColumn<qint64>("closesAt");
    // Closing needs more than stay seconds since tStart: with stay 10 and tStart kT, the pane is
    // still open at kT+10 and closed at kT+11. With stay 0 it survives kT and closes at kT+1. A
    // clock before tStart closes it on the first tick.
    QTest::newRow("stay 10: open at t+10, closed at t+11") << 10 << kT + 10 << kT + 11;
    QTest::newRow("stay 0: closed past the start second") << 0 << kT << kT + 1;
    QTest::newRow("clock set back: closed at once") << 10 << qint64(0) << kT - 5;
}

void TestAlarmVideoDlg::closeTimer()
{
    QFETCH(int, stay);
    QFETCH(qint64, quietAt);
    QFETCH(qint64, closesAt);
    Popup p;
    p.Showing(1, kRecorder, 3, stay, kT);
    QVERIFY(p.dlg->IsCloseTimerActive());
    // An opened pane whose open result has not come is never closed.
    p.dlg->OpenPane(kRecorder, 4, 0, 2, false, QString(), 12);
    p.sent.clear();
    // Rows with quietAt 0 skip the tick that must leave the pane open.
    if (quietAt) {
        p.clock->SetMs(quietAt * 1000);
        p.dlg->slot_timerOut();
        QCOMPARE(p.Pane(1)->nState, 1);
    }
    p.clock->SetMs(closesAt * 1000);
    p.dlg->slot_timerOut();
    QCOMPARE(p.Pane(1)->nState, 0);
    // Only pane 1 is closed; pane 2, still waiting for its open result, stays open.
    QCOMPARE(p.Codes(), QStringLiteral("152"));
    QCOMPARE(p.Pane(2)->nState, 1);
    p.dlg->StopCloseTimer();
    QVERIFY(!p.dlg->IsCloseTimerActive());
}

// Without an alarm's video to time the pop-up has no timer running: the
// first pane opened starts it, the tick that finds no pane left stops it.
void TestAlarmVideoDlg::closeTimerRunsOnlyWhileAPaneIsOpen()
{
    Popup p;
    QVERIFY(!p.dlg->IsCloseTimerActive());
    // An open parked behind a log-in opens no pane yet.
    p.dlg->OpenPane(kAway, 0, 10, 0, false, QString(), 12);
    QVERIFY(!p.dlg->IsCloseTimerActive());

    p.Showing(1, kRecorder, 3, 10, kT);
    QVERIFY(p.dlg->IsCloseTimerActive());
    // At kT+11 the only pane closes, and that same tick stops the timer.
    p.clock->SetMs((kT + 11) * 1000);
    p.dlg->slot_timerOut();
    QCOMPARE(p.Pane(1)->nState, 0);
    QVERIFY(!p.dlg->IsCloseTimerActive());

    // A rule's pane starts it again; closed by its button, the next tick
    // finds nothing left.
    p.dlg->RunAlarmLinkage(kRecorder, 1, *Rule({Policy(kRecorder, 2, 0)}));
    QCOMPARE(p.Pane(0)->nState, 1);
    QVERIFY(p.dlg->IsCloseTimerActive());
    // The button closes the pane at once, but the timer runs until the next tick finds no pane
    // left.
    p.dlg->slot_OnWndBtnClicked(0, BTN_CLOSE);
    p.dlg->slot_timerOut();
    QVERIFY(!p.dlg->IsCloseTimerActive());
}

void TestAlarmVideoDlg::paneButtonsAndWindowTypes()
{
    Popup p;
    p.Showing(0, kRecorder, 3, 10, kT);
    // Snapshot and sound on a showing pane post nothing here; only close sends 152.
    p.dlg->slot_OnWndBtnClicked(0, BTN_SNAPSHOT);
    p.dlg->slot_OnWndBtnClicked(0, BTN_SOUND);
    QVERIFY(p.sent.isEmpty());
    p.dlg->slot_OnWndBtnClicked(0, BTN_CLOSE);
    QCOMPARE(p.Codes(), QStringLiteral("152"));
    QCOMPARE(p.Pane(0)->nState, 0);

    // Messages and titles given with window kind 0 leave the grid untouched. With kind 1 they land
    // on pane 1.
    p.dlg->slot_SetMessage(1, 0, QStringLiteral("live grid"));
    p.dlg->slot_SetWindTitle(1, 0, QStringLiteral("live grid"));
    QVERIFY(p.dlg->VideoWnd()->Message(1).isEmpty());
    QVERIFY(p.dlg->VideoWnd()->Title(1).isEmpty());
    p.dlg->slot_SetMessage(1, 1, QStringLiteral("open failed"));
    p.dlg->slot_SetWindTitle(1, 1, QStringLiteral("Gate:Channel 2"));
    QCOMPARE(p.dlg->VideoWnd()->Message(1), QStringLiteral("open failed"));
    QCOMPARE(p.dlg->VideoWnd()->Title(1), QStringLiteral("Gate:Channel 2"));
}

void TestAlarmVideoDlg::captureTypes_data()
{
    QTest::addColumn<int>("alarmType");
    QTest::addColumn<int>("captureType");
    // Each alarm type maps to the capture source carried by the open: input 11, motion 12, tamper
    // 16, video loss 15.
    QTest::newRow("alarm input") << 0 << 11;
    QTest::newRow("motion") << 1 << 12;
    QTest::newRow("tamper") << 2 << 16;
    QTest::newRow("video loss") << 3 << 15;
}

void TestAlarmVideoDlg::captureTypes()
{
    QFETCH(int, alarmType);
    QFETCH(int, captureType);
    Popup p;
    auto rule = Rule({Policy(kRecorder, 0, 0)}, true, false, alarmType);
    p.dlg->RunAlarmLinkage(kRecorder, alarmType, *rule);
    QCOMPARE(OpenVideoMsg::From(p.sent[0]).captureSource, captureType);
}

void TestAlarmVideoDlg::soundOnlyWithItsFile()
{
    auto rule = Rule({Policy(kRecorder, 0, 0)}, false, true);
    {
        Popup p;
        p.dlg->RunAlarmLinkage(kRecorder, 1, *rule);
        QCOMPARE(p.sounds.size(), 1);
        // The path handed to playSound must be absolute and end at the sound file under the
        // temporary root.
        QVERIFY(p.sounds[0].endsWith(QLatin1String("/Resources/sound/alarmsound.wav")));
        QVERIFY(QFileInfo(p.sounds[0]).isAbsolute());
    }
    {
        // Without the sound file, a rule asking for sound plays nothing.
        Popup p(false);
        p.dlg->RunAlarmLinkage(kRecorder, 1, *rule);
        QVERIFY(p.sounds.isEmpty());
    }
}

void TestAlarmVideoDlg::portCallsFromAnotherThreadRunOnTheGuiThreadInOrder()
{
    Popup p;
    auto first = Rule({Policy(kRecorder, 0, 0)});
    auto second = Rule({Policy(kRecorder, 1, 0), Policy(kRecorder, 2, 6)});
    // The calls come from a plain std::thread. The dialog must hand them to the GUI thread in call
    // order, keeping its own share of each linkage.
    std::thread message([&] {
        ALARM_LINK_EVENT event;
        event.nDeviceId = kRecorder;
        event.nAlarmType = 1;
        event.pLinkage = first->Clone();
        p.dlg->ShowAlarmLinkage(event);
        // Dropping the caller's copy right after the call checks that the queued work does not
        // rely on it.
        event.pLinkage.reset();   // the caller's share goes at once
        event.pLinkage = second->Clone();
        p.dlg->ShowAlarmLinkage(event);
        event.pLinkage.reset();
        p.dlg->OpenWindowVideo(kRecorder, 9, 30, 8, false, QString(), 12);
    });
    // After join nothing has been posted yet: the work waits in the GUI thread's event queue.
    message.join();
    // Nothing touched the panes on the other thread.
    QVERIFY(p.sent.isEmpty());
    QCOMPARE(p.Pane(0)->nState, 0);
    // Spins the event loop for up to 5 seconds until the last call, the open of pane 8, has run.
    QTRY_COMPARE_WITH_TIMEOUT(p.Pane(8)->nState, 1, 5000);
    // The first rule opens channel 0 in pane 0. The second closes it and opens channels 1 and 2.
    // The direct open of channel 9 in pane 8 comes last.
    QCOMPARE(p.Codes(), QStringLiteral("160 152 160 160 160"));
    QCOMPARE(p.Pane(0)->nChannel, 1);
    QCOMPARE(p.Pane(6)->nChannel, 2);
    QCOMPARE(p.Pane(8)->nChannel, 9);
}

QTEST_MAIN(TestAlarmVideoDlg)
#include "tst_alarmvideodlg.moc"
