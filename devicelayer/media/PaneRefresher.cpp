/*
 * Batches pane repaints, and shares one event filter per top-level window among the renderers of
 * that window's panes. MarkDirty queues a slot once until a pass clears its flag; when no pass is
 * running, it posts an event whose handler runs a pass and starts the single-shot frame timer.
 * Each timeout runs another pass while marks keep arriving, and ends the cycle on a frame with
 * none. Add and Reparented go through Watch, which counts panes per top-level window, so the
 * filter is installed with the first pane and removed with the last.
 */
#include "devicelayer/media/PaneRefresher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutexLocker>

namespace {

// A registered type of its own lets customEvent tell a pass request from any other custom event.
const QEvent::Type kPassEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

bool ChangesGeometry(QEvent::Type type)
{
    switch (type) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::ParentChange:
        return true;
    default:
        return false;
    }
}

} // namespace

CPaneRefresher *CPaneRefresher::Instance()
{
    // Never destroyed: renderers may still mark panes while the process ends.
    static CPaneRefresher *const instance = [] {
        auto *made = new CPaneRefresher;
        if (QCoreApplication *app = QCoreApplication::instance(); app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return instance;
}

CPaneRefresher::CPaneRefresher() : m_frame(this)
{
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    connect(&m_frame, &QTimer::timeout, this, &CPaneRefresher::OnFrame);
}

std::shared_ptr<PANE_REFRESH_SLOT> CPaneRefresher::Add(QWidget *pane, std::function<void()> geometryChanged)
{
    auto slot = std::make_shared<PANE_REFRESH_SLOT>();
    slot->pane = pane;
    m_watched[slot.get()] = WATCHED{slot, std::move(geometryChanged), nullptr};
    Watch(slot);
    return slot;
}

void CPaneRefresher::Reparented(const std::shared_ptr<PANE_REFRESH_SLOT> &slot)
{
    // Unwatching first takes this pane off its old window's count, and drops that filter when it
    // was the last pane there, before Watch counts it on the new window.
    Unwatch(slot.get());
    Watch(slot);
}

void CPaneRefresher::Remove(const std::shared_ptr<PANE_REFRESH_SLOT> &slot)
{
    if (!slot)
        return;
    // Unwatch finds the window through the entry in m_watched, so it must run before the erase.
    Unwatch(slot.get());
    m_watched.erase(slot.get());
    // A pass still holding it finds no pane.
    slot->pane = nullptr;
}

void CPaneRefresher::Watch(const std::shared_ptr<PANE_REFRESH_SLOT> &slot)
{
    auto it = m_watched.find(slot.get());
    QWidget *pane = slot->pane.data();
    if (it == m_watched.end() || !pane)
        return;
    QWidget *top = pane->window();
    if (!top || top == pane)
        return;   // the pane's own events reach its renderer
    it->second.top = top;
    // The first pane under a window installs the filter and a destroyed handler. The handler
    // forgets the window and clears it from every entry, so no later Unwatch touches a dead
    // object.
    if (m_tops[top]++ == 0) {
        top->installEventFilter(this);
        connect(top, &QObject::destroyed, this, [this, top] {
            m_tops.erase(top);
            for (auto &entry : m_watched)
                if (entry.second.top == top)
                    entry.second.top = nullptr;
        });
    }
}

void CPaneRefresher::Unwatch(const PANE_REFRESH_SLOT *slot)
{
    auto it = m_watched.find(slot);
    if (it == m_watched.end() || !it->second.top)
        return;
    QObject *top = it->second.top;
    it->second.top = nullptr;
    auto count = m_tops.find(top);
    if (count != m_tops.end() && --count->second == 0) {
        m_tops.erase(count);
        top->removeEventFilter(this);
        disconnect(top, &QObject::destroyed, this, nullptr);
    }
}

void CPaneRefresher::MarkDirty(const std::shared_ptr<PANE_REFRESH_SLOT> &slot)
{
    // The exchange tests and sets the flag in one step, so when two threads mark at once, only one
    // of them queues the slot.
    if (!slot || slot->marked.exchange(true))
        return;   // already in the next pass
    QMutexLocker lock(&m_mutex);
    m_marked.push_back(slot);
    if (m_running)
        return;   // the pass under way or the frame timer takes it
    m_running = true;
    // Because m_running is set under the mutex, at most one pass event is pending until OnFrame
    // finds a quiet frame and clears it.
    QCoreApplication::postEvent(this, new QEvent(kPassEvent));
}

bool CPaneRefresher::IsActive() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

void CPaneRefresher::customEvent(QEvent *event)
{
    if (event->type() != kPassEvent) {
        QObject::customEvent(event);
        return;
    }
    RunPass();
    // The timer is single-shot and restarted after each pass, so the next pass comes one frame
    // after this one ends.
    m_frame.start();
}

void CPaneRefresher::OnFrame()
{
    {
        QMutexLocker lock(&m_mutex);
        // This check shares the lock with MarkDirty's push, so a mark either appears here or finds
        // m_running false and posts a new pass.
        if (m_marked.empty()) {
            // A quiet frame: the next mark starts a pass at once.
            m_running = false;
            return;
        }
    }
    RunPass();
    m_frame.start();
}

void CPaneRefresher::RunPass()
{
    std::vector<std::shared_ptr<PANE_REFRESH_SLOT>> marked;
    {
        QMutexLocker lock(&m_mutex);
        // Swapping the list out under the lock lets other threads mark into a fresh list while the
        // panes are updated without the lock held.
        marked.swap(m_marked);
    }
    ++m_passes;
    for (const std::shared_ptr<PANE_REFRESH_SLOT> &slot : marked) {
        // Cleared first: a picture handed over from here on marks it again.
        slot->marked = false;
        if (QWidget *pane = slot->pane.data())
            pane->update();
    }
}

bool CPaneRefresher::eventFilter(QObject *watched, QEvent *event)
{
    // Only windows still counted in m_tops are acted on, and every watched pane under that window
    // gets its callback.
    if (ChangesGeometry(event->type()) && m_tops.count(watched)) {
        for (auto &entry : m_watched)
            if (entry.second.top == watched && entry.second.geometryChanged)
                entry.second.geometryChanged();
    }
    return QObject::eventFilter(watched, event);
}
