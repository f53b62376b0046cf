// The LAN-search half of the device list page over a real main window and
// data center, with search results put into the data center as the
// configuration module stores them: the progress of a search, managed rows,
// the vendor filters, adding ticked devices, and the network change of a
// found device (dialog, request, reply).
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "devices/ChangeDeviceNetWidget.h"
#include "devices/DeviceAddPage.h"
#include "devices/DeviceInfoPage.h"
#include "devices/DeviceManagePage.h"
#include "devices/GroupManagerWidget.h"
#include "uikit/ToolBox.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "support/DevicePageFixture.h"
#include "support/FrontTestSupport.h"
#include "uikit/Buttons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

using devtest::World;

namespace {

SEARCH_DEVICE_INFO Found(int vendor, const char *address, int port = 37777, const char *name = "")
{
    SEARCH_DEVICE_INFO r;
    std::memset(&r, 0, sizeof r);
    CopyFixedText(r.szDevName, name);
    CopyFixedText(r.szAddress, address);
    CopyFixedText(r.szUserName, "admin");
    CopyFixedText(r.szMac, QString::fromLatin1(QByteArray("MAC-") + address));
    r.nPort = port;
    r.nDevType = 2;  // IPC, counted from 1
    r.nVendor = vendor;
    r.stNet.byNetmask[0] = 255;
    r.stNet.byNetmask[1] = 255;
    r.stNet.byNetmask[2] = 254;
    r.stNet.byGateway[0] = 10;
    r.stNet.byGateway[3] = 1;
    return r;
}

// Each case gets one fixture: a World, a tap that records what is posted, and the manage page
// built over both.
struct Page {
    World world;
    // The tap records each posted PROCESS_MSG so the cases can pick them out by command.
    fronttest::CPostTap tap;
    std::unique_ptr<CDeviceManagePage> manage;
    CDeviceAddPage *list = nullptr;
    int dialogs = 0;
    std::function<int(QDialog &)> answer;

    // Registers names for vendors 10 and 12, then replaces the configuration front with one that
    // posts through the tap, before the page is built so the page talks to that front.
    bool SetUp()
    {
        if (!world.SetUp())
            return false;
        devtest::AddVendor(10, "Vendor KLW");
        devtest::AddVendor(12, "Vendor JOV");
        // The configuration front posts through the tap.
        CConfigureHandle::Release();
        CONFIGURE_FRONT_SERVICES configure;
        configure.context = world.window->Context();
        configure.mainWidget = world.window.get();
        configure.poster = tap.Poster();
        world.window->MessageRoad().SetConfigureFront(CConfigureHandle::Create(configure));
        // The runner counts every dialog and passes it to `answer`. With no `answer` set, every
        // dialog is answered with 0.
        DEVICE_PAGE_SERVICES s = world.PageServices([this](QDialog &dialog) {
            ++dialogs;
            return answer ? answer(dialog) : 0;
        });
        // The page's own posts go through the tap as well, which is how the cases see
        // CMD_LAN_SEARCH and CMD_SET_DEVICE_NETWORK.
        s.poster = tap.Poster();
        manage = std::make_unique<CDeviceManagePage>(nullptr, s);
        list = manage->DevicePage();
        return true;
    }
    // The page is destroyed before the front is released, so the page goes first.
    ~Page()
    {
        manage.reset();
        CConfigureHandle::Release();
    }

    // A finished search that found `results` (vendor by vendor).
    void Search(const QList<SEARCH_DEVICE_INFO> &results)
    {
        // The click comes first, because starting a search empties both the table and the stored
        // results, as progress shows.
        list->m_btnsearch->click();
        QList<int> vendors;
        for (const SEARCH_DEVICE_INFO &r : results) {
            CDataCenter::GetInstance()->AddSearchResult(r);
            if (!vendors.contains(r.nVendor))
                vendors << r.nVendor;
        }
        // Announces the number of distinct vendors, in first-seen order, as the total to wait for;
        // each vendor's completion then fills its rows. For example, vendors 0, 4, 4, 12 announce
        // 3.
        list->slot_searchResult(0, vendors.size(), -1);
        // Each vendor's completion is reported with a result of 0.
        for (int v : vendors)
            list->slot_searchResult(0, 0, v);
    }

    // Matches on column 3, the address. It returns -1 when no row shows the address, and Cell then
    // returns nullptr.
    int Row(const QString &address) const
    {
        for (int r = 0; r < list->m_searchtableWidget->rowCount(); ++r)
            if (list->m_searchtableWidget->item(r, 3)->text() == address)
                return r;
        return -1;
    }
    // Returns the row's item in the given column; nullptr when the address is not in the table.
    QTableWidgetItem *Cell(const QString &address, int column) const
    {
        const int r = Row(address);
        return r < 0 ? nullptr : list->m_searchtableWidget->item(r, column);
    }
    void Tick(const QString &address) { Cell(address, 0)->setCheckState(Qt::Checked); }
    // The addresses of the checked rows, in table order.
    QStringList Ticked() const
    {
        QStringList out;
        for (int r = 0; r < list->m_searchtableWidget->rowCount(); ++r)
            if (list->m_searchtableWidget->item(r, 0)->checkState() == Qt::Checked)
                out << list->m_searchtableWidget->item(r, 3)->text();
        return out;
    }
    // All three controls are off while a search runs and back on when it ends, so this is how the
    // cases tell a search is running.
    bool ControlsEnabled() const
    {
        return list->m_btnsearch->isEnabled() && list->widget_radio->isEnabled() && list->m_ckAll->isEnabled();
    }
};

// Looks up by "address:port". An id of 0 means no such device is stored.
int StoredAt(const char *key)
{
    return CDataCenter::GetInstance()->FindDeviceByAddress(key).Id();
}

} // namespace

// Each case builds its own Page, so stored search results and devices start fresh.
class TestDeviceSearch : public QObject
{
    Q_OBJECT
private slots:
    void progress();
    void managedRowIsRed();
    void vendorFilters();
    void addOneOpensTheRecordDialog();
    void addSeveralWithAll();
    void addRefusedForAUserOtherThanTheAdministrator();
    void addSeveralWithAVendorAsksOnce();
    void addAtMost499();
    void rowsFollowTheManagedDevices();
    void addAfterDeletingTheChosenGroup();
    void changeOnlyForItsVendors();
    void changeSendsTheRequest();
    void changeRefusesBadSettings_data();
    void changeRefusesBadSettings();
    void replies();
};

// Traces one search with a total of 3. Vendor 0 adds 2 rows and the search is still running.
// Vendor 4 fails and adds no rows, but still counts as a part. Vendor 12 adds the third row and
// completes the 3, so the controls come back.
void TestDeviceSearch::progress()
{
    Page page;
    QVERIFY(page.SetUp());
    CDeviceAddPage &list = *page.list;
    list.m_btnsearch->click();
    // Each click posts exactly one CMD_LAN_SEARCH, as a MSG_NOTIFY.
    QCOMPARE(page.tap.Of(CMD_LAN_SEARCH).size(), 1);
    QCOMPARE(page.tap.Of(CMD_LAN_SEARCH).at(0).nKind, int(MSG_NOTIFY));
    QVERIFY(!page.ControlsEnabled());
    // No SDK: the controls come back at once.
    list.slot_searchResult(0, 0, -1);
    QVERIFY(page.ControlsEnabled());

    list.m_btnsearch->click();
    QVERIFY(!page.ControlsEnabled());
    // The total is announced before any results arrive, so the controls stay off until three
    // vendor reports come in.
    list.slot_searchResult(0, 3, -1);
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->AddSearchResult(Found(0, "10.7.0.1"));
    dc->AddSearchResult(Found(0, "10.7.0.2"));
    list.slot_searchResult(0, 0, 0);
    QCOMPARE(list.m_searchtableWidget->rowCount(), 2);
    QVERIFY(!page.ControlsEnabled());
    dc->AddSearchResult(Found(4, "10.7.0.4"));
    list.slot_searchResult(-1, 0, 4);  // failed: no rows, but counted
    QCOMPARE(list.m_searchtableWidget->rowCount(), 2);
    // After the failed report only two of the three parts are in, so the search is still running.
    QVERIFY(!page.ControlsEnabled());
    dc->AddSearchResult(Found(12, "10.7.0.12"));
    list.slot_searchResult(0, 0, 12);
    QCOMPARE(list.m_searchtableWidget->rowCount(), 3);
    // The third report completes the search, so the controls come back on.
    QVERIFY(page.ControlsEnabled());
    QCOMPARE(page.Cell(QStringLiteral("10.7.0.12"), 1)->text(), QStringLiteral("Vendor JOV"));
    QCOMPARE(page.Cell(QStringLiteral("10.7.0.12"), 2)->text(), QStringLiteral("Dev.IPC"));

    // The page becoming current again refills from every stored result.
    page.manage->ToolBox()->setCurrentItem(0);
    QCOMPARE(list.m_searchtableWidget->rowCount(), 4);
    // A new search empties the table and the stored results first.
    list.m_btnsearch->click();
    // Starting a new search clears the stored results as well as the table, so the first-result
    // lookup below finds nothing.
    QCOMPARE(list.m_searchtableWidget->rowCount(), 0);
    SEARCH_DEVICE_INFO any;
    QCOMPARE(dc->GetFirstSearchResult(&any, 0), -1);
}

void TestDeviceSearch::managedRowIsRed()
{
    Page page;
    QVERIFY(page.SetUp());
    emit page.manage->GroupPage()->sig_selOrg(2);
    // Group 2 is chosen, so rows that are not managed show Cameras in column 6.
    page.Search({Found(0, "10.0.0.5", 37777, "Gate"), Found(0, "10.0.0.5", 8000), Found(0, "10.8.0.1")});
    QTableWidgetItem *managed = page.list->m_searchtableWidget->item(0, 0);
    QCOMPARE(managed->flags(), Qt::NoItemFlags);
    QCOMPARE(managed->checkState(), Qt::Unchecked);
    QCOMPARE(managed->foreground().color(), QColor(255, 0, 0));
    QCOMPARE(page.list->m_searchtableWidget->item(0, 6)->text(), QStringLiteral("Recorders"));
    QCOMPARE(page.list->m_searchtableWidget->item(0, 6)->data(DEVICE_ROW_ID_ROLE).toInt(), 1);
    // Same address, another port: not managed, the chosen group.
    QVERIFY(page.list->m_searchtableWidget->item(1, 0)->flags() != Qt::NoItemFlags);
    QCOMPARE(page.list->m_searchtableWidget->item(1, 6)->text(), QStringLiteral("Cameras"));
    // A result found without a name shows its address in column 0.
    QCOMPARE(page.Cell(QStringLiteral("10.8.0.1"), 0)->text(), QStringLiteral("10.8.0.1"));  // no name
    // Select all skips managed rows, so the disabled row stays unchecked.
    page.list->m_ckAll->click();
    QCOMPARE(managed->checkState(), Qt::Unchecked);
}

// A vendor button exists for each registered vendor: 4 and 12 are shown, and 2 is hidden.
void TestDeviceSearch::vendorFilters()
{
    Page page;
    QVERIFY(page.SetUp());
    CDeviceAddPage &list = *page.list;
    QVERIFY(list.VendorButton(4)->isVisibleTo(&list) || list.VendorButton(4)->isVisibleTo(list.widget_radio));
    QVERIFY(list.VendorButton(12) && !list.VendorButton(12)->isHidden());
    QVERIFY(list.VendorButton(2)->isHidden());  // no such SDK
    page.Search({Found(0, "10.9.0.1"), Found(4, "10.9.4.1"), Found(4, "10.9.4.2"), Found(12, "10.9.12.1")});

    // Without Select all a vendor click changes no box.
    list.VendorButton(4)->click();
    QCOMPARE(page.Ticked(), QStringList());
    // A vendor button ticks nothing until Select all is on. With it on, only that vendor's rows
    // are ticked: two for vendor 4, then one for vendor 12.
    list.m_ckAll->click();
    QCOMPARE(page.Ticked(), (QStringList{"10.9.4.1", "10.9.4.2"}));
    list.VendorButton(12)->click();
    QCOMPARE(page.Ticked(), QStringList{"10.9.12.1"});
    // VendorKind keeps the last vendor chosen, and Select all applies it when ticked again.
    QCOMPARE(list.VendorKind(), 12);
    // Unticking keeps the vendor; ticking again applies it.
    list.m_ckAll->click();
    QCOMPARE(page.Ticked(), QStringList());
    QCOMPARE(list.VendorKind(), 12);
    list.m_ckAll->click();
    QCOMPARE(page.Ticked(), QStringList{"10.9.12.1"});
    // ALL_VENDORS lifts the filter, so all four rows are ticked.
    list.VendorButton(ALL_VENDORS)->click();
    QCOMPARE(page.Ticked().size(), 4);
}

// One ticked row opens the record dialog in MODE_FOUND, with the name filled from the address
// because the result has no name.
void TestDeviceSearch::addOneOpensTheRecordDialog()
{
    Page page;
    QVERIFY(page.SetUp());
    QString shownName;
    int mode = -1;
    page.answer = [&](QDialog &dialog) {
        auto *info = qobject_cast<DeviceInfoPage *>(&dialog);
        if (!info)
            return 0;
        shownName = info->m_devName->text();
        mode = info->Mode();
        info->m_passWord->setText(QStringLiteral("secret"));
        info->onOkClicked();
        return info->result();
    };
    page.Search({Found(4, "10.10.0.1", 8000), Found(4, "10.10.0.2", 8000)});
    page.Tick(QStringLiteral("10.10.0.1"));
    page.list->m_btnadd_all->click();
    QCOMPARE(page.dialogs, 1);
    QCOMPARE(mode, int(DeviceInfoPage::MODE_FOUND));
    QCOMPARE(shownName, QStringLiteral("10.10.0.1"));
    const int id = StoredAt("10.10.0.1:8000");
    QVERIFY(id > 0);
    // The found vendor becomes the device's nDevFac, and the found type 2 is stored as
    // DEVICE_TYPE_IPC.
    QCOMPARE(page.world.Device(id).nDevFac, 4);
    QCOMPARE(page.world.Device(id).nDevType, int(DEVICE_TYPE_IPC));
    QCOMPARE(page.Cell(QStringLiteral("10.10.0.1"), 0)->flags(), Qt::NoItemFlags);
    QCOMPARE(page.world.Logs(), QStringList{QStringLiteral("Tip.Add device,Ip:10.10.0.1")});
}

// With group 3 chosen, five results arrive: odd numbers from vendor 0 and even numbers from vendor
// 4. All are ticked.
void TestDeviceSearch::addSeveralWithAll()
{
    Page page;
    QVERIFY(page.SetUp());
    QSignalSpy tips(page.world.window.get(), &CMainWidget::sig_showTipMessage);
    emit page.manage->GroupPage()->sig_selOrg(3);
    // In the table, vendor 0's rows (1, 3, 5) come before vendor 4's rows (2, 4).
    QList<SEARCH_DEVICE_INFO> found;
    for (int i = 1; i <= 5; ++i)
        found << Found(i % 2 ? 0 : 4, QByteArray("10.11.0." + QByteArray::number(i)).constData());
    page.Search(found);
    page.list->m_ckAll->click();
    // One of them is stored meanwhile elsewhere: refused, skipped silently.
    DEVICE_INFO other;
    CopyFixedText(other.szAddress, "10.11.0.3");
    other.nPort = 37777;
    other.nOrgID = 1;
    QVERIFY(CDataCenter::GetInstance()->AddDevice(&other) > 0);
    devtest::Prompts prompts;
    // Several rows with no vendor filter are added without any dialog.
    page.list->m_btnadd_all->click();
    QCOMPARE(page.dialogs, 0);
    QCOMPARE(prompts.texts, QStringList());
    QStringList logs;
    // The log follows table order without 3: 1, 5, 2, 4. Each device lands in the chosen group 3.
    for (int i : {1, 5, 2, 4}) {  // table order: vendor 0, then vendor 4
        const QByteArray address = "10.11.0." + QByteArray::number(i);
        const int id = StoredAt(address + ":37777");
        QVERIFY2(id > 0, address.constData());
        QCOMPARE(page.world.Device(id).nOrgID, 3);
        QCOMPARE(page.Cell(QString::fromLatin1(address), 0)->flags(), Qt::NoItemFlags);
        logs << QStringLiteral("Tip.Add device,Ip:") + QString::fromLatin1(address);
    }
    // Its row now tells that it is managed.
    QCOMPARE(page.Cell(QStringLiteral("10.11.0.3"), 0)->flags(), Qt::NoItemFlags);
    QCOMPARE(page.world.Logs(), logs);
    // The whole batch shows a single success tip.
    QCOMPARE(tips.count(), 1);
    // The group's table shows them.
    QCOMPARE(page.list->m_tableWidget->rowCount(), 4 + 2);  // with Floor's device 7 and Room's 8
}

// A user other than the administrator gets one prompt and nothing else: no dialog, no stored
// device, no change to the saved XML, no log entry, and the rows stay unmanaged.
void TestDeviceSearch::addRefusedForAUserOtherThanTheAdministrator()
{
    Page page;
    QVERIFY(page.SetUp());
    page.Search({Found(4, "10.12.0.1", 8000), Found(0, "10.12.0.2")});
    page.Tick(QStringLiteral("10.12.0.1"));
    page.Tick(QStringLiteral("10.12.0.2"));
    const QByteArray before = page.world.SavedXml();
    // The user name is switched only around the click and restored before any check that could
    // return early.
    CDataCenter::GetInstance()->SetUserName(QStringLiteral("guard"));
    devtest::Prompts prompts;
    page.list->m_btnadd_all->click();
    const QStringList texts = prompts.texts;
    CDataCenter::GetInstance()->SetUserName(QStringLiteral("admin"));

    QCOMPARE(texts, QStringList{QStringLiteral("Tip.Only the administrator can add devices!")});
    QCOMPARE(page.dialogs, 0);
    QCOMPARE(StoredAt("10.12.0.1:8000"), 0);
    QCOMPARE(StoredAt("10.12.0.2:37777"), 0);
    QVERIFY(page.Cell(QStringLiteral("10.12.0.1"), 0)->flags() != Qt::NoItemFlags);
    QCOMPARE(page.world.SavedXml(), before);
    QCOMPARE(page.world.Logs(), QStringList());
}

// With a vendor filter on, several ticked rows are asked about once, through the network dialog in
// add mode: the IP field is hidden and the group list holds five entries.
void TestDeviceSearch::addSeveralWithAVendorAsksOnce()
{
    Page page;
    QVERIFY(page.SetUp());
    bool addMode = false;
    page.answer = [&](QDialog &dialog) {
        auto *ask = qobject_cast<CChangeDeviceNetWidget *>(&dialog);
        if (!ask)
            return 0;
        // The state is recorded inside the runner, while the dialog is still open, and checked
        // after the click returns.
        addMode = ask->IsAddMode() && !ask->m_edIp->isVisibleTo(ask) && ask->comboBox_group->count() == 5;
        ask->m_edUserName->setText(QStringLiteral("operator"));
        ask->m_edPassWord->setText(QStringLiteral("pw"));
        ask->comboBox_group->setCurrentIndex(ask->comboBox_group->findData(4));
        ask->slot_onbtnOk();
        return ask->result();
    };
    page.Search({Found(4, "10.12.0.1"), Found(4, "10.12.0.2", 37777, "Named"), Found(0, "10.12.0.3")});
    page.list->VendorButton(4)->click();
    page.list->m_ckAll->click();
    QCOMPARE(page.Ticked().size(), 2);
    // Two vendor-4 rows are ticked, and a single dialog must cover both.
    page.list->m_btnadd_all->click();
    QCOMPARE(page.dialogs, 1);
    QVERIFY(addMode);
    for (const char *key : {"10.12.0.1:37777", "10.12.0.2:37777"}) {
        const DEVICE_INFO d = page.world.Device(StoredAt(key));
        QCOMPARE(d.nOrgID, 4);
        QCOMPARE(QByteArray(d.szUserName), QByteArray("operator"));
        QCOMPARE(QByteArray(d.szPassword), QByteArray("pw"));
    }
    // The name stays as found, even when empty.
    QCOMPARE(QByteArray(page.world.Device(StoredAt("10.12.0.1:37777")).szDevName), QByteArray());
    // The vendor-0 row was never ticked, so it is not stored.
    QCOMPARE(StoredAt("10.12.0.3:37777"), 0);
}

void TestDeviceSearch::addAtMost499()
{
    Page page;
    QVERIFY(page.SetUp());
    // All 500 distinct addresses come from vendor 0.
    QList<SEARCH_DEVICE_INFO> found;
    for (int i = 0; i < 500; ++i)
        found << Found(0, QStringLiteral("10.13.%1.%2").arg(i / 200).arg(i % 200).toLatin1().constData());
    page.Search(found);
    page.list->m_ckAll->click();
    QCOMPARE(page.Ticked().size(), 500);
    page.list->m_btnadd_all->click();
    QVERIFY(StoredAt("10.13.2.98:37777") > 0);   // the 499th
    QCOMPARE(StoredAt("10.13.2.99:37777"), 0);   // the 500th
    QCOMPARE(page.Ticked(), QStringList{QStringLiteral("10.13.2.99")});
}

// A found row follows the stored devices: it turns managed when a matching device is stored by any
// path, and turns back to unmanaged when that device is deleted.
void TestDeviceSearch::rowsFollowTheManagedDevices()
{
    Page page;
    QVERIFY(page.SetUp());
    devtest::Prompts prompts;
    page.answer = [&](QDialog &dialog) {
        auto *info = qobject_cast<DeviceInfoPage *>(&dialog);
        if (!info || info->Mode() != DeviceInfoPage::MODE_NEW)
            return 0;
        info->m_devName->setText(QStringLiteral("Typed"));
        info->m_devIp->setText(QStringLiteral("10.18.0.1"));
        info->m_devPort->setText(QStringLiteral("8000"));
        info->onOkClicked();
        return info->result();
    };
    page.Search({Found(4, "10.18.0.1", 8000), Found(4, "10.0.0.6", 8000)});
    QTableWidgetItem *typed = page.Cell(QStringLiteral("10.18.0.1"), 0);
    QTableWidgetItem *held = page.Cell(QStringLiteral("10.0.0.6"), 0);
    QVERIFY(typed->flags() != Qt::NoItemFlags);
    QCOMPARE(held->flags(), Qt::NoItemFlags);
    // No group has been chosen yet, so the row that is not managed shows Root.
    QCOMPARE(page.Cell(QStringLiteral("10.18.0.1"), 6)->text(), QStringLiteral("Root"));

    // Entered by hand: its found row turns managed.
    page.list->m_btnAdd->click();
    // The device typed into the MODE_NEW dialog has the found row's address and port, so that row
    // turns managed and red.
    QVERIFY(StoredAt("10.18.0.1:8000") > 0);
    QCOMPARE(typed->flags(), Qt::NoItemFlags);
    QCOMPARE(typed->foreground().color(), QColor(255, 0, 0));

    // Deleted: its found row can be ticked and added again.
    auto select = [&](int id) {
        // Selects the table row that carries the id, wherever it sits.
        for (int r = 0; r < page.list->m_tableWidget->rowCount(); ++r)
            if (page.list->m_tableWidget->item(r, 0)->data(DEVICE_ROW_ID_ROLE).toInt() == id)
                page.list->m_tableWidget->selectRow(r);
    };
    // Group 0 is still the one shown, so device 6 is in the table and can be deleted.
    select(6);
    page.list->m_btnDel->click();
    QCOMPARE(StoredAt("10.0.0.6:8000"), 0);
    // After the deletion the row can be checked and is enabled again, loses its red foreground,
    // and is left unchecked.
    QVERIFY(held->flags() & Qt::ItemIsUserCheckable);
    QVERIFY(held->flags() & Qt::ItemIsEnabled);
    QVERIFY(!page.Cell(QStringLiteral("10.0.0.6"), 3)->data(Qt::ForegroundRole).isValid());
    QCOMPARE(held->checkState(), Qt::Unchecked);

    // Unmanaged rows show the group chosen now.
    emit page.manage->GroupPage()->sig_selOrg(3);
    // Rows that are not managed take the group chosen now, Floor, and not the group they showed
    // before.
    QCOMPARE(page.Cell(QStringLiteral("10.0.0.6"), 6)->text(), QStringLiteral("Floor"));

    // The runner now accepts whatever the dialog opens with, so the re-ticked row is added as
    // found.
    page.answer = [](QDialog &dialog) {
        auto *info = qobject_cast<DeviceInfoPage *>(&dialog);
        if (!info)
            return 0;
        info->onOkClicked();
        return info->result();
    };
    page.Tick(QStringLiteral("10.0.0.6"));
    page.list->m_btnadd_all->click();
    QVERIFY(StoredAt("10.0.0.6:8000") > 0);
    QCOMPARE(held->flags(), Qt::NoItemFlags);
}

// After the chosen group 3 is deleted, the page stands on its parent 2, so found rows show Cameras
// and Select all adds them into group 2.
void TestDeviceSearch::addAfterDeletingTheChosenGroup()
{
    Page page;
    QVERIFY(page.SetUp());
    devtest::Prompts prompts;
    CGroupManagerWidget &groups = *page.manage->GroupPage();
    // Walks the tree by hand to make group 3 the current item before it is chosen and deleted.
    QTreeWidgetItemIterator it(groups.Tree());
    while (*it && CGroupManagerWidget::GroupId(*it) != 3)
        ++it;
    QVERIFY(*it);
    groups.Tree()->setCurrentItem(*it);
    emit groups.sig_selOrg(3);
    // Deleting a group asks for confirmation first; the Prompts object answers that prompt.
    groups.m_btnDel->click();
    ORG_INFO gone;
    QCOMPARE(CDataCenter::GetInstance()->GetGroup(3, &gone), -1);

    // Found devices added with Select all go where the page stands now.
    page.Search({Found(0, "10.19.0.1"), Found(0, "10.19.0.2")});
    // Search runs after the deletion, so the rows show the group the page stands on now.
    QCOMPARE(page.Cell(QStringLiteral("10.19.0.1"), 6)->text(), QStringLiteral("Cameras"));
    page.list->m_ckAll->click();
    page.list->m_btnadd_all->click();
    for (const char *key : {"10.19.0.1:37777", "10.19.0.2:37777"}) {
        const int id = StoredAt(key);
        QVERIFY2(id > 0, key);
        // Both devices land in the parent group 2, not in the deleted group 3.
        QCOMPARE(page.world.Device(id).nOrgID, 2);
    }
}

// Modify is enabled for vendor 10's rows and not for vendor 4's, and neither a double click nor a
// direct call to slot_ChangeDevNetInfo opens a dialog for vendor 4.
void TestDeviceSearch::changeOnlyForItsVendors()
{
    Page page;
    QVERIFY(page.SetUp());
    page.Search({Found(4, "10.14.0.4"), Found(10, "10.14.0.10")});
    CDeviceAddPage &list = *page.list;
    const int hik = page.Row(QStringLiteral("10.14.0.4"));
    // Clicking vendor 4's row leaves the Modify button disabled.
    emit list.m_searchtableWidget->cellClicked(hik, 2);
    QVERIFY(!list.m_btnchgDevNet->isEnabled());
    // A double click on vendor 4's row must not open the network dialog.
    emit list.m_searchtableWidget->itemDoubleClicked(list.m_searchtableWidget->item(hik, 1));
    list.m_searchtableWidget->setCurrentCell(hik, 0);
    list.slot_ChangeDevNetInfo();
    QCOMPARE(page.dialogs, 0);
    // Clicking vendor 10's row enables Modify.
    emit list.m_searchtableWidget->cellClicked(page.Row(QStringLiteral("10.14.0.10")), 0);
    QVERIFY(list.m_btnchgDevNet->isEnabled());

    // Modify without a row names what is missing.
    devtest::Prompts prompts;
    list.m_searchtableWidget->setCurrentCell(-1, -1);
    list.slot_ChangeDevNetInfo();
    QCOMPARE(prompts.texts, QStringList{QStringLiteral("Tip.Please select a device!")});
}

// A double click on a vendor-0 row opens the network dialog filled from the found result; OK posts
// one request.
void TestDeviceSearch::changeSendsTheRequest()
{
    Page page;
    QVERIFY(page.SetUp());
    QString mask, gateway;
    bool userLocked = false;
    page.answer = [&](QDialog &dialog) {
        auto *change = qobject_cast<CChangeDeviceNetWidget *>(&dialog);
        if (!change)
            return 0;
        mask = change->m_edSubMask->text();
        gateway = change->m_edGateWay->text();
        // The user name field is disabled in this dialog.
        userLocked = !change->m_edUserName->isEnabled();
        change->m_edPassWord->setText(QStringLiteral("pw0"));
        change->m_edIp->setText(QStringLiteral("10.15.0.99"));
        change->m_edTCP->setText(QStringLiteral("37778"));
        change->slot_onbtnOk();
        return change->result();
    };
    // The second row is used, so the request's nRow must be that row and not 0.
    page.Search({Found(0, "10.15.0.1"), Found(0, "10.15.0.2")});
    const int row = page.Row(QStringLiteral("10.15.0.2"));
    emit page.list->m_searchtableWidget->itemDoubleClicked(page.list->m_searchtableWidget->item(row, 4));
    QCOMPARE(page.dialogs, 1);
    QCOMPARE(mask, QStringLiteral("255.255.254.0"));
    QCOMPARE(gateway, QStringLiteral("10.0.0.1"));
    QVERIFY(userLocked);
    // The login part carries the device's current address, port, row, vendor and user; the
    // settings part carries the new address, mask and port.
    const QList<PROCESS_MSG> sent = page.tap.Of(CMD_SET_DEVICE_NETWORK);
    QCOMPARE(sent.size(), 1);
    const SetDeviceNetworkMsg msg = SetDeviceNetworkMsg::From(sent.at(0));
    QCOMPARE(QByteArray(msg.login.szIP), QByteArray("10.15.0.2"));
    QCOMPARE(msg.login.nPort, 37777);
    // The row travels with the request so the reply can find its row again.
    QCOMPARE(msg.login.nRow, row);
    QCOMPARE(msg.login.nFac, 0);
    QCOMPARE(QByteArray(msg.login.szUserName), QByteArray("admin"));
    QCOMPARE(QByteArray(msg.settings.szIP), QByteArray("10.15.0.99"));
    QCOMPARE(QByteArray(msg.settings.szNetmask), QByteArray("255.255.254.0"));
    QCOMPARE(msg.settings.nTcpPort, 37778);
}

// Bad settings are refused: a three-part mask, an octet above 255, a host name, and ports 0, 65536
// or containing letters. Address faults and port faults each have their own prompt.
void TestDeviceSearch::changeRefusesBadSettings_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("three-part mask") << "10.16.0.9" << "255.255.0" << "37777" << "Tip.DomainName or Ip address error";
    QTest::newRow("octet above 255") << "10.16.0.256" << "255.255.255.0" << "37777" << "Tip.DomainName or Ip address error";
    QTest::newRow("host name") << "cam.example.net" << "255.255.255.0" << "37777" << "Tip.DomainName or Ip address error";
    // Port 0 and port 65536 are both refused.
    QTest::newRow("port 0") << "10.16.0.9" << "255.255.255.0" << "0" << "Tip.Port cann't be null";
    QTest::newRow("port 65536") << "10.16.0.9" << "255.255.255.0" << "65536" << "Tip.Port cann't be null";
    QTest::newRow("port text") << "10.16.0.9" << "255.255.255.0" << "80a" << "Tip.Port cann't be null";
}

// A refusal leaves the dialog unfinished: its result stays 0 and nothing is posted.
void TestDeviceSearch::changeRefusesBadSettings()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, port);
    QFETCH(QString, prompt);
    Page page;
    QVERIFY(page.SetUp());
    devtest::Prompts prompts;
    int result = -1;
    // The runner fills only the address, mask and port, over what the dialog opened with.
    page.answer = [&](QDialog &dialog) {
        auto *change = qobject_cast<CChangeDeviceNetWidget *>(&dialog);
        change->m_edIp->setText(ip);
        change->m_edSubMask->setText(mask);
        change->m_edTCP->setText(port);
        change->slot_onbtnOk();
        result = change->result();
        return result;
    };
    page.Search({Found(0, "10.16.0.1")});
    page.list->m_searchtableWidget->setCurrentCell(0, 0);
    // Opening through the Modify button works on the current row; this row is vendor 0.
    page.list->m_btnchgDevNet->click();
    QCOMPARE(prompts.texts, QStringList{prompt});
    // The result is still 0 after OK, so the refusal kept the dialog open.
    QCOMPARE(result, 0);
    QCOMPARE(page.tap.Of(CMD_SET_DEVICE_NETWORK).size(), 0);
}

// Replies reach the page from another thread, as from the message thread. The page passes them on
// through a queued signal, so the checks wait with QTRY for the event loop.
void TestDeviceSearch::replies()
{
    Page page;
    QVERIFY(page.SetUp());
    devtest::Prompts prompts;
    QSignalSpy tips(page.world.window.get(), &CMainWidget::sig_showTipMessage);
    page.Search({Found(0, "10.17.0.1"), Found(0, "10.17.0.2", 37777, "Named")});
    // Builds a request and its response as the front pairs them: the response is a copy of the
    // request, with MSG_RESPONSE and the given result.
    auto reply = [&](const char *oldIp, int row, const char *newIp, int port, int result) {
        SetDeviceNetworkMsg n;
        CopyFixedText(n.login.szIP, oldIp);
        n.login.nRow = row;
        n.login.nPort = 37777;
        CopyFixedText(n.settings.szIP, newIp);
        n.settings.nTcpPort = port;
        PROCESS_MSG request, response;
        n.To(request);
        response = request;
        response.nKind = MSG_RESPONSE;
        response.nResult = result;
        // As the message thread hands it: the page answers through a queued signal.
        QThread *thread = QThread::create([&] { page.manage->OnSetNetworkResponse(request, response); });
        // The thread captures request and response by reference, so the lambda waits on it before
        // they go out of scope.
        thread->start();
        // A hand-over that blocks fails the case; its thread is left running.
        if (!thread->wait(QDeadlineTimer(30000)))
            return false;
        // The thread has finished by this point, so it can be deleted here.
        delete thread;
        return true;
    };
    // The two rows are looked up before any reply arrives, while both still show their found
    // addresses.
    const int first = page.Row(QStringLiteral("10.17.0.1"));
    const int second = page.Row(QStringLiteral("10.17.0.2"));
    // Two in flight, answered out of order: each changes its own row.
    QVERIFY(reply("10.17.0.2", second, "10.17.0.22", 8002, 0));
    // The replies arrive in the opposite order from the rows, and each one updates only its own
    // row.
    QVERIFY(reply("10.17.0.1", first, "10.17.0.11", 8001, 0));
    // One success tip per applied reply: 2.
    QTRY_COMPARE(tips.count(), 2);
    CDeviceAddPage &list = *page.list;
    QCOMPARE(list.m_searchtableWidget->item(first, 3)->text(), QStringLiteral("10.17.0.11"));
    // Column 0 shows the new address when the device has no name, and keeps "Named" for the one
    // that has a name.
    QCOMPARE(list.m_searchtableWidget->item(first, 0)->text(), QStringLiteral("10.17.0.11"));
    QCOMPARE(list.m_searchtableWidget->item(first, 4)->text(), QStringLiteral("8001"));
    QCOMPARE(list.m_searchtableWidget->item(second, 3)->text(), QStringLiteral("10.17.0.22"));
    QCOMPARE(list.m_searchtableWidget->item(second, 0)->text(), QStringLiteral("Named"));
    SEARCH_DEVICE_INFO stored;
    std::memset(&stored, 0, sizeof stored);
    CopyFixedText(stored.szAddress, "10.17.0.22");
    // The stored search result is updated as well: it is now found under the new address, with
    // port 8002.
    QCOMPARE(CDataCenter::GetInstance()->FindSearchResult(&stored), 0);
    QCOMPARE(stored.nPort, 8002);

    // A failed change reports and changes nothing.
    QVERIFY(reply("10.17.0.11", first, "10.17.0.99", 9000, -1));
    // A failed reply shows the error prompt, and the row keeps 10.17.0.11.
    QTRY_COMPARE(prompts.texts, QStringList{QStringLiteral("Tip.Change device net info error!")});
    QCOMPARE(list.m_searchtableWidget->item(first, 3)->text(), QStringLiteral("10.17.0.11"));
    // A reply for a row that shows another device now leaves the row alone.
    QVERIFY(reply("10.17.0.5", first, "10.17.0.55", 9000, 0));
    // A reply whose old address does not match the row's current address still shows a tip, which
    // makes 3, but leaves the row's address and port unchanged.
    QTRY_COMPARE(tips.count(), 3);
    QCOMPARE(list.m_searchtableWidget->item(first, 3)->text(), QStringLiteral("10.17.0.11"));
    QCOMPARE(list.m_searchtableWidget->item(first, 4)->text(), QStringLiteral("8001"));
}

// QTEST_MAIN supplies the application object that the widgets need.
QTEST_MAIN(TestDeviceSearch)
#include "tst_devicesearch.moc"
