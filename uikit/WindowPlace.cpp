#include "uikit/WindowPlace.h"

#include <QApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcWindowPlace, "ovx.uikit.windowplace", QtWarningMsg)

namespace windowplace {

namespace {

const char kWatchName[] = "ovx_window_place_watch";

// A window shown and not yet put on the screen, with the place it was given
// (`placed`: the client gave it one; otherwise the window manager places it).
struct SHOWING {
    QPointer<QWidget> window;
    QPointer<QWindow> handle;
    QPoint asked;
    bool placed = false;
};

bool Watched(const QWidget *w)
{
    if (!w->isWindow() || !w->windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
        return false;
    default:
        break;
    }
    return !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

class CPlaceWatch : public QObject
{
public:
    explicit CPlaceWatch(QObject *parent)
        : QObject(parent)
    {
        setObjectName(QLatin1String(kWatchName));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (watched->isWidgetType())
                Shown(static_cast<QWidget *>(watched));
            break;
        case QEvent::Move:
            // The client places it (a dialog centres itself over its
            // parent as it is shown) or moves it on: that is the place now.
            // A move the window system reports (spontaneous) is what is
            // checked.
            if (!event->spontaneous())
                if (SHOWING *entry = ByWindow(watched)) {
                    entry->asked = entry->window->pos();
                    entry->placed = true;
                }
            break;
        case QEvent::Hide:
            if (ByWindow(watched))
                Drop(watched);
            break;
        case QEvent::Expose:
            if (!m_showing.empty() && watched->isWindowType() && static_cast<QWindow *>(watched)->isExposed())
                Exposed(static_cast<QWindow *>(watched));
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Shown(QWidget *window)
    {
        if (!Watched(window) || !window->windowHandle())
            return;
        Drop(window);
        m_showing.push_back({window, window->windowHandle(), window->pos(), window->testAttribute(Qt::WA_Moved)});
    }

    void Exposed(QWindow *handle)
    {
        auto it = std::find_if(m_showing.begin(), m_showing.end(),
                               [handle](const SHOWING &s) { return s.handle == handle; });
        if (it == m_showing.end())
            return;
        const SHOWING entry = *it;
        m_showing.erase(it);
        QWidget *window = entry.window;
        if (!window || !entry.placed || !Watched(window) || window->pos() == entry.asked)
            return;
        qCDebug(lcWindowPlace) << "asking again for the place of" << window->metaObject()->className() << "at"
                               << entry.asked << "(held at" << window->pos() << ")";
        window->move(entry.asked);
    }

    SHOWING *ByWindow(QObject *watched)
    {
        if (m_showing.empty())
            return nullptr;
        for (SHOWING &s : m_showing)
            if (s.window == watched)
                return &s;
        return nullptr;
    }

    // Drops the entry of `window`, and those of windows gone meanwhile.
    void Drop(const QObject *window)
    {
        m_showing.erase(std::remove_if(m_showing.begin(), m_showing.end(),
                                       [window](const SHOWING &s) { return !s.window || s.window == window; }),
                        m_showing.end());
    }

    std::vector<SHOWING> m_showing;
};

} // namespace

void KeepPlacesOfShownWindows()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->findChild<QObject *>(QLatin1String(kWatchName), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new CPlaceWatch(app));
}

} // namespace windowplace
