#pragma once
// Records, codes and function types that cross the boundary between the
// client and a vendor network SDK library (and the record-search records that
// travel with it). The byte layouts are fixed by the libraries: every size and
// offset the libraries rely on is checked below. Little-endian; 32-bit ints;
// times are 32-bit seconds since 1970 (unsigned); texts are zero-terminated
// 8-bit strings in fixed fields; padding bytes are zero.
//
// Header only and free of Qt: the client and the stand-in libraries both
// include it.

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Log-in
// ---------------------------------------------------------------------------

// Log-in modes of Wbor_LoginDevice.
enum NETSDK_LOGIN_MODE : int32_t {
    NETSDK_LOGIN_DIRECT = 0,          // IP address, domain name or serial (after DDNS)
    NETSDK_LOGIN_P2P_V1 = 1,          // address field holds the cloud id
    NETSDK_LOGIN_CLOUD = 2,
    NETSDK_LOGIN_P2P_V3 = 3,
    NETSDK_LOGIN_P2P_V1_CONFIG = 65537,  // second, configuration log-in of a P2P V1 device
};

// In and out block of Wbor_LoginDevice; mirrors the capability fields of the
// client's device record.
struct DEVICE_LOGIN_PARAM {
    int32_t nTotalChannel;      // in, out: video channels
    int32_t nAlarmInChannel;    // in, out: alarm inputs
    int32_t nAlarmOutChannel;   // in, out: alarm outputs
    int32_t nAnalogChannel;     // out: analog channels
    int32_t nDigitChannel;      // in, out: digital channels
    int32_t nTalkChannel;       // out: talk channels
    int32_t nReserved;          // zero
    int32_t nDevType;           // in, out: device type
    uint8_t byConfigLogin;      // in, out: the device needs a configuration log-in
    uint8_t byCapFlag;          // in, out: capability flag
    uint8_t byReserved[2];      // zero
};
static_assert(sizeof(DEVICE_LOGIN_PARAM) == 36, "DEVICE_LOGIN_PARAM size");
static_assert(offsetof(DEVICE_LOGIN_PARAM, nAlarmInChannel) == 4, "DEVICE_LOGIN_PARAM layout");
static_assert(offsetof(DEVICE_LOGIN_PARAM, nAlarmOutChannel) == 8, "DEVICE_LOGIN_PARAM layout");
static_assert(offsetof(DEVICE_LOGIN_PARAM, nAnalogChannel) == 12, "DEVICE_LOGIN_PARAM layout");
static_assert(offsetof(DEVICE_LOGIN_PARAM, nDigitChannel) == 16, "DEVICE_LOGIN_PARAM layout");
static_assert(offsetof(DEVICE_LOGIN_PARAM, nTalkChannel) == 20, "DEVICE_LOGIN_PARAM layout");
static_assert(offsetof(DEVICE_LOGIN_PARAM, nReserved) == 24, "DEVICE_LOGIN_PARAM layout");
static_assert(offsetof(DEVICE_LOGIN_PARAM, nDevType) == 28, "DEVICE_LOGIN_PARAM layout");
static_assert(offsetof(DEVICE_LOGIN_PARAM, byConfigLogin) == 32, "DEVICE_LOGIN_PARAM layout");
static_assert(offsetof(DEVICE_LOGIN_PARAM, byCapFlag) == 33, "DEVICE_LOGIN_PARAM layout");
static_assert(offsetof(DEVICE_LOGIN_PARAM, byReserved) == 34, "DEVICE_LOGIN_PARAM layout");

// ---------------------------------------------------------------------------
// Talk
// ---------------------------------------------------------------------------

// Talk audio encodings.
enum TALK_ENCODE_TYPE : int32_t {
    TALK_ENCODE_PCM = 0,
    TALK_ENCODE_PCM_ALT = 1,
    TALK_ENCODE_G711A = 2,
    TALK_ENCODE_NONE = 3,       // sends no audio
    TALK_ENCODE_G711U = 4,
};

// One audio encoding that a device accepts for talk.
struct TALK_AUDIO_FORMAT {
    int32_t nEncodeType;        // TALK_ENCODE_TYPE
    int32_t nBitsPerSample;
    int32_t nSampleRate;        // Hz
    int32_t nReserved;          // not read by the client
};
static_assert(sizeof(TALK_AUDIO_FORMAT) == 16, "TALK_AUDIO_FORMAT size");
static_assert(offsetof(TALK_AUDIO_FORMAT, nBitsPerSample) == 4, "TALK_AUDIO_FORMAT layout");
static_assert(offsetof(TALK_AUDIO_FORMAT, nSampleRate) == 8, "TALK_AUDIO_FORMAT layout");
static_assert(offsetof(TALK_AUDIO_FORMAT, nReserved) == 12, "TALK_AUDIO_FORMAT layout");

enum : int32_t { TALK_AUDIO_FORMAT_MAX = 68 };

// Answer of configuration command 2 (NETSDK_CFG_TALK_FORMATS).
struct TALK_AUDIO_FORMAT_LIST {
    int32_t nCount;             // entries used; clamp to TALK_AUDIO_FORMAT_MAX before indexing
    TALK_AUDIO_FORMAT stFormats[TALK_AUDIO_FORMAT_MAX];
};
static_assert(sizeof(TALK_AUDIO_FORMAT_LIST) == 1092, "TALK_AUDIO_FORMAT_LIST size");
static_assert(offsetof(TALK_AUDIO_FORMAT_LIST, stFormats) == 4, "TALK_AUDIO_FORMAT_LIST layout");

// ---------------------------------------------------------------------------
// Channel names
// ---------------------------------------------------------------------------

enum : int32_t {
    CHANNEL_NAME_MAX_CHANNELS = 32,
    CHANNEL_NAME_TEXT_SIZE = 128,   // 127 characters and the terminator
};

struct ZR_CHANNELNAME_ENTRY {
    int32_t nChannel;                       // the channel the entry names
    char szName[CHANNEL_NAME_TEXT_SIZE];    // zero-terminated 8-bit text
};
static_assert(sizeof(ZR_CHANNELNAME_ENTRY) == 132, "ZR_CHANNELNAME_ENTRY size");
static_assert(offsetof(ZR_CHANNELNAME_ENTRY, szName) == 4, "ZR_CHANNELNAME_ENTRY layout");

// Answer of configuration command 1 and the block written back by it.
struct ZR_CHANNELNAME_CFG {
    ZR_CHANNELNAME_ENTRY stChannel[CHANNEL_NAME_MAX_CHANNELS];
};
static_assert(sizeof(ZR_CHANNELNAME_CFG) == 4224, "ZR_CHANNELNAME_CFG size");

// ---------------------------------------------------------------------------
// PTZ
// ---------------------------------------------------------------------------

// PTZ commands that the client sends with fixed numbers; direction, lens and
// function commands come from the user interface with their own numbers.
enum NETSDK_PTZ_COMMAND : int32_t {
    NETSDK_PTZ_GET_PRESETS = 10,      // answer block: PTZ_PRESET_BLOCK
    NETSDK_PTZ_SET_PRESET = 12,       // answer-block argument carries one PTZ_PRESET_INFO
    NETSDK_PTZ_DELETE_PRESET = 13,
    NETSDK_PTZ_GET_TOURS = 36,        // answer block: PTZ_TOUR_BLOCK
    NETSDK_PTZ_ADD_TOUR_POINT = 37,
    NETSDK_PTZ_DELETE_TOUR_POINT = 38,
    NETSDK_PTZ_CLEAR_TOUR = 39,
};

// Parameter block of Wbor_SendPtzCtrl.
struct PTZ_CONTROL_PARAM {
    int32_t nValue1;    // horizontal speed, the command's value, or the tour number
    int32_t nValue2;    // vertical speed, the command's value, or the second tour value
    int32_t nValue3;    // tour commands only
    int32_t nValue4;    // tour commands only: speed
    int32_t nValue5;    // tour commands only: stay time
    uint8_t byStop;     // 1 stops the movement that the command started
    uint8_t byRead;     // 1 for the read commands 10 and 36
    uint8_t byReserved[2];
};
static_assert(sizeof(PTZ_CONTROL_PARAM) == 24, "PTZ_CONTROL_PARAM size");
static_assert(offsetof(PTZ_CONTROL_PARAM, nValue2) == 4, "PTZ_CONTROL_PARAM layout");
static_assert(offsetof(PTZ_CONTROL_PARAM, nValue3) == 8, "PTZ_CONTROL_PARAM layout");
static_assert(offsetof(PTZ_CONTROL_PARAM, nValue4) == 12, "PTZ_CONTROL_PARAM layout");
static_assert(offsetof(PTZ_CONTROL_PARAM, nValue5) == 16, "PTZ_CONTROL_PARAM layout");
static_assert(offsetof(PTZ_CONTROL_PARAM, byStop) == 20, "PTZ_CONTROL_PARAM layout");
static_assert(offsetof(PTZ_CONTROL_PARAM, byRead) == 21, "PTZ_CONTROL_PARAM layout");

// One preset, and one point of a tour (bytes 1, 3 and 4 then carry the stay
// time, the speed and a further value of the point).
struct PTZ_PRESET_INFO {
    uint8_t byChannel;
    uint8_t byStayTime;     // 0 for a preset; a tour point's stay time
    uint8_t byPresetNo;
    uint8_t byValue3;       // a preset's first small value; a tour point's speed
    uint8_t byValue4;       // a preset's second small value; a tour point's further value
    char szName[32];        // zero-terminated 8-bit text
};
static_assert(sizeof(PTZ_PRESET_INFO) == 37, "PTZ_PRESET_INFO size");
static_assert(alignof(PTZ_PRESET_INFO) == 1, "PTZ_PRESET_INFO packs into arrays without padding");
static_assert(offsetof(PTZ_PRESET_INFO, byPresetNo) == 2, "PTZ_PRESET_INFO layout");
static_assert(offsetof(PTZ_PRESET_INFO, byValue3) == 3, "PTZ_PRESET_INFO layout");
static_assert(offsetof(PTZ_PRESET_INFO, byValue4) == 4, "PTZ_PRESET_INFO layout");
static_assert(offsetof(PTZ_PRESET_INFO, szName) == 5, "PTZ_PRESET_INFO layout");

enum : int32_t {
    PTZ_PRESET_MAX = 256,
    PTZ_TOUR_MAX = 32,
    PTZ_TOUR_POINT_MAX = 64,
};

// Answer block of PTZ command 10.
struct PTZ_PRESET_BLOCK {
    int32_t nReserved;
    int32_t nCount;         // presets used; clamp to PTZ_PRESET_MAX before indexing
    PTZ_PRESET_INFO stPresets[PTZ_PRESET_MAX];
};
static_assert(sizeof(PTZ_PRESET_BLOCK) == 9480, "PTZ_PRESET_BLOCK size");
static_assert(offsetof(PTZ_PRESET_BLOCK, nCount) == 4, "PTZ_PRESET_BLOCK layout");
static_assert(offsetof(PTZ_PRESET_BLOCK, stPresets) == 8, "PTZ_PRESET_BLOCK layout");

// One tour as the tour answer carries it.
struct PTZ_TOUR_INFO {
    uint8_t byTourNo;
    uint8_t byReserved1;
    uint8_t byPointCount;   // points used; clamp to PTZ_TOUR_POINT_MAX before indexing
    uint8_t byReserved3;
    PTZ_PRESET_INFO stPoints[PTZ_TOUR_POINT_MAX];
};
static_assert(sizeof(PTZ_TOUR_INFO) == 2372, "PTZ_TOUR_INFO size");
static_assert(offsetof(PTZ_TOUR_INFO, byPointCount) == 2, "PTZ_TOUR_INFO layout");
static_assert(offsetof(PTZ_TOUR_INFO, stPoints) == 4, "PTZ_TOUR_INFO layout");

// Answer block of PTZ command 36.
struct PTZ_TOUR_BLOCK {
    int32_t nReserved;
    int32_t nCount;         // tours used; clamp to PTZ_TOUR_MAX before indexing
    PTZ_TOUR_INFO stTours[PTZ_TOUR_MAX];
};
static_assert(sizeof(PTZ_TOUR_BLOCK) == 75912, "PTZ_TOUR_BLOCK size");
static_assert(offsetof(PTZ_TOUR_BLOCK, nCount) == 4, "PTZ_TOUR_BLOCK layout");
static_assert(offsetof(PTZ_TOUR_BLOCK, stTours) == 8, "PTZ_TOUR_BLOCK layout");

// ---------------------------------------------------------------------------
// Network blocks and the LAN search
// ---------------------------------------------------------------------------

// A device's own network block as the LAN search reports it; written back
// with WBOR_SetConfigOverNet. The client changes the numeric address and the
// gateway's third octet and passes every other byte back unchanged.
struct ZR_CONFIG_NET_COMMON {
    char szHostName[32];
    char szMac[32];             // the device's MAC address text; names the device over the LAN
    uint8_t byIP[4];            // numeric IP address, first octet first
    uint8_t byNetmask[4];
    uint8_t byGateway[4];       // byGateway[2] is the byte the client sets to the subnet's third octet
    uint8_t byDns[4];
    int32_t nTcpPort;
    int32_t nHttpPort;
    uint8_t byReserved[56];
};
static_assert(sizeof(ZR_CONFIG_NET_COMMON) == 144, "ZR_CONFIG_NET_COMMON size");
static_assert(offsetof(ZR_CONFIG_NET_COMMON, byIP) == 64, "ZR_CONFIG_NET_COMMON layout");
static_assert(offsetof(ZR_CONFIG_NET_COMMON, byGateway) + 2 == 74, "ZR_CONFIG_NET_COMMON layout");

// One device found by Wbor_SearchDevice; the search fills an array of
// SEARCH_DEVICE_MAX of them.
struct SEARCH_DEVICE_INFO {
    char szDevName[64];
    char szAddress[32];         // IP address text
    char szUserName[64];
    char szPassword[64];
    int32_t nPort;
    char szMac[40];             // MAC address or serial number text
    int32_t nDevType;           // counted from 1: 1 DVR, 2 IPC, 3 IPCX, 4 NVR, 5 HVR
    int32_t nVendor;            // vendor id of the SDK that found it
    ZR_CONFIG_NET_COMMON stNet;
};
static_assert(sizeof(SEARCH_DEVICE_INFO) == 420, "SEARCH_DEVICE_INFO size");
static_assert(offsetof(SEARCH_DEVICE_INFO, szAddress) == 64, "SEARCH_DEVICE_INFO layout");
static_assert(offsetof(SEARCH_DEVICE_INFO, szUserName) == 96, "SEARCH_DEVICE_INFO layout");
static_assert(offsetof(SEARCH_DEVICE_INFO, szPassword) == 160, "SEARCH_DEVICE_INFO layout");
static_assert(offsetof(SEARCH_DEVICE_INFO, nPort) == 224, "SEARCH_DEVICE_INFO layout");
static_assert(offsetof(SEARCH_DEVICE_INFO, szMac) == 228, "SEARCH_DEVICE_INFO layout");
static_assert(offsetof(SEARCH_DEVICE_INFO, nDevType) == 268, "SEARCH_DEVICE_INFO layout");
static_assert(offsetof(SEARCH_DEVICE_INFO, nVendor) == 272, "SEARCH_DEVICE_INFO layout");
static_assert(offsetof(SEARCH_DEVICE_INFO, stNet) == 276, "SEARCH_DEVICE_INFO layout");

enum : int32_t { SEARCH_DEVICE_MAX = 100 };
static_assert(sizeof(SEARCH_DEVICE_INFO) * SEARCH_DEVICE_MAX == 42000, "LAN search array size");

// Network settings written with configuration command 41.
struct ZR_NET_CONFIGURE {
    char szIP[20];              // IP address text
    char szNetmask[20];
    char szGateway[20];
    uint8_t byReserved1[32];    // zero
    int32_t nTcpPort;
    uint8_t byReserved2[16];    // zero
};
static_assert(sizeof(ZR_NET_CONFIGURE) == 112, "ZR_NET_CONFIGURE size");
static_assert(offsetof(ZR_NET_CONFIGURE, szNetmask) == 20, "ZR_NET_CONFIGURE layout");
static_assert(offsetof(ZR_NET_CONFIGURE, szGateway) == 40, "ZR_NET_CONFIGURE layout");
static_assert(offsetof(ZR_NET_CONFIGURE, byReserved1) == 60, "ZR_NET_CONFIGURE layout");
static_assert(offsetof(ZR_NET_CONFIGURE, nTcpPort) == 92, "ZR_NET_CONFIGURE layout");
static_assert(offsetof(ZR_NET_CONFIGURE, byReserved2) == 96, "ZR_NET_CONFIGURE layout");

// ---------------------------------------------------------------------------
// Alarm outputs
// ---------------------------------------------------------------------------

enum : int32_t { NETSDK_IO_ALARM_OUTPUT = 1 };

// Block of Wbor_IoControl for NETSDK_IO_ALARM_OUTPUT.
struct ALARM_OUTPUT_PARAM {
    int16_t nOutput;            // output number
    uint8_t byState;            // 1 on, 0 off
    uint8_t byReserved;         // zero
};
static_assert(sizeof(ALARM_OUTPUT_PARAM) == 4, "ALARM_OUTPUT_PARAM size");
static_assert(offsetof(ALARM_OUTPUT_PARAM, byState) == 2, "ALARM_OUTPUT_PARAM layout");

// ---------------------------------------------------------------------------
// Configuration blocks of Wbor_GetDevConfig / Wbor_SetDevConfig
// ---------------------------------------------------------------------------

enum NETSDK_CONFIG_COMMAND : int32_t {
    NETSDK_CFG_CHANNEL_NAME = 1,        // ZR_CHANNELNAME_CFG, channel -1
    NETSDK_CFG_TALK_FORMATS = 2,        // TALK_AUDIO_FORMAT_LIST, channel -1, get only
    NETSDK_CFG_SCREEN_DIVISION = 5,     // SCREEN_DIVISION_CONFIG, channel -1
    NETSDK_CFG_CHANNEL_DECODE = 6,      // CHANNEL_DECODE_CONFIG, per channel, get only
    NETSDK_CFG_NETWORK = 41,            // ZR_NET_CONFIGURE, channel -1, set only
    NETSDK_CFG_DECODER_CHANNELS = 49,   // DECODER_CHANNEL_CONFIG, a channel or negative for all
    NETSDK_CFG_CHANNEL_SOURCE = 51,     // CHANNEL_SOURCE_CONFIG, per channel, get only
};

// Block of configuration command 5: a decoder's screen division.
struct SCREEN_DIVISION_CONFIG {
    int32_t nReserved0;
    int32_t nMode;              // 0 one window, 2 all windows
    int32_t nChannelMask;       // bit n: channel n is shown
    uint8_t byChannel;          // the channel of the single window
    uint8_t byReserved13[3];
    uint8_t byOption;           // written as 0 by the client
    uint8_t byReserved[2607];
};
static_assert(sizeof(SCREEN_DIVISION_CONFIG) == 2624, "SCREEN_DIVISION_CONFIG size");
static_assert(offsetof(SCREEN_DIVISION_CONFIG, nMode) == 4, "SCREEN_DIVISION_CONFIG layout");
static_assert(offsetof(SCREEN_DIVISION_CONFIG, nChannelMask) == 8, "SCREEN_DIVISION_CONFIG layout");
static_assert(offsetof(SCREEN_DIVISION_CONFIG, byChannel) == 12, "SCREEN_DIVISION_CONFIG layout");
static_assert(offsetof(SCREEN_DIVISION_CONFIG, byOption) == 16, "SCREEN_DIVISION_CONFIG layout");

// Block of configuration command 6: one channel's decode settings.
struct CHANNEL_DECODE_CONFIG {
    uint8_t byReserved0[136];
    uint8_t byDecodeEnable;     // not 0: the channel's stream is decoded by the device
    uint8_t byReserved137[87];
};
static_assert(sizeof(CHANNEL_DECODE_CONFIG) == 224, "CHANNEL_DECODE_CONFIG size");
static_assert(offsetof(CHANNEL_DECODE_CONFIG, byDecodeEnable) == 136, "CHANNEL_DECODE_CONFIG layout");

// Block of configuration command 51: one channel's video source.
struct CHANNEL_SOURCE_CONFIG {
    int32_t nChannel;
    int32_t nSourceType;        // 8: a digital (network) source
    int32_t nProtocol;          // the digital source's protocol
    uint8_t byReserved[40];
};
static_assert(sizeof(CHANNEL_SOURCE_CONFIG) == 52, "CHANNEL_SOURCE_CONFIG size");
static_assert(offsetof(CHANNEL_SOURCE_CONFIG, nSourceType) == 4, "CHANNEL_SOURCE_CONFIG layout");
static_assert(offsetof(CHANNEL_SOURCE_CONFIG, nProtocol) == 8, "CHANNEL_SOURCE_CONFIG layout");

// One source of a decoder channel (a remote-channel configuration): the
// device and channel the decoder fetches by itself.
struct REMOTE_CH_CFG {
    int32_t nEnable;            // 0 or 1
    char szName[32];            // 4: UTF-8
    char szAddress[64];         // 36: the source's address, Latin-1
    int32_t nPort;              // 100
    char szUserName[32];        // 104: Latin-1
    char szPassword[32];        // 136: Latin-1
    int32_t nDevType;           // 168: the source's protocol code
    int32_t nRemoteChannel;     // 172: the source's channel, from 0
    int32_t nStreamType;        // 176: 0 main stream, 1 sub stream
    int32_t nPresetNo;          // 180
    int32_t nPresetEnable;      // 184: 0 or 1
    int32_t nTransport;         // 188: 0 TCP, 1 UDP
    uint8_t byReserved192[20];
};
static_assert(sizeof(REMOTE_CH_CFG) == 212, "REMOTE_CH_CFG size");
static_assert(offsetof(REMOTE_CH_CFG, szName) == 4, "REMOTE_CH_CFG layout");
static_assert(offsetof(REMOTE_CH_CFG, szAddress) == 36, "REMOTE_CH_CFG layout");
static_assert(offsetof(REMOTE_CH_CFG, nPort) == 100, "REMOTE_CH_CFG layout");
static_assert(offsetof(REMOTE_CH_CFG, szUserName) == 104, "REMOTE_CH_CFG layout");
static_assert(offsetof(REMOTE_CH_CFG, szPassword) == 136, "REMOTE_CH_CFG layout");
static_assert(offsetof(REMOTE_CH_CFG, nDevType) == 168, "REMOTE_CH_CFG layout");
static_assert(offsetof(REMOTE_CH_CFG, nRemoteChannel) == 172, "REMOTE_CH_CFG layout");
static_assert(offsetof(REMOTE_CH_CFG, nStreamType) == 176, "REMOTE_CH_CFG layout");
static_assert(offsetof(REMOTE_CH_CFG, nPresetNo) == 180, "REMOTE_CH_CFG layout");
static_assert(offsetof(REMOTE_CH_CFG, nPresetEnable) == 184, "REMOTE_CH_CFG layout");
static_assert(offsetof(REMOTE_CH_CFG, nTransport) == 188, "REMOTE_CH_CFG layout");

enum : int32_t {
    REMOTE_CH_CFG_MAX = 32,     // configurations of one decoder channel
    DECODER_LINK_SINGLE = 0,    // the channel shows configuration nCfgNumber
    DECODER_LINK_MULTIPLE = 1,  // the channel goes through its configurations
};

// One decoder channel's entry of configuration command 49 (its digital
// channel tour): which sources the decoder channel shows and how. Fields the
// client does not write are passed back as read.
struct DECODER_CHANNEL_ENTRY {
    int32_t nEnable;            // 0 or 1
    int32_t nReserved4;
    int32_t nLinkMode;          // 8: DECODER_LINK_SINGLE or DECODER_LINK_MULTIPLE
    int32_t nStayTime;          // 12: seconds on each configuration in multiple mode
    int32_t nCfgNumber;         // 16: the configuration single mode shows, from 0
    int32_t nReserved20;
    int32_t nDecodePolicy;      // 24: -2 (most real-time) to 2 (most fluent)
    int32_t nAVDecode;          // 28: 0 video, 1 audio, 2 both
    uint8_t byReserved32[20];
    int32_t nCfgCount;          // 52: configurations in use; a device may report more than 32
    REMOTE_CH_CFG stRemote[REMOTE_CH_CFG_MAX];   // 56 + 212 n
    uint8_t byReserved6840[32];
};
static_assert(sizeof(DECODER_CHANNEL_ENTRY) == 6872, "DECODER_CHANNEL_ENTRY size");
static_assert(offsetof(DECODER_CHANNEL_ENTRY, nLinkMode) == 8, "DECODER_CHANNEL_ENTRY layout");
static_assert(offsetof(DECODER_CHANNEL_ENTRY, nStayTime) == 12, "DECODER_CHANNEL_ENTRY layout");
static_assert(offsetof(DECODER_CHANNEL_ENTRY, nCfgNumber) == 16, "DECODER_CHANNEL_ENTRY layout");
static_assert(offsetof(DECODER_CHANNEL_ENTRY, nDecodePolicy) == 24, "DECODER_CHANNEL_ENTRY layout");
static_assert(offsetof(DECODER_CHANNEL_ENTRY, nAVDecode) == 28, "DECODER_CHANNEL_ENTRY layout");
static_assert(offsetof(DECODER_CHANNEL_ENTRY, nCfgCount) == 52, "DECODER_CHANNEL_ENTRY layout");
static_assert(offsetof(DECODER_CHANNEL_ENTRY, stRemote) == 56, "DECODER_CHANNEL_ENTRY layout");
static_assert(offsetof(DECODER_CHANNEL_ENTRY, stRemote) + offsetof(REMOTE_CH_CFG, szAddress) == 92,
              "DECODER_CHANNEL_ENTRY layout");
static_assert(offsetof(DECODER_CHANNEL_ENTRY, stRemote) + offsetof(REMOTE_CH_CFG, nTransport) == 244,
              "DECODER_CHANNEL_ENTRY layout");
static_assert(offsetof(DECODER_CHANNEL_ENTRY, byReserved6840) == 6840, "DECODER_CHANNEL_ENTRY layout");

enum : int32_t { DECODER_CHANNEL_MAX = 32 };

// Block of configuration command 49: all decoder channels of a device.
struct DECODER_CHANNEL_CONFIG {
    int32_t nCount;             // header: neither the client nor a channel write changes it
    DECODER_CHANNEL_ENTRY stChannel[DECODER_CHANNEL_MAX];   // entry n at 4 + 6872 n
};
static_assert(sizeof(DECODER_CHANNEL_CONFIG) == 219908, "DECODER_CHANNEL_CONFIG size");
static_assert(offsetof(DECODER_CHANNEL_CONFIG, stChannel) == 4, "DECODER_CHANNEL_CONFIG layout");

// The same records under the names the TV-wall pages use.
using DIGI_CH_TOUR = DECODER_CHANNEL_ENTRY;
using DIGI_CH_TOUR_CFG = DECODER_CHANNEL_CONFIG;

// ---------------------------------------------------------------------------
// Record search (device recordings and pictures)
// ---------------------------------------------------------------------------

// One search for recordings or pictures of one channel.
struct RECORD_QUERY {
    uint8_t byPicture;          // 1 pictures, 0 recordings
    uint8_t bySecondLogin;      // the device's second log-in flag byte
    uint8_t byReserved[2];      // zero
    int32_t nQueryId;
    int32_t nLoginHandle;       // written just before the SDK call
    int32_t nDeviceId;
    int32_t nChannel;           // from 0
    uint32_t tmStart;           // start of the searched span
    uint32_t tmEnd;             // end of the searched span
    int32_t nRecordType;
    int32_t nMaxCount;          // result limit per search (320)
    int32_t nLocal;             // 0 device search, 1 local storage index
    char szAddress[256];        // device address
};
static_assert(sizeof(RECORD_QUERY) == 296, "RECORD_QUERY size");
static_assert(offsetof(RECORD_QUERY, bySecondLogin) == 1, "RECORD_QUERY layout");
static_assert(offsetof(RECORD_QUERY, nQueryId) == 4, "RECORD_QUERY layout");
static_assert(offsetof(RECORD_QUERY, nLoginHandle) == 8, "RECORD_QUERY layout");
static_assert(offsetof(RECORD_QUERY, nDeviceId) == 12, "RECORD_QUERY layout");
static_assert(offsetof(RECORD_QUERY, nChannel) == 16, "RECORD_QUERY layout");
static_assert(offsetof(RECORD_QUERY, tmStart) == 20, "RECORD_QUERY layout");
static_assert(offsetof(RECORD_QUERY, tmEnd) == 24, "RECORD_QUERY layout");
static_assert(offsetof(RECORD_QUERY, nRecordType) == 28, "RECORD_QUERY layout");
static_assert(offsetof(RECORD_QUERY, nMaxCount) == 32, "RECORD_QUERY layout");
static_assert(offsetof(RECORD_QUERY, nLocal) == 36, "RECORD_QUERY layout");
static_assert(offsetof(RECORD_QUERY, szAddress) == 40, "RECORD_QUERY layout");

// One found recording or picture.
struct RECORD_FILE_INFO {
    int32_t nDeviceId;
    uint8_t byLocal;            // file from the local storage index
    uint8_t byPicture;
    uint8_t byRecordType;
    uint8_t byChannel;          // from 0
    int32_t nReserved;          // not used by the client
    uint32_t tmStart;
    uint32_t tmEnd;
    char szFileName[256];       // file name or path
    uint32_t nFileSize;         // bytes
    char szAddress[272];        // begins with the file's address text
};
static_assert(sizeof(RECORD_FILE_INFO) == 552, "RECORD_FILE_INFO size");
static_assert(offsetof(RECORD_FILE_INFO, byLocal) == 4, "RECORD_FILE_INFO layout");
static_assert(offsetof(RECORD_FILE_INFO, byPicture) == 5, "RECORD_FILE_INFO layout");
static_assert(offsetof(RECORD_FILE_INFO, byRecordType) == 6, "RECORD_FILE_INFO layout");
static_assert(offsetof(RECORD_FILE_INFO, byChannel) == 7, "RECORD_FILE_INFO layout");
static_assert(offsetof(RECORD_FILE_INFO, nReserved) == 8, "RECORD_FILE_INFO layout");
static_assert(offsetof(RECORD_FILE_INFO, tmStart) == 12, "RECORD_FILE_INFO layout");
static_assert(offsetof(RECORD_FILE_INFO, tmEnd) == 16, "RECORD_FILE_INFO layout");
static_assert(offsetof(RECORD_FILE_INFO, szFileName) == 20, "RECORD_FILE_INFO layout");
static_assert(offsetof(RECORD_FILE_INFO, nFileSize) == 276, "RECORD_FILE_INFO layout");
static_assert(offsetof(RECORD_FILE_INFO, szAddress) == 280, "RECORD_FILE_INFO layout");

// ---------------------------------------------------------------------------
// Message callbacks
// ---------------------------------------------------------------------------

// Message types of Wbor_SetMessageCallback and the callback type each takes.
enum NETSDK_MESSAGE_TYPE : int32_t {
    NETSDK_MSG_DEVICE = 0,          // PFN_DEVICE_MESSAGE
    NETSDK_MSG_DISCONNECT = 3,      // PFN_DEVICE_DISCONNECT
    NETSDK_MSG_REALPLAY = 10,       // PFN_REALPLAY_MESSAGE
};

// Values of a device message (the message type of PFN_DEVICE_MESSAGE); the
// data holds one state byte per channel (per disk for disk errors; one byte
// for disk full), not 0 = active.
enum NETSDK_DEVICE_MESSAGE : int32_t {
    NETSDK_DEVMSG_ALARM_INPUT = 0,
    NETSDK_DEVMSG_MOTION = 1,
    NETSDK_DEVMSG_TAMPER = 2,
    NETSDK_DEVMSG_VIDEO_LOSS = 3,
    NETSDK_DEVMSG_DISK_FULL = 4,
    NETSDK_DEVMSG_DISK_ERROR = 5,
};

// ---------------------------------------------------------------------------
// Callback types (plain C calling convention; every user pointer is handed
// back unchanged). Data pointers are valid only during the call.
// ---------------------------------------------------------------------------

extern "C" {

typedef void (*PFN_REALPLAY_DATA)(int32_t liveHandle, int32_t dataType, const uint8_t* data,
                                  int32_t length, void* user);
typedef void (*PFN_REALPLAY_MESSAGE)(int32_t handle, int32_t value, void* user);
typedef void (*PFN_DEVICE_MESSAGE)(int32_t loginHandle, int32_t value, const uint8_t* data,
                                   int32_t length, void* user);
typedef void (*PFN_DEVICE_DISCONNECT)(int32_t handle, int32_t value1, int32_t value2, void* user);
typedef void (*PFN_TALK_AUDIO)(int32_t talkHandle, const uint8_t* data, int32_t length,
                               uint8_t dataType, void* user);
typedef void (*PFN_PLAYBACK_POS)(int32_t handle, int32_t totalSize, int32_t doneSize, void* user);
typedef int32_t (*PFN_PLAYBACK_DATA)(int32_t handle, int32_t dataType, const uint8_t* data,
                                     int32_t length, void* user);
typedef void (*PFN_RECORD_QUERY)(RECORD_FILE_INFO* files, int32_t count, void* context);

// The callback argument of Wbor_SetMessageCallback: one of PFN_DEVICE_MESSAGE,
// PFN_DEVICE_DISCONNECT or PFN_REALPLAY_MESSAGE, by message type, cast to this
// type; the library casts it back by the type before calling it.
typedef void (*PFN_NETSDK_MESSAGE)(void);

// ---------------------------------------------------------------------------
// Entry points, as looked up by name. Handles are ints; 0 = failed or none.
// ---------------------------------------------------------------------------

typedef bool (*PFN_Wbor_InitSDK)(int32_t vendor);
typedef int32_t (*PFN_Wbor_UnInitSDK)(void);
typedef int32_t (*PFN_Wbor_LoginDevice)(const char* address, int32_t port, const char* user,
                                        const char* password, DEVICE_LOGIN_PARAM* param,
                                        int32_t loginMode);
typedef void (*PFN_Wbor_Logout)(int32_t loginHandle);
typedef int32_t (*PFN_Wbor_StartRealPlay)(int32_t loginHandle, int32_t channel, int32_t streamType,
                                          int32_t reserved, PFN_REALPLAY_DATA callback, void* user,
                                          int32_t* error);
typedef int32_t (*PFN_Wbor_StopRealPlay)(int32_t liveHandle, int32_t loginHandle, int32_t channel);
typedef int32_t (*PFN_Wbor_StartTalk)(int32_t loginHandle, TALK_AUDIO_FORMAT* format,
                                      PFN_TALK_AUDIO callback, void* user);
typedef bool (*PFN_Wbor_StopTalk)(int32_t talkHandle, int32_t reserved);
typedef int32_t (*PFN_Wbor_SendTalkData)(int32_t talkHandle, const uint8_t* data, int32_t length);
typedef bool (*PFN_Wbor_GetDevConfig)(int32_t loginHandle, int32_t command, int32_t channel,
                                      void* input, void* output, int32_t timeoutMs, int32_t extra,
                                      bool reserved);
typedef bool (*PFN_Wbor_SetDevConfig)(int32_t loginHandle, int32_t command, int32_t channel,
                                      void* block, int32_t extra, bool reserved);
typedef bool (*PFN_Wbor_MakeKeyFrame)(int32_t loginHandle, int32_t channel, int32_t streamType);
typedef bool (*PFN_Wbor_SendPtzCtrl)(int32_t loginHandle, int32_t channel, int32_t command,
                                     PTZ_CONTROL_PARAM* param, void* answer, int32_t flag,
                                     bool reserved);
typedef int32_t (*PFN_Wbor_QueryRecrodFile)(RECORD_QUERY* query, PFN_RECORD_QUERY callback,
                                            void* context);
typedef int32_t (*PFN_Wbor_PlaybackByRecordFile)(int32_t loginHandle, int32_t channel,
                                                 RECORD_FILE_INFO* file, PFN_PLAYBACK_POS posCallback,
                                                 PFN_PLAYBACK_DATA dataCallback, void* user);
typedef int32_t (*PFN_Wbor_DownLoadByRecordFile)(int32_t loginHandle, int32_t channel,
                                                 RECORD_FILE_INFO* file, char* localPath,
                                                 PFN_PLAYBACK_POS posCallback, void* user);
typedef int32_t (*PFN_Wbor_PlaybackByTime)(int32_t loginHandle, int32_t channel, int32_t startTime,
                                           int32_t endTime, PFN_PLAYBACK_POS posCallback,
                                           PFN_PLAYBACK_DATA dataCallback, void* user,
                                           int32_t window);
typedef bool (*PFN_Wbor_PlaybackControl)(int32_t playHandle, int32_t command, int32_t value,
                                         int32_t reserved1, int32_t reserved2);
typedef bool (*PFN_Wbor_PausePlayback)(int32_t playHandle, int32_t reserved1, int32_t reserved2,
                                       bool pause);
typedef bool (*PFN_Wbor_StopPlayback)(int32_t playHandle, int32_t reserved1, int32_t reserved2);
typedef bool (*PFN_Wbor_StopDownLoad)(int32_t downloadHandle, int32_t reserved1, int32_t reserved2);
typedef bool (*PFN_Wbor_SeekPlayBack)(int32_t playHandle, int32_t time, int32_t offset,
                                      int32_t reserved1, int32_t reserved2);
typedef bool (*PFN_Wbor_SearchDevice)(SEARCH_DEVICE_INFO* results, int32_t* count, int32_t timeoutMs);
typedef void (*PFN_Wbor_SetMessageCallback)(int32_t type, PFN_NETSDK_MESSAGE callback, void* user);
typedef void (*PFN_Wbor_SynDeviceTime)(int32_t loginHandle);
typedef bool (*PFN_Wbor_IoControl)(int32_t loginHandle, int32_t ioType, void* block, int32_t length);
typedef bool (*PFN_WBOR_InitP2PServerAddress)(const char* server, int32_t port, const char* user,
                                              const char* password, int32_t type);
typedef int32_t (*PFN_WBOR_SetConfigOverNet)(int32_t kind, int32_t channel, ZR_CONFIG_NET_COMMON* block,
                                             int32_t length, int32_t timeoutMs);
typedef bool (*PFN_WBOR_AudioEnableSend)(int32_t liveHandle, bool enable);
typedef int32_t (*PFN_WBOR_DownLoadByTime)(int32_t loginHandle, int32_t channel, int32_t startTime,
                                           int32_t endTime, int32_t reserved1, char* localPath,
                                           uint8_t reserved2, PFN_PLAYBACK_POS posCallback, void* user,
                                           int32_t reserved3);

}  // extern "C"
