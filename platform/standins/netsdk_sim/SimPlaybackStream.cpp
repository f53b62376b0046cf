/*
 * Runs the playback and download tasks over the simulated recordings, one thread per task. Start
 * checks the request, draws a handle, puts the Task into m_tasks and starts Run. Pause, Control,
 * Seek, Stall and DropDevice look the task up under m_mutex, then set its control fields under the
 * task's own mutex and wake its condition variable. Run reads those fields at the top of each
 * turn, paces itself and calls the client's callbacks with no lock held. Stop, StopAll and
 * StopOfLogin all go through End, which joins the thread before the task leaves the table.
 */
#include "platform/standins/netsdk_sim/SimPlaybackStream.h"

#include "platform/standins/netsdk_sim/NetSdkSim.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "platform/standins/netsdk_sim/SimRecordings.h"
#include "platform/standins/common/SimIni.h"
#include "platform/standins/common/SimStreamFormat.h"
#include "platform/standins/common/SimThreads.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// Held through TaskPtr by both the table and the task's own thread, so a task outlives its table
// entry until Run returns.
struct CSimPlayback::Task {
    int handle = 0;
    Request request;
    uint32_t total = 0;         // bytes of the whole span

    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;          // guarded by mutex
    // paused, stalled, dropped, step, seek, seekTo and rebase are guarded by mutex like stop:
    // control calls set them and Run reads them each turn.
    bool paused = false;
    bool stalled = false;
    bool dropped = false;       // stays stalled whatever the stall settings say
    // Speed exponent: Run paces playback at 2^step recorded seconds per second, with step kept
    // within -4..4 by Control.
    int step = 0;               // speed step, playback only
    bool seek = false;
    uint32_t seekTo = 0;
    bool rebase = false;        // the pace starts again from now
    std::thread thread;
};

CSimPlayback& CSimPlayback::Instance()
{
    static CSimPlayback instance;
    return instance;
}

CSimPlayback::~CSimPlayback()
{
    StopAll();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::thread& t : m_orphans)
        if (t.joinable())
            t.detach();     // only a task thread unloading the library itself
}

// Caller holds m_mutex. A device counts as stalled under a global stall, or when its key matches a
// stalled key regardless of case.
bool CSimPlayback::StalledLocked(const SimDevice& device) const
{
    if (m_stallAll)
        return true;
    for (const std::string& key : m_stalled)
        if (SimEqualNoCase(key, device.key))
            return true;
    return false;
}

int CSimPlayback::Start(const Request& request)
{
    ReapOrphans();
    // Rejects a missing device, an empty or reversed span, and a playback without a data callback;
    // a download needs no data callback.
    if (!request.device || request.to <= request.from || (!request.download && !request.data)) {
        CNetSdkSim::SetLastError(SIMNET_ERR_GENERAL);
        return 0;
    }
    if (request.channel < 0 || request.channel >= request.device->channels) {
        CNetSdkSim::SetLastError(SIMNET_ERR_CHANNEL);
        return 0;
    }
    // Only recorded seconds count: a 10-second span with 3 recorded seconds gives 3, and total
    // becomes 3 packets' bytes.
    const uint32_t seconds = SimRecordedSeconds(*request.device, request.channel, request.from, request.to);
    if (seconds == 0) {
        CNetSdkSim::SetLastError(SIMNET_ERR_GENERAL);   // nothing recorded in the span
        return 0;
    }
    auto task = std::make_shared<Task>();
    task->request = request;
    task->total = seconds * SimRecordPacketBytes();
    if (request.download) {
        // The file is created here, so a path that cannot be written fails the call.
        FILE* f = std::fopen(request.path.c_str(), "wb");
        if (!f) {
            CNetSdkSim::SetLastError(SIMNET_ERR_GENERAL);
            return 0;
        }
        std::fclose(f);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Handles are grouped by vendor. Vendor 0 gives base 1,900,000 and handles 1,900,001 to
    // 1,999,999. Vendors outside 0..1999 share base 2,001,900,000, whose largest handle,
    // 2,001,999,999, still fits in int.
    const int base = (request.device->vendor >= 0 && request.device->vendor < 2000 ? request.device->vendor + 1 : 2001)
                     * 1000000 + 900000;
    do {
        // The serial runs 1..99999 and wraps from 99999 back to 1; the loop skips a handle still
        // held by a task in the table.
        m_serial = m_serial % 99999 + 1;
        task->handle = base + m_serial;
    } while (m_tasks.count(task->handle));
    // Stalls set before the start apply: the task begins held if its device, or every device, is
    // stalled.
    task->stalled = StalledLocked(*request.device);
    m_tasks[task->handle] = task;
    CNetSdkSim::Instance().Count(request.download ? "Downloads" : "Playbacks");
    // The thread gets its own TaskPtr copy; it is started under m_mutex, so the table already
    // holds the task when Run begins.
    task->thread = std::thread(&CSimPlayback::Run, this, task);
    CNetSdkSim::SetLastError(SIMNET_OK);
    return task->handle;
}

CSimPlayback::TaskPtr CSimPlayback::Find(int handle, bool download)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_tasks.find(handle);
    // The kind must match, so a playback stop cannot end a download with the same handle, and the
    // other way round.
    if (it == m_tasks.end() || it->second->request.download != download)
        return nullptr;
    return it->second;
}

void CSimPlayback::End(std::vector<TaskPtr>& tasks)
{
    SimStopAndJoin(tasks, m_mutex, m_orphans, m_joins);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const TaskPtr& t : tasks) {
        auto it = m_tasks.find(t->handle);
        // Erases only this same task: if another End already removed it and a new task took the
        // handle, the new task stays.
        if (it != m_tasks.end() && it->second == t)
            m_tasks.erase(it);
    }
}

void CSimPlayback::ReapOrphans()
{
    SimReapOrphans(m_mutex, m_orphans);
}

bool CSimPlayback::Stop(int handle, bool download)
{
    // Joins threads left behind by stops made from a task's own callback before this stop looks up
    // its task.
    ReapOrphans();
    TaskPtr task = Find(handle, download);
    if (!task)
        return false;
    std::vector<TaskPtr> tasks{ task };
    End(tasks);
    return true;
}

void CSimPlayback::StopAll()
{
    std::vector<TaskPtr> tasks;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& t : m_tasks)
            tasks.push_back(t.second);
    }
    End(tasks);
    {
        // Clears every stall and, below, the pace, so tasks started later begin with normal
        // settings.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stallAll = false;
        m_stalled.clear();
    }
    ReapOrphans();
    m_pace = 100;
}

void CSimPlayback::StopOfLogin(int loginHandle)
{
    std::vector<TaskPtr> tasks;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& t : m_tasks)
            if (t.second->request.loginHandle == loginHandle)
                tasks.push_back(t.second);
    }
    End(tasks);
}

bool CSimPlayback::Pause(int handle, bool pause)
{
    TaskPtr task;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_tasks.find(handle);
        if (it == m_tasks.end())
            return false;
        task = it->second;
    }
    {
        std::lock_guard<std::mutex> lock(task->mutex);
        task->paused = pause;
        // Restarts the pacing from now. Without it, the time spent paused would make the next
        // packets overdue, and the task would catch up in a burst.
        task->rebase = true;
    }
    task->cv.notify_all();
    return true;
}

bool CSimPlayback::Control(int handle, int command, int value)
{
    TaskPtr task;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_tasks.find(handle);
        // Speed control applies to playbacks only; a download handle gives false.
        if (it == m_tasks.end() || it->second->request.download)
            return false;
        task = it->second;
    }
    if ((command != 0 && command != 1) || value < 0 || value > SIM_PLAYBACK_MAX_STEP)
        return false;
    {
        std::lock_guard<std::mutex> lock(task->mutex);
        // Command 1 speeds up and command 0 slows down: command 0 with value 2 gives step -2, a
        // rate of 1/4 recorded second per second.
        task->step = command == 1 ? value : -value;
        task->rebase = true;
    }
    task->cv.notify_all();
    return true;
}

bool CSimPlayback::Seek(int handle, int time, int offset)
{
    TaskPtr task;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_tasks.find(handle);
        if (it == m_tasks.end())
            return false;
        task = it->second;
    }
    const Request& r = task->request;
    uint32_t to = 0;
    if (time != -1) {
        to = uint32_t(time);
    } else {
        if (offset < 0)
            return false;
        // A byte offset maps to whole packets: with from 1000, an offset of 2.5 packets' bytes
        // lands on second 1002.
        to = r.from + uint32_t(offset) / SimRecordPacketBytes();
    }
    // The target must lie in [from, to). A time is taken as an absolute second, so one outside the
    // span fails.
    if (to < r.from || to >= r.to)
        return false;
    {
        std::lock_guard<std::mutex> lock(task->mutex);
        task->seek = true;
        task->seekTo = to;
        task->rebase = true;
    }
    task->cv.notify_all();
    return true;
}

void CSimPlayback::SetPace(int percent)
{
    // Zero or less becomes 1 percent and anything above 1000000 becomes 1000000. Run reads m_pace
    // on every pacing turn, so running tasks change speed at once.
    m_pace = std::max(1, std::min(percent, 1000000));
}

int CSimPlayback::Stall(const char* device, bool on)
{
    const std::string key = SimBoundedText(device);
    // Null or "*" addresses every device.
    const bool all = !device || key == "*";
    std::vector<TaskPtr> touched;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (all) {
            // A global release also forgets the per-device stalls; a global stall leaves them in
            // place.
            m_stallAll = on;
            if (!on)
                m_stalled.clear();
        } else if (on) {
            // Keys are stored as given and matched regardless of case on release and on lookup.
            m_stalled.insert(key);
        } else {
            for (auto it = m_stalled.begin(); it != m_stalled.end();)
                it = SimEqualNoCase(*it, key) ? m_stalled.erase(it) : std::next(it);
        }
        for (auto& t : m_tasks)
            if (all || SimEqualNoCase(t.second->request.device->key, key))
                touched.push_back(t.second);
        for (TaskPtr& t : touched) {
            // The task mutex is taken while m_mutex is held, the order used throughout; the notify
            // waits until both locks are released.
            std::lock_guard<std::mutex> tl(t->mutex);
            t->stalled = t->dropped || StalledLocked(*t->request.device);
            t->rebase = true;
        }
    }
    for (TaskPtr& t : touched)
        t->cv.notify_all();
    // Counts the running tasks matched, whether or not their state changed.
    return int(touched.size());
}

void CSimPlayback::DropDevice(const char* device)
{
    const std::string key = SimBoundedText(device);
    std::vector<TaskPtr> touched;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only running tasks are marked and nothing is remembered, so a task started for the
        // device afterwards runs normally.
        for (auto& t : m_tasks)
            if (SimEqualNoCase(t.second->request.device->key, key))
                touched.push_back(t.second);
    }
    for (TaskPtr& t : touched) {
        {
            std::lock_guard<std::mutex> lock(t->mutex);
            t->dropped = true;
            t->stalled = true;
        }
        t->cv.notify_all();
    }
}

int CSimPlayback::TaskCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_tasks.size());
}

void CSimPlayback::Run(TaskPtr task)
{
    SimNameThisThread("SimNetPlayback");
    using clock = std::chrono::steady_clock;
    const Request& r = task->request;
    const SimDevice& device = *r.device;
    const uint32_t packetBytes = SimRecordPacketBytes();
    // Reopens the file that Start created, truncating it again, so the download begins empty.
    FILE* file = r.download ? std::fopen(r.path.c_str(), "wb") : nullptr;
    uint32_t cursor = r.from;
    uint32_t done = 0;
    uint32_t written = 0;               // downloads: bytes the file took
    uint64_t sent = 0;                  // packets since the pace's base
    auto base = clock::now();
    // Set one second in the past so that the first delivered packet reports a position at once.
    auto lastPos = base - std::chrono::seconds(1);
    std::vector<uint8_t> packet;
    bool finished = false;
    bool failed = false;                // a download whose file took no more
    for (;;) {
        uint32_t second = 0;
        {
            std::unique_lock<std::mutex> lock(task->mutex);
            if (task->stop)
                break;
            if (task->rebase) {
                task->rebase = false;
                base = clock::now();
                sent = 0;
            }
            if (task->seek) {
                task->seek = false;
                cursor = task->seekTo;
                finished = false;
                // After a seek, done counts the recorded seconds before the target, so positions
                // stay in bytes of recorded data; clearing finished lets a completed task play
                // again.
                done = SimRecordedSeconds(device, r.channel, r.from, cursor) * packetBytes;
            }
            if (task->paused || task->stalled || finished || failed) {
                // Counted before the wait: a test that sees the count move
                // knows that whatever the task delivered before is complete.
                if (!finished && !failed)
                    CNetSdkSim::Instance().Count("HeldTaskTurns");
                // Held tasks poll every 50 ms; a stop or a control call wakes them sooner through
                // cv.
                task->cv.wait_for(lock, std::chrono::milliseconds(50));
                continue;
            }
            // Recorded seconds per second: a playback at step 0 and pace 100 gives 1, a download
            // gives 32, and pace 50 halves either.
            const double rate = (r.download ? double(SIM_DOWNLOAD_RATE) : std::ldexp(1.0, task->step))
                                * double(m_pace.load()) / 100.0;
            // Packet number sent is due sent/rate seconds after base: at rate 1 the third packet
            // since base (sent 2) is due 2 s later.
            const auto due = base + std::chrono::duration_cast<clock::duration>(
                                        std::chrono::duration<double>(double(sent) / rate));
            const auto now = clock::now();
            if (due > now) {
                // Waits at most 50 ms at a time, so stop, pause and control changes are seen
                // promptly, then checks again.
                task->cv.wait_until(lock, std::min(due, now + std::chrono::milliseconds(50)));
                continue;
            }
            if (now - due > std::chrono::seconds(1)) {
                base = now;     // fell far behind (a slow callback): carry on from now
                sent = 0;
            }
            // Skips unrecorded seconds: it takes the next recorded second at or after cursor and
            // before to, and with none left the span is done.
            if (!SimNextRecordedSecond(device, r.channel, cursor, r.to, &second)) {
                finished = true;
            } else {
                cursor = second + 1;
                done += packetBytes;
                ++sent;
            }
        }
        // Runs once per completion. Afterwards the task waits in the held branch until a seek or a
        // stop.
        if (finished) {
            if (file) {
                std::fclose(file);
                file = nullptr;
            }
            if (r.pos)
                r.pos(task->handle, int32_t(task->total), -1, r.user);
            continue;
        }
        packet.clear();
        // Built and delivered outside the task lock, so a callback that calls Pause, Control or
        // Seek on this task does not deadlock.
        SimAppendRecordPacket(device, r.channel, second, &packet);
        if (file) {
            if (std::fwrite(packet.data(), 1, packet.size(), file) != packet.size() || std::fflush(file) != 0) {
                // The local file takes no more (its disk is full): what it
                // took is reported once, then the transfer delivers and
                // reports nothing more, never finished.
                std::fclose(file);
                file = nullptr;
                CNetSdkSim::Instance().Count("DownloadWriteFailures");
                if (r.pos)
                    r.pos(task->handle, int32_t(task->total), int32_t(std::min(written, task->total)), r.user);
                failed = true;
                continue;
            }
            written += uint32_t(packet.size());
        } else if (r.data) {
            r.data(task->handle, SIM_DATA_TYPE_STREAM, packet.data(), int32_t(packet.size()), r.user);
            CNetSdkSim::Instance().Count("PlaybackPacketsDelivered");
        }
        const auto now = clock::now();
        // Positions are throttled by time, not by packet count, and done is capped at total.
        if (r.pos && now - lastPos >= std::chrono::milliseconds(SIM_POSITION_INTERVAL_MS)) {
            lastPos = now;
            r.pos(task->handle, int32_t(task->total), int32_t(std::min(done, task->total)), r.user);
        }
    }
    // Closes the file when a stop arrives before completion or failure.
    if (file)
        std::fclose(file);
}
