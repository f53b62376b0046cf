/*
 * Exercises the entry button CMyListItem, the selecting list CMyCtrlList and the list with an add
 * button CListManageBase through their public calls and signals. The helpers in the anonymous
 * namespace send mouse events straight to an entry and run deferred deletions at once. Those
 * deletions let QPointer checks see that removed entries are really gone. Tests that place the add
 * button show the list and process events first, so geometry and scroll range are settled before
 * anything is measured. cleanupTestCase runs pending deletions before the CAppContext singleton is
 * destroyed.
 */
#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "uikit/ButtonLists.h"
#include "support/ButtonListLayout.h"
#include "support/TextContrast.h"

#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

namespace {

// Removed entries are deleted later, not at once; sending the posted DeferredDelete events runs
// those deletions now, without an event loop.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The event is delivered at once. A press reports `button` as both changed and held, a release
// reports no button held, and a move reports no changed button but `button` still held.
void Mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A click away from the close mark.
void ClickBody(CMyListItem *item)
{
    // (15,15) lies well left of the close mark, which for a 200-pixel-wide entry is QRect(180, 8,
    // 10, 10).
    Mouse(item, QEvent::MouseButtonPress, QPoint(15, 15));
    Mouse(item, QEvent::MouseButtonRelease, QPoint(15, 15));
}

QPoint CloseCentre(CMyListItem *item)
{
    return item->CloseRect().center();
}

// A shown list with `count` entries "0", "1", ...
void Fill(CMyCtrlList &list, int count)
{
    // Entry texts equal their rows, so later checks can tell which entry ended up current;
    // processEvents lets the shown list lay out before geometry is read.
    for (int i = 0; i < count; ++i)
        list.AddNewItem(QString::number(i));
    list.resize(220, 300);
    list.show();
    QCoreApplication::processEvents();
}

} // namespace

class TestButtonLists : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase()
    {
        // Pending deletions run first, while the context still exists.
        FlushDeletes();
        CAppContext::DestroyInstance();
    }
    void entryTakesTheListStyle();
    void entryTextEndsBeforeItsCloseMark();
    void entryTextReads_data();
    void entryTextReads();
    void entryData();
    void setCurrentIndexClamps_data();
    void setCurrentIndexClamps();
    void emptyListReportsNull();
    void clickSelectsOnce();
    void closeMarkRemovesTheEntry_data();
    void closeMarkRemovesTheEntry();
    void closeMarkPressReleasedElsewhere();
    void eraseHandsTheEntryBack();
    void removeAllItems();
    void capacityOfTheViewport();
    void addButtonClearOfEntries_data();
    void addButtonClearOfEntries();
    void removalMovesTheAddButtonUp();
};

// The name is drawn up to a gap before the close mark; a name longer than
// that is cut with an ellipsis and shown whole in the tool tip.
void TestButtonLists::entryTextEndsBeforeItsCloseMark()
{
    CMyListItem shortName(QStringLiteral("Front DVR:Alarm input1"), nullptr);
    shortName.resize(258, 30);
    shortName.show();
    // The entry must be exposed so that its text and close rectangles have real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(&shortName));
    QVERIFY(shortName.TextRect().right() < shortName.CloseRect().left());
    QVERIFY(shortName.fontMetrics().horizontalAdvance(shortName.Text()) <= shortName.TextRect().width());
    // The entry is rendered before its tool tip is read.
    shortName.grab();
    QVERIFY(shortName.toolTip().isEmpty());

    // The markup is part of the name: the tool tip, parsed as HTML, must give back the tags
    // literally, so the name is escaped rather than rendered bold.
    const QString name = QStringLiteral("<b>A recorder whose name is far longer than its entry</b>");
    CMyListItem longName(name, nullptr);
    longName.resize(200, 30);
    longName.show();
    QVERIFY(QTest::qWaitForWindowExposed(&longName));
    QVERIFY(longName.TextRect().right() < longName.CloseRect().left());
    longName.grab();
    QTextDocument tip;
    tip.setHtml(longName.toolTip());
    QCOMPARE(tip.toPlainText(), name);
}

void TestButtonLists::entryTakesTheListStyle()
{
    CMyListItem item(QStringLiteral("Plan 1"), nullptr);
    const QString picture =
        CAppContext::Instance()->GetIconPath(QStringLiteral("subItem"), QStringLiteral("bus_subitem"));
    const QPixmap pix(picture);
    QVERIFY(!pix.isNull());
    // Not held to the picture's width: the picture stretches to the entry.
    QVERIFY(item.maximumWidth() > pix.width());
    QVERIFY(item.styleSheet().contains(QStringLiteral("border-image:url(%1)").arg(picture)));
    // The entry's height comes from the picture, while its width does not.
    QCOMPARE(item.height(), pix.height());
    QVERIFY(item.hasMouseTracking());
    QVERIFY(item.styleSheet().startsWith(QStringLiteral("QToolButton{border:0px;")));
    // The picture URL appears exactly twice in the style sheet.
    QCOMPARE(item.styleSheet().count(QStringLiteral("url(%1)").arg(picture)), 2);
    QVERIFY(item.styleSheet().contains(QLatin1Char('\t')));
    item.resize(200, 30);
    item.show();
    // For a 200x30 entry the close mark is 10x10, 10 pixels in from the right edge (180 to 189)
    // and 8 pixels down.
    QCOMPARE(item.CloseRect(), QRect(180, 8, 10, 10));
    Mouse(&item, QEvent::MouseMove, CloseCentre(&item));
    QVERIFY(item.IsOverClose());
    Mouse(&item, QEvent::MouseMove, QPoint(5, 5));
    QVERIFY(!item.IsOverClose());

    // Without text the entry keeps the plain side-panel button look.
    CMyListItem plain(nullptr);
    QVERIFY(plain.styleSheet().startsWith(QStringLiteral("QToolButton{border:")));
    QVERIFY(!plain.styleSheet().contains(QStringLiteral("padding-left")));
}

void TestButtonLists::entryTextReads_data()
{
    // The rows supply the `checked` and `hovered` columns, one row for each face.
    contrasttest::AddFaceRows();
}

// The entry's name reads on each of its faces in a list (the checked and
// hovered face is the dark entry picture).
void TestButtonLists::entryTextReads()
{
    QFETCH(bool, checked);
    QFETCH(bool, hovered);
    CMyCtrlList list;
    CMyListItem *item = list.AddNewItem(QStringLiteral("Entrance tour"));
    list.resize(220, 100);
    list.show();
    QCoreApplication::processEvents();
    if (checked)
        list.SetCurrentItem(item, false);
    QCOMPARE(item->isChecked(), checked);
    if (hovered) {
        // A synthetic Enter event gives the entry its hovered face without moving the real cursor.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(item, &enter);
    }
    // The text's part: right of the picture's edge stripe, left of the close mark.
    const QRect text(item->mapTo(&list, QPoint(10, 0)), QSize(item->CloseRect().left() - 20, item->height()));
    const double ratio = contrasttest::TextContrast(list.grab().toImage(), text);
    // 4.5:1 is the WCAG minimum contrast ratio for normal-size text.
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("contrast %1").arg(ratio, 0, 'f', 2)));
}

void TestButtonLists::entryData()
{
    CMyListItem item(QStringLiteral("x"), nullptr);
    // A role never set reads back as an invalid QVariant; setting role 5 twice keeps only the last
    // value.
    QVERIFY(!item.Data(5).isValid());
    item.SetData(5, 42);
    item.SetData(5, 43);
    item.SetData(6, QStringLiteral("task"));
    QCOMPARE(item.Data(5).toInt(), 43);
    QCOMPARE(item.Data(6).toString(), QStringLiteral("task"));
}

void TestButtonLists::setCurrentIndexClamps_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("selected");
    // With 3 entries, rows are clamped into 0..2: -5 gives 0, while 3 and 99 give 2.
    QTest::newRow("below 0") << -5 << 0;
    QTest::newRow("inside") << 1 << 1;
    QTest::newRow("the count") << 3 << 2;
    QTest::newRow("far beyond") << 99 << 2;
}

void TestButtonLists::setCurrentIndexClamps()
{
    QFETCH(int, row);
    QFETCH(int, selected);
    CMyCtrlList list;
    Fill(list, 3);
    list.SetCurrentIndex(1);
    QSignalSpy changedRow(&list, qOverload<int>(&CMyCtrlList::currentItemChanged));
    QSignalSpy changedItem(&list, qOverload<CMyListItem *>(&CMyCtrlList::currentItemChanged));
    // Row 1 is already current before this call, yet the spies below expect a signal even for the
    // "inside" row, so SetCurrentIndex emits even when nothing changes.
    list.SetCurrentIndex(row);
    QCOMPARE(list.CurrentIndex(), selected);
    QCOMPARE(list.CurrentItem(), list.ItemAt(selected));
    QCOMPARE(changedRow.at(0).at(0).toInt(), selected);
    QCOMPARE(changedItem.at(0).at(0).value<CMyListItem *>(), list.ItemAt(selected));
    // Exactly one entry stays checked after any clamp.
    int checked = 0;
    for (int i = 0; i < list.Count(); ++i)
        checked += list.ItemAt(i)->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
}

void TestButtonLists::emptyListReportsNull()
{
    CMyCtrlList list;
    QSignalSpy changedRow(&list, qOverload<int>(&CMyCtrlList::currentItemChanged));
    QSignalSpy changedItem(&list, qOverload<CMyListItem *>(&CMyCtrlList::currentItemChanged));
    // On an empty list, selecting still emits both signals, carrying -1 and nullptr.
    list.SetCurrentIndex(0);
    QCOMPARE(changedRow.at(0).at(0).toInt(), -1);
    QCOMPARE(changedItem.at(0).at(0).value<CMyListItem *>(), nullptr);
    QCOMPARE(list.CurrentItem(), nullptr);
    QCOMPARE(list.ItemAt(0), nullptr);
    QCOMPARE(list.IndexOf(nullptr), -1);
}

void TestButtonLists::clickSelectsOnce()
{
    CMyCtrlList list;
    Fill(list, 3);
    QWidget attached;
    // A widget attached to an entry is shown while that entry is current and hidden once another
    // entry takes over.
    list.ItemAt(0)->setWidget(&attached);
    list.SetCurrentIndex(0);
    QVERIFY(!attached.isHidden());
    QSignalSpy clickedRow(&list, qOverload<int>(&CMyCtrlList::itemClicked));
    QSignalSpy clickedItem(&list, qOverload<CMyListItem *>(&CMyCtrlList::itemClicked));
    QSignalSpy changedRow(&list, qOverload<int>(&CMyCtrlList::currentItemChanged));
    ClickBody(list.ItemAt(2));
    QCOMPARE(clickedRow.count(), 1);
    QCOMPARE(clickedRow.at(0).at(0).toInt(), 2);
    QCOMPARE(clickedItem.at(0).at(0).value<CMyListItem *>(), list.ItemAt(2));
    QCOMPARE(changedRow.at(0).at(0).toInt(), 2);
    QCOMPARE(list.CurrentIndex(), 2);
    QVERIFY(!list.ItemAt(0)->isChecked());
    QVERIFY(attached.isHidden()); // the old entry's attached widget went with it
    // The current entry again: nothing.
    ClickBody(list.ItemAt(2));
    QCOMPARE(clickedRow.count(), 1);
    QCOMPARE(changedRow.count(), 1);
    QVERIFY(list.ItemAt(2)->isChecked());
}

// Close the entry at `closed` while `current` is current.
void TestButtonLists::closeMarkRemovesTheEntry_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("closed");
    QTest::addColumn<QString>("selectedText");
    QTest::addColumn<bool>("currentRemoved");
    // Closing the current entry selects the next one, or the previous one if it was last; closing
    // another entry keeps the current one, which has now moved up one row.
    QTest::newRow("current middle entry: its successor") << 1 << 1 << "2" << true;
    QTest::newRow("current last entry: the previous one") << 2 << 2 << "1" << true;
    QTest::newRow("another entry: the one that took its row") << 2 << 0 << "1" << false;
}

void TestButtonLists::closeMarkRemovesTheEntry()
{
    QFETCH(int, current);
    QFETCH(int, closed);
    QFETCH(QString, selectedText);
    QFETCH(bool, currentRemoved);
    CMyCtrlList list;
    Fill(list, 3);
    list.SetCurrentIndex(current);
    QPointer<CMyListItem> item = list.ItemAt(closed);
    QSignalSpy closeSpy(item.data(), &CMyListItem::close);
    QSignalSpy removed(&list, &CMyCtrlList::itemRemoved);
    QSignalSpy removedCurrent(&list, &CMyCtrlList::currentItemRemoved);
    QSignalSpy clicked(&list, qOverload<int>(&CMyCtrlList::itemClicked));
    // Both press and release must land on the close mark for the entry to close.
    Mouse(item, QEvent::MouseButtonPress, CloseCentre(item));
    Mouse(item, QEvent::MouseButtonRelease, CloseCentre(item));
    QCOMPARE(closeSpy.count(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toInt(), closed);
    QCOMPARE(removedCurrent.count(), currentRemoved ? 1 : 0);
    // A close never counts as a click on the entry.
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.IndexOf(item), -1);
    QCOMPARE(list.CurrentItem()->Text(), selectedText);
    // The closed entry is deleted later, so the QPointer goes null only after deferred deletions
    // run.
    FlushDeletes();
    QVERIFY(item.isNull());
}

void TestButtonLists::closeMarkPressReleasedElsewhere()
{
    CMyCtrlList list;
    Fill(list, 2);
    CMyListItem *item = list.ItemAt(1);
    QSignalSpy closeSpy(item, &CMyListItem::close);
    QSignalSpy clicked(&list, qOverload<int>(&CMyCtrlList::itemClicked));
    Mouse(item, QEvent::MouseButtonPress, CloseCentre(item));
    // A press on the close mark with its release on the body neither closes, clicks nor selects.
    Mouse(item, QEvent::MouseButtonRelease, QPoint(15, 15));
    QCOMPARE(closeSpy.count(), 0);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(list.Count(), 2);
    QVERIFY(!item->isChecked());
}

void TestButtonLists::eraseHandsTheEntryBack()
{
    CMyCtrlList list;
    Fill(list, 3);
    list.SetCurrentIndex(1);
    QSignalSpy removed(&list, &CMyCtrlList::itemRemoved);
    CMyListItem *taken = list.ItemAt(1);
    // EraseItem returns an iterator to the entry that followed. It emits no itemRemoved, moves the
    // current entry to that follower and unparents the taken one.
    auto next = list.EraseItem(list.Begin() + 1);
    QCOMPARE((*next)->Text(), QStringLiteral("2"));
    QCOMPARE(list.Count(), 2);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(list.CurrentItem()->Text(), QStringLiteral("2"));
    QCOMPARE(taken->parent(), nullptr);
    // The caller owns it now and may delete it while the list lives.
    delete taken;
    // After deleting the taken entry, the list still counts 2, so it no longer refers to that
    // entry.
    FlushDeletes();
    QCOMPARE(list.Count(), 2);
}

void TestButtonLists::removeAllItems()
{
    CMyCtrlList list;
    Fill(list, 3);
    list.SetCurrentIndex(2);
    QPointer<CMyListItem> first = list.ItemAt(0);
    QSignalSpy changed(&list, qOverload<int>(&CMyCtrlList::currentItemChanged));
    QSignalSpy removed(&list, &CMyCtrlList::itemRemoved);
    // RemoveAllItems clears silently: no change or removal signals, the current index becomes -1
    // and the entries are deleted later.
    list.RemoveAllItems();
    QCOMPARE(list.Count(), 0);
    QCOMPARE(list.CurrentIndex(), -1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(removed.count(), 0);
    FlushDeletes();
    QVERIFY(first.isNull());
}

void TestButtonLists::capacityOfTheViewport()
{
    CListManageBase list;
    list.resize(220, 200);
    list.show();
    // `frame` is what the widget adds around its viewport; resizing by it leaves a viewport
    // exactly 260 pixels high.
    const int frame = list.height() - list.maximumViewportSize().height();
    list.resize(220, 260 + frame);
    QCoreApplication::processEvents();
    QCOMPARE(list.maximumViewportSize().height(), 260);
    // Capacity is the number of entries that fit the 260-pixel viewport.
    QCOMPARE(list.Capacity(), 9);
    QCOMPARE(list.objectName(), QStringLiteral("listmanage"));
    QCOMPARE(list.AddButton()->size(), QSize(24, 24)); // Bus_addTourItem/size
    // While the list is empty, the 24x24 add button is centred horizontally at the top: for a
    // width of 220 that puts it at x = 98.
    QCOMPARE(list.AddButton()->x(), (list.width() - 24) / 2);
    QCOMPARE(list.AddButton()->y(), 0);
}

using listlayout::CoveredRows;
using listlayout::LastEntry;

void TestButtonLists::addButtonClearOfEntries_data()
{
    QTest::addColumn<int>("listHeight");
    QTest::addColumn<int>("entries");
    // Short lists are the sections of a side-panel accordion.
    for (const int height : {60, 80, 100, 300})
        for (const int count : {0, 1, 2, 3, 5, 12})
            QTest::addRow("height %d, %d entries", height, count) << height << count;
}

// Added by the add button, the entries are never covered by it: it lies just
// below the last entry while there is room, else in a strip at the list's
// bottom above which the entries scroll; it stays inside the list.
void TestButtonLists::addButtonClearOfEntries()
{
    QFETCH(int, listHeight);
    QFETCH(int, entries);
    // The language config is loaded so that the default text of a new entry can be compared below.
    CInitLanguage::Instance()->SetPath();
    CInitLanguage::Instance()->LoadConfig();
    CListManageBase list;
    list.resize(220, listHeight);
    list.show();
    QCoreApplication::processEvents();
    QSignalSpy created(&list, &CListManageBase::itemCreated);
    for (int n = 1; n <= entries; ++n) {
        // Each click adds one entry at the end and makes it current.
        list.AddButton()->click();
        QCOMPARE(list.Count(), n);
        QCOMPARE(list.CurrentIndex(), n - 1);
    }
    QCOMPARE(created.count(), entries);
    if (entries > 0)
        QCOMPARE(list.ItemAt(0)->Text(), CInitLanguage::Instance()->GetString(QStringLiteral("List.new Item")));
    QCoreApplication::processEvents();

    const QRect button = list.AddButton()->geometry();
    // The button's geometry is in the list's coordinates, so it must lie inside the list's own
    // rect, frame included.
    QVERIFY2(list.rect().contains(button), qPrintable(QStringLiteral("button at %1,%2, frame %3").arg(button.x()).arg(button.y()).arg(list.frameWidth())));
    // CoveredRows gives text naming the entries the button overlaps, empty when none.
    QVERIFY2(CoveredRows(list).isEmpty(), qPrintable(QStringLiteral("entries covered: ") + CoveredRows(list)));
    if (entries == 0) {
        QVERIFY(button.top() <= list.viewport()->y() + CListManageBase::kButtonGap);
    } else if (list.verticalScrollBar()->maximum() == 0) {
        // Everything fits: the button right below the last entry.
        const int gap = button.top() - LastEntry(list).bottom() - 1;
        QVERIFY2(gap >= 0 && gap <= CListManageBase::kButtonGap, qPrintable(QString::number(gap)));
    }
    // Scrolled to the end, the last entry shows whole, still uncovered.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QVERIFY2(CoveredRows(list).isEmpty(), qPrintable(QStringLiteral("entries covered: ") + CoveredRows(list)));
    // The last entry can only show whole when the viewport is at least as tall as that entry.
    if (entries > 0 && list.viewport()->height() >= LastEntry(list).height())
        QVERIFY(list.viewport()->geometry().contains(LastEntry(list)));

    // Emptied, the button is back at the top.
    list.ClearItems();
    QCOMPARE(list.Count(), 0);
    // After ClearItems the button returns to within kButtonGap of the viewport's top.
    QVERIFY(list.AddButton()->y() <= list.viewport()->y() + CListManageBase::kButtonGap);
    FlushDeletes();
}

// Removing entries brings the button up below the new last entry; a row
// outside the list changes nothing.
void TestButtonLists::removalMovesTheAddButtonUp()
{
    CListManageBase list;
    list.resize(220, 150);
    list.show();
    // Ten entries overflow the 150-pixel list, so the button sits in its bottom strip and the list
    // can scroll.
    for (int n = 0; n < 10; ++n)
        list.CreateItem(QString::number(n));
    QCoreApplication::processEvents();
    const int pinned = list.AddButton()->y();
    QVERIFY(list.verticalScrollBar()->maximum() > 0);
    // Rows are removed from the last down, leaving the entries "0" and "1".
    for (int n = 10; n > 2; --n)
        list.RemoveItemAt(n - 1);
    QCoreApplication::processEvents();
    QCOMPARE(list.verticalScrollBar()->maximum(), 0);
    // The button now sits above where it was pinned but still below the last entry.
    QVERIFY(list.AddButton()->y() < pinned);
    QVERIFY(list.AddButton()->y() > LastEntry(list).bottom());
    QVERIFY2(CoveredRows(list).isEmpty(), qPrintable(CoveredRows(list)));
    // A row outside the list is ignored: the count stays at 2.
    list.RemoveItemAt(42);
    QCOMPARE(list.Count(), 2);
    FlushDeletes();
}

QTEST_MAIN(TestButtonLists)
#include "tst_buttonlists.moc"
