// The window's thread while another process holds the backup record's lock
// (run by hand: build/bin/bench_backuplock [seconds], default 10).
//
// A backup client starts the backup stand-in beside this program; a second
// process (this program with --hold) holds the record's lock meanwhile, as a
// client of the same tree at work on the record would. A 10 ms timer on the
// window's thread counts its ticks and the longest time between two of them
// while the client keeps trying to record its program; then the holder lets
// go and the time until the record is written is measured.

#include "core/datacenter/DataCenter.h"
#include "mainwindow/backup/BackupClient.h"
#include "mainwindow/backup/BackupRecord.h"
#include "platform/standins/arkivo/ArkivoControl.h"
#include "uikit/TipsDlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int Hold(const QString &lockPath)
{
    QLockFile lock(lockPath);
    if (!lock.tryLock(30000))
        return 2;
    std::cout << "held" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

quint16 FreePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// Runs the event loop until `done` or `ms` have passed.
bool Spin(const std::function<bool()> &done, int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--hold") == 0)
        return Hold(QString::fromLocal8Bit(argv[2]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc >= 2 ? std::max(1, atoi(argv[1])) : 10;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("admin"));
    const quint16 port = FreePort();
    qputenv(arkivo::kPortVariable, QByteArray::number(port));
    qputenv(arkivo::kStatusFileVariable, QFile::encodeName(dir.filePath(QStringLiteral("status"))));
    qputenv(arkivo::kUserRootVariable, QFile::encodeName(dir.path()));
    CDataCenter::GetInstance()->SetUserName(QStringLiteral("admin"));
    TipsDlg::SetAnswerer([](TipsDlg &box) {
        std::printf("prompt: %s\n", qPrintable(box.TextLabel()->text()));
        return 1;
    });

    BACKUP_CLIENT_OPTIONS options;
    options.recordFolder = dir.path();
    CClient client(nullptr, options);
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--hold"), client.RecordPath() + QStringLiteral(".lock")});
    if (!holder.waitForStarted(10000) || !Spin([&] { return holder.canReadLine(); }, 20000)) {
        std::printf("the holder did not take the lock\n");
        return 1;
    }
    if (!client.StartBackup(true)
        || !Spin([&] { return backuprecord::ListensOn(client.ProcessId(), port); }, 20000)) {
        std::printf("the backup program did not listen\n");
        return 1;
    }

    // The window's thread with the lock held by another process.
    QElapsedTimer elapsed;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.restart());
        ++ticks;
    });
    const int triesBefore = client.RecordTries();
    elapsed.start();
    sinceTick.start();
    tick.start(10);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();
    const int tries = client.RecordTries() - triesBefore;
    const bool recordedWhileHeld = QFile::exists(client.RecordPath());

    // The holder lets go: the record follows.
    holder.closeWriteChannel();
    holder.waitForFinished(10000);
    QElapsedTimer untilRecord;
    untilRecord.start();
    const bool recorded = Spin([&] { return QFile::exists(client.RecordPath()); }, 20000);
    const qint64 recordMs = untilRecord.elapsed();
    client.StopBackup();

    std::printf("lock held by another process for %d s:\n", seconds);
    std::printf("  10 ms timer ticks: %d of about %lld\n", ticks, elapsed.elapsed() / 10);
    std::printf("  longest time between two ticks: %lld ms\n", longest);
    std::printf("  record tries meanwhile: %d; record written while held: %s\n", tries,
                recordedWhileHeld ? "yes" : "no");
    std::printf("record written %s %lld ms after the holder let go\n", recorded ? "" : "NOT", recordMs);
    return recorded && !recordedWhileHeld ? 0 : 1;
}
