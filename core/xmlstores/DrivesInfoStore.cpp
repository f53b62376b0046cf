/*
 * Reads and writes the drive list held in m_drives and walks it with a cursor. Loading goes
 * through m_guard, and NoteLoad tells it whether the whole list was read. A failed load therefore
 * makes m_guard.Save in SaveFile refuse to overwrite that file.
 */
#include "core/xmlstores/DrivesInfoStore.h"

#include "core/xmlstores/XmlFile.h"

namespace {
const char kRoot[] = "DrivesInfo";
const char kDrive[] = "Drive";
const char kFilePath[] = "FilePath";
} // namespace

int CDrivesInfoStore::LoadFile(const QString &path)
{
    TiXmlDocument doc;
    // A failed read or parse returns before Clear, so the list held stays unchanged.
    const int loaded = m_guard.Load(path, doc);
    if (loaded != XmlResult::Ok)
        return loaded;

    Clear();
    const TiXmlElement *root = doc.FirstChildElement(kRoot);
    const int result = root ? ReadDrives(root) : int(XmlResult::NoRoot);
    // NoRoot and MissingChildAttr count as failures too, so the file is marked as not to be saved
    // over.
    m_guard.NoteLoad(path, result == XmlResult::Ok);
    return result;
}

int CDrivesInfoStore::ReadDrives(const TiXmlElement *root)
{
    for (const TiXmlElement *e = root->FirstChildElement(kDrive); e; e = e->NextSiblingElement(kDrive)) {
        QString drive;
        if (!ReadTextAttribute(e, kFilePath, &drive))
            return XmlResult::MissingChildAttr;
        // AddDrive skips a path held already. A missing FilePath returns from the loop, keeping
        // the paths added before it.
        AddDrive(drive);
    }
    return XmlResult::Ok;
}

int CDrivesInfoStore::SaveFile(const QString &path) const
{
    if (path.isEmpty())
        return XmlResult::NoPath;
    TiXmlDocument doc;
    AddXmlDeclaration(doc);
    auto *root = new TiXmlElement(kRoot);
    doc.LinkEndChild(root);
    for (const QString &drive : m_drives) {
        auto *e = new TiXmlElement(kDrive);
        SetAttributeText(e, kFilePath, drive);
        root->LinkEndChild(e);
    }
    return m_guard.Save(doc, path);
}

int CDrivesInfoStore::GetFirstDrive(QString &drive)
{
    m_cursor = 0;
    if (m_drives.isEmpty())
        return XmlResult::NotFound;
    drive = m_drives.first();
    return XmlResult::Ok;
}

int CDrivesInfoStore::GetNextDrive(QString &drive)
{
    // Past the end, the cursor stops at size. With two paths, First gives index 0 and Next gives
    // 1; every later Next returns NotFound without moving further.
    if (m_cursor >= m_drives.size())
        return XmlResult::NotFound;
    ++m_cursor;
    if (m_cursor >= m_drives.size())
        return XmlResult::NotFound;
    drive = m_drives.at(m_cursor);
    return XmlResult::Ok;
}

bool CDrivesInfoStore::Contains(const QString &drive) const
{
    return m_drives.contains(drive, Qt::CaseSensitive);
}

bool CDrivesInfoStore::AddDrive(const QString &drive)
{
    if (Contains(drive))
        return false;
    m_drives.append(drive);
    return true;
}

void CDrivesInfoStore::RemoveDrive(const QString &drive)
{
    m_drives.removeOne(drive);
}

void CDrivesInfoStore::Clear()
{
    m_drives.clear();
    m_cursor = 0;
}
