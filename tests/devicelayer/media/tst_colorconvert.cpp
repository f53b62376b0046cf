/*
 * Checks ConvertI420ToBgr24, which turns three I420 planes into packed blue-green-red bytes,
 * against an integer model of its arithmetic and against exact BT.601 colours. The model smooths
 * each luma row with its neighbours, picks and smooths a chroma sample per pixel, then applies
 * either the 13-bit table formulas or the 16-bit vector formulas, depending on the path and on
 * where the pixel sits. Frame builders (uniform, seeded random, colour bars) feed both the
 * converter through Convert and the model through Reference, and each test compares their bytes.
 * Paths come from TestedPaths, so only those ConvertPathAvailable reports are run.
 */
#include "devicelayer/media/ColorConvert.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

// Registers YuvConvertPath with Qt's meta-type system so it can be a data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(YuvConvertPath)

namespace {

// An I420 frame held as three separate planes; the chroma planes are width/2 by height/2 with both
// halves rounded down, so a 21x7 frame has 10x3 chroma samples and its last column and row have no
// chroma of their own.
struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;

    // The size_t casts keep the plane sizes from being computed in int.
    Frame(int w, int h)
        : width(w), height(h),
          y(static_cast<size_t>(w) * h),
          u(static_cast<size_t>(w / 2) * (h / 2)),
          v(static_cast<size_t>(w / 2) * (h / 2))
    {
    }
    int chromaWidth() const { return width / 2; }
    int chromaRows() const { return height / 2; }
};

// Every sample of a plane is the same, so vertical smoothing leaves it unchanged and every pixel
// should convert to one colour.
Frame Uniform(int w, int h, uint8_t yv, uint8_t uv, uint8_t vv)
{
    Frame f(w, h);
    std::fill(f.y.begin(), f.y.end(), yv);
    std::fill(f.u.begin(), f.u.end(), uv);
    std::fill(f.v.begin(), f.v.end(), vv);
    return f;
}

// The generator is seeded from the argument, so each data row gets the same bytes on every run and
// the model and the converter see identical input.
Frame Random(int w, int h, quint32 seed)
{
    Frame f(w, h);
    QRandomGenerator gen(seed);
    for (auto *plane : {&f.y, &f.u, &f.v})
        for (auto &b : *plane)
            b = static_cast<uint8_t>(gen.bounded(256));
    return f;
}

// Reference model written from the definitions, pixel by pixel.
int Avg(int a, int b) { return (a + b + 1) >> 1; }

// Vertical luma smoothing at column x of row r: the first and last rows pass through, and every
// other row becomes avg(avg(above, below), itself) with halves rounded up; rows 16, 235, 16 give
// avg(avg(16, 16), 235) = 126 for the middle one.
int SmoothedLuma(const Frame &f, int x, int r)
{
    const auto at = [&](int row) { return int(f.y[size_t(row) * f.width + x]); };
    if (r == 0 || r == f.height - 1)
        return at(r);
    return Avg(Avg(at(r - 1), at(r + 1)), at(r));
}

// Row r maps to chroma row r/2 and column x to x/2, both clamped to the last chroma row and column
// so odd sizes reuse the final sample; height 7 gives 3 chroma rows and r = 6 uses row min(3, 2) =
// 2. The chosen chroma row is then smoothed like luma, with its first and last rows passed
// through.
int SmoothedChroma(const Frame &f, const std::vector<uint8_t> &plane, int x, int r)
{
    const int rows = f.chromaRows();
    const int k = std::min(r / 2, rows - 1);
    const int cx = std::min(x / 2, f.chromaWidth() - 1);
    const auto at = [&](int row) { return int(plane[size_t(row) * f.chromaWidth() + cx]); };
    if (k == 0 || k == rows - 1)
        return at(k);
    return Avg(Avg(at(k - 1), at(k + 1)), at(k));
}

// Rounds a 13-bit fixed-point sum down to a byte: negatives give 0, and from 0x200000 on the shift
// would give 256 or more, so 255 is returned instead.
int Clamp13(long long sum)
{
    if (sum < 0)
        return 0;
    if (sum >= 0x200000)
        return 255;
    return int(sum >> 13);
}

// Sat16 models a saturating 16-bit lane and Clamp8 the final byte range.
int Sat16(int v) { return std::clamp(v, -32768, 32767); }
int Clamp8(int v) { return std::clamp(v, 0, 255); }

// Bytes blue, green, red of one pixel by the table formulas.
void TablePixel(int Y, int cb, int cr, uint8_t out[3])
{
    // Luma term shared by all three channels; with cb = cr = 128 the chroma terms vanish, so Y =
    // 235 gives 219 * 9535 = 2088165, which shifts down to 254.
    const long long l = (Y - 16) * 9535LL;
    out[0] = uint8_t(Clamp13(l + 16531LL * (cb - 128)));
    out[1] = uint8_t(Clamp13(l - 3203LL * (cb - 128) - 6660LL * (cr - 128)));
    out[2] = uint8_t(Clamp13(l + 13074LL * (cr - 128)));
}

// The same by the 16-bit vector formulas (>> of a negative value floors).
void VectorPixel(int Y, int cb, int cr, uint8_t out[3])
{
    // For Y = 235 this is 16206, which shifts down to 253, one below the table result;
    // extremeLumaValues expects a different byte per path for that reason.
    const int l = (Y - 16) * 74;
    // A negative v goes through its magnitude: v = -65 gives -((65 + 63) >> 6) = -2 and v = -64
    // gives -1.
    const auto shift = [](int v) { return v >= 0 ? v >> 6 : -((-v + 63) >> 6); };
    out[0] = uint8_t(Clamp8(shift(Sat16(l + 129 * (cb - 128)))));
    // The combined chroma product is saturated before it is subtracted from luma and the
    // difference is saturated again, two separate 16-bit steps.
    out[1] = uint8_t(Clamp8(shift(Sat16(l - Sat16(25 * (cb - 128) + 52 * (cr - 128))))));
    out[2] = uint8_t(Clamp8(shift(Sat16(l + 102 * (cr - 128)))));
}

// True when the path converts the middle rows with the 16-bit formulas here.
bool UsesVectorFormulas(YuvConvertPath path)
{
    // The table path and any path ConvertPathAvailable rejects are modelled with the table
    // formulas throughout.
    return path != YuvConvertPath::Table && ConvertPathAvailable(path);
}

// Only pixels in a row pair other than the first and the last, and in a column below the last
// multiple of 16, take the vector formulas. For 21x7 there are four pairs, so rows 2 to 5 and
// columns 0 to 15 are vector pixels and the rest, including the lone last row, use the table.
std::vector<uint8_t> Reference(const Frame &f, YuvConvertPath path)
{
    std::vector<uint8_t> out(size_t(f.width) * f.height * 3);
    // Rounds up so an odd last row forms a pair of its own.
    const int pairs = (f.height + 1) / 2;
    const int vectorEnd = f.width / 16 * 16;
    const bool vector = UsesVectorFormulas(path);
    for (int r = 0; r < f.height; ++r) {
        const int pair = r / 2;
        for (int x = 0; x < f.width; ++x) {
            const int Y = SmoothedLuma(f, x, r);
            const int cb = SmoothedChroma(f, f.u, x, r);
            const int cr = SmoothedChroma(f, f.v, x, r);
            uint8_t *o = &out[(size_t(r) * f.width + x) * 3];
            if (vector && pair > 0 && pair < pairs - 1 && x < vectorEnd)
                VectorPixel(Y, cb, cr, o);
            else
                TablePixel(Y, cb, cr, o);
        }
    }
    return out;
}

// The destination is prefilled with 0x5A and its stride is exactly width * 3; the success flag is
// written only when ok is given, and the buffer is returned whether or not the conversion
// succeeded.
std::vector<uint8_t> Convert(const Frame &f, YuvConvertPath path, bool *ok = nullptr)
{
    std::vector<uint8_t> out(size_t(f.width) * f.height * 3, 0x5A);
    const bool done = ConvertI420ToBgr24(f.y.data(), f.u.data(), f.v.data(), f.width, f.height,
                                         out.data(), f.width * 3, path);
    if (ok)
        *ok = done;
    return out;
}

// Clamps to 0..255 first, then rounds to the nearest integer.
int Bt601(double value) { return int(std::lround(std::clamp(value, 0.0, 255.0))); }

QString PathName(YuvConvertPath path) { return QString::fromLatin1(ConvertPathName(path)); }

// Every path this processor offers: the table, each vector step, and the
// vector path's own choice.
std::vector<YuvConvertPath> TestedPaths()
{
    // The order only affects row names; a path that is not available simply yields no data rows.
    std::vector<YuvConvertPath> paths;
    for (YuvConvertPath path : {YuvConvertPath::Table, YuvConvertPath::Vector128, YuvConvertPath::Vector256,
                                YuvConvertPath::Vector})
        if (ConvertPathAvailable(path))
            paths.push_back(path);
    return paths;
}

// Vertical colour bars: white, yellow, cyan, green, magenta, red, blue, black.
Frame Bars(int w, int h)
{
    // Each entry holds Y, U and V for one bar, in the order of the comment above.
    static const uint8_t bars[8][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                       {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};
    Frame f(w, h);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x)
            f.y[size_t(r) * w + x] = bars[x * 8 / w][0];
    for (int r = 0; r < h / 2; ++r)
        for (int x = 0; x < w / 2; ++x) {
            // Chroma sample x covers luma columns 2x and 2x+1 and takes the bar of the left one.
            f.u[size_t(r) * (w / 2) + x] = bars[x * 2 * 8 / w][1];
            f.v[size_t(r) * (w / 2) + x] = bars[x * 2 * 8 / w][2];
        }
    return f;
}

} // namespace

class TestColorConvert : public QObject
{
    Q_OBJECT
private slots:
    void colourFrames_data();
    void colourFrames();
    void extremeLumaValues_data();
    void extremeLumaValues();
    void matchesReference_data();
    void matchesReference();
    void verticalSmoothing_data();
    void verticalSmoothing();
    void pathsAgree_data();
    void pathsAgree();
    void writesInsideRowsOnly();
    void rejectsBadInput_data();
    void rejectsBadInput();
};

void TestColorConvert::colourFrames_data()
{
    QTest::addColumn<YuvConvertPath>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("Y");
    QTest::addColumn<int>("U");
    QTest::addColumn<int>("V");
    QTest::addColumn<QColor>("expected");

    struct Colour { const char *name; int y, u, v; QColor rgb; };
    const Colour colours[] = {
        {"red", 81, 90, 240, QColor(255, 0, 0)},
        {"green", 145, 54, 34, QColor(0, 255, 0)},
        {"blue", 41, 240, 110, QColor(0, 0, 255)},
        {"black", 16, 128, 128, QColor(0, 0, 0)},
        {"yellow", 210, 16, 146, QColor(255, 255, 0)},
        {"cyan", 170, 166, 16, QColor(0, 255, 255)},
        {"magenta", 106, 202, 222, QColor(255, 0, 255)},
        {"grey", 126, 128, 128, QColor(128, 128, 128)},
    };
    // 352x288 is a multiple of 16 wide, while 30x6 and 21x7 leave columns past the last multiple
    // of 16, and 21x7 also has an unpaired last row, so each region the converter treats
    // differently gets the uniform colour.
    const QSize sizes[] = {QSize(352, 288), QSize(30, 6), QSize(21, 7)};
    for (YuvConvertPath path : TestedPaths())
        for (const Colour &c : colours)
            for (const QSize &s : sizes) {
                // The exact BT.601 limited-range value of each channel.
                const double l = 1.164383 * (c.y - 16);
                const QColor exact(Bt601(l + 1.596027 * (c.v - 128)),
                                   Bt601(l - 0.391762 * (c.u - 128) - 0.812968 * (c.v - 128)),
                                   Bt601(l + 2.017232 * (c.u - 128)));
                // Each exact value must lie within 2 of the named colour, so a wrong Y, U, V entry
                // fails while the data is built.
                QVERIFY(std::abs(exact.red() - c.rgb.red()) <= 2);
                QVERIFY(std::abs(exact.green() - c.rgb.green()) <= 2);
                QVERIFY(std::abs(exact.blue() - c.rgb.blue()) <= 2);
                QTest::addRow("%s %s %dx%d", qPrintable(PathName(path)), c.name, s.width(), s.height())
                    << path << s.width() << s.height() << c.y << c.u << c.v << exact;
            }
}

void TestColorConvert::colourFrames()
{
    QFETCH(YuvConvertPath, path);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, Y);
    QFETCH(int, U);
    QFETCH(int, V);
    QFETCH(QColor, expected);

    bool ok = false;
    const auto out = Convert(Uniform(width, height, uint8_t(Y), uint8_t(U), uint8_t(V)), path, &ok);
    QVERIFY(ok);
    // Neither formula set yields the exact value, so 3 per channel is allowed.
    const int tolerance = 3;
    for (int i = 0; i < width * height; ++i) {
        const uint8_t *px = &out[size_t(i) * 3];
        // Byte order: blue, green, red.
        if (std::abs(px[2] - expected.red()) > tolerance || std::abs(px[1] - expected.green()) > tolerance
            || std::abs(px[0] - expected.blue()) > tolerance)
            QFAIL(qPrintable(QString("pixel %1,%2 is r%3 g%4 b%5, expected r%6 g%7 b%8")
                                 .arg(i % width).arg(i / width).arg(px[2]).arg(px[1]).arg(px[0])
                                 .arg(expected.red()).arg(expected.green()).arg(expected.blue())));
    }
}

void TestColorConvert::extremeLumaValues_data()
{
    QTest::addColumn<YuvConvertPath>("path");
    QTest::addColumn<int>("Y");
    QTest::addColumn<int>("expected");
    for (YuvConvertPath path : TestedPaths()) {
        const QByteArray name = PathName(path).toLatin1();
        QTest::addRow("%s 16", name.constData()) << path << 16 << 0;
        QTest::addRow("%s 255", name.constData()) << path << 255 << 255;
        // At 235 the table and vector luma terms round to different bytes (see TablePixel and
        // VectorPixel); 16 gives 0, and 255 saturates on both.
        QTest::addRow("%s 235", name.constData()) << path << 235 << (UsesVectorFormulas(path) ? 253 : 254);
    }
}

void TestColorConvert::extremeLumaValues()
{
    QFETCH(YuvConvertPath, path);
    QFETCH(int, Y);
    QFETCH(int, expected);
    // 64 x 8: the middle rows' pixels all go through the chosen path.
    const Frame f = Uniform(64, 8, uint8_t(Y), 128, 128);
    const auto out = Convert(f, path);
    // Rows 2 to 5 are pairs 1 and 2 of four, and 64 is a multiple of 16, so every checked byte
    // comes from the path under test rather than from the table edges.
    for (int r = 2; r < 6; ++r)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(int(out[(size_t(r) * 64 + x) * 3 + c]), expected);
}

void TestColorConvert::matchesReference_data()
{
    QTest::addColumn<YuvConvertPath>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The sizes include the smallest 2x2 frame, odd widths and heights, widths just past a
    // multiple of 16 and frames with a single row pair, so each side of the model's
    // vector-or-table choice is reached.
    const QSize sizes[] = {QSize(2, 2), QSize(3, 3), QSize(16, 2), QSize(18, 4), QSize(21, 7),
                           QSize(30, 6), QSize(48, 9), QSize(64, 5), QSize(100, 10), QSize(352, 288),
                           QSize(722, 34)};
    for (YuvConvertPath path : TestedPaths())
        for (const QSize &s : sizes)
            QTest::addRow("%s %dx%d", qPrintable(PathName(path)), s.width(), s.height())
                << path << s.width() << s.height();
}

void TestColorConvert::matchesReference()
{
    QFETCH(YuvConvertPath, path);
    QFETCH(int, width);
    QFETCH(int, height);
    // A seed derived from the size gives each row its own but repeatable content.
    const Frame f = Random(width, height, quint32(width * 7919 + height));
    const auto expected = Reference(f, path);
    const auto out = Convert(f, path);
    // Fails at the first differing byte and reports its pixel and channel, where byte 0 is blue.
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != expected[i]) {
            const size_t px = i / 3;
            QFAIL(qPrintable(QString("pixel %1,%2 byte %3: %4, expected %5")
                                 .arg(px % size_t(width)).arg(px / size_t(width)).arg(i % 3)
                                 .arg(out[i]).arg(expected[i])));
        }
    }
}

void TestColorConvert::verticalSmoothing_data()
{
    QTest::addColumn<YuvConvertPath>("path");
    for (YuvConvertPath path : TestedPaths())
        QTest::newRow(PathName(path).toLatin1().constData()) << path;
}

void TestColorConvert::verticalSmoothing()
{
    QFETCH(YuvConvertPath, path);
    // Luma stripes of 16 and 235 on grey chroma: the first row stays black,
    // the last stays near white, the rows between blend to mid grey.
    {
        Frame f = Uniform(32, 8, 16, 128, 128);
        for (int r = 1; r < 8; r += 2)
            std::fill_n(f.y.begin() + r * 32, 32, uint8_t(235));
        const auto out = Convert(f, path);
        // Reads the green byte of pixel 5 in row r.
        const auto grey = [&](int r) { return int(out[size_t(r) * 32 * 3 + 3 * 5 + 1]); };
        QCOMPARE(grey(0), 0);
        // avg(avg(16, 16), 235) = avg(avg(235, 235), 16) = 126 -> 128.
        for (int r = 1; r < 7; ++r)
            QVERIFY2(std::abs(grey(r) - 128) <= 1, qPrintable(QString("row %1: %2").arg(r).arg(grey(r))));
        // Row 7 is the last and is not smoothed, so it keeps 235, which converts to 254 with the
        // table formulas and 253 with the vector ones.
        QVERIFY(grey(7) >= 253);
    }
    // Red-difference stripes per chroma row (128, 200, 128, 240) on flat
    // luma: the first and the last chroma row stay as they are, the middle
    // rows blend with their neighbours; each serves two output rows.
    {
        Frame f = Uniform(32, 8, 126, 128, 128);
        const uint8_t rows[] = {128, 200, 128, 240};
        for (int k = 0; k < 4; ++k)
            std::fill_n(f.v.begin() + k * 16, 16, rows[k]);
        const auto out = Convert(f, path);
        // Following SmoothedChroma, pair 1 is avg(avg(128, 128), 200) = 164 and pair 2 is
        // avg(avg(200, 240), 128) = 174, while pairs 0 and 3 pass through.
        const int crOfPair[] = {128, Avg(Avg(128, 128), 200), Avg(Avg(200, 240), 128), 240};
        for (int r = 0; r < 8; ++r) {
            uint8_t expected[3];
            // Rows 2 to 5 are the middle pairs and column 9 is below 16, so only they take the
            // vector formulas on vector paths.
            if (UsesVectorFormulas(path) && r >= 2 && r < 6)
                VectorPixel(126, 128, crOfPair[r / 2], expected);
            else
                TablePixel(126, 128, crOfPair[r / 2], expected);
            // Compares the red byte of pixel 9, the channel that carries the red-difference term.
            QCOMPARE(int(out[size_t(r) * 32 * 3 + 3 * 9 + 2]), int(expected[2]));
        }
    }
}

void TestColorConvert::pathsAgree_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Widths such as 33, 47, 17 and 722 leave tails past a multiple of 16, heights 2 and 3 leave
    // no middle pair, and 1920 gives long rows.
    const QSize sizes[] = {QSize(352, 288), QSize(2, 2), QSize(64, 2), QSize(33, 2), QSize(100, 3),
                           QSize(47, 5), QSize(96, 4), QSize(17, 9), QSize(1920, 8), QSize(722, 34)};
    for (const char *kind : {"red", "green", "blue", "bars", "random"})
        for (const QSize &s : sizes)
            QTest::addRow("%s %dx%d", kind, s.width(), s.height()) << QString::fromLatin1(kind) << s.width()
                                                                   << s.height();
}

// Every path the processor offers against the model of its formulas, pixel
// for pixel; the vector steps give the same bytes, and the first and the
// last pair of rows are the table path's on every path.
void TestColorConvert::pathsAgree()
{
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    // The Y, U, V triples for red and green are the ones colourFrames uses; the last branch gives
    // blue.
    Frame f = kind == "bars" ? Bars(width, height)
            : kind == "random" ? Random(width, height, quint32(width * 31 + height))
            : kind == "red"    ? Uniform(width, height, 81, 90, 240)
            : kind == "green"  ? Uniform(width, height, 145, 54, 34)
                               : Uniform(width, height, 41, 240, 110);
    const auto table = Convert(f, YuvConvertPath::Table);
    std::vector<uint8_t> vector;
    const size_t rowBytes = size_t(width) * 3;
    // Byte length of the first pair: two rows, or one when the frame has a single row.
    const size_t firstPair = std::min<size_t>(2, size_t(height)) * rowBytes;
    // Start of the last pair: for height 5 it is row 4, the unpaired last row; for height 4 it is
    // row 2; for height 2 it is row 0, so the whole frame must then match the table path.
    const size_t lastPairStart = size_t((height - 1) / 2 * 2) * rowBytes;
    for (YuvConvertPath path : TestedPaths()) {
        const auto out = Convert(f, path);
        const auto expected = Reference(f, path);
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] != expected[i])
                QFAIL(qPrintable(QString("%1: pixel %2,%3 byte %4: %5, expected %6")
                                     .arg(PathName(path)).arg(i / 3 % size_t(width)).arg(i / 3 / size_t(width))
                                     .arg(i % 3).arg(out[i]).arg(expected[i])));
        QVERIFY(std::equal(out.begin(), out.begin() + long(firstPair), table.begin()));
        QVERIFY(std::equal(out.begin() + long(lastPairStart), out.end(), table.begin() + long(lastPairStart)));
        if (path == YuvConvertPath::Table)
            continue;
        // The first non-table path seen becomes the baseline, and every later vector path must
        // give identical bytes.
        if (vector.empty())
            vector = out;
        else
            QVERIFY2(out == vector, qPrintable(PathName(path)));
    }
}

void TestColorConvert::writesInsideRowsOnly()
{
    // A padded destination: the bytes past each row's width * 3 stay as
    // they were, and every pixel of a width that is not a multiple of 16 is
    // written.
    const int width = 37, height = 12, stride = 37 * 3 + 13;
    const Frame f = Uniform(width, height, 81, 90, 240);
    for (YuvConvertPath path : TestedPaths()) {
        // Filled with 0x5A so untouched bytes can be told apart from written ones.
        std::vector<uint8_t> out(size_t(stride) * height, 0x5A);
        QVERIFY(ConvertI420ToBgr24(f.y.data(), f.u.data(), f.v.data(), width, height, out.data(), stride, path));
        for (int r = 0; r < height; ++r) {
            for (int x = 0; x < width; ++x) {
                const uint8_t *px = &out[size_t(r) * stride + x * 3];
                // The uniform red frame must come out with red high and green and blue low, in
                // blue-green-red byte order.
                QVERIFY(px[2] > 240 && px[1] < 10 && px[0] < 10);
            }
            for (int i = width * 3; i < stride; ++i)
                QCOMPARE(int(out[size_t(r) * stride + i]), 0x5A);
        }
    }
}

void TestColorConvert::rejectsBadInput_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride");
    QTest::addColumn<bool>("nullPlane");
    QTest::newRow("zero width") << 0 << 16 << 48 << false;
    QTest::newRow("negative height") << 16 << -4 << 48 << false;
    QTest::newRow("one pixel wide") << 1 << 16 << 48 << false;
    QTest::newRow("one row") << 16 << 1 << 48 << false;
    QTest::newRow("absurdly wide") << kMaxVideoFrameSide + 2 << 2 << (kMaxVideoFrameSide + 2) * 3 << false;
    QTest::newRow("short stride") << 16 << 16 << 47 << false;
    QTest::newRow("null plane") << 16 << 16 << 48 << true;
}

void TestColorConvert::rejectsBadInput()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stride);
    QFETCH(bool, nullPlane);
    // One buffer serves as all three planes; only the u pointer is ever made null.
    std::vector<uint8_t> planes(64 * 64, 128);
    // The 64-byte destination is smaller than any accepted frame would need, and after every path
    // has refused the input it must still hold only 0x5A.
    std::vector<uint8_t> out(64, 0x5A);
    const uint8_t *u = nullPlane ? nullptr : planes.data();
    for (YuvConvertPath path : TestedPaths())
        QVERIFY(!ConvertI420ToBgr24(planes.data(), u, planes.data(), width, height, out.data(), stride, path));
    QVERIFY(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0x5A; }));
    // I420FrameBytes must agree with IsConvertibleFrameSize: width * height * 3 / 2 for a size it
    // accepts (384 for 16x16), -1 otherwise.
    QCOMPARE(I420FrameBytes(width, height), IsConvertibleFrameSize(width, height)
                                                ? (long long)width * height * 3 / 2 : -1LL);
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object, which these byte-level
// tests do not use.
QTEST_APPLESS_MAIN(TestColorConvert)
#include "tst_colorconvert.moc"
