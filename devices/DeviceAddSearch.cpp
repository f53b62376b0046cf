// CDeviceAddPage: the LAN search, adding found devices and the network
// change of a found device.
#include "devices/DeviceAddPage.h"

#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "devices/ChangeDeviceNetWidget.h"
#include "devices/DeviceInfoPage.h"
#include "devices/ManagedDeviceRows.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "uikit/Buttons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QTableWidget>

#include <cstring>
#include <vector>

using devpage::Text;

namespace {

// Column indices of the search table. They follow kHeaderKeys in DeviceAddPage.cpp.
constexpr int kAddressColumn = 3;
constexpr int kPortColumn = 4;
constexpr int kGroupColumn = 6;
constexpr int kColumns = 7;
// Vendors the search table lists on a refill.
constexpr int kLastListedVendor = 13;

// Vendors whose network settings can be changed after a log-in.
bool CanChangeNetwork(int vendor)
{
    // Only vendor ids 0 and 10 enable Modify and start a network change.
    return vendor == 0 || vendor == 10;
}

// Puts the table's address into the record, then lets the data center complete the record from its
// stored search result with that address. Returns true only when that call returns 0.
bool FillFromSearch(const QString &address, DEVICE_INFO *device)
{
    CopyFixedText(device->szAddress, address);
    return CDataCenter::GetInstance()->SearchResultToDevice(device) == 0;
}

} // namespace

// Every vendor radio except All is hidden first. Only vendors the data center reports as SDK
// vendors are shown, labelled and grouped. Each button's id equals the vendor id, so
// slot_tabChange can turn a click back into a vendor. Reported ids outside 0..13, or without a
// button, are skipped.
void CDeviceAddPage::InitVendorFilters()
{
    for (int v = 0; v < ALL_VENDORS; ++v)
        if (m_radios[v])
            m_radios[v]->hide();
    m_pVendorGroup = new QButtonGroup(this);
    m_pVendorGroup->setExclusive(true);
    CDataCenter *dc = CDataCenter::GetInstance();
    SDK_VENDOR_INFO vendor;
    // GetFirstSdkVendor and GetNextSdkVendor return 0 while they deliver another entry.
    for (int r = dc->GetFirstSdkVendor(&vendor); r == 0; r = dc->GetNextSdkVendor(&vendor)) {
        if (vendor.fac < 0 || vendor.fac >= ALL_VENDORS || !m_radios[vendor.fac])
            continue;
        m_radios[vendor.fac]->show();
        // The vendor's name text is used as a translation key, so an untranslated name shows as it
        // stands.
        m_radios[vendor.fac]->setText(Text(FixedTextToString(vendor.szInfo).toUtf8().constData()));
        m_pVendorGroup->addButton(m_radios[vendor.fac], vendor.fac);
    }
    m_pVendorGroup->addButton(m_radios[ALL_VENDORS], ALL_VENDORS);
    connect(m_pVendorGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &CDeviceAddPage::slot_tabChange);
}

// Both counters are reset and the controls disabled. Only slot_searchResult enables them again
// once every expected answer has arrived, unless the post fails below.
void CDeviceAddPage::slot_Onsearch()
{
    m_nSearchTotal = 0;
    m_nSearchDone = 0;
    SetSearchControlsEnabled(false);
    // Emptied before the request goes out, so an early answer is kept.
    CDataCenter::GetInstance()->ClearSearchResults();
    ClearSearchTable();
    m_ckAll->setChecked(false);
    PROCESS_MSG msg;
    msg.nCommand = CMD_LAN_SEARCH;
    msg.nKind = MSG_NOTIFY;
    // Nothing took it (no device services): no answer will come.
    if (devpage::PostMessage(m_services, msg) != 0)
        SetSearchControlsEnabled(true);
}

// Kind -1 announces how many per-vendor answers will follow; a count of 0 ends the search at once.
// Every other answer counts toward the total, but only one with result >= 0 appends rows. Example:
// count 3 re-enables the controls on the third answer, successful or not.
void CDeviceAddPage::slot_searchResult(int result, int count, int kind)
{
    if (kind == -1) {
        if (count > 0) {
            m_nSearchTotal = count;
            m_nSearchDone = 0;
        } else {
            SetSearchControlsEnabled(true);
        }
        return;
    }
    if (result >= 0)
        ShowSearchResults(kind);
    ++m_nSearchDone;
    if (m_nSearchDone == m_nSearchTotal)
        SetSearchControlsEnabled(true);
}

void CDeviceAddPage::ClearSearchTable()
{
    if (m_searchtableWidget->rowCount() > 0) {
        m_searchtableWidget->clearContents();
        m_searchtableWidget->setRowCount(0);
    }
}

// Kind -1 clears the table and relists vendors 0..13. A single kind only appends its rows, so
// per-vendor answers accumulate without clearing. Kinds outside 0..ALL_VENDORS add nothing but
// still refit the columns.
void CDeviceAddPage::ShowSearchResults(int kind)
{
    if (kind == -1) {
        ClearSearchTable();
        for (int vendor = 0; vendor <= kLastListedVendor; ++vendor)
            AddSearchRows(vendor);
    } else if (kind >= 0 && kind <= ALL_VENDORS) {
        AddSearchRows(kind);
    }
    FitColumns(m_searchtableWidget);
}

bool CDeviceAddPage::FoundDeviceState(const QString &address, int port, int *groupId, QString *groupName) const
{
    CDataCenter *dc = CDataCenter::GetInstance();
    ORG_INFO group;
    *groupId = m_nCurOrgId;
    *groupName = dc->GetGroup(m_nCurOrgId, &group) == 0 ? FixedTextToString(group.szOrgName) : QString();
    const QByteArray key = QStringLiteral("%1:%2").arg(address).arg(port).toUtf8();
    const DeviceInfoRef device = dc->FindDeviceByAddress(key.constData());
    if (!device)
        return false;
    const int held = device.Copy().nOrgID;
    if (held != 0) {
        *groupId = held;
        if (dc->GetGroup(held, &group) == 0)
            *groupName = FixedTextToString(group.szOrgName);
    }
    return true;
}

// Rows are appended after the existing ones. A tickable new row takes the current Select all
// state; a managed row is red, unticked and fixed with NoItemFlags, the mark the other scans test.
// A device without a name shows its address, and the group id goes on the group cell.
void CDeviceAddPage::AddSearchRows(int kind)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    const Qt::CheckState box = m_ckAll->isChecked() ? Qt::Checked : Qt::Unchecked;
    SEARCH_DEVICE_INFO r;
    for (int found = dc->GetFirstSearchResult(&r, kind); found == 0; found = dc->GetNextSearchResult(&r, kind)) {
        const QString address = FixedTextToString(r.szAddress);
        QString name = FixedTextToString(r.szDevName);
        if (name.isEmpty())
            name = address;
        int groupId = 0;
        QString groupName;
        const bool managed = FoundDeviceState(address, r.nPort, &groupId, &groupName);
        const int row = m_searchtableWidget->rowCount();
        m_searchtableWidget->insertRow(row);
        const QString cells[kColumns] = {name,    VendorText(r.nVendor),           DeviceTypeText(r.nDevType - 1),
                                         address, QString::number(r.nPort), FixedTextToString(r.szMac), groupName};
        for (int c = 0; c < kColumns; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == 0)
                item->setCheckState(managed ? Qt::Unchecked : box);
            if (managed) {
                item->setForeground(QColor(255, 0, 0));
                item->setFlags(Qt::NoItemFlags);
            }
            m_searchtableWidget->setItem(row, c, item);
        }
        m_searchtableWidget->item(row, kGroupColumn)->setData(DEVICE_ROW_ID_ROLE, groupId);
    }
}

// plain holds a new item's default flags, used to free a row again. Every complete row gets its
// group text and id refreshed; rows missing one of the four cells are skipped.
void CDeviceAddPage::RefreshSearchMarks()
{
    const Qt::ItemFlags plain = QTableWidgetItem().flags();
    for (int row = 0; row < m_searchtableWidget->rowCount(); ++row) {
        QTableWidgetItem *first = m_searchtableWidget->item(row, 0);
        QTableWidgetItem *address = m_searchtableWidget->item(row, kAddressColumn);
        QTableWidgetItem *port = m_searchtableWidget->item(row, kPortColumn);
        QTableWidgetItem *group = m_searchtableWidget->item(row, kGroupColumn);
        if (!first || !address || !port || !group)
            continue;
        int groupId = 0;
        QString groupName;
        const bool managed = FoundDeviceState(address->text(), port->text().toInt(), &groupId, &groupName);
        group->setText(groupName);
        group->setData(DEVICE_ROW_ID_ROLE, groupId);
        const bool marked = first->flags() == Qt::NoItemFlags;
        if (managed && !marked) {
            MarkRowAdded(row);
        } else if (!managed && marked) {
            // Deleted meanwhile: the row can be ticked and added again.
            for (int c = 0; c < kColumns; ++c) {
                if (QTableWidgetItem *item = m_searchtableWidget->item(row, c)) {
                    item->setData(Qt::ForegroundRole, QVariant());
                    item->setFlags(plain);
                }
            }
            first->setCheckState(Qt::Unchecked);
            m_ckAll->setChecked(false);
        }
    }
}

// Stores kind as the active filter for slot_OnaddSelected. Fixed rows are skipped. All ticks every
// tickable row; any other kind ticks rows whose data-center record has that vendor and unticks the
// rest. A row whose address the data center no longer resolves keeps its tick.
void CDeviceAddPage::CheckByVendor(int kind)
{
    m_nVendorKind = kind;
    for (int row = 0; row < m_searchtableWidget->rowCount(); ++row) {
        QTableWidgetItem *first = m_searchtableWidget->item(row, 0);
        if (!first || first->flags() == Qt::NoItemFlags)
            continue;
        if (kind == ALL_VENDORS) {
            first->setCheckState(Qt::Checked);
            continue;
        }
        QTableWidgetItem *address = m_searchtableWidget->item(row, kAddressColumn);
        DEVICE_INFO device;
        if (address && FillFromSearch(address->text(), &device))
            first->setCheckState(device.nDevFac == kind ? Qt::Checked : Qt::Unchecked);
    }
}

// A vendor click re-ticks only while Select all is on. Otherwise the choice is not stored, and
// m_nVendorKind keeps its last value.
void CDeviceAddPage::slot_tabChange(QAbstractButton *button)
{
    if (m_ckAll->isChecked())
        CheckByVendor(m_pVendorGroup->id(button));
}

// Ticking re-ticks by the checked vendor button, or by all vendors when none is checked. Unticking
// clears only the tickable rows.
void CDeviceAddPage::slot_SelectAll(bool checked)
{
    if (checked) {
        QAbstractButton *vendor = m_pVendorGroup->checkedButton();
        CheckByVendor(vendor ? m_pVendorGroup->id(vendor) : ALL_VENDORS);
        return;
    }
    for (int row = 0; row < m_searchtableWidget->rowCount(); ++row) {
        QTableWidgetItem *first = m_searchtableWidget->item(row, 0);
        if (first && first->flags() != Qt::NoItemFlags)
            first->setCheckState(Qt::Unchecked);
    }
}

// Sets the marks the other scans test: red text, no selection, unticked, and NoItemFlags so the
// row can no longer be ticked or clicked into.
void CDeviceAddPage::MarkRowAdded(int row)
{
    for (int c = 0; c < kColumns; ++c) {
        if (QTableWidgetItem *item = m_searchtableWidget->item(row, c)) {
            item->setForeground(QColor(255, 0, 0));
            item->setSelected(false);
            if (c == 0)
                item->setCheckState(Qt::Unchecked);
            item->setFlags(Qt::NoItemFlags);
        }
    }
}

// At most MAX_ADD_SELECTED ticked rows are gathered in table order. One row opens the full record
// dialog. Several rows under the All filter with Select all on are stored directly in the current
// group. Otherwise one dialog asks a single user, password and group for all of them. store counts
// a device only when AddDevice returns 0, then logs it and marks its row.
void CDeviceAddPage::slot_OnaddSelected()
{
    struct TICKED {
        QString address;
        int row;
    };
    std::vector<TICKED> ticked;
    // Fixed rows are always unticked by AddSearchRows and MarkRowAdded, so they never count.
    for (int row = 0; row < m_searchtableWidget->rowCount() && int(ticked.size()) < MAX_ADD_SELECTED; ++row) {
        QTableWidgetItem *first = m_searchtableWidget->item(row, 0);
        QTableWidgetItem *address = m_searchtableWidget->item(row, kAddressColumn);
        if (first && address && first->checkState() == Qt::Checked)
            ticked.push_back({address->text(), row});
    }
    if (ticked.empty())
        return;
    if (!CDataCenter::GetInstance()->IsDeviceAddAllowed()) {
        devpage::Prompt("Tip.Only the administrator can add devices!", "Dev.Dev manage");
        return;
    }
    CMainWidget *window = devpage::Window(m_services);
    int added = 0;
    auto store = [&](DEVICE_INFO &device, const TICKED &t) {
        if (!window || window->AddDevice(device) != 0)
            return;
        ++added;
        devpage::PostOperationLog(m_services, Text("Tip.Add device,Ip:") + t.address);
        MarkRowAdded(t.row);
    };

    if (ticked.size() == 1) {
        DEVICE_INFO device;
        // With an empty name, the address becomes the device name.
        if (!FillFromSearch(ticked[0].address, &device))
            return;
        if (!device.szDevName[0])
            CopyFixedField(device.szDevName, device.szAddress);
        DeviceInfoPage dialog(nullptr, m_services);
        dialog.SetDeviceInfo(0, &device, true);
        // Acceptance means the record dialog stored the device, so the row is marked here without
        // store and without a log line.
        if (devpage::RunDialog(m_services, dialog) == QDialog::Accepted) {
            ++added;
            MarkRowAdded(ticked[0].row);
        }
    } else if (m_nVendorKind == ALL_VENDORS && m_ckAll->isChecked()) {
        for (const TICKED &t : ticked) {
            DEVICE_INFO device;
            if (!FillFromSearch(t.address, &device))
                continue;
            device.nOrgID = m_nCurOrgId;
            if (!device.szDevName[0])
                CopyFixedField(device.szDevName, device.szAddress);
            store(device, t);
        }
    } else {
        DEVICE_INFO first;
        bool any = false;
        // The first ticked row the data center can complete prefills the dialog. If none can be
        // completed, nothing is asked or added.
        for (const TICKED &t : ticked)
            if ((any = FillFromSearch(t.address, &first)))
                break;
        if (!any)
            return;
        CChangeDeviceNetWidget dialog;
        dialog.SetDeviceInfo(&first);
        dialog.SetAddMode(0);
        if (devpage::RunDialog(m_services, dialog) != QDialog::Accepted)
            return;
        for (const TICKED &t : ticked) {
            DEVICE_INFO device;
            if (!FillFromSearch(t.address, &device))
                continue;
            // Every device takes the group, user and password entered once in the dialog.
            device.nOrgID = dialog.m_nGroupId;
            CopyFixedField(device.szUserName, dialog.m_szUserName);
            CopyFixedField(device.szPassword, dialog.m_szPassword);
            store(device, t);
        }
    }
    if (added > 0) {
        RefreshDeviceTable();
        ShowTip("Tip.The selected devices have been added successfully");
    }
}

// --- network change of a found device

void CDeviceAddPage::slot_OnSearchItemSel(int row, int)
{
    // A row whose address is no longer found leaves Modify in its previous state.
    QTableWidgetItem *address = m_searchtableWidget->item(row, kAddressColumn);
    DEVICE_INFO device;
    if (address && FillFromSearch(address->text(), &device))
        m_btnchgDevNet->SetEnabled(CanChangeNetwork(device.nDevFac));
}

void CDeviceAddPage::slot_ChangeDevNetInfo()
{
    // currentRow is -1 when nothing is selected, which leads to the prompt in StartNetworkChange.
    StartNetworkChange(m_searchtableWidget->currentRow(), true);
}

// A double click on an empty area passes no item and does nothing, without a prompt.
void CDeviceAddPage::slot_SearchItemDbClicked(QTableWidgetItem *item)
{
    if (item)
        StartNetworkChange(item->row(), false);
}

// Both the table text and the data center's stored address must fit LOGININFO::szIP with its
// terminator, or no change starts. The row and vendor travel in the log-in record so the reply can
// find the row again.
void CDeviceAddPage::StartNetworkChange(int row, bool fromButton)
{
    QTableWidgetItem *address = row >= 0 ? m_searchtableWidget->item(row, kAddressColumn) : nullptr;
    QTableWidgetItem *name = row >= 0 ? m_searchtableWidget->item(row, 0) : nullptr;
    if (!address || !name) {
        if (fromButton)
            devpage::Prompt("Tip.Please select a device!", "System.Prompt");
        return;
    }
    SEARCH_DEVICE_INFO found;
    // Zeroing leaves the address terminated and every field FindSearchResult does not fill set to
    // zero.
    std::memset(&found, 0, sizeof found);
    const QByteArray text = address->text().toUtf8();
    // An address that does not fit the log-in record starts no change.
    if (text.size() >= int(sizeof(LOGININFO::szIP)))
        return;
    CopyFixedText(found.szAddress, sizeof found.szAddress, text);
    if (CDataCenter::GetInstance()->FindSearchResult(&found) != 0 || !CanChangeNetwork(found.nVendor))
        return;
    if (strnlen(found.szAddress, sizeof found.szAddress) >= sizeof(LOGININFO::szIP))
        return;
    CChangeDeviceNetWidget dialog;
    dialog.SetSearchDevice(&found);
    if (devpage::RunDialog(m_services, dialog) != QDialog::Accepted)
        return;
    LOGININFO login;
    CopyFixedField(login.szUserName, dialog.m_szUserName);
    CopyFixedField(login.szPassword, dialog.m_szPassword);
    CopyFixedField(login.szIP, found.szAddress);
    login.nPort = found.nPort;
    login.nRow = row;
    login.nFac = found.nVendor;
    // Without a configure front, nothing is sent. Otherwise the reply arrives on the message
    // thread through OnSetNetworkResponse.
    if (CConfigureHandle *front = CConfigureHandle::Instance())
        front->SetDeviceNetwork(dialog.m_netConfig, login);
}

// Decodes the sent request instead of reading widgets, since this runs off the GUI thread. The
// emitted copies carry the old address and row (login) and the new settings (net).
void CDeviceAddPage::OnSetNetworkResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    const SetDeviceNetworkMsg sent = SetDeviceNetworkMsg::From(request);
    emit sig_ChangeDevInfoResult(response.nResult, sent.login, sent.settings);
}

// A failure only prompts. On success, the stored search result, keyed by the old IP, takes the new
// settings first, so later lookups of the new address resolve.
void CDeviceAddPage::slot_ChangeDevInfoResult(int result, LOGININFO login, ZR_NET_CONFIGURE net)
{
    if (result != 0) {
        devpage::Prompt("Tip.Change device net info error!", "System.Prompt");
        return;
    }
    const QString oldAddress = FixedTextToString(login.szIP);
    const QString newAddress = FixedTextToString(net.szIP);
    CDataCenter::GetInstance()->UpdateSearchResultNet(FixedFieldBytes(login.szIP).c_str(), net);
    // The row is changed only while it still shows the device's old address
    // (a refilled table may hold another device there now).
    QTableWidgetItem *address = m_searchtableWidget->item(login.nRow, kAddressColumn);
    if (address && address->text() == oldAddress) {
        address->setText(newAddress);
        if (QTableWidgetItem *port = m_searchtableWidget->item(login.nRow, kPortColumn))
            port->setText(QString::number(net.nTcpPort));
        // The name cell follows the address only when it showed the address, which is the fallback
        // AddSearchRows uses for an unnamed device.
        if (QTableWidgetItem *name = m_searchtableWidget->item(login.nRow, 0))
            if (name->text() == oldAddress)
                name->setText(newAddress);
    }
    ShowTip("Tip.The Net information of selected device has been changed successfully");
}
