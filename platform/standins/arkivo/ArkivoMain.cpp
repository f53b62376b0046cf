// The backup stand-in: see ArkivoControl.h.
#include "platform/standins/arkivo/ArkivoControl.h"
#include "platform/standins/arkivo/ArkivoRecorder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Test switches are on for any non-empty value other than "0". Unset, empty and "0" are off, so
// "1", "yes" and even "false" all turn a switch on.
bool Switch(const char *name)
{
    const QByteArray value = qgetenv(name);
    return !value.isEmpty() && value != "0";
}

class Arkivo : public QObject
{
public:
    // Only TimeRecord starts in the recording state; NoTimeRecord starts paused until a start or
    // resume command arrives. For example, with no root variable and the program in /opt/x/bin,
    // the user folder for alice cleans to /opt/x/User/alice.
    Arkivo(const QString &user, bool timeRecord)
        : m_user(user), m_timeRecord(timeRecord), m_recording(timeRecord)
    {
        const QByteArray root = qgetenv(arkivo::kUserRootVariable);
        const QString userRoot = root.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../User")
                                                : QString::fromLocal8Bit(root);
        m_userFolder = QDir::cleanPath(userRoot + QLatin1Char('/') + user);
        const QByteArray statusFile = qgetenv(arkivo::kStatusFileVariable);
        m_statusPath = statusFile.isEmpty() ? m_userFolder + QStringLiteral("/Arkivo.status")
                                            : QString::fromLocal8Bit(statusFile);
        connect(&m_server, &QTcpServer::newConnection, this, [this] { OnConnection(); });
        m_recorder = std::make_unique<arkivo::CArkivoRecorder>(
            m_userFolder, QDir::cleanPath(userRoot), QCoreApplication::applicationDirPath() + QStringLiteral("/SDK"));
        // Only Listen starts this timer, so the recorder is never ticked before the port is bound
        // and the first status is written.
        m_tick.setInterval(100);
        connect(&m_tick, &QTimer::timeout, this, [this] { Tick(); });
    }

    // Stops the recorder when main returns after the event loop ends, whether that came from the
    // quit command, a signal or the loss of the parent.
    ~Arkivo() override { m_recorder->Stop(); }

    bool Listen()
    {
        bool ok = false;
        const QByteArray portText = qgetenv(arkivo::kPortVariable);
        quint16 port = arkivo::kDefaultPort;
        if (!portText.isEmpty()) {
            const uint value = portText.toUInt(&ok);
            if (!ok || value == 0 || value > 65535)
                return false;
            port = static_cast<quint16>(value);
        }
        if (!m_server.listen(QHostAddress::LocalHost, port))
            return false;
        ReadPlan();
        WriteStatus();
        m_tick.start();
        return true;
    }

private:
    void Tick()
    {
        // Every 100 ms the recorder gets the current state. The status file is rewritten only when
        // the recorder's text has changed, so an unchanged state writes nothing.
        m_recorder->Tick(m_recording);
        const QByteArray status = m_recorder->Status();
        if (status != m_recorderStatus) {
            m_recorderStatus = status;
            WriteStatus();
        }
    }

    void OnConnection()
    {
        // Loops because one signal may announce several pending connections. Each socket deletes
        // itself once it disconnects.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnData(socket); });
        }
    }

    void OnData(QTcpSocket *socket)
    {
        // Bytes are gathered per socket up to the first line feed. Anything after it in the same
        // read is dropped with the buffer, since one command is served per connection. Over 256
        // bytes with no line feed aborts the connection.
        QByteArray &buffer = m_pending[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf('\n');
        if (end < 0) {
            if (buffer.size() > 256) {  // no command is that long
                m_pending.remove(socket);
                socket->abort();
            }
            return;
        }
        const QByteArray command = buffer.left(end + 1);
        m_pending.remove(socket);
        // Every complete line counts as a command, unknown text included. The status is written
        // before any answer, so a client that has its reply finds the new state in the file.
        ++m_commands;
        bool quit = false;
        bool known = true;
        if (command == "qprocess::start\n" || command == "qprocess::resum\n") {
            m_recording = true;
        } else if (command == "qprocess::pause\n") {
            // Pause stops the recorder at once. Start and resume only set the flag, which the next
            // tick passes on.
            m_recording = false;
            m_recorder->Stop();
        } else if (command == "qprocess::restart\n") {
            ReadPlan();
        } else if (command == "qprocess::quite\n") {
            // On a real quit the recorder is stopped before answering, so its files are closed
            // even though the loop ends later.
            quit = !Switch(arkivo::kIgnoreQuitVariable);
            if (quit)
                m_recorder->Stop();
        } else {
            known = false;
        }
        WriteStatus();
        if (!known) {
            socket->disconnectFromHost();
            return;
        }
        // With the garbage switch the answer changes, but the command has still taken effect
        // above.
        const QByteArray reply = Switch(arkivo::kGarbageVariable) ? QByteArray("garbage\n") : command;
        if (Switch(arkivo::kSplitVariable)) {
            // For "qprocess::pause\n" (16 bytes), 8 bytes go at once and 8 follow after 50 ms. The
            // timer uses the socket as its context, so it is dropped if the socket goes first.
            // Quit waits inside the timer, so the second half is written before the program ends.
            const int half = reply.size() / 2;
            socket->write(reply.left(half));
            socket->flush();
            QTimer::singleShot(50, socket, [socket, rest = reply.mid(half), quit] {
                socket->write(rest);
                socket->disconnectFromHost();
                if (quit)
                    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            });
            return;
        }
        socket->write(reply);
        socket->disconnectFromHost();
        // Quit is queued through a zero timer rather than called here, so this handler returns
        // first.
        if (quit)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

    // Returns "<size>:<sha1 hex>" over at most the first 16 MiB of the file. A file that cannot be
    // opened, missing or unreadable, gives "missing".
    static QString FileSummary(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("missing");
        const QByteArray data = file.read(16 * 1024 * 1024);
        return QStringLiteral("%1:%2").arg(data.size()).arg(
            QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex()));
    }

    void ReadPlan()
    {
        // Listen also reads the plan, so plan_reads is 1 after start and grows by one per restart.
        ++m_planReads;
        m_recorder->Load();
        m_backupPlan = FileSummary(m_userFolder + QStringLiteral("/backup.xml"));
        m_periodPlan = FileSummary(m_userFolder + QStringLiteral("/backupPeriod.xml"));
    }

    void WriteStatus()
    {
        // The recorder's part is read now, so a plan read just before shows
        // in the same status (never the last tick's view of the old plan).
        m_recorderStatus = m_recorder->Status();
        // QSaveFile writes to a temporary file and replaces the status on commit, so readers never
        // see a half-written file. If the open fails, this update is skipped silently. The
        // recorder's text is appended last as it stands.
        QSaveFile file(m_statusPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            return;
        QByteArray text;
        text += "user=" + m_user.toUtf8() + '\n';
        text += QByteArray("mode=") + (m_timeRecord ? "TimeRecord" : "NoTimeRecord") + '\n';
        text += QByteArray("state=") + (m_recording ? "recording" : "paused") + '\n';
        text += "port=" + QByteArray::number(m_server.serverPort()) + '\n';
        text += "commands=" + QByteArray::number(m_commands) + '\n';
        text += "plan_reads=" + QByteArray::number(m_planReads) + '\n';
        text += "backup.xml=" + m_backupPlan.toUtf8() + '\n';
        text += "backupPeriod.xml=" + m_periodPlan.toUtf8() + '\n';
        text += m_recorderStatus;
        file.write(text);
        file.commit();
    }

    QString m_user;
    bool m_timeRecord;
    bool m_recording;
    QString m_userFolder;
    QString m_statusPath;
    QTcpServer m_server;
    // Holds the unfinished command of each socket. An entry is removed once a line completes or
    // the buffer overflows.
    QHash<QTcpSocket *, QByteArray> m_pending;
    int m_commands = 0;
    int m_planReads = 0;
    QString m_backupPlan;
    QString m_periodPlan;
    std::unique_ptr<arkivo::CArkivoRecorder> m_recorder;
    QTimer m_tick;
    QByteArray m_recorderStatus;
};

// Allows 1..64 ASCII letters and digits only, so the name cannot bring separators or ".." into the
// user folder path.
bool ValidUserName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
              || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    }
    return true;
}

// The program ends with the program that started it: a client that ended
// without its close-down (killed, crashed) leaves no backup program behind to
// hold the port. Two ways, for they cover each other: the kernel sends
// SIGTERM when the parent ends (PR_SET_PDEATHSIG, set after the start, so a
// parent gone before that is missed), and the parent's id is looked at
// every 200 ms (it changes when the process is handed to another parent).
// SIGTERM and SIGINT end the event loop, so the recorder closes its files.
int g_signalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    // The handler only writes one byte to the non-blocking pipe. It restores errno, because the
    // interrupted code may read it afterwards.
    const int savedErrno = errno;
    const char byte = 1;
    const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    (void)written;
    errno = savedErrno;
}

// False when the parent has ended already.
bool FollowParent(QCoreApplication &app, pid_t parent)
{
    // Not handed to the recorder's children; a full pipe never blocks the
    // handler.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
            // Disabled on the first byte, so repeated signals do not call quit again.
            notifier->setEnabled(false);
            QCoreApplication::quit();
        });
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        // System calls interrupted by the signal are resumed instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The kernel sends nothing if the parent ended before prctl. In that case the parent id has
    // already changed from the one main took, so this check covers the gap.
    if (::getppid() != parent)
        return false;
    auto *watch = new QTimer(&app);
    QObject::connect(watch, &QTimer::timeout, &app, [parent] {
        if (::getppid() != parent)
            QCoreApplication::quit();
    });
    watch->start(200);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Taken before anything else, so later checks compare against the original parent.
    const pid_t parent = ::getppid();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Bad usage exits with 2. A lost parent or a port failure exits with 1.
    if (args.size() < 3 || !ValidUserName(args.at(1))
        || (args.at(2) != QLatin1String("TimeRecord") && args.at(2) != QLatin1String("NoTimeRecord"))) {
        std::fprintf(stderr, "usage: Arkivo <user name> TimeRecord|NoTimeRecord\n");
        return 2;
    }
    if (!FollowParent(app, parent)) {
        std::fprintf(stderr, "Arkivo: the program that started it has ended\n");
        return 1;
    }
    // Lives on main's stack, so its destructor stops the recorder after exec returns.
    Arkivo arkivo(args.at(1), args.at(2) == QLatin1String("TimeRecord"));
    auto listen = [&arkivo] {
        if (arkivo.Listen())
            return true;
        std::fprintf(stderr, "Arkivo: cannot listen on the backup port\n");
        return false;
    };
    const QByteArray gate = qgetenv(arkivo::kListenGateVariable);
    // Without a gate, the program listens at once, and a failure exits before the event loop
    // starts.
    if (gate.isEmpty()) {
        if (!listen())
            return 1;
    } else {
        // For example, gate /tmp/g and process 4321 wait for /tmp/g/listen.4321, polled every 10
        // ms. A failed listen then ends the loop with exit code 1.
        const QString gateFile = QString::fromLocal8Bit(gate) + QStringLiteral("/listen.%1").arg(::getpid());
        auto *watch = new QTimer(&app);
        QObject::connect(watch, &QTimer::timeout, &app, [watch, gateFile, listen] {
            if (!QFile::exists(gateFile))
                return;
            watch->stop();
            if (!listen())
                QCoreApplication::exit(1);
        });
        watch->start(10);
    }
    return app.exec();
}
