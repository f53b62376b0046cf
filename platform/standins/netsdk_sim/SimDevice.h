#pragma once
// The simulated devices of the network SDK stand-in: what a device file
// describes, and the state that the library keeps per device while it runs
// (configuration blocks, PTZ presets and tours, alarm states, talk data,
// counters), so that a test can read back what the client changed.
//
// Device file: an INI file (see SimIni.h). Section [General] may hold
// SearchDelayMs (how long a LAN search takes). Every section named
// "Device.<key>" describes one device; <key> names it to the test-control
// entry points. Keys (defaults in brackets):
//   Vendor [0]            vendor id of the library copy that serves it
//   Name [<key>]          device name; Tag [<key>] text carried in its stream packets
//   Address (required)    "localhost" or 127.x.y.z only; Port [37777]
//   User [admin], Password [""], Serial [""], CloudId [""], Mac [derived]
//   Type [DVR]            DVR, IPC, IPCX, NVR, HVR or 0-4
//   Channels [1] (1-32), AnalogChannels, DigitalChannels [all analog for DVR/HVR,
//   all digital otherwise], AlarmIn [0], AlarmOut [0] (0-32), Disks [1],
//   TalkChannels [1]
//   TalkFormats [2:8:8000,4:8:8000]  encoding:bits:rate, comma separated
//   ChannelNames          comma separated [Channel1, Channel2, ...]
//   Presets               "number:name" separated by ';', on every channel
//   Tours                 "tour:preset/preset/..." separated by ';', on every channel
//   LanSearch [1], ConfigLogin [0], CapFlag [0], MaxLogins [8], MaxStreams [32]
//   LanPort [Port]        the port the LAN search reports (0-65535)
//   MainStream [704x576@25] (stream type 0), SubStream [352x288@25] (stream
//   types 1 and 2): WxH@fps, optionally
//   followed by ",raw" for raw I420 pictures instead of the test picture's
//   stand-in data; Audio [0]: live streams carry audio packets
//   SourceType [0], SourceProtocol [0], DecodeEnable [0]: configuration 51/6
//   DecoderConfigs [0]    each decoder channel's configuration count in
//                         configuration 49 (as the device reports it; may be
//                         above the 32 the record holds)

#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/standins/common/SimStreamFormat.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CSimIni;
struct SimConfigState;

struct SimStreamSetting {
    uint32_t width = 352;
    uint32_t height = 288;
    int fps = 25;
    uint16_t kind = SIM_KIND_VIDEO;
};

struct SimChannelState {
    std::map<int, PTZ_PRESET_INFO> presets;                 // by preset number
    std::map<int, std::vector<PTZ_PRESET_INFO>> tours;      // by tour number
    int lastPtzCommand = -1;
    PTZ_CONTROL_PARAM lastPtzParam{};
    CHANNEL_DECODE_CONFIG decode{};
    CHANNEL_SOURCE_CONFIG source{};
};

struct SimDevice {
    // From the device file.
    std::string key, name, tag, address, user, password, serial, cloudId, mac;
    int vendor = 0, port = 37777, type = 0;
    int channels = 1, analog = 0, digital = 0, alarmIn = 0, alarmOut = 0, disks = 1, talkChannels = 1;
    bool lanVisible = true;
    int lanPort = -1;  // -1: the LAN search reports `port`
    uint8_t configLogin = 0, capFlag = 0;
    int maxLogins = 8, maxStreams = 32;
    SimStreamSetting streams[2];
    bool audio = false;
    std::vector<TALK_AUDIO_FORMAT> talkFormats;
    int decoderConfigs = 0;

    // Run-time state (guarded by the library's mutex).
    int state = SIM_DEVICE_ONLINE;
    ZR_CHANNELNAME_CFG names{};
    std::vector<SimChannelState> chans;
    SCREEN_DIVISION_CONFIG screen{};
    std::unique_ptr<DECODER_CHANNEL_CONFIG> decoder;   // made on first use
    int decoderTourStep[DECODER_CHANNEL_MAX] = {};     // multiple mode: steps taken (SimNet_StepDecoderTours)
    ZR_NET_CONFIGURE net{};                            // last block written with configuration 41
    ZR_CONFIG_NET_COMMON lanNet{};                     // the network block a LAN search reports
    std::vector<uint8_t> alarmOutputs;
    std::map<int, std::vector<uint8_t>> alarmStates;   // by device message type
    std::map<std::string, long long> counters;
    std::vector<uint8_t> lastTalkFrame;
    std::shared_ptr<SimConfigState> config;           // PTZ positions, clock (SimConfigState.h)
};

using SimDevicePtr = std::shared_ptr<SimDevice>;

// Reads the devices of one vendor (all vendors when vendor < 0). Sections
// that cannot describe a device (no or non-loopback address, bad numbers) are
// skipped with a note on standard error. False when the file cannot be read.
bool SimLoadDevices(const std::string& path, int vendor, std::vector<SimDevicePtr>* out, int* searchDelayMs);
void SimDevicesFromIni(const CSimIni& ini, int vendor, std::vector<SimDevicePtr>* out, int* searchDelayMs);

// Fills the network block that a LAN search reports from the device's
// address and port.
void SimUpdateLanBlock(SimDevice& device);
