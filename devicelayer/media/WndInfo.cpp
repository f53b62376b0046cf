/*
 * Holds one window's frame size, play state, renderer and zoom behind one non-recursive mutex.
 * Decoding threads call SetFrameSize() and PushFrame(), which draw only frames that hold a whole
 * picture of the current size. On the GUI thread, pausing, zoom, selection and the pane's resize
 * or show events arm a single-shot timer. Its timerEvent() asks the renderer to draw its last
 * picture again. The timer's start and stop signals are emitted outside the lock, because their
 * slots take the mutex themselves.
 */
#include "devicelayer/media/WndInfo.h"

#include "devicelayer/media/ColorConvert.h"
#include "devicelayer/media/DecodeWndEntry.h"
#include "devicelayer/media/FrameMemory.h"
#include "devicelayer/media/NewPlayer.h"
#include "devicelayer/media/QImageRender.h"

#include <QDebug>
#include <QEvent>
#include <QMutexLocker>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWndInfo, "ovx.media.window", QtInfoMsg)

namespace {

// All windows share this value; it is read when a timer starts, so a change applies to redraws
// scheduled afterwards.
std::atomic<int> g_repaintIntervalMs{CWndInfo::kDefaultPausedRepaintMs};

int ScaleToFrame(int value, int frameSide, int windowSide)
{
    // The product is widened to 64 bits first, e.g. 176 * 704 / 352 = 352, and a result outside
    // int range is clamped. The only caller rejects a side of 0 or less.
    const long long scaled = static_cast<long long>(value) * frameSide / windowSide;
    return static_cast<int>(std::clamp<long long>(scaled, INT_MIN, INT_MAX));
}

} // namespace

CWndInfo::CWndInfo(DECODE_WND_ENTRY *entry, QObject *parent)
    : QObject(parent)
    , pEntry(entry)
{
    if (pEntry) {
        pEntry->AddRef();
        window = pEntry->pWindow;
    }
    SetUpFrameMemory();
    connect(this, &CWndInfo::sig_StartTimer, this, &CWndInfo::Slot_StartTimer);
    connect(this, &CWndInfo::sig_StopTimer, this, &CWndInfo::Slot_StopTimer);
}

CWndInfo::~CWndInfo()
{
    {
        // Waits for a frame in progress; nobody can find this window any more.
        QMutexLocker locker(&mutex);
        if (nTimerId != 0) {
            killTimer(nTimerId);
            nTimerId = 0;
        }
        // The renderer is destroyed while the mutex is held, so no PushFrame() can be inside
        // Render() at that moment.
        renderer.reset();
        bHasLastFrame = false;
    }
    WatchPane(false);
    if (pEntry)
        pEntry->Release();
}

void CWndInfo::Start()
{
    QMutexLocker locker(&mutex);
    if (!renderer) {
        QWidget *pane = window.data();
        // If the surface renderer is missing or its Init() fails, the window switches to
        // RENDER_QIMAGE for good, and later Start() calls go straight to QImageRender.
        if (nRenderKind == RENDER_SURFACE) {
            std::unique_ptr<VideoRender> surface(NewPlayer::CreateSurfaceRenderer());
            if (surface && surface->Init(0, pane, nWidth, nHeight, true) == 0)
                renderer = std::move(surface);
            else
                nRenderKind = RENDER_QIMAGE;
        }
        if (!renderer) {
            renderer = std::make_unique<QImageRender>();
            renderer->Init(0, pane, nWidth, nHeight, true);
        }
    }
    nState = STATE_PLAYING;
}

int CWndInfo::PushFrame(const unsigned char *frame, int length, QMutexLocker *outer)
{
    QMutexLocker locker(&mutex);
    // Hand over hand: the window mutex is held before NewPlayer's map mutex is released, so
    // neither lock is ever missing in between and the map-then-window order holds.
    if (outer)
        outer->unlock();
    if (!renderer || !frame)
        return 1;
    // A frame is only read when it holds a whole picture of this size.
    if (length < nFrameBytes || nFrameBytes <= 0)
        return 1;
    // After SetFrameSize() offers a size the window did not take, frames are dropped until the
    // offered size matches again.
    if (bSizeOffered && (nOfferedWidth != nWidth || nOfferedHeight != nHeight))
        return 1;
    if (RenderLocked(frame, length))
        bHasLastFrame = true;
    return 0;
}

bool CWndInfo::RenderLocked(const unsigned char *frame, long long length)
{
    if (!renderer)
        return false;
    if (nState != STATE_PLAYING && nState != STATE_PAUSED)
        return false;
    if (!frame || length < 1 || length < nFrameBytes)
        return false;
    const bool zoomed = zoom.right != 0 && zoom.bottom != 0;
    // U follows Y, and V starts a quarter plane after U. For 352 x 288, plane is 101376, V starts
    // at 126720 and the frame ends at 152064, which equals nFrameBytes.
    const long long plane = static_cast<long long>(nWidth) * nHeight;
    renderer->Render(frame, frame + plane, frame + plane * 5 / 4, nWidth, nHeight,
                     zoomed ? &zoom : nullptr);
    return true;
}

void CWndInfo::SetFrameSize(int width, int height, QMutexLocker *outer)
{
    QMutexLocker locker(&mutex);
    if (outer)
        outer->unlock();
    bSizeOffered = true;
    nOfferedWidth = width;
    nOfferedHeight = height;
    // Only a playing window switches size; a paused or stopped one keeps its size, and PushFrame()
    // drops frames of the offered size.
    if (nState != STATE_PLAYING || (width == nWidth && height == nHeight))
        return;
    if (!IsConvertibleFrameSize(width, height))
        return;  // frames of that size are dropped
    nWidth = width;
    nHeight = height;
    nFrameBytes = I420FrameBytes(width, height);
    // The renderer's picture is of the old size: a paused repaint waits for
    // a frame of the new one.
    bHasLastFrame = false;
}

void CWndInfo::Stop()
{
    // The signal is emitted before the mutex is taken. On the GUI thread the connection calls
    // Slot_StopTimer() directly, and that slot locks the same non-recursive mutex.
    emit sig_StopTimer();
    QMutexLocker locker(&mutex);
    nState = STATE_STOPPED;
}

void CWndInfo::TogglePause()
{
    int state;
    {
        QMutexLocker locker(&mutex);
        state = nState;
    }
    qCDebug(lcWndInfo) << "slot_PauseWnd last state" << state;
    if (state == STATE_PLAYING) {
        {
            QMutexLocker locker(&mutex);
            nState = STATE_PAUSED;
        }
        emit sig_StartTimer();
    } else if (state == STATE_PAUSED) {
        emit sig_StopTimer();
        QMutexLocker locker(&mutex);
        nState = STATE_PLAYING;
    }
}

int CWndInfo::GetState() const
{
    QMutexLocker locker(&mutex);
    return nState;
}

int CWndInfo::GetRenderKind() const
{
    QMutexLocker locker(&mutex);
    return nRenderKind;
}

int CWndInfo::GetFrameWidth() const
{
    QMutexLocker locker(&mutex);
    return nWidth;
}

int CWndInfo::GetFrameHeight() const
{
    QMutexLocker locker(&mutex);
    return nHeight;
}

VideoZoomRect CWndInfo::GetZoomRect() const
{
    QMutexLocker locker(&mutex);
    return zoom;
}

bool CWndInfo::HasRenderer() const
{
    QMutexLocker locker(&mutex);
    return renderer != nullptr;
}

bool CWndInfo::IsRepainting() const
{
    return bWatchingPane;
}

void CWndInfo::SetZoomRect(int x1, int y1, int x2, int y2)
{
    {
        QMutexLocker locker(&mutex);
        if (!renderer)
            return;
        int w = 0;
        int h = 0;
        renderer->GetSize(&w, &h);
        // A size of 0 would divide by zero in ScaleToFrame, so the previous zoom stays.
        if (w <= 0 || h <= 0)
            return;  // no size to scale by
        zoom.left = ScaleToFrame(x1, nWidth, w);
        zoom.right = ScaleToFrame(x2, nWidth, w);
        zoom.top = ScaleToFrame(y1, nHeight, h);
        zoom.bottom = ScaleToFrame(y2, nHeight, h);
    }
    emit sig_StartTimer();
}

void CWndInfo::ClearZoom()
{
    {
        QMutexLocker locker(&mutex);
        zoom = VideoZoomRect();
    }
    emit sig_StartTimer();
}

void CWndInfo::SetSelection(const QPoint &from, const QPoint &to)
{
    {
        QMutexLocker locker(&mutex);
        if (renderer)
            renderer->SetSelection(from != to, from.x(), from.y(), to.x(), to.y());
    }
    emit sig_StartTimer();
}

void CWndInfo::SetPausedRepaintInterval(int milliseconds)
{
    // Values below 1 become 1, so 0 or -5 gives a 1 ms interval.
    g_repaintIntervalMs = std::max(1, milliseconds);
}

int CWndInfo::PausedRepaintInterval()
{
    return g_repaintIntervalMs;
}

void CWndInfo::Slot_StartTimer()
{
    {
        QMutexLocker locker(&mutex);
        if (nState != STATE_PAUSED)
            return;  // frames draw a playing window
        // A running timer is kept, so a burst of requests gives one redraw at the first timer's
        // tick.
        if (nTimerId == 0)
            nTimerId = startTimer(g_repaintIntervalMs.load());
    }
    WatchPane(true);
}

void CWndInfo::Slot_StopTimer()
{
    {
        QMutexLocker locker(&mutex);
        if (nTimerId != 0) {
            killTimer(nTimerId);
            nTimerId = 0;
        }
    }
    WatchPane(false);
}

bool CWndInfo::IsRedrawPending() const
{
    QMutexLocker locker(&mutex);
    return nTimerId != 0;
}

void CWndInfo::WatchPane(bool watch)
{
    QWidget *pane = window.data();
    if (!pane || watch == bWatchingPane)
        return;
    if (watch)
        pane->installEventFilter(this);
    else
        pane->removeEventFilter(this);
    bWatchingPane = watch;
}

bool CWndInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window.data() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        Slot_StartTimer();
    return QObject::eventFilter(watched, event);
}

void CWndInfo::timerEvent(QTimerEvent *event)
{
    QMutexLocker locker(&mutex);
    if (event->timerId() != nTimerId)
        return;
    // One redraw for whatever changed meanwhile.
    killTimer(nTimerId);
    nTimerId = 0;
    if (bHasLastFrame && renderer && nState == STATE_PAUSED) {
        const bool zoomed = zoom.right != 0 && zoom.bottom != 0;
        // A false result means the renderer kept no picture, so later ticks skip RenderAgain()
        // until PushFrame() draws a frame again.
        bHasLastFrame = renderer->RenderAgain(zoomed ? &zoom : nullptr);
    }
}
