#pragma once
// The record of the backup program that runs for a client tree, kept in the
// tree's users folder as "Arkivo.<port>.pid":
//   program=<pid> <start time>
//   client=<pid> <start time>
// (the start time in clock ticks since boot, as the kernel gives it, so that
// a process id used again by another process is told apart). A later client
// of the same tree reads it to know whether the program on the port is one
// its tree left behind and whose client is gone; any other program on the
// port is left alone.
//
// A client records its program only once that program listens on the port
// (so the record names the program that runs, never one that lost the port
// to another client's), and removes the record only while it still names
// that very program. Both happen under a lock file beside the record
// ("Arkivo.<port>.pid.lock"), so that clients of one tree started together
// never undo each other's record. The lock is only tried, never waited for
// (another process may hold it for any time): a call that finds it held
// does nothing and says so, and its caller tries again later. A lock whose
// holder has ended is taken over.
//
// Threads: plain functions without shared state; any thread. The lock file
// orders processes; within one process the calls come one at a time.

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
// The executable of a running process: the path of the file it was started
// from, also when that file has since been removed or replaced (an update);
// empty when it cannot be read, as for a process of another user.
QString ExecutableOf(qint64 pid);
// True when the process holds the listening socket of `port` on the local
// host; false when it does not or that cannot be seen.
bool ListensOn(qint64 pid, quint16 port);

// Writes the record (through a temporary file); false on failure.
bool Write(const QString &path, const BACKUP_RECORD &record);
// Under the record's lock: writes the record when its program runs and
// listens on `port`; false otherwise (not yet listening, gone, or the lock
// or the file could not be had, or another process holds the lock now).
bool WriteIfListening(const QString &path, const BACKUP_RECORD &record, quint16 port);
// Reads a record; false when it is missing or not a record.
bool Read(const QString &path, BACKUP_RECORD *out);
// Under the record's lock: removes the record when it names the very
// process `program` (id and start time); true when it did (false also when
// another process holds the lock now).
bool RemoveIfProgram(const QString &path, const BACKUP_PROCESS_ID &program);

} // namespace backuprecord
