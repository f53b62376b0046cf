#include "uikit/ModalStacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace modalstacking {

namespace {

const char kKeeperName[] = "ovx_modal_keeper";

// The modal dialog in front, if any, unless it is `window` or inside it.
QWidget *ModalOver(const QWidget *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == window || window->isAncestorOf(modal))
        return nullptr;
    return modal;
}

// The client's window that has the keyboard, unless it is `window` or
// inside it.
QWidget *KeyboardHolder(const QWidget *window)
{
    QWidget *active = QApplication::activeWindow();
    if (!active || active == window || window->isAncestorOf(active))
        return nullptr;
    return active;
}

// Every shown modal window above `window` again, a parent before the
// dialogs it opened, the active one last, which gets the input focus back.
void RaiseModalDialogs(const QWidget *window, QWidget *modal)
{
    QList<QWidget *> modals;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != modal && top != window && top->isVisible() && top->isModal())
            modals << top;
    auto depth = [](const QWidget *w) {
        int d = 0;
        for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            ++d;
        return d;
    };
    std::stable_sort(modals.begin(), modals.end(),
                     [&depth](const QWidget *a, const QWidget *b) { return depth(a) < depth(b); });
    for (QWidget *w : modals)
        w->raise();
    modal->raise();
    modal->activateWindow();
}

// Asks the window system to make `window` the active window, also where Qt
// counts it active already (a window counts as active while one it stands
// for, e.g. a window of its own above it, has the focus).
void Activate(QWidget *window)
{
    if (QWindow *handle = window->windowHandle())
        handle->requestActivate();
    else
        window->activateWindow();
}

// Keeps a window that comes up by itself from taking the keyboard while it
// comes up, and lets the operator reach it as any other window once it is up.
// - Coming up quietly (from its show until the window system has put it on
//   the screen, its first exposure): it does not accept the focus, and an
//   activation then (the platform's doing on showing it) goes back to the
//   window that had the keyboard.
// - Up: the window system's activation (Alt+Tab, a click under a window
//   manager) gives it the keyboard; where no window manager activates it on
//   a click, a mouse button pressed in it (its native window sees every
//   press, over whichever child) asks for the activation.
// - Whenever it becomes active while a modal dialog waits, the dialog gets
//   the focus back.
class CFocusKeeper : public QObject
{
public:
    explicit CFocusKeeper(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QLatin1String(kKeeperName));
        window->installEventFilter(this);
    }

    // About to be shown without the focus (`showing`: it is hidden now and
    // comes up), or raised where it stands: `holder` keeps the focus.
    void Quiet(QWidget *holder, bool showing)
    {
        m_holder = holder;
        m_comingUp = m_comingUp || showing;
        // A window with its native window carries the flag at once; one
        // without gets it when the show has made its native window, before
        // the window system sees it (no native window is made ahead of the
        // show: moved between the two, the window could be misplaced).
        Hold();
    }

    void Wake()
    {
        m_holder.clear();
        m_comingUp = false;
        SetAcceptsFocus(true);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::WindowActivate) {
                if (QWidget *modal = ModalOver(m_window))
                    RaiseModalDialogs(m_window, modal);
                else if (m_comingUp && m_holder && m_holder->isVisible())
                    Activate(m_holder);
                else
                    Wake();
            } else if (event->type() == QEvent::Show) {
                if (m_holder)
                    Hold();
            } else if (event->type() == QEvent::Hide) {
                // Shown again later, the window decides again.
                Wake();
            }
        } else if (watched == m_handle) {
            if (event->type() == QEvent::Expose && m_comingUp && m_handle->isExposed()) {
                // Up: from now on it is reached as any other window.
                m_comingUp = false;
                SetAcceptsFocus(true);
            } else if (event->type() == QEvent::MouseButtonPress && m_holder) {
                Wake();
                if (!ModalOver(m_window))
                    Activate(m_window);
            }
        }
        return false;
    }

private:
    // Once the window has its native window: watches it for its exposure and
    // the presses in it, and while the window comes up, it does not accept
    // the focus.
    void Hold()
    {
        Watch(m_window->windowHandle());
        if (m_comingUp)
            SetAcceptsFocus(false);
    }

    void Watch(QWindow *handle)
    {
        if (handle == m_handle)
            return;
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        if (handle)
            handle->installEventFilter(this);
    }

    void SetAcceptsFocus(bool accepts)
    {
        if (QWindow *handle = m_window->windowHandle())
            if (handle->flags().testFlag(Qt::WindowDoesNotAcceptFocus) == accepts)
                handle->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
    }

    QWidget *const m_window;
    QPointer<QWindow> m_handle;
    // The window that had the keyboard when this one came up quietly; kept
    // until this one is activated or clicked.
    QPointer<QWidget> m_holder;
    bool m_comingUp = false;
};

CFocusKeeper *Keeper(QWidget *window)
{
    // Only this file makes a child of that name.
    if (QObject *keeper = window->findChild<QObject *>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly))
        return static_cast<CFocusKeeper *>(keeper);
    return new CFocusKeeper(window);
}

// Shows and raises `window` without activating it.
void ShowQuietly(QWidget *window)
{
    const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    window->raise();
    window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}

} // namespace

void ShowBelowModalDialogs(QWidget *window)
{
    if (!window)
        return;
    CFocusKeeper *keeper = Keeper(window);
    if (QWidget *modal = ModalOver(window)) {
        ShowQuietly(window);
        RaiseModalDialogs(window, modal);
        return;
    }
    if (QWidget *holder = KeyboardHolder(window)) {
        keeper->Quiet(holder, !window->isVisible());
        ShowQuietly(window);
        return;
    }
    keeper->Wake();
    window->show();
    window->raise();
    window->activateWindow();
}

void ShowAskedFor(QWidget *window)
{
    if (!window)
        return;
    if (ModalOver(window)) {
        ShowBelowModalDialogs(window);
        return;
    }
    Keeper(window)->Wake();
    window->show();
    window->raise();
    Activate(window);
}

} // namespace modalstacking
