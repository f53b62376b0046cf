/*
 * Manages the list of alarm sources and the modal dialog that adds one. Each list item carries its
 * source key (device, channel, channel type) in item data roles. The list edits a working copy of
 * the data center's alarm-link configuration. Every read or write of the data center's copy
 * happens under the alarm-link lock, through AlarmLinkLock. A new source is put into both copies
 * at once. A save or removal copies the whole working configuration back and writes it to file. A
 * refresh discards the working copy and reloads it. Sources whose device has disappeared are
 * dropped from the working copy as it loads.
 */
#include "alarms/AlarmSourceList.h"

#include "alarms/AlarmTexts.h"
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/xmlstores/AlarmLinkConfig.h"
#include "uikit/Buttons.h"
#include "uikit/NameFit.h"
#include "uikit/TipsDlg.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The most the add dialog's device list asks of its width, in pixels.
constexpr int kDeviceListCap = 240;

// Holds the data center's alarm-link lock for one scope.
class AlarmLinkLock
{
public:
    // The constructor locks and the destructor unlocks, so every return path and every exception
    // releases the lock. Copying is deleted, so two objects can never unlock once each.
    explicit AlarmLinkLock(CDataCenter *dc) : m_dc(dc) { m_dc->LockAlarmLink(); }
    ~AlarmLinkLock() { m_dc->UnlockAlarmLink(); }
    AlarmLinkLock(const AlarmLinkLock &) = delete;
    AlarmLinkLock &operator=(const AlarmLinkLock &) = delete;

private:
    CDataCenter *m_dc;
};

} // namespace

// The item counts as a source only when the device role is valid. The channel and type roles are
// read with toInt, and an absent role reads as 0. key must not be null when item is a source item.
bool SourceKeyOfItem(const CMyListItem *item, ALARM_SOURCE_KEY *key)
{
    if (!item || !item->Data(SOURCE_DEVICE_ROLE).isValid())
        return false;
    key->deviceId = item->Data(SOURCE_DEVICE_ROLE).toInt();
    key->channel = item->Data(SOURCE_CHANNEL_ROLE).toInt();
    key->channelType = item->Data(SOURCE_TYPE_ROLE).toInt();
    return true;
}

// For example, device "Gate" with channel 0 of type SOURCE_VIDEO_CHANNEL gives "Gate:" followed by
// the "Alarm.Channel" text and "1". An empty result means the data center no longer holds the
// device, and LoadSources and newItem both treat it that way.
QString AlarmSourceItemText(int deviceId, int channel, int channelType)
{
    QString name;
    if (!alarmtext::DeviceName(deviceId, &name))
        return QString();
    const char *kind = channelType == SOURCE_ALARM_INPUT ? "Alarm.Alarm Channel" : "Alarm.Channel";
    // The two-argument arg fills %1 and %2 in one pass. The following arg fills %3 with the
    // 1-based channel.
    return QStringLiteral("%1:%2%3").arg(name, CatalogueText(kind)).arg(channel + 1);
}

// ---------------------------------------------------------------------------
// CAddAlarmSourceDlg

CAddAlarmSourceDlg::CAddAlarmSourceDlg(QWidget *parent)
    : CTitleDialog(parent)
{
    setObjectName(QStringLiteral("CAddAlarmSourceDlg"));
    SetTitle(CatalogueText("Alarm.Add Alarmlink Source"));
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("CAddAlarmSourceDlg"));
    m_bodyLayout->addWidget(frame);
    // The height range from 90 to 200 is the room Refuse may grow the dialog into once a message
    // appears.
    resize(279, 120);
    setMinimumHeight(90);
    setMaximumHeight(200);
    CAppContext *ctx = CAppContext::Instance();
    // When the OEM type is nonzero, the frame background comes from OEMStyle.conf. Otherwise it is
    // a fixed light-grey gradient. The selector names the frame's object name, so only the frame
    // takes the background, not its child widgets.
    if (ctx && ctx->GetOemType() != 0)
        frame->setStyleSheet(QStringLiteral("QFrame#CAddAlarmSourceDlg{%1}")
                                 .arg(ctx->GetStyleValue(QStringLiteral("/MultiView/POP_BKGround"),
                                                         QStringLiteral("OEMStyle.conf"))));
    else
        frame->setStyleSheet(QStringLiteral(
            "QFrame#CAddAlarmSourceDlg{background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,"
            "stop:0 rgba(253, 253, 253, 255),stop:1 rgba(230, 230, 230, 255));}"));

    auto *vertical = new QVBoxLayout(frame);
    auto *grid = new QGridLayout;
    m_lbDevice = new QLabel(CatalogueText("Alarm.Device name"), frame);
    // Devices by name: a long name is cut, whole in the tool tip.
    m_cmbDevice = new CNameComboBox(frame, kDeviceListCap);
    m_cmbDevice->setObjectName(QStringLiteral("m_cmbDevice"));
    m_cmbDevice->setMinimumWidth(100);
    m_lbChannel = new QLabel(CatalogueText("Alarm.ChannelNo"), frame);
    m_cmbChannel = new QComboBox(frame);
    m_cmbChannel->setObjectName(QStringLiteral("m_cmbChannel"));
    m_cmbChannel->setMaximumWidth(1000);
    grid->addWidget(m_lbDevice, 0, 0);
    grid->addWidget(m_cmbDevice, 0, 1);
    grid->addWidget(m_lbChannel, 1, 0);
    grid->addWidget(m_cmbChannel, 1, 1);
    vertical->addLayout(grid);
    // A refusal: the title "Prompt" in bold above the sentence.
    m_lbMessageTitle = new QLabel(CatalogueText("System.Prompt"), frame);
    m_lbMessageTitle->setObjectName(QStringLiteral("m_lbMessageTitle"));
    // Plain text, so a catalogue string is never parsed as rich text.
    m_lbMessageTitle->setTextFormat(Qt::PlainText);
    QFont bold = m_lbMessageTitle->font();
    bold.setBold(true);
    m_lbMessageTitle->setFont(bold);
    m_lbMessageTitle->hide();
    vertical->addWidget(m_lbMessageTitle);
    m_lbMessages = new QLabel(frame);
    m_lbMessages->setObjectName(QStringLiteral("m_lbMessages"));
    m_lbMessages->setTextFormat(Qt::PlainText);
    m_lbMessages->setEnabled(false);
    // Disabled, it would take the style's faint grey: the refusal reads in
    // the dialog's text colour.
    QPalette readable = m_lbMessages->palette();
    readable.setColor(QPalette::Disabled, QPalette::WindowText, readable.color(QPalette::Active, QPalette::WindowText));
    m_lbMessages->setPalette(readable);
    m_lbMessages->hide();
    vertical->addWidget(m_lbMessages);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnOk = new CPictureButton(frame);
    m_btnCancel = new CPictureButton(frame);
    // Both buttons get the same fixed height, width cap and picture style.
    for (CPictureButton *b : {m_btnOk, m_btnCancel}) {
        b->setFixedHeight(20);
        b->setMaximumWidth(76);
        if (ctx)
            ctx->SetPictureButtonStyle(b, QStringLiteral("UIInside_Operate_Chk"), QStringLiteral("PicSetting.Conf"));
        buttons->addWidget(b);
    }
    m_btnOk->setText(CatalogueText("Alarm.OK"));
    m_btnCancel->setText(CatalogueText("Alarm.Cancel"));
    vertical->addLayout(buttons);

    CDataCenter *dc = CDataCenter::GetInstance();
    // Each device is listed by its display name, with nID as the item data. slot_DeviceChanged and
    // slot_onOk read the ID back from that data.
    for (DeviceInfoRef held = dc->GetFirstDevice(); held; held = dc->GetNextDevice()) {
        const DEVICE_INFO device = held.Copy();
        m_cmbDevice->addItem(DeviceDisplayName(device), device.nID);
    }
    // No device is preselected. This runs before the connect below, so neither the automatic
    // selection made by the first addItem nor this reset fills the channel list.
    m_cmbDevice->setCurrentIndex(-1);

    connect(m_cmbDevice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAddAlarmSourceDlg::slot_DeviceChanged);
    // Return on a closed list is OK.
    SetOkButton(m_btnOk);
    connect(m_btnOk, &QToolButton::clicked, this, &CAddAlarmSourceDlg::slot_onOk);
    connect(m_btnCancel, &QToolButton::clicked, this, &QDialog::reject);
}

// Rebuilds the channel list for the chosen device: first its video channels (data
// SOURCE_VIDEO_CHANNEL), then its alarm inputs (data SOURCE_ALARM_INPUT). For example, 4 channels
// and 2 inputs give indexes 0–3 as Channel1–4 and indexes 4–5 as Alarm Channel1–2. A device the
// data center no longer holds leaves the list empty.
void CAddAlarmSourceDlg::slot_DeviceChanged(int nIndex)
{
    m_cmbChannel->clear();
    DEVICE_INFO device;
    // An index of -1 comes from clearing the combo or from deselecting it.
    if (nIndex < 0 || !CDataCenter::GetInstance()->CopyDevice(m_cmbDevice->itemData(nIndex).toInt(), &device))
        return;
    const QString channel = CatalogueText("Alarm.Channel");
    const QString input = CatalogueText("Alarm.Alarm Channel");
    for (int i = 0; i < device.nTotalChannel; ++i)
        m_cmbChannel->addItem(QStringLiteral("%1%2").arg(channel).arg(i + 1), int(SOURCE_VIDEO_CHANNEL));
    for (int i = 0; i < device.nAlarmInChannel; ++i)
        m_cmbChannel->addItem(QStringLiteral("%1%2").arg(input).arg(i + 1), int(SOURCE_ALARM_INPUT));
    // No channel is preselected, so OK is refused until the user picks one.
    m_cmbChannel->setCurrentIndex(-1);
}

// Shows a refusal under the lists and leaves the dialog open, so the user can change the choice.
void CAddAlarmSourceDlg::Refuse(const char *key)
{
    m_lbMessages->setText(CatalogueText(key));
    m_lbMessageTitle->show();
    m_lbMessages->show();
    // The dialog was sized without the message, and its set minimum height
    // keeps the layout from growing it: it grows here (up to its maximum)
    // rather than squeezing the lists.
    resize(size().expandedTo(sizeHint()).boundedTo(maximumSize()));
}

void CAddAlarmSourceDlg::slot_onOk()
{
    if (m_cmbDevice->currentIndex() < 0 || m_cmbChannel->currentIndex() < 0) {
        Refuse("Tip.Please select the device and channel!");
        return;
    }
    m_lDevId = m_cmbDevice->currentData().toInt();
    m_nChannelType = m_cmbChannel->currentData().toInt();
    // The combo index counts video channels first. An alarm input's number is therefore its index
    // minus the device's video channel count. For example, with 4 channels, index 5 becomes input
    // 1, shown as Alarm Channel2. If the device has vanished, the channel becomes 0.
    m_nChannel = m_cmbChannel->currentIndex();
    if (m_nChannelType == SOURCE_ALARM_INPUT) {
        DEVICE_INFO device;
        m_nChannel = CDataCenter::GetInstance()->CopyDevice(static_cast<int>(m_lDevId), &device)
                         ? m_nChannel - device.nTotalChannel
                         : 0;
    }
    // The lock covers only the lookup. It is released before Refuse touches the widgets.
    bool linked = false;
    {
        CDataCenter *dc = CDataCenter::GetInstance();
        AlarmLinkLock lock(dc);
        linked = dc->IsAlarmSourceLinked(static_cast<int>(m_lDevId), m_nChannel, m_nChannelType);
    }
    if (linked) {
        Refuse("Tip.The alarm source is exist,please choose another source!");
        return;
    }
    // accept makes exec return 1, which newItem requires before it reads m_lDevId, m_nChannel and
    // m_nChannelType.
    accept();
}

// ---------------------------------------------------------------------------
// CAlarmSourceList

CAlarmSourceList::CAlarmSourceList(QWidget *parent)
    : CListManageBase(parent)
    , m_pWorkConfig(new CAlarmLinkConfig)
{
    setObjectName(QStringLiteral("CAlarmSourceList"));
    connect(this, QOverload<CMyListItem *>::of(&CMyCtrlList::currentItemChanged), this,
            &CAlarmSourceList::slot_currentitemChanged);
}

CAlarmSourceList::~CAlarmSourceList() = default;

// Returns null for an item without a key, or for a key that the working configuration no longer
// holds.
CAlarmLinkSource *CAlarmSourceList::SourceOf(const CMyListItem *item) const
{
    ALARM_SOURCE_KEY key;
    if (!SourceKeyOfItem(item, &key))
        return nullptr;
    return m_pWorkConfig->FindSource(key.deviceId, static_cast<short>(key.channel),
                                     static_cast<short>(key.channelType));
}

void CAlarmSourceList::slot_refreshAllAlarmList()
{
    // The rules page must let go of the sources about to be replaced.
    m_pCurItem = nullptr;
    emit sig_ShowAlarmPage(false);
    // Items are cleared before the reload, so a refresh never shows a source twice.
    ClearItems();
    LoadSources();
}

// Copies the data center's rules under the lock. It then builds the items outside the lock, where
// AlarmSourceItemText looks up device names. Sources whose device is gone get no item. They are
// removed from the working copy only after the FirstSource/NextSource walk ends, so the walk runs
// over an unchanged configuration.
void CAlarmSourceList::LoadSources()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    {
        AlarmLinkLock lock(dc);
        m_pWorkConfig->CopyFrom(dc->GetAlarmLinkConfig());
    }
    std::vector<ALARM_SOURCE_KEY> gone;
    for (CAlarmLinkSource *source = m_pWorkConfig->FirstSource(); source; source = m_pWorkConfig->NextSource()) {
        const QString text =
            AlarmSourceItemText(source->GetDeviceId(), source->GetChannel(), source->GetChannelType());
        if (text.isEmpty()) {
            gone.push_back({source->GetDeviceId(), source->GetChannel(), source->GetChannelType()});
            continue;
        }
        CMyListItem *item = CreateItem(text);
        item->SetData(SOURCE_DEVICE_ROLE, source->GetDeviceId());
        item->SetData(SOURCE_CHANNEL_ROLE, int(source->GetChannel()));
        item->SetData(SOURCE_TYPE_ROLE, int(source->GetChannelType()));
    }
    // The data center keeps them until the next save or removal.
    for (const ALARM_SOURCE_KEY &key : gone)
        m_pWorkConfig->RemoveSource(key.deviceId, static_cast<short>(key.channel), static_cast<short>(key.channelType));
}

// Selecting an item without a working-configuration source changes nothing, and m_pCurItem keeps
// its previous value. Otherwise the rules page is told to show the source, with operation 1.
void CAlarmSourceList::slot_currentitemChanged(CMyListItem *pItem)
{
    if (!SourceOf(pItem))
        return;
    m_pCurItem = pItem;
    emit sig_ShowCurrentAlarmLinkInfo(1, pItem);
}

// Adds a source in this order: the dialog (or the test runner) must return 1; the chosen device
// must still have a name; the base class's newItem must leave a current item. That item then gets
// its key roles and becomes m_pCurItem. Next, slot_setAlarmSource puts the source into both
// configurations. Finally the rules page is told with operation 0.
void CAlarmSourceList::newItem()
{
    CAddAlarmSourceDlg dialog(this);
    const int result = m_runAddDialog ? m_runAddDialog(dialog) : dialog.exec();
    if (result != 1)
        return;
    const int deviceId = static_cast<int>(dialog.m_lDevId);
    const QString text = AlarmSourceItemText(deviceId, dialog.m_nChannel, dialog.m_nChannelType);
    if (text.isEmpty())
        return;   // the device went away meanwhile
    CListManageBase::newItem();
    CMyListItem *item = CurrentItem();
    if (!item)
        return;
    item->SetData(SOURCE_DEVICE_ROLE, deviceId);
    item->SetData(SOURCE_CHANNEL_ROLE, dialog.m_nChannel);
    item->SetData(SOURCE_TYPE_ROLE, dialog.m_nChannelType);
    // Must be set before slot_setAlarmSource, which works on m_pCurItem.
    m_pCurItem = item;
    slot_setAlarmSource(text);
    emit sig_ShowCurrentAlarmLinkInfo(0, item);
}

// Renames the current item and stores a fresh source for its key, with no rules yet. One object
// goes into the working configuration and a separate clone goes into the data center's
// configuration. Nothing is written to file here; that happens in PublishAndSave.
void CAlarmSourceList::slot_setAlarmSource(QString szSourceName)
{
    CMyListItem *item = m_pCurItem.data();
    if (!item)
        return;
    item->SetText(szSourceName);
    ALARM_SOURCE_KEY key;
    if (!SourceKeyOfItem(item, &key))
        return;
    auto source = std::make_unique<CAlarmLinkSource>(key.deviceId, static_cast<short>(key.channel),
                                                     static_cast<short>(key.channelType));
    std::unique_ptr<CAlarmLinkSource> published = source->Clone();
    m_pWorkConfig->PutSource(std::move(source));
    CDataCenter *dc = CDataCenter::GetInstance();
    // The lock stays held until the function returns, which covers the data center's PutSource.
    AlarmLinkLock lock(dc);
    dc->GetAlarmLinkConfig()->PutSource(std::move(published));
}

// The source is removed and saved while the item still exists, because slot_removeItem reads its
// key. Only then is the row removed. Emptying the list hides the rules page.
void CAlarmSourceList::RemoveItemAt(int row)
{
    CMyListItem *item = ItemAt(row);
    if (!item)
        return;
    slot_removeItem(item);
    CMyCtrlList::RemoveItemAt(row);
    if (Count() == 0)
        emit sig_ShowAlarmPage(false);
}

// An item without a key is ignored. Otherwise the source leaves the working configuration, and the
// whole configuration is published and written to file.
void CAlarmSourceList::slot_removeItem(CMyListItem *item)
{
    ALARM_SOURCE_KEY key;
    if (!SourceKeyOfItem(item, &key))
        return;
    m_pWorkConfig->RemoveSource(key.deviceId, static_cast<short>(key.channel), static_cast<short>(key.channelType));
    PublishAndSave();
}

void CAlarmSourceList::slot_saveAlarmSource()
{
    PublishAndSave();
}

// Replaces the data center's whole configuration with the working copy, so the working copy is
// what ends up in memory and in the file. The copy and the save share one lock scope. A nonzero
// SaveAlarmLink result counts as a failure. The dialog is shown only after the lock is released.
void CAlarmSourceList::PublishAndSave()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    int saved = 0;
    {
        AlarmLinkLock lock(dc);
        dc->GetAlarmLinkConfig()->CopyFrom(m_pWorkConfig.get());
        saved = dc->SaveAlarmLink();
    }
    if (saved != 0) {
        // The rules stay in memory; the operator learns that the file did
        // not take them.
        TipsDlg box(this);
        box.setObjectName(QStringLiteral("Tip.The alarm linkage could not be saved!"));
        box.ShowMessage(CatalogueText("Tip.The alarm linkage could not be saved!"), CatalogueText("System.Prompt"),
                        true, 0);
    }
}
