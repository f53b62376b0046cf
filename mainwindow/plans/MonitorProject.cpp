/*
 * Runs monitoring plans that tour channels through the live video panes. The thread of
 * CProcessMonitorProject only keeps time: each interval it posts one queued RunQueuedStep. That
 * step runs in the thread that owns the object and holds m_mutex. It picks a project entry by time
 * of day, then opens each free pane's next tour channel once the current channel's stay has run
 * out. CProjectCommandHandler is the single global handler. It answers the runner's questions
 * about panes from the application context's window records and opens and closes video through the
 * real-play front. The runner's thread must have ended before the handler is deleted.
 */
#include "mainwindow/plans/MonitorProject.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenterTypes.h"
#include "core/util/ThreadJoin.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "mainwindow/MessageRoad.h"
#include "mainwindow/fronts/RealPlayHandle.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutexLocker>

// Info messages and above are on for this category.
Q_LOGGING_CATEGORY(lcMonitorPlan, "ovx.mainwindow.monitorplan", QtInfoMsg)

namespace {

// Set by Create and cleared by DestroyInstance.
CProjectCommandHandler *g_handler = nullptr;  // GUI thread only

QString KeyOf(int deviceId, int channel)
{
    // The key form that GetWindowChannelKey returns, so pane contents and tour channels compare as
    // strings.
    return QString::fromStdString(MakeChannelKey(deviceId, channel));
}

} // namespace

// --- CProcessMonitorProject

CProcessMonitorProject::CProcessMonitorProject(IMonitorProjectHandler *handler, std::shared_ptr<CClock> clock)
    : m_handler(handler), m_clock(clock ? std::move(clock) : CClock::System())
{
    // Without a given clock the system clock is used; a given clock sets both the pacing and the
    // times of day the plan sees.
    setObjectName(QStringLiteral("PlanRunner"));
}

CProcessMonitorProject::~CProcessMonitorProject()
{
    m_stop.Stop();
    // Its owner stops it first and deletes only a runner whose thread ended.
    if (!CCloseDown::Deadline(kThreadJoinTimeoutMs).Join(this, "plan runner"))
        qFatal("the plan runner is destroyed while its thread still runs: its owner did not stop it");
}

void CProcessMonitorProject::SetTask(const XMLTask *task, bool closeFirst)
{
    // The first task is cloned, later ones are copied into the held clone, and a null task drops
    // it. Every window's tour cursor is rewound. The first-step flag makes the next step close the
    // panes, when closeFirst asks for it, and reset each pane's timer.
    QMutexLocker l(&m_mutex);
    if (!task)
        m_task.reset();
    else if (m_task)
        m_task->CopyFrom(task);
    else
        m_task.reset(task->Clone());
    if (m_task)
        for (int i = 0; i < XMLTask::kMaxWindows; ++i)
            if (XMLWindow *w = m_task->GetWindow(i))
                w->ResetCursors();
    m_closeFirst = closeFirst;
    m_firstStep = true;
}

void CProcessMonitorProject::Start()
{
    m_paused = false;
    m_running = true;
    // While the thread runs only the flags change. Otherwise the stop signal is reset first,
    // because one left over from Stop would end the new thread at once.
    if (isRunning())
        return;
    m_stop.Reset();
    start(QThread::InheritPriority);
}

bool CProcessMonitorProject::Stop()
{
    // Clearing m_running first makes any step already queued do nothing.
    m_running = false;
    m_stop.Stop();
    // False when the thread did not end within the deadline; the plan state below is cleared
    // either way.
    const bool ended = CCloseDown::Deadline(kThreadJoinTimeoutMs).Join(this, "plan runner");
    QMutexLocker l(&m_mutex);
    // Runs while the task is still held, since ReleaseWindows finds the panes through ActiveTask.
    ReleaseWindows();
    m_task.reset();
    m_project.reset();
    m_projectTasks.clear();
    m_projectTask = nullptr;
    m_entry = -1;
    for (int i = 0; i < kLiveWindows; ++i) {
        m_switchTime[i] = 0;
        m_current[i] = nullptr;
    }
    m_paused = false;
    return ended;
}

void CProcessMonitorProject::SetProject(const XMLProject *project, const XMLMonitorScheme *scheme)
{
    QMutexLocker l(&m_mutex);
    m_projectTasks.clear();
    m_projectTask = nullptr;
    // Entry -1 makes the next step choose an entry afresh.
    m_entry = -1;
    m_project.reset(project ? project->Clone() : nullptr);
    if (!m_project || !scheme)
        return;
    // Each task id is cloned once from the scheme. An id the scheme lacks gets no map entry, so
    // choosing that item leaves no active task.
    for (const XMLItemTask *item : m_project->Items()) {
        if (!item || m_projectTasks.count(item->taskId))
            continue;
        if (const XMLTask *task = scheme->FindTaskById(item->taskId))
            m_projectTasks[item->taskId].reset(task->Clone());
    }
}

void CProcessMonitorProject::SetPaused(bool paused, bool closeWindows)
{
    {
        QMutexLocker l(&m_mutex);
        m_paused = paused;
        XMLTask *task = ActiveTask();
        // Panes are closed only on a resume that asks for it.
        if (!paused && closeWindows && task && m_handler)
            m_handler->CloseWindows(task->GetWindowCount());
    }
    Start();
}

void CProcessMonitorProject::ResetWindowStates()
{
    for (int i = 0; i < kLiveWindows; ++i)
        ResetWindowState(i);
}

void CProcessMonitorProject::ResetWindowState(int window)
{
    if (window < 0 || window >= kLiveWindows)
        return;
    m_switchTime[window] = 0;
    m_current[window] = nullptr;
}

// The entry whose begin time (minutes since midnight) was passed most recently, counting back over
// midnight; an exact match wins at once, and ties keep the earlier entry. For example, begins 480
// and 1320 at now 600 give ages 120 and 720, so 480 wins; at now 60 they give 1020 and 180, so
// 1320 wins.
int CProcessMonitorProject::ChooseEntry(const std::vector<XMLItemTask *> &entries, int nowMinutes)
{
    int chosen = -1;
    int best = 0;
    for (int i = 0; i < int(entries.size()); ++i) {
        if (!entries[i])
            continue;
        const int begin = entries[i]->beginTime;
        if (begin == nowMinutes)
            return i;
        const int age = begin < nowMinutes ? nowMinutes - begin : nowMinutes + 1440 - begin;
        if (chosen < 0 || age < best) {
            chosen = i;
            best = age;
        }
    }
    return chosen;
}

void CProcessMonitorProject::run()
{
    qint64 next = m_clock->NowMs();
    while (!m_stop.IsStopped()) {
        // exchange keeps at most one step pending: no step is queued while one is still waiting to
        // run.
        if (!m_stepQueued.exchange(true))
            QMetaObject::invokeMethod(this, "RunQueuedStep", Qt::QueuedConnection);
        next += kStepMs;
        const qint64 now = m_clock->NowMs();
        // When the clock has moved more than one interval past the target, the target restarts
        // from now, so only one step follows a stall.
        if (now > next + kStepMs)
            next = now;  // fell behind (a stalled clock or GUI): no burst of steps
        const qint64 wait = next - now;
        // A false return from WaitFor ends the loop.
        if (wait > 0 && !m_clock->WaitFor(int(wait), m_stop))
            break;
    }
}

void CProcessMonitorProject::RunQueuedStep()
{
    // Cleared before stepping, so the thread may queue the next step while this one runs.
    m_stepQueued = false;
    if (m_running)
        Step();
}

XMLTask *CProcessMonitorProject::ActiveTask() const
{
    // With a project, the task of the chosen entry, which is null until an entry is chosen;
    // otherwise the task from SetTask.
    return m_project ? m_projectTask : m_task.get();
}

void CProcessMonitorProject::Step()
{
    {
        QMutexLocker l(&m_mutex);
        if (!m_paused) {
            if (m_project)
                ChooseProjectEntry();
            if (ActiveTask())
                ApplyTaskStep();
        }
    }
    // Counted for every step, paused or not.
    ++m_steps;
}

void CProcessMonitorProject::ChooseProjectEntry()
{
    const QDateTime now = m_clock->Now();
    const int minutes = now.time().hour() * 60 + now.time().minute();
    const int chosen = ChooseEntry(m_project->Items(), minutes);
    // Nothing changes while the same entry stays chosen, or when no entry exists.
    if (chosen < 0 || chosen == m_entry)
        return;
    // The old task's panes are released before m_entry and m_projectTask change, because
    // ReleaseWindows works from the active task.
    ReleaseWindows();
    m_entry = chosen;
    ResetWindowStates();
    const auto it = m_projectTasks.find(m_project->Items()[chosen]->taskId);
    m_projectTask = it == m_projectTasks.end() ? nullptr : it->second.get();
    if (m_projectTask)
        for (int i = 0; i < XMLTask::kMaxWindows; ++i)
            if (XMLWindow *w = m_projectTask->GetWindow(i))
                w->ResetCursors();
    m_firstStep = true;
}

void CProcessMonitorProject::ApplyTaskStep()
{
    XMLTask *task = ActiveTask();
    if (!task || !m_handler)
        return;
    if (m_firstStep) {
        if (m_closeFirst)
            m_handler->CloseWindows(task->GetWindowCount());
        m_firstStep = false;
        ResetWindowStates();
    }
    const qint64 now = m_clock->NowSecs();
    // At most kLiveWindows panes, even when the task has more windows.
    const int count = qMin(task->GetWindowCount(), int(kLiveWindows));
    for (int i = 0; i < count; ++i) {
        // Panes in other use are left alone.
        if (m_handler->IsWindowBusy(i))
            continue;
        // A zeroed switch time gives a very large elapsed time, so a reset pane switches at once.
        // A clock earlier than the switch time wraps the unsigned value and has the same effect.
        const quint64 elapsed = quint64(now - m_switchTime[i]);
        const QString shown = m_handler->GetWindowChannelKey(i);
        quint64 stay = 0;
        // The stay is the channel's time span in seconds, taken as 0 when negative. It is 10
        // seconds while the pane shows nothing, so a failed open is tried again after 10 seconds.
        // With no current channel it is 0.
        if (m_current[i])
            stay = shown.isEmpty() ? 10 : quint64(qMax(0, m_current[i]->timeSpan));
        if (elapsed < stay)
            continue;
        XMLWindow *window = task->GetWindow(i);
        if (!window)
            continue;
        XMLChannel *next = window->NextTourChannel(1);
        if (!next)
            continue;
        // The same channel comes round again, as in a one-channel tour. An empty pane is reopened;
        // a pane showing that channel only restarts its timer; a pane showing something else is
        // left as it is.
        if (next == m_current[i]) {
            if (shown.isEmpty()) {
                m_handler->OpenChannel(*next, i);
                m_switchTime[i] = now;
            } else if (shown == KeyOf(next->id, next->no)) {
                m_switchTime[i] = now;
            }
            continue;
        }
        m_handler->OpenChannel(*next, i);
        m_current[i] = next;
        m_switchTime[i] = now;
    }
}

void CProcessMonitorProject::ReleaseWindows()
{
    XMLTask *task = ActiveTask();
    if (!task || !m_handler)
        return;
    const int count = qMin(task->GetWindowCount(), int(kLiveWindows));
    // In each free pane, every channel of that pane's window is released.
    for (int i = 0; i < count; ++i) {
        if (m_handler->IsWindowBusy(i))
            continue;
        XMLWindow *window = task->GetWindow(i);
        if (!window)
            continue;
        for (const XMLChannel *channel : window->Channels())
            if (channel)
                m_handler->ReleaseWindow(channel->id, channel->no, i);
    }
}

// --- CProjectCommandHandler

CProjectCommandHandler *CProjectCommandHandler::Instance()
{
    return g_handler;
}

CProjectCommandHandler *CProjectCommandHandler::Create(CAppContext *context, std::shared_ptr<CClock> clock)
{
    // Created only once; later calls return it and ignore their arguments.
    if (!g_handler)
        g_handler = new CProjectCommandHandler(context, nullptr, std::move(clock));
    return g_handler;
}

bool CProjectCommandHandler::DestroyInstance()
{
    if (!g_handler)
        return true;
    CProjectCommandHandler *handler = g_handler;
    // The global is cleared first, so Instance returns null from here on.
    g_handler = nullptr;
    if (!handler->Runner().Stop()) {
        // A runner whose thread still runs is kept alive rather than deleted, because its
        // destructor would abort.
        CCloseDown::KeepAlive(handler, "the plan runner");
        return false;
    }
    delete handler;
    return true;
}

CProjectCommandHandler::CProjectCommandHandler(CAppContext *context, CRealPlayHandle *front,
                                               std::shared_ptr<CClock> clock)
    : m_context(context), m_front(front), m_runner(this, std::move(clock))
{
}

CProjectCommandHandler::~CProjectCommandHandler() = default;

CRealPlayHandle *CProjectCommandHandler::Front() const
{
    // A front given at construction wins over the real-play singleton; Create passes none.
    return m_front ? m_front : CRealPlayHandle::Instance();
}

bool CProjectCommandHandler::IsWindowBusy(int window)
{
    const CPlayWndInfo *wnd = m_context && window >= 0 && window < CAppContext::LIVE_WINDOWS
                                  ? m_context->GetWindow(window) : nullptr;
    // A pane without a record counts as busy, so the plan never touches it.
    if (!wnd)
        return true;
    // Free means state 0, or state 1 with the pane opened by a plan.
    return !(wnd->nState == 0 || (wnd->nState == 1 && wnd->nOpenPurpose == VIDEO_WINDOW_PLAN));
}

int CProjectCommandHandler::CloseWindows(int count)
{
    // Closes panes 0 to count-1, capped at LIVE_WINDOWS; with no front nothing happens, and the
    // result is 0 either way.
    if (CRealPlayHandle *front = Front())
        for (int i = 0; i < count && i < CAppContext::LIVE_WINDOWS; ++i)
            front->CloseVideo(i, 1);
    return 0;
}

QString CProjectCommandHandler::GetWindowChannelKey(int window)
{
    const CPlayWndInfo *wnd = m_context && window >= 0 && window < CAppContext::LIVE_WINDOWS
                                  ? m_context->GetWindow(window) : nullptr;
    // An emptied record (device 0) shows nothing: its key is empty like that
    // of a pane without a record, so a one-channel tour opens it again.
    if (!wnd || wnd->nDeviceId == 0)
        return QString();
    return KeyOf(wnd->nDeviceId, wnd->nChannel);
}

int CProjectCommandHandler::OpenChannel(const XMLChannel &channel, int window)
{
    const CPlayWndInfo *wnd = m_context && window >= 0 && window < CAppContext::LIVE_WINDOWS
                                  ? m_context->GetWindow(window) : nullptr;
    if (!wnd)
        return -1;
    // A pane already showing this channel gets no new open.
    if (wnd->IsShowing(channel.id, channel.no))
        return 0;
    if (CRealPlayHandle *front = Front())
        // A plan names the main stream 0 and the sub stream 1; an open names
        // them by their stream types, 1 and 2.
        front->OpenVideo(channel.id, channel.no, channel.subStream != 0 ? 2 : 1, wnd->nwndNo, VIDEO_WINDOW_PLAN);
    return 0;
}

// Ignores its arguments and always returns 0.
int CProjectCommandHandler::Reserved(int, int, int)
{
    return 0;
}

int CProjectCommandHandler::ReleaseWindow(int deviceId, int channel, int window)
{
    const CPlayWndInfo *wnd = m_context && window >= 0 && window < CAppContext::LIVE_WINDOWS
                                  ? m_context->GetWindow(window) : nullptr;
    // A pane opened for another purpose that shows this same channel is kept; any other pane is
    // closed.
    if (wnd && wnd->nState == 1 && wnd->nOpenPurpose != VIDEO_WINDOW_PLAN
        && wnd->IsShowing(deviceId, channel))
        return 0;
    if (CRealPlayHandle *front = Front())
        front->CloseVideo(window, 1);
    return 0;
}
