#pragma once
// Entry points of the stand-in player library that the client never calls:
// tests look them up with dlsym to read what the client asked of a port and
// to make the library report a decode error. Plain C types only.

#include <cstdint>

struct PLAYSIM_PORT_STATE {
    int32_t open;             // a stream is open on the port
    int32_t playing;          // StartPlay ran and no StopPlay since
    int32_t paused;
    int32_t sound;            // PlaySound on, not stopped since
    int32_t volume;           // 0..65535
    int32_t brightness;
    int32_t contrast;
    int32_t saturation;
    int32_t hue;
    int32_t streamMode;       // PLAY_STREAM_REALTIME or PLAY_STREAM_FILE
    int32_t displayBuf;       // frames, SetDisplayBuf
    int32_t speed;            // PlayFast/PlaySlow steps, 0 = normal pace
    int32_t recording;        // StartDataRecord file open
    int32_t decodeMode;       // SetParam kind 10 (kept by the port across opens)
    int32_t lastDataType;     // data type of the last accepted InputData
    int32_t lastWidth;        // size of the last decoded picture
    int32_t lastHeight;
    uint32_t lastFrameNumber; // frame number of the last decoded picture
    uint32_t picturesDelivered;  // decode callbacks made
    uint32_t inputRefused;    // InputData calls refused for a full buffer
    uint32_t picturesPassedOver; // real-time play: late pictures skipped for a newer one
    uint32_t idleWaits;       // waits of the decoding thread with nothing to do (not
                              // playing, paused, or no whole packet): one that begins after
                              // a call has seen that call's state
    uint64_t bytesInput;      // bytes accepted by InputData
    uint64_t bytesSkipped;    // bytes that were not a valid packet
    uint64_t audioBytesPlayed;   // audio bytes played while the sound was on
    char decodeKey[256];      // SetParam kind 11 (kept by the port across opens)
};

struct PLAYSIM_MIC_STATE {
    int32_t open;
    int32_t bitsPerSample;
    int32_t sampleRate;
    int32_t frameSamples;
    uint32_t framesDelivered;    // microphone callbacks made since the open
};

extern "C" {
typedef bool (*PFN_PlaySim_GetPortState)(int32_t nPort, PLAYSIM_PORT_STATE* pState);
typedef bool (*PFN_PlaySim_GetMicState)(PLAYSIM_MIC_STATE* pState);
// Has the decoding thread of an open port call the port's decode-error
// callback (PlayApi_SetNeedDecodePasswordCallbackFun) with this code.
typedef bool (*PFN_PlaySim_RaiseDecodeError)(int32_t nPort, int32_t nErrorCode);
}
