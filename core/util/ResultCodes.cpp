/*
 * Converts between result codes, tip keys, alarm codes and backup command lines using fixed tables
 * and switches. GetErrorTipKey picks a table by command code and looks up either the result or
 * param2 in it, with a default key for each command. The SDK mappers reduce vendor results to the
 * client codes those tables hold. The alarm and backup converters work in both directions, and
 * each leaves its out parameter alone when the input is not recognised.
 */
#include "core/util/ResultCodes.h"

#include <cstddef>

namespace {

// Command codes of the messages that carry a tip.
enum : int {
    kVideoOpenResult = 3,
    kVideoStreamStatus = 6,
    kPlaybackEvent = 7,
    kCaptureResult = 14,
    kStartPlayback = 403,
};

// Task types of a start (its second parameter) that download to a file.
enum : int {
    kDownloadByFile = 2,
    kDownloadByTime = 3,
};

struct CodeText {
    int code;
    const char *key;
};

// A linear scan that returns the key of the first entry with the code, or the fallback. No table
// here repeats a code, so entry order does not change any result.
template <std::size_t N>
const char *Lookup(const CodeText (&table)[N], int code, const char *fallback)
{
    for (const CodeText &entry : table) {
        if (entry.code == code)
            return entry.key;
    }
    return fallback;
}

const CodeText kCaptureTips[] = {
    {-8, "Tip.Capture error:No power!"},
    {-7, "Tip.Capture error:The device is removed!"},
    {-6, "Tip.Capture error:Login device failed!"},
    {-2, "Tip.Capture error:Disk full!"},
};

const CodeText kStartPlaybackTips[] = {
    {-10, "Tip.The channel is opened!"},
    {-9, "Tip.Open file failed!"},
    {-8, "Tip.No power!"},
    {-7, "Tip.The device is removed!"},
};

const CodeText kOpenVideoTips[] = {
    {0, "Tip.Success!"},
    {-1, "Tip.Unknown error!"},
    {-3, "Tip.The device is not online!"},
    {-5, "Tip.Network time out"},
    {-7, "Tip.Can't find the device!"},
    {-11, "Tip.Error Happens When Open Channel"},
    {-12, "Tip.Connect Camera Failed!"},
    {-13, "Tip.The digi channel has not connected!"},
    {-14, "Tip.Camera Is Opened"},
};

const CodeText kStreamStatusTips[] = {
    {-1, "Tip.Rtsp error!"},
};

const char *const kBackupCommands[] = {
    "qprocess::start\n",
    "qprocess::pause\n",
    "qprocess::resum\n",
    "qprocess::quite\n",
    "qprocess::restart\n",
};

} // namespace

const char *GetErrorTipKey(int command, int result, int param2)
{
    const char *key = nullptr;
    switch (command) {
    case kCaptureResult:
        // Capture results are looked up by the result field. For example, -2 gives the disk-full
        // key, while -3 is not listed and gives the capture unknown-error key.
        key = Lookup(kCaptureTips, result, "Tip.Capture error:Unknown error!");
        break;
    case kStartPlayback:
        // A download the playback module could not start for any reason it
        // names itself: the device (its SDK) turned the transfer down.
        if (result == -1 && (param2 == kDownloadByFile || param2 == kDownloadByTime))
            key = "Tip.The device refused the download!";
        else
            key = Lookup(kStartPlaybackTips, result, "Tip.Unknown error!");
        break;
    case kPlaybackEvent:
        // Every playback event gets the same key, whatever its result or param2.
        key = "Tip.Playback or download error!";
        break;
    case kVideoOpenResult:
        // Video open and stream status carry their code in param2, not in result. For example, an
        // open with param2 -5 gives the network time-out key; -5 is what MapOpenVideoError makes
        // of SDK result -10005.
        key = Lookup(kOpenVideoTips, param2, "Tip.Unknown error!");
        break;
    case kVideoStreamStatus:
        key = Lookup(kStreamStatusTips, param2, "Tip.Unknown error!");
        break;
    default:
        // Commands without tips return null here, without reaching the shared return.
        return nullptr;
    }
    return key;
}

void MapOpenVideoError(int sdkResult, int *out)
{
    if (!out)
        return;
    switch (sdkResult) {
    case 0: *out = 0; break;
    // Example: SDK result -11202 becomes -12, which kOpenVideoTips turns into the
    // connect-camera-failed key.
    case -10005: *out = -5; break;
    case -11200: *out = -11; break;
    case -11202: *out = -12; break;
    case -11204: *out = -13; break;
    default: *out = -1; break;
    }
}

void MapPlaybackError(int sdkResult, int *out)
{
    if (out)
        *out = (sdkResult >= 1 && sdkResult <= 6) ? -1 : -2;
}

void AlarmTypeToDeviceCode(int alarmType, int *out, bool flag)
{
    // Indexed by alarm type. With the flag set, types 0 to 3 give 11, 12, 16 and 15. kPlain covers
    // only types 0 and 1, so a type outside the chosen table leaves out unchanged.
    static const int kFlagged[] = {11, 12, 16, 15};
    static const int kPlain[] = {1, 2};
    if (!out)
        return;
    if (flag) {
        if (alarmType >= 0 && alarmType < 4)
            *out = kFlagged[alarmType];
    } else if (alarmType >= 0 && alarmType < 2) {
        *out = kPlain[alarmType];
    }
}

void DeviceCodeToAlarmType(int deviceCode, int *out)
{
    if (!out)
        return;
    // Both code sets are accepted, so this reverses AlarmTypeToDeviceCode whichever flag was used.
    // For example, 16 gives 2 and 12 gives 1, while 3 leaves out unchanged.
    switch (deviceCode) {
    case 1:
    case 11: *out = 0; break;
    case 2:
    case 12: *out = 1; break;
    case 16: *out = 2; break;
    case 15: *out = 3; break;
    default: break;
    }
}

void GetBackupCommandText(int value, QString *out)
{
    if (out && value >= 0 && value < 5)
        *out = QString::fromLatin1(kBackupCommands[value]);
}

void ParseBackupCommandText(const QString &text, int *out)
{
    if (!out)
        return;
    for (int i = 0; i < 5; ++i) {
        // The comparison is exact and includes the trailing line feed, so a line read without its
        // newline matches nothing.
        if (text == QLatin1String(kBackupCommands[i])) {
            *out = i;
            return;
        }
    }
}
