#pragma once
// Reads one skin settings file (IconSetting.Conf, PicSetting.Conf,
// OEMStyle.conf): INI sections of key=value lines, looked up as
// "group/key" (a leading "/" is allowed, a key outside any section or in
// [General] is looked up without a group).
//
// Values come back whole. Style-sheet fragments carry commas and semicolons
// ("background: rgb(1, 2, 3); border: 0px;") which a QSettings INI reader
// would split into a list or cut as a comment, so the value is the raw text
// after the first "=", trimmed. A value written fully in double quotes (the
// form QSettings itself writes) is unquoted and its backslash escapes are
// undone. Lines starting with ";" or "#" are comments; a key given twice keeps
// its last value.
//
// The object is a snapshot of the file taken by the constructor; it holds no
// lock and is used on one thread at a time.

#include <QHash>
#include <QString>

class CSkinIniFile
{
public:
    explicit CSkinIniFile(const QString &filePath);

    bool IsLoaded() const { return m_loaded; }

    // The value text, empty when the file or the key is missing.
    QString Value(const QString &key) const;

    // The value as a decimal integer, 0 when missing or not a number.
    int IntValue(const QString &key) const;

    // The path of fileName inside folder, or an empty text when the folder is
    // unknown or the name is not a plain file name (no separators, not "." or
    // ".."), so that look-ups never leave the skin folders.
    static QString PathInFolder(const QString &folder, const QString &fileName);

private:
    static QString NormaliseKey(const QString &key);
    static QString Unquote(const QString &value);

    QHash<QString, QString> m_values;
    bool m_loaded = false;
};
