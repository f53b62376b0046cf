// The storage index: schema, adding and searching files, and the clean-up of
// the record folder's volume on a fake small disk.

#include "core/appcontext/AppContext.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/storageindex/StorageIndexDB.h"
#include "platform/os/DiskSpace.h"
#include "support/SqliteTool.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

uint32_t At(int hour, int minute)
{
    return static_cast<uint32_t>(
        QDateTime(QDate(2026, 3, 10), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch());
}

bool Touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x", 1) == 1;
}

RECORD_FILE_INFO File(const QString &path, uint32_t start, uint32_t end, int type = STORAGE_RECORD_TYPE_MANUAL,
                      bool picture = false, int device = 7, int channel = 1)
{
    RECORD_FILE_INFO f;
    std::memset(&f, 0, sizeof f);
    f.nDeviceId = device;
    f.byChannel = static_cast<uint8_t>(channel);
    f.byRecordType = static_cast<uint8_t>(type);
    f.byPicture = picture ? 1 : 0;
    f.tmStart = start;
    f.tmEnd = end;
    f.nFileSize = 1234;
    const QByteArray utf8 = path.toUtf8();
    qstrncpy(f.szFileName, utf8.constData(), sizeof f.szFileName);
    qstrncpy(f.szAddress, "192.168.1.7", sizeof f.szAddress);
    return f;
}

RECORD_QUERY Query(uint32_t from, uint32_t to, int type = STORAGE_RECORD_TYPE_MANUAL, bool picture = false)
{
    RECORD_QUERY q;
    std::memset(&q, 0, sizeof q);
    q.nDeviceId = 7;
    q.nChannel = 1;
    q.nRecordType = type;
    q.byPicture = picture ? 1 : 0;
    q.tmStart = from;
    q.tmEnd = to;
    q.nMaxCount = 50;
    q.nLocal = 1;
    return q;
}

QStringList Names(const RECORD_FILE_INFO *files, int n)
{
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QFileInfo(QString::fromUtf8(files[i].szFileName)).fileName();
    names.sort();
    return names;
}

} // namespace

class TestStorageIndexDB : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void schemaReadBackBySqliteTool();
    void searchFindsOverlappingFiles();
    void searchKeepsRowsOfMissingFiles();
    void tableChoice();
    void pathsWithQuotesAndNonAscii();
    void cleanupRemovesOldestFirstInsideStorageFolders();
    void cleanupPausesBetweenPasses();
    void cleanupStopsWhenSpaceCannotBeRead();
    void cleanupWithoutRecordFolderTouchesNothing();
    void postIndexEventIsAnOperationLogEntry();

private:
    void AddRecordings(int count);
    int RemainingRecordings() const;

    QTemporaryDir *m_dir = nullptr;
    CStorageIndexDB *m_index = nullptr;
    STORAGE_CLEANUP_SETTINGS m_settings;
    std::shared_ptr<std::atomic<int>> m_totalMiB;
};

void TestStorageIndexDB::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QDir(m_dir->path()).mkpath("User");
    QDir(m_dir->path()).mkpath("rec");
    QDir(m_dir->path()).mkpath("pic");
    m_settings = STORAGE_CLEANUP_SETTINGS();
    m_settings.recordFolder = m_dir->filePath("rec");
    m_settings.storageFolders << m_settings.recordFolder << m_dir->filePath("pic");
    m_settings.minFreeMiB = 90;
    STORAGE_CLEANUP_SETTINGS *settings = &m_settings;
    m_index = new CStorageIndexDB(m_dir->filePath("User"), [settings] { return *settings; });
    m_index->SetPassPauseMs(0);
    // A fake 100 MiB volume: every file of the record folder takes 1 MiB.
    const QString rec = m_settings.recordFolder;
    SetDiskSpaceSource([rec](const QString &, DISK_SPACE_INFO *info) {
        const quint64 used = QDir(rec).entryList(QDir::Files).size();
        info->totalBytes = 100ull << 20;
        info->freeBytes = (100ull - used) << 20;
        return true;
    });
}

void TestStorageIndexDB::cleanup()
{
    delete m_index;
    m_index = nullptr;
    SetDiskSpaceSource(DiskSpaceSource());
    delete m_dir;
    m_dir = nullptr;
}

void TestStorageIndexDB::AddRecordings(int count)
{
    // Added newest first, so the index order is not the age order.
    for (int i = count - 1; i >= 0; --i) {
        const QString path = m_dir->filePath(QStringLiteral("rec/r%1.dav").arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(Touch(path));
        QVERIFY(m_index->AddFile(File(path, At(1, 0) + i * 60, At(1, 0) + i * 60 + 59)));
    }
}

int TestStorageIndexDB::RemainingRecordings() const
{
    return QDir(m_dir->filePath("rec")).entryList(QDir::Files).size();
}

void TestStorageIndexDB::schemaReadBackBySqliteTool()
{
    const QString file = m_index->Sql().GetFile();
    QCOMPARE(file, m_dir->filePath("User/StoryageInfo.db"));
    bool ok = false;
    const QString schema = RunSqlite3(file, QStringLiteral(".schema"), &ok);
    QVERIFY2(ok, "the sqlite3 tool reads the file");
    for (const char *table : {"ManualRecord", "Picture"}) {
        QVERIFY2(schema.contains(QStringLiteral(
                     "CREATE TABLE %1 (id INTEGER PRIMARY KEY AUTOINCREMENT,devID INTEGER NOT NULL, "
                     "ip VARCHAR(256) NOT NULL,channelNo INTEGER NOT NULL, startTime INTEGER NOT NULL, "
                     "endTime INTEGER NOT NULL, recordType INTEGER NOT NULL, filesize INTEGER NOT NULL, "
                     "fileDriver VARCHAR(256) NOT NULL,filePath VARCHAR(256) NOT NULL);")
                                     .arg(QLatin1String(table))),
                 table);
    }
    QVERIFY(!schema.contains(QStringLiteral("TimeRecord")));

    const QString path = m_dir->filePath("rec/a.dav");
    QVERIFY(Touch(path));
    QVERIFY(m_index->AddFile(File(path, At(10, 0), At(10, 5))));
    const QString row = RunSqlite3(file, QStringLiteral("SELECT devID, ip, channelNo, startTime, endTime, recordType, "
                                                        "filesize, fileDriver, filePath FROM ManualRecord;"))
                            .trimmed();
    QCOMPARE(row, QStringLiteral("7|192.168.1.7|1|%1|%2|4|1234|%3|%4")
                      .arg(At(10, 0))
                      .arg(At(10, 5))
                      .arg(GetDriveName(path), path));
}

void TestStorageIndexDB::searchFindsOverlappingFiles()
{
    const struct {
        const char *name;
        uint32_t start, end;
    } files[] = {{"a", At(9, 50), At(10, 5)},   {"b", At(10, 59), At(11, 10)}, {"c", At(11, 0), At(11, 30)},
                 {"d", At(11, 1), At(11, 30)},  {"e", At(9, 0), At(9, 59)}};
    for (const auto &f : files) {
        const QString path = m_dir->filePath(QStringLiteral("rec/%1.dav").arg(QLatin1String(f.name)));
        QVERIFY(Touch(path));
        QVERIFY(m_index->AddFile(File(path, f.start, f.end)));
    }
    // Another channel and another device do not match.
    QVERIFY(m_index->AddFile(File(m_dir->filePath("rec/a.dav"), At(10, 0), At(10, 1), 4, false, 7, 2)));
    QVERIFY(m_index->AddFile(File(m_dir->filePath("rec/a.dav"), At(10, 0), At(10, 1), 4, false, 8, 1)));

    RECORD_FILE_INFO out[50];
    const int n = m_index->QueryFiles(Query(At(10, 0), At(11, 0)), out);
    QCOMPARE(n, 3);
    QCOMPARE(Names(out, n), QStringList({"a.dav", "b.dav", "c.dav"}));
    QCOMPARE(int(out[0].byLocal), 1);
    QCOMPARE(out[0].nDeviceId, 7);

    // The output never holds more than the query's limit.
    RECORD_QUERY limited = Query(At(10, 0), At(11, 0));
    limited.nMaxCount = 2;
    QCOMPARE(m_index->QueryFiles(limited, out), 2);
    QCOMPARE(m_index->QueryFiles(limited, nullptr), -1);
}

void TestStorageIndexDB::searchKeepsRowsOfMissingFiles()
{
    // The second file sits on a volume that is not mounted now.
    const QString present = m_dir->filePath("rec/present.dav");
    QVERIFY(Touch(present));
    QVERIFY(m_index->AddFile(File(present, At(10, 0), At(10, 10))));
    QVERIFY(m_index->AddFile(File(m_dir->filePath("unmounted/gone.dav"), At(10, 20), At(10, 30))));
    RECORD_FILE_INFO out[50];
    for (int round = 0; round < 2; ++round) {
        const int n = m_index->QueryFiles(Query(At(10, 0), At(11, 0)), out);
        QCOMPARE(n, 1);
        QCOMPARE(Names(out, n), QStringList({"present.dav"}));
    }
    QCOMPARE(RunSqlite3(m_index->Sql().GetFile(), QStringLiteral("SELECT count(*) FROM ManualRecord;")).trimmed(),
             QStringLiteral("2"));
}

void TestStorageIndexDB::tableChoice()
{
    const QString pic = m_dir->filePath("pic/p.jpg");
    QVERIFY(Touch(pic));
    // A picture goes to "Picture" whatever its record type; the type still has to match.
    QVERIFY(m_index->AddFile(File(pic, At(10, 0), At(10, 0), 0, true)));
    RECORD_FILE_INFO out[50];
    QCOMPARE(m_index->QueryFiles(Query(At(9, 0), At(11, 0), 0, true), out), 1);
    QCOMPARE(int(out[0].byPicture), 1);
    QCOMPARE(m_index->QueryFiles(Query(At(9, 0), At(11, 0), 4, true), out), 0);
    QCOMPARE(m_index->QueryFiles(Query(At(9, 0), At(11, 0), 0, false), out), -1); // TimeRecord
    // Record type 3 without the picture flag reads "TimeRecord", which is missing.
    QCOMPARE(m_index->QueryFiles(Query(At(9, 0), At(11, 0), 3, false), out), -1);
    QVERIFY(!m_index->AddFile(File(m_dir->filePath("rec/t.dav"), At(10, 0), At(10, 1), 3)));
    QCOMPARE(RunSqlite3(m_index->Sql().GetFile(), QStringLiteral("SELECT count(*) FROM Picture;")).trimmed(),
             QStringLiteral("1"));
}

void TestStorageIndexDB::pathsWithQuotesAndNonAscii()
{
    const QString path = m_dir->filePath(QStringLiteral("rec/O'Brien's Tür 摄像机.dav"));
    QVERIFY(Touch(path));
    QVERIFY(m_index->AddFile(File(path, At(10, 0), At(10, 5))));
    RECORD_FILE_INFO out[50];
    QCOMPARE(m_index->QueryFiles(Query(At(10, 0), At(11, 0)), out), 1);
    QCOMPARE(QString::fromUtf8(out[0].szFileName), path);
}

void TestStorageIndexDB::cleanupRemovesOldestFirstInsideStorageFolders()
{
    AddRecordings(25);
    // The oldest row of all names a file outside the storage folders, and one
    // names the index file itself: neither is touched.
    const QString outside = m_dir->filePath("other/keep.dav");
    QVERIFY(Touch(outside));
    QVERIFY(m_index->AddFile(File(outside, At(0, 0), At(0, 1))));
    QVERIFY(m_index->AddFile(File(m_index->Sql().GetFile(), At(0, 2), At(0, 3))));
    const QString escape = m_settings.recordFolder + QStringLiteral("/../other/keep.dav");
    QVERIFY(m_index->AddFile(File(escape, At(0, 4), At(0, 5))));

    // 25 files leave 75 MiB free; the minimum is 90 MiB. Two passes of ten
    // rows: the first meets the three rows left alone and removes the seven
    // oldest recordings, the second ten more; then 92 MiB are free.
    m_index->StartCleanup(true, true);
    QVERIFY(!m_index->IsCleanupRunning());
    QCOMPARE(RemainingRecordings(), 8);
    QStringList left = QDir(m_settings.recordFolder).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, QStringList({"r17.dav", "r18.dav", "r19.dav", "r20.dav", "r21.dav", "r22.dav", "r23.dav",
                                "r24.dav"}));
    QVERIFY(QFileInfo::exists(outside));
    QVERIFY(QFileInfo::exists(m_index->Sql().GetFile()));
    const QString rows =
        RunSqlite3(m_index->Sql().GetFile(), QStringLiteral("SELECT count(*) FROM ManualRecord;")).trimmed();
    QCOMPARE(rows, QStringLiteral("11")); // eight recordings and the three left alone

    // With enough space a new request removes nothing.
    m_index->StartCleanup(false, true);
    QCOMPARE(RemainingRecordings(), 8);
}

void TestStorageIndexDB::cleanupPausesBetweenPasses()
{
    auto clock = std::make_shared<CManualClock>(1000000);
    delete m_index;
    STORAGE_CLEANUP_SETTINGS *settings = &m_settings;
    m_index = new CStorageIndexDB(m_dir->filePath("User"), [settings] { return *settings; }, clock);
    m_index->SetPassPauseMs(1000);
    AddRecordings(25);
    m_index->StartCleanup(false, false);
    QTRY_COMPARE(m_index->CleanupPasses(), 1);
    QCOMPARE(RemainingRecordings(), 15);
    QVERIFY(m_index->IsCleanupRunning());
    // A second request while it runs starts no second worker.
    m_index->StartCleanup(true, false);
    clock->AdvanceMs(1000);
    QTRY_COMPARE(m_index->CleanupPasses(), 2);
    QCOMPARE(RemainingRecordings(), 5);
    QVERIFY(m_index->IsCleanupRunning());
    // The third pass, a pause later, finds enough space and ends the worker.
    clock->AdvanceMs(1000);
    QTRY_VERIFY(!m_index->IsCleanupRunning());
    QCOMPARE(m_index->CleanupPasses(), 3);
    QCOMPARE(RemainingRecordings(), 5);
}

void TestStorageIndexDB::cleanupStopsWhenSpaceCannotBeRead()
{
    AddRecordings(12);
    SetDiskSpaceSource([](const QString &, DISK_SPACE_INFO *) { return false; });
    m_index->StartCleanup(true, true);
    QVERIFY(!m_index->IsCleanupRunning());
    QCOMPARE(RemainingRecordings(), 12);
    QCOMPARE(m_index->CleanupPasses(), 1);
}

void TestStorageIndexDB::cleanupWithoutRecordFolderTouchesNothing()
{
    AddRecordings(12);
    // An empty record folder must not turn into the file-system root.
    m_settings.recordFolder.clear();
    m_settings.storageFolders = QStringList{QString(), QStringLiteral("/")};
    m_index->StartCleanup(true, true);
    QVERIFY(!m_index->IsCleanupRunning());
    QCOMPARE(RemainingRecordings(), 12);
}

void TestStorageIndexDB::postIndexEventIsAnOperationLogEntry()
{
    CAppContext *context = CAppContext::Instance();
    PROCESS_MSG drained;
    while (context->TakeFirstEvent(&drained) == 0) {
    }
    m_index->PostIndexEvent(QStringLiteral("Speicher voll: älteste Aufnahme gelöscht"));
    PROCESS_MSG msg;
    QCOMPARE(context->TakeFirstEvent(&msg), 0);
    QCOMPARE(msg.nCommand, int(CMD_LOG_RECORD));
    QCOMPARE(msg.nKind, int(MSG_NOTIFY));
    QCOMPARE(msg.nParam2, 10);
    QVERIFY(qAbs(qint64(uint32_t(msg.nParam8)) - QDateTime::currentSecsSinceEpoch()) < 60);
    QCOMPARE(QString::fromUtf8(msg.szText), QStringLiteral("Speicher voll: älteste Aufnahme gelöscht"));
    CAppContext::DestroyInstance();
}

QTEST_GUILESS_MAIN(TestStorageIndexDB)
#include "tst_storageindexdb.moc"
