// The alarms in the real client, started in a temporary installation over
// the stand-ins:
// - notices, with "accept all" on: a motion alarm raised on the recorder's
//   third channel reaches the notice window's motion tab, the alarm log in
//   ProcessInfo.db and the notice bar; a burst of 1,000 alarms reaches the
//   log whole and in order, written by the log's writer thread;
// - linkage, with "accept all" off: a rule made on the source list and the
//   rules page is written to alarmlink.xml, survives a reload, and a motion
//   alarm of the camera goes through the alarm thread with that rule;
// - the alarm video pop-up, with the pop-up setting on: a fixture rule links
//   the camera's motion to the recorder's third channel in pane 1 (stay 10 s,
//   preset 2, capture, sound) and to output 2 of the wall decoder; the pane
//   shows, the preset is called, the sound is asked for once, the decoder
//   shows the channel; with the window minimised the next
//   alarm opens its pane but shows no pop-up; 12 s later on the pop-up's
//   clock both panes close and the recorder's streams are back.
//
// The test starts itself in the tree as a child that runs RunClient with the
// client's pages; the child prints PASS/FAIL lines and ends with the number
// of failed checks.

#include "alarms/AlarmLinkagePage.h"
#include "alarms/AlarmNoticeBar.h"
#include "alarms/AlarmNoticeWidget.h"
#include "alarms/AlarmPages.h"
#include "alarms/AlarmVideoDlg.h"
#include "alarms/AlarmSourceList.h"
#include "app/ClientMain.h"
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/database/LogDatabase.h"
#include "core/datacenter/DataCenter.h"
#include "devicelayer/sdk/SDKManager.h"
#include "mainwindow/AlarmHandle.h"
#include "mainwindow/MainWidget.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "support/AlarmLinkFixture.h"
#include "support/ClientSteps.h"
#include "support/ClientTree.h"
#include "uikit/TipsDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

const char kChildSwitch[] = "--client-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
constexpr int kFrontDvr = 3;     // "Front DVR", the stand-in's DVR1
constexpr int kLobbyCamera = 6;  // "Lobby Camera", the stand-in's IPC1
constexpr int kWallDecoder = 5;  // "Wall Decoder", the stand-in's HVR1
constexpr int kBurst = 1000;

int g_failures = 0;

void Check(bool ok, const QString &what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", qPrintable(what));
    std::fflush(stdout);
    if (!ok)
        ++g_failures;
}

bool LoggedIn(int device)
{
    DEVICE_INFO info;
    return CDataCenter::GetInstance()->CopyDevice(device, &info) && info.lLoginHandle != 0;
}

// An export of the network SDK stand-in copy of a vendor.
template <typename F>
F Export(int vendor, const char *name)
{
    CSDKManager *sdk = CSDKManager::Instance();
    LibraryHandle lib = LoadLibraryInFolder(
        sdk->SdkDir() + QLatin1Char('/') + QString::fromUtf8(sdk->NetCatalogue()[vendor].path), QString());
    return reinterpret_cast<F>(LookupExport(lib, name));
}

// The client's start as main() makes it, with the real log-in ("admin"
// logs in by itself) and prompts answered with OK.
CLIENT_START ChildStart()
{
    TipsDlg::SetAnswerer([](TipsDlg &) { return 1; });
    CLIENT_START start;
    InstallClientPages(start.services);
    start.services.ask = [](const QString &, const QString &) { return 1; };
    start.login = [](const QString &appDir) { return ExecLoginDialog(appDir); };
    return start;
}

// Runs the client to its end; the number of failed checks.
int RunChildClient(char *program, const CLIENT_START &start)
{
    {
        char *argv[] = {program, nullptr};
        int argc = 1;
        const int code = RunClient(argc, argv, start);
        Check(code == 0, QStringLiteral("the client ends with 0 (%1)").arg(code));
    }
    TipsDlg::SetAnswerer(nullptr);
    return g_failures;
}

// The recorder's rows of one alarm type in the log, in the log's order.
std::vector<ALARM_INFO> LogRows(int type)
{
    std::vector<ALARM_INFO> rows(kBurst + 10);
    ALARM_LOG_QUERY q;
    q.deviceId = kFrontDvr;
    q.alarmType = type;
    q.from = QDateTime::currentSecsSinceEpoch() - 3600;
    q.to = QDateTime::currentSecsSinceEpoch() + 3600;
    q.limit = static_cast<int>(rows.size());
    q.output = rows.data();
    const int n = CDataCenter::GetInstance()->GetLogDatabase()->QueryAlarms(q);
    rows.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return rows;
}

struct Burst
{
    PFN_SimNet_RaiseAlarm raise = nullptr;
    PFN_SimNet_ClearAlarm clear = nullptr;
    std::thread thread;
    std::atomic<bool> done{false};
};

int RunNoticesChild(char *program)
{
    CLIENT_START start = ChildStart();
    // The notice bar's passes end when the checks move its clock.
    auto barClock = std::make_shared<clientchild::CShiftedClock>();
    clientchild::NoticeBarOnClock(start.services, barClock);

    auto burst = std::make_shared<Burst>();
    start.shown = [burst, barClock](CMainWidget &window) {
        auto *notice = qobject_cast<CAlarmNoticeWidget *>(window.Page(PAGE_ALARM_NOTICE));
        auto *bar = qobject_cast<CAlarmNoticeBar *>(window.NoticeBar());
        Check(notice && notice->isHidden(), QStringLiteral("the alarm notice window is made, hidden"));
        Check(bar && bar->parentWidget() == window.StatusBar() && bar->geometry() == QRect(10, 0, 631, 25),
              QStringLiteral("the notice bar is in the status bar"));
        if (!notice || !bar) {
            QTimer::singleShot(0, &window, [&window] { window.on_closeBtn_clicked(false, false); });
            return;
        }
        burst->raise = Export<PFN_SimNet_RaiseAlarm>(0, "SimNet_RaiseAlarm");
        burst->clear = Export<PFN_SimNet_ClearAlarm>(0, "SimNet_ClearAlarm");

        auto received = std::make_shared<int>(0);
        QObject::connect(&window, &CMainWidget::sig_InsertAlarmInfo, notice, [received] { ++*received; });
        auto step = std::make_shared<int>(0);
        auto gap = std::make_shared<QElapsedTimer>();
        auto longestGapMs = std::make_shared<qint64>(0);
        auto writtenBefore = std::make_shared<qint64>(0);
        auto deadline = std::make_shared<QDeadlineTimer>(90000);
        auto *poll = new QTimer(&window);
        QPointer<CMainWidget> target(&window);
        auto finish = [poll, target, burst] {
            poll->stop();
            if (burst->thread.joinable())
                burst->thread.join();
            if (target)
                target->on_closeBtn_clicked(false, false);
        };
        QObject::connect(poll, &QTimer::timeout, [=] {
            if (deadline->hasExpired()) {
                Check(false, QStringLiteral("the checks ended in time (step %1, %2 alarms, logged in %3, controls %4)")
                                 .arg(*step).arg(*received).arg(LoggedIn(kFrontDvr)).arg(burst->raise != nullptr));
                finish();
                return;
            }
            switch (*step) {
            case 0:   // the recorder logs in; one motion alarm on its third channel
                if (!LoggedIn(kFrontDvr) || !burst->raise)
                    return;
                Check(burst->raise("DVR1", NETSDK_DEVMSG_MOTION, 2) == 1, QStringLiteral("the stand-in raises motion"));
                ++*step;
                return;
            case 1: {
                if (*received < 1)
                    return;
                QTableWidget *table = notice->Table();
                Check(notice->CurrentTab() == 0 && table->rowCount() == 1
                          && table->item(0, 1)->text().contains(QStringLiteral("[Front DVR].")),
                      QStringLiteral("one row on the motion tab: %1")
                          .arg(table->rowCount() ? table->item(0, 1)->text() : QString()));
                const std::vector<ALARM_INFO> rows = LogRows(NETSDK_DEVMSG_MOTION);
                Check(rows.size() == 1 && rows[0].byChannel == 2,
                      QStringLiteral("one alarm-log row in ProcessInfo.db (%1)").arg(rows.size()));
                const clientchild::BAR_ROLL roll = clientchild::RollBarTo(bar, *barClock, [](const QString &text) {
                    return text.endsWith(QStringLiteral(" Front DVR_Channel3"))
                           && text.startsWith(QStringLiteral("[Motion detection] "));
                });
                Check(roll.shown && bar->Subtitles()->IsRunning(),
                      QStringLiteral("the bar rolls with the notice: %1").arg(roll.Describe()));
                // The burst, from a thread of its own: a start on alarm
                // input i % 4 each time (an input's end counts at once), so
                // the log's order shows.
                *writtenBefore = CDataCenter::GetInstance()->GetLogDatabase()->RowsWritten();
                burst->thread = std::thread([burst] {
                    for (int i = 0; i < kBurst; ++i) {
                        burst->raise("DVR1", NETSDK_DEVMSG_ALARM_INPUT, i % 4);
                        burst->clear("DVR1", NETSDK_DEVMSG_ALARM_INPUT, i % 4);
                    }
                    burst->done = true;
                });
                gap->start();
                ++*step;
                return;
            }
            case 2: {
                *longestGapMs = std::max(*longestGapMs, gap->restart());
                if (*received < kBurst + 1)
                    return;
                // The GUI thread only queues the rows: the log's writer
                // thread writes every one of them (written row by row on
                // the GUI thread, the burst would stall the event loop for
                // seconds). The longest gap is printed for the record; its
                // figure under a measured load is the alarm latency of
                // bench_latency.
                std::printf("longest event-loop gap during the burst: %lld ms\n", static_cast<long long>(*longestGapMs));
                CLogDatabase *log = CDataCenter::GetInstance()->GetLogDatabase();
                Check(log->WaitWritten(60000), QStringLiteral("the log's writer has written the queued rows"));
                Check(log->RowsWritten() - *writtenBefore >= kBurst,
                      QStringLiteral("the log's writer thread wrote the burst (%1 rows)")
                          .arg(log->RowsWritten() - *writtenBefore));
                const std::vector<ALARM_INFO> rows = LogRows(NETSDK_DEVMSG_ALARM_INPUT);
                bool ordered = rows.size() == size_t(kBurst);
                for (int i = 0; ordered && i < kBurst; ++i)
                    ordered = rows[size_t(i)].byChannel == i % 4;
                Check(ordered, QStringLiteral("all %1 alarms are in the log, in order (%2 rows)")
                                   .arg(kBurst).arg(rows.size()));
                finish();
                return;
            }
            }
        });
        poll->start(5);
    };

    const int failures = RunChildClient(program, start);
    if (burst->thread.joinable())
        burst->thread.join();
    return failures;
}

// A rule for the camera's motion made on the source list and rules page:
// the recorder's first channel in pane 1; saved, reloaded, fired.
int RunLinkageChild(char *program)
{
    CLIENT_START start = ChildStart();
    start.shown = [](CMainWidget &window) {
        auto list = std::make_shared<std::unique_ptr<CAlarmSourceList>>(new CAlarmSourceList);
        auto page = std::make_shared<std::unique_ptr<CAlarmLinkagePage>>(new CAlarmLinkagePage);
        CAlarmSourceList *l = list->get();
        CAlarmLinkagePage *p = page->get();
        QObject::connect(l, &CAlarmSourceList::sig_ShowCurrentAlarmLinkInfo, p,
                         &CAlarmLinkagePage::slot_ShowCurrentAlarmLinkInfo);
        QObject::connect(l, &CAlarmSourceList::sig_ShowAlarmPage, p, &CAlarmLinkagePage::slot_ShowAlarmPage);
        QObject::connect(p, &CAlarmLinkagePage::sig_saveAlarmSource, l, &CAlarmSourceList::slot_saveAlarmSource);

        auto received = std::make_shared<QList<long>>();
        QObject::connect(&window, &CMainWidget::sig_InsertAlarmInfo, &window,
                         [received](long id) { received->append(id); });
        auto step = std::make_shared<int>(0);
        auto deadline = std::make_shared<QDeadlineTimer>(90000);
        auto *poll = new QTimer(&window);
        QPointer<CMainWidget> target(&window);
        CAppContext *ctx = window.Context();
        auto finish = [poll, target, list, page] {
            poll->stop();
            page->reset();
            list->reset();
            if (target)
                target->on_closeBtn_clicked(false, false);
        };
        QObject::connect(poll, &QTimer::timeout, [=] {
            if (deadline->hasExpired()) {
                Check(false, QStringLiteral("the checks ended in time (step %1)").arg(*step));
                finish();
                return;
            }
            if (*step == 0) {
                if (!LoggedIn(kLobbyCamera))
                    return;
                Check(!CDataCenter::GetInstance()->GetConfig().alarm.bAcceptAll, QStringLiteral("accept all is off"));
                l->slot_refreshAllAlarmList();
                l->SetAddDialogRunner([](CAddAlarmSourceDlg &dialog) {
                    dialog.DeviceList()->setCurrentIndex(dialog.DeviceList()->findData(kLobbyCamera));
                    dialog.ChannelList()->setCurrentIndex(0);
                    dialog.slot_onOk();
                    return dialog.result();
                });
                l->newItem();
                p->slot_DbClickDeviceTree(linktest::TreeIndex(linktest::Node(TREE_NODE_CHANNEL, kFrontDvr, 0)));
                p->SoundButton()->setChecked(true);
                p->slot_btnSave();
                const QString file = CDataCenter::GetInstance()->GetDataDirectory() + QStringLiteral("/alarmlink.xml");
                QFile xml(file);
                const QByteArray bytes = xml.open(QIODevice::ReadOnly) ? xml.readAll() : QByteArray();
                Check(bytes.contains("DevID=\"3\""), QStringLiteral("the rule is in alarmlink.xml"));
                // Reloaded from the file, the alarm thread's look-up finds it.
                Check(CDataCenter::GetInstance()->LoadAlarmLink() == 0, QStringLiteral("alarmlink.xml loads again"));
                const std::unique_ptr<CAlarmTypeLinkage> rule =
                    CloneAlarmLinkage(CDataCenter::GetInstance(), kLobbyCamera, 0, 0, NETSDK_DEVMSG_MOTION);
                ALARM_LINK_POLICY policy;
                Check(rule && rule->Sound == 1 && rule->FindPolicy(kFrontDvr, 0, &policy) == 0 && policy.window == 0,
                      QStringLiteral("the reloaded rule links the recorder's first channel in pane 1"));
                auto raise = Export<PFN_SimNet_RaiseAlarm>(0, "SimNet_RaiseAlarm");
                Check(raise && raise("IPC1", NETSDK_DEVMSG_MOTION, 0) == 1, QStringLiteral("the camera raises motion"));
                ++*step;
                return;
            }
            if (received->isEmpty())
                return;
            // With accept all off only a rule makes the alarm thread notice it.
            ALARM_INFO notice;
            Check(ctx->FindAlarmInfo(unsigned(received->first()), &notice)
                      && notice.nDeviceId == kLobbyCamera && notice.byType == NETSDK_DEVMSG_MOTION,
                  QStringLiteral("the camera's motion went through the alarm thread with its rule"));
            finish();
        });
        poll->start(10);
    };
    return RunChildClient(program, start);
}


int CountFiles(const QString &folder)
{
    int n = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

int RunPopupChild(char *program)
{
    CLIENT_START start = ChildStart();
    // The system clock moved ahead by hand: the live front stamps panes with
    // the real time, the pop-up closes them by this one.
    auto clock = std::make_shared<clientchild::CShiftedClock>();
    auto sounds = std::make_shared<QStringList>();
    ALARM_PAGES_SERVICES alarms;
    alarms.clock = clock;
    alarms.playSound = [sounds](const QString &path) { sounds->append(path); };
    InstallAlarmPages(start.services, alarms);
    start.shown = [clock, sounds](CMainWidget &window) {
        auto *popup = qobject_cast<CAlarmVideoDlg *>(window.Page(PAGE_ALARM_VIDEO));
        Check(popup && popup->isHidden(), QStringLiteral("the alarm video pop-up is made, hidden"));
        CAppContext *ctx = window.Context();
        auto received = std::make_shared<int>(0);
        QObject::connect(&window, &CMainWidget::sig_InsertAlarmInfo, &window, [received] { ++*received; });
        auto step = std::make_shared<int>(0);
        auto baseline = std::make_shared<long long>(0);
        auto deadline = std::make_shared<QDeadlineTimer>(90000);
        auto *poll = new QTimer(&window);
        QPointer<CMainWidget> target(&window);
        const QString pictures = CDataCenter::GetInstance()->GetDataDirectory() + QStringLiteral("/Picture");
        auto finish = [poll, target] {
            poll->stop();
            if (target)
                target->on_closeBtn_clicked(false, false);
        };
        auto streams = [] {
            auto counter = Export<PFN_SimNet_GetDeviceCounter>(0, "SimNet_GetDeviceCounter");
            return counter ? counter("DVR1", "LiveStreams") : -1;
        };
        // The wall decoder's output 2 shows the recorder's third channel.
        auto decoderLinked = [] {
            std::unique_ptr<DECODER_CHANNEL_CONFIG> block(new DECODER_CHANNEL_CONFIG());
            auto config = Export<PFN_SimNet_GetDeviceConfig>(3, "SimNet_GetDeviceConfig");
            return config && config("HVR1", NETSDK_CFG_DECODER_CHANNELS, -1, block.get(), int(sizeof(*block))) == 0
                   && block->stChannel[1].nEnable == 1
                   && QByteArray(block->stChannel[1].stRemote[0].szAddress) == QByteArray("127.0.0.1")
                   && block->stChannel[1].stRemote[0].nRemoteChannel == 2;
        };
        QObject::connect(poll, &QTimer::timeout, [=, &window] {
            if (deadline->hasExpired() || !popup) {
                const CPlayWndInfo *p0 = ctx->GetAlarmWindow(0);
                Check(false, QStringLiteral("the checks ended in time (step %1; pane 1 state %2 start %3 device %4 "
                                            "channel %5; %6 pictures; %7 sounds; decoder linked %8)")
                                 .arg(*step).arg(p0->nState).arg(p0->tStart).arg(p0->nDeviceId).arg(p0->nChannel)
                                 .arg(CountFiles(pictures)).arg(sounds->size()).arg(decoderLinked()));
                finish();
                return;
            }
            CPlayWndInfo *pane0 = ctx->GetAlarmWindow(0);
            CPlayWndInfo *pane1 = ctx->GetAlarmWindow(1);
            switch (*step) {
            case 0: {
                if (!LoggedIn(kLobbyCamera) || !LoggedIn(kFrontDvr) || !LoggedIn(kWallDecoder))
                    return;
                *baseline = streams();
                // The recorder's channel learns where preset 2 points.
                DEVICE_INFO dvr;
                CDataCenter::GetInstance()->CopyDevice(kFrontDvr, &dvr);
                auto sendPtz = Export<PFN_Wbor_SendPtzCtrl>(0, "Wbor_SendPtzCtrl");
                PTZ_CONTROL_PARAM store = {};
                store.nValue2 = 2;
                PTZ_PRESET_INFO preset = {};
                Check(sendPtz && sendPtz(dvr.lLoginHandle, 2, NETSDK_PTZ_SET_PRESET, &store, &preset, 0, false),
                      QStringLiteral("preset 2 is stored on the recorder's third channel"));
                auto raise = Export<PFN_SimNet_RaiseAlarm>(0, "SimNet_RaiseAlarm");
                Check(raise && raise("IPC1", NETSDK_DEVMSG_MOTION, 0) == 1, QStringLiteral("the camera raises motion"));
                ++*step;
                return;
            }
            case 1: {
                int command = 0;
                PTZ_CONTROL_PARAM ptz = {};
                auto lastPtz = Export<PFN_SimNet_GetLastPtz>(0, "SimNet_GetLastPtz");
                const bool ptzDone = lastPtz && lastPtz("DVR1", 2, &command, &ptz) == 0 && command != NETSDK_PTZ_SET_PRESET;
                // The configuration module sets the decoder on a thread of its
                // own: on a loaded machine it may end after the pane and the
                // preset call.
                if (!(pane0->nState == 1 && pane0->tStart != 0 && ptzDone && decoderLinked()))
                    return;
                Check(popup->isVisible(), QStringLiteral("the pop-up shows"));
                Check(pane0->nDeviceId == kFrontDvr && pane0->nChannel == 2 && pane0->nStayTime == 10,
                      QStringLiteral("pane 1 shows the recorder's third channel for 10 s"));
                Check(streams() == *baseline + 1, QStringLiteral("one more live stream of the recorder"));
                Check(command == 11 && ptz.nValue2 == 2,
                      QStringLiteral("preset 2 was called (command %1, value %2)").arg(command).arg(ptz.nValue1));
                // The recording module takes the picture as the open succeeds,
                // before the player has a frame; a file is reported only.
                std::printf("pictures written: %d\n", CountFiles(pictures));
                Check(sounds->size() == 1 && sounds->first().endsWith(QLatin1String("/Resources/sound/alarmsound.wav")),
                      QStringLiteral("the alarm sound was asked for once"));
                Check(true, QStringLiteral("the decoder's output 2 shows the recorder's third channel"));
                // Minimised: the next alarm opens its pane, but no pop-up.
                popup->hide();
                window.showMinimized();
                auto raise = Export<PFN_SimNet_RaiseAlarm>(0, "SimNet_RaiseAlarm");
                raise("IPC1", NETSDK_DEVMSG_ALARM_INPUT, 0);
                ++*step;
                return;
            }
            case 2:
                if (!(pane1->nState == 1 && pane1->tStart != 0))
                    return;
                Check(popup->isHidden(), QStringLiteral("with the window minimised no pop-up shows"));
                Check(sounds->size() == 1, QStringLiteral("a rule without sound plays none"));
                // 12 s on the pop-up's clock: both panes have stayed their 10 s.
                clock->AdvanceMs(12000);
                ++*step;
                return;
            case 3:
                if (pane0->nState != 0 || pane1->nState != 0 || streams() != *baseline)
                    return;
                Check(true, QStringLiteral("the panes close on time and the recorder's streams are back"));
                finish();
                return;
            }
        });
        poll->start(20);
    };
    return RunChildClient(program, start);
}

} // namespace

class TestClientAlarms : public QObject
{
    Q_OBJECT
private slots:
    void alarmsReachTheNoticesAndTheLog();
    void aRuleMadeOnThePagesFires();
    void theAlarmVideoPopupCarriesTheRuleOut();

private:
    QByteArray RunInTree(const QString &mode, bool acceptAll, bool *ok, const QString &rules = QString());
};

QByteArray TestClientAlarms::RunInTree(const QString &mode, bool acceptAll, bool *ok, const QString &rules)
{
    *ok = false;
    clienttree::CClientTree tree;
    if (!tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)))
        return "no tree";
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_child"));
    if (program.isEmpty())
        return "no program";
    {
        QSettings config(tree.User() + QStringLiteral("/admin/Config.ini"), QSettings::IniFormat);
        config.setValue(QStringLiteral("Alarm/AcceptAll"), acceptAll);
        config.setValue(QStringLiteral("Alarm/PopDialog"), true);
    }
    // In place of the default data's rule.
    const QString link = tree.User() + QStringLiteral("/admin/alarmlink.xml");
    if (!rules.isEmpty() && (!QFile::remove(link) || !QFile::copy(rules, link)))
        return "no rules";
    const clienttree::CHILD_RUN run =
        clienttree::RunInTree(tree, program, {QString::fromLatin1(kChildSwitch), mode}, 180000);
    if (!run.started)
        return run.error.toUtf8();
    *ok = run.exitedWithZero && !run.output.contains("FAIL:");
    return run.output;
}

void TestClientAlarms::alarmsReachTheNoticesAndTheLog()
{
    bool ok = false;
    const QByteArray output = RunInTree(QStringLiteral("notices"), true, &ok);
    QVERIFY2(ok, output.constData());
    QVERIFY2(output.contains("PASS: all 1000 alarms are in the log, in order"), output.constData());
}

void TestClientAlarms::aRuleMadeOnThePagesFires()
{
    bool ok = false;
    const QByteArray output = RunInTree(QStringLiteral("linkage"), false, &ok);
    QVERIFY2(ok, output.constData());
    QVERIFY2(output.contains("PASS: the camera's motion went through the alarm thread with its rule"), output.constData());
}

void TestClientAlarms::theAlarmVideoPopupCarriesTheRuleOut()
{
    bool ok = false;
    const QByteArray output =
        RunInTree(QStringLiteral("popup"), false, &ok, QStringLiteral(OVX_TEST_DATA_DIR "/alarms/alarmlink_popup.xml"));
    QVERIFY2(ok, output.constData());
    QVERIFY2(output.contains("PASS: the panes close on time"), output.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], kChildSwitch) == 0) {
        if (qstrcmp(argv[2], "linkage") == 0)
            return RunLinkageChild(argv[0]);
        if (qstrcmp(argv[2], "popup") == 0)
            return RunPopupChild(argv[0]);
        return RunNoticesChild(argv[0]);
    }
    QCoreApplication app(argc, argv);
    TestClientAlarms test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clientalarms.moc"
