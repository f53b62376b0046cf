// The playback window's pane control over the playback front (its posts
// tapped, no decode channels): the pane buttons, multiplay, time playback
// from the time bar, the seek of a time playback, activation, the names of
// snapshots and clips on a manual clock, the reason shown for a snapshot or
// clip that could not be made, the positions of time tasks, and a picture
// fetched for showing that ends, shown or with its reason, within its bound.
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"
#include "core/util/Utility.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "devicelayer/sessions/PlaybackSession.h"
#include "mainwindow/fronts/PlaybackHandle.h"
#include "playback/DevRecordSearchWidget.h"
#include "playback/DownloadList.h"
#include "playback/PlayBackDlg.h"
#include "playback/RecordSearchTree.h"
#include "playback/SearchResultFrame.h"
#include "support/PlaybackTestSupport.h"
#include "support/DeviceTreeFixture.h"
#include "support/FrontTestSupport.h"
#include "support/ShippedCatalogue.h"
#include "uikit/TipsDlg.h"
#include "uikit/ToolBox.h"

#include <QCalendarWidget>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using playbacktest::Text;


// The fixed day every test time is built on. The manual clock is set to 10:11:12 on this day, and
// that moment is the stamp "20260302_101112" in the expected names.
const QDate kDay(2026, 3, 2);

// Converts a local time on kDay to epoch seconds; for example, At(8, 15) is 08:15:00 on kDay.
uint32_t At(int h, int m, int s = 0)
{
    return uint32_t(QDateTime(kDay, QTime(h, m, s)).toSecsSinceEpoch());
}

// One record of the given device and channel from 08:00 to 08:30 on kDay, with every other field
// zeroed.
RECORD_FILE_INFO File(int device, int channel)
{
    RECORD_FILE_INFO f = {};
    f.nDeviceId = device;
    f.byChannel = uint8_t(channel);
    f.tmStart = At(8, 0);
    f.tmEnd = At(8, 30);
    f.byRecordType = 3;
    return f;
}

} // namespace

// Unlike tst_playbackdlg, the dialog here is built in init with the manual clock and local search
// services, so names and time limits depend only on that clock.
class TestPlaybackPanes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layoutButtonsOnIdlePanes();
    void multiplayButtons();
    void openingAFileReplacesThePane();
    void timePlaybackPanes_data();
    void timePlaybackPanes();
    void seekOnTheTaskDay();
    void noRecordForTheActivePane();
    void names_data();
    void names();
    void activation();
    void failedSnapshotsAndClipsSayWhy_data();
    void failedSnapshotsAndClipsSayWhy();
    void timeTaskStopsAtOrPastItsEnd();
    void pictureFetchesEndWithTheirReason_data();
    void pictureFetchesEndWithTheirReason();
    void aLocalPictureThatIsGoneSaysSo();

private:
    CPlayWndInfo *PlayDevice(int pane, int device, int channel);

    // Holds the loaded catalogue and the "pic" and "clip" folders the storage settings point at.
    QTemporaryDir m_dir;
    std::unique_ptr<CAppContext> m_ctx;
    // Shared with the dialog. The cases move it by hand, which drives both the time stamps in
    // names and the time limits on picture fetches.
    std::shared_ptr<CManualClock> m_clock;
    playbacktest::CFrontFixture m_fixture;
    CPlayBackDlg *m_dlg = nullptr;
    playbacktest::CPromptLog m_prompts;
};

void TestPlaybackPanes::initTestCase()
{
    // The shipped catalogue (../Language/English.ini) gives the prompts'
    // texts, so a reason shows in the compared text.
    QVERIFY(testsupport::LoadShippedCatalogue(m_dir));
    // The failure text must contain %1, or the reason filled into it would never show in the
    // compared prompts.
    QVERIFY(Text("Playback.Snapshot failed").contains(QLatin1String("%1")));
    m_ctx = std::make_unique<CAppContext>(QCoreApplication::applicationDirPath());
    m_clock = std::make_shared<CManualClock>();
    m_clock->SetDateTime(QDateTime(kDay, QTime(10, 11, 12)));
    treetest::AddGroup(0, 0, "Root");
    // Device 61, "Gate", is the device the cases play.
    treetest::AddDevice({61, 0, "Gate", 9, DEVICE_TYPE_DVR, 0, 0, 2, "10.6.0.61"});
    // Device 62 has a name with path characters; the names test expects them replaced.
    treetest::AddDevice({62, 0, "../x", 1, DEVICE_TYPE_DVR, 0, 0, 0, "10.6.0.62"});
    STORAGE_CONFIG &storage = CDataCenter::GetInstance()->GetConfig().storage;
    // Snapshots go under m_dir/pic and clips under m_dir/clip, which the expected names and
    // failure reasons rely on.
    storage.strPicturePath = m_dir.filePath(QStringLiteral("pic"));
    storage.strHandleRecordPath = m_dir.filePath(QStringLiteral("clip"));
    m_prompts.Install();
}

void TestPlaybackPanes::init()
{
    CDataCenter::GetInstance()->SetUserName(QStringLiteral("admin"));
    m_fixture.SetUp(m_ctx.get());
    // activation sets a talk on device 61, so the talk is cleared before every case.
    m_ctx->nTalkDeviceId = 0;
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get(), LOCAL_SEARCH_SERVICES(), m_clock);
    m_prompts.texts.clear();
}

void TestPlaybackPanes::cleanup()
{
    delete m_dlg;
    m_dlg = nullptr;
    m_fixture.TearDown();
}

// Starts a single-file playback of a device channel in `pane` and returns that pane's info; after
// this the pane's state is 2.
CPlayWndInfo *TestPlaybackPanes::PlayDevice(int pane, int device, int channel)
{
    Series_Play_Info_t task;
    task.nDeviceId = device;
    task.nChannel = channel;
    task.nPlayWnd = pane;
    task.files.push_back(File(device, channel));
    m_fixture.front->StartFilePlayback(task);
    return m_ctx->GetPlaybackWindow(pane);
}

void TestPlaybackPanes::layoutButtonsOnIdlePanes()
{
    // A new window plays nothing: only opening a file and the pane counts
    // are offered, as after a pane was closed.
    CVideoWnd *grid = m_dlg->Grid();
    // None of a playing pane's controls are enabled on an idle pane.
    for (Btn_type_EX button : {BTN_PAUSE, BTN_SLOWER, BTN_FASTER, BTN_SNAPSHOT, BTN_CLOSE})
        QVERIFY2(!grid->PaneButton(0, button)->isEnabled(), qPrintable(QString::number(int(button))));
    QVERIFY(!grid->ProgressSlider()->isEnabled());
    for (Btn_type_EX button : {BTN_OPEN_FILE, BTN_SHOW_FOUR, BTN_SHOW_EIGHT})
        QVERIFY2(grid->PaneButton(0, button)->isEnabled(), qPrintable(QString::number(int(button))));
    // Pane 5 is idle and not active, yet the pane-count buttons still act, and nothing is posted
    // for them.
    m_dlg->slot_BtnClicked(5, BTN_SHOW_FOUR);
    QCOMPARE(m_dlg->Grid()->ShownCount(), 4);
    m_dlg->slot_BtnClicked(5, BTN_SHOW_EIGHT);
    QCOMPARE(m_dlg->Grid()->ShownCount(), 8);
    QVERIFY(m_fixture.tap->Posted().isEmpty());
}

void TestPlaybackPanes::multiplayButtons()
{
    PlayDevice(0, 61, 0);
    PlayDevice(1, 61, 1);
    m_fixture.front->StartTimePlaybacks({});
    QVERIFY(m_fixture.front->AllWindowsMode());
    // Pause toggles every busy window and sets its button.
    m_dlg->slot_BtnClicked(1, BTN_PAUSE);
    QCOMPARE(m_ctx->GetPlaybackWindow(0)->nPlayStatus, 2);
    QCOMPARE(m_ctx->GetPlaybackWindow(1)->nPlayStatus, 2);
    QCOMPARE(m_dlg->Grid()->WndBtnState(0, BTN_PAUSE), 1);
    QCOMPARE(m_dlg->Grid()->WndBtnState(1, BTN_PAUSE), 1);
    QCOMPARE(m_fixture.tap->Of(CMD_PAUSE_PLAYBACK).size(), 2);
    // Opening a file is refused.
    m_dlg->SetFileChooser([](QWidget *) { return QStringLiteral("/tmp/never.dav"); });
    m_dlg->slot_BtnClicked(3, BTN_OPEN_FILE);
    QCOMPARE(m_prompts.texts, QStringList{Text("Tip.Multiplaying now,please first close multiplay!")});
    // Closing one pane closes and resets all nine.
    QSignalSpy resets(m_dlg, &CPlayBackDlg::sig_ResetWndBtnStatus);
    // Closing pane 0 also closes pane 1, resets all nine panes and ends multiplay.
    m_dlg->slot_BtnClicked(0, BTN_CLOSE);
    QCOMPARE(m_ctx->GetPlaybackWindow(1)->nState, 0);
    QCOMPARE(resets.size(), 9);
    QVERIFY(!m_fixture.front->AllWindowsMode());
}

void TestPlaybackPanes::openingAFileReplacesThePane()
{
    CPlayWndInfo *wnd = PlayDevice(2, 61, 0);
    const unsigned old = unsigned(wnd->nTaskId);
    QString asked;
    // The chooser records that it was asked, which shows that the open went on to pick a file.
    m_dlg->SetFileChooser([&asked](QWidget *) {
        asked = QStringLiteral("/tmp/7_clip.dav");
        return asked;
    });
    m_dlg->slot_BtnClicked(2, BTN_OPEN_FILE);
    QVERIFY(!asked.isEmpty());
    // The device playback is stopped first (no decode channel here, so the
    // file itself does not open).
    QCOMPARE(PlaybackStopMsg::From(m_fixture.tap->Of(CMD_STOP_PLAYBACK).last()).taskId, old);
    QCOMPARE(wnd->nState, 0);
}

void TestPlaybackPanes::timePlaybackPanes_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("panes");
    // The grid picks its pane count from the number of channels; for example, five channels show
    // six panes.
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("two") << 2 << 4;
    QTest::newRow("three") << 3 << 4;
    QTest::newRow("five") << 5 << 6;
    QTest::newRow("seven") << 7 << 7;
    QTest::newRow("nine") << 9 << 9;
}

void TestPlaybackPanes::timePlaybackPanes()
{
    QFETCH(int, channels);
    QFETCH(int, panes);
    CDevRecordSearchWidget *search = m_dlg->DeviceSearch();
    // The device must be in the search tree with kDay selected before channels can be checked and
    // played by time.
    m_dlg->slot_InsertDev(61, 0);
    search->Parts().calendar->setSelectedDate(kDay);
    QTreeWidgetItem *device = search->TreeModel()->FindDeviceItem(61, 0);
    std::vector<unsigned> ids;
    for (int c = 0; c < channels; ++c) {
        search->CheckBoxOf(device->child(c))->click();
        // One stored query result per checked channel, each under a fresh sequence id, gives the
        // playback records for that channel.
        const unsigned id = m_ctx->NextSequence();
        const RECORD_FILE_INFO f = File(61, c);
        CPlaybackStore::Instance()->AppendQueryFiles(id, &f, 1);
        ids.push_back(id);
    }
    // The time picked on the bar, 08:15:00, is where every started task must begin.
    m_dlg->Grid()->SetSelectedTime(8, 15, 0);
    emit m_dlg->Grid()->sig_TimerSliderdbClicked(0);
    QCOMPARE(m_prompts.texts, QStringList());
    QCOMPARE(m_dlg->DeviceSearch()->Checked().size(), channels);
    QCOMPARE(m_dlg->Grid()->ShownCount(), panes);
    QCOMPARE(m_fixture.tap->Of(CMD_START_PLAYBACK).size(), channels);
    // A single channel plays in one pane; more than one switches to multiplay.
    QCOMPARE(m_fixture.front->AllWindowsMode(), channels > 1);
    TIME_PLAYBACK_INFO task;
    const unsigned last = PlaybackStartMsg::From(m_fixture.tap->Of(CMD_START_PLAYBACK).last()).taskId;
    QCOMPARE(CPlaybackStore::Instance()->FindTimePlayback(last, &task), 0);
    QCOMPARE(task.tmPlayFrom, At(8, 15));
    // Channels fill panes in order from 0, so the last task sits in pane channels - 1.
    QCOMPARE(task.nPlayWnd, channels > 1 ? channels - 1 : 0);
    // The store is shared by every row, so each row closes its panes and drops its query results.
    m_fixture.front->CloseAllWindows();
    for (unsigned id : ids)
        CPlaybackStore::Instance()->RemoveQueryResult(id);
}

void TestPlaybackPanes::seekOnTheTaskDay()
{
    TIME_PLAYBACK_INFO task;
    task.nDeviceId = 61;
    task.nPlayWnd = 0;
    // A task that spans 00:00 to 23:00 on kDay and starts playing from 01:00.
    task.tmBegin = At(0, 0);
    task.tmPlayFrom = At(1, 0);
    task.tmEnd = At(23, 0);
    QVERIFY(m_fixture.front->StartTimePlayback(task, false));
    const unsigned id = unsigned(m_ctx->GetPlaybackWindow(0)->nTaskId);
    m_dlg->Grid()->SetSelectedTime(8, 15, 0);
    // Releasing the time bar posts one seek for the pane's task, and the stored start moves to
    // 08:15 on the task's day.
    emit m_dlg->Grid()->sig_TimerSliderReleased(0);
    const QList<PROCESS_MSG> seeks = m_fixture.tap->Of(CMD_SEEK_PLAYBACK);
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(PlaybackSeekMsg::From(seeks.first()).taskId, id);
    TIME_PLAYBACK_INFO stored;
    QCOMPARE(CPlaybackStore::Instance()->FindTimePlayback(id, &stored), 0);
    QCOMPARE(stored.tmPlayFrom, At(8, 15));
    m_fixture.front->CloseAllWindows();
}

void TestPlaybackPanes::noRecordForTheActivePane()
{
    // With pane 12 active, both a time start and a file start are refused with the same prompt,
    // and nothing is posted.
    m_ctx->nActivePlaybackWnd = 12;
    m_dlg->slot_StartTimePlayback();
    Series_Play_Info_t task;
    task.files.push_back(File(61, 0));
    m_dlg->slot_StartFilePlayback(task);
    QCOMPARE(m_prompts.texts, (QStringList{Text("Tip.Please select one Window!"), Text("Tip.Please select one Window!")}));
    QVERIFY(m_fixture.tap->Posted().isEmpty());
}

void TestPlaybackPanes::names_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("pane");
    // The pane's state is set directly; no playback runs here.
    QTest::addColumn<int>("state");   // 2 device, 3 file on the PC
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("vendor");  // of a stored file task, -1 none
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");  // below the folder; empty: no path
    // The "7_" prefix comes from the stored file task's nPlayerPort. With format 0 a clip ends in
    // .h264 and a snapshot in .jpg; with format 1 they end in .avi and .bmp.
    QTest::newRow("clip of a PC file of vendor 7") << 2 << 2 << 3 << 0 << 7 << 0
                                                   << "clip/7_Local_WndNo_2_StartTime_20260302_101112.h264";
    QTest::newRow("snapshot of Gate") << 1 << 0 << 2 << 61 << -1 << 0 << "pic/Gate_1_0CapTime_20260302_101112.jpg";
    QTest::newRow("bitmap snapshot of a PC file") << 1 << 4 << 3 << 0 << -1 << 1 << "pic/WndNo_4CapTime_20260302_101112.bmp";
    QTest::newRow("clip of a device by time") << 2 << 1 << 2 << 61 << -1 << 1
                                              << "clip/Net_Gate_1_1_StartTime_20260302_101112.avi";
    QTest::newRow("clip of a device file task") << 2 << 3 << 2 << 61 << 2 << 0
                                                << "clip/2_Net_Gate_1_3_StartTime_20260302_101112.h264";
    // The three characters of "../x" each become '_', so the device name "___x" cannot leave the
    // picture folder.
    QTest::newRow("a name with a path") << 1 << 0 << 2 << 62 << -1 << 0 << "pic/___x_1_0CapTime_20260302_101112.jpg";
    // Device 99 is not in the tree, so no path is built and the call returns false.
    QTest::newRow("a dropped device") << 1 << 0 << 2 << 99 << -1 << 0 << QString();
}

void TestPlaybackPanes::names()
{
    QFETCH(int, kind);
    QFETCH(int, pane);
    QFETCH(int, state);
    QFETCH(int, device);
    QFETCH(int, vendor);
    QFETCH(int, format);
    QFETCH(QString, expected);
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(pane);
    // Pane fields are written by hand, with a fresh task id, so the name is built from exactly
    // these values.
    wnd->nState = state;
    wnd->nDeviceId = device;
    wnd->nChannel = 0;
    wnd->nTaskId = int(m_ctx->NextSequence());
    if (vendor >= 0) {
        Series_Play_Info_t task;
        // Only nPlayerPort is set on the stored task; that is the value behind the vendor prefix.
        task.nPlayerPort = vendor;
        CPlaybackStore::Instance()->PutFilePlayback(unsigned(wnd->nTaskId), task);
    }
    QString path;
    const bool built = m_dlg->BuildMediaFilePath(kind, pane, &path, format);
    QCOMPARE(built, !expected.isEmpty());
    if (built)
        QCOMPARE(path, m_dir.filePath(expected));
    // The stored task is removed and the pane reset, so the next row starts from an idle pane.
    CPlaybackStore::Instance()->RemoveFilePlayback(unsigned(wnd->nTaskId));
    wnd->Reset();
}

void TestPlaybackPanes::activation()
{
    // An idle pane: the time bar beside the device search, the slider
    // beside the local search (and the list shows the local result).
    m_dlg->slot_onActiveWnd(3);
    // An idle pane shows the time bar while the device search (accordion item 0) is open, and the
    // slider when the local search (item 1) is open.
    QCOMPARE(m_dlg->Grid()->ViewType(), PLAYBACK_VIEW_TIMEBAR);
    m_dlg->Accordion()->setCurrentItem(1);
    QCOMPARE(m_dlg->Grid()->ViewType(), PLAYBACK_VIEW_SLIDER);
    // Opening the local search also switches the result list to source 1.
    QCOMPARE(m_dlg->ResultFrame()->Source(), 1);
    m_dlg->Accordion()->setCurrentItem(0);
    QCOMPARE(m_dlg->Grid()->ViewType(), PLAYBACK_VIEW_TIMEBAR);

    // While a talk runs no sound changes.
    CPlayWndInfo *wnd = PlayDevice(1, 61, 0);
    wnd->bSound = true;
    // A talk on the same device is running, so activating the pane must not stop any sound;
    // soundStops counts the stops.
    m_ctx->nTalkDeviceId = 61;
    const int stops = m_fixture.soundStops;
    m_dlg->slot_onActiveWnd(1);
    QCOMPARE(m_fixture.soundStops.load(), stops);
    // A playing pane shows the slider.
    QCOMPARE(m_dlg->Grid()->ViewType(), PLAYBACK_VIEW_SLIDER);

    // A file task of vendor 4 cannot be clipped.
    Series_Play_Info_t task;
    CPlaybackStore::Instance()->FindFilePlayback(unsigned(wnd->nTaskId), &task);
    // Only the stored vendor changes; activating the pane again then disables the clip button
    // (state -1).
    task.nPlayerPort = 4;
    CPlaybackStore::Instance()->PutFilePlayback(unsigned(wnd->nTaskId), task);
    m_dlg->slot_onActiveWnd(1);
    QCOMPARE(m_dlg->Grid()->WndBtnState(1, BTN_RECORD), -1);
}

void TestPlaybackPanes::failedSnapshotsAndClipsSayWhy_data()
{
    // The panes here have no decode channels: every snapshot and clip fails,
    // and the prompt names what the folder's side shows.
    QTest::addColumn<int>("kind");       // 1 snapshot, 2 clip
    // "file" replaces the folder with a file, "disk" makes every disk report full, "unset" clears
    // the setting, and an empty value leaves the folder as it is.
    QTest::addColumn<QString>("fault");  // "file" (the folder is a file), "disk", "unset" or none
    QTest::addColumn<QString>("reason");
    const QString unknown = Text("Tip.Unknown error!");
    const QString full = Text("Tip.There is no enough disk space!");
    const QString unset = Text("Tip.The directory is not exist!");
    for (int kind : {1, 2}) {
        // The "file" reason names the folder with the platform's native separators.
        const QString folder = QDir::toNativeSeparators(m_dir.filePath(kind == 1 ? "pic" : "clip"));
        const char *what = kind == 1 ? "snapshot" : "clip";
        QTest::addRow("%s, folder replaced by a file", what)
            << kind << "file" << Text("Tip.Folder not writable").arg(folder, QStringLiteral("Not a directory"));
        QTest::addRow("%s, disk full", what) << kind << "disk" << full;
        QTest::addRow("%s, no folder set", what) << kind << "unset" << unset;
        // With the folder as it should be, the failure comes from the player itself and is
        // reported as an unknown error.
        QTest::addRow("%s, the player refuses", what) << kind << "" << unknown;
    }
}

void TestPlaybackPanes::failedSnapshotsAndClipsSayWhy()
{
    QFETCH(int, kind);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    STORAGE_CONFIG &storage = CDataCenter::GetInstance()->GetConfig().storage;
    // A reference into the live settings, so the faults below change what the dialog reads.
    QString &setting = kind == 1 ? storage.strPicturePath : storage.strHandleRecordPath;
    const QString folder = setting;
    // The destructor also runs when a failed check returns early. It puts back the disk-space
    // source, removes a file that took the folder's place and restores the setting, so the next
    // row starts clean.
    struct Restore {
        QString &setting;
        QString folder;
        ~Restore()
        {
            SetDiskSpaceSource({});
            if (QFileInfo(folder).isFile())
                QFile::remove(folder);
            setting = folder;
        }
    } restore{setting, folder};
    if (fault == QLatin1String("file")) {
        // The folder is removed and an empty file created at its path.
        QDir(folder).removeRecursively();
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (fault == QLatin1String("disk")) {
        playbacktest::FillEveryDisk();
    } else if (fault == QLatin1String("unset")) {
        setting.clear();
    }
    CPlayWndInfo *wnd = PlayDevice(0, 61, 0);
    QCOMPARE(wnd->nState, 2);
    m_dlg->slot_BtnClicked(0, kind == 1 ? BTN_SNAPSHOT : BTN_RECORD);
    const char *key = kind == 1 ? "Playback.Snapshot failed" : "Playback.Clip failed";
    // The prompt is the failure text for the kind, with the row's reason in place of %1.
    QCOMPARE(m_prompts.texts, QStringList{Text(key).arg(reason)});
    // A clip that did not start is not shown as recording.
    QVERIFY(!wnd->bRecording);
    QVERIFY(m_dlg->Grid()->WndBtnState(0, BTN_RECORD) != 1);
    m_fixture.front->CloseAllWindows();
}

void TestPlaybackPanes::timeTaskStopsAtOrPastItsEnd()
{
    TIME_PLAYBACK_INFO task;
    task.nDeviceId = 61;
    task.nPlayWnd = 0;
    task.tmBegin = At(8, 0);
    // A task from 08:00 to 08:10 on kDay.
    task.tmPlayFrom = At(8, 0);
    task.tmEnd = At(8, 10);
    QVERIFY(m_fixture.front->StartTimePlayback(task, false));
    const unsigned id = unsigned(m_ctx->GetPlaybackWindow(0)->nTaskId);
    // Clears the seeking flag that the start leaves set, as a seek reply would, so the positions
    // below are applied.
    m_ctx->GetPlaybackWindow(0)->seeking = false;
    auto position = [this, id](uint32_t value) {
        PlaybackEventMsg m;
        m.event = PLAYBACK_EVENT_POSITION;
        m.taskType = PLAYBACK_TASK_TIME;
        m.taskId = id;
        m.value = int(value);
        PROCESS_MSG msg;
        m.To(msg);
        playbacktest::OnOtherThread([this, msg] { m_dlg->HandlePlaybackNotify(msg); });
        QVERIFY(playbacktest::Drain(m_dlg));
    };
    // Positions are epoch seconds, while the cursor counts seconds of the day: 08:05 gives 8 *
    // 3600 + 5 * 60 = 29100, and no stop is posted yet.
    position(At(8, 5));
    QCOMPARE(m_dlg->Grid()->CursorSecond(), 8 * 3600 + 5 * 60);
    QCOMPARE(m_fixture.tap->Of(CMD_STOP_PLAYBACK).size(), 0);
    // A playback at a faster pace skips the end second.
    position(At(8, 10, 2));
    QCOMPARE(m_fixture.tap->Of(CMD_STOP_PLAYBACK).size(), 1);
    QCOMPARE(m_ctx->GetPlaybackWindow(0)->nState, 0);
}

void TestPlaybackPanes::pictureFetchesEndWithTheirReason_data()
{
    // A picture of a device's search result, fetched for showing outside
    // the download queue: how its fetch goes, and the prompt it ends with
    // (empty: shown, no prompt).
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("prompt");
    const QString failed = Text("Playback.Picture failed");
    QTest::newRow("shown") << "shown" << QString();
    // Each reason is filled into the same failure text; the waiting texts also take the wait in
    // seconds.
    QTest::newRow("start refused") << "refused" << failed.arg(Text("Tip.The device refused the download!"));
    QTest::newRow("start not answered")
        << "unanswered" << failed.arg(Text("Playback.Download no answer").arg(CDownloadList::kDefaultStartWaitSecs));
    QTest::newRow("no data after the start")
        << "no data" << failed.arg(Text("Playback.Download no data").arg(CPlaybackSession::kDefaultFirstDataWaitSecs));
    QTest::newRow("file not put in place") << "not placed" << failed.arg(Text("Playback.Download not placed"));
}

void TestPlaybackPanes::pictureFetchesEndWithTheirReason()
{
    QFETCH(QString, how);
    QFETCH(QString, prompt);
    Series_Play_Info_t picture;
    picture.nSourceId = 0;
    picture.nDeviceId = 61;
    picture.nChannel = 0;
    // A picture from the device's search result, fetched by download so it can be opened, rather
    // than played.
    picture.bOpenPicture = true;
    picture.bDownload = true;
    RECORD_FILE_INFO file = File(61, 0);
    file.byPicture = 1;
    picture.files.push_back(file);
    m_dlg->slot_StartFilePlayback(picture);
    QCOMPARE(m_fixture.tap->Of(CMD_START_PLAYBACK).size(), 1);
    const PlaybackStartMsg start = PlaybackStartMsg::From(m_fixture.tap->Of(CMD_START_PLAYBACK).first());
    QCOMPARE(start.taskType, int(PLAYBACK_TASK_DOWNLOAD_FILE));
    // The fetch is tracked under its start's task id until it ends.
    QCOMPARE(m_dlg->PictureFetches(), std::vector<unsigned>{start.taskId});
    // Counts only the stops posted for this fetch's task.
    auto stops = [this, &start] {
        int n = 0;
        for (const PROCESS_MSG &m : m_fixture.tap->Of(CMD_STOP_PLAYBACK))
            n += PlaybackStopMsg::From(m).taskId == start.taskId ? 1 : 0;
        return n;
    };
    PlaybackEventMsg event;
    event.taskType = PLAYBACK_TASK_DOWNLOAD_FILE;
    event.taskId = start.taskId;
    // The wait for an answer to the start, in milliseconds, on the manual clock.
    const qint64 bound = qint64(CDownloadList::kDefaultStartWaitSecs) * 1000;
    if (how == QLatin1String("unanswered")) {
        // Just short of the bound nothing happens (the marker behind the
        // alarm's look at the clock); at it, the fetch is given up.
        m_clock->AdvanceMs(bound - 1);
        QVERIFY(playbacktest::Drain(m_dlg));
        QVERIFY(m_prompts.texts.isEmpty());
        m_clock->AdvanceMs(1);
        // QTRY waits up to 5 seconds of real time for the expired wait to raise its prompt.
        QTRY_VERIFY_WITH_TIMEOUT(!m_prompts.texts.isEmpty(), 5000);
    } else if (how == QLatin1String("refused")) {
        // An answer of -1 refuses the start; 0 accepts it.
        QVERIFY(playbacktest::AnswerStart(m_dlg, *m_fixture.tap, start.taskId, -1));
    } else {
        QVERIFY(playbacktest::AnswerStart(m_dlg, *m_fixture.tap, start.taskId, 0));
        if (how == QLatin1String("shown")) {
            event.event = PLAYBACK_EVENT_POSITION;
            // A finished position shows the picture, so no prompt is expected.
            event.value = PLAYBACK_POSITION_FINISHED;
        } else {
            event.event = PLAYBACK_EVENT_ERROR;
            event.reason = how == QLatin1String("no data") ? PLAYBACK_ERROR_NO_DATA : PLAYBACK_ERROR_NOT_PLACED;
        }
        QVERIFY(playbacktest::HandOverEvent(m_dlg, event));
    }
    QCOMPARE(m_prompts.texts, prompt.isEmpty() ? QStringList() : QStringList{prompt});
    // Every ending, with or without a prompt, removes the fetch from the list.
    QVERIFY(m_dlg->PictureFetches().empty());
    // A refused start leaves nothing to stop; every other end stops the fetch once.
    QCOMPARE(stops(), how == QLatin1String("refused") ? 0 : 1);
    // Whatever comes later (the bound's time, a start's answer after the
    // bound, a late failure) tells nothing more.
    m_clock->AdvanceMs(2 * bound);
    if (how == QLatin1String("unanswered")) {
        QVERIFY(playbacktest::AnswerStart(m_dlg, *m_fixture.tap, start.taskId, 0));
        QVERIFY(m_dlg->PictureFetches().empty());
    }
    event.event = PLAYBACK_EVENT_ERROR;
    event.reason = PLAYBACK_ERROR_STALLED;
    QVERIFY(playbacktest::HandOverEvent(m_dlg, event));
    // The late events add no prompt, so each fetch ends with at most one.
    QCOMPARE(m_prompts.texts, prompt.isEmpty() ? QStringList() : QStringList{prompt});
    // The store entry is removed so the next row finds no leftover task.
    CPlaybackStore::Instance()->RemoveFilePlayback(start.taskId);
}

void TestPlaybackPanes::aLocalPictureThatIsGoneSaysSo()
{
    // A picture of the local search whose file was removed meanwhile.
    Series_Play_Info_t picture;
    // Source 1 is the local search; the file is marked local and named after a path in m_dir that
    // does not exist.
    picture.nSourceId = 1;
    RECORD_FILE_INFO file = File(61, 0);
    file.byPicture = 1;
    file.byLocal = 1;
    // Copies the UTF-8 path into the record's fixed-size name field.
    CopyFixedText(file.szFileName, sizeof file.szFileName, m_dir.filePath(QStringLiteral("gone.jpg")).toUtf8());
    picture.files.push_back(file);
    m_dlg->slot_StartFilePlayback(picture);
    QCOMPARE(m_prompts.texts,
             QStringList{Text("Playback.Picture failed").arg(Text("Tip.Open file failed!"))});
}

// Generates main(), which runs every private slot of TestPlaybackPanes.
QTEST_MAIN(TestPlaybackPanes)
#include "tst_playbackpanes.moc"
