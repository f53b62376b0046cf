#pragma once
// The renderer state of one video window (one DECODE_WND_ENTRY): the size
// of the frames it draws, its play state, its renderer and its digital-zoom
// rectangle. Made and deleted by NewPlayer on
// the GUI thread; frames are pushed into it on the decoding threads.
//
// Renderer choice: kind 0 asks NewPlayer's surface-renderer factory for a
// renderer; when there is none or it cannot be set up for the window, the
// window is drawn by a QImageRender (kind 1) until it is removed.
//
// While paused, the window draws its last frame again when it is paused and
// whenever its pane is resized or shown or its zoom or selection changes,
// PausedRepaintInterval() ms after the change (40 unless changed; a burst of
// changes gives one redraw); in between nothing runs for it. The frames are
// lent for the length of PushFrame() only and are not copied: the renderer
// draws again from the surface it converted the last one into
// (VideoRender::RenderAgain).
//
// Threads and locks: the window mutex (not recursive) guards every field and
// is held while the renderer runs, so a frame on a decoding thread, the
// repaint timer on the GUI thread, a resize and the destruction never
// overlap. NewPlayer's map mutex may be held while it is taken, never the
// reverse. The redraw's timer and the watch of the pane are started and
// stopped on the GUI thread only (the sig_StartTimer/sig_StopTimer
// connections queue requests from other threads).

#include "devicelayer/media/VideoRender.h"

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>

struct DECODE_WND_ENTRY;

class CWndInfo : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        STATE_STOPPED = 0,
        STATE_PLAYING = 1,
        STATE_PAUSED = 2,
    };
    enum RenderKind
    {
        RENDER_SURFACE = 0,
        RENDER_QIMAGE = 1,
    };

    // Holds a reference on the entry for its whole life.
    CWndInfo(DECODE_WND_ENTRY *entry, QObject *parent);
    ~CWndInfo() override;

    // GUI thread: creates the renderer when there is none and sets the state
    // to playing.
    void Start();

    // Decoding thread: draws the frame. 0 when the
    // frame was taken; 1 when there is no renderer yet, no frame, or the
    // frame is dropped because it does not hold a whole picture of the
    // window's frame size (shorter than width * height * 3 / 2, or
    // announced with another size by SetFrameSize()).
    //
    // outer, when given, is a locker of NewPlayer's map mutex; it is let go
    // as soon as the window mutex is held (hand over hand).
    int PushFrame(const unsigned char *frame, int length, QMutexLocker *outer = nullptr);

    // The size the decoder reports for the next frames. A playing window
    // takes a new (convertible) size at once; others keep their size and
    // drop frames of another size.
    void SetFrameSize(int width, int height, QMutexLocker *outer = nullptr);

    // Stops the window at once (the repaint timer is stopped on the GUI
    // thread).
    void Stop();
    // GUI thread: playing <-> paused, with the repaint timer.
    void TogglePause();

    int GetState() const;
    int GetRenderKind() const;
    int GetFrameWidth() const;
    int GetFrameHeight() const;
    VideoZoomRect GetZoomRect() const;
    bool HasRenderer() const;
    // GUI thread: paused, the window redraws its last frame on a change.
    bool IsRepainting() const;
    // A redraw is scheduled.
    bool IsRedrawPending() const;

    // Zoom in window coordinates, scaled to frame pixels (ignored while the
    // renderer reports no size); ClearZoom() shows the whole frame again.
    void SetZoomRect(int x1, int y1, int x2, int y2);
    void ClearZoom();
    void SetSelection(const QPoint &from, const QPoint &to);

    DECODE_WND_ENTRY *Entry() const { return pEntry; }

    static constexpr int kDefaultPausedRepaintMs = 40;
    static void SetPausedRepaintInterval(int milliseconds);
    static int PausedRepaintInterval();

signals:
    // A redraw of a paused window is asked for; the repaint ends.
    void sig_StartTimer();
    void sig_StopTimer();

public slots:
    void Slot_StartTimer();
    void Slot_StopTimer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // Whether the renderer was given the frame.
    bool RenderLocked(const unsigned char *frame, long long length);
    // GUI thread: the pane's resizes and shows ask for a redraw.
    void WatchPane(bool watch);

    int nWidth = 352;
    int nHeight = 288;
    long long nFrameBytes = 352 * 288 * 3 / 2;
    mutable QMutex mutex;
    bool bHasLastFrame = false;   // the renderer holds a frame of the current size
    DECODE_WND_ENTRY *pEntry = nullptr;
    QPointer<QWidget> window;    // the entry's pane, forgotten if it is destroyed
    int nRenderKind = RENDER_SURFACE;
    int nState = STATE_STOPPED;
    std::unique_ptr<VideoRender> renderer;
    VideoZoomRect zoom;
    int nTimerId = 0;               // the redraw's single shot
    bool bWatchingPane = false;     // GUI thread only
    bool bSizeOffered = false; // SetFrameSize() told the size of the coming frames
    int nOfferedWidth = 0;
    int nOfferedHeight = 0;
};
