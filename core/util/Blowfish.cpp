/*
 * Implements the Blowfish cipher over big-endian 8-byte blocks. The constructor builds the keyed
 * P-array and S-boxes. EncryptBlock and DecryptBlock run the 16 rounds on one block. EncryptTo and
 * DecryptTo walk a buffer block by block in ECB, CBC or CFB mode, and Encrypt and Decrypt are
 * their in-place forms. Each buffer call starts its chain from m_chainStart, which nothing here
 * changes, so no chaining state passes between calls.
 */
#include "core/util/Blowfish.h"

#include <cstring>

namespace {

quint32 ReadWord(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

void WriteWord(unsigned char *p, quint32 w)
{
    p[0] = static_cast<unsigned char>(w >> 24);
    p[1] = static_cast<unsigned char>(w >> 16);
    p[2] = static_cast<unsigned char>(w >> 8);
    p[3] = static_cast<unsigned char>(w);
}

BLOWFISH_BLOCK ReadBlock(const unsigned char *p)
{
    return BLOWFISH_BLOCK{ReadWord(p), ReadWord(p + 4)};
}

void WriteBlock(unsigned char *p, const BLOWFISH_BLOCK &b)
{
    WriteWord(p, b.left);
    WriteWord(p + 4, b.right);
}

// Null pointers, an empty buffer or a partial last block make both buffer methods return without
// writing: a length of 12 leaves all 12 bytes untouched.
bool UsableLength(const unsigned char *in, const unsigned char *out, unsigned int length)
{
    return in && out && length != 0 && length % 8 == 0;
}

} // namespace

CBlowfish::CBlowfish(const unsigned char *key, unsigned int keyLength,
                     const BLOWFISH_BLOCK &initVector)
    : m_initVector(initVector)
    , m_chainStart(initVector)
{
    std::memcpy(m_p, kBlowfishInitP, sizeof m_p);
    std::memcpy(m_s, kBlowfishInitS, sizeof m_s);

    if (keyLength > BLOWFISH_MAX_KEY_LENGTH)
        keyLength = BLOWFISH_MAX_KEY_LENGTH;
    if (key && keyLength > 0) {
        // The key bytes are cycled over the 18 P words, four per word, with k wrapping at
        // keyLength: a 3-byte key abc gives the words abca, bcab, cabc and so on.
        unsigned int k = 0;
        for (quint32 &p : m_p) {
            quint32 data = 0;
            for (int i = 0; i < 4; ++i) {
                data = (data << 8) | key[k];
                k = (k + 1) % keyLength;
            }
            p ^= data;
        }
    }

    // A zero block is encrypted again and again, and each result replaces the next pair of P
    // words, then of S entries. Later encryptions already use the entries replaced before them, so
    // the loop order matters: 9 encryptions fill P and 512 fill the S-boxes.
    BLOWFISH_BLOCK block{0, 0};
    for (int i = 0; i < BLOWFISH_P_COUNT; i += 2) {
        EncryptBlock(block);
        m_p[i] = block.left;
        m_p[i + 1] = block.right;
    }
    for (auto &box : m_s) {
        for (int i = 0; i < BLOWFISH_S_COUNT; i += 2) {
            EncryptBlock(block);
            box[i] = block.left;
            box[i + 1] = block.right;
        }
    }
}

quint32 CBlowfish::Round(quint32 x) const
{
    const quint32 a = m_s[0][(x >> 24) & 0xFF];
    const quint32 b = m_s[1][(x >> 16) & 0xFF];
    const quint32 c = m_s[2][(x >> 8) & 0xFF];
    const quint32 d = m_s[3][x & 0xFF];
    return ((a + b) ^ c) + d;
}

void CBlowfish::EncryptBlock(BLOWFISH_BLOCK &block) const
{
    quint32 l = block.left;
    quint32 r = block.right;
    // Eight iterations of two half-rounds each make the 16 rounds over P words 0 to 15; words 16
    // and 17 whiten the output.
    for (int i = 0; i < 16; i += 2) {
        l ^= m_p[i];
        r ^= Round(l);
        r ^= m_p[i + 1];
        l ^= Round(r);
    }
    l ^= m_p[16];
    r ^= m_p[17];
    block.left = r;
    block.right = l;
}

void CBlowfish::DecryptBlock(BLOWFISH_BLOCK &block) const
{
    quint32 l = block.left;
    quint32 r = block.right;
    // Uses the P words in reverse order, which inverts EncryptBlock.
    for (int i = 17; i > 1; i -= 2) {
        l ^= m_p[i];
        r ^= Round(l);
        r ^= m_p[i - 1];
        l ^= Round(r);
    }
    l ^= m_p[1];
    r ^= m_p[0];
    block.left = r;
    block.right = l;
}

void CBlowfish::Encrypt(unsigned char *buffer, unsigned int length, int mode)
{
    EncryptTo(buffer, buffer, length, mode);
}

void CBlowfish::Decrypt(unsigned char *buffer, unsigned int length, int mode)
{
    DecryptTo(buffer, buffer, length, mode);
}

void CBlowfish::EncryptTo(const unsigned char *in, unsigned char *out, unsigned int length, int mode)
{
    if (!UsableLength(in, out, length))
        return;
    BLOWFISH_BLOCK chain = m_chainStart;
    for (unsigned int pos = 0; pos < length; pos += 8) {
        BLOWFISH_BLOCK block = ReadBlock(in + pos);
        if (mode == BLOWFISH_MODE_CBC) {
            block.left ^= chain.left;
            block.right ^= chain.right;
            EncryptBlock(block);
            chain = block;
        } else if (mode == BLOWFISH_MODE_CFB) {
            // CFB enciphers the previous ciphertext, or the initial vector for the first block,
            // and XORs it into the plaintext.
            EncryptBlock(chain);
            block.left ^= chain.left;
            block.right ^= chain.right;
            chain = block;
        } else {
            EncryptBlock(block);
        }
        WriteBlock(out + pos, block);
    }
}

void CBlowfish::DecryptTo(const unsigned char *in, unsigned char *out, unsigned int length, int mode)
{
    if (!UsableLength(in, out, length))
        return;
    BLOWFISH_BLOCK chain = m_chainStart;
    for (unsigned int pos = 0; pos < length; pos += 8) {
        BLOWFISH_BLOCK block = ReadBlock(in + pos);
        // The ciphertext is kept before out is written, because in and out may be the same buffer
        // and the next block's chain needs these bytes.
        const BLOWFISH_BLOCK cipher = block;
        if (mode == BLOWFISH_MODE_CBC) {
            DecryptBlock(block);
            block.left ^= chain.left;
            block.right ^= chain.right;
            chain = cipher;
        } else if (mode == BLOWFISH_MODE_CFB) {
            // CFB decryption also runs EncryptBlock on the chain, which rebuilds the keystream the
            // encryption XORed in.
            EncryptBlock(chain);
            block.left ^= chain.left;
            block.right ^= chain.right;
            chain = cipher;
        } else {
            DecryptBlock(block);
        }
        WriteBlock(out + pos, block);
    }
}
