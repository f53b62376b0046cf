#include "mainwindow/backup/BackupRecord.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <climits>
#include <memory>

#include <unistd.h>

namespace backuprecord {

namespace {

// No record or kernel table line of ours is anywhere near this long.
constexpr qint64 kMaxRecordBytes = 4096;

QByteArray ReadSmallFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(limit);
}

QString ProcPath(qint64 pid, const char *entry)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry));
}

QString ReadLink(const QString &path)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return QString();
    return QFile::decodeName(QByteArray(buffer, int(n)));
}

// "<pid> <ticks>" with both above 0.
bool ParseId(const QByteArray &text, BACKUP_PROCESS_ID *out)
{
    const QList<QByteArray> parts = text.trimmed().split(' ');
    if (parts.size() != 2)
        return false;
    bool okPid = false;
    bool okTicks = false;
    const qint64 pid = parts.at(0).toLongLong(&okPid);
    const quint64 ticks = parts.at(1).toULongLong(&okTicks);
    if (!okPid || !okTicks || pid <= 0 || pid > INT_MAX || ticks == 0)
        return false;
    out->pid = pid;
    out->startTicks = ticks;
    return true;
}

QByteArray IdText(const BACKUP_PROCESS_ID &id)
{
    return QByteArray::number(id.pid) + ' ' + QByteArray::number(id.startTicks);
}

// The inodes of the sockets that listen on `port` in one of the kernel's
// TCP tables.
void ListeningInodes(const QString &table, quint16 port, QSet<QByteArray> *inodes)
{
    const QByteArray text = ReadSmallFile(table, 16 * 1024 * 1024);
    const QByteArray portHex = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10)
            continue;
        const QByteArray &local = fields.at(1);
        const int colon = local.lastIndexOf(':');
        if (colon < 0 || local.mid(colon + 1).toUpper() != portHex || fields.at(3) != "0A")
            continue;
        if (fields.at(9) != "0")
            inodes->insert(fields.at(9));
    }
}

} // namespace

QString RecordPath(const QString &folder, quint16 port)
{
    return QDir::cleanPath(folder + QStringLiteral("/Arkivo.%1.pid").arg(port));
}

bool Identify(qint64 pid, BACKUP_PROCESS_ID *out)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    // Field 22 of the status line is the start time; the command name
    // (field 2, in parentheses) may hold spaces, so fields are counted after
    // its closing parenthesis, which is the line's last.
    const QByteArray stat = ReadSmallFile(ProcPath(pid, "stat"), kMaxRecordBytes);
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20)
        return false;
    bool ok = false;
    const quint64 ticks = fields.at(19).toULongLong(&ok);
    if (!ok || ticks == 0)
        return false;
    out->pid = pid;
    out->startTicks = ticks;
    return true;
}

BACKUP_PROCESS_ID Self()
{
    BACKUP_PROCESS_ID id;
    Identify(qint64(::getpid()), &id);
    return id;
}

bool IsRunning(const BACKUP_PROCESS_ID &id)
{
    BACKUP_PROCESS_ID now;
    return Identify(id.pid, &now) && now.startTicks == id.startTicks;
}

QString ExecutableOf(qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return QString();
    // Once the file a process runs from is removed or replaced by another
    // under its name (an update writes the new file and renames it into
    // place), the kernel gives the old path with this mark behind it.
    static const QLatin1String kRemovedMark(" (deleted)");
    QString path = ReadLink(ProcPath(pid, "exe"));
    if (path.endsWith(kRemovedMark))
        path.chop(kRemovedMark.size());
    return path;
}

bool ListensOn(qint64 pid, quint16 port)
{
    if (pid <= 0 || pid > INT_MAX || port == 0)
        return false;
    QSet<QByteArray> inodes;
    ListeningInodes(QStringLiteral("/proc/net/tcp"), port, &inodes);
    ListeningInodes(QStringLiteral("/proc/net/tcp6"), port, &inodes);
    if (inodes.isEmpty())
        return false;
    const QString fdFolder = ProcPath(pid, "fd");
    const QStringList fds = QDir(fdFolder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &fd : fds) {
        const QString target = ReadLink(fdFolder + QLatin1Char('/') + fd);
        if (target.startsWith(QLatin1String("socket:[")) && target.endsWith(QLatin1Char(']'))
            && inodes.contains(target.mid(8, target.size() - 9).toLatin1()))
            return true;
    }
    return false;
}

bool Write(const QString &path, const BACKUP_RECORD &record)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = "program=" + IdText(record.program) + "\nclient=" + IdText(record.client) + '\n';
    return file.write(text) == text.size() && file.commit();
}

bool Read(const QString &path, BACKUP_RECORD *out)
{
    const QByteArray text = ReadSmallFile(path, kMaxRecordBytes);
    BACKUP_RECORD record;
    bool program = false;
    bool client = false;
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith("program="))
            program = ParseId(line.mid(8), &record.program);
        else if (line.startsWith("client="))
            client = ParseId(line.mid(7), &record.client);
    }
    if (!program || !client)
        return false;
    *out = record;
    return true;
}

namespace {

// The lock of the record at `path` when it is free now; null when another
// process holds it (never waited for: the caller tries again later). A lock
// left by a process that has ended is taken over: QLockFile takes it for
// stale once its holder no longer runs (or another program has its process
// id), and removes it only while no process holds its file lock.
std::unique_ptr<QLockFile> LockRecord(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

} // namespace

bool WriteIfListening(const QString &path, const BACKUP_RECORD &record, quint16 port)
{
    const std::unique_ptr<QLockFile> lock = LockRecord(path);
    if (!lock)
        return false;
    // Only one program listens on the port: once this one does, a record
    // naming any other is out of date.
    if (!IsRunning(record.program) || !ListensOn(record.program.pid, port))
        return false;
    return Write(path, record);
}

bool RemoveIfProgram(const QString &path, const BACKUP_PROCESS_ID &program)
{
    if (program.pid <= 0)
        return false;
    const std::unique_ptr<QLockFile> lock = LockRecord(path);
    if (!lock)
        return false;
    BACKUP_RECORD record;
    if (!Read(path, &record) || record.program.pid != program.pid || record.program.startTicks != program.startTicks)
        return false;
    return QFile::remove(path);
}

} // namespace backuprecord
