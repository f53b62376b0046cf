#include "devicelayer/protocol/ConfigureMessages.h"

#include "core/util/FixedText.h"

#include <cstring>
#include <type_traits>

namespace {

// Copies a plain record out of a text field (every record here fits).
template <typename T>
T RecordOf(const char (&field)[PROCESS_MSG_TEXT_SIZE])
{
    static_assert(std::is_trivially_copyable<T>::value && sizeof(T) <= PROCESS_MSG_TEXT_SIZE, "fits a text field");
    T out;
    std::memcpy(&out, field, sizeof(T));
    return out;
}

template <typename T>
void PutRecord(char (&field)[PROCESS_MSG_TEXT_SIZE], const T &record)
{
    static_assert(std::is_trivially_copyable<T>::value && sizeof(T) <= PROCESS_MSG_TEXT_SIZE, "fits a text field");
    std::memset(field, 0, PROCESS_MSG_TEXT_SIZE);
    std::memcpy(field, &record, sizeof(T));
}

// A text field of a record that came from outside: terminated in place.
template <std::size_t N>
void Terminate(char (&field)[N])
{
    field[N - 1] = '\0';
}

LOGININFO LoginOf(const PROCESS_MSG &msg)
{
    LOGININFO login = RecordOf<LOGININFO>(msg.szText2);
    Terminate(login.szIP);
    Terminate(login.szUserName);
    Terminate(login.szPassword);
    return login;
}

} // namespace

SetPresetMsg SetPresetMsg::From(const PROCESS_MSG &msg)
{
    SetPresetMsg m;
    m.deviceId = msg.nDeviceId;
    m.channel = msg.nChannel;
    m.value3 = msg.nParam2;
    m.value4 = msg.nParam3;
    m.preset = msg.nParam8;
    m.name = QByteArray(msg.szText, int(strnlen(msg.szText, sizeof(msg.szText))));
    return m;
}

void SetPresetMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_SET_PRESET;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = value3;
    msg.nParam3 = value4;
    msg.nParam8 = preset;
    std::memset(msg.szText, 0, sizeof(msg.szText));
    CopyFixedText(msg.szText, PTZ_PRESET_NAME_MAX + 1, name);
}

DeletePresetMsg DeletePresetMsg::From(const PROCESS_MSG &msg)
{
    DeletePresetMsg m;
    m.deviceId = msg.nDeviceId;
    m.channel = msg.nChannel;
    m.preset = msg.nParam8;
    return m;
}

void DeletePresetMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_DELETE_PRESET;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam8 = preset;
}

AddTourPointMsg AddTourPointMsg::From(const PROCESS_MSG &msg)
{
    AddTourPointMsg m;
    m.deviceId = msg.nDeviceId;
    m.channel = msg.nChannel;
    m.tour = msg.nParam2;
    m.preset = msg.nParam3;
    m.value = msg.nParam8;
    m.speed = msg.nParam9;
    m.stayTime = msg.nParam10;
    return m;
}

void AddTourPointMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_ADD_TOUR_POINT;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = tour;
    msg.nParam3 = preset;
    msg.nParam8 = value;
    msg.nParam9 = speed;
    msg.nParam10 = stayTime;
}

DeleteTourPointMsg DeleteTourPointMsg::From(const PROCESS_MSG &msg)
{
    DeleteTourPointMsg m;
    m.deviceId = msg.nDeviceId;
    m.channel = msg.nChannel;
    m.tour = msg.nParam2;
    m.preset = msg.nParam3;
    m.stayTime = msg.nParam10;
    return m;
}

void DeleteTourPointMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_DELETE_TOUR_POINT;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = tour;
    msg.nParam3 = preset;
    msg.nParam10 = stayTime;
}

ClearTourMsg ClearTourMsg::From(const PROCESS_MSG &msg)
{
    ClearTourMsg m;
    m.deviceId = msg.nDeviceId;
    m.channel = msg.nChannel;
    m.tour = msg.nParam2;
    return m;
}

void ClearTourMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_CLEAR_TOUR;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = tour;
}

PtzControlMsg PtzControlMsg::From(const PROCESS_MSG &msg)
{
    PtzControlMsg m;
    m.deviceId = msg.nDeviceId;
    m.channel = msg.nChannel;
    m.command = msg.nParam2;
    m.value = msg.nParam3;
    m.stop = msg.nParam9 != 0;
    return m;
}

void PtzControlMsg::To(PROCESS_MSG &msg, int code) const
{
    msg.nCommand = code;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = command;
    msg.nParam3 = value;
    msg.nParam9 = stop ? 1 : 0;
}

RemoteConfigMsg RemoteConfigMsg::From(const PROCESS_MSG &msg)
{
    RemoteConfigMsg m;
    m.deviceId = msg.nDeviceId;
    m.configCommand = msg.nParam8;
    m.configChannel = msg.nParam2;
    m.extra = msg.nChannel;
    return m;
}

void RemoteConfigMsg::To(PROCESS_MSG &msg, int code) const
{
    msg.nCommand = code;
    msg.nDeviceId = deviceId;
    msg.nParam8 = configCommand;
    msg.nParam2 = configChannel;
    msg.nChannel = extra;
    msg.nParam5 = 0;
    msg.nParam6 = 0;
}

DecoderLinkMsg DecoderLinkMsg::From(const PROCESS_MSG &msg)
{
    DecoderLinkMsg m;
    m.decoderId = msg.nDeviceId;
    m.decoderChannel = msg.nParam8;
    m.sourceId = msg.nParam9;
    m.sourceChannel = msg.nParam10;
    return m;
}

void DecoderLinkMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_SET_DECODER_LINK;
    msg.nDeviceId = decoderId;
    msg.nParam8 = decoderChannel;
    msg.nParam9 = sourceId;
    msg.nParam10 = sourceChannel;
}

ScreenDivisionMsg ScreenDivisionMsg::From(const PROCESS_MSG &msg)
{
    ScreenDivisionMsg m;
    m.deviceId = msg.nDeviceId;
    m.single = msg.nChannel == 1;
    m.channel = msg.nParam2;
    return m;
}

void ScreenDivisionMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_SET_SCREEN_DIVISION;
    msg.nDeviceId = deviceId;
    msg.nChannel = single ? 1 : 0;
    msg.nParam2 = channel;
}

AlarmOutputMsg AlarmOutputMsg::From(const PROCESS_MSG &msg)
{
    AlarmOutputMsg m;
    m.deviceId = msg.nDeviceId;
    m.on = msg.nChannel != 0;
    m.output = msg.nParam2;
    m.ioType = msg.nParam8;
    return m;
}

void AlarmOutputMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_ALARM_OUTPUT;
    msg.nDeviceId = deviceId;
    msg.nChannel = on ? 1 : 0;
    msg.nParam2 = output;
    msg.nParam8 = ioType;
}

SetDeviceNetworkMsg SetDeviceNetworkMsg::From(const PROCESS_MSG &msg)
{
    SetDeviceNetworkMsg m;
    m.settings = RecordOf<ZR_NET_CONFIGURE>(msg.szText);
    Terminate(m.settings.szIP);
    Terminate(m.settings.szNetmask);
    Terminate(m.settings.szGateway);
    std::memset(m.settings.byReserved1, 0, sizeof(m.settings.byReserved1));
    std::memset(m.settings.byReserved2, 0, sizeof(m.settings.byReserved2));
    m.login = LoginOf(msg);
    return m;
}

void SetDeviceNetworkMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_SET_DEVICE_NETWORK;
    PutRecord(msg.szText, settings);
    PutRecord(msg.szText2, login);
}

SetNetworkOverLanMsg SetNetworkOverLanMsg::From(const PROCESS_MSG &msg)
{
    SetNetworkOverLanMsg m;
    m.block = RecordOf<ZR_CONFIG_NET_COMMON>(msg.szText);
    m.login = LoginOf(msg);
    return m;
}

void SetNetworkOverLanMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_SET_NETWORK_OVER_LAN;
    PutRecord(msg.szText, block);
    PutRecord(msg.szText2, login);
}

LanSearchResultMsg LanSearchResultMsg::From(const PROCESS_MSG &msg)
{
    LanSearchResultMsg m;
    m.result = msg.nResult;
    m.sdkCount = msg.nChannel;
    m.vendor = msg.nParam2;
    return m;
}

void LanSearchResultMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_LAN_SEARCH_RESULT;
    msg.nResult = result;
    msg.nChannel = sdkCount;
    msg.nParam2 = vendor;
}
