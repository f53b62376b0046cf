/*
 * Checks how CMapInfoFile loads, builds and saves a map.info document in a maps folder. It covers
 * the skeleton used when nothing loads and the GlobalID counter that hands out picture ids from
 * 10001 up. It also covers the IMG and SCENE entries kept under IMGINFO and MAPINFO, and when Save
 * writes or refuses. Most cases open a CMapInfoFile on a QTemporaryDir, edit it through
 * AddPicture, AddScene or RemovePicture, then read the counter, the elements or the saved text.
 * Several then reopen the folder in a second object to see what the file kept. hotSpotKeys works
 * on a parsed element alone, without any file.
 */
#include "core/xmlstores/XmlFile.h"
#include "emap/MapInfoFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads the whole file as UTF-8. A file that cannot be opened gives an empty string, so a later
// contains() check fails instead of crashing.
QString ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Writes raw bytes so a case can feed exactly the markup it needs, including broken or truncated
// text. A failed open marks the test failed.
void Write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Counts direct children with the given tag. A null parent counts as 0, so a missing container
// shows up as a count mismatch.
int Count(TiXmlElement *parent, const char *name)
{
    int n = 0;
    for (TiXmlElement *e = parent ? parent->FirstChildElement(name) : nullptr; e; e = e->NextSiblingElement(name))
        ++n;
    return n;
}

} // namespace

class TestMapInfoFile : public QObject
{
    Q_OBJECT
private slots:
    void newUserStartsFromTheSkeleton();
    void removingNeverLowersTheCounter();
    void counterSkipsUsedIds_data();
    void counterSkipsUsedIds();
    void nonAsciiNameSurvives();
    void brokenFileIsNeverSavedOver();
    void reloadsAfterSave_data();
    void reloadsAfterSave();
    void missingContainersAreAdded();
    void hotSpotKeys_data();
    void hotSpotKeys();
};

void TestMapInfoFile::newUserStartsFromTheSkeleton()
{
    QTemporaryDir dir;
    const QString maps = dir.path() + QStringLiteral("/maps/");
    CMapInfoFile file;
    // Opening a folder that does not exist fails, yet leaves a usable skeleton: root EMAPDATA,
    // GlobalID at 10000, and IMGINFO and MAPINFO present.
    QVERIFY(!file.Open(maps));
    QVERIFY(!file.Loaded());
    QCOMPARE(QString::fromStdString(file.Root()->ValueStr()), QStringLiteral("EMAPDATA"));
    QCOMPARE(CMapInfoFile::Attribute(file.GlobalIdElement(), "id", 0), 10000);
    QVERIFY(file.ImgInfo() && file.MapInfo());
    QVERIFY(!QFileInfo::exists(maps)); // nothing written on opening

    // The first picture takes the counter plus one, 10000 + 1 = 10001, and the counter is raised
    // to it.
    TiXmlElement *img = file.AddPicture(QStringLiteral("Hall"), QStringLiteral("hall.png"), QStringLiteral("first"));
    QVERIFY(img);
    QCOMPARE(CMapInfoFile::Attribute(img, "id", 0), 10001);
    QCOMPARE(CMapInfoFile::Attribute(file.GlobalIdElement(), "id", 0), 10001);
    QCOMPARE(file.FindPicture(10001), img);
    QVERIFY(file.AddScene(10001));
    // A second AddScene for the same picture returns the existing SCENE rather than adding
    // another.
    QCOMPARE(file.AddScene(10001), file.FindScene(10001)); // one map per picture

    // Without the maps folder the save fails and the document stays.
    QCOMPARE(file.Save(), int(XmlResult::FileFailed));
    QVERIFY(QDir().mkpath(maps));
    QCOMPARE(file.Save(), int(XmlResult::Ok));
    const QString text = ReadAll(maps + QStringLiteral("map.info"));
    // Attribute order of a new IMG; the skeleton's children in order; no declaration.
    QVERIFY(text.contains(
        QStringLiteral("<IMG id=\"10001\" name=\"Hall\" image=\"hall.png\" desc=\"first\" parentid=\"0\" />")));
    QVERIFY(text.indexOf(QStringLiteral("GlobalID")) < text.indexOf(QStringLiteral("IMGINFO")));
    QVERIFY(text.indexOf(QStringLiteral("IMGINFO")) < text.indexOf(QStringLiteral("MAPINFO")));
    QVERIFY(!text.contains(QStringLiteral("<?xml")));

    // A second object reading the saved file sees one picture and one map, and goes on numbering
    // after the stored counter 10001.
    CMapInfoFile again;
    QVERIFY(again.Open(maps));
    QCOMPARE(Count(again.ImgInfo(), "IMG"), 1);
    QCOMPARE(Count(again.MapInfo(), "SCENE"), 1);
    QCOMPARE(again.NextPictureId(), 10002);
}

void TestMapInfoFile::removingNeverLowersTheCounter()
{
    QTemporaryDir dir;
    CMapInfoFile file;
    // The result of Open is not checked here. The case only relies on the counter starting at
    // 10000, as the first id 10001 confirms.
    file.Open(dir.path());
    const int first = CMapInfoFile::Attribute(file.AddPicture(QStringLiteral("A"), QStringLiteral("a.png"), {}), "id", 0);
    const int second = CMapInfoFile::Attribute(file.AddPicture(QStringLiteral("B"), QStringLiteral("b.png"), {}), "id", 0);
    QCOMPARE(first, 10001);
    QCOMPARE(second, 10002);
    file.AddScene(first);
    // Removing a picture also drops its SCENE. A second removal of the same id reports false.
    QVERIFY(file.RemovePicture(first));
    QVERIFY(!file.FindPicture(first));
    QVERIFY(!file.FindScene(first)); // its map went with it
    QVERIFY(!file.RemovePicture(first));
    // The counter keeps 10002 after 10001 is removed, so a removed id is not handed out again.
    QCOMPARE(CMapInfoFile::Attribute(file.GlobalIdElement(), "id", 0), 10002);
    QCOMPARE(CMapInfoFile::Attribute(file.AddPicture(QStringLiteral("C"), QStringLiteral("c.png"), {}), "id", 0), 10003);
    // Removing the newest picture does not hand its id out again either.
    QVERIFY(file.RemovePicture(10003));
    QCOMPARE(file.NextPictureId(), 10004);
}

void TestMapInfoFile::counterSkipsUsedIds_data()
{
    // Each row gives a stored document and the id the next picture must get: one above the larger
    // of the GlobalID value and the highest IMG id.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("next");
    // GlobalID has no id attribute, so only IMG 10007 counts and the next id is 10008.
    QTest::newRow("GlobalID without id") << QByteArray("<EMAPDATA><GlobalID /><IMGINFO><IMG id=\"10007\" /></IMGINFO>"
                                                       "<MAPINFO /></EMAPDATA>")
                                         << 10008;
    // Counter 10002 lags the unsorted IMG ids 10005 and 10003. The highest, 10005, wins, so the
    // next id is 10006.
    QTest::newRow("GlobalID too low") << QByteArray("<EMAPDATA><GlobalID id=\"10002\" /><IMGINFO><IMG id=\"10005\" />"
                                                    "<IMG id=\"10003\" /></IMGINFO><MAPINFO /></EMAPDATA>")
                                      << 10006;
    // Counter 10010 is above the only IMG 10005, so the counter wins and the next id is 10011.
    QTest::newRow("GlobalID ahead") << QByteArray("<EMAPDATA><GlobalID id=\"10010\" /><IMGINFO><IMG id=\"10005\" />"
                                                  "</IMGINFO><MAPINFO /></EMAPDATA>")
                                    << 10011;
    // The root's children come in reversed order and are still found by name. Counter and IMG are
    // both 10001, so the next id is 10002.
    QTest::newRow("children in another order") << QByteArray("<EMAPDATA><MAPINFO /><IMGINFO><IMG id=\"10001\" />"
                                                             "</IMGINFO><GlobalID id=\"10001\" /></EMAPDATA>")
                                               << 10002;
}

void TestMapInfoFile::counterSkipsUsedIds()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, next);
    QTemporaryDir dir;
    Write(dir.path() + QStringLiteral("/map.info"), xml);
    CMapInfoFile file;
    QVERIFY(file.Open(dir.path()));
    QCOMPARE(file.NextPictureId(), next);
    TiXmlElement *img = file.AddPicture(QStringLiteral("n"), QStringLiteral("n.png"), {});
    QCOMPARE(CMapInfoFile::Attribute(img, "id", 0), next);
    // AddPicture writes the id it handed out back into GlobalID.
    QCOMPARE(CMapInfoFile::Attribute(file.GlobalIdElement(), "id", 0), next);
    QCOMPARE(file.ImgInfo()->LastChild(), img); // appended at the end
}

void TestMapInfoFile::nonAsciiNameSurvives()
{
    QTemporaryDir dir;
    // The name mixes an umlaut, CJK, a dash and the XML specials <, >, & and a double quote. The
    // round trip therefore covers both UTF-8 encoding and escaping.
    const QString name = QStringLiteral("Südtor 北门 – Zone <1> & \"2\"");
    {
        // Scoped so this object is gone before a fresh one reads the saved file back.
        CMapInfoFile file;
        file.Open(dir.path());
        file.AddPicture(name, QStringLiteral("süd.png"), QStringLiteral("Beschreibung ä"));
        QCOMPARE(file.Save(), int(XmlResult::Ok));
    }
    CMapInfoFile file;
    QVERIFY(file.Open(dir.path()));
    TiXmlElement *img = file.FindPicture(10001);
    QVERIFY(img);
    QCOMPARE(AttributeText(img, "name"), name);
    QCOMPARE(AttributeText(img, "image"), QStringLiteral("süd.png"));
    QCOMPARE(AttributeText(img, "desc"), QStringLiteral("Beschreibung ä"));
}

void TestMapInfoFile::brokenFileIsNeverSavedOver()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/map.info");
    // The text is cut off inside an IMG start tag, so the parse fails.
    const QByteArray broken("<EMAPDATA><GlobalID id=\"10004\"/><IMGINFO><IMG id=\"10004\" name=\"x\"");
    Write(path, broken);
    CMapInfoFile file;
    // A failed parse falls back to the skeleton, dropping the counter 10004 written in the broken
    // text.
    QVERIFY(!file.Open(dir.path()));
    QCOMPARE(CMapInfoFile::Attribute(file.GlobalIdElement(), "id", 0), 10000);
    file.AddPicture(QStringLiteral("n"), QStringLiteral("n.png"), {});
    // Save refuses to write over a file that failed to load. The picture added on the skeleton is
    // not written, and the original bytes stay.
    QCOMPARE(file.Save(), int(XmlResult::FileFailed));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), broken);
}

void TestMapInfoFile::missingContainersAreAdded()
{
    QTemporaryDir dir;
    // Only a declaration and an empty root. Open still succeeds and adds the three containers.
    Write(dir.path() + QStringLiteral("/map.info"), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<EMAPDATA />");
    CMapInfoFile file;
    QVERIFY(file.Open(dir.path()));
    QVERIFY(file.ImgInfo() && file.MapInfo() && file.GlobalIdElement());
    QCOMPARE(file.NextPictureId(), 10001);
    // AddScene succeeds even though this document holds no IMG 10001.
    QVERIFY(file.AddScene(10001));
    QCOMPARE(file.Save(), int(XmlResult::Ok));
    // A loaded declaration is kept.
    QVERIFY(ReadAll(file.Path()).startsWith(QStringLiteral("<?xml")));
}

void TestMapInfoFile::hotSpotKeys_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("key");
    // Key = id × 1024 + channelType × 512 + channel, so 7 × 1024 + 512 + 2 = 7682.
    QTest::newRow("video channel 2 of device 7") << QByteArray("<IDEV id=\"7\" channel=\"2\" channelType=\"1\" />") << 7682;
    // channelType 0 drops the 512: 7168 + 2 = 7170.
    QTest::newRow("alarm input 2 of device 7") << QByteArray("<IDEV id=\"7\" channel=\"2\" channelType=\"0\" />") << 7170;
    // A missing channelType counts as 0, giving the same 7170.
    QTest::newRow("without channelType") << QByteArray("<IDEV id=\"7\" channel=\"2\" />") << 7170;
    // An IIMG link keys on the picture id alone: 10002 × 1024 = 10242048.
    QTest::newRow("map link") << QByteArray("<IIMG id=\"10002\" posx=\"5\" posy=\"6\" />") << 10002 * 1024;
    // No id gives -1, the no-key value.
    QTest::newRow("without id") << QByteArray("<IDEV channel=\"2\" />") << -1;
    // 2147483647 × 1024 does not fit in an int, so HotSpotKey returns -1 rather than a wrapped
    // key.
    QTest::newRow("id too large") << QByteArray("<IDEV id=\"2147483647\" />") << -1;
}

void TestMapInfoFile::hotSpotKeys()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, key);
    TiXmlDocument doc;
    // Parses straight from memory; RootElement is the row's single element.
    doc.Parse(xml.constData());
    QCOMPARE(CMapInfoFile::HotSpotKey(doc.RootElement()), key);
}

void TestMapInfoFile::reloadsAfterSave_data()
{
    QTest::addColumn<QByteArray>("inside"); // markup inside <IMGINFO>

    // Each row puts markup starting with <? or <! between IMGINFO and its IMG. The case checks
    // that the picture after it is still read and that the saved file reads back.
    QTest::newRow("nested declaration") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    QTest::newRow("processing instruction") << QByteArray("<?editor v=\"2\"?>");
    QTest::newRow("comment") << QByteArray("<!-- maps -->");
}

void TestMapInfoFile::reloadsAfterSave()
{
    QFETCH(QByteArray, inside);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/map.info");
    // The document starts with a declaration, so the single "<?" counted after the save is that
    // one.
    Write(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><EMAPDATA><GlobalID id=\"10001\"/><IMGINFO>" + inside
                    + "<IMG id=\"10001\" name=\"Hall\" image=\"hall.png\" desc=\"\"/></IMGINFO><MAPINFO/></EMAPDATA>");
    {
        CMapInfoFile file;
        QVERIFY(file.Open(dir.path()));
        QVERIFY(file.FindPicture(10001));
        QCOMPARE(file.Save(), int(XmlResult::Ok));
    }
    CMapInfoFile file;
    QVERIFY(file.Open(dir.path()));
    TiXmlElement *img = file.FindPicture(10001);
    QVERIFY(img);
    QCOMPARE(AttributeText(img, "name"), QStringLiteral("Hall"));
    QCOMPARE(Count(file.ImgInfo(), "IMG"), 1);
    // Only the leading declaration remains, so no markup starting with "<?" from inside IMGINFO
    // comes back out in the saved text.
    QCOMPARE(ReadAll(path).count(QStringLiteral("<?")), 1);
}

QTEST_MAIN(TestMapInfoFile)
#include "tst_mapinfofile.moc"
