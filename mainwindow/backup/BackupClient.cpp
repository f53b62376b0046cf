#include "mainwindow/backup/BackupClient.h"
#include "mainwindow/backup/BackupRecord.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/ResultCodes.h"
#include "core/util/ThreadJoin.h"
#include "uikit/TipsDlg.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <functional>

Q_LOGGING_CATEGORY(lcBackupClient, "ovx.backup.client", QtWarningMsg)

namespace {

constexpr quint16 kDefaultBackupPort = 9800;
// An answer is one short line; more without a line feed is not an answer.
constexpr int kMaxReplyBytes = 1024;
// A refused connection is tried again after this long: a process started a
// moment ago may not listen yet.
constexpr int kRetryMs = 20;
// What a caller's wait adds to the bounds that end its command anyway.
constexpr int kBackstopMs = 1000;
// How often a started program is looked at until it listens (and is
// recorded); after startTimeoutMs without, the slower pace.
constexpr int kRecordPollMs = 20;
constexpr int kRecordSlowPollMs = 1000;

QByteArray CommandText(int code)
{
    QString text;
    GetBackupCommandText(code, &text);
    return text.toLatin1();
}

// Waits on the GUI thread, without blocking it, until `done` holds or
// `boundMs` has passed: a local event loop that the socket's signals wake,
// user input held back. Returns done().
bool WaitOnSocket(QTcpSocket &socket, const std::function<bool()> &done, int boundMs)
{
    if (done())
        return true;
    QEventLoop loop;
    auto check = [&] {
        if (done())
            loop.quit();
    };
    QObject::connect(&socket, &QTcpSocket::connected, &loop, check);
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, check);
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, check);
    QObject::connect(&socket, &QTcpSocket::stateChanged, &loop, check);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, check);
    QTimer::singleShot(std::max(0, boundMs), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done();
}

// Connects `socket` to the port on the local host; true when it got there
// within the bound (a refusal ends the wait at once).
bool ProbeConnect(QTcpSocket &socket, quint16 port, int boundMs)
{
    socket.abort();
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port, QIODevice::ReadWrite);
    WaitOnSocket(socket, [&] {
        return socket.state() == QAbstractSocket::ConnectedState
               || socket.state() == QAbstractSocket::UnconnectedState;
    }, boundMs);
    return socket.state() == QAbstractSocket::ConnectedState;
}

} // namespace

// What the watchdog thread uses: its own stop flag and the values fixed when
// it was started.
struct CClient::Watchdog {
    CStopFlag stop;
    std::shared_ptr<CClock> clock;
    qint64 quitSecs = 0;
    int limitSecs = 45;
};

CClient::CClient(QObject *parent, BACKUP_CLIENT_OPTIONS options)
    : QObject(parent), m_options(std::move(options))
{
    if (!m_options.clock)
        m_options.clock = CClock::System();
    if (m_options.program.isEmpty())
        m_options.program = DefaultProgram();
    if (m_options.port == 0)
        m_options.port = BackupPort();
    if (m_options.recordFolder.isEmpty())
        m_options.recordFolder = QFileInfo(m_options.program).absolutePath() + QStringLiteral("/../User");
    m_recordPath = backuprecord::RecordPath(m_options.recordFolder, m_options.port);
    qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
    connect(this, &CClient::sig_closebackupProcess, this, &CClient::slot_closebackupProcess, Qt::QueuedConnection);
    m_connectBound.setSingleShot(true);
    m_retry.setSingleShot(true);
    m_answerBound.setSingleShot(true);
    connect(&m_connectBound, &QTimer::timeout, this, &CClient::OnConnectBound);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_link == Link::Connecting)
            ConnectToServer();
    });
    connect(&m_answerBound, &QTimer::timeout, this, &CClient::OnAnswerBound);
    connect(&m_recordPoll, &QTimer::timeout, this, &CClient::TryRecord);
    CAppContext::Instance();  // made here, on the GUI thread, before the watchdog reads it
}

CClient::~CClient()
{
    StopWatchdog();
    QProcess *process = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        process = m_process;
        m_process = nullptr;
    }
    if (process) {
        disconnect(process, nullptr, this, nullptr);
        process->kill();
        process->waitForFinished(m_options.joinTimeoutMs);
        delete process;
        RemoveRecord();
    }
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        delete m_socket;
        m_socket = nullptr;
    }
    delete m_waitDialog.data();
}

quint16 CClient::BackupPort()
{
    bool ok = false;
    const uint value = qEnvironmentVariable("OVX_BACKUP_PORT").toUInt(&ok);
    if (ok && value > 0 && value <= 65535)
        return static_cast<quint16>(value);
    return kDefaultBackupPort;
}

QString CClient::DefaultProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Arkivo");
}

bool CClient::HasProcess() const
{
    QMutexLocker lock(&m_mutex);
    return m_process != nullptr;
}

qint64 CClient::ProcessId() const
{
    QMutexLocker lock(&m_mutex);
    return m_process ? m_process->processId() : 0;
}

void CClient::Prompt(const char *key)
{
    CInitLanguage *language = CInitLanguage::Instance();
    TipsDlg tips;
    tips.ShowMessage(language->GetString(QString::fromLatin1(key)),
                     language->GetString(QStringLiteral("System.Prompt")), true, 0);
}

bool CClient::StartBackup(bool timeRecord)
{
    {
        QMutexLocker lock(&m_mutex);
        m_bStopping = false;
        if (m_process)
            return true;
    }
    // Asked again while a start waits for the port: that start goes on.
    if (m_bStarting)
        return true;
    m_bStarting = true;
    QPointer<CClient> self(this);
    const bool portFree = EndLeftBehind();
    if (!self)
        return false;
    m_bStarting = false;
    QMutexLocker lock(&m_mutex);
    if (m_process)
        return true;
    if (m_bStopping) {
        // Stopped while the start waited: nothing is started behind it.
        return false;
    }
    if (!portFree) {
        // A process started now could not listen and would end at once.
        lock.unlock();
        qCWarning(lcBackupClient) << "port" << m_options.port << "stays held: no backup process started";
        Prompt("Tip.Start backup error!");
        return false;
    }

    const QStringList arguments{CDataCenter::GetInstance()->GetUserName(),
                                timeRecord ? QStringLiteral("TimeRecord") : QStringLiteral("NoTimeRecord")};
    auto *process = new QProcess(this);
    // The client never talks to the process through its channels: its output
    // goes where the client's goes (a pipe nobody reads could fill and stall
    // it), and it reads nothing.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &CClient::slot_Finished);
    process->start(m_options.program, arguments, QIODevice::ReadWrite);
    if (!process->waitForStarted(m_options.startTimeoutMs)) {
        qCWarning(lcBackupClient) << "backup process did not start:" << process->errorString();
        disconnect(process, nullptr, this, nullptr);
        process->kill();
        process->waitForFinished(m_options.joinTimeoutMs);
        delete process;
        lock.unlock();
        Prompt("Tip.Start backup error!");
        return false;
    }
    m_process = process;
    CAppContext::Instance()->nBackupState = timeRecord ? BACKUP_RECORDING : BACKUP_PAUSED;
    m_started = BACKUP_PROCESS_ID();
    backuprecord::Identify(process->processId(), &m_started);
    lock.unlock();
    m_recordBound = QDeadlineTimer(m_options.startTimeoutMs);
    m_recordPoll.setInterval(kRecordPollMs);
    TryRecord();
    CreateSocket();
    return true;
}

// The record names the program that runs: the started one is recorded once
// it listens on the port. Another client of this tree started at the same
// moment may have started one too; only one of them gets the port, and the
// other ends without being recorded (its end then leaves the record alone).
void CClient::TryRecord()
{
    if (m_started.pid == 0 || m_recorded.pid != 0 || !HasProcess()) {
        m_recordPoll.stop();
        return;
    }
    BACKUP_RECORD record;
    record.program = m_started;
    record.client = backuprecord::Self();
    ++m_recordTries;
    if (backuprecord::WriteIfListening(m_recordPath, record, m_options.port)) {
        m_recorded = m_started;
        m_recordPoll.stop();
        return;
    }
    if (!backuprecord::IsRunning(m_started)) {
        m_recordPoll.stop();  // its end is on its way to slot_Finished
        return;
    }
    if (m_recordBound.hasExpired() && m_recordPoll.interval() != kRecordSlowPollMs) {
        // Until it is recorded, a program left behind later is not asked to
        // quit by the next client; this one runs as usual.
        qCWarning(lcBackupClient) << "the backup process does not listen on port" << m_options.port
                                  << "yet, or could not be recorded in" << m_recordPath;
        m_recordPoll.setInterval(kRecordSlowPollMs);
    }
    if (!m_recordPoll.isActive())
        m_recordPoll.start();
}

void CClient::RemoveRecord()
{
    m_recordPoll.stop();
    m_started = BACKUP_PROCESS_ID();
    if (m_recorded.pid == 0)
        return;
    // Only while it still names this client's program: a record that names
    // another program by now is not ours to take away.
    backuprecord::RemoveIfProgram(m_recordPath, m_recorded);
    m_recorded = BACKUP_PROCESS_ID();
}

bool CClient::LeftBehindByThisTree() const
{
    BACKUP_RECORD record;
    if (!backuprecord::Read(m_recordPath, &record))
        return false;
    if (backuprecord::IsRunning(record.client))
        return false;  // its client still runs: it is that client's program
    if (!backuprecord::IsRunning(record.program))
        return false;
    // Started from this tree's program file, also when an update has put a
    // new file in its place since.
    const QString ours = QFileInfo(m_options.program).canonicalFilePath();
    if (ours.isEmpty() || backuprecord::ExecutableOf(record.program.pid) != ours)
        return false;
    return backuprecord::ListensOn(record.program.pid, m_options.port)
           && backuprecord::IsRunning(record.program);
}

// A backup process that an earlier client of this tree left behind (that
// client ended without its close-down, say killed) may still hold the port;
// a process started beside it could not listen and would end at once. When
// the record of this tree names it, it is asked to quit like any backup
// process at a close-down, and the start waits until the port is free. Any
// other program on the port belongs to a client that runs (of this tree, of
// another installation or of another user) or is not ours to end: it is left
// alone and the start fails. Nothing of the client's own is used while it
// waits: the client may go meanwhile.
bool CClient::EndLeftBehind()
{
    const quint16 port = m_options.port;
    const int connectMs = m_options.connectTimeoutMs;
    const int quitMs = m_options.leftBehindQuitMs;
    QTcpSocket probe;
    if (!ProbeConnect(probe, port, connectMs))
        return true;  // nobody listens: the usual case
    probe.abort();
    if (!LeftBehindByThisTree()) {
        qCWarning(lcBackupClient) << "port" << port
                                  << "is held by a program that this client's tree did not leave behind; left alone";
        return false;
    }
    qCWarning(lcBackupClient) << "a backup process left behind by an earlier client of this tree holds port" << port
                              << "and is asked to quit";
    if (!ProbeConnect(probe, port, connectMs))
        return true;
    const QByteArray quit = CommandText(BACKUP_CMD_QUIT);
    probe.write(quit);
    probe.flush();
    WaitOnSocket(probe, [&] {
        return probe.canReadLine() || probe.state() == QAbstractSocket::UnconnectedState;
    }, connectMs);
    const QByteArray answer = probe.readAll();
    if (answer != quit)
        qCWarning(lcBackupClient) << "the process on port" << port << "answered" << answer.left(64);
    probe.abort();

    // It gives up the port when it ends. A connection that still gets
    // through is held until that end closes it; then the port is tried again.
    const QDeadlineTimer deadline(quitMs);
    while (!deadline.hasExpired()) {
        const int left = int(std::max<qint64>(0, deadline.remainingTime()));
        if (!ProbeConnect(probe, port, left))
            return probe.state() == QAbstractSocket::UnconnectedState;  // refused: free
        WaitOnSocket(probe, [&] { return probe.state() == QAbstractSocket::UnconnectedState; },
                     int(std::max<qint64>(0, deadline.remainingTime())));
    }
    probe.abort();
    return false;
}

void CClient::CreateSocket()
{
    if (m_socket)
        return;
    m_socket = new QTcpSocket(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 0);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    connect(m_socket, &QTcpSocket::connected, this, &CClient::slot_OnConnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &CClient::slot_OnError);
    connect(m_socket, &QTcpSocket::readyRead, this, &CClient::slot_OnDataReceive);
    connect(m_socket, &QTcpSocket::disconnected, this, &CClient::slot_OnDisconnect);
}

bool CClient::IsConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_link == Link::Answering;
}

bool CClient::SendCommand(const QByteArray &bytes)
{
    if (!m_socket)
        return true;
    qCDebug(lcBackupClient) << "send" << bytes;
    const qint64 written = m_socket->write(bytes);
    m_socket->flush();
    return written == bytes.size();
}

// --- commands
//
// The backup process answers one command and closes its connection, so each
// command has a connection of its own and they go out one at a time. A
// command waits in the queue until the connection before it is over: its
// answer came, the peer closed it, or, once a command waits behind it, the
// answer did not come within connectTimeoutMs (the answer may change the
// state, so it is taken in first). It then connects, trying again every
// kRetryMs while refused, for at most connectTimeoutMs, and is written once
// connected. Everything moves on the socket's signals and the timers; only
// the caller of a command waits, for its own command, in a local event loop.

bool CClient::Deliver(const QByteArray &text)
{
    if (!m_socket)
        return false;
    const quint64 id = ++m_lastCommand;
    m_queue.append(COMMAND{id, text});
    // Its caller waits from here on: it may go out inside Pump already.
    m_waiters.insert(id, nullptr);
    Pump();
    return WaitForOutcome(id);
}

void CClient::Pump()
{
    if (!m_socket || m_queue.isEmpty())
        return;
    if (m_link == Link::Answering) {
        if (!m_answerBound.isActive())
            m_answerBound.start(m_options.connectTimeoutMs);
        return;
    }
    if (m_link != Link::Idle)
        return;
    const COMMAND next = m_queue.takeFirst();
    m_linkCommand = next.id;
    m_linkText = next.text;
    m_link = Link::Connecting;
    m_reply.clear();
    m_connectBound.start(m_options.connectTimeoutMs);
    ConnectToServer();
}

void CClient::SchedulePump()
{
    // Not from inside a signal of the socket that the next command reuses.
    if (m_bPumpQueued)
        return;
    m_bPumpQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_bPumpQueued = false;
        Pump();
    }, Qt::QueuedConnection);
}

void CClient::ConnectToServer()
{
    if (!m_socket)
        return;
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), m_options.port, QIODevice::ReadWrite);
}

void CClient::slot_OnConnected()
{
    if (m_link != Link::Connecting)
        return;
    m_connectBound.stop();
    m_retry.stop();
    m_link = Link::Answering;
    SendCommand(m_linkText);
    Settle(m_linkCommand, true);
    Pump();  // a command behind it starts the bound of this answer
}

void CClient::slot_OnError(QAbstractSocket::SocketError)
{
    // Refused at once: a process started a moment ago may not listen yet;
    // tried again within the bound.
    if (m_link == Link::Connecting && m_connectBound.isActive() && !m_retry.isActive())
        m_retry.start(kRetryMs);
}

void CClient::OnConnectBound()
{
    if (m_link != Link::Connecting)
        return;
    m_retry.stop();
    m_link = Link::Idle;
    m_socket->abort();
    qCWarning(lcBackupClient) << "no connection to the backup process on port" << m_options.port;
    Settle(m_linkCommand, false);
    SchedulePump();
}

void CClient::OnAnswerBound()
{
    if (m_link != Link::Answering)
        return;
    qCWarning(lcBackupClient) << "no answer from the backup process to" << m_linkText.trimmed() << "in time";
    EndConnection(true);
}

void CClient::EndConnection(bool abort)
{
    m_link = Link::Idle;
    m_answerBound.stop();
    m_reply.clear();
    if (m_socket) {
        if (abort)
            m_socket->abort();
        else
            m_socket->close();
    }
    SchedulePump();
}

void CClient::Settle(quint64 id, bool sent)
{
    // Kept only while its caller waits for it.
    if (!m_waiters.contains(id))
        return;
    m_outcomes.insert(id, sent);
    if (QEventLoop *loop = m_waiters.value(id))
        loop->quit();
}

bool CClient::WaitForOutcome(quint64 id)
{
    if (!m_outcomes.contains(id)) {
        QEventLoop loop;
        m_waiters.insert(id, &loop);
        QPointer<CClient> self(this);
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        // The owed answer before it and its own connection each end by
        // connectTimeoutMs; this bound only backs them up.
        QTimer::singleShot(2 * m_options.connectTimeoutMs + kBackstopMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!self)
            return false;
    }
    m_waiters.remove(id);
    if (!m_outcomes.contains(id)) {
        // Given up (the application is quitting, or commands queued ahead
        // took the time): a command not on its way yet is dropped.
        m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [id](const COMMAND &c) { return c.id == id; }),
                      m_queue.end());
        qCWarning(lcBackupClient) << "a command to the backup process was given up";
        return false;
    }
    return m_outcomes.take(id);
}

bool CClient::SendCode(int code)
{
    return Deliver(CommandText(code));
}

bool CClient::ResumeBackup()
{
    return SendCode(BACKUP_CMD_START);
}

bool CClient::PauseBackup()
{
    return SendCode(BACKUP_CMD_PAUSE);
}

bool CClient::RestartBackup()
{
    return SendCode(BACKUP_CMD_RESTART);
}

void CClient::HandleReplyLine(const QByteArray &line)
{
    int code = -1;
    ParseBackupCommandText(QString::fromLatin1(line), &code);
    int state;
    switch (code) {
    case BACKUP_CMD_START:
    case BACKUP_CMD_RESUME: state = BACKUP_RECORDING; break;
    case BACKUP_CMD_PAUSE: state = BACKUP_PAUSED; break;
    default:
        // The quit and restart answers change nothing; unknown text neither.
        if (code < 0)
            qCWarning(lcBackupClient) << "unknown answer from the backup process:" << line.left(64);
        return;
    }
    if (!HasProcess())
        return;  // an answer from a process that has gone meanwhile
    CAppContext::Instance()->nBackupState = state;
    emit sig_stateChanged();
}

void CClient::slot_OnDataReceive()
{
    if (!m_socket)
        return;
    m_reply += m_socket->readAll();
    bool answered = false;
    int end;
    while ((end = m_reply.indexOf('\n')) >= 0) {
        const QByteArray line = m_reply.left(end + 1);
        m_reply.remove(0, end + 1);
        HandleReplyLine(line);
        answered = true;
    }
    if (!answered && m_reply.size() > kMaxReplyBytes) {
        qCWarning(lcBackupClient) << "overlong answer from the backup process dropped";
        answered = true;
    }
    // Each answer ends its connection; the next command connects anew.
    if (answered)
        EndConnection(false);
}

void CClient::slot_OnDisconnect()
{
    // The end of an older connection, put aside for a new one.
    if (m_link == Link::Connecting)
        return;
    // What came with the close is still an answer.
    if (m_socket && m_socket->bytesAvailable() > 0) {
        m_reply += m_socket->readAll();
        int end;
        while ((end = m_reply.indexOf('\n')) >= 0) {
            const QByteArray line = m_reply.left(end + 1);
            m_reply.remove(0, end + 1);
            HandleReplyLine(line);
        }
    }
    if (m_link == Link::Answering) {
        EndConnection(false);
    } else {
        m_reply.clear();
        }
}

void CClient::ReleaseProcess()
{
    QMutexLocker lock(&m_mutex);
    if (!m_process)
        return;
    disconnect(m_process, nullptr, this, nullptr);
    // Deferred: this may run inside one of the process's own notifications.
    m_process->deleteLater();
    m_process = nullptr;
}

bool CClient::StopBackup()
{
    CAppContext *context = CAppContext::Instance();
    {
        QMutexLocker lock(&m_mutex);
        m_bStopping = true;
        if (!m_process) {
            lock.unlock();
            context->nBackupState = BACKUP_NONE;
            return false;
        }
    }
    QPointer<CClient> self(this);
    const bool sent = Deliver(CommandText(BACKUP_CMD_QUIT));
    if (!self) {
        context->nBackupState = BACKUP_NONE;
        return true;
    }

    if (sent) {
        StartWatchdog();
        auto *dialog = new CMessageDialog(m_dialogParent.data());
        dialog->SetCloseButtonVisible(false);
        dialog->SetText(CInitLanguage::Instance()->GetString(QStringLiteral("Tip.Waite for backup process to quit!")));
        m_waitDialog = dialog;
        // The process ending (by itself or by the watchdog) closes the message.
        if (HasProcess())
            dialog->exec();
        delete m_waitDialog.data();
        m_waitDialog = nullptr;
    } else {
        // Nobody to ask: end it now. Its end is part of this call, so it is
        // not reported as a break-down nor as the end of a close-down.
        QMutexLocker lock(&m_mutex);
        QProcess *process = m_process;
        m_process = nullptr;
        lock.unlock();
        if (process) {
            disconnect(process, nullptr, this, nullptr);
            process->kill();
            process->waitForFinished(m_options.joinTimeoutMs);
            delete process;
            RemoveRecord();
        }
    }
    context->nBackupState = BACKUP_NONE;
    return true;
}

void CClient::slot_Finished(int exitCode, QProcess::ExitStatus status)
{
    CAppContext *context = CAppContext::Instance();
    qCDebug(lcBackupClient) << "backup process ended" << exitCode << status;
    bool stopping;
    bool ours = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_process) {
            context->nBackupState = BACKUP_NONE;
            ReleaseProcess();
            ours = true;
        }
        stopping = m_bStopping;
    }
    if (ours)
        RemoveRecord();
    emit sig_stateChanged();
    StopWatchdog();
    if (m_waitDialog)
        m_waitDialog->done(0);
    if (context->bBackupQuitRequested.load())
        emit sig_closeDownEnded(context->bRestartAfterClose.load());
    else if (!stopping)
        Prompt("Tip.The backup progress brake down!");
}

void CClient::slot_closebackupProcess()
{
    QMutexLocker lock(&m_mutex);
    if (!m_process)
        return;
    QProcess *process = m_process;
    process->kill();
    // Its finished notification reaches slot_Finished from here, which
    // releases the object (later, not under our feet).
    process->waitForFinished(m_options.joinTimeoutMs);
}

void CClient::StartWatchdog()
{
    if (m_watchdogThread && m_watchdogThread->isRunning())
        return;
    delete m_watchdogThread;
    m_watchdogThread = nullptr;
    auto state = std::make_shared<Watchdog>();
    state->clock = m_options.clock;
    state->quitSecs = state->clock->NowSecs();
    state->limitSecs = m_options.quitLimitSecs;
    m_watchdog = state;
    CAppContext *context = CAppContext::Instance();
    CClient *self = this;
    m_watchdogThread = QThread::create([state, context, self] {
        // Asleep until the limit (each wait bounded in real time, so a clock
        // set back is read again), or until stopped.
        const qint64 limitMs = (state->quitSecs + state->limitSecs) * 1000;
        while (!state->stop.IsStopped()) {
            if (state->clock->NowSecs() - state->quitSecs >= state->limitSecs) {
                if (context->nBackupState.load() != BACKUP_NONE) {
                    context->bBackupQuitRequested = true;
                    emit self->sig_closebackupProcess();
                }
                return;
            }
            if (!state->clock->WaitUntil(limitMs, state->stop))
                return;
        }
    });
    m_watchdogThread->setObjectName(QStringLiteral("BackupWatchdog"));
    m_watchdogThread->start(QThread::InheritPriority);
}

void CClient::StopWatchdog()
{
    if (!m_watchdogThread)
        return;
    if (m_watchdog)
        m_watchdog->stop.Stop();
    if (!CCloseDown::Deadline(m_options.joinTimeoutMs).Join(m_watchdogThread, "backup watchdog")) {
        // Cannot happen short of a hung clock: leave the thread to end on its own.
        QThread *thread = m_watchdogThread;
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        m_watchdogThread = nullptr;
        return;
    }
    delete m_watchdogThread;
    m_watchdogThread = nullptr;
}
