#pragma once
// One pane of the video-window grid: the widget a window renderer draws
// decoded pictures into.
//
// What a renderer calls on a pane (by name, through the meta-object system,
// so the renderer needs no link to this library):
// - slot_BufferChange(unsigned long id, int width, int height): the
//   renderer's picture buffer changed; id names the buffer (0, 0, 0: the
//   renderer has no buffer any more). The number is only a name: the pane
//   never reads memory through it.
// - update(): repaint.
// - SetFrameImage(QImage): hands over the picture to show. The image is
//   implicitly shared, so the renderer can go on converting into its other
//   buffers while the pane paints this one; a null image clears the pane.
//   This member and SetFramePlanes() may be called from any thread.
// - SetFramePlanes(QByteArray i420, QSize size): hands over a picture of an
//   even size in its decoded layout (I420: the luma plane, then the U and V
//   planes at half the size each way), shown at the pane's size. The pane
//   converts it to RGB as it paints, straight into the window's buffer when
//   the picture is the pane's size, as a display shows an overlay: no RGB
//   copy of the picture is made on the way. The bytes are implicitly shared,
//   so the renderer writes its next picture into another array while the
//   pane holds this one. Anything but a whole picture of an even size clears
//   the pane.
// - NativeHandle(): the pane's native window handle.
//
// Threads: the pane lives on the GUI thread and every member except
// SetFrameImage(), SetFramePlanes() and FrameImage() is called there. Those
// take the pane's image mutex (a leaf lock) and only swap references under
// it; painting copies the references under the same mutex and draws outside
// it. A pane must be taken out of its decode channel before it is destroyed.

#include <QImage>
#include <QMutex>
#include <QWidget>

class QPainter;
class QRegion;

class CVideoPane : public QWidget
{
    Q_OBJECT
public:
    explicit CVideoPane(QWidget *parent = nullptr);
    ~CVideoPane() override;

    // Any thread: replaces the picture to show (a null image: none).
    Q_INVOKABLE void SetFrameImage(const QImage &image);
    // Any thread: replaces the picture to show with planes to convert as the
    // pane paints.
    Q_INVOKABLE void SetFramePlanes(const QByteArray &i420, const QSize &size);
    // Any thread: the picture the pane shows now (planes converted to RGB32).
    QImage FrameImage() const;

    // GUI thread: the native window handle (makes the pane a native window).
    quintptr NativeHandle();

    // GUI thread: what the last slot_BufferChange announced.
    unsigned long BufferId() const { return nBufferId; }
    QSize BufferSize() const { return bufferSize; }

public slots:
    void slot_BufferChange(unsigned long id, int width, int height);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the pane shows: an RGB picture, or I420 planes of planesSize.
    struct Shown {
        QImage image;
        QByteArray planes;
        QSize planesSize;
    };
    // Any thread: swaps in `next` under the mutex; the old references are
    // dropped outside it.
    void Replace(Shown next);
    Shown Current() const;
    bool PaintPlanesInPlace(QPainter &painter, const QRegion &dirty, const QByteArray &i420, const QSize &size);

    mutable QMutex imageMutex;
    Shown shown;                  // guarded by imageMutex
    unsigned long nBufferId = 0;  // GUI thread only
    QSize bufferSize;             // GUI thread only
};
