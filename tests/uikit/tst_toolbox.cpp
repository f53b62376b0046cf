/*
 * Tests the toolbox widgets: headers that report presses, a box that keeps at most one section
 * open, titles drawn either from a picture or as plain text with a fold arrow, and panels that
 * fold a body under a title. Each test builds its widgets directly, drives them with synthetic
 * mouse events from Press, and checks visibility, checked state, style sheets and the signals
 * caught by QSignalSpy. BlackAt grabs a widget's rendering to probe where the arrow is drawn. The
 * CAppContext singleton that the tests query is destroyed once, after the last test.
 */
#include "core/appcontext/AppContext.h"
#include "uikit/ToolBox.h"

#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Sends the event with sendEvent, so the widget's handler has run before this returns. Both the
// event's button and its held buttons are `button`, so a release still reports that button as
// held. The default is a left press; passing MouseButtonDblClick gives a double-click.
void Press(QWidget *w, QEvent::Type type = QEvent::MouseButtonPress, Qt::MouseButton button = Qt::LeftButton)
{
    // The global position is mapped from the widget, so handlers that read either coordinate see
    // the same point.
    QMouseEvent e(type, QPointF(5, 5), w->mapToGlobal(QPoint(5, 5)), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Whether the pixel at (x, y) of the widget's rendering is black.
bool BlackAt(QWidget *w, int x, int y)
{
    // grab() renders the widget as it paints now, so the probe follows its style sheet and checked
    // state.
    const QImage img = w->grab().toImage();
    return QColor(img.pixel(x, y)) == QColor(Qt::black);
}

} // namespace

class TestToolBox : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { CAppContext::DestroyInstance(); }
    void headerTakesTheSkin();
    void oneSectionOpenAtATime();
    void negativeIndexClosesThePage();
    void foreignWidgetIsIgnored();
    void plainTitleArrow();
    void pictureTitle();
    void titleClickTogglesTheBody();
    void doubleClickTogglesTwice();
    void pinnedPanelStaysOpen();
    void replacingTitleAndBody();
};

void TestToolBox::headerTakesTheSkin()
{
    QWidget page;
    CToolBoxItem item(QStringLiteral("Storage plan"), &page, 1);
    QCOMPARE(item.TextStart(), 20); // ItemTitle_type1/fontStart of the default skin
    QCOMPARE(item.NormalColor(), qRgb(52, 73, 94));
    QCOMPARE(item.CheckedColor(), qRgb(30, 132, 73));
    QVERIFY(item.isCheckable());
    QCOMPARE(item.focusPolicy(), Qt::NoFocus);
    QVERIFY(item.styleSheet().contains(QStringLiteral("item_title1_checked.png")));
    // A left press only reports the header; it does not toggle itself.
    QSignalSpy pressed(&item, &CToolBoxItem::pressed);
    // The header emits pressed with itself as the argument and leaves toggling to whatever owns
    // it.
    Press(&item);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.at(0).at(0).value<QWidget *>(), &item);
    QVERIFY(!item.isChecked());
}

void TestToolBox::oneSectionOpenAtATime()
{
    CMyToolBox box;
    QWidget *pages[3];
    for (int i = 0; i < 3; ++i) {
        pages[i] = new QWidget;
        box.AddItem(QStringLiteral("Section %1").arg(i), pages[i], 0);
    }
    box.show();
    for (QWidget *page : pages)
        QVERIFY(page->isHidden());
    // A CurrentIndex of -1 means no section is open; pages passed to AddItem start hidden.
    QCOMPARE(box.CurrentIndex(), -1);

    // qOverload picks between the QWidget* and int forms of each signal. The changing signals
    // carry the section being left and the changed signals carry the one being opened.
    QSignalSpy changingPage(&box, qOverload<QWidget *>(&CMyToolBox::currentItemChanging));
    QSignalSpy changingIndex(&box, qOverload<int>(&CMyToolBox::currentItemChanging));
    QSignalSpy changedPage(&box, qOverload<QWidget *>(&CMyToolBox::currentItemChanged));
    QSignalSpy changedIndex(&box, qOverload<int>(&CMyToolBox::currentItemChanged));

    // Nothing was open, so changing reports nullptr and -1, while changed reports pages[1] and 1.
    Press(box.Item(1));
    QCOMPARE(box.CurrentIndex(), 1);
    QVERIFY(pages[1]->isVisible());
    QVERIFY(box.Item(1)->isChecked());
    QVERIFY(box.Item(1)->font().bold());
    QCOMPARE(changingPage.at(0).at(0).value<QWidget *>(), nullptr);
    QCOMPARE(changingIndex.at(0).at(0).toInt(), -1);
    QCOMPARE(changedPage.at(0).at(0).value<QWidget *>(), pages[1]);
    QCOMPARE(changedIndex.at(0).at(0).toInt(), 1);

    // Opening section 2 hides page 1 and clears its check and bold font; changing reports the
    // previous index, 1.
    Press(box.Item(2));
    QVERIFY(pages[1]->isHidden());
    QVERIFY(pages[2]->isVisible());
    QVERIFY(!box.Item(1)->isChecked());
    QVERIFY(!box.Item(1)->font().bold());
    QCOMPARE(changingPage.at(1).at(0).value<QWidget *>(), pages[1]);
    QCOMPARE(changingIndex.at(1).at(0).toInt(), 1);
    QCOMPARE(changedIndex.at(1).at(0).toInt(), 2);

    // The current header again: the same steps and all four signals.
    Press(box.Item(2));
    QVERIFY(pages[2]->isVisible());
    // Three presses give three changing signals, the last one leaving and entering index 2.
    QCOMPARE(changingPage.count(), 3);
    QCOMPARE(changingIndex.at(2).at(0).toInt(), 2);
    QCOMPARE(changedIndex.at(2).at(0).toInt(), 2);
    QCOMPARE(box.SyncCurrentPage(), pages[2]);
}

void TestToolBox::negativeIndexClosesThePage()
{
    CMyToolBox box;
    QWidget *a = new QWidget;
    QWidget *b = new QWidget;
    box.AddItem(QStringLiteral("A"), a);
    box.AddItem(QStringLiteral("B"), b);
    box.show();
    // Opens B so the -1 calls below have a page to close.
    box.setCurrentItem(1);
    QVERIFY(b->isVisible());
    QSignalSpy changed(&box, qOverload<int>(&CMyToolBox::currentItemChanged));
    // -1 hides the page and unchecks its header, but CurrentIndex stays 1 and no changed signal
    // fires. A second -1 changes nothing.
    box.setCurrentItem(-1);
    QVERIFY(b->isHidden());
    QVERIFY(!box.Item(1)->isChecked());
    QCOMPARE(box.CurrentIndex(), 1);
    box.setCurrentItem(-1);
    QCOMPARE(box.CurrentIndex(), 1);
    QCOMPARE(changed.count(), 0);
    box.setCurrentItem(7); // beyond the headers: nothing
    QCOMPARE(box.CurrentIndex(), 1);
}

void TestToolBox::foreignWidgetIsIgnored()
{
    CMyToolBox box;
    box.AddItem(QStringLiteral("A"), new QWidget);
    QSignalSpy changing(&box, qOverload<int>(&CMyToolBox::currentItemChanging));
    QWidget stranger;
    // A header that belongs to no box and a plain widget are both unknown to this box, so neither
    // starts a change.
    CToolBoxItem otherHeader(QStringLiteral("X"), nullptr, 0);
    box.setCurrentItem(&stranger);
    box.setCurrentItem(&otherHeader);
    QCOMPARE(changing.count(), 0);
    QCOMPARE(box.CurrentIndex(), -1);
}

// The plain title's arrow points right while collapsed and down while open.
void TestToolBox::plainTitleArrow()
{
    // Mode 1 is the plain title, fixed at 20 pixels high.
    CEladticTitle title(QStringLiteral("Tools"), 1);
    QCOMPARE(title.objectName(), QStringLiteral("title"));
    QCOMPARE(title.height(), 20);
    QCOMPARE(title.maximumHeight(), 20);
    title.resize(120, 20);
    const int w = title.width();
    // (w-14, 6) lies only in the right-pointing triangle, (w-15, 8) only in
    // the downward one.
    QVERIFY(BlackAt(&title, w - 14, 6));
    QVERIFY(!BlackAt(&title, w - 15, 8));
    // setChecked emits checked once and repaints the arrow pointing down.
    QSignalSpy checked(&title, &CEladticTitle::checked);
    title.setChecked(true);
    QCOMPARE(checked.count(), 1);
    QVERIFY(!BlackAt(&title, w - 14, 6));
    QVERIFY(BlackAt(&title, w - 15, 8));
}

void TestToolBox::pictureTitle()
{
    // The mode-0 title takes its maximum height from this picture; the check that follows rules
    // out a missing file, whose null pixmap would have height 0.
    const QString picture = CAppContext::Instance()->GetIconPath(QStringLiteral("eladtic"), QStringLiteral("MainWnd"));
    CEladticTitle title(QStringLiteral("Device List"), 0);
    QCOMPARE(title.maximumHeight(), QPixmap(picture).height());
    QVERIFY(title.maximumHeight() > 0);
    // No background picture until the first setChecked; no arrow at all.
    QVERIFY(!title.styleSheet().contains(QStringLiteral("background-image")));
    title.setChecked(true);
    QVERIFY(title.styleSheet().contains(QStringLiteral("eladticck.png")));
    title.setChecked(false);
    QVERIFY(title.styleSheet().contains(QStringLiteral("eladtic.png")));
    title.resize(120, title.maximumHeight());
    // Clearing the style sheet removes the background picture, so the probe sees only what the
    // title paints itself; no black pixel means no arrow.
    title.setStyleSheet(QString());
    QVERIFY(!BlackAt(&title, title.width() - 14, 6));

    // SetText makes it a plain title as wide as its text and the fold
    // arrow's room, so the arrow stays clear of the text.
    title.SetText(QStringLiteral("Device List"));
    QCOMPARE(title.Mode(), 1);
    QVERIFY(title.TextLabel()->font().bold());
    QCOMPARE(title.maximumWidth(), title.minimumWidth());
    title.show();
    QVERIFY(QTest::qWaitForWindowExposed(&title));
    const QLabel *text = title.TextLabel();
    // The 16 pixels at the right edge stay free for the arrow.
    QVERIFY(text->x() + text->fontMetrics().horizontalAdvance(text->text()) < title.width() - 16);
}

void TestToolBox::titleClickTogglesTheBody()
{
    CElasticWnd panel;
    CEladticTitle *title = new CEladticTitle(QStringLiteral("PTZ Control"), 1);
    QWidget *body = new QWidget;
    panel.SetTitleWidget(title, true);
    panel.SetBodyWidget(body);
    // Collapsed before the first show, so the body starts hidden.
    panel.SetExpanded(false);
    panel.show();
    QVERIFY(body->isHidden());

    QSignalSpy expanded(&panel, &CElasticWnd::expanded);
    QSignalSpy active(&panel, &CElasticWnd::sig_activeWidget);
    QSignalSpy clicked(title, &CEladticTitle::clicked);
    // One left press expands the panel. expanded fires with the panel as its argument,
    // sig_activeWidget fires on each toggle, and the title emits clicked.
    Press(title);
    QVERIFY(body->isVisible());
    QVERIFY(panel.IsExpanded());
    QVERIFY(title->IsChecked()); // the title flips itself in step
    QCOMPARE(expanded.count(), 1);
    QCOMPARE(expanded.at(0).at(0).value<QWidget *>(), &panel);
    QCOMPARE(active.count(), 1);
    QCOMPARE(clicked.count(), 1);

    // Collapsing does not emit expanded again, so it stays at 1, while sig_activeWidget reaches 2.
    Press(title);
    QVERIFY(body->isHidden());
    QVERIFY(!title->IsChecked());
    QCOMPARE(expanded.count(), 1);
    QCOMPARE(active.count(), 2);

    // A right press does nothing.
    Press(title, QEvent::MouseButtonPress, Qt::RightButton);
    QVERIFY(body->isHidden());
    QCOMPARE(active.count(), 2);
}

void TestToolBox::doubleClickTogglesTwice()
{
    CElasticWnd panel;
    CEladticTitle *title = new CEladticTitle(QStringLiteral("Tools"), 0);
    QWidget *body = new QWidget;
    panel.SetTitleWidget(title, true);
    panel.SetBodyWidget(body);
    panel.SetExpanded(true);
    panel.show();
    QVERIFY(title->styleSheet().contains(QStringLiteral("eladticck.png")));
    QSignalSpy checked(title, &CEladticTitle::checked);
    Press(title);
    // The press and the double-click each toggle, so the panel ends expanded, as it began, and
    // checked fires twice.
    Press(title, QEvent::MouseButtonDblClick);
    QVERIFY(body->isVisible());
    QVERIFY(panel.IsExpanded());
    QVERIFY(title->IsChecked());
    // The picture followed both toggles.
    QCOMPARE(checked.count(), 2);
    QVERIFY(title->styleSheet().contains(QStringLiteral("eladticck.png")));
}

void TestToolBox::pinnedPanelStaysOpen()
{
    CElasticWnd panel;
    CEladticTitle *title = new CEladticTitle(QStringLiteral("Screen division"), 1);
    QWidget *body = new QWidget;
    panel.SetTitleWidget(title, true);
    panel.SetBodyWidget(body);
    panel.SetExpanded(false);
    // Always-expanded overrides the earlier collapse and makes the title unclickable. Presses
    // still emit sig_activeWidget, two here, but the body stays open.
    panel.SetAlwaysExpanded(true);
    panel.show();
    QVERIFY(body->isVisible());
    QVERIFY(title->IsChecked());
    QVERIFY(!title->IsClickable());
    QSignalSpy active(&panel, &CElasticWnd::sig_activeWidget);
    Press(title);
    Press(title);
    QVERIFY(body->isVisible());
    QVERIFY(title->IsChecked());
    QCOMPARE(active.count(), 2);
}

void TestToolBox::replacingTitleAndBody()
{
    CElasticWnd panel;
    // QPointer becomes null when its widget is deleted, which shows whether the panel destroyed a
    // replaced widget.
    QPointer<QWidget> oldTitle = new QLabel(QStringLiteral("old"));
    QPointer<QWidget> oldBody = new QWidget;
    panel.SetTitleWidget(oldTitle, false);
    panel.SetBodyWidget(oldBody);
    panel.show();

    // The same widgets again: kept, not deleted.
    panel.SetTitleWidget(oldTitle, false);
    panel.SetBodyWidget(oldBody);
    QVERIFY(!oldTitle.isNull());
    QVERIFY(!oldBody.isNull());

    QWidget *body = new QWidget;
    body->hide();
    // A different body replaces the old one and deletes it.
    panel.SetBodyWidget(body);
    QVERIFY(oldBody.isNull());
    QVERIFY(body->isHidden()); // keeps its own visibility
    panel.SetExpanded(true);
    QVERIFY(body->isVisible());

    QLabel *title = new QLabel(QStringLiteral("new"));
    // A new title likewise deletes the previous title.
    panel.SetTitleWidget(title, false);
    QVERIFY(oldTitle.isNull());
    QCOMPARE(panel.TitleWidget(), title);
    // Any title toggles the body; a body deleted elsewhere is simply gone.
    Press(title);
    QVERIFY(body->isHidden());
    // After the body is deleted elsewhere, the next press must not reach it and BodyWidget reports
    // nullptr.
    delete body;
    Press(title);
    QCOMPARE(panel.BodyWidget(), nullptr);
}

QTEST_MAIN(TestToolBox)
#include "tst_toolbox.moc"
