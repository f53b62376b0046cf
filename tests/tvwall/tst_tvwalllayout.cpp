// The TV-wall layout file: what a drawn wall writes, what reading builds,
// monitors skipped or kept, and damaged files told once, kept aside and
// replaced at the next save.

#include "core/appcontext/AppContext.h"
#include "support/TvWallFixture.h"
#include "tvwall/FormResizer.h"
#include "tvwall/GridPanel.h"
#include "tvwall/GridPanelItem.h"
#include "tvwall/TVWall.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <tinyxml.h>

using namespace walltest;

namespace {

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds one MONITOR element with a default size of 81 by 61 and SCRN 4. A null devId leaves DEVID
// out entirely, which is how the "no DEVID" row gets its broken monitor; the default "0" is not
// null, so it is still written.
QByteArray Monitor(int left, int top, const QByteArray &devId = "0", int width = 81, int height = 61)
{
    QByteArray m = "<MONITOR INDEX=\"0\" LEFT=\"" + QByteArray::number(left) + "\" TOP=\"" + QByteArray::number(top)
                   + "\" WIDTH=\"" + QByteArray::number(width) + "\" HEIGHT=\"" + QByteArray::number(height)
                   + "\" SCRN=\"4\"";
    if (!devId.isNull())
        m += " DEVID=\"" + devId + "\"";
    return m + " />";
}

// Wraps the monitors in a TVWALL root after an XML declaration. The size attributes can be
// replaced, so the damaged-size rows pass their own WIDTH and HEIGHT.
QByteArray Wall(const QByteArray &monitors, const QByteArray &size = "WIDTH=\"1000\" HEIGHT=\"700\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><TVWALL " + size + ">" + monitors + "</TVWALL>";
}

// "left,top,width,height,decoder" of every monitor, sorted.
QStringList Monitors(const CTVWall &wall)
{
    QStringList out;
    const auto &items = wall.panel()->items();
    // The panel's items map goes from item pointers to regions, so each key gives the decoder and
    // each value gives the rectangle.
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        const QRect r = it.value().boundingRect();
        out << QStringLiteral("%1,%2,%3,%4,%5")
                   .arg(r.left())
                   .arg(r.top())
                   .arg(r.width())
                   .arg(r.height())
                   .arg(it.key()->decoderId());
    }
    // The map is keyed by pointers, so iteration follows addresses. Sorting makes the list
    // independent of where the items were allocated.
    out.sort();
    return out;
}

std::set<unsigned long> WallDecoders()
{
    // Returns a copy of the data center's set of decoders placed on the wall. Loads, saves and
    // monitor deletions update this set, and the tests compare it after each of them.
    return CDataCenter::GetInstance()->m_tvWallDecoderIds;
}

} // namespace

class TestTVWallLayout : public QObject
{
    Q_OBJECT
private:
    // A new directory is made for each test in init, so every test starts with no layout file.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString File() const { return m_dir->path() + QStringLiteral("/TVWall.xml"); }

private slots:
    void init()
    {
        // AddDevices registers the fixture's devices in a data center that cleanup released, so
        // each test sees the same devices and an empty wall-decoder set.
        m_dir = std::make_unique<QTemporaryDir>();
        AddDevices();
    }
    void cleanup()
    {
        // Pending events run first, so objects still queued for deletion go before the data center
        // they may use.
        Settle();
        CDataCenter::ReleaseInstance();
    }
    void cleanupTestCase()
    {
        // The application context and language singletons outlive single tests and are destroyed
        // once, after the last one.
        CAppContext::DestroyInstance();
        CInitLanguage::DestroyInstance();
    }

    void drawnWallIsWrittenAndReadBack();
    void screenCountComesFromTheDecoder();
    void readingGoesOnOrStops_data();
    void readingGoesOnOrStops();
    void twoMonitorsOfOneDecoder();
    void damagedFilesAreToldAndKeptAside_data();
    void damagedFilesAreToldAndKeptAside();
    void failedSavesAreTold();
};

void TestTVWallLayout::drawnWallIsWrittenAndReadBack()
{
    // Collects the texts of prompts raised during the test; the test ends by requiring none.
    Prompts prompts;
    {
        CTVWall wall;
        wall.show();
        // The file later holds 20,20,81,61 rather than the dragged points, so the panel places the
        // monitor by its own rule, and this test pins that result.
        Drag(wall.panel(), QPoint(25, 25), QPoint(105, 85));
        QVERIFY(wall.savetoXML(File()));
    }
    TiXmlDocument doc;
    QCOMPARE(LoadXmlFile(File(), doc), 0);
    const TiXmlElement *root = doc.FirstChildElement("TVWALL");
    QVERIFY(root);
    // The frame was never resized here, so these are the wall's own starting dimensions.
    QCOMPARE(QString(root->Attribute("WIDTH")), QStringLiteral("800"));
    QCOMPARE(QString(root->Attribute("HEIGHT")), QStringLiteral("600"));
    const TiXmlElement *m = root->FirstChildElement("MONITOR");
    QVERIFY(m);
    QVERIFY(!m->NextSiblingElement());
    // A freshly drawn monitor is written with one screen and decoder 0.
    const char *attrs[][2] = {{"INDEX", "0"}, {"LEFT", "20"}, {"TOP", "20"},  {"WIDTH", "81"},
                              {"HEIGHT", "61"}, {"SCRN", "1"}, {"DEVID", "0"}};
    for (const auto &a : attrs)
        QCOMPARE(QString(m->Attribute(a[0])), QString(a[1]));

    // Read back into a new canvas, with a decoder dropped meanwhile.
    CTVWall wall;
    QVERIFY(wall.loadFromXML(File()));
    QCOMPARE(Monitors(wall), QStringList{QStringLiteral("20,20,81,61,0")});
    // The item is given the decoder and the wall is told of it, as a drop would do. After the
    // save, the data center set holds only that decoder.
    wall.panel()->items().firstKey()->setDecoder(kLobby);
    wall.onDecoderSeted(kLobby, 0, wall.panel()->items().firstKey());
    // The frame is resized so the reload can show that the wall size goes through the file.
    wall.wallFrame()->resize(900, 640);
    QVERIFY(wall.savetoXML(File()));
    QCOMPARE(WallDecoders(), std::set<unsigned long>{kLobby});

    CTVWall again;
    QVERIFY(again.loadFromXML(File()));
    // The fifth field reads 1 after the round trip, which is the id this decoder is written under.
    QCOMPARE(Monitors(again), QStringList{QStringLiteral("20,20,81,61,1")});
    QCOMPARE(again.wallFrame()->size(), QSize(900, 640));
    QCOMPARE(again.monitorOfDecoder(kLobby), again.panel()->items().firstKey());
    QVERIFY(prompts.texts.isEmpty());

    // A null name neither writes nor touches the data center.
    CDataCenter::GetInstance()->m_tvWallDecoderIds.clear();
    // A null path returns false before anything is written, and the cleared set stays empty.
    QVERIFY(!again.savetoXML(QString()));
    QVERIFY(WallDecoders().empty());
}

void TestTVWallLayout::screenCountComesFromTheDecoder()
{
    // SCRN 4 is written, but decoder 1 is not logged in, so the count must come from elsewhere.
    QVERIFY(WriteFile(File(), Wall(Monitor(20, 20, "1", 161, 121))));
    {
        CTVWall wall;
        QVERIFY(wall.loadFromXML(File()));
        CGridPanelItem *m = wall.monitorOfDecoder(kLobby);
        QVERIFY(m);
        QCOMPARE(m->screenNum(), 1); // SCRN 4 is not read
        // With no known division for the decoder, the screen button stays disabled.
        QVERIFY(!m->screenButton()->isEnabled());
    }
    // The fixture marks the decoder logged in with four screens. The same file then gives four
    // screens and a checked button, so the count follows the decoder's state and not the file.
    SetLoggedIn(kLobby, 4);
    CTVWall wall;
    QVERIFY(wall.loadFromXML(File()));
    QCOMPARE(wall.monitorOfDecoder(kLobby)->screenNum(), 4);
    QVERIFY(wall.monitorOfDecoder(kLobby)->screenButton()->isChecked());
}

void TestTVWallLayout::readingGoesOnOrStops_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("monitors");
    QTest::addColumn<bool>("whole");

    // No monitors at all still counts as a whole read, and the frame takes the file's 1000 by 700.
    QTest::newRow("empty wall") << Wall("") << QStringList{} << true;
    // The second monitor spans 40 to 121 by 40 to 101 and meets the first (20 to 101 by 20 to 81),
    // so it is skipped. The third, at 200, is kept with decoder 2, and the read still returns
    // true.
    QTest::newRow("overlapping monitor skipped")
        << Wall(Monitor(20, 20, "1") + Monitor(40, 40, "2") + Monitor(200, 20, "2"))
        << QStringList{QStringLiteral("20,20,81,61,1"), QStringLiteral("200,20,81,61,2")} << true;
    // An id that no device has is read as decoder 0 and not rejected.
    QTest::newRow("unknown decoder") << Wall(Monitor(20, 20, "77"))
                                     << QStringList{QStringLiteral("20,20,81,61,0")} << true;
    // A device that is not a decoder is also read as 0, and a negative LEFT is kept as written.
    QTest::newRow("recorder is no decoder") << Wall(Monitor(-20, 20, "3"))
                                            << QStringList{QStringLiteral("-20,20,81,61,0")} << true;
    // A NOTE comes before the first monitor and a SCREEN element follows it. Both monitor-shaped
    // elements are read, so once the first MONITOR is found, the elements after it are taken
    // whatever their name.
    QTest::newRow("element of another name after the first monitor")
        << Wall("<NOTE /><MONITOR LEFT=\"0\" TOP=\"0\" WIDTH=\"81\" HEIGHT=\"61\" DEVID=\"1\" />"
                "<SCREEN LEFT=\"100\" TOP=\"0\" WIDTH=\"81\" HEIGHT=\"61\" DEVID=\"2\" />")
        << QStringList{QStringLiteral("0,0,81,61,1"), QStringLiteral("100,0,81,61,2")} << true;
    // A monitor without DEVID ends the read: the first monitor stays, the third is never reached,
    // and the load returns false.
    QTest::newRow("no DEVID stops, earlier monitors stay")
        << Wall(Monitor(20, 20, "1") + Monitor(200, 20, QByteArray()) + Monitor(400, 20, "2"))
        << QStringList{QStringLiteral("20,20,81,61,1")} << false;
}

void TestTVWallLayout::readingGoesOnOrStops()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, monitors);
    QFETCH(bool, whole);

    Prompts prompts;
    QVERIFY(WriteFile(File(), file));
    CTVWall wall;
    QCOMPARE(wall.loadFromXML(File()), whole);
    QCOMPARE(Monitors(wall), monitors);
    // A stopped read raises exactly one prompt, and a whole read raises none.
    QCOMPARE(prompts.texts.size(), whole ? 0 : 1);
    // The expected set is every non-zero decoder of the expected rows, because decoder 0 is never
    // added to the data center set.
    std::set<unsigned long> placed;
    for (const QString &m : monitors)
        if (m.section(QLatin1Char(','), 4).toULong() != 0)
            placed.insert(m.section(QLatin1Char(','), 4).toULong());
    QCOMPARE(WallDecoders(), placed);
    // Only whole reads are checked for the file's 1000 by 700 frame.
    if (whole)
        QCOMPARE(wall.wallFrame()->size(), QSize(1000, 700));

    // An unknown decoder reads "No Device" and is written back as 0.
    if (QTest::currentDataTag() == QByteArray("unknown decoder")) {
        // This row's single monitor is the one with the unknown id.
        QCOMPARE(wall.panel()->items().firstKey()->titleLabel()->text(), Text("TVWall.No Device"));
        QVERIFY(wall.savetoXML(File()));
        // Saving writes the unknown decoder back as 0, so the id 77 is lost.
        QVERIFY(ReadFile(File()).contains("DEVID=\"0\""));
    }
}

void TestTVWallLayout::twoMonitorsOfOneDecoder()
{
    // The same decoder is placed on two monitors.
    QVERIFY(WriteFile(File(), Wall(Monitor(20, 20, "1") + Monitor(200, 20, "1"))));
    CTVWall wall;
    QVERIFY(wall.loadFromXML(File()));
    QCOMPARE(Monitors(wall), (QStringList{QStringLiteral("20,20,81,61,1"), QStringLiteral("200,20,81,61,1")}));
    // Deleting either keeps the decoder on the wall while the other shows it.
    CGridPanelItem *named = wall.monitorOfDecoder(kLobby);
    QVERIFY(named);
    // The Delete key removes the monitor. Afterwards the lookup must find the other monitor, not a
    // stale pointer.
    QTest::keyClick(named, Qt::Key_Delete);
    QVERIFY(wall.monitorOfDecoder(kLobby));
    QVERIFY(wall.monitorOfDecoder(kLobby) != named);
    // Pending events run so the removal is complete before the save rebuilds the set.
    Settle();
    QVERIFY(wall.savetoXML(File()));
    // The decoder stays in the set because the second monitor still shows it; the deletion below
    // empties the set.
    QCOMPARE(WallDecoders(), std::set<unsigned long>{kLobby});
    QTest::keyClick(wall.monitorOfDecoder(kLobby), Qt::Key_Delete);
    Settle();
    QVERIFY(wall.savetoXML(File()));
    QVERIFY(WallDecoders().empty());
}

void TestTVWallLayout::damagedFilesAreToldAndKeptAside_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("monitors"); // what was read before the damage

    // The valid file from which every cut or patched row below is made.
    const QByteArray whole = Wall(Monitor(20, 20, "1"));
    // Dropping the last 12 bytes leaves the closing tags unfinished, so nothing is read.
    QTest::newRow("cut") << whole.left(whole.size() - 12) << QStringList{};
    // A NUL byte is inserted inside the text.
    QTest::newRow("zero byte") << QByteArray(whole).insert(40, '\0') << QStringList{};
    QTest::newRow("wrong root") << QByteArray("<TVWAL WIDTH=\"800\" HEIGHT=\"600\" />") << QStringList{};
    // A wall width far above CTVWall::kMaxExtent. A later check requires the frame to stay within
    // that bound anyway.
    QTest::newRow("huge wall") << Wall(Monitor(20, 20, "1"), "WIDTH=\"2000000000\" HEIGHT=\"600\"") << QStringList{};
    QTest::newRow("wall width 0") << Wall(Monitor(20, 20, "1"), "WIDTH=\"0\" HEIGHT=\"600\"") << QStringList{};
    // The second monitor's LEFT plus WIDTH passes the int range. The first monitor, read before
    // it, stays on the wall.
    QTest::newRow("huge monitor") << Wall(Monitor(20, 20, "1") + Monitor(2147483000, 20, "2", 2147483000, 61))
                                  << QStringList{QStringLiteral("20,20,81,61,1")};
    // A negative width fails the read, as a zero width does in the next row.
    QTest::newRow("negative monitor") << Wall(Monitor(20, 20, "1", -81, 61)) << QStringList{};
    QTest::newRow("monitor width 0") << Wall(Monitor(20, 20, "1", 0, 61)) << QStringList{};
}

void TestTVWallLayout::damagedFilesAreToldAndKeptAside()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, monitors);

    Prompts prompts;
    QVERIFY(WriteFile(File(), file));
    CTVWall wall;
    // Each damaged file fails the load with the one read prompt, and the file on disk is left as
    // it was.
    QVERIFY(!wall.loadFromXML(File()));
    QCOMPARE(prompts.texts, QStringList{Text("TVWall.The TV-wall layout could not be read!")});
    QCOMPARE(Monitors(wall), monitors);
    QVERIFY(wall.wallFrame()->width() <= CTVWall::kMaxExtent);
    QCOMPARE(ReadFile(File()), file); // nothing written yet

    // A new monitor is drawn below the damaged content; it reads back as 20,300,81,61,0.
    Drag(wall.panel(), QPoint(25, 305), QPoint(105, 365));
    QVERIFY(wall.savetoXML(File()));
    // A save that sets the damaged file aside adds no prompt.
    QCOMPARE(prompts.texts.size(), 1);
    // The damaged bytes are moved, unchanged, to the ".damaged" name before the new layout is
    // written.
    QCOMPARE(ReadFile(File() + QStringLiteral(".damaged")), file);
    CTVWall again;
    QVERIFY(again.loadFromXML(File()));
    QVERIFY(Monitors(again).contains(QStringLiteral("20,300,81,61,0")));
    // Later saves replace the new file and keep the damaged one.
    QVERIFY(again.savetoXML(File()));
    // A further aside copy would take the next free ".damaged-N" name, and its absence shows the
    // second save kept the single one.
    QVERIFY(!QFile::exists(File() + QStringLiteral(".damaged-2")));
}

void TestTVWallLayout::failedSavesAreTold()
{
    Prompts prompts;
    // No folder to write in.
    {
        CTVWall wall;
        // A path in a folder that does not exist makes the save return false with the save-failure
        // prompt.
        QVERIFY(!wall.savetoXML(m_dir->path() + QStringLiteral("/missing/TVWall.xml")));
        QCOMPARE(prompts.texts, QStringList{Text("TVWall.Failed to save the TV-wall layout!")});
    }
    // A damaged file that cannot be moved aside stays as it was.
    prompts.texts.clear();
    // An unfinished root element, so the load below fails.
    const QByteArray damaged = "<TVWALL WIDTH=\"800\"";
    QVERIFY(WriteFile(File(), damaged));
    // Every aside name is already taken, from ".damaged" through ".damaged-999". The damaged file
    // cannot be moved, so the save gives up and the damaged file keeps its bytes.
    QVERIFY(WriteFile(File() + QStringLiteral(".damaged"), "older"));
    for (int n = 2; n <= 999; ++n)
        QVERIFY(WriteFile(File() + QStringLiteral(".damaged-%1").arg(n), "older"));
    CTVWall wall;
    QVERIFY(!wall.loadFromXML(File()));
    QVERIFY(!wall.savetoXML(File()));
    QCOMPARE(prompts.texts, (QStringList{Text("TVWall.The TV-wall layout could not be read!"),
                                         Text("TVWall.Failed to save the TV-wall layout!")}));
    QCOMPARE(ReadFile(File()), damaged);
}

QTEST_MAIN(TestTVWallLayout)
#include "tst_tvwalllayout.moc"
