/*
 * A dialog that shows a device's address, port, log-in and MAC for editing and, on OK, checks the
 * entries and stores them in its own fields before accepting. The constructor builds the widgets
 * in BuildForm and labels them in InitForm. SetSearchDevice or SetDeviceInfo then fills the form
 * from a found device or a stored one through the shared ShowDevice template. SetAddMode turns it
 * into a form asking for log-in and group only, hiding the network fields and skipping their
 * checks on OK. The results are left in m_netConfig, m_szUserName, m_szPassword and m_nGroupId
 * once the dialog has accepted.
 */
#include "devices/ChangeDeviceNetWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "devices/DevicePageServices.h"
#include "uikit/Buttons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cstring>

using devpage::BoundedEdit;
using devpage::Text;

namespace {

// Bound handed to BoundedEdit for the user name and password edits.
constexpr int kLoginBytes = 63;
// One less than the IP field of ZR_NET_CONFIGURE, leaving room for a terminator; it bounds the
// address, mask and gateway edits.
constexpr int kAddressBytes = int(sizeof(ZR_NET_CONFIGURE::szIP)) - 1;

QString Dotted(const uint8_t (&bytes)[4])
{
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

// A non-zero result from the data center leaves the label as it was.
void SetVendorLabel(QLabel *label, int vendor)
{
    SDK_VENDOR_INFO info;
    if (CDataCenter::GetInstance()->GetSdkVendor(vendor, &info) == 0)
        label->setText(Text(FixedTextToString(info.szInfo).toUtf8().constData()));
}

} // namespace

bool IsDottedQuad(const QString &text)
{
    static const QRegularExpression quad(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = quad.match(text);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    return true;
}

CChangeDeviceNetWidget::CChangeDeviceNetWidget(QWidget *parent)
    : CTitleDialog(parent)
{
    // The records start zeroed, so a cancelled dialog or a field that is never filled leaves empty
    // text and port 0.
    std::memset(&m_netConfig, 0, sizeof m_netConfig);
    std::memset(m_szUserName, 0, sizeof m_szUserName);
    std::memset(m_szPassword, 0, sizeof m_szPassword);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint);
    BuildForm();
    InitForm();
    // The group row stays hidden unless SetAddMode shows it.
    m_lbGroup->hide();
    comboBox_group->hide();
    // The user name can be edited only in add mode.
    m_edUserName->setEnabled(false);
    // Return in a field is OK.
    SetOkButton(m_btnOk);
    connect(m_btnOk, &QToolButton::clicked, this, &CChangeDeviceNetWidget::slot_onbtnOk);
    connect(m_btnCancel, &QToolButton::clicked, this, &CChangeDeviceNetWidget::slot_onbtnCancel);
}

void CChangeDeviceNetWidget::BuildForm()
{
    auto *form = new QWidget(this);
    form->setObjectName(QStringLiteral("CChangeDeviceNetWidget"));
    form->setFixedWidth(400);
    form->setMinimumHeight(458);
    auto *outer = new QVBoxLayout(form);

    groupBox_3 = new QGroupBox(form);
    auto *info = new QGridLayout(groupBox_3);
    m_lbMAC = new QLabel(groupBox_3);
    m_lbMACinfo = new QLabel(QStringLiteral("MACinfo"), groupBox_3);
    m_lbFAC = new QLabel(groupBox_3);
    m_lbFACinfo = new QLabel(QStringLiteral("FACinfo"), groupBox_3);
    // What a found device reports is shown as it stands.
    m_lbMACinfo->setTextFormat(Qt::PlainText);
    m_lbFACinfo->setTextFormat(Qt::PlainText);
    info->addWidget(m_lbMAC, 0, 0);
    info->addWidget(m_lbMACinfo, 0, 1);
    info->addWidget(m_lbFAC, 1, 0);
    info->addWidget(m_lbFACinfo, 1, 1);
    outer->addWidget(groupBox_3);

    groupBox = new QGroupBox(form);
    auto *login = new QGridLayout(groupBox);
    m_lbUserName = new QLabel(groupBox);
    m_edUserName = BoundedEdit(kLoginBytes, groupBox);
    m_lbPassword = new QLabel(groupBox);
    m_edPassWord = BoundedEdit(kLoginBytes, groupBox);
    m_edPassWord->setEchoMode(QLineEdit::Password);
    login->addWidget(m_lbUserName, 0, 0);
    login->addWidget(m_edUserName, 0, 1);
    login->addWidget(m_lbPassword, 2, 0);
    login->addWidget(m_edPassWord, 2, 1);
    outer->addWidget(groupBox);

    groupBox_2 = new QGroupBox(form);
    auto *net = new QGridLayout(groupBox_2);
    m_lbIpAddr = new QLabel(groupBox_2);
    m_edIp = BoundedEdit(kAddressBytes, groupBox_2);
    m_lbSubMask = new QLabel(groupBox_2);
    m_edSubMask = BoundedEdit(kAddressBytes, groupBox_2);
    m_lbGateWay = new QLabel(groupBox_2);
    m_edGateWay = BoundedEdit(kAddressBytes, groupBox_2);
    m_lbGroup = new QLabel(groupBox_2);
    comboBox_group = new QComboBox(groupBox_2);
    m_lbTcpPort = new QLabel(groupBox_2);
    m_edTCP = new QLineEdit(groupBox_2);
    // The port is a plain edit limited to 10 characters; its range is checked on OK instead.
    m_edTCP->setMaxLength(10);
    net->addWidget(m_lbIpAddr, 0, 0);
    net->addWidget(m_edIp, 0, 1);
    net->addWidget(m_lbSubMask, 1, 0);
    net->addWidget(m_edSubMask, 1, 1);
    net->addWidget(m_lbGateWay, 2, 0);
    net->addWidget(m_edGateWay, 2, 1);
    net->addWidget(m_lbGroup, 3, 0);
    net->addWidget(comboBox_group, 3, 1);
    net->addWidget(m_lbTcpPort, 4, 0);
    net->addWidget(m_edTCP, 4, 1);
    outer->addWidget(groupBox_2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnOk = new CPictureButton(form);
    m_btnCancel = new CPictureButton(form);
    // Both buttons get the same size and, when an application context exists, the same picture
    // style.
    for (CPictureButton *b : {m_btnOk, m_btnCancel}) {
        b->setMinimumWidth(76);
        b->setFixedHeight(24);
        buttons->addWidget(b);
        if (CAppContext *ctx = CAppContext::Instance())
            ctx->SetPictureButtonStyle(b, QStringLiteral("UIInside_Operate_Chk"), QStringLiteral("PicSetting.Conf"));
    }
    buttons->addStretch();
    outer->addLayout(buttons);
    m_bodyLayout->addWidget(form);
}

void CChangeDeviceNetWidget::InitForm()
{
    groupBox_3->setTitle(Text("Dev.Device info"));
    groupBox->setTitle(Text("Dev.Login Info"));
    groupBox_2->setTitle(Text("Dev.Net Info"));
    m_lbMAC->setText(Text("Dev.Device MAC:"));
    m_lbFAC->setText(Text("Dev.Model:"));
    m_lbUserName->setText(Text("Dev.User name:"));
    m_lbPassword->setText(Text("Dev.PassWord:"));
    m_lbIpAddr->setText(Text("Dev.IP:"));
    m_lbSubMask->setText(Text("Dev.SubMask:"));
    m_lbGateWay->setText(Text("Dev.GateWay:"));
    m_lbTcpPort->setText(Text("Dev.Device port:"));
    m_btnOk->setText(Text("OK"));
    m_btnCancel->setText(Text("Cancel"));
    SetTitle(Text("Dev.change Net information of device"));
}

// Both records name their fields alike; the fields may lack their
// terminator and are copied bounded.
template <typename Record>
void CChangeDeviceNetWidget::ShowDevice(const Record &device, int vendor)
{
    // Mask and gateway are not set here: SetSearchDevice fills them after this call, and
    // SetDeviceInfo leaves them as they were.
    CopyFixedField(m_netConfig.szIP, device.szAddress);
    m_netConfig.nTcpPort = device.nPort;
    CopyFixedField(m_szUserName, device.szUserName);
    CopyFixedField(m_szPassword, device.szPassword);
    // The edits show the copied buffers rather than the record, so they never read past the
    // buffer's size.
    m_edUserName->setText(FixedTextToString(m_szUserName));
    m_edPassWord->setText(FixedTextToString(m_szPassword));
    m_lbMACinfo->setText(FixedTextToString(device.szMac));
    SetVendorLabel(m_lbFACinfo, vendor);
    m_edIp->setText(FixedTextToString(m_netConfig.szIP));
    m_edTCP->setText(QString::number(device.nPort));
}

void CChangeDeviceNetWidget::SetSearchDevice(const SEARCH_DEVICE_INFO *device)
{
    // A null device leaves the form unchanged.
    if (!device)
        return;
    ShowDevice(*device, device->nVendor);
    // Netmask and gateway arrive as four bytes each and are shown dotted, such as 255.255.255.0.
    m_edSubMask->setText(Dotted(device->stNet.byNetmask));
    m_edGateWay->setText(Dotted(device->stNet.byGateway));
}

void CChangeDeviceNetWidget::SetDeviceInfo(const DEVICE_INFO *device)
{
    if (device)
        ShowDevice(*device, device->nDevFac);
}

// Switches to adding a device: the network box is retitled for the group choice, the address,
// mask, gateway and port rows and the device-info box are hidden, and the group list is refilled
// from rootGroupId.
void CChangeDeviceNetWidget::SetAddMode(int rootGroupId)
{
    m_bAddMode = true;
    groupBox_2->setTitle(Text("Dev.Device Group"));
    m_lbGroup->setText(Text("Dev.Group Name:"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_lbIpAddr, m_lbTcpPort, m_lbSubMask, m_lbGateWay, m_edTCP,
                                                        m_edIp, groupBox_3, m_edSubMask, m_edGateWay})
        w->hide();
    comboBox_group->show();
    m_lbGroup->show();
    m_edUserName->setEnabled(true);
    // The list is cleared first, so repeated calls do not append the tree twice.
    comboBox_group->clear();
    devpage::AppendGroupTree(comboBox_group, rootGroupId);
    SetTitle(Text("Dev.add new device"));
}

void CChangeDeviceNetWidget::slot_onbtnOk()
{
    const QString ip = m_edIp->text();
    const QString mask = m_edSubMask->text();
    const QString gateway = m_edGateWay->text();
    bool portOk = false;
    const int port = m_edTCP->text().toInt(&portOk);
    // In add mode the hidden address, mask, gateway and port are not checked, and they are stored
    // as the edits hold them.
    if (!m_bAddMode) {
        if (!IsDottedQuad(ip) || !IsDottedQuad(mask) || !IsDottedQuad(gateway)) {
            devpage::Prompt("Tip.DomainName or Ip address error", "System.Prompt");
            return;
        }
        // toInt fails on empty or non-numeric text, so an empty port is refused here just as 0 or
        // 70000 are.
        if (!portOk || port < 1 || port > 65535) {
            devpage::Prompt("Tip.Port cann't be null", "System.Prompt");
            return;
        }
    }
    CopyFixedText(m_szUserName, m_edUserName->text());
    CopyFixedText(m_szPassword, m_edPassWord->text());
    CopyFixedText(m_netConfig.szIP, ip);
    CopyFixedText(m_netConfig.szNetmask, mask);
    CopyFixedText(m_netConfig.szGateway, gateway);
    // With no current item (index -1, as in an empty list) the group is 0; otherwise it is the
    // item's data as an int.
    m_nGroupId = comboBox_group->currentIndex() >= 0 ? comboBox_group->currentData().toInt() : 0;
    // A port that failed to parse, which can only get here in add mode, is stored as 0.
    m_netConfig.nTcpPort = portOk ? port : 0;
    // accept comes only after every field has been stored.
    accept();
}

void CChangeDeviceNetWidget::slot_onbtnCancel()
{
    // Cancel copies nothing from the edits.
    reject();
}
