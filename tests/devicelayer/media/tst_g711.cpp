// The G.711 encoders against a reference written here from the standard's
// definition of the two companding laws (segments and quantisation steps of
// the 13-bit A-law and the biased 14-bit mu-law magnitude).

#include "devicelayer/media/G711.h"

#include <QtTest>

#include <cstdint>
#include <vector>

namespace {

int Log2(int v)
{
    int n = -1;
    while (v) {
        v >>= 1;
        ++n;
    }
    return n;
}

// A-law of a non-negative 16-bit sample: 13-bit magnitude, segment 0 and 1
// with step 2, segment s >= 1 from 2^(s+4) with step 2^s; sign bit 1 for
// positive; even bits inverted.
unsigned char RefAlawPositive(int sample)
{
    const int m = sample >> 3;
    const int segment = m < 32 ? 0 : Log2(m) - 4;
    const int step = segment == 0 ? 1 : segment;
    const int quant = (m >> step) & 0x0F;
    return static_cast<unsigned char>((0x80 | (segment << 4) | quant) ^ 0x55);
}

// Mu-law of a non-negative 16-bit sample: 14-bit magnitude plus the bias of
// 33 (at most 8191), segment from the position of its highest bit, four bits
// below it, the whole code inverted (sign bit 1 for positive).
unsigned char RefUlawPositive(int sample)
{
    int biased = (sample >> 2) + 33;
    if (biased > 8191)
        biased = 8191;
    const int segment = Log2(biased) - 5;
    const int quant = (biased >> (segment + 1)) & 0x0F;
    return static_cast<unsigned char>(0xFF - ((segment << 4) | quant));
}

std::vector<unsigned char> Bytes(const std::vector<int> &samples)
{
    std::vector<unsigned char> b;
    for (int s : samples) {
        const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(s));
        b.push_back(static_cast<unsigned char>(u & 0xFF));
        b.push_back(static_cast<unsigned char>(u >> 8));
    }
    return b;
}

using Encoder = int (*)(const short *, int, unsigned char *, int *);

unsigned char EncodeOne(Encoder encode, int sample)
{
    const std::vector<unsigned char> in = Bytes({sample});
    unsigned char out = 0x5A;
    int count = -1;
    const int r = encode(reinterpret_cast<const short *>(in.data()), 2, &out, &count);
    return r == 1 && count == 1 ? out : 0x5A;
}

} // namespace

class TestG711 : public QObject
{
    Q_OBJECT
private slots:
    void everyPositiveSampleMatchesTheReference();
    void negativeSamplesTakeTheNegatedMagnitude();
    void edgeCases_data();
    void edgeCases();
    void framesAndCounts();
};

void TestG711::everyPositiveSampleMatchesTheReference()
{
    std::vector<int> samples(32768);
    for (int i = 0; i < 32768; ++i)
        samples[std::size_t(i)] = i;
    const std::vector<unsigned char> in = Bytes(samples);
    std::vector<unsigned char> alaw(32768), ulaw(32768);
    int a = 0, u = 0;
    QCOMPARE(G711AlawEncode(reinterpret_cast<const short *>(in.data()), int(in.size()), alaw.data(), &a), 1);
    QCOMPARE(G711UlawEncode(reinterpret_cast<const short *>(in.data()), int(in.size()), ulaw.data(), &u), 1);
    QCOMPARE(a, 32768);
    QCOMPARE(u, 32768);
    for (int i = 0; i < 32768; ++i) {
        if (alaw[std::size_t(i)] != RefAlawPositive(i) || ulaw[std::size_t(i)] != RefUlawPositive(i))
            QFAIL(qPrintable(QStringLiteral("sample %1: A-law %2 (reference %3), mu-law %4 (reference %5)")
                                 .arg(i)
                                 .arg(alaw[std::size_t(i)], 2, 16)
                                 .arg(RefAlawPositive(i), 2, 16)
                                 .arg(ulaw[std::size_t(i)], 2, 16)
                                 .arg(RefUlawPositive(i), 2, 16)));
    }
}

void TestG711::negativeSamplesTakeTheNegatedMagnitude()
{
    for (int s = -32767; s < 0; ++s) {
        if (EncodeOne(G711AlawEncode, s) != (RefAlawPositive(-s) & 0x7F)
            || EncodeOne(G711UlawEncode, s) != (RefUlawPositive(-s) & 0x7F))
            QFAIL(qPrintable(QStringLiteral("sample %1").arg(s)));
    }
}

void TestG711::edgeCases_data()
{
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("alaw");
    QTest::addColumn<int>("ulaw");
    QTest::newRow("0") << 0 << 0xD5 << 0xFF;
    QTest::newRow("-1") << -1 << 0x55 << 0x7F;
    QTest::newRow("-3") << -3 << 0x55 << 0x7F;
    QTest::newRow("-4 on a mu-law boundary") << -4 << 0x55 << 0x7E;
    QTest::newRow("-16 on an A-law boundary") << -16 << 0x54 << 0x7D;
    QTest::newRow("32767") << 32767 << 0xAA << 0x80;
    QTest::newRow("-32768") << -32768 << 0x2A << 0x00;
}

void TestG711::edgeCases()
{
    QFETCH(int, sample);
    QFETCH(int, alaw);
    QFETCH(int, ulaw);
    QCOMPARE(int(EncodeOne(G711AlawEncode, sample)), alaw);
    QCOMPARE(int(EncodeOne(G711UlawEncode, sample)), ulaw);
}

void TestG711::framesAndCounts()
{
    // 1024 bytes give 512 codes; an odd last byte is ignored; the input may
    // start at an odd address.
    std::vector<unsigned char> in(1 + 1025, 0);
    std::vector<unsigned char> out(600, 0xEE);
    int count = 0;
    QCOMPARE(G711AlawEncode(reinterpret_cast<const short *>(in.data() + 1), 1024, out.data(), &count), 1);
    QCOMPARE(count, 512);
    QCOMPARE(int(out[511]), 0xD5);
    QCOMPARE(int(out[512]), 0xEE);
    QCOMPARE(G711UlawEncode(reinterpret_cast<const short *>(in.data() + 1), 1025, out.data(), &count), 1);
    QCOMPARE(count, 512);
    QCOMPARE(int(out[512]), 0xEE);
    QCOMPARE(G711UlawEncode(nullptr, 0, nullptr, &count), 1);
    QCOMPARE(count, 0);
    QCOMPARE(G711AlawEncode(nullptr, 4, out.data(), &count), 0);
    QCOMPARE(G711AlawEncode(reinterpret_cast<const short *>(in.data()), -2, out.data(), &count), 0);
    QCOMPARE(count, 0);
}

QTEST_APPLESS_MAIN(TestG711)
#include "tst_g711.moc"
