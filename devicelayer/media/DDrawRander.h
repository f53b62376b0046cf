#pragma once
// The first-choice window renderer: each decoded I420 frame is copied into
// an off-screen YUV surface of the software surface layer (UYVY, YUY2 or
// YV12, the first the layer offers), blitted, scaled and cropped to the
// digital-zoom rectangle, into an RGB32 surface of the window's size, on
// which the region-zoom selection is drawn, and that surface is blitted to
// the window's primary surface, whose picture the pane then shows. A picture
// larger than the window in both directions is scaled down as I420 first and
// converted at the window's size, so a small pane costs what its own pixels
// cost. A picture of the window's own size, with no zoom and no selection,
// goes to the pane as its I420 planes, copied once into a buffer the
// renderer reuses, and the pane converts it as it paints, straight into the
// window's buffer (as a display shows an overlay surface); a pane without
// SetFramePlanes() gets it converted to RGB once. At 1:1 with a zoom or a
// selection and when stretching, the steps above run as they stand. When any
// step of setting up fails, Init() answers a negative code and the window
// falls back to QImageRender:
//   -1 no draw object, -2 no cooperative level, -3 no primary surface,
//   -4 the surfaces could not be set up, -5 a required capability is
//   missing, -6 the capabilities could not be read.
//
// Threads and locks: the renderer lives on the GUI thread; Init() with
// widget true runs there and reads the pane's geometry, which an event
// filter on the pane, and the pane refresher's one filter on its top-level
// window, keep current in a small cache (m_geometryMutex, a leaf). Render()
// runs on the decoding thread under the owner's window mutex (CWndInfo),
// touches no widget and reads the geometry from the cache only; the picture
// reaches the pane through its thread-safe SetFrameImage(QImage) (or
// SetFramePlanes) and the pane is marked for the refresher's next pass, which
// repaints every marked pane of the grid at once (PaneRefresher.h).

#include "devicelayer/media/PaneRefresher.h"
#include "devicelayer/media/VideoRender.h"
#include "platform/os/SoftDraw.h"

#include <QMetaMethod>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>
#include <vector>

class QWidget;

class DDrawRander : public QObject, public VideoRender
{
    Q_OBJECT
public:
    explicit DDrawRander(QObject *parent = nullptr);
    ~DDrawRander() override;

    int Init(int flag, QWidget *window, int width, int height, bool widget) override;
    int Uninit() override;
    int Render(const unsigned char *y, const unsigned char *u, const unsigned char *v,
               int width, int height, const VideoZoomRect *zoom) override;
    // Blits the off-screen surface the last frame was converted into again.
    // A frame drawn through the scaled-down path is kept at the window's size
    // with the zoom it was drawn with: a zoom changed since shows from the
    // next frame, a new window size stretches it.
    bool RenderAgain(const VideoZoomRect *zoom) override;
    int UpdateTarget() override;
    void GetSize(int *width, int *height) override;

    // The layout the off-screen surface took (RGB32 when there is none).
    softdraw::PixelFormat OffscreenFormat() const;
    // The target rectangle: the pane's client area relative to its screen.
    QRect TargetRect() const { return m_target; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where the pane is, as the GUI thread last saw it.
    struct PaneGeometry {
        QRect client;          // desktop coordinates
        bool minimised = false;
    };

    int SetUp();
    int CreateSurfaces();
    int CreateRgbSurfaces(int width, int height);
    void ReadPaneGeometry();
    PaneGeometry Geometry() const;
    static void Convert(const unsigned char *y, const unsigned char *u, const unsigned char *v, int w, int h,
                        int chromaStride, softdraw::PixelFormat format, std::uint8_t *memory, int pitch);
    bool LockOffscreen(softdraw::Surface *surface, std::uint8_t **memory, int *pitch, int *skipped);
    QRect SourceRect(const QRect &crop) const;
    bool ShrinksWhole(const QRect &crop) const;
    bool EnsureSurface(std::unique_ptr<softdraw::Surface> *surface, softdraw::PixelFormat format, int width,
                       int height);
    int RenderShrunk(const unsigned char *y, const unsigned char *u, const unsigned char *v, const QRect &crop);
    int RenderDirect(const unsigned char *y, const unsigned char *u, const unsigned char *v, const QRect &crop);
    int RenderPlanes(const unsigned char *y, const unsigned char *u, const unsigned char *v);
    bool ConvertKeptPlanes();
    void RestoreLostSurfaces(int *skipped);
    void HandPlanesToPane(const QByteArray &planes);
    int Present();
    bool TargetReady();
    static QRect CropOf(const VideoZoomRect *zoom);
    void HandToPane(const QImage &image);
    void QueueRefresh();
    void LeaveRefresher();

    std::unique_ptr<softdraw::Draw> m_draw;
    std::unique_ptr<softdraw::Surface> m_primary;
    std::unique_ptr<softdraw::Surface> m_offscreen;
    std::unique_ptr<softdraw::Surface> m_rgb;
    std::unique_ptr<softdraw::Surface> m_shrunk;  // the window's size, when the picture is scaled down first
    std::vector<std::uint8_t> m_planar;           // the picture scaled down, I420
    std::unique_ptr<softdraw::Surface> m_direct;  // RGB at the frame's size, when the window is that size
    // The frames handed to the pane as planes: the renderer writes into one
    // that nobody else holds any more.
    QByteArray m_planes[3];
    QByteArray m_keptPlanes;                      // the last of them
    // Which off-screen surface holds the last whole frame converted.
    enum class Kept { Nothing, Offscreen, Shrunk, Direct, Planes };
    Kept m_kept = Kept::Nothing;
    quintptr m_window = 0;
    int m_flag = 0;
    int m_width = 352;
    int m_height = 288;
    QRect m_target;                       // monitor coordinates; empty at first
    int m_originX = 0;
    int m_originY = 0;

    QPointer<QWidget> m_pane;
    QMetaMethod m_setFrameImage;          // the pane's SetFrameImage(QImage), if any
    QMetaMethod m_setFramePlanes;         // the pane's SetFramePlanes(QByteArray,QSize), if any
    CPaneRefresher *m_refresher = nullptr;
    std::shared_ptr<PANE_REFRESH_SLOT> m_refresh;   // the pane's place in the refresher's passes

    mutable QMutex m_geometryMutex;
    PaneGeometry m_geometry;              // guarded by m_geometryMutex
};
