// Log database benchmark (run by hand: build/bin/bench_logdb [rows] [folder]).
//
// Inserts `rows` alarm rows (100,000 unless given) one statement at a time,
// as the client does when alarms arrive, then searches by time and device the
// way the alarm page does (limit 200) and counts the matches of the same
// condition. The same rows and the same search are then run through the
// sqlite3 command-line tool on a second file, one INSERT per statement from a
// script, for comparison. The files go to a temporary folder unless one is
// given (the disk under it decides most of the insert figure).

#include "core/database/LogDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kDevices = 50;
constexpr int kChannels = 16;

ALARM_INFO Row(int i, qint64 start)
{
    ALARM_INFO a;
    a.nDeviceId = 1 + i % kDevices;
    a.byChannel = static_cast<unsigned char>(i % kChannels);
    a.byType = static_cast<unsigned char>(i % 4);
    a.tReceived = start + i; // one alarm a second
    return a;
}

// Runs the tool with `script` on standard input; -1 ms when it fails.
qint64 RunTool(const QString &tool, const QString &file, const QByteArray &script, QByteArray *out)
{
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(tool, {QStringLiteral("-batch"), file});
    if (!p.waitForStarted(10000))
        return -1;
    p.write(script);
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return timer.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.size() > 1 ? args.at(1).toInt() : 100000;
    std::unique_ptr<QTemporaryDir> tmp;
    QString folder = args.size() > 2 ? args.at(2) : QString();
    if (folder.isEmpty()) {
        tmp.reset(new QTemporaryDir);
        folder = tmp->path();
    }
    QDir().mkpath(folder + "/client");
    QDir().mkpath(folder + "/tool");
    QFile::remove(folder + "/client/ProcessInfo.db");
    QFile::remove(folder + "/tool/ProcessInfo.db");

    const qint64 start = QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    // The search: device 7, every channel, alarm type 2, a six-hour window.
    const qint64 from = start + rows / 4;
    const qint64 to = from + 6 * 3600;
    const int device = 7;
    const int type = 2;

    std::printf("rows: %d, folder: %s\n\n", rows, qPrintable(folder));

    // --- The client's log database.
    CLogDatabase db;
    db.SetUserName(QStringLiteral("bench"));
    if (!db.Open(folder + "/client")) {
        std::fprintf(stderr, "cannot open the log database\n");
        return 1;
    }
    db.StopPurge();
    db.CreateTables();
    QElapsedTimer timer;
    timer.start();
    int failed = 0;
    for (int i = 0; i < rows; ++i)
        failed += db.InsertAlarm(Row(i, start)) ? 0 : 1;
    const qint64 insertMs = timer.elapsed();

    std::vector<ALARM_INFO> out(200);
    ALARM_LOG_QUERY q;
    q.deviceId = device;
    q.channel = -1;
    q.alarmType = type;
    q.from = from;
    q.to = to;
    q.limit = 200;
    q.output = out.data();
    timer.restart();
    const int found = db.QueryAlarms(q);
    const qint64 searchUs = timer.nsecsElapsed() / 1000;
    std::vector<ALARM_INFO> all(rows);
    q.limit = rows;
    q.output = all.data();
    timer.restart();
    const int matching = db.QueryAlarms(q);
    const qint64 fullSearchUs = timer.nsecsElapsed() / 1000;
    db.Close();

    std::printf("client (CLogDatabase, one bound INSERT per alarm):\n");
    std::printf("  %d inserts: %lld ms (%.1f us per row, %d failed)\n", rows, static_cast<long long>(insertMs),
                rows ? insertMs * 1000.0 / rows : 0.0, failed);
    std::printf("  search by time and device, limit 200: %d rows in %lld us\n", found,
                static_cast<long long>(searchUs));
    std::printf("  same search, no limit: %d rows in %lld us\n\n", matching, static_cast<long long>(fullSearchUs));

    // --- The same rows through the sqlite3 tool.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty()) {
        std::printf("sqlite3 tool: not installed (scripts/install-deps.sh installs it)\n");
        return 0;
    }
    QByteArray script = "CREATE TABLE benchalarm(id INTEGER PRIMARY KEY AUTOINCREMENT, devID INTEGER NOT NULL, "
                        "channelNo INTEGER NOT NULL, alarmType INTEGER NOT NULL, receiveTime datetime);\n";
    script.reserve(rows * 110);
    for (int i = 0; i < rows; ++i) {
        const ALARM_INFO a = Row(i, start);
        script += QStringLiteral("INSERT INTO benchalarm(devID,channelNo,alarmType,receiveTime)VALUES(%1,%2,%3,'%4');\n")
                      .arg(a.nDeviceId)
                      .arg(a.byChannel)
                      .arg(a.byType)
                      .arg(CLogDatabase::TimeText(a.tReceived))
                      .toUtf8();
    }
    const QString toolFile = folder + "/tool/ProcessInfo.db";
    const qint64 toolInsertMs = RunTool(tool, toolFile, script, nullptr);
    const QByteArray select = QStringLiteral(".timer on\nSELECT count(*) FROM (SELECT * from benchalarm where "
                                             "receiveTime>='%1' and receiveTime <'%2' and alarmType = %3 and devID=%4 "
                                             "limit 200);\nSELECT count(*) from benchalarm where receiveTime>='%1' "
                                             "and receiveTime <'%2' and alarmType = %3 and devID=%4;\n")
                                  .arg(CLogDatabase::TimeText(from), CLogDatabase::TimeText(to))
                                  .arg(type)
                                  .arg(device)
                                  .toUtf8();
    QByteArray answer;
    const qint64 toolSearchMs = RunTool(tool, toolFile, select, &answer);
    std::printf("sqlite3 tool (one INSERT statement per row from a script):\n");
    std::printf("  %d inserts: %lld ms (%.1f us per row)\n", rows, static_cast<long long>(toolInsertMs),
                rows ? toolInsertMs * 1000.0 / rows : 0.0);
    std::printf("  the two searches (process start included: %lld ms):\n%s\n", static_cast<long long>(toolSearchMs),
                answer.constData());
    return 0;
}
