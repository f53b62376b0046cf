/*
 * Converts text between UTF-8 and the local 8-bit form one character at a time, with Utf8ToLocal
 * as the text-level copy built on DecodeUtf8Char. WideCharToLocal and LocalCharToWide do their own
 * checks before encoding or decoding, and every write is bounded by the caller's capacity. Nothing
 * is kept between calls.
 */
#include "core/util/CodePage.h"

#include <cerrno>
#include <cstring>

namespace {

bool IsContinuation(unsigned char c)
{
    // A continuation byte has the form 10xxxxxx; the zero byte fails this test, which is how a
    // sequence cut short by the end of the string is caught.
    return (c & 0xC0) == 0x80;
}

} // namespace

int DecodeUtf8Char(quint16 *out, const char *seq)
{
    if (!seq || !out)
        return -1;
    const unsigned char lead = static_cast<unsigned char>(seq[0]);
    int length;
    quint32 value;
    // The lead byte fixes the length and gives the first bits of the value; for example 0xC3 is
    // below 0xE0, so the length is 2 and the value starts as 0x03.
    if (lead < 0x80) {
        length = 1;
        value = lead;
    } else if (lead < 0xC0) {
        return UTF8_NOT_A_LEAD_BYTE;
    } else if (lead < 0xE0) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead < 0xF0) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead < 0xF8) {
        length = 4;
        value = lead & 0x07;
    } else if (lead < 0xFC) {
        length = 5;
        value = lead & 0x03;
    } else if (lead < 0xFE) {
        length = 6;
        value = lead & 0x01;
    } else {
        return UTF8_NOT_A_LEAD_BYTE;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(seq[i]);
        if (!IsContinuation(c))   // also stops at the terminating zero
            return UTF8_NOT_A_LEAD_BYTE;
        // Each continuation byte adds six bits: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
        value = (value << 6) | (c & 0x3F);
    }
    *out = static_cast<quint16>(value);
    return length;
}

int EncodeUtf8Char(char *out, std::size_t capacity, quint16 unit)
{
    if (!out || unit == 0)
        return -1;
    if (unit <= 0x7F) {
        if (capacity < 1)
            return -1;
        out[0] = static_cast<char>(unit);
        return 1;
    }
    if (unit <= 0x7FF) {
        if (capacity < 2)
            return -1;
        // Two bytes carry eleven bits: the unit 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
        // 0xA9.
        out[0] = static_cast<char>(0xC0 | (unit >> 6));
        out[1] = static_cast<char>(0x80 | (unit & 0x3F));
        return 2;
    }
    if (capacity < 3)
        return -1;
    out[0] = static_cast<char>(0xE0 | (unit >> 12));
    out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (unit & 0x3F));
    return 3;
}

int WideCharToLocal(quint16 unit, char *out, std::size_t capacity)
{
    if (!out || (unit >= 0xD800 && unit <= 0xDFFF))
        return 0;
    // Handled here because EncodeUtf8Char refuses the unit 0.
    if (unit == 0) {
        if (capacity < 1)
            return 0;
        out[0] = '\0';
        return 1;
    }
    const int n = EncodeUtf8Char(out, capacity, unit);
    return n > 0 ? n : 0;
}

int LocalCharToWide(const char *bytes, quint16 *out)
{
    if (!bytes || !out)
        return EILSEQ;
    // One two-byte sequence that is not an over-long form of an ASCII byte;
    // the second byte is read only after a lead byte.
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    // 0xC0 and 0xC1 could only encode values below 0x80, and 0xE0 and up start longer sequences. A
    // zero first byte is refused here as well, so bytes[1] is never read past a terminator.
    if (lead < 0xC2 || lead > 0xDF)
        return EILSEQ;
    const unsigned char trail = static_cast<unsigned char>(bytes[1]);
    if (!IsContinuation(trail))
        return EILSEQ;
    *out = static_cast<quint16>(((lead & 0x1F) << 6) | (trail & 0x3F));
    return 1;
}

int Utf8ToLocal(const char *src, char *dst, std::size_t dstSize)
{
    if (!src || !dst || dstSize == 0)
        return -1;
    std::size_t written = 0;
    while (*src) {
        quint16 unit = 0;
        const int length = DecodeUtf8Char(&unit, src);
        if (length == UTF8_NOT_A_LEAD_BYTE) {
            ++src;
            continue;
        }
        // Five- and six-byte sequences are stepped over without being copied.
        if (length <= 4) {
            // One byte is kept for the terminator: with dstSize 4, "a" and then the two-byte "é"
            // need 1 + 2 + 1 = 4 and fit, so 3 bytes are written.
            if (written + static_cast<std::size_t>(length) + 1 > dstSize)
                break;
            std::memcpy(dst + written, src, static_cast<std::size_t>(length));
            written += static_cast<std::size_t>(length);
        }
        src += length;
    }
    dst[written] = '\0';
    return static_cast<int>(written);
}

QString LocalToUtf8String(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}
