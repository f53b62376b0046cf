#pragma once
// Stream container of the simulated devices.
//
// The network SDK stand-in delivers live data as a sequence of packets, each a
// SIM_STREAM_HEADER followed by bodyLength bytes of body. The player SDK
// stand-in parses the same byte sequence out of PlayApi_InputData (packets may
// arrive split or several at once: the container delimits itself) and turns
// every video packet into one I420 picture of the header's size.
//
// Packet kinds:
//  - SIM_KIND_VIDEO: the body stands in for coded data. The decoded picture
//    is the test picture drawn by SimDrawTestPicture from the header: a
//    colour per device tag and channel, and two rows of blocks carrying the
//    frame number, the channel and a hash of the device tag, which
//    SimReadTestPicture reads back. A body that starts with a SIM_OSD_BLOCK
//    adds the camera's on-screen display (the stream's date and time, the
//    channel's name; SimOsd.h); the rest of the body is filler, not read.
//  - SIM_KIND_RAW_I420: the body is the picture itself, width*height luma
//    bytes followed by the two chroma planes of (width/2)*(height/2) bytes
//    each; the decoded picture is that body unchanged (for exact colour
//    tests).
//  - SIM_KIND_AUDIO: the body is audio samples; width holds the sample rate
//    in Hz and height the bits per sample.
//
// Sizes: width and height are even and at most SIM_MAX_DIMENSION. The devices
// offer 352x288, 704x576 and 356x288 (a width that is not a multiple of 16).
//
// Data types handed to the live data callback together with one packet:
// SIM_DATA_TYPE_STREAM for video and raw pictures, SIM_DATA_TYPE_AUDIO for
// audio. The player takes either from the byte stream regardless of the type.
//
// Header only, no dependency on Qt: both stand-ins and the tests include it.

#include <cstddef>
#include <cstdint>
#include <cstring>

enum : uint32_t {
    SIM_STREAM_MAGIC = 0x5358564Fu,  // the bytes "OVXS" in memory order
};

enum : uint16_t {
    SIM_STREAM_VERSION = 1,
};

enum SIM_STREAM_KIND : uint16_t {
    SIM_KIND_VIDEO = 1,
    SIM_KIND_AUDIO = 2,
    SIM_KIND_RAW_I420 = 3,
};

enum : int {
    SIM_DATA_TYPE_STREAM = 1,
    SIM_DATA_TYPE_AUDIO = 2,
};

enum : uint32_t {
    SIM_MAX_DIMENSION = 4096,
    SIM_DEVICE_TAG_SIZE = 32,
    // Largest body a well-formed packet carries: a raw I420 picture of the
    // largest size. A header claiming more is corrupt.
    SIM_MAX_BODY = SIM_MAX_DIMENSION * SIM_MAX_DIMENSION * 3 / 2,
};

struct SIM_STREAM_HEADER {
    uint32_t magic;          // SIM_STREAM_MAGIC
    uint16_t version;        // SIM_STREAM_VERSION
    uint16_t kind;           // SIM_STREAM_KIND
    uint32_t width;          // picture width (audio: sample rate in Hz)
    uint32_t height;         // picture height (audio: bits per sample)
    uint32_t frameNumber;    // counts from 1 per stream, rising by one per packet of the kind
    uint32_t frameRate;      // frames per second of the stream; 0 when unknown
    uint64_t timeStampMs;    // capture time of the frame, milliseconds (monotonic per stream)
    char deviceTag[SIM_DEVICE_TAG_SIZE];  // the device's tag text, zero-terminated
    int32_t channel;         // channel, counted from 0
    uint32_t bodyLength;     // bytes of body that follow the header
};

static_assert(sizeof(SIM_STREAM_HEADER) == 72, "container header size");
static_assert(offsetof(SIM_STREAM_HEADER, kind) == 6, "container header layout");
static_assert(offsetof(SIM_STREAM_HEADER, width) == 8, "container header layout");
static_assert(offsetof(SIM_STREAM_HEADER, frameNumber) == 16, "container header layout");
static_assert(offsetof(SIM_STREAM_HEADER, timeStampMs) == 24, "container header layout");
static_assert(offsetof(SIM_STREAM_HEADER, deviceTag) == 32, "container header layout");
static_assert(offsetof(SIM_STREAM_HEADER, channel) == 64, "container header layout");
static_assert(offsetof(SIM_STREAM_HEADER, bodyLength) == 68, "container header layout");

// The on-screen display that a video packet's body may start with: the
// texts as the device formats them, zero-terminated.
enum : uint32_t {
    SIM_OSD_MAGIC = 0x3144534Fu,     // the bytes "OSD1" in memory order
};

struct SIM_OSD_BLOCK {
    uint32_t magic;          // SIM_OSD_MAGIC
    char time[24];           // "2024-05-01 08:30:00", the stream's local time
    char name[36];           // the channel's name
};

static_assert(sizeof(SIM_OSD_BLOCK) == 64, "display block size");

// The display block at the start of a video packet's body, if there is one.
inline bool SimOsdOfBody(const uint8_t* body, size_t length, SIM_OSD_BLOCK* out)
{
    if (!body || !out || length < sizeof(SIM_OSD_BLOCK))
        return false;
    std::memcpy(out, body, sizeof(SIM_OSD_BLOCK));
    if (out->magic != SIM_OSD_MAGIC)
        return false;
    out->time[sizeof out->time - 1] = 0;
    out->name[sizeof out->name - 1] = 0;
    return true;
}

// Size in bytes of an I420 picture of the given size (even sizes).
inline size_t SimI420Size(uint32_t width, uint32_t height)
{
    return size_t(width) * height + 2 * (size_t(width / 2) * (height / 2));
}

// True when the header is one this format defines (magic, version, kind,
// sizes within bounds, a raw picture's body matching its size).
inline bool SimHeaderIsValid(const SIM_STREAM_HEADER& h)
{
    if (h.magic != SIM_STREAM_MAGIC || h.version != SIM_STREAM_VERSION)
        return false;
    if (h.bodyLength > SIM_MAX_BODY)
        return false;
    switch (h.kind) {
    case SIM_KIND_VIDEO:
    case SIM_KIND_RAW_I420:
        if (h.width == 0 || h.height == 0 || h.width > SIM_MAX_DIMENSION || h.height > SIM_MAX_DIMENSION
            || (h.width & 1u) || (h.height & 1u))
            return false;
        if (h.kind == SIM_KIND_RAW_I420 && h.bodyLength != SimI420Size(h.width, h.height))
            return false;
        return true;
    case SIM_KIND_AUDIO:
        return true;
    default:
        return false;
    }
}

// Copies a tag into the header's fixed field, cut to fit and terminated.
inline void SimSetDeviceTag(SIM_STREAM_HEADER& h, const char* tag)
{
    std::memset(h.deviceTag, 0, sizeof(h.deviceTag));
    if (!tag)
        return;
    size_t n = std::strlen(tag);
    if (n > sizeof(h.deviceTag) - 1)
        n = sizeof(h.deviceTag) - 1;
    std::memcpy(h.deviceTag, tag, n);
}

// 32-bit FNV-1a of a device tag (up to its terminator or the field's end).
inline uint32_t SimTagHash(const char* tag, size_t maxLen = SIM_DEVICE_TAG_SIZE)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; tag && i < maxLen && tag[i]; ++i) {
        hash ^= uint8_t(tag[i]);
        hash *= 16777619u;
    }
    return hash;
}

// ---------------------------------------------------------------------------
// The test picture of a SIM_KIND_VIDEO packet.
//
// Background: one colour over the whole picture, from the device tag and the
// channel (SimTestColour). Over it, in the top-left corner, two rows of 32
// square blocks of SIM_BLOCK luma pixels each (chroma 128 under the blocks):
//   row 0 (luma lines 0..SIM_BLOCK-1): the frame number, bit 31 first;
//   row 1 (the next SIM_BLOCK lines): the channel in bits 31..24 (its low
//          8 bits) and the low 24 bits of SimTagHash(tag) in bits 23..0.
// A set bit is a block of luma 235, a clear bit a block of luma 16. Every
// offered size is at least 32*SIM_BLOCK wide and 2*SIM_BLOCK high.
// ---------------------------------------------------------------------------

enum : uint32_t {
    SIM_BLOCK = 8,
    SIM_BLOCK_BITS = 32,
    SIM_MIN_TEST_WIDTH = SIM_BLOCK * SIM_BLOCK_BITS,
    SIM_MIN_TEST_HEIGHT = SIM_BLOCK * 2,
};

struct SIM_YUV {
    uint8_t y, u, v;
};

inline SIM_YUV SimTestColour(const char* tag, int channel)
{
    uint32_t h = SimTagHash(tag) ^ (uint32_t(channel) * 0x9E3779B1u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    SIM_YUV c;
    c.y = uint8_t(60 + (h & 0x7F));          // 60..187: never mistaken for a block
    c.u = uint8_t(40 + ((h >> 8) % 176));    // 40..215
    c.v = uint8_t(40 + ((h >> 16) % 176));
    return c;
}

inline uint32_t SimIdentityWord(const char* tag, int channel)
{
    return (uint32_t(channel & 0xFF) << 24) | (SimTagHash(tag) & 0xFFFFFFu);
}

// The device tag of a header as a zero-terminated text.
struct SimHeaderTag {
    char text[SIM_DEVICE_TAG_SIZE + 1];
    explicit SimHeaderTag(const SIM_STREAM_HEADER& h)
    {
        std::memcpy(text, h.deviceTag, SIM_DEVICE_TAG_SIZE);
        text[SIM_DEVICE_TAG_SIZE] = 0;
    }
};

// Whether a test picture of this size can be drawn into `size` bytes.
inline bool SimTestPictureFits(const SIM_STREAM_HEADER& h, const uint8_t* i420, size_t size)
{
    const uint32_t w = h.width, ht = h.height;
    return i420 && w >= SIM_MIN_TEST_WIDTH && ht >= SIM_MIN_TEST_HEIGHT && !(w & 1u) && !(ht & 1u)
           && w <= SIM_MAX_DIMENSION && ht <= SIM_MAX_DIMENSION && size >= SimI420Size(w, ht);
}

// Draws only the two rows of blocks of a header's test picture: a buffer
// that already holds the picture of the same size, device tag and channel
// becomes that header's picture. Returns false (and draws nothing) when the
// size cannot hold the picture.
inline bool SimDrawTestPictureBlocks(const SIM_STREAM_HEADER& h, uint8_t* i420, size_t size)
{
    if (!SimTestPictureFits(h, i420, size))
        return false;
    const uint32_t w = h.width, ht = h.height;
    uint8_t* yPlane = i420;
    uint8_t* uPlane = i420 + size_t(w) * ht;
    uint8_t* vPlane = uPlane + size_t(w / 2) * (ht / 2);
    const uint32_t words[2] = { h.frameNumber, SimIdentityWord(SimHeaderTag(h).text, h.channel) };
    for (uint32_t row = 0; row < 2; ++row) {
        for (uint32_t bit = 0; bit < SIM_BLOCK_BITS; ++bit) {
            const bool set = (words[row] >> (31 - bit)) & 1u;
            const uint8_t luma = set ? 235 : 16;
            const uint32_t x0 = bit * SIM_BLOCK, y0 = row * SIM_BLOCK;
            for (uint32_t y = y0; y < y0 + SIM_BLOCK; ++y)
                std::memset(yPlane + size_t(y) * w + x0, luma, SIM_BLOCK);
            for (uint32_t y = y0 / 2; y < (y0 + SIM_BLOCK) / 2; ++y) {
                std::memset(uPlane + size_t(y) * (w / 2) + x0 / 2, 128, SIM_BLOCK / 2);
                std::memset(vPlane + size_t(y) * (w / 2) + x0 / 2, 128, SIM_BLOCK / 2);
            }
        }
    }
    return true;
}

// Draws the test picture of a header into an I420 buffer of
// SimI420Size(width, height) bytes. Returns false (and draws nothing) when
// the size cannot hold the picture.
inline bool SimDrawTestPicture(const SIM_STREAM_HEADER& h, uint8_t* i420, size_t size)
{
    if (!SimTestPictureFits(h, i420, size))
        return false;
    const uint32_t w = h.width, ht = h.height;
    const SIM_YUV c = SimTestColour(SimHeaderTag(h).text, h.channel);
    uint8_t* uPlane = i420 + size_t(w) * ht;
    uint8_t* vPlane = uPlane + size_t(w / 2) * (ht / 2);
    std::memset(i420, c.y, size_t(w) * ht);
    std::memset(uPlane, c.u, size_t(w / 2) * (ht / 2));
    std::memset(vPlane, c.v, size_t(w / 2) * (ht / 2));
    return SimDrawTestPictureBlocks(h, i420, size);
}

struct SIM_TEST_PICTURE_INFO {
    uint32_t frameNumber;
    int channel;            // the low 8 bits of the channel
    uint32_t tagHash24;     // low 24 bits of SimTagHash of the device tag
};

// Reads the blocks of a test picture back. Returns false when the picture is
// too small or a block is neither clearly set nor clearly clear.
inline bool SimReadTestPicture(const uint8_t* i420, uint32_t width, uint32_t height,
                               SIM_TEST_PICTURE_INFO* out)
{
    if (!i420 || !out || width < SIM_MIN_TEST_WIDTH || height < SIM_MIN_TEST_HEIGHT)
        return false;
    uint32_t words[2] = { 0, 0 };
    for (uint32_t row = 0; row < 2; ++row) {
        for (uint32_t bit = 0; bit < SIM_BLOCK_BITS; ++bit) {
            const uint32_t x = bit * SIM_BLOCK + SIM_BLOCK / 2;
            const uint32_t y = row * SIM_BLOCK + SIM_BLOCK / 2;
            const uint8_t luma = i420[size_t(y) * width + x];
            if (luma >= 200)
                words[row] |= 1u << (31 - bit);
            else if (luma > 40)
                return false;
        }
    }
    out->frameNumber = words[0];
    out->channel = int(words[1] >> 24);
    out->tagHash24 = words[1] & 0xFFFFFFu;
    return true;
}
