#pragma once
// Copies into fixed-size character fields of records. Every copy is bounded by
// the field's capacity and leaves the field zero-terminated; a text that does
// not fit is cut at a UTF-8 character boundary.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <string>
#include <cstring>
#include <string.h>

// The length of the longest start of the UTF-8 text src[0, srcLen) that
// holds at most maxBytes bytes and ends on a character boundary: a text cut
// to a byte limit never ends in half a multi-byte character. Every cut of a
// text to a byte limit goes through this.
inline std::size_t Utf8CutLength(const char *src, std::size_t srcLen, std::size_t maxBytes)
{
    if (!src || srcLen <= maxBytes)
        return src ? srcLen : 0;
    std::size_t n = maxBytes;
    // src[n] is the first byte left out: while it continues a character,
    // that character is left out whole.
    while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

inline QByteArray Utf8Left(const QByteArray &text, int maxBytes)
{
    const std::size_t n = Utf8CutLength(text.constData(), static_cast<std::size_t>(text.size()),
                                        static_cast<std::size_t>(maxBytes > 0 ? maxBytes : 0));
    return text.left(static_cast<int>(n));
}

// At most maxChars UTF-16 units of `text`, never ending between the two
// halves of a character outside the basic plane.
inline QString LeftOnCharBoundary(const QString &text, int maxChars)
{
    if (maxChars <= 0)
        return QString();
    if (text.size() <= maxChars)
        return text;
    int n = maxChars;
    if (text.at(n).isLowSurrogate() && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

inline void CopyFixedText(char *dst, std::size_t capacity, const char *src, std::size_t srcLen)
{
    if (!dst || capacity == 0)
        return;
    const std::size_t n = Utf8CutLength(src, srcLen, capacity - 1);
    if (n)
        std::memcpy(dst, src, n);
    std::memset(dst + n, 0, capacity - n);
}

inline void CopyFixedText(char *dst, std::size_t capacity, const QByteArray &src)
{
    CopyFixedText(dst, capacity, src.constData(), static_cast<std::size_t>(src.size()));
}

inline void CopyFixedText(char *dst, std::size_t capacity, const QString &src)
{
    CopyFixedText(dst, capacity, src.toUtf8());
}

template <std::size_t N>
inline void CopyFixedText(char (&dst)[N], const QString &src)
{
    CopyFixedText(dst, N, src);
}

template <std::size_t N>
inline void CopyFixedText(char (&dst)[N], const char *src)
{
    CopyFixedText(dst, N, src, src ? strnlen(src, 1u << 20) : 0);
}

// Reads a fixed field that may lack its terminator.
template <std::size_t N>
inline QString FixedTextToString(const char (&src)[N])
{
    return QString::fromUtf8(src, static_cast<int>(strnlen(src, N)));
}

// Copies one fixed field into another; the source may lack its terminator.
template <std::size_t D, std::size_t S>
inline void CopyFixedField(char (&dst)[D], const char (&src)[S])
{
    CopyFixedText(dst, D, src, strnlen(src, S));
}

// The bytes of a fixed field up to its terminator (or its end).
template <std::size_t N>
inline std::string FixedFieldBytes(const char (&src)[N])
{
    return std::string(src, strnlen(src, N));
}
