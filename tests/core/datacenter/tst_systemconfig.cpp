/*
 * Checks how the settings record is loaded from and saved to two INI files: a global file (called
 * G here) in the global folder and a user file (called U) in a user folder below it. Each test
 * builds a temporary Layout, may copy fixture files into it and edit raw keys through QSettings,
 * then calls LoadSystemConfig or SaveSystemConfig. Fields turns the record into a map from field
 * name to text, so a test can name one field and a whole-record comparison shows any stray change.
 * The kKeys table ties each stored key to its file and field. Password tests check the enciphered
 * stored form and which key was used, and cleanup calls SetPasswordKey after every test so that a
 * key set by one test does not carry into the next.
 */
#include "core/datacenter/SystemConfig.h"
#include "core/util/PasswordCipher.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every field of the record as text, by name, so that cases can name a field.
QMap<QString, QString> Fields(const SYSTEM_CONFIG &c)
{
    // Flags print as "true"/"false" and numbers in decimal, so the data tables can state expected
    // values as plain strings.
    auto b = [](bool v) { return QString::fromLatin1(v ? "true" : "false"); };
    auto n = [](int v) { return QString::number(v); };
    QMap<QString, QString> m;
    m["strLanguage"] = c.strLanguage;
    m["bAutoStart"] = b(c.bAutoStart);
    m["bAutoLogin"] = b(c.bAutoLogin);
    m["bStartRecordPlan"] = b(c.bStartRecordPlan);
    m["bRecoverPreview"] = b(c.bRecoverPreview);
    m["ddns.strServer"] = c.ddns.strServer;
    m["ddns.nPort"] = n(c.ddns.nPort);
    m["ddns.strUser"] = c.ddns.strUser;
    m["ddns.strPassword"] = c.ddns.strPassword;
    m["relay.strServer"] = c.relay.strServer;
    m["relay.nPort"] = n(c.relay.nPort);
    m["relay.strUser"] = c.relay.strUser;
    m["relay.strPassword"] = c.relay.strPassword;
    m["relay.nType"] = n(c.relay.nType);
    m["alarm.bSound"] = b(c.alarm.bSound);
    m["alarm.strSoundFile"] = c.alarm.strSoundFile;
    m["alarm.bPopDialog"] = b(c.alarm.bPopDialog);
    m["alarm.bPopEmap"] = b(c.alarm.bPopEmap);
    m["alarm.nWindowsCount"] = n(c.alarm.nWindowsCount);
    m["alarm.bAcceptAll"] = b(c.alarm.bAcceptAll);
    m["timeCheck.nDayMask"] = n(c.timeCheck.nDayMask);
    // An invalid time prints as "invalid", so a case can expect a check time that was absent or
    // could not be read. A valid time prints to the second.
    m["timeCheck.tmCheckTime"] = c.timeCheck.tmCheckTime.isValid()
                                     ? c.timeCheck.tmCheckTime.toString("HH:mm:ss")
                                     : QString("invalid");
    m["storage.strPicturePath"] = c.storage.strPicturePath;
    m["storage.strHandleRecordPath"] = c.storage.strHandleRecordPath;
    m["storage.strRemoteRecordPath"] = c.storage.strRemoteRecordPath;
    m["storage.strBackupRecordPath"] = c.storage.strBackupRecordPath;
    m["storage.nMiniLimitSpace"] = n(c.storage.nMiniLimitSpace);
    m["storage.nHandlePackInterval"] = n(c.storage.nHandlePackInterval);
    m["storage.nCapture"] = n(c.storage.nCapture);
    m["storage.nRecordType"] = n(c.storage.nRecordType);
    m["storage.bCover"] = b(c.storage.bCover);
    m["storage.nTimePackInterval"] = n(c.storage.nTimePackInterval);
    m["storage.bTimeCover"] = b(c.storage.bTimeCover);
    m["logSave.nAlarmLogSaveTime"] = n(c.logSave.nAlarmLogSaveTime);
    m["logSave.nSystemLogSaveTime"] = n(c.logSave.nSystemLogSaveTime);
    return m;
}

// The keys of both files and the field each one fills.
struct KeyField {
    // Only "G" selects Layout::globalFile. saveWritesEveryKeyAndReadsBack sends any other value to
    // the user file.
    const char *file; // "G" or "U"
    const char *key;
    const char *field;
};

// Keys are spelled exactly as stored, because they are looked up by QSettings key. Zelk/type and
// Storyage/Capture are not in this table and are checked on their own after a save.
const KeyField kKeys[] = {
    {"G", "Login/AutoStart", "bAutoStart"},
    {"G", "Login/AutoLogin", "bAutoLogin"},
    {"G", "Storyage/RecordType", "storage.nRecordType"},
    {"G", "Basic/Language", "strLanguage"},
    {"G", "DDNS/ServerIP", "ddns.strServer"},
    {"G", "DDNS/ServerPort", "ddns.nPort"},
    {"G", "DDNS/LoginName", "ddns.strUser"},
    {"G", "DDNS/LoginPwd", "ddns.strPassword"},
    {"G", "Zelk/ServerIP", "relay.strServer"},
    {"G", "Zelk/ServerPort", "relay.nPort"},
    {"G", "Zelk/LoginName", "relay.strUser"},
    {"G", "Zelk/LoginPwd", "relay.strPassword"},
    {"U", "Basic/StartRecordPlan", "bStartRecordPlan"},
    {"U", "Basic/RecoverPreview", "bRecoverPreview"},
    {"U", "Alarm/Sound", "alarm.bSound"},
    {"U", "Alarm/SoundFile", "alarm.strSoundFile"},
    {"U", "Alarm/PopDialog", "alarm.bPopDialog"},
    {"U", "Alarm/WindowsCount", "alarm.nWindowsCount"},
    {"U", "Alarm/AcceptAll", "alarm.bAcceptAll"},
    {"U", "Alarm/PopEmap", "alarm.bPopEmap"},
    {"U", "Time/isCheck", "timeCheck.nDayMask"},
    {"U", "Time/CheckTime", "timeCheck.tmCheckTime"},
    {"U", "Storage/PicturePath", "storage.strPicturePath"},
    {"U", "Storage/PicBMP", "storage.nCapture"},
    {"U", "Storage/HandleRecordPath", "storage.strHandleRecordPath"},
    {"U", "Storage/RemoteRecordPath", "storage.strRemoteRecordPath"},
    {"U", "Storage/BackupRecordPath", "storage.strBackupRecordPath"},
    {"U", "Storage/MiniLimitSpace", "storage.nMiniLimitSpace"},
    {"U", "Storage/HandlePackInterval", "storage.nHandlePackInterval"},
    {"U", "Storage/isCover", "storage.bCover"},
    {"U", "Storage/isTimeCover", "storage.bTimeCover"},
    {"U", "Storage/TimePackInterval", "storage.nTimePackInterval"},
    {"U", "Others/AlarmLogSaveTime", "logSave.nAlarmLogSaveTime"},
    {"U", "Others/SystemLogSaveTime", "logSave.nSystemLogSaveTime"},
};

QString FixtureDir()
{
    // OVX_TEST_DATA_DIR is set at build time. The fixtures sit in the global and user subfolders
    // of this folder.
    return QString(OVX_TEST_DATA_DIR) + "/datacenter/config";
}

bool CopyFile(const QString &from, const QString &to)
{
    // QFile::copy fails when the target already exists, so an earlier copy is removed first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    // The copy keeps the source's permissions. A read-only fixture would then block the tests that
    // write keys into the copy, so the owner gets read and write.
    return QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// Reads one key of an INI file as raw text.
QString RawValue(const QString &path, const QString &key)
{
    QSettings s(path, QSettings::IniFormat);
    // With the UTF-8 codec, non-ASCII text compares as written. A key that is absent gives an
    // empty string.
    s.setIniCodec("UTF-8");
    return s.value(key).toString();
}

void SetRawValue(const QString &path, const QString &key, const QString &value)
{
    QSettings s(path, QSettings::IniFormat);
    s.setIniCodec("UTF-8");
    // The value reaches the file when s is destroyed at return, which is before the caller loads.
    s.setValue(key, value);
}

// A layout with file G's folder and a user's folder below it.
struct Layout {
    // tmp is declared first, so it exists before the constructor body takes paths from it, and the
    // folder goes away together with the Layout.
    QTemporaryDir tmp;
    QString global;
    QString user;
    Layout()
    {
        global = tmp.filePath("User");
        user = global + "/alice";
        // Creates both folders but no files, so a load without copyFixtures finds no Config.ini in
        // either.
        QDir().mkpath(user);
    }
    QString globalFile() const { return global + "/Config.ini"; }
    QString userFile() const { return user + "/Config.ini"; }
    bool copyFixtures() const
    {
        return CopyFile(FixtureDir() + "/global/Config.ini", globalFile())
               && CopyFile(FixtureDir() + "/user/Config.ini", userFile());
    }
};

} // namespace

class TestSystemConfig : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function. Tests such as passwordKeySetting change the process-wide
    // password key.
    void cleanup() { SetPasswordKey(QByteArray()); }

    void defaultsWhenFilesAreMissing();
    void missingGlobalFolderSkipsFileG();
    void fixtureKeys_data();
    void fixtureKeys();
    void saveWritesEveryKeyAndReadsBack();
    void brokenValueFallsBackForThatKeyOnly_data();
    void brokenValueFallsBackForThatKeyOnly();
    void readingRules_data();
    void readingRules();
    void captureOfFileGIsReplacedByFileU();
    void secretsAreStoredEnciphered();
    void passwordKeySetting();
    void saveReportsFailure();
    void storedSecretForms_data();
    void storedSecretForms();
};

void TestSystemConfig::defaultsWhenFilesAreMissing()
{
    Layout l;
    SYSTEM_CONFIG c;
    QVERIFY(LoadSystemConfig(&c, l.global, l.user));

    SYSTEM_CONFIG expected;
    // Default storage paths are subfolders of the cleaned user path, so the expected values use
    // cleanPath as well.
    const QString base = QDir::cleanPath(l.user);
    expected.storage.strPicturePath = base + "/Picture";
    expected.storage.strHandleRecordPath = base + "/ManualRecord";
    expected.storage.strRemoteRecordPath = base + "/DeviceRecord";
    expected.storage.strBackupRecordPath = base + "/BackRecord";
    // A load with no files sets these, and every other field equals a freshly constructed record.
    expected.logSave.nAlarmLogSaveTime = 10;
    expected.logSave.nSystemLogSaveTime = 10;
    expected.timeCheck.tmCheckTime = QTime(); // absent: never matches
    QCOMPARE(Fields(c), Fields(expected));

    // Constructor defaults of the record itself.
    SYSTEM_CONFIG fresh;
    QCOMPARE(fresh.strLanguage, QString("English"));
    QCOMPARE(fresh.ddns.nPort, 15000);
    QCOMPARE(fresh.ddns.strUser, QString(ADMIN_USER_NAME));
    QCOMPARE(fresh.ddns.strPassword, QString("580297"));
    QCOMPARE(fresh.relay.nPort, 8000);
    QCOMPARE(fresh.relay.nType, 3);
    QCOMPARE(fresh.storage.nMiniLimitSpace, 1);
    QCOMPARE(fresh.storage.nTimePackInterval, 15);
    QCOMPARE(fresh.timeCheck.tmCheckTime, QTime(0, 0, 0));
    // Only checked for being non-empty; the default server values are not fixed here.
    QVERIFY(!fresh.ddns.strServer.isEmpty());
    QVERIFY(!fresh.relay.strServer.isEmpty());
}

void TestSystemConfig::missingGlobalFolderSkipsFileG()
{
    QTemporaryDir tmp;
    // This folder is never created. The user folder is made elsewhere, not below it.
    const QString global = tmp.filePath("NoSuchUser");
    const QString user = tmp.filePath("alice");
    QDir().mkpath(user);
    QVERIFY(CopyFile(FixtureDir() + "/user/Config.ini", user + "/Config.ini"));

    SYSTEM_CONFIG c;
    c.bAutoLogin = true; // file G would set it; without G it stays
    QVERIFY(LoadSystemConfig(&c, global, user));
    QCOMPARE(c.bAutoLogin, true);
    QCOMPARE(c.strLanguage, QString("English"));
    QCOMPARE(c.alarm.nWindowsCount, 4); // file U is read all the same

    c.alarm.nWindowsCount = 9;
    // Save reports failure because G could not be written. It still writes U, as the raw read
    // below shows, and it does not create the global folder.
    QVERIFY(!SaveSystemConfig(c, global, user)); // file G was not written
    QVERIFY(!QDir(global).exists());
    QCOMPARE(RawValue(user + "/Config.ini", "Alarm/WindowsCount"), QString("9"));
}

void TestSystemConfig::fixtureKeys_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Basic/Language") << "strLanguage" << "Deutsch";
    QTest::newRow("Login/AutoStart") << "bAutoStart" << "true";
    QTest::newRow("Login/AutoLogin") << "bAutoLogin" << "true";
    QTest::newRow("Storyage/RecordType") << "storage.nRecordType" << "2";
    QTest::newRow("DDNS/ServerIP") << "ddns.strServer" << "ddns.local.test";
    QTest::newRow("DDNS/ServerPort") << "ddns.nPort" << "16000";
    QTest::newRow("DDNS/LoginName") << "ddns.strUser" << "ddnsuser";
    QTest::newRow("DDNS/LoginPwd in clear") << "ddns.strPassword" << "clear-ddns";
    QTest::newRow("Zelk/ServerIP") << "relay.strServer" << "10.1.2.3";
    QTest::newRow("Zelk/ServerPort") << "relay.nPort" << "8100";
    QTest::newRow("Zelk/LoginName") << "relay.strUser" << "relayuser";
    QTest::newRow("Zelk/LoginPwd in clear") << "relay.strPassword" << "clear-relay";
    // The load leaves relay.nType alone, so the constructor's 3 stands whatever G holds.
    QTest::newRow("Zelk/type is never read") << "relay.nType" << "3";
    QTest::newRow("Basic/StartRecordPlan") << "bStartRecordPlan" << "true";
    QTest::newRow("Basic/RecoverPreview") << "bRecoverPreview" << "true";
    QTest::newRow("Alarm/Sound") << "alarm.bSound" << "true";
    // A path with a comma, a semicolon and spaces must come back whole and not be split into a
    // list.
    QTest::newRow("Alarm/SoundFile") << "alarm.strSoundFile" << "/home/op/sounds/alarm, loud; long.wav";
    QTest::newRow("Alarm/PopDialog") << "alarm.bPopDialog" << "true";
    QTest::newRow("Alarm/WindowsCount") << "alarm.nWindowsCount" << "4";
    QTest::newRow("Alarm/AcceptAll") << "alarm.bAcceptAll" << "true";
    QTest::newRow("Alarm/PopEmap") << "alarm.bPopEmap" << "true";
    QTest::newRow("Time/isCheck") << "timeCheck.nDayMask" << "5";
    QTest::newRow("Time/CheckTime") << "timeCheck.tmCheckTime" << "03:04:05";
    QTest::newRow("Storage/PicturePath") << "storage.strPicturePath" << "/data/pictures";
    // G's Storyage/Capture and U's Storage/PicBMP both hold a capture value, and U's value ends up
    // in the field.
    QTest::newRow("Storage/PicBMP over Storyage/Capture") << "storage.nCapture" << "1";
    QTest::newRow("Storage/HandleRecordPath") << "storage.strHandleRecordPath" << "/data/manual";
    QTest::newRow("Storage/RemoteRecordPath") << "storage.strRemoteRecordPath" << "/data/device";
    QTest::newRow("Storage/BackupRecordPath") << "storage.strBackupRecordPath" << "/data/backup";
    QTest::newRow("Storage/MiniLimitSpace") << "storage.nMiniLimitSpace" << "7";
    QTest::newRow("Storage/HandlePackInterval") << "storage.nHandlePackInterval" << "20";
    QTest::newRow("Storage/isCover") << "storage.bCover" << "true";
    QTest::newRow("Storage/isTimeCover") << "storage.bTimeCover" << "true";
    QTest::newRow("Storage/TimePackInterval") << "storage.nTimePackInterval" << "30";
    QTest::newRow("Others/AlarmLogSaveTime") << "logSave.nAlarmLogSaveTime" << "3";
    QTest::newRow("Others/SystemLogSaveTime") << "logSave.nSystemLogSaveTime" << "4";
}

void TestSystemConfig::fixtureKeys()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);
    Layout l;
    QVERIFY(l.copyFixtures());
    SYSTEM_CONFIG c;
    QVERIFY(LoadSystemConfig(&c, l.global, l.user));
    const QMap<QString, QString> fields = Fields(c);
    // If a row names a field that does not exist, this fails clearly, because value() would
    // otherwise return an empty string that could look like a real result.
    QVERIFY2(fields.contains(field), qPrintable(field));
    QCOMPARE(fields.value(field), expected);
}

void TestSystemConfig::saveWritesEveryKeyAndReadsBack()
{
    Layout l;
    SYSTEM_CONFIG c;
    // Every field gets a value different from its default. The texts include commas, semicolons,
    // equals signs, quotes and non-ASCII characters, which INI quoting and encoding must survive.
    c.strLanguage = QString::fromUtf8("Français");
    c.bAutoStart = true;
    c.bAutoLogin = true;
    c.bStartRecordPlan = true;
    c.bRecoverPreview = true;
    c.ddns.strServer = "ddns.a,b;c.test";
    c.ddns.nPort = 15555;
    c.ddns.strUser = QString::fromUtf8("ünïcode user");
    c.ddns.strPassword = "p;a,s=s \"q\"";
    c.relay.strServer = "relay;host";
    c.relay.nPort = 8123;
    c.relay.strUser = "r,u";
    c.relay.strPassword = QString::fromUtf8("密码, secret");
    c.relay.nType = 3;
    c.alarm.bSound = true;
    c.alarm.strSoundFile = QString::fromUtf8("/snd/a, b; c ü.wav");
    c.alarm.bPopDialog = true;
    c.alarm.bPopEmap = true;
    c.alarm.nWindowsCount = 9;
    c.alarm.bAcceptAll = true;
    c.timeCheck.nDayMask = 0xFF;
    c.timeCheck.tmCheckTime = QTime(23, 59, 58);
    c.storage.strPicturePath = "/p,1;2";
    c.storage.strHandleRecordPath = "/h";
    c.storage.strRemoteRecordPath = "/r";
    c.storage.strBackupRecordPath = "/b";
    c.storage.nMiniLimitSpace = 5;
    c.storage.nHandlePackInterval = 45;
    c.storage.nCapture = 1;
    c.storage.nRecordType = 2;
    c.storage.bCover = true;
    c.storage.nTimePackInterval = 60;
    c.storage.bTimeCover = true;
    c.logSave.nAlarmLogSaveTime = 30;
    c.logSave.nSystemLogSaveTime = 31;

    QVERIFY(SaveSystemConfig(c, l.global, l.user));

    // Every key of the table is in its file.
    for (const KeyField &k : kKeys) {
        // Checks each key against the file that kKeys names, so a key written to the wrong file
        // fails here.
        const QString path = QString(k.file) == "G" ? l.globalFile() : l.userFile();
        QSettings s(path, QSettings::IniFormat);
        QVERIFY2(s.contains(k.key), k.key);
    }
    // Written to G even though no field of their own fills them.
    QVERIFY(QSettings(l.globalFile(), QSettings::IniFormat).contains("Zelk/type"));
    QVERIFY(QSettings(l.globalFile(), QSettings::IniFormat).contains("Storyage/Capture"));

    // The file is UTF-8 text.
    QFile g(l.globalFile());
    QVERIFY(g.open(QIODevice::ReadOnly));
    // The raw bytes contain the UTF-8 encoding of the word, which an escaped form of the text
    // would not.
    QVERIFY(g.readAll().contains(QString::fromUtf8("Français").toUtf8()));

    SYSTEM_CONFIG back;
    QVERIFY(LoadSystemConfig(&back, l.global, l.user));
    // A full round trip: every field, including the check time to the second, reads back as saved.
    QCOMPARE(Fields(back), Fields(c));
}

void TestSystemConfig::brokenValueFallsBackForThatKeyOnly_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // Flags, numbers and times that cannot be read count as absent.
    QTest::newRow("G flag") << "G" << "Login/AutoLogin" << "maybe" << "bAutoLogin" << "false";
    QTest::newRow("G number") << "G" << "Storyage/RecordType" << "two" << "storage.nRecordType" << "0";
    QTest::newRow("G DDNS port") << "G" << "DDNS/ServerPort" << "16x" << "ddns.nPort" << "15000";
    // 70000 is outside the port range and falls back to 15000, the constructor default, just like
    // text that is not a number.
    QTest::newRow("G DDNS port out of range") << "G" << "DDNS/ServerPort" << "70000" << "ddns.nPort" << "15000";
    QTest::newRow("G relay port") << "G" << "Zelk/ServerPort" << "" << "relay.nPort" << "8000";
    QTest::newRow("G empty language") << "G" << "Basic/Language" << "" << "strLanguage" << "English";
    QTest::newRow("U flag") << "U" << "Alarm/PopEmap" << "yes please" << "alarm.bPopEmap" << "false";
    // Neither "4.5" nor "-3" is taken. The field gets the value an absent key gives, not the
    // fixture's 4.
    QTest::newRow("U count") << "U" << "Alarm/WindowsCount" << "4.5" << "alarm.nWindowsCount" << "0";
    QTest::newRow("U negative count") << "U" << "Alarm/WindowsCount" << "-3" << "alarm.nWindowsCount" << "0";
    QTest::newRow("U day mask") << "U" << "Time/isCheck" << "every day" << "timeCheck.nDayMask" << "0";
    QTest::newRow("U time") << "U" << "Time/CheckTime" << "25:61:00" << "timeCheck.tmCheckTime" << "invalid";
    // Unreadable space falls back to 1, the same floor that a stored 0 gets in readingRules.
    QTest::newRow("U space") << "U" << "Storage/MiniLimitSpace" << "lots" << "storage.nMiniLimitSpace" << "1";
    QTest::newRow("U pack interval") << "U" << "Storage/TimePackInterval" << "?" << "storage.nTimePackInterval" << "15";
    // Exponent notation is not taken as an integer, so the default of 10 days applies.
    QTest::newRow("U log days") << "U" << "Others/SystemLogSaveTime" << "1e3" << "logSave.nSystemLogSaveTime" << "10";
}

void TestSystemConfig::brokenValueFallsBackForThatKeyOnly()
{
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    Layout good;
    QVERIFY(good.copyFixtures());
    SYSTEM_CONFIG reference;
    // The reference comes from an untouched copy of the fixtures. The broken copy should differ
    // from it in the named field only.
    QVERIFY(LoadSystemConfig(&reference, good.global, good.user));

    Layout l;
    QVERIFY(l.copyFixtures());
    SetRawValue(file == "G" ? l.globalFile() : l.userFile(), key, value);
    SYSTEM_CONFIG c;
    QVERIFY(LoadSystemConfig(&c, l.global, l.user));

    QMap<QString, QString> want = Fields(reference);
    QVERIFY(want.contains(field));
    want[field] = expected;
    // Comparing the whole map shows that one broken key changes no other field.
    QCOMPARE(Fields(c), want);
}

void TestSystemConfig::readingRules_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("assignments"); // key=value, empty value removes the key
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // Removing the server key keeps the default server. The next row shows that the port is
    // ignored then too, even with 17000 stored.
    QTest::newRow("empty DDNS server keeps server")
        << "G" << QStringList{"DDNS/ServerIP=", "DDNS/ServerPort=17000"} << "ddns.strServer" << DEFAULT_DDNS_SERVER;
    QTest::newRow("empty DDNS server keeps port")
        << "G" << QStringList{"DDNS/ServerIP=", "DDNS/ServerPort=17000"} << "ddns.nPort" << "15000";
    QTest::newRow("empty relay server keeps port")
        << "G" << QStringList{"Zelk/ServerIP=", "Zelk/ServerPort=9000"} << "relay.nPort" << "8000";
    // With no stored password, the constructor's password stays.
    QTest::newRow("empty DDNS password keeps default")
        << "G" << QStringList{"DDNS/LoginPwd="} << "ddns.strPassword" << "580297";
    // <user> is replaced with the cleaned user path before comparing, because the temporary path
    // is only known at run time.
    QTest::newRow("missing picture path") << "U" << QStringList{"Storage/PicturePath="} << "storage.strPicturePath"
                                          << "<user>/Picture";
    QTest::newRow("missing manual record path")
        << "U" << QStringList{"Storage/HandleRecordPath="} << "storage.strHandleRecordPath" << "<user>/ManualRecord";
    // Both 0 and absent give 10 days, while a stored 3 stays.
    QTest::newRow("alarm log 0 gives 10") << "U" << QStringList{"Others/AlarmLogSaveTime=0"}
                                          << "logSave.nAlarmLogSaveTime" << "10";
    QTest::newRow("alarm log absent gives 10")
        << "U" << QStringList{"Others/AlarmLogSaveTime="} << "logSave.nAlarmLogSaveTime" << "10";
    QTest::newRow("alarm log 3 stays") << "U" << QStringList{"Others/AlarmLogSaveTime=3"}
                                       << "logSave.nAlarmLogSaveTime" << "3";
    QTest::newRow("space 0 gives 1") << "U" << QStringList{"Storage/MiniLimitSpace=0"} << "storage.nMiniLimitSpace"
                                     << "1";
    // Absent gives 15 but a stored 0 stays 0. This differs from MiniLimitSpace, where 0 becomes 1.
    QTest::newRow("pack interval absent gives 15")
        << "U" << QStringList{"Storage/TimePackInterval="} << "storage.nTimePackInterval" << "15";
    QTest::newRow("pack interval 0 stays 0")
        << "U" << QStringList{"Storage/TimePackInterval=0"} << "storage.nTimePackInterval" << "0";
    QTest::newRow("U flag absent gives false") << "U" << QStringList{"Alarm/Sound="} << "alarm.bSound" << "false";
    QTest::newRow("check time absent is invalid")
        << "U" << QStringList{"Time/CheckTime="} << "timeCheck.tmCheckTime" << "invalid";
}

void TestSystemConfig::readingRules()
{
    QFETCH(QString, file);
    QFETCH(QStringList, assignments);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    Layout l;
    QVERIFY(l.copyFixtures());
    {
        QSettings s(file == "G" ? l.globalFile() : l.userFile(), QSettings::IniFormat);
        for (const QString &a : assignments) {
            // section splits at the first '=', so a value may hold further '=' characters.
            const QString key = a.section('=', 0, 0);
            const QString value = a.section('=', 1);
            // An empty value removes the key instead of storing an empty string. This is how rows
            // express an absent key.
            if (value.isEmpty())
                s.remove(key);
            else
                s.setValue(key, value);
        }
    }
    SYSTEM_CONFIG c;
    QVERIFY(LoadSystemConfig(&c, l.global, l.user));
    expected.replace("<user>", QDir::cleanPath(l.user));
    QCOMPARE(Fields(c).value(field), expected);
}

void TestSystemConfig::captureOfFileGIsReplacedByFileU()
{
    Layout l;
    QVERIFY(l.copyFixtures());
    {
        QSettings u(l.userFile(), QSettings::IniFormat);
        u.remove("Storage/PicBMP");
    }
    SYSTEM_CONFIG c;
    QVERIFY(LoadSystemConfig(&c, l.global, l.user));
    QCOMPARE(c.storage.nCapture, 0); // G says 1, U has nothing: 0

    QVERIFY(SaveSystemConfig(c, l.global, l.user));
    // Save writes the one capture value under both keys, so G's old 1 is replaced.
    QCOMPARE(RawValue(l.globalFile(), "Storyage/Capture"), QString("0"));
    QCOMPARE(RawValue(l.userFile(), "Storage/PicBMP"), QString("0"));

    // Keys that are not part of the record stay in file G.
    QCOMPARE(RawValue(l.globalFile(), "Basic/Title"), QString("Central Client"));
    // The fixture's G carries login keys outside the record, and the save keeps them.
    QCOMPARE(RawValue(l.globalFile(), "Login/User"), QString("admin"));
}

void TestSystemConfig::secretsAreStoredEnciphered()
{
    Layout l;
    QVERIFY(l.copyFixtures());
    SYSTEM_CONFIG c;
    QVERIFY(LoadSystemConfig(&c, l.global, l.user));
    // The fixture stores this password in clear, and the load accepts the clear form.
    QCOMPARE(c.ddns.strPassword, QString("clear-ddns"));

    QVERIFY(SaveSystemConfig(c, l.global, l.user));
    QFile g(l.globalFile());
    QVERIFY(g.open(QIODevice::ReadOnly));
    const QByteArray text = g.readAll();
    // After a save, neither clear password appears anywhere in G's bytes.
    QVERIFY(!text.contains("clear-ddns"));
    QVERIFY(!text.contains("clear-relay"));
    const QString stored = RawValue(l.globalFile(), "DDNS/LoginPwd");
    // The enciphered form starts with ENC(, and DecodeStoredSecret turns it back into the clear
    // text.
    QVERIFY(stored.startsWith("ENC("));
    QCOMPARE(DecodeStoredSecret(stored), QString("clear-ddns"));

    SYSTEM_CONFIG back;
    QVERIFY(LoadSystemConfig(&back, l.global, l.user));
    QCOMPARE(back.ddns.strPassword, QString("clear-ddns"));
    QCOMPARE(back.relay.strPassword, QString("clear-relay"));
}

void TestSystemConfig::passwordKeySetting()
{
    Layout l;
    QVERIFY(l.copyFixtures());
    // The built-in key's bytes, kept for comparing against PasswordKey later.
    const QByteArray builtIn(reinterpret_cast<const char *>(PASSWORD_KEY), sizeof PASSWORD_KEY);

    // Absent: the built-in key.
    QVERIFY(!ApplyPasswordKeySetting(l.global));
    // With no key setting in G, ApplyPasswordKeySetting returns false and the built-in key is in
    // use.
    QCOMPARE(PasswordKey(), builtIn);
    QString withBuiltIn;
    // The built-in key's stored text for this secret, kept to show later that the file's key gave
    // a different one.
    QVERIFY(EncodeStoredSecret("s3cret", &withBuiltIn));

    // A key of the file is used for saving and reading.
    SetRawValue(l.globalFile(), PASSWORD_KEY_SETTING, "00112233445566778899aabb");
    SYSTEM_CONFIG c;
    // The load applies G's key setting. The hex text becomes bytes, and QByteArray::fromHex
    // accepts either letter case, so the comparison below uses upper case.
    QVERIFY(LoadSystemConfig(&c, l.global, l.user));
    QCOMPARE(PasswordKey(), QByteArray::fromHex("00112233445566778899AABB"));
    c.ddns.strPassword = "s3cret";
    QVERIFY(SaveSystemConfig(c, l.global, l.user));
    const QString stored = RawValue(l.globalFile(), "DDNS/LoginPwd");
    // A different stored text for the same secret shows that the save used the file's key and not
    // the built-in one.
    QVERIFY(stored != withBuiltIn);
    SYSTEM_CONFIG back;
    QVERIFY(LoadSystemConfig(&back, l.global, l.user));
    QCOMPARE(back.ddns.strPassword, QString("s3cret"));
    // Saving leaves the setting as it was.
    QCOMPARE(RawValue(l.globalFile(), PASSWORD_KEY_SETTING), QString("00112233445566778899aabb"));

    // Unreadable settings give the built-in key.
    const QString tooLong(2 * 57, QChar('A')); // 57 bytes
    // Covers non-hex text, an odd digit count, an empty value, a bad hex digit and 57 bytes. Each
    // round first sets another key, so the built-in key has to be restored, not just left in
    // place.
    for (const QString &bad : {QString("xyz"), QString("123"), QString(), QString("0G"), tooLong}) {
        SetPasswordKey("other");
        SetRawValue(l.globalFile(), PASSWORD_KEY_SETTING, bad);
        QVERIFY(!ApplyPasswordKeySetting(l.global));
        QCOMPARE(PasswordKey(), builtIn);
    }
}

void TestSystemConfig::saveReportsFailure()
{
    QTemporaryDir tmp;
    const QString global = tmp.filePath("User");
    QDir().mkpath(global);
    // The user's folder lies below a plain file: it cannot be created.
    QFile blocker(tmp.filePath("User/blocker"));
    // A plain file named blocker takes the place where a folder is needed, so the user folder
    // below it cannot be made.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SYSTEM_CONFIG c;
    QVERIFY(!SaveSystemConfig(c, global, tmp.filePath("User/blocker/alice")));
    // An empty user path also makes the save fail.
    QVERIFY(!SaveSystemConfig(c, global, QString()));

    // A secret too long for the cipher is not written, and saving says so.
    Layout l;
    QVERIFY(l.copyFixtures());
    // One character past PASSWORD_MAX_LENGTH, so enciphering this password fails.
    c.ddns.strPassword = QString(PASSWORD_MAX_LENGTH + 1, QChar('x'));
    QVERIFY(!SaveSystemConfig(c, l.global, l.user));
    // The earlier stored value stays in the file, and nothing shorter or empty replaces it.
    QCOMPARE(RawValue(l.globalFile(), "DDNS/LoginPwd"), QString("clear-ddns"));
    QCOMPARE(RawValue(l.globalFile(), "Basic/Language"), QString("English")); // the rest is written
}

void TestSystemConfig::storedSecretForms_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QString enciphered;
    // Produced by the encoder at run time and not written out by hand, so this row follows
    // whatever key the encoder uses.
    EncodeStoredSecret("abc", &enciphered);
    QTest::newRow("enciphered") << enciphered << "abc";
    QTest::newRow("clear") << "580297" << "580297";
    QTest::newRow("clear hex-looking") << "0123456789ABCDEF" << "0123456789ABCDEF";
    // A marker with bad hex, an odd length or no closing part is not decoded. The text comes back
    // unchanged, as for a clear password.
    QTest::newRow("marker with garbage") << "ENC(zz)" << "ENC(zz)";
    QTest::newRow("marker with odd length") << "ENC(ABC)" << "ENC(ABC)";
    QTest::newRow("marker unterminated") << "ENC(" << "ENC(";
    QTest::newRow("empty") << "" << "";
}

void TestSystemConfig::storedSecretForms()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(DecodeStoredSecret(stored), expected);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSystemConfig)
#include "tst_systemconfig.moc"
