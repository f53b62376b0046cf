// The playback command front on its own: what it posts for the speed steps,
// the stops it refuses, the download start replies it reports, the day bar
// it paints and the volume steps, over the decode channels of the player
// stand-ins.
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "mainwindow/fronts/PlaybackHandle.h"
#include "mainwindow/ports/PlaybackFrontPort.h"
#include "support/FrontTestSupport.h"
#include "platform/standins/common/SimStreamFormat.h"
#include "support/LiveTestSupport.h"
#include "support/PlaybackTestSupport.h"
#include "core/language/InitLanguage.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Collects every download status (state and text) and every window-button reset the front reports,
// so each test can count and compare them afterwards; init swaps in an empty one before each test.
struct Reports : IPlaybackFrontReceiver {
    QList<QPair<int, QString>> states;  // state, text
    QList<int> resets;
    void EmitFlushDownLoadStatus(unsigned long, int state, const QString &text) override { states.append({state, text}); }
    void EmitResetWndBtnStatus(int window) override { resets.append(window); }
};

// Seconds since the epoch of a local date and time, through QDateTime in the local zone; dayBar
// then expects 1:00:00 of the painted day at bar index 3600.
uint32_t At(int y, int mo, int d, int h, int mi, int s)
{
    return uint32_t(QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch());
}

// A record entry with only its start, end and type set; every other field stays zero from the
// empty initialiser.
RECORD_FILE_INFO File(uint32_t start, uint32_t end, int type)
{
    RECORD_FILE_INFO f = {};
    f.tmStart = start;
    f.tmEnd = end;
    f.byRecordType = uint8_t(type);
    return f;
}

using playbacktest::Result;

} // namespace

class TestPlaybackHandle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void speedSteps_data();
    void speedSteps();
    void stopsRefused();
    void downloadStartReplies_data();
    void downloadStartReplies();
    void dayBar();
    void localFilesInTurn();
    void lastFileEndsTheTask();

private:
    // Marks a playback window as showing a device task: nState 2 and task id 500 plus the window,
    // so window 2 gets 502, the id speedSteps expects in the control message. Speed and play
    // status are taken as given; the rows use play status 1 for playing and 2 for paused.
    CPlayWndInfo *Playing(int window, int speed, int playStatus = 1);

    livetest::StandIns m_standIns;
    std::unique_ptr<CAppContext> m_ctx;
    // Catches what the front posts instead of sending it; init replaces it before each test.
    fronttest::CPostTap *m_tap = nullptr;
    // Made by the static Create and freed by the static Release, not owned here.
    CPlaybackHandle *m_front = nullptr;
    Reports m_reports;
};

void TestPlaybackHandle::initTestCase()
{
    QVERIFY(m_standIns.SetUp());
    m_ctx = std::make_unique<CAppContext>(QCoreApplication::applicationDirPath());
}

void TestPlaybackHandle::cleanupTestCase()
{
    // The front is released before the tap whose poster it holds is deleted, then the context and
    // the decode channel pool go.
    CPlaybackHandle::Release();
    delete m_tap;
    m_ctx.reset();
    CDecodeChannelPool::DestroyInstance();
}

void TestPlaybackHandle::init()
{
    // Each test gets a fresh front and tap; the old front is released before the tap it posts
    // through is deleted.
    CPlaybackHandle::Release();
    delete m_tap;
    m_tap = new fronttest::CPostTap;
    PLAYBACK_FRONT_SERVICES services;
    services.context = m_ctx.get();
    services.poster = m_tap->Poster();
    services.stopAllSound = [] { return true; };
    m_front = CPlaybackHandle::Create(services);
    // Empties the lists left by the previous test; the receiver keeps the same address, so
    // SetReceiver gets a lasting pointer.
    m_reports = Reports();
    m_front->SetReceiver(&m_reports);
    // Playback windows 0 to 8 are reset, so a window state set by one test never reaches the next.
    for (int i = 0; i < 9; ++i)
        m_ctx->GetPlaybackWindow(i)->Reset();
}

CPlayWndInfo *TestPlaybackHandle::Playing(int window, int speed, int playStatus)
{
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(window);
    wnd->nState = 2;
    wnd->nTaskId = 500 + window;
    wnd->nSpeed = speed;
    wnd->nPlayStatus = playStatus;
    return wnd;
}

// Command 0 steps slower and 1 faster; value counts the halvings or doublings between the new
// speed and 1024. For example 256 slower gives 128, three halvings below 1024, so value 3, while
// 512 faster gives 1024, value 0. The top (8192), the bottom (128) and a paused window (play
// status 2) refuse: nothing is posted and the speed stays.
void TestPlaybackHandle::speedSteps_data()
{
    QTest::addColumn<bool>("faster");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("playStatus");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("after");
    QTest::newRow("slower from normal") << false << 1024 << 1 << true << 0 << 1 << 512;
    QTest::newRow("slower to the slowest") << false << 256 << 1 << true << 0 << 3 << 128;
    QTest::newRow("faster from normal") << true << 1024 << 1 << true << 1 << 1 << 2048;
    QTest::newRow("faster back to normal") << true << 512 << 1 << true << 1 << 0 << 1024;
    QTest::newRow("faster at the top") << true << 8192 << 1 << false << 0 << 0 << 8192;
    QTest::newRow("slower at the bottom") << false << 128 << 1 << false << 0 << 0 << 128;
    QTest::newRow("faster while paused") << true << 1024 << 2 << false << 0 << 0 << 1024;
    QTest::newRow("slower while paused") << false << 1024 << 2 << false << 0 << 0 << 1024;
}

void TestPlaybackHandle::speedSteps()
{
    QFETCH(bool, faster);
    QFETCH(int, speed);
    QFETCH(int, playStatus);
    QFETCH(bool, changes);
    QFETCH(int, command);
    QFETCH(int, value);
    QFETCH(int, after);
    CPlayWndInfo *wnd = Playing(2, speed, playStatus);
    const bool changed = faster ? m_front->PlayFaster(2) : m_front->PlaySlower(2);
    QCOMPARE(changed, changes);
    QCOMPARE(wnd->nSpeed, after);
    const QList<PROCESS_MSG> posted = m_tap->Of(CMD_PLAYBACK_CONTROL);
    QCOMPARE(posted.size(), changes ? 1 : 0);
    // The whole post list equals the control posts, so a speed step sends no other command.
    QCOMPARE(m_tap->Posted().size(), posted.size());
    if (changes) {
        const PlaybackControlMsg m = PlaybackControlMsg::From(posted.first());
        QCOMPARE(m.taskId, 502u);
        QCOMPARE(m.command, command);
        QCOMPARE(m.value, value);
    }
}

void TestPlaybackHandle::stopsRefused()
{
    // The store is one shared instance, so the tasks put here are removed at the end and never
    // reach the later tests.
    CPlaybackStore *store = CPlaybackStore::Instance();
    TIME_PLAYBACK_INFO task;
    task.nTaskId = 9001;
    task.nPlayWnd = 4;
    store->PutTimePlayback(task.nTaskId, task);
    Series_Play_Info_t file;
    file.nTaskId = 9002;
    file.nPlayWnd = 5;
    file.files.push_back(File(100, 200, 3));
    store->PutFilePlayback(9002, file);
    TIME_PLAYBACK_INFO outside;
    outside.nTaskId = 9004;
    outside.nPlayWnd = 12;
    store->PutTimePlayback(outside.nTaskId, outside);

    // Window 4 shows another task, 9003 is no task, 9004 names a window
    // that has no record, and window 5 does not show its file task.
    Playing(4, 1024)->nTaskId = 77;
    QVERIFY(!m_front->StopTimePlayback(9001, 0, false));
    QVERIFY(!m_front->StopTimePlayback(9003, 0, false));
    QVERIFY(!m_front->StopTimePlayback(9004, 0, false));
    QVERIFY(!m_front->StopFilePlayback(9002, true, -1, 0, false));
    QVERIFY(m_tap->Posted().isEmpty());
    // A refused stop leaves window 4 still showing its task.
    QCOMPARE(m_ctx->GetPlaybackWindow(4)->nState, 2);

    // Once the window shows the task, the stop goes out and frees it.
    m_ctx->GetPlaybackWindow(4)->nTaskId = 9001;
    QVERIFY(m_front->StopTimePlayback(9001, 0, false));
    // Codes gives the posted commands as one space-separated string; here exactly one went out.
    QCOMPARE(m_tap->Codes(), QStringLiteral("404"));
    const PlaybackStopMsg stop = PlaybackStopMsg::From(m_tap->Posted().first());
    QCOMPARE(stop.taskId, 9001u);
    QCOMPARE(stop.window, 4);
    // The accepted stop frees the window at once, without waiting for a reply.
    QCOMPARE(m_ctx->GetPlaybackWindow(4)->nState, 0);
    store->RemoveTimePlayback(9001);
    store->RemoveTimePlayback(9004);
    store->RemoveFilePlayback(9002);
}

void TestPlaybackHandle::downloadStartReplies_data()
{
    // A result of 0 gives state 1 with the loading text; -10, -9 and any other failure give state
    // 4 with their own reason. Every row runs once by file and once by time.
    QTest::addColumn<bool>("byTime");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("key");
    // Every failed start ends the task with its reason: a task put back to
    // waiting would fail again at every tick and hold up the queue.
    for (const bool byTime : {false, true}) {
        const char *kind = byTime ? "by time: " : "by file: ";
        QTest::addRow("%sstarted", kind) << byTime << 0 << 1 << "Playback.Down Loading";
        QTest::addRow("%schannel busy", kind) << byTime << -10 << 4 << "Tip.The channel is opened!";
        QTest::addRow("%sfile not opened", kind) << byTime << -9 << 4 << "Tip.Open file failed!";
        QTest::addRow("%sother failure", kind) << byTime << -3 << 4 << "Tip.Unknown error!";
    }
}

void TestPlaybackHandle::downloadStartReplies()
{
    QFETCH(bool, byTime);
    QFETCH(int, result);
    QFETCH(int, state);
    QFETCH(QString, key);
    unsigned id = 0;
    if (byTime) {
        TIME_PLAYBACK_INFO task;
        task.tmBegin = 100;
        task.tmEnd = 200;
        // The front writes the new task's id into id, which the posted start must carry.
        QVERIFY(m_front->StartTimeDownload(task, QStringLiteral("/tmp/x.dav"), &id));
    } else {
        Series_Play_Info_t task;
        task.files.push_back(File(100, 200, 3));
        QVERIFY(m_front->StartFileDownload(task, QStringLiteral("/tmp/x.dav"), &id));
    }
    const PROCESS_MSG request = m_tap->Of(CMD_START_PLAYBACK).first();
    const PlaybackStartMsg start = PlaybackStartMsg::From(request);
    QCOMPARE(start.taskType, int(byTime ? PLAYBACK_TASK_DOWNLOAD_TIME : PLAYBACK_TASK_DOWNLOAD_FILE));
    QCOMPARE(start.taskId, id);
    QCOMPARE(start.downloadPath, QStringLiteral("/tmp/x.dav"));
    // The device layer's answer is built as a copy of the request with its kind and result
    // changed.
    PROCESS_MSG response = request;
    response.nKind = MSG_RESPONSE;
    response.nResult = result;
    m_front->HandleResponse(request, response);
    QCOMPARE(m_reports.states.size(), 1);
    QCOMPARE(m_reports.states.first().first, state);
    QCOMPARE(m_reports.states.first().second, CInitLanguage::Instance()->GetString(key));
    // A failed task leaves the store; a started one stays until its stop.
    Series_Play_Info_t file;
    TIME_PLAYBACK_INFO time;
    CPlaybackStore *store = CPlaybackStore::Instance();
    // The Find calls return 0 when the task is found.
    const bool stored = byTime ? store->FindTimePlayback(id, &time) == 0 : store->FindFilePlayback(id, &file) == 0;
    QCOMPARE(stored, state == 1);
    if (state == 1) {
        QVERIFY(byTime ? m_front->StopTimeDownload(id) : m_front->StopFileDownload(id));
        const PlaybackStopMsg stop = PlaybackStopMsg::From(m_tap->Of(CMD_STOP_PLAYBACK).last());
        QCOMPARE(stop.taskId, id);
        QCOMPARE(stop.taskType, int(byTime ? PLAYBACK_TASK_DOWNLOAD_TIME : PLAYBACK_TASK_DOWNLOAD_FILE));
        // The stop's reply reuses the start's response, whose result is 0 here because only result
        // 0 gives state 1; after it the task is gone from the store.
        m_front->HandleResponse(m_tap->Of(CMD_STOP_PLAYBACK).last(), response);
        QVERIFY(byTime ? store->FindTimePlayback(id, &time) != 0 : store->FindFilePlayback(id, &file) != 0);
    }
}

void TestPlaybackHandle::dayBar()
{
    // One entry for each second of a day, indexed by seconds after local midnight, all empty at
    // first.
    std::vector<uint32_t> bar(86400, CPlaybackHandle::kBarEmpty);
    // Over midnight, a picture code and an unknown type.
    CPlaybackHandle::PaintTimeBar(bar.data(), Result({File(At(2026, 3, 2, 23, 0, 0), At(2026, 3, 3, 1, 0, 0), 2),
                                                      File(At(2026, 3, 2, 1, 0, 0), At(2026, 3, 2, 1, 0, 10), 11),
                                                      File(At(2026, 3, 2, 2, 0, 0), At(2026, 3, 2, 2, 0, 10), 9)}));
    // 23:00 is index 82800; the file that runs past midnight paints through 86398 and leaves 86399
    // empty. From 1:00:00 to 1:00:10 paints 3600 to 3609, so the end second is not painted. Type 2
    // uses colour 2, the picture code 11 colour 1 and the unknown type 9 colour 0.
    QCOMPARE(bar[23 * 3600 - 1], CPlaybackHandle::kBarEmpty);
    QCOMPARE(bar[23 * 3600], CPlaybackHandle::kBarColours[2]);
    QCOMPARE(bar[86398], CPlaybackHandle::kBarColours[2]);
    QCOMPARE(bar[86399], CPlaybackHandle::kBarEmpty);
    QCOMPARE(bar[3600], CPlaybackHandle::kBarColours[1]);
    QCOMPARE(bar[3609], CPlaybackHandle::kBarColours[1]);
    QCOMPARE(bar[3610], CPlaybackHandle::kBarEmpty);
    QCOMPARE(bar[7200], CPlaybackHandle::kBarColours[0]);
    // A count larger than the list reads no further than the list.
    ZR_Record_Result_Info lying = Result({File(At(2026, 3, 2, 4, 0, 0), At(2026, 3, 2, 4, 0, 5), 4)});
    // The count claims 50 files while the list holds only one.
    lying.nFileCount = 50;
    CPlaybackHandle::PaintTimeBar(bar.data(), lying);
    QCOMPARE(bar[4 * 3600], CPlaybackHandle::kBarColours[4]);
}

void TestPlaybackHandle::localFilesInTurn()
{
    // Two local files of one task play in turn in window 1; each end comes
    // from the player's thread and is handled on this (the GUI) thread.
    QTemporaryDir dir;
    Series_Play_Info_t task;
    task.nPlayWnd = 1;
    task.nSourceId = 1;
    for (const char *name : {"0_first.dav", "0_second.dav"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three pictures of the stream container, 40 ms apart.
        for (uint32_t n = 1; n <= 3; ++n) {
            // Each picture is a zeroed header of the stream container followed by a 16-byte body
            // of 'x'.
            SIM_STREAM_HEADER h = {};
            h.magic = SIM_STREAM_MAGIC;
            h.version = SIM_STREAM_VERSION;
            h.kind = SIM_KIND_VIDEO;
            h.width = 352;
            h.height = 288;
            h.frameNumber = n;
            h.frameRate = 25;
            // Time stamps of 40, 80 and 120 ms match the frame rate of 25.
            h.timeStampMs = n * 40;
            SimSetDeviceTag(h, "LOCAL");
            h.bodyLength = 16;
            file.write(reinterpret_cast<const char *>(&h), sizeof(h));
            file.write(QByteArray(16, 'x'));
        }
        file.close();
        RECORD_FILE_INFO f = File(100, 200, 3);
        f.byLocal = 1;
        // qstrncpy stops at the field's size and always terminates the name.
        qstrncpy(f.szFileName, QFile::encodeName(file.fileName()).constData(), sizeof(f.szFileName));
        task.files.push_back(f);
    }
    CVideoPane pane;
    // Playback window 1 renders into this pane; it is detached at the end so the context keeps no
    // pointer to a destroyed pane.
    m_ctx->SetPlaybackWindowTarget(&pane, pane.NativeHandle(), 1);
    QVERIFY(m_front->OpenLocalFile(task, true));
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(1);
    // A local open leaves the window in state 3, where a device task in Playing has state 2.
    QCOMPARE(wnd->nState, 3);
    const int firstTask = wnd->nTaskId;

    // The volume steps while it plays: a step set is the step read back.
    for (int step = 0; step <= 10; ++step) {
        QVERIFY(m_front->SetVolume(1, step));
        QCOMPARE(m_front->GetVolume(1), step);
    }

    // Waits up to 10 s for both file ends, each reported as a button reset, the first of them for
    // window 1.
    QVERIFY(livetest::WaitUntil([&] { return m_reports.resets.size() >= 2; }, 10000));
    QCOMPARE(m_reports.resets.first(), 1);
    QCOMPARE(wnd->nState, 0);
    QVERIFY(firstTask != 0);
    QVERIFY(m_tap->Posted().isEmpty());  // nothing of a local file goes to the device layer
    m_ctx->SetPlaybackWindowTarget(nullptr, 0, 1);
}

void TestPlaybackHandle::lastFileEndsTheTask()
{
    // A two-file task on window 0 at its last file: asking for the next
    // file ends the task instead of reading past its list.
    Series_Play_Info_t task;
    task.nPlayWnd = 0;
    task.files = {File(100, 200, 3), File(200, 300, 3)};
    // The start posts the first file's request, and the window's end time becomes that file's end,
    // 200.
    QVERIFY(m_front->StartFilePlayback(task));
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(0);
    const unsigned id = unsigned(wnd->nTaskId);
    QCOMPARE(wnd->endTime, qint64(200));
    // A stop that is not the end moves on: it posts a stop, then a start for the second file,
    // whose start 200 becomes the begin time.
    QVERIFY(m_front->StopFilePlayback(id, false, -1, 0, false));
    QCOMPARE(wnd->beginTime, qint64(200));
    QCOMPARE(m_tap->Codes(), QStringLiteral("403 404 403"));
    // At the last file the same call posts only a stop, marked as the end, and frees the window.
    QVERIFY(m_front->StopFilePlayback(id, false, -1, 0, false));
    QCOMPARE(m_tap->Codes(), QStringLiteral("403 404 403 404"));
    QVERIFY(PlaybackStopMsg::From(m_tap->Posted().last()).end);
    QCOMPARE(wnd->nState, 0);
    // The task is removed from the shared store so later tests do not find it.
    CPlaybackStore::Instance()->RemoveFilePlayback(id);
}

QTEST_MAIN(TestPlaybackHandle)
#include "tst_playbackhandle.moc"
