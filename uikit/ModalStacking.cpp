#include "uikit/ModalStacking.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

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

// Gives the focus back to the modal dialog whenever the window becomes the
// active one while a dialog waits (a platform may activate a window that
// is shown, or clicked although the dialog blocks it).
class CModalKeeper : public QObject
{
public:
    explicit CModalKeeper(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QLatin1String(kKeeperName));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowActivate)
            if (QWidget *modal = ModalOver(m_window))
                RaiseModalDialogs(m_window, modal);
        return false;
    }

private:
    QWidget *const m_window;
};

} // namespace

void ShowBelowModalDialogs(QWidget *window)
{
    if (!window)
        return;
    if (!window->findChild<QObject *>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly))
        new CModalKeeper(window);
    QWidget *modal = ModalOver(window);
    if (!modal) {
        window->show();
        window->raise();
        return;
    }
    const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    window->raise();
    window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    RaiseModalDialogs(window, modal);
}

} // namespace modalstacking
