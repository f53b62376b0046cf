// The playback window in the whole client, on the default data in a
// temporary tree laid out as an installation (support/ClientTree.h): this
// executable links itself into the tree and runs there as a child that calls
// RunClient. Once the devices are logged in, the child opens the Playback
// tab, searches a day of the front recorder's channel 1, plays a found file
// in pane 0 from the result list (the pane's frame numbers are the recorded seconds), pauses,
// resumes, plays faster, seeks and stops it with the pane's own buttons,
// downloads two files through the queue, then a file whose start the
// recorder refuses ahead of one that completes, one whose file's name a
// folder takes while it runs, then a file of a channel
// that one pane plays from the PC and another from the recorder, and a span
// by time outside the queue; stops a download before its start is answered
// (late, refused) while the next one runs, and gives up a start the
// recorder answers only after the bound; plays by time from the time bar (one channel,
// then three in multiplay), takes a snapshot and a clip, searches two
// channels again while the recorder holds the first search's reply back,
// opens a device picture, and closes the client; it ends with the number of
// failed checks.
#include "app/ClientMain.h"
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "devicelayer/sdk/SDKManager.h"
#include "devicelayer/sessions/PlaybackSession.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/PlaybackHandle.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "platform/standins/netsdk_sim/SimRecordingControl.h"
#include "core/datacenter/SystemConfig.h"
#include "playback/DevRecordSearchWidget.h"
#include "playback/DownloadList.h"
#include "playback/PlayBackDlg.h"
#include "playback/RecordSearchTree.h"
#include "playback/SearchResultFrame.h"
#include "support/ClientDrive.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "uikit/Buttons.h"
#include "uikit/ToolBox.h"
#include "uikit/TipsDlg.h"

#include <QApplication>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QCheckBox>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidgetItem>

#include <cstdio>
#include <memory>

namespace {

const char kChildSwitch[] = "--playback-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
const int kFrontDvr = 3;
const char kFrontDvrTag[] = "DVR1";

constexpr auto Check = &clienttree::Check;

bool AllLoggedIn()
{
    int devices = 0, loggedIn = 0;
    CDataCenter *dc = CDataCenter::GetInstance();
    for (DeviceInfoRef device = dc->GetFirstDevice(); device; device = dc->GetNextDevice()) {
        ++devices;
        loggedIn += device.Copy().lLoginHandle != 0 ? 1 : 0;
    }
    return devices > 0 && devices == loggedIn;
}

// The codes the client posts, in order, and the tasks of its stops.
struct Posted {
    QMutex mutex;
    QList<int> codes;
    QList<unsigned> stops;
    int Count(int code)
    {
        QMutexLocker l(&mutex);
        return codes.count(code);
    }
    int StopsOf(unsigned task)
    {
        QMutexLocker l(&mutex);
        return stops.count(task);
    }
};

// A test control of the network stand-in the client loaded for vendor 0.
template <typename Fn>
Fn NetSdkExport(const char *name)
{
    CSDKManager *manager = CSDKManager::Instance();
    LibraryHandle lib = LoadLibraryInFolder(manager->SdkDir() + QLatin1Char('/')
                                                + QString::fromUtf8(manager->NetCatalogue()[0].path),
                                            QString());
    return lib ? reinterpret_cast<Fn>(LookupExport(lib, name)) : nullptr;
}

// The pictures the playback sessions opened with the desktop's viewer.
QMutex g_openedMutex;
QStringList g_opened;
QStringList OpenedPictures()
{
    QMutexLocker l(&g_openedMutex);
    return g_opened;
}

bool Click(CVideoWnd *grid, int pane, Btn_type_EX button)
{
    QToolButton *b = grid->PaneButton(pane, button);
    // The pane's buttons come on once the window reports its video.
    if (!b || !livetest::WaitUntil([b] { return b->isEnabled(); }, 5000))
        return false;
    b->click();
    return true;
}

// The rows of the result list, in order.
QList<RECORD_FILE_INFO> Rows(CSearchResultFrame *results)
{
    QList<RECORD_FILE_INFO> rows;
    RECORD_FILE_INFO f;
    for (int row = 0; row < results->Table()->rowCount(); ++row)
        if (results->RowFile(row, &f))
            rows.append(f);
    return rows;
}

// Whether a file holds exactly the recorded bytes of [from, to) of the
// recorder's channel.
bool HoldsRecording(const QString &path, int loginHandle, int channel, uint32_t from, uint32_t to)
{
    auto read = NetSdkExport<PFN_SimNet_ReadRecording>("SimNet_ReadRecording");
    const long long size = read ? read(loginHandle, channel, from, to, nullptr, 0) : -1;
    if (size <= 0)
        return false;
    QByteArray expected(int(size), 0);
    QFile file(path);
    return read(loginHandle, channel, from, to, expected.data(), expected.size()) == size
           && file.open(QIODevice::ReadOnly) && file.readAll() == expected;
}

// Queues one result row for download, the way the operator does.
void QueueRow(CSearchResultFrame *results, int row)
{
    for (int r = 0; r < results->Table()->rowCount(); ++r)
        results->Table()->item(r, 0)->setCheckState(r == row ? Qt::Checked : Qt::Unchecked);
    results->DownloadButton()->click();
}

QString CatalogueString(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
}

// The queue's answers to what cannot start: a start the recorder refuses
// fails its task with the reason and the next one completes; a download of a
// channel that pane 1 plays from the PC and pane 2 from the recorder waits,
// says so on its row and starts once pane 2 closes. Then a span downloaded
// by time, outside the queue, lands in its file.
void QueueAnswers(CPlayBackDlg *dlg, CDownloadList *downloads, const DEVICE_INFO &dvr, const QDir &folder,
                  const STORAGE_CONFIG &storage)
{
    CSearchResultFrame *results = dlg->ResultFrame();
    const QList<RECORD_FILE_INFO> rows = Rows(results);
    Check(rows.size() >= 5, QStringLiteral("the day has five files or more (%1)").arg(rows.size()));
    if (rows.size() < 5)
        return;
    auto path = [&](int row) {
        const DOWNLOAD_TASK_INFO *task = downloads->Task(downloads->TaskIdAt(row));
        return task ? folder.filePath(CDownloadList::FileName(*task, dvr.nDevFac, QStringLiteral("Front DVR"),
                                                              storage.nRecordType))
                    : QString();
    };
    auto state = [&](int row) {
        const DOWNLOAD_TASK_INFO *task = downloads->Task(downloads->TaskIdAt(row));
        return task ? task->nState : -1;
    };
    auto failNext = NetSdkExport<PFN_SimNet_FailNextCall>("SimNet_FailNextCall");
    const int refused = downloads->Count();
    Check(failNext && failNext("Wbor_DownLoadByRecordFile", -1) == 0,
          QStringLiteral("the recorder will refuse the next download"));
    QueueRow(results, 2);
    QueueRow(results, 3);
    Check(livetest::WaitUntil([&] { return state(refused) == DOWNLOAD_FAILED && state(refused + 1) == DOWNLOAD_DONE; },
                              60000),
          QStringLiteral("a start the recorder refuses fails its task, and the task behind it completes"));
    const QString failed =
        CatalogueString("Playback.Failed reason").arg(CatalogueString("Tip.The device refused the download!"));
    Check(downloads->Row(refused) && downloads->Row(refused)->StatusText() == failed,
          QStringLiteral("the failed row says why (%1)")
              .arg(downloads->Row(refused) ? downloads->Row(refused)->StatusText() : QString()));
    Check(livetest::WaitUntil([&] { return QFile::exists(path(refused + 1)); })
              && HoldsRecording(path(refused + 1), dvr.lLoginHandle, 1, rows[3].tmStart, rows[3].tmEnd),
          QStringLiteral("the task behind the refused one writes its file"));

    // A folder that passed the check at the start but is gone (a file in its
    // place) when the recorder makes the file: the row names the folder.
    auto latency = NetSdkExport<PFN_SimNet_SetLatency>("SimNet_SetLatency");
    auto counter = NetSdkExport<PFN_SimNet_GetCounter>("SimNet_GetCounter");
    Check(latency && counter, QStringLiteral("the recorder's latency and counters can be set and read"));
    if (!latency || !counter)
        return;
    const char kStart[] = "Wbor_DownLoadByRecordFile";
    const QString folderPath = QFileInfo(folder.filePath(QStringLiteral("x"))).absolutePath();
    const QString keptPath = folderPath + QStringLiteral(".kept");
    const int gone = downloads->Count();
    const long long calls = counter(kStart);
    latency(kStart, 5000);
    QueueRow(results, 2);
    const bool waits =
        livetest::WaitUntil([&] { return counter(kStart) == calls + 1; }) && state(gone) == DOWNLOAD_RUNNING;
    QFile inPlace(folderPath);
    const bool replaced = waits && QDir().rename(folderPath, keptPath) && inPlace.open(QIODevice::WriteOnly);
    inPlace.close();
    latency(kStart, 0);
    Check(replaced, QStringLiteral("the start waits in the recorder while the folder is replaced by a file"));
    const QString notWritable = CatalogueString("Playback.Failed reason")
                                    .arg(CatalogueString("Tip.Folder not writable")
                                             .arg(QDir::toNativeSeparators(folderPath), QStringLiteral("Not a directory")));
    Check(livetest::WaitUntil([&] { return state(gone) == DOWNLOAD_FAILED; }, 60000)
              && downloads->Row(gone)->StatusText() == notWritable,
          QStringLiteral("the failed row names the folder (%1)")
              .arg(downloads->Row(gone) ? downloads->Row(gone)->StatusText() : QString()));
    Check(QFile::remove(folderPath) && QDir().rename(keptPath, folderPath), QStringLiteral("the folder is back"));

    // A download whose file's name a folder takes while it runs: when the
    // recorder has sent it all, the row says the file could not be opened
    // instead of 100%, and nothing of it is left.
    auto pace = NetSdkExport<PFN_SimNet_SetRecordingPace>("SimNet_SetRecordingPace");
    if (pace)
        pace(100);
    const int taken = downloads->Count();
    QueueRow(results, 2);
    const bool running = livetest::WaitUntil([&] {
        return state(taken) == DOWNLOAD_RUNNING && QFile::exists(path(taken) + QLatin1String(CPlaybackSession::TempSuffix()));
    });
    const bool tookName = running && QDir().mkpath(path(taken));
    if (pace)
        pace(10000);
    Check(pace && tookName, QStringLiteral("a folder takes the name of a running download's file"));
    const QString cannotOpen =
        CatalogueString("Playback.Failed reason").arg(CatalogueString("Tip.Open file failed!"));
    Check(livetest::WaitUntil([&] { return state(taken) != DOWNLOAD_RUNNING; }, 60000) && state(taken) == DOWNLOAD_FAILED
              && downloads->Row(taken)->StatusText() == cannotOpen
              && !QFile::exists(path(taken) + QLatin1String(CPlaybackSession::TempSuffix())),
          QStringLiteral("a download that could not be put in place fails and says so (%1)")
              .arg(downloads->Row(taken) ? downloads->Row(taken)->StatusText() : QString()));
    Check(QDir(path(taken)).removeRecursively(), QStringLiteral("the folder in the file's place is gone"));

    // Pane 1 plays the first download from the PC, pane 2 the recorder's
    // channel 1, at the recorder's own pace so that it still plays while the
    // queue looks.
    if (pace)
        pace(100);
    CAppContext *ctx = CAppContext::Instance();
    Series_Play_Info_t local;
    local.nSourceId = 1;
    local.nDeviceId = dvr.nID;
    local.nChannel = 1;
    RECORD_FILE_INFO file = rows[0];
    file.byLocal = 1;
    const QByteArray localPath = path(0).toUtf8();
    qstrncpy(file.szFileName, localPath.constData(), sizeof(file.szFileName));
    local.files.push_back(file);
    dlg->slot_onActiveWnd(0);
    dlg->slot_StartFilePlayback(local);
    dlg->slot_onActiveWnd(1);
    results->Cell(1)->PlayButton()->click();
    CPlayWndInfo *pcPane = ctx->GetPlaybackWindow(0);
    CPlayWndInfo *devicePane = ctx->GetPlaybackWindow(1);
    Check(pcPane->nState == 3 && pcPane->IsShowing(dvr.nID, 1) && devicePane->nState == 2
              && devicePane->IsShowing(dvr.nID, 1),
          QStringLiteral("pane 1 plays channel 1 from the PC, pane 2 from the recorder"));
    const int waiting = downloads->Count();
    QueueRow(results, 4);
    const QString why = CatalogueString("Playback.Waiting played").arg(2);
    Check(livetest::WaitUntil([&] { return downloads->Row(waiting) && downloads->Row(waiting)->StatusText() == why; }),
          QStringLiteral("a download of that channel waits and says why (%1)")
              .arg(downloads->Row(waiting) ? downloads->Row(waiting)->StatusText() : QString()));
    Check(state(waiting) == DOWNLOAD_WAITING && pcPane->nState == 3 && devicePane->nState == 2,
          QStringLiteral("it has not started while pane 2 plays the channel"));
    if (pace)
        pace(10000);
    Check(Click(dlg->Grid(), 1, BTN_CLOSE) && devicePane->nState == 0, QStringLiteral("pane 2 closes"));
    Check(livetest::WaitUntil([&] { return state(waiting) == DOWNLOAD_DONE; }, 60000)
              && livetest::WaitUntil([&] { return QFile::exists(path(waiting)); })
              && HoldsRecording(path(waiting), dvr.lLoginHandle, 1, rows[4].tmStart, rows[4].tmEnd),
          QStringLiteral("once pane 2 has closed the waiting download completes, pane 1 still playing from the PC"));
    dlg->slot_onActiveWnd(0);
    Check(Click(dlg->Grid(), 0, BTN_CLOSE) && pcPane->nState == 0, QStringLiteral("pane 1 closes"));

    // A span by time, outside the queue: the playback window stops it at its
    // end, which puts the file in place with the span's recorded bytes.
    CPlaybackHandle *front = CPlaybackHandle::Instance();
    TIME_PLAYBACK_INFO span;
    span.nDeviceId = dvr.nID;
    span.nChannel = 1;
    span.tmBegin = rows[0].tmStart + 60;
    span.tmPlayFrom = span.tmBegin;
    span.tmEnd = span.tmBegin + 120;
    const QString spanPath = folder.filePath(QStringLiteral("span.h264"));
    unsigned spanTask = 0;
    Check(front && front->StartTimeDownload(span, spanPath, &spanTask), QStringLiteral("a download by time is sent"));
    TIME_PLAYBACK_INFO stored;
    Check(livetest::WaitUntil([&] {
              return CPlaybackStore::Instance()->FindTimePlayback(spanTask, &stored) != 0 && QFile::exists(spanPath);
          }, 60000)
              && HoldsRecording(spanPath, dvr.lLoginHandle, 1, span.tmBegin, span.tmEnd),
          QStringLiteral("a download by time writes the span's recorded bytes to its file"));
}

// Only the running download's answers move the queue. A (the recorder
// holds its start 5 s, then refuses it) is stopped before the answer; B
// starts meanwhile and runs alone whatever A's late answer says, its file
// whole, its stop sent; C starts only after it. Then D, whose start the
// recorder answers only after 5 s, is given up at the bound (1 s here) with
// its reason and stopped, so that the transfer it starts late ends at once,
// and E behind it completes. At no time do two transfers run.
void QueueOneAtATime(CPlayBackDlg *dlg, CDownloadList *downloads, const DEVICE_INFO &dvr, const QDir &folder,
                     const STORAGE_CONFIG &storage, Posted &posted)
{
    CSearchResultFrame *results = dlg->ResultFrame();
    const QList<RECORD_FILE_INFO> rows = Rows(results);
    auto failNext = NetSdkExport<PFN_SimNet_FailNextCall>("SimNet_FailNextCall");
    auto latency = NetSdkExport<PFN_SimNet_SetLatency>("SimNet_SetLatency");
    auto counter = NetSdkExport<PFN_SimNet_GetCounter>("SimNet_GetCounter");
    auto transfers = NetSdkExport<PFN_SimNet_PlaybackCount>("SimNet_PlaybackCount");
    Check(rows.size() >= 5 && failNext && latency && counter && transfers,
          QStringLiteral("the recorder's controls and five files are there"));
    if (rows.size() < 5 || !failNext || !latency || !counter || !transfers)
        return;
    const char kStart[] = "Wbor_DownLoadByRecordFile";
    auto task = [&](int row) { return downloads->Task(downloads->TaskIdAt(row)); };
    auto state = [&](int row) { return task(row) ? task(row)->nState : -1; };
    auto transfer = [&](int row) { return task(row) ? unsigned(task(row)->nTransferId) : 0u; };
    auto path = [&](int row) {
        return task(row) ? folder.filePath(CDownloadList::FileName(*task(row), dvr.nDevFac, QStringLiteral("Front DVR"),
                                                                   storage.nRecordType))
                         : QString();
    };
    // The answers as the list gets them, in order, and what runs at most.
    QList<QPair<unsigned, int>> answers;
    QObject::connect(dlg, &CPlayBackDlg::sig_FlushDownLoadStatus, downloads,
                     [&answers](ulong id, int st, const QString &) { answers.append({unsigned(id), st}); });
    auto answered = [&](unsigned id) {
        for (const auto &a : answers)
            if (a.first == id)
                return true;
        return false;
    };
    int mostTransfers = 0, mostRunning = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        int running = 0;
        for (int row = 0; row < downloads->Count(); ++row)
            running += state(row) == DOWNLOAD_RUNNING ? 1 : 0;
        mostRunning = std::max(mostRunning, running);
        mostTransfers = std::max(mostTransfers, transfers());
    });
    watch.start(5);

    // The files of earlier downloads go, so that each file below is new.
    for (const QString &name : folder.entryList(QDir::Files))
        QFile::remove(folder.filePath(name));
    const int a = downloads->Count(), b = a + 1, c = a + 2;
    const long long calls = counter(kStart);
    failNext(kStart, -1);
    latency(kStart, 5000);
    QueueRow(results, 0);
    QueueRow(results, 1);
    QueueRow(results, 2);
    Check(livetest::WaitUntil([&] { return counter(kStart) == calls + 1; }) && state(a) == DOWNLOAD_RUNNING,
          QStringLiteral("A's start waits in the recorder"));
    latency(kStart, 0);
    downloads->Row(a)->StopButton()->click();
    Check(state(a) == DOWNLOAD_STOPPED && posted.StopsOf(transfer(a)) == 1, QStringLiteral("A is stopped, its stop sent"));
    Check(livetest::WaitUntil([&] { return state(b) == DOWNLOAD_RUNNING; }) && !answered(transfer(a)),
          QStringLiteral("B starts before A's start is answered"));
    Check(livetest::WaitUntil([&] { return answered(transfer(a)); }),
          QStringLiteral("the recorder refuses A's start late"));
    Check(state(a) == DOWNLOAD_STOPPED && (state(b) == DOWNLOAD_RUNNING || state(b) == DOWNLOAD_DONE)
              && state(c) == DOWNLOAD_WAITING,
          QStringLiteral("A's late refusal leaves A stopped and B the one running (A %1, B %2, C %3)")
              .arg(state(a)).arg(state(b)).arg(state(c)));
    Check(livetest::WaitUntil([&] { return state(b) == DOWNLOAD_DONE; }, 60000)
              && livetest::WaitUntil([&] { return QFile::exists(path(b)); })
              && HoldsRecording(path(b), dvr.lLoginHandle, 1, rows[1].tmStart, rows[1].tmEnd),
          QStringLiteral("B completes with its file whole"));
    Check(livetest::WaitUntil([&] { return posted.StopsOf(transfer(b)) == 1; }), QStringLiteral("B's stop is sent"));
    Check(livetest::WaitUntil([&] { return state(c) == DOWNLOAD_DONE; }, 60000)
              && livetest::WaitUntil([&] { return QFile::exists(path(c)); })
              && HoldsRecording(path(c), dvr.lLoginHandle, 1, rows[2].tmStart, rows[2].tmEnd),
          QStringLiteral("C completes after B"));

    // A start answered only after its bound.
    CDataCenter *dc = CDataCenter::GetInstance();
    const QString bound = QString::fromLatin1(CDownloadList::kStartWaitSetting);
    const QVariant keptBound = dc->ReadGlobalSetting(bound);
    dc->WriteGlobalSettings({{bound, 1}});
    const int d = downloads->Count(), e = d + 1;
    latency(kStart, 5000);
    QueueRow(results, 3);
    Check(livetest::WaitUntil([&] { return counter(kStart) == calls + 4; }) && state(d) == DOWNLOAD_RUNNING,
          QStringLiteral("D's start waits in the recorder"));
    latency(kStart, 0);
    if (keptBound.isValid())
        dc->WriteGlobalSettings({{bound, keptBound}});
    else
        dc->WriteGlobalSettings({}, {bound});
    QueueRow(results, 4);
    const QString why = CatalogueString("Playback.Failed reason")
                            .arg(CatalogueString("Playback.Download no answer").arg(1));
    Check(livetest::WaitUntil([&] { return state(d) == DOWNLOAD_FAILED; }) && !answered(transfer(d))
              && downloads->Row(d)->StatusText() == why && posted.StopsOf(transfer(d)) == 1,
          QStringLiteral("D is given up at its bound, before its late answer, with the reason (%1) and stopped")
              .arg(downloads->Row(d) ? downloads->Row(d)->StatusText() : QString()));
    Check(livetest::WaitUntil([&] { return answered(transfer(d)); }) && state(d) == DOWNLOAD_FAILED,
          QStringLiteral("D's late answer changes nothing"));
    Check(livetest::WaitUntil([&] { return state(e) == DOWNLOAD_DONE; }, 60000)
              && livetest::WaitUntil([&] { return QFile::exists(path(e)); })
              && HoldsRecording(path(e), dvr.lLoginHandle, 1, rows[4].tmStart, rows[4].tmEnd),
          QStringLiteral("E behind it completes"));
    Check(livetest::WaitUntil([&] { return transfers() == 0; }), QStringLiteral("no transfer is left running"));
    watch.stop();
    Check(mostTransfers <= 1 && mostRunning <= 1,
          QStringLiteral("only one transfer at a time (at most %1 in the recorder, %2 rows running)")
              .arg(mostTransfers).arg(mostRunning));
    QObject::disconnect(dlg, &CPlayBackDlg::sig_FlushDownLoadStatus, downloads, nullptr);
}

// Two channels searched, then two others while the recorder still holds the
// first search's first reply: the reply that comes late is dropped, and the
// second search lists its first channel, paints its day bar and asks for its
// second channel, whose rows its tree row shows.
void SearchAgainWhileHeld(CPlayBackDlg *dlg, QTreeWidgetItem *recorder)
{
    CDevRecordSearchWidget *search = dlg->DeviceSearch();
    CSearchResultFrame *results = dlg->ResultFrame();
    CPlaybackStore *store = CPlaybackStore::Instance();
    auto hold = NetSdkExport<PFN_SimNet_HoldRecordSearch>("SimNet_HoldRecordSearch");
    auto counter = NetSdkExport<PFN_SimNet_GetCounter>("SimNet_GetCounter");
    Check(hold && counter && hold(kFrontDvrTag, 1) == 0, QStringLiteral("the recorder holds its searches"));
    if (!hold || !counter)
        return;
    auto box = [&](int channel) { return search->CheckBoxOf(recorder->child(channel)); };
    // Checked now: channels 1, 0, 2; the first search takes 1 and 0.
    box(2)->click();
    search->Parts().search->click();
    const int firstId = search->CurrentQueryId();
    Check(livetest::WaitUntil([&] { return counter("HeldRecordSearches") == 1; }),
          QStringLiteral("the first search's query waits in the recorder"));
    // The second takes 0 and 2.
    box(1)->click();
    box(2)->click();
    QSignalSpy ended(search, &CDevRecordSearchWidget::sig_EnableSearch);
    QSignalSpy listed(dlg, &CPlayBackDlg::sig_ShowDevRecords);
    search->Parts().search->click();
    hold(kFrontDvrTag, 0);
    Check(livetest::WaitUntil([&] { return ended.size() == 1; }), QStringLiteral("the second search's chain ends"));
    ZR_Record_Result_Info late;
    Check(store->GetQueryResult(unsigned(firstId), &late) != 0,
          QStringLiteral("the late reply of the first search leaves nothing behind"));
    QList<RECORD_FILE_INFO> rows = Rows(results);
    bool channel0 = !rows.isEmpty() && listed.size() == 1;
    for (const RECORD_FILE_INFO &f : rows)
        channel0 = channel0 && f.byChannel == 0;
    Check(channel0, QStringLiteral("the second search lists its first channel (%1 rows)").arg(rows.size()));
    std::vector<uint32_t> bar(CPlayWndInfo::TIME_BAR_PIXELS, CPlaybackHandle::kBarEmpty);
    ZR_Record_Result_Info shown;
    shown.files = std::make_shared<const std::vector<RECORD_FILE_INFO>>(rows.begin(), rows.end());
    shown.nFileCount = rows.size();
    CPlaybackHandle::PaintTimeBar(bar.data(), shown);
    Check(!rows.isEmpty() && std::equal(bar.begin(), bar.end(), dlg->DayBar()),
          QStringLiteral("the day bar shows the second search's first channel"));
    Check(store->HasResultForChannel(kFrontDvr, 2), QStringLiteral("the second search's second channel is searched"));
    search->slot_OnClickTree(recorder->child(2), 1);
    rows = Rows(results);
    bool channel2 = !rows.isEmpty();
    for (const RECORD_FILE_INFO &f : rows)
        channel2 = channel2 && f.byChannel == 2;
    Check(channel2, QStringLiteral("its second channel's row lists that channel's files (%1 rows)").arg(rows.size()));
    search->Parts().result->click();
    // Checked as before for what follows: 0, 2, 1.
    box(1)->click();
}

void PlayBack(CMainWidget &window, Posted &posted)
{
    window.TabButton(TAB_PLAYBACK)->click();
    auto *dlg = qobject_cast<CPlayBackDlg *>(window.Page(PAGE_PLAYBACK));
    Check(dlg && dlg->isVisible(), QStringLiteral("the Playback tab shows the playback window"));
    if (!dlg)
        return;
    CAppContext *ctx = window.Context();
    CPlaybackHandle *front = CPlaybackHandle::Instance();
    Check(front != nullptr, QStringLiteral("the playback front exists"));
    if (!front)
        return;
    Check(front->Receiver() == static_cast<IPlaybackFrontReceiver *>(dlg),
          QStringLiteral("the playback window receives the front's notices"));

    // The device search lists the logged-in recorder with its channels.
    CDevRecordSearchWidget *search = dlg->DeviceSearch();
    QTreeWidgetItem *recorder = nullptr;
    Check(livetest::WaitUntil([&] {
              recorder = search->TreeModel()->FindDeviceItem(kFrontDvr, 1);
              return recorder && recorder->childCount() == 4;
          }),
          QStringLiteral("the device search lists the recorder with its four channels"));
    if (!recorder)
        return;

    // A search of yesterday on the recorder's channel 1, by the panel's own controls.
    const QDate day = QDate::currentDate().addDays(-1);
    search->Parts().calendar->setSelectedDate(day);
    search->CheckBoxOf(recorder->child(1))->click();
    CPlaybackStore *store = CPlaybackStore::Instance();
    CSearchResultFrame *results = dlg->ResultFrame();
    search->Parts().search->click();
    const int firstQuery = search->CurrentQueryId();
    Check(livetest::WaitUntil([&] { return results->Table()->rowCount() > 0 && dlg->BarChannel() == 1; }),
          QStringLiteral("the search of the recorder's channel 1 is listed"));
    search->Parts().result->click();
    Check(results->isVisible(), QStringLiteral("the result button shows the result list"));

    // The list is exactly the stand-in's calendar of that day: the files are
    // whole slots in time order, each of its recorded bytes, together every
    // byte the channel recorded that day; the day bar paints each file in
    // its record type's colour.
    DEVICE_INFO dvr;
    CDataCenter::GetInstance()->CopyDevice(kFrontDvr, &dvr);
    PFN_SimNet_ReadRecording readRecording = NetSdkExport<PFN_SimNet_ReadRecording>("SimNet_ReadRecording");
    const uint32_t dayStart = uint32_t(QDateTime(day, QTime(0, 0)).toSecsSinceEpoch());
    const uint32_t dayEnd = uint32_t(QDateTime(day, QTime(23, 59, 59)).toSecsSinceEpoch());
    // A day's last file may run to the next midnight, and its size counts
    // every second up to its end.
    const uint32_t nextMidnight = uint32_t(QDateTime(day.addDays(1), QTime(0, 0)).toSecsSinceEpoch());
    const long long dayBytes
        = readRecording ? readRecording(dvr.lLoginHandle, 1, dayStart, nextMidnight, nullptr, 0) : -1;
    long long listed = 0;
    bool ordered = true, sized = true, painted = true, texts = true;
    uint32_t previousEnd = 0;
    RECORD_FILE_INFO file = {};
    for (int row = 0; row < results->Table()->rowCount(); ++row) {
        RECORD_FILE_INFO f;
        if (!results->RowFile(row, &f))
            continue;
        if (row == 0)
            file = f;
        ordered = ordered && f.tmStart >= previousEnd && f.tmEnd > f.tmStart && !f.byPicture;
        previousEnd = f.tmEnd;
        const uint32_t to = std::min(f.tmEnd, nextMidnight);
        sized = sized && readRecording && (long long)f.nFileSize == readRecording(dvr.lLoginHandle, 1, f.tmStart, to, nullptr, 0);
        listed += f.nFileSize;
        const int first = QDateTime::fromSecsSinceEpoch(f.tmStart).time().msecsSinceStartOfDay() / 1000;
        // A file that runs into the next day is painted up to, not including,
        // the day's last second.
        const int paintEnd = f.tmEnd >= nextMidnight
                                 ? 86399
                                 : QDateTime::fromSecsSinceEpoch(to).time().msecsSinceStartOfDay() / 1000;
        const unsigned colour = CPlaybackHandle::kBarColours[f.byRecordType <= 4 ? f.byRecordType : 0];
        painted = painted
                  && (first >= paintEnd
                      || (dlg->Grid()->TimeBarColour(first) == colour
                          && dlg->Grid()->TimeBarColour(paintEnd - 1) == colour));
        const QString format = QStringLiteral("hh:mm:ss");
        texts = texts && results->Table()->item(row, 0)->text() == QString::number(row + 1)
                && results->Table()->item(row, 1)->text()
                       == QStringLiteral("%1---%2(%3)")
                              .arg(QDateTime::fromSecsSinceEpoch(f.tmStart).toString(format),
                                   QDateTime::fromSecsSinceEpoch(f.tmEnd).toString(format))
                              .arg(f.nFileSize);
    }
    Check(ordered && sized && texts, QStringLiteral("the rows are the day's files in order, with their sizes"));
    Check(dayBytes > 0 && listed == dayBytes,
          QStringLiteral("the rows cover every recorded byte of the day (%1 of %2)").arg(listed).arg(dayBytes));
    Check(painted, QStringLiteral("the day bar paints each file in its record type's colour"));

    // A second search while the rows show; a click on an old row meanwhile.
    QSignalSpy listedAgain(dlg, &CPlayBackDlg::sig_ShowDevRecords);
    search->Parts().search->click();
    const int secondQuery = search->CurrentQueryId();
    if (COpratingCell *cell = results->Cell(results->Table()->rowCount() - 1))
        cell->PlayButton()->click();
    RECORD_QUERY kept;
    Check(secondQuery != firstQuery && store->GetQuery(unsigned(firstQuery), &kept) != 0
              && store->GetQuery(unsigned(secondQuery), &kept) == 0,
          QStringLiteral("the store holds only the new search's query"));
    Check(livetest::WaitUntil([&] { return listedAgain.size() == 1; }), QStringLiteral("the second search is listed"));

    // Play the first file by its row's link.
    search->Parts().result->click();
    results->Cell(0)->PlayButton()->click();
    Check(!results->isVisible(), QStringLiteral("playing a row hides the result list"));
    CPlayWndInfo *wnd = ctx->GetPlaybackWindow(0);
    auto *pane = qobject_cast<CVideoPane *>(dlg->Grid()->GetHWND(0));
    unsigned frame = 0;
    // The old row's file played before: a picture of the first file shows.
    Check(livetest::WaitForScaledPicture(pane, kFrontDvrTag, 1, file.tmStart - 1, &frame, 20000, file.tmEnd),
          QStringLiteral("pane 0 shows the recorder's channel 1 with the file's recorded seconds as frame numbers"));
    Check(wnd->nState == 2 && wnd->nPlayStatus == 1, QStringLiteral("window 0 plays the device"));

    // Pause and resume with the pane's own button.
    const int pauses = posted.Count(CMD_PAUSE_PLAYBACK);
    Check(Click(dlg->Grid(), 0, BTN_PAUSE) && livetest::WaitUntil([&] {
              return wnd->nPlayStatus == 2 && posted.Count(CMD_PAUSE_PLAYBACK) == pauses + 1;
          }),
          QStringLiteral("the pause button pauses the playback"));
    Check(Click(dlg->Grid(), 0, BTN_PAUSE) && livetest::WaitUntil([&] {
              return wnd->nPlayStatus == 1 && posted.Count(CMD_PAUSE_PLAYBACK) == pauses + 2;
          }),
          QStringLiteral("the pause button resumes it"));
    unsigned later = 0;
    Check(livetest::WaitForScaledPicture(pane, kFrontDvrTag, 1, frame, &later),
          QStringLiteral("the resumed playback goes on"));

    Check(Click(dlg->Grid(), 0, BTN_FASTER) && wnd->nSpeed == 2048 && posted.Count(CMD_PLAYBACK_CONTROL) == 1
              && dlg->Grid()->SpeedText(0) == QLatin1String("2X"),
          QStringLiteral("the faster button doubles the speed"));

    // A seek to the middle of the file by the progress slider.
    QSlider *slider = dlg->Grid()->ProgressSlider();
    slider->setValue(500);
    emit slider->sliderReleased();
    const unsigned middle = file.tmStart + (file.tmEnd - file.tmStart) / 2;
    unsigned sought = 0;
    const bool soughtThere = posted.Count(CMD_SEEK_PLAYBACK) == 1
                             && livetest::WaitForScaledPicture(pane, kFrontDvrTag, 1, middle - 5, &sought);
    Check(soughtThere, QStringLiteral("the seek moves the playback to the middle of the file (%1)").arg(sought));
    Check(livetest::WaitUntil([wnd] { return !wnd->seeking && wnd->nSpeed == 1024; }),
          QStringLiteral("the seek's answer sets normal speed"));

    // Stop by the pane's close button: the device's playback ends.
    PFN_SimNet_PlaybackCount count = NetSdkExport<PFN_SimNet_PlaybackCount>("SimNet_PlaybackCount");
    Check(count && count() == 1, QStringLiteral("the stand-in plays one playback"));
    Check(Click(dlg->Grid(), 0, BTN_CLOSE) && wnd->nState == 0, QStringLiteral("the close button stops window 0"));
    Check(count && livetest::WaitUntil([count] { return count() == 0; }),
          QStringLiteral("no playback runs in the stand-in after the stop"));

    // Two recordings of the day queued from the result list complete one
    // after the other, each file the stand-in's bytes of its span.
    auto pace = NetSdkExport<PFN_SimNet_SetRecordingPace>("SimNet_SetRecordingPace");
    if (pace)
        pace(10000);
    search->Parts().result->click();
    results->Table()->item(0, 0)->setCheckState(Qt::Checked);
    results->Table()->item(1, 0)->setCheckState(Qt::Checked);
    RECORD_FILE_INFO wanted[2];
    const bool rowsThere = results->RowFile(0, &wanted[0]) && results->RowFile(1, &wanted[1]);
    results->DownloadButton()->click();
    dlg->Accordion()->setCurrentItem(2);
    CDownloadList *downloads = dlg->DownloadList();
    Check(rowsThere && dlg->CentralWidget() == downloads && downloads->Count() == 2,
          QStringLiteral("the download list shows the two queued files"));
    STORAGE_CONFIG storage;
    CDataCenter::GetInstance()->GetStorageConfig(&storage);
    QDir folder(storage.strRemoteRecordPath);
    auto done = [&](int row) {
        const DOWNLOAD_TASK_INFO *task = downloads->Task(downloads->TaskIdAt(row));
        return task && task->nState == DOWNLOAD_DONE;
    };
    Check(livetest::WaitUntil([&] { return done(0) && done(1); }, 60000), QStringLiteral("both downloads complete"));
    bool equal = rowsThere;
    for (int i = 0; i < 2 && equal; ++i) {
        const QString path = folder.filePath(CDownloadList::FileName(*downloads->Task(downloads->TaskIdAt(i)),
                                                                     dvr.nDevFac, QStringLiteral("Front DVR"), storage.nRecordType));
        QFile file(path);
        livetest::WaitUntil([&] { return file.exists(); });
        QByteArray expected(int(wanted[i].nFileSize), 0);
        const long long n = readRecording ? readRecording(dvr.lLoginHandle, 1, wanted[i].tmStart, wanted[i].tmEnd,
                                                          expected.data(), expected.size())
                                          : -1;
        equal = file.open(QIODevice::ReadOnly) && n == expected.size() && file.readAll() == expected;
    }
    Check(equal, QStringLiteral("each downloaded file equals the recorded bytes of its span"));
    QueueAnswers(dlg, downloads, dvr, folder, storage);
    QueueOneAtATime(dlg, downloads, dvr, folder, storage, posted);
    Check(livetest::WaitUntil([&] { return folder.entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty(); }),
          QStringLiteral("no partial file is left"));
    if (pace)
        pace(100);

    // A double click on the time bar at about 08:15 plays the checked
    // channel by time in one pane, a recorded second after another.
    dlg->Accordion()->setCurrentItem(0);
    QWidget *bar = dlg->Grid()->TimeBar();
    Check(bar && bar->isVisible(), QStringLiteral("an idle pane beside the device search shows the time bar"));
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() * 33 / 96, bar->height() / 2));
    const uint32_t from = dayStart + uint32_t(dlg->Grid()->SelectedSecond());
    unsigned byTime = 0, byTimeLater = 0;
    const bool byTimePlays = wnd->nState == 2 && wnd->bByTime && dlg->Grid()->ShownCount() == 1
                             && livetest::WaitForScaledPicture(pane, kFrontDvrTag, 1, from - 1, &byTime, 20000, dayEnd)
                             && livetest::WaitForScaledPicture(pane, kFrontDvrTag, 1, byTime, &byTimeLater, 20000, dayEnd);
    Check(byTimePlays, QStringLiteral("the time playback shows the channel from the chosen time on, one pane (%1 from %2)")
              .arg(byTime).arg(from));

    // A snapshot and a clip of the playing pane are written.
    QDir pictures(storage.strPicturePath);
    QDir clips(storage.strHandleRecordPath);
    Check(Click(dlg->Grid(), 0, BTN_SNAPSHOT)
              && livetest::WaitUntil([&] { return !pictures.entryList(QDir::Files).isEmpty(); }),
          QStringLiteral("the snapshot button writes a picture"));
    Check(Click(dlg->Grid(), 0, BTN_RECORD) && wnd->bRecording, QStringLiteral("the clip button starts a clip"));
    unsigned clipped = 0;
    livetest::WaitForScaledPicture(pane, kFrontDvrTag, 1, byTimeLater + 1, &clipped);
    Check(Click(dlg->Grid(), 0, BTN_STOP_RECORD) && !wnd->bRecording
              && livetest::WaitUntil([&] {
                     const QFileInfoList files = clips.entryInfoList(QDir::Files);
                     return !files.isEmpty() && files.first().size() > 0;
                 }),
          QStringLiteral("stopping the clip leaves a clip file"));
    Check(Click(dlg->Grid(), 0, BTN_CLOSE) && livetest::WaitUntil([count] { return count && count() == 0; }),
          QStringLiteral("closing the time playback ends it"));

    // Three checked channels searched together play in multiplay on four
    // panes, pause together, and closing one pane ends them all.
    search->CheckBoxOf(recorder->child(0))->click();
    search->CheckBoxOf(recorder->child(2))->click();
    search->Parts().search->click();
    Check(livetest::WaitUntil([&] {
              return store->HasResultForChannel(kFrontDvr, 0) && store->HasResultForChannel(kFrontDvr, 1)
                     && store->HasResultForChannel(kFrontDvr, 2) && search->Parts().search->isEnabled();
          }),
          QStringLiteral("the three channels are searched one after another"));
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() * 33 / 96, bar->height() / 2));
    bool three = front->AllWindowsMode() && dlg->Grid()->ShownCount() == 4;
    for (int i = 0; i < 3 && three; ++i) {
        unsigned f = 0;
        three = livetest::WaitForScaledPicture(dlg->Grid()->GetHWND(i), kFrontDvrTag, search->Checked().at(i).channel,
                                               from - 1, &f, 20000, dayEnd);
    }
    Check(three, QStringLiteral("three channels play together on four panes"));
    dlg->slot_onActiveWnd(0);
    Click(dlg->Grid(), 0, BTN_PAUSE);
    bool paused = true;
    for (int i = 0; i < 3; ++i)
        paused = paused && ctx->GetPlaybackWindow(i)->nPlayStatus == 2;
    Check(paused, QStringLiteral("pause pauses the three panes together"));
    Check(Click(dlg->Grid(), 0, BTN_CLOSE) && ctx->GetPlaybackWindow(2)->nState == 0 && !front->AllWindowsMode()
              && livetest::WaitUntil([count] { return count && count() == 0; }),
          QStringLiteral("closing one pane ends all of them"));

    SearchAgainWhileHeld(dlg, recorder);

    // A picture of the device opens once, at an absolute path.
    search->Parts().radioPicture->click();
    search->CheckBoxOf(recorder->child(0))->click();
    search->CheckBoxOf(recorder->child(2))->click();
    QSignalSpy pictureRows(dlg, &CPlayBackDlg::sig_ShowDevRecords);
    search->Parts().search->click();
    Check(livetest::WaitUntil([&] { return pictureRows.size() == 1; }), QStringLiteral("the picture search is listed"));
    RECORD_FILE_INFO picture = {};
    Check(results->RowFile(0, &picture) && picture.byPicture, QStringLiteral("the rows are pictures"));
    results->Cell(0)->PlayButton()->click();
    const bool opened = livetest::WaitUntil([&] { return OpenedPictures().size() == 1; })
                        && QFileInfo(OpenedPictures().first()).isAbsolute() && QFileInfo::exists(OpenedPictures().first());
    Check(opened, QStringLiteral("the device picture opens once at an absolute path (%1)")
              .arg(OpenedPictures().value(0)));

    // Another tab hides the playback window.
    dlg->TabButton(TAB_MONITOR)->click();
    Check(!dlg->isVisible() && window.CurrentTabButton() == window.TabButton(TAB_MONITOR),
          QStringLiteral("the Monitor tab hides the playback window and shows the Monitor page"));
}

int RunChild(char *program)
{
    TipsDlg::SetAnswerer([](TipsDlg &) { return 1; });
    CPlaybackSession::SetPictureOpener([](const QString &path) {
        QMutexLocker l(&g_openedMutex);
        g_opened.append(path);
    });
    auto posted = std::make_shared<Posted>();
    CLIENT_START start;
    InstallClientPages(start.services);
    start.services.ask = [](const QString &, const QString &) { return 1; };
    // The real log-in (the default data logs "admin" in by itself).
    start.login = [](const QString &appDir) { return ExecLoginDialog(appDir); };
    start.services.poster = [posted](PROCESS_MSG &m) {
        {
            QMutexLocker l(&posted->mutex);
            posted->codes.append(m.nCommand);
            if (m.nCommand == CMD_STOP_PLAYBACK)
                posted->stops.append(PlaybackStopMsg::From(m).taskId);
        }
        CMainWidget *window = CMainWidget::Instance();
        return window ? window->PostMessage(m) : -1;
    };
    start.shown = [posted](CMainWidget &window) {
        QPointer<CMainWidget> target(&window);
        auto *poll = new QTimer(&window);
        auto deadline = std::make_shared<QDeadlineTimer>(30000);
        QObject::connect(poll, &QTimer::timeout, [poll, deadline, target, posted] {
            const bool ready = AllLoggedIn();
            if (!ready && !deadline->hasExpired())
                return;
            poll->stop();
            Check(ready, QStringLiteral("every device logged in"));
            if (ready && target)
                PlayBack(*target, *posted);
            if (target)
                target->on_closeBtn_clicked(false, false);
        });
        poll->start(20);
    };
    clientchild::RunClientToEnd(program, start);
    return clienttree::ChildFailures();
}

} // namespace

class TestPlaybackClient : public QObject
{
    Q_OBJECT
private slots:
    void playsARecordingInTheClient();
};

void TestPlaybackClient::playsARecordingInTheClient()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_child"));
    QVERIFY(!program.isEmpty());
    const clienttree::CHILD_RUN run =
        clienttree::RunInTree(tree, program, {QString::fromLatin1(kChildSwitch)}, 180000);
    QVERIFY2(run.started, qPrintable(run.error));
    const QByteArray &output = run.output;
    QVERIFY2(run.ended, output.constData());
    if (!run.exitedWithZero)
        std::fputs(output.constData(), stdout);  // the whole of it: a test message is cut short
    QVERIFY2(run.exitedWithZero, output.constData());
    QVERIFY2(output.contains("PASS: no playback runs in the stand-in after the stop"), output.constData());
    QVERIFY2(output.contains("PASS: each downloaded file equals the recorded bytes of its span"), output.constData());
    QVERIFY2(output.contains("PASS: closing one pane ends all of them"), output.constData());
    QVERIFY2(output.contains("PASS: a start the recorder refuses fails its task"), output.constData());
    QVERIFY2(output.contains("PASS: the failed row says why"), output.constData());
    QVERIFY2(output.contains("PASS: the failed row names the folder"), output.constData());
    QVERIFY2(output.contains("PASS: a download that could not be put in place fails and says so"), output.constData());
    QVERIFY2(output.contains("PASS: once pane 2 has closed the waiting download completes"), output.constData());
    QVERIFY2(output.contains("PASS: A's late refusal leaves A stopped and B the one running"), output.constData());
    QVERIFY2(output.contains("PASS: D is given up at its bound, before its late answer"), output.constData());
    QVERIFY2(output.contains("PASS: only one transfer at a time"), output.constData());
    QVERIFY2(output.contains("PASS: a download by time writes the span's recorded bytes"), output.constData());
    QVERIFY2(output.contains("PASS: the second search lists its first channel"), output.constData());
    QVERIFY2(output.contains("PASS: the client ends with 0"), output.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0]);
    QCoreApplication app(argc, argv);
    TestPlaybackClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_playbackclient.moc"
