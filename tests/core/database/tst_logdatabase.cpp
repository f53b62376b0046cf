// The alarm and operation log: schema, bound values, searches, table names
// from user names, per-thread connections, the daily purge and the writer
// (a refused row, rows that wait for the lock).

#include "core/database/LogDatabase.h"
#include "support/SqliteTool.h"

#include <QDateTime>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <vector>

namespace {

// 2026-03-10 12:00:00 local time: away from midnight and clock changes.
qint64 Noon()
{
    // Built in local time, so the receiveTime text stored for it reads back as the wall-clock
    // 2026-03-10 12:00:00 that the schema test compares.
    return QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0), Qt::LocalTime).toSecsSinceEpoch();
}

// Fills only the four fields the alarm table stores. Channel and type are narrowed to unsigned
// char, so a value above 255 would wrap.
ALARM_INFO Alarm(int device, int channel, int type, qint64 when)
{
    ALARM_INFO a;
    a.nDeviceId = device;
    a.byChannel = static_cast<unsigned char>(channel);
    a.byType = static_cast<unsigned char>(type);
    a.tReceived = when;
    return a;
}

// The operation record carries its time through the pointed-to notice, so notice must live until
// InsertOperation returns. qstrncpy cuts the UTF-8 text to the description field and always ends
// it with a NUL.
bool InsertOperationText(CLogDatabase &db, const QString &text, qint64 when)
{
    ALARM_INFO notice;
    notice.tReceived = when;
    OPERATION_LOG entry;
    entry.notice = &notice;
    const QByteArray utf8 = text.toUtf8();
    qstrncpy(entry.description, utf8.constData(), sizeof entry.description);
    return db.InsertOperation(entry);
}

} // namespace

// Each test starts with a new temporary folder and a database for user bob whose two tables init()
// has already created.
class TestLogDatabase : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void schemaReadBackBySqliteTool();
    void textsWithQuotesAndNonAsciiSurvive();
    void longDescriptionIsCutAtCharacterBoundary();
    void alarmSearch_data();
    void alarmSearch();
    void searchRangeIncludesFromExcludesTo();
    void searchWithoutOutputOrTable();
    void userNamesThatAreNotTableNames_data();
    void userNamesThatAreNotTableNames();
    void deleteAlarmsAndOperations();
    void dropTablesUntilCreatedAgain();
    void openFailsWithoutUserFolder();
    void connectionPerThread();
    void purgeOnceADayWithRetention();
    void queuedRowsAreWrittenInOrderAndSeenBySearches();
    void closeWritesWhatIsQueued();
    void aRefusedRowLeavesTheOthers_data();
    void aRefusedRowLeavesTheOthers();
    void rowsThatWaitForTheLockAreWrittenLater_data();
    void rowsThatWaitForTheLockAreWrittenLater();

private:
    // Owned by the fixture. Deleting it in cleanup removes the folder and ProcessInfo.db inside
    // it.
    QTemporaryDir *m_dir = nullptr;
    CLogDatabase *m_db = nullptr;
};

void TestLogDatabase::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // The rows of these tests are dated around Noon(); on the system clock the
    // purge worker, nine seconds after the open, would take them for rows past
    // their retention on a machine slow enough to reach it.
    m_db = new CLogDatabase(std::make_shared<CManualClock>(Noon() * 1000));
    // The user name is the prefix of the table names: bob gives bobalarm and boboperater, as the
    // schema test reads back.
    m_db->SetUserName(QStringLiteral("bob"));
    // Open takes a folder, not a file; the schema test shows the file it uses is ProcessInfo.db
    // inside that folder.
    QVERIFY(m_db->Open(m_dir->path()));
    m_db->CreateTables();
}

void TestLogDatabase::cleanup()
{
    // The database goes before the folder that holds its file.
    delete m_db;
    m_db = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

void TestLogDatabase::schemaReadBackBySqliteTool()
{
    QCOMPARE(m_db->GetFile(), m_dir->filePath("ProcessInfo.db"));
    m_db->CreateTables(); // tables already there: nothing changes
    bool ok = false;
    // The external sqlite3 tool reads the file, so the schema is checked as another program sees
    // it; ok tells whether the tool ran.
    const QString schema = RunSqlite3(m_db->GetFile(), QStringLiteral(".schema"), &ok);
    QVERIFY2(ok, "the sqlite3 tool reads the file");
    // The exact CREATE text is compared, so any change to a column name, type or constraint breaks
    // this check.
    QVERIFY(schema.contains(QStringLiteral(
        "CREATE TABLE bobalarm(id INTEGER PRIMARY KEY AUTOINCREMENT, devID INTEGER NOT NULL, "
        "channelNo INTEGER NOT NULL, alarmType INTEGER NOT NULL, receiveTime datetime);")));
    QVERIFY(schema.contains(QStringLiteral(
        "CREATE TABLE boboperater(id INTEGER PRIMARY KEY AUTOINCREMENT, receiveTime datetime, "
        "description VARCHAR(256) NOT NULL);")));

    QVERIFY(m_db->InsertAlarm(Alarm(5, 2, 1, Noon())));
    const QString rows = RunSqlite3(m_db->GetFile(), QStringLiteral("SELECT devID, channelNo, alarmType, "
                                                                    "receiveTime FROM bobalarm;"), &ok);
    QVERIFY(ok);
    // receiveTime is kept as the text YYYY-MM-DD HH:MM:SS, not as a number of seconds.
    QCOMPARE(rows.trimmed(), QStringLiteral("5|2|1|2026-03-10 12:00:00"));
}

void TestLogDatabase::textsWithQuotesAndNonAsciiSurvive()
{
    // Quotes, a semicolon, comment markers and a statement-shaped text must each arrive as a value
    // and come back unchanged, never run as SQL.
    const QString texts[] = {QStringLiteral("User 'guest' added"), QStringLiteral("Gerät \"Tür\" gelöscht; --"),
                             QStringLiteral("摄像机 '3' 离线"), QStringLiteral("'); DROP TABLE bobalarm; --")};
    // t++ gives each text its own second, Noon to Noon+3, which the loop below checks through
    // notices[i].tReceived.
    qint64 t = Noon();
    for (const QString &text : texts)
        QVERIFY2(InsertOperationText(*m_db, text, t++), qPrintable(text));

    // QueryOperations writes each found row's time through out[i].notice, so every output record
    // needs its own ALARM_INFO before the search.
    std::vector<ALARM_INFO> notices(10);
    std::vector<OPERATION_LOG> out(10);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].notice = &notices[i];
    OPERATION_LOG_QUERY q;
    q.from = Noon();
    q.to = Noon() + 10;
    q.output = out.data();
    q.limit = 10;
    // The range Noon to Noon+10 covers all four rows, and they come back in the order they were
    // inserted.
    QCOMPARE(m_db->QueryOperations(q), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(QString::fromUtf8(out[i].description), texts[i]);
        QCOMPARE(notices[i].tReceived, Noon() + i);
    }
    // The alarm table is still there, and another program reads the same texts.
    ALARM_INFO alarms[1];
    ALARM_LOG_QUERY aq;
    aq.from = 0;
    aq.to = Noon();
    aq.output = alarms;
    aq.limit = 1;
    // 0 and not -1: the table still exists after the statement-shaped text was stored.
    QCOMPARE(m_db->QueryAlarms(aq), 0);
    bool ok = false;
    const QString tool = RunSqlite3(m_db->GetFile(), QStringLiteral("SELECT description FROM boboperater ORDER BY id;"), &ok);
    QVERIFY(ok);
    // ORDER BY id gives insertion order. SkipEmptyParts drops the empty piece after the tool's
    // last newline.
    QCOMPARE(tool.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({texts[0], texts[1], texts[2], texts[3]}));
}

void TestLogDatabase::longDescriptionIsCutAtCharacterBoundary()
{
    // Another program may store longer texts than the record's field holds.
    const QString longText = QString(300, QChar(0x00E9)); // two bytes each
    bool ok = false;
    // The row goes in through the tool, outside CLogDatabase. TimeText gives the same time text
    // the class stores, so the search range still finds it.
    RunSqlite3(m_db->GetFile(),
               QStringLiteral("INSERT INTO boboperater(receiveTime, description) VALUES('%1', '%2');")
                   .arg(CLogDatabase::TimeText(Noon()), longText),
               &ok);
    QVERIFY(ok);
    ALARM_INFO notice;
    OPERATION_LOG out[1];
    out[0].notice = &notice;
    OPERATION_LOG_QUERY q;
    q.from = Noon();
    q.to = Noon() + 1;
    q.output = out;
    q.limit = 1;
    QCOMPARE(m_db->QueryOperations(q), 1);
    const QByteArray stored(out[0].description);
    // The 600 bytes are cut to fit 255: 127 characters take 254 bytes and a 128th would need 256.
    // The cut leaves one byte unused rather than keep half a character.
    QCOMPARE(stored.size(), 254);
    QCOMPARE(QString::fromUtf8(stored), QString(127, QChar(0x00E9)));
}

void TestLogDatabase::alarmSearch_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("expectedRows"); // row numbers of the fixture

    // Fixture rows: 0 {5,2,1} 1 {5,3,1} 2 {6,2,1} 3 {5,0,7} 4 {5,9,7} 5 {6,1,7}
    QTest::newRow("device 0 ignores device and channel") << 0 << 2 << 1 << QList<int>{0, 1, 2};
    // Only row 0 has device 5, channel 2 and type 1; row 1 differs in channel.
    QTest::newRow("device 5 channel 2 motion") << 5 << 2 << 1 << QList<int>{0};
    // Channel -1 matches every channel of the device, so rows 0 and 1 match but not row 2 of
    // device 6.
    QTest::newRow("device 5 every channel") << 5 << -1 << 1 << QList<int>{0, 1};
    // With type 7 the channel 2 is not applied: rows 3 (channel 0) and 4 (channel 9) of device 5
    // match, and row 5 of device 6 does not.
    QTest::newRow("disconnection ignores the channel") << 5 << 2 << 7 << QList<int>{3, 4};
    // An empty list means the search returns 0, not -1.
    QTest::newRow("no such device") << 8 << -1 << 1 << QList<int>{};
}

void TestLogDatabase::alarmSearch()
{
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(int, type);
    QFETCH(QList<int>, expectedRows);
    // Rows are one second apart from Noon, so the one-hour range holds them all and results follow
    // this order.
    const ALARM_INFO rows[] = {Alarm(5, 2, 1, Noon()),     Alarm(5, 3, 1, Noon() + 1), Alarm(6, 2, 1, Noon() + 2),
                               Alarm(5, 0, 7, Noon() + 3), Alarm(5, 9, 7, Noon() + 4), Alarm(6, 1, 7, Noon() + 5)};
    for (const ALARM_INFO &a : rows)
        QVERIFY(m_db->InsertAlarm(a));

    std::vector<ALARM_INFO> out(20);
    ALARM_LOG_QUERY q;
    q.deviceId = device;
    q.channel = channel;
    q.alarmType = type;
    q.from = Noon();
    q.to = Noon() + 3600;
    q.limit = 20;
    q.output = out.data();
    const int n = m_db->QueryAlarms(q);
    QCOMPARE(n, expectedRows.size());
    for (int i = 0; i < n; ++i) {
        const ALARM_INFO &want = rows[expectedRows[i]];
        QCOMPARE(out[i].nDeviceId, want.nDeviceId);
        QCOMPARE(out[i].byChannel, want.byChannel);
        QCOMPARE(out[i].byType, want.byType);
        QCOMPARE(out[i].tReceived, want.tReceived);
    }
    // The limit holds.
    q.limit = 1;
    // qMin makes the empty case expect 0 rather than 1.
    QCOMPARE(m_db->QueryAlarms(q), qMin(1, expectedRows.size()));
}

void TestLogDatabase::searchRangeIncludesFromExcludesTo()
{
    // With from = Noon and to = Noon+60: Noon-1 falls before the range, Noon and Noon+59 are
    // inside, and Noon+60 equals to and is left out, giving 2.
    QVERIFY(m_db->InsertAlarm(Alarm(1, 0, 0, Noon() - 1)));
    QVERIFY(m_db->InsertAlarm(Alarm(1, 0, 0, Noon())));
    QVERIFY(m_db->InsertAlarm(Alarm(1, 0, 0, Noon() + 59)));
    QVERIFY(m_db->InsertAlarm(Alarm(1, 0, 0, Noon() + 60)));
    ALARM_INFO out[10];
    ALARM_LOG_QUERY q;
    q.from = Noon();
    q.to = Noon() + 60;
    q.limit = 10;
    q.output = out;
    QCOMPARE(m_db->QueryAlarms(q), 2);
    QCOMPARE(out[0].tReceived, Noon());
    QCOMPARE(out[1].tReceived, Noon() + 59);
}

void TestLogDatabase::searchWithoutOutputOrTable()
{
    ALARM_LOG_QUERY q;
    q.limit = 10;
    // With no output array set, either search returns -1.
    QCOMPARE(m_db->QueryAlarms(q), -1);
    OPERATION_LOG_QUERY oq;
    oq.limit = 10;
    QCOMPARE(m_db->QueryOperations(oq), -1);

    ALARM_INFO out[1];
    q.output = out;
    q.user = QStringLiteral("nobody");
    // The user field names another user's tables; nobody has none, so the search fails with -1.
    QCOMPARE(m_db->QueryAlarms(q), -1); // no such table

    // A named user's tables are searched instead of the logged-in user's.
    m_db->CreateTables(QStringLiteral("carol"));
    {
        // Opened on the same folder, so carol's object writes to the same file. The block destroys
        // it before bob's searches.
        CLogDatabase carol(std::make_shared<CManualClock>(Noon() * 1000));
        carol.SetUserName(QStringLiteral("carol"));
        QVERIFY(carol.Open(m_dir->path()));
        QVERIFY(carol.InsertAlarm(Alarm(4, 0, 0, Noon())));
        QVERIFY(InsertOperationText(carol, QStringLiteral("carol's entry"), Noon()));
    }
    q.user = QStringLiteral("carol");
    q.from = Noon();
    q.to = Noon() + 1;
    // q.user points the search at carolalarm, where device 4 is.
    QCOMPARE(m_db->QueryAlarms(q), 1);
    QCOMPARE(out[0].nDeviceId, 4);
    q.user.clear();
    // A cleared user falls back to bob's table, which has no rows in this range.
    QCOMPARE(m_db->QueryAlarms(q), 0); // bob has none
    ALARM_INFO notice;
    OPERATION_LOG ops[1];
    ops[0].notice = &notice;
    oq.user = QStringLiteral("carol");
    oq.from = Noon();
    oq.to = Noon() + 1;
    oq.output = ops;
    QCOMPARE(m_db->QueryOperations(oq), 1);
    QCOMPARE(QString::fromUtf8(ops[0].description), QStringLiteral("carol's entry"));
    q.deviceId = -1;
    // A negative device id makes the search fail with -1, unlike device 0, which alarmSearch shows
    // matches any device.
    QCOMPARE(m_db->QueryAlarms(q), -1);
}

void TestLogDatabase::userNamesThatAreNotTableNames_data()
{
    // Each name below fails IsValidUserName and must never become part of a table name.
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("space") << QStringLiteral("bob smith");
    QTest::newRow("quote") << QStringLiteral("bob'");
    QTest::newRow("statement") << QStringLiteral("x(a int);DROP TABLE bobalarm;--");
    QTest::newRow("non-ASCII") << QStringLiteral("jörg");
    QTest::newRow("path") << QStringLiteral("../bob");
}

void TestLogDatabase::userNamesThatAreNotTableNames()
{
    QFETCH(QString, name);
    QVERIFY(!CLogDatabase::IsValidUserName(name));
    CLogDatabase other;
    other.SetUserName(name);
    // Open still succeeds with an invalid name; the table steps below are refused instead.
    QVERIFY(other.Open(m_dir->path()));
    other.CreateTables();
    // With no valid table name, inserts return false and CreateTables and DropTables do nothing to
    // the file.
    QVERIFY(!other.InsertAlarm(Alarm(1, 0, 0, Noon())));
    QVERIFY(!InsertOperationText(other, QStringLiteral("x"), Noon()));
    other.DropTables(name);
    // Stops the purge checks this Open started before other goes out of scope.
    other.StopPurge();
    bool ok = false;
    const QString tables = RunSqlite3(m_db->GetFile(), QStringLiteral(".tables"), &ok);
    QVERIFY(ok);
    // Only bob's two tables exist: nothing was created or dropped under the invalid name.
    QCOMPARE(tables.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts),
             QStringList({QStringLiteral("bobalarm"), QStringLiteral("boboperater")}));
}

void TestLogDatabase::deleteAlarmsAndOperations()
{
    QVERIFY(m_db->InsertAlarm(Alarm(5, 1, 1, Noon())));
    QVERIFY(m_db->InsertAlarm(Alarm(5, 2, 1, Noon() + 1)));
    QVERIFY(m_db->InsertAlarm(Alarm(6, 1, 1, Noon() + 2)));
    // DeleteAlarm removes the row that matches the given record: device 5, channel 2, type 1, at
    // Noon+1. The other two type-1 rows stay.
    QVERIFY(m_db->DeleteAlarm(Alarm(5, 2, 1, Noon() + 1)));
    ALARM_INFO out[10];
    ALARM_LOG_QUERY q;
    q.alarmType = 1;
    q.from = Noon();
    q.to = Noon() + 10;
    q.limit = 10;
    q.output = out;
    QCOMPARE(m_db->QueryAlarms(q), 2);
    // Removes every row of device 5 whatever its channel, leaving only device 6.
    QVERIFY(m_db->DeleteAlarmsOfDevice(5));
    QCOMPARE(m_db->QueryAlarms(q), 1);
    QCOMPARE(out[0].nDeviceId, 6);

    QVERIFY(InsertOperationText(*m_db, QStringLiteral("a"), Noon()));
    QVERIFY(InsertOperationText(*m_db, QStringLiteral("b"), Noon() + 1));
    // DeleteOperation is keyed by time: the row at Noon goes and "b" at Noon+1 stays.
    QVERIFY(m_db->DeleteOperation(Noon()));
    ALARM_INFO notices[10];
    OPERATION_LOG ops[10];
    for (int i = 0; i < 10; ++i)
        ops[i].notice = &notices[i];
    OPERATION_LOG_QUERY oq;
    oq.from = Noon();
    oq.to = Noon() + 10;
    oq.output = ops;
    oq.limit = 10;
    QCOMPARE(m_db->QueryOperations(oq), 1);
    QCOMPARE(QByteArray(ops[0].description), QByteArray("b"));
}

void TestLogDatabase::dropTablesUntilCreatedAgain()
{
    QVERIFY(m_db->InsertAlarm(Alarm(5, 1, 1, Noon())));
    // Once bob's tables are dropped, searches return -1 and inserts fail until CreateTables runs
    // again.
    m_db->DropTables(QStringLiteral("bob"));
    ALARM_INFO out[1];
    ALARM_LOG_QUERY q;
    q.alarmType = 1;
    q.to = Noon() + 10;
    q.limit = 1;
    q.output = out;
    QCOMPARE(m_db->QueryAlarms(q), -1);
    QVERIFY(!m_db->InsertAlarm(Alarm(5, 1, 1, Noon())));
    m_db->CreateTables();
    // The new tables are empty, so the search returns 0 rather than -1.
    QCOMPARE(m_db->QueryAlarms(q), 0);
}

void TestLogDatabase::openFailsWithoutUserFolder()
{
    CLogDatabase other;
    other.SetUserName(QStringLiteral("bob"));
    // Open fails when the folder is missing and does not create it, as the next check shows.
    QVERIFY(!other.Open(m_dir->filePath("missing")));
    QVERIFY(!other.IsOpen());
    QVERIFY(!QFileInfo::exists(m_dir->filePath("missing")));
    // After a failed Open, creating, inserting and searching all fail quietly instead of touching
    // a file.
    other.CreateTables();
    QVERIFY(!other.InsertAlarm(Alarm(1, 0, 0, Noon())));
    ALARM_INFO out[1];
    ALARM_LOG_QUERY q;
    q.limit = 1;
    q.output = out;
    QCOMPARE(other.QueryAlarms(q), -1);
}

void TestLogDatabase::connectionPerThread()
{
    // A worker inserts on its own connection, turn about with this thread.
    // The turns are handed over by semaphores, so neither waits for the
    // other's lock (SQLite's busy wait is a time bound a loaded machine can
    // miss when two threads insert back to back).
    constexpr int kRows = 200;
    // workerTurn lets the worker make one insert and mainTurn hands control back, so only one
    // thread inserts at a time.
    QSemaphore workerTurn, mainTurn;
    std::atomic<int> workerRows{0};
    QThread *worker = QThread::create([&] {
        for (int i = 0; i < kRows; ++i) {
            // The 30-second bound ends the worker if the main thread stops handing over turns, so
            // the test fails instead of hanging.
            if (!workerTurn.tryAcquire(1, 30000))
                return;
            // m_db is called from the worker thread, which works on its own connection.
            workerRows += m_db->InsertAlarm(Alarm(2, 0, 1, Noon() + i)) ? 1 : 0;
            mainTurn.release();
        }
    });
    worker->start();
    int mainRows = 0;
    bool turns = true;
    for (int i = 0; i < kRows && turns; ++i) {
        mainRows += m_db->InsertAlarm(Alarm(1, 0, 1, Noon() + i)) ? 1 : 0;
        workerTurn.release();
        // A turn not handed back within 30 seconds sets turns to false and ends the main loop.
        turns = mainTurn.tryAcquire(1, 30000);
    }
    // The worker is deleted only once it has ended; deleting a QThread that still runs ends the
    // program.
    const bool ended = worker->wait(60000);
    if (ended)
        delete worker;
    QVERIFY2(ended && turns, "the worker took its turns and ended");
    QCOMPARE(mainRows, kRows);
    QCOMPARE(workerRows.load(), kRows);
    // One slot more than kRows, so a surplus row would show up as 201 instead of being cut off by
    // the limit.
    std::vector<ALARM_INFO> out(kRows + 1);
    ALARM_LOG_QUERY q;
    q.deviceId = 2;
    q.alarmType = 1;
    q.from = Noon();
    // Rows run from Noon to Noon+199, so to = Noon+200 leaves none out.
    q.to = Noon() + kRows;
    q.limit = kRows + 1;
    q.output = out.data();
    QCOMPARE(m_db->QueryAlarms(q), kRows);
    q.deviceId = 1;
    QCOMPARE(m_db->QueryAlarms(q), kRows);
}

void TestLogDatabase::purgeOnceADayWithRetention()
{
    auto clock = std::make_shared<CManualClock>(Noon() * 1000);
    CLogDatabase db(clock);
    db.SetUserName(QStringLiteral("carl"));
    // The callback gives the retention periods: 30 days for alarms, 7 for operations.
    db.SetRetentionSource([](int *alarmDays, int *systemDays) {
        *alarmDays = 30;
        *systemDays = 7;
    });
    QVERIFY(db.Open(m_dir->path()));
    db.CreateTables();
    // now is the clock time of the first check: Noon plus one check interval in seconds.
    const qint64 now = Noon() + CLogDatabase::kPurgeCheckIntervalMs / 1000;
    const qint64 day = 86400;
    // Alarms: at the 30-day cut-off (goes), one second after it (stays).
    QVERIFY(db.InsertAlarm(Alarm(1, 0, 1, now - 30 * day)));
    QVERIFY(db.InsertAlarm(Alarm(1, 0, 1, now - 30 * day + 1)));
    // Operations: at the 7-day cut-off (goes), after it (stays).
    QVERIFY(InsertOperationText(db, QStringLiteral("old"), now - 7 * day));
    QVERIFY(InsertOperationText(db, QStringLiteral("new"), now - 7 * day + 1));

    // Reads both row counts at once as "alarms,operations".
    const QString count = QStringLiteral("SELECT (SELECT count(*) FROM carlalarm) || ',' || "
                                         "(SELECT count(*) FROM carloperater);");
    QCOMPARE(RunSqlite3(db.GetFile(), count).trimmed(), QStringLiteral("2,2"));

    // The first check, nine seconds after the start, purges.
    clock->AdvanceMs(CLogDatabase::kPurgeCheckIntervalMs);
    QTRY_COMPARE(db.PurgeChecks(), 1);
    QCOMPARE(db.Purges(), 1);
    QCOMPARE(RunSqlite3(db.GetFile(), count).trimmed(), QStringLiteral("1,1"));

    // Within a day later checks purge nothing, even when rows have aged.
    QVERIFY(db.InsertAlarm(Alarm(1, 0, 1, now - 40 * day)));
    // The clock stands exactly 86400 seconds after the purge at now, which is not more than a day,
    // so the 40-day-old alarm survives the check.
    clock->SetMs((now + day) * 1000);
    QTRY_VERIFY(db.PurgeChecks() >= 2);
    QCOMPARE(db.Purges(), 1);
    QCOMPARE(RunSqlite3(db.GetFile(), count).trimmed(), QStringLiteral("2,1"));

    // More than a day after the last purge the next one runs.
    QVERIFY(InsertOperationText(db, QStringLiteral("today"), now + day));
    const int checks = db.PurgeChecks();
    clock->AdvanceMs(CLogDatabase::kPurgeCheckIntervalMs);
    QTRY_VERIFY(db.PurgeChecks() > checks);
    QCOMPARE(db.Purges(), 2);
    QCOMPARE(RunSqlite3(db.GetFile(), count).trimmed(), QStringLiteral("0,1"));
    // Stops the checks while db and its clock are still alive.
    db.StopPurge();
}

void TestLogDatabase::queuedRowsAreWrittenInOrderAndSeenBySearches()
{
    // More rows than one batch, queued faster than they are written: all of
    // them arrive, in the order queued, and a search right after the last
    // queue sees every one without an explicit wait.
    const int rows = CLogDatabase::kWriteBatchRows * 2 + 37;
    for (int i = 0; i < rows; ++i)
        m_db->QueueAlarm(Alarm(i + 1, i % 16, 1, Noon()));
    // The prefix takes 24 UTF-8 bytes. Each é adds two, so 115 of them reach 254 bytes and a 116th
    // would pass 255.
    m_db->QueueOperation(Noon(), QStringLiteral("Ger\u00e4t 'T\u00fcr' ge\u00e4ndert ") + QString(300, QChar(0x00e9)));

    std::vector<ALARM_INFO> out(static_cast<std::size_t>(rows));
    ALARM_LOG_QUERY q;
    q.alarmType = 1;
    q.from = Noon();
    q.to = Noon() + 1;
    q.limit = rows;
    q.output = out.data();
    // A search made right after queueing already sees every queued row.
    QCOMPARE(m_db->QueryAlarms(q), rows);
    bool ok = false;
    // Ordered by id, the devIDs must read 1,2,3,... exactly as queued.
    const QString ids = RunSqlite3(m_db->GetFile(), QStringLiteral("SELECT group_concat(devID) FROM "
                                                                   "(SELECT devID FROM bobalarm ORDER BY id);"), &ok);
    QVERIFY(ok);
    QStringList expected;
    for (int i = 0; i < rows; ++i)
        expected << QString::number(i + 1);
    QCOMPARE(ids.trimmed(), expected.join(QLatin1Char(',')));

    // The long description is cut within 255 bytes at a character boundary.
    ALARM_INFO notice;
    OPERATION_LOG entry;
    entry.notice = &notice;
    OPERATION_LOG_QUERY oq;
    oq.from = Noon();
    oq.to = Noon() + 1;
    oq.output = &entry;
    oq.limit = 1;
    QCOMPARE(m_db->QueryOperations(oq), 1);
    const QByteArray text(entry.description);
    QVERIFY(text.size() <= 255 && text.size() >= 254);
    QVERIFY(QString::fromUtf8(text).startsWith(QStringLiteral("Ger\u00e4t 'T\u00fcr'")));
    // Round-tripping through QString leaves the bytes unchanged only if the cut left no broken
    // UTF-8 sequence at the end.
    QCOMPARE(QString::fromUtf8(text).toUtf8(), text);

    // Deleting a device removes its rows even when they were still queued.
    m_db->QueueAlarm(Alarm(9999, 0, 1, Noon()));
    // The row of device 9999 may still be queued; deleting its device must remove it too.
    QVERIFY(m_db->DeleteAlarmsOfDevice(9999));
    q.deviceId = 9999;
    QCOMPARE(m_db->QueryAlarms(q), 0);
    // The queue drains within a second once nothing more is added.
    QVERIFY(m_db->WaitWritten(1000));
}

void TestLogDatabase::closeWritesWhatIsQueued()
{
    for (int i = 0; i < 300; ++i)
        m_db->QueueAlarm(Alarm(1, 0, 1, Noon() + i));
    // A row of a user whose name is no table name is dropped at once.
    m_db->SetUserName(QStringLiteral("bad name"));
    m_db->QueueAlarm(Alarm(2, 0, 1, Noon()));
    m_db->SetUserName(QStringLiteral("bob"));
    const QString file = m_db->GetFile();
    // Close writes everything queued before it returns: 300 rows, without the row queued under the
    // invalid name.
    m_db->Close();
    QCOMPARE(m_db->RowsWritten(), qint64(300));
    bool ok = false;
    const QString count = RunSqlite3(file, QStringLiteral("SELECT count(*) FROM bobalarm;"), &ok);
    QVERIFY(ok);
    QCOMPARE(count.trimmed(), QStringLiteral("300"));

    // The close's last save: rows queued after the writer ended (the log of
    // the close-down itself) are written by the next close on its own thread.
    QVERIFY(m_db->Open(m_dir->path()));
    m_db->QueueAlarm(Alarm(3, 0, 1, Noon()));
    // FinishWrites writes row 3 and ends the writer thread, so rows 4 and 5 wait for the close.
    QVERIFY(m_db->FinishWrites());
    m_db->QueueAlarm(Alarm(4, 0, 1, Noon()));
    m_db->QueueAlarm(Alarm(5, 0, 1, Noon()));
    QVERIFY(m_db->Close());
    QCOMPARE(m_db->RowsWritten(), qint64(303));
    // devID > 2 skips the 300 rows of device 1; the refused device 2 was never written.
    QCOMPARE(RunSqlite3(file, QStringLiteral("SELECT group_concat(devID) FROM bobalarm WHERE devID > 2;"), &ok)
                 .trimmed(),
             QStringLiteral("3,4,5"));
}

void TestLogDatabase::aRefusedRowLeavesTheOthers_data()
{
    QTest::addColumn<bool>("atClose");     // written by the close, not the writer thread
    QTest::addColumn<bool>("operations");  // operation rows, not alarm rows
    QTest::addColumn<int>("refused");      // the row the database refuses

    // Rows: refused row 2 in the middle, row 0 first, row 4 last, so the refusal is checked at
    // both ends and inside a run.
    QTest::newRow("writer, alarm in the middle") << false << false << 2;
    QTest::newRow("writer, first operation") << false << true << 0;
    QTest::newRow("close, alarm in the middle") << true << false << 2;
    QTest::newRow("close, last operation") << true << true << 4;
}

void TestLogDatabase::aRefusedRowLeavesTheOthers()
{
    QFETCH(bool, atClose);
    QFETCH(bool, operations);
    QFETCH(int, refused);
    // The refused alarm: a trigger turns device 13 away. The refused
    // operation: one without a text breaks the column's NOT NULL.
    bool ok = false;
    // The trigger goes in through the tool, so the class sees only an insert that fails.
    RunSqlite3(m_db->GetFile(),
               QStringLiteral("CREATE TRIGGER refuse13 BEFORE INSERT ON bobalarm WHEN NEW.devID = 13 "
                              "BEGIN SELECT RAISE(ABORT, 'device 13 refused'); END;"),
               &ok);
    QVERIFY2(ok, "the sqlite3 tool adds the trigger");
    if (atClose)
        QVERIFY(m_db->FinishWrites());  // the writer has ended: the close writes the rows below
    // A baseline, since init() and the queue may already have counted rows.
    const qint64 before = m_db->RowsWritten();

    QStringList expected;
    for (int i = 0; i < 5; ++i) {
        const bool bad = i == refused;
        if (operations) {
            const QString text = QStringLiteral("op%1").arg(i);
            // A null QString stands for no text, so this insert breaks the NOT NULL on
            // description.
            m_db->QueueOperation(Noon() + i, bad ? QString() : text);
            if (!bad)
                expected << text;
        } else {
            // The refused row takes device 13 instead of i+1, so expected skips exactly that
            // number.
            m_db->QueueAlarm(Alarm(bad ? 13 : i + 1, 0, 1, Noon() + i));
            if (!bad)
                expected << QString::number(i + 1);
        }
    }
    const QString file = m_db->GetFile();
    if (atClose)
        QVERIFY(m_db->Close());
    else
        QVERIFY(m_db->WaitWritten(30000));

    // Five queued, one refused, four written: the refusal costs only its own row, and the others
    // keep their order.
    QCOMPARE(m_db->RowsWritten() - before, qint64(4));
    const QString column = operations ? QStringLiteral("description") : QStringLiteral("devID");
    const QString table = operations ? QStringLiteral("boboperater") : QStringLiteral("bobalarm");
    const QString rows = RunSqlite3(
        file, QStringLiteral("SELECT group_concat(%1) FROM (SELECT %1 FROM %2 ORDER BY id);").arg(column, table), &ok);
    QVERIFY(ok);
    QCOMPARE(rows.trimmed(), expected.join(QLatin1Char(',')));
}

void TestLogDatabase::rowsThatWaitForTheLockAreWrittenLater_data()
{
    // What the other connection runs to take the file: a writer's lock (the
    // rows wait at their insert) or a reader's (they wait at the commit).
    QTest::addColumn<QStringList>("take");
    QTest::newRow("another writer") << QStringList{QStringLiteral("BEGIN EXCLUSIVE")};
    QTest::newRow("a reader") << QStringList{QStringLiteral("BEGIN"), QStringLiteral("SELECT count(*) FROM bobalarm")};
}

void TestLogDatabase::rowsThatWaitForTheLockAreWrittenLater()
{
    // Another connection holds the file: the writer's rows wait in vain for
    // its lock, stay queued and are written once it is let go.
    QFETCH(QStringList, take);
    // A named connection, so it stays apart from any other connection of this process.
    const QString holderName = QStringLiteral("lockHolder");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        holder.setDatabaseName(m_db->GetFile());
        QVERIFY(holder.open());
        for (const QString &statement : take) {
            QSqlQuery q(holder);
            // For the read case next() steps the SELECT, and inside the open transaction SQLite
            // then holds its read lock until COMMIT.
            QVERIFY2(q.exec(statement) && (!q.isSelect() || q.next()), qPrintable(statement));
        }

        const qint64 before = m_db->RowsWritten();
        for (int i = 0; i < 3; ++i)
            m_db->QueueAlarm(Alarm(i + 1, 0, 1, Noon() + i));
        // BusyPasses counts the writer's passes that found the file locked; at least one must
        // happen before the lock is released.
        QTRY_VERIFY_WITH_TIMEOUT(m_db->BusyPasses() >= 1, 60000);
        // Nothing is written while the lock is held; the rows stay queued.
        QCOMPARE(m_db->RowsWritten(), before);

        QSqlQuery commit(holder);
        // COMMIT releases the lock, and the queued rows must then be written.
        QVERIFY(commit.exec(QStringLiteral("COMMIT")));
        QVERIFY(m_db->WaitWritten(60000));
        QCOMPARE(m_db->RowsWritten() - before, qint64(3));
        holder.close();
    }
    // removeDatabase comes after the block so no QSqlDatabase copy of the connection is still
    // alive.
    QSqlDatabase::removeDatabase(holderName);
    bool ok = false;
    // The rows that waited keep their queue order.
    QCOMPARE(RunSqlite3(m_db->GetFile(), QStringLiteral("SELECT group_concat(devID) FROM "
                                                        "(SELECT devID FROM bobalarm ORDER BY id);"), &ok)
                 .trimmed(),
             QStringLiteral("1,2,3"));
    QVERIFY(ok);
}

QTEST_GUILESS_MAIN(TestLogDatabase)
#include "tst_logdatabase.moc"
