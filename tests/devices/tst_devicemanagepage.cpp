// The device management page over a real main window and data center: the
// managed-device table by group, Add, Edit and Delete, the group tree's add
// and delete, the page's layout, and the factory's registration with the
// window's message road.
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "core/records/TreeItemNode.h"
#include "devices/DeviceAddPage.h"
#include "devices/DeviceInfoPage.h"
#include "devices/DeviceManagePage.h"
#include "devices/DevicePages.h"
#include "devices/GroupManagerWidget.h"
#include "support/DevicePageFixture.h"
#include "uikit/Buttons.h"
#include "uikit/ToolBox.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using devtest::World;

namespace {


// The device ids of the managed table, in row order.
QList<int> Ids(const CDeviceAddPage &page)
{
    // Reads the id stored under DEVICE_ROW_ID_ROLE on each row's first item, so the list follows
    // the table's current row order rather than the data center's order.
    QList<int> ids;
    for (int r = 0; r < page.m_tableWidget->rowCount(); ++r)
        ids << page.m_tableWidget->item(r, 0)->data(DEVICE_ROW_ID_ROLE).toInt();
    return ids;
}

// Finds the row by device id, not by index, so checks hold whatever order the rows take; a missing
// device yields "<no row>", which fails the QCOMPARE with a readable value.
QString Cell(const CDeviceAddPage &page, int id, int column)
{
    for (int r = 0; r < page.m_tableWidget->rowCount(); ++r)
        if (page.m_tableWidget->item(r, 0)->data(DEVICE_ROW_ID_ROLE).toInt() == id)
            return page.m_tableWidget->item(r, column)->text();
    return QStringLiteral("<no row>");
}

// QTreeWidgetItemIterator walks every item depth first, collapsed ones included; nullptr means no
// item carries the id, which the deletion tests use to show that a group left the tree.
QTreeWidgetItem *GroupItem(CGroupManagerWidget &groups, int id)
{
    QTreeWidgetItemIterator it(groups.Tree());
    for (; *it; ++it)
        if (CGroupManagerWidget::GroupId(*it) == id)
            return *it;
    return nullptr;
}

// A group-name dialog answered with `name`; `title` gets its title.
std::function<int(QDialog &)> NameGroup(const QString &name, QString *title = nullptr)
{
    // The returned runner stands in for the dialog's exec: any dialog that is not a
    // CGroupAddDialog is answered with 0, and `title` is written through the captured pointer, so
    // the caller's QString must outlive the page.
    return [name, title](QDialog &dialog) {
        auto *add = qobject_cast<CGroupAddDialog *>(&dialog);
        if (!add)
            return 0;
        if (title)
            *title = add->TitleLabel()->text();
        add->m_edGroupName->setText(name);
        // slot_btnOk does the validation, and result() then gives what exec would have returned:
        // Accepted when the name was taken, Rejected when it was refused.
        add->slot_btnOk();
        return add->result();
    };
}

// Walks the data center with its first/next cursor, so checks on what is stored do not depend on
// what the table shows.
QList<int> DeviceIds()
{
    QList<int> ids;
    CDataCenter *dc = CDataCenter::GetInstance();
    for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice())
        ids << d.Id();
    return ids;
}

} // namespace

// Each case builds its own World, so no case sees another's added or deleted devices and groups.
class TestDeviceManagePage : public QObject
{
    Q_OBJECT
private slots:
    void opensOnTheRootsDevices();
    void chosenGroupListsItsSubtree();
    void deleteDevice_data();
    void deleteDevice();
    void editWithoutSelection();
    void addRebuildsTheTable();
    void deleteRootGroup();
    void deleteThreeLevels();
    void addGroup_data();
    void addGroup();
    void emptyNameKeepsTheDialogOpen();
    void rightPressSelects();
    void groupsSide_data();
    void groupsSide();
    void factoryRegistersWithTheRoad();
    void titlesFitTheirRoom();
};

// With no group chosen, the page opens on the root and lists the whole tree's devices.
void TestDeviceManagePage::opensOnTheRootsDevices()
{
    World world;
    QVERIFY(world.SetUp());
    CDeviceManagePage page(nullptr, world.PageServices());
    CDeviceAddPage &list = *page.DevicePage();
    // Every device whose group exists, in id order; 9 names no group.
    QCOMPARE(Ids(list), (QList<int>{5, 6, 7, 8, 10}));
    // Column 0 shows the address here, as it does for the found devices in tst_devicesearch that
    // have no name.
    QCOMPARE(Cell(list, 6, 0), QStringLiteral("10.0.0.6"));
    QCOMPARE(Cell(list, 6, 1), QStringLiteral("Vendor HIK"));
    QCOMPARE(Cell(list, 6, 2), QStringLiteral("Dev.DVR"));      // type 9
    QCOMPARE(Cell(list, 10, 2), QStringLiteral("Dev.NVR"));
    QCOMPARE(Cell(list, 7, 1), QStringLiteral("Dev.NX"));       // vendor 42 unregistered
    QCOMPARE(Cell(list, 7, 3), QStringLiteral("yard.example.net"));
    QCOMPARE(Cell(list, 5, 4), QStringLiteral("37777"));
    QCOMPARE(Cell(list, 5, 5), QStringLiteral("SER5"));
    QCOMPARE(Cell(list, 8, 6), QStringLiteral("Room"));
    // The search table starts empty, and the search controls are enabled because no search is
    // running.
    QCOMPARE(list.m_searchtableWidget->rowCount(), 0);
    QVERIFY(list.m_btnsearch->isEnabled() && list.m_ckAll->isEnabled() && list.widget_radio->isEnabled());
}

// A chosen group lists its own devices first and then its subtree's: group 2 gives 6 and 10, then
// 7 and 8 from the groups below it, and column 6 names each device's own group.
void TestDeviceManagePage::chosenGroupListsItsSubtree()
{
    World world;
    QVERIFY(world.SetUp());
    CDeviceManagePage page(nullptr, world.PageServices());
    CDeviceAddPage &list = *page.DevicePage();
    emit page.GroupPage()->sig_selOrg(2);
    QCOMPARE(Ids(list), (QList<int>{6, 10, 7, 8}));
    QCOMPARE(Cell(list, 10, 6), QStringLiteral("Cameras"));
    QCOMPARE(Cell(list, 7, 6), QStringLiteral("Floor"));
    emit page.GroupPage()->sig_selOrg(1);
    QCOMPARE(Ids(list), (QList<int>{5}));
    // Pressing the tool box's header rebuilds the table of the chosen group.
    CDataCenter::GetInstance()->RemoveDevice(5);
    page.ToolBox()->setCurrentItem(0);
    // Group 1 is still the chosen one, and its only device 5 is gone, so the rebuilt table is
    // empty.
    QCOMPARE(Ids(list), QList<int>());
}

// `row` indexes the opening table {5, 6, 7, 8, 10}: row 3 is device 8, row 2 is 7, and row 4 is
// 10. An answer of 0 cancels. The log names a cloud device by its CloudID and any other device by
// its address, even a host name.
void TestDeviceManagePage::deleteDevice_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QList<int>>("left");
    QTest::newRow("cancel") << 3 << 0 << QString() << QList<int>{5, 6, 7, 8, 10};
    QTest::newRow("cloud device") << 3 << 1 << "Tip.Del device,CloudID:CLOUD-0008" << QList<int>{5, 6, 7, 10};
    QTest::newRow("domain device") << 2 << 1 << "Tip.Del device,Ip:yard.example.net" << QList<int>{5, 6, 8, 10};
    QTest::newRow("last row") << 4 << 1 << "Tip.Del device,Ip:10.0.0.10" << QList<int>{5, 6, 7, 8};
}

void TestDeviceManagePage::deleteDevice()
{
    QFETCH(int, row);
    QFETCH(int, answer);
    QFETCH(QString, log);
    QFETCH(QList<int>, left);
    World world;
    QVERIFY(world.SetUp());
    // Prompts captures each message box's text and answers it with `answer`.
    devtest::Prompts prompts;
    prompts.answer = answer;
    CDeviceManagePage page(nullptr, world.PageServices());
    CDeviceAddPage &list = *page.DevicePage();
    // The id is read before the click, because the deletion shifts the rows.
    const int id = Ids(list).at(row);
    list.m_tableWidget->selectRow(row);
    list.m_btnDel->click();

    QCOMPARE(prompts.texts, QStringList{QStringLiteral("Tip.Are you sure to delete the device?")});
    QCOMPARE(Ids(list), left);
    QCOMPARE(world.Logs(), log.isEmpty() ? QStringList() : QStringList{log});
    const bool kept = answer == 0;
    QCOMPARE(DeviceIds().contains(id), kept);
    // The saved XML is checked too, so a deletion has to be persisted and a cancel must leave the
    // file alone.
    QCOMPARE(world.SavedXml().contains(QStringLiteral("ID=\"%1\"").arg(id).toUtf8()), kept);
    // The same row index is selected again, when there still is one.
    QCOMPARE(list.m_tableWidget->currentRow() == row, row < list.m_tableWidget->rowCount());
}

void TestDeviceManagePage::editWithoutSelection()
{
    World world;
    QVERIFY(world.SetUp());
    devtest::Prompts prompts;
    CDeviceManagePage page(nullptr, world.PageServices());
    // A current cell of (-1, -1) leaves the table with no current row.
    page.DevicePage()->m_tableWidget->setCurrentCell(-1, -1);
    page.DevicePage()->m_btnEdit->click();
    QCOMPARE(prompts.texts, QStringList{QStringLiteral("Tip.Please select a device!")});
    // Delete without a row says nothing.
    page.DevicePage()->m_btnDel->click();
    QCOMPARE(prompts.texts.size(), 1);
}

void TestDeviceManagePage::addRebuildsTheTable()
{
    World world;
    QVERIFY(world.SetUp());
    QSignalSpy tips(world.window.get(), &CMainWidget::sig_showTipMessage);
    // The runner only fills the dialog when it opens in MODE_NEW, so a dialog opened in any other
    // mode would be rejected.
    CDeviceManagePage page(nullptr, world.PageServices([](QDialog &dialog) {
        auto *info = qobject_cast<DeviceInfoPage *>(&dialog);
        if (!info || info->Mode() != DeviceInfoPage::MODE_NEW)
            return 0;
        info->m_devIp->setText(QStringLiteral("10.0.0.50"));
        info->m_devName->setText(QStringLiteral("Added"));
        info->onOkClicked();
        return info->result();
    }));
    CDeviceAddPage &list = *page.DevicePage();
    list.m_btnAdd->click();
    QCOMPARE(Ids(list).size(), 6);
    // The added device is appended as row 5, the last row, after the five rows that were already
    // there.
    QCOMPARE(list.m_tableWidget->item(5, 0)->text(), QStringLiteral("Added"));
    QCOMPARE(tips.count(), 1);
    QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("Tip.The selected devices have been added successfully"));
    QCOMPARE(world.Logs(), QStringList{QStringLiteral("Tip.Add device,Ip:10.0.0.50")});
}

// Deleting the root removes every group and device below it but keeps the root itself: group 0 is
// still found, group 2 is not.
void TestDeviceManagePage::deleteRootGroup()
{
    World world;
    QVERIFY(world.SetUp());
    devtest::Prompts prompts;
    CDeviceManagePage page(nullptr, world.PageServices(NameGroup(QStringLiteral("Fresh"))));
    CGroupManagerWidget &groups = *page.GroupPage();
    QTreeWidget *tree = groups.Tree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0));
    groups.m_btnDel->click();

    QTreeWidgetItem *root = tree->topLevelItem(0);
    QVERIFY(root && root->childCount() == 0);
    ORG_INFO group;
    // GetGroup returns 0 when the group is found and -1 when it is not.
    QCOMPARE(CDataCenter::GetInstance()->GetGroup(0, &group), 0);
    QCOMPARE(CDataCenter::GetInstance()->GetGroup(2, &group), -1);
    QVERIFY(!DeviceIds().contains(5) && !DeviceIds().contains(8));
    QCOMPARE(Ids(*page.DevicePage()), QList<int>());
    const QByteArray xml = world.SavedXml();
    QVERIFY(xml.contains("OrgName=\"Root\""));
    QVERIFY(!xml.contains("Cameras") && !xml.contains("Gate DVR"));

    // Adding under the kept root works as before.
    tree->setCurrentItem(root);
    groups.m_btnAdd->click();
    QCOMPARE(root->childCount(), 1);
    QCOMPARE(root->child(0)->text(0), QStringLiteral("Fresh"));
    // The new group's id is read from its tree item, and the data center must hold it under parent
    // 0.
    const int id = CGroupManagerWidget::GroupId(root->child(0));
    QCOMPARE(CDataCenter::GetInstance()->GetGroup(id, &group), 0);
    QCOMPARE(group.nParentID, 0);
    QVERIFY(world.SavedXml().contains("Fresh"));
}

// Deleting group 3 removes its child group 4 and the devices 7 and 8 with them, but the parent
// group 2 and its device 6 stay.
void TestDeviceManagePage::deleteThreeLevels()
{
    World world;
    QVERIFY(world.SetUp());
    devtest::Prompts prompts;
    CDeviceManagePage page(nullptr, world.PageServices());
    CGroupManagerWidget &groups = *page.GroupPage();
    emit groups.sig_selOrg(3);
    QCOMPARE(Ids(*page.DevicePage()), (QList<int>{7, 8}));
    groups.Tree()->setCurrentItem(GroupItem(groups, 3));
    groups.m_btnDel->click();
    // The whole subtree goes after a single confirmation.
    QCOMPARE(prompts.texts.size(), 1);
    QVERIFY(!GroupItem(groups, 3) && !GroupItem(groups, 4));
    QVERIFY(GroupItem(groups, 2));
    ORG_INFO group;
    QCOMPARE(CDataCenter::GetInstance()->GetGroup(4, &group), -1);
    QVERIFY(!DeviceIds().contains(7) && !DeviceIds().contains(8) && DeviceIds().contains(6));
    // The page stands on the parent now, in the tree and in the table.
    QCOMPARE(page.DevicePage()->CurrentGroup(), 2);
    QCOMPARE(CGroupManagerWidget::GroupId(groups.Tree()->currentItem()), 2);
    QCOMPARE(Ids(*page.DevicePage()), (QList<int>{6, 10}));
    const QByteArray xml = world.SavedXml();
    QVERIFY(!xml.contains("Floor") && !xml.contains("Room") && !xml.contains("CLOUD-0008") && xml.contains("Cameras"));
}

// A name is refused when any group already uses it, even one under another parent, as group 1
// "Recorders" is here. Blanks are accepted without a prompt, and an empty name is refused with a
// prompt of its own.
void TestDeviceManagePage::addGroup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("used under another parent") << "Recorders" << "Tip.Add Group error!";
    QTest::newRow("blanks") << "   " << QString();
    QTest::newRow("empty") << "" << "Tip.Group name should not be empty!";
}

// Adds under Floor, group 3, which starts folded.
void TestDeviceManagePage::addGroup()
{
    QFETCH(QString, name);
    QFETCH(QString, prompt);
    World world;
    QVERIFY(world.SetUp());
    devtest::Prompts prompts;
    QString title;
    CDeviceManagePage page(nullptr, world.PageServices(NameGroup(name, &title)));
    CGroupManagerWidget &groups = *page.GroupPage();
    QTreeWidgetItem *floor = GroupItem(groups, 3);
    groups.Tree()->setCurrentItem(floor);
    QVERIFY(!floor->isExpanded());
    const int children = floor->childCount();
    groups.m_btnAdd->click();
    // The dialog opens with its title whatever the outcome, so the title is checked even when the
    // name is refused.
    QCOMPARE(title, QStringLiteral("Dev.Add Group"));
    QCOMPARE(prompts.texts, prompt.isEmpty() ? QStringList() : QStringList{prompt});
    QCOMPARE(floor->childCount(), children + (prompt.isEmpty() ? 1 : 0));
    // A new group shows at once, under its unfolded parent.
    QCOMPARE(floor->isExpanded(), prompt.isEmpty());
    ORG_INFO parent;
    CDataCenter::GetInstance()->GetGroup(3, &parent);
    // The data center's child list must match the tree's child count whether the add succeeds or
    // is refused.
    QCOMPARE(int(parent.vecChildID.size()), floor->childCount());
}

// OK with an empty name shows the refusal over the open dialog, which keeps
// what was typed; the name typed after it is added with one press of OK.
void TestDeviceManagePage::emptyNameKeepsTheDialogOpen()
{
    // This test shows that a refused name does not finish the dialog: the same dialog instance is
    // used again, so exactly one group-add dialog runs.
    World world;
    QVERIFY(world.SetUp());
    devtest::Prompts prompts;
    QStringList promptsAtRefusal;
    bool openAfterRefusal = false;
    QString textAfterRefusal = QStringLiteral("<none>");
    int resultAfterRefusal = -1;
    // The runner shows the dialog itself and presses OK twice, recording the dialog's state
    // between the two presses.
    auto run = [&](QDialog &dialog) {
        auto *add = qobject_cast<CGroupAddDialog *>(&dialog);
        if (!add)
            return 0;
        dialog.show();
        add->m_edGroupName->setFocus();
        add->m_btnOK->click(); // nothing typed
        promptsAtRefusal = prompts.texts;
        // A refusal must not hide the dialog. Its result stays Rejected, the value a QDialog holds
        // before it is finished.
        openAfterRefusal = dialog.isVisible();
        textAfterRefusal = add->m_edGroupName->text();
        resultAfterRefusal = dialog.result();
        // The keys are typed into the same line edit, so the name after the refusal comes from
        // real input events, not from setText.
        QTest::keyClicks(add->m_edGroupName, QStringLiteral("Night"));
        add->m_btnOK->click();
        return dialog.result();
    };
    CDeviceManagePage page(nullptr, world.PageServices(run));
    CGroupManagerWidget &groups = *page.GroupPage();
    QTreeWidgetItem *floor = GroupItem(groups, 3);
    groups.Tree()->setCurrentItem(floor);
    const int children = floor->childCount();
    groups.m_btnAdd->click();

    QCOMPARE(promptsAtRefusal, QStringList{QStringLiteral("Tip.Group name should not be empty!")});
    QVERIFY(openAfterRefusal);
    QCOMPARE(textAfterRefusal, QString());
    QCOMPARE(resultAfterRefusal, int(QDialog::Rejected)); // not finished
    // The one prompt was the refusal; the typed name was added.
    QCOMPARE(prompts.texts, promptsAtRefusal);
    QCOMPARE(floor->childCount(), children + 1);
    QCOMPARE(floor->child(children)->text(0), QStringLiteral("Night"));
    QVERIFY(world.SavedXml().contains("OrgName=\"Night\""));
}

// The page has to be shown and exposed so that visualItemRect and the mouse press use real
// geometry. expandAll gives group 1 a visible rectangle.
void TestDeviceManagePage::rightPressSelects()
{
    World world;
    QVERIFY(world.SetUp());
    devtest::Prompts prompts;
    CDeviceManagePage page(nullptr, world.PageServices());
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    CGroupManagerWidget &groups = *page.GroupPage();
    groups.Tree()->expandAll();
    QTreeWidgetItem *recorders = GroupItem(groups, 1);
    const QRect rect = groups.Tree()->visualItemRect(recorders);
    // A right press must both make the item current and list its devices, the same as choosing the
    // group.
    QTest::mousePress(groups.Tree()->viewport(), Qt::RightButton, {}, rect.center());
    QCOMPARE(Ids(*page.DevicePage()), (QList<int>{5}));
    QCOMPARE(groups.Tree()->currentItem(), recorders);

    // No current group: Add names what is missing.
    groups.Tree()->setCurrentItem(nullptr);
    groups.m_btnAdd->click();
    QCOMPARE(prompts.texts, QStringList{QStringLiteral("Tip.Please select the father group!")});
}

// nLeftRight 0 puts the option column first in the columns layout, and 1 puts it second.
void TestDeviceManagePage::groupsSide_data()
{
    QTest::addColumn<int>("leftright");
    QTest::addColumn<int>("optionIndex");
    QTest::newRow("left") << 0 << 0;
    QTest::newRow("right") << 1 << 1;
}

// The side and spacing are read from the context while the page is being built, so the values are
// restored right after construction and the layout must still show them.
void TestDeviceManagePage::groupsSide()
{
    QFETCH(int, leftright);
    QFETCH(int, optionIndex);
    World world;
    QVERIFY(world.SetUp());
    CAppContext *ctx = world.window->Context();
    const int keptSide = ctx->nLeftRight, keptSpace = ctx->nSpace;
    ctx->nLeftRight = leftright;
    ctx->nSpace = 7;
    CDeviceManagePage page(nullptr, world.PageServices());
    // The values are restored before any check that could return early, so a failure leaves the
    // shared context unchanged.
    ctx->nLeftRight = keptSide;
    ctx->nSpace = keptSpace;
    QCOMPARE(page.ColumnsLayout()->indexOf(page.OptionColumn()), optionIndex);
    QCOMPARE(page.ColumnsLayout()->indexOf(page.PageArea()), 1 - optionIndex);
    QCOMPARE(page.ColumnsLayout()->spacing(), 7);
}

// This test builds no page by hand: InstallDevicePages fills the services so the window builds the
// page and links it to its message road.
void TestDeviceManagePage::factoryRegistersWithTheRoad()
{
    MAIN_WIDGET_SERVICES services;
    // The services are filled before SetUp, so the window starts with the device pages registered.
    InstallDevicePages(services);
    World world;
    QVERIFY(world.SetUp(services));
    world.window->intPageDevManage(true);
    auto *page = qobject_cast<CDeviceManagePage *>(world.window->Page(PAGE_DEVICE));
    QVERIFY(page);
    QCOMPARE(world.window->CurrentCenterPage(), static_cast<QWidget *>(page));

    // A search announcement through the road reaches the page.
    PROCESS_MSG start;
    start.nKind = MSG_NOTIFY;
    // Announces a search of three parts, the same (result, count, vendor) shape as
    // slot_searchResult, where a vendor of -1 gives the total to wait for.
    LanSearchResultMsg{0, 3, -1}.To(start);
    world.window->Context()->PostEvent(&start);
    QVERIFY(world.DrainLogs());
    // The post reaches the page asynchronously, so QTRY polls until the total arrives.
    QTRY_COMPARE(page->DevicePage()->SearchTotal(), 3);

    // Gone, it is no longer called: the road's next search message passes by.
    delete page;
    // After the page is deleted, the same message must pass through the road without calling it;
    // DrainLogs reports whether anything failed on the way.
    world.window->Context()->PostEvent(&start);
    QVERIFY(world.DrainLogs());
}

// Copies the shipped English texts into a temporary tree with bin and Language folders side by
// side, so the layout is measured against real translated lengths.
void TestDeviceManagePage::titlesFitTheirRoom()
{
    // The shipped English texts.
    QTemporaryDir lang;
    QVERIFY(QDir(lang.path()).mkpath(QStringLiteral("bin")) && QDir(lang.path()).mkpath(QStringLiteral("Language")));
    QVERIFY(QFile::copy(QStringLiteral(OVX_SOURCE_DIR "/runtime/Language/English.ini"),
                        lang.filePath(QStringLiteral("Language/English.ini"))));
    // The language path is the bin folder, which sits next to the Language folder where the copy
    // was placed.
    CInitLanguage::Instance()->SetPath(lang.filePath(QStringLiteral("bin")));
    QVERIFY(CInitLanguage::Instance()->SelectLanguage(QStringLiteral("English")));
    // The destructor tears down the language singleton on every exit, including a QVERIFY that
    // returns early, so later cases do not inherit English.
    struct Restore {
        ~Restore() { CInitLanguage::DestroyInstance(); }
    } restore;

    World world;
    QVERIFY(world.SetUp());
    CDeviceManagePage page(nullptr, world.PageServices());
    CDeviceAddPage &list = *page.DevicePage();
    // Every column but the last must be at least as wide as its header's size hint, so no header
    // text is cut off.
    for (QTableWidget *table : {list.m_tableWidget, list.m_searchtableWidget})
        for (int c = 0; c < table->columnCount() - 1; ++c)  // the last one stretches
            QVERIFY2(table->columnWidth(c) >= table->horizontalHeader()->sectionSizeHint(c),
                     qPrintable(table->horizontalHeaderItem(c)->text()));
    // The fold title's arrow, drawn from 16 pixels before its right edge,
    // stays clear of its text.
    QVERIFY(list.m_senior->TextLabel()->sizeHint().width() + 16 <= list.m_senior->width());
    // The group buttons show their whole texts.
    for (CPictureButton *b : {page.GroupPage()->m_btnAdd, page.GroupPage()->m_btnDel})
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
}

// QTEST_MAIN supplies the application object that the widgets need.
QTEST_MAIN(TestDeviceManagePage)
#include "tst_devicemanagepage.moc"
