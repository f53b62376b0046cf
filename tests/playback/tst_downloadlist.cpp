// The download queue of the playback window over the playback front (its
// posts tapped), on a manual clock: order and waiting, file names, rows,
// the states the front's replies and the transfer events give, late replies
// of tasks that no longer run, and the bound of the wait for a start.
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/datacenter/SystemConfig.h"
#include "core/language/InitLanguage.h"
#include "core/util/Utility.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "devicelayer/sessions/PlaybackSession.h"
#include "mainwindow/fronts/PlaybackHandle.h"
#include "playback/DownloadList.h"
#include "playback/PlayBackDlg.h"
#include "support/PlaybackTestSupport.h"
#include "support/DeviceTreeFixture.h"
#include "support/FrontTestSupport.h"
#include "support/ShippedCatalogue.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <thread>

namespace {

using playbacktest::Text;


uint32_t At(int y, int mo, int d, int h, int mi, int s)
{
    return uint32_t(QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch());
}

std::unique_ptr<DOWNLOAD_TASK_INFO> Task(int device, int channel, uint32_t start, bool picture = false)
{
    auto task = std::make_unique<DOWNLOAD_TASK_INFO>();
    task->byFile = 1;
    task->nTaskType = 2;
    task->nDeviceId = device;
    task->nChannel = channel;
    RECORD_FILE_INFO f = {};
    f.nDeviceId = device;
    f.byChannel = uint8_t(channel);
    f.byPicture = picture ? 1 : 0;
    f.tmStart = start;
    f.tmEnd = start + 1800;
    task->files.push_back(f);
    return task;
}

} // namespace

class TestDownloadList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refusedTasks();
    void firstEndsThenSecondStarts_data();
    void firstEndsThenSecondStarts();
    void offlineAndPlayedChannelsWait();
    void fileNames_data();
    void fileNames();
    void longPathFailsAtOnce();
    void foldersThatCannotBeWritten_data();
    void foldersThatCannotBeWritten();
    void progressTexts();
    void stopAndResume();
    void removingRowsMovesTheRunningRow();
    void startReplies_data();
    void startReplies();
    void sleepsWithNothingToDo();
    void transferErrorEvent();
    void failuresNameTheFilesFault_data();
    void failuresNameTheFilesFault();
    void lateReplyOfAStoppedTask_data();
    void lateReplyOfAStoppedTask();
    void startsThatAreNotAnswered_data();
    void startsThatAreNotAnswered();

private:
    // Advances the clock by one tick and runs it.
    void TickNow();
    int Starts() { return m_fixture.tap->Of(CMD_START_PLAYBACK).size(); }
    unsigned LastTransfer() { return PlaybackStartMsg::From(m_fixture.tap->Of(CMD_START_PLAYBACK).last()).taskId; }
    // The module's answer to the start of `transfer`, handed over the way
    // the message thread does; `result` 0 is a started transfer.
    void AnswerStart(unsigned transfer, int result);
    // A transfer error event of `transfer` with its reason, handed over the
    // same way.
    void TransferError(unsigned transfer, int reason = PLAYBACK_ERROR_UNKNOWN);
    // Stops of `transfer` posted so far.
    int StopsOf(unsigned transfer);
    // Rows whose task is in state running.
    int RunningRows();

    QTemporaryDir m_dir;
    std::unique_ptr<CAppContext> m_ctx;
    std::shared_ptr<CManualClock> m_clock;
    playbacktest::CFrontFixture m_fixture;
    CPlayBackDlg *m_dlg = nullptr;
    CDownloadList *m_list = nullptr;
};

void TestDownloadList::initTestCase()
{
    // The shipped catalogue (../Language/English.ini) gives the rows' texts,
    // so a failure's reason shows in the compared text.
    QVERIFY(testsupport::LoadShippedCatalogue(m_dir));
    QVERIFY(Text("Playback.Failed reason").contains(QLatin1String("%1")));
    m_ctx = std::make_unique<CAppContext>(QCoreApplication::applicationDirPath());
    m_clock = std::make_shared<CManualClock>(1000000);
    treetest::AddGroup(0, 0, "Root");
    treetest::AddDevice({51, 0, "Gate", 4, DEVICE_TYPE_DVR, 0, 0, 2, "10.5.0.51"});
    treetest::AddDevice({52, 0, "", 4, DEVICE_TYPE_DVR, 0, 0, 4, "10.5.0.52"});
    treetest::AddDevice({53, 0, "../x", 4, DEVICE_TYPE_DVR, 0, 0, 0, "10.5.0.53"});
    for (int id : {51, 52, 53})
        CDataCenter::GetInstance()->SetDeviceLoginHandle(id, 100 + id);
    CDataCenter::GetInstance()->GetConfig().storage.strRemoteRecordPath = m_dir.filePath(QStringLiteral("remote"));
    CDataCenter::GetInstance()->GetConfig().storage.nRecordType = 0;
}

void TestDownloadList::init()
{
    m_fixture.SetUp(m_ctx.get());
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get(), LOCAL_SEARCH_SERVICES(), m_clock);
    m_list = m_dlg->DownloadList();
    for (int id : {51, 52, 53})
        CDataCenter::GetInstance()->SetDeviceLoginHandle(id, 100 + id);
}

void TestDownloadList::cleanup()
{
    delete m_dlg;
    m_dlg = nullptr;
    m_fixture.TearDown();
}

void TestDownloadList::TickNow()
{
    m_clock->AdvanceMs(CDownloadList::kTickMs);
    m_list->Tick();
}

void TestDownloadList::AnswerStart(unsigned transfer, int result)
{
    QVERIFY(playbacktest::AnswerStart(m_dlg, *m_fixture.tap, transfer, result));
}

void TestDownloadList::TransferError(unsigned transfer, int reason)
{
    PlaybackEventMsg m;
    m.event = PLAYBACK_EVENT_ERROR;
    m.taskType = PLAYBACK_TASK_DOWNLOAD_FILE;
    m.taskId = transfer;
    m.reason = reason;
    QVERIFY(playbacktest::HandOverEvent(m_dlg, m));
}

int TestDownloadList::StopsOf(unsigned transfer)
{
    int stops = 0;
    for (const PROCESS_MSG &m : m_fixture.tap->Of(CMD_STOP_PLAYBACK))
        stops += PlaybackStopMsg::From(m).taskId == transfer ? 1 : 0;
    return stops;
}

int TestDownloadList::RunningRows()
{
    int running = 0;
    for (int row = 0; row < m_list->Count(); ++row) {
        const DOWNLOAD_TASK_INFO *task = m_list->Task(m_list->TaskIdAt(row));
        running += task && task->nState == DOWNLOAD_RUNNING ? 1 : 0;
    }
    return running;
}

void TestDownloadList::refusedTasks()
{
    const int before = m_list->Count();
    QVERIFY(!m_list->AddTask(Task(99, 0, At(2026, 3, 2, 8, 0, 0))));  // unknown device
    auto noFile = Task(51, 0, At(2026, 3, 2, 8, 0, 0));
    noFile->files.clear();
    QVERIFY(!m_list->AddTask(std::move(noFile)));
    auto otherType = Task(51, 0, At(2026, 3, 2, 8, 0, 0));
    otherType->nTaskType = 3;
    QVERIFY(!m_list->AddTask(std::move(otherType)));
    QCOMPARE(m_list->Count(), before);
}

void TestDownloadList::firstEndsThenSecondStarts_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("done") << "done";
    QTest::newRow("stopped") << "stopped";
    QTest::newRow("failed") << "failed";
    QTest::newRow("removed") << "removed";
}

void TestDownloadList::firstEndsThenSecondStarts()
{
    QFETCH(QString, end);
    QVERIFY(m_list->AddTask(Task(51, 0, At(2026, 3, 2, 8, 0, 0))));
    QVERIFY(m_list->AddTask(Task(51, 1, At(2026, 3, 2, 9, 0, 0))));
    const int first = m_list->TaskIdAt(0);
    QCOMPARE(m_list->TaskIdAt(1), first + 1);
    TickNow();
    QCOMPARE(Starts(), 1);
    QCOMPARE(m_list->RunningRow(), 0);
    const unsigned transfer = LastTransfer();
    TickNow();
    QCOMPARE(Starts(), 1);  // one at a time

    CDownloadListItem *row = m_list->Row(0);
    if (end == QLatin1String("done")) {
        m_list->slot_DownLoadPose(transfer, PLAYBACK_POSITION_FINISHED);
        QCOMPARE(m_list->Task(first)->nState, int(DOWNLOAD_DONE));
    } else if (end == QLatin1String("stopped")) {
        row->StopButton()->click();
        QCOMPARE(m_list->Task(first)->nState, int(DOWNLOAD_STOPPED));
    } else if (end == QLatin1String("failed")) {
        m_list->FlushStatus(transfer, DOWNLOAD_FAILED, QString());
        QCOMPARE(row->StatusText(), Text("Playback.Failed"));
    } else {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row->DeleteButton(), &press);
        QTRY_COMPARE(m_list->Count(), 1);
        QVERIFY(!m_list->Task(first));
    }
    const int stops = m_fixture.tap->Of(CMD_STOP_PLAYBACK).size();
    QCOMPARE(stops, end == QLatin1String("failed") ? 0 : 1);
    TickNow();
    QCOMPARE(Starts(), 2);
    QCOMPARE(PlaybackStartMsg::From(m_fixture.tap->Of(CMD_START_PLAYBACK).last()).taskType, int(PLAYBACK_TASK_DOWNLOAD_FILE));
    // Ids keep rising across removals.
    QVERIFY(m_list->AddTask(Task(51, 2, At(2026, 3, 2, 10, 0, 0))));
    QCOMPARE(m_list->TaskIdAt(m_list->Count() - 1), first + 2);
}

void TestDownloadList::offlineAndPlayedChannelsWait()
{
    // Row 0: a device that is not logged in; row 1: a channel that window 0
    // plays as a file from the PC and window 1 from the device; row 2 starts.
    // Each waiting row says what it waits for.
    CDataCenter::GetInstance()->SetDeviceLoginHandle(52, 0);
    QVERIFY(m_list->AddTask(Task(52, 0, At(2026, 3, 2, 8, 0, 0))));
    QVERIFY(m_list->AddTask(Task(51, 3, At(2026, 3, 2, 8, 0, 0))));
    QVERIFY(m_list->AddTask(Task(51, 0, At(2026, 3, 2, 9, 0, 0))));
    auto play = [this](int window, int state) {
        CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(window);
        wnd->nState = state;
        wnd->nDeviceId = 51;
        wnd->nChannel = 3;
        return wnd;
    };
    play(0, 3);
    CPlayWndInfo *fromDevice = play(1, 2);
    TickNow();
    QCOMPARE(m_list->RunningRow(), 2);
    QCOMPARE(m_list->Row(0)->StatusText(), Text("Playback.Waiting offline"));
    QCOMPARE(m_list->Row(1)->StatusText(), Text("Playback.Waiting played").arg(2));
    m_list->slot_DownLoadPose(LastTransfer(), PLAYBACK_POSITION_FINISHED);
    TickNow();
    QCOMPARE(Starts(), 1);  // both still wait
    CDataCenter::GetInstance()->SetDeviceLoginHandle(52, 152);
    TickNow();
    QCOMPARE(m_list->RunningRow(), 0);
    fromDevice->Reset();
    TickNow();  // a transfer runs: the row waits for it alone now
    QCOMPARE(m_list->Row(1)->StatusText(), Text("Playback.Waiting"));
    m_list->slot_DownLoadPose(LastTransfer(), PLAYBACK_POSITION_FINISHED);
    TickNow();  // the file played from the PC holds nothing up
    QCOMPARE(m_list->RunningRow(), 1);
    m_ctx->GetPlaybackWindow(0)->Reset();
}

void TestDownloadList::fileNames_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("recordType");
    QTest::addColumn<QString>("expected");
    QTest::newRow("picture of vendor 4") << 4 << "Gate" << true << 0 << "04_Gate_1_20150307_080509.jpg";
    QTest::newRow("vendor 4 stays h264") << 4 << "Gate" << false << 1 << "04_Gate_1_20150307_080509.h264";
    QTest::newRow("AVI off") << 2 << "Gate" << false << 0 << "02_Gate_1_20150307_080509.h264";
    QTest::newRow("AVI on") << 2 << "Gate" << false << 1 << "02_Gate_1_20150307_080509.avi";
    QTest::newRow("a name with a path") << 0 << "../x" << false << 0 << "00____x_1_20150307_080509.h264";
}

void TestDownloadList::fileNames()
{
    QFETCH(int, vendor);
    QFETCH(QString, name);
    QFETCH(bool, picture);
    QFETCH(int, recordType);
    QFETCH(QString, expected);
    const auto task = Task(51, 0, At(2015, 3, 7, 8, 5, 9), picture);
    QCOMPARE(CDownloadList::FileName(*task, vendor, name, recordType), expected);
}

void TestDownloadList::longPathFailsAtOnce()
{
    // A nameless device is named by its address; the file lands in the
    // remote record folder.
    QVERIFY(m_list->AddTask(Task(52, 0, At(2015, 3, 7, 8, 5, 9))));
    QCOMPARE(m_list->Row(0)->Camera(), QStringLiteral("10.5.0.52:1"));
    QCOMPARE(m_list->Row(0)->StartTime(), QStringLiteral("2015.03.07 08:05:09"));
    QCOMPARE(m_list->Row(0)->EndTime(), QStringLiteral("2015.03.07 08:35:09"));
    TickNow();
    QCOMPARE(m_list->LastPath(),
             m_dir.filePath(QStringLiteral("remote/04_10.5.0.52_1_20150307_080509.h264")));
    QCOMPARE(PlaybackStartMsg::From(m_fixture.tap->Of(CMD_START_PLAYBACK).last()).downloadPath, m_list->LastPath());
    m_list->FlushStatus(LastTransfer(), DOWNLOAD_FAILED, QString());

    QString &folder = CDataCenter::GetInstance()->GetConfig().storage.strRemoteRecordPath;
    const QString kept = folder;
    folder = m_dir.filePath(QString(260, QLatin1Char('d')));
    QVERIFY(m_list->AddTask(Task(51, 0, At(2015, 3, 7, 8, 5, 9))));
    TickNow();
    folder = kept;
    QCOMPARE(Starts(), 1);
    QCOMPARE(m_list->Task(m_list->TaskIdAt(1))->nState, int(DOWNLOAD_FAILED));
    QCOMPARE(m_list->Row(1)->StatusText(),
             Text("Playback.Failed reason").arg(Text("Playback.Download path too long").arg(CDownloadList::kMaxPathBytes)));
    QVERIFY(!m_list->IsBusy());
}

void TestDownloadList::foldersThatCannotBeWritten_data()
{
    // A folder under a file cannot be made, whoever runs the test.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("none set") << QString() << Text("Playback.Download no folder");
    QTest::newRow("blanks") << QStringLiteral("  ") << Text("Playback.Download no folder");
    const QString file = m_dir.filePath(QStringLiteral("a-file"));
    const QString under = file + QStringLiteral("/remote");
    QTest::newRow("a file") << file << Text("Tip.Folder not writable").arg(file, QStringLiteral("Not a directory"));
    QTest::newRow("under a file") << under << Text("Tip.Folder not writable").arg(under, QStringLiteral("Not a directory"));
}

void TestDownloadList::foldersThatCannotBeWritten()
{
    // Each fails its task at once with the reason on its row, nothing is
    // sent, and the task behind it starts at the same tick once the folder
    // is one the client can write.
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    QFile file(m_dir.filePath(QStringLiteral("a-file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QString &setting = CDataCenter::GetInstance()->GetConfig().storage.strRemoteRecordPath;
    const QString kept = setting;
    setting = folder;
    QVERIFY(m_list->AddTask(Task(51, 0, At(2026, 3, 2, 8, 0, 0))));
    TickNow();
    setting = kept;
    QCOMPARE(Starts(), 0);
    QCOMPARE(m_list->Task(m_list->TaskIdAt(0))->nState, int(DOWNLOAD_FAILED));
    QCOMPARE(m_list->Row(0)->StatusText(), Text("Playback.Failed reason").arg(reason));
    QVERIFY(!m_list->IsBusy());
    QVERIFY(m_list->AddTask(Task(51, 1, At(2026, 3, 2, 9, 0, 0))));
    TickNow();
    QCOMPARE(Starts(), 1);
    QCOMPARE(m_list->RunningRow(), 1);
}

void TestDownloadList::progressTexts()
{
    QVERIFY(m_list->AddTask(Task(51, 0, At(2026, 3, 2, 8, 0, 0))));
    TickNow();
    CDownloadListItem *row = m_list->Row(0);
    QCOMPARE(row->StatusText(), Text("Playback.Waiting"));  // a start leaves the text
    std::thread([this] { m_list->EmitDownloadPos(LastTransfer(), 555); }).join();
    QTRY_COMPARE(row->StatusText(), QStringLiteral("55.5%"));
    QCOMPARE(row->Progress(), 555);
    m_list->slot_DownLoadPose(LastTransfer() + 1, 700);  // another transfer
    QCOMPARE(row->Progress(), 555);
    m_list->slot_DownLoadPose(LastTransfer(), PLAYBACK_POSITION_FINISHED);
    QCOMPARE(row->StatusText(), QStringLiteral("100%"));
    QCOMPARE(row->Progress(), 1000);
    QVERIFY(!row->StopButton()->isEnabled());
    QVERIFY(!m_list->IsBusy());
}

void TestDownloadList::stopAndResume()
{
    QVERIFY(m_list->AddTask(Task(51, 0, At(2026, 3, 2, 8, 0, 0))));
    TickNow();
    const unsigned first = LastTransfer();
    const QString path = m_list->LastPath();
    CDownloadListItem *row = m_list->Row(0);
    m_list->slot_DownLoadPose(first, 400);
    QVERIFY(row->StopButton()->isEnabled());
    row->StopButton()->click();
    QCOMPARE(PlaybackStopMsg::From(m_fixture.tap->Of(CMD_STOP_PLAYBACK).last()).taskId, first);
    QVERIFY(!m_list->IsBusy());
    QCOMPARE(row->StatusText(), QStringLiteral("40%"));  // a stop leaves the text
    row->StopButton()->click();  // resume: waiting again, from the beginning
    QCOMPARE(m_list->Task(m_list->TaskIdAt(0))->nState, int(DOWNLOAD_WAITING));
    QCOMPARE(row->StatusText(), Text("Playback.Waiting"));
    QCOMPARE(row->Progress(), 0);
    TickNow();
    QCOMPARE(Starts(), 2);
    QVERIFY(LastTransfer() != first);
    QCOMPARE(m_list->LastPath(), path);
}

void TestDownloadList::removingRowsMovesTheRunningRow()
{
    CDataCenter::GetInstance()->SetDeviceLoginHandle(52, 0);
    QVERIFY(m_list->AddTask(Task(52, 0, At(2026, 3, 2, 8, 0, 0))));
    QVERIFY(m_list->AddTask(Task(52, 1, At(2026, 3, 2, 8, 0, 0))));
    QVERIFY(m_list->AddTask(Task(51, 0, At(2026, 3, 2, 9, 0, 0))));
    TickNow();
    QCOMPARE(m_list->RunningRow(), 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->Row(0)->DeleteButton(), &press);
    QTRY_COMPARE(m_list->Count(), 2);
    QCOMPARE(m_list->RunningRow(), 1);
    QVERIFY(m_list->IsBusy());
    QApplication::sendEvent(m_list->Row(1)->DeleteButton(), &press);
    QTRY_COMPARE(m_list->Count(), 1);
    QCOMPARE(m_list->RunningRow(), -1);
    QVERIFY(!m_list->IsBusy());
}

void TestDownloadList::startReplies_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reason");
    QTest::newRow("started") << 0 << QString();
    QTest::newRow("channel busy") << -10 << "Tip.The channel is opened!";
    QTest::newRow("start refused") << -1 << "Tip.The device refused the download!";
    QTest::newRow("file not opened") << -9 << "Tip.Open file failed!";
    QTest::newRow("device gone") << -7 << "Tip.The device is removed!";
}

void TestDownloadList::startReplies()
{
    // A start that fails ends its task with the reason on its row, and the
    // task queued behind it starts at the next tick.
    QFETCH(int, result);
    QFETCH(QString, reason);
    QVERIFY(m_list->AddTask(Task(51, 0, At(2026, 3, 2, 8, 0, 0))));
    QVERIFY(m_list->AddTask(Task(51, 1, At(2026, 3, 2, 9, 0, 0))));
    TickNow();
    const PROCESS_MSG request = m_fixture.tap->Of(CMD_START_PLAYBACK).last();
    PROCESS_MSG reply = request;
    reply.nKind = MSG_RESPONSE;
    reply.nResult = result;
    std::thread([this, request, reply] { m_dlg->HandlePlaybackResponse(request, reply); }).join();
    QVERIFY(playbacktest::Drain(m_dlg));
    const int id = m_list->TaskIdAt(0);
    QCOMPARE(m_list->Task(id)->nState, int(result == 0 ? DOWNLOAD_RUNNING : DOWNLOAD_FAILED));
    if (result != 0)
        QCOMPARE(m_list->Row(0)->StatusText(), Text("Playback.Failed reason").arg(Text(reason.toLatin1().constData())));
    TickNow();
    QCOMPARE(Starts(), result == 0 ? 1 : 2);
    QCOMPARE(m_list->RunningRow(), result == 0 ? 0 : 1);
    TickNow();
    QCOMPARE(Starts(), result == 0 ? 1 : 2);  // the failed task is never tried again
}

void TestDownloadList::sleepsWithNothingToDo()
{
    // No timer while nothing waits or runs: not at start, not after the
    // last task has ended, been stopped or removed; a task queued or resumed
    // wakes the tick, which then starts it by the list's clock.
    auto timers = [this] { return QAbstractEventDispatcher::instance()->registeredTimers(m_list).size(); };
    QVERIFY(!m_list->IsTicking());
    QCOMPARE(timers(), 0);
    QVERIFY(m_list->AddTask(Task(51, 0, At(2026, 3, 2, 8, 0, 0))));
    QVERIFY(m_list->IsTicking());
    m_clock->AdvanceMs(CDownloadList::kTickMs);
    QTRY_COMPARE(Starts(), 1);
    QVERIFY(m_list->IsTicking());  // running
    CDownloadListItem *row = m_list->Row(0);
    row->StopButton()->click();
    QVERIFY(!m_list->IsTicking());
    QCOMPARE(timers(), 0);
    row->StopButton()->click();  // resumed: waiting again
    QVERIFY(m_list->IsTicking());
    TickNow();
    QCOMPARE(Starts(), 2);
    m_list->slot_DownLoadPose(LastTransfer(), PLAYBACK_POSITION_FINISHED);
    QVERIFY(!m_list->IsTicking());
    QVERIFY(m_list->AddTask(Task(51, 1, At(2026, 3, 2, 9, 0, 0))));
    QVERIFY(m_list->IsTicking());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->Row(1)->DeleteButton(), &press);
    QTRY_COMPARE(m_list->Count(), 1);
    QVERIFY(!m_list->IsTicking());
    QCOMPARE(timers(), 0);
}

void TestDownloadList::transferErrorEvent()
{
    QVERIFY(m_list->AddTask(Task(51, 0, At(2026, 3, 2, 8, 0, 0))));
    TickNow();
    const unsigned transfer = LastTransfer();
    PlaybackEventMsg m;
    m.event = PLAYBACK_EVENT_ERROR;
    m.taskType = PLAYBACK_TASK_DOWNLOAD_FILE;
    m.taskId = transfer;
    PROCESS_MSG msg;
    m.To(msg);
    std::thread([this, msg] { m_dlg->HandlePlaybackNotify(msg); }).join();
    QTRY_COMPARE(m_list->Task(m_list->TaskIdAt(0))->nState, int(DOWNLOAD_FAILED));
    QCOMPARE(PlaybackStopMsg::From(m_fixture.tap->Of(CMD_STOP_PLAYBACK).last()).taskId, transfer);
    QVERIFY(!m_list->IsBusy());
}

void TestDownloadList::failuresNameTheFilesFault_data()
{
    // How the transfer fails after the folder passed the check at the start,
    // what has happened to the file's side meanwhile, and the row's reason.
    QTest::addColumn<bool>("atStart");  // the start's reply, else a transfer error event
    QTest::addColumn<QString>("fault"); // "folder", "disk", "name", the error's reason ("no data", "stalled") or none
    QTest::addColumn<QString>("reason");
    const QString folder = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("remote")));
    const QString notWritable = Text("Tip.Folder not writable").arg(folder, QStringLiteral("Not a directory"));
    const QString full = Text("Tip.There is no enough disk space!");
    QTest::newRow("start, folder gone") << true << "folder" << notWritable;
    QTest::newRow("start, disk full") << true << "disk" << full;
    QTest::newRow("start, device refuses") << true << "" << Text("Tip.The device refused the download!");
    QTest::newRow("transfer, folder gone") << false << "folder" << notWritable;
    QTest::newRow("transfer, disk full") << false << "disk" << full;
    QTest::newRow("transfer, name taken by a folder") << false << "name" << Text("Tip.Open file failed!");
    QTest::newRow("transfer, data stops") << false << "stalled"
                                          << Text("Playback.Download stalled").arg(CPlaybackSession::kDownloadTimeoutSecs);
    QTest::newRow("transfer, no data at all") << false << "no data"
                                              << Text("Playback.Download no data").arg(CPlaybackSession::kDefaultFirstDataWaitSecs);
    QTest::newRow("transfer fails, no reason given") << false << "" << Text("Tip.Playback or download error!");
}

void TestDownloadList::failuresNameTheFilesFault()
{
    QFETCH(bool, atStart);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    const QString folder = m_dir.filePath(QStringLiteral("remote"));
    struct Restore {
        QString folder;
        QString taken;
        ~Restore()
        {
            SetDiskSpaceSource({});
            if (QFileInfo(folder).isFile())
                QFile::remove(folder);
            if (!taken.isEmpty())
                QDir(taken).removeRecursively();
        }
    } restore{folder, QString()};

    QVERIFY(m_list->AddTask(Task(51, 0, At(2026, 3, 2, 8, 0, 0))));
    TickNow();
    QCOMPARE(Starts(), 1);  // the folder passed the check
    const unsigned transfer = LastTransfer();
    if (atStart == false)
        AnswerStart(transfer, 0);
    // After the check: the folder is replaced by a file (no one, not even
    // root, makes files in it), its disk fills up, or a folder takes the
    // file's name (the finished file cannot be put there).
    if (fault == QLatin1String("name")) {
        restore.taken = m_list->LastPath();
        QVERIFY(!restore.taken.isEmpty());
        QVERIFY(QDir().mkpath(restore.taken));
    } else if (fault == QLatin1String("folder")) {
        QVERIFY(QDir(folder).removeRecursively());
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (fault == QLatin1String("disk")) {
        playbacktest::FillEveryDisk();
    }
    if (atStart)
        AnswerStart(transfer, -1);
    else
        TransferError(transfer, fault == QLatin1String("no data")   ? PLAYBACK_ERROR_NO_DATA
                                : fault == QLatin1String("stalled") ? PLAYBACK_ERROR_STALLED
                                                                    : PLAYBACK_ERROR_UNKNOWN);
    QCOMPARE(m_list->Task(m_list->TaskIdAt(0))->nState, int(DOWNLOAD_FAILED));
    QCOMPARE(m_list->Row(0)->StatusText(), Text("Playback.Failed reason").arg(reason));
    QVERIFY(!m_list->IsBusy());
}

void TestDownloadList::lateReplyOfAStoppedTask_data()
{
    // A is stopped before its start is answered and B starts; then the
    // answers come in these orders ("A-10": A's start refused with -10,
    // "B0": B's started, "Aerr": a transfer error event of A).
    QTest::addColumn<QStringList>("replies");
    QTest::newRow("A refused, then B started") << QStringList{"A-10", "B0"};
    QTest::newRow("B started, then A refused") << QStringList{"B0", "A-1"};
    QTest::newRow("A started late, then B") << QStringList{"A0", "B0"};
    QTest::newRow("B started, then A late") << QStringList{"B0", "A0"};
    QTest::newRow("A's error, then B started") << QStringList{"Aerr", "B0"};
    QTest::newRow("B started, A refused, A's error") << QStringList{"B0", "A-9", "Aerr"};
}

void TestDownloadList::lateReplyOfAStoppedTask()
{
    // Only the running transfer's replies move the queue: B keeps running
    // alone whatever A's late answer says, A stays stopped, B's end sends
    // B's stop, and C starts only after it.
    QFETCH(QStringList, replies);
    for (int channel : {0, 1, 2})
        QVERIFY(m_list->AddTask(Task(51, channel, At(2026, 3, 2, 8 + channel, 0, 0))));
    const int a = m_list->TaskIdAt(0), b = m_list->TaskIdAt(1), c = m_list->TaskIdAt(2);
    TickNow();
    const unsigned transferA = LastTransfer();
    m_list->Row(0)->StopButton()->click();
    QCOMPARE(StopsOf(transferA), 1);
    TickNow();
    QCOMPARE(Starts(), 2);
    const unsigned transferB = LastTransfer();
    QCOMPARE(m_list->RunningRow(), 1);

    for (const QString &reply : replies) {
        const unsigned transfer = reply.startsWith(QLatin1Char('A')) ? transferA : transferB;
        if (reply.endsWith(QLatin1String("err")))
            TransferError(transfer);
        else
            AnswerStart(transfer, reply.mid(1).toInt());
        QVERIFY2(m_list->IsBusy() && m_list->RunningRow() == 1 && RunningRows() == 1, qPrintable(reply));
        QCOMPARE(m_list->Task(a)->nState, int(DOWNLOAD_STOPPED));
        TickNow();
        QCOMPARE(Starts(), 2);  // nothing starts beside B
    }
    QCOMPARE(m_list->Task(b)->nState, int(DOWNLOAD_RUNNING));
    QVERIFY(m_list->StartAnswered());
    m_list->slot_DownLoadPose(transferB, 500);
    QCOMPARE(m_list->Row(1)->Progress(), 500);
    m_list->slot_DownLoadPose(transferA, 900);  // a late position of A
    QCOMPARE(m_list->Row(0)->Progress(), 0);
    m_list->slot_DownLoadPose(transferB, PLAYBACK_POSITION_FINISHED);
    QCOMPARE(m_list->Task(b)->nState, int(DOWNLOAD_DONE));
    QCOMPARE(StopsOf(transferB), 1);
    QVERIFY(!m_list->IsBusy());
    TickNow();
    QCOMPARE(Starts(), 3);
    QCOMPARE(m_list->RunningRow(), 2);
    QCOMPARE(m_list->Task(c)->nState, int(DOWNLOAD_RUNNING));
    QCOMPARE(RunningRows(), 1);
    QCOMPARE(m_list->Task(a)->nState, int(DOWNLOAD_STOPPED));
}

void TestDownloadList::startsThatAreNotAnswered_data()
{
    // "silent": the module never answers; "late": it answers after the
    // bound; "in time": just before it; "dropped": the post fails.
    QTest::addColumn<QString>("kind");
    QTest::newRow("silent") << "silent";
    QTest::newRow("answered late") << "late";
    QTest::newRow("answered in time") << "in time";
    QTest::newRow("progress in time") << "progress";
    QTest::newRow("post dropped") << "dropped";
}

void TestDownloadList::startsThatAreNotAnswered()
{
    // The bound of the wait for a start's answer comes from the shared
    // Config.ini (3 s here) and is kept by the list's clock.
    QFETCH(QString, kind);
    QTemporaryDir global;
    CDataCenter *dc = CDataCenter::GetInstance();
    const QString keptDir = dc->GetGlobalConfigDir();
    dc->SetGlobalConfigDir(global.path());
    QVERIFY(WriteConfigValues(global.path(), {{QString::fromLatin1(CDownloadList::kStartWaitSetting), 3}}));
    struct Restore {
        CDataCenter *dc;
        QString dir;
        ~Restore() { dc->SetGlobalConfigDir(dir); }
    } restore{dc, keptDir};

    QVERIFY(m_list->AddTask(Task(51, 0, At(2026, 3, 2, 8, 0, 0))));
    const int a = m_list->TaskIdAt(0);
    if (kind == QLatin1String("dropped"))
        m_fixture.tap->dropCommand = CMD_START_PLAYBACK;
    TickNow();
    QVERIFY(m_list->AddTask(Task(51, 1, At(2026, 3, 2, 9, 0, 0))));
    const int b = m_list->TaskIdAt(1);
    if (kind == QLatin1String("dropped")) {
        // Failed at once with its reason; nothing of it is left waiting.
        m_fixture.tap->dropCommand = 0;
        QCOMPARE(Starts(), 0);
        QCOMPARE(m_list->Task(a)->nState, int(DOWNLOAD_FAILED));
        QCOMPARE(m_list->Row(0)->StatusText(),
                 Text("Playback.Failed reason").arg(Text("Playback.Download not sent")));
        Series_Play_Info_t stored;
        QVERIFY(CPlaybackStore::Instance()->FindFilePlayback(unsigned(m_list->Task(a)->nTransferId), &stored) != 0);
        QVERIFY(!m_list->IsBusy());
        TickNow();
        QCOMPARE(Starts(), 1);
        QCOMPARE(m_list->Task(b)->nState, int(DOWNLOAD_RUNNING));
        return;
    }
    const unsigned transferA = LastTransfer();
    TickNow();
    if (kind == QLatin1String("in time"))
        AnswerStart(transferA, 0);
    else if (kind == QLatin1String("progress"))
        m_list->slot_DownLoadPose(transferA, 100);
    TickNow();  // 2 s after the start: not yet
    QCOMPARE(m_list->Task(a)->nState, int(DOWNLOAD_RUNNING));
    QCOMPARE(StopsOf(transferA), 0);
    TickNow();  // 3 s: the bound
    TickNow();
    if (kind == QLatin1String("in time") || kind == QLatin1String("progress")) {
        // An answered start is not bounded any more.
        QCOMPARE(m_list->Task(a)->nState, int(DOWNLOAD_RUNNING));
        QCOMPARE(Starts(), 1);
        QCOMPARE(StopsOf(transferA), 0);
        return;
    }
    QCOMPARE(m_list->Task(a)->nState, int(DOWNLOAD_FAILED));
    QCOMPARE(m_list->Row(0)->StatusText(), Text("Playback.Failed reason").arg(Text("Playback.Download no answer").arg(3)));
    QCOMPARE(StopsOf(transferA), 1);  // what starts after all ends at once
    QCOMPARE(Starts(), 2);            // the next task started at the bound's tick
    const unsigned transferB = LastTransfer();
    QCOMPARE(m_list->RunningRow(), 1);
    if (kind == QLatin1String("late")) {
        AnswerStart(transferA, 0);
        QCOMPARE(m_list->Task(a)->nState, int(DOWNLOAD_FAILED));
        QVERIFY(m_list->IsBusy() && m_list->RunningRow() == 1 && RunningRows() == 1);
    }
    AnswerStart(transferB, 0);
    for (int i = 0; i < 5; ++i)
        TickNow();
    QCOMPARE(m_list->Task(b)->nState, int(DOWNLOAD_RUNNING));
}

QTEST_MAIN(TestDownloadList)
#include "tst_downloadlist.moc"
