#include "mainwindow/backup/BackupClient.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/ResultCodes.h"
#include "uikit/TipsDlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBackupClient, "ovx.backup.client", QtWarningMsg)

namespace {

constexpr quint16 kDefaultBackupPort = 9800;
// An answer is one short line; more without a line feed is not an answer.
constexpr int kMaxReplyBytes = 1024;

QByteArray CommandText(int code)
{
    QString text;
    GetBackupCommandText(code, &text);
    return text.toLatin1();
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
    qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
    connect(this, &CClient::sig_closebackupProcess, this, &CClient::slot_closebackupProcess, Qt::QueuedConnection);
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
    QMutexLocker lock(&m_mutex);
    m_bStopping = false;
    if (m_process)
        return true;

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
    lock.unlock();
    CreateSocket();
    return true;
}

void CClient::CreateSocket()
{
    if (m_socket)
        return;
    m_socket = new QTcpSocket(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 0);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &CClient::slot_OnDataReceive);
    connect(m_socket, &QTcpSocket::disconnected, this, &CClient::slot_OnDisconnect);
}

bool CClient::ConnectToServer()
{
    if (!m_socket)
        return false;
    m_reply.clear();
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->abort();
        m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), m_options.port, QIODevice::ReadWrite);
        const int left = std::max<qint64>(0, m_options.connectTimeoutMs - elapsed.elapsed());
        if (m_socket->waitForConnected(left)) {
            m_bLinked = true;
            return true;
        }
        // Refused at once: a process started a moment ago may not listen
        // yet; try again within the bound.
        if (elapsed.elapsed() >= m_options.connectTimeoutMs)
            break;
        QThread::msleep(20);
    }
    m_socket->abort();
    qCWarning(lcBackupClient) << "no connection to the backup process on port" << m_options.port;
    return false;
}

bool CClient::IsConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_bLinked;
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

void CClient::TakeOwedAnswer()
{
    if (!m_bAnswerOwed)
        return;
    // The backup process closes a connection after answering its one
    // command, so a command written behind it would be lost. The answer
    // still on its way is taken in first (it may change the state).
    QElapsedTimer elapsed;
    elapsed.start();
    while (m_bAnswerOwed && m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        const qint64 left = m_options.connectTimeoutMs - elapsed.elapsed();
        if (left <= 0 || !m_socket->waitForReadyRead(int(left)))
            break;
    }
    m_bAnswerOwed = false;
    m_bLinked = false;
}

bool CClient::Deliver(const QByteArray &text)
{
    TakeOwedAnswer();
    if (!IsConnected() && !ConnectToServer())
        return false;
    SendCommand(text);
    m_bAnswerOwed = true;
    return true;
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
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        socket = m_socket;
    if (!socket)
        return;
    m_reply += socket->readAll();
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
    if (answered) {
        // Each answer ends its connection; the next command connects anew.
        m_bAnswerOwed = false;
        m_reply.clear();
        socket->close();
    }
}

void CClient::slot_OnDisconnect()
{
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
    m_reply.clear();
    if (m_socket)
        m_socket->close();
    m_bLinked = false;
    m_bAnswerOwed = false;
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
    QMutexLocker lock(&m_mutex);
    m_bStopping = true;
    if (!m_process) {
        lock.unlock();
        context->nBackupState = BACKUP_NONE;
        return false;
    }
    const bool sent = Deliver(CommandText(BACKUP_CMD_QUIT));

    if (sent) {
        lock.unlock();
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
        QProcess *process = m_process;
        m_process = nullptr;
        lock.unlock();
        disconnect(process, nullptr, this, nullptr);
        process->kill();
        process->waitForFinished(m_options.joinTimeoutMs);
        delete process;
    }
    context->nBackupState = BACKUP_NONE;
    return true;
}

void CClient::slot_Finished(int exitCode, QProcess::ExitStatus status)
{
    CAppContext *context = CAppContext::Instance();
    qCDebug(lcBackupClient) << "backup process ended" << exitCode << status;
    bool stopping;
    {
        QMutexLocker lock(&m_mutex);
        if (m_process) {
            context->nBackupState = BACKUP_NONE;
            ReleaseProcess();
        }
        stopping = m_bStopping;
    }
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
    if (!m_watchdogThread->wait(m_options.joinTimeoutMs)) {
        // Cannot happen short of a hung clock: leave the thread to end on its own.
        qCWarning(lcBackupClient) << "backup watchdog did not stop in time";
        QThread *thread = m_watchdogThread;
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        m_watchdogThread = nullptr;
        return;
    }
    delete m_watchdogThread;
    m_watchdogThread = nullptr;
}
