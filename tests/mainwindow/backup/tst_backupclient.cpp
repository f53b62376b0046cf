// The backup client against the backup stand-in (and, for the answers, a
// server of the test's own): start, commands and answers, the quit sequence
// with its watchdog in fake time, a break-down and a missing program.
#include "mainwindow/backup/BackupClient.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "mainwindow/backup/BackupRecord.h"
#include "platform/standins/arkivo/ArkivoControl.h"
#include "support/ArkivoStatus.h"
#include "support/BackupWaitingDialog.h"
#include "support/ClientTree.h"
#include "support/FreePort.h"
#include "support/WaitLogClock.h"

#include <QLabel>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <QApplication>
#include <QLockFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

namespace {

// This program started with it holds the record lock named after it (a
// client of the same tree at work on the record): it says "held" once it
// has it, and lets go at the end of its input; with kLeaveLockSwitch it
// ends at once, leaving the lock file behind.
constexpr char kHoldLockSwitch[] = "--hold-record-lock";
constexpr char kLeaveLockSwitch[] = "--leave";

int HoldLock(const QString &lockPath, bool leave)
{
    QLockFile lock(lockPath);
    if (!lock.tryLock(30000))
        return 2;
    std::cout << "held" << std::endl;
    if (leave)
        std::_Exit(0);  // no unlock: the lock file stays with this process's id
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    lock.unlock();
    return 0;
}

} // namespace

using backuptest::OnWaitingDialog;

class TestBackupClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startPauseResume();
    void answers_data();
    void answers();
    void splitAnswerOfTheStandIn();
    void garbageAnswerChangesNothing();
    void restartReadsThePlanAgain();
    void commandsBackToBack();
    void quitSequenceEndsWithTheProcess();
    void watchdogEndsAProcessThatStays();
    void quitWithoutConnectionKillsAtOnce();
    void breakDownThenStartAgain();
    void missingProgram();
    void leftBehindProgramIsAskedToQuit_data();
    void leftBehindProgramIsAskedToQuit();
    void leftBehindProgramThatStays();
    void programNotLeftBehindByThisTreeIsLeftAlone_data();
    void programNotLeftBehindByThisTreeIsLeftAlone();
    void clientsStartedTogetherRecordTheProgramThatListens();
    void connectWaitKeepsTheWindowPainting();
    void owedAnswerComesInWhileTheNextCommandWaits();
    void recordLockOfAnotherProcess_data();
    void recordLockOfAnotherProcess();

private:
    BACKUP_CLIENT_OPTIONS Options() const;
    // A backup program that the client did not start (one left behind by an
    // earlier run) on the client's port, with a status file of its own.
    bool StartLeftBehind(QProcess &program, const QString &statusName, bool ignoreQuit,
                         const QString &executable = QString(), quint16 port = 0);
    // The identity of a process that has ended (a client gone).
    static BACKUP_PROCESS_ID EndedProcess();
    // Records `program` as started by `client` where the client looks.
    bool Record(const BACKUP_PROCESS_ID &program, const BACKUP_PROCESS_ID &client) const;
    static BACKUP_PROCESS_ID IdOf(const QProcess &process);
    QMap<QString, QString> Status() const { return ReadArkivoStatus(m_dir->filePath(QStringLiteral("status"))); }
    bool StatusIs(const QString &key, const QString &value) const { return Status().value(key) == value; }
    static QString Text(const char *key) { return CInitLanguage::Instance()->GetString(QString::fromLatin1(key)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    quint16 m_port = 0;
    QStringList m_prompts;
    std::shared_ptr<CWaitLogClock> m_clock;
};

void TestBackupClient::initTestCase()
{
    CDataCenter::GetInstance()->SetUserName(QStringLiteral("admin"));
    TipsDlg::SetAnswerer([this](TipsDlg &dialog) {
        m_prompts << dialog.TextLabel()->text();
        return 1;
    });
}

void TestBackupClient::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("admin")));
    m_port = FreePort();
    QVERIFY(m_port != 0);
    qputenv(arkivo::kPortVariable, QByteArray::number(m_port));
    qputenv(arkivo::kStatusFileVariable, QFile::encodeName(m_dir->filePath(QStringLiteral("status"))));
    qputenv(arkivo::kUserRootVariable, QFile::encodeName(m_dir->path()));
    qunsetenv(arkivo::kIgnoreQuitVariable);
    qunsetenv(arkivo::kGarbageVariable);
    qunsetenv(arkivo::kSplitVariable);
    qunsetenv(arkivo::kListenGateVariable);
    m_prompts.clear();
    m_clock = std::make_shared<CWaitLogClock>(1000000);
    CAppContext *context = CAppContext::Instance();
    context->nBackupState = BACKUP_NONE;
    context->bBackupQuitRequested = false;
    context->bRestartAfterClose = false;
}

void TestBackupClient::cleanup()
{
    m_dir.reset();
}

BACKUP_CLIENT_OPTIONS TestBackupClient::Options() const
{
    BACKUP_CLIENT_OPTIONS options;
    options.clock = m_clock;
    options.recordFolder = m_dir->path();
    return options;
}

BACKUP_PROCESS_ID TestBackupClient::EndedProcess()
{
    // A process that waits for its input: identified while it runs, then
    // ended by the end of its input.
    QProcess cat;
    cat.start(QStringLiteral("cat"), QStringList());
    BACKUP_PROCESS_ID id;
    if (!cat.waitForStarted(10000) || !backuprecord::Identify(cat.processId(), &id))
        return BACKUP_PROCESS_ID();
    cat.closeWriteChannel();
    if (!cat.waitForFinished(10000))
        return BACKUP_PROCESS_ID();
    return id;
}

BACKUP_PROCESS_ID TestBackupClient::IdOf(const QProcess &process)
{
    BACKUP_PROCESS_ID id;
    backuprecord::Identify(process.processId(), &id);
    return id;
}

bool TestBackupClient::Record(const BACKUP_PROCESS_ID &program, const BACKUP_PROCESS_ID &client) const
{
    BACKUP_RECORD record;
    record.program = program;
    record.client = client;
    return program.pid > 0 && client.pid > 0
           && backuprecord::Write(backuprecord::RecordPath(m_dir->path(), m_port), record);
}

void TestBackupClient::startPauseResume()
{
    CClient client(nullptr, Options());
    QSignalSpy changed(&client, &CClient::sig_stateChanged);
    QVERIFY(client.StartBackup(false));
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_PAUSED));
    QVERIFY(client.HasProcess());
    QTRY_VERIFY(StatusIs(QStringLiteral("state"), QStringLiteral("paused")));
    QCOMPARE(Status().value(QStringLiteral("user")), QStringLiteral("admin"));
    QCOMPARE(Status().value(QStringLiteral("mode")), QStringLiteral("NoTimeRecord"));
    QCOMPARE(Status().value(QStringLiteral("port")), QString::number(m_port));

    // A second start runs no second process.
    const qint64 pid = client.ProcessId();
    QVERIFY(client.StartBackup(true));
    QCOMPARE(client.ProcessId(), pid);

    // Each answer closes its connection; the next command connects anew.
    QVERIFY(client.ResumeBackup());
    QTRY_COMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_RECORDING));
    QCOMPARE(changed.count(), 1);
    QTRY_VERIFY(!client.IsConnected());
    QVERIFY(client.PauseBackup());
    QTRY_COMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_PAUSED));
    QTRY_VERIFY(StatusIs(QStringLiteral("state"), QStringLiteral("paused")));
    QCOMPARE(changed.count(), 2);
    QVERIFY(m_prompts.isEmpty());
}

void TestBackupClient::answers_data()
{
    QTest::addColumn<QByteArrayList>("parts");
    QTest::addColumn<int>("state");
    QTest::newRow("pause") << QByteArrayList{"qprocess::pause\n"} << int(BACKUP_PAUSED);
    QTest::newRow("two texts in one read") << QByteArrayList{"qprocess::pause\nqprocess::start\n"}
                                           << int(BACKUP_RECORDING);
    QTest::newRow("split over reads") << QByteArrayList{"qprocess::pa", "use\n"} << int(BACKUP_PAUSED);
    QTest::newRow("unknown text") << QByteArrayList{"hello\n"} << int(BACKUP_RECORDING);
    QTest::newRow("no line feed before the close") << QByteArrayList{"qprocess::pause"} << int(BACKUP_RECORDING);
    QTest::newRow("quit answer") << QByteArrayList{"qprocess::quite\n"} << int(BACKUP_RECORDING);
    QTest::newRow("restart answer") << QByteArrayList{"qprocess::restart\n"} << int(BACKUP_RECORDING);
}

void TestBackupClient::answers()
{
    QFETCH(QByteArrayList, parts);
    QFETCH(int, state);
    // The stand-in runs on its own port; the client talks to the test's
    // server, which listens once the start is over (before it, it would be
    // a process left behind on the client's port).
    BACKUP_CLIENT_OPTIONS options = Options();
    options.port = FreePort();
    CClient client(nullptr, options);
    QVERIFY(client.StartBackup(true));
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, options.port));

    QByteArray received;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *peer = server.nextPendingConnection();
        connect(peer, &QTcpSocket::readyRead, peer, [&, peer] {
            received += peer->readAll();
            for (int i = 0; i < parts.size(); ++i) {
                QTimer::singleShot(20 * i, peer, [peer, part = parts.at(i), last = i == parts.size() - 1] {
                    peer->write(part);
                    peer->flush();
                    if (last)
                        peer->disconnectFromHost();
                });
            }
        });
    });
    QVERIFY(client.PauseBackup());
    QTRY_COMPARE(received, QByteArray("qprocess::pause\n"));
    // The client closes its side once the answer is in or the peer has gone.
    QTRY_VERIFY(!client.IsConnected());
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), state);
}

void TestBackupClient::splitAnswerOfTheStandIn()
{
    qputenv(arkivo::kSplitVariable, "1");
    CClient client(nullptr, Options());
    QVERIFY(client.StartBackup(true));
    QVERIFY(client.PauseBackup());
    QTRY_COMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_PAUSED));
}

void TestBackupClient::garbageAnswerChangesNothing()
{
    qputenv(arkivo::kGarbageVariable, "1");
    CClient client(nullptr, Options());
    QSignalSpy changed(&client, &CClient::sig_stateChanged);
    QVERIFY(client.StartBackup(true));
    QVERIFY(client.PauseBackup());
    QTRY_VERIFY(StatusIs(QStringLiteral("state"), QStringLiteral("paused")));
    QTRY_VERIFY(!client.IsConnected());
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_RECORDING));
    QCOMPARE(changed.count(), 0);
}

void TestBackupClient::restartReadsThePlanAgain()
{
    CClient client(nullptr, Options());
    QVERIFY(client.StartBackup(true));
    QTRY_VERIFY(StatusIs(QStringLiteral("plan_reads"), QStringLiteral("1")));
    QCOMPARE(Status().value(QStringLiteral("backup.xml")), QStringLiteral("missing"));
    QFile plan(m_dir->filePath(QStringLiteral("admin/backup.xml")));
    QVERIFY(plan.open(QIODevice::WriteOnly));
    plan.write("<BackUp/>\n");
    plan.close();
    QVERIFY(client.RestartBackup());
    QTRY_VERIFY(StatusIs(QStringLiteral("plan_reads"), QStringLiteral("2")));
    QVERIFY(Status().value(QStringLiteral("backup.xml")).startsWith(QLatin1String("10:")));
    QTRY_VERIFY(!client.IsConnected());
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_RECORDING));
}

// A command sent before the answer to the one before has been read still
// reaches the process (each on a connection of its own), and both answers
// count.
void TestBackupClient::commandsBackToBack()
{
    CClient client(nullptr, Options());
    QSignalSpy changed(&client, &CClient::sig_stateChanged);
    QVERIFY(client.StartBackup(true));
    QVERIFY(client.RestartBackup());
    QVERIFY(client.PauseBackup());
    QTRY_COMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_PAUSED));
    QTRY_VERIFY(StatusIs(QStringLiteral("state"), QStringLiteral("paused")));
    QCOMPARE(Status().value(QStringLiteral("commands")), QStringLiteral("2"));
    QCOMPARE(Status().value(QStringLiteral("plan_reads")), QStringLiteral("2"));
    QVERIFY(client.ResumeBackup());
    QVERIFY(client.PauseBackup());
    QTRY_VERIFY(StatusIs(QStringLiteral("commands"), QStringLiteral("4")));
    QTRY_COMPARE(changed.count(), 3);
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_PAUSED));
    QCOMPARE(Status().value(QStringLiteral("state")), QStringLiteral("paused"));
}

void TestBackupClient::quitSequenceEndsWithTheProcess()
{
    CClient client(nullptr, Options());
    QSignalSpy ended(&client, &CClient::sig_closeDownEnded);
    QVERIFY(client.StartBackup(true));
    // The started program is recorded with this client once it listens.
    BACKUP_RECORD record;
    QTRY_VERIFY_WITH_TIMEOUT(backuprecord::Read(client.RecordPath(), &record), 20000);
    QCOMPARE(record.program.pid, client.ProcessId());
    QVERIFY(backuprecord::IsRunning(record.program));
    QCOMPARE(record.client.pid, backuprecord::Self().pid);
    QCOMPARE(record.client.startTicks, backuprecord::Self().startTicks);
    // The close-down of a log-out: closing, with a restart afterwards.
    CAppContext::Instance()->bBackupQuitRequested = true;
    CAppContext::Instance()->bRestartAfterClose = true;
    QString shownText;
    OnWaitingDialog(client, [&](CMessageDialog *dialog) { shownText = dialog->Text(); });
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, this, [&] { if (client.WaitingDialog()) client.WaitingDialog()->done(0); });
    safety.start(20000);
    QVERIFY(client.StopBackup());
    QVERIFY(safety.isActive());
    QCOMPARE(shownText, Text("Tip.Waite for backup process to quit!"));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_NONE));
    QVERIFY(!client.HasProcess());
    QVERIFY(!client.WaitingDialog());
    QVERIFY(m_prompts.isEmpty());
    QVERIFY(!QFile::exists(client.RecordPath()));

    // The object went with the process: a later start runs it again.
    CAppContext::Instance()->bBackupQuitRequested = false;
    QVERIFY(client.StartBackup(false));
    QVERIFY(client.HasProcess());
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_PAUSED));
}

void TestBackupClient::watchdogEndsAProcessThatStays()
{
    qputenv(arkivo::kIgnoreQuitVariable, "1");
    CClient client(nullptr, Options());
    QSignalSpy ended(&client, &CClient::sig_closeDownEnded);
    QVERIFY(client.StartBackup(true));
    QTRY_VERIFY(StatusIs(QStringLiteral("state"), QStringLiteral("recording")));
    const qint64 limitMs = (m_clock->NowSecs() + 45) * 1000;

    bool waitingAt44 = false;
    QTimer watchdogWaits;
    QDeadlineTimer watchdogBound(20000);
    OnWaitingDialog(client, [&](CMessageDialog *) {
        // Once the watchdog waits (or it never does: the checks below fail),
        // the clock moves to 44 s.
        connect(&watchdogWaits, &QTimer::timeout, this, [&] {
            if (m_clock->Deadlines().isEmpty() && !watchdogBound.hasExpired())
                return;
            watchdogWaits.stop();
            m_clock->AdvanceMs(44000);
            // A while later, the clock still at 44 s.
            QTimer::singleShot(100, this, [&] {
                waitingAt44 = client.WaitingDialog() && client.WaitingDialog()->isVisible() && client.HasProcess()
                              && !CAppContext::Instance()->bBackupQuitRequested.load();
                m_clock->AdvanceMs(1000);
            });
        });
        watchdogWaits.start(2);
    });
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, this, [&] { if (client.WaitingDialog()) client.WaitingDialog()->done(0); });
    safety.start(20000);
    const qint64 pid = client.ProcessId();
    QVERIFY(client.StopBackup());
    QVERIFY(safety.isActive());
    QVERIFY(waitingAt44);
    // At 45 s the watchdog set the closing flag and had the process killed.
    QVERIFY(CAppContext::Instance()->bBackupQuitRequested.load());
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    QVERIFY(!client.HasProcess());
    QCOMPARE(::kill(static_cast<pid_t>(pid), 0), -1);
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_NONE));
    QVERIFY(m_prompts.isEmpty());
    // The watchdog began one wait, for the limit: the move to 44 s did not
    // wake it.
    QCOMPARE(m_clock->Deadlines(), QList<qint64>{limitMs});
}

void TestBackupClient::quitWithoutConnectionKillsAtOnce()
{
    BACKUP_CLIENT_OPTIONS options = Options();
    options.port = FreePort();   // nobody listens there
    options.connectTimeoutMs = 300;
    CClient client(nullptr, options);
    QSignalSpy ended(&client, &CClient::sig_closeDownEnded);
    QVERIFY(client.StartBackup(true));
    const qint64 pid = client.ProcessId();
    CAppContext::Instance()->bBackupQuitRequested = true;
    QVERIFY(client.StopBackup());
    QVERIFY(!client.HasProcess());
    QCOMPARE(::kill(static_cast<pid_t>(pid), 0), -1);
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_NONE));
    // The kill was part of the call: no second close-down, no prompt.
    bool marker = false;
    QTimer::singleShot(0, this, [&] { marker = true; });
    QTRY_VERIFY(marker);
    QCOMPARE(ended.count(), 0);
    QVERIFY(m_prompts.isEmpty());
    // Without a process there is nothing to stop.
    QVERIFY(!client.StopBackup());
}

void TestBackupClient::breakDownThenStartAgain()
{
    CClient client(nullptr, Options());
    QSignalSpy changed(&client, &CClient::sig_stateChanged);
    QSignalSpy ended(&client, &CClient::sig_closeDownEnded);
    QVERIFY(client.StartBackup(true));
    const qint64 pid = client.ProcessId();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    QTRY_VERIFY(!client.HasProcess());
    QTRY_COMPARE(m_prompts, QStringList{Text("Tip.The backup progress brake down!")});
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_NONE));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(ended.count(), 0);

    QVERIFY(client.StartBackup(true));
    QVERIFY(client.HasProcess());
    QVERIFY(client.ProcessId() != pid);
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_RECORDING));
    QVERIFY(client.PauseBackup());
    QTRY_COMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_PAUSED));
}

void TestBackupClient::missingProgram()
{
    BACKUP_CLIENT_OPTIONS options = Options();
    options.program = m_dir->filePath(QStringLiteral("Arkivo"));
    CClient client(nullptr, options);
    QVERIFY(!client.StartBackup(true));
    QCOMPARE(m_prompts, QStringList{Text("Tip.Start backup error!")});
    QVERIFY(!client.HasProcess());
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_NONE));
    // A later start tries again.
    QVERIFY(!client.StartBackup(true));
    QCOMPARE(m_prompts.size(), 2);
    // The default program is the one beside the client.
    QCOMPARE(CClient::DefaultProgram(), QCoreApplication::applicationDirPath() + QStringLiteral("/Arkivo"));
}

bool TestBackupClient::StartLeftBehind(QProcess &program, const QString &statusName, bool ignoreQuit,
                                       const QString &executable, quint16 port)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(arkivo::kStatusFileVariable), m_dir->filePath(statusName));
    if (port != 0)
        env.insert(QString::fromLatin1(arkivo::kPortVariable), QString::number(port));
    if (ignoreQuit)
        env.insert(QString::fromLatin1(arkivo::kIgnoreQuitVariable), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(executable.isEmpty() ? CClient::DefaultProgram() : executable,
                  {QStringLiteral("admin"), QStringLiteral("TimeRecord")});
    if (!program.waitForStarted(10000))
        return false;
    // The status file is first written once the port is open.
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (!ReadArkivoStatus(m_dir->filePath(statusName)).value(QStringLiteral("port")).isEmpty())
            return true;
        QTest::qWait(10);
    }
    return false;
}

// A backup program that an earlier client of this tree left behind on the
// port (that client was killed) is asked to quit, also when an update has
// put a new program file in place of the one it runs from; the start then
// runs the client's own, the only one, which answers.
void TestBackupClient::leftBehindProgramIsAskedToQuit_data()
{
    QTest::addColumn<QString>("update");
    QTest::newRow("its file as it was") << QString();
    QTest::newRow("a new file renamed over its file") << QStringLiteral("rename");
    QTest::newRow("its file removed and written anew") << QStringLiteral("rewrite");
}

void TestBackupClient::leftBehindProgramIsAskedToQuit()
{
    QFETCH(QString, update);
    // The tree's program file, which the update replaces.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("bin")));
    const QString executable = m_dir->filePath(QStringLiteral("bin/Arkivo"));
    QVERIFY(clienttree::PlaceExecutable(CClient::DefaultProgram(), executable));
    QProcess left;
    QVERIFY(StartLeftBehind(left, QStringLiteral("left.status"), false, executable));
    QVERIFY(Record(IdOf(left), EndedProcess()));
    // The update's new file: a copy, not a link to the file that runs.
    auto writeNew = [](const QString &path) {
        return QFile::copy(CClient::DefaultProgram(), path)
               && QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    if (update == QLatin1String("rename")) {
        const QString fresh = executable + QStringLiteral(".new");
        QVERIFY(writeNew(fresh));
        QCOMPARE(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(executable).constData()), 0);
    } else if (update == QLatin1String("rewrite")) {
        QVERIFY(QFile::remove(executable));
        QVERIFY(writeNew(executable));
    }
    BACKUP_CLIENT_OPTIONS options = Options();
    options.program = executable;
    CClient client(nullptr, options);
    QVERIFY(client.StartBackup(false));
    QVERIFY(m_prompts.isEmpty());
    QVERIFY(client.HasProcess());
    QVERIFY(client.ProcessId() != left.processId());
    // The start waits in an event loop, which may already have taken the
    // program's end; waitForFinished is false for a process already ended.
    QVERIFY(left.state() == QProcess::NotRunning || left.waitForFinished(10000));
    QCOMPARE(left.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ReadArkivoStatus(m_dir->filePath(QStringLiteral("left.status"))).value(QStringLiteral("commands")),
             QStringLiteral("1"));
    // Its own program listens and answers; no break-down follows.
    QTRY_VERIFY(StatusIs(QStringLiteral("mode"), QStringLiteral("NoTimeRecord")));
    QVERIFY(client.ResumeBackup());
    QTRY_COMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_RECORDING));
    QTRY_VERIFY(StatusIs(QStringLiteral("state"), QStringLiteral("recording")));
    QVERIFY(client.HasProcess());
    QVERIFY(m_prompts.isEmpty());
    // The record now names the client's own program.
    BACKUP_RECORD record;
    QTRY_VERIFY_WITH_TIMEOUT(backuprecord::Read(client.RecordPath(), &record)
                                 && record.program.pid == client.ProcessId(), 20000);
}

// One that will not quit keeps the port: no second program is started (it
// could not listen), and the operator is told the backup did not start.
void TestBackupClient::leftBehindProgramThatStays()
{
    QProcess left;
    QVERIFY(StartLeftBehind(left, QStringLiteral("left.status"), true));
    QVERIFY(Record(IdOf(left), EndedProcess()));
    BACKUP_CLIENT_OPTIONS options = Options();
    options.leftBehindQuitMs = 300;
    CClient client(nullptr, options);
    QVERIFY(!client.StartBackup(true));
    QCOMPARE(m_prompts, QStringList{Text("Tip.Start backup error!")});
    QVERIFY(!client.HasProcess());
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_NONE));
    QCOMPARE(left.state(), QProcess::Running);
    // It was asked, once.
    QCOMPARE(ReadArkivoStatus(m_dir->filePath(QStringLiteral("left.status"))).value(QStringLiteral("commands")),
             QStringLiteral("1"));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("status"))));
    left.kill();
    QVERIFY(left.waitForFinished(10000));
}

// A program on the port that this tree did not leave behind, or whose client
// still runs, is never asked to quit: it keeps running, and the start fails
// with its prompt. Whether anything was sent is read from the program after
// a command of the test's own has been answered behind the start.
void TestBackupClient::programNotLeftBehindByThisTreeIsLeftAlone_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("otherFile");
    QTest::newRow("no record in this tree") << QString() << false;
    QTest::newRow("its client still runs") << QStringLiteral("client runs") << false;
    QTest::newRow("the record names another program") << QStringLiteral("other program") << false;
    QTest::newRow("its process id used again") << QStringLiteral("id used again") << false;
    QTest::newRow("started from another tree's file") << QStringLiteral("left") << true;
    QTest::newRow("the recorded program listens elsewhere") << QStringLiteral("elsewhere") << false;
}

void TestBackupClient::programNotLeftBehindByThisTreeIsLeftAlone()
{
    QFETCH(QString, record);
    QFETCH(bool, otherFile);
    QString executable;
    if (otherFile) {
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("other")));
        executable = m_dir->filePath(QStringLiteral("other/Arkivo"));
        QVERIFY(clienttree::PlaceExecutable(CClient::DefaultProgram(), executable));
    }
    QProcess left;
    QVERIFY(StartLeftBehind(left, QStringLiteral("left.status"), false, executable));
    const BACKUP_PROCESS_ID program = IdOf(left);
    const BACKUP_PROCESS_ID gone = EndedProcess();
    QVERIFY(program.pid > 0 && gone.pid > 0);
    if (record == QLatin1String("client runs")) {
        QVERIFY(Record(program, backuprecord::Self()));
    } else if (record == QLatin1String("other program")) {
        QVERIFY(Record(gone, gone));
    } else if (record == QLatin1String("id used again")) {
        QVERIFY(Record(BACKUP_PROCESS_ID{program.pid, program.startTicks + 1}, gone));
    } else if (record == QLatin1String("left")) {
        QVERIFY(Record(program, gone));
    }
    // This tree's program, left behind, but on another port than the one
    // the client would ask.
    QProcess elsewhere;
    if (record == QLatin1String("elsewhere")) {
        QVERIFY(StartLeftBehind(elsewhere, QStringLiteral("elsewhere.status"), false, QString(), FreePort()));
        QVERIFY(Record(IdOf(elsewhere), gone));
    }

    CClient client(nullptr, Options());
    QVERIFY(!client.StartBackup(true));
    QCOMPARE(m_prompts, QStringList{Text("Tip.Start backup error!")});
    QVERIFY(!client.HasProcess());
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_NONE));

    // The marker: a command of the test's own, answered by the program.
    QTcpSocket marker;
    marker.connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
    QVERIFY(marker.waitForConnected(10000));
    marker.write("qprocess::restart\n");
    QByteArray answer;
    QDeadlineTimer deadline(10000);
    while (!answer.endsWith('\n') && !deadline.hasExpired() && marker.waitForReadyRead(int(deadline.remainingTime())))
        answer += marker.readAll();
    QCOMPARE(answer, QByteArray("qprocess::restart\n"));
    const QString leftStatus = m_dir->filePath(QStringLiteral("left.status"));
    QTRY_COMPARE(ReadArkivoStatus(leftStatus).value(QStringLiteral("plan_reads")), QStringLiteral("2"));
    QCOMPARE(ReadArkivoStatus(leftStatus).value(QStringLiteral("commands")), QStringLiteral("1"));
    QCOMPARE(left.state(), QProcess::Running);
    // The client started nothing of its own.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("status"))));
    left.kill();
    QVERIFY(left.waitForFinished(10000));
    if (elsewhere.state() != QProcess::NotRunning) {
        QCOMPARE(ReadArkivoStatus(m_dir->filePath(QStringLiteral("elsewhere.status"))).value(QStringLiteral("commands")),
                 QStringLiteral("0"));
        elsewhere.kill();
        QVERIFY(elsewhere.waitForFinished(10000));
    }
}

// Two clients of one tree start at the same moment: both find the port free
// and start a program, and only one of those gets the port. The record names
// the one that listens, whichever client wrote last, and the other client's
// end of its program leaves it alone. Each program opens its port once the
// test lets it; the port goes to the program that the record does not name
// yet, if it names one.
void TestBackupClient::clientsStartedTogetherRecordTheProgramThatListens()
{
    const QString gates = m_dir->filePath(QStringLiteral("gates"));
    QVERIFY(QDir().mkpath(gates));
    qputenv(arkivo::kListenGateVariable, QFile::encodeName(gates));
    auto letListen = [&](qint64 pid) {
        QFile gate(gates + QStringLiteral("/listen.%1").arg(pid));
        return gate.open(QIODevice::WriteOnly);
    };
    auto first = std::make_unique<CClient>(nullptr, Options());
    auto second = std::make_unique<CClient>(nullptr, Options());
    QVERIFY(first->StartBackup(true));
    QVERIFY(second->StartBackup(true));
    QVERIFY(first->HasProcess() && second->HasProcess());
    BACKUP_RECORD early;
    if (backuprecord::Read(first->RecordPath(), &early) && early.program.pid == first->ProcessId())
        std::swap(first, second);
    CClient &winner = *first;
    CClient &loser = *second;
    BACKUP_PROCESS_ID program;
    QVERIFY(backuprecord::Identify(winner.ProcessId(), &program));

    QVERIFY(letListen(winner.ProcessId()));
    QTRY_VERIFY_WITH_TIMEOUT(StatusIs(QStringLiteral("port"), QString::number(m_port)), 20000);
    QVERIFY(letListen(loser.ProcessId()));
    QTRY_VERIFY_WITH_TIMEOUT(!loser.HasProcess(), 20000);
    QCOMPARE(m_prompts, QStringList{Text("Tip.The backup progress brake down!")});
    BACKUP_RECORD record;
    QTRY_VERIFY_WITH_TIMEOUT(backuprecord::Read(winner.RecordPath(), &record), 20000);
    QCOMPARE(record.program.pid, program.pid);
    QCOMPARE(record.program.startTicks, program.startTicks);
    QVERIFY(backuprecord::ListensOn(program.pid, m_port));
    // The program that runs is the winner's, and answers it.
    QVERIFY(winner.PauseBackup());
    QTRY_VERIFY(StatusIs(QStringLiteral("state"), QStringLiteral("paused")));
    // Its client's end takes the record along.
    const QString recordPath = winner.RecordPath();
    first.reset();
    QVERIFY(!QFile::exists(recordPath));
}

namespace {

class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

// The connection is awaited on the socket's signals: while the client tries
// again after a refusal, the window paints and a timer of the same thread
// runs (here it is what opens the port).
void TestBackupClient::connectWaitKeepsTheWindowPainting()
{
    BACKUP_CLIENT_OPTIONS options = Options();
    options.port = FreePort();
    CClient client(nullptr, options);
    client.CreateSocket();
    PaintCounter window;
    window.resize(40, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTcpServer server;
    QByteArray received;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *peer = server.nextPendingConnection();
        connect(peer, &QTcpSocket::readyRead, peer, [&, peer] { received += peer->readAll(); });
    });
    int paintsBeforeListen = -1;
    QTimer::singleShot(0, this, [&] {
        window.update();
        // The port opens once the update has been painted.
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [&, poll] {
            if (window.paints == 0)
                return;
            poll->deleteLater();
            poll->stop();
            paintsBeforeListen = window.paints;
            server.listen(QHostAddress::LocalHost, options.port);
        });
        poll->start(5);
    });
    window.paints = 0;
    QVERIFY(client.RestartBackup());
    QVERIFY(paintsBeforeListen > 0);
    QTRY_COMPARE(received, QByteArray("qprocess::restart\n"));
}

// A command behind one whose answer is owed waits for that answer on the
// socket's signals: the answer comes from this thread while it waits, and
// counts before the next command goes out.
void TestBackupClient::owedAnswerComesInWhileTheNextCommandWaits()
{
    BACKUP_CLIENT_OPTIONS options = Options();
    options.port = FreePort();
    CClient client(nullptr, options);
    QSignalSpy changed(&client, &CClient::sig_stateChanged);
    QVERIFY(client.StartBackup(true));
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, options.port));
    QByteArrayList commands;
    bool pauseAnsweredBeforeStart = false;
    bool pauseAnswered = false;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *peer = server.nextPendingConnection();
        connect(peer, &QTcpSocket::readyRead, peer, [&, peer] {
            const QByteArray command = peer->readAll();
            commands << command;
            if (command == "qprocess::pause\n") {
                // Answered a moment later, by a timer of this thread.
                QTimer::singleShot(50, peer, [&, peer] {
                    pauseAnswered = true;
                    peer->write("qprocess::pause\n");
                    peer->disconnectFromHost();
                });
            } else {
                pauseAnsweredBeforeStart = pauseAnswered;
                peer->write(command);
                peer->disconnectFromHost();
            }
        });
    });
    QVERIFY(client.PauseBackup());
    QVERIFY(client.ResumeBackup());
    QTRY_COMPARE(commands, (QByteArrayList{"qprocess::pause\n", "qprocess::start\n"}));
    QVERIFY(pauseAnsweredBeforeStart);
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(CAppContext::Instance()->nBackupState.load(), int(BACKUP_RECORDING));
}

void TestBackupClient::recordLockOfAnotherProcess_data()
{
    QTest::addColumn<bool>("holderRuns");
    QTest::newRow("held by a process that runs") << true;
    QTest::newRow("left by a process that has ended") << false;
}

// The record's lock is only tried on the window's thread: while another
// process holds it, the record poll goes on without it and the record is
// written once the holder lets go; a lock whose holder has ended is taken
// over.
void TestBackupClient::recordLockOfAnotherProcess()
{
    QFETCH(bool, holderRuns);
    CClient client(nullptr, Options());
    QProcess holder;
    QStringList arguments{QString::fromLatin1(kHoldLockSwitch), client.RecordPath() + QStringLiteral(".lock")};
    if (!holderRuns)
        arguments << QString::fromLatin1(kLeaveLockSwitch);
    holder.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(holder.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine(), 20000);
    QCOMPARE(holder.readLine(), QByteArray("held\n"));
    if (!holderRuns) {
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(10000));
        QVERIFY(QFile::exists(client.RecordPath() + QStringLiteral(".lock")));
    }

    QVERIFY(client.StartBackup(true));
    if (holderRuns) {
        // The program listens, and tries after that find the lock held: no
        // record yet.
        QTRY_VERIFY_WITH_TIMEOUT(backuprecord::ListensOn(client.ProcessId(), m_port), 20000);
        const int tries = client.RecordTries();
        QTRY_VERIFY_WITH_TIMEOUT(client.RecordTries() >= tries + 5, 20000);
        QVERIFY(!QFile::exists(client.RecordPath()));
        QCOMPARE(holder.state(), QProcess::Running);
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitCode(), 0);
    }
    BACKUP_RECORD record;
    QTRY_VERIFY_WITH_TIMEOUT(backuprecord::Read(client.RecordPath(), &record), 20000);
    QCOMPARE(record.program.pid, client.ProcessId());
    QCOMPARE(record.client.pid, backuprecord::Self().pid);
    // Its end takes the record along, under the lock it took over.
    QVERIFY(client.StopBackup());
    QVERIFY(!QFile::exists(client.RecordPath()));
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], kHoldLockSwitch) == 0)
        return HoldLock(QString::fromLocal8Bit(argv[2]), argc >= 4 && qstrcmp(argv[3], kLeaveLockSwitch) == 0);
    QApplication app(argc, argv);
    TestBackupClient test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backupclient.moc"
