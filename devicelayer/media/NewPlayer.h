#pragma once
// The renderer front between the decode channels and the video panes: one
// CWndInfo per window entry (DECODE_WND_ENTRY). Adding, removing, starting
// and pausing a window are carried out by NewPlayer's slots on the GUI
// thread (the operations emit NewPlayer's own signals, queued when called
// from another thread); frames are pushed straight into the window's
// CWndInfo on the decoding thread that delivered them.
//
// Entry references: AddWindow(), RemoveWindow() and PlayWindow() add a
// reference before they hand the entry to their signal and the slot
// releases it; PauseWindow() adds none and its slot releases none (it only
// looks the address up). Each CWndInfo holds a reference of its own, so an
// entry's address cannot be reused while NewPlayer keys a window by it.
//
// Renderers: kind 0 windows first try the renderer made by the factory
// installed with SetSurfaceRendererFactory() (none is installed by default;
// the client's start-up installs DDrawRander, the surface renderer); every
// window falls back to QImageRender.
//
// Threads and locks: the map mutex (not recursive) guards the window map.
// Operations on the caller's thread look the window up under it and take
// the window's own mutex before they let it go (hand over hand), so a window
// cannot be deleted while a frame is drawn into it; the slots delete windows
// on the GUI thread only, after taking them out of the map. Lock order:
// decode channel mutex -> map mutex -> window mutex -> pane image mutex.

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPoint>

#include <functional>

class CWndInfo;
class VideoRender;
struct DECODE_WND_ENTRY;

class NewPlayer : public QObject
{
    Q_OBJECT
public:
    using RendererFactory = std::function<VideoRender *()>;

    // The process-wide front, made on the first call and never destroyed.
    // Made on another thread, it still moves to the GUI thread.
    static NewPlayer *Instance();

    NewPlayer();
    ~NewPlayer() override;

    int AddWindow(DECODE_WND_ENTRY *entry);
    int RemoveWindow(DECODE_WND_ENTRY *entry);
    int PlayWindow(DECODE_WND_ENTRY *entry);
    int PauseWindow(DECODE_WND_ENTRY *entry, bool flag);
    int StopWindow(DECODE_WND_ENTRY *entry);
    int SetFrameSize(DECODE_WND_ENTRY *entry, int width, int height);
    int InputFrame(DECODE_WND_ENTRY *entry, const unsigned char *frame, int length);
    void SetSelection(DECODE_WND_ENTRY *entry, QPoint from, QPoint to);
    void SetZoomRect(DECODE_WND_ENTRY *entry, QPoint from, QPoint to, bool on);

    // Installs the maker of the first-choice renderer (null: none). Set at
    // start-up on the GUI thread, before windows play.
    static void SetSurfaceRendererFactory(RendererFactory factory);
    // A new first-choice renderer, or null when none is installed.
    static VideoRender *CreateSurfaceRenderer();

    // Look-ups for the owner and the tests.
    int WindowCount() const;
    bool HasWindow(DECODE_WND_ENTRY *entry) const;
    // The window's state (CWndInfo::State), or -1 when it has none.
    int WindowState(DECODE_WND_ENTRY *entry) const;
    // GUI thread only: the window's CWndInfo or null (valid until the next
    // RemoveWindow slot runs).
    CWndInfo *Window(DECODE_WND_ENTRY *entry) const;

signals:
    void sig_addWindow(void *entry);
    void sig_RemovWindow(void *entry);
    void sig_PlayWnd(void *entry);
    void sig_PauseWnd(void *entry);

private slots:
    void slot_AddWindow(void *entry);
    void slot_RemWindow(void *entry);
    void slot_PlayWnd(void *entry);
    void slot_PauseWnd(void *entry);

private:
    mutable QMutex mutex;
    QMap<DECODE_WND_ENTRY *, CWndInfo *> windows;
};
