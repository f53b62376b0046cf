#pragma once
// Test controls of the network SDK stand-in for what a device keeps about
// its configuration beyond the blocks of NetSdkSimControl.h: where each PTZ
// channel points, what its presets remember, what runs on it, the device's
// own clock, the timing of the LAN search, and answers that report more than
// their record holds. Looked up with dlsym on the library copy the client
// loaded, like the controls of NetSdkSimControl.h.
//
// PTZ model of a channel (the commands the live view sends):
//  - directions 0 up, 1 down, 2 left, 3 right, 32 up-left, 33 up-right,
//    34 down-left, 35 down-right: a start moves pan and tilt by the command's
//    horizontal (first value) and vertical (second value) speed once and
//    leaves the channel moving; a stop (stop flag 1) ends the movement;
//  - lens 4 zoom in, 5 zoom out, 6 focus near, 7 focus far, 8 iris open,
//    9 iris close: a start moves that axis by the speed (second value);
//  - 11 goes to the preset in the second value (fails for an unknown
//    preset): pan, tilt and zoom become those stored with the preset, which
//    are the channel's position when the preset was set (command 12);
//  - 14 starts the tour in the first value (fails for an unknown tour), or
//    stops the running tour with the stop flag;
//  - every other command is the channel's last function, with its first value.
//
// Functions return 0 on success and -1 for an unknown device, channel or
// argument unless said otherwise.

#include "platform/sdkabi/NetSdkTypes.h"

// What a PTZ channel of a simulated device does and where it points.
struct SIM_PTZ_STATE {
    int32_t nPan;
    int32_t nTilt;
    int32_t nZoom;
    int32_t nFocus;
    int32_t nIris;
    int32_t nMoving;        // the direction or lens command moving the channel, -1 none
    int32_t nLastPreset;    // the preset last gone to, 0 none
    int32_t nTour;          // the running tour, -1 none
    int32_t nLastFunction;  // the last other command, -1 none
    int32_t nFunctionValue; // its first value
};

extern "C" {

int SimNet_GetPtzState(const char* device, int channel, SIM_PTZ_STATE* out);
typedef int (*PFN_SimNet_GetPtzState)(const char*, int, SIM_PTZ_STATE*);

// Sets the device's clock to the given time (seconds since 1970); it runs on
// from there until a time synchronisation sets it to the host's time.
int SimNet_SetDeviceClock(const char* device, long long seconds);
typedef int (*PFN_SimNet_SetDeviceClock)(const char*, long long);

// The device's clock now, seconds since 1970; -1 for an unknown device.
long long SimNet_GetDeviceClock(const char* device);
typedef long long (*PFN_SimNet_GetDeviceClock)(const char*);

// When the last search of Wbor_SearchDevice in this copy began and ended
// (milliseconds of the monotonic clock, comparable between library copies);
// *endMs is -1 while it runs. Returns the number of searches so far, 0 when
// there was none (nothing written).
int SimNet_GetSearchSpan(long long* startMs, long long* endMs);
typedef int (*PFN_SimNet_GetSearchSpan)(long long*, long long*);

// Makes the next answer of a kind report `count` in its count field whatever
// it holds: "Presets" (the preset count of PTZ command 10), "Tours" (the tour
// count of PTZ command 36), "TourPoints" (the point count of every tour of
// the next answer to 36). Each call covers one answer; Reset forgets them.
int SimNet_OverrideNextCount(const char* answer, int count);
typedef int (*PFN_SimNet_OverrideNextCount)(const char*, int);

}  // extern "C"
