/*
 * Turns a password into upper-case hexadecimal ciphertext and back, with a Blowfish cipher built
 * anew on each call from the current key. The key is one process-wide value behind a mutex; an
 * empty value stands for the built-in key. Encryption pads the password with zeros before
 * enciphering, and decryption cuts at the first zero, so both sides depend on the same padding.
 */
#include "core/util/PasswordCipher.h"

#include "core/util/Blowfish.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstring>
#include <string.h>

const unsigned char PASSWORD_KEY[8] = {0x5A, 0x3C, 0x9E, 0x1F, 0x7B, 0x2D, 0x4E, 0x68};

namespace {

// Up to 192 digits decode to at most 96 bytes, which also holds the longest padded password: 95
// bytes pad to 96.
constexpr std::size_t kMaxBlockBytes = PASSWORD_TEXT_MAX_LENGTH / 2;

QMutex g_keyMutex;
QByteArray g_key; // empty: PASSWORD_KEY

QByteArray CurrentKey()
{
    QMutexLocker lock(&g_keyMutex);
    if (g_key.isEmpty())
        return QByteArray(reinterpret_cast<const char *>(PASSWORD_KEY), sizeof PASSWORD_KEY);
    return g_key;
}

CBlowfish MakePasswordCipher()
{
    // The key is copied under the lock, and the cipher is built after the lock is released, so no
    // lock is held during construction.
    const QByteArray key = CurrentKey();
    return CBlowfish(reinterpret_cast<const unsigned char *>(key.constData()),
                     static_cast<unsigned int>(key.size()), BLOWFISH_BLOCK{0, 0});
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Clears a work area that held a password.
void Wipe(void *p, std::size_t n)
{
    // Writes through a volatile pointer are kept even though the buffer is never read again.
    volatile unsigned char *v = static_cast<volatile unsigned char *>(p);
    while (n--)
        *v++ = 0;
}

} // namespace

void SetPasswordKey(const QByteArray &key)
{
    QMutexLocker lock(&g_keyMutex);
    g_key = key.left(BLOWFISH_MAX_KEY_LENGTH);
}

QByteArray PasswordKey()
{
    return CurrentKey();
}

void BytesToHex(const unsigned char *bytes, char *out, std::size_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    if (!bytes || !out)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
}

bool HexToBytes(const char *text, unsigned char *out, std::size_t outCapacity)
{
    if (!text || !out)
        return false;
    // Never read further than a text that could fit.
    const std::size_t len = strnlen(text, 2 * outCapacity + 1);
    // strnlen stops at 2 * outCapacity + 1 characters, so a longer text shows as an odd length or
    // as too many bytes and is refused.
    if (len % 2 != 0 || len / 2 > outCapacity)
        return false;
    // Every digit is checked before the first byte is written, so `out` is untouched on failure;
    // lower-case digits fail this check.
    for (std::size_t i = 0; i < len; ++i) {
        if (HexDigitValue(text[i]) < 0)
            return false;
    }
    for (std::size_t i = 0; i < len / 2; ++i)
        out[i] = static_cast<unsigned char>(HexDigitValue(text[2 * i]) << 4 | HexDigitValue(text[2 * i + 1]));
    return true;
}

bool EncryptPassword(const char *password, char *text, std::size_t textCapacity)
{
    if (!password || !text)
        return false;
    const std::size_t len = strnlen(password, PASSWORD_MAX_LENGTH + 1);
    if (len > PASSWORD_MAX_LENGTH)
        return false;
    // There are always one to eight padding zeros: 5 bytes give n = 8, 8 bytes give 16, and 95
    // bytes give 96.
    const std::size_t n = (len / 8) * 8 + 8;
    // Two digits per byte plus the terminator, for example 17 bytes for n = 8, checked before
    // anything is written.
    if (2 * n + 1 > textCapacity)
        return false;

    unsigned char plain[kMaxBlockBytes] = {};
    unsigned char cipher[kMaxBlockBytes] = {};
    std::memcpy(plain, password, len);
    MakePasswordCipher().EncryptTo(plain, cipher, static_cast<unsigned int>(n), BLOWFISH_MODE_ECB);
    BytesToHex(cipher, text, n);
    text[2 * n] = '\0';
    Wipe(plain, sizeof plain);
    return true;
}

bool DecryptPassword(const char *text, char *password, std::size_t passwordCapacity)
{
    if (!text || !password)
        return false;
    unsigned char cipher[kMaxBlockBytes] = {};
    if (!HexToBytes(text, cipher, sizeof cipher))
        return false;
    // HexToBytes has already refused more than 192 digits, so this bound never cuts a text that
    // got this far.
    const std::size_t n = strnlen(text, PASSWORD_TEXT_MAX_LENGTH) / 2;
    if (n % 8 != 0)
        return false;

    unsigned char plain[kMaxBlockBytes] = {};
    MakePasswordCipher().DecryptTo(cipher, plain, static_cast<unsigned int>(n), BLOWFISH_MODE_ECB);
    // The padding zeros end the password; a text without them was not written
    // by EncryptPassword.
    const void *zero = n ? std::memchr(plain, 0, n) : plain;
    bool ok = zero != nullptr;
    if (ok) {
        const std::size_t len = static_cast<std::size_t>(static_cast<const unsigned char *>(zero) - plain);
        ok = len + 1 <= passwordCapacity;
        if (ok) {
            std::memcpy(password, plain, len);
            password[len] = '\0';
        }
    }
    Wipe(plain, sizeof plain);
    return ok;
}
