// CDeviceAddPage: the form, the managed-device table and its Add, Edit and
// Delete (the LAN search is in DeviceAddSearch.cpp).
#include "devices/DeviceAddPage.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "devices/DeviceInfoPage.h"
#include "devices/ManagedDeviceRows.h"
#include "mainwindow/MainWidget.h"
#include "uikit/Buttons.h"
#include "uikit/NameFit.h"
#include "uikit/ToolBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using devpage::Text;

namespace {

// Minimum width in pixels of each column, in the order of kHeaderKeys. FitColumns never makes a
// column narrower than its entry here.
constexpr int kColumnWidths[] = {120, 100, 100, 160, 75, 150, 115};
// A column grows with its texts up to this; a longer text is cut and given
// whole as a tool tip.
constexpr int kColumnCap = 240;
// Translation keys of the column titles, passed through Text. Both tables share them, so a column
// index means the same field in the managed and the found rows; the search code relies on this,
// with address at 3, port at 4 and group at 6.
constexpr const char *kHeaderKeys[] = {
    "Dev.Device Name",  "Dev.Device Model",     "Dev.Device Type", "Dev.Device Domain/IP/CloudID",
    "Dev.Device Port",  "Dev.Device MACSerial", "Dev.Group Name",
};
// FitColumns, AddDeviceRow and the row loops index by column up to this count, so kColumnWidths
// and kHeaderKeys need at least this many entries.
constexpr int kColumns = 7;

// Vendor buttons: vendor id, object name, grid column.
struct VENDOR_BUTTON {
    // Index into m_radios, and the id the button gets in the vendor button group, so a click maps
    // back to this value.
    int vendor;
    const char *name;
    // Column in the single grid row of widget_radio.
    int column;
};
// BuildForm turns each entry into one radio button stored at m_radios[vendor]. Vendor ids must
// stay within 0..ALL_VENDORS because m_radios has ALL_VENDORS + 1 slots. The ALL_VENDORS entry is
// required: BuildForm and InitVendorFilters use that slot without a null check.
constexpr VENDOR_BUTTON kVendorButtons[] = {
    {0, "radio_NX", 0},   {3, "radio_DH", 1},    {4, "radio_HIK", 2},  {6, "radio_TEK", 3},
    {5, "radio_XM", 4},   {9, "radio_GT", 5},    {2, "radio_ZR", 6},   {7, "radio_YOKO", 7},
    {1, "radio_ONVIF", 8}, {10, "radio_KLW", 9}, {12, "radio_JOV", 10}, {11, "radio_SK", 11},
    {13, "radio_WJA", 12}, {ALL_VENDORS, "radio_All", 13},
};

// Appends a 100x24 picture button to the end of row. The button is created with parent as its Qt
// parent, so its lifetime follows the row widget.
CPictureButton *MakeButton(QWidget *parent, QHBoxLayout *row, const char *name)
{
    auto *b = new CPictureButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(100, 24);
    row->addWidget(b);
    return b;
}

// The new layout is returned through the out-parameter so the caller can append buttons and a
// stretch. The returned row widget is what the caller adds to its own layout.
QWidget *ButtonRow(QWidget *parent, QHBoxLayout **layout)
{
    auto *row = new QWidget(parent);
    row->setMinimumHeight(30);
    *layout = new QHBoxLayout(row);
    (*layout)->setSpacing(12);
    (*layout)->setContentsMargins(4, 0, 0, 0);
    return row;
}

} // namespace

// BuildForm must run before InitTables, because InitTables, InitTexts and InitVendorFilters work
// on the widgets and m_radios that BuildForm creates. The search counters start equal at 0, which
// OnPageSwitched reads as no search pending.
CDeviceAddPage::CDeviceAddPage(QWidget *parent, const DEVICE_PAGE_SERVICES &services)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("CDeviceAddPage"));
    BuildForm();
    InitTables();
    m_nSearchTotal = 0;
    m_nSearchDone = 0;
    m_nCurOrgId = 0;

    // Without an application context, the containers, titles and buttons keep their default look.
    if (CAppContext *ctx = devpage::Context(m_services)) {
        const QString oem = QStringLiteral("OEMStyle.conf");
        // Turns the border colour into a style-sheet colour. For example, red 10, green 20 and
        // blue 30 give "rgb(10,20,30)".
        const QString border = QStringLiteral("rgb(%1,%2,%3)")
                                   .arg(qRed(ctx->rgbBorder)).arg(qGreen(ctx->rgbBorder)).arg(qBlue(ctx->rgbBorder));
        const QString sub = ctx->GetStyleValue(QStringLiteral("/MultiView/SUB_BKGround"), oem);
        // The #widget_2 id selector puts the border and background on the container alone, not on
        // the tables and buttons inside it.
        widget_2->setStyleSheet(QStringLiteral("QWidget#widget_2{border:1px solid %1;border-radius:3px;%2}").arg(border, sub));
        m_btnWidget->setStyleSheet(
            QStringLiteral("QWidget#m_btnWidget{border:1px solid %1;border-radius:3px;%2}").arg(border, sub));
        const QString title = ctx->GetStyleValue(QStringLiteral("/MultiView/TITLE_POPBKGround"), oem);
        labelup->setStyleSheet(title);
        labdown->setStyleSheet(title);
        for (CPictureButton *b : {m_btnAdd, m_btnEdit, m_btnDel, m_btnsearch, m_btnadd_all, m_btnchgDevNet})
            ctx->SetPictureButtonStyle(b, QStringLiteral("UIInside_Operate_Chk"), QStringLiteral("PicSetting.Conf"));
    }
    // The All vendor is chosen at start, and m_nVendorKind is set to match it. The vendor row
    // stays hidden until the sort-select title is checked; see the connection to m_senior below.
    if (QRadioButton *all = VendorButton(ALL_VENDORS))
        all->setChecked(true);
    widget_radio->hide();
    m_nVendorKind = ALL_VENDORS;
    // Registration lets LOGININFO and ZR_NET_CONFIGURE travel as arguments of
    // sig_ChangeDevInfoResult through a queued connection.
    qRegisterMetaType<LOGININFO>("LOGININFO");
    qRegisterMetaType<ZR_NET_CONFIGURE>("ZR_NET_CONFIGURE");

    connect(m_btnadd_all, &QToolButton::clicked, this, &CDeviceAddPage::slot_OnaddSelected);
    connect(m_btnAdd, &QToolButton::clicked, this, &CDeviceAddPage::slot_Onaddnew);
    connect(m_btnDel, &QToolButton::clicked, this, &CDeviceAddPage::slot_Ondel);
    connect(m_btnEdit, &QToolButton::clicked, this, &CDeviceAddPage::slot_Onedit);
    connect(m_btnsearch, &QToolButton::clicked, this, &CDeviceAddPage::slot_Onsearch);
    connect(m_senior, &CEladticTitle::checked, widget_radio, &QWidget::setVisible);
    connect(m_btnchgDevNet, &QToolButton::clicked, this, &CDeviceAddPage::slot_ChangeDevNetInfo);
    // Two slots on one signal run in connection order. The first enables Modify according to the
    // clicked row's vendor; the second keeps Select all in step with the ticks.
    connect(m_searchtableWidget, &QTableWidget::cellClicked, this, &CDeviceAddPage::slot_OnSearchItemSel);
    connect(m_searchtableWidget, &QTableWidget::cellClicked, this, &CDeviceAddPage::slot_OnListSelected);
    connect(m_ckAll, &QCheckBox::clicked, this, &CDeviceAddPage::slot_SelectAll);
    connect(m_searchtableWidget, &QTableWidget::itemDoubleClicked, this, &CDeviceAddPage::slot_SearchItemDbClicked);
    connect(m_tableWidget, &QTableWidget::itemDoubleClicked, this, &CDeviceAddPage::slot_ItemDbClicked);
    // An automatic connection to the page itself runs directly when emitted on the GUI thread.
    // When OnSetNetworkResponse emits from the message thread, it is queued instead, so
    // slot_ChangeDevInfoResult always runs on the GUI thread.
    connect(this, &CDeviceAddPage::sig_ChangeDevInfoResult, this, &CDeviceAddPage::slot_ChangeDevInfoResult);
}

CDeviceAddPage::~CDeviceAddPage() = default;

void CDeviceAddPage::BuildForm()
{
    resize(799, 572);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 0, 0, 0);
    layout->setSpacing(0);

    widget_2 = new QWidget(this);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    widget_2->setMinimumHeight(340);
    auto *upper = new QVBoxLayout(widget_2);
    upper->setSpacing(1);
    labelup = new QLabel(widget_2);
    labelup->setMinimumHeight(20);
    labelup->setIndent(5);
    upper->addWidget(labelup);
    QHBoxLayout *row = nullptr;
    QWidget *widget_3 = ButtonRow(widget_2, &row);
    m_btnAdd = MakeButton(widget_3, row, "m_btnAdd");
    m_btnEdit = MakeButton(widget_3, row, "m_btnEdit");
    m_btnDel = MakeButton(widget_3, row, "m_btnDel");
    row->addStretch();
    upper->addWidget(widget_3);
    m_tableWidget = new QTableWidget(widget_2);
    m_tableWidget->setObjectName(QStringLiteral("m_tableWidget"));
    upper->addWidget(m_tableWidget);
    layout->addWidget(widget_2);

    auto *widget_6 = new QWidget(this);
    widget_6->setFixedHeight(5);
    layout->addWidget(widget_6);

    m_btnWidget = new QWidget(this);
    m_btnWidget->setObjectName(QStringLiteral("m_btnWidget"));
    m_btnWidget->setMinimumHeight(200);
    m_btnWidget->setMaximumHeight(300);
    auto *lower = new QVBoxLayout(m_btnWidget);
    lower->setSpacing(0);
    labdown = new QLabel(m_btnWidget);
    labdown->setMinimumHeight(20);
    labdown->setIndent(5);
    lower->addWidget(labdown);
    QWidget *widget_5 = ButtonRow(m_btnWidget, &row);
    m_btnsearch = MakeButton(widget_5, row, "m_btnsearch");
    m_btnadd_all = MakeButton(widget_5, row, "m_btnadd_all");
    m_btnchgDevNet = MakeButton(widget_5, row, "m_btnchgDevNet");
    row->addStretch();
    auto *widget_7 = new QWidget(widget_5);
    widget_7->setMinimumHeight(33);
    auto *boxRow = new QHBoxLayout(widget_7);
    boxRow->setSpacing(1);
    m_ckAll = new QCheckBox(widget_7);
    m_senior = new CEladticTitle(widget_7);
    m_senior->setFixedHeight(20);
    boxRow->addWidget(m_ckAll);
    boxRow->addWidget(m_senior);
    row->addWidget(widget_7);
    lower->addWidget(widget_5);

    // The vendor filter row: one radio button per kVendorButtons entry in a single grid row. Only
    // the All button gets its text here; InitVendorFilters names and shows the others.
    widget_radio = new QWidget(m_btnWidget);
    auto *grid = new QGridLayout(widget_radio);
    for (const VENDOR_BUTTON &v : kVendorButtons) {
        auto *radio = new QRadioButton(widget_radio);
        radio->setObjectName(QLatin1String(v.name));
        radio->setFixedHeight(16);
        grid->addWidget(radio, 0, v.column);
        m_radios[v.vendor] = radio;
    }
    m_radios[ALL_VENDORS]->setText(QStringLiteral("ALL"));
    lower->addWidget(widget_radio);
    m_searchtableWidget = new QTableWidget(m_btnWidget);
    m_searchtableWidget->setObjectName(QStringLiteral("m_searchtableWidget"));
    lower->addWidget(m_searchtableWidget);
    layout->addWidget(m_btnWidget);
}

// The bounds check keeps lookups inside m_radios. A vendor id with no kVendorButtons entry has an
// empty slot, so it also yields null.
QRadioButton *CDeviceAddPage::VendorButton(int vendor) const
{
    return vendor >= 0 && vendor <= ALL_VENDORS ? m_radios[vendor] : nullptr;
}

void CDeviceAddPage::InitTables()
{
    // Both tables get the same setup: whole-row single selection, no editing, no focus frame,
    // hidden row numbers and a stretched last column.
    for (QTableWidget *table : {m_tableWidget, m_searchtableWidget}) {
        table->setColumnCount(kColumns);
        table->setRowCount(0);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setFocusPolicy(Qt::NoFocus);
        table->horizontalHeader()->setMinimumSectionSize(27);
        table->horizontalHeader()->setHighlightSections(false);
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->setDefaultSectionSize(25);
        table->verticalHeader()->hide();
        namefit::OneLineCells(table);
    }
    m_tableWidget->setAlternatingRowColors(true);
    // InitTexts needs the column count set above, so that the header labels and FitColumns cover
    // every column. InitVendorFilters then decides which radios stay visible.
    InitTexts();
    InitVendorFilters();
}

void CDeviceAddPage::InitTexts()
{
    labelup->setText(Text("Dev.Managed devices"));
    m_btnAdd->setText(Text("Dev.Add"));
    m_btnEdit->setText(Text("Dev.Modify"));
    m_btnDel->setText(Text("Dev.Delete"));
    labdown->setText(Text("Dev.Devices in the net"));
    m_btnsearch->setText(Text("Dev.AutoSearch"));
    m_btnadd_all->setText(Text("Dev.Add"));
    m_btnchgDevNet->setText(Text("Dev.Modify"));
    m_ckAll->setText(Text("Dev.SelAll"));
    m_senior->SetText(Text("Dev.sort select"));
    QStringList headers;
    for (const char *key : kHeaderKeys)
        headers << Text(key);
    for (QTableWidget *table : {m_tableWidget, m_searchtableWidget}) {
        table->setHorizontalHeaderLabels(headers);
        FitColumns(table);
    }
}

// Width is the largest of the minimum, the title's size hint and the content width capped at
// kColumnCap. Example: minimum 100, title hint 90, content 300 gives min(240, 300) = 240, then
// max(100, 90, 240) = 240. With content 60 instead, the column gets max(100, 90, 60) = 100.
void CDeviceAddPage::FitColumns(QTableWidget *table)
{
    // A column is at least as wide as its title, and as wide as its texts up
    // to the cap.
    for (int c = 0; c < kColumns; ++c) {
        table->resizeColumnToContents(c);
        const int texts = std::min(kColumnCap, table->columnWidth(c));
        table->setColumnWidth(c, std::max({kColumnWidths[c], table->horizontalHeader()->sectionSizeHint(c), texts}));
    }
}

// The index is ignored; Edit and Delete are shown on every switch.
void CDeviceAddPage::ShowEditButtons(int)
{
    m_btnEdit->show();
    m_btnDel->show();
}

// Only index 0 refills anything. The managed table is rebuilt, and the found table is refilled
// from the data center's stored results; -1 means all vendors. The search controls stay disabled
// while answers of a search are still outstanding, that is while done differs from total.
void CDeviceAddPage::OnPageSwitched(int index)
{
    ShowEditButtons(index);
    if (index != 0)
        return;
    RefreshDeviceTable();
    ShowSearchResults(-1);
    SetSearchControlsEnabled(m_nSearchDone == m_nSearchTotal);
}

void CDeviceAddPage::SetSearchControlsEnabled(bool enabled)
{
    m_btnsearch->SetEnabled(enabled);
    widget_radio->setEnabled(enabled);
    m_ckAll->setEnabled(enabled);
}

// The group id is narrowed to int and then drives CollectManagedRows through RefreshDeviceTable.
void CDeviceAddPage::slot_selOrg(unsigned long id)
{
    m_nCurOrgId = static_cast<int>(id);
    RefreshDeviceTable();
}

// --- managed-device table

void CDeviceAddPage::ClearDeviceTable()
{
    // An empty table is left alone.
    if (m_tableWidget->rowCount() > 0) {
        m_tableWidget->clearContents();
        m_tableWidget->setRowCount(0);
    }
}

// Rows are numbered 0, 1, 2 in the order CollectManagedRows returns them. RefreshSearchMarks runs
// last, so found rows turn red or free according to the managed set just shown.
void CDeviceAddPage::RefreshDeviceTable()
{
    ClearDeviceTable();
    int row = 0;
    for (const MANAGED_DEVICE_ROW &device : CollectManagedRows(m_nCurOrgId))
        AddDeviceRow(row++, device);
    FitColumns(m_tableWidget);
    RefreshSearchMarks();
}

// The device id is stored on the column 0 item. Edit and Delete read it back from the current row,
// so that item must exist for every row.
void CDeviceAddPage::AddDeviceRow(int row, const MANAGED_DEVICE_ROW &device)
{
    m_tableWidget->insertRow(row);
    const QString cells[kColumns] = {device.name, device.model, device.type, device.address,
                                     QString::number(device.port), device.serial, device.group};
    for (int c = 0; c < kColumns; ++c)
        m_tableWidget->setItem(row, c, new QTableWidgetItem(cells[c]));
    m_tableWidget->item(row, 0)->setData(DEVICE_ROW_ID_ROLE, qlonglong(device.id));
}

// Shows nothing when no main window is reachable through the services.
void CDeviceAddPage::ShowTip(const char *key)
{
    if (CMainWidget *window = devpage::Window(m_services))
        window->ShowTipMessage(Text(key), true);
}

// Only an accepted dialog refreshes the table and shows the success tip. A cancelled dialog leaves
// the table untouched.
void CDeviceAddPage::slot_Onaddnew()
{
    // A user other than the administrator keeps only the administrator's
    // devices: said before the dialog asks for anything.
    if (!CDataCenter::GetInstance()->IsDeviceAddAllowed()) {
        devpage::Prompt("Tip.Only the administrator can add devices!", "Dev.Dev manage");
        return;
    }
    DeviceInfoPage dialog(nullptr, m_services);
    dialog.SetDeviceInfo(0, nullptr, false);
    if (devpage::RunDialog(m_services, dialog) != QDialog::Accepted)
        return;
    RefreshDeviceTable();
    ShowTip("Tip.The selected devices have been added successfully");
}

void CDeviceAddPage::slot_ItemDbClicked(QTableWidgetItem *)
{
    slot_Onedit();
}

// If the id is no longer in the data center, CopyDevice fails and nothing is shown. The table is
// only rebuilt when the dialog is accepted.
void CDeviceAddPage::slot_Onedit()
{
    const int row = m_tableWidget->currentRow();
    QTableWidgetItem *cell = row >= 0 ? m_tableWidget->item(row, 0) : nullptr;
    if (!cell) {
        devpage::Prompt("Tip.Please select a device!", "System.Prompt");
        return;
    }
    const int id = cell->data(DEVICE_ROW_ID_ROLE).toInt();
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(id, &device))
        return;
    DeviceInfoPage dialog(nullptr, m_services);
    dialog.SetDeviceInfo(0, &device, false);
    if (devpage::RunDialog(m_services, dialog) == QDialog::Accepted)
        RefreshDeviceTable();
}

// Without a selected row, Delete does nothing and asks nothing. The prompt's answer 1 means
// confirmed.
void CDeviceAddPage::slot_Ondel()
{
    const int row = m_tableWidget->currentRow();
    QTableWidgetItem *cell = row >= 0 ? m_tableWidget->item(row, 0) : nullptr;
    if (!cell)
        return;
    const int id = cell->data(DEVICE_ROW_ID_ROLE).toInt();
    if (devpage::Prompt("Tip.Are you sure to delete the device?", "System.Prompt", false) == 1) {
        DEVICE_INFO device;
        if (CDataCenter::GetInstance()->CopyDevice(id, &device)) {
            QString log;
            // The log line names the device by what identifies it for its log-in type: the MAC
            // field for serial log-ins, the address field as cloud id for the cloud and P2P types,
            // and the address as IP otherwise.
            switch (device.nLoginType) {
            case LOGIN_TYPE_SERIAL:
                log = Text("Tip.Del device,Serial:") + FixedTextToString(device.szMac);
                break;
            case LOGIN_TYPE_P2P_V1:
            case LOGIN_TYPE_CLOUD:
            case LOGIN_TYPE_P2P_V3:
                log = Text("Tip.Del device,CloudID:") + FixedTextToString(device.szAddress);
                break;
            default:
                log = Text("Tip.Del device,Ip:") + FixedTextToString(device.szAddress);
                break;
            }
            devpage::PostOperationLog(m_services, log);
            if (CMainWidget *window = devpage::Window(m_services))
                window->DeleteDevice(device);
        }
    }
    // The rebuild runs after every attempt, even a cancelled or failed one. The same row index is
    // then reselected if it still exists, so after a delete the device that moved up into that row
    // is selected.
    RefreshDeviceTable();
    if (row < m_tableWidget->rowCount())
        m_tableWidget->selectRow(row);
}

// Keeps Select all in step with column 0 ticks. Rows fixed by NoItemFlags are ignored. Unticking
// any row clears Select all; ticking sets it only once every tickable row is ticked.
void CDeviceAddPage::slot_OnListSelected(int row, int column)
{
    if (column != 0)
        return;
    QTableWidgetItem *cell = m_searchtableWidget->item(row, 0);
    if (!cell || cell->flags() == Qt::NoItemFlags)
        return;
    if (cell->checkState() != Qt::Checked) {
        m_ckAll->setChecked(false);
        return;
    }
    for (int r = 0; r < m_searchtableWidget->rowCount(); ++r) {
        QTableWidgetItem *first = m_searchtableWidget->item(r, 0);
        if (first && first->flags() != Qt::NoItemFlags && first->checkState() != Qt::Checked)
            return;
    }
    m_ckAll->setChecked(true);
}
