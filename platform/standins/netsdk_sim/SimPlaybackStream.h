#pragma once
// Playback and download of the simulated devices' recordings (the calendar of
// SimRecordings.h), by record file or by time span.
//
// Each task runs one thread that walks the recorded seconds of its span and
// delivers one stream-container packet per recorded second: to the data
// callback (playback) or into the local file (download), paced at
//   playback: 1 recorded second per second, times the speed (2^step, step
//             -4..4, set with Wbor_PlaybackControl: command 1 faster by
//             `value` steps from normal, command 0 slower by `value` steps);
//   download: SIM_DOWNLOAD_RATE recorded seconds per second;
// both times the pace that tests set (SimNet_SetRecordingPace, percent).
// The position callback reports (total bytes, bytes done) at most every
// SIM_POSITION_INTERVAL_MS and once more with done = -1 when the span is
// complete (a download's file is closed before that call). A download whose
// file takes no more (a write fails, as on a full disk) closes it, reports
// the bytes the file took once more and then delivers and reports nothing:
// it never finishes (counter "DownloadWriteFailures"). The handle stays
// valid until it is stopped.
//
// A stalled task (SimNet_StallPlayback) delivers nothing and reports no
// position until it is released; a task whose device's connections were
// dropped (SimNet_DropConnection) delivers nothing more at all. Each turn a
// paused, stalled or dropped task waits through counts in the library's
// counter "HeldTaskTurns".
//
// Threads and locks: m_mutex guards the task table, the stall settings and
// the orphan list; each task's own mutex guards its control fields (leaf).
// No lock is held while a client callback runs. Stopping a task joins its
// thread, so no callback of it runs after the stop returned; a stop from the
// task's own callback cannot join itself: the thread is joined by the next
// call from another thread.

#include "platform/standins/netsdk_sim/SimDevice.h"
#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/standins/common/SimThreads.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

enum : int {
    SIM_DOWNLOAD_RATE = 32,
    SIM_POSITION_INTERVAL_MS = 50,
    SIM_PLAYBACK_MAX_STEP = 4,
};

class CSimPlayback
{
public:
    struct Request {
        SimDevicePtr device;
        int loginHandle = 0;
        int channel = 0;
        uint32_t from = 0;          // span [from, to)
        uint32_t to = 0;
        bool download = false;
        bool byFile = false;
        std::string path;           // downloads: the local file
        PFN_PLAYBACK_POS pos = nullptr;
        PFN_PLAYBACK_DATA data = nullptr;
        void* user = nullptr;
    };

    static CSimPlayback& Instance();
    ~CSimPlayback();

    // The task's handle, or 0 with the thread's error set.
    int Start(const Request& request);
    // Stops a task of the kind (playback or download); false for an unknown handle.
    bool Stop(int handle, bool download);
    bool Pause(int handle, bool pause);
    bool Control(int handle, int command, int value);
    // Moves a task to a second (time != -1) or a byte offset of its span.
    bool Seek(int handle, int time, int offset);
    void StopAll();
    void StopOfLogin(int loginHandle);
    // The device's connections dropped: its running tasks deliver nothing
    // more (their handles stay valid until stopped).
    void DropDevice(const char* device);

    // Test controls.
    void SetPace(int percent);
    // Stalls (or releases) the tasks of a device (null or "*": of every
    // device), running ones and later ones; the number of running tasks touched.
    int Stall(const char* device, bool on);
    int TaskCount();

private:
    struct Task;
    using TaskPtr = std::shared_ptr<Task>;

    CSimPlayback() = default;
    void Run(TaskPtr task);
    TaskPtr Find(int handle, bool download);
    // Stops and joins the tasks, then takes them out of the table: a stop of
    // one of them on another thread meanwhile still finds it and waits.
    void End(std::vector<TaskPtr>& tasks);
    void ReapOrphans();
    bool StalledLocked(const SimDevice& device) const;

    std::mutex m_mutex;
    std::map<int, TaskPtr> m_tasks;
    int m_serial = 0;
    bool m_stallAll = false;
    std::set<std::string> m_stalled;    // device keys
    std::vector<std::thread> m_orphans;
    SimJoins m_joins;                   // with m_mutex
    std::atomic<int> m_pace{ 100 };
};
