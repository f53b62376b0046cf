#pragma once
// One loaded player SDK library: one object per player vendor id, made by the
// SDK manager, one method per export. Each method looks its export up by name
// on every call and answers false / 0 / 0.0 when the library or the export is
// missing; arguments and results pass through unchanged. Most calls work on a
// port: decode channels use their index (0-79), talk audio uses 99 and 100.
//
// Threads: no lock and no mutable state; any thread may call any method.
// Callbacks arrive on the library's own threads.

#include "platform/sdkabi/PlaySdkTypes.h"
#include "platform/os/DynamicLibrary.h"

class CPlaySDK
{
public:
    CPlaySDK(int fac, LibraryHandle module) : m_module(module), m_fac(fac) {}

    int Fac() const { return m_fac; }
    LibraryHandle Module() const { return m_module; }

    bool InitDDraw(intptr_t hWnd);
    bool SetStreamOpenMode(int port, int mode);
    bool OpenStream(int port, int header, int headerSize, int bufferSize);
    bool OpenStreamEx(int port, int bufferSize, int streamMode, PLAY_DECODE_FRAME_CB decode, int flag, void *user);
    bool CloseStream(int port);
    bool OpenFile(int port, const char *path);
    bool OpenFileEx(int port, const char *path, PLAY_FILE_REF_CB fileRef, PLAY_DECODE_FRAME_CB decode, void *user);
    bool CloseFile(int port);
    bool StartPlay(int port, intptr_t hWnd);
    bool StopPlay(int port);
    bool PlayFast(int port);
    bool PlaySlow(int port);
    bool PlayPause(int port, bool pause);
    bool PlayOneByOneForward(int port);
    bool PlayOneByOneBack(int port);
    float GetPlayPos(int port);
    bool SetPlayPos(int port, float position);
    bool PlaySound(int port);
    bool StopSoundShare(int port);
    bool StopSound();
    bool InputData(int port, const uint8_t *data, int length, int dataType);
    bool OpenAudioRecord(PLAY_MIC_FRAME_CB mic, int bitsPerSample, int sampleRate, int frameSamples, int reserved, void *user);
    bool CloseAudioRecord();
    bool SetDisplayCallBack(int port, PLAY_DISPLAY_CB display, void *user);
    bool CatchPic(int port, const char *path, int pictureType);
    bool SetColor(int port, int region, int brightness, int contrast, int saturation, int hue);
    bool GetColor(int port, int region, int *brightness, int *contrast, int *saturation, int *hue);
    int GetBufferValue(int port, int kind);
    int GetSourceBufferRemain(int port);
    bool ResetBuffer(int port, int kind);
    bool ResetSourceBuffer(int port);
    bool RefreshPlay(int port);
    bool QueryInfo(int port, intptr_t kind, intptr_t buffer, intptr_t bufferSize, intptr_t returnedSize);
    bool StartDataRecord(int port, const char *path, int type);
    bool StopDataRecord(int port);
    bool SetFileRefCallBack(int port, PLAY_FILE_REF_CB fileRef, void *user);
    bool SetFileEndCallBack(int port, PLAY_FILE_END_CB fileEnd, void *user);
    bool SetVolume(int port, int volume);
    int GetVolume(int port);
    bool SetDisplayBuf(int port, int frames);
    bool SetParam(int port, intptr_t kind, intptr_t value);
    bool SetNeedDecodePasswordCallbackFun(int port, PLAY_DECODE_ERROR_CB error, void *user);

private:
    LibraryHandle m_module;
    int m_fac;
};

// Stops the sound output of every loaded player library; true when there was
// at least one.
bool StopAllPlayerSound();
