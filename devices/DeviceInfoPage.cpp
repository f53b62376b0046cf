/*
 * Runs the dialog that adds or edits one DEVICE_INFO record. BuildForm creates the widgets,
 * InitForm fills the labels, defaults and lists, and SetDeviceInfo copies a given record into the
 * dialog's own DEVICE_INFO and shows it. Changing the login type or the model enables or disables
 * fields and fills in defaults, and UpdateFieldStates reapplies the edit-mode locks. onOkClicked
 * checks the entries by login type and writes them into the record, which is re-read from the data
 * center when editing. It then hands the record to the main window's ModifyDevice or AddDevice,
 * posts a log entry and accepts.
 */
#include "devices/DeviceInfoPage.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/datacenter/DeviceModelDefaults.h"
#include "core/util/FixedText.h"
#include "mainwindow/MainWidget.h"
#include "uikit/Buttons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QVBoxLayout>


using devpage::BoundedEdit;
using devpage::Text;

namespace {

// Bytes of each record field a text takes, without its terminator.
constexpr int kNameBytes = int(sizeof(DEVICE_INFO::szDevName)) - 1;
constexpr int kAddressBytes = int(sizeof(DEVICE_INFO::szAddress)) - 1;
constexpr int kUserBytes = int(sizeof(DEVICE_INFO::szUserName)) - 1;
constexpr int kPasswordBytes = int(sizeof(DEVICE_INFO::szPassword)) - 1;
// The serial or cloud-id edit is bounded by szMac, because cloud login types keep their id in the
// MAC edit.
constexpr int kSerialBytes = int(sizeof(DEVICE_INFO::szMac)) - 1;

// Login types whose device is reached by an id kept in the MAC edit rather than by address and
// port; LOGIN_TYPE_CLOUD is not offered in the login list, so it arrives only with a given record.
bool IsCloudType(int loginType)
{
    return loginType == LOGIN_TYPE_P2P_V1 || loginType == LOGIN_TYPE_CLOUD || loginType == LOGIN_TYPE_P2P_V3;
}

// Login types that need the address and port fields.
bool IsAddressType(int loginType)
{
    return loginType == LOGIN_TYPE_IP || loginType == LOGIN_TYPE_DOMAIN;
}

// Returns the selected item's integer data, or 0 when nothing is selected (index -1, as in an
// empty list); an item whose data is not a number also gives 0.
int ItemValue(const QComboBox *list)
{
    const int index = list->currentIndex();
    return index < 0 ? 0 : list->itemData(index).toInt();
}

} // namespace

DeviceInfoPage::DeviceInfoPage(QWidget *parent, const DEVICE_PAGE_SERVICES &services)
    : CTitleDialog(parent)
    , m_services(services)
    , m_pDeviceInfo(std::make_unique<DEVICE_INFO>())
{
    setObjectName(QStringLiteral("DeviceInfoPage"));
    BuildForm();
    // InitForm writes to widgets that BuildForm creates, so this order is required.
    InitForm();
    // Return in a field saves, as the save button does.
    SetOkButton(m_btnSave);
    // The signals are connected only after InitForm, so filling the lists there runs no model or
    // login-type slot.
    connect(m_btnSave, &QToolButton::clicked, this, &DeviceInfoPage::onOkClicked);
    connect(m_btnCancel, &QToolButton::clicked, this, &DeviceInfoPage::onCancelClicked);
    // activated fires only on a user's choice, not when SetDeviceInfo sets the index, so showing a
    // stored record keeps its user, password and port instead of the model's defaults.
    connect(m_cmbDevModel, QOverload<int>::of(&QComboBox::activated), this, &DeviceInfoPage::slot_onCmbDevModel);
    // currentIndexChanged also fires on changes made in code, so SetDeviceInfo's selection of the
    // login type runs slot_OnChangeLoginType.
    connect(m_cmbLoginType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DeviceInfoPage::slot_OnChangeLoginType);
}

DeviceInfoPage::~DeviceInfoPage() = default;

// All widgets sit on one inner form put into the title dialog's body layout: labels in grid
// columns 0 and 3, fields in 1 and 5, a fixed 20-pixel spacer in column 2, and column 4 left
// empty.
void DeviceInfoPage::BuildForm()
{
    auto *form = new QWidget(this);
    form->setObjectName(QStringLiteral("DeviceInfoForm"));
    form->setMinimumSize(600, 350);
    form->setMaximumWidth(618);
    auto *outer = new QVBoxLayout(form);
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    grid->setContentsMargins(15, 5, 15, 5);
    outer->addLayout(grid);

    labeldevname = new QLabel(form);
    labelGroupName = new QLabel(form);
    labelmodel = new QLabel(form);
    labeldevtype = new QLabel(form);
    labeldevlogintype = new QLabel(form);
    labemac_serial = new QLabel(form);
    labeldevip = new QLabel(form);
    labeldevport = new QLabel(form);
    labeldevusername = new QLabel(form);
    labeldevpwd = new QLabel(form);

    // Each text edit gets its record field's size less the terminator, as computed above.
    m_devName = BoundedEdit(kNameBytes, form);
    m_macAdd = BoundedEdit(kSerialBytes, form);
    m_devIp = BoundedEdit(kAddressBytes, form);
    m_devPort = new QLineEdit(form);
    // The port edit has a limit of 10 characters; its value is range-checked only on save.
    m_devPort->setMaxLength(10);
    m_userName = BoundedEdit(kUserBytes, form);
    m_passWord = BoundedEdit(kPasswordBytes, form);
    m_passWord->setEchoMode(QLineEdit::Password);
    m_cmbGroupName = new QComboBox(form);
    m_cmbDevModel = new QComboBox(form);
    m_cmbDevType = new QComboBox(form);
    m_cmbLoginType = new QComboBox(form);

    grid->addWidget(labeldevname, 0, 0);
    grid->addWidget(m_devName, 0, 1);
    grid->addWidget(labelGroupName, 0, 3);
    grid->addWidget(m_cmbGroupName, 0, 5);
    grid->addWidget(labelmodel, 1, 0);
    grid->addWidget(m_cmbDevModel, 1, 1);
    grid->addWidget(labeldevtype, 1, 3);
    grid->addWidget(m_cmbDevType, 1, 5);
    grid->addWidget(labeldevlogintype, 2, 0);
    grid->addWidget(m_cmbLoginType, 2, 1);
    grid->addWidget(labemac_serial, 2, 3);
    grid->addWidget(m_macAdd, 2, 5);
    grid->addWidget(labeldevip, 3, 0);
    grid->addWidget(m_devIp, 3, 1);
    grid->addWidget(labeldevport, 3, 3);
    grid->addWidget(m_devPort, 3, 5);
    grid->addWidget(labeldevusername, 4, 0);
    grid->addWidget(m_userName, 4, 1);
    grid->addWidget(labeldevpwd, 4, 3);
    grid->addWidget(m_passWord, 4, 5);
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnSave = new CPictureButton(form);
    m_btnCancel = new CPictureButton(form);
    // Both buttons share size and skin; without an app context they keep the default look.
    for (CPictureButton *b : {m_btnSave, m_btnCancel}) {
        b->setFixedSize(100, 24);
        buttons->addWidget(b);
        if (CAppContext *ctx = devpage::Context(m_services))
            ctx->SetPictureButtonStyle(b, QStringLiteral("UIInside_Operate_Chk"), QStringLiteral("PicSetting.Conf"));
    }
    buttons->addStretch();
    outer->addLayout(buttons);
    m_bodyLayout->addWidget(form);

    // Only name, then model, then type are pinned; the rest of the tab order follows creation
    // order.
    setTabOrder(m_devName, m_cmbDevModel);
    setTabOrder(m_cmbDevModel, m_cmbDevType);
}

// The port text that DefaultDevicePort gives for the current OEM type, or for type 0 when no app
// context is set.
QString DeviceInfoPage::DefaultPort() const
{
    CAppContext *ctx = devpage::Context(m_services);
    return QString::number(DefaultDevicePort(ctx ? ctx->GetOemType() : 0));
}

void DeviceInfoPage::InitForm()
{
    labeldevname->setText(Text("Dev.Device name:"));
    labelGroupName->setText(Text("Dev.Group Name:"));
    labelmodel->setText(Text("Dev.Model:"));
    labeldevtype->setText(Text("Dev.Device type:"));
    labeldevlogintype->setText(Text("Dev.Login type:"));
    labemac_serial->setText(Text("Dev.Device MAC:"));
    labeldevip->setText(Text("Dev.Device Domain/IP:"));
    labeldevport->setText(Text("Dev.Device port:"));
    labeldevusername->setText(Text("Dev.User name:"));
    labeldevpwd->setText(Text("Dev.PassWord:"));
    m_btnSave->setText(Text("Dev.Save"));
    m_btnCancel->setText(Text("Cancel"));

    m_devName->clear();
    m_macAdd->clear();
    m_devIp->clear();
    m_devPort->setText(DefaultPort());
    CAppContext *ctx = devpage::Context(m_services);
    // The user name starts from the defaults looked up with model -1, before any model is chosen.
    m_userName->setText(GetDeviceModelDefaults(-1, ctx ? ctx->GetOemType() : 0).strUser);
    m_passWord->clear();

    m_cmbLoginType->clear();
    m_cmbLoginType->addItem(Text("Dev.IP"), int(LOGIN_TYPE_IP));
    m_cmbLoginType->addItem(Text("Dev.Domain"), int(LOGIN_TYPE_DOMAIN));
    m_cmbLoginType->addItem(Text("Dev.P2P_V1"), int(LOGIN_TYPE_P2P_V1));
    m_cmbLoginType->addItem(Text("Dev.P2P_V3"), int(LOGIN_TYPE_P2P_V3));
    // Index 0 selects IP; the login-type slot is not connected yet, so no other field changes.
    m_cmbLoginType->setCurrentIndex(0);

    m_cmbDevModel->clear();
    CDataCenter *dc = CDataCenter::GetInstance();
    SDK_VENDOR_INFO vendor;
    // The walk goes on while GetFirstSdkVendor or GetNextSdkVendor returns 0 with vendor filled;
    // any other value ends it. Each item carries the vendor's fac code as data.
    for (int r = dc->GetFirstSdkVendor(&vendor); r == 0; r = dc->GetNextSdkVendor(&vendor))
        m_cmbDevModel->addItem(Text(FixedTextToString(vendor.szInfo).toUtf8().constData()), vendor.fac);

    m_cmbDevType->clear();
    // One item for each value from DEVICE_TYPE_DVR to DEVICE_TYPE_HVR, shown by name and carrying
    // the value as data.
    for (int type = DEVICE_TYPE_DVR; type <= DEVICE_TYPE_HVR; ++type)
        m_cmbDevType->addItem(Text(DeviceTypeKey(type)), type);
}

// With clear false, the group tree under groupId is added after the existing items.
void DeviceInfoPage::FillGroupCombo(int groupId, QComboBox *list, bool clear)
{
    if (clear)
        list->clear();
    devpage::AppendGroupTree(list, groupId);
}

void DeviceInfoPage::SelectDeviceType(int type)
{
    // findData gives -1 for a type not in the list, which leaves the type box with no selection.
    m_cmbDevType->setCurrentIndex(m_cmbDevType->findData(type));
}

int DeviceInfoPage::CurrentLoginType() const
{
    // 0 when no login type is selected.
    return ItemValue(m_cmbLoginType);
}

void DeviceInfoPage::SetDeviceInfo(int rootGroupId, const DEVICE_INFO *device, bool fromSearch)
{
    m_nRootGroupId = rootGroupId;
    m_cmbGroupName->setEditable(false);
    // The group list is rebuilt on every call; with no device, the form stays as InitForm left it.
    FillGroupCombo(rootGroupId, m_cmbGroupName, true);
    if (!device) {
        m_nMode = MODE_NEW;
        SetTitle(Text("Dev.add new device"));
        return;
    }
    if (fromSearch) {
        m_nMode = MODE_FOUND;
        SetTitle(Text("Dev.add new device"));
        // A found device's model is locked, so picking a model can never overwrite its reported
        // entries with defaults.
        m_cmbDevModel->setEnabled(false);
    } else {
        m_nMode = MODE_EDIT;
        SetTitle(Text("Dev.change local device information"));
    }
    // From here on the form reads the dialog's own copy, not the caller's record.
    DeviceInfoAssign(m_pDeviceInfo.get(), *device);
    const DEVICE_INFO &d = *m_pDeviceInfo;

    // When this changes the index, slot_OnChangeLoginType runs and sets a default port or clears
    // the MAC and port. The fields below are filled after it, so the record's values win.
    m_cmbLoginType->setCurrentIndex(m_cmbLoginType->findData(d.nLoginType));
    if (IsAddressType(d.nLoginType))
        labeldevip->setText(Text("Dev.Device Domain/IP:"));
    else if (d.nLoginType == LOGIN_TYPE_SERIAL)
        labeldevip->setText(Text("Dev.Device Serial Num:"));
    else if (IsCloudType(d.nLoginType))
        labeldevip->setText(Text("Dev.Device Cloud ID:"));

    const QString address = FixedTextToString(d.szAddress);
    const QString name = FixedTextToString(d.szDevName);
    m_devIp->setText(address);
    m_devPort->setText(QString::number(d.nPort));
    m_devName->setText(name.isEmpty() ? address : name);
    m_userName->setText(FixedTextToString(d.szUserName));
    m_passWord->setText(FixedTextToString(d.szPassword));
    m_macAdd->setText(FixedTextToString(d.szMac));
    // Cloud types keep their id in szAddress, so it is shown in the MAC edit and the address edit
    // is emptied; onOkClicked reverses this on save.
    if (IsCloudType(d.nLoginType)) {
        m_macAdd->setText(address);
        m_devIp->clear();
    }

    m_cmbDevModel->setCurrentIndex(m_cmbDevModel->findData(d.nDevFac));
    SelectDeviceType(d.nDevType);
    // Address, port, serial and type are locked for every shown record; UpdateFieldStates then
    // re-enables the serial edit for P2P types.
    m_devIp->setEnabled(false);
    m_devPort->setEnabled(false);
    m_macAdd->setEnabled(false);
    m_cmbDevType->setEnabled(false);
    // An id that is not in the group list leaves no group selected.
    m_cmbGroupName->setCurrentIndex(m_cmbGroupName->findData(qlonglong(d.nOrgID)));
    UpdateFieldStates();
}

void DeviceInfoPage::UpdateFieldStates()
{
    // These locks come first, so the P2P check below reopens the serial edit even in edit mode;
    // LOGIN_TYPE_CLOUD does not reopen it.
    if (m_nMode == MODE_EDIT) {
        m_devIp->setEnabled(false);
        m_cmbDevType->setEnabled(false);
        m_macAdd->setEnabled(false);
        m_cmbLoginType->setEnabled(false);
        m_cmbGroupName->setEnabled(false);
    }
    const int login = CurrentLoginType();
    if (m_cmbLoginType->currentIndex() >= 0 && (login == LOGIN_TYPE_P2P_V1 || login == LOGIN_TYPE_P2P_V3))
        m_macAdd->setEnabled(true);
}

// Switches the form between address entry and id entry; a login type that is neither leaves every
// field as it was.
void DeviceInfoPage::slot_OnChangeLoginType(int index)
{
    const int login = index >= 0 && index < m_cmbLoginType->count() ? m_cmbLoginType->itemData(index).toInt() : 0;
    if (IsAddressType(login)) {
        labemac_serial->setText(Text("Dev.Device MAC:"));
        m_macAdd->setEnabled(false);
        m_devIp->setEnabled(true);
        m_devPort->setEnabled(true);
        // Choosing an address type resets the port to the OEM default, replacing an entered port.
        m_devPort->setText(DefaultPort());
        for (QWidget *w : {static_cast<QWidget *>(m_devIp), static_cast<QWidget *>(m_devPort),
                           static_cast<QWidget *>(labeldevip), static_cast<QWidget *>(labeldevport)})
            w->setVisible(true);
        // A shown record with a stored MAC gets it back, since a switch to a cloud type clears
        // that edit.
        if (m_nMode != MODE_NEW && m_pDeviceInfo->szMac[0])
            m_macAdd->setText(FixedTextToString(m_pDeviceInfo->szMac));
        labeldevip->setText(Text("Dev.Device Domain/IP:"));
    } else if (IsCloudType(login)) {
        labemac_serial->setText(Text("Dev.Device Cloud ID:"));
        m_macAdd->setEnabled(true);
        m_devIp->setEnabled(false);
        m_devPort->setEnabled(false);
        // The MAC edit now takes the cloud id, so its previous MAC or id is dropped.
        m_macAdd->clear();
        m_devPort->clear();
        for (QWidget *w : {static_cast<QWidget *>(m_devIp), static_cast<QWidget *>(m_devPort),
                           static_cast<QWidget *>(labeldevip), static_cast<QWidget *>(labeldevport)})
            w->setVisible(false);
    }
}

void DeviceInfoPage::slot_onCmbDevModel(int index)
{
    // An index outside the list changes nothing.
    if (index < 0 || index >= m_cmbDevModel->count())
        return;
    CAppContext *ctx = devpage::Context(m_services);
    const DEVICE_MODEL_DEFAULTS defaults =
        GetDeviceModelDefaults(m_cmbDevModel->itemData(index).toInt(), ctx ? ctx->GetOemType() : 0);
    // The type box is reopened first, so a lock set by an earlier model does not stay. The
    // password, port and user defaults then replace what was typed.
    m_cmbDevType->setEnabled(true);
    m_passWord->setText(defaults.strPassword);
    m_devPort->setText(QString::number(defaults.nPort));
    m_userName->setText(defaults.strUser);
    // nDevType below 0 leaves the type choice as it is, and bTypeLocked fixes the chosen type.
    if (defaults.nDevType >= 0)
        SelectDeviceType(defaults.nDevType);
    if (defaults.bTypeLocked)
        m_cmbDevType->setEnabled(false);
}

void DeviceInfoPage::onCancelClicked()
{
    reject();
}

// A failed check before the record is written shows a prompt and returns with the record
// untouched. A refused add or modify also keeps the dialog open, but the record already holds the
// form's values.
void DeviceInfoPage::onOkClicked()
{
    const char *title = "Dev.Dev manage";
    // simplified drops leading and trailing blanks and joins inner runs into one space, so "  cam
    // 1 " becomes "cam 1".
    const QString name = m_devName->text().simplified();
    const QString address = m_devIp->text().simplified();
    const QString serial = m_macAdd->text().simplified();
    const QString portText = m_devPort->text().simplified();
    const QString user = m_userName->text().simplified();
    // A password is taken as typed: its blanks belong to it.
    const QString password = m_passWord->text();
    // A stored device keeps its login type (the list offers no serial type).
    const int login = m_nMode == MODE_EDIT ? m_pDeviceInfo->nLoginType : CurrentLoginType();

    int port = 0;
    // A port the operator cannot edit never blocks the save: when it is no
    // port 1-65535 (a found device may report 0) the record keeps its own.
    bool keepPort = false;
    if (IsAddressType(login)) {
        // Length is counted in UTF-8 bytes, so 200 two-byte characters (400 bytes) exceed the
        // 255-byte field.
        if (address.isEmpty() || address.toUtf8().size() > kAddressBytes) {
            devpage::Prompt("Tip.DomainName or Ip address error", title);
            return;
        }
        bool ok = false;
        port = portText.toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            // isEnabledTo(this) is false when the port edit, or any parent up to the dialog, is
            // disabled, as for stored and found records.
            if (m_devPort->isEnabledTo(this)) {
                devpage::Prompt("Tip.Port cann't be null", title);
                return;
            }
            keepPort = true;
        }
    } else if (IsCloudType(login)) {
        if (serial.isEmpty()) {
            devpage::Prompt("Tip.Serial Num cann't be null", title);
            return;
        }
    } else {
        // Other login types take the port text unchecked; text that is not a number gives 0.
        port = portText.toInt();
    }
    if (name.isEmpty()) {
        devpage::Prompt("Tip.Name cann't be null", title);
        return;
    }
    const int type = ItemValue(m_cmbDevType);
    const int vendor = ItemValue(m_cmbDevModel);
    // In edit mode the group comes from the record, because the group list is locked.
    const int group = m_nMode == MODE_EDIT ? m_pDeviceInfo->nOrgID : ItemValue(m_cmbGroupName);

    CMainWidget *window = devpage::Window(m_services);
    if (m_nMode == MODE_EDIT) {
        // The stored record is re-read by id, so fields the form does not show come from the
        // current copy. If the device is gone, nothing is saved and the dialog stays open without
        // a prompt.
        const std::optional<DEVICE_INFO> stored = CDataCenter::GetInstance()->CopyDevice(m_pDeviceInfo->nID);
        if (!stored)
            return;
        DeviceInfoAssign(m_pDeviceInfo.get(), *stored);
    }
    DEVICE_INFO &d = *m_pDeviceInfo;
    CopyFixedText(d.szDevName, name);
    CopyFixedText(d.szAddress, address);
    CopyFixedText(d.szMac, serial);
    CopyFixedText(d.szUserName, user);
    CopyFixedText(d.szPassword, password);
    if (!keepPort)
        d.nPort = port;
    d.nDevType = type;
    d.nDevFac = vendor;
    d.nLoginType = login;
    d.nOrgID = group;
    // Cloud types store their id as the address, with no MAC and port 0, the reverse of
    // SetDeviceInfo's display.
    if (IsCloudType(login)) {
        CopyFixedText(d.szAddress, serial);
        CopyFixedText(d.szMac, QString());
        d.nPort = 0;
    }

    QString log;
    if (m_nMode == MODE_EDIT) {
        // A missing main window gets the same prompt as a nonzero result from ModifyDevice.
        if (!window || window->ModifyDevice(d) != 0) {
            devpage::Prompt("Tip.The device name has been used by other device!", title);
            return;
        }
        if (IsCloudType(login))
            log = Text("Tip.Edit device,CloudID:") + serial;
        else if (login == LOGIN_TYPE_SERIAL)
            log = Text("Tip.Edit device,Serial:") + serial;
        else
            log = Text("Tip.Edit device,Ip:") + address;
    } else {
        // A user other than the administrator keeps only the administrator's
        // devices: an added one would be gone at the next log-in.
        if (!CDataCenter::GetInstance()->IsDeviceAddAllowed()) {
            devpage::Prompt("Tip.Only the administrator can add devices!", title);
            return;
        }
        // The id is reset to 0 before adding, so a found record's own id is not passed on.
        d.nID = 0;
        if (!window || window->AddDevice(d) != 0) {
            devpage::Prompt("Tip.The device name or the devIp has already exist!", title);
            return;
        }
        // A found device is logged with the address edit's text, whatever its login type.
        if (m_nMode == MODE_NEW && IsCloudType(login))
            log = Text("Tip.Add device,CloudID:") + serial;
        else
            log = Text("Tip.Add device,Ip:") + address;
    }
    // The log entry is posted before accept() closes the dialog with the accepted result.
    devpage::PostOperationLog(m_services, log);
    accept();
}
