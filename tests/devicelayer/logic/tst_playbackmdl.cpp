// The playback module inside the logic hub, against the SDK stand-ins of the
// SDK folder beside the executable loaded through the real catalogue,
// drawing into real video panes: a day's search in portions, playback by
// file and by time (pause, seek, speed, the end), downloads by file and by
// time to complete files holding exactly the recorded frames, a stalled
// download timed out once, one that never gets data failed at its bound, a finished download that cannot be put in place
// or whose disk fills reported as failed, and the refusals. The module's clock is a manual
// one, so the monitor's seconds-long rules run in milliseconds.

#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/logic/PlayBackMdl.h"
#include "devicelayer/media/DecodeChannel.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "devicelayer/sessions/PlaybackStore.h"
#include "platform/standins/netsdk_sim/SimRecordingControl.h"
#include "support/LiveTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <memory>

using namespace livetest;

namespace {

enum : int { kGate = 1 };

const QDateTime kDay(QDate(2024, 5, 1), QTime(0, 0));

// The recording controls of the vendor-0 network stand-in.
struct SimRec : StandinLibrary {
    PFN_SimNet_SetRecordingPace pace = nullptr;
    PFN_SimNet_StallPlayback stall = nullptr;
    PFN_SimNet_ReadRecording read = nullptr;
    PFN_SimNet_PlaybackCount count = nullptr;

    bool Load(const QString &path)
    {
        return Open(path) && Resolve(&pace, "SimNet_SetRecordingPace") && Resolve(&stall, "SimNet_StallPlayback")
               && Resolve(&read, "SimNet_ReadRecording") && Resolve(&count, "SimNet_PlaybackCount");
    }

    QByteArray Read(int login, int channel, uint32_t from, uint32_t to) const
    {
        const long long n = read(login, channel, from, to, nullptr, 0);
        QByteArray bytes(int(n), 0);
        read(login, channel, from, to, bytes.data(), n);
        return bytes;
    }
};

} // namespace

class TestPlayBackMdl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void searchesADayInPortions();
    void playsAFile();
    void playsATimeRange();
    void downloads_data();
    void downloads();
    void stalledDownloadTimesOutOnce_data();
    void stalledDownloadTimesOutOnce();
    void silentDownloadFailsAtItsFirstDataBound_data();
    void silentDownloadFailsAtItsFirstDataBound();
    void downloadFilesAreReplacedOnlyWhenComplete();
    void finishedDownloadThatCannotBePutInPlace_data();
    void finishedDownloadThatCannotBePutInPlace();
    void downloadToAFullDiskFails();
    void refusals();

private:
    CPlayBackMdl *Module() const { return static_cast<CPlayBackMdl *>(m_hub->Module(MODULE_PLAYBACK)); }
    PROCESS_MSG Request(PROCESS_MSG m);
    int Simple(int command, unsigned taskId, int taskType);
    QList<PROCESS_MSG> Events(unsigned taskId, int event);
    // Waits (moving the clock a second every few milliseconds when asked:
    // only once the data has stopped, or the monitor would find it quiet).
    bool Wait(const std::function<bool()> &condition, bool tick, int timeoutMs = 20000);
    // Moves the clock on and waits until the monitor of the channel's task
    // has made a whole turn at the new time.
    bool MoveOn(qint64 ms);
    std::vector<RECORD_FILE_INFO> DayFiles();
    RECORD_FILE_INFO NormalFile(int index = 0);
    unsigned PutFileTask(const RECORD_FILE_INFO &file, CVideoPane *pane);
    unsigned PutTimeTask(uint32_t begin, uint32_t end, CVideoPane *pane);
    int Start(unsigned taskId, int taskType, const QString &path = QString(), bool byRange = false);
    unsigned PaneFrame(CVideoPane *pane);
    int Login() const;
    CVideoPane &NewPane()
    {
        m_panes.push_back(std::make_unique<CVideoPane>());
        return *m_panes.back();
    }

    StandIns m_sim;
    SimRec m_rec;
    QTemporaryDir m_dir;
    std::shared_ptr<CManualClock> m_clock;
    CLogicMdl *m_hub = nullptr;
    UiLog m_ui;
    unsigned m_nextSeq = 7000;
    unsigned m_nextId = 100;
    std::vector<std::unique_ptr<CVideoPane>> m_panes;
    QStringList m_opened;
};

void TestPlayBackMdl::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_sim.SetUp());
    QVERIFY(StoreDevice(kGate, FixtureDevices()[0], "Gate Recorder"));
    CSDKManager *manager = CSDKManager::Instance();
    QVERIFY(m_rec.Load(manager->SdkDir() + QLatin1Char('/') + QString::fromUtf8(manager->NetCatalogue()[0].path)));
    CPlaybackSession::SetPictureOpener([this](const QString &path) { m_opened.append(path); });
}

void TestPlayBackMdl::cleanupTestCase()
{
    CPlaybackSession::SetPictureOpener(nullptr);
    CDecodeChannelPool::DestroyInstance();
}

void TestPlayBackMdl::init()
{
    QVERIFY(m_sim.ResetDevices());
    m_rec.pace(10000);  // a hundred recorded seconds a second
    m_clock = std::make_shared<CManualClock>(QDateTime(QDate(2024, 5, 2), QTime(12, 0)).toMSecsSinceEpoch());
    m_ui.Clear();
    m_opened.clear();
    std::shared_ptr<CClock> clock = m_clock;
    m_hub = new CLogicMdl([clock](int id, CLogicMdl *hub) -> CProcessBase * {
        return id == MODULE_PLAYBACK ? new CPlayBackMdl(hub, clock) : nullptr;
    });
    m_hub->SetUiCallback(&UiLog::Callback, &m_ui);
    QVERIFY(LogInDirect(kGate));
}

void TestPlayBackMdl::cleanup()
{
    delete m_hub;
    m_hub = nullptr;
    QCoreApplication::processEvents();
    m_panes.clear();
    // The module stopped every task it started.
    QCOMPARE(m_rec.count(), 0);
    LogOutDirect(kGate);
}

int TestPlayBackMdl::Login() const
{
    const std::optional<DEVICE_INFO> d = CDataCenter::GetInstance()->CopyDevice(kGate);
    return d ? d->lLoginHandle : 0;
}

PROCESS_MSG TestPlayBackMdl::Request(PROCESS_MSG m)
{
    m.nKind = MSG_REQUEST;
    m.nSeq = ++m_nextSeq;
    const unsigned seq = m.nSeq;
    m_hub->SubmitFromUi(m);
    auto answer = [&] {
        return m_ui.Find([seq](const PROCESS_MSG &r) { return r.nKind == MSG_RESPONSE && r.nSeq == seq; });
    };
    PROCESS_MSG none;
    none.nResult = INT_MIN;
    if (!WaitUntil([&] { return !answer().isEmpty(); }))
        return none;
    const QList<PROCESS_MSG> answers = answer();
    if (answers.size() != 1)
        return none;
    return answers.first();
}

int TestPlayBackMdl::Simple(int command, unsigned taskId, int taskType)
{
    PROCESS_MSG m;
    m.nCommand = command;
    m.nChannel = int(taskId);
    m.nParam2 = taskType;
    return Request(m).nResult;
}

QList<PROCESS_MSG> TestPlayBackMdl::Events(unsigned taskId, int event)
{
    return m_ui.Find([=](const PROCESS_MSG &m) {
        return m.nCommand == CMD_PLAYBACK_EVENT && m.nKind == MSG_NOTIFY && m.nChannel == event
               && unsigned(m.nDeviceId) == taskId;
    });
}

bool TestPlayBackMdl::Wait(const std::function<bool()> &condition, bool tick, int timeoutMs)
{
    QDeadlineTimer bound(timeoutMs);
    while (!condition()) {
        if (bound.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A clock second per 20 ms: slower than the data comes at the paces
        // used here, so only a stopped stream looks quiet.
        QThread::msleep(tick ? 20 : 5);
        if (tick)
            m_clock->AdvanceMs(1000);
    }
    return true;
}

bool TestPlayBackMdl::MoveOn(qint64 ms)
{
    CPlaybackSession *session = Module()->FindSession(CPlayBackMdl::ChannelKey(kGate, 0));
    if (!session)
        return false;
    const int turns = session->MonitorTurns();
    m_clock->AdvanceMs(ms);
    return WaitUntil([&] { return session->MonitorTurns() >= turns + 2; });
}

std::vector<RECORD_FILE_INFO> TestPlayBackMdl::DayFiles()
{
    const unsigned id = ++m_nextId;
    CPlaybackStore::Instance()->PutQuery(id, DayQuery(id, kGate, 0, kDay));
    PROCESS_MSG m;
    m.nCommand = CMD_QUERY_RECORD;
    m.nChannel = int(id);
    Request(m);
    ZR_Record_Result_Info r;
    std::vector<RECORD_FILE_INFO> files;
    if (CPlaybackStore::Instance()->GetQueryResult(id, &r) == 0 && r.files)
        files = *r.files;
    CPlaybackStore::Instance()->RemoveQueryResult(id);
    CPlaybackStore::Instance()->RemoveQuery(id);
    return files;
}

RECORD_FILE_INFO TestPlayBackMdl::NormalFile(int index)
{
    for (const RECORD_FILE_INFO &f : DayFiles())
        if (f.byRecordType == 3 && index-- == 0)
            return f;
    return RECORD_FILE_INFO{};
}

unsigned TestPlayBackMdl::PutFileTask(const RECORD_FILE_INFO &file, CVideoPane *pane)
{
    Series_Play_Info_t task;
    task.nTaskId = int(++m_nextId);
    task.nDeviceId = kGate;
    task.nChannel = 0;
    task.nPlayWnd = 0;
    task.hWndWidget = reinterpret_cast<intptr_t>(pane);
    task.files = {file};
    CPlaybackStore::Instance()->PutFilePlayback(unsigned(task.nTaskId), task);
    return unsigned(task.nTaskId);
}

unsigned TestPlayBackMdl::PutTimeTask(uint32_t begin, uint32_t end, CVideoPane *pane)
{
    TIME_PLAYBACK_INFO task;
    task.nTaskId = ++m_nextId;
    task.tmBegin = begin;
    task.tmPlayFrom = begin;
    task.tmEnd = end;
    task.nDeviceId = kGate;
    task.nChannel = 0;
    task.nPlayWnd = 1;
    task.hWndWidget = reinterpret_cast<intptr_t>(pane);
    CPlaybackStore::Instance()->PutTimePlayback(task.nTaskId, task);
    return task.nTaskId;
}

int TestPlayBackMdl::Start(unsigned taskId, int taskType, const QString &path, bool byRange)
{
    PlaybackStartMsg s;
    s.taskId = taskId;
    s.taskType = taskType;
    s.byRange = byRange;
    s.downloadPath = path;
    PROCESS_MSG m;
    s.To(m);
    return Request(m).nResult;
}

unsigned TestPlayBackMdl::PaneFrame(CVideoPane *pane)
{
    SIM_TEST_PICTURE_INFO info = {};
    if (ReadPane(pane, &info) && simpic::SimTestPictureIs(info, "CAMA", 0))
        return info.frameNumber;
    return 0;
}

void TestPlayBackMdl::searchesADayInPortions()
{
    // Portions of at most 5 files: the search is repeated from the end of the
    // last file found until a portion comes back short.
    const unsigned id = ++m_nextId;
    const RECORD_QUERY q = DayQuery(id, kGate, 0, kDay, 5);
    CPlaybackStore *store = CPlaybackStore::Instance();
    store->PutQuery(id, q);
    ZR_Record_Result_Info r;
    int portions = 0;
    for (;;) {
        PROCESS_MSG m;
        m.nCommand = CMD_QUERY_RECORD;
        m.nChannel = int(id);
        const PROCESS_MSG answer = Request(m);
        QCOMPARE(answer.nResult, 0);
        QCOMPARE(answer.nChannel, 0);  // the result, not the query id
        QCOMPARE(store->GetQueryResult(id, &r), 0);
        ++portions;
        if (r.nAdded < 5)
            break;
        QCOMPARE(store->SetQueryStartTime(id, r.Files()[r.nFileCount - 1].tmEnd), 0);
    }
    QVERIFY(portions > 4);
    const std::vector<RECORD_FILE_INFO> whole = DayFiles();
    QCOMPARE(r.nFileCount, int(whole.size()));
    QVERIFY(std::memcmp(r.Files(), whole.data(), whole.size() * sizeof(RECORD_FILE_INFO)) == 0);
    for (const RECORD_FILE_INFO &f : whole) {
        QCOMPARE(f.nDeviceId, kGate);
        QCOMPARE(int(f.byChannel), 0);
    }
    store->RemoveQueryResult(id);
    store->RemoveQuery(id);

    // A search the SDK refuses is answered at once with its code, once.
    store->PutQuery(id, q);
    m_sim.net0.failNext("Wbor_QueryRecrodFile", -9);
    PROCESS_MSG refused;
    refused.nCommand = CMD_QUERY_RECORD;
    refused.nChannel = int(id);
    QCOMPARE(Request(refused).nResult, -9);
    QVERIFY(store->GetQueryResult(id, &r) != 0);
    store->RemoveQuery(id);

    // An unknown query, and a device not logged in, answer -1 at once.
    PROCESS_MSG m;
    m.nCommand = CMD_QUERY_RECORD;
    m.nChannel = 999999;
    QCOMPARE(Request(m).nResult, -1);
    LogOutDirect(kGate);
    store->PutQuery(id, q);
    m.nChannel = int(id);
    QCOMPARE(Request(m).nResult, -1);
    store->RemoveQuery(id);
}

void TestPlayBackMdl::playsAFile()
{
    const RECORD_FILE_INFO file = NormalFile();
    QVERIFY(file.tmEnd > file.tmStart);
    CVideoPane &pane = NewPane();
    const unsigned task = PutFileTask(file, &pane);
    QCOMPARE(Start(task, PLAYBACK_TASK_FILE), 0);
    QVERIFY(Wait([&] { return PaneFrame(&pane) >= file.tmStart; }, false));

    // Positions in per mille, once the clock moves (by a second: the data
    // goes on, and the monitor finds it no quieter than that).
    QVERIFY(MoveOn(1000));
    QVERIFY(Wait([&] { return !Events(task, PLAYBACK_EVENT_POSITION).isEmpty(); }, false));
    const int value = Events(task, PLAYBACK_EVENT_POSITION).last().nParam8;
    QVERIFY(value >= 0 && value <= 1000);
    QCOMPARE(Events(task, PLAYBACK_EVENT_POSITION).last().nParam2, int(PLAYBACK_TASK_FILE));

    // The channel is busy while it plays.
    const unsigned other = PutFileTask(file, &pane);
    QCOMPARE(Start(other, PLAYBACK_TASK_FILE), -10);

    // Pause and resume.
    QCOMPARE(Simple(CMD_PAUSE_PLAYBACK, task, PLAYBACK_TASK_FILE), 0);
    QCOMPARE(m_sim.play0.Port(64).paused, 1);
    QCOMPARE(Simple(CMD_PAUSE_PLAYBACK, task, PLAYBACK_TASK_FILE), 0);
    QCOMPARE(m_sim.play0.Port(64).paused, 0);

    // Seek to the middle, then faster.
    PlaybackSeekMsg seek;
    seek.taskId = task;
    seek.taskType = PLAYBACK_TASK_FILE;
    seek.position = 500;
    PROCESS_MSG m;
    seek.To(m);
    QCOMPARE(Request(m).nResult, 0);
    const uint32_t middle = file.tmStart + (file.tmEnd - file.tmStart) / 2;
    QVERIFY(Wait([&] { return PaneFrame(&pane) >= middle; }, false));
    // A seek with restart starts the file again at the position.
    seek.restart = true;
    seek.position = 750;
    seek.To(m);
    QCOMPARE(Request(m).nResult, 0);
    const uint32_t threeQuarters = file.tmStart + (file.tmEnd - file.tmStart) * 3 / 4;
    QVERIFY(Wait([&] { return PaneFrame(&pane) >= threeQuarters; }, false));
    QCOMPARE(m_rec.count(), 1);
    seek.restart = false;
    PlaybackControlMsg control;
    control.taskId = task;
    control.taskType = 0;
    control.command = 1;
    control.value = 2;
    PROCESS_MSG c;
    control.To(c);
    QCOMPARE(Request(c).nResult, 0);

    // Close to the end: once the data has reached it, the task reports it
    // finished.
    seek.position = 990;
    seek.To(m);
    QCOMPARE(Request(m).nResult, 0);
    QVERIFY(Wait([&] { return PaneFrame(&pane) >= file.tmEnd - 2; }, false));
    QVERIFY(Wait([&] {
        for (const PROCESS_MSG &e : Events(task, PLAYBACK_EVENT_POSITION))
            if (e.nParam8 == PLAYBACK_POSITION_FINISHED)
                return true;
        return false;
    }, true));
    // Long after it: reported once.
    for (int i = 0; i < 20; ++i)
        QVERIFY(MoveOn(3000));

    QCOMPARE(Simple(CMD_STOP_PLAYBACK, task, PLAYBACK_TASK_FILE), 0);  // the marker behind the monitor
    int finished = 0;
    for (const PROCESS_MSG &e : Events(task, PLAYBACK_EVENT_POSITION))
        finished += e.nParam8 == PLAYBACK_POSITION_FINISHED ? 1 : 0;
    QCOMPARE(finished, 1);
    QCOMPARE(Module()->SessionCount(), 0);
    QCOMPARE(m_sim.play0.Port(64).open, 0);
    QCOMPARE(Simple(CMD_STOP_PLAYBACK, task, PLAYBACK_TASK_FILE), -1);  // nothing runs any more
    CPlaybackStore::Instance()->RemoveFilePlayback(task);
    CPlaybackStore::Instance()->RemoveFilePlayback(other);
}

void TestPlayBackMdl::playsATimeRange()
{
    const RECORD_FILE_INFO file = NormalFile();
    CVideoPane &pane = NewPane();
    const uint32_t begin = file.tmEnd - 600, end = file.tmEnd;
    const unsigned task = PutTimeTask(begin, end, &pane);
    m_rec.pace(3000);
    QCOMPARE(Start(task, PLAYBACK_TASK_TIME), 0);
    QVERIFY(Wait([&] { return PaneFrame(&pane) >= begin; }, false));
    // A by-time task reports the played second.
    QVERIFY(MoveOn(1000));
    QVERIFY(Wait([&] { return !Events(task, PLAYBACK_EVENT_POSITION).isEmpty(); }, false));
    const int played = Events(task, PLAYBACK_EVENT_POSITION).first().nParam8;
    QVERIFY(uint32_t(played) >= begin && uint32_t(played) < end);

    // Seek by time: the pages write the play-from time into the task first.
    TIME_PLAYBACK_INFO stored;
    QCOMPARE(CPlaybackStore::Instance()->FindTimePlayback(task, &stored), 0);
    stored.tmPlayFrom = end - 30;
    CPlaybackStore::Instance()->PutTimePlayback(task, stored);
    PlaybackSeekMsg seek;
    seek.taskId = task;
    seek.taskType = PLAYBACK_TASK_TIME;
    PROCESS_MSG m;
    seek.To(m);
    QCOMPARE(Request(m).nResult, 0);
    QVERIFY(Wait([&] { return PaneFrame(&pane) >= end - 30; }, false));

    // The end is reported once as the range end, after the data has stopped.
    auto ends = [&] {
        int n = 0;
        for (const PROCESS_MSG &e : Events(task, PLAYBACK_EVENT_POSITION))
            n += uint32_t(e.nParam8) == end ? 1 : 0;
        return n;
    };
    QVERIFY(Wait([&] { return PaneFrame(&pane) >= end - 1; }, false));
    QVERIFY(Wait([&] { return ends() >= 1; }, true));
    for (int i = 0; i < 20; ++i)
        QVERIFY(MoveOn(3000));
    QCOMPARE(Simple(CMD_STOP_PLAYBACK, task, PLAYBACK_TASK_TIME), 0);  // the marker behind the monitor
    QCOMPARE(ends(), 1);
    for (const PROCESS_MSG &e : Events(task, PLAYBACK_EVENT_POSITION))
        QVERIFY(uint32_t(e.nParam8) >= begin && uint32_t(e.nParam8) <= end);  // played times only
    CPlaybackStore::Instance()->RemoveTimePlayback(task);
}

void TestPlayBackMdl::downloads_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("by file") << int(PLAYBACK_TASK_DOWNLOAD_FILE);
    QTest::newRow("by time") << int(PLAYBACK_TASK_DOWNLOAD_TIME);
}

void TestPlayBackMdl::downloads()
{
    QFETCH(int, type);
    const RECORD_FILE_INFO file = NormalFile();
    const bool byFile = type == PLAYBACK_TASK_DOWNLOAD_FILE;
    const uint32_t from = byFile ? file.tmStart : file.tmStart + 100;
    const uint32_t to = byFile ? file.tmEnd : file.tmEnd - 100;
    const unsigned task = byFile ? PutFileTask(file, nullptr) : PutTimeTask(from, to, nullptr);
    // The name starts with the vendor, as local recordings do, so the file can be played here.
    const QString path = m_dir.filePath(QStringLiteral("0_download-%1.rec").arg(type));
    QCOMPARE(Start(task, type, path), 0);
    QVERIFY(Wait([&] {
        for (const PROCESS_MSG &e : Events(task, PLAYBACK_EVENT_POSITION))
            if (e.nParam8 == PLAYBACK_POSITION_FINISHED)
                return true;
        return false;
    }, false));
    // Progress rose in per mille on the way.
    const QList<PROCESS_MSG> progress = Events(task, PLAYBACK_EVENT_POSITION);
    QVERIFY(progress.size() >= 2);
    QVERIFY(progress.first().nParam8 < 1000);
    QCOMPARE(progress.first().nParam2, type);
    // The file is in place once the task is stopped.
    QCOMPARE(Simple(CMD_STOP_PLAYBACK, task, type), 0);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), m_rec.Read(Login(), 0, from, to));
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    QVERIFY(Events(task, PLAYBACK_EVENT_ERROR).isEmpty());
    // Played on this PC, the file shows the recorded frames.
    CVideoPane &pane = NewPane();
    CDecodeChannel *channel = CDecodeChannelPool::Instance()->GetChannel(72);
    QVERIFY(channel);
    channel->AddWindow(&pane, 0);
    QVERIFY(channel->OpenFile(0, 0, path.toUtf8().constData()));
    QVERIFY(channel->StartPlay(0));
    QVERIFY(Wait([&] { return PaneFrame(&pane) >= from && PaneFrame(&pane) < to; }, false));
    channel->StopPlay();
    QVERIFY(channel->CloseFile(0));
    if (byFile)
        CPlaybackStore::Instance()->RemoveFilePlayback(task);
    else
        CPlaybackStore::Instance()->RemoveTimePlayback(task);
}

void TestPlayBackMdl::stalledDownloadTimesOutOnce_data()
{
    QTest::addColumn<int>("done");   // per mille reported before the silence; -1 what arrived
    QTest::addColumn<int>("event");
    QTest::newRow("early") << -1 << int(PLAYBACK_EVENT_ERROR);
    QTest::newRow("905 per mille: finished") << 905 << int(PLAYBACK_EVENT_POSITION);
    QTest::newRow("900 per mille: failed") << 900 << int(PLAYBACK_EVENT_ERROR);
}

void TestPlayBackMdl::stalledDownloadTimesOutOnce()
{
    QFETCH(int, done);
    QFETCH(int, event);
    const RECORD_FILE_INFO file = NormalFile();
    const unsigned task = PutFileTask(file, nullptr);
    const QString path = m_dir.filePath(QStringLiteral("stalled.rec"));
    m_rec.pace(100);
    QCOMPARE(Start(task, PLAYBACK_TASK_DOWNLOAD_FILE, path), 0);
    QVERIFY(Wait([&] { return !Events(task, PLAYBACK_EVENT_POSITION).isEmpty(); }, false));
    QCOMPARE(m_rec.stall("CAMA", 1), 1);
    if (done >= 0) {
        // What the SDK's position callback would have said last.
        CPlaybackSession *session = Module()->FindSession(CPlayBackMdl::ChannelKey(kGate, 0));
        QVERIFY(session);
        session->OnPosition(session->PlaybackHandle(), 1000, unsigned(done));
    }
    m_ui.Clear();
    // Silent for the time-out and long after it: reported once.
    QVERIFY(Wait([&] {
        return !Events(task, PLAYBACK_EVENT_ERROR).isEmpty()
               || (event == PLAYBACK_EVENT_POSITION && !Events(task, event).isEmpty()
                   && Events(task, event).last().nParam8 == PLAYBACK_POSITION_FINISHED);
    }, true));
    for (int i = 0; i < 20; ++i)
        QVERIFY(MoveOn(5000));
    QCOMPARE(Simple(CMD_STOP_PLAYBACK, task, PLAYBACK_TASK_DOWNLOAD_FILE), 0);  // the marker
    int finished = 0;
    for (const PROCESS_MSG &e : Events(task, PLAYBACK_EVENT_POSITION))
        finished += e.nParam8 == PLAYBACK_POSITION_FINISHED ? 1 : 0;
    QCOMPARE(Events(task, PLAYBACK_EVENT_ERROR).size(), event == PLAYBACK_EVENT_ERROR ? 1 : 0);
    if (event == PLAYBACK_EVENT_ERROR)
        QCOMPARE(PlaybackEventMsg::From(Events(task, PLAYBACK_EVENT_ERROR).first()).reason, int(PLAYBACK_ERROR_STALLED));
    QCOMPARE(finished, event == PLAYBACK_EVENT_POSITION ? 1 : 0);
    // A failed download leaves no file behind; a finished one is kept.
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    QCOMPARE(QFile::exists(path), event == PLAYBACK_EVENT_POSITION);
    QFile::remove(path);
    CPlaybackStore::Instance()->RemoveFilePlayback(task);
}

void TestPlayBackMdl::silentDownloadFailsAtItsFirstDataBound_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("boundSecs");  // the setting; 0 absent (the default)
    QTest::newRow("by file, default bound") << int(PLAYBACK_TASK_DOWNLOAD_FILE) << 0;
    QTest::newRow("by time, bound of 5 s") << int(PLAYBACK_TASK_DOWNLOAD_TIME) << 5;
}

void TestPlayBackMdl::silentDownloadFailsAtItsFirstDataBound()
{
    // The device takes the download and then sends nothing at all, not even
    // a position: the download fails, once, when the first-data bound has
    // passed on the module's clock, with that reason, and leaves no file.
    QFETCH(int, type);
    QFETCH(int, boundSecs);
    CDataCenter *dc = CDataCenter::GetInstance();
    const QString key = QLatin1String(CPlaybackSession::kFirstDataWaitKey);
    if (boundSecs > 0)
        QVERIFY(dc->WriteGlobalSettings({{key, boundSecs}}));
    struct Restore {
        CDataCenter *dc;
        QString key;
        ~Restore() { dc->WriteGlobalSettings({}, {key}); }
    } restore{dc, key};
    const int bound = boundSecs > 0 ? boundSecs : CPlaybackSession::kDefaultFirstDataWaitSecs;
    const RECORD_FILE_INFO file = NormalFile();
    const bool byFile = type == PLAYBACK_TASK_DOWNLOAD_FILE;
    const unsigned task = byFile ? PutFileTask(file, nullptr) : PutTimeTask(file.tmStart, file.tmEnd, nullptr);
    const QString path = m_dir.filePath(QStringLiteral("silent-%1.rec").arg(type));
    QVERIFY(m_rec.stall("*", 1) >= 0);
    QCOMPARE(Start(task, type, path), 0);
    // A second short of the bound: nothing yet (the monitor's whole turns
    // at the new time are the marker).
    QVERIFY(MoveOn(qint64(bound - 1) * 1000));
    QVERIFY(Events(task, PLAYBACK_EVENT_ERROR).isEmpty());
    QVERIFY(MoveOn(1000));
    QVERIFY(WaitUntil([&] { return !Events(task, PLAYBACK_EVENT_ERROR).isEmpty(); }));
    for (int i = 0; i < 5; ++i)
        QVERIFY(MoveOn(bound * 1000));
    QCOMPARE(Simple(CMD_STOP_PLAYBACK, task, type), 0);  // the marker
    const QList<PROCESS_MSG> errors = Events(task, PLAYBACK_EVENT_ERROR);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(PlaybackEventMsg::From(errors.first()).reason, int(PLAYBACK_ERROR_NO_DATA));
    QCOMPARE(PlaybackEventMsg::From(errors.first()).taskType, type);
    QVERIFY(Events(task, PLAYBACK_EVENT_POSITION).isEmpty());
    QVERIFY(!QFile::exists(path) && !QFile::exists(path + QStringLiteral(".part")));
    m_rec.stall("*", 0);
    if (byFile)
        CPlaybackStore::Instance()->RemoveFilePlayback(task);
    else
        CPlaybackStore::Instance()->RemoveTimePlayback(task);
}

void TestPlayBackMdl::downloadFilesAreReplacedOnlyWhenComplete()
{
    const RECORD_FILE_INFO file = NormalFile();
    const unsigned task = PutFileTask(file, nullptr);
    const QString path = m_dir.filePath(QStringLiteral("kept.rec"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an earlier download");
    }
    auto oldIsThere = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "an earlier download";
    };
    // A start the SDK refuses.
    m_sim.net0.failNext("Wbor_DownLoadByRecordFile", -1);
    QCOMPARE(Start(task, PLAYBACK_TASK_DOWNLOAD_FILE, path), -1);
    QVERIFY(oldIsThere());
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    // A download stopped half-way.
    m_rec.pace(100);
    QCOMPARE(Start(task, PLAYBACK_TASK_DOWNLOAD_FILE, path), 0);
    QVERIFY(Wait([&] { return !Events(task, PLAYBACK_EVENT_POSITION).isEmpty(); }, false));
    QCOMPARE(Simple(CMD_SEEK_PLAYBACK, task, PLAYBACK_TASK_DOWNLOAD_FILE), -1);  // downloads are not moved
    QCOMPARE(Simple(CMD_STOP_PLAYBACK, task, PLAYBACK_TASK_DOWNLOAD_FILE), 0);
    QVERIFY(oldIsThere());
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    // A by-range download cannot be written: refused, nothing touched.
    QCOMPARE(Start(task, PLAYBACK_TASK_DOWNLOAD_FILE, path, true), -1);
    QVERIFY(oldIsThere());
    // A complete one replaces it; a picture task opens the file.
    Series_Play_Info_t stored;
    CPlaybackStore::Instance()->FindFilePlayback(task, &stored);
    stored.bOpenPicture = true;
    CPlaybackStore::Instance()->PutFilePlayback(task, stored);
    m_rec.pace(10000);
    QCOMPARE(Start(task, PLAYBACK_TASK_DOWNLOAD_FILE, path), 0);
    QVERIFY(Wait([&] {
        for (const PROCESS_MSG &e : Events(task, PLAYBACK_EVENT_POSITION))
            if (e.nParam8 == PLAYBACK_POSITION_FINISHED)
                return true;
        return false;
    }, false));
    QCOMPARE(Simple(CMD_STOP_PLAYBACK, task, PLAYBACK_TASK_DOWNLOAD_FILE), 0);
    QVERIFY(!oldIsThere());
    QCOMPARE(QFileInfo(path).size(), qint64(file.nFileSize));
    QCOMPARE(m_opened, QStringList{path});
    CPlaybackStore::Instance()->RemoveFilePlayback(task);
}

void TestPlayBackMdl::finishedDownloadThatCannotBePutInPlace_data()
{
    // What happens while the device holds the transfer back, before it finishes.
    QTest::addColumn<bool>("folderReplaced");  // the folder becomes a file, else the name a folder
    QTest::newRow("folder replaced by a file") << true;
    QTest::newRow("name taken by a folder") << false;
}

void TestPlayBackMdl::finishedDownloadThatCannotBePutInPlace()
{
    QFETCH(bool, folderReplaced);
    const RECORD_FILE_INFO file = NormalFile();
    const unsigned task = PutFileTask(file, nullptr);
    const QString folder = m_dir.filePath(QStringLiteral("place-%1").arg(int(folderReplaced)));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("0_placed.rec"));
    m_rec.pace(100);
    QCOMPARE(Start(task, PLAYBACK_TASK_DOWNLOAD_FILE, path), 0);
    QVERIFY(Wait([&] { return !Events(task, PLAYBACK_EVENT_POSITION).isEmpty(); }, false));
    QCOMPARE(m_rec.stall("CAMA", 1), 1);
    if (folderReplaced) {
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    m_rec.pace(10000);
    QCOMPARE(m_rec.stall("CAMA", 0), 1);
    auto ended = [&] {
        for (const PROCESS_MSG &e : Events(task, PLAYBACK_EVENT_POSITION))
            if (e.nParam8 == PLAYBACK_POSITION_FINISHED)
                return true;
        return !Events(task, PLAYBACK_EVENT_ERROR).isEmpty();
    };
    QVERIFY(Wait(ended, false));
    QCOMPARE(Simple(CMD_STOP_PLAYBACK, task, PLAYBACK_TASK_DOWNLOAD_FILE), 0);  // the marker
    // Failed, once, for that reason, and never shown as finished.
    QCOMPARE(Events(task, PLAYBACK_EVENT_ERROR).size(), 1);
    QCOMPARE(PlaybackEventMsg::From(Events(task, PLAYBACK_EVENT_ERROR).first()).reason, int(PLAYBACK_ERROR_NOT_PLACED));
    for (const PROCESS_MSG &e : Events(task, PLAYBACK_EVENT_POSITION))
        QVERIFY(e.nParam8 != PLAYBACK_POSITION_FINISHED);
    // Nothing is left where the operator looks, and what was there stays.
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    if (folderReplaced)
        QVERIFY(QFileInfo(folder).isFile());
    else
        QVERIFY(QFileInfo(path).isDir());
    CPlaybackStore::Instance()->RemoveFilePlayback(task);
}

void TestPlayBackMdl::downloadToAFullDiskFails()
{
    // The file being written takes nothing: the stand-in writes into the
    // full device.
    const RECORD_FILE_INFO file = NormalFile();
    const unsigned task = PutFileTask(file, nullptr);
    const QString path = m_dir.filePath(QStringLiteral("0_full.rec"));
    const QString temp = path + QStringLiteral(".part");
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), temp));
    QCOMPARE(Start(task, PLAYBACK_TASK_DOWNLOAD_FILE, path), 0);
    QVERIFY(Wait([&] { return !Events(task, PLAYBACK_EVENT_POSITION).isEmpty(); }, false));
    // Silent from then on: failed at the time-out, never finished.
    QVERIFY(Wait([&] {
        for (const PROCESS_MSG &e : Events(task, PLAYBACK_EVENT_POSITION))
            if (e.nParam8 == PLAYBACK_POSITION_FINISHED)
                return true;
        return !Events(task, PLAYBACK_EVENT_ERROR).isEmpty();
    }, true));
    QCOMPARE(Simple(CMD_STOP_PLAYBACK, task, PLAYBACK_TASK_DOWNLOAD_FILE), 0);  // the marker
    QCOMPARE(Events(task, PLAYBACK_EVENT_ERROR).size(), 1);
    for (const PROCESS_MSG &e : Events(task, PLAYBACK_EVENT_POSITION))
        QVERIFY(e.nParam8 != PLAYBACK_POSITION_FINISHED);
    QVERIFY(!QFileInfo(temp).isSymLink());
    QVERIFY(!QFileInfo(path).isSymLink() && !QFileInfo::exists(path));
    CPlaybackStore::Instance()->RemoveFilePlayback(task);
}

void TestPlayBackMdl::refusals()
{
    const RECORD_FILE_INFO file = NormalFile();
    CVideoPane &pane = NewPane();
    // Unknown task ids, for every command that names one.
    for (int type : {0, 1, 2, 3}) {
        QCOMPARE(Start(999999, type), -1);
        QCOMPARE(Simple(CMD_STOP_PLAYBACK, 999999, type), -1);
        QCOMPARE(Simple(CMD_PAUSE_PLAYBACK, 999999, type), -1);
        QCOMPARE(Simple(CMD_SEEK_PLAYBACK, 999999, type), -1);
    }
    QCOMPARE(Simple(CMD_PLAYBACK_CONTROL, 999999, 0), -1);
    QCOMPARE(Simple(CMD_SET_PLAYBACK_DECODE_PARAM, 999999, 0), 0);
    QCOMPARE(Simple(499, 1, 0), -1);

    // A refused start position stops the new playback itself; the channel
    // can be started again.
    const unsigned task = PutFileTask(file, &pane);
    QCOMPARE(Simple(CMD_SET_PLAYBACK_DECODE_PARAM, task, 0), -7);  // no session yet
    m_sim.net0.failNext("Wbor_SeekPlayBack", -1);
    QCOMPARE(Start(task, PLAYBACK_TASK_FILE), -1);
    QCOMPARE(m_rec.count(), 0);
    QCOMPARE(m_sim.play0.Port(64).open, 0);
    QCOMPARE(Simple(CMD_SET_PLAYBACK_DECODE_PARAM, task, 0), -1);  // the session does not play
    QCOMPARE(Start(task, PLAYBACK_TASK_FILE), 0);
    QCOMPARE(Simple(CMD_SET_PLAYBACK_DECODE_PARAM, task, 0), 0);
    // A pause the SDK refuses answers 1 and leaves the task playing.
    m_sim.net0.failNext("Wbor_PausePlayback", -1);
    QCOMPARE(Simple(CMD_PAUSE_PLAYBACK, task, PLAYBACK_TASK_FILE), 1);
    QCOMPARE(m_sim.play0.Port(64).paused, 0);
    // A speed the SDK does not have.
    PlaybackControlMsg control;
    control.taskId = task;
    control.command = 1;
    control.value = 9;
    PROCESS_MSG c;
    control.To(c);
    QCOMPARE(Request(c).nResult, -1);
    QCOMPARE(Simple(CMD_STOP_PLAYBACK, task, PLAYBACK_TASK_FILE), 0);

    // A device that is gone.
    Series_Play_Info_t orphan;
    orphan.nTaskId = int(++m_nextId);
    orphan.nDeviceId = 4242;
    orphan.files = {file};
    CPlaybackStore::Instance()->PutFilePlayback(unsigned(orphan.nTaskId), orphan);
    QCOMPARE(Start(unsigned(orphan.nTaskId), PLAYBACK_TASK_FILE), -7);
    // A file index past the end of the list starts nothing.
    Series_Play_Info_t past;
    CPlaybackStore::Instance()->FindFilePlayback(task, &past);
    past.nCurrentFile = 1;
    CPlaybackStore::Instance()->PutFilePlayback(task, past);
    QCOMPARE(Start(task, PLAYBACK_TASK_FILE), -1);
    QCOMPARE(m_rec.count(), 0);
    CPlaybackStore::Instance()->RemoveFilePlayback(task);
    CPlaybackStore::Instance()->RemoveFilePlayback(unsigned(orphan.nTaskId));
}

QTEST_MAIN(TestPlayBackMdl)
#include "tst_playbackmdl.moc"
