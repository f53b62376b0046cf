#pragma once
// The settings record and its two Config.ini files.
//
// File G, <program folder>/../User/Config.ini, holds what belongs to the
// installation (log-in behaviour, language, DDNS and relay servers, capture
// format, record file type); file U, <data directory>/Config.ini in the
// logged-in user's folder, holds the user's own choices. Both are Qt INI files
// written as UTF-8, so texts with commas, semicolons or non-ASCII characters
// read back unchanged.
//
// The DDNS and relay passwords are secrets: they are written enciphered with
// the password cipher (core/util/PasswordCipher.h) as "ENC(<hex text>)"; a
// value that an older file holds in clear is still read as it stands.
//
// The password cipher's key is a setting of file G: "Security/PasswordKey",
// the key bytes as hexadecimal text (1 to 56 bytes); when absent or unreadable
// the built-in key is used.
//
// Threads and locks: SYSTEM_CONFIG itself has no lock; the data center keeps
// the one record under its settings lock (CDataCenter::SetConfig,
// GetConfigCopy). Every read and write of a Config.ini file goes through the
// functions below, which take one process-wide file lock, so a reader never
// sees a file half written by another thread.

#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <utility>
#include <vector>

// The administrator account: its name (compared with the lower-cased user
// name) and the name of its folder under ../User.
constexpr char ADMIN_USER_NAME[] = "admin";

// Name of both settings files.
constexpr char CONFIG_FILE_NAME[] = "Config.ini";

// Built-in server names of the DDNS and relay services.
constexpr char DEFAULT_DDNS_SERVER[] = "ddns.example.net";
constexpr char DEFAULT_RELAY_SERVER[] = "relay.example.net";

struct DDNS_CONFIG {
    QString strServer;
    int nPort;
    QString strUser;
    QString strPassword; // in clear in memory
    DDNS_CONFIG();
};

// The P2P relay service.
struct RELAY_CONFIG {
    QString strServer;
    int nPort;
    QString strUser;
    QString strPassword; // in clear in memory
    int nType;
    RELAY_CONFIG();
};

struct ALARM_CONFIG {
    bool bSound;
    QString strSoundFile;
    bool bPopDialog;
    bool bPopEmap;
    int nWindowsCount;
    bool bAcceptAll;
    ALARM_CONFIG();
};

struct TIME_CHECK_CONFIG {
    // Bit 0 switches the daily device-clock synchronisation on; bit d (1-7)
    // selects weekday d, Monday = 1 to Sunday = 7 (QDate::dayOfWeek).
    int nDayMask;
    QTime tmCheckTime;
    TIME_CHECK_CONFIG();
};

struct STORAGE_CONFIG {
    QString strPicturePath;
    QString strHandleRecordPath;
    QString strRemoteRecordPath;
    QString strBackupRecordPath;
    int nMiniLimitSpace;
    int nHandlePackInterval; // minutes; 0 lets the recorder use its own 30
    int nCapture;            // snapshot format: 0 JPEG, other BMP
    int nRecordType;         // record file type
    bool bCover;
    int nTimePackInterval;
    bool bTimeCover;
    STORAGE_CONFIG();
};

struct LOG_SAVE_CONFIG {
    int nAlarmLogSaveTime;  // days
    int nSystemLogSaveTime; // days
    LOG_SAVE_CONFIG();
};

struct SYSTEM_CONFIG {
    QString strLanguage;
    bool bAutoStart;
    bool bAutoLogin;
    bool bStartRecordPlan;
    bool bRecoverPreview;
    DDNS_CONFIG ddns;
    RELAY_CONFIG relay;
    ALARM_CONFIG alarm;
    TIME_CHECK_CONFIG timeCheck;
    STORAGE_CONFIG storage;
    LOG_SAVE_CONFIG logSave;
    SYSTEM_CONFIG();
};

// <program folder>/../User, the folder of file G.
QString DefaultGlobalConfigDir();

// Reads both files into `config`. File G is read only when `globalDir`
// exists; file U is <dataDir>/Config.ini (all defaults when it is missing).
// Before file G's secrets are read, the password key setting of file G is
// applied (ApplyPasswordKeySetting). A missing or unreadable value counts as
// absent and affects that key only. Returns true.
bool LoadSystemConfig(SYSTEM_CONFIG *config, const QString &globalDir, const QString &dataDir);

// Writes every key of both files. Returns true only when both files were
// written and flushed to disk; false when file G's folder is missing, a file
// cannot be written, or a secret is too long for the cipher (that key is then
// left as it stood in the file).
bool SaveSystemConfig(const SYSTEM_CONFIG &config, const QString &globalDir, const QString &dataDir);

// Reads "Security/PasswordKey" of <globalDir>/Config.ini and makes it the
// password cipher's key; the built-in key when the folder, the file or the key
// is missing or the value is not 1 to 56 bytes of hexadecimal text. Returns
// true when the setting was taken from the file. The start-up calls it before
// any password is read.
bool ApplyPasswordKeySetting(const QString &globalDir);

// Key of the password key setting in file G.
constexpr char PASSWORD_KEY_SETTING[] = "Security/PasswordKey";

// The stored form of a secret: "ENC(" + password text + ")". False when the
// secret is longer than the cipher takes.
bool EncodeStoredSecret(const QString &secret, QString *stored);
// The secret of a stored value: the deciphered password of "ENC(...)", or the
// value itself when it is not in that form or does not decipher (a value an
// older file wrote in clear).
QString DecodeStoredSecret(const QString &stored);

// --- Single keys of a Config.ini (file lock held while the file is open). ---
// The value of `key` in <dir>/Config.ini, or `absent` when the folder, the
// file or the key is missing.
QVariant ReadConfigValue(const QString &dir, const QString &key, const QVariant &absent = QVariant());
// Sets `values` and removes `removed` in <dir>/Config.ini. True when the
// file was written and flushed; false (nothing written) when the folder is
// missing.
using ConfigValues = std::vector<std::pair<QString, QVariant>>;
bool WriteConfigValues(const QString &dir, const ConfigValues &values, const QStringList &removed = QStringList());

// A setting in seconds that becomes milliseconds: a value that is not a
// whole number or is not above 0 gives `defaultSecs`; a value above
// `maxSecs` gives `maxSecs`. The product is computed in 64 bits and always
// fits an int (maxSecs is capped at INT_MAX / 1000).
int SecondsSettingToMs(const QVariant &value, int defaultSecs, int maxSecs);
