// The record search, playback and download entry points of the network SDK
// stand-in and their test controls. Each forwards to the recording calendar
// (SimRecordings.h) or the playback tasks (SimPlaybackStream.h) after
// CNetSdkSim::Enter (call counters, latency, injected failures).

#include "platform/standins/netsdk_sim/NetSdkSim.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "platform/standins/netsdk_sim/SimPlaybackStream.h"
#include "platform/standins/netsdk_sim/SimRecordingControl.h"
#include "platform/standins/netsdk_sim/SimRecordings.h"
#include "platform/standins/common/SimIni.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

// Exports the symbol from the shared library with C linkage, even when default visibility is
// hidden.
#define NETSDK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Short access to the library and playback singletons.
CNetSdkSim& Sim()
{
    return CNetSdkSim::Instance();
}

CSimPlayback& Tasks()
{
    return CSimPlayback::Instance();
}

// Largest number of files one search answers.
const int kMaxSearchFiles = 320;
// Upper bound passed to SimBoundedText when reading a client's local path.
const size_t kMaxPath = 4096;

int Failed()
{
    // Used after Enter refuses a call: returns the error left for the thread, or -1 when none is
    // set.
    return CNetSdkSim::LastError() ? CNetSdkSim::LastError() : -1;
}

// The device of a log-in; null with the error set.
SimDevicePtr DeviceOf(int loginHandle)
{
    SimDevicePtr device = Sim().DeviceOfLogin(loginHandle);
    if (!device)
        CNetSdkSim::SetLastError(SIMNET_ERR_INVALID_HANDLE);
    return device;
}

int StartTask(CSimPlayback::Request request)
{
    return Tasks().Start(request);
}

}  // namespace

// Searches are answered through the callback before the call returns: the
// files are valid during the callback only.
NETSDK_EXPORT int32_t Wbor_QueryRecrodFile(RECORD_QUERY* query, PFN_RECORD_QUERY callback, void* context)
{
    if (!Sim().Enter("Wbor_QueryRecrodFile"))
        return Failed();
    // Argument errors are returned directly as codes.
    if (!query || !callback)
        return SIMNET_ERR_GENERAL;
    const SimDevicePtr device = DeviceOf(query->nLoginHandle);
    if (!device)
        return SIMNET_ERR_INVALID_HANDLE;
    if (query->nChannel < 0 || query->nChannel >= device->channels)
        return SIMNET_ERR_CHANNEL;
    // Blocks here while the test control holds searches for this log-in.
    Sim().WaitWhileSearchHeld(query->nLoginHandle);
    int code = query->nRecordType;
    // Picture searches shift types 0..4 by 10, so type 2 with byPicture becomes 12; other codes
    // pass unchanged.
    if (query->byPicture && code >= 0 && code <= 4)
        code += 10;
    // nMaxCount 500 gives 320, 0 or a negative value gives 320, and 50 gives 50.
    const int limit = query->nMaxCount > 0 ? std::min(query->nMaxCount, kMaxSearchFiles) : kMaxSearchFiles;
    const std::vector<SimRecordFile> found
        = SimFindRecordings(*device, query->nChannel, query->tmStart, query->tmEnd, code, limit);
    std::vector<RECORD_FILE_INFO> files(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        RECORD_FILE_INFO& f = files[i];
        // Zeroed first, so every field not set below is 0 in each record.
        std::memset(&f, 0, sizeof(f));
        f.nDeviceId = query->nDeviceId;
        f.byPicture = found[i].picture ? 1 : 0;
        f.byRecordType = uint8_t(found[i].type);
        f.byChannel = uint8_t(query->nChannel);
        f.tmStart = found[i].start;
        f.tmEnd = found[i].end;
        SimCopyText(f.szFileName, sizeof(f.szFileName), SimRecordFileName(query->nChannel, found[i]));
        f.nFileSize = SimRecordFileSize(found[i]);
        SimCopyText(f.szAddress, sizeof(f.szAddress), device->address);
    }
    Sim().Count("RecordSearches");
    // files is a local vector, so the records live only during the callback; an empty answer
    // passes null and 0.
    callback(files.empty() ? nullptr : files.data(), int32_t(files.size()), context);
    return 0;
}

NETSDK_EXPORT int32_t Wbor_PlaybackByRecordFile(int32_t loginHandle, int32_t channel, RECORD_FILE_INFO* file,
                                                PFN_PLAYBACK_POS posCallback, PFN_PLAYBACK_DATA dataCallback,
                                                void* user)
{
    if (!Sim().Enter("Wbor_PlaybackByRecordFile"))
        return 0;
    CSimPlayback::Request r;
    r.device = DeviceOf(loginHandle);
    if (!r.device || !file)
        return 0;
    r.loginHandle = loginHandle;
    r.channel = channel;
    // The span comes from the record's times, but the channel argument, not the record's
    // byChannel, picks the channel.
    r.from = file->tmStart;
    r.to = file->tmEnd;
    r.byFile = true;
    r.pos = posCallback;
    r.data = dataCallback;
    r.user = user;
    return StartTask(r);
}

NETSDK_EXPORT int32_t Wbor_DownLoadByRecordFile(int32_t loginHandle, int32_t channel, RECORD_FILE_INFO* file,
                                                char* localPath, PFN_PLAYBACK_POS posCallback, void* user)
{
    if (!Sim().Enter("Wbor_DownLoadByRecordFile"))
        return 0;
    CSimPlayback::Request r;
    r.device = DeviceOf(loginHandle);
    if (!r.device || !file)
        return 0;
    r.path = SimBoundedText(localPath, kMaxPath);
    // An empty path fails here, before Start, which also tries to create the file.
    if (r.path.empty()) {
        CNetSdkSim::SetLastError(SIMNET_ERR_GENERAL);
        return 0;
    }
    r.loginHandle = loginHandle;
    r.channel = channel;
    r.from = file->tmStart;
    r.to = file->tmEnd;
    r.byFile = true;
    r.download = true;
    r.pos = posCallback;
    r.user = user;
    return StartTask(r);
}

NETSDK_EXPORT int32_t Wbor_PlaybackByTime(int32_t loginHandle, int32_t channel, int32_t startTime, int32_t endTime,
                                          PFN_PLAYBACK_POS posCallback, PFN_PLAYBACK_DATA dataCallback, void* user,
                                          int32_t /*window*/)
{
    if (!Sim().Enter("Wbor_PlaybackByTime"))
        return 0;
    CSimPlayback::Request r;
    r.device = DeviceOf(loginHandle);
    if (!r.device)
        return 0;
    r.loginHandle = loginHandle;
    r.channel = channel;
    // Signed times are cast unchanged; Start rejects a span whose end is not after its start.
    r.from = uint32_t(startTime);
    r.to = uint32_t(endTime);
    r.pos = posCallback;
    r.data = dataCallback;
    r.user = user;
    return StartTask(r);
}

NETSDK_EXPORT int32_t WBOR_DownLoadByTime(int32_t loginHandle, int32_t channel, int32_t startTime, int32_t endTime,
                                          int32_t /*reserved1*/, char* localPath, uint8_t /*reserved2*/,
                                          PFN_PLAYBACK_POS posCallback, void* user, int32_t /*reserved3*/)
{
    if (!Sim().Enter("WBOR_DownLoadByTime"))
        return 0;
    CSimPlayback::Request r;
    r.device = DeviceOf(loginHandle);
    if (!r.device)
        return 0;
    r.path = SimBoundedText(localPath, kMaxPath);
    if (r.path.empty()) {
        CNetSdkSim::SetLastError(SIMNET_ERR_GENERAL);
        return 0;
    }
    r.loginHandle = loginHandle;
    r.channel = channel;
    r.from = uint32_t(startTime);
    r.to = uint32_t(endTime);
    r.download = true;
    r.pos = posCallback;
    r.user = user;
    return StartTask(r);
}

NETSDK_EXPORT bool Wbor_PlaybackControl(int32_t playHandle, int32_t command, int32_t value, int32_t, int32_t)
{
    // Enter runs first and short-circuits, so a refused call leaves the task untouched.
    return Sim().Enter("Wbor_PlaybackControl") && Tasks().Control(playHandle, command, value);
}

NETSDK_EXPORT bool Wbor_PausePlayback(int32_t playHandle, int32_t, int32_t, bool pause)
{
    return Sim().Enter("Wbor_PausePlayback") && Tasks().Pause(playHandle, pause);
}

NETSDK_EXPORT bool Wbor_StopPlayback(int32_t playHandle, int32_t, int32_t)
{
    // Never failed: a stop must always take effect.
    Sim().Count("Wbor_StopPlayback");
    return Tasks().Stop(playHandle, false);
}

NETSDK_EXPORT bool Wbor_StopDownLoad(int32_t downloadHandle, int32_t, int32_t)
{
    // Like the playback stop, this bypasses Enter; the download flag keeps it from ending a
    // playback.
    Sim().Count("Wbor_StopDownLoad");
    return Tasks().Stop(downloadHandle, true);
}

NETSDK_EXPORT bool Wbor_SeekPlayBack(int32_t playHandle, int32_t time, int32_t offset, int32_t, int32_t)
{
    return Sim().Enter("Wbor_SeekPlayBack") && Tasks().Seek(playHandle, time, offset);
}

// Each export must have exactly the type of its PFN_ typedef, so a signature that drifts from the
// SDK headers fails the build.
#define NETSDK_CHECK(name) static_assert(std::is_same<decltype(&name), PFN_##name>::value, #name " type")
NETSDK_CHECK(Wbor_QueryRecrodFile);
NETSDK_CHECK(Wbor_PlaybackByRecordFile);
NETSDK_CHECK(Wbor_DownLoadByRecordFile);
NETSDK_CHECK(Wbor_PlaybackByTime);
NETSDK_CHECK(Wbor_PlaybackControl);
NETSDK_CHECK(Wbor_PausePlayback);
NETSDK_CHECK(Wbor_StopPlayback);
NETSDK_CHECK(Wbor_StopDownLoad);
NETSDK_CHECK(Wbor_SeekPlayBack);
NETSDK_CHECK(WBOR_DownLoadByTime);

// ---------------------------------------------------------------------------
// Test controls
// ---------------------------------------------------------------------------

NETSDK_EXPORT void SimNet_SetRecordingPace(int percent)
{
    // SetPace clamps the value to 1..1000000 percent.
    Tasks().SetPace(percent);
}

NETSDK_EXPORT int SimNet_StallPlayback(const char* device, int on)
{
    // Any nonzero value of on stalls.
    return Tasks().Stall(device, on != 0);
}

NETSDK_EXPORT long long SimNet_ReadRecording(int loginHandle, int channel, uint32_t from, uint32_t to, void* out,
                                             long long size)
{
    // Looks the log-in up without DeviceOf, so no thread error is set; an unknown handle or
    // channel gives -1.
    const SimDevicePtr device = Sim().DeviceOfLogin(loginHandle);
    if (!device || channel < 0 || channel >= device->channels)
        return -1;
    const std::vector<uint8_t> bytes = SimRecordedBytes(*device, channel, from, to);
    // Copies at most size bytes but returns the full length. With 1200 recorded bytes and size
    // 1000, it copies 1000 and returns 1200; with out null it returns 1200, so the caller can size
    // a buffer first.
    if (out && size > 0)
        std::memcpy(out, bytes.data(), size_t(std::min<long long>(size, (long long)bytes.size())));
    return (long long)bytes.size();
}

NETSDK_EXPORT int SimNet_PlaybackCount(void)
{
    // Counts every handle still in the table, including stalled, dropped, finished and failed
    // tasks, until they are stopped.
    return Tasks().TaskCount();
}

#define SIMREC_CHECK(name) static_assert(std::is_same<decltype(&name), PFN_##name>::value, #name " type")
// Same type check as for the SDK exports, applied to the test-control entry points and their
// typedefs.
SIMREC_CHECK(SimNet_SetRecordingPace);
SIMREC_CHECK(SimNet_StallPlayback);
SIMREC_CHECK(SimNet_ReadRecording);
SIMREC_CHECK(SimNet_PlaybackCount);
