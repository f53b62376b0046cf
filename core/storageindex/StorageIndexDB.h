#pragma once
// The index of the recordings and pictures stored on this PC: the SQLite file
// StoryageInfo.db in ../User with the tables "ManualRecord", "TimeRecord" and
// "Picture" (same columns each):
//
//   id INTEGER PRIMARY KEY AUTOINCREMENT, devID INTEGER NOT NULL,
//   ip VARCHAR(256) NOT NULL, channelNo INTEGER NOT NULL,
//   startTime INTEGER NOT NULL, endTime INTEGER NOT NULL,
//   recordType INTEGER NOT NULL, filesize INTEGER NOT NULL,
//   fileDriver VARCHAR(256) NOT NULL, filePath VARCHAR(256) NOT NULL
//
// fileDriver is the mount root of the volume that holds the file. A picture
// goes to "Picture"; otherwise record type 4 (manual) to "ManualRecord" and
// every other type to "TimeRecord", which the client never creates.
//
// CStorageIndexSql holds the statements (every value bound); CStorageIndexDB
// owns the index and the clean-up worker, which deletes the oldest manual
// recordings of the record folder's volume while its free space is at or
// below the configured minimum.
//
// Threads and locks: AddFile (message thread) and QueryFiles (GUI thread) run
// on their callers' threads and the clean-up on its worker, each on a
// connection of its own. m_mutex guards the request flags, the running flag,
// the worker's thread object and the settings; it is a leaf and is never held
// while a statement runs or a file is removed. m_idle (with m_mutex) wakes
// callers waiting for the clean-up to end.

#include "core/database/SqlConnections.h"
#include "core/util/Clock.h"
#include "platform/sdkabi/NetSdkTypes.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QThread;

enum STORAGE_INDEX_KIND : int {
    STORAGE_INDEX_MANUAL_RECORD = 0, // "ManualRecord"
    STORAGE_INDEX_TIME_RECORD = 1,   // "TimeRecord"
    STORAGE_INDEX_PICTURE = 2,       // "Picture"
};

// Record type of a manual recording.
constexpr int STORAGE_RECORD_TYPE_MANUAL = 4;

// One row as the clean-up reads it.
struct STORAGE_INDEX_ROW {
    qint64 id = 0;
    RECORD_FILE_INFO file = {};
};

// What the clean-up needs of the storage settings.
struct STORAGE_CLEANUP_SETTINGS {
    QString recordFolder;        // manual-record folder; its volume is cleaned
    QStringList storageFolders;  // every configured storage folder; files outside are never removed
    int minFreeMiB = 0;          // 0 counts as 1
};
using StorageSettingsSource = std::function<STORAGE_CLEANUP_SETTINGS()>;

class CStorageIndexSql
{
public:
    CStorageIndexSql();

    // Opens StoryageInfo.db in `folder`: false when the folder is missing or
    // the file cannot be opened.
    bool Open(const QString &folder);
    void Close();
    QString GetFile() const { return m_connections.File(); }

    static const char *TableName(int kind);
    static int KindFor(bool picture, int recordType);

    void CreateTable(int kind);
    // Rows of the query's device, channel and record type whose span overlaps
    // [tmStart, tmEnd] (both ends inclusive), at most nMaxCount; -1 on failure.
    int SelectFiles(const RECORD_QUERY &query, std::vector<RECORD_FILE_INFO> *out);
    // The oldest rows of a drive (by start time, then id) that come after the
    // position (afterStart, afterId); -1 on failure.
    int SelectOldestByDrive(const QString &drive, qint64 afterStart, qint64 afterId, int limit, int kind,
                            std::vector<STORAGE_INDEX_ROW> *out);
    // False for a failed statement or a file record without a path.
    bool InsertFile(const RECORD_FILE_INFO &file);
    void DeleteByPath(const QString &path, int kind);
    void DeleteById(qint64 id, int kind);

    // A worker thread gives its connection back before it ends.
    void ReleaseThreadConnection() { m_connections.ReleaseThisThread(); }

private:
    // Runs `sql` on the table of `kind` (its name stands for %1) with
    // `values` bound in order; nothing for an unknown kind or no connection.
    void RunOnKind(int kind, const QString &sql, std::initializer_list<QVariant> values);

    CSqlConnections m_connections;
};

// The clean-up's word that it has ended, with the number of the last
// request (StartCleanup's answer) it has handled by then. Emitted on the
// worker's thread; receivers on another thread get it queued.
class CCleanupSignals : public QObject
{
    Q_OBJECT
signals:
    void sig_cleanupEnded(quint64 lastRequestHandled);
};

class CStorageIndexDB
{
public:
    static constexpr int kFilesPerPass = 10;
    static constexpr int kDefaultPassPauseMs = 1000;
    // How long StartCleanup with wait and StopCleanup wait for the worker.
    static constexpr int kCleanupWaitMs = 10000;

    // The singleton: the index in <program folder>/../User, settings from the
    // data center. Created on the first call (by the GUI thread).
    static CStorageIndexDB *Instance();
    // Stops the clean-up and deletes the index; one whose worker did not end
    // is kept to the process's end instead (false).
    static bool DestroyInstance();

    // Opens the index in `folder` and creates "ManualRecord" and "Picture".
    CStorageIndexDB(const QString &folder, StorageSettingsSource settings,
                    std::shared_ptr<CClock> clock = CClock::System());
    ~CStorageIndexDB();

    CStorageIndexDB(const CStorageIndexDB &) = delete;
    CStorageIndexDB &operator=(const CStorageIndexDB &) = delete;

    CStorageIndexSql &Sql() { return m_sql; }

    bool AddFile(RECORD_FILE_INFO file);
    // Writes up to query.nMaxCount files that exist into `out` and returns
    // their number, or -1 (no output, a failed statement). Rows of files that
    // are missing (a volume not mounted, say) are skipped, never deleted.
    int QueryFiles(RECORD_QUERY query, RECORD_FILE_INFO *out);

    // Raises a clean-up request (first: the disk-full request, else the
    // low-space one) and starts the worker unless it runs; with wait, blocks
    // until the worker ends (at most kCleanupWaitMs). Returns the request's
    // number: the end of the clean-up that has handled it reports it (or a
    // later one) through CleanupSignals().
    quint64 StartCleanup(bool first, bool wait);
    CCleanupSignals *CleanupSignals() { return &m_signals; }
    // Ends the worker, joining it within kCleanupWaitMs (or the
    // close-down's deadline); false, reported, while it still runs.
    bool StopCleanup();
    bool IsCleanupRunning() const;
    void SetPassPauseMs(int ms) { m_passPauseMs = ms < 0 ? 0 : ms; }
    // Marker counter: clean-up passes finished.
    int CleanupPasses() const { return m_passes.load(); }

    // Posts an operation-log notification with the text.
    void PostIndexEvent(const QString &text);

private:
    void CleanupLoop();
    // One pass; false when the requests are done.
    bool CleanupPass(const QString &drive, const QStringList &roots, qint64 *afterStart, qint64 *afterId);
    void EndRequests();

    std::shared_ptr<CClock> m_clock;
    StorageSettingsSource m_settings;
    CStorageIndexSql m_sql;

    mutable QMutex m_mutex;       // leaf; guards what follows up to m_thread
    QWaitCondition m_idle;        // with m_mutex: the worker ended
    bool m_requestFull = false;   // StartCleanup(true)
    bool m_requestLow = false;    // StartCleanup(false)
    bool m_running = false;
    quint64 m_requestSeq = 0;     // the last request's number
    QThread *m_thread = nullptr;

    CStopFlag m_stop;
    CCleanupSignals m_signals;
    std::atomic<int> m_passPauseMs{kDefaultPassPauseMs};
    std::atomic<int> m_passes{0};
};
