/*
 * Keeps one process-wide language catalogue. SetPath lists the language files and clears any
 * selection. LoadConfig or SelectLanguage then picks an entry and opens a reader on its file, and
 * GetString answers look-ups from that reader. The catalogue owns the list entries and the reader
 * and replaces them as a whole; pSelected only points into the list. A read-write lock guards this
 * state, and a separate mutex guards creating and destroying the single instance.
 */
#include "core/language/InitLanguage.h"

#include "core/language/IniTextReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <mutex>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLanguage, "ovx.language", QtInfoMsg)

namespace {
std::mutex g_instanceMutex;
CInitLanguage *g_instance = nullptr;
}

CInitLanguage::CInitLanguage() = default;

CInitLanguage::~CInitLanguage()
{
    // The reader goes first; ClearLanguages then deletes the entries and nulls pSelected, which
    // points into them.
    delete pReader;
    ClearLanguages();
}

CInitLanguage *CInitLanguage::Instance()
{
    // The mutex makes callers racing on the first call share one instance.
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (!g_instance)
        g_instance = new CInitLanguage;
    return g_instance;
}

void CInitLanguage::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    delete g_instance;
    // The next Instance call builds a new, empty catalogue.
    g_instance = nullptr;
}

void CInitLanguage::ClearLanguages()
{
    qDeleteAll(languages);
    languages.clear();
    // pSelected points into the entries just deleted, so it is cleared with them.
    pSelected = nullptr;
}

bool CInitLanguage::SetPath(const QString &appDir)
{
    QWriteLocker locker(&lock);
    strAppDir = appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir;
    qCDebug(lcLanguage) << "Language catalogue: application directory" << strAppDir;

    // A new folder starts the catalogue afresh: the old selection goes too.
    delete pReader;
    pReader = nullptr;
    ClearLanguages();

    QDir dir(strAppDir);
    // Without a Language folder the list stays empty: every later selection fails and GetString
    // returns the keys themselves.
    if (!dir.cd(QStringLiteral("../Language")))
        return true;

    // Sorted by name so that "the last file wins" in LoadConfig does not
    // depend on the order in which the file system lists the folder.
    const QStringList files = dir.entryList(QStringList() << QStringLiteral("*ini"),
                                            QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : files) {
        const QString path = strAppDir + QStringLiteral("/../Language/") + name;
        QSettings ini(path, QSettings::IniFormat);
        // UTF-8 here lets language names with non-ASCII characters match the name read from
        // Config.ini.
        ini.setIniCodec("UTF-8");
        const QString language = ini.value(QStringLiteral("Info/Language")).toString();
        if (language.isEmpty())
            continue;
        auto *entry = new LANGUAGE_ENTRY;
        entry->strPath = path;
        entry->strLanguage = language;
        entry->strAuthor = ini.value(QStringLiteral("Info/Author")).toString();
        languages.append(entry);
    }
    return true;
}

bool CInitLanguage::LoadConfig(const QString &configFile)
{
    qCDebug(lcLanguage) << "Language catalogue: settings file" << configFile;
    QString file = configFile;
    if (file.isEmpty()) {
        QReadLocker locker(&lock);
        // The read lock covers only strAppDir; the relative "../User" path is resolved into an
        // absolute one.
        file = QFileInfo(QDir(strAppDir).filePath(QStringLiteral("../User/Config.ini"))).absoluteFilePath();
    }

    // A missing "Basic/Language" gives an empty name, which no listed entry carries because
    // SetPath skips those, so the result is false.
    return SelectLanguage(CIniTextReader(file).Value(QStringLiteral("Basic/Language")));
}

bool CInitLanguage::SelectLanguage(const QString &language)
{
    QWriteLocker locker(&lock);
    // The name is kept even when no file matches, so GetLocale still follows the configured name.
    strLanguage = language;

    // A new call starts from nothing, so the result always says whether the
    // language now configured was found.
    delete pReader;
    pReader = nullptr;
    pSelected = nullptr;
    // The loop runs through the whole list, so the last match wins: if "a.ini" and "b.ini" both
    // say "English", b.ini is loaded.
    for (LANGUAGE_ENTRY *entry : qAsConst(languages)) {
        if (entry->strLanguage == strLanguage)
            pSelected = entry;
    }
    if (pSelected)
        pReader = new CIniTextReader(pSelected->strPath);
    return pSelected != nullptr;
}

QString CInitLanguage::GetString(const QString &key) const
{
    QReadLocker locker(&lock);
    if (!pReader)
        return key;
    const QString text = pReader->Value(QStringLiteral("String/") + key);
    // An empty text falls back to the key, just like a missing one.
    return text.isEmpty() ? key : text;
}

QString CInitLanguage::GetLanguageFile() const
{
    QReadLocker locker(&lock);
    return pSelected ? pSelected->strPath : QString();
}

QString CInitLanguage::GetLanguageFileText() const
{
    return GetLanguageFile();
}

QLocale CInitLanguage::GetLocale() const
{
    QString name;
    {
        QReadLocker locker(&lock);
        // The name is copied under the lock and compared outside it; the comparisons are exact and
        // case-sensitive.
        name = strLanguage;
    }
    if (name == QLatin1String("Chinese"))
        return QLocale(QLocale::Chinese, QLocale::China);
    if (name == QLatin1String("TradChinese"))
        return QLocale(QLocale::Chinese, QLocale::Taiwan);
    if (name == QLatin1String("FRANCAIS"))
        return QLocale(QLocale::French, QLocale::France);
    if (name == QLatin1String("Polan"))
        return QLocale(QLocale::Polish, QLocale::Poland);
    if (name == QLatin1String("Russian"))
        return QLocale(QLocale::Russian, QLocale::RussianFederation);
    if (name == QLatin1String("Spanish"))
        return QLocale(QLocale::Spanish, QLocale::Spain);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QList<LANGUAGE_ENTRY> CInitLanguage::GetLanguageList() const
{
    QReadLocker locker(&lock);
    QList<LANGUAGE_ENTRY> list;
    // Entries are copied so the caller holds no pointer into the list that SetPath deletes.
    for (const LANGUAGE_ENTRY *entry : languages)
        list.append(*entry);
    return list;
}

QString CatalogueText(const char *key)
{
    // The key is decoded as UTF-8, and the catalogue is created if it does not yet exist.
    return CInitLanguage::Instance()->GetString(QString::fromUtf8(key));
}
