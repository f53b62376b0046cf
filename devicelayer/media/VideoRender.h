#pragma once
// The interface of a window renderer: it draws decoded YUV 4:2:0 frames
// (I420: the Y plane, then the U (Cb) plane, then the V (Cr) plane) into one
// video pane. CWndInfo owns one renderer per window and calls it under its
// window mutex, so a renderer never runs two operations at once; Init() with
// widget true runs on the GUI thread, Render() on the decoding thread that
// delivered the frame, RenderAgain() on the GUI thread (repaint of a paused
// window).

#include <QPoint>

class QWidget;

// A digital-zoom rectangle in frame pixels; right or bottom 0 means none.
struct VideoZoomRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class VideoRender
{
public:
    virtual ~VideoRender() = default;

    // Prepares the renderer for frames of width x height. With widget true,
    // window is the pane and the renderer connects itself to it (GUI thread
    // only); with widget false (re-initialisation by the renderer itself)
    // window is the one stored by the first call. flag is kept and passed
    // again on re-initialisation. 0 when ready, negative when this renderer
    // cannot be used for the window.
    virtual int Init(int flag, QWidget *window, int width, int height, bool widget) = 0;
    virtual int Uninit() = 0;

    // Draws one frame. y, u and v point to planes of width x height,
    // (width / 2) x (height / 2) and (width / 2) x (height / 2) bytes; the
    // caller has checked that the frame holds them. zoom may be null.
    virtual int Render(const unsigned char *y, const unsigned char *u, const unsigned char *v,
                       int width, int height, const VideoZoomRect *zoom) = 0;

    // Draws the last frame given to Render() again from what the renderer
    // kept of it (the frame's own pointers are only lent for that call), so
    // a paused window keeps its picture without a copy of every frame. false
    // when the renderer kept nothing since its last Init()/Uninit().
    virtual bool RenderAgain(const VideoZoomRect *zoom)
    {
        (void)zoom;
        return false;
    }

    // Follows the pane's geometry; 0, or -1 when the target cannot be set up.
    virtual int UpdateTarget() = 0;

    // Region-zoom selection in window coordinates: shown while show is true.
    virtual void SetSelection(bool show, int x1, int y1, int x2, int y2)
    {
        bShowSelection = show;
        selectionStart = QPoint(x1, y1);
        selectionEnd = QPoint(x2, y2);
    }

    // The size that zoom coordinates are given in.
    virtual void GetSize(int *width, int *height) = 0;

protected:
    bool bShowSelection = false;
    QPoint selectionStart;
    QPoint selectionEnd;
};
