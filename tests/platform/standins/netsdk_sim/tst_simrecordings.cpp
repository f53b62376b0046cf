// The recording side of the network SDK stand-in, loaded as the client loads
// it: the calendar a search answers from, playback and download by file and
// by time with their pace, positions and end, seek, pause, speed, stalls, and
// downloads that write exactly the recorded bytes.

#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/standins/common/SimStreamFormat.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "platform/standins/netsdk_sim/SimRecordingControl.h"
#include "support/CallbackGate.h"
#include "support/StandinLibrary.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct NetLib : StandinLibrary {
    PFN_Wbor_InitSDK InitSDK = nullptr;
    PFN_Wbor_LoginDevice LoginDevice = nullptr;
    PFN_Wbor_Logout Logout = nullptr;
    PFN_Wbor_QueryRecrodFile Query = nullptr;
    PFN_Wbor_PlaybackByRecordFile PlayFile = nullptr;
    PFN_Wbor_DownLoadByRecordFile DownloadFile = nullptr;
    PFN_Wbor_PlaybackByTime PlayTime = nullptr;
    PFN_WBOR_DownLoadByTime DownloadTime = nullptr;
    PFN_Wbor_PlaybackControl Control = nullptr;
    PFN_Wbor_PausePlayback Pause = nullptr;
    PFN_Wbor_StopPlayback StopPlay = nullptr;
    PFN_Wbor_StopDownLoad StopDownload = nullptr;
    PFN_Wbor_SeekPlayBack Seek = nullptr;
    PFN_SimNet_Reset Reset = nullptr;
    PFN_SimNet_SetRecordingPace SetPace = nullptr;
    PFN_SimNet_StallPlayback Stall = nullptr;
    PFN_SimNet_ReadRecording Read = nullptr;
    PFN_SimNet_PlaybackCount Count = nullptr;
    PFN_SimNet_DropConnection Drop = nullptr;
    PFN_SimNet_GetCounter Counter = nullptr;

    bool Open(const QString &path)
    {
        return StandinLibrary::Open(path) && Resolve(&InitSDK, "Wbor_InitSDK") && Resolve(&LoginDevice, "Wbor_LoginDevice")
               && Resolve(&Logout, "Wbor_Logout") && Resolve(&Query, "Wbor_QueryRecrodFile")
               && Resolve(&PlayFile, "Wbor_PlaybackByRecordFile") && Resolve(&DownloadFile, "Wbor_DownLoadByRecordFile")
               && Resolve(&PlayTime, "Wbor_PlaybackByTime") && Resolve(&DownloadTime, "WBOR_DownLoadByTime")
               && Resolve(&Control, "Wbor_PlaybackControl") && Resolve(&Pause, "Wbor_PausePlayback")
               && Resolve(&StopPlay, "Wbor_StopPlayback") && Resolve(&StopDownload, "Wbor_StopDownLoad")
               && Resolve(&Seek, "Wbor_SeekPlayBack") && Resolve(&Reset, "SimNet_Reset")
               && Resolve(&SetPace, "SimNet_SetRecordingPace") && Resolve(&Stall, "SimNet_StallPlayback")
               && Resolve(&Read, "SimNet_ReadRecording") && Resolve(&Count, "SimNet_PlaybackCount")
               && Resolve(&Drop, "SimNet_DropConnection") && Resolve(&Counter, "SimNet_GetCounter");
    }

    // Waits until a held task has waited `turns` more times: whatever it
    // delivered before the first of them has arrived, and it delivered
    // nothing between them.
    bool HeldTurns(int turns)
    {
        const long long from = Counter("HeldTaskTurns");
        return QTest::qWaitFor([&] { return Counter("HeldTaskTurns") >= from + turns; }, 20000);
    }
};

struct Found {
    int count = -2;
    std::vector<RECORD_FILE_INFO> files;
    static void OnResult(RECORD_FILE_INFO *files, int32_t count, void *context)
    {
        auto *self = static_cast<Found *>(context);
        self->count = count;
        if (files && count > 0)
            self->files.assign(files, files + count);
    }
};

// What a playback or download task reported.
struct Task {
    std::mutex mutex;
    std::vector<uint32_t> frames;       // frame numbers of the delivered packets
    std::vector<uint8_t> bytes;
    std::atomic<int> positions{0};
    std::atomic<bool> ended{false};
    std::atomic<int> lastDone{0};
    std::atomic<int> total{0};

    static void OnPos(int32_t, int32_t total, int32_t done, void *user)
    {
        auto *t = static_cast<Task *>(user);
        t->total = total;
        if (done == -1)
            t->ended = true;
        else
            t->lastDone = done;
        ++t->positions;
    }
    static int32_t OnData(int32_t, int32_t, const uint8_t *data, int32_t length, void *user)
    {
        auto *t = static_cast<Task *>(user);
        std::lock_guard<std::mutex> lock(t->mutex);
        t->bytes.insert(t->bytes.end(), data, data + length);
        SIM_STREAM_HEADER h;
        if (length >= int32_t(sizeof(h))) {
            std::memcpy(&h, data, sizeof(h));
            t->frames.push_back(h.frameNumber);
        }
        return 1;
    }
    size_t FrameCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
    uint32_t LastFrame()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.empty() ? 0 : frames.back();
    }
};

uint32_t Day(int y, int m, int d)
{
    return uint32_t(QDateTime(QDate(y, m, d), QTime(0, 0)).toSecsSinceEpoch());
}

const uint32_t kPacketBytes = 72 + 256;

} // namespace

class TestSimRecordings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void searchAnswersTheCalendar();
    void searchByType_data();
    void searchByType();
    void downloadsWriteTheRecordedBytes_data();
    void downloadsWriteTheRecordedBytes();
    void playbackByTimeSkipsGapsAndEnds();
    void playbackByFileSeeksPausesAndChangesSpeed();
    void stalledTaskDeliversNothing();
    void refusals();
    void stopDuringLogoutWaitsForTheCallback();

private:
    Found Search(uint32_t from, uint32_t to, int type, int channel = 0, bool pictures = false, int limit = 320);
    RECORD_FILE_INFO FirstOfType(int type);

    NetLib m_net;
    QString m_devices;
    QTemporaryDir m_dir;
    int m_login = 0;
};

void TestSimRecordings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_devices = QStringLiteral(OVX_TEST_DATA_DIR "/platform/standins/netsdk_sim/TestDevices.ini");
    QVERIFY2(m_net.Open(QCoreApplication::applicationDirPath() + "/SDK/Net0/libnetsdk_sim.so"), m_net.Error());
}

void TestSimRecordings::init()
{
    QCOMPARE(m_net.Reset(m_devices.toUtf8().constData()), 0);
    QVERIFY(m_net.InitSDK(0));
    DEVICE_LOGIN_PARAM param{};
    m_login = m_net.LoginDevice("127.0.0.1", 37777, "admin", "pw1", &param, NETSDK_LOGIN_DIRECT);
    QVERIFY(m_login != 0);
    m_net.SetPace(20000);  // 200 times the normal pace
}

void TestSimRecordings::cleanup()
{
    m_net.Logout(m_login);
    QCOMPARE(m_net.Count(), 0);
    QCOMPARE(m_net.Reset(nullptr), 0);
}

Found TestSimRecordings::Search(uint32_t from, uint32_t to, int type, int channel, bool pictures, int limit)
{
    RECORD_QUERY q{};
    q.byPicture = pictures ? 1 : 0;
    q.nLoginHandle = m_login;
    q.nDeviceId = 42;
    q.nChannel = channel;
    q.tmStart = from;
    q.tmEnd = to;
    q.nRecordType = type;
    q.nMaxCount = limit;
    Found f;
    const int result = m_net.Query(&q, &Found::OnResult, &f);
    if (result != 0)
        f.count = result;
    return f;
}

RECORD_FILE_INFO TestSimRecordings::FirstOfType(int type)
{
    const Found f = Search(Day(2024, 5, 1), Day(2024, 5, 2), type);
    return f.files.empty() ? RECORD_FILE_INFO{} : f.files.front();
}

void TestSimRecordings::searchAnswersTheCalendar()
{
    const uint32_t day = Day(2024, 5, 1), next = Day(2024, 5, 2);
    const Found all = Search(day, next, 0);
    QVERIFY(all.count > 20 && all.count <= 48);
    QCOMPARE(int(all.files.size()), all.count);
    uint32_t previousEnd = day;
    QSet<int> types;
    for (const RECORD_FILE_INFO &f : all.files) {
        QCOMPARE(f.nDeviceId, 42);
        QCOMPARE(int(f.byPicture), 0);
        QCOMPARE(int(f.byChannel), 0);
        QVERIFY(f.tmStart >= previousEnd);            // in order, never overlapping
        QVERIFY(f.tmEnd > f.tmStart && f.tmEnd <= next);
        QCOMPARE(f.nFileSize, (f.tmEnd - f.tmStart) * kPacketBytes);
        QVERIFY(QByteArray(f.szFileName).startsWith("ch01_20240501_"));
        QCOMPARE(QByteArray(f.szAddress), QByteArray("127.0.0.1"));
        types.insert(f.byRecordType);
        previousEnd = f.tmEnd;
    }
    QVERIFY(types.contains(3));
    // The same search answers the same files; another channel or day differs.
    const Found again = Search(day, next, 0);
    QCOMPARE(again.count, all.count);
    QVERIFY(std::memcmp(again.files.data(), all.files.data(), all.files.size() * sizeof(RECORD_FILE_INFO)) == 0);
    const Found other = Search(day, next, 0, 1);
    QVERIFY(other.count != all.count
            || std::memcmp(other.files.data(), all.files.data(), 2 * sizeof(RECORD_FILE_INFO)) != 0);
    // A search of part of the day finds the files that overlap it; the limit holds.
    const uint32_t mid = all.files[3].tmStart + 10;
    const Found part = Search(mid, mid + 1, 0);
    QCOMPARE(part.count, 1);
    QCOMPARE(part.files[0].tmStart, all.files[3].tmStart);
    QCOMPARE(Search(day, next, 0, 0, false, 5).count, 5);
}

void TestSimRecordings::searchByType_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("pictureFlag");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<int>("type");   // 0 any
    QTest::newRow("alarm") << 1 << false << false << 1;
    QTest::newRow("motion") << 2 << false << false << 2;
    QTest::newRow("normal") << 3 << false << false << 3;
    QTest::newRow("manual") << 4 << false << false << 4;
    QTest::newRow("all pictures") << 10 << true << true << 0;
    QTest::newRow("all pictures, several channels") << 9 << true << true << 0;
    QTest::newRow("alarm pictures") << 11 << true << true << 1;
    QTest::newRow("motion pictures by flag") << 2 << true << true << 2;
}

void TestSimRecordings::searchByType()
{
    QFETCH(int, code);
    QFETCH(bool, pictureFlag);
    QFETCH(bool, pictures);
    QFETCH(int, type);
    // A week, so that every kind occurs.
    const Found f = Search(Day(2024, 5, 1), Day(2024, 5, 8), code, 2, pictureFlag);
    QVERIFY(f.count > 0);
    for (const RECORD_FILE_INFO &file : f.files) {
        QCOMPARE(bool(file.byPicture), pictures);
        if (type)
            QCOMPARE(int(file.byRecordType), type);
        if (pictures) {
            QCOMPARE(file.tmEnd, file.tmStart + 1);
            QVERIFY(QByteArray(file.szFileName).endsWith(".jpg"));
        }
    }
}

void TestSimRecordings::downloadsWriteTheRecordedBytes_data()
{
    QTest::addColumn<bool>("byFile");
    QTest::newRow("by file") << true;
    QTest::newRow("by time, across a gap") << false;
}

void TestSimRecordings::downloadsWriteTheRecordedBytes()
{
    QFETCH(bool, byFile);
    const Found day = Search(Day(2024, 5, 1), Day(2024, 5, 2), 0);
    uint32_t from = 0, to = 0;
    RECORD_FILE_INFO file = day.files[0];
    if (byFile) {
        from = file.tmStart;
        to = file.tmEnd;
    } else {
        // The end of one file to the start of a later one, over a gap if there is one.
        size_t i = 0;
        while (i + 1 < day.files.size() && day.files[i + 1].tmStart == day.files[i].tmEnd)
            ++i;
        QVERIFY(i + 1 < day.files.size());
        from = day.files[i].tmEnd - 300;
        to = day.files[i + 1].tmStart + 300;
    }
    const QByteArray path = m_dir.filePath(QStringLiteral("download.bin")).toUtf8();
    Task task;
    const int h = byFile ? m_net.DownloadFile(m_login, 0, &file, const_cast<char *>(path.constData()), &Task::OnPos, &task)
                         : m_net.DownloadTime(m_login, 0, int(from), int(to), 0, const_cast<char *>(path.constData()), 0,
                                              &Task::OnPos, &task, 0);
    QVERIFY(h != 0);
    QTRY_VERIFY_WITH_TIMEOUT(task.ended.load(), 20000);
    QVERIFY(task.positions.load() >= 2);
    const long long length = m_net.Read(m_login, 0, from, to, nullptr, 0);
    QCOMPARE(task.total.load(), int(length));
    QByteArray expected(int(length), 0);
    QCOMPARE(m_net.Read(m_login, 0, from, to, expected.data(), length), length);
    QFile written(QString::fromUtf8(path));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), expected);
    if (byFile)
        QCOMPARE(uint32_t(length), file.nFileSize);
    QVERIFY(m_net.StopDownload(h, 0, 0));
    QVERIFY(!m_net.StopDownload(h, 0, 0));  // once
}

void TestSimRecordings::playbackByTimeSkipsGapsAndEnds()
{
    const RECORD_FILE_INFO file = FirstOfType(3);
    QVERIFY(file.tmEnd != 0);
    // 40 recorded seconds at 200 times the pace: well under a second.
    const uint32_t from = file.tmEnd - 40;
    Task task;
    const int h = m_net.PlayTime(m_login, 0, int(from), int(file.tmEnd), &Task::OnPos, &Task::OnData, &task, 0);
    QVERIFY(h != 0);
    QTRY_VERIFY_WITH_TIMEOUT(task.ended.load(), 10000);
    {
        std::lock_guard<std::mutex> lock(task.mutex);
        QCOMPARE(int(task.frames.size()), 40);
        for (size_t i = 0; i < task.frames.size(); ++i)
            QCOMPARE(task.frames[i], from + uint32_t(i));   // the frame number is the recorded second
        SIM_STREAM_HEADER h0;
        std::memcpy(&h0, task.bytes.data(), sizeof(h0));
        QCOMPARE(h0.timeStampMs, uint64_t(from) * 1000u);
        QCOMPARE(h0.width, 356u);                           // the sub-stream size
        // Each second's display shows the moment it was recorded and the
        // channel's name.
        for (size_t i = 0; i < task.frames.size(); ++i) {
            SIM_OSD_BLOCK osd;
            QVERIFY(SimOsdOfBody(task.bytes.data() + i * kPacketBytes + sizeof(h0), kPacketBytes - sizeof(h0), &osd));
            QCOMPARE(QByteArray(osd.name), QByteArray("A"));
            QCOMPARE(QByteArray(osd.time), QDateTime::fromSecsSinceEpoch(qint64(from) + qint64(i))
                                               .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                               .toLatin1());
        }
    }
    QVERIFY(m_net.StopPlay(h, 0, 0));
}

void TestSimRecordings::playbackByFileSeeksPausesAndChangesSpeed()
{
    m_net.SetPace(100);  // the normal pace: one recorded second per second
    RECORD_FILE_INFO file = FirstOfType(3);
    Task task;
    const int h = m_net.PlayFile(m_login, 0, &file, &Task::OnPos, &Task::OnData, &task);
    QVERIFY(h != 0);
    QTRY_VERIFY_WITH_TIMEOUT(task.FrameCount() >= 1, 5000);
    QCOMPARE(task.LastFrame(), file.tmStart);
    // Seek by byte offset to the middle of the file.
    QVERIFY(m_net.Seek(h, -1, int(900 * kPacketBytes), 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(task.LastFrame() >= file.tmStart + 900, 5000);
    // Faster by 4 steps: 16 seconds a second.
    QVERIFY(m_net.Control(h, 1, 4, 0, 0));
    const uint32_t before = task.LastFrame();
    QTRY_VERIFY_WITH_TIMEOUT(task.LastFrame() >= before + 12, 3000);
    QVERIFY(!m_net.Control(h, 1, 9, 0, 0));     // beyond the fastest step
    // Paused: nothing more arrives.
    QVERIFY(m_net.Pause(h, 0, 0, true));
    QVERIFY(m_net.HeldTurns(1));
    const size_t paused = task.FrameCount();
    QVERIFY(m_net.HeldTurns(2));
    QCOMPARE(task.FrameCount(), paused);
    QVERIFY(m_net.Pause(h, 0, 0, false));
    QTRY_VERIFY_WITH_TIMEOUT(task.FrameCount() > paused, 3000);
    // A seek by time past the file is refused.
    QVERIFY(!m_net.Seek(h, int(file.tmEnd + 5), -1, 0, 0));
    // The stop joins the task's thread: every packet it counted as
    // delivered has reached the callback, and no more come.
    QVERIFY(m_net.StopPlay(h, 0, 0));
    QCOMPARE(m_net.Counter("PlaybackPacketsDelivered"), (long long)task.FrameCount());
}

void TestSimRecordings::stalledTaskDeliversNothing()
{
    const RECORD_FILE_INFO file = FirstOfType(3);
    Task task;
    m_net.SetPace(100);
    const int h = m_net.PlayTime(m_login, 0, int(file.tmStart), int(file.tmEnd), &Task::OnPos, &Task::OnData, &task, 0);
    QVERIFY(h != 0);
    QTRY_VERIFY_WITH_TIMEOUT(task.FrameCount() >= 1, 5000);
    QCOMPARE(m_net.Stall("d1", 1), 1);
    QVERIFY(m_net.HeldTurns(1));
    const size_t frames = task.FrameCount();
    const int positions = task.positions.load();
    // Well past the second at which the next packet was due.
    QVERIFY(m_net.HeldTurns(30));
    QCOMPARE(task.FrameCount(), frames);
    QCOMPARE(task.positions.load(), positions);
    QCOMPARE(m_net.Stall("D1", 0), 1);
    QTRY_VERIFY_WITH_TIMEOUT(task.FrameCount() > frames, 20000);
    // A dropped connection ends the data for good; the handle is still stopped.
    QCOMPARE(m_net.Drop("D1"), 1);
    QVERIFY(m_net.HeldTurns(1));
    const size_t dropped = task.FrameCount();
    QCOMPARE(m_net.Stall("D1", 0), 1);
    QVERIFY(m_net.HeldTurns(30));
    QCOMPARE(task.FrameCount(), dropped);
    QVERIFY(m_net.StopPlay(h, 0, 0));
}

void TestSimRecordings::refusals()
{
    Task task;
    RECORD_FILE_INFO file = FirstOfType(3);
    // Unknown log-in, unknown channel, a span with nothing recorded, a path that cannot be written.
    QCOMPARE(Search(Day(2024, 5, 1), Day(2024, 5, 2), 0, 9).count, int(SIMNET_ERR_CHANNEL));
    QCOMPARE(m_net.PlayFile(m_login + 99, 0, &file, &Task::OnPos, &Task::OnData, &task), 0);
    QCOMPARE(m_net.PlayTime(m_login, 7, int(file.tmStart), int(file.tmEnd), &Task::OnPos, &Task::OnData, &task, 0), 0);
    const Found day = Search(Day(2024, 5, 1), Day(2024, 5, 2), 0);
    size_t i = 0;
    while (i + 1 < day.files.size() && day.files[i + 1].tmStart == day.files[i].tmEnd)
        ++i;
    QVERIFY(i + 1 < day.files.size());
    QCOMPARE(m_net.PlayTime(m_login, 0, int(day.files[i].tmEnd), int(day.files[i + 1].tmStart), &Task::OnPos,
                            &Task::OnData, &task, 0),
             0);
    char badPath[] = "/nonexistent-folder/x.bin";
    QCOMPARE(m_net.DownloadFile(m_login, 0, &file, badPath, &Task::OnPos, &task), 0);
    // A logout ends the log-in's tasks.
    const int h = m_net.PlayTime(m_login, 0, int(file.tmStart), int(file.tmEnd), &Task::OnPos, &Task::OnData, &task, 0);
    QVERIFY(h != 0);
    QCOMPARE(m_net.Count(), 1);
    m_net.Logout(m_login);
    QCOMPARE(m_net.Count(), 0);
    QVERIFY(!m_net.StopPlay(h, 0, 0));
}

// A stop of a playback that a log-out is ending at that moment returns only
// once the playback's callback has returned: the client frees what the
// callback reaches as soon as its stop returns.
void TestSimRecordings::stopDuringLogoutWaitsForTheCallback()
{
    const RECORD_FILE_INFO file = FirstOfType(0);
    CallbackGate gate;
    auto onData = [](int32_t, int32_t, const uint8_t *, int32_t, void *user) -> int32_t {
        static_cast<CallbackGate *>(user)->Pass();
        return 1;
    };
    const int play = m_net.PlayTime(m_login, 0, int(file.tmStart), int(file.tmEnd), nullptr, onData, &gate, 0);
    QVERIFY(play != 0);
    QTRY_VERIFY_WITH_TIMEOUT(gate.entered, 20000);

    // The log-out ends the log-in's playbacks and waits for the held callback.
    const long long logouts = m_net.Counter("Wbor_Logout");
    std::thread logout([&] { m_net.Logout(m_login); });
    QTRY_VERIFY_WITH_TIMEOUT(m_net.Counter("Wbor_Logout") > logouts, 20000);
    const long long stops = m_net.Counter("Wbor_StopPlayback");
    std::atomic<bool> callbackLeft{false};
    std::thread stop([&] {
        m_net.StopPlay(play, 0, 0);
        callbackLeft = gate.left.load();
    });
    // The callback may return once the stop is inside the library.
    QTRY_VERIFY_WITH_TIMEOUT(m_net.Counter("Wbor_StopPlayback") > stops, 20000);
    gate.Open();
    stop.join();
    logout.join();
    QVERIFY2(callbackLeft, "the stop returned while the playback's callback still ran");
    QCOMPARE(m_net.Count(), 0);
}

QTEST_GUILESS_MAIN(TestSimRecordings)
#include "tst_simrecordings.moc"
