/*
 * Builds the A-law and mu-law code tables once, on first use, and encodes each sample by looking
 * up the positive code of its magnitude, clearing bit 7 for a negative sample. Encode walks the
 * little-endian bytes, and the two public encoders differ only in the look-up lambda they pass it.
 */
#include "devicelayer/media/G711.h"

#include <cstdint>

namespace {

// The positive A-law code (bit 7 set, even bits inverted) of a 12-bit
// magnitude (the sample's magnitude >> 4).
unsigned char AlawCode(int ix)
{
    // Magnitudes up to 15 are their own code; a larger one is halved until it is below 32, with
    // the halvings counted into the exponent. For example, 40 halves to 20 with exponent 2, loses
    // 16 to become 4, and gains 2 << 4, giving 36.
    if (ix > 15) {
        int exponent = 1;
        while (ix > 16 + 15) {
            ix >>= 1;
            ++exponent;
        }
        ix -= 16;
        ix += exponent << 4;
    }
    return static_cast<unsigned char>((ix | 0x80) ^ 0x55);
}

// The positive mu-law code (bit 7 set) of a 16-bit magnitude.
unsigned char UlawCode(int magnitude)
{
    int biased = (magnitude >> 2) + 33;
    if (biased > 0x1FFF)
        biased = 0x1FFF;
    int segment = 1;
    for (int i = biased >> 6; i != 0; i >>= 1)
        ++segment;
    const int high = 0x08 - segment;
    const int low = 0x0F - ((biased >> segment) & 0x0F);
    return static_cast<unsigned char>((high << 4) | low | 0x80);
}

struct Tables {
    unsigned char alaw[2048];   // by magnitude >> 4
    // Every magnitude from 4+8i to 11+8i shares one code, because its two biased values differ
    // only in bit 0, which a segment of 1 or more shifts out. Index 4095 covers magnitude 32767.
    unsigned char ulaw[4096];   // by (magnitude - 4) >> 3, magnitude 4 and up
    Tables()
    {
        for (int i = 0; i < 2048; ++i)
            alaw[i] = AlawCode(i);
        for (int i = 0; i < 4096; ++i)
            ulaw[i] = UlawCode(4 + 8 * i);
    }
};

const Tables &G711Tables()
{
    static const Tables tables;
    return tables;
}

// The sample at index i of little-endian bytes.
int SampleAt(const unsigned char *bytes, int i)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
}

template <typename Code>
int Encode(const short *samples, int byteCount, unsigned char *out, int *outCount, Code code)
{
    // Counts of 0 or 1 encode no sample, so null pointers pass for them.
    if (byteCount < 0 || (byteCount > 1 && (!samples || !out))) {
        if (outCount)
            *outCount = 0;
        return 0;
    }
    const int n = byteCount / 2;
    const auto *bytes = reinterpret_cast<const unsigned char *>(samples);
    for (int i = 0; i < n; ++i) {
        const int sample = SampleAt(bytes, i);
        const bool negative = sample < 0;
        out[i] = code(negative ? -sample : sample, negative);
    }
    if (outCount)
        *outCount = n;
    return 1;
}

} // namespace

int G711AlawEncode(const short *samples, int byteCount, unsigned char *out, int *outCount)
{
    const Tables &t = G711Tables();
    return Encode(samples, byteCount, out, outCount, [&t](int magnitude, bool negative) -> unsigned char {
        if (magnitude > 32767)
            return 0x2A;   // -32768
        const unsigned char c = t.alaw[magnitude >> 4];
        return negative ? c & 0x7F : c;
    });
}

int G711UlawEncode(const short *samples, int byteCount, unsigned char *out, int *outCount)
{
    const Tables &t = G711Tables();
    return Encode(samples, byteCount, out, outCount, [&t](int magnitude, bool negative) -> unsigned char {
        if (magnitude > 32767)
            return 0x00;   // -32768
        // Magnitudes 0 to 3 lie below the table's first bucket.
        const unsigned char c = magnitude <= 3 ? 0xFF : t.ulaw[(magnitude - 4) >> 3];
        return negative ? c & 0x7F : c;
    });
}
