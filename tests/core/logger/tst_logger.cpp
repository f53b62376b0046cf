/*
 * Tests log entry formatting, CFileLogHandler level filtering, sequence numbers, file rolling and
 * write failures, and CLogger's handler slots, printf formatting and use from several threads.
 * FixedClock hands out g_seconds and g_millis, so time stamps and file names are predictable. init
 * resets that clock before each test, since some tests move it. Each handler or logger is closed,
 * by leaving its scope, before its files are read back.
 */
#include "core/logger/FileLogHandler.h"
#include "core/logger/Logger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <thread>
#include <vector>

namespace {

// Builds seconds from calendar fields in the local time zone. tm_isdst = -1 lets mktime decide
// daylight saving, so the entry time reads back as given, e.g. "05/03/2024 14:07:09".
int64_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

int64_t g_seconds = 0;
uint16_t g_millis = 0;
void FixedClock(int64_t *seconds, uint16_t *millis)
{
    *seconds = g_seconds;
    *millis = g_millis;
}

// The sequence number is left unset here. The handler or the test assigns it.
LOG_RECORD Record(int level, const std::string &message)
{
    LOG_RECORD r;
    r.nLevel = level;
    r.strLoggerName = "Test";
    r.strMessage = message;
    r.strSourceFile = "file.cpp";
    r.nSourceLine = 42;
    r.Stamp(FixedClock);
    return r;
}

// The log files under a folder, oldest name first, and their joined text.
QStringList LogFiles(const QString &folder)
{
    // Sorting by name matches opening order: zero-padded time fields sort in time order, and
    // ".log" sorts before "_1.log" because '.' is below '_'.
    QStringList files = QDir(folder).entryList({"*.log"}, QDir::Files, QDir::Name);
    for (QString &f : files)
        f = folder + "/" + f;
    return files;
}

QByteArray ReadAll(const QStringList &files)
{
    QByteArray all;
    for (const QString &path : files) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

class CollectingHandler : public CLogHandler
{
public:
    // Copies every record it is given into memory.
    CollectingHandler() : CLogHandler(LOG_ALL, false) {}
    bool Publish(const LOG_RECORD &record) override
    {
        records.push_back(record);
        return true;
    }
    std::vector<LOG_RECORD> records;
};

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void entryText_data();
    void entryText();
    void levelsAndSequence_data();
    void levelsAndSequence();
    void rollsToNewFiles();
    void unwritableFolderIsHarmless();
    void fullDiskClosesFile();
    void handlerSlots();
    void logFormatsAndCuts();
    void concurrentEntriesStayWhole();
};

void TestLogger::init()
{
    g_seconds = LocalTime(2024, 3, 5, 14, 7, 9);
    g_millis = 5;
}

void TestLogger::entryText_data()
{
    QTest::addColumn<int>("millis");
    QTest::addColumn<QString>("time");
    // Milliseconds are always three digits, zero-padded.
    QTest::newRow("5 ms") << 5 << "05/03/2024 14:07:09.005";
    QTest::newRow("50 ms") << 50 << "05/03/2024 14:07:09.050";
    QTest::newRow("0 ms") << 0 << "05/03/2024 14:07:09.000";
    QTest::newRow("999 ms") << 999 << "05/03/2024 14:07:09.999";
}

void TestLogger::entryText()
{
    QFETCH(int, millis);
    QFETCH(QString, time);
    g_millis = static_cast<uint16_t>(millis);
    LOG_RECORD r = Record(LOG_WARNING, "disk almost full");
    r.nSequence = 7;
    // Format(true) gives the full block ending in a blank line. Format(false) gives the message
    // and a newline only.
    const std::string expected = "Logger name: Test\nLevel: WARNING\nTime: " + time.toStdString()
                                 + "\nSequence: 7\nSource file: file.cpp\nSource line: 42\n"
                                   "Message: disk almost full\n\n";
    QCOMPARE(QString::fromStdString(r.Format(true)), QString::fromStdString(expected));
    QCOMPARE(QString::fromStdString(r.Format(false)), QStringLiteral("disk almost full\n"));
}

void TestLogger::levelsAndSequence_data()
{
    QTest::addColumn<int>("handlerLevel");
    QTest::addColumn<QString>("written");   // "level:sequence" per written entry
    // The handler level is a threshold: only entries at or above it are written. The sequence
    // counts written entries only, starting at 0. For example, INFO (5) writes levels 5, 6 and 7
    // as sequences 0, 1 and 2.
    QTest::newRow("INFO") << int(LOG_INFO) << "5:0 6:1 7:2";
    QTest::newRow("ALL") << int(LOG_ALL) << "0:0 1:1 2:2 3:3 4:4 5:5 6:6 7:7";
    QTest::newRow("SEVERE") << int(LOG_SEVERE) << "7:0";
    QTest::newRow("OFF") << int(LOG_OFF) << "";
}

void TestLogger::levelsAndSequence()
{
    QFETCH(int, handlerLevel);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString base = dir.path() + "/log/ClienetLog";
    {
        // The "log" subfolder does not exist yet and is expected to be created.
        CFileLogHandler handler(handlerLevel, base.toUtf8().constData(), 1 << 20, false, true, FixedClock);
        for (int level = LOG_ALL; level <= LOG_SEVERE; ++level)
            QVERIFY(handler.Publish(Record(level, "m" + std::to_string(level))));
    }
    const QStringList files = LogFiles(dir.path() + "/log");
    if (handlerLevel == LOG_OFF) {
        QVERIFY(files.isEmpty());   // an OFF handler opens nothing
        return;
    }
    QCOMPARE(files, QStringList{dir.path() + "/log/ClienetLog_2024_03_05_14_07_09.log"});
    const QString text = QString::fromUtf8(ReadAll(files));
    QStringList got;
    // Captures the level name, the sequence and the level digit from the message "m<level>", so
    // each name can be checked against LogLevelName.
    const QRegularExpression entry("Level: (\\w+)\\n.*\\nSequence: (\\d+)\\n.*\\n.*\\nMessage: m(\\d)\\n");
    auto it = entry.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        QCOMPARE(m.captured(1), QString::fromLatin1(LogLevelName(m.captured(3).toInt())));
        got << m.captured(3) + ":" + m.captured(2);
    }
    QCOMPARE(got.join(' '), written);
}

void TestLogger::rollsToNewFiles()
{
    QTemporaryDir dir;
    const QString base = dir.path() + "/log/ClienetLog";
    // The 400-byte limit is far below the 12 entries' total, so several files are needed. Files
    // opened in the same second get "_1", "_2" and so on.
    const unsigned maxSize = 400;
    const int entries = 12;
    std::size_t entrySize = 0;
    {
        // The clock stands still: every file is opened in the same second.
        CFileLogHandler handler(LOG_ALL, base.toUtf8().constData(), maxSize, false, true, FixedClock);
        for (int i = 0; i < entries; ++i) {
            LOG_RECORD r = Record(LOG_INFO, "entry " + std::to_string(100 + i));
            entrySize = std::max(entrySize, r.Format(true).size());
            QVERIFY(handler.Publish(r));
        }
    }
    const QStringList files = LogFiles(dir.path() + "/log");
    QVERIFY2(files.size() >= 3, qPrintable(files.join(',')));
    QVERIFY(files.first().endsWith("ClienetLog_2024_03_05_14_07_09.log"));
    QVERIFY(files.at(1).endsWith("ClienetLog_2024_03_05_14_07_09_1.log"));
    for (const QString &f : files) {
        // The last file is opened as soon as the one before is full.
        const qint64 size = QFileInfo(f).size();
        QVERIFY(size > 0 || f == files.last());
        // A file may pass the limit by less than one entry, since the limit is checked around
        // whole entries.
        QVERIFY2(size < maxSize + static_cast<qint64>(entrySize), qPrintable(f));
    }
    // Every entry once, in order, none split between files.
    const QString all = QString::fromUtf8(ReadAll(files));
    QCOMPARE(all.count("Logger name: "), entries);
    for (int i = 0; i < entries; ++i)
        QVERIFY(all.contains(QStringLiteral("Sequence: %1\n").arg(i)));
    QVERIFY(all.indexOf("entry 100") < all.indexOf("entry 111"));
    for (const QString &f : files)
        QVERIFY(ReadAll({f}).isEmpty() || ReadAll({f}).endsWith("\n\n"));

    // With a moving clock the next file takes the new time.
    QTemporaryDir dir2;
    const QString base2 = dir2.path() + "/ClienetLog";
    // A 10-byte limit means the first entry fills the file. The constructor opens a file at once,
    // and after 61 seconds the next file takes the new time.
    CFileLogHandler handler(LOG_ALL, base2.toUtf8().constData(), 10, false, false, FixedClock);
    QCOMPARE(QString::fromStdString(handler.CurrentFileName()), base2 + "_2024_03_05_14_07_09.log");
    g_seconds += 61;
    QVERIFY(handler.Publish(Record(LOG_INFO, "long enough to fill")));
    QCOMPARE(QString::fromStdString(handler.CurrentFileName()), base2 + "_2024_03_05_14_08_10.log");
}

void TestLogger::unwritableFolderIsHarmless()
{
    QTemporaryDir dir;
    // A folder that can never exist: one level of the path is a plain file.
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray base = (dir.path() + "/blocker/log/ClienetLog").toUtf8();

    // With no file open, Publish still reports success and drops the entry, while Flush returns
    // -1.
    CFileLogHandler handler(LOG_ALL, base.constData(), 1 << 20, false, true, FixedClock);
    QVERIFY(handler.CurrentFileName().empty());
    QVERIFY(handler.Publish(Record(LOG_SEVERE, "dropped")));
    QCOMPARE(handler.Flush(), -1);

    CLogger logger(base.constData(), 1 << 20, FixedClock);
    QVERIFY(logger.Log(LOG_SEVERE, __FILE__, __LINE__, "value %d", 1));
    // A null file name and null message are accepted as well.
    QVERIFY(logger.LogMessage(LOG_SEVERE, nullptr, 0, nullptr));

    CFileLogHandler empty(LOG_ALL, "", 1 << 20, false, true, FixedClock);
    QVERIFY(empty.Publish(Record(LOG_SEVERE, "dropped")));
    CFileLogHandler null(LOG_ALL, nullptr, 1 << 20, false, true, FixedClock);
    QVERIFY(null.Publish(Record(LOG_SEVERE, "dropped")));
}

void TestLogger::fullDiskClosesFile()
{
    if (!QFile::exists("/dev/full"))
        QSKIP("no /dev/full on this machine");
    QTemporaryDir dir;
    // The file the handler opens first is a device that answers every write
    // with "no space left on device".
    QVERIFY(QFile::link("/dev/full", dir.filePath("ClienetLog_2024_03_05_14_07_09.log")));
    const QByteArray base = (dir.path() + "/ClienetLog").toUtf8();
    // The first file name is a link to /dev/full, so the handler opens it and every write fails.
    CFileLogHandler handler(LOG_ALL, base.constData(), 1 << 20, false, true, FixedClock);
    QVERIFY(!handler.CurrentFileName().empty());

    // The failed write returns false and closes the file. Later entries are dropped without a new
    // file, even though the clock moved.
    QVERIFY(!handler.Publish(Record(LOG_INFO, "first")));
    QVERIFY(handler.CurrentFileName().empty());
    // Closed for good: later entries are dropped without another attempt.
    g_seconds += 5;
    QVERIFY(handler.Publish(Record(LOG_INFO, "second")));
    QVERIFY(handler.CurrentFileName().empty());
    QCOMPARE(LogFiles(dir.path()).size(), 1);
}

// Slot 0 holds the file handler CLogger creates. AddHandler returns 1 on success or when the
// handler is already present, and -1 when every slot is taken. RemoveHandler returns the handler
// removed, or null for an empty or out-of-range slot.
void TestLogger::handlerSlots()
{
    QTemporaryDir dir;
    CLogger logger((dir.path() + "/ClienetLog").toUtf8().constData(), 1 << 20, FixedClock);
    QCOMPARE(logger.Name(), std::string("MulitCLog"));
    QVERIFY(dynamic_cast<CFileLogHandler *>(logger.GetHandler(0)));

    CollectingHandler a, b;
    QCOMPARE(logger.AddHandler(&a), 1);
    QCOMPARE(logger.AddHandler(&a), 1);   // already there: no second slot
    QCOMPARE(logger.GetHandler(1), static_cast<CLogHandler *>(&a));
    QVERIFY(!logger.GetHandler(2));
    QVERIFY(!logger.GetHandler(-1));
    QVERIFY(!logger.GetHandler(CLogger::kMaxHandlers));
    QVERIFY(!logger.RemoveHandler(CLogger::kMaxHandlers));

    // Two slots are already used (the file handler and a), so these fill the rest.
    std::vector<CollectingHandler> more(CLogger::kMaxHandlers - 2);
    for (CollectingHandler &h : more)
        QCOMPARE(logger.AddHandler(&h), 1);
    QCOMPARE(logger.AddHandler(&b), -1);   // all 128 slots taken

    QCOMPARE(logger.RemoveHandler(1), static_cast<CLogHandler *>(&a));
    QVERIFY(!logger.GetHandler(1));
    QCOMPARE(logger.AddHandler(&b), 1);    // takes the lowest free slot
    QCOMPARE(logger.GetHandler(1), static_cast<CLogHandler *>(&b));

    // Each entry goes to every handler. The record carries the logger's name, the given line and
    // the clock's milliseconds.
    QVERIFY(logger.LogMessage(LOG_INFO, "x.cpp", 7, "hello"));
    QCOMPARE(b.records.size(), std::size_t(1));
    QVERIFY(a.records.empty());
    QCOMPARE(b.records[0].strMessage, std::string("hello"));
    QCOMPARE(b.records[0].strLoggerName, std::string("MulitCLog"));
    QCOMPARE(b.records[0].nSourceLine, 7);
    QCOMPARE(b.records[0].nMilliseconds, uint16_t(5));
    QCOMPARE(more.back().records.size(), std::size_t(1));
}

void TestLogger::logFormatsAndCuts()
{
    QTemporaryDir dir;
    CLogger logger((dir.path() + "/ClienetLog").toUtf8().constData(), 1 << 20, FixedClock);
    CollectingHandler h;
    logger.AddHandler(&h);
    QVERIFY(logger.Log(LOG_CONFIG, "y.cpp", 3, "%s=%d", "channels", 16));
    const std::string longText(5000, 'x');
    QVERIFY(logger.Log(LOG_CONFIG, "y.cpp", 4, "%s", longText.c_str()));
    QCOMPARE(h.records.size(), std::size_t(2));
    QCOMPARE(h.records[0].strMessage, std::string("channels=16"));
    // Formatted messages are cut to kMessageBufferSize - 1 characters, leaving room for the
    // terminator.
    QCOMPARE(h.records[1].strMessage, std::string(CLogger::kMessageBufferSize - 1, 'x'));
    // h is destroyed before logger, so it is removed first.
    logger.RemoveHandler(1);
}

void TestLogger::concurrentEntriesStayWhole()
{
    QTemporaryDir dir;
    const int perThread = 150;
    {
        // Passing nullptr in place of FixedClock leaves this logger without the fixed clock. Four
        // threads write 600 entries, alternating Log and LogMessage, into 16 KiB files. Each
        // header and message must be whole, and each sequence from 0 to 599 present, so one
        // counter spans all threads.
        CLogger logger((dir.path() + "/log/ClienetLog").toUtf8().constData(), 16 * 1024, nullptr);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&logger, t] {
                for (int i = 0; i < perThread; ++i) {
                    if (i % 2)
                        logger.Log(LOG_INFO, "t.cpp", t, "thread %d entry %d", t, i);
                    else
                        logger.LogMessage(LOG_INFO, "t.cpp", t, "plain message");
                }
            });
        }
        for (std::thread &th : threads)
            th.join();
    }
    const QString all = QString::fromUtf8(ReadAll(LogFiles(dir.path() + "/log")));
    QCOMPARE(all.count("Logger name: MulitCLog\nLevel: INFO\nTime: "), 4 * perThread);
    QCOMPARE(all.count(QRegularExpression("Message: (thread \\d entry \\d+|plain message)\\n\\n")), 4 * perThread);
    for (int i = 0; i < 4 * perThread; ++i)
        QVERIFY(all.contains(QStringLiteral("Sequence: %1\n").arg(i)));
}

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
