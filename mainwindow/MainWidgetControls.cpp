// CMainWidget: the window's own controls (user menu, version box, full
// screen with revealing edges, minimise, maximise, the CPU gauge's place)
// and the slots through which the live view's pieces reach one another and
// the live-video front.
#include "mainwindow/MainWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "devicelayer/sdk/PlaySDK.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "mainwindow/login/ChangePW.h"
#include "mainwindow/login/LockDlg.h"
#include "mainwindow/plans/MonitorProject.h"
#include "mainwindow/ports/LivePagePorts.h"
#include "mainwindow/ports/PlaybackWindowPort.h"
#include "mainwindow/version/VersionDlg.h"
#include "platform/uilibs/GetCPURate.h"
#include "uikit/Buttons.h"
#include "uikit/PlainTexts.h"
#include "uikit/ModalStacking.h"
#include "uikit/TipMessage.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QWindowStateChangeEvent>

#include <algorithm>

// Warnings from this file go to this category; with QtInfoMsg as its default threshold, debug
// messages from it stay off unless logging rules turn them on.
Q_LOGGING_CATEGORY(lcControls, "ovx.mainwindow.controls", QtInfoMsg)

namespace {

// The width of the edges that reveal the hidden bars in full screen, and the
// part of the logo that opens the version box.
constexpr int kRevealEdge = 3;
// Only a press whose x is under 200 pixels inside the logo widget opens the version box (see
// eventFilter). kRevealEdge of 3 means pointer positions 0, 1 and 2 count as the edge.
constexpr int kLogoVersionWidth = 200;

// Gives the primary screen's available geometry, or a null QRect when there is no primary screen;
// on_maxBtn_clicked checks isValid before using it.
QRect AvailableArea()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

// --- user menu

QMenu *CMainWidget::CreateUserMenu()
{
    // Each action carries a MENU_* id as its data, and slot_ButtonClick switches on that id, not
    // on the translated text. The password entry is offered to administrators only. The menu is
    // parented to this window, but slot_KeyBtnClick deletes it after each run, so every click
    // builds a fresh menu.
    auto *menu = new QMenu(this);
    menu->addAction(CatalogueText("LoginOut"))->setData(int(MENU_LOGOUT));
    if (CDataCenter::GetInstance()->IsAdmin())
        menu->addAction(CatalogueText("ChangePassWord"))->setData(int(MENU_CHANGE_PASSWORD));
    menu->addAction(CatalogueText("LockScreen"))->setData(int(MENU_LOCK_SCREEN));
    return menu;
}

// When the m_runMenu hook is set it runs the menu in place of the blocking exec at the cursor.
// With exec, triggered fires and its slots run before exec returns.
void CMainWidget::RunMenu(QMenu &menu)
{
    if (m_runMenu)
        m_runMenu(menu);
    else
        menu.exec(QCursor::pos());
}

void CMainWidget::slot_KeyBtnClick()
{
    // Held in a QPointer so that if the menu is destroyed while RunMenu is running, the delete
    // below is skipped and no freed pointer is touched.
    QPointer<QMenu> menu = CreateUserMenu();
    // The key button refers to the menu only while it is open; it is detached again before the
    // menu is deleted.
    m_KeyMenu->setMenu(menu);
    // slot_ButtonClick runs from inside RunMenu, so a logout or a dialog starts before RunMenu
    // returns.
    connect(menu, &QMenu::triggered, this, &CMainWidget::slot_ButtonClick);
    RunMenu(*menu);
    if (menu) {
        m_KeyMenu->setMenu(nullptr);
        delete menu.data();
    }
}

void CMainWidget::slot_ButtonClick(QAction *action)
{
    if (!action)
        return;
    bool ok = false;
    // Actions without integer data are ignored, as are ids that match no case below.
    const int entry = action->data().toInt(&ok);
    if (!ok)
        return;
    switch (entry) {
    case MENU_LOGOUT: {
        // The next start asks for the log-in again, whatever the answer.
        CDataCenter *dc = CDataCenter::GetInstance();
        dc->UpdateConfig([](SYSTEM_CONFIG &c) { c.bAutoLogin = false; });
        // A failed save is only logged; the logout question is still asked.
        if (!dc->SaveConfig())
            qCWarning(lcControls, "the settings could not be saved with automatic log-in off");
        // Asked as the close button asks: a page with unsaved changes asks
        // its own question in place of this one.
        CloseClient(true, "Tip.Are you sure to Logout?", CLOSE_PAGES::Ask);
        break;
    }
    case MENU_CHANGE_PASSWORD: {
        // The dialog has no parent. The m_runDialog hook, when set, replaces the blocking exec;
        // the dialog is destroyed when this case ends either way.
        ChangePW dialog(nullptr);
        if (m_runDialog)
            m_runDialog(dialog);
        else
            dialog.exec();
        break;
    }
    case MENU_LOCK_SCREEN: {
        LockDlg dialog(nullptr);
        if (m_runDialog)
            m_runDialog(dialog);
        else
            dialog.exec();
        break;
    }
    default:
        break;
    }
}

// --- version box

void CMainWidget::ShowAboutBox()
{
    // The m_aboutBox hook, when set, receives the text in place of the dialog. Otherwise the box
    // is a local, so it exists only until this function returns.
    const QString text = AboutBoxText();
    if (m_aboutBox) {
        m_aboutBox(text);
        return;
    }
    VersionDlg box(nullptr);
    box.ShowText(text);
}

// --- full screen, minimise, maximise

void CMainWidget::on_m_btnFullScreen_clicked(bool checked)
{
    // Also reached through the playback window's sig_SetMainFullScreen, which is connected in
    // CreateSeparateWindows.
    SetFullScreen(checked);
}

// Mouse tracking lets mouseMoveEvent see moves with no button held, which is how the hidden bars
// are revealed at the edges. The maximise button is disabled so its geometry rule never mixes with
// full screen. setChecked keeps the button in step when the call does not come from the button
// itself.
void CMainWidget::SetFullScreen(bool on)
{
    setMouseTracking(on);
    m_topWiget->setHidden(on);
    m_maxBtn->setEnabled(!on);
    m_btnFullScreen->setChecked(on);
    if (on) {
        // The filters exist only in full screen: a Leave event then hides whichever bar the
        // pointer left (eventFilter).
        m_topWiget->installEventFilter(this);
        m_optionWidget->installEventFilter(this);
        showFullScreen();
        m_bFullScreen = true;
        m_btnFullScreen->setText(CatalogueText("Tab.ExitFullScreen"));
        m_optionWidget->hide();
    } else {
        m_topWiget->removeEventFilter(this);
        m_optionWidget->removeEventFilter(this);
        // Leaving full screen goes back to the normal state. The maximise button's own geometry
        // rule is applied separately by on_maxBtn_clicked.
        showNormal();
        m_bFullScreen = false;
        m_btnFullScreen->setText(CatalogueText("Tab.FullScreen"));
        // The side panel belongs to the live page only.
        if (m_curCenter && m_curCenter == m_pages[PAGE_LIVE_GRID])
            m_optionWidget->show();
    }
}

void CMainWidget::on_Minibtn_clicked()
{
    showMinimized();
}

// Maximising is done by setting the geometry to the screen's available area, not through the
// maximised window state. The size to come back to is taken from normalGeometry when the state is
// maximised or full screen, because geometry() then holds the enlarged size. Unchecking restores
// only a valid saved rectangle, so an uncheck before any check leaves the window where it is.
void CMainWidget::on_maxBtn_clicked(bool checked)
{
    if (checked) {
        m_normalGeometry = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? normalGeometry() : geometry();
        const QRect area = AvailableArea();
        if (area.isValid())
            setGeometry(area);
    } else if (m_normalGeometry.isValid()) {
        setGeometry(m_normalGeometry);
    }
}

void CMainWidget::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The base handler runs first, and every event type other than a window-state change stops
    // here.
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates old = static_cast<QWindowStateChangeEvent *>(event)->oldState();
    // Only the step into the maximised state; the maximise button is off in
    // full screen, and so is the window system's maximise.
    if (!(windowState() & Qt::WindowMaximized) || (old & Qt::WindowMaximized) || m_bFullScreen)
        return;
    OnSystemMaximize(old);
}

// normalGeometry is read before the state bits are cleared. Clearing the maximised and minimised
// bits returns the window to the normal state. If the button is unchecked, the old size is
// restored first, so that on_maxBtn_clicked saves that size rather than the system's maximised
// size. The toggle then flips the button: unchecked becomes maximise-to-area, and checked becomes
// restore. A system maximise while the window is already button-maximised therefore restores it.
void CMainWidget::OnSystemMaximize(Qt::WindowStates oldState)
{
    const QRect before = normalGeometry();
    // The window draws its own frame: it maximises by the button's rule and
    // stays in the normal state.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    if (before.isValid() && !m_maxBtn->isChecked())
        setGeometry(before);
    m_maxBtn->toggle();
    on_maxBtn_clicked(m_maxBtn->isChecked());
    // A window maximised straight from the minimised state would otherwise stay off screen.
    if (oldState & Qt::WindowMinimized)
        showNormal();
}

// --- edges and the event filter

void CMainWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Works only with the mouse tracking that SetFullScreen turns on. A y of 0 to 2 shows the
    // title bar. The side edge follows nLeftRight: 0 means the left edge (x below 3); any other
    // value means the right edge. For example, with a width of 1920, x of 1918 or 1919 shows the
    // side panel.
    if (m_bFullScreen) {
        const QPoint p = event->pos();
        if (p.y() < kRevealEdge)
            m_topWiget->show();
        const bool atSide = m_ctx->nLeftRight == 0 ? p.x() < kRevealEdge : p.x() > width() - kRevealEdge;
        if (atSide)
            m_optionWidget->show();
    }
    QFrame::mouseMoveEvent(event);
}

// The filter never consumes an event: every case falls through to the base class.
bool CMainWidget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
        // Leave hides a bar only on the two bars that SetFullScreen filters, and only while they
        // are filtered.
        if (watched == m_topWiget || watched == m_optionWidget)
            static_cast<QWidget *>(watched)->hide();
        break;
    case QEvent::Resize:
    case QEvent::Move:
        // m_topWidget, the bar holding the buttons, is distinct from m_topWiget, the whole title
        // area. On a resize the button box goes back to the right edge, centred in height. For
        // example, a width of 600 with a 91x20 box in a 40-pixel bar gives (508, 10); std::max
        // keeps y at 0 or more when the box is taller than the bar.
        if (event->type() == QEvent::Resize && watched == m_topWidget)
            m_sysButton->move(m_topWidget->width() - m_sysButton->width() - 1,
                              std::max(0, (m_topWidget->height() - m_sysButton->height()) / 2));
        // Puts the CPU gauge at the window's bottom-right corner whenever the status bar moves or
        // resizes.
        if (watched == m_statusBar && m_cpuGauge)
            m_cpuGauge->move(width() - m_cpuGauge->width(), height() - m_cpuGauge->height());
        break;
    case QEvent::MouseButtonPress:
        // Only OEM type 0 opens the version box from the logo.
        if (watched == m_textLogo && m_ctx->GetOemType() == 0
            && static_cast<QMouseEvent *>(event)->pos().x() < kLogoVersionWidth)
            ShowAboutBox();
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

// --- live-view glue

ILiveGridPort *CMainWidget::LiveGrid() const
{
    // Null when the page has not been made or does not implement the port; every caller checks.
    return dynamic_cast<ILiveGridPort *>(m_pages[PAGE_LIVE_GRID].data());
}

ILiveSidePort *CMainWidget::LiveSide() const
{
    return dynamic_cast<ILiveSidePort *>(m_pages[PAGE_LIVE_SIDE].data());
}

void CMainWidget::slot_onActiveWnd(int window)
{
    // exchange stores the new active window and returns the previous one in a single step; the
    // previous value is used below to tell a real change from a repeated activation.
    const int old = m_ctx->nActiveLiveWnd.exchange(window);
    // An index outside 0..LIVE_WINDOWS-1, such as -1, gives no window; then only the side port is
    // told.
    CPlayWndInfo *wnd = window >= 0 && window < CAppContext::LIVE_WINDOWS ? m_ctx->GetWindow(window) : nullptr;
    ILiveGridPort *grid = LiveGrid();
    const bool talking = m_ctx->nTalkDeviceId.load() != 0;
    // Uses the m_stopAllSound hook when it is set, otherwise StopAllPlayerSound.
    const auto stopAllSound = [this] {
        if (m_stopAllSound)
            m_stopAllSound();
        else
            StopAllPlayerSound();
    };
    if (wnd) {
        // In state 1 the grid shows this window's status. Sound changes only when no talk device
        // is set (nTalkDeviceId of 0) and the window actually changed. A window with bSound opens
        // its sound and reads its volume; otherwise all sound stops.
        if (wnd->nState == 1) {
            if (grid)
                grid->refreshWndStatus(wnd);
            if (!talking && window != old) {
                if (wnd->bSound) {
                    if (CRealPlayHandle *live = CRealPlayHandle::Instance()) {
                        live->OpenSound(wnd);
                        live->GetVolume(wnd);
                    }
                } else {
                    stopAllSound();
                }
            }
        } else {
            // In any other state the grid is refreshed with no window, and sound stops unless a
            // talk is running.
            if (grid)
                grid->refreshWndStatus(nullptr);
            if (!talking)
                stopAllSound();
        }
    }
    if (ILiveSidePort *side = LiveSide())
        side->SetActiveWnd(window);
}

void CMainWidget::slot_changeWndNum(int count)
{
    if (ILiveGridPort *grid = LiveGrid())
        grid->setPageNum(count);
}

void CMainWidget::slot_freshRtMonitor(int window)
{
    ILiveSidePort *side = LiveSide();
    // The side panel is refreshed only for the window that is currently active; refreshes for
    // other windows are dropped.
    if (side && window == m_ctx->nActiveLiveWnd.load())
        side->SetActiveWnd(window);
}

void CMainWidget::slot_setVoice(int value)
{
    if (ILiveGridPort *grid = LiveGrid())
        grid->SetVoiceValue(value);
}

void CMainWidget::slot_setDecVoice(int window, int volume)
{
    // The volume reaches the live front only for an in-range window in state 1 with sound on; any
    // other request is dropped silently.
    if (window < 0 || window >= CAppContext::LIVE_WINDOWS)
        return;
    CPlayWndInfo *wnd = m_ctx->GetWindow(window);
    if (!wnd || wnd->nState != 1 || !wnd->bSound)
        return;
    if (CRealPlayHandle *live = CRealPlayHandle::Instance())
        live->SetVolume(wnd, volume);
}

void CMainWidget::slot_VideoWndMessage(int window, Btn_type_EX button)
{
    // The button type is passed to the grid as a plain int.
    if (ILiveGridPort *grid = LiveGrid())
        grid->OnWndBtnClicked(window, static_cast<int>(button));
}

void CMainWidget::slot_ShowPlaybackDlg()
{
    QWidget *playback = m_pages[PAGE_PLAYBACK].data();
    if (!playback)
        return;
    // A page that implements the view port opens at the main window's geometry and full-screen
    // flag and mirrors the maximise button. Any other page is just shown, raised and activated.
    if (auto *view = dynamic_cast<IPlaybackWindowView *>(playback)) {
        view->ShowAt(geometry(), m_bFullScreen);
        view->SetMaxButtonChecked(m_maxBtn->isChecked());
        return;
    }
    playback->show();
    playback->raise();
    playback->activateWindow();
}

void CMainWidget::slot_ShowAllInfoDlg()
{
    // The notice window is raised but not activated.
    if (QWidget *notice = m_pages[PAGE_ALARM_NOTICE].data()) {
        notice->show();
        notice->raise();
    }
}

void CMainWidget::slot_ShowAlarmvideoWnd()
{
    // While the main window is minimised, no alarm video is popped up.
    if (isMinimized())
        return;
    // An alarm comes at any moment: a dialog the operator is answering
    // stays above the pop-up, which plays on below it.
    if (QWidget *alarmVideo = m_pages[PAGE_ALARM_VIDEO].data())
        modalstacking::ShowBelowModalDialogs(alarmVideo);
}

void CMainWidget::slot_ShowEmap()
{
    // The operator's request: the e-map becomes the active window.
    if (m_emapWidget)
        modalstacking::ShowAskedFor(m_emapWidget);
}

void CMainWidget::slot_ShowEmapOnAlarm()
{
    // An alarm's rule: never over an open dialog, never taking the keyboard.
    if (m_emapWidget)
        modalstacking::ShowBelowModalDialogs(m_emapWidget);
}

void CMainWidget::slot_showTipMessage(const QString &text)
{
    // Each message gets its own widget, parented to this window and given m_clock. It is placed at
    // the bottom-right corner of the area the tip itself reports.
    auto *tip = new CTipMessageWidget(this, m_clock);
    tip->SetMessage(text);
    const QRect area = tip->AvailableArea();
    tip->move(area.right(), area.bottom());
    modalstacking::ShowBelowModalDialogs(tip);
}

// --- tour plans

void CMainWidget::slot_TourTaskChanged(CMyToolButton *button)
{
    // A checked button stands for a running tour: the runner stops, the context's running-task
    // fields are cleared and the button is unchecked. An unchecked button offers a menu of the
    // scheme's tasks instead.
    if (!button)
        return;
    if (button->isChecked()) {
        if (CProjectCommandHandler *plans = CProjectCommandHandler::Instance())
            plans->Runner().Stop();
        m_ctx->bTaskRunning = 0;
        m_ctx->strRunningTask.clear();
        button->setChecked(false);
        return;
    }
    XMLMonitorScheme *scheme = CDataCenter::GetInstance()->GetMonitorScheme();
    if (!scheme)
        return;
    QMenu menu(button);
    // Each action's data is the task's index in FirstTask/NextTask order; slot_MenuTrigger walks
    // the same order to find it again, so the scheme's task list must not change while the menu is
    // open.
    int position = 0;
    for (XMLTask *task = scheme->FirstTask(); task; task = scheme->NextTask(), ++position)
        menu.addAction(PlainTexts::ActionText(QString::fromUtf8(task->GetName())))->setData(position);
    // A scheme without tasks shows no menu.
    if (menu.actions().isEmpty())
        return;
    // The menu lives on the stack, so RunMenu must deliver any choice before this function
    // returns.
    connect(&menu, &QMenu::triggered, this, &CMainWidget::slot_MenuTrigger);
    RunMenu(menu);
}

void CMainWidget::slot_MenuTrigger(QAction *action)
{
    if (!action)
        return;
    bool ok = false;
    const int position = action->data().toInt(&ok);
    XMLMonitorScheme *scheme = CDataCenter::GetInstance()->GetMonitorScheme();
    if (!ok || position < 0 || !scheme)
        return;
    // Walks position steps from the first task. For example, position 2 is FirstTask followed by
    // two NextTask calls. A list shorter than the position leaves task null, and nothing starts.
    XMLTask *task = scheme->FirstTask();
    for (int i = 0; task && i < position; ++i)
        task = scheme->NextTask();
    CProjectCommandHandler *plans = CProjectCommandHandler::Instance();
    if (!task || !plans)
        return;
    // The menu was created with the tour button as its parent, which is how the button is found
    // and checked to show a running tour.
    auto *menu = qobject_cast<QMenu *>(action->parent());
    if (auto *button = menu ? qobject_cast<CMyToolButton *>(menu->parentWidget()) : nullptr)
        button->setChecked(true);
    // The runner is given the task and started, and the context then records it as running under
    // the task's name.
    plans->Runner().SetTask(task, true);
    plans->Runner().Start();
    m_ctx->bTaskRunning = 1;
    m_ctx->strRunningTask = task->GetName();
}
