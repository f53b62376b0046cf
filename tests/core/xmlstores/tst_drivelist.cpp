/*
 * Tests CDrivesInfoStore: loading fixtures with their result codes and the list left behind,
 * saving and reloading, the empty list, failing saves, the refusal to write over a file that
 * failed to load, and walking and editing in memory. Every test builds its own store and, where it
 * writes, uses its own QTemporaryDir, which is removed when the test returns. Walk reads the list
 * through GetFirstDrive and GetNextDrive, which share a cursor inside the store, so each walk has
 * to begin with GetFirstDrive. Result codes are compared as int against XmlResult values.
 */
#include "core/xmlstores/DrivesInfoStore.h"
#include "core/xmlstores/XmlFile.h"
#include "core/xmlstores/XmlStoreTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using XmlStoreTest::ReadAll;

// The path is built by joining string literals, so OVX_TEST_DATA_DIR must expand to a string
// literal. Names are taken as Latin-1.
QString Fixture(const char *name)
{
    return QStringLiteral(OVX_TEST_DATA_DIR "/drivelist/") + QString::fromLatin1(name);
}

// Collects drives until the first result that is not Ok, so an empty store gives an empty list and
// any failure ends the walk early.
QStringList Walk(CDrivesInfoStore &store)
{
    QStringList out;
    QString drive;
    for (int r = store.GetFirstDrive(drive); r == XmlResult::Ok; r = store.GetNextDrive(drive))
        out << drive;
    return out;
}

} // namespace

class TestDriveList : public QObject
{
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void roundTrip();
    void emptyListSavesEmptyRoot();
    void saveFailures();
    void damagedFileIsNotSavedOver_data();
    void damagedFileIsNotSavedOver();
    void walkAndEdit();
};

// Each row gives a path, the result LoadFile must return and the drives the store then holds. The
// store already holds "/kept/before", so a row shows whether the load got far enough to replace
// the list.
void TestDriveList::load_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("drives");
    // Rows that fail before reading the file expect this entry to survive. The NoRoot row expects
    // an empty list, so the old list is dropped before the root is checked.
    const QStringList before{QStringLiteral("/kept/before")};
    QTest::newRow("same path twice is loaded once")
        << Fixture("duplicate.xml") << int(XmlResult::Ok)
        << QStringList{QStringLiteral("/media/rec1"), QString::fromUtf8("/media/Récords 2")};
    QTest::newRow("a Drive without FilePath keeps the paths before it")
        << Fixture("missing_path.xml") << int(XmlResult::MissingChildAttr)
        << QStringList{QStringLiteral("/media/rec1")};
    QTest::newRow("no DrivesInfo") << Fixture("wrong_root.xml") << int(XmlResult::NoRoot) << QStringList();
    QTest::newRow("not well-formed: list unchanged") << Fixture("broken.xml") << int(XmlResult::FileFailed) << before;
    QTest::newRow("missing file: list unchanged") << Fixture("absent.xml") << int(XmlResult::FileFailed) << before;
    QTest::newRow("no path: list unchanged") << QString() << int(XmlResult::NoPath) << before;
}

// The extra drive is added before the load, so every row starts from a list that is not empty.
void TestDriveList::load()
{
    QFETCH(QString, path);
    QFETCH(int, result);
    QFETCH(QStringList, drives);
    CDrivesInfoStore store;
    store.AddDrive(QStringLiteral("/kept/before"));
    QCOMPARE(store.LoadFile(path), result);
    QCOMPARE(Walk(store), drives);
}

// The drives are in no sorted order, and two of them differ only in case. The walk after reloading
// must give this exact order, with the ampersand, angle brackets and quotes intact.
void TestDriveList::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drives.xml"));
    const QStringList drives{QStringLiteral("/media/b"), QStringLiteral("/media/a"),
                             QString::fromUtf8("/mnt/Ünïcode & <odd> \"quotes\""),
                             QStringLiteral("/media/A")};
    CDrivesInfoStore store;
    for (const QString &d : drives)
        QVERIFY(store.AddDrive(d));
    QCOMPARE(store.SaveFile(path), int(XmlResult::Ok));

    const QByteArray text = ReadAll(path);
    // The declaration must match byte for byte, including the space before "?>".
    QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));
    // Each drive is written as an empty Drive element whose only attribute is FilePath.
    QVERIFY(text.contains("<Drive FilePath=\"/media/b\" />"));

    CDrivesInfoStore back;
    QCOMPARE(back.LoadFile(path), int(XmlResult::Ok));
    QCOMPARE(Walk(back), drives);

    // Loading again replaces the list rather than adding to it.
    QCOMPARE(back.LoadFile(path), int(XmlResult::Ok));
    QCOMPARE(Walk(back), drives);
}

// An empty store still writes a full file: a 1.0 UTF-8 declaration first, then a DrivesInfo root
// with no children.
void TestDriveList::emptyListSavesEmptyRoot()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drives.xml"));
    CDrivesInfoStore store;
    QCOMPARE(store.SaveFile(path), int(XmlResult::Ok));
    TiXmlDocument doc;
    QCOMPARE(LoadXmlFile(path, doc), int(XmlResult::Ok));
    const TiXmlDeclaration *decl = doc.FirstChild() ? doc.FirstChild()->ToDeclaration() : nullptr;
    QVERIFY(decl);
    QCOMPARE(QByteArray(decl->Version()), QByteArray("1.0"));
    QCOMPARE(QByteArray(decl->Encoding()), QByteArray("UTF-8"));
    QVERIFY(doc.RootElement());
    QCOMPARE(QByteArray(doc.RootElement()->Value()), QByteArray("DrivesInfo"));
    QVERIFY(!doc.RootElement()->FirstChild());

    // The drive added here must disappear, because loading the empty file replaces the list with
    // nothing.
    store.AddDrive(QStringLiteral("/x"));
    QCOMPARE(store.LoadFile(path), int(XmlResult::Ok));
    QString drive = QStringLiteral("unchanged");
    // NotFound leaves the output argument untouched, which is why it still holds "unchanged".
    QCOMPARE(store.GetFirstDrive(drive), int(XmlResult::NotFound));
    QCOMPARE(drive, QStringLiteral("unchanged"));
}

// Covers the two ways a save fails before any byte is written: an empty path and a folder that
// cannot exist.
void TestDriveList::saveFailures()
{
    QTemporaryDir dir;
    CDrivesInfoStore store;
    store.AddDrive(QStringLiteral("/media/rec1"));
    QCOMPARE(store.SaveFile(QString()), int(XmlResult::NoPath));

    // The parent of the target is a regular file: nothing can be written.
    const QString blocker = dir.filePath(QStringLiteral("plain"));
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // The path goes through a regular file, so the file cannot be created. The save must report
    // FileFailed and leave the blocking file as it was.
    QCOMPARE(store.SaveFile(blocker + QStringLiteral("/drives.xml")), int(XmlResult::FileFailed));
    QCOMPARE(ReadAll(blocker), QByteArray("x"));
}

// Covers three ways of failing. In "missing_path.xml" some drives have already been read when the
// load stops, and saving must still be refused.
void TestDriveList::damagedFileIsNotSavedOver_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("not well-formed") << QStringLiteral("broken.xml");
    QTest::newRow("no DrivesInfo") << QStringLiteral("wrong_root.xml");
    QTest::newRow("a Drive without FilePath") << QStringLiteral("missing_path.xml");
}

// What was read of a file that failed to load is not the whole list: saving
// it must not replace the file, until the file loads whole again.
void TestDriveList::damagedFileIsNotSavedOver()
{
    QFETCH(QString, fixture);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drives.xml"));
    QVERIFY(QFile::copy(Fixture(fixture.toUtf8().constData()), path));
    // Makes the copy writable by its owner, so the refused save below comes from the store and not
    // from the file's mode.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray original = ReadAll(path);

    CDrivesInfoStore store;
    // The drive added next makes the store's contents differ from the file. A save that went
    // through would therefore change its bytes.
    QVERIFY(store.LoadFile(path) != XmlResult::Ok);
    store.AddDrive(QStringLiteral("/media/new"));
    // The refusal is reported as FileFailed, and the byte comparison shows the file was not
    // touched at all.
    QCOMPARE(store.SaveFile(path), int(XmlResult::FileFailed));
    QCOMPARE(ReadAll(path), original);

    // Other files are written as usual.
    const QString other = dir.filePath(QStringLiteral("other.xml"));
    // The refusal is tied to the damaged path, so a save to another path still works.
    QCOMPARE(store.SaveFile(other), int(XmlResult::Ok));

    // Once the file loads whole, it may be saved again.
    QFile::remove(path);
    // Writes a file this store has just produced over the damaged one, so the next load succeeds
    // and clears the refusal for this path.
    QVERIFY(QFile::copy(other, path));
    QCOMPARE(store.LoadFile(path), int(XmlResult::Ok));
    QCOMPARE(store.SaveFile(path), int(XmlResult::Ok));
}

// A fresh store answers NotFound to both walk calls and leaves the output alone.
void TestDriveList::walkAndEdit()
{
    CDrivesInfoStore store;
    QString drive = QStringLiteral("unchanged");
    QCOMPARE(store.GetFirstDrive(drive), int(XmlResult::NotFound));
    QCOMPARE(store.GetNextDrive(drive), int(XmlResult::NotFound));
    QCOMPARE(drive, QStringLiteral("unchanged"));

    QVERIFY(store.AddDrive(QStringLiteral("/media/rec")));
    // A duplicate is refused only on an exact match, as the case-only variant accepted on the next
    // line shows. Contains is exact too.
    QVERIFY(!store.AddDrive(QStringLiteral("/media/rec")));
    QVERIFY(store.AddDrive(QStringLiteral("/media/REC")));   // differs in case only
    QVERIFY(store.AddDrive(QStringLiteral("/media/other")));
    QVERIFY(store.Contains(QStringLiteral("/media/REC")));
    QVERIFY(!store.Contains(QStringLiteral("/media/Rec")));

    // The walk returns drives in the order they were added. Once past the end it keeps answering
    // NotFound without changing the output.
    QCOMPARE(store.GetFirstDrive(drive), int(XmlResult::Ok));
    QCOMPARE(drive, QStringLiteral("/media/rec"));
    QCOMPARE(store.GetNextDrive(drive), int(XmlResult::Ok));
    QCOMPARE(drive, QStringLiteral("/media/REC"));
    QCOMPARE(store.GetNextDrive(drive), int(XmlResult::Ok));
    QCOMPARE(drive, QStringLiteral("/media/other"));
    QCOMPARE(store.GetNextDrive(drive), int(XmlResult::NotFound));
    QCOMPARE(store.GetNextDrive(drive), int(XmlResult::NotFound));
    QCOMPARE(drive, QStringLiteral("/media/other"));

    store.RemoveDrive(QStringLiteral("/media/REC"));
    // Removing a path that is not in the list changes nothing and is not checked for a result.
    store.RemoveDrive(QStringLiteral("/media/absent"));
    QCOMPARE(Walk(store), (QStringList{QStringLiteral("/media/rec"), QStringLiteral("/media/other")}));

    // Clear empties the list and puts the cursor back, so the walk finds nothing.
    store.Clear();
    QCOMPARE(store.GetFirstDrive(drive), int(XmlResult::NotFound));
    QVERIFY(!store.Contains(QStringLiteral("/media/rec")));
}

// The tests need no Qt application object, so this main does not create one.
QTEST_APPLESS_MAIN(TestDriveList)
#include "tst_drivelist.moc"
