#pragma once
// The window renderer that needs no graphics hardware: it converts every
// decoded I420 frame into a 24-bit picture (QImage::Format_BGR888: bytes
// blue, green, red) and hands that picture to the video pane, which paints
// it scaled to its size.
//
// Hand-over to the pane: the pictures are implicitly shared QImages. The
// renderer keeps a small pool of them and converts each frame into one that
// nobody else holds, then gives the pane a reference through the pane's
// thread-safe SetFrameImage(QImage). The pane therefore always paints a
// picture that stays alive and unchanged for as long as it holds it, and
// the decode thread never writes into a picture the pane may be reading.
// sig_DataBufferChange(id, width, height) tells the pane (slot
// slot_BufferChange) that the picture buffer was replaced; id is a
// process-unique number naming the buffer, 0 with a size of 0 x 0 when the
// renderer has none any more. sig_RefreshWnd() asks the pane to repaint.
//
// Threads: the renderer lives on the GUI thread; Init() with widget true
// runs there. Its owner (CWndInfo) calls every operation under its window
// mutex, so Render() on a decoding thread never overlaps another operation.
// The pane is reached from the decoding thread only through SetFrameImage()
// and queued signals. A pane must be taken out of its decode channel (the
// window stopped) before it is destroyed while frames may still arrive; on
// the GUI thread the renderer notices a pane that is gone.

#include "devicelayer/media/ColorConvert.h"
#include "devicelayer/media/VideoRender.h"

#include <QImage>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>

#include <atomic>

class QImageRender : public QObject, public VideoRender
{
    Q_OBJECT
public:
    // Pictures in the pool; the pane holds at most two at a time (the one it
    // shows and a copy while painting), so one is always free.
    static constexpr int kPoolSize = 3;

    explicit QImageRender(QObject *parent = nullptr);
    ~QImageRender() override;

    int Init(int flag, QWidget *window, int width, int height, bool widget) override;
    int Uninit() override;
    int Render(const unsigned char *y, const unsigned char *u, const unsigned char *v,
               int width, int height, const VideoZoomRect *zoom) override;
    // Hands the last converted picture to the pane again (a reference).
    bool RenderAgain(const VideoZoomRect *zoom) override;
    int UpdateTarget() override { return 0; }
    void GetSize(int *width, int *height) override;

    // Which conversion path frames take (the vector path unless changed).
    void SetConvertPath(YuvConvertPath path) { convertPath = path; }

    // The id sent with the last sig_DataBufferChange (0: no buffer).
    unsigned long BufferId() const { return nBufferId; }

signals:
    void sig_DataBufferChange(unsigned long id, int width, int height);
    void sig_RefreshWnd();

private slots:
    void slot_RefreshDelivered();

private:
    void AllocateWhiteBuffer();
    QImage *TakeFreeBuffer();
    void HandToPane(const QImage &image);

    QPointer<QWidget> pWindow;     // forgets a pane destroyed first
    int nFlag = 0;
    int nWidth = 0;
    int nHeight = 0;
    QImage pool[kPoolSize];
    QImage lastPicture;            // shares the last converted picture, so it is never written over
    unsigned long nBufferId = 0;
    QMetaMethod setFrameImage;     // the pane's SetFrameImage(QImage), if it has one
    bool bQuietReinit = false;     // re-initialising for a new frame size
    YuvConvertPath convertPath = YuvConvertPath::Vector;
    std::atomic<bool> bRefreshQueued{false};
};
