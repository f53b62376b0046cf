#pragma once
// Records that the data center keeps per device and per channel while the
// client runs. They are plain values, copied in and out of the data center.

#include <cstdint>
#include <string>
#include <type_traits>

// Connection state of a device (kept per device id; a device without an
// entry is not logged in).
enum DEVICE_STATE : int {
    DEVICE_STATE_NOT_LOGGED_IN = 0,
    DEVICE_STATE_LOGGED_IN = 2,
    DEVICE_STATE_LOST = 3, // log-in failed or connection lost
};

// Live-stream state of one channel. The live module writes two forms:
// open = {1, stream type, bit of the opening window's kind, 1} and
// closed = {0, 0, 0, 1}. Window kind k owns bit 1 << (k - 1) of the mask.
struct CHANNEL_PLAY_STATE {
    int state = 0;        // 1 open
    int streamType = 0;   // 1 main, 2 sub
    int wndKindMask = 0;  // kinds of the windows that show the stream
    int openAnswered = 1; // 1 when the last open was answered
};

// What runs on a PTZ channel.
struct PTZ_RUN_STATE {
    int runningFunction = 0; // 0 none, 1 line scan, 2 pattern, 3 tour, 4 function 40
    std::uint8_t byLight = 0;
    std::uint8_t byWiper = 0;
    int nDeviceId = 0;
    int nReserved = 0;
};

// Decoder settings of one channel, kept under the channel key. The
// configuration module starts a missing record zeroed with the device id in
// `key` and the channel in `mode`, and keeps the channel's decode flag in
// `svacEnabled`.
struct PREVIEW_WINDOW_RECORD {
    int key = 0;
    int mode = 0;
    char decodeText[256] = {}; // decode password text
    bool roi = false;
    int showType = 0;
    bool svacEnabled = false;
};
static_assert(sizeof(PREVIEW_WINDOW_RECORD) == 276, "preview record is 276 bytes");
static_assert(std::is_trivially_copyable<PREVIEW_WINDOW_RECORD>::value, "copied as bytes");

// A vendor offered for devices: registered by the SDK catalogue for every
// valid network SDK entry.
struct SDK_VENDOR_INFO {
    int nValid = 0;        // 1 for a registered vendor
    int fac = 0;           // vendor id
    char szInfo[256] = {}; // display name
};
static_assert(std::is_trivially_copyable<SDK_VENDOR_INFO>::value, "copied as bytes");

// The channel key "dev:ch": decimal device id and channel number.
std::string MakeChannelKey(int deviceId, int channel);
// True when `key` belongs to `deviceId`: the text before its colon is exactly
// the decimal text of the id.
bool ChannelKeyBelongsTo(const std::string &key, int deviceId);
