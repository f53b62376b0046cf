#pragma once
// What a simulated device keeps about its configuration beyond the blocks of
// SimDevice: the PTZ position and activity of each channel, the position
// stored with each preset, and the device's own clock. The engine calls the
// hooks below from its entry points; the test controls of SimConfigControl.h
// read and set the same state.
//
// Threads and locks: the per-device state (SimDevice::config) is guarded by
// the engine's device mutex: every hook runs with it held, and the controls
// reach a device through CNetSdkSim::WithDevice. The copy-wide state (answer
// overrides, search times) has a mutex of its own, a leaf taken inside the
// hooks.

#include "platform/standins/netsdk_sim/SimConfigControl.h"

#include <map>
#include <vector>

struct SimDevice;

struct SimPtzPosition {
    int pan = 0, tilt = 0, zoom = 0;
};

struct SimPtzChannel {
    SIM_PTZ_STATE state{ 0, 0, 0, 0, 0, -1, 0, -1, -1, 0 };
    std::map<int, SimPtzPosition> presetPositions;  // by preset number
};

struct SimConfigState {
    std::vector<SimPtzChannel> ptz;     // one per channel
    long long clockOffsetMs = 0;        // device clock minus host clock
};

// The device's configuration state, made on first use (device mutex held).
SimConfigState& SimConfigOf(SimDevice& device);

// Hooks of the engine (device mutex held).
// A PTZ command other than the preset and tour edits: moves or starts
// something on the channel; false when the device refuses it.
bool SimPtzCommand(SimDevice& device, int channel, int command, const PTZ_CONTROL_PARAM& param);
// A preset was set (it remembers the channel's position) or deleted.
void SimPtzPresetStored(SimDevice& device, int channel, int number);
void SimPtzPresetRemoved(SimDevice& device, int channel, int number);
// The host's clock, milliseconds since 1970, on which the devices' clocks
// run (any thread).
long long SimHostMs();
// The device's clock minus the host's, in milliseconds.
long long SimClockOffsetMs(SimDevice& device);
// The device's clock was set to the host's time.
void SimDeviceTimeSynced(SimDevice& device);
// Applies a count override to an answer of PTZ command 10 or 36.
void SimAdjustPtzAnswer(int command, void* answer);
// Marks the beginning and (when it goes out of scope) the end of a LAN
// search of this copy.
void SimSearchBegins();
void SimSearchEnds();
struct SimSearchSpan {
    SimSearchSpan() { SimSearchBegins(); }
    ~SimSearchSpan() { SimSearchEnds(); }
    SimSearchSpan(const SimSearchSpan&) = delete;
    SimSearchSpan& operator=(const SimSearchSpan&) = delete;
};
// Forgets the copy-wide overrides and search times (a reset).
void SimConfigReset();
