#pragma once
// Finds the pictures, skin entries and catalogue keys that the sources and
// the skin files name but the runtime tree lacks. Every folder of the source
// root is read (C++ files, *.cpp and *.h), except tests/, runtime/, hidden
// folders and build folders (a folder holding CMakeCache.txt), so that a new
// page folder is checked without being listed anywhere.
//
// What counts as a use:
// - catalogue keys: the text literal given to GetString or to a helper of the
//   same file that passes its text argument on to a catalogue look-up (a
//   function or lambda taking one text whose body calls GetString or reads
//   the "String" section), and every literal that starts with a key prefix
//   ("Tip.", "Dis.", ...: a prefix of a catalogue key or of a key found
//   above), which catches keys kept in tables, and every text of an array
//   whose elements are looked up; a file name ("Config.ini") is not a key;
// - pictures: every literal naming a picture file (.png, .jpg, .bmp, .gif,
//   .svg): ":/..." must be in a resource file (.qrc) of the sources, a path
//   through "Resources/" must exist below the resources folder (folder names
//   matched without regard to case, as the client does), a bare name must
//   exist somewhere below it; names with placeholders ("%1") are skipped;
// - skin entries: the icon of GetIconPath (in IconSetting.Conf, in the group
//   given as a literal, else in any group; an element of an array of texts
//   stands for every text of the array), the button group of
//   SetPictureButtonStyle, GetToolButtonStyle, GetCheckButtonStyle and
//   GetButtonImagePaths (a section of PicSetting.Conf; "%1" matches
//   anything), the key of GetStyleValue (in OEMStyle.conf);
// - the skin files themselves (*.conf of the resources folder, any case):
//   every value naming a picture exists beside the file, or below the
//   resources folder for a "Resources/" path.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace runtimerefs {

struct TREE {
    QString sourceRoot;     // folders of C++ sources below it
    QString resourcesDir;   // runtime/Resources
    QString languageFile;   // runtime/Language/English.ini
};

struct FINDING {
    QString kind;   // "catalogue key", "picture", "icon", "button group", "style value"
    QString name;   // what is missing
    QString file;   // the file that names it, relative to its root
    int line = 0;
};

inline QString Describe(const FINDING &f)
{
    return QStringLiteral("missing %1 \"%2\" named in %3:%4").arg(f.kind, f.name, f.file, QString::number(f.line));
}

namespace detail {

struct LITERAL {
    QString text;
    int offset = 0;
};

// The file's text with comments and the insides of character literals
// blanked (line breaks kept), and its string literals with their offsets.
inline QString Blank(const QString &source, QVector<LITERAL> *literals)
{
    QString out = source;
    const int n = source.size();
    int i = 0;
    auto blank = [&out](int from, int to) {
        for (int k = from; k < to; ++k)
            if (out[k] != QLatin1Char('\n'))
                out[k] = QLatin1Char(' ');
    };
    while (i < n) {
        const QChar c = source[i];
        const QChar next = i + 1 < n ? source[i + 1] : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            int end = source.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            int end = source.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"')
                   && (i == 0 || !(source[i - 1].isLetterOrNumber() || source[i - 1] == QLatin1Char('_')))) {
            const int open = source.indexOf(QLatin1Char('('), i + 2);
            if (open < 0)
                break;
            const QString close = QLatin1Char(')') + source.mid(i + 2, open - i - 2) + QLatin1Char('"');
            int end = source.indexOf(close, open + 1);
            end = end < 0 ? n : end;
            if (literals)
                literals->append({source.mid(open + 1, end - open - 1), i});
            i = std::min(n, end + close.size());
        } else if (c == QLatin1Char('"')) {
            QString text;
            int k = i + 1;
            while (k < n && source[k] != QLatin1Char('"') && source[k] != QLatin1Char('\n')) {
                if (source[k] == QLatin1Char('\\') && k + 1 < n) {
                    text += source[k + 1];
                    k += 2;
                } else {
                    text += source[k++];
                }
            }
            if (literals)
                literals->append({text, i});
            i = k + 1;
        } else if (c == QLatin1Char('\'')) {
            int k = i + 1;
            while (k < n && source[k] != QLatin1Char('\'') && source[k] != QLatin1Char('\n'))
                k += source[k] == QLatin1Char('\\') ? 2 : 1;
            blank(i + 1, std::min(k, n));
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

inline int LineOf(const QString &text, int offset)
{
    return text.leftRef(offset).count(QLatin1Char('\n')) + 1;
}

// Files of the source root that are read: C++ sources outside tests/,
// runtime/, hidden and build folders.
inline QStringList SourceFiles(const QString &root, const QStringList &suffixes)
{
    QStringList files;
    QStringList folders{root};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeFirst();
        const QDir dir(folder);
        if (QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt"))))
            continue;
        for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                       QDir::Name)) {
            const QString name = info.fileName();
            if (info.isDir()) {
                const bool top = folder == root;
                if (name.startsWith(QLatin1Char('.'))
                    || (top && (name == QLatin1String("tests") || name == QLatin1String("runtime"))))
                    continue;
                folders.append(info.filePath());
            } else {
                for (const QString &suffix : suffixes)
                    if (name.endsWith(suffix))
                        files.append(info.filePath());
            }
        }
    }
    return files;
}

inline QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Sections of an INI-like file: section name -> its keys and values.
using SECTIONS = QHash<QString, QHash<QString, QString>>;

inline SECTIONS ReadSections(const QString &path, QHash<QString, int> *lines = nullptr)
{
    SECTIONS sections;
    QString section;
    const QStringList rows = ReadText(path).split(QLatin1Char('\n'));
    for (int i = 0; i < rows.size(); ++i) {
        QString row = rows[i];
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
        const QString trimmed = row.trimmed();
        if (trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
            section = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1);
            sections[section];
            continue;
        }
        const int eq = row.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        sections[section].insert(row.left(eq), row.mid(eq + 1).trimmed());
        if (lines)
            lines->insert(section + QLatin1Char('/') + row.left(eq), i + 1);
    }
    return sections;
}

// The path below `dir` with folder and file names matched without regard to
// case where the exact name is missing; empty when nothing matches.
inline QString FindBelow(const QString &dir, const QString &relative)
{
    QString current = dir;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        const QDir here(current);
        if (here.exists(part)) {
            current = here.filePath(part);
            continue;
        }
        QString match;
        for (const QString &entry : here.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry.compare(part, Qt::CaseInsensitive) == 0)
                match = entry;
        if (match.isEmpty())
            return QString();
        current = here.filePath(match);
    }
    return current;
}

inline bool IsPictureName(const QString &text)
{
    static const QRegularExpression picture(QStringLiteral("\\.(png|jpe?g|bmp|gif|svg)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!picture.match(text).hasMatch() || text.contains(QLatin1Char('*')) || text.contains(QLatin1Char(' ')))
        return false;
    const QString base = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
    return !base.startsWith(QLatin1Char('.'));
}

class CChecker
{
public:
    explicit CChecker(const TREE &tree) : m_tree(tree)
    {
        const QDir res(tree.resourcesDir);
        QDirIterator it(tree.resourcesDir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            m_pictureNames.insert(it.fileName());
            if (it.fileName().endsWith(QLatin1String(".conf"), Qt::CaseInsensitive))
                m_skinFiles.append(path);
        }
        m_icons = ReadSections(FindBelow(tree.resourcesDir, QStringLiteral("icons/IconSetting.Conf")));
        m_buttons = ReadSections(FindBelow(tree.resourcesDir, QStringLiteral("buttons/PicSetting.Conf")));
        m_oem = ReadSections(FindBelow(tree.resourcesDir, QStringLiteral("OEMStyle.conf")));
        const SECTIONS language = ReadSections(tree.languageFile);
        for (auto it = language.value(QStringLiteral("String")).cbegin(); it != language.value(QStringLiteral("String")).cend(); ++it)
            m_keys.insert(it.key());
        for (const QString &key : qAsConst(m_keys))
            AddPrefix(key);
    }

    QList<FINDING> Run()
    {
        CheckSkinFiles();
        const QStringList sources = SourceFiles(m_tree.sourceRoot, {QStringLiteral(".cpp"), QStringLiteral(".h")});
        for (const QString &qrc : SourceFiles(m_tree.sourceRoot, {QStringLiteral(".qrc")}))
            ReadQrc(qrc);
        // Two passes: the keys found through look-ups add their prefixes
        // before the prefixed literals of every file are read.
        QVector<FILE_TEXT> texts;
        for (const QString &path : sources) {
            FILE_TEXT f;
            f.path = QDir(m_tree.sourceRoot).relativeFilePath(path);
            f.raw = ReadText(path);
            f.code = Blank(f.raw, &f.literals);
            texts.append(f);
            FindLookups(texts.last());
        }
        for (const FILE_TEXT &f : qAsConst(texts)) {
            FindPrefixedKeys(f);
            FindPictures(f);
            FindSkinLookups(f);
        }
        return m_findings;
    }

private:
    struct FILE_TEXT {
        QString path;
        QString raw;
        QString code;
        QVector<LITERAL> literals;
    };

    void AddPrefix(const QString &key)
    {
        static const QRegularExpression prefix(QStringLiteral("^([A-Za-z]+)\\.\\S"));
        const QRegularExpressionMatch m = prefix.match(key);
        if (m.hasMatch())
            m_prefixes.insert(m.captured(1));
    }

    void Report(const QString &kind, const QString &name, const QString &file, int line)
    {
        const QString id = kind + QLatin1Char('\n') + name + QLatin1Char('\n') + file;
        if (m_reported.contains(id))
            return;
        m_reported.insert(id);
        m_findings.append({kind, name, file, line});
    }

    void UseKey(const QString &key, const FILE_TEXT &f, int offset)
    {
        if (!m_keys.contains(key))
            Report(QStringLiteral("catalogue key"), key, f.path, LineOf(f.raw, offset));
    }

    // Look-ups through GetString and the file's own helpers.
    void FindLookups(const FILE_TEXT &f)
    {
        static const QRegularExpression helper(QStringLiteral(
            "\\b(\\w+)\\s*(?:=\\s*\\[[^\\]]*\\]\\s*)?\\(\\s*(?:const\\s+)?(?:char\\s*\\*|QString\\s*&|QLatin1String|QString|"
            "QByteArray\\s*&)\\s*\\w*\\s*\\)\\s*(?:const\\s*)?(?:->\\s*\\w+\\s*)?\\{"));
        QStringList names{QStringLiteral("GetString"), QStringLiteral("CatalogueText")};
        for (auto it = helper.globalMatch(f.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString body = f.code.mid(m.capturedEnd(), 300);
            if (body.contains(QLatin1String("GetString(")) || body.contains(QLatin1String("\"String\"")))
                names.append(m.captured(1));
        }
        names.removeDuplicates();
        const QRegularExpression call(
            QStringLiteral("\\b(?:%1)\\(\\s*(?:(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8)\\(\\s*)?\"")
                .arg(names.join(QLatin1Char('|'))));
        for (auto it = call.globalMatch(f.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const LITERAL *literal = LiteralAt(f, m.capturedEnd() - 1);
            if (!literal)
                continue;
            AddPrefix(literal->text);
            UseKey(literal->text, f, literal->offset);
        }
        // A look-up of an element of an array of texts: every text of the
        // array's initialiser in the same file is a key.
        const QRegularExpression element(
            QStringLiteral("\\b(?:%1)\\(\\s*(?:(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8)\\(\\s*)?"
                           "(\\w+)\\s*\\[")
                .arg(names.join(QLatin1Char('|'))));
        QSet<QString> arrays;
        for (auto it = element.globalMatch(f.code); it.hasNext();)
            arrays.insert(it.next().captured(1));
        for (const QString &array : qAsConst(arrays))
            for (const LITERAL *literal : ArrayTexts(f, array)) {
                AddPrefix(literal->text);
                UseKey(literal->text, f, literal->offset);
            }
    }

    // The texts of the initialisers of arrays named `array` in the file.
    static QVector<const LITERAL *> ArrayTexts(const FILE_TEXT &f, const QString &array)
    {
        QVector<const LITERAL *> texts;
        const QRegularExpression initialiser(
            QStringLiteral("\\b%1\\s*\\[[^\\]]*\\]\\s*=\\s*\\{([^}]*)\\}").arg(array));
        for (auto it = initialiser.globalMatch(f.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            for (const LITERAL &literal : f.literals)
                if (literal.offset >= m.capturedStart(1) && literal.offset < m.capturedEnd(1))
                    texts.append(&literal);
        }
        return texts;
    }

    // Keys kept in tables: literals with a key prefix.
    void FindPrefixedKeys(const FILE_TEXT &f)
    {
        static const QRegularExpression prefixed(QStringLiteral("^([A-Za-z]+)\\.\\S"));
        static const QRegularExpression fileName(
            QStringLiteral("^[A-Za-z]+\\.(ini|xml|conf|png|jpe?g|bmp|gif|svg|txt|db|so|dll|exe|log|dat|info|qss)$"),
            QRegularExpression::CaseInsensitiveOption);
        for (const LITERAL &literal : f.literals) {
            const QRegularExpressionMatch m = prefixed.match(literal.text);
            if (m.hasMatch() && m_prefixes.contains(m.captured(1)) && !fileName.match(literal.text).hasMatch())
                UseKey(literal.text, f, literal.offset);
        }
    }

    void FindPictures(const FILE_TEXT &f)
    {
        for (const LITERAL &literal : f.literals) {
            const QString &text = literal.text;
            if (!IsPictureName(text) || text.contains(QLatin1Char('%')))
                continue;
            bool found = false;
            if (text.startsWith(QLatin1String(":/")))
                found = m_qrc.contains(text);
            else
                found = PictureExists(text);
            if (!found)
                Report(QStringLiteral("picture"), text, f.path, LineOf(f.raw, literal.offset));
        }
    }

    bool PictureExists(const QString &text) const
    {
        const int at = text.indexOf(QLatin1String("Resources/"), 0, Qt::CaseInsensitive);
        if (at >= 0)
            return !FindBelow(m_tree.resourcesDir, text.mid(at + 10)).isEmpty();
        return m_pictureNames.contains(text.mid(text.lastIndexOf(QLatin1Char('/')) + 1));
    }

    void FindSkinLookups(const FILE_TEXT &f)
    {
        static const QString lit = QStringLiteral("(?:QStringLiteral|QLatin1String)\\(\\s*\"([^\"]*)\"\\s*\\)");
        static const QRegularExpression icon(QStringLiteral("\\bGetIconPath\\(\\s*%1\\s*,\\s*(?:%1|(\\w+))").arg(lit));
        static const QRegularExpression group(
            QStringLiteral("\\b(?:SetPictureButtonStyle\\(\\s*[^,()]+,|GetToolButtonStyle\\(|GetCheckButtonStyle\\(|"
                           "GetButtonImagePaths\\()\\s*%1")
                .arg(lit));
        static const QRegularExpression style(QStringLiteral("\\bGetStyleValue\\(\\s*%1").arg(lit));
        for (auto it = icon.globalMatch(f.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = LiteralText(f, m.capturedStart(1));
            const QString inGroup = m.capturedStart(2) >= 0 ? LiteralText(f, m.capturedStart(2)) : QString();
            bool known = false;
            for (auto g = m_icons.cbegin(); g != m_icons.cend(); ++g)
                known = known || ((inGroup.isEmpty() || g.key() == inGroup) && g.value().contains(name));
            if (!known)
                Report(QStringLiteral("icon"), inGroup.isEmpty() ? name : inGroup + QLatin1Char('/') + name, f.path,
                       LineOf(f.raw, m.capturedStart()));
        }
        // Icons named by an element of an array of texts of the same file.
        static const QRegularExpression iconElement(
            QStringLiteral("\\bGetIconPath\\(\\s*(?:(?:QLatin1String|QString::fromLatin1|QString::fromUtf8)\\(\\s*)?(\\w+)\\s*\\["));
        for (auto it = iconElement.globalMatch(f.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            for (const LITERAL *literal : ArrayTexts(f, m.captured(1))) {
                bool known = false;
                for (auto g = m_icons.cbegin(); g != m_icons.cend(); ++g)
                    known = known || g.value().contains(literal->text);
                if (!known)
                    Report(QStringLiteral("icon"), literal->text, f.path, LineOf(f.raw, literal->offset));
            }
        }
        for (auto it = group.globalMatch(f.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = LiteralText(f, m.capturedStart(1));
            QString pattern = QRegularExpression::escape(name);
            pattern.replace(QRegularExpression(QStringLiteral("\\\\?%\\d")), QStringLiteral(".*"));
            const QRegularExpression wanted(QStringLiteral("^%1$").arg(pattern));
            bool known = false;
            for (auto g = m_buttons.cbegin(); g != m_buttons.cend(); ++g)
                known = known || wanted.match(g.key()).hasMatch();
            if (!known)
                Report(QStringLiteral("button group"), name, f.path, LineOf(f.raw, m.capturedStart()));
        }
        for (auto it = style.globalMatch(f.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString key = LiteralText(f, m.capturedStart(1));
            const QString path = key.startsWith(QLatin1Char('/')) ? key.mid(1) : key;
            const int slash = path.indexOf(QLatin1Char('/'));
            const QString section = slash < 0 ? QString() : path.left(slash);
            if (!m_oem.value(section).contains(path.mid(slash + 1)))
                Report(QStringLiteral("style value"), key, f.path, LineOf(f.raw, m.capturedStart()));
        }
    }

    // The skin files' own picture names.
    void CheckSkinFiles()
    {
        for (const QString &path : qAsConst(m_skinFiles)) {
            QHash<QString, int> lines;
            const SECTIONS sections = ReadSections(path, &lines);
            const QString name = QDir(m_tree.resourcesDir).relativeFilePath(path);
            for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
                for (auto v = s.value().cbegin(); v != s.value().cend(); ++v) {
                    QStringList pictures;
                    static const QRegularExpression url(QStringLiteral("url\\(\\s*\"?([^)\"]+)\"?\\s*\\)"));
                    for (auto u = url.globalMatch(v.value()); u.hasNext();)
                        pictures.append(u.next().captured(1));
                    if (pictures.isEmpty() && IsPictureName(v.value()))
                        pictures.append(v.value());
                    for (const QString &picture : qAsConst(pictures)) {
                        const int at = picture.indexOf(QLatin1String("Resources/"), 0, Qt::CaseInsensitive);
                        const bool found = at >= 0
                                               ? !FindBelow(m_tree.resourcesDir, picture.mid(at + 10)).isEmpty()
                                               : !FindBelow(QFileInfo(path).absolutePath(), picture).isEmpty();
                        if (!found)
                            Report(QStringLiteral("picture"), picture, name,
                                   lines.value(s.key() + QLatin1Char('/') + v.key()));
                    }
                }
            }
        }
    }

    void ReadQrc(const QString &path)
    {
        static const QRegularExpression block(QStringLiteral("<qresource(?:\\s+prefix=\"([^\"]*)\")?\\s*>(.*?)</qresource>"),
                                              QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression entry(QStringLiteral("<file(?:\\s+alias=\"([^\"]*)\")?\\s*>([^<]+)</file>"));
        const QString text = ReadText(path);
        for (auto b = block.globalMatch(text); b.hasNext();) {
            const QRegularExpressionMatch m = b.next();
            QString prefix = m.captured(1).isEmpty() ? QStringLiteral("/") : m.captured(1);
            if (!prefix.endsWith(QLatin1Char('/')))
                prefix += QLatin1Char('/');
            for (auto e = entry.globalMatch(m.captured(2)); e.hasNext();) {
                const QRegularExpressionMatch f = e.next();
                const QString name = f.captured(1).isEmpty() ? f.captured(2).trimmed() : f.captured(1);
                // Listed only when the file is really there.
                if (QFileInfo::exists(QFileInfo(path).absolutePath() + QLatin1Char('/') + f.captured(2).trimmed()))
                    m_qrc.insert(QLatin1Char(':') + prefix + name);
            }
        }
    }

    static const LITERAL *LiteralAt(const FILE_TEXT &f, int offset)
    {
        for (const LITERAL &literal : f.literals)
            if (literal.offset == offset)
                return &literal;
        return nullptr;
    }

    // The text of the literal whose contents start at `offset`.
    static QString LiteralText(const FILE_TEXT &f, int offset)
    {
        const LITERAL *literal = LiteralAt(f, offset - 1);
        return literal ? literal->text : QString();
    }

    TREE m_tree;
    QSet<QString> m_pictureNames;
    QStringList m_skinFiles;
    SECTIONS m_icons;
    SECTIONS m_buttons;
    SECTIONS m_oem;
    QSet<QString> m_keys;
    QSet<QString> m_prefixes;
    QSet<QString> m_qrc;
    QSet<QString> m_reported;
    QList<FINDING> m_findings;
};

} // namespace detail

// Everything the tree's sources and skin files name that its runtime lacks.
inline QList<FINDING> Check(const TREE &tree)
{
    return detail::CChecker(tree).Run();
}

} // namespace runtimerefs
