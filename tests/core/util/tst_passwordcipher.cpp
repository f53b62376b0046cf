/*
 * Tests the password cipher against the block cipher used directly. An encrypted password is
 * upper-case hex text of the password padded with zeros to whole 8-byte blocks and enciphered in
 * ECB under the current key. Helpers build zero-free passwords of any length, run EncryptPassword
 * into a fixed buffer, and build expected texts straight from CBlowfish so results can be compared
 * byte for byte. Buffers are filled with 'x' before each call so that anything written on refusal
 * or past a bound shows up. cleanup restores the built-in key after every test, so a key set in
 * one test never changes another's texts.
 */
#include "core/util/Blowfish.h"
#include "core/util/PasswordCipher.h"

#include <QtTest>

#include <cstring>

namespace {

// A password of `len` bytes with no zero byte, mixing ASCII and UTF-8 bytes.
QByteArray PasswordOfLength(int len)
{
    // Each byte is 1 + (i * 37 + len) % 255, so values run from 1 to 255 and none is zero. For
    // example, with len 3, byte 0 is 4 and byte 1 is 41.
    QByteArray p;
    for (int i = 0; i < len; ++i)
        p.append(char(1 + (i * 37 + len) % 255));
    return p;
}

// On refusal this returns "<refused>", which has an odd length and so never matches a digit count
// or a real text.
QByteArray Encrypted(const QByteArray &password)
{
    char text[PASSWORD_BUFFER_SIZE] = {};
    if (!EncryptPassword(password.constData(), text, sizeof text))
        return QByteArray("<refused>");
    // QByteArray(text) stops at the terminator, so the result holds only the hex digits.
    return QByteArray(text);
}

// The text form of `plain` (whole blocks) enciphered under the given key,
// built directly with the cipher.
QByteArray TextUnderKey(const QByteArray &plain, const QByteArray &key)
{
    // The key bytes go to the cipher as they are. `plain` must already be a whole number of 8-byte
    // blocks, which callers ensure by padding with zeros.
    CBlowfish bf(reinterpret_cast<const unsigned char *>(key.constData()),
                 static_cast<unsigned int>(key.size()), BLOWFISH_BLOCK{0, 0});
    QByteArray buf = plain;
    // The copy is enciphered in place. Each byte then becomes two upper-case hex digits, so 16
    // bytes give 32 digits.
    bf.Encrypt(reinterpret_cast<unsigned char *>(buf.data()), static_cast<unsigned int>(buf.size()),
               BLOWFISH_MODE_ECB);
    return buf.toHex().toUpper();
}

// The built-in key as raw bytes. It is compared with PasswordKey() and PASSWORD_KEY, and used to
// rebuild the texts the cipher must produce.
const QByteArray kDefaultKey = QByteArray::fromHex("5A3C9E1F7B2D4E68");

} // namespace

class TestPasswordCipher : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, so the keys set in keySetting never reach the other tests.
    void cleanup() { SetPasswordKey(QByteArray()); }
    void textLength_data();
    void textLength();
    void textIsBlowfishOfPaddedPassword();
    void roundTripsEveryLengthUpToTheLimit();
    void tooLongPasswordIsRefused();
    void encryptRespectsTextCapacity();
    void invalidTextsAreRefused_data();
    void invalidTextsAreRefused();
    void decryptRespectsPasswordCapacity();
    void keySetting();
    void hexHelpers();
};

void TestPasswordCipher::textLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("digits");
    // At least one zero byte is always appended before padding to whole blocks. So 7 bytes plus
    // the zero fill one block (16 digits), while 8 bytes need a second block (32 digits).
    QTest::newRow("empty") << 0 << 16;
    QTest::newRow("7 bytes") << 7 << 16;
    QTest::newRow("8 bytes: a whole block of padding") << 8 << 32;
    QTest::newRow("15 bytes") << 15 << 32;
    // At the limit, the text has exactly PASSWORD_TEXT_MAX_LENGTH digits, which ties the two
    // constants together.
    QTest::newRow("the limit") << int(PASSWORD_MAX_LENGTH) << int(PASSWORD_TEXT_MAX_LENGTH);
}

void TestPasswordCipher::textLength()
{
    QFETCH(int, length);
    QFETCH(int, digits);
    const QByteArray text = Encrypted(PasswordOfLength(length));
    QCOMPARE(text.size(), digits);
    QVERIFY(QRegularExpression("^[0-9A-F]*$").match(QString::fromLatin1(text)).hasMatch());
}

void TestPasswordCipher::textIsBlowfishOfPaddedPassword()
{
    // Files written with the built-in key must stay readable: the text is the
    // password padded with zeros, enciphered in ECB under 5A3C9E1F7B2D4E68.
    QCOMPARE(PasswordKey(), kDefaultKey);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(PASSWORD_KEY), 8), kDefaultKey);
    // "admin123" fills a whole block by itself, so the padding is a second block of eight zeros:
    // 16 bytes, 32 digits.
    QByteArray padded("admin123");
    padded.append(8, '\0');
    const QByteArray expected = TextUnderKey(padded, kDefaultKey);
    QCOMPARE(Encrypted("admin123"), expected);

    char out[PASSWORD_BUFFER_SIZE];
    // Decrypting a text built outside EncryptPassword shows the decrypter reads any text made this
    // way, not only its own output.
    QVERIFY(DecryptPassword(expected.constData(), out, sizeof out));
    QCOMPARE(QByteArray(out), QByteArray("admin123"));
}

void TestPasswordCipher::roundTripsEveryLengthUpToTheLimit()
{
    for (int len = 0; len <= PASSWORD_MAX_LENGTH; ++len) {
        const QByteArray password = PasswordOfLength(len);
        // The buffer has exactly room for the longest text and its terminator, so the limit row
        // has no spare byte.
        char text[PASSWORD_TEXT_MAX_LENGTH + 1];
        // The 'x' fill means no zero left by chance can stand in for the terminator the functions
        // must write.
        std::memset(text, 'x', sizeof text);
        QVERIFY2(EncryptPassword(password.constData(), text, sizeof text), qPrintable(QString::number(len)));
        char back[PASSWORD_MAX_LENGTH + 1];
        std::memset(back, 'x', sizeof back);
        QVERIFY2(DecryptPassword(text, back, sizeof back), qPrintable(QString::number(len)));
        QCOMPARE(QByteArray(back), password);
    }
    // A typed text in UTF-8.
    const QByteArray utf8 = QString::fromUtf8("Pässwört-密码").toUtf8();
    // The UTF-8 bytes must come back unchanged, since the cipher works on bytes, not characters.
    char back[PASSWORD_BUFFER_SIZE];
    QVERIFY(DecryptPassword(Encrypted(utf8).constData(), back, sizeof back));
    QCOMPARE(QString::fromUtf8(back), QString::fromUtf8("Pässwört-密码"));
}

void TestPasswordCipher::tooLongPasswordIsRefused()
{
    // Not terminated within the limit: only limit + 1 bytes are read.
    QByteArray tooLong = PasswordOfLength(PASSWORD_MAX_LENGTH + 1);
    char text[PASSWORD_BUFFER_SIZE];
    std::memset(text, 'x', sizeof text);
    QVERIFY(!EncryptPassword(tooLong.constData(), text, sizeof text));
    // The whole buffer is still 'x', so a refused encryption writes nothing.
    QCOMPARE(QByteArray(text, sizeof text), QByteArray(sizeof text, 'x'));

    // This heap block is exactly limit + 1 bytes with no terminator, so the refusal must come
    // without reading past the allocation.
    std::unique_ptr<char[]> unterminated(new char[PASSWORD_MAX_LENGTH + 1]);
    std::memset(unterminated.get(), 'a', PASSWORD_MAX_LENGTH + 1);
    QVERIFY(!EncryptPassword(unterminated.get(), text, sizeof text));
    QVERIFY(!EncryptPassword(nullptr, text, sizeof text));
}

void TestPasswordCipher::encryptRespectsTextCapacity()
{
    char text[40];
    std::memset(text, 'x', sizeof text);
    // 8 bytes give 32 digits: 33 bytes with the terminator.
    QVERIFY(!EncryptPassword("12345678", text, 32));
    // Capacity 32 is refused without touching the buffer. Capacity 33 is accepted, and text[33]
    // staying 'x' shows nothing is written after the terminator.
    QCOMPARE(QByteArray(text, sizeof text), QByteArray(sizeof text, 'x'));
    QVERIFY(EncryptPassword("12345678", text, 33));
    QCOMPARE(int(std::strlen(text)), 32);
    QCOMPARE(text[33], 'x');
}

void TestPasswordCipher::invalidTextsAreRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    // "secret" is 6 bytes, one block, so the valid text has 16 digits; the rows below damage it or
    // build texts of other shapes.
    const QByteArray valid = Encrypted("secret");
    QByteArray noPadding(8, 'A');
    QTest::newRow("odd length") << valid.left(15);
    QTest::newRow("lower-case digits") << valid.toLower();
    // Adding 8 digits makes 24 digits, which is 12 bytes and not a whole number of blocks.
    QTest::newRow("12 bytes") << valid + QByteArray("00000000");
    QTest::newRow("not a digit") << QByteArray("00000000000000G0");
    QTest::newRow("space") << QByteArray("0000000000000 00");
    // One block more than the longest valid text can hold, enciphered under the built-in key so
    // only its length is wrong.
    QTest::newRow("longer than the limit")
        << TextUnderKey(QByteArray(PASSWORD_TEXT_MAX_LENGTH / 2 + 8, '\0'), kDefaultKey);
    // This deciphers to eight 'A' with no zero byte, so the password has no end inside the text.
    QTest::newRow("no terminating zero") << TextUnderKey(noPadding, kDefaultKey);
}

void TestPasswordCipher::invalidTextsAreRefused()
{
    QFETCH(QByteArray, text);
    char out[PASSWORD_BUFFER_SIZE];
    std::memset(out, 'x', sizeof out);
    QVERIFY(!DecryptPassword(text.constData(), out, sizeof out));
    QCOMPARE(QByteArray(out, sizeof out), QByteArray(sizeof out, 'x'));
}

void TestPasswordCipher::decryptRespectsPasswordCapacity()
{
    const QByteArray text = Encrypted("abcdef");
    char out[8];
    std::memset(out, 'x', sizeof out);
    // "abcdef" needs 7 bytes with its terminator. Capacity 6 is refused with the buffer untouched;
    // 7 is accepted, and out[7] stays 'x'.
    QVERIFY(!DecryptPassword(text.constData(), out, 6));
    QCOMPARE(QByteArray(out, sizeof out), QByteArray(sizeof out, 'x'));
    QVERIFY(DecryptPassword(text.constData(), out, 7));
    QCOMPARE(QByteArray(out), QByteArray("abcdef"));
    QCOMPARE(out[7], 'x');

    // An empty text is an empty password.
    QVERIFY(DecryptPassword("", out, 1));
    // An empty text fits in a one-byte buffer as just the terminator.
    QCOMPARE(out[0], '\0');
    QVERIFY(!DecryptPassword(nullptr, out, sizeof out));
}

void TestPasswordCipher::keySetting()
{
    const QByteArray underDefault = Encrypted("operator");
    // A 10-byte key, so keys other than 8 bytes are accepted. The text it gives must match the
    // cipher run directly under the same key.
    const QByteArray otherKey = QByteArray::fromHex("00112233445566778899");
    SetPasswordKey(otherKey);
    QCOMPARE(PasswordKey(), otherKey);
    const QByteArray underOther = Encrypted("operator");
    QVERIFY(underOther != underDefault);
    QByteArray padded("operator");
    padded.append(8, '\0');
    QCOMPARE(underOther, TextUnderKey(padded, otherKey));

    char out[PASSWORD_BUFFER_SIZE];
    QVERIFY(DecryptPassword(underOther.constData(), out, sizeof out));
    QCOMPARE(QByteArray(out), QByteArray("operator"));

    SetPasswordKey(QByteArray(70, 'k'));
    // A 70-byte key is kept as its first 56 bytes, the longest key Blowfish takes (448 bits).
    QCOMPARE(PasswordKey(), QByteArray(56, 'k'));

    // An empty value restores the built-in key.
    SetPasswordKey(QByteArray());
    // A text made before the key change decrypts again once the built-in key is back.
    QCOMPARE(PasswordKey(), kDefaultKey);
    QVERIFY(DecryptPassword(underDefault.constData(), out, sizeof out));
    QCOMPARE(QByteArray(out), QByteArray("operator"));
}

void TestPasswordCipher::hexHelpers()
{
    const unsigned char bytes[] = {0x00, 0x9F, 0xA0, 0xFF};
    char hex[9];
    std::memset(hex, 'x', sizeof hex);
    // Four bytes give eight upper-case digits and no terminator, so the ninth byte stays 'x'.
    BytesToHex(bytes, hex, 4);
    QCOMPARE(QByteArray(hex, 9), QByteArray("009FA0FFx"));

    unsigned char out[4] = {1, 2, 3, 4};
    QVERIFY(HexToBytes("009FA0FF", out, 4));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 4), QByteArray::fromHex("009FA0FF"));

    unsigned char small[2] = {7, 7};
    // Refused here: too many digits for 2 bytes, an odd digit count, and lower-case digits.
    // `small` keeps its 7s through all three failures.
    QVERIFY(!HexToBytes("009FA0", small, 2));
    QVERIFY(!HexToBytes("009", small, 2));
    QVERIFY(!HexToBytes("9f", small, 2));
    QCOMPARE(small[0], 7);
    QCOMPARE(small[1], 7);
}

// Runs with no application object; these functions need no event loop.
QTEST_APPLESS_MAIN(TestPasswordCipher)
#include "tst_passwordcipher.moc"
