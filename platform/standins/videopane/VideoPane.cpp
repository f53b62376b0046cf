#include "platform/standins/videopane/VideoPane.h"

#include <QMutexLocker>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <libyuv/convert_argb.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool PlanesFit(const QByteArray &i420, const QSize &size)
{
    const int w = size.width(), h = size.height();
    return w > 0 && h > 0 && !(w & 1) && !(h & 1) && i420.size() == w * h / 2 * 3;
}

// Converts the rectangle `part` of an I420 picture of an even `size` to
// 32-bit RGB (alpha 255) at `out`, the place of the part's top-left pixel,
// rows `stride` bytes apart. The pixels are those of converting the whole
// picture: two pixels share a chroma sample from an even column and two rows
// from an even row, so a part that starts on an odd column or row is
// converted from the pair it starts in.
void ConvertPart(const uchar *i420, const QSize &size, const QRect &part, uchar *out, int stride)
{
    const int w = size.width(), h = size.height(), cw = w / 2;
    const uchar *yPlane = i420;
    const uchar *uPlane = yPlane + static_cast<size_t>(w) * h;
    const uchar *vPlane = uPlane + static_cast<size_t>(cw) * (h / 2);
    auto convert = [&](int left, int top, int width, int rows, uchar *to) {
        const size_t chroma = static_cast<size_t>(top / 2) * cw + left / 2;
        libyuv::I420ToARGB(yPlane + static_cast<size_t>(top) * w + left, w, uPlane + chroma, cw, vPlane + chroma, cw,
                           to, stride, width, rows);
    };
    if (part.left() & 1) {
        // Each row from the pair's first pixel into a scratch row, then the
        // part of it that is wanted.
        const int left = part.left() - 1;
        const int width = part.width() + 1;
        std::vector<uchar> row(static_cast<size_t>(width) * 4);
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const size_t chroma = static_cast<size_t>(y / 2) * cw + left / 2;
            libyuv::I420ToARGB(yPlane + static_cast<size_t>(y) * w + left, w, uPlane + chroma, cw, vPlane + chroma,
                               cw, row.data(), width * 4, width, 1);
            std::memcpy(out + static_cast<size_t>(y - part.top()) * stride, row.data() + 4,
                        static_cast<size_t>(part.width()) * 4);
        }
        return;
    }
    int top = part.top();
    if (top & 1) {
        convert(part.left(), top, part.width(), 1, out);
        out += stride;
        ++top;
    }
    if (top <= part.bottom())
        convert(part.left(), top, part.width(), part.bottom() + 1 - top, out);
}

QImage PlanesToImage(const QByteArray &i420, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    if (!image.isNull())
        ConvertPart(reinterpret_cast<const uchar *>(i420.constData()), size, QRect(QPoint(0, 0), size), image.bits(),
                    image.bytesPerLine());
    return image;
}

} // namespace

CVideoPane::CVideoPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoPane"));
    // The pane paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CVideoPane::~CVideoPane() = default;

void CVideoPane::Replace(Shown next)
{
    {
        QMutexLocker locker(&imageMutex);
        std::swap(shown, next);
    }
    // `next` now holds the old references, dropped here outside the lock.
}

CVideoPane::Shown CVideoPane::Current() const
{
    QMutexLocker locker(&imageMutex);
    return shown;
}

void CVideoPane::SetFrameImage(const QImage &newImage)
{
    Replace({newImage, QByteArray(), QSize()});
}

void CVideoPane::SetFramePlanes(const QByteArray &i420, const QSize &size)
{
    Replace(PlanesFit(i420, size) ? Shown{QImage(), i420, size} : Shown());
}

QImage CVideoPane::FrameImage() const
{
    const Shown now = Current();
    return now.planes.isEmpty() ? now.image : PlanesToImage(now.planes, now.planesSize);
}

quintptr CVideoPane::NativeHandle()
{
    return static_cast<quintptr>(winId());
}

void CVideoPane::slot_BufferChange(unsigned long id, int width, int height)
{
    nBufferId = id;
    bufferSize = (id != 0 && width > 0 && height > 0) ? QSize(width, height) : QSize();
    update();
}

// Converts the dirty part of a picture of the pane's size straight into the
// 32-bit image the painter draws into (the window's buffer), within the
// painter's clip. False when the painter draws into anything else, or not
// 1:1; the caller then draws an RGB copy as usual.
bool CVideoPane::PaintPlanesInPlace(QPainter &painter, const QRegion &dirty, const QByteArray &i420,
                                    const QSize &size)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *target = static_cast<QImage *>(device);
    const QImage::Format format = target->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
         && format != QImage::Format_ARGB32_Premultiplied)
        || target->devicePixelRatioF() != 1.0 || !target->isDetached())
        return false;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx())
        || transform.dy() != std::floor(transform.dy()))
        return false;
    const QPoint offset(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));

    QRegion region = (dirty & QRect(QPoint(0, 0), size)).translated(offset);
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty())
        region &= clip;
    region &= target->rect();
    uchar *bits = target->bits();
    const int stride = target->bytesPerLine();
    const auto *source = reinterpret_cast<const uchar *>(i420.constData());
    for (const QRect &r : region)
        ConvertPart(source, size, r.translated(-offset), bits + static_cast<size_t>(r.top()) * stride + r.left() * 4,
                    stride);
    return true;
}

void CVideoPane::paintEvent(QPaintEvent *event)
{
    const Shown now = Current();
    QPainter painter(this);
    if (!now.planes.isEmpty() && now.planesSize == size()
        && PaintPlanesInPlace(painter, event->region(), now.planes, now.planesSize))
        return;
    const QImage picture = now.planes.isEmpty() ? now.image : PlanesToImage(now.planes, now.planesSize);
    if (picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(rect(), picture);
}
