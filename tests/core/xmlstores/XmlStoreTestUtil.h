#pragma once
// Fixture plumbing shared by the XML store tests: fixture paths under
// tests/data/xmlstores, writable copies of fixtures in a temporary folder,
// whole-file reads and writes, and a line-per-element view of a document
// for comparing files independently of their layout.

#include "core/xmlstores/XmlFile.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <tinyxml.h>

namespace XmlStoreTest {

// A fixture under tests/data/xmlstores/<folder>.
inline QString FixturePath(const QString &folder, const QString &name)
{
    return QStringLiteral(OVX_TEST_DATA_DIR "/xmlstores/") + folder + QLatin1Char('/') + name;
}

// Copies the file at `source` into the folder as `as`, writable by the
// owner, and returns the copy's path; empty when the copy failed.
inline QString CopyFileInto(const QString &source, const QTemporaryDir &dir, const QString &as)
{
    const QString target = dir.filePath(as);
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return QString();
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadAll(const QString &path)
{
    if (path.isEmpty())
        return QByteArray();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's content with `bytes`; false when not all were written.
inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Elements, attributes (in order) and values of a node tree, one line each.
inline void Canonical(const TiXmlNode *node, int depth, QStringList &out)
{
    for (const TiXmlNode *n = node->FirstChild(); n; n = n->NextSibling()) {
        if (const TiXmlDeclaration *d = n->ToDeclaration()) {
            out << QStringLiteral("%1?xml version=%2 encoding=%3")
                       .arg(QString(depth, ' '), d->Version(), d->Encoding());
        } else if (const TiXmlElement *e = n->ToElement()) {
            QString line = QString(depth, ' ') + QString::fromUtf8(e->Value());
            for (const TiXmlAttribute *a = e->FirstAttribute(); a; a = a->Next())
                line += QStringLiteral(" %1=[%2]").arg(QString::fromUtf8(a->Name()), QString::fromUtf8(a->Value()));
            out << line;
            Canonical(e, depth + 1, out);
        }
    }
}

inline QStringList CanonicalFile(const QString &path)
{
    TiXmlDocument doc;
    QStringList out;
    if (LoadXmlFile(path, doc) != XmlResult::Ok)
        return {QStringLiteral("<unloadable>")};
    Canonical(&doc, 0, out);
    return out;
}

// The alarm-link, monitor-scheme and storage-plan fixtures; those stores take
// their paths as UTF-8.
namespace Plans {

inline QString Fixture(const QString &name)
{
    return FixturePath(QStringLiteral("plans"), name);
}

// Copies a fixture into the folder and returns the copy's path as UTF-8.
inline QByteArray CopyFixture(const QTemporaryDir &dir, const QString &name, const QString &as)
{
    return CopyFileInto(Fixture(name), dir, as).toUtf8();
}

} // namespace Plans

} // namespace XmlStoreTest
