/*
 * Drives a CMainWidget through its message thread and its close-down, watching it only from
 * outside. Window gives each test its own CAppContext in a temporary directory and a widget
 * without device services. It also registers a CRecordingOwners on the widget's message road,
 * which records which owner each message reaches, and connects a CSignalLog to many of the
 * widget's signals. Tests post notify events into the context. The widget's wrappers emit signals
 * that CSignalLog turns into text lines, each with its receiving thread, so order, content and
 * thread are compared in one list. closeDownInOrder uses CloseDownSteps to capture the
 * close-down's step messages.
 */
#include "core/appcontext/AlarmInfo.h"
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "devicelayer/logic/UiBridge.h"
#include "mainwindow/AlarmHandle.h"
#include "mainwindow/MainWidget.h"
#include "support/CloseDownSteps.h"
#include "support/RecordingOwners.h"

#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

using roadtest::CRecordingOwners;

namespace {

// Signals as they reach the GUI thread: one line each, with the thread.
class CSignalLog : public QObject
{
public:
    // Appends the line and the thread it ran on; both lists grow together, so threads[i] belongs
    // to lines[i].
    void Add(const QString &line)
    {
        lines.append(line);
        threads.append(QThread::currentThread());
    }
    QStringList lines;
    QList<QThread *> threads;
};

// Renders a pointer in hex so a log line can name the tree item; the expected lines are built with
// the same function.
QString Ptr(const void *p)
{
    return QString::number(reinterpret_cast<quintptr>(p), 16);
}

// Each lambda has log as its context object, so a signal emitted on another thread is queued to
// the log's thread and the lines keep emission order. add captures log by reference and the
// lambdas copy add. Bools pass through arg as integers and show as 1 or 0. A null window in
// sig_RefreshWndBtnStatus logs -1.
void Connect(CMainWidget &w, CSignalLog &log)
{
    auto add = [&log](const QString &s) { log.Add(s); };
    QObject::connect(&w, &CMainWidget::sig_InsertAlarmInfo, &log, [=](long id) { add(QStringLiteral("alarm %1").arg(id)); });
    QObject::connect(&w, &CMainWidget::sig_InsertOperateInfo, &log,
                     [=](long id, const QString &t) { add(QStringLiteral("operate %1 %2").arg(id).arg(t)); });
    QObject::connect(&w, &CMainWidget::sig_SetAudioVoice, &log, [=](int v) { add(QStringLiteral("volume %1").arg(v)); });
    QObject::connect(&w, &CMainWidget::sig_startReconnectTimer, &log, [=] { add(QStringLiteral("reconnect")); });
    QObject::connect(&w, &CMainWidget::sig_SetWndBtnState, &log,
                     [=](int a, int b, int c) { add(QStringLiteral("button %1 %2 %3").arg(a).arg(b).arg(c)); });
    QObject::connect(&w, &CMainWidget::sig_CreateDevChannelItem, &log,
                     [=](QTreeWidgetItem *i, long d, int c, int o, bool ipc) {
                         add(QStringLiteral("channels %1 %2 %3 %4 %5").arg(Ptr(i)).arg(d).arg(c).arg(o).arg(ipc));
                     });
    QObject::connect(&w, &CMainWidget::sig_SetDevImage, &log, [=](QTreeWidgetItem *i, long d, int img, bool ipc) {
        add(QStringLiteral("device image %1 %2 %3 %4").arg(Ptr(i)).arg(d).arg(img).arg(ipc));
    });
    QObject::connect(&w, &CMainWidget::sig_SetChannelImage, &log,
                     [=](QTreeWidgetItem *i, long d, int c, int img, bool ipc, bool alarm) {
                         add(QStringLiteral("channel image %1 %2 %3 %4 %5 %6")
                                 .arg(Ptr(i)).arg(d).arg(c).arg(img).arg(ipc).arg(alarm));
                     });
    QObject::connect(&w, &CMainWidget::sig_resetWnd, &log, [=](int n) { add(QStringLiteral("reset %1").arg(n)); });
    QObject::connect(&w, &CMainWidget::sig_resetAlarmWnd, &log, [=](int n) { add(QStringLiteral("reset alarm %1").arg(n)); });
    QObject::connect(&w, &CMainWidget::sig_setActiceWnd, &log, [=](int n) { add(QStringLiteral("active %1").arg(n)); });
    QObject::connect(&w, &CMainWidget::sig_showAlarmVideoDlg, &log, [=](bool b) { add(QStringLiteral("alarm video %1").arg(b)); });
    QObject::connect(&w, &CMainWidget::sig_insertDeviceToPlaybackDlg, &log,
                     [=](long d, int f) { add(QStringLiteral("playback add %1 %2").arg(d).arg(f)); });
    QObject::connect(&w, &CMainWidget::sig_delGroupDevFromPlaybackDlg, &log,
                     [=](long d, long g, int f) { add(QStringLiteral("playback del %1 %2 %3").arg(d).arg(g).arg(f)); });
    QObject::connect(&w, &CMainWidget::sig_UpdateDevice, &log, [=](long d) { add(QStringLiteral("update %1").arg(d)); });
    QObject::connect(&w, &CMainWidget::sig_SetWndTitle, &log,
                     [=](int n, int t, const QString &s) { add(QStringLiteral("title %1 %2 %3").arg(n).arg(t).arg(s)); });
    QObject::connect(&w, &CMainWidget::sig_SetWndMessage, &log,
                     [=](int n, int t, const QString &s) { add(QStringLiteral("message %1 %2 %3").arg(n).arg(t).arg(s)); });
    QObject::connect(&w, &CMainWidget::sig_freshRtMonitor, &log, [=](int n) { add(QStringLiteral("fresh %1").arg(n)); });
    QObject::connect(&w, &CMainWidget::sig_RefreshWndBtnStatus, &log,
                     [=](CPlayWndInfo *wnd) { add(QStringLiteral("refresh %1").arg(wnd ? wnd->nwndNo : -1)); });
    QObject::connect(&w, &CMainWidget::sig_showTipMessage, &log, [=](const QString &s) { add(QStringLiteral("tip %1").arg(s)); });
    QObject::connect(&w, &CMainWidget::sig_ShowEmap, &log, [=] { add(QStringLiteral("emap")); });
    QObject::connect(&w, &CMainWidget::sig_BackStatusChange, &log, [=] { add(QStringLiteral("backup")); });
}

// A main window on its own context, without the device services.
struct Window
{
    // dir is declared before ctx because ctx's initializer reads dir.path(), and members are built
    // in declaration order. The context's base path is a bin folder inside the temporary
    // directory.
    QTemporaryDir dir;
    std::unique_ptr<CAppContext> ctx{new CAppContext(dir.path() + QStringLiteral("/bin"))};
    CRecordingOwners owners;
    std::unique_ptr<CMainWidget> w;
    CSignalLog log;

    Window()
    {
        MAIN_WIDGET_SERVICES services;
        services.context = ctx.get();
        services.startDeviceServices = false;
        w.reset(new CMainWidget(nullptr, services));
        owners.RegisterWith(w->MessageRoad());
        Connect(*w, log);
    }
    // log is the last member and would be destroyed first. Resetting w here destroys the widget
    // while log, owners and ctx still exist.
    ~Window() { w.reset(); }

    // Posts straight into the context's event store, from which the widget's message thread takes
    // it.
    void Post(const PROCESS_MSG &msg) { ctx->PostEvent(&msg); }
};

// Builds a bare notify message for one command.
PROCESS_MSG Note(int command)
{
    PROCESS_MSG m;
    m.nCommand = command;
    m.nKind = MSG_NOTIFY;
    return m;
}

} // namespace

class TestMainWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    void wrappersFromTheMessageThreadArriveInOrder();
    void noticesFromLogRecords();
    void volumeReachesTheVolumeDisplay();
    void programWideWindow();
    void closeDownInOrder();
};

// One login-state notice reaches the live owner on the message thread, and its handler calls every
// wrapper there. The log must list the signals in call order, all received on the test's thread,
// while the recorded owner call ran on another thread. The expected list also pins edge cases:
// ResetWnd kinds 0 and 1 give "reset" and "reset alarm", and kind 2 gives nothing. SetActiveWnd of
// 9 in a 9-window split, or of -1, gives window 0. ShowTipMessage with false emits nothing.
void TestMainWidget::wrappersFromTheMessageThreadArriveInOrder()
{
    Window win;
    CMainWidget *w = win.w.get();
    // Sets the division that SetActiveWnd checks window numbers against, so valid numbers are 0 to
    // 8.
    win.ctx->nSplitCount = 9;
    QTreeWidgetItem item;
    CPlayWndInfo *wnd3 = win.ctx->GetWindow(3);
    win.owners.onLiveNotify = [&](const PROCESS_MSG &) {
        w->StartReconnectTimer();
        w->SetWndBtnState(1, 2, 3);
        w->CreateDevChannelItem(&item, 7, 4, 2, true);
        w->SetDevImage(&item, 7, 3, false);
        w->SetChannelImage(&item, 7, 2, 1, true, false);
        w->ResetWnd(4, 0);
        w->ResetWnd(5, 1);
        w->ResetWnd(6, 2);  // no such kind: nothing
        w->SetActiveWnd(9);  // outside the 9-window division: window 0
        w->SetActiveWnd(3);
        w->SetActiveWnd(-1);
        w->ShowAlarmVideoDlg();
        w->InsertDeviceToPlayback(7, 1);
        w->DelGroupDevFromPlayback(7, 2, 0);
        w->UpdateDevice(7);
        w->SetWndTitle(1, 0, QStringLiteral("Gate"));
        w->SetWndMessage(2, 1, QStringLiteral("Lost"));
        w->FreshRtMonitor(5);
        w->RefreshWndBtnStatus(wnd3);
        w->ShowTipMessage(QStringLiteral("hidden"), false);
        w->ShowTipMessage(QStringLiteral("shown"), true);
        w->ShowEmap();
        w->NotifyBackupStatus();
    };
    win.Post(Note(CMD_DEVICE_LOGIN_STATE));

    const QString i = Ptr(&item);
    const QStringList expected = {
        "reconnect", "button 1 2 3", "channels " + i + " 7 4 2 1", "device image " + i + " 7 3 0",
        "channel image " + i + " 7 2 1 1 0", "reset 4", "reset alarm 5", "active 0", "active 3", "active 0",
        "alarm video 1", "playback add 7 1", "playback del 7 2 0", "update 7", "title 1 0 Gate",
        "message 2 1 Lost", "fresh 5", "refresh 3", "tip shown", "emap", "backup",
    };
    // Waits up to 5 s for the queued signals before comparing the whole list.
    QTRY_COMPARE_WITH_TIMEOUT(win.log.lines.size(), expected.size(), 5000);
    QCOMPARE(win.log.lines, expected);
    for (QThread *t : win.log.threads)
        QCOMPARE(t, QThread::currentThread());
    // They were emitted on the message thread.
    QCOMPARE(win.owners.CallsOf("live-notify").size(), 1);
    QVERIFY(win.owners.CallsOf("live-notify").first().thread != QThread::currentThread());
}

// A CMD_LOG_RECORD notice becomes an ALARM_INFO stored in the context under a new id. The notice
// of type 3 is announced by sig_InsertAlarmInfo and stored with kind 1. The one of type 10 is
// announced by sig_InsertOperateInfo with its text and stored with kind 0. Each id is read back
// from its log line and looked up with FindAlarmInfo.
void TestMainWidget::noticesFromLogRecords()
{
    Window win;
    PROCESS_MSG alarm = Note(CMD_LOG_RECORD);
    alarm.nParam2 = 0x103;    // low byte: video loss
    alarm.nChannel = 0x105;   // low byte: channel 5
    alarm.nDeviceId = 7;
    alarm.nParam8 = -1;       // 0xffffffff seconds, read unsigned
    win.Post(alarm);
    QTRY_COMPARE_WITH_TIMEOUT(win.log.lines.size(), 1, 5000);
    const long alarmId = win.log.lines.first().section(' ', 1, 1).toLong();
    QCOMPARE(win.log.lines.first(), QStringLiteral("alarm %1").arg(alarmId));
    ALARM_INFO record;
    // info points at record, so the checks read whatever the latest FindAlarmInfo filled in.
    const ALARM_INFO *info = &record;
    QVERIFY(win.ctx->FindAlarmInfo(unsigned(alarmId), &record));
    QCOMPARE(int(info->byType), 3);
    QCOMPARE(int(info->byChannel), 5);
    QCOMPARE(int(info->byKind), 1);
    QCOMPARE(int(info->byRead), 0);
    QCOMPARE(info->nDeviceId, 7);
    QCOMPARE(info->tReceived, qint64(4294967295LL));

    // The viewer lets the alarm notice go; the operation notice gets an id
    // of its own and is an operation notice. Its text fills all 256
    // bytes without a terminator and is read within them.
    QVERIFY(win.ctx->ReleaseAlarmInfo(unsigned(alarmId)));
    PROCESS_MSG operation = Note(CMD_LOG_RECORD);
    operation.nParam2 = 10;
    operation.nDeviceId = 2;
    operation.nParam8 = 1700000000;
    memset(operation.szText, 'x', sizeof operation.szText);
    memset(operation.szText2, 'y', sizeof operation.szText2);
    win.Post(operation);
    QTRY_COMPARE_WITH_TIMEOUT(win.log.lines.size(), 2, 5000);
    const QString line = win.log.lines.at(1);
    const long operationId = line.section(' ', 1, 1).toLong();
    // Everything after the id is exactly the 256 x's of szText; no y from szText2 appears.
    QCOMPARE(line.section(' ', 2), QString(256, QLatin1Char('x')));
    QVERIFY(operationId != alarmId);
    // After ReleaseAlarmInfo the first id is no longer in the store.
    QVERIFY(!win.ctx->FindAlarmInfo(unsigned(alarmId), nullptr));
    QVERIFY(win.ctx->FindAlarmInfo(unsigned(operationId), &record));
    QCOMPARE(int(info->byKind), 0);
    QCOMPARE(int(info->byType), 10);
    QCOMPARE(int(info->byRead), 0);
    QCOMPARE(info->nDeviceId, 2);
    QCOMPARE(info->tReceived, qint64(1700000000));
}

// Window 1 is given state 1, sound on, device 4 and channel 2, and is made the active live window.
// A volume message for that device and channel with nParam2 6 must give exactly one line, "volume
// 6".
void TestMainWidget::volumeReachesTheVolumeDisplay()
{
    Window win;
    CPlayWndInfo *wnd = win.ctx->GetWindow(1);
    wnd->nState = 1;
    wnd->nDeviceId = 4;
    wnd->nChannel = 2;
    wnd->bSound = true;
    win.ctx->nActiveLiveWnd = 1;
    PROCESS_MSG volume = Note(CMD_VOLUME_VALUE);
    volume.nDeviceId = 4;
    volume.nChannel = 2;
    volume.nParam2 = 6;
    win.Post(volume);
    QTRY_COMPARE_WITH_TIMEOUT(win.log.lines, QStringList{QStringLiteral("volume 6")}, 5000);
}

// Instance() is null before and after the Window's scope and points at the widget within it.
// CAlarmHandle::Existing() follows the same lifetime.
void TestMainWidget::programWideWindow()
{
    QVERIFY(!CMainWidget::Instance());
    {
        Window win;
        QCOMPARE(CMainWidget::Instance(), win.w.get());
        // The alarm thread is there from the start.
        QVERIFY(CAlarmHandle::Existing());
    }
    QVERIFY(!CMainWidget::Instance());
    QVERIFY(!CAlarmHandle::Existing());
}

// With the logic bridge installed, a login command is accepted with 0 and reaches the live owner,
// so the message path works before the close-down. CloseAllWork then runs twice while steps are
// being caught, so any repeated work would show as duplicate lines.
void TestMainWidget::closeDownInOrder()
{
    Window win;
    InstallLogicBridge(win.ctx.get(), &OnLogicMdlMessage, win.ctx.get());
    PROCESS_MSG request;
    request.nCommand = CMD_LOGIN_DEVICE;
    QCOMPARE(win.w->PostMessage(request), 0);
    QVERIFY(win.owners.WaitFor([](const roadtest::Call &c) { return c.owner == "live"; }));

    testsupport::CloseDownSteps steps;
    win.w->CloseAllWork();
    win.w->CloseAllWork();  // once only
    steps.Stop();

    // The CPU gauge came with the live page.
    QCOMPARE(steps.Caught(), (QStringList{"Ovx3.0----CloseAllWork", "CPU gauge stopped", "alarm thread stopped",
                                       "playbacks stopped", "monitor plan stopped",
                                       "logic hub released", "message thread stopped", "stores saved",
                                       "command fronts released",
                                       "data center released"}));
    QVERIFY(!CAlarmHandle::Existing());
    QVERIFY(!win.w->MessageRoad().IsMessageThreadRunning());
    // After the close-down, PostMessage answers -1.
    QCOMPARE(win.w->PostMessage(request), -1);  // no hub any more

    // Nothing is dispatched after the message thread stopped: the event
    // stays in the store.
    win.Post(Note(CMD_DEVICE_LOGIN_STATE));
    QCOMPARE(win.owners.CallsOf("live-notify").size(), 0);
    PROCESS_MSG out;
    QCOMPARE(win.ctx->TakeFirstEvent(&out), 0);
}

// QTEST_MAIN gives the test its main and application object. The moc include builds
// TestMainWidget's Q_OBJECT code from this file.
QTEST_MAIN(TestMainWidget)
#include "tst_mainwidget.moc"
