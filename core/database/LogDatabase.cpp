/*
 * Keeps per-user alarm and operation logs in the SQLite file ProcessInfo.db, with one pair of
 * tables for each user name. Direct calls run their statement on the calling thread's connection.
 * Queued rows go to a writer thread that writes them in batches, one transaction per batch, and
 * queries and device deletes first wait for the rows queued before them. A purge thread deletes
 * rows older than each table's retention. Open starts both threads; Close ends the writer's work,
 * then the purge thread, and closes the connections only when both have ended. The counters under
 * m_writeMutex (queued, handled, written) tie Queue, WaitWritten and the writer together.
 */
#include "core/database/LogDatabase.h"

#include "core/util/FixedText.h"
#include "core/util/ThreadJoin.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <vector>

// At the QtWarningMsg default, the qCDebug lines below print nothing unless the category is
// enabled, so a failure reported only by Run stays silent.
Q_LOGGING_CATEGORY(lcLogDb, "ovx.core.logdb", QtWarningMsg)

namespace {

// Used both to write and to parse receiveTime. The fields are fixed-width and zero-padded, so text
// order equals time order, and the range comparisons in the queries and the purge can compare the
// text directly.
const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss";
// Appended to the user name to form the table name: user "admin" gets the tables "adminalarm" and
// "adminoperater".
const char kAlarmSuffix[] = "alarm";
const char kOperationSuffix[] = "operater";

// Runs an already prepared statement; a failure is reported only at debug level.
bool Run(QSqlQuery &q)
{
    if (q.exec())
        return true;
    qCDebug(lcLogDb) << "statement failed:" << q.lastError().text();
    return false;
}

// How a statement failed, by SQLite's primary result code.
enum class Failure {
    None,
    Row,       // the row itself: a constraint, a type, a size, a missing table
    Busy,      // waited in vain for another connection's lock
    Database,  // the database: full, read-only, an I/O error, ...
};

// Sorts a failure into the three ways WriteBatch reacts to it. A native code that is not a number
// counts as a database failure.
Failure FailureOf(const QSqlError &error)
{
    bool ok = false;
    // An extended code keeps its primary code in the low byte: 2067 & 0xff = 19, which is a
    // constraint failure and so a Row failure.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;   // extended codes keep the primary low
    if (!ok)
        return Failure::Database;
    switch (code) {
    case 1:   // SQLITE_ERROR: no such table (its user was deleted), ...
    case 18:  // SQLITE_TOOBIG
    case 19:  // SQLITE_CONSTRAINT
    case 20:  // SQLITE_MISMATCH
    case 25:  // SQLITE_RANGE
        return Failure::Row;
    case 5:   // SQLITE_BUSY
        return Failure::Busy;
    default:
        return Failure::Database;
    }
}

} // namespace

// A null clock falls back to the system clock; every connection of the pool is named
// "ProcessInfo".
CLogDatabase::CLogDatabase(std::shared_ptr<CClock> clock)
    : m_clock(clock ? std::move(clock) : CClock::System())
    , m_connections(QStringLiteral("ProcessInfo"))
{
}

// qFatal ends the program here instead of destroying connections and members that a still-running
// thread uses.
CLogDatabase::~CLogDatabase()
{
    // The owner keeps a database whose workers did not end (see Close).
    if (!Close())
        qFatal("the log database is destroyed while a worker of it still runs");
}

// m_mutex guards the name because the purge thread reads it through TableFor.
void CLogDatabase::SetUserName(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_userName = name;
}

QString CLogDatabase::GetUserName() const
{
    QMutexLocker lock(&m_mutex);
    return m_userName;
}

// The purge thread copies the source under the same mutex and calls it outside the lock.
void CLogDatabase::SetRetentionSource(RetentionSource source)
{
    QMutexLocker lock(&m_mutex);
    m_retention = std::move(source);
}

// Table names cannot be bound as parameters, so the user name is spliced into the statement text.
// Only a non-empty name made of ASCII letters and digits passes this check.
bool CLogDatabase::IsValidUserName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]+$"));
    return re.match(name).hasMatch();
}

// Uses only the low 32 bits, read as unsigned: -1 becomes 4294967295. The text is in local time.
QString CLogDatabase::TimeText(qint64 t)
{
    const qint64 low = static_cast<quint32>(t);
    return QDateTime::fromSecsSinceEpoch(low, Qt::LocalTime).toString(QLatin1String(kTimeFormat));
}

// Text that does not match kTimeFormat gives 0. The result is cut to 32 unsigned bits as TimeText
// cuts it, so a value from 0 to 2^32-1 survives the round trip.
qint64 CLogDatabase::ParseTimeText(const QString &text)
{
    QDateTime when = QDateTime::fromString(text, QLatin1String(kTimeFormat));
    if (!when.isValid())
        return 0;
    when.setTimeSpec(Qt::LocalTime);
    return static_cast<quint32>(when.toSecsSinceEpoch());
}

// An empty user means the current user. An invalid name gives an empty string, which every caller
// takes as "no table".
QString CLogDatabase::TableFor(const QString &user, const char *suffix) const
{
    const QString name = user.isEmpty() ? GetUserName() : user;
    if (!IsValidUserName(name))
        return QString();
    return name + QLatin1String(suffix);
}

// Works on the current user's table: %1 in sql becomes the table name and the values are bound in
// order. Returns false for an invalid user, a closed connection or a failed statement.
bool CLogDatabase::RunOnTable(const char *suffix, const QString &sql, std::initializer_list<QVariant> values)
{
    const QString table = TableFor(QString(), suffix);
    if (table.isEmpty())
        return false;
    QSqlDatabase db = m_connections.ForThisThread();
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.prepare(sql.arg(table));
    for (const QVariant &value : values)
        q.addBindValue(value);
    return Run(q);
}

// ---------------------------------------------------------------------------
// Connection

bool CLogDatabase::Open()
{
    // The default folder is the User folder beside the application's directory.
    return Open(QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1String("/../User")));
}

bool CLogDatabase::Open(const QString &userFolder)
{
    bool ok = false;
    const QDir dir(userFolder);
    if (!userFolder.isEmpty() && dir.exists())
        ok = m_connections.Open(dir.absoluteFilePath(QStringLiteral("ProcessInfo.db")));
    else
        qCWarning(lcLogDb) << "no user folder" << userFolder;
    // The purge worker starts even when no connection opened; PurgeOnce returns at once while the
    // pool is closed. Only a successful open starts the writer.
    StartPurge();
    if (ok)
        StartWriter();
    return ok;
}

bool CLogDatabase::Close()
{
    // A connection must not go while its thread runs a statement on it.
    const bool writer = FinishWrites();
    const bool purge = StopPurge();
    if (!writer || !purge)
        return false;  // reported by the joins; the connections stay
    // Reached only when both threads have ended, so no statement is running on any connection
    // here.
    m_connections.CloseAll();
    return true;
}

// Returns whether the writer ended, not whether every row was written.
bool CLogDatabase::FinishWrites()
{
    const bool ended = StopWriter();
    // Rows the writer did not take (it did not end, or they came after it
    // ended) are written here, on this thread's connection.
    std::vector<PendingRow> rest;
    {
        QMutexLocker lock(&m_writeMutex);
        // The rows are moved out under the lock. A row queued during the writing below stays
        // pending with no writer; WaitWritten then returns at once because m_writerRunning is
        // false.
        rest.assign(std::make_move_iterator(m_pending.begin()), std::make_move_iterator(m_pending.end()));
        m_pending.clear();
    }
    if (!rest.empty()) {
        qCDebug(lcLogDb) << rest.size() << "queued log rows written at the close";
        QSqlDatabase db = m_connections.ForThisThread();
        // A writer that did not end may hold the database's lock: the first
        // row that waits in vain for it ends the close's writing (one busy
        // wait). A row refused for its own reason is passed over.
        const BatchResult result = WriteBatch(db, rest);
        if (result.written < rest.size())
            qCWarning(lcLogDb) << rest.size() - result.written << "of" << rest.size()
                               << "queued log rows could not be written at the close";
        QMutexLocker lock(&m_writeMutex);
        m_writtenRows += static_cast<qint64>(result.written);
        // Every leftover row counts as handled, written or not, so the handled count catches up
        // with the queued count.
        m_handledRows += static_cast<qint64>(rest.size());
        m_writtenWake.wakeAll();
    }
    return ended;
}

// Reports the rows written, the rows settled and whether a lock wait failed. Example: ten rows,
// row 3 refused by a constraint, row 7 busy: rows 0-2 and 4-6 are written (6), the loop stops at i
// = 7, settled = 7, busy is set, and a successful commit keeps the 6.
CLogDatabase::BatchResult CLogDatabase::WriteBatch(QSqlDatabase &db, const std::vector<PendingRow> &batch)
{
    BatchResult result;
    if (!db.isOpen()) {
        qCWarning(lcLogDb) << batch.size() << "log rows not written: the database is not open";
        return result;
    }
    // One transaction per batch: a commit per row would cost a disk sync per
    // alarm.
    const bool inTransaction = db.transaction();
    size_t refused = 0;
    QString firstRefusal;
    Failure stop = Failure::None;
    QString stopText;
    size_t i = 0;
    for (; i < batch.size(); ++i) {
        const PendingRow &row = batch[i];
        QSqlQuery q(db);
        bool ok = q.prepare(row.sql);
        if (ok) {
            for (const QVariant &value : row.values)
                q.addBindValue(value);
            ok = q.exec();
        }
        if (ok) {
            ++result.written;
            continue;
        }
        const Failure failure = FailureOf(q.lastError());
        if (failure == Failure::Row) {
            // This row only: the others go on.
            if (refused++ == 0)
                firstRefusal = q.lastError().text();
            continue;
        }
        stop = failure;
        stopText = q.lastError().text();
        break;
    }
    if (refused)
        qCWarning(lcLogDb) << refused << "log rows refused, the others written; the first:" << firstRefusal;
    // With no busy flag, the writer counts the whole batch as handled, so these rows are not tried
    // again.
    if (stop == Failure::Database) {
        // SQLite may have rolled the transaction back already: nothing of it
        // counts as written (without one, each row written stays).
        qCWarning(lcLogDb) << batch.size() - i << "log rows not written:" << stopText;
        if (inTransaction) {
            db.rollback();
            result.written = 0;
        }
        return result;
    }
    if (stop == Failure::Busy) {
        qCWarning(lcLogDb) << batch.size() - i << "log rows wait for the database's lock:" << stopText;
        result.busy = true;
    }
    // Settled covers every row before the stop (written or refused), or the whole batch when
    // nothing stopped.
    result.settled = i;
    if (!inTransaction)
        return result;
    // Committed by a statement of its own: the driver's commit drops
    // SQLite's result code, which tells a lock from a broken database.
    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT"))) {
        const QSqlError error = commit.lastError();
        qCWarning(lcLogDb) << "log batch not committed:" << error.text();
        // After a failed commit nothing counts and settled is 0, so on a busy commit the writer
        // puts the whole batch back in the queue.
        db.rollback();
        result.written = 0;
        result.settled = 0;
        result.busy = FailureOf(error) == Failure::Busy;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Tables

void CLogDatabase::CreateTables()
{
    // Creates the tables of the current user.
    CreateTables(QString());
}

void CLogDatabase::CreateTables(const QString &user)
{
    // An invalid name makes both names empty, so testing alarm alone is enough.
    const QString alarm = TableFor(user, kAlarmSuffix);
    const QString operation = TableFor(user, kOperationSuffix);
    if (alarm.isEmpty())
        return;
    QSqlDatabase db = m_connections.ForThisThread();
    if (!db.isOpen())
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("CREATE TABLE IF NOT EXISTS %1(id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "devID INTEGER NOT NULL, channelNo INTEGER NOT NULL, alarmType INTEGER NOT NULL, "
                             "receiveTime datetime)")
                  .arg(alarm));
    // Failures of either CREATE are reported only at debug level.
    Run(q);
    QSqlQuery q2(db);
    q2.prepare(QStringLiteral("CREATE TABLE IF NOT EXISTS %1(id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "receiveTime datetime, description VARCHAR(256) NOT NULL)")
                   .arg(operation));
    Run(q2);
}

// Needs an explicit valid user and does not fall back to the current one. DROP has no IF EXISTS,
// so a missing table fails and is reported only at debug level.
void CLogDatabase::DropTables(const QString &user)
{
    if (!IsValidUserName(user))
        return;
    QSqlDatabase db = m_connections.ForThisThread();
    if (!db.isOpen())
        return;
    for (const char *suffix : {kAlarmSuffix, kOperationSuffix}) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DROP TABLE %1").arg(user + QLatin1String(suffix)));
        Run(q);
    }
}

// ---------------------------------------------------------------------------
// Alarm log

bool CLogDatabase::InsertAlarm(ALARM_INFO alarm)
{
    // Written at once on the caller's connection, outside the writer's queue.
    return RunOnTable(kAlarmSuffix,
                      QStringLiteral("INSERT INTO %1(devID,channelNo,alarmType,receiveTime)VALUES(?,?,?,?)"),
                      {alarm.nDeviceId, static_cast<int>(alarm.byChannel), static_cast<int>(alarm.byType),
                       TimeText(alarm.tReceived)});
}

// The table is fixed when the row is queued, so a later change of user does not move rows already
// queued.
void CLogDatabase::QueueAlarm(const ALARM_INFO &alarm)
{
    Queue(kAlarmSuffix, QStringLiteral("INSERT INTO %1(devID,channelNo,alarmType,receiveTime)VALUES(?,?,?,?)"),
          {alarm.nDeviceId, static_cast<int>(alarm.byChannel), static_cast<int>(alarm.byType),
           TimeText(alarm.tReceived)});
}

bool CLogDatabase::DeleteAlarmsOfDevice(int deviceId)
{
    // Rows of this device queued before the call must reach the table first; otherwise they would
    // be written after the delete and stay.
    WaitWritten();
    return RunOnTable(kAlarmSuffix, QStringLiteral("DELETE from %1 where devID=?"), {deviceId});
}

bool CLogDatabase::DeleteAlarm(ALARM_INFO alarm)
{
    // Matches all four columns, so every row with these values is deleted, duplicates included.
    return RunOnTable(kAlarmSuffix,
                      QStringLiteral("DELETE from %1 where devID=? and channelNo=? and alarmType=? and receiveTime=?"),
                      {alarm.nDeviceId, static_cast<int>(alarm.byChannel), static_cast<int>(alarm.byType),
                       TimeText(alarm.tReceived)});
}

// Returns -1 for a null output, a negative device or limit, an invalid user, a closed connection
// or a failed statement; otherwise the number of rows copied. Device 0 means every device, and the
// channel is filtered only together with a device.
int CLogDatabase::QueryAlarms(ALARM_LOG_QUERY query)
{
    if (!query.output)
        return -1;
    if (query.deviceId < 0 || query.limit < 0)
        return -1;
    const QString table = TableFor(query.user, kAlarmSuffix);
    if (table.isEmpty())
        return -1;
    WaitWritten();
    QString text = QStringLiteral("SELECT id, devID, channelNo, alarmType, receiveTime from %1 "
                                  "where receiveTime>=? and receiveTime <? and alarmType = ?")
                       .arg(table);
    // Example: device 5, channel 2, type 4 adds only "devID=?", because type 4 has no channel.
    const bool byDevice = query.deviceId > 0;
    // Disk full, disk error and disconnection have no channel.
    const bool channelFree = query.channel == -1 || query.alarmType == 4 || query.alarmType == 5
                             || query.alarmType == 7;
    if (byDevice)
        text += QLatin1String(" and devID=?");
    if (byDevice && !channelFree)
        text += QLatin1String(" and channelNo=?");
    text += QLatin1String(" limit ?");

    QSqlDatabase db = m_connections.ForThisThread();
    if (!db.isOpen())
        return -1;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(text);
    // from is inclusive and to is exclusive, compared as text in kTimeFormat.
    q.addBindValue(TimeText(query.from));
    q.addBindValue(TimeText(query.to));
    q.addBindValue(query.alarmType);
    if (byDevice)
        q.addBindValue(query.deviceId);
    if (byDevice && !channelFree)
        q.addBindValue(query.channel);
    q.addBindValue(query.limit);
    if (!Run(q))
        return -1;
    int n = 0;
    // n < limit also guards the output array, whatever the database returns. The selected id is
    // not copied.
    while (n < query.limit && q.next()) {
        ALARM_INFO &out = query.output[n++];
        out.nDeviceId = q.value(1).toInt();
        out.byChannel = static_cast<unsigned char>(q.value(2).toInt());
        out.byType = static_cast<unsigned char>(q.value(3).toInt());
        out.tReceived = ParseTimeText(q.value(4).toString());
    }
    return n;
}

// ---------------------------------------------------------------------------
// Operation log

bool CLogDatabase::InsertOperation(OPERATION_LOG entry)
{
    // The time comes from notice, so a record without one is refused.
    if (!entry.notice)
        return false;
    // Ends the field in place so fromUtf8 stops inside the array; entry is a copy, so the caller's
    // record keeps its bytes.
    entry.description[sizeof entry.description - 1] = '\0';
    return RunOnTable(kOperationSuffix, QStringLiteral("INSERT INTO %1(receiveTime , description)VALUES(?,?)"),
                      {TimeText(entry.notice->tReceived), QString::fromUtf8(entry.description)});
}

void CLogDatabase::QueueOperation(qint64 time, const QString &description)
{
    // Cut as the record's field would cut it (its bytes less the terminator).
    const QString text =
        QString::fromUtf8(Utf8Left(description.toUtf8(), int(sizeof OPERATION_LOG::description) - 1));
    Queue(kOperationSuffix, QStringLiteral("INSERT INTO %1(receiveTime , description)VALUES(?,?)"),
          {TimeText(time), text});
}

// Deletes every operation row logged in that second.
bool CLogDatabase::DeleteOperation(qint64 time)
{
    return RunOnTable(kOperationSuffix, QStringLiteral("DELETE from %1 where receiveTime=?"), {TimeText(time)});
}

// Same return rules as QueryAlarms, without a device or type filter.
int CLogDatabase::QueryOperations(OPERATION_LOG_QUERY query)
{
    if (!query.output || query.limit < 0)
        return -1;
    const QString table = TableFor(query.user, kOperationSuffix);
    if (table.isEmpty())
        return -1;
    WaitWritten();
    QSqlDatabase db = m_connections.ForThisThread();
    if (!db.isOpen())
        return -1;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT id, receiveTime, description from %1 "
                             "where receiveTime>=? and receiveTime <? limit ?")
                  .arg(table));
    q.addBindValue(TimeText(query.from));
    q.addBindValue(TimeText(query.to));
    q.addBindValue(query.limit);
    if (!Run(q))
        return -1;
    int n = 0;
    while (n < query.limit && q.next()) {
        OPERATION_LOG &out = query.output[n++];
        // A row without a notice still counts; only its time is skipped.
        if (out.notice)
            out.notice->tReceived = ParseTimeText(q.value(1).toString());
        // Longer texts than the field holds are cut at a character boundary.
        CopyFixedText(out.description, q.value(2).toString());
    }
    return n;
}

// ---------------------------------------------------------------------------
// Writer

void CLogDatabase::Queue(const char *suffix, const QString &sql, QVariantList values)
{
    // A row for an invalid user is dropped without a trace and is not counted as queued.
    const QString table = TableFor(QString(), suffix);
    if (table.isEmpty())
        return;
    QMutexLocker lock(&m_writeMutex);
    m_pending.push_back({sql.arg(table), std::move(values)});
    // Counts every row ever queued; WaitWritten compares the handled count with a snapshot of it.
    ++m_queuedRows;
    m_writeWake.wakeOne();
}

// Waits only for rows queued before the call. Returns false on the deadline, or when no writer
// runs and some of those rows are still unhandled.
bool CLogDatabase::WaitWritten(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_writeMutex);
    const qint64 target = m_queuedRows;
    while (m_handledRows < target) {
        // Without a running writer the count cannot move, so it returns at once.
        if (!m_writerRunning || !m_writtenWake.wait(&m_writeMutex, deadline))
            return m_handledRows >= target;
    }
    return true;
}

qint64 CLogDatabase::RowsWritten() const
{
    QMutexLocker lock(&m_writeMutex);
    return m_writtenRows;
}

// The flags are set before the thread starts, so WaitWritten sees a running writer at once.
void CLogDatabase::StartWriter()
{
    if (m_writerThread)
        return;
    {
        QMutexLocker lock(&m_writeMutex);
        m_writerStop = false;
        m_writerRunning = true;
    }
    m_writerThread = QThread::create([this] { WriterLoop(); });
    m_writerThread->setObjectName(QStringLiteral("LogDbWriter"));
    m_writerThread->start(QThread::InheritPriority);
}

bool CLogDatabase::StopWriter()
{
    if (!m_writerThread)
        return true;
    {
        QMutexLocker lock(&m_writeMutex);
        m_writerStop = true;
        m_writeWake.wakeAll();
    }
    // When the join fails, the thread object and pointer stay, and a later Close tries the join
    // again.
    if (!CCloseDown::Deadline(kStopWaitMs).Join(m_writerThread, "log writer"))
        return false;
    delete m_writerThread;
    m_writerThread = nullptr;
    return true;
}

// Each thread gets its own connection from the pool; this loop uses only its own.
void CLogDatabase::WriterLoop()
{
    QSqlDatabase db = m_connections.ForThisThread();
    for (;;) {
        std::vector<PendingRow> batch;
        {
            QMutexLocker lock(&m_writeMutex);
            while (m_pending.empty() && !m_writerStop)
                m_writeWake.wait(&m_writeMutex);
            if (m_pending.empty())
                break;   // stop asked and everything written
            // At most kWriteBatchRows rows per pass, so one transaction stays bounded.
            const size_t n = std::min<size_t>(m_pending.size(), kWriteBatchRows);
            batch.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                batch.push_back(std::move(m_pending.front()));
                m_pending.pop_front();
            }
        }
        const BatchResult result = WriteBatch(db, batch);
        QMutexLocker lock(&m_writeMutex);
        m_writtenRows += static_cast<qint64>(result.written);
        if (result.busy) {
            // The rows that waited in vain for the lock go back to the head
            // of the queue, in their order, for the next pass (or the close).
            // SQLite's busy wait (CSqlConnections::kBusyTimeoutMs) paces the
            // passes while the lock stays taken.
            for (size_t i = batch.size(); i-- > result.settled;)
                m_pending.push_front(std::move(batch[i]));
            // The rows before the busy one are done, written or refused.
            m_handledRows += static_cast<qint64>(result.settled);
            ++m_busyPasses;
            // A close does not wait for the lock again: its own writing
            // makes the last try with what is queued.
            if (m_writerStop) {
                m_writtenWake.wakeAll();
                break;
            }
        } else {
            m_handledRows += static_cast<qint64>(batch.size());
        }
        m_writtenWake.wakeAll();
    }
    // The handle is dropped before the release, so the connection is no longer in use when it is
    // released.
    db = QSqlDatabase();
    m_connections.ReleaseThisThread();
    QMutexLocker lock(&m_writeMutex);
    m_writerRunning = false;
    m_writtenWake.wakeAll();
}

// ---------------------------------------------------------------------------
// Purge worker

void CLogDatabase::StartPurge()
{
    // A running loop is kept and no second one starts.
    if (m_purgeThread && m_purgeThread->isRunning())
        return;
    if (m_purgeThread) {
        // A loop that was told to stop; one still inside a statement is left
        // to end and no second one starts.
        if (!CCloseDown::Deadline(kStopWaitMs).Join(m_purgeThread, "log purge"))
            return;
        delete m_purgeThread;
        m_purgeThread = nullptr;
    }
    // Clears the stop set by an earlier StopPurge; otherwise the new loop would end at once.
    m_stop.Reset();
    const qint64 startMs = m_clock->NowMs();
    m_purgeThread = QThread::create([this, startMs] { PurgeLoop(startMs); });
    m_purgeThread->setObjectName(QStringLiteral("LogDbPurge"));
    m_purgeThread->start(QThread::InheritPriority);
}

bool CLogDatabase::StopPurge()
{
    // The stop is signalled even when no thread exists.
    m_stop.Stop();
    if (!m_purgeThread)
        return true;
    // A worker inside a statement that SQLite keeps waiting on ends by itself
    // once the statement returns.
    if (!CCloseDown::Deadline(kStopWaitMs).Join(m_purgeThread, "log purge"))
        return false;
    delete m_purgeThread;
    m_purgeThread = nullptr;
    return true;
}

void CLogDatabase::PurgeLoop(qint64 startMs)
{
    // Each check comes kPurgeCheckIntervalMs after the start or after the
    // previous check, on the injected clock.
    qint64 nextMs = startMs + kPurgeCheckIntervalMs;
    while (!m_stop.IsStopped()) {
        const qint64 remaining = nextMs - m_clock->NowMs();
        if (remaining > 0) {
            // Each wait is capped at kMaxRealWaitMs, and continue measures the rest again. A false
            // return from WaitFor ends the loop.
            if (!m_clock->WaitFor(static_cast<int>(qMin<qint64>(remaining, CClock::kMaxRealWaitMs)), m_stop))
                break;
            continue;
        }
        const qint64 now = m_clock->NowSecs();
        // The first check always purges because m_lastPurge starts at 0; later checks purge only
        // after more than kPurgeEverySecs.
        if (m_lastPurge == 0 || now - m_lastPurge > kPurgeEverySecs) {
            PurgeOnce(now);
            m_lastPurge = now;
            ++m_purges;
        }
        // Counted from after the purge, so a long purge moves later checks back.
        nextMs = m_clock->NowMs() + kPurgeCheckIntervalMs;
        ++m_purgeChecks;
    }
    // Each thread that used the pool releases its own connection before it ends.
    m_connections.ReleaseThisThread();
}

void CLogDatabase::PurgeOnce(qint64 now)
{
    int alarmDays = kDefaultRetentionDays;
    int systemDays = kDefaultRetentionDays;
    RetentionSource source;
    {
        QMutexLocker lock(&m_mutex);
        source = m_retention;
    }
    // Without a source, both tables keep kDefaultRetentionDays.
    if (source)
        source(&alarmDays, &systemDays);
    const QString operation = TableFor(QString(), kOperationSuffix);
    const QString alarm = TableFor(QString(), kAlarmSuffix);
    // An empty operation name means the alarm name is empty too.
    if (operation.isEmpty() || !m_connections.IsOpen())
        return;
    QSqlDatabase db = m_connections.ForThisThread();
    if (!db.isOpen())
        return;
    const struct {
        QString table;
        int days;
    } steps[] = {{operation, systemDays}, {alarm, alarmDays}};
    for (const auto &step : steps) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE from %1 where receiveTime<=?").arg(step.table));
        // Example: now = 1,700,000,000 and 30 days gives 1,700,000,000 - 2,592,000 =
        // 1,697,408,000; rows at or before that time's text are deleted.
        q.addBindValue(TimeText(now - qint64(step.days) * 86400));
        Run(q);
    }
}
