// The live stream session against the SDK stand-ins of the SDK folder beside
// the executable (network and player, loaded through the real catalogue),
// drawing into real video panes.

#include "devicelayer/media/DecodeChannel.h"
#include "devicelayer/sessions/LiveFileNames.h"
#include "support/LiveTestSupport.h"
#include "devicelayer/sessions/RealPlaySession.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace livetest;

namespace {

// Device ids that initTestCase stores, one per open path the tests need. kStreamSub is a stream
// type, not a device id, even though it shares the value 1 with kGate.
enum : int {
    kGate = 1,       // CAMA, logged in
    kYard = 2,       // CAMB, never logged in
    kStore = 3,      // NVRA (vendor 3), logged in
    kHostile = 4,    // NVRB under a name that is no file name, logged in
    kNoSdk = 5,      // a vendor without an SDK
    kStreamSub = 1,  // the stand-ins' 352x288 stream
};

} // namespace

class TestRealPlaySession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void openShareClose();
    void allPortsTaken();
    void failedOpen_data();
    void failedOpen();
    void volume_data();
    void volume();
    void colourAndSound();
    void decodeParam();
    void recordingAndSnapshot();
    void recordingNameFromHostileDevice();
    void recordingFolderCannotBeMade();

private:
    bool PortFree(int port);

    // Its network counters (net0, net3) and player port states (play0, play3) are what the tests
    // read to see what reached each vendor's SDK.
    StandIns m_sim;
    // Holds the record and picture folders set in initTestCase, so recordings are written into
    // this temporary folder.
    QTemporaryDir m_dir;
};

void TestRealPlaySession::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_sim.SetUp());
    const QList<SimDeviceSpec> &specs = FixtureDevices();
    QVERIFY(StoreDevice(kGate, specs[0], "Gate Recorder"));
    QVERIFY(StoreDevice(kYard, specs[1], "Yard Recorder"));
    QVERIFY(StoreDevice(kStore, specs[2], "Store NVR"));
    // "../up:x" contains parent references, a slash and a colon. recordingNameFromHostileDevice
    // checks how they come out in a record file name.
    QVERIFY(StoreDevice(kHostile, specs[3], "../up:x"));
    // Copies the gate's spec but switches it to vendor 2, which has no SDK, so an open on kNoSdk
    // fails with OPEN_FAILED.
    SimDeviceSpec noSdk = specs[0];
    noSdk.vendor = 2;
    QVERIFY(StoreDevice(kNoSdk, noSdk, "No SDK"));
    // Only these three are logged in. kYard stays logged out, so its open gets the SDK's
    // invalid-handle code.
    QVERIFY(LogInDirect(kGate));
    QVERIFY(LogInDirect(kStore));
    QVERIFY(LogInDirect(kHostile));

    // Taken by reference and changed in place, so every later session reads these paths.
    // recordingFolderCannotBeMade swaps the record path and puts it back.
    STORAGE_CONFIG &storage = CDataCenter::GetInstance()->GetConfig().storage;
    storage.strHandleRecordPath = m_dir.filePath(QStringLiteral("records/manual"));
    storage.strPicturePath = m_dir.filePath(QStringLiteral("pictures"));
}

void TestRealPlaySession::cleanupTestCase()
{
    // Logs out exactly the three devices logged in by initTestCase.
    for (int id : {kGate, kStore, kHostile})
        LogOutDirect(id);
    CDecodeChannelPool::DestroyInstance();
    // Puts back the default clock, since the recording tests install a manual one.
    SetLiveClock(nullptr);
}

void TestRealPlaySession::cleanup()
{
    // Every test leaves every live port free and every stream stopped.
    for (int port = 0; port < CDecodeChannelPool::LIVE_PORT_COUNT; ++port)
        QVERIFY2(PortFree(port), qPrintable(QString::number(port)));
    QCOMPARE(m_sim.net0.counter("LiveStreams") + m_sim.net3.counter("LiveStreams"), 0LL);
    // Also resets the clock when a test failed before it could do so itself.
    SetLiveClock(nullptr);
}

bool TestRealPlaySession::PortFree(int port)
{
    // The lowest free port is found; mark the ones below as used to ask.
    CDecodeChannelPool *pool = CDecodeChannelPool::Instance();
    // Records which ports this probe marked as taken, so that only those are released afterwards
    // and ports held by a session stay taken.
    bool used[CDecodeChannelPool::LIVE_PORT_COUNT] = {};
    int found = -1;
    bool free = false;
    // GetFreeLivePort returns 0 together with the lowest free port. Example for port 2 with ports
    // 0 to 2 free: found 0, marked; found 1, marked; found 2, so free is true. If port 2 were
    // taken, found would skip past 2 or the call would fail, and the loop ends with free false.
    while (pool->GetFreeLivePort(&found) == 0 && found <= port) {
        if (found == port) {
            free = true;
            break;
        }
        used[found] = true;
        pool->SetLivePortFree(found, false);
    }
    for (int p = 0; p < CDecodeChannelPool::LIVE_PORT_COUNT; ++p)
        if (used[p])
            pool->SetLivePortFree(p, true);
    return free;
}

void TestRealPlaySession::openShareClose()
{
    CVideoPane a, b;
    CRealPlaySession session(kGate, 2);
    session.SetStreamType(kStreamSub);
    // A result of 0 is success; the first live port becomes the decode channel, and CAMA's vendor
    // is 0.
    QCOMPARE(session.OpenVideo(&a, 0, 0), 0);
    QVERIFY(session.GetRealPlayHandle() != 0);
    QCOMPARE(session.GetDecodeChannel(), 0);
    QCOMPARE(session.GetVendor(), 0);
    QVERIFY(!PortFree(0));
    QCOMPARE(m_sim.net0.counter("LiveStreams"), 1LL);

    unsigned first = 0, later = 0;
    // The frame number stored by the first wait is passed to the second, so the second wait needs
    // a later picture from CAMA on channel 2.
    QVERIFY(WaitForPicture(&a, "CAMA", 2, 0, &first));
    QVERIFY(WaitForPicture(&a, "CAMA", 2, first, &later));

    // A second window shares the stream.
    session.AddWindow(&b, 0);
    QCOMPARE(session.GetWindowCount(), 2);
    QVERIFY(session.HasWindow(&b));
    QVERIFY(WaitForPicture(&b, "CAMA", 2, later, nullptr));

    // CloseVideo returns how many windows are left. With b still attached, the handle and the
    // stream stay open.
    QCOMPARE(session.CloseVideo(&a, 0), 1);
    QVERIFY(session.GetRealPlayHandle() != 0);
    QCOMPARE(m_sim.net0.counter("LiveStreams"), 1LL);
    QVERIFY(WaitForPicture(&b, "CAMA", 2, later, &later));

    // Closing the last window clears the handle, sets the decode channel to -1 and closes player
    // port 0.
    QCOMPARE(session.CloseVideo(&b, 0), 0);
    QCOMPARE(session.GetRealPlayHandle(), 0);
    QCOMPARE(session.GetDecodeChannel(), -1);
    QCOMPARE(m_sim.play0.Port(0).open, 0);
    // Closing again does nothing.
    QCOMPARE(session.CloseVideo(&b, 0), 0);
    QCoreApplication::processEvents();
}

void TestRealPlaySession::allPortsTaken()
{
    CDecodeChannelPool *pool = CDecodeChannelPool::Instance();
    // With every live port marked as used, OpenVideo cannot get a decode channel.
    for (int p = 0; p < CDecodeChannelPool::LIVE_PORT_COUNT; ++p)
        pool->SetLivePortFree(p, false);
    const long long calls = m_sim.net0.counter("Wbor_StartRealPlay");
    CVideoPane pane;
    CRealPlaySession session(kGate, 0);
    QCOMPARE(session.OpenVideo(&pane, 0, 0), CRealPlaySession::OPEN_FAILED);
    // The port is asked for before the stream is started, so a refused port means StartRealPlay is
    // never called.
    QCOMPARE(m_sim.net0.counter("Wbor_StartRealPlay"), calls);
    QCOMPARE(session.GetDecodeChannel(), -1);
    // Frees the ports again; otherwise cleanup would fail this test.
    for (int p = 0; p < CDecodeChannelPool::LIVE_PORT_COUNT; ++p)
        pool->SetLivePortFree(p, true);
}

void TestRealPlaySession::failedOpen_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("failCode");  // 0: none injected
    QTest::addColumn<int>("result");
    // The code injected into StartRealPlay comes back unchanged as OpenVideo's result.
    QTest::newRow("SDK refuses the stream") << int(kGate) << int(SIMNET_ERR_MAX_STREAMS)
                                            << int(SIMNET_ERR_MAX_STREAMS);
    QTest::newRow("device not logged in") << int(kYard) << 0 << int(SIMNET_ERR_INVALID_HANDLE);
    // Device 99 is not stored at all, and kNoSdk's vendor has no SDK. Both give OPEN_FAILED rather
    // than an SDK code.
    QTest::newRow("no such device") << 99 << 0 << int(CRealPlaySession::OPEN_FAILED);
    QTest::newRow("vendor without SDK") << int(kNoSdk) << 0 << int(CRealPlaySession::OPEN_FAILED);
}

void TestRealPlaySession::failedOpen()
{
    QFETCH(int, device);
    QFETCH(int, failCode);
    QFETCH(int, result);
    if (failCode)
        QCOMPARE(m_sim.net0.failNext("Wbor_StartRealPlay", failCode), 0);

    CVideoPane a, b;
    CRealPlaySession failed(device, 1);
    failed.SetStreamType(kStreamSub);
    QCOMPARE(failed.OpenVideo(&a, 0, 0), result);
    // Nothing of the failed open stays behind.
    QCOMPARE(failed.GetRealPlayHandle(), 0);
    QCOMPARE(failed.GetDecodeChannel(), -1);
    QVERIFY(!failed.HasWindow(&a));
    // Pool channel 0 has no window and is not open, so any port taken during the attempt was given
    // back.
    QCOMPARE(CDecodeChannelPool::Instance()->GetChannel(0)->GetWindowCount(), 0);
    QVERIFY(!CDecodeChannelPool::Instance()->GetChannel(0)->IsOpen());
    QVERIFY(PortFree(0));

    // Another session takes the port; closing the failed one later leaves it
    // alone.
    CRealPlaySession other(kGate, 3);
    other.SetStreamType(kStreamSub);
    QCOMPARE(other.OpenVideo(&b, 0, 0), 0);
    QCOMPARE(other.GetDecodeChannel(), 0);
    unsigned frame = 0;
    QVERIFY(WaitForPicture(&b, "CAMA", 3, 0, &frame));
    // Closing the failed session, by pane or with null, returns 0 and must not free port 0, which
    // now belongs to other.
    QCOMPARE(failed.CloseVideo(&a, 0), 0);
    QCOMPARE(failed.CloseVideo(nullptr, 0), 0);
    QVERIFY(!PortFree(0));
    QVERIFY(other.HasWindow(&b));
    QVERIFY(WaitForPicture(&b, "CAMA", 3, frame, nullptr));
    // A null window closes every window, which the port check in cleanup relies on.
    QCOMPARE(other.CloseVideo(nullptr, 0), 0);
    QCoreApplication::processEvents();
}

void TestRealPlaySession::volume_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("readBack");
    QTest::newRow("middle") << 5 << 5;
    QTest::newRow("muted") << 0 << 0;
    QTest::newRow("lowest") << 1 << 1;
    QTest::newRow("highest") << 10 << 10;
    // Levels outside 0..10 are clamped when read back.
    QTest::newRow("above the range") << 11 << 10;
    QTest::newRow("below the range") << -3 << 0;
}

void TestRealPlaySession::volume()
{
    QFETCH(int, level);
    QFETCH(int, readBack);
    CRealPlaySession session(kGate, 0);
    int value = -1;
    // There is no decode channel before OpenVideo, so both the read and the write of the volume
    // fail.
    QVERIFY(!session.GetVolume(&value));  // no decode channel yet
    QVERIFY(!session.SetVolume(5));
    session.SetStreamType(kStreamSub);
    CVideoPane pane;
    QCOMPARE(session.OpenVideo(&pane, 0, 0), 0);
    QVERIFY(session.SetVolume(level));
    QVERIFY(session.GetVolume(&value));
    QCOMPARE(value, readBack);
    // The player port gets the clamped level times 6553. For example, 11 clamps to 10 and gives
    // 65530, and -3 gives 0.
    QCOMPARE(m_sim.play0.Port(session.GetDecodeChannel()).volume, qBound(0, level, 10) * 6553);
    session.CloseVideo(nullptr, 0);
    QCoreApplication::processEvents();
}

void TestRealPlaySession::colourAndSound()
{
    CRealPlaySession live(kGate, 1);
    CRealPlaySession nvr(kStore, 1);
    int b = 0, c = 0, s = 0, h = 0;
    // Colour and sound calls fail while no decode channel exists.
    QVERIFY(!live.SetColor(1, 2, 3, 4));
    QVERIFY(!live.OpenSound(false));
    CVideoPane p1, p2;
    live.SetStreamType(kStreamSub);
    nvr.SetStreamType(kStreamSub);
    QCOMPARE(live.OpenVideo(&p1, 0, 0), 0);
    QCOMPARE(nvr.OpenVideo(&p2, 0, 1), 0);
    QCOMPARE(nvr.GetVendor(), 3);
    QCOMPARE(nvr.GetDecodeChannel(), 1);

    QVERIFY(live.SetColor(10, 20, 30, 40));
    QVERIFY(live.GetColor(&b, &c, &s, &h));
    QCOMPARE(QList<int>({b, c, s, h}), QList<int>({10, 20, 30, 40}));

    QVERIFY(live.OpenSound(false));
    // Opening sound sets the sound flag on live's port in the vendor 0 player.
    QCOMPARE(m_sim.play0.Port(live.GetDecodeChannel()).sound, 1);
    QVERIFY(live.CloseSound());
    QVERIFY(nvr.OpenSound(false));
    QCOMPARE(m_sim.play3.Port(nvr.GetDecodeChannel()).sound, 1);
    QVERIFY(!nvr.CloseSound());  // only vendor 0 switches the device's audio

    live.CloseVideo(nullptr, 0);
    nvr.CloseVideo(nullptr, 0);
    QCoreApplication::processEvents();
}

void TestRealPlaySession::decodeParam()
{
    CRealPlaySession session(kGate, 0);
    // SetDecodeParam is refused before a decode channel exists.
    QVERIFY(!session.SetDecodeParam(2, "secret", nullptr, 0));
    CVideoPane pane;
    session.SetStreamType(kStreamSub);
    QCOMPARE(session.OpenVideo(&pane, 0, 0), 0);
    const int port = session.GetDecodeChannel();

    QVERIFY(session.SetDecodeParam(2, "secret", nullptr, 0));
    PLAYSIM_PORT_STATE state = m_sim.play0.Port(port);
    // Argument 2 is stored as player decode mode 1 together with the key. Further down, 3 gives
    // mode 2 with an empty key for null, and 7 gives mode 0.
    QCOMPARE(state.decodeMode, 1);
    QCOMPARE(QByteArray(state.decodeKey), QByteArray("secret"));
    QVERIFY(session.SetDecodeParam(3, nullptr, nullptr, 0));
    state = m_sim.play0.Port(port);
    QCOMPARE(state.decodeMode, 2);
    QCOMPARE(QByteArray(state.decodeKey), QByteArray());
    QVERIFY(session.SetDecodeParam(7, "", nullptr, 0));
    QCOMPARE(m_sim.play0.Port(port).decodeMode, 0);

    // A key longer than the record's field is cut and stays terminated.
    const QByteArray longKey(400, 'k');
    QVERIFY(session.SetDecodeParam(0, longKey.constData(), nullptr, 0));
    // A 400-byte key comes back as its first 255 bytes.
    QCOMPARE(QByteArray(m_sim.play0.Port(port).decodeKey), longKey.left(255));
    session.CloseVideo(nullptr, 0);
    QCoreApplication::processEvents();
}

void TestRealPlaySession::recordingAndSnapshot()
{
    const QDateTime when(QDate(2024, 1, 5), QTime(9, 30, 7));
    // The manual clock fixes the time, so the file name and the start time can be compared
    // exactly.
    SetLiveClock(std::make_shared<CManualClock>(when.toMSecsSinceEpoch()));
    CRealPlaySession session(kGate, 2);
    // StartRecord fails while no decode channel exists.
    QVERIFY(!session.StartRecord(0));  // no decode channel
    CVideoPane pane;
    session.SetStreamType(kStreamSub);
    QCOMPARE(session.OpenVideo(&pane, 0, 0), 0);
    QVERIFY(WaitForPicture(&pane, "CAMA", 2, 0, nullptr));

    QVERIFY(session.StartRecord(0));
    QVERIFY(session.IsRecording());
    const QString folder = CDataCenter::GetInstance()->GetConfig().storage.strHandleRecordPath;
    QCOMPARE(session.GetRecordFolder(), folder);
    // The name is built from a prefix, the device name, channel 2 shown as 3, and the date and
    // time of the manual clock, where 09:30:07 becomes 093007. Type 0 gives .h264.
    QCOMPARE(session.GetRecordFileName(), QStringLiteral("00_Gate Recorder_3_20240105_093007.h264"));
    QCOMPARE(session.GetRecordStart(), unsigned(when.toSecsSinceEpoch()));
    const QString file = folder + "/" + session.GetRecordFileName();
    // The file grows as frames arrive, so a size above zero shows that data is being written.
    QVERIFY(WaitUntil([&] { return QFileInfo(file).size() > 0; }));

    // Moving the clock 90 seconds ahead makes the end time equal the start time plus 90.
    SetLiveClock(std::make_shared<CManualClock>(when.addSecs(90).toMSecsSinceEpoch()));
    session.StopRecord();
    QVERIFY(!session.IsRecording());
    QCOMPARE(session.GetRecordEnd(), unsigned(when.toSecsSinceEpoch() + 90));
    // StopRecord clears the recording flag on the player port.
    QCOMPARE(m_sim.play0.Port(session.GetDecodeChannel()).recording, 0);

    // A second recording with type -1 keeps type 1, which is AVI for vendor 0.
    QVERIFY(session.StartRecord(1));
    session.StopRecord();
    QVERIFY(session.StartRecord(-1));
    QCOMPARE(session.GetRecordFileType(), 1);
    // The clock was moved by 90 seconds, so 093007 becomes 093137; type 1 gives .avi.
    QCOMPARE(session.GetRecordFileName(), QStringLiteral("00_Gate Recorder_3_20240105_093137.avi"));
    session.StopRecord();

    const QString picture = m_dir.filePath(QStringLiteral("snap.jpg"));
    // The snapshot must produce a non-empty file at the path given.
    QVERIFY(session.CatchPic(picture, 0));
    QVERIFY(QFileInfo(picture).size() > 0);
    session.CloseVideo(nullptr, 0);
    QCoreApplication::processEvents();
}

void TestRealPlaySession::recordingNameFromHostileDevice()
{
    const QDateTime when(QDate(2024, 1, 5), QTime(9, 30, 7));
    SetLiveClock(std::make_shared<CManualClock>(when.toMSecsSinceEpoch()));
    CRealPlaySession session(kHostile, 0);
    CVideoPane pane;
    session.SetStreamType(kStreamSub);
    QCOMPARE(session.OpenVideo(&pane, 0, 0), 0);
    QVERIFY(session.StartRecord(0));
    // The two dots, the slash and the colon each become "_", so "../up:x" turns into "___up_x";
    // channel 0 shows as 1.
    QCOMPARE(session.GetRecordFileName(), QStringLiteral("03____up_x_1_20240105_093007.h264"));
    const QString folder = session.GetRecordFolder();
    QVERIFY(QFileInfo::exists(folder + "/" + session.GetRecordFileName()));
    // Nothing was written beside the folder.
    QCOMPARE(QDir(folder + "/..").entryList(QDir::Files), QStringList());
    session.StopRecord();
    session.CloseVideo(nullptr, 0);
    QCoreApplication::processEvents();
}

void TestRealPlaySession::recordingFolderCannotBeMade()
{
    STORAGE_CONFIG &storage = CDataCenter::GetInstance()->GetConfig().storage;
    const QString saved = storage.strHandleRecordPath;
    // A plain file named blocker makes it impossible to create blocker/records as a folder.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    storage.strHandleRecordPath = blocker + QStringLiteral("/records");

    CRealPlaySession session(kGate, 0);
    CVideoPane pane;
    session.SetStreamType(kStreamSub);
    QCOMPARE(session.OpenVideo(&pane, 0, 0), 0);
    // StartRecord fails when the folder cannot be made, and no recording is left running.
    QVERIFY(!session.StartRecord(0));
    QVERIFY(!session.IsRecording());
    // Restores the configured path for the tests that follow.
    storage.strHandleRecordPath = saved;
    session.CloseVideo(nullptr, 0);
    QCoreApplication::processEvents();
}

QTEST_MAIN(TestRealPlaySession)
#include "tst_realplaysession.moc"
