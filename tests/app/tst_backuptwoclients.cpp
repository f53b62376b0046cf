// Two client installations on one host and one backup port: children of this
// executable, each placed in a temporary installation tree of its own
// (support/ClientTree.h), run the client with the real log-in. The first
// client's backup program keeps running while the second one starts: the
// second shows that its backup did not start and ends nobody's program. A
// backup program that an earlier client of the same tree left behind is
// still asked to quit by the next client of that tree.
#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/backup/BackupClient.h"
#include "mainwindow/backup/BackupRecord.h"
#include "support/ArkivoStatus.h"
#include "support/ClientChild.h"
#include "support/ClientChildRun.h"
#include "support/ClientTree.h"
#include "support/FreePort.h"
#include "support/LiveTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

using clientchild::Check;

const char kChildSwitch[] = "--client-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
// The first client says it runs, with its backup program listening.
const char kReadyLine[] = "READY: the first client's backup runs";
// Made by the parent in the first client's tree once the second has ended.
const char kGoMarker[] = "second-client-ended";

using livetest::WaitUntil;

QString Text(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
}

QString StatusFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../User/admin/Arkivo.status");
}

// The first client: its backup program runs; it says so, then waits for the
// parent's marker, which comes once the second client has ended.
void RunFirst(CMainWidget &window, const QStringList &prompts)
{
    CClient *client = window.BackupClient();
    Check(client && client->HasProcess(), QStringLiteral("the first client runs its backup program"));
    if (!client || !client->HasProcess())
        return;
    const qint64 pid = client->ProcessId();
    Check(WaitUntil([] { return !ReadArkivoStatus(StatusFile()).value(QStringLiteral("port")).isEmpty(); }, 60000),
          QStringLiteral("the first client's backup program listens"));
    std::printf("%s\n", kReadyLine);
    std::fflush(stdout);

    const QString marker = QCoreApplication::applicationDirPath() + QStringLiteral("/../") + QLatin1String(kGoMarker);
    Check(WaitUntil([&] { return QFile::exists(marker) || !client->HasProcess(); }, 240000)
              && QFile::exists(marker),
          QStringLiteral("the parent's marker comes while the backup program runs"));
    // A command of its own, answered behind anything the second client
    // could have sent: only this one has reached the program.
    Check(client->RestartBackup(), QStringLiteral("the first client's command goes out"));
    Check(WaitUntil([] { return ReadArkivoStatus(StatusFile()).value(QStringLiteral("plan_reads")) == QLatin1String("2"); },
                    60000),
          QStringLiteral("the first client's backup program answers it"));
    const QMap<QString, QString> status = ReadArkivoStatus(StatusFile());
    Check(status.value(QStringLiteral("commands")) == QLatin1String("1"),
          QStringLiteral("no other command reached the first client's backup program (%1)")
              .arg(status.value(QStringLiteral("commands"))));
    Check(client->HasProcess() && client->ProcessId() == pid,
          QStringLiteral("the first client's backup program keeps running"));
    Check(window.Context()->nBackupState.load() != BACKUP_NONE, QStringLiteral("the first client's backup state is kept"));
    Check(prompts.isEmpty(), QStringLiteral("the first client shows no prompt (%1)").arg(prompts.join(QLatin1String(" | "))));
}

// The second client: the port is held by a program its tree did not start.
void RunSecond(CMainWidget &window, const QStringList &prompts)
{
    CClient *client = window.BackupClient();
    Check(prompts.count(Text("Tip.Start backup error!")) == 1,
          QStringLiteral("the second client shows that its backup did not start (%1)")
              .arg(prompts.join(QLatin1String(" | "))));
    Check(client && !client->HasProcess(), QStringLiteral("the second client runs no backup program"));
    Check(window.Context()->nBackupState.load() == BACKUP_NONE, QStringLiteral("the second client's backup state is 0"));
}

// A client of the tree whose earlier client left its program behind.
void RunOwnTree(CMainWidget &window, const QStringList &prompts)
{
    CClient *client = window.BackupClient();
    Check(prompts.isEmpty(), QStringLiteral("the client shows no prompt (%1)").arg(prompts.join(QLatin1String(" | "))));
    Check(client && client->HasProcess(), QStringLiteral("the client runs its own backup program"));
    Check(client && client->PauseBackup()
              && WaitUntil([] { return ReadArkivoStatus(StatusFile()).value(QStringLiteral("state")) == QLatin1String("paused"); },
                           60000),
          QStringLiteral("its own backup program answers"));
}

int RunChild(char *program, const char *mode)
{
    const QString which = QString::fromLatin1(mode);
    const std::function<void(CMainWidget &, const QStringList &)> exercise =
        which == QLatin1String("first") ? RunFirst : which == QLatin1String("second") ? RunSecond : RunOwnTree;
    return clientchild::RunClientChild(program, nullptr, exercise);
}

// How a child ended, and its crash dump when it left one.
QByteArray Ending(const QProcess &child, const QString &root)
{
    QByteArray text = "exit status " + QByteArray::number(int(child.exitStatus())) + ", code "
                      + QByteArray::number(child.exitCode()) + '\n';
    QFile dump(root + QStringLiteral("/Test.dmp"));
    if (dump.open(QIODevice::ReadOnly))
        text += "crash dump:\n" + dump.readAll();
    return text;
}

QProcessEnvironment OnPort(const clienttree::CClientTree &tree, quint16 port)
{
    QProcessEnvironment env = tree.Environment();
    env.insert(QStringLiteral("OVX_BACKUP_PORT"), QString::number(port));
    return env;
}

} // namespace

class TestBackupTwoClients : public QObject
{
    Q_OBJECT
private slots:
    void secondInstallationLeavesTheFirstBackupAlone();
    void programLeftBehindByThisTreeIsAskedToQuit();
};

void TestBackupTwoClients::secondInstallationLeavesTheFirstBackupAlone()
{
    clienttree::CClientTree first;
    clienttree::CClientTree second;
    for (clienttree::CClientTree *tree : {&first, &second})
        QVERIFY(tree->Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString firstProgram = first.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_child"));
    const QString secondProgram = second.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_child"));
    QVERIFY(!firstProgram.isEmpty() && !secondProgram.isEmpty());
    const quint16 port = FreePort();
    QVERIFY(port != 0);

    QProcess firstClient;
    firstClient.setProcessEnvironment(OnPort(first, port));
    firstClient.setProcessChannelMode(QProcess::MergedChannels);
    firstClient.setWorkingDirectory(first.Root());
    firstClient.start(firstProgram, {QString::fromLatin1(kChildSwitch), QStringLiteral("first")});
    QVERIFY2(firstClient.waitForStarted(10000), qPrintable(firstClient.errorString()));
    QByteArray firstOutput;
    QDeadlineTimer ready(180000);
    while (!firstOutput.contains(kReadyLine) && firstClient.state() == QProcess::Running && !ready.hasExpired()) {
        firstClient.waitForReadyRead(int(std::max<qint64>(1, ready.remainingTime())));
        firstOutput += firstClient.readAll();
    }
    firstOutput += firstClient.readAll();
    if (!firstOutput.contains(kReadyLine)) {
        firstClient.kill();
        firstClient.waitForFinished(10000);
        QFAIL((firstOutput + Ending(firstClient, first.Root())).constData());
    }

    const clientchild::RESULT secondRun = clientchild::Run(
        secondProgram, {QString::fromLatin1(kChildSwitch), QStringLiteral("second")}, second.Root(), OnPort(second, port),
        180000);

    // The first client goes on to its checks and its close-down.
    QFile marker(first.Root() + QLatin1Char('/') + QLatin1String(kGoMarker));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    const bool firstEnded = firstClient.waitForFinished(240000);
    if (!firstEnded) {
        firstClient.kill();
        firstClient.waitForFinished(10000);
    }
    firstOutput += firstClient.readAll();
    const QByteArray firstReport = "first client:\n" + firstOutput + Ending(firstClient, first.Root())
                                   + "second client:\n" + secondRun.output;

    QVERIFY2(secondRun.clean && !secondRun.output.contains("FAIL:"), firstReport.constData());
    for (const char *line : {"PASS: the second client shows that its backup did not start",
                             "PASS: the second client runs no backup program"})
        QVERIFY2(secondRun.output.contains(line), firstReport.constData());
    QVERIFY2(firstEnded && firstClient.exitStatus() == QProcess::NormalExit && firstClient.exitCode() == 0
                 && !firstOutput.contains("FAIL:"),
             firstReport.constData());
    for (const char *line : {"PASS: no other command reached the first client's backup program",
                             "PASS: the first client's backup program keeps running",
                             "PASS: the first client shows no prompt"})
        QVERIFY2(firstOutput.contains(line), firstReport.constData());
    // Its close-down ended its program, which took its record along.
    QVERIFY(!QFile::exists(backuprecord::RecordPath(first.User(), port)));
}

void TestBackupTwoClients::programLeftBehindByThisTreeIsAskedToQuit()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_child"));
    QVERIFY(!program.isEmpty());
    const quint16 port = FreePort();
    QVERIFY(port != 0);
    const QProcessEnvironment env = OnPort(tree, port);

    // The tree's backup program, left behind by a client that has ended:
    // the tree's record names it and that client.
    QProcess left;
    QProcessEnvironment leftEnv = env;
    const QString leftStatus = tree.Root() + QStringLiteral("/left.status");
    leftEnv.insert(QStringLiteral("OVX_BACKUP_STATUS_FILE"), leftStatus);
    left.setProcessEnvironment(leftEnv);
    left.setProcessChannelMode(QProcess::ForwardedChannels);
    left.start(tree.Bin() + QStringLiteral("/Arkivo"), {QStringLiteral("admin"), QStringLiteral("TimeRecord")});
    QVERIFY(left.waitForStarted(10000));
    QVERIFY(WaitUntil([&] { return !ReadArkivoStatus(leftStatus).value(QStringLiteral("port")).isEmpty(); }, 60000));
    QProcess ended;
    ended.start(QStringLiteral("cat"), QStringList());
    QVERIFY(ended.waitForStarted(10000));
    BACKUP_RECORD record;
    QVERIFY(backuprecord::Identify(left.processId(), &record.program));
    QVERIFY(backuprecord::Identify(ended.processId(), &record.client));
    ended.closeWriteChannel();
    QVERIFY(ended.waitForFinished(10000));
    QVERIFY(backuprecord::Write(backuprecord::RecordPath(tree.User(), port), record));

    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch), QStringLiteral("own")}, tree.Root(), env, 180000);
    QVERIFY2(run.clean && !run.output.contains("FAIL:"), run.output.constData());
    QVERIFY2(run.output.contains("PASS: its own backup program answers"), run.output.constData());
    // The left-behind program was asked to quit and did.
    QVERIFY(left.state() == QProcess::NotRunning || left.waitForFinished(10000));
    QCOMPARE(left.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ReadArkivoStatus(leftStatus).value(QStringLiteral("commands")), QStringLiteral("1"));
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0], argv[2]);
    QCoreApplication app(argc, argv);
    TestBackupTwoClients test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backuptwoclients.moc"
