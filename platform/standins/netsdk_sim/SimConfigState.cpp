/*
 * Keeps each simulated device's PTZ position, preset positions and clock offset, plus copy-wide
 * count overrides and LAN-search times. SimConfigOf creates the per-device state on first use,
 * with one PTZ channel per device channel. The engine's hooks and the exported test controls both
 * read and change it; the controls reach a device through CNetSdkSim::WithDevice. The copy-wide
 * CopyState has its own mutex. SimAdjustPtzAnswer consumes count overrides one answer at a time,
 * oldest first. The static_asserts at the end tie each export to the function-pointer typedef a
 * test uses with dlsym.
 */
#include "platform/standins/netsdk_sim/SimConfigState.h"

#include "platform/standins/netsdk_sim/NetSdkSim.h"
#include "platform/standins/netsdk_sim/SimDevice.h"
#include "platform/standins/common/SimIni.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

// Default visibility together with C linkage keeps the controls findable by their plain names
// through dlsym.
#define NETSDK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// PTZ commands of the model (see SimConfigControl.h).
enum : int {
    kUp = 0, kDown = 1, kLeft = 2, kRight = 3,
    kZoomIn = 4, kZoomOut = 5, kFocusNear = 6, kFocusFar = 7, kIrisOpen = 8, kIrisClose = 9,
    kGoToPreset = 11, kTour = 14,
    kUpLeft = 32, kUpRight = 33, kDownLeft = 34, kDownRight = 35,
};

// Copy-wide state, guarded by its own mutex.
struct CopyState {
    std::mutex mutex;
    // Each kind holds a queue of counts. Each queued count covers exactly one later answer.
    std::map<std::string, std::vector<int>> overrides;  // answer kind -> counts, oldest first
    int searches = 0;
    long long searchStartMs = 0;
    // -1 marks a search that has begun but not yet ended.
    long long searchEndMs = -1;
};

CopyState& Copy()
{
    static CopyState state;
    return state;
}

long long SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}


// Takes the oldest override of a kind; false when there is none.
bool TakeOverride(const char* kind, int* count)
{
    CopyState& c = Copy();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.overrides.find(kind);
    if (it == c.overrides.end() || it->second.empty())
        return false;
    *count = it->second.front();
    // Removing the front makes the queue first-in first-out: counts queued as 5 then 7 are applied
    // to the next two answers in that order.
    it->second.erase(it->second.begin());
    return true;
}

int Step(int value, int delta)
{
    // The sum is computed in long long and clamped to the int range, so repeated moves saturate
    // instead of wrapping: INT_MAX-1 plus 5 gives INT_MAX.
    const long long v = (long long)value + delta;
    return int(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, v)));
}

SimPtzChannel* ChannelOf(SimDevice& device, int channel)
{
    SimConfigState& s = SimConfigOf(device);
    // Bounds-checks against the ptz vector, which SimConfigOf sized from the device's channel
    // count.
    if (channel < 0 || channel >= int(s.ptz.size()))
        return nullptr;
    return &s.ptz[size_t(channel)];
}

}  // namespace

SimConfigState& SimConfigOf(SimDevice& device)
{
    if (!device.config) {
        device.config = std::make_shared<SimConfigState>();
        // A negative channel count is treated as zero, which leaves no PTZ channels.
        device.config->ptz.resize(size_t(std::max(0, device.channels)));
    }
    return *device.config;
}

bool SimPtzCommand(SimDevice& device, int channel, int command, const PTZ_CONTROL_PARAM& p)
{
    SimPtzChannel* c = ChannelOf(device, channel);
    if (!c)
        return false;
    SIM_PTZ_STATE& s = c->state;
    const bool stop = p.byStop != 0;
    int dx = 0, dy = 0;
    // Only the eight direction commands set dx or dy. Every other command falls through to the
    // checks below.
    switch (command) {
    case kUp: dy = 1; break;
    case kDown: dy = -1; break;
    case kLeft: dx = -1; break;
    case kRight: dx = 1; break;
    case kUpLeft: dx = -1; dy = 1; break;
    case kUpRight: dx = 1; dy = 1; break;
    case kDownLeft: dx = -1; dy = -1; break;
    case kDownRight: dx = 1; dy = -1; break;
    default: break;
    }
    if (dx || dy) {
        // A stop only clears the movement flag; pan and tilt keep the position already reached.
        if (stop) {
            s.nMoving = -1;
        } else {
            // Horizontal moves are scaled by the first value and vertical moves by the second.
            // Up-left at speeds 4 and 2 moves pan by -4 and tilt by +2.
            s.nPan = Step(s.nPan, dx * p.nValue1);
            s.nTilt = Step(s.nTilt, dy * p.nValue2);
            s.nMoving = command;
        }
        return true;
    }
    if (command >= kZoomIn && command <= kIrisClose) {
        if (stop) {
            s.nMoving = -1;
            return true;
        }
        // Even commands (4 zoom in, 6 focus near, 8 iris open) add the speed and odd ones subtract
        // it, so command 7 with speed 3 lowers focus by 3.
        const int delta = (command % 2 == 0) ? p.nValue2 : -p.nValue2;
        int* axis = command <= kZoomOut ? &s.nZoom : command <= kFocusFar ? &s.nFocus : &s.nIris;
        *axis = Step(*axis, delta);
        s.nMoving = command;
        return true;
    }
    if (command == kGoToPreset) {
        // Going to a preset restores pan, tilt and zoom only. Focus and iris stay as they are, and
        // any movement ends.
        auto preset = c->presetPositions.find(p.nValue2);
        if (preset == c->presetPositions.end())
            return false;
        s.nPan = preset->second.pan;
        s.nTilt = preset->second.tilt;
        s.nZoom = preset->second.zoom;
        s.nMoving = -1;
        s.nLastPreset = preset->first;
        return true;
    }
    if (command == kTour) {
        if (stop) {
            s.nTour = -1;
            return true;
        }
        // Tour numbers are checked against the device's configured tours for this channel, not
        // against the PTZ state.
        const auto& tours = device.chans[size_t(channel)].tours;
        if (!tours.count(p.nValue1))
            return false;
        s.nTour = p.nValue1;
        return true;
    }
    s.nLastFunction = command;
    s.nFunctionValue = p.nValue1;
    return true;
}

void SimPtzPresetStored(SimDevice& device, int channel, int number)
{
    if (SimPtzChannel* c = ChannelOf(device, channel))
        c->presetPositions[number] = SimPtzPosition{ c->state.nPan, c->state.nTilt, c->state.nZoom };
}

void SimPtzPresetRemoved(SimDevice& device, int channel, int number)
{
    if (SimPtzChannel* c = ChannelOf(device, channel))
        c->presetPositions.erase(number);
}

long long SimHostMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

long long SimClockOffsetMs(SimDevice& device)
{
    return SimConfigOf(device).clockOffsetMs;
}

void SimDeviceTimeSynced(SimDevice& device)
{
    SimConfigOf(device).clockOffsetMs = 0;
}

void SimAdjustPtzAnswer(int command, void* answer)
{
    // A null answer leaves every queued override in place.
    if (!answer)
        return;
    int count = 0;
    if (command == NETSDK_PTZ_GET_PRESETS && TakeOverride("Presets", &count)) {
        auto* block = static_cast<PTZ_PRESET_BLOCK*>(answer);
        block->nCount = count;
    } else if (command == NETSDK_PTZ_GET_TOURS) {
        auto* block = static_cast<PTZ_TOUR_BLOCK*>(answer);
        // The point-count override is applied before the tour-count override, so it reaches the
        // tours the answer really holds, bounded by PTZ_TOUR_MAX, not the overridden count.
        if (TakeOverride("TourPoints", &count)) {
            const int tours = std::max(0, std::min<int>(block->nCount, PTZ_TOUR_MAX));
            for (int i = 0; i < tours; ++i)
                block->stTours[i].byPointCount = uint8_t(count);
        }
        if (TakeOverride("Tours", &count))
            block->nCount = count;
    }
}

void SimSearchBegins()
{
    CopyState& c = Copy();
    std::lock_guard<std::mutex> lock(c.mutex);
    // The counter keeps rising across searches, and a new start sets the end back to -1 until
    // SimSearchEnds runs.
    ++c.searches;
    c.searchStartMs = SteadyMs();
    c.searchEndMs = -1;
}

void SimSearchEnds()
{
    CopyState& c = Copy();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.searchEndMs = SteadyMs();
}

void SimConfigReset()
{
    CopyState& c = Copy();
    // Only the copy-wide state is forgotten. Per-device PTZ state and clock offsets stay as they
    // are.
    std::lock_guard<std::mutex> lock(c.mutex);
    c.overrides.clear();
    c.searches = 0;
    c.searchStartMs = 0;
    c.searchEndMs = -1;
}

// ---------------------------------------------------------------------------
// Test controls
// ---------------------------------------------------------------------------

NETSDK_EXPORT int SimNet_GetPtzState(const char* device, int channel, SIM_PTZ_STATE* out)
{
    if (!out)
        return -1;
    return CNetSdkSim::Instance().WithDevice(device, [&](SimDevice& d) {
        SimPtzChannel* c = ChannelOf(d, channel);
        if (!c)
            return -1;
        *out = c->state;
        return 0;
    });
}

NETSDK_EXPORT int SimNet_SetDeviceClock(const char* device, long long seconds)
{
    // Accepts 0 to 2^40 seconds, which keeps the millisecond product well inside long long.
    if (seconds < 0 || seconds > (1LL << 40))
        return -1;
    return CNetSdkSim::Instance().WithDevice(device, [&](SimDevice& d) {
        // The offset is the device time minus the host time. Setting 5 s while the host reads
        // 1,000,000 ms gives -995,000, and SimNet_GetDeviceClock then returns (host + offset) /
        // 1000.
        SimConfigOf(d).clockOffsetMs = seconds * 1000 - SimHostMs();
        return 0;
    });
}

NETSDK_EXPORT long long SimNet_GetDeviceClock(const char* device)
{
    // Stays -1 unless WithDevice runs the lambda for a known device.
    long long now = -1;
    CNetSdkSim::Instance().WithDevice(device, [&](SimDevice& d) {
        now = (SimHostMs() + SimConfigOf(d).clockOffsetMs) / 1000;
        return 0;
    });
    return now;
}

NETSDK_EXPORT int SimNet_GetSearchSpan(long long* startMs, long long* endMs)
{
    CopyState& c = Copy();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Before any search, neither output pointer is written.
    if (c.searches == 0)
        return 0;
    if (startMs)
        *startMs = c.searchStartMs;
    if (endMs)
        *endMs = c.searchEndMs;
    return c.searches;
}

NETSDK_EXPORT int SimNet_OverrideNextCount(const char* answer, int count)
{
    const std::string kind = SimBoundedText(answer, 32);
    if (kind != "Presets" && kind != "Tours" && kind != "TourPoints")
        return -1;
    // The point count is stored in a uint8_t field, hence the 0 to 255 range. Preset and tour
    // counts are queued as given.
    if (kind == "TourPoints" && (count < 0 || count > 255))
        return -1;
    CopyState& c = Copy();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.overrides[kind].push_back(count);
    return 0;
}

// Fails the build if an export's signature drifts from the typedef a test casts the dlsym result
// to.
#define SIMCONFIG_CHECK(name) static_assert(std::is_same<decltype(&name), PFN_##name>::value, #name " type")
SIMCONFIG_CHECK(SimNet_GetPtzState);
SIMCONFIG_CHECK(SimNet_SetDeviceClock);
SIMCONFIG_CHECK(SimNet_GetDeviceClock);
SIMCONFIG_CHECK(SimNet_GetSearchSpan);
SIMCONFIG_CHECK(SimNet_OverrideNextCount);
