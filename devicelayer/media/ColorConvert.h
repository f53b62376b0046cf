#pragma once
// Colour conversion of decoded I420 frames (Y plane, then U = Cb, then V =
// Cr, each chroma plane (width / 2) x (height / 2)) into 24-bit pixels in the
// byte order blue, green, red (QImage::Format_BGR888), using the ITU-R
// BT.601 limited-range coefficients.
//
// Both paths smooth the picture vertically before converting, with
// avg(a, b) = (a + b + 1) >> 1:
// - luma: the first and the last row are taken as they are; every other row
//   r becomes avg(avg(Y[r - 1], Y[r + 1]), Y[r]);
// - chroma: the first and the last chroma row are taken as they are; every
//   other row k becomes avg(avg(C[k - 1], C[k + 1]), C[k]); chroma row k
//   serves output rows 2k and 2k + 1, and each chroma sample serves two
//   neighbouring pixels (an odd last column or row reuses the last sample).
//
// Paths:
// - Table: per pixel, L = (Y - 16) * 9535 and the chroma terms 16531,
//   3203, 6660 and 13074 times (C - 128), all in 13-bit fixed point from
//   tables built once; a negative sum gives 0, a sum of 0x200000 or more 255.
// - Vector: the first and the last pair of rows give the table path's
//   results, computed 16 pixels at a time in 32-bit lanes; the rows between
//   are done in 16-bit arithmetic with 6 fraction bits ((Y - 16) * 74, 129,
//   25, 52 and 102 times (C - 128), signed saturating adds, shift right by 6,
//   saturate to 0..255) on every pixel below the width rounded down to 16;
//   the pixels left over at the end of a row go through the table path.
//   The 128-bit step (SSSE3) takes 16 pixels, the 256-bit step (AVX2) 32 and
//   a last 16 with the 128-bit step, so both give the same bytes. Vector
//   takes the widest step the processor offers (checked once at run time);
//   Vector128 and Vector256 ask for one (a step the processor lacks falls
//   back to the next narrower, down to the table path).
//
// Threads: every function may be called from any thread at the same time;
// the tables are built once under std::call_once.

#include <cstdint>

enum class YuvConvertPath
{
    Table,
    Vector,    // the widest vector step available
    Vector128, // 16 pixels a step (SSSE3)
    Vector256, // 32 pixels a step (AVX2)
};

// Frames larger than this on either side are not converted.
constexpr int kMaxVideoFrameSide = 8192;

// True when a frame of width x height can be converted: both sides from 2 to
// kMaxVideoFrameSide.
bool IsConvertibleFrameSize(int width, int height);

// The bytes of an I420 frame as the decoders hand it over: width * height *
// 3 / 2 (computed without overflow); -1 when the size is not convertible.
long long I420FrameBytes(int width, int height);

// Whether the vector path has processor support here.
bool VectorConvertAvailable();

// Whether the processor offers that path (Table always; Vector when any
// vector step is there).
bool ConvertPathAvailable(YuvConvertPath path);

// A short name of the path for reports: "table", "vector 128-bit", ...
const char *ConvertPathName(YuvConvertPath path);

// Builds the process-wide tables (also done by the first conversion).
void BuildConvertTables();

// Converts one frame into dst (rows of at least width * 3 bytes, dstStride
// bytes apart). u and v point to the U (Cb) and V (Cr) planes. Returns false
// and writes nothing when a pointer is null, the size is not convertible or
// the stride is too small.
bool ConvertI420ToBgr24(const uint8_t *y, const uint8_t *u, const uint8_t *v,
                        int width, int height, uint8_t *dst, int dstStride,
                        YuvConvertPath path);
