#pragma once
// Records, callback shapes and entry-point shapes that cross the player
// library boundary. The client's player wrapper looks every entry point up by
// name and calls it through the PFN_ types below; the player libraries (and our
// own stand-in) export functions of exactly these shapes with C linkage.
//
// Plain C-compatible types only: this header is shared by the client and by
// libraries loaded with dlopen, so it depends on nothing of the project.

#include <cstddef>
#include <cstdint>

// Results typed bool travel as one byte (true = done).
static_assert(sizeof(bool) == 1, "player entry points return one-byte bool");

// ---------------------------------------------------------------------------
// Ports
// ---------------------------------------------------------------------------
// A port selects one decoding context inside a player library. Decode channels
// use their channel index as the port; device talk audio uses two ports
// outside that range.
enum : int32_t {
    PLAY_STREAM_PORT_COUNT = 80,   // stream ports 0..79
    PLAY_TALK_PORT_AUDIO = 99,     // device talk audio, every encoding but 0
    PLAY_TALK_PORT_PCM = 100       // device talk audio, encoding 0
};

// Stream modes of PlayApi_OpenStreamEx / PlayApi_SetStreamOpenMode.
enum : int32_t {
    PLAY_STREAM_REALTIME = 0,      // live stream
    PLAY_STREAM_FILE = 1           // recorded stream (device playback)
};

// Buffer kinds of PlayApi_GetBufferValue / PlayApi_ResetBuffer.
enum : int32_t {
    PLAY_BUF_VIDEO_SOURCE = 1,     // undecoded stream bytes
    PLAY_BUF_AUDIO_SOURCE = 2,     // undecoded audio bytes (shares the source buffer)
    PLAY_BUF_VIDEO_RENDER = 3,     // decoded pictures waiting for display
    PLAY_BUF_AUDIO_RENDER = 4      // decoded audio waiting for output
};

// Picture types of PlayApi_CatchPic: 0 JPEG, any other value BMP.
enum : int32_t {
    PLAY_PICTURE_JPEG = 0,
    PLAY_PICTURE_BMP = 1
};

// Volume range of PlayApi_SetVolume / PlayApi_GetVolume.
enum : int32_t {
    PLAY_VOLUME_MIN = 0,
    PLAY_VOLUME_MAX = 65535
};

// Colour values of PlayApi_SetColor / PlayApi_GetColor are each 0..255; a
// fresh stream reports 64 for each, the neutral value of the client's colour
// sliders (1..128).
enum : int32_t {
    PLAY_COLOR_MIN = 0,
    PLAY_COLOR_MAX = 255,
    PLAY_COLOR_DEFAULT = 64
};

// Frame types handed as the sixth argument of the decode callback.
enum : int32_t {
    PLAY_FRAME_I420 = 3
};

// Info kinds of PlayApi_QueryInfo.
enum : int32_t {
    // Local time of the frame on screen: six int32 (year, month, day, hour,
    // minute, second). Buffer at least PLAY_PLAYED_TIME_BYTES.
    PLAY_INFO_PLAYED_TIME = 1
};
enum : int32_t {
    PLAY_PLAYED_TIME_BYTES = 6 * 4
};

// Parameter kinds of PlayApi_SetParam; the value is the address of the record.
enum : int32_t {
    PLAY_PARAM_DECODE_MODE = 10,   // PLAY_DECODE_MODE_PARAM
    PLAY_PARAM_DECODE_KEY = 11     // PLAY_DECODE_KEY_PARAM
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
#pragma pack(push, 4)

// PlayApi_SetParam kind 10: how a stream is decoded.
struct PLAY_DECODE_MODE_PARAM {
    int32_t nDecodeMode;           // 0, 1 or 2
    int32_t nReserved;             // 0
};
static_assert(sizeof(PLAY_DECODE_MODE_PARAM) == 8, "decode-mode record is 8 bytes");
static_assert(offsetof(PLAY_DECODE_MODE_PARAM, nDecodeMode) == 0, "decode mode at 0");
static_assert(offsetof(PLAY_DECODE_MODE_PARAM, nReserved) == 4, "reserved at 4");

// PlayApi_SetParam kind 11: the key that opens an encrypted stream.
enum : int32_t {
    PLAY_DECODE_KEY_BYTES = 256
};
struct PLAY_DECODE_KEY_PARAM {
    int32_t nReserved1;            // 0
    int32_t nReserved2;            // 0
    char szKey[PLAY_DECODE_KEY_BYTES];   // terminated text
    uint8_t byReserved[768];       // 0
};
static_assert(sizeof(PLAY_DECODE_KEY_PARAM) == 1032, "decode-key record is 1032 bytes");
static_assert(offsetof(PLAY_DECODE_KEY_PARAM, szKey) == 8, "key text at byte 8");

#pragma pack(pop)

// ---------------------------------------------------------------------------
// Callbacks handed to the player library
// ---------------------------------------------------------------------------
extern "C" {

// A decoded picture: YUV 4:2:0 planar of width x height x 3 / 2 bytes (Y plane,
// then the two chroma planes of width x height / 4 bytes each). Called on the
// library's decoding thread. nPort, nFrameType and nFrameNumber are
// informational.
typedef void (*PLAY_DECODE_FRAME_CB)(int32_t nPort, const uint8_t* pFrame, int32_t nLength,
                                     int32_t nWidth, int32_t nHeight, int32_t nFrameType,
                                     int32_t nFrameNumber, void* pUser);

// Index building of a local file has finished.
typedef void (*PLAY_FILE_REF_CB)(int32_t nPort, void* pUser);

// A local file has been played to its end.
typedef void (*PLAY_FILE_END_CB)(int32_t nPort, void* pUser);

// A stream could not be decoded (for instance a wrong or missing decode key).
typedef void (*PLAY_DECODE_ERROR_CB)(int32_t nPort, int32_t nErrorCode, void* pUser);

// A block of microphone samples (signed PCM, little-endian for 16 bits).
// Called on the library's capture thread.
typedef int32_t (*PLAY_MIC_FRAME_CB)(const uint8_t* pSamples, int32_t nLength, void* pUser);

// A picture about to be displayed (same shape as a decoded picture).
typedef PLAY_DECODE_FRAME_CB PLAY_DISPLAY_CB;

// ---------------------------------------------------------------------------
// Entry points, exported with C linkage under these names
// ---------------------------------------------------------------------------
typedef bool (*PFN_PlayApi_InitDDraw)(intptr_t hWnd);
typedef bool (*PFN_PlayApi_SetStreamOpenMode)(int32_t nPort, int32_t nMode);
typedef bool (*PFN_PlayApi_OpenStream)(int32_t nPort, int32_t nHeader, int32_t nHeaderSize, int32_t nBufferSize);
typedef bool (*PFN_PlayApi_OpenStreamEx)(int32_t nPort, int32_t nBufferSize, int32_t nStreamMode,
                                         PLAY_DECODE_FRAME_CB pfnDecode, int32_t nFlag, void* pUser);
typedef bool (*PFN_PlayApi_CloseStream)(int32_t nPort);
typedef bool (*PFN_PlayApi_OpenFile)(int32_t nPort, const char* szPath);
typedef bool (*PFN_PlayApi_OpenFileEx)(int32_t nPort, const char* szPath, PLAY_FILE_REF_CB pfnFileRef,
                                       PLAY_DECODE_FRAME_CB pfnDecode, void* pUser);
typedef bool (*PFN_PlayApi_CloseFile)(int32_t nPort);
typedef bool (*PFN_PlayApi_StartPlay)(int32_t nPort, intptr_t hWnd);
typedef bool (*PFN_PlayApi_StopPlay)(int32_t nPort);
typedef bool (*PFN_PlayApi_PlayFast)(int32_t nPort);
typedef bool (*PFN_PlayApi_PlaySlow)(int32_t nPort);
typedef bool (*PFN_PlayApi_PlayPause)(int32_t nPort, bool bPause);
typedef bool (*PFN_PlayApi_PlayOneByOneForhead)(int32_t nPort);
typedef bool (*PFN_PlayApi_PlayOneByOneBack)(int32_t nPort);
typedef float (*PFN_PlayApi_GetPlayPos)(int32_t nPort);
typedef bool (*PFN_PlayApi_SetPlayPos)(int32_t nPort, float fPosition);
typedef bool (*PFN_PlayApi_PlaySound)(int32_t nPort);
typedef bool (*PFN_PlayApi_StopSoundShare)(int32_t nPort);
typedef bool (*PFN_PlayApi_StopSound)(void);
typedef bool (*PFN_PlayApi_InputData)(int32_t nPort, const uint8_t* pData, int32_t nLength, int32_t nDataType);
typedef bool (*PFN_PlayApi_OpenAudioRecord)(PLAY_MIC_FRAME_CB pfnMic, int32_t nBitsPerSample, int32_t nSampleRate,
                                            int32_t nFrameSamples, int32_t nReserved, void* pUser);
typedef bool (*PFN_PlayApi_CloseAudioRecord)(void);
typedef bool (*PFN_PlayApi_SetDisplayCallBack)(int32_t nPort, PLAY_DISPLAY_CB pfnDisplay, void* pUser);
typedef bool (*PFN_PlayApi_CatchPic)(int32_t nPort, const char* szPath, int32_t nPictureType);
typedef bool (*PFN_PlayApi_SetColor)(int32_t nPort, int32_t nRegion, int32_t nBrightness, int32_t nContrast,
                                     int32_t nSaturation, int32_t nHue);
typedef bool (*PFN_PlayApi_GetColor)(int32_t nPort, int32_t nRegion, int32_t* pBrightness, int32_t* pContrast,
                                     int32_t* pSaturation, int32_t* pHue);
typedef int32_t (*PFN_PlayApi_GetBufferValue)(int32_t nPort, int32_t nKind);
typedef int32_t (*PFN_PlayApi_GetSourceBufferRemain)(int32_t nPort);
typedef bool (*PFN_PlayApi_ResetBuffer)(int32_t nPort, int32_t nKind);
typedef bool (*PFN_PlayApi_ResetSourceBuffer)(int32_t nPort);
typedef bool (*PFN_PlayApi_RefreshPlay)(int32_t nPort);
typedef bool (*PFN_PlayApi_QueryInfo)(int32_t nPort, intptr_t nKind, intptr_t pBuffer, intptr_t nBufferSize,
                                      intptr_t pReturnedSize);
typedef bool (*PFN_PlayApi_StartDataRecord)(int32_t nPort, const char* szPath, int32_t nType);
typedef bool (*PFN_PlayApi_StopDataRecord)(int32_t nPort);
typedef bool (*PFN_PlayApi_SetFileRefCallBack)(int32_t nPort, PLAY_FILE_REF_CB pfnFileRef, void* pUser);
typedef bool (*PFN_PlayApi_SetFileEndCallBack)(int32_t nPort, PLAY_FILE_END_CB pfnFileEnd, void* pUser);
typedef bool (*PFN_PlayApi_SetVolume)(int32_t nPort, int32_t nVolume);
typedef int32_t (*PFN_PlayApi_GetVolume)(int32_t nPort);
typedef bool (*PFN_PlayApi_SetDisplayBuf)(int32_t nPort, int32_t nFrames);
typedef bool (*PFN_PlayApi_SetParam)(int32_t nPort, intptr_t nKind, intptr_t nValue);
typedef bool (*PFN_PlayApi_SetNeedDecodePasswordCallbackFun)(int32_t nPort, PLAY_DECODE_ERROR_CB pfnError,
                                                             void* pUser);

} // extern "C"
