#include "core/appcontext/MyApplication.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

// The test binary doubles as "another instance": started with
// --probe <key> <folder> it builds the application object and exits with
// 3 when it finds an instance running, 4 when it is the first; started with
// --hold <key> <folder> it becomes the first instance, says "ready", and on a
// line from standard input takes the check lock and dies without cleaning up,
// as a crash would.

namespace {

constexpr int kProbeRunning = 3;
constexpr int kProbeFirst = 4;

QString g_appKey;
QString g_appFolder;

int ChildMain(int argc, char **argv)
{
    const std::string mode = argv[1];
    const QString key = QString::fromLocal8Bit(argv[2]);
    const QString folder = QString::fromLocal8Bit(argv[3]);
    if (mode == "--probe") {
        CMyApplication app(argc, argv, key, folder);
        return app.isRunning() ? kProbeRunning : kProbeFirst;
    }
    QCoreApplication app(argc, argv);
    CSingleInstance instance(key, folder);
    std::printf("%s\n", instance.isRunning() ? "second" : "ready");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    QLockFile lock(instance.LockPath());
    lock.tryLock(0);
    std::_Exit(0);
}

int RunProbe(const QString &key, const QString &folder)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--probe", key, folder});
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

} // namespace

class TestMyApplication : public QObject
{
    Q_OBJECT
private slots:
    void applicationIsFirstAndSeenByOthers();
    void secondInstanceInOneProcess();
    void keysAreIndependent();
    void crashedInstanceDoesNotBlock();
    void defaults();
};

void TestMyApplication::applicationIsFirstAndSeenByOthers()
{
    auto *app = qobject_cast<CMyApplication *>(qApp);
    QVERIFY(app);
    QVERIFY(!app->isRunning());
    QCOMPARE(RunProbe(g_appKey, g_appFolder), kProbeRunning);
}

void TestMyApplication::secondInstanceInOneProcess()
{
    QTemporaryDir dir;
    auto *first = new CSingleInstance(QStringLiteral("k"), dir.path());
    QVERIFY(!first->isRunning());
    {
        CSingleInstance second(QStringLiteral("k"), dir.path());
        QVERIFY(second.isRunning());
    }
    // The second instance going away leaves the first in place.
    {
        CSingleInstance third(QStringLiteral("k"), dir.path());
        QVERIFY(third.isRunning());
    }
    delete first;
    QVERIFY(!QFile::exists(dir.filePath("k.sock")));
    CSingleInstance after(QStringLiteral("k"), dir.path());
    QVERIFY(!after.isRunning());
}

void TestMyApplication::keysAreIndependent()
{
    QTemporaryDir dir;
    CSingleInstance a(QStringLiteral("a"), dir.path());
    CSingleInstance b(QStringLiteral("b"), dir.path());
    QVERIFY(!a.isRunning());
    QVERIFY(!b.isRunning());
}

void TestMyApplication::crashedInstanceDoesNotBlock()
{
    QTemporaryDir dir;
    const QString key = QStringLiteral("crash");
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {"--hold", key, dir.path()});
    QVERIFY(holder.waitForStarted(10000));
    QVERIFY(holder.waitForReadyRead(20000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));

    {
        CSingleInstance second(key, dir.path());
        QVERIFY(second.isRunning());
    }
    QCOMPARE(RunProbe(key, dir.path()), kProbeRunning);

    holder.write("crash\n");
    QVERIFY(holder.waitForFinished(20000));
    // The dead instance left its socket and the check lock behind.
    QVERIFY(QFile::exists(dir.filePath(key + ".sock")));
    QVERIFY(QFile::exists(dir.filePath(key + ".lock")));

    // Taken over: a lock still held would have failed the check after its
    // bound and counted the dead instance as running.
    CSingleInstance next(key, dir.path());
    QVERIFY(!next.isRunning());
    QCOMPARE(RunProbe(key, dir.path()), kProbeRunning);
}

void TestMyApplication::defaults()
{
    QVERIFY(CSingleInstance::DefaultKey().startsWith(QLatin1String("OVXClient-")));
    QVERIFY(QDir(CSingleInstance::DefaultFolder()).exists());
}

int main(int argc, char **argv)
{
    if (argc >= 4 && (std::strcmp(argv[1], "--probe") == 0 || std::strcmp(argv[1], "--hold") == 0))
        return ChildMain(argc, argv);

    QTemporaryDir folder;
    g_appKey = QStringLiteral("app");
    g_appFolder = folder.path();
    CMyApplication app(argc, argv, g_appKey, g_appFolder);
    TestMyApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_myapplication.moc"
