#include "core/xmlstores/XmlFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <climits>
#include <string>

namespace {
constexpr std::size_t kParsePadding = 8;
}

bool IsStrictUtf8(const char *data, std::size_t size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *const end = p + size;
    while (p < end) {
        const unsigned char c = *p;
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // Lead byte: the sequence length and the range its second byte may
        // take (no overlong forms, no surrogates, nothing above U+10FFFF).
        int length = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (end - p < length)
            return false; // cut inside the character
        if (p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += length;
    }
    return true;
}

namespace {

bool IsStrictUtf8Text(const std::string &text)
{
    return IsStrictUtf8(text.data(), text.size());
}

// Character references (&#...;) can put into a value what the file could not
// hold as bytes: a zero, a surrogate, a code point out of range.
bool NodeTextsAreStrict(const TiXmlNode *node)
{
    for (const TiXmlNode *child = node->FirstChild(); child; child = child->NextSibling()) {
        if (!IsStrictUtf8Text(child->ValueStr()))
            return false;
        if (const TiXmlElement *e = child->ToElement()) {
            for (const TiXmlAttribute *a = e->FirstAttribute(); a; a = a->Next())
                if (!IsStrictUtf8Text(a->NameTStr()) || !IsStrictUtf8Text(a->ValueStr()))
                    return false;
        }
        if (!NodeTextsAreStrict(child))
            return false;
    }
    return true;
}

// Drops what a store never holds and the writer would put back in a form
// the parser refuses: processing instructions and declarations anywhere but
// as the document's first node, and other markup the parser keeps unread
// (<!DOCTYPE ...>). Comments and elements stay. What loaded then saves into
// a file that loads again with the same content.
void DropForeignNodes(TiXmlNode *node, bool isDocument)
{
    TiXmlNode *child = node->FirstChild();
    bool first = true;
    while (child) {
        TiXmlNode *next = child->NextSibling();
        const bool ownDeclaration = isDocument && first && child->ToDeclaration();
        if ((child->ToDeclaration() && !ownDeclaration) || child->ToUnknown())
            node->RemoveChild(child);
        else if (child->ToElement())
            DropForeignNodes(child, false);
        first = false;
        child = next;
    }
}

} // namespace

int ParseXmlBytes(const QByteArray &bytes, TiXmlDocument &doc)
{
    doc.Clear();
    // A zero byte would end the parse early and a broken or cut character
    // would be taken apart by the parser: either makes the file damaged.
    if (!IsStrictUtf8(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        return XmlResult::FileFailed;
    // The parser reads a C string: hand it a copy of its own, terminated, with
    // room past the end for a multi-byte step that would overrun.
    std::string text;
    text.reserve(static_cast<std::size_t>(bytes.size()) + kParsePadding);
    text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    text.append(kParsePadding - 1, '\0');
    const char *const begin = text.c_str();
    const char *const end = begin + bytes.size();
    const char *stop = doc.Parse(begin, nullptr, TIXML_ENCODING_UTF8);
    // The parser stops quietly at text it cannot place (outside any element):
    // what follows would be lost by the next save.
    // (It answers null when the last node ended the text.)
    const bool whole = !stop || (stop >= begin && stop <= end && *stop == '\0');
    const bool strict = !whole || !bytes.contains("&#") || NodeTextsAreStrict(&doc);
    if (doc.Error() || !whole || !strict) {
        doc.Clear();
        return XmlResult::FileFailed;
    }
    DropForeignNodes(&doc, true);
    return XmlResult::Ok;
}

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
    return ParseXmlBytes(data, doc);
}

int SaveXmlFile(const TiXmlDocument &doc, const QString &path, XmlFileAccess access, QString *error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no file name");
        return XmlResult::NoPath;
    }
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    doc.Accept(&printer);

    QSaveFile f(path);
    const auto fail = [&f, error] {
        if (error)
            *error = f.errorString();
        if (f.isOpen())
            f.cancelWriting();
        return XmlResult::FileFailed;
    };
    if (!f.open(QIODevice::WriteOnly))
        return fail();
    if (access == XmlFileAccess::OwnerOnly
        && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail();
    const qint64 size = static_cast<qint64>(printer.Size());
    if (f.write(printer.CStr(), size) != size)
        return fail();
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return XmlResult::FileFailed;
    }
    return XmlResult::Ok;
}

void AddXmlDeclaration(TiXmlDocument &doc)
{
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
}

void UseOwnXmlDeclaration(TiXmlDocument &doc)
{
    for (TiXmlNode *node = doc.FirstChild(); node;) {
        TiXmlNode *next = node->NextSibling();
        if (node->ToDeclaration())
            doc.RemoveChild(node);
        node = next;
    }
    const TiXmlDeclaration own("1.0", "UTF-8", "");
    if (TiXmlNode *first = doc.FirstChild())
        doc.InsertBeforeChild(first, own);
    else
        doc.InsertEndChild(own);
}

bool ParseIntText(const char *text, int *out)
{
    if (!text)
        return false;
    // Leading white space, one optional sign, then digits; what follows the
    // digits is not looked at.
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9')
        return false;
    // Accumulated as a negative number, so INT_MIN fits too.
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 - (*p - '0');
        if (value < static_cast<long long>(INT_MIN))
            return false; // out of range
    }
    if (!negative) {
        value = -value;
        if (value > INT_MAX)
            return false;
    }
    *out = static_cast<int>(value);
    return true;
}

bool ReadIntAttribute(const TiXmlElement *e, const char *name, int *out)
{
    if (!e)
        return false;
    int v = 0;
    if (!ParseIntText(e->Attribute(name), &v))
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

int DamagedFileGuard::LoadAndRead(const char *path, const std::function<int(const TiXmlDocument &)> &read)
{
    if (!path || !*path)
        return XmlResult::NoPath;
    const QString file = QString::fromUtf8(path);
    TiXmlDocument doc;
    if (Load(file, doc) != XmlResult::Ok)
        return XmlResult::FileFailed;
    const int result = read(doc);
    NoteLoad(file, result == XmlResult::Ok);
    return result;
}

int DamagedFileGuard::BuildAndSave(const char *path, const std::function<void(TiXmlDocument &)> &build) const
{
    if (!path || !*path)
        return XmlResult::NoPath;
    TiXmlDocument doc;
    build(doc);
    return Save(doc, QString::fromUtf8(path));
}

bool DamagedFileGuard::SetDamagedFileAside(const QString &path, QString *asidePath)
{
    if (!BlocksSaveTo(path))
        return true;
    if (!QFileInfo::exists(path)) {
        m_damaged.remove(GuardedPath(path)); // gone meanwhile: nothing to keep
        return true;
    }
    const QString base = path + QStringLiteral(".damaged");
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        if (n > 999)
            return false;
        aside = base + QStringLiteral("-%1").arg(n);
    }
    if (!QFile::rename(path, aside))
        return false;
    // Nothing is left at the path to lose.
    m_damaged.remove(GuardedPath(path));
    if (asidePath)
        *asidePath = aside;
    return true;
}
