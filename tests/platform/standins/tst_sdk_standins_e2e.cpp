// Both stand-ins together, loaded the way the client loads vendor libraries:
// SDK/SDKInfo.xml beside the executable names them, each is opened with
// dlopen with its folder made current, and every entry point is looked up by
// name. A simulated device's live packets go into a player stream port and
// come out as I420 pictures that name the device, the channel and a rising
// frame number.

#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/sdkabi/PlaySdkTypes.h"
#include "platform/standins/common/SimStreamFormat.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "platform/standins/playsdk_sim/PlaySimControl.h"

#include <QtTest>
#include <tinyxml.h>

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <vector>

namespace {

const int kWaitMs = 5000;

struct Catalogue {
    QString netPath, netDir, playPath, playDir;
};

// The network entry of a vendor and the player entry its decode attribute names.
bool ReadCatalogue(const QString& sdk, int fac, Catalogue* out)
{
    TiXmlDocument doc;
    if (!doc.LoadFile((sdk + "/SDKInfo.xml").toUtf8().constData()))
        return false;
    int decode = -1;
    for (TiXmlElement* top = doc.FirstChildElement(); top; top = top->NextSiblingElement()) {
        const bool net = top->ValueStr() == "NetSDK";
        TiXmlElement* total = top->FirstChildElement("Total");
        if (!total)
            continue;
        for (TiXmlElement* e = total->FirstChildElement(net ? "NetSDKName" : "PlaySDKName"); e;
             e = e->NextSiblingElement(net ? "NetSDKName" : "PlaySDKName")) {
            int entryFac = -1;
            e->QueryIntAttribute("fac", &entryFac);
            if (net && entryFac == fac) {
                out->netPath = sdk + "/" + QString::fromUtf8(e->Attribute("path"));
                out->netDir = sdk + "/" + QString::fromUtf8(e->Attribute("Dirpath"));
                e->QueryIntAttribute("decode", &decode);
            } else if (!net && decode >= 0 && entryFac == decode) {
                out->playPath = sdk + "/" + QString::fromUtf8(e->Attribute("path"));
                out->playDir = sdk + "/" + QString::fromUtf8(e->Attribute("Dirpath"));
            }
        }
    }
    return !out->netPath.isEmpty() && !out->playPath.isEmpty();
}

// Loads a library with its folder made current, as the SDK manager does.
void* LoadInFolder(const QString& path, const QString& folder)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    void* module = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    QDir::setCurrent(previous);
    return module;
}

template <typename T>
T Lookup(void* module, const char* name)
{
    return reinterpret_cast<T>(dlsym(module, name));
}

// One live channel fed into one player port.
struct Pipe {
    PFN_PlayApi_InputData input = nullptr;
    int port = 0;
    std::atomic<int> packets{ 0 };
    std::atomic<int> refused{ 0 };
    std::atomic<int> pictures{ 0 };
    std::mutex mutex;
    std::vector<SIM_TEST_PICTURE_INFO> seen;
    std::vector<std::pair<int, int>> sizes;
    std::atomic<int> unreadable{ 0 };
    std::atomic<int> wrongColour{ 0 };
    QByteArray tag;
    int channel = 0;

    static void OnLiveData(int32_t, int32_t dataType, const uint8_t* data, int32_t length, void* user)
    {
        auto* self = static_cast<Pipe*>(user);
        ++self->packets;
        if (!self->input(self->port, data, length, dataType))
            ++self->refused;
    }

    static void OnPicture(int32_t, const uint8_t* frame, int32_t length, int32_t width, int32_t height, int32_t,
                          int32_t, void* user)
    {
        auto* self = static_cast<Pipe*>(user);
        SIM_TEST_PICTURE_INFO info{};
        if (length != int32_t(SimI420Size(uint32_t(width), uint32_t(height)))
            || !SimReadTestPicture(frame, uint32_t(width), uint32_t(height), &info)) {
            ++self->unreadable;
        } else {
            // Away from the blocks the picture has the device and channel colour.
            const SIM_YUV c = SimTestColour(self->tag.constData(), self->channel);
            const size_t luma = size_t(width) * size_t(height);
            const size_t last = size_t(width / 2) * size_t(height / 2) - 1;
            if (frame[luma - 1] != c.y || frame[luma + last] != c.u || frame[luma + luma / 4 + last] != c.v)
                ++self->wrongColour;
            std::lock_guard<std::mutex> lock(self->mutex);
            self->seen.push_back(info);
            self->sizes.emplace_back(width, height);
        }
        ++self->pictures;
    }
};

struct Disconnects {
    std::mutex mutex;
    std::vector<int> handles;
    static void OnDisconnect(int32_t handle, int32_t, int32_t, void* user)
    {
        auto* self = static_cast<Disconnects*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->handles.push_back(handle);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return handles.size();
    }
};

}  // namespace

class TestSdkStandinsEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void liveVideoThroughBothStandIns();
};

void TestSdkStandinsEndToEnd::liveVideoThroughBothStandIns()
{
    Catalogue cat;
    QVERIFY(ReadCatalogue(QCoreApplication::applicationDirPath() + "/SDK", 0, &cat));
    void* net = LoadInFolder(cat.netPath, cat.netDir);
    QVERIFY2(net, dlerror());
    void* play = LoadInFolder(cat.playPath, cat.playDir);
    QVERIFY2(play, dlerror());

    auto initSdk = Lookup<PFN_Wbor_InitSDK>(net, "Wbor_InitSDK");
    auto login = Lookup<PFN_Wbor_LoginDevice>(net, "Wbor_LoginDevice");
    auto logout = Lookup<PFN_Wbor_Logout>(net, "Wbor_Logout");
    auto startLive = Lookup<PFN_Wbor_StartRealPlay>(net, "Wbor_StartRealPlay");
    auto stopLive = Lookup<PFN_Wbor_StopRealPlay>(net, "Wbor_StopRealPlay");
    auto setMessageCallback = Lookup<PFN_Wbor_SetMessageCallback>(net, "Wbor_SetMessageCallback");
    auto drop = Lookup<PFN_SimNet_DropConnection>(net, "SimNet_DropConnection");
    auto netCounter = Lookup<PFN_SimNet_GetCounter>(net, "SimNet_GetCounter");
    auto openStream = Lookup<PFN_PlayApi_OpenStreamEx>(play, "PlayApi_OpenStreamEx");
    auto startPlay = Lookup<PFN_PlayApi_StartPlay>(play, "PlayApi_StartPlay");
    auto stopPlay = Lookup<PFN_PlayApi_StopPlay>(play, "PlayApi_StopPlay");
    auto closeStream = Lookup<PFN_PlayApi_CloseStream>(play, "PlayApi_CloseStream");
    auto inputData = Lookup<PFN_PlayApi_InputData>(play, "PlayApi_InputData");
    auto portState = Lookup<PFN_PlaySim_GetPortState>(play, "PlaySim_GetPortState");
    QVERIFY(initSdk && login && logout && startLive && stopLive && setMessageCallback && drop && netCounter);
    QVERIFY(openStream && startPlay && stopPlay && closeStream && inputData && portState);

    QVERIFY(initSdk(0));
    Disconnects disconnects;
    setMessageCallback(NETSDK_MSG_DISCONNECT, reinterpret_cast<PFN_NETSDK_MESSAGE>(&Disconnects::OnDisconnect),
                       &disconnects);

    // Two devices of the shipped device file: a DVR's sub stream (352x288)
    // and a camera's (356x288, a width that is not a multiple of 16).
    DEVICE_LOGIN_PARAM dvrParam{}, ipcParam{};
    const int dvr = login("127.0.0.1", 37777, "admin", "admin123", &dvrParam, NETSDK_LOGIN_DIRECT);
    const int ipc = login("127.0.0.2", 37777, "admin", "ipc12345", &ipcParam, NETSDK_LOGIN_DIRECT);
    QVERIFY(dvr != 0 && ipc != 0);
    QCOMPARE(dvrParam.nTotalChannel, 4);

    Pipe dvrPipe, ipcPipe;
    dvrPipe.input = ipcPipe.input = inputData;
    dvrPipe.port = 5;
    dvrPipe.tag = "DVR1";
    dvrPipe.channel = 2;
    ipcPipe.port = 6;
    ipcPipe.tag = "IPC1";
    ipcPipe.channel = 0;
    for (Pipe* p : { &dvrPipe, &ipcPipe }) {
        QVERIFY(openStream(p->port, 7680000, PLAY_STREAM_REALTIME, &Pipe::OnPicture, 1, p));
        QVERIFY(startPlay(p->port, 0));
    }
    int error = 0;
    // Threads of the stand-in that run without live video (a device's alarm
    // schedule, as the shipped device file sets one).
    const long long threadsWithoutLive = netCounter("Threads");
    const int dvrLive = startLive(dvr, dvrPipe.channel, 2, 0, &Pipe::OnLiveData, &dvrPipe, &error);
    const int ipcLive = startLive(ipc, ipcPipe.channel, 2, 0, &Pipe::OnLiveData, &ipcPipe, &error);
    QVERIFY(dvrLive != 0 && ipcLive != 0);
    QTRY_VERIFY_WITH_TIMEOUT(dvrPipe.pictures >= 10 && ipcPipe.pictures >= 10, kWaitMs);

    // Stopping: no live data after the stop returns (the streams' threads
    // have ended), no picture after the port is closed (its decoding thread
    // has ended).
    QCOMPARE(stopLive(dvrLive, dvr, dvrPipe.channel), 1);
    QCOMPARE(stopLive(ipcLive, ipc, ipcPipe.channel), 1);
    QCOMPARE(netCounter("LiveStreams"), 0LL);
    QCOMPARE(netCounter("Threads"), threadsWithoutLive);
    QCOMPARE(netCounter("PacketsDelivered") + netCounter("AudioPacketsDelivered"),
             (long long)(dvrPipe.packets + ipcPipe.packets));
    for (Pipe* p : { &dvrPipe, &ipcPipe }) {
        QVERIFY(stopPlay(p->port));
        QVERIFY(closeStream(p->port));
        PLAYSIM_PORT_STATE state{};
        QVERIFY(portState(p->port, &state));
        QCOMPARE(state.open, 0);
    }

    for (Pipe* p : { &dvrPipe, &ipcPipe }) {
        QCOMPARE(p->refused.load(), 0);
        QCOMPARE(p->unreadable.load(), 0);
        QCOMPARE(p->wrongColour.load(), 0);
        std::lock_guard<std::mutex> lock(p->mutex);
        const uint32_t tagHash = SimTagHash(p->tag.constData()) & 0xFFFFFFu;
        for (size_t i = 0; i < p->seen.size(); ++i) {
            QCOMPARE(p->seen[i].channel, p->channel);
            QCOMPARE(p->seen[i].tagHash24, tagHash);
            QCOMPARE(p->sizes[i].second, 288);
            QCOMPARE(p->sizes[i].first, p == &dvrPipe ? 352 : 356);
            if (i > 0)
                QVERIFY2(p->seen[i].frameNumber > p->seen[i - 1].frameNumber, "frame numbers rise");
        }
    }

    // A dropped connection reaches the disconnect callback with its handle.
    QCOMPARE(drop("DVR1"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(disconnects.Count(), size_t(1), kWaitMs);
    {
        std::lock_guard<std::mutex> lock(disconnects.mutex);
        QCOMPARE(disconnects.handles[0], dvr);
    }

    setMessageCallback(NETSDK_MSG_DISCONNECT, nullptr, nullptr);
    logout(dvr);
    logout(ipc);
    QTRY_COMPARE_WITH_TIMEOUT(netCounter("LiveStreams"), 0LL, kWaitMs);
    // The libraries stay loaded, as the client never unloads them.
}

QTEST_GUILESS_MAIN(TestSdkStandinsEndToEnd)
#include "tst_sdk_standins_e2e.moc"
