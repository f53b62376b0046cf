#include "devicelayer/media/QImageRender.h"
#include "platform/standins/videopane/VideoPane.h"

#include "devicelayer/media/TestFrames.h"

#include <QtTest>

#include <thread>

class TestQImageRender : public QObject
{
    Q_OBJECT
private slots:
    void firstInitShowsWhite();
    void rendersColourFrames_data();
    void rendersColourFrames();
    void newSizeReplacesBuffer();
    void heldPictureIsNeverRewritten();
    void ignoresUnusableFrames_data();
    void ignoresUnusableFrames();
    void uninitClearsPane();
    void refreshRequestsDoNotPileUp();
};

namespace {

// The planes sit one after another: for 64x32, U starts at 2048 and V at 2560.
int Render(QImageRender &r, const QByteArray &frame, int w, int h)
{
    const unsigned char *y = Bytes(frame);
    return r.Render(y, y + w * h, y + w * h * 5 / 4, w, h, nullptr);
}

} // namespace

void TestQImageRender::firstInitShowsWhite()
{
    CVideoPane pane;
    QImageRender r;
    // The pane was not resized, so Init's 352x288 sets both the buffer size and the reported size.
    QCOMPARE(r.Init(0, &pane, 352, 288, true), 0);
    const QImage shown = pane.FrameImage();
    QCOMPARE(shown.size(), QSize(352, 288));
    QCOMPARE(shown.format(), QImage::Format_BGR888);
    QVERIFY(LooksLike(shown, Qt::white, 0));
    // The pane was told the buffer and its size (same thread: at once).
    QVERIFY(r.BufferId() != 0);
    QCOMPARE(pane.BufferId(), r.BufferId());
    QCOMPARE(pane.BufferSize(), QSize(352, 288));
    int w = 0, h = 0;
    r.GetSize(&w, &h);
    QCOMPARE(QSize(w, h), QSize(352, 288));
}

void TestQImageRender::rendersColourFrames_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    QTest::addColumn<QColor>("expected");
    // Both conversion paths must give the same expected colour for the same input.
    for (int path : {int(YuvConvertPath::Table), int(YuvConvertPath::Vector)}) {
        const char *name = path == int(YuvConvertPath::Table) ? "table" : "vector";
        for (const auto &[colour, label] : {std::pair{kRed, "red"}, {kGreen, "green"}, {kBlue, "blue"}}) {
            QTest::addRow("%s %s 352x288", name, label) << path << 352 << 288 << colour.y << colour.u << colour.v << colour.rgb;
            QTest::addRow("%s %s 50x22", name, label) << path << 50 << 22 << colour.y << colour.u << colour.v << colour.rgb;
        }
    }
}

void TestQImageRender::rendersColourFrames()
{
    QFETCH(int, path);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, y);
    QFETCH(int, u);
    QFETCH(int, v);
    QFETCH(QColor, expected);
    CVideoPane pane;
    QImageRender r;
    // The path is chosen before Init, for every row.
    r.SetConvertPath(YuvConvertPath(path));
    r.Init(0, &pane, width, height, true);
    QCOMPARE(Render(r, MakeI420(width, height, TestColour{y, u, v, expected}), width, height), 0);
    QVERIFY(LooksLike(pane.FrameImage(), expected));
}

void TestQImageRender::newSizeReplacesBuffer()
{
    CVideoPane pane;
    QImageRender r;
    r.Init(0, &pane, 352, 288, true);
    const unsigned long first = r.BufferId();
    QSignalSpy changes(&r, &QImageRender::sig_DataBufferChange);
    QSignalSpy refreshes(&r, &QImageRender::sig_RefreshWnd);

    // The frame is 176x144 after an Init at 352x288, which forces a new buffer.
    Render(r, MakeI420(176, 144, kGreen), 176, 144);
    // Told "no buffer", then the new buffer and size, before the picture.
    QCOMPARE(changes.count(), 2);
    // The first change carries id 0, so the pane drops the old buffer before it hears of the new
    // one.
    QCOMPARE(changes.at(0).at(0).toULongLong(), 0ull);
    QCOMPARE(changes.at(1).at(0).toULongLong(), qulonglong(r.BufferId()));
    QCOMPARE(changes.at(1).at(1).toInt(), 176);
    QCOMPARE(changes.at(1).at(2).toInt(), 144);
    QVERIFY(r.BufferId() != first);
    QCOMPARE(refreshes.count(), 1);
    QCOMPARE(pane.BufferSize(), QSize(176, 144));
    QCOMPARE(pane.FrameImage().size(), QSize(176, 144));
    QVERIFY(LooksLike(pane.FrameImage(), kGreen.rgb));

    // The same size again: no new buffer.
    Render(r, MakeI420(176, 144, kBlue), 176, 144);
    QCOMPARE(changes.count(), 2);
    QVERIFY(LooksLike(pane.FrameImage(), kBlue.rgb));
}

void TestQImageRender::heldPictureIsNeverRewritten()
{
    // Whoever holds a picture the renderer handed over (the pane painting
    // it) keeps it unchanged while later frames are converted.
    CVideoPane pane;
    QImageRender r;
    r.Init(0, &pane, 64, 32, true);
    Render(r, MakeI420(64, 32, kRed), 64, 32);
    const QImage held = pane.FrameImage();
    const uchar *heldBits = held.constBits();
    for (const TestColour &c : {kGreen, kBlue, kGreen, kBlue, kGreen}) {
        Render(r, MakeI420(64, 32, c), 64, 32);
        QVERIFY(LooksLike(pane.FrameImage(), c.rgb));
        // Each new frame lands in memory other than the held picture's, and the held picture still
        // shows red at the end.
        QVERIFY(pane.FrameImage().constBits() != heldBits);
    }
    QVERIFY(LooksLike(held, kRed.rgb));
}

void TestQImageRender::ignoresUnusableFrames_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("nullPlane");
    QTest::newRow("null plane") << 64 << 32 << true;
    QTest::newRow("zero width") << 0 << 32 << false;
    QTest::newRow("negative height") << 64 << -2 << false;
    // 100000x2 is too large a width. Every row must return 0, yet keep the buffer id and the red
    // picture.
    QTest::newRow("absurd size") << 100000 << 2 << false;
}

void TestQImageRender::ignoresUnusableFrames()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, nullPlane);
    CVideoPane pane;
    QImageRender r;
    r.Init(0, &pane, 64, 32, true);
    Render(r, MakeI420(64, 32, kRed), 64, 32);
    const unsigned long id = r.BufferId();
    const QByteArray small = MakeI420(64, 32, kBlue);
    const unsigned char *y = Bytes(small);
    // 2048 = 64*32 is where U starts and 2560 = 2048*5/4 is where V starts.
    QCOMPARE(r.Render(y, nullPlane ? nullptr : y + 2048, y + 2560, width, height, nullptr), 0);
    QCOMPARE(r.BufferId(), id);
    QVERIFY(LooksLike(pane.FrameImage(), kRed.rgb));
}

void TestQImageRender::uninitClearsPane()
{
    CVideoPane pane;
    {
        QImageRender r;
        r.Init(0, &pane, 64, 32, true);
        Render(r, MakeI420(64, 32, kRed), 64, 32);
        QVERIFY(!pane.FrameImage().isNull());
        // Uninit empties the pane and sets its buffer id to 0.
        r.Uninit();
        QVERIFY(pane.FrameImage().isNull());
        QCOMPARE(pane.BufferId(), 0ul);
        Render(r, MakeI420(64, 32, kBlue), 64, 32);  // a frame after Uninit sets up again
        QVERIFY(LooksLike(pane.FrameImage(), kBlue.rgb));
    }
    // Destroying the renderer leaves the pane without a picture.
    QVERIFY(pane.FrameImage().isNull());
}

// Ten renders on another thread, with no events processed, give a single refresh signal. Once that
// refresh has been handled, the next render asks again, and the count reaches 2.
void TestQImageRender::refreshRequestsDoNotPileUp()
{
    // Frames converted on a decode thread while the GUI thread is busy ask
    // for one repaint; the pane then shows the newest picture.
    CVideoPane pane;
    QImageRender r;
    r.Init(0, &pane, 64, 32, true);
    QSignalSpy refreshes(&r, &QImageRender::sig_RefreshWnd);
    const QByteArray red = MakeI420(64, 32, kRed), blue = MakeI420(64, 32, kBlue);
    std::thread decoder([&] {
        for (int i = 0; i < 10; ++i)
            Render(r, i % 2 ? blue : red, 64, 32);
    });
    decoder.join();
    QCOMPARE(refreshes.count(), 1);
    QVERIFY(LooksLike(pane.FrameImage(), kBlue.rgb));
    // Delivers the queued refresh before the next render.
    QCoreApplication::processEvents();
    std::thread again([&] { Render(r, red, 64, 32); });
    again.join();
    QCOMPARE(refreshes.count(), 2);
    QVERIFY(LooksLike(pane.FrameImage(), kRed.rgb));
    QCoreApplication::processEvents();
}

// Creates the application object that the widget-based pane needs.
QTEST_MAIN(TestQImageRender)
#include "tst_qimagerender.moc"
