/*
 * Fills an in-memory map from a UTF-8 text file once, in the constructor; Value and SetValue then
 * work only on that map and never touch the file again.
 */
#include "core/language/IniTextReader.h"

#include <QFile>
#include <QTextStream>

CIniTextReader::CIniTextReader(const QString &path)
    : strFilePath(path)
{
    Load();
}

QString CIniTextReader::Value(const QString &key) const
{
    return mapValues.value(key);
}

void CIniTextReader::SetValue(const QString &key, const QString &value)
{
    mapValues.insert(key, value);
}

void CIniTextReader::Load()
{
    if (strFilePath.isEmpty())
        return;
    QFile file(strFilePath);
    // An empty path or a file that cannot be opened leaves the map empty, so every Value returns
    // an empty string.
    if (!file.open(QIODevice::ReadOnly))
        return;

    // The language files and Config.ini are UTF-8 on every machine, so the
    // codec is fixed instead of following the locale.
    QTextStream in(&file);
    in.setCodec("UTF-8");
    in.setAutoDetectUnicode(true);

    const QLatin1Char open('['), close(']'), equals('=');
    QString section;
    QString line;
    while (in.readLineInto(&line)) {
        // The section test comes first, so a line holding both brackets becomes a section even
        // when it also holds "=".
        if (line.contains(open) && line.contains(close)) {
            section = line;
            section.remove(open);
            section.remove(close);
        } else if (line.contains(equals)) {
            const int first = line.indexOf(equals);
            const int second = line.indexOf(equals, first + 1);
            const QString key = line.left(first);
            // Example: "a=b=c" gives key "a" and value "b", and "a=b" gives "b"; neither part is
            // trimmed.
            const QString value = second < 0 ? line.mid(first + 1)
                                             : line.mid(first + 1, second - first - 1);
            SetValue(section + QLatin1Char('/') + key, value);
        }
    }
}
