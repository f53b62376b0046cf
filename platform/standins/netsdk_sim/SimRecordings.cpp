/*
 * Works out each channel's recordings on demand from the device tag, the channel, the local date
 * and the slot number, keeping no state. DayOf cuts time into local days. SlotHash and SlotType
 * pick the kind of each slot, and SlotFiles turns one slot into a recording plus, for alarm,
 * motion and manual kinds, a picture. Searching, lookup, counting and byte output all rebuild
 * slots through SlotFiles, so every query over the same span sees the same files. SimRecordedBytes
 * emits one SimAppendRecordPacket packet per covered second.
 */
#include "platform/standins/netsdk_sim/SimRecordings.h"

#include "platform/standins/common/SimOsd.h"
#include "platform/standins/common/SimStreamFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Bounds of one local calendar day in seconds since 1970, taken from mktime, so a day across a
// daylight-saving change can be shorter or longer than 86400 seconds.
struct Day {
    uint32_t start = 0;     // local midnight
    uint32_t end = 0;       // the next local midnight
    int ymd = 0;            // yyyymmdd
};

// Breaks the second into local fields and zeroes the time. mktime then gives that midnight and,
// after tm_mday is bumped, the next one; mktime normalises a day past the month's end. tm_isdst =
// -1 lets mktime choose the offset in force at each midnight.
Day DayOf(uint32_t second)
{
    const time_t t = time_t(second);
    struct tm local;
    localtime_r(&t, &local);
    Day d;
    // Packs the local date as a decimal yyyymmdd number; it only feeds SlotHash, so each date
    // hashes differently.
    d.ymd = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    d.start = uint32_t(mktime(&local));
    local.tm_mday += 1;
    local.tm_isdst = -1;
    d.end = uint32_t(mktime(&local));
    // If mktime gives no later second for the next midnight, the day is taken as a plain 86400
    // seconds so the day-by-day walk still advances.
    if (d.end <= d.start)
        d.end = d.start + 86400;
    return d;
}

// Starts from the tag's hash and mixes in channel, date and slot one byte at a time, low byte
// first. A final shift-multiply-shift spreads high bits into the low ones that SlotType reads. The
// result depends only on these inputs.
uint32_t SlotHash(const SimDevice& device, int channel, int ymd, uint32_t slot)
{
    uint32_t h = SimTagHash(device.tag.c_str(), device.tag.size());
    const uint32_t words[3] = { uint32_t(channel), uint32_t(ymd), slot };
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i) {
            h ^= (w >> (8 * i)) & 0xFFu;
            h *= 16777619u;
        }
    }
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// The kind of a slot: 0 empty, else SIM_RECORD_TYPE.
int SlotType(uint32_t hash)
{
    // The low 4 bits choose the kind: 0-1 empty (2 in 16, about 1 in 8), 2-10 normal (9 in 16),
    // 11-12 alarm, 13-14 motion, 15 manual (1 in 16).
    const uint32_t v = hash % 16;
    if (v < 2)
        return 0;
    if (v < 11)
        return SIM_RECORD_NORMAL;
    if (v < 13)
        return SIM_RECORD_ALARM;
    if (v < 15)
        return SIM_RECORD_MOTION;
    return SIM_RECORD_MANUAL;
}

// Codes 9 and 10 take any picture, and 11-14 take pictures of type code minus 10 (12 picks motion
// pictures). Every other code excludes pictures: 0 keeps all recordings, and a code such as 7
// matches nothing, since no file has type 7.
bool TypeMatches(int code, const SimRecordFile& f)
{
    if (code == 9 || code == 10)
        return f.picture;
    if (code >= 11 && code <= 14)
        return f.picture && f.type == code - 10;
    if (f.picture)
        return false;
    return code == 0 || code == f.type;
}

bool ValidChannel(const SimDevice& device, int channel)
{
    return channel >= 0 && channel < device.channels;
}

// The files of one slot (recording first, then its picture).
void SlotFiles(const SimDevice& device, int channel, const Day& day, uint32_t slot, std::vector<SimRecordFile>* out)
{
    // Slot s begins s slot lengths after midnight; a slot number at or past the day's end yields
    // no file.
    const uint32_t start = day.start + slot * SIM_RECORD_SLOT_SECONDS;
    if (start >= day.end)
        return;
    const uint32_t hash = SlotHash(device, channel, day.ymd, slot);
    const int type = SlotType(hash);
    if (type == 0)
        return;
    SimRecordFile f;
    f.start = start;
    // The last slot of a day whose length is not a whole number of slots is clipped at the next
    // midnight.
    f.end = std::min(day.end, start + SIM_RECORD_SLOT_SECONDS);
    f.type = type;
    out->push_back(f);
    if (type != SIM_RECORD_NORMAL) {
        SimRecordFile p;
        p.picture = true;
        p.type = type;
        // The picture second takes hash bits above the low 8 (the kind uses the low 4), modulo the
        // file's length, so it always lies inside the recording: 0 to 1799 seconds after the start
        // for a full slot.
        p.start = start + (hash >> 8) % (f.end - f.start);
        p.end = p.start + 1;
        out->push_back(p);
    }
}

}  // namespace

// Every recorded second costs the same number of bytes, which SimRecordFileSize relies on.
uint32_t SimRecordPacketBytes()
{
    return uint32_t(sizeof(SIM_STREAM_HEADER)) + SIM_RECORD_BODY_BYTES;
}

std::vector<SimRecordFile> SimFindRecordings(const SimDevice& device, int channel, uint32_t from, uint32_t to,
                                             int typeCode, int maxCount)
{
    std::vector<SimRecordFile> found;
    // An invalid channel or an empty or reversed span gives no files.
    if (!ValidChannel(device, channel) || to <= from)
        return found;
    Day day = DayOf(from);
    // Walks from the day holding from, slot by slot, so files come out in time order with each
    // recording before its picture. At most SIM_RECORD_MAX_SEARCH_DAYS days are walked, even when
    // to lies further on.
    for (uint32_t n = 0; n < SIM_RECORD_MAX_SEARCH_DAYS && day.start < to; ++n) {
        // Rounds up so a final partial slot is still visited: a standard 86400-second day gives 48
        // slots.
        const uint32_t slots = (day.end - day.start + SIM_RECORD_SLOT_SECONDS - 1) / SIM_RECORD_SLOT_SECONDS;
        for (uint32_t s = 0; s < slots; ++s) {
            std::vector<SimRecordFile> files;
            SlotFiles(device, channel, day, s, &files);
            for (const SimRecordFile& f : files) {
                // Any overlap with [from, to) counts, so a recording that began before from is
                // included.
                if (f.end > from && f.start < to && TypeMatches(typeCode, f)) {
                    found.push_back(f);
                    // maxCount <= 0 means no limit.
                    if (maxCount > 0 && int(found.size()) >= maxCount)
                        return found;
                }
            }
        }
        day = DayOf(day.end);
    }
    return found;
}

// Rebuilds only the slot holding the second. files[0] is that slot's recording when the slot is
// not empty, and the bounds check keeps the answer within the file it returns.
bool SimRecordingAt(const SimDevice& device, int channel, uint32_t second, SimRecordFile* file)
{
    if (!ValidChannel(device, channel))
        return false;
    const Day day = DayOf(second);
    std::vector<SimRecordFile> files;
    SlotFiles(device, channel, day, (second - day.start) / SIM_RECORD_SLOT_SECONDS, &files);
    if (files.empty() || files[0].picture || second < files[0].start || second >= files[0].end)
        return false;
    if (file)
        *file = files[0];
    return true;
}

bool SimNextRecordedSecond(const SimDevice& device, int channel, uint32_t from, uint32_t to, uint32_t* second)
{
    // Probes one second per slot, not every second. An unrecorded t jumps to the next slot
    // boundary or the day's end, whichever comes first: 600 seconds after midnight with an empty
    // first slot jumps to 1800.
    uint32_t t = from;
    while (t < to) {
        SimRecordFile f;
        if (SimRecordingAt(device, channel, t, &f)) {
            *second = t;
            return true;
        }
        // Jump to the next slot.
        const Day day = DayOf(t);
        const uint32_t next = day.start + ((t - day.start) / SIM_RECORD_SLOT_SECONDS + 1) * SIM_RECORD_SLOT_SECONDS;
        t = std::min(next, day.end);
        // Ends the search when the jump does not move past from, so the loop cannot repeat the
        // same second.
        if (t <= from)
            return false;
    }
    return false;
}

// Alternates between finding the next recorded second and adding the rest of its recording,
// clipped to to. With a recording at 1800-3600 seconds after midnight, an empty next slot and span
// [3000, 5000), it adds 600; the next probe jumps to 5400 and stops.
uint32_t SimRecordedSeconds(const SimDevice& device, int channel, uint32_t from, uint32_t to)
{
    uint32_t total = 0;
    uint32_t t = from;
    // SimNextRecordedSecond writes the found second back into t.
    while (t < to && SimNextRecordedSecond(device, channel, t, to, &t)) {
        SimRecordFile f;
        SimRecordingAt(device, channel, t, &f);
        const uint32_t end = std::min(f.end, to);
        total += end - t;
        t = end;
    }
    return total;
}

void SimAppendRecordPacket(const SimDevice& device, int channel, uint32_t second, std::vector<uint8_t>* out)
{
    // Fills a zeroed header: the second is both frame number and time stamp in milliseconds, at
    // one frame per second and stream 1's size. The body is the byte pattern second*7+i, with the
    // display block copied over its front, so the same device, channel and second always give the
    // same bytes.
    SIM_STREAM_HEADER h;
    std::memset(&h, 0, sizeof(h));
    h.magic = SIM_STREAM_MAGIC;
    h.version = SIM_STREAM_VERSION;
    h.kind = SIM_KIND_VIDEO;
    h.width = device.streams[1].width;
    h.height = device.streams[1].height;
    h.frameNumber = second;
    h.frameRate = 1;
    h.timeStampMs = uint64_t(second) * 1000u;
    SimSetDeviceTag(h, device.tag.c_str());
    h.channel = channel;
    h.bodyLength = SIM_RECORD_BODY_BYTES;
    const size_t at = out->size();
    out->resize(at + sizeof(h) + SIM_RECORD_BODY_BYTES);
    std::memcpy(out->data() + at, &h, sizeof(h));
    uint8_t* body = out->data() + at + sizeof(h);
    for (uint32_t i = 0; i < SIM_RECORD_BODY_BYTES; ++i)
        body[i] = uint8_t(second * 7u + i);
    SIM_OSD_BLOCK osd;
    // A channel without an entry in recordedNames gets an empty name in the display block.
    const bool named = channel >= 0 && size_t(channel) < device.recordedNames.size();
    SimSetOsd(osd, second, named ? device.recordedNames[size_t(channel)].c_str() : "");
    std::memcpy(body, &osd, sizeof(osd));
}

// Steps one second at a time through recorded seconds, letting SimNextRecordedSecond skip the
// gaps, so the output is the packets of each recorded second back to back.
std::vector<uint8_t> SimRecordedBytes(const SimDevice& device, int channel, uint32_t from, uint32_t to)
{
    std::vector<uint8_t> out;
    uint32_t t = from;
    while (t < to && SimNextRecordedSecond(device, channel, t, to, &t)) {
        SimAppendRecordPacket(device, channel, t, &out);
        ++t;
    }
    return out;
}

// Uses the 1-based channel and the file's local start time, so channel 0 with a normal recording
// starting at 08:30:00 ends in "_083000_3.rec".
std::string SimRecordFileName(int channel, const SimRecordFile& file)
{
    const time_t t = time_t(file.start);
    struct tm local;
    localtime_r(&t, &local);
    char name[96];
    std::snprintf(name, sizeof(name), "ch%02d_%04d%02d%02d_%02d%02d%02d_%d.%s", channel + 1, local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, file.type,
                  file.picture ? "jpg" : "rec");
    return name;
}

// One packet per second of the file: a full-slot recording is 1800 packets, and a one-second
// picture is a single packet.
uint32_t SimRecordFileSize(const SimRecordFile& file)
{
    return (file.end - file.start) * SimRecordPacketBytes();
}
