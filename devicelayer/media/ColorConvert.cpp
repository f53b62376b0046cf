#include "devicelayer/media/ColorConvert.h"

#include <algorithm>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#define OVX_HAVE_X86_VECTOR 1
#include <tmmintrin.h>
#endif

namespace {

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
        g_tables.luma[i] = i * 9535 - 152560;
        g_tables.blueCb[i] = d * 16531;
        g_tables.greenCb[i] = d * 3203;
        g_tables.greenCr[i] = d * 6660;
        g_tables.redCr[i] = d * 13074;
    }
}

inline uint8_t Clamp13(int sum)
{
    if (sum < 0)
        return 0;
    if (sum >= 0x200000)
        return 255;
    return static_cast<uint8_t>(sum >> 13);
}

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
        return smooth ? Avg(Avg(above[x], below[x]), row[x]) : row[x];
    }
};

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

void TableSpan(const RowPair &p, int x0)
{
    const ConvertTables &t = g_tables;
    const int lastChroma = p.chromaWidth - 1;
    for (int x = x0; x < p.width; x += 2) {
        const int cx = std::min(x >> 1, lastChroma);
        const uint8_t cb = p.u.At(cx);
        const uint8_t cr = p.v.At(cx);
        const int bAdd = t.blueCb[cb];
        const int gSub = t.greenCb[cb] + t.greenCr[cr];
        const int rAdd = t.redCr[cr];
        const int count = std::min(2, p.width - x);
        for (int i = 0; i < count; ++i) {
            const int px = x + i;
            int l = t.luma[p.y0.At(px)];
            uint8_t *o = p.out0 + px * 3;
            o[0] = Clamp13(l + bAdd);
            o[1] = Clamp13(l - gSub);
            o[2] = Clamp13(l + rAdd);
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

bool DetectSsse3()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

// Byte shuffles that interleave 16 blue, 16 green and 16 red bytes into 48
// bytes of B, G, R triples; -128 (0x80) yields a zero byte.
struct InterleaveMasks
{
    alignas(16) int8_t m[3][3][16];  // [output block][channel][byte]
    InterleaveMasks()
    {
        for (int block = 0; block < 3; ++block)
            for (int channel = 0; channel < 3; ++channel)
                for (int j = 0; j < 16; ++j) {
                    const int pos = block * 16 + j;
                    m[block][channel][j] = (pos % 3 == channel) ? static_cast<int8_t>(pos / 3)
                                                                : static_cast<int8_t>(-128);
                }
    }
};

const InterleaveMasks g_masks;

__attribute__((target("ssse3"))) inline __m128i LoadSmoothed16(const SmoothedRow &r, int x)
{
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r.row + x));
    if (!r.smooth)
        return row;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r.above + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r.below + x));
    return _mm_avg_epu8(_mm_avg_epu8(a, b), row);
}

__attribute__((target("ssse3"))) inline __m128i LoadSmoothed8(const SmoothedRow &r, int x)
{
    const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(r.row + x));
    if (!r.smooth)
        return row;
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(r.above + x));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(r.below + x));
    return _mm_avg_epu8(_mm_avg_epu8(a, b), row);
}

__attribute__((target("ssse3"))) inline void Store48(uint8_t *out, __m128i b, __m128i g, __m128i r)
{
    const InterleaveMasks &k = g_masks;
    for (int block = 0; block < 3; ++block) {
        const __m128i mb = _mm_load_si128(reinterpret_cast<const __m128i *>(k.m[block][0]));
        const __m128i mg = _mm_load_si128(reinterpret_cast<const __m128i *>(k.m[block][1]));
        const __m128i mr = _mm_load_si128(reinterpret_cast<const __m128i *>(k.m[block][2]));
        const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, mb), _mm_shuffle_epi8(g, mg)),
                                       _mm_shuffle_epi8(r, mr));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + block * 16), v);
    }
}

__attribute__((target("ssse3"))) inline void VectorRow(uint8_t *out, __m128i y, __m128i bLo, __m128i bHi,
                                                        __m128i gLo, __m128i gHi, __m128i rLo, __m128i rHi)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i c16 = _mm_set1_epi16(16);
    const __m128i c74 = _mm_set1_epi16(74);
    const __m128i yLo = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(y, zero), c16), c74);
    const __m128i yHi = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(y, zero), c16), c74);
    const __m128i blue = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(yLo, bLo), 6),
                                          _mm_srai_epi16(_mm_adds_epi16(yHi, bHi), 6));
    const __m128i green = _mm_packus_epi16(_mm_srai_epi16(_mm_subs_epi16(yLo, gLo), 6),
                                           _mm_srai_epi16(_mm_subs_epi16(yHi, gHi), 6));
    const __m128i red = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(yLo, rLo), 6),
                                         _mm_srai_epi16(_mm_adds_epi16(yHi, rHi), 6));
    Store48(out, blue, green, red);
}

// Converts pixels [0, end) of a pair of middle rows, 16 at a time.
__attribute__((target("ssse3"))) void VectorSpan(const RowPair &p, int end)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i c128 = _mm_set1_epi16(128);
    const __m128i c129 = _mm_set1_epi16(129);
    const __m128i c25 = _mm_set1_epi16(25);
    const __m128i c52 = _mm_set1_epi16(52);
    const __m128i c102 = _mm_set1_epi16(102);
    for (int x = 0; x < end; x += 16) {
        const __m128i cb = _mm_sub_epi16(_mm_unpacklo_epi8(LoadSmoothed8(p.u, x >> 1), zero), c128);
        const __m128i cr = _mm_sub_epi16(_mm_unpacklo_epi8(LoadSmoothed8(p.v, x >> 1), zero), c128);
        const __m128i b = _mm_mullo_epi16(cb, c129);
        const __m128i g = _mm_adds_epi16(_mm_mullo_epi16(cb, c25), _mm_mullo_epi16(cr, c52));
        const __m128i r = _mm_mullo_epi16(cr, c102);
        // Each chroma term serves two neighbouring pixels.
        const __m128i bLo = _mm_unpacklo_epi16(b, b), bHi = _mm_unpackhi_epi16(b, b);
        const __m128i gLo = _mm_unpacklo_epi16(g, g), gHi = _mm_unpackhi_epi16(g, g);
        const __m128i rLo = _mm_unpacklo_epi16(r, r), rHi = _mm_unpackhi_epi16(r, r);
        VectorRow(p.out0 + x * 3, LoadSmoothed16(p.y0, x), bLo, bHi, gLo, gHi, rLo, rHi);
        VectorRow(p.out1 + x * 3, LoadSmoothed16(p.y1, x), bLo, bHi, gLo, gHi, rLo, rHi);
    }
}

#endif // OVX_HAVE_X86_VECTOR

} // namespace

bool IsConvertibleFrameSize(int width, int height)
{
    return width >= 2 && height >= 2 && width <= kMaxVideoFrameSide && height <= kMaxVideoFrameSide;
}

long long I420FrameBytes(int width, int height)
{
    if (!IsConvertibleFrameSize(width, height))
        return -1;
    return static_cast<long long>(width) * height * 3 / 2;
}

bool VectorConvertAvailable()
{
#ifdef OVX_HAVE_X86_VECTOR
    static const bool available = DetectSsse3();
    return available;
#else
    return false;
#endif
}

void BuildConvertTables()
{
    std::call_once(g_tablesOnce, FillTables);
}

bool ConvertI420ToBgr24(const uint8_t *y, const uint8_t *u, const uint8_t *v,
                        int width, int height, uint8_t *dst, int dstStride,
                        YuvConvertPath path)
{
    if (!y || !u || !v || !dst || !IsConvertibleFrameSize(width, height)
        || static_cast<long long>(dstStride) < static_cast<long long>(width) * 3)
        return false;
    BuildConvertTables();

    const bool vector = path == YuvConvertPath::Vector && VectorConvertAvailable();
    const int chromaWidth = width / 2;
    const int chromaRows = height / 2;
    const int pairs = (height + 1) / 2;
    const int vectorEnd = width / 16 * 16;

    for (int pair = 0; pair < pairs; ++pair) {
        const int r0 = pair * 2;
        const int r1 = r0 + 1;
        const int chromaRow = std::min(pair, chromaRows - 1);
        RowPair p;
        p.width = width;
        p.chromaWidth = chromaWidth;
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
        if (vector && pair > 0 && pair < pairs - 1 && vectorEnd > 0) {
            VectorSpan(p, vectorEnd);
            x0 = vectorEnd;
        }
#else
        (void)vector;
        (void)vectorEnd;
#endif
        TableSpan(p, x0);
    }
    return true;
}
