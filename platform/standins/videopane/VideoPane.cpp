#include "platform/standins/videopane/VideoPane.h"

#include <QMutexLocker>
#include <QPainter>

CVideoPane::CVideoPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoPane"));
    // The pane paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CVideoPane::~CVideoPane() = default;

void CVideoPane::SetFrameImage(const QImage &newImage)
{
    QImage old;
    {
        QMutexLocker locker(&imageMutex);
        old = image;          // the old reference is dropped outside the lock
        image = newImage;
    }
}

QImage CVideoPane::FrameImage() const
{
    QMutexLocker locker(&imageMutex);
    return image;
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

void CVideoPane::paintEvent(QPaintEvent *)
{
    const QImage shown = FrameImage();
    QPainter painter(this);
    if (shown.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(rect(), shown);
}
