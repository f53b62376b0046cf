#pragma once
// Ports of the stand-in player library.
//
// A PlayPort is one decoding context selected by a port number (stream ports
// 0..79, talk ports 99 and 100). While a stream is open on it, the port owns
// one PlayStream: a bounded input buffer that PlayApi_InputData fills, and a
// decoding thread that takes the stream container's packets out of it at the
// pace of their time stamps, turns every picture packet into an I420 picture
// and hands it to the decode callback, and "plays" audio packets while the
// sound is on (counted, not sent to a device).
//
// Threads and locks:
//  - PlayPort::m_mutex guards the port's stream pointer, its decode-error
//    callback and its decoder parameters. Opening creates and starts the
//    stream under it; closing takes the stream out under it and then stops
//    and joins it without it. The decoding thread takes it (briefly, under
//    PlayStream::m_deliver) to read the error callback; it is never held
//    while a callback runs.
//  - PlayStream::m_mutex guards the buffer, the play state and the counters;
//    PlayStream::m_picture guards the last picture (read by CatchPic);
//    PlayStream::m_record guards the data-record file. None of them is held
//    while a callback runs.
//  - PlayStream::m_deliver is held by the decoding thread for the duration of
//    every callback. Stopping (StopPlay, CloseStream, or replacing the
//    decode-error callback) first clears the state under m_mutex and then
//    takes m_deliver once, so no callback of the port runs after the call
//    returns. Called from the port's own callback, those calls do not wait
//    (the callback in progress is the caller itself); closing a port from its
//    own callback is refused, because the decoding thread cannot join itself.
//
// Every wait of the decoding thread is bounded (it wakes at least every
// 200 ms and whenever the state changes).

#include "platform/sdkabi/PlaySdkTypes.h"
#include "platform/standins/common/SimStreamFormat.h"
#include "platform/standins/playsdk_sim/PlaySimControl.h"
#include "platform/standins/playsdk_sim/SimTestPicture.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace playsim {

class PlayPort;

class PlayStream
{
public:
    PlayStream(PlayPort& port, size_t capacity, int32_t streamMode, PLAY_DECODE_FRAME_CB decode, void* user);
    ~PlayStream();
    PlayStream(const PlayStream&) = delete;
    PlayStream& operator=(const PlayStream&) = delete;

    void Start();                    // starts the decoding thread
    void Shutdown();                 // stops and joins the decoding thread
    bool OnDecodingThread() const { return std::this_thread::get_id() == m_threadId; }
    // Waits until a callback in progress has returned (not from the decoding thread).
    void WaitForCallbacks();

    bool Input(const uint8_t* data, int32_t length, int32_t dataType);
    bool StartPlay();
    bool StopPlay();
    bool Pause(bool pause);
    bool StepForward();
    bool ChangeSpeed(int delta);
    bool SetStreamMode(int32_t mode);
    // A stream fed from a file keeps every picture when it falls behind; a
    // live stream passes over late pictures to the newest one due.
    void KeepEveryPicture(bool keep);
    bool SetDisplayBuf(int32_t frames);
    void SetSound(bool on);
    bool SetVolume(int32_t volume);
    int32_t Volume();
    bool SetColor(int32_t brightness, int32_t contrast, int32_t saturation, int32_t hue);
    void GetColor(int32_t* brightness, int32_t* contrast, int32_t* saturation, int32_t* hue);
    int32_t BufferValue(int32_t kind);
    bool ResetBuffer(int32_t kind);
    bool Refresh();
    bool PlayedTime(int32_t fields[6]);
    bool CatchPic(const std::string& path, bool jpeg);
    bool StartRecord(const std::string& path);
    bool StopRecord();
    bool RaiseDecodeError(int32_t code);
    void FillState(PLAYSIM_PORT_STATE* state);

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    // Under m_mutex: the next complete packet at the front of the buffer,
    // skipping bytes that are not one. False when more data is needed.
    bool PeekPacket(SIM_STREAM_HEADER* header);
    void SkipBytes(size_t count);
    void ClearBufferLocked();
    Clock::time_point DueTime(uint64_t timeStamp, Clock::time_point now);
    bool IsDue(uint64_t timeStamp, Clock::time_point now) const;
    bool SkipToNewestDue(Clock::time_point now);
    void DeliverPicture();
    void DeliverError(int32_t code);

    PlayPort& m_port;
    const int32_t m_portNumber;
    const size_t m_capacity;
    const PLAY_DECODE_FRAME_CB m_decode;
    void* const m_user;
    const bool m_talkPort;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<uint8_t> m_buffer;
    size_t m_read = 0;
    bool m_quit = false;
    bool m_playing = false;
    bool m_paused = false;
    int m_stepFrames = 0;
    int m_speed = 0;
    int32_t m_streamMode;
    bool m_keepEveryPicture = false;
    int32_t m_displayBuf = 15;
    bool m_sound = false;
    int32_t m_volume = PLAY_VOLUME_MAX / 2;
    int32_t m_colour[4] = {PLAY_COLOR_DEFAULT, PLAY_COLOR_DEFAULT, PLAY_COLOR_DEFAULT, PLAY_COLOR_DEFAULT};
    bool m_haveBase = false;
    Clock::time_point m_baseWall;
    uint64_t m_baseStamp = 0;
    bool m_refresh = false;
    std::deque<int32_t> m_errors;
    int32_t m_lastDataType = 0;
    uint32_t m_picturesDelivered = 0;
    uint32_t m_inputRefused = 0;
    uint32_t m_picturesPassedOver = 0;
    uint32_t m_idleWaits = 0;
    uint64_t m_bytesInput = 0;
    uint64_t m_bytesSkipped = 0;
    uint64_t m_audioBytesPlayed = 0;

    std::mutex m_picture;            // the last picture
    std::vector<uint8_t> m_shown;
    int32_t m_shownWidth = 0;
    int32_t m_shownHeight = 0;
    uint32_t m_shownNumber = 0;
    uint64_t m_shownStamp = 0;
    bool m_haveShown = false;
    simpic::SimPaintedPicture m_shownPainted;  // what m_shown was filled with (decoding thread only)
    std::vector<uint8_t> m_work;     // decoding thread only
    simpic::SimPaintedPicture m_workPainted;

    std::mutex m_record;
    FILE* m_recordFile = nullptr;

    std::mutex m_deliver;
    std::thread m_thread;
    std::thread::id m_threadId;
};

class PlayPort
{
public:
    explicit PlayPort(int32_t number) : m_number(number) {}

    int32_t Number() const { return m_number; }
    std::shared_ptr<PlayStream> Stream();

    bool Open(size_t capacity, int32_t streamMode, PLAY_DECODE_FRAME_CB decode, void* user);
    bool Close();
    bool StartPlay();
    bool StopPlay();
    bool SetErrorCallback(PLAY_DECODE_ERROR_CB callback, void* user);
    void ErrorCallback(PLAY_DECODE_ERROR_CB* callback, void** user);
    bool SetDecodeMode(int32_t mode);
    void SetDecodeKey(const char* key, size_t maxLength);
    void FillParams(PLAYSIM_PORT_STATE* state);

private:
    const int32_t m_number;
    std::mutex m_mutex;
    std::shared_ptr<PlayStream> m_stream;
    PLAY_DECODE_ERROR_CB m_errorCallback = nullptr;
    void* m_errorUser = nullptr;
    int32_t m_decodeMode = 0;
    char m_decodeKey[PLAY_DECODE_KEY_BYTES] = {};
};

// The port of a number, or null for a number that is no port.
PlayPort* FindPort(int32_t number);
// Every port, for calls that reach them all (PlayApi_StopSound).
std::vector<PlayPort*> AllPorts();
// Closes the stream of every port, its decoding thread joined, as the
// library's unload does; a port whose decoding thread is the calling thread
// is left.
void CloseAllPorts();

} // namespace playsim
