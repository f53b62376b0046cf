// How a whole-client test reports a child that ends abnormally
// (support/ClientTree.h): this executable links itself into a client tree and
// runs there as a child that either aborts inside the running client (whose
// crash handler writes its dump into the tree's root) or ends with a code
// without a word. The parent's result then names the signal or the code, and
// the output it prints on a failure carries the crash dump's text.
#include "app/ClientMain.h"
#include "mainwindow/MainWidget.h"
#include "support/ClientChildRun.h"
#include "support/ClientTree.h"

#include <QCoreApplication>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

const char kChildSwitch[] = "--end-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";

using clientchild::Check;

int RunChild(char *program, const QByteArray &how)
{
    if (how == "code") {
        std::printf("PASS: the child runs\n");
        std::fflush(stdout);
        return 3;
    }
    // "abort": inside the client's event loop, after its start-up installed
    // the crash handler.
    return clientchild::RunClientChild(program, std::shared_ptr<CClock>(), [](CMainWidget &, const QStringList &) {
        Check(true, QStringLiteral("the client shows its window"));
        std::abort();
    });
}

} // namespace

class TestChildEnd : public QObject
{
    Q_OBJECT
private slots:
    void abnormalEndIsNamed_data();
    void abnormalEndIsNamed();
};

void TestChildEnd::abnormalEndIsNamed_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<int>("code");  // the signal when it crashed
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("aborts in the client") << QByteArray("abort") << true << int(SIGABRT)
                                          << QByteArray("the child ended by signal 6 (Aborted)\ncrash dump Test.dmp:\n"
                                                        "Crash: SIGABRT (6)");
    QTest::newRow("ends with a code") << QByteArray("code") << false << 3
                                      << QByteArray("the child ended with exit code 3");
}

void TestChildEnd::abnormalEndIsNamed()
{
    QFETCH(QByteArray, how);
    QFETCH(bool, crashed);
    QFETCH(int, code);
    QFETCH(QByteArray, said);

    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_end"));
    QVERIFY(!program.isEmpty());

    const clientchild::RESULT run = clientchild::Run(
        program, {QString::fromLatin1(kChildSwitch), QString::fromLatin1(how)}, tree.Root(), tree.Environment());
    const QByteArray &output = run.output;
    QVERIFY2(run.started && run.ended, output.constData());
    QVERIFY2(!run.clean, output.constData());
    QCOMPARE(run.crashed, crashed);
    QCOMPARE(crashed ? run.signal : run.exitCode, code);
    QVERIFY2(output.contains(said), output.constData());
    // How it ended comes first too: a check's message shows the start.
    QVERIFY2(output.startsWith(said.left(said.indexOf("\n"))), output.constData());
    if (crashed) {
        QVERIFY2(output.contains("PASS: the client shows its window"), output.constData());
        // The dump's backtrace goes with it.
        QVERIFY2(run.dump.startsWith("Crash: SIGABRT (6)") && run.dump.contains("Backtrace:\n"), run.dump.constData());
    } else {
        QVERIFY2(run.dump.isEmpty(), run.dump.constData());
    }
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0], QByteArray(argv[2]));
    QCoreApplication app(argc, argv);
    TestChildEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_childend.moc"
