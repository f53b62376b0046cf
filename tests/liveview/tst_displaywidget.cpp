// The live grid: sound, menus, region zoom, swap, snapshot names, mouse PTZ
// and the reconnect timer, over the video-window stand-in.
#include "liveview/DisplayWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// Every grid-front call is recorded as one line of text, so tests compare exact call sequences.
// recordResult sets what ToggleRecord returns. GetVolume records nothing.
struct FakeFront : ILiveGridFront {
    QStringList calls;
    void CloseVideo(int w, int k) override { calls << QStringLiteral("close %1 %2").arg(w).arg(k); }
    int recordResult = 0;
    int ToggleRecord(int w) override { calls << QStringLiteral("toggle %1").arg(w); return recordResult; }
    void StartRecord(const CPlayWndInfo *w) override { calls << QStringLiteral("record %1").arg(w->nwndNo); }
    bool CapturePicture(int w, const QString &p, int v) override
    {
        calls << QStringLiteral("capture %1 %2 %3").arg(w).arg(p).arg(v);
        return true;
    }
    bool OpenSound(const CPlayWndInfo *w) override { calls << QStringLiteral("opensound %1").arg(w->nwndNo); return true; }
    bool CloseSound(const CPlayWndInfo *w) override { calls << QStringLiteral("closesound %1").arg(w->nwndNo); return true; }
    bool GetVolume(const CPlayWndInfo *) override { return true; }
    void SendPtzCommand(int c, int s, int sp) override { calls << QStringLiteral("ptz %1 %2 %3").arg(c).arg(s).arg(sp); }
};

// The device goes into the process-wide data center, so it stays for every later test. At most
// sizeof szDevName minus one bytes of the name are copied. The vendor lands in nDevFac, which the
// menu and swap rows depend on.
void StoreDevice(int id, const char *name, int vendor)
{
    DEVICE_INFO d;
    d.nID = id;
    std::strncpy(d.szDevName, name, sizeof d.szDevName - 1);
    std::strcpy(d.szAddress, "10.0.0.1");
    d.nDevFac = vendor;
    CDataCenter::GetInstance()->StoreDevice(d);
}

// Each Grid gets a fresh context in its own temporary folder and replaces every service. Posted
// messages are collected, and the clock is fixed so snapshot names are predictable. Each
// confirmation records its text and returns answer.
struct Grid {
    QTemporaryDir dir;
    CAppContext context{dir.path()};
    FakeFront front;
    QList<PROCESS_MSG> posted;
    // Every confirmation returns this value; cancelKeepsVideo sets it to 0 to decline.
    int answer = 1;
    QStringList asked;
    QStringList menu;
    QString menuPick;
    std::unique_ptr<CDisplayWidget> widget;

    Grid()
    {
        DISPLAY_SERVICES s;
        s.context = &context;
        s.front = &front;
        s.poster = [this](PROCESS_MSG &m) { posted << m; return 0; };
        s.freshRtMonitor = [](int) {};
        s.stopAllSound = [this] { front.calls << "stopallsound"; };
        s.now = [] { return QDateTime(QDate(2024, 3, 1), QTime(8, 15, 0)); };
        s.ask = [this](const QString &text, const QString &, bool) { asked << text; return answer; };
        s.pictureFolder = [this] { return dir.path() + "/Picture"; };
        s.captureFormat = [] { return 0; };
        // Collects the objectName of each non-separator action in order, then triggers the one
        // named menuPick; when none matches, nothing runs.
        s.runMenu = [this](QMenu &m) {
            for (QAction *a : m.actions())
                if (!a->isSeparator())
                    menu << a->objectName();
            for (QAction *a : m.actions())
                if (a->objectName() == menuPick)
                    a->trigger();
        };
        widget.reset(new CDisplayWidget(nullptr, s));
    }
    // Marks a pane as playing with open purpose 1, the value swapRules treats as plain; callers
    // overwrite fields afterwards for other cases.
    CPlayWndInfo *Live(int pane, int device, int channel = 0)
    {
        CPlayWndInfo *w = context.GetWindow(pane);
        w->nState = 1;
        w->nOpenPurpose = 1;
        w->nDeviceId = device;
        w->nChannel = channel;
        return w;
    }
};

} // namespace

class tst_DisplayWidget : public QObject
{
    Q_OBJECT
private slots:
    // Device 501 is vendor 0 and 512 is vendor 12; 504 and 509 are vendors 4 and 9. 599's name
    // contains a parent-folder path so snapshotName can check where the file lands.
    void initTestCase()
    {
        StoreDevice(501, "Gate", 0);
        StoreDevice(512, "Dome", 12);
        StoreDevice(504, "Box4", 4);
        StoreDevice(509, "Box9", 9);
        StoreDevice(599, "../x", 0);
    }

    void panesAreLiveWindows()
    {
        Grid g;
        // Panes 0, 17 and 63 cover the first, a middle and the last of the 64 windows; each
        // context window's surface must be the grid's own pane widget. The split starts at 4.
        for (int i : {0, 17, 63}) {
            QVERIFY(g.context.GetWindow(i)->pSurface);
            QCOMPARE(g.context.GetWindow(i)->pSurface, static_cast<QWidget *>(g.widget->VideoWnd()->GetHWND(i)));
        }
        QCOMPARE(g.context.nSplitCount.load(), 4);
    }

    void soundIsExclusive()
    {
        Grid g;
        CPlayWndInfo *a = g.Live(0, 501);
        CPlayWndInfo *b = g.Live(1, 501, 1);
        b->bSound = true;
        g.context.nTalkDeviceId = 501;
        // While pane 0's device, 501, is also the talk device, the sound press is refused: the
        // flag stays false and the button stays 0.
        g.widget->slot_OnWndBtnClicked(0, BTN_SOUND);
        QVERIFY(!a->bSound);
        QCOMPARE(g.widget->VideoWnd()->WndBtnState(0, BTN_SOUND), 0);

        g.context.nTalkDeviceId = 0;
        // With talk cleared, opening sound on pane 0 clears pane 1's flag and button without
        // asking the front to close pane 1's sound.
        g.widget->slot_OnWndBtnClicked(0, BTN_SOUND);
        QVERIFY(a->bSound && a->bAudioOpened);
        QVERIFY(!b->bSound);
        QCOMPARE(g.widget->VideoWnd()->WndBtnState(0, BTN_SOUND), 1);
        QCOMPARE(g.widget->VideoWnd()->WndBtnState(1, BTN_SOUND), 0);
        QVERIFY(!g.front.calls.contains("closesound 1"));
        QVERIFY(g.front.calls.contains("opensound 0"));
    }

    // The setter and a click report the pane the same way, once per change,
    // so whoever follows sig_activeWnd (the main window's active live
    // window) agrees with the highlight; a hidden or unknown pane changes
    // neither.
    void settingThePaneReportsItAsAClickDoes()
    {
        Grid g;
        g.widget->resize(640, 480);
        // The widget is shown and exposed because the mouse clicks further down need real pane
        // widgets on screen.
        g.widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.widget.get()));
        CVideoWnd *panes = g.widget->VideoWnd();
        QList<int> reported;
        QObject::connect(g.widget.get(), &CDisplayWidget::sig_activeWnd, g.widget.get(), [&](int pane) {
            reported << pane;
            g.context.nActiveLiveWnd = pane;   // as the main window takes it
        });
        const auto agree = [&](int pane) {
            return panes->ActiveWnd() == pane && g.context.nActiveLiveWnd.load() == pane;
        };

        // Pane 2 is reported once and repeating it is silent. Panes 4 and 63 are hidden in a
        // 4-pane split, and 64 and -1 are out of range, so none of them is reported.
        g.widget->slot_setActiveWnd(2);
        QCOMPARE(reported, QList<int>{2});
        QVERIFY(agree(2));
        g.widget->slot_setActiveWnd(2);
        QCOMPARE(reported, QList<int>{2});
        for (int hidden : {4, 63, 64, -1})
            g.widget->slot_setActiveWnd(hidden);
        QCOMPARE(reported, QList<int>{2});
        QVERIFY(agree(2));

        QTest::mouseClick(panes->GetHWND(1), Qt::LeftButton);
        QCOMPARE(reported, (QList<int>{2, 1}));
        QVERIFY(agree(1));
        // Clicking the already active pane and then setting it again add nothing.
        QTest::mouseClick(panes->GetHWND(1), Qt::LeftButton);
        g.widget->slot_setActiveWnd(1);
        QCOMPARE(reported, (QList<int>{2, 1}));

        // An active live window that went elsewhere is brought back to the
        // highlighted pane when that pane is chosen again.
        g.context.nActiveLiveWnd = 3;
        // nActiveLiveWnd was moved to 3, so choosing pane 1 again is reported a second time and
        // both sides agree once more.
        g.widget->slot_setActiveWnd(1);
        QCOMPARE(reported, (QList<int>{2, 1, 1}));
        QVERIFY(agree(1));

        // A larger split shows the pane.
        g.widget->setPageNum(9);
        // Pane 8 is hidden in a 4-pane split but visible after setPageNum(9), so it is reported.
        g.widget->slot_setActiveWnd(8);
        QCOMPARE(reported, (QList<int>{2, 1, 1, 8}));
        QVERIFY(agree(8));
    }

    void cancelKeepsVideo()
    {
        Grid g;
        CPlayWndInfo *w = g.Live(2, 501);
        w->bRecording = true;
        w->nFunction = 2;
        g.context.nActiveLiveWnd = 2;
        g.answer = 0;
        // Declining the close prompt leaves the front untouched even though the pane is recording;
        // exactly one question is asked.
        g.widget->slot_OnWndBtnClicked(2, BTN_CLOSE);
        QVERIFY(g.front.calls.isEmpty());
        QCOMPARE(g.asked.size(), 1);

        g.menuPick = "Dis.Close Video";
        // Choosing Close Video from the menu and declining likewise sends nothing, but the menu
        // still sets nFunction from 2 to -1.
        g.widget->slot_OnRBtnWnd(2);
        QVERIFY(g.front.calls.isEmpty());
        QCOMPARE(w->nFunction, -1);
    }

    // The record button acts on its own pane: a press while off asks to start
    // (the side panel's button toggles the same way), a press while on asks
    // to stop; a stop of a channel that no longer records only puts the
    // button off. Other panes are never touched.
    void recordButtonActsOnItsPane_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("call");
        // result is what ToggleRecord returns. Because the button is set to 1 before the press, -1
        // means it must still read 1.
        QTest::addColumn<int>("shownState");   // -1: left as it was
        QTest::addColumn<QString>("prompt");
        QTest::newRow("start") << true << false << int(BTN_RECORD) << 0 << "toggle 3" << -1 << "";
        QTest::newRow("stop") << true << true << int(BTN_STOP_RECORD) << 0 << "toggle 3" << -1 << "";
        QTest::newRow("side panel toggles off") << true << true << int(BTN_RECORD) << 0 << "toggle 3" << -1 << "";
        // When the data center says the channel is not recording, a stop press makes no front call
        // and only sets the button to 0; a pane without video does the same for a start press.
        QTest::newRow("stop when already stopped") << true << false << int(BTN_STOP_RECORD) << 0 << "" << 0 << "";
        QTest::newRow("no video") << false << false << int(BTN_RECORD) << 0 << "" << 0 << "";
        // A ToggleRecord result of -1 or -2 gives its own tip text, and the button keeps its 1.
        QTest::newRow("no folder") << true << false << int(BTN_RECORD) << -1 << "toggle 3" << -1
                                   << "Tip.The directory is not exist!";
        QTest::newRow("disk full") << true << false << int(BTN_RECORD) << -2 << "toggle 3" << -1
                                   << "Tip.There is no enough disk space!";
    }

    void recordButtonActsOnItsPane()
    {
        QFETCH(bool, live);
        QFETCH(bool, recording);
        QFETCH(int, button);
        QFETCH(int, result);
        QFETCH(QString, call);
        QFETCH(int, shownState);
        QFETCH(QString, prompt);
        Grid g;
        // Pane 1 plays channel 1 of the same device; its record button must stay at 0 in every
        // row.
        g.Live(1, 501, 1);   // another playing pane: never touched
        if (live)
            g.Live(3, 501, 3);
        CDataCenter *dc = CDataCenter::GetInstance();
        // The recording flag lives in the shared data center under device 501, channel 3. It is
        // cleared right after the click so the next row starts with it off.
        dc->SetChannelRecording(MakeChannelKey(501, 3), recording);
        g.widget->VideoWnd()->SetWndBtnState(3, BTN_RECORD, 1);
        g.front.recordResult = result;

        g.widget->slot_OnWndBtnClicked(3, static_cast<Btn_type_EX>(button));
        dc->SetChannelRecording(MakeChannelKey(501, 3), false);
        QCOMPARE(g.front.calls, call.isEmpty() ? QStringList() : QStringList{call});
        QCOMPARE(g.asked, prompt.isEmpty() ? QStringList() : QStringList{prompt});
        // A shownState of -1 maps to the button's preset value of 1.
        QCOMPARE(g.widget->VideoWnd()->WndBtnState(3, BTN_RECORD), shownState < 0 ? 1 : shownState);
        QCOMPARE(g.widget->VideoWnd()->WndBtnState(1, BTN_RECORD), 0);
    }

    // Vendor 0 gets both PTZ simulation and region enlarge, vendor 12 only region enlarge, and
    // vendors 4 and 9 only PTZ simulation. Every row ends with the same three entries in that
    // order.
    void menuByVendor_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QStringList>("entries");
        const QStringList tail = {"Dis.Start Record", "Dis.Close Video", "Dis.Close All Video"};
        QTest::newRow("0") << 501 << (QStringList{"Dis.Ptz simulate", "Dis.Region enlarge"} + tail);
        QTest::newRow("12") << 512 << (QStringList{"Dis.Region enlarge"} + tail);
        QTest::newRow("4") << 504 << (QStringList{"Dis.Ptz simulate"} + tail);
        QTest::newRow("9") << 509 << (QStringList{"Dis.Ptz simulate"} + tail);
    }
    void menuByVendor()
    {
        QFETCH(int, device);
        QFETCH(QStringList, entries);
        Grid g;
        g.Live(3, device);
        g.widget->slot_OnRBtnWnd(3);
        QCOMPARE(g.menu, entries);
    }

    void swapRules_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("purpose");
        QTest::addColumn<bool>("sent");
        QTest::newRow("plain") << 501 << 1 << true;
        QTest::newRow("plan window") << 501 << 3 << false;
        QTest::newRow("vendor 4") << 504 << 1 << false;
        QTest::newRow("vendor 9") << 509 << 1 << false;
    }
    // A swap is posted only when the target pane has purpose 1 and a vendor other than 4 or 9. It
    // carries the target pane, 5, in nParam8 and device id 0.
    void swapRules()
    {
        QFETCH(int, device);
        QFETCH(int, purpose);
        QFETCH(bool, sent);
        Grid g;
        g.Live(0, 501);
        g.Live(5, device)->nOpenPurpose = purpose;
        g.widget->slot_ExchangeDisplay(0, 5);
        QCOMPARE(g.posted.size(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(g.posted[0].nCommand, int(CMD_EXCHANGE_VIDEO_WND));
            QCOMPARE(g.posted[0].nDeviceId, 0);
            QCOMPARE(g.posted[0].nParam8, 5);
        }
    }

    void regionZoom()
    {
        Grid g;
        CPlayWndInfo *w = g.Live(0, 501);
        // The first rectangle runs right to left (100 to 20) and posts nParam3 0. The second runs
        // left to right and posts 1, with its end corner 80,50 stored as two 32-bit ints at the
        // start of szText2.
        g.widget->slot_RealRange(0, QPoint(100, 10), QPoint(20, 50));
        g.widget->slot_RealRange(0, QPoint(10, 10), QPoint(80, 50));
        QCOMPARE(g.posted.size(), 2);
        QCOMPARE(g.posted[0].nParam3, 0);
        QCOMPARE(g.posted[1].nParam3, 1);
        qint32 xy[2];
        std::memcpy(xy, g.posted[1].szText2, sizeof xy);
        QCOMPARE(xy[0], 80);
        QCOMPARE(xy[1], 50);

        // A double click with nFunction 1 posts nothing and keeps 1. With nFunction 2 it posts
        // nParam3 0, like the reversed rectangle, and resets nFunction to 0.
        w->nFunction = 1;
        g.widget->slot_DbClickWnd(0);
        QCOMPARE(g.posted.size(), 2);
        QCOMPARE(w->nFunction, 1);
        w->nFunction = 2;
        g.widget->slot_DbClickWnd(0);
        QCOMPARE(g.posted.size(), 3);
        QCOMPARE(g.posted[2].nParam3, 0);
        QCOMPARE(w->nFunction, 0);
    }

    void snapshotName()
    {
        Grid g;
        g.Live(0, 501);
        g.Live(1, 599, 2);
        const QString folder = g.dir.path() + "/Picture";
        // The name is the folder, then the device name, then channel plus one ("_1-" for channel
        // 0), then the fixed clock's stamp, then .jpg. The Picture folder is created on the way.
        QString name = g.widget->SnapshotFileName(0);
        QVERIFY2(name.startsWith(folder + "/Gate_"), qPrintable(name));
        QVERIFY2(name.endsWith("_1-20240301_081500.jpg"), qPrintable(name));
        QVERIFY(QDir(folder).exists());
        // Device 599's name holds a parent-folder path, yet the file still lands directly in the
        // Picture folder. A pane with no video gives an empty name.
        name = g.widget->SnapshotFileName(1);
        QCOMPARE(QFileInfo(name).absolutePath(), folder);
        QVERIFY(g.widget->SnapshotFileName(7).isEmpty());
    }

    void mousePtz()
    {
        // Mouse commands 1 to 10 map through this table, so 5 becomes 32 and 8 becomes 35; 11
        // gives -1. Sending 0, 5, 1 reaches the front as code 32, 1 and 0.
        const int expected[] = {0, 1, 2, 3, 32, 34, 33, 35, 4, 5};
        for (int i = 1; i <= 10; ++i)
            QCOMPARE(CDisplayWidget::PtzCodeOfMouseCommand(i), expected[i - 1]);
        QCOMPARE(CDisplayWidget::PtzCodeOfMouseCommand(11), -1);
        Grid g;
        g.widget->slot_OnPTZSend(0, 5, 1);
        QCOMPARE(g.front.calls, QStringList{"ptz 32 1 0"});
    }

    void reconnectOncePerOpen()
    {
        Grid g;
        CDataCenter *data = CDataCenter::GetInstance();
        CPlayWndInfo *w = g.Live(4, 501, 3);
        w->nState = 0;
        w->bReconnect = true;
        w->bRecording = true;
        data->SetDeviceState(501, 0);
        // While device 501 is in state 0, a tick posts nothing. Once it is in state 2, the first
        // tick posts an open for pane 4, channel 3 and restarts recording because bRecording is
        // set. The second tick adds nothing while the open is pending.
        g.widget->slot_startReconnectTimer();
        g.widget->slot_TimerOut();
        QVERIFY(g.posted.isEmpty());
        data->SetDeviceState(501, 2);
        g.widget->slot_TimerOut();
        g.widget->slot_TimerOut();
        QCOMPARE(g.posted.size(), 1);
        QCOMPARE(g.posted[0].nCommand, int(CMD_OPEN_VIDEO));
        QCOMPARE(g.posted[0].nParam9, 4);
        QCOMPARE(g.posted[0].nChannel, 3);
        QCOMPARE(g.front.calls, QStringList{"record 4"});
        CHANNEL_PLAY_STATE answered;
        // Storing a play state under 501:3 counts as the answer, so the next tick may post a
        // second open.
        data->SetChannelPlayState("501:3", answered);
        g.widget->slot_TimerOut();
        QCOMPARE(g.posted.size(), 2);
        w->bReconnect = false;
        // Once bReconnect is cleared, no pane is waiting and the tick stops the timer. Device 501
        // is then put back to state 0 for later tests.
        g.widget->slot_TimerOut();
        QVERIFY(!g.widget->ReconnectTimer()->isActive());
        data->SetDeviceState(501, 0);
    }

    // While the waiting pane's device is away the timer has nothing to do
    // and stops; the device's return starts it, and it runs until the pane
    // has its video again.
    void reconnectTimerSleepsWhileTheDeviceIsAway()
    {
        Grid g;
        CDataCenter *data = CDataCenter::GetInstance();
        CPlayWndInfo *w = g.Live(2, 501, 1);
        w->nState = 0;
        w->bReconnect = true;
        data->SetDeviceState(501, 0);
        g.widget->slot_startReconnectTimer();
        QVERIFY(g.widget->ReconnectTimer()->isActive());
        // With the device away, the first tick stops the timer and posts nothing.
        g.widget->slot_TimerOut();
        QVERIFY(!g.widget->ReconnectTimer()->isActive());
        QVERIFY(g.posted.isEmpty());

        data->SetDeviceState(501, 2);
        g.widget->slot_startReconnectTimer();
        // After the device returns and the timer restarts, one tick posts the open.
        g.widget->slot_TimerOut();
        QCOMPARE(g.posted.size(), 1);
        QVERIFY(g.widget->ReconnectTimer()->isActive());   // the answer is awaited
        w->bReconnect = false;
        // Clearing bReconnect lets the next tick stop the timer. The device state is reset because
        // the data center outlives this test.
        g.widget->slot_TimerOut();
        QVERIFY(!g.widget->ReconnectTimer()->isActive());
        data->SetDeviceState(501, 0);
    }
};

QTEST_MAIN(tst_DisplayWidget)
#include "tst_displaywidget.moc"
