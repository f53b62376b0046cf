/*
 * Keeps a database index of recorded files and pictures, one table per kind, and a background
 * worker that deletes the oldest manual recordings while their drive lacks free space.
 * CStorageIndexSql builds the statements and uses one connection per thread, and CStorageIndexDB
 * wraps it with a process-wide instance, AddFile, QueryFiles and the clean-up worker. StartCleanup
 * raises a request flag under m_mutex and starts a worker thread if none runs. CleanupLoop then
 * alternates CleanupPass and a pause until no request is left or a stop is set. StopCleanup must
 * join that worker before the object or its connections go.
 */
#include "core/storageindex/StorageIndexDB.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"
#include "core/util/ThreadJoin.h"
#include "platform/os/DiskSpace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <cstring>
#include <string.h>

Q_LOGGING_CATEGORY(lcStorageIndex, "ovx.core.storageindex", QtWarningMsg)

namespace {

// Guards g_instance: Instance creates it lazily under this lock, so two first callers still get
// one object.
QMutex g_instanceLock;
CStorageIndexDB *g_instance = nullptr;

// Operation-log mark of a CMD_LOG_RECORD notification (in nParam2).
constexpr int kOperationLogMark = 10;

// A failed statement is only logged at debug level and reported as false.
bool Run(QSqlQuery &q)
{
    if (q.exec())
        return true;
    qCDebug(lcStorageIndex) << "statement failed:" << q.lastError().text();
    return false;
}

// RowToFile reads these columns by position (0 id, 1 devID, 3 channelNo, 4 startTime, 5 endTime, 6
// recordType, 7 filesize, 9 filePath), so any change to this order must change those indexes too.
const char kColumns[] = "id, devID, ip, channelNo, startTime, endTime, recordType, filesize, fileDriver, filePath";

// A row read with kColumns into a file record: zero but for the indexed
// fields. False when the stored path does not fit the record's path field.
bool RowToFile(const QSqlQuery &q, RECORD_FILE_INFO *file)
{
    // Zeroing first leaves the ip and fileDriver columns, byPicture and every other unread field
    // at 0. It also guarantees the path below is followed by a terminating zero.
    std::memset(file, 0, sizeof *file);
    const QByteArray path = q.value(9).toString().toUtf8();
    // The `>=` keeps one byte free for that terminator, so a field of N bytes takes a path of at
    // most N-1 bytes.
    if (path.isEmpty() || path.size() >= static_cast<int>(sizeof file->szFileName))
        return false;
    file->nDeviceId = q.value(1).toInt();
    file->byLocal = 1;
    file->byChannel = static_cast<uint8_t>(q.value(3).toInt());
    // Times and size are cut to 32 bits to fit the record fields.
    file->tmStart = static_cast<uint32_t>(q.value(4).toLongLong());
    file->tmEnd = static_cast<uint32_t>(q.value(5).toLongLong());
    file->byRecordType = static_cast<uint8_t>(q.value(6).toInt());
    file->nFileSize = static_cast<uint32_t>(q.value(7).toLongLong());
    std::memcpy(file->szFileName, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

QString FilePath(const RECORD_FILE_INFO &file)
{
    // strnlen stops at the end of the field even when it holds no terminator.
    return QString::fromUtf8(file.szFileName, static_cast<int>(strnlen(file.szFileName, sizeof file.szFileName)));
}

// The real location of a path: canonical when it exists, else cleaned.
QString RealPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // The canonical path resolves links and "..", so a link inside a root that points elsewhere is
    // judged by its target.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool IsInside(const QString &path, const QStringList &roots)
{
    const QString real = RealPath(path);
    for (const QString &root : roots) {
        // The added slash keeps root "/data/rec" from matching "/data/record2/x".
        const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (real.startsWith(prefix))
            return true;
    }
    return false;
}

// Read from the data center on every call, so each worker and each pass sees the current storage
// configuration.
STORAGE_CLEANUP_SETTINGS DataCenterSettings()
{
    STORAGE_CONFIG config;
    CDataCenter::GetInstance()->GetStorageConfig(&config);
    STORAGE_CLEANUP_SETTINGS s;
    s.recordFolder = config.strHandleRecordPath;
    s.storageFolders << config.strHandleRecordPath << config.strRemoteRecordPath << config.strBackupRecordPath
                     << config.strPicturePath;
    s.minFreeMiB = config.nMiniLimitSpace;
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// Statements

CStorageIndexSql::CStorageIndexSql()
    : m_connections(QStringLiteral("StoryageInfo"))
{
}

bool CStorageIndexSql::Open(const QString &folder)
{
    const QDir dir(folder);
    // The folder must already exist; no database file is created in a missing folder.
    if (folder.isEmpty() || !dir.exists())
        return false;
    return m_connections.Open(dir.absoluteFilePath(QStringLiteral("StoryageInfo.db")));
}

void CStorageIndexSql::Close()
{
    m_connections.CloseAll();
}

const char *CStorageIndexSql::TableName(int kind)
{
    switch (kind) {
    case STORAGE_INDEX_MANUAL_RECORD: return "ManualRecord";
    case STORAGE_INDEX_TIME_RECORD: return "TimeRecord";
    case STORAGE_INDEX_PICTURE: return "Picture";
    // An unknown kind gives nullptr, which every caller that takes a kind checks.
    default: return nullptr;
    }
}

int CStorageIndexSql::KindFor(bool picture, int recordType)
{
    // A picture always goes to the Picture table; any record type other than manual goes to
    // TimeRecord.
    if (picture)
        return STORAGE_INDEX_PICTURE;
    return recordType == STORAGE_RECORD_TYPE_MANUAL ? STORAGE_INDEX_MANUAL_RECORD : STORAGE_INDEX_TIME_RECORD;
}

void CStorageIndexSql::CreateTable(int kind)
{
    const char *table = TableName(kind);
    if (!table)
        return;
    QSqlDatabase db = m_connections.ForThisThread();
    if (!db.isOpen())
        return;
    QSqlQuery q(db);
    // The table name cannot be a bound value, so it is put in with arg; it only ever comes from
    // TableName.
    q.prepare(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                             "devID INTEGER NOT NULL, ip VARCHAR(256) NOT NULL,channelNo INTEGER NOT NULL, "
                             "startTime INTEGER NOT NULL, endTime INTEGER NOT NULL, recordType INTEGER NOT NULL, "
                             "filesize INTEGER NOT NULL, fileDriver VARCHAR(256) NOT NULL,"
                             "filePath VARCHAR(256) NOT NULL)")
                  .arg(QLatin1String(table)));
    Run(q);
}

int CStorageIndexSql::SelectFiles(const RECORD_QUERY &query, std::vector<RECORD_FILE_INFO> *out)
{
    if (!out)
        return -1;
    const char *table = TableName(KindFor(query.byPicture != 0, query.nRecordType));
    QSqlDatabase db = m_connections.ForThisThread();
    if (!db.isOpen())
        return -1;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The filter matches files that overlap the query span. For a query from 100 to 200, a file
    // from 150 to 300 matches, while one starting at 201 does not. The limit applies before
    // RowToFile drops rows, so fewer than nMaxCount may come back. The count of rows added is
    // returned, or -1 on failure.
    q.prepare(QStringLiteral("SELECT %1 from %2 where devID = ? and channelNo = ? and recordType=? "
                             "and startTime<=? and endTime>= ? limit ?")
                  .arg(QLatin1String(kColumns), QLatin1String(table)));
    // The device id is bound as an unsigned 32-bit value, as InsertFile stores it, so ids with the
    // top bit set still match.
    q.addBindValue(static_cast<qint64>(static_cast<uint32_t>(query.nDeviceId)));
    q.addBindValue(query.nChannel);
    q.addBindValue(query.nRecordType);
    q.addBindValue(static_cast<qint64>(query.tmEnd));
    q.addBindValue(static_cast<qint64>(query.tmStart));
    q.addBindValue(query.nMaxCount);
    if (!Run(q))
        return -1;
    int n = 0;
    while (q.next()) {
        RECORD_FILE_INFO file;
        if (!RowToFile(q, &file))
            continue;
        out->push_back(file);
        ++n;
    }
    return n;
}

int CStorageIndexSql::SelectOldestByDrive(const QString &drive, qint64 afterStart, qint64 afterId, int limit,
                                          int kind, std::vector<STORAGE_INDEX_ROW> *out)
{
    const char *table = TableName(kind);
    if (!out || !table)
        return -1;
    QSqlDatabase db = m_connections.ForThisThread();
    if (!db.isOpen())
        return -1;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Paging by the pair (startTime, id): only rows after the given position come back, oldest
    // first. From (-1, -1) it starts at the oldest row. After (100, 7) the next rows are (100, 8),
    // then (101, …).
    q.prepare(QStringLiteral("SELECT %1 from %2 where fileDriver = ? and (startTime > ? or (startTime = ? and id > ?)) "
                             "order by startTime, id limit ?")
                  .arg(QLatin1String(kColumns), QLatin1String(table)));
    q.addBindValue(drive);
    q.addBindValue(afterStart);
    q.addBindValue(afterStart);
    q.addBindValue(afterId);
    q.addBindValue(limit);
    if (!Run(q))
        return -1;
    int n = 0;
    while (q.next()) {
        STORAGE_INDEX_ROW row;
        row.id = q.value(0).toLongLong();
        // A row with an empty or overlong path is still returned with an empty name, which
        // CleanupPass then leaves alone.
        if (!RowToFile(q, &row.file)) {
            // Still moves the position on.
            row.file.tmStart = static_cast<uint32_t>(q.value(4).toLongLong());
            row.file.szFileName[0] = '\0';
        }
        out->push_back(row);
        ++n;
    }
    return n;
}

bool CStorageIndexSql::InsertFile(const RECORD_FILE_INFO &file)
{
    const QString path = FilePath(file);
    // A record without a path is not stored.
    if (path.isEmpty())
        return false;
    const char *table = TableName(KindFor(file.byPicture != 0, file.byRecordType));
    const QString ip = QString::fromUtf8(file.szAddress, static_cast<int>(strnlen(file.szAddress, sizeof file.szAddress)));
    QSqlDatabase db = m_connections.ForThisThread();
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (devID,ip,channelNo,startTime,endTime,recordType,fileSize,fileDriver,"
                             "filePath)VALUES(?,?,?,?,?,?,?,?,?)")
                  .arg(QLatin1String(table)));
    q.addBindValue(static_cast<qint64>(static_cast<uint32_t>(file.nDeviceId)));
    q.addBindValue(ip);
    q.addBindValue(static_cast<int>(file.byChannel));
    q.addBindValue(static_cast<qint64>(file.tmStart));
    q.addBindValue(static_cast<qint64>(file.tmEnd));
    q.addBindValue(static_cast<int>(file.byRecordType));
    q.addBindValue(static_cast<qint64>(file.nFileSize));
    // The drive column is derived from the path here, and it is what the clean-up later selects
    // rows by.
    q.addBindValue(GetDriveName(path));
    q.addBindValue(path);
    return Run(q);
}

// The statement's result is not returned; a failure only shows in the debug log.
void CStorageIndexSql::RunOnKind(int kind, const QString &sql, std::initializer_list<QVariant> values)
{
    const char *table = TableName(kind);
    if (!table)
        return;
    QSqlDatabase db = m_connections.ForThisThread();
    if (!db.isOpen())
        return;
    QSqlQuery q(db);
    q.prepare(sql.arg(QLatin1String(table)));
    for (const QVariant &value : values)
        q.addBindValue(value);
    Run(q);
}

void CStorageIndexSql::DeleteByPath(const QString &path, int kind)
{
    RunOnKind(kind, QStringLiteral("DELETE from %1 where filePath=?"), {path});
}

void CStorageIndexSql::DeleteById(qint64 id, int kind)
{
    RunOnKind(kind, QStringLiteral("DELETE from %1 where id=?"), {id});
}

// ---------------------------------------------------------------------------
// The index

CStorageIndexDB *CStorageIndexDB::Instance()
{
    QMutexLocker lock(&g_instanceLock);
    if (!g_instance)
        g_instance = new CStorageIndexDB(CDataCenter::GetInstance()->GetGlobalConfigDir(), &DataCenterSettings);
    return g_instance;
}

// The pointer is cleared under the lock first, so a later Instance call builds a fresh index
// instead of returning the one being destroyed. If the worker does not end in time, the object is
// handed to CCloseDown::KeepAlive rather than deleted, and false is returned.
bool CStorageIndexDB::DestroyInstance()
{
    CStorageIndexDB *index = nullptr;
    {
        QMutexLocker lock(&g_instanceLock);
        index = g_instance;
        g_instance = nullptr;
    }
    if (index && !index->StopCleanup()) {
        // The clean-up worker still runs a statement or removes a file.
        CCloseDown::KeepAlive(index, "the storage index");
        return false;
    }
    delete index;
    return true;
}

CStorageIndexDB::CStorageIndexDB(const QString &folder, StorageSettingsSource settings,
                                 std::shared_ptr<CClock> clock)
    : m_clock(clock ? std::move(clock) : CClock::System())
    , m_settings(std::move(settings))
{
    // A failed open is only logged; the object is still built.
    if (!m_sql.Open(folder))
        qCWarning(lcStorageIndex) << "cannot open the storage index in" << folder;
    m_sql.CreateTable(STORAGE_INDEX_MANUAL_RECORD);
    m_sql.CreateTable(STORAGE_INDEX_PICTURE);
}

CStorageIndexDB::~CStorageIndexDB()
{
    // Its connection must not go while the worker runs a statement: the
    // owner keeps an index whose worker did not end (see StopCleanup).
    if (!StopCleanup())
        qFatal("the storage index is destroyed while its clean-up worker still runs");
    m_sql.Close();
}

bool CStorageIndexDB::AddFile(RECORD_FILE_INFO file)
{
    return m_sql.InsertFile(file);
}

int CStorageIndexDB::QueryFiles(RECORD_QUERY query, RECORD_FILE_INFO *out)
{
    if (!out)
        return -1;
    // With no room asked for, the database is not touched. Otherwise out must hold nMaxCount
    // records.
    if (query.nMaxCount <= 0)
        return 0;
    std::vector<RECORD_FILE_INFO> rows;
    const int selected = m_sql.SelectFiles(query, &rows);
    if (selected <= 0)
        return selected;
    int n = 0;
    for (const RECORD_FILE_INFO &row : rows) {
        if (n >= query.nMaxCount)
            break;
        // Files missing from disk are left out of the result, but their rows stay in the index.
        if (!QFileInfo::exists(FilePath(row)))
            continue; // kept: its volume may just not be mounted
        out[n] = row;
        // RowToFile zeroes byPicture, so the query's value is copied in.
        out[n].byPicture = query.byPicture;
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------
// Clean-up

bool CStorageIndexDB::IsCleanupRunning() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

quint64 CStorageIndexDB::StartCleanup(bool first, bool wait)
{
    QMutexLocker lock(&m_mutex);
    // The returned number can be matched against the one sent by sig_cleanupEnded: once that
    // number is at least this one, this request has been handled.
    const quint64 request = ++m_requestSeq;
    // Both flags keep the worker running; the loop treats them the same.
    if (first)
        m_requestFull = true;
    else
        m_requestLow = true;
    if (!m_running) {
        if (m_thread) {
            // A worker that has just decided to end (it takes m_mutex no
            // more): let it finish.
            if (!CCloseDown::Deadline(kCleanupWaitMs).Join(m_thread, "storage clean-up"))
                return request;
            delete m_thread;
            m_thread = nullptr;
        }
        // Clears a stop left by an earlier StopCleanup, which would otherwise end the new worker
        // at once.
        m_stop.Reset();
        m_running = true;
        m_thread = QThread::create([this] { CleanupLoop(); });
        m_thread->setObjectName(QStringLiteral("StorageCleanup"));
        m_thread->start(QThread::InheritPriority);
    }
    if (wait) {
        QDeadlineTimer deadline(kCleanupWaitMs);
        while (m_running) {
            // The wait releases m_mutex while it sleeps, and one deadline covers all wake-ups
            // together.
            if (!m_idle.wait(&m_mutex, deadline)) {
                qCWarning(lcStorageIndex) << "clean-up still running after" << kCleanupWaitMs << "ms";
                break;
            }
        }
    }
    return request;
}

bool CStorageIndexDB::StopCleanup()
{
    // Set before the join, so that the worker's pause and its row loop end early.
    m_stop.Stop();
    QThread *thread = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        thread = m_thread;
    }
    if (!thread)
        return true;
    // Joined outside m_mutex: the worker needs that lock to leave its loop, so holding it here
    // would stall the join until its deadline.
    if (!CCloseDown::Deadline(kCleanupWaitMs).Join(thread, "storage clean-up"))
        return false;
    QMutexLocker lock(&m_mutex);
    // StartCleanup may have replaced the thread in the meantime; only the thread that was joined
    // is deleted.
    if (m_thread == thread) {
        delete m_thread;
        m_thread = nullptr;
    }
    return true;
}

void CStorageIndexDB::EndRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requestFull = false;
    m_requestLow = false;
}

void CStorageIndexDB::CleanupLoop()
{
    // Drive and roots are fixed for the life of this worker. A root must exist, and "/" is never
    // taken, so the whole filesystem can never count as a storage folder.
    const STORAGE_CLEANUP_SETTINGS settings = m_settings ? m_settings() : STORAGE_CLEANUP_SETTINGS();
    // An empty record folder names no volume (it would become the root).
    const QString drive = settings.recordFolder.isEmpty() ? QString() : GetDriveName(settings.recordFolder);
    QStringList roots;
    for (const QString &folder : settings.storageFolders) {
        if (folder.isEmpty())
            continue;
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty() && canonical != QLatin1String("/"))
            roots << canonical;
    }
    // The paging position starts before the oldest row and carries across passes, so each pass
    // goes on after the last row seen; a new worker starts again from the oldest.
    qint64 afterStart = -1;
    qint64 afterId = -1;
    if (drive.isEmpty() || roots.isEmpty())
        EndRequests();
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_stop.IsStopped()) {
                // A stop ends the loop along the same path as running out of requests, so waiters
                // are woken and the ended signal still goes out.
                m_requestFull = false;
                m_requestLow = false;
            }
            if (!m_requestFull && !m_requestLow) {
                m_running = false;
                m_idle.wakeAll();
                // Every request raised so far has been handled (a later one
                // starts a new worker); said under the lock, so no request
                // slips between the decision and the number.
                emit m_signals.sig_cleanupEnded(m_requestSeq);
                break;
            }
        }
        // The pass runs without m_mutex, so StartCleanup and IsCleanupRunning are not blocked by
        // file removal.
        const bool more = CleanupPass(drive, roots, &afterStart, &afterId);
        if (!more)
            EndRequests();
        // The pause is measured from the end of the pass.
        const qint64 resumeAtMs = m_clock->NowMs() + m_passPauseMs.load();
        ++m_passes;
        // The pause happens only when the pass found more to do. It is split into waits no longer
        // than kMaxRealWaitMs, and the clock is checked again after each one. A stop ends it
        // early.
        for (qint64 left = resumeAtMs - m_clock->NowMs(); more && left > 0 && !m_stop.IsStopped();
             left = resumeAtMs - m_clock->NowMs())
            m_clock->WaitFor(static_cast<int>(qMin<qint64>(left, CClock::kMaxRealWaitMs)), m_stop);
    }
    // This thread's database connection is released before the thread ends.
    m_sql.ReleaseThreadConnection();
}

bool CStorageIndexDB::CleanupPass(const QString &drive, const QStringList &roots, qint64 *afterStart, qint64 *afterId)
{
    const STORAGE_CLEANUP_SETTINGS settings = m_settings ? m_settings() : STORAGE_CLEANUP_SETTINGS();
    // A minimum of zero or less is raised to 1 MiB.
    const unsigned minimum = settings.minFreeMiB > 0 ? static_cast<unsigned>(settings.minFreeMiB) : 1u;
    const int space = CheckFreeSpace(drive, minimum);
    if (space == -1) {
        qCWarning(lcStorageIndex) << "free space of" << drive << "cannot be read: clean-up stops";
        return false;
    }
    // The code treats -1 as unreadable and 0 as enough space; any other result goes on to delete
    // files.
    if (space == 0)
        return false; // enough space

    std::vector<STORAGE_INDEX_ROW> rows;
    // Only the manual-record table is cleaned, at most kFilesPerPass rows per pass.
    const int n = m_sql.SelectOldestByDrive(drive, *afterStart, *afterId, kFilesPerPass,
                                            STORAGE_INDEX_MANUAL_RECORD, &rows);
    if (n <= 0)
        return false; // nothing (more) to remove
    for (const STORAGE_INDEX_ROW &row : rows) {
        if (m_stop.IsStopped())
            break;
        *afterStart = row.file.tmStart;
        *afterId = row.id;
        const QString path = FilePath(row.file);
        // Three cases are left alone: rows whose path RowToFile rejected, paths that resolve
        // outside every root, and files on another drive.
        if (path.isEmpty() || !IsInside(path, roots) || GetDriveName(path) != drive) {
            qCDebug(lcStorageIndex) << "left alone (outside the storage folders):" << path;
            continue;
        }
        if (!QFileInfo::exists(path)) {
            // A file already gone only needs its row dropped.
            m_sql.DeleteById(row.id, STORAGE_INDEX_MANUAL_RECORD);
            continue;
        }
        // The row is deleted only after the file is gone, so the index never loses a file that is
        // still on disk.
        if (QFile::remove(path))
            m_sql.DeleteById(row.id, STORAGE_INDEX_MANUAL_RECORD);
        else
            qCWarning(lcStorageIndex) << "cannot remove" << path;
    }
    // True even when nothing was removed, so the next pass takes the next page. Clean-up ends only
    // when space suffices, no rows remain, or the free space cannot be read.
    return true;
}

void CStorageIndexDB::PostIndexEvent(const QString &text)
{
    PROCESS_MSG msg;
    msg.nCommand = CMD_LOG_RECORD;
    msg.nKind = MSG_NOTIFY;
    msg.nParam2 = kOperationLogMark;
    // The time in seconds is cut to 32 bits before it is stored as an int.
    msg.nParam8 = static_cast<int>(static_cast<uint32_t>(m_clock->NowSecs()));
    CopyFixedText(msg.szText, text);
    CAppContext::Instance()->PostEvent(&msg);
}
