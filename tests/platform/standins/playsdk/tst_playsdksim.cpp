// Tests of the stand-in player library itself, loaded with dlopen as the
// client loads a player library: what a client test cannot see (a full input
// buffer, the end of callbacks at stop and close, pictures that read back,
// picture files, the raw stream record, the microphone tone).

#include "platform/sdkabi/PlaySdkTypes.h"
#include "platform/standins/common/SimStreamFormat.h"
#include "platform/standins/playsdk_sim/PlaySimControl.h"
#include "platform/standins/playsdk_sim/SimTestPicture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// X-macro naming every library entry point the tests call. It is expanded once to declare a
// pointer member per name and once to look each name up with dlsym. Each listed name needs a
// matching PFN_ typedef of the same name.
#define PLAYSIM_FUNCTIONS(X) \
    X(PlayApi_OpenStream) X(PlayApi_OpenStreamEx) X(PlayApi_CloseStream) X(PlayApi_StartPlay) \
    X(PlayApi_StopPlay) X(PlayApi_PlayPause) X(PlayApi_PlayOneByOneForhead) X(PlayApi_InputData) \
    X(PlayApi_GetSourceBufferRemain) X(PlayApi_ResetSourceBuffer) X(PlayApi_CatchPic) \
    X(PlayApi_StartDataRecord) X(PlayApi_StopDataRecord) X(PlayApi_OpenAudioRecord) \
    X(PlayApi_CloseAudioRecord) X(PlayApi_SetNeedDecodePasswordCallbackFun) X(PlayApi_PlaySound) \
    X(PlayApi_QueryInfo) X(PlayApi_GetColor) X(PlaySim_GetPortState) X(PlaySim_GetMicState) \
    X(PlaySim_RaiseDecodeError)

// Holds the resolved entry points. loaded ends true only when dlopen succeeded and every dlsym
// returned non-null. error carries the dlerror text or the missing-entry message that initTestCase
// prints.
struct PlayLib {
#define PLAYSIM_MEMBER(name) PFN_##name name = nullptr;
    PLAYSIM_FUNCTIONS(PLAYSIM_MEMBER)
#undef PLAYSIM_MEMBER
    bool loaded = false;
    QByteArray error = "not loaded";

    // RTLD_NOW makes unresolved symbols fail at dlopen rather than at a later call. The handle is
    // never passed to dlclose, so every resolved pointer stays valid for the rest of the process,
    // including inside callbacks on the library's threads.
    PlayLib()
    {
        // Never unloaded, like the client's player libraries.
        void* handle = dlopen(PLAYSDK_SIM_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            error = dlerror();
            return;
        }
        // Set before the lookups so the message already fits if any of them fails. When every
        // lookup succeeds, loaded stays true and error is not read.
        error = "an entry point is missing";
        loaded = true;
// Each expansion ANDs its own result into loaded. One missing symbol leaves loaded false, while
// the remaining names are still looked up.
#define PLAYSIM_RESOLVE(name) \
    name = reinterpret_cast<PFN_##name>(dlsym(handle, #name)); \
    loaded = loaded && name != nullptr;
        PLAYSIM_FUNCTIONS(PLAYSIM_RESOLVE)
#undef PLAYSIM_RESOLVE
    }
};

// A function-local static, so the library is loaded on the first call and initialised once even if
// threads race; C++11 guarantees this. The test slots and Sink::OnFrame, which runs on the
// library's decoding thread, share this one instance.
PlayLib& Lib()
{
    static PlayLib lib;
    return lib;
}

// Builds one stream packet: a header with every other field zeroed, then the body directly after
// it. bodyLength must equal the body size, because the reader finds the next header by skipping
// that many bytes. For example, VideoPacket gives sizeof(header) + 500 bytes.
std::vector<uint8_t> Packet(uint16_t kind, uint32_t width, uint32_t height, uint32_t frame, uint64_t stampMs,
                            const char* tag, int channel, const std::vector<uint8_t>& body)
{
    SIM_STREAM_HEADER h;
    // Zeroing first also clears padding and fields not set below, so equal arguments always give
    // byte-equal packets.
    std::memset(&h, 0, sizeof(h));
    h.magic = SIM_STREAM_MAGIC;
    h.version = SIM_STREAM_VERSION;
    h.kind = kind;
    h.width = width;
    h.height = height;
    h.frameNumber = frame;
    h.frameRate = 25;
    h.timeStampMs = stampMs;
    SimSetDeviceTag(h, tag);
    h.channel = channel;
    h.bodyLength = uint32_t(body.size());
    std::vector<uint8_t> out(sizeof(h) + body.size());
    std::memcpy(out.data(), &h, sizeof(h));
    // memcpy with a null pointer is undefined even for zero bytes, and an empty vector's data()
    // may be null, hence the guard.
    if (!body.empty())
        std::memcpy(out.data() + sizeof(h), body.data(), body.size());
    return out;
}

// The 500-byte body of 0x11 is filler. picturesStayWholeAcrossChanges computes each expected video
// picture from the header and display block alone.
std::vector<uint8_t> VideoPacket(uint32_t width, uint32_t height, uint32_t frame, uint64_t stampMs, const char* tag,
                                 int channel)
{
    return Packet(SIM_KIND_VIDEO, width, height, frame, stampMs, tag, channel, std::vector<uint8_t>(500, 0x11));
}

// A video packet whose body starts with a display block.
std::vector<uint8_t> DisplayPacket(uint32_t width, uint32_t height, uint32_t frame, uint64_t stampMs,
                                   const char* tag, int channel, const char* time, const char* name)
{
    // The display block overwrites the start of the body. strncpy with size minus one on a
    // zero-initialised block keeps both strings NUL-terminated even when they are cut short.
    std::vector<uint8_t> body(500, 0x11);
    SIM_OSD_BLOCK osd{};
    osd.magic = SIM_OSD_MAGIC;
    std::strncpy(osd.time, time, sizeof(osd.time) - 1);
    std::strncpy(osd.name, name, sizeof(osd.name) - 1);
    std::memcpy(body.data(), &osd, sizeof(osd));
    return Packet(SIM_KIND_VIDEO, width, height, frame, stampMs, tag, channel, body);
}

// Hands the whole vector to the port as stream data and returns whether the library took it. The
// tests below expect false for a full buffer or a closed port.
bool Input(int port, const std::vector<uint8_t>& bytes)
{
    return Lib().PlayApi_InputData(port, bytes.data(), int32_t(bytes.size()), SIM_DATA_TYPE_STREAM);
}

// Collects the decode callbacks of one port.
struct Sink {
    // A copy of one decoded picture and the moment it arrived. The frame pointer is only read
    // inside the callback, so the bytes are copied out before it returns.
    struct Picture {
        int32_t port;
        int32_t length;
        int32_t width;
        int32_t height;
        std::vector<uint8_t> data;
        std::chrono::steady_clock::time_point at;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Picture> pictures;
    // The number of callbacks running at that moment. The tests read it right after a stop or
    // close returns, to show the stop waited for any running callback.
    std::atomic<int> inCallback{0};
    // Incremented on entry, before the picture is stored. It can therefore briefly run ahead of
    // pictures.size().
    std::atomic<int> calls{0};
    int sleepMs = 0;                 // makes each callback slow
    int stopPortAfter = -1;          // the callback stops its own port after this many pictures

    // Runs on the port's decoding thread. It counts the entry, optionally sleeps, stores the
    // picture under the mutex, wakes waiters, optionally stops its own port, and only then leaves.
    // That keeps inCallback above zero for the whole body.
    static void OnFrame(int32_t port, const uint8_t* frame, int32_t length, int32_t width, int32_t height, int32_t,
                        int32_t, void* user)
    {
        auto* self = static_cast<Sink*>(user);
        self->inCallback.fetch_add(1);
        // fetch_add returns the old value, so n is 1 on the first call. With stopPortAfter = 2,
        // the second call stops the port.
        const int n = self->calls.fetch_add(1) + 1;
        if (self->sleepMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(self->sleepMs));
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            Picture p{port, length, width, height, std::vector<uint8_t>(frame, frame + length),
                      std::chrono::steady_clock::now()};
            self->pictures.push_back(std::move(p));
        }
        self->changed.notify_all();
        // Calls the stop from the decoding thread itself, while inCallback still counts this call.
        // callbackMayStopItsOwnPort relies on this call returning.
        if (n == self->stopPortAfter)
            Lib().PlayApi_StopPlay(port);
        // Decremented last, after the possible stop, so a zero seen by the test means no part of
        // any callback is still running.
        self->inCallback.fetch_sub(1);
    }

    // Waits until done() holds for the pictures so far (called under the mutex).
    template <typename Done>
    bool WaitUntil(Done done, int timeoutMs = 5000)
    {
        // The predicate is checked under the mutex before the first wait and after every wake-up.
        // The result is false only when the time runs out with done() still false.
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(pictures); });
    }

    // The same wait for a plain count of pictures, e.g. WaitFor(4) returns as soon as the fourth
    // picture is stored.
    bool WaitFor(size_t count, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return pictures.size() >= count; });
    }
};

// Closes the port when the test leaves, also after a failed check, so no
// callback reaches a sink that is gone and the next test finds it free.
struct PortCloser {
    // Declared after the Sink it protects, so it is destroyed first. The port closes even when a
    // QVERIFY leaves early, before the sink's memory goes.
    int port;
    ~PortCloser() { Lib().PlayApi_CloseStream(port); }
};

// Zeroed first: if the query fails (its result is ignored), every field reads as zero, including
// open and all the counters.
PLAYSIM_PORT_STATE PortState(int port)
{
    PLAYSIM_PORT_STATE s;
    std::memset(&s, 0, sizeof(s));
    Lib().PlaySim_GetPortState(port, &s);
    return s;
}

// Waits until the port's decoding thread has begun another wait with nothing
// to do: whatever the calls made before this one asked of it has been done,
// and it delivered nothing it was not asked for.
bool DecoderIdles(int port)
{
    // Takes the idle-wait count now, then polls every millisecond for up to 20 seconds until it
    // changes. A change means the thread finished a pass and found nothing more to do.
    const uint32_t from = PortState(port).idleWaits;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (PortState(port).idleWaits == from) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

// The library is loaded once for the whole run, and its port state outlives each slot. The tests
// mostly use distinct port numbers and close every port they open, so each test finds its port
// free.
class TestPlaySdkSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void portsAndOpen_data();
    void portsAndOpen();
    void fullBufferRefusesInput();
    void talkPortPlaysAudioWhileSoundIsOn();
    void picturesReadBack_data();
    void picturesReadBack();
    void realTimePlayPassesOverLatePictures();
    void splitPacketsAndNoiseStillDecode();
    void rawPictureIsExact();
    void picturesStayWholeAcrossChanges();
    void noCallbackAfterStopOrClose_data();
    void noCallbackAfterStopOrClose();
    void callbackMayStopItsOwnPort();
    void decodeErrorReachesPortCallback();
    void catchPicWritesReadablePicture_data();
    void catchPicWritesReadablePicture();
    void dataRecordKeepsRawStream();
    void microphoneDeliversTone_data();
    void microphoneDeliversTone();
};

// The first Lib() call happens here. If the load or any lookup failed, every later test would be
// meaningless, so the run stops with the stored message.
void TestPlaySdkSim::initTestCase()
{
    QVERIFY2(Lib().loaded, Lib().error.constData());
}

// Valid ports are 0 to 79 for streams and 99 and 100 for talk. The invalid rows 80, 98, 101 and -1
// sit just outside each range.
void TestPlaySdkSim::portsAndOpen_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("valid");
    QTest::newRow("first stream port") << 0 << true;
    QTest::newRow("last stream port") << 79 << true;
    QTest::newRow("talk port 99") << 99 << true;
    QTest::newRow("talk port 100") << 100 << true;
    QTest::newRow("80") << 80 << false;
    QTest::newRow("98") << 98 << false;
    QTest::newRow("101") << 101 << false;
    QTest::newRow("negative") << -1 << false;
}

void TestPlaySdkSim::portsAndOpen()
{
    QFETCH(int, port);
    QFETCH(bool, valid);
    PlayLib& lib = Lib();
    // The open's result must equal the row's validity. An invalid port must also refuse start and
    // close, since nothing was opened on it.
    QCOMPARE(lib.PlayApi_OpenStream(port, 0, 0, 1024000), valid);
    if (!valid) {
        QVERIFY(!lib.PlayApi_StartPlay(port, 0));
        QVERIFY(!lib.PlayApi_CloseStream(port));
        return;
    }
    // A second open on a port that is already open is refused; the first stream stays open and is
    // closed below.
    QVERIFY(!lib.PlayApi_OpenStream(port, 0, 0, 1024000));    // already open
    // A fresh stream reports the neutral colour values that the client's
    // colour page starts from.
    int32_t colour[4] = {-1, -1, -1, -1};
    // The outputs start at -1, so a call that returned true without writing them would fail the
    // comparison against 64.
    QVERIFY(lib.PlayApi_GetColor(port, 0, &colour[0], &colour[1], &colour[2], &colour[3]));
    QCOMPARE(QList<int>({colour[0], colour[1], colour[2], colour[3]}), QList<int>({64, 64, 64, 64}));
    QVERIFY(lib.PlayApi_StartPlay(port, 0));
    QVERIFY(lib.PlayApi_CloseStream(port));
    QVERIFY(!lib.PlayApi_CloseStream(port));                  // nothing open any more
    QVERIFY(!lib.PlayApi_StartPlay(port, 0));
}

void TestPlaySdkSim::fullBufferRefusesInput()
{
    PlayLib& lib = Lib();
    const int port = 3;
    // With the port not started nothing drains, so the loop fills the buffer with whole packets
    // only. For a 600-byte packet, 65536 / 600 = 109 packets fit, using 65400 bytes, and room is
    // 136.
    const int capacity = 64 * 1024;
    Sink sink;
    QVERIFY(lib.PlayApi_OpenStreamEx(port, capacity, PLAY_STREAM_REALTIME, &Sink::OnFrame, 1, &sink));
    // Not started: nothing is taken out of the buffer.
    const std::vector<uint8_t> packet = VideoPacket(352, 288, 1, 1000, "buffer", 0);
    int accepted = 0;
    // The loop stops at the first refused packet. That refusal is the first one counted in
    // inputRefused.
    while (Input(port, packet))
        ++accepted;
    const int expected = capacity / int(packet.size());
    QCOMPARE(accepted, expected);
    QCOMPARE(lib.PlayApi_GetSourceBufferRemain(port), expected * int(packet.size()));
    // What still fits is taken; a single byte more is refused.
    const int room = capacity - expected * int(packet.size());
    std::vector<uint8_t> filler(size_t(room), 0);
    if (room > 0)
        QVERIFY(Input(port, filler));
    QVERIFY(!Input(port, std::vector<uint8_t>(1, 0)));
    QVERIFY(PortState(port).inputRefused >= 2);

    // The reset empties the buffer: remain reads 0, and a packet is taken again.
    QVERIFY(lib.PlayApi_ResetSourceBuffer(port));
    QCOMPARE(lib.PlayApi_GetSourceBufferRemain(port), 0);
    QVERIFY(Input(port, packet));
    QVERIFY(lib.PlayApi_CloseStream(port));
    // Never started, so nothing was decoded before the close; the sink saw no calls.
    QCOMPARE(sink.calls.load(), 0);
    QVERIFY(!Input(port, packet));                            // closed
}

void TestPlaySdkSim::talkPortPlaysAudioWhileSoundIsOn()
{
    PlayLib& lib = Lib();
    const int port = PLAY_TALK_PORT_AUDIO;
    QVERIFY(lib.PlayApi_OpenStream(port, 0, 0, 1024000));
    QVERIFY(lib.PlayApi_StartPlay(port, 0));
    const std::vector<uint8_t> bare(1000, 0x55);              // device audio without a container
    const std::vector<uint8_t> packet = Packet(SIM_KIND_AUDIO, 8000, 16, 1, 0, "talk", 0, std::vector<uint8_t>(640, 1));
    QVERIFY(Input(port, bare));                               // sound off: taken, not played
    // Polls up to 250 times at 20 ms, about five seconds, for the buffer to empty. The port drains
    // its input whether or not sound is on.
    auto waitForDrain = [&] {
        for (int i = 0; i < 250 && lib.PlayApi_GetSourceBufferRemain(port) > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return lib.PlayApi_GetSourceBufferRemain(port) == 0;
    };
    QVERIFY(waitForDrain());
    // Sound off: the input has drained, yet no audio byte counts as played.
    QCOMPARE(PortState(port).audioBytesPlayed, uint64_t(0));
    QVERIFY(lib.PlayApi_PlaySound(port));
    QVERIFY(Input(port, bare));
    QVERIFY(Input(port, packet));
    QVERIFY(waitForDrain());
    const PLAYSIM_PORT_STATE state = PortState(port);
    QVERIFY(state.sound);
    // 1000 bare bytes count whole. For the packet, only its 640-byte body counts, not its header:
    // 1000 + 640 = 1640.
    QCOMPARE(state.audioBytesPlayed, uint64_t(1000 + 640));
    QVERIFY(lib.PlayApi_CloseStream(port));
}

void TestPlaySdkSim::picturesReadBack_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("352x288") << 352 << 288;
    QTest::newRow("704x576") << 704 << 576;
    QTest::newRow("356x288 (not a multiple of 16)") << 356 << 288;
}

void TestPlaySdkSim::picturesReadBack()
{
    QFETCH(int, width);
    QFETCH(int, height);
    PlayLib& lib = Lib();
    const int port = 7;
    // The tag and channel are drawn into each picture, and the checks below read them back. The
    // stamps are 40 ms apart from a fixed millisecond epoch value.
    const char* tag = "DVR-0042";
    const int channel = 5;
    const int frames = 6;
    const int stepMs = 40;
    Sink sink;
    PortCloser closer{port};
    QVERIFY(lib.PlayApi_OpenStreamEx(port, 7680000, PLAY_STREAM_REALTIME, &Sink::OnFrame, 1, &sink));
    QVERIFY(lib.PlayApi_StartPlay(port, 0));
    // All frames at once: the library shows them at the pace of their stamps.
    // The first picture's time (the pace's start) comes after this moment.
    const auto inputBegan = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        QVERIFY(Input(port, VideoPacket(uint32_t(width), uint32_t(height), uint32_t(100 + i),
                                        uint64_t(1700000000000ull + uint64_t(i) * stepMs), tag, channel)));
    // Real-time play passes over a picture whose time has gone by when the
    // machine is slow, so the last picture is what is waited for.
    const uint32_t last = uint32_t(100 + frames - 1);
    // Reads the frame number drawn into the picture's pixels, or 0 when it cannot be read. 0 is
    // below 100, so an unreadable picture never counts as the last.
    auto numberOf = [](const Sink::Picture& p) {
        SIM_TEST_PICTURE_INFO info{};
        return simpic::SimTestPictureRead(p.data.data(), p.width, p.height, &info) ? info.frameNumber : 0u;
    };
    QVERIFY(sink.WaitUntil([&](const std::vector<Sink::Picture>& pictures) {
        return !pictures.empty() && numberOf(pictures.back()) == last;
    }));
    QVERIFY(lib.PlayApi_StopPlay(port));
    QVERIFY(lib.PlayApi_CloseStream(port));

    // The port is already closed, so no callback competes for the lock while the pictures are
    // checked.
    std::lock_guard<std::mutex> lock(sink.mutex);
    QVERIFY(sink.pictures.size() >= 2);
    uint32_t previous = 0;
    for (const Sink::Picture& p : sink.pictures) {
        QCOMPARE(p.port, port);
        QCOMPARE(p.width, width);
        QCOMPARE(p.height, height);
        // The I420 size, width × height × 3 / 2. For 352x288 that is 152064 bytes.
        QCOMPARE(p.length, width * height * 3 / 2);
        SIM_TEST_PICTURE_INFO info{};
        QVERIFY(simpic::SimTestPictureRead(p.data.data(), p.width, p.height, &info));
        // Strictly increasing: real-time play may pass pictures over, but it never repeats or
        // reorders them.
        QVERIFY(info.frameNumber >= 100 && info.frameNumber <= last && info.frameNumber > previous);
        previous = info.frameNumber;
        // The match must hold for the sent tag and channel, and fail for another tag or the next
        // channel.
        QVERIFY(simpic::SimTestPictureIs(info, tag, channel));
        QVERIFY(!simpic::SimTestPictureIs(info, "DVR-0043", channel));
        QVERIFY(!simpic::SimTestPictureIs(info, tag, channel + 1));
        QVERIFY(simpic::SimTestPictureHasColour(p.data.data(), p.width, p.height, tag, channel));
    }
    // Shown at the pace of their stamps: the last picture never sooner than
    // its stamp's distance from the first picture's. Measured from before
    // the input, not from the first picture's callback, which a slow first
    // paint delays while the later pictures keep their times.
    const int stampsApart = int(numberOf(sink.pictures.back()) - 100) * stepMs;
    const auto spread = std::chrono::duration_cast<std::chrono::milliseconds>(sink.pictures.back().at - inputBegan);
    QVERIFY2(spread.count() >= stampsApart, qPrintable(QString::number(spread.count())));
}

// A decoder slower than the stream: real-time play shows the newest due
// picture instead of every picture late, so the last one is shown close to
// its own time and the lag does not build up.
void TestPlaySdkSim::realTimePlayPassesOverLatePictures()
{
    PlayLib& lib = Lib();
    const int port = 9;
    const int frames = 40;
    const int stepMs = 40;
    const int callbackMs = 80;    // half the stream's pace
    Sink sink;
    sink.sleepMs = callbackMs;
    QVERIFY(lib.PlayApi_OpenStreamEx(port, 7680000, PLAY_STREAM_REALTIME, &Sink::OnFrame, 1, &sink));
    QVERIFY(lib.PlayApi_StartPlay(port, 0));
    for (int i = 0; i < frames; ++i)
        QVERIFY(Input(port, VideoPacket(352, 288, uint32_t(i), uint64_t(5000 + i * stepMs), "late", 1)));

    auto frameOf = [](const Sink::Picture& p) {
        SIM_TEST_PICTURE_INFO info{};
        return simpic::SimTestPictureRead(p.data.data(), p.width, p.height, &info) ? int(info.frameNumber) : -1;
    };
    auto lastShown = [&] {
        std::lock_guard<std::mutex> lock(sink.mutex);
        return sink.pictures.empty() ? -1 : frameOf(sink.pictures.back());
    };
    // Waits until the picture stored last is the stream's final frame, number 39.
    QTRY_COMPARE_WITH_TIMEOUT(lastShown(), frames - 1, 10000);
    QVERIFY(lib.PlayApi_StopPlay(port));
    // Read after the stop but before the close, while the port still exists.
    const PLAYSIM_PORT_STATE state = PortState(port);
    QVERIFY(lib.PlayApi_CloseStream(port));

    std::lock_guard<std::mutex> lock(sink.mutex);
    int previous = -1;
    for (const Sink::Picture& p : sink.pictures) {
        const int frame = frameOf(p);
        QVERIFY2(frame > previous, qPrintable(QString("%1 after %2").arg(frame).arg(previous)));
        previous = frame;
    }
    QVERIFY(state.picturesPassedOver > 0);
    // Every input picture was either shown or passed over. For example, 25 shown and 15 passed
    // over make 40.
    QCOMPARE(int(state.picturesPassedOver + sink.pictures.size()), frames);
    // Showing every picture would take frames x callbackMs (3.2 s); the
    // stream lasts (frames - 1) x stepMs (1.56 s).
    const auto spread = std::chrono::duration_cast<std::chrono::milliseconds>(sink.pictures.back().at
                                                                              - sink.pictures.front().at);
    // The bound is 39 × 40 + 4 × 80 = 1880 ms, well under the 3200 ms that showing every picture
    // at 80 ms each would take.
    QVERIFY2(spread.count() < (frames - 1) * stepMs + 4 * callbackMs, qPrintable(QString::number(spread.count())));
}

void TestPlaySdkSim::splitPacketsAndNoiseStillDecode()
{
    PlayLib& lib = Lib();
    const int port = 11;
    Sink sink;
    QVERIFY(lib.PlayApi_OpenStreamEx(port, 7680000, PLAY_STREAM_REALTIME, &Sink::OnFrame, 1, &sink));
    QVERIFY(lib.PlayApi_StartPlay(port, 0));
    std::vector<uint8_t> stream;
    const std::vector<uint8_t> noise = {'O', 'V', 'X', 1, 2, 3, 'O', 'V'};   // a broken magic among others
    for (int i = 0; i < 3; ++i) {
        stream.insert(stream.end(), noise.begin(), noise.end());
        const std::vector<uint8_t> p = VideoPacket(352, 288, uint32_t(i + 1), uint64_t(i) * 10, "split", 1);
        stream.insert(stream.end(), p.begin(), p.end());
    }
    // A corrupt header (impossible size) is skipped as well.
    std::vector<uint8_t> bad = VideoPacket(352, 288, 9, 30, "split", 1);
    const uint32_t badWidth = 7;
    std::memcpy(bad.data() + offsetof(SIM_STREAM_HEADER, width), &badWidth, sizeof(badWidth));
    bad.resize(sizeof(SIM_STREAM_HEADER));
    stream.insert(stream.end(), bad.begin(), bad.end());
    const std::vector<uint8_t> last = VideoPacket(352, 288, 4, 40, "split", 1);
    stream.insert(stream.end(), last.begin(), last.end());
    // Fed in 37-byte pieces, so headers and bodies are split across several InputData calls.
    for (size_t at = 0; at < stream.size(); at += 37) {
        const size_t n = std::min<size_t>(37, stream.size() - at);
        QVERIFY(lib.PlayApi_InputData(port, stream.data() + at, int32_t(n), SIM_DATA_TYPE_STREAM));
    }
    QVERIFY(sink.WaitFor(4));
    QVERIFY(lib.PlayApi_CloseStream(port));
    std::lock_guard<std::mutex> lock(sink.mutex);
    // Exactly four pictures, frames 1 to 4. The noise and the corrupt header produce none.
    QCOMPARE(int(sink.pictures.size()), 4);
    for (int i = 0; i < 4; ++i) {
        SIM_TEST_PICTURE_INFO info{};
        QVERIFY(simpic::SimTestPictureRead(sink.pictures[size_t(i)].data.data(), 352, 288, &info));
        QCOMPARE(info.frameNumber, uint32_t(i + 1));
    }
}

void TestPlaySdkSim::rawPictureIsExact()
{
    PlayLib& lib = Lib();
    const int port = 64;
    const uint32_t w = 356, h = 288;
    // The pattern mixes position and row, i*7 + i/w, so a shifted or reordered row would not
    // compare equal.
    std::vector<uint8_t> body(SimI420Size(w, h));
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = uint8_t((i * 7 + i / w) & 0xFF);
    Sink sink;
    QVERIFY(lib.PlayApi_OpenStreamEx(port, 7680000, PLAY_STREAM_FILE, &Sink::OnFrame, 1, &sink));
    QVERIFY(lib.PlayApi_StartPlay(port, 0));
    QVERIFY(Input(port, Packet(SIM_KIND_RAW_I420, w, h, 1, 0, "raw", 0, body)));
    QVERIFY(sink.WaitFor(1));
    QVERIFY(lib.PlayApi_CloseStream(port));
    std::lock_guard<std::mutex> lock(sink.mutex);
    QCOMPARE(sink.pictures[0].width, int(w));
    QCOMPARE(sink.pictures[0].height, int(h));
    // A raw I420 body reaches the callback byte for byte, at 356 wide as well.
    QVERIFY(sink.pictures[0].data == body);
}

// The player redraws only the blocks of a picture whose buffer already holds
// the same size, tag and channel, and its display when the text changed:
// whatever came between (another channel or tag, another size, a raw
// picture, a new second or name, a display coming or going), each picture
// is the whole test picture of its own header and display.
void TestPlaySdkSim::picturesStayWholeAcrossChanges()
{
    PlayLib& lib = Lib();
    const int port = 65;
    // A flat 0xEE picture, which is unlike any drawn test picture.
    std::vector<uint8_t> raw(SimI420Size(352, 288), 0xEE);
    struct Step {
        uint16_t kind;
        uint32_t width, height;
        const char* tag;
        int channel;
        const char* time = nullptr;     // the display's, none when null
        const char* name = "";
    };
    const char* const t1 = "2024-05-01 08:30:09";
    const char* const t2 = "2024-05-01 08:30:10";
    // The order matters. Headers repeat so that a partial redraw is used. A display appears,
    // repeats, changes time and name, then goes away. Channel, tag, kind and size change,
    // including the small 64x16 picture.
    const Step steps[] = {
        {SIM_KIND_VIDEO, 352, 288, "gate", 1}, {SIM_KIND_VIDEO, 352, 288, "gate", 1},
        {SIM_KIND_VIDEO, 352, 288, "gate", 1, t1, "Gate"}, {SIM_KIND_VIDEO, 352, 288, "gate", 1, t1, "Gate"},
        {SIM_KIND_VIDEO, 352, 288, "gate", 1, t1, "Gate"}, {SIM_KIND_VIDEO, 352, 288, "gate", 1, t2, "Main gate"},
        {SIM_KIND_VIDEO, 352, 288, "gate", 1, t2, "Main gate"}, {SIM_KIND_VIDEO, 352, 288, "gate", 1},
        {SIM_KIND_VIDEO, 352, 288, "gate", 1}, {SIM_KIND_VIDEO, 352, 288, "gate", 2},
        {SIM_KIND_VIDEO, 352, 288, "yard", 2}, {SIM_KIND_RAW_I420, 352, 288, "gate", 1},
        {SIM_KIND_VIDEO, 352, 288, "gate", 1}, {SIM_KIND_VIDEO, 352, 288, "gate", 1},
        {SIM_KIND_VIDEO, 704, 576, "gate", 1, t1, "Gate"}, {SIM_KIND_VIDEO, 352, 288, "gate", 1},
        {SIM_KIND_VIDEO, 64, 16, "gate", 1},   {SIM_KIND_VIDEO, 64, 16, "gate", 3},
    };
    Sink sink;
    QVERIFY(lib.PlayApi_OpenStreamEx(port, 7680000, PLAY_STREAM_FILE, &Sink::OnFrame, 1, &sink));
    QVERIFY(lib.PlayApi_StartPlay(port, 0));
    std::vector<std::vector<uint8_t>> expected;
    uint32_t frame = 0;
    for (const Step& step : steps) {
        // Frames count from 1, with stamps frame × 40 ms.
        ++frame;
        const std::vector<uint8_t> packet =
            step.kind == SIM_KIND_RAW_I420
                ? Packet(step.kind, step.width, step.height, frame, frame * 40, step.tag, step.channel, raw)
            : step.time ? DisplayPacket(step.width, step.height, frame, frame * 40, step.tag, step.channel, step.time,
                                        step.name)
                        : VideoPacket(step.width, step.height, frame, frame * 40, step.tag, step.channel);
        QVERIFY(Input(port, packet));
        SIM_STREAM_HEADER header;
        std::memcpy(&header, packet.data(), sizeof header);
        SIM_OSD_BLOCK osd;
        // The display block is parsed back out of the packet, confirming DisplayPacket wrote one
        // exactly where the step has a time.
        const bool hasDisplay = SimOsdOfBody(packet.data() + sizeof header, header.bodyLength, &osd);
        QCOMPARE(hasDisplay, step.time != nullptr);
        // Each expected picture is drawn whole from a zeroed buffer. Any block the player kept
        // from an earlier picture would therefore show up as a mismatch.
        std::vector<uint8_t> picture(SimI420Size(step.width, step.height), 0);
        if (step.kind == SIM_KIND_RAW_I420)
            picture = raw;
        else
            simpic::SimTestPictureFill(header, hasDisplay ? &osd : nullptr, picture.data(), picture.size());
        expected.push_back(std::move(picture));
    }
    // The port runs in file mode, so every picture is expected in order; they are compared index
    // by index.
    QVERIFY(sink.WaitFor(expected.size()));
    QVERIFY(lib.PlayApi_CloseStream(port));
    std::lock_guard<std::mutex> lock(sink.mutex);
    for (size_t i = 0; i < expected.size(); ++i)
        QVERIFY2(sink.pictures[i].data == expected[i], qPrintable(QStringLiteral("picture %1").arg(i + 1)));
}

void TestPlaySdkSim::noCallbackAfterStopOrClose_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("stop") << false;
    QTest::newRow("close") << true;
}

void TestPlaySdkSim::noCallbackAfterStopOrClose()
{
    QFETCH(bool, close);
    PlayLib& lib = Lib();
    const int port = 20;
    Sink sink;
    sink.sleepMs = 15;               // a callback is very likely running when the stop comes
    QVERIFY(lib.PlayApi_OpenStreamEx(port, 7680000, PLAY_STREAM_REALTIME, &Sink::OnFrame, 1, &sink));
    QVERIFY(lib.PlayApi_StartPlay(port, 0));
    // Stamps 1 ms apart: the pictures follow each other as fast as the callback allows.
    for (int i = 0; i < 200; ++i)
        QVERIFY(Input(port, VideoPacket(352, 288, uint32_t(i + 1), uint64_t(i), "stop", 0)));
    QVERIFY(sink.WaitFor(3));
    // The stop or close must return only after a running callback has left, which is why
    // inCallback must read 0 right away.
    QVERIFY(close ? lib.PlayApi_CloseStream(port) : lib.PlayApi_StopPlay(port));
    QCOMPARE(sink.inCallback.load(), 0);
    const int calls = sink.calls.load();
    if (close) {
        // The decoding thread has been joined.
        QCOMPARE(PortState(port).open, 0);
    } else {
        // Stopped, the decoding thread goes on idling and shows nothing more.
        QCOMPARE(PortState(port).picturesDelivered, uint32_t(calls));
        // After one more idle pass of the decoding thread, the count has not moved.
        QVERIFY(DecoderIdles(port));
        QCOMPARE(sink.calls.load(), calls);
        QVERIFY(lib.PlayApi_CloseStream(port));
    }
    QCOMPARE(sink.calls.load(), calls);
    // 200 pictures at 15 ms each would take about 3 seconds. A count below 200 shows the stop cut
    // the delivery short.
    QVERIFY(calls < 200);
}

void TestPlaySdkSim::callbackMayStopItsOwnPort()
{
    PlayLib& lib = Lib();
    const int port = 21;
    Sink sink;
    // The second callback stops its own port from the decoding thread.
    sink.stopPortAfter = 2;
    QVERIFY(lib.PlayApi_OpenStreamEx(port, 7680000, PLAY_STREAM_REALTIME, &Sink::OnFrame, 1, &sink));
    QVERIFY(lib.PlayApi_StartPlay(port, 0));
    for (int i = 0; i < 10; ++i)
        QVERIFY(Input(port, VideoPacket(352, 288, uint32_t(i + 1), uint64_t(i), "self", 0)));
    QVERIFY(sink.WaitFor(2));
    // Once the thread idles after that callback, no third picture came.
    QVERIFY(DecoderIdles(port));
    QCOMPARE(sink.calls.load(), 2);
    // The stop made from inside the callback took effect: the port no longer plays.
    QVERIFY(!PortState(port).playing);
    QVERIFY(lib.PlayApi_CloseStream(port));
}

namespace {
// Records each (port, code) pair from the decode-error callback, under the mutex, and wakes the
// waiting test.
struct ErrorSink {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int32_t, int32_t>> reports;
    static void OnError(int32_t port, int32_t code, void* user)
    {
        auto* self = static_cast<ErrorSink*>(user);
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->reports.emplace_back(port, code);
        }
        self->changed.notify_all();
    }
};
} // namespace

void TestPlaySdkSim::decodeErrorReachesPortCallback()
{
    PlayLib& lib = Lib();
    const int port = 30;
    ErrorSink errors;
    // Installed before any stream is open, as the client's decode channels do.
    QVERIFY(lib.PlayApi_SetNeedDecodePasswordCallbackFun(port, &ErrorSink::OnError, &errors));
    QVERIFY(!lib.PlaySim_RaiseDecodeError(port, 5));          // no stream open: nothing decodes
    QVERIFY(lib.PlayApi_OpenStreamEx(port, 7680000, PLAY_STREAM_REALTIME, nullptr, 1, nullptr));
    QVERIFY(lib.PlaySim_RaiseDecodeError(port, 5));
    {
        std::unique_lock<std::mutex> lock(errors.mutex);
        QVERIFY(errors.changed.wait_for(lock, std::chrono::seconds(5), [&] { return !errors.reports.empty(); }));
        QCOMPARE(errors.reports[0].first, port);
        QCOMPARE(errors.reports[0].second, 5);
    }
    // Removing the callback with null means the next raised error must reach nobody.
    QVERIFY(lib.PlayApi_SetNeedDecodePasswordCallbackFun(port, nullptr, nullptr));
    QVERIFY(lib.PlaySim_RaiseDecodeError(port, 6));
    // The decoding thread takes a raised error before it idles again.
    QVERIFY(DecoderIdles(port));
    QVERIFY(lib.PlayApi_CloseStream(port));
    std::lock_guard<std::mutex> lock(errors.mutex);
    // Only the first error, code 5, was reported; the one raised after the removal was not.
    QCOMPARE(int(errors.reports.size()), 1);
}

void TestPlaySdkSim::catchPicWritesReadablePicture_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("jpeg") << int(PLAY_PICTURE_JPEG) << "shot.jpg";
    QTest::newRow("bmp") << int(PLAY_PICTURE_BMP) << "shot.bmp";
}

void TestPlaySdkSim::catchPicWritesReadablePicture()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    PlayLib& lib = Lib();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = dir.filePath(name).toUtf8();
    const int port = 40;
    const char* tag = "IPC-7";
    const int channel = 3;
    Sink sink;
    QVERIFY(lib.PlayApi_OpenStreamEx(port, 7680000, PLAY_STREAM_REALTIME, &Sink::OnFrame, 1, &sink));
    QVERIFY(!lib.PlayApi_CatchPic(port, path.constData(), type));   // nothing decoded yet
    // A refused capture leaves no file behind.
    QVERIFY(!QFile::exists(QString::fromUtf8(path)));
    QVERIFY(lib.PlayApi_StartPlay(port, 0));
    QVERIFY(Input(port, VideoPacket(356, 288, 77, 1700000000000ull, tag, channel)));
    QVERIFY(sink.WaitFor(1));
    QVERIFY(lib.PlayApi_CatchPic(port, path.constData(), type));
    // A null path is refused even once a picture exists.
    QVERIFY(!lib.PlayApi_CatchPic(port, nullptr, type));
    QVERIFY(lib.PlayApi_CloseStream(port));

    QFile file(QString::fromUtf8(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first bytes must match the JPEG or bitmap signature of the requested type.
    const QByteArray head = file.read(3);
    if (type == PLAY_PICTURE_JPEG)
        QCOMPARE(head, QByteArray("\xFF\xD8\xFF"));
    else
        QCOMPARE(head.left(2), QByteArray("BM"));
    QImage image(QString::fromUtf8(path));
    QVERIFY(!image.isNull());
    // 356x288 comes back at its own size, not padded to a multiple of 16.
    QCOMPARE(image.size(), QSize(356, 288));
    // Grey gives one byte per pixel. The plane is read with bytesPerLine as the stride, because
    // QImage rows may be padded.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    SIM_TEST_PICTURE_INFO info{};
    QVERIFY(simpic::SimTestPictureReadPlane(grey.constBits(), 1, grey.bytesPerLine(), grey.width(), grey.height(),
                                            &info));
    QCOMPARE(info.frameNumber, 77u);
    QVERIFY(simpic::SimTestPictureIs(info, tag, channel));

    // The colour of the device and channel survives (within the conversion's rounding).
    const SIM_YUV c = SimTestColour(tag, channel);
    // The usual limited-range YUV to RGB conversion of the device and channel colour, rounded and
    // clamped to 0 to 255.
    const QColor expected = QColor::fromRgb(
        qBound(0, qRound(1.164 * (c.y - 16) + 1.596 * (c.v - 128)), 255),
        qBound(0, qRound(1.164 * (c.y - 16) - 0.392 * (c.u - 128) - 0.813 * (c.v - 128)), 255),
        qBound(0, qRound(1.164 * (c.y - 16) + 2.017 * (c.u - 128)), 255));
    const QColor seen = image.pixelColor(image.width() - 4, image.height() - 4);
    // Each channel may differ by up to 8 to allow for compression and rounding.
    QVERIFY2(qAbs(seen.red() - expected.red()) <= 8 && qAbs(seen.green() - expected.green()) <= 8
                 && qAbs(seen.blue() - expected.blue()) <= 8,
             qPrintable(QString("%1 vs %2").arg(seen.name(), expected.name())));
}

void TestPlaySdkSim::dataRecordKeepsRawStream()
{
    PlayLib& lib = Lib();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = dir.filePath("03_Gate_1_20240105_093007.h264").toUtf8();
    const int port = 65;
    // No decode callback: this port only takes input, and the record captures it.
    QVERIFY(lib.PlayApi_OpenStreamEx(port, 7680000, PLAY_STREAM_FILE, nullptr, 1, nullptr));
    QVERIFY(!lib.PlayApi_StopDataRecord(port));               // nothing recording
    const std::vector<uint8_t> before = VideoPacket(352, 288, 1, 0, "rec", 0);
    QVERIFY(Input(port, before));                             // before the record: not written
    QVERIFY(lib.PlayApi_StartDataRecord(port, path.constData(), 0));
    QVERIFY(!lib.PlayApi_StartDataRecord(port, path.constData(), 0));   // one record at a time
    QVERIFY(PortState(port).recording);
    std::vector<uint8_t> written;
    for (int i = 2; i < 6; ++i) {
        const std::vector<uint8_t> p = VideoPacket(352, 288, uint32_t(i), uint64_t(i) * 40, "rec", 0);
        QVERIFY(Input(port, p));
        written.insert(written.end(), p.begin(), p.end());
    }
    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5};
    QVERIFY(Input(port, junk));                               // raw stream: every byte, as it came
    written.insert(written.end(), junk.begin(), junk.end());
    QVERIFY(lib.PlayApi_StopDataRecord(port));
    QVERIFY(Input(port, before));                             // after the record: not written
    QVERIFY(lib.PlayApi_CloseStream(port));

    QFile file(QString::fromUtf8(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The file must hold exactly what came in between start and stop: packets 2 to 5 and then the
    // five junk bytes, in that order.
    QCOMPARE(content, QByteArray(reinterpret_cast<const char*>(written.data()), int(written.size())));

    QVERIFY(lib.PlayApi_OpenStreamEx(port, 7680000, PLAY_STREAM_FILE, nullptr, 1, nullptr));
    // On the reopened port, a record into a folder that does not exist is refused.
    QVERIFY(!lib.PlayApi_StartDataRecord(port, dir.filePath("no/such/folder/x.h264").toUtf8().constData(), 0));
    QVERIFY(lib.PlayApi_CloseStream(port));
}

namespace {
// Keeps a copy of each microphone frame and counts the calls. The count is compared with the
// library's own frame count after the close.
struct MicSink {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<uint8_t>> frames;
    std::atomic<int> calls{0};
    static int32_t OnMic(const uint8_t* samples, int32_t length, void* user)
    {
        auto* self = static_cast<MicSink*>(user);
        self->calls.fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->frames.emplace_back(samples, samples + length);
        }
        self->changed.notify_all();
        return 1;
    }
};
} // namespace

void TestPlaySdkSim::microphoneDeliversTone_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("samples");
    QTest::newRow("16-bit, 320 samples") << 16 << 320;
    QTest::newRow("8-bit, 1024 samples") << 8 << 1024;
}

void TestPlaySdkSim::microphoneDeliversTone()
{
    QFETCH(int, bits);
    QFETCH(int, samples);
    PlayLib& lib = Lib();
    const int rate = 8000;
    const int wanted = 4;
    MicSink sink;
    // A null callback is refused, and so is 12 bits per sample. Only 8 and 16 are used as valid
    // here.
    QVERIFY(!lib.PlayApi_OpenAudioRecord(nullptr, bits, rate, samples, 0, &sink));
    QVERIFY(!lib.PlayApi_OpenAudioRecord(&MicSink::OnMic, 12, rate, samples, 0, &sink));
    // Timed from before the open, so the elapsed time covers the first frame as well.
    const auto start = std::chrono::steady_clock::now();
    QVERIFY(lib.PlayApi_OpenAudioRecord(&MicSink::OnMic, bits, rate, samples, 0, &sink));
    QVERIFY(!lib.PlayApi_OpenAudioRecord(&MicSink::OnMic, bits, rate, samples, 0, &sink));   // already open
    {
        std::unique_lock<std::mutex> lock(sink.mutex);
        QVERIFY(sink.changed.wait_for(lock, std::chrono::seconds(10),
                                      [&] { return int(sink.frames.size()) >= wanted; }));
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    QVERIFY(lib.PlayApi_CloseAudioRecord());
    // The close joined the capture thread: every frame it counted has
    // reached the callback, and no more come.
    PLAYSIM_MIC_STATE mic{};
    QVERIFY(lib.PlaySim_GetMicState(&mic));
    QCOMPARE(mic.open, 0);
    QCOMPARE(int(mic.framesDelivered), sink.calls.load());
    QVERIFY(!lib.PlayApi_CloseAudioRecord());

    // Frames come at the pace of the samples they carry.
    const double frameMs = 1000.0 * samples / rate;
    const double elapsedMs = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / 1000.0;
    QVERIFY(elapsedMs >= wanted * frameMs - 20);

    // Every frame is a 1 kHz tone: two sign changes per millisecond.
    std::lock_guard<std::mutex> lock(sink.mutex);
    std::vector<int> pcm;
    for (const auto& frame : sink.frames) {
        // 16 bits × 320 samples is 640 bytes; 8 bits × 1024 samples is 1024 bytes.
        QCOMPARE(int(frame.size()), samples * bits / 8);
        for (int i = 0; i < samples; ++i)
            pcm.push_back(bits == 16 ? int(int16_t(uint16_t(frame[size_t(i) * 2] | (frame[size_t(i) * 2 + 1] << 8))))
                                     : int(int8_t(frame[size_t(i)])));
    }
    int crossings = 0;
    // Counted over the samples of all frames joined together, so a sign change across a frame
    // boundary counts too.
    for (size_t i = 1; i < pcm.size(); ++i)
        if ((pcm[i - 1] < 0) != (pcm[i] < 0))
            ++crossings;
    // With exactly four 320-sample frames, 1280 samples last 160 ms, so about 320 crossings are
    // expected, within 5 % plus 2.
    const double expected = 2.0 * 1000.0 * double(pcm.size()) / rate;
    QVERIFY2(std::abs(crossings - expected) <= expected * 0.05 + 2, qPrintable(QString::number(crossings)));
}

QTEST_MAIN(TestPlaySdkSim)
#include "tst_playsdksim.moc"
