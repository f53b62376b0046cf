/*
 * Answers disk-space questions for the volume under a path. GetDriveName climbs to the nearest
 * existing ancestor and takes its mount root; Query runs either a replaceable source or the
 * QStorageInfo-based default, and GetDiskSpace and CheckFreeSpace turn the byte counts into
 * clamped GiB or MiB figures.
 */
#include "platform/os/DiskSpace.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStorageInfo>

#include <limits>
#include <string.h>

QString GetDriveName(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // A folder that is still to be made lives on the volume of its nearest
    // existing ancestor.
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        // The root's parent is the root itself, so reaching it without finding an existing entry
        // ends the walk with no drive.
        if (parent == info.absoluteFilePath())
            return QString();
        info.setFile(parent);
    }
    const QStorageInfo storage(info.absoluteFilePath());
    return storage.isValid() ? storage.rootPath() : QString();
}

namespace {

QMutex g_sourceMutex;
DiskSpaceSource g_source; // empty: the system's

bool SystemDiskSpace(const QString &path, DISK_SPACE_INFO *info)
{
    // The volume's mount root; that of the nearest existing ancestor for a
    // folder still to be made.
    const QString root = GetDriveName(path);
    if (root.isEmpty())
        return false;
    const QStorageInfo storage(root);
    if (!storage.isValid() || !storage.isReady())
        return false;
    const qint64 total = storage.bytesTotal();
    const qint64 available = storage.bytesAvailable();
    if (total < 0 || available < 0)
        return false;
    info->totalBytes = static_cast<quint64>(total);
    info->freeBytes = static_cast<quint64>(available);
    return true;
}

bool Query(const QString &path, DISK_SPACE_INFO *info)
{
    DiskSpaceSource source;
    {
        QMutexLocker lock(&g_sourceMutex);
        // The source is copied under the lock and called after it is released, so a slow source
        // blocks neither SetDiskSpaceSource nor other queries.
        source = g_source;
    }
    *info = DISK_SPACE_INFO{0, 0};
    // info is already zeroed, so a source that fails without writing it leaves zeros.
    return source ? source(path, info) : SystemDiskSpace(path, info);
}

unsigned int Clamp(quint64 value)
{
    const quint64 max = std::numeric_limits<unsigned int>::max();
    return static_cast<unsigned int>(value > max ? max : value);
}

// Longest path text that is read from a caller's buffer.
constexpr std::size_t kMaxPathBytes = 4096;

} // namespace

void SetDiskSpaceSource(DiskSpaceSource source)
{
    QMutexLocker lock(&g_sourceMutex);
    g_source = std::move(source);
}

bool GetDiskSpace(unsigned int *out, const char *path, int unit)
{
    if (!out)
        return false;
    *out = 0;
    if (!path || (unit != DISK_UNIT_TOTAL_GIB && unit != DISK_UNIT_FREE_MIB))
        return false;
    // strnlen stops at 4096 bytes, so a longer or unterminated buffer is read only that far.
    const QString text = QString::fromUtf8(path, static_cast<int>(strnlen(path, kMaxPathBytes)));
    DISK_SPACE_INFO info;
    if (!Query(text, &info))
        return false;
    *out = unit == DISK_UNIT_TOTAL_GIB ? Clamp(info.totalBytes >> 30) : Clamp(info.freeBytes >> 20);
    // The shifts truncate: 1,610,612,736 free bytes give 1536 MiB, and a 1.9 GiB volume counts as
    // 1 GiB total.
    return true;
}

int CheckFreeSpace(const QString &path, unsigned int minimumMiB)
{
    unsigned int freeMiB = 0;
    if (!GetDiskSpace(&freeMiB, path.toUtf8().constData(), DISK_UNIT_FREE_MIB))
        return -1;
    // Free space equal to the minimum counts as too little and gives -2.
    return freeMiB > minimumMiB ? 0 : -2;
}
