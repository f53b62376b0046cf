/*
 * Decides once, while the application object is built, whether another client of the same key
 * already runs. A lock file makes concurrent starters take turns. A local socket that answers
 * means another instance is running. When no socket answers, this instance becomes the first: it
 * removes any stale socket file and listens itself. Its server only accepts probes and drops them.
 * CMyApplication owns the CSingleInstance as a child object and reports its answer through
 * isRunning().
 */
#include "core/appcontext/MyApplication.h"

#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

CSingleInstance::CSingleInstance(const QString &key, const QString &folder, QObject *parent)
    : QObject(parent)
    , strKey(key.isEmpty() ? DefaultKey() : key)
    , strFolder(folder.isEmpty() ? DefaultFolder() : folder)
{
    // Check runs only here, so bRunning never changes afterwards, and pServer is set only when
    // this instance turned out to be the first.
    bRunning = Check();
}

CSingleInstance::~CSingleInstance()
{
    if (pServer)
        pServer->close();   // removes the socket file
}

QString CSingleInstance::SocketPath() const
{
    return strFolder + QLatin1Char('/') + strKey + QStringLiteral(".sock");
}

QString CSingleInstance::LockPath() const
{
    return strFolder + QLatin1Char('/') + strKey + QStringLiteral(".lock");
}

QString CSingleInstance::DefaultKey()
{
    // The numeric user id is part of the key, so each user gets a separate instance group and
    // socket name.
    return QStringLiteral("OVXClient-%1").arg(static_cast<qulonglong>(::getuid()));
}

QString CSingleInstance::DefaultFolder()
{
    // The run-time folder is used only when the variable is set and the folder exists; otherwise
    // the temporary folder is used.
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
    return QDir::tempPath();
}

bool CSingleInstance::Check()
{
    QDir().mkpath(strFolder);

    // Serialise the check with other instances starting now. A lock left by a
    // dead process is removed by QLockFile itself.
    QLockFile lock(LockPath());
    // The lock is held until Check returns, which is after listen(). A second starter that gets
    // the lock afterwards therefore finds the socket already answering. Any lock error other than
    // LockFailedError falls through to the socket probe alone.
    if (!lock.tryLock(LockWaitMs())) {
        if (lock.error() == QLockFile::LockFailedError) {
            // Another live instance is in the middle of its own check.
            return true;
        }
        qWarning() << "Single-instance lock" << LockPath() << "unusable; checking the socket only";
    }

    {
        QLocalSocket probe;
        probe.connectToServer(SocketPath());
        // A connection within ConnectWaitMs (1000 ms) means a live server owns the socket name.
        if (probe.waitForConnected(ConnectWaitMs())) {
            probe.disconnectFromServer();
            return true;
        }
    }

    // Nobody answers: a socket file still there belongs to a crashed instance.
    QLocalServer::removeServer(SocketPath());
    pServer = new QLocalServer(this);
    // UserAccessOption limits connections to the socket to the same user.
    pServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(pServer, &QLocalServer::newConnection, this, [this] {
        // Every queued probe is disconnected at once and deleted once it reports disconnected.
        while (QLocalSocket *peer = pServer->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            peer->disconnectFromServer();
        }
    });
    // A failed listen is only logged. This instance still counts as the first.
    if (!pServer->listen(SocketPath()))
        qWarning() << "Single-instance socket" << SocketPath() << "not available:" << pServer->errorString();
    return false;
}

CMyApplication::CMyApplication(int &argc, char **argv, const QString &instanceKey,
                               const QString &instanceFolder)
    : QApplication(argc, argv)
    , pInstance(new CSingleInstance(instanceKey, instanceFolder, this))
{
}

CMyApplication::~CMyApplication() = default;

bool CMyApplication::isRunning() const
{
    return pInstance->isRunning();
}
