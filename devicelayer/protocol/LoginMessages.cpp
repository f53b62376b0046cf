/*
 * Converts the log-in, log-out and device-alarm records to and from a PROCESS_MSG, one slot per
 * field. Each From fills a default record from its listed slots only. Each To sets nCommand and
 * those same slots, and leaves every other field of the message (nKind, nSeq, ...) as it was.
 */
#include "devicelayer/protocol/LoginMessages.h"

LoginDeviceMsg LoginDeviceMsg::From(const PROCESS_MSG &msg)
{
    LoginDeviceMsg r;
    r.deviceId = msg.nDeviceId;
    r.planWindow = msg.nChannel;
    r.parkedId = msg.nContextId;
    return r;
}

void LoginDeviceMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_LOGIN_DEVICE;
    msg.nDeviceId = deviceId;
    msg.nChannel = planWindow;
    msg.nContextId = parkedId;
}

LogoutDeviceMsg LogoutDeviceMsg::From(const PROCESS_MSG &msg)
{
    LogoutDeviceMsg r;
    r.deviceId = msg.nDeviceId;
    r.mode = msg.nParam2;
    r.loginHandle = msg.nParam8;
    return r;
}

void LogoutDeviceMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_LOGOUT_DEVICE;
    msg.nDeviceId = deviceId;
    msg.nParam2 = mode;
    msg.nParam8 = loginHandle;
}

DeviceAlarmMsg DeviceAlarmMsg::From(const PROCESS_MSG &msg)
{
    DeviceAlarmMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.alarmType = msg.nParam2;
    r.start = msg.nParam3;
    // The signed nParam8 slot is read as an unsigned count of seconds, so To's cast back to int
    // restores the same bits.
    r.time = static_cast<std::uint32_t>(msg.nParam8);
    return r;
}

void DeviceAlarmMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_DEVICE_ALARM;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = alarmType;
    msg.nParam3 = start;
    msg.nParam8 = static_cast<int>(time);
}
