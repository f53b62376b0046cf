#pragma once
// Texts of alarm records shared by the alarm notice list, its log search and
// the notice bar: the catalogue key of an alarm type, the shown name of a
// device and the one-line descriptions.
//
// Threads: any (the catalogue and the data center copy under their locks).

#include "core/language/InitLanguage.h"
#include "core/records/AlarmInfo.h"

#include <QString>

struct DEVICE_INFO;

// Alarm types of ALARM_INFO::byType.
enum ALARM_NOTICE_TYPE : int {
    NOTICE_ALARM_INPUT = 0,
    NOTICE_MOTION = 1,
    NOTICE_TAMPER = 2,
    NOTICE_VIDEO_LOSS = 3,
    NOTICE_DISK_FULL = 4,
    NOTICE_DISK_ERROR = 5,
    NOTICE_SOUND = 6,
    NOTICE_DISCONNECT = 7,
    NOTICE_OPERATION = 10,
};

namespace alarmtext {

// "Alarm.AlarmSensor" ... "Alarm.Disconnect" for types 0-7; null otherwise.
const char *TypeKey(int type);
// The looked-up text of TypeKey; empty for other types.
QString TypeText(int type);
// Types 4, 5 and 7 concern the whole device: no channel is searched or shown.
bool HasNoChannel(int type);
// The device's name, or its address when the name is empty, of a device of
// the data center; false when it does not hold it.
bool DeviceName(int deviceId, QString *name);
// The record-tab description: "Alarm.Device[name]." then, for types 0-3,
// "Alarm.Channel[n]." (channel from 1), then the type text; empty when the
// device is gone.
QString NoticeDescription(const ALARM_INFO &alarm);
// The notice bar's text of an alarm: "[type] hh:mm:ss name_ChannelN"; a
// device that is gone leaves " hh:mm:ss ".
QString BarText(const ALARM_INFO &alarm);
// Receive time (low 32 bits, local time) in `format`.
QString TimeText(std::int64_t when, const char *format);

} // namespace alarmtext
