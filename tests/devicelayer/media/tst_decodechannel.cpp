#include "core/appcontext/AppContext.h"
// Decode channels and the decode channel pool, against the player stand-in of
// the SDK folder beside the executable (loaded through the real catalogue),
// with real video panes behind NewPlayer.

#include "devicelayer/media/DecodeChannel.h"
#include "devicelayer/media/DecodeChannelPool.h"
#include "devicelayer/media/NewPlayer.h"
#include "support/LiveTestSupport.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

using namespace livetest;

namespace {

// A stand-in stream packet of a video frame (the player draws the test
// picture of its header).
std::vector<uint8_t> VideoPacket(const char *tag, int channel, uint32_t frame, uint32_t width = 352,
                                 uint32_t height = 288)
{
    SIM_STREAM_HEADER h = {};
    h.magic = SIM_STREAM_MAGIC;
    h.version = SIM_STREAM_VERSION;
    h.kind = SIM_KIND_VIDEO;
    h.width = width;
    h.height = height;
    h.frameNumber = frame;
    h.frameRate = 25;
    h.timeStampMs = uint64_t(frame) * 40;
    SimSetDeviceTag(h, tag);
    h.channel = channel;
    h.bodyLength = 64;
    std::vector<uint8_t> packet(sizeof(h) + h.bodyLength, 0x5A);
    std::memcpy(packet.data(), &h, sizeof(h));
    return packet;
}

// An I420 picture of one colour.
std::vector<uint8_t> Picture(int width, int height, size_t extra = 0)
{
    std::vector<uint8_t> frame(size_t(width) * height * 3 / 2 + extra, 0);
    std::memset(frame.data(), 81, size_t(width) * height);                                 // Y
    std::memset(frame.data() + size_t(width) * height, 90, size_t(width) * height / 4);    // U
    std::memset(frame.data() + size_t(width) * height * 5 / 4, 240, size_t(width) * height / 4);  // V
    return frame;
}

} // namespace

class TestDecodeChannel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void createChannels();
    void livePorts();
    void vendorFromFileName_data();
    void vendorFromFileName();
    void openFileTakesVendorFromName();
    void windows();
    void removalOnGuiThreadAfterQueuedAdd();
    void decodedFrameLength_data();
    void decodedFrameLength();
    void streamThroughPlayer();
    void decodeErrorThrottle_data();
    void decodeErrorThrottle();
    void decodeErrorGoesToTheEventStoreByDefault();
    void decodeErrorFromPlayer();
    void talkAudio();
    void destroyWhilePlaying();

private:
    StandIns m_sim;
};

void TestDecodeChannel::initTestCase()
{
    QVERIFY(m_sim.SetUp());
}

void TestDecodeChannel::cleanupTestCase()
{
    CDecodeChannelPool::DestroyInstance();
}

void TestDecodeChannel::createChannels()
{
    // The process-wide pool, as the main window makes it (the player ports
    // are shared by every pool, so no second pool creates channels).
    CDecodeChannelPool::DestroyInstance();
    CDecodeChannelPool *pool = CDecodeChannelPool::Instance();
    QVERIFY(!pool->CreateChannels(81));
    QVERIFY(!pool->GetChannel(0));

    QVERIFY(pool->CreateChannels(10));
    QVERIFY(pool->GetChannel(9));
    QVERIFY(!pool->GetChannel(10));
    QCOMPARE(pool->GetChannel(3)->GetPort(), 3);
    CDecodeChannel *first = pool->GetChannel(0);

    // A second call creates only the missing channels.
    QVERIFY(pool->CreateChannels(80));
    QCOMPARE(pool->GetChannel(0), first);
    QVERIFY(pool->GetChannel(79));
    QVERIFY(!pool->GetChannel(80));
    QVERIFY(!pool->GetChannel(-1));
    QVERIFY(!pool->GetChannel(79)->IsOpen());
}

void TestDecodeChannel::livePorts()
{
    CDecodeChannelPool pool;
    int port = -1;
    QCOMPARE(pool.GetFreeLivePort(&port), 0);
    QCOMPARE(port, 0);
    QCOMPARE(pool.GetFreeLivePort(&port), 0);  // not marked used by asking
    QCOMPARE(port, 0);
    for (int p = 0; p < 64; ++p)
        pool.SetLivePortFree(p, false);
    port = 77;
    QCOMPARE(pool.GetFreeLivePort(&port), -1);
    QCOMPARE(port, 77);
    pool.SetLivePortFree(64, true);  // outside the live range: ignored
    pool.SetLivePortFree(-1, true);
    QCOMPARE(pool.GetFreeLivePort(&port), -1);
    pool.SetLivePortFree(40, true);
    pool.SetLivePortFree(5, true);
    QCOMPARE(pool.GetFreeLivePort(&port), 0);
    QCOMPARE(port, 5);
}

void TestDecodeChannel::vendorFromFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("vendor");
    QTest::newRow("vendor and date") << "/rec/4_20240105_093007.h264" << 4;
    QTest::newRow("underscore in the folder") << "/rec_3/d_1/11_x.avi" << 11;
    QTest::newRow("no underscore") << "/rec/9" << 9;
    QTest::newRow("no folder") << "3_x.h264" << 3;
    QTest::newRow("not a number") << "/rec/Gate_1.h264" << 0;
    QTest::newRow("number then text") << "/rec/4a_1.h264" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestDecodeChannel::vendorFromFileName()
{
    QFETCH(QString, path);
    QFETCH(int, vendor);
    QCOMPARE(CDecodeSoftChannel::VendorFromFileName(path.toUtf8().constData()), vendor);
}

void TestDecodeChannel::openFileTakesVendorFromName()
{
    CDecodeSoftChannel channel(70);
    // Vendor 3 maps to player 3 in the catalogue's decode table; vendor 4
    // has no entry and stays itself. The file need not exist for the vendor
    // to be taken.
    QVERIFY(!channel.OpenFile(0, 0, "/no/such/dir/3_20240105.h264"));
    QCOMPARE(channel.GetVendor(), 3);
    QVERIFY(!channel.IsOpen());
    QVERIFY(!channel.OpenFile(0, 0, "/no/such/dir_0/4_20240105.h264"));
    QCOMPARE(channel.GetVendor(), 4);

    // A path too long for the player's field is refused, not cut.
    const QByteArray longPath = "/" + QByteArray(300, 'a') + "/0_x.h264";
    QVERIFY(!channel.OpenFile(0, 0, longPath.constData()));
    QCOMPARE(channel.GetVendor(), 4);
    QVERIFY(!channel.OpenFile(0, 0, nullptr));
}

void TestDecodeChannel::windows()
{
    CDecodeChannel *channel = CDecodeChannelPool::Instance()->GetChannel(20);
    QVERIFY(channel);
    CVideoPane a, b;
    const int before = NewPlayer::Instance()->WindowCount();

    channel->AddWindow(&a, 0);
    channel->AddWindow(&a, 0);
    QCOMPARE(channel->GetWindowCount(), 1);
    QVERIFY(channel->HasWindow(&a));
    QVERIFY(!channel->HasWindow(&b));
    QVERIFY(WaitUntil([&] { return NewPlayer::Instance()->WindowCount() == before + 1; }));

    QCOMPARE(channel->RemoveWindow(&b), 1);
    channel->AddWindow(&b, 0);
    QCOMPARE(channel->GetWindowCount(), 2);
    QCOMPARE(channel->RemoveWindow(&a), 1);
    QCOMPARE(channel->RemoveWindow(&a), 1);
    channel->RemoveAllWindows();
    QCOMPARE(channel->GetWindowCount(), 0);
    QVERIFY(WaitUntil([&] { return NewPlayer::Instance()->WindowCount() == before; }));
}

void TestDecodeChannel::removalOnGuiThreadAfterQueuedAdd()
{
    // A window added from a module thread and closed on the GUI thread
    // before the GUI thread ran the queued add must not come back.
    CDecodeChannel *channel = CDecodeChannelPool::Instance()->GetChannel(22);
    auto pane = std::make_unique<CVideoPane>();
    QVERIFY(WaitUntil([] { return NewPlayer::Instance()->WindowCount() == 0; }));
    std::unique_ptr<QThread> module(QThread::create([&] { channel->AddWindow(pane.get(), 0); }));
    module->start();
    QVERIFY(module->wait(5000));
    QCOMPARE(channel->RemoveWindow(pane.get()), 0);
    QCoreApplication::processEvents();
    QCOMPARE(NewPlayer::Instance()->WindowCount(), 0);
    pane.reset();
    QCoreApplication::processEvents();
}

void TestDecodeChannel::decodedFrameLength_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("extra");     // bytes beyond one picture (negative: short)
    QTest::addColumn<bool>("shown");
    QTest::newRow("exact") << 176 << 144 << 0 << true;
    QTest::newRow("longer than a picture") << 176 << 144 << 4096 << true;
    QTest::newRow("one byte short") << 176 << 144 << -1 << false;
    QTest::newRow("half a picture") << 176 << 144 << -(176 * 144 * 3 / 4) << false;
    QTest::newRow("zero width") << 0 << 144 << 0 << false;
    QTest::newRow("negative height") << 176 << -144 << 0 << false;
}

void TestDecodeChannel::decodedFrameLength()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, extra);
    QFETCH(bool, shown);
    auto *channel = static_cast<CDecodeSoftChannel *>(CDecodeChannelPool::Instance()->GetChannel(21));
    CVideoPane pane;
    const int before = NewPlayer::Instance()->WindowCount();
    channel->AddWindow(&pane, 0);
    QVERIFY(WaitUntil([&] { return NewPlayer::Instance()->WindowCount() == before + 1; }));
    QCoreApplication::processEvents();

    const int w = qMax(width, 2), h = qMax(qAbs(height), 2);
    // The buffer is exactly as long as the length reported, so a read past
    // its end shows under the sanitizer.
    const std::vector<uint8_t> frame = Picture(w, h, 0);
    const long long length = (long long)frame.size() + extra;
    std::vector<uint8_t> data(size_t(qMax(0LL, length)), 0);
    std::memcpy(data.data(), frame.data(), qMin(frame.size(), data.size()));
    for (int i = 0; i < 3; ++i) {
        channel->OnDecodedFrame(data.data(), int(length), width, height);
        QCoreApplication::processEvents();
    }
    // The renderer starts with a blank picture of its default size; a
    // delivered frame shows at the frame's own size.
    const QImage image = pane.FrameImage();
    QCOMPARE(!image.isNull() && image.size() == QSize(width, height), shown);
    QCOMPARE(channel->RemoveWindow(&pane), 0);
    QVERIFY(WaitUntil([&] { return NewPlayer::Instance()->WindowCount() == before; }));
}

void TestDecodeChannel::streamThroughPlayer()
{
    CDecodeChannel *channel = CDecodeChannelPool::Instance()->GetChannel(7);
    CVideoPane pane;
    channel->AddWindow(&pane, 0);
    QVERIFY(channel->OpenStream(0, 0, 1));
    QVERIFY(channel->IsOpen());
    QVERIFY(channel->OpenStream(0, 0, 1));  // already open: true, nothing else
    QVERIFY(channel->StartPlay(0));
    PLAYSIM_PORT_STATE state = m_sim.play0.Port(7);
    QCOMPARE(state.open, 1);
    QCOMPARE(state.playing, 1);
    QCOMPARE(state.streamMode, int(PLAY_STREAM_REALTIME));

    for (uint32_t n = 1; n <= 12; ++n) {
        const std::vector<uint8_t> packet = VideoPacket("T7", 2, n);
        QVERIFY(channel->InputData(0, packet.data(), int(packet.size()), SIM_DATA_TYPE_STREAM));
    }
    unsigned first = 0, later = 0;
    QVERIFY(WaitForPicture(&pane, "T7", 2, 0, &first));
    QVERIFY(WaitForPicture(&pane, "T7", 2, first, &later));
    QVERIFY(later > first);

    QVERIFY(channel->StopPlay());
    QCOMPARE(channel->GetWindowCount(), 0);
    QVERIFY(channel->CloseStream(0));
    QVERIFY(!channel->IsOpen());
    QVERIFY(channel->CloseStream(0));  // closed already: true
    state = m_sim.play0.Port(7);
    QCOMPARE(state.open, 0);
}

void TestDecodeChannel::decodeErrorThrottle_data()
{
    // Reports as "time:code" on channel 3; the number of notifications.
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<int>("posted");
    QTest::newRow("same code within 10 s") << QStringList{"100:5", "110:5"} << 1;
    QTest::newRow("same code after 11 s") << QStringList{"100:5", "111:5"} << 2;
    QTest::newRow("other code at once") << QStringList{"100:5", "101:6", "102:5"} << 3;
    QTest::newRow("quiet period restarts with each report") << QStringList{"100:5", "105:5", "111:5", "115:5"}
                                                            << 2;
    QTest::newRow("clock stepped back") << QStringList{"100:5", "50:5"} << 2;
}

void TestDecodeChannel::decodeErrorThrottle()
{
    QFETCH(QStringList, reports);
    QFETCH(int, posted);
    CDecodeChannelPool pool;
    auto clock = std::make_shared<CManualClock>();
    pool.SetClock(clock);
    QList<PROCESS_MSG> seen;
    pool.SetEventPoster([&seen](const PROCESS_MSG &m) { seen.append(m); });
    for (const QString &r : reports) {
        clock->SetMs(r.section(':', 0, 0).toLongLong() * 1000);
        pool.ReportDecodeError(3, r.section(':', 1, 1).toInt());
    }
    QCOMPARE(seen.size(), posted);
    QCOMPARE(seen.first().nCommand, int(CMD_DECODE_PASSWORD_ERROR));
    QCOMPARE(seen.first().nKind, int(MSG_NOTIFY));
    QCOMPARE(seen.first().nChannel, 3);
    QCOMPARE(seen.first().nDeviceId, 5);

    // Channels are throttled apart; ports without a channel are ignored.
    pool.ReportDecodeError(4, 5);
    pool.ReportDecodeError(80, 5);
    pool.ReportDecodeError(-1, 5);
    QCOMPARE(seen.size(), posted + 1);
    QCOMPARE(seen.last().nChannel, 4);
}

void TestDecodeChannel::decodeErrorGoesToTheEventStoreByDefault()
{
    CAppContext *ctx = CAppContext::Instance();
    PROCESS_MSG drained;
    while (ctx->TakeFirstEvent(&drained) == 0) {}
    CDecodeChannelPool pool;
    pool.ReportDecodeError(66, 7);
    PROCESS_MSG event;
    QCOMPARE(ctx->TakeFirstEvent(&event), 0);
    QCOMPARE(event.nCommand, int(CMD_DECODE_PASSWORD_ERROR));
    QCOMPARE(event.nChannel, 66);
    QCOMPARE(event.nDeviceId, 7);
}

void TestDecodeChannel::decodeErrorFromPlayer()
{
    CDecodeChannelPool *pool = CDecodeChannelPool::Instance();
    QMutex mutex;
    QList<PROCESS_MSG> seen;
    pool->SetEventPoster([&](const PROCESS_MSG &m) {
        QMutexLocker l(&mutex);
        seen.append(m);
    });
    CDecodeChannel *channel = pool->GetChannel(9);
    QVERIFY(channel->OpenStream(0, 0, 1));
    QVERIFY(channel->StartPlay(0));
    QVERIFY(m_sim.play0.raiseError(9, 42));
    QVERIFY(WaitUntil([&] {
        QMutexLocker l(&mutex);
        return !seen.isEmpty();
    }));
    QVERIFY(channel->StopPlay());
    QVERIFY(channel->CloseStream(0));
    pool->SetEventPoster(nullptr);
    QMutexLocker l(&mutex);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().nChannel, 9);
    QCOMPARE(seen.first().nDeviceId, 42);
}

void TestDecodeChannel::talkAudio()
{
    CDecodeChannelPool *pool = CDecodeChannelPool::Instance();
    QVERIFY(!pool->OpenTalkAudio(PLAY_TALK_PORT_PCM, 2));  // no player for vendor 2
    QVERIFY(pool->OpenTalkAudio(PLAY_TALK_PORT_PCM, 0));
    PLAYSIM_PORT_STATE state = m_sim.play0.Port(PLAY_TALK_PORT_PCM);
    QCOMPARE(state.open, 1);
    QCOMPARE(state.playing, 1);
    QCOMPARE(state.sound, 1);
    QCOMPARE(state.displayBuf, 6);
    QVERIFY(pool->CloseTalkAudio(PLAY_TALK_PORT_PCM, 0));
    state = m_sim.play0.Port(PLAY_TALK_PORT_PCM);
    QCOMPARE(state.open, 0);
    QVERIFY(!pool->CloseTalkAudio(PLAY_TALK_PORT_PCM, 2));
}

void TestDecodeChannel::destroyWhilePlaying()
{
    // Frames still queued in the player when the pool goes away must not
    // reach the freed channels or panes.
    auto pane = std::make_unique<CVideoPane>();
    CDecodeChannel *channel = CDecodeChannelPool::Instance()->GetChannel(11);
    channel->AddWindow(pane.get(), 0);
    QVERIFY(channel->OpenStream(0, 3, 1));
    QCOMPARE(channel->GetVendor(), 3);
    QVERIFY(channel->StartPlay(0));
    for (uint32_t n = 1; n <= 50; ++n) {
        const std::vector<uint8_t> packet = VideoPacket("T11", 1, n);
        channel->InputData(0, packet.data(), int(packet.size()), SIM_DATA_TYPE_STREAM);
    }
    QVERIFY(WaitForPicture(pane.get(), "T11", 1, 0, nullptr));
    CDecodeChannelPool::DestroyInstance();
    // The player's decoding thread has been joined: whatever it posted is
    // in the queue already, and a marker posted now comes after all of it.
    QCOMPARE(m_sim.play3.Port(11).open, 0);
    QCoreApplication::processEvents();
    pane.reset();
    bool marker = false;
    QTimer::singleShot(0, this, [&marker] { marker = true; });
    QTRY_VERIFY(marker);
    // A new pool starts empty.
    QVERIFY(!CDecodeChannelPool::Instance()->GetChannel(0));
}

QTEST_MAIN(TestDecodeChannel)
#include "tst_decodechannel.moc"
