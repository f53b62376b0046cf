/*
 * Converts I420 frames into packed BGR24, smoothing luma and chroma vertically, and chooses for
 * each pair of output rows between a scalar table path and SSSE3 or AVX2 vector steps.
 * ConvertI420ToBgr24 builds the tables once, reads the processor's vector level once, then for
 * each pair of rows fills a RowPair of smoothed-row views and output pointers. The first and last
 * pairs go through Fixed13Span128, the middle pairs through Fixed6Span256 or Fixed6Span128, and
 * TableSpan finishes the columns past the width rounded down to 16, or the whole row when no
 * vector step runs. The tables and the interleave masks are the only shared state; both are
 * written once and only read afterwards.
 */
#include "devicelayer/media/ColorConvert.h"

#include <algorithm>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#define OVX_HAVE_X86_VECTOR 1
#include <immintrin.h>
#endif

namespace {

// Per-value lookup terms in 13-bit fixed point: each entry is its factor times the centred sample,
// so a pixel needs only additions.
struct ConvertTables
{
    int luma[256];   // (i - 16) * 9535
    int blueCb[256]; // (i - 128) * 16531
    int greenCb[256];// (i - 128) * 3203
    int greenCr[256];// (i - 128) * 6660
    int redCr[256];  // (i - 128) * 13074
};

ConvertTables g_tables;
std::once_flag g_tablesOnce;

void FillTables()
{
    for (int i = 0; i < 256; ++i) {
        const int d = i - 128;
        // 152560 is 16 * 9535, so the entry equals (i - 16) * 9535: Y = 16 gives 0, Y = 235 gives
        // 2,088,165.
        g_tables.luma[i] = i * 9535 - 152560;
        g_tables.blueCb[i] = d * 16531;
        g_tables.greenCb[i] = d * 3203;
        g_tables.greenCr[i] = d * 6660;
        g_tables.redCr[i] = d * 13074;
    }
}

// Turns a 13-bit fixed-point sum into a byte; 0x200000 is 256 << 13. Example: 2,088,165 >> 13 =
// 254, and a negative sum gives 0.
inline uint8_t Clamp13(int sum)
{
    if (sum < 0)
        return 0;
    if (sum >= 0x200000)
        return 255;
    return static_cast<uint8_t>(sum >> 13);
}

// Rounds half up: Avg(1, 2) = 2.
inline uint8_t Avg(unsigned a, unsigned b)
{
    return static_cast<uint8_t>((a + b + 1) >> 1);
}

// One source row after vertical smoothing: the row itself, or the rows
// above and below it blended into it.
struct SmoothedRow
{
    const uint8_t *above = nullptr;
    const uint8_t *row = nullptr;
    const uint8_t *below = nullptr;
    bool smooth = false;

    uint8_t At(int x) const
    {
        // The weights come out as roughly a quarter each for the rows above and below and a half
        // for the row itself.
        return smooth ? Avg(Avg(above[x], below[x]), row[x]) : row[x];
    }
};

// Views row r of a plane of `rows` rows; only rows with a neighbour on both sides are smoothed, so
// no read goes outside the plane.
SmoothedRow MakeRow(const uint8_t *plane, int stride, int rows, int r)
{
    SmoothedRow s;
    s.row = plane + static_cast<long long>(r) * stride;
    if (r > 0 && r < rows - 1) {
        s.smooth = true;
        s.above = s.row - stride;
        s.below = s.row + stride;
    }
    return s;
}

// Everything one pair of output rows needs.
struct RowPair
{
    SmoothedRow y0, y1, u, v;
    uint8_t *out0 = nullptr;
    uint8_t *out1 = nullptr;  // null for a lone last row of an odd height
    int width = 0;
    int chromaWidth = 0;
};

// Converts pixels from x0 to the end of the row two at a time, the two sharing one chroma sample;
// x0 is even because callers pass 0 or a multiple of 16.
void TableSpan(const RowPair &p, int x0)
{
    const ConvertTables &t = g_tables;
    const int lastChroma = p.chromaWidth - 1;
    for (int x = x0; x < p.width; x += 2) {
        // An odd width reuses the last chroma sample: width 5 has chroma width 2, so x = 4 reads
        // cx = min(2, 1) = 1.
        const int cx = std::min(x >> 1, lastChroma);
        const uint8_t cb = p.u.At(cx);
        const uint8_t cr = p.v.At(cx);
        const int bAdd = t.blueCb[cb];
        // Green subtracts both chroma terms, hence their sum here and l - gSub below.
        const int gSub = t.greenCb[cb] + t.greenCr[cr];
        const int rAdd = t.redCr[cr];
        // Only one pixel remains at an odd width's last column.
        const int count = std::min(2, p.width - x);
        for (int i = 0; i < count; ++i) {
            const int px = x + i;
            int l = t.luma[p.y0.At(px)];
            uint8_t *o = p.out0 + px * 3;
            o[0] = Clamp13(l + bAdd);
            o[1] = Clamp13(l - gSub);
            o[2] = Clamp13(l + rAdd);
            // out1 is null for the lone last row of an odd height; that row then writes only out0.
            if (p.out1) {
                l = t.luma[p.y1.At(px)];
                o = p.out1 + px * 3;
                o[0] = Clamp13(l + bAdd);
                o[1] = Clamp13(l - gSub);
                o[2] = Clamp13(l + rAdd);
            }
        }
    }
}

#ifdef OVX_HAVE_X86_VECTOR

// What the processor offers, best first.
enum class VectorLevel
{
    None,
    Ssse3,
    Avx2,
};

VectorLevel DetectVectorLevel()
{
    // Prepares the processor data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return VectorLevel::Avx2;
    if (__builtin_cpu_supports("ssse3"))
        return VectorLevel::Ssse3;
    return VectorLevel::None;
}

VectorLevel ProcessorVectorLevel()
{
    // Detected once; the function-local static is initialised thread-safely.
    static const VectorLevel level = DetectVectorLevel();
    return level;
}

// Byte shuffles that interleave 16 blue, 16 green and 16 red bytes into 48
// bytes of B, G, R triples; -128 (0x80) yields a zero byte.
struct InterleaveMasks
{
    // Output byte pos of a block takes channel pos % 3 from source byte pos / 3.
    alignas(16) int8_t m[3][3][16];  // [output block][channel][byte]
    InterleaveMasks()
    {
        for (int block = 0; block < 3; ++block)
            for (int channel = 0; channel < 3; ++channel)
                for (int j = 0; j < 16; ++j) {
                    // Example: block 1, j = 0 is output byte 16; 16 % 3 = 1, so the green mask
                    // takes byte 5 there and the other two masks give zero, which lets three
                    // shuffles be ORed into one block.
                    const int pos = block * 16 + j;
                    m[block][channel][j] = (pos % 3 == channel) ? static_cast<int8_t>(pos / 3)
                                                                : static_cast<int8_t>(-128);
                }
    }
};

const InterleaveMasks g_masks;

// A row to be read smoothed: for a row taken as it is, the rows above and
// below are the row itself (avg(avg(c, c), c) = c), so every row is read
// the same way, without a branch.
struct SmoothSource
{
    const uint8_t *above;
    const uint8_t *row;
    const uint8_t *below;
};

SmoothSource SourceOf(const SmoothedRow &r)
{
    if (r.smooth)
        return {r.above, r.row, r.below};
    return {r.row, r.row, r.row};
}

// ---------------------------------------------------------------- 128-bit

// The nine interleave masks, loaded once per span and kept in registers.
struct Masks128
{
    __m128i m[3][3];
};

__attribute__((target("ssse3"))) inline Masks128 LoadMasks128()
{
    Masks128 k;
    for (int block = 0; block < 3; ++block)
        for (int channel = 0; channel < 3; ++channel)
            k.m[block][channel] =
                _mm_load_si128(reinterpret_cast<const __m128i *>(g_masks.m[block][channel]));
    return k;
}

// Reads 16 bytes at x from each of the three rows; callers keep x + 16 within the row.
__attribute__((target("ssse3"))) inline __m128i Smooth16(const SmoothSource &s, int x)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.above + x));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.row + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.below + x));
    return _mm_avg_epu8(_mm_avg_epu8(a, b), r);
}

// 8 chroma bytes serve 16 pixels.
__attribute__((target("ssse3"))) inline __m128i Smooth8(const SmoothSource &s, int x)
{
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s.above + x));
    const __m128i r = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s.row + x));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s.below + x));
    return _mm_avg_epu8(_mm_avg_epu8(a, b), r);
}

__attribute__((target("ssse3"))) inline void Store48(uint8_t *out, const Masks128 &k, __m128i b, __m128i g,
                                                     __m128i r)
{
    for (int block = 0; block < 3; ++block) {
        // Each shuffle places one channel's bytes and zeros the rest, so ORing the three gives 16
        // finished output bytes.
        const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, k.m[block][0]),
                                                    _mm_shuffle_epi8(g, k.m[block][1])),
                                       _mm_shuffle_epi8(r, k.m[block][2]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + block * 16), v);
    }
}

// 16 pixels of one row by the 16-bit formulas; the chroma terms are given
// per pixel (each chroma term already doubled for its two pixels).
__attribute__((target("ssse3"))) inline void Fixed6Row16(uint8_t *out, const Masks128 &k, __m128i y, __m128i bLo,
                                                         __m128i bHi, __m128i gLo, __m128i gHi, __m128i rLo,
                                                         __m128i rHi)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i c16 = _mm_set1_epi16(16);
    const __m128i c74 = _mm_set1_epi16(74);
    // 74 / 64 approximates 9535 / 8192. Y = 255 gives 239 * 74 = 17,686, which still fits in 16
    // bits.
    const __m128i yLo = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(y, zero), c16), c74);
    const __m128i yHi = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(y, zero), c16), c74);
    // The adds saturate: Y = 255 plus the largest blue term 127 * 129 = 16,383 would reach 34,069
    // and wrap; saturated to 32,767, it shifts to 511 and packs to 255.
    const __m128i blue = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(yLo, bLo), 6),
                                          _mm_srai_epi16(_mm_adds_epi16(yHi, bHi), 6));
    const __m128i green = _mm_packus_epi16(_mm_srai_epi16(_mm_subs_epi16(yLo, gLo), 6),
                                           _mm_srai_epi16(_mm_subs_epi16(yHi, gHi), 6));
    const __m128i red = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(yLo, rLo), 6),
                                         _mm_srai_epi16(_mm_adds_epi16(yHi, rHi), 6));
    Store48(out, k, blue, green, red);
}

// Pixels [x0, end) of a pair of middle rows, 16 at a time, by the 16-bit
// formulas. The chroma of the pair is smoothed once and serves both rows.
__attribute__((target("ssse3"))) void Fixed6Span128(const RowPair &p, int x0, int end)
{
    const Masks128 k = LoadMasks128();
    const SmoothSource y0 = SourceOf(p.y0), y1 = SourceOf(p.y1);
    const SmoothSource u = SourceOf(p.u), v = SourceOf(p.v);
    const __m128i zero = _mm_setzero_si128();
    const __m128i c128 = _mm_set1_epi16(128);
    const __m128i c129 = _mm_set1_epi16(129);
    const __m128i c25 = _mm_set1_epi16(25);
    const __m128i c52 = _mm_set1_epi16(52);
    const __m128i c102 = _mm_set1_epi16(102);
    // end is a multiple of 16 no larger than the width, so the 16 luma bytes at x and the 8 chroma
    // bytes at x / 2 stay inside their rows.
    for (int x = x0; x < end; x += 16) {
        const __m128i cb = _mm_sub_epi16(_mm_unpacklo_epi8(Smooth8(u, x >> 1), zero), c128);
        const __m128i cr = _mm_sub_epi16(_mm_unpacklo_epi8(Smooth8(v, x >> 1), zero), c128);
        // 129, 25, 52 and 102 over 64 approximate the table factors 16531, 3203, 6660 and 13074
        // over 8192.
        const __m128i b = _mm_mullo_epi16(cb, c129);
        const __m128i g = _mm_adds_epi16(_mm_mullo_epi16(cb, c25), _mm_mullo_epi16(cr, c52));
        const __m128i r = _mm_mullo_epi16(cr, c102);
        // Each chroma term is duplicated into two neighbouring lanes, one for each pixel it
        // serves.
        const __m128i bLo = _mm_unpacklo_epi16(b, b), bHi = _mm_unpackhi_epi16(b, b);
        const __m128i gLo = _mm_unpacklo_epi16(g, g), gHi = _mm_unpackhi_epi16(g, g);
        const __m128i rLo = _mm_unpacklo_epi16(r, r), rHi = _mm_unpackhi_epi16(r, r);
        Fixed6Row16(p.out0 + x * 3, k, Smooth16(y0, x), bLo, bHi, gLo, gHi, rLo, rHi);
        // out1 is written without a check: only middle pairs come here, and every middle pair has
        // both rows.
        Fixed6Row16(p.out1 + x * 3, k, Smooth16(y1, x), bLo, bHi, gLo, gHi, rLo, rHi);
    }
}

// One row of 16 pixels by the table formulas ((Y - 16) * 9535 and the
// chroma factors in 13-bit fixed point), exactly as the table path.
__attribute__((target("ssse3"))) inline void Fixed13Row16(uint8_t *out, const Masks128 &k, __m128i y,
                                                          const __m128i cb[2], const __m128i cr[2])
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i c16 = _mm_set1_epi16(16);
    // madd multiplies pairs of 16-bit lanes and adds each pair: with lanes (Y - 16, Cb - 128) this
    // gives (Y - 16) * 9535 + (Cb - 128) * 16531 in 32 bits, the table path's sum for blue.
    const __m128i kBlue = _mm_set1_epi32((16531 << 16) | 9535);
    const __m128i kRed = _mm_set1_epi32((13074 << 16) | 9535);
    // Green needs three products: (Y, Cb) against (9535, -3203), plus (Cr, 0) against (-6660, 0).
    const __m128i kGreenY = _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(-3203) << 16) | 9535u));
    const __m128i kGreenCr = _mm_set1_epi32(static_cast<int>(static_cast<uint16_t>(-6660)));
    const __m128i yw[2] = {_mm_sub_epi16(_mm_unpacklo_epi8(y, zero), c16),
                           _mm_sub_epi16(_mm_unpackhi_epi8(y, zero), c16)};
    __m128i blue[2], green[2], red[2];
    for (int h = 0; h < 2; ++h) {
        const __m128i ybLo = _mm_unpacklo_epi16(yw[h], cb[h]);
        const __m128i ybHi = _mm_unpackhi_epi16(yw[h], cb[h]);
        const __m128i yrLo = _mm_unpacklo_epi16(yw[h], cr[h]);
        const __m128i yrHi = _mm_unpackhi_epi16(yw[h], cr[h]);
        const __m128i crLo = _mm_unpacklo_epi16(cr[h], zero);
        const __m128i crHi = _mm_unpackhi_epi16(cr[h], zero);
        // The arithmetic shift by 13 gives the same byte as Clamp13's >> 13 for sums that land in
        // 0..255.
        blue[h] = _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(ybLo, kBlue), 13),
                                  _mm_srai_epi32(_mm_madd_epi16(ybHi, kBlue), 13));
        red[h] = _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(yrLo, kRed), 13),
                                 _mm_srai_epi32(_mm_madd_epi16(yrHi, kRed), 13));
        const __m128i gLo = _mm_add_epi32(_mm_madd_epi16(ybLo, kGreenY), _mm_madd_epi16(crLo, kGreenCr));
        const __m128i gHi = _mm_add_epi32(_mm_madd_epi16(ybHi, kGreenY), _mm_madd_epi16(crHi, kGreenCr));
        green[h] = _mm_packs_epi32(_mm_srai_epi32(gLo, 13), _mm_srai_epi32(gHi, 13));
    }
    // A negative sum gives 0, one of 0x200000 or more 255: the saturation
    // of the packs does exactly that.
    Store48(out, k, _mm_packus_epi16(blue[0], blue[1]), _mm_packus_epi16(green[0], green[1]),
            _mm_packus_epi16(red[0], red[1]));
}

// Pixels [0, end) of any pair of rows (also the first and the last, and a
// lone last row) by the table formulas, 16 at a time.
__attribute__((target("ssse3"))) void Fixed13Span128(const RowPair &p, int end)
{
    const Masks128 k = LoadMasks128();
    const SmoothSource y0 = SourceOf(p.y0);
    // A lone last row reuses row 0's source; only out0 is written then.
    const SmoothSource y1 = p.out1 ? SourceOf(p.y1) : y0;
    const SmoothSource u = SourceOf(p.u), v = SourceOf(p.v);
    const __m128i zero = _mm_setzero_si128();
    const __m128i c128 = _mm_set1_epi16(128);
    // The same bounds hold as in the 16-bit loop: end is the width rounded down to 16.
    for (int x = 0; x < end; x += 16) {
        const __m128i cb = _mm_sub_epi16(_mm_unpacklo_epi8(Smooth8(u, x >> 1), zero), c128);
        const __m128i cr = _mm_sub_epi16(_mm_unpacklo_epi8(Smooth8(v, x >> 1), zero), c128);
        const __m128i cbPx[2] = {_mm_unpacklo_epi16(cb, cb), _mm_unpackhi_epi16(cb, cb)};
        const __m128i crPx[2] = {_mm_unpacklo_epi16(cr, cr), _mm_unpackhi_epi16(cr, cr)};
        Fixed13Row16(p.out0 + x * 3, k, Smooth16(y0, x), cbPx, crPx);
        if (p.out1)
            Fixed13Row16(p.out1 + x * 3, k, Smooth16(y1, x), cbPx, crPx);
    }
}

// ---------------------------------------------------------------- 256-bit

#pragma GCC push_options
#pragma GCC target("avx2")

struct Masks256
{
    __m256i m[3][3];
};

inline Masks256 LoadMasks256()
{
    Masks256 k;
    for (int block = 0; block < 3; ++block)
        for (int channel = 0; channel < 3; ++channel)
            k.m[block][channel] = _mm256_broadcastsi128_si256(
                _mm_load_si128(reinterpret_cast<const __m128i *>(g_masks.m[block][channel])));
    return k;
}

// Callers keep x + 32 within the row.
inline __m256i Smooth32(const SmoothSource &s, int x)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s.above + x));
    const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s.row + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s.below + x));
    return _mm256_avg_epu8(_mm256_avg_epu8(a, b), r);
}

inline __m128i Smooth16Avx(const SmoothSource &s, int x)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.above + x));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.row + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.below + x));
    return _mm_avg_epu8(_mm_avg_epu8(a, b), r);
}

// 96 bytes of B, G, R triples from 32 blue, green and red bytes. The byte
// shuffles work within each 128-bit half: the low halves give output bytes
// 0-47, the high halves 48-95.
inline void Store96(uint8_t *out, const Masks256 &k, __m256i b, __m256i g, __m256i r)
{
    __m256i block[3];
    for (int i = 0; i < 3; ++i)
        block[i] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, k.m[i][0]),
                                                   _mm256_shuffle_epi8(g, k.m[i][1])),
                                   _mm256_shuffle_epi8(r, k.m[i][2]));
    // 0x20 takes the low halves of blocks 0 and 1: output bytes 0-31.
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                        _mm256_permute2x128_si256(block[0], block[1], 0x20));
    // 0x30 takes the low half of block 2 (bytes 32-47) and the high half of block 0 (bytes 48-63).
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32),
                        _mm256_permute2x128_si256(block[2], block[0], 0x30));
    // 0x31 takes the high halves of blocks 1 and 2: bytes 64-95.
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 64),
                        _mm256_permute2x128_si256(block[1], block[2], 0x31));
}

// 32 pixels of one row by the 16-bit formulas. The unpacks work within
// each half, so the low unpack of luma (pixels 0-7 and 16-23) meets the low
// doubling of the chroma terms (chroma 0-3 and 8-11), and the packs give
// the pixels back in order.
inline void Fixed6Row32(uint8_t *out, const Masks256 &k, __m256i y, __m256i bLo, __m256i bHi, __m256i gLo,
                        __m256i gHi, __m256i rLo, __m256i rHi)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c16 = _mm256_set1_epi16(16);
    const __m256i c74 = _mm256_set1_epi16(74);
    const __m256i yLo = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(y, zero), c16), c74);
    const __m256i yHi = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(y, zero), c16), c74);
    const __m256i blue = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_adds_epi16(yLo, bLo), 6),
                                             _mm256_srai_epi16(_mm256_adds_epi16(yHi, bHi), 6));
    const __m256i green = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_subs_epi16(yLo, gLo), 6),
                                              _mm256_srai_epi16(_mm256_subs_epi16(yHi, gHi), 6));
    const __m256i red = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_adds_epi16(yLo, rLo), 6),
                                            _mm256_srai_epi16(_mm256_adds_epi16(yHi, rHi), 6));
    Store96(out, k, blue, green, red);
}

// Pixels [0, end) of a pair of middle rows: 32 at a time, then 16 with the
// 128-bit step, so both vector paths give the same pixels.
void Fixed6Span256(const RowPair &p, int end)
{
    const Masks256 k = LoadMasks256();
    const SmoothSource y0 = SourceOf(p.y0), y1 = SourceOf(p.y1);
    const SmoothSource u = SourceOf(p.u), v = SourceOf(p.v);
    const __m256i c128 = _mm256_set1_epi16(128);
    const __m256i c129 = _mm256_set1_epi16(129);
    const __m256i c25 = _mm256_set1_epi16(25);
    const __m256i c52 = _mm256_set1_epi16(52);
    const __m256i c102 = _mm256_set1_epi16(102);
    // Example: end 48 gives end32 32, and pixels 32-47 go to Fixed6Span128.
    const int end32 = end / 32 * 32;
    int x = 0;
    for (; x < end32; x += 32) {
        // cvtepu8 widens 16 chroma bytes across both halves in order, so chroma 0-7 lie in the low
        // half and 8-15 in the high half, matching the per-half unpacks in Fixed6Row32.
        const __m256i cb = _mm256_sub_epi16(_mm256_cvtepu8_epi16(Smooth16Avx(u, x >> 1)), c128);
        const __m256i cr = _mm256_sub_epi16(_mm256_cvtepu8_epi16(Smooth16Avx(v, x >> 1)), c128);
        const __m256i b = _mm256_mullo_epi16(cb, c129);
        const __m256i g = _mm256_adds_epi16(_mm256_mullo_epi16(cb, c25), _mm256_mullo_epi16(cr, c52));
        const __m256i r = _mm256_mullo_epi16(cr, c102);
        const __m256i bLo = _mm256_unpacklo_epi16(b, b), bHi = _mm256_unpackhi_epi16(b, b);
        const __m256i gLo = _mm256_unpacklo_epi16(g, g), gHi = _mm256_unpackhi_epi16(g, g);
        const __m256i rLo = _mm256_unpacklo_epi16(r, r), rHi = _mm256_unpackhi_epi16(r, r);
        Fixed6Row32(p.out0 + x * 3, k, Smooth32(y0, x), bLo, bHi, gLo, gHi, rLo, rHi);
        Fixed6Row32(p.out1 + x * 3, k, Smooth32(y1, x), bLo, bHi, gLo, gHi, rLo, rHi);
    }
    if (x < end)
        Fixed6Span128(p, x, end);
}

#pragma GCC pop_options

#endif // OVX_HAVE_X86_VECTOR

} // namespace

bool IsConvertibleFrameSize(int width, int height)
{
    // A side below 2 would leave a chroma plane with no samples, since width / 2 would be 0.
    return width >= 2 && height >= 2 && width <= kMaxVideoFrameSide && height <= kMaxVideoFrameSide;
}

long long I420FrameBytes(int width, int height)
{
    if (!IsConvertibleFrameSize(width, height))
        return -1;
    // Example: 1920 x 1080 gives 3,110,400 bytes, with the product taken in long long.
    return static_cast<long long>(width) * height * 3 / 2;
}

bool ConvertPathAvailable(YuvConvertPath path)
{
#ifdef OVX_HAVE_X86_VECTOR
    const VectorLevel level = ProcessorVectorLevel();
    switch (path) {
    case YuvConvertPath::Table:
        return true;
    case YuvConvertPath::Vector:
    case YuvConvertPath::Vector128:
        // Vector needs at least SSSE3 because its narrowest step is the 128-bit one.
        return level >= VectorLevel::Ssse3;
    case YuvConvertPath::Vector256:
        return level >= VectorLevel::Avx2;
    }
    return false;
#else
    // Without x86 vector support only the table path exists.
    return path == YuvConvertPath::Table;
#endif
}

bool VectorConvertAvailable()
{
    return ConvertPathAvailable(YuvConvertPath::Vector);
}

const char *ConvertPathName(YuvConvertPath path)
{
    switch (path) {
    case YuvConvertPath::Table:
        return "table";
    case YuvConvertPath::Vector:
        return "vector";
    case YuvConvertPath::Vector128:
        return "vector 128-bit";
    case YuvConvertPath::Vector256:
        return "vector 256-bit";
    }
    return "?";
}

void BuildConvertTables()
{
    // Concurrent first callers wait for one FillTables; later calls return at once.
    std::call_once(g_tablesOnce, FillTables);
}

bool ConvertI420ToBgr24(const uint8_t *y, const uint8_t *u, const uint8_t *v,
                        int width, int height, uint8_t *dst, int dstStride,
                        YuvConvertPath path)
{
    // The stride check widens to long long, so a negative stride fails it too.
    if (!y || !u || !v || !dst || !IsConvertibleFrameSize(width, height)
        || static_cast<long long>(dstStride) < static_cast<long long>(width) * 3)
        return false;
    BuildConvertTables();

#ifdef OVX_HAVE_X86_VECTOR
    // The widest vector step the path allows and the processor offers.
    VectorLevel level = VectorLevel::None;
    // Table keeps the level at None, so the vector branch below is skipped.
    if (path != YuvConvertPath::Table)
        level = ProcessorVectorLevel();
    // Vector128 caps the level; Vector256 on an SSSE3-only processor keeps Ssse3, and any vector
    // path without SSSE3 keeps None and runs the table path only.
    if (path == YuvConvertPath::Vector128 && level > VectorLevel::Ssse3)
        level = VectorLevel::Ssse3;
#endif
    // Example: height 5 gives 2 chroma rows and 3 pairs; pair 2 has row 4 only and reads chroma
    // row min(2, 1) = 1.
    const int chromaWidth = width / 2;
    const int chromaRows = height / 2;
    const int pairs = (height + 1) / 2;
    // Width 100 gives 96: the vector step covers pixels 0-95 and TableSpan the last 4.
    const int vectorEnd = width / 16 * 16;

    for (int pair = 0; pair < pairs; ++pair) {
        const int r0 = pair * 2;
        const int r1 = r0 + 1;
        const int chromaRow = std::min(pair, chromaRows - 1);
        RowPair p;
        p.width = width;
        p.chromaWidth = chromaWidth;
        // Luma rows are smoothed against the full height, so rows 0 and height - 1 are taken as
        // they are.
        p.y0 = MakeRow(y, width, height, r0);
        p.out0 = dst + static_cast<long long>(r0) * dstStride;
        if (r1 < height) {
            p.y1 = MakeRow(y, width, height, r1);
            p.out1 = dst + static_cast<long long>(r1) * dstStride;
        }
        p.u = MakeRow(u, chromaWidth, chromaRows, chromaRow);
        p.v = MakeRow(v, chromaWidth, chromaRows, chromaRow);

        int x0 = 0;
#ifdef OVX_HAVE_X86_VECTOR
        if (level != VectorLevel::None && vectorEnd > 0) {
            // The first and last pairs use the 13-bit step, which gives the table path's bytes and
            // handles a lone row; the 16-bit spans write both rows.
            if (pair == 0 || pair == pairs - 1)
                Fixed13Span128(p, vectorEnd); // the table's results, 16 at a time
            else if (level == VectorLevel::Avx2)
                Fixed6Span256(p, vectorEnd);
            else
                Fixed6Span128(p, 0, vectorEnd);
            x0 = vectorEnd;
        }
#else
        (void)vectorEnd;
#endif
        // Finishes the row from x0, which is the whole row when no vector step ran.
        TableSpan(p, x0);
    }
    return true;
}
