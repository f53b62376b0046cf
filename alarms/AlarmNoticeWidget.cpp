/*
 * Builds the alarm notice window: six exclusive tab buttons, a hidden search panel and a
 * two-column table filled from CAlarmNoticeQueues. The insert slots copy a record from the
 * context's pool. They add a top row only when the current tab shows that type, queue the record
 * for the log database and append its id to the queues. ShowTab clears the table and replays the
 * queued ids, oldest first, through InsertTopRow, so the newest ends on top; the search tab goes
 * to PrepareSearchTab. A row's colour follows the record's read flag, and a click on a row with an
 * info id marks that record read.
 */
#include "alarms/AlarmNoticeWidget.h"

#include "alarms/AlarmTexts.h"
#include "core/appcontext/AppContext.h"
#include "core/database/LogDatabase.h"
#include "core/datacenter/DataCenter.h"
#include "uikit/NameFit.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSpacerItem>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Unread rows are red and read rows black; the same colour goes on both cells.
const QColor kUnread(Qt::red);
const QColor kRead(Qt::black);

// The width a cell of `table` takes for a search row's date and time (the
// record tabs' times are shorter).
int TimeCellWidth(const QTableWidget *table)
{
    // The sample timestamp is measured with the table's own font and style, so the first column
    // fits a full search date and time.
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.font = table->font();
    option.fontMetrics = table->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0000-00-00 00:00:00");
    // The grid line beside the cell.
    return table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), table).width() + 1;
}

} // namespace

// m_queues is built from m_ctx, which the class declares earlier, so it receives the context
// already resolved from services or the instance.
CAlarmNoticeWidget::CAlarmNoticeWidget(QWidget *parent, const ALARM_NOTICE_SERVICES &services)
    : CTitleDialog(parent)
    , m_ctx(services.context ? services.context : CAppContext::Instance())
    , m_log(services.log)
    , m_appDir(services.appDir.isEmpty() ? QCoreApplication::applicationDirPath() : services.appDir)
    , m_clock(services.clock ? services.clock : CClock::System())
    , m_queues(m_ctx)
{
    setObjectName(QStringLiteral("CAlarmNoticeWidget"));
    // BuildForm must run first, because ApplyStyle and the connections below reach the widgets it
    // creates.
    BuildForm();
    resize(660, 350);
    SetTitle(CatalogueText("Alarm.Show Information"));
    ApplyStyle();

    // Each click arrives with the id given in addButton, which is the tab index.
    connect(m_tabGroup, &QButtonGroup::idClicked, this,
            &CAlarmNoticeWidget::slot_ChangeBtnSelect);
    connect(m_tableAlarm, &QTableWidget::cellClicked, this, &CAlarmNoticeWidget::slot_CellClicked);
    BuildSearchPanel();
}

CAlarmNoticeWidget::~CAlarmNoticeWidget() = default;

CLogDatabase *CAlarmNoticeWidget::Log() const
{
    // An injected log wins. Otherwise the data center's log is looked up on every call; callers
    // check it for null.
    return m_log ? m_log : CDataCenter::GetInstance()->GetLogDatabase();
}

void CAlarmNoticeWidget::BuildForm()
{
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("AlarmNoticeForm"));
    m_bodyLayout->addWidget(m_form);
    auto *vertical = new QVBoxLayout(m_form);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->setSpacing(0);

    m_topWiget = new QWidget(m_form);
    m_topWiget->setObjectName(QStringLiteral("topWiget"));
    auto *tabs = new QHBoxLayout(m_topWiget);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    m_tabGroup = new QButtonGroup(this);
    m_tabGroup->setExclusive(true);
    // Both arrays line up by index with the TAB_ enum, and the index also becomes each button's id
    // in m_tabGroup.
    static const char *const names[TAB_COUNT] = {"m_btnDyDetect", "m_btnOutAlarm", "m_btnvideoLose",
                                                 "m_btnOtherAlarm", "m_btnSysInfo", "m_btnSearch"};
    static const char *const captions[TAB_COUNT] = {"Alarm.DynamicDetect", "Alarm.OutAlarm", "Alarm.VideoLose",
                                                    "Alarm.OtherAlarm", "Alarm.SysInfo", "Alarm.InfoSearch"};
    for (int i = 0; i < TAB_COUNT; ++i) {
        auto *button = new QToolButton(m_topWiget);
        button->setObjectName(QLatin1String(names[i]));
        button->setCheckable(true);
        button->setText(CatalogueText(captions[i]));
        m_tabGroup->addButton(button, i);
        tabs->addWidget(button);
        m_tabs[i] = button;
    }
    // This checked button matches the initial m_tab of TAB_MOTION.
    m_tabs[TAB_MOTION]->setChecked(true);
    tabs->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vertical->addWidget(m_topWiget);

    m_widget2 = new QWidget(m_form);
    m_widget2->setObjectName(QStringLiteral("widget_2"));
    // ShowTab hides the search panel again on every rebuild.
    m_widget2->hide();
    vertical->addWidget(m_widget2);

    m_tableAlarm = new QTableWidget(m_form);
    m_tableAlarm->setObjectName(QStringLiteral("m_tableAlarm"));
    m_tableAlarm->setColumnCount(2);
    m_tableAlarm->setHorizontalHeaderLabels({CatalogueText("Alarm.Alarm time"),
        CatalogueText("Alarm.Event Description")});
    // The first column is at least 150 pixels wide, and wider when the style needs more for a full
    // date and time.
    m_tableAlarm->setColumnWidth(0, std::max(150, TimeCellWidth(m_tableAlarm)));
    m_tableAlarm->horizontalHeader()->setStretchLastSection(true);
    m_tableAlarm->verticalHeader()->hide();
    m_tableAlarm->verticalHeader()->setDefaultSectionSize(21);
    namefit::OneLineCells(m_tableAlarm);
    m_tableAlarm->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableAlarm->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableAlarm->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableAlarm->setAlternatingRowColors(true);
    vertical->addWidget(m_tableAlarm, 1);

    m_widget3 = new QWidget(m_form);
    m_widget3->setObjectName(QStringLiteral("widget_3"));
    vertical->addWidget(m_widget3);
}

void CAlarmNoticeWidget::ApplyStyle()
{
    const QString oem = QStringLiteral("OEMStyle.conf");
    // With no context or with OEM type 0, the panel gets the fixed grey style; any other type
    // takes the background fragment from OEMStyle.conf.
    if (!m_ctx || m_ctx->GetOemType() == 0) {
        m_widget2->setStyleSheet(QStringLiteral(
            "QToolButton{border:0px;} QWidget#widget_2{background-color:rgb(241,242,243);"
            "border-top:1px solid rgb(210,210,210);border-bottom:1px solid rgb(210,210,210);}"));
    } else {
        m_widget2->setStyleSheet(QStringLiteral("QToolButton{border:0px;} QWidget#widget_2{%1}")
                                     .arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_BKGround"), oem)));
    }
    // The record tabs are a tab bar as the main window's: the bar's fragment
    // is the body of its own rule (given bare it would reach the buttons),
    // and the buttons take the skin's tab-button rules.
    if (m_ctx)
        m_topWiget->setStyleSheet(
            QStringLiteral("QWidget#topWiget{%1}")
                .arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/mainwidget_tabWidget"), oem))
            + m_ctx->GetStyleValue(QStringLiteral("/MultiView/mainwidget_tabButton"), oem));
}

QToolButton *CAlarmNoticeWidget::TabButton(int tab) const
{
    // An index outside 0..TAB_COUNT-1 gives null.
    return tab >= 0 && tab < TAB_COUNT ? m_tabs[tab] : nullptr;
}

int CAlarmNoticeWidget::TabOfType(int type)
{
    switch (type) {
    case NOTICE_MOTION:
        return TAB_MOTION;
    case NOTICE_ALARM_INPUT:
        return TAB_ALARM_INPUT;
    case NOTICE_VIDEO_LOSS:
        return TAB_VIDEO_LOSS;
    case NOTICE_TAMPER:
    case NOTICE_DISK_FULL:
    case NOTICE_DISK_ERROR:
    case NOTICE_SOUND:
    case NOTICE_DISCONNECT:
        return TAB_OTHER;
    // Operation records and any unlisted type belong to no record tab, so the alarm slot never
    // adds a row for them.
    default:
        return -1;
    }
}

void CAlarmNoticeWidget::InsertTopRow(const QString &time, const QString &text, unsigned infoId,
                                      const QColor &timeColour, const QColor *textColour)
{
    // Each row goes in at index 0, so rows built from an oldest-first list end newest on top.
    m_tableAlarm->insertRow(0);
    auto *timeItem = new QTableWidgetItem(time);
    // An id of 0 stores no role, so a click on that row marks nothing.
    if (infoId)
        timeItem->setData(kInfoIdRole, qlonglong(infoId));
    timeItem->setForeground(timeColour);
    auto *textItem = new QTableWidgetItem(text);
    if (textColour)
        textItem->setForeground(*textColour);
    m_tableAlarm->setItem(0, 0, timeItem);
    m_tableAlarm->setItem(0, 1, textItem);
}

void CAlarmNoticeWidget::InsertAlarmRow(const ALARM_INFO &alarm)
{
    const QColor &colour = alarm.byRead ? kRead : kUnread;
    InsertTopRow(alarmtext::TimeText(alarm.tReceived, "hh:mm:ss"), alarmtext::NoticeDescription(alarm),
                 alarm.nInfoId, colour, &colour);
}

void CAlarmNoticeWidget::slot_InsertOneAlarmToTalbe(long lInfoID)
{
    ALARM_INFO alarm;
    if (!m_ctx || !m_ctx->FindAlarmInfo(static_cast<unsigned>(lInfoID), &alarm))
        return;
    // Tabs 0 to 3 are the record tabs. A row appears only when the record's tab is on screen;
    // logging and queueing happen either way.
    if (m_tab < TAB_SYS_INFO && TabOfType(alarm.byType) == m_tab)
        InsertAlarmRow(alarm);
    if (CLogDatabase *log = Log())
        log->QueueAlarm(alarm);
    m_queues.AppendAlarm(alarm.nInfoId);
}

void CAlarmNoticeWidget::slot_InsertOneSysInfo(long lInfoID, QString strInfo)
{
    ALARM_INFO record;
    if (!m_ctx || !m_ctx->FindAlarmInfo(static_cast<unsigned>(lInfoID), &record))
        return;
    if (m_tab == TAB_SYS_INFO) {
        const QColor &colour = record.byRead ? kRead : kUnread;
        InsertTopRow(alarmtext::TimeText(record.tReceived, "hh:mm:ss"), strInfo, record.nInfoId, colour, &colour);
    }
    // Only operation records reach the operation log; other system-information records are shown
    // and queued but not logged.
    if (record.byType == NOTICE_OPERATION)
        if (CLogDatabase *log = Log())
            log->QueueOperation(record.tReceived, strInfo);
    // The row above shows the full strInfo, while the queue keeps the cut copy that later rebuilds
    // show.
    m_queues.AppendSysInfo(record.nInfoId, record.tReceived, strInfo);
}

void CAlarmNoticeWidget::slot_ChangeBtnSelect(int index)
{
    // An id outside the tabs is ignored and m_tab stays as it was.
    if (index < 0 || index >= TAB_COUNT)
        return;
    m_tab = index;
    ShowTab(index);
}

void CAlarmNoticeWidget::showEvent(QShowEvent *event)
{
    CTitleDialog::showEvent(event);
    // Each showing rebuilds the current tab, which picks up read flags changed since its rows were
    // made.
    ShowTab(m_tab);
}

void CAlarmNoticeWidget::ShowTab(int tab)
{
    m_tableAlarm->clearContents();
    // clearContents only empties the cells; setRowCount(0) removes the rows.
    m_tableAlarm->setRowCount(0);
    m_tableAlarm->setHorizontalHeaderLabels({CatalogueText("Alarm.Time"), CatalogueText("Alarm.Event Description")});
    m_widget2->hide();

    if (tab < TAB_SYS_INFO) {
        for (unsigned id : m_queues.Alarms()) {
            ALARM_INFO alarm;
            if (!m_ctx->FindAlarmInfo(id, &alarm) || TabOfType(alarm.byType) != tab)
                continue;
            QString name;
            // A record whose device name is not found is left out of the rebuild, although the
            // insert slot showed it on arrival.
            if (!alarmtext::DeviceName(alarm.nDeviceId, &name))
                continue;   // the device is gone
            InsertAlarmRow(alarm);
        }
    } else if (tab == TAB_SYS_INFO) {
        for (const SYS_INFO_ENTRY &entry : m_queues.SysInfos()) {
            ALARM_INFO record;
            // An entry whose record has left the pool is drawn as read.
            const bool read = !m_ctx->FindAlarmInfo(entry.infoId, &record) || record.byRead;
            const QColor &colour = read ? kRead : kUnread;
            InsertTopRow(alarmtext::TimeText(entry.tReceived, "hh:mm:ss"), QString::fromUtf8(entry.description),
                         entry.infoId, colour, &colour);
        }
    } else {
        PrepareSearchTab();
    }
}

void CAlarmNoticeWidget::slot_CellClicked(int nRow, int nColu)
{
    Q_UNUSED(nColu);
    // Only cell 0 carries the info id, whichever column was clicked.
    QTableWidgetItem *first = m_tableAlarm->item(nRow, 0);
    if (!first)
        return;
    const QVariant id = first->data(kInfoIdRole);
    // When the mark fails, the row keeps its colours.
    if (!id.isValid() || !m_ctx || !m_ctx->MarkAlarmInfoRead(static_cast<unsigned>(id.toLongLong())))
        return;
    first->setForeground(kRead);
    if (QTableWidgetItem *second = m_tableAlarm->item(nRow, 1))
        second->setForeground(kRead);
}
