#pragma once
// The command, response and notification record in which every device
// operation travels between the user interface and the logic modules, and the
// table of command codes.
//
// Senders value-initialise a record (every field below defaults to zero) and
// fill only the fields that their command lists; the record is always copied
// whole. nParam5 and nParam6 carry addresses and native window handles
// (widget pointers, data-block addresses), so they are pointer-wide; the other
// parameters are 32-bit. Generic code that indexes the ten parameters by
// position uses ProcessMsgParam / SetProcessMsgParam (position 0 is nChannel,
// position 6 is nDeviceId).

#include <cstddef>
#include <cstdint>
#include <type_traits>

// What a message is.
enum MSG_KIND : int {
    MSG_REQUEST = 0,   // gets a sequence number and a pending copy; answered once
    MSG_RESPONSE = 1,  // the request record with nKind 1 and nResult set
    MSG_NOTIFY = 2,    // one-way
};

// Command codes. Codes 1-15 are notifications to the user interface, 101 goes
// to the hub, and the ranges 152-199 (live video), 202-249 (device log-in),
// 252-349 (configuration), 352-399 (talk) and 402-499 (playback) name the
// module that carries a command out.
enum PROCESS_COMMAND : int {
    // Notifications to the user interface.
    CMD_DEVICE_LOGIN_STATE = 1,
    CMD_DEVICE_ALARM = 2,
    CMD_VIDEO_OPEN_RESULT = 3,
    CMD_ALARM_LINKAGE = 4,
    CMD_LOG_RECORD = 5,
    CMD_VIDEO_STREAM_STATUS = 6,
    CMD_PLAYBACK_EVENT = 7,
    CMD_DEVICE_LOGGED_IN = 8,
    CMD_LAN_SEARCH_RESULT = 9,
    CMD_RECORD_FILE_DONE = 10,
    CMD_DISK_SPACE_LOW = 11,
    CMD_VOLUME_VALUE = 12,
    CMD_DECODE_PASSWORD_ERROR = 13,
    CMD_CAPTURE_RESULT = 14,
    CMD_COLOR_VALUE = 15,

    // Notification to the hub.
    CMD_DEVICE_OFFLINE = 101,

    // Live video module.
    CMD_CLOSE_VIDEO_BY_WND = 152,
    CMD_CLOSE_VIDEO_BY_CAMERA = 153,
    CMD_CLOSE_DEVICE_VIDEOS = 154,
    CMD_EXCHANGE_VIDEO_WND = 156,
    CMD_START_RECORD = 157,
    CMD_STOP_RECORD = 158,
    CMD_SET_DECODE_PARAM = 159,
    CMD_OPEN_VIDEO = 160,
    CMD_CAPTURE_PICTURE = 162,
    CMD_OPEN_SOUND = 163,
    CMD_CLOSE_SOUND = 164,
    CMD_SET_COLOR = 165,
    CMD_GET_COLOR = 166,
    CMD_SET_VOLUME = 167,
    CMD_GET_VOLUME = 168,
    CMD_SET_DISPLAY_RECT = 169,
    CMD_SET_REAL_RANGE = 170,
    CMD_CLOSE_DEVICE_VIDEO = 171,

    // Device log-in module.
    CMD_LOGIN_DEVICE = 202,
    CMD_ADD_LOGIN_QUEUE = 203,
    CMD_REMOVE_LOGIN_QUEUE = 204,
    CMD_UPDATE_LOGIN_DEVICE = 205,
    CMD_LOGOUT_DEVICE = 206,

    // Configuration module.
    CMD_GET_PRESETS = 252,
    CMD_SET_PRESET = 253,
    CMD_DELETE_PRESET = 254,
    CMD_GET_TOUR = 255,
    CMD_ADD_TOUR_POINT = 256,
    CMD_DELETE_TOUR_POINT = 257,
    CMD_CLEAR_TOUR = 258,
    CMD_PTZ_DIRECTION = 259,
    CMD_PTZ_LENS = 260,
    CMD_PTZ_FUNCTION = 261,
    CMD_GET_REMOTE_CONFIG = 262,
    CMD_SET_REMOTE_CONFIG = 263,
    CMD_GET_CHANNEL_NAME = 264,
    CMD_SET_CHANNEL_NAME = 265,
    CMD_GET_DIGITAL_CHANNEL_TOUR = 267,
    CMD_SET_DIGITAL_CHANNEL_TOUR = 268,
    CMD_SET_DECODER_LINK = 269,
    CMD_GET_SCREEN_DIVISION = 270,
    CMD_SET_SCREEN_DIVISION = 271,
    CMD_LOGIN_READ_CONFIG = 272,
    CMD_ALARM_OUTPUT = 273,
    CMD_SET_DEVICE_NETWORK = 274,
    CMD_SET_NETWORK_OVER_LAN = 275,
    CMD_SYNC_DEVICE_TIME = 276,
    CMD_LAN_SEARCH = 277,

    // Talk module.
    CMD_START_TALK = 352,
    CMD_STOP_TALK = 353,
    CMD_STOP_DEVICE_TALK = 354,

    // Playback module.
    CMD_QUERY_RECORD = 402,
    CMD_START_PLAYBACK = 403,
    CMD_STOP_PLAYBACK = 404,
    CMD_PAUSE_PLAYBACK = 405,
    CMD_SEEK_PLAYBACK = 406,
    CMD_PLAYBACK_CONTROL = 407,
    CMD_SET_PLAYBACK_DECODE_PARAM = 408,
};

// Bounds of the module ranges, for routing by code.
enum PROCESS_COMMAND_RANGE : int {
    CMD_RANGE_REALPLAY_FIRST = 152,
    CMD_RANGE_REALPLAY_LAST = 199,
    CMD_RANGE_LOGIN_FIRST = 202,
    CMD_RANGE_LOGIN_LAST = 249,
    CMD_RANGE_CONFIGURE_FIRST = 252,
    CMD_RANGE_CONFIGURE_LAST = 349,
    CMD_RANGE_DEVTALK_FIRST = 352,
    CMD_RANGE_DEVTALK_LAST = 399,
    CMD_RANGE_PLAYBACK_FIRST = 402,
    CMD_RANGE_PLAYBACK_LAST = 499,
};

// Highest code of the notifications addressed to the user interface.
constexpr int CMD_LAST_UI_NOTIFICATION = CMD_COLOR_VALUE;

// Capacity of each text field, terminator included; a text put there is at
// most 255 bytes.
constexpr std::size_t PROCESS_MSG_TEXT_SIZE = 256;

struct PROCESS_MSG {
    int nCommand = 0;           // PROCESS_COMMAND
    int nKind = 0;              // MSG_KIND
    std::uint32_t nSeq = 0;     // sequence number of a request, unchanged in its response
    int nResult = 0;            // result of a response or of a result notification
    int nChannel = 0;           // parameter 0, by custom the channel
    int nParam2 = 0;
    int nParam3 = 0;
    int nParam4 = 0;
    std::intptr_t nParam5 = 0;  // address or widget pointer
    std::intptr_t nParam6 = 0;  // address or native window handle
    int nDeviceId = 0;          // parameter 6, by custom the device id
    int nParam8 = 0;
    int nParam9 = 0;
    int nParam10 = 0;
    char szText[PROCESS_MSG_TEXT_SIZE] = {};   // first text or data block
    char szText2[PROCESS_MSG_TEXT_SIZE] = {};  // second text or data block
    int nContextId = 0;         // parked command id, window number or spare value
};

static_assert(std::is_trivially_copyable<PROCESS_MSG>::value,
              "PROCESS_MSG is copied by value and byte for byte");
static_assert(sizeof(std::intptr_t) >= sizeof(void *), "pointer-wide parameters");

// Number of positional parameters (nChannel .. nParam10).
constexpr int PROCESS_MSG_PARAM_COUNT = 10;

// Reads parameter `index` (0 = nChannel, 1 = nParam2, ..., 6 = nDeviceId,
// 9 = nParam10); 0 for an index outside 0-9.
inline std::intptr_t ProcessMsgParam(const PROCESS_MSG &msg, int index)
{
    switch (index) {
    case 0: return msg.nChannel;
    case 1: return msg.nParam2;
    case 2: return msg.nParam3;
    case 3: return msg.nParam4;
    case 4: return msg.nParam5;
    case 5: return msg.nParam6;
    case 6: return msg.nDeviceId;
    case 7: return msg.nParam8;
    case 8: return msg.nParam9;
    case 9: return msg.nParam10;
    default: return 0;
    }
}

// Writes parameter `index`; the 32-bit ones take the low 32 bits of the value.
// An index outside 0-9 changes nothing.
inline void SetProcessMsgParam(PROCESS_MSG &msg, int index, std::intptr_t value)
{
    const int v = static_cast<int>(value);
    switch (index) {
    case 0: msg.nChannel = v; break;
    case 1: msg.nParam2 = v; break;
    case 2: msg.nParam3 = v; break;
    case 3: msg.nParam4 = v; break;
    case 4: msg.nParam5 = value; break;
    case 5: msg.nParam6 = value; break;
    case 6: msg.nDeviceId = v; break;
    case 7: msg.nParam8 = v; break;
    case 8: msg.nParam9 = v; break;
    case 9: msg.nParam10 = v; break;
    default: break;
    }
}
