#pragma once
// CLogDatabase: the alarm log and the operation log of every user, kept in
// the SQLite file ProcessInfo.db in ../User. Each user has two tables, named
// by the user's log-in name followed by "alarm" and by "operater":
//
//   <user>alarm(id INTEGER PRIMARY KEY AUTOINCREMENT, devID INTEGER NOT NULL,
//               channelNo INTEGER NOT NULL, alarmType INTEGER NOT NULL,
//               receiveTime datetime)
//   <user>operater(id INTEGER PRIMARY KEY AUTOINCREMENT, receiveTime datetime,
//                  description VARCHAR(256) NOT NULL)
//
// Times are stored as local time text "yyyy-MM-dd hh:mm:ss" (fixed width, so
// the texts sort like the times); of a time_t the low 32 bits are used.
// Every value is a bound parameter, so texts with apostrophes or non-ASCII
// characters are stored as they are. A user name becomes part of a table
// name only when it is made of ASCII letters and digits; any other name makes
// the operation fail (false, or -1 for a search).
//
// The alarm notice list writes through a writer thread: QueueAlarm and
// QueueOperation only append the row to a queue (the table is chosen by the
// logged-in user at that moment) and the writer inserts what has gathered in
// one transaction, in queue order. Searches and deletes first wait (bounded)
// until the rows queued before them are written, so they see them. Close
// (and FinishWrites) writes what is still queued before it ends the writer,
// and on the closing thread what a writer that did not end has not taken.
// A row the database refuses for its own reason (a constraint, a table gone
// with its user) is reported (warning) and the rows around it are written;
// rows that wait in vain for another connection's lock are tried again by
// the writer's next pass, while at the close the first of them ends the
// writing. A failure of the database itself (full, read-only, an I/O error)
// loses the batch it hits, reported.
//
// A purge worker deletes, about every nine seconds but at most once a day,
// the rows older than the configured retention periods of the logged-in user.
//
// Threads and locks: inserts, deletes and searches run on the calling thread,
// each thread on a connection of its own (CSqlConnections); the purge worker
// has its own connection too. SQLite serialises the writers (a writer waits up
// to CSqlConnections::kBusyTimeoutMs for another's lock). m_mutex guards the
// user name and the retention source and is a leaf; m_writeMutex guards the
// write queue and is a leaf too. Start/StopPurge, Open and Close are called
// by the owner's thread.

#include "core/database/SqlConnections.h"
#include "core/records/AlarmInfo.h"
#include "core/util/Clock.h"

#include <QMutex>
#include <QString>
#include <QVariant>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QThread;

// One operation-log row: the time travels in the receive-time field of the
// record `notice` points to (read on insert, written on search).
struct OPERATION_LOG {
    ALARM_INFO *notice = nullptr;
    char description[256] = {};   // UTF-8, zero-terminated
};

// A search of the alarm log.
struct ALARM_LOG_QUERY {
    QString user;                 // empty: the logged-in user
    int deviceId = 0;             // 0 all devices; above 0 that device
    int channel = -1;             // -1 every channel of the device
    int alarmType = 0;            // always part of the condition
    qint64 from = 0;              // inclusive
    qint64 to = 0;                // exclusive
    int limit = 0;                // most rows returned; output holds that many
    ALARM_INFO *output = nullptr; // null: the search returns -1
};

// A search of the operation log.
struct OPERATION_LOG_QUERY {
    QString user;                 // empty: the logged-in user
    qint64 from = 0;              // inclusive
    qint64 to = 0;                // exclusive
    OPERATION_LOG *output = nullptr; // each entry's notice set; null: -1
    int limit = 0;
};

class CLogDatabase
{
public:
    // The retention periods in days: alarm log, operation (system) log.
    using RetentionSource = std::function<void(int *alarmDays, int *systemDays)>;

    static constexpr int kPurgeCheckIntervalMs = 9000; // a check every nine seconds
    static constexpr qint64 kPurgeEverySecs = 86400;   // a purge at most once a day
    static constexpr int kStopWaitMs = 5000;           // bound of the workers' joins
    static constexpr int kDefaultRetentionDays = 30;
    static constexpr int kWriteBatchRows = 500;        // most rows of one transaction

    explicit CLogDatabase(std::shared_ptr<CClock> clock = CClock::System());
    ~CLogDatabase();

    CLogDatabase(const CLogDatabase &) = delete;
    CLogDatabase &operator=(const CLogDatabase &) = delete;

    // The logged-in user whose tables are used when no user is named.
    void SetUserName(const QString &name);
    QString GetUserName() const;
    void SetRetentionSource(RetentionSource source);

    // Opens <program folder>/../User/ProcessInfo.db (or ProcessInfo.db in
    // `userFolder`); false when the folder is missing or the file cannot be
    // opened. Starts the purge worker in every case.
    bool Open();
    bool Open(const QString &userFolder);
    // Stops the writer (FinishWrites) and the purge worker and closes every
    // connection (Open starts the workers again). False when a worker did not end
    // within its join bound (or the close-down's deadline): the connections
    // stay, and the owner must keep the database, which the worker uses.
    bool Close();
    // The last save of the log: ends the writer (which writes what is queued
    // first) and writes on this thread, in one transaction, every row that is
    // still queued, also when the writer did not end within its join bound
    // (or the close-down's deadline). False, reported, when the writer still
    // runs; the connections stay open either way.
    bool FinishWrites();
    bool IsOpen() const { return m_connections.IsOpen(); }
    QString GetFile() const { return m_connections.File(); }

    // Creates the logged-in user's two tables when they are missing.
    void CreateTables();
    void CreateTables(const QString &user);
    // Drops the user's two tables.
    void DropTables(const QString &user);

    bool InsertAlarm(ALARM_INFO alarm);
    // Queues the row for the writer thread (logged-in user's table); a bad
    // user name drops it.
    void QueueAlarm(const ALARM_INFO &alarm);
    // Deletes the device's rows, those still queued included.
    bool DeleteAlarmsOfDevice(int deviceId);
    bool DeleteAlarm(ALARM_INFO alarm);
    // The number of rows written to the output, or -1 (no output, no table,
    // a bad user name, a negative device id, a failed statement).
    int QueryAlarms(ALARM_LOG_QUERY query);

    // Descriptions longer than 255 bytes are cut at a character boundary.
    bool InsertOperation(OPERATION_LOG entry);
    // Queues an operation row; the description is cut to 255 bytes of UTF-8
    // at a character boundary.
    void QueueOperation(qint64 time, const QString &description);
    // Waits until every row queued before the call is written (or refused,
    // or given up); true at once when nothing is queued, false when the bound
    // passed or no writer runs while rows wait.
    bool WaitWritten(int timeoutMs = kStopWaitMs);
    // Queued rows written to the database since construction (by the writer
    // and by the close); a refused row does not count.
    qint64 RowsWritten() const;
    bool DeleteOperation(qint64 time);
    int QueryOperations(OPERATION_LOG_QUERY query);

    void StartPurge();
    // Ends the purge worker, joining it within kStopWaitMs (or the
    // close-down's deadline); false, reported, when it is still inside a
    // statement (it ends by itself once that returns).
    bool StopPurge();

    // Marker counters: checks done by the purge worker, purges run.
    int PurgeChecks() const { return m_purgeChecks.load(); }
    int Purges() const { return m_purges.load(); }
    // Marker counter: the writer's passes whose rows waited in vain for the
    // database's lock (those rows wait in the queue for the next pass).
    int BusyPasses() const { return m_busyPasses.load(); }

    // True for a name of ASCII letters and digits only.
    static bool IsValidUserName(const QString &name);
    // "yyyy-MM-dd hh:mm:ss" in local time of the low 32 bits of `t`, and back
    // (0 for a text that does not parse).
    static QString TimeText(qint64 t);
    static qint64 ParseTimeText(const QString &text);

private:
    QString TableFor(const QString &user, const char *suffix) const;
    // Runs `sql` on the logged-in user's table of `suffix` (its name stands
    // for %1) with `values` bound in order, on this thread's connection;
    // false when there is no such table, no open connection or the
    // statement fails.
    bool RunOnTable(const char *suffix, const QString &sql, std::initializer_list<QVariant> values);
    void PurgeLoop(qint64 startMs);
    void PurgeOnce(qint64 now);

    struct PendingRow {
        QString sql;              // the statement, table name filled in
        QVariantList values;      // bound in order
    };
    void Queue(const char *suffix, const QString &sql, QVariantList values);
    void StartWriter();
    struct BatchResult {
        size_t written = 0;   // rows committed
        size_t settled = 0;   // leading rows written or refused for their own reason
        bool busy = false;    // the rows from `settled` on waited in vain for the lock
    };
    // Runs the rows on `db` in one transaction (the writer's and the close's).
    // A row refused for its own reason (a constraint, a missing table) is
    // reported and passed over; a row that waits in vain for another
    // connection's lock ends the batch, and so does a failure of the database
    // itself (full, read-only, an I/O error), which leaves none written.
    BatchResult WriteBatch(QSqlDatabase &db, const std::vector<PendingRow> &batch);
    // Ends the writer after it has written what is queued (joined within
    // kStopWaitMs or the close-down's deadline); false while it still runs.
    bool StopWriter();
    void WriterLoop();

    std::shared_ptr<CClock> m_clock;
    CSqlConnections m_connections;

    mutable QMutex m_mutex;       // leaf; guards the two below
    QString m_userName;
    RetentionSource m_retention;

    QThread *m_purgeThread = nullptr; // owner's thread only
    CStopFlag m_stop;
    qint64 m_lastPurge = 0;           // purge worker only
    std::atomic<int> m_purgeChecks{0};
    std::atomic<int> m_purges{0};
    std::atomic<int> m_busyPasses{0};

    mutable QMutex m_writeMutex;      // leaf; guards the members below
    QWaitCondition m_writeWake;       // rows queued or stop asked
    QWaitCondition m_writtenWake;     // a batch written
    std::deque<PendingRow> m_pending;
    qint64 m_queuedRows = 0;          // rows ever queued
    qint64 m_writtenRows = 0;         // rows ever written (committed)
    qint64 m_handledRows = 0;         // rows ever written, refused or given up
    bool m_writerStop = false;
    bool m_writerRunning = false;
    QThread *m_writerThread = nullptr; // owner's thread only
};
