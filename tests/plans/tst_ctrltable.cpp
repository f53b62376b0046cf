// The control table (rows as widgets under a header of captions) and the
// monitor plan's channel table built on it: row indexes and removal, column
// widths from the header, folding, filling from a task, drops and the
// refusals while the task runs.
#include "core/language/InitLanguage.h"
#include "plans/CtrlTable.h"
#include "plans/MonitorPlanTable.h"
#include "support/PlanFixture.h"
#include "uikit/MyMimeData.h"
#include "uikit/SliderSplitterTree.h"

#include <QApplication>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <memory>

using plantest::Channel;

namespace {

// Lets the test see whether the row lets an event through.
class ProbeRow : public CMyTableItem
{
public:
    using CMyTableItem::CMyTableItem;
    using CMyTableItem::eventFilter;
};

// Rows removed from a table are destroyed only when deferred deletes run. Tests call this to watch
// a QPointer go null and to clear away leftovers.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Device-tree drag data of channel nodes, as the client's own models make it.
QMimeData *TreeDrag(const QList<Tree_Item_Node> &nodes)
{
    // The returned QMimeData belongs to the caller, so it outlives this local model.
    QStandardItemModel model;
    QModelIndexList indexes;
    for (const Tree_Item_Node &node : nodes) {
        QStandardItem *item = new QStandardItem(QStringLiteral("channel"));
        item->setData(TreeNodeToVariant(node), TREE_NODE_ROLE);
        model.appendRow(item);
        indexes << item->index();
    }
    QMimeData *data = model.mimeData(indexes);
    // The client stamp marks the data as the client's own. dropsAddRowsWithOwnerDefaults shows the
    // same payload without it is refused.
    MyMimeData::StampClientData(data);
    return data;
}

// Returns false when the table refuses the drag entry, and otherwise whether the drop was
// accepted. An accepted drop can still add no row, as happens while a task runs.
bool Drop(QWidget *target, const QList<Tree_Item_Node> &nodes)
{
    std::unique_ptr<QMimeData> data(TreeDrag(nodes));
    // The drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The owner of channel tables in these tests: fixed defaults for drops.
class Owner : public QWidget, public IPlanChannelDefaults
{
public:
    // Dropped rows show these as the stay "90" and the sub-stream caption.
    QString GetStayTime() const override { return QStringLiteral("90"); }
    int GetStreamType() const override { return 2; }
};

} // namespace

class TestCtrlTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rowIndexesAndRemoval();
    void headerWidthsReachEveryRow();
    void pressesFoldAndUnfoldWithoutConsuming();
    void rowTexts();
    void fillsFromTaskWindow();
    void dropsAddRowsWithOwnerDefaults();
    void runningTaskRefusesDropAndDelete();
};

void TestCtrlTable::initTestCase()
{
    RegisterTreeItemNode();
    plantest::AddPlanDevices();
}

// AddRow hands out 0, 1 and 2 in turn. Removing 1 leaves keys 0 and 2.
void TestCtrlTable::rowIndexesAndRemoval()
{
    CMyCtrlTable table;
    table.SetHeaderLabels({QStringLiteral("one")});
    QList<QPointer<CMyTableItem>> rows;
    for (int i = 0; i < 3; ++i) {
        rows << new CMyTableItem(&table);
        QCOMPARE(table.AddRow(rows.last()), i);
    }
    bool sucess = false;
    QVERIFY(table.remove(1, sucess));
    QVERIFY(sucess);
    QCOMPARE(table.Rows().keys(), (QList<int>{0, 2}));
    QVERIFY(table.RowAt(1) == nullptr);
    // Out of the map at once, destroyed only when the loop gets control.
    QVERIFY(!rows.at(1).isNull());
    FlushDeletes();
    QVERIFY(rows.at(1).isNull());

    // Next index 3: 5 and -1 fail, 3 and an index already removed succeed
    // and change nothing.
    sucess = true;
    QVERIFY(!table.remove(5, sucess));
    QVERIFY(!sucess);
    QVERIFY(!table.remove(-1, sucess));
    QVERIFY(table.remove(3, sucess));
    QVERIFY(sucess);
    QVERIFY(table.remove(1, sucess));
    QCOMPARE(table.Rows().keys(), (QList<int>{0, 2}));
    // The counter never reuses removed index 1, so the next row gets 3.
    QCOMPARE(table.AddRow(new CMyTableItem(&table)), 3);

    // Indexes that name no row are ignored.
    table.SetRowVisible(42, false);
    QVERIFY(table.RowAt(-1) == nullptr);

    // Clear also resets the counter, so the next row gets 0 again.
    table.Clear();
    QVERIFY(table.Rows().isEmpty());
    QCOMPARE(table.AddRow(new CMyTableItem(&table)), 0);
    FlushDeletes();
}

void TestCtrlTable::headerWidthsReachEveryRow()
{
    CMyCtrlTable table;
    table.SetHeaderLabels({"a", "b", "c", "d", "e"});
    CMyTableItem *row = new CMyTableItem(&table);
    table.AddRow(row);
    // A row gets one cell per header label.
    QCOMPARE(row->Cells().size(), 5);
    QList<int> received;
    connect(&table, &CMyCtrlTable::splitterMoved, this, [&](QList<int> &sizes) { received = sizes; });
    QList<int> header{100, 120, 80, 90, 60};
    // Header sizes 100, 120, 80, 90, 60 come out as 97, 120, 80, 90, 57: the first and last widths
    // shrink by 3 each and the middle ones pass through.
    emit table.HeaderSplitter()->splitterMoved(header);
    QCOMPARE(received, (QList<int>{97, 120, 80, 90, 57}));

    // A one-column table sends nothing.
    CMyCtrlTable single;
    single.SetHeaderLabels({"only"});
    bool sent = false;
    connect(&single, &CMyCtrlTable::splitterMoved, this, [&](QList<int> &) { sent = true; });
    QList<int> one{200};
    emit single.HeaderSplitter()->splitterMoved(one);
    QVERIFY(!sent);
}

// The row's filter lets presses through (it returns false) while still folding. A press on cell 1
// unfolds the details, and a press on the detail caption folds them again.
void TestCtrlTable::pressesFoldAndUnfoldWithoutConsuming()
{
    CMyCtrlTable table;
    table.SetHeaderLabels({"a", "b"});
    ProbeRow *row = new ProbeRow(&table);
    table.AddRow(row);
    table.resize(400, 300);
    table.show();
    QVERIFY(!row->IsDetailShown());

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!row->eventFilter(row->Cells().at(1), &press));
    QVERIFY(row->IsDetailShown());
    QVERIFY(!row->eventFilter(row->DetailCaption(), &press));
    QVERIFY(!row->IsDetailShown());

    // The table-wide call unfolds the row without any press.
    table.ShowRowDetails(true);
    QVERIFY(row->IsDetailShown());
}

void TestCtrlTable::rowTexts()
{
    CMyCtrlTable table;
    table.SetHeaderLabels({"a", "b", "c", "d", "e"});
    CMyTableItem *row = new CMyTableItem(&table);
    table.AddRow(row);
    row->SetTexts({"1", "Front DVR", "2", "10", "1"});
    row->SetDetailTexts({"model", "10.0.0.1", "8000"});
    // Texts joins the five cell texts and then the three detail texts, eight in all. The caption
    // takes the second cell's text.
    QCOMPARE(row->Texts(), (QStringList{"1", "Front DVR", "2", "10", "1", "model", "10.0.0.1", "8000"}));
    QCOMPARE(row->DetailCaption()->text(), QStringLiteral("Front DVR"));

    QLabel content(QStringLiteral("inner"));
    CMyCtrlTable windows;
    windows.SetHeaderLabels({"w"});
    CMyTableItem *wrapper = new CMyTableItem(&content, &windows);
    windows.AddRow(wrapper);
    wrapper->SetTexts({"Window 1"});
    // For a row that wraps another widget, the single text serves as the caption.
    QCOMPARE(wrapper->DetailCaption()->text(), QStringLiteral("Window 1"));
    QCOMPARE(wrapper->Texts(), QStringList{"Window 1"});
    // The label lives on the stack, so it is detached before the tables go out of scope and no
    // parent deletes it as well.
    content.setParent(nullptr);
}

void TestCtrlTable::fillsFromTaskWindow()
{
    XMLTask task(5, "T", 1);
    task.SetWindowCount(1);
    XMLWindow *window = task.GetWindow(0);
    // Stored streams 0 (main) and 1 (sub) show as the stream types 1 and 2.
    window->AddChannel(3, 0, 0, 10, 0);
    // Device 99 is unknown to the data center, so only the two channels of device 3 become rows.
    window->AddChannel(99, 1, 1, 10, 0);
    window->AddChannel(3, 0, 1, 25, 0);

    Owner owner;
    CMonitorPlanTable table(&owner);
    table.SetHeaderLabels({"ID", "Name", "No", "Stay", "Stream"});
    QSignalSpy changed(&table, &CMonitorPlanTable::sig_itemChanged);
    table.LoadWindow(&task, 1);  // window number 0: only emptied
    QVERIFY(table.Rows().isEmpty());

    table.windowNumber = 1;
    table.LoadWindow(&task, 1);
    QCOMPARE(table.Rows().size(), 2);
    const QStringList first = table.Rows().first()->Texts();
    // No name: the address; channel 0 shows as 1.
    QCOMPARE(first.mid(0, 5), (QStringList{"3", "10.0.0.3", "1", "10", CatalogueText("Monitor.MainStram")}));
    // Indexes 6 and 7 are the address and port from the row's detail texts.
    QCOMPARE(first.at(6), QStringLiteral("10.0.0.3"));
    QCOMPARE(first.at(7), QStringLiteral("8000"));
    QCOMPARE(table.Rows().last()->Texts().mid(3, 2), (QStringList{"25", CatalogueText("Monitor.SubStram")}));
    // Filling from a task emits no change signal.
    QCOMPARE(changed.count(), 0);
    FlushDeletes();
}

void TestCtrlTable::dropsAddRowsWithOwnerDefaults()
{
    Owner owner;
    CMonitorPlanTable table(&owner);
    table.SetHeaderLabels({"ID", "Name", "No", "Stay", "Stream"});
    table.windowNumber = 1;
    QSignalSpy changed(&table, &CMonitorPlanTable::sig_itemChanged);

    QVERIFY(Drop(&table, {Channel(1, 1)}));
    // The same channel dropped twice gives two rows, since duplicates are not merged.
    QVERIFY(Drop(&table, {Channel(1, 1)}));
    // A device the data center does not know gets no row.
    Drop(&table, {Channel(99, 0)});
    QCOMPARE(table.Rows().size(), 2);
    // One change signal is emitted per added row. The unknown device's drop adds none.
    QCOMPARE(changed.count(), 2);
    for (CMyTableItem *row : table.Rows())
        QCOMPARE(row->Texts().mid(0, 5), (QStringList{"1", "Front DVR", "2", "90", CatalogueText("Monitor.SubStram")}));

    // Plain data from elsewhere (no client token): nothing.
    QMimeData foreign;
    std::unique_ptr<QMimeData> own(TreeDrag({Channel(1, 0)}));
    // Only the table's own MIME type is copied, without the client stamp.
    foreign.setData(CMyCtrlTable::MimeTypes().first(), own->data(CMyCtrlTable::MimeTypes().first()));
    QDragEnterEvent enter(QPoint(1, 1), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&table, &enter);
    QDropEvent drop(QPointF(1, 1), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&table, &drop);
    QCOMPARE(table.Rows().size(), 2);
}

void TestCtrlTable::runningTaskRefusesDropAndDelete()
{
    Owner owner;
    CMonitorPlanTable table(&owner);
    table.SetHeaderLabels({"ID", "Name", "No", "Stay", "Stream"});
    table.windowNumber = 1;
    Drop(&table, {Channel(2, 0)});
    QCOMPARE(table.Rows().size(), 1);
    table.resize(500, 300);
    table.show();

    // editable false stands for a running task. Both the drop and the delete below show the
    // stop-the-task prompt, which gives the two prompts.
    table.editable = false;
    plantest::Prompts prompts;
    QSignalSpy changed(&table, &CMonitorPlanTable::sig_itemChanged);
    QVERIFY(Drop(&table, {Channel(2, 0)}));  // accepted, but no row
    QCOMPARE(table.Rows().size(), 1);

    CMyTableItem *row = table.Rows().first();
    QTest::mouseClick(row->DeleteButton(), Qt::LeftButton);
    QCOMPARE(table.Rows().size(), 1);
    QCOMPARE(prompts.texts, (QStringList{plantest::Text("Tip.Please first stop the task!"), plantest::Text("Tip.Please first stop the task!")}));
    QCOMPARE(changed.count(), 0);

    // Once editable again, the same click removes the row and emits one change.
    table.editable = true;
    QTest::mouseClick(row->DeleteButton(), Qt::LeftButton);
    QVERIFY(table.Rows().isEmpty());
    QCOMPARE(changed.count(), 1);
    FlushDeletes();
}

QTEST_MAIN(TestCtrlTable)
#include "tst_ctrltable.moc"
