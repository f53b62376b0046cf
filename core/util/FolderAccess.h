#pragma once
// Whether the client can write files into a folder, found by trying it. No
// state and no locks: every thread may call it.

#include <QString>

// Empty when files can be made in `folder`, else the system's reason in its
// own words ("Not a directory", "Permission denied", ...); a symbolic link
// counts as what it leads to, so one to nothing refuses ("No such file or
// directory"), as does any path under it. It is tried for
// real, so a reason holds for root too: a probe file is made and removed in
// the folder, or, where the folder is still to be made, a probe folder in its
// deepest part that exists. Only the probe's own names are made and removed,
// so nothing is left behind and another thread may make or write the same
// folder meanwhile. An empty text has no folder ("No such file or
// directory").
QString FolderWriteFault(const QString &folder);
