// The on-screen display of the simulated cameras' test pictures: every
// character of its font reads back at each picture size the devices offer,
// the lines keep off the code blocks and the bottom-right colour sample, a
// picture too small for it carries none, and a buffer redrawn second by
// second (blocks, and the display only when its text changed) is the same
// picture as one drawn afresh.

#include "platform/standins/common/SimOsd.h"
#include "platform/standins/common/SimStreamFormat.h"

#include <QtTest>

#include <string>
#include <vector>

namespace {

SIM_STREAM_HEADER Header(uint32_t width, uint32_t height, uint32_t frame, const char* tag, int channel)
{
    SIM_STREAM_HEADER h;
    std::memset(&h, 0, sizeof(h));
    h.magic = SIM_STREAM_MAGIC;
    h.version = SIM_STREAM_VERSION;
    h.kind = SIM_KIND_VIDEO;
    h.width = width;
    h.height = height;
    h.frameNumber = frame;
    SimSetDeviceTag(h, tag);
    h.channel = channel;
    return h;
}

SIM_OSD_BLOCK Display(const char* time, const char* name)
{
    SIM_OSD_BLOCK osd;
    std::memset(&osd, 0, sizeof(osd));
    osd.magic = SIM_OSD_MAGIC;
    std::strncpy(osd.time, time, sizeof(osd.time) - 1);
    std::strncpy(osd.name, name, sizeof(osd.name) - 1);
    return osd;
}

QByteArray ReadLine(const std::vector<uint8_t>& picture, uint32_t w, uint32_t h, int line)
{
    std::string text;
    if (!SimReadOsdLine(picture.data(), 1, int(w), int(w), int(h), w, h, line, &text))
        return "-";
    return QByteArray::fromStdString(text);
}

} // namespace

class TestSimOsd : public QObject
{
    Q_OBJECT

private slots:
    void everyCharacterReadsBack_data();
    void everyCharacterReadsBack();
    void tooSmallPictureCarriesNone();
    void redrawnBufferIsTheFreshPicture();
};

void TestSimOsd::everyCharacterReadsBack_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("scale");
    QTest::newRow("sub stream 352x288") << 352 << 288 << 3;
    QTest::newRow("356x288") << 356 << 288 << 3;
    QTest::newRow("main stream 704x576") << 704 << 576 << 6;
    QTest::newRow("1920x1080") << 1920 << 1080 << 11;
    QTest::newRow("narrow 272x288: the width decides") << 272 << 288 << 2;
}

void TestSimOsd::everyCharacterReadsBack()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, scale);
    const uint32_t w = uint32_t(width), h = uint32_t(height);
    QCOMPARE(simosd::LayoutOf(w, h).scale, scale);
    const SIM_STREAM_HEADER header = Header(w, h, 77, "DVR1", 2);
    QByteArray all;
    for (int c = 0x21; c <= 0x7E; ++c)
        all.append(char(c));
    const int perLine = simosd::LayoutOf(w, h).nameChars;
    QVERIFY(perLine >= 12);
    std::vector<uint8_t> picture(SimI420Size(w, h));
    for (int at = 0; at < all.size(); at += perLine) {
        const QByteArray chunk = all.mid(at, perLine);
        const SIM_OSD_BLOCK osd = Display("2024-05-01 08:30:09", chunk.constData());
        QVERIFY(SimDrawTestPictureWithOsd(header, &osd, picture.data(), picture.size()));
        QCOMPARE(ReadLine(picture, w, h, 1), chunk);
        QCOMPARE(ReadLine(picture, w, h, 0), QByteArray("2024-05-01 08:30:09"));
        // The code blocks and the colour sample are untouched.
        SIM_TEST_PICTURE_INFO info{};
        QVERIFY(SimReadTestPicture(picture.data(), w, h, &info));
        QCOMPARE(info.frameNumber, 77u);
        const SIM_YUV c = SimTestColour("DVR1", 2);
        const size_t luma = size_t(w) * h;
        const size_t chroma = size_t(h / 2 - 1) * (w / 2) + (w / 2 - 1);
        QCOMPARE(int(picture[luma - 1]), int(c.y));
        QCOMPARE(int(picture[luma + chroma]), int(c.u));
        QCOMPARE(int(picture[luma + luma / 4 + chroma]), int(c.v));
    }
    // A name longer than the line is cut to what fits; bytes without a
    // glyph (UTF-8) show as '?'.
    const QByteArray longName = QByteArray(perLine + 5, 'W');
    SIM_OSD_BLOCK osd = Display("2024-05-01 08:30:09", longName.constData());
    QVERIFY(SimDrawTestPictureWithOsd(header, &osd, picture.data(), picture.size()));
    QCOMPARE(ReadLine(picture, w, h, 1), QByteArray(perLine, 'W'));
    osd = Display("2024-05-01 08:30:09", "Caf\xc3\xa9");
    QVERIFY(SimDrawTestPictureWithOsd(header, &osd, picture.data(), picture.size()));
    QCOMPARE(ReadLine(picture, w, h, 1), QByteArray("Caf??"));
}

void TestSimOsd::tooSmallPictureCarriesNone()
{
    const SIM_STREAM_HEADER header = Header(256, 64, 5, "IPC1", 0);
    const SIM_OSD_BLOCK osd = Display("2024-05-01 08:30:09", "Lobby");
    std::vector<uint8_t> withDisplay(SimI420Size(256, 64)), plain(SimI420Size(256, 64));
    QVERIFY(SimDrawTestPictureWithOsd(header, &osd, withDisplay.data(), withDisplay.size()));
    QVERIFY(SimDrawTestPicture(header, plain.data(), plain.size()));
    QVERIFY(withDisplay == plain);
    QCOMPARE(ReadLine(withDisplay, 256, 64, 0), QByteArray("-"));
}

// A buffer kept from picture to picture, as the player and a raw stream keep
// theirs: whatever changes between two pictures (the frame, the second, the
// name and its length, the display coming and going, the channel, the size),
// the buffer ends as the picture drawn afresh.
void TestSimOsd::redrawnBufferIsTheFreshPicture()
{
    struct Step {
        uint32_t width, height;
        int channel;
        const char* time;   // null: no display
        const char* name;
    };
    const Step steps[] = {
        {352, 288, 1, "2024-05-01 08:30:09", "Gate"},
        {352, 288, 1, "2024-05-01 08:30:09", "Gate"},
        {352, 288, 1, "2024-05-01 08:30:10", "Gate"},
        {352, 288, 1, "2024-05-01 08:30:10", "Main gate"},
        {352, 288, 1, "2024-05-01 08:30:11", "Yard"},
        {352, 288, 1, nullptr, nullptr},
        {352, 288, 1, "2024-05-01 08:30:12", ""},
        {352, 288, 1, "2024-05-01 08:30:12", "Yard"},
        {352, 288, 2, "2024-05-01 08:30:12", "Yard"},
        {704, 576, 2, "2024-05-01 08:30:13", "Yard"},
        {704, 576, 2, "2024-05-01 08:30:13", "Yard"},
    };
    std::vector<uint8_t> buffer;
    SimPaintedPicture painted;
    uint32_t frame = 0;
    for (const Step& step : steps) {
        const SIM_STREAM_HEADER header = Header(step.width, step.height, ++frame, "DVR1", step.channel);
        const SIM_OSD_BLOCK osd = step.time ? Display(step.time, step.name) : SIM_OSD_BLOCK{};
        const SIM_OSD_BLOCK* display = step.time ? &osd : nullptr;
        buffer.resize(SimI420Size(step.width, step.height));
        QVERIFY(SimDrawTestPictureWithOsd(header, display, buffer.data(), buffer.size(), &painted));
        std::vector<uint8_t> fresh(buffer.size());
        QVERIFY(SimDrawTestPictureWithOsd(header, display, fresh.data(), fresh.size()));
        QVERIFY2(buffer == fresh, qPrintable(QStringLiteral("picture %1").arg(frame)));
    }
}

QTEST_APPLESS_MAIN(TestSimOsd)
#include "tst_simosd.moc"
