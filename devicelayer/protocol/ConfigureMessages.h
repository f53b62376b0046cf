#pragma once
// Named records of the configuration commands (252-277) that carry more than
// two parameters, and of the LAN-search result notification (9): the one
// place that says which PROCESS_MSG field carries what. Each record's Fields
// list pairs its members with the message fields (MessageFields.h); code
// reads a message with Xxx::From(msg) and fills one with Xxx::To(msg); To
// sets nCommand and the fields the record names and leaves every other field
// (nKind, nSeq, nContextId, ...) as it is.
//
// Commands with at most two parameters have no record: 252 CMD_GET_PRESETS
// and 255 CMD_GET_TOUR (nDeviceId, nChannel); 264 CMD_GET_CHANNEL_NAME,
// 265 CMD_SET_CHANNEL_NAME, 270 CMD_GET_SCREEN_DIVISION (answer: nParam2 the
// division mode) and 276 CMD_SYNC_DEVICE_TIME (nDeviceId); 267
// CMD_GET_DIGITAL_CHANNEL_TOUR and 268 CMD_SET_DIGITAL_CHANNEL_TOUR
// (nDeviceId, nParam8 the decoder channel or -1 for all); 272
// CMD_LOGIN_READ_CONFIG (nDeviceId, nChannel); 277 CMD_LAN_SEARCH (none).
//
// Blocks of the caller: the configuration blocks of 262 and 263 and the tour
// blocks of 267 and 268 are never carried by address. The caller lends them
// through the loan table (devicelayer/logic/BlockLoans.h) under the request's
// nSeq before posting it; nParam5 and nParam6 stay 0.
//
// Threads: plain values, no shared state.

#include "core/appcontext/ProcessMsg.h"
#include "devicelayer/protocol/MessageFields.h"
#include "platform/sdkabi/NetSdkTypes.h"

#include <QByteArray>

#include <cstdint>

// Preset numbers are 1-255 everywhere (the preset record holds one byte).
constexpr int PTZ_PRESET_NUMBER_MIN = 1;
constexpr int PTZ_PRESET_NUMBER_MAX = 255;
// Characters of a preset name (the record's 32 bytes with the terminator).
constexpr int PTZ_PRESET_NAME_MAX = 31;

// 253 CMD_SET_PRESET: sets (or renames) a preset at the channel's position.
struct SetPresetMsg {
    int deviceId = 0;
    int channel = 0;             // from 0
    int value3 = 0;              // byte 3 of the preset record
    int value4 = 0;              // byte 4 of the preset record
    int preset = 0;              // preset number, 1-255
    QByteArray name;             // UTF-8, cut to PTZ_PRESET_NAME_MAX bytes by To

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.value3, &PROCESS_MSG::nParam2);
        io(r.value4, &PROCESS_MSG::nParam3);
        io(r.preset, &PROCESS_MSG::nParam8);
        io(r.name, &PROCESS_MSG::szText, PTZ_PRESET_NAME_MAX + 1);
    }
    static SetPresetMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<SetPresetMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SET_PRESET;
        WriteMsgFields(*this, msg);
    }
};

// 254 CMD_DELETE_PRESET.
struct DeletePresetMsg {
    int deviceId = 0;
    int channel = 0;
    int preset = 0;              // preset number, 1-255

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.preset, &PROCESS_MSG::nParam8);
    }
    static DeletePresetMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<DeletePresetMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_DELETE_PRESET;
        WriteMsgFields(*this, msg);
    }
};

// 256 CMD_ADD_TOUR_POINT: appends a preset to a tour.
struct AddTourPointMsg {
    int deviceId = 0;
    int channel = 0;
    int tour = 0;                // tour number, 0-255
    int preset = 0;              // preset number of the point, 1-255
    int value = 0;               // the point's further value (byte 4), 0-255
    int speed = 0;               // speed (byte 3), 0-255
    int stayTime = 0;            // stay time (byte 1), 0-255

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.tour, &PROCESS_MSG::nParam2);
        io(r.preset, &PROCESS_MSG::nParam3);
        io(r.value, &PROCESS_MSG::nParam8);
        io(r.speed, &PROCESS_MSG::nParam9);
        io(r.stayTime, &PROCESS_MSG::nParam10);
    }
    static AddTourPointMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<AddTourPointMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_ADD_TOUR_POINT;
        WriteMsgFields(*this, msg);
    }
};

// 257 CMD_DELETE_TOUR_POINT: removes the point of a preset from a tour.
struct DeleteTourPointMsg {
    int deviceId = 0;
    int channel = 0;
    int tour = 0;                // tour number, 0-255
    int preset = 0;              // preset number of the point, 1-255
    int stayTime = 0;            // the point's stay time (the device's fifth value)

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.tour, &PROCESS_MSG::nParam2);
        io(r.preset, &PROCESS_MSG::nParam3);
        io(r.stayTime, &PROCESS_MSG::nParam10);
    }
    static DeleteTourPointMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<DeleteTourPointMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_DELETE_TOUR_POINT;
        WriteMsgFields(*this, msg);
    }
};

// 258 CMD_CLEAR_TOUR: removes a whole tour.
struct ClearTourMsg {
    int deviceId = 0;
    int channel = 0;
    int tour = 0;                // tour number, 0-255

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.tour, &PROCESS_MSG::nParam2);
    }
    static ClearTourMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<ClearTourMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_CLEAR_TOUR;
        WriteMsgFields(*this, msg);
    }
};

// 259 CMD_PTZ_DIRECTION, 260 CMD_PTZ_LENS and 261 CMD_PTZ_FUNCTION: one PTZ
// command of the live view on a channel.
struct PtzControlMsg {
    int deviceId = 0;
    int channel = 0;
    int command = 0;             // the PTZ command (0-3, 32-35 directions; 4-9 lens; functions)
    int value = 0;               // speed (259, 260) or the function's value (261)
    bool stop = false;           // 1 stops what the command started

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.command, &PROCESS_MSG::nParam2);
        io(r.value, &PROCESS_MSG::nParam3);
        io(r.stop, &PROCESS_MSG::nParam9);
    }
    static PtzControlMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<PtzControlMsg>(msg); }
    // Sets nCommand to `code` (259, 260 or 261).
    void To(PROCESS_MSG &msg, int code) const
    {
        msg.nCommand = code;
        WriteMsgFields(*this, msg);
    }
};

// 262 CMD_GET_REMOTE_CONFIG and 263 CMD_SET_REMOTE_CONFIG: one configuration
// block of the remote-configuration host. The block (and for 262 an optional
// input block) is lent under the request's nSeq (BLOCK_LOAN_BLOCK,
// BLOCK_LOAN_INPUT); the answer of 263 carries nParam5 0.
struct RemoteConfigMsg {
    int deviceId = 0;
    int configCommand = 0;       // the SDK's configuration command
    int configChannel = 0;       // its channel argument (-1: the device)
    int extra = 0;               // the SDK call's extra value

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.configCommand, &PROCESS_MSG::nParam8);
        io(r.configChannel, &PROCESS_MSG::nParam2);
        io(r.extra, &PROCESS_MSG::nChannel);
    }
    static RemoteConfigMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<RemoteConfigMsg>(msg); }
    // Sets nCommand to `code` (262 or 263); no block travels by address.
    void To(PROCESS_MSG &msg, int code) const
    {
        msg.nCommand = code;
        WriteMsgFields(*this, msg);
        msg.nParam5 = 0;
        msg.nParam6 = 0;
    }
};

// 269 CMD_SET_DECODER_LINK: a decoder channel shows a channel of another device.
struct DecoderLinkMsg {
    int decoderId = 0;           // the decoder
    int decoderChannel = 0;      // its channel, 0-31
    int sourceId = 0;            // the device to show
    int sourceChannel = 0;       // its channel

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.decoderId, &PROCESS_MSG::nDeviceId);
        io(r.decoderChannel, &PROCESS_MSG::nParam8);
        io(r.sourceId, &PROCESS_MSG::nParam9);
        io(r.sourceChannel, &PROCESS_MSG::nParam10);
    }
    static DecoderLinkMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<DecoderLinkMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SET_DECODER_LINK;
        WriteMsgFields(*this, msg);
    }
};

// 271 CMD_SET_SCREEN_DIVISION: a decoder shows one window or all.
struct ScreenDivisionMsg {
    int deviceId = 0;            // the decoder
    bool single = false;         // one window, else all windows
    int channel = 0;             // the channel of the one window, 0-31

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.single, &PROCESS_MSG::nChannel);
        io(r.channel, &PROCESS_MSG::nParam2);
    }
    // Only 1 in nChannel means one window.
    static ScreenDivisionMsg From(const PROCESS_MSG &msg)
    {
        ScreenDivisionMsg m = ReadMsgFields<ScreenDivisionMsg>(msg);
        m.single = msg.nChannel == 1;
        return m;
    }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SET_SCREEN_DIVISION;
        WriteMsgFields(*this, msg);
    }
};

// 273 CMD_ALARM_OUTPUT: switches an alarm output. The answer carries nParam5 0.
struct AlarmOutputMsg {
    int deviceId = 0;
    bool on = false;             // switches the output on
    int output = 0;              // output number, 0-32767
    int ioType = 0;              // NETSDK_IO_ALARM_OUTPUT (1) is the only type carried out

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.on, &PROCESS_MSG::nChannel);
        io(r.output, &PROCESS_MSG::nParam2);
        io(r.ioType, &PROCESS_MSG::nParam8);
    }
    static AlarmOutputMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<AlarmOutputMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_ALARM_OUTPUT;
        WriteMsgFields(*this, msg);
    }
};

// The log-in data of a device whose network settings are changed, as the
// device pages fill it (szText2 of 274 and 275). Plain bytes in the message.
struct LOGININFO {
    std::int32_t nReserved = 0;      // not read by the configuration module
    std::int32_t nRow = 0;           // the page's LAN-search table row, not read here
    std::int32_t nFac = 0;           // vendor id: selects the network SDK
    char szIP[20] = {};              // address text
    std::int32_t nPort = 0;
    char szUserName[64] = {};
    char szPassword[64] = {};
};
static_assert(sizeof(LOGININFO) == 164, "LOGININFO size");
static_assert(sizeof(LOGININFO) <= PROCESS_MSG_TEXT_SIZE, "LOGININFO fits a text field");
static_assert(sizeof(ZR_NET_CONFIGURE) <= PROCESS_MSG_TEXT_SIZE, "ZR_NET_CONFIGURE fits a text field");
static_assert(sizeof(ZR_CONFIG_NET_COMMON) <= PROCESS_MSG_TEXT_SIZE, "ZR_CONFIG_NET_COMMON fits a text field");

// 274 CMD_SET_DEVICE_NETWORK: new network settings written after a
// temporary log-in to the device.
struct SetDeviceNetworkMsg {
    ZR_NET_CONFIGURE settings{};
    LOGININFO login;

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.settings, &PROCESS_MSG::szText);
        io(r.login, &PROCESS_MSG::szText2);
    }
    // Beyond the list: the texts of both blocks come back terminated and the
    // reserved bytes of the settings zero.
    static SetDeviceNetworkMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SET_DEVICE_NETWORK;
        WriteMsgFields(*this, msg);
    }
};

// 275 CMD_SET_NETWORK_OVER_LAN: a found device's network block written back
// over the LAN, without a log-in.
struct SetNetworkOverLanMsg {
    ZR_CONFIG_NET_COMMON block{}; // the block as the search reported it, with the new address
    LOGININFO login;              // only the vendor id is used

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.block, &PROCESS_MSG::szText);
        io(r.login, &PROCESS_MSG::szText2);
    }
    // Beyond the list: the texts of the log-in data come back terminated.
    static SetNetworkOverLanMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SET_NETWORK_OVER_LAN;
        WriteMsgFields(*this, msg);
    }
};

// 9 CMD_LAN_SEARCH_RESULT (to the user interface): the start of a LAN search
// (vendor -1) or the end of one vendor's search.
struct LanSearchResultMsg {
    int result = 0;              // 0, or -1 when that vendor's search failed
    int sdkCount = 0;            // at the start the number of searches to come, else 0
    int vendor = -1;             // -1 at the start, else the vendor id

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.result, &PROCESS_MSG::nResult);
        io(r.sdkCount, &PROCESS_MSG::nChannel);
        io(r.vendor, &PROCESS_MSG::nParam2);
    }
    static LanSearchResultMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<LanSearchResultMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_LAN_SEARCH_RESULT;
        WriteMsgFields(*this, msg);
    }
};
