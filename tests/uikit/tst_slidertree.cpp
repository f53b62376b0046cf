/*
 * Exercises the slider, splitter and filtering tree view with a small item model whose rows carry
 * Tree_Item_Node data under TREE_NODE_ROLE. BuildTree makes one group with four devices of two
 * channels each, plus a group row without node data. VisibleDevices reads the device names under
 * the first group through the view's proxy, and SendPress delivers synthetic mouse events straight
 * to a viewport. The slider cases check that only user moves emit valueChanged, the splitter case
 * that resizes announce sizes, and the tree cases that the search field filters by literal,
 * case-insensitive text and that presses map to the click signals.
 */
#include "core/appcontext/AppContext.h"
#include "core/records/TreeItemNode.h"
#include "uikit/SliderSplitterTree.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QToolButton>
#include <QtTest>

namespace {

// Stores a node of the given type, id and index under TREE_NODE_ROLE. Channels use index 0 and 1
// to tell the two apart under one device.
QStandardItem *Row(const QString &text, int type, int id, int index = 0)
{
    QStandardItem *item = new QStandardItem(text);
    Tree_Item_Node node;
    node.type = type;
    node.id = id;
    node.index = index;
    item->setData(TreeNodeToVariant(node), TREE_NODE_ROLE);
    return item;
}

// Group "Site" (node type 0) holding the devices, each with two channels,
// and a group row "Spare" without node holding one device.
void BuildTree(QStandardItemModel &model)
{
    QStandardItem *site = Row(QStringLiteral("Site"), TREE_NODE_GROUP, 1);
    const QStringList names = {QStringLiteral("Gate 10.1.2.3"), QStringLiteral("Yard 10x1x2x3"),
                               QStringLiteral("Hall (a+b)*"), QStringLiteral("GARAGE")};
    for (int i = 0; i < names.size(); ++i) {
        // Device ids run 1 to 4 in name order, so the second row, Yard, has id 2, which
        // clickSignals checks.
        QStandardItem *device = Row(names.at(i), TREE_NODE_DEVICE, i + 1);
        device->appendRow(Row(QStringLiteral("Channel1"), TREE_NODE_CHANNEL, i + 1, 0));
        device->appendRow(Row(QStringLiteral("Channel2"), TREE_NODE_CHANNEL, i + 1, 1));
        site->appendRow(device);
    }
    model.appendRow(site);
    // Spare carries no TREE_NODE_ROLE data, so filterByPlainText expects it judged by its own
    // name.
    QStandardItem *spare = new QStandardItem(QStringLiteral("Spare"));
    spare->appendRow(Row(QStringLiteral("Gate 2"), TREE_NODE_DEVICE, 9));
    model.appendRow(spare);
}

// Reads only the children of the first top-level row (the Site devices) in proxy order. Channels
// and Spare are not included.
QStringList VisibleDevices(const QAbstractItemModel *proxy)
{
    QStringList names;
    const QModelIndex site = proxy->index(0, 0);
    for (int r = 0; r < proxy->rowCount(site); ++r)
        names << proxy->index(r, 0, site).data().toString();
    return names;
}

// Item views take mouse input on their viewport. held is the button state, so passing both buttons
// models a press with the other button already down.
void SendPress(QWidget *viewport, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
               QEvent::Type type = QEvent::MouseButtonPress)
{
    QMouseEvent e(type, pos, viewport->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
}

} // namespace

class TestSliderTree : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { CAppContext::DestroyInstance(); }
    void sliderForm();
    void sliderReportsUserMovesOnly();
    void stepButtonsStopAtTheEnds();
    void splitterAnnouncesSizes();
    void filterByPlainText_data();
    void filterByPlainText();
    void typingExpandsTopLevel();
    void clickSignals();
    void doubleClickWithoutExpand();
};

void TestSliderTree::sliderForm()
{
    CMySlider slider;
    QCOMPARE(slider.objectName(), QStringLiteral("CMySlider"));
    QCOMPARE(slider.Slider()->orientation(), Qt::Horizontal);
    // Without tracking, dragging moves the slider position and the value follows only on release.
    QVERIFY(!slider.Slider()->hasTracking());
    QCOMPARE(slider.Slider()->focusPolicy(), Qt::NoFocus);
    // MYSLIDER_operation_ADD / _DEL give 16:16 in the default skin.
    QCOMPARE(slider.PlusButton()->minimumSize(), QSize(16, 16));
    QVERIFY(slider.PlusButton()->styleSheet().contains(QStringLiteral("add16_normal.png")));
    QVERIFY(slider.SubButton()->styleSheet().contains(QStringLiteral("del16_normal.png")));
    slider.show();
    // isHidden is true only after an explicit hide, so this checks SetStepButtonsVisible itself.
    slider.SetStepButtonsVisible(false);
    QVERIFY(slider.PlusButton()->isHidden());
    QVERIFY(slider.SubButton()->isHidden());
}

void TestSliderTree::sliderReportsUserMovesOnly()
{
    CMySlider slider;
    slider.SetRange(0, 100);
    slider.Slider()->setPageStep(10);
    slider.show();
    QSignalSpy changed(&slider, &CMySlider::valueChanged);

    // A programmatic setValue emits nothing, so the count stays 0.
    slider.setValue(40);
    QCOMPARE(slider.Value(), 40);
    QCOMPARE(changed.count(), 0);

    // Dragging: every move is reported.
    slider.Slider()->setSliderDown(true);
    // With the slider down and no tracking, only the position moves. The wrapper still reports 45
    // and then 47, and the release adds no third report.
    slider.Slider()->setSliderPosition(45);
    slider.Slider()->setSliderPosition(47);
    slider.Slider()->setSliderDown(false);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toInt(), 45);
    QCOMPARE(changed.at(1).at(0).toInt(), 47);

    // A click on the groove (a page step).
    changed.clear();
    // From 47, a page step of 10 gives 57. The step back gives 47 again as the second entry.
    slider.Slider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 57);
    slider.Slider()->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(changed.at(1).at(0).toInt(), 47);
    // Other actions (arrow keys, wheel) report nothing.
    slider.Slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The single step leaves the count at the two page steps.
    QCOMPARE(changed.count(), 2);

    // A real mouse click on the groove, far right of the handle.
    changed.clear();
    // From 0, a click near the right end of the groove. The style decides whether it jumps or
    // pages, so only the last report is required to equal the final value.
    slider.setValue(0);
    QTest::mouseClick(slider.Slider(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(slider.Slider()->width() - 3, slider.Slider()->height() / 2));
    QVERIFY(changed.count() >= 1);
    QCOMPARE(changed.last().at(0).toInt(), slider.Value());
}

void TestSliderTree::stepButtonsStopAtTheEnds()
{
    CMySlider slider;
    slider.SetRange(0, 10);
    slider.setValue(9);
    QSignalSpy changed(&slider, &CMySlider::valueChanged);
    // From 9, the first click reaches the maximum of 10. The second is clamped at 10 but still
    // reports, so both entries read 10.
    slider.PlusButton()->click();
    slider.PlusButton()->click();
    QCOMPARE(slider.Value(), 10);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toInt(), 10);
    QCOMPARE(changed.at(1).at(0).toInt(), 10);
    // setValue(0) emits nothing, so the Sub click at the minimum is the third entry and reports 0.
    slider.setValue(0);
    slider.SubButton()->click();
    QCOMPARE(changed.at(2).at(0).toInt(), 0);
}

void TestSliderTree::splitterAnnouncesSizes()
{
    CSplitter splitter;
    // The style sheet comes from the app context's style lookup, so the singleton is created here
    // and destroyed in cleanupTestCase.
    QCOMPARE(splitter.styleSheet(), CAppContext::Instance()->GetStyleValue(QStringLiteral("/MultiView/ListHead_Split"),
                                                                          QStringLiteral("OEMStyle.conf")));
    splitter.addWidget(new QLabel(QStringLiteral("a")));
    splitter.addWidget(new QLabel(QStringLiteral("b")));
    QList<QList<int>> announced;
    // qOverload selects CSplitter's signal taking QList<int>& over QSplitter's own
    // splitterMoved(int, int).
    connect(&splitter, qOverload<QList<int> &>(&CSplitter::splitterMoved), this,
            [&announced](QList<int> &sizes) { announced << sizes; });
    splitter.resize(300, 100);
    splitter.show();
    // Showing lays out the panes at least once. Each later resize must announce exactly once, with
    // the current sizes.
    QVERIFY(announced.size() >= 1);
    QCOMPARE(announced.last(), splitter.sizes());
    const int before = announced.size();
    splitter.resize(400, 100);
    QCOMPARE(announced.size(), before + 1);
    QCOMPARE(announced.last(), splitter.sizes());
}

void TestSliderTree::filterByPlainText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("devices");
    const QString gate = QStringLiteral("Gate 10.1.2.3");
    const QString yard = QStringLiteral("Yard 10x1x2x3");
    const QString hall = QStringLiteral("Hall (a+b)*");
    const QString garage = QStringLiteral("GARAGE");
    // The text is literal: '.' and regex characters match themselves and case is ignored. '.*'
    // matches nothing because no name contains that pair, and 'ga' hits only Gate and GARAGE.
    QTest::newRow("empty text shows all") << QString() << QStringList{gate, yard, hall, garage};
    QTest::newRow("dot is a dot") << "10.1" << QStringList{gate};
    QTest::newRow("letter case ignored") << "gate" << QStringList{gate};
    QTest::newRow("regex characters are plain") << "(a+b)*" << QStringList{hall};
    QTest::newRow("a lone bracket") << "(" << QStringList{hall};
    QTest::newRow("no match") << ".*" << QStringList{};
    QTest::newRow("ga matches two") << "ga" << QStringList{gate, garage};
}

void TestSliderTree::filterByPlainText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, devices);
    QStandardItemModel model;
    BuildTree(model);
    CMyFilterTreeView view;
    view.setModel(&model);
    // setModel puts the view's own proxy between the view and the model, so every index below is a
    // proxy index.
    QCOMPARE(view.model(), view.Proxy());
    QCOMPARE(view.Proxy()->sourceModel(), &model);
    view.SearchField()->setText(text);
    const QAbstractItemModel *proxy = view.model();
    // The group with a node always stays.
    QCOMPARE(proxy->index(0, 0).data().toString(), QStringLiteral("Site"));
    QCOMPARE(VisibleDevices(proxy), devices);
    // Channels stay under every visible device.
    const QModelIndex site = proxy->index(0, 0);
    for (int r = 0; r < proxy->rowCount(site); ++r)
        QCOMPARE(proxy->rowCount(proxy->index(r, 0, site)), 2);
    // A group row without node is filtered by its own name.
    const bool spareShown = proxy->rowCount() == 2;
    QCOMPARE(spareShown, text.isEmpty());
}

void TestSliderTree::typingExpandsTopLevel()
{
    QStandardItemModel model;
    BuildTree(model);
    CMyFilterTreeView view;
    view.setModel(&model);
    // Site starts collapsed. Typing expands it, and it stays expanded after the search field is
    // cleared.
    const QModelIndex site = view.model()->index(0, 0);
    QVERIFY(!view.isExpanded(site));
    view.SearchField()->setText(QStringLiteral("Ga"));
    // The index is read again after filtering, since indexes taken before a proxy change may not
    // stay valid.
    QVERIFY(view.isExpanded(view.model()->index(0, 0)));
    view.SearchField()->clear();
    QVERIFY(view.isExpanded(view.model()->index(0, 0)));
    // Clearing collapses nothing and expands the rows that come back.
    QVERIFY(view.isExpanded(view.model()->index(1, 0)));
}

void TestSliderTree::clickSignals()
{
    QStandardItemModel model;
    BuildTree(model);
    CMyFilterTreeView view;
    view.setModel(&model);
    view.resize(300, 600);
    view.show();
    view.expandAll();
    QCoreApplication::processEvents();
    // Row 1 under Site is Yard, whose node id is 2.
    const QModelIndex device = view.model()->index(1, 0, view.model()->index(0, 0));
    const QPoint pos = view.visualRect(device).center();
    QList<QModelIndex> left;
    connect(&view, &CMyFilterTreeView::leftClicked, this,
            [&left](const QModelIndex &index, QMouseEvent *e) {
                QVERIFY(e && e->button() == Qt::LeftButton);
                left << index;
            });
    QSignalSpy right(&view, &CMyFilterTreeView::rightClicked);

    // A left press with only the left button held emits leftClicked once, with the proxy index
    // under the point.
    SendPress(view.viewport(), pos, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(left.count(), 1);
    QCOMPARE(left.at(0), device);
    // Role data of the source reads through the proxy index.
    Tree_Item_Node node;
    QVERIFY(TreeNodeFromVariant(left.at(0).data(TREE_NODE_ROLE), &node));
    QCOMPARE(node.id, 2);

    const QModelIndex other = view.model()->index(3, 0, view.model()->index(0, 0));
    // Row 3 is GARAGE. The right press emits rightClicked carrying that index.
    SendPress(view.viewport(), view.visualRect(other).center(), Qt::RightButton, Qt::RightButton);
    QCOMPARE(right.count(), 1);
    QCOMPARE(right.at(0).at(0).value<QModelIndex>(), other); // the row under the press became current

    // Both buttons held: neither signal.
    SendPress(view.viewport(), pos, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    // With both buttons held, neither count moves.
    QCOMPARE(left.count(), 1);
    QCOMPARE(right.count(), 1);

    // A left press on empty space: no signal.
    SendPress(view.viewport(), QPoint(5, view.viewport()->height() - 3), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(left.count(), 1);
}

void TestSliderTree::doubleClickWithoutExpand()
{
    QStandardItemModel model;
    BuildTree(model);
    CMyFilterTreeView view;
    view.setModel(&model);
    view.resize(300, 300);
    view.show();
    QCoreApplication::processEvents();
    const QModelIndex site = view.model()->index(0, 0);
    view.setCurrentIndex(site);
    const QPoint pos = view.visualRect(site).center();
    QSignalSpy doubled(&view, &QAbstractItemView::doubleClicked);

    // With expansion on double-click off, the double-click still emits doubleClicked once, but
    // Site stays collapsed.
    view.SetDoubleClickExpand(false);
    SendPress(view.viewport(), pos, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonDblClick);
    QCOMPARE(doubled.count(), 1);
    QCOMPARE(doubled.at(0).at(0).value<QModelIndex>(), site);
    QVERIFY(!view.isExpanded(site));

    view.SetDoubleClickExpand(true);
    // A press before the double-click event mirrors the real sequence. With expansion turned on,
    // Site opens.
    SendPress(view.viewport(), pos, Qt::LeftButton, Qt::LeftButton);
    SendPress(view.viewport(), pos, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonDblClick);
    QVERIFY(view.isExpanded(site));
}

QTEST_MAIN(TestSliderTree)
#include "tst_slidertree.moc"
