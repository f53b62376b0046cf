/*
 * Loads and saves the program settings held in two INI files of the same name: a shared one in the
 * global folder (log-in, language, DDNS and relay servers) and one in the user's data folder
 * (alarm, time check, storage paths, log retention). Every open of either file happens under one
 * recursive lock, which ApplyPasswordKeySetting also takes, so LoadSystemConfig can set the cipher
 * key from the global file before reading the enciphered passwords in it. Readers fall back to a
 * per-key value when a key is missing or unreadable. Passwords are wrapped as "ENC(...)" by
 * EncodeStoredSecret and unwrapped by DecodeStoredSecret.
 */
#include "core/datacenter/SystemConfig.h"

#include "core/util/PasswordCipher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <climits>
#include <cstring>

// The server, port and user here remain whenever the global file leaves their keys empty or
// missing, because ReadGlobalFile takes only non-empty values for them.
DDNS_CONFIG::DDNS_CONFIG()
    : strServer(QString::fromLatin1(DEFAULT_DDNS_SERVER))
    , nPort(15000)
    , strUser(QString::fromLatin1(ADMIN_USER_NAME))
    , strPassword(QStringLiteral("580297"))
{
}

RELAY_CONFIG::RELAY_CONFIG()
    : strServer(QString::fromLatin1(DEFAULT_RELAY_SERVER))
    , nPort(8000)
    , nType(3)
{
}

ALARM_CONFIG::ALARM_CONFIG()
    : bSound(false)
    , bPopDialog(false)
    , bPopEmap(false)
    , nWindowsCount(0)
    , bAcceptAll(false)
{
}

TIME_CHECK_CONFIG::TIME_CHECK_CONFIG()
    : nDayMask(0)
    , tmCheckTime(0, 0, 0)
{
}

STORAGE_CONFIG::STORAGE_CONFIG()
    : nMiniLimitSpace(1)
    , nHandlePackInterval(0)
    , nCapture(0)
    , nRecordType(0)
    , bCover(false)
    , nTimePackInterval(15)
    , bTimeCover(false)
{
}

LOG_SAVE_CONFIG::LOG_SAVE_CONFIG()
    : nAlarmLogSaveTime(0)
    , nSystemLogSaveTime(0)
{
}

// These defaults stay when LoadSystemConfig skips a missing global folder, and an empty or missing
// Language key keeps "English".
SYSTEM_CONFIG::SYSTEM_CONFIG()
    : strLanguage(QStringLiteral("English"))
    , bAutoStart(false)
    , bAutoLogin(false)
    , bStartRecordPlan(false)
    , bRecoverPreview(false)
{
}

namespace {

const char kSecretPrefix[] = "ENC(";
const char kSecretSuffix[] = ")";

// Largest value of an unsigned "Time/isCheck": weekdays 1-7 and bit 0.
constexpr int kDayMaskBits = 0xFF;

// The default when "Storage/TimePackInterval" is missing or unreadable.
constexpr int kDefaultTimePackInterval = 15;
// Log retention in days when the value is 0 or missing.
constexpr int kDefaultLogSaveDays = 10;

// Held while any Config.ini is open; recursive because loading applies the
// password key setting of the same file.
QRecursiveMutex &ConfigFileLock()
{
    // A function-local static is built once on first use, and in C++11 and later that first
    // construction is safe across threads.
    static QRecursiveMutex lock;
    return lock;
}

void OpenIni(QSettings &s)
{
    // Sets UTF-8 so that non-ASCII texts, such as folder paths, are read and written in that
    // encoding.
    s.setIniCodec("UTF-8");
}

QString IniPath(const QString &dir)
{
    return QDir(dir).filePath(QString::fromLatin1(CONFIG_FILE_NAME));
}

// A text value. An older file may hold an unquoted text with commas, which
// the INI reader splits into a list: it is joined back.
bool ReadText(const QSettings &s, const char *key, QString *out)
{
    const QVariant v = s.value(QLatin1String(key));
    if (!v.isValid())
        return false;
    // For example, an unquoted a,b reads as the list ("a", "b") and is returned as "a,b".
    if (v.type() == QVariant::StringList)
        *out = v.toStringList().join(QLatin1Char(','));
    else
        *out = v.toString();
    return true;
}

// A whole number within [minValue, maxValue]; false when missing or unreadable.
bool ReadInt(const QSettings &s, const char *key, int minValue, int maxValue, int *out)
{
    QString text;
    if (!ReadText(s, key, &text))
        return false;
    bool ok = false;
    // Parsing as 64-bit lets values past the int range fail the bounds check instead of wrapping:
    // "99999999999" is rejected and the caller's value stays.
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok || n < minValue || n > maxValue)
        return false;
    *out = static_cast<int>(n);
    return true;
}

// A flag written as true/false (or 1/0); false when missing or unreadable.
bool ReadBool(const QSettings &s, const char *key, bool *out)
{
    QString text;
    if (!ReadText(s, key, &text))
        return false;
    // Case is ignored, so "TRUE" counts as true; any other word, such as "yes", is unreadable.
    text = text.trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) {
        *out = true;
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0")) {
        *out = false;
        return true;
    }
    return false;
}

// Readers that give the key's "absent" value when the key is missing or
// unreadable.
bool BoolOr(const QSettings &s, const char *key, bool absent)
{
    bool v = absent;
    return ReadBool(s, key, &v) ? v : absent;
}

int IntOr(const QSettings &s, const char *key, int absent, int minValue = INT_MIN, int maxValue = INT_MAX)
{
    int v = absent;
    return ReadInt(s, key, minValue, maxValue, &v) ? v : absent;
}

QString TextOr(const QSettings &s, const char *key, const QString &absent)
{
    QString v;
    return ReadText(s, key, &v) ? v : absent;
}

// Takes a non-empty text only; the field keeps its value otherwise.
bool TakeNonEmpty(const QSettings &s, const char *key, QString *field)
{
    QString v;
    if (!ReadText(s, key, &v) || v.isEmpty())
        return false;
    *field = v;
    return true;
}

bool TakeNonEmptySecret(const QSettings &s, const char *key, QString *field)
{
    QString v;
    if (!TakeNonEmpty(s, key, &v))
        return false;
    *field = DecodeStoredSecret(v);
    return true;
}

void ReadGlobalFile(SYSTEM_CONFIG *c, const QString &globalDir)
{
    QSettings s(IniPath(globalDir), QSettings::IniFormat);
    OpenIni(s);

    c->bAutoStart = BoolOr(s, "Login/AutoStart", false);
    c->bAutoLogin = BoolOr(s, "Login/AutoLogin", false);
    // Two keys feed storage.nCapture: this one from the global file, then "Storage/PicBMP" in
    // ReadUserFile. LoadSystemConfig runs ReadUserFile afterwards, and it sets 0 when that key is
    // missing, so the user file's value is the one kept.
    c->storage.nCapture = IntOr(s, "Storyage/Capture", 0);
    c->storage.nRecordType = IntOr(s, "Storyage/RecordType", 0);
    TakeNonEmpty(s, "Basic/Language", &c->strLanguage);

    // A port is read only with its server, and a missing or unreadable port
    // keeps the one that stands.
    if (TakeNonEmpty(s, "DDNS/ServerIP", &c->ddns.strServer))
        c->ddns.nPort = IntOr(s, "DDNS/ServerPort", c->ddns.nPort, 1, 65535);
    TakeNonEmpty(s, "DDNS/LoginName", &c->ddns.strUser);
    // Runs after ApplyPasswordKeySetting in LoadSystemConfig, so the text is deciphered with the
    // key this same file names; a value without the ENC( ) wrapper is taken as plain text.
    TakeNonEmptySecret(s, "DDNS/LoginPwd", &c->ddns.strPassword);

    if (TakeNonEmpty(s, "Zelk/ServerIP", &c->relay.strServer))
        c->relay.nPort = IntOr(s, "Zelk/ServerPort", c->relay.nPort, 1, 65535);
    TakeNonEmpty(s, "Zelk/LoginName", &c->relay.strUser);
    TakeNonEmptySecret(s, "Zelk/LoginPwd", &c->relay.strPassword);
}

void ReadUserFile(SYSTEM_CONFIG *c, const QString &dataDir)
{
    QSettings s(IniPath(dataDir), QSettings::IniFormat);
    OpenIni(s);

    c->bStartRecordPlan = BoolOr(s, "Basic/StartRecordPlan", false);
    c->bRecoverPreview = BoolOr(s, "Basic/RecoverPreview", false);

    ALARM_CONFIG &a = c->alarm;
    a.bSound = BoolOr(s, "Alarm/Sound", false);
    a.strSoundFile = TextOr(s, "Alarm/SoundFile", QString());
    a.bPopDialog = BoolOr(s, "Alarm/PopDialog", false);
    a.nWindowsCount = IntOr(s, "Alarm/WindowsCount", 0, 0);
    a.bAcceptAll = BoolOr(s, "Alarm/AcceptAll", false);
    a.bPopEmap = BoolOr(s, "Alarm/PopEmap", false);

    TIME_CHECK_CONFIG &t = c->timeCheck;
    // Written as an unsigned number; a stored value above 255 or below 0 reads as 0.
    t.nDayMask = IntOr(s, "Time/isCheck", 0, 0, kDayMaskBits);
    QString time;
    // A missing key gives a null QTime; TextDate expects the same "HH:mm:ss" form that
    // WriteUserFile writes.
    t.tmCheckTime = ReadText(s, "Time/CheckTime", &time)
                        ? QTime::fromString(time.trimmed(), Qt::TextDate)
                        : QTime();

    STORAGE_CONFIG &st = c->storage;
    st.strPicturePath = TextOr(s, "Storage/PicturePath", QString());
    st.nCapture = IntOr(s, "Storage/PicBMP", 0);
    st.strHandleRecordPath = TextOr(s, "Storage/HandleRecordPath", QString());
    st.strRemoteRecordPath = TextOr(s, "Storage/RemoteRecordPath", QString());
    st.strBackupRecordPath = TextOr(s, "Storage/BackupRecordPath", QString());
    st.nMiniLimitSpace = IntOr(s, "Storage/MiniLimitSpace", 0, 0);
    st.nHandlePackInterval = IntOr(s, "Storage/HandlePackInterval", 0, 0);
    st.bCover = BoolOr(s, "Storage/isCover", false);
    st.bTimeCover = BoolOr(s, "Storage/isTimeCover", false);
    // Missing or negative gives 15, the same as the STORAGE_CONFIG constructor.
    st.nTimePackInterval = IntOr(s, "Storage/TimePackInterval", kDefaultTimePackInterval, 0);

    c->logSave.nAlarmLogSaveTime = IntOr(s, "Others/AlarmLogSaveTime", 0, 0);
    c->logSave.nSystemLogSaveTime = IntOr(s, "Others/SystemLogSaveTime", 0, 0);

    // Defaults that depend on the user's folder, and values 0 stands for.
    if (!dataDir.isEmpty()) {
        // For "/home/u/data/", the cleaned base gives "/home/u/data/Picture". Paths already set in
        // the file are kept.
        const QString base = QDir::cleanPath(dataDir);
        if (st.strPicturePath.isEmpty())
            st.strPicturePath = base + QLatin1String("/Picture");
        if (st.strHandleRecordPath.isEmpty())
            st.strHandleRecordPath = base + QLatin1String("/ManualRecord");
        if (st.strRemoteRecordPath.isEmpty())
            st.strRemoteRecordPath = base + QLatin1String("/DeviceRecord");
        if (st.strBackupRecordPath.isEmpty())
            st.strBackupRecordPath = base + QLatin1String("/BackRecord");
    }
    // A stored or missing 0 becomes 1 for the space limit and 10 days for each log, so callers
    // never see 0; negatives were already turned into 0 by the reads above.
    if (st.nMiniLimitSpace == 0)
        st.nMiniLimitSpace = 1;
    if (c->logSave.nAlarmLogSaveTime == 0)
        c->logSave.nAlarmLogSaveTime = kDefaultLogSaveDays;
    if (c->logSave.nSystemLogSaveTime == 0)
        c->logSave.nSystemLogSaveTime = kDefaultLogSaveDays;
}

bool WriteSecret(QSettings &s, const char *key, const QString &secret)
{
    QString stored;
    // When the secret cannot be enciphered, the key is left as it stands in the file and the write
    // reports failure.
    if (!EncodeStoredSecret(secret, &stored))
        return false;
    s.setValue(QLatin1String(key), stored);
    return true;
}

// Flushes a file and tells whether it reached the disk.
bool Flush(QSettings &s)
{
    // sync writes pending changes; status then reports an access or format error from that write
    // or from the earlier read.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool WriteGlobalFile(const SYSTEM_CONFIG &c, const QString &globalDir)
{
    QSettings s(IniPath(globalDir), QSettings::IniFormat);
    OpenIni(s);
    bool ok = true;
    s.setValue(QStringLiteral("Login/AutoStart"), c.bAutoStart);
    s.setValue(QStringLiteral("Login/AutoLogin"), c.bAutoLogin);
    s.setValue(QStringLiteral("Basic/Language"), c.strLanguage);
    s.setValue(QStringLiteral("Storyage/Capture"), c.storage.nCapture);
    s.setValue(QStringLiteral("Storyage/RecordType"), c.storage.nRecordType);
    s.setValue(QStringLiteral("DDNS/ServerIP"), c.ddns.strServer);
    s.setValue(QStringLiteral("DDNS/LoginName"), c.ddns.strUser);
    // The call comes before "&& ok" so both passwords are tried even when the first fails; the
    // other keys are still written and flushed.
    ok = WriteSecret(s, "DDNS/LoginPwd", c.ddns.strPassword) && ok;
    s.setValue(QStringLiteral("DDNS/ServerPort"), c.ddns.nPort);
    s.setValue(QStringLiteral("Zelk/ServerIP"), c.relay.strServer);
    s.setValue(QStringLiteral("Zelk/LoginName"), c.relay.strUser);
    ok = WriteSecret(s, "Zelk/LoginPwd", c.relay.strPassword) && ok;
    s.setValue(QStringLiteral("Zelk/ServerPort"), c.relay.nPort);
    s.setValue(QStringLiteral("Zelk/type"), c.relay.nType);
    return Flush(s) && ok;
}

bool WriteUserFile(const SYSTEM_CONFIG &c, const QString &dataDir)
{
    // Without a data folder nothing is written, so SaveSystemConfig reports failure.
    if (dataDir.isEmpty())
        return false;
    QSettings s(IniPath(dataDir), QSettings::IniFormat);
    OpenIni(s);
    s.setValue(QStringLiteral("Basic/StartRecordPlan"), c.bStartRecordPlan);
    s.setValue(QStringLiteral("Basic/RecoverPreview"), c.bRecoverPreview);
    s.setValue(QStringLiteral("Alarm/Sound"), c.alarm.bSound);
    s.setValue(QStringLiteral("Alarm/SoundFile"), c.alarm.strSoundFile);
    s.setValue(QStringLiteral("Alarm/PopDialog"), c.alarm.bPopDialog);
    s.setValue(QStringLiteral("Alarm/WindowsCount"), c.alarm.nWindowsCount);
    s.setValue(QStringLiteral("Alarm/AcceptAll"), c.alarm.bAcceptAll);
    s.setValue(QStringLiteral("Alarm/PopEmap"), c.alarm.bPopEmap);
    s.setValue(QStringLiteral("Time/isCheck"), static_cast<uint>(c.timeCheck.nDayMask));
    s.setValue(QStringLiteral("Time/CheckTime"), c.timeCheck.tmCheckTime.toString(Qt::TextDate));
    s.setValue(QStringLiteral("Storage/PicturePath"), c.storage.strPicturePath);
    s.setValue(QStringLiteral("Storage/PicBMP"), c.storage.nCapture);
    s.setValue(QStringLiteral("Storage/HandleRecordPath"), c.storage.strHandleRecordPath);
    s.setValue(QStringLiteral("Storage/RemoteRecordPath"), c.storage.strRemoteRecordPath);
    s.setValue(QStringLiteral("Storage/BackupRecordPath"), c.storage.strBackupRecordPath);
    s.setValue(QStringLiteral("Storage/MiniLimitSpace"), c.storage.nMiniLimitSpace);
    s.setValue(QStringLiteral("Storage/HandlePackInterval"), c.storage.nHandlePackInterval);
    s.setValue(QStringLiteral("Storage/isCover"), c.storage.bCover);
    s.setValue(QStringLiteral("Storage/isTimeCover"), c.storage.bTimeCover);
    s.setValue(QStringLiteral("Storage/TimePackInterval"), c.storage.nTimePackInterval);
    s.setValue(QStringLiteral("Others/AlarmLogSaveTime"), c.logSave.nAlarmLogSaveTime);
    s.setValue(QStringLiteral("Others/SystemLogSaveTime"), c.logSave.nSystemLogSaveTime);
    return Flush(s);
}

bool IsHexText(const QByteArray &text)
{
    for (char ch : text) {
        const bool digit = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
        if (!digit)
            return false;
    }
    return true;
}

} // namespace

QString DefaultGlobalConfigDir()
{
    // An application in /opt/app/bin gives /opt/app/User.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1String("/../User"));
}

bool LoadSystemConfig(SYSTEM_CONFIG *config, const QString &globalDir, const QString &dataDir)
{
    // A null target reads nothing. The function returns true in every case, so a missing or
    // damaged file shows only as default values.
    if (!config)
        return true;
    QMutexLocker lock(&ConfigFileLock());
    // The recursive lock lets this call take the lock again. It must run before ReadGlobalFile so
    // the enciphered passwords are read with the file's key.
    ApplyPasswordKeySetting(globalDir);
    if (!globalDir.isEmpty() && QDir(globalDir).exists())
        ReadGlobalFile(config, globalDir);
    ReadUserFile(config, dataDir);
    return true;
}

bool SaveSystemConfig(const SYSTEM_CONFIG &config, const QString &globalDir, const QString &dataDir)
{
    QMutexLocker lock(&ConfigFileLock());
    bool ok = true;
    // A missing global folder counts as failure, yet the user file is still written; the result is
    // true only when both files reached the disk.
    if (!globalDir.isEmpty() && QDir(globalDir).exists())
        ok = WriteGlobalFile(config, globalDir);
    else
        ok = false;
    ok = WriteUserFile(config, dataDir) && ok;
    return ok;
}

bool ApplyPasswordKeySetting(const QString &globalDir)
{
    QByteArray key;
    QMutexLocker lock(&ConfigFileLock());
    if (!globalDir.isEmpty() && QDir(globalDir).exists()) {
        QSettings s(IniPath(globalDir), QSettings::IniFormat);
        OpenIni(s);
        QString text;
        if (ReadText(s, PASSWORD_KEY_SETTING, &text)) {
            const QByteArray hex = text.trimmed().toLatin1();
            // Only a non-empty, even-length run of hex digits that decodes to at most 56 bytes is
            // taken. Any other text, or a missing key or folder, leaves the key empty.
            if (!hex.isEmpty() && hex.size() % 2 == 0 && hex.size() / 2 <= 56 && IsHexText(hex))
                key = QByteArray::fromHex(hex);
        }
    }
    SetPasswordKey(key); // empty: the built-in key
    // True only when the file named a usable key.
    return !key.isEmpty();
}

bool EncodeStoredSecret(const QString &secret, QString *stored)
{
    if (!stored)
        return false;
    const QByteArray utf8 = secret.toUtf8();
    // EncryptPassword takes a C string with no length, so an embedded NUL would cut the secret
    // short. Texts over PASSWORD_MAX_LENGTH bytes of UTF-8 are refused too.
    if (utf8.size() > PASSWORD_MAX_LENGTH || utf8.contains('\0'))
        return false;
    char text[PASSWORD_BUFFER_SIZE] = {};
    if (!EncryptPassword(utf8.constData(), text, sizeof text))
        return false;
    *stored = QLatin1String(kSecretPrefix) + QLatin1String(text) + QLatin1String(kSecretSuffix);
    return true;
}

QString DecodeStoredSecret(const QString &stored)
{
    const QString prefix = QLatin1String(kSecretPrefix);
    const QString suffix = QLatin1String(kSecretSuffix);
    // A text not wrapped in ENC( and ) is returned as it is, so plain passwords read unchanged;
    // "ENC()" with nothing inside still goes to the cipher.
    if (stored.size() < prefix.size() + suffix.size() || !stored.startsWith(prefix) || !stored.endsWith(suffix))
        return stored;
    const QByteArray text = stored.mid(prefix.size(), stored.size() - prefix.size() - suffix.size()).toLatin1();
    char password[PASSWORD_BUFFER_SIZE] = {};
    // A wrapped text that fails to decipher is returned whole, wrapper included.
    if (!DecryptPassword(text.constData(), password, sizeof password))
        return stored;
    const QString secret = QString::fromUtf8(password);
    // The plain text is cleared from the stack buffer once it has been copied into the QString.
    std::memset(password, 0, sizeof password);
    return secret;
}

QVariant ReadConfigValue(const QString &dir, const QString &key, const QVariant &absent)
{
    // Checks for the file before locking, so a missing folder or file gives `absent` without
    // opening anything.
    if (dir.isEmpty() || !QFileInfo(IniPath(dir)).isFile())
        return absent;
    QMutexLocker lock(&ConfigFileLock());
    QSettings s(IniPath(dir), QSettings::IniFormat);
    OpenIni(s);
    return s.value(key, absent);
}

bool WriteConfigValues(const QString &dir, const ConfigValues &values, const QStringList &removed)
{
    // The folder must already exist; the flush creates the file itself when it is missing.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    QMutexLocker lock(&ConfigFileLock());
    QSettings s(IniPath(dir), QSettings::IniFormat);
    OpenIni(s);
    // Values are set before removals, so a key named in both lists ends up removed.
    for (const auto &value : values)
        s.setValue(value.first, value.second);
    for (const QString &key : removed)
        s.remove(key);
    return Flush(s);
}

int SecondsSettingToMs(const QVariant &value, int defaultSecs, int maxSecs)
{
    // cap (2147483 seconds) keeps chosen * 1000 within int. With defaultSecs 10 and maxSecs 60, a
    // value of 30 gives 30000 and 100 gives 60000. A value of 0, a negative or a non-numeric value
    // gives 10000, and maxSecs 0 is raised to 1.
    const int cap = INT_MAX / 1000;
    maxSecs = std::clamp(maxSecs, 1, cap);
    defaultSecs = std::clamp(defaultSecs, 1, maxSecs);
    bool ok = false;
    const qlonglong secs = value.toLongLong(&ok);
    qlonglong chosen = defaultSecs;
    if (ok && secs > 0)
        chosen = std::min<qlonglong>(secs, maxSecs);
    return static_cast<int>(chosen * 1000);
}
