// Files that hold markup the stores never write (declarations inside the
// document, processing instructions, comments, a document type) load, save
// and load again with the same records.
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "core/xmlstores/XmlFile.h"
#include "core/xmlstores/XmlStoreTestUtil.h"

#include <QTemporaryDir>
#include <QtTest>

#include <tinyxml.h>

using XmlStoreTest::WriteFile;

namespace {

// Turns a store's contents into one text line per device and per group, so two stores can be
// compared with a single list compare. Each walk calls GetFirst and then GetNext until the result
// is not 0, so a store with no devices or no groups adds no lines.
QStringList DeviceLines(XMLDeviceInfo &store)
{
    QStringList lines;
    DEVICE_INFO d;
    for (int r = store.GetFirstDevice(d); r == 0; r = store.GetNextDevice(d)) {
        // Each device line holds id, name, address, password and group id, in that order.
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(d.nID)
                     .arg(QString::fromUtf8(d.szDevName), QString::fromUtf8(d.szAddress),
                          QString::fromUtf8(d.szPassword))
                     .arg(d.nOrgID);
        // The same DEVICE_INFO is reused for every device, so it goes through DeviceInfoClear
        // before GetNextDevice fills it again.
        DeviceInfoClear(&d);
    }
    ORG_INFO g;
    for (int r = store.GetFirstGroup(g); r == 0; r = store.GetNextGroup(g))
        lines << QStringLiteral("group %1 %2").arg(g.nID).arg(QString::fromUtf8(g.szOrgName));
    return lines;
}

} // namespace

class TestXmlRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void deviceFileReloadsAfterSave_data();
    void deviceFileReloadsAfterSave();
    void bareDocumentKeepsOnlyItsOwnMarkup_data();
    void bareDocumentKeepsOnlyItsOwnMarkup();
    void textsCutOnCharacterBoundary_data();
    void textsCutOnCharacterBoundary();
};

// The markup is inserted right after the first match of openTag in full.xml. The last two rows use
// the end of the top-level declaration as the tag, so their markup lands between the declaration
// and the root.
void TestXmlRoundTrip::deviceFileReloadsAfterSave_data()
{
    QTest::addColumn<QByteArray>("openTag"); // the tag the markup follows
    QTest::addColumn<QByteArray>("markup");

    QTest::newRow("declaration in the device list")
        << QByteArray("<DeviceInfo>") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    QTest::newRow("declaration in a group") << QByteArray("<OrgInfo>") << QByteArray("<?xml version=\"1.0\"?>");
    QTest::newRow("processing instruction") << QByteArray("<DeviceInfo>") << QByteArray("<?render mode=\"x\"?>");
    QTest::newRow("comment") << QByteArray("<DeviceInfo>") << QByteArray("<!-- added by hand -->");
    QTest::newRow("document type after the declaration")
        << QByteArray("encoding=\"UTF-8\" ?>") << QByteArray("\n<!DOCTYPE data>");
    QTest::newRow("second top-level declaration")
        << QByteArray("encoding=\"UTF-8\" ?>") << QByteArray("\n<?xml version=\"1.0\"?>");
}

void TestXmlRoundTrip::deviceFileReloadsAfterSave()
{
    QFETCH(QByteArray, openTag);
    QFETCH(QByteArray, markup);

    QTemporaryDir dir;
    QByteArray bytes = XmlStoreTest::ReadAll(XmlStoreTest::FixturePath(QStringLiteral("devices"), "full.xml"));
    // indexOf finds only the first match; the QVERIFY stops the row if the fixture does not
    // contain the tag.
    const int at = bytes.indexOf(openTag);
    QVERIFY(at >= 0);
    bytes.insert(at + openTag.size(), markup);
    const QString path = dir.filePath(QStringLiteral("data.xml"));
    QVERIFY(WriteFile(path, bytes));

    XMLDeviceInfo store;
    // Both stores load with SetFullRecord(true), so both read the same fields and their lines can
    // be compared.
    store.SetFullRecord(true);
    QCOMPARE(store.LoadFile(path.toUtf8()), 0);
    const QStringList loaded = DeviceLines(store);
    // More than 6 lines proves the load read records, so the later compare is not between two
    // empty lists.
    QVERIFY(loaded.size() > 6);
    QCOMPARE(store.SaveFile(), 0);

    XMLDeviceInfo again;
    again.SetFullRecord(true);
    QCOMPARE(again.LoadFile(path.toUtf8()), 0);
    QCOMPARE(DeviceLines(again), loaded);
    // Saved a second time, the file does not change any more.
    const QByteArray first = XmlStoreTest::ReadAll(path);
    QCOMPARE(again.SaveFile(), 0);
    // The second save must write the same bytes as the first, so saving a file the stores wrote
    // themselves does not change it.
    QCOMPARE(XmlStoreTest::ReadAll(path), first);
    QVERIFY(first.startsWith("<?xml"));
    // Exactly one "<?" remains: the inserted declarations and processing instructions are not
    // written back, only the leading declaration.
    QCOMPARE(first.count("<?"), 1);
}

// The expected strings drop line breaks but keep the indentation the writer puts before nested
// elements. Nested declarations and instructions are dropped and the top declaration is written as
// version="1.0" ?; with no declaration in the input none is added and the leading instruction is
// dropped, leaving "<A />".
void TestXmlRoundTrip::bareDocumentKeepsOnlyItsOwnMarkup_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected"); // what the saved file holds, without line breaks

    QTest::newRow("nested declarations and instructions")
        << QByteArray("<?xml version=\"1.0\"?><A><?xml version=\"1.0\"?><B x=\"1\"><?pi a?></B></A>")
        << QByteArray("<?xml version=\"1.0\" ?><A>    <B x=\"1\" /></A>");
    QTest::newRow("comments stay")
        << QByteArray("<?xml version=\"1.0\"?><A><!-- c --><B/></A>")
        << QByteArray("<?xml version=\"1.0\" ?><A>    <!-- c -->    <B /></A>");
    QTest::newRow("no declaration, instruction first")
        << QByteArray("<?pi first?><A/>") << QByteArray("<A />");
}

void TestXmlRoundTrip::bareDocumentKeepsOnlyItsOwnMarkup()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);

    TiXmlDocument doc;
    QCOMPARE(ParseXmlBytes(text, doc), int(XmlResult::Ok));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.xml"));
    QCOMPARE(SaveXmlFile(doc, path), int(XmlResult::Ok));
    // Only '\n' is removed, so the four-space indentation stays in the compared bytes.
    QCOMPARE(XmlStoreTest::ReadAll(path).replace('\n', QByteArray()), expected);
    TiXmlDocument reloaded;
    // The saved output must itself load without error.
    QCOMPARE(LoadXmlFile(path, reloaded), int(XmlResult::Ok));
}

// maxBytes is the byte limit and expectedBytes what Utf8Left keeps. For "a" + € (1 + 3 = 4 bytes)
// a limit of 3 keeps 1 byte because the € would be split, and a limit of 4 keeps all 4; "a" + the
// four-byte character keeps 1 byte for limits 2 and 4 and 5 bytes for 5.
void TestXmlRoundTrip::textsCutOnCharacterBoundary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("expectedBytes");

    const QString two = QString::fromUtf8("\xC3\xA9");         // é
    const QString three = QString::fromUtf8("\xE2\x82\xAC");   // €
    const QString four = QString::fromUtf8("\xF0\x9F\x98\x80"); // emoji, two UTF-16 units
    QTest::newRow("fits") << QString("abc") << 3 << 3;
    QTest::newRow("2-byte at the cut") << QString("ab") + two << 3 << 2;
    QTest::newRow("3-byte at the cut") << QString("a") + three << 3 << 1;
    QTest::newRow("3-byte ends at the cut") << QString("a") + three << 4 << 4;
    QTest::newRow("4-byte at the cut, 1 in") << QString("a") + four << 2 << 1;
    QTest::newRow("4-byte at the cut, 3 in") << QString("a") + four << 4 << 1;
    QTest::newRow("4-byte ends at the cut") << QString("a") + four << 5 << 5;
    QTest::newRow("nothing fits") << four << 3 << 0;
}

void TestXmlRoundTrip::textsCutOnCharacterBoundary()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(int, expectedBytes);

    const QByteArray utf8 = text.toUtf8();
    // The cut must always be valid UTF-8, checked with IsStrictUtf8 on its exact length.
    const QByteArray cut = Utf8Left(utf8, maxBytes);
    QCOMPARE(cut.size(), expectedBytes);
    QVERIFY(IsStrictUtf8(cut.constData(), std::size_t(cut.size())));

    // A fixed field of maxBytes + 1 (room for the terminator) holds the same.
    std::vector<char> field(std::size_t(maxBytes) + 1, 'x');
    CopyFixedText(field.data(), field.size(), utf8);
    QCOMPARE(QByteArray(field.data()), cut);

    // Cut by characters, a pair of UTF-16 halves is never split.
    for (int n = 0; n <= text.size(); ++n) {
        const QString left = LeftOnCharBoundary(text, n);
        QVERIFY(left.size() <= n);
        QVERIFY(IsStrictUtf8(left.toUtf8().constData(), std::size_t(left.toUtf8().size())));
        QCOMPARE(QString::fromUtf8(left.toUtf8()), left);
    }
}

QTEST_GUILESS_MAIN(TestXmlRoundTrip)
#include "tst_xmlroundtrip.moc"
