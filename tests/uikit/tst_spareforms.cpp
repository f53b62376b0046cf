/*
 * Checks that CPathListEditer splits a semicolon-separated path string into one-column table rows
 * and joins them back, that its plus and division buttons insert and remove rows at the current
 * cell, and that its OK and Cancel buttons set the dialog result. It also checks that
 * CMytableWidget builds rows from an XMLTask's windows and channels, and that it reports
 * right-button presses. tableListsTaskWindows stores devices 7 and 8 in the CDataCenter singleton
 * and removes them at its end; cleanupTestCase releases that singleton and CAppContext after the
 * last slot.
 */
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "uikit/SpareForms.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <cstring>

namespace {

// The folder chooser answers from a list instead of asking.
class ScriptedPathEditer : public CPathListEditer
{
public:
    // Consumed front first; an empty QString plays a cancelled chooser.
    QStringList answers;

protected:
    // Once the list runs dry, every further choice is a null string, the same as a cancel.
    QString ChooseFolder() override { return answers.isEmpty() ? QString() : answers.takeFirst(); }
};

} // namespace

class TestSpareForms : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase()
    {
        CDataCenter::ReleaseInstance();
        CAppContext::DestroyInstance();
    }
    void pathsRoundTrip_data();
    void pathsRoundTrip();
    void addAndRemoveFolders();
    void okAndCancel();
    void tableListsTaskWindows();
    void rightPressIsReported();
};

void TestSpareForms::pathsRoundTrip_data()
{
    QTest::addColumn<QString>("paths");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("back");
    // The string is split at every ';' and each part becomes a row, empty parts included. So
    // ";/rec/a;;" gives 4 rows: "", "/rec/a", "", "". On the way out, empty rows are dropped and
    // each kept path gets a closing ';'.
    QTest::newRow("two closed paths") << "/rec/a;/rec/b;" << 3 << "/rec/a;/rec/b;";
    QTest::newRow("last path not closed") << "/rec/a;/rec/b" << 2 << "/rec/a;/rec/b;";
    QTest::newRow("empty parts dropped on the way out") << ";/rec/a;;" << 4 << "/rec/a;";
    QTest::newRow("nothing") << "" << 1 << "";
}

void TestSpareForms::pathsRoundTrip()
{
    QFETCH(QString, paths);
    QFETCH(int, rows);
    QFETCH(QString, back);
    CPathListEditer editer;
    editer.SetPaths(paths);
    QCOMPARE(editer.PathList()->rowCount(), rows);
    QCOMPARE(editer.PathList()->columnCount(), 1);
    QCOMPARE(editer.GetPaths(), back);
}

void TestSpareForms::addAndRemoveFolders()
{
    ScriptedPathEditer editer;
    editer.SetPaths(QStringLiteral("/rec/a;/rec/b"));
    editer.answers = QStringList{QStringLiteral("/rec/new"), QString(), QStringLiteral("/rec/top")};
    // Row 1 holds "/rec/b"; the plus button inserts the chosen folder above the current row.
    editer.PathList()->setCurrentCell(1, 0);
    editer.findChild<QToolButton *>(QStringLiteral("m_btnPlus"))->click();
    QCOMPARE(editer.GetPaths(), QStringLiteral("/rec/a;/rec/new;/rec/b;"));
    // Cancelled chooser: nothing.
    editer.findChild<QToolButton *>(QStringLiteral("m_btnPlus"))->click();
    QCOMPARE(editer.PathList()->rowCount(), 3);
    // No current row: at the top.
    editer.PathList()->setCurrentCell(-1, -1);
    editer.findChild<QToolButton *>(QStringLiteral("m_btnPlus"))->click();
    QCOMPARE(editer.GetPaths(), QStringLiteral("/rec/top;/rec/a;/rec/new;/rec/b;"));

    editer.PathList()->setCurrentCell(2, 0);
    // Row 2 is "/rec/new" in top, a, new, b.
    editer.findChild<QToolButton *>(QStringLiteral("m_btnDiv"))->click();
    QCOMPARE(editer.GetPaths(), QStringLiteral("/rec/top;/rec/a;/rec/b;"));
    editer.PathList()->setCurrentCell(-1, -1);
    // With no current row, the division button removes nothing.
    editer.findChild<QToolButton *>(QStringLiteral("m_btnDiv"))->click();
    QCOMPARE(editer.PathList()->rowCount(), 3);
}

void TestSpareForms::okAndCancel()
{
    CPathListEditer editer;
    editer.findChild<QToolButton *>(QStringLiteral("m_btnOK"))->click();
    QCOMPARE(editer.result(), int(QDialog::Accepted));
    // The object name is spelled as the widget names its cancel button.
    editer.findChild<QToolButton *>(QStringLiteral("m_btnCancle"))->click();
    QCOMPARE(editer.result(), int(QDialog::Rejected));
}

void TestSpareForms::tableListsTaskWindows()
{
    // Device 7 has a name, device 8 only an address; the device column shows the name, else the
    // address.
    DEVICE_INFO named;
    named.nID = 7;
    std::strcpy(named.szDevName, "Gate");
    std::strcpy(named.szAddress, "10.0.0.7");
    DEVICE_INFO unnamed;
    unnamed.nID = 8;
    std::strcpy(unnamed.szAddress, "10.0.0.8");
    CDataCenter::GetInstance()->StoreDevice(named);
    CDataCenter::GetInstance()->StoreDevice(unnamed);

    XMLTask task(1, "Lobby", 4);
    task.CreateWindows(4);
    // Per the asserts below, 2 shows as channel "3", 1 as stream "1" and 15 as stay "15".
    task.GetWindow(0)->AddChannel(7, 2, 1, 15, -1);
    task.GetWindow(0)->AddChannel(8, 0, 0, 10, -1);
    task.GetWindow(2)->AddChannel(8, 0, 2, 30, -1);

    CMytableWidget table;
    // In the default mode only the chosen window's channels are listed, and the window column
    // counts from one: window 2 shows "3".
    table.SetChosenWindow(2);
    table.FillFromTask(&task, 4);
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.item(0, CMytableWidget::COL_WINDOW)->text(), QStringLiteral("3"));
    QCOMPARE(table.item(0, CMytableWidget::COL_DEVICE)->text(), QStringLiteral("10.0.0.8"));
    QCOMPARE(table.LeadingRowsBelow(10), 0);
    QCOMPARE(table.RowOfEntry(3, 0), -1);

    // In mode 1 each window gives one row: window 0 shows its first-added channel (Gate), and
    // window 1, which has no channels, gets a row with no device item.
    table.SetMode(1);
    table.FillFromTask(&task, 3);
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.item(0, CMytableWidget::COL_DEVICE)->text(), QStringLiteral("Gate"));
    QCOMPARE(table.item(0, CMytableWidget::COL_CHANNEL)->text(), QStringLiteral("3"));
    QCOMPARE(table.item(0, CMytableWidget::COL_STREAM)->text(), QStringLiteral("1"));
    QCOMPARE(table.item(0, CMytableWidget::COL_STAY)->text(), QStringLiteral("15"));
    QCOMPARE(table.item(1, CMytableWidget::COL_WINDOW)->text(), QStringLiteral("2"));
    QCOMPARE(table.item(1, CMytableWidget::COL_DEVICE), nullptr); // a window without channels
    QCOMPARE(table.LeadingRowsBelow(3), 2);
    QCOMPARE(table.PositionInWindow(2), 0);
    QCOMPARE(table.PositionInWindow(9), -1);
    QCOMPARE(table.RowOfEntry(3, 0), 2);
    QCOMPARE(table.RowOfEntry(3, 1), -1);

    // A null task, and counts beyond the task's windows.
    table.FillFromTask(nullptr, 4);
    QCOMPARE(table.rowCount(), 0);
    table.FillFromTask(&task, 500);
    QCOMPARE(table.rowCount(), 4);
    // Removes the devices so they do not leak into the shared singleton.
    CDataCenter::GetInstance()->RemoveDevice(7);
    CDataCenter::GetInstance()->RemoveDevice(8);
}

void TestSpareForms::rightPressIsReported()
{
    CMytableWidget table(3, 2, nullptr);
    table.show();
    QSignalSpy pressed(&table, &CMytableWidget::sig_rbtnPressed);
    // A left press must not emit sig_rbtnPressed; only the right press below does.
    QTest::mousePress(table.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(pressed.count(), 0);
    QTest::mousePress(table.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(pressed.count(), 1);
}

QTEST_MAIN(TestSpareForms)
#include "tst_spareforms.moc"
