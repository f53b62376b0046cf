#include "core/skin/SkinIniFile.h"

#include <QFile>

CSkinIniFile::CSkinIniFile(const QString &filePath)
{
    if (filePath.isEmpty())
        return;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Skin files are small; anything beyond a few MiB is not a skin file.
    constexpr qint64 kMaxSize = 4 * 1024 * 1024;
    if (file.size() > kMaxSize)
        return;
    const QString text = QString::fromUtf8(file.readAll());
    m_loaded = true;

    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            if (close > 0) {
                section = line.mid(1, close - 1).trimmed();
                if (section.compare(QLatin1String("General"), Qt::CaseSensitive) == 0)
                    section.clear();
            }
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        QString key = line.left(eq).trimmed();
        key.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (key.isEmpty())
            continue;
        const QString value = Unquote(line.mid(eq + 1).trimmed());
        m_values.insert(NormaliseKey(section.isEmpty() ? key : section + QLatin1Char('/') + key), value);
    }
}

QString CSkinIniFile::NormaliseKey(const QString &key)
{
    QString k = key;
    while (k.startsWith(QLatin1Char('/')))
        k.remove(0, 1);
    return k;
}

QString CSkinIniFile::Unquote(const QString &value)
{
    if (value.size() < 2 || !value.startsWith(QLatin1Char('"')))
        return value;
    QString out;
    out.reserve(value.size());
    int i = 1;
    for (; i < value.size(); ++i) {
        const QChar ch = value.at(i);
        if (ch == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            switch (next.unicode()) {
            case 'n': out += QLatin1Char('\n'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case '"': out += QLatin1Char('"'); break;
            case '\\': out += QLatin1Char('\\'); break;
            default: out += QLatin1Char('\\'); out += next; break;
            }
            continue;
        }
        if (ch == QLatin1Char('"'))
            break;
        out += ch;
    }
    // Only a value that is one quoted text from end to end is unquoted; any
    // other shape is kept as written.
    if (i != value.size() - 1)
        return value;
    return out;
}

QString CSkinIniFile::Value(const QString &key) const
{
    return m_values.value(NormaliseKey(key));
}

int CSkinIniFile::IntValue(const QString &key) const
{
    return Value(key).toInt();
}

QString CSkinIniFile::PathInFolder(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty() || fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
        || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        return QString();
    return folder + QLatin1Char('/') + fileName;
}
