// Every picture, skin entry and catalogue key that the sources and the skin
// files name is in the runtime tree (support/RuntimeReferences.h): on the
// shipped tree, on copies of it with one gap planted, and on a small fixture
// tree that shows what the scanner counts as a use and what it leaves alone.

#include "support/RuntimeReferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using runtimerefs::FINDING;

namespace {

// OVX_SOURCE_DIR, given by the build, is the source root. Every check here scans the real sources
// under it.
const QString kSource = QStringLiteral(OVX_SOURCE_DIR);

// Joins the description of each finding, one per line, for failure messages.
QString Listing(const QList<FINDING> &findings)
{
    QStringList lines;
    for (const FINDING &f : findings)
        lines << runtimerefs::Describe(f);
    return lines.join(QLatin1Char('\n'));
}

// Creates missing parent folders and truncates the file. It returns true only if the whole text
// was written.
bool Write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Gives an empty array when the file cannot be opened, so a caller can test isEmpty().
QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies only files, found recursively, keeping each one's path relative to from. Empty folders
// are not recreated. It stops and returns false on the first folder or copy failure; QFile::copy
// also fails when the target already exists, so to must start empty.
bool CopyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(path, target))
            return false;
    }
    return true;
}

} // namespace

class TestRuntimeReferences : public QObject
{
    Q_OBJECT
private slots:
    void shippedTreeIsComplete();
    void plantedGapIsFound_data();
    void plantedGapIsFound();
    void fixtureTree();
    void catalogueNamesEachKeyOnce();
};

void TestRuntimeReferences::shippedTreeIsComplete()
{
    // Check takes the source root, the Resources folder and the catalogue file. The shipped tree
    // must give no finding; if it does, the findings are listed on failure.
    const QList<FINDING> findings = runtimerefs::Check(
        {kSource, kSource + QStringLiteral("/runtime/Resources"), kSource + QStringLiteral("/runtime/Language/English.ini")});
    QVERIFY2(findings.isEmpty(), qPrintable(QLatin1Char('\n') + Listing(findings)));
}

void TestRuntimeReferences::plantedGapIsFound_data()
{
    // A copy of the shipped Resources and English.ini with one change; the
    // sources are the real ones.
    QTest::addColumn<QString>("file");      // below the copy: "Resources/..." or "English.ini"
    QTest::addColumn<QString>("cut");       // a line to drop; empty: the file is removed
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("namedIn");   // one file that names it

    // A null cut removes the whole file; otherwise one line is dropped. Names differ by kind: a
    // picture appears as the code writes it, an icon as "Section/key", a style value as
    // "/Section/key".
    QTest::newRow("picture of a skin file") << "Resources/buttons/sys_close_normal.png" << QString() << "picture"
                                            << "sys_close_normal.png" << "buttons/PicSetting.Conf";
    QTest::newRow("picture named in the code") << "Resources/NVRLogoText.png" << QString() << "picture"
                                               << "/../Resources/NVRLogoText.png" << "mainwindow/MainWidgetFrame.cpp";
    QTest::newRow("key of a look-up helper") << "English.ini" << "LoginOut=" << "catalogue key" << "LoginOut"
                                             << "mainwindow/MainWidgetControls.cpp";
    QTest::newRow("key kept in a table") << "English.ini" << "Dis.Close Video=" << "catalogue key"
                                         << "Dis.Close Video" << "liveview/DisplayWidget.cpp";
    QTest::newRow("key of a stand-in's own reader") << "English.ini" << "VideoWnd.Close=" << "catalogue key"
                                                    << "VideoWnd.Close" << "platform/standins/videopane/VideoWndGrid.cpp";
    QTest::newRow("icon of a look-up") << "Resources/icons/IconSetting.Conf" << "titleBack=" << "icon"
                                       << "MainWnd/titleBack" << "mainwindow/MainWidgetFrame.cpp";
    QTest::newRow("button group") << "Resources/buttons/PicSetting.Conf" << "[MainWig_Close_Btn]" << "button group"
                                  << "MainWig_Close_Btn" << "mainwindow/MainWidgetFrame.cpp";
    QTest::newRow("style value") << "Resources/OEMStyle.conf" << "mainwidget_tabButton=" << "style value"
                                 << "/MultiView/mainwidget_tabButton" << "mainwindow/MainWidgetFrame.cpp";
}

void TestRuntimeReferences::plantedGapIsFound()
{
    QFETCH(QString, file);
    QFETCH(QString, cut);
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, namedIn);
    QTemporaryDir dir;
    // The altered copy lives in a temporary folder that is removed when dir goes out of scope, so
    // the shipped tree is never changed.
    QVERIFY(CopyFolder(kSource + QStringLiteral("/runtime/Resources"), dir.filePath(QStringLiteral("Resources"))));
    QVERIFY(QFile::copy(kSource + QStringLiteral("/runtime/Language/English.ini"), dir.filePath(QStringLiteral("English.ini"))));

    const QString target = dir.filePath(file);
    if (cut.isEmpty()) {
        QVERIFY(QFile::remove(target));
    } else {
        // The file is split on '\n' and joined again with '\n', so every other line keeps its
        // bytes.
        QList<QByteArray> lines = Read(target).split('\n');
        const int before = lines.size();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&cut](const QByteArray &line) { return line.startsWith(cut.toUtf8()); }),
                    lines.end());
        // Every line starting with cut is dropped, and exactly one must match. A prefix that
        // matches nothing, or several lines, fails the row instead of testing nothing. The '=' in
        // a prefix such as "LoginOut=" keeps it from matching a longer key.
        QCOMPARE(lines.size(), before - 1);
        QVERIFY(Write(target, lines.join('\n')));
    }

    const QList<FINDING> findings = runtimerefs::Check(
        {kSource, dir.filePath(QStringLiteral("Resources")), dir.filePath(QStringLiteral("English.ini"))});
    bool named = false;
    for (const FINDING &f : findings) {
        // Only the planted gap is reported, by every file that names it.
        QVERIFY2(f.kind == kind && f.name == name, qPrintable(Listing(findings)));
        QVERIFY2(f.line > 0, qPrintable(runtimerefs::Describe(f)));
        // File paths in findings are relative to the scanned root, for example
        // "mainwindow/MainWidgetFrame.cpp".
        named = named || f.file == namedIn;
    }
    // This also fails when nothing is found, since named then stays false.
    QVERIFY2(named, qPrintable(Listing(findings)));
}

void TestRuntimeReferences::fixtureTree()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The catalogue holds four keys, so any key the page asks for beyond these is reported.
    QVERIFY(Write(root + QStringLiteral("/runtime/Language/English.ini"),
                  "[Info]\nLanguage=English\n[String]\nTip.Known=Known\nPlain=Plain\nHelper.Known=Known\nConfig.Known=Known\n"));
    // MAIN names no picture. BACK names one through url(), and that picture is absent.
    QVERIFY(Write(root + QStringLiteral("/runtime/Resources/OEMStyle.conf"), "[MultiView]\nMAIN=color: red;\n"
                                                                              "BACK=background: url(../Resources/icons/gone.png);\n"));
    // here.png exists and lost.png does not, so only lost.png is reported, against
    // IconSetting.Conf.
    QVERIFY(Write(root + QStringLiteral("/runtime/Resources/icons/IconSetting.Conf"),
                  "[MainWnd]\nhere=here.png\nlost=lost.png\n"));
    QVERIFY(Write(root + QStringLiteral("/runtime/Resources/icons/here.png"), "p"));
    QVERIFY(Write(root + QStringLiteral("/runtime/Resources/buttons/PicSetting.Conf"),
                  "[Group_type0]\nNormal=face.png\n[Group_Plain]\nNormal=face.png\n"));
    QVERIFY(Write(root + QStringLiteral("/runtime/Resources/buttons/face.png"), "p"));
    // The resource list names in.png, which is written below, and listed.png, which is not. Being
    // listed does not count as present.
    QVERIFY(Write(root + QStringLiteral("/newpage/pics.qrc"),
                  "<RCC><qresource prefix=\"/img\"><file alias=\"in.png\">img/in.png</file>"
                  "<file alias=\"listed.png\">img/listed.png</file></qresource></RCC>"));
    QVERIFY(Write(root + QStringLiteral("/newpage/img/in.png"), "p"));
    // A page folder that nothing lists: every kind of use.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/newpage/deep")));
    QVERIFY(QFile::copy(QStringLiteral(OVX_TEST_DATA_DIR "/runtimerefs/NewPage.cpp.in"),
                        root + QStringLiteral("/newpage/deep/NewPage.cpp")));
    // Neither tests nor a build folder are read.
    QVERIFY(Write(root + QStringLiteral("/tests/tst_x.cpp"), "GetString(QStringLiteral(\"Tip.Test only\"));"));
    QVERIFY(Write(root + QStringLiteral("/newpage/build/CMakeCache.txt"), ""));
    QVERIFY(Write(root + QStringLiteral("/newpage/build/gen.cpp"), "GetString(QStringLiteral(\"Tip.Generated\"));"));

    const QList<FINDING> findings = runtimerefs::Check({root, root + QStringLiteral("/runtime/Resources"),
                                                        root + QStringLiteral("/runtime/Language/English.ini")});
    QStringList got;
    // Findings are reduced to kind|name|file and sorted, so the order of reporting does not
    // matter. Line numbers are checked apart, below.
    for (const FINDING &f : findings)
        got << QStringLiteral("%1|%2|%3").arg(f.kind, f.name, f.file);
    got.sort();
    const QString page = QStringLiteral("newpage/deep/NewPage.cpp");
    // Fourteen findings come from the page and two from the setting files. The latter are named by
    // their path below the Resources folder. here.png is present under MainWnd but is still
    // reported as "Other/here", so an icon is looked up by section and key.
    QStringList expected{
        QStringLiteral("catalogue key|Helper.Missing|") + page,
        QStringLiteral("catalogue key|Lambda missing|") + page,
        QStringLiteral("catalogue key|Direct missing|") + page,
        QStringLiteral("catalogue key|Tip.Table missing|") + page,
        QStringLiteral("catalogue key|Tip.After a quote character|") + page,
        QStringLiteral("catalogue key|Label missing:|") + page,
        QStringLiteral("picture|:/img/listed.png|") + page,
        QStringLiteral("picture|/../Resources/icons/absent.png|") + page,
        QStringLiteral("picture|/nowhere.png|") + page,
        QStringLiteral("icon|Other/here|") + page,
        QStringLiteral("icon|unknown|") + page,
        QStringLiteral("icon|nowhere|") + page,
        QStringLiteral("button group|Group_Absent|") + page,
        QStringLiteral("style value|/MultiView/GONE|") + page,
        QStringLiteral("picture|lost.png|icons/IconSetting.Conf"),
        QStringLiteral("picture|../Resources/icons/gone.png|OEMStyle.conf"),
    };
    expected.sort();
    QVERIFY2(got == expected, qPrintable(QStringLiteral("\nfound:\n%1\nexpected:\n%2")
                                             .arg(got.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')))));
    // Line numbers count from 1 in the copied page file.
    for (const FINDING &f : findings)
        if (f.name == QLatin1String("Helper.Missing"))
            QCOMPARE(f.line, 12);
}

// catalogueNamesEachKeyOnce is defined after this macro but still runs, because moc registers
// every declared slot.
QTEST_GUILESS_MAIN(TestRuntimeReferences)
// Two lines with one key leave the text shown to the reader's choice; each
// key stands once.
void TestRuntimeReferences::catalogueNamesEachKeyOnce()
{
    // Read gives an empty array for a missing file, so this check keeps a missing catalogue from
    // passing with no keys.
    const QByteArray text = Read(kSource + QStringLiteral("/runtime/Language/English.ini"));
    QVERIFY(!text.isEmpty());
    QHash<QString, int> lineOf;
    QStringList twice;
    int lineNo = 0;
    // lineNo counts every line, skipped ones included, so reported numbers match the file.
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        ++lineNo;
        // Comment lines, section headers and lines without '=' hold no key.
        if (line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('[')) || !line.contains(QLatin1Char('=')))
            continue;
        // The key is everything before the first '=', untrimmed, so "Key =" and "Key=" count as
        // different keys. lineOf spans the whole file, so one key in two sections counts as a
        // repeat.
        const QString key = line.section(QLatin1Char('='), 0, 0);
        if (lineOf.contains(key))
            twice << QStringLiteral("%1 (lines %2 and %3)").arg(key).arg(lineOf.value(key)).arg(lineNo);
        else
            lineOf.insert(key, lineNo);
    }
    QVERIFY2(twice.isEmpty(), qPrintable(twice.join(QLatin1Char('\n'))));
}

#include "tst_runtimereferences.moc"
