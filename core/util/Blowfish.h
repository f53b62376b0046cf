#pragma once
// The Blowfish block cipher (64-bit block, 16 rounds, key of 1 to 56 bytes)
// with ECB, CBC and CFB (64-bit feedback) over whole 8-byte blocks.
//
// Threads and locks: an object holds no lock; one object may be used by one
// thread at a time. Separate objects are independent.

#include <QtGlobal>

#include "core/util/BlowfishTables.h"

// One 64-bit block as two words, left then right. Also the form of the
// initial vector.
struct BLOWFISH_BLOCK {
    quint32 left;
    quint32 right;
};

enum : int {
    BLOWFISH_MODE_ECB = 0,   // any value other than CBC and CFB means ECB
    BLOWFISH_MODE_CBC = 1,
    BLOWFISH_MODE_CFB = 2,
    BLOWFISH_MAX_KEY_LENGTH = 56,
};

class CBlowfish
{
public:
    // Runs the key schedule with at most the first 56 key bytes. A null key
    // or a key length of 0 leaves the initial P-array unkeyed.
    CBlowfish(const unsigned char *key, unsigned int keyLength,
              const BLOWFISH_BLOCK &initVector);

    void EncryptBlock(BLOWFISH_BLOCK &block) const;
    void DecryptBlock(BLOWFISH_BLOCK &block) const;

    // In place over `length` bytes. A length of 0 or one that is not a
    // multiple of 8 leaves the data unchanged. The chaining of CBC and CFB
    // restarts from the initial vector on every call. Bytes are read as
    // big-endian words: bytes 0-3 the left word, bytes 4-7 the right word.
    void Encrypt(unsigned char *buffer, unsigned int length, int mode);
    void Decrypt(unsigned char *buffer, unsigned int length, int mode);

    // As above from `in` to `out` (`in` is not changed; both may be the same).
    void EncryptTo(const unsigned char *in, unsigned char *out, unsigned int length, int mode);
    void DecryptTo(const unsigned char *in, unsigned char *out, unsigned int length, int mode);

private:
    quint32 Round(quint32 x) const;

    BLOWFISH_BLOCK m_initVector;   // as given to the constructor
    BLOWFISH_BLOCK m_chainStart;   // the value every call's chaining starts from
    quint32 m_p[BLOWFISH_P_COUNT];
    quint32 m_s[4][BLOWFISH_S_COUNT];
};
