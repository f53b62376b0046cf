#pragma once
// What the surface renderers of a video grid share on the GUI thread:
// - the repaint of their panes: a renderer that handed its pane a new picture
//   marks the pane (any thread); one pass a display frame (kFrameMs) asks
//   every marked pane for a repaint, in place of one posted update() per pane
//   and frame. The first mark after a quiet frame starts a pass at once; a
//   frame with no mark ends the passes, so a grid without video runs nothing.
// - the watch of their top-level windows: one event filter per top-level
//   window, not one per renderer, tells the renderers of its panes that the
//   window moved, was resized, shown, hidden or changed state.
//
// Threads: Instance() is first called on the GUI thread (by a renderer's
// Init with its widget), where the refresher lives; MarkDirty() may be called
// from any thread; everything else runs on the GUI thread. m_mutex (a leaf)
// guards the marked panes and the pass state.

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// One pane's place in the passes; made and dropped by its renderer.
struct PANE_REFRESH_SLOT {
    QPointer<QWidget> pane;            // GUI thread only
    std::atomic<bool> marked{false};   // in the next pass's list
};

class CPaneRefresher : public QObject
{
    Q_OBJECT
public:
    // The length of one display frame, ms.
    static constexpr int kFrameMs = 16;

    // The process's refresher, made on the first call (on the GUI thread)
    // and kept until the process ends.
    static CPaneRefresher *Instance();

    // GUI thread: a slot for `pane`, whose renderer calls `geometryChanged`
    // when its top-level window changes (until Remove).
    std::shared_ptr<PANE_REFRESH_SLOT> Add(QWidget *pane, std::function<void()> geometryChanged);
    // GUI thread: the pane moved to another top-level window.
    void Reparented(const std::shared_ptr<PANE_REFRESH_SLOT> &slot);
    void Remove(const std::shared_ptr<PANE_REFRESH_SLOT> &slot);

    // Any thread: the slot's pane has a new picture to show.
    void MarkDirty(const std::shared_ptr<PANE_REFRESH_SLOT> &slot);

    // Passes run so far (GUI thread), and whether one is due or the frame
    // timer runs.
    long long Passes() const { return m_passes; }
    bool IsActive() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    CPaneRefresher();
    void RunPass();
    void OnFrame();
    void Watch(const std::shared_ptr<PANE_REFRESH_SLOT> &slot);
    void Unwatch(const PANE_REFRESH_SLOT *slot);

    struct WATCHED {
        std::shared_ptr<PANE_REFRESH_SLOT> slot;
        std::function<void()> geometryChanged;
        QObject *top = nullptr;   // the top-level window filtered for it, or null
    };

    mutable QMutex m_mutex;
    std::vector<std::shared_ptr<PANE_REFRESH_SLOT>> m_marked;   // guarded by m_mutex
    bool m_running = false;   // a pass is posted or the frame timer runs; guarded by m_mutex

    // GUI thread only.
    QTimer m_frame;
    long long m_passes = 0;
    std::map<const PANE_REFRESH_SLOT *, WATCHED> m_watched;
    std::map<QObject *, int> m_tops;   // filtered top-level windows, with their pane count
};
