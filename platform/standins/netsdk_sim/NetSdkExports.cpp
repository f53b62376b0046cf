// The exported entry points of the network SDK stand-in, with C linkage and
// the parameters and results the client's wrapper passes. Each forwards to
// the engine after CNetSdkSim::Enter (call counters, latency, injected
// failures).

#include "platform/standins/netsdk_sim/NetSdkSim.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "platform/standins/netsdk_sim/SimCallLog.h"
#include "platform/standins/netsdk_sim/SimPlaybackStream.h"

#include <type_traits>

// Gives each export C linkage and default visibility so it can be found by its plain name.
#define NETSDK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Shorthand for the single engine instance that every export shares.
CNetSdkSim& Sim()
{
    return CNetSdkSim::Instance();
}

}  // namespace

// When Enter fails (an injected failure or a time-out), InitSDK is not run and the call returns
// false.
NETSDK_EXPORT bool Wbor_InitSDK(int32_t vendor)
{
    return Sim().Enter("Wbor_InitSDK") && Sim().InitSDK(vendor);
}

// Playback of every log-in is stopped before the engine ends its own streams and log-ins; when
// Enter fails, neither happens and 0 is returned.
NETSDK_EXPORT int32_t Wbor_UnInitSDK(void)
{
    if (!Sim().Enter("Wbor_UnInitSDK"))
        return 0;
    CSimPlayback::Instance().StopAll();
    return Sim().UnInitSDK();
}

// Returns 0 on failure; the reason is left in the calling thread's last error.
NETSDK_EXPORT int32_t Wbor_LoginDevice(const char* address, int32_t port, const char* user, const char* password,
                                       DEVICE_LOGIN_PARAM* param, int32_t loginMode)
{
    if (!Sim().Enter("Wbor_LoginDevice"))
        return 0;
    return Sim().LoginDevice(address, port, user, password, param, loginMode);
}

// Playback belonging to the log-in ends first, then the log-in with its live and talk workers;
// when Enter fails, nothing is logged out.
NETSDK_EXPORT void Wbor_Logout(int32_t loginHandle)
{
    if (Sim().Enter("Wbor_Logout")) {
        CSimPlayback::Instance().StopOfLogin(loginHandle);
        Sim().Logout(loginHandle);
    }
}

// The reserved argument is ignored. On failure *error receives the thread's last error, set either
// by Enter (an injected code or time-out) or by StartRealPlay.
NETSDK_EXPORT int32_t Wbor_StartRealPlay(int32_t loginHandle, int32_t channel, int32_t streamType, int32_t /*reserved*/,
                                         PFN_REALPLAY_DATA callback, void* user, int32_t* error)
{
    int32_t handle = 0;
    if (Sim().Enter("Wbor_StartRealPlay"))
        handle = Sim().StartRealPlay(loginHandle, channel, streamType, callback, user);
    if (error)
        *error = handle ? 0 : CNetSdkSim::LastError();
    return handle;
}

// The stream is found by its live handle alone; the log-in and channel arguments are ignored.
NETSDK_EXPORT int32_t Wbor_StopRealPlay(int32_t liveHandle, int32_t /*loginHandle*/, int32_t /*channel*/)
{
    return Sim().Enter("Wbor_StopRealPlay") ? Sim().StopRealPlay(liveHandle) : 0;
}

// Returns the talk handle, or 0 when Enter or StartTalk fails.
NETSDK_EXPORT int32_t Wbor_StartTalk(int32_t loginHandle, TALK_AUDIO_FORMAT* format, PFN_TALK_AUDIO callback, void* user)
{
    return Sim().Enter("Wbor_StartTalk") ? Sim().StartTalk(loginHandle, format, callback, user) : 0;
}

// True only when Enter passes and a talk with that handle existed.
NETSDK_EXPORT bool Wbor_StopTalk(int32_t talkHandle, int32_t /*reserved*/)
{
    return Sim().Enter("Wbor_StopTalk") && Sim().StopTalk(talkHandle);
}

// Returns the number of bytes taken, or -1 when Enter or the engine refuses the call.
NETSDK_EXPORT int32_t Wbor_SendTalkData(int32_t talkHandle, const uint8_t* data, int32_t length)
{
    return Sim().Enter("Wbor_SendTalkData") ? Sim().SendTalkData(talkHandle, data, length) : -1;
}

// timeoutMs goes to Enter, so an injected latency longer than it ends the call with a time-out;
// the input, extra and reserved arguments are ignored.
NETSDK_EXPORT bool Wbor_GetDevConfig(int32_t loginHandle, int32_t command, int32_t channel, void* /*input*/,
                                     void* output, int32_t timeoutMs, int32_t /*extra*/, bool /*reserved*/)
{
    return Sim().Enter("Wbor_GetDevConfig", timeoutMs) && Sim().GetDevConfig(loginHandle, command, channel, output);
}

NETSDK_EXPORT bool Wbor_SetDevConfig(int32_t loginHandle, int32_t command, int32_t channel, void* block,
                                     int32_t /*extra*/, bool /*reserved*/)
{
    // Only the log-in, command, channel and block reach the engine; extra and reserved are
    // ignored.
    return Sim().Enter("Wbor_SetDevConfig") && Sim().SetDevConfig(loginHandle, command, channel, block);
}

NETSDK_EXPORT bool Wbor_MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t /*streamType*/)
{
    // The stream type is ignored; only the log-in and channel are checked.
    return Sim().Enter("Wbor_MakeKeyFrame") && Sim().MakeKeyFrame(loginHandle, channel);
}

NETSDK_EXPORT bool Wbor_SendPtzCtrl(int32_t loginHandle, int32_t channel, int32_t command, PTZ_CONTROL_PARAM* param,
                                    void* answer, int32_t /*flag*/, bool /*reserved*/)
{
    // The flag and reserved arguments are ignored; answer is passed through for the commands that
    // read or fill it.
    return Sim().Enter("Wbor_SendPtzCtrl") && Sim().SendPtzCtrl(loginHandle, channel, command, param, answer);
}

// Record search, playback and download: SimRecordingExports.cpp.

NETSDK_EXPORT bool Wbor_SearchDevice(SEARCH_DEVICE_INFO* results, int32_t* count, int32_t timeoutMs)
{
    // The time-out is used twice: Enter caps injected latency by it, then SearchDevice caps the
    // search delay by it too.
    return Sim().Enter("Wbor_SearchDevice", timeoutMs) && Sim().SearchDevice(results, count, timeoutMs);
}

NETSDK_EXPORT void Wbor_SetMessageCallback(int32_t type, PFN_NETSDK_MESSAGE callback, void* user)
{
    // Calls Count directly instead of Enter, so this entry point gets no latency, no injected
    // failure and no call-log begin record.
    Sim().Count("Wbor_SetMessageCallback");
    // Never failed or delayed: removing a callback must always take effect.
    Sim().SetMessageCallback(type, callback, user);
}

NETSDK_EXPORT void Wbor_SynDeviceTime(int32_t loginHandle)
{
    // The engine call is void, so a failed Enter is invisible to the caller.
    if (Sim().Enter("Wbor_SynDeviceTime"))
        Sim().SynDeviceTime(loginHandle);
}

NETSDK_EXPORT bool Wbor_IoControl(int32_t loginHandle, int32_t ioType, void* block, int32_t length)
{
    // True only when Enter passes and the engine accepts the alarm-output block.
    return Sim().Enter("Wbor_IoControl") && Sim().IoControl(loginHandle, ioType, block, length);
}

// Cloud-id log-ins are served by the simulated devices themselves: the P2P
// server's address is accepted and not needed.
NETSDK_EXPORT bool WBOR_InitP2PServerAddress(const char*, int32_t, const char*, const char*, int32_t)
{
    // The result is only whether Enter passed; the arguments are not read.
    return Sim().Enter("WBOR_InitP2PServerAddress");
}

NETSDK_EXPORT int32_t WBOR_SetConfigOverNet(int32_t /*kind*/, int32_t /*channel*/, ZR_CONFIG_NET_COMMON* block,
                                            int32_t length, int32_t timeoutMs)
{
    // A failure injected with code 0 leaves last error 0, and then -1 is returned so the caller
    // still sees a failure.
    if (!Sim().Enter("WBOR_SetConfigOverNet", timeoutMs))
        return CNetSdkSim::LastError() ? CNetSdkSim::LastError() : -1;
    // The kind and channel arguments are ignored; the device is found by the MAC inside the block.
    return Sim().SetConfigOverNet(block, length);
}

NETSDK_EXPORT bool WBOR_AudioEnableSend(int32_t liveHandle, bool enable)
{
    // Switches audio packets on or off for a running live stream.
    return Sim().Enter("WBOR_AudioEnableSend") && Sim().AudioEnableSend(liveHandle, enable);
}

// The exports keep the boundary's function types.
#define NETSDK_CHECK(name) static_assert(std::is_same<decltype(&name), PFN_##name>::value, #name " type")
// Each check stops the build when an export's type differs from its PFN_ counterpart.
NETSDK_CHECK(Wbor_InitSDK);
NETSDK_CHECK(Wbor_UnInitSDK);
NETSDK_CHECK(Wbor_LoginDevice);
NETSDK_CHECK(Wbor_Logout);
NETSDK_CHECK(Wbor_StartRealPlay);
NETSDK_CHECK(Wbor_StopRealPlay);
NETSDK_CHECK(Wbor_StartTalk);
NETSDK_CHECK(Wbor_StopTalk);
NETSDK_CHECK(Wbor_SendTalkData);
NETSDK_CHECK(Wbor_GetDevConfig);
NETSDK_CHECK(Wbor_SetDevConfig);
NETSDK_CHECK(Wbor_MakeKeyFrame);
NETSDK_CHECK(Wbor_SendPtzCtrl);
NETSDK_CHECK(Wbor_SearchDevice);
NETSDK_CHECK(Wbor_SetMessageCallback);
NETSDK_CHECK(Wbor_SynDeviceTime);
NETSDK_CHECK(Wbor_IoControl);
NETSDK_CHECK(WBOR_InitP2PServerAddress);
NETSDK_CHECK(WBOR_SetConfigOverNet);
NETSDK_CHECK(WBOR_AudioEnableSend);

// ---------------------------------------------------------------------------
// Test controls
// ---------------------------------------------------------------------------

NETSDK_EXPORT int SimNet_Reset(const char* devicesPath)
{
    // Playback threads end before the engine resets, so none is still running while the device
    // table is reloaded.
    CSimPlayback::Instance().StopAll();
    return Sim().Reset(devicesPath);
}
// The count may trigger a lazy load of the device file.
NETSDK_EXPORT int SimNet_DeviceCount(void) { return Sim().DeviceCount(); }
// Returns -1 for an unknown device or a state outside the known range.
NETSDK_EXPORT int SimNet_SetDeviceState(const char* device, int state) { return Sim().SetDeviceState(device, state); }
// Playback of the device is dropped before its log-ins are marked dead and disconnect events are
// queued.
NETSDK_EXPORT int SimNet_DropConnection(const char* device)
{
    CSimPlayback::Instance().DropDevice(device);
    return Sim().DropConnection(device);
}
NETSDK_EXPORT int SimNet_RaiseAlarm(const char* device, int kind, int channel)
{
    // Returns how many log-ins were told, or -1 for an unknown device, kind or channel.
    return Sim().SetAlarm(device, kind, channel, true);
}
NETSDK_EXPORT int SimNet_ClearAlarm(const char* device, int kind, int channel)
{
    return Sim().SetAlarm(device, kind, channel, false);
}
NETSDK_EXPORT int SimNet_SendDeviceMessage(const char* device, int value, const uint8_t* data, int length)
{
    // The data is copied, at most 4096 bytes, and queued for every live, non-configuration log-in
    // of the device.
    return Sim().SendDeviceMessage(device, value, data, length);
}
NETSDK_EXPORT int SimNet_BreakStream(const char* device, int channel, int status)
{
    // A channel below 0 breaks every stream of the device; status becomes the value of each stream
    // message.
    return Sim().BreakStream(device, channel, status);
}
// Queues one failure code for the next call of that entry point; repeated calls queue several.
NETSDK_EXPORT int SimNet_FailNextCall(const char* entryPoint, int code) { return Sim().FailNextCall(entryPoint, code); }
// A name of "*" or an empty name sets the latency used by entry points with no latency of their
// own.
NETSDK_EXPORT int SimNet_SetLatency(const char* entryPoint, int ms) { return Sim().SetLatency(entryPoint, ms); }
NETSDK_EXPORT int SimNet_HoldStreamStart(const char* device, int hold) { return Sim().HoldStreamStart(device, hold); }
NETSDK_EXPORT int SimNet_HoldStreamStop(const char* device, int hold) { return Sim().HoldStreamStop(device, hold); }
NETSDK_EXPORT int SimNet_HoldRecordSearch(const char* device, int hold) { return Sim().HoldRecordSearch(device, hold); }
// Makes the next handle given out equal to the argument, once, when that number is free.
NETSDK_EXPORT int SimNet_SetNextHandle(int handle) { return Sim().SetNextHandle(handle); }
NETSDK_EXPORT int SimNet_LastStreamHandle(const char* device, int channel)
{
    return Sim().LastStreamHandle(device, channel);
}
// Counter names are matched exactly; a name never counted reads 0.
NETSDK_EXPORT long long SimNet_GetCounter(const char* name) { return Sim().GetCounter(name); }
NETSDK_EXPORT void SimNet_ResetCounters(void) { Sim().ResetCounters(); }
NETSDK_EXPORT long long SimNet_GetDeviceCounter(const char* device, const char* name)
{
    return Sim().GetDeviceCounter(device, name);
}
NETSDK_EXPORT int SimNet_GetDeviceConfig(const char* device, int command, int channel, void* out, int size)
{
    return Sim().GetDeviceConfig(device, command, channel, out, size);
}
NETSDK_EXPORT int SimNet_GetLastPtz(const char* device, int channel, int* command, PTZ_CONTROL_PARAM* param)
{
    return Sim().GetLastPtz(device, channel, command, param);
}
NETSDK_EXPORT int SimNet_GetAlarmOutput(const char* device, int output) { return Sim().GetAlarmOutput(device, output); }
NETSDK_EXPORT int SimNet_GetLastTalkFrame(const char* device, void* out, int size)
{
    return Sim().GetLastTalkFrame(device, out, size);
}
NETSDK_EXPORT int SimNet_GetDeviceAddress(const char* device, char* address, int size, int* port)
{
    return Sim().GetDeviceAddress(device, address, size, port);
}
NETSDK_EXPORT int SimNet_GetDecoderScreen(const char* device, int screen, char* text, int size)
{
    return Sim().GetDecoderScreen(device, screen, text, size);
}
NETSDK_EXPORT int SimNet_StepDecoderTours(const char* device) { return Sim().StepDecoderTours(device); }
// The value is per thread, so it reports the last error of a call made from this same thread.
NETSDK_EXPORT int SimNet_GetLastError(void) { return CNetSdkSim::LastError(); }
NETSDK_EXPORT int SimNet_LogCalls(int on)
{
    // Any non-zero argument turns logging on; the call always returns 0.
    CSimCallLog::Instance().SetOn(on != 0);
    return 0;
}
// Moves up to max recorded calls into out; the result comes from the call log.
NETSDK_EXPORT int SimNet_TakeCalls(SIM_CALL_RECORD* out, int max) { return CSimCallLog::Instance().Take(out, max); }
