#pragma once
// Runs the sqlite3 command-line tool on a database file, for tests that read
// back what the client wrote with a program of its own.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// The tool's standard output for `sql` run on `file` (argument list, no
// shell); `ok` is false when the tool is missing, fails or hangs.
inline QString RunSqlite3(const QString &file, const QString &sql, bool *ok = nullptr)
{
    if (ok)
        *ok = false;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty())
        return QString();
    QProcess p;
    p.start(tool, {QStringLiteral("-batch"), file, sql});
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        return QString();
    }
    if (ok)
        *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput());
}
