#pragma once
// One two-way audio conversation with one device: the player SDK's
// microphone capture (through the decode channel pool) is packed into talk
// frames in the device's talk format and sent with Wbor_SendTalkData; the
// device's audio arrives through the talk callback and plays on a player port
// of the pool (100 for encoding 0, else 99).
//
// Talk frame (little-endian, at most kTalkFrameBytes): bytes 00 00 01 F0, the
// audio format byte (TALK_FRAME_FORMAT), 2, the payload length (u16), the
// payload. A microphone frame longer than one talk frame holds is sent as
// several frames; 8-bit PCM is sent with 128 added to every byte (unsigned),
// 16-bit PCM as it comes; G.711 encodes the 16-bit samples.
//
// Threads: Start and Stop run on the talk module's thread. MicFrameCallback
// runs on the player SDK's capture thread, TalkAudioCallback on the network
// SDK's talk thread; Stop closes the capture and ends the SDK talk (both wait
// for a callback in progress) before it returns, so no callback reaches a
// session after Stop. The session keeps the copy of its device taken at
// Start and stops with it, also when the device was deleted meanwhile.
// No locks of its own: the talk handle is atomic; everything else is written
// before the capture starts and after it has ended.

#include "core/records/DeviceInfo.h"
#include "platform/sdkabi/NetSdkTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CNetSDK;

// Audio format byte of a talk frame.
enum TALK_FRAME_FORMAT : std::uint8_t {
    TALK_FRAME_PCM8 = 7,     // PCM with 8 bits per sample (or any depth but 16)
    TALK_FRAME_PCM16 = 12,
    TALK_FRAME_ALAW = 14,
    TALK_FRAME_ULAW = 10,
};

constexpr int kTalkFrameBytes = 4096;
constexpr int kTalkHeaderBytes = 8;
constexpr int kTalkPayloadMax = kTalkFrameBytes - kTalkHeaderBytes;

// Player ports of the device's audio.
constexpr int TALK_PORT_PCM = 100;     // encoding 0
constexpr int TALK_PORT_OTHER = 99;    // every other encoding

class CTalkSession
{
public:
    // Hands one built talk frame to the device; returns the SDK's result.
    using FrameSender = std::function<int(const std::uint8_t *frame, int length)>;

    CTalkSession() = default;
    ~CTalkSession();
    CTalkSession(const CTalkSession &) = delete;
    CTalkSession &operator=(const CTalkSession &) = delete;

    void SetDeviceId(int id) { m_nDeviceId = id; }
    int DeviceId() const { return m_nDeviceId; }
    void SetEncoding(int encoding) { m_nEncoding = encoding; }
    int Encoding() const { return m_nEncoding; }
    int TalkHandle() const { return m_nTalkHandle.load(); }
    int DecodePort() const { return m_nDecodePort; }

    // True when the talk runs; every failed step undoes the ones before it.
    bool Start();
    // Ends the capture, the SDK talk and the audio port; true.
    bool Stop();

    // Packs one microphone frame and sends it; the SDK's result (of the last
    // frame sent, or the first failure), 0 when nothing can be sent.
    int SendMicFrame(const std::uint8_t *samples, int length);
    // Plays device audio of this session's talk; other handles are dropped.
    void InputDeviceAudio(int talkHandle, const std::uint8_t *data, int length, int dataType);

    static int32_t MicFrameCallback(const std::uint8_t *samples, int32_t length, void *user);
    static void TalkAudioCallback(int32_t talkHandle, const std::uint8_t *data, int32_t length,
                                  std::uint8_t dataType, void *user);

    // Builds the talk frames of one microphone frame into `buffer`
    // (kTalkFrameBytes) and hands each to `send`: encodings 0 and 1 PCM
    // (format 12 for 16 bits, else 7 with 128 added to every byte), 2 A-law,
    // 4 mu-law, any other one empty frame. Returns the last result of send,
    // or the first negative one; 0 when the encoder refuses the samples.
    static int BuildTalkFrames(int encoding, int bitsPerSample, const std::uint8_t *samples, int length,
                               std::uint8_t *buffer, const FrameSender &send);

    // Microphone samples per frame and the audio port of an encoding.
    static int FrameSamples(int encoding);
    static int DecodePortOf(int encoding);

private:
    void CloseAll();

    int m_nEncoding = TALK_ENCODE_G711A;
    int m_nDeviceId = 0;
    std::atomic<int> m_nTalkHandle{0};
    int m_nDecodePort = TALK_PORT_PCM;
    DEVICE_INFO m_device;          // copy taken at Start; its vendor selects the SDKs
    int m_nVendor = -1;            // the copy's vendor while something is open
    CNetSDK *m_pSdk = nullptr;
    std::unique_ptr<std::uint8_t[]> m_sendBuffer;
    int m_nSampleRate = 0;
    int m_nBitsPerSample = 0;
    bool m_bMicOpen = false;
    bool m_bPortOpen = false;
};
