// The playback window in the whole client, on the default data in a
// temporary tree laid out as an installation (support/ClientTree.h): this
// executable links itself into the tree and runs there as a child that calls
// RunClient. Once the devices are logged in, the child opens the Playback
// tab, searches a day of the front recorder's channel 1, plays a found file
// in pane 0 from the result list (the pane's frame numbers are the recorded seconds), pauses,
// resumes, plays faster, seeks and stops it with the pane's own buttons,
// downloads two files through the queue, plays by time from the time bar
// (one channel, then three in multiplay), takes a snapshot and a clip, opens
// a device picture, and closes the client; it ends with the number of failed
// checks.
#include "app/ClientMain.h"
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "devicelayer/sdk/SDKManager.h"
#include "devicelayer/sessions/PlaybackSession.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/PlaybackHandle.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/standins/netsdk_sim/SimRecordingControl.h"
#include "core/datacenter/SystemConfig.h"
#include "playback/DevRecordSearchWidget.h"
#include "playback/DownloadList.h"
#include "playback/PlayBackDlg.h"
#include "playback/RecordSearchTree.h"
#include "playback/SearchResultFrame.h"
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

// The codes the client posts, in order.
struct Posted {
    QMutex mutex;
    QList<int> codes;
    int Count(int code)
    {
        QMutexLocker l(&mutex);
        return codes.count(code);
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
    if (!b || !b->isEnabled())
        return false;
    b->click();
    return true;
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
    const long long dayBytes = readRecording ? readRecording(dvr.lLoginHandle, 1, dayStart, dayEnd, nullptr, 0) : -1;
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
        const uint32_t to = std::min(f.tmEnd, dayEnd);
        sized = sized && readRecording && (long long)f.nFileSize == readRecording(dvr.lLoginHandle, 1, f.tmStart, to, nullptr, 0);
        listed += f.nFileSize;
        const int first = QDateTime::fromSecsSinceEpoch(f.tmStart).time().msecsSinceStartOfDay() / 1000;
        const int last = QDateTime::fromSecsSinceEpoch(to).time().msecsSinceStartOfDay() / 1000 - 1;
        const unsigned colour = CPlaybackHandle::kBarColours[f.byRecordType <= 4 ? f.byRecordType : 0];
        painted = painted && dlg->Grid()->TimeBarColour(first) == colour && dlg->Grid()->TimeBarColour(last) == colour;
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
    CVideoPane *pane = dlg->Grid()->GetHWND(0);
    unsigned frame = 0;
    // The old row's file played before: a picture of the first file shows.
    Check(livetest::WaitForScaledPicture(pane, kFrontDvrTag, 1, file.tmStart - 1, &frame, 20000, file.tmEnd),
          QStringLiteral("pane 0 shows the recorder's channel 1 with the file's recorded seconds as frame numbers"));
    Check(wnd->nState == 2 && wnd->nPlayStatus == 1, QStringLiteral("window 0 plays the device"));

    // Pause and resume with the pane's own button.
    const int pauses = posted.Count(CMD_PAUSE_PLAYBACK);
    Check(Click(dlg->Grid(), 0, BTN_PAUSE) && wnd->nPlayStatus == 2 && posted.Count(CMD_PAUSE_PLAYBACK) == pauses + 1,
          QStringLiteral("the pause button pauses the playback"));
    Check(Click(dlg->Grid(), 0, BTN_PAUSE) && wnd->nPlayStatus == 1 && posted.Count(CMD_PAUSE_PLAYBACK) == pauses + 2,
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
    char *argv[] = {program, nullptr};
    int argc = 1;
    const int code = RunClient(argc, argv, start);
    TipsDlg::SetAnswerer(nullptr);
    Check(code == 0, QStringLiteral("the client ends with 0 (%1)").arg(code));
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
