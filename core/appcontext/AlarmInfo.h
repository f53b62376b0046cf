#pragma once
// Records of the alarm side of the application context: ALARM_INFO, the notice
// record of the alarm and operation notice lists (pooled by the context and
// addressed by its info id), and ALARM_LINK_EVENT, an alarm that carries a
// linkage rule, handed from the alarm handler to the live-video front.

#include "core/records/AlarmInfo.h"

#include <cstdint>
#include <memory>

class CAlarmTypeLinkage;

// An alarm with the linkage rule of its alarm type. Copied by value into and
// out of the context's store, and handed on by the live-video front; the
// copies share the rule, which nobody changes once it is made (a reader that
// walks its policies walks a Clone), and the last copy to go frees it.
struct ALARM_LINK_EVENT {
    int nEventId = 0;                      // stamped by CAppContext::PushAlarmLinkEvent
    int nDeviceId = 0;                     // device that raised the alarm
    int nChannel = 0;                      // channel of the alarm
    int nAlarmType = 0;                    // ALARM_TYPE of the alarm
    std::shared_ptr<const CAlarmTypeLinkage> pLinkage; // a copy of the linkage rule of that alarm type
};
