#pragma once
// Reading the test picture of a simulated video frame back, for tests.
//
// The picture itself (a colour per device tag and channel, the frame number
// and the channel/tag identity drawn as two rows of blocks) is defined with
// the stream container in platform/standins/common/SimStreamFormat.h, its
// on-screen display in SimOsd.h beside it; the stand-in player draws exactly
// that picture for every video packet. This header adds
// what tests need on top of it:
//  - SimTestPictureRead: device/channel/frame number out of an I420 picture;
//  - SimTestPictureReadPlane: the same out of any plane of samples (a grey
//    JPEG decode, or one channel of an RGB picture), averaging the middle of
//    each block so that lossy copies read back too;
//  - SimTestPictureIs / SimTestPictureHasColour: compare with a device tag and
//    channel;
//  - SimTestPictureFill: what the player draws for a video header and its
//    display block (the test picture with the display, or the plain colour
//    when the size is too small for the blocks); with a SimPaintedPicture, a
//    buffer that already holds the picture of the same size, tag and channel
//    only gets its blocks (and a changed display) redrawn.
//
// Header-only and free of Qt.

#include "platform/standins/common/SimOsd.h"
#include "platform/standins/common/SimStreamFormat.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace simpic {

// Reads the blocks of an I420 picture of width * height * 3 / 2 bytes.
inline bool SimTestPictureRead(const uint8_t* i420, int width, int height, SIM_TEST_PICTURE_INFO* out)
{
    if (width <= 0 || height <= 0)
        return false;
    return SimReadTestPicture(i420, uint32_t(width), uint32_t(height), out);
}

// Reads the blocks from one plane of samples: pixelStep bytes between
// neighbouring samples of a row (1 for a luma or grey plane, 3 or 4 for one
// channel of packed RGB), stride bytes between rows. The blocks are neutral
// grey, so any channel of an RGB conversion carries them.
inline bool SimTestPictureReadPlane(const uint8_t* plane, int pixelStep, int stride, int width, int height,
                                    SIM_TEST_PICTURE_INFO* out)
{
    if (!plane || !out || pixelStep < 1 || width < int(SIM_MIN_TEST_WIDTH) || height < int(SIM_MIN_TEST_HEIGHT)
        || stride < width * pixelStep)
        return false;
    uint32_t words[2] = {0, 0};
    for (int row = 0; row < 2; ++row) {
        for (int bit = 0; bit < int(SIM_BLOCK_BITS); ++bit) {
            const int left = bit * int(SIM_BLOCK);
            const int top = row * int(SIM_BLOCK);
            int sum = 0;
            for (int y = top + 2; y < top + 6; ++y)
                for (int x = left + 2; x < left + 6; ++x)
                    sum += plane[size_t(y) * size_t(stride) + size_t(x) * size_t(pixelStep)];
            const int mean = sum / 16;
            if (mean >= 160)
                words[row] |= 1u << (31 - bit);
            else if (mean > 96)
                return false;
        }
    }
    out->frameNumber = words[0];
    out->channel = int(words[1] >> 24);
    out->tagHash24 = words[1] & 0xFFFFFFu;
    return true;
}

// True when the picture read back names this device tag and channel.
inline bool SimTestPictureIs(const SIM_TEST_PICTURE_INFO& info, const char* tag, int channel)
{
    return info.channel == (channel & 0xFF) && info.tagHash24 == (SimTagHash(tag) & 0xFFFFFFu);
}

// True when the picture's colour away from the blocks (its bottom-right
// sample) is the colour of this device tag and channel, within tolerance.
inline bool SimTestPictureHasColour(const uint8_t* i420, int width, int height, const char* tag, int channel,
                                    int tolerance = 0)
{
    if (!i420 || width < 2 || height < 2 || (width & 1) || (height & 1))
        return false;
    const SIM_YUV c = SimTestColour(tag, channel);
    const size_t luma = size_t(width) * size_t(height);
    const size_t chromaAt = size_t(height / 2 - 1) * size_t(width / 2) + size_t(width / 2 - 1);
    const int y = i420[luma - 1];
    const int u = i420[luma + chromaAt];
    const int v = i420[luma + luma / 4 + chromaAt];
    return std::abs(y - c.y) <= tolerance && std::abs(u - c.u) <= tolerance && std::abs(v - c.v) <= tolerance;
}

// Draws what the player shows for a video header (and the display block
// its body started with, or null) into an I420 buffer of
// SimI420Size(width, height) bytes: the test picture with its display, or
// the device and channel colour alone when the size cannot hold the blocks.
// The header's size must be even and within SIM_MAX_DIMENSION
// (SimHeaderIsValid).
inline void SimTestPictureFill(const SIM_STREAM_HEADER& h, const SIM_OSD_BLOCK* osd, uint8_t* i420, size_t size)
{
    if (SimDrawTestPictureWithOsd(h, osd, i420, size))
        return;
    const size_t need = SimI420Size(h.width, h.height);
    if (!i420 || size < need)
        return;
    const SIM_YUV c = SimTestColour(SimHeaderTag(h).text, h.channel);
    const size_t luma = size_t(h.width) * h.height;
    const size_t chroma = size_t(h.width / 2) * (h.height / 2);
    std::memset(i420, c.y, luma);
    std::memset(i420 + luma, c.u, chroma);
    std::memset(i420 + luma + chroma, c.v, chroma);
}

inline void SimTestPictureFill(const SIM_STREAM_HEADER& h, uint8_t* i420, size_t size)
{
    SimTestPictureFill(h, nullptr, i420, size);
}

using ::SimPaintedPicture;

// SimTestPictureFill for a buffer whose last fill `painted` records (and
// keeps up to date): only the blocks, and the display when its text
// changed, are drawn again. The result is the same picture.
inline void SimTestPictureFill(const SIM_STREAM_HEADER& h, const SIM_OSD_BLOCK* osd, uint8_t* i420, size_t size,
                               SimPaintedPicture* painted)
{
    if (SimDrawTestPictureWithOsd(h, osd, i420, size, painted))
        return;
    SimTestPictureFill(h, osd, i420, size);
    painted->valid = false;
}

} // namespace simpic
