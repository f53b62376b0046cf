/*
 * Exercises DDrawRander, a VideoRender that converts I420 frames into offscreen surfaces of the
 * softdraw layer and shows them in a CVideoPane. Its output is compared with the QImageRender
 * result, with exact 1:1 pictures and with known colours. Tests steer the softdraw layer through a
 * global capability mask, which init and cleanup set to all capabilities, so each test may remove
 * some to force another offscreen format or a set-up failure. cleanup also clears the NewPlayer
 * surface renderer factory a test may install. Helpers build BT.601 colour bars, split one I420
 * buffer into planes for Render and create shown panes, and later tests add panes that count calls
 * or paints and a grid window of panes, each with its own renderer.
 */
#include "devicelayer/media/DDrawRander.h"
#include "devicelayer/media/DecodeWndEntry.h"
#include "devicelayer/media/NewPlayer.h"
#include "devicelayer/media/QImageRender.h"
#include "platform/os/SoftDraw.h"
#include "platform/standins/videopane/VideoPane.h"

#include "devicelayer/media/TestFrames.h"

#include <QGridLayout>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace softdraw;

class TestDDrawRander : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void barsMatchTheQImageRenderer_data();
    void barsMatchTheQImageRenderer();
    void zoomCropsBeforeStretching();
    void shrunkPicturesMatchTheExactPath_data();
    void shrunkPicturesMatchTheExactPath();
    void renderAgainRedrawsTheLastPicture_data();
    void renderAgainRedrawsTheLastPicture();
    void selectionRectangleIsDrawn();
    void wholeFramesGoAsPlanesInReusedBuffers();
    void oddAndTinyFramesStayInsideTheirPlanes_data();
    void oddAndTinyFramesStayInsideTheirPlanes();
    void setUpFailuresFallBackToTheQImageRenderer_data();
    void setUpFailuresFallBackToTheQImageRenderer();
    void lostSurfacesAreRestored();
    void minimisedWindowDrawsNothing();
    void gridPanesRepaintInOnePass();
    void topLevelMovesReachEveryRenderer();
};

namespace {

// Eight vertical bars: white, yellow, cyan, green, magenta, red, blue, black.
const QColor kBars[8] = {QColor(255, 255, 255), QColor(255, 255, 0), QColor(0, 255, 255), QColor(0, 255, 0),
                         QColor(255, 0, 255), QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 0, 0)};

// Rounds half up by adding 0.5 before truncating, then clamps; a negative input truncates toward
// zero, and the clamp still yields 0.
int Clamp255(double value)
{
    return std::clamp(static_cast<int>(value + 0.5), 0, 255);
}

// BT.601 limited range, as decoders deliver it.
QByteArray MakeBars(int width, int height)
{
    // One contiguous I420 buffer: width * height luma bytes, then a quarter of that each for U at
    // offset width * height and V at width * height * 5 / 4; 352x288 gives 101376 luma bytes and
    // 25344 per chroma plane.
    QByteArray frame(width * height * 3 / 2, '\0');
    auto *y = reinterpret_cast<unsigned char *>(frame.data());
    unsigned char *u = y + width * height;
    unsigned char *v = y + width * height * 5 / 4;
    // The min keeps the bar index at 7 at most.
    auto colourAt = [&](int x) { return kBars[std::min(7, x * 8 / width)]; };
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            const QColor c = colourAt(x);
            y[row * width + x] = static_cast<unsigned char>(
                Clamp255(16 + (65.481 * c.red() + 128.553 * c.green() + 24.966 * c.blue()) / 255));
        }
    }
    for (int row = 0; row < height / 2; ++row) {
        for (int x = 0; x < width / 2; ++x) {
            // Each chroma sample takes the colour under the left luma column of its pair.
            const QColor c = colourAt(x * 2);
            u[row * (width / 2) + x] = static_cast<unsigned char>(
                Clamp255(128 + (-37.797 * c.red() - 74.203 * c.green() + 112.0 * c.blue()) / 255));
            v[row * (width / 2) + x] = static_cast<unsigned char>(
                Clamp255(128 + (112.0 * c.red() - 93.786 * c.green() - 18.214 * c.blue()) / 255));
        }
    }
    return frame;
}

int RenderFrame(VideoRender &r, const QByteArray &frame, int w, int h, const VideoZoomRect *zoom = nullptr)
{
    // U and V are found at the same offsets MakeBars uses; Render's result is returned, and the
    // tests treat 0 as success.
    const unsigned char *y = Bytes(frame);
    return r.Render(y, y + w * h, y + w * h * 5 / 4, w, h, zoom);
}

// Every one of red, green and blue must be within the tolerance on its own, not their sum.
bool Near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A shown pane of the given size.
std::unique_ptr<CVideoPane> ShownPane(int width, int height)
{
    // The caller owns the pane; it is shown before any renderer is set up on it.
    auto pane = std::make_unique<CVideoPane>();
    pane->resize(width, height);
    pane->show();
    return pane;
}

} // namespace

void TestDDrawRander::init()
{
    // Every test starts with all softdraw capabilities, and tests that need a failure or another
    // format remove bits themselves.
    SetCapabilities(SD_CAP_ALL);
}

void TestDDrawRander::cleanup()
{
    // Also removes any renderer factory, so the NewPlayer singleton does not keep building
    // DDrawRander for later tests.
    SetCapabilities(SD_CAP_ALL);
    NewPlayer::SetSurfaceRendererFactory(nullptr);
}

void TestDDrawRander::barsMatchTheQImageRenderer_data()
{
    QTest::addColumn<unsigned>("mask");
    QTest::addColumn<int>("format");
    // With every capability the offscreen format is UYVY; removing UYVY gives YUY2, and removing
    // both gives YV12, so each row checks one format.
    QTest::newRow("UYVY") << unsigned(SD_CAP_ALL) << int(PixelFormat::UYVY);
    QTest::newRow("YUY2") << unsigned(SD_CAP_ALL & ~SD_CAP_UYVY) << int(PixelFormat::YUY2);
    QTest::newRow("YV12") << unsigned(SD_CAP_ALL & ~(SD_CAP_UYVY | SD_CAP_YUY2)) << int(PixelFormat::YV12);
}

void TestDDrawRander::barsMatchTheQImageRenderer()
{
    QFETCH(unsigned, mask);
    QFETCH(int, format);
    SetCapabilities(mask);
    const int w = 352, h = 288;
    const QByteArray frame = MakeBars(w, h);

    auto surfacePane = ShownPane(w, h);
    DDrawRander surface;
    QCOMPARE(surface.Init(0, surfacePane.get(), w, h, true), 0);
    QCOMPARE(int(surface.OffscreenFormat()), format);
    QCOMPARE(RenderFrame(surface, frame, w, h), 0);

    CVideoPane imagePane;
    QImageRender image;
    QCOMPARE(image.Init(0, &imagePane, w, h, true), 0);
    // The QImageRender result is not checked; its picture serves only as the second reference.
    RenderFrame(image, frame, w, h);

    const QImage a = surfacePane->FrameImage();
    const QImage b = imagePane.FrameImage();
    QCOMPARE(a.size(), QSize(w, h));
    for (int bar = 0; bar < 8; ++bar) {
        // Centre of each 44-pixel bar at mid height: bar 0 is sampled at x = 22 and bar 7 at x =
        // 330.
        const QPoint centre(bar * w / 8 + w / 16, h / 2);
        QVERIFY2(Near(a.pixelColor(centre), kBars[bar], 4), qPrintable(QString::number(bar)));
        QVERIFY2(Near(a.pixelColor(centre), b.pixelColor(centre), 4), qPrintable(QString::number(bar)));
    }
}

void TestDDrawRander::zoomCropsBeforeStretching()
{
    const int w = 352, h = 288;
    auto pane = ShownPane(w, h);
    DDrawRander r;
    QCOMPARE(r.Init(0, pane.get(), w, h, true), 0);
    // The third and fourth bars only, stretched over the whole window.
    const VideoZoomRect zoom{w / 4, 0, w / 2, h};
    QCOMPARE(RenderFrame(r, MakeBars(w, h), w, h, &zoom), 0);
    const QImage shown = pane->FrameImage();
    // Zoomed to x 88 up to 176, bar 2 (88 to 131) and bar 3 (132 to 175) each fill half of the
    // 352-pixel window, so x = 88 lands in bar 2 and x = 264 in bar 3.
    QVERIFY(Near(shown.pixelColor(w / 4, h / 2), kBars[2], 6));
    QVERIFY(Near(shown.pixelColor(w * 3 / 4, h / 2), kBars[3], 6));
    // GetSize still reports the frame size, not the zoomed area.
    int gw = 0, gh = 0;
    r.GetSize(&gw, &gh);
    QCOMPARE(QSize(gw, gh), QSize(w, h));
}

void TestDDrawRander::shrunkPicturesMatchTheExactPath_data()
{
    QTest::addColumn<unsigned>("mask");
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<QSize>("paneSize");
    QTest::addColumn<QRect>("zoom");   // null: the whole frame
    const unsigned yuy2 = SD_CAP_ALL & ~SD_CAP_UYVY;
    const unsigned yv12 = SD_CAP_ALL & ~(SD_CAP_UYVY | SD_CAP_YUY2);
    // The rows cover an 8:1 shrink, odd pane sides, a zoom whose corner is not aligned, and a pane
    // narrower but taller than the frame, so only one axis shrinks.
    QTest::newRow("UYVY 1080p in a 64-grid pane") << unsigned(SD_CAP_ALL) << QSize(1920, 1080) << QSize(240, 135) << QRect();
    QTest::newRow("YUY2 D1 in an odd pane") << yuy2 << QSize(704, 576) << QSize(241, 143) << QRect();
    QTest::newRow("YV12 720p") << yv12 << QSize(1280, 720) << QSize(320, 180) << QRect();
    QTest::newRow("UYVY zoom from an odd corner") << unsigned(SD_CAP_ALL) << QSize(1280, 720) << QSize(150, 101)
                                                  << QRect(QPoint(161, 33), QPoint(639, 500));
    QTest::newRow("one side only shrinks") << unsigned(SD_CAP_ALL) << QSize(704, 576) << QSize(300, 600) << QRect();
}

// A picture larger than its window is scaled before it is converted; what
// the pane shows must be the exact 1:1 picture, scaled.
void TestDDrawRander::shrunkPicturesMatchTheExactPath()
{
    QFETCH(unsigned, mask);
    QFETCH(QSize, frameSize);
    QFETCH(QSize, paneSize);
    QFETCH(QRect, zoom);
    SetCapabilities(mask);
    const int w = frameSize.width(), h = frameSize.height();
    const QByteArray frame = MakeBars(w, h);
    const QRect from = zoom.isNull() ? QRect(0, 0, w, h) : zoom;
    // QRect's right() and bottom() are inclusive, hence the +1 for the end edges VideoZoomRect
    // takes.
    const VideoZoomRect zoomRect{from.left(), from.top(), from.right() + 1, from.bottom() + 1};

    auto exactPane = ShownPane(w, h);
    DDrawRander exact;
    QCOMPARE(exact.Init(0, exactPane.get(), w, h, true), 0);
    QCOMPARE(RenderFrame(exact, frame, w, h), 0);
    // The reference is a 1:1 render of the same frame, cropped to the zoom area and smooth-scaled
    // to the pane size.
    const QImage expected = exactPane->FrameImage().copy(from).scaled(paneSize, Qt::IgnoreAspectRatio,
                                                                      Qt::SmoothTransformation);

    auto pane = ShownPane(paneSize.width(), paneSize.height());
    DDrawRander r;
    // Init is given the frame size while the pane is smaller, so this renderer has to shrink the
    // picture.
    QCOMPARE(r.Init(0, pane.get(), w, h, true), 0);
    QCOMPARE(RenderFrame(r, frame, w, h, zoom.isNull() ? nullptr : &zoomRect), 0);
    const QImage shown = pane->FrameImage();
    QCOMPARE(shown.size(), paneSize);

    // Bar edges blur differently with each filter; away from them the
    // colours must agree, and on average everywhere.
    long long total = 0;
    long long worst = 0;
    for (int row = 0; row < paneSize.height(); ++row) {
        for (int x = 0; x < paneSize.width(); ++x) {
            const QColor a = shown.pixelColor(x, row), b = expected.pixelColor(x, row);
            // d is the sum of the three channel differences for one pixel.
            const int d = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            total += d;
            // Source column under the centre of output pixel x; for 1920 into 240, x = 0 maps to 1
            // * 1920 / 480 = 4.
            const int sourceX = from.left() + (x * 2 + 1) * from.width() / (paneSize.width() * 2);
            const int column = sourceX * 8 / w;
            // Offset of that column inside its bar, which is w / 8 wide.
            const int offset = sourceX - column * w / 8;
            // Pixels within margin of a bar edge are left out of the worst case, and the margin
            // grows with the shrink ratio: 1920 into 240 is 8, giving 18 pixels.
            const int margin = std::max(3, from.width() / paneSize.width() * 2 + 2);
            if (offset > margin && offset < w / 8 - margin)
                worst = std::max<long long>(worst, d);
        }
    }
    QVERIFY2(worst <= 12, qPrintable(QString("worst %1").arg(worst)));
    QVERIFY2(total <= 10LL * paneSize.width() * paneSize.height(),
             qPrintable(QString("mean %1").arg(double(total) / (paneSize.width() * paneSize.height()))));
}

void TestDDrawRander::renderAgainRedrawsTheLastPicture_data()
{
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<QSize>("paneSize");
    // A 1:1 picture, one stretched up to the pane, and one shrunk before conversion.
    QTest::newRow("1:1") << QSize(352, 288) << QSize(352, 288);
    QTest::newRow("stretched") << QSize(176, 144) << QSize(352, 288);
    QTest::newRow("scaled down first") << QSize(1280, 720) << QSize(320, 180);
}

// The frame is gone after Render(): drawing it again must come from the
// surface it was converted into, and show the same picture.
void TestDDrawRander::renderAgainRedrawsTheLastPicture()
{
    QFETCH(QSize, frameSize);
    QFETCH(QSize, paneSize);
    const int w = frameSize.width(), h = frameSize.height();
    auto pane = ShownPane(paneSize.width(), paneSize.height());
    DDrawRander r;
    QCOMPARE(r.Init(0, pane.get(), w, h, true), 0);
    QVERIFY(!r.RenderAgain(nullptr));                   // nothing drawn yet

    {
        // The frame exists only inside this block, so the later redraws cannot read it.
        const QByteArray frame = MakeBars(w, h);
        QCOMPARE(RenderFrame(r, frame, w, h), 0);
    }
    const QImage drawn = pane->FrameImage().copy();
    // Clearing the pane's picture makes the comparison show that RenderAgain drew again.
    pane->SetFrameImage(QImage());
    QVERIFY(r.RenderAgain(nullptr));
    QCOMPARE(pane->FrameImage(), drawn);

    if (frameSize == paneSize) {
        // The whole frame was kept: a zoom set since applies to the repaint.
        const VideoZoomRect zoom{w / 4, 0, w / 2, h};
        QVERIFY(r.RenderAgain(&zoom));
        // Same bars and sample points as in zoomCropsBeforeStretching.
        QVERIFY(Near(pane->FrameImage().pixelColor(w / 4, h / 2), kBars[2], 6));
        QVERIFY(Near(pane->FrameImage().pixelColor(w * 3 / 4, h / 2), kBars[3], 6));
    }

    // After Uninit there is nothing to redraw, so RenderAgain reports false.
    r.Uninit();
    QVERIFY(!r.RenderAgain(nullptr));
}

void TestDDrawRander::selectionRectangleIsDrawn()
{
    const int w = 352, h = 288;
    auto pane = ShownPane(w, h);
    DDrawRander r;
    QCOMPARE(r.Init(0, pane.get(), w, h, true), 0);
    // The outline passes through x = 20 and x = 100 and through y = 10 and y = 80, as the checked
    // points show.
    r.SetSelection(true, 100, 80, 20, 10);
    RenderFrame(r, MakeI420(w, h, kBlue), w, h);
    QImage shown = pane->FrameImage();
    const QRgb green = qRgb(0, 255, 0);
    // Corners and edge midpoints must be exactly green, with no tolerance.
    for (const QPoint &p : {QPoint(20, 10), QPoint(100, 10), QPoint(60, 80), QPoint(20, 45), QPoint(100, 45)})
        QCOMPARE(shown.pixel(p), green);
    // (60, 45) lies inside the outline and (19, 9) just outside its top-left corner; both must
    // stay blue.
    QVERIFY(Near(shown.pixelColor(60, 45), kBlue.rgb, 4));
    QVERIFY(Near(shown.pixelColor(19, 9), kBlue.rgb, 4));

    // With the selection off, the next frame shows no outline.
    r.SetSelection(false, 0, 0, 0, 0);
    RenderFrame(r, MakeI420(w, h, kBlue), w, h);
    shown = pane->FrameImage();
    QVERIFY(Near(shown.pixelColor(20, 10), kBlue.rgb, 4));
}

namespace {

// A pane that notes where the planes it is handed live.
class PlanesPane : public CVideoPane
{
    Q_OBJECT
public:
    // Records the address of each i420 buffer it is handed and counts the calls before passing the
    // buffer on to CVideoPane.
    Q_INVOKABLE void SetFramePlanes(const QByteArray &i420, const QSize &size)
    {
        buffers.insert(i420.constData());
        ++planes;
        CVideoPane::SetFramePlanes(i420, size);
    }
    // Counts RGB pictures before passing them on.
    Q_INVOKABLE void SetFrameImage(const QImage &image)
    {
        ++images;
        CVideoPane::SetFrameImage(image);
    }
    // Distinct buffer addresses seen; its size bounds how many buffers the renderer cycles
    // through.
    QSet<const void *> buffers;
    int planes = 0;
    int images = 0;
};

} // namespace

// A frame of the window's size shown whole goes to the pane as its planes,
// copied into one of a few buffers the renderer reuses once the pane has
// let go of them; a zoom or a selection goes as an RGB picture.
void TestDDrawRander::wholeFramesGoAsPlanesInReusedBuffers()
{
    const int w = 352, h = 288;
    PlanesPane pane;
    pane.resize(w, h);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    DDrawRander r;
    QCOMPARE(r.Init(0, &pane, w, h, true), 0);
    const TestColour colours[] = {kRed, kGreen, kBlue};
    // Thirty frames cycling through red, green and blue, each of which must show its colour right
    // after Render.
    for (int i = 0; i < 30; ++i) {
        QCOMPARE(RenderFrame(r, MakeI420(w, h, colours[i % 3]), w, h), 0);
        QVERIFY(LooksLike(pane.FrameImage(), colours[i % 3].rgb, 4));
        QCoreApplication::processEvents();   // the pane paints what it holds
    }
    QCOMPARE(pane.planes, 30);
    QCOMPARE(pane.images, 0);
    // At most three distinct addresses over 30 frames means the buffers were reused.
    QVERIFY2(pane.buffers.size() <= 3, qPrintable(QString::number(pane.buffers.size())));

    // Zoomed to the top-left quarter; this frame and the next, which has a selection, must each
    // arrive as an RGB picture.
    const VideoZoomRect zoom{0, 0, w / 2, h / 2};
    QCOMPARE(RenderFrame(r, MakeI420(w, h, kGreen), w, h, &zoom), 0);
    r.SetSelection(true, 10, 10, 40, 40);
    QCOMPARE(RenderFrame(r, MakeI420(w, h, kGreen), w, h), 0);
    QCOMPARE(pane.images, 2);
    QCOMPARE(pane.planes, 30);
    // (10, 10) is a corner of the selection outline, drawn green.
    QCOMPARE(pane.FrameImage().pixel(10, 10), qRgb(0, 255, 0));
}

void TestDDrawRander::oddAndTinyFramesStayInsideTheirPlanes_data()
{
    QTest::addColumn<unsigned>("mask");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The formats are chosen by removing capability bits, as in barsMatchTheQImageRenderer_data.
    const struct { const char *name; unsigned mask; } formats[] = {
        {"UYVY", SD_CAP_ALL},
        {"YUY2", SD_CAP_ALL & ~SD_CAP_UYVY},
        {"YV12", SD_CAP_ALL & ~(SD_CAP_UYVY | SD_CAP_YUY2)},
    };
    for (const auto &f : formats) {
        // Odd sides, the smallest even frame, a single pixel, and one short of 352x288 on each
        // side.
        for (const QSize size : {QSize(17, 3), QSize(33, 5), QSize(2, 2), QSize(1, 1), QSize(351, 287)})
            QTest::addRow("%s %dx%d", f.name, size.width(), size.height()) << f.mask << size.width() << size.height();
    }
}

// The frames are sized exactly (the sanitizer build catches any read past
// them), and the picture keeps its colour up to the last column and row.
void TestDDrawRander::oddAndTinyFramesStayInsideTheirPlanes()
{
    QFETCH(unsigned, mask);
    QFETCH(int, width);
    QFETCH(int, height);
    SetCapabilities(mask);
    auto pane = ShownPane(64, 48);
    DDrawRander r;
    // Init is given 352x288 while the frames differ, so Render must handle a frame size other than
    // the initial one.
    QCOMPARE(r.Init(0, pane.get(), 352, 288, true), 0);
    const QByteArray frame = MakeI420(width, height, kRed);
    // A deep copy into a new buffer of exactly frame.size() bytes, so nothing follows the planes.
    const QByteArray exact(frame.constData(), frame.size());
    QCOMPARE(RenderFrame(r, exact, width, height), 0);
    const QImage shown = pane->FrameImage();
    QCOMPARE(shown.size(), QSize(64, 48));
    if (width >= 2 && height >= 2)
        QVERIFY(LooksLike(shown, kRed.rgb, 6));
}

void TestDDrawRander::setUpFailuresFallBackToTheQImageRenderer_data()
{
    QTest::addColumn<unsigned>("removed");
    QTest::addColumn<int>("code");
    // Each row removes one capability or a group of them and names the code Init must return;
    // several capabilities share -4 and -5.
    QTest::newRow("no draw object") << unsigned(SD_CAP_CREATE) << -1;
    QTest::newRow("no cooperative level") << unsigned(SD_CAP_COOPLEVEL) << -2;
    QTest::newRow("no primary surface") << unsigned(SD_CAP_PRIMARY) << -3;
    QTest::newRow("no YUV layout") << unsigned(SD_CAP_UYVY | SD_CAP_YUY2 | SD_CAP_YV12) << -4;
    QTest::newRow("no RGB surface") << unsigned(SD_CAP_RGBSURFACE) << -4;
    QTest::newRow("no clipper") << unsigned(SD_CAP_CLIPPER) << -4;
    QTest::newRow("no YUV blit") << unsigned(SD_CAP_BLTFOURCC) << -5;
    QTest::newRow("no stretching") << unsigned(SD_CAP_STRETCHX) << -5;
    QTest::newRow("no shrinking") << unsigned(SD_CAP_SHRINKY) << -5;
    QTest::newRow("no capabilities") << unsigned(SD_CAP_READCAPS) << -6;
}

void TestDDrawRander::setUpFailuresFallBackToTheQImageRenderer()
{
    QFETCH(unsigned, removed);
    QFETCH(int, code);
    SetCapabilities(SD_CAP_ALL & ~removed);
    {
        auto pane = ShownPane(352, 288);
        // This renderer is destroyed at the end of the block, before the player is set up.
        DDrawRander r;
        QCOMPARE(r.Init(0, pane.get(), 352, 288, true), code);
    }

    // Through the renderer front: the window takes the QImage renderer and
    // the picture still arrives.
    NewPlayer::SetSurfaceRendererFactory([] { return new DDrawRander; });
    // With the factory installed the player is offered a DDrawRander, whose Init fails under the
    // reduced capabilities.
    NewPlayer *player = NewPlayer::Instance();
    auto pane = ShownPane(352, 288);
    auto *entry = new DECODE_WND_ENTRY(pane.get());
    // This AddRef is matched by the Release at the end, after the window has been removed and
    // pending events processed.
    entry->AddRef();
    player->AddWindow(entry);
    player->PlayWindow(entry);
    QCoreApplication::processEvents();
    const QByteArray frame = MakeI420(352, 288, kGreen);
    // InputFrame takes the whole I420 buffer and its size, and 0 means the frame was accepted.
    QCOMPARE(player->InputFrame(entry, Bytes(frame), frame.size()), 0);
    const QImage shown = pane->FrameImage();
    // The test takes a BGR888 picture in the pane as the sign that the QImage renderer, not the
    // surface path, drew the frame.
    QCOMPARE(shown.format(), QImage::Format_BGR888);
    QVERIFY(LooksLike(shown, kGreen.rgb));
    player->RemoveWindow(entry);
    QCoreApplication::processEvents();
    entry->Release();
}

void TestDDrawRander::lostSurfacesAreRestored()
{
    const int w = 352, h = 288;
    auto pane = ShownPane(w, h);
    DDrawRander r;
    QCOMPARE(r.Init(0, pane.get(), w, h, true), 0);
    QCOMPARE(RenderFrame(r, MakeI420(w, h, kRed), w, h), 0);

    // A lost surface skips one frame, then drawing goes on.
    LoseAllSurfaces();
    QCOMPARE(RenderFrame(r, MakeI420(w, h, kGreen), w, h), 0);
    // Render still returns 0 for the skipped frame, while the pane keeps the red picture.
    QVERIFY(LooksLike(pane->FrameImage(), kRed.rgb, 4));
    QCOMPARE(RenderFrame(r, MakeI420(w, h, kGreen), w, h), 0);
    QVERIFY(LooksLike(pane->FrameImage(), kGreen.rgb, 4));

    // A display-mode change rebuilds the renderer.
    ChangeDisplayMode();
    // The first frame after the mode change is not checked; only the second must show blue.
    QCOMPARE(RenderFrame(r, MakeI420(w, h, kBlue), w, h), 0);
    QCOMPARE(RenderFrame(r, MakeI420(w, h, kBlue), w, h), 0);
    QVERIFY(LooksLike(pane->FrameImage(), kBlue.rgb, 4));
}

void TestDDrawRander::minimisedWindowDrawsNothing()
{
    const int w = 352, h = 288;
    auto pane = ShownPane(w, h);
    DDrawRander r;
    QCOMPARE(r.Init(0, pane.get(), w, h, true), 0);
    QCOMPARE(RenderFrame(r, MakeI420(w, h, kRed), w, h), 0);
    // Processing events lets the minimise take effect before the next Render.
    pane->showMinimized();
    QCoreApplication::processEvents();
    // Render succeeds, but the pane must keep the red picture while minimised.
    QCOMPARE(RenderFrame(r, MakeI420(w, h, kGreen), w, h), 0);
    QVERIFY(LooksLike(pane->FrameImage(), kRed.rgb, 4));
    pane->showNormal();
    QCoreApplication::processEvents();
    QCOMPARE(RenderFrame(r, MakeI420(w, h, kGreen), w, h), 0);
    QVERIFY(LooksLike(pane->FrameImage(), kGreen.rgb, 4));
}

namespace {

// A pane that counts its paints.
class PaintCountingPane : public CVideoPane
{
    Q_OBJECT
public:
    // Incremented in each paintEvent before the base class paints.
    std::atomic<int> paints{0};

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        CVideoPane::paintEvent(event);
    }
};

// A window of `count` panes in a grid, each with its renderer.
struct Grid
{
    explicit Grid(int count)
    {
        // Four panes per row with no margins or spacing, so 16 panes of 88x72 tile a 352x288
        // window.
        auto *layout = new QGridLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int i = 0; i < count; ++i) {
            auto *pane = new PaintCountingPane;
            layout->addWidget(pane, i / 4, i % 4);
            panes.push_back(pane);
        }
        // Rows are count / 4 rounded up; the layout parents the panes to window, which deletes
        // them.
        window.resize(4 * 88, (count + 3) / 4 * 72);
        window.show();
        for (PaintCountingPane *pane : panes) {
            // Each renderer is set up for an 88x72 frame on its own pane after the window is
            // shown; Init's result is not checked.
            renderers.push_back(std::make_unique<DDrawRander>());
            renderers.back()->Init(0, pane, 88, 72, true);
        }
    }
    // Declared before renderers, so members are destroyed in reverse order: the renderers first,
    // then the panes with window.
    QWidget window;
    std::vector<PaintCountingPane *> panes;
    std::vector<std::unique_ptr<DDrawRander>> renderers;
};

} // namespace

// Frames handed to the panes of a grid between two passes are repainted in
// one pass, not one posted repaint per pane; a frame with no new picture
// ends the passes.
void TestDDrawRander::gridPanesRepaintInOnePass()
{
    Grid grid(16);
    QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
    // Starts from an idle refresher and notes its pass count and each pane's paint count.
    CPaneRefresher *refresher = CPaneRefresher::Instance();
    QTRY_VERIFY(!refresher->IsActive());
    const long long passes = refresher->Passes();
    std::vector<int> painted;
    for (PaintCountingPane *pane : grid.panes)
        painted.push_back(pane->paints);

    const QByteArray frame = MakeI420(88, 72, kRed);
    // All 16 frames are rendered from a second thread.
    std::thread decoder([&] {
        for (auto &r : grid.renderers)
            RenderFrame(*r, frame, 88, 72);
    });
    decoder.join();
    for (size_t i = 0; i < grid.panes.size(); ++i)
        QTRY_VERIFY(grid.panes[i]->paints > painted[i]);
    // Exactly one refresher pass did all the repaints, and no further pass is counted once it is
    // idle again.
    QCOMPARE(refresher->Passes(), passes + 1);
    QTRY_VERIFY(!refresher->IsActive());
    QCOMPARE(refresher->Passes(), passes + 1);
    for (PaintCountingPane *pane : grid.panes)
        QVERIFY(LooksLike(pane->FrameImage(), kRed.rgb, 4));
}

// One filter on the top-level window tells every renderer of its panes where
// they went when the window moves.
void TestDDrawRander::topLevelMovesReachEveryRenderer()
{
    Grid grid(4);
    QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
    const QByteArray frame = MakeI420(88, 72, kBlue);
    // The window is moved by 40, 30, and the test waits until the move is reported.
    const QPoint moved = grid.window.pos() + QPoint(40, 30);
    grid.window.move(moved);
    QTRY_COMPARE(grid.window.pos(), moved);
    for (size_t i = 0; i < grid.panes.size(); ++i) {
        QCOMPARE(RenderFrame(*grid.renderers[i], frame, 88, 72), 0);
        // After a render, each renderer's target rectangle must start at its pane's global
        // top-left, so every renderer has taken in the move.
        QCOMPARE(grid.renderers[i]->TargetRect().topLeft(), grid.panes[i]->mapToGlobal(QPoint(0, 0)));
    }
}

// QTEST_MAIN creates an application object, which the panes and windows need.
QTEST_MAIN(TestDDrawRander)
#include "tst_ddrawrander.moc"
