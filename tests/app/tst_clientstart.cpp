// The whole client in a temporary tree laid out as an installation (see
// support/ClientTree.h), started on a copy of the default data:
// - in-process runs: this executable links itself into the tree and runs
//   there as a child that calls RunClient with the real log-in, so every
//   service finds the tree's files; the child checks what it sees and ends
//   with the number of failed checks;
// - the real ovxclient in the tree, ended with SIGTERM;
// - a start after a crash: a client killed with SIGKILL (its backup program
//   follows it), or a backup program left behind on the port, and the next
//   client runs exactly one backup program of its own, which answers, with
//   no prompt;
// - the smoke test on the default data: every device logs in, the live
//   pages show the simulated devices and their pictures at once, "open all"
//   opens every channel of the NVR, a double click opens a channel, a
//   snapshot has the main stream's size, a pane's record button toggles that
//   pane only, and the layout survives the close.
#include "app/ClientMain.h"
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/records/DeviceInfo.h"
#include "core/datacenter/SystemConfig.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "liveview/DisplayWidget.h"
#include "liveview/RTMonitorOption.h"
#include "liveview/devicetree/DeviceTreeWidget.h"
#include "liveview/devicetree/MyTreeWidget.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/backup/BackupClient.h"
#include "mainwindow/backup/BackupRecord.h"
#include "mainwindow/PreviewFile.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "mainwindow/login/LoginDialog.h"
#include "support/ArkivoStatus.h"
#include "support/ClientDrive.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "support/LiveTreeRows.h"
#include "uikit/SliderSplitterTree.h"
#include "uikit/TipsDlg.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QToolButton>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <memory>
#include <cstdio>

namespace {

const char kChildSwitch[] = "--client-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
const char kLobbyTour[] = "Lobby tour";

// --------------------------------------------------------------- child side

using clienttree::Check;

// Ids of the devices of the data center and how many have a log-in handle.
void CountLogins(int *devices, int *loggedIn, QStringList *waiting)
{
    *devices = 0;
    *loggedIn = 0;
    CDataCenter *dc = CDataCenter::GetInstance();
    for (DeviceInfoRef device = dc->GetFirstDevice(); device; device = dc->GetNextDevice()) {
        ++*devices;
        if (device.Copy().lLoginHandle != 0)
            ++*loggedIn;
        else if (waiting)
            waiting->append(QString::number(device.Id()));
    }
}

// The default data's devices: id, name, group, the tag of their pictures.
struct DEFAULT_DEVICE {
    int id;
    const char *name;
    int group;
};
const DEFAULT_DEVICE kDefaultDevices[] = {
    {3, "Front DVR", 1}, {4, "Store NVR", 1}, {5, "Wall Decoder", 1}, {6, "Lobby Camera", 2}, {7, "Cloud Camera", 2},
};
const int kFrontDvr = 3;
const char kFrontDvrTag[] = "DVR1";
const int kStoreNvr = 4;
const char kStoreNvrTag[] = "NVR1";
const int kLobbyCamera = 6;
const char kLobbyCameraTag[] = "IPC1";

// Two pictures of the device's channel, the second with a later frame number.
bool ShowsRisingPictures(QWidget *pane, const char *tag, int channel)
{
    unsigned first = 0, later = 0;
    return pane && livetest::WaitForScaledPicture(pane, tag, channel, 0, &first)
           && livetest::WaitForScaledPicture(pane, tag, channel, first, &later)
           && later > first;
}

// "Open all" on the Store NVR while two of its channels show in windows
// other than their own: all eight channels open, one to a window from the
// selected window 0 on.
void OpenAllOfTheNvr(CMainWidget &window, CDeviceTreeWidget &tree)
{
    CAppContext *ctx = window.Context();
    CVideoWnd *panes = qobject_cast<CDisplayWidget *>(window.Page(PAGE_LIVE_GRID))->VideoWnd();
    CRealPlayHandle *front = CRealPlayHandle::Instance();
    // The restored layout shows channel 0 in window 3.
    front->OpenVideo(kStoreNvr, 1, 1, 1, VIDEO_WINDOW_LIVE);
    Check(ShowsRisingPictures(panes->GetHWND(3), kStoreNvrTag, 0) && ShowsRisingPictures(panes->GetHWND(1), kStoreNvrTag, 1),
          QStringLiteral("the NVR's channels 0 and 1 show in windows 3 and 1"));

    ctx->nActiveLiveWnd = 0;
    tree.View()->setCurrentIndex(tree.ViewIndex(DeviceRow(kStoreNvr)));
    tree.RunMenuCommand(CDeviceTreeWidget::MENU_OPEN_ALL_MAIN);
    Check(ctx->nSplitCount.load() >= 8, QStringLiteral("open all asks for a split of eight windows"));
    int open = 0;
    for (int channel = 0; channel < 8; ++channel) {
        CPlayWndInfo *wnd = ctx->GetWindow(channel);
        if (livetest::WaitUntil([wnd, channel] {
                return wnd->nState == 1 && wnd->nDeviceId == kStoreNvr && wnd->nChannel == channel;
            }) && ShowsRisingPictures(panes->GetHWND(channel), kStoreNvrTag, channel))
            ++open;
    }
    Check(open == 8, QStringLiteral("open all shows the NVR's eight channels in windows 0-7 (%1 of 8)").arg(open));
}

// A snapshot of window 3 (the recorder's channel 2, opened with the main
// stream) is at the main stream's size; the record button of window 3 turns
// its recording on, off and on again and touches no other window. The
// recording still runs at the close, which stops it.
void SnapshotAndRecord(CMainWidget &window)
{
    CAppContext *ctx = window.Context();
    CDataCenter *dc = CDataCenter::GetInstance();
    CVideoWnd *panes = qobject_cast<CDisplayWidget *>(window.Page(PAGE_LIVE_GRID))->VideoWnd();
    STORAGE_CONFIG &storage = dc->GetConfig().storage;
    const QString root = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    storage.strPicturePath = root + QStringLiteral("/Picture");
    storage.strHandleRecordPath = root + QStringLiteral("/Record");
    storage.nCapture = 0;
    QDir().mkpath(storage.strHandleRecordPath);

    QTest::mouseClick(panes->GetHWND(3), Qt::LeftButton);
    Check(ctx->nActiveLiveWnd.load() == 3, QStringLiteral("a click makes window 3 the active one"));
    QTest::mouseClick(panes->PaneButton(3, BTN_SNAPSHOT), Qt::LeftButton);
    QImage picture;
    livetest::WaitUntil([&] {
        const QFileInfoList files = QDir(storage.strPicturePath).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files);
        if (!files.isEmpty())
            picture = QImage(files.first().filePath());
        return !picture.isNull();
    });
    Check(picture.size() == QSize(704, 576),
          QStringLiteral("the main-stream snapshot is at the recorder's main size (%1x%2)")
              .arg(picture.width()).arg(picture.height()));

    QToolButton *record = panes->PaneButton(3, BTN_RECORD);
    const std::string key = MakeChannelKey(kFrontDvr, 2);
    QStringList seen;
    for (const bool on : {true, false, true}) {
        QTest::mouseClick(record, Qt::LeftButton);
        const bool shown = livetest::WaitUntil([&] {
            return dc->IsChannelRecording(key) == on && ctx->GetWindow(3)->bRecording == on
                   && panes->WndBtnState(3, BTN_RECORD) == int(on) && record->isChecked() == on;
        });
        seen << (shown ? (on ? QStringLiteral("on") : QStringLiteral("off")) : QStringLiteral("?"));
    }
    Check(seen == QStringList({"on", "off", "on"}),
          QStringLiteral("the record button of window 3 shows on, off, on (%1)").arg(seen.join(QLatin1Char(','))));
    bool othersUntouched = true;
    for (int w = 0; w < ctx->nSplitCount.load(); ++w) {
        const CPlayWndInfo *wnd = ctx->GetWindow(w);
        if (w != 3 && (wnd->bRecording || panes->WndBtnState(w, BTN_RECORD) != 0
                       || dc->IsChannelRecording(MakeChannelKey(wnd->nDeviceId, wnd->nChannel))))
            othersUntouched = false;
    }
    Check(othersUntouched, QStringLiteral("no other window records"));
}

// The smoke run on the shown window: the tree of the default devices, the
// restored layout's live video, "open all" on the NVR, a double click on a
// channel, a snapshot and the record button.
void Smoke(CMainWidget &window)
{
    auto *grid = qobject_cast<CDisplayWidget *>(window.Page(PAGE_LIVE_GRID));
    auto *panel = qobject_cast<CRTMonitorOption *>(window.Page(PAGE_LIVE_SIDE));
    Check(grid && panel && window.CurrentCenterPage() == grid, QStringLiteral("the Monitor page shows the live grid and its side panel"));
    if (!grid || !panel)
        return;
    CDeviceTreeWidget *tree = panel->DeviceTree();
    QMyTreeWidget *rows = tree->Tree();
    QTreeWidgetItem *root = rows->topLevelItemCount() == 1 ? rows->topLevelItem(0) : nullptr;
    Check(root && root->childCount() == 2 && root->child(0)->text(0) == QLatin1String("Recorders")
              && root->child(1)->text(0) == QLatin1String("Cameras"),
          QStringLiteral("the tree lists the two groups under the root"));
    bool named = root != nullptr;
    for (const DEFAULT_DEVICE &d : kDefaultDevices) {
        QTreeWidgetItem *row = DeviceRow(d.id);
        named = named && tree->IsTreeRow(row) && row->text(0) == QLatin1String(d.name)
                && row->parent() == root->child(d.group - 1);
    }
    Check(named, QStringLiteral("the tree lists the simulated devices in their groups"));
    Check(livetest::WaitUntil([tree] { return ChannelRows(tree, kFrontDvr) == 4; }),
          QStringLiteral("the logged-in recorder shows its four channels"));

    // Live video at once: the restored layout's first window.
    CVideoWnd *panes = grid->VideoWnd();
    Check(ShowsRisingPictures(panes->GetHWND(0), kFrontDvrTag, 0),
          QStringLiteral("the restored window 0 shows the recorder's channel 0 live"));

    CAppContext *ctx = window.Context();
    OpenAllOfTheNvr(window, *tree);

    // A double click on channel 2 opens it in the active window 3.
    ctx->nActiveLiveWnd = 3;
    QTreeWidgetItem *channel = DeviceRow(kFrontDvr)->child(2);
    const QModelIndex index = tree->ViewIndex(channel);
    tree->View()->setCurrentIndex(index);
    emit tree->View()->doubleClicked(index);
    CPlayWndInfo *wnd = ctx->GetWindow(3);
    Check(livetest::WaitUntil([wnd] { return wnd->nState == 1 && wnd->nDeviceId == kFrontDvr && wnd->nChannel == 2; }),
          QStringLiteral("the double click opens the channel in window 3"));
    Check(ShowsRisingPictures(panes->GetHWND(3), kFrontDvrTag, 2),
          QStringLiteral("window 3 shows the recorder's channel 2 with rising frame numbers"));

    SnapshotAndRecord(window);
}

bool ProcessGone(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The running (not ended) processes of `executable`, by the path they were
// started from.
QList<qint64> RunningProcessesOf(const QString &executable)
{
    QList<qint64> pids;
    const QString wanted = QFileInfo(executable).absoluteFilePath();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (exe != wanted)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        if (close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z')
            pids << pid;
    }
    return pids;
}

// Runs the client as main() does, with the real log-in dialog; `mode` says
// what the shown window is checked for before it is closed the way the
// close button closes it (question answered).
int RunChild(const QString &mode, char *program)
{
    bool dialogShown = false;
    QStringList prompts;
    TipsDlg::SetAnswerer([&prompts](TipsDlg &box) {
        prompts.append(box.objectName());
        return 1;
    });

    CLIENT_START start;
    InstallClientPages(start.services);
    int questions = 0;
    start.services.ask = [&questions](const QString &, const QString &) {
        ++questions;
        return 1;
    };
    start.login = [&dialogShown](const QString &appDir) {
        // Fires only when the dialog runs its own loop, i.e. shows itself.
        QTimer shownGuard;
        shownGuard.setSingleShot(true);
        QObject::connect(&shownGuard, &QTimer::timeout, [&dialogShown] {
            dialogShown = true;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<LoginDialog *>(w))
                    dialog->reject();
        });
        shownGuard.start(0);
        const int result = ExecLoginDialog(appDir);
        shownGuard.stop();
        return result;
    };

    qint64 backupPid = 0;
    bool closedWithBackupGone = false;
    start.shown = [&](CMainWidget &window) {
        Check(!dialogShown, QStringLiteral("logged in without the log-in dialog"));
        Check(prompts.isEmpty(), QStringLiteral("no prompt at start-up"));
        Check(window.isVisible(), QStringLiteral("the main window shows"));
        CAppContext *ctx = window.Context();
        CClient *backup = window.BackupClient();
        backupPid = backup ? backup->ProcessId() : 0;
        Check(backupPid > 0, QStringLiteral("the backup program runs beside the client"));

        QPointer<CMainWidget> target(&window);
        const bool ask = mode == QLatin1String("defaultData");
        auto closeNow = [target, backup, ask, &backupPid, &closedWithBackupGone] {
            if (!target)
                return;
            // The close button's way (the question answered by the hook): the
            // backup program is asked to quit and waited for before the
            // windows close.
            target->on_closeBtn_clicked(false, ask);
            closedWithBackupGone = backup && !backup->HasProcess() && ProcessGone(backupPid);
        };

        if (mode == QLatin1String("afterCrash")) {
            // The one backup program of the tree is the client's own, and it
            // answers: a pause or a resume comes back as the state it asked.
            const QString arkivo = QCoreApplication::applicationDirPath() + QStringLiteral("/Arkivo");
            const QList<qint64> running = RunningProcessesOf(arkivo);
            Check(running == QList<qint64>{backupPid},
                  QStringLiteral("one backup program runs, the client's own (%1 of the tree, own %2)")
                      .arg(running.size()).arg(backupPid));
            const bool recording = ctx->nBackupState.load() == BACKUP_RECORDING;
            const int asked = recording ? BACKUP_PAUSED : BACKUP_RECORDING;
            if (recording)
                window.PauseBackup();
            else
                window.ResumeBackup();
            const bool answered = livetest::WaitUntil([ctx, asked] { return ctx->nBackupState.load() == asked; });
            Check(answered, QStringLiteral("the backup program answers the %1").arg(recording ? "pause" : "resume"));
            Check(backup && backup->HasProcess() && backup->ProcessId() == backupPid && !ProcessGone(backupPid)
                      && RunningProcessesOf(arkivo) == QList<qint64>{backupPid},
                  QStringLiteral("the client's backup program still runs, the only one"));
            Check(prompts.isEmpty(), QStringLiteral("no prompt while it runs (%1)").arg(prompts.join(QLatin1Char('|'))));
            QTimer::singleShot(0, &window, closeNow);
        } else if (mode == QLatin1String("defaultData")) {
            Check(ctx->nSplitCount.load() == 4, QStringLiteral("the saved layout sets a 4-window split"));
            // Every device of data.xml logs in to its stand-in.
            auto *poll = new QTimer(&window);
            auto deadline = std::make_shared<QDeadlineTimer>(30000);
            QObject::connect(poll, &QTimer::timeout, [poll, deadline, closeNow, target] {
                int devices = 0, loggedIn = 0;
                QStringList waiting;
                CountLogins(&devices, &loggedIn, &waiting);
                if (devices > 0 && loggedIn == devices) {
                    poll->stop();
                    Check(devices == 5, QStringLiteral("data.xml holds the five simulated devices (%1)").arg(devices));
                    Check(true, QStringLiteral("every device logged in"));
                    if (target)
                        Smoke(*target);
                    closeNow();
                } else if (deadline->hasExpired()) {
                    poll->stop();
                    Check(false, QStringLiteral("every device logged in (%1 of %2; waiting: %3)")
                                     .arg(loggedIn).arg(devices).arg(waiting.join(QLatin1Char(','))));
                    closeNow();
                }
            });
            poll->start(20);
        } else {
            const bool expectPlan = mode == QLatin1String("savedPlan");
            Check((ctx->bTaskRunning.load() == 1) == expectPlan,
                  expectPlan ? QStringLiteral("the saved plan runs again") : QStringLiteral("no plan of an unknown name runs"));
            if (expectPlan) {
                Check(ctx->strRunningTask == kLobbyTour, QStringLiteral("the running plan is the saved one"));
                // The tour's window 1 is live pane 0: the lobby camera shows
                // there, opened by the plan.
                auto *grid = qobject_cast<CDisplayWidget *>(window.Page(PAGE_LIVE_GRID));
                const CPlayWndInfo *wnd = ctx->GetWindow(0);
                const bool opened = livetest::WaitUntil([wnd] {
                    return wnd->nState == 1 && wnd->nDeviceId == kLobbyCamera && wnd->nChannel == 0
                           && wnd->nOpenPurpose == VIDEO_WINDOW_PLAN;
                });
                Check(opened, QStringLiteral("the tour opens the lobby camera in window 0 (state %1, device %2, channel %3, purpose %4)")
                                  .arg(wnd->nState).arg(wnd->nDeviceId).arg(wnd->nChannel).arg(wnd->nOpenPurpose));
                Check(grid && ShowsRisingPictures(grid->VideoWnd()->GetHWND(0), kLobbyCameraTag, 0),
                      QStringLiteral("window 0 shows the tour's lobby camera live"));
            }
            QTimer::singleShot(0, &window, closeNow);
        }
    };

    clientchild::RunClientToEnd(program, start);
    Check(closedWithBackupGone, QStringLiteral("the close waited until the backup program had ended"));
    if (mode == QLatin1String("defaultData")) {
        Check(questions == 1, QStringLiteral("the close asked once"));
        // The layout written at the close names the channel in its window.
        PREVIEW_LAYOUT layout;
        const QString preview = QFileInfo(QFile::decodeName(program)).absolutePath()
                                + QStringLiteral("/../User/admin/preview.xml");
        bool named = false;
        if (ReadPreviewFile(preview, &layout))
            for (const PREVIEW_WND &w : layout.windows)
                named = named || (w.wndNo == 3 && w.deviceId == kFrontDvr && w.channel == 2 && w.playStatus == 1);
        Check(named, QStringLiteral("preview.xml names the recorder's channel 2 in window 3"));
    }
    // The backup stand-in's status: the quit command was the one command it got.
    QFile status(QFileInfo(QFile::decodeName(program)).absolutePath() + QStringLiteral("/../User/admin/Arkivo.status"));
    const QByteArray lines = status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
    if (mode == QLatin1String("afterCrash")) {
        Check(lines.contains("commands=2\n"), QStringLiteral("the backup program got the pause or resume and the quit command"));
        Check(prompts.isEmpty(), QStringLiteral("no prompt at all (%1)").arg(prompts.join(QLatin1Char('|'))));
    } else {
        Check(lines.contains("commands=1\n"), QStringLiteral("the backup program got the quit command"));
    }
    return clienttree::ChildFailures();
}

// -------------------------------------------------------------- parent side

QString ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class TestClientStart : public QObject
{
    Q_OBJECT
private slots:
    void startsOnTheDefaultData_data();
    void startsOnTheDefaultData();
    void endsWithZeroOnSigterm();
    void startAfterACrash_data();
    void startAfterACrash();
};

void TestClientStart::startsOnTheDefaultData_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("planName");
    QTest::addColumn<QString>("shows");   // a check the child must have passed
    // The smoke run: no dialog, the window, every device, the tree, live
    // video at once, a double click, the close.
    QTest::newRow("default data") << "defaultData" << QString()
                                  << "PASS: preview.xml names the recorder's channel 2 in window 3";
    QTest::newRow("saved plan restarts") << "savedPlan" << QString::fromLatin1(kLobbyTour)
                                         << "PASS: window 0 shows the tour's lobby camera live";
    QTest::newRow("plan the scheme lacks") << "unknownPlan" << "Gone" << "PASS: no plan of an unknown name runs";

}

void TestClientStart::startsOnTheDefaultData()
{
    QFETCH(QString, mode);
    QFETCH(QString, planName);
    QFETCH(QString, shows);
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_child"));
    QVERIFY(!program.isEmpty());

    if (!planName.isEmpty()) {
        // One tour on the lobby camera; the saved layout names a plan.
        QVERIFY(WriteFile(tree.User() + QStringLiteral("/admin/MonitorScheme.xml"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<MonitorScheme>\n"
                          "    <Tasks idCreator=\"2\">\n"
                          "        <Task id=\"1\" name=\"Lobby tour\" windows=\"4\">\n"
                          "            <Window wndNO=\"1\">\n"
                          "                <Channel id=\"6\" no=\"0\" subStream=\"0\" timeSpan=\"10\" presetPos=\"-1\" />\n"
                          "            </Window>\n        </Task>\n    </Tasks>\n</MonitorScheme>\n"));
        const QString preview = tree.User() + QStringLiteral("/admin/preview.xml");
        QString layout = ReadFile(preview);
        QVERIFY(layout.contains(QLatin1String("bProj=\"0\" ProjName=\"\"")));
        // A layout saved while the tour ran holds only the operator's
        // windows: not the tour's pane 0, and not the lobby camera, which
        // plays in one pane at a time (the tour's).
        for (const char *wnd : {"0", "2"}) {
            const QRegularExpression pane(QStringLiteral("\\s*<Wnd WndNo=\"%1\"[^>]*/>").arg(QLatin1String(wnd)));
            QVERIFY(layout.contains(pane));
            layout.remove(pane);
        }
        layout.replace(QLatin1String("bProj=\"0\" ProjName=\"\""),
                       QStringLiteral("bProj=\"1\" ProjName=\"%1\"").arg(planName));
        QVERIFY(WriteFile(preview, layout.toUtf8()));
    }

    const clienttree::CHILD_RUN run = clienttree::RunInTree(tree, program, {QString::fromLatin1(kChildSwitch), mode});
    const QByteArray &output = run.output;
    QVERIFY2(run.started, qPrintable(run.error));
    QVERIFY2(run.ended, output.constData());
    QVERIFY2(run.exitedWithZero, output.constData());
    QVERIFY2(output.contains("PASS: the client ends with 0"), output.constData());
    QVERIFY2(output.contains("PASS: logged in without the log-in dialog"), output.constData());
    QVERIFY2(output.contains(shows.toUtf8()), output.constData());
}

void TestClientStart::endsWithZeroOnSigterm()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QStringLiteral(OVX_CLIENT_EXECUTABLE), QStringLiteral("ovxclient"));
    QVERIFY(!program.isEmpty());

    QProcessEnvironment env = tree.Environment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ovx.app.start.debug=true"));
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.setWorkingDirectory(tree.Root());
    client.start(program, {});
    QVERIFY2(client.waitForStarted(10000), qPrintable(client.errorString()));

    // The window is up once start-up says so; a log-in dialog would stop
    // start-up before that line.
    QByteArray output;
    QDeadlineTimer deadline(60000);
    while (!output.contains("main window shown") && !deadline.hasExpired()
           && client.state() == QProcess::Running) {
        client.waitForReadyRead(200);
        output += client.readAll();
    }
    const bool shown = output.contains("main window shown");
    if (shown)
        ::kill(static_cast<pid_t>(client.processId()), SIGTERM);
    else
        client.kill();
    const bool ended = client.waitForFinished(60000);
    output += client.readAll();
    if (!ended)
        client.kill(), client.waitForFinished(5000);
    output += clienttree::EndOfProcess(client, ended, tree.Root());
    QVERIFY2(shown, output.constData());
    QVERIFY2(ended, output.constData());
    QVERIFY2(output.contains("close requested by signal 15"), output.constData());
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QVERIFY2(client.exitCode() == 0, output.constData());
    // The signal ran the close button's close-down: the backup program got
    // the quit command (its one command).
    const QMap<QString, QString> status = ReadArkivoStatus(tree.Root() + QStringLiteral("/User/admin/Arkivo.status"));
    QCOMPARE(status.value(QStringLiteral("commands")), QStringLiteral("1"));
}

void TestClientStart::startAfterACrash_data()
{
    QTest::addColumn<bool>("killClient");
    // The real client, killed: its backup program ends with it.
    QTest::newRow("client killed") << true;
    // A backup program that an earlier client of the tree left behind (one
    // that does not follow its parent's end) still holds the port.
    QTest::newRow("program left behind") << false;
}

void TestClientStart::startAfterACrash()
{
    QFETCH(bool, killClient);
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_child"));
    QVERIFY(!program.isEmpty());
    const QString arkivo = tree.Bin() + QStringLiteral("/Arkivo");
    const QString statusPath = tree.User() + QStringLiteral("/admin/Arkivo.status");
    // Both runs on the same port, as two runs of one installation are.
    const QProcessEnvironment env = tree.Environment();
    const QString port = env.value(QStringLiteral("OVX_BACKUP_PORT"));
    auto listening = [&] { return ReadArkivoStatus(statusPath).value(QStringLiteral("port")) == port; };

    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(tree.Root());
    if (killClient) {
        const QString client = tree.AddProgram(QStringLiteral(OVX_CLIENT_EXECUTABLE), QStringLiteral("ovxclient"));
        QVERIFY(!client.isEmpty());
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(client, {});
    } else {
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(arkivo, {QStringLiteral("admin"), QStringLiteral("TimeRecord")});
    }
    QVERIFY2(first.waitForStarted(10000), qPrintable(first.errorString()));
    QVERIFY(livetest::WaitUntil(listening, 60000));
    const QList<qint64> before = RunningProcessesOf(arkivo);
    QCOMPARE(before.size(), 1);
    if (killClient) {
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        // The backup program ends with the client that started it.
        QVERIFY(livetest::WaitUntil([&] { return ProcessGone(before.first()); }, 10000));
    } else {
        // The tree's record names it, with a client that has ended.
        QProcess client;
        client.start(QStringLiteral("cat"), QStringList());
        QVERIFY(client.waitForStarted(10000));
        BACKUP_RECORD record;
        QVERIFY(backuprecord::Identify(first.processId(), &record.program));
        QVERIFY(backuprecord::Identify(client.processId(), &record.client));
        client.closeWriteChannel();
        QVERIFY(client.waitForFinished(10000));
        QVERIFY(backuprecord::Write(backuprecord::RecordPath(tree.User(), quint16(port.toUInt())), record));
    }

    const clienttree::CHILD_RUN run =
        clienttree::RunChild(program, {QString::fromLatin1(kChildSwitch), QStringLiteral("afterCrash")}, tree.Root(),
                             env, 120000);
    const QByteArray &output = run.output;
    QVERIFY2(run.started, qPrintable(run.error));
    QVERIFY2(run.exitedWithZero, output.constData());
    QVERIFY2(output.contains("PASS: one backup program runs, the client's own"), output.constData());
    QVERIFY2(output.contains("PASS: no prompt at all"), output.constData());
    if (!killClient) {
        // The program left behind was asked to quit and did.
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    }
    QVERIFY(RunningProcessesOf(arkivo).isEmpty());
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(QString::fromLatin1(argv[2]), argv[0]);
    QCoreApplication app(argc, argv);
    TestClientStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clientstart.moc"
