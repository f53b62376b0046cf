// The alarm notices in the real client, started in a temporary installation
// over the stand-ins with "accept all" on: a motion alarm raised on the
// recorder's third channel reaches the notice window's motion tab, the
// alarm log in ProcessInfo.db and the notice bar; a burst of 1,000 alarms
// reaches the log whole and in order while the event loop keeps answering.
//
// The test starts itself in the tree as a child that runs RunClient with the
// client's pages; the child prints PASS/FAIL lines and ends with the number
// of failed checks.

#include "alarms/AlarmNoticeBar.h"
#include "alarms/AlarmNoticeWidget.h"
#include "app/ClientMain.h"
#include "core/database/LogDatabase.h"
#include "core/datacenter/DataCenter.h"
#include "devicelayer/sdk/SDKManager.h"
#include "mainwindow/MainWidget.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "support/ClientTree.h"
#include "uikit/TipsDlg.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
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

int RunChild(char *program)
{
    TipsDlg::SetAnswerer([](TipsDlg &) { return 1; });
    CLIENT_START start;
    InstallClientPages(start.services);
    start.services.ask = [](const QString &, const QString &) { return 1; };
    // The real log-in: "admin" logs in by itself (Login/AutoLogin).
    start.login = [](const QString &appDir) { return ExecLoginDialog(appDir); };

    auto burst = std::make_shared<Burst>();
    start.shown = [burst](CMainWidget &window) {
        auto *notice = qobject_cast<CAlarmNoticeWidget *>(window.Page(PAGE_ALARM_NOTICE));
        auto *bar = qobject_cast<CAlarmNoticeBar *>(window.NoticeBar());
        Check(notice && notice->isHidden(), QStringLiteral("the alarm notice window is made, hidden"));
        Check(bar && bar->parentWidget() == window.StatusBar() && bar->geometry() == QRect(10, 0, 631, 25)
                  && bar->Subtitles()->IsRunning(),
              QStringLiteral("the notice bar rolls in the status bar"));
        if (!notice || !bar) {
            QTimer::singleShot(0, &window, [&window] { window.on_closeBtn_clicked(false, false); });
            return;
        }
        CSDKManager *sdk = CSDKManager::Instance();
        LibraryHandle net0 = LoadLibraryInFolder(
            sdk->SdkDir() + QLatin1Char('/') + QString::fromUtf8(sdk->NetCatalogue()[0].path), QString());
        burst->raise = reinterpret_cast<PFN_SimNet_RaiseAlarm>(LookupExport(net0, "SimNet_RaiseAlarm"));
        burst->clear = reinterpret_cast<PFN_SimNet_ClearAlarm>(LookupExport(net0, "SimNet_ClearAlarm"));

        auto received = std::make_shared<int>(0);
        QObject::connect(&window, &CMainWidget::sig_InsertAlarmInfo, notice, [received] { ++*received; });
        auto step = std::make_shared<int>(0);
        auto gap = std::make_shared<QElapsedTimer>();
        auto longestGapMs = std::make_shared<qint64>(0);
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
                bar->slot_nextItem();
                Check(bar->ShownText().endsWith(QStringLiteral(" Front DVR_Channel3"))
                          && bar->ShownText().startsWith(QStringLiteral("[Motion detection] ")),
                      QStringLiteral("the bar shows the notice: %1").arg(bar->ShownText()));
                // The burst, from a thread of its own: a start on alarm
                // input i % 4 each time (an input's end counts at once), so
                // the log's order shows.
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
                Check(*longestGapMs < 100,
                      QStringLiteral("the event loop answered within 100 ms during the burst (%1 ms)").arg(*longestGapMs));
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

    {
        char *argv[] = {program, nullptr};
        int argc = 1;
        const int code = RunClient(argc, argv, start);
        Check(code == 0, QStringLiteral("the client ends with 0 (%1)").arg(code));
    }
    if (burst->thread.joinable())
        burst->thread.join();
    TipsDlg::SetAnswerer(nullptr);
    return g_failures;
}

} // namespace

class TestClientAlarms : public QObject
{
    Q_OBJECT
private slots:
    void alarmsReachTheNoticesAndTheLog();
};

void TestClientAlarms::alarmsReachTheNoticesAndTheLog()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_child"));
    QVERIFY(!program.isEmpty());
    {
        QSettings config(tree.User() + QStringLiteral("/admin/Config.ini"), QSettings::IniFormat);
        config.setValue(QStringLiteral("Alarm/AcceptAll"), true);
    }

    QProcess child;
    child.setProcessEnvironment(tree.Environment());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(tree.Root());
    child.start(program, {QString::fromLatin1(kChildSwitch)});
    QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
    const bool ended = child.waitForFinished(180000);
    if (!ended)
        child.kill(), child.waitForFinished(5000);
    const QByteArray output = child.readAll();
    QVERIFY2(ended, output.constData());
    QVERIFY2(!output.contains("FAIL:"), output.constData());
    QVERIFY2(output.contains("PASS: all 1000 alarms are in the log, in order"), output.constData());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0]);
    QCoreApplication app(argc, argv);
    TestClientAlarms test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clientalarms.moc"
