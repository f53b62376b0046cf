/*
 * Plays a stream of container packets on a numbered port. Input appends bytes to a bounded buffer.
 * Each stream's decoding thread (Run) finds packets there, paces them by time stamp, consumes
 * audio, and turns video into an I420 picture for the decode callback. Run holds m_mutex except
 * while painting or calling back. m_picture guards the last shown picture, m_deliver is held
 * around every callback so other threads can wait one out, and m_record guards the recording file.
 * A PlayPort owns at most one stream through a shared_ptr, and a fixed table holds every port.
 */
#include "platform/standins/playsdk_sim/SimPlayPort.h"

#include "platform/standins/common/SimThreads.h"

#include "platform/standins/playsdk_sim/SimPictureFile.h"
#include "platform/standins/playsdk_sim/SimTestPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>
#include <optional>

namespace playsim {

namespace {

// This is the longest any wait in Run lasts, including a wait for a packet not yet due, so a
// missed wake delays the loop by at most 200 ms.
constexpr auto kIdleWait = std::chrono::milliseconds(200);
// A picture this late is shown at once and the pace starts again from it.
// Real-time play first passes over every older picture that is due, so a
// stream that stalled or a decoder that fell behind is neither replayed in
// fast motion nor left to lag.
constexpr auto kLateLimit = std::chrono::milliseconds(500);
// A time stamp this far ahead of the pace is a jump in the stream, not a wait.
constexpr auto kJumpLimit = std::chrono::seconds(2);
// m_speed stays in -4..4. DueTime scales stamp offsets by 2^-speed, so speed 4 divides them by 16
// (16 times faster) and -4 multiplies them by 16.
constexpr int kSpeedSteps = 4;      // PlayFast/PlaySlow: 1/16 .. 16 times the pace

// The magic in little-endian byte order, as it appears in the buffer; PeekPacket searches for
// these four bytes.
const uint8_t kMagicBytes[4] = {
    uint8_t(SIM_STREAM_MAGIC & 0xFFu), uint8_t((SIM_STREAM_MAGIC >> 8) & 0xFFu),
    uint8_t((SIM_STREAM_MAGIC >> 16) & 0xFFu), uint8_t((SIM_STREAM_MAGIC >> 24) & 0xFFu)};

// On these two ports, SkipBytes counts bytes found outside any packet as played audio instead of
// dropping them.
bool IsTalkPort(int32_t port)
{
    return port == PLAY_TALK_PORT_AUDIO || port == PLAY_TALK_PORT_PCM;
}

} // namespace

// ---------------------------------------------------------------------------
// PlayStream
// ---------------------------------------------------------------------------

PlayStream::PlayStream(PlayPort& port, size_t capacity, int32_t streamMode, PLAY_DECODE_FRAME_CB decode, void* user)
    : m_port(port), m_portNumber(port.Number()), m_capacity(capacity), m_decode(decode), m_user(user),
      m_talkPort(IsTalkPort(m_portNumber)), m_streamMode(streamMode)
{
}

PlayStream::~PlayStream()
{
    // Joins the decoding thread and closes any recording before the members go away. A second
    // Shutdown finds nothing to join or close.
    Shutdown();
}

void PlayStream::Start()
{
    // PlayPort::Open calls this under its own mutex, before the stream is published, so no other
    // thread sees a stream without its thread.
    m_thread = std::thread([this] { Run(); });
    m_threadId = m_thread.get_id();
}

void PlayStream::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Setting m_quit under m_mutex ends Run's loop, and it makes DeliverPicture and
        // DeliverError return without calling back.
        m_quit = true;
        m_playing = false;
    }
    m_wake.notify_all();
    // The join happens without m_mutex, because Run needs it to notice m_quit.
    if (m_thread.joinable())
        m_thread.join();
    StopRecord();
}

void PlayStream::WaitForCallbacks()
{
    // Taking m_deliver once returns after any callback in progress has finished. Both delivery
    // functions recheck state under m_mutex after taking m_deliver, so a change made before this
    // call is seen by every later callback.
    std::lock_guard<std::mutex> wait(m_deliver);
}

bool PlayStream::Input(const uint8_t* data, int32_t length, int32_t dataType)
{
    if (!data || length <= 0)
        return false;
    const size_t n = static_cast<size_t>(length);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_quit)
            return false;
        // The unread bytes are never more than m_capacity, because only Input adds bytes and only
        // after this check. For example, with capacity 1000 and 900 unread bytes, an input of 200
        // is refused and counted.
        const size_t used = m_buffer.size() - m_read;
        if (n > m_capacity - used) {
            ++m_inputRefused;
            return false;
        }
        // The consumed prefix is erased only once it is at least half the buffer, so each byte is
        // moved a bounded number of times.
        if (m_read > 0 && m_read * 2 >= m_buffer.size()) {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_read));
            m_read = 0;
        }
        m_buffer.insert(m_buffer.end(), data, data + n);
        m_bytesInput += n;
        m_lastDataType = dataType;
    }
    m_wake.notify_all();
    // Only accepted input is recorded. The write happens outside m_mutex, so a slow disk does not
    // hold up decoding.
    std::lock_guard<std::mutex> record(m_record);
    if (m_recordFile && std::fwrite(data, 1, n, m_recordFile) != n) {
        // A full disk ends the recording rather than leaving a file with holes.
        std::fclose(m_recordFile);
        m_recordFile = nullptr;
    }
    return true;
}

bool PlayStream::StartPlay()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_quit)
            return false;
        // A call while already playing changes nothing, so it neither cancels a pause nor loses
        // pending frame steps.
        if (!m_playing) {
            m_playing = true;
            m_paused = false;
            m_stepFrames = 0;
            // Dropping the base lets the pace start again from the next packet instead of treating
            // the stopped time as lateness.
            m_haveBase = false;
        }
    }
    m_wake.notify_all();
    return true;
}

bool PlayStream::StopPlay()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_playing = false;
        m_paused = false;
        m_stepFrames = 0;
        m_haveBase = false;
        m_refresh = false;
    }
    m_wake.notify_all();
    // From the decoding thread's own callback this waits for nothing, since that thread already
    // holds m_deliver. Otherwise, once this returns no decode callback runs, because
    // DeliverPicture checks m_playing.
    if (!OnDecodingThread())
        WaitForCallbacks();
    return true;
}

bool PlayStream::Pause(bool pause)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_playing)
            return false;
        m_paused = pause;
        m_stepFrames = 0;
        // The wall-clock time spent paused must not make the next packet count as late, so the
        // pace is rebased.
        m_haveBase = false;
    }
    m_wake.notify_all();
    return true;
}

bool PlayStream::StepForward()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_playing)
            return false;
        m_paused = true;
        // Each call adds one frame. Run then shows that many pictures regardless of their stamps
        // (audio packets in between are consumed without counting) and idles again.
        ++m_stepFrames;
    }
    m_wake.notify_all();
    return true;
}

bool PlayStream::ChangeSpeed(int delta)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int speed = m_speed + delta;
        if (speed < -kSpeedSteps || speed > kSpeedSteps)
            return false;
        m_speed = speed;
        // Stamps already paced at the old speed are not rescaled; the next packet becomes the new
        // base.
        m_haveBase = false;
    }
    m_wake.notify_all();
    return true;
}

void PlayStream::KeepEveryPicture(bool keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // When set, Run never uses SkipToNewestDue, so late pictures are all shown instead of passed
    // over.
    m_keepEveryPicture = keep;
}

bool PlayStream::SetStreamMode(int32_t mode)
{
    if (mode != PLAY_STREAM_REALTIME && mode != PLAY_STREAM_FILE)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // In file mode Run does not pace packets by their stamps at all.
    m_streamMode = mode;
    return true;
}

bool PlayStream::SetDisplayBuf(int32_t frames)
{
    if (frames < 1 || frames > 50)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_displayBuf = frames;
    return true;
}

void PlayStream::SetSound(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // With sound off, audio packets are still consumed, but m_audioBytesPlayed does not grow.
    m_sound = on;
}

bool PlayStream::SetVolume(int32_t volume)
{
    if (volume < PLAY_VOLUME_MIN || volume > PLAY_VOLUME_MAX)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_volume = volume;
    return true;
}

int32_t PlayStream::Volume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volume;
}

bool PlayStream::SetColor(int32_t brightness, int32_t contrast, int32_t saturation, int32_t hue)
{
    const int32_t values[4] = {brightness, contrast, saturation, hue};
    for (int32_t v : values)
        if (v < PLAY_COLOR_MIN || v > PLAY_COLOR_MAX)
            return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::copy(values, values + 4, m_colour);
    return true;
}

void PlayStream::GetColor(int32_t* brightness, int32_t* contrast, int32_t* saturation, int32_t* hue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    *brightness = m_colour[0];
    *contrast = m_colour[1];
    *saturation = m_colour[2];
    *hue = m_colour[3];
}

int32_t PlayStream::BufferValue(int32_t kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (kind) {
    case PLAY_BUF_VIDEO_SOURCE:
    case PLAY_BUF_AUDIO_SOURCE:
        // Both source kinds report the unread byte count of the same single buffer, capped so it
        // fits an int32_t.
        return static_cast<int32_t>(std::min<size_t>(m_buffer.size() - m_read, INT32_MAX));
    default:
        // Pictures and audio are handed on as soon as they are decoded:
        // nothing waits after the source buffer.
        return 0;
    }
}

void PlayStream::ClearBufferLocked()
{
    // The caller holds m_mutex. Any partial packet at the front is dropped too, and the pace is
    // rebased because the next data need not follow in time.
    m_buffer.clear();
    m_read = 0;
    m_haveBase = false;
}

bool PlayStream::ResetBuffer(int32_t kind)
{
    switch (kind) {
    case PLAY_BUF_VIDEO_SOURCE:
    case PLAY_BUF_AUDIO_SOURCE: {
        std::lock_guard<std::mutex> lock(m_mutex);
        ClearBufferLocked();
        return true;
    }
    // These succeed with nothing to clear, in line with BufferValue reporting 0 for them.
    case PLAY_BUF_VIDEO_RENDER:
    case PLAY_BUF_AUDIO_RENDER:
        return true;
    default:
        return false;
    }
}

bool PlayStream::Refresh()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_playing)
            return false;
        // Run delivers the last shown picture once more without consuming a packet. StopPlay drops
        // a refresh that is still pending.
        m_refresh = true;
    }
    m_wake.notify_all();
    return true;
}

bool PlayStream::PlayedTime(int32_t fields[6])
{
    uint64_t stamp = 0;
    {
        std::lock_guard<std::mutex> lock(m_picture);
        if (!m_haveShown)
            return false;
        stamp = m_shownStamp;
    }
    // The stamp is taken as milliseconds since the epoch and converted to local calendar time; the
    // month is stored as 1..12.
    const time_t seconds = static_cast<time_t>(stamp / 1000);
    struct tm local;
    if (!localtime_r(&seconds, &local))
        return false;
    fields[0] = local.tm_year + 1900;
    fields[1] = local.tm_mon + 1;
    fields[2] = local.tm_mday;
    fields[3] = local.tm_hour;
    fields[4] = local.tm_min;
    fields[5] = local.tm_sec;
    return true;
}

bool PlayStream::CatchPic(const std::string& path, bool jpeg)
{
    std::vector<uint8_t> copy;
    int32_t width = 0;
    int32_t height = 0;
    {
        std::lock_guard<std::mutex> lock(m_picture);
        if (!m_haveShown)
            return false;
        // The copy is made under m_picture and the picture is encoded and written after the lock
        // is released, so a slow file write does not hold up the decoding thread.
        copy = m_shown;
        width = m_shownWidth;
        height = m_shownHeight;
    }
    return WritePictureFile(path, copy.data(), width, height, jpeg);
}

bool PlayStream::StartRecord(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_record);
    // Only one recording at a time. It receives raw input bytes from the next Input on, not data
    // already buffered.
    if (m_recordFile)
        return false;
    m_recordFile = std::fopen(path.c_str(), "wb");
    return m_recordFile != nullptr;
}

bool PlayStream::StopRecord()
{
    std::lock_guard<std::mutex> lock(m_record);
    if (!m_recordFile)
        return false;
    const bool closed = std::fclose(m_recordFile) == 0;
    m_recordFile = nullptr;
    return closed;
}

bool PlayStream::RaiseDecodeError(int32_t code)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_quit)
            return false;
        // Errors are queued and delivered in order by Run, ahead of any picture and even while
        // paused or stopped, since Run checks the queue before the playing state.
        m_errors.push_back(code);
    }
    m_wake.notify_all();
    return true;
}

void PlayStream::FillState(PLAYSIM_PORT_STATE* state)
{
    {
        // The three locks are taken one after the other, so each group of fields is consistent
        // within itself, but not necessarily with the other groups.
        std::lock_guard<std::mutex> lock(m_mutex);
        state->open = 1;
        state->playing = m_playing ? 1 : 0;
        state->paused = m_paused ? 1 : 0;
        state->sound = m_sound ? 1 : 0;
        state->volume = m_volume;
        state->brightness = m_colour[0];
        state->contrast = m_colour[1];
        state->saturation = m_colour[2];
        state->hue = m_colour[3];
        state->streamMode = m_streamMode;
        state->displayBuf = m_displayBuf;
        state->speed = m_speed;
        state->lastDataType = m_lastDataType;
        state->picturesDelivered = m_picturesDelivered;
        state->inputRefused = m_inputRefused;
        state->picturesPassedOver = m_picturesPassedOver;
        state->idleWaits = m_idleWaits;
        state->bytesInput = m_bytesInput;
        state->bytesSkipped = m_bytesSkipped;
        state->audioBytesPlayed = m_audioBytesPlayed;
    }
    {
        std::lock_guard<std::mutex> lock(m_picture);
        state->lastWidth = m_shownWidth;
        state->lastHeight = m_shownHeight;
        state->lastFrameNumber = m_shownNumber;
    }
    std::lock_guard<std::mutex> lock(m_record);
    state->recording = m_recordFile ? 1 : 0;
}

void PlayStream::SkipBytes(size_t count)
{
    // Bytes outside the container are device audio on a talk port (a device
    // may send its talk audio bare); on a stream port they are dropped.
    if (m_talkPort) {
        // The caller holds m_mutex, which guards m_sound and the counters.
        if (m_sound)
            m_audioBytesPlayed += count;
    } else {
        m_bytesSkipped += count;
    }
    m_read += count;
}

bool PlayStream::PeekPacket(SIM_STREAM_HEADER* header)
{
    // Returns true only when a whole valid packet is at the front. False means more input is
    // needed; bytes that cannot start a packet are skipped on the way.
    for (;;) {
        const size_t available = m_buffer.size() - m_read;
        const uint8_t* begin = m_buffer.data() + m_read;
        const uint8_t* end = begin + available;
        if (available < sizeof(kMagicBytes))
            return false;
        const uint8_t* magic = std::search(begin, end, kMagicBytes, kMagicBytes + sizeof(kMagicBytes));
        if (magic == end) {
            // Keep the tail only when it is the start of a magic.
            size_t keep = sizeof(kMagicBytes) - 1;
            while (keep > 0 && std::memcmp(end - keep, kMagicBytes, keep) != 0)
                --keep;
            SkipBytes(available - keep);
            return false;
        }
        if (magic != begin) {
            SkipBytes(static_cast<size_t>(magic - begin));
            continue;
        }
        if (available < sizeof(SIM_STREAM_HEADER))
            return false;
        std::memcpy(header, begin, sizeof(SIM_STREAM_HEADER));
        // A body larger than the capacity minus the header could never be buffered whole, and
        // waiting for it would stall the stream forever.
        const bool fits = header->bodyLength <= m_capacity - std::min(m_capacity, sizeof(SIM_STREAM_HEADER));
        if (!SimHeaderIsValid(*header) || !fits) {
            // Not a packet (or one that could never fit the buffer): look for
            // the next magic after this one.
            SkipBytes(1);
            continue;
        }
        return available >= sizeof(SIM_STREAM_HEADER) + header->bodyLength;
    }
}

PlayStream::Clock::time_point PlayStream::DueTime(uint64_t timeStamp, Clock::time_point now)
{
    // A stamp that goes back before the base also rebases, and the packet is shown at once.
    if (!m_haveBase || timeStamp < m_baseStamp) {
        m_haveBase = true;
        m_baseWall = now;
        m_baseStamp = timeStamp;
        return now;
    }
    // For example, at speed 1 a stamp 400 ms after the base is due 200 ms after the base's wall
    // time.
    const double scale = std::ldexp(1.0, -m_speed);
    const auto offset = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(static_cast<double>(timeStamp - m_baseStamp) * scale));
    const Clock::time_point due = m_baseWall + offset;
    // More than 500 ms late or more than 2 s ahead both rebase on this packet and show it now.
    if (due + kLateLimit < now || due > now + kJumpLimit) {
        m_baseWall = now;
        m_baseStamp = timeStamp;
        return now;
    }
    return due;
}

bool PlayStream::IsDue(uint64_t timeStamp, Clock::time_point now) const
{
    // Unlike DueTime, this never rebases. Without a base nothing counts as due.
    if (!m_haveBase || timeStamp < m_baseStamp)
        return false;
    const double scale = std::ldexp(1.0, -m_speed);
    const auto offset = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(static_cast<double>(timeStamp - m_baseStamp) * scale));
    return m_baseWall + offset <= now;
}

// Under m_mutex, with a complete video packet at the front: moves the front
// to the newest whole picture already due, passing over the pictures (and
// the audio) before it. True when it moved.
bool PlayStream::SkipToNewestDue(Clock::time_point now)
{
    // The scan walks complete valid packets from the front. It stops at the first incomplete or
    // invalid packet, or at the first picture after the front that is not yet due. The front
    // picture itself is not tested, because Run has already found it due. For example, with
    // picture A (due), audio, B (due), C (not due), the front moves to B, A counts as passed over,
    // and the audio before B counts as played when sound is on.
    size_t at = m_read;
    size_t newest = m_read;
    uint32_t pictures = 0;           // pictures in [m_read, at)
    uint32_t passedOver = 0;
    uint64_t audioBytes = 0;         // audio in [m_read, at)
    uint64_t audioPassedOver = 0;
    for (;;) {
        SIM_STREAM_HEADER header;
        const size_t available = m_buffer.size() - at;
        if (available < sizeof header)
            break;
        std::memcpy(&header, m_buffer.data() + at, sizeof header);
        if (!SimHeaderIsValid(header) || header.bodyLength > available - sizeof header)
            break;
        if (header.kind == SIM_KIND_AUDIO) {
            audioBytes += header.bodyLength;
        } else {
            if (at != m_read) {
                if (!IsDue(header.timeStampMs, now))
                    break;
                newest = at;
                passedOver = pictures;
                audioPassedOver = audioBytes;
            }
            ++pictures;
        }
        at += sizeof header + header.bodyLength;
    }
    if (newest == m_read)
        return false;
    m_read = newest;
    m_picturesPassedOver += passedOver;
    if (m_sound)
        m_audioBytesPlayed += audioPassedOver;
    return true;
}

void PlayStream::Run()
{
    SimNameThisThread("SimPlayDecode");
    std::unique_lock<std::mutex> lock(m_mutex);
    // Each pass does one thing, in priority order: a queued error, a refresh, idling, then the
    // front packet.
    while (!m_quit) {
        if (!m_errors.empty()) {
            const int32_t code = m_errors.front();
            m_errors.pop_front();
            lock.unlock();
            DeliverError(code);
            lock.lock();
            continue;
        }
        if (m_refresh) {
            m_refresh = false;
            lock.unlock();
            DeliverPicture();
            lock.lock();
            continue;
        }
        const bool stepping = m_paused && m_stepFrames > 0;
        if (!m_playing || (m_paused && !stepping)) {
            ++m_idleWaits;
            m_wake.wait_for(lock, kIdleWait);
            continue;
        }
        SIM_STREAM_HEADER header;
        if (!PeekPacket(&header)) {
            ++m_idleWaits;
            m_wake.wait_for(lock, kIdleWait);
            continue;
        }
        // A recorded stream (file mode) is paced by its source, which plays
        // it at the speed asked of the device; a live stream by its stamps.
        if (!stepping && m_streamMode == PLAY_STREAM_REALTIME) {
            const Clock::time_point now = Clock::now();
            // Pictures are skipped only for a video front packet that is already due, and then the
            // header is reread for the new front.
            if (!m_keepEveryPicture && header.kind != SIM_KIND_AUDIO && IsDue(header.timeStampMs, now)
                && SkipToNewestDue(now))
                std::memcpy(&header, m_buffer.data() + m_read, sizeof header);
            const Clock::time_point due = DueTime(header.timeStampMs, now);
            if (due > now) {
                // The wait is capped at kIdleWait and ends early on any notify, so new input,
                // errors or state changes are seen in time.
                m_wake.wait_until(lock, std::min(due, now + kIdleWait));
                continue;
            }
        }
        // body points into m_buffer, which Input may reallocate once m_mutex is released. That is
        // why raw pictures are copied and the OSD block is parsed while the lock is still held.
        const uint8_t* body = m_buffer.data() + m_read + sizeof(SIM_STREAM_HEADER);
        const size_t total = sizeof(SIM_STREAM_HEADER) + header.bodyLength;
        if (header.kind == SIM_KIND_AUDIO) {
            if (m_sound)
                m_audioBytesPlayed += header.bodyLength;
            m_read += total;
            continue;
        }
        if (header.kind == SIM_KIND_RAW_I420) {
            m_work.assign(body, body + header.bodyLength);
            // The raw picture overwrites whatever SimTestPictureFill left in this buffer, so the
            // painting record that travels with it is marked invalid.
            m_workPainted.valid = false;
        }
        SIM_OSD_BLOCK osd;
        const bool hasOsd = header.kind == SIM_KIND_VIDEO && SimOsdOfBody(body, header.bodyLength, &osd);
        // The packet is consumed before unlocking. From here on, only copies (header, osd, m_work)
        // are used.
        m_read += total;
        if (stepping)
            --m_stepFrames;
        lock.unlock();

        if (header.kind == SIM_KIND_VIDEO) {
            const size_t size = SimI420Size(header.width, header.height);
            m_work.resize(size);
            simpic::SimTestPictureFill(header, hasOsd ? &osd : nullptr, m_work.data(), size, &m_workPainted);
        }
        {
            std::lock_guard<std::mutex> picture(m_picture);
            // Swapping under m_picture lets CatchPic and PlayedTime see only whole pictures.
            // m_work then holds the previous buffer, with its painting record, for reuse.
            m_shown.swap(m_work);
            std::swap(m_shownPainted, m_workPainted);
            m_shownWidth = static_cast<int32_t>(header.width);
            m_shownHeight = static_cast<int32_t>(header.height);
            m_shownNumber = header.frameNumber;
            m_shownStamp = header.timeStampMs;
            m_haveShown = true;
        }
        DeliverPicture();
        lock.lock();
    }
}

void PlayStream::DeliverPicture()
{
    // The last picture is written by this (the decoding) thread only, so it
    // is read here without m_picture.
    std::lock_guard<std::mutex> deliver(m_deliver);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_playing || m_quit || !m_haveShown || !m_decode)
            return;
        ++m_picturesDelivered;
    }
    const int32_t length = static_cast<int32_t>(SimI420Size(uint32_t(m_shownWidth), uint32_t(m_shownHeight)));
    m_decode(m_portNumber, m_shown.data(), length, m_shownWidth, m_shownHeight, PLAY_FRAME_I420,
             static_cast<int32_t>(m_shownNumber), m_user);
}

void PlayStream::DeliverError(int32_t code)
{
    std::lock_guard<std::mutex> deliver(m_deliver);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_quit)
            return;
    }
    PLAY_DECODE_ERROR_CB callback = nullptr;
    void* user = nullptr;
    // The callback is read from the port at each delivery, so a new SetErrorCallback applies to
    // the next error.
    m_port.ErrorCallback(&callback, &user);
    if (callback)
        callback(m_portNumber, code, user);
}

// ---------------------------------------------------------------------------
// PlayPort
// ---------------------------------------------------------------------------

std::shared_ptr<PlayStream> PlayPort::Stream()
{
    // Returns a shared copy, so the caller can use the stream outside the port mutex and it stays
    // alive even if Close runs at the same time.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stream;
}

bool PlayPort::Open(size_t capacity, int32_t streamMode, PLAY_DECODE_FRAME_CB decode, void* user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // One stream per port: a second Open fails until Close.
    if (m_stream)
        return false;
    auto stream = std::make_shared<PlayStream>(*this, capacity, streamMode, decode, user);
    stream->Start();
    m_stream = std::move(stream);
    return true;
}

bool PlayPort::Close()
{
    std::shared_ptr<PlayStream> stream;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Refused on the decoding thread, because Shutdown would then join itself.
        if (!m_stream || m_stream->OnDecodingThread())
            return false;
        stream.swap(m_stream);
    }
    // Shutdown runs without the port mutex, so the decoding thread can still take it in
    // ErrorCallback while being joined.
    stream->Shutdown();
    return true;
}

bool PlayPort::StartPlay()
{
    const std::shared_ptr<PlayStream> stream = Stream();
    return stream && stream->StartPlay();
}

bool PlayPort::StopPlay()
{
    const std::shared_ptr<PlayStream> stream = Stream();
    return stream && stream->StopPlay();
}

bool PlayPort::SetErrorCallback(PLAY_DECODE_ERROR_CB callback, void* user)
{
    std::shared_ptr<PlayStream> stream;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errorCallback = callback;
        m_errorUser = user;
        stream = m_stream;
    }
    // Once this returns, the old callback is no longer running, except when called from that
    // callback itself.
    if (stream && !stream->OnDecodingThread())
        stream->WaitForCallbacks();
    return true;
}

void PlayPort::ErrorCallback(PLAY_DECODE_ERROR_CB* callback, void** user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    *callback = m_errorCallback;
    *user = m_errorUser;
}

bool PlayPort::SetDecodeMode(int32_t mode)
{
    if (mode < 0 || mode > 2)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_decodeMode = mode;
    return true;
}

void PlayPort::SetDecodeKey(const char* key, size_t maxLength)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::memset(m_decodeKey, 0, sizeof(m_decodeKey));
    if (!key)
        return;
    // At most maxLength bytes, and never more than the field minus one, so the zero fill above
    // leaves the key terminated. A null key just clears it.
    size_t n = strnlen(key, maxLength);
    n = std::min(n, sizeof(m_decodeKey) - 1);
    std::memcpy(m_decodeKey, key, n);
}

void PlayPort::FillParams(PLAYSIM_PORT_STATE* state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    state->decodeMode = m_decodeMode;
    static_assert(sizeof(state->decodeKey) == sizeof(m_decodeKey), "key fields match");
    std::memcpy(state->decodeKey, m_decodeKey, sizeof(m_decodeKey));
}

// ---------------------------------------------------------------------------
// The port table
// ---------------------------------------------------------------------------

namespace {

// The ports in place (no heap block of their own), so the table holds nothing
// on the heap once every port is closed.
struct PortTable {
    // Slots 0..PLAY_STREAM_PORT_COUNT-1 hold the stream ports, then the audio talk port, then the
    // PCM talk port; FindPort uses the same layout.
    static constexpr size_t kCount = size_t(PLAY_STREAM_PORT_COUNT) + 2;
    std::optional<PlayPort> slots[kCount];
    PlayPort* ports[kCount] = {};
    PortTable()
    {
        for (size_t i = 0; i < kCount; ++i) {
            const int32_t number = i < size_t(PLAY_STREAM_PORT_COUNT) ? int32_t(i)
                                   : i == size_t(PLAY_STREAM_PORT_COUNT) ? PLAY_TALK_PORT_AUDIO
                                                                         : PLAY_TALK_PORT_PCM;
            // The ports are built in place in the table, so the pointers stay valid for as long as
            // the table exists.
            ports[i] = &slots[i].emplace(number);
        }
    }
};

PortTable& Table()
{
    return SimLasting<PortTable>::Get();
}

} // namespace

PlayPort* FindPort(int32_t number)
{
    PortTable& table = Table();
    // Any other number, negative or out of range, gives nullptr.
    if (number >= 0 && number < PLAY_STREAM_PORT_COUNT)
        return table.ports[static_cast<size_t>(number)];
    if (number == PLAY_TALK_PORT_AUDIO)
        return table.ports[PLAY_STREAM_PORT_COUNT];
    if (number == PLAY_TALK_PORT_PCM)
        return table.ports[PLAY_STREAM_PORT_COUNT + 1];
    return nullptr;
}

std::vector<PlayPort*> AllPorts()
{
    const PortTable& table = Table();
    // Lists every port, open or not, in table order. Unlike CloseAllPorts, it creates the table if
    // it does not exist yet.
    return std::vector<PlayPort*>(std::begin(table.ports), std::end(table.ports));
}

void CloseAllPorts()
{
    // A copy that never had a port has nothing to close.
    if (PortTable* table = SimLasting<PortTable>::IfMade())
        for (PlayPort* port : table->ports)
            port->Close();
}

} // namespace playsim
