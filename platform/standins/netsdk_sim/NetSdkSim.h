#pragma once
// The network SDK stand-in's engine: one object per loaded library copy
// (each copy serves the simulated devices of the vendor id it was
// initialised with). The exported Wbor_/WBOR_ entry points and the test
// controls forward to it.
//
// Threads:
//  - one per live stream (delivers packets to the data callback at the
//    stream's frame rate) and one per talk (delivers device audio);
//  - one dispatcher that delivers device messages, disconnects and live-stream
//    messages to the callbacks registered with Wbor_SetMessageCallback;
//  - one alarm schedule, while a device with scheduled alarms
//    (AlarmScheduleEvery, SimDevice.h) has had a log-in: it raises and clears
//    their alarm inputs on time, through the dispatcher's queue;
//  - the callers' threads for every entry point.
// Every thread is joined when what it serves ends (stop call, log-out, drop,
// reset, Wbor_UnInitSDK, library unload). A stop called from the thread's own
// callback cannot join itself: that thread is flagged, delivers nothing more
// and is joined by the next entry point call from another thread.
//
// Locks (never held while a client callback runs, except the callback lock):
//  - m_mutex: devices, log-ins, streams, talks, failure and latency settings
//    (a live stream's thread takes it once a second for its display);
//  - each stream's and talk's own mutex: its stop flag (leaf);
//  - m_callbackMutex (recursive): the registered message callbacks; held by
//    the dispatcher while it runs one, so that removing a callback, stopping
//    a stream or logging out waits for a delivery in progress. Taken before
//    m_queueMutex, never while m_mutex is held;
//  - m_queueMutex: the dispatcher's queue (leaf);
//  - m_counterMutex: the counters (leaf);
//  - the call log's mutex (SimCallLog.h, leaf; taken under m_mutex too).
// Guarantee: once a stop, log-out or callback removal has returned, no
// callback of that stream, log-in or registration runs any more.

#include "platform/standins/netsdk_sim/SimDevice.h"
#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/standins/common/SimThreads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CNetSdkSim
{
public:
    static CNetSdkSim& Instance();
    ~CNetSdkSim();

    // Start of every entry point: counts the call, waits the latency set for
    // it (at most timeoutMs when that is positive) and takes an injected
    // failure. False: the call must fail; the error is set for the thread.
    bool Enter(const char* entryPoint, int timeoutMs = 0);
    void Count(const std::string& name, long long delta = 1);
    static void SetLastError(int code);
    static int LastError();

    // Entry points.
    bool InitSDK(int vendor);
    int UnInitSDK();
    int LoginDevice(const char* address, int port, const char* user, const char* password,
                    DEVICE_LOGIN_PARAM* param, int mode);
    void Logout(int loginHandle);
    int StartRealPlay(int loginHandle, int channel, int streamType, PFN_REALPLAY_DATA callback, void* user);
    int StopRealPlay(int liveHandle);
    bool AudioEnableSend(int liveHandle, bool enable);
    int StartTalk(int loginHandle, const TALK_AUDIO_FORMAT* format, PFN_TALK_AUDIO callback, void* user);
    bool StopTalk(int talkHandle);
    int SendTalkData(int talkHandle, const uint8_t* data, int length);
    bool GetDevConfig(int loginHandle, int command, int channel, void* output);
    bool SetDevConfig(int loginHandle, int command, int channel, const void* block);
    bool MakeKeyFrame(int loginHandle, int channel);
    bool SendPtzCtrl(int loginHandle, int channel, int command, const PTZ_CONTROL_PARAM* param, void* answer);
    bool SearchDevice(SEARCH_DEVICE_INFO* results, int* count, int timeoutMs);
    void SetMessageCallback(int type, PFN_NETSDK_MESSAGE callback, void* user);
    void SynDeviceTime(int loginHandle);
    bool IoControl(int loginHandle, int ioType, const void* block, int length);
    int SetConfigOverNet(const ZR_CONFIG_NET_COMMON* block, int length);

    // The device of a live log-in, or null (for the recording side, SimPlaybackStream.h).
    SimDevicePtr DeviceOfLogin(int loginHandle);

    // Test controls (see NetSdkSimControl.h).
    int Reset(const char* devicesPath);
    int DeviceCount();
    int SetDeviceState(const char* device, int state);
    int DropConnection(const char* device);
    int SetAlarm(const char* device, int kind, int channel, bool on);
    int SendDeviceMessage(const char* device, int value, const uint8_t* data, int length);
    int BreakStream(const char* device, int channel, int status);
    int FailNextCall(const char* entryPoint, int code);
    int SetLatency(const char* entryPoint, int milliseconds);
    int HoldStreamStart(const char* device, int hold);
    int HoldStreamStop(const char* device, int hold);
    int HoldRecordSearch(const char* device, int hold);
    int SetNextHandle(int handle);
    int LastStreamHandle(const char* device, int channel);
    // Waits while the device of the log-in holds its record searches.
    void WaitWhileSearchHeld(int loginHandle);
    long long GetCounter(const char* name);
    void ResetCounters();
    long long GetDeviceCounter(const char* device, const char* name);
    int GetDeviceConfig(const char* device, int command, int channel, void* out, int size);
    int GetLastPtz(const char* device, int channel, int* command, PTZ_CONTROL_PARAM* param);
    int GetAlarmOutput(const char* device, int output);
    int GetLastTalkFrame(const char* device, void* out, int size);
    int GetDeviceAddress(const char* device, char* address, int size, int* port);
    int GetDecoderScreen(const char* device, int screen, char* text, int size);
    int StepDecoderTours(const char* device);

    // Runs f(SimDevice&) on the device under the device mutex and returns
    // its result; -1 for an unknown device (controls of SimConfigState.cpp).
    template <typename F>
    int WithDevice(const char* device, F f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SimDevicePtr d = FindDeviceLocked(device);
        return d ? f(*d) : -1;
    }

private:
    struct Login {
        SimDevicePtr device;
        bool config = false;    // configuration log-in of a P2P device
        bool dead = false;      // the connection was dropped
    };
    struct Worker {             // a live stream or a talk
        int handle = 0;
        int loginHandle = 0;
        int channel = 0;
        SimDevicePtr device;
        std::string tag;
        SimStreamSetting setting;
        TALK_AUDIO_FORMAT format{};
        PFN_REALPLAY_DATA dataCallback = nullptr;
        PFN_TALK_AUDIO talkCallback = nullptr;
        void* user = nullptr;
        std::atomic<bool> audio{ false };
        std::mutex mutex;
        std::condition_variable cv;
        bool stop = false;      // guarded by mutex
        std::thread thread;
    };
    using WorkerPtr = std::shared_ptr<Worker>;
    struct LiveOsd {            // a live stream's display (its thread only)
        bool valid = false;
        long long hostSecond = 0;
        long long offsetMs = 0;
        long long second = 0;
        std::string name;
        SIM_OSD_BLOCK block{};
    };
    struct Event {
        int type = 0;           // NETSDK_MSG_*
        int handle = 0;         // the handle handed to the callback
        int value = 0;
        int loginHandle = 0;    // the log-in it belongs to
        int liveHandle = 0;     // the live stream it belongs to (stream messages)
        std::vector<uint8_t> data;
    };

    CNetSdkSim();
    CNetSdkSim(const CNetSdkSim&) = delete;
    CNetSdkSim& operator=(const CNetSdkSim&) = delete;

    // Under m_mutex.
    bool LoadDevicesLocked();
    SimDevicePtr FindDeviceLocked(const char* key) const;
    // The live log-in of a handle, or null; notes the handle in the call log
    // (SimCallLog.h) when it is the first one the current call names.
    Login* FindLoginLocked(int handle);
    // The log-in itself; the handle, or 0 with the error set.
    int LoginLocked(const std::string& address, int port, const std::string& user, const std::string& password,
                    DEVICE_LOGIN_PARAM* param, int mode);
    int NewHandleLocked();
    int CountLoginsLocked(const SimDevice* device) const;
    int CountStreamsLocked(const SimDevice* device) const;
    void WorkersOfLoginLocked(int loginHandle, std::vector<WorkerPtr>* out) const;
    WorkerPtr NewWorkerLocked(int loginHandle, const SimDevicePtr& device, void* user);
    int StartWorkerLocked(std::map<int, WorkerPtr>& table, const WorkerPtr& worker,
                          void (CNetSdkSim::*run)(WorkerPtr));
    int SendDeviceMessageLocked(const SimDevicePtr& device, int value, const std::vector<uint8_t>& data);
    int SetAlarmLocked(const SimDevicePtr& device, int kind, int channel, bool on);
    void StartScheduleLocked();
    // The schedule's thread: runs under m_mutex, waiting on m_scheduleWake.
    void RunSchedule();
    // Moves the scheduled alarms of every device on; the next moment one is due.
    std::chrono::steady_clock::time_point StepSchedulesLocked(std::chrono::steady_clock::time_point now);

    // Without m_mutex.
    WorkerPtr FindWorker(const std::map<int, WorkerPtr>& table, int handle);
    // Stops and joins the workers; they stay in their tables, where a stop
    // of one of them on another thread meanwhile finds it and waits.
    void StopWorkers(std::vector<WorkerPtr>& workers);
    // Stops and joins the workers, then takes them out of their tables.
    void EndWorkers(std::vector<WorkerPtr>& workers);
    void ReapOrphans();
    void EndAll();
    void Enqueue(Event event);
    template <typename Pred> void PurgeEvents(Pred pred);
    void StopDispatcher();
    void StopSchedule();
    void RunDispatcher(uint64_t generation);
    void RunStream(WorkerPtr stream);
    void RunTalk(WorkerPtr talk);
    bool Deliver(Worker& worker);   // false once the worker is stopped
    void UpdateOsd(Worker& stream, LiveOsd& osd);

    std::mutex m_mutex;
    bool m_initialised = false;
    int m_vendor = -1;
    bool m_devicesLoaded = false;
    std::string m_devicesPath;      // set by a reset with a path
    int m_searchDelayMs = 0;
    std::vector<SimDevicePtr> m_devices;
    std::map<int, Login> m_logins;
    std::map<int, WorkerPtr> m_streams;
    std::map<int, WorkerPtr> m_talks;
    int m_handleSerial = 0;
    int m_nextHandle = 0;           // handed out next when free (SimNet_SetNextHandle); 0 none
    // The last live handle handed out per device key and channel.
    std::map<std::pair<std::string, int>, int> m_lastStreams;
    std::map<std::string, std::deque<int>> m_failures;
    std::map<std::string, int> m_latency;
    int m_latencyAll = 0;
    // Calls a test holds back until it lifts the hold: by kind, the device
    // keys held and the calls waiting now.
    enum HoldKind { HOLD_STREAM_START, HOLD_STREAM_STOP, HOLD_RECORD_SEARCH, HOLD_KINDS };
    int SetHold(HoldKind kind, const char* device, int hold);
    void WaitWhileHeldLocked(HoldKind kind, int loginHandle, std::unique_lock<std::mutex>& lock);
    std::set<std::string> m_held[HOLD_KINDS];
    int m_heldWaiting[HOLD_KINDS] = {};
    std::condition_variable m_heldWake;      // with m_mutex
    std::vector<std::thread> m_orphans;
    SimJoins m_joins;                        // with m_mutex
    std::thread m_schedule;                  // started and joined by callers' threads
    bool m_scheduleStop = false;             // with m_mutex
    std::condition_variable m_scheduleWake;  // with m_mutex

    std::recursive_mutex m_callbackMutex;
    PFN_NETSDK_MESSAGE m_callbacks[3] = { nullptr, nullptr, nullptr };   // device, disconnect, stream
    void* m_callbackUsers[3] = { nullptr, nullptr, nullptr };

    std::mutex m_queueMutex;
    std::condition_variable m_queueCv;
    std::deque<Event> m_queue;
    uint64_t m_dispatcherGeneration = 0;    // a dispatcher runs while its generation is current
    std::thread m_dispatcher;

    std::mutex m_counterMutex;
    std::map<std::string, long long> m_counters;
    std::atomic<int> m_threads{ 0 };
};
