#include "core/language/FileFaults.h"

#include "core/language/InitLanguage.h"
#include "core/util/FolderAccess.h"
#include "platform/os/DiskSpace.h"

#include <QDir>
#include <QFileInfo>

QString FolderFaultText(const QString &folder)
{
    const QString reason = FolderWriteFault(folder);
    if (reason.isEmpty())
        return QString();
    return CatalogueText("Tip.Folder not writable").arg(QDir::toNativeSeparators(folder), reason);
}

QString StorageFaultText(const QString &folder, unsigned minimumMiB)
{
    const QString fault = FolderFaultText(folder);
    if (!fault.isEmpty())
        return fault;
    if (CheckFreeSpace(folder, minimumMiB) == -2)
        return CatalogueText("Tip.There is no enough disk space!");
    return QString();
}

QString FileFaultText(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo file(path);
    // The file's own name taken by a folder: the file cannot be put there.
    if (file.isDir())
        return CatalogueText("Tip.Open file failed!");
    // Less than a MiB left takes nothing.
    return StorageFaultText(file.absolutePath());
}
