#include "devicelayer/media/DDrawRander.h"
#include "devicelayer/media/DecodeWndEntry.h"
#include "devicelayer/media/NewPlayer.h"
#include "devicelayer/media/VideoRender.h"
#include "devicelayer/media/WndInfo.h"
#include "platform/standins/videopane/VideoPane.h"

#include "devicelayer/media/TestFrames.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// What a stand-in first-choice renderer saw.
struct SurfaceLog
{
    // Returned by Init; the tests set -5 to make Init fail, and the player then falls back to the
    // picture renderer.
    int initResult = 0;
    // GetSize reports this, and SetZoomRect scales window points by frame size over this size:
    // 704x576 against a 352x288 frame halves every coordinate, and 0x0 leaves the zoom untouched.
    QSize reportedSize{704, 576};
    // Bumped by the constructor and the destructor, so a test can see when the player builds a
    // renderer and when it deletes one.
    int created = 0;
    int destroyed = 0;
    int rendered = 0;
    int redrawn = 0;   // RenderAgain calls
    // Plane pointers from the last Render, compared with offsets into the test's own frame buffer.
    const unsigned char *y = nullptr, *u = nullptr, *v = nullptr;
    // Whether the last Render or RenderAgain got a zoom pointer; after the zoom is cleared the
    // player passes none, so this reads false.
    bool zoomGiven = false;
    VideoZoomRect zoom;
    bool selectionShown = false;
};

// Writes every call into a SurfaceLog owned by the test; the destructor writes to the log too, so
// the log must outlive every renderer the factory makes.
class StandInSurface : public VideoRender
{
public:
    explicit StandInSurface(SurfaceLog *log) : pLog(log) { ++pLog->created; }
    ~StandInSurface() override { ++pLog->destroyed; }
    int Init(int, QWidget *, int, int, bool) override { return pLog->initResult; }
    int Uninit() override { return 0; }
    int Render(const unsigned char *y, const unsigned char *u, const unsigned char *v, int, int,
               const VideoZoomRect *zoom) override
    {
        ++pLog->rendered;
        pLog->y = y;
        pLog->u = u;
        pLog->v = v;
        pLog->zoomGiven = zoom != nullptr;
        pLog->zoom = zoom ? *zoom : VideoZoomRect();
        return 0;
    }
    // Counts redraws of the frame the renderer kept; only the presence of a zoom is noted, not its
    // contents.
    bool RenderAgain(const VideoZoomRect *zoom) override
    {
        ++pLog->redrawn;
        pLog->zoomGiven = zoom != nullptr;
        return true;
    }
    int UpdateTarget() override { return 0; }
    void SetSelection(bool show, int x1, int y1, int x2, int y2) override
    {
        // Calls the base first so its own bookkeeping runs, then notes whether a selection is
        // shown.
        VideoRender::SetSelection(show, x1, y1, x2, y2);
        pLog->selectionShown = show;
    }
    void GetSize(int *w, int *h) override
    {
        *w = pLog->reportedSize.width();
        *h = pLog->reportedSize.height();
    }

private:
    // Not owned: points at the test's SurfaceLog.
    SurfaceLog *pLog;
};

// One pane with its entry, as a decode channel holds it (one reference).
struct Window
{
    // Declared before entry, so the pane exists when the entry is built from pane.get(), and it is
    // destroyed after the destructor body has released the entry.
    std::unique_ptr<CVideoPane> pane = std::make_unique<CVideoPane>();
    DECODE_WND_ENTRY *entry = nullptr;
    // After this AddRef the count reads 1 (entryReferencesBalance checks this), which stands for
    // the decode channel's reference.
    Window() : entry(new DECODE_WND_ENTRY(pane.get())) { entry->AddRef(); }
    // Drops the channel's reference; the player's own reference must already be gone, or the entry
    // stays alive.
    ~Window() { entry->Release(); }
};

// Builds a solid-colour frame of w*h*3/2 bytes, e.g. 352x288 gives 152064. It declares the size
// before handing the frame over, because InputFrame checks the frame's length against that size.
int Push(NewPlayer &player, DECODE_WND_ENTRY *entry, int w, int h, const TestColour &c)
{
    const QByteArray frame = MakeI420(w, h, c);
    player.SetFrameSize(entry, w, h);
    return player.InputFrame(entry, Bytes(frame), frame.size());
}

// Order matters: a window that is added but not played refuses frames.
void Open(NewPlayer &player, Window &w)
{
    player.AddWindow(w.entry);
    player.PlayWindow(w.entry);
}

// Polls once a millisecond without processing events, so it can run on a plain std::thread. It
// returns false once timeoutMs has passed.
bool WaitFor(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(1);
    }
    return true;
}

} // namespace

class TestNewPlayer : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void framesBeforeTheWindowIsReadyAreDropped();
    void colourFramesReachThePane_data();
    void colourFramesReachThePane();
    void badFramesAreDropped_data();
    void badFramesAreDropped();
    void newSizeResizesOnlyAPlayingWindow();
    void pausedWindowKeepsItsLastFrame_data();
    void pausedWindowKeepsItsLastFrame();
    void pausedWindowRedrawsOnlyOnAChange();
    void stopAndReplay();
    void surfaceRendererOrFallback();
    void zoomAndSelection();
    void entryReferencesBalance();
    void frameFromDecodeThreadArrivesInPane();
    void paneDestroyedBeforeItsWindow();
    void instanceLivesOnGuiThread();
    void manyPanesUnderLoad();
};

// QtTest runs this after every test function, so a factory or repaint interval set by one test
// never leaks into the next.
void TestNewPlayer::cleanup()
{
    NewPlayer::SetSurfaceRendererFactory(nullptr);
    CWndInfo::SetPausedRepaintInterval(CWndInfo::kDefaultPausedRepaintMs);
}

// Three refusals in turn: the entry is unknown, then the window is added but stopped, then the
// frame pointer is null. Only after PlayWindow is a frame taken and drawn.
void TestNewPlayer::framesBeforeTheWindowIsReadyAreDropped()
{
    NewPlayer player;
    Window w;
    QCOMPARE(Push(player, w.entry, 352, 288, kRed), 1);       // no CWndInfo yet
    player.AddWindow(w.entry);
    QVERIFY(player.HasWindow(w.entry));
    QCOMPARE(player.WindowState(w.entry), int(CWndInfo::STATE_STOPPED));
    QCOMPARE(Push(player, w.entry, 352, 288, kRed), 1);       // no renderer yet
    // A null frame is refused even when it claims 100 bytes.
    QCOMPARE(player.InputFrame(w.entry, nullptr, 100), 1);
    player.PlayWindow(w.entry);
    QCOMPARE(player.WindowState(w.entry), int(CWndInfo::STATE_PLAYING));
    QCOMPARE(Push(player, w.entry, 352, 288, kRed), 0);
    QVERIFY(LooksLike(w.pane->FrameImage(), kRed.rgb));
}

// The colour column carries an index from 0 to 2, which the test maps back to a TestColour.
void TestNewPlayer::colourFramesReachThePane_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colour");
    const TestColour colours[] = {kRed, kGreen, kBlue};
    const char *names[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
        QTest::addRow("%s 352x288", names[i]) << 352 << 288 << i;
        QTest::addRow("%s 90x30", names[i]) << 90 << 30 << i;
    }
    Q_UNUSED(colours);
}

void TestNewPlayer::colourFramesReachThePane()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colour);
    const TestColour c = colour == 0 ? kRed : colour == 1 ? kGreen : kBlue;
    NewPlayer player;
    Window w;
    Open(player, w);
    // No factory is set, so the picture renderer draws.
    QCOMPARE(player.Window(w.entry)->GetRenderKind(), int(CWndInfo::RENDER_QIMAGE));
    QCOMPARE(Push(player, w.entry, width, height, c), 0);
    const QImage shown = w.pane->FrameImage();
    // The pane was never resized, so the picture renderer shows the frame at its own size.
    QCOMPARE(shown.size(), QSize(width, height));
    QVERIFY(LooksLike(shown, c.rgb));
}

void TestNewPlayer::badFramesAreDropped_data()
{
    QTest::addColumn<int>("reportedWidth");
    QTest::addColumn<int>("reportedHeight");
    QTest::addColumn<int>("lengthChange");   // added to 352 * 288 * 3 / 2
    QTest::addColumn<bool>("nullFrame");
    QTest::newRow("one byte short") << 352 << 288 << -1 << false;
    // 152064 - 50688 = 101376 bytes: the Y plane with no chroma.
    QTest::newRow("only the luma") << 352 << 288 << -(352 * 288 / 2) << false;
    QTest::newRow("zero length") << 352 << 288 << -(352 * 288 * 3 / 2) << false;
    // The claimed length is below zero, while the buffer keeps one byte.
    QTest::newRow("negative length") << 352 << 288 << -(352 * 288 * 3 / 2) - 5 << false;
    QTest::newRow("no frame") << 352 << 288 << 0 << true;
    QTest::newRow("zero size") << 0 << 0 << 0 << false;
    QTest::newRow("negative size") << -352 << 288 << 0 << false;
    QTest::newRow("absurd size") << 100000 << 100000 << 0 << false;
    // The reported 704x576 needs 608256 bytes, but only the 152064 of a 352x288 frame are given.
    QTest::newRow("bigger frame, short length") << 704 << 576 << 0 << false;
}

void TestNewPlayer::badFramesAreDropped()
{
    QFETCH(int, reportedWidth);
    QFETCH(int, reportedHeight);
    QFETCH(int, lengthChange);
    QFETCH(bool, nullFrame);
    NewPlayer player;
    Window w;
    Open(player, w);
    QCOMPARE(Push(player, w.entry, 352, 288, kRed), 0);

    // The bad frame lives in a buffer exactly as long as it claims (at least
    // one byte), so reading past its end would be caught.
    const int length = 352 * 288 * 3 / 2 + lengthChange;
    // For zero or negative lengths the buffer is cut to one byte; squeeze drops the spare
    // capacity.
    QByteArray bytes = MakeI420(352, 288, kBlue).left(qMax(length, 1));
    bytes.squeeze();
    player.SetFrameSize(w.entry, reportedWidth, reportedHeight);
    // Every row must be refused and leave the red picture on the pane.
    QCOMPARE(player.InputFrame(w.entry, nullFrame ? nullptr : Bytes(bytes), length), 1);
    QVERIFY(LooksLike(w.pane->FrameImage(), kRed.rgb));

    // Good frames are drawn again once the size is right.
    QCOMPARE(Push(player, w.entry, 352, 288, kGreen), 0);
    QVERIFY(LooksLike(w.pane->FrameImage(), kGreen.rgb));
}

// While playing, a new size is taken. When paused, only frames of the kept size are drawn. When
// stopped, a frame of another size is refused and the size stays 176x144.
void TestNewPlayer::newSizeResizesOnlyAPlayingWindow()
{
    NewPlayer player;
    Window w;
    Open(player, w);
    CWndInfo *wnd = player.Window(w.entry);
    QCOMPARE(Push(player, w.entry, 176, 144, kRed), 0);
    QCOMPARE(QSize(wnd->GetFrameWidth(), wnd->GetFrameHeight()), QSize(176, 144));
    QCOMPARE(w.pane->FrameImage().size(), QSize(176, 144));

    player.PauseWindow(w.entry, true);
    QCOMPARE(wnd->GetState(), int(CWndInfo::STATE_PAUSED));
    QCOMPARE(Push(player, w.entry, 352, 288, kBlue), 1);       // another size: dropped
    QCOMPARE(QSize(wnd->GetFrameWidth(), wnd->GetFrameHeight()), QSize(176, 144));
    QVERIFY(LooksLike(w.pane->FrameImage(), kRed.rgb));
    QCOMPARE(Push(player, w.entry, 176, 144, kGreen), 0);      // a paused window draws frames given to it
    QVERIFY(LooksLike(w.pane->FrameImage(), kGreen.rgb));

    player.StopWindow(w.entry);
    // Here a different size is refused; stopAndReplay shows that a stopped window takes a frame of
    // its own size.
    QCOMPARE(Push(player, w.entry, 352, 288, kBlue), 1);
    QCOMPARE(QSize(wnd->GetFrameWidth(), wnd->GetFrameHeight()), QSize(176, 144));
}

void TestNewPlayer::pausedWindowKeepsItsLastFrame_data()
{
    QTest::addColumn<bool>("surface");
    QTest::addColumn<QSize>("paneSize");
    // The picture renderer and the DDrawRander surface renderer, the latter both at frame size and
    // scaled down to half. In each row the shown picture must match the pane size.
    QTest::newRow("picture renderer") << false << QSize(352, 288);
    QTest::newRow("surface renderer 1:1") << true << QSize(352, 288);
    QTest::newRow("surface renderer scaled down") << true << QSize(176, 144);
}

// Frames are lent to the window only while they are drawn: the repaint of a
// paused window must come from what the renderer kept.
void TestNewPlayer::pausedWindowKeepsItsLastFrame()
{
    QFETCH(bool, surface);
    QFETCH(QSize, paneSize);
    // 10 ms, so repaints come well within the QTRY timeout.
    CWndInfo::SetPausedRepaintInterval(10);
    if (surface)
        NewPlayer::SetSurfaceRendererFactory([] { return new DDrawRander; });
    NewPlayer player;
    Window w;
    // The pane is sized and shown before Open, so the surface renderer draws at the pane's size.
    w.pane->resize(paneSize);
    w.pane->show();
    Open(player, w);
    CWndInfo *wnd = player.Window(w.entry);
    QCOMPARE(wnd->GetRenderKind(), int(surface ? CWndInfo::RENDER_SURFACE : CWndInfo::RENDER_QIMAGE));
    QCOMPARE(Push(player, w.entry, 352, 288, kRed), 0);
    const QSize shownSize = w.pane->FrameImage().size();
    QCOMPARE(shownSize, paneSize);

    player.PauseWindow(w.entry, false);                 // a vendor whose pause needs no repaint
    QCOMPARE(wnd->GetState(), int(CWndInfo::STATE_PLAYING));
    // PauseWindow(true) pauses a playing window and resumes a paused one, as the next step shows.
    player.PauseWindow(w.entry, true);
    QCOMPARE(wnd->GetState(), int(CWndInfo::STATE_PAUSED));
    QVERIFY(wnd->IsRepainting());
    // Nothing new arrives: the repaint keeps drawing the last frame.
    w.pane->SetFrameImage(QImage());
    QTRY_VERIFY_WITH_TIMEOUT(LooksLike(w.pane->FrameImage(), kRed.rgb), 2000);

    player.PauseWindow(w.entry, true);                  // pausing again resumes
    QCOMPARE(wnd->GetState(), int(CWndInfo::STATE_PLAYING));
    QVERIFY(!wnd->IsRepainting());

    // A resize drops the old picture; pausing before a frame of the new size
    // keeps what the pane shows instead of drawing a stale buffer.
    player.SetFrameSize(w.entry, 176, 144);
    player.PauseWindow(w.entry, true);
    QVERIFY(wnd->IsRepainting());
    // What the pause queued has run: a marker posted behind it arrives.
    bool marker = false;
    // The lambda is queued to the thread of wnd (this thread), so it runs after the events the
    // pause queued; QTRY processes events until it has run.
    QMetaObject::invokeMethod(wnd, [&marker] { marker = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(marker);
    QVERIFY(LooksLike(w.pane->FrameImage(), kRed.rgb));
    QCOMPARE(w.pane->FrameImage().size(), shownSize);
}

// A paused window draws its last frame once when paused and once after each
// change of its pane, zoom or selection; in between no redraw is scheduled.
void TestNewPlayer::pausedWindowRedrawsOnlyOnAChange()
{
    // Uses a 1 ms repaint interval and counts RenderAgain calls: each trigger (pause, resize,
    // zoom, selection) must add exactly one, and nothing stays pending in between.
    SurfaceLog log;
    NewPlayer::SetSurfaceRendererFactory([&log] { return new StandInSurface(&log); });
    CWndInfo::SetPausedRepaintInterval(1);
    NewPlayer player;
    Window w;
    w.pane->resize(352, 288);
    w.pane->show();
    Open(player, w);
    CWndInfo *wnd = player.Window(w.entry);
    QCOMPARE(Push(player, w.entry, 352, 288, kRed), 0);

    player.PauseWindow(w.entry, true);
    QVERIFY(wnd->IsRepainting());
    QTRY_COMPARE(log.redrawn, 1);
    QVERIFY(!wnd->IsRedrawPending());

    w.pane->resize(176, 144);
    QTRY_COMPARE(log.redrawn, 2);
    QVERIFY(!wnd->IsRedrawPending());
    // Enabling a zoom redraws with a zoom pointer.
    player.SetZoomRect(w.entry, QPoint(70, 58), QPoint(701, 575), true);
    QTRY_COMPARE(log.redrawn, 3);
    QVERIFY(log.zoomGiven);
    player.SetSelection(w.entry, QPoint(1, 2), QPoint(30, 40));
    QTRY_COMPARE(log.redrawn, 4);
    QVERIFY(!wnd->IsRedrawPending());

    // Playing again: the frames draw it, a change schedules nothing.
    player.PauseWindow(w.entry, true);
    // This second pause toggle has resumed the window.
    QVERIFY(!wnd->IsRepainting());
    w.pane->resize(200, 150);
    QVERIFY(!wnd->IsRedrawPending());
    // Still 4: a resize while playing caused no redraw.
    QCOMPARE(log.redrawn, 4);
}

void TestNewPlayer::stopAndReplay()
{
    CWndInfo::SetPausedRepaintInterval(10);
    NewPlayer player;
    Window w;
    // Stopping an entry that was never added returns -1.
    QCOMPARE(player.StopWindow(w.entry), -1);
    Open(player, w);
    QCOMPARE(Push(player, w.entry, 352, 288, kRed), 0);
    player.PauseWindow(w.entry, true);
    QCOMPARE(player.StopWindow(w.entry), 0);
    QCOMPARE(player.WindowState(w.entry), int(CWndInfo::STATE_STOPPED));
    // Stopping a paused window also ends its repainting.
    QVERIFY(!player.Window(w.entry)->IsRepainting());
    QCOMPARE(Push(player, w.entry, 352, 288, kBlue), 0);       // taken, not drawn
    QVERIFY(LooksLike(w.pane->FrameImage(), kRed.rgb));
    player.PauseWindow(w.entry, true);                          // a stopped window stays stopped
    QCOMPARE(player.WindowState(w.entry), int(CWndInfo::STATE_STOPPED));

    player.PlayWindow(w.entry);
    QCOMPARE(player.WindowState(w.entry), int(CWndInfo::STATE_PLAYING));
    QCOMPARE(Push(player, w.entry, 352, 288, kGreen), 0);
    QVERIFY(LooksLike(w.pane->FrameImage(), kGreen.rgb));

    player.RemoveWindow(w.entry);
    QVERIFY(!player.HasWindow(w.entry));
    // Removing the window clears the pane's picture, and later frames for the entry are refused.
    QVERIFY(w.pane->FrameImage().isNull());
    QCOMPARE(Push(player, w.entry, 352, 288, kGreen), 1);
}

// The test installs a factory that builds StandInSurface renderers. When the surface renderer's
// Init fails it is deleted at once, and the window keeps the picture renderer even through stop
// and play. When Init succeeds it gets the frames, and RemoveWindow deletes it.
void TestNewPlayer::surfaceRendererOrFallback()
{
    SurfaceLog log;
    NewPlayer::SetSurfaceRendererFactory([&log] { return new StandInSurface(&log); });
    NewPlayer player;

    // The first-choice renderer cannot be set up: QImageRender draws, for good.
    log.initResult = -5;
    {
        Window w;
        Open(player, w);
        CWndInfo *wnd = player.Window(w.entry);
        QCOMPARE(log.created, 1);
        QCOMPARE(log.destroyed, 1);
        QCOMPARE(wnd->GetRenderKind(), int(CWndInfo::RENDER_QIMAGE));
        QCOMPARE(Push(player, w.entry, 352, 288, kBlue), 0);
        QVERIFY(LooksLike(w.pane->FrameImage(), kBlue.rgb));
        player.StopWindow(w.entry);
        player.PlayWindow(w.entry);
        // Still 1: replaying does not try the factory again.
        QCOMPARE(log.created, 1);
        QCOMPARE(wnd->GetRenderKind(), int(CWndInfo::RENDER_QIMAGE));
        player.RemoveWindow(w.entry);
    }

    // It can: frames go to it with the I420 planes.
    log.initResult = 0;
    Window w;
    Open(player, w);
    QCOMPARE(player.Window(w.entry)->GetRenderKind(), int(CWndInfo::RENDER_SURFACE));
    const QByteArray frame = MakeI420(352, 288, kRed);
    player.SetFrameSize(w.entry, 352, 288);
    QCOMPARE(player.InputFrame(w.entry, Bytes(frame), frame.size()), 0);
    QCOMPARE(log.rendered, 1);
    // The three I420 planes lie one after another: U starts at 352*288 = 101376 and V at 101376 +
    // 25344 = 126720, which is 352*288*5/4.
    QCOMPARE(log.y, Bytes(frame));
    QCOMPARE(log.u, Bytes(frame) + 352 * 288);
    QCOMPARE(log.v, Bytes(frame) + 352 * 288 * 5 / 4);
    player.RemoveWindow(w.entry);
    // RemoveWindow deleted the surface renderer, bringing the count to 2.
    QCOMPARE(log.destroyed, 2);
}

void TestNewPlayer::zoomAndSelection()
{
    SurfaceLog log;
    NewPlayer::SetSurfaceRendererFactory([&log] { return new StandInSurface(&log); });
    NewPlayer player;
    Window w;
    Open(player, w);
    CWndInfo *wnd = player.Window(w.entry);
    const QByteArray frame = MakeI420(352, 288, kRed);
    const auto push = [&] { return player.InputFrame(w.entry, Bytes(frame), frame.size()); };

    // Window coordinates (renderer size 704 x 576) scale to frame pixels.
    player.SetZoomRect(w.entry, QPoint(70, 58), QPoint(701, 575), true);
    const VideoZoomRect z = wnd->GetZoomRect();
    // Each point is scaled by 352/704 and 288/576, with the remainder dropped: 70 gives 35, 58
    // gives 29, 701 gives 350 (from 350.5) and 575 gives 287 (from 287.5).
    QCOMPARE(QList<int>({z.left, z.top, z.right, z.bottom}), QList<int>({35, 29, 350, 287}));
    push();
    QVERIFY(log.zoomGiven);
    QCOMPARE(log.zoom.right, 350);

    // A negative end point becomes 0: the whole frame is drawn.
    player.SetZoomRect(w.entry, QPoint(10, 10), QPoint(-5, 300), true);
    QCOMPARE(wnd->GetZoomRect().right, 0);
    push();
    QVERIFY(!log.zoomGiven);

    player.SetZoomRect(w.entry, QPoint(70, 58), QPoint(701, 575), true);
    // Passing false clears the zoom, whatever the points are.
    player.SetZoomRect(w.entry, QPoint(), QPoint(), false);
    QCOMPARE(wnd->GetZoomRect().bottom, 0);

    // A renderer without a size cannot scale: the zoom is left alone.
    log.reportedSize = QSize(0, 0);
    player.SetZoomRect(w.entry, QPoint(70, 58), QPoint(701, 575), true);
    // It stays cleared: with a 0x0 renderer size, no scaling can be done.
    QCOMPARE(wnd->GetZoomRect().right, 0);

    player.SetSelection(w.entry, QPoint(1, 2), QPoint(30, 40));
    QVERIFY(log.selectionShown);
    // A selection whose two corners are the same point is hidden.
    player.SetSelection(w.entry, QPoint(5, 5), QPoint(5, 5));
    QVERIFY(!log.selectionShown);

    // A stopped window ignores both selection and zoom, even with a valid renderer size.
    player.StopWindow(w.entry);
    player.SetSelection(w.entry, QPoint(1, 2), QPoint(30, 40));
    QVERIFY(!log.selectionShown);
    log.reportedSize = QSize(704, 576);
    player.SetZoomRect(w.entry, QPoint(70, 58), QPoint(701, 575), true);
    QCOMPARE(wnd->GetZoomRect().right, 0);
}

// The player holds one reference per window it knows. Pausing and resuming adds none, and
// RemoveWindow gives its reference back.
void TestNewPlayer::entryReferencesBalance()
{
    NewPlayer player;
    Window w;
    QCOMPARE(w.entry->RefCount(), 1);
    Open(player, w);
    QCOMPARE(w.entry->RefCount(), 2);   // the channel's and the window's
    player.PauseWindow(w.entry, true);
    player.PauseWindow(w.entry, true);
    QCOMPARE(w.entry->RefCount(), 2);
    player.RemoveWindow(w.entry);
    QCOMPARE(w.entry->RefCount(), 1);
}

void TestNewPlayer::frameFromDecodeThreadArrivesInPane()
{
    NewPlayer player;
    Window w;
    std::atomic<bool> delivered{false};
    std::atomic<int> answer{-1};
    // All player calls are made from a second thread. Open is queued to the GUI thread, so the
    // thread polls WindowState until the window plays before it pushes a frame.
    std::thread decoder([&] {
        Open(player, w);   // queued to the GUI thread
        if (!WaitFor([&] { return player.WindowState(w.entry) == CWndInfo::STATE_PLAYING; }))
            return;
        answer = Push(player, w.entry, 176, 144, kGreen);
        delivered = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(delivered.load(), 5000);
    decoder.join();
    QCOMPARE(answer.load(), 0);
    // The window object belongs to the GUI thread, even though it was opened from the decoder
    // thread.
    QCOMPARE(player.Window(w.entry)->thread(), QThread::currentThread());
    QVERIFY(LooksLike(w.pane->FrameImage(), kGreen.rgb));
    // The pane hears of the new buffer through its slot, on this thread.
    QTRY_COMPARE(w.pane->BufferSize(), QSize(176, 144));

    // Stop and remove are requested from another thread and take effect on the GUI thread. The
    // window is gone only after events are processed, and the entry is back to its single
    // reference.
    std::thread closer([&] {
        player.StopWindow(w.entry);
        player.RemoveWindow(w.entry);
    });
    closer.join();
    QTRY_VERIFY(!player.HasWindow(w.entry));
    QVERIFY(w.pane->FrameImage().isNull());
    QCOMPARE(w.entry->RefCount(), 1);
}

// Both panes are deleted while their entries stay alive. The player must still stop, play and
// remove them, and it takes a frame for the pane-less window.
void TestNewPlayer::paneDestroyedBeforeItsWindow()
{
    // On the GUI thread a pane that goes away first is forgotten, whether
    // its window was already playing or starts afterwards.
    NewPlayer player;
    Window playing, later;
    Open(player, playing);
    QCOMPARE(Push(player, playing.entry, 64, 32, kRed), 0);
    player.AddWindow(later.entry);
    playing.pane.reset();
    later.pane.reset();
    player.PlayWindow(later.entry);
    player.StopWindow(playing.entry);
    player.RemoveWindow(playing.entry);
    QCOMPARE(Push(player, later.entry, 64, 32, kRed), 0);
    player.RemoveWindow(later.entry);
    QCOMPARE(player.WindowCount(), 0);
}

void TestNewPlayer::instanceLivesOnGuiThread()
{
    NewPlayer *made = nullptr;
    // Instance is first called from a non-GUI thread. The object it returns still belongs to the
    // application's main thread, and later calls return the same pointer.
    std::thread other([&] { made = NewPlayer::Instance(); });
    other.join();
    QVERIFY(made);
    QCOMPARE(made, NewPlayer::Instance());
    QCOMPARE(made->thread(), QCoreApplication::instance()->thread());
}

void TestNewPlayer::manyPanesUnderLoad()
{
    // 64 windows fed by four decode threads while the GUI thread pauses,
    // resumes, stops and finally removes them.
    CWndInfo::SetPausedRepaintInterval(5);
    // Each decoder thread t feeds windows t, t+4, t+8 and so on, so every window has exactly one
    // feeding thread. Its frame size flips every four passes.
    NewPlayer player;
    std::vector<std::unique_ptr<Window>> windows;
    for (int i = 0; i < 64; ++i) {
        windows.push_back(std::make_unique<Window>());
        windows.back()->pane->resize(88, 72);
        Open(player, *windows.back());
    }
    const QByteArray cif = MakeI420(352, 288, kRed);
    const QByteArray qcif = MakeI420(176, 144, kBlue);
    std::atomic<bool> stop{false};
    std::atomic<long> taken{0};
    std::vector<std::thread> decoders;
    for (int t = 0; t < 4; ++t)
        decoders.emplace_back([&, t] {
            for (int n = 0; !stop; ++n) {
                for (int i = t; i < 64; i += 4) {
                    // (n/4 + i) even selects CIF: window 0 gets 352x288 for n 0 to 3 and 176x144
                    // for n 4 to 7, and window 1 the opposite.
                    const bool big = (n / 4 + i) % 2 == 0;
                    const QByteArray &f = big ? cif : qcif;
                    player.SetFrameSize(windows[size_t(i)]->entry, big ? 352 : 176, big ? 288 : 144);
                    if (player.InputFrame(windows[size_t(i)]->entry, Bytes(f), f.size()) == 0)
                        ++taken;
                }
                // Paused windows refuse the other size, so only the frames that are taken count
                // here.
                QThread::usleep(500);
            }
        });

    for (int round = 0; round < 6; ++round) {
        // The indices with residue equal to round mod 6 cover the 64 windows once over the six
        // rounds, so each window gets PauseWindow once while frames keep coming.
        for (int i = round; i < 64; i += 6)
            player.PauseWindow(windows[size_t(i)]->entry, true);
        for (int i = 0; i < 64; i += 9)
            player.SetZoomRect(windows[size_t(i)]->entry, QPoint(1, 1), QPoint(40, 30), round % 2 == 0);
        for (auto &w : windows)
            w->pane->grab();   // paint on the GUI thread meanwhile
        // The decoders move on between the rounds.
        const long before = taken.load();
        // Waiting here also processes the events queued by the decode threads.
        QTRY_VERIFY_WITH_TIMEOUT(taken.load() > before, 30000);
    }
    // Paused or not, every window shows a picture once the decoders have
    // reached it (a paused one takes frames of the size it has).
    const auto withPicture = [&] {
        int n = 0;
        for (auto &w : windows)
            n += w->pane->FrameImage().isNull() ? 0 : 1;
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(withPicture(), 64, 60000);
    QVERIFY(taken.load() >= 64);

    // Windows are removed while the decoders still run; their later frames for removed entries are
    // refused.
    for (auto &w : windows) {
        player.StopWindow(w->entry);
        player.RemoveWindow(w->entry);
    }
    QCOMPARE(player.WindowCount(), 0);
    // The decoders are stopped only after removal. The windows vector outlives them, so their
    // entry pointers stay valid until the joins.
    stop = true;
    for (auto &d : decoders)
        d.join();
    for (auto &w : windows) {
        QCOMPARE(w->entry->RefCount(), 1);
        QVERIFY(w->pane->FrameImage().isNull());
    }
}

QTEST_MAIN(TestNewPlayer)
#include "tst_newplayer.moc"
