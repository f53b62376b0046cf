// Local file playback of the stand-in player library, loaded with dlopen as
// the client loads it: a file of the stream container played on a port with
// pause, speed, frame steps both ways, position, the played time and the
// file-end callback.

#include "platform/sdkabi/PlaySdkTypes.h"
#include "platform/standins/common/SimStreamFormat.h"
#include "platform/standins/playsdk_sim/PlaySimControl.h"
#include "support/StandinLibrary.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Loads the player library from PLAYSDK_SIM_PATH and holds one resolved entry point per call the
// tests use; every pointer stays null until Open succeeds.
struct PlayLib : StandinLibrary {
    PFN_PlayApi_OpenFileEx OpenFileEx = nullptr;
    PFN_PlayApi_OpenFile OpenFile = nullptr;
    PFN_PlayApi_CloseFile CloseFile = nullptr;
    PFN_PlayApi_StartPlay StartPlay = nullptr;
    PFN_PlayApi_StopPlay StopPlay = nullptr;
    PFN_PlayApi_PlayPause Pause = nullptr;
    PFN_PlayApi_PlayFast Fast = nullptr;
    PFN_PlayApi_PlaySlow Slow = nullptr;
    PFN_PlayApi_PlayOneByOneForhead StepForward = nullptr;
    PFN_PlayApi_PlayOneByOneBack StepBack = nullptr;
    PFN_PlayApi_GetPlayPos GetPos = nullptr;
    PFN_PlayApi_SetPlayPos SetPos = nullptr;
    PFN_PlayApi_SetFileEndCallBack SetFileEnd = nullptr;
    PFN_PlayApi_QueryInfo QueryInfo = nullptr;
    PFN_PlaySim_GetPortState State = nullptr;

    bool Open()
    {
        // The chain of && stops at the first library or symbol that fails, so later pointers stay
        // null and initTestCase reports the failure through Error().
        return StandinLibrary::Open(QStringLiteral(PLAYSDK_SIM_PATH)) && Resolve(&OpenFileEx, "PlayApi_OpenFileEx")
               && Resolve(&OpenFile, "PlayApi_OpenFile") && Resolve(&CloseFile, "PlayApi_CloseFile")
               && Resolve(&StartPlay, "PlayApi_StartPlay")
               && Resolve(&StopPlay, "PlayApi_StopPlay") && Resolve(&Pause, "PlayApi_PlayPause")
               && Resolve(&Fast, "PlayApi_PlayFast") && Resolve(&Slow, "PlayApi_PlaySlow")
               && Resolve(&StepForward, "PlayApi_PlayOneByOneForhead")
               && Resolve(&StepBack, "PlayApi_PlayOneByOneBack") && Resolve(&GetPos, "PlayApi_GetPlayPos")
               && Resolve(&SetPos, "PlayApi_SetPlayPos") && Resolve(&SetFileEnd, "PlayApi_SetFileEndCallBack")
               && Resolve(&QueryInfo, "PlayApi_QueryInfo") && Resolve(&State, "PlaySim_GetPortState");
    }
};

// Collects what the port's callbacks deliver; the frame callback can run on another thread, so
// every read of frames goes through the mutex, and ends is atomic.
struct Sink {
    std::mutex mutex;
    std::vector<uint32_t> frames;
    std::atomic<int> ends{0};

    static void OnFrame(int32_t, const uint8_t *frame, int32_t, int32_t width, int32_t height, int32_t, int32_t,
                        void *user)
    {
        auto *s = static_cast<Sink *>(user);
        SIM_TEST_PICTURE_INFO info{};
        // A picture that SimReadTestPicture cannot read is dropped without being counted, so a
        // count mismatch shows up in the test rather than here.
        if (!SimReadTestPicture(frame, uint32_t(width), uint32_t(height), &info))
            return;
        std::lock_guard<std::mutex> lock(s->mutex);
        s->frames.push_back(info.frameNumber);
    }
    static void OnEnd(int32_t, void *user) { ++static_cast<Sink *>(user)->ends; }

    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
    uint32_t Last()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // An empty list gives 0, which no picture carries because frame numbers start at kFirst.
        return frames.empty() ? 0 : frames.back();
    }
};

const uint32_t kFirst = 1714550400;  // frame numbers are recorded seconds
const int kPackets = 50;

// A file of 50 pictures 40 ms apart (two seconds at the normal pace).
QByteArray FileBytes()
{
    QByteArray out;
    for (int i = 0; i < kPackets; ++i) {
        SIM_STREAM_HEADER h{};
        h.magic = SIM_STREAM_MAGIC;
        h.version = SIM_STREAM_VERSION;
        h.kind = SIM_KIND_VIDEO;
        h.width = 352;
        h.height = 288;
        h.frameNumber = kFirst + uint32_t(i);
        h.frameRate = 25;
        // Stamps run in milliseconds from kFirst seconds: picture 49 is at kFirst*1000 + 1960.
        h.timeStampMs = uint64_t(kFirst) * 1000u + uint64_t(i) * 40u;
        SimSetDeviceTag(h, "FILE");
        h.bodyLength = 64;
        // The header's raw bytes are followed by a body of exactly bodyLength (64) bytes, each set
        // to the packet index.
        out.append(reinterpret_cast<const char *>(&h), sizeof(h));
        out.append(QByteArray(64, char(i)));
    }
    return out;
}

} // namespace

class TestSimFilePlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playsAFileToItsEnd();
    void pauseStepsAndPosition();
    void refusals();

private:
    PlayLib m_lib;
    QTemporaryDir m_dir;
    QByteArray m_path;
};

void TestSimFilePlayer::initTestCase()
{
    QVERIFY2(m_lib.Open(), m_lib.Error());
    QVERIFY(m_dir.isValid());
    // Kept as UTF-8 bytes because the library calls take a const char* path.
    m_path = m_dir.filePath(QStringLiteral("0_file.rec")).toUtf8();
    QFile f(QString::fromUtf8(m_path));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The QFile closes when it leaves scope, so the whole file is written before any test opens
    // it.
    f.write(FileBytes());
}

void TestSimFilePlayer::playsAFileToItsEnd()
{
    // Each test uses its own port so an open port left by one test cannot refuse another.
    const int port = 65;
    Sink sink;
    QVERIFY(m_lib.OpenFileEx(port, m_path.constData(), nullptr, &Sink::OnFrame, &sink));
    QVERIFY(m_lib.SetFileEnd(port, &Sink::OnEnd, &sink));
    QVERIFY(!m_lib.OpenFileEx(port, m_path.constData(), nullptr, &Sink::OnFrame, &sink));  // once per port
    QVERIFY(m_lib.Fast(port));
    // Four times the pace turns the two-second file into about half a second, well inside the
    // five-second wait for the end.
    QVERIFY(m_lib.Fast(port));   // four times the pace
    QVERIFY(m_lib.StartPlay(port, 0));
    QTRY_COMPARE_WITH_TIMEOUT(sink.ends.load(), 1, 5000);
    {
        std::lock_guard<std::mutex> lock(sink.mutex);
        QCOMPARE(int(sink.frames.size()), kPackets);
        for (int i = 0; i < kPackets; ++i)
            QCOMPARE(sink.frames[size_t(i)], kFirst + uint32_t(i));
    }
    // Position reads as index over the last index, so the last picture (49 of 49) gives 1.0.
    QCOMPARE(m_lib.GetPos(port), 1.0f);
    // The played time is the last picture's stamp.
    int32_t fields[6] = {};
    QVERIFY(m_lib.QueryInfo(port, PLAY_INFO_PLAYED_TIME, reinterpret_cast<intptr_t>(fields), sizeof(fields), 0));
    // The last stamp is kFirst seconds plus 1960 ms; the fields show whole seconds, so they match
    // kFirst + 1.
    const QDateTime shown = QDateTime::fromSecsSinceEpoch(kFirst + 1);   // 49 x 40 ms later
    QCOMPARE(fields[0], shown.date().year());
    QCOMPARE(fields[3], shown.time().hour());
    QCOMPARE(fields[5], shown.time().second());
    // Back to the start: it plays again and ends again, once.
    QVERIFY(m_lib.SetPos(port, 0.0f));
    // Setting the position to the start after the end restarts playback, and the end callback
    // fires a second time.
    QTRY_COMPARE_WITH_TIMEOUT(sink.ends.load(), 2, 5000);
    // Closing joins the feeder and the port's decoding thread: no callback
    // of the file comes after it.
    QVERIFY(m_lib.CloseFile(port));
    PLAYSIM_PORT_STATE closed{};
    QVERIFY(m_lib.State(port, &closed));
    QCOMPARE(closed.open, 0);
    // Still 2 after the close, so no end callback arrived late.
    QCOMPARE(sink.ends.load(), 2);
}

void TestSimFilePlayer::pauseStepsAndPosition()
{
    const int port = 66;
    Sink sink;
    QVERIFY(m_lib.OpenFileEx(port, m_path.constData(), nullptr, &Sink::OnFrame, &sink));
    QVERIFY(m_lib.StartPlay(port, 0));
    // At least two pictures show that playback is running before the pause.
    QTRY_VERIFY_WITH_TIMEOUT(sink.Count() >= 2, 5000);
    QVERIFY(m_lib.Pause(port, true));
    PLAYSIM_PORT_STATE state{};
    QVERIFY(m_lib.State(port, &state));
    QCOMPARE(state.paused, 1);
    // Frame steps forward, one picture each (counted once the decoding
    // thread idles: a picture on its way at the pause has arrived).
    const uint32_t idle = state.idleWaits;
    // The long timeout leaves room for a slow decoding thread to reach its idle wait.
    QTRY_VERIFY_WITH_TIMEOUT(m_lib.State(port, &state) && state.idleWaits > idle, 20000);
    const size_t before = sink.Count();
    const uint32_t at = sink.Last();
    QVERIFY(m_lib.StepForward(port));
    QTRY_COMPARE_WITH_TIMEOUT(sink.Count(), before + 1, 3000);
    // Stepping forward from picture n shows picture n + 1, and stepping back returns to n, each
    // adding one delivery.
    QCOMPARE(sink.Last(), at + 1);
    // Then one back.
    QVERIFY(m_lib.StepBack(port));
    QTRY_COMPARE_WITH_TIMEOUT(sink.Count(), before + 2, 3000);
    QCOMPARE(sink.Last(), at);
    // To the middle, one step to show it.
    QVERIFY(m_lib.SetPos(port, 0.5f));
    QVERIFY(m_lib.StepForward(port));
    // After a seek to 0.5 the next step shows picture 25, and the position then reads 25/49, about
    // 0.5102.
    QTRY_COMPARE_WITH_TIMEOUT(sink.Last(), kFirst + 25, 3000);
    QVERIFY(qAbs(m_lib.GetPos(port) - 25.0f / 49.0f) < 0.001f);
    // Slower than normal, playing again.
    QVERIFY(m_lib.Slow(port));
    QVERIFY(m_lib.State(port, &state));
    // Speed started at normal (0) on this port, so one Slow gives -1.
    QCOMPARE(state.speed, -1);
    QVERIFY(m_lib.Pause(port, false));
    // Unpausing at the slower pace still moves past picture 25 within three seconds.
    QTRY_VERIFY_WITH_TIMEOUT(sink.Last() > kFirst + 25, 3000);
    QVERIFY(m_lib.CloseFile(port));
    // A second close of the same port fails because it is no longer open.
    QVERIFY(!m_lib.CloseFile(port));
}

void TestSimFilePlayer::refusals()
{
    // Port 67 is never opened: a missing file and a file of 500 'x' bytes are both refused.
    QVERIFY(!m_lib.OpenFile(67, m_dir.filePath(QStringLiteral("missing.rec")).toUtf8().constData()));
    const QByteArray junk = m_dir.filePath(QStringLiteral("junk.rec")).toUtf8();
    QFile f(QString::fromUtf8(junk));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(500, 'x'));
    f.close();
    QVERIFY(!m_lib.OpenFile(67, junk.constData()));
    // A port number of 500 is refused even with a valid file.
    QVERIFY(!m_lib.OpenFile(500, m_path.constData()));   // no such port
    QVERIFY(!m_lib.SetPos(67, 0.5f));
    QVERIFY(!m_lib.StepBack(67));
    // On a port with no file, SetPos and StepBack fail and GetPos reads 0.
    QCOMPARE(m_lib.GetPos(67), 0.0f);
}

QTEST_GUILESS_MAIN(TestSimFilePlayer)
#include "tst_simfileplayer.moc"
