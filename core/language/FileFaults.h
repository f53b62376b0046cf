#pragma once
// Why the client cannot write a file or into a folder, in the catalogue's
// words with the system's reason: what a snapshot, a clip, a recording or a
// download that failed tells the operator. No state of its own; every thread
// may call it (it tries the folder for real, see core/util/FolderAccess.h).

#include <QString>

// Empty when files can be made in `folder`; else "Tip.Folder not writable"
// filled with the folder and the system's reason.
QString FolderFaultText(const QString &folder);

// Why files cannot be made in `folder` now: FolderFaultText, else its disk
// has `minimumMiB` or less left ("Tip.There is no enough disk space!");
// empty when neither holds.
QString StorageFaultText(const QString &folder, unsigned minimumMiB = 0);

// Why a file cannot be written at `path` now: a folder holds its name, or
// StorageFaultText of its folder; empty when nothing of the kind is found
// (or `path` is empty).
QString FileFaultText(const QString &path);
