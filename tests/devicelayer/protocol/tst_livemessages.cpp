// Every named record of the live-video and log-in messages: filled with
// distinct values, written into a message, the message holds each value in
// the field the record documents, and reading it back gives the same record.

#include "devicelayer/protocol/LiveMessages.h"
#include "devicelayer/protocol/LoginMessages.h"

#include <QtTest>

#include <cstring>
#include <functional>

namespace {

// A message whose every field holds a marker, so a record that writes more
// than it names shows up as a changed field.
PROCESS_MSG Marked()
{
    // Each integer field gets its own negative marker, and each text is filled with 'x' or 'y' in
    // all but its last byte.
    PROCESS_MSG m;
    m.nKind = MSG_REQUEST;
    m.nSeq = 0xABCD;
    m.nResult = -99;
    m.nChannel = -1001;
    m.nParam2 = -1002;
    m.nParam3 = -1003;
    m.nParam4 = -1004;
    m.nParam5 = -1005;
    m.nParam6 = -1006;
    m.nDeviceId = -1007;
    m.nParam8 = -1008;
    m.nParam9 = -1009;
    m.nParam10 = -1010;
    std::memset(m.szText, 'x', sizeof(m.szText) - 1);
    std::memset(m.szText2, 'y', sizeof(m.szText2) - 1);
    m.nContextId = -1011;
    return m;
}

// The fields by name, for the table: param 0-9 as ProcessMsgParam numbers
// them, then nResult, nSeq and nContextId.
std::intptr_t Field(const PROCESS_MSG &m, const QString &name)
{
    // Returns the named field widened to intptr_t, or INT_MIN for a name it does not know.
    if (name == "nResult") return m.nResult;
    if (name == "nSeq") return static_cast<std::intptr_t>(m.nSeq);
    if (name == "nContextId") return m.nContextId;
    if (name == "nChannel") return m.nChannel;
    if (name == "nParam2") return m.nParam2;
    if (name == "nParam3") return m.nParam3;
    if (name == "nParam4") return m.nParam4;
    if (name == "nParam5") return m.nParam5;
    if (name == "nParam6") return m.nParam6;
    if (name == "nDeviceId") return m.nDeviceId;
    if (name == "nParam8") return m.nParam8;
    if (name == "nParam9") return m.nParam9;
    if (name == "nParam10") return m.nParam10;
    return INT_MIN;
}

// The 13 names Field knows, so roundTrip checks every integer field.
const QStringList kIntFields = {"nResult", "nSeq", "nContextId", "nChannel", "nParam2", "nParam3", "nParam4",
                                "nParam5", "nParam6", "nDeviceId", "nParam8", "nParam9", "nParam10"};

// One case: the command the record writes, what it should put where (field
// name = value), the texts it should write (empty: left alone), and a check
// that reading the message back gives the record that was written.
struct Case {
    int command;
    // Field name and expected value; any field not listed must keep its marker.
    QMap<QString, qint64> fields;
    // When empty, the text must stay as Marked left it; otherwise its first size() bytes must
    // match.
    QByteArray text, text2;
    std::function<void(PROCESS_MSG &)> write;
    std::function<bool(const PROCESS_MSG &)> readsBack;
};

// Both lambdas hold a copy of the record. readsBack parses the written message with Msg::From and
// writes the result onto a fresh marked message. It then compares that byte for byte with the
// original record written onto another marked message.
template <class Msg>
Case Make(int command, const Msg &record, QMap<QString, qint64> fields, QByteArray text = QByteArray(),
          QByteArray text2 = QByteArray())
{
    Case c;
    c.command = command;
    c.fields = std::move(fields);
    c.text = std::move(text);
    c.text2 = std::move(text2);
    c.write = [record](PROCESS_MSG &m) { record.To(m); };
    c.readsBack = [record](const PROCESS_MSG &m) {
        PROCESS_MSG again = Marked();
        Msg::From(m).To(again);
        PROCESS_MSG first = Marked();
        record.To(first);
        return std::memcmp(&again, &first, sizeof(PROCESS_MSG)) == 0;
    };
    return c;
}

// Two int32 values in native byte order, 8 bytes in all, the form the rectangle records are
// expected to put in the text fields.
QByteArray PointBytes(int x, int y)
{
    const std::int32_t xy[2] = {x, y};
    return QByteArray(reinterpret_cast<const char *>(xy), sizeof(xy));
}

} // namespace

// Lets Case serve as a QTest data column.
Q_DECLARE_METATYPE(Case)

class TestLiveMessages : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void textsAreBoundedAndTerminated();
    void windowKinds();
};

void TestLiveMessages::roundTrip_data()
{
    QTest::addColumn<Case>("c");
    // Above 32 bits wherever intptr_t is 64 bits wide, so a field cut down to int would show.
    const std::intptr_t wideA = static_cast<std::intptr_t>(0x7FFF12345678LL);
    const std::intptr_t wideB = static_cast<std::intptr_t>(0x7FFE87654321LL);

    CloseVideoByWndMsg close{12, 3, 1, 2, wideA, wideB, 40};
    QTest::newRow("152 close by window") << Make(CMD_CLOSE_VIDEO_BY_WND, close,
        {{"nDeviceId", 12}, {"nChannel", 3}, {"nParam3", 1}, {"nParam4", 2}, {"nParam5", wideA}, {"nParam6", wideB},
         {"nParam2", 40}});

    CloseDeviceVideosMsg closeDevice{12, 1, 3, 4000001};
    QTest::newRow("154 close device") << Make(CMD_CLOSE_DEVICE_VIDEOS, closeDevice,
        {{"nDeviceId", 12}, {"nChannel", 1}, {"nParam2", 3}, {"nParam8", 4000001}});

    ExchangeVideoWndMsg exchange{4, 5, 6, 7, wideA, wideB};
    QTest::newRow("156 exchange") << Make(CMD_EXCHANGE_VIDEO_WND, exchange,
        {{"nChannel", 4}, {"nParam3", 5}, {"nParam2", 6}, {"nParam4", 7}, {"nParam5", wideA}, {"nParam6", wideB}});

    StartRecordMsg record{8, 9, -1};
    QTest::newRow("157 start record") << Make(CMD_START_RECORD, record,
        {{"nDeviceId", 8}, {"nChannel", 9}, {"nParam2", -1}});

    SetDecodeParamMsg decode{1, 2, 3, 17, wideA, wideB, 18, "secret-key"};
    QTest::newRow("159 decode parameters") << Make(CMD_SET_DECODE_PARAM, decode,
        {{"nDeviceId", 1}, {"nChannel", 2}, {"nParam2", 3}, {"nParam3", 17}, {"nParam5", wideA}, {"nParam6", wideB},
         {"nParam9", 18}},
        QByteArray("secret-key"));

    OpenVideoMsg open{21, 22, 1, 2, 12, wideA, wideB, 1, 63, 30, QStringLiteral("Gate \u00e9")};
    QTest::newRow("160 open") << Make(CMD_OPEN_VIDEO, open,
        {{"nDeviceId", 21}, {"nChannel", 22}, {"nParam2", 1}, {"nParam3", 2}, {"nParam4", 12}, {"nParam5", wideA},
         {"nParam6", wideB}, {"nParam8", 1}, {"nParam9", 63}, {"nParam10", 30}},
        QStringLiteral("Gate \u00e9").toUtf8());

    CapturePictureMsg capture{5, 6, 14, 1, 3, 9};
    QTest::newRow("162 capture") << Make(CMD_CAPTURE_PICTURE, capture,
        {{"nDeviceId", 5}, {"nChannel", 6}, {"nParam2", 14}, {"nParam8", 1}, {"nParam3", 3}, {"nParam9", 9}});

    OpenSoundMsg sound{5, 6, 1};
    QTest::newRow("163 open sound") << Make(CMD_OPEN_SOUND, sound,
        {{"nDeviceId", 5}, {"nChannel", 6}, {"nParam2", 1}});

    SetColorMsg color{5, 6, 11, 22, 33, 44};
    QTest::newRow("165 set colour") << Make(CMD_SET_COLOR, color,
        {{"nDeviceId", 5}, {"nChannel", 6}, {"nParam2", 11}, {"nParam3", 22}, {"nContextId", 33}, {"nSeq", 44}});

    SetVolumeMsg volume{5, 6, 7};
    QTest::newRow("167 set volume") << Make(CMD_SET_VOLUME, volume,
        {{"nDeviceId", 5}, {"nChannel", 6}, {"nParam2", 7}});

    SetDisplayRectMsg rect{5, 6, wideA, QPoint(-3, 4), QPoint(640, 480)};
    QTest::newRow("169 display rectangle") << Make(CMD_SET_DISPLAY_RECT, rect,
        {{"nDeviceId", 5}, {"nChannel", 6}, {"nParam5", wideA}}, PointBytes(-3, 4), PointBytes(640, 480));

    SetRealRangeMsg range{5, 6, wideA, QPoint(1, 2), QPoint(3, 4), 1};
    QTest::newRow("170 zoom") << Make(CMD_SET_REAL_RANGE, range,
        {{"nDeviceId", 5}, {"nChannel", 6}, {"nParam5", wideA}, {"nParam3", 1}}, PointBytes(1, 2), PointBytes(3, 4));

    VideoOpenResultMsg opened{21, 22, -14, 63, 2};
    QTest::newRow("3 open result") << Make(CMD_VIDEO_OPEN_RESULT, opened,
        {{"nDeviceId", 21}, {"nChannel", 22}, {"nParam2", -14}, {"nParam4", 63}, {"nParam8", 2}});

    StreamStatusMsg status{21, 22, -2};
    // StreamStatusMsg puts kLiveSource in nChannel whatever the record holds.
    QTest::newRow("6 stream status") << Make(CMD_VIDEO_STREAM_STATUS, status,
        {{"nDeviceId", 21}, {"nParam8", 22}, {"nParam2", -2}, {"nChannel", StreamStatusMsg::kLiveSource}});

    RecordFileDoneMsg done{3, 4, 1, 1700000000, 1700000060, QStringLiteral("00_Gate_5_x.h264"),
                           QStringLiteral("/rec/\u00e9t\u00e9")};
    QTest::newRow("10 record file done") << Make(CMD_RECORD_FILE_DONE, done,
        {{"nDeviceId", 3}, {"nChannel", 4}, {"nParam2", 1}, {"nParam8", 1700000000}, {"nParam9", 1700000060}},
        QByteArray("00_Gate_5_x.h264"), QStringLiteral("/rec/\u00e9t\u00e9").toUtf8());

    VolumeValueMsg level{3, 4, 10};
    QTest::newRow("12 volume value") << Make(CMD_VOLUME_VALUE, level,
        {{"nDeviceId", 3}, {"nChannel", 4}, {"nParam2", 10}});

    CaptureResultMsg captured{-1, 3, 4, 14, 1700000001, QStringLiteral("/pic/a.jpg"), 2, 8};
    QTest::newRow("14 capture result") << Make(CMD_CAPTURE_RESULT, captured,
        {{"nResult", -1}, {"nDeviceId", 3}, {"nChannel", 4}, {"nParam2", 14}, {"nParam8", 1700000001},
         {"nParam3", 2}, {"nParam9", 8}},
        QByteArray("/pic/a.jpg"));

    ColorValueMsg colour{3, 4, 1, 2, 3, 4};
    QTest::newRow("15 colour value") << Make(CMD_COLOR_VALUE, colour,
        {{"nDeviceId", 3}, {"nChannel", 4}, {"nParam2", 1}, {"nParam3", 2}, {"nParam4", 3}, {"nParam8", 4}});

    LoginDeviceMsg login{7, 1, 99};
    QTest::newRow("202 log in") << Make(CMD_LOGIN_DEVICE, login,
        {{"nDeviceId", 7}, {"nChannel", 1}, {"nContextId", 99}});

    LogoutDeviceMsg logout{7, 14, 4000001};
    QTest::newRow("206 log out") << Make(CMD_LOGOUT_DEVICE, logout,
        {{"nDeviceId", 7}, {"nParam2", 14}, {"nParam8", 4000001}});

    DeviceAlarmMsg alarm{7, 31, 2, 1, 4000000000u};
    // 4000000000 does not fit in an int, so nParam8 is expected to hold its int conversion,
    // -294967296 on two's complement.
    QTest::newRow("2 device alarm") << Make(CMD_DEVICE_ALARM, alarm,
        {{"nDeviceId", 7}, {"nChannel", 31}, {"nParam2", 2}, {"nParam3", 1},
         {"nParam8", static_cast<int>(4000000000u)}});
}

void TestLiveMessages::roundTrip()
{
    QFETCH(Case, c);
    // Kept unchanged, so the fields the record should leave alone can be compared.
    const PROCESS_MSG before = Marked();
    PROCESS_MSG m = before;
    c.write(m);
    // Marked never sets nCommand, so the record itself must write it.
    QCOMPARE(m.nCommand, c.command);
    // What the record names is where the documentation says; nothing else
    // changed (nKind stays the sender's).
    QCOMPARE(m.nKind, before.nKind);
    for (const QString &name : kIntFields) {
        // Fields the case names must hold its value; all others must keep the marker from before.
        const qint64 wanted = c.fields.contains(name) ? c.fields.value(name) : Field(before, name);
        QCOMPARE(qint64(Field(m, name)), wanted);
    }
    if (c.text.isEmpty())
        QCOMPARE(std::memcmp(m.szText, before.szText, sizeof(m.szText)), 0);
    else
        QCOMPARE(QByteArray(m.szText, c.text.size()), c.text);
    if (c.text2.isEmpty())
        QCOMPARE(std::memcmp(m.szText2, before.szText2, sizeof(m.szText2)), 0);
    else
        QCOMPARE(QByteArray(m.szText2, c.text2.size()), c.text2);
    QVERIFY(c.readsBack(m));
}

void TestLiveMessages::textsAreBoundedAndTerminated()
{
    // A text longer than its field is cut (at a character boundary for the
    // QString fields) and stays terminated; a field without terminator reads
    // back bounded.
    RecordFileDoneMsg done;
    // 400 copies of a two-byte UTF-8 character overflow the field, and the read-back string must
    // consist of whole characters only.
    done.fileName = QString(400, QChar(0x00E9));
    PROCESS_MSG m;
    done.To(m);
    QCOMPARE(m.szText[PROCESS_MSG_TEXT_SIZE - 1], '\0');
    const RecordFileDoneMsg back = RecordFileDoneMsg::From(m);
    QVERIFY(back.fileName.size() < done.fileName.size());
    QCOMPARE(back.fileName, QString(back.fileName.size(), QChar(0x00E9)));

    SetDecodeParamMsg decode;
    // A std::string key is cut to PROCESS_MSG_TEXT_SIZE - 1 bytes plus a terminator.
    decode.key = std::string(400, 'k');
    decode.To(m);
    QCOMPARE(m.szText[PROCESS_MSG_TEXT_SIZE - 1], '\0');
    QCOMPARE(SetDecodeParamMsg::From(m).key, std::string(PROCESS_MSG_TEXT_SIZE - 1, 'k'));

    // The whole field is filled with no terminator, and the key still reads back at exactly
    // PROCESS_MSG_TEXT_SIZE bytes.
    std::memset(m.szText, 'z', sizeof(m.szText));
    QCOMPARE(SetDecodeParamMsg::From(m).key.size(), std::size_t(PROCESS_MSG_TEXT_SIZE));
}

void TestLiveMessages::windowKinds()
{
    // The three kinds map to bits 1, 2 and 4, while kind 0 and kind 4 map to no bit.
    QCOMPARE(VideoWindowKindBit(VIDEO_WINDOW_LIVE), 1);
    QCOMPARE(VideoWindowKindBit(VIDEO_WINDOW_ALARM), 2);
    QCOMPARE(VideoWindowKindBit(VIDEO_WINDOW_THIRD), 4);
    QCOMPARE(VideoWindowKindBit(0), 0);
    QCOMPARE(VideoWindowKindBit(4), 0);
    // With all three bits set (7), clearing one kind leaves 6, 5 or 3, and an unknown kind such as
    // 9 clears nothing.
    QCOMPARE(VIDEO_WINDOW_KIND_ALL & ~VideoWindowKindBit(VIDEO_WINDOW_LIVE), 6);
    QCOMPARE(VIDEO_WINDOW_KIND_ALL & ~VideoWindowKindBit(VIDEO_WINDOW_ALARM), 5);
    QCOMPARE(VIDEO_WINDOW_KIND_ALL & ~VideoWindowKindBit(VIDEO_WINDOW_THIRD), 3);
    QCOMPARE(VIDEO_WINDOW_KIND_ALL & ~VideoWindowKindBit(9), 7);
}

// No application object is made: these tests only fill and read plain message structs.
QTEST_APPLESS_MAIN(TestLiveMessages)
#include "tst_livemessages.moc"
