// Unloading a stand-in library waits for its last thread. Each test loads a
// private copy of a library (so that its dlclose really unmaps it), sets
// every kind of thread of it running and seen at work through its
// callbacks, and unloads it: once dlclose has returned, the copy is gone
// from the address space and no thread of it is left. A thread that outlived
// its library would run code that is no longer mapped and bring the test
// down.

#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/sdkabi/PlaySdkTypes.h"
#include "platform/standins/common/SimStreamFormat.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

const int kWaitMs = 20000;

// Callbacks of one kind counted; a test waits for the first one.
struct Calls {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;

    void Add()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++count;
        }
        changed.notify_all();
    }
    bool WaitForOne()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return count > 0; });
    }
};

// A copy of `library` in `dir`: no other load of this process shares it.
QString PrivateCopy(const QString &library, const QTemporaryDir &dir)
{
    const QString copy = dir.filePath(QFileInfo(library).fileName());
    return QFile::copy(library, copy) ? copy : QString();
}

bool Mapped(const QString &path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QFile::encodeName(path));
}

// The names, as the system shows them, of this process's threads that carry
// one of `names`.
QStringList ThreadsNamed(const QStringList &names)
{
    QStringList found;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;  // ended meanwhile
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (names.contains(name))
            found << name;
    }
    return found;
}

// Waits until no thread carries one of `names`. A joined thread leaves the
// task list within moments of its join; one that was not joined stays, or
// ends the process when it runs into its unmapped code.
bool NoThreadNamed(const QStringList &names, QStringList *left)
{
    QDeadlineTimer bound(kWaitMs);
    for (;;) {
        *left = ThreadsNamed(names);
        if (left->isEmpty())
            return true;
        if (bound.hasExpired())
            return false;
        QThread::msleep(1);
    }
}

template <typename Fn>
bool Resolve(void *module, const char *name, Fn *out)
{
    *out = reinterpret_cast<Fn>(dlsym(module, name));
    return *out != nullptr;
}

std::vector<uint8_t> VideoPacket(uint32_t frame, uint64_t stampMs)
{
    SIM_STREAM_HEADER h;
    std::memset(&h, 0, sizeof(h));
    h.magic = SIM_STREAM_MAGIC;
    h.version = SIM_STREAM_VERSION;
    h.kind = SIM_KIND_VIDEO;
    h.width = 352;
    h.height = 288;
    h.frameNumber = frame;
    h.frameRate = 25;
    h.timeStampMs = stampMs;
    SimSetDeviceTag(h, "UNLD");
    h.bodyLength = 500;
    std::vector<uint8_t> out(sizeof(h) + h.bodyLength, 0x11);
    std::memcpy(out.data(), &h, sizeof(h));
    return out;
}

void OnPicture(int32_t, const uint8_t *, int32_t, int32_t, int32_t, int32_t, int32_t, void *user)
{
    static_cast<Calls *>(user)->Add();
}

int32_t OnMicFrame(const uint8_t *, int32_t, void *user)
{
    static_cast<Calls *>(user)->Add();
    return 0;
}

void OnLiveData(int32_t, int32_t, const uint8_t *, int32_t, void *user)
{
    static_cast<Calls *>(user)->Add();
}

void OnTalk(int32_t, const uint8_t *, int32_t, uint8_t, void *user)
{
    static_cast<Calls *>(user)->Add();
}

void OnDeviceMessage(int32_t, int32_t, const uint8_t *, int32_t, void *user)
{
    static_cast<Calls *>(user)->Add();
}

int32_t OnPlaybackData(int32_t, int32_t, const uint8_t *, int32_t, void *user)
{
    static_cast<Calls *>(user)->Add();
    return 1;
}

} // namespace

class TestStandinUnload : public QObject
{
    Q_OBJECT
private slots:
    void playerUnloadJoinsItsThreads();
    void networkUnloadJoinsItsThreads();
};

void TestStandinUnload::playerUnloadJoinsItsThreads()
{
    QTemporaryDir dir;
    const QString copy = PrivateCopy(QStringLiteral(PLAYSDK_SIM_PATH), dir);
    QVERIFY(!copy.isEmpty());
    // A file of one minute of pictures for the file player.
    const QString file = dir.filePath(QStringLiteral("minute.sim"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        for (uint32_t i = 0; i < 1500; ++i) {
            const std::vector<uint8_t> packet = VideoPacket(i + 1, uint64_t(i) * 40);
            out.write(reinterpret_cast<const char *>(packet.data()), qint64(packet.size()));
        }
    }

    void *module = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(module, dlerror());
    // However the test leaves, the library goes before the sinks its
    // callbacks reach.
    Calls stream, filePictures, mic;
    const auto unload = qScopeGuard([&] {
        if (module)
            dlclose(module);
    });
    PFN_PlayApi_OpenStreamEx openStream = nullptr;
    PFN_PlayApi_StartPlay startPlay = nullptr;
    PFN_PlayApi_InputData input = nullptr;
    PFN_PlayApi_OpenFileEx openFile = nullptr;
    PFN_PlayApi_OpenAudioRecord openMic = nullptr;
    QVERIFY(Resolve(module, "PlayApi_OpenStreamEx", &openStream) && Resolve(module, "PlayApi_StartPlay", &startPlay)
            && Resolve(module, "PlayApi_InputData", &input) && Resolve(module, "PlayApi_OpenFileEx", &openFile)
            && Resolve(module, "PlayApi_OpenAudioRecord", &openMic));

    // A stream port with its decoding thread, a file with its feeder and
    // decoding thread, and the microphone, each seen delivering.
    QVERIFY(openStream(0, 1 << 20, PLAY_STREAM_REALTIME, &OnPicture, 1, &stream));
    QVERIFY(startPlay(0, 0));
    for (uint32_t i = 0; i < 50; ++i) {
        const std::vector<uint8_t> packet = VideoPacket(i + 1, uint64_t(i) * 40);
        QVERIFY(input(0, packet.data(), int32_t(packet.size()), SIM_DATA_TYPE_STREAM));
    }
    QVERIFY(openFile(1, QFile::encodeName(file).constData(), nullptr, &OnPicture, &filePictures));
    QVERIFY(startPlay(1, 0));
    QVERIFY(openMic(&OnMicFrame, 16, 8000, 160, 0, &mic));
    QVERIFY(stream.WaitForOne());
    QVERIFY(filePictures.WaitForOne());
    QVERIFY(mic.WaitForOne());
    const QStringList names = {QStringLiteral("SimPlayDecode"), QStringLiteral("SimFilePlayer"),
                               QStringLiteral("SimMicCapture")};
    QCOMPARE(ThreadsNamed(names).size(), 4);

    // Nothing is closed: the unload ends them all.
    QCOMPARE(dlclose(std::exchange(module, nullptr)), 0);
    QVERIFY2(!Mapped(copy), "the copy stays mapped, so its unload is not exercised");
    QStringList left;
    QVERIFY2(NoThreadNamed(names, &left), qPrintable(left.join(QLatin1Char(' '))));
}

void TestStandinUnload::networkUnloadJoinsItsThreads()
{
    QTemporaryDir dir;
    const QString copy = PrivateCopy(QStringLiteral(NETSDK_SIM_PATH), dir);
    QVERIFY(!copy.isEmpty());
    void *module = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(module, dlerror());
    Calls messages, live, talk, played;
    const auto unload = qScopeGuard([&] {
        if (module)
            dlclose(module);
    });
    PFN_Wbor_InitSDK init = nullptr;
    PFN_SimNet_Reset reset = nullptr;
    PFN_Wbor_LoginDevice login = nullptr;
    PFN_Wbor_SetMessageCallback setCallback = nullptr;
    PFN_Wbor_StartRealPlay startLive = nullptr;
    PFN_Wbor_StartTalk startTalk = nullptr;
    PFN_Wbor_PlaybackByTime playback = nullptr;
    QVERIFY(Resolve(module, "Wbor_InitSDK", &init) && Resolve(module, "SimNet_Reset", &reset)
            && Resolve(module, "Wbor_LoginDevice", &login) && Resolve(module, "Wbor_SetMessageCallback", &setCallback)
            && Resolve(module, "Wbor_StartRealPlay", &startLive) && Resolve(module, "Wbor_StartTalk", &startTalk)
            && Resolve(module, "Wbor_PlaybackByTime", &playback));

    QVERIFY(init(0));
    QCOMPARE(reset(OVX_TEST_DATA_DIR "/platform/standins/netsdk_sim/UnloadDevices.ini"), 0);
    setCallback(NETSDK_MSG_DEVICE, reinterpret_cast<PFN_NETSDK_MESSAGE>(&OnDeviceMessage), &messages);
    DEVICE_LOGIN_PARAM param{};
    const int handle = login("127.0.0.1", 37777, "admin", "pw1", &param, NETSDK_LOGIN_DIRECT);
    QVERIFY(handle != 0);

    // A live stream, a talk, the alarm schedule with the dispatcher that
    // delivers its messages, and a playback task, each seen delivering.
    int error = 0;
    QVERIFY(startLive(handle, 0, 0, 0, &OnLiveData, &live, &error) != 0);
    TALK_AUDIO_FORMAT format{2, 8, 8000, 0};  // the device's first talk format
    QVERIFY(startTalk(handle, &format, &OnTalk, &talk) != 0);
    const int day = int(QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
    QVERIFY(playback(handle, 0, day, day + 86400, nullptr, &OnPlaybackData, &played, 0) != 0);
    QVERIFY(live.WaitForOne());
    QVERIFY(talk.WaitForOne());
    QVERIFY(messages.WaitForOne());
    QVERIFY(played.WaitForOne());
    const QStringList names = {QStringLiteral("SimNetStream"), QStringLiteral("SimNetTalk"),
                               QStringLiteral("SimNetEvents"), QStringLiteral("SimNetSchedule"),
                               QStringLiteral("SimNetPlayback")};
    QCOMPARE(ThreadsNamed(names).size(), 5);

    // No stop, no log-out, no clean-up call: the unload ends them all.
    QCOMPARE(dlclose(std::exchange(module, nullptr)), 0);
    QVERIFY2(!Mapped(copy), "the copy stays mapped, so its unload is not exercised");
    QStringList left;
    QVERIFY2(NoThreadNamed(names, &left), qPrintable(left.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(TestStandinUnload)
#include "tst_standinunload.moc"
