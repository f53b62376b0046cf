/*
 * Emulates a small drawing device in software. Draw checks a process-wide capability mask before
 * creating surfaces, clippers or itself; a Surface holds an RGB32 QImage or a YUV buffer made on
 * first use, is written through Lock, and is copied, converted and scaled into an RGB32 surface by
 * Blt with libyuv. Two generation counters shared by all surfaces model loss: LoseAllSurfaces
 * marks every surface lost until Restore, and ChangeDisplayMode also stops primary surfaces made
 * before it from being restored.
 */
#include "platform/os/SoftDraw.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QScreen>

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace softdraw {

namespace {

// Every capability starts enabled; SetCapabilities can switch some off.
std::atomic<std::uint32_t> g_caps{SD_CAP_ALL};
// Each surface records these counters when made; a later increment marks it lost (first counter)
// or out of mode (second).
std::atomic<unsigned> g_lostGeneration{0};
std::atomic<unsigned> g_modeGeneration{0};

constexpr int kMaxSide = 16384;

bool Has(std::uint32_t cap)
{
    // All bits of cap must be set, so a mask naming several capabilities needs each of them.
    return (g_caps.load() & cap) == cap;
}

// Bytes of a YUV layout's first plane row and of the whole surface.
int PitchOf(PixelFormat format, int width)
{
    switch (format) {
    case PixelFormat::UYVY:
    case PixelFormat::YUY2:
        // Two pixels share four bytes, so an odd width rounds up to a pair: width 5 gives 12
        // bytes.
        return ((width + 1) / 2) * 4;
    case PixelFormat::YV12:
        // The YV12 luma row is one byte per pixel rounded up to even, so width 5 gives 6, and each
        // chroma row takes half of that.
        return (width + 1) & ~1;
    case PixelFormat::RGB32:
        return width * 4;
    }
    return 0;
}

} // namespace

void SetCapabilities(std::uint32_t mask)
{
    g_caps.store(mask & SD_CAP_ALL);
}

std::uint32_t Capabilities()
{
    return g_caps.load();
}

void LoseAllSurfaces()
{
    ++g_lostGeneration;
}

void ChangeDisplayMode()
{
    ++g_modeGeneration;
    // A mode change also loses every surface, so each must go through Restore, where a primary
    // surface made before the change fails.
    ++g_lostGeneration;
}

Surface::Surface(PixelFormat format, int width, int height, bool primary, unsigned modeGeneration)
    : m_format(format), m_width(width), m_height(height), m_primary(primary),
      m_lostGeneration(g_lostGeneration.load()), m_modeGeneration(modeGeneration)
{
    m_pitch = PitchOf(format, width);
    if (format == PixelFormat::RGB32) {
        m_image = QImage(width, height, QImage::Format_RGB32);
        m_image.fill(Qt::black);
    }
}

// YUV memory is taken when the surface is first written or read, so a
// surface that is made but never drawn through costs nothing.
void Surface::EnsureYuvStorage()
{
    if (m_format == PixelFormat::RGB32 || !m_yuv.empty())
        return;
    if (m_format == PixelFormat::YV12) {
        const int chromaRows = (m_height + 1) / 2;
        // Luma plane, then two chroma planes of half the pitch and half the rows rounded up: 5 by
        // 3 pixels give 6*3 + 3*2*2 = 30 bytes, all zero.
        m_yuv.assign(static_cast<size_t>(m_pitch) * m_height + static_cast<size_t>(m_pitch / 2) * chromaRows * 2, 0);
    } else {
        m_yuv.assign(static_cast<size_t>(m_pitch) * m_height, 0);
    }
}

bool Surface::IsLost() const
{
    // Lost when LoseAllSurfaces or ChangeDisplayMode has run since creation or the last successful
    // Restore; neither loss nor Restore touches the pixels.
    return m_lostGeneration != g_lostGeneration.load();
}

int Surface::Restore()
{
    // Only primary surfaces depend on the mode; another surface made before a mode change restores
    // normally.
    if (m_primary && m_modeGeneration != g_modeGeneration.load())
        return SDERR_WRONGMODE;
    m_lostGeneration = g_lostGeneration.load();
    return SD_OK;
}

int Surface::MakeImageWritable()
{
    // An image that shares its data with no other QImage can be written in place.
    if (m_image.isDetached())
        return SD_OK;
    // Someone still holds the current picture: write into a spare one.
    for (QImage &spare : m_spare) {
        if (spare.isNull() || spare.size() != m_image.size())
            spare = QImage(m_width, m_height, QImage::Format_RGB32);
        if (spare.isDetached()) {
            // The spare swapped in keeps whatever pixels it last held, not the current picture;
            // the shared picture moves into the spare slot and can be reused once its other holder
            // lets go.
            std::swap(m_image, spare);
            return SD_OK;
        }
    }
    // Every spare is still shared, so a fresh image is allocated; a null image means the
    // allocation failed.
    m_image = QImage(m_width, m_height, QImage::Format_RGB32);
    return m_image.isNull() ? SDERR_OUTOFMEMORY : SD_OK;
}

int Surface::Lock(std::uint8_t **memory, int *pitch)
{
    if (!memory || !pitch)
        return SDERR_INVALIDPARAMS;
    if (IsLost())
        return SDERR_SURFACELOST;
    if (m_format == PixelFormat::RGB32) {
        const int result = MakeImageWritable();
        if (result != SD_OK)
            return result;
        *memory = m_image.bits();
        *pitch = m_image.bytesPerLine();
    } else {
        EnsureYuvStorage();
        *memory = m_yuv.data();
        *pitch = m_pitch;
    }
    // Unlock reads this flag, so Unlock without a preceding Lock gives SDERR_NOTLOCKED.
    m_locked = true;
    return SD_OK;
}

int Surface::Unlock()
{
    if (!m_locked)
        return SDERR_NOTLOCKED;
    m_locked = false;
    return SD_OK;
}

int Surface::Blt(const QRect *dstRect, Surface *src, const QRect *srcRect)
{
    // Only an RGB32 surface can be the destination; the source may be in any format.
    if (!src || m_format != PixelFormat::RGB32)
        return SDERR_INVALIDPARAMS;
    if (!Has(SD_CAP_BLT) || (src->m_format != PixelFormat::RGB32 && !Has(SD_CAP_BLTFOURCC)))
        return SDERR_UNSUPPORTED;
    if (IsLost() || src->IsLost())
        return SDERR_SURFACELOST;

    QRect from = srcRect ? srcRect->normalized() : QRect(0, 0, src->m_width, src->m_height);
    // Both rectangles are normalized and clipped to their surfaces; one lying wholly outside
    // becomes empty, and the blit then succeeds without drawing.
    from &= QRect(0, 0, src->m_width, src->m_height);
    QRect to = dstRect ? dstRect->normalized() : QRect(0, 0, m_width, m_height);
    to &= QRect(0, 0, m_width, m_height);
    if (from.isEmpty() || to.isEmpty())
        return SD_OK;
    // Each axis whose size changes needs its own capability, e.g. 100 pixels wide into 200 wide
    // needs SD_CAP_STRETCHX.
    if ((to.width() > from.width() && !Has(SD_CAP_STRETCHX)) || (to.height() > from.height() && !Has(SD_CAP_STRETCHY))
        || (to.width() < from.width() && !Has(SD_CAP_SHRINKX)) || (to.height() < from.height() && !Has(SD_CAP_SHRINKY)))
        return SDERR_UNSUPPORTED;

    // An RGB picture of the whole size goes over as it is.
    if (src->m_format == PixelFormat::RGB32 && from == QRect(0, 0, m_width, m_height)
        && to == from && src->m_width == m_width && src->m_height == m_height) {
        // QImage assignment shares the pixel data, so nothing is copied; a later write to either
        // surface goes through MakeImageWritable or the copy in DrawRectOutline.
        m_image = src->m_image;
        return SD_OK;
    }

    const int result = MakeImageWritable();
    if (result != SD_OK)
        return result;
    std::uint8_t *dst = m_image.bits() + static_cast<size_t>(to.top()) * m_image.bytesPerLine() + to.left() * 4;
    // Gives a YUV source a buffer to read even if it was never locked; for an RGB source it does
    // nothing.
    src->EnsureYuvStorage();

    // A YUV rectangle of the destination's size that starts on an even pixel
    // (and row, for YV12) converts straight into the destination: the same
    // pixels as converting aside and copying them over.
    const bool evenStart = (from.left() & 1) == 0 && (src->m_format != PixelFormat::YV12 || (from.top() & 1) == 0);
    const bool direct = src->m_format != PixelFormat::RGB32 && from.size() == to.size() && evenStart;

    // The source rectangle as ARGB. Chroma is shared by pixel pairs (and
    // row pairs for YV12), so the rectangle starts on an even pixel.
    const std::uint8_t *argb = nullptr;
    int argbStride = 0;
    if (src->m_format == PixelFormat::RGB32) {
        argb = src->m_image.constBits() + static_cast<size_t>(from.top()) * src->m_image.bytesPerLine() + from.left() * 4;
        argbStride = src->m_image.bytesPerLine();
    } else {
        // A source rectangle starting at x 3 converts from x 2, one pixel wider, and that extra
        // pixel is skipped when the scratch is read.
        const int left = from.left() & ~1;
        const int top = src->m_format == PixelFormat::YV12 ? (from.top() & ~1) : from.top();
        const int width = from.right() + 1 - left;
        const int height = from.bottom() + 1 - top;
        std::uint8_t *out = nullptr;
        if (direct) {
            out = dst;
            argbStride = m_image.bytesPerLine();
        } else {
            argbStride = width * 4;
            m_scratch.resize(static_cast<size_t>(argbStride) * height);
            out = m_scratch.data();
        }
        const int pitch = src->m_pitch;
        const std::uint8_t *base = src->m_yuv.data();
        int converted = 0;
        if (src->m_format == PixelFormat::UYVY) {
            converted = libyuv::UYVYToARGB(base + static_cast<size_t>(top) * pitch + left * 2, pitch,
                                           out, argbStride, width, height);
        } else if (src->m_format == PixelFormat::YUY2) {
            converted = libyuv::YUY2ToARGB(base + static_cast<size_t>(top) * pitch + left * 2, pitch,
                                           out, argbStride, width, height);
        } else {
            const int chromaPitch = pitch / 2;
            // The chroma planes follow the luma plane, V first and then U, with one half-pitch row
            // for every two luma rows.
            const std::uint8_t *v = base + static_cast<size_t>(pitch) * src->m_height;
            const std::uint8_t *u = v + static_cast<size_t>(chromaPitch) * ((src->m_height + 1) / 2);
            // Chroma is addressed at half the luma row and column, which is why top and left were
            // made even.
            const size_t chromaOffset = static_cast<size_t>(top / 2) * chromaPitch + left / 2;
            converted = libyuv::I420ToARGB(base + static_cast<size_t>(top) * pitch + left, pitch,
                                           u + chromaOffset, chromaPitch, v + chromaOffset, chromaPitch,
                                           out, argbStride, width, height);
        }
        if (converted != 0)
            return SDERR_GENERIC;
        // The direct conversion already wrote the destination at its final size, so no scaling
        // step follows.
        if (direct)
            return SD_OK;
        // Skips the pixels that were converted only to reach an even start.
        argb = m_scratch.data() + static_cast<size_t>(from.top() - top) * argbStride + (from.left() - left) * 4;
    }

    // The same call covers stretching, shrinking and equal sizes, writing at the clipped
    // destination rectangle.
    const int scaled = libyuv::ARGBScale(argb, argbStride, from.width(), from.height(),
                                         dst, m_image.bytesPerLine(), to.width(), to.height(),
                                         libyuv::kFilterBilinear);
    return scaled == 0 ? SD_OK : SDERR_GENERIC;
}

int Surface::DrawRectOutline(int x1, int y1, int x2, int y2, std::uint32_t rgb)
{
    if (m_format != PixelFormat::RGB32)
        return SDERR_INVALIDPARAMS;
    if (IsLost())
        return SDERR_SURFACELOST;
    // The outline goes on top of the picture, so a picture someone else
    // still holds (a surface it was blitted from, the pane) is copied first.
    if (!m_image.isDetached()) {
        // An explicit copy keeps the other holder's picture free of the outline.
        QImage own = m_image.copy();
        if (own.isNull())
            return SDERR_OUTOFMEMORY;
        m_image = own;
    }
    // Alpha is forced opaque and only the low 24 bits of rgb count, so 0x12345678 draws
    // 0xff345678.
    const QRgb colour = 0xff000000u | (rgb & 0xffffffu);
    auto plot = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            reinterpret_cast<QRgb *>(m_image.scanLine(y))[x] = colour;
    };
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    // The loops run only over the visible span; a top or bottom row outside the surface is skipped
    // by plot.
    const int xFrom = std::max(left, 0), xTo = std::min(right, m_width - 1);
    const int yFrom = std::max(top, 0), yTo = std::min(bottom, m_height - 1);
    for (int x = xFrom; x <= xTo; ++x) {
        plot(x, top);
        plot(x, bottom);
    }
    for (int y = yFrom; y <= yTo; ++y) {
        plot(left, y);
        plot(right, y);
    }
    return SD_OK;
}

int Draw::GetCaps(DeviceCaps *caps) const
{
    if (!caps)
        return SDERR_INVALIDPARAMS;
    if (!Has(SD_CAP_READCAPS))
        return SDERR_GENERIC;
    caps->blt = Has(SD_CAP_BLT);
    caps->bltFourCC = Has(SD_CAP_BLTFOURCC);
    caps->stretchX = Has(SD_CAP_STRETCHX);
    caps->stretchY = Has(SD_CAP_STRETCHY);
    caps->shrinkX = Has(SD_CAP_SHRINKX);
    caps->shrinkY = Has(SD_CAP_SHRINKY);
    return SD_OK;
}

int Draw::SetCooperativeLevel(quintptr)
{
    // The window handle is ignored; only the capability decides.
    return Has(SD_CAP_COOPLEVEL) ? SD_OK : SDERR_GENERIC;
}

int Draw::CreateSurface(PixelFormat format, int width, int height, std::unique_ptr<Surface> *out)
{
    // Sides outside 1..16384 are rejected here, whereas CreatePrimarySurface clamps them into that
    // range.
    if (!out || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return SDERR_INVALIDPARAMS;
    // RGB32 needs the RGB surface capability, and each YUV layout needs its own.
    std::uint32_t needed = SD_CAP_RGBSURFACE;
    if (format == PixelFormat::UYVY)
        needed = SD_CAP_UYVY;
    else if (format == PixelFormat::YUY2)
        needed = SD_CAP_YUY2;
    else if (format == PixelFormat::YV12)
        needed = SD_CAP_YV12;
    if (!Has(needed))
        return SDERR_UNSUPPORTED;
    *out = std::make_unique<Surface>(format, width, height, false, g_modeGeneration.load());
    return SD_OK;
}

int Draw::CreatePrimarySurface(int width, int height, std::unique_ptr<Surface> *out)
{
    if (!out)
        return SDERR_INVALIDPARAMS;
    if (!Has(SD_CAP_PRIMARY))
        return SDERR_UNSUPPORTED;
    *out = std::make_unique<Surface>(PixelFormat::RGB32, std::clamp(width, 1, kMaxSide),
                                     std::clamp(height, 1, kMaxSide), true, g_modeGeneration.load());
    return SD_OK;
}

int Draw::CreateClipper(std::shared_ptr<Clipper> *out)
{
    if (!out)
        return SDERR_INVALIDPARAMS;
    if (!Has(SD_CAP_CLIPPER))
        return SDERR_UNSUPPORTED;
    *out = std::make_shared<Clipper>();
    return SD_OK;
}

int Create(const std::uint8_t *, std::unique_ptr<Draw> *out)
{
    // The device identifier is not used; any value, null included, creates the same device.
    if (!out)
        return SDERR_INVALIDPARAMS;
    if (!Has(SD_CAP_CREATE))
        return SDERR_GENERIC;
    *out = std::make_unique<Draw>();
    return SD_OK;
}

std::vector<DeviceInfo> EnumerateDevices()
{
    std::vector<DeviceInfo> devices;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        DeviceInfo info;
        // The id is the MD5 of the screen's name with its index appended, so two screens with one
        // name still differ, and an id stays the same while the screen list keeps its order.
        const QByteArray id = QCryptographicHash::hash(screens[i]->name().toUtf8() + QByteArray::number(i),
                                                       QCryptographicHash::Md5);
        std::memcpy(info.guid, id.constData(), sizeof info.guid);
        info.monitor = i;
        info.geometry = screens[i]->geometry();
        devices.push_back(info);
    }
    return devices;
}

} // namespace softdraw
