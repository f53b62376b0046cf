#pragma once
// Reads a whole INI-style text file into memory, keeping every line's text as
// it is written: no trimming, no escapes, no lists. The language files rely on
// this (keys and texts keep their spaces), which is why QSettings is not used.
//
// Rules of the format, line by line:
//  - a line holding both "[" and "]" anywhere starts a section; its name is the
//    line with every bracket removed;
//  - otherwise a line holding "=" is a pair: the key is the text before the
//    first "=", the value the text between the first and the second "=";
//    it is stored under "<section>/<key>" and a later line replaces it;
//  - every other line is ignored.
//
// Files are read as UTF-8 (a byte-order mark is honoured).
//
// Threads: a reader is filled by its constructor; afterwards Value() only
// reads, so any number of threads may call it at once as long as nobody calls
// SetValue() at the same time.

#include <QMap>
#include <QString>

class CIniTextReader
{
public:
    explicit CIniTextReader(const QString &path);

    // The value stored under "<section>/<key>", empty when there is none.
    // A look-up never changes the map.
    QString Value(const QString &key) const;

    // Stores or replaces a value in memory; nothing is written back.
    void SetValue(const QString &key, const QString &value);

    const QString &FilePath() const { return strFilePath; }

private:
    void Load();

    QString strFilePath;
    QMap<QString, QString> mapValues;
};
