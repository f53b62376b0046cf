#include "devicelayer/media/DDrawRander.h"

#include "devicelayer/media/DDrawDeviceList.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from.h>
#include <libyuv/scale.h>

Q_LOGGING_CATEGORY(lcSurfaceRender, "ovx.media.surface", QtWarningMsg)

namespace {

using softdraw::PixelFormat;

constexpr PixelFormat kOffscreenFormats[] = {PixelFormat::UYVY, PixelFormat::YUY2, PixelFormat::YV12};

// One packed pair of pixels: the layouts differ only in byte order.
inline void PutPair(std::uint8_t *out, PixelFormat format, std::uint8_t y0, std::uint8_t y1,
                    std::uint8_t u, std::uint8_t v)
{
    if (format == PixelFormat::UYVY) {
        out[0] = u;
        out[1] = y0;
        out[2] = v;
        out[3] = y1;
    } else {
        out[0] = y0;
        out[1] = u;
        out[2] = y1;
        out[3] = v;
    }
}

} // namespace

DDrawRander::DDrawRander(QObject *parent) : QObject(parent) {}

DDrawRander::~DDrawRander()
{
    Uninit();
    LeaveRefresher();
}

void DDrawRander::LeaveRefresher()
{
    if (m_pane)
        m_pane->removeEventFilter(this);
    if (m_refresher && m_refresh)
        m_refresher->Remove(m_refresh);
    m_refresh.reset();
}

int DDrawRander::Init(int flag, QWidget *window, int width, int height, bool widget)
{
    m_flag = flag;
    if (widget) {
        LeaveRefresher();
        m_pane = window;
        if (window) {
            m_window = window->internalWinId() ? static_cast<quintptr>(window->internalWinId())
                                               : reinterpret_cast<quintptr>(window);
            const int index = window->metaObject()->indexOfMethod("SetFrameImage(QImage)");
            m_setFrameImage = index >= 0 ? window->metaObject()->method(index) : QMetaMethod();
            const int planes = window->metaObject()->indexOfMethod("SetFramePlanes(QByteArray,QSize)");
            m_setFramePlanes = planes >= 0 ? window->metaObject()->method(planes) : QMetaMethod();
            window->installEventFilter(this);
            m_refresher = CPaneRefresher::Instance();
            m_refresh = m_refresher->Add(window, [this] { ReadPaneGeometry(); });
            ReadPaneGeometry();
        }
        CDDrawDeviceList::Instance()->Enumerate();
    }
    m_width = width;
    m_height = height;
    return SetUp();
}

int DDrawRander::SetUp()
{
    Uninit();
    bool hasGuid = false;
    std::uint8_t guid[16] = {};
    const QRect client = Geometry().client;
    CDDrawDeviceList::Instance()->FindDeviceForWindow(client, &hasGuid, guid, &m_originX, &m_originY);
    m_target = client.translated(-m_originX, -m_originY);
    if (softdraw::Create(hasGuid ? guid : nullptr, &m_draw) != softdraw::SD_OK)
        return -1;
    if (m_draw->SetCooperativeLevel(m_window) != softdraw::SD_OK)
        return -2;
    const QRect target = m_target.width() > 0 ? m_target : QRect(0, 0, m_width, m_height);
    if (m_draw->CreatePrimarySurface(target.width(), target.height(), &m_primary) != softdraw::SD_OK)
        return -3;
    softdraw::DeviceCaps caps;
    if (m_draw->GetCaps(&caps) != softdraw::SD_OK)
        return -6;
    if (!caps.blt || !caps.bltFourCC || !caps.stretchX || !caps.stretchY || !caps.shrinkX || !caps.shrinkY)
        return -5;
    return CreateSurfaces() == 0 ? 0 : -4;
}

int DDrawRander::CreateSurfaces()
{
    m_offscreen.reset();
    for (PixelFormat format : kOffscreenFormats) {
        if (m_draw->CreateSurface(format, m_width, m_height, &m_offscreen) == softdraw::SD_OK)
            break;
        m_offscreen.reset();
    }
    if (!m_offscreen)
        return -1;
    const QRect target = m_target.width() > 0 ? m_target : QRect(0, 0, m_width, m_height);
    if (CreateRgbSurfaces(target.width(), target.height()) != 0) {
        qCDebug(lcSurfaceRender) << "-------can't create the m_pDDRGBSurface---,createDrawSurface";
        return -1;
    }
    std::shared_ptr<softdraw::Clipper> clipper;
    if (m_draw->CreateClipper(&clipper) != softdraw::SD_OK)
        return -1;
    clipper->SetWindow(m_window);
    m_primary->SetClipper(clipper);
    return 0;
}

// The RGB surface and the window's primary surface follow the window's size.
int DDrawRander::CreateRgbSurfaces(int width, int height)
{
    m_rgb.reset();
    if (!m_draw || m_draw->CreateSurface(PixelFormat::RGB32, width, height, &m_rgb) != softdraw::SD_OK) {
        m_rgb.reset();
        return -1;
    }
    if (m_primary && (m_primary->Width() != width || m_primary->Height() != height)) {
        std::shared_ptr<softdraw::Clipper> clipper = m_primary->GetClipper();
        std::unique_ptr<softdraw::Surface> primary;
        if (m_draw->CreatePrimarySurface(width, height, &primary) != softdraw::SD_OK)
            return -1;
        primary->SetClipper(clipper);
        m_primary = std::move(primary);
    }
    return 0;
}

int DDrawRander::Uninit()
{
    m_kept = Kept::Nothing;
    m_keptPlanes = QByteArray();
    for (QByteArray &planes : m_planes)
        planes = QByteArray();
    m_shrunk.reset();
    m_direct.reset();
    std::vector<std::uint8_t>().swap(m_planar);
    m_rgb.reset();
    m_offscreen.reset();
    m_primary.reset();
    if (m_draw)
        m_draw->SetCooperativeLevel(m_window);
    m_draw.reset();
    return 0;
}

int DDrawRander::UpdateTarget()
{
    const PaneGeometry geometry = Geometry();
    const QRect target = geometry.client.translated(-m_originX, -m_originY);
    if (target == m_target)
        return 0;
    m_target = target;
    if ((target.left() < 1 && target.top() < 1 && target.right() < 1 && target.bottom() < 1) || !m_primary)
        return -1;
    if (target.width() < 1 || target.height() < 1)
        return -1;
    return CreateRgbSurfaces(target.width(), target.height());
}

void DDrawRander::GetSize(int *width, int *height)
{
    if (width)
        *width = m_target.width();
    if (height)
        *height = m_target.height();
}

softdraw::PixelFormat DDrawRander::OffscreenFormat() const
{
    return m_offscreen ? m_offscreen->Format() : PixelFormat::RGB32;
}

int DDrawRander::Render(const unsigned char *y, const unsigned char *u, const unsigned char *v,
                        int width, int height, const VideoZoomRect *zoom)
{
    if (!y || !u || !v || width <= 0 || height <= 0)
        return 0;
    if (width != m_width || height != m_height || !m_offscreen || !m_primary) {
        Uninit();
        m_width = width;
        m_height = height;
        if (Init(m_flag, nullptr, width, height, false) < 0)
            return -1;
    }
    if (!TargetReady())
        return 0;

    const QRect crop = CropOf(zoom);
    if (ShrinksWhole(crop))
        return RenderShrunk(y, u, v, crop);
    if (!(m_width & 1) && !(m_height & 1) && m_rgb->Width() == m_width && m_rgb->Height() == m_height) {
        if (crop.isNull() && !bShowSelection && m_setFramePlanes.isValid())
            return RenderPlanes(y, u, v);
        return RenderDirect(y, u, v, crop);
    }

    std::uint8_t *memory = nullptr;
    int pitch = 0;
    int skipped = 0;
    m_kept = Kept::Nothing;
    if (!LockOffscreen(m_offscreen.get(), &memory, &pitch, &skipped))
        return skipped;
    Convert(y, u, v, m_width, m_height, m_width / 2, m_offscreen->Format(), memory, pitch);
    m_offscreen->Unlock();
    m_kept = Kept::Offscreen;

    if (m_rgb->Blt(nullptr, m_offscreen.get(), crop.isNull() ? nullptr : &crop) != softdraw::SD_OK)
        return 0;
    return Present();
}

bool DDrawRander::RenderAgain(const VideoZoomRect *zoom)
{
    if (m_kept == Kept::Nothing || !m_offscreen || !m_primary)
        return false;
    if (!TargetReady())
        return true;  // kept for when the pane can show it
    const QRect crop = CropOf(zoom);
    softdraw::Surface *source = m_offscreen.get();
    const QRect *from = crop.isNull() ? nullptr : &crop;
    if (m_kept == Kept::Planes) {
        if (crop.isNull() && !bShowSelection && m_setFramePlanes.isValid()) {
            HandPlanesToPane(m_keptPlanes);
            return true;
        }
        // A zoom or a selection is drawn on an RGB picture.
        if (!ConvertKeptPlanes())
            return true;
        source = m_direct.get();
    } else if (m_kept == Kept::Direct) {
        if (!m_direct)
            return false;
        source = m_direct.get();
    } else if (m_kept == Kept::Shrunk) {
        if (!m_shrunk)
            return false;
        source = m_shrunk.get();
        from = nullptr;  // already cropped to the zoom it was drawn with
    }
    if (m_rgb->Blt(nullptr, source, from) != softdraw::SD_OK)
        return true;
    Present();
    return true;
}

// Follows the pane; false when there is nothing to draw into (minimised, no
// target yet).
bool DDrawRander::TargetReady()
{
    if (Geometry().minimised)
        return false;
    if (UpdateTarget() < 0 || !m_rgb)
        return false;
    return !(m_target.left() < 1 && m_target.top() < 1 && m_target.right() < 1 && m_target.bottom() < 1);
}

QRect DDrawRander::CropOf(const VideoZoomRect *zoom)
{
    if (zoom && zoom->right != 0 && zoom->bottom != 0)
        return QRect(QPoint(zoom->left, zoom->top), QPoint(zoom->right - 1, zoom->bottom - 1));
    return QRect();
}

// Locks an off-screen surface for a frame. A lost surface is restored (the
// whole set is made again after a display-mode change) and the frame is
// skipped; *skipped is then what Render() answers.
bool DDrawRander::LockOffscreen(softdraw::Surface *surface, std::uint8_t **memory, int *pitch, int *skipped)
{
    *skipped = 0;
    const int locked = surface->Lock(memory, pitch);
    if (locked == softdraw::SD_OK)
        return true;
    if (locked == softdraw::SDERR_SURFACELOST)
        RestoreLostSurfaces(skipped);
    return false;
}

// Brings the surfaces back after they were lost; the frame at hand is
// skipped (*skipped is what Render() answers).
void DDrawRander::RestoreLostSurfaces(int *skipped)
{
    *skipped = 0;
    qCDebug(lcSurfaceRender) << "SurfaceLost-------------------";
    m_rgb->Restore();
    if (m_primary->Restore() == softdraw::SDERR_WRONGMODE) {
        Uninit();
        *skipped = SetUp() < 0 ? -1 : 0;
        return;
    }
    m_offscreen->Restore();
    if (m_shrunk)
        m_shrunk->Restore();
    if (m_direct)
        m_direct->Restore();
    m_kept = Kept::Nothing;  // restored surfaces hold no picture
    m_keptPlanes = QByteArray();
}

// The part of the picture a zoom rectangle shows (the whole picture for none),
// within the picture.
QRect DDrawRander::SourceRect(const QRect &crop) const
{
    const QRect whole(0, 0, m_width, m_height);
    return (crop.isNull() ? whole : crop.normalized()) & whole;
}

// Whether the picture (or its zoom rectangle) is larger than the window in
// both directions, so that scaling the planar frame down first leaves less
// to convert. Odd frame sizes keep the exact path (their last chroma column
// or row is shared, which the planar scaler does not know).
bool DDrawRander::ShrinksWhole(const QRect &crop) const
{
    if ((m_width & 1) || (m_height & 1) || !m_rgb)
        return false;
    const QRect from = SourceRect(crop);
    const QSize to(m_rgb->Width(), m_rgb->Height());
    if (from.isEmpty() || to.isEmpty())
        return false;
    return to.width() <= from.width() && to.height() <= from.height() && to != from.size();
}

// An off-screen surface of this layout and size, made (again) when it has
// none or another.
bool DDrawRander::EnsureSurface(std::unique_ptr<softdraw::Surface> *surface, PixelFormat format, int width,
                                int height)
{
    if (*surface && (*surface)->Width() == width && (*surface)->Height() == height && (*surface)->Format() == format)
        return true;
    surface->reset();
    if (m_draw->CreateSurface(format, width, height, surface) == softdraw::SD_OK)
        return true;
    surface->reset();
    return false;
}

// Scales the I420 picture to the window's size, converts that into an
// off-screen surface of the window's size and blits it 1:1: the cost follows
// the window's pixels, not the stream's.
int DDrawRander::RenderShrunk(const unsigned char *y, const unsigned char *u, const unsigned char *v,
                              const QRect &crop)
{
    QRect from = SourceRect(crop);
    // Chroma is shared by 2 x 2 pixels: start on an even pixel and row.
    from.setLeft(from.left() & ~1);
    from.setTop(from.top() & ~1);
    const int dw = m_rgb->Width();
    const int dh = m_rgb->Height();
    const int dcw = (dw + 1) / 2;
    const int dch = (dh + 1) / 2;
    if (!EnsureSurface(&m_shrunk, m_offscreen->Format(), dw, dh))
        return 0;
    m_planar.resize(static_cast<size_t>(dw) * dh + static_cast<size_t>(dcw) * dch * 2);
    std::uint8_t *sy = m_planar.data();
    std::uint8_t *su = sy + static_cast<size_t>(dw) * dh;
    std::uint8_t *sv = su + static_cast<size_t>(dcw) * dch;
    const int cw = m_width / 2;
    const size_t chromaOffset = static_cast<size_t>(from.top() / 2) * cw + from.left() / 2;
    if (libyuv::I420Scale(y + static_cast<size_t>(from.top()) * m_width + from.left(), m_width,
                          u + chromaOffset, cw, v + chromaOffset, cw, from.width(), from.height(),
                          sy, dw, su, dcw, sv, dcw, dw, dh, libyuv::kFilterBilinear) != 0)
        return 0;

    std::uint8_t *memory = nullptr;
    int pitch = 0;
    int skipped = 0;
    m_kept = Kept::Nothing;
    if (!LockOffscreen(m_shrunk.get(), &memory, &pitch, &skipped))
        return skipped;
    Convert(sy, su, sv, dw, dh, dcw, m_shrunk->Format(), memory, pitch);
    m_shrunk->Unlock();
    m_kept = Kept::Shrunk;
    if (m_rgb->Blt(nullptr, m_shrunk.get(), nullptr) != softdraw::SD_OK)
        return 0;
    return Present();
}

// The window is the frame's size: the frame is converted once, straight to
// RGB at its own size, and that picture goes to the window without a copy
// (a zoom rectangle is scaled from it). The YUV surface would cost a second
// full pass over the frame.
int DDrawRander::RenderDirect(const unsigned char *y, const unsigned char *u, const unsigned char *v,
                              const QRect &crop)
{
    if (!EnsureSurface(&m_direct, PixelFormat::RGB32, m_width, m_height))
        return 0;
    std::uint8_t *memory = nullptr;
    int pitch = 0;
    int skipped = 0;
    m_kept = Kept::Nothing;
    if (!LockOffscreen(m_direct.get(), &memory, &pitch, &skipped))
        return skipped;
    const int cw = m_width / 2;
    const int converted = libyuv::I420ToARGB(y, m_width, u, cw, v, cw, memory, pitch, m_width, m_height);
    m_direct->Unlock();
    if (converted != 0)
        return 0;
    m_kept = Kept::Direct;
    if (m_rgb->Blt(nullptr, m_direct.get(), crop.isNull() ? nullptr : &crop) != softdraw::SD_OK)
        return 0;
    return Present();
}

// The window is the frame's size and shows it whole: the frame is copied
// once, as it is, into a buffer nobody else holds, and the pane converts it
// as it paints. A lost primary surface skips the frame, as on the other
// paths.
int DDrawRander::RenderPlanes(const unsigned char *y, const unsigned char *u, const unsigned char *v)
{
    if (m_primary->IsLost()) {
        int skipped = 0;
        RestoreLostSurfaces(&skipped);
        return skipped;
    }
    const int luma = m_width * m_height;
    const int chroma = luma / 4;
    const int bytes = luma + 2 * chroma;
    QByteArray *free = nullptr;
    for (QByteArray &planes : m_planes) {
        if (!planes.isNull() && planes.isDetached()) {
            free = &planes;
            break;
        }
    }
    if (!free) {
        // Every buffer is still held (the pane, a paint under way): drop the
        // oldest reference and take a new one.
        std::rotate(std::begin(m_planes), std::begin(m_planes) + 1, std::end(m_planes));
        free = &m_planes[2];
        *free = QByteArray();
    }
    free->resize(bytes);
    char *out = free->data();
    std::memcpy(out, y, static_cast<size_t>(luma));
    std::memcpy(out + luma, u, static_cast<size_t>(chroma));
    std::memcpy(out + luma + chroma, v, static_cast<size_t>(chroma));
    m_keptPlanes = *free;
    m_kept = Kept::Planes;
    HandPlanesToPane(m_keptPlanes);
    return 0;
}

// The kept planes as RGB in the frame-sized surface, for a redraw with a zoom
// or a selection.
bool DDrawRander::ConvertKeptPlanes()
{
    if (!EnsureSurface(&m_direct, PixelFormat::RGB32, m_width, m_height))
        return false;
    std::uint8_t *memory = nullptr;
    int pitch = 0;
    int skipped = 0;
    if (!LockOffscreen(m_direct.get(), &memory, &pitch, &skipped))
        return false;
    const auto *y = reinterpret_cast<const std::uint8_t *>(m_keptPlanes.constData());
    const int luma = m_width * m_height;
    const int cw = m_width / 2;
    const int converted = libyuv::I420ToARGB(y, m_width, y + luma, cw, y + luma + luma / 4, cw, memory, pitch,
                                             m_width, m_height);
    m_direct->Unlock();
    return converted == 0;
}

void DDrawRander::HandPlanesToPane(const QByteArray &planes)
{
    QWidget *pane = m_pane.data();
    if (!pane || !m_setFramePlanes.isValid())
        return;
    m_setFramePlanes.invoke(pane, Qt::DirectConnection, Q_ARG(QByteArray, planes),
                            Q_ARG(QSize, QSize(m_width, m_height)));
    QueueRefresh();
}

// Draws the selection and hands the window's picture to the pane.
int DDrawRander::Present()
{
    if (bShowSelection) {
        m_rgb->DrawRectOutline(selectionStart.x(), selectionStart.y(), selectionEnd.x(), selectionEnd.y(),
                               0x00ff00);
    }
    const int result = m_primary->Blt(nullptr, m_rgb.get(), nullptr);
    if (result == softdraw::SDERR_SURFACELOST) {
        int skipped = 0;
        RestoreLostSurfaces(&skipped);
        return result;
    }
    if (result == softdraw::SD_OK)
        HandToPane(m_primary->Image());
    return result;
}

// Copies an I420 frame into the locked off-screen surface in its layout.
// libyuv converts the even part; an odd last column or row takes the last
// chroma sample the frame has, so nothing is read past a plane.
void DDrawRander::Convert(const unsigned char *y, const unsigned char *u, const unsigned char *v, int w, int h,
                          int chromaStride, PixelFormat format, std::uint8_t *memory, int pitch)
{
    const int cw = w / 2;   // chroma samples in a frame row that are read
    const int ch = h / 2;   // chroma rows in the frame that are read
    const int evenW = w & ~1;
    const int evenH = h & ~1;
    auto chromaAt = [&](const unsigned char *plane, int row, int column) -> std::uint8_t {
        if (cw == 0 || ch == 0)
            return 128;
        return plane[static_cast<size_t>(std::min(row, ch - 1)) * chromaStride + std::min(column, cw - 1)];
    };

    if (format == PixelFormat::YV12) {
        for (int row = 0; row < h; ++row)
            std::memcpy(memory + static_cast<size_t>(row) * pitch, y + static_cast<size_t>(row) * w, static_cast<size_t>(w));
        const int chromaPitch = pitch / 2;
        const int surfaceChromaRows = (h + 1) / 2;
        const int surfaceChromaCols = (w + 1) / 2;
        std::uint8_t *vPlane = memory + static_cast<size_t>(pitch) * h;
        std::uint8_t *uPlane = vPlane + static_cast<size_t>(chromaPitch) * surfaceChromaRows;
        for (int row = 0; row < surfaceChromaRows; ++row) {
            for (int column = 0; column < surfaceChromaCols; ++column) {
                vPlane[static_cast<size_t>(row) * chromaPitch + column] = chromaAt(v, row, column);
                uPlane[static_cast<size_t>(row) * chromaPitch + column] = chromaAt(u, row, column);
            }
        }
        return;
    }

    if (evenW > 0 && evenH > 0) {
        if (format == PixelFormat::UYVY)
            libyuv::I420ToUYVY(y, w, u, chromaStride, v, chromaStride, memory, pitch, evenW, evenH);
        else
            libyuv::I420ToYUY2(y, w, u, chromaStride, v, chromaStride, memory, pitch, evenW, evenH);
    }
    auto putPixelPair = [&](int row, int x) {
        const unsigned char *luma = y + static_cast<size_t>(row) * w;
        const std::uint8_t y0 = luma[x];
        const std::uint8_t y1 = luma[std::min(x + 1, w - 1)];
        PutPair(memory + static_cast<size_t>(row) * pitch + (x / 2) * 4, format, y0, y1,
                chromaAt(u, row / 2, x / 2), chromaAt(v, row / 2, x / 2));
    };
    if (w != evenW) {
        for (int row = 0; row < evenH; ++row)
            putPixelPair(row, w - 1);
    }
    if (h != evenH) {
        for (int x = 0; x < w; x += 2)
            putPixelPair(h - 1, x);
    }
}

void DDrawRander::HandToPane(const QImage &image)
{
    QWidget *pane = m_pane.data();
    if (!pane || !m_setFrameImage.isValid())
        return;
    m_setFrameImage.invoke(pane, Qt::DirectConnection, Q_ARG(QImage, image));
    QueueRefresh();
}

// The pane is repainted in the refresher's next pass, with the grid's others.
void DDrawRander::QueueRefresh()
{
    if (m_refresher)
        m_refresher->MarkDirty(m_refresh);
}

bool DDrawRander::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // Another top-level window may hold the pane now.
        if (m_refresher && m_refresh)
            m_refresher->Reparented(m_refresh);
        ReadPaneGeometry();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        ReadPaneGeometry();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DDrawRander::ReadPaneGeometry()
{
    QWidget *pane = m_pane.data();
    if (!pane)
        return;
    PaneGeometry geometry;
    geometry.client = QRect(pane->mapToGlobal(QPoint(0, 0)), pane->size());
    geometry.minimised = pane->window()->isMinimized();
    QMutexLocker lock(&m_geometryMutex);
    m_geometry = geometry;
}

DDrawRander::PaneGeometry DDrawRander::Geometry() const
{
    QMutexLocker lock(&m_geometryMutex);
    return m_geometry;
}
