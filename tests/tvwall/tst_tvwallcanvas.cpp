// The TV-wall canvas at work: monitors drawn, moved and resized on the grid
// panel, decoders dropped on them from the client's decoder tree, screens
// picked and switched, monitors deleted.

#include "core/appcontext/AppContext.h"
#include "support/TvWallFixture.h"
#include "tvwall/GridPanel.h"
#include "tvwall/GridPanelItem.h"
#include "tvwall/TVWall.h"

#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace walltest;

// The declaration lets QList<QRect> serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<QRect>)

namespace {

// The accepted rectangles of the panel's monitors, sorted left to right.
QList<QRect> Rects(const CGridPanel *panel)
{
    QList<QRect> out;
    for (const QRegion &r : panel->items())
        out << r.boundingRect();
    // The order of items() is not the order of drawing, so the rectangles are sorted by left edge
    // to compare with the rows' lists.
    std::sort(out.begin(), out.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
    return out;
}

} // namespace

class TestTVWallCanvas : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<CTVWall> m_wall;
    std::unique_ptr<CMyDeviceListModeModel> m_decoders;

    CGridPanel *Panel() const { return m_wall->panel(); }
    // A monitor drawn from cell (cx, cy) across w x h grid steps.
    CGridPanelItem *Draw(int cx, int cy, int w = 4, int h = 3)
    {
        // The grid step is 20 px, and press and release fall 5 px inside cells (cx, cy) and (cx +
        // w, cy + h). Draw(1, 1) drags (25, 25) to (105, 85) and, per the first drawing row,
        // yields QRect(20, 20, 81, 61). The new monitor is the one key not present before; nullptr
        // means the drag made none.
        const QSet<CGridPanelItem *> before(Panel()->items().keyBegin(), Panel()->items().keyEnd());
        Drag(Panel(), QPoint(cx * 20 + 5, cy * 20 + 5), QPoint((cx + w) * 20 + 5, (cy + h) * 20 + 5));
        for (CGridPanelItem *item : Panel()->items().keys())
            if (!before.contains(item))
                return item;
        return nullptr;
    }
    bool DropDecoder(CGridPanelItem *monitor, const QList<int> &ids)
    {
        // The mime data for these rows of the decoder model is owned here and deleted after the
        // drop.
        std::unique_ptr<QMimeData> data = DragRows(*m_decoders, ids);
        return DropOn(monitor, data.get());
    }

private slots:
    void init()
    {
        // The devices are added before the model and the wall are built, so both see them. The
        // model lists decoder and encoder modes, so a drop can carry a row that is not a decoder.
        // The wait for exposure comes before any simulated mouse event.
        AddDevices();
        m_decoders = std::make_unique<CMyDeviceListModeModel>(CMyDeviceListModeModel::MODE_DECODER
                                                              | CMyDeviceListModeModel::MODE_ENCODER);
        m_wall = std::make_unique<CTVWall>();
        m_wall->resize(900, 700);
        m_wall->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_wall.get()));
    }
    void cleanup()
    {
        // The wall and the model go first, then Settle runs, and the data-center singleton is
        // released last, so nothing built on it outlives it. The next row's init adds the devices
        // again.
        m_wall.reset();
        m_decoders.reset();
        Settle();
        CDataCenter::ReleaseInstance();
    }
    void cleanupTestCase()
    {
        // The app-context and language singletons live for the whole run and are destroyed once,
        // here.
        CAppContext::DestroyInstance();
        CInitLanguage::DestroyInstance();
    }

    void drawingSnapsToTheGrid_data();
    void drawingSnapsToTheGrid();
    void movesSnapAndStayFree_data();
    void movesSnapAndStayFree();
    void resizeSnapsOrJumpsBack_data();
    void resizeSnapsOrJumpsBack();
    void freshMonitor();
    void dropsTakeDecodersOnly_data();
    void dropsTakeDecodersOnly();
    void decoderShownElsewhereNeedsOk_data();
    void decoderShownElsewhereNeedsOk();
    void screensPickChannelsOutsideEditMode();
    void screenButtonSwitchesAndReports();
    void deletion_data();
    void deletion();
    void textsAndDivisionsReachEveryMonitorOfADecoder();
};

void TestTVWallCanvas::drawingSnapsToTheGrid_data()
{
    QTest::addColumn<bool>("withFirst");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QList<QRect>>("monitors");

    // The first monitor spans 4 steps by 3 from (20, 20). Its size counts both border lines: 4 x
    // 20 + 1 = 81 by 3 x 20 + 1 = 61.
    const QRect first(20, 20, 81, 61);
    QTest::newRow("three steps") << false << true << QPoint(25, 25) << QPoint(105, 85) << QList<QRect>{first};
    // Two steps wide by three high yields no monitor, while three by three ("square") yields 61 x
    // 61.
    QTest::newRow("two steps wide") << false << true << QPoint(25, 25) << QPoint(75, 85) << QList<QRect>{};
    QTest::newRow("square") << false << true << QPoint(25, 25) << QPoint(85, 85)
                            << QList<QRect>{QRect(20, 20, 61, 61)};
    // A drag running right to left shows no band and draws nothing.
    QTest::newRow("dragged to the left") << false << true << QPoint(105, 25) << QPoint(45, 85) << QList<QRect>{};
    // Monitors may share a border line: the first ends at column 20 + 81 - 1 = 100, and the second
    // starts there.
    QTest::newRow("shares a border column")
        << true << true << QPoint(105, 25) << QPoint(185, 85) << QList<QRect>{first, QRect(100, 20, 81, 61)};
    // A press at x 85 starts at column 80, so the new monitor would cover columns 80 to 100 of the
    // first, 21 in all, and is refused.
    QTest::newRow("overlaps 21 columns") << true << true << QPoint(85, 25) << QPoint(185, 85) << QList<QRect>{first};
    QTest::newRow("outside edit mode") << false << false << QPoint(25, 25) << QPoint(105, 85) << QList<QRect>{};
}

void TestTVWallCanvas::drawingSnapsToTheGrid()
{
    QFETCH(bool, withFirst);
    QFETCH(bool, editable);
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(QList<QRect>, monitors);

    if (withFirst)
        QVERIFY(Draw(1, 1));
    m_wall->changeEditMode(editable);
    Press(Panel(), press);
    Move(Panel(), release);
    // The band shows only while it runs right and down from the pressed cell.
    QCOMPARE(Panel()->bandRect().isValid(), editable && release.x() > press.x());
    Release(Panel(), release);
    // The band is cleared on release whether or not a monitor was made.
    QVERIFY(Panel()->bandRect().isNull());
    QCOMPARE(Rects(Panel()), monitors);
    // Each monitor widget sits exactly on the bounding rectangle the panel recorded for it.
    for (CGridPanelItem *item : Panel()->items().keys())
        QCOMPARE(item->geometry(), Panel()->items().value(item).boundingRect());
}

void TestTVWallCanvas::movesSnapAndStayFree_data()
{
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QPoint>("at");

    // The rows fit a snap that drops the remainder of the grid step toward zero. 20 + 15 = 35
    // gives 20, 20 + 25 = 45 gives 40, and (20 - 55, 20 + 45) = (-35, 65) gives (-20, 60), so a
    // monitor may sit partly past the panel's left edge.
    QTest::newRow("15 right stays") << QPoint(15, 0) << QPoint(20, 20);
    QTest::newRow("25 right moves") << QPoint(25, 0) << QPoint(40, 20);
    QTest::newRow("past the left edge") << QPoint(-55, 45) << QPoint(-20, 60);
    // Moved 120 right, the monitor would cover 140 to 220 and cross the neighbour drawn from x
    // 200, so it returns to (20, 20).
    QTest::newRow("onto the neighbour") << QPoint(120, 0) << QPoint(20, 20);
}

void TestTVWallCanvas::movesSnapAndStayFree()
{
    QFETCH(QPoint, by);
    QFETCH(QPoint, at);

    CGridPanelItem *monitor = Draw(1, 1);
    QVERIFY(Draw(10, 1));
    // The grip is a point on the title label in monitor coordinates. Its panel position is fixed
    // before the press, so the move target does not shift as the monitor moves.
    const QPoint grip = monitor->titleLabel()->mapTo(monitor, QPoint(5, 5));
    const QPoint gripOnPanel = monitor->mapToParent(grip);
    Press(monitor, grip);
    // A press on the title selects the monitor, which shows its resize handles.
    QVERIFY(monitor->handle(4)->isVisible());
    Move(monitor, monitor->mapFromParent(gripOnPanel + by));
    Release(monitor, monitor->mapFromParent(gripOnPanel + by));
    QCOMPARE(monitor->pos(), at);
    QCOMPARE(Panel()->items().value(monitor).boundingRect().topLeft(), at);
}

void TestTVWallCanvas::resizeSnapsOrJumpsBack_data()
{
    QTest::addColumn<bool>("neighbour");
    QTest::addColumn<QRect>("result");

    // Dragging handle 4 by (98, 74) takes 81 x 61 to 179 x 135. On release the free row expects
    // 160 x 120, eight by six steps. With a neighbour drawn from x 160, the enlarged monitor would
    // overlap it, so it goes back to 81 x 61.
    QTest::newRow("free") << false << QRect(20, 20, 160, 120);
    QTest::newRow("overlapping") << true << QRect(20, 20, 81, 61);
}

void TestTVWallCanvas::resizeSnapsOrJumpsBack()
{
    QFETCH(bool, neighbour);
    QFETCH(QRect, result);

    CGridPanelItem *monitor = Draw(1, 1);
    if (neighbour)
        QVERIFY(Draw(8, 1));
    // Selecting the monitor shows its handles.
    QTest::mouseClick(monitor, Qt::LeftButton, Qt::NoModifier, monitor->titleLabel()->mapTo(monitor, QPoint(5, 5)));
    SizeHandleRect *corner = monitor->handle(4);
    QVERIFY(corner->isVisible());
    const QPoint g = corner->mapToGlobal(QPoint(5, 5));
    Press(corner, QPoint(5, 5));
    Move(corner, corner->mapFromGlobal(g + QPoint(98, 74)));
    QCOMPARE(monitor->size(), QSize(179, 135)); // live while dragged
    // While the drag runs, the panel still records the old rectangle; only the release updates it.
    QCOMPARE(Panel()->items().value(monitor).boundingRect(), QRect(20, 20, 81, 61));
    Release(corner, corner->mapFromGlobal(g + QPoint(98, 74)));
    QCOMPARE(monitor->geometry(), result);
    QCOMPARE(Panel()->items().value(monitor).boundingRect(), result);
}

void TestTVWallCanvas::freshMonitor()
{
    CGridPanelItem *monitor = Draw(1, 1);
    QVERIFY(monitor);
    // A new monitor shows the no-message text on one screen, has a disabled screen button and
    // decoder id 0, and keeps its handles hidden until selected.
    QCOMPARE(monitor->titleLabel()->text(), QStringLiteral("Monitor"));
    QCOMPARE(monitor->screen(0)->text(), Text("TVWall.NO Message"));
    QVERIFY(monitor->screen(0)->isVisible());
    QVERIFY(!monitor->screen(1)->isVisible());
    QCOMPARE(monitor->screenNum(), 1);
    QVERIFY(!monitor->screenButton()->isEnabled());
    QCOMPARE(monitor->decoderId(), 0ul);
    QVERIFY(!monitor->handle(4)->isVisible());
}

void TestTVWallCanvas::dropsTakeDecodersOnly_data()
{
    QTest::addColumn<QList<int>>("devices");
    QTest::addColumn<int>("division"); // of the first decoder; 0 logged out
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("screens");
    QTest::addColumn<bool>("buttonEnabled");
    QTest::addColumn<bool>("goneMeanwhile"); // removed from the data center while dragged

    const QString fresh = QStringLiteral("Monitor");
    // Any row that is not a decoder refuses the whole drop, even beside a decoder. A drop that is
    // taken names the monitor after the device, or after its address when it has no name.
    QTest::newRow("recorder") << QList<int>{kRecorder} << 0 << false << fresh << 1 << false << false;
    QTest::newRow("decoder and recorder") << QList<int>{kLobby, kRecorder} << 0 << false << fresh << 1 << false << false;
    QTest::newRow("unknown device") << QList<int>{kLobby} << 0 << false << fresh << 1 << false << true;
    // Logged out (division 0), the monitor still takes the decoder but gets one screen and a
    // disabled button. A division of 1 or 4 enables the button and sets that many screens, with
    // the button checked at 4.
    QTest::newRow("logged out") << QList<int>{kLobby} << 0 << true << QStringLiteral("Lobby") << 1 << false << false;
    QTest::newRow("four screens") << QList<int>{kLobby} << 4 << true << QStringLiteral("Lobby") << 4 << true << false;
    QTest::newRow("one screen") << QList<int>{kLobby} << 1 << true << QStringLiteral("Lobby") << 1 << true << false;
    QTest::newRow("no name") << QList<int>{kNameless} << 0 << true << QStringLiteral("10.0.0.9") << 1 << false
                             << false;
}

void TestTVWallCanvas::dropsTakeDecodersOnly()
{
    QFETCH(QList<int>, devices);
    QFETCH(int, division);
    QFETCH(bool, taken);
    QFETCH(QString, title);
    QFETCH(int, screens);
    QFETCH(bool, buttonEnabled);
    QFETCH(bool, goneMeanwhile);

    // The first device's logged-in state and division are set before the monitor is drawn and the
    // drop is made.
    SetLoggedIn(devices.first(), division);
    CGridPanelItem *monitor = Draw(1, 1);
    std::unique_ptr<QMimeData> data = DragRows(*m_decoders, devices);
    // The mime data already names the device when it is removed, so the drop has to notice that
    // the device is gone.
    if (goneMeanwhile)
        CDataCenter::GetInstance()->RemoveDevice(devices.first());
    QCOMPARE(DropOn(monitor, data.get()), taken);
    QCOMPARE(monitor->titleLabel()->text(), title);
    QCOMPARE(monitor->decoderId(), taken ? ulong(devices.first()) : 0ul);
    QCOMPARE(monitor->screenNum(), screens);
    QCOMPARE(monitor->screen(3)->isVisible(), screens == 4);
    QCOMPARE(monitor->screenButton()->isEnabled(), buttonEnabled);
    QCOMPARE(monitor->screenButton()->isChecked(), screens == 4);
    // A refused drop leaves no monitor registered for the decoder.
    QCOMPARE(m_wall->monitorOfDecoder(devices.first()), taken ? monitor : nullptr);

}

void TestTVWallCanvas::decoderShownElsewhereNeedsOk_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("OK moves it") << 1;
    QTest::newRow("Cancel keeps it") << 0;
}

void TestTVWallCanvas::decoderShownElsewhereNeedsOk()
{
    QFETCH(int, answer);
    // Prompts collects each prompt's text and title; the rows name 1 OK and 0 Cancel as the
    // answer.
    Prompts prompts(answer);
    CGridPanelItem *first = Draw(1, 1);
    CGridPanelItem *second = Draw(10, 1);
    QVERIFY(DropDecoder(first, {kLobby}));
    // The first drop of a decoder onto an empty monitor asks nothing.
    QVERIFY(prompts.texts.isEmpty());
    QVERIFY(DropDecoder(second, {kNameless}));

    // The drop succeeds only on OK. Then the first monitor reads "No Device" with id 0, and the
    // decoder the second monitor showed leaves the decoder table. Cancel leaves both monitors as
    // they were.
    QCOMPARE(DropDecoder(second, {kLobby}), answer == 1);
    QCOMPARE(prompts.texts, QStringList{Text("TVWall.This device has been occupied by other window!")});
    QCOMPARE(prompts.titles, QStringList{Text("Prompt")});
    if (answer == 1) {
        QCOMPARE(first->titleLabel()->text(), Text("TVWall.No Device"));
        QCOMPARE(first->decoderId(), 0ul);
        QCOMPARE(second->titleLabel()->text(), QStringLiteral("Lobby"));
        QCOMPARE(m_wall->monitorOfDecoder(kLobby), second);
        QVERIFY(!m_wall->decoderTable().contains(kNameless)); // the decoder it showed before
    } else {
        QCOMPARE(first->titleLabel()->text(), QStringLiteral("Lobby"));
        QCOMPARE(second->titleLabel()->text(), QStringLiteral("10.0.0.9"));
        QCOMPARE(m_wall->monitorOfDecoder(kLobby), first);
        QCOMPARE(m_wall->monitorOfDecoder(kNameless), second);
    }
    // Dropping a decoder on the monitor that shows it asks nothing.
    prompts.texts.clear();
    QVERIFY(DropDecoder(m_wall->monitorOfDecoder(kLobby), {kLobby}));
    QVERIFY(prompts.texts.isEmpty());
}

void TestTVWallCanvas::screensPickChannelsOutsideEditMode()
{
    // With a division of 4, the dropped decoder gives the 8 x 6 step monitor four screens, so
    // screen(2) exists.
    SetLoggedIn(kLobby, 4);
    CGridPanelItem *monitor = Draw(1, 1, 8, 6);
    QVERIFY(DropDecoder(monitor, {kLobby}));
    QSignalSpy focused(m_wall.get(), &CTVWall::channelFocused);

    // In edit mode a press on a screen starts a move and picks nothing.
    CMyLabel *screen = monitor->screen(2);
    const QPoint onPanel = screen->mapTo(Panel(), screen->rect().center());
    QTest::mousePress(screen, Qt::LeftButton, Qt::NoModifier, screen->rect().center());
    // The press goes to the screen, but the move and release go to the monitor in its own
    // coordinates. The 40 px are two grid steps, so the monitor moves from (20, 20) to (60, 20).
    Move(monitor, monitor->mapFromParent(onPanel + QPoint(40, 0)));
    Release(monitor, monitor->mapFromParent(onPanel + QPoint(40, 0)));
    QCOMPARE(monitor->pos(), QPoint(60, 20));
    QCOMPARE(focused.count(), 0);

    m_wall->changeEditMode(false);
    // Leaving edit mode hides the wall frame's handles.
    QVERIFY(!m_wall->wallFrame()->handle(4)->isVisible());
    QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, screen->rect().center());
    QCOMPARE(focused.count(), 1);
    // channelFocused carries the decoder id and the screen index. The picked screen takes focus
    // and a light green style, while screen 0 shows gray.
    QCOMPARE(focused.at(0), (QList<QVariant>{kLobby, 2}));
    QVERIFY(screen->hasFocus());
    QVERIFY(screen->styleSheet().contains(QStringLiteral("lightgreen")));
    QVERIFY(monitor->screen(0)->styleSheet().contains(QStringLiteral("gray")));
    // Outside edit mode nothing moves and no handle shows.
    Press(monitor->titleLabel(), QPoint(5, 5));
    Move(monitor, monitor->titleLabel()->mapTo(monitor, QPoint(45, 5)));
    Release(monitor, monitor->titleLabel()->mapTo(monitor, QPoint(45, 5)));
    QCOMPARE(monitor->pos(), QPoint(60, 20));
    QVERIFY(!monitor->handle(4)->isVisible());
}

void TestTVWallCanvas::screenButtonSwitchesAndReports()
{
    // With a division of 1 the monitor starts on one screen. Each click of the button toggles
    // between 1 and 4 and reports screenNumChanged with the decoder id as ulong and the new count.
    SetLoggedIn(kLobby, 1);
    CGridPanelItem *first = Draw(1, 1, 8, 6);
    CGridPanelItem *second = Draw(10, 1, 8, 6);
    QVERIFY(DropDecoder(first, {kLobby}));
    QSignalSpy switched(m_wall.get(), &CTVWall::screenNumChanged);
    first->screenButton()->click();
    QCOMPARE(first->screenNum(), 4);
    QVERIFY(first->screen(3)->isVisible());
    first->screenButton()->click();
    QCOMPARE(first->screenNum(), 1);
    QCOMPARE(switched.count(), 2);
    QCOMPARE(switched.at(0), (QList<QVariant>{QVariant::fromValue(ulong(kLobby)), 4}));
    QCOMPARE(switched.at(1), (QList<QVariant>{QVariant::fromValue(ulong(kLobby)), 1}));

    // A monitor whose decoder went elsewhere keeps its button; switching it
    // changes the screens and reports nothing.
    {
        // Prompts(1) answers OK, so the decoder moves to the second monitor; the object lives only
        // for this drop.
        Prompts ok(1);
        QVERIFY(DropDecoder(second, {kLobby}));
    }
    QVERIFY(first->screenButton()->isEnabled());
    first->screenButton()->click();
    QCOMPARE(first->screenNum(), 4);
    QCOMPARE(switched.count(), 2);
}

void TestTVWallCanvas::deletion_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("removed");

    // The Delete key removes the monitor both in and out of edit mode; the close button removes it
    // only in edit mode.
    QTest::newRow("Delete in edit mode") << true << true << true;
    QTest::newRow("Delete outside edit mode") << false << true << true;
    QTest::newRow("close button in edit mode") << true << false << true;
    QTest::newRow("close button outside edit mode") << false << false << false;
}

void TestTVWallCanvas::deletion()
{
    QFETCH(bool, editable);
    QFETCH(bool, byKey);
    QFETCH(bool, removed);

    CGridPanelItem *monitor = Draw(1, 1);
    QVERIFY(DropDecoder(monitor, {kLobby}));
    // The QPointer turns null once the monitor is destroyed, which lets the test see the deferred
    // deletion after Settle.
    QPointer<CGridPanelItem> watch(monitor);
    m_wall->changeEditMode(editable);
    if (byKey) {
        // The focused part of the monitor takes the key: the monitor in edit
        // mode, a screen outside it.
        QWidget *target = editable ? static_cast<QWidget *>(monitor) : monitor->screen(0);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key_Delete);
    } else {
        QTest::mouseClick(monitor->closeButton(), Qt::LeftButton);
    }
    // Gone from the panel and the decoder table at once, destroyed later.
    QCOMPARE(Panel()->items().contains(monitor), !removed);
    // Removing the monitor also frees its decoder, so monitorOfDecoder gives nullptr.
    QCOMPARE(m_wall->monitorOfDecoder(kLobby) == nullptr, removed);
    Settle();
    QCOMPARE(watch.isNull(), removed);
}

void TestTVWallCanvas::textsAndDivisionsReachEveryMonitorOfADecoder()
{
    // A layout file may give one decoder to two monitors.
    CGridPanelItem *first = Draw(1, 1, 8, 6);
    CGridPanelItem *second = Draw(10, 1, 8, 6);
    // setDecoder gives both monitors kLobby directly, without a drop.
    first->setDecoder(kLobby);
    second->setDecoder(kLobby);
    // Only screens 0 to 3 of a decoder some monitor shows take a message. Screen 3 gets "DVR1:3"
    // on both monitors, while index 4, index -1 and the other decoder leave every screen at the
    // no-message text.
    m_wall->setShowMessage(QStringLiteral("DVR1:3"), kLobby, 3);
    m_wall->setShowMessage(QStringLiteral("never"), kLobby, 4);
    m_wall->setShowMessage(QStringLiteral("never"), kLobby, -1);
    m_wall->setShowMessage(QStringLiteral("never"), kNameless, 0);
    for (CGridPanelItem *m : {first, second}) {
        QCOMPARE(m->screen(3)->text(), QStringLiteral("DVR1:3")); // kept while hidden
        for (int s = 0; s < 3; ++s)
            QCOMPARE(m->screen(s)->text(), Text("TVWall.NO Message"));
    }
    SetLoggedIn(kLobby, 4);
    // Without a count, changeScreenNum applies the division set for the decoder (4 here) to every
    // monitor showing it. The count 7 is neither 1 nor 4, and it leaves one screen with the button
    // disabled.
    m_wall->changeScreenNum(kLobby);
    QCOMPARE(first->screenNum(), 4);
    QCOMPARE(second->screenNum(), 4);
    QVERIFY(second->screen(3)->isVisible());
    m_wall->changeScreenNum(kLobby, 7);
    QCOMPARE(first->screenNum(), 1);
    QVERIFY(!first->screenButton()->isEnabled());
}

QTEST_MAIN(TestTVWallCanvas)
#include "tst_tvwallcanvas.moc"
