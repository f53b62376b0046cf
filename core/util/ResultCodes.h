#pragma once
// Result codes and command texts shared by the logic modules and the pages:
// the catalogue key of a failed command message's tip, the mapping of vendor SDK
// results to the client's codes, alarm types against device alarm codes, and
// the line commands of the local backup process. No state and no locks.
// core/language/ErrorTips.h turns the key into the translated text.

#include <QString>

// The catalogue key of the text that explains a failed message, chosen by its
// command code and result fields; null for a command without tips. A start of
// a download (command 403, task type 2 or 3 in param2) that failed with -1
// was turned down by the device.
const char *GetErrorTipKey(int command, int result, int param2);

// SDK result of opening a live stream to the codes GetErrorTip translates for
// the open-video result: 0 -> 0, -10005 -> -5, -11200 -> -11, -11202 -> -12,
// -11204 -> -13, anything else -> -1. `out` is always written.
void MapOpenVideoError(int sdkResult, int *out);
// SDK result of a playback or download: 1 to 6 -> -1, anything else -> -2.
void MapPlaybackError(int sdkResult, int *out);

// Client alarm types (0 alarm input, 1 motion, 2 video tamper, 3 video loss)
// and device alarm codes. With `flag` set: 0 -> 11, 1 -> 12, 2 -> 16,
// 3 -> 15; clear: 0 -> 1, 1 -> 2. Other values leave `out` unchanged.
void AlarmTypeToDeviceCode(int alarmType, int *out, bool flag);
// 1 and 11 -> 0, 2 and 12 -> 1, 16 -> 2, 15 -> 3; other codes leave `out`
// unchanged.
void DeviceCodeToAlarmType(int deviceCode, int *out);

// Commands of the local backup process (one line each, line feed included).
enum BACKUP_COMMAND : int {
    BACKUP_CMD_START = 0,
    BACKUP_CMD_PAUSE = 1,
    BACKUP_CMD_RESUME = 2,
    BACKUP_CMD_QUIT = 3,
    BACKUP_CMD_RESTART = 4,
};

// The text of a value 0-4; other values leave `out` unchanged.
void GetBackupCommandText(int value, QString *out);
// The value of a text equal to one of the five (case-sensitive, line feed
// included); no match leaves `out` unchanged.
void ParseBackupCommandText(const QString &text, int *out);
