// Lists and views of names: a list as wide as its names up to its cap, a
// longer name cut with an ellipsis and whole in the tool tip (as plain
// text), and an item view's tip for a name its column cuts.

#include "uikit/NameFit.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

namespace {

const QString kShort = QStringLiteral("Gate");
const QString kLong = QStringLiteral("Store NVR at the North Warehouse Loading Dock");

void Settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

} // namespace

class TestNameFit : public QObject
{
    Q_OBJECT
private slots:
    void listShowsNameWholeOrCutWithTip_data();
    void listShowsNameWholeOrCutWithTip();
    void listFollowsItsItemsUpToTheCap();
    void viewTipsOnlyCutNames();
};

void TestNameFit::listShowsNameWholeOrCutWithTip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short name") << kShort << false;
    QTest::newRow("long name") << kLong << true;
    QTest::newRow("long name that looks like markup") << QStringLiteral("<b>Yard</b> camera at the far end of the lot") << true;
}

void TestNameFit::listShowsNameWholeOrCutWithTip()
{
    QFETCH(QString, name);
    QFETCH(bool, cut);
    QWidget window;
    auto *list = new CNameComboBox(&window, 140);
    list->addItem(kShort);
    list->addItem(name);
    list->setCurrentIndex(1);
    window.resize(300, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Settle();
    QVERIFY(list->width() <= 140);
    QCOMPARE(list->currentText(), name);
    if (!cut) {
        QCOMPARE(list->ShownText(), name);
        QVERIFY(list->toolTip().isEmpty());
        return;
    }
    const QString shown = list->ShownText();
    QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() < name.size(), qPrintable(shown));
    QVERIFY(name.startsWith(shown.chopped(1)));
    // The tip shows the name as it stands, markup and all.
    QTextDocument tip;
    tip.setHtml(list->toolTip());
    QCOMPARE(tip.toPlainText().trimmed(), name);
    // Back to a short name: whole, no tip.
    list->setCurrentIndex(0);
    QCOMPARE(list->ShownText(), kShort);
    QVERIFY(list->toolTip().isEmpty());
    // A renamed current item takes its tip anew.
    list->setItemText(0, kLong);
    QVERIFY(!list->toolTip().isEmpty());
}

void TestNameFit::listFollowsItsItemsUpToTheCap()
{
    CNameComboBox list(nullptr, 200);
    list.addItem(QStringLiteral("A"));
    const int narrow = list.sizeHint().width();
    list.addItem(QStringLiteral("Lobby Camera"));
    const int wider = list.sizeHint().width();
    QVERIFY2(wider > narrow, qPrintable(QStringLiteral("%1 after %2").arg(wider).arg(narrow)));
    list.addItem(kLong);
    QCOMPARE(list.sizeHint().width(), 200);
    QVERIFY(list.minimumSizeHint().width() <= 200);
    list.removeItem(2);
    QCOMPARE(list.sizeHint().width(), wider);
}

void TestNameFit::viewTipsOnlyCutNames()
{
    QStandardItemModel model;
    auto *shortItem = new QStandardItem(kShort);
    auto *longItem = new QStandardItem(kLong);
    auto *ownTip = new QStandardItem(kLong);
    ownTip->setToolTip(QStringLiteral("its own tip"));
    model.appendRow(shortItem);
    model.appendRow(longItem);
    model.appendRow(ownTip);
    QTreeView view;
    view.setModel(&model);
    view.setHeaderHidden(true);
    view.resize(140, 200);
    namefit::ShowCutNameTips(&view);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    Settle();
    QVERIFY(namefit::CutNameTip(&view, shortItem->index()).isEmpty());
    QCOMPARE(namefit::CutNameTip(&view, longItem->index()), kLong);
    QVERIFY(namefit::CutNameTip(&view, ownTip->index()).isEmpty());
    // Hovering the cut name shows it.
    const QPoint at = view.visualRect(longItem->index()).center();
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &help);
    QCOMPARE(QToolTip::text(), kLong);
    QToolTip::hideText();
    // Wide enough: no tip.
    view.resize(800, 200);
    view.header()->resizeSection(0, 780);
    Settle();
    QVERIFY(namefit::CutNameTip(&view, longItem->index()).isEmpty());
}

QTEST_MAIN(TestNameFit)
#include "tst_namefit.moc"
