#include "core/util/Blowfish.h"

#include <QtTest>

namespace {

QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(text);
}

unsigned char *Bytes(QByteArray &a)
{
    return reinterpret_cast<unsigned char *>(a.data());
}

const unsigned char *Bytes(const QByteArray &a)
{
    return reinterpret_cast<const unsigned char *>(a.constData());
}

BLOWFISH_BLOCK BlockOf(const QByteArray &eight)
{
    // Packs eight bytes big-endian into two words: bytes 01 23 45 67 89 AB CD EF give left
    // 0x01234567 and right 0x89ABCDEF. The array must hold at least eight bytes.
    const auto *p = Bytes(eight);
    return BLOWFISH_BLOCK{quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3],
                          quint32(p[4]) << 24 | quint32(p[5]) << 16 | quint32(p[6]) << 8 | p[7]};
}

CBlowfish Make(const QByteArray &key, const QByteArray &iv = QByteArray(8, '\0'))
{
    return CBlowfish(Bytes(key), static_cast<unsigned int>(key.size()), BlockOf(iv));
}

// The chaining-mode vectors of the same published set.
const char *const kChainKey = "0123456789ABCDEFF0E1D2C3B4A59687";
const char *const kChainIv = "FEDCBA9876543210";
QByteArray ChainPlain()
{
    QByteArray plain("7654321 Now is the time for ");
    plain.append('\0');           // 29 bytes with the terminator
    plain.append(3, '\0');        // padded to whole blocks
    return plain;
}

} // namespace

class TestBlowfish : public QObject
{
    Q_OBJECT
private slots:
    void ecbVectors_data();
    void ecbVectors();
    void keyLengthVectors_data();
    void keyLengthVectors();
    void cbcVector();
    void cfbVector();
    void partialLengthLeavesDataUnchanged_data();
    void partialLengthLeavesDataUnchanged();
    void encryptToKeepsInput();
    void keyIsCutAt56Bytes();
};

void TestBlowfish::ecbVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    static const char *const kVectors[][3] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
        {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
        {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
        {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
        {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
        {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
        {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
        {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
        {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
        {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
        {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
        {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
        {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
        {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
        {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
        {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
        {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
        {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
        {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
        {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
        {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
        {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
        {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
        {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
        {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    };
    for (const auto &v : kVectors)
        QTest::newRow(v[0]) << Hex(v[0]) << Hex(v[1]) << Hex(v[2]);
}

void TestBlowfish::ecbVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    CBlowfish bf = Make(key);

    QByteArray buf = plain;
    bf.Encrypt(Bytes(buf), 8, BLOWFISH_MODE_ECB);
    QCOMPARE(buf.toHex().toUpper(), cipher.toHex().toUpper());
    bf.Decrypt(Bytes(buf), 8, BLOWFISH_MODE_ECB);
    QCOMPARE(buf, plain);

    // The block form gives the same words, and an unknown mode is ECB.
    BLOWFISH_BLOCK block = BlockOf(plain);
    bf.EncryptBlock(block);
    const BLOWFISH_BLOCK expected = BlockOf(cipher);
    QCOMPARE(block.left, expected.left);
    QCOMPARE(block.right, expected.right);
    buf = plain;
    bf.Encrypt(Bytes(buf), 8, 7);
    QCOMPARE(buf, cipher);
}

void TestBlowfish::keyLengthVectors_data()
{
    // Keys of 1 to 24 bytes taken from the start of one long key.
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("cipher");
    static const char *const kCipher[] = {
        "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
        "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
        "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
        "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
        "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
        "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
    };
    for (int i = 0; i < 24; ++i)
        QTest::newRow(QByteArray::number(i + 1)) << i + 1 << Hex(kCipher[i]);
}

void TestBlowfish::keyLengthVectors()
{
    QFETCH(int, length);
    QFETCH(QByteArray, cipher);
    const QByteArray longKey = Hex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    CBlowfish bf = Make(longKey.left(length));
    QByteArray buf = Hex("FEDCBA9876543210");
    bf.Encrypt(Bytes(buf), 8, BLOWFISH_MODE_ECB);
    QCOMPARE(buf.toHex().toUpper(), cipher.toHex().toUpper());
}

void TestBlowfish::cbcVector()
{
    CBlowfish bf = Make(Hex(kChainKey), Hex(kChainIv));
    const QByteArray plain = ChainPlain();
    const QByteArray expected = Hex("6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");
    QByteArray buf = plain;
    bf.Encrypt(Bytes(buf), 32, BLOWFISH_MODE_CBC);
    QCOMPARE(buf.toHex().toUpper(), expected.toHex().toUpper());

    // The chain restarts from the initial vector on every call.
    QByteArray again = plain;
    bf.Encrypt(Bytes(again), 32, BLOWFISH_MODE_CBC);
    QCOMPARE(again, expected);

    bf.Decrypt(Bytes(buf), 32, BLOWFISH_MODE_CBC);
    QCOMPARE(buf, plain);
    bf.Decrypt(Bytes(again), 32, BLOWFISH_MODE_CBC);
    QCOMPARE(again, plain);
}

void TestBlowfish::cfbVector()
{
    CBlowfish bf = Make(Hex(kChainKey), Hex(kChainIv));
    const QByteArray plain = ChainPlain();
    // The published vector covers the 29 bytes of the text; the padding bytes
    // after them do not change those.
    const QByteArray expected = Hex("E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3");
    QByteArray out(32, '\x55');
    bf.EncryptTo(Bytes(plain), Bytes(out), 32, BLOWFISH_MODE_CFB);
    QCOMPARE(out.left(29).toHex().toUpper(), expected.toHex().toUpper());

    QByteArray again(32, '\0');
    bf.EncryptTo(Bytes(plain), Bytes(again), 32, BLOWFISH_MODE_CFB);
    QCOMPARE(again, out);

    QByteArray back(32, '\0');
    bf.DecryptTo(Bytes(out), Bytes(back), 32, BLOWFISH_MODE_CFB);
    QCOMPARE(back, plain);
}

void TestBlowfish::partialLengthLeavesDataUnchanged_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<unsigned int>("length");
    for (int mode : {BLOWFISH_MODE_ECB, BLOWFISH_MODE_CBC, BLOWFISH_MODE_CFB}) {
        QTest::addRow("mode %d, 12 bytes", mode) << mode << 12u;
        QTest::addRow("mode %d, 0 bytes", mode) << mode << 0u;
    }
}

void TestBlowfish::partialLengthLeavesDataUnchanged()
{
    QFETCH(int, mode);
    QFETCH(unsigned int, length);
    CBlowfish bf = Make(Hex(kChainKey), Hex(kChainIv));
    const QByteArray original = ChainPlain();
    QByteArray buf = original;
    bf.Encrypt(Bytes(buf), length, mode);
    QCOMPARE(buf, original);
    bf.Decrypt(Bytes(buf), length, mode);
    QCOMPARE(buf, original);
    QByteArray out(32, '\x55');
    bf.EncryptTo(Bytes(original), Bytes(out), length, mode);
    QCOMPARE(out, QByteArray(32, '\x55'));
}

void TestBlowfish::encryptToKeepsInput()
{
    CBlowfish bf = Make(Hex(kChainKey), Hex(kChainIv));
    const QByteArray plain = ChainPlain();
    QByteArray in = plain;
    QByteArray out(32, '\0');
    bf.EncryptTo(Bytes(in), Bytes(out), 32, BLOWFISH_MODE_CBC);
    QCOMPARE(in, plain);
    QVERIFY(out != plain);
    QByteArray back(32, '\0');
    bf.DecryptTo(Bytes(out), Bytes(back), 32, BLOWFISH_MODE_CBC);
    QCOMPARE(back, plain);
}

void TestBlowfish::keyIsCutAt56Bytes()
{
    QByteArray key;
    for (int i = 0; i < 60; ++i)
        key.append(char(i * 7 + 1));
    CBlowfish longer = Make(key);
    CBlowfish cut = Make(key.left(56));
    CBlowfish shorter = Make(key.left(55));
    QByteArray a = Hex("0123456789ABCDEF"), b = a, c = a;
    longer.Encrypt(Bytes(a), 8, BLOWFISH_MODE_ECB);
    cut.Encrypt(Bytes(b), 8, BLOWFISH_MODE_ECB);
    shorter.Encrypt(Bytes(c), 8, BLOWFISH_MODE_ECB);
    QCOMPARE(a, b);
    QVERIFY(a != c);
}

QTEST_APPLESS_MAIN(TestBlowfish)
#include "tst_blowfish.moc"
