#pragma once
// Text conversions between UTF-8 and the local 8-bit form that the vendor
// libraries take for file paths. The local form is UTF-8 (the Linux locale),
// so the conversions keep the text as it is; they still drop bytes that are
// not UTF-8 and bound every write. No state and no locks.

#include <QString>
#include <QtGlobal>

#include <cstddef>

enum : int {
    UTF8_NOT_A_LEAD_BYTE = 8,   // DecodeUtf8Char: skip one byte
};

// Decodes one sequence at `seq`: returns its length (1-6) and the decoded value
// cut to 16 bits in *out; -1 for a null pointer; UTF8_NOT_A_LEAD_BYTE for a
// byte that cannot start a sequence (0x80-0xBF, 0xFE, 0xFF) and for a lead
// byte whose sequence is cut short (a following byte that is not 10xxxxxx,
// the terminating zero included). Never reads past a zero byte.
int DecodeUtf8Char(quint16 *out, const char *seq);

// Encodes one UTF-16 code unit as 1 to 3 bytes into `out` of `capacity` bytes
// and returns the count; -1 (nothing written) for the unit 0 or when the bytes
// do not fit.
int EncodeUtf8Char(char *out, std::size_t capacity, quint16 unit);

// Converts one UTF-16 code unit to its local form (1 to 3 bytes) in `out` of
// `capacity` bytes and returns the byte count. The unit 0 gives one zero byte.
// Nothing is converted (0 returned, nothing written) for a surrogate half,
// which has no local form by itself, when the bytes do not fit, or for a null
// buffer.
int WideCharToLocal(quint16 unit, char *out, std::size_t capacity);

// Converts exactly the two local bytes at `bytes` to one UTF-16 code unit:
// returns 1 with the unit in *out when they form one two-byte character;
// otherwise nothing is converted, *out is left unchanged and the system's
// error code for an invalid sequence (EILSEQ) is returned.
int LocalCharToWide(const char *bytes, quint16 *out);

// Copies the zero-terminated UTF-8 text `src` into `dst` of `dstSize` bytes in
// the local form, skipping bytes that cannot start a sequence, sequences that
// are cut short and sequences of five or six bytes. Stops before a character
// that does not fit with the terminator; `dst` is always terminated. Returns
// the number of bytes before the terminator, or -1 (nothing written) for a
// null pointer or a size of 0.
int Utf8ToLocal(const char *src, char *dst, std::size_t dstSize);

// The zero-terminated local text as a QString (empty for a null pointer).
QString LocalToUtf8String(const char *text);
