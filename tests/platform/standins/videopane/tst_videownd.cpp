// The video window library under QTest mouse events: splits, activation,
// gestures in each function mode, tool buttons, volume, what the setters
// show (without signals), and a pane's message fitted to the pane.
#include "platform/standins/videopane/VideoWndGrid.h"
#include "support/ShownText.h"
#include "support/TextContrast.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

// Drives a 64-pane live grid with mouse events and setters. Each test checks the signals emitted
// and the widget state that results.
class TestVideoWnd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void splits_data();
    void splits();
    void handlesOnlyForPanesAndStable();
    void activationAndClicks();
    void dragSwapsPanes();
    void doubleClickShowsPaneAlone();
    void ptzZones_data();
    void ptzZones();
    void ptzWheel();
    void regionZoom();
    void settersShowWithoutSignals();
    void toolButtonsAndVolume();
    void textsFromTheLanguageFile();
    void messageFitsThePane_data();
    void messageFitsThePane();
    void messageFollowsThePaneSize();

private:
    // Spies on every signal; Total() counts all emissions.
    struct Spies {
        // Spies on all ten signals, so a test can assert exactly which signals were emitted and
        // how often.
        explicit Spies(CVideoWnd *g)
            : active(g, &CVideoWnd::sig_activeWnd), button(g, &CVideoWnd::sig_OnWndBtnClick),
              right(g, &CVideoWnd::sig_OnRightMouseClick), dbl(g, &CVideoWnd::sig_DbClickWnd),
              ptz(g, &CVideoWnd::sig_SendPtzCommand), rect(g, &CVideoWnd::sig_RectanglePoint),
              region(g, &CVideoWnd::sig_SelectRegion), change(g, &CVideoWnd::sig_ChangeWnd),
              number(g, &CVideoWnd::sig_wndNumberChanged), voice(g, &CVideoWnd::sig_VoiceChanged)
        {
        }
        // Total() is 0 when a step emitted nothing. The split and setter tests use this to show
        // that changes made from code stay silent.
        int Total() const
        {
            return active.count() + button.count() + right.count() + dbl.count() + ptz.count() + rect.count()
                   + region.count() + change.count() + number.count() + voice.count();
        }
        QSignalSpy active, button, right, dbl, ptz, rect, region, change, number, voice;
    };
    // Gives the centre in the pane's own coordinates. This is the point most clicks use.
    QPoint Centre(int pane) const { return m_grid->GetHWND(pane)->rect().center(); }

    std::unique_ptr<CVideoWndGrid> m_grid;
};

void TestVideoWnd::init()
{
    // QSignalSpy can only record a Btn_type_EX argument, as in toolButtonsAndVolume, once that
    // type is registered.
    qRegisterMetaType<Btn_type_EX>();
    // Each test gets a fresh grid of 64 panes at 800x600 with 4 panes shown. Panes 0 to 3 are
    // therefore visible when a test starts.
    m_grid = std::make_unique<CVideoWndGrid>(nullptr, WND_TYPE_LIVE, 64);
    m_grid->resize(800, 600);
    m_grid->SetShowWndNo(4);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void TestVideoWnd::cleanup()
{
    m_grid.reset();
    // The language file is a setting of CVideoWnd shared by all grids, so it is reset here to keep
    // textsFromTheLanguageFile from affecting later tests.
    CVideoWnd::SetLanguageFile(QString());
}

void TestVideoWnd::splits_data()
{
    // Each row gives the split asked for, the number of panes actually shown, and the cells of the
    // first and last shown panes.
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QRect>("first");    // pane 0's cell
    QTest::addColumn<QRect>("last");     // the last shown pane's cell
    QTest::newRow("1") << 1 << 1 << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600);
    QTest::newRow("4") << 4 << 4 << QRect(0, 0, 400, 300) << QRect(400, 300, 400, 300);
    // With 6 panes, pane 0 spans two thirds of 800x600, which is 533x400 after rounding. The last
    // cell takes the rest of the width, 800-533 = 267.
    QTest::newRow("6") << 6 << 6 << QRect(0, 0, 533, 400) << QRect(533, 400, 267, 200);
    QTest::newRow("8") << 8 << 8 << QRect(0, 0, 600, 450) << QRect(600, 450, 200, 150);
    // With 9 panes, columns start at 0, 266 and 533, so the first cell is 266 wide and the last is
    // 800-533 = 267 wide.
    QTest::newRow("9") << 9 << 9 << QRect(0, 0, 266, 200) << QRect(533, 400, 267, 200);
    QTest::newRow("64") << 64 << 64 << QRect(0, 0, 100, 75) << QRect(700, 525, 100, 75);
    // Out-of-range requests are clamped into 1 to 64.
    QTest::newRow("0 counts as 1") << 0 << 1 << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600);
    QTest::newRow("100 counts as 64") << 100 << 64 << QRect(0, 0, 100, 75) << QRect(700, 525, 100, 75);
}

void TestVideoWnd::splits()
{
    QFETCH(int, asked);
    QFETCH(int, shown);
    QFETCH(QRect, first);
    QFETCH(QRect, last);
    Spies spies(m_grid.get());
    m_grid->SetShowWndNo(asked);
    QCOMPARE(m_grid->ShownCount(), shown);
    // Panes below the shown count are visible, and every other pane is hidden.
    for (int i = 0; i < 64; ++i) {
        QCOMPARE(m_grid->IsPaneVisible(i), i < shown);
        QCOMPARE(m_grid->PaneCell(i)->isVisible(), i < shown);
    }
    QCOMPARE(m_grid->PaneCell(0)->geometry(), first);
    QCOMPARE(m_grid->PaneCell(shown - 1)->geometry(), last);
    // Changing the split from code emits nothing.
    QCOMPARE(spies.Total(), 0);
}

void TestVideoWnd::handlesOnlyForPanesAndStable()
{
    // GetHWND() returns null for indexes outside 0 to 63.
    QVERIFY(!m_grid->GetHWND(-1));
    QVERIFY(!m_grid->GetHWND(64));
    QVERIFY(m_grid->GetHWND(63));
    const quintptr handle0 = m_grid->GetHWND(0)->NativeHandle();
    const quintptr handle40 = m_grid->GetHWND(40)->NativeHandle();
    QVERIFY(handle0 != 0 && handle40 != 0 && handle0 != handle40);
    // Moving through several splits must leave each pane with the same native handle, so the panes
    // themselves are kept rather than rebuilt.
    for (int split : {1, 64, 9, 6, 4})
        m_grid->SetShowWndNo(split);
    QCOMPARE(m_grid->GetHWND(0)->NativeHandle(), handle0);
    QCOMPARE(m_grid->GetHWND(40)->NativeHandle(), handle40);
}

void TestVideoWnd::activationAndClicks()
{
    Spies spies(m_grid.get());
    // Clicking a pane that is not active emits sig_activeWnd with its index, and it becomes the
    // active pane.
    QTest::mouseClick(m_grid->GetHWND(3), Qt::LeftButton, {}, Centre(3));
    QCOMPARE(spies.active.count(), 1);
    QCOMPARE(spies.active.at(0).at(0).toInt(), 3);
    QCOMPARE(m_grid->ActiveWnd(), 3);
    QTest::mouseClick(m_grid->GetHWND(3), Qt::LeftButton, {}, Centre(3));
    QCOMPARE(spies.active.count(), 1);   // already active

    // A right click reports the pane it was on and does not count as a drag or swap.
    QTest::mouseClick(m_grid->GetHWND(2), Qt::RightButton, {}, Centre(2));
    QCOMPARE(spies.right.count(), 1);
    QCOMPARE(spies.right.at(0).at(0).toInt(), 2);
    QCOMPARE(spies.change.count(), 0);

    // Setting the active pane reports nothing; a hidden pane is refused.
    spies.active.clear();
    m_grid->SetActiveWnd(1);
    QCOMPARE(m_grid->ActiveWnd(), 1);
    // Pane 10 is hidden in the 4-pane split, and -1 and 64 lie outside the grid, so all three
    // calls are ignored and pane 1 stays active.
    m_grid->SetActiveWnd(10);
    m_grid->SetActiveWnd(-1);
    m_grid->SetActiveWnd(64);
    QCOMPARE(m_grid->ActiveWnd(), 1);
    QCOMPARE(spies.active.count(), 0);
}

void TestVideoWnd::dragSwapsPanes()
{
    Spies spies(m_grid.get());
    // The press lands on pane 1 and the release on pane 2, which emits sig_ChangeWnd(1, 2).
    QTest::mousePress(m_grid->GetHWND(1), Qt::LeftButton, {}, Centre(1));
    QTest::mouseRelease(m_grid->GetHWND(2), Qt::LeftButton, {}, Centre(2));
    QCOMPARE(spies.change.count(), 1);
    QCOMPARE(spies.change.at(0).at(0).toInt(), 1);
    QCOMPARE(spies.change.at(0).at(1).toInt(), 2);
    // A release on the pane pressed swaps nothing.
    QTest::mouseClick(m_grid->GetHWND(2), Qt::LeftButton, {}, Centre(2));
    QCOMPARE(spies.change.count(), 1);
}

void TestVideoWnd::doubleClickShowsPaneAlone()
{
    Spies spies(m_grid.get());
    // A double click emits sig_DbClickWnd and also a split change to 1. The pane then fills the
    // whole grid.
    QTest::mouseDClick(m_grid->GetHWND(2), Qt::LeftButton, {}, Centre(2));
    QCOMPARE(spies.dbl.count(), 1);
    QCOMPARE(spies.dbl.at(0).at(0).toInt(), 2);
    QCOMPARE(spies.number.count(), 1);
    QCOMPARE(spies.number.at(0).at(0).toInt(), 1);
    QVERIFY(m_grid->IsPaneVisible(2));
    QVERIFY(!m_grid->IsPaneVisible(0));
    QCOMPARE(m_grid->PaneCell(2)->geometry(), QRect(0, 0, 800, 600));
    // A second double click brings back the split of 4 that was shown before.
    QTest::mouseDClick(m_grid->GetHWND(2), Qt::LeftButton, {}, Centre(2));
    QCOMPARE(spies.number.count(), 2);
    QCOMPARE(spies.number.at(1).at(0).toInt(), 4);
    QVERIFY(m_grid->IsPaneVisible(0));

    // In region-zoom mode the double click only reports itself.
    m_grid->SetFunctionParam(2, VIDEO_FUNCTION_ZOOM);
    QTest::mouseDClick(m_grid->GetHWND(2), Qt::LeftButton, {}, Centre(2));
    // This is the third double click overall, but the split count stays at 2 because region-zoom
    // mode only reports the click.
    QCOMPARE(spies.dbl.count(), 3);
    QCOMPARE(spies.number.count(), 2);
}

void TestVideoWnd::ptzZones_data()
{
    // The point is given as fractions of the pane's size. Values of 0.1 and 0.9 land in the edge
    // and corner zones, and 0.5 in the middle.
    QTest::addColumn<double>("fx");
    QTest::addColumn<double>("fy");
    QTest::addColumn<int>("command");
    QTest::newRow("up") << 0.5 << 0.1 << 1;
    QTest::newRow("down") << 0.5 << 0.9 << 2;
    QTest::newRow("left") << 0.1 << 0.5 << 3;
    QTest::newRow("right") << 0.9 << 0.5 << 4;
    QTest::newRow("up-left") << 0.1 << 0.1 << 5;
    QTest::newRow("down-left") << 0.1 << 0.9 << 6;
    QTest::newRow("up-right") << 0.9 << 0.1 << 7;
    QTest::newRow("down-right") << 0.9 << 0.9 << 8;
    QTest::newRow("centre") << 0.5 << 0.5 << 0;
}

void TestVideoWnd::ptzZones()
{
    QFETCH(double, fx);
    QFETCH(double, fy);
    QFETCH(int, command);
    m_grid->SetFunctionParam(3, VIDEO_FUNCTION_PTZ);
    CVideoPane *video = m_grid->GetHWND(3);
    // For example, at fx 0.1 on a 400x300 pane, x is int(40.0) = 40.
    const QPoint at(int(video->width() * fx), int(video->height() * fy));
    Spies spies(m_grid.get());
    QTest::mousePress(video, Qt::LeftButton, {}, at);
    // The centre zone emits nothing on either press or release.
    if (command == 0) {
        QCOMPARE(spies.ptz.count(), 0);
    } else {
        QCOMPARE(spies.ptz.count(), 1);
        // A press in a zone emits (pane, command, 0), and the release emits the same pane and
        // command with 1 as the last value.
        QCOMPARE(spies.ptz.at(0), (QList<QVariant>{3, command, 0}));
    }
    QTest::mouseRelease(video, Qt::LeftButton, {}, at);
    if (command == 0) {
        QCOMPARE(spies.ptz.count(), 0);
    } else {
        QCOMPARE(spies.ptz.count(), 2);
        QCOMPARE(spies.ptz.at(1), (QList<QVariant>{3, command, 1}));
    }
    QCOMPARE(spies.change.count(), 0);
}

void TestVideoWnd::ptzWheel()
{
    CVideoPane *video = m_grid->GetHWND(1);
    Spies spies(m_grid.get());
    auto wheel = [&](int delta) {
        // Builds a vertical wheel event at the pane's centre, with delta as its angle delta. It is
        // sent straight to the pane.
        QWheelEvent event(QPointF(Centre(1)), QPointF(video->mapToGlobal(Centre(1))), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(video, &event);
    };
    wheel(120);   // not in PTZ mode: nothing
    QCOMPARE(spies.ptz.count(), 0);
    m_grid->SetFunctionParam(1, VIDEO_FUNCTION_PTZ);
    wheel(120);
    wheel(-120);
    // Each wheel step emits a pair of signals, one with 0 and one with 1, using command 9 for a
    // positive delta and 10 for a negative one.
    QCOMPARE(spies.ptz.count(), 4);
    QCOMPARE(spies.ptz.at(0), (QList<QVariant>{1, 9, 0}));
    QCOMPARE(spies.ptz.at(1), (QList<QVariant>{1, 9, 1}));
    QCOMPARE(spies.ptz.at(2), (QList<QVariant>{1, 10, 0}));
    QCOMPARE(spies.ptz.at(3), (QList<QVariant>{1, 10, 1}));
}

void TestVideoWnd::regionZoom()
{
    m_grid->SetFunctionParam(0, VIDEO_FUNCTION_ZOOM);
    CVideoPane *video = m_grid->GetHWND(0);
    Spies spies(m_grid.get());
    QTest::mousePress(video, Qt::LeftButton, {}, QPoint(200, 150));
    // This is a move with the left button held. It must be built by hand, because QTest::mouseMove
    // sends no buttons.
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 100), QPointF(video->mapToGlobal(QPoint(120, 100))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(video, &move);
    QTest::mouseRelease(video, Qt::LeftButton, {}, QPoint(50, 40));
    QVERIFY(spies.rect.count() >= 1);
    // sig_RectanglePoint carries the press point and the current move point, so its last emission
    // holds (200,150) and (120,100).
    const QList<QVariant> moved = spies.rect.last();
    QCOMPARE(moved.at(0).toInt(), 0);
    QCOMPARE(moved.at(1).toPoint(), QPoint(200, 150));
    QCOMPARE(moved.at(2).toPoint(), QPoint(120, 100));
    QCOMPARE(spies.region.count(), 1);
    const QList<QVariant> region = spies.region.at(0);
    QCOMPARE(region.at(0).toInt(), 0);
    // sig_SelectRegion carries the press point and the release point as they are, not sorted, so
    // the start can lie to the right of the end.
    QCOMPARE(region.at(1).toPoint(), QPoint(200, 150));
    QCOMPARE(region.at(2).toPoint(), QPoint(50, 40));
    QVERIFY(region.at(1).toPoint().x() > region.at(2).toPoint().x());
    QCOMPARE(spies.change.count(), 0);
    QCOMPARE(spies.ptz.count(), 0);
}

void TestVideoWnd::settersShowWithoutSignals()
{
    Spies spies(m_grid.get());
    // Every setter below changes only what is shown. The final Total() check holds them all to
    // emitting nothing.
    m_grid->SetTitle(2, QStringLiteral("Gate - 3"));
    QCOMPARE(m_grid->PaneCell(2)->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Gate - 3"));
    m_grid->SetMessage(2, QStringLiteral("Connecting"));
    QLabel *message = m_grid->GetHWND(2)->findChild<QLabel *>(QStringLiteral("message"));
    QVERIFY(message->isVisible());
    QCOMPARE(message->text(), QStringLiteral("Connecting"));
    // An empty message hides the label and leaves Message() empty.
    m_grid->SetMessage(2, QString());
    QVERIFY(!message->isVisible());
    QVERIFY(m_grid->Message(2).isEmpty());

    m_grid->SetWndBtnState(2, BTN_RECORD, 1);
    // A state of -1 disables the button, and WndBtnState reports -1 back.
    m_grid->SetWndBtnState(2, BTN_SOUND, -1);
    QVERIFY(m_grid->PaneButton(2, BTN_RECORD)->isChecked());
    QVERIFY(!m_grid->PaneButton(2, BTN_SOUND)->isEnabled());
    QCOMPARE(m_grid->WndBtnState(2, BTN_SOUND), -1);

    m_grid->SetFunctionParam(2, VIDEO_FUNCTION_ZOOM);
    QLabel *mode = m_grid->PaneCell(2)->findChild<QLabel *>(QStringLiteral("mode"));
    QVERIFY(!mode->text().isEmpty());
    QCOMPARE(m_grid->GetHWND(2)->cursor().shape(), Qt::CrossCursor);
    m_grid->SetFunctionParam(2, VIDEO_FUNCTION_PTZ);
    QCOMPARE(m_grid->GetHWND(2)->cursor().shape(), Qt::PointingHandCursor);
    m_grid->SetVoiceValue(2, 7);
    QCOMPARE(m_grid->VoiceValue(2), 7);
    // A pane index of -1 sets the volume of every pane, as panes 0 and 63 both show.
    m_grid->SetVoiceValue(-1, 3);
    QCOMPARE(m_grid->VoiceValue(0), 3);
    QCOMPARE(m_grid->VoiceValue(63), 3);

    // Indexes outside the grid change nothing.
    for (int bad : {-2, 64, 1000}) {
        m_grid->SetTitle(bad, QStringLiteral("x"));
        m_grid->SetMessage(bad, QStringLiteral("x"));
        m_grid->SetWndBtnState(bad, BTN_RECORD, 1);
        m_grid->SetVoiceValue(bad, 5);
        m_grid->SetFunctionParam(bad, 1);
        m_grid->ResetWnd(bad);
    }
    m_grid->SetVoiceValue(-1, 3);

    m_grid->SetMessage(2, QStringLiteral("Lost"));
    // ResetWnd clears the title, the message, the tool tip and both button states, and it puts the
    // function mode back to none.
    m_grid->ResetWnd(2);
    QVERIFY(m_grid->Title(2).isEmpty());
    QVERIFY(m_grid->Message(2).isEmpty() && !message->isVisible() && m_grid->GetHWND(2)->toolTip().isEmpty());
    QCOMPARE(m_grid->WndBtnState(2, BTN_RECORD), 0);
    QCOMPARE(m_grid->WndBtnState(2, BTN_SOUND), 0);
    QCOMPARE(m_grid->FunctionMode(2), int(VIDEO_FUNCTION_NONE));
    QVERIFY(mode->text().isEmpty());
    QCOMPARE(spies.Total(), 0);
}

void TestVideoWnd::toolButtonsAndVolume()
{
    m_grid->SetActiveWnd(1);
    // Pane buttons stay disabled until SetToolBtnEnable, and it enables only the buttons of the
    // active pane.
    QVERIFY(!m_grid->PaneButton(1, BTN_RECORD)->isEnabled());   // no video yet
    m_grid->SetToolBtnEnable(true, false);
    QVERIFY(m_grid->PaneButton(1, BTN_RECORD)->isEnabled());
    QVERIFY(!m_grid->PaneButton(0, BTN_RECORD)->isEnabled());   // only the active pane's
    Spies spies(m_grid.get());
    QTest::mouseClick(m_grid->PaneButton(1, BTN_RECORD), Qt::LeftButton);
    // Once the owner marks recording as on, the next click on the same button reports
    // BTN_STOP_RECORD instead of BTN_RECORD.
    m_grid->SetWndBtnState(1, BTN_RECORD, 1);
    QTest::mouseClick(m_grid->PaneButton(1, BTN_RECORD), Qt::LeftButton);
    QTest::mouseClick(m_grid->PaneButton(1, BTN_SNAPSHOT), Qt::LeftButton);
    QTest::mouseClick(m_grid->PaneButton(1, BTN_SOUND), Qt::LeftButton);
    QTest::mouseClick(m_grid->PaneButton(1, BTN_CLOSE), Qt::LeftButton);
    QCOMPARE(spies.button.count(), 5);
    const QList<Btn_type_EX> expected{BTN_RECORD, BTN_STOP_RECORD, BTN_SNAPSHOT, BTN_SOUND, BTN_CLOSE};
    for (int i = 0; i < 5; ++i) {
        // Every click reports pane 1 together with the button type expected.
        QCOMPARE(spies.button.at(i).at(0).toInt(), 1);
        QCOMPARE(spies.button.at(i).at(1).value<Btn_type_EX>(), expected.at(i));
    }
    // The owner sets the states: a click alone does not turn sound on.
    QVERIFY(!m_grid->PaneButton(1, BTN_SOUND)->isChecked());
    QCOMPARE(spies.active.count(), 0);

    QSlider *volume = m_grid->PaneVolume(1);
    // One single step moves the volume to 1 and emits (1, 1). Jumping to the maximum then emits
    // (1, 10).
    volume->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(spies.voice.count(), 1);
    QCOMPARE(spies.voice.at(0), (QList<QVariant>{1, 1}));
    volume->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(spies.voice.last(), (QList<QVariant>{1, 10}));
    // SetVoiceValue clamps 20 down to 10 without emitting, so the count stays at the two emissions
    // from the slider.
    m_grid->SetVoiceValue(1, 20);    // kept within 0-10, no signal
    QCOMPARE(m_grid->VoiceValue(1), 10);
    QCOMPARE(spies.voice.count(), 2);
}

void TestVideoWnd::textsFromTheLanguageFile()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("English.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file defines only VideoWnd.Record. The close button, which has no entry, shows its key
    // as its tool tip.
    file.write("[Info]\nLanguage=English\n[String]\nVideoWnd.Record=Record video\n");
    file.close();
    CVideoWnd::SetLanguageFile(file.fileName());
    // This grid is built after the language file is set. It has 9 panes.
    CVideoWndGrid grid(nullptr, WND_TYPE_ALARM, 9);
    QCOMPARE(grid.Count(), 9);
    QCOMPARE(grid.PaneButton(0, BTN_RECORD)->toolTip(), QStringLiteral("Record video"));
    QCOMPARE(grid.PaneButton(0, BTN_CLOSE)->toolTip(), QStringLiteral("VideoWnd.Close"));
}

namespace {

// The live grid's size in the main window at its default size.
const QSize kDefaultLiveGrid(742, 610);
// The folder is long enough that the snapshot message has to be shortened in the smaller panes.
const QString kLongFolder =
    QStringLiteral("/home/operator/surveillance/central-management-client/build/User/admin/ManualRecord");

// What a tool tip shows, as plain text.
QString ShownTip(const QString &tip)
{
    // Tips are compared as Qt::AutoText would render them. For the markup-like row, the tip must
    // therefore show its tags as plain text.
    return showntext::Rendered(tip, Qt::AutoText);
}

} // namespace

void TestVideoWnd::messageFitsThePane_data()
{
    QTest::addColumn<int>("split");
    QTest::addColumn<QString>("text");
    // When this list is not empty, the text was shortened. Each part listed must survive, and an
    // ellipsis must appear.
    QTest::addColumn<QStringList>("shown");   // parts the pane shows as they stand; empty: the whole text
    const QString snapshot = QStringLiteral("The snapshot could not be taken: Not a directory (the folder \"%1\" cannot be written)")
                                 .arg(kLongFolder);
    QTest::newRow("a short message") << 4 << QStringLiteral("Connecting") << QStringList();
    QTest::newRow("a sentence over lines") << 4
        << QStringLiteral("The recording could not be started: There is not enough disk space! Free some space or choose another folder.")
        << QStringList();
    // The reason first, then the folder shortened in the middle: its start
    // and its own name stay.
    QTest::newRow("a failed snapshot, 4 windows")
        << 4 << snapshot
        << QStringList{QStringLiteral("The snapshot could not be taken: Not a directory"), QStringLiteral("\"/home/"),
                       QStringLiteral("/ManualRecord\""), QStringLiteral("cannot be written")};
    QTest::newRow("a failed snapshot, 9 windows")
        << 9 << snapshot << QStringList{QStringLiteral("Not a directory"), QStringLiteral("/ManualRecord\"")};
    // In a 64-pane split, only the first word is left readable.
    QTest::newRow("a failed snapshot, 64 windows") << 64 << snapshot << QStringList{QStringLiteral("The")};
    QTest::newRow("a name that looks like markup") << 4 << QStringLiteral("<b>Gate</b> & <i>Yard</i>: connection lost")
                                                   << QStringList();
}

void TestVideoWnd::messageFitsThePane()
{
    QFETCH(int, split);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    m_grid->resize(kDefaultLiveGrid);
    m_grid->SetShowWndNo(split);
    // The message goes on the last shown pane, which is index split-1.
    const int pane = split - 1;
    CVideoPane *video = m_grid->GetHWND(pane);
    // A bright picture under the message.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(128, 180, 255));
    video->SetFrameImage(picture);
    m_grid->SetMessage(pane, text);
    // Processes pending events so that the label's size and wrapping are up to date before they
    // are measured.
    QCoreApplication::processEvents();

    auto *label = video->findChild<QLabel *>(QStringLiteral("message"));
    QVERIFY(label && label->isVisible());
    QCOMPARE(m_grid->Message(pane), text);
    // The box lies inside the video, every line within the box.
    QVERIFY2(video->rect().contains(label->geometry()),
             qPrintable(QStringLiteral("box %1,%2 %3x%4 in a video of %5x%6")
                            .arg(label->x()).arg(label->y()).arg(label->width()).arg(label->height())
                            .arg(video->width()).arg(video->height())));
    const QFontMetrics fm = label->fontMetrics();
    // The label wraps the text by putting newlines into it. Each line must fit the label's width,
    // and all lines together must fit its height.
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    for (const QString &line : lines)
        QVERIFY2(fm.horizontalAdvance(line) <= label->contentsRect().width(),
                 qPrintable(QStringLiteral("\"%1\" is %2 px wide in %3 px").arg(line).arg(fm.horizontalAdvance(line))
                                .arg(label->contentsRect().width())));
    QVERIFY(lines.size() * fm.lineSpacing() <= label->contentsRect().height());
    const QString joined = lines.join(QLatin1Char(' '));
    if (shown.isEmpty()) {
        // When nothing is shortened, the lines joined with spaces must equal the text with its
        // whitespace collapsed.
        QCOMPARE(joined, text.simplified());
    } else {
        for (const QString &part : shown)
            QVERIFY2(joined.contains(part), qPrintable(QStringLiteral("\"%1\" not in \"%2\"").arg(part, joined)));
        // U+2026, the ellipsis character, marks where the text was cut.
        QVERIFY(joined.contains(QChar(0x2026)));
    }

    // The whole text is the pane's tool tip, and pointing at the message
    // shows it.
    QCOMPARE(ShownTip(video->toolTip()), text);
    // The tool-tip event goes to whatever widget is under the label's centre, so the tip has to
    // appear when the pointer is over the message.
    const QPoint at = label->mapTo(m_grid.get(), label->rect().center());
    QWidget *under = m_grid->childAt(at);
    QVERIFY(under);
    const QPoint local = under->mapFrom(m_grid.get(), at);
    QHelpEvent help(QEvent::ToolTip, local, under->mapToGlobal(local));
    QCoreApplication::sendEvent(under, &help);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(ShownTip(QToolTip::text()), text);
    QToolTip::hideText();

    // Readable on the picture.
    const QImage drawn = video->grab().toImage();
    // Measures the contrast within the label's box on the grabbed pane, with the bright picture
    // drawn underneath.
    const double contrast = contrasttest::TextContrast(drawn, label->geometry());
    QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("contrast %1:1").arg(contrast)));

    // Cleared: no box, no tool tip.
    m_grid->SetMessage(pane, QString());
    QVERIFY(!label->isVisible());
    QVERIFY(video->toolTip().isEmpty());
}

// A message given to a hidden pane fits it once the split shows it; it shows
// whole once the pane is shown alone, and fits again when the split comes
// back.
void TestVideoWnd::messageFollowsThePaneSize()
{
    const QString text = QStringLiteral("The recording could not be started: Permission denied (the folder "
                                        "\"/srv/client/User/admin/ManualRecord\" cannot be written)");
    m_grid->resize(kDefaultLiveGrid);
    m_grid->SetShowWndNo(4);
    // Pane 5 is hidden in the 4-pane split when its message is set. The split of 16 then shows it
    // at its small cell size.
    m_grid->SetMessage(5, text);
    m_grid->SetShowWndNo(16);
    auto *label = m_grid->GetHWND(5)->findChild<QLabel *>(QStringLiteral("message"));
    QVERIFY(label->isVisible() && m_grid->GetHWND(5)->rect().contains(label->geometry()));
    for (const QString &line : label->text().split(QLatin1Char('\n')))
        QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
    // In a 16-pane cell, the message is shortened.
    QVERIFY(label->text().contains(QChar(0x2026)));
    const QSize small = label->size();
    // Double-clicking shows pane 5 alone. The message must then show in full, with its lines
    // joined back into the original text.
    QTest::mouseDClick(m_grid->GetHWND(5), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QVERIFY(m_grid->IsPaneVisible(5) && !m_grid->IsPaneVisible(0));
    QCOMPARE(label->text().split(QLatin1Char('\n')).join(QLatin1Char(' ')), text);
    QVERIFY(m_grid->GetHWND(5)->rect().contains(label->geometry()));
    QTest::mouseDClick(m_grid->GetHWND(5), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(m_grid->ShownCount(), 16);
    // Once the split of 16 is back, the label returns to exactly its earlier size, while Message()
    // still holds the full text.
    QCOMPARE(label->size(), small);
    QCOMPARE(m_grid->Message(5), text);
}

QTEST_MAIN(TestVideoWnd)
#include "tst_videownd.moc"
