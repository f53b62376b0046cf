#pragma once
// The record of the backup program that a client started, kept in the
// client tree's users folder as "Arkivo.<port>.pid":
//   program=<pid> <start time>
//   client=<pid> <start time>
// (the start time in clock ticks since boot, as the kernel gives it, so that
// a process id used again by another process is told apart). A later client
// of the same tree reads it to know whether the program on the port is one
// its tree left behind and whose client is gone; any other program on the
// port is left alone.
//
// Threads: plain functions without shared state; any thread.

#include <QString>
#include <QtGlobal>

struct BACKUP_PROCESS_ID {
    qint64 pid = 0;
    quint64 startTicks = 0;
};

struct BACKUP_RECORD {
    BACKUP_PROCESS_ID program;
    BACKUP_PROCESS_ID client;
};

namespace backuprecord {

// The record's path in `folder` for `port`.
QString RecordPath(const QString &folder, quint16 port);

// The identity of a running process; false when there is none (or it
// cannot be read).
bool Identify(qint64 pid, BACKUP_PROCESS_ID *out);
// The identity of this process.
BACKUP_PROCESS_ID Self();
// True while the very process of `id` runs (same id, same start time).
bool IsRunning(const BACKUP_PROCESS_ID &id);
// The executable of a running process (its path as started); empty when it
// cannot be read, as for a process of another user.
QString ExecutableOf(qint64 pid);
// True when the process holds the listening socket of `port` on the local
// host; false when it does not or that cannot be seen.
bool ListensOn(qint64 pid, quint16 port);

// Writes the record (through a temporary file); false on failure.
bool Write(const QString &path, const BACKUP_RECORD &record);
// Reads a record; false when it is missing or not a record.
bool Read(const QString &path, BACKUP_RECORD *out);
// Removes the record when it names the program `pid`.
void RemoveIfProgram(const QString &path, qint64 pid);

} // namespace backuprecord
