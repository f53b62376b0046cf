// Two client installations on one host and one backup port: children of this
// executable, each placed in a temporary installation tree of its own
// (support/ClientTree.h), run the client with the real log-in. The first
// client's backup program keeps running while the second one starts: the
// second shows that its backup did not start and ends nobody's program. A
// backup program that an earlier client of the same tree left behind is
// still asked to quit by the next client of that tree, also after an update
// has replaced the program file it runs from. Two clients of one tree
// started together leave one backup program, and the tree's record names it.
#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/backup/BackupClient.h"
#include "mainwindow/backup/BackupRecord.h"
#include "platform/standins/arkivo/ArkivoControl.h"
#include "support/ArkivoStatus.h"
#include "support/ClientChild.h"
#include "support/ClientChildRun.h"
#include "support/ClientTree.h"
#include "support/FreePort.h"
#include "support/LiveTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <algorithm>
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
// Two clients of one tree: each says which backup program it started.
const char kProgramLine[] = "PROGRAM: ";
// Made by the parent once it has looked at the tree's record.
const char kRecordCheckedMarker[] = "record-checked";
// What the client whose program lost the port says.
const char kLostLine[] = "the client is told that its backup program ended";

using livetest::WaitUntil;

QString Text(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
}

QString StatusFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../User/admin/Arkivo.status");
}

// A marker that the parent makes in the tree's root.
QString Marker(const char *name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../") + QLatin1String(name);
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

    const QString marker = Marker(kGoMarker);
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

// One of two clients of a tree started together: both started a backup
// program, and only one of those gets the port (the parent decides which);
// the other ends. Each says which program it started, then waits for the
// parent's marker.
void RunTogether(CMainWidget &window, const QStringList &prompts)
{
    CClient *client = window.BackupClient();
    Check(client && client->HasProcess(), QStringLiteral("the client started a backup program"));
    if (!client || !client->HasProcess())
        return;
    std::printf("%s%lld\n", kProgramLine, static_cast<long long>(client->ProcessId()));
    std::fflush(stdout);
    const QString marker = Marker(kRecordCheckedMarker);
    WaitUntil([&] { return !client->HasProcess() || QFile::exists(marker); }, 240000);
    if (!client->HasProcess()) {
        Check(prompts == QStringList{Text("Tip.The backup progress brake down!")},
              QStringLiteral("%1 (%2)").arg(QLatin1String(kLostLine), prompts.join(QLatin1String(" | "))));
        Check(WaitUntil([&] { return QFile::exists(marker); }, 240000), QStringLiteral("the parent's marker comes"));
        return;
    }
    Check(QFile::exists(marker), QStringLiteral("the parent's marker comes while the backup program runs"));
    Check(prompts.isEmpty(), QStringLiteral("the client shows no prompt (%1)").arg(prompts.join(QLatin1String(" | "))));
    Check(client->PauseBackup()
              && WaitUntil([] { return ReadArkivoStatus(StatusFile()).value(QStringLiteral("state")) == QLatin1String("paused"); },
                           60000),
          QStringLiteral("the backup program that holds the port answers its client"));
}

int RunChild(char *program, const char *mode)
{
    const QString which = QString::fromLatin1(mode);
    const std::function<void(CMainWidget &, const QStringList &)> exercise =
        which == QLatin1String("first")    ? RunFirst
        : which == QLatin1String("second") ? RunSecond
        : which == QLatin1String("together") ? RunTogether
                                             : RunOwnTree;
    return clientchild::RunClientChild(program, nullptr, exercise);
}

// Starts a child client in `root` in the given mode, its output merged.
bool StartChild(QProcess &child, const QString &program, const char *mode, const QString &root,
                const QProcessEnvironment &env)
{
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(root);
    child.start(program, {QString::fromLatin1(kChildSwitch), QString::fromLatin1(mode)});
    return child.waitForStarted(10000);
}

// Reads a running child's output into `output` until it holds `text`, the
// child ends or `timeoutMs` pass; true when it holds it.
bool ReadUntil(QProcess &child, QByteArray &output, const QByteArray &text, int timeoutMs)
{
    const QDeadlineTimer bound(timeoutMs);
    while (!output.contains(text) && child.state() == QProcess::Running && !bound.hasExpired()) {
        child.waitForReadyRead(int(std::max<qint64>(1, bound.remainingTime())));
        output += child.readAll();
    }
    output += child.readAll();
    return output.contains(text);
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
    void programLeftBehindByThisTreeIsAskedToQuit_data();
    void programLeftBehindByThisTreeIsAskedToQuit();
    void clientsOfOneTreeStartedTogetherLeaveOneRecordedProgram();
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
    QVERIFY2(StartChild(firstClient, firstProgram, "first", first.Root(), OnPort(first, port)),
             qPrintable(firstClient.errorString()));
    QByteArray firstOutput;
    if (!ReadUntil(firstClient, firstOutput, kReadyLine, 180000)) {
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

void TestBackupTwoClients::programLeftBehindByThisTreeIsAskedToQuit_data()
{
    QTest::addColumn<bool>("updated");
    QTest::newRow("its program file as it was") << false;
    // An update wrote a new Arkivo and renamed it over the one the left
    // program runs from.
    QTest::newRow("its program file replaced") << true;
}

void TestBackupTwoClients::programLeftBehindByThisTreeIsAskedToQuit()
{
    QFETCH(bool, updated);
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
    if (updated) {
        const QString arkivo = tree.Bin() + QStringLiteral("/Arkivo");
        const QString fresh = arkivo + QStringLiteral(".new");
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Arkivo"), fresh));
        QVERIFY(QFile(fresh).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(arkivo).constData()), 0);
    }

    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch), QStringLiteral("own")}, tree.Root(), env, 180000);
    QVERIFY2(run.clean && !run.output.contains("FAIL:"), run.output.constData());
    QVERIFY2(run.output.contains("PASS: its own backup program answers"), run.output.constData());
    // The left-behind program was asked to quit and did.
    QVERIFY(left.state() == QProcess::NotRunning || left.waitForFinished(10000));
    QCOMPARE(left.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ReadArkivoStatus(leftStatus).value(QStringLiteral("commands")), QStringLiteral("1"));
}

// Two clients of one tree (two client executables in its bin folder, as two
// sessions of one installation: each has its own single-instance key) start
// at the same moment. Both find the port free and start a backup program;
// only one program gets the port, and the other ends. The tree's record then
// names the program that listens, whichever client wrote last, and the other
// client's handling of its program's end leaves it alone. Each program opens
// its port once the parent lets it; the port goes to the program that the
// record does not name yet, if it names one.
void TestBackupTwoClients::clientsOfOneTreeStartedTogetherLeaveOneRecordedProgram()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString programs[2] = {
        tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_child")),
        tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_child_b"))};
    QVERIFY(!programs[0].isEmpty() && !programs[1].isEmpty());
    const quint16 port = FreePort();
    QVERIFY(port != 0);
    const QString gates = tree.Root() + QStringLiteral("/gates");
    QVERIFY(QDir().mkpath(gates));
    QProcessEnvironment env = OnPort(tree, port);
    env.insert(QString::fromLatin1(arkivo::kListenGateVariable), gates);
    const QString recordPath = backuprecord::RecordPath(tree.User(), port);
    const QString statusPath = tree.User() + QStringLiteral("/admin/Arkivo.status");

    QProcess clients[2];
    QByteArray outputs[2];
    auto report = [&] {
        QByteArray text;
        for (int i = 0; i < 2; ++i)
            text += "client " + QByteArray::number(i) + ":\n" + outputs[i] + Ending(clients[i], tree.Root());
        return text;
    };
    for (int i = 0; i < 2; ++i)
        QVERIFY2(StartChild(clients[i], programs[i], "together", tree.Root(), env), qPrintable(clients[i].errorString()));
    qint64 started[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(ReadUntil(clients[i], outputs[i], kProgramLine, 180000), report().constData());
        const int at = outputs[i].indexOf(kProgramLine) + int(qstrlen(kProgramLine));
        started[i] = outputs[i].mid(at, outputs[i].indexOf('\n', at) - at).toLongLong();
        QVERIFY2(started[i] > 0, report().constData());
    }
    BACKUP_RECORD early;
    const int winner = backuprecord::Read(recordPath, &early) && early.program.pid == started[0] ? 1 : 0;
    const int loser = 1 - winner;
    auto letListen = [&](qint64 pid) {
        QFile gate(gates + QStringLiteral("/listen.%1").arg(pid));
        return gate.open(QIODevice::WriteOnly);
    };

    QVERIFY(letListen(started[winner]));
    QVERIFY2(WaitUntil([&] { return ReadArkivoStatus(statusPath).value(QStringLiteral("port")) == QString::number(port); },
                       60000),
             report().constData());
    QVERIFY(letListen(started[loser]));
    QVERIFY2(ReadUntil(clients[loser], outputs[loser], kLostLine, 120000), report().constData());
    BACKUP_RECORD record;
    const bool recorded = WaitUntil([&] {
        return backuprecord::Read(recordPath, &record) && record.program.pid == started[winner]
               && backuprecord::IsRunning(record.program);
    }, 60000);
    const bool listens = backuprecord::ListensOn(started[winner], port);

    QFile checked(tree.Root() + QLatin1Char('/') + QLatin1String(kRecordCheckedMarker));
    QVERIFY(checked.open(QIODevice::WriteOnly));
    checked.close();
    for (QProcess &client : clients) {
        if (!client.waitForFinished(240000)) {
            client.kill();
            client.waitForFinished(10000);
        }
    }
    for (int i = 0; i < 2; ++i)
        outputs[i] += clients[i].readAll();
    QVERIFY2(recorded, report().constData());
    QVERIFY2(listens, report().constData());
    for (const QProcess &client : clients)
        QVERIFY2(client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0, report().constData());
    QVERIFY2(!outputs[0].contains("FAIL:") && !outputs[1].contains("FAIL:"), report().constData());
    QVERIFY2(outputs[loser].contains(QByteArray("PASS: ") + kLostLine), report().constData());
    QVERIFY2(outputs[winner].contains("PASS: the backup program that holds the port answers its client"),
             report().constData());
    // The winner's close-down ended its program, which took the record along.
    QVERIFY2(!QFile::exists(recordPath), report().constData());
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
