/*
 * Tests the general helpers: colon and path splitting, app-relative paths, bounded string copies,
 * and colour texts. It also covers date fields in Europe/Berlin across summer-time changes, result
 * and alarm code mappings, error tips read through the language fixture, disk space through a
 * replaceable source, and UTF-8 and single-character conversions. PTZ pad geometry, bounded debug
 * output and folder write checks complete the set. initTestCase sets TZ to Berlin and loads the
 * language files before any test, and cleanupTestCase destroys the language instance. cleanup
 * installs an empty DiskSpaceSource after each test so the fake source from diskSpace does not
 * outlive it. Most tests are data-driven and preset outputs to marker values, so writes on refusal
 * or past a bound show up.
 */
#include "core/language/ErrorTips.h"
#include "core/language/InitLanguage.h"
#include "core/util/FolderAccess.h"
#include "core/util/Utility.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

// Needed so DATE_TIME_FIELDS can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(DATE_TIME_FIELDS)

namespace {

DATE_TIME_FIELDS Fields(int y, int mo, int d, int h, int mi, int s)
{
    // The brace order must follow the struct's member order, which Show reads as year, month, day,
    // hour, minute, second.
    return DATE_TIME_FIELDS{y, mo, d, h, mi, s};
}

QString Show(const DATE_TIME_FIELDS &f)
{
    // Fixed-width text lets one QCOMPARE check all six fields and print a readable date on
    // failure. For example, 2024-1-15 8:30:0 shows as "2024-01-15 08:30:00".
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", f.nYear, f.nMonth, f.nDay, f.nHour,
                             f.nMinute, f.nSecond);
}

const QTimeZone &Berlin()
{
    // A function-local static is built once on first use and shared by every test. initTestCase
    // checks it is valid before any date row runs.
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

// The message-record shape GetErrorTip reads.
struct TipMessage {
    // Brace-built in errorTips as {command, result, param2}, so this order must stay.
    int nCommand;
    int nResult;
    int nParam2;
};

// Every entry below `root`, as paths relative to it.
QStringList Entries(const QString &root)
{
    QStringList out;
    // QDirIterator is given no FollowSymlinks flag, so links are listed as entries but not
    // entered. The "loop" link in folderWriteFaults therefore cannot recurse.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // Sorted so two snapshots compare equal whatever order the file system lists entries in.
    out.sort();
    return out;
}

QStringList g_debugLines;
void CaptureDebug(QtMsgType, const QMessageLogContext &, const QString &text)
{
    // Each message's text is collected; its type and context are ignored.
    g_debugLines << text;
}

} // namespace

class TestUtility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void splitAtColon_data();
    void splitAtColon();
    void splitFilePath_data();
    void splitFilePath();
    void appRelativePath_data();
    void appRelativePath();
    void driveIsMountRoot();
    void stringToBuffer_data();
    void stringToBuffer();

    void rgbText_data();
    void rgbText();
    void rgbTriple_data();
    void rgbTriple();

    void dateFields_data();
    void dateFields();
    void nextDay_data();
    void nextDay();
    void invalidFields();

    void errorTips_data();
    void errorTips();
    void sdkResults_data();
    void sdkResults();
    void alarmCodes_data();
    void alarmCodes();
    void backupCommands_data();
    void backupCommands();
    void folderWriteFaults_data();
    void folderWriteFaults();
    void folderCheckLeavesOtherWritersAlone();

    void diskSpace_data();
    void diskSpace();
    void systemDiskSpace();

    void decodeUtf8_data();
    void decodeUtf8();
    void encodeUtf8_data();
    void encodeUtf8();
    void utf8ToLocal_data();
    void utf8ToLocal();
    void wideCharToLocal_data();
    void wideCharToLocal();
    void localCharToWide_data();
    void localCharToWide();

    void ptzPad_data();
    void ptzPad();
    void ptzSectors();

    void debugPrintIsBounded();
};

void TestUtility::initTestCase()
{
    // Without time zone data the Berlin zone is invalid and every date row would fail, so the case
    // stops here.
    QVERIFY2(Berlin().isValid(), "time zone data (tzdata) is needed");
    // The overloads without a zone use local time: make it Berlin too.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library reread TZ now; otherwise local-time calls could keep the zone read
    // at startup.
    tzset();

    CInitLanguage *lang = CInitLanguage::Instance();
    // errorTips depends on the translations loaded from this fixture folder and its Config.ini.
    QVERIFY(lang->SetPath(QStringLiteral(OVX_TEST_DATA_DIR "/util/bin")));
    QVERIFY(lang->LoadConfig(QStringLiteral(OVX_TEST_DATA_DIR "/util/Config.ini")));
}

void TestUtility::cleanupTestCase()
{
    // Frees the language instance made in initTestCase, after every test has run.
    CInitLanguage::DestroyInstance();
}

void TestUtility::cleanup()
{
    // An empty source is put in place after every test.
    SetDiskSpaceSource(DiskSpaceSource());
}

// --- Texts and paths -------------------------------------------------------

void TestUtility::splitAtColon_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // A split returns 0 and cuts at the first colon only, so "1:2:3" gives "1" and "2:3". An empty
    // second part is allowed.
    QTest::newRow("a:b") << "12:34" << 0 << "12" << "34";
    QTest::newRow("only the first colon splits") << "1:2:3" << 0 << "1" << "2:3";
    QTest::newRow("empty second part") << "12:" << 0 << "12" << "";
    // A colon at position 0 counts as no split, like a missing colon or empty text. The result is
    // -1 and both outputs keep their markers.
    QTest::newRow("colon first") << ":5" << -1 << "keep1" << "keep2";
    QTest::newRow("no colon") << "12" << -1 << "keep1" << "keep2";
    QTest::newRow("empty") << "" << -1 << "keep1" << "keep2";
}

void TestUtility::splitAtColon()
{
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Both outputs start as markers so the -1 rows can show they were not written.
    QString a = QStringLiteral("keep1"), b = QStringLiteral("keep2");
    QCOMPARE(SplitAtColon(text, &a, &b), result);
    QCOMPARE(a, first);
    QCOMPARE(b, second);
}

void TestUtility::splitFilePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // The folder keeps its trailing slash. With no slash the folder is empty and the whole text is
    // the name.
    QTest::newRow("file in folder") << "/rec/dev 1/a.h264" << "/rec/dev 1/" << "a.h264";
    QTest::newRow("folder only") << "/rec/" << "/rec/" << "";
    QTest::newRow("no slash") << "a.h264" << "" << "a.h264";
    QTest::newRow("empty") << "" << "" << "";
}

void TestUtility::splitFilePath()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    // "x" and "y" are overwritten even when the results are empty, as the last rows show.
    QString f = QStringLiteral("x"), n = QStringLiteral("y");
    SplitFilePath(path, &f, &n);
    QCOMPARE(f, folder);
    QCOMPARE(n, name);
}

void TestUtility::appRelativePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QDir dir(QCoreApplication::applicationDirPath());
    // The parent of the application folder is the base for relative paths. cdUp fails only at the
    // root, where no row can be built.
    QVERIFY(dir.cdUp());
    const QString parent = dir.absolutePath();
    // Paths below the parent become "../..." and the parent itself becomes "..".
    QTest::newRow("below the parent") << parent + "/User/a.xml" << "../User/a.xml";
    QTest::newRow("the parent itself") << parent << "..";
    // The "x" sibling shares the parent's text as a prefix. It is kept, so the match must end at a
    // path separator.
    QTest::newRow("a sibling with the same prefix is kept") << parent + "x/User/a" << parent + "x/User/a";
    // Here the parent's path appears in the middle, not at the start, so the path is kept.
    QTest::newRow("elsewhere is kept") << "/elsewhere" + parent + "/a" << "/elsewhere" + parent + "/a";
    QTest::newRow("relative path is kept") << "User/a" << "User/a";
}

void TestUtility::appRelativePath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(MakeAppRelativePath(path), expected);
}

void TestUtility::driveIsMountRoot()
{
    QTemporaryDir dir;
    const QString root = QStorageInfo(dir.path()).rootPath();
    QVERIFY(!root.isEmpty());
    // The result is the mount root QStorageInfo reports for the path.
    QCOMPARE(GetDriveName(dir.path()), root);
    // A folder still to be made lies on its existing ancestor's volume.
    QCOMPARE(GetDriveName(dir.filePath(QStringLiteral("not/yet/made.h264"))), root);
    // An empty path gives an empty name.
    QCOMPARE(GetDriveName(QString()), QString());
}

void TestUtility::stringToBuffer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    // The result is the number of bytes written, without the terminator; the copy is cut to size -
    // 1 bytes.
    QTest::newRow("fits") << "abc" << 8 << QByteArray("abc") << 3;
    QTest::newRow("cut to size - 1") << "abcdef" << 4 << QByteArray("abc") << 3;
    QTest::newRow("exactly fits") << "abc" << 4 << QByteArray("abc") << 3;
    QTest::newRow("one byte holds the terminator only") << "abc" << 1 << QByteArray() << 0;
    // "aé" is 3 UTF-8 bytes. Size 3 leaves room for 2, which would split é, so only "a" is kept
    // and 1 is returned.
    QTest::newRow("not cut inside a character")
        << QString::fromUtf8("aé") << 3 << QByteArray("a") << 1;
    QTest::newRow("UTF-8 bytes") << QString::fromUtf8("aé") << 8 << QByteArray("a\xC3\xA9") << 3;
}

void TestUtility::stringToBuffer()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    char buffer[16];
    // Buffer is 16 bytes and the largest size used is 8, so buffer[size] below is always inside
    // it.
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(QStringToBuffer(text, buffer, size), result);
    QCOMPARE(QByteArray(buffer), content);
    QCOMPARE(buffer[size], 'x');   // nothing written past the size
    // A size of 0 or a null buffer returns -1.
    QCOMPARE(QStringToBuffer(text, buffer, 0), -1);
    QCOMPARE(QStringToBuffer(text, nullptr, 4), -1);
}

// --- Colours ---------------------------------------------------------------

void TestUtility::rgbText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("colour");
    QTest::addColumn<QString>("style");
    // Parts are red, green and blue; the style text is "rgb(r,g,b);".
    QTest::newRow("r:g:b") << "255:0:16" << uint(qRgb(255, 0, 16)) << "rgb(255,0,16);";
    QTest::newRow("blue repeats green") << "10:20" << uint(qRgb(10, 20, 20)) << "rgb(10,20,20);";
    // Every text that does not split at a colon gives qRgb(10, 10, 10) and its matching style.
    QTest::newRow("empty") << "" << uint(qRgb(10, 10, 10)) << "rgb(10,10,10);";
    QTest::newRow("colon first") << ":1:2" << uint(qRgb(10, 10, 10)) << "rgb(10,10,10);";
    QTest::newRow("no colon") << "200" << uint(qRgb(10, 10, 10)) << "rgb(10,10,10);";
}

void TestUtility::rgbText()
{
    QFETCH(QString, text);
    QFETCH(uint, colour);
    QFETCH(QString, style);
    QCOMPARE(uint(ParseRgbText(text)), colour);
    QCOMPARE(RgbTextToStyle(text), style);
}

void TestUtility::rgbTriple_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("values");
    // With fewer than four parts the last one fills the rest, so "5:6" gives 5, 6, 6, 6.
    QTest::newRow("four parts") << "1:2:3:4" << QList<int>{1, 2, 3, 4};
    QTest::newRow("three parts: last repeats") << "1:2:3" << QList<int>{1, 2, 3, 3};
    QTest::newRow("two parts: last repeats") << "5:6" << QList<int>{5, 6, 6, 6};
    // A text that does not split writes nothing, so all four outputs keep -9.
    QTest::newRow("no colon writes nothing") << "7" << QList<int>{-9, -9, -9, -9};
    QTest::newRow("colon first writes nothing") << ":7" << QList<int>{-9, -9, -9, -9};
    QTest::newRow("empty writes nothing") << "" << QList<int>{-9, -9, -9, -9};
}

void TestUtility::rgbTriple()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, values);
    int a = -9, b = -9, c = -9, d = -9;
    ParseRgbTriple(text, &a, &b, &c, &d);
    QCOMPARE((QList<int>{a, b, c, d}), values);
}

// --- Dates -----------------------------------------------------------------

void TestUtility::dateFields_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<DATE_TIME_FIELDS>("fields");
    // Epoch 0 is 01:00 in Berlin, which is UTC+1 in winter.
    QTest::newRow("epoch") << qint64(0) << Fields(1970, 1, 1, 1, 0, 0);
    // 1705303800 is 2024-01-15 07:30 UTC, which is 08:30 at UTC+1. The summer row's 1721025000 is
    // 06:30 UTC and also 08:30 local, at UTC+2.
    QTest::newRow("winter time") << qint64(1705303800) << Fields(2024, 1, 15, 8, 30, 0);
    QTest::newRow("summer time") << qint64(1721025000) << Fields(2024, 7, 15, 8, 30, 0);
    // 2^31 seconds is 2038-01-19 03:14:08 UTC, 04:14:08 in Berlin, one second past the largest
    // signed 32-bit value.
    QTest::newRow("past 32 bits") << qint64(2147483648LL) << Fields(2038, 1, 19, 4, 14, 8);
}

void TestUtility::dateFields()
{
    QFETCH(qint64, seconds);
    QFETCH(DATE_TIME_FIELDS, fields);
    DATE_TIME_FIELDS out{};
    TimeToDateFields(&out, seconds, Berlin());
    QCOMPARE(Show(out), Show(fields));
    // Each row is checked both ways, fields to seconds and seconds to fields.
    QCOMPARE(DateFieldsToTime(fields, Berlin()), seconds);

    // Local time is Berlin here, so the local overloads agree.
    DATE_TIME_FIELDS local{};
    // These overloads agree only because initTestCase set TZ to Berlin.
    TimeToDateFields(&local, seconds);
    QCOMPARE(Show(local), Show(fields));
    QCOMPARE(DateFieldsToTime(fields), seconds);
}

void TestUtility::nextDay_data()
{
    QTest::addColumn<DATE_TIME_FIELDS>("from");
    QTest::addColumn<DATE_TIME_FIELDS>("next");
    // The result is the same wall-clock time on the next calendar day, across month, year and
    // leap-day ends.
    QTest::newRow("plain day") << Fields(2024, 5, 10, 9, 15, 30) << Fields(2024, 5, 11, 9, 15, 30);
    QTest::newRow("year end") << Fields(2023, 12, 31, 23, 30, 0) << Fields(2024, 1, 1, 23, 30, 0);
    QTest::newRow("leap day") << Fields(2024, 2, 28, 0, 0, 0) << Fields(2024, 2, 29, 0, 0, 0);
    // 86,400 seconds would give 13:00 and 11:00 across the summer-time changes.
    QTest::newRow("into summer time") << Fields(2024, 3, 30, 12, 0, 0) << Fields(2024, 3, 31, 12, 0, 0);
    // 2024-10-27 has 25 hours in Berlin, yet 12:00 still leads to 12:00.
    QTest::newRow("out of summer time") << Fields(2024, 10, 26, 12, 0, 0) << Fields(2024, 10, 27, 12, 0, 0);
    // On the changing day itself, 01:30 exists before the jump and maps to 01:30 on the next day.
    QTest::newRow("from the changing day") << Fields(2024, 3, 31, 1, 30, 0) << Fields(2024, 4, 1, 1, 30, 0);
    // 2024-03-31 02:30 does not exist in Berlin, where clocks jump from 02:00 to 03:00, so the
    // result moves forward to 03:30.
    QTest::newRow("into the skipped hour") << Fields(2024, 3, 30, 2, 30, 0) << Fields(2024, 3, 31, 3, 30, 0);
}

void TestUtility::nextDay()
{
    QFETCH(DATE_TIME_FIELDS, from);
    QFETCH(DATE_TIME_FIELDS, next);
    DATE_TIME_FIELDS out{};
    // The zone and local overloads must give the same next day.
    QVERIFY(NextDayFields(from, &out, Berlin()));
    QCOMPARE(Show(out), Show(next));
    DATE_TIME_FIELDS local{};
    QVERIFY(NextDayFields(from, &local));
    QCOMPARE(Show(local), Show(next));
}

void TestUtility::invalidFields()
{
    const DATE_TIME_FIELDS bad = Fields(2024, 13, 1, 0, 0, 0);
    // Month 13 gives -1 for time conversion.
    QCOMPARE(DateFieldsToTime(bad), qint64(-1));
    DATE_TIME_FIELDS out = Fields(1, 2, 3, 4, 5, 6);
    QVERIFY(!NextDayFields(bad, &out));
    // 30 February is refused even in the leap year 2024, and hour 24 is refused too.
    QVERIFY(!NextDayFields(Fields(2024, 2, 30, 0, 0, 0), &out, Berlin()));
    QVERIFY(!NextDayFields(Fields(2024, 2, 1, 24, 0, 0), &out, Berlin()));
    // `out` still holds its marker fields after all three refusals, so a failure writes nothing.
    QCOMPARE(Show(out), Show(Fields(1, 2, 3, 4, 5, 6)));
}

// --- Result codes ----------------------------------------------------------

void TestUtility::errorTips_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("param2");
    QTest::addColumn<QString>("text");
    // Keys the fixture translates come back translated, the others unchanged.
    QTest::newRow("capture: disk full") << 14 << -2 << 0 << "Capture failed: the disk is full";
    // For command 14 the result code picks the tip; every unlisted code falls back to the "Unknown
    // error" key.
    QTest::newRow("capture: no power") << 14 << -8 << 0 << "Tip.Capture error:No power!";
    QTest::newRow("capture: other") << 14 << 5 << 0 << "Tip.Capture error:Unknown error!";
    QTest::newRow("start playback: opened") << 403 << -10 << 0 << "Tip.The channel is opened!";
    QTest::newRow("start playback: removed") << 403 << -7 << 0 << "Tip.The device is removed!";
    QTest::newRow("start playback: other") << 403 << -1 << 0 << "Unknown error";
    // For command 403, param2 values 2 and 3 turn result -1 into the refused-download tip instead
    // of "Unknown error".
    QTest::newRow("start download by file: refused") << 403 << -1 << 2 << "Tip.The device refused the download!";
    QTest::newRow("start download by time: refused") << 403 << -1 << 3 << "Tip.The device refused the download!";
    QTest::newRow("start download: file not opened") << 403 << -9 << 2 << "Tip.Open file failed!";
    QTest::newRow("playback event") << 7 << 0 << 0 << "Playback or download failed";
    QTest::newRow("open video: camera opened") << 3 << 0 << -14 << "The camera is already open";
    // For command 3, param2 decides: 0 gives the success tip even with result -1.
    QTest::newRow("open video: success") << 3 << -1 << 0 << "Tip.Success!";
    QTest::newRow("open video: time out") << 3 << 0 << -5 << "Tip.Network time out";
    QTest::newRow("open video: digital channel") << 3 << 0 << -13 << "Tip.The digi channel has not connected!";
    QTest::newRow("open video: other") << 3 << 0 << -99 << "Unknown error";
    QTest::newRow("stream status: rtsp") << 6 << 0 << -1 << "Tip.Rtsp error!";
    QTest::newRow("stream status: other") << 6 << 0 << -2 << "Unknown error";
    // A command with no tips gives an empty string.
    QTest::newRow("command without tips") << 5 << -1 << -1 << "";
}

void TestUtility::errorTips()
{
    QFETCH(int, command);
    QFETCH(int, result);
    QFETCH(int, param2);
    QFETCH(QString, text);
    QCOMPARE(GetErrorTip(TipMessage{command, result, param2}), text);
}

void TestUtility::sdkResults_data()
{
    QTest::addColumn<int>("sdk");
    QTest::addColumn<int>("openVideo");
    QTest::addColumn<int>("playback");
    // Open video maps 0 to 0, the listed negative codes to -5, -11, -12 and -13, and the rest to
    // -1.
    QTest::newRow("0") << 0 << 0 << -2;
    // Playback maps 1 and 6 to -1 and every other row to -2.
    QTest::newRow("1") << 1 << -1 << -1;
    QTest::newRow("6") << 6 << -1 << -1;
    QTest::newRow("7") << 7 << -1 << -2;
    QTest::newRow("-10005") << -10005 << -5 << -2;
    QTest::newRow("-10009") << -10009 << -1 << -2;
    QTest::newRow("-11200") << -11200 << -11 << -2;
    QTest::newRow("-11202") << -11202 << -12 << -2;
    QTest::newRow("-11204") << -11204 << -13 << -2;
}

void TestUtility::sdkResults()
{
    QFETCH(int, sdk);
    QFETCH(int, openVideo);
    QFETCH(int, playback);
    // 12345 is overwritten on every row, so both mappings always write a value.
    int out = 12345;
    MapOpenVideoError(sdk, &out);
    QCOMPARE(out, openVideo);
    out = 12345;
    MapPlaybackError(sdk, &out);
    QCOMPARE(out, playback);
}

void TestUtility::alarmCodes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("flagged");
    QTest::addColumn<int>("plain");
    // 99 marks "left unchanged".
    QTest::newRow("alarm input") << 0 << 11 << 1;
    // Each type can have two device codes, chosen by the flag. Tamper and video loss have only a
    // flagged code, and unknown or negative types have none.
    QTest::newRow("motion") << 1 << 12 << 2;
    QTest::newRow("tamper") << 2 << 16 << 99;
    QTest::newRow("video loss") << 3 << 15 << 99;
    QTest::newRow("unknown") << 4 << 99 << 99;
    QTest::newRow("negative") << -1 << 99 << 99;
}

void TestUtility::alarmCodes()
{
    QFETCH(int, type);
    QFETCH(int, flagged);
    QFETCH(int, plain);
    int out = 99;
    AlarmTypeToDeviceCode(type, &out, true);
    QCOMPARE(out, flagged);
    out = 99;
    AlarmTypeToDeviceCode(type, &out, false);
    QCOMPARE(out, plain);

    // Both device codes come back to the type.
    for (int code : {flagged, plain}) {
        // Both codes of a type map back to it, but the 99 marker is not a code and is skipped.
        if (code == 99)
            continue;
        int back = 99;
        DeviceCodeToAlarmType(code, &back);
        QCOMPARE(back, type);
    }
    int back = 99;
    // 13 lies between known codes but maps to no type, so the marker stays.
    DeviceCodeToAlarmType(13, &back);
    QCOMPARE(back, 99);
}

void TestUtility::backupCommands_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // Texts must match exactly as listed, spelling included, because parsing compares whole texts.
    QTest::newRow("start") << 0 << "qprocess::start\n";
    QTest::newRow("pause") << 1 << "qprocess::pause\n";
    QTest::newRow("resume") << 2 << "qprocess::resum\n";
    QTest::newRow("quit") << 3 << "qprocess::quite\n";
    QTest::newRow("restart") << 4 << "qprocess::restart\n";
}

void TestUtility::backupCommands()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QString out = QStringLiteral("unchanged");
    GetBackupCommandText(value, &out);
    QCOMPARE(out, text);
    int parsed = -1;
    ParseBackupCommandText(text, &parsed);
    QCOMPARE(parsed, value);

    // Without its line feed, or in another case, it is no command.
    parsed = -1;
    // Neither parse matches, so `parsed` keeps -1: the line feed and the lower case are part of
    // each command.
    ParseBackupCommandText(text.chopped(1), &parsed);
    ParseBackupCommandText(text.toUpper(), &parsed);
    QCOMPARE(parsed, -1);
    out = QStringLiteral("unchanged");
    // Values outside 0 to 4 leave the text unchanged.
    GetBackupCommandText(5, &out);
    GetBackupCommandText(-1, &out);
    QCOMPARE(out, QStringLiteral("unchanged"));
}

// --- Disk space ------------------------------------------------------------

void TestUtility::diskSpace_data()
{
    QTest::addColumn<bool>("queryOk");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<quint64>("free");
    QTest::addColumn<unsigned int>("minimum");
    QTest::addColumn<int>("check");
    QTest::addColumn<unsigned int>("totalGiB");
    QTest::addColumn<unsigned int>("freeMiB");
    // Totals are given in whole GiB (bytes >> 30) and free space in whole MiB (bytes >> 20), with
    // parts dropped.
    const quint64 MiB = 1ULL << 20, GiB = 1ULL << 30;
    // CheckFreeSpace returns 0 only when free MiB exceeds the minimum. Equal, as 500 against 500,
    // gives -2.
    QTest::newRow("above the minimum") << true << 8 * GiB << 501 * MiB << 500u << 0 << 8u << 501u;
    QTest::newRow("equal to the minimum") << true << 8 * GiB << 500 * MiB << 500u << -2 << 8u << 500u;
    // 8 GiB - 1 byte truncates to 7 GiB, and 500 MiB + MiB - 1 byte to 500 MiB.
    QTest::newRow("partial MiB truncates") << true << 8 * GiB - 1 << 500 * MiB + MiB - 1 << 500u << -2 << 7u << 500u;
    QTest::newRow("nothing free") << true << 8 * GiB << quint64(0) << 0u << -2 << 8u << 0u;
    // ~0ULL >> 30 and >> 20 both exceed 32 bits, so both results are clamped to the largest
    // unsigned int. That clamped free space still exceeds a minimum of 4000000000.
    QTest::newRow("huge volume is held at the largest value")
        << true << ~0ULL << ~0ULL << 4000000000u << 0
        << std::numeric_limits<unsigned int>::max() << std::numeric_limits<unsigned int>::max();
    // A failed query makes CheckFreeSpace return -1 and GetDiskSpace report 0 in both units.
    QTest::newRow("query fails") << false << 8 * GiB << 501 * MiB << 500u << -1 << 0u << 0u;
}

void TestUtility::diskSpace()
{
    QFETCH(bool, queryOk);
    QFETCH(quint64, total);
    QFETCH(quint64, free);
    QFETCH(unsigned int, minimum);
    QFETCH(int, check);
    QFETCH(unsigned int, totalGiB);
    QFETCH(unsigned int, freeMiB);
    QString asked;
    // The fake source records the path asked for and fills both sizes even when it reports
    // failure, so only the returned flag decides.
    SetDiskSpaceSource([&](const QString &path, DISK_SPACE_INFO *info) {
        asked = path;
        info->totalBytes = total;
        info->freeBytes = free;
        return queryOk;
    });
    const QString path = QString::fromUtf8("/media/récords/cam 1");
    QCOMPARE(CheckFreeSpace(path, minimum), check);
    // The path arrives unchanged, including its non-ASCII letter and space.
    QCOMPARE(asked, path);

    unsigned int out = 77;
    // GetDiskSpace takes the path as UTF-8 bytes and returns the source's flag.
    QCOMPARE(GetDiskSpace(&out, path.toUtf8().constData(), DISK_UNIT_TOTAL_GIB), queryOk);
    QCOMPARE(out, totalGiB);
    out = 77;
    QCOMPARE(GetDiskSpace(&out, path.toUtf8().constData(), DISK_UNIT_FREE_MIB), queryOk);
    QCOMPARE(out, freeMiB);
    // An unknown unit is a failed query, not a size of 0.
    out = 77;
    // Unit 2 is neither known unit, so the call fails and sets 0.
    QVERIFY(!GetDiskSpace(&out, path.toUtf8().constData(), 2));
    QCOMPARE(out, 0u);
}

void TestUtility::systemDiskSpace()
{
    QTemporaryDir dir;
    unsigned int total = 0, free = 0;
    // This uses the real volume, since cleanup removed any fake source. A path not yet made is
    // measured on its existing ancestor.
    QVERIFY(GetDiskSpace(&total, dir.path().toUtf8().constData(), DISK_UNIT_TOTAL_GIB));
    QVERIFY(GetDiskSpace(&free, dir.filePath(QStringLiteral("to/be/made")).toUtf8().constData(),
                         DISK_UNIT_FREE_MIB));
    const QStorageInfo storage(dir.path());
    QCOMPARE(quint64(total), quint64(storage.bytesTotal()) >> 30);
    // Free space can change between calls, so it is only bounded by the total.
    QVERIFY(free <= quint64(storage.bytesTotal()) >> 20);
    // No volume has more free MiB than the largest unsigned int, so the check always gives -2.
    QCOMPARE(CheckFreeSpace(dir.path(), std::numeric_limits<unsigned int>::max()), -2);

    unsigned int out = 77;
    // An empty or null path fails and sets 0. An empty QString makes CheckFreeSpace return -1.
    QVERIFY(!GetDiskSpace(&out, "", DISK_UNIT_FREE_MIB));
    QCOMPARE(out, 0u);
    QVERIFY(!GetDiskSpace(&out, nullptr, DISK_UNIT_FREE_MIB));
    QCOMPARE(CheckFreeSpace(QString(), 0), -1);
}

// --- Text conversions --------------------------------------------------------

void TestUtility::decodeUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("unit");
    // The result is the number of bytes read and one 16-bit unit written. The terminator reads as
    // 1 byte giving 0.
    QTest::newRow("ASCII") << QByteArray("A") << 1 << 0x41;
    QTest::newRow("terminator") << QByteArray("", 1) << 1 << 0;
    QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << 2 << 0xE9;
    QTest::newRow("three bytes") << QByteArray("\xE5\xAF\x86") << 3 << 0x5BC6;
    // A four-byte character keeps only the low 16 bits of its code point.
    QTest::newRow("four bytes cut to 16 bits") << QByteArray("\xF0\x9F\x98\x80") << 4 << 0xF600;
    // Every invalid row returns 8 and leaves `out` at its marker.
    QTest::newRow("continuation byte") << QByteArray("\x80") << 8 << -1;
    QTest::newRow("0xFE") << QByteArray("\xFE") << 8 << -1;
    QTest::newRow("0xFF") << QByteArray("\xFF") << 8 << -1;
    QTest::newRow("cut short by the terminator") << QByteArray("\xE5\xAF") << 8 << -1;
    QTest::newRow("cut short by ASCII") << QByteArray("\xC3" "A") << 8 << -1;
}

void TestUtility::decodeUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    QFETCH(int, unit);
    quint16 out = 0xABCD;
    QCOMPARE(DecodeUtf8Char(&out, bytes.constData()), length);
    QCOMPARE(int(out), unit < 0 ? 0xABCD : unit);
    QCOMPARE(DecodeUtf8Char(&out, nullptr), -1);
}

void TestUtility::encodeUtf8_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("zero") << 0 << QByteArray();
    QTest::newRow("ASCII") << 0x41 << QByteArray("A");
    QTest::newRow("0x7F") << 0x7F << QByteArray("\x7F");
    // 0x7F is the last one-byte form and 0x80 the first two-byte. 0x7FF and 0x800 mark the step to
    // three bytes, and 0xFFFF is the largest unit.
    QTest::newRow("0x80") << 0x80 << QByteArray("\xC2\x80");
    QTest::newRow("0x7FF") << 0x7FF << QByteArray("\xDF\xBF");
    QTest::newRow("0x800") << 0x800 << QByteArray("\xE0\xA0\x80");
    QTest::newRow("0xFFFF") << 0xFFFF << QByteArray("\xEF\xBF\xBF");
}

void TestUtility::encodeUtf8()
{
    QFETCH(int, unit);
    QFETCH(QByteArray, bytes);
    char out[4] = {'x', 'x', 'x', 'x'};
    // Capacity 3 within a 4-byte buffer, so out[bytes.size()] staying 'x' shows no terminator is
    // added.
    const int n = EncodeUtf8Char(out, 3, quint16(unit));
    // Zero is refused with -1 and writes nothing.
    QCOMPARE(n, bytes.isEmpty() ? -1 : bytes.size());
    QCOMPARE(QByteArray(out, bytes.size()), bytes);
    QCOMPARE(out[bytes.isEmpty() ? 0 : bytes.size()], 'x');
    if (bytes.size() > 1) {
        char small[4] = {'x', 'x', 'x', 'x'};
        // One byte short of the encoding is refused, and nothing is written.
        QCOMPARE(EncodeUtf8Char(small, std::size_t(bytes.size() - 1), quint16(unit)), -1);
        QCOMPARE(QByteArray(small, 4), QByteArray("xxxx"));
    }
}

void TestUtility::utf8ToLocal_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("local");
    // The size counts the terminator, and the result is the number of bytes written before it.
    QTest::newRow("ASCII") << QByteArray("/rec/a.h264") << 64 << QByteArray("/rec/a.h264");
    QTest::newRow("UTF-8 kept") << QByteArray("/r\xC3\xA9" "c/\xE5\xAF\x86") << 64
                                << QByteArray("/r\xC3\xA9" "c/\xE5\xAF\x86");
    QTest::newRow("four-byte character kept") << QByteArray("a\xF0\x9F\x98\x80" "b") << 64
                                              << QByteArray("a\xF0\x9F\x98\x80" "b");
    // Invalid bytes are dropped and copying goes on: a stray continuation byte, a sequence cut off
    // by the end, and a five-byte lead with its continuation bytes.
    QTest::newRow("stray continuation byte skipped") << QByteArray("ab\x80" "cd") << 64 << QByteArray("abcd");
    QTest::newRow("cut sequence skipped") << QByteArray("ab\xE5\xAF") << 64 << QByteArray("ab");
    QTest::newRow("five-byte form skipped") << QByteArray("a\xF8\x88\x80\x80\x80" "b") << 64 << QByteArray("ab");
    QTest::newRow("cut to the buffer") << QByteArray("abcdef") << 4 << QByteArray("abc");
    // "ab" plus a two-byte character needs 5 bytes with the terminator. Size 4 drops the whole
    // character instead of splitting it.
    QTest::newRow("character not split") << QByteArray("ab\xC3\xA9") << 4 << QByteArray("ab");
    QTest::newRow("terminator only") << QByteArray("abc") << 1 << QByteArray();
}

void TestUtility::utf8ToLocal()
{
    QFETCH(QByteArray, source);
    QFETCH(int, size);
    QFETCH(QByteArray, local);
    char buffer[80];
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(Utf8ToLocal(source.constData(), buffer, std::size_t(size)), local.size());
    QCOMPARE(QByteArray(buffer), local);
    // buffer[size] stays 'x', so nothing is written past the given size. The text must also read
    // back unchanged through LocalToUtf8String.
    QCOMPARE(buffer[size], 'x');
    QCOMPARE(LocalToUtf8String(buffer), QString::fromUtf8(local));
    // Size 0 returns -1, and a null text reads back as an empty QString.
    QCOMPARE(Utf8ToLocal(source.constData(), buffer, 0), -1);
    QCOMPARE(LocalToUtf8String(nullptr), QString());
}

void TestUtility::wideCharToLocal_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("bytes");   // empty: nothing converted
    // Zero writes one zero byte and returns 1.
    QTest::newRow("zero") << 0 << 4 << QByteArray("", 1);
    QTest::newRow("ASCII") << 0x41 << 4 << QByteArray("A");
    QTest::newRow("two bytes") << 0xE9 << 4 << QByteArray("\xC3\xA9");
    QTest::newRow("three bytes") << 0x5BC6 << 4 << QByteArray("\xE5\xAF\x86");
    // A lone surrogate half, or a character too long for the capacity, returns 0 and writes
    // nothing. A null buffer also returns 0.
    QTest::newRow("surrogate half") << 0xD83D << 4 << QByteArray();
    QTest::newRow("does not fit") << 0x5BC6 << 2 << QByteArray();
}

void TestUtility::wideCharToLocal()
{
    QFETCH(int, unit);
    QFETCH(int, capacity);
    QFETCH(QByteArray, bytes);
    char out[4] = {'x', 'x', 'x', 'x'};
    QCOMPARE(WideCharToLocal(quint16(unit), out, std::size_t(capacity)), bytes.size());
    QCOMPARE(QByteArray(out, bytes.size()), bytes);
    QCOMPARE(out[bytes.size()], 'x');
    QCOMPARE(WideCharToLocal(quint16(unit), nullptr, 4), 0);
}

void TestUtility::localCharToWide_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("unit");   // -1: left unchanged
    // Only a two-byte sequence converts, returning 1. 0x7FF is the largest value two bytes hold.
    QTest::newRow("two-byte character") << QByteArray("\xC3\xA9") << 1 << 0xE9;
    QTest::newRow("highest two-byte character") << QByteArray("\xDF\xBF") << 1 << 0x7FF;
    // An over-long form, a longer sequence's lead, a missing continuation byte, plain ASCII and
    // the terminator all give EILSEQ, with `out` unchanged.
    QTest::newRow("over-long ASCII") << QByteArray("\xC1\x81") << int(EILSEQ) << -1;
    QTest::newRow("lead of a longer sequence") << QByteArray("\xE5\xAF") << int(EILSEQ) << -1;
    QTest::newRow("no continuation byte") << QByteArray("\xC3" "A") << int(EILSEQ) << -1;
    QTest::newRow("ASCII") << QByteArray("AB") << int(EILSEQ) << -1;
    QTest::newRow("terminator") << QByteArray("", 1) << int(EILSEQ) << -1;
}

void TestUtility::localCharToWide()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(int, unit);
    quint16 out = 0xABCD;
    QCOMPARE(LocalCharToWide(bytes.constData(), &out), result);
    QCOMPARE(int(out), unit < 0 ? 0xABCD : unit);
    QCOMPARE(LocalCharToWide(nullptr, &out), int(EILSEQ));
}

// --- PTZ pad -------------------------------------------------------------------

void TestUtility::ptzPad_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("d");
    // Radius 31 gives b = 20 and d = 23, whole numbers with fractions dropped.
    QTest::newRow("60") << 60 << 40 << 44;
    QTest::newRow("31: b truncated") << 31 << 20 << 23;
    QTest::newRow("0") << 0 << 0 << 0;
}

void TestUtility::ptzPad()
{
    QFETCH(int, radius);
    QFETCH(int, b);
    QFETCH(int, d);
    PTZ_PAD_POINTS pad{};
    GetPtzPadPoints(radius, &pad);
    // Eight points around the centre, starting upper left and running through top, upper right,
    // right, lower right, bottom, lower left and left. y grows downward, so the top is (0,
    // -radius).
    const int expected[8][2] = {{-b, -d}, {0, -radius}, {b, -d}, {radius, 0},
                                {b, d},   {0, radius},  {-b, d}, {-radius, 0}};
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(pad.pt[i].x, expected[i][0]);
        QCOMPARE(pad.pt[i].y, expected[i][1]);
    }
}

void TestUtility::ptzSectors()
{
    PTZ_PAD_POINTS pad{};
    GetPtzPadPoints(60, &pad);
    // Each sector is the centre (c, c) followed by three consecutive pad points moved by c.
    const int c = 70;
    struct Case {
        void (*fn)(int, PTZ_SECTOR *, const PTZ_PAD_POINTS &);
        int first;
    } cases[] = {{GetPtzUpSector, 0}, {GetPtzRightSector, 2}, {GetPtzDownSector, 4}, {GetPtzLeftSector, 6}};
    for (const Case &k : cases) {
        PTZ_SECTOR s{};
        k.fn(c, &s, pad);
        QCOMPARE(s.pt[0].x, c);
        QCOMPARE(s.pt[0].y, c);
        for (int i = 0; i < 3; ++i) {
            const PTZ_POINT &p = pad.pt[(k.first + i) % 8];
            QCOMPARE(s.pt[i + 1].x, p.x + c);
            QCOMPARE(s.pt[i + 1].y, p.y + c);
        }
    }
    // The up sector spans the upper left, top and upper right points.
    PTZ_SECTOR up{};
    GetPtzUpSector(c, &up, pad);
    // With radius 60, b = 40 and d = 44, so up.pt[1] is (-40 + 70, -44 + 70) = (30, 26). pt[2].y
    // is -60 + 70 = 10, and pt[3].x is 40 + 70 = 110.
    QCOMPARE(up.pt[1].x, 30);
    QCOMPARE(up.pt[1].y, 26);
    QCOMPARE(up.pt[2].y, 10);
    QCOMPARE(up.pt[3].x, 110);
}

void TestUtility::debugPrintIsBounded()
{
    g_debugLines.clear();
    // The handler is put back before any check, so a failing check returns with the normal handler
    // in place.
    const QtMessageHandler old = qInstallMessageHandler(CaptureDebug);
    const QByteArray longText(1000, 'z');
    const int r1 = DebugPrint("%s", longText.constData());
    const int r2 = DebugPrint("device %d stopped", 7);
    qInstallMessageHandler(old);
    QCOMPARE(r1, 0);
    QCOMPARE(r2, 0);
    QCOMPARE(g_debugLines.size(), 2);
    // A 1000-character text comes out as 255 characters. Each call gives exactly one line and
    // returns 0.
    QCOMPARE(g_debugLines.at(0), QString(255, QLatin1Char('z')));
    QCOMPARE(g_debugLines.at(1), QStringLiteral("device 7 stopped"));
}

void TestUtility::folderWriteFaults_data()
{
    // The folder asked about, below a temporary folder holding "folder/",
    // "file", "folder/inner" and the links "dangling" (to nothing),
    // "tofolder", "tofile" and "loop" (to itself): the system's reason
    // expected (empty: files can be made there).
    QTest::addColumn<QString>("folder");
    // Reasons are the system's own messages for the errno each case would give.
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder" << QString();
    QTest::newRow("a folder still to be made") << "folder/new/deeper" << QString();
    // A file, or any path through a file, gives ENOTDIR. "folder/inner" is a file, so the deeper
    // path fails the same way.
    QTest::newRow("a file in its place") << "file" << qt_error_string(ENOTDIR);
    QTest::newRow("a path through a file") << "file/below" << qt_error_string(ENOTDIR);
    QTest::newRow("a path through a file, deeper") << "folder/inner/x/y" << qt_error_string(ENOTDIR);
    // An empty folder name and a link to nothing give ENOENT, even with a path below them.
    QTest::newRow("no folder at all") << "" << qt_error_string(ENOENT);
    QTest::newRow("a link to nothing") << "dangling" << qt_error_string(ENOENT);
    QTest::newRow("a path under a link to nothing") << "dangling/new" << qt_error_string(ENOENT);
    QTest::newRow("a link to a folder") << "tofolder" << QString();
    QTest::newRow("a path under a link to a folder") << "tofolder/new" << QString();
    QTest::newRow("a link to a file") << "tofile" << qt_error_string(ENOTDIR);
    // "loop" points at itself, so the link and anything below it give ELOOP.
    QTest::newRow("a link loop") << "loop" << qt_error_string(ELOOP);
    QTest::newRow("a path under a link loop") << "loop/new" << qt_error_string(ELOOP);
}

void TestUtility::folderWriteFaults()
{
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder")));
    for (const char *name : {"file", "folder/inner"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QList<QPair<const char *, const char *>> links = {
        {"dangling", "nowhere"}, {"tofolder", "folder"}, {"tofile", "file"}, {"loop", "loop"}};
    for (const auto &link : links)
        QVERIFY(QFile::link(QLatin1String(link.second), dir.filePath(QLatin1String(link.first))));
    // Entries are compared before and after, because the check writes to the folder itself.
    const QStringList before = Entries(dir.path());
    QCOMPARE(FolderWriteFault(folder.isEmpty() ? QString() : dir.filePath(folder)), reason);
    // Tried for real, and nothing is left behind.
    QCOMPARE(Entries(dir.path()), before);
    // The verdict holds: a folder the check passes is made and written the
    // way the client makes its folders, and one it refuses is not.
    if (folder.isEmpty())
        return;
    const QString path = dir.filePath(folder);
    QFile file(path + QStringLiteral("/clip"));
    // The folder is made and a file "clip" written in it. Success must match an empty reason.
    const bool written = QDir().mkpath(path) && file.open(QIODevice::WriteOnly) && file.write("x", 1) == 1;
    QCOMPARE(written, reason.isEmpty());
}

void TestUtility::folderCheckLeavesOtherWritersAlone()
{
    // Another thread makes folders and writes into them while the same
    // folders are checked, round by round at the same moment: the check
    // never reports a fault for a folder another thread is making, and
    // never takes one away that another thread has made.
    QTemporaryDir dir;
    constexpr int kRounds = 400;
    std::atomic<int> arrived{0};
    // A two-party barrier. Each side adds 1 per round and waits for 2 * (round + 1) arrivals, so
    // round 0 waits for 2 and round 1 for 4, and both sides start each round together.
    const auto meet = [&arrived](int round) {
        arrived.fetch_add(1);
        while (arrived.load() < 2 * (round + 1))
            QThread::yieldCurrentThread();
    };
    // Each round has its own folder "<round>/rec", so rounds never share a folder.
    const auto folderOf = [&dir](int round) { return dir.filePath(QStringLiteral("%1/rec").arg(round)); };
    std::atomic<int> writerFaults{0};
    QThread *writer = QThread::create([&] {
        for (int i = 0; i < kRounds; ++i) {
            const QString folder = folderOf(i);
            meet(i);
            QFile clip(folder + QStringLiteral("/clip"));
            // The writer counts its own failures; the check may not make them fail.
            if (!QDir().mkpath(folder) || !clip.open(QIODevice::WriteOnly))
                ++writerFaults;
        }
    });
    writer->start();
    QStringList faults;
    for (int i = 0; i < kRounds; ++i) {
        const QString folder = folderOf(i);
        meet(i);
        const QString fault = FolderWriteFault(folder);
        if (!fault.isEmpty())
            faults << QStringLiteral("%1: %2").arg(i).arg(fault);
    }
    // The wait is bounded so a hung writer fails the test instead of blocking it.
    const bool ended = writer->wait(60000);
    if (ended)
        delete writer;
    QVERIFY(ended);
    // Only the first five faults are shown, to keep the failure message short.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 5).join(QStringLiteral("; "))));
    QCOMPARE(writerFaults.load(), 0);
}

QTEST_GUILESS_MAIN(TestUtility)
#include "tst_utility.moc"
