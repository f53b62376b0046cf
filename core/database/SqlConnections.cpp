/*
 * Gives each thread its own connection to one SQLite file. Open records the file and opens the
 * caller's connection. ForThisThread registers a QSQLITE connection on a thread's first call,
 * under a name built from the base name, this object and a per-thread number. ReleaseThisThread
 * and CloseAll drop names while holding the mutex but call removeDatabase only after releasing it.
 * The file name also serves as the open flag: once CloseAll empties it, ForThisThread returns an
 * invalid connection until the next Open.
 */
#include "core/database/SqlConnections.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSqlError>

#include <atomic>

Q_LOGGING_CATEGORY(lcSql, "ovx.core.sql", QtWarningMsg)

namespace {

// A number per thread for as long as it lives (thread addresses are reused).
quint64 ThisThreadNumber()
{
    static std::atomic<quint64> counter{0};
    // Each thread draws its number from the shared counter on its first call and keeps it, so a
    // later thread that reuses a dead thread's address still gets a different number.
    thread_local const quint64 number = ++counter;
    return number;
}

// Removing the last reference deletes the driver, which closes the file; this
// works from any thread once the owning thread runs no statement on it.
void RemoveConnection(const QString &name)
{
    QSqlDatabase::removeDatabase(name);
}

} // namespace

CSqlConnections::CSqlConnections(const QString &baseName)
    : m_baseName(baseName)
{
}

CSqlConnections::~CSqlConnections()
{
    CloseAll();
}

QString CSqlConnections::NameForThisThread() const
{
    // For example, base name "log", this object at 0x5a10 and the third thread to ask give
    // "log.5a10.3". The object's address keeps two pools with the same base name apart.
    return QStringLiteral("%1.%2.%3")
        .arg(m_baseName)
        .arg(reinterpret_cast<quintptr>(this), 0, 16)
        .arg(ThisThreadNumber());
}

bool CSqlConnections::Open(const QString &file)
{
    if (file.isEmpty())
        return false;
    {
        QMutexLocker lock(&m_mutex);
        m_file = file;
    }
    return ForThisThread().isOpen();
}

void CSqlConnections::CloseAll()
{
    QSet<QString> names;
    {
        QMutexLocker lock(&m_mutex);
        // Swapping empties the set while the lock is held, so each name is removed once. The
        // removals run after the lock is released, so the leaf mutex is never held while the
        // driver closes the file.
        names.swap(m_names);
        m_file.clear();
    }
    for (const QString &name : qAsConst(names))
        RemoveConnection(name);
}

bool CSqlConnections::IsOpen() const
{
    QMutexLocker lock(&m_mutex);
    return !m_file.isEmpty();
}

QString CSqlConnections::File() const
{
    QMutexLocker lock(&m_mutex);
    return m_file;
}

QSqlDatabase CSqlConnections::ForThisThread()
{
    const QString name = NameForThisThread();
    QString file;
    {
        QMutexLocker lock(&m_mutex);
        file = m_file;
        if (file.isEmpty())
            return QSqlDatabase();
        // A name is registered and configured only once. Opening happens below, outside the lock,
        // so a slow open does not block other threads.
        if (!m_names.contains(name)) {
            m_names.insert(name);
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        }
    }
    QSqlDatabase db = QSqlDatabase::database(name, false);
    // A failed open is logged and the closed connection is returned; the next call on this thread
    // tries to open it again.
    if (db.isValid() && !db.isOpen() && !db.open())
        qCWarning(lcSql) << "cannot open" << file << db.lastError().text();
    return db;
}

void CSqlConnections::ReleaseThisThread()
{
    const QString name = NameForThisThread();
    {
        QMutexLocker lock(&m_mutex);
        // False when this thread never took a connection or CloseAll already removed it; nothing
        // is removed then.
        if (!m_names.remove(name))
            return;
    }
    RemoveConnection(name);
}
