#pragma once
// Named records of the log-in module's commands and notifications that carry
// more than two parameters (see LiveMessages.h for the conventions: From reads
// a message, To sets nCommand and the named fields only).
//
// Threads: plain values, no shared state.

#include "core/appcontext/ProcessMsg.h"
#include "devicelayer/protocol/MessageFields.h"

#include <cstdint>

// 202 CMD_LOGIN_DEVICE (request); the answer's nResult: 0 logged in, 1
// already logged in, negative failed. The log-in module reads only the
// device; the other fields travel to the sender's reply.
struct LoginDeviceMsg {
    int deviceId = 0;
    int planWindow = 0;          // 1 for a monitor-plan window (a failure writes no log line)
    int parkedId = 0;            // the command parked behind the log-in, 0 none

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.planWindow, &PROCESS_MSG::nChannel);
        io(r.parkedId, &PROCESS_MSG::nContextId);
    }
    static LoginDeviceMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<LoginDeviceMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_LOGIN_DEVICE;
        WriteMsgFields(*this, msg);
    }
};

// 206 CMD_LOGOUT_DEVICE (notification).
struct LogoutDeviceMsg {
    int deviceId = 0;
    int mode = 0;                // LOGOUT_MODE_LOST, or the vendor id of a deleted device
    int loginHandle = 0;         // 0 for a normal log-out, else the log-in to end

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.mode, &PROCESS_MSG::nParam2);
        io(r.loginHandle, &PROCESS_MSG::nParam8);
    }
    static LogoutDeviceMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<LogoutDeviceMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_LOGOUT_DEVICE;
        WriteMsgFields(*this, msg);
    }
};

// 2 CMD_DEVICE_ALARM (to the user interface): an alarm started or ended.
struct DeviceAlarmMsg {
    int deviceId = 0;
    int channel = 0;             // from 0
    int alarmType = 0;           // NETSDK_DEVICE_MESSAGE type
    int start = 0;               // 1 started, 0 ended
    std::uint32_t time = 0;      // seconds since 1970

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.alarmType, &PROCESS_MSG::nParam2);
        io(r.start, &PROCESS_MSG::nParam3);
        io(r.time, &PROCESS_MSG::nParam8);
    }
    static DeviceAlarmMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<DeviceAlarmMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_DEVICE_ALARM;
        WriteMsgFields(*this, msg);
    }
};
