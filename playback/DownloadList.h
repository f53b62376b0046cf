#pragma once
// CDownloadList: the playback window's download queue. It keeps the tasks the
// result list hands over, one row (CDownloadListItem) per task, and transfers
// one task at a time, in row order: every second of its clock it starts the
// first waiting task whose device is logged in and whose channel no playback
// pane plays from the device, and every waiting row says what it waits for.
// The tick runs only while a task waits or runs; with none the list sleeps
// until a task is queued. Transfers go through the playback front
// (StartFileDownload / StopFileDownload); their states come back through
// FlushStatus and their progress through EmitDownloadPos. Only the running
// transfer's replies move the queue: a late reply of a task that was
// stopped, removed or given up meanwhile changes nothing. A transfer that
// fails, to start or later, ends its task as failed with the reason on its
// row, and the queue moves on; so does a start that could not be posted or
// that the playback module has not answered within "Wait/DownloadStartSeconds"
// of the shared Config.ini (default 20 s, by the list's clock), whose
// transfer is then stopped, so that a start answered late ends at once.
//
// Files: MakeRecordFileName with the file's start time (".jpg" for a
// picture) in the remote record folder of the settings. No folder set, a
// path over 250 bytes of UTF-8 and a folder the client cannot write each
// fail their task with the reason before anything is sent; a transfer that
// fails later, when the folder has become one the client cannot write, its
// disk is full or a folder has taken the file's name, names that on its row.
//
// Threads: GUI thread, apart from EmitDownloadPos (any thread; its signal is
// queued to the GUI thread).

#include "playback/DownloadTask.h"
#include "uikit/ButtonLists.h"
#include "core/util/Clock.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

class CAppContext;
class CPlaybackHandle;
class QLabel;
class QProgressBar;
class QToolButton;

enum DOWNLOAD_ROW_ROLE : int {
    DOWNLOAD_ROLE_TASK = 33,   // the task id
    DOWNLOAD_ROLE_STATE = 34,  // the task's state
};

class CDownloadListItem : public CMyListItem
{
    Q_OBJECT
public:
    explicit CDownloadListItem(CAppContext *context, QWidget *parent = nullptr);

    // Role 34 enables the stop button for states 1 and 2.
    void SetData(int role, const QVariant &value) override;
    void SetCamera(const QString &text);
    void SetStartTime(const QString &text);
    void SetEndTime(const QString &text);
    // Per mille (0-1000; 10000 counts as 1000): bar and "%1%" text.
    void SetProgress(int value);
    // "100%" also fills the bar.
    void SetStatus(const QString &text);

    QString Camera() const;
    QString StartTime() const;
    QString EndTime() const;
    QString StatusText() const;
    int Progress() const;
    QToolButton *StopButton() const { return m_btnStop; }
    QToolButton *DeleteButton() const { return m_btnDelete; }

signals:
    void pause(bool paused, CDownloadListItem *item);
    void start(bool started, CDownloadListItem *item);
    void remove(CDownloadListItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void OnStopClicked(bool checked);

    CAppContext *const m_ctx;
    QLabel *m_lbIcon = nullptr;
    QLabel *m_lbCamera = nullptr;
    QToolButton *m_btnStop = nullptr;
    QToolButton *m_btnDelete = nullptr;
    QLabel *m_lbSartTime = nullptr;
    QLabel *m_lbTo = nullptr;
    QLabel *m_lbEndTime = nullptr;
    QLabel *m_lbComplete = nullptr;
    QLabel *m_lbPercentage = nullptr;
    QProgressBar *m_ProgressBar = nullptr;
};

struct DOWNLOAD_LIST_SERVICES {
    CAppContext *context = nullptr;     // the playback windows; required
    std::shared_ptr<CClock> clock;      // the 1 s tick; null: the system clock
    // The front; empty: CPlaybackHandle::Instance().
    std::function<CPlaybackHandle *()> front;
};

class CDownloadList : public CMyCtrlList
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;
    static constexpr int kMaxPathBytes = 250;
    // The bound of the wait for a start's answer.
    static constexpr char kStartWaitSetting[] = "Wait/DownloadStartSeconds";
    static constexpr int kDefaultStartWaitSecs = 20;
    static constexpr int kMaxStartWaitSecs = 3600;

    explicit CDownloadList(const DOWNLOAD_LIST_SERVICES &services, QWidget *parent = nullptr);
    ~CDownloadList() override;

    // Takes the task (true) when it can show it: a by-file task of type 2
    // with a file, of a device the data center knows.
    bool AddTask(std::unique_ptr<DOWNLOAD_TASK_INFO> task);
    // Any thread: the transfer's position (per mille, 10000 finished).
    void EmitDownloadPos(unsigned long transferId, int position);
    // The transfer's new state (0 waiting, 1 running, 4 failed ...); the
    // text of a failure is its reason, unless the file's side names one
    // first: its folder can no longer be written or its disk is full (either
    // makes the device's transfer fail, whatever the device reported). Only
    // the running transfer's state counts; any other is dropped.
    void FlushStatus(unsigned long transferId, int state, const QString &text);
    // One tick: ends a start left unanswered past its bound, updates what
    // each waiting row waits for and starts the next waiting task unless a
    // transfer runs.
    void Tick();

    // The file name of a task's first file.
    static QString FileName(const DOWNLOAD_TASK_INFO &task, int vendor, const QString &deviceName, int recordType);

    const DOWNLOAD_TASK_INFO *Task(int taskId) const;
    int TaskIdAt(int row) const;
    CDownloadListItem *Row(int row) const;
    bool IsBusy() const { return m_nRunningRow >= 0; }
    // The tick's timer is set (a task waits or runs).
    bool IsTicking() const { return m_timerId != 0; }
    int RunningRow() const { return m_nRunningRow; }
    // The running transfer's start has been answered (false while none runs).
    bool StartAnswered() const { return IsBusy() && m_startDeadlineMs == 0; }
    // The path the last start wrote to.
    QString LastPath() const { return m_lastPath; }

signals:
    void sig_downLoadPose(ulong lPlayID, int nPose);

public slots:
    void slot_DownLoadPose(ulong lPlayID, int nPose);
    void slot_itemPause(bool bPaused, CDownloadListItem *pItem);
    void slot_itemRemoved(CDownloadListItem *pItem);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void AddRow(int taskId, const DOWNLOAD_TASK_INFO &task, const QString &deviceName);
    // Sets or kills the tick's timer as tasks wait or run, or none does.
    void UpdateTicking();
    bool HasWork() const;
    // Why a waiting task cannot start now; empty when it can.
    QString WaitReason(const DOWNLOAD_TASK_INFO &task) const;
    static QString FailedText(const QString &reason);
    void RemoveRow(CDownloadListItem *item);
    void SetState(CDownloadListItem *item, DOWNLOAD_TASK_INFO *task, int state);
    // Ends the task as failed with the reason on its row.
    void Fail(CDownloadListItem *item, DOWNLOAD_TASK_INFO *task, const QString &reason);
    void StopRunning(CDownloadListItem *item, DOWNLOAD_TASK_INFO *task);
    bool StartRow(int row, CDownloadListItem *item, DOWNLOAD_TASK_INFO *task);
    // The running task and its row; null when none runs.
    DOWNLOAD_TASK_INFO *RunningTask(CDownloadListItem **item) const;
    // The queue runs nothing from here on.
    void ClearRunning();
    // A start left unanswered past its bound fails its task and is stopped.
    void EndUnansweredStart();
    DOWNLOAD_TASK_INFO *TaskOf(CDownloadListItem *item) const;
    CPlaybackHandle *Front() const;

    const DOWNLOAD_LIST_SERVICES m_services;
    const std::shared_ptr<CClock> m_clock;
    std::map<int, std::unique_ptr<DOWNLOAD_TASK_INFO>> m_tasks;
    int m_timerId = 0;
    qint64 m_nextTickMs = 0;
    int m_nRunningRow = -1;
    // By the list's clock: when the running task's start must have been
    // answered; 0 once it has (or while none runs).
    qint64 m_startDeadlineMs = 0;
    int m_startWaitMs = 0;
    QString m_lastPath;
};
