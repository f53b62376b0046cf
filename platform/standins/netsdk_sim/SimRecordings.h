#pragma once
// The recording calendar of the simulated devices: what each channel has
// recorded, worked out from the device's tag and the channel alone, so that
// every search, playback and download of the same span gives the same files
// and the same bytes, in every run and every library copy.
//
// Calendar: every local day is cut into slots of SIM_RECORD_SLOT_SECONDS
// starting at midnight. A slot holds one recording file covering the whole
// slot, or nothing; its kind comes from a hash of the tag, the channel, the
// date and the slot number: about 1 in 8 slots is empty, the rest are normal
// (most), alarm, motion or manual recordings. An alarm, motion or manual slot
// also holds one picture, taken at a second of the slot given by the same hash.
//
// Record type codes (as searches give them): 1 alarm, 2 motion, 3 normal,
// 4 manual, 0 all; pictures add 10 (10 all pictures), and 9 also asks for all
// pictures. A file's record type byte is 1-4 for recordings and pictures alike.
//
// Recorded stream: one packet of the stream container per recorded second
// (SIM_KIND_VIDEO at the device's sub-stream size): frame number = the second
// (time_t), time stamp = the second in milliseconds since 1970, so the player
// reports the recorded time as the played time; the body is
// SIM_RECORD_BODY_BYTES: the display block (the second in local time and the
// channel's name as the device file gives it), then filler bytes derived
// from the second. A recording
// file is its packets back to back; a picture file is the one packet of its
// second.
//
// No state: every function may be called from any thread.

#include "platform/standins/netsdk_sim/SimDevice.h"

#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t {
    SIM_RECORD_SLOT_SECONDS = 1800,
    SIM_RECORD_BODY_BYTES = 256,
    // Longest span one search walks (days beyond are not searched).
    SIM_RECORD_MAX_SEARCH_DAYS = 62,
};

enum SIM_RECORD_TYPE : int {
    SIM_RECORD_ALARM = 1,
    SIM_RECORD_MOTION = 2,
    SIM_RECORD_NORMAL = 3,
    SIM_RECORD_MANUAL = 4,
};

struct SimRecordFile {
    uint32_t start = 0;     // first second
    uint32_t end = 0;       // one past the last second
    int type = 0;           // SIM_RECORD_TYPE
    bool picture = false;
};

// Bytes of one recorded packet (header and body).
uint32_t SimRecordPacketBytes();

// The files of a channel that overlap [from, to) and match the record type
// code, in time order, at most maxCount (<= 0: no limit).
std::vector<SimRecordFile> SimFindRecordings(const SimDevice& device, int channel, uint32_t from, uint32_t to,
                                             int typeCode, int maxCount);

// The recording (not picture) file that holds the second, if any.
bool SimRecordingAt(const SimDevice& device, int channel, uint32_t second, SimRecordFile* file);

// Seconds of [from, to) that recordings cover.
uint32_t SimRecordedSeconds(const SimDevice& device, int channel, uint32_t from, uint32_t to);

// The first recorded second at or after `from` and before `to`; false when none.
bool SimNextRecordedSecond(const SimDevice& device, int channel, uint32_t from, uint32_t to, uint32_t* second);

// Appends the packet of one recorded second.
void SimAppendRecordPacket(const SimDevice& device, int channel, uint32_t second, std::vector<uint8_t>* out);

// The recorded bytes of [from, to): the packets of every recorded second.
std::vector<uint8_t> SimRecordedBytes(const SimDevice& device, int channel, uint32_t from, uint32_t to);

// The file's name as the device reports it ("ch01_20240501_083000_3.rec",
// ".jpg" for pictures; local time).
std::string SimRecordFileName(int channel, const SimRecordFile& file);

// Size in bytes of a file's content.
uint32_t SimRecordFileSize(const SimRecordFile& file);
