/*
 * Forwards each CPlaySDK method to the player library's export whose name is written out beside
 * its function type, passing arguments unchanged and giving CallExport a failure value of the
 * result's type: false, 0 or 0.0f. The wrappers keep no state, so any order of calls on a port is
 * left to the library. StopAllPlayerSound is the only code that reaches beyond one library: it
 * walks every loaded player library through the SDK manager.
 */
#include "devicelayer/sdk/PlaySDK.h"

#include "devicelayer/sdk/SDKManager.h"

// The window handle travels as intptr_t, wide enough to carry a pointer.
bool CPlaySDK::InitDDraw(intptr_t hWnd)
{
    // Each wrapper names its export twice, in the PFN_ type and in the string; both must name the
    // same symbol, or the export found by the string is called with the other's signature.
    return CallExport<PFN_PlayApi_InitDDraw>(m_module, "PlayApi_InitDDraw", false, hWnd);
}

bool CPlaySDK::SetStreamOpenMode(int port, int mode)
{
    return CallExport<PFN_PlayApi_SetStreamOpenMode>(m_module, "PlayApi_SetStreamOpenMode", false, port, mode);
}

bool CPlaySDK::OpenStream(int port, int header, int headerSize, int bufferSize)
{
    return CallExport<PFN_PlayApi_OpenStream>(m_module, "PlayApi_OpenStream", false, port, header, headerSize, bufferSize);
}

// decode and user are handed to the library, which calls back on its own threads with user, so
// user must stay valid while the stream is open.
bool CPlaySDK::OpenStreamEx(int port, int bufferSize, int streamMode, PLAY_DECODE_FRAME_CB decode, int flag, void *user)
{
    return CallExport<PFN_PlayApi_OpenStreamEx>(m_module, "PlayApi_OpenStreamEx", false, port, bufferSize, streamMode, decode, flag, user);
}

bool CPlaySDK::CloseStream(int port)
{
    return CallExport<PFN_PlayApi_CloseStream>(m_module, "PlayApi_CloseStream", false, port);
}

bool CPlaySDK::OpenFile(int port, const char *path)
{
    return CallExport<PFN_PlayApi_OpenFile>(m_module, "PlayApi_OpenFile", false, port, path);
}

bool CPlaySDK::OpenFileEx(int port, const char *path, PLAY_FILE_REF_CB fileRef, PLAY_DECODE_FRAME_CB decode, void *user)
{
    return CallExport<PFN_PlayApi_OpenFileEx>(m_module, "PlayApi_OpenFileEx", false, port, path, fileRef, decode, user);
}

bool CPlaySDK::CloseFile(int port)
{
    return CallExport<PFN_PlayApi_CloseFile>(m_module, "PlayApi_CloseFile", false, port);
}

bool CPlaySDK::StartPlay(int port, intptr_t hWnd)
{
    return CallExport<PFN_PlayApi_StartPlay>(m_module, "PlayApi_StartPlay", false, port, hWnd);
}

bool CPlaySDK::StopPlay(int port)
{
    return CallExport<PFN_PlayApi_StopPlay>(m_module, "PlayApi_StopPlay", false, port);
}

bool CPlaySDK::PlayFast(int port)
{
    return CallExport<PFN_PlayApi_PlayFast>(m_module, "PlayApi_PlayFast", false, port);
}

bool CPlaySDK::PlaySlow(int port)
{
    return CallExport<PFN_PlayApi_PlaySlow>(m_module, "PlayApi_PlaySlow", false, port);
}

bool CPlaySDK::PlayPause(int port, bool pause)
{
    return CallExport<PFN_PlayApi_PlayPause>(m_module, "PlayApi_PlayPause", false, port, pause);
}

bool CPlaySDK::PlayOneByOneForward(int port)
{
    // The method is named Forward, but the symbol looked up is PlayApi_PlayOneByOneForhead as
    // spelled, and the string must keep that spelling to be found.
    return CallExport<PFN_PlayApi_PlayOneByOneForhead>(m_module, "PlayApi_PlayOneByOneForhead", false, port);
}

bool CPlaySDK::PlayOneByOneBack(int port)
{
    return CallExport<PFN_PlayApi_PlayOneByOneBack>(m_module, "PlayApi_PlayOneByOneBack", false, port);
}

float CPlaySDK::GetPlayPos(int port)
{
    // The failure value is written 0.0f so it has the float type of the result; a missing export
    // then reads as position 0.0, the same as a library answer of 0.0.
    return CallExport<PFN_PlayApi_GetPlayPos>(m_module, "PlayApi_GetPlayPos", 0.0f, port);
}

bool CPlaySDK::SetPlayPos(int port, float position)
{
    return CallExport<PFN_PlayApi_SetPlayPos>(m_module, "PlayApi_SetPlayPos", false, port, position);
}

bool CPlaySDK::PlaySound(int port)
{
    return CallExport<PFN_PlayApi_PlaySound>(m_module, "PlayApi_PlaySound", false, port);
}

bool CPlaySDK::StopSoundShare(int port)
{
    return CallExport<PFN_PlayApi_StopSoundShare>(m_module, "PlayApi_StopSoundShare", false, port);
}

// Takes no port, so it acts on the library as a whole; StopAllPlayerSound calls it once per loaded
// library.
bool CPlaySDK::StopSound()
{
    return CallExport<PFN_PlayApi_StopSound>(m_module, "PlayApi_StopSound", false);
}

bool CPlaySDK::InputData(int port, const uint8_t *data, int length, int dataType)
{
    // A false result comes both from a missing export and from the library's own false answer, so
    // callers cannot tell the two apart.
    return CallExport<PFN_PlayApi_InputData>(m_module, "PlayApi_InputData", false, port, data, length, dataType);
}

bool CPlaySDK::OpenAudioRecord(PLAY_MIC_FRAME_CB mic, int bitsPerSample, int sampleRate, int frameSamples, int reserved, void *user)
{
    return CallExport<PFN_PlayApi_OpenAudioRecord>(m_module, "PlayApi_OpenAudioRecord", false, mic, bitsPerSample, sampleRate, frameSamples, reserved, user);
}

bool CPlaySDK::CloseAudioRecord()
{
    return CallExport<PFN_PlayApi_CloseAudioRecord>(m_module, "PlayApi_CloseAudioRecord", false);
}

bool CPlaySDK::SetDisplayCallBack(int port, PLAY_DISPLAY_CB display, void *user)
{
    return CallExport<PFN_PlayApi_SetDisplayCallBack>(m_module, "PlayApi_SetDisplayCallBack", false, port, display, user);
}

bool CPlaySDK::CatchPic(int port, const char *path, int pictureType)
{
    return CallExport<PFN_PlayApi_CatchPic>(m_module, "PlayApi_CatchPic", false, port, path, pictureType);
}

bool CPlaySDK::SetColor(int port, int region, int brightness, int contrast, int saturation, int hue)
{
    return CallExport<PFN_PlayApi_SetColor>(m_module, "PlayApi_SetColor", false, port, region, brightness, contrast, saturation, hue);
}

bool CPlaySDK::GetColor(int port, int region, int *brightness, int *contrast, int *saturation, int *hue)
{
    // The four int pointers are filled by the library, not by this wrapper.
    return CallExport<PFN_PlayApi_GetColor>(m_module, "PlayApi_GetColor", false, port, region, brightness, contrast, saturation, hue);
}

int CPlaySDK::GetBufferValue(int port, int kind)
{
    return CallExport<PFN_PlayApi_GetBufferValue>(m_module, "PlayApi_GetBufferValue", 0, port, kind);
}

int CPlaySDK::GetSourceBufferRemain(int port)
{
    return CallExport<PFN_PlayApi_GetSourceBufferRemain>(m_module, "PlayApi_GetSourceBufferRemain", 0, port);
}

bool CPlaySDK::ResetBuffer(int port, int kind)
{
    return CallExport<PFN_PlayApi_ResetBuffer>(m_module, "PlayApi_ResetBuffer", false, port, kind);
}

bool CPlaySDK::ResetSourceBuffer(int port)
{
    return CallExport<PFN_PlayApi_ResetSourceBuffer>(m_module, "PlayApi_ResetSourceBuffer", false, port);
}

bool CPlaySDK::RefreshPlay(int port)
{
    return CallExport<PFN_PlayApi_RefreshPlay>(m_module, "PlayApi_RefreshPlay", false, port);
}

bool CPlaySDK::QueryInfo(int port, intptr_t kind, intptr_t buffer, intptr_t bufferSize, intptr_t returnedSize)
{
    // buffer, bufferSize and returnedSize are intptr_t, so pointers go in as integers and are
    // passed on as they are.
    return CallExport<PFN_PlayApi_QueryInfo>(m_module, "PlayApi_QueryInfo", false, port, kind, buffer, bufferSize, returnedSize);
}

bool CPlaySDK::StartDataRecord(int port, const char *path, int type)
{
    return CallExport<PFN_PlayApi_StartDataRecord>(m_module, "PlayApi_StartDataRecord", false, port, path, type);
}

bool CPlaySDK::StopDataRecord(int port)
{
    return CallExport<PFN_PlayApi_StopDataRecord>(m_module, "PlayApi_StopDataRecord", false, port);
}

bool CPlaySDK::SetFileRefCallBack(int port, PLAY_FILE_REF_CB fileRef, void *user)
{
    return CallExport<PFN_PlayApi_SetFileRefCallBack>(m_module, "PlayApi_SetFileRefCallBack", false, port, fileRef, user);
}

bool CPlaySDK::SetFileEndCallBack(int port, PLAY_FILE_END_CB fileEnd, void *user)
{
    return CallExport<PFN_PlayApi_SetFileEndCallBack>(m_module, "PlayApi_SetFileEndCallBack", false, port, fileEnd, user);
}

bool CPlaySDK::SetVolume(int port, int volume)
{
    return CallExport<PFN_PlayApi_SetVolume>(m_module, "PlayApi_SetVolume", false, port, volume);
}

int CPlaySDK::GetVolume(int port)
{
    return CallExport<PFN_PlayApi_GetVolume>(m_module, "PlayApi_GetVolume", 0, port);
}

bool CPlaySDK::SetDisplayBuf(int port, int frames)
{
    return CallExport<PFN_PlayApi_SetDisplayBuf>(m_module, "PlayApi_SetDisplayBuf", false, port, frames);
}

bool CPlaySDK::SetParam(int port, intptr_t kind, intptr_t value)
{
    return CallExport<PFN_PlayApi_SetParam>(m_module, "PlayApi_SetParam", false, port, kind, value);
}

bool CPlaySDK::SetNeedDecodePasswordCallbackFun(int port, PLAY_DECODE_ERROR_CB error, void *user)
{
    return CallExport<PFN_PlayApi_SetNeedDecodePasswordCallbackFun>(m_module, "PlayApi_SetNeedDecodePasswordCallbackFun", false, port, error, user);
}

bool StopAllPlayerSound()
{
    // The walk uses the manager's per-thread cursor for player libraries, so another thread's walk
    // does not move this one; the manager's mutex is held for each step, not for the whole loop.
    CSDKManager *manager = CSDKManager::Instance();
    bool any = false;
    // Example: with player libraries under ids 1 and 5, FirstPlaySDK gives 1, NextPlaySDK gives 5,
    // then null, and the loop ends.
    for (CPlaySDK *sdk = manager->FirstPlaySDK(); sdk; sdk = manager->NextPlaySDK()) {
        sdk->StopSound();
        // Set whatever StopSound returns, so the result tells whether any player library was
        // loaded, not whether any sound was stopped.
        any = true;
    }
    return any;
}
