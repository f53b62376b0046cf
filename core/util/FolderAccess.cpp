#include "core/util/FolderAccess.h"

#include <QDir>
#include <QFileInfo>

bool FolderCanBeWritten(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    // The nearest part of the path that exists decides: a folder there must
    // take new entries, and anything else (a file) ends the path.
    for (;;) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            return info.isDir() && info.isWritable() && info.isExecutable();
        const QString parent = info.path();
        if (parent == path)
            return false;
        path = parent;
    }
}
