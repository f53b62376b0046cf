#pragma once
// Whether the client can write files into a folder. No state and no locks:
// every thread may call it.

#include <QString>

// True when files can be made in `folder`: it is a folder that this process
// may write into, or it does not exist yet and its nearest existing parent
// is one (so it can be made). False for an empty text, a path that runs
// through a file, and a folder or parent without write permission or on a
// read-only file system. Nothing is created.
bool FolderCanBeWritten(const QString &folder);
