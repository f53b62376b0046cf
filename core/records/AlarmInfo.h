#pragma once
// ALARM_INFO: one alarm or operation notice, shared by the application
// context's notice pool and the alarm and operation log.

#include <cstdint>

// One alarm or operation notice. Also stored in and read back from the alarm
// and operation log by value.
struct ALARM_INFO {
    std::uint32_t nInfoId = 0;     // the pool's key, given when the record is registered
    int nDeviceId = 0;             // device of the notice
    unsigned char byChannel = 0;   // channel of the notice
    unsigned char byType = 0;      // ALARM_TYPE of an alarm notice; 10 for an operation-log notice
    unsigned char byKind = 0;      // 1 for an alarm notice
    unsigned char byRead = 0;      // 0 unread; 1 once the operator clicked its row
    std::int64_t tReceived = 0;    // time of the notice (seconds since 1970)
};
