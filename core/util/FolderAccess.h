#pragma once
// Whether the client can write files into a folder, found by trying it. No
// state and no locks: every thread may call it.

#include <QString>

// Empty when files can be made in `folder`, else the system's reason in its
// own words ("Not a directory", "Permission denied", ...). It is tried for
// real, so a reason holds for root too: each missing folder of the path is
// made, a probe file is made and removed in the folder, and the folders made
// are removed again; nothing is left behind. An empty text has no folder
// ("No such file or directory").
QString FolderWriteFault(const QString &folder);
