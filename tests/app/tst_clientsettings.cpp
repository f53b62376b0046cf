// The running client's system settings page: the client, started by
// RunClient in a temporary installation tree on the default data (a child of
// this executable, see support/ClientTree.h), opens the system tab; a changed
// backup folder, its question answered OK, restarts the running backup
// program; a new language, the restart answered OK, closes the client down
// with the restart code and starts it again with "-Auto" (launcher injected).
// The parent reads both Config.ini files back.
#include "accounts/SystemManagePage.h"
#include "app/ClientMain.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/util/Clock.h"
#include "devicelayer/sdk/SDKManager.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "mainwindow/MainWidget.h"
#include "support/ArkivoStatus.h"
#include "support/ClientChild.h"
#include "support/ClientChildRun.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "uikit/TipsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <memory>


namespace {

using clientchild::Check;

const char kChildSwitch[] = "--client-child";

const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";

// The backup watchdog's clock: it moves only if the close-down still waits
// two minutes after the backup restart, and then the watchdog's bound ends
// the backup program.
const std::shared_ptr<CManualClock> g_watchdogClock = std::make_shared<CManualClock>();

void UseThePage(CMainWidget &window, QStringList *questions)
{
    window.intPageSysManage(true);
    auto *page = qobject_cast<CSystemManagePage *>(window.Page(PAGE_SYSTEM));
    Check(page && page->isVisible() && window.CurrentCenterPage() == page,
          QStringLiteral("the system tab shows the system settings page"));
    if (!page)
        return;
    const QString shot = qEnvironmentVariable("OVX_SETTINGS_SHOT");
    if (!shot.isEmpty()) {
        window.grab().save(shot);
        if (QWidget *panel = page->findChild<QWidget *>(QStringLiteral("m_widgetPanel")))
            panel->grab().save(shot + QStringLiteral(".panel.png"));
    }

    // A new backup folder: the backup question, answered OK, restarts the
    // running backup program (it reads its plan again; the parent reads its
    // status). The close-down follows at once, before the client has read
    // the restart's answer: it must not wait for the backup program's bound.
    const QString folder = CDataCenter::GetInstance()->GetDataDirectory() + QStringLiteral("/BackRecord2");
    page->findChild<QLineEdit *>(QStringLiteral("m_leBackupRdPath"))->setText(folder);
    QTimer::singleShot(120000, qApp, [] { g_watchdogClock->AdvanceMs(3600 * 1000); });
    page->findChild<QToolButton *>(QStringLiteral("m_btnOK"))->click();
    Check(questions->size() == 1 && questions->first().contains(QStringLiteral("Restart the backup program")),
          QStringLiteral("a changed backup folder asks about the backup program only"));
    Check(CDataCenter::GetInstance()->GetConfigCopy().storage.strBackupRecordPath == folder,
          QStringLiteral("the record holds the new backup folder"));

    // A new language: the restart, answered OK, closes the client down.
    questions->clear();
    auto *combo = page->findChild<QComboBox *>(QStringLiteral("m_cmblanguage"));
    combo->setCurrentIndex(combo->findData(QStringLiteral("Deutsch")));
    page->findChild<QToolButton *>(QStringLiteral("m_btnOK"))->click();
    Check(questions->size() == 1 && questions->first().contains(QStringLiteral("\n  1.Change of the language.\n")),
          QStringLiteral("a new language lists the restart line"));
}

// Moves with real time from a point the test sets.
class CShiftClock : public CClock
{
public:
    CShiftClock() { m_real.start(); }
    qint64 NowMs() const override { return m_base.load() + m_real.elapsed(); }
    void SetNow(const QDateTime &when) { m_base.store(when.toMSecsSinceEpoch() - m_real.elapsed()); }

private:
    QElapsedTimer m_real;
    std::atomic<qint64> m_base{QDateTime(QDate(2026, 12, 14), QTime(9, 0)).toMSecsSinceEpoch()};
};

// The stand-in's count of a simulated device's time synchronisations, over
// every vendor's copy of the library; -1 when no copy knows the device.
long long TimeSyncs(const char *device)
{
    CSDKManager *sdk = CSDKManager::Instance();
    long long total = -1;
    for (const NET_SDK_INFO &entry : sdk->NetCatalogue()) {
        LibraryHandle lib = LoadLibraryInFolder(sdk->SdkDir() + QLatin1Char('/') + QString::fromUtf8(entry.path), QString());
        auto counter = lib ? reinterpret_cast<PFN_SimNet_GetDeviceCounter>(LookupExport(lib, "SimNet_GetDeviceCounter")) : nullptr;
        const long long n = counter ? counter(device, "TimeSyncs") : -1;
        if (n >= 0)
            total = (total < 0 ? 0 : total) + n;
    }
    return total;
}

int RunTimeCheckChild(char *program)
{
    auto clock = std::make_shared<CShiftClock>();
    return clientchild::RunClientChild(program, clock, [clock](CMainWidget &window, const QStringList &) {
        const char *const devices[] = {"DVR1", "NVR1", "HVR1", "IPC1", "P2P1"};
        Check(livetest::WaitUntil([] {
                  int devicesSeen = 0, loggedIn = 0;
                  CDataCenter *dc = CDataCenter::GetInstance();
                  for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice()) {
                      ++devicesSeen;
                      loggedIn += d.Copy().lLoginHandle != 0;
                  }
                  return devicesSeen == 5 && loggedIn == 5;
              }, 30000),
              QStringLiteral("every device logs in"));
        window.intPageSysManage(true);
        auto *page = qobject_cast<CSystemManagePage *>(window.Page(PAGE_SYSTEM));
        if (!page)
            return;
        // Checking on, Tuesday, 12:00.
        page->findChild<QCheckBox *>(QStringLiteral("m_ckbCheckTime"))->click();
        page->findChild<QToolButton *>(QStringLiteral("m_btnTuesday"))->click();
        page->findChild<QTimeEdit *>(QStringLiteral("m_teTime"))->setTime(QTime(12, 0));
        page->findChild<QToolButton *>(QStringLiteral("m_btnOK"))->click();
        const TIME_CHECK_CONFIG applied = CDataCenter::GetInstance()->GetConfigCopy().timeCheck;
        Check(applied.nDayMask == 0x05 && applied.tmCheckTime == QTime(12, 0),
              QStringLiteral("OK applies the time check at once"));
        bool none = true;
        for (const char *d : devices)
            none = none && TimeSyncs(d) == 0;
        Check(none, QStringLiteral("no device was synchronised before"));

        // Tuesday 12:00:00: the window's next one-second tick is due.
        clock->SetNow(QDateTime(QDate(2026, 12, 15), QTime(12, 0)));
        Check(livetest::WaitUntil([&devices] {
                  for (const char *d : devices)
                      if (TimeSyncs(d) != 1)
                          return false;
                  return true;
              }, 10000),
              QStringLiteral("the next tick synchronises each logged-in device once"));
        Check(window.RunTimeCheck() == 0, QStringLiteral("a later tick the same day synchronises none"));
    });
}

int RunChild(char *program)
{
    QStringList questions;
    TipsDlg::SetAnswerer([&questions](TipsDlg &box) {
        questions.append(box.TextLabel()->text());
        return 1;
    });
    CLIENT_START start;
    InstallClientPages(start.services);
    start.services.ask = [](const QString &, const QString &) { return 1; };
    start.services.backup.clock = g_watchdogClock;
    start.login = [](const QString &appDir) { return ExecLoginDialog(appDir); };
    QStringList launched;
    start.launcher = [&launched](const QString &program, const QStringList &arguments) {
        launched << program << arguments;
        return true;
    };
    start.shown = [&questions](CMainWidget &window) {
        QPointer<CMainWidget> target(&window);
        QTimer::singleShot(0, &window, [target, &questions] {
            if (target)
                UseThePage(*target, &questions);
        });
    };
    char *argv[] = {program, nullptr};
    int argc = 1;
    const int code = RunClient(argc, argv, start);
    TipsDlg::SetAnswerer(nullptr);
    Check(code == EXIT_CODE_RESTART, QStringLiteral("the client ends with the restart code (%1)").arg(code));
    // Ended by the backup program's own quit, not by the watchdog's bound.
    Check(g_watchdogClock->NowMs() == 0,
          QStringLiteral("the client closes down on the backup program's quit after the backup restart"));
    Check(launched.size() == 2 && launched.at(1) == QLatin1String("-Auto"),
          QStringLiteral("the new client is started with -Auto (%1)").arg(launched.join(QLatin1Char(' '))));
    return clientchild::Failures();
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class TestClientSettings : public QObject
{
    Q_OBJECT
private slots:
    void systemPageAppliesAndRestarts();
    void timeCheckFromThePage();
};

void TestClientSettings::systemPageAppliesAndRestarts()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    // A second language beside the shipped one.
    const QString languages = tree.Root() + QStringLiteral("/Language");
    QVERIFY(QFile::remove(languages));
    QVERIFY(QDir().mkpath(languages));
    QVERIFY(QFile::copy(QStringLiteral(OVX_SOURCE_DIR "/runtime/Language/English.ini"), languages + QStringLiteral("/English.ini")));
    QVERIFY(WriteFile(languages + QStringLiteral("/Deutsch.ini"), "[Info]\nLanguage=Deutsch\n\n[String]\nSys.OK=OK\n"));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_child"));
    QVERIFY(!program.isEmpty());

    QProcessEnvironment env = tree.Environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tree.Root() + QStringLiteral("/config"));
    const QString shot = qEnvironmentVariable("OVX_SETTINGS_SHOT");
    if (!shot.isEmpty())
        env.insert(QStringLiteral("OVX_SETTINGS_SHOT"), shot);
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch), QStringLiteral("restart")}, tree.Root(), env, 180000);
    const QByteArray &output = run.output;
    QVERIFY2(run.clean && !output.contains("FAIL:"), output.constData());
    for (const char *line : {"PASS: a new language lists the restart line", "PASS: the client ends with the restart code",
                             "PASS: the client closes down on the backup program's quit after the backup restart",
                             "PASS: the new client is started with -Auto"})
        QVERIFY2(output.contains(line), output.constData());
    // The backup program read its plan at its start and at the restart, and
    // got the restart and the quit.
    const QMap<QString, QString> backup = ReadArkivoStatus(tree.User() + QStringLiteral("/admin/Arkivo.status"));
    QCOMPARE(backup.value(QStringLiteral("plan_reads")), QStringLiteral("2"));
    QCOMPARE(backup.value(QStringLiteral("commands")), QStringLiteral("2"));

    // Both Config.ini files hold the values.
    QSettings global(tree.User() + QStringLiteral("/Config.ini"), QSettings::IniFormat);
    QCOMPARE(global.value(QStringLiteral("Basic/Language")).toString(), QStringLiteral("Deutsch"));
    QSettings user(tree.User() + QStringLiteral("/admin/Config.ini"), QSettings::IniFormat);
    QCOMPARE(user.value(QStringLiteral("Storage/BackupRecordPath")).toString(),
             QDir::cleanPath(tree.User() + QStringLiteral("/admin/BackRecord2")));
}

void TestClientSettings::timeCheckFromThePage()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_time"));
    QVERIFY(!program.isEmpty());
    const clientchild::RESULT run = clientchild::Run(program, {QString::fromLatin1(kChildSwitch), QStringLiteral("timecheck")},
                                                     tree.Root(), tree.Environment(), 180000);
    QVERIFY2(run.clean && !run.output.contains("FAIL:"), run.output.constData());
    QVERIFY2(run.output.contains("PASS: the next tick synchronises each logged-in device once"), run.output.constData());
    QVERIFY2(run.output.contains("PASS: the client ends with 0"), run.output.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], kChildSwitch) == 0)
        return qstrcmp(argv[2], "timecheck") == 0 ? RunTimeCheckChild(argv[0]) : RunChild(argv[0]);
    QCoreApplication app(argc, argv);
    TestClientSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clientsettings.moc"
