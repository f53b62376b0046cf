/*
 * Keeps a queue of file downloads, with one row widget per task, and starts them through the
 * playback front. AddTask stores each task in m_tasks under a program-wide id and adds a
 * CDownloadListItem whose data holds that id, which links row and task. While any task waits or
 * runs, a timer polls the clock; each tick first fails a start that got no answer in time, then
 * starts the first waiting row that may go (unless IsBusy) or writes why each row waits. Progress
 * and state replies reach a row only through RunningTask, matched by transfer id, so replies for a
 * transfer that no longer runs are dropped. Rows offer stop, resume from the beginning and
 * removal, and removal stops a running transfer first.
 */
#include "playback/DownloadList.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/language/FileFaults.h"
#include "core/util/Utility.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "devicelayer/sessions/LiveFileNames.h"
#include "devicelayer/sessions/PlaybackStore.h"
#include "mainwindow/fronts/PlaybackHandle.h"
#include "playback/RecordSearchTree.h"
#include "playback/SearchPanelParts.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>

// Info is the lowest level shown by default, so the debug line about dropped replies appears only
// when the category is enabled for debug.
Q_LOGGING_CATEGORY(lcDownloadList, "ovx.playback.downloads", QtInfoMsg)

namespace {

// Task ids of every download list of the program; the first is 1.
std::atomic<int> g_taskCounter{0};

// Real-time pause between two looks at the clock while the queue has a
// waiting or running task; with none the list sets no timer at all.
constexpr int kPollMs = 100;
constexpr int kRowHeight = 70;
// AddTask accepts only tasks of this type.
constexpr int kTaskTypeFile = 2;

const char kToolStyle[] = "QToolButton{border:0px;}\nQToolButton:hover{border:1px solid #cccccc;border-radius:3px;}\n"
                          "QToolButton:pressed{border:1px inset #cccccc;border-radius:3px;}";

// Local time, as the search panels write their span.
QString FieldTime(uint32_t time)
{
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

} // namespace

// --- row

CDownloadListItem::CDownloadListItem(CAppContext *context, QWidget *parent)
    : CMyListItem(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("CDownloadListItem"));
    setFixedHeight(kRowHeight);
    setCheckable(false);
    if (m_ctx)
        setStyleSheet(m_ctx->GetStyleValue(QStringLiteral("/MultiView/download_item"), QStringLiteral("OEMStyle.conf")));
    auto icon = [this](const char *name) {
        return m_ctx ? m_ctx->GetIconPath(QString::fromLatin1(name), QStringLiteral("MainWnd")) : QString();
    };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(2);
    auto *top = new QHBoxLayout;
    m_lbIcon = new QLabel(this);
    m_lbIcon->setFixedSize(20, 20);
    m_lbIcon->setPixmap(QPixmap(icon("camera_gray")));
    m_lbCamera = new QLabel(this);
    m_lbCamera->setTextFormat(Qt::PlainText);
    m_lbCamera->setObjectName(QStringLiteral("m_lbCamera"));
    m_lbCamera->setFont(QFont(QStringLiteral("Arial"), 10, QFont::Bold));
    m_btnStop = new QToolButton(this);
    m_btnStop->setObjectName(QStringLiteral("m_btnStop"));
    m_btnStop->setFixedSize(20, 20);
    m_btnStop->setCheckable(true);
    m_btnStop->setIcon(QIcon(icon("stop")));
    m_btnStop->setStyleSheet(QString::fromLatin1(kToolStyle));
    // Stays disabled until SetData reports a running or stopped state, so a waiting, done or
    // failed row cannot be paused.
    m_btnStop->setEnabled(false);
    m_btnDelete = new QToolButton(this);
    m_btnDelete->setObjectName(QStringLiteral("m_btnDelete"));
    m_btnDelete->setFixedSize(20, 20);
    m_btnDelete->setIcon(QIcon(icon("close_gray")));
    m_btnDelete->setStyleSheet(QString::fromLatin1(kToolStyle));
    // The delete button has no clicked connection; eventFilter catches its left press instead.
    m_btnDelete->installEventFilter(this);
    top->addWidget(m_lbIcon);
    top->addWidget(m_lbCamera, 1);
    top->addWidget(m_btnStop);
    top->addWidget(m_btnDelete);
    column->addLayout(top);
    auto *times = new QHBoxLayout;
    QFont small = font();
    small.setPointSize(9);
    m_lbSartTime = new QLabel(this);
    m_lbSartTime->setFont(small);
    m_lbTo = new QLabel(QStringLiteral(" -  "), this);
    m_lbTo->setFont(small);
    m_lbTo->setMaximumWidth(15);
    m_lbEndTime = new QLabel(this);
    m_lbEndTime->setFont(small);
    times->addWidget(m_lbSartTime);
    times->addWidget(m_lbTo);
    times->addWidget(m_lbEndTime, 1);
    column->addLayout(times);
    auto *progress = new QHBoxLayout;
    m_lbComplete = new QLabel(CatalogueText("Playback.Has Completed:"), this);
    m_lbPercentage = new QLabel(this);
    m_lbPercentage->setObjectName(QStringLiteral("m_lbPercentage"));
    m_lbPercentage->setTextFormat(Qt::PlainText);  // a reason may name a folder
    progress->addWidget(m_lbComplete);
    progress->addWidget(m_lbPercentage, 1);
    column->addLayout(progress);
    m_ProgressBar = new QProgressBar(this);
    // The bar runs in per mille, which lets the percentage show one decimal.
    m_ProgressBar->setRange(0, 1000);
    m_ProgressBar->setValue(0);
    m_ProgressBar->setTextVisible(false);
    m_ProgressBar->setMaximumHeight(4);
    m_ProgressBar->setStyleSheet(QStringLiteral(" QProgressBar {\n     border: 0px solid grey;\n }\n\n QProgressBar::chunk {\n"
                                                "     background-color:rgb(0,190,0);\n     width: 5px;\n }"));
    column->addWidget(m_ProgressBar);
    connect(m_btnStop, &QToolButton::clicked, this, &CDownloadListItem::OnStopClicked);
}

void CDownloadListItem::SetData(int role, const QVariant &value)
{
    if (role == DOWNLOAD_ROLE_STATE) {
        const int state = value.toInt();
        m_btnStop->setEnabled(state == DOWNLOAD_RUNNING || state == DOWNLOAD_STOPPED);
    }
    CMyListItem::SetData(role, value);
}

void CDownloadListItem::SetCamera(const QString &text) { m_lbCamera->setText(text); }
void CDownloadListItem::SetStartTime(const QString &text) { m_lbSartTime->setText(text); }
void CDownloadListItem::SetEndTime(const QString &text) { m_lbEndTime->setText(text); }
QString CDownloadListItem::Camera() const { return m_lbCamera->text(); }
QString CDownloadListItem::StartTime() const { return m_lbSartTime->text(); }
QString CDownloadListItem::EndTime() const { return m_lbEndTime->text(); }
QString CDownloadListItem::StatusText() const { return m_lbPercentage->text(); }
int CDownloadListItem::Progress() const { return m_ProgressBar->value(); }

void CDownloadListItem::SetProgress(int value)
{
    // Values of 10000 and above count as finished, and all others are clamped: 523 shows 52.3%,
    // 1000 shows 100%, and -5 shows 0%.
    const int perMille = qBound(0, value >= 10000 ? 1000 : value, 1000);
    m_ProgressBar->setValue(perMille);
    SetStatus(QStringLiteral("%1%").arg(QString::number(perMille / 10.0)));
}

void CDownloadListItem::SetStatus(const QString &text)
{
    m_lbPercentage->setText(text);
    // "Completed:" heads a percentage only, not a state or what a task waits for.
    m_lbComplete->setHidden(!text.endsWith(QLatin1Char('%')));
    // Only an exact 100% status fills the bar, whatever value it held before, as when FlushStatus
    // reports done.
    if (text == QLatin1String("100%"))
        m_ProgressBar->setValue(m_ProgressBar->maximum());
}

void CDownloadListItem::OnStopClicked(bool checked)
{
    // checked means paused, so the block icon shows while stopped and the stop icon while running.
    const QString icon = m_ctx ? m_ctx->GetIconPath(checked ? QStringLiteral("block") : QStringLiteral("stop"),
                                                    QStringLiteral("MainWnd"))
                               : QString();
    m_btnStop->setIcon(QIcon(icon));
    // Both signals go out, but AddRow connects only pause, whose flag is false on resume.
    emit pause(checked, this);
    emit start(!checked, this);
}

bool CDownloadListItem::eventFilter(QObject *watched, QEvent *event)
{
    // The press is consumed, so the button does no click of its own; remove reaches
    // slot_itemRemoved, which deletes the row in a later step.
    if (watched == m_btnDelete && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        emit remove(this);
        return true;
    }
    return CMyListItem::eventFilter(watched, event);
}

// The plain tool button's drawing and mouse handling, not the list entry's.
void CDownloadListItem::paintEvent(QPaintEvent *e) { QToolButton::paintEvent(e); }
void CDownloadListItem::mousePressEvent(QMouseEvent *e) { QToolButton::mousePressEvent(e); }
void CDownloadListItem::mouseMoveEvent(QMouseEvent *e) { QToolButton::mouseMoveEvent(e); }
void CDownloadListItem::mouseReleaseEvent(QMouseEvent *e) { QToolButton::mouseReleaseEvent(e); }
void CDownloadListItem::resizeEvent(QResizeEvent *e) { QToolButton::resizeEvent(e); }

// --- list

CDownloadList::CDownloadList(const DOWNLOAD_LIST_SERVICES &services, QWidget *parent)
    : CMyCtrlList(parent), m_services(services), m_clock(services.clock ? services.clock : CClock::System())
{
    setObjectName(QStringLiteral("CDownloadList"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // EmitDownloadPos reaches slot_DownLoadPose through this connection; under Qt's automatic
    // connection, an emit from another thread is queued to this object's thread.
    connect(this, &CDownloadList::sig_downLoadPose, this, &CDownloadList::slot_DownLoadPose);
}

CDownloadList::~CDownloadList()
{
    if (m_timerId)
        killTimer(m_timerId);
}

CPlaybackHandle *CDownloadList::Front() const
{
    return m_services.front ? m_services.front() : CPlaybackHandle::Instance();
}

void CDownloadList::timerEvent(QTimerEvent *event)
{
    // Only this list's own poll timer drives ticks.
    if (event->timerId() != m_timerId)
        return;
    const qint64 now = m_clock->NowMs();
    // The poll fires every kPollMs of real time, but a tick runs only once kTickMs has passed on
    // m_clock, so an injected clock decides when ticks happen. The next tick counts from now, not
    // from the missed due time.
    if (now < m_nextTickMs)
        return;
    m_nextTickMs = now + kTickMs;
    Tick();
}

bool CDownloadList::HasWork() const
{
    for (const auto &entry : m_tasks)
        if (entry.second->nState == DOWNLOAD_WAITING || entry.second->nState == DOWNLOAD_RUNNING)
            return true;
    return false;
}

void CDownloadList::UpdateTicking()
{
    const bool work = HasWork();
    // The timer runs only while HasWork holds; SetState, AddTask and RemoveRow call this after
    // each change.
    if (work && m_timerId == 0) {
        // The first tick a whole tick after the wake, as if it had run all along.
        m_nextTickMs = m_clock->NowMs() + kTickMs;
        m_timerId = startTimer(kPollMs);
    } else if (!work && m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

bool CDownloadList::AddTask(std::unique_ptr<DOWNLOAD_TASK_INFO> task)
{
    // Only tasks in file mode of type kTaskTypeFile with at least one file are queued; later code
    // reads files.front() without checking.
    if (!task || task->byFile != 1 || task->nTaskType != kTaskTypeFile || task->files.empty())
        return false;
    DEVICE_INFO device;
    // The device must be known, because its name labels the row.
    if (!CDataCenter::GetInstance()->CopyDevice(task->nDeviceId, &device))
        return false;
    // Pre-incrementing the shared counter gives ids from 1 that are unique across all lists,
    // leaving 0 to mean no row in TaskIdAt.
    const int id = ++g_taskCounter;
    task->nState = DOWNLOAD_WAITING;
    // The row is built from *task before ownership moves into m_tasks.
    AddRow(id, *task, DeviceDisplayName(device));
    m_tasks[id] = std::move(task);
    UpdateTicking();
    return true;
}

void CDownloadList::AddRow(int taskId, const DOWNLOAD_TASK_INFO &task, const QString &deviceName)
{
    auto *item = new CDownloadListItem(m_services.context);
    // Channels are shown counting from 1, so channel 0 appears as :1.
    item->SetCamera(QStringLiteral("%1:%2").arg(deviceName).arg(task.nChannel + 1));
    item->SetStartTime(FieldTime(task.files.front().tmStart));
    item->SetEndTime(FieldTime(task.files.front().tmEnd));
    // The task id in the row's data is how TaskOf finds the task again.
    item->SetData(DOWNLOAD_ROLE_TASK, taskId);
    item->SetStatus(CatalogueText("Playback.Waiting"));
    item->SetData(DOWNLOAD_ROLE_STATE, DOWNLOAD_WAITING);
    AddItem(item);
    connect(item, &CDownloadListItem::pause, this, &CDownloadList::slot_itemPause);
    connect(item, &CDownloadListItem::remove, this, &CDownloadList::slot_itemRemoved);
}

const DOWNLOAD_TASK_INFO *CDownloadList::Task(int taskId) const
{
    const auto it = m_tasks.find(taskId);
    return it == m_tasks.end() ? nullptr : it->second.get();
}

int CDownloadList::TaskIdAt(int row) const
{
    CMyListItem *item = ItemAt(row);
    return item ? item->Data(DOWNLOAD_ROLE_TASK).toInt() : 0;
}

CDownloadListItem *CDownloadList::Row(int row) const
{
    return qobject_cast<CDownloadListItem *>(ItemAt(row));
}

DOWNLOAD_TASK_INFO *CDownloadList::TaskOf(CDownloadListItem *item) const
{
    if (!item)
        return nullptr;
    const auto it = m_tasks.find(item->Data(DOWNLOAD_ROLE_TASK).toInt());
    return it == m_tasks.end() ? nullptr : it->second.get();
}

void CDownloadList::SetState(CDownloadListItem *item, DOWNLOAD_TASK_INFO *task, int state)
{
    // Task, row and timer change together, so the stop button and the polling follow the state.
    task->nState = state;
    item->SetData(DOWNLOAD_ROLE_STATE, state);
    UpdateTicking();
}

QString CDownloadList::FileName(const DOWNLOAD_TASK_INFO &task, int vendor, const QString &deviceName, int recordType)
{
    const RECORD_FILE_INFO &file = task.files.front();
    // The name comes from the first file's start time; a picture keeps the name up to its last dot
    // and ends in .jpg.
    QString name = MakeRecordFileName(vendor, deviceName, task.nChannel, recordType,
                                      QDateTime::fromSecsSinceEpoch(file.tmStart));
    if (file.byPicture)
        name = name.left(name.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".jpg");
    return name;
}

// --- starting

QString CDownloadList::WaitReason(const DOWNLOAD_TASK_INFO &task) const
{
    DEVICE_INFO device;
    // A device that is unknown or has a login handle of 0 counts as offline.
    if (!CDataCenter::GetInstance()->CopyDevice(task.nDeviceId, &device) || device.lLoginHandle == 0)
        return CatalogueText("Playback.Waiting offline");
    // The module runs one task per device channel: a pane that plays the
    // channel from the device keeps it, whatever the other panes play.
    if (m_services.context)
        if (CPlayWndInfo *wnd = m_services.context->FindPlaybackWindow(task.nDeviceId, task.nChannel, 2))
            return CatalogueText("Playback.Waiting played").arg(wnd->nwndNo + 1);
    // An empty reason means the task may start now.
    return QString();
}

void CDownloadList::Tick()
{
    // Runs first, so a timed-out start is failed before the loop looks for the next task.
    EndUnansweredStart();
    // Every waiting row says why it waits; the first that can start starts
    // unless a transfer runs.
    for (int row = 0; row < Count(); ++row) {
        CDownloadListItem *item = Row(row);
        DOWNLOAD_TASK_INFO *task = TaskOf(item);
        if (!task || task->nState != DOWNLOAD_WAITING)
            continue;
        const QString reason = WaitReason(*task);
        // A row that started skips the status line; a row that StartRow failed keeps its failure
        // text, because the state check below no longer matches.
        if (reason.isEmpty() && !IsBusy() && StartRow(row, item, task))
            continue;
        // Still waiting, for example while a transfer runs or when no front exists, so the row
        // shows its reason or plain waiting.
        if (task->nState == DOWNLOAD_WAITING)
            item->SetStatus(reason.isEmpty() ? CatalogueText("Playback.Waiting") : reason);
    }
}

bool CDownloadList::StartRow(int row, CDownloadListItem *item, DOWNLOAD_TASK_INFO *task)
{
    DEVICE_INFO device;
    CDataCenter::GetInstance()->CopyDevice(task->nDeviceId, &device);
    STORAGE_CONFIG storage;
    CDataCenter::GetInstance()->GetStorageConfig(&storage);
    const QString folder = storage.strRemoteRecordPath;
    const QString name = FileName(*task, device.nDevFac, DeviceDisplayName(device), storage.nRecordType);
    const QString path = QDir(folder).filePath(name);
    // What could never be written fails at once, nothing posted.
    if (folder.trimmed().isEmpty()) {
        Fail(item, task, CatalogueText("Playback.Download no folder"));
        return false;
    }
    // The limit is measured in UTF-8 bytes, not characters.
    if (path.toUtf8().size() > kMaxPathBytes) {
        Fail(item, task, CatalogueText("Playback.Download path too long").arg(kMaxPathBytes));
        return false;
    }
    CPlaybackHandle *front = Front();
    // Without a front, the task stays waiting and is tried again on the next tick.
    if (!front)
        return false;
    // The folder is created first, so FolderFaultText judges it as it now stands.
    QDir().mkpath(folder);
    const QString folderFault = FolderFaultText(folder);
    if (!folderFault.isEmpty()) {
        Fail(item, task, folderFault);
        return false;
    }
    Series_Play_Info_t transfer;
    transfer.files = task->files;
    transfer.nDeviceId = task->nDeviceId;
    transfer.nChannel = task->nChannel;
    transfer.bDownload = task->files.front().byPicture != 0;
    // The bound is read before the start goes out: the settings lock is not
    // held across the post.
    m_startWaitMs = CDataCenter::GetInstance()->GlobalWaitMs(QString::fromLatin1(kStartWaitSetting),
                                                             kDefaultStartWaitSecs, kMaxStartWaitSecs);
    unsigned id = 0;
    const bool sent = front->StartFileDownload(transfer, path, &id);
    // The transfer id is kept even when sending fails.
    task->nTransferId = int(id);
    // m_lastPath lets FlushStatus explain a later failure reply with FileFaultText on this path.
    m_lastPath = path;
    if (!sent) {
        Fail(item, task, CatalogueText("Playback.Download not sent"));
        return false;
    }
    SetState(item, task, DOWNLOAD_RUNNING);
    m_nRunningRow = row;
    // A position or a running state cancels this deadline; otherwise EndUnansweredStart fails the
    // task once the deadline passes.
    m_startDeadlineMs = m_clock->NowMs() + m_startWaitMs;
    return true;
}

DOWNLOAD_TASK_INFO *CDownloadList::RunningTask(CDownloadListItem **item) const
{
    // -1 means no running row; a row that has left the running state also gives nullptr.
    if (m_nRunningRow < 0)
        return nullptr;
    CDownloadListItem *row = Row(m_nRunningRow);
    DOWNLOAD_TASK_INFO *task = TaskOf(row);
    if (!task || task->nState != DOWNLOAD_RUNNING)
        return nullptr;
    if (item)
        *item = row;
    return task;
}

void CDownloadList::ClearRunning()
{
    m_nRunningRow = -1;
    m_startDeadlineMs = 0;
}

void CDownloadList::Fail(CDownloadListItem *item, DOWNLOAD_TASK_INFO *task, const QString &reason)
{
    SetState(item, task, DOWNLOAD_FAILED);
    item->SetStatus(FailedText(reason));
}

void CDownloadList::EndUnansweredStart()
{
    // A deadline of 0 means no start is awaiting its answer.
    if (m_startDeadlineMs == 0 || m_clock->NowMs() < m_startDeadlineMs)
        return;
    CDownloadListItem *item = nullptr;
    DOWNLOAD_TASK_INFO *task = RunningTask(&item);
    // The running row went away or changed state, so only the bookkeeping is cleared.
    if (!task) {
        ClearRunning();
        return;
    }
    qCInfo(lcDownloadList) << "the start of transfer" << task->nTransferId << "was not answered within"
                           << m_startWaitMs << "ms";
    ClearRunning();
    // The wait is shown in whole seconds: 15500 ms shows as 15.
    Fail(item, task, CatalogueText("Playback.Download no answer").arg(m_startWaitMs / 1000));
    // Should the module start it after all, the stop behind the start ends it.
    if (CPlaybackHandle *front = Front())
        front->StopFileDownload(unsigned(task->nTransferId));
}

// --- progress and states

void CDownloadList::EmitDownloadPos(unsigned long transferId, int position)
{
    emit sig_downLoadPose(ulong(transferId), position);
}

void CDownloadList::slot_DownLoadPose(ulong lPlayID, int nPose)
{
    CDownloadListItem *item = nullptr;
    DOWNLOAD_TASK_INFO *task = RunningTask(&item);
    if (!task || ulong(task->nTransferId) != lPlayID)
        return;
    // Any position for the running transfer cancels the start deadline, even one ignored below.
    m_startDeadlineMs = 0;  // a position shows that the transfer started
    // Positions below PLAYBACK_POSITION_FINISHED are progress, exactly that value completes the
    // task, and any other value changes nothing more.
    if (nPose >= 0 && nPose < PLAYBACK_POSITION_FINISHED) {
        item->SetProgress(nPose);
    } else if (nPose == PLAYBACK_POSITION_FINISHED) {
        item->SetProgress(nPose);
        // Fills the bar whatever SetProgress made of the finished value.
        item->SetStatus(QStringLiteral("100%"));
        ClearRunning();
        SetState(item, task, DOWNLOAD_DONE);
        // The finished transfer is stopped so the front releases it.
        if (CPlaybackHandle *front = Front())
            front->StopFileDownload(unsigned(task->nTransferId));
    }
}

QString CDownloadList::FailedText(const QString &reason)
{
    return reason.isEmpty() ? CatalogueText("Playback.Failed") : CatalogueText("Playback.Failed reason").arg(reason);
}

void CDownloadList::FlushStatus(unsigned long transferId, int state, const QString &text)
{
    // A reply of a transfer that no longer runs (stopped, removed or given
    // up before its answer came) must not touch the one that runs now.
    CDownloadListItem *item = nullptr;
    DOWNLOAD_TASK_INFO *task = RunningTask(&item);
    if (!task || ulong(task->nTransferId) != transferId) {
        qCDebug(lcDownloadList) << "state" << state << "of transfer" << transferId << "dropped: it does not run";
        return;
    }
    // A running report only confirms the start; the progress text stays as it is.
    if (state == DOWNLOAD_RUNNING) {
        m_startDeadlineMs = 0;  // answered; the text stays
        return;
    }
    // Any other state ends the running task before the row changes, so the next tick may start
    // another.
    ClearRunning();
    SetState(item, task, state);
    switch (state) {
    case DOWNLOAD_WAITING: item->SetStatus(CatalogueText("Playback.Waiting")); break;
    case DOWNLOAD_STOPPED: item->SetStatus(CatalogueText("Playback.Stop")); break;
    case DOWNLOAD_DONE: item->SetStatus(QStringLiteral("100%")); break;
    case DOWNLOAD_FAILED: {
        // A fault found at m_lastPath, the path of the latest start, replaces the reply's own
        // text.
        const QString fault = FileFaultText(m_lastPath);
        if (!fault.isEmpty())
            qCInfo(lcDownloadList) << "transfer" << transferId << "failed (" << text << "):" << fault;
        item->SetStatus(FailedText(fault.isEmpty() ? text : fault));
        break;
    }
    default: break;
    }
}

// --- stop, resume, remove

void CDownloadList::StopRunning(CDownloadListItem *item, DOWNLOAD_TASK_INFO *task)
{
    // A task that was never started has no transfer to stop; its button is disabled while it waits
    // anyway.
    if (task->nTransferId == 0)
        return;
    // The running bookkeeping is cleared only when this task is the running one.
    if (RunningTask(nullptr) == task)
        ClearRunning();
    SetState(item, task, DOWNLOAD_STOPPED);
    if (CPlaybackHandle *front = Front())
        front->StopFileDownload(unsigned(task->nTransferId));
}

void CDownloadList::slot_itemPause(bool bPaused, CDownloadListItem *pItem)
{
    DOWNLOAD_TASK_INFO *task = TaskOf(pItem);
    if (!task)
        return;
    // Resume puts the task back in the queue, and Tick starts it again through StartRow.
    if (!bPaused) {
        // The transfer starts again from the beginning: the row says so
        // instead of keeping the stopped transfer's figure.
        SetState(pItem, task, DOWNLOAD_WAITING);
        pItem->SetProgress(0);
        pItem->SetStatus(CatalogueText("Playback.Waiting"));
        return;
    }
    StopRunning(pItem, task);
}

void CDownloadList::slot_itemRemoved(CDownloadListItem *pItem)
{
    DOWNLOAD_TASK_INFO *task = TaskOf(pItem);
    // A running task is stopped first, so the front ends its transfer before the row goes.
    if (task && task->nState == DOWNLOAD_RUNNING)
        StopRunning(pItem, task);
    // The row goes in a step of its own, after the button's press is over.
    QPointer<CDownloadListItem> item(pItem);
    QMetaObject::invokeMethod(this, [this, item] {
        // The QPointer becomes null if the row was deleted in between, and RemoveRow is then
        // skipped.
        if (item)
            RemoveRow(item);
    }, Qt::QueuedConnection);
}

void CDownloadList::RemoveRow(CDownloadListItem *item)
{
    // Gives -1 for a row no longer in the list, for example one removed by an earlier queued call.
    const int row = IndexOf(item);
    if (row < 0)
        return;
    m_tasks.erase(item->Data(DOWNLOAD_ROLE_TASK).toInt());
    RemoveItemAt(row);
    // Rows below a removed one move up: with row 3 running and row 1 removed, the running row
    // becomes 2.
    if (m_nRunningRow == row)
        ClearRunning();
    else if (m_nRunningRow > row)
        --m_nRunningRow;
    // The timer stops once no waiting or running task is left.
    UpdateTicking();
}
