#pragma once
// Bookkeeping of the user stores for files that failed to load: such a file
// is not saved over until it loads again, so that a store that holds only
// part of it (or nothing of it) cannot replace it.

#include <QFileInfo>
#include <QSet>
#include <QString>

inline QString GuardedFileKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// A file that does not exist holds nothing to lose: saving may create it.
inline void RememberFailedLoad(QSet<QString> &failed, const QString &path)
{
    if (QFileInfo(path).exists())
        failed.insert(GuardedFileKey(path));
    else
        failed.remove(GuardedFileKey(path));
}

inline void ForgetFailedLoad(QSet<QString> &failed, const QString &path)
{
    failed.remove(GuardedFileKey(path));
}

inline bool IsFailedLoad(const QSet<QString> &failed, const QString &path)
{
    return failed.contains(GuardedFileKey(path));
}
