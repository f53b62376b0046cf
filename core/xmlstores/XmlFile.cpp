#include "core/xmlstores/XmlFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

int LoadXmlFile(const QString &path, TiXmlDocument &doc)
{
    doc.Clear();
    if (path.isEmpty())
        return XmlResult::NoPath;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return XmlResult::FileFailed;
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return XmlResult::FileFailed;
    doc.Parse(data.constData(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error()) {
        doc.Clear();
        return XmlResult::FileFailed;
    }
    return XmlResult::Ok;
}

int SaveXmlFile(const TiXmlDocument &doc, const QString &path, XmlFileAccess access)
{
    if (path.isEmpty())
        return XmlResult::NoPath;
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    doc.Accept(&printer);

    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return XmlResult::FileFailed;
    if (access == XmlFileAccess::OwnerOnly
        && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        f.cancelWriting();
        return XmlResult::FileFailed;
    }
    const qint64 size = static_cast<qint64>(printer.Size());
    if (f.write(printer.CStr(), size) != size) {
        f.cancelWriting();
        return XmlResult::FileFailed;
    }
    return f.commit() ? XmlResult::Ok : XmlResult::FileFailed;
}

void AddXmlDeclaration(TiXmlDocument &doc)
{
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
}

bool ReadIntAttribute(const TiXmlElement *e, const char *name, int *out)
{
    if (!e)
        return false;
    int v = 0;
    if (e->QueryIntAttribute(name, &v) != TIXML_SUCCESS)
        return false;
    *out = v;
    return true;
}

bool ReadTextAttribute(const TiXmlElement *e, const char *name, QString *out)
{
    if (!e)
        return false;
    const char *v = e->Attribute(name);
    if (!v)
        return false;
    *out = QString::fromUtf8(v);
    return true;
}

QString AttributeText(const TiXmlElement *e, const char *name)
{
    const char *v = e ? e->Attribute(name) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

void SetAttributeText(TiXmlElement *e, const char *name, const QString &value)
{
    e->SetAttribute(name, value.toUtf8().constData());
}

static QString GuardedPath(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void DamagedFileGuard::NoteLoad(const QString &path, bool loaded)
{
    if (m_scope == LastLoadOnly)
        m_damaged.clear();
    const QString key = GuardedPath(path);
    if (key.isEmpty())
        return;
    if (!loaded && QFileInfo::exists(path))
        m_damaged.insert(key);
    else
        m_damaged.remove(key);
}

bool DamagedFileGuard::BlocksSaveTo(const QString &path) const
{
    const QString key = GuardedPath(path);
    return !key.isEmpty() && m_damaged.contains(key);
}

int DamagedFileGuard::Load(const QString &path, TiXmlDocument &doc)
{
    const int result = LoadXmlFile(path, doc);
    if (result != XmlResult::Ok)
        NoteLoad(path, false);
    return result;
}

int DamagedFileGuard::LoadRoot(const QString &path, TiXmlDocument &doc, const char *rootName,
                               const TiXmlElement **root)
{
    *root = nullptr;
    if (Load(path, doc) != XmlResult::Ok)
        return XmlResult::FileFailed;
    *root = doc.FirstChildElement(rootName);
    if (!*root) {
        NoteLoad(path, false);
        return XmlResult::NoRoot;
    }
    return XmlResult::Ok;
}

int DamagedFileGuard::Save(const TiXmlDocument &doc, const QString &path, XmlFileAccess access) const
{
    if (BlocksSaveTo(path))
        return XmlResult::FileFailed;
    return SaveXmlFile(doc, path, access);
}
