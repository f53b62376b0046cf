/*
 * Edits the storage plan: the channels to back up, shown as CCameraItem rows in a list, and the
 * week's time sections in a CStorePlanTable. LoadPlan reads both from the backup and period
 * managers. Channels come from the device tree by double-click. slot_SaveStoragePlan rebuilds both
 * managers from the page and writes their files, and slot_CancelStoragePlan reloads them.
 * m_cameras holds the chosen device and channel pairs and m_rows maps a device id to its row
 * widgets. MakeRow, the callers that append after it, and slot_deleteChannel keep the two in step.
 */
#include "plans/StorePlanPage.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/xmlstores/XmlBackUpManager.h"
#include "core/xmlstores/XmlBackupPeriodTimeManager.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/devicemodels/MyDeviceListModel.h"
#include "plans/PlanLog.h"
#include "plans/StorePlanTable.h"
#include "uikit/Buttons.h"
#include "uikit/NameFit.h"
#include "uikit/PlainTexts.h"
#include "uikit/SliderSplitterTree.h"
#include "uikit/TreeWidth.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using planpages::OemValue;

namespace {

// The item text is transparent; each row's name is drawn by its CCameraItem widget.
const char kCameraListStyle[] =
    "QListWidget{border:0px; background:rgba(255, 255, 255, 0);}\n\n"
    "QListWidget::item{\ncolor:rgba(255, 255, 255, 0);font-size:8px;\nborder: 1px solid rgb(204,204,204);\n"
    "background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,stop:0 rgba(255, 255, 255, 255),"
    "stop:1 rgba(241, 240, 240, 255));}";

// The tree panel grows with the names from the least to the cap.
constexpr int kTreeMinWidth = 180;
constexpr int kTreeMaxWidth = 320;

} // namespace

// ---------------------------------------------------------------- CCameraItem

CCameraItem::CCameraItem(QListWidgetItem *item, QListWidget *list) : QWidget(nullptr), m_list(list), m_item(item)
{
    // Built without a parent; MakeRow hands it to the list through setItemWidget.
    setObjectName(QStringLiteral("CCameraItem"));
    resize(158, 28);
    QHBoxLayout *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    CAppContext *ctx = CAppContext::Instance();
    m_label = new QLabel(this);
    m_label->setMinimumWidth(16);
    m_label->setPixmap(QPixmap(ctx->GetIconPath(QStringLiteral("camera_gray"), QStringLiteral("MainWnd"))));
    m_name = new CElidingLabel(QStringLiteral("Camera"), this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont font(QStringLiteral("Arial"), 8);
    font.setBold(true);
    m_name->setFont(font);
    m_name->setStyleSheet(QStringLiteral("color:rgb(90,90,90);"));
    m_closeBtn = new QPushButton(this);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setMaximumSize(16, 16);
    m_closeBtn->setStyleSheet(
        QStringLiteral("QPushButton{border:0px;}\n\nQPushButton:pressed{border:1px inset rgb(176,176,176);}"));
    m_closeBtn->setIcon(QIcon(ctx->GetIconPath(QStringLiteral("close_gray"), QStringLiteral("MainWnd"))));
    row->addWidget(m_label);
    row->addWidget(m_name);
    row->addWidget(m_closeBtn);
    connect(m_closeBtn, &QPushButton::clicked, this, &CCameraItem::on_closeBtn_clicked);
}

void CCameraItem::SetName(const QString &text)
{
    m_name->SetText(text);
    setToolTip(PlainTexts::ToolTip(text));
}

QString CCameraItem::Name() const
{
    return m_name->text();
}

void CCameraItem::on_closeBtn_clicked()
{
    QListWidgetItem *item = m_item;
    // Both overloads fire before anything is freed, so receivers can still read the item's roles
    // and find this widget through itemWidget, which slot_deleteChannel does.
    emit removeItem(item);
    emit removeItem(this);
    // The view deletes this widget later (it is the sender here).
    m_list->removeItemWidget(item);
    // Deleting the QListWidgetItem takes it out of the list.
    delete item;
}

// ---------------------------------------------------------------- CStorePlanPage

CStorePlanPage::CStorePlanPage(QWidget *parent) : QWidget(parent)
{
    BuildForm();
    // The button stays hidden, so channels are added by double-clicking the tree, which calls
    // on_addCamera_clicked.
    m_addCamera->hide();
    // The model is set and expanded before the width fit, which measures the tree's rows.
    m_treeDevice->setModel(CMyDeviceListModel::Instance());
    m_treeDevice->expandAll();
    {
        // As wide as the names need up to the cap; a longer name is cut
        // with an ellipsis and shown whole as a tool tip.
        const QMargins m = m_search->layout()->contentsMargins();
        treewidth::FitPaneWidth(m_treeDevice, m_search, kTreeMinWidth, kTreeMaxWidth, m.left() + m.right());
        namefit::ShowCutNameTips(m_treeDevice);
    }
    ApplySkin();

    connect(m_treeDevice, &QTreeView::doubleClicked, this, &CStorePlanPage::slot_DbClickDeviceTree);
    connect(m_treeDevice, &QTreeView::clicked, this, &CStorePlanPage::slot_ClickDeviceTree);
    connect(m_btnSavePlan, &QToolButton::clicked, this, &CStorePlanPage::slot_SaveStoragePlan);
    connect(m_btnCancel, &QToolButton::clicked, this, &CStorePlanPage::slot_CancelStoragePlan);
    connect(m_addCamera, &QToolButton::clicked, this, &CStorePlanPage::on_addCamera_clicked);
    // Without a main window, device renames and the backup restart request are not connected.
    if (CMainWidget *window = CMainWidget::Instance()) {
        connect(window, &CMainWidget::sig_UpdateDevice, this, &CStorePlanPage::slot_UpdateDevice);
        connect(this, &CStorePlanPage::sig_SendBackUpProgressInfo, window, &CMainWidget::slot_SendBackUpProgress);
    }
    // Loaded after the connections, so no plan data exists before the page is fully wired.
    LoadPlan();
    InitTexts();
}

CStorePlanPage::~CStorePlanPage() = default;

void CStorePlanPage::BuildForm()
{
    setObjectName(QStringLiteral("CStorePlanPage"));
    resize(789, 600);
    QGridLayout *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    m_center = planpages::Region(this, "center");
    QVBoxLayout *center = new QVBoxLayout(m_center);
    QWidget *mid = new QWidget(m_center);
    mid->setObjectName(QStringLiteral("mid"));
    QGridLayout *tableLayout = new QGridLayout(mid);
    tableLayout->setHorizontalSpacing(15);
    tableLayout->setContentsMargins(9, 12, 9, 12);
    m_lbRecordPlanTime = new QLabel(mid);
    tableLayout->addWidget(m_lbRecordPlanTime, 0, 0);
    tableLayout->addWidget(new QLabel(mid), 0, 1);
    m_table = new CStorePlanTable(this);
    tableLayout->addWidget(m_table, 1, 0, 1, 2);
    center->addWidget(mid);
    QWidget *cameras = new QWidget(m_center);
    cameras->setObjectName(QStringLiteral("cameras"));
    QVBoxLayout *camerasLayout = new QVBoxLayout(cameras);
    m_lbCamersApply = new QLabel(cameras);
    m_cameraList = new QListWidget(cameras);
    m_cameraList->setObjectName(QStringLiteral("CameraList"));
    QFont font = m_cameraList->font();
    font.setPointSize(8);
    m_cameraList->setFont(font);
    m_cameraList->setStyleSheet(QString::fromLatin1(kCameraListStyle));
    m_cameraList->setMovement(QListView::Static);
    m_cameraList->setFlow(QListView::LeftToRight);
    m_cameraList->setWrapping(true);
    m_cameraList->setResizeMode(QListView::Adjust);
    m_cameraList->setSpacing(1);
    m_cameraList->setViewMode(QListView::ListMode);
    m_cameraList->setWordWrap(false);
    m_cameraList->setSortingEnabled(true);
    camerasLayout->addWidget(m_lbCamersApply);
    camerasLayout->addWidget(m_cameraList, 1);

    m_search = planpages::Region(this, "search");
    m_search->setMinimumWidth(kTreeMinWidth);
    m_search->setMaximumWidth(kTreeMaxWidth);
    QVBoxLayout *search = new QVBoxLayout(m_search);
    search->setAlignment(Qt::AlignCenter);
    m_treeDevice = new CMyFilterTreeView(m_search);
    m_treeDevice->setObjectName(QStringLiteral("m_TreeDevice"));
    m_treeDevice->setHeaderHidden(true);
    m_treeDevice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_addCamera = new QToolButton(m_search);
    m_addCamera->setObjectName(QStringLiteral("addCamera"));
    m_addCamera->setMinimumSize(119, 26);
    search->addWidget(m_treeDevice);
    search->addWidget(m_addCamera);
    // The week grid keeps its width; the tree sits under it beside the
    // cameras, as wide as its rows need up to a cap, so the page fits the
    // window's default width.
    const bool treeLeft = CAppContext::Instance()->nLeftRight != 0;
    QHBoxLayout *lower = new QHBoxLayout;
    lower->setContentsMargins(0, 0, 0, 0);
    // The camera list takes stretch 1 in either order. The tree pane keeps the width FitPaneWidth
    // gives it, within kTreeMinWidth and kTreeMaxWidth.
    lower->addWidget(treeLeft ? m_search : cameras, treeLeft ? 0 : 1);
    lower->addWidget(treeLeft ? cameras : m_search, treeLeft ? 1 : 0);
    center->addLayout(lower, 1);

    m_bottom = planpages::Region(this, "bottom");
    m_bottom->setFixedHeight(30);
    QHBoxLayout *bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->addStretch(1);
    m_btnSavePlan = new CPictureButton(m_bottom);
    m_btnSavePlan->setObjectName(QStringLiteral("m_btnSavePlan"));
    m_btnCancel = new CPictureButton(m_bottom);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_btnSavePlan->setFixedSize(100, 24);
    m_btnCancel->setFixedSize(100, 24);
    bottom->addWidget(m_btnSavePlan);
    bottom->addWidget(m_btnCancel);

    grid->addWidget(m_center, 0, 0, 2, 2);
    grid->addWidget(m_bottom, 2, 0, 1, 2);
}

void CStorePlanPage::ApplySkin()
{
    // Each selector names the region's own object name, so the OEM background applies to that
    // region and not to its child widgets.
    m_search->setStyleSheet(QStringLiteral("QWidget#search{%1}").arg(OemValue("/MultiView/MAIN_BKGround")));
    m_center->setStyleSheet(QStringLiteral("QWidget#center{%1}").arg(OemValue("/MultiView/SUB_BKGround")));
    m_bottom->setStyleSheet(QStringLiteral("QWidget#bottom{border-top:1px solid rgb(176, 176, 176);%1}")
                                .arg(OemValue("/MultiView/TAIL_BKGround")));
    CAppContext *ctx = CAppContext::Instance();
    const QString pics = QStringLiteral("PicSetting.Conf");
    int w = 0;
    int h = 0;
    m_addCamera->setStyleSheet(ctx->GetToolButtonStyle(QStringLiteral("Bus_addCamera"), &w, &h, false, false, pics));
    // As with the operate buttons, the size is fixed only when the group gives both dimensions.
    if (w > 0 && h > 0)
        m_addCamera->setFixedSize(w, h);
    planpages::StyleOperateButtons({m_btnSavePlan, m_btnCancel});
}

void CStorePlanPage::InitTexts()
{
    m_lbRecordPlanTime->setText(CatalogueText("Storage.TimeApplied"));
    m_lbCamersApply->setText(CatalogueText("Storage.CamersApplied"));
    m_addCamera->setText(CatalogueText("Storage.AddCamera"));
    m_btnSavePlan->setText(CatalogueText("Storage.SavePlan"));
    m_btnCancel->setText(CatalogueText("Storage.Cancel"));
}

CCameraItem *CStorePlanPage::RowWidget(int row) const
{
    // The row's widget as a CCameraItem, or null when the widget is not one.
    return qobject_cast<CCameraItem *>(m_cameraList->itemWidget(m_cameraList->item(row)));
}

QString CStorePlanPage::RowName(int deviceId, int channel, bool *found)
{
    // found must point to a bool. The name is the device's display name and the 1-based channel,
    // so channel 0 of a device shown as "Gate" gives "Gate_1".
    const std::optional<DEVICE_INFO> device = CDataCenter::GetInstance()->CopyDevice(deviceId);
    *found = bool(device);
    if (!device)
        return QString();
    return QStringLiteral("%1_%2").arg(DeviceDisplayName(*device)).arg(channel + 1);
}

bool CStorePlanPage::MakeRow(int deviceId, int channel)
{
    bool found = false;
    const QString name = RowName(deviceId, channel, &found);
    // Rows are made only for devices the data center still knows.
    if (!found)
        return false;
    QListWidgetItem *item = new QListWidgetItem;
    CCameraItem *row = new CCameraItem(item, m_cameraList);
    connect(row, qOverload<QListWidgetItem *>(&CCameraItem::removeItem), this, &CStorePlanPage::slot_deleteChannel);
    row->SetName(name);
    item->setSizeHint(QSize(153, 28));
    item->setData(kDeviceRole, deviceId);
    item->setData(kChannelRole, channel);
    m_cameraList->addItem(item);
    m_cameraList->setItemWidget(item, row);
    // m_rows can hold several rows under one device id, one per channel, which slot_UpdateDevice
    // relies on. MakeRow does not touch m_cameras; each caller appends only when it returns true.
    m_rows.insert(deviceId, row);
    return true;
}

void CStorePlanPage::LoadPlan()
{
    // All three are cleared first, so a reload drops unsaved additions and removals.
    m_cameraList->clear();
    m_rows.clear();
    m_cameras.clear();
    CDataCenter *dc = CDataCenter::GetInstance();
    CXmlBackUpManager *plan = dc->GetBackupManager();
    // Nothing in this file changes these three values; they are written back unchanged on save.
    m_packetTime = plan->GetPacketTime();
    m_linkPacketTime = plan->GetLinkPacketTime();
    m_cover = plan->GetCover();
    for (CXmlBackupChannel *channel = plan->FirstChannel(); channel; channel = plan->NextChannel()) {
        // A channel whose device is gone gets no row and no m_cameras entry, so the next save
        // leaves it out of the file.
        if (!MakeRow(channel->DevID, channel->ChannelNo))
            continue;
        m_cameras.append({channel->DevID, channel->ChannelNo, channel->channeltype});
    }

    WEEK_SECTIONS &week = m_table->GetSections(true);
    CXmlBackupPeriodTimeManager *periods = dc->GetBackupPeriodManager();
    for (int d = 0; d < kWeekDays; ++d) {
        CXmlBackupWeek *day = periods->FindWeek(d);
        if (!day)
            continue;
        int next = 0;
        for (const CXmlBackupPeriod *period : day->Periods()) {
            // At most kDaySections periods are taken per day and the rest are ignored. An empty
            // period (start equal to end) takes no slot.
            if (next >= kDaySections)
                break;
            if (period->StartTime == period->EndTime)
                continue;
            TIME_SECTION &s = week[d][next++];
            // For example, a StartTime of 3725 gives 3725 / 3600 = 1 hour, (3725 - 3600) / 60 = 2
            // minutes and 3725 % 60 = 5 seconds, that is 01:02:05.
            s.beginHour = period->StartTime / 3600;
            s.beginMinute = (period->StartTime - s.beginHour * 3600) / 60;
            s.beginSecond = period->StartTime % 60;
            s.endHour = period->EndTime / 3600;
            s.endMinute = (period->EndTime - s.endHour * 3600) / 60;
            s.endSecond = period->EndTime % 60;
        }
    }
    m_table->SetPaintRect();
}

bool CStorePlanPage::IsChannelAdded(int deviceId, int channel) const
{
    for (const STORE_CHANNEL_INFO &info : m_cameras) {
        if (info.DevID == deviceId && info.ChannelNo == channel)
            return true;
    }
    return false;
}

void CStorePlanPage::slot_ClickDeviceTree(const QModelIndex &index)
{
    // Keeps the clicked node for the next add. A value that does not convert clears
    // m_hasSelection, so the add does nothing.
    m_hasSelection = TreeNodeFromVariant(index.data(TREE_NODE_ROLE), &m_selected);
}

void CStorePlanPage::slot_DbClickDeviceTree(const QModelIndex &index)
{
    // A double-click selects the node first, so the add uses this node and not an earlier click.
    slot_ClickDeviceTree(index);
    on_addCamera_clicked();
}

void CStorePlanPage::on_addCamera_clicked()
{
    // Group nodes are never added.
    if (!m_hasSelection || m_selected.type == TREE_NODE_GROUP)
        return;
    const std::optional<DEVICE_INFO> device = CDataCenter::GetInstance()->CopyDevice(m_selected.id);
    if (!device)
        return;
    // A channel node gives its own index. A device node counts only for an IP camera type, as
    // channel 0. Any other node adds nothing.
    int channel = 0;
    if (m_selected.type == TREE_NODE_CHANNEL)
        channel = m_selected.index;
    else if (m_selected.type == TREE_NODE_DEVICE && IsIpCameraType(device->nDevType))
        channel = 0;
    else
        return;
    // Duplicates are matched on device id and channel; the prompt stops the add.
    if (IsChannelAdded(device->nID, channel)) {
        planpages::Tell("Tip.This channel has been added!", "Prompt");
        return;
    }
    if (MakeRow(device->nID, channel))
        m_cameras.append({device->nID, channel, 2});
}

void CStorePlanPage::slot_deleteChannel(QListWidgetItem *item)
{
    if (!item)
        return;
    const int deviceId = item->data(kDeviceRole).toInt();
    const int channel = item->data(kChannelRole).toInt();
    // Only the first entry with that device and channel is removed.
    for (int i = 0; i < m_cameras.size(); ++i) {
        if (m_cameras.at(i).DevID == deviceId && m_cameras.at(i).ChannelNo == channel) {
            m_cameras.removeAt(i);
            break;
        }
    }
    // The widget is still attached here because CCameraItem emits before it calls
    // removeItemWidget.
    CCameraItem *row = qobject_cast<CCameraItem *>(m_cameraList->itemWidget(item));
    // Removes only this row, so other channels of the same device keep their rows.
    m_rows.remove(deviceId, row);
}

void CStorePlanPage::slot_UpdateDevice(long lDevID)
{
    const int deviceId = int(lDevID);
    // Each row of the device is renamed from its item's channel role. Rows whose device can no
    // longer be found keep their old name.
    for (CCameraItem *row : m_rows.values(deviceId)) {
        bool found = false;
        const QString name = RowName(deviceId, row->Item()->data(kChannelRole).toInt(), &found);
        if (found)
            row->SetName(name);
    }
}

void CStorePlanPage::slot_CancelStoragePlan()
{
    // Reloads from the managers, so every unsaved edit on the page is dropped.
    LoadPlan();
}

void CStorePlanPage::slot_SaveStoragePlan()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    CXmlBackUpManager *plan = dc->GetBackupManager();
    plan->SetPacketTime(m_packetTime);
    plan->SetLinkPacketTime(m_linkPacketTime);
    plan->SetCover(m_cover);
    // The channel list is rebuilt from m_cameras. Type 3 is written under a "Port" name, and an
    // entry of any other type than 2 or 3 is not written.
    plan->ClearChannels();
    for (const STORE_CHANNEL_INFO &info : qAsConst(m_cameras)) {
        if (info.channeltype == 2)
            plan->AddChannel(info.DevID, info.ChannelNo, QByteArray("Channel" + QByteArray::number(info.ChannelNo)).constData(), 2);
        else if (info.channeltype == 3)
            plan->AddChannel(info.DevID, info.ChannelNo, QByteArray("Port" + QByteArray::number(info.ChannelNo)).constData(), 3);
    }
    // A failed channel write does not stop the period save; both results are checked together
    // below.
    const int planSaved = plan->SaveToFile();

    CXmlBackupPeriodTimeManager *periods = dc->GetBackupPeriodManager();
    periods->ClearWeeks();
    const WEEK_SECTIONS &week = m_table->GetSections(false);
    for (int d = 0; d < kWeekDays; ++d) {
        // A day that AddWeek cannot give is skipped and so has no periods.
        CXmlBackupWeek *day = periods->AddWeek(d);
        if (!day)
            continue;
        for (int j = 0; j < kDaySections; ++j) {
            const int start = week[d][j].BeginSeconds();
            const int end = week[d][j].EndSeconds();
            // Only sections whose start is before their end are stored, as period j with the value
            // 2. The FindPeriod check keeps one period index from being added twice to a day.
            if (start < end && !day->FindPeriod(j))
                day->AddPeriod(j, 2, start, end);
        }
    }
    const int periodsSaved = periods->SaveToFile();
    // On any failed write, the restart question and the log entry are both skipped.
    if (planSaved != 0 || periodsSaved != 0) {
        planpages::Tell("Tip.The storage plan could not be saved!", "Prompt");
        return;
    }
    // Only OK sends the restart request. The edit is logged either way.
    if (planpages::Ask("Tip.Restart the backup progress to use the configure?", "Prompt") == 1)
        emit sig_SendBackUpProgressInfo(4);
    planpages::PostOperationLog(CatalogueText("Tip.Edit backup configure!"));
    // The backup program records a plan only while timed recording is on
    // (the setting "Start the time record" is off by default): a plan saved
    // without it would record nothing without a word.
    if (CAppContext::Instance()->nBackupState.load() != BACKUP_RECORDING)
        planpages::Tell("Tip.The storage plan records only with timed recording on!", "Prompt");
}
