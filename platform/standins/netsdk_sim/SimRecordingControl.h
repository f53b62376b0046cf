#pragma once
// Test-control entry points of the network SDK stand-in's recording side
// (SimRecordings.h, SimPlaybackStream.h). The client never calls them; tests
// look them up with dlsym on the library copy the client loaded.

#include <cstdint>

extern "C" {

// Multiplies the delivery rate of every playback and download, running and
// later ones, by percent / 100 (100 is the normal pace; 1 to 1000000).
// SimNet_Reset sets it back to 100.
void SimNet_SetRecordingPace(int percent);
typedef void (*PFN_SimNet_SetRecordingPace)(int);

// Stalls (on != 0) or releases the playbacks and downloads of a device
// (its section key; null or "*": every device), running ones and later
// ones: a stalled task delivers no data and reports no position. Returns the
// number of running tasks touched. SimNet_Reset releases every stall.
int SimNet_StallPlayback(const char* device, int on);
typedef int (*PFN_SimNet_StallPlayback)(const char*, int);

// Copies the recorded bytes of [from, to) of a channel of the device that a
// log-in handle belongs to (at most size bytes; out may be null to measure).
// Returns the full length, or -1 for an unknown handle or channel.
long long SimNet_ReadRecording(int loginHandle, int channel, uint32_t from, uint32_t to, void* out, long long size);
typedef long long (*PFN_SimNet_ReadRecording)(int, int, uint32_t, uint32_t, void*, long long);

// Playbacks and downloads now running (handles not yet stopped).
int SimNet_PlaybackCount(void);
typedef int (*PFN_SimNet_PlaybackCount)(void);

}  // extern "C"
