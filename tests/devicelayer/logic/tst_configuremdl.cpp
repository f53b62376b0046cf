// The configuration module inside the logic hub, against the network SDK
// stand-ins of the SDK folder beside the executable (loaded through the real
// catalogue) and the simulated devices of tests/data/devicelayer/configure.
// Requests enter the hub as the user interface submits them; answers are read
// from the UI callback.

#include "core/datacenter/DataCenter.h"
#include "core/datacenter/DataCenterTypes.h"
#include "core/util/FixedText.h"
#include "devicelayer/logic/BlockLoans.h"
#include "devicelayer/logic/ConfigureMdl.h"
#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/logic/LoginDeviceMdl.h"
#include "devicelayer/logic/UiLogTestUtil.h"
#include "devicelayer/protocol/ConfigureMessages.h"
#include "devicelayer/sdk/NetSDK.h"
#include "devicelayer/sdk/SDKManager.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "platform/standins/netsdk_sim/SimConfigControl.h"
#include "support/StandinLibrary.h"
#include "support/ThreadCount.h"
#include "support/WaitLogClock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Ids of the devices StoreDevices puts in the data center: the PTZ devices use vendor 0, the
// decoder and NVR vendor 3 and the P2P device vendor 1. kMissing is never stored, so any look-up
// of it fails.
enum : int { kPtz1 = 1, kPtz2 = 2, kDec1 = 3, kNvr1 = 4, kP2p1 = 5, kMissing = 99 };

QString FixtureFile()
{
    // The OVX_TEST_DATA_DIR macro string is joined to the path at compile time; init and
    // cleanupTestCase reset every SDK copy to this file.
    return QStringLiteral(OVX_TEST_DATA_DIR "/devicelayer/configure/SimDevices.ini");
}

// Test controls of one network SDK stand-in copy.
struct SimNet : StandinLibrary {
    // Entry points of the simulated SDK's test controls, null until Load resolves them.
    PFN_SimNet_Reset reset = nullptr;
    PFN_SimNet_FailNextCall failNext = nullptr;
    PFN_SimNet_GetDeviceCounter deviceCounter = nullptr;
    PFN_SimNet_GetDeviceConfig deviceConfig = nullptr;
    PFN_SimNet_GetAlarmOutput alarmOutput = nullptr;
    PFN_SimNet_GetDeviceAddress deviceAddress = nullptr;
    PFN_SimNet_GetPtzState ptzState = nullptr;
    PFN_SimNet_SetDeviceClock setClock = nullptr;
    PFN_SimNet_GetDeviceClock clock = nullptr;
    PFN_SimNet_GetSearchSpan searchSpan = nullptr;
    PFN_SimNet_OverrideNextCount overrideCount = nullptr;

    bool Load(const QString &path)
    {
        // The && chain stops at the first failure, so after a false return the later pointers may
        // still be null.
        return Open(path) && Resolve(&reset, "SimNet_Reset") && Resolve(&failNext, "SimNet_FailNextCall")
               && Resolve(&deviceCounter, "SimNet_GetDeviceCounter") && Resolve(&deviceConfig, "SimNet_GetDeviceConfig")
               && Resolve(&alarmOutput, "SimNet_GetAlarmOutput") && Resolve(&deviceAddress, "SimNet_GetDeviceAddress")
               && Resolve(&ptzState, "SimNet_GetPtzState") && Resolve(&setClock, "SimNet_SetDeviceClock")
               && Resolve(&clock, "SimNet_GetDeviceClock") && Resolve(&searchSpan, "SimNet_GetSearchSpan")
               && Resolve(&overrideCount, "SimNet_OverrideNextCount");
    }

    SIM_PTZ_STATE Ptz(const char *device, int channel) const
    {
        // The state is zeroed and the return of ptzState is not checked, so a failed read shows as
        // all zero fields.
        SIM_PTZ_STATE s = {};
        ptzState(device, channel, &s);
        return s;
    }
};

// A module for the codes of the other ranges: answers every request -1.
class CStubModule : public CProcessBase
{
public:
    explicit CStubModule(CLogicMdl *hub) : CProcessBase(hub, false) {}
    ~CStubModule() override { Stop(); }
    int DealWithOneRequest(PROCESS_PACKET *) override { return -1; }
};

// A log-in module that answers CMD_LOGIN_DEVICE with a set result (nothing
// when silent); for 0 and 1 it first logs the device in through its SDK.
class CScriptedLogin : public CProcessBase
{
public:
    explicit CScriptedLogin(CLogicMdl *hub) : CProcessBase(hub, false) {}
    ~CScriptedLogin() override { Stop(); }
    // Set by the test thread after NewHub and read in DealWithOneRequest, hence atomic.
    std::atomic<int> result{0};
    std::atomic<bool> silent{false};
    std::atomic<int> requests{0};
    // NewHub sets this to the test's own LogIn, which logs the device in through its SDK and
    // stores the handle.
    std::function<bool(int)> logIn;

    // Only CMD_LOGIN_DEVICE sent by the configuration module counts; anything else returns -1.
    // When silent the request is counted but never answered, so the configuration module's wait
    // has to run out. For results 0 and 1 the device is first really logged in; if that fails the
    // request returns -1 unanswered, otherwise a response carrying the set result is sent.
    int DealWithOneRequest(PROCESS_PACKET *p) override
    {
        if (p->msg.nCommand != CMD_LOGIN_DEVICE || p->nSrcModule != MODULE_CONFIGURE)
            return -1;
        ++requests;
        if (silent)
            return 0;
        const int r = result;
        if ((r == 0 || r == 1) && logIn && !logIn(p->msg.nDeviceId))
            return -1;
        PROCESS_PACKET response;
        MakeResponse(*p, &response, r);
        SendMessage(&response);
        return 0;
    }
};

// Builds a device file for one vendor with count devices named "Found 0", "Found 1" and so on, and
// a search delay. Addresses are 127.(100 + vendor).(i / 200).(1 + i % 200): vendor 0, device 150
// gives 127.100.0.151.
QByteArray SearchDeviceFile(int vendor, int count, int delayMs)
{
    QByteArray text = "[General]\nSearchDelayMs=" + QByteArray::number(delayMs) + "\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "[Device.V" + QByteArray::number(vendor) + "D" + n + "]\nVendor=" + QByteArray::number(vendor)
                + "\nName=Found " + n + "\nType=NVR\nAddress=127." + QByteArray::number(100 + vendor) + "."
                + QByteArray::number(i / 200) + "." + QByteArray::number(1 + i % 200)
                + "\nPort=8000\nUser=admin\nPassword=pw\n";
    }
    return text;
}

} // namespace

class TestConfigureMdl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void ptzCommandsReachTheDevice_data();
    void ptzCommandsReachTheDevice();
    void presetsAndToursReadSetDeleted();
    void deviceCountsAreClamped();
    void parkedRequestRunsAfterItsLogin();
    void parkedRequestFollowsTheLoginAnswer_data();
    void parkedRequestFollowsTheLoginAnswer();
    void remoteConfigBlocksTravelAsLoans();
    void loanTableBoundsEveryCopy();
    void channelNamesReadAndWritten();
    void decoderSettings();
    void loginReadConfigKeepsTheDecodeFlag();
    void alarmOutputsSwitch();
    void networkChangeReachesTheDevice();
    void timeSyncSetsTheDeviceClock();
    void lanSearchStoresEachVendorsDevicesCapped();
    void lanSearchKeepsTheVendorOrder();
    void everyInjectedFailureIsAnswered_data();
    void everyInjectedFailureIsAnswered();
    void parkingWatchSleepsWithNothingParked();

private:
    // A hub with the real configuration module; the log-in module is real
    // unless a scripted one is given.
    void NewHub(CScriptedLogin **scripted = nullptr, int loginWaitMs = CONFIGURE_LOGIN_WAIT_MS,
                CSDKManager *manager = nullptr, std::shared_ptr<CClock> clock = nullptr);
    // Submits a request as the user interface does and waits for its answer
    // (nResult -999 when none came).
    PROCESS_MSG Request(PROCESS_MSG msg, int timeoutMs = 10000);
    // Sets the request kind and a fresh sequence number and returns it, so the answer can be
    // picked out of the UI log.
    unsigned Submit(PROCESS_MSG msg);
    PROCESS_MSG WaitAnswer(unsigned seq, int timeoutMs = 10000);
    // Counts every response logged for seq, which shows a request was answered exactly once.
    int AnswersTo(unsigned seq);
    // Notifications get no new sequence number; the tests expect no response to them.
    void Notify(PROCESS_MSG msg);
    void StoreDevices();
    bool LogIn(int id);
    int DirectLogin(int id);
    // Maps a vendor to its SDK copy; any vendor other than 1 and 3 falls back to the vendor 0
    // copy.
    SimNet &Net(int vendor) { return vendor == 3 ? m_net3 : vendor == 1 ? m_net1 : m_net0; }

    SimNet m_net0, m_net1, m_net3;
    int m_threadsAtStart = 0;
    std::unique_ptr<CLogicMdl> m_hub;
    UiLog m_log;
    // Only ever raised by pre-increment, so a sequence number is never reused during the run.
    unsigned m_seq = 1000;
    // The process-wide data center; devices are stored once in initTestCase and logged in again
    // before each test.
    CDataCenter *m_dc = nullptr;
};

// ---------------------------------------------------------------------------

void TestConfigureMdl::initTestCase()
{
    // The count taken before any module or SDK thread starts is what cleanupTestCase waits to
    // return to.
    m_threadsAtStart = testsupport::ThreadCount();
    m_dc = CDataCenter::GetInstance();
    CSDKManager *manager = CSDKManager::Instance();
    manager->LoadAll();
    QVERIFY(manager->GetNetSDK(0) && manager->GetNetSDK(1) && manager->GetNetSDK(3));
    const QString dir = manager->SdkDir() + QLatin1Char('/');
    // Catalogue entries 0, 1 and 3 name the library files the manager loaded; loading the same
    // files here reaches their test controls.
    QVERIFY(m_net0.Load(dir + QString::fromUtf8(manager->NetCatalogue()[0].path)));
    QVERIFY(m_net1.Load(dir + QString::fromUtf8(manager->NetCatalogue()[1].path)));
    QVERIFY(m_net3.Load(dir + QString::fromUtf8(manager->NetCatalogue()[3].path)));
    StoreDevices();
}

void TestConfigureMdl::cleanupTestCase()
{
    // Every thread of the stand-ins and of the modules is gone before the
    // process ends.
    const QByteArray file = FixtureFile().toUtf8();
    m_net0.reset(file.constData());
    m_net1.reset(file.constData());
    m_net3.reset(file.constData());
    QVERIFY(testsupport::WaitForThreadCount(m_threadsAtStart));
}

void TestConfigureMdl::StoreDevices()
{
    struct Spec {
        int id, vendor, loginType;
        const char *address;
        int port;
        const char *password;
        int channels;
    };
    const Spec specs[] = {
        {kPtz1, 0, LOGIN_TYPE_IP, "127.0.0.21", 37777, "ptz12345", 4},
        {kPtz2, 0, LOGIN_TYPE_IP, "127.0.0.22", 37777, "ptz22222", 2},
        {kDec1, 3, LOGIN_TYPE_IP, "127.0.0.23", 8000, "dec12345", 4},
        {kNvr1, 3, LOGIN_TYPE_IP, "127.0.0.24", 8000, "nvr12345", 4},
        {kP2p1, 1, LOGIN_TYPE_P2P_V1, "P2P-CFG-0001", 34567, "p2p12345", 1},
    };
    for (const Spec &s : specs) {
        DEVICE_INFO d;
        d.nID = s.id;
        CopyFixedText(d.szDevName, "device");
        CopyFixedText(d.szAddress, s.address);
        d.nPort = s.port;
        CopyFixedText(d.szUserName, "admin");
        CopyFixedText(d.szPassword, s.password);
        d.nDevFac = s.vendor;
        d.nLoginType = s.loginType;
        // Only the P2P device asks for a separate configuration log-in, which
        // channelNamesReadAndWritten relies on.
        d.byConfigLogin = s.loginType == LOGIN_TYPE_P2P_V1 ? 1 : 0;
        d.nTotalChannel = s.channels;
        // A QVERIFY failing here returns from StoreDevices only, but the failure is still recorded
        // for initTestCase.
        QVERIFY(m_dc->StoreDevice(d));
    }
}

int TestConfigureMdl::DirectLogin(int id)
{
    // Logs in straight through the vendor's SDK, bypassing the hub. Returns the SDK's handle, or 0
    // when the device is unknown or its vendor has no SDK; P2P devices use the P2P log-in type.
    const std::optional<DEVICE_INFO> d = m_dc->CopyDevice(id);
    CNetSDK *sdk = d ? CSDKManager::Instance()->GetNetSDK(d->nDevFac) : nullptr;
    if (!sdk)
        return 0;
    DEVICE_LOGIN_PARAM param = {};
    return sdk->LoginDevice(d->szAddress, d->nPort, d->szUserName, d->szPassword, &param,
                            d->nLoginType == LOGIN_TYPE_P2P_V1 ? NETSDK_LOGIN_P2P_V1 : NETSDK_LOGIN_DIRECT);
}

bool TestConfigureMdl::LogIn(int id)
{
    const int handle = DirectLogin(id);
    // The data center only takes the handle after the SDK gave a non-zero one; either failure
    // returns false.
    if (!handle || !m_dc->SetDeviceLoginHandle(id, handle))
        return false;
    // The configuration handle is cleared so no handle from an earlier test survives into this
    // one.
    m_dc->SetDeviceConfigHandle(id, 0);
    m_dc->SetDeviceState(id, DEVICE_STATE_LOGGED_IN);
    return true;
}

void TestConfigureMdl::init()
{
    const QByteArray file = FixtureFile().toUtf8();
    // Each SDK copy is reset to the fixture before every test, so settings one test changed, such
    // as a moved address or PTZ position, do not reach the next.
    QCOMPARE(m_net0.reset(file.constData()), 0);
    QCOMPARE(m_net1.reset(file.constData()), 0);
    QCOMPARE(m_net3.reset(file.constData()), 0);
    // Every device is logged in again through its SDK, because a test may have logged one out or
    // marked it not logged in.
    for (int id : {kPtz1, kPtz2, kDec1, kNvr1, kP2p1})
        QVERIFY(LogIn(id));
    // The log is cleared last so it holds only this test's messages; no hub exists yet at this
    // point.
    m_log.Clear();
}

void TestConfigureMdl::cleanup()
{
    // The hub is destroyed first, so every module has stopped before the loan table is checked;
    // each CBlockLoans scope in the tests must leave no loan behind.
    m_hub.reset();
    QCOMPARE(CBlockLoanTable::Instance()->Count(), 0);
}

void TestConfigureMdl::NewHub(CScriptedLogin **scripted, int loginWaitMs, CSDKManager *manager,
                              std::shared_ptr<CClock> clock)
{
    // The hub calls this factory for each module id: the configuration module gets the given
    // services, the log-in module is real or scripted, and every other id gets a stub answering
    // -1. The tests read *scripted as soon as NewHub returns.
    m_hub.reset(new CLogicMdl([=](int id, CLogicMdl *hub) -> CProcessBase * {
        if (id == MODULE_CONFIGURE) {
            CONFIGURE_MODULE_SERVICES services;
            services.nLoginWaitMs = loginWaitMs;
            services.pSdkManager = manager;
            services.clock = clock;
            return new CConfigureMdl(hub, services);
        }
        if (id == MODULE_LOGIN) {
            if (!scripted)
                return new CLoginDeviceMdl(hub);
            auto *login = new CScriptedLogin(hub);
            login->logIn = [this](int device) { return LogIn(device); };
            *scripted = login;
            return login;
        }
        return new CStubModule(hub);
    }));
    // Every message the hub hands to the user interface goes into m_log.
    m_hub->SetUiCallback(UiLog::Callback, &m_log);
}

unsigned TestConfigureMdl::Submit(PROCESS_MSG msg)
{
    msg.nKind = MSG_REQUEST;
    msg.nSeq = ++m_seq;
    m_hub->SubmitFromUi(msg);
    return msg.nSeq;
}

PROCESS_MSG TestConfigureMdl::WaitAnswer(unsigned seq, int timeoutMs)
{
    // Polls the log every 2 ms for a response with this sequence number and returns the first
    // found. When the bound runs out it returns nResult -999, a value no test expects, so a
    // missing answer fails the compare that follows.
    QDeadlineTimer bound(timeoutMs);
    for (;;) {
        const QList<PROCESS_MSG> found =
            m_log.Find([seq](const PROCESS_MSG &m) { return m.nKind == MSG_RESPONSE && m.nSeq == seq; });
        if (!found.isEmpty())
            return found.first();
        if (bound.hasExpired()) {
            PROCESS_MSG none;
            none.nResult = -999;
            return none;
        }
        QThread::msleep(2);
    }
}

int TestConfigureMdl::AnswersTo(unsigned seq)
{
    return m_log.Find([seq](const PROCESS_MSG &m) { return m.nKind == MSG_RESPONSE && m.nSeq == seq; }).size();
}

PROCESS_MSG TestConfigureMdl::Request(PROCESS_MSG msg, int timeoutMs)
{
    return WaitAnswer(Submit(msg), timeoutMs);
}

void TestConfigureMdl::Notify(PROCESS_MSG msg)
{
    msg.nKind = MSG_NOTIFY;
    m_hub->SubmitFromUi(msg);
}

// ---------------------------------------------------------------------------

void TestConfigureMdl::ptzCommandsReachTheDevice_data()
{
    // Each row gives a PTZ code, the command with its value and stop flag, the pan, tilt, zoom and
    // moving values PTZ1 channel 1 reports afterwards, and the run kind stored, where -1 means the
    // run state keeps the 2 set before the request.
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("pan");
    QTest::addColumn<int>("tilt");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("moving");
    QTest::addColumn<int>("runKind");   // -1: no run state stored
    // Row "right" sends command 3 with value 5 and expects pan 5 and moving 3; with stop set the
    // same command leaves every position 0 and moving -1.
    QTest::newRow("right") << int(CMD_PTZ_DIRECTION) << 3 << 5 << false << 5 << 0 << 0 << 3 << -1;
    QTest::newRow("up-left") << int(CMD_PTZ_DIRECTION) << 32 << 4 << false << -4 << 4 << 0 << 32 << -1;
    QTest::newRow("direction stop") << int(CMD_PTZ_DIRECTION) << 3 << 5 << true << 0 << 0 << 0 << -1 << -1;
    QTest::newRow("zoom in") << int(CMD_PTZ_LENS) << 4 << 7 << false << 0 << 0 << 7 << 4 << -1;
    QTest::newRow("tour") << int(CMD_PTZ_FUNCTION) << 14 << 1 << false << 0 << 0 << 0 << -1 << 3;
    QTest::newRow("tour stop") << int(CMD_PTZ_FUNCTION) << 14 << 1 << true << 0 << 0 << 0 << -1 << 0;
    QTest::newRow("function 40") << int(CMD_PTZ_FUNCTION) << 40 << 0 << false << 0 << 0 << 0 << -1 << 4;
    QTest::newRow("scan") << int(CMD_PTZ_FUNCTION) << 44 << 1 << false << 0 << 0 << 0 << -1 << 1;
    QTest::newRow("pattern") << int(CMD_PTZ_FUNCTION) << 48 << 1 << false << 0 << 0 << 0 << -1 << 2;
    QTest::newRow("pattern stop") << int(CMD_PTZ_FUNCTION) << 49 << 1 << false << 0 << 0 << 0 << -1 << 0;
    QTest::newRow("light") << int(CMD_PTZ_FUNCTION) << 54 << 2 << false << 0 << 0 << 0 << -1 << -1;
}

void TestConfigureMdl::ptzCommandsReachTheDevice()
{
    QFETCH(int, code);
    QFETCH(int, command);
    QFETCH(int, value);
    QFETCH(bool, stop);
    QFETCH(int, pan);
    QFETCH(int, tilt);
    QFETCH(int, zoom);
    QFETCH(int, moving);
    QFETCH(int, runKind);
    NewHub();
    // The channel key ties the run state in the data center to device kPtz1, channel 1.
    const std::string key = MakeChannelKey(kPtz1, 1);
    // A run state another command left: kept unless this one sets it.
    PTZ_RUN_STATE before;
    before.runningFunction = 2;
    before.byLight = 1;
    // The earlier run state has function 2 and the light on, so the test can see which fields the
    // request changes.
    m_dc->SetPtzRunState(key, before);

    PROCESS_MSG msg;
    PtzControlMsg m;
    m.deviceId = kPtz1;
    m.channel = 1;
    m.command = command;
    m.value = value;
    m.stop = stop;
    m.To(msg, code);
    // To fills msg with the device, channel, command, value and stop flag under the given code.
    QCOMPARE(Request(msg).nResult, 0);

    const SIM_PTZ_STATE s = m_net0.Ptz("PTZ1", 1);
    QCOMPARE(s.nPan, pan);
    QCOMPARE(s.nTilt, tilt);
    QCOMPARE(s.nZoom, zoom);
    QCOMPARE(s.nMoving, moving);
    PTZ_RUN_STATE after;
    QCOMPARE(m_dc->GetPtzRunState(key, &after), 0);
    // The run kind is replaced only for rows that set one; the light flag must stay 1 in every
    // row, including the command 54 row.
    QCOMPARE(after.runningFunction, runKind < 0 ? 2 : runKind);
    QCOMPARE(int(after.byLight), 1);
    // nDeviceId is only checked when this request wrote the run state.
    if (runKind >= 0)
        QCOMPARE(after.nDeviceId, kPtz1);
    if (command == 14 && !stop)
        QCOMPARE(s.nTour, value);
    if (command == 54)
        QCOMPARE(s.nLastFunction, 54);
}

void TestConfigureMdl::presetsAndToursReadSetDeleted()
{
    NewHub();
    // Channel 0's key; the fixture's preset 2 on it is named "Gate" and its tour 1 has 3 points.
    const std::string key = MakeChannelKey(kPtz1, 0);
    PROCESS_MSG get;
    get.nCommand = CMD_GET_PRESETS;
    get.nDeviceId = kPtz1;
    QCOMPARE(Request(get).nResult, 0);
    PTZ_PRESET_INFO preset;
    QVERIFY(m_dc->FindPreset(key, 2, &preset));
    QCOMPARE(QByteArray(preset.szName), QByteArray("Gate"));
    get.nCommand = CMD_GET_TOUR;
    QCOMPARE(Request(get).nResult, 0);
    std::vector<PTZ_PRESET_INFO> points;
    QCOMPARE(m_dc->GetTourPoints(key, 1, &points), 3);

    // Set a preset after moving: the device keeps the position with it, and
    // a name longer than the record is cut.
    PROCESS_MSG move;
    // Command 3 with value 9 moves pan by 9, so preset 7 is stored at pan 9.
    PtzControlMsg{kPtz1, 0, 3, 9, false}.To(move, CMD_PTZ_DIRECTION);
    QCOMPARE(Request(move).nResult, 0);
    PROCESS_MSG set;
    SetPresetMsg s;
    s.deviceId = kPtz1;
    s.preset = 7;
    s.name = QByteArray(40, 'n');
    s.To(set);
    // To cuts the 40-character name to PTZ_PRESET_NAME_MAX bytes.
    QCOMPARE(strnlen(set.szText, sizeof(set.szText)), size_t(PTZ_PRESET_NAME_MAX));
    std::memset(set.szText, 'x', sizeof(set.szText) - 1);   // a sender that ignores the bound
    QCOMPARE(Request(set).nResult, 0);
    QVERIFY(m_dc->FindPreset(key, 7, &preset));
    // Even with the text filled up to the message's last byte, the stored name is
    // PTZ_PRESET_NAME_MAX bytes long.
    QCOMPARE(QByteArray(preset.szName), QByteArray(PTZ_PRESET_NAME_MAX, 'x'));
    // Out of the record's range: refused without reaching the device.
    s.preset = 256;
    s.To(set);
    QCOMPARE(Request(set).nResult, -1);

    // Go back home and then to the new preset.
    PROCESS_MSG go;
    PtzControlMsg{kPtz1, 0, 11, 7, false}.To(go, CMD_PTZ_FUNCTION);
    PtzControlMsg{kPtz1, 0, 3, 9, false}.To(move, CMD_PTZ_DIRECTION);
    QCOMPARE(Request(move).nResult, 0);
    // Moving again puts pan at 9 + 9 = 18, so returning to pan 9 afterwards shows the preset
    // recall moved the device.
    QCOMPARE(m_net0.Ptz("PTZ1", 0).nPan, 18);
    QCOMPARE(Request(go).nResult, 0);
    QCOMPARE(m_net0.Ptz("PTZ1", 0).nPan, 9);
    QCOMPARE(m_net0.Ptz("PTZ1", 0).nLastPreset, 7);

    // Tour points: add 7 to tour 1, remove preset 2 from it, then delete
    // preset 3 (which also leaves the tour), then clear the tour.
    PROCESS_MSG add;
    AddTourPointMsg a;
    a.deviceId = kPtz1;
    a.tour = 1;
    a.preset = 7;
    a.speed = 4;
    a.stayTime = 10;
    a.To(add);
    QCOMPARE(Request(add).nResult, 0);
    // Adding preset 7 makes 4 points; its stay time of 10 and speed 4 are kept on the last point,
    // the speed in byValue3.
    QCOMPARE(m_dc->GetTourPoints(key, 1, &points), 4);
    QCOMPARE(int(points.back().byStayTime), 10);
    QCOMPARE(int(points.back().byValue3), 4);
    PROCESS_MSG del;
    DeleteTourPointMsg{kPtz1, 0, 1, 2, 0}.To(del);
    QCOMPARE(Request(del).nResult, 0);
    PROCESS_MSG delPreset;
    DeletePresetMsg{kPtz1, 0, 3}.To(delPreset);
    QCOMPARE(Request(delPreset).nResult, 0);
    QVERIFY(!m_dc->FindPreset(key, 3, &preset));
    // Removing preset 2 leaves 3 points, and deleting preset 3 takes it out of the tour too,
    // leaving presets 1 and 7 in that order.
    QCOMPARE(m_dc->GetTourPoints(key, 1, &points), 2);
    QCOMPARE(int(points[0].byPresetNo), 1);
    QCOMPARE(int(points[1].byPresetNo), 7);

    // What the device holds now, read again from it.
    m_dc->ClearTours(key);
    get.nCommand = CMD_GET_TOUR;
    QCOMPARE(Request(get).nResult, 0);
    QCOMPARE(m_dc->GetTourPoints(key, 1, &points), 2);
    QCOMPARE(int(points[1].byPresetNo), 7);

    PROCESS_MSG clear;
    ClearTourMsg{kPtz1, 0, 1}.To(clear);
    QCOMPARE(Request(clear).nResult, 0);
    QCOMPARE(m_dc->GetTourPoints(key, 1, &points), 0);
    QCOMPARE(Request(get).nResult, 0);
    // After the tour is cleared on the device, a new read still marks tours as read for the
    // channel, with tour 1 holding no points.
    QVERIFY(m_dc->HasTours(key));
    QCOMPARE(m_dc->GetTourPoints(key, 1, &points), 0);
}

void TestConfigureMdl::deviceCountsAreClamped()
{
    NewHub();
    const std::string key = MakeChannelKey(kPtz1, 2);
    // The simulated SDK's next preset count is 100000 and its next tour count -5; the module must
    // keep the stored preset count within PTZ_PRESET_MAX and treat the negative count as no tours.
    QCOMPARE(m_net0.overrideCount("Presets", 100000), 0);
    QCOMPARE(m_net0.overrideCount("Tours", -5), 0);
    PROCESS_MSG get;
    get.nCommand = CMD_GET_PRESETS;
    get.nDeviceId = kPtz1;
    get.nChannel = 2;
    QCOMPARE(Request(get).nResult, 0);
    PTZ_PRESET_BLOCK block;
    QVERIFY(m_dc->GetPresets(key, &block));
    QVERIFY(block.nCount <= PTZ_PRESET_MAX);
    get.nCommand = CMD_GET_TOUR;
    QCOMPARE(Request(get).nResult, 0);
    QVERIFY(m_dc->HasTours(key));
    std::vector<PTZ_PRESET_INFO> points;
    QCOMPARE(m_dc->GetTourPoints(key, 1, &points), 0);

    // 200 tour points are cut to PTZ_TOUR_POINT_MAX.
    QCOMPARE(m_net0.overrideCount("TourPoints", 200), 0);
    QCOMPARE(Request(get).nResult, 0);
    QCOMPARE(m_dc->GetTourPoints(key, 1, &points), int(PTZ_TOUR_POINT_MAX));
}

void TestConfigureMdl::parkedRequestRunsAfterItsLogin()
{
    NewHub();
    // The device is known to the log-in module but not logged in.
    {
        // With the handle cleared and the state set to not logged in, the device must be logged in
        // again before the PTZ request can run.
        m_dc->EditDevice(kPtz2, [&](DEVICE_INFO &d) { d.lLoginHandle = 0; });
    }
    m_dc->SetDeviceState(kPtz2, DEVICE_STATE_NOT_LOGGED_IN);
    PROCESS_MSG queue;
    queue.nCommand = CMD_ADD_LOGIN_QUEUE;
    queue.nDeviceId = kPtz2;
    // The notification hands the device to the real log-in module.
    Notify(queue);

    PROCESS_MSG msg;
    PtzControlMsg{kPtz2, 1, 48, 1, false}.To(msg, CMD_PTZ_FUNCTION);
    // The context id must come back unchanged in the answer of the parked request.
    msg.nContextId = 4242;
    const unsigned seq = Submit(msg);
    const PROCESS_MSG answer = WaitAnswer(seq);
    QCOMPARE(answer.nResult, 0);
    QCOMPARE(answer.nContextId, 4242);
    QCOMPARE(m_dc->GetDeviceState(kPtz2), int(DEVICE_STATE_LOGGED_IN));
    QCOMPARE(m_net0.Ptz("PTZ2", 1).nLastFunction, 48);
    PTZ_RUN_STATE state;
    QCOMPARE(m_dc->GetPtzRunState(MakeChannelKey(kPtz2, 1), &state), 0);
    // Function 48 stores run kind 2, the same as the "pattern" row above.
    QCOMPARE(state.runningFunction, 2);

    // Answered once: a later request's answer is the marker.
    PROCESS_MSG marker;
    // Code 266 is answered -1 in every test here; waiting for its answer gives the parked request
    // time to be answered a second time, which AnswersTo would then show.
    marker.nCommand = 266;
    QCOMPARE(Request(marker).nResult, -1);
    QCOMPARE(AnswersTo(seq), 1);
}

void TestConfigureMdl::parkedRequestFollowsTheLoginAnswer_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("loginResult");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("expected");
    // Log-in results -2 and -1 fail the parked request. Results 1 and 0 make the scripted module
    // log the device in first and the request then runs. A silent module with a 100 ms wait times
    // the request out with -1.
    QTest::newRow("261 log-in failed") << int(CMD_PTZ_FUNCTION) << -2 << false << -1;
    QTest::newRow("261 logged in before") << int(CMD_PTZ_FUNCTION) << 1 << false << 0;
    QTest::newRow("261 logged in now") << int(CMD_PTZ_FUNCTION) << 0 << false << 0;
    QTest::newRow("261 no answer in time") << int(CMD_PTZ_FUNCTION) << 0 << true << -1;
    QTest::newRow("272 log-in failed") << int(CMD_LOGIN_READ_CONFIG) << -1 << false << -1;
    QTest::newRow("272 logged in") << int(CMD_LOGIN_READ_CONFIG) << 0 << false << 0;
}

void TestConfigureMdl::parkedRequestFollowsTheLoginAnswer()
{
    QFETCH(int, code);
    QFETCH(int, loginResult);
    QFETCH(bool, silent);
    QFETCH(int, expected);
    CScriptedLogin *login = nullptr;
    // The short wait is used only for the silent row, so its timeout comes quickly.
    NewHub(&login, silent ? 100 : CONFIGURE_LOGIN_WAIT_MS);
    login->result = loginResult;
    login->silent = silent;
    const int device = code == CMD_LOGIN_READ_CONFIG ? kNvr1 : kPtz2;
    m_dc->SetDeviceState(device, DEVICE_STATE_NOT_LOGGED_IN);

    PROCESS_MSG msg;
    PtzControlMsg{device, 1, 44, 1, false}.To(msg, code);
    const unsigned seq = Submit(msg);
    const PROCESS_MSG answer = WaitAnswer(seq);
    QCOMPARE(answer.nResult, expected);
    QCOMPARE(answer.nCommand, code);
    // A parked request asks the log-in module exactly once.
    QCOMPARE(login->requests.load(), 1);
    PROCESS_MSG marker;
    marker.nCommand = 266;
    QCOMPARE(Request(marker).nResult, -1);
    QCOMPARE(AnswersTo(seq), 1);
}

void TestConfigureMdl::remoteConfigBlocksTravelAsLoans()
{
    NewHub();
    CBlockLoanTable *loans = CBlockLoanTable::Instance();

    // 262: the screen division block of the decoder, read into the loan.
    SCREEN_DIVISION_CONFIG screen;
    // Filling the block with 0x5A means any byte the module did not overwrite would differ from
    // the device's block.
    std::memset(&screen, 0x5A, sizeof(screen));
    PROCESS_MSG get;
    RemoteConfigMsg{kDec1, NETSDK_CFG_SCREEN_DIVISION, -1, 0}.To(get, CMD_GET_REMOTE_CONFIG);
    // The sequence number is set by hand because the loan must be registered under it before the
    // request is submitted.
    get.nSeq = ++m_seq;
    get.nKind = MSG_REQUEST;
    {
        // The CBlockLoans guard spans the lend, the submit and the wait, so the block stays lent
        // until the answer has arrived.
        CBlockLoans lent(loans, get.nSeq);
        QVERIFY(loans->Lend(get.nSeq, BLOCK_LOAN_BLOCK, &screen, sizeof(screen)));
        m_hub->SubmitFromUi(get);
        QCOMPARE(WaitAnswer(get.nSeq).nResult, 0);
    }
    SCREEN_DIVISION_CONFIG expected = {};
    QCOMPARE(m_net3.deviceConfig("DEC1", NETSDK_CFG_SCREEN_DIVISION, -1, &expected, int(sizeof(expected))), 0);
    QVERIFY(std::memcmp(&screen, &expected, sizeof(screen)) == 0);

    // A loan shorter than the block: the module writes only the lent bytes.
    char small[16];
    std::memset(small, 0x11, sizeof(small));
    get.nSeq = ++m_seq;
    {
        CBlockLoans lent(loans, get.nSeq);
        QVERIFY(loans->Lend(get.nSeq, BLOCK_LOAN_BLOCK, small, sizeof(small)));
        m_hub->SubmitFromUi(get);
        QCOMPARE(WaitAnswer(get.nSeq).nResult, 0);
    }
    // Only the first 16 bytes of the device's block are written into the short loan.
    QVERIFY(std::memcmp(small, &expected, sizeof(small)) == 0);

    // No loan: -1, and an address in the message is not used.
    get.nSeq = ++m_seq;
    // The address in nParam5 points at screen; with no loan the answer is -1 and screen's first
    // byte keeps its 0x77.
    get.nParam5 = reinterpret_cast<std::intptr_t>(&screen);
    std::memset(&screen, 0x77, sizeof(screen));
    m_hub->SubmitFromUi(get);
    QCOMPARE(WaitAnswer(get.nSeq).nResult, -1);
    QCOMPARE(reinterpret_cast<unsigned char *>(&screen)[0], 0x77);

    // 263: channel names written from a lent block; the answer's nParam5 is 0.
    ZR_CHANNELNAME_CFG names = {};
    QCOMPARE(m_net0.deviceConfig("PTZ1", NETSDK_CFG_CHANNEL_NAME, -1, &names, int(sizeof(names))), 0);
    // Only channel 1's name is changed in the block read from the device before it is lent for the
    // write.
    CopyFixedText(names.stChannel[1].szName, "Lent name");
    PROCESS_MSG set;
    RemoteConfigMsg{kPtz1, NETSDK_CFG_CHANNEL_NAME, -1, 0}.To(set, CMD_SET_REMOTE_CONFIG);
    set.nSeq = ++m_seq;
    set.nKind = MSG_REQUEST;
    {
        CBlockLoans lent(loans, set.nSeq);
        QVERIFY(loans->Lend(set.nSeq, BLOCK_LOAN_BLOCK, &names, sizeof(names)));
        m_hub->SubmitFromUi(set);
        const PROCESS_MSG answer = WaitAnswer(set.nSeq);
        QCOMPARE(answer.nResult, 0);
        QCOMPARE(answer.nParam5, std::intptr_t(0));
    }
    ZR_CHANNELNAME_CFG stored = {};
    QCOMPARE(m_net0.deviceConfig("PTZ1", NETSDK_CFG_CHANNEL_NAME, -1, &stored, int(sizeof(stored))), 0);
    QCOMPARE(QByteArray(stored.stChannel[1].szName), QByteArray("Lent name"));

    // 267 and 268: the decoder's digital-channel tour, whole and per channel.
    std::unique_ptr<DECODER_CHANNEL_CONFIG> tour(new DECODER_CHANNEL_CONFIG());
    PROCESS_MSG tourGet;
    tourGet.nCommand = CMD_GET_DIGITAL_CHANNEL_TOUR;
    tourGet.nDeviceId = kDec1;
    // nParam8 -1 reads the whole digital-channel tour block, answered 1, with an entry count of 4.
    tourGet.nParam8 = -1;
    tourGet.nKind = MSG_REQUEST;
    tourGet.nSeq = ++m_seq;
    {
        CBlockLoans lent(loans, tourGet.nSeq);
        QVERIFY(loans->Lend(tourGet.nSeq, BLOCK_LOAN_BLOCK, tour.get(), sizeof(*tour)));
        m_hub->SubmitFromUi(tourGet);
        QCOMPARE(WaitAnswer(tourGet.nSeq).nResult, 1);
    }
    QCOMPARE(tour->nCount, 4);
    tour->stChannel[2].stRemote[0].nRemoteChannel = 3;
    CopyFixedText(tour->stChannel[2].stRemote[0].szAddress, "127.0.0.24");
    PROCESS_MSG tourSet = tourGet;
    tourSet.nCommand = CMD_SET_DIGITAL_CHANNEL_TOUR;
    // nParam8 2 writes only channel 2's entry from the lent block.
    tourSet.nParam8 = 2;
    tourSet.nSeq = ++m_seq;
    {
        CBlockLoans lent(loans, tourSet.nSeq);
        QVERIFY(loans->Lend(tourSet.nSeq, BLOCK_LOAN_BLOCK, tour.get(), sizeof(*tour)));
        m_hub->SubmitFromUi(tourSet);
        QCOMPARE(WaitAnswer(tourSet.nSeq).nResult, 1);
    }
    std::unique_ptr<DECODER_CHANNEL_CONFIG> again(new DECODER_CHANNEL_CONFIG());
    tourGet.nParam8 = 2;
    tourGet.nSeq = ++m_seq;
    {
        CBlockLoans lent(loans, tourGet.nSeq);
        QVERIFY(loans->Lend(tourGet.nSeq, BLOCK_LOAN_BLOCK, again.get(), sizeof(*again)));
        m_hub->SubmitFromUi(tourGet);
        QCOMPARE(WaitAnswer(tourGet.nSeq).nResult, 1);
    }
    // Reading channel 2 into a freshly zeroed block copies only that entry, so nCount stays 0
    // while the edited remote source comes back.
    QCOMPARE(again->nCount, 0);   // only the channel's entry is copied
    QCOMPARE(again->stChannel[2].stRemote[0].nRemoteChannel, 3);
    QCOMPARE(QByteArray(again->stChannel[2].stRemote[0].szAddress), QByteArray("127.0.0.24"));

    // A loan too short for the channel's entry: refused, nothing written.
    std::vector<char> shortBlock(1000, 0x33);
    tourGet.nSeq = ++m_seq;
    {
        CBlockLoans lent(loans, tourGet.nSeq);
        QVERIFY(loans->Lend(tourGet.nSeq, BLOCK_LOAN_BLOCK, shortBlock.data(), shortBlock.size()));
        m_hub->SubmitFromUi(tourGet);
        QCOMPARE(WaitAnswer(tourGet.nSeq).nResult, -1);
    }
    // The first byte keeps its 0x33, so the refused request wrote nothing into the loan.
    QCOMPARE(shortBlock[0], char(0x33));
}

void TestConfigureMdl::loanTableBoundsEveryCopy()
{
    // A table of its own, apart from the shared one, so its checks do not touch the loans of other
    // tests.
    CBlockLoanTable table;
    char buffer[8] = {};
    // Lend refuses a null block, a zero length, more than kMaxLoanBytes and a second loan of the
    // same kind under the same sequence number.
    QVERIFY(!table.Lend(1, BLOCK_LOAN_BLOCK, nullptr, 8));
    QVERIFY(!table.Lend(1, BLOCK_LOAN_BLOCK, buffer, 0));
    QVERIFY(!table.Lend(1, BLOCK_LOAN_BLOCK, buffer, CBlockLoanTable::kMaxLoanBytes + 1));
    QVERIFY(table.Lend(1, BLOCK_LOAN_BLOCK, buffer, sizeof(buffer)));
    QVERIFY(!table.Lend(1, BLOCK_LOAN_BLOCK, buffer, sizeof(buffer)));
    const char data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Writes are bounded by the 8 lent bytes: 10 bytes at 0 and 3 bytes at offset 6 would pass the
    // end, while 2 bytes at 6 end exactly at 8, putting data[1], which is 2, into buffer[7].
    QVERIFY(!table.Write(1, BLOCK_LOAN_BLOCK, 0, data, 10));
    QVERIFY(!table.Write(1, BLOCK_LOAN_BLOCK, 6, data, 3));
    QVERIFY(table.Write(1, BLOCK_LOAN_BLOCK, 6, data, 2));
    QCOMPARE(buffer[7], char(2));
    char out[10] = {};
    // Asking for 10 bytes from offset 4 returns only the 8 - 4 = 4 bytes left; a kind never lent
    // returns -1.
    QCOMPARE(table.Read(1, BLOCK_LOAN_BLOCK, 4, out, 10), 4LL);
    QCOMPARE(table.Read(1, BLOCK_LOAN_INPUT, 0, out, 10), -1LL);
    // After Withdraw the sequence number has no loan: writes fail, its length is 0 and the table
    // is empty.
    table.Withdraw(1);
    QVERIFY(!table.Write(1, BLOCK_LOAN_BLOCK, 0, data, 1));
    QCOMPARE(table.Length(1, BLOCK_LOAN_BLOCK), size_t(0));
    QCOMPARE(table.Count(), 0);
}

void TestConfigureMdl::channelNamesReadAndWritten()
{
    NewHub();
    PROCESS_MSG get;
    get.nCommand = CMD_GET_CHANNEL_NAME;
    get.nDeviceId = kPtz1;
    QCOMPARE(Request(get).nResult, 0);
    // Channel 2's name "Hall" comes from the device fixture.
    QCOMPARE(m_dc->GetChannelName(kPtz1, 2), QStringLiteral("Hall"));

    ZR_CHANNELNAME_CFG names = {};
    // The set request carries no block, so the module writes the names held in the data center;
    // the test edits them there first.
    QCOMPARE(m_dc->GetChannelNames(kPtz1, &names), 0);
    CopyFixedText(names.stChannel[2].szName, "Lobby");
    QCOMPARE(m_dc->SetChannelNames(kPtz1, &names), 0);
    PROCESS_MSG set;
    set.nCommand = CMD_SET_CHANNEL_NAME;
    set.nDeviceId = kPtz1;
    const PROCESS_MSG answer = Request(set);
    QCOMPARE(answer.nResult, 0);
    QCOMPARE(answer.nParam5, std::intptr_t(0));
    ZR_CHANNELNAME_CFG stored = {};
    QCOMPARE(m_net0.deviceConfig("PTZ1", NETSDK_CFG_CHANNEL_NAME, -1, &stored, int(sizeof(stored))), 0);
    QCOMPARE(QByteArray(stored.stChannel[2].szName), QByteArray("Lobby"));

    // A P2P device with a configuration log-in: it is opened on first use.
    get.nDeviceId = kP2p1;
    // The count of 1 is the log-in made in init; the first request opens a separate configuration
    // log-in and the second reuses it.
    QCOMPARE(m_net1.deviceCounter("P2P1", "Logins"), 1LL);
    QCOMPARE(Request(get).nResult, 0);
    QCOMPARE(m_net1.deviceCounter("P2P1", "Logins"), 2LL);
    {
        const std::optional<DEVICE_INFO> d = m_dc->CopyDevice(kP2p1);
        QVERIFY(d->lConfigHandle != 0);
        QVERIFY(d->lConfigHandle != d->lLoginHandle);
    }
    QCOMPARE(Request(get).nResult, 0);
    QCOMPARE(m_net1.deviceCounter("P2P1", "Logins"), 2LL);
}

void TestConfigureMdl::decoderSettings()
{
    NewHub();
    // 269: decoder channel 1 shows channel 3 of the NVR.
    PROCESS_MSG link;
    // Links decoder channel 1 to NVR channel 3; the answer is 1, not 0.
    DecoderLinkMsg{kDec1, 1, kNvr1, 3}.To(link);
    QCOMPARE(Request(link).nResult, 1);
    std::unique_ptr<DECODER_CHANNEL_CONFIG> block(new DECODER_CHANNEL_CONFIG());
    QCOMPARE(m_net3.deviceConfig("DEC1", NETSDK_CFG_DECODER_CHANNELS, -1, block.get(), int(sizeof(*block))), 0);
    const DECODER_CHANNEL_ENTRY &e = block->stChannel[1];
    QCOMPARE(e.nEnable, 1);
    QCOMPARE(e.nLinkMode, int(DECODER_LINK_SINGLE));
    QCOMPARE(e.nCfgNumber, 0);
    // The remote source is filled from the NVR's stored record: address, port, user name and
    // password.
    const REMOTE_CH_CFG &source = e.stRemote[0];
    QCOMPARE(source.nEnable, 1);
    QCOMPARE(QByteArray(source.szAddress), QByteArray("127.0.0.24"));
    QCOMPARE(source.nPort, 8000);
    QCOMPARE(QByteArray(source.szUserName), QByteArray("admin"));
    QCOMPARE(QByteArray(source.szPassword), QByteArray("nvr12345"));
    QCOMPARE(source.nRemoteChannel, 3);
    // Channel 0 of the decoder is left disabled.
    QCOMPARE(block->stChannel[0].nEnable, 0);
    DecoderLinkMsg{kDec1, 1, kMissing, 3}.To(link);
    QCOMPARE(Request(link).nResult, -1);
    // DECODER_CHANNEL_MAX is refused like the missing source device.
    DecoderLinkMsg{kDec1, DECODER_CHANNEL_MAX, kNvr1, 3}.To(link);
    QCOMPARE(Request(link).nResult, -1);

    // 271 and 270: one window, then all windows.
    PROCESS_MSG div;
    // Showing window 2 alone gives mode 0 and a mask of 4, which is bit 2.
    ScreenDivisionMsg{kDec1, true, 2}.To(div);
    QCOMPARE(Request(div).nResult, 0);
    SCREEN_DIVISION_CONFIG screen = {};
    QCOMPARE(m_net3.deviceConfig("DEC1", NETSDK_CFG_SCREEN_DIVISION, -1, &screen, int(sizeof(screen))), 0);
    QCOMPARE(screen.nMode, 0);
    QCOMPARE(screen.nChannelMask, 4);
    QCOMPARE(int(screen.byChannel), 2);
    PROCESS_MSG get;
    get.nCommand = CMD_GET_SCREEN_DIVISION;
    get.nDeviceId = kDec1;
    PROCESS_MSG answer = Request(get);
    QCOMPARE(answer.nResult, 1);
    // Reading back answers 1 with the mode in nParam2: 0 after the single window, 2 after all
    // windows.
    QCOMPARE(answer.nParam2, 0);
    ScreenDivisionMsg{kDec1, false, 0}.To(div);
    QCOMPARE(Request(div).nResult, 0);
    QCOMPARE(m_net3.deviceConfig("DEC1", NETSDK_CFG_SCREEN_DIVISION, -1, &screen, int(sizeof(screen))), 0);
    QCOMPARE(screen.nMode, 2);
    QCOMPARE(screen.nChannelMask, 0xF);
    answer = Request(get);
    QCOMPARE(answer.nResult, 1);
    QCOMPARE(answer.nParam2, 2);
    // Window 40 is refused with -1.
    ScreenDivisionMsg{kDec1, true, 40}.To(div);
    QCOMPARE(Request(div).nResult, -1);
}

void TestConfigureMdl::loginReadConfigKeepsTheDecodeFlag()
{
    NewHub();
    PROCESS_MSG msg;
    msg.nCommand = CMD_LOGIN_READ_CONFIG;
    msg.nDeviceId = kNvr1;
    msg.nChannel = 2;
    // Reading channel 2 of the NVR after log-in stores a preview-window record keyed by the NVR's
    // id with mode 2 and the SVAC flag on.
    QCOMPARE(Request(msg).nResult, 0);
    PREVIEW_WINDOW_RECORD record;
    QCOMPARE(m_dc->GetPreviewWindow(kNvr1, 2, &record), 0);
    QCOMPARE(record.key, kNvr1);
    QCOMPARE(record.mode, 2);
    QVERIFY(record.svacEnabled);
    // A device whose channels are not digital sources: the flag goes off.
    msg.nDeviceId = kDec1;
    QCOMPARE(Request(msg).nResult, 0);
    QCOMPARE(m_dc->GetPreviewWindow(kDec1, 2, &record), 0);
    QVERIFY(!record.svacEnabled);
}

void TestConfigureMdl::alarmOutputsSwitch()
{
    NewHub();
    PROCESS_MSG msg;
    // Output 1 is switched on and then off; the answers carry nParam5 0.
    AlarmOutputMsg{kPtz1, true, 1, NETSDK_IO_ALARM_OUTPUT}.To(msg);
    PROCESS_MSG answer = Request(msg);
    QCOMPARE(answer.nResult, 0);
    QCOMPARE(answer.nParam5, std::intptr_t(0));
    QCOMPARE(m_net0.alarmOutput("PTZ1", 1), 1);
    AlarmOutputMsg{kPtz1, false, 1, NETSDK_IO_ALARM_OUTPUT}.To(msg);
    QCOMPARE(Request(msg).nResult, 0);
    QCOMPARE(m_net0.alarmOutput("PTZ1", 1), 0);
    // Another I/O type is not carried out, so it is not reported done.
    AlarmOutputMsg{kPtz1, true, 1, 2}.To(msg);
    QCOMPARE(Request(msg).nResult, -1);
    QCOMPARE(m_net0.alarmOutput("PTZ1", 1), 0);
    // An output the device does not have.
    AlarmOutputMsg{kPtz1, true, 5, NETSDK_IO_ALARM_OUTPUT}.To(msg);
    QCOMPARE(Request(msg).nResult, -1);
}

void TestConfigureMdl::networkChangeReachesTheDevice()
{
    NewHub();
    SetDeviceNetworkMsg m;
    // The new address and port go in settings while the log-in block holds PTZ2's current address
    // and password.
    CopyFixedText(m.settings.szIP, "127.0.0.42");
    CopyFixedText(m.settings.szNetmask, "255.0.0.0");
    CopyFixedText(m.settings.szGateway, "127.0.0.254");
    m.settings.nTcpPort = 37790;
    m.login.nFac = 0;
    CopyFixedText(m.login.szIP, "127.0.0.22");
    m.login.nPort = 37777;
    CopyFixedText(m.login.szUserName, "admin");
    CopyFixedText(m.login.szPassword, "ptz22222");
    PROCESS_MSG msg;
    m.To(msg);
    // The Logins counter is taken before the request so the closing of the temporary log-in can be
    // seen afterwards.
    const long long loginsBefore = m_net0.deviceCounter("PTZ2", "Logins");
    QCOMPARE(Request(msg).nResult, 0);
    char address[64] = {};
    int port = 0;
    QCOMPARE(m_net0.deviceAddress("PTZ2", address, int(sizeof(address)), &port), 0);
    QCOMPARE(QByteArray(address), QByteArray("127.0.0.42"));
    QCOMPARE(port, 37790);
    // The temporary log-in is closed again.
    QCOMPARE(m_net0.deviceCounter("PTZ2", "Logins"), loginsBefore);
    // Wrong password now: the log-in fails.
    CopyFixedText(m.login.szIP, "127.0.0.42");
    m.login.nPort = 37790;
    CopyFixedText(m.login.szPassword, "wrong");
    m.To(msg);
    QCOMPARE(Request(msg).nResult, -1);

    // 275 over the LAN: the found device's block with a new address.
    SetNetworkOverLanMsg lan;
    SEARCH_DEVICE_INFO found[SEARCH_DEVICE_MAX];
    int count = 0;
    // The search runs straight through the vendor 0 SDK, with a 5000 ms bound, to get the network
    // block of the device at 127.0.0.21.
    QVERIFY(CSDKManager::Instance()->GetNetSDK(0)->SearchDevice(found, &count, 5000));
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (QByteArray(found[i].szAddress) == "127.0.0.21")
            index = i;
    QVERIFY(index >= 0);
    lan.block = found[index].stNet;
    // Changing the last byte of the address to 51 moves the device to 127.0.0.51.
    lan.block.byIP[3] = 51;
    lan.login.nFac = 0;
    lan.To(msg);
    QCOMPARE(Request(msg).nResult, 0);
    QCOMPARE(m_net0.deviceAddress("PTZ1", address, int(sizeof(address)), &port), 0);
    QCOMPARE(QByteArray(address), QByteArray("127.0.0.51"));
    // An SDK answering 1 has done it as well; 2 is a failure.
    QCOMPARE(m_net0.failNext("WBOR_SetConfigOverNet", 1), 0);
    QCOMPARE(Request(msg).nResult, 0);
    QCOMPARE(m_net0.failNext("WBOR_SetConfigOverNet", 2), 0);
    QCOMPARE(Request(msg).nResult, -1);
    lan.login.nFac = 7;   // no such SDK
    lan.To(msg);
    QCOMPARE(Request(msg).nResult, -1);
}

void TestConfigureMdl::timeSyncSetsTheDeviceClock()
{
    NewHub();
    // Both clocks are set far behind now, so the loop below can tell when each sync has landed.
    const long long y2001 = 978307200;
    QCOMPARE(m_net0.setClock("PTZ1", y2001), 0);
    QCOMPARE(m_net1.setClock("P2P1", y2001), 0);
    PROCESS_MSG msg;
    msg.nCommand = CMD_SYNC_DEVICE_TIME;
    msg.nDeviceId = kPtz1;
    Notify(msg);
    msg.nDeviceId = kP2p1;
    Notify(msg);
    const long long now = QDateTime::currentSecsSinceEpoch();
    QDeadlineTimer bound(10000);
    // Waits up to 10 seconds until both device clocks are within 5 seconds of now.
    while ((m_net0.clock("PTZ1") < now - 5 || m_net1.clock("P2P1") < now - 5) && !bound.hasExpired())
        QThread::msleep(2);
    QVERIFY(qAbs(m_net0.clock("PTZ1") - now) < 5);
    QVERIFY(qAbs(m_net1.clock("P2P1") - now) < 5);
    // Only one sync reaches PTZ1 for the one notification.
    QCOMPARE(m_net0.deviceCounter("PTZ1", "TimeSyncs"), 1LL);
    // No answer to a notification.
    PROCESS_MSG marker;
    marker.nCommand = 266;
    QCOMPARE(Request(marker).nResult, -1);
    QCOMPARE(m_log.OfCommand(CMD_SYNC_DEVICE_TIME, MSG_RESPONSE).size(), 0);
}

void TestConfigureMdl::lanSearchStoresEachVendorsDevicesCapped()
{
    NewHub();
    QTemporaryDir dir;
    const QString many = dir.filePath("many.ini");
    {
        QFile f(many);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 150 vendor-0 devices with no search delay, to reach the cap on stored results.
        f.write(SearchDeviceFile(0, 150, 0));
    }
    // Only the vendor 0 copy reads the large file; the other two keep the fixture's devices.
    QCOMPARE(m_net0.reset(many.toUtf8().constData()), 0);
    // Results of an earlier search are gone before the new one answers.
    SEARCH_DEVICE_INFO old = {};
    old.nVendor = 3;
    CopyFixedText(old.szAddress, "127.9.9.9");
    // An old vendor-3 result in the data center, which the new search must remove.
    m_dc->AddSearchResult(old);

    PROCESS_MSG msg;
    msg.nCommand = CMD_LAN_SEARCH;
    Notify(msg);
    QDeadlineTimer bound(20000);
    while (m_log.OfCommand(CMD_LAN_SEARCH_RESULT).size() < 4 && !bound.hasExpired())
        QThread::msleep(2);
    const QList<PROCESS_MSG> results = m_log.OfCommand(CMD_LAN_SEARCH_RESULT);
    // Four results: one start message, then one per SDK.
    QCOMPARE(results.size(), 4);
    const LanSearchResultMsg start = LanSearchResultMsg::From(results[0]);
    QCOMPARE(start.result, 0);
    // The start message gives the SDK count 3 and vendor -1.
    QCOMPARE(start.sdkCount, 3);
    QCOMPARE(start.vendor, -1);
    QList<int> vendors;
    for (int i = 1; i < 4; ++i) {
        const LanSearchResultMsg r = LanSearchResultMsg::From(results[i]);
        QCOMPARE(r.result, 0);
        QCOMPARE(r.sdkCount, 0);
        vendors << r.vendor;
    }
    // Vendor results may arrive in any order, so they are sorted before the compare.
    std::sort(vendors.begin(), vendors.end());
    QCOMPARE(vendors, QList<int>({0, 1, 3}));

    SEARCH_DEVICE_INFO r;
    int n = 0;
    // Vendor 0's results are stored in file order ("Found 0", "Found 1", and so on) and stop at
    // SEARCH_DEVICE_MAX.
    for (int got = m_dc->GetFirstSearchResult(&r, 0); got == 0; got = m_dc->GetNextSearchResult(&r, 0)) {
        QCOMPARE(QByteArray(r.szDevName), "Found " + QByteArray::number(n));
        QCOMPARE(r.nVendor, 0);
        ++n;
    }
    QCOMPARE(n, int(SEARCH_DEVICE_MAX));
    // Vendor 3's devices in the order of the device file, the old one gone.
    QCOMPARE(m_dc->GetFirstSearchResult(&r, 3), 0);
    QCOMPARE(QByteArray(r.szAddress), QByteArray("127.0.0.23"));
    QCOMPARE(r.nDevType, 5);
    QCOMPARE(m_dc->GetNextSearchResult(&r, 3), 0);
    QCOMPARE(QByteArray(r.szAddress), QByteArray("127.0.0.24"));
    QCOMPARE(QByteArray(r.szPassword), QByteArray("nvr12345"));
    QCOMPARE(m_dc->GetNextSearchResult(&r, 3), -1);
    QCOMPARE(m_dc->GetFirstSearchResult(&r, 1), 0);
    QCOMPARE(QByteArray(r.szDevName), QByteArray("Cloud Camera"));

    // A failing search is reported with -1 for its vendor.
    m_log.Clear();
    // The vendor 3 SDK fails its next search with -1.
    QCOMPARE(m_net3.failNext("Wbor_SearchDevice", -1), 0);
    Notify(msg);
    bound = QDeadlineTimer(20000);
    while (m_log.OfCommand(CMD_LAN_SEARCH_RESULT).size() < 4 && !bound.hasExpired())
        QThread::msleep(2);
    int failed = 0;
    for (const PROCESS_MSG &m : m_log.OfCommand(CMD_LAN_SEARCH_RESULT))
        if (m.nParam2 == 3) {
            QCOMPARE(m.nResult, -1);
            ++failed;
        }
    QCOMPARE(failed, 1);
}

void TestConfigureMdl::lanSearchKeepsTheVendorOrder()
{
    // An application folder whose catalogue names vendors 0, 1, 3, 5 and 11,
    // each an SDK-folder copy of the stand-in.
    QTemporaryDir app;
    QVERIFY(QDir(app.path()).mkpath("SDK"));
    const QString sdkDir = CSDKManager::Instance()->SdkDir();
    const int vendors[] = {0, 1, 3, 5, 11};
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<NetSDK><Total Number=\"5\">";
    for (int v : vendors) {
        const QString folder = QStringLiteral("Net%1").arg(v);
        // Each vendor folder is a link to the same SDK folder the shared manager uses, and the
        // catalogue written below lists the five vendors in this order.
        QVERIFY(QFile::link(sdkDir + '/' + folder, app.path() + "/SDK/" + folder));
        xml += "<NetSDKName path=\"" + folder.toUtf8() + "/libnetsdk_sim.so\" fac=\"" + QByteArray::number(v)
               + "\" Dirpath=\"" + folder.toUtf8() + "\" Info=\"v\" decode=\"0\"/>";
    }
    xml += "</Total></NetSDK><PlaySDK><Total Number=\"0\"></Total></PlaySDK>\n";
    {
        QFile f(app.path() + "/SDK/SDKInfo.xml");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    // A manager of its own reads this application folder's catalogue and is handed to the hub
    // below.
    CSDKManager manager(app.path());
    manager.LoadNetSDKs();
    QCOMPARE(manager.NetSDKCount(), 5);
    // Each vendor's copy serves two devices; vendors 0 and 11 search slowly.
    SimNet nets[5];
    for (int i = 0; i < 5; ++i) {
        QVERIFY(nets[i].Load(app.path() + QStringLiteral("/SDK/Net%1/libnetsdk_sim.so").arg(vendors[i])));
        const QString file = app.filePath(QStringLiteral("v%1.ini").arg(vendors[i]));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Vendors 0 and 11 search for 150 ms and the others for 30 ms, so the search spans show
        // which searches overlap.
        f.write(SearchDeviceFile(vendors[i], 2, vendors[i] == 0 || vendors[i] == 11 ? 150 : 30));
        f.close();
        QCOMPARE(nets[i].reset(file.toUtf8().constData()), 0);
    }

    NewHub(nullptr, CONFIGURE_LOGIN_WAIT_MS, &manager);
    PROCESS_MSG msg;
    msg.nCommand = CMD_LAN_SEARCH;
    Notify(msg);
    QDeadlineTimer bound(20000);
    while (m_log.OfCommand(CMD_LAN_SEARCH_RESULT).size() < 6 && !bound.hasExpired())
        QThread::msleep(2);
    const QList<PROCESS_MSG> results = m_log.OfCommand(CMD_LAN_SEARCH_RESULT);
    QCOMPARE(results.size(), 6);
    // Six results: the start message, whose nChannel gives the 5 SDKs, and one per vendor.
    QCOMPARE(results[0].nChannel, 5);

    long long start[5], end[5];
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(nets[i].searchSpan(&start[i], &end[i]), 1);
        QVERIFY(end[i] >= start[i]);
    }
    enum { v0, v1, v3, v5, v11 };
    // The spans show 0 and 11 searching at the same time, 3 starting after 11 ends, 5 after 0, and
    // 1 after 5.
    QVERIFY(start[v11] < end[v0] && start[v0] < end[v11]);   // 0 and 11 at once
    QVERIFY(start[v3] >= end[v11]);                           // 3 after 11
    QVERIFY(start[v5] >= end[v0]);                            // 5 after 0
    QVERIFY(start[v1] >= end[v5]);                            // 1 after 5
    SEARCH_DEVICE_INFO r;
    for (int v : vendors) {
        QCOMPARE(m_dc->GetFirstSearchResult(&r, v), 0);
        QCOMPARE(r.nVendor, v);
    }
    // The hub is destroyed before the local manager and SDK copies it uses go out of scope; the
    // copies are then reset to the fixture.
    m_hub.reset();
    for (SimNet &net : nets)
        net.reset(FixtureFile().toUtf8().constData());
}

void TestConfigureMdl::everyInjectedFailureIsAnswered_data()
{
    // entry names the SDK function the simulated SDK fails on its next call. An empty entry
    // injects nothing: code 266, a code outside the table and an unknown device are answered -1
    // without any failure.
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("device");
    QTest::addColumn<QByteArray>("entry");
    const QByteArray ptz = "Wbor_SendPtzCtrl", get = "Wbor_GetDevConfig", set = "Wbor_SetDevConfig";
    QTest::newRow("252") << int(CMD_GET_PRESETS) << int(kPtz1) << ptz;
    QTest::newRow("253") << int(CMD_SET_PRESET) << int(kPtz1) << ptz;
    QTest::newRow("254") << int(CMD_DELETE_PRESET) << int(kPtz1) << ptz;
    QTest::newRow("255") << int(CMD_GET_TOUR) << int(kPtz1) << ptz;
    QTest::newRow("256") << int(CMD_ADD_TOUR_POINT) << int(kPtz1) << ptz;
    QTest::newRow("257") << int(CMD_DELETE_TOUR_POINT) << int(kPtz1) << ptz;
    QTest::newRow("258") << int(CMD_CLEAR_TOUR) << int(kPtz1) << ptz;
    QTest::newRow("259") << int(CMD_PTZ_DIRECTION) << int(kPtz1) << ptz;
    QTest::newRow("260") << int(CMD_PTZ_LENS) << int(kPtz1) << ptz;
    QTest::newRow("261") << int(CMD_PTZ_FUNCTION) << int(kPtz1) << ptz;
    QTest::newRow("262") << int(CMD_GET_REMOTE_CONFIG) << int(kDec1) << get;
    QTest::newRow("263") << int(CMD_SET_REMOTE_CONFIG) << int(kDec1) << set;
    QTest::newRow("264") << int(CMD_GET_CHANNEL_NAME) << int(kPtz1) << get;
    QTest::newRow("265") << int(CMD_SET_CHANNEL_NAME) << int(kPtz1) << set;
    QTest::newRow("267") << int(CMD_GET_DIGITAL_CHANNEL_TOUR) << int(kDec1) << get;
    QTest::newRow("268") << int(CMD_SET_DIGITAL_CHANNEL_TOUR) << int(kDec1) << set;
    QTest::newRow("269 read") << int(CMD_SET_DECODER_LINK) << int(kDec1) << get;
    QTest::newRow("269 write") << int(CMD_SET_DECODER_LINK) << int(kDec1) << set;
    QTest::newRow("270") << int(CMD_GET_SCREEN_DIVISION) << int(kDec1) << get;
    QTest::newRow("271 read") << int(CMD_SET_SCREEN_DIVISION) << int(kDec1) << get;
    QTest::newRow("271 write") << int(CMD_SET_SCREEN_DIVISION) << int(kDec1) << set;
    QTest::newRow("272") << int(CMD_LOGIN_READ_CONFIG) << int(kNvr1) << get;
    QTest::newRow("273") << int(CMD_ALARM_OUTPUT) << int(kPtz1) << QByteArray("Wbor_IoControl");
    QTest::newRow("274 log-in") << int(CMD_SET_DEVICE_NETWORK) << int(kPtz2) << QByteArray("Wbor_LoginDevice");
    QTest::newRow("274 write") << int(CMD_SET_DEVICE_NETWORK) << int(kPtz2) << set;
    QTest::newRow("275") << int(CMD_SET_NETWORK_OVER_LAN) << int(kPtz1) << QByteArray("WBOR_SetConfigOverNet");
    QTest::newRow("266") << 266 << int(kPtz1) << QByteArray();
    QTest::newRow("outside the table") << 300 << int(kPtz1) << QByteArray();
    QTest::newRow("unknown device") << int(CMD_GET_PRESETS) << int(kMissing) << QByteArray();
}

void TestConfigureMdl::everyInjectedFailureIsAnswered()
{
    QFETCH(int, code);
    QFETCH(int, device);
    QFETCH(QByteArray, entry);
    NewHub();
    const std::optional<DEVICE_INFO> d = m_dc->CopyDevice(device);
    // An unknown device uses the vendor 0 copy, which is not touched because its entry is empty.
    SimNet &net = Net(d ? d->nDevFac : 0);
    if (!entry.isEmpty()) {
        QCOMPARE(net.failNext(entry.constData(), -1), 0);
    }
    PROCESS_MSG msg;
    msg.nCommand = code;
    msg.nDeviceId = device;
    msg.nChannel = 1;
    // Fields several codes read: function 48 for the PTZ function code and 1 otherwise, the alarm
    // output type for the alarm code and 2 otherwise, and the NVR as the decoder link source in
    // nParam9.
    msg.nParam2 = code == CMD_PTZ_FUNCTION ? 48 : 1;
    msg.nParam3 = 2;
    msg.nParam8 = code == CMD_ALARM_OUTPUT ? NETSDK_IO_ALARM_OUTPUT : 2;
    msg.nParam9 = kNvr1;
    if (code == CMD_SET_DEVICE_NETWORK) {
        SetDeviceNetworkMsg m;
        CopyFixedText(m.settings.szIP, "127.0.0.43");
        CopyFixedText(m.login.szIP, "127.0.0.22");
        m.login.nPort = 37777;
        CopyFixedText(m.login.szUserName, "admin");
        CopyFixedText(m.login.szPassword, "ptz22222");
        m.To(msg);
    } else if (code == CMD_SET_NETWORK_OVER_LAN) {
        SetNetworkOverLanMsg m;
        m.To(msg);
    } else if (code == CMD_SET_CHANNEL_NAME) {
        ZR_CHANNELNAME_CFG names = {};
        // Zeroed channel names are stored so the set request has names to write.
        m_dc->SetChannelNames(kPtz1, &names);
    }
    msg.nKind = MSG_REQUEST;
    msg.nSeq = ++m_seq;
    std::unique_ptr<DECODER_CHANNEL_CONFIG> block(new DECODER_CHANNEL_CONFIG());
    // The guard is made for every row, but a block is lent only for the four block codes.
    CBlockLoans lent(CBlockLoanTable::Instance(), msg.nSeq);
    if (code == CMD_GET_REMOTE_CONFIG || code == CMD_SET_REMOTE_CONFIG || code == CMD_GET_DIGITAL_CHANNEL_TOUR
        || code == CMD_SET_DIGITAL_CHANNEL_TOUR) {
        // Of those four, only the remote-config get and set take the screen division type in
        // nParam8.
        if (code <= CMD_SET_REMOTE_CONFIG)
            msg.nParam8 = NETSDK_CFG_SCREEN_DIVISION;
        QVERIFY(CBlockLoanTable::Instance()->Lend(msg.nSeq, BLOCK_LOAN_BLOCK, block.get(), sizeof(*block)));
    }
    m_hub->SubmitFromUi(msg);
    const PROCESS_MSG answer = WaitAnswer(msg.nSeq);
    // Every row must be answered once with -1 under its own code.
    QCOMPARE(answer.nResult, -1);
    QCOMPARE(answer.nCommand, code);
}

// The parking watch begins a wait only when it has a deadline to time: with
// nothing parked it sleeps through any move of the clock until a request is
// parked, and goes back to sleep once that request is answered.
void TestConfigureMdl::parkingWatchSleepsWithNothingParked()
{
    // A clock the test moves by hand, starting at a fixed time in milliseconds, records the
    // deadline of each wait the parking watch begins.
    const qint64 start = 1700000000LL * 1000;
    auto clock = std::make_shared<CWaitLogClock>(start);
    CScriptedLogin *login = nullptr;
    // A 5000 ms log-in wait with a silent log-in module, so the parked request can only end by its
    // deadline.
    NewHub(&login, 5000, nullptr, clock);
    login->silent = true;
    const qint64 nothing = CWaitLogClock::kNoDeadline;
    // QTRY_COMPARE retries until the watch has begun its one wait with no deadline.
    QTRY_COMPARE(clock->Deadlines(), QList<qint64>{nothing});

    // Sixty one-second steps move the clock but must not start any new wait, which the next
    // compare confirms.
    for (int i = 0; i < 60; ++i)
        clock->AdvanceMs(1000);
    m_dc->SetDeviceState(kPtz2, DEVICE_STATE_NOT_LOGGED_IN);
    PROCESS_MSG msg;
    PtzControlMsg{kPtz2, 1, 44, 1, false}.To(msg, CMD_PTZ_FUNCTION);
    const unsigned seq = Submit(msg);
    // The parked request is the marker: the watch's next wait is for its
    // deadline, with no wait between.
    const qint64 parkedAt = start + 60000;
    QTRY_COMPARE(clock->Deadlines(), (QList<qint64>{nothing, parkedAt + 5000}));

    // Moving the clock to the deadline answers the parked request -1, after which the watch waits
    // again with no deadline.
    clock->AdvanceMs(5000);
    QCOMPARE(WaitAnswer(seq).nResult, -1);
    QTRY_COMPARE(clock->Deadlines(), (QList<qint64>{nothing, parkedAt + 5000, nothing}));
}

QTEST_GUILESS_MAIN(TestConfigureMdl)
#include "tst_configuremdl.moc"
