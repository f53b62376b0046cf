/*
 * Plays a local file of stream packets into an ordinary player port. FileOpen reads the whole
 * file, indexes its packets, opens the port in real-time mode and starts a FilePlayer. The
 * player's feeder thread pushes packets into the port's stream in order, retrying a refused packet
 * after kFeedWait. Position, seeking and stepping back work on packet indexes, matched against the
 * last decoded frame number. A lasting registry maps ports to players; FileClose and FileCloseAll
 * remove a player, stop its thread, then close the port.
 */
#include "platform/standins/playsdk_sim/SimFilePlayer.h"

#include "platform/standins/common/SimStreamFormat.h"
#include "platform/standins/common/SimThreads.h"
#include "platform/standins/playsdk_sim/SimPlayPort.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace playsim {

namespace {

// Stream buffer of a file's port: room for a good stretch of the file.
constexpr size_t kFileStreamBuffer = 8 * 1024 * 1024;
// Longest sleep of the feeder when nothing wakes it; also how soon a packet the stream refused is
// tried again.
constexpr auto kFeedWait = std::chrono::milliseconds(10);

class FilePlayer
{
public:
    // Takes ownership of the file bytes; the port is held by reference, so it must outlive the
    // player.
    FilePlayer(PlayPort& port, std::vector<uint8_t> data) : m_port(port), m_data(std::move(data)) {}
    // Destroying a player joins its feeder thread.
    ~FilePlayer() { Stop(); }

    // Indexes the packets; false when the file holds none.
    bool Index()
    {
        // Stops at the first invalid header or at a body running past the file's end, dropping the
        // rest, so a truncated last packet is ignored. Audio packets are indexed but not marked as
        // pictures.
        size_t at = 0;
        while (at + sizeof(SIM_STREAM_HEADER) <= m_data.size()) {
            SIM_STREAM_HEADER h;
            std::memcpy(&h, m_data.data() + at, sizeof(h));
            if (!SimHeaderIsValid(h) || at + sizeof(h) + h.bodyLength > m_data.size())
                break;
            m_packets.push_back(Packet{at, sizeof(h) + h.bodyLength, h.frameNumber, h.kind != SIM_KIND_AUDIO});
            at += sizeof(h) + h.bodyLength;
        }
        return !m_packets.empty();
    }

    void Start(PLAY_FILE_REF_CB fileRef, void* user)
    {
        {
            // Set before the thread starts, so Feed sees the ref callback on its first pass.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_refCallback = fileRef;
            m_refUser = user;
        }
        m_thread = std::thread(&FilePlayer::Feed, this);
    }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Setting m_stop under the lock and notifying wakes a waiting Feed at once. Callers
            // check OnFeederThread first, since a thread cannot join itself.
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    bool OnFeederThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // The index of the picture shown, or -1.
    long Shown()
    {
        const auto stream = m_port.Stream();
        if (!stream)
            return -1;
        PLAYSIM_PORT_STATE state{};
        stream->FillState(&state);
        // A stream that has decoded nothing shows no picture. Otherwise the first picture packet
        // carrying the last decoded frame number wins, so repeated frame numbers map to the
        // earliest one.
        if (state.picturesDelivered == 0 && state.lastFrameNumber == 0)
            return -1;
        for (size_t i = 0; i < m_packets.size(); ++i)
            if (m_packets[i].picture && m_packets[i].frameNumber == state.lastFrameNumber)
                return long(i);
        return -1;
    }

    float Position()
    {
        // Maps the shown index over all packets, audio included: index 5 of 11 packets gives 0.5.
        // A one-packet file reports 1 once shown, and nothing shown reports 0.
        const long shown = Shown();
        if (shown < 0 || m_packets.size() < 2)
            return shown < 0 ? 0.0f : 1.0f;
        return float(double(shown) / double(m_packets.size() - 1));
    }

    bool MoveTo(size_t index)
    {
        const auto stream = m_port.Stream();
        if (!stream || index >= m_packets.size())
            return false;
        {
            // m_next and the source-buffer reset change under one lock, so Feed's next Input
            // starts at the new index after whatever was queued has been dropped. Clearing
            // m_endReported lets the end callback fire again.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_next = index;
            m_endReported = false;
            stream->ResetBuffer(PLAY_BUF_VIDEO_SOURCE);
        }
        m_wake.notify_all();
        return true;
    }

    bool SetPosition(float position)
    {
        if (!(position >= 0.0f && position <= 1.0f))
            return false;
        // Rounds to the nearest packet: 0.5 over 11 packets gives 0.5*10+0.5 = 5.5, index 5.
        return MoveTo(size_t(double(position) * double(m_packets.size() - 1) + 0.5));
    }

    bool StepBack()
    {
        const auto stream = m_port.Stream();
        long shown = Shown();
        if (!stream || shown <= 0)
            return false;
        // Skips audio packets back to the previous picture, refeeds from there, then steps the
        // stream forward one picture so that earlier picture is shown. Fails when nothing is shown
        // or the shown packet is the first picture.
        long previous = shown - 1;
        while (previous >= 0 && !m_packets[size_t(previous)].picture)
            --previous;
        if (previous < 0 || !MoveTo(size_t(previous)))
            return false;
        return stream->StepForward();
    }

    void SetEndCallback(PLAY_FILE_END_CB callback, void* user)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_endCallback = callback;
        m_endUser = user;
    }

    void SetRefCallback(PLAY_FILE_REF_CB callback, void* user)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_refCallback = callback;
        m_refUser = user;
        // Clearing m_refDone makes the feeder call the new ref callback once.
        m_refDone = false;
    }

private:
    struct Packet {
        size_t offset;
        size_t size;
        uint32_t frameNumber;
        bool picture;
    };

    void Feed()
    {
        SimNameThisThread("SimFilePlayer");
        // Holds m_mutex except around callbacks. Each callback is read under the lock and called
        // unlocked, so it may call back into the player, whose setters take the mutex. Each pass
        // tries, in order, a pending ref callback, the next packet, then the end check.
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (!m_refDone && m_refCallback) {
                m_refDone = true;
                PLAY_FILE_REF_CB cb = m_refCallback;
                void* user = m_refUser;
                lock.unlock();
                cb(m_port.Number(), user);
                lock.lock();
                continue;
            }
            const auto stream = m_port.Stream();
            if (stream && m_next < m_packets.size()) {
                const Packet& p = m_packets[m_next];
                // On refusal, such as a full buffer, m_next stays put and the same packet is
                // retried after the wait.
                if (stream->Input(m_data.data() + p.offset, int32_t(p.size), SIM_DATA_TYPE_STREAM)) {
                    ++m_next;
                    continue;
                }
            } else if (stream && !m_endReported && m_endCallback) {
                // The end is reached once every packet has been fed and the shown picture is the
                // last picture packet; last stops at 0 when no later picture exists.
                long last = long(m_packets.size()) - 1;
                while (last > 0 && !m_packets[size_t(last)].picture)
                    --last;
                // The lock is dropped around Shown, which calls into the stream. m_next and
                // m_endReported are checked again after relocking, because MoveTo may have run in
                // between.
                lock.unlock();
                const bool atEnd = Shown() == last;
                lock.lock();
                if (atEnd && !m_endReported && m_next >= m_packets.size()) {
                    m_endReported = true;
                    PLAY_FILE_END_CB cb = m_endCallback;
                    void* user = m_endUser;
                    lock.unlock();
                    cb(m_port.Number(), user);
                    lock.lock();
                    continue;
                }
            }
            m_wake.wait_for(lock, kFeedWait);
        }
    }

    PlayPort& m_port;
    const std::vector<uint8_t> m_data;
    std::vector<Packet> m_packets;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    size_t m_next = 0;
    bool m_endReported = false;
    bool m_refDone = false;
    PLAY_FILE_END_CB m_endCallback = nullptr;
    void* m_endUser = nullptr;
    PLAY_FILE_REF_CB m_refCallback = nullptr;
    void* m_refUser = nullptr;
    std::thread m_thread;
};

// The shared_ptr lets a caller keep using a player it found while another thread removes it from
// the map.
struct Registry {
    std::mutex mutex;
    std::map<int32_t, std::shared_ptr<FilePlayer>> players;  // guarded by mutex
};

// Never destroyed: the library's unload stops the players through it
// (FileCloseAll), whatever the order of the other static destructors.
Registry& Players()
{
    return SimLasting<Registry>::Get();
}

std::shared_ptr<FilePlayer> Find(int32_t port)
{
    Registry& r = Players();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.players.find(port);
    return it == r.players.end() ? nullptr : it->second;
}

bool ReadFile(const char* path, std::vector<uint8_t>* out)
{
    // Reads the whole file at once; an empty file, one larger than kMaxFileBytes and a short read
    // are all refused.
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size > 0 && size <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(size_t(size));
        ok = std::fread(out->data(), 1, out->size(), f) == out->size();
    }
    std::fclose(f);
    return ok;
}

} // namespace

bool FileOpen(int32_t port, const char* path, PLAY_FILE_REF_CB fileRef, PLAY_DECODE_FRAME_CB decode, void* user)
{
    PlayPort* p = FindPort(port);
    // A port that already has a file player is refused, so a port holds one player at a time.
    if (!p || !path || Find(port))
        return false;
    std::vector<uint8_t> data;
    if (!ReadFile(path, &data))
        return false;
    auto player = std::make_shared<FilePlayer>(*p, std::move(data));
    // Built and indexed before the port opens, so a file with no valid packet leaves the port
    // untouched.
    if (!player->Index())
        return false;
    // Paced by the packets' stamps, like a live stream.
    if (!p->Open(kFileStreamBuffer, PLAY_STREAM_REALTIME, decode, user))
        return false;
    // A recording shows every picture, however late.
    if (const auto stream = p->Stream())
        stream->KeepEveryPicture(true);
    {
        Registry& r = Players();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Registered before Start, so calls made from the ref callback on the feeder already find
        // the player.
        r.players[port] = player;
    }
    player->Start(fileRef, user);
    return true;
}

bool FileClose(int32_t port)
{
    std::shared_ptr<FilePlayer> player = Find(port);
    // Refused from the player's own callback, because Stop would join the calling thread.
    if (!player || player->OnFeederThread())
        return false;
    {
        Registry& r = Players();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Erased before Stop so other calls no longer find it; Stop runs outside the registry lock
        // because joining waits for the feeder, and the feeder's callbacks may look up players.
        r.players.erase(port);
    }
    player->Stop();
    PlayPort* p = FindPort(port);
    return p && p->Close();
}

void FileCloseAll()
{
    // IfMade avoids creating the registry during unload when no file was ever opened.
    Registry* registry = SimLasting<Registry>::IfMade();
    if (!registry)
        return;     // no file was ever opened
    std::map<int32_t, std::shared_ptr<FilePlayer>> players;
    {
        Registry& r = *registry;
        std::lock_guard<std::mutex> lock(r.mutex);
        for (auto it = r.players.begin(); it != r.players.end();) {
            if (it->second->OnFeederThread()) {
                ++it;   // a callback of this player is the caller: it ends when the callback returns
                continue;
            }
            players.insert(*it);
            it = r.players.erase(it);
        }
    }
    // Stopped and closed after the registry lock is released, for the same reason as in FileClose.
    for (auto& entry : players) {
        entry.second->Stop();
        if (PlayPort* p = FindPort(entry.first))
            p->Close();
    }
}

float FilePosition(int32_t port)
{
    const auto player = Find(port);
    // -1 when the port has no file; PlayApi_GetPlayPos clamps it to 0.
    return player ? player->Position() : -1.0f;
}

bool FileSetPosition(int32_t port, float position)
{
    const auto player = Find(port);
    return player && player->SetPosition(position);
}

bool FileStepBack(int32_t port)
{
    const auto player = Find(port);
    return player && player->StepBack();
}

bool FileSetEndCallback(int32_t port, PLAY_FILE_END_CB callback, void* user)
{
    const auto player = Find(port);
    if (!player)
        return false;
    player->SetEndCallback(callback, user);
    return true;
}

bool FileSetRefCallback(int32_t port, PLAY_FILE_REF_CB callback, void* user)
{
    const auto player = Find(port);
    if (!player)
        return false;
    player->SetRefCallback(callback, user);
    return true;
}

} // namespace playsim
