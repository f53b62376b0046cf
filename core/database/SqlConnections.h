#pragma once
// One SQLite database file reached through Qt's QSQLITE driver by several
// threads. Qt forbids using a connection on any thread but the one that
// opened it, so every thread gets a connection of its own, opened on its
// first use under a name made of the base name, this object and the thread.
//
// Threads and locks: every member may be called from any thread. m_mutex
// guards the file name and the set of connection names; it is a leaf (held
// only inside these calls, never while a statement runs). A worker thread
// calls ReleaseThisThread before it ends; CloseAll removes what is left and is
// called when no other thread runs statements any more.

#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

class CSqlConnections
{
public:
    // How long a statement waits for another connection's write lock.
    static constexpr int kBusyTimeoutMs = 5000;

    explicit CSqlConnections(const QString &baseName);
    ~CSqlConnections();

    CSqlConnections(const CSqlConnections &) = delete;
    CSqlConnections &operator=(const CSqlConnections &) = delete;

    // Sets the database file and opens the calling thread's connection:
    // true when it opened. An empty file name is refused (the driver would
    // open a temporary database instead).
    bool Open(const QString &file);
    // Removes every connection; later statements fail until Open.
    void CloseAll();
    bool IsOpen() const;
    QString File() const;

    // The calling thread's connection, opened on first use; a closed one when
    // the database is not open or cannot be opened.
    QSqlDatabase ForThisThread();
    // Removes the calling thread's connection (a worker that ends).
    void ReleaseThisThread();

private:
    QString NameForThisThread() const;

    const QString m_baseName;
    mutable QMutex m_mutex;
    QString m_file;            // guarded by m_mutex; empty: closed
    QSet<QString> m_names;     // guarded by m_mutex
};
