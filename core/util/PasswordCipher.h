#pragma once
// Passwords as stored in userinfo.xml and in the remembered log-in of
// Config.ini: the password bytes, followed by one to eight zero bytes up to a
// whole number of 8-byte blocks, enciphered with Blowfish (ECB, all-zero
// initial vector) under the password key and written as upper-case
// hexadecimal text (two digits per byte, high nibble first).
//
// Threads and locks: the password key is guarded by one internal mutex, held
// only to read or replace the key; every call builds its own cipher, so all
// functions may be called from any thread.

#include <QByteArray>

#include <cstddef>

enum : int {
    // The longest password in bytes (UTF-8) that is enciphered and read back.
    PASSWORD_MAX_LENGTH = 95,
    // The longest password text in hexadecimal digits: (95 / 8 + 1) * 8 * 2.
    PASSWORD_TEXT_MAX_LENGTH = (PASSWORD_MAX_LENGTH / 8 + 1) * 8 * 2,
    // The buffer size the dialogs and stores use for a password or its text;
    // it holds either with its terminator.
    PASSWORD_BUFFER_SIZE = 256,
};

// The built-in password key, the default of the setting below.
extern const unsigned char PASSWORD_KEY[8];

// Replaces the key used by EncryptPassword and DecryptPassword. An empty value
// restores PASSWORD_KEY; a key longer than 56 bytes is cut to 56.
void SetPasswordKey(const QByteArray &key);
// The key in use.
QByteArray PasswordKey();

// Writes the text form of `password` (zero-terminated; at most
// PASSWORD_MAX_LENGTH + 1 bytes of it are read) into `text`, followed by a
// terminator. Returns false, with `text` untouched, when the
// password is longer than PASSWORD_MAX_LENGTH bytes, when the text and its
// terminator do not fit in `textCapacity` bytes, or for a null argument.
bool EncryptPassword(const char *password, char *text, std::size_t textCapacity);

// Reads a text written by EncryptPassword back into `password`, zero-terminated.
// Returns false, with `password` untouched, for an odd number of digits, a
// character other than 0-9 and A-F, a byte count that is not a multiple of 8,
// a text longer than PASSWORD_TEXT_MAX_LENGTH digits, a deciphered block that
// holds no terminating zero, a result that does not fit in `passwordCapacity`
// bytes with its terminator, or a null argument. An empty text gives an empty
// password.
bool DecryptPassword(const char *text, char *password, std::size_t passwordCapacity);

// Writes `count` bytes as 2 * `count` upper-case digits; writes no terminator.
void BytesToHex(const unsigned char *bytes, char *out, std::size_t count);

// Decodes the zero-terminated `text` (digits 0-9 and A-F only) into
// length / 2 bytes; writes no terminator. Returns false, with `out` untouched,
// for an odd length, any other character, or more than `outCapacity` bytes.
bool HexToBytes(const char *text, unsigned char *out, std::size_t outCapacity);
