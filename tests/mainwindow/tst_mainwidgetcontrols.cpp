// The main window's own controls (version box, user menu, full screen with
// revealing edges, maximise) and the live-view glue, on fake live pages.
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/ports/LivePagePorts.h"
#include "mainwindow/ports/PlaybackWindowPort.h"
#include "platform/uilibs/GetCPURate.h"
#include "uikit/Buttons.h"
#include "support/ShownText.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The live grid and side panel as the window sees them: every call is a line.
class FakeGrid : public QWidget, public ILiveGridPort
{
public:
    FakeGrid(QWidget *parent, QStringList *log) : QWidget(parent), m_log(log) {}
    void setPageNum(int count) override { *m_log << QStringLiteral("page %1").arg(count); }
    void SetVoiceValue(int value) override { *m_log << QStringLiteral("voice %1").arg(value); }
    // A null window logs "refresh none"; activeWindowSound expects "refresh 2" only when window 2
    // has nState 1, so a window without video reaches the grid as null.
    void refreshWndStatus(CPlayWndInfo *wnd) override
    {
        *m_log << (wnd ? QStringLiteral("refresh %1").arg(wnd->nwndNo) : QStringLiteral("refresh none"));
    }
    // slot_VideoWndMessage(3, 4) in liveGlueReachesThePages ends here as "button 3 4".
    void OnWndBtnClicked(int window, int button) override
    {
        *m_log << QStringLiteral("button %1 %2").arg(window).arg(button);
    }

private:
    // Points into the owning Window's log, which outlives the page because ~Window resets the main
    // window first; each call becomes one line so a test can compare the exact order of calls.
    QStringList *m_log;
};

class FakeSide : public QWidget, public ILiveSidePort
{
public:
    FakeSide(QWidget *parent, QStringList *log) : QWidget(parent), m_log(log) {}
    // slot_onActiveWnd and slot_freshRtMonitor both end here; the tests expect "side N" for the
    // window that became or already is active.
    void SetActiveWnd(int window) override { *m_log << QStringLiteral("side %1").arg(window); }

private:
    QStringList *m_log;
};

class FakePlayback : public QWidget, public IPlaybackWindowView
{
public:
    // Made as a top-level window despite its parent, so it stands beside the main window; the bool
    // prints as 0 or 1, so "playback at 0" means not full screen.
    FakePlayback(QWidget *parent, QStringList *log) : QWidget(parent, Qt::Window), m_log(log) {}
    void ShowAt(const QRect &, bool fullScreen) override { *m_log << QStringLiteral("playback at %1").arg(fullScreen); }
    void SetMaxButtonChecked(bool checked) override { *m_log << QStringLiteral("playback max %1").arg(checked); }

private:
    QStringList *m_log;
};

class FakeEmap : public QWidget, public IEmapWindowPort
{
public:
    // Returns itself as the e-map window; the alarm and offline posts log nothing, so only
    // deletions show in the log.
    FakeEmap(QWidget *parent, QStringList *log) : QWidget(parent, Qt::Window), m_log(log) {}
    QWidget *EmapWindow() override { return this; }
    void DeviceDeleted(long device, long group) override { *m_log << QStringLiteral("emap device %1 %2").arg(device).arg(group); }
    void GroupDeleted(long group) override { *m_log << QStringLiteral("emap group %1").arg(group); }
    void PostAlarm(int, int, int, int) override {}
    void PostDeviceOffline(int, int) override {}

private:
    QStringList *m_log;
};

// A window on its own context with fake live pages; what the live front
// posts is kept.
struct Window
{
    // Each Window builds its own context from the application folder and hands it to the services,
    // so live-window state set by one test never reaches another.
    std::unique_ptr<CAppContext> ctx{new CAppContext(QCoreApplication::applicationDirPath())};
    QStringList log;
    QList<PROCESS_MSG> posted;
    QStringList aboutBoxes;
    std::function<void(QMenu &)> onMenu;
    std::function<int(QDialog &)> onDialog;
    // stopAllSound counts calls of the stop-all-sound service; answer is what every question of
    // the window gets: 1 goes on, 0 cancels.
    int stopAllSound = 0;
    int answer = 1;
    QList<int> exits;
    std::unique_ptr<CMainWidget> w;

    // adjust runs after the defaults and before the window is built, so it can set context fields
    // the constructor reads (nOemType, nLeftRight) and replace page factories.
    explicit Window(const std::function<void(CAppContext &, MAIN_WIDGET_SERVICES &)> &adjust = nullptr)
    {
        MAIN_WIDGET_SERVICES s;
        s.context = ctx.get();
        s.startDeviceServices = false;
        s.ask = [this](const QString &, const QString &) { return answer; };
        s.exitLoop = [this](int code) { exits << code; };
        // Keeps a copy of each posted message and reports success with 0; Posted below filters
        // them by command.
        s.poster = [this](PROCESS_MSG &m) {
            posted << m;
            return 0;
        };
        s.aboutBox = [this](const QString &text) { aboutBoxes << text; };
        s.runMenu = [this](QMenu &menu) {
            if (onMenu)
                onMenu(menu);
        };
        // With no onDialog set, every dialog is answered 0.
        s.runDialog = [this](QDialog &dialog) { return onDialog ? onDialog(dialog) : 0; };
        s.stopAllSound = [this] {
            ++stopAllSound;
            return true;
        };
        s.pages[PAGE_LIVE_GRID] = [this](CMainWidget *parent) { return new FakeGrid(parent, &log); };
        s.pages[PAGE_LIVE_SIDE] = [this](CMainWidget *parent) { return new FakeSide(parent, &log); };
        if (adjust)
            adjust(*ctx, s);
        w.reset(new CMainWidget(nullptr, s));
    }
    // Resets the window while the lists and callbacks captured by its services still exist, so its
    // close-down can still log into them.
    ~Window() { w.reset(); }

    // Formats each message of one command as device:channel:param2; device 5, channel 1 and param2
    // 0 give "5:1:0".
    QStringList Posted(int command) const
    {
        QStringList out;
        for (const PROCESS_MSG &m : posted)
            if (m.nCommand == command)
                out << QStringLiteral("%1:%2:%3").arg(m.nDeviceId).arg(m.nChannel).arg(m.nParam2);
        return out;
    }
};

// Sends a button-less move straight to the widget, so the window has reacted by the time the call
// returns; the global position comes from mapToGlobal.
void MoveMouse(QWidget *w, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// A synchronous leave event: in full screen it hides the edge panel at once, out of it nothing.
void Leave(QWidget *w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

// The data values of the menu's actions in their order, compared against MENU_* lists.
QList<int> MenuData(const QMenu &menu)
{
    QList<int> out;
    for (QAction *a : menu.actions())
        out << a->data().toInt();
    return out;
}

// First action whose data matches, or null when the menu lacks that entry.
QAction *ActionWithData(const QMenu &menu, int data)
{
    for (QAction *a : menu.actions())
        if (a->data().toInt() == data)
            return a;
    return nullptr;
}

} // namespace

class TestMainWidgetControls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void logoOpensTheVersionBox_data();
    void logoOpensTheVersionBox();
    void userMenuByUser_data();
    void userMenuByUser();
    void logOutSwitchesAutomaticLogInOffFirst();
    void fullScreenEdges_data();
    void fullScreenEdges();
    void leavingFullScreenShowsTheSidePanelOnlyOnTheLivePage();
    void maximiseAndRestore();
    void activeWindowSound_data();
    void activeWindowSound();
    void liveGlueReachesThePages();
    void tourMenuStartsAndStopsAPlan();
    void everyPageMadeAndClosedDown();

private:
    QTemporaryDir m_dir;
};

void TestMainWidgetControls::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QVERIFY(m_dir.isValid());
}

// Runs before each test so every window starts from a data center pointed at the test's folder
// with the administrator logged in.
void TestMainWidgetControls::init()
{
    // Each window releases the data center at its close-down; the next one
    // starts from a fresh one that writes into the test's folder.
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetGlobalConfigDir(m_dir.path());
    QDir(m_dir.path()).mkpath(QStringLiteral("admin"));
    dc->SetDataDirectory(m_dir.filePath(QStringLiteral("admin")));
    dc->SetUserName(QStringLiteral("admin"));
}

// Only the standard build (OEM 0) opens the box, and only for a press left of x 200: 199 and 0
// open, 200 does not.
void TestMainWidgetControls::logoOpensTheVersionBox_data()
{
    QTest::addColumn<int>("oem");
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("opens");
    QTest::newRow("standard, x 199") << 0 << 199 << true;
    QTest::newRow("standard, x 0") << 0 << 0 << true;
    QTest::newRow("standard, x 200") << 0 << 200 << false;
    QTest::newRow("OEM 1, x 199") << 1 << 199 << false;
    QTest::newRow("OEM 2, x 10") << 2 << 10 << false;
}

void TestMainWidgetControls::logoOpensTheVersionBox()
{
    QFETCH(int, oem);
    QFETCH(int, x);
    QFETCH(bool, opens);
    // The OEM type goes in through adjust, before the window reads it.
    Window win([oem](CAppContext &ctx, MAIN_WIDGET_SERVICES &) { ctx.nOemType = oem; });
    QTest::mousePress(win.w->TextLogoWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
    QCOMPARE(win.aboutBoxes.size(), opens ? 1 : 0);
    if (opens)
        QVERIFY(win.aboutBoxes.first().endsWith(CatalogueText("Version.All rights reserved.")));
}

void TestMainWidgetControls::userMenuByUser_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QList<int>>("entries");
    QTest::newRow("administrator") << "admin" << QList<int>{MENU_LOGOUT, MENU_CHANGE_PASSWORD, MENU_LOCK_SCREEN};
    QTest::newRow("operator") << "bob" << QList<int>{MENU_LOGOUT, MENU_LOCK_SCREEN};
}

void TestMainWidgetControls::userMenuByUser()
{
    QFETCH(QString, user);
    QFETCH(QList<int>, entries);
    // Set before the Window exists, since the menu entries depend on the user.
    CDataCenter::GetInstance()->SetUserName(user);
    Window win;
    QList<int> shown;
    QStringList dialogs;
    win.onDialog = [&dialogs](QDialog &dialog) {
        dialogs << QString::fromLatin1(dialog.metaObject()->className());
        return 0;
    };
    // Each entry chosen in turn; the password change and the lock run their
    // dialogs, and the menu is gone afterwards.
    for (int pick : {MENU_CHANGE_PASSWORD, MENU_LOCK_SCREEN}) {
        QPointer<QMenu> seen;
        // Checks that the menu hangs on the key button while it runs, then picks the entry if the
        // menu has it.
        win.onMenu = [&](QMenu &menu) {
            seen = &menu;
            shown = MenuData(menu);
            QCOMPARE(win.w->KeyMenuButton()->menu(), &menu);
            if (QAction *a = ActionWithData(menu, pick))
                a->trigger();
        };
        win.w->KeyMenuButton()->click();
        QCOMPARE(shown, entries);
        // After the click the menu is deleted (the QPointer is null) and detached from the button.
        QVERIFY(!seen);
        QVERIFY(!win.w->KeyMenuButton()->menu());
    }
    // For the operator the password entry is absent, ActionWithData finds nothing, and only the
    // lock dialog runs.
    QCOMPARE(dialogs, entries.contains(MENU_CHANGE_PASSWORD) ? (QStringList{"ChangePW", "LockDlg"})
                                                              : QStringList{"LockDlg"});
    QVERIFY(win.exits.isEmpty());
}

void TestMainWidgetControls::logOutSwitchesAutomaticLogInOffFirst()
{
    Window win;
    win.w->show();
    CDataCenter::GetInstance()->GetConfig().bAutoLogin = true;
    // Reads the stored setting from Config.ini in the global config folder the data center writes
    // to.
    const auto autoLogin = [this] {
        QSettings config(m_dir.filePath(QStringLiteral("Config.ini")), QSettings::IniFormat);
        return config.value(QStringLiteral("Login/AutoLogin")).toString();
    };
    win.onMenu = [](QMenu &menu) { ActionWithData(menu, MENU_LOGOUT)->trigger(); };

    // Cancel: the client goes on, with automatic log-in already off.
    win.answer = 0;
    win.w->KeyMenuButton()->click();
    QVERIFY(!CDataCenter::GetInstance()->GetConfig().bAutoLogin);
    // Either spelling of false is accepted, as the setting may be stored as "0" or "false".
    QVERIFY(QStringList({"0", "false"}).contains(autoLogin()));
    QVERIFY(win.exits.isEmpty());
    QVERIFY(win.w->isVisible());

    // OK: the loop ends with the restart code.
    win.answer = 1;
    // Same menu pick, now confirmed: the exit carries the restart code and the context asks for a
    // restart.
    win.w->KeyMenuButton()->click();
    QCOMPARE(win.exits, QList<int>{EXIT_CODE_RESTART});
    QVERIFY(win.ctx->bRestartAfterClose.load());
}

void TestMainWidgetControls::fullScreenEdges_data()
{
    QTest::addColumn<int>("leftright");
    QTest::newRow("side panel left") << 0;
    QTest::newRow("side panel right") << 1;
}

void TestMainWidgetControls::fullScreenEdges()
{
    QFETCH(int, leftright);
    // nLeftRight 0 puts the side panel on the left edge, 1 on the right, so the revealing edge
    // follows it.
    Window win([leftright](CAppContext &ctx, MAIN_WIDGET_SERVICES &) { ctx.nLeftRight = leftright; });
    CMainWidget &w = *win.w;
    w.show();
    QWidget *side = w.OptionWidget();
    QWidget *top = w.TopWidget();

    w.FullScreenButton()->click();
    QVERIFY(w.IsFullScreen());
    QVERIFY(w.FullScreenButton()->isChecked());
    QCOMPARE(w.FullScreenButton()->text(), CatalogueText("Tab.ExitFullScreen"));
    QVERIFY(!w.MaxButton()->isEnabled());
    QVERIFY(side->isHidden());
    QVERIFY(top->isHidden());

    // Just inside the 3-pixel edge, not on its border.
    const int width = w.width();
    const QPoint outside = leftright == 0 ? QPoint(3, 300) : QPoint(width - 3, 300);
    const QPoint inside = leftright == 0 ? QPoint(2, 300) : QPoint(width - 2, 300);
    MoveMouse(&w, outside);
    QVERIFY(side->isHidden());
    // Revealing the side panel leaves the top bar hidden: each edge shows only its own panel.
    MoveMouse(&w, inside);
    QVERIFY(!side->isHidden());
    QVERIFY(top->isHidden());
    Leave(side);
    QVERIFY(side->isHidden());

    // Top edge, same bound: y 3 shows nothing, y 2 shows the top bar.
    MoveMouse(&w, QPoint(width / 2, 3));
    QVERIFY(top->isHidden());
    MoveMouse(&w, QPoint(width / 2, 2));
    QVERIFY(!top->isHidden());
    Leave(top);
    QVERIFY(top->isHidden());

    // Out of full screen the edges do nothing and Leave hides nothing.
    w.FullScreenButton()->click();
    QVERIFY(!w.IsFullScreen());
    QCOMPARE(w.FullScreenButton()->text(), CatalogueText("Tab.FullScreen"));
    // The maximise button is disabled only in full screen.
    QVERIFY(w.MaxButton()->isEnabled());
    QVERIFY(!top->isHidden());
    QVERIFY(!side->isHidden());
    Leave(side);
    QVERIFY(!side->isHidden());
}

void TestMainWidgetControls::leavingFullScreenShowsTheSidePanelOnlyOnTheLivePage()
{
    Window win;
    CMainWidget &w = *win.w;
    w.show();
    // The device tab hides the side panel.
    w.TabButton(TAB_DEVICE)->click();
    QVERIFY(w.OptionWidget()->isHidden());
    w.SetFullScreen(true);
    w.SetFullScreen(false);
    // Leaving full screen there must not bring the side panel back, though the top bar returns.
    QVERIFY(w.OptionWidget()->isHidden());
    QVERIFY(!w.TopWidget()->isHidden());

    w.TabButton(TAB_MONITOR)->click();
    w.SetFullScreen(true);
    QVERIFY(w.OptionWidget()->isHidden());
    w.SetFullScreen(false);
    // On the monitor tab the side panel returns with the end of full screen.
    QVERIFY(!w.OptionWidget()->isHidden());
}

void TestMainWidgetControls::maximiseAndRestore()
{
    Window win;
    CMainWidget &w = *win.w;
    w.show();
    const QRect normal(20, 30, 900, 720);
    w.setGeometry(normal);
    // QTRY because the window system may apply the geometry later.
    QTRY_COMPARE(w.geometry(), normal);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

    w.MaxButton()->click();
    QVERIFY(w.MaxButton()->isChecked());
    QTRY_COMPARE(w.geometry().topLeft(), area.topLeft());
    // The width is the larger of the screen's free width and the window's minimum width, so a
    // minimum wider than the screen is kept.
    QCOMPARE(w.geometry().width(), std::max(area.width(), w.minimumWidth()));
    w.MaxButton()->click();
    QVERIFY(!w.MaxButton()->isChecked());
    QTRY_COMPARE(w.geometry(), normal);

    // A maximise of the window system: the same toggle, and the window stays
    // in the normal state with its own geometry.
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    QVERIFY(w.MaxButton()->isChecked());
    QVERIFY(!(w.windowState() & Qt::WindowMaximized));
    QTRY_COMPARE(w.geometry().topLeft(), area.topLeft());
    // A second maximise from the window system toggles back to the saved normal geometry.
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    QVERIFY(!w.MaxButton()->isChecked());
    QVERIFY(!(w.windowState() & Qt::WindowMaximized));
    QTRY_COMPARE(w.geometry(), normal);

    // From the minimised state it comes back normal.
    w.showMinimized();
    w.setWindowState(Qt::WindowMaximized);
    QVERIFY(w.MaxButton()->isChecked());
    QVERIFY(!(w.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)));
}

void TestMainWidgetControls::activeWindowSound_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<int>("talk");
    QTest::addColumn<int>("oldActive");
    QTest::addColumn<QString>("expected");  // stop, open or none
    // talk 7 stands for a running talk; with it nothing is stopped or opened.
    QTest::newRow("no video") << 0 << false << 0 << 0 << "stop";
    QTest::newRow("no video, talk runs") << 0 << false << 7 << 0 << "none";
    QTest::newRow("no video, same window") << 0 << false << 0 << 2 << "stop";
    QTest::newRow("video with sound") << 1 << true << 0 << 0 << "open";
    QTest::newRow("video without sound") << 1 << false << 0 << 0 << "stop";
    QTest::newRow("video, talk runs") << 1 << true << 7 << 0 << "none";
    // Video on the already active window: its sound stays as it is, nothing stopped or opened.
    QTest::newRow("video, same window") << 1 << true << 0 << 2 << "none";
}

void TestMainWidgetControls::activeWindowSound()
{
    QFETCH(int, state);
    QFETCH(bool, sound);
    QFETCH(int, talk);
    QFETCH(int, oldActive);
    QFETCH(QString, expected);
    Window win;
    // Window 2 gets device 5, channel 1, which is what the sound commands must carry.
    CPlayWndInfo *wnd = win.ctx->GetWindow(2);
    wnd->nState = state;
    wnd->bSound = sound;
    wnd->nDeviceId = 5;
    wnd->nChannel = 1;
    win.ctx->nTalkDeviceId = talk;
    win.ctx->nActiveLiveWnd = oldActive;
    // Cleared so only what slot_onActiveWnd does is compared.
    win.log.clear();
    win.posted.clear();

    win.w->slot_onActiveWnd(2);
    QCOMPARE(win.ctx->nActiveLiveWnd.load(), 2);
    QCOMPARE(win.log, (QStringList{state == 1 ? "refresh 2" : "refresh none", "side 2"}));
    QCOMPARE(win.stopAllSound, expected == QLatin1String("stop") ? 1 : 0);
    const bool opened = expected == QLatin1String("open");
    // Opening the sound and asking its volume both go to device 5, channel 1, param 0.
    QCOMPARE(win.Posted(CMD_OPEN_SOUND), opened ? QStringList{"5:1:0"} : QStringList{});
    QCOMPARE(win.Posted(CMD_GET_VOLUME), opened ? QStringList{"5:1:0"} : QStringList{});
}

void TestMainWidgetControls::liveGlueReachesThePages()
{
    // The panes connect to these by name.
    {
        Window bare;
        // Signatures must match exactly, parameter types included, for indexOfSlot to find them.
        for (const char *slot : {"slot_onActiveWnd(int)", "slot_changeWndNum(int)", "slot_setDecVoice(int,int)",
                                 "slot_VideoWndMessage(int,Btn_type_EX)", "slot_ShowAlarmvideoWnd()",
                                 "slot_freshRtMonitor(int)", "slot_setVoice(int)", "slot_ShowEmap()",
                                 "slot_TourTaskChanged(CMyToolButton*)", "slot_MenuTrigger(QAction*)",
                                 "on_m_btnFullScreen_clicked(bool)", "slot_showTipMessage(QString)"})
            QVERIFY2(bare.w->metaObject()->indexOfSlot(slot) >= 0, slot);
    }

    Window win;
    CMainWidget &w = *win.w;
    win.log.clear();
    w.slot_changeWndNum(9);
    w.slot_setVoice(7);
    // Called through the meta-object by name, as a pane's connection would reach it.
    QVERIFY(QMetaObject::invokeMethod(&w, "slot_VideoWndMessage", Q_ARG(int, 3), Q_ARG(Btn_type_EX, Btn_type_EX(4))));
    win.ctx->nActiveLiveWnd = 3;
    // Window 5 is not the active one and logs nothing; 3 is, and gives "side 3".
    w.slot_freshRtMonitor(5);
    w.slot_freshRtMonitor(3);
    QCOMPARE(win.log, (QStringList{"page 9", "voice 7", "button 3 4", "side 3"}));

    // The volume goes to a window with video and its sound on only.
    CPlayWndInfo *two = win.ctx->GetWindow(2);
    two->nState = 1;
    two->bSound = true;
    two->nDeviceId = 4;
    two->nChannel = 6;
    CPlayWndInfo *three = win.ctx->GetWindow(3);
    three->nState = 1;
    three->bSound = false;
    // Window 3 has its sound off, 64 and -1 are out of range, so only window 2 gets a volume:
    // device 4, channel 6, value 6.
    w.slot_setDecVoice(3, 5);
    w.slot_setDecVoice(64, 5);
    w.slot_setDecVoice(-1, 5);
    w.slot_setDecVoice(2, 6);
    QCOMPARE(win.Posted(CMD_SET_VOLUME), QStringList{"4:6:6"});

    // The window's own wrappers end in the same slots (queued from another
    // thread, direct here).
    win.log.clear();
    w.SetAudioVoice(2);
    w.FreshRtMonitor(3);
    // QTRY in case the wrappers queue their call instead of making it directly.
    QTRY_COMPARE(win.log, (QStringList{"voice 2", "side 3"}));
}

void TestMainWidgetControls::tourMenuStartsAndStopsAPlan()
{
    XMLMonitorScheme *scheme = CDataCenter::GetInstance()->GetMonitorScheme();
    // The scheme is shared through the data center, so it is emptied at the start and again at the
    // end.
    scheme->ClearTasks();
    Window win;
    CMyToolButton button(QStringLiteral("Tour"));
    button.setCheckable(true);

    // No task: no menu.
    int menus = 0;
    win.onMenu = [&menus](QMenu &) { ++menus; };
    // With no tasks neither the button nor a null button opens a menu.
    win.w->slot_TourTaskChanged(&button);
    win.w->slot_TourTaskChanged(nullptr);
    QCOMPARE(menus, 0);

    QVERIFY(scheme->CreateTask("Gate", 4));
    QVERIFY(scheme->CreateTask("Hall", 1));
    // A tour's name shows as typed: no '&' of it marks a shortcut.
    QVERIFY(scheme->CreateTask("<b>Tour&\"Zo", 1));
    QStringList texts;
    win.onMenu = [&](QMenu &menu) {
        ++menus;
        for (QAction *a : menu.actions())
            texts << a->text();
        QCOMPARE(menu.parentWidget(), static_cast<QWidget *>(&button));
        // Picks the second entry, so the running plan must be "Hall".
        menu.actions().at(1)->trigger();
    };
    win.w->slot_TourTaskChanged(&button);
    QCOMPARE(menus, 1);
    // The '&' comes back doubled so the menu shows it rather than taking it as a shortcut mark;
    // ShownActionText turns it back to the name as typed.
    QCOMPARE(texts, (QStringList{"Gate", "Hall", "<b>Tour&&\"Zo"}));
    QCOMPARE(showntext::ShownActionText(texts.last()), QStringLiteral("<b>Tour&\"Zo"));
    QVERIFY(button.isChecked());
    QCOMPARE(win.ctx->bTaskRunning.load(), 1);
    QCOMPARE(QString::fromStdString(win.ctx->strRunningTask), QStringLiteral("Hall"));

    // Checked: the plan stops.
    win.w->slot_TourTaskChanged(&button);
    QCOMPARE(menus, 1);
    QVERIFY(!button.isChecked());
    QCOMPARE(win.ctx->bTaskRunning.load(), 0);
    QVERIFY(win.ctx->strRunningTask.empty());
    scheme->ClearTasks();
}

void TestMainWidgetControls::everyPageMadeAndClosedDown()
{
    int made = 0;
    QStringList separate;
    Window win([&made, &separate](CAppContext &, MAIN_WIDGET_SERVICES &s) {
        // Six factories; the two alarm pages are made as top-level windows, the others as child
        // widgets.
        for (int kind : {PAGE_PERSONNEL, PAGE_DEVICE, PAGE_BUSINESS, PAGE_SYSTEM, PAGE_ALARM_NOTICE, PAGE_ALARM_VIDEO})
            s.pages[static_cast<size_t>(kind)] = [&made, kind](CMainWidget *parent) {
                ++made;
                const bool separate = kind == PAGE_ALARM_NOTICE || kind == PAGE_ALARM_VIDEO;
                return new QWidget(parent, separate ? Qt::Window : Qt::Widget);
            };
        s.pages[PAGE_PLAYBACK] = [&made, &separate](CMainWidget *parent) {
            ++made;
            return new FakePlayback(parent, &separate);
        };
        s.emapWindow = [&made, &separate](QWidget *parent) {
            ++made;
            return new FakeEmap(parent, &separate);
        };
    });
    CMainWidget &w = *win.w;
    // The separate windows are made with the window, hidden.
    QCOMPARE(made, 4);
    QVERIFY(w.EmapWindow());
    QVERIFY(w.EmapWindow()->EmapWindow()->isHidden());
    QCOMPARE(w.EmapWindow()->EmapWindow()->size(), w.size());
    QVERIFY(w.Page(PAGE_ALARM_VIDEO)->isHidden());
    QVERIFY(w.CpuGauge());
    QCOMPARE(w.CpuGauge()->parentWidget(), static_cast<QWidget *>(&w));

    w.show();
    // Each tab once, from the last down to tab 0; the first click on each of the four remaining
    // pages brings made to 8.
    for (int tab = TAB_COUNT - 1; tab >= 0; --tab)
        w.TabButton(tab)->click();
    QCOMPARE(made, 8);
    QVERIFY(w.TabButton(TAB_MONITOR)->isChecked());
    // The playback tab shows the playback window over the main window.
    QCOMPARE(separate, (QStringList{"playback at 0", "playback max 0"}));
    separate.clear();
    // The window's deletion signals reach the e-map window as device and group deletions.
    emit w.sig_DelDevice(5, 2);
    emit w.sig_DelGroupOrg(2);
    QCOMPARE(separate, (QStringList{"emap device 5 2", "emap group 2"}));

    // The status bar keeps the gauge in the lower right corner.
    w.resize(w.width() + 40, w.height() + 10);
    // QTRY because the status bar lays out again only after the resize event is handled.
    QTRY_COMPARE(w.CpuGauge()->geometry().bottomRight(), w.rect().bottomRight());

    w.slot_ShowEmap();
    QVERIFY(w.EmapWindow()->EmapWindow()->isVisible());
    w.slot_ShowAlarmvideoWnd();
    QVERIFY(w.Page(PAGE_ALARM_VIDEO)->isVisible());
    w.slot_ShowAllInfoDlg();
    QVERIFY(w.Page(PAGE_ALARM_NOTICE)->isVisible());
    // While the main window is minimised, asking for the alarm video window leaves it hidden.
    w.showMinimized();
    w.Page(PAGE_ALARM_VIDEO)->hide();
    w.slot_ShowAlarmvideoWnd();
    QVERIFY(w.Page(PAGE_ALARM_VIDEO)->isHidden());
    w.showNormal();

    QPointer<GetCPURate> gauge = w.CpuGauge();
    // CloseAllWork stops the CPU gauge; destroying the window then deletes the gauge as its child,
    // which nulls the QPointer.
    w.CloseAllWork();
    QVERIFY(gauge->IsStopped());
    win.w.reset();
    QVERIFY(!gauge);
}

QTEST_MAIN(TestMainWidgetControls)
#include "tst_mainwidgetcontrols.moc"
