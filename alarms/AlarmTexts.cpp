/*
 * Builds the texts shown for alarm records from two sources: catalogue keys indexed by alarm type,
 * and device names copied from the data center. TypeKey is the only type table. TypeText,
 * NoticeDescription and BarText all go through it, so a type outside 0–7 gets no type text
 * anywhere. When a device has disappeared, NoticeDescription returns an empty string and BarText
 * returns only the time.
 */
#include "alarms/AlarmTexts.h"

#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"

#include <QDateTime>

namespace alarmtext {

const char *TypeKey(int type)
{
    static const char *const keys[] = {"Alarm.AlarmSensor", "Alarm.Motion",    "Alarm.Shelter",
                                       "Alarm.Lost",        "Alarm.DiskFul",   "Alarm.DiskError",
                                       "Alarm.SoundDetect", "Alarm.Disconnect"};
    // The eight keys match NOTICE_ALARM_INPUT through NOTICE_DISCONNECT. NOTICE_OPERATION (10) and
    // negative types give null.
    return type >= 0 && type < 8 ? keys[type] : nullptr;
}

QString TypeText(int type)
{
    const char *key = TypeKey(type);
    return key ? CatalogueText(key) : QString();
}

bool HasNoChannel(int type)
{
    return type == NOTICE_DISK_FULL || type == NOTICE_DISK_ERROR || type == NOTICE_DISCONNECT;
}


bool DeviceName(int deviceId, QString *name)
{
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(deviceId, &device))
        return false;
    *name = DeviceDisplayName(device);
    return true;
}

QString NoticeDescription(const ALARM_INFO &alarm)
{
    QString name;
    if (!DeviceName(alarm.nDeviceId, &name))
        return QString();
    QString text = CatalogueText("Alarm.Device") + QStringLiteral("[%1].").arg(name);
    // Channel text applies only to types 0–3. For example, device "Gate" with type 1 and channel 0
    // gives Device[Gate].Channel[1]. followed by the motion text.
    if (alarm.byType <= NOTICE_VIDEO_LOSS)
        text += CatalogueText("Alarm.Channel") + QStringLiteral("[%1].").arg(int(alarm.byChannel) + 1);
    return text + TypeText(alarm.byType);
}

QString BarText(const ALARM_INFO &alarm)
{
    const QString time = TimeText(alarm.tReceived, "hh:mm:ss");
    QString name;
    if (!DeviceName(alarm.nDeviceId, &name))
        return QStringLiteral(" %1 ").arg(time);
    const int type = alarm.byType;
    const QString typeText = TypeKey(type) ? QStringLiteral("[%1]").arg(TypeText(type)) : QString();
    QString channel;
    // For example, type 1 at 09:05:03 from "Gate" on channel 2 gives "[Motion text] 09:05:03
    // Gate_ChannelNo3". Type 0 uses the alarm-channel text instead. Types 4–7 carry no channel
    // part.
    if (type == NOTICE_ALARM_INPUT)
        channel = QStringLiteral("_%1%2").arg(CatalogueText("Alarm.Alarm Channel")).arg(int(alarm.byChannel) + 1);
    else if (type >= NOTICE_MOTION && type <= NOTICE_VIDEO_LOSS)
        channel = QStringLiteral("_%1%2").arg(CatalogueText("Alarm.ChannelNo")).arg(int(alarm.byChannel) + 1);
    return QStringLiteral("%1 %2 %3%4").arg(typeText, time, name, channel);
}

QString TimeText(std::int64_t when, const char *format)
{
    // Only the low 32 bits are used, read as unsigned, so a negative value becomes a large
    // positive number of seconds.
    const qint64 low = static_cast<quint32>(when);
    return QDateTime::fromSecsSinceEpoch(low, Qt::LocalTime).toString(QLatin1String(format));
}

} // namespace alarmtext
