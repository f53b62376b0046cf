#pragma once
// Disk-space queries of the volume that holds a path (its mount root).
//
// Threads and locks: the query source is guarded by one internal mutex, held
// only to read or replace it (never while it runs); every thread may query.

#include <QString>
#include <QtGlobal>

#include <functional>

// The drive of a path: the mount root of the volume that holds it (of its
// nearest existing ancestor when the path does not exist yet). Empty for an
// empty path or when no volume can be found.
QString GetDriveName(const QString &path);

// What a source reports about the volume of a path.
struct DISK_SPACE_INFO {
    quint64 totalBytes;
    quint64 freeBytes;   // the space this process may still write
};

// Answers false when the volume cannot be queried.
using DiskSpaceSource = std::function<bool(const QString &path, DISK_SPACE_INFO *info)>;

// Replaces the source of the queries (tests use a fixed one); an empty source
// restores the system's: QStorageInfo of the path, or of its nearest existing
// ancestor, counting the bytes available to this process.
void SetDiskSpaceSource(DiskSpaceSource source);

enum : int {
    DISK_UNIT_TOTAL_GIB = 0,   // total size of the volume in GiB
    DISK_UNIT_FREE_MIB = 1,    // free space of the volume in MiB
};

// Sets *out to 0, then to the size of the volume that holds `path` (UTF-8,
// zero-terminated) in the unit asked for, truncated (and held at the largest
// unsigned value for a volume too big for it). Returns false, with 0 written,
// when the volume cannot be queried, for an empty path or an unknown unit.
bool GetDiskSpace(unsigned int *out, const char *path, int unit);

// 0 when the free space of the volume of `path` is above `minimumMiB`, -2 when
// it is at or below it, -1 when the volume cannot be queried.
int CheckFreeSpace(const QString &path, unsigned int minimumMiB);
