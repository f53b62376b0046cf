#pragma once
// Named records of the talk commands (352-354), read from and written to a
// PROCESS_MSG in one place. To sets nCommand and the named fields and leaves
// every other field (nKind, nSeq, ...) as it is.
//
// 354 CMD_STOP_DEVICE_TALK travels two ways: from the hub to the talk module
// when a device goes off line, and from the talk module to the user interface
// (a notification) when that ended the talk with the device, so the interface
// clears its talking device.
//
// Threads: plain values, no shared state.

#include "core/appcontext/ProcessMsg.h"
#include "devicelayer/protocol/MessageFields.h"

// 352 CMD_START_TALK (request): answered 0 started, -1 no such device, -2 a
// talk is already running, -3 the talk could not be started.
struct StartTalkMsg {
    int deviceId = 0;
    int encoding = 0;            // TALK_ENCODE_TYPE of the talk (0, 1 PCM; 2 A-law; 3 none; 4 mu-law)

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.encoding, &PROCESS_MSG::nChannel);
    }
    static StartTalkMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<StartTalkMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_START_TALK;
        WriteMsgFields(*this, msg);
    }
};

// 353 CMD_STOP_TALK (request: answered 0, or -1 while another device's talk
// runs, which goes on) and 354 CMD_STOP_DEVICE_TALK (notification).
struct StopTalkMsg {
    int deviceId = 0;

    template <class R, class Io> static void Fields(R &r, Io &io) { io(r.deviceId, &PROCESS_MSG::nDeviceId); }
    static StopTalkMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<StopTalkMsg>(msg); }
    // Sets nCommand to `code` (353 or 354).
    void To(PROCESS_MSG &msg, int code) const
    {
        msg.nCommand = code;
        WriteMsgFields(*this, msg);
    }
};
