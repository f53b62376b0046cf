#pragma once
// The application object and its single-instance check.
//
// CSingleInstance decides once, when it is built, whether another instance of
// the client already runs for the same key (by default: the same user). The
// running instance listens on a local socket "<folder>/<key>.sock"; a new
// instance that can connect to it knows it is not the first. A lock file
// "<folder>/<key>.lock" is held only while checking, so that two instances
// starting at the same moment cannot both become the first. A crashed
// instance leaves a socket nobody accepts on and, at worst, a lock file of a
// dead process; both are recognised as stale and taken over.
//
// Threads: build and use on the GUI thread; the server accepts and drops the
// probes of later instances through the thread's event loop.

#include <QApplication>
#include <QString>

class QLocalServer;

class CSingleInstance : public QObject
{
    Q_OBJECT
public:
    // key: a name for the instance group; folder: where the socket and lock
    // file live (created when missing). Empty values take the defaults.
    explicit CSingleInstance(const QString &key = QString(), const QString &folder = QString(),
                             QObject *parent = nullptr);
    ~CSingleInstance() override;

    // True when another instance of the same key was running at construction.
    bool isRunning() const { return bRunning; }

    QString SocketPath() const;
    QString LockPath() const;

    // "OVXClient-<user id>": one instance per user.
    static QString DefaultKey();
    // The user's run-time folder ($XDG_RUNTIME_DIR), else the temporary folder.
    static QString DefaultFolder();

    // Bounds of the check.
    static int LockWaitMs() { return 2000; }
    static int ConnectWaitMs() { return 1000; }

private:
    bool Check();

    QString strKey;
    QString strFolder;
    QLocalServer *pServer = nullptr;
    bool bRunning = false;
};

class CMyApplication : public QApplication
{
    Q_OBJECT
public:
    // instanceKey / instanceFolder: see CSingleInstance (defaults: one
    // instance per user in the user's run-time folder).
    CMyApplication(int &argc, char **argv, const QString &instanceKey = QString(),
                   const QString &instanceFolder = QString());
    ~CMyApplication() override;

    // True when another instance of the client was already running when this
    // one started.
    bool isRunning() const;

private:
    CSingleInstance *pInstance;
};
