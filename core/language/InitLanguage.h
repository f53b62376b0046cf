#pragma once
// The language catalogue: every text the client shows is looked up by a key
// ("System.Prompt", "Tip.One app is running!") in the language file chosen by
// "Basic/Language" of the shared Config.ini. A key that the file lacks, or
// whose text is empty, is shown as the key itself.
//
// Language files live in "../Language" beside the application directory, end
// in "ini" and carry "Info/Language" (the name; files without one are not
// offered), "Info/Author" and a [String] section with one "key=text" line per
// text. They are read as UTF-8.
//
// Threads: SetPath() and LoadConfig() run at start-up; GetString() and the
// other getters may be called from any thread at any time. A read-write lock
// guards the language list and the selected reader; look-ups take it for
// reading only and never change the reader's map.

#include <QList>
#include <QLocale>
#include <QReadWriteLock>
#include <QString>

class CIniTextReader;

struct LANGUAGE_ENTRY
{
    QString strPath;      // "<appDir>/../Language/<file name>"
    QString strLanguage;  // "Info/Language"
    QString strAuthor;    // "Info/Author" (kept, not shown)
};

class CInitLanguage
{
public:
    CInitLanguage();
    virtual ~CInitLanguage();
    CInitLanguage(const CInitLanguage &) = delete;
    CInitLanguage &operator=(const CInitLanguage &) = delete;

    // The process-wide catalogue, created on the first call.
    static CInitLanguage *Instance();
    static void DestroyInstance();

    // Stores the application directory (the running executable's directory
    // when appDir is empty) and lists the usable language files of
    // "<appDir>/../Language", sorted by file name. Drops any earlier
    // selection. Always true.
    bool SetPath(const QString &appDir = QString());

    // Reads "Basic/Language" from configFile ("<appDir>/../User/Config.ini"
    // when empty) and loads the language file that carries that name (exact,
    // case-sensitive match; when several do, the last in the list). Returns
    // whether a language was selected.
    bool LoadConfig(const QString &configFile = QString());
    // Loads the language file that carries `language`, as LoadConfig does
    // with the name it reads (the start-up reads the setting through the
    // data center's settings functions).
    bool SelectLanguage(const QString &language);

    // The text of "String/<key>" in the selected file; the key itself when no
    // file is loaded or the text is missing or empty.
    QString GetString(const QString &key) const;

    // Path of the selected language file, empty when none is selected.
    QString GetLanguageFile() const;
    // The same path, in the form handed to the remote-configuration library.
    QString GetLanguageFileText() const;

    // The locale of the configured language (English/United States for a
    // name the client does not know).
    QLocale GetLocale() const;

    // Copies of the usable language files found by SetPath, in list order.
    QList<LANGUAGE_ENTRY> GetLanguageList() const;

private:
    void ClearLanguages();

    mutable QReadWriteLock lock;
    QString strAppDir;
    QString strLanguage;
    QList<LANGUAGE_ENTRY *> languages;     // owned
    LANGUAGE_ENTRY *pSelected = nullptr;   // one of languages, or null
    CIniTextReader *pReader = nullptr;     // owned; reader of pSelected's file
};

// The selected catalogue's text of a key written in the code (UTF-8), as
// CInitLanguage::GetString gives it.
QString CatalogueText(const char *key);
