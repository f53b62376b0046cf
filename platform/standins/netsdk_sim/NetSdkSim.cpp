/*
 * Simulates a network video SDK in-process: devices are loaded from an INI file, and log-ins, live
 * streams, talk sessions, configuration, PTZ commands and LAN search all act on those device
 * records. Every exported call first passes through Enter, which counts it, applies any injected
 * latency or queued failure, and leaves a per-thread error code. Shared tables for log-ins,
 * streams, talks, devices, holds and failures live under m_mutex; counters have their own
 * m_counterMutex, while message callbacks and the event queue use m_callbackMutex and
 * m_queueMutex. Each stream or talk runs a worker thread that feeds packets to the caller's
 * callback until it is stopped. Device, disconnect and stream messages are queued for a single
 * dispatcher thread, and a schedule thread raises timed alarm inputs. EndAll tears all these
 * threads down, and Reset also clears injected behaviour and reloads the devices.
 */
#include "platform/standins/netsdk_sim/NetSdkSim.h"
#include "platform/standins/netsdk_sim/SimCallLog.h"

#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "platform/standins/netsdk_sim/SimConfigState.h"
#include "platform/standins/common/SimIni.h"
#include "platform/standins/common/SimOsd.h"
#include "platform/standins/common/SimThreads.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Per thread, so the code a caller reads after a failing call belongs to its own call and not to
// one made at the same time on another thread.
thread_local int t_lastError = 0;

// Upper bound for SetLatency: requests are clamped into 0..60000 ms.
const int kMaxLatencyMs = 60000;
// SendTalkData rejects frames longer than 64 KiB.
const int kMaxTalkFrame = 64 * 1024;
// SendDeviceMessage rejects payloads longer than this.
const int kMaxMessageData = 4096;
// Body length of non-raw video packets: a byte pattern with the OSD block copied over its start.
const uint32_t kVideoFillerBytes = 1024;

// Maps a message type to its index in m_callbacks; -1 marks types that SetMessageCallback ignores
// and the dispatcher drops.
int CallbackSlot(int type)
{
    switch (type) {
    case NETSDK_MSG_DEVICE: return 0;
    case NETSDK_MSG_DISCONNECT: return 1;
    case NETSDK_MSG_REALPLAY: return 2;
    default: return -1;
    }
}

// Channels (or disks) that a device message of a kind carries.
int MessageWidth(const SimDevice& d, int kind)
{
    // Returns -1 for kinds with no width, which makes SetAlarmLocked refuse them; disk-full has a
    // single slot.
    switch (kind) {
    case NETSDK_DEVMSG_ALARM_INPUT: return d.alarmIn;
    case NETSDK_DEVMSG_MOTION:
    case NETSDK_DEVMSG_TAMPER:
    case NETSDK_DEVMSG_VIDEO_LOSS: return d.channels;
    case NETSDK_DEVMSG_DISK_FULL: return 1;
    case NETSDK_DEVMSG_DISK_ERROR: return d.disks;
    default: return -1;
    }
}

void FillHeader(SIM_STREAM_HEADER& h, uint16_t kind, uint32_t width, uint32_t height, uint32_t frame,
                uint32_t fps, uint64_t ms, const std::string& tag, int channel, uint32_t body)
{
    // Zeroing first keeps every header field not set below at 0.
    std::memset(&h, 0, sizeof(h));
    h.magic = SIM_STREAM_MAGIC;
    h.version = SIM_STREAM_VERSION;
    h.kind = kind;
    h.width = width;
    h.height = height;
    h.frameNumber = frame;
    h.frameRate = fps;
    h.timeStampMs = ms;
    SimSetDeviceTag(h, tag.c_str());
    h.channel = channel;
    h.bodyLength = body;
}

// The talk formats a device offers, as configuration command 2 answers them.
TALK_AUDIO_FORMAT_LIST TalkFormatList(const SimDevice& d)
{
    TALK_AUDIO_FORMAT_LIST list{};
    // Clamped to the list's capacity, so extra formats go unreported here; StartTalk still
    // searches the full vector.
    list.nCount = int32_t(std::min(d.talkFormats.size(), size_t(TALK_AUDIO_FORMAT_MAX)));
    std::copy(d.talkFormats.begin(), d.talkFormats.begin() + list.nCount, list.stFormats);
    return list;
}

// The device's decoder channel block, made on first use.
DECODER_CHANNEL_CONFIG& DecoderOf(SimDevice& d)
{
    // Built on first use with nCount equal to the device's channels and each entry's nCfgCount
    // taken from decoderConfigs; every other field is value-initialised to zero.
    if (!d.decoder) {
        d.decoder.reset(new DECODER_CHANNEL_CONFIG());
        d.decoder->nCount = d.channels;
        for (DECODER_CHANNEL_ENTRY& entry : d.decoder->stChannel)
            entry.nCfgCount = d.decoderConfigs;
    }
    return *d.decoder;
}

// Audio body of one frame period: a 400 Hz tone for PCM, its G.711-like
// 8-bit stand-in for the other encodings.
void FillAudio(std::vector<uint8_t>& body, int bits, int rate, uint32_t firstSample)
{
    // 16-bit bodies hold two bytes per sample, so 640 bytes make 320 samples; 8-bit bodies hold
    // one sample per byte.
    const size_t samples = bits == 16 ? body.size() / 2 : body.size();
    for (size_t i = 0; i < samples; ++i) {
        // The phase comes from the absolute sample number, so the tone runs on without a jump
        // across packets when callers advance firstSample by the samples they wrote.
        const double v = std::sin(2.0 * 3.14159265358979 * 400.0 * double(firstSample + i) / double(rate));
        if (bits == 16) {
            const int16_t s = int16_t(v * 8000.0);
            // Written low byte first, giving little-endian samples whatever the host's byte order.
            body[2 * i] = uint8_t(uint16_t(s) & 0xFF);
            body[2 * i + 1] = uint8_t(uint16_t(s) >> 8);
        } else {
            // An 8-bit sample is centred on 128 with swing 60, so it stays within 68..188.
            body[i] = uint8_t(128 + int(v * 60.0));
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------

CNetSdkSim& CNetSdkSim::Instance()
{
    // Function-local static: one engine per loaded library, built on first use.
    static CNetSdkSim instance;
    return instance;
}

CNetSdkSim::CNetSdkSim() = default;

CNetSdkSim::~CNetSdkSim()
{
    // Threads are stopped first; any thread still in m_orphans after that ended itself and cannot
    // be joined from here.
    EndAll();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::thread& t : m_orphans) {
        if (t.joinable())
            t.detach();     // only a thread of this library unloading itself; it delivers nothing more
    }
}

void CNetSdkSim::SetLastError(int code)
{
    // Stored only for the calling thread; other threads' codes stay as they were.
    t_lastError = code;
}

int CNetSdkSim::LastError()
{
    return t_lastError;
}

// Order: call log, count, reap ended threads, then read the latency and pop one queued failure
// under the lock, and sleep outside it. A per-entry latency, even 0, takes precedence over
// m_latencyAll. Example: latency 300 and timeoutMs 100 sleep 100, add 100 to LatencyMs and fail
// with the time-out code, unless a queued failure exists, whose code then wins. Success leaves the
// last error untouched.
bool CNetSdkSim::Enter(const char* entryPoint, int timeoutMs)
{
    CSimCallLog::BeginCall(entryPoint);
    Count(entryPoint);
    ReapOrphans();
    int latency = 0;
    bool fail = false;
    int code = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto l = m_latency.find(entryPoint);
        latency = l != m_latency.end() ? l->second : m_latencyAll;
        auto f = m_failures.find(entryPoint);
        // Each call consumes exactly one queued code: two FailNextCall calls with 5 then 7 fail
        // the next two calls with 5 and then 7.
        if (f != m_failures.end() && !f->second.empty()) {
            fail = true;
            code = f->second.front();
            f->second.pop_front();
        }
    }
    if (latency > 0) {
        const bool timedOut = timeoutMs > 0 && latency > timeoutMs;
        const int waited = timedOut ? timeoutMs : latency;
        std::this_thread::sleep_for(std::chrono::milliseconds(waited));
        Count("LatencyMs", waited);
        if (timedOut && !fail) {
            SetLastError(SIMNET_ERR_TIMEOUT);
            return false;
        }
    }
    if (fail) {
        SetLastError(code);
        return false;
    }
    return true;
}

// Uses its own mutex, so counting does not contend with m_mutex and worker threads can count
// without touching the device tables.
void CNetSdkSim::Count(const std::string& name, long long delta)
{
    std::lock_guard<std::mutex> lock(m_counterMutex);
    m_counters[name] += delta;
}

// Caller holds m_mutex. Marks the devices as loaded even when the read fails, so DeviceCount does
// not retry; the vendor is passed along with the path to the loader.
bool CNetSdkSim::LoadDevicesLocked()
{
    const std::string path = SimDataFilePath(m_devicesPath, "OVX_NETSDK_SIM_DEVICES", "SimDevices.ini");
    m_devicesLoaded = true;
    if (!SimLoadDevices(path, m_vendor, &m_devices, &m_searchDelayMs)) {
        std::fprintf(stderr, "simulated devices: cannot read %s\n", path.c_str());
        return false;
    }
    return true;
}

// Same vendor again returns true without a reload. A different vendor first ends everything
// outside the lock, since EndAll joins threads and takes m_mutex itself, then reloads. Any vendor
// of 0 or more returns true, even when the device file cannot be read.
bool CNetSdkSim::InitSDK(int vendor)
{
    if (vendor < 0)
        return false;
    bool restart = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_initialised && m_vendor == vendor)
            return true;
        restart = m_initialised;
    }
    if (restart)
        EndAll();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vendor = vendor;
    m_initialised = true;
    LoadDevicesLocked();
    return true;
}

int CNetSdkSim::UnInitSDK()
{
    // Ends every stream, talk, log-in and helper thread but keeps the loaded devices and the
    // counters; the result is always 1.
    EndAll();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initialised = false;
    return 1;
}

// Workers are collected and the tables emptied under the lock, but they are joined outside it
// because stream threads take m_mutex for their OSD. Log-ins are cleared without queuing
// disconnect events, and the dispatcher is stopped after the schedule thread, which can still
// queue alarms.
void CNetSdkSim::EndAll()
{
    ReapOrphans();
    std::vector<WorkerPtr> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& s : m_streams)
            workers.push_back(s.second);
        for (auto& t : m_talks)
            workers.push_back(t.second);
        m_streams.clear();
        m_talks.clear();
        m_logins.clear();
    }
    StopWorkers(workers);
    StopSchedule();
    StopDispatcher();
    ReapOrphans();
}

int CNetSdkSim::Reset(const char* devicesPath)
{
    // Threads end before the injected failures, latencies, one-shot handle and last-stream records
    // are cleared and the path is updated; counters and configuration state are reset after that.
    EndAll();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failures.clear();
        m_latency.clear();
        m_latencyAll = 0;
        m_nextHandle = 0;
        m_lastStreams.clear();
        if (devicesPath)
            m_devicesPath = SimBoundedText(devicesPath, 4096);
    }
    ResetCounters();
    SimConfigReset();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Lifting every hold and waking the waiters lets held calls go on before the devices are
    // reloaded.
    for (std::set<std::string>& held : m_held)
        held.clear();
    m_heldWake.notify_all();
    return LoadDevicesLocked() ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Helpers under m_mutex
// ---------------------------------------------------------------------------

SimDevicePtr CNetSdkSim::FindDeviceLocked(const char* key) const
{
    // Linear, case-insensitive match on the device key; the first match wins and an unknown key
    // yields null.
    const std::string k = SimBoundedText(key);
    for (const SimDevicePtr& d : m_devices) {
        if (SimEqualNoCase(d->key, k))
            return d;
    }
    return nullptr;
}

CNetSdkSim::Login* CNetSdkSim::FindLoginLocked(int handle)
{
    auto it = m_logins.find(handle);
    // Dropped log-ins stay in m_logins, marked dead, until Logout erases them; here they count as
    // unknown, so calls on them fail with an invalid handle.
    Login* login = it == m_logins.end() || it->second.dead ? nullptr : &it->second;
    // Every lookup, successful or not, is noted in the call log while logging is on.
    if (CSimCallLog::Instance().IsOn())
        CSimCallLog::Instance().NoteHandle(m_vendor, handle, login ? login->device->key : std::string());
    return login;
}

int CNetSdkSim::NewHandleLocked()
{
    // Handles of different vendors' copies never collide, so a client that
    // looks a handle up across vendors finds the right device.
    const int base = (m_vendor >= 0 && m_vendor < 2000 ? m_vendor + 1 : 2001) * 1000000;
    const int next = m_nextHandle;
    // The one-shot value is consumed even when it is refused because its number is in use.
    m_nextHandle = 0;
    if (next != 0 && !m_logins.count(next) && !m_streams.count(next) && !m_talks.count(next))
        return next;
    for (;;) {
        // The serial cycles 1..999999 and skips numbers used by any log-in, stream or talk, so
        // handles never repeat while still in use.
        m_handleSerial = m_handleSerial % 999999 + 1;
        const int h = base + m_handleSerial;
        if (!m_logins.count(h) && !m_streams.count(h) && !m_talks.count(h))
            return h;
    }
}

// Dead log-ins are not counted, so a dropped connection frees its slot under maxLogins.
int CNetSdkSim::CountLoginsLocked(const SimDevice* device) const
{
    int n = 0;
    for (const auto& l : m_logins) {
        if (l.second.device.get() == device && !l.second.dead)
            ++n;
    }
    return n;
}

// Streams broken by BreakStream stay in the table and still count against maxStreams until
// stopped.
int CNetSdkSim::CountStreamsLocked(const SimDevice* device) const
{
    int n = 0;
    for (const auto& s : m_streams) {
        if (s.second->device.get() == device)
            ++n;
    }
    return n;
}

// Collects both live streams and talks of the log-in, so Logout and DropConnection end both kinds.
void CNetSdkSim::WorkersOfLoginLocked(int loginHandle, std::vector<WorkerPtr>* out) const
{
    for (const auto* map : { &m_streams, &m_talks })
        for (const auto& entry : *map)
            if (entry.second->loginHandle == loginHandle)
                out->push_back(entry.second);
}

// A new worker of the log-in on the device, with a fresh handle.
CNetSdkSim::WorkerPtr CNetSdkSim::NewWorkerLocked(int loginHandle, const SimDevicePtr& device, void* user)
{
    // The tag is copied from the device at creation and stamped into every packet header the
    // worker sends.
    auto w = std::make_shared<Worker>();
    w->handle = NewHandleLocked();
    w->loginHandle = loginHandle;
    w->device = device;
    w->tag = device->tag;
    w->user = user;
    return w;
}

// Enters the worker in its table and starts its thread; returns its handle.
int CNetSdkSim::StartWorkerLocked(std::map<int, WorkerPtr>& table, const WorkerPtr& worker,
                                  void (CNetSdkSim::*run)(WorkerPtr))
{
    // The entry is added and m_threads raised before the thread starts; each worker function
    // lowers m_threads when it leaves its loop. The thread holds its own shared pointer, so the
    // Worker outlives its removal from the table.
    table[worker->handle] = worker;
    ++m_threads;
    worker->thread = std::thread(run, this, worker);
    SetLastError(SIMNET_OK);
    return worker->handle;
}

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------

// The worker of the handle in its table; null when there is none.
CNetSdkSim::WorkerPtr CNetSdkSim::FindWorker(const std::map<int, WorkerPtr>& table, int handle)
{
    // Takes m_mutex itself, so it must not be called with the lock held.
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = table.find(handle);
    return it == table.end() ? nullptr : it->second;
}

void CNetSdkSim::StopWorkers(std::vector<WorkerPtr>& workers)
{
    // Delegates to SimStopAndJoin with the shared mutex, the orphan list and m_joins; it is called
    // without m_mutex held.
    SimStopAndJoin(workers, m_mutex, m_orphans, m_joins);
}

// After the stop, an entry is erased only when the table still holds this same worker, so a newer
// worker that reuses the handle (through SetNextHandle) is left alone; null pointers are skipped.
void CNetSdkSim::EndWorkers(std::vector<WorkerPtr>& workers)
{
    StopWorkers(workers);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WorkerPtr& w : workers) {
        if (!w)
            continue;
        for (auto* map : { &m_streams, &m_talks }) {
            const auto it = map->find(w->handle);
            if (it != map->end() && it->second == w)
                map->erase(it);
        }
    }
}

void CNetSdkSim::ReapOrphans()
{
    SimReapOrphans(m_mutex, m_orphans);
}

// Checked just before each callback, so a stop requested after the timed wait still suppresses the
// packet; the callback itself runs without w.mutex.
bool CNetSdkSim::Deliver(Worker& w)
{
    std::lock_guard<std::mutex> lock(w.mutex);
    return !w.stop;
}

void CNetSdkSim::RunStream(WorkerPtr s)
{
    SimNameThisThread("SimNetStream");
    using clock = std::chrono::steady_clock;
    const SimStreamSetting st = s->setting;
    // Example: 25 fps gives 40,000 us; an fps of 0 or below is treated as 1, giving one packet a
    // second.
    const auto period = std::chrono::microseconds(1000000 / std::max(1, st.fps));
    const auto start = clock::now();
    auto next = start;
    const uint32_t body = st.kind == SIM_KIND_RAW_I420 ? uint32_t(SimI420Size(st.width, st.height)) : kVideoFillerBytes;
    std::vector<uint8_t> packet(sizeof(SIM_STREAM_HEADER) + body);
    const uint32_t audioRate = 8000, audioBits = 16;
    // Bytes of 16-bit, 8 kHz audio per video frame, rounded down to even: 25 fps gives 640; 30 fps
    // gives 533, rounded to 532. A rate so high that this is 0 leaves audio off.
    std::vector<uint8_t> audioBody(size_t(audioRate * audioBits / 8 / uint32_t(std::max(1, st.fps))) & ~size_t(1));
    std::vector<uint8_t> audioPacket(sizeof(SIM_STREAM_HEADER) + audioBody.size());
    uint32_t frame = 0, audioFrame = 0, audioSample = 0;
    LiveOsd osd;
    SimPaintedPicture painted;      // what the raw picture in `packet` holds
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(s->mutex);
            // Returns true only once stop is set, ending the loop; otherwise it wakes at next. The
            // first wait ends at once, so the first packet goes out immediately.
            if (s->cv.wait_until(lock, next, [&] { return s->stop; }))
                break;
        }
        // Timestamps count from the worker's start on the steady clock, not from wall-clock time.
        const uint64_t ms = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count());
        UpdateOsd(*s, osd);
        SIM_STREAM_HEADER h;
        FillHeader(h, st.kind, st.width, st.height, ++frame, uint32_t(st.fps), ms, s->tag, s->channel, body);
        std::memcpy(packet.data(), &h, sizeof(h));
        uint8_t* bodyPtr = packet.data() + sizeof(h);
        if (st.kind == SIM_KIND_RAW_I420) {
            // Raw I420 gets a painted test picture with the OSD; painted remembers what the buffer
            // holds between frames.
            SimDrawTestPictureWithOsd(h, &osd.block, bodyPtr, body, &painted);
        } else {
            // Other kinds get a byte pattern that shifts with the frame number, with the OSD block
            // laid over its start.
            for (uint32_t i = 0; i < body; ++i)
                bodyPtr[i] = uint8_t(frame + i);
            std::memcpy(bodyPtr, &osd.block, sizeof(osd.block));
        }
        if (!Deliver(*s))
            break;
        s->dataCallback(s->handle, SIM_DATA_TYPE_STREAM, packet.data(), int32_t(packet.size()), s->user);
        Count("PacketsDelivered");
        // The audio flag can be switched by AudioEnableSend while the stream runs; audio packets
        // follow their video packet and have their own frame count.
        if (s->audio.load() && !audioBody.empty()) {
            FillAudio(audioBody, int(audioBits), int(audioRate), audioSample);
            // Advances by samples written (bytes / 2), so the tone continues across packets.
            audioSample += uint32_t(audioBody.size() / 2);
            // In audio headers the width field carries the sample rate and the height field the
            // bits per sample.
            FillHeader(h, SIM_KIND_AUDIO, audioRate, audioBits, ++audioFrame, uint32_t(st.fps), ms, s->tag, s->channel,
                       uint32_t(audioBody.size()));
            std::memcpy(audioPacket.data(), &h, sizeof(h));
            std::memcpy(audioPacket.data() + sizeof(h), audioBody.data(), audioBody.size());
            if (!Deliver(*s))
                break;
            s->dataCallback(s->handle, SIM_DATA_TYPE_AUDIO, audioPacket.data(), int32_t(audioPacket.size()), s->user);
            Count("AudioPacketsDelivered");
        }
        // Scheduling on a fixed grid avoids drift; after falling more than a second behind, the
        // grid restarts from now, so missed frames are skipped rather than sent in a burst.
        next += period;
        const auto now = clock::now();
        if (now - next > std::chrono::seconds(1))
            next = now;   // fell far behind (a slow callback): carry on from now
    }
    --m_threads;
}

// The display of a live stream shows the device's clock and the channel's
// current name; both are read under the device mutex once a second of the
// host's clock, and the text is made again when the device's second moves.
void CNetSdkSim::UpdateOsd(Worker& w, LiveOsd& osd)
{
    // The device's clock offset and the channel name are read under m_mutex at most once per host
    // second; between those reads the OSD text only changes when the device's second does.
    const long long hostMs = SimHostMs();
    const long long hostSecond = hostMs / 1000;
    bool changed = false;
    if (!osd.valid || hostSecond != osd.hostSecond) {
        std::lock_guard<std::mutex> lock(m_mutex);
        osd.hostSecond = hostSecond;
        osd.offsetMs = SimClockOffsetMs(*w.device);
        // Channel was checked against the device's channels when the stream started.
        const ZR_CHANNELNAME_ENTRY& entry = w.device->names.stChannel[w.channel];
        const std::string name = SimBoundedText(entry.szName, sizeof(entry.szName));
        changed = !osd.valid || name != osd.name;
        osd.name = name;
    }
    const long long deviceMs = hostMs + osd.offsetMs;
    // Floors toward minus infinity for clocks before the epoch: -1500 ms gives (-1500 - 999) /
    // 1000 = -2, and -1000 gives -1.
    const long long second = deviceMs >= 0 ? deviceMs / 1000 : (deviceMs - 999) / 1000;
    if (changed || second != osd.second) {
        osd.second = second;
        SimSetOsd(osd.block, second, osd.name.c_str());
    }
    osd.valid = true;
}

// Talk audio goes out every 40 ms, 25 packets a second, in the device's offered format; the first
// packet comes only after one period.
void CNetSdkSim::RunTalk(WorkerPtr t)
{
    SimNameThisThread("SimNetTalk");
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(40);
    const auto start = clock::now();
    auto next = start + period;
    const int rate = t->format.nSampleRate;
    // Only 16-bit PCM (either encode type) is sent as 16-bit; every other format gets the 8-bit
    // tone.
    const bool pcm16 = (t->format.nEncodeType == TALK_ENCODE_PCM || t->format.nEncodeType == TALK_ENCODE_PCM_ALT)
                       && t->format.nBitsPerSample == 16;
    const int bits = pcm16 ? 16 : 8;
    // One 40 ms slice: 8000 Hz at 16 bits gives 320 samples in 640 bytes; at 8 bits the same rate
    // gives 320 bytes.
    std::vector<uint8_t> body(size_t(rate / 25 * (bits / 8)));
    std::vector<uint8_t> packet(sizeof(SIM_STREAM_HEADER) + body.size());
    uint32_t frame = 0, sample = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(t->mutex);
            if (t->cv.wait_until(lock, next, [&] { return t->stop; }))
                break;
        }
        const uint64_t ms = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count());
        FillAudio(body, bits, rate, sample);
        sample += uint32_t(rate / 25);
        SIM_STREAM_HEADER h;
        FillHeader(h, SIM_KIND_AUDIO, uint32_t(rate), uint32_t(bits), ++frame, 25, ms, t->tag, 0, uint32_t(body.size()));
        std::memcpy(packet.data(), &h, sizeof(h));
        std::memcpy(packet.data() + sizeof(h), body.data(), body.size());
        if (!Deliver(*t))
            break;
        t->talkCallback(t->handle, packet.data(), int32_t(packet.size()), uint8_t(SIM_DATA_TYPE_AUDIO), t->user);
        Count("TalkPacketsDelivered");
        next += period;
        const auto now = clock::now();
        if (now - next > std::chrono::seconds(1))
            next = now;
    }
    --m_threads;
}

// Starts the dispatcher lazily under the queue mutex and hands it the current generation; a later
// StopDispatcher raises the generation to make it quit. Some callers hold m_mutex here, so
// m_queueMutex is taken inside m_mutex.
void CNetSdkSim::Enqueue(Event event)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(std::move(event));
    if (!m_dispatcher.joinable()) {
        ++m_threads;
        m_dispatcher = std::thread(&CNetSdkSim::RunDispatcher, this, m_dispatcherGeneration);
    }
    m_queueCv.notify_all();
}

// Locks callback then queue, the same order the dispatcher uses, so the two cannot deadlock.
template <typename Pred>
void CNetSdkSim::PurgeEvents(Pred pred)
{
    // Holding the callback lock waits out a delivery in progress; the
    // dispatcher takes events only while it holds that lock.
    std::lock_guard<std::recursive_mutex> callbacks(m_callbackMutex);
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), pred), m_queue.end());
}

// The generation is raised and the queue cleared under both locks, and the join happens after they
// are released. When a callback on the dispatcher thread itself causes this call, the thread
// cannot join itself, so it is parked in m_orphans to be reaped later.
void CNetSdkSim::StopDispatcher()
{
    std::thread dispatcher;
    {
        std::lock_guard<std::recursive_mutex> callbacks(m_callbackMutex);
        std::lock_guard<std::mutex> lock(m_queueMutex);
        ++m_dispatcherGeneration;
        m_queue.clear();
        dispatcher = std::move(m_dispatcher);
    }
    m_queueCv.notify_all();
    if (dispatcher.joinable()) {
        if (dispatcher.get_id() == std::this_thread::get_id()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_orphans.push_back(std::move(dispatcher));
        } else {
            dispatcher.join();
        }
    }
}

// Waits with only the queue mutex, then takes the callback mutex before popping, rechecking the
// generation in between. The callback runs with m_callbackMutex held, so SetMessageCallback on
// another thread waits out a delivery; the mutex is recursive, so a callback that calls
// SetMessageCallback itself does not deadlock.
void CNetSdkSim::RunDispatcher(uint64_t generation)
{
    SimNameThisThread("SimNetEvents");
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_queueCv.wait(lock, [&] { return generation != m_dispatcherGeneration || !m_queue.empty(); });
            if (generation != m_dispatcherGeneration)
                break;
        }
        std::lock_guard<std::recursive_mutex> callbacks(m_callbackMutex);
        Event ev;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (generation != m_dispatcherGeneration)
                break;
            // Another pop may have emptied the queue between the two lock scopes; loop back and
            // wait again.
            if (m_queue.empty())
                continue;
            ev = std::move(m_queue.front());
            m_queue.pop_front();
        }
        const int slot = CallbackSlot(ev.type);
        PFN_NETSDK_MESSAGE cb = slot >= 0 ? m_callbacks[slot] : nullptr;
        void* user = slot >= 0 ? m_callbackUsers[slot] : nullptr;
        // An event whose type has no registered callback is dropped; it was already removed from
        // the queue.
        if (!cb)
            continue;
        switch (ev.type) {
        case NETSDK_MSG_DEVICE:
            reinterpret_cast<PFN_DEVICE_MESSAGE>(cb)(ev.handle, ev.value, ev.data.empty() ? nullptr : ev.data.data(),
                                                     int32_t(ev.data.size()), user);
            Count("DeviceMessages");
            break;
        case NETSDK_MSG_DISCONNECT:
            reinterpret_cast<PFN_DEVICE_DISCONNECT>(cb)(ev.handle, 0, 0, user);
            Count("Disconnects");
            break;
        case NETSDK_MSG_REALPLAY:
            reinterpret_cast<PFN_REALPLAY_MESSAGE>(cb)(ev.handle, ev.value, user);
            Count("StreamMessages");
            break;
        default:
            break;
        }
    }
    --m_threads;
}

// ---------------------------------------------------------------------------
// Scheduled alarms
// ---------------------------------------------------------------------------

void CNetSdkSim::StartScheduleLocked()
{
    if (m_schedule.joinable()) {
        m_scheduleWake.notify_all();
        return;
    }
    m_scheduleStop = false;
    ++m_threads;
    m_schedule = std::thread(&CNetSdkSim::RunSchedule, this);
}

// Joined outside the lock, since RunSchedule holds m_mutex except while waiting. Afterwards every
// device's schedule state is reset, so the next start begins again from its first alarm.
void CNetSdkSim::StopSchedule()
{
    std::thread schedule;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_scheduleStop = true;
        schedule = std::move(m_schedule);
    }
    m_scheduleWake.notify_all();
    if (schedule.joinable())
        schedule.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const SimDevicePtr& d : m_devices)
        d->alarmScheduleState = SimDevice::AlarmScheduleState();
}

// Returns the earliest instant a schedule needs attention, at most one hour ahead. Example with
// first 5, hold 2, every 10: after a log-in at t, the alarm is on at t+5, off at t+7 and on again
// at t+15.
std::chrono::steady_clock::time_point CNetSdkSim::StepSchedulesLocked(std::chrono::steady_clock::time_point now)
{
    auto wake = now + std::chrono::hours(1);
    for (const SimDevicePtr& d : m_devices) {
        const SimDevice::AlarmSchedule& plan = d->alarmSchedule;
        SimDevice::AlarmScheduleState& state = d->alarmScheduleState;
        if (plan.every <= 0)
            continue;
        if (CountLoginsLocked(d.get()) == 0) {
            // Without log-ins nobody hears the device; the next log-in starts
            // the schedule again from its first alarm.
            if (state.on)
                SetAlarmLocked(d, NETSDK_DEVMSG_ALARM_INPUT, plan.input, false);
            state = SimDevice::AlarmScheduleState();
            continue;
        }
        if (!state.running) {
            state.running = true;
            state.next = now + std::chrono::seconds(plan.first);
        }
        if (state.on && now >= state.off) {
            SetAlarmLocked(d, NETSDK_DEVMSG_ALARM_INPUT, plan.input, false);
            state.on = false;
        }
        if (now >= state.next) {
            SetAlarmLocked(d, NETSDK_DEVMSG_ALARM_INPUT, plan.input, true);
            d->counters["ScheduledAlarms"] += 1;
            state.on = true;
            state.off = now + std::chrono::seconds(plan.hold);
            state.next += std::chrono::seconds(plan.every);
            // Behind by a whole period or more: missed alarms are not replayed, and the cycle
            // restarts from now.
            if (state.next <= now)
                state.next = now + std::chrono::seconds(plan.every);   // fell behind: on from now
        }
        wake = std::min(wake, state.next);
        if (state.on)
            wake = std::min(wake, state.off);
    }
    return wake;
}

// Holds m_mutex for the whole loop except inside wait_until; it wakes at the planned instant, when
// StartScheduleLocked or StopSchedule notifies it, or spuriously, and each wake simply plans
// again.
void CNetSdkSim::RunSchedule()
{
    SimNameThisThread("SimNetSchedule");
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_scheduleStop) {
        const auto wake = StepSchedulesLocked(std::chrono::steady_clock::now());
        m_scheduleWake.wait_until(lock, wake);
    }
    --m_threads;
}

// ---------------------------------------------------------------------------
// Log-in
// ---------------------------------------------------------------------------

int CNetSdkSim::LoginDevice(const char* address, int port, const char* user, const char* password,
                            DEVICE_LOGIN_PARAM* param, int mode)
{
    // Strings are bounded and copied before the lock is taken.
    const std::string addr = SimBoundedText(address), usr = SimBoundedText(user), pwd = SimBoundedText(password);
    std::lock_guard<std::mutex> lock(m_mutex);
    const int handle = LoginLocked(addr, port, usr, pwd, param, mode);
    // A failed log-in returns 0, which is never in m_logins, so the log notes an empty device key.
    if (CSimCallLog::Instance().IsOn()) {
        const auto login = m_logins.find(handle);
        CSimCallLog::Instance().NoteLogin(m_vendor, addr, port, usr, pwd, handle,
                                          login != m_logins.end() ? login->second.device->key : std::string());
    }
    return handle;
}

int CNetSdkSim::LoginLocked(const std::string& addr, int port, const std::string& usr, const std::string& pwd,
                            DEVICE_LOGIN_PARAM* param, int mode)
{
    if (!m_initialised) {
        SetLastError(SIMNET_ERR_NOT_INITIALISED);
        return 0;
    }
    // Cloud-id modes match the address argument against a device's non-empty cloudId exactly;
    // direct mode matches host and port; any other mode is not supported.
    const bool byCloudId = mode == NETSDK_LOGIN_P2P_V1 || mode == NETSDK_LOGIN_CLOUD || mode == NETSDK_LOGIN_P2P_V3
                           || mode == NETSDK_LOGIN_P2P_V1_CONFIG;
    if (!byCloudId && mode != NETSDK_LOGIN_DIRECT) {
        SetLastError(SIMNET_ERR_NOT_SUPPORTED);
        return 0;
    }
    SimDevicePtr device;
    for (const SimDevicePtr& d : m_devices) {
        const bool match = byCloudId ? (!d->cloudId.empty() && d->cloudId == addr)
                                     : (SimSameHost(d->address, addr) && d->port == port);
        if (match) {
            device = d;
            break;
        }
    }
    // The order of checks picks the error: unknown or offline gives connect, busy state gives
    // busy, wrong credentials give password, and a full device gives busy. Example: maxLogins 2
    // with two live log-ins refuses the third; dead log-ins do not count.
    if (!device || device->state == SIM_DEVICE_OFFLINE) {
        SetLastError(SIMNET_ERR_CONNECT);
        return 0;
    }
    if (device->state == SIM_DEVICE_BUSY) {
        SetLastError(SIMNET_ERR_BUSY);
        return 0;
    }
    if (device->user != usr || device->password != pwd) {
        SetLastError(SIMNET_ERR_PASSWORD);
        return 0;
    }
    if (CountLoginsLocked(device.get()) >= device->maxLogins) {
        SetLastError(SIMNET_ERR_BUSY);
        return 0;
    }
    const int handle = NewHandleLocked();
    Login login;
    login.device = device;
    // Configuration log-ins do not start the alarm schedule and receive no device messages.
    login.config = mode == NETSDK_LOGIN_P2P_V1_CONFIG;
    m_logins[handle] = login;
    if (param) {
        // The optional block is zeroed first, so fields not set below read 0.
        std::memset(param, 0, sizeof(*param));
        param->nTotalChannel = device->channels;
        param->nAlarmInChannel = device->alarmIn;
        param->nAlarmOutChannel = device->alarmOut;
        param->nAnalogChannel = device->analog;
        param->nDigitChannel = device->digital;
        param->nTalkChannel = device->talkChannels;
        param->nDevType = device->type;
        param->byConfigLogin = device->configLogin;
        param->byCapFlag = device->capFlag;
    }
    if (device->alarmSchedule.every > 0 && !login.config)
        StartScheduleLocked();
    SetLastError(SIMNET_OK);
    return handle;
}

// The lookup only feeds the call log; erase succeeds for dead log-ins too, so a dropped handle can
// still be logged out. Workers end outside the lock, then queued events of the log-in and its
// streams are purged, so no callback mentions them once Logout returns.
void CNetSdkSim::Logout(int loginHandle)
{
    std::vector<WorkerPtr> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        FindLoginLocked(loginHandle);   // for the call log
        if (!m_logins.erase(loginHandle))
            return;
        WorkersOfLoginLocked(loginHandle, &workers);
    }
    EndWorkers(workers);
    std::vector<int> lives;
    for (const WorkerPtr& w : workers)
        lives.push_back(w->handle);
    PurgeEvents([&](const Event& e) {
        return e.loginHandle == loginHandle || std::find(lives.begin(), lives.end(), e.liveHandle) != lives.end();
    });
}

// ---------------------------------------------------------------------------
// Live streams and talk
// ---------------------------------------------------------------------------

int CNetSdkSim::StartRealPlay(int loginHandle, int channel, int streamType, PFN_REALPLAY_DATA callback, void* user)
{
    // A unique_lock is needed because a hold waits on m_heldWake, releasing m_mutex. The log-in is
    // looked up only after the hold, since it may be logged out meanwhile.
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitWhileHeldLocked(HOLD_STREAM_START, loginHandle, lock);
    Login* login = FindLoginLocked(loginHandle);
    if (!login) {
        SetLastError(SIMNET_ERR_INVALID_HANDLE);
        return 0;
    }
    const SimDevicePtr device = login->device;
    if (channel < 0 || channel >= device->channels) {
        SetLastError(SIMNET_ERR_CHANNEL);
        return 0;
    }
    // Stream types: 1 main stream, 2 sub-stream; 0 is taken as the main
    // stream too.
    if (streamType < 0 || streamType > 2) {
        SetLastError(SIMNET_ERR_STREAM_TYPE);
        return 0;
    }
    if (!callback) {
        SetLastError(SIMNET_ERR_GENERAL);
        return 0;
    }
    // Counts every stream of the device across all its log-ins, broken ones included.
    if (CountStreamsLocked(device.get()) >= device->maxStreams) {
        SetLastError(SIMNET_ERR_MAX_STREAMS);
        return 0;
    }
    const WorkerPtr s = NewWorkerLocked(loginHandle, device, user);
    s->channel = channel;
    // Type 2 takes the device's second stream setting; 0 and 1 take the first.
    s->setting = device->streams[streamType == 2 ? 1 : 0];
    s->dataCallback = callback;
    s->audio = device->audio;
    const int handle = StartWorkerLocked(m_streams, s, &CNetSdkSim::RunStream);
    if (handle != 0)
        m_lastStreams[{ device->key, channel }] = handle;
    return handle;
}

// After a held stop, the lock is released and the stream looked up again, so a stream ended
// meanwhile yields an invalid handle. Streams broken by BreakStream are still in the table, so
// their stop succeeds; pending stream messages for the handle are then purged.
int CNetSdkSim::StopRealPlay(int liveHandle)
{
    {
        // A held stop leaves the stream running (it can still break) until
        // the hold is lifted.
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto it = m_streams.find(liveHandle);
        if (it != m_streams.end())
            WaitWhileHeldLocked(HOLD_STREAM_STOP, it->second->loginHandle, lock);
    }
    std::vector<WorkerPtr> workers{ FindWorker(m_streams, liveHandle) };
    if (!workers.front()) {
        SetLastError(SIMNET_ERR_INVALID_HANDLE);
        return 0;
    }
    EndWorkers(workers);
    PurgeEvents([&](const Event& e) { return e.liveHandle == liveHandle; });
    return 1;
}

// Sets no error code; returns false only for an unknown live handle.
bool CNetSdkSim::AudioEnableSend(int liveHandle, bool enable)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_streams.find(liveHandle);
    if (it == m_streams.end())
        return false;
    it->second->audio = enable;
    return true;
}

// Needs talk channels and an offered format with the same encode type; the worker then uses the
// device's offered format, not the caller's other fields. Only one talk per device is allowed
// across all its log-ins.
int CNetSdkSim::StartTalk(int loginHandle, const TALK_AUDIO_FORMAT* format, PFN_TALK_AUDIO callback, void* user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Login* login = FindLoginLocked(loginHandle);
    if (!login) {
        SetLastError(SIMNET_ERR_INVALID_HANDLE);
        return 0;
    }
    const SimDevicePtr device = login->device;
    if (!format || !callback || device->talkChannels <= 0) {
        SetLastError(SIMNET_ERR_NOT_SUPPORTED);
        return 0;
    }
    const auto offered = std::find_if(device->talkFormats.begin(), device->talkFormats.end(),
                                      [&](const TALK_AUDIO_FORMAT& f) { return f.nEncodeType == format->nEncodeType; });
    if (offered == device->talkFormats.end()) {
        SetLastError(SIMNET_ERR_NOT_SUPPORTED);
        return 0;
    }
    for (const auto& t : m_talks) {
        if (t.second->device == device) {
            SetLastError(SIMNET_ERR_BUSY);
            return 0;
        }
    }
    const WorkerPtr t = NewWorkerLocked(loginHandle, device, user);
    t->format = *offered;
    t->talkCallback = callback;
    return StartWorkerLocked(m_talks, t, &CNetSdkSim::RunTalk);
}

bool CNetSdkSim::StopTalk(int talkHandle)
{
    std::vector<WorkerPtr> workers{ FindWorker(m_talks, talkHandle) };
    if (!workers.front())
        return false;
    EndWorkers(workers);
    return true;
}

// Keeps a copy of the last frame and counts frames and bytes per device; a zero-length frame
// stores an empty frame and still counts. Returns length.
int CNetSdkSim::SendTalkData(int talkHandle, const uint8_t* data, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_talks.find(talkHandle);
    if (it == m_talks.end() || length < 0 || length > kMaxTalkFrame || (length > 0 && !data)) {
        SetLastError(it == m_talks.end() ? SIMNET_ERR_INVALID_HANDLE : SIMNET_ERR_GENERAL);
        return -1;
    }
    SimDevice& d = *it->second->device;
    d.lastTalkFrame.assign(data, data + length);
    d.counters["TalkFrames"] += 1;
    d.counters["TalkBytes"] += length;
    return length;
}

// ---------------------------------------------------------------------------
// Configuration, PTZ and the rest of the device calls
// ---------------------------------------------------------------------------

bool CNetSdkSim::GetDevConfig(int loginHandle, int command, int channel, void* output)
{
    // The whole structure for the command is copied, so output must be at least that large.
    std::lock_guard<std::mutex> lock(m_mutex);
    Login* login = FindLoginLocked(loginHandle);
    if (!login || !output) {
        SetLastError(login ? SIMNET_ERR_GENERAL : SIMNET_ERR_INVALID_HANDLE);
        return false;
    }
    SimDevice& d = *login->device;
    const bool channelOk = channel >= 0 && channel < d.channels;
    switch (command) {
    case NETSDK_CFG_CHANNEL_NAME:
        std::memcpy(output, &d.names, sizeof(d.names));
        return true;
    case NETSDK_CFG_TALK_FORMATS: {
        const TALK_AUDIO_FORMAT_LIST list = TalkFormatList(d);
        std::memcpy(output, &list, sizeof(list));
        return true;
    }
    case NETSDK_CFG_SCREEN_DIVISION:
        std::memcpy(output, &d.screen, sizeof(d.screen));
        return true;
    case NETSDK_CFG_CHANNEL_DECODE:
        if (!channelOk)
            break;
        std::memcpy(output, &d.chans[size_t(channel)].decode, sizeof(CHANNEL_DECODE_CONFIG));
        return true;
    case NETSDK_CFG_CHANNEL_SOURCE:
        if (!channelOk)
            break;
        std::memcpy(output, &d.chans[size_t(channel)].source, sizeof(CHANNEL_SOURCE_CONFIG));
        return true;
    case NETSDK_CFG_DECODER_CHANNELS:
        // Only the upper bound is checked: a negative channel also returns the whole block, which
        // covers every decoder channel.
        if (channel >= d.channels)
            break;
        std::memcpy(output, &DecoderOf(d), sizeof(DECODER_CHANNEL_CONFIG));
        return true;
    default:
        break;
    }
    SetLastError(SIMNET_ERR_NOT_SUPPORTED);
    return false;
}

// Counts a ConfigWrites on success; each refusal leaves an error code in the calling thread.
bool CNetSdkSim::SetDevConfig(int loginHandle, int command, int channel, const void* block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Login* login = FindLoginLocked(loginHandle);
    if (!login || !block) {
        SetLastError(login ? SIMNET_ERR_GENERAL : SIMNET_ERR_INVALID_HANDLE);
        return false;
    }
    SimDevice& d = *login->device;
    switch (command) {
    case NETSDK_CFG_CHANNEL_NAME: {
        ZR_CHANNELNAME_CFG names;
        std::memcpy(&names, block, sizeof(names));
        for (int ch = 0; ch < CHANNEL_NAME_MAX_CHANNELS; ++ch) {
            ZR_CHANNELNAME_ENTRY& e = names.stChannel[ch];
            // Each name is bounded to its field minus one byte, so it always ends with a
            // terminator, and nChannel is renumbered to its slot.
            SimCopyText(d.names.stChannel[ch].szName, sizeof(e.szName), SimBoundedText(e.szName, sizeof(e.szName) - 1));
            d.names.stChannel[ch].nChannel = ch;
        }
        break;
    }
    case NETSDK_CFG_SCREEN_DIVISION:
        std::memcpy(&d.screen, block, sizeof(d.screen));
        break;
    case NETSDK_CFG_NETWORK: {
        ZR_NET_CONFIGURE net;
        std::memcpy(&net, block, sizeof(net));
        const std::string ip = SimBoundedText(net.szIP, sizeof(net.szIP));
        // A simulated device stays on the loopback network.
        if (!SimIsLoopbackAddress(ip) || net.nTcpPort < 0 || net.nTcpPort > 65535) {
            SetLastError(SIMNET_ERR_GENERAL);
            return false;
        }
        d.net = net;
        d.address = ip;
        // A port of 0 keeps the device's current port.
        if (net.nTcpPort > 0)
            d.port = net.nTcpPort;
        SimUpdateLanBlock(d);
        break;
    }
    case NETSDK_CFG_DECODER_CHANNELS: {
        // A channel below 0 replaces the whole block. Otherwise only that entry is copied, read
        // from the same offset in the caller's full-size block: for channel 2 that is
        // offsetof(stChannel) + 2 * sizeof(DECODER_CHANNEL_ENTRY).
        if (channel >= d.channels || channel >= DECODER_CHANNEL_MAX) {
            SetLastError(SIMNET_ERR_CHANNEL);
            return false;
        }
        DECODER_CHANNEL_CONFIG& decoder = DecoderOf(d);
        const auto* src = static_cast<const uint8_t*>(block);
        if (channel < 0) {
            std::memcpy(&decoder, src, sizeof(DECODER_CHANNEL_CONFIG));
        } else {
            const size_t offset = offsetof(DECODER_CHANNEL_CONFIG, stChannel) + sizeof(DECODER_CHANNEL_ENTRY) * size_t(channel);
            std::memcpy(&decoder.stChannel[channel], src + offset, sizeof(DECODER_CHANNEL_ENTRY));
        }
        break;
    }
    default:
        SetLastError(SIMNET_ERR_NOT_SUPPORTED);
        return false;
    }
    d.counters["ConfigWrites"] += 1;
    return true;
}

namespace {

// The configuration a decoder channel shows now: single mode its numbered
// configuration, multiple mode the enabled configuration its tour has
// stepped to. Null when there is none.
const REMOTE_CH_CFG* ShownConfiguration(const DECODER_CHANNEL_ENTRY& entry, int steps)
{
    // Count is clamped into 0..REMOTE_CH_CFG_MAX. In multiple mode, steps walks the enabled
    // configurations cyclically: 3 enabled with steps 4 gives the second one.
    const int count = std::max(0, std::min(int(entry.nCfgCount), int(REMOTE_CH_CFG_MAX)));
    if (entry.nLinkMode == DECODER_LINK_SINGLE) {
        if (entry.nCfgNumber < 0 || entry.nCfgNumber >= count)
            return nullptr;
        const REMOTE_CH_CFG& cfg = entry.stRemote[entry.nCfgNumber];
        return cfg.nEnable ? &cfg : nullptr;
    }
    std::vector<const REMOTE_CH_CFG*> enabled;
    for (int i = 0; i < count; ++i)
        if (entry.stRemote[i].nEnable)
            enabled.push_back(&entry.stRemote[i]);
    return enabled.empty() ? nullptr : enabled[size_t(steps) % enabled.size()];
}

}  // namespace

// Writes "off", "no source", "login failed" or "<key>:<n>", where n is the source channel plus 1;
// returns 0 when text is written and -1 on bad arguments or an unknown device or screen.
int CNetSdkSim::GetDecoderScreen(const char* device, int screen, char* text, int size)
{
    if (!text || size <= 0 || screen < 0)
        return -1;
    std::string shown;
    bool hasSource = false;
    std::string address, user, password, path;
    int port = 0, sourceChannel = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SimDevicePtr d = FindDeviceLocked(device);
        if (!d)
            return -1;
        // Mode 0 shows the single window's channel; mode 2 one screen per
        // channel of the mask, in channel order.
        int channel = -1;
        if (d->screen.nMode == 0) {
            if (screen == 0)
                channel = d->screen.byChannel;
        } else {
            // Screen n is the n-th set bit of the mask: with mask 0b1010, screen 0 is channel 1
            // and screen 1 is channel 3.
            int seen = 0;
            for (int ch = 0; ch < std::min(d->channels, int(DECODER_CHANNEL_MAX)); ++ch) {
                if (!(uint32_t(d->screen.nChannelMask) & (1u << ch)))
                    continue;
                if (seen++ == screen) {
                    channel = ch;
                    break;
                }
            }
        }
        // Also rejects a mode-0 byChannel beyond the decoder table.
        if (channel < 0 || channel >= DECODER_CHANNEL_MAX)
            return -1;
        const DECODER_CHANNEL_ENTRY& entry = DecoderOf(*d).stChannel[channel];
        if (!entry.nEnable) {
            shown = "off";
        } else if (const REMOTE_CH_CFG* cfg = ShownConfiguration(entry, d->decoderTourStep[channel])) {
            hasSource = true;
            address = SimBoundedText(cfg->szAddress, sizeof(cfg->szAddress));
            port = cfg->nPort;
            user = SimBoundedText(cfg->szUserName, sizeof(cfg->szUserName));
            password = SimBoundedText(cfg->szPassword, sizeof(cfg->szPassword));
            sourceChannel = cfg->nRemoteChannel;
        } else {
            shown = "no source";
        }
        path = SimDataFilePath(m_devicesPath, "OVX_NETSDK_SIM_DEVICES", "SimDevices.ini");
    }
    if (hasSource) {
        // The source is looked for among every device of the file, whichever
        // library copy serves it.
        std::vector<SimDevicePtr> all;
        int delay = 0;
        // Read outside m_mutex; the first device with the same address string and port decides the
        // answer.
        SimLoadDevices(path, -1, &all, &delay);
        shown = "no source";
        for (const SimDevicePtr& source : all) {
            if (source->address != address || source->port != port)
                continue;
            if (source->user != user || source->password != password)
                shown = "login failed";
            else if (sourceChannel >= 0 && sourceChannel < source->channels)
                shown = source->key + ":" + std::to_string(sourceChannel + 1);
            break;
        }
    }
    SimCopyText(text, size_t(size), shown);
    return 0;
}

// Advances every decoder channel's tour by one step; ShownConfiguration reduces the count modulo
// the enabled configurations.
int CNetSdkSim::StepDecoderTours(const char* device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SimDevicePtr d = FindDeviceLocked(device);
    if (!d)
        return -1;
    for (int& step : d->decoderTourStep)
        ++step;
    return 0;
}

// Only checks the log-in and channel; sets no error code and changes nothing.
bool CNetSdkSim::MakeKeyFrame(int loginHandle, int channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Login* login = FindLoginLocked(loginHandle);
    return login && channel >= 0 && channel < login->device->channels;
}

// The parameters are copied into p. answer is an input for SET_PRESET (the preset name) and an
// output for the GET commands. Only on success are the command and parameters recorded as the
// channel's last PTZ and PtzCommands counted.
bool CNetSdkSim::SendPtzCtrl(int loginHandle, int channel, int command, const PTZ_CONTROL_PARAM* param, void* answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Login* login = FindLoginLocked(loginHandle);
    if (!login) {
        SetLastError(SIMNET_ERR_INVALID_HANDLE);
        return false;
    }
    SimDevice& d = *login->device;
    if (channel < 0 || channel >= d.channels || !param) {
        SetLastError(SIMNET_ERR_CHANNEL);
        return false;
    }
    SimChannelState& c = d.chans[size_t(channel)];
    PTZ_CONTROL_PARAM p;
    std::memcpy(&p, param, sizeof(p));
    bool ok = true;
    switch (command) {
    case NETSDK_PTZ_GET_PRESETS: {
        if (!answer) {
            ok = false;
            break;
        }
        std::unique_ptr<PTZ_PRESET_BLOCK> block(new PTZ_PRESET_BLOCK());
        // Presets are held in a map ordered by number, so the answer lists them in ascending
        // order, capped at PTZ_PRESET_MAX.
        for (const auto& preset : c.presets) {
            if (block->nCount >= PTZ_PRESET_MAX)
                break;
            block->stPresets[block->nCount++] = preset.second;
        }
        SimAdjustPtzAnswer(command, block.get());
        std::memcpy(answer, block.get(), sizeof(PTZ_PRESET_BLOCK));
        break;
    }
    case NETSDK_PTZ_SET_PRESET: {
        const int number = p.nValue2;
        // Numbers 1..255; replacing a stored preset is allowed even when the table is full.
        if (number < 1 || number > 255 || (!c.presets.count(number) && c.presets.size() >= size_t(PTZ_PRESET_MAX))) {
            ok = false;
            break;
        }
        PTZ_PRESET_INFO preset{};
        if (answer)
            std::memcpy(&preset, answer, sizeof(preset));
        // Forces a terminator, whatever name the caller passed.
        preset.szName[sizeof(preset.szName) - 1] = 0;
        preset.byChannel = uint8_t(channel);
        preset.byPresetNo = uint8_t(number);
        c.presets[number] = preset;
        SimPtzPresetStored(d, channel, number);
        break;
    }
    // Fails when the preset was not stored, yet SimPtzPresetRemoved still runs and every tour of
    // the channel is cleared of that preset.
    case NETSDK_PTZ_DELETE_PRESET: {
        const int number = p.nValue2;
        ok = c.presets.erase(number) > 0;
        SimPtzPresetRemoved(d, channel, number);
        for (auto& tour : c.tours) {
            auto& points = tour.second;
            points.erase(std::remove_if(points.begin(), points.end(),
                                        [&](const PTZ_PRESET_INFO& pt) { return pt.byPresetNo == number; }),
                         points.end());
        }
        break;
    }
    case NETSDK_PTZ_GET_TOURS: {
        if (!answer) {
            ok = false;
            break;
        }
        std::unique_ptr<PTZ_TOUR_BLOCK> block(new PTZ_TOUR_BLOCK());
        for (const auto& tour : c.tours) {
            if (block->nCount >= PTZ_TOUR_MAX)
                break;
            PTZ_TOUR_INFO& info = block->stTours[block->nCount++];
            info.byTourNo = uint8_t(tour.first);
            for (const PTZ_PRESET_INFO& pt : tour.second) {
                if (info.byPointCount >= PTZ_TOUR_POINT_MAX)
                    break;
                info.stPoints[info.byPointCount++] = pt;
            }
        }
        SimAdjustPtzAnswer(command, block.get());
        std::memcpy(answer, block.get(), sizeof(PTZ_TOUR_BLOCK));
        break;
    }
    case NETSDK_PTZ_ADD_TOUR_POINT: {
        const int tour = p.nValue1, number = p.nValue2;
        // Tours 0..255 with points 1..255; a new tour needs a free tour slot and an existing one a
        // free point slot. The preset need not be stored, and its name is copied only when it is.
        if (tour < 0 || tour > 255 || number < 1 || number > 255
            || (!c.tours.count(tour) && c.tours.size() >= size_t(PTZ_TOUR_MAX))
            || (c.tours.count(tour) && c.tours[tour].size() >= size_t(PTZ_TOUR_POINT_MAX))) {
            ok = false;
            break;
        }
        PTZ_PRESET_INFO pt{};
        pt.byChannel = uint8_t(channel);
        // Parameters are narrowed to bytes: stay time from nValue5, byValue3 from nValue4 and
        // byValue4 from nValue3.
        pt.byStayTime = uint8_t(p.nValue5);
        pt.byPresetNo = uint8_t(number);
        pt.byValue3 = uint8_t(p.nValue4);
        pt.byValue4 = uint8_t(p.nValue3);
        auto known = c.presets.find(number);
        if (known != c.presets.end())
            std::memcpy(pt.szName, known->second.szName, sizeof(pt.szName));
        c.tours[tour].push_back(pt);
        break;
    }
    case NETSDK_PTZ_DELETE_TOUR_POINT: {
        auto tour = c.tours.find(p.nValue1);
        ok = false;
        if (tour != c.tours.end()) {
            auto& points = tour->second;
            // Removes only the first point carrying that preset number.
            auto pt = std::find_if(points.begin(), points.end(),
                                   [&](const PTZ_PRESET_INFO& x) { return x.byPresetNo == p.nValue2; });
            if (pt != points.end()) {
                points.erase(pt);
                ok = true;
            }
        }
        break;
    }
    case NETSDK_PTZ_CLEAR_TOUR:
        // Succeeds even when the tour does not exist.
        c.tours.erase(p.nValue1);
        break;
    default:
        // Direction, lens and function commands: the device moves.
        ok = SimPtzCommand(d, channel, command, p);
        break;
    }
    if (!ok) {
        SetLastError(SIMNET_ERR_GENERAL);
        return false;
    }
    c.lastPtzCommand = command;
    c.lastPtzParam = p;
    d.counters["PtzCommands"] += 1;
    return true;
}

// The search delay is capped by the time-out and slept without the lock. The count covers every
// LAN-visible device, while only the first SEARCH_DEVICE_MAX entries are written. An uninitialised
// engine returns false without setting an error code.
bool CNetSdkSim::SearchDevice(SEARCH_DEVICE_INFO* results, int* count, int timeoutMs)
{
    SimSearchSpan span;
    int delay = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_initialised || !results || !count)
            return false;
        delay = m_searchDelayMs;
    }
    if (timeoutMs > 0)
        delay = std::min(delay, timeoutMs);
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    std::lock_guard<std::mutex> lock(m_mutex);
    int found = 0;
    for (const SimDevicePtr& d : m_devices) {
        if (!d->lanVisible)
            continue;
        if (found < SEARCH_DEVICE_MAX) {
            SEARCH_DEVICE_INFO& r = results[found];
            std::memset(&r, 0, sizeof(r));
            SimCopyText(r.szDevName, sizeof(r.szDevName), d->name);
            SimCopyText(r.szAddress, sizeof(r.szAddress), SimIpText(d->address));
            SimCopyText(r.szUserName, sizeof(r.szUserName), d->user);
            SimCopyText(r.szPassword, sizeof(r.szPassword), d->password);
            // A lanPort of 0 or more is reported instead of the log-in port.
            r.nPort = d->lanPort >= 0 ? d->lanPort : d->port;
            SimCopyText(r.szMac, sizeof(r.szMac), d->mac);
            // Search results give the device type plus one.
            r.nDevType = d->type + 1;
            r.nVendor = m_vendor;
            r.stNet = d->lanNet;
        }
        ++found;
    }
    *count = found;
    return true;
}

// Unknown types are ignored. A null callback also clears the user pointer; the lock makes the call
// wait out a delivery in progress.
void CNetSdkSim::SetMessageCallback(int type, PFN_NETSDK_MESSAGE callback, void* user)
{
    const int slot = CallbackSlot(type);
    if (slot < 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_callbackMutex);
    m_callbacks[slot] = callback;
    m_callbackUsers[slot] = callback ? user : nullptr;
}

void CNetSdkSim::SynDeviceTime(int loginHandle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unknown or dropped handle is ignored silently.
    if (Login* login = FindLoginLocked(loginHandle)) {
        login->device->counters["TimeSyncs"] += 1;
        SimDeviceTimeSynced(*login->device);
    }
}

bool CNetSdkSim::IoControl(int loginHandle, int ioType, const void* block, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Login* login = FindLoginLocked(loginHandle);
    // Only alarm-output control with a block of exactly the parameter size is accepted; no error
    // code is set.
    if (!login || ioType != NETSDK_IO_ALARM_OUTPUT || !block || length != int(sizeof(ALARM_OUTPUT_PARAM)))
        return false;
    ALARM_OUTPUT_PARAM out;
    std::memcpy(&out, block, sizeof(out));
    SimDevice& d = *login->device;
    if (out.nOutput < 0 || out.nOutput >= d.alarmOut)
        return false;
    d.alarmOutputs[size_t(out.nOutput)] = out.byState ? 1 : 0;
    return true;
}

// Finds a LAN-visible device by MAC without regard to case; the first octet must be 127, a port of
// 0 keeps the current one, and -1 means no device matched or the values were refused.
int CNetSdkSim::SetConfigOverNet(const ZR_CONFIG_NET_COMMON* block, int length)
{
    if (!block || length != int(sizeof(ZR_CONFIG_NET_COMMON)))
        return -1;
    ZR_CONFIG_NET_COMMON net;
    std::memcpy(&net, block, sizeof(net));
    const std::string mac = SimBoundedText(net.szMac, sizeof(net.szMac));
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const SimDevicePtr& d : m_devices) {
        if (!d->lanVisible || !SimEqualNoCase(d->mac, mac))
            continue;
        if (net.byIP[0] != 127 || net.nTcpPort < 0 || net.nTcpPort > 65535)
            return -1;   // a simulated device stays on the loopback network
        char ip[20];
        std::snprintf(ip, sizeof(ip), "%u.%u.%u.%u", net.byIP[0], net.byIP[1], net.byIP[2], net.byIP[3]);
        d->address = ip;
        if (net.nTcpPort > 0)
            d->port = net.nTcpPort;
        d->lanNet = net;
        d->counters["ConfigWrites"] += 1;
        return 0;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Test controls
// ---------------------------------------------------------------------------

SimDevicePtr CNetSdkSim::DeviceOfLogin(int loginHandle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Login* login = FindLoginLocked(loginHandle);
    return login ? login->device : nullptr;
}

// Loads the device file on first use when no InitSDK or Reset has done so.
int CNetSdkSim::DeviceCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_devicesLoaded)
        LoadDevicesLocked();
    return int(m_devices.size());
}

int CNetSdkSim::SetDeviceState(const char* device, int state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SimDevicePtr d = FindDeviceLocked(device);
    // Accepts only states from SIM_DEVICE_ONLINE to SIM_DEVICE_BUSY; the state takes effect from
    // the next log-in.
    if (!d || state < SIM_DEVICE_ONLINE || state > SIM_DEVICE_BUSY)
        return -1;
    d->state = state;
    return 0;
}

// Log-ins are marked dead, not erased, so Logout still accepts them. Their workers end outside the
// lock, then one disconnect event per log-in is queued; the result is how many log-ins were
// dropped.
int CNetSdkSim::DropConnection(const char* device)
{
    std::vector<WorkerPtr> workers;
    std::vector<int> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SimDevicePtr d = FindDeviceLocked(device);
        if (!d)
            return -1;
        for (auto& l : m_logins) {
            if (l.second.device == d && !l.second.dead) {
                l.second.dead = true;
                dropped.push_back(l.first);
                WorkersOfLoginLocked(l.first, &workers);
            }
        }
    }
    EndWorkers(workers);
    for (int h : dropped) {
        Event e;
        e.type = NETSDK_MSG_DISCONNECT;
        e.handle = h;
        e.loginHandle = h;
        Enqueue(std::move(e));
    }
    return int(dropped.size());
}

// Caller holds m_mutex. Queues one event per live, non-configuration log-in of the device and
// returns how many were queued, 0 when nobody listens.
int CNetSdkSim::SendDeviceMessageLocked(const SimDevicePtr& device, int value, const std::vector<uint8_t>& data)
{
    int told = 0;
    for (const auto& l : m_logins) {
        if (l.second.device != device || l.second.dead || l.second.config)
            continue;
        Event e;
        e.type = NETSDK_MSG_DEVICE;
        e.handle = l.first;
        e.loginHandle = l.first;
        e.value = value;
        e.data = data;
        Enqueue(std::move(e));
        ++told;
    }
    return told;
}

int CNetSdkSim::SetAlarm(const char* device, int kind, int channel, bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SimDevicePtr d = FindDeviceLocked(device);
    return d ? SetAlarmLocked(d, kind, channel, on) : -1;
}

// The device keeps one state vector per kind, sized to its width, and each message carries the
// whole vector. Example: 4 channels with motion on at channel 2 sends [0,0,1,0]. Disk-full always
// uses slot 0; -1 marks a bad kind or channel.
int CNetSdkSim::SetAlarmLocked(const SimDevicePtr& d, int kind, int channel, bool on)
{
    const int width = MessageWidth(*d, kind);
    if (width <= 0)
        return -1;
    if (kind == NETSDK_DEVMSG_DISK_FULL)
        channel = 0;
    if (channel < 0 || channel >= width)
        return -1;
    std::vector<uint8_t>& states = d->alarmStates[kind];
    states.resize(size_t(width), 0);
    states[size_t(channel)] = on ? 1 : 0;
    return SendDeviceMessageLocked(d, kind, states);
}

int CNetSdkSim::SendDeviceMessage(const char* device, int value, const uint8_t* data, int length)
{
    // Checked before the lock; a null data pointer is allowed only for a zero length.
    if (length < 0 || length > kMaxMessageData || (length > 0 && !data))
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    SimDevicePtr d = FindDeviceLocked(device);
    if (!d)
        return -1;
    return SendDeviceMessageLocked(d, value, std::vector<uint8_t>(data, data + length));
}

// A channel below 0 matches every stream of the device. One stream message per stopped worker is
// queued with status as its value; the result is how many streams broke.
int CNetSdkSim::BreakStream(const char* device, int channel, int status)
{
    std::vector<WorkerPtr> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SimDevicePtr d = FindDeviceLocked(device);
        if (!d)
            return -1;
        for (auto& s : m_streams) {
            if (s.second->device == d && (channel < 0 || s.second->channel == channel))
                workers.push_back(s.second);
        }
    }
    // The handles stay in the table (Wbor_StopRealPlay still answers them);
    // only their threads end.
    StopWorkers(workers);
    for (const WorkerPtr& w : workers) {
        Event e;
        e.type = NETSDK_MSG_REALPLAY;
        e.handle = w->handle;
        e.value = status;
        e.loginHandle = w->loginHandle;
        e.liveHandle = w->handle;
        Enqueue(std::move(e));
    }
    return int(workers.size());
}

// Failures queue first-in, first-out per entry-point name, matched exactly; an empty name is
// refused.
int CNetSdkSim::FailNextCall(const char* entryPoint, int code)
{
    const std::string name = SimBoundedText(entryPoint);
    if (name.empty())
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures[name].push_back(code);
    return 0;
}

// Clamped into 0..60000 ms; "*" or an empty name sets the default for entry points with no latency
// of their own.
int CNetSdkSim::SetLatency(const char* entryPoint, int milliseconds)
{
    const int ms = std::max(0, std::min(milliseconds, kMaxLatencyMs));
    const std::string name = SimBoundedText(entryPoint);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (name.empty() || name == "*")
        m_latencyAll = ms;
    else
        m_latency[name] = ms;
    return 0;
}

int CNetSdkSim::HoldStreamStart(const char* device, int hold)
{
    return SetHold(HOLD_STREAM_START, device, hold);
}

int CNetSdkSim::HoldStreamStop(const char* device, int hold)
{
    return SetHold(HOLD_STREAM_STOP, device, hold);
}

int CNetSdkSim::HoldRecordSearch(const char* device, int hold)
{
    return SetHold(HOLD_RECORD_SEARCH, device, hold);
}

// One-shot: the next log-in, stream or talk takes this number if it is free; 0 clears it.
int CNetSdkSim::SetNextHandle(int handle)
{
    if (handle < 0)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextHandle = handle;
    return 0;
}

// 0 when no stream was ever started on that channel; -1 for an unknown device or channel.
int CNetSdkSim::LastStreamHandle(const char* device, int channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SimDevicePtr d = FindDeviceLocked(device);
    if (!d || channel < 0 || channel >= d->channels)
        return -1;
    const auto it = m_lastStreams.find({ d->key, channel });
    return it == m_lastStreams.end() ? 0 : it->second;
}

// Holds are kept per device key and kind; notifying lets waiting calls see a lifted hold at once.
int CNetSdkSim::SetHold(HoldKind kind, const char* device, int hold)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SimDevicePtr d = FindDeviceLocked(device);
    if (!d)
        return -1;
    if (hold)
        m_held[kind].insert(d->key);
    else
        m_held[kind].erase(d->key);
    m_heldWake.notify_all();
    return 0;
}

// A held device answers once the hold is lifted (or after at most 60 s).
void CNetSdkSim::WaitWhileHeldLocked(HoldKind kind, int loginHandle, std::unique_lock<std::mutex>& lock)
{
    Login* login = FindLoginLocked(loginHandle);
    if (!login || !m_held[kind].count(login->device->key))
        return;
    const std::string key = login->device->key;
    ++m_heldWaiting[kind];
    m_heldWake.wait_for(lock, std::chrono::seconds(60), [&] { return m_held[kind].count(key) == 0; });
    --m_heldWaiting[kind];
}

void CNetSdkSim::WaitWhileSearchHeld(int loginHandle)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitWhileHeldLocked(HOLD_RECORD_SEARCH, loginHandle, lock);
}

// Threads, Held*, Logins, LiveStreams and Talks are computed at call time; Logins skips dead
// log-ins. Every other name reads the counter map, with 0 for a name never counted.
long long CNetSdkSim::GetCounter(const char* name)
{
    const std::string n = SimBoundedText(name);
    if (n == "Threads")
        return m_threads.load();
    if (n == "HeldStreamStarts" || n == "HeldStreamStops" || n == "HeldRecordSearches") {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_heldWaiting[n == "HeldStreamStarts" ? HOLD_STREAM_START
                             : n == "HeldStreamStops" ? HOLD_STREAM_STOP
                                                      : HOLD_RECORD_SEARCH];
    }
    if (n == "Logins" || n == "LiveStreams" || n == "Talks") {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (n == "LiveStreams")
            return (long long)m_streams.size();
        if (n == "Talks")
            return (long long)m_talks.size();
        long long live = 0;
        for (const auto& l : m_logins)
            live += l.second.dead ? 0 : 1;
        return live;
    }
    std::lock_guard<std::mutex> lock(m_counterMutex);
    auto it = m_counters.find(n);
    return it == m_counters.end() ? 0 : it->second;
}

// Clears the global counters and every device's counters, each under its own mutex.
void CNetSdkSim::ResetCounters()
{
    {
        std::lock_guard<std::mutex> lock(m_counterMutex);
        m_counters.clear();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const SimDevicePtr& d : m_devices)
        d->counters.clear();
}

// Logins and LiveStreams are computed at call time; -1 means an unknown device.
long long CNetSdkSim::GetDeviceCounter(const char* device, const char* name)
{
    const std::string n = SimBoundedText(name);
    std::lock_guard<std::mutex> lock(m_mutex);
    SimDevicePtr d = FindDeviceLocked(device);
    if (!d)
        return -1;
    if (n == "Logins")
        return CountLoginsLocked(d.get());
    if (n == "LiveStreams")
        return CountStreamsLocked(d.get());
    auto it = d->counters.find(n);
    return it == d->counters.end() ? 0 : it->second;
}

// size must equal the structure's size exactly, or -1 is returned and nothing is copied; unlike
// GetDevConfig this also answers the network block.
int CNetSdkSim::GetDeviceConfig(const char* device, int command, int channel, void* out, int size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SimDevicePtr d = FindDeviceLocked(device);
    if (!d || !out)
        return -1;
    auto give = [&](const void* src, size_t n) {
        if (size != int(n))
            return -1;
        std::memcpy(out, src, n);
        return 0;
    };
    const bool channelOk = channel >= 0 && channel < d->channels;
    switch (command) {
    case NETSDK_CFG_CHANNEL_NAME:
        return give(&d->names, sizeof(d->names));
    case NETSDK_CFG_TALK_FORMATS: {
        const TALK_AUDIO_FORMAT_LIST list = TalkFormatList(*d);
        return give(&list, sizeof(list));
    }
    case NETSDK_CFG_SCREEN_DIVISION:
        return give(&d->screen, sizeof(d->screen));
    case NETSDK_CFG_CHANNEL_DECODE:
        return channelOk ? give(&d->chans[size_t(channel)].decode, sizeof(CHANNEL_DECODE_CONFIG)) : -1;
    case NETSDK_CFG_CHANNEL_SOURCE:
        return channelOk ? give(&d->chans[size_t(channel)].source, sizeof(CHANNEL_SOURCE_CONFIG)) : -1;
    case NETSDK_CFG_NETWORK:
        return give(&d->net, sizeof(d->net));
    case NETSDK_CFG_DECODER_CHANNELS:
        return give(&DecoderOf(*d), sizeof(DECODER_CHANNEL_CONFIG));
    default:
        return -1;
    }
}

// -1 until a PTZ command succeeds on that channel, since only successful commands are recorded.
int CNetSdkSim::GetLastPtz(const char* device, int channel, int* command, PTZ_CONTROL_PARAM* param)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SimDevicePtr d = FindDeviceLocked(device);
    if (!d || channel < 0 || channel >= d->channels)
        return -1;
    const SimChannelState& c = d->chans[size_t(channel)];
    if (c.lastPtzCommand < 0)
        return -1;
    if (command)
        *command = c.lastPtzCommand;
    if (param)
        *param = c.lastPtzParam;
    return 0;
}

// Returns the output's last state, 0 or 1, or -1 for an unknown device or output.
int CNetSdkSim::GetAlarmOutput(const char* device, int output)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SimDevicePtr d = FindDeviceLocked(device);
    if (!d || output < 0 || output >= d->alarmOut)
        return -1;
    return d->alarmOutputs[size_t(output)];
}

// Copies at most size bytes but returns the full frame length, so a call with size 0 asks only for
// the length.
int CNetSdkSim::GetLastTalkFrame(const char* device, void* out, int size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SimDevicePtr d = FindDeviceLocked(device);
    if (!d || size < 0 || (size > 0 && !out))
        return -1;
    const size_t n = std::min(d->lastTalkFrame.size(), size_t(size));
    if (n)
        std::memcpy(out, d->lastTalkFrame.data(), n);
    return int(d->lastTalkFrame.size());
}

// Reports the device's current address and port, including changes made by network configuration.
int CNetSdkSim::GetDeviceAddress(const char* device, char* address, int size, int* port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SimDevicePtr d = FindDeviceLocked(device);
    if (!d)
        return -1;
    if (address && size > 0)
        SimCopyText(address, size_t(size), d->address);
    if (port)
        *port = d->port;
    return 0;
}
