#pragma once
// An ordered list of folder or drive paths without duplicates, read from and
// written to an XML file:
//
//   <?xml version="1.0" encoding="UTF-8" ?>
//   <DrivesInfo>
//       <Drive FilePath="/media/rec1" />
//   </DrivesInfo>
//
// The store has no file name of its own: every load and save names the file.
// Results are those of XmlResult (XmlFile.h). A file that exists but failed to
// load (not well-formed, no DrivesInfo, a Drive without FilePath) is not saved
// over by this store until it loads successfully: what was read of it is not
// the whole list.
//
// Threads and locks: no lock; the owner serialises every call.

#include "core/xmlstores/XmlFile.h"

#include <QString>
#include <QStringList>

class CDrivesInfoStore
{
public:
    // NoPath for an empty path; FileFailed when the file cannot be read or
    // parsed (the list is then unchanged). Otherwise the list is emptied and
    // refilled in file order, a path held already being skipped: NoRoot
    // without a DrivesInfo element, MissingChildAttr for a Drive without
    // FilePath (the paths read before it stay), else Ok.
    int LoadFile(const QString &path);
    // NoPath for an empty path, FileFailed when the file cannot be written
    // or is one whose last load failed (the old file is then untouched),
    // else Ok.
    int SaveFile(const QString &path) const;

    // Walk: GetFirstDrive restarts at the first path, GetNextDrive moves on.
    // Ok and the path, or NotFound at the end (the out value is then unchanged).
    int GetFirstDrive(QString &drive);
    int GetNextDrive(QString &drive);

    // Exact, case-sensitive comparison.
    bool Contains(const QString &drive) const;
    // Appends unless held already; true when appended.
    bool AddDrive(const QString &drive);
    void RemoveDrive(const QString &drive);
    void Clear();

private:
    int ReadDrives(const TiXmlElement *root);

    QStringList m_drives;
    int m_cursor = 0;
    DamagedFileGuard m_guard; // existing files that failed to load
};
