// The exported entry points of the stand-in player library: every PlayApi_
// function the client looks up by name, plus the PlaySim_ calls that only
// tests use. Each entry point checks its port and arguments and answers
// false (0, 0.0) for anything it cannot do; none of them throws.

#include "platform/sdkabi/PlaySdkTypes.h"
#include "platform/standins/playsdk_sim/PlaySimControl.h"
#include "platform/standins/playsdk_sim/SimFilePlayer.h"
#include "platform/standins/playsdk_sim/SimMicCapture.h"
#include "platform/standins/playsdk_sim/SimPlayPort.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

// C linkage and default visibility let tests and the client find each entry point by name, even
// when the library's other symbols are hidden.
#define PLAYSIM_EXPORT extern "C" __attribute__((visibility("default")))

using playsim::FindPort;
using playsim::MicCapture;
using playsim::PlayPort;
using playsim::PlayStream;

namespace {

// Stream buffers between 1 KiB and 64 MiB; the client asks for 7680000 bytes
// per decode channel and 1024000 per talk port.
constexpr int32_t kMinBuffer = 1024;
// OpenPort refuses any buffer size outside [kMinBuffer, kMaxBuffer].
constexpr int32_t kMaxBuffer = 64 * 1024 * 1024;
// Longest path accepted for a picture or a recording.
constexpr size_t kMaxPath = 4096;

// Returns a shared owner of the port's stream, or null for an unknown port or one with no stream.
// Callers hold it for the whole call, so the stream object stays alive even if another thread
// closes the port meanwhile.
std::shared_ptr<PlayStream> StreamOf(int32_t port)
{
    PlayPort* p = FindPort(port);
    return p ? p->Stream() : nullptr;
}

// Accepts a path of 1 to kMaxPath bytes. strnlen reads at most kMaxPath+1 bytes, so an
// unterminated or longer string is refused without scanning past that limit; null and empty paths
// are refused too.
bool PathOf(const char* text, std::string* out)
{
    if (!text)
        return false;
    const size_t n = strnlen(text, kMaxPath + 1);
    if (n == 0 || n > kMaxPath)
        return false;
    out->assign(text, n);
    return true;
}

// The library's unload (dlclose, or the end of the process) waits for its
// last thread: the file feeders, the decoding threads and the microphone
// capture are stopped and joined before its code goes, so none of them runs
// on in code that is no longer mapped. The port table and the capture stay:
// a client thread may still call in while the process ends. A callback of
// the library must not unload it.
struct UnloadJoin {
    // Runs as a static destructor of this library. File players are stopped first because each one
    // feeds a port, then the ports are closed, then the microphone.
    ~UnloadJoin()
    {
        playsim::FileCloseAll();
        playsim::CloseAllPorts();
        MicCapture::CloseAtUnload();
    }
};
// The single instance whose destruction runs the joins.
UnloadJoin g_unloadJoin;

// Shared by both stream opens. The port must exist, the buffer size must be in range and the mode
// must be real-time or file, and then PlayPort::Open decides.
bool OpenPort(int32_t port, int32_t bufferSize, int32_t mode, PLAY_DECODE_FRAME_CB decode, void* user)
{
    PlayPort* p = FindPort(port);
    if (!p || bufferSize < kMinBuffer || bufferSize > kMaxBuffer
        || (mode != PLAY_STREAM_REALTIME && mode != PLAY_STREAM_FILE))
        return false;
    return p->Open(static_cast<size_t>(bufferSize), mode, decode, user);
}

} // namespace

// Nothing to set up for display: always true, and the handle is ignored.
PLAYSIM_EXPORT bool PlayApi_InitDDraw(intptr_t)
{
    return true;
}

PLAYSIM_EXPORT bool PlayApi_SetStreamOpenMode(int32_t nPort, int32_t nMode)
{
    // Fails when the port has no stream.
    const auto s = StreamOf(nPort);
    return s && s->SetStreamMode(nMode);
}

// Only the buffer size is used; the stream opens in real-time mode with no decode callback.
PLAYSIM_EXPORT bool PlayApi_OpenStream(int32_t nPort, int32_t, int32_t, int32_t nBufferSize)
{
    return OpenPort(nPort, nBufferSize, PLAY_STREAM_REALTIME, nullptr, nullptr);
}

// The unnamed argument is ignored; the decode callback and user pointer go to the port.
PLAYSIM_EXPORT bool PlayApi_OpenStreamEx(int32_t nPort, int32_t nBufferSize, int32_t nStreamMode,
                                         PLAY_DECODE_FRAME_CB pfnDecode, int32_t, void* pUser)
{
    return OpenPort(nPort, nBufferSize, nStreamMode, pfnDecode, pUser);
}

PLAYSIM_EXPORT bool PlayApi_CloseStream(int32_t nPort)
{
    // False for an unknown port, else Close's own answer.
    PlayPort* p = FindPort(nPort);
    return p && p->Close();
}

// Local files: SimFilePlayer.h.
PLAYSIM_EXPORT bool PlayApi_OpenFile(int32_t nPort, const char* szPath)
{
    // File paths get the same limits as pictures and recordings, and this form opens the file with
    // no ref or decode callback.
    std::string path;
    return PathOf(szPath, &path) && playsim::FileOpen(nPort, path.c_str(), nullptr, nullptr, nullptr);
}

PLAYSIM_EXPORT bool PlayApi_OpenFileEx(int32_t nPort, const char* szPath, PLAY_FILE_REF_CB pfnFileRef,
                                       PLAY_DECODE_FRAME_CB pfnDecode, void* pUser)
{
    std::string path;
    return PathOf(szPath, &path) && playsim::FileOpen(nPort, path.c_str(), pfnFileRef, pfnDecode, pUser);
}

PLAYSIM_EXPORT bool PlayApi_CloseFile(int32_t nPort)
{
    return playsim::FileClose(nPort);
}

PLAYSIM_EXPORT bool PlayApi_StartPlay(int32_t nPort, intptr_t)
{
    // The window handle is ignored.
    PlayPort* p = FindPort(nPort);
    return p && p->StartPlay();
}

PLAYSIM_EXPORT bool PlayApi_StopPlay(int32_t nPort)
{
    PlayPort* p = FindPort(nPort);
    return p && p->StopPlay();
}

PLAYSIM_EXPORT bool PlayApi_PlayFast(int32_t nPort)
{
    // Each call moves the speed one step; PLAYSIM_PORT_STATE.speed counts the steps, with 0 for
    // normal pace.
    const auto s = StreamOf(nPort);
    return s && s->ChangeSpeed(+1);
}

PLAYSIM_EXPORT bool PlayApi_PlaySlow(int32_t nPort)
{
    const auto s = StreamOf(nPort);
    return s && s->ChangeSpeed(-1);
}

PLAYSIM_EXPORT bool PlayApi_PlayPause(int32_t nPort, bool bPause)
{
    const auto s = StreamOf(nPort);
    return s && s->Pause(bPause);
}

PLAYSIM_EXPORT bool PlayApi_PlayOneByOneForhead(int32_t nPort)
{
    // Steps one picture on any stream; stepping back goes through the file player instead.
    const auto s = StreamOf(nPort);
    return s && s->StepForward();
}

// Only a file has pictures behind it to step back to, and a position.
PLAYSIM_EXPORT bool PlayApi_PlayOneByOneBack(int32_t nPort)
{
    // Only a port playing a file can step back; a plain stream port gets false.
    return playsim::FileStepBack(nPort);
}

PLAYSIM_EXPORT float PlayApi_GetPlayPos(int32_t nPort)
{
    // FilePosition gives -1 for a port with no file; the clamp reports that as 0.
    return std::max(0.0f, playsim::FilePosition(nPort));
}

PLAYSIM_EXPORT bool PlayApi_SetPlayPos(int32_t nPort, float fPosition)
{
    // FileSetPosition refuses positions outside [0, 1] and ports without a file.
    return playsim::FileSetPosition(nPort, fPosition);
}

PLAYSIM_EXPORT bool PlayApi_PlaySound(int32_t nPort)
{
    // True whenever the port has a stream, since only the sound flag changes.
    const auto s = StreamOf(nPort);
    if (!s)
        return false;
    s->SetSound(true);
    return true;
}

PLAYSIM_EXPORT bool PlayApi_StopSoundShare(int32_t nPort)
{
    const auto s = StreamOf(nPort);
    if (!s)
        return false;
    s->SetSound(false);
    return true;
}

PLAYSIM_EXPORT bool PlayApi_StopSound(void)
{
    // Turns sound off on each port that has a stream and returns true even when none is open.
    for (PlayPort* p : playsim::AllPorts())
        if (const auto s = p->Stream())
            s->SetSound(false);
    return true;
}

PLAYSIM_EXPORT bool PlayApi_InputData(int32_t nPort, const uint8_t* pData, int32_t nLength, int32_t nDataType)
{
    const auto s = StreamOf(nPort);
    // The stream decides what data it accepts, and its answer is returned as is.
    return s && s->Input(pData, nLength, nDataType);
}

PLAYSIM_EXPORT bool PlayApi_OpenAudioRecord(PLAY_MIC_FRAME_CB pfnMic, int32_t nBitsPerSample, int32_t nSampleRate,
                                            int32_t nFrameSamples, int32_t, void* pUser)
{
    // One microphone capture serves the whole library; the fifth argument is ignored.
    return MicCapture::Instance().Open(pfnMic, nBitsPerSample, nSampleRate, nFrameSamples, pUser);
}

PLAYSIM_EXPORT bool PlayApi_CloseAudioRecord(void)
{
    // Close on the shared capture decides the answer.
    return MicCapture::Instance().Close();
}

// Pictures reach the client through the decode callback only.
PLAYSIM_EXPORT bool PlayApi_SetDisplayCallBack(int32_t, PLAY_DISPLAY_CB, void*)
{
    // Always false: the client gets pictures through the decode callback instead.
    return false;
}

PLAYSIM_EXPORT bool PlayApi_CatchPic(int32_t nPort, const char* szPath, int32_t nPictureType)
{
    std::string path;
    const auto s = StreamOf(nPort);
    // Any picture type other than PLAY_PICTURE_JPEG reaches CatchPic as false.
    return s && PathOf(szPath, &path) && s->CatchPic(path, nPictureType == PLAY_PICTURE_JPEG);
}

PLAYSIM_EXPORT bool PlayApi_SetColor(int32_t nPort, int32_t nRegion, int32_t nBrightness, int32_t nContrast,
                                     int32_t nSaturation, int32_t nHue)
{
    const auto s = StreamOf(nPort);
    // Only region 0 is supported.
    return s && nRegion == 0 && s->SetColor(nBrightness, nContrast, nSaturation, nHue);
}

PLAYSIM_EXPORT bool PlayApi_GetColor(int32_t nPort, int32_t nRegion, int32_t* pBrightness, int32_t* pContrast,
                                     int32_t* pSaturation, int32_t* pHue)
{
    const auto s = StreamOf(nPort);
    // All four output pointers must be given; nothing is written when any check fails.
    if (!s || nRegion != 0 || !pBrightness || !pContrast || !pSaturation || !pHue)
        return false;
    s->GetColor(pBrightness, pContrast, pSaturation, pHue);
    return true;
}

PLAYSIM_EXPORT int32_t PlayApi_GetBufferValue(int32_t nPort, int32_t nKind)
{
    const auto s = StreamOf(nPort);
    // A port without a stream reports 0, the same as an empty buffer.
    return s ? s->BufferValue(nKind) : 0;
}

PLAYSIM_EXPORT int32_t PlayApi_GetSourceBufferRemain(int32_t nPort)
{
    const auto s = StreamOf(nPort);
    // Same as PlayApi_GetBufferValue with the video source buffer kind.
    return s ? s->BufferValue(PLAY_BUF_VIDEO_SOURCE) : 0;
}

PLAYSIM_EXPORT bool PlayApi_ResetBuffer(int32_t nPort, int32_t nKind)
{
    const auto s = StreamOf(nPort);
    return s && s->ResetBuffer(nKind);
}

PLAYSIM_EXPORT bool PlayApi_ResetSourceBuffer(int32_t nPort)
{
    const auto s = StreamOf(nPort);
    // Same as PlayApi_ResetBuffer with the video source buffer kind.
    return s && s->ResetBuffer(PLAY_BUF_VIDEO_SOURCE);
}

PLAYSIM_EXPORT bool PlayApi_RefreshPlay(int32_t nPort)
{
    const auto s = StreamOf(nPort);
    return s && s->Refresh();
}

PLAYSIM_EXPORT bool PlayApi_QueryInfo(int32_t nPort, intptr_t nKind, intptr_t pBuffer, intptr_t nBufferSize,
                                      intptr_t pReturnedSize)
{
    const auto s = StreamOf(nPort);
    // Buffer and size pointers arrive as intptr_t. Only the played-time query is answered, and the
    // caller's buffer must hold PLAY_PLAYED_TIME_BYTES.
    if (!s || nKind != PLAY_INFO_PLAYED_TIME || pBuffer == 0 || nBufferSize < PLAY_PLAYED_TIME_BYTES)
        return false;
    int32_t fields[6] = {};
    if (!s->PlayedTime(fields))
        return false;
    // The six 32-bit fields are copied exactly as PlayedTime filled them.
    std::memcpy(reinterpret_cast<void*>(pBuffer), fields, sizeof(fields));
    if (pReturnedSize != 0) {
        const int32_t written = PLAY_PLAYED_TIME_BYTES;
        // memcpy writes the count without needing pReturnedSize to be aligned for int32_t; it is
        // written only when the caller gave an address.
        std::memcpy(reinterpret_cast<void*>(pReturnedSize), &written, sizeof(written));
    }
    return true;
}

PLAYSIM_EXPORT bool PlayApi_StartDataRecord(int32_t nPort, const char* szPath, int32_t)
{
    std::string path;
    const auto s = StreamOf(nPort);
    // The third argument is ignored; StartRecord receives the checked path.
    return s && PathOf(szPath, &path) && s->StartRecord(path);
}

PLAYSIM_EXPORT bool PlayApi_StopDataRecord(int32_t nPort)
{
    const auto s = StreamOf(nPort);
    return s && s->StopRecord();
}

PLAYSIM_EXPORT bool PlayApi_SetFileRefCallBack(int32_t nPort, PLAY_FILE_REF_CB pfnFileRef, void* pUser)
{
    // These callbacks belong to the port's file player, so they fail on a port with no open file.
    return playsim::FileSetRefCallback(nPort, pfnFileRef, pUser);
}

PLAYSIM_EXPORT bool PlayApi_SetFileEndCallBack(int32_t nPort, PLAY_FILE_END_CB pfnFileEnd, void* pUser)
{
    return playsim::FileSetEndCallback(nPort, pfnFileEnd, pUser);
}

PLAYSIM_EXPORT bool PlayApi_SetVolume(int32_t nPort, int32_t nVolume)
{
    const auto s = StreamOf(nPort);
    return s && s->SetVolume(nVolume);
}

PLAYSIM_EXPORT int32_t PlayApi_GetVolume(int32_t nPort)
{
    const auto s = StreamOf(nPort);
    // A port without a stream reports volume 0.
    return s ? s->Volume() : 0;
}

PLAYSIM_EXPORT bool PlayApi_SetDisplayBuf(int32_t nPort, int32_t nFrames)
{
    const auto s = StreamOf(nPort);
    return s && s->SetDisplayBuf(nFrames);
}

PLAYSIM_EXPORT bool PlayApi_SetParam(int32_t nPort, intptr_t nKind, intptr_t nValue)
{
    PlayPort* p = FindPort(nPort);
    // nValue is the address of a parameter struct, and 0 is refused for every kind; kinds other
    // than the two below return false.
    if (!p || nValue == 0)
        return false;
    if (nKind == PLAY_PARAM_DECODE_MODE) {
        PLAY_DECODE_MODE_PARAM param;
        // Copied with memcpy, so the struct need not be aligned.
        std::memcpy(&param, reinterpret_cast<const void*>(nValue), sizeof(param));
        return p->SetDecodeMode(param.nDecodeMode);
    }
    if (nKind == PLAY_PARAM_DECODE_KEY) {
        const auto* param = reinterpret_cast<const PLAY_DECODE_KEY_PARAM*>(nValue);
        // The whole szKey array goes to the port, which keeps it across opens.
        p->SetDecodeKey(param->szKey, sizeof(param->szKey));
        return true;
    }
    return false;
}

PLAYSIM_EXPORT bool PlayApi_SetNeedDecodePasswordCallbackFun(int32_t nPort, PLAY_DECODE_ERROR_CB pfnError,
                                                             void* pUser)
{
    PlayPort* p = FindPort(nPort);
    // This is the callback that PlaySim_RaiseDecodeError makes the decoding thread call.
    return p && p->SetErrorCallback(pfnError, pUser);
}

// ---------------------------------------------------------------------------
// Test controls
// ---------------------------------------------------------------------------

PLAYSIM_EXPORT bool PlaySim_GetPortState(int32_t nPort, PLAYSIM_PORT_STATE* pState)
{
    PlayPort* p = FindPort(nPort);
    if (!p || !pState)
        return false;
    // Zeroed first, so fields that neither the port nor the stream fill read as 0; stream fields
    // are added only while a stream exists.
    std::memset(pState, 0, sizeof(*pState));
    p->FillParams(pState);
    if (const auto s = p->Stream())
        s->FillState(pState);
    return true;
}

PLAYSIM_EXPORT bool PlaySim_GetMicState(PLAYSIM_MIC_STATE* pState)
{
    if (!pState)
        return false;
    // Same zero-then-fill pattern for the microphone.
    std::memset(pState, 0, sizeof(*pState));
    MicCapture::Instance().FillState(pState);
    return true;
}

PLAYSIM_EXPORT bool PlaySim_RaiseDecodeError(int32_t nPort, int32_t nErrorCode)
{
    const auto s = StreamOf(nPort);
    return s && s->RaiseDecodeError(nErrorCode);
}

// Every export has exactly the shape the client calls it through.
#define PLAYSIM_CHECK(name) \
    static_assert(std::is_same<decltype(&name), PFN_##name>::value, #name " matches its boundary shape")
// Each check fails the build if an export's type differs from the PFN_ typedef the client or tests
// call it through, such as a changed argument type.
PLAYSIM_CHECK(PlayApi_InitDDraw);
PLAYSIM_CHECK(PlayApi_SetStreamOpenMode);
PLAYSIM_CHECK(PlayApi_OpenStream);
PLAYSIM_CHECK(PlayApi_OpenStreamEx);
PLAYSIM_CHECK(PlayApi_CloseStream);
PLAYSIM_CHECK(PlayApi_OpenFile);
PLAYSIM_CHECK(PlayApi_OpenFileEx);
PLAYSIM_CHECK(PlayApi_CloseFile);
PLAYSIM_CHECK(PlayApi_StartPlay);
PLAYSIM_CHECK(PlayApi_StopPlay);
PLAYSIM_CHECK(PlayApi_PlayFast);
PLAYSIM_CHECK(PlayApi_PlaySlow);
PLAYSIM_CHECK(PlayApi_PlayPause);
PLAYSIM_CHECK(PlayApi_PlayOneByOneForhead);
PLAYSIM_CHECK(PlayApi_PlayOneByOneBack);
PLAYSIM_CHECK(PlayApi_GetPlayPos);
PLAYSIM_CHECK(PlayApi_SetPlayPos);
PLAYSIM_CHECK(PlayApi_PlaySound);
PLAYSIM_CHECK(PlayApi_StopSoundShare);
PLAYSIM_CHECK(PlayApi_StopSound);
PLAYSIM_CHECK(PlayApi_InputData);
PLAYSIM_CHECK(PlayApi_OpenAudioRecord);
PLAYSIM_CHECK(PlayApi_CloseAudioRecord);
PLAYSIM_CHECK(PlayApi_SetDisplayCallBack);
PLAYSIM_CHECK(PlayApi_CatchPic);
PLAYSIM_CHECK(PlayApi_SetColor);
PLAYSIM_CHECK(PlayApi_GetColor);
PLAYSIM_CHECK(PlayApi_GetBufferValue);
PLAYSIM_CHECK(PlayApi_GetSourceBufferRemain);
PLAYSIM_CHECK(PlayApi_ResetBuffer);
PLAYSIM_CHECK(PlayApi_ResetSourceBuffer);
PLAYSIM_CHECK(PlayApi_RefreshPlay);
PLAYSIM_CHECK(PlayApi_QueryInfo);
PLAYSIM_CHECK(PlayApi_StartDataRecord);
PLAYSIM_CHECK(PlayApi_StopDataRecord);
PLAYSIM_CHECK(PlayApi_SetFileRefCallBack);
PLAYSIM_CHECK(PlayApi_SetFileEndCallBack);
PLAYSIM_CHECK(PlayApi_SetVolume);
PLAYSIM_CHECK(PlayApi_GetVolume);
PLAYSIM_CHECK(PlayApi_SetDisplayBuf);
PLAYSIM_CHECK(PlayApi_SetParam);
PLAYSIM_CHECK(PlayApi_SetNeedDecodePasswordCallbackFun);
PLAYSIM_CHECK(PlaySim_GetPortState);
PLAYSIM_CHECK(PlaySim_GetMicState);
PLAYSIM_CHECK(PlaySim_RaiseDecodeError);
