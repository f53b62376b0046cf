/*
 * Converts each I420 frame into one of a small pool of shared BGR888 QImages and hands it to the
 * pane through the pane's SetFrameImage(QImage), which Init() looks up once. Init() makes a white
 * first picture and announces a fresh buffer id, and Uninit() announces id 0. Render()
 * re-initialises quietly when the frame size changes. It keeps the converted picture in
 * lastPicture for RenderAgain() and lets only one repaint request be pending at a time.
 */
#include "devicelayer/media/QImageRender.h"

#include <QDebug>
#include <QWidget>

#include <atomic>

namespace {

std::atomic<unsigned long> g_nextBufferId{1};

unsigned long NextBufferId()
{
    unsigned long id = g_nextBufferId.fetch_add(1, std::memory_order_relaxed);
    // After a wraparound the fetch that returned 0 is repeated once, which gives 1.
    if (id == 0)  // wrapped: 0 means "no buffer"
        id = g_nextBufferId.fetch_add(1, std::memory_order_relaxed);
    return id;
}

} // namespace

QImageRender::QImageRender(QObject *parent)
    : QObject(parent)
{
    // Runs on the renderer's (GUI) thread after the pane's update() request
    // was queued ahead of it.
    connect(this, &QImageRender::sig_RefreshWnd, this, &QImageRender::slot_RefreshDelivered);
}

QImageRender::~QImageRender()
{
    Uninit();
}

int QImageRender::Init(int flag, QWidget *window, int width, int height, bool widget)
{
    nFlag = flag;
    if (widget) {
        pWindow = window;
        if (pWindow) {
            // Qt::UniqueConnection stops a second Init() with the same pane from connecting again,
            // which would deliver each signal twice.
            connect(this, SIGNAL(sig_DataBufferChange(unsigned long,int,int)),
                    pWindow, SLOT(slot_BufferChange(unsigned long,int,int)), Qt::UniqueConnection);
            connect(this, SIGNAL(sig_RefreshWnd()), pWindow, SLOT(update()), Qt::UniqueConnection);
            // The method is found by its signature at run time. A pane class without it still
            // works but never gets pictures: setFrameImage stays invalid and HandToPane() does
            // nothing.
            const int index = pWindow->metaObject()->indexOfMethod("SetFrameImage(QImage)");
            setFrameImage = index >= 0 ? pWindow->metaObject()->method(index) : QMetaMethod();
            if (!setFrameImage.isValid())
                qWarning() << "QImageRender: the window takes no pictures:" << pWindow->metaObject()->className();
        }
        BuildConvertTables();
    }
    for (QImage &image : pool)
        image = QImage();
    lastPicture = QImage();
    nWidth = width;
    nHeight = height;
    AllocateWhiteBuffer();
    // The id is 0 when no white picture could be made (a size IsConvertibleFrameSize rejects, or a
    // failed allocation), so the pane hears there is no buffer.
    nBufferId = pool[0].isNull() ? 0 : NextBufferId();
    if (!bQuietReinit && !pool[0].isNull())
        HandToPane(pool[0]);
    if (nBufferId != 0)
        emit sig_DataBufferChange(nBufferId, nWidth, nHeight);
    else
        emit sig_DataBufferChange(0, 0, 0);
    return 0;
}

int QImageRender::Uninit()
{
    // Nothing is held, so a second Uninit(), such as the destructor's after an explicit one, does
    // not announce the empty buffer again.
    if (nBufferId == 0 && pool[0].isNull())
        return 0;
    if (!bQuietReinit)
        HandToPane(QImage());
    emit sig_DataBufferChange(0, 0, 0);
    for (QImage &image : pool)
        image = QImage();
    lastPicture = QImage();
    nBufferId = 0;
    return 0;
}

int QImageRender::Render(const unsigned char *y, const unsigned char *u, const unsigned char *v,
                         int width, int height, const VideoZoomRect *)
{
    if (!y || !u || !v || width <= 0 || height <= 0 || !IsConvertibleFrameSize(width, height))
        return 0;
    // A null pool[0] also lands here, so a renderer whose white picture failed tries the
    // allocation again on every frame.
    if (width != nWidth || height != nHeight || pool[0].isNull()) {
        // The pane gets the new picture right after the conversion below, so
        // the blank steps in between are not handed to it.
        bQuietReinit = true;
        Uninit();
        nWidth = width;
        nHeight = height;
        Init(nFlag, pWindow, width, height, false);
        bQuietReinit = false;
    }
    QImage *target = TakeFreeBuffer();
    if (!target)
        return 0;
    ConvertI420ToBgr24(y, u, v, width, height, target->bits(),
                       static_cast<int>(target->bytesPerLine()), convertPath);
    // Because lastPicture shares this picture, its pool slot is not detached, so the next frame
    // converts into another slot and RenderAgain() finds this picture unchanged.
    lastPicture = *target;
    HandToPane(*target);
    // exchange() returns the old value, so only the first frame after a delivered refresh emits.
    // Later frames only replace the picture that the pending update() will paint.
    if (!bRefreshQueued.exchange(true))
        emit sig_RefreshWnd();
    return 0;
}

bool QImageRender::RenderAgain(const VideoZoomRect *)
{
    if (lastPicture.isNull())
        return false;
    HandToPane(lastPicture);
    if (!bRefreshQueued.exchange(true))
        emit sig_RefreshWnd();
    return true;
}

void QImageRender::slot_RefreshDelivered()
{
    bRefreshQueued = false;
}

void QImageRender::GetSize(int *width, int *height)
{
    if (width)
        *width = nWidth;
    if (height)
        *height = nHeight;
}

void QImageRender::AllocateWhiteBuffer()
{
    if (!IsConvertibleFrameSize(nWidth, nHeight))
        return;
    QImage image(nWidth, nHeight, QImage::Format_BGR888);
    if (image.isNull())
        return;  // out of memory: nothing to draw into
    image.fill(Qt::white);
    pool[0] = image;
}

QImage *QImageRender::TakeFreeBuffer()
{
    // A picture that only this renderer holds may be written; one that the
    // pane still holds is left alone.
    for (QImage &image : pool) {
        if (image.isNull()) {
            image = QImage(nWidth, nHeight, QImage::Format_BGR888);
            return image.isNull() ? nullptr : &image;
        }
        // isDetached() is true only while this slot is the sole reference, so neither the pane nor
        // lastPicture can be reading it.
        if (image.isDetached())
            return &image;
    }
    // Every picture is still held elsewhere: start a fresh one.
    QImage &oldest = pool[0];
    // Assigning a new picture drops only this slot's reference; the pane keeps the old pixels
    // through implicit sharing.
    oldest = QImage(nWidth, nHeight, QImage::Format_BGR888);
    return oldest.isNull() ? nullptr : &oldest;
}

void QImageRender::HandToPane(const QImage &image)
{
    QWidget *pane = pWindow.data();
    if (!pane || !setFrameImage.isValid())
        return;
    // A direct invocation runs SetFrameImage on the calling thread, which is the decoding thread
    // during Render().
    setFrameImage.invoke(pane, Qt::DirectConnection, Q_ARG(QImage, image));
}
