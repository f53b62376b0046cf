// The device log-in module inside the logic hub, against the network SDK
// stand-ins of the SDK folder beside the executable (loaded by a CSDKManager
// from the real catalogue) and the DDNS stand-in. The module's workers run on
// a clock that the test moves on one turn (one second) at a time.

#include "core/datacenter/DataCenter.h"
#include "core/datacenter/DataCenterTypes.h"
#include "core/util/FixedText.h"
#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/logic/UiLogTestUtil.h"
#include "devicelayer/logic/LoginDeviceMdl.h"
#include "devicelayer/sdk/DDNSClient.h"
#include "devicelayer/sdk/NetSDK.h"
#include "devicelayer/sdk/SDKManager.h"
#include "platform/standins/ddns_sim/DdnsSimControl.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "support/StandinLibrary.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace {

const int kDeviceId = 1;
const int kFlushDeviceId = 9999;  // never stored: a 202 for it answers -1 at once

// A clock whose time moves only when the test says so. Each worker of the
// module waits through it for a time to come (the next turn, the end of a
// held alarm) or, with nothing due, for its bell; Turn() moves the time on
// by one second and returns once every worker waits again for a time still
// to come. Waits() counts the waits begun: a worker that is not due does not
// begin one.
class CTurnClock : public CClock
{
public:
    static constexpr int kWorkers = 3;

    qint64 NowMs() const override
    {
        QMutexLocker l(&m_mutex);
        return m_nowMs;
    }

    bool WaitFor(int milliseconds, const CStopFlag &stop) const override
    {
        QMutexLocker l(&m_mutex);
        if (stop.IsStopped())
            return false;
        ++m_waits;
        const auto self = m_waiting.insert(m_waiting.end(), {m_nowMs + milliseconds, &stop});
        m_turnDone.wakeAll();
        const QDeadlineTimer bound(kMaxRealWaitMs);
        // The stop flag has no wake of ours: look at it every few ms.
        while (!stop.IsStopped() && m_nowMs < self->targetMs && !bound.hasExpired())
            m_wake.wait(&m_mutex, 5);
        if (!stop.IsStopped() && m_nowMs < self->targetMs)
            ++m_outOfTime;
        m_waiting.erase(self);
        return !stop.IsStopped();
    }

    // Waits that ended at the real-time bound: neither stopped nor at their time.
    int OutOfTime() const
    {
        QMutexLocker l(&m_mutex);
        return m_outOfTime;
    }

    bool Settle()
    {
        QMutexLocker l(&m_mutex);
        const QDeadlineTimer bound(20000);
        // A rung bell has no wake of ours either.
        while (!SettledLocked() && !bound.hasExpired())
            m_turnDone.wait(&m_mutex, 5);
        return SettledLocked();
    }

    bool Turn()
    {
        {
            QMutexLocker l(&m_mutex);
            m_nowMs += 1000;
            m_wake.wakeAll();
        }
        return Settle();
    }

    qint64 Now() const { return NowSecs(); }

    long long Waits() const
    {
        QMutexLocker l(&m_mutex);
        return m_waits;
    }

private:
    struct WAITER {
        qint64 targetMs;
        const CStopFlag *stop;
    };

    // Every worker waits for a time still to come, and none was woken.
    bool SettledLocked() const
    {
        if (int(m_waiting.size()) < kWorkers)
            return false;
        for (const WAITER &w : m_waiting)
            if (w.targetMs <= m_nowMs || w.stop->IsStopped())
                return false;
        return true;
    }

    mutable QMutex m_mutex;
    mutable QWaitCondition m_wake;      // with m_mutex
    mutable QWaitCondition m_turnDone;  // with m_mutex
    qint64 m_nowMs = 1700000000LL * 1000;
    mutable std::list<WAITER> m_waiting;
    mutable long long m_waits = 0;
    mutable int m_outOfTime = 0;
};

// Test controls of one network SDK stand-in copy.
struct SimNet : StandinLibrary {
    PFN_SimNet_Reset reset = nullptr;
    PFN_SimNet_DropConnection drop = nullptr;
    PFN_SimNet_RaiseAlarm raise = nullptr;
    PFN_SimNet_ClearAlarm clear = nullptr;
    PFN_SimNet_SendDeviceMessage send = nullptr;
    PFN_SimNet_GetCounter counter = nullptr;
    PFN_SimNet_GetDeviceCounter deviceCounter = nullptr;
    PFN_SimNet_SetLatency latency = nullptr;

    bool Load(const QString &path)
    {
        return Open(path) && Resolve(&reset, "SimNet_Reset") && Resolve(&drop, "SimNet_DropConnection")
               && Resolve(&raise, "SimNet_RaiseAlarm") && Resolve(&clear, "SimNet_ClearAlarm")
               && Resolve(&send, "SimNet_SendDeviceMessage") && Resolve(&counter, "SimNet_GetCounter")
               && Resolve(&deviceCounter, "SimNet_GetDeviceCounter") && Resolve(&latency, "SimNet_SetLatency");
    }
};


} // namespace

class TestLoginDeviceMdl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void loginOnRequest_data();
    void loginOnRequest();
    void requestWithoutQueueEntry();
    void queueCommands();
    void autoLoginRetrySchedule();
    void autoLoginDropsVendorWithoutSdk();
    void droppedConnectionLogsInAgain();
    void logouts();
    void alarmStartAndEnd();
    void alarmAtTheLogInsFirstMoment();
    void heldAlarmEndsOnce();
    void motionHeldUntilHoldTime();
    void youngMotionHoldsNoOtherEnd();
    void deviceMessagesClamped();
    void shutdownIsPrompt();
    void reLoginWhileOthersRead();
    void missingSdkBeforeAlreadyLoggedIn();
    void workersSleepWithNothingDue();
    void deviceChangedDuringItsLogIn_data();
    void deviceChangedDuringItsLogIn();
    void editToAnotherVendorEndsTheOldLogIn();

private:
    CLoginDeviceMdl *Module() const
    {
        return static_cast<CLoginDeviceMdl *>(m_hub->Module(MODULE_LOGIN));
    }
    CLogicMdl *NewHub(const std::shared_ptr<CClock> &clock,
                      const CDDNSClient::HostLookup &hostLookup = CDDNSClient::HostLookup());
    void StoreDevice(int id, int loginType, const char *address, int port, const char *password,
                     const char *serial, int fac, int channels = 0, int alarmIn = 0);
    void Notify(int command, int deviceId, int param8 = 0, int param2 = 0);
    int Request(int command, int deviceId);  // waits for the answer; returns nResult
    void Flush();
    bool IsQueued(int deviceId);
    int State(int deviceId) { return CDataCenter::GetInstance()->GetDeviceState(deviceId); }
    int LoginHandle(int deviceId);
    QList<PROCESS_MSG> Ui(int command, int deviceId = kDeviceId);
    // Queues DVR1 and lets the automatic log-in take it.
    void LogInDvr();
    // Waits until the stand-in has delivered `n` device messages in all.
    void WaitForDeviceMessages(long long n);
    // Waits until `n` device alarms have reached the UI.
    void WaitForAlarms(int n);

    std::unique_ptr<CSDKManager> m_sdk;
    SimNet m_vendor0;
    SimNet m_vendor1;
    SimNet m_vendor3;
    PFN_SimDdns_Reset m_ddnsReset = nullptr;
    CDDNSClient m_ddns;
    std::shared_ptr<CTurnClock> m_clock;
    CLogicMdl *m_hub = nullptr;
    UiLog m_ui;
    unsigned m_nextSeq = 1000;
};

void TestLoginDeviceMdl::initTestCase()
{
    CDataCenter::GetInstance();  // the SDK wrappers read the relay settings
    const QString appDir = QCoreApplication::applicationDirPath();
    m_sdk = std::make_unique<CSDKManager>(appDir);
    m_sdk->LoadAll();
    QVERIFY(m_sdk->GetNetSDK(0));
    QVERIFY(m_sdk->GetNetSDK(1));
    QVERIFY(m_sdk->GetNetSDK(3));
    QVERIFY(!m_sdk->GetNetSDK(2));

    // The copies the manager loaded (a second load gives the same copy).
    QVERIFY(m_vendor0.Load(m_sdk->SdkDir() + "/" + QString::fromUtf8(m_sdk->NetCatalogue()[0].path)));
    QVERIFY(m_vendor1.Load(m_sdk->SdkDir() + "/" + QString::fromUtf8(m_sdk->NetCatalogue()[1].path)));
    QVERIFY(m_vendor3.Load(m_sdk->SdkDir() + "/" + QString::fromUtf8(m_sdk->NetCatalogue()[3].path)));

    StandinLibrary ddns;
    QVERIFY2(ddns.Open(QStringLiteral(OVX_DDNS_SIM_LIBRARY)) && ddns.Resolve(&m_ddnsReset, "SimDdns_Reset"),
             ddns.Error());
    m_ddns.SetLibraryPath(QStringLiteral(OVX_DDNS_SIM_LIBRARY));
    m_ddns.SetSettings(QStringLiteral("127.0.0.1"), 6000, QStringLiteral("user"), QStringLiteral("pw"));
    CDataCenter::ReleaseInstance();
}

void TestLoginDeviceMdl::cleanupTestCase()
{
    for (SimNet *sim : {&m_vendor0, &m_vendor1, &m_vendor3})
        if (sim->reset)
            sim->reset(nullptr);
    m_sdk.reset();
}

CLogicMdl *TestLoginDeviceMdl::NewHub(const std::shared_ptr<CClock> &clock,
                                      const CDDNSClient::HostLookup &hostLookup)
{
    LOGIN_MODULE_SERVICES services;
    services.hostLookup = hostLookup;
    services.pSdkManager = m_sdk.get();
    services.pDataCenter = CDataCenter::GetInstance();
    services.pDdnsClient = &m_ddns;
    services.clock = clock;
    auto *hub = new CLogicMdl([services](int id, CLogicMdl *h) -> CProcessBase * {
        return id == MODULE_LOGIN ? new CLoginDeviceMdl(h, services) : nullptr;
    });
    hub->SetUiCallback(&UiLog::Callback, &m_ui);
    return hub;
}

void TestLoginDeviceMdl::init()
{
    for (SimNet *sim : {&m_vendor0, &m_vendor1, &m_vendor3})
        QCOMPARE(sim->reset(nullptr), 0);
    QCOMPARE(m_ddnsReset(nullptr), 0);
    CDataCenter::GetInstance();
    m_ui.Clear();
    m_clock = std::make_shared<CTurnClock>();
    m_hub = NewHub(m_clock);
    QVERIFY(m_clock->Settle());
}

void TestLoginDeviceMdl::cleanup()
{
    delete m_hub;
    m_hub = nullptr;
    m_clock.reset();
    CDataCenter::ReleaseInstance();
}

void TestLoginDeviceMdl::StoreDevice(int id, int loginType, const char *address, int port,
                                     const char *password, const char *serial, int fac, int channels,
                                     int alarmIn)
{
    DEVICE_INFO d;
    d.nID = id;
    d.nLoginType = loginType;
    CopyFixedText(d.szAddress, address);
    d.nPort = port;
    CopyFixedText(d.szUserName, "admin");
    CopyFixedText(d.szPassword, password);
    CopyFixedText(d.szMac, serial);
    d.nDevFac = fac;
    d.nTotalChannel = channels;
    d.nAlarmInChannel = alarmIn;
    QVERIFY(CDataCenter::GetInstance()->StoreDevice(d));
}

void TestLoginDeviceMdl::Notify(int command, int deviceId, int param8, int param2)
{
    PROCESS_MSG m;
    m.nCommand = command;
    m.nKind = MSG_NOTIFY;
    m.nDeviceId = deviceId;
    m.nParam8 = param8;
    m.nParam2 = param2;
    m_hub->SubmitFromUi(m);
}

int TestLoginDeviceMdl::Request(int command, int deviceId)
{
    PROCESS_MSG m;
    m.nCommand = command;
    m.nKind = MSG_REQUEST;
    m.nSeq = ++m_nextSeq;
    m.nDeviceId = deviceId;
    m_hub->SubmitFromUi(m);
    const unsigned seq = m.nSeq;
    auto answer = [&] {
        return m_ui.Find([seq](const PROCESS_MSG &r) { return r.nKind == MSG_RESPONSE && r.nSeq == seq; });
    };
    QDeadlineTimer bound(20000);
    while (answer().isEmpty() && !bound.hasExpired())
        QThread::msleep(2);
    const QList<PROCESS_MSG> got = answer();
    if (got.size() != 1) {
        qWarning("no single answer to request %u", seq);
        return INT_MIN;
    }
    return got.first().nResult;
}

void TestLoginDeviceMdl::Flush()
{
    // Everything sent to the hub before this request reaches the UI before
    // its answer.
    QCOMPARE(Request(CMD_LOGIN_DEVICE, kFlushDeviceId), -1);
}

bool TestLoginDeviceMdl::IsQueued(int deviceId)
{
    for (const LOGIN_QUEUE_ITEM &i : Module()->LoginQueue())
        if (i.nDeviceId == deviceId)
            return true;
    return false;
}

int TestLoginDeviceMdl::LoginHandle(int deviceId)
{
    const std::optional<DEVICE_INFO> d = CDataCenter::GetInstance()->CopyDevice(deviceId);
    return d ? d->lLoginHandle : -1;
}

QList<PROCESS_MSG> TestLoginDeviceMdl::Ui(int command, int deviceId)
{
    return m_ui.Find([=](const PROCESS_MSG &m) {
        return m.nKind == MSG_NOTIFY && m.nCommand == command && m.nDeviceId == deviceId;
    });
}

void TestLoginDeviceMdl::LogInDvr()
{
    StoreDevice(kDeviceId, LOGIN_TYPE_IP, "127.0.0.1", 37777, "admin123", "", 0);
    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    QTRY_VERIFY(IsQueued(kDeviceId));
    QVERIFY(m_clock->Turn());
    QCOMPARE(State(kDeviceId), int(DEVICE_STATE_LOGGED_IN));
    Flush();
    m_ui.Clear();
}

void TestLoginDeviceMdl::WaitForDeviceMessages(long long n)
{
    QTRY_COMPARE(m_vendor0.counter("DeviceMessages"), n);
}

void TestLoginDeviceMdl::WaitForAlarms(int n)
{
    QTRY_COMPARE(Ui(CMD_DEVICE_ALARM).size(), n);
}

// ---------------------------------------------------------------------------

void TestLoginDeviceMdl::loginOnRequest_data()
{
    QTest::addColumn<int>("loginType");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<int>("fac");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("addressAfter");
    QTest::addColumn<int>("portAfter");

    QTest::newRow("by address") << int(LOGIN_TYPE_IP) << QByteArray("127.0.0.1") << 37777
                                << QByteArray("admin123") << QByteArray() << 0 << 0
                                << QByteArray("127.0.0.1") << 37777;
    QTest::newRow("by domain") << int(LOGIN_TYPE_DOMAIN) << QByteArray("localhost") << 37777
                               << QByteArray("admin123") << QByteArray() << 0 << 0
                               << QByteArray("localhost") << 37777;
    QTest::newRow("by serial through DDNS") << int(LOGIN_TYPE_SERIAL) << QByteArray() << 0
                                            << QByteArray("admin123") << QByteArray("SIMDVR0001") << 0
                                            << 0 << QByteArray("127.0.0.1") << 37777;
    QTest::newRow("by serial, alternative port") << int(LOGIN_TYPE_SERIAL) << QByteArray() << 0
                                                 << QByteArray("nvr12345") << QByteArray("SIMNVR0001")
                                                 << 3 << 0 << QByteArray("127.0.0.3") << 8000;
    QTest::newRow("by cloud id") << int(LOGIN_TYPE_P2P_V1) << QByteArray("P2P-IPC-0001") << 0
                                 << QByteArray("p2p12345") << QByteArray() << 1 << 0
                                 << QByteArray("P2P-IPC-0001") << 0;
    QTest::newRow("wrong password") << int(LOGIN_TYPE_IP) << QByteArray("127.0.0.1") << 37777
                                    << QByteArray("wrong") << QByteArray() << 0 << -2
                                    << QByteArray("127.0.0.1") << 37777;
    QTest::newRow("unknown device") << int(LOGIN_TYPE_IP) << QByteArray("127.0.0.9") << 37777
                                    << QByteArray("admin123") << QByteArray() << 0 << -2
                                    << QByteArray("127.0.0.9") << 37777;
    QTest::newRow("unknown serial") << int(LOGIN_TYPE_SERIAL) << QByteArray("192.0.2.1") << 5
                                    << QByteArray("admin123") << QByteArray("NOSUCH") << 0 << -2
                                    << QByteArray("192.0.2.1") << 5;
    QTest::newRow("vendor without SDK") << int(LOGIN_TYPE_IP) << QByteArray("127.0.0.1") << 37777
                                        << QByteArray("admin123") << QByteArray() << 2 << -1
                                        << QByteArray("127.0.0.1") << 37777;
    const QByteArray longId(70, 'C');
    QTest::newRow("cloud id too long for a log-in") << int(LOGIN_TYPE_P2P_V1) << longId << 0
                                                    << QByteArray("p2p12345") << QByteArray() << 1
                                                    << -2 << longId << 0;
}

void TestLoginDeviceMdl::loginOnRequest()
{
    QFETCH(int, loginType);
    QFETCH(QByteArray, address);
    QFETCH(int, port);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, serial);
    QFETCH(int, fac);
    QFETCH(int, result);
    QFETCH(QByteArray, addressAfter);
    QFETCH(int, portAfter);

    StoreDevice(kDeviceId, loginType, address.constData(), port, password.constData(),
                serial.constData(), fac);
    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    QTRY_VERIFY(IsQueued(kDeviceId));

    QCOMPARE(Request(CMD_LOGIN_DEVICE, kDeviceId), result);
    Flush();

    const std::optional<DEVICE_INFO> d = CDataCenter::GetInstance()->CopyDevice(kDeviceId);
    QVERIFY(d);
    const QByteArray addressNow(d->szAddress);
    const int portNow = d->nPort;
    const int handle = d->lLoginHandle;
    const int channels = d->nTotalChannel;
    QCOMPARE(addressNow, addressAfter);
    QCOMPARE(portNow, portAfter);

    if (result == 0) {
        QCOMPARE(State(kDeviceId), int(DEVICE_STATE_LOGGED_IN));
        QVERIFY(handle != 0);
        QVERIFY(channels > 0);
        QVERIFY(!IsQueued(kDeviceId));
        // The state notification carries no handle; the capabilities changed.
        const QList<PROCESS_MSG> states = Ui(CMD_DEVICE_LOGIN_STATE);
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.first().nParam8, 0);
        QCOMPARE(Ui(CMD_DEVICE_LOGGED_IN).size(), 1);
        DEVICE_ALARM_STATUS status;
        QVERIFY(Module()->GetAlarmStatus(kDeviceId, &status));
        QCOMPARE(status.nDeviceId, kDeviceId);
    } else {
        QVERIFY(State(kDeviceId) != DEVICE_STATE_LOGGED_IN);
        QCOMPARE(handle, 0);
        QVERIFY(Ui(CMD_DEVICE_LOGIN_STATE).isEmpty());
        // A failed request keeps the device queued, with the miss counted.
        const std::vector<LOGIN_QUEUE_ITEM> queue = Module()->LoginQueue();
        QCOMPARE(int(queue.size()), 1);
        QCOMPARE(queue.front().nFailures, 1);
        QCOMPARE(queue.front().nTurn, 1);
    }
}

void TestLoginDeviceMdl::requestWithoutQueueEntry()
{
    // The capabilities the device reports already: no "logged in" update.
    StoreDevice(kDeviceId, LOGIN_TYPE_IP, "127.0.0.1", 37777, "admin123", "", 0, 4, 4);

    // Not queued and not logged in: -1 without a try.
    QCOMPARE(Request(CMD_LOGIN_DEVICE, kDeviceId), -1);
    QCOMPARE(m_vendor0.counter("Wbor_LoginDevice"), 0LL);

    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    QTRY_VERIFY(IsQueued(kDeviceId));
    QCOMPARE(Request(CMD_LOGIN_DEVICE, kDeviceId), 0);
    // Not queued any more but logged in: 1, and the state is told again.
    QCOMPARE(Request(CMD_LOGIN_DEVICE, kDeviceId), 1);
    QCOMPARE(m_vendor0.counter("Wbor_LoginDevice"), 1LL);
    Flush();
    QCOMPARE(Ui(CMD_DEVICE_LOGIN_STATE).size(), 2);
    QVERIFY(Ui(CMD_DEVICE_LOGGED_IN).isEmpty());

    // The channel names and talk formats of the log-in are kept.
    QCOMPARE(CDataCenter::GetInstance()->GetChannelName(kDeviceId, 0), QStringLiteral("Gate"));
    TALK_AUDIO_FORMAT_LIST formats;
    QCOMPARE(CDataCenter::GetInstance()->GetTalkAudioFormatList(kDeviceId, &formats), 0);
    QCOMPARE(formats.nCount, 3);

    // Queued while logged in: the automatic log-in finds it done.
    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    QTRY_VERIFY(IsQueued(kDeviceId));
    QVERIFY(m_clock->Turn());
    QVERIFY(!IsQueued(kDeviceId));
    QCOMPARE(m_vendor0.counter("Wbor_LoginDevice"), 1LL);
    Flush();
    QCOMPARE(Ui(CMD_DEVICE_LOGIN_STATE).size(), 3);
}

void TestLoginDeviceMdl::queueCommands()
{
    StoreDevice(kDeviceId, LOGIN_TYPE_IP, "127.0.0.1", 37777, "admin123", "", 0);
    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    Flush();
    QCOMPARE(int(Module()->LoginQueue().size()), 1);

    // 205 for a queued device does nothing.
    Notify(CMD_UPDATE_LOGIN_DEVICE, kDeviceId);
    Notify(CMD_REMOVE_LOGIN_QUEUE, kDeviceId);
    Notify(CMD_REMOVE_LOGIN_QUEUE, kDeviceId);
    Flush();
    QVERIFY(Module()->LoginQueue().empty());
    QCOMPARE(State(kDeviceId), int(DEVICE_STATE_NOT_LOGGED_IN));

    // 205 for a logged-in device that is not queued: lost, with its handle.
    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    QTRY_VERIFY(IsQueued(kDeviceId));
    QCOMPARE(Request(CMD_LOGIN_DEVICE, kDeviceId), 0);
    const int handle = LoginHandle(kDeviceId);
    Flush();   // the log-in's own state report follows its answer
    m_ui.Clear();
    Notify(CMD_UPDATE_LOGIN_DEVICE, kDeviceId);
    Flush();
    QCOMPARE(State(kDeviceId), int(DEVICE_STATE_LOST));
    const QList<PROCESS_MSG> states = Ui(CMD_DEVICE_LOGIN_STATE);
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.first().nParam8, handle);

    // Unknown request codes are answered with -1.
    QCOMPARE(Request(CMD_LOGIN_DEVICE + 40, kDeviceId), -1);
}

void TestLoginDeviceMdl::autoLoginRetrySchedule()
{
    StoreDevice(kDeviceId, LOGIN_TYPE_IP, "127.0.0.1", 37777, "wrong", "", 0);
    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    QTRY_VERIFY(IsQueued(kDeviceId));

    // Alone in the queue and failing: tried on turns 1, 2, 3 and then on
    // every fifth turn.
    QList<int> tried;
    long long before = m_vendor0.counter("Wbor_LoginDevice");
    for (int turn = 1; turn <= 20; ++turn) {
        QVERIFY(m_clock->Turn());
        const long long now = m_vendor0.counter("Wbor_LoginDevice");
        if (now != before)
            tried.append(turn);
        before = now;
        QVERIFY(IsQueued(kDeviceId));
    }
    QCOMPARE(tried, QList<int>({1, 2, 3, 6, 11, 16}));
    const std::vector<LOGIN_QUEUE_ITEM> queue = Module()->LoginQueue();
    QCOMPARE(queue.front().nFailures, LOGIN_MISS_LIMIT);

    // With the right password the next try (turn 21) logs it in.
    QVERIFY(CDataCenter::GetInstance()->EditDevice(
        kDeviceId, [](DEVICE_INFO &d) { CopyFixedText(d.szPassword, "admin123"); }));
    QVERIFY(m_clock->Turn());
    QCOMPARE(State(kDeviceId), int(DEVICE_STATE_LOGGED_IN));
    QVERIFY(!IsQueued(kDeviceId));
    Flush();
    const QList<PROCESS_MSG> states = Ui(CMD_DEVICE_LOGIN_STATE);
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.first().nParam8, 0);
}

void TestLoginDeviceMdl::autoLoginDropsVendorWithoutSdk()
{
    StoreDevice(kDeviceId, LOGIN_TYPE_IP, "127.0.0.1", 37777, "admin123", "", 2);
    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    QTRY_VERIFY(IsQueued(kDeviceId));
    QVERIFY(m_clock->Turn());
    QVERIFY(!IsQueued(kDeviceId));
    Flush();
    QVERIFY(Ui(CMD_DEVICE_LOGIN_STATE).isEmpty());
}

void TestLoginDeviceMdl::droppedConnectionLogsInAgain()
{
    LogInDvr();
    const int lost = LoginHandle(kDeviceId);
    QVERIFY(lost != 0);

    QCOMPARE(m_vendor0.drop("DVR1"), 1);
    QTRY_COMPARE(State(kDeviceId), int(DEVICE_STATE_LOST));
    Flush();
    QList<PROCESS_MSG> states = Ui(CMD_DEVICE_LOGIN_STATE);
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.first().nParam8, lost);

    // The user interface answers with the lost-connection log-out (twice
    // here): the device stays lost and is queued once.
    Notify(CMD_LOGOUT_DEVICE, kDeviceId, lost, LOGOUT_MODE_LOST);
    Notify(CMD_LOGOUT_DEVICE, kDeviceId, lost, LOGOUT_MODE_LOST);
    Flush();
    QCOMPARE(State(kDeviceId), int(DEVICE_STATE_LOST));
    QCOMPARE(LoginHandle(kDeviceId), 0);
    QCOMPARE(int(Module()->LoginQueue().size()), 1);

    // The next turn logs it in again.
    m_ui.Clear();
    QVERIFY(m_clock->Turn());
    QCOMPARE(State(kDeviceId), int(DEVICE_STATE_LOGGED_IN));
    const int again = LoginHandle(kDeviceId);
    QVERIFY(again != 0 && again != lost);
    Flush();
    states = Ui(CMD_DEVICE_LOGIN_STATE);
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.first().nParam8, 0);

    // A late log-out for the lost handle leaves the new log-in alone.
    Notify(CMD_LOGOUT_DEVICE, kDeviceId, lost, LOGOUT_MODE_LOST);
    Flush();
    QCOMPARE(LoginHandle(kDeviceId), again);
    QCOMPARE(State(kDeviceId), int(DEVICE_STATE_LOGGED_IN));
    QCOMPARE(m_vendor0.deviceCounter("DVR1", "Logins"), 1LL);
    QVERIFY(Module()->LoginQueue().empty());
}

void TestLoginDeviceMdl::logouts()
{
    LogInDvr();
    // Normal log-out.
    Notify(CMD_LOGOUT_DEVICE, kDeviceId);
    Flush();
    QCOMPARE(State(kDeviceId), int(DEVICE_STATE_NOT_LOGGED_IN));
    QCOMPARE(LoginHandle(kDeviceId), 0);
    QCOMPARE(m_vendor0.deviceCounter("DVR1", "Logins"), 0LL);
    QCOMPARE(Ui(CMD_DEVICE_LOGIN_STATE).size(), 1);
    // Again: the device is logged out already, nothing is told.
    Notify(CMD_LOGOUT_DEVICE, kDeviceId);
    Flush();
    QCOMPARE(Ui(CMD_DEVICE_LOGIN_STATE).size(), 1);

    // A deleted device: the mode names its vendor; the record is not read.
    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    QTRY_VERIFY(IsQueued(kDeviceId));
    QVERIFY(m_clock->Turn());
    const int handle = LoginHandle(kDeviceId);
    QVERIFY(handle != 0);
    QVERIFY(Module()->GetAlarmStatus(kDeviceId, nullptr));
    Notify(CMD_LOGOUT_DEVICE, kDeviceId, handle, 0);
    Flush();
    QCOMPARE(m_vendor0.deviceCounter("DVR1", "Logins"), 0LL);
    QVERIFY(!Module()->GetAlarmStatus(kDeviceId, nullptr));
    QCOMPARE(LoginHandle(kDeviceId), handle);
}

void TestLoginDeviceMdl::alarmStartAndEnd()
{
    LogInDvr();
    const qint64 t0 = m_clock->Now();

    // A device message is handled when it arrives, without waiting for a
    // turn of the clock, and stamped with the time it is handled.
    QCOMPARE(m_vendor0.raise("DVR1", NETSDK_DEVMSG_ALARM_INPUT, 1), 1);
    WaitForAlarms(1);
    QList<PROCESS_MSG> alarms = Ui(CMD_DEVICE_ALARM);
    QCOMPARE(alarms[0].nChannel, 1);
    QCOMPARE(alarms[0].nParam2, int(NETSDK_DEVMSG_ALARM_INPUT));
    QCOMPARE(alarms[0].nParam3, 1);
    QCOMPARE(qint64(alarms[0].nParam8), t0);

    QVERIFY(m_clock->Turn());
    QCOMPARE(m_vendor0.clear("DVR1", NETSDK_DEVMSG_ALARM_INPUT, 1), 1);
    WaitForAlarms(2);
    alarms = Ui(CMD_DEVICE_ALARM);
    QCOMPARE(alarms[1].nChannel, 1);
    QCOMPARE(alarms[1].nParam3, 0);
    QCOMPARE(qint64(alarms[1].nParam8), t0 + 1);

    // A second end message and the hold time passing change nothing.
    const quint8 zeros[4] = {0, 0, 0, 0};
    QCOMPARE(m_vendor0.send("DVR1", NETSDK_DEVMSG_ALARM_INPUT, zeros, 4), 1);
    WaitForDeviceMessages(3);
    for (int i = 0; i < ALARM_HOLD_SECONDS + 2; ++i)
        QVERIFY(m_clock->Turn());
    Flush();
    QCOMPARE(Ui(CMD_DEVICE_ALARM).size(), 2);
}

// The device is seen logged in (its handle published) while the log-in still
// reads its channel names; an alarm it raises at that moment is not lost.
void TestLoginDeviceMdl::alarmAtTheLogInsFirstMoment()
{
    QCOMPARE(m_vendor0.latency("Wbor_GetDevConfig", 1500), 0);
    StoreDevice(kDeviceId, LOGIN_TYPE_IP, "127.0.0.1", 37777, "admin123", "", 0);
    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    QTRY_VERIFY(IsQueued(kDeviceId));
    std::atomic<bool> settled{false};
    std::thread turn([this, &settled] { settled = m_clock->Turn(); });
    struct Ends {
        std::thread &turn;
        SimNet &sim;
        ~Ends()
        {
            sim.latency("Wbor_GetDevConfig", 0);
            turn.join();
        }
    } ends{turn, m_vendor0};
    QTRY_VERIFY(LoginHandle(kDeviceId) > 0);
    QCOMPARE(m_vendor0.raise("DVR1", NETSDK_DEVMSG_ALARM_INPUT, 2), 1);
    WaitForAlarms(1);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(settled);
    QCOMPARE(State(kDeviceId), int(DEVICE_STATE_LOGGED_IN));
    QCOMPARE(Ui(CMD_DEVICE_ALARM)[0].nChannel, 2);
}

void TestLoginDeviceMdl::heldAlarmEndsOnce()
{
    LogInDvr();
    QCOMPARE(m_vendor0.raise("DVR1", NETSDK_DEVMSG_VIDEO_LOSS, 0), 1);
    WaitForAlarms(1);
    const qint64 since = m_clock->Now();

    // Still active on the device: the timer reports its end once, after the
    // hold time, and not again every second.
    for (int i = 0; i < ALARM_HOLD_SECONDS + 5; ++i)
        QVERIFY(m_clock->Turn());
    Flush();
    QList<PROCESS_MSG> alarms = Ui(CMD_DEVICE_ALARM);
    QCOMPARE(alarms.size(), 2);
    QCOMPARE(alarms[1].nParam2, int(NETSDK_DEVMSG_VIDEO_LOSS));
    QCOMPARE(alarms[1].nParam3, 0);
    QCOMPARE(qint64(alarms[1].nParam8), since + ALARM_HOLD_SECONDS);

    // The device's own end message then adds nothing; a new start is told.
    QCOMPARE(m_vendor0.clear("DVR1", NETSDK_DEVMSG_VIDEO_LOSS, 0), 1);
    WaitForDeviceMessages(2);
    QVERIFY(m_clock->Turn());
    Flush();
    QCOMPARE(Ui(CMD_DEVICE_ALARM).size(), 2);
    QCOMPARE(m_vendor0.raise("DVR1", NETSDK_DEVMSG_VIDEO_LOSS, 0), 1);
    WaitForDeviceMessages(3);
    QVERIFY(m_clock->Turn());
    Flush();
    alarms = Ui(CMD_DEVICE_ALARM);
    QCOMPARE(alarms.size(), 3);
    QCOMPARE(alarms[2].nParam3, 1);
}

void TestLoginDeviceMdl::motionHeldUntilHoldTime()
{
    LogInDvr();
    QCOMPARE(m_vendor0.raise("DVR1", NETSDK_DEVMSG_MOTION, 2), 1);
    WaitForAlarms(1);
    const qint64 since = m_clock->Now();

    // An early end keeps the channel active ...
    QCOMPARE(m_vendor0.clear("DVR1", NETSDK_DEVMSG_MOTION, 2), 1);
    WaitForDeviceMessages(2);
    QVERIFY(m_clock->Turn());
    DEVICE_ALARM_STATUS status;
    QVERIFY(Module()->GetAlarmStatus(kDeviceId, &status));
    QCOMPARE(int(status.motion.state[2]), 1);

    // ... until the timer ends it at the hold time, once.
    for (int i = 0; i < ALARM_HOLD_SECONDS + 3; ++i)
        QVERIFY(m_clock->Turn());
    Flush();
    const QList<PROCESS_MSG> alarms = Ui(CMD_DEVICE_ALARM);
    QCOMPARE(alarms.size(), 2);
    QCOMPARE(alarms[0].nChannel, 2);
    QCOMPARE(alarms[0].nParam3, 1);
    QCOMPARE(alarms[1].nChannel, 2);
    QCOMPARE(alarms[1].nParam2, int(NETSDK_DEVMSG_MOTION));
    QCOMPARE(alarms[1].nParam3, 0);
    QCOMPARE(qint64(alarms[1].nParam8), since + ALARM_HOLD_SECONDS);
    QVERIFY(Module()->GetAlarmStatus(kDeviceId, &status));
    QCOMPARE(int(status.motion.state[2]), 0);
}

void TestLoginDeviceMdl::youngMotionHoldsNoOtherEnd()
{
    LogInDvr();
    QCOMPARE(m_vendor0.raise("DVR1", NETSDK_DEVMSG_VIDEO_LOSS, 1), 1);
    WaitForAlarms(1);
    const qint64 since = m_clock->Now();
    for (int i = 0; i < ALARM_HOLD_SECONDS / 2; ++i)
        QVERIFY(m_clock->Turn());

    // A motion alarm on an earlier channel, still within its hold time when
    // the video loss on channel 1 reaches its own.
    QCOMPARE(m_vendor0.raise("DVR1", NETSDK_DEVMSG_MOTION, 0), 1);
    WaitForAlarms(2);
    for (int i = 0; i < ALARM_HOLD_SECONDS / 2; ++i)
        QVERIFY(m_clock->Turn());
    Flush();
    const QList<PROCESS_MSG> ends = m_ui.Find([](const PROCESS_MSG &m) {
        return m.nCommand == CMD_DEVICE_ALARM && m.nParam3 == 0;
    });
    QCOMPARE(ends.size(), 1);
    QCOMPARE(ends[0].nParam2, int(NETSDK_DEVMSG_VIDEO_LOSS));
    QCOMPARE(ends[0].nChannel, 1);
    QCOMPARE(qint64(ends[0].nParam8), since + ALARM_HOLD_SECONDS);
}

void TestLoginDeviceMdl::deviceMessagesClamped()
{
    LogInDvr();
    // Disk full takes one byte only.
    const quint8 two[2] = {1, 1};
    QCOMPARE(m_vendor0.send("DVR1", NETSDK_DEVMSG_DISK_FULL, two, 2), 1);
    const quint8 one[1] = {1};
    QCOMPARE(m_vendor0.send("DVR1", NETSDK_DEVMSG_DISK_FULL, one, 1), 1);
    // More channels and bytes than the records hold: 32 channels are taken.
    QByteArray big(300, '\x01');
    QCOMPARE(m_vendor0.send("DVR1", NETSDK_DEVMSG_MOTION, reinterpret_cast<const quint8 *>(big.constData()),
                            big.size()),
             1);
    WaitForDeviceMessages(3);
    QVERIFY(m_clock->Turn());
    Flush();

    const QList<PROCESS_MSG> alarms = Ui(CMD_DEVICE_ALARM);
    QCOMPARE(alarms.size(), 1 + ALARM_CHANNEL_MAX);
    QCOMPARE(alarms[0].nParam2, int(NETSDK_DEVMSG_DISK_FULL));
    QCOMPARE(alarms[0].nChannel, 0);
    for (int i = 0; i < ALARM_CHANNEL_MAX; ++i) {
        QCOMPARE(alarms[1 + i].nParam2, int(NETSDK_DEVMSG_MOTION));
        QCOMPARE(alarms[1 + i].nChannel, i);
    }
}

void TestLoginDeviceMdl::shutdownIsPrompt()
{
    // Every worker waits for its next turn, and the clock does not move on:
    // only the stop can end those waits, so the hub goes only if the stop
    // reaches each of them.
    LogInDvr();
    QCOMPARE(m_vendor0.deviceCounter("DVR1", "Logins"), 1LL);
    const qint64 before = m_clock->NowMs();
    delete m_hub;
    m_hub = nullptr;
    QCOMPARE(m_clock->NowMs(), before);
    QCOMPARE(m_clock->OutOfTime(), 0);
    // Every log-in was ended on the way out.
    QCOMPARE(m_vendor0.deviceCounter("DVR1", "Logins"), 0LL);
}

void TestLoginDeviceMdl::reLoginWhileOthersRead()
{
    // A serial-number device: each log-in writes the DDNS answer's address
    // and the reported capabilities into the shared record on the module's
    // thread. Between log-ins (the module idle) the test puts the record's
    // first values back, so every log-in writes both groups anew.
    const char *const before = "address-before-the-ddns-answer.invalid";
    StoreDevice(kDeviceId, LOGIN_TYPE_SERIAL, before, 5, "admin123", "SIMDVR0001", 0, 1, 0);
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_CAPABILITIES first;
    first.nTotalChannel = 1;

    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    QTRY_VERIFY(IsQueued(kDeviceId));
    QCOMPARE(Request(CMD_LOGIN_DEVICE, kDeviceId), 0);
    DEVICE_INFO reported;
    QVERIFY(dc->CopyDevice(kDeviceId, &reported));
    const std::string answer = FixedFieldBytes(reported.szAddress);
    QCOMPARE(answer, std::string("127.0.0.1"));
    QVERIFY(reported.nTotalChannel != first.nTotalChannel);

    std::atomic<bool> done{false};
    std::atomic<int> copies{0}, bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                DEVICE_INFO d;
                if (!dc->CopyDevice(kDeviceId, &d))
                    continue;
                ++copies;
                const std::string address = FixedFieldBytes(d.szAddress);
                const bool addressOk = (address == before && d.nPort == 5)
                                       || (address == answer && d.nPort == reported.nPort);
                const bool countsOk = (d.nTotalChannel == first.nTotalChannel && d.nAlarmInChannel == 0)
                                      || (d.nTotalChannel == reported.nTotalChannel
                                          && d.nAlarmInChannel == reported.nAlarmInChannel
                                          && d.nDevType == reported.nDevType);
                if (!addressOk || !countsOk)
                    ++bad;
            }
        });
    }
    for (int round = 0; round < 25; ++round) {
        Notify(CMD_LOGOUT_DEVICE, kDeviceId);
        Flush();
        QCOMPARE(LoginHandle(kDeviceId), 0);
        QVERIFY(dc->SetDeviceAddress(kDeviceId, before, 5));
        QVERIFY(dc->SetDeviceCapabilities(kDeviceId, first));
        Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
        QTRY_VERIFY(IsQueued(kDeviceId));
        QCOMPARE(Request(CMD_LOGIN_DEVICE, kDeviceId), 0);
    }
    done = true;
    for (auto &t : readers)
        t.join();
    QVERIFY(copies > 0);
    QCOMPARE(bad.load(), 0);
}

void TestLoginDeviceMdl::missingSdkBeforeAlreadyLoggedIn()
{
    // A device of a vendor without SDK counts as unavailable even when its
    // state says logged in.
    StoreDevice(kDeviceId, LOGIN_TYPE_IP, "127.0.0.1", 37777, "admin123", "", 2);
    CDataCenter::GetInstance()->SetDeviceState(kDeviceId, DEVICE_STATE_LOGGED_IN);
    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    QTRY_VERIFY(IsQueued(kDeviceId));
    QCOMPARE(Request(CMD_LOGIN_DEVICE, kDeviceId), int(LOGIN_RESULT_UNAVAILABLE));
}

// A worker with nothing to do begins no wait while the clock moves on: the
// automatic log-in sleeps with its queue empty, the message worker without
// messages, the alarm timer until a held alarm's end is due.
void TestLoginDeviceMdl::workersSleepWithNothingDue()
{
    StoreDevice(kDeviceId, LOGIN_TYPE_IP, "127.0.0.1", 37777, "admin123", "", 0);
    auto turnsWithoutWaits = [this](int turns) {
        const long long before = m_clock->Waits();
        for (int i = 0; i < turns; ++i)
            if (!m_clock->Turn())
                return false;
        return m_clock->Waits() == before;
    };
    QVERIFY(turnsWithoutWaits(5));

    // A queued device: served at the next turn, and then nothing more.
    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    Flush();
    QVERIFY(m_clock->Settle());
    QVERIFY(IsQueued(kDeviceId));
    QVERIFY(m_clock->Turn());
    QCOMPARE(State(kDeviceId), int(DEVICE_STATE_LOGGED_IN));
    QVERIFY(turnsWithoutWaits(5));

    // A held alarm: the timer's one wait ends at the end of the hold time,
    // which it reports; then the workers sleep again.
    QCOMPARE(m_vendor0.raise("DVR1", NETSDK_DEVMSG_TAMPER, 0), 1);
    WaitForAlarms(1);
    const qint64 since = m_clock->Now();
    QVERIFY(m_clock->Settle());
    QVERIFY(turnsWithoutWaits(ALARM_HOLD_SECONDS - 1));
    const long long held = m_clock->Waits();
    QVERIFY(m_clock->Turn());
    QCOMPARE(m_clock->Waits(), held + 1);
    Flush();
    const QList<PROCESS_MSG> alarms = Ui(CMD_DEVICE_ALARM);
    QCOMPARE(alarms.size(), 2);
    QCOMPARE(alarms[1].nParam3, 0);
    QCOMPARE(qint64(alarms[1].nParam8), since + ALARM_HOLD_SECONDS);
    QVERIFY(turnsWithoutWaits(5));
}

void TestLoginDeviceMdl::deviceChangedDuringItsLogIn_data()
{
    QTest::addColumn<bool>("removed");
    QTest::newRow("edited") << false;
    QTest::newRow("removed") << true;
}

void TestLoginDeviceMdl::deviceChangedDuringItsLogIn()
{
    QFETCH(bool, removed);
    // A device logged in by name: the name look-up runs within the attempt,
    // after it copied the record, and the operator's change comes there.
    delete m_hub;
    m_hub = NewHub(m_clock, [removed](const QString &) {
        CDataCenter *dc = CDataCenter::GetInstance();
        DEVICE_INFO d;
        if (removed) {
            dc->RemoveDevice(kDeviceId);
        } else if (dc->CopyDevice(kDeviceId, &d)) {
            CopyFixedText(d.szPassword, "changed1");
            dc->ModifyDevice(kDeviceId, &d);
        }
        return QStringLiteral("127.0.0.1");
    });
    QVERIFY(m_clock->Settle());
    StoreDevice(kDeviceId, LOGIN_TYPE_DOMAIN, "localhost", 37777, "admin123", "", 0);
    Notify(CMD_ADD_LOGIN_QUEUE, kDeviceId);
    QTRY_VERIFY(IsQueued(kDeviceId));

    // The log-in made with the old data is ended, never kept for the new.
    QCOMPARE(Request(CMD_LOGIN_DEVICE, kDeviceId), int(LOGIN_RESULT_FAILED));
    QCOMPARE(m_vendor0.counter("Wbor_LoginDevice"), 1LL);
    QCOMPARE(m_vendor0.counter("Logins"), 0LL);
    QCOMPARE(LoginHandle(kDeviceId), removed ? -1 : 0);
    QVERIFY(State(kDeviceId) != DEVICE_STATE_LOGGED_IN);
    // It is tried again with what the record holds now.
    QVERIFY(IsQueued(kDeviceId));
}

void TestLoginDeviceMdl::editToAnotherVendorEndsTheOldLogIn()
{
    LogInDvr();
    const int handle = LoginHandle(kDeviceId);
    QVERIFY(handle != 0);
    // The device page moves the device to a recorder of vendor 3.
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_INFO d;
    QVERIFY(dc->CopyDevice(kDeviceId, &d));
    CopyFixedText(d.szAddress, "127.0.0.3");
    d.nPort = 8000;
    CopyFixedText(d.szPassword, "nvr12345");
    d.nDevFac = 3;
    QCOMPARE(dc->ModifyDevice(kDeviceId, &d), 0);
    // The record pairs the new vendor with no handle of the old one.
    QCOMPARE(LoginHandle(kDeviceId), 0);

    // What the main window and the live front send after such an edit.
    Notify(CMD_UPDATE_LOGIN_DEVICE, kDeviceId);
    Flush();
    const QList<PROCESS_MSG> states = Ui(CMD_DEVICE_LOGIN_STATE);
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.first().nParam8, handle);
    Notify(CMD_LOGOUT_DEVICE, kDeviceId, handle, LOGOUT_MODE_LOST);
    Flush();
    // The old log-in ended in the library that made it; the other never saw its handle.
    QCOMPARE(m_vendor0.deviceCounter("DVR1", "Logins"), 0LL);
    QCOMPARE(m_vendor3.counter("Wbor_Logout"), 0LL);
    QVERIFY(IsQueued(kDeviceId));
    QVERIFY(m_clock->Turn());
    QCOMPARE(State(kDeviceId), int(DEVICE_STATE_LOGGED_IN));
    QCOMPARE(m_vendor3.deviceCounter("NVR1", "Logins"), 1LL);
}

QTEST_GUILESS_MAIN(TestLoginDeviceMdl)
#include "tst_logindevicemdl.moc"
