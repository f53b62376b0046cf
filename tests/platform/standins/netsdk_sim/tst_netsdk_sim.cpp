// The network SDK stand-in as the client loads it: copies from the SDK folder
// beside the test executable, opened with dlopen and called by name. Covers
// what a client test could not show: no callback after its stop call
// returns, every thread joined, each vendor copy with its own devices, and
// the simulated device behaviour the client's tests rely on.

#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/standins/common/SimOsd.h"
#include "platform/standins/common/SimStreamFormat.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "platform/standins/netsdk_sim/SimConfigControl.h"
#include "support/CallbackGate.h"
#include "support/StandinLibrary.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Upper bound for every QTRY wait on callbacks, which arrive from the library's own threads.
const int kWaitMs = 5000;

// One loaded copy of the stand-in with the entry points the tests use.
struct NetLib : StandinLibrary {
    // Every pointer stays null until Open resolves it.
    PFN_Wbor_InitSDK InitSDK = nullptr;
    PFN_Wbor_LoginDevice LoginDevice = nullptr;
    PFN_Wbor_Logout Logout = nullptr;
    PFN_Wbor_StartRealPlay StartRealPlay = nullptr;
    PFN_Wbor_StopRealPlay StopRealPlay = nullptr;
    PFN_Wbor_StartTalk StartTalk = nullptr;
    PFN_Wbor_StopTalk StopTalk = nullptr;
    PFN_Wbor_SendTalkData SendTalkData = nullptr;
    PFN_Wbor_GetDevConfig GetDevConfig = nullptr;
    PFN_Wbor_SetDevConfig SetDevConfig = nullptr;
    PFN_Wbor_SendPtzCtrl SendPtzCtrl = nullptr;
    PFN_Wbor_SearchDevice SearchDevice = nullptr;
    PFN_Wbor_SetMessageCallback SetMessageCallback = nullptr;
    PFN_Wbor_IoControl IoControl = nullptr;
    PFN_Wbor_QueryRecrodFile QueryRecrodFile = nullptr;
    PFN_Wbor_PlaybackByTime PlaybackByTime = nullptr;
    PFN_WBOR_SetConfigOverNet SetConfigOverNet = nullptr;
    // The SimNet_ entries steer and inspect the simulated devices: fault injection, counters and
    // stored state.
    PFN_SimNet_Reset Reset = nullptr;
    PFN_SimNet_SetDeviceState SetDeviceState = nullptr;
    PFN_SimNet_DropConnection DropConnection = nullptr;
    PFN_SimNet_RaiseAlarm RaiseAlarm = nullptr;
    PFN_SimNet_ClearAlarm ClearAlarm = nullptr;
    PFN_SimNet_BreakStream BreakStream = nullptr;
    PFN_SimNet_FailNextCall FailNextCall = nullptr;
    PFN_SimNet_SetLatency SetLatency = nullptr;
    PFN_SimNet_GetCounter GetCounter = nullptr;
    PFN_SimNet_GetDeviceConfig GetDeviceConfig = nullptr;
    PFN_SimNet_GetLastPtz GetLastPtz = nullptr;
    PFN_SimNet_GetAlarmOutput GetAlarmOutput = nullptr;
    PFN_SimNet_GetLastTalkFrame GetLastTalkFrame = nullptr;
    PFN_SimNet_GetDeviceAddress GetDeviceAddress = nullptr;
    PFN_SimNet_GetLastError GetLastError = nullptr;
    PFN_SimNet_GetDecoderScreen GetDecoderScreen = nullptr;
    PFN_SimNet_StepDecoderTours StepDecoderTours = nullptr;
    PFN_SimNet_HoldStreamStop HoldStreamStop = nullptr;
    PFN_SimNet_SetNextHandle SetNextHandle = nullptr;
    PFN_SimNet_LastStreamHandle LastStreamHandle = nullptr;

    // The && chain stops at the first step that fails and returns false, leaving the pointers
    // after it null.
    bool Open(const QString& path)
    {
        return StandinLibrary::Open(path) && Resolve(&InitSDK, "Wbor_InitSDK") && Resolve(&LoginDevice, "Wbor_LoginDevice")
               && Resolve(&Logout, "Wbor_Logout") && Resolve(&StartRealPlay, "Wbor_StartRealPlay")
               && Resolve(&StopRealPlay, "Wbor_StopRealPlay") && Resolve(&StartTalk, "Wbor_StartTalk")
               && Resolve(&StopTalk, "Wbor_StopTalk") && Resolve(&SendTalkData, "Wbor_SendTalkData")
               && Resolve(&GetDevConfig, "Wbor_GetDevConfig") && Resolve(&SetDevConfig, "Wbor_SetDevConfig")
               && Resolve(&SendPtzCtrl, "Wbor_SendPtzCtrl") && Resolve(&SearchDevice, "Wbor_SearchDevice")
               && Resolve(&SetMessageCallback, "Wbor_SetMessageCallback") && Resolve(&IoControl, "Wbor_IoControl")
               && Resolve(&QueryRecrodFile, "Wbor_QueryRecrodFile") && Resolve(&PlaybackByTime, "Wbor_PlaybackByTime")
               && Resolve(&SetConfigOverNet, "WBOR_SetConfigOverNet") && Resolve(&Reset, "SimNet_Reset")
               && Resolve(&SetDeviceState, "SimNet_SetDeviceState")
               && Resolve(&DropConnection, "SimNet_DropConnection") && Resolve(&RaiseAlarm, "SimNet_RaiseAlarm")
               && Resolve(&ClearAlarm, "SimNet_ClearAlarm") && Resolve(&BreakStream, "SimNet_BreakStream")
               && Resolve(&FailNextCall, "SimNet_FailNextCall") && Resolve(&SetLatency, "SimNet_SetLatency")
               && Resolve(&GetCounter, "SimNet_GetCounter") && Resolve(&GetDeviceConfig, "SimNet_GetDeviceConfig")
               && Resolve(&GetLastPtz, "SimNet_GetLastPtz") && Resolve(&GetAlarmOutput, "SimNet_GetAlarmOutput")
               && Resolve(&GetLastTalkFrame, "SimNet_GetLastTalkFrame")
               && Resolve(&GetDeviceAddress, "SimNet_GetDeviceAddress")
               && Resolve(&GetLastError, "SimNet_GetLastError")
               && Resolve(&GetDecoderScreen, "SimNet_GetDecoderScreen")
               && Resolve(&StepDecoderTours, "SimNet_StepDecoderTours")
               && Resolve(&HoldStreamStop, "SimNet_HoldStreamStop") && Resolve(&SetNextHandle, "SimNet_SetNextHandle")
               && Resolve(&LastStreamHandle, "SimNet_LastStreamHandle");
    }

    int LoginD1(DEVICE_LOGIN_PARAM* param = nullptr)
    {
        DEVICE_LOGIN_PARAM local{};
        return LoginDevice("127.0.0.1", 37777, "admin", "pw1", param ? param : &local, NETSDK_LOGIN_DIRECT);
    }
};

// What a data callback saw. The callback flags itself while it runs, so a
// test can tell that no callback is in progress once a stop has returned.
struct StreamRecorder {
    // mutex guards the three vectors. The atomics are read without it by QTRY polling from the
    // test thread.
    std::mutex mutex;
    std::vector<SIM_STREAM_HEADER> headers;
    std::vector<SIM_TEST_PICTURE_INFO> pictures;    // raw I420 packets read back
    std::vector<std::pair<QByteArray, QByteArray>> displays;   // time and name of each picture's display
    // packets counts every call, malformed ones included, so it can be compared with the library's
    // PacketsDelivered.
    std::atomic<int> packets{ 0 };
    // running is above 0 only while a call is inside OnData. A test reads 0 right after a stop to
    // show no callback was still running.
    std::atomic<int> running{ 0 };
    std::atomic<int> badPackets{ 0 };
    NetLib* lib = nullptr;
    // stopAfter is read by the callback thread without a lock, so it is set before StartRealPlay.
    int stopAfter = 0;          // > 0: the callback stops its own stream after this many packets
    // -100 means the callback has not stopped its stream yet. A stop that returns 1 replaces it.
    std::atomic<int> stopResult{ -100 };

    // A packet counts as bad when it is too short for a header, when the header is invalid, when
    // bodyLength differs from length minus the header, or when its data type disagrees with its
    // kind (stream data for video, the other type for audio). Valid audio is only counted.
    static void OnData(int32_t handle, int32_t dataType, const uint8_t* data, int32_t length, void* user)
    {
        auto* self = static_cast<StreamRecorder*>(user);
        ++self->running;
        SIM_STREAM_HEADER h;
        if (length < int32_t(sizeof(h)) || !data) {
            ++self->badPackets;
        } else {
            // The header is copied out instead of read in place, because data carries no alignment
            // promise.
            std::memcpy(&h, data, sizeof(h));
            if (!SimHeaderIsValid(h) || h.bodyLength != uint32_t(length) - sizeof(h)
                || (dataType == SIM_DATA_TYPE_STREAM) != (h.kind != SIM_KIND_AUDIO)) {
                ++self->badPackets;
            } else if (h.kind != SIM_KIND_AUDIO) {
                std::lock_guard<std::mutex> lock(self->mutex);
                self->headers.push_back(h);
                const uint8_t* body = data + sizeof(h);
                // Raw I420 pictures carry the test picture and two display lines, time then name,
                // drawn into the pixels. Other video carries the display as a block in its body.
                if (h.kind == SIM_KIND_RAW_I420) {
                    SIM_TEST_PICTURE_INFO info{};
                    if (SimReadTestPicture(body, h.width, h.height, &info))
                        self->pictures.push_back(info);
                    // The device draws the display into a raw picture itself.
                    std::string time, name;
                    const int w = int(h.width), ht = int(h.height);
                    // The pair is kept only when both lines read, so each entry of displays has
                    // both a time and a name.
                    if (SimReadOsdLine(body, 1, w, w, ht, h.width, h.height, 0, &time)
                        && SimReadOsdLine(body, 1, w, w, ht, h.width, h.height, 1, &name))
                        self->displays.emplace_back(QByteArray::fromStdString(time), QByteArray::fromStdString(name));
                } else {
                    SIM_OSD_BLOCK osd;
                    if (SimOsdOfBody(body, h.bodyLength, &osd))
                        self->displays.emplace_back(QByteArray(osd.time), QByteArray(osd.name));
                }
            }
        }
        // n is this call's own number, so the stop below runs exactly once, on the stopAfter-th
        // packet, even though packets keeps rising.
        const int n = ++self->packets;
        if (self->stopAfter > 0 && n == self->stopAfter)
            self->stopResult = self->lib->StopRealPlay(handle, 0, 0);
        // running falls only after the stop call, so it covers that call too.
        --self->running;
    }
};

// Message callbacks run on the library's dispatcher thread, so each list is changed only under
// mutex.
struct MessageRecorder {
    std::mutex mutex;
    struct Message {
        int handle;
        int value;
        std::vector<uint8_t> data;
    };
    std::vector<Message> device, disconnect, stream;

    static void OnDevice(int32_t handle, int32_t value, const uint8_t* data, int32_t length, void* user)
    {
        auto* self = static_cast<MessageRecorder*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        // The bytes are copied because data is only valid during the callback.
        self->device.push_back({ handle, value, std::vector<uint8_t>(data, data + length) });
    }
    // The three handlers have different signatures. Each is cast to PFN_NETSDK_MESSAGE when it is
    // registered for its own message kind.
    static void OnDisconnect(int32_t handle, int32_t, int32_t, void* user)
    {
        auto* self = static_cast<MessageRecorder*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->disconnect.push_back({ handle, 0, {} });
    }
    static void OnStream(int32_t handle, int32_t value, void* user)
    {
        auto* self = static_cast<MessageRecorder*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->stream.push_back({ handle, value, {} });
    }
    // Count locks, so QTRY polling reads a size that is not being changed at that moment.
    size_t Count(std::vector<Message>& list)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return list.size();
    }
};

struct TalkRecorder {
    std::atomic<int> packets{ 0 };
    std::atomic<int> running{ 0 };
    static void OnAudio(int32_t, const uint8_t*, int32_t, uint8_t, void* user)
    {
        auto* self = static_cast<TalkRecorder*>(user);
        ++self->running;
        ++self->packets;
        --self->running;
    }
};

// files starts at a non-null value that is never dereferenced. A test can then tell that the
// callback really stored nullptr.
struct QueryRecorder {
    int calls = 0;
    int count = 0;
    RECORD_FILE_INFO* files = reinterpret_cast<RECORD_FILE_INFO*>(1);
    static void OnResult(RECORD_FILE_INFO* files, int32_t count, void* context)
    {
        auto* self = static_cast<QueryRecorder*>(context);
        ++self->calls;
        self->count = count;
        self->files = files;
    }
};

}  // namespace

class TestNetSdkSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loginChecksAddressPortAndCredentials_data();
    void loginChecksAddressPortAndCredentials();
    void loginLimitMakesDeviceBusy();
    void liveStreamDeliversPacketsUntilStopped_data();
    void liveStreamDeliversPacketsUntilStopped();
    void liveDisplayFollowsTheDeviceClockAndName();
    void scheduledAlarmsFollowTheDeviceFile();
    void stopFromOwnCallbackEndsStream();
    void logoutEndsStreamsAndTalk();
    void stopDuringLogoutWaitsForTheCallback();
    void startRealPlayReportsErrors_data();
    void startRealPlayReportsErrors();
    void deviceMessagesReachRegisteredCallbackOnly();
    void droppedConnectionReachesDisconnectCallback();
    void brokenStreamReportsStatus();
    void heldStopAndHandedOutNumbers();
    void configurationIsKeptPerDevice();
    void decoderScreensShowTheirSources();
    void ptzPresetsAndToursAreKept();
    void lanSearchAndNetworkChangeOverLan();
    void talkCarriesAudioBothWays();
    void latencyIsBoundedByTimeOut();
    void vendorCopiesServeTheirOwnDevices();
    void recordSearchAndPlaybackAnswerFailure();
    void layoutHoldsTheTestLibraries();

private:
    // Two copies from different folders. Each keeps its own devices, logins and counters.
    NetLib m_net0;      // copy for vendor 0
    NetLib m_net3;      // copy for vendor 3
    QString m_sdk;
    QString m_devices;
};

// The SDK folder is looked up beside the test executable. The check on Module() makes sure the two
// opens gave two separate modules.
void TestNetSdkSim::initTestCase()
{
    m_sdk = QCoreApplication::applicationDirPath() + "/SDK";
    m_devices = QStringLiteral(OVX_TEST_DATA_DIR "/platform/standins/netsdk_sim/TestDevices.ini");
    QVERIFY2(m_net0.Open(m_sdk + "/Net0/libnetsdk_sim.so"), m_net0.Error());
    QVERIFY2(m_net3.Open(m_sdk + "/Net3/libnetsdk_sim.so"), m_net3.Error());
    QVERIFY(m_net0.Module() != m_net3.Module());
}

void TestNetSdkSim::init()
{
    // Every test begins from the device file, with no message callbacks registered. Each recorder
    // is a local of its test, so a callback left registered would point at a recorder that no
    // longer exists.
    for (NetLib* lib : { &m_net0, &m_net3 }) {
        QCOMPARE(lib->Reset(m_devices.toUtf8().constData()), 0);
        lib->SetMessageCallback(NETSDK_MSG_DEVICE, nullptr, nullptr);
        lib->SetMessageCallback(NETSDK_MSG_DISCONNECT, nullptr, nullptr);
        lib->SetMessageCallback(NETSDK_MSG_REALPLAY, nullptr, nullptr);
    }
    // Each copy is initialised with its own vendor number: 0 and 3.
    QVERIFY(m_net0.InitSDK(0));
    QVERIFY(m_net3.InitSDK(3));
}

void TestNetSdkSim::cleanup()
{
    // A reset logs everything out; every thread of the library must be gone.
    for (NetLib* lib : { &m_net0, &m_net3 }) {
        // Reset with nullptr ends all logins, and with them their streams and talks. A thread
        // still counted afterwards fails the test at once.
        QCOMPARE(lib->Reset(nullptr), 0);
        QCOMPARE(lib->GetCounter("Threads"), 0LL);
    }
}

// stateDevice names a device whose state is set before the login. If it is empty, no state is
// changed.
void TestNetSdkSim::loginChecksAddressPortAndCredentials_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("stateDevice");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("error");

    QTest::newRow("right") << "127.0.0.1" << 37777 << "pw1" << 0 << "" << 0 << 0;
    QTest::newRow("localhost device by IP") << "127.0.0.1" << 8000 << "pw2" << 0 << "" << 0 << 0;
    // A cloud login uses the device id as its address, with port 0.
    QTest::newRow("cloud id") << "CLOUD-D2" << 0 << "pw2" << int(NETSDK_LOGIN_CLOUD) << "" << 0 << 0;
    QTest::newRow("wrong password") << "127.0.0.1" << 37777 << "pw" << 0 << "" << 0 << int(SIMNET_ERR_PASSWORD);
    QTest::newRow("unknown address") << "127.0.0.9" << 37777 << "pw1" << 0 << "" << 0 << int(SIMNET_ERR_CONNECT);
    QTest::newRow("wrong port") << "127.0.0.1" << 37778 << "pw1" << 0 << "" << 0 << int(SIMNET_ERR_CONNECT);
    QTest::newRow("device off line") << "127.0.0.1" << 37777 << "pw1" << 0 << "D1" << int(SIM_DEVICE_OFFLINE)
                                     << int(SIMNET_ERR_CONNECT);
    QTest::newRow("device busy") << "127.0.0.1" << 37777 << "pw1" << 0 << "D1" << int(SIM_DEVICE_BUSY)
                                 << int(SIMNET_ERR_BUSY);
    QTest::newRow("non-loopback device never served") << "192.168.1.10" << 37777 << "" << 0 << "" << 0
                                                      << int(SIMNET_ERR_CONNECT);
    QTest::newRow("other vendor's device") << "127.0.0.3" << 8000 << "pw3" << 0 << "" << 0 << int(SIMNET_ERR_CONNECT);
}

void TestNetSdkSim::loginChecksAddressPortAndCredentials()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, password);
    QFETCH(int, mode);
    QFETCH(QString, stateDevice);
    QFETCH(int, state);
    QFETCH(int, error);

    if (!stateDevice.isEmpty())
        QCOMPARE(m_net0.SetDeviceState(stateDevice.toUtf8().constData(), state), 0);
    DEVICE_LOGIN_PARAM param{};
    const int handle = m_net0.LoginDevice(address.toUtf8().constData(), port, "admin", password.toUtf8().constData(),
                                          &param, mode);
    // A failed login returns handle 0 and leaves its reason in GetLastError.
    if (error) {
        QCOMPARE(handle, 0);
        QCOMPARE(m_net0.GetLastError(), error);
        return;
    }
    QVERIFY(handle != 0);
    // Port 37777 is D1: four analog channels, four alarm inputs and two alarm outputs. The other
    // successful rows reach D2, which has one digital channel.
    if (port == 37777) {
        QCOMPARE(param.nTotalChannel, 4);
        QCOMPARE(param.nAlarmInChannel, 4);
        QCOMPARE(param.nAlarmOutChannel, 2);
        QCOMPARE(param.nAnalogChannel, 4);
        QCOMPARE(param.nDigitChannel, 0);
        QCOMPARE(param.nDevType, 0);
    } else {
        QCOMPARE(param.nTotalChannel, 1);
        QCOMPARE(param.nDigitChannel, 1);
        QCOMPARE(param.nDevType, 1);
    }
    m_net0.Logout(handle);
}

// D1 takes two logins at once. The third is refused as busy until a logout frees a place. Logins
// counts the live logins, so it returns to 0.
void TestNetSdkSim::loginLimitMakesDeviceBusy()
{
    const int a = m_net0.LoginD1();
    const int b = m_net0.LoginD1();
    QVERIFY(a && b && a != b);
    QCOMPARE(m_net0.LoginD1(), 0);
    QCOMPARE(m_net0.GetLastError(), int(SIMNET_ERR_BUSY));
    m_net0.Logout(a);
    const int c = m_net0.LoginD1();
    QVERIFY(c != 0);
    m_net0.Logout(b);
    m_net0.Logout(c);
    QCOMPARE(m_net0.GetCounter("Logins"), 0LL);
}

void TestNetSdkSim::liveStreamDeliversPacketsUntilStopped_data()
{
    QTest::addColumn<bool>("raw");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("streamType");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QByteArray>("name");    // the channel's name in the display

    // Stream type 0 gives the same picture as type 1, the main stream. The channel's name in the
    // display comes from the device file.
    QTest::newRow("main stream 704x576") << false << 2 << 1 << 704 << 576 << "D1" << QByteArray("C");
    QTest::newRow("type 0 as the main stream") << false << 2 << 0 << 704 << 576 << "D1" << QByteArray("C");
    QTest::newRow("sub stream 356x288") << false << 3 << 2 << 356 << 288 << "D1" << QByteArray("D");
    QTest::newRow("raw pictures 352x288") << true << 0 << 2 << 352 << 288 << "D2" << QByteArray("Channel1");
}

void TestNetSdkSim::liveStreamDeliversPacketsUntilStopped()
{
    QFETCH(bool, raw);
    QFETCH(int, channel);
    QFETCH(int, streamType);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, tag);
    QFETCH(QByteArray, name);

    // The raw row logs in to D2 through "localhost", which must resolve to D2's loopback entry.
    const int login = raw ? m_net0.LoginDevice("localhost", 8000, "admin", "pw2", nullptr, 0) : m_net0.LoginD1();
    QVERIFY(login != 0);
    // before and after bracket the stream's lifetime, so every time shown must fall between them.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    StreamRecorder rec;
    // error starts at 1, so reading 0 afterwards proves StartRealPlay wrote it.
    int error = 1;
    const int live = m_net0.StartRealPlay(login, channel, streamType, 0, &StreamRecorder::OnData, &rec, &error);
    QVERIFY(live != 0);
    QCOMPARE(error, 0);
    QTRY_VERIFY_WITH_TIMEOUT(rec.packets >= 6, kWaitMs);

    // StopRealPlay returns 1 on success. The checks below rely on it having waited for the
    // stream's thread.
    QCOMPARE(m_net0.StopRealPlay(live, login, channel), 1);
    QCOMPARE(rec.running.load(), 0);                    // no callback in progress once the stop returned
    // The stream's thread has ended: nothing can come after the stop, and
    // every packet counted as delivered reached the callback.
    QCOMPARE(m_net0.GetCounter("Threads"), 0LL);
    // With no bad packets, PacketsDelivered equal to the callback's count means no packet was lost
    // between the library and the callback.
    QCOMPARE(m_net0.GetCounter("PacketsDelivered"), (long long)rec.packets.load());
    QCOMPARE(rec.badPackets.load(), 0);
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    // The lock is held to the end of the test. No other thread writes now, but the vectors are
    // still read under their lock.
    std::lock_guard<std::mutex> lock(rec.mutex);
    // Every picture carries the display: the channel's name and the device's
    // clock (the host's, as no one set it).
    QCOMPARE(rec.displays.size(), rec.headers.size());
    for (const auto& display : rec.displays) {
        QCOMPARE(display.second, name);
        const qint64 shown =
            QDateTime::fromString(QString::fromLatin1(display.first), QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                .toSecsSinceEpoch();
        QVERIFY2(shown >= before && shown <= after, display.first.constData());
    }
    const QByteArray tagBytes = tag.toUtf8();
    // Frame numbers start at 1 and rise by one with each delivered picture. Time stamps never go
    // back.
    for (size_t i = 0; i < rec.headers.size(); ++i) {
        const SIM_STREAM_HEADER& h = rec.headers[i];
        QCOMPARE(h.frameNumber, uint32_t(i + 1));
        QCOMPARE(int(h.width), width);
        QCOMPARE(int(h.height), height);
        QCOMPARE(h.channel, channel);
        QCOMPARE(QByteArray(h.deviceTag), tagBytes);
        QCOMPARE(int(h.kind), raw ? int(SIM_KIND_RAW_I420) : int(SIM_KIND_VIDEO));
        if (i > 0)
            QVERIFY(h.timeStampMs >= rec.headers[i - 1].timeStampMs);
    }
    if (raw) {
        QCOMPARE(rec.pictures.size(), rec.headers.size());
        for (size_t i = 0; i < rec.pictures.size(); ++i) {
            QCOMPARE(rec.pictures[i].frameNumber, uint32_t(i + 1));
            QCOMPARE(rec.pictures[i].channel, channel);
            // Only the low 24 bits of the tag's hash are written into the picture.
            QCOMPARE(rec.pictures[i].tagHash24, SimTagHash(tagBytes.constData()) & 0xFFFFFFu);
        }
    }
    m_net0.Logout(login);
}

// The display shows the device's own clock, moving on second by second, and
// the channel's name as the device holds it now.
void TestNetSdkSim::liveDisplayFollowsTheDeviceClockAndName()
{
    // SetDeviceClock is not one of NetLib's fields, so it is looked up in the module directly.
    auto setClock = reinterpret_cast<PFN_SimNet_SetDeviceClock>(dlsym(m_net0.Module(), "SimNet_SetDeviceClock"));
    QVERIFY(setClock);
    const QDateTime set(QDate(2021, 3, 4), QTime(5, 6, 7));
    QCOMPARE(setClock("D1", set.toSecsSinceEpoch()), 0);
    const int login = m_net0.LoginD1();
    StreamRecorder rec;
    int error = 1;
    // Channel 1 is used, so the name changed below is the one on screen.
    const int live = m_net0.StartRealPlay(login, 1, 2, 0, &StreamRecorder::OnData, &rec, &error);
    QVERIFY(live != 0);
    // Three different seconds seen, each the one after the one before.
    auto seconds = [&rec] {
        std::lock_guard<std::mutex> lock(rec.mutex);
        QList<QByteArray> distinct;
        for (const auto& display : rec.displays)
            if (distinct.isEmpty() || distinct.back() != display.first)
                distinct.append(display.first);
        return distinct;
    };
    QTRY_VERIFY_WITH_TIMEOUT(seconds().size() >= 3, kWaitMs);
    const QList<QByteArray> shown = seconds();
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // A second may pass between setting the clock and the first picture, so the first time shown
    // may be one later.
    QVERIFY2(shown[0] == set.toString(format).toLatin1() || shown[0] == set.addSecs(1).toString(format).toLatin1(),
             shown[0].constData());
    for (int i = 1; i < shown.size(); ++i) {
        const QDateTime previous = QDateTime::fromString(QString::fromLatin1(shown[i - 1]), format);
        QCOMPARE(shown[i], previous.addSecs(1).toString(format).toLatin1());
    }

    // A new name reaches the display within a second.
    auto names = std::make_unique<ZR_CHANNELNAME_CFG>();
    // Channel -1 reads the names of all channels. A time-out of -1 lets the call wait as long as
    // the library takes.
    QVERIFY(m_net0.GetDevConfig(login, NETSDK_CFG_CHANNEL_NAME, -1, nullptr, names.get(), -1, 0, false));
    std::strcpy(names->stChannel[1].szName, "Back door");
    QVERIFY(m_net0.SetDevConfig(login, NETSDK_CFG_CHANNEL_NAME, -1, names.get(), 0, false));
    // back() needs a non-empty list, which the earlier wait for three distinct seconds ensures.
    QTRY_VERIFY_WITH_TIMEOUT(([&rec] {
                                 std::lock_guard<std::mutex> lock(rec.mutex);
                                 return rec.displays.back().second == "Back door";
                             }()),
                             kWaitMs);
    QCOMPARE(m_net0.StopRealPlay(live, login, 1), 1);
    m_net0.Logout(login);
}

// A device file may have a device raise an alarm input by itself: from its
// first log-in, after AlarmScheduleFirst seconds and then every
// AlarmScheduleEvery seconds, each on for AlarmScheduleHold seconds. Other
// devices raise nothing; a schedule naming an input the device lacks is no
// device.
void TestNetSdkSim::scheduledAlarmsFollowTheDeviceFile()
{
    // The schedule file replaces the devices that init loaded, for this test only.
    const QByteArray file = QByteArrayLiteral(OVX_TEST_DATA_DIR "/platform/standins/netsdk_sim/ScheduleDevices.ini");
    QCOMPARE(m_net0.Reset(file.constData()), 0);
    auto deviceCount = reinterpret_cast<PFN_SimNet_DeviceCount>(dlsym(m_net0.Module(), "SimNet_DeviceCount"));
    auto deviceCounter = reinterpret_cast<PFN_SimNet_GetDeviceCounter>(dlsym(m_net0.Module(), "SimNet_GetDeviceCounter"));
    QVERIFY(deviceCount && deviceCounter);
    QCOMPARE(deviceCount(), 2);
    MessageRecorder rec;
    m_net0.SetMessageCallback(NETSDK_MSG_DEVICE, reinterpret_cast<PFN_NETSDK_MESSAGE>(&MessageRecorder::OnDevice),
                              &rec);
    // The quiet device is logged in first, so any message from it would come before the scheduled
    // one's.
    const int quiet = m_net0.LoginDevice("127.0.0.2", 37777, "admin", "pw2", nullptr, 0);
    const int scheduled = m_net0.LoginDevice("127.0.0.1", 37777, "admin", "pw1", nullptr, 0);
    QVERIFY(quiet != 0 && scheduled != 0);
    // On at once, off after a second, on again a second later.
    QTRY_VERIFY_WITH_TIMEOUT(rec.Count(rec.device) >= 3, 10000);
    // The callback is removed before rec goes out of scope, so the dispatcher cannot call into it
    // afterwards.
    m_net0.SetMessageCallback(NETSDK_MSG_DEVICE, nullptr, nullptr);
    std::vector<MessageRecorder::Message> messages;
    {
        std::lock_guard<std::mutex> lock(rec.mutex);
        messages = rec.device;
    }
    // Each message carries one byte per input, indexed from 0: input 2 on gives 0,0,1,0.
    const std::vector<uint8_t> on{ 0, 0, 1, 0 }, off{ 0, 0, 0, 0 };
    for (const MessageRecorder::Message& m : messages) {
        QCOMPARE(m.handle, scheduled);
        QCOMPARE(m.value, int(NETSDK_DEVMSG_ALARM_INPUT));
    }
    QVERIFY(messages[0].data == on);
    QVERIFY(messages[1].data == off);
    QVERIFY(messages[2].data == on);
    // Per-device counters are looked up by the device's section name in the file.
    QVERIFY(deviceCounter("TIMED", "ScheduledAlarms") >= 2);
    QCOMPARE(deviceCounter("QUIET", "ScheduledAlarms"), 0LL);
    m_net0.Logout(scheduled);
    m_net0.Logout(quiet);
}

// The callback stops its own stream on its third packet. The stop called from inside the callback
// must return 1 and must not wait for the thread it is running on.
void TestNetSdkSim::stopFromOwnCallbackEndsStream()
{
    const int login = m_net0.LoginD1();
    StreamRecorder rec;
    rec.lib = &m_net0;
    rec.stopAfter = 3;
    int error = 0;
    QVERIFY(m_net0.StartRealPlay(login, 0, 1, 0, &StreamRecorder::OnData, &rec, &error) != 0);
    QTRY_COMPARE_WITH_TIMEOUT(rec.stopResult.load(), 1, kWaitMs);
    // LiveStreams already drops to 0 when the stop inside the callback returns, before any join.
    QCOMPARE(m_net0.GetCounter("LiveStreams"), 0LL);
    m_net0.Logout(login);   // also joins the thread that stopped itself
    // Whatever that thread delivered before it ended has arrived: nothing
    // after the callback that stopped it.
    QCOMPARE(m_net0.GetCounter("Threads"), 0LL);
    // Exactly 3 packets: the thread delivered nothing after the callback that stopped it.
    QCOMPARE(rec.packets.load(), 3);
}

void TestNetSdkSim::logoutEndsStreamsAndTalk()
{
    const int login = m_net0.LoginD1();
    StreamRecorder a, b;
    TalkRecorder talk;
    int error = 0;
    QVERIFY(m_net0.StartRealPlay(login, 0, 0, 0, &StreamRecorder::OnData, &a, &error));
    QVERIFY(m_net0.StartRealPlay(login, 1, 1, 0, &StreamRecorder::OnData, &b, &error));
    // G711A at 8 bits and 8000 Hz is a format D1 accepts for talk.
    TALK_AUDIO_FORMAT format{ TALK_ENCODE_G711A, 8, 8000, 0 };
    QVERIFY(m_net0.StartTalk(login, &format, &TalkRecorder::OnAudio, &talk));
    QTRY_VERIFY_WITH_TIMEOUT(a.packets > 0 && b.packets > 0 && talk.packets > 0, kWaitMs);
    // One thread for each of the two streams and one for the talk.
    QCOMPARE(m_net0.GetCounter("Threads"), 3LL);

    m_net0.Logout(login);
    // running is summed across all three recorders, so a callback still running on any of them
    // shows up.
    QCOMPARE(a.running + b.running + talk.running, 0);
    // Their threads have ended, so nothing comes after the log-out.
    QCOMPARE(m_net0.GetCounter("Threads"), 0LL);
    QCOMPARE(m_net0.GetCounter("LiveStreams") + m_net0.GetCounter("Talks"), 0LL);
}

// A stop of a stream that a log-out is ending at that moment returns, like
// the log-out, only once the stream's callback has returned: the client frees
// what the callback reaches as soon as its stop returns.
void TestNetSdkSim::stopDuringLogoutWaitsForTheCallback()
{
    const int login = m_net0.LoginD1();
    CallbackGate gate;
    // The lambda captures nothing, so it converts to the plain function pointer StartRealPlay
    // takes.
    auto onData = [](int32_t, int32_t, const uint8_t*, int32_t, void* user) {
        static_cast<CallbackGate*>(user)->Pass();
    };
    int error = 0;
    const int live = m_net0.StartRealPlay(login, 0, 0, 0, onData, &gate, &error);
    QVERIFY(live != 0);
    QTRY_VERIFY_WITH_TIMEOUT(gate.entered, kWaitMs);

    // The log-out has the stream in hand once its log-in is gone; it waits
    // for the held callback.
    std::thread logout([&] { m_net0.Logout(login); });
    // Logins at 0 shows the logout has removed the login and is now waiting on the stream.
    QTRY_COMPARE_WITH_TIMEOUT(m_net0.GetCounter("Logins"), 0LL, kWaitMs);
    // Each Wbor_ counter counts calls to that function. The baseline shows when the stop below has
    // entered the library.
    const long long stops = m_net0.GetCounter("Wbor_StopRealPlay");
    std::atomic<bool> returned{false}, callbackLeft{false};
    std::thread stop([&] {
        m_net0.StopRealPlay(live, login, 0);
        // left is read right after the stop returns. If it were still false, the stop would have
        // returned while the callback was running.
        callbackLeft = gate.left.load();
        returned = true;
    });
    // The callback may return once the stop is inside the library.
    QTRY_VERIFY_WITH_TIMEOUT(m_net0.GetCounter("Wbor_StopRealPlay") > stops, kWaitMs);
    gate.Open();
    // Both threads capture locals by reference, so both are joined before the test checks anything
    // or returns.
    stop.join();
    logout.join();
    QVERIFY(returned);
    QVERIFY2(callbackLeft, "the stop returned while the stream's callback still ran");
    QCOMPARE(m_net0.GetCounter("Threads"), 0LL);
    QCOMPARE(m_net0.GetCounter("LiveStreams"), 0LL);
}

void TestNetSdkSim::startRealPlayReportsErrors_data()
{
    QTest::addColumn<bool>("validLogin");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("streamType");
    QTest::addColumn<int>("injected");
    QTest::addColumn<int>("error");

    // 1234 stands for a login handle the library never gave out.
    QTest::newRow("not logged in") << false << 0 << 0 << 0 << int(SIMNET_ERR_INVALID_HANDLE);
    QTest::newRow("no such channel") << true << 4 << 0 << 0 << int(SIMNET_ERR_CHANNEL);
    QTest::newRow("no such stream") << true << 0 << 3 << 0 << int(SIMNET_ERR_STREAM_TYPE);
    QTest::newRow("negative stream type") << true << 0 << -1 << 0 << int(SIMNET_ERR_STREAM_TYPE);
    // The injected error is reported through out exactly as given.
    QTest::newRow("injected failure") << true << 0 << 0 << int(SIMNET_ERR_MAX_STREAMS) << int(SIMNET_ERR_MAX_STREAMS);
}

void TestNetSdkSim::startRealPlayReportsErrors()
{
    QFETCH(bool, validLogin);
    QFETCH(int, channel);
    QFETCH(int, streamType);
    QFETCH(int, injected);
    QFETCH(int, error);

    const int login = validLogin ? m_net0.LoginD1() : 1234;
    if (injected)
        QCOMPARE(m_net0.FailNextCall("Wbor_StartRealPlay", injected), 0);
    StreamRecorder rec;
    int out = 0;
    // A failed start returns 0 and writes its reason into out.
    QCOMPARE(m_net0.StartRealPlay(login, channel, streamType, 0, &StreamRecorder::OnData, &rec, &out), 0);
    QCOMPARE(out, error);
    if (injected) {
        // Only the next call fails.
        const int live = m_net0.StartRealPlay(login, channel, streamType, 0, &StreamRecorder::OnData, &rec, &out);
        QVERIFY(live != 0);
        m_net0.StopRealPlay(live, login, channel);
    }
    if (validLogin)
        m_net0.Logout(login);
}

// Alarms are delivered only for live logins, and only through the callback currently registered.
void TestNetSdkSim::deviceMessagesReachRegisteredCallbackOnly()
{
    MessageRecorder rec;
    m_net0.SetMessageCallback(NETSDK_MSG_DEVICE, reinterpret_cast<PFN_NETSDK_MESSAGE>(&MessageRecorder::OnDevice),
                              &rec);
    // RaiseAlarm returns how many logins were told. Before any login that is 0.
    QCOMPARE(m_net0.RaiseAlarm("D1", NETSDK_DEVMSG_MOTION, 2), 0);  // nobody logged in: nobody told
    const int login = m_net0.LoginD1();

    QCOMPARE(m_net0.RaiseAlarm("D1", NETSDK_DEVMSG_MOTION, 2), 1);
    QCOMPARE(m_net0.RaiseAlarm("D1", NETSDK_DEVMSG_ALARM_INPUT, 3), 1);
    QCOMPARE(m_net0.ClearAlarm("D1", NETSDK_DEVMSG_MOTION, 2), 1);
    QCOMPARE(m_net0.RaiseAlarm("D1", NETSDK_DEVMSG_DISK_FULL, 7), 1);
    // D1 has four channels, 0 to 3, so channel 4 is refused with -1.
    QCOMPARE(m_net0.RaiseAlarm("D1", NETSDK_DEVMSG_MOTION, 4), -1);    // four channels
    QTRY_COMPARE_WITH_TIMEOUT(rec.Count(rec.device), size_t(4), kWaitMs);
    {
        std::lock_guard<std::mutex> lock(rec.mutex);
        // Motion on channel 2 sets byte 2, and alarm input 3 sets byte 3. A motion clear sends all
        // zeros. The disk-full message carries the single byte 1.
        const std::vector<uint8_t> motionOn{ 0, 0, 1, 0 }, alarmOn{ 0, 0, 0, 1 }, motionOff{ 0, 0, 0, 0 }, full{ 1 };
        QCOMPARE(rec.device[0].handle, login);
        QCOMPARE(rec.device[0].value, int(NETSDK_DEVMSG_MOTION));
        QVERIFY(rec.device[0].data == motionOn);
        QCOMPARE(rec.device[1].value, int(NETSDK_DEVMSG_ALARM_INPUT));
        QVERIFY(rec.device[1].data == alarmOn);
        QVERIFY(rec.device[2].data == motionOff);
        QCOMPARE(rec.device[3].value, int(NETSDK_DEVMSG_DISK_FULL));
        QVERIFY(rec.device[3].data == full);
    }

    // Once the removal has returned, nothing more arrives. The dispatcher
    // delivers in order: a disconnect behind the alarm is the marker.
    m_net0.SetMessageCallback(NETSDK_MSG_DEVICE, nullptr, nullptr);
    m_net0.SetMessageCallback(NETSDK_MSG_DISCONNECT,
                              reinterpret_cast<PFN_NETSDK_MESSAGE>(&MessageRecorder::OnDisconnect), &rec);
    QCOMPARE(m_net0.RaiseAlarm("D1", NETSDK_DEVMSG_VIDEO_LOSS, 0), 1);
    QCOMPARE(m_net0.DropConnection("D1"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rec.Count(rec.disconnect), size_t(1), kWaitMs);
    QCOMPARE(rec.Count(rec.device), size_t(4));
    // Five alarms reached the login, but only the four delivered to a callback count as
    // DeviceMessages.
    QCOMPARE(m_net0.GetCounter("DeviceMessages"), 4LL);
    m_net0.Logout(login);
}

void TestNetSdkSim::droppedConnectionReachesDisconnectCallback()
{
    MessageRecorder rec;
    m_net0.SetMessageCallback(NETSDK_MSG_DISCONNECT,
                              reinterpret_cast<PFN_NETSDK_MESSAGE>(&MessageRecorder::OnDisconnect), &rec);
    const int login = m_net0.LoginD1();
    StreamRecorder stream;
    int error = 0;
    QVERIFY(m_net0.StartRealPlay(login, 0, 1, 0, &StreamRecorder::OnData, &stream, &error));
    QTRY_VERIFY_WITH_TIMEOUT(stream.packets > 0, kWaitMs);

    // DropConnection returns only after the stream's callback has finished, so running is already
    // 0.
    QCOMPARE(m_net0.DropConnection("D1"), 1);
    QCOMPARE(stream.running.load(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(rec.Count(rec.disconnect), size_t(1), kWaitMs);
    {
        std::lock_guard<std::mutex> lock(rec.mutex);
        QCOMPARE(rec.disconnect[0].handle, login);
    }
    // The stream's thread has ended with the drop: the message dispatcher
    // is the library's only thread left.
    QCOMPARE(m_net0.GetCounter("LiveStreams"), 0LL);
    // The one thread left is the dispatcher serving the registered disconnect callback.
    QCOMPARE(m_net0.GetCounter("Threads"), 1LL);
    QCOMPARE(m_net0.GetCounter("PacketsDelivered"), (long long)stream.packets.load());
    // The dropped handle is dead; the device takes a new log-in.
    QCOMPARE(m_net0.StartRealPlay(login, 0, 1, 0, &StreamRecorder::OnData, &stream, &error), 0);
    QCOMPARE(error, int(SIMNET_ERR_INVALID_HANDLE));
    m_net0.Logout(login);
    const int again = m_net0.LoginD1();
    // The new login gets a handle number different from the dropped one.
    QVERIFY(again != 0 && again != login);
    m_net0.Logout(again);
}

void TestNetSdkSim::brokenStreamReportsStatus()
{
    MessageRecorder rec;
    m_net0.SetMessageCallback(NETSDK_MSG_REALPLAY, reinterpret_cast<PFN_NETSDK_MESSAGE>(&MessageRecorder::OnStream),
                              &rec);
    const int login = m_net0.LoginD1();
    StreamRecorder a, b;
    int error = 0;
    const int liveA = m_net0.StartRealPlay(login, 1, 1, 0, &StreamRecorder::OnData, &a, &error);
    const int liveB = m_net0.StartRealPlay(login, 2, 1, 0, &StreamRecorder::OnData, &b, &error);
    QTRY_VERIFY_WITH_TIMEOUT(a.packets > 0 && b.packets > 0, kWaitMs);

    // This breaks D1's channel 1 with status 3, which is reported as a REALPLAY message carrying
    // that stream's handle.
    QCOMPARE(m_net0.BreakStream("D1", 1, 3), 1);
    QCOMPARE(a.running.load(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(rec.Count(rec.stream), size_t(1), kWaitMs);
    {
        std::lock_guard<std::mutex> lock(rec.mutex);
        QCOMPARE(rec.stream[0].handle, liveA);
        QCOMPARE(rec.stream[0].value, 3);
    }
    const int seenA = a.packets, seenB = b.packets;
    // The other channel goes on while the broken one delivers nothing more. Stopping a broken
    // stream still returns 1.
    QTRY_VERIFY_WITH_TIMEOUT(b.packets > seenB + 2, kWaitMs);   // the other channel goes on
    QCOMPARE(a.packets.load(), seenA);
    QCOMPARE(m_net0.StopRealPlay(liveA, login, 1), 1);
    QCOMPARE(m_net0.StopRealPlay(liveB, login, 2), 1);
    m_net0.Logout(login);
}

void TestNetSdkSim::heldStopAndHandedOutNumbers()
{
    MessageRecorder rec;
    m_net0.SetMessageCallback(NETSDK_MSG_REALPLAY, reinterpret_cast<PFN_NETSDK_MESSAGE>(&MessageRecorder::OnStream),
                              &rec);
    const int login = m_net0.LoginD1();
    StreamRecorder a, b;
    int error = 0;
    // LastStreamHandle gives 0 for a channel that has had no stream yet, and -1 for a channel the
    // device lacks.
    QCOMPARE(m_net0.LastStreamHandle("D1", 1), 0);
    QCOMPARE(m_net0.LastStreamHandle("D1", 99), -1);
    const int live = m_net0.StartRealPlay(login, 1, 1, 0, &StreamRecorder::OnData, &a, &error);
    QVERIFY(live != 0);
    QCOMPARE(m_net0.LastStreamHandle("D1", 1), live);

    // A held stop leaves the stream in place: it still breaks and is
    // reported, and the stop returns once the hold is lifted.
    QCOMPARE(m_net0.HoldStreamStop("D1", 1), 0);
    std::atomic<int> stopped{ -100 };
    std::thread stopper([&] { stopped = m_net0.StopRealPlay(live, login, 1); });
    QTRY_COMPARE_WITH_TIMEOUT(m_net0.GetCounter("HeldStreamStops"), 1LL, kWaitMs);
    QCOMPARE(m_net0.GetCounter("LiveStreams"), 1LL);
    QCOMPARE(m_net0.BreakStream("D1", 1, 3), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rec.Count(rec.stream), size_t(1), kWaitMs);
    QCOMPARE(stopped.load(), -100);
    QCOMPARE(m_net0.HoldStreamStop("D1", 0), 0);
    stopper.join();
    QCOMPARE(stopped.load(), 1);
    QCOMPARE(m_net0.GetCounter("LiveStreams"), 0LL);

    // The number of the ended stream is handed out again on demand, once; a
    // number in use is not.
    QCOMPARE(m_net0.SetNextHandle(live), 0);
    const int again = m_net0.StartRealPlay(login, 2, 1, 0, &StreamRecorder::OnData, &b, &error);
    QCOMPARE(again, live);
    QCOMPARE(m_net0.LastStreamHandle("D1", 2), live);
    QCOMPARE(m_net0.SetNextHandle(again), 0);
    const int other = m_net0.StartRealPlay(login, 1, 1, 0, &StreamRecorder::OnData, &a, &error);
    QVERIFY(other != 0 && other != again);
    QCOMPARE(m_net0.StopRealPlay(other, login, 1), 1);
    QCOMPARE(m_net0.StopRealPlay(again, login, 2), 1);
    m_net0.Logout(login);
}

void TestNetSdkSim::configurationIsKeptPerDevice()
{
    const int login = m_net0.LoginD1();

    auto names = std::make_unique<ZR_CHANNELNAME_CFG>();
    QVERIFY(m_net0.GetDevConfig(login, NETSDK_CFG_CHANNEL_NAME, -1, nullptr, names.get(), -1, 0, false));
    // Channel 1's name comes from the device file. Channel 5, beyond D1's four channels, has the
    // default name Channel6.
    QCOMPARE(QByteArray(names->stChannel[1].szName), QByteArray("B"));
    QCOMPARE(QByteArray(names->stChannel[5].szName), QByteArray("Channel6"));
    // With no terminator in the field, the stored name keeps all but the last byte of it, so it
    // reads back as 127 'x'.
    std::memset(names->stChannel[1].szName, 'x', sizeof(names->stChannel[1].szName));   // no terminator
    QVERIFY(m_net0.SetDevConfig(login, NETSDK_CFG_CHANNEL_NAME, -1, names.get(), 0, false));
    auto back = std::make_unique<ZR_CHANNELNAME_CFG>();
    // GetDeviceConfig reads the device's own copy directly, not through the login, so it shows
    // what the set call stored.
    QCOMPARE(m_net0.GetDeviceConfig("D1", NETSDK_CFG_CHANNEL_NAME, -1, back.get(), int(sizeof(*back))), 0);
    QCOMPARE(QByteArray(back->stChannel[1].szName), QByteArray(127, 'x'));

    TALK_AUDIO_FORMAT_LIST formats{};
    QVERIFY(m_net0.GetDevConfig(login, NETSDK_CFG_TALK_FORMATS, -1, nullptr, &formats, 1000, 0, false));
    QCOMPARE(formats.nCount, 2);
    QCOMPARE(formats.stFormats[1].nEncodeType, int(TALK_ENCODE_PCM));
    QCOMPARE(formats.stFormats[1].nBitsPerSample, 16);

    // Decoder channels: a write for one channel changes only that entry.
    auto decoder = std::make_unique<DECODER_CHANNEL_CONFIG>();
    // Reading channel 1 returns the whole block. Writing channel 1 back must change only entry 1,
    // so entry 2's enable flag stays 0.
    QVERIFY(m_net0.GetDevConfig(login, NETSDK_CFG_DECODER_CHANNELS, 1, nullptr, decoder.get(), 1000, 0, false));
    decoder->stChannel[1].nEnable = 1;
    decoder->stChannel[1].stRemote[0].nRemoteChannel = 3;
    decoder->stChannel[2].nEnable = 1;
    QVERIFY(m_net0.SetDevConfig(login, NETSDK_CFG_DECODER_CHANNELS, 1, decoder.get(), 0, false));
    auto stored = std::make_unique<DECODER_CHANNEL_CONFIG>();
    QCOMPARE(m_net0.GetDeviceConfig("D1", NETSDK_CFG_DECODER_CHANNELS, -1, stored.get(), int(sizeof(*stored))), 0);
    QCOMPARE(stored->stChannel[1].stRemote[0].nRemoteChannel, 3);
    QCOMPARE(stored->stChannel[1].nEnable, 1);
    QCOMPARE(stored->stChannel[2].nEnable, 0);

    // Alarm outputs.
    ALARM_OUTPUT_PARAM out{ 1, 1, 0 };
    // D1 has two alarm outputs, 0 and 1, so output 1 is set and output 2 is refused.
    QVERIFY(m_net0.IoControl(login, NETSDK_IO_ALARM_OUTPUT, &out, sizeof(out)));
    QCOMPARE(m_net0.GetAlarmOutput("D1", 1), 1);
    out.nOutput = 2;
    QVERIFY(!m_net0.IoControl(login, NETSDK_IO_ALARM_OUTPUT, &out, sizeof(out)));

    // Network settings move the device; it stays on loopback.
    ZR_NET_CONFIGURE net{};
    std::strcpy(net.szIP, "10.0.0.5");
    net.nTcpPort = 9000;
    QVERIFY(!m_net0.SetDevConfig(login, NETSDK_CFG_NETWORK, -1, &net, 1, false));
    std::strcpy(net.szIP, "127.0.0.9");
    QVERIFY(m_net0.SetDevConfig(login, NETSDK_CFG_NETWORK, -1, &net, 1, false));
    m_net0.Logout(login);
    QCOMPARE(m_net0.LoginD1(), 0);
    const int moved = m_net0.LoginDevice("127.0.0.9", 9000, "admin", "pw1", nullptr, 0);
    QVERIFY(moved != 0);
    m_net0.Logout(moved);
}

// What a decoder's screens show follows its tour entries and its screen
// division; sources are found in the whole device file.
void TestNetSdkSim::decoderScreensShowTheirSources()
{
    const QByteArray file = QByteArrayLiteral(OVX_TEST_DATA_DIR "/platform/standins/netsdk_sim/DecoderDevices.ini");
    QCOMPARE(m_net0.Reset(file.constData()), 0);
    DEVICE_LOGIN_PARAM param{};
    const int login = m_net0.LoginDevice("127.0.0.40", 8000, "admin", "dec1", &param, NETSDK_LOGIN_DIRECT);
    QVERIFY(login != 0);
    auto block = std::make_unique<DECODER_CHANNEL_CONFIG>();
    QVERIFY(m_net0.GetDevConfig(login, NETSDK_CFG_DECODER_CHANNELS, -1, nullptr, block.get(), 1000, 0, false));
    // nCfgCount keeps the file's 40 even though the record holds 32.
    QCOMPARE(block->stChannel[3].nCfgCount, 40);   // as the device file says, above the record's 32

    auto screen = [&](int index) {
        char text[64] = {};
        return m_net0.GetDecoderScreen("DEC1", index, text, int(sizeof(text))) == 0 ? QByteArray(text)
                                                                                    : QByteArray("-");
    };
    auto source = [](REMOTE_CH_CFG& cfg, const char* address, int port, const char* password, int channel) {
        cfg.nEnable = 1;
        std::strcpy(cfg.szAddress, address);
        cfg.nPort = port;
        std::strcpy(cfg.szUserName, "admin");
        std::strcpy(cfg.szPassword, password);
        cfg.nRemoteChannel = channel;
    };
    // Entry 0 uses single mode with source 1, DVR1 channel 2, shown counting from 1 as "DVR1:3".
    // Entry 1's source has a wrong password. Entry 2 uses multiple mode starting at DVR1 channel
    // 0.
    DECODER_CHANNEL_ENTRY& e0 = block->stChannel[0];
    e0.nEnable = 1;
    e0.nLinkMode = DECODER_LINK_SINGLE;
    e0.nCfgNumber = 1;
    source(e0.stRemote[1], "127.0.0.41", 37777, "dvr1", 2);
    DECODER_CHANNEL_ENTRY& e1 = block->stChannel[1];
    e1.nEnable = 1;
    e1.nCfgNumber = 0;
    source(e1.stRemote[0], "127.0.0.41", 37777, "wrong", 0);
    DECODER_CHANNEL_ENTRY& e2 = block->stChannel[2];
    e2.nEnable = 1;
    e2.nLinkMode = DECODER_LINK_MULTIPLE;
    source(e2.stRemote[0], "127.0.0.41", 37777, "dvr1", 0);
    source(e2.stRemote[5], "127.0.0.99", 37777, "dvr1", 0);
    QVERIFY(m_net0.SetDevConfig(login, NETSDK_CFG_DECODER_CHANNELS, -1, block.get(), 0, false));

    // All windows at start: one screen per channel.
    QCOMPARE(screen(0), QByteArray("DVR1:3"));
    QCOMPARE(screen(1), QByteArray("login failed"));
    QCOMPARE(screen(2), QByteArray("DVR1:1"));
    QCOMPARE(screen(3), QByteArray("off"));
    QCOMPARE(screen(4), QByteArray("-"));
    // A tour step moves entry 2 on, and it then shows "no source". Entry 0 in single mode stays
    // where it is.
    QCOMPARE(m_net0.StepDecoderTours("DEC1"), 0);
    QCOMPARE(screen(2), QByteArray("no source"));
    QCOMPARE(screen(0), QByteArray("DVR1:3"));   // single mode does not step

    // One window: only screen 0, showing the window's channel.
    SCREEN_DIVISION_CONFIG division{};
    QVERIFY(m_net0.GetDevConfig(login, NETSDK_CFG_SCREEN_DIVISION, -1, nullptr, &division, 1000, 0, false));
    QCOMPARE(division.nMode, 2);
    division.nMode = 0;
    division.byChannel = 1;
    QVERIFY(m_net0.SetDevConfig(login, NETSDK_CFG_SCREEN_DIVISION, -1, &division, 0, false));
    QCOMPARE(screen(0), QByteArray("login failed"));
    QCOMPARE(screen(1), QByteArray("-"));
    // An unknown decoder is refused with -1 even with no buffer.
    QCOMPARE(m_net0.GetDecoderScreen("NONE", 0, nullptr, 0), -1);
}

void TestNetSdkSim::ptzPresetsAndToursAreKept()
{
    const int login = m_net0.LoginD1();
    auto presets = std::make_unique<PTZ_PRESET_BLOCK>();
    auto tours = std::make_unique<PTZ_TOUR_BLOCK>();
    PTZ_CONTROL_PARAM read{};
    read.byRead = 1;
    // byRead set asks for the stored presets of channel 1, written into the block.
    QVERIFY(m_net0.SendPtzCtrl(login, 1, NETSDK_PTZ_GET_PRESETS, &read, presets.get(), 1, false));
    QCOMPARE(presets->nCount, 2);
    QCOMPARE(QByteArray(presets->stPresets[1].szName), QByteArray("Gate"));

    PTZ_CONTROL_PARAM set{};
    // nValue2 carries the preset number, used both to set preset 5 and to delete preset 2.
    set.nValue2 = 5;
    PTZ_PRESET_INFO door{};
    door.byPresetNo = 5;
    std::strcpy(door.szName, "Door");
    QVERIFY(m_net0.SendPtzCtrl(login, 1, NETSDK_PTZ_SET_PRESET, &set, &door, 1, false));
    PTZ_CONTROL_PARAM point{ 1, 5, 7, 3, 10, 0, 0, { 0, 0 } };      // tour 1, preset 5, speed 3, stay 10
    QVERIFY(m_net0.SendPtzCtrl(login, 1, NETSDK_PTZ_ADD_TOUR_POINT, &point, nullptr, 1, false));
    PTZ_CONTROL_PARAM remove{};
    remove.nValue2 = 2;
    QVERIFY(m_net0.SendPtzCtrl(login, 1, NETSDK_PTZ_DELETE_PRESET, &remove, nullptr, 1, false));

    QVERIFY(m_net0.SendPtzCtrl(login, 1, NETSDK_PTZ_GET_PRESETS, &read, presets.get(), 1, false));
    // One preset was added and one deleted, so the count stays 2, with preset 5 now second.
    QCOMPARE(presets->nCount, 2);
    QCOMPARE(int(presets->stPresets[1].byPresetNo), 5);
    QVERIFY(m_net0.SendPtzCtrl(login, 1, NETSDK_PTZ_GET_TOURS, &read, tours.get(), 1, false));
    QCOMPARE(tours->nCount, 1);
    const PTZ_TOUR_INFO& tour = tours->stTours[0];
    QCOMPARE(int(tour.byTourNo), 1);
    // Deleting preset 2 also removed its tour point. The added point copies its name, Door, from
    // preset 5.
    QCOMPARE(int(tour.byPointCount), 2);    // preset 2 went with its deletion
    QCOMPARE(int(tour.stPoints[0].byPresetNo), 1);
    QCOMPARE(int(tour.stPoints[1].byPresetNo), 5);
    QCOMPARE(int(tour.stPoints[1].byStayTime), 10);
    QCOMPARE(int(tour.stPoints[1].byValue3), 3);
    QCOMPARE(QByteArray(tour.stPoints[1].szName), QByteArray("Door"));

    // Other channels keep their own; other commands are recorded.
    QVERIFY(m_net0.SendPtzCtrl(login, 0, NETSDK_PTZ_GET_PRESETS, &read, presets.get(), 1, false));
    QCOMPARE(presets->nCount, 2);
    PTZ_CONTROL_PARAM move{ 4, 4, 0, 0, 0, 1, 0, { 0, 0 } };
    // Command 21 has no stored effect here, but the last command and its parameters are recorded
    // for GetLastPtz. Channel 4 does not exist on D1 and is refused.
    QVERIFY(m_net0.SendPtzCtrl(login, 1, 21, &move, nullptr, 0, false));
    int command = 0;
    PTZ_CONTROL_PARAM last{};
    QCOMPARE(m_net0.GetLastPtz("D1", 1, &command, &last), 0);
    QCOMPARE(command, 21);
    QCOMPARE(int(last.byStop), 1);
    QVERIFY(!m_net0.SendPtzCtrl(login, 4, 21, &move, nullptr, 0, false));
    m_net0.Logout(login);
}

void TestNetSdkSim::lanSearchAndNetworkChangeOverLan()
{
    std::vector<SEARCH_DEVICE_INFO> found(SEARCH_DEVICE_MAX);
    int count = -1;
    QVERIFY(m_net0.SearchDevice(found.data(), &count, 5000));
    // The search returns only devices that answer it: D1 and not D2.
    QCOMPARE(count, 1);     // D2 is not seen by a search
    const SEARCH_DEVICE_INFO& d1 = found[0];
    QCOMPARE(QByteArray(d1.szAddress), QByteArray("127.0.0.1"));
    QCOMPARE(d1.nPort, 37777);
    // The search reports the device type counted from 1, where the login record gave 0 for D1.
    QCOMPARE(d1.nDevType, 1);       // counted from 1 at the boundary
    QCOMPARE(d1.nVendor, 0);
    QCOMPARE(QByteArray(d1.szPassword), QByteArray("pw1"));
    QCOMPARE(int(d1.stNet.byIP[0]), 127);

    ZR_CONFIG_NET_COMMON block = d1.stNet;
    block.byIP[0] = 10;
    QCOMPARE(m_net0.SetConfigOverNet(1, -1, &block, sizeof(block), 10000), -1);
    block.byIP[0] = 127;
    block.byIP[3] = 7;
    QCOMPARE(m_net0.SetConfigOverNet(1, -1, &block, sizeof(block), 10000), 0);
    char address[32] = {};
    int port = 0;
    QCOMPARE(m_net0.GetDeviceAddress("D1", address, sizeof(address), &port), 0);
    QCOMPARE(QByteArray(address), QByteArray("127.0.0.7"));
    QVERIFY(m_net0.SearchDevice(found.data(), &count, 5000));
    QCOMPARE(QByteArray(found[0].szAddress), QByteArray("127.0.0.7"));
}

void TestNetSdkSim::talkCarriesAudioBothWays()
{
    const int login = m_net0.LoginD1();
    TalkRecorder rec;
    TALK_AUDIO_FORMAT unsupported{ TALK_ENCODE_G711U, 8, 8000, 0 };
    // G711U is not in D1's talk formats, so the start returns 0. A second talk with a good format
    // is refused as busy.
    QCOMPARE(m_net0.StartTalk(login, &unsupported, &TalkRecorder::OnAudio, &rec), 0);
    TALK_AUDIO_FORMAT format{ TALK_ENCODE_G711A, 8, 8000, 0 };
    const int talk = m_net0.StartTalk(login, &format, &TalkRecorder::OnAudio, &rec);
    QVERIFY(talk != 0);
    QCOMPARE(m_net0.StartTalk(login, &format, &TalkRecorder::OnAudio, &rec), 0);    // one talk per device
    QCOMPARE(m_net0.GetLastError(), int(SIMNET_ERR_BUSY));

    const uint8_t frame[12] = { 0, 0, 1, 0xF0, 14, 2, 4, 0, 1, 2, 3, 4 };
    // The frame's bytes reach the device unchanged: GetLastTalkFrame returns the same count and
    // bytes.
    QCOMPARE(m_net0.SendTalkData(talk, frame, sizeof(frame)), int(sizeof(frame)));
    uint8_t back[16] = {};
    QCOMPARE(m_net0.GetLastTalkFrame("D1", back, sizeof(back)), int(sizeof(frame)));
    QCOMPARE(std::memcmp(back, frame, sizeof(frame)), 0);
    // The device also sends audio back, at least two packets.
    QTRY_VERIFY_WITH_TIMEOUT(rec.packets >= 2, kWaitMs);

    QVERIFY(m_net0.StopTalk(talk, 0));
    QCOMPARE(rec.running.load(), 0);
    // The talk's thread has ended: nothing comes after the stop.
    QCOMPARE(m_net0.GetCounter("Threads"), 0LL);
    // TalkPacketsDelivered equal to the callback's count means every audio packet the library sent
    // arrived. After the stop, the talk handle refuses data with -1.
    QCOMPARE(m_net0.GetCounter("TalkPacketsDelivered"), (long long)rec.packets.load());
    QCOMPARE(m_net0.SendTalkData(talk, frame, sizeof(frame)), -1);
    m_net0.Logout(login);
}

void TestNetSdkSim::latencyIsBoundedByTimeOut()
{
    const int login = m_net0.LoginD1();
    auto names = std::make_unique<ZR_CHANNELNAME_CFG>();
    // Every Wbor_GetDevConfig call now takes 400 ms. LatencyMs adds up the time actually waited:
    // 50, then 400.
    QCOMPARE(m_net0.SetLatency("Wbor_GetDevConfig", 400), 0);
    // A call that allows 50 ms gives up after its own 50; one without a
    // time-out waits the whole latency.
    QVERIFY(!m_net0.GetDevConfig(login, NETSDK_CFG_CHANNEL_NAME, -1, nullptr, names.get(), 50, 0, false));
    QCOMPARE(m_net0.GetLastError(), int(SIMNET_ERR_TIMEOUT));
    QCOMPARE(m_net0.GetCounter("LatencyMs"), 50LL);
    QVERIFY(m_net0.GetDevConfig(login, NETSDK_CFG_CHANNEL_NAME, -1, nullptr, names.get(), -1, 0, false));
    QCOMPARE(m_net0.GetCounter("LatencyMs"), 50LL + 400LL);
    // The timed-out call is counted too, so the counter reaches 2.
    QCOMPARE(m_net0.GetCounter("Wbor_GetDevConfig"), 2LL);
    m_net0.Logout(login);
}

void TestNetSdkSim::vendorCopiesServeTheirOwnDevices()
{
    const int nvr = m_net3.LoginDevice("127.0.0.3", 8000, "admin", "pw3", nullptr, 0);
    QVERIFY(nvr != 0);
    // The vendor-0 copy cannot log into the vendor-3 device, and each copy counts only its own
    // logins.
    QCOMPARE(m_net0.LoginDevice("127.0.0.3", 8000, "admin", "pw3", nullptr, 0), 0);
    const int dvr = m_net0.LoginD1();
    QVERIFY(dvr != 0 && dvr != nvr);
    QCOMPARE(m_net3.GetCounter("Logins"), 1LL);
    QCOMPARE(m_net0.GetCounter("Logins"), 1LL);
    // A handle of one copy means nothing to the other.
    StreamRecorder rec;
    int error = 0;
    // The vendor-3 handle given to the vendor-0 copy is unknown there.
    QCOMPARE(m_net0.StartRealPlay(nvr, 0, 0, 0, &StreamRecorder::OnData, &rec, &error), 0);
    QCOMPARE(error, int(SIMNET_ERR_INVALID_HANDLE));
    m_net3.Logout(nvr);
    m_net0.Logout(dvr);
}

void TestNetSdkSim::recordSearchAndPlaybackAnswerFailure()
{
    // An empty span finds nothing (through the callback); a playback without
    // a data callback is refused. The recording side has its own test.
    const int login = m_net0.LoginD1();
    RECORD_QUERY query{};
    query.nLoginHandle = login;
    QueryRecorder rec;
    // A zeroed query makes the callback run once, with count 0 and a null list.
    QCOMPARE(m_net0.QueryRecrodFile(&query, &QueryRecorder::OnResult, &rec), 0);
    QCOMPARE(rec.calls, 1);
    QCOMPARE(rec.count, 0);
    QVERIFY(rec.files == nullptr);
    // With no data callback, PlaybackByTime returns 0.
    QCOMPARE(m_net0.PlaybackByTime(login, 0, 0, 100, nullptr, nullptr, nullptr, 0), 0);
    m_net0.Logout(login);
}

void TestNetSdkSim::layoutHoldsTheTestLibraries()
{
    // libnetsdk_initonly.so exports Wbor_InitSDK but not Wbor_LoginDevice. NotALibrary.so exists
    // but does not load.
    void* initOnly = dlopen((m_sdk + "/Test/libnetsdk_initonly.so").toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(initOnly, dlerror());
    QVERIFY(dlsym(initOnly, "Wbor_InitSDK") != nullptr);
    QVERIFY(dlsym(initOnly, "Wbor_LoginDevice") == nullptr);
    dlclose(initOnly);
    QVERIFY(QFile::exists(m_sdk + "/Test/NotALibrary.so"));
    QVERIFY(dlopen((m_sdk + "/Test/NotALibrary.so").toUtf8().constData(), RTLD_NOW | RTLD_LOCAL) == nullptr);
}

QTEST_GUILESS_MAIN(TestNetSdkSim)
#include "tst_netsdk_sim.moc"
