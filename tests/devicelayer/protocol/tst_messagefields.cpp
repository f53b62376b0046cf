// Every named command record, walked through its field list: a record with a
// distinct value in every member comes back whole from the message it
// writes; every member is in the list; no message field is named twice; To
// writes nothing beyond the list and the fields it sets on purpose; an
// over-long text is cut on a character boundary and stays terminated.
//
// A new record gets a row in Records().

#include "devicelayer/protocol/ConfigureMessages.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "devicelayer/protocol/LogMessages.h"
#include "devicelayer/protocol/LoginMessages.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "devicelayer/protocol/TalkMessages.h"

#include <QtTest>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// The fields of PROCESS_MSG by name, offset and size.
struct SlotInfo {
    const char *name;
    std::size_t offset;
    std::size_t size;
};

// #f turns the member name into the string kept in kSlots, and offsetof and sizeof give the byte
// range that the changed-field scan in eachMessageFieldNamedOnce compares.
#define MSG_SLOT(f) SlotInfo{#f, offsetof(PROCESS_MSG, f), sizeof(PROCESS_MSG::f)}
// SlotName searches this table. A PROCESS_MSG member left out of it makes SlotName answer "?",
// which eachMessageFieldNamedOnce rejects, and its bytes are not covered by the changed-field
// scan.
const SlotInfo kSlots[] = {
    MSG_SLOT(nCommand), MSG_SLOT(nKind),    MSG_SLOT(nSeq),      MSG_SLOT(nResult),   MSG_SLOT(nChannel),
    MSG_SLOT(nParam2),  MSG_SLOT(nParam3),  MSG_SLOT(nParam4),   MSG_SLOT(nParam5),   MSG_SLOT(nParam6),
    MSG_SLOT(nDeviceId), MSG_SLOT(nParam8), MSG_SLOT(nParam9),   MSG_SLOT(nParam10),  MSG_SLOT(szText),
    MSG_SLOT(szText2),  MSG_SLOT(nContextId),
};
#undef MSG_SLOT

// Maps a pointer-to-member of PROCESS_MSG to its name. It measures the member's byte offset in a
// static value-initialized probe and returns the name of the kSlots entry with that offset, or "?"
// when none matches.
template <class Slot>
QByteArray SlotName(Slot slot)
{
    static const PROCESS_MSG probe{};
    const auto offset = std::size_t(reinterpret_cast<const char *>(&(probe.*slot))
                                    - reinterpret_cast<const char *>(&probe));
    for (const SlotInfo &s : kSlots) {
        if (s.offset == offset)
            return s.name;
    }
    return "?";
}

// Only these three types count as text. Any other member type is skipped by longTextsAreCut,
// LongTexts and TextReader.
template <class T>
constexpr bool kIsText = std::is_same<T, QString>::value || std::is_same<T, QByteArray>::value
                         || std::is_same<T, std::string>::value;

// Brings the three text types to UTF-8 bytes so TextReader's results can be compared with the raw
// field bytes. QByteArray and std::string are taken byte for byte.
QByteArray Utf8Of(const QString &s) { return s.toUtf8(); }
QByteArray Utf8Of(const QByteArray &s) { return s; }
QByteArray Utf8Of(const std::string &s) { return QByteArray(s.data(), int(s.size())); }

// One member as a record's list describes it.
struct FieldInfo {
    std::size_t offset = 0;  // of the member in the record
    std::size_t size = 0;
    std::size_t align = 0;
    // Name of the PROCESS_MSG field the member travels in, or "?" when its slot offset matches no
    // kSlots entry.
    QByteArray slot;
    // Set from kIsText; it chooses which members longTextsAreCut inspects and which records
    // AddRecordRows(true) keeps.
    bool text = false;
    // PROCESS_MSG_TEXT_SIZE unless the record's list passes a smaller bound. longTextsAreCut
    // expects the stored length just under it.
    std::size_t bound = 0;   // of a text
};

// Visitor handed to R::Fields. Each call gets one member and its PROCESS_MSG slot, and records
// where that member lies inside the record whose address was given at construction.
class Lister
{
public:
    explicit Lister(const void *record) : m_base(static_cast<const char *>(record)) {}

    template <class T, class Slot>
    void operator()(const T &member, Slot slot, std::size_t bound = PROCESS_MSG_TEXT_SIZE)
    {
        FieldInfo f;
        // The offset is taken against the record passed to the constructor, so the member must
        // belong to that same object. RecordOf::Fields ensures this by passing r to both.
        f.offset = std::size_t(reinterpret_cast<const char *>(&member) - m_base);
        f.size = sizeof(T);
        f.align = alignof(T);
        f.slot = SlotName(slot);
        f.text = kIsText<T>;
        f.bound = bound;
        fields.push_back(f);
    }

    std::vector<FieldInfo> fields;

private:
    const char *m_base;
};

// Puts a distinct value into every member, chosen so that a lost sign, a lost
// top bit or the upper half of a pointer-wide value shows.
class Filler
{
public:
    template <class T, class Slot>
    void operator()(T &member, Slot, std::size_t = 0)
    {
        // The counter goes up before filling, so the first member gets 1 and no two members of one
        // record share a value.
        ++m_n;
        Fill(member);
    }

private:
    // Gives -1001, -1002, ...: negative, so a slot that drops the sign returns a different number.
    void Fill(int &v) { v = -1000 - m_n; }
    // The top bit is always set, e.g. 0x80000001 for the first member, so a signed or narrower
    // slot shows.
    void Fill(unsigned &v) { v = 0x80000000u + unsigned(m_n); }
    void Fill(bool &v) { v = true; }
    // The value lies above 32 bits (the first member gets 0x7FFF00000001), so cutting it to int
    // loses the upper half visibly.
    void Fill(std::intptr_t &v) { v = std::intptr_t(0x7FFF00000000LL) + m_n; }
    // Holds a non-ASCII character, so mixing up Latin-1 and UTF-8, or characters and bytes,
    // changes the text.
    void Fill(QString &v) { v = QStringLiteral("t\u00e9xt %1").arg(m_n); }
    void Fill(QByteArray &v) { v = "bytes " + QByteArray::number(m_n); }
    void Fill(std::string &v) { v = "key " + std::to_string(m_n); }
    void Fill(QPoint &v) { v = QPoint(-m_n, 1000 + m_n); }
    // Any other type is filled byte by byte with 1 + (i + n) % 250, which is never zero. For n =
    // 3, byte 0 gets 4. Text arrays inside such blocks are therefore left unterminated, which the
    // wellFormed hooks repair.
    template <class Block>
    void Fill(Block &block)
    {
        auto *bytes = reinterpret_cast<unsigned char *>(&block);
        for (std::size_t i = 0; i < sizeof(Block); ++i)
            bytes[i] = static_cast<unsigned char>(1 + (i + std::size_t(m_n)) % 250);
    }

    int m_n = 0;
};

// Every member as "slot=value", for comparing two records.
class Printer
{
public:
    template <class T, class Slot>
    void operator()(const T &member, Slot slot, std::size_t = 0)
    {
        // Each line starts with the slot name, so when QCOMPARE finds two lists differ it points
        // at the message field concerned.
        lines << QString::fromLatin1(SlotName(slot)) + '=' + Print(member);
    }

    QStringList lines;

private:
    static QString Print(int v) { return QString::number(v); }
    static QString Print(unsigned v) { return QString::number(v); }
    static QString Print(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString Print(std::intptr_t v) { return QString::number(qint64(v), 16); }
    static QString Print(const QString &v) { return v; }
    // Hex, so bytes that are not printable still compare and print visibly.
    static QString Print(const QByteArray &v) { return QString::fromLatin1(v.toHex()); }
    static QString Print(const std::string &v) { return QString::fromStdString(v); }
    static QString Print(const QPoint &v) { return QStringLiteral("%1,%2").arg(v.x()).arg(v.y()); }
    template <class Block>
    static QString Print(const Block &block)
    {
        // Blocks are compared as raw bytes in hex, the same bytes Filler wrote.
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(&block), sizeof(Block)).toHex());
    }
};

// Makes every text member longer than any text field: 300 two-byte characters.
class LongTexts
{
public:
    template <class T, class Slot>
    void operator()(T &member, Slot, std::size_t = 0)
    {
        Lengthen(member);
    }

private:
    // 300 copies of U+00E9, which is two bytes in UTF-8: 600 bytes, longer than any text field. A
    // cut in the middle of a character would leave a lone lead byte.
    static void Lengthen(QString &v) { v = QString(300, QChar(0x00E9)); }
    static void Lengthen(QByteArray &v) { v = QString(300, QChar(0x00E9)).toUtf8(); }
    static void Lengthen(std::string &v) { v = QString(300, QChar(0x00E9)).toUtf8().toStdString(); }
    // Non-text members keep the values Filler gave them.
    template <class T>
    static void Lengthen(T &)
    {
    }
};

// The text members of a record, in list order, as UTF-8 bytes.
class TextReader
{
public:
    template <class T, class Slot>
    void operator()(const T &member, Slot, std::size_t = 0)
    {
        Take(member);
    }

    // In list order. longTextsAreCut relies on this to pair entry t with the t-th text FieldInfo.
    QList<QByteArray> texts;

private:
    void Take(const QString &v) { texts << Utf8Of(v); }
    void Take(const QByteArray &v) { texts << Utf8Of(v); }
    void Take(const std::string &v) { texts << Utf8Of(v); }
    template <class T>
    void Take(const T &)
    {
    }
};

// Rounds n up to a multiple of align: AlignUp(5, 4) = (5+3)/4*4 = 8, and AlignUp(8, 4) = 8. align
// must not be zero.
std::size_t AlignUp(std::size_t n, std::size_t align)
{
    return (n + align - 1) / align * align;
}

// Every byte is set to 0x5A, so any byte that To writes differs from the start state unless it
// happens to write 0x5A itself.
PROCESS_MSG Marked()
{
    PROCESS_MSG m;
    std::memset(static_cast<void *>(&m), 0x5A, sizeof(m));
    return m;
}

// One record type, reached through its list.
class RecordCase
{
public:
    virtual ~RecordCase() = default;
    // The code To must put into nCommand; roundTrip checks it.
    int command = 0;
    QList<QByteArray> setOnPurpose;  // message fields To sets beside the list

    // Members in the order R::Fields visits them, with offsets relative to a value-initialized R.
    virtual std::vector<FieldInfo> Fields() const = 0;
    virtual std::size_t Size() const = 0;
    virtual std::size_t Align() const = 0;
    // A filled record; the message fields To writes from it; the record
    // From reads back from them.
    virtual QStringList Filled() const = 0;
    virtual void WriteFilled(PROCESS_MSG &msg) const = 0;
    virtual QStringList RoundTrip(PROCESS_MSG &msg) const = 0;
    // A filled record with over-long texts written into `msg`; the texts From reads back.
    virtual QList<QByteArray> LongTextsBack(PROCESS_MSG &msg) const = 0;
};

// Implements RecordCase for record type R by running the visitors above over R::Fields. R::Fields
// must accept both const and non-const R and call the visitor once per member, with the member,
// its PROCESS_MSG slot and optionally a text bound.
template <class R>
class RecordOf : public RecordCase
{
public:
    // Kept as a function so Record and RecordSentAs can call To with or without the command
    // argument.
    std::function<void(const R &, PROCESS_MSG &)> to;
    std::function<void(R &)> wellFormed;  // what a sender's record always holds

    R MakeFilled() const
    {
        // A fresh Filler on each call starts counting from zero, so two calls give equal records.
        // This is what lets Filled and RoundTrip be compared.
        R r;
        Filler fill;
        R::Fields(r, fill);
        // Runs after filling, so it can overwrite bytes that a sender's record never holds, such
        // as unterminated text arrays.
        if (wellFormed)
            wellFormed(r);
        return r;
    }
    static QStringList Print(const R &r)
    {
        Printer p;
        R::Fields(r, p);
        return p.lines;
    }

    std::vector<FieldInfo> Fields() const override
    {
        const R r{};
        Lister lister(&r);
        R::Fields(r, lister);
        return lister.fields;
    }
    std::size_t Size() const override { return sizeof(R); }
    std::size_t Align() const override { return alignof(R); }
    QStringList Filled() const override { return Print(MakeFilled()); }
    void WriteFilled(PROCESS_MSG &msg) const override { to(MakeFilled(), msg); }
    QStringList RoundTrip(PROCESS_MSG &msg) const override
    {
        // Writes into the caller's msg, so the test can still check nCommand afterwards.
        WriteFilled(msg);
        return Print(R::From(msg));
    }
    QList<QByteArray> LongTextsBack(PROCESS_MSG &msg) const override
    {
        // Starts from the filled record, so non-text members hold their usual values and only the
        // texts are lengthened before To runs.
        R r = MakeFilled();
        LongTexts lengthen;
        R::Fields(r, lengthen);
        to(r, msg);
        const R read = R::From(msg);
        TextReader back;
        R::Fields(read, back);
        return back.texts;
    }
};

template <class R>
std::shared_ptr<RecordCase> Record(int command, QList<QByteArray> setOnPurpose = {},
                                   std::function<void(R &)> wellFormed = {})
{
    auto c = std::make_shared<RecordOf<R>>();
    c->command = command;
    c->setOnPurpose = std::move(setOnPurpose);
    c->wellFormed = std::move(wellFormed);
    // setOnPurpose lists message fields To may write outside the list; wellFormed repairs filled
    // values before they are sent.
    c->to = [](const R &r, PROCESS_MSG &m) { r.To(m); };
    return c;
}

// A record whose To takes the command code.
template <class R>
std::shared_ptr<RecordCase> RecordSentAs(int command, QList<QByteArray> setOnPurpose = {})
{
    auto c = std::make_shared<RecordOf<R>>();
    c->command = command;
    c->setOnPurpose = std::move(setOnPurpose);
    // The command is captured, so To receives the same code that roundTrip expects to find in
    // nCommand.
    c->to = [command](const R &r, PROCESS_MSG &m) { r.To(m, command); };
    return c;
}

// Zeroes only the last byte, so a Filler-made array becomes the longest string it can hold.
template <std::size_t N>
void Terminate(char (&text)[N])
{
    text[N - 1] = '\0';
}

void WellFormedLogin(LOGININFO &login)
{
    Terminate(login.szIP);
    Terminate(login.szUserName);
    Terminate(login.szPassword);
}

// A function-local static, built on first call. Each row's test data is its index here, and its
// row name is the first element.
const std::vector<std::pair<const char *, std::shared_ptr<RecordCase>>> &Records()
{
    static const std::vector<std::pair<const char *, std::shared_ptr<RecordCase>>> records = {
        {"CloseVideoByWndMsg", Record<CloseVideoByWndMsg>(CMD_CLOSE_VIDEO_BY_WND)},
        {"CloseDeviceVideosMsg", Record<CloseDeviceVideosMsg>(CMD_CLOSE_DEVICE_VIDEOS)},
        {"ExchangeVideoWndMsg", Record<ExchangeVideoWndMsg>(CMD_EXCHANGE_VIDEO_WND)},
        {"StartRecordMsg", Record<StartRecordMsg>(CMD_START_RECORD)},
        {"SetDecodeParamMsg", Record<SetDecodeParamMsg>(CMD_SET_DECODE_PARAM)},
        {"OpenVideoMsg", Record<OpenVideoMsg>(CMD_OPEN_VIDEO)},
        {"CapturePictureMsg", Record<CapturePictureMsg>(CMD_CAPTURE_PICTURE)},
        {"OpenSoundMsg", Record<OpenSoundMsg>(CMD_OPEN_SOUND)},
        {"SetColorMsg", Record<SetColorMsg>(CMD_SET_COLOR)},
        {"SetVolumeMsg", Record<SetVolumeMsg>(CMD_SET_VOLUME)},
        {"SetDisplayRectMsg", Record<SetDisplayRectMsg>(CMD_SET_DISPLAY_RECT)},
        {"SetRealRangeMsg", Record<SetRealRangeMsg>(CMD_SET_REAL_RANGE)},
        {"VideoOpenResultMsg", Record<VideoOpenResultMsg>(CMD_VIDEO_OPEN_RESULT)},
        {"StreamStatusMsg", Record<StreamStatusMsg>(CMD_VIDEO_STREAM_STATUS, {"nChannel"})},
        {"RecordFileDoneMsg", Record<RecordFileDoneMsg>(CMD_RECORD_FILE_DONE)},
        {"VolumeValueMsg", Record<VolumeValueMsg>(CMD_VOLUME_VALUE)},
        {"CaptureResultMsg", Record<CaptureResultMsg>(CMD_CAPTURE_RESULT)},
        {"ColorValueMsg", Record<ColorValueMsg>(CMD_COLOR_VALUE)},

        {"LoginDeviceMsg", Record<LoginDeviceMsg>(CMD_LOGIN_DEVICE)},
        {"LogoutDeviceMsg", Record<LogoutDeviceMsg>(CMD_LOGOUT_DEVICE)},
        {"DeviceAlarmMsg", Record<DeviceAlarmMsg>(CMD_DEVICE_ALARM)},

        {"SetPresetMsg", Record<SetPresetMsg>(CMD_SET_PRESET)},
        {"DeletePresetMsg", Record<DeletePresetMsg>(CMD_DELETE_PRESET)},
        {"AddTourPointMsg", Record<AddTourPointMsg>(CMD_ADD_TOUR_POINT)},
        {"DeleteTourPointMsg", Record<DeleteTourPointMsg>(CMD_DELETE_TOUR_POINT)},
        {"ClearTourMsg", Record<ClearTourMsg>(CMD_CLEAR_TOUR)},
        {"PtzControlMsg", RecordSentAs<PtzControlMsg>(CMD_PTZ_LENS)},
        {"RemoteConfigMsg", RecordSentAs<RemoteConfigMsg>(CMD_SET_REMOTE_CONFIG, {"nParam5", "nParam6"})},
        {"DecoderLinkMsg", Record<DecoderLinkMsg>(CMD_SET_DECODER_LINK)},
        {"ScreenDivisionMsg", Record<ScreenDivisionMsg>(CMD_SET_SCREEN_DIVISION)},
        {"AlarmOutputMsg", Record<AlarmOutputMsg>(CMD_ALARM_OUTPUT)},
        {"SetDeviceNetworkMsg", Record<SetDeviceNetworkMsg>(CMD_SET_DEVICE_NETWORK, {},
                                                            [](SetDeviceNetworkMsg &m) {
                                                                Terminate(m.settings.szIP);
                                                                Terminate(m.settings.szNetmask);
                                                                Terminate(m.settings.szGateway);
                                                                // The reserved blocks are zeroed instead of keeping
                                                                // Filler's pattern. The byte counts are fixed here,
                                                                // not taken from sizeof.
                                                                std::memset(m.settings.byReserved1, 0, 32);
                                                                std::memset(m.settings.byReserved2, 0, 16);
                                                                WellFormedLogin(m.login);
                                                            })},
        {"SetNetworkOverLanMsg", Record<SetNetworkOverLanMsg>(CMD_SET_NETWORK_OVER_LAN, {},
                                                              [](SetNetworkOverLanMsg &m) {
                                                                  WellFormedLogin(m.login);
                                                              })},
        {"LanSearchResultMsg", Record<LanSearchResultMsg>(CMD_LAN_SEARCH_RESULT)},

        {"StartTalkMsg", Record<StartTalkMsg>(CMD_START_TALK)},
        {"StopTalkMsg", RecordSentAs<StopTalkMsg>(CMD_STOP_DEVICE_TALK)},

        {"PlaybackStartMsg", Record<PlaybackStartMsg>(CMD_START_PLAYBACK)},
        {"PlaybackStopMsg", Record<PlaybackStopMsg>(CMD_STOP_PLAYBACK)},
        {"PlaybackPauseMsg", Record<PlaybackPauseMsg>(CMD_PAUSE_PLAYBACK)},
        {"PlaybackSeekMsg", Record<PlaybackSeekMsg>(CMD_SEEK_PLAYBACK)},
        {"PlaybackControlMsg", Record<PlaybackControlMsg>(CMD_PLAYBACK_CONTROL)},
        {"PlaybackDecodeParamMsg", Record<PlaybackDecodeParamMsg>(CMD_SET_PLAYBACK_DECODE_PARAM)},
        // The value travels with position events only, the reason with
        // error events only.
        {"PlaybackEventMsg", Record<PlaybackEventMsg>(CMD_PLAYBACK_EVENT, {"nKind"},
                                                      [](PlaybackEventMsg &m) {
                                                          // With the event fixed to position, the round trip
                                                          // expects the value back and a zero reason.
                                                          m.event = PLAYBACK_EVENT_POSITION;
                                                          m.reason = 0;
                                                      })},

        {"OperationLogMsg", Record<OperationLogMsg>(CMD_LOG_RECORD)},
    };
    return records;
}

// Adds one row per record, named after it, with its index as data. withTextsOnly keeps only
// records whose list has a text member, since longTextsAreCut has nothing to check in the others.
void AddRecordRows(bool withTextsOnly = false)
{
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < Records().size(); ++i) {
        const auto fields = Records()[i].second->Fields();
        const bool hasText = std::any_of(fields.begin(), fields.end(), [](const FieldInfo &f) { return f.text; });
        if (!withTextsOnly || hasText)
            QTest::newRow(Records()[i].first) << int(i);
    }
}

// index always comes from AddRecordRows, so it lies within Records().
const RecordCase &RecordAt(int index)
{
    return *Records()[std::size_t(index)].second;
}

} // namespace

class TestMessageFields : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data() { AddRecordRows(); }
    void roundTrip();
    void everyMemberIsListed_data() { AddRecordRows(); }
    void everyMemberIsListed();
    void eachMessageFieldNamedOnce_data() { AddRecordRows(); }
    void eachMessageFieldNamedOnce();
    void longTextsAreCut_data() { AddRecordRows(true); }
    void longTextsAreCut();
};

void TestMessageFields::roundTrip()
{
    QFETCH(int, index);
    const RecordCase &rec = RecordAt(index);
    // The message starts zeroed; To still has to set nCommand to the row's command.
    PROCESS_MSG msg{};
    const QStringList back = rec.RoundTrip(msg);
    QCOMPARE(msg.nCommand, rec.command);
    // The printed lines are compared, so a member that differs is reported by slot name and value.
    QCOMPARE(back, rec.Filled());
}

void TestMessageFields::everyMemberIsListed()
{
    // The listed members, in the order the compiler lays them out, must fill
    // the record with nothing but alignment between them: a member that is
    // missing from the list (or listed twice) breaks the chain.
    QFETCH(int, index);
    const RecordCase &rec = RecordAt(index);
    std::vector<FieldInfo> fields = rec.Fields();
    QVERIFY(!fields.empty());
    // Sorted by offset, because the list order need not follow the layout order.
    std::sort(fields.begin(), fields.end(),
              [](const FieldInfo &a, const FieldInfo &b) { return a.offset < b.offset; });
    std::size_t end = 0;
    for (const FieldInfo &f : fields) {
        // Example: an int listed at 0 gives end 4. If an unlisted int sits at 4 and the next
        // listed int is at 8, AlignUp(4, 4) = 4 is not 8, so the check fails.
        QVERIFY2(f.offset == AlignUp(end, f.align),
                 qPrintable(QStringLiteral("bytes %1-%2 of the record are in no list entry (next: the member "
                                           "carried in %3)")
                                .arg(end)
                                .arg(f.offset)
                                .arg(QString::fromLatin1(f.slot))));
        end = f.offset + f.size;
    }
    // The last member plus tail padding must reach sizeof(R); an unlisted last member makes this
    // fail.
    QVERIFY2(AlignUp(end, rec.Align()) == rec.Size(),
             qPrintable(QStringLiteral("bytes %1-%2 of the record are in no list entry").arg(end).arg(rec.Size())));
}

void TestMessageFields::eachMessageFieldNamedOnce()
{
    QFETCH(int, index);
    const RecordCase &rec = RecordAt(index);
    // To sets nCommand by itself, so no list may name it.
    QList<QByteArray> named = {"nCommand"};
    named += rec.setOnPurpose;
    for (const FieldInfo &f : rec.Fields()) {
        QVERIFY2(!named.contains(f.slot), f.slot.constData());
        named << f.slot;
    }
    // A "?" slot means a pointer to a PROCESS_MSG member that is missing from kSlots.
    QVERIFY(!named.contains("?"));

    // To changes no message field that it does not name.
    const PROCESS_MSG before = Marked();
    PROCESS_MSG after = before;
    rec.WriteFilled(after);
    for (const SlotInfo &s : kSlots) {
        const bool changed = std::memcmp(reinterpret_cast<const char *>(&before) + s.offset,
                                         reinterpret_cast<const char *>(&after) + s.offset, s.size)
                             != 0;
        // Only fields whose bytes changed are checked, so a field written with exactly its old
        // 0x5A bytes goes unnoticed.
        if (changed)
            QVERIFY2(named.contains(s.name), s.name);
    }
}

void TestMessageFields::longTextsAreCut()
{
    // Every text member set to 600 bytes of two-byte characters: its field
    // holds whole characters up to the text's bound, terminated, zero after;
    // From reads exactly that back.
    QFETCH(int, index);
    const RecordCase &rec = RecordAt(index);
    // Bytes past the terminator that To leaves alone would stay 0x5A and fail the zero check
    // below.
    PROCESS_MSG msg = Marked();
    const QList<QByteArray> back = rec.LongTextsBack(msg);
    int t = 0;
    for (const FieldInfo &f : rec.Fields()) {
        if (!f.text)
            continue;
        // Only szText and szText2 are told apart; any other slot name is read as szText2.
        const char *field = f.slot == "szText" ? msg.szText : msg.szText2;
        // strnlen stops at the field size, so an unterminated field gives PROCESS_MSG_TEXT_SIZE
        // and fails the bound check.
        const std::size_t length = strnlen(field, PROCESS_MSG_TEXT_SIZE);
        // Each character takes two bytes, so the longest whole-character cut that leaves room for
        // the terminator is bound-2 or bound-1. With bound 64, length 62 passes and length 64
        // fails.
        QVERIFY2(length < f.bound && length + 2 >= f.bound, f.slot.constData());
        for (std::size_t i = length; i < PROCESS_MSG_TEXT_SIZE; ++i)
            QCOMPARE(field[i], '\0');
        const QByteArray stored(field, int(length));
        // Expects length/2 whole characters. An odd length, meaning a split character, makes the
        // expected bytes and the stored bytes differ.
        QCOMPARE(stored, QString(int(length / 2), QChar(0x00E9)).toUtf8());
        // value() gives an empty array past the end, so a record that reads back fewer texts than
        // it lists fails here.
        QCOMPARE(back.value(t++), stored);
    }
}

QTEST_APPLESS_MAIN(TestMessageFields)
#include "tst_messagefields.moc"
