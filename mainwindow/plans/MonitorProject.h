#pragma once
// The monitor-plan runner: shows, in live pane i, the channels of the task's
// window i one after the other, each for its stay time, starting over after
// the last; optionally follows a project's day schedule of tasks.
//
// CProcessMonitorProject's thread only paces: once a clock second it queues
// one step to the GUI thread (coalesced: at most one step waits), where the
// step chooses the project entry and advances the windows through the
// handler (IMonitorProjectHandler). So every window action and every read of
// a window record runs on the GUI thread, and Stop (GUI thread) never waits
// on it: it ends the pacing thread, which only sleeps on the clock.
// CProjectCommandHandler carries the actions out through the live-video
// front.
//
// The runner owns copies: of the task (SetTask) and of the project with the
// tasks its entries name (SetProject), so editing plans while a tour runs
// changes nothing in it.
//
// Threads: every operation on the GUI thread; the pacing thread reads the
// clock and the stop flag only. m_mutex keeps a step and a pause change
// apart.

#include "core/util/Clock.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class CAppContext;
class CRealPlayHandle;
class XMLChannel;
class XMLItemTask;
class XMLMonitorScheme;
class XMLProject;
class XMLTask;

class IMonitorProjectHandler
{
public:
    virtual ~IMonitorProjectHandler() = default;
    // True when the runner must leave the live pane alone.
    virtual bool IsWindowBusy(int window) = 0;
    virtual int CloseWindows(int count) = 0;
    // "device:channel" of what the pane's record holds; empty without a
    // record and for an emptied one.
    virtual QString GetWindowChannelKey(int window) = 0;
    virtual int OpenChannel(const XMLChannel &channel, int window) = 0;
    virtual int Reserved(int a, int b, int c) = 0;
    virtual int ReleaseWindow(int deviceId, int channel, int window) = 0;
};

class CProcessMonitorProject : public QThread
{
    Q_OBJECT
public:
    static constexpr int kStepMs = 1000;
    static constexpr int kLiveWindows = 64;

    CProcessMonitorProject(IMonitorProjectHandler *handler, std::shared_ptr<CClock> clock = CClock::System());
    ~CProcessMonitorProject() override;

    // Takes a copy of the task; the first step closes the task's panes first
    // when closeFirst is set.
    void SetTask(const XMLTask *task, bool closeFirst);
    // Starts pacing (nothing while it runs).
    void Start();
    // Ends pacing (joined within the thread-join bound, or the
    // close-down's deadline), releases the task's panes, forgets task and
    // project, clears the paused flag. False when the thread still runs.
    bool Stop();
    // Takes a copy of the project and of the scheme's tasks its entries
    // name; forgets the entry in force.
    void SetProject(const XMLProject *project, const XMLMonitorScheme *scheme);
    void SetPaused(bool paused, bool closeWindows);
    void ResetWindowStates();
    void ResetWindowState(int window);

    bool HasTask() const { return m_task != nullptr; }
    // Steps carried out so far (a marker for tests).
    int StepCount() const { return m_steps.load(); }

    // The entry in force at `nowMinutes` (minutes of the day): the one that
    // began last (an entry later in the day began yesterday); equal ages keep
    // the earlier entry. -1 for none.
    static int ChooseEntry(const std::vector<XMLItemTask *> &entries, int nowMinutes);

    // One step (GUI thread).
    void Step();

protected:
    void run() override;

private:
    void ChooseProjectEntry();
    void ApplyTaskStep();
    void ReleaseWindows();
    XMLTask *ActiveTask() const;
    Q_INVOKABLE void RunQueuedStep();

    IMonitorProjectHandler *const m_handler;
    const std::shared_ptr<CClock> m_clock;
    CStopFlag m_stop;
    std::atomic<bool> m_stepQueued{false};
    std::atomic<int> m_steps{0};
    bool m_running = false;  // GUI thread: steps are carried out

    QMutex m_mutex;
    std::unique_ptr<XMLTask> m_task;     // task set by SetTask
    std::unique_ptr<XMLProject> m_project;
    std::map<int, std::unique_ptr<XMLTask>> m_projectTasks;
    int m_entry = -1;                    // index of the project entry in force
    XMLTask *m_projectTask = nullptr;    // task of the entry in force (in m_projectTasks)
    qint64 m_switchTime[kLiveWindows] = {};
    const XMLChannel *m_current[kLiveWindows] = {};
    bool m_firstStep = false;
    bool m_paused = false;
    bool m_closeFirst = false;
};

class CProjectCommandHandler : public IMonitorProjectHandler
{
public:
    // GUI thread. Create makes the handler with its runner once.
    static CProjectCommandHandler *Instance();
    static CProjectCommandHandler *Create(CAppContext *context, std::shared_ptr<CClock> clock = CClock::System());
    // Stops the runner and deletes the handler; one whose runner did not
    // end is kept to the process's end (false).
    static bool DestroyInstance();

    CProjectCommandHandler(CAppContext *context, CRealPlayHandle *front, std::shared_ptr<CClock> clock);
    ~CProjectCommandHandler() override;

    CProcessMonitorProject &Runner() { return m_runner; }

    bool IsWindowBusy(int window) override;
    int CloseWindows(int count) override;
    QString GetWindowChannelKey(int window) override;
    int OpenChannel(const XMLChannel &channel, int window) override;
    int Reserved(int a, int b, int c) override;
    int ReleaseWindow(int deviceId, int channel, int window) override;

private:
    CRealPlayHandle *Front() const;

    CAppContext *const m_context;
    CRealPlayHandle *const m_front;  // null: the registered front
    CProcessMonitorProject m_runner;
};
