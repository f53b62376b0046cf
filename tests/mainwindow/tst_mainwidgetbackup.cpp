// The main window with its backup process: started with the window, asked to
// quit by the close and awaited; a close without a backup process goes on.
// The backup stand-in runs beside the test (build/bin) on a port of its own.
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/Clock.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/backup/BackupClient.h"
#include "platform/standins/arkivo/ArkivoControl.h"
#include "support/ArkivoStatus.h"
#include "support/BackupWaitingDialog.h"
#include "support/FreePort.h"
#include "uikit/TipsDlg.h"

#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

bool ProcessExists(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

} // namespace

class TestMainWidgetBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void closeWaitsForTheBackupProcess_data();
    void closeWaitsForTheBackupProcess();
    void closeWithoutBackupProcessGoesOn();
    void windowWithoutCloseEndsTheBackupProcess();

private:
    MAIN_WIDGET_SERVICES Services();
    QMap<QString, QString> Status() const { return ReadArkivoStatus(m_dir->filePath(QStringLiteral("status"))); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_prompts;
    QList<int> m_exits;
};

void TestMainWidgetBackup::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    TipsDlg::SetAnswerer([this](TipsDlg &dialog) {
        m_prompts << dialog.TextLabel()->text();
        return 1;
    });
}

void TestMainWidgetBackup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("admin")));
    const quint16 port = FreePort();
    QVERIFY(port != 0);
    qputenv(arkivo::kPortVariable, QByteArray::number(port));
    qputenv(arkivo::kStatusFileVariable, QFile::encodeName(m_dir->filePath(QStringLiteral("status"))));
    qputenv(arkivo::kUserRootVariable, QFile::encodeName(m_dir->path()));
    qunsetenv(arkivo::kIgnoreQuitVariable);
    m_prompts.clear();
    m_exits.clear();
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetUserName(QStringLiteral("admin"));
    dc->SetGlobalConfigDir(m_dir->path());
    dc->SetDataDirectory(m_dir->filePath(QStringLiteral("admin")));
    CAppContext *ctx = CAppContext::Instance();
    ctx->nBackupState = BACKUP_NONE;
    ctx->bBackupQuitRequested = false;
    ctx->bRestartAfterClose = false;
}

void TestMainWidgetBackup::cleanup()
{
    m_dir.reset();
}

MAIN_WIDGET_SERVICES TestMainWidgetBackup::Services()
{
    MAIN_WIDGET_SERVICES services;
    services.startDeviceServices = false;
    services.startBackup = true;
    services.ask = [](const QString &, const QString &) { return 1; };
    services.exitLoop = [this](int code) { m_exits << code; };
    return services;
}

void TestMainWidgetBackup::closeWaitsForTheBackupProcess_data()
{
    QTest::addColumn<bool>("timedRecording");
    QTest::addColumn<bool>("logOut");
    QTest::addColumn<bool>("restartFirst");
    QTest::newRow("plan recording, close") << true << false << false;
    QTest::newRow("no plan recording, log-out") << false << true << false;
    // The settings page restarts the backup process and then the client in
    // one go: the quit must not wait for the watchdog's bound.
    QTest::newRow("backup restart, then log-out") << true << true << true;
}

void TestMainWidgetBackup::closeWaitsForTheBackupProcess()
{
    QFETCH(bool, timedRecording);
    QFETCH(bool, logOut);
    QFETCH(bool, restartFirst);
    CDataCenter::GetInstance()->GetConfig().bStartRecordPlan = timedRecording;
    // The watchdog's clock moves only if the close is still waiting a minute
    // on: then its bound ends the process, and the test fails.
    auto watchdogClock = std::make_shared<CManualClock>();
    MAIN_WIDGET_SERVICES services = Services();
    services.backup.clock = watchdogClock;
    auto w = std::make_unique<CMainWidget>(nullptr, services);
    CClient *client = w->BackupClient();
    QVERIFY(client);
    QVERIFY(client->HasProcess());
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(timedRecording ? BACKUP_RECORDING : BACKUP_PAUSED));
    QTRY_VERIFY(!Status().value(QStringLiteral("port")).isEmpty());
    QCOMPARE(Status().value(QStringLiteral("mode")), timedRecording ? QStringLiteral("TimeRecord") : QStringLiteral("NoTimeRecord"));
    QCOMPARE(Status().value(QStringLiteral("user")), QStringLiteral("admin"));
    const qint64 pid = client->ProcessId();
    QVERIFY(ProcessExists(pid));
    w->show();

    // The waiting message stands while the close waits (it comes up once the
    // quit command went out, which the event loop runs for).
    QString waiting;
    backuptest::OnWaitingDialog(*client, [&](CMessageDialog *dialog) { waiting = dialog->Text(); });
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, this, [&] { watchdogClock->AdvanceMs(3600 * 1000); });
    fallback.start(60000);
    if (restartFirst)
        w->slot_SendBackUpProgress(4);
    w->on_closeBtn_clicked(logOut, false);
    fallback.stop();
    // Ended by the process's own quit: the watchdog's clock never moved.
    QCOMPARE(watchdogClock->NowMs(), qint64(0));
    QCOMPARE(waiting, CatalogueText("Tip.Waite for backup process to quit!"));
    QCOMPARE(Status().value(QStringLiteral("commands")), restartFirst ? QStringLiteral("2") : QStringLiteral("1"));
    QCOMPARE(Status().value(QStringLiteral("plan_reads")), restartFirst ? QStringLiteral("2") : QStringLiteral("1"));
    QVERIFY(!client->HasProcess());
    QVERIFY(!ProcessExists(pid));
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_NONE));
    QCOMPARE(m_exits, QList<int>{logOut ? EXIT_CODE_RESTART : 0});
    QVERIFY(!w->isVisible());
    QVERIFY(m_prompts.isEmpty());  // no break-down reported
    w.reset();
}

void TestMainWidgetBackup::closeWithoutBackupProcessGoesOn()
{
    // Not asked for, as the other window tests have it: no client at all.
    {
        MAIN_WIDGET_SERVICES services = Services();
        services.startBackup.reset();
        CMainWidget w(nullptr, services);
        QVERIFY(!w.BackupClient());
    }

    // A program that cannot start: the error shows, the close goes on.
    MAIN_WIDGET_SERVICES services = Services();
    services.backup.program = m_dir->filePath(QStringLiteral("missing/Arkivo"));
    auto w = std::make_unique<CMainWidget>(nullptr, services);
    QCOMPARE(m_prompts, QStringList{CatalogueText("Tip.Start backup error!")});
    QVERIFY(w->BackupClient());
    QVERIFY(!w->BackupClient()->HasProcess());
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_NONE));
    w->show();
    w->on_closeBtn_clicked(false, false);
    QCOMPARE(m_exits, QList<int>{0});
    QVERIFY(!w->isVisible());
    w.reset();
}

void TestMainWidgetBackup::windowWithoutCloseEndsTheBackupProcess()
{
    auto w = std::make_unique<CMainWidget>(nullptr, Services());
    const qint64 pid = w->BackupClient()->ProcessId();
    QVERIFY(ProcessExists(pid));
    w.reset();
    QVERIFY(!ProcessExists(pid));
}

QTEST_MAIN(TestMainWidgetBackup)
#include "tst_mainwidgetbackup.moc"
