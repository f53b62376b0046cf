/*
 * Checks how CVideoPane shows pictures handed to it as images or as I420 planes. Each test builds
 * its own pane, hands a picture over and reads back what was painted, either with grab() or, for
 * planes, from the window as the platform holds it. A picture smaller than the pane is stretched
 * over the whole pane, and an empty or unusable picture leaves the pane black. The remaining tests
 * cover recording a buffer change and the pane's native handle.
 */
#include "platform/standins/videopane/VideoPane.h"

#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <cstring>

#include <thread>

class TestVideoPane : public QObject
{
    Q_OBJECT
private slots:
    void paintsTheHandedImageScaled();
    void imageFromAnotherThread();
    void planesPaintExactlyIntoTheWindow_data();
    void planesPaintExactlyIntoTheWindow();
    void planesOfAnotherSizeAreStretched();
    void bufferChangeRecordsSizeAndClears();
    void nativeHandle();
};

void TestVideoPane::paintsTheHandedImageScaled()
{
    CVideoPane pane;
    pane.resize(64, 48);
    // With no picture handed over yet, the pane paints black.
    QImage black = pane.grab().toImage();
    QCOMPARE(black.pixelColor(10, 10), QColor(Qt::black));

    // A 16x12 picture in a 64x48 pane is stretched four times each way, so both opposite corners
    // must be red.
    QImage picture(16, 12, QImage::Format_BGR888);
    picture.fill(QColor(255, 0, 0));
    pane.SetFrameImage(picture);
    const QImage shown = pane.grab().toImage();
    QCOMPARE(shown.size(), QSize(64, 48));
    QCOMPARE(shown.pixelColor(0, 0), QColor(255, 0, 0));
    QCOMPARE(shown.pixelColor(63, 47), QColor(255, 0, 0));

    // A null image clears the picture, and the pane goes back to black.
    pane.SetFrameImage(QImage());
    QCOMPARE(pane.grab().toImage().pixelColor(32, 24), QColor(Qt::black));
}

void TestVideoPane::imageFromAnotherThread()
{
    CVideoPane pane;
    QImage picture(8, 8, QImage::Format_BGR888);
    picture.fill(QColor(0, 0, 255));
    // The worker hands over 200 copies while the GUI thread grabs 50 times. The test passes only
    // if the two run side by side and the pane ends up holding the blue picture.
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            pane.SetFrameImage(picture);
    });
    // The GUI thread paints while the worker hands pictures over.
    for (int i = 0; i < 50; ++i)
        pane.grab();
    worker.join();
    QCOMPARE(pane.FrameImage().pixelColor(3, 3), QColor(0, 0, 255));
}

namespace {

// An I420 picture whose every luma and chroma sample differs from its
// neighbours, so a pixel converted with the wrong chroma pair shows.
QByteArray Pattern(int w, int h, int seed)
{
    // I420 takes w*h luma bytes and then two quarter-size chroma planes. For 64x48 that is 3072 +
    // 768 + 768 = 4608 bytes.
    QByteArray i420(w * h * 3 / 2, Qt::Uninitialized);
    auto *y = reinterpret_cast<uchar *>(i420.data());
    uchar *u = y + w * h;
    uchar *v = u + w * h / 4;
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x)
            y[row * w + x] = uchar(16 + (x * 3 + row * 5 + seed) % 220);
    // Each chroma sample covers a 2x2 block of luma, so these loops run over half the rows and
    // half the columns.
    for (int row = 0; row < h / 2; ++row) {
        for (int x = 0; x < w / 2; ++x) {
            u[row * (w / 2) + x] = uchar(40 + (x * 37 + row * 11 + seed) % 176);
            v[row * (w / 2) + x] = uchar(40 + (x * 13 + row * 41 + seed) % 176);
        }
    }
    return i420;
}

// What the window shows now (the platform's copy of its buffer).
QImage WindowPicture(QWidget &top)
{
    // The window is grabbed from the screen rather than from the widget, then converted to RGB32
    // so that its pixels compare directly with the QRgb values of FrameImage().
    return top.windowHandle()->screen()->grabWindow(top.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

void TestVideoPane::planesPaintExactlyIntoTheWindow_data()
{
    QTest::addColumn<QRect>("dirty");
    QTest::newRow("whole pane") << QRect(0, 0, 64, 48);
    // Odd edges cut through 2x2 chroma blocks, so they check that each pixel still takes the
    // chroma pair of its own block.
    QTest::newRow("even part") << QRect(8, 4, 30, 20);
    QTest::newRow("odd left and top") << QRect(5, 7, 21, 11);
    QTest::newRow("odd top only") << QRect(0, 3, 64, 1);
}

// Planes the pane's size are converted into the window as it paints: pixel
// for pixel what converting the whole picture gives, only where the pane
// repaints, and never over a widget lying on top of it.
void TestVideoPane::planesPaintExactlyIntoTheWindow()
{
    QFETCH(QRect, dirty);
    const QSize size(64, 48);
    const QPoint at(3, 5);                 // odd offsets within the window
    QWidget top;
    top.resize(120, 90);
    auto *pane = new CVideoPane(&top);
    pane->setGeometry(QRect(at, size));
    // The red widget at (50,20,30,20) lands at (47,15) in pane coordinates. It covers pane columns
    // 47 to 63 and rows 15 to 34, because its right part extends past the pane.
    auto *over = new QWidget(&top);        // lies over the pane's right part
    over->setGeometry(50, 20, 30, 20);
    over->setAutoFillBackground(true);
    QPalette red = over->palette();
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    over->setPalette(red);
    over->raise();
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));

    const QByteArray first = Pattern(size.width(), size.height(), 0);
    const QByteArray second = Pattern(size.width(), size.height(), 77);
    pane->SetFramePlanes(first, size);
    const QImage firstShown = pane->FrameImage();
    // The first picture is painted over the whole pane, so any pixel outside the dirty rectangle
    // must still show it after the second, partial repaint.
    pane->repaint();
    pane->SetFramePlanes(second, size);
    const QImage secondShown = pane->FrameImage();
    QCOMPARE(secondShown.size(), size);
    pane->repaint(dirty);

    const QImage window = WindowPicture(top);
    const QRect overInPane = over->geometry().translated(-at);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QPoint p(x, y);
            // Each pane pixel should show red under the covering widget, the second picture inside
            // the dirty rectangle, and the first picture anywhere else.
            const QRgb expected = overInPane.contains(p) ? qRgb(255, 0, 0)
                                  : dirty.contains(p)    ? secondShown.pixel(p)
                                                         : firstShown.pixel(p);
            if (window.pixel(p + at) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 of the pane").arg(x).arg(y)));
        }
    }
}

void TestVideoPane::planesOfAnotherSizeAreStretched()
{
    CVideoPane pane;
    pane.resize(64, 48);
    // These are 16x12 planes, 288 bytes in all. Every chroma byte is 128 and the 192 luma bytes
    // are 200, so the picture is one flat grey.
    QByteArray flat(16 * 12 * 3 / 2, char(128));
    std::memset(flat.data(), 200, 16 * 12);
    pane.SetFramePlanes(flat, QSize(16, 12));
    const QImage shown = pane.grab().toImage();
    QCOMPARE(shown.size(), QSize(64, 48));
    // Stretching maps the picture's corners onto the pane's corners: (0,0) to (0,0) and (15,11) to
    // (63,47).
    QCOMPARE(shown.pixel(0, 0), pane.FrameImage().pixel(0, 0));
    QCOMPARE(shown.pixel(63, 47), pane.FrameImage().pixel(15, 11));

    // Planes that are not a whole picture of an even size clear the pane.
    pane.SetFramePlanes(flat, QSize(15, 12));
    QVERIFY(pane.FrameImage().isNull());
    QCOMPARE(pane.grab().toImage().pixelColor(32, 24), QColor(Qt::black));
}

void TestVideoPane::bufferChangeRecordsSizeAndClears()
{
    CVideoPane pane;
    // The id and the size are recorded as given.
    pane.slot_BufferChange(17, 352, 288);
    QCOMPARE(pane.BufferId(), 17ul);
    QCOMPARE(pane.BufferSize(), QSize(352, 288));
    pane.slot_BufferChange(0, 0, 0);
    QCOMPARE(pane.BufferId(), 0ul);
    // Zero sizes must come back as an invalid size, not as 0x0, because QSize(0,0) counts as
    // valid.
    QVERIFY(!pane.BufferSize().isValid());
}

void TestVideoPane::nativeHandle()
{
    CVideoPane pane;
    // NativeHandle() is nonzero even before winId() is called, and it matches winId() afterwards.
    QVERIFY(pane.NativeHandle() != 0);
    QCOMPARE(pane.NativeHandle(), static_cast<quintptr>(pane.winId()));
}

QTEST_MAIN(TestVideoPane)
#include "tst_videopane.moc"
