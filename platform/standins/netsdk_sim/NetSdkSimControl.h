#pragma once
// Test-control entry points of the network SDK stand-in. The client never
// calls them: tests look them up with dlsym on the same library copy that the
// client loaded (dlopen of the same path returns the same handle) and use
// them to drive the simulated devices and to read back their state.
//
// Devices are named by the key of their device-file section ("Device.<key>").
// Unless said otherwise, functions return 0 on success and -1 when the
// device, channel or argument is unknown.

#include "platform/sdkabi/NetSdkTypes.h"

// Error codes of the stand-in (Wbor_StartRealPlay writes them to its error
// argument; SimNet_GetLastError reports the last one of the calling thread).
enum SIMNET_ERROR : int32_t {
    SIMNET_OK = 0,
    SIMNET_ERR_GENERAL = -1,
    SIMNET_ERR_PASSWORD = -2,            // wrong user or password
    SIMNET_ERR_CONNECT = -3,             // no device at that address and port, or it is off line
    SIMNET_ERR_BUSY = -4,                // the device takes no more log-ins
    SIMNET_ERR_NOT_INITIALISED = -5,     // Wbor_InitSDK was not called
    SIMNET_ERR_TIMEOUT = -6,             // the call's latency exceeded its time-out
    SIMNET_ERR_NOT_SUPPORTED = -7,
    SIMNET_ERR_INVALID_HANDLE = -10005,  // not (or no longer) logged in
    SIMNET_ERR_CHANNEL = -11200,         // no such channel
    SIMNET_ERR_STREAM_TYPE = -11202,     // the device offers no such stream
    SIMNET_ERR_MAX_STREAMS = -11204,     // the device sends no more streams
};

// States of a simulated device (SimNet_SetDeviceState).
enum SIM_DEVICE_STATE : int32_t {
    SIM_DEVICE_ONLINE = 0,
    SIM_DEVICE_OFFLINE = 1,     // log-ins fail with SIMNET_ERR_CONNECT
    SIM_DEVICE_BUSY = 2,        // log-ins fail with SIMNET_ERR_BUSY
};

extern "C" {

// Logs everything out (joining every thread of the library), forgets failure
// injections and latencies, clears the counters and reads the devices again:
// from devicesPath when it is not null (kept for later resets with null),
// else from the file in the environment variable OVX_NETSDK_SIM_DEVICES, else
// from SimDevices.ini beside the library. 0, or -1 when the file cannot be
// read (the library then has no devices).
int SimNet_Reset(const char* devicesPath);
typedef int (*PFN_SimNet_Reset)(const char*);

// Number of devices this library copy serves (its vendor's devices).
int SimNet_DeviceCount(void);
typedef int (*PFN_SimNet_DeviceCount)(void);

// Sets a SIM_DEVICE_STATE; existing log-ins are not touched.
int SimNet_SetDeviceState(const char* device, int state);
typedef int (*PFN_SimNet_SetDeviceState)(const char*, int);

// Drops every log-in of the device: its live streams and talk stop, later
// calls with its handles fail, and each dropped log-in handle reaches the
// disconnect callback (message type 3). Returns the number of log-ins
// dropped, or -1.
int SimNet_DropConnection(const char* device);
typedef int (*PFN_SimNet_DropConnection)(const char*);

// Sets or clears the state of one channel of an alarm kind
// (NETSDK_DEVMSG_*; the channel is ignored for disk full) and sends the
// device message with the states of all the kind's channels to every log-in
// of the device. Returns the number of log-ins told, or -1.
int SimNet_RaiseAlarm(const char* device, int kind, int channel);
int SimNet_ClearAlarm(const char* device, int kind, int channel);
typedef int (*PFN_SimNet_RaiseAlarm)(const char*, int, int);
typedef int (*PFN_SimNet_ClearAlarm)(const char*, int, int);

// Sends a device message with the given data (at most 4096 bytes) as it is,
// for cases the alarm calls do not make. Returns the number of log-ins told.
int SimNet_SendDeviceMessage(const char* device, int value, const uint8_t* data, int length);
typedef int (*PFN_SimNet_SendDeviceMessage)(const char*, int, const uint8_t*, int);

// Breaks the live streams of a channel (channel < 0: every channel): their
// data stops and each stream's handle reaches the live-stream message
// callback (message type 10) with the status. The handles stay valid for
// Wbor_StopRealPlay. Returns the number of streams broken, or -1.
int SimNet_BreakStream(const char* device, int channel, int status);
typedef int (*PFN_SimNet_BreakStream)(const char*, int, int);

// Makes the next call of an entry point (its exported name, e.g.
// "Wbor_LoginDevice") fail; each call of this adds one failing call. The
// code becomes the error (Wbor_StartRealPlay's error argument,
// SimNet_GetLastError) or, for entry points that return a code
// (WBOR_SetConfigOverNet, Wbor_QueryRecrodFile), the result.
int SimNet_FailNextCall(const char* entryPoint, int code);
typedef int (*PFN_SimNet_FailNextCall)(const char*, int);

// Every later call of the entry point (null or "*": of every entry point)
// takes this long before it answers (0 ends it; at most 60000 ms). A call
// with a time-out argument waits at most its time-out and then fails with
// SIMNET_ERR_TIMEOUT when the latency is longer.
int SimNet_SetLatency(const char* entryPoint, int milliseconds);
typedef int (*PFN_SimNet_SetLatency)(const char*, int);

// While held (hold 1), every Wbor_StartRealPlay of a log-in of the device
// waits until the hold is lifted (hold 0) or a reset, at most 60 s, and then
// answers as usual; the counter "HeldStreamStarts" counts the calls waiting.
int SimNet_HoldStreamStart(const char* device, int hold);
typedef int (*PFN_SimNet_HoldStreamStart)(const char*, int);

// The same for the stops of the device's live streams (Wbor_StopRealPlay):
// a held stop leaves its stream running (SimNet_BreakStream still reaches
// it) until the hold is lifted; the counter "HeldStreamStops" counts them.
int SimNet_HoldStreamStop(const char* device, int hold);
typedef int (*PFN_SimNet_HoldStreamStop)(const char*, int);

// The same for the record searches of the device (Wbor_QueryRecrodFile):
// a held search answers, through its callback, once the hold is lifted;
// the counter "HeldRecordSearches" counts the searches waiting.
int SimNet_HoldRecordSearch(const char* device, int hold);
typedef int (*PFN_SimNet_HoldRecordSearch)(const char*, int);

// The next handle the library hands out (log-in, live stream, talk) is this
// number when it is free then, as a device may hand out a number again once
// its stream has ended; once. 0 clears it. 0, or -1 for a negative number.
int SimNet_SetNextHandle(int handle);
typedef int (*PFN_SimNet_SetNextHandle)(int);

// The handle of the last live stream started on the device's channel (0:
// none since the last reset), or -1 for an unknown device or channel.
int SimNet_LastStreamHandle(const char* device, int channel);
typedef int (*PFN_SimNet_LastStreamHandle)(const char*, int);

// Counters of the library: calls per entry point (by exported name), and
// "Logins" (log-ins now), "LiveStreams" (live streams now), "Talks" (talks
// now), "Threads" (threads of the library now running), "HeldStreamStarts", "HeldStreamStops",
// "HeldRecordSearches", "PacketsDelivered",
// "AudioPacketsDelivered", "DeviceMessages", "Disconnects",
// "StreamMessages", "TalkPacketsDelivered", "PlaybackPacketsDelivered"
// (delivered callbacks), "LatencyMs" (how long calls waited for their latency:
// the latency, or the call's time-out when that is shorter), "HeldTaskTurns"
// (turns in which a paused, stalled or dropped playback or download task
// delivered nothing and waited). Unknown names count 0.
long long SimNet_GetCounter(const char* name);
typedef long long (*PFN_SimNet_GetCounter)(const char*);
void SimNet_ResetCounters(void);
typedef void (*PFN_SimNet_ResetCounters)(void);

// Per-device counters: "Logins" (log-ins now), "LiveStreams" (now),
// "TimeSyncs", "TalkFrames" and "TalkBytes" (received with
// Wbor_SendTalkData), "PtzCommands", "ConfigWrites", "ScheduledAlarms"
// (alarms raised by the device's own schedule). -1 for an unknown device.
long long SimNet_GetDeviceCounter(const char* device, const char* name);
typedef long long (*PFN_SimNet_GetDeviceCounter)(const char*, const char*);

// Copies a configuration block of the device as it stands (the commands of
// Wbor_GetDevConfig, and NETSDK_CFG_NETWORK for the last block written with
// it); size must be the block's size. 0 or -1.
int SimNet_GetDeviceConfig(const char* device, int command, int channel, void* out, int size);
typedef int (*PFN_SimNet_GetDeviceConfig)(const char*, int, int, void*, int);

// The last PTZ command of a channel and its parameter block; 0, or -1 when
// the channel has had none.
int SimNet_GetLastPtz(const char* device, int channel, int* command, PTZ_CONTROL_PARAM* param);
typedef int (*PFN_SimNet_GetLastPtz)(const char*, int, int*, PTZ_CONTROL_PARAM*);

// The state of an alarm output (0 off, 1 on), or -1.
int SimNet_GetAlarmOutput(const char* device, int output);
typedef int (*PFN_SimNet_GetAlarmOutput)(const char*, int);

// Copies the last talk frame the device received (at most size bytes);
// returns its full length, or -1.
int SimNet_GetLastTalkFrame(const char* device, void* out, int size);
typedef int (*PFN_SimNet_GetLastTalkFrame)(const char*, void*, int);

// The device's current address (as log-ins must give it) and port.
int SimNet_GetDeviceAddress(const char* device, char* address, int size, int* port);
typedef int (*PFN_SimNet_GetDeviceAddress)(const char*, char*, int, int*);

// What screen `screen` of a decoder shows. Screen division mode 0 shows one
// screen (0), the single window's channel; mode 2 one screen per channel of
// its mask, in channel order. The text: "off" when the decoder channel's
// tour entry is not enabled; else for the configuration it shows now (single
// mode: the one its number names, when enabled and within the count;
// multiple mode: the enabled one its tour has stepped to) the key of the
// simulated device of the device file whose address and port match and the
// channel from 1 ("DVR1:3"), "login failed" when user or password do not
// match, "no source" when there is no such device, channel or configuration.
// 0, or -1 for an unknown device or a screen not shown.
int SimNet_GetDecoderScreen(const char* device, int screen, char* text, int size);
typedef int (*PFN_SimNet_GetDecoderScreen)(const char*, int, char*, int);

// Every multiple-mode decoder channel of the device steps on to its next
// enabled configuration.
int SimNet_StepDecoderTours(const char* device);
typedef int (*PFN_SimNet_StepDecoderTours)(const char*);

// The error code of the last failed entry point call on the calling thread.
int SimNet_GetLastError(void);
typedef int (*PFN_SimNet_GetLastError)(void);

// One call the client made while the call log was on (SimNet_LogCalls).
struct SIM_CALL_RECORD {
    char entryPoint[40];     // the exported name called
    int32_t vendor;          // vendor id of the library copy that took it
    int32_t loginHandle;     // the log-in handle the call named; for a log-in, the one it returned (0 refused)
    char device[32];         // key of the device that handle belonged to then ("" none)
    char address[256];       // log-ins only: the address, port and credentials given
    int32_t port;
    char user[64];
    char password[64];
};

// Switches the call log on (1: it starts empty) or off (0). While on, the
// library keeps a record of every log-in and of every call that names a
// log-in handle (Wbor_Logout included), at most 262144 records. 0.
int SimNet_LogCalls(int on);
typedef int (*PFN_SimNet_LogCalls)(int);
// Moves up to max records of the log, oldest first, into out; their number.
int SimNet_TakeCalls(SIM_CALL_RECORD* out, int max);
typedef int (*PFN_SimNet_TakeCalls)(SIM_CALL_RECORD*, int);

}  // extern "C"
