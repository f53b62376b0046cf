#pragma once
// Records of the alarm side of the application context: ALARM_INFO, the notice
// record of the alarm and operation notice lists (pooled by the context and
// addressed by its info id), and ALARM_LINK_EVENT, an alarm that carries a
// linkage rule, handed from the alarm handler to the live-video front.

#include <cstdint>

class CAlarmTypeLinkage;

// One alarm or operation notice. Also stored in and read back from the alarm
// and operation log by value.
struct ALARM_INFO {
    std::uint32_t nInfoId = 0;     // drawn when the record is first allocated; kept on reuse
    int nDeviceId = 0;             // device of the notice
    unsigned char byChannel = 0;   // channel of the notice
    unsigned char byType = 0;      // ALARM_TYPE of an alarm notice; 10 for an operation-log notice
    unsigned char byKind = 0;      // 1 for an alarm notice
    unsigned char bStale = 0;      // 1 once the record has been released
    std::int64_t tReceived = 0;    // time of the notice (seconds since 1970)
};

// An alarm with the linkage rule of its alarm type. Copied by value into and
// out of the context's store; pLinkage is owned by whoever holds the event:
// the store while it is stored, the taker afterwards.
struct ALARM_LINK_EVENT {
    int nEventId = 0;                      // stamped by CAppContext::PushAlarmLinkEvent
    int nDeviceId = 0;                     // device that raised the alarm
    int nChannel = 0;                      // channel of the alarm
    int nAlarmType = 0;                    // ALARM_TYPE of the alarm
    CAlarmTypeLinkage *pLinkage = nullptr; // a clone of the linkage rule of that alarm type
};
