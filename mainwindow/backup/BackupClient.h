#pragma once
// The client of the backup process: starts the backup executable "Arkivo"
// beside the client, sends it one-line commands over TCP on the local host
// (one command per connection, answered with the same text), follows its
// state, and during the client's close-down asks it to quit, waits for it
// behind a message and has it killed when it does not end in time.
//
// The backup state, the closing flag and the exit flag live in the
// application context (nBackupState, bBackupQuitRequested,
// bRestartAfterClose). The main window hears of the client through its two
// signals: sig_stateChanged() after every state change the client makes on
// its own, and sig_closeDownEnded(exit) when the backup process has ended
// while the client was closing down, so that the close-down goes on.
//
// Commands go out one at a time, each on a connection of its own, driven by
// the socket's signals and the client's timers (see BackupClient.cpp). A
// caller that needs to know whether its command went out (and the start,
// which first asks a backup process that an earlier client of this tree
// left behind to give up the port) waits in a local event loop that holds back user input: the
// window keeps painting, timers and sockets keep running, and a call that
// comes in meanwhile (a queued signal, a termination request) queues its
// command behind the one under way instead of breaking into its connection.
// Every such wait has the bounds of the options.
//
// Threads: everything runs on the GUI thread except the watchdog
// ("BackupWatchdog"), a thread that only reads the clock, the quit time and
// the backup state, sets the closing flag and emits sig_closebackupProcess()
// (queued to the GUI thread). It waits on the clock for the quit limit and
// is not woken before it.
// m_mutex (recursive) guards the process pointer and the stopping flag; it is
// never held while a dialog or a local event loop runs. The watchdog's state
// is its own: a stop flag and values fixed before it starts. The record's
// lock file (BackupRecord.h) is tried on the GUI thread, only while the
// record is written or removed, and never waited for: held by another
// process, the record is tried again on the next tick of the record poll
// (its removal at the end is given up; a record that names an ended program
// is taken for none by the next client).

#include "core/util/Clock.h"
#include "mainwindow/backup/BackupRecord.h"
#include "uikit/TipsDlg.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QRecursiveMutex>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class QEventLoop;
class QTcpSocket;
class QThread;

struct BACKUP_CLIENT_OPTIONS {
    // The backup executable; empty: "Arkivo" in the application folder.
    QString program;
    // The port on 127.0.0.1; 0: OVX_BACKUP_PORT, else 9800.
    quint16 port = 0;
    // The watchdog's time source (null: the system clock).
    std::shared_ptr<CClock> clock;
    // Seconds after the quit command after which the watchdog ends the process.
    int quitLimitSecs = 45;
    int startTimeoutMs = 30000;
    // Bound of a command's connection, and of the wait for the answer owed
    // on the connection before it once a command waits behind it.
    int connectTimeoutMs = 5000;
    // How long a backup process left behind by an earlier run of the client
    // has, once asked to quit, to give up the port before a start.
    int leftBehindQuitMs = 10000;
    // Bound of the wait for the watchdog thread and of a kill.
    int joinTimeoutMs = 5000;
    // The folder of the record of the started program (BackupRecord.h);
    // empty: the users folder of the program's tree ("../User" beside it).
    QString recordFolder;
};

class CClient : public QObject
{
    Q_OBJECT
public:
    explicit CClient(QObject *parent = nullptr, BACKUP_CLIENT_OPTIONS options = BACKUP_CLIENT_OPTIONS());
    ~CClient() override;

    // The port of the backup process: OVX_BACKUP_PORT when it holds a valid
    // port, else 9800.
    static quint16 BackupPort();
    // The default program: "<application folder>/Arkivo".
    static QString DefaultProgram();

    // Starts the backup executable (arguments: the logged-in user's name and
    // "TimeRecord" or "NoTimeRecord") unless one runs, and records it with
    // this client in the record file once it listens on the port (one that
    // loses the port to another client's program ends and is not recorded).
    // A backup process that an earlier client of this same tree left behind
    // on the port (the record names it, that client has ended, and it runs
    // from this tree's program file, even one replaced since) is asked to
    // quit first, and awaited (leftBehindQuitMs); any other program on the
    // port (another client's, another tree's, another user's) is left
    // alone. True when it runs
    // afterwards; a failed start (also a port that stays held) shows
    // "Tip.Start backup error!", releases the process object and answers
    // false. State 2 (timeRecord) or 3.
    bool StartBackup(bool timeRecord);
    // The quit sequence: sends the quit command and waits behind the message
    // "Tip.Waite for backup process to quit!" until the process has ended
    // (the watchdog ends it after quitLimitSecs); when the command cannot be
    // sent the process is killed at once. False when no process was started.
    // The backup state is 0 afterwards.
    bool StopBackup();
    // Send "qprocess::start", "qprocess::pause" or "qprocess::restart",
    // connecting first when needed; true when the command went out. The state
    // changes when the answer comes.
    bool ResumeBackup();
    bool PauseBackup();
    bool RestartBackup();

    bool IsConnected() const;
    void CreateSocket();
    bool SendCommand(const QByteArray &bytes);

    void StartWatchdog();
    void StopWatchdog();

    // The parent of the waiting message (the main window).
    void SetDialogParent(QWidget *parent) { m_dialogParent = parent; }
    // The waiting message while a quit sequence waits, else null.
    CMessageDialog *WaitingDialog() const { return m_waitDialog.data(); }
    // Whether a process object exists (a backup process was started and has
    // not ended).
    bool HasProcess() const;
    // The backup process's id while one runs, else 0.
    qint64 ProcessId() const;
    // The record file of the started program.
    QString RecordPath() const { return m_recordPath; }
    // How often the client has tried to record its started program (lets a
    // caller know a try has come and gone).
    int RecordTries() const { return m_recordTries; }

signals:
    void sig_stateChanged();
    void sig_closeDownEnded(bool exit);
    void sig_closebackupProcess();

private slots:
    void slot_OnConnected();
    void slot_OnError(QAbstractSocket::SocketError error);
    void slot_OnDataReceive();
    void slot_OnDisconnect();
    void slot_Finished(int exitCode, QProcess::ExitStatus status);
    void slot_closebackupProcess();

private:
    // Where the one connection stands.
    enum class Link { Idle, Connecting, Answering };
    struct COMMAND {
        quint64 id;
        QByteArray text;
    };

    bool SendCode(int code);
    // Sends one command on a connection of its own, behind the commands
    // before it, and waits until it went out or could not. False when no
    // connection came about within the bound.
    bool Deliver(const QByteArray &text);
    // Moves the queue on: the next command connects once the connection
    // before it is over.
    void Pump();
    void SchedulePump();
    void ConnectToServer();
    void OnConnectBound();
    void OnAnswerBound();
    // The connection of the last command is over (answered, closed or given up).
    void EndConnection(bool abort);
    void Settle(quint64 id, bool sent);
    bool WaitForOutcome(quint64 id);
    // Asks a backup process left behind on the port by this tree to quit
    // and waits until the port is free; true when it is (at once when
    // nobody listens). False at once when the port's program is not one
    // this tree left behind.
    bool EndLeftBehind();
    // Whether the program on the port is the one of the record, started
    // from this client's program file (also one replaced since), and its
    // client has ended.
    bool LeftBehindByThisTree() const;
    // Records the started program once it listens; tried again on
    // m_recordPoll until it does or ends (at a slower pace once
    // startTimeoutMs has passed).
    void TryRecord();
    void RemoveRecord();
    void ReleaseProcess();
    void HandleReplyLine(const QByteArray &line);
    void Prompt(const char *key);

    BACKUP_CLIENT_OPTIONS m_options;
    mutable QRecursiveMutex m_mutex;
    QProcess *m_process = nullptr;     // guarded by m_mutex
    bool m_bStopping = false;          // guarded by m_mutex
    bool m_bStarting = false;          // a start waits for the port
    QString m_recordPath;
    BACKUP_PROCESS_ID m_started;       // the program this client started (pid 0: none)
    BACKUP_PROCESS_ID m_recorded;      // the program this client recorded (pid 0: none)
    QTimer m_recordPoll;               // until the started program listens (or ends)
    QDeadlineTimer m_recordBound;
    int m_recordTries = 0;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_reply;                // an answer until its line feed

    QList<COMMAND> m_queue;            // commands not on a connection yet
    quint64 m_lastCommand = 0;
    Link m_link = Link::Idle;
    quint64 m_linkCommand = 0;         // the command of the connection
    QByteArray m_linkText;
    QTimer m_connectBound;             // the connection's bound
    QTimer m_retry;                    // the next try after a refusal
    QTimer m_answerBound;              // the owed answer's bound, once a command waits
    bool m_bPumpQueued = false;
    QHash<quint64, bool> m_outcomes;   // settled commands whose caller still waits
    QHash<quint64, QEventLoop *> m_waiters;
    QPointer<QWidget> m_dialogParent;
    QPointer<CMessageDialog> m_waitDialog;

    struct Watchdog;
    std::shared_ptr<Watchdog> m_watchdog;
    QThread *m_watchdogThread = nullptr;
};
