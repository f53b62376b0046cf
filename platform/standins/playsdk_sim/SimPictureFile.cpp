/*
 * Turns a decoded I420 picture into a picture file and writes it. For a JPEG, the samples are
 * first stretched from limited to full range and then compressed with TurboJPEG. For a BMP, the
 * picture is converted to bottom-up 24-bit BGR here. WritePictureFile checks the sizes, lets one
 * encoder fill a byte vector, and passes it to WriteAll. WriteAll writes the vector to a temporary
 * file and renames it onto the path.
 */
#include "platform/standins/playsdk_sim/SimPictureFile.h"

#include <turbojpeg.h>

#include <cstdio>
#include <vector>

namespace playsim {
namespace {

bool WriteAll(const std::string& path, const uint8_t* data, size_t size)
{
    // The bytes go to path + ".part" first. Only a file that was fully written and closed is
    // renamed; on any failure the temporary file is removed.
    const std::string temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

uint8_t Clamp(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Decoded pictures are BT.601 limited range (luma 16..235, chroma 16..240);
// JPEG stores full-range YCbCr, so the samples are stretched first.
std::vector<uint8_t> ToFullRange(const uint8_t* i420, int width, int height)
{
    const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t total = luma + luma / 2;
    std::vector<uint8_t> out(total);
    for (size_t i = 0; i < luma; ++i)
        out[i] = Clamp(((i420[i] - 16) * 255 + 109) / 219);
    for (size_t i = luma; i < total; ++i) {
        // Both chroma planes (luma/2 bytes in all) are scaled about 128 by 255/224, rounding half
        // away from zero. For example, a chroma value of 240 gives 128+128=256, which clamps to
        // 255.
        const int d = (i420[i] - 128) * 255;
        out[i] = Clamp(128 + (d >= 0 ? (d + 112) / 224 : -((-d + 112) / 224)));
    }
    return out;
}

bool EncodeJpeg(const uint8_t* i420, int width, int height, std::vector<uint8_t>* out)
{
    const std::vector<uint8_t> full = ToFullRange(i420, width, height);
    tjhandle handle = tjInitCompress();
    if (!handle)
        return false;
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    // Pad 1 means the planes are packed with no row padding. The call uses 4:2:0 subsampling and
    // quality 90.
    const int rc = tjCompressFromYUV(handle, full.data(), width, 1, height, TJSAMP_420, &jpeg, &jpegSize, 90, 0);
    if (rc == 0 && jpeg)
        out->assign(jpeg, jpeg + jpegSize);
    tjFree(jpeg);
    tjDestroy(handle);
    return rc == 0 && !out->empty();
}

// BT.601 limited range to 8-bit RGB, bottom-up rows padded to 4 bytes.
void EncodeBmp(const uint8_t* i420, int width, int height, std::vector<uint8_t>* out)
{
    // Each row rounds up to a multiple of 4 bytes; for example, width 2 gives 6 bytes, padded to
    // 8.
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    const size_t pixelBytes = rowBytes * static_cast<size_t>(height);
    const size_t fileSize = 54 + pixelBytes;
    // The zero fill leaves compression at 0 (uncompressed) and the colour-table fields empty.
    out->assign(fileSize, 0);
    uint8_t* h = out->data();
    auto put16 = [](uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); };
    auto put32 = [](uint8_t* p, uint32_t v) {
        p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
    };
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, static_cast<uint32_t>(fileSize));
    put32(h + 10, 54);                   // pixel data offset
    put32(h + 14, 40);                   // BITMAPINFOHEADER size
    put32(h + 18, static_cast<uint32_t>(width));
    // A positive height marks bottom-up row order, which is why the loop writes picture row y to
    // file row height-1-y.
    put32(h + 22, static_cast<uint32_t>(height));
    put16(h + 26, 1);                    // planes
    put16(h + 28, 24);                   // bits per pixel
    put32(h + 34, static_cast<uint32_t>(pixelBytes));
    put32(h + 38, 2835);                 // 72 dpi
    put32(h + 42, 2835);

    const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
    const uint8_t* yPlane = i420;
    const uint8_t* uPlane = i420 + luma;
    const uint8_t* vPlane = uPlane + luma / 4;
    const int cw = width / 2;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = h + 54 + rowBytes * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const int c = yPlane[static_cast<size_t>(y) * width + x] - 16;
            // Each 2x2 block of pixels shares one sample of the quarter-size U and V planes.
            const size_t ci = static_cast<size_t>(y / 2) * cw + x / 2;
            const int d = uPlane[ci] - 128;
            const int e = vPlane[ci] - 128;
            // Converts BT.601 limited range to RGB in 8.8 fixed point: the coefficients are scaled
            // by 256, +128 rounds, and >>8 scales back. BMP stores blue first.
            row[x * 3 + 0] = Clamp((298 * c + 516 * d + 128) >> 8);            // blue
            row[x * 3 + 1] = Clamp((298 * c - 100 * d - 208 * e + 128) >> 8);  // green
            row[x * 3 + 2] = Clamp((298 * c + 409 * e + 128) >> 8);            // red
        }
    }
}

} // namespace

bool WritePictureFile(const std::string& path, const uint8_t* i420, int width, int height, bool jpeg)
{
    // Odd sizes are refused because 4:2:0 chroma halves each dimension, and the plane offsets
    // assume exact halves.
    if (path.empty() || !i420 || width <= 0 || height <= 0 || (width & 1) || (height & 1))
        return false;
    std::vector<uint8_t> encoded;
    if (jpeg) {
        if (!EncodeJpeg(i420, width, height, &encoded))
            return false;
    } else {
        EncodeBmp(i420, width, height, &encoded);
    }
    return WriteAll(path, encoded.data(), encoded.size());
}

} // namespace playsim
