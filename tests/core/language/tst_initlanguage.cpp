/*
 * Tests the INI text reader and the language selector built on it. The reader takes "Section/Key"
 * lookups, and the tests pin its exact parsing rules. The selector finds language files in the
 * ../Language folder beside the path given to SetPath. LoadConfig then picks one by the Language
 * entry of a Config.ini, and GetString returns a text or, failing that, the key itself. Every
 * input file is written into a QTemporaryDir, so it vanishes with the test. The tests that use the
 * shared Instance() end with DestroyInstance().
 */
#include "core/language/IniTextReader.h"
#include "core/language/ErrorTips.h"
#include "core/language/InitLanguage.h"
#include "core/util/ResultCodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Fixture application directory. Language files are listed from its sibling ../Language folder, as
// the expected strPath in listsUsableLanguagesSorted shows.
const QString kFixtureApp = QStringLiteral(OVX_TEST_DATA_DIR "/language/bin");

// Returns an empty string when the file cannot be opened. The QFile closes as the function
// returns, so the content is on disk before the caller reads it.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(content);
    return path;
}

// Always writes the same Config.ini, so a second call in the same directory replaces the first.
// The name is inserted as UTF-8 bytes, and an empty name gives a bare "Language=" line.
QString WriteConfig(const QTemporaryDir &dir, const QString &language)
{
    return WriteFile(dir, QStringLiteral("Config.ini"),
                     "[Basic]\nTitle=Client\nLanguage=" + language.toUtf8() + "\n");
}

} // namespace

class TestInitLanguage : public QObject
{
    Q_OBJECT
private slots:
    void readerRules_data();
    void readerRules();
    void readerMissingFile();

    void listsUsableLanguagesSorted();
    void selectsByExactName_data();
    void selectsByExactName();
    void getStringFallsBackToKey();
    void shippedEnglishFile();
    void missingConfigSelectsNothing();
    void locale_data();
    void locale();
    void concurrentLookups();
};

// Keys are "Section/Key". Nothing is trimmed: "K = v " yields key "K " and value " v ". With two
// '=' only the text between the first and second is kept. Any line containing '[' opens a section
// named by that line without its brackets, so "A=x[y]" opens section "A=xy" and the following B=1
// is found as "A=xy/B", not "S/B". Pairs before any section have an empty section name.
void TestInitLanguage::readerRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain pair") << QByteArray("[S]\nK=v\n") << "S/K" << "v";
    QTest::newRow("two '=' keep the middle") << QByteArray("[S]\nK=a=b\n") << "S/K" << "a";
    QTest::newRow("spaces stay in the value") << QByteArray("[S]\nK = v \n") << "S/K " << " v ";
    QTest::newRow("spaces stay in the key") << QByteArray("[S]\nK = v\n") << "S/K" << "";
    QTest::newRow("nothing after '='") << QByteArray("[S]\nK=\n") << "S/K" << "";
    QTest::newRow("later duplicate wins") << QByteArray("[S]\nK=1\nK=2\n") << "S/K" << "2";
    QTest::newRow("bracketed value starts a section")
        << QByteArray("[S]\nA=x[y]\nB=1\n") << "A=xy/B" << "1";
    QTest::newRow("pairs after it leave the old section")
        << QByteArray("[S]\nA=x[y]\nB=1\n") << "S/B" << "";
    QTest::newRow("section name keeps inner spaces") << QByteArray("[ S T ]\nK=v\n") << " S T /K" << "v";
    QTest::newRow("pair before any section") << QByteArray("K=v\n[S]\n") << "/K" << "v";
    QTest::newRow("comment with '=' is a pair") << QByteArray("[S]\n;c=d\n") << "S/;c" << "d";
    QTest::newRow("line without '=' ignored") << QByteArray("[S]\nnoise\nK=v\n") << "S/noise" << "";
    QTest::newRow("CRLF line ends") << QByteArray("[S]\r\nK=v\r\n") << "S/K" << "v";
    QTest::newRow("UTF-8 text") << QByteArray("[S]\nK=Gr\xC3\xBC\xC3\x9F" "e\n") << "S/K"
                                << QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[S]\nK=v\n") << "S/K" << "v";
}

// Each row gets a fresh file and reader, so no row sees another row's values.
void TestInitLanguage::readerRules()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("t.ini"), content);
    QVERIFY(!path.isEmpty());
    const CIniTextReader reader(path);
    QCOMPARE(reader.Value(key), expected);
}

// A file that cannot be read gives empty values instead of failing. A reader with an empty path
// still keeps values set in memory and returns them.
void TestInitLanguage::readerMissingFile()
{
    CIniTextReader missing(QStringLiteral("/nonexistent/dir/x.ini"));
    QCOMPARE(missing.Value(QStringLiteral("S/K")), QString());
    CIniTextReader none{QString()};
    none.SetValue(QStringLiteral("S/K"), QStringLiteral("v"));
    QCOMPARE(none.Value(QStringLiteral("S/K")), QStringLiteral("v"));
}

// The fixture offers Deutsch.ini, Deutsch_2.ini and English.ini, ordered by file name. Two files
// may carry the same language name.
void TestInitLanguage::listsUsableLanguagesSorted()
{
    CInitLanguage lang;
    QVERIFY(lang.SetPath(kFixtureApp));
    const QList<LANGUAGE_ENTRY> list = lang.GetLanguageList();
    QStringList names, files;
    for (const LANGUAGE_ENTRY &e : list) {
        names << e.strLanguage;
        files << QFileInfo(e.strPath).fileName();
    }
    // No Info/Language, an empty one and a non-ini file are not offered.
    QCOMPARE(files, QStringList({"Deutsch.ini", "Deutsch_2.ini", "English.ini"}));
    QCOMPARE(names, QStringList({"Deutsch", "Deutsch", "English"}));
    QCOMPARE(list.at(2).strAuthor, QStringLiteral("Fixture"));
    QCOMPARE(list.at(2).strPath, kFixtureApp + "/../Language/English.ini");

    // A directory without a ../Language folder offers nothing.
    QTemporaryDir empty;
    // SetPath still succeeds for a directory that has no ../Language folder. It is only the list
    // that comes back empty.
    QVERIFY(lang.SetPath(empty.path()));
    QVERIFY(lang.GetLanguageList().isEmpty());
}

// The configured name must match a file's language name exactly, letter case included. When two
// files share a name, the later one in the list (Deutsch_2.ini) wins. With no match, lookups
// return the key.
void TestInitLanguage::selectsByExactName_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("English") << "English" << "English.ini" << "Prompt (fixture)";
    QTest::newRow("last of two files wins") << "Deutsch" << "Deutsch_2.ini" << "Hinweis";
    QTest::newRow("letter case differs") << "english" << "" << "System.Prompt";
    QTest::newRow("unknown") << "Klingon" << "" << "System.Prompt";
    QTest::newRow("empty") << "" << "" << "System.Prompt";
}

void TestInitLanguage::selectsByExactName()
{
    QFETCH(QString, configured);
    QFETCH(QString, file);
    QFETCH(QString, prompt);
    QTemporaryDir dir;
    CInitLanguage lang;
    lang.SetPath(kFixtureApp);
    // LoadConfig reports true only when a file was selected. GetLanguageFileText and
    // GetLanguageFile agree in every row, including the empty ones.
    QCOMPARE(lang.LoadConfig(WriteConfig(dir, configured)), !file.isEmpty());
    QCOMPARE(QFileInfo(lang.GetLanguageFile()).fileName(), file);
    QCOMPARE(lang.GetLanguageFileText(), lang.GetLanguageFile());
    QCOMPARE(lang.GetString(QStringLiteral("System.Prompt")), prompt);
}

void TestInitLanguage::getStringFallsBackToKey()
{
    QTemporaryDir dir;
    CInitLanguage lang;
    // Nothing loaded yet: every text is its key.
    QCOMPARE(lang.GetString(QStringLiteral("System.Prompt")), QStringLiteral("System.Prompt"));

    lang.SetPath(kFixtureApp);
    QVERIFY(lang.LoadConfig(WriteConfig(dir, QStringLiteral("English"))));
    QCOMPARE(lang.GetString(QStringLiteral("System.Prompt")), QStringLiteral("Prompt (fixture)"));
    // The fixture text holds non-ASCII characters, so this checks that the language file is
    // decoded as UTF-8.
    QCOMPARE(lang.GetString(QStringLiteral("Tip.Unicode")), QString::fromUtf8("Grüße – 你好"));
    QCOMPARE(lang.GetString(QStringLiteral("Tip.Missing")), QStringLiteral("Tip.Missing"));
    QCOMPARE(lang.GetString(QStringLiteral("Tip.Empty")), QStringLiteral("Tip.Empty"));
    // Asking for a missing key does not turn it into an entry.
    QCOMPARE(lang.GetString(QStringLiteral("Tip.Missing")), QStringLiteral("Tip.Missing"));
    // An empty key gives back an empty string.
    QCOMPARE(lang.GetString(QString()), QString());

    // A new configuration that names no file drops the old selection.
    QVERIFY(!lang.LoadConfig(WriteConfig(dir, QStringLiteral("Nothing"))));
    QCOMPARE(lang.GetString(QStringLiteral("System.Prompt")), QStringLiteral("System.Prompt"));
    QVERIFY(lang.GetLanguageFile().isEmpty());
}

void TestInitLanguage::shippedEnglishFile()
{
    // The build lays out ../Language beside the test executables.
    QTemporaryDir dir;
    CInitLanguage lang;
    // An empty path makes the application directory the base, so English.ini resolves under
    // applicationDirPath()/../Language. Both paths are canonicalised because the stored one
    // contains "..".
    lang.SetPath(QString());
    QVERIFY(lang.LoadConfig(WriteConfig(dir, QStringLiteral("English"))));
    QCOMPARE(QFileInfo(lang.GetLanguageFile()).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationDirPath() + "/../Language/English.ini").canonicalFilePath());
    QCOMPARE(lang.GetString(QStringLiteral("System.Prompt")), QStringLiteral("Prompt"));
    QCOMPARE(lang.GetString(QStringLiteral("OK")), QStringLiteral("OK"));
    QVERIFY(lang.GetString(QStringLiteral("Tip.One app is running!")) != QStringLiteral("Tip.One app is running!"));

    // Every tip of a failed command has an English text.
    CInitLanguage *shared = CInitLanguage::Instance();
    shared->SetPath(QString());
    QVERIFY(shared->LoadConfig(WriteConfig(dir, QStringLiteral("English"))));
    // Five commands times 22 values (-20 through 1) gives 110 tips. A tip still starting with
    // "Tip." is an untranslated key.
    for (int command : {3, 6, 7, 14, 403}) {
        for (int value = -20; value <= 1; ++value) {
            const QString tip = GetErrorTipText(command, value, value);
            QVERIFY2(!tip.startsWith(QLatin1String("Tip.")), qPrintable(tip));
        }
    }
    CInitLanguage::DestroyInstance();

    // The shipped file itself: every text line is a "key=text" pair with one
    // "="; lines starting with ";" are comments that group the keys.
    QFile f(QStringLiteral(OVX_SOURCE_DIR "/runtime/Language/English.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    // Text mode turns CRLF into '\n'. A second '=' or a '[' in a text line would, under the reader
    // rules above, cut the text or open a section.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('[')) || line.startsWith(QLatin1Char(';')))
            continue;
        QVERIFY2(line.count(QLatin1Char('=')) == 1 && !line.contains(QLatin1Char('[')),
                 qPrintable(line));
    }
}

void TestInitLanguage::missingConfigSelectsNothing()
{
    CInitLanguage lang;
    lang.SetPath(kFixtureApp);
    // Empty name: "<appDir>/../User/Config.ini", which the fixture lacks.
    QVERIFY(!lang.LoadConfig(QString()));
    // A configuration path that does not exist is also refused.
    QVERIFY(!lang.LoadConfig(QStringLiteral("/nonexistent/Config.ini")));
    QCOMPARE(lang.GetString(QStringLiteral("System.Prompt")), QStringLiteral("System.Prompt"));
}

// Each name maps to a fixed locale. Names are matched as written ("FRANCAIS", "Polan"), and any
// other name falls back to English, United States.
void TestInitLanguage::locale_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QLocale>("expected");
    QTest::newRow("Chinese") << "Chinese" << QLocale(QLocale::Chinese, QLocale::China);
    QTest::newRow("TradChinese") << "TradChinese" << QLocale(QLocale::Chinese, QLocale::Taiwan);
    QTest::newRow("English") << "English" << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("FRANCAIS") << "FRANCAIS" << QLocale(QLocale::French, QLocale::France);
    QTest::newRow("Polan") << "Polan" << QLocale(QLocale::Polish, QLocale::Poland);
    QTest::newRow("Russian") << "Russian" << QLocale(QLocale::Russian, QLocale::RussianFederation);
    QTest::newRow("Spanish") << "Spanish" << QLocale(QLocale::Spanish, QLocale::Spain);
    QTest::newRow("unknown") << "Deutsch" << QLocale(QLocale::English, QLocale::UnitedStates);
}

void TestInitLanguage::locale()
{
    QFETCH(QString, name);
    QFETCH(QLocale, expected);
    QTemporaryDir dir;
    CInitLanguage lang;
    // The locale is expected to follow the configured name alone, so the result of LoadConfig is
    // not checked and no SetPath is made.
    lang.LoadConfig(WriteConfig(dir, name));
    QCOMPARE(lang.GetLocale(), expected);
}

// Four threads each make 2000 lookups of a unique missing key and of one present key through the
// shared instance. Any wrong answer increments the atomic counter, and the test expects zero.
void TestInitLanguage::concurrentLookups()
{
    QTemporaryDir dir;
    CInitLanguage *lang = CInitLanguage::Instance();
    QCOMPARE(CInitLanguage::Instance(), lang);
    lang->SetPath(kFixtureApp);
    QVERIFY(lang->LoadConfig(WriteConfig(dir, QStringLiteral("English"))));

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([lang, t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                const QString missing = QStringLiteral("Tip.Missing %1-%2").arg(t).arg(i);
                if (lang->GetString(missing) != missing
                    || lang->GetString(QStringLiteral("System.Prompt")) != QLatin1String("Prompt (fixture)"))
                    ++wrong;
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    QCOMPARE(wrong.load(), 0);
    CInitLanguage::DestroyInstance();
}

// A GUI-less QCoreApplication is still created, which QCoreApplication::applicationDirPath needs
// in shippedEnglishFile.
QTEST_GUILESS_MAIN(TestInitLanguage)
#include "tst_initlanguage.moc"
