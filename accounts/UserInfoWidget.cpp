/*
 * Shows one user's picture, name, type, powers and phone as the title of a collapsible panel whose
 * body is a table of the devices the user may use. SetUserInfo copies the record in, and
 * SetDeviceStore or LoadDevices then supplies the rights file, so both must be set in that order
 * before RefreshInfo rebuilds labels and table from them. m_mapDevices keeps a copy of each shown
 * device keyed by id, while m_keptIds holds ids from the rights file that the data center does not
 * know, so a save does not lose them. Device signals keep the table in step, and SaveUserInfo and
 * SaveDeviceRights write userinfo.xml and data.xml into m_strFolder.
 */
#include "accounts/UserInfoWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "uikit/NameFit.h"
#include "uikit/ToolBox.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Tr(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
}

// One power bit, the language key of its name and the text put before that name when the bit is
// set.
struct POWER_TEXT {
    int mask;
    const char *key;
    const char *separator;
};

// The table order is the order of the powers text: with playback and device manage set, the text
// is a space, the playback name, a comma, then the device-manage name.
const POWER_TEXT kPowers[] = {
    {USER_POWER_MONITOR_PLAN, "User.MonitorPlan", ""},
    {USER_POWER_PLAYBACK, "User.Playback", " "},
    {USER_POWER_PTZ, "User.PTZCtrl", " "},
    {USER_POWER_BACKUP, "User.BackUp", " "},
    {USER_POWER_DEVICE_MANAGE, "User.Device Manage", ","},
    {USER_POWER_DECODER, "User.Decode Manage", " "},
    {USER_POWER_ALARM_LINK, "User.Alarm Link", " "},
    {USER_POWER_EMAP, "User.E-map", " "},
};


} // namespace

CUserInfoWidget::CUserInfoWidget(bool alwaysExpanded, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("CUserInfoWidget"));

    m_baseInfoWidget = new QWidget(this);
    m_baseInfoWidget->setObjectName(QStringLiteral("m_baseInfoWidget"));
    // 67 pixels high at least, as high as its rows need: the powers text
    // may take two lines beside the name and phone rows.
    m_baseInfoWidget->setMinimumHeight(67);
    auto *grid = new QGridLayout(m_baseInfoWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    m_lbPicture = new QLabel(m_baseInfoWidget);
    m_lbPicture->setFixedSize(67, 67);
    m_lbPicture->setStyleSheet(QStringLiteral("border:3px solid gray"));
    const QString caption = QStringLiteral("color:rgb(47, 47, 47)");
    auto makeCaption = [&](QLabel **label) {
        *label = new QLabel(m_baseInfoWidget);
        (*label)->setStyleSheet(caption);
    };
    makeCaption(&m_lbUserName1);
    makeCaption(&m_lbNameType1);
    makeCaption(&m_lbPower1);
    makeCaption(&m_lbPhone1);
    m_lbUserName = new QLabel(m_baseInfoWidget);
    m_lbNameType = new QLabel(m_baseInfoWidget);
    m_lbPower = new QLabel(m_baseInfoWidget);
    // Wraps the powers text and caps it at 76 pixels, so a long list of powers cannot grow the
    // title without bound.
    m_lbPower->setWordWrap(true);
    m_lbPower->setMaximumHeight(76);
    m_lbPhone = new QLabel(m_baseInfoWidget);
    m_lbPhone->setMinimumWidth(65);
    // The name and phone number are as the operator typed them.
    for (QLabel *value : {m_lbUserName, m_lbNameType, m_lbPower, m_lbPhone})
        value->setTextFormat(Qt::PlainText);
    // The picture spans the three rows of column 0; columns 2 and 4, which hold values, share the
    // spare width.
    grid->addWidget(m_lbPicture, 0, 0, 3, 1);
    grid->addWidget(m_lbUserName1, 0, 1);
    grid->addWidget(m_lbUserName, 0, 2);
    grid->addWidget(m_lbNameType1, 0, 3);
    grid->addWidget(m_lbNameType, 0, 4);
    grid->addWidget(m_lbPower1, 1, 1);
    grid->addWidget(m_lbPower, 1, 2, 1, 3);
    grid->addWidget(m_lbPhone1, 2, 1);
    grid->addWidget(m_lbPhone, 2, 2);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 1);

    m_tableDevice = new QTableWidget(0, 4, this);
    m_tableDevice->setObjectName(QStringLiteral("m_tableDevice"));
    m_tableDevice->setColumnWidth(0, 100);
    m_tableDevice->setColumnWidth(1, 250);
    m_tableDevice->setColumnWidth(2, 250);
    m_tableDevice->horizontalHeader()->setStretchLastSection(true);
    m_tableDevice->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableDevice->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableDevice->setAlternatingRowColors(true);
    m_tableDevice->verticalHeader()->setDefaultSectionSize(22);
    namefit::OneLineCells(m_tableDevice);
    m_tableDevice->verticalHeader()->hide();

    // Without an app context the frame gets no border or background style.
    if (CAppContext *ctx = CAppContext::Instance()) {
        const QString border = QStringLiteral("rgb(%1,%2,%3)")
                                   .arg(qRed(ctx->rgbBorder)).arg(qGreen(ctx->rgbBorder)).arg(qBlue(ctx->rgbBorder));
        const QString sub = ctx->GetStyleValue(QStringLiteral("/MultiView/SUB_BKGround"), QStringLiteral("OEMStyle.conf"));
        setStyleSheet(QStringLiteral("QWidget#CUserInfoWidget{border:1px solid %1;border-radius:6px;%2}").arg(border, sub));
    }
    InitTexts();

    // The info rows become the panel's title and the device table its body, collapsed at the
    // start.
    m_pPanel = new CElasticWnd(this);
    m_pPanel->SetTitleWidget(m_baseInfoWidget, false);
    m_pPanel->SetBodyWidget(m_tableDevice);
    m_pPanel->SetSpacing(6);
    m_pPanel->SetMargin(0);
    m_pPanel->SetExpanded(false);
    m_pPanel->SetAlwaysExpanded(alwaysExpanded);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pPanel);
    // The panel's activation is relayed as sig_activeWidger carrying this widget.
    connect(m_pPanel, &CElasticWnd::sig_activeWidget, this, &CUserInfoWidget::slot_activeWidget);
}

CUserInfoWidget::~CUserInfoWidget() = default;

void CUserInfoWidget::InitTexts()
{
    m_lbUserName1->setText(Tr("User.UserName"));
    m_lbNameType1->setText(Tr("User.Type"));
    m_lbPower1->setText(Tr("User.Powers"));
    m_lbPhone1->setText(Tr("User.Phone"));
    m_tableDevice->setHorizontalHeaderLabels(
        {Tr("User.DeviceID"), Tr("User.Device Name"), Tr("User.Device Ip"), Tr("User.Device Port")});
}

QString CUserInfoWidget::PowersText(int power)
{
    QString text;
    // Appends the separator and translated name of each set bit in table order; a power of zero
    // gives an empty string.
    for (const POWER_TEXT &p : kPowers) {
        if (power & p.mask)
            text += QString::fromLatin1(p.separator) + Tr(p.key);
    }
    return text;
}

void CUserInfoWidget::SetUserInfo(const CUserInfoStore &info)
{
    // Only the record changes here; the labels follow at the next RefreshInfo, for example through
    // SetDeviceStore.
    m_userInfo.Assign(&info);
}

void CUserInfoWidget::SetDeviceStore(const std::shared_ptr<XMLDeviceInfo> &store)
{
    m_pStore = store;
    RefreshInfo();
}

int CUserInfoWidget::LoadDevices(const QString &path)
{
    auto store = std::make_shared<XMLDeviceInfo>();
    const QByteArray utf8 = path.toUtf8();
    // The store is installed and the view refreshed whatever LoadFile returns, so a failed load
    // still shows the user's details; the caller gets the load result.
    const int result = store->LoadFile(utf8.constData());
    SetDeviceStore(store);
    return result;
}

void CUserInfoWidget::RefreshInfo()
{
    // Everything is cleared first, so repeated refreshes never add a row twice.
    m_mapDevices.clear();
    m_keptIds.clear();
    m_tableDevice->setRowCount(0);

    m_lbUserName->setText(FixedTextToString(m_userInfo.UserName));
    m_lbPhone->setText(FixedTextToString(m_userInfo.UserPhone));
    // A path that does not load as a picture clears the label rather than leaving the previous
    // user's picture.
    const QPixmap picture(FixedTextToString(m_userInfo.PicturePath));
    if (picture.isNull())
        m_lbPicture->clear();
    else
        m_lbPicture->setPixmap(picture.scaled(m_lbPicture->size(), Qt::IgnoreAspectRatio));
    m_lbNameType->setText(TypeText());
    m_lbPower->setText(PowersText(m_userInfo.UserPower));

    // Without a store only the labels are filled and the table stays empty.
    if (!m_pStore)
        return;
    CDataCenter *dc = CDataCenter::GetInstance();
    // Ids the data center does not know go into m_keptIds only while its device file is not
    // loaded; once it is, they are left out and so dropped at the next save.
    const bool pruneUnknown = dc->DeviceFileLoaded();
    DEVICE_INFO stored;
    // Walks the store until the first or next call returns nonzero; each record is cleared after
    // use before the store fills it again.
    for (int r = m_pStore->GetFirstDevice(stored); r == 0; r = m_pStore->GetNextDevice(stored)) {
        DEVICE_INFO device;
        if (dc->CopyDevice(stored.nID, &device))
            AddDeviceRow(device);
        else if (!pruneUnknown && std::find(m_keptIds.begin(), m_keptIds.end(), stored.nID) == m_keptIds.end())
            m_keptIds.push_back(stored.nID);
        DeviceInfoClear(&stored);
    }
}

QString CUserInfoWidget::TypeText() const
{
    return Tr(m_userInfo.UserType == USER_TYPE_MANAGER ? "User.System manager" : "User.Normal user");
}

QString CUserInfoWidget::PowerText() const
{
    return m_lbPower->text();
}

void CUserInfoWidget::AddDeviceRow(const DEVICE_INFO &device)
{
    // An id already shown is ignored, so a repeated add does not make a second row.
    if (m_mapDevices.count(device.nID))
        return;
    // operator[] creates the map entry, which is cleared and then filled with the device.
    DeviceInfoClear(&m_mapDevices[device.nID]);
    DeviceInfoAssign(&m_mapDevices[device.nID], device);
    const int row = m_tableDevice->rowCount();
    m_tableDevice->insertRow(row);
    m_tableDevice->setItem(row, 0, new QTableWidgetItem(QString::number(device.nID)));
    m_tableDevice->setItem(row, 1, new QTableWidgetItem(DeviceDisplayName(device)));
    m_tableDevice->setItem(row, 2, new QTableWidgetItem(FixedTextToString(device.szAddress)));
    m_tableDevice->setItem(row, 3, new QTableWidgetItem(QString::number(device.nPort)));
}

void CUserInfoWidget::UpdateDeviceRow(long id)
{
    // Only a device already shown and still known to the data center is refreshed; its row is
    // found by the id text in column 0, and cells 1 to 3 are rewritten.
    const auto shown = m_mapDevices.find(int(id));
    DEVICE_INFO device;
    if (shown == m_mapDevices.end() || !CDataCenter::GetInstance()->CopyDevice(int(id), &device))
        return;
    DeviceInfoAssign(&shown->second, device);
    for (int row = 0; row < m_tableDevice->rowCount(); ++row) {
        const QTableWidgetItem *cell = m_tableDevice->item(row, 0);
        if (!cell || cell->text().toLong() != id)
            continue;
        const QString texts[] = {DeviceDisplayName(device), FixedTextToString(device.szAddress), QString::number(device.nPort)};
        for (int c = 1; c <= 3; ++c)
            if (QTableWidgetItem *item = m_tableDevice->item(row, c))
                item->setText(texts[c - 1]);
        return;
    }
}

void CUserInfoWidget::RemoveDeviceRow(long id)
{
    for (int row = 0; row < m_tableDevice->rowCount(); ++row) {
        const QTableWidgetItem *cell = m_tableDevice->item(row, 0);
        if (cell && cell->text().toLong() == id) {
            m_tableDevice->removeRow(row);
            m_mapDevices.erase(int(id));
            return;
        }
    }
}

void CUserInfoWidget::slot_SingleDevice(long lID, bool bDel)
{
    // A deleted device leaves the user record, the table, the map and the kept ids; otherwise the
    // device is added when the data center has it and it is not yet shown.
    if (bDel) {
        m_userInfo.RemoveDeviceById(int(lID));
        RemoveDeviceRow(lID);
        m_keptIds.erase(std::remove(m_keptIds.begin(), m_keptIds.end(), int(lID)), m_keptIds.end());
        return;
    }
    DEVICE_INFO device;
    if (CDataCenter::GetInstance()->CopyDevice(int(lID), &device))
        AddDeviceRow(device);
}

std::vector<int> CUserInfoWidget::DeviceIds() const
{
    std::vector<int> ids;
    for (const auto &entry : m_mapDevices)
        ids.push_back(entry.first);
    return ids;
}

int CUserInfoWidget::SaveUserInfo()
{
    // -101 means no folder or an empty user name, and -102 means the folder could not be made or
    // the remembered password could not be written; other nonzero values are SaveFile's.
    if (m_strFolder.isEmpty() || !m_userInfo.UserName[0])
        return -101;
    if (!QDir().mkpath(m_strFolder))
        return -102;
    const QByteArray path = (m_strFolder + QStringLiteral("/userinfo.xml")).toUtf8();
    const int saved = m_userInfo.SaveFile(path.constData());
    // A failed save, or a user who is not a manager, returns here.
    if (saved != 0 || m_userInfo.UserType != USER_TYPE_MANAGER)
        return saved;
    // The log-in remembers this manager's password: it follows the change.
    CDataCenter *dc = CDataCenter::GetInstance();
    const QString name = FixedTextToString(m_userInfo.UserName);
    // The stored password is replaced only when the log-in remembers one and its user name matches
    // this one ignoring case, so Admin matches admin.
    if (!dc->ReadGlobalSetting(QStringLiteral("Login/RemeberPW"), false).toBool()
        || dc->ReadGlobalSetting(QStringLiteral("Login/User")).toString().compare(name, Qt::CaseInsensitive) != 0)
        return 0;
    return dc->WriteGlobalSettings({{QStringLiteral("Login/PW"), FixedTextToString(m_userInfo.UserPassword)}}) ? 0 : -102;
}

int CUserInfoWidget::SaveDeviceRights(bool toUserFolder)
{
    // A system manager uses every device: the file in a manager's folder is
    // the device list itself, never a list of rights.
    if (m_userInfo.UserType == USER_TYPE_MANAGER)
        return XmlResult::FileFailed;
    if (toUserFolder) {
        if (m_strFolder.isEmpty() || !m_userInfo.UserName[0])
            return -101;
        // A fresh store on the user's own file: a damaged file there is not
        // written over.
        auto store = std::make_shared<XMLDeviceInfo>();
        const QByteArray path = (m_strFolder + QStringLiteral("/data.xml")).toUtf8();
        store->LoadFile(path.constData());
        m_pStore = store;
    }
    if (!m_pStore)
        return -101;
    // The saved ids are the shown devices plus the kept unknown ones, sorted without duplicates:
    // shown 7 and 3 with kept 3 and 9 give 3, 7, 9.
    std::vector<int> ids = DeviceIds();
    ids.insert(ids.end(), m_keptIds.begin(), m_keptIds.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // The devices become the table's; the user's own groups and the id
    // counter stay as the file holds them.
    int nextId = 0;
    m_pStore->GetGlobalId(nextId);
    // Ids are collected before any is removed, so removal does not disturb the first/next walk
    // over the store.
    std::vector<int> stored;
    DEVICE_INFO old;
    for (int r = m_pStore->GetFirstDevice(old); r == 0; r = m_pStore->GetNextDevice(old))
        stored.push_back(old.nID);
    for (int id : stored)
        m_pStore->RemoveDevice(id);
    // Each right is written as a record holding only its id.
    for (int id : ids) {
        DEVICE_INFO device;
        device.nID = id;
        m_pStore->AddDevice(device);
    }
    return m_pStore->SaveFile();
}

void CUserInfoWidget::SetActiveReceiver(QObject *receiver)
{
    // A null receiver, or the one already connected, is ignored so the same pair is not connected
    // twice; a different receiver is connected in addition, and the earlier connection stays.
    if (!receiver || receiver == m_pActiveReceiver)
        return;
    m_pActiveReceiver = receiver;
    // The receiver needs a slot_activeWidger(CUserInfoWidget *) slot; this string-based connect
    // checks that only at run time.
    connect(this, SIGNAL(sig_activeWidger(CUserInfoWidget *)), receiver, SLOT(slot_activeWidger(CUserInfoWidget *)));
}

void CUserInfoWidget::SetExpanded(bool expanded)
{
    m_pPanel->SetExpanded(expanded);
}

void CUserInfoWidget::slot_activeWidget()
{
    emit sig_activeWidger(this);
}
