// The talk module and its session inside the logic hub, against the network
// and player SDK stand-ins of the SDK folder beside the executable: the
// player stand-in's microphone feeds the talk, the network stand-in keeps the
// frames the device received and plays its own audio back.

#include "core/datacenter/DataCenter.h"
#include "core/datacenter/DataCenterTypes.h"
#include "core/util/FixedText.h"
#include "devicelayer/logic/DevTalkMdl.h"
#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/logic/UiLogTestUtil.h"
#include "devicelayer/media/DecodeChannelPool.h"
#include "devicelayer/media/G711.h"
#include "devicelayer/protocol/TalkMessages.h"
#include "devicelayer/sdk/NetSDK.h"
#include "devicelayer/sdk/SDKManager.h"
#include "devicelayer/sessions/TalkSession.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "platform/standins/playsdk_sim/PlaySimControl.h"
#include "support/StandinLibrary.h"
#include "support/ThreadCount.h"

#include <QDeadlineTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Ids of the two devices each test stores and logs in during init, and an id that is never stored,
// so a start for it is answered -1.
enum : int { kTalkA = 1, kTalkB = 2, kMissing = 99 };

QByteArray FixtureFile()
{
    return QByteArrayLiteral(OVX_TEST_DATA_DIR "/devicelayer/talk/SimDevices.ini");
}

// Polls every 2 ms until the condition holds, for at most timeoutMs (10 s by default). The
// condition is checked before the deadline, so a condition that already holds returns true without
// sleeping. False means the bound ran out.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QDeadlineTimer bound(timeoutMs);
    while (!condition()) {
        if (bound.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

// Stands in the hub for every module except the talk module. It answers each request with -1, so
// only CDevTalkMdl does real work in these tests.
class CStubModule : public CProcessBase
{
public:
    explicit CStubModule(CLogicMdl *hub) : CProcessBase(hub, false) {}
    ~CStubModule() override { Stop(); }
    int DealWithOneRequest(PROCESS_PACKET *) override { return -1; }
};

struct Frame {
    QByteArray bytes;
};

} // namespace

class TestDevTalkMdl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void framesFollowTheTalkFormat_data();
    void framesFollowTheTalkFormat();
    void framesAreBuiltWithinTheirBuffer();
    void oneTalkAtATime();
    void offlineEndsOnlyThatDevicesTalk();
    void deletedDeviceIsStoppedWithItsCopy();
    void failedStartsUndoEverything();

private:
    unsigned Submit(int command, int device, int channel = 0);
    PROCESS_MSG WaitAnswer(unsigned seq);
    long long Frames(const char *device) { return m_deviceCounter(device, "TalkFrames"); }
    QByteArray LastFrame(const char *device)
    {
        QByteArray out(kTalkFrameBytes, '\0');
        const int n = m_lastFrame(device, out.data(), out.size());
        out.resize(qMax(0, qMin(n, out.size())));
        return out;
    }
    PLAYSIM_PORT_STATE Port(int port)
    {
        PLAYSIM_PORT_STATE s = {};
        m_portState(port, &s);
        return s;
    }
    bool MicOpen()
    {
        PLAYSIM_MIC_STATE s = {};
        m_micState(&s);
        return s.open != 0;
    }
    void StoreDevice(int id, const char *address, const char *password);
    bool LogIn(int id);

    std::unique_ptr<CLogicMdl> m_hub;
    UiLog m_log;
    unsigned m_seq = 5000;
    int m_threadsAtStart = 0;
    PFN_SimNet_Reset m_reset = nullptr;
    PFN_SimNet_GetDeviceCounter m_deviceCounter = nullptr;
    PFN_SimNet_GetLastTalkFrame m_lastFrame = nullptr;
    PFN_SimNet_GetCounter m_counter = nullptr;
    PFN_SimNet_FailNextCall m_failNext = nullptr;
    PFN_PlaySim_GetPortState m_portState = nullptr;
    PFN_PlaySim_GetMicState m_micState = nullptr;
};

void TestDevTalkMdl::initTestCase()
{
    // Counted before the hub exists, so cleanupTestCase can wait until every thread a hub started
    // has ended.
    m_threadsAtStart = testsupport::ThreadCount();
    CDataCenter::GetInstance();
    CSDKManager *manager = CSDKManager::Instance();
    manager->LoadAll();
    QVERIFY(manager->GetNetSDK(0) && manager->GetPlaySDK(0));
    const QString dir = manager->SdkDir() + QLatin1Char('/');
    StandinLibrary net;
    QVERIFY2(net.Open(dir + QString::fromUtf8(manager->NetCatalogue()[0].path))
                 && net.Resolve(&m_reset, "SimNet_Reset") && net.Resolve(&m_deviceCounter, "SimNet_GetDeviceCounter")
                 && net.Resolve(&m_lastFrame, "SimNet_GetLastTalkFrame")
                 && net.Resolve(&m_counter, "SimNet_GetCounter") && net.Resolve(&m_failNext, "SimNet_FailNextCall"),
             net.Error());
    StandinLibrary play;
    QVERIFY2(play.Open(dir + QString::fromUtf8(manager->PlayCatalogue()[0].path))
                 && play.Resolve(&m_portState, "PlaySim_GetPortState")
                 && play.Resolve(&m_micState, "PlaySim_GetMicState"),
             play.Error());
}

void TestDevTalkMdl::cleanupTestCase()
{
    m_reset(FixtureFile().constData());
    QVERIFY(testsupport::WaitForThreadCount(m_threadsAtStart));
}

void TestDevTalkMdl::StoreDevice(int id, const char *address, const char *password)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_INFO d;
    d.nID = id;
    CopyFixedText(d.szDevName, "talk");
    CopyFixedText(d.szAddress, address);
    d.nPort = 37777;
    CopyFixedText(d.szUserName, "admin");
    CopyFixedText(d.szPassword, password);
    d.nDevFac = 0;
    d.nTotalChannel = 1;
    dc->StoreDevice(d);
}

// Logs the device in straight through the network SDK, without any log-in module. It stores the
// handle, reads the talk formats and marks the device logged in. It returns false at the first
// step that fails, which makes init fail.
bool TestDevTalkMdl::LogIn(int id)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    const std::optional<DEVICE_INFO> d = dc->CopyDevice(id);
    CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(0);
    if (!d || !sdk)
        return false;
    DEVICE_LOGIN_PARAM param = {};
    const int handle = sdk->LoginDevice(d->szAddress, d->nPort, d->szUserName, d->szPassword, &param, 0);
    if (!handle || !dc->SetDeviceLoginHandle(id, handle))
        return false;
    // The talk formats, as the log-in module reads them.
    TALK_AUDIO_FORMAT_LIST formats = {};
    if (!sdk->GetDevConfig(handle, NETSDK_CFG_TALK_FORMATS, -1, nullptr, &formats, 1000, 0, false))
        return false;
    dc->SetTalkAudioFormatList(id, &formats);
    dc->SetDeviceState(id, DEVICE_STATE_LOGGED_IN);
    return true;
}

void TestDevTalkMdl::init()
{
    QCOMPARE(m_reset(FixtureFile().constData()), 0);
    StoreDevice(kTalkA, "127.0.0.61", "talka123");
    StoreDevice(kTalkB, "127.0.0.62", "talkb123");
    QVERIFY(LogIn(kTalkA));
    QVERIFY(LogIn(kTalkB));
    m_log.Clear();
    m_hub.reset(new CLogicMdl([](int id, CLogicMdl *hub) -> CProcessBase * {
        if (id == MODULE_DEVTALK)
            return new CDevTalkMdl(hub);
        return new CStubModule(hub);
    }));
    m_hub->SetUiCallback(UiLog::Callback, &m_log);
}

void TestDevTalkMdl::cleanup()
{
    m_hub.reset();
    QVERIFY(!MicOpen());
    QCOMPARE(m_counter("Talks"), 0LL);
}

// Sequence numbers start at 5001 and grow by one, so each response in the log matches exactly one
// request. The channel field carries the talk encoding for CMD_START_TALK.
unsigned TestDevTalkMdl::Submit(int command, int device, int channel)
{
    PROCESS_MSG msg;
    msg.nCommand = command;
    msg.nKind = MSG_REQUEST;
    msg.nSeq = ++m_seq;
    msg.nDeviceId = device;
    msg.nChannel = channel;
    m_hub->SubmitFromUi(msg);
    return msg.nSeq;
}

// Takes the first response with this sequence number. When none arrives within WaitUntil's 10 s
// bound, the returned nResult stays -999, so the caller's comparison fails instead of hanging.
PROCESS_MSG TestDevTalkMdl::WaitAnswer(unsigned seq)
{
    PROCESS_MSG answer;
    answer.nResult = -999;
    WaitUntil([&] {
        const QList<PROCESS_MSG> found =
            m_log.Find([seq](const PROCESS_MSG &m) { return m.nKind == MSG_RESPONSE && m.nSeq == seq; });
        if (found.isEmpty())
            return false;
        answer = found.first();
        return true;
    });
    return answer;
}

// ---------------------------------------------------------------------------

void TestDevTalkMdl::framesFollowTheTalkFormat_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("payload");
    QTest::addColumn<int>("port");
    QTest::newRow("8-bit PCM") << 0 << 7 << 1024 << 100;
    QTest::newRow("16-bit PCM") << 1 << 12 << 2048 << 99;
    QTest::newRow("A-law") << 2 << 14 << 960 << 99;
    QTest::newRow("mu-law") << 4 << 10 << 320 << 99;
    QTest::newRow("no audio") << 3 << -1 << 0 << 99;
}

void TestDevTalkMdl::framesFollowTheTalkFormat()
{
    QFETCH(int, encoding);
    QFETCH(int, format);
    QFETCH(int, payload);
    QFETCH(int, port);
    QCOMPARE(WaitAnswer(Submit(CMD_START_TALK, kTalkA, encoding)).nResult, 0);
    QVERIFY(WaitUntil([&] { return Frames("TALKA") >= 2; }));
    const QByteArray frame = LastFrame("TALKA");
    if (format < 0) {
        QCOMPARE(frame.size(), 0);
    } else {
        QCOMPARE(frame.size(), payload + kTalkHeaderBytes);
        // Frame header as checked here: four fixed bytes, the format at byte 4, 2 at byte 5, and
        // the payload length little-endian in bytes 6 and 7. For example, 1024 reads as 0x00 0x04.
        QCOMPARE(frame.left(4), QByteArray("\x00\x00\x01\xF0", 4));
        QCOMPARE(int(quint8(frame[4])), format);
        QCOMPARE(int(quint8(frame[5])), 2);
        QCOMPARE(int(quint8(frame[6])) | (int(quint8(frame[7])) << 8), payload);
    }
    if (encoding == 0) {
        // The microphone's signed tone goes out unsigned, around 128.
        long sum = 0;
        for (int i = kTalkHeaderBytes; i < frame.size(); ++i)
            sum += quint8(frame[i]);
        // The average unsigned sample over the payload must lie within 8 of 128.
        QVERIFY(qAbs(sum / payload - 128) < 8);
    }
    // The device's audio plays on the talk port.
    QVERIFY(WaitUntil([&] { return Port(port).bytesInput > 0; }));
    const PLAYSIM_PORT_STATE s = Port(port);
    QVERIFY(s.open && s.playing && s.sound);
    // Only the row's own port may be open. Port 100 is checked for 8-bit PCM and port 99 for the
    // rest, so the other one must stay closed.
    QCOMPARE(Port(port == 100 ? 99 : 100).open, 0);

    QCOMPARE(WaitAnswer(Submit(CMD_STOP_TALK, kTalkA)).nResult, 0);
    QVERIFY(!MicOpen());
    QCOMPARE(Port(port).open, 0);
    QCOMPARE(m_counter("Talks"), 0LL);
}

// Calls the frame builder directly with a buffer 16 bytes longer than one frame, filled with 0xEE,
// plus a send callback that records each frame.
void TestDevTalkMdl::framesAreBuiltWithinTheirBuffer()
{
    std::vector<std::uint8_t> buffer(kTalkFrameBytes + 16, 0xEE);
    QList<QByteArray> sent;
    const auto send = [&](const std::uint8_t *frame, int n) {
        sent << QByteArray(reinterpret_cast<const char *>(frame), n);
        return n;
    };
    // 16-bit PCM as it comes, split into frames that fit.
    std::vector<std::uint8_t> pcm(10000);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = std::uint8_t(i * 7);
    // The 10000 bytes leave as two full frames and one frame of 1824 + 8 bytes. This only passes
    // when 10000 = 2 × kTalkPayloadMax + 1824, that is with a full payload of 4088 bytes. The
    // return value is the size of the last frame sent.
    QCOMPARE(CTalkSession::BuildTalkFrames(1, 16, pcm.data(), int(pcm.size()), buffer.data(), send), 1824 + 8);
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent[0].size(), kTalkFrameBytes);
    QCOMPARE(sent[2].size(), 1824 + 8);
    QCOMPARE(sent[1].mid(8), QByteArray(reinterpret_cast<const char *>(pcm.data()) + kTalkPayloadMax, kTalkPayloadMax));
    // The byte just past one frame must still be 0xEE: the builder never writes beyond
    // kTalkFrameBytes.
    QCOMPARE(int(buffer[kTalkFrameBytes]), 0xEE);
    // 8-bit PCM: 128 added, the caller's samples untouched.
    sent.clear();
    const std::vector<std::uint8_t> pcm8 = {0x00, 0x7F, 0x80, 0xFF};
    std::vector<std::uint8_t> copy = pcm8;
    CTalkSession::BuildTalkFrames(0, 8, copy.data(), 4, buffer.data(), send);
    QCOMPARE(sent.size(), 1);
    // Each byte has 128 added, modulo 256. For example, 0x7F becomes 0xFF and 0x80 wraps to 0x00.
    // The length bytes read 4.
    QCOMPARE(sent[0], QByteArray("\x00\x00\x01\xF0\x07\x02\x04\x00\x80\xFF\x00\x7F", 12));
    QVERIFY(copy == pcm8);
    // G.711: the encoder's codes, long input split; an odd byte left out.
    sent.clear();
    std::vector<std::uint8_t> wide(2 * 5000 + 1, 0);
    // 10001 bytes hold 5000 samples of 16 bits, and the odd byte is dropped. That gives 5000
    // codes, sent as 4088 in a full frame and 912 in a second frame.
    QCOMPARE(CTalkSession::BuildTalkFrames(2, 16, wide.data(), int(wide.size()), buffer.data(), send), 912 + 8);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].size(), kTalkFrameBytes);
    QCOMPARE(int(quint8(sent[0][4])), 14);
    QCOMPARE(int(quint8(sent[0][8])), 0xD5);
    sent.clear();
    std::vector<std::uint8_t> tone(640);
    for (int i = 0; i < 320; ++i) {
        // A 16-bit tone stored little-endian. The values (i·997) mod 60000 − 30000 stay within
        // −30000..29999, so each fits in int16.
        const std::int16_t v = std::int16_t((i * 997) % 60000 - 30000);
        tone[std::size_t(2 * i)] = std::uint8_t(v & 0xFF);
        tone[std::size_t(2 * i + 1)] = std::uint8_t((v >> 8) & 0xFF);
    }
    std::vector<unsigned char> expected(320);
    int count = 0;
    QCOMPARE(G711UlawEncode(reinterpret_cast<const short *>(tone.data()), 640, expected.data(), &count), 1);
    CTalkSession::BuildTalkFrames(4, 16, tone.data(), 640, buffer.data(), send);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].mid(8), QByteArray(reinterpret_cast<const char *>(expected.data()), 320));
    QCOMPARE(int(quint8(sent[0][4])), 10);
    // No audio: one empty frame. A failing send is returned.
    sent.clear();
    // Encoding 3 sends exactly one empty frame and returns its size, 0.
    QCOMPARE(CTalkSession::BuildTalkFrames(3, 16, tone.data(), 640, buffer.data(), send), 0);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].size(), 0);
    // The first negative value the send callback returns is passed back as the builder's result.
    QCOMPARE(CTalkSession::BuildTalkFrames(1, 16, pcm.data(), int(pcm.size()), buffer.data(),
                                           [](const std::uint8_t *, int) { return -5; }),
             -5);
}

void TestDevTalkMdl::oneTalkAtATime()
{
    // No talk yet: stopping is answered 0.
    QCOMPARE(WaitAnswer(Submit(CMD_STOP_TALK, kTalkA)).nResult, 0);
    QCOMPARE(WaitAnswer(Submit(CMD_START_TALK, kTalkA, 2)).nResult, 0);
    // While one talk runs, a second start is answered -2, whether it is for the same device or
    // another.
    QCOMPARE(WaitAnswer(Submit(CMD_START_TALK, kTalkA, 2)).nResult, -2);
    QCOMPARE(WaitAnswer(Submit(CMD_START_TALK, kTalkB, 2)).nResult, -2);
    // Stopping another device's talk is refused; A's talk goes on.
    QCOMPARE(WaitAnswer(Submit(CMD_STOP_TALK, kTalkB)).nResult, -1);
    const long long before = Frames("TALKA");
    // Frames keep reaching device A after the refused stop for B, so A's talk was not touched.
    QVERIFY(WaitUntil([&] { return Frames("TALKA") > before; }));
    QCOMPARE(m_counter("Talks"), 1LL);
    // Other codes of the range are answered -1.
    QCOMPARE(WaitAnswer(Submit(360, kTalkA)).nResult, -1);
    QCOMPARE(WaitAnswer(Submit(CMD_STOP_TALK, kTalkA)).nResult, 0);
    QCOMPARE(m_counter("Talks"), 0LL);
}

void TestDevTalkMdl::offlineEndsOnlyThatDevicesTalk()
{
    QCOMPARE(WaitAnswer(Submit(CMD_START_TALK, kTalkA, 4)).nResult, 0);
    PROCESS_MSG offline;
    offline.nCommand = CMD_DEVICE_OFFLINE;
    offline.nKind = MSG_NOTIFY;
    offline.nDeviceId = kTalkB;
    // A notification carries no sequence number and gets no response, so the next request is used
    // to learn that it was handled.
    m_hub->SubmitFromUi(offline);
    // A request behind it is the marker: the offline notification was handled.
    QCOMPARE(WaitAnswer(Submit(CMD_START_TALK, kTalkB, 4)).nResult, -2);
    QCOMPARE(m_counter("Talks"), 1LL);
    // B's offline notice must not send the UI a stop-talk message, because A holds the talk.
    QCOMPARE(m_log.OfCommand(CMD_STOP_DEVICE_TALK).size(), 0);

    offline.nDeviceId = kTalkA;
    m_hub->SubmitFromUi(offline);
    QVERIFY(WaitUntil([&] { return m_log.OfCommand(CMD_STOP_DEVICE_TALK).size() == 1; }));
    const PROCESS_MSG told = m_log.OfCommand(CMD_STOP_DEVICE_TALK).first();
    QCOMPARE(told.nDeviceId, int(kTalkA));
    QCOMPARE(m_counter("Talks"), 0LL);
    QVERIFY(!MicOpen());
    // A new talk can start.
    QCOMPARE(WaitAnswer(Submit(CMD_START_TALK, kTalkB, 4)).nResult, 0);
    QCOMPARE(WaitAnswer(Submit(CMD_STOP_TALK, kTalkB)).nResult, 0);
}

void TestDevTalkMdl::deletedDeviceIsStoppedWithItsCopy()
{
    QCOMPARE(WaitAnswer(Submit(CMD_START_TALK, kTalkA, 1)).nResult, 0);
    QVERIFY(WaitUntil([&] { return Port(99).bytesInput > 0; }));
    // The device's record is removed from the data center while its talk plays. The stop that
    // follows must still be answered 0 and must close the microphone and the port.
    CDataCenter::GetInstance()->RemoveDevice(kTalkA);
    QCOMPARE(WaitAnswer(Submit(CMD_STOP_TALK, kTalkA)).nResult, 0);
    QCOMPARE(m_counter("Talks"), 0LL);
    QVERIFY(!MicOpen());
    QCOMPARE(Port(99).open, 0);
}

void TestDevTalkMdl::failedStartsUndoEverything()
{
    QCOMPARE(WaitAnswer(Submit(CMD_START_TALK, kMissing, 2)).nResult, -1);
    // The SDK refuses the talk: microphone and port are closed again.
    QCOMPARE(m_failNext("Wbor_StartTalk", -1), 0);
    QCOMPARE(WaitAnswer(Submit(CMD_START_TALK, kTalkA, 2)).nResult, -3);
    QVERIFY(!MicOpen());
    QCOMPARE(Port(99).open, 0);
    // Not logged in.
    CDataCenter::GetInstance()->SetDeviceState(kTalkB, DEVICE_STATE_NOT_LOGGED_IN);
    QCOMPARE(WaitAnswer(Submit(CMD_START_TALK, kTalkB, 2)).nResult, -3);
    // Afterwards a talk starts as usual.
    QCOMPARE(WaitAnswer(Submit(CMD_START_TALK, kTalkA, 2)).nResult, 0);
    QCOMPARE(WaitAnswer(Submit(CMD_STOP_TALK, kTalkA)).nResult, 0);
}

QTEST_GUILESS_MAIN(TestDevTalkMdl)
#include "tst_devtalkmdl.moc"
