// The crash handler: a helper installs it, changes directory and raises each
// signal; the dump lands where the handler was installed and the process
// still ends by that signal.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestCrashHandler : public QObject
{
    Q_OBJECT
private slots:
    void dumpAndDefaultAction_data();
    void dumpAndDefaultAction();
};

void TestCrashHandler::dumpAndDefaultAction_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("signo");
    QTest::newRow("SIGSEGV") << "SIGSEGV" << SIGSEGV;
    QTest::newRow("SIGABRT") << "SIGABRT" << SIGABRT;
    QTest::newRow("SIGFPE") << "SIGFPE" << SIGFPE;
    QTest::newRow("SIGILL") << "SIGILL" << SIGILL;
    QTest::newRow("SIGBUS") << "SIGBUS" << SIGBUS;
}

void TestCrashHandler::dumpAndDefaultAction()
{
    QFETCH(QString, name);
    QFETCH(int, signo);
    QTemporaryDir installDir;
    QTemporaryDir laterDir;
    QVERIFY(installDir.isValid() && laterDir.isValid());

    QProcess helper;
    helper.setWorkingDirectory(installDir.path());
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(OVX_CRASH_HELPER), {name, laterDir.path()});
    QVERIFY(helper.waitForStarted(10000));
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    QCOMPARE(helper.exitCode(), signo);

    QFile dump(installDir.filePath(QStringLiteral("Test.dmp")));
    QVERIFY2(dump.open(QIODevice::ReadOnly), "no Test.dmp where the handler was installed");
    const QByteArray text = dump.readAll();
    QVERIFY2(text.startsWith("Crash: " + name.toLatin1()), text.left(200).constData());
    const int trace = text.indexOf("Backtrace:\n");
    QVERIFY(trace > 0);
    // At least one frame, and the helper's own code among them.
    QVERIFY(text.size() > trace + 12);
    QVERIFY2(text.contains("ovx_crash_helper"), text.constData());
    QVERIFY(!QFile::exists(laterDir.filePath(QStringLiteral("Test.dmp"))));
}

QTEST_GUILESS_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
