// The search panel of the alarm notice window: the alarm and operation log
// searches, the device, channel, type and user lists.
#include "alarms/AlarmNoticeWidget.h"

#include "alarms/AlarmTexts.h"
#include "core/appcontext/AppContext.h"
#include "core/database/LogDatabase.h"
#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"
#include "uikit/Buttons.h"
#include "uikit/NameFit.h"
#include "uikit/TipsDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>
#include <vector>

namespace {

// The administrator's user name, compared in lower case.
const char kAdmin[] = "admin";

// The most a list of names asks of the panel's width, in pixels.
constexpr int kNameListCap = 160;

} // namespace

// Builds the search panel under m_widget2 and fills it. The radio buttons' group ids, 0 for alarm
// and 1 for operation, are the values slot_btnSearchInfo stores in m_searchMode. The slots are
// connected only after the lists are filled, so filling them runs no slot.
void CAlarmNoticeWidget::BuildSearchPanel()
{
    auto *grid = new QGridLayout(m_widget2);
    m_radioAlarm = new QRadioButton(m_widget2);
    m_radioAlarm->setObjectName(QStringLiteral("m_radioAlarm"));
    m_radioAlarm->setChecked(true);
    m_radioOperate = new QRadioButton(m_widget2);
    m_radioOperate->setObjectName(QStringLiteral("m_radioOperate"));
    m_radioGroup = new QButtonGroup(this);
    m_radioGroup->addButton(m_radioAlarm, 0);
    m_radioGroup->addButton(m_radioOperate, 1);
    m_btSearch = new CPictureButton(m_widget2);
    m_btSearch->setObjectName(QStringLiteral("m_btSearch"));
    // Without an application context the search button keeps its default look.
    if (m_ctx)
        m_ctx->SetPictureButtonStyle(m_btSearch, QStringLiteral("UIInside_Operate_Chk"),
                                     QStringLiteral("PicSetting.Conf"));

    auto label = [this](const char *name) {
        auto *l = new QLabel(m_widget2);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto list = [this](const char *name) {
        auto *c = new QComboBox(m_widget2);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    // The user and device lists are CNameComboBox; the type and channel lists are plain combo
    // boxes that adjust to their contents.
    m_lbUser = label("m_lbUser");
    // The user and device lists hold names: as wide as their longest name
    // up to a cap, a longer one cut with its whole text as a tool tip. The
    // other lists follow their items whenever they are refilled.
    auto names = [this](const char *name) {
        auto *c = new CNameComboBox(m_widget2, kNameListCap);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    m_cmbUser = names("m_cmbUser");
    m_lbAlarmType = label("m_lbAlarmType");
    m_cmbAlarmType = list("m_cmbAlarmType");
    m_cmbAlarmType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_lbDevice = label("m_lbDevice");
    m_cmbDevice = names("m_cmbDevice");
    m_lbChannel = label("m_lbChannel");
    m_cmbChannel = list("m_cmbChannel");
    m_cmbChannel->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_lbStartTime = label("m_lbStartTime");
    m_lbEndTime = label("m_lbEndTime");
    m_timeBeg = new QDateTimeEdit(m_widget2);
    m_timeBeg->setObjectName(QStringLiteral("m_timeBeg"));
    m_timeBeg->setMinimumWidth(140);
    m_timeEnd = new QDateTimeEdit(m_widget2);
    m_timeEnd->setObjectName(QStringLiteral("m_timeEnd"));
    m_timeEnd->setMinimumWidth(140);

    // Two fields a row, so every list stays inside the window at its
    // default width whatever the texts.
    grid->addWidget(m_radioAlarm, 0, 0);
    grid->addWidget(m_radioOperate, 0, 1);
    grid->addWidget(m_btSearch, 0, 3, Qt::AlignRight);
    grid->addWidget(m_lbUser, 1, 0);
    grid->addWidget(m_cmbUser, 1, 1);
    grid->addWidget(m_lbAlarmType, 1, 2);
    grid->addWidget(m_cmbAlarmType, 1, 3);
    grid->addWidget(m_lbDevice, 2, 0);
    grid->addWidget(m_cmbDevice, 2, 1);
    grid->addWidget(m_lbChannel, 2, 2);
    grid->addWidget(m_cmbChannel, 2, 3);
    grid->addWidget(m_lbStartTime, 3, 0);
    grid->addWidget(m_timeBeg, 3, 1);
    grid->addWidget(m_lbEndTime, 3, 2);
    grid->addWidget(m_timeEnd, 3, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    RefreshUserList();
    // Alarm types 0 to 7, each item carrying its type number as data, which the search and channel
    // logic read back.
    for (int type = 0; type < 8; ++type)
        m_cmbAlarmType->addItem(alarmtext::TypeText(type), type);
    m_cmbAlarmType->setCurrentIndex(0);

    // Starts on today's whole-day range and records that day in m_rangeDay.
    SetDayRange(m_clock->Now().date());

    CDataCenter *dc = CDataCenter::GetInstance();
    // Each device is copied out of the data center and listed by display name, with its id as item
    // data.
    for (DeviceInfoRef held = dc->GetFirstDevice(); held; held = dc->GetNextDevice()) {
        const DEVICE_INFO device = held.Copy();
        m_cmbDevice->addItem(DeviceDisplayName(device), device.nID);
    }

    connect(m_radioGroup, &QButtonGroup::idClicked, this,
            &CAlarmNoticeWidget::slot_btnSearchInfo);
    connect(m_btSearch, &QToolButton::clicked, this, &CAlarmNoticeWidget::slot_btnSearchClicked);
    // Bound to activated, so only a user's choice refills the channel list, not programmatic index
    // changes.
    connect(m_cmbDevice, QOverload<int>::of(&QComboBox::activated), this, &CAlarmNoticeWidget::slot_cmbDevChange);
    connect(m_cmbAlarmType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAlarmNoticeWidget::slot_cmgTypeChange);

    m_radioAlarm->setText(CatalogueText("Alarm.AlarmInfo"));
    m_radioOperate->setText(CatalogueText("Alarm.SysInfo"));
    m_btSearch->setText(CatalogueText("Alarm.Search"));
    m_lbUser->setText(CatalogueText("Alarm.User"));
    m_lbAlarmType->setText(CatalogueText("Alarm.AlarmType"));
    m_lbDevice->setText(CatalogueText("Alarm.Device"));
    m_lbChannel->setText(CatalogueText("Alarm.ChannelNo"));
    m_lbStartTime->setText(CatalogueText("Alarm.StartTime"));
    m_lbEndTime->setText(CatalogueText("Alarm.EndTime"));
}

// Shows a modal tip whose text and object name both come from the catalogue key.
void CAlarmNoticeWidget::Prompt(const char *key)
{
    TipsDlg box(this);
    box.setObjectName(QLatin1String(key));
    box.ShowMessage(CatalogueText(key), CatalogueText("System.Prompt"), true, 0);
}

// Rebuilds the user list: admin first, then every other user whose name is not admin in any letter
// case. If the user directory is missing, the tip is shown and the list stays empty. For
// non-administrators the label and list are hidden.
void CAlarmNoticeWidget::RefreshUserList()
{
    // The chosen operator stays chosen while the user is still there.
    const QString chosen = m_cmbUser->currentText();
    m_cmbUser->clear();
    if (!QDir(m_appDir + QStringLiteral("/../User")).exists()) {
        Prompt("Tip.Can't find the user!");
        return;
    }
    CDataCenter *dc = CDataCenter::GetInstance();
    if (!dc->IsAdmin()) {
        m_lbUser->hide();
        m_cmbUser->hide();
        return;
    }
    m_lbUser->show();
    m_cmbUser->show();
    m_cmbUser->addItem(QLatin1String(kAdmin));
    CUserListStore *users = dc->GetUserList();
    USER_LIST_ENTRY entry;
    for (int r = users->GetFirstUser(entry); r == 0; r = users->GetNextUser(entry, false)) {
        const QString name = FixedTextToString(entry.UserName);
        if (name.toLower() != QLatin1String(kAdmin))
            m_cmbUser->addItem(name);
    }
    // findText gives -1 when the earlier choice has gone, and max turns that into index 0, which
    // is admin.
    m_cmbUser->setCurrentIndex(std::max(0, m_cmbUser->findText(chosen)));
}

// Appends one item per channel of the device. The text is 1-based and the data is 0-based; for
// example, 4 channels give "1" to "4" carrying 0 to 3. The caller clears the list first. An
// unknown device adds nothing.
void CAlarmNoticeWidget::FillChannels(int deviceId, int kind)
{
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(deviceId, &device))
        return;
    // Alarm-input kinds count alarm inputs; every other kind counts the device's total channels.
    const int count = kind == NOTICE_ALARM_INPUT ? device.nAlarmInChannel : device.nTotalChannel;
    for (int i = 0; i < count; ++i)
        m_cmbChannel->addItem(QString::number(i + 1), i);
    // With no channels nothing is selected, so SearchAlarmLog then queries channel -1.
    m_cmbChannel->setCurrentIndex(count > 0 ? 0 : -1);
}

void CAlarmNoticeWidget::SetDayRange(const QDate &day)
{
    // The day is remembered so PrepareSearchTab can tell whether the range is still this untouched
    // default.
    m_rangeDay = day;
    m_timeBeg->setDateTime(QDateTime(day, QTime(0, 0, 0)));
    m_timeEnd->setDateTime(QDateTime(day, QTime(23, 59, 59)));
}

// Runs when the search tab is shown. It rolls an unedited range forward to today and refills the
// channel list for the current device. It also sets the channel controls' visibility from the type
// and mode.
void CAlarmNoticeWidget::PrepareSearchTab()
{
    // The window lives as long as the client: a range still on an earlier
    // day's default moves to today.
    const QDate today = m_clock->Now().date();
    // For example, a range still at 00:00:00–23:59:59 of yesterday moves to today. If either end
    // was edited, the range is kept.
    if (today != m_rangeDay && m_timeBeg->dateTime() == QDateTime(m_rangeDay, QTime(0, 0, 0))
        && m_timeEnd->dateTime() == QDateTime(m_rangeDay, QTime(23, 59, 59)))
        SetDayRange(today);
    m_widget2->show();
    m_cmbChannel->clear();
    if (m_cmbDevice->currentIndex() >= 0)
        FillChannels(m_cmbDevice->currentData().toInt(), m_channelKind);
    const bool noChannel = alarmtext::HasNoChannel(m_cmbAlarmType->currentData().toInt());
    // In the operation search the channel controls stay hidden.
    m_lbChannel->setVisible(!noChannel && m_searchMode == 0);
    m_cmbChannel->setVisible(!noChannel && m_searchMode == 0);
}

// ntype is the button-group id: 0 shows and enables the alarm-only controls, 1 hides them. In
// operation mode the device list stays visible but disabled.
void CAlarmNoticeWidget::slot_btnSearchInfo(int ntype)
{
    const bool alarm = ntype == 0;
    m_lbAlarmType->setVisible(alarm);
    m_cmbAlarmType->setEnabled(alarm);
    m_cmbAlarmType->setVisible(alarm);
    m_cmbDevice->setEnabled(alarm);
    m_lbChannel->setVisible(alarm);
    m_cmbChannel->setEnabled(alarm);
    m_cmbChannel->setVisible(alarm);
    m_widget3->setVisible(alarm);
    m_searchMode = ntype;
}

// Empties the table before either search, so each search shows only its own results.
void CAlarmNoticeWidget::slot_btnSearchClicked()
{
    m_tableAlarm->clearContents();
    m_tableAlarm->setRowCount(0);
    if (m_searchMode == 0)
        SearchAlarmLog();
    else
        SearchOperationLog();
}

// Also called by slot_UpDateDevice when the current device changes.
void CAlarmNoticeWidget::slot_cmbDevChange(int index)
{
    m_cmbChannel->clear();
    FillChannels(m_cmbDevice->itemData(index).toInt(), m_channelKind);
}

// The channel list is refilled only when the selection crosses between type 0 and a non-zero type.
// For example, with kind 0, choosing type 3 refills it for type 3. Then choosing type 5 leaves it
// as it is, and choosing 0 refills it again.
void CAlarmNoticeWidget::slot_cmgTypeChange(int index)
{
    const int type = m_cmbAlarmType->itemData(index).toInt();
    const bool noChannel = alarmtext::HasNoChannel(type);
    m_lbChannel->setVisible(!noChannel);
    m_cmbChannel->setVisible(!noChannel);
    if ((type == 0 || m_channelKind == 0) && type != m_channelKind) {
        m_cmbChannel->clear();
        if (m_cmbDevice->currentIndex() >= 0)
            FillChannels(m_cmbDevice->currentData().toInt(), type);
        m_channelKind = type;
    }
}

// Device ids are stored as int item data, so the long id is narrowed before the lookup.
int CAlarmNoticeWidget::FindDeviceIndex(long deviceId) const
{
    return m_cmbDevice->findData(static_cast<int>(deviceId));
}

// A device whose name can't be resolved, or one already listed, is not added, so the list holds no
// duplicates.
void CAlarmNoticeWidget::slot_addDevice(long lDevID)
{
    QString name;
    if (!alarmtext::DeviceName(static_cast<int>(lDevID), &name) || FindDeviceIndex(lDevID) >= 0)
        return;
    m_cmbDevice->addItem(name, static_cast<int>(lDevID));
}

// The device's stored alarm log rows are deleted even when it was not in the list.
void CAlarmNoticeWidget::slot_delDevice(long lDevID, long lorgID)
{
    Q_UNUSED(lorgID);
    const int index = FindDeviceIndex(lDevID);
    if (index >= 0)
        m_cmbDevice->removeItem(index);
    if (CLogDatabase *log = Log())
        log->DeleteAlarmsOfDevice(static_cast<int>(lDevID));
}

// Renames the listed device. If it is the current one, its channel list is rebuilt, since its
// channel count may have changed.
void CAlarmNoticeWidget::slot_UpDateDevice(long lDevID)
{
    QString name;
    const int index = FindDeviceIndex(lDevID);
    if (index < 0 || !alarmtext::DeviceName(static_cast<int>(lDevID), &name))
        return;
    m_cmbDevice->setItemText(index, name);
    if (index == m_cmbDevice->currentIndex())
        slot_cmbDevChange(index);
}

// Checks device, type and time in that order and prompts the first failure. It then queries at
// most kSearchRows alarms into a caller-owned buffer and adds one red row per result.
void CAlarmNoticeWidget::SearchAlarmLog()
{
    const qint64 from = m_timeBeg->dateTime().toSecsSinceEpoch();
    const qint64 to = m_timeEnd->dateTime().toSecsSinceEpoch();
    if (m_cmbDevice->currentIndex() < 0) {
        Prompt("Tip.Please select one device!");
        return;
    }
    if (m_cmbAlarmType->currentIndex() < 0) {
        Prompt("Tip.Please select the search alarm type!");
        return;
    }
    // Equal ends are refused too. The default range, 00:00:00 to 23:59:59, passes.
    if (from >= to) {
        Prompt("Tip.Please make sure the search time is right!");
        return;
    }
    std::vector<ALARM_INFO> rows(kSearchRows);
    ALARM_LOG_QUERY query;
    query.user = m_cmbUser->currentText();
    query.deviceId = m_cmbDevice->currentData().toInt();
    query.channel = m_cmbChannel->currentIndex() >= 0 ? m_cmbChannel->currentData().toInt() : -1;
    query.alarmType = m_cmbAlarmType->currentData().toInt();
    query.from = from;
    query.to = to;
    query.limit = kSearchRows;
    query.output = rows.data();
    CLogDatabase *log = Log();
    // A missing log database counts as -1 and is reported like an empty result.
    const int found = log ? log->QueryAlarms(query) : -1;
    if (found <= 0) {
        Prompt("Tip.No log info!");
        return;
    }
    // Types without a channel leave the channel out of each row's text.
    const bool channel = !alarmtext::HasNoChannel(query.alarmType);
    const QString typeText = m_cmbAlarmType->currentText();
    for (int i = 0; i < found; ++i) {
        const ALARM_INFO &row = rows[static_cast<size_t>(i)];
        QString name;
        // Rows for devices whose name no longer resolves are skipped.
        if (!alarmtext::DeviceName(row.nDeviceId, &name))
            continue;
        QString text = CatalogueText("Alarm.Device") + QStringLiteral("[%1].").arg(name);
        if (channel)
            text += CatalogueText("Alarm.Channel") + QStringLiteral("[%1].").arg(int(row.byChannel) + 1);
        InsertTopRow(alarmtext::TimeText(row.tReceived, "yyyy-MM-dd hh:mm:ss"), text + typeText, 0, Qt::red, nullptr);
    }
}

// Searches the operation log by user and time only. Results are drawn in the table's normal text
// colour rather than alarm red.
void CAlarmNoticeWidget::SearchOperationLog()
{
    const qint64 from = m_timeBeg->dateTime().toSecsSinceEpoch();
    const qint64 to = m_timeEnd->dateTime().toSecsSinceEpoch();
    if (from >= to) {
        Prompt("Tip.Please make sure the search time is right!");
        return;
    }
    std::vector<ALARM_INFO> times(kSearchRows);
    std::vector<OPERATION_LOG> rows(kSearchRows);
    // Each OPERATION_LOG's notice points at its own entry in times, which receives the time. Both
    // vectors share kSearchRows, and times must outlive the query and the loop that reads notice.
    for (int i = 0; i < kSearchRows; ++i)
        rows[static_cast<size_t>(i)].notice = &times[static_cast<size_t>(i)];
    OPERATION_LOG_QUERY query;
    query.user = m_cmbUser->currentText();
    query.from = from;
    query.to = to;
    query.output = rows.data();
    query.limit = kSearchRows;
    CLogDatabase *log = Log();
    const int found = log ? log->QueryOperations(query) : -1;
    if (found <= 0) {
        Prompt("Tip.No log info!");
        return;
    }
    const QColor text = m_tableAlarm->palette().color(QPalette::Text);
    for (int i = 0; i < found; ++i) {
        const OPERATION_LOG &row = rows[static_cast<size_t>(i)];
        InsertTopRow(alarmtext::TimeText(row.notice->tReceived, "yyyy-MM-dd hh:mm:ss"),
                     FixedTextToString(row.description), 0, text, nullptr);
    }
}
