// The live video module inside the logic hub (with the real log-in module),
// against the SDK stand-ins of the SDK folder beside the executable loaded
// through the real catalogue, drawing into real video panes. Time, free disk
// space and the workers' pace are injected so the seconds-long rules run in
// milliseconds.

#include "platform/os/DiskSpace.h"
#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/media/DecodeChannel.h"
#include "devicelayer/sessions/LiveFileNames.h"
#include "support/LiveTestSupport.h"
#include "support/ThreadCount.h"
#include "devicelayer/logic/RealPlayMdl.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace livetest;

namespace {

enum : int {
    kGate = 1,   // CAMA
    kYard = 2,   // CAMB
    kStore = 3,  // NVRA (vendor 3)
    kHall = 4,   // NVRB (vendor 3)
    kSiteA = 5,  // SITE01, SITE02, ... (vendor 0), one address; only where a test adds them
    kStreamSub = 1,
    kLiveWindow = 1,
    kAlarmWindow = 2,
    kThirdWindow = 3,
};

// The key and picture tag of the site device kSiteA + i.
QByteArray SiteTag(int i)
{
    return QStringLiteral("SITE%1").arg(i + 1, 2, 10, QLatin1Char('0')).toLatin1();
}

const char *TagOf(int device)
{
    static const char *const tags[] = {"", "CAMA", "CAMB", "NVRA", "NVRB"};
    return tags[device];
}

const QDateTime kBase(QDate(2024, 1, 5), QTime(9, 30, 7));
// The live clock: kBase plus the seconds a test sets.
const std::shared_ptr<CManualClock> g_clock = std::make_shared<CManualClock>();

void SetNowSecs(qint64 secs)
{
    g_clock->SetDateTime(kBase.addSecs(secs));
}

QDateTime TestNow()
{
    return g_clock->Now();
}

// The free space the record folder's file system reports, and the paths it
// was asked about.
struct FakeDisk {
    QMutex mutex;
    quint64 freeMiB = 100000;
    bool ok = true;
    QStringList asked;
};
FakeDisk g_disk;

bool FakeDiskSource(const QString &path, DISK_SPACE_INFO *info)
{
    QMutexLocker l(&g_disk.mutex);
    g_disk.asked.append(path);
    if (!g_disk.ok)
        return false;
    info->totalBytes = 1ULL << 40;
    info->freeBytes = g_disk.freeMiB * 1024 * 1024;
    return true;
}

void SetDisk(quint64 freeMiB, bool ok = true)
{
    QMutexLocker l(&g_disk.mutex);
    g_disk.freeMiB = freeMiB;
    g_disk.ok = ok;
    g_disk.asked.clear();
}

QStringList DiskAsked()
{
    QMutexLocker l(&g_disk.mutex);
    return g_disk.asked;
}

// Lifts the holds a test put on a device's stream starts and stops when it
// leaves, also half-way: a held call would keep the module's close-down
// waiting.
struct HoldGuard {
    SimNet &net;
    QByteArray device;
    ~HoldGuard()
    {
        net.holdStop(device.constData(), 0);
        net.holdStart(device.constData(), 0);
        net.setLatency("Wbor_StopRealPlay", 0);
        net.setNextHandle(0);
    }
};

} // namespace

class TestRealPlayMdl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void endToEnd();
    void openResults_data();
    void openResults();
    void sharingByWindowKind();
    void closeByCameraAndDevice();
    void brokenStream_data();
    void brokenStream();
    void recordStartStop();
    void closingLastWindowStopsRecording();
    void packRollover_data();
    void packRollover();
    void diskWatch_data();
    void diskWatch();
    void volumeAndColour();
    void snapshots();
    void exchangeWindows();
    void deviceOffline();
    void sixtyFourChannels();
    void everyBrokenStreamReportedInOnePass();
    void brokenStreamsOpenAgainAtOnce();
    void stalledDeviceBlocksNoOtherOpen();
    void heldOpenFailsAtItsBoundedWait();
    void heldStopBlocksNoOtherOpen();
    void brokenMarkEndsWithItsStream();
    void brokenStreamReportedOnceWhileItsCloseWaits();
    void heldDeviceAnswersEveryReopenInTime_data();
    void heldDeviceAnswersEveryReopenInTime();
    void hungDevicesHoldNoOtherDevicesSteps_data();
    void hungDevicesHoldNoOtherDevicesSteps();
    void closedWindowsOpenNeverStarts_data();
    void closedWindowsOpenNeverStarts();
    void shutdownIsPrompt();

private:
    CRealPlayMdl *Live() const { return static_cast<CRealPlayMdl *>(m_hub->Module(MODULE_REALPLAY)); }
    bool LogIn(int device);
    int Request(PROCESS_MSG m);  // waits for the answer; its nResult
    void Notify(PROCESS_MSG m);
    void Flush();
    // Sends an open of the channel's sub stream into the pane; Open waits
    // for its result.
    void SendOpen(int device, int channel, CVideoPane *pane, int windowIndex, int kind = kLiveWindow);
    PROCESS_MSG Open(int device, int channel, CVideoPane *pane, int kind = kLiveWindow, int windowIndex = 0);
    int Close(int device, int channel, CVideoPane *pane, int kind = kLiveWindow, int stopRecord = 0);
    // Sends the close of the pane's window without waiting; the request's
    // sequence number.
    unsigned SendClose(int device, int channel, CVideoPane *pane, int kind = kLiveWindow);
    // Waits until the request `seq` is answered with 0.
    bool AnsweredWithZero(unsigned seq);
    int Simple(int command, int device, int channel = 0, int param2 = 0);
    PROCESS_MSG WaitFor(int command, const std::function<bool(const PROCESS_MSG &)> &pred = nullptr,
                        int timeoutMs = 20000);
    CHANNEL_PLAY_STATE PlayState(int device, int channel);
    // A pane that lives until the hub is gone, so a test that fails half-way
    // never leaves a destroyed pane in a decode channel.
    CVideoPane &NewPane()
    {
        m_panes.push_back(std::make_unique<CVideoPane>());
        return *m_panes.back();
    }
    long long LiveStreams() { return m_sim.net0.counter("LiveStreams") + m_sim.net3.counter("LiveStreams"); }
    long long StreamMessages()
    {
        return m_sim.net0.counter("StreamMessages") + m_sim.net3.counter("StreamMessages");
    }
    // Opens channels 0-15 of the four devices in 64 panes; false on a failure.
    bool OpenSixtyFour(std::vector<CVideoPane *> *panes);
    // Moves the module's manual clock on in steps until the worker's counter
    // passes `from`; the manual time that took (at most limitMs: once the
    // clock has moved that far, the worker is waited for without moving it
    // further), or -1.
    qint64 AdvanceUntil(CManualClock &clock, const std::function<int()> &counter, int from, qint64 limitMs);
    // Points the vendor-0 stand-in at the fixture devices and `count` more
    // behind one address (kSiteA, kSiteA + 1, ...), stored in the data
    // center; the test's clean-up goes back to the fixture devices.
    bool UseSiteDevices(int count);

    StandIns m_sim;
    QTemporaryDir m_dir;
    CLogicMdl *m_hub = nullptr;
    UiLog m_ui;
    unsigned m_nextSeq = 5000;
    std::vector<std::unique_ptr<CVideoPane>> m_panes;
    int m_siteDevices = 0;
};

void TestRealPlayMdl::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_sim.SetUp());
    const QList<SimDeviceSpec> &specs = FixtureDevices();
    QVERIFY(StoreDevice(kGate, specs[0], "Gate Recorder"));
    QVERIFY(StoreDevice(kYard, specs[1], "Yard Recorder"));
    QVERIFY(StoreDevice(kStore, specs[2], "Store NVR"));
    QVERIFY(StoreDevice(kHall, specs[3], "Hall NVR"));
    STORAGE_CONFIG &storage = CDataCenter::GetInstance()->GetConfig().storage;
    storage.strHandleRecordPath = m_dir.filePath(QStringLiteral("records"));
    storage.strPicturePath = m_dir.filePath(QStringLiteral("pictures"));
    storage.nCapture = 0;
    SetLiveClock(g_clock);
    SetDiskSpaceSource(&FakeDiskSource);
}

void TestRealPlayMdl::cleanupTestCase()
{
    SetDiskSpaceSource(nullptr);
    SetLiveClock(nullptr);
    CDecodeChannelPool::DestroyInstance();
}

void TestRealPlayMdl::init()
{
    SetNowSecs(0);
    SetDisk(100000);
    STORAGE_CONFIG &storage = CDataCenter::GetInstance()->GetConfig().storage;
    storage.nHandlePackInterval = 0;
    storage.bCover = false;
    m_ui.Clear();
    m_hub = new CLogicMdl();
    m_hub->SetUiCallback(&UiLog::Callback, &m_ui);
    Live()->SetWorkerIntervals(20, 10);
}

void TestRealPlayMdl::cleanup()
{
    delete m_hub;
    m_hub = nullptr;
    QCoreApplication::processEvents();
    m_panes.clear();
    // The log-in module leaves the devices' records as they stand when it
    // goes (it only logs them out); start the next test logged out.
    for (int id : {kGate, kYard, kStore, kHall}) {
        CDataCenter::GetInstance()->SetDeviceLoginHandle(id, 0);
        CDataCenter::GetInstance()->SetDeviceState(id, DEVICE_STATE_NOT_LOGGED_IN);
    }
    // The module closed every stream and freed every live port.
    const long long streams = LiveStreams();
    if (m_siteDevices > 0) {
        for (int i = 0; i < m_siteDevices; ++i)
            CDataCenter::GetInstance()->RemoveDevice(kSiteA + i);
        m_siteDevices = 0;
        QVERIFY(m_sim.ResetDevices());
    }
    QCOMPARE(streams, 0LL);
    int port = -1;
    CDecodeChannelPool *pool = CDecodeChannelPool::Instance();
    for (int p = 0; p < CDecodeChannelPool::LIVE_PORT_COUNT; ++p) {
        QCOMPARE(pool->GetFreeLivePort(&port), 0);
        QCOMPARE(port, p);
        pool->SetLivePortFree(p, false);
    }
    for (int p = 0; p < CDecodeChannelPool::LIVE_PORT_COUNT; ++p)
        pool->SetLivePortFree(p, true);
    QVERIFY(WaitUntil([] { return NewPlayer::Instance()->WindowCount() == 0; }));
}

bool TestRealPlayMdl::LogIn(int device)
{
    PROCESS_MSG queue;
    queue.nCommand = CMD_ADD_LOGIN_QUEUE;
    queue.nKind = MSG_NOTIFY;
    queue.nDeviceId = device;
    m_hub->SubmitFromUi(queue);
    PROCESS_MSG login;
    login.nCommand = CMD_LOGIN_DEVICE;
    login.nKind = MSG_REQUEST;
    login.nDeviceId = device;
    const int result = Request(login);
    return (result == 0 || result == 1)
           && CDataCenter::GetInstance()->GetDeviceState(device) == DEVICE_STATE_LOGGED_IN;
}

int TestRealPlayMdl::Request(PROCESS_MSG m)
{
    m.nKind = MSG_REQUEST;
    m.nSeq = ++m_nextSeq;
    const unsigned seq = m.nSeq;
    m_hub->SubmitFromUi(m);
    auto answer = [&] {
        return m_ui.Find([seq](const PROCESS_MSG &r) { return r.nKind == MSG_RESPONSE && r.nSeq == seq; });
    };
    if (!WaitUntil([&] { return !answer().isEmpty(); }))
        return INT_MIN;
    return answer().first().nResult;
}

void TestRealPlayMdl::Notify(PROCESS_MSG m)
{
    m.nKind = MSG_NOTIFY;
    m_hub->SubmitFromUi(m);
}

void TestRealPlayMdl::Flush()
{
    // Everything the module sent before answering this reaches the UI first.
    QCOMPARE(Simple(CMD_CLOSE_VIDEO_BY_CAMERA, 9999), -1);
}

int TestRealPlayMdl::Simple(int command, int device, int channel, int param2)
{
    PROCESS_MSG m;
    m.nCommand = command;
    m.nDeviceId = device;
    m.nChannel = channel;
    m.nParam2 = param2;
    return Request(m);
}

PROCESS_MSG TestRealPlayMdl::WaitFor(int command, const std::function<bool(const PROCESS_MSG &)> &pred,
                                     int timeoutMs)
{
    QList<PROCESS_MSG> found;
    auto match = [&] {
        found = m_ui.Find([&](const PROCESS_MSG &m) {
            return m.nKind == MSG_NOTIFY && m.nCommand == command && (!pred || pred(m));
        });
        return !found.isEmpty();
    };
    if (!WaitUntil(match, timeoutMs)) {
        PROCESS_MSG none;
        none.nCommand = -1;
        return none;
    }
    return found.first();
}

void TestRealPlayMdl::SendOpen(int device, int channel, CVideoPane *pane, int windowIndex, int kind)
{
    OpenVideoMsg open;
    open.deviceId = device;
    open.channel = channel;
    open.streamType = kStreamSub;
    open.windowKind = kind;
    open.window = reinterpret_cast<intptr_t>(pane);
    open.windowIndex = windowIndex;
    PROCESS_MSG m;
    open.To(m);
    Notify(m);
}

PROCESS_MSG TestRealPlayMdl::Open(int device, int channel, CVideoPane *pane, int kind, int windowIndex)
{
    SendOpen(device, channel, pane, windowIndex, kind);
    return WaitFor(CMD_VIDEO_OPEN_RESULT, [=](const PROCESS_MSG &r) {
        return r.nDeviceId == device && r.nChannel == channel && r.nParam4 == windowIndex && r.nParam8 == kind;
    });
}

int TestRealPlayMdl::Close(int device, int channel, CVideoPane *pane, int kind, int stopRecord)
{
    PROCESS_MSG m;
    m.nCommand = CMD_CLOSE_VIDEO_BY_WND;
    m.nDeviceId = device;
    m.nChannel = channel;
    m.nParam3 = stopRecord;
    m.nParam4 = kind;
    m.nParam5 = reinterpret_cast<intptr_t>(pane);
    return Request(m);
}

unsigned TestRealPlayMdl::SendClose(int device, int channel, CVideoPane *pane, int kind)
{
    CloseVideoByWndMsg close;
    close.deviceId = device;
    close.channel = channel;
    close.windowKind = kind;
    close.window = reinterpret_cast<intptr_t>(pane);
    PROCESS_MSG m;
    close.To(m);
    m.nKind = MSG_REQUEST;
    m.nSeq = ++m_nextSeq;
    m_hub->SubmitFromUi(m);
    return m.nSeq;
}

bool TestRealPlayMdl::AnsweredWithZero(unsigned seq)
{
    return WaitUntil([&] {
        return !m_ui.Find([seq](const PROCESS_MSG &r) {
                        return r.nKind == MSG_RESPONSE && r.nSeq == seq && r.nResult == 0;
                    }).isEmpty();
    });
}

CHANNEL_PLAY_STATE TestRealPlayMdl::PlayState(int device, int channel)
{
    CHANNEL_PLAY_STATE state;
    state.openAnswered = -1;
    CDataCenter::GetInstance()->GetChannelPlayState(MakeChannelKey(device, channel), &state);
    return state;
}

// ---------------------------------------------------------------------------

void TestRealPlayMdl::endToEnd()
{
    QVERIFY(LogIn(kGate));
    CVideoPane &pane = NewPane();
    pane.resize(352, 288);
    const PROCESS_MSG result = Open(kGate, 5, &pane, kLiveWindow, 7);
    QCOMPARE(result.nCommand, int(CMD_VIDEO_OPEN_RESULT));
    QCOMPARE(result.nParam2, 0);
    QCOMPARE(result.nParam3, 0);
    QCOMPARE(result.nParam4, 7);
    QCOMPARE(result.nParam8, int(kLiveWindow));
    const CHANNEL_PLAY_STATE open = PlayState(kGate, 5);
    QCOMPARE(QList<int>({open.state, open.streamType, open.wndKindMask, open.openAnswered}),
             QList<int>({1, int(kStreamSub), 1, 1}));

    // The stand-ins' picture of that device and channel, frame after frame.
    unsigned first = 0, second = 0, third = 0;
    QVERIFY(WaitForPicture(&pane, "CAMA", 5, 0, &first));
    QVERIFY(WaitForPicture(&pane, "CAMA", 5, first, &second));
    QVERIFY(WaitForPicture(&pane, "CAMA", 5, second, &third));
    QVERIFY(first < second && second < third);

    QCOMPARE(Close(kGate, 5, &pane), 0);
    QCOMPARE(Live()->SessionCount(), 0);
    const CHANNEL_PLAY_STATE closed = PlayState(kGate, 5);
    QCOMPARE(QList<int>({closed.state, closed.streamType, closed.wndKindMask, closed.openAnswered}),
             QList<int>({0, 0, 0, 1}));
    QCOMPARE(LiveStreams(), 0LL);
    QCOMPARE(Close(kGate, 5, &pane), -1);  // no session any more
}

void TestRealPlayMdl::openResults_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("failCode");
    QTest::addColumn<int>("result");
    QTest::newRow("no such device") << 77 << 0 << -7;
    QTest::newRow("not logged in") << int(kYard) << 0 << -3;
    QTest::newRow("no such channel") << int(kGate) << int(SIMNET_ERR_CHANNEL) << -11;
    QTest::newRow("stream type refused") << int(kGate) << int(SIMNET_ERR_STREAM_TYPE) << -12;
    QTest::newRow("too many streams") << int(kGate) << int(SIMNET_ERR_MAX_STREAMS) << -13;
    QTest::newRow("log-in handle stale") << int(kGate) << int(SIMNET_ERR_INVALID_HANDLE) << -5;
    QTest::newRow("other SDK error") << int(kGate) << int(SIMNET_ERR_GENERAL) << -1;
}

void TestRealPlayMdl::openResults()
{
    QFETCH(int, device);
    QFETCH(int, failCode);
    QFETCH(int, result);
    QVERIFY(LogIn(kGate));
    if (failCode)
        QCOMPARE(m_sim.net0.failNext("Wbor_StartRealPlay", failCode), 0);
    CVideoPane &pane = NewPane();
    QCOMPARE(Open(device, 2, &pane).nParam2, result);
    QCOMPARE(LiveStreams(), 0LL);
    QVERIFY(PlayState(device, 2).state != 1);
    if (failCode) {
        // The session stays, closed, and the next open of the channel works.
        QCOMPARE(Live()->SessionCount(), 1);
        m_ui.Clear();
        QCOMPARE(Open(device, 2, &pane).nParam2, 0);
        QVERIFY(WaitForPicture(&pane, TagOf(device), 2, 0, nullptr));
        QCOMPARE(Close(device, 2, &pane), 0);
    }
}

void TestRealPlayMdl::sharingByWindowKind()
{
    QVERIFY(LogIn(kGate));
    CVideoPane &a = NewPane(), &b = NewPane(), &c = NewPane(), &d = NewPane(), &e = NewPane();
    QCOMPARE(Open(kGate, 0, &a, kLiveWindow, 1).nParam2, 0);
    QCOMPARE(Open(kGate, 0, &b, kLiveWindow, 2).nParam2, -14);
    QCOMPARE(Open(kGate, 0, &c, kAlarmWindow, 3).nParam2, 0);
    QCOMPARE(Open(kGate, 0, &d, kThirdWindow, 4).nParam2, 0);
    QCOMPARE(Open(kGate, 0, &e, kThirdWindow, 5).nParam2, 0);
    QCOMPARE(PlayState(kGate, 0).wndKindMask, 7);
    QCOMPARE(LiveStreams(), 1LL);
    QVERIFY(WaitForPicture(&c, "CAMA", 0, 0, nullptr));
    QVERIFY(WaitForPicture(&e, "CAMA", 0, 0, nullptr));
    QVERIFY(b.FrameImage().isNull());

    QCOMPARE(Close(kGate, 0, &a, kLiveWindow), 0);
    QCOMPARE(PlayState(kGate, 0).wndKindMask, 6);
    QCOMPARE(Close(kGate, 0, &c, kAlarmWindow), 0);
    QCOMPARE(PlayState(kGate, 0).wndKindMask, 4);
    QCOMPARE(Close(kGate, 0, &d, kThirdWindow), 0);
    QCOMPARE(PlayState(kGate, 0).state, 1);
    QCOMPARE(LiveStreams(), 1LL);
    QCOMPARE(Close(kGate, 0, &e, kThirdWindow), 0);
    QCOMPARE(PlayState(kGate, 0).state, 0);
    QCOMPARE(Live()->SessionCount(), 0);
}

void TestRealPlayMdl::closeByCameraAndDevice()
{
    QVERIFY(LogIn(kGate));
    QVERIFY(LogIn(kStore));
    QCOMPARE(Simple(CMD_CLOSE_DEVICE_VIDEOS, kGate), -1);  // no session at all
    QCOMPARE(Simple(CMD_CLOSE_VIDEO_BY_CAMERA, kGate, 1), -1);

    CVideoPane &a = NewPane(), &b = NewPane();
    QCOMPARE(Open(kGate, 1, &a).nParam2, 0);
    QCOMPARE(Simple(CMD_CLOSE_VIDEO_BY_CAMERA, kGate, 1), 0);
    QCOMPARE(LiveStreams(), 0LL);
    QCOMPARE(Live()->SessionCount(), 1);  // kept, closed, for the next open
    QCOMPARE(PlayState(kGate, 1).state, 0);
    m_ui.Clear();
    QCOMPARE(Open(kGate, 1, &a).nParam2, 0);
    QCOMPARE(Live()->SessionCount(), 1);
    QVERIFY(WaitForPicture(&a, "CAMA", 1, 0, nullptr));

    // Sessions of another device only: answered 0, nothing closed.
    QCOMPARE(Simple(CMD_CLOSE_DEVICE_VIDEOS, kStore), 0);
    QCOMPARE(LiveStreams(), 1LL);
    QCOMPARE(Open(kStore, 4, &b).nParam2, 0);
    QCOMPARE(LiveStreams(), 2LL);
    QCOMPARE(Simple(CMD_CLOSE_DEVICE_VIDEOS, kGate), 0);
    QCOMPARE(Live()->SessionCount(), 1);
    QCOMPARE(m_sim.net0.counter("LiveStreams"), 0LL);
    QCOMPARE(PlayState(kGate, 1).state, 0);
    QCOMPARE(Simple(CMD_CLOSE_DEVICE_VIDEOS, kStore), 0);
    QCOMPARE(Live()->SessionCount(), 0);
}

void TestRealPlayMdl::brokenStream_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("reported");  // 0: ignored
    QTest::newRow("status 3") << 3 << -1;
    QTest::newRow("status 1") << 1 << -1;
    QTest::newRow("status 0") << 0 << -2;
    QTest::newRow("status 8") << 8 << -2;
    QTest::newRow("status 7 ignored") << 7 << 0;
    QTest::newRow("status 9 ignored") << 9 << 0;
    QTest::newRow("negative ignored") << -1 << 0;
}

void TestRealPlayMdl::brokenStream()
{
    QFETCH(int, status);
    QFETCH(int, reported);
    QVERIFY(LogIn(kGate));
    CVideoPane &pane = NewPane();
    QCOMPARE(Open(kGate, 6, &pane).nParam2, 0);
    QCOMPARE(Simple(CMD_START_RECORD, kGate, 6), 0);
    QCOMPARE(m_sim.net0.breakStream("CAMA", 6, status), 1);

    if (reported) {
        const PROCESS_MSG m = WaitFor(CMD_VIDEO_STREAM_STATUS);
        QCOMPARE(m.nCommand, int(CMD_VIDEO_STREAM_STATUS));
        QCOMPARE(m.nDeviceId, int(kGate));
        QCOMPARE(m.nParam8, 6);
        QCOMPARE(m.nChannel, 1);
        QCOMPARE(m.nParam2, reported);
        QCOMPARE(m.nParam3, 0);
        // The report comes first; the session is closed right after it.
        QVERIFY(WaitUntil([&] { return LiveStreams() == 0 && PlayState(kGate, 6).state == 0; }));
        QCOMPARE(Live()->SessionCount(), 1);
        // The recording of the broken stream is closed and reported.
        const PROCESS_MSG done = WaitFor(CMD_RECORD_FILE_DONE);
        QCOMPARE(done.nParam2, int(RECORD_CLOSE_COMMAND));
        QVERIFY(QFileInfo::exists(QString::fromUtf8(done.szText2) + "/" + QString::fromUtf8(done.szText)));
        QCOMPARE(Close(kGate, 6, &pane), 0);
    } else {
        // The message reached the queue; a whole pass of the worker that
        // began after that has handled it.
        QVERIFY(WaitUntil([&] { return StreamMessages() >= 1; }));
        const int passes = Live()->StatusPasses();
        QVERIFY(WaitUntil([&] { return Live()->StatusPasses() >= passes + 2; }));
        Flush();
        QVERIFY(m_ui.OfCommand(CMD_VIDEO_STREAM_STATUS).isEmpty());
        QCOMPARE(LiveStreams(), 1LL);
        QCOMPARE(PlayState(kGate, 6).state, 1);
        QCOMPARE(Close(kGate, 6, &pane), 0);
    }
    QCOMPARE(Live()->SessionCount(), 0);
}

void TestRealPlayMdl::recordStartStop()
{
    QVERIFY(LogIn(kGate));
    QCOMPARE(Simple(CMD_START_RECORD, kGate, 3), -1);  // no session
    QCOMPARE(Simple(CMD_STOP_RECORD, kGate, 3), -1);
    CVideoPane &pane = NewPane();
    QCOMPARE(Open(kGate, 3, &pane).nParam2, 0);
    QVERIFY(!Live()->IsDiskWatchRunning());
    QCOMPARE(Simple(CMD_START_RECORD, kGate, 3), 0);
    QVERIFY(Live()->IsDiskWatchRunning());
    QVERIFY(CDataCenter::GetInstance()->IsChannelRecording(MakeChannelKey(kGate, 3)));
    QCOMPARE(Simple(CMD_START_RECORD, kGate, 3), -1);  // records already
    const QString folder = CDataCenter::GetInstance()->GetConfig().storage.strHandleRecordPath;
    const QString file = folder + "/00_Gate Recorder_4_20240105_093007.h264";
    QVERIFY(WaitUntil([&] { return QFileInfo(file).size() > 0; }));

    // The disk watch asks about the record folder itself.
    QVERIFY(WaitUntil([] { return !DiskAsked().isEmpty(); }));
    QCOMPARE(DiskAsked().first(), folder);

    SetNowSecs(42);
    m_ui.Clear();
    PROCESS_MSG stop;
    stop.nCommand = CMD_STOP_RECORD;
    stop.nDeviceId = kGate;
    stop.nChannel = 3;
    QCOMPARE(Request(stop), 0);
    const PROCESS_MSG done = WaitFor(CMD_RECORD_FILE_DONE);
    QCOMPARE(done.nDeviceId, int(kGate));
    QCOMPARE(done.nChannel, 3);
    QCOMPARE(done.nParam2, int(RECORD_CLOSE_COMMAND));
    QCOMPARE(done.nParam8, int(kBase.toSecsSinceEpoch()));
    QCOMPARE(done.nParam9, int(kBase.toSecsSinceEpoch() + 42));
    QCOMPARE(QString::fromUtf8(done.szText), QStringLiteral("00_Gate Recorder_4_20240105_093007.h264"));
    QCOMPARE(QString::fromUtf8(done.szText2), folder);
    // The response comes before the report.
    QCOMPARE(m_ui.messages.first().nKind, int(MSG_RESPONSE));
    QCOMPARE(Simple(CMD_STOP_RECORD, kGate, 3), -1);
    QCOMPARE(Close(kGate, 3, &pane), 0);
}

void TestRealPlayMdl::closingLastWindowStopsRecording()
{
    QVERIFY(LogIn(kStore));
    CVideoPane &a = NewPane(), &b = NewPane();
    QCOMPARE(Open(kStore, 2, &a, kLiveWindow).nParam2, 0);
    QCOMPARE(Open(kStore, 2, &b, kAlarmWindow).nParam2, 0);
    QCOMPARE(Simple(CMD_START_RECORD, kStore, 2, 1), 0);
    QCOMPARE(Close(kStore, 2, &a, kLiveWindow), 0);
    Flush();
    QVERIFY(m_ui.OfCommand(CMD_RECORD_FILE_DONE).isEmpty());  // one window left
    QCOMPARE(Close(kStore, 2, &b, kAlarmWindow), 0);
    const PROCESS_MSG done = WaitFor(CMD_RECORD_FILE_DONE);
    QCOMPARE(done.nParam2, int(RECORD_CLOSE_COMMAND));
    QCOMPARE(QString::fromUtf8(done.szText), QStringLiteral("03_Store NVR_3_20240105_093007.avi"));
    QCOMPARE(Live()->SessionCount(), 0);
    QCOMPARE(PlayState(kStore, 2).state, 0);
}

void TestRealPlayMdl::packRollover_data()
{
    QTest::addColumn<int>("minutes");     // setting
    QTest::addColumn<int>("rollAfter");   // seconds
    QTest::newRow("one minute") << 1 << 60;
    QTest::newRow("unset: 30 minutes") << 0 << 1800;
}

void TestRealPlayMdl::packRollover()
{
    QFETCH(int, minutes);
    QFETCH(int, rollAfter);
    CDataCenter::GetInstance()->GetConfig().storage.nHandlePackInterval = minutes;
    QVERIFY(LogIn(kGate));
    CVideoPane &pane = NewPane();
    QCOMPARE(Open(kGate, 4, &pane).nParam2, 0);
    QCOMPARE(Simple(CMD_START_RECORD, kGate, 4), 0);

    SetNowSecs(rollAfter - 1);
    // Two whole turns of the disk watch at that time.
    const int turns = Live()->DiskWatchTurns();
    QVERIFY(WaitUntil([&] { return Live()->DiskWatchTurns() >= turns + 2; }));
    Flush();
    QVERIFY(m_ui.OfCommand(CMD_RECORD_FILE_DONE).isEmpty());

    SetNowSecs(rollAfter);
    const PROCESS_MSG done = WaitFor(CMD_RECORD_FILE_DONE);
    QCOMPARE(done.nParam2, int(RECORD_CLOSE_PACK));
    QCOMPARE(done.nParam8, int(kBase.toSecsSinceEpoch()));
    QCOMPARE(done.nParam9, int(kBase.toSecsSinceEpoch() + rollAfter));
    QCOMPARE(QString::fromUtf8(done.szText), QStringLiteral("00_Gate Recorder_5_20240105_093007.h264"));

    // A new file goes on at once: the turn that rolled over starts it after
    // its report, and has ended once the next turn is counted.
    const int rolled = Live()->DiskWatchTurns();
    QVERIFY(WaitUntil([&] { return Live()->DiskWatchTurns() > rolled; }));
    m_ui.Clear();
    SetNowSecs(rollAfter + 5);
    QCOMPARE(Simple(CMD_STOP_RECORD, kGate, 4), 0);
    const PROCESS_MSG next = WaitFor(CMD_RECORD_FILE_DONE);
    QCOMPARE(next.nParam2, int(RECORD_CLOSE_COMMAND));
    QCOMPARE(next.nParam8, int(kBase.toSecsSinceEpoch() + rollAfter));
    QCOMPARE(QString::fromUtf8(next.szText),
             QStringLiteral("00_Gate Recorder_5_") + kBase.addSecs(rollAfter).toString("yyyyMMdd_hhmmss") + ".h264");
    QCOMPARE(Close(kGate, 4, &pane), 0);
}

void TestRealPlayMdl::diskWatch_data()
{
    QTest::addColumn<quint64>("freeMiB");
    QTest::addColumn<bool>("queryOk");
    QTest::addColumn<bool>("cover");
    QTest::addColumn<int>("outcome");  // 0 nothing, 1 recordings stopped, 2 space-low reports
    QTest::newRow("1 MB, no overwrite") << quint64(1) << true << false << 1;
    QTest::newRow("0 MB, no overwrite") << quint64(0) << true << false << 1;
    QTest::newRow("2 MB") << quint64(2) << true << false << 0;
    QTest::newRow("1 MB, overwrite") << quint64(1) << true << true << 2;
    QTest::newRow("query fails") << quint64(0) << false << false << 0;
}

void TestRealPlayMdl::diskWatch()
{
    QFETCH(quint64, freeMiB);
    QFETCH(bool, queryOk);
    QFETCH(bool, cover);
    QFETCH(int, outcome);
    CDataCenter::GetInstance()->GetConfig().storage.bCover = cover;
    QVERIFY(LogIn(kGate));
    QVERIFY(LogIn(kStore));
    CVideoPane &a = NewPane(), &b = NewPane();
    QCOMPARE(Open(kGate, 8, &a).nParam2, 0);
    QCOMPARE(Open(kStore, 8, &b).nParam2, 0);
    QCOMPARE(Simple(CMD_START_RECORD, kGate, 8), 0);
    QCOMPARE(Simple(CMD_START_RECORD, kStore, 8), 0);
    SetDisk(freeMiB, queryOk);

    if (outcome == 1) {
        QVERIFY(WaitUntil([&] { return m_ui.OfCommand(CMD_RECORD_FILE_DONE).size() == 2; }));
        for (const PROCESS_MSG &m : m_ui.OfCommand(CMD_RECORD_FILE_DONE))
            QCOMPARE(m.nParam2, int(RECORD_CLOSE_DISK_FULL));
        QVERIFY(WaitUntil([&] { return !Live()->IsDiskWatchRunning(); }));
        QCOMPARE(Simple(CMD_STOP_RECORD, kGate, 8), -1);  // not recording any more
        // The next recording starts the watch again.
        SetDisk(100000);
        QCOMPARE(Simple(CMD_START_RECORD, kGate, 8), 0);
        QVERIFY(Live()->IsDiskWatchRunning());
    } else if (outcome == 2) {
        QVERIFY(WaitUntil([&] { return m_ui.OfCommand(CMD_DISK_SPACE_LOW).size() >= 3; }));
        QVERIFY(m_ui.OfCommand(CMD_RECORD_FILE_DONE).isEmpty());
        QVERIFY(Live()->IsDiskWatchRunning());
    } else {
        QVERIFY(WaitUntil([&] { return DiskAsked().size() >= 3; }));
        Flush();
        QVERIFY(m_ui.OfCommand(CMD_RECORD_FILE_DONE).isEmpty());
        QVERIFY(m_ui.OfCommand(CMD_DISK_SPACE_LOW).isEmpty());
    }
    QCOMPARE(Close(kGate, 8, &a), 0);
    QCOMPARE(Close(kStore, 8, &b), 0);
}

void TestRealPlayMdl::volumeAndColour()
{
    QVERIFY(LogIn(kGate));
    PROCESS_MSG askVolume;
    askVolume.nCommand = CMD_GET_VOLUME;
    askVolume.nDeviceId = kGate;
    askVolume.nChannel = 9;
    Notify(askVolume);
    PROCESS_MSG volume = WaitFor(CMD_VOLUME_VALUE);
    QCOMPARE(volume.nParam2, 0);
    PROCESS_MSG get;
    get.nCommand = CMD_GET_COLOR;
    get.nDeviceId = kGate;
    get.nChannel = 9;
    Notify(get);
    PROCESS_MSG colour = WaitFor(CMD_COLOR_VALUE);
    QCOMPARE(QList<int>({colour.nParam2, colour.nParam3, colour.nParam4, colour.nParam8}),
             QList<int>({64, 64, 64, 64}));

    CVideoPane &pane = NewPane();
    QCOMPARE(Open(kGate, 9, &pane).nParam2, 0);
    for (int level : {5, 0, 10}) {
        m_ui.Clear();
        PROCESS_MSG set;
        set.nCommand = CMD_SET_VOLUME;
        set.nDeviceId = kGate;
        set.nChannel = 9;
        set.nParam2 = level;
        Notify(set);
        PROCESS_MSG ask;
        ask.nCommand = CMD_GET_VOLUME;
        ask.nDeviceId = kGate;
        ask.nChannel = 9;
        Notify(ask);
        volume = WaitFor(CMD_VOLUME_VALUE);
        QCOMPARE(volume.nParam2, level);
        QCOMPARE(volume.nDeviceId, int(kGate));
        QCOMPARE(volume.nChannel, 9);
    }

    m_ui.Clear();
    PROCESS_MSG set;
    set.nCommand = CMD_SET_COLOR;
    set.nDeviceId = kGate;
    set.nChannel = 9;
    set.nParam2 = 11;
    set.nParam3 = 22;
    set.nContextId = 33;
    set.nSeq = 44;
    Notify(set);
    Notify(get);
    colour = WaitFor(CMD_COLOR_VALUE);
    QCOMPARE(QList<int>({colour.nParam2, colour.nParam3, colour.nParam4, colour.nParam8}),
             QList<int>({11, 22, 33, 44}));
    QCOMPARE(Close(kGate, 9, &pane), 0);
}

void TestRealPlayMdl::snapshots()
{
    QVERIFY(LogIn(kGate));
    const QString pictures = CDataCenter::GetInstance()->GetConfig().storage.strPicturePath;
    PROCESS_MSG capture;
    capture.nCommand = CMD_CAPTURE_PICTURE;
    capture.nChannel = 10;
    capture.nParam2 = CAPTURE_SOURCE_USER;
    capture.nParam3 = 1;   // the asking window's kind (live) and number: echoed back
    capture.nParam9 = 21;

    // Not logged in: nothing at all.
    capture.nDeviceId = kYard;
    Notify(capture);
    Flush();
    QVERIFY(m_ui.OfCommand(CMD_CAPTURE_RESULT).isEmpty());

    // No session: a failure without a path.
    capture.nDeviceId = kGate;
    Notify(capture);
    PROCESS_MSG result = WaitFor(CMD_CAPTURE_RESULT);
    QCOMPARE(result.nResult, -1);
    QCOMPARE(QByteArray(result.szText), QByteArray());
    QCOMPARE(result.nParam8, 0);
    QCOMPARE(CaptureResultMsg::From(result).windowIndex, 21);

    CVideoPane &pane = NewPane();
    QCOMPARE(Open(kGate, 10, &pane).nParam2, 0);
    QVERIFY(WaitForPicture(&pane, "CAMA", 10, 0, nullptr));
    m_ui.Clear();
    SetNowSecs(3);
    Notify(capture);
    result = WaitFor(CMD_CAPTURE_RESULT);
    QCOMPARE(result.nResult, 0);
    QCOMPARE(result.nDeviceId, int(kGate));
    QCOMPARE(result.nChannel, 10);
    QCOMPARE(result.nParam2, int(CAPTURE_SOURCE_USER));
    QCOMPARE(result.nParam8, int(kBase.toSecsSinceEpoch() + 3));
    const QString path = pictures + "/[RealCapture][Gate Recorder_11]20240105_093010.jpg";
    QCOMPARE(QString::fromUtf8(result.szText), path);
    QVERIFY(QFileInfo(path).size() > 0);
    QCOMPARE(CaptureResultMsg::From(result).windowKind, 1);
    QCOMPARE(CaptureResultMsg::From(result).windowIndex, 21);

    // An alarm snapshot asked for with the open.
    QCOMPARE(Close(kGate, 10, &pane), 0);
    m_ui.Clear();
    PROCESS_MSG open;
    open.nCommand = CMD_OPEN_VIDEO;
    open.nDeviceId = kGate;
    open.nChannel = 10;
    open.nParam2 = kStreamSub;
    open.nParam3 = kAlarmWindow;
    open.nParam4 = 12;  // motion
    open.nParam5 = reinterpret_cast<intptr_t>(&pane);
    open.nParam8 = 1;
    open.nParam9 = 6;      // the alarm pane
    Notify(open);
    QCOMPARE(WaitFor(CMD_VIDEO_OPEN_RESULT).nParam2, 0);
    result = WaitFor(CMD_CAPTURE_RESULT);
    QCOMPARE(result.nParam2, 12);
    QCOMPARE(CaptureResultMsg::From(result).windowKind, int(kAlarmWindow));
    QCOMPARE(CaptureResultMsg::From(result).windowIndex, 6);
    QCOMPARE(QString::fromUtf8(result.szText),
             pictures + "/" + MakeCaptureFileName("Gate Recorder", "", 10, 12, 0, TestNow()));
    QCOMPARE(Close(kGate, 10, &pane, kAlarmWindow), 0);
}

void TestRealPlayMdl::exchangeWindows()
{
    QVERIFY(LogIn(kGate));
    QVERIFY(LogIn(kHall));
    CVideoPane &a = NewPane(), &b = NewPane();
    QCOMPARE(Open(kGate, 11, &a).nParam2, 0);
    QCOMPARE(Open(kHall, 12, &b).nParam2, 0);
    QVERIFY(WaitForPicture(&a, "CAMA", 11, 0, nullptr));
    QVERIFY(WaitForPicture(&b, "NVRB", 12, 0, nullptr));
    PROCESS_MSG swap;
    swap.nCommand = CMD_EXCHANGE_VIDEO_WND;
    swap.nChannel = kGate;
    swap.nParam3 = 11;
    swap.nParam2 = kHall;
    swap.nParam4 = 12;
    swap.nParam5 = reinterpret_cast<intptr_t>(&a);
    swap.nParam6 = reinterpret_cast<intptr_t>(&b);
    QCOMPARE(Request(swap), 0);
    QVERIFY(WaitForPicture(&a, "NVRB", 12, 0, nullptr));
    QVERIFY(WaitForPicture(&b, "CAMA", 11, 0, nullptr));
    QCOMPARE(Close(kGate, 11, &b), 0);
    QCOMPARE(Close(kHall, 12, &a), 0);
}

void TestRealPlayMdl::deviceOffline()
{
    QVERIFY(LogIn(kGate));
    QVERIFY(LogIn(kStore));
    CVideoPane &a = NewPane(), &b = NewPane(), &c = NewPane();
    QCOMPARE(Open(kGate, 13, &a).nParam2, 0);
    QCOMPARE(Open(kGate, 14, &b).nParam2, 0);
    QCOMPARE(Open(kStore, 13, &c).nParam2, 0);
    QCOMPARE(Simple(CMD_START_RECORD, kGate, 14), 0);

    PROCESS_MSG offline;
    offline.nCommand = CMD_DEVICE_OFFLINE;
    offline.nDeviceId = kGate;
    Notify(offline);
    const PROCESS_MSG done = WaitFor(CMD_RECORD_FILE_DONE);
    QCOMPARE(done.nParam2, int(RECORD_CLOSE_OFFLINE));
    QCOMPARE(done.nChannel, 14);
    QVERIFY(WaitUntil([&] { return Live()->SessionCount() == 1; }));
    QCOMPARE(m_sim.net0.counter("LiveStreams"), 0LL);
    QCOMPARE(m_sim.net3.counter("LiveStreams"), 1LL);
    QCOMPARE(PlayState(kGate, 13).state, 1);  // left for the UI
    QCOMPARE(Close(kStore, 13, &c), 0);
}

bool TestRealPlayMdl::OpenSixtyFour(std::vector<CVideoPane *> *panes)
{
    const int devices[] = {kGate, kYard, kStore, kHall};
    for (int d : devices)
        if (!LogIn(d))
            return false;
    for (int i = 0; i < 64; ++i) {
        panes->push_back(&NewPane());
        SendOpen(devices[i / 16], i % 16, panes->back(), i);
    }
    if (!WaitUntil([&] { return m_ui.OfCommand(CMD_VIDEO_OPEN_RESULT).size() == 64; }, 60000))
        return false;
    for (const PROCESS_MSG &m : m_ui.OfCommand(CMD_VIDEO_OPEN_RESULT))
        if (VideoOpenResultMsg::From(m).result != 0)
            return false;
    return true;
}

qint64 TestRealPlayMdl::AdvanceUntil(CManualClock &clock, const std::function<int()> &counter, int from,
                                     qint64 limitMs)
{
    const qint64 step = std::max<qint64>(limitMs / 20, 10);
    qint64 moved = 0;
    for (; moved < limitMs; moved += step) {
        if (WaitUntil([&] { return counter() > from; }, 20))
            return moved;
        clock.AdvanceMs(std::min(step, limitMs - moved));
    }
    // The clock has moved by the whole limit: the worker's turn is due, and
    // a busy machine may only be slow to run it.
    return WaitUntil([&] { return counter() > from; }) ? limitMs : -1;
}

void TestRealPlayMdl::sixtyFourChannels()
{
    const int devices[] = {kGate, kYard, kStore, kHall};
    std::vector<CVideoPane *> panes;
    QVERIFY(OpenSixtyFour(&panes));
    QCOMPARE(LiveStreams(), 64LL);
    QCOMPARE(Live()->SessionCount(), 64);
    int port = -1;
    QCOMPARE(CDecodeChannelPool::Instance()->GetFreeLivePort(&port), -1);

    for (int i = 0; i < 64; ++i)
        QVERIFY2(WaitForPicture(panes[i], TagOf(devices[i / 16]), i % 16, 0, nullptr, 60000),
                 qPrintable(QString::number(i)));

    for (int i = 0; i < 64; ++i)
        QCOMPARE(Close(devices[i / 16], i % 16, panes[i]), 0);
    QCOMPARE(LiveStreams(), 0LL);
    QCOMPARE(Live()->SessionCount(), 0);
    QCOMPARE(CDecodeChannelPool::Instance()->GetFreeLivePort(&port), 0);
    QCOMPARE(port, 0);
}

void TestRealPlayMdl::everyBrokenStreamReportedInOnePass()
{
    const int devices[] = {kGate, kYard, kStore, kHall};
    auto clock = std::make_shared<CManualClock>(kBase.toMSecsSinceEpoch());
    Live()->SetClock(clock);
    const int interval = CRealPlayMdl::kDefaultStatusIntervalMs;
    Live()->SetWorkerIntervals(CRealPlayMdl::kDefaultDiskWatchIntervalMs, interval);
    std::vector<CVideoPane *> panes;
    QVERIFY(OpenSixtyFour(&panes));

    // Every stream of every device breaks at once.
    const long long before = StreamMessages();
    QElapsedTimer wall;
    wall.start();
    for (int d : devices)
        QCOMPARE(m_sim.net0.breakStream(TagOf(d), -1, 3) + m_sim.net3.breakStream(TagOf(d), -1, 3), 15);
    QVERIFY(WaitUntil([&] { return StreamMessages() == before + 64; }));

    // Within one interval (1 s) of the worker's clock from the break, every
    // broken stream is reported. The clock moves in steps so that a report
    // due earlier shows at the step it is due; at the bound the wait is
    // long, so a loaded machine slows the test but does not fail it.
    const auto allReported = [&] { return m_ui.OfCommand(CMD_VIDEO_STREAM_STATUS).size() == 64; };
    const qint64 step = interval / 20;
    qint64 moved = 0;
    while (!WaitUntil(allReported, moved < interval ? 20 : 10000) && moved < interval) {
        clock->AdvanceMs(step);
        moved += step;
    }
    QVERIFY2(allReported(), qPrintable(QStringLiteral("%1 of 64 reported").arg(
                                           m_ui.OfCommand(CMD_VIDEO_STREAM_STATUS).size())));
    QVERIFY(moved <= interval);
    qInfo("64 broken streams reported %lld ms after the break on the worker's clock (%lld ms wall, clock steps included)",
          static_cast<long long>(moved), static_cast<long long>(wall.elapsed()));
    QSet<QPair<int, int>> reported;
    for (const PROCESS_MSG &m : m_ui.OfCommand(CMD_VIDEO_STREAM_STATUS)) {
        const StreamStatusMsg status = StreamStatusMsg::From(m);
        QCOMPARE(status.result, -1);
        reported.insert(qMakePair(status.deviceId, status.channel));
    }
    QCOMPARE(reported.size(), 64);
    // The sessions are closed after the reports.
    QVERIFY(WaitUntil([&] { return LiveStreams() == 0; }));

    for (int i = 0; i < 64; ++i)
        QCOMPARE(Close(devices[i / 16], i % 16, panes[i]), 0);
    QCOMPARE(Live()->SessionCount(), 0);
}

void TestRealPlayMdl::brokenStreamsOpenAgainAtOnce()
{
    const int devices[] = {kGate, kYard, kStore, kHall};
    std::vector<CVideoPane *> panes;
    QVERIFY(OpenSixtyFour(&panes));
    // Closing a stream takes the device a while: the stream-status worker's
    // closes, one after the other, are still to come when the windows open
    // again.
    QCOMPARE(m_sim.net0.setLatency("Wbor_StopRealPlay", 50), 0);
    QCOMPARE(m_sim.net3.setLatency("Wbor_StopRealPlay", 50), 0);

    // Every stream breaks at once; each window is told, as the live front's
    // windows are, and opens its channel again at once, as the reconnect or
    // the operator does.
    m_ui.Clear();
    for (int d : devices)  // 16 streams; the other vendor's library knows no such device (-1)
        QCOMPARE(m_sim.net0.breakStream(TagOf(d), -1, 3) + m_sim.net3.breakStream(TagOf(d), -1, 3), 15);
    QVERIFY(WaitUntil([&] { return m_ui.OfCommand(CMD_VIDEO_STREAM_STATUS).size() == 64; }));
    for (int i = 0; i < 64; ++i) {
        panes[i]->SetFrameImage(QImage());  // the front empties a window it resets
        SendOpen(devices[i / 16], i % 16, panes[i], i);
    }

    // Every window gets its stream back: no open is refused as "opened".
    QVERIFY(WaitUntil([&] { return m_ui.OfCommand(CMD_VIDEO_OPEN_RESULT).size() == 64; }, 60000));
    QStringList refused;
    for (const PROCESS_MSG &r : m_ui.OfCommand(CMD_VIDEO_OPEN_RESULT)) {
        const VideoOpenResultMsg result = VideoOpenResultMsg::From(r);
        if (result.result != 0)
            refused << QStringLiteral("%1:%2 -> %3").arg(result.deviceId).arg(result.channel).arg(result.result);
    }
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1String(", "))));
    QVERIFY(WaitUntil([&] { return LiveStreams() == 64; }, 60000));
    for (int i = 0; i < 64; ++i)
        QVERIFY2(WaitForPicture(panes[i], TagOf(devices[i / 16]), i % 16, 0, nullptr, 60000),
                 qPrintable(QString::number(i)));
    // The worker's closes that come after the opens leave the new streams.
    const int passes = Live()->StatusPasses();
    QVERIFY(WaitUntil([&] { return Live()->StatusPasses() >= passes + 2; }));
    QCOMPARE(LiveStreams(), 64LL);

    QCOMPARE(m_sim.net0.setLatency("Wbor_StopRealPlay", 0), 0);
    QCOMPARE(m_sim.net3.setLatency("Wbor_StopRealPlay", 0), 0);
    for (int i = 0; i < 64; ++i)
        QCOMPARE(Close(devices[i / 16], i % 16, panes[i]), 0);
    QCOMPARE(Live()->SessionCount(), 0);
}

void TestRealPlayMdl::stalledDeviceBlocksNoOtherOpen()
{
    for (int d : {kGate, kYard, kStore, kHall})
        QVERIFY(LogIn(d));
    auto clock = std::make_shared<CManualClock>(kBase.toMSecsSinceEpoch());
    Live()->SetClock(clock);
    const int interval = CRealPlayMdl::kDefaultDiskWatchIntervalMs;
    Live()->SetWorkerIntervals(interval, CRealPlayMdl::kDefaultStatusIntervalMs);

    // A recording keeps the disk watch running.
    CVideoPane &recorded = NewPane();
    QCOMPARE(Open(kYard, 15, &recorded).nParam2, 0);
    QCOMPARE(Simple(CMD_START_RECORD, kYard, 15), 0);

    // The gate's stream start waits until the test lets it go.
    QCOMPARE(m_sim.net0.holdStart("CAMA", 1), 0);
    CVideoPane &stalled = NewPane();
    SendOpen(kGate, 0, &stalled, 99);
    QVERIFY(WaitUntil([&] { return m_sim.net0.counter("HeldStreamStarts") == 1; }));

    // Sixteen windows on the other devices open and show pictures meanwhile.
    struct Window { int device; int channel; CVideoPane *pane; };
    std::vector<Window> windows;
    for (int i = 0; i < 16; ++i) {
        const int device = i < 6 ? kYard : i < 11 ? kStore : kHall;
        windows.push_back({device, i, &NewPane()});
        SendOpen(device, i, windows.back().pane, i);
    }
    for (const Window &w : windows)
        QVERIFY2(WaitForPicture(w.pane, TagOf(w.device), w.channel, 0, nullptr),
                 qPrintable(QString::number(w.channel)));
    QCOMPARE(m_sim.net0.counter("HeldStreamStarts"), 1LL);
    for (const PROCESS_MSG &r : m_ui.OfCommand(CMD_VIDEO_OPEN_RESULT))
        QVERIFY(VideoOpenResultMsg::From(r).deviceId != kGate);

    // The disk watch keeps its pace: a turn per interval of its clock.
    for (int turn = 0; turn < 3; ++turn) {
        const qint64 moved = AdvanceUntil(*clock, [&] { return Live()->DiskWatchTurns(); },
                                          Live()->DiskWatchTurns(), interval);
        QVERIFY2(moved >= 0 && moved <= interval, qPrintable(QString::number(moved)));
    }

    // The stalled window is closed while its open still waits: the close
    // runs after the open and wins; nothing of the stream stays.
    const long long gateBefore = m_sim.net0.counter("LiveStreams");
    const unsigned closeSeq = SendClose(kGate, 0, &stalled);
    // The device answers only once the module has queued the close behind
    // the open: released earlier, the late open would clean up after itself
    // first and the close would find no channel (answered -1).
    Flush();
    QCOMPARE(m_sim.net0.holdStart("CAMA", 0), 0);
    QVERIFY(AnsweredWithZero(closeSeq));
    const PROCESS_MSG stalledResult = WaitFor(CMD_VIDEO_OPEN_RESULT, [](const PROCESS_MSG &r) {
        return r.nDeviceId == kGate;
    });
    QCOMPARE(stalledResult.nParam4, 99);
    QCOMPARE(m_sim.net0.counter("LiveStreams"), gateBefore);
    QCOMPARE(PlayState(kGate, 0).state, 0);
    QCOMPARE(Live()->SessionCount(), 17);

    for (const Window &w : windows)
        QCOMPARE(Close(w.device, w.channel, w.pane), 0);
    QCOMPARE(Close(kYard, 15, &recorded), 0);
    QCOMPARE(Live()->SessionCount(), 0);
}

void TestRealPlayMdl::heldOpenFailsAtItsBoundedWait()
{
    QVERIFY(LogIn(kGate));
    auto clock = std::make_shared<CManualClock>(kBase.toMSecsSinceEpoch());
    Live()->SetClock(clock);
    const int interval = 500;
    Live()->SetWorkerIntervals(CRealPlayMdl::kDefaultDiskWatchIntervalMs, interval);
    const int waitMs = CRealPlayMdl::kDefaultOpenWaitSecs * 1000;

    QCOMPARE(m_sim.net0.holdStart("CAMA", 1), 0);
    const long long before = LiveStreams();
    CVideoPane &pane = NewPane();
    SendOpen(kGate, 3, &pane, 7);
    QVERIFY(WaitUntil([&] { return m_sim.net0.counter("HeldStreamStarts") == 1; }));
    auto gateResults = [&] {
        return m_ui.Find([](const PROCESS_MSG &r) {
                   return r.nCommand == CMD_VIDEO_OPEN_RESULT && r.nDeviceId == kGate;
               }).size();
    };

    // Passes of the worker up to just before the bound answer nothing.
    qint64 moved = 0;
    while (moved + interval < waitMs) {
        const int passes = Live()->StatusPasses();
        const qint64 step = AdvanceUntil(*clock, [&] { return Live()->StatusPasses(); }, passes, 2 * interval);
        QVERIFY(step >= 0);
        moved += step;
        if (moved + interval < waitMs)
            QCOMPARE(gateResults(), 0);
    }
    // At the bound the window is told that the open failed.
    QVERIFY(AdvanceUntil(*clock, [&] { return int(gateResults()); }, 0, 4 * interval) >= 0);
    const VideoOpenResultMsg failed = VideoOpenResultMsg::From(WaitFor(CMD_VIDEO_OPEN_RESULT));
    QCOMPARE(failed.result, int(VIDEO_OPEN_FAILED));
    QCOMPARE(failed.windowIndex, 7);

    // The device answers late: what it opened is closed, and the window gets
    // no second answer (it asks again on its own).
    QCOMPARE(m_sim.net0.holdStart("CAMA", 0), 0);
    QVERIFY(WaitUntil([&] { return LiveStreams() == before && PlayState(kGate, 3).state == 0; }));
    QVERIFY(WaitUntil([&] { return Live()->SessionCount() == 0; }));
    QCOMPARE(int(gateResults()), 1);

    // It asks again and the open succeeds.
    CVideoPane &again = NewPane();
    QCOMPARE(Open(kGate, 3, &again).nParam2, 0);
    QCOMPARE(Close(kGate, 3, &again), 0);
}

void TestRealPlayMdl::heldStopBlocksNoOtherOpen()
{
    // The gate stops no stream until the test lets it: closing the last
    // window of a gate channel waits for the device, and every other window
    // is served meanwhile.
    QVERIFY(LogIn(kGate));
    QVERIFY(LogIn(kYard));
    HoldGuard holds{m_sim.net0, "CAMA"};
    CVideoPane &closing = NewPane(), &yard = NewPane(), &gate = NewPane();
    QCOMPARE(Open(kGate, 2, &closing).nParam2, 0);
    QCOMPARE(m_sim.net0.holdStop("CAMA", 1), 0);
    const unsigned closeSeq = SendClose(kGate, 2, &closing);
    QVERIFY(WaitUntil([&] { return m_sim.net0.counter("HeldStreamStops") == 1; }));

    for (const PROCESS_MSG &r : {Open(kYard, 3, &yard, kLiveWindow, 1), Open(kGate, 4, &gate, kLiveWindow, 2)}) {
        QCOMPARE(r.nCommand, int(CMD_VIDEO_OPEN_RESULT));
        QCOMPARE(r.nParam2, 0);
    }
    QVERIFY(WaitForPicture(&yard, "CAMB", 3, 0, nullptr));
    QVERIFY(WaitForPicture(&gate, "CAMA", 4, 0, nullptr));
    QCOMPARE(Simple(CMD_START_RECORD, kYard, 3), 0);
    QCOMPARE(Simple(CMD_STOP_RECORD, kYard, 3), 0);
    QVERIFY(m_ui.Find([closeSeq](const PROCESS_MSG &r) { return r.nSeq == closeSeq; }).isEmpty());

    // The device stops the stream: the close is answered.
    QCOMPARE(m_sim.net0.holdStop("CAMA", 0), 0);
    QVERIFY(AnsweredWithZero(closeSeq));
    QCOMPARE(PlayState(kGate, 2).state, 0);
    QCOMPARE(Close(kGate, 4, &gate), 0);
    QCOMPARE(Close(kYard, 3, &yard), 0);
    QCOMPARE(Live()->SessionCount(), 0);
}

void TestRealPlayMdl::brokenMarkEndsWithItsStream()
{
    // A channel whose stream breaks while its last window is being closed,
    // with an open queued behind that close: the open gets a stream with the
    // same handle number as the broken one, and that stream is healthy.
    QVERIFY(LogIn(kGate));
    auto clock = std::make_shared<CManualClock>(kBase.toMSecsSinceEpoch());
    Live()->SetClock(clock);
    Live()->SetWorkerIntervals(CRealPlayMdl::kDefaultDiskWatchIntervalMs, 1);
    HoldGuard holds{m_sim.net0, "CAMA"};
    const int channel = 5;
    CVideoPane &first = NewPane(), &second = NewPane(), &third = NewPane();
    auto result = [&](int windowIndex) {
        return WaitFor(CMD_VIDEO_OPEN_RESULT, [=](const PROCESS_MSG &r) { return r.nParam4 == windowIndex; });
    };

    // The first window's open waits for the device; its close and a second
    // window's open queue behind it.
    QCOMPARE(m_sim.net0.holdStart("CAMA", 1), 0);
    SendOpen(kGate, channel, &first, 1);
    QVERIFY(WaitUntil([&] { return m_sim.net0.counter("HeldStreamStarts") == 1; }));
    const unsigned closeSeq = SendClose(kGate, channel, &first);
    SendOpen(kGate, channel, &second, 2);
    Flush();

    // The first open succeeds; the close of its window waits for the device
    // to stop the stream, which breaks meanwhile and is reported.
    QCOMPARE(m_sim.net0.holdStop("CAMA", 1), 0);
    QCOMPARE(m_sim.net0.holdStart("CAMA", 0), 0);
    QCOMPARE(result(1).nParam2, 0);
    QVERIFY(WaitUntil([&] { return m_sim.net0.counter("HeldStreamStops") == 1; }));
    const int brokenHandle = m_sim.net0.lastStreamHandle("CAMA", channel);
    QVERIFY(brokenHandle > 0);
    const long long messages = StreamMessages();
    QCOMPARE(m_sim.net0.breakStream("CAMA", channel, 3), 1);
    QVERIFY(WaitUntil([&] { return StreamMessages() == messages + 1; }));
    const int passes = Live()->StatusPasses();
    QVERIFY(AdvanceUntil(*clock, [&] { return int(m_ui.OfCommand(CMD_VIDEO_STREAM_STATUS).size()); }, 0, 1000)
            >= 0);

    // The device stops the broken stream and hands its number to the next
    // stream it starts: the second window's.
    QCOMPARE(m_sim.net0.setNextHandle(brokenHandle), 0);
    const long long starts = m_sim.net0.counter("Wbor_StartRealPlay");
    QCOMPARE(m_sim.net0.holdStop("CAMA", 0), 0);
    QVERIFY(AnsweredWithZero(closeSeq));
    QCOMPARE(result(2).nParam2, 0);
    QCOMPARE(m_sim.net0.lastStreamHandle("CAMA", channel), brokenHandle);
    QCOMPARE(m_sim.net0.counter("Wbor_StartRealPlay"), starts + 1);
    // The stream-status worker has finished the pass that reported the
    // break, and what it left for the channel has run before this record
    // start (it is queued behind it).
    QVERIFY(WaitUntil([&] { return Live()->StatusPasses() > passes; }));
    QCOMPARE(Simple(CMD_START_RECORD, kGate, channel), 0);

    // A third window shares the stream: it is not taken for the broken one.
    SendOpen(kGate, channel, &third, 3, kThirdWindow);
    QCOMPARE(result(3).nParam2, 0);
    Flush();
    QCOMPARE(m_sim.net0.counter("Wbor_StartRealPlay"), starts + 1);
    QCOMPARE(m_sim.net0.counter("LiveStreams"), 1LL);
    QCOMPARE(PlayState(kGate, channel).state, 1);
    QVERIFY(m_ui.OfCommand(CMD_RECORD_FILE_DONE).isEmpty());
    unsigned frame = 0;
    QVERIFY(WaitForPicture(&second, "CAMA", channel, 0, &frame));
    QVERIFY(WaitForPicture(&third, "CAMA", channel, frame, nullptr));
    QCOMPARE(m_ui.OfCommand(CMD_VIDEO_STREAM_STATUS).size(), 1);

    QCOMPARE(Close(kGate, channel, &third, kThirdWindow), 0);
    QCOMPARE(Close(kGate, channel, &second), 0);
    const PROCESS_MSG done = WaitFor(CMD_RECORD_FILE_DONE);
    QCOMPARE(done.nParam2, int(RECORD_CLOSE_COMMAND));
    QCOMPARE(Live()->SessionCount(), 0);
}

void TestRealPlayMdl::brokenStreamReportedOnceWhileItsCloseWaits()
{
    // The SDK goes on reporting a broken stream while the device holds the
    // stop of the stream's close: the window is told once, and one close
    // stops the stream when the device lets it.
    QVERIFY(LogIn(kGate));
    auto clock = std::make_shared<CManualClock>(kBase.toMSecsSinceEpoch());
    Live()->SetClock(clock);
    // One pass of the stream-status worker for every move of the clock.
    Live()->SetWorkerIntervals(CRealPlayMdl::kDefaultDiskWatchIntervalMs, 1);
    HoldGuard holds{m_sim.net0, "CAMA"};
    const int channel = 9;
    CVideoPane &pane = NewPane();
    QCOMPARE(Open(kGate, channel, &pane).nParam2, 0);
    QCOMPARE(m_sim.net0.holdStop("CAMA", 1), 0);
    const long long stops = m_sim.net0.counter("Wbor_StopRealPlay");

    for (int round = 0; round < 3; ++round) {
        const long long messages = StreamMessages();
        QCOMPARE(m_sim.net0.breakStream("CAMA", channel, 3), 1);
        QVERIFY(WaitUntil([&] { return StreamMessages() == messages + 1; }));
        // A whole pass that began after the message has handled it.
        QVERIFY(WaitUntil([&] { return clock->Waiting() == 1; }));
        const int passes = Live()->StatusPasses();
        clock->AdvanceMs(1);
        QVERIFY2(WaitUntil([&] { return Live()->StatusPasses() > passes; }),
                 qPrintable(QStringLiteral("round %1: no pass").arg(round)));
        QVERIFY(WaitUntil([&] { return m_sim.net0.counter("HeldStreamStops") == 1; }));
    }
    Flush();
    QCOMPARE(m_ui.OfCommand(CMD_VIDEO_STREAM_STATUS).size(), 1);
    QCOMPARE(LiveStreams(), 1LL);

    // The device stops the stream.
    QCOMPARE(m_sim.net0.holdStop("CAMA", 0), 0);
    QVERIFY(WaitUntil([&] { return LiveStreams() == 0 && PlayState(kGate, channel).state == 0; }));
    QCOMPARE(Close(kGate, channel, &pane), 0);
    QCOMPARE(m_sim.net0.counter("Wbor_StopRealPlay"), stops + 1);
    QCOMPARE(m_ui.OfCommand(CMD_VIDEO_STREAM_STATUS).size(), 1);
    QCOMPARE(Live()->SessionCount(), 0);
}

void TestRealPlayMdl::heldDeviceAnswersEveryReopenInTime_data()
{
    QTest::addColumn<bool>("stopsHeld");
    // The device starts no stream; its broken streams stop at once, after a
    // short while each.
    QTest::newRow("starts held") << false;
    // The device answers nothing, neither the stops of its broken streams
    // nor the starts.
    QTest::newRow("starts and stops held") << true;
}

void TestRealPlayMdl::heldDeviceAnswersEveryReopenInTime()
{
    // The gate's sixteen streams break while the device holds every stream
    // start for 30 s of the module's clock. Each window opens again at once
    // and after every failure, as the reconnect does; the yard's sixteen
    // windows play on meanwhile.
    QFETCH(bool, stopsHeld);
    QVERIFY(LogIn(kGate));
    QVERIFY(LogIn(kYard));
    auto clock = std::make_shared<CManualClock>(kBase.toMSecsSinceEpoch());
    Live()->SetClock(clock);
    // One pass of the stream-status worker for every move of the clock.
    Live()->SetWorkerIntervals(CRealPlayMdl::kDefaultDiskWatchIntervalMs, 1);
    const qint64 bound = CRealPlayMdl::kDefaultOpenWaitSecs * 1000;
    const qint64 holdMs = 30000;
    HoldGuard holds{m_sim.net0, "CAMA"};

    std::vector<CVideoPane *> gate, yard;
    auto open = [&](int device, int channel, CVideoPane *pane) {
        SendOpen(device, channel, pane, (device == kGate ? 0 : 16) + channel);
    };
    for (int c = 0; c < 16; ++c) {
        gate.push_back(&NewPane());
        yard.push_back(&NewPane());
        open(kGate, c, gate.back());
        open(kYard, c, yard.back());
    }
    QVERIFY(WaitUntil([&] { return m_ui.OfCommand(CMD_VIDEO_OPEN_RESULT).size() == 32; }, 60000));
    for (const PROCESS_MSG &r : m_ui.OfCommand(CMD_VIDEO_OPEN_RESULT))
        QCOMPARE(VideoOpenResultMsg::From(r).result, 0);
    std::vector<unsigned> yardFrames(16, 0);
    for (int c = 0; c < 16; ++c)
        QVERIFY(WaitForPicture(yard[c], "CAMB", c, 0, &yardFrames[c], 60000));

    auto gateResults = [&] {
        return m_ui.Find([](const PROCESS_MSG &r) {
            return r.nCommand == CMD_VIDEO_OPEN_RESULT && r.nDeviceId == kGate;
        });
    };
    // One pass of the stream-status worker at the clock's time `ms`.
    auto passAt = [&](qint64 ms) {
        if (!WaitUntil([&] { return clock->Waiting() == 1; }))
            return false;  // the worker does not come back to its wait
        const int passes = Live()->StatusPasses();
        clock->SetMs(ms);
        return WaitUntil([&] { return Live()->StatusPasses() > passes; });
    };

    m_ui.Clear();
    QCOMPARE(m_sim.net0.holdStart("CAMA", 1), 0);
    if (stopsHeld)
        QCOMPARE(m_sim.net0.holdStop("CAMA", 1), 0);
    else
        QCOMPARE(m_sim.net0.setLatency("Wbor_StopRealPlay", 50), 0);
    const long long messages = StreamMessages();
    QCOMPARE(m_sim.net0.breakStream("CAMA", -1, 3), 16);
    QVERIFY(WaitUntil([&] { return StreamMessages() == messages + 16; }));
    // The windows open again as soon as they are told, while the worker's
    // pass goes on.
    const qint64 start = clock->NowMs();
    QVERIFY(WaitUntil([&] { return clock->Waiting() == 1; }));
    const int passes = Live()->StatusPasses();
    clock->SetMs(start + 1);
    QVERIFY(WaitUntil([&] { return m_ui.OfCommand(CMD_VIDEO_STREAM_STATUS).size() == 16; }));
    qint64 sent = clock->NowMs();
    for (int c = 0; c < 16; ++c)
        open(kGate, c, gate[c]);
    QVERIFY2(WaitUntil([&] { return Live()->StatusPasses() > passes; }), "the stream-status worker makes no pass");
    Flush();  // the module has taken the opens, at `sent`

    // Every round of reopens is answered as failed at its bound, not before;
    // the yard's windows keep playing.
    int round = 0;
    for (; sent - start < holdMs; ++round) {
        QVERIFY2(passAt(sent + bound - 1), qPrintable(QStringLiteral("round %1: no pass before the bound").arg(round)));
        Flush();
        QCOMPARE(gateResults().size(), 16 * round);
        QVERIFY2(passAt(sent + bound), qPrintable(QStringLiteral("round %1: no pass at the bound").arg(round)));
        QVERIFY2(WaitUntil([&] { return gateResults().size() == 16 * (round + 1); }),
                 qPrintable(QStringLiteral("round %1: %2 of 16 answered")
                                .arg(round)
                                .arg(gateResults().size() - 16 * round)));
        QSet<int> failed;
        for (const PROCESS_MSG &r : gateResults().mid(16 * round)) {
            const VideoOpenResultMsg answer = VideoOpenResultMsg::From(r);
            QCOMPARE(answer.result, int(VIDEO_OPEN_FAILED));
            failed.insert(answer.channel);
        }
        QCOMPARE(failed.size(), 16);
        for (int c = 0; c < 16; ++c)
            QVERIFY2(WaitForPicture(yard[c], "CAMB", c, yardFrames[c], &yardFrames[c]),
                     qPrintable(QStringLiteral("yard channel %1 in round %2").arg(c).arg(round)));
        sent = clock->NowMs();
        for (int c = 0; c < 16; ++c)
            open(kGate, c, gate[c]);
        Flush();
    }
    QCOMPARE(round, 3);
    QVERIFY(m_ui.Find([](const PROCESS_MSG &r) {
                    return r.nCommand == CMD_VIDEO_OPEN_RESULT && r.nDeviceId == kYard;
                }).isEmpty());

    // The device answers again: the last round's opens bring every window
    // back, with no move of the clock.
    QCOMPARE(m_sim.net0.holdStop("CAMA", 0), 0);
    QCOMPARE(m_sim.net0.holdStart("CAMA", 0), 0);
    QVERIFY(WaitUntil([&] { return gateResults().size() == 16 * (round + 1); }, 60000));
    for (const PROCESS_MSG &r : gateResults().mid(16 * round))
        QCOMPARE(VideoOpenResultMsg::From(r).result, 0);
    for (int c = 0; c < 16; ++c)
        QVERIFY2(WaitForPicture(gate[c], "CAMA", c, 0, nullptr, 60000), qPrintable(QString::number(c)));
    QVERIFY(WaitUntil([&] { return m_sim.net0.counter("LiveStreams") == 32; }));
    QCOMPARE(gateResults().size(), 16 * (round + 1));

    QCOMPARE(m_sim.net0.setLatency("Wbor_StopRealPlay", 0), 0);
    for (int c = 0; c < 16; ++c) {
        QCOMPARE(Close(kGate, c, gate[c]), 0);
        QCOMPARE(Close(kYard, c, yard[c]), 0);
    }
    QCOMPARE(Live()->SessionCount(), 0);
}

bool TestRealPlayMdl::UseSiteDevices(int count)
{
    QFile fixture(FixtureDeviceFile());
    if (!fixture.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = fixture.readAll();
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("\n[Device.%1]\nVendor=0\nName=Site Recorder %2\nType=DVR\nAddress=127.0.0.21\n"
                               "Port=%3\nUser=admin\nPassword=site1234\nChannels=16\nMaxStreams=32\n"
                               "MainStream=704x576@10\nSubStream=352x288@10\n")
                    .arg(QLatin1String(SiteTag(i)))
                    .arg(i + 1)
                    .arg(37777 + i)
                    .toUtf8();
    }
    const QString path = m_dir.filePath(QStringLiteral("SiteDevices.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    file.close();
    m_siteDevices = count;
    if (m_sim.net0.reset(path.toUtf8().constData()) != 0)
        return false;
    for (int i = 0; i < count; ++i) {
        const QByteArray tag = SiteTag(i);
        const SimDeviceSpec spec{tag.constData(), 0, "127.0.0.21", 37777 + i, "site1234", 16};
        if (!StoreDevice(kSiteA + i, spec, tag.constData()))
            return false;
    }
    return true;
}

void TestRealPlayMdl::hungDevicesHoldNoOtherDevicesSteps_data()
{
    QTest::addColumn<int>("heldDevices");
    QTest::addColumn<int>("windowsEach");
    QTest::addColumn<bool>("oneAddress");
    // Three devices of three addresses, two of them on one SDK copy and one
    // on the healthy device's; each holds its own share of the workers.
    QTest::newRow("three addresses") << 3 << 16 << false;
    // Two devices behind the healthy device's address hold all their stream
    // starts, with more of their windows waiting for a worker.
    QTest::newRow("one address") << 2 << 16 << true;
    // Twenty devices behind that address, three windows each: the open
    // workers stay within their bound.
    QTest::newRow("twenty at one address") << 20 << 3 << true;
    // More windows on held devices than there are live ports and open
    // workers: their starts never take every port, and healthy devices of
    // that address and of another one open beside them.
    QTest::newRow("twenty-four at one address, eight windows each") << 24 << 8 << true;
    QTest::newRow("twenty at one address, sixteen windows each") << 20 << 16 << true;
}

void TestRealPlayMdl::hungDevicesHoldNoOtherDevicesSteps()
{
    // Held devices start no stream while their windows open. A healthy
    // device's window is closed and another opened, its sound switched and
    // its videos closed meanwhile, each answered while the holds stand, and
    // so is the close of a held device's videos while one of its channels
    // plays; healthy devices open in the places of closed held windows. The
    // module's clock stands, so no open can be answered by its bounded wait:
    // every answer comes from a device, and none took any time of that
    // clock.
    QFETCH(int, heldDevices);
    QFETCH(int, windowsEach);
    QFETCH(bool, oneAddress);
    struct Device { int id; QByteArray tag; SimNet *net; };
    std::vector<Device> held;
    // Healthy devices: one behind the held devices' address (when they share
    // one) and one of another address.
    std::vector<Device> healthy;
    if (oneAddress) {
        QVERIFY(UseSiteDevices(heldDevices + 1));
        for (int i = 0; i < heldDevices; ++i)
            held.push_back({kSiteA + i, SiteTag(i), &m_sim.net0});
        healthy.push_back({kSiteA + heldDevices, SiteTag(heldDevices), &m_sim.net0});
    } else {
        held = {{kGate, "CAMA", &m_sim.net0}, {kYard, "CAMB", &m_sim.net0}, {kStore, "NVRA", &m_sim.net3}};
    }
    healthy.push_back({kHall, "NVRB", &m_sim.net3});
    QCOMPARE(int(held.size()), heldDevices);
    std::vector<std::unique_ptr<HoldGuard>> holds;
    for (const Device &h : held) {
        QVERIFY(LogIn(h.id));
        holds.push_back(std::unique_ptr<HoldGuard>(new HoldGuard{*h.net, h.tag}));
    }
    for (const Device &h : healthy)
        QVERIFY(LogIn(h.id));
    auto isHealthy = [&](int id) {
        return std::any_of(healthy.begin(), healthy.end(), [id](const Device &h) { return h.id == id; });
    };
    auto clock = std::make_shared<CManualClock>(kBase.toMSecsSinceEpoch());
    Live()->SetClock(clock);
    const qint64 start = clock->NowMs();

    std::vector<CVideoPane *> playing;
    for (size_t i = 0; i < healthy.size(); ++i) {
        playing.push_back(&NewPane());
        QCOMPARE(Open(healthy[i].id, 0, playing.back(), kLiveWindow, 1000 + 10 * int(i)).nParam2, 0);
        QVERIFY(WaitForPicture(playing.back(), healthy[i].tag.constData(), 0, 0, nullptr));
    }
    // The first held device's last channel plays before the hold.
    const int idleChannel = 15;
    CVideoPane &idle = NewPane();
    const int idleWindow = 999;  // the held devices' other windows count from 1
    QCOMPARE(Open(held[0].id, idleChannel, &idle, kLiveWindow, idleWindow).nParam2, 0);

    for (const Device &h : held)
        QCOMPARE(h.net->holdStart(h.tag.constData(), 1), 0);
    // Each held device's first start goes at once; its further starts, in
    // the order the windows open, share the module's further starts with the
    // other devices', within the device's share of workers. The others wait.
    struct Window { int device; int channel; CVideoPane *pane; bool started; bool closed; };
    std::vector<Window> hung;
    long long heldOnNet0 = 0, heldOnNet3 = 0;
    int furtherLeft = CRealPlayMdl::kSharedStarts;
    for (const Device &h : held) {
        int starts = 0;
        for (int c = 0; c < windowsEach; ++c) {
            if (h.id == held[0].id && c == idleChannel)
                continue;
            const bool started = starts == 0 || (starts < CRealPlayMdl::kDeviceWorkers && furtherLeft > 0);
            if (started) {
                furtherLeft -= starts > 0 ? 1 : 0;
                ++starts;
            }
            hung.push_back({h.id, c, &NewPane(), started, false});
            SendOpen(h.id, c, hung.back().pane, int(hung.size()));
        }
        (h.net == &m_sim.net3 ? heldOnNet3 : heldOnNet0) += starts;
    }
    Flush();
    QVERIFY2(WaitUntil([&] {
                 return m_sim.net0.counter("HeldStreamStarts") == heldOnNet0
                        && m_sim.net3.counter("HeldStreamStarts") == heldOnNet3;
             }),
             qPrintable(QStringLiteral("%1 of %2 starts held")
                            .arg(m_sim.net0.counter("HeldStreamStarts") + m_sim.net3.counter("HeldStreamStarts"))
                            .arg(heldOnNet0 + heldOnNet3)));
    // However many windows they have, the held starts take at most one live
    // port per device besides the shared further ones.
    QVERIFY(heldOnNet0 + heldOnNet3 <= heldDevices + CRealPlayMdl::kSharedStarts);

    // Two held windows close: one whose open waits for a start of its
    // device (answered at once) and one whose start the device holds (its
    // close waits behind that start). While their first windows play, the
    // healthy devices open in the places of those windows and in a free one.
    Window &waiting = hung.back();
    QVERIFY(!waiting.started);
    Window &holding = *std::find_if(hung.begin(), hung.end(), [&](const Window &w) {
        return w.device == held.back().id;
    });
    QVERIFY(holding.started);
    QVERIFY2(AnsweredWithZero(SendClose(waiting.device, waiting.channel, waiting.pane)),
             "the close of a window whose open waits for a start waits for the device");
    const unsigned holdingClose = SendClose(holding.device, holding.channel, holding.pane);
    waiting.closed = holding.closed = true;
    for (size_t i = 0; i < healthy.size(); ++i) {
        const Device &h = healthy[i];
        std::vector<CVideoPane *> panes{waiting.pane, holding.pane, &NewPane()};
        for (int channel = 1; channel <= int(panes.size()); ++channel) {
            CVideoPane *pane = panes[channel - 1];
            const PROCESS_MSG opened = Open(h.id, channel, pane, kLiveWindow, 2000 + 10 * int(i) + channel);
            QVERIFY2(opened.nCommand == int(CMD_VIDEO_OPEN_RESULT), "a healthy open waits behind the held devices");
            QCOMPARE(opened.nParam2, 0);
            QVERIFY(WaitForPicture(pane, h.tag.constData(), channel, 0, nullptr));
        }
        for (int channel = 1; channel <= int(panes.size()); ++channel)
            QCOMPARE(Close(h.id, channel, panes[channel - 1]), 0);
    }

    for (size_t i = 0; i < healthy.size(); ++i) {
        // The healthy device's playing window closes and another window
        // opens on the channel: the open is queued behind the close, so its
        // answer comes after the close's.
        const Device &h = healthy[i];
        const unsigned closeSeq = SendClose(h.id, 0, playing[i]);
        CVideoPane &fresh = NewPane();
        const PROCESS_MSG opened = Open(h.id, 0, &fresh, kLiveWindow, 1001 + 10 * int(i));
        QVERIFY2(opened.nCommand == int(CMD_VIDEO_OPEN_RESULT), "a healthy open waits behind the held devices");
        QCOMPARE(opened.nParam2, 0);
        QVERIFY(AnsweredWithZero(closeSeq));
        QVERIFY(WaitForPicture(&fresh, h.tag.constData(), 0, 0, nullptr));
        // Its sound goes on and off (a volume query queued behind each switch
        // marks its end).
        for (int command : {int(CMD_OPEN_SOUND), int(CMD_CLOSE_SOUND)}) {
            const int volumes = m_ui.OfCommand(CMD_VOLUME_VALUE).size();
            PROCESS_MSG sound;
            sound.nCommand = command;
            sound.nDeviceId = h.id;
            Notify(sound);
            PROCESS_MSG volume;
            volume.nCommand = CMD_GET_VOLUME;
            volume.nDeviceId = h.id;
            Notify(volume);
            QVERIFY2(WaitUntil([&] { return m_ui.OfCommand(CMD_VOLUME_VALUE).size() == volumes + 1; }),
                     "a healthy window's sound switch waits behind the held devices");
        }
        // Its videos close as a device. The worker that answered the volume
        // query may not have let the channel go yet: its close then runs
        // behind that step and does not hold the answer back.
        QCOMPARE(Simple(CMD_CLOSE_DEVICE_VIDEOS, h.id), 0);
        QVERIFY(WaitUntil([&] { return PlayState(h.id, 0).state == 0; }));
    }

    // None of that took time of the module's clock; the held devices hold
    // no more starts than they may, none of their windows was answered, and
    // the open workers are within their bound.
    QCOMPARE(clock->NowMs(), start);
    QCOMPARE(m_sim.net0.counter("HeldStreamStarts"), heldOnNet0);
    QCOMPARE(m_sim.net3.counter("HeldStreamStarts"), heldOnNet3);
    auto hungResults = [&] {
        return m_ui.Find([&](const PROCESS_MSG &r) {
            const VideoOpenResultMsg answer = VideoOpenResultMsg::From(r);
            return r.nCommand == CMD_VIDEO_OPEN_RESULT && !isHealthy(answer.deviceId)
                   && answer.windowIndex != idleWindow;
        });
    };
    QVERIFY(hungResults().isEmpty());
    const int workers = testsupport::ThreadCountNamed(QStringLiteral("LiveOpen"));
    QVERIFY2(workers <= CDecodeChannelPool::LIVE_PORT_COUNT + 2 * CRealPlayMdl::kDeviceWorkers,
             qPrintable(QString::number(workers)));

    // The first held device's videos close as a device: the playing channel
    // closes at once; the held ones close behind their opens.
    const long long streams = held[0].net->counter("LiveStreams");
    QCOMPARE(Simple(CMD_CLOSE_DEVICE_VIDEOS, held[0].id), 0);
    QCOMPARE(PlayState(held[0].id, idleChannel).state, 0);
    QCOMPARE(held[0].net->counter("LiveStreams"), streams - 1);
    QCOMPARE(clock->NowMs(), start);

    // Where the held windows outnumber the live ports they could never all
    // open: the held devices' other windows close while the holds stand. A
    // window whose open waits for a start is answered at once; one whose
    // start the device holds once the device answers.
    const bool fitPorts = int(hung.size()) <= CDecodeChannelPool::LIVE_PORT_COUNT;
    std::vector<unsigned> closesAfterHold{holdingClose};
    if (!fitPorts) {
        for (Window &w : hung) {
            if (w.device == held[0].id || w.closed)
                continue;
            const unsigned seq = SendClose(w.device, w.channel, w.pane);
            w.closed = true;
            if (w.started)
                closesAfterHold.push_back(seq);
            else
                QVERIFY2(AnsweredWithZero(seq), qPrintable(QStringLiteral("device %1 channel %2")
                                                               .arg(w.device)
                                                               .arg(w.channel)));
        }
    }
    Flush();
    for (unsigned seq : closesAfterHold)
        QVERIFY(m_ui.Find([seq](const PROCESS_MSG &r) { return r.nSeq == seq; }).isEmpty());
    QVERIFY(hungResults().isEmpty());

    // The devices answer: every held window still open, and every one whose
    // start was held, opens.
    int expected = 0;
    for (const Window &w : hung)
        expected += &w != &waiting && (fitPorts || w.device == held[0].id || w.started) ? 1 : 0;
    for (const Device &h : held)
        QCOMPARE(h.net->holdStart(h.tag.constData(), 0), 0);
    QVERIFY2(WaitUntil([&] { return hungResults().size() == expected; }, 60000),
             qPrintable(QStringLiteral("%1 of %2 answered").arg(hungResults().size()).arg(expected)));
    for (const PROCESS_MSG &r : hungResults())
        QCOMPARE(VideoOpenResultMsg::From(r).result, 0);
    for (unsigned seq : closesAfterHold)
        QVERIFY(AnsweredWithZero(seq));
    for (const Window &w : hung) {
        if (w.device != held[0].id && !w.closed)
            QCOMPARE(Close(w.device, w.channel, w.pane), 0);
    }
    QVERIFY(WaitUntil([&] { return Live()->SessionCount() == 0; }));
    for (int c = 0; c < 16; ++c)
        QCOMPARE(PlayState(held[0].id, c).state, 0);
    QCOMPARE(hungResults().size(), expected);
}

void TestRealPlayMdl::closedWindowsOpenNeverStarts_data()
{
    QTest::addColumn<bool>("behindStep");
    // The open waits for a worker of its device, whose other channels hold
    // all it may have: the close is answered at once.
    QTest::newRow("waiting for a worker") << false;
    // The open waits behind the open of another window of its channel,
    // which the device holds: the close is answered after that open.
    QTest::newRow("behind the channel's open") << true;
}

void TestRealPlayMdl::closedWindowsOpenNeverStarts()
{
    QFETCH(bool, behindStep);
    QVERIFY(LogIn(kGate));
    HoldGuard holds{m_sim.net0, "CAMA"};
    QCOMPARE(m_sim.net0.holdStart("CAMA", 1), 0);
    const long long starts = m_sim.net0.counter("Wbor_StartRealPlay");
    // The held opens: one window on the channel, or a window on each of as
    // many channels as the device may hold workers.
    const int channel = behindStep ? 3 : CRealPlayMdl::kDeviceWorkers;
    std::vector<std::pair<int, CVideoPane *>> heldWindows;
    for (int c = behindStep ? channel : 0; c < (behindStep ? channel + 1 : channel); ++c) {
        heldWindows.push_back({c, &NewPane()});
        SendOpen(kGate, c, heldWindows.back().second, c);
    }
    QVERIFY(WaitUntil([&] { return m_sim.net0.counter("HeldStreamStarts") == int(heldWindows.size()); }));

    // The closed window's open waits; an alarm window behind the channel's
    // open shares what it opens.
    const int closedIndex = 100;
    const int closedKind = behindStep ? kAlarmWindow : kLiveWindow;
    CVideoPane &closed = NewPane();
    SendOpen(kGate, channel, &closed, closedIndex, closedKind);
    Flush();
    const unsigned closeSeq = SendClose(kGate, channel, &closed, closedKind);
    if (!behindStep) {
        QVERIFY2(AnsweredWithZero(closeSeq), "the close of a waiting open waits for the device");
        QCOMPARE(m_sim.net0.counter("HeldStreamStarts"), qint64(heldWindows.size()));
        QCOMPARE(PlayState(kGate, channel).state, 0);
        QCOMPARE(PlayState(kGate, channel).openAnswered, 1);
    } else {
        Flush();
    }

    // The device answers. The close's answer comes after every step queued
    // before it on the channel, the dropped open's place included.
    QCOMPARE(m_sim.net0.holdStart("CAMA", 0), 0);
    QVERIFY(AnsweredWithZero(closeSeq));
    for (const auto &w : heldWindows) {
        const PROCESS_MSG r = WaitFor(CMD_VIDEO_OPEN_RESULT, [&](const PROCESS_MSG &m) {
            return VideoOpenResultMsg::From(m).windowIndex == w.first;
        });
        QCOMPARE(r.nCommand, int(CMD_VIDEO_OPEN_RESULT));
        QCOMPARE(r.nParam2, 0);
    }
    // A later open of the channel in a new window runs behind anything the
    // channel still had queued.
    CVideoPane &later = NewPane();
    const int laterKind = behindStep ? kAlarmWindow : kLiveWindow;
    QCOMPARE(Open(kGate, channel, &later, laterKind, 200).nParam2, 0);
    QVERIFY(WaitForPicture(&later, "CAMA", channel, 0, nullptr));

    // The closed window was never answered, never fed and never counted.
    QVERIFY(m_ui.Find([&](const PROCESS_MSG &r) {
                    return r.nCommand == CMD_VIDEO_OPEN_RESULT
                           && VideoOpenResultMsg::From(r).windowIndex == closedIndex;
                }).isEmpty());
    QCOMPARE(m_sim.net0.counter("Wbor_StartRealPlay"), starts + qint64(heldWindows.size()) + (behindStep ? 0 : 1));
    QCOMPARE(PlayState(kGate, channel).wndKindMask,
             behindStep ? VideoWindowKindBit(kLiveWindow) | VideoWindowKindBit(kAlarmWindow)
                        : VideoWindowKindBit(kLiveWindow));

    QCOMPARE(Close(kGate, channel, &later, laterKind), 0);
    for (const auto &w : heldWindows)
        QCOMPARE(Close(kGate, w.first, w.second), 0);
    QCOMPARE(Live()->SessionCount(), 0);
}

void TestRealPlayMdl::shutdownIsPrompt()
{
    // Both workers wait at the real pace on a clock that does not move: only
    // the stop can end those waits.
    QVERIFY(LogIn(kGate));
    auto clock = std::make_shared<CManualClock>(kBase.toMSecsSinceEpoch());
    Live()->SetClock(clock);
    Live()->SetWorkerIntervals(5000, 1000);
    CVideoPane &a = NewPane(), &b = NewPane();
    QCOMPARE(Open(kGate, 15, &a).nParam2, 0);
    QCOMPARE(Open(kGate, 0, &b).nParam2, 0);
    QCOMPARE(Simple(CMD_START_RECORD, kGate, 15), 0);
    QCOMPARE(m_sim.net0.breakStream("CAMA", 0, 7), 1);  // starts the stream-status worker
    QVERIFY(WaitUntil([&] { return Live()->StatusPasses() > 0 && Live()->DiskWatchTurns() > 0; }));
    QVERIFY(WaitUntil([&] { return clock->Waiting() == 2; }));
    QVERIFY(m_hub->Shutdown());
    delete m_hub;
    m_hub = nullptr;
    QCOMPARE(clock->Waiting(), 0);
    QCOMPARE(LiveStreams(), 0LL);
}

QTEST_MAIN(TestRealPlayMdl)
#include "tst_realplaymdl.moc"
