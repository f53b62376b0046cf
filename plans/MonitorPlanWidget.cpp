/*
 * Builds the monitor-plan editor: a two-row form for the task's name, window count, stream type
 * and stay time, a centre column where a tab bar picks either the window table or one channel
 * table per window, a device tree to drag channels from, and save and clear buttons.
 * changeCurrentTask loads a task through LoadTask, which always runs changeWndNum so the tabs,
 * window-table rows and channel tables match the window count and are reloaded from the task. Each
 * row a channel table adds or removes triggers slot_updateTempTask, which writes the tables back
 * into the task in memory; SaveCurrentTask copies that task into the monitor scheme and writes the
 * scheme's file.
 */
#include "plans/MonitorPlanWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "mainwindow/devicemodels/MyDeviceListModel.h"
#include "plans/MonitorTaskList.h"
#include "plans/PlanLog.h"
#include "uikit/Buttons.h"
#include "uikit/NameFit.h"
#include "uikit/SliderSplitterTree.h"
#include "uikit/TreeWidth.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>


namespace {

// The window counts the combo box offers, in this order.
const int kWindowCounts[] = {1, 4, 9, 16, 32};

// The task under another name: XMLTask keeps its name fixed, so the copy is
// rebuilt with the windows it has.
void RenameTask(XMLTask *task, const QByteArray &name)
{
    // Each window the task has is cloned into the renamed copy, and the copy is then copied back
    // over the task.
    XMLTask renamed(task->GetId(), name.constData(), task->GetWindowCount());
    for (int i = 0; i < XMLTask::kMaxWindows; ++i) {
        if (const XMLWindow *window = task->GetWindow(i))
            renamed.SetWindow(window->Clone());
    }
    task->CopyFrom(&renamed);
}

// The device tree's width bounds. The cap leaves the channel table beside
// it the room its five captions take at the window's default width.
constexpr int kTreeWidth = 200;
constexpr int kTreeMaxWidth = 240;

QSpinBox *MakeSpin(QWidget *parent, int min, int max, int value)
{
    QSpinBox *spin = new QSpinBox(parent);
    spin->setRange(min, max);
    spin->setValue(value);
    // The spin boxes get no context menu.
    spin->setContextMenuPolicy(Qt::NoContextMenu);
    return spin;
}

} // namespace

CMonitorPlanWidget::CMonitorPlanWidget(QWidget *parent) : QWidget(parent)
{
    // BuildForm comes first because InitPlanTables adds to the centre column, the combo box and
    // the tab layout it creates.
    BuildForm();
    m_addCameraBtn->hide();
    InitPlanTables();

    m_proxy = new QSortFilterProxyModel(this);
    // The device list model is shown through a proxy, with dynamic re-sorting turned off.
    m_proxy->setDynamicSortFilter(false);
    m_proxy->setSourceModel(CMyDeviceListModel::Instance());
    m_treeView->setModel(m_proxy);
    // As wide as its names need up to the cap; a longer name is cut with an
    // ellipsis and shown whole as a tool tip.
    treewidth::FitPaneWidth(m_treeView, m_treeView, kTreeWidth, kTreeMaxWidth);
    namefit::ShowCutNameTips(m_treeView);
    m_treeView->expandAll();

    ApplySkin();
    // The form stays disabled until LoadTask runs for a chosen task.
    setEnabled(false);

    // Editing hours or minutes changes the seconds box's minimum (see onHourMinSpanEdited).
    connect(m_hourSpin, &QSpinBox::editingFinished, this, &CMonitorPlanWidget::onHourMinSpanEdited);
    connect(m_minSpin, &QSpinBox::editingFinished, this, &CMonitorPlanWidget::onHourMinSpanEdited);
    connect(m_OKBtn, &QToolButton::clicked, this, &CMonitorPlanWidget::on_OKBtn_clicked);
    connect(m_clearBtn, &QToolButton::clicked, this, &CMonitorPlanWidget::on_clearBtn_clicked);
    connect(m_saveAllBtn, &QToolButton::clicked, this, &CMonitorPlanWidget::on_saveAllBtn_clicked);
}

CMonitorPlanWidget::~CMonitorPlanWidget() = default;

void CMonitorPlanWidget::BuildForm()
{
    QVBoxLayout *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    m_top = planpages::Region(this, "top");
    // Two rows, so the editor fits the window's default width: the task's
    // name, window count and stream type, then its stay time.
    QGridLayout *top = new QGridLayout(m_top);
    top->setVerticalSpacing(4);
    m_lbPlanName = new QLabel(m_top);
    m_TaskNameEdit = new QLineEdit(m_top);
    m_TaskNameEdit->setObjectName(QStringLiteral("TaskNameEdit"));
    // Wide enough for a new task's name in any language.
    m_TaskNameEdit->setFixedWidth(
        std::max(150, m_TaskNameEdit->fontMetrics().horizontalAdvance(CatalogueText("New MonitorTask")) + 16));
    m_lbWndNum = new QLabel(m_top);
    m_WndNumComboBox = new QComboBox(m_top);
    m_WndNumComboBox->setObjectName(QStringLiteral("WndNumComboBox"));
    m_lbStreamType = new QLabel(m_top);
    m_StreamTypeComboBox = new QComboBox(m_top);
    m_StreamTypeComboBox->setObjectName(QStringLiteral("StreamTypeComboBox"));
    m_lbStayTime = new QLabel(m_top);
    m_hourSpin = MakeSpin(m_top, 0, 23, 0);
    m_hourSpin->setObjectName(QStringLiteral("hourSpin"));
    m_lbHour = new QLabel(m_top);
    m_minSpin = MakeSpin(m_top, 0, 59, 0);
    m_minSpin->setObjectName(QStringLiteral("minSpin"));
    m_lbMinute = new QLabel(m_top);
    m_secSpin = MakeSpin(m_top, 10, 59, 10);
    m_secSpin->setObjectName(QStringLiteral("secSpin"));
    m_lbSecond = new QLabel(m_top);
    // Row 0 holds six widgets in columns 0 to 5, so field ends at 6.
    int field = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{m_lbPlanName, m_TaskNameEdit, m_lbWndNum, m_WndNumComboBox,
                                                       m_lbStreamType, m_StreamTypeComboBox})
        top->addWidget(w, 0, field++);
    top->addWidget(m_lbStayTime, 1, 0);
    QHBoxLayout *stay = new QHBoxLayout;
    stay->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{m_hourSpin, m_lbHour, m_minSpin, m_lbMinute, m_secSpin, m_lbSecond})
        stay->addWidget(w);
    stay->addStretch(1);
    // The stay-time row starts at column 1 and spans field - 1 = 5 columns (1 to 5); column 6
    // stretches, which keeps the form to the left.
    top->addLayout(stay, 1, 1, 1, field - 1);
    top->setColumnStretch(field, 1);
    main->addWidget(m_top);

    m_middleLayout = new QHBoxLayout;
    m_middleLayout->setContentsMargins(0, 0, 0, 0);
    m_middleLayout->setSpacing(0);
    m_centerColumn = new QWidget(this);
    QVBoxLayout *column = new QVBoxLayout(m_centerColumn);
    column->setContentsMargins(4, 4, 4, 4);
    // The tab bar goes above, and below it the view the current tab shows.
    m_tabLayout = new QHBoxLayout;
    m_tabLayout->setContentsMargins(0, 0, 0, 0);
    m_centerLayout = new QVBoxLayout;
    m_centerLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_tabLayout);
    column->addLayout(m_centerLayout, 1);
    m_middleLayout->addWidget(m_centerColumn, 1);

    m_right = planpages::Region(this, "right");
    QVBoxLayout *right = new QVBoxLayout(m_right);
    right->setContentsMargins(2, 2, 2, 2);
    m_treeView = new CMyFilterTreeView(m_right);
    m_treeView->setObjectName(QStringLiteral("treeView"));
    // A starting width; the constructor's FitPaneWidth call then sets it from the names, between
    // 200 and 240.
    m_treeView->setFixedWidth(kTreeWidth);
    m_treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeView->setDragEnabled(true);
    // The tree only starts drags; the channel tables take the drops.
    m_treeView->setDragDropMode(QAbstractItemView::DragOnly);
    right->addWidget(m_treeView);
    m_middleLayout->addWidget(m_right);
    main->addLayout(m_middleLayout, 1);

    m_bottom = planpages::Region(this, "bottom");
    QHBoxLayout *bottom = new QHBoxLayout(m_bottom);
    bottom->addStretch(1);
    m_addCameraBtn = new QPushButton(m_bottom);
    m_addCameraBtn->setObjectName(QStringLiteral("addCameraBtn"));
    m_saveAllBtn = new CPictureButton(m_bottom);
    m_saveAllBtn->setObjectName(QStringLiteral("saveAllBtn"));
    m_OKBtn = new CPictureButton(m_bottom);
    m_OKBtn->setObjectName(QStringLiteral("OKBtn"));
    m_clearBtn = new CPictureButton(m_bottom);
    m_clearBtn->setObjectName(QStringLiteral("clearBtn"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_addCameraBtn, m_saveAllBtn, m_OKBtn, m_clearBtn})
        bottom->addWidget(w);
    main->addWidget(m_bottom);
}

CMonitorPlanTable *CMonitorPlanWidget::CreateChannelTable(int window)
{
    CMonitorPlanTable *table = new CMonitorPlanTable(this);
    table->SetHeaderLabels({CatalogueText("ID"), CatalogueText("Device Name"), CatalogueText("Channel No."),
                            CatalogueText("Stayed Time"), CatalogueText("Stream Type")});
    // Hidden until its tab is chosen; it takes the current editable state.
    table->hide();
    table->windowNumber = window;
    table->editable = m_editable;
    connect(table, &CMonitorPlanTable::sig_show, this, &CMonitorPlanWidget::slot_tableWndShow);
    connect(table, &CMonitorPlanTable::sig_itemChanged, this, &CMonitorPlanWidget::slot_updateTempTask);
    m_tables.append(table);
    // The table becomes the content of a window-table row, so the All windows tab shows every
    // window as a foldable row; window n gets row index n - 1 as long as the window table is not
    // cleared, which is what SetRowVisible relies on.
    CMyTableItem *row = new CMyTableItem(table, m_windowTable);
    // Window rows cannot be deleted.
    row->SetDeleteButtonVisible(false);
    m_windowTable->AddRow(row);
    row->SetTexts({QStringLiteral("%1 %2").arg(CatalogueText("Monitor.Window")).arg(window)});
    return table;
}

void CMonitorPlanWidget::InitPlanTables()
{
    for (int count : kWindowCounts)
        m_WndNumComboBox->addItem(QString::number(count));
    m_tabBar = new QTabBar(m_centerColumn);
    m_tabBar->setFixedHeight(24);
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(true);

    m_windowTable = new CMyCtrlTable(this);
    m_windowTable->SetHeaderLabels({CatalogueText("Monitor.Window")});
    m_windowTable->setAcceptDrops(false);
    // Window 1 exists from the start, matching the combo box's first item and the second tab.
    CreateChannelTable(1);

    m_tabLayout->addWidget(m_tabBar);
    m_tabLayout->addStretch(1);
    m_centerLayout->addWidget(m_windowTable);
    // Tab 0 shows all windows, and tab n shows window n.
    m_tabBar->addTab(CatalogueText("Monitor.AllWindows"));
    m_tabBar->addTab(QStringLiteral("%1 %2").arg(CatalogueText("Monitor.Window")).arg(1));
    m_shownView = m_windowTable;

    InitTexts();
    ApplySideLayout();
    connect(m_WndNumComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { changeWndNum(m_WndNumComboBox->itemText(index)); });
    connect(m_tabBar, &QTabBar::currentChanged, this, &CMonitorPlanWidget::changeCurrentWnd);
}

void CMonitorPlanWidget::InitTexts()
{
    m_lbPlanName->setText(CatalogueText("Monitor.TaskName:"));
    m_lbWndNum->setText(CatalogueText("Monitor.WindowsCount:"));
    m_lbStreamType->setText(CatalogueText("Monitor.StreamType:"));
    m_lbStayTime->setText(CatalogueText("Monitor.StayTime:"));
    m_lbHour->setText(CatalogueText("Monitor.Hour"));
    m_lbMinute->setText(CatalogueText("Monitor.Minute"));
    m_lbSecond->setText(CatalogueText("Monitor.Second"));
    m_addCameraBtn->setText(CatalogueText("Monitor.AddCameras"));
    m_saveAllBtn->setText(CatalogueText("Monitor.SaveAll"));
    m_OKBtn->setText(CatalogueText("Monitor.SaveCurrent"));
    m_clearBtn->setText(CatalogueText("Monitor.Clear"));
    m_StreamTypeComboBox->clear();
    m_StreamTypeComboBox->addItem(CatalogueText("Monitor.MainStram"));
    // Main comes before sub, so GetStreamType maps index 0 to 1 and index 1 to 2.
    m_StreamTypeComboBox->addItem(CatalogueText("Monitor.SubStram"));
}

void CMonitorPlanWidget::ApplySideLayout()
{
    m_middleLayout->removeWidget(m_right);
    m_middleLayout->removeWidget(m_centerColumn);
    // A non-zero nLeftRight puts the device tree to the left of the centre column.
    if (CAppContext::Instance()->nLeftRight != 0) {
        m_middleLayout->addWidget(m_right);
        m_middleLayout->addWidget(m_centerColumn, 1);
    } else {
        m_middleLayout->addWidget(m_centerColumn, 1);
        m_middleLayout->addWidget(m_right);
    }
}

void CMonitorPlanWidget::ApplySkin()
{
    using planpages::OemValue;
    m_top->setStyleSheet(QStringLiteral("QWidget#top{%1}").arg(OemValue("/MultiView/TITLE_BKGround")));
    m_right->setStyleSheet(QStringLiteral("QWidget#right{%1}").arg(OemValue("/MultiView/MAIN_BKGround")));
    m_bottom->setStyleSheet(QStringLiteral("QWidget#bottom{%1}").arg(OemValue("/MultiView/TAIL_BKGround")));
    planpages::StyleOperateButtons({m_saveAllBtn, m_OKBtn, m_clearBtn});
}

CMonitorPlanTable *CMonitorPlanWidget::ChannelTable(int window) const
{
    // Window numbers start at 1; a number outside 1 to m_tables.size() gives null.
    return window >= 1 && window <= m_tables.size() ? m_tables.at(window - 1) : nullptr;
}

QString CMonitorPlanWidget::GetStayTime() const
{
    // Seconds as a decimal string, e.g. 0 h 1 min 5 s gives "65".
    return QString::number(m_hourSpin->value() * 3600 + m_minSpin->value() * 60 + m_secSpin->value());
}

int CMonitorPlanWidget::GetStreamType() const
{
    return m_StreamTypeComboBox->currentIndex() + 1;
}

bool CMonitorPlanWidget::IsRunningName(const QByteArray &name) const
{
    CAppContext *ctx = CAppContext::Instance();
    // A name counts as running only while the running flag is 1 and a running name is set that
    // equals it.
    return ctx->bTaskRunning.load() == 1 && !ctx->strRunningTask.empty()
           && ctx->strRunningTask == name.toStdString();
}

// ---------------------------------------------------------------- windows and views

void CMonitorPlanWidget::changeWndNum(QString text)
{
    bool ok = false;
    const int count = text.toInt(&ok);
    m_windowCount = count;
    if (ok && count >= 1 && count <= XMLTask::kMaxWindows) {
        // There is one tab more than there are windows. Example, 4 to 9: tables 5 to 9 are
        // created, tabs t = 4..8 become "Window 5" to "Window 9", and window rows 4 to 8 are
        // shown.
        if (m_tabBar->count() - 1 < count) {
            for (int n = m_tables.size() + 1; n <= count; ++n)
                CreateChannelTable(n);
            for (int t = m_tabBar->count() - 1; t <= count - 1; ++t) {
                m_tabBar->addTab(QStringLiteral("%1 %2").arg(CatalogueText("Monitor.Window")).arg(t + 1));
                m_windowTable->SetRowVisible(t, true);
            }
        } else {
            // Example, 4 to 1: tabs 4, 3 and 2 are removed and rows 3, 2 and 1 are hidden; the
            // channel tables themselves are kept.
            while (count + 1 < m_tabBar->count()) {
                const int last = m_tabBar->count() - 1;
                m_tabBar->removeTab(last);
                m_windowTable->SetRowVisible(last - 1, false);
            }
        }
    }
    // Windows 1 to count are reloaded from the current task.
    RefreshPlanTables(m_windowCount);
}

void CMonitorPlanWidget::RefreshPlanTables(int windowCount)
{
    if (windowCount > XMLTask::kMaxWindows)
        return;
    // Each table reads its own window number, so the count passed in only limits which tables are
    // reloaded.
    for (int n = 1; n <= windowCount && n <= m_tables.size(); ++n)
        m_tables.at(n - 1)->LoadWindow(m_task, windowCount);
}

void CMonitorPlanWidget::changeCurrentWnd(int index)
{
    if (index < 0)
        return;
    // Tab 0 shows the window table, and tab n shows channel table n.
    QWidget *next = index == 0 ? static_cast<QWidget *>(m_windowTable) : ChannelTable(index);
    if (!next)
        return;
    if (m_shownView) {
        // The old view is hidden and taken out of the layout. Adding a channel table to the centre
        // layout takes it out of its window row's detail area; CMyTableItem::showEvent puts it
        // back.
        m_shownView->hide();
        m_centerLayout->removeWidget(m_shownView);
    }
    m_shownView = next;
    m_centerLayout->addWidget(m_shownView);
    m_shownView->show();
    if (m_tabBar->currentIndex() != index) {
        // Blocked so that setCurrentIndex does not run this method again.
        const QSignalBlocker block(m_tabBar);
        m_tabBar->setCurrentIndex(index);
    }
}

void CMonitorPlanWidget::slot_tableWndShow(CMonitorPlanTable *table)
{
    // Each time a channel table is shown it is rebuilt from the task, which slot_updateTempTask
    // has kept current.
    if (table)
        table->LoadWindow(m_task, m_windowCount);
}

// ---------------------------------------------------------------- tasks

void CMonitorPlanWidget::newTaskCreated()
{
    m_isNew = true;
}

void CMonitorPlanWidget::changeCurrentTask(CMyListItem *item)
{
    // With no item, the form is reset for no task, the tables are cleared and the form is
    // disabled.
    if (!item) {
        LoadTask(true, nullptr);
        ClearPlanTables();
        setEnabled(false);
        return;
    }
    XMLTask *task = CMonitorTaskList::TaskOfItem(item);
    if (!task)
        return;
    // A task that is running cannot be edited; a change in that state is passed to every channel
    // table.
    const bool editable = !IsRunningName(QByteArray(task->GetName()));
    if (editable != m_editable) {
        m_editable = editable;
        RefreshAllPlanTable();
    }
    // An id of -1 marks a task that is not yet stored. After loading, the All windows tab is shown
    // with every row folded.
    LoadTask(task->GetId() == -1, task);
    changeCurrentWnd(0);
    m_windowTable->ShowRowDetails(false);
}

void CMonitorPlanWidget::LoadTask(bool isNew, XMLTask *task)
{
    setEnabled(true);
    m_task = task;
    m_isNew = isNew;
    int boxIndex = m_WndNumComboBox->currentIndex();
    if (isNew || !task) {
        m_windowCount = 1;
        m_TaskNameEdit->setText(CatalogueText("New MonitorTask"));
        m_TaskNameEdit->setEnabled(true);
        // A new task, or no task, starts with one window, the default name and an editable name
        // field.
        boxIndex = 0;
    } else {
        m_windowCount = task->GetWindowCount();
        m_TaskNameEdit->setText(QString::fromUtf8(task->GetName()));
        m_TaskNameEdit->setEnabled(false);
        const int match = m_WndNumComboBox->findText(QString::number(m_windowCount));
        // A window count the combo box does not list leaves its current item in place.
        if (match >= 0)
            boxIndex = match;
    }
    {
        // Blocked so that changeWndNum runs only once, by the call below.
        const QSignalBlocker block(m_WndNumComboBox);
        m_WndNumComboBox->setCurrentIndex(boxIndex);
    }
    // Always, so tabs and tables follow the task even when the box's item
    // did not change.
    changeWndNum(m_WndNumComboBox->currentText());
}

void CMonitorPlanWidget::RefreshAllPlanTable()
{
    for (CMonitorPlanTable *table : qAsConst(m_tables))
        table->editable = m_editable;
}

void CMonitorPlanWidget::onHourMinSpanEdited()
{
    // The 10-second floor applies only while hours and minutes are both 0; e.g. 0 h 0 min 5 s
    // becomes 10 s.
    if (m_hourSpin->value() > 0 || m_minSpin->value() > 0) {
        m_secSpin->setMinimum(0);
    } else {
        m_secSpin->setMinimum(10);
        if (m_secSpin->value() < 10)
            m_secSpin->setValue(10);
    }
}

void CMonitorPlanWidget::slot_updateTempTask()
{
    if (!m_task)
        return;
    // The window count is written first, then every table's rows.
    m_task->SetWindowCount(m_windowCount);
    FillTaskFromTables(m_task, m_windowCount);
}

bool CMonitorPlanWidget::FillTaskFromTables(XMLTask *task, int)
{
    if (!task)
        return false;
    CDataCenter *dc = CDataCenter::GetInstance();
    // Only windows that have a tab are written: i runs from 0 to tab count - 2.
    for (int i = 0; i < m_tabBar->count() - 1; ++i) {
        XMLWindow *window = task->GetWindow(i);
        CMonitorPlanTable *table = ChannelTable(i + 1);
        if (!window || !table)
            continue;
        window->ClearChannels();
        // The rows come out in index order. Texts: 0 device id, 1 name, 2 channel counted from 1,
        // 3 stay seconds, 4 stream cell; rows with fewer texts, or whose device is gone, are
        // skipped.
        for (CMyTableItem *row : qAsConst(table->Rows())) {
            const QStringList texts = row->Texts();
            if (texts.size() < 5)
                continue;
            const std::optional<DEVICE_INFO> device = dc->CopyDevice(texts.at(0).toInt());
            if (!device)
                continue;
            window->AddChannel(device->nID, texts.at(2).toInt() - 1, CMonitorPlanTable::StoredStream(texts.at(4)),
                               texts.at(3).toInt(), 0);
        }
    }
    return true;
}

void CMonitorPlanWidget::ClearPlanTables()
{
    // On the All windows tab, every window up to the count is cleared in both the tables and the
    // task; on a channel tab, only that table and its window are.
    if (m_shownView == m_windowTable) {
        for (int n = 1; n <= m_windowCount && n <= m_tables.size(); ++n) {
            m_tables.at(n - 1)->Clear();
            if (XMLWindow *window = m_task ? m_task->GetWindow(n - 1) : nullptr)
                window->ClearChannels();
        }
        return;
    }
    for (CMonitorPlanTable *table : qAsConst(m_tables)) {
        if (table != m_shownView)
            continue;
        table->Clear();
        if (XMLWindow *window = m_task ? m_task->GetWindow(table->windowNumber - 1) : nullptr)
            window->ClearChannels();
    }
}

bool CMonitorPlanWidget::SaveCurrentTask()
{
    const QString name = m_TaskNameEdit->text();
    // The checks run in this order: a valid name, a task, a name not already used (new tasks
    // only), then a task that is not running.
    if (!planpages::IsValidTaskName(name)) {
        planpages::Tell("Tip.Task name is empty or longer than 64!");
        return false;
    }
    if (!m_task)
        return false;
    const QByteArray utf8 = name.toUtf8();
    XMLMonitorScheme *scheme = CDataCenter::GetInstance()->GetMonitorScheme();
    if (m_isNew && scheme->HasTaskName(utf8.constData())) {
        planpages::Tell("Tip.This task has exits!");
        return false;
    }
    if (IsRunningName(utf8)) {
        planpages::Tell("Tip.Please first stop the task!");
        return false;
    }
    emit taskNameChanged(name);
    m_task->SetWindowCount(m_windowCount);
    // The task takes the name typed in the field, rebuilt as RenameTask does it.
    RenameTask(m_task, utf8);

    QString logKey;
    // An existing task is looked up by id; a new task, id -1, or an id the scheme no longer has,
    // is added as a new entry.
    XMLTask *stored = m_isNew || m_task->GetId() == -1 ? nullptr : scheme->FindTaskById(m_task->GetId());
    if (stored) {
        stored->CopyFrom(m_task);
        logKey = CatalogueText("Tip.Edit monitor task");
    } else {
        // New, or gone from the scheme meanwhile: stored under a new id.
        auto added = std::make_unique<XMLTask>(0, "", 0);
        added->CopyFrom(m_task);
        XMLTask *raw = added.get();
        // The unique_ptr keeps ownership until AddTask returns 0, so a failed add deletes the
        // copy.
        if (scheme->AddTask(raw) != 0) {
            planpages::Tell("Tip.Create task failed!");
            return false;
        }
        added.release();
        // The task takes the id the scheme assigned, so the next save finds it by id.
        m_task->SetId(raw->GetId());
        logKey = CatalogueText("Tip.Add new monitor task");
    }
    // The task counts as stored from here on, even if writing the file below fails.
    m_isNew = false;
    m_TaskNameEdit->setEnabled(false);
    if (scheme->SaveToFile() != 0) {
        planpages::Tell("Tip.The monitor plans could not be saved!");
        return false;
    }
    // Logged only after the file was written.
    planpages::PostOperationLog(logKey + QStringLiteral("[%1]").arg(name));
    return true;
}

void CMonitorPlanWidget::on_OKBtn_clicked()
{
    SaveCurrentTask();
}

void CMonitorPlanWidget::on_clearBtn_clicked()
{
    ClearPlanTables();
}

void CMonitorPlanWidget::on_saveAllBtn_clicked()
{
    // saveAll is emitted only after the current task has been saved.
    if (SaveCurrentTask())
        emit saveAll();
}
