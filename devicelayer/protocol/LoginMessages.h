#pragma once
// Named records of the log-in module's commands and notifications that carry
// more than two parameters (see LiveMessages.h for the conventions: From reads
// a message, To sets nCommand and the named fields only).
//
// Threads: plain values, no shared state.

#include "core/appcontext/ProcessMsg.h"

#include <cstdint>

// 202 CMD_LOGIN_DEVICE (request); the answer's nResult: 0 logged in, 1
// already logged in, negative failed. The log-in module reads only the
// device; the other fields travel to the sender's reply.
struct LoginDeviceMsg {
    int deviceId = 0;            // nDeviceId
    int planWindow = 0;          // nChannel: 1 for a monitor-plan window (a failure writes no log line)
    int parkedId = 0;            // nContextId: the command parked behind the log-in, 0 none
    static LoginDeviceMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 206 CMD_LOGOUT_DEVICE (notification).
struct LogoutDeviceMsg {
    int deviceId = 0;            // nDeviceId
    int mode = 0;                // nParam2: LOGOUT_MODE_LOST, or the vendor id of a deleted device
    int loginHandle = 0;         // nParam8: 0 for a normal log-out, else the log-in to end
    static LogoutDeviceMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 2 CMD_DEVICE_ALARM (to the user interface): an alarm started or ended.
struct DeviceAlarmMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel, from 0
    int alarmType = 0;           // nParam2: NETSDK_DEVICE_MESSAGE type
    int start = 0;               // nParam3: 1 started, 0 ended
    std::uint32_t time = 0;      // nParam8: seconds since 1970
    static DeviceAlarmMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};
