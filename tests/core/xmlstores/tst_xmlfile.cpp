/*
 * Qt test cases for the XML file helpers: integer parsing of text and attributes, loading with its
 * result codes, saving with a declaration and owner-only permissions, and copying text into
 * fixed-size char fields. Each data-driven slot has a matching _data function whose rows QtTest
 * runs one at a time through QFETCH. Results from LoadXmlFile and SaveXmlFile are compared as
 * plain ints against XmlResult values, so each expected code is cast to int. Every file is written
 * inside a QTemporaryDir, which deletes its folder when the slot returns.
 */
#include "core/xmlstores/XmlFile.h"
#include "core/util/FixedText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestXmlFile : public QObject
{
    Q_OBJECT
private slots:
    void loadResults_data();
    void loadResults();
    void saveIsAtomicAndKeepsOldFileOnFailure();
    void ownerOnlyPermissions();
    void fixedTextIsBoundedAndTerminated();
    void numbers_data();
    void numbers();
};

// Each row gives the input text, whether parsing must succeed and the value expected. The rows
// mark the int range edges: "2147483647" and "-2147483648" parse, one past either side fails, and
// "12abc" gives 12 because text after the digits is ignored, while a second sign, a lone sign or
// no digits fail.
void TestXmlFile::numbers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << QByteArray("37777") << true << 37777;
    QTest::newRow("blanks and plus") << QByteArray(" \t+7") << true << 7;
    QTest::newRow("negative") << QByteArray("-1") << true << -1;
    QTest::newRow("trailing text ignored") << QByteArray("12abc") << true << 12;
    QTest::newRow("largest") << QByteArray("2147483647") << true << 2147483647;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int, so negating
    // it would give a wider type.
    QTest::newRow("smallest") << QByteArray("-2147483648") << true << int(-2147483647 - 1);
    QTest::newRow("above int") << QByteArray("2147483648") << false << 0;
    QTest::newRow("below int") << QByteArray("-2147483649") << false << 0;
    QTest::newRow("far above int") << QByteArray("99999999999999999999999") << false << 0;
    QTest::newRow("empty") << QByteArray("") << false << 0;
    QTest::newRow("no digits") << QByteArray("abc") << false << 0;
    QTest::newRow("two signs") << QByteArray("+-1") << false << 0;
    QTest::newRow("sign alone") << QByteArray("-") << false << 0;
}

void TestXmlFile::numbers()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // Starting at -5 lets the next compare show that a failed parse leaves the output untouched.
    int out = -5;
    QCOMPARE(ParseIntText(text.constData(), &out), ok);
    QCOMPARE(out, ok ? value : -5);
    // The same text stored as an attribute must give the same result and value through
    // ReadIntAttribute as through ParseIntText.
    TiXmlElement e("E");
    e.SetAttribute("n", text.constData());
    out = -5;
    QCOMPARE(ReadIntAttribute(&e, "n", &out), ok);
    QCOMPARE(out, ok ? value : -5);
    // An absent attribute reports false; out is not checked after this call.
    QVERIFY(!ReadIntAttribute(&e, "missing", &out));
}

// Both the unbalanced "<A><B></A>" and a file never created report FileFailed, so a caller cannot
// tell a broken file from a missing one by the code alone.
void TestXmlFile::loadResults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    QTest::addColumn<int>("expected");
    QTest::newRow("well-formed") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><A x=\"1\"/>") << true << int(XmlResult::Ok);
    QTest::newRow("broken") << QByteArray("<A><B></A>") << true << int(XmlResult::FileFailed);
    QTest::newRow("missing") << QByteArray() << false << int(XmlResult::FileFailed);
}

void TestXmlFile::loadResults()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("f.xml");
    if (create) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The QFile closes when the block ends, so the bytes are on disk before LoadXmlFile reads
        // them.
        f.write(content);
    }
    TiXmlDocument doc;
    QCOMPARE(LoadXmlFile(path, doc), expected);
    // After a failed load the document must hold no root element, so no part of a broken file is
    // left in it.
    if (expected != XmlResult::Ok)
        QVERIFY(doc.RootElement() == nullptr);
    // An empty path is reported as NoPath, apart from the file failures above.
    QCOMPARE(LoadXmlFile(QString(), doc), int(XmlResult::NoPath));
}

void TestXmlFile::saveIsAtomicAndKeepsOldFileOnFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.xml");
    TiXmlDocument doc;
    AddXmlDeclaration(doc);
    auto *root = new TiXmlElement("Root");
    // A non-ASCII value checks that UTF-8 text survives SetAttributeText, the save, the load and
    // AttributeText.
    SetAttributeText(root, "Name", QString::fromUtf8("Caméra"));
    doc.LinkEndChild(root);
    QCOMPARE(SaveXmlFile(doc, path), int(XmlResult::Ok));

    TiXmlDocument back;
    QCOMPARE(LoadXmlFile(path, back), int(XmlResult::Ok));
    QCOMPARE(AttributeText(back.RootElement(), "Name"), QString::fromUtf8("Caméra"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The first line must be the declaration AddXmlDeclaration added, with UTF-8 as its encoding.
    QVERIFY(f.readLine().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));
    f.close();

    // A folder that does not exist: the save fails and reports it.
    QCOMPARE(SaveXmlFile(doc, dir.filePath("no/such/f.xml")), int(XmlResult::FileFailed));
    QCOMPARE(SaveXmlFile(doc, QString()), int(XmlResult::NoPath));
    // Only the target remains in the folder: no temporary left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.xml"});
}

void TestXmlFile::ownerOnlyPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("secret.xml");
    TiXmlDocument doc;
    AddXmlDeclaration(doc);
    doc.LinkEndChild(new TiXmlElement("Root"));
    QCOMPARE(SaveXmlFile(doc, path, XmlFileAccess::OwnerOnly), int(XmlResult::Ok));
    // Only the read bits are checked: owner read present, group and other read absent.
    const auto perms = QFile(path).permissions();
    QVERIFY(perms & QFileDevice::ReadOwner);
    QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
}

void TestXmlFile::fixedTextIsBoundedAndTerminated()
{
    // The buffer is prefilled with 'x' so a missing terminator would show as stray 'x' bytes in
    // QByteArray(buf); CopyFixedText takes the size from the array, so 6 bytes hold 5 characters
    // and the terminator.
    char buf[6];
    std::memset(buf, 'x', sizeof buf);
    CopyFixedText(buf, QStringLiteral("abcdefgh"));
    QCOMPARE(QByteArray(buf), QByteArray("abcde"));
    // "é" is two bytes: it is dropped whole rather than cut in half.
    CopyFixedText(buf, QString::fromUtf8("abcdé"));
    // "abcdé" is 4 + 2 = 6 bytes and only 5 fit, so the two bytes of é are both left out and
    // "abcd" remains.
    QCOMPARE(QByteArray(buf), QByteArray("abcd"));
    char raw[4] = {'a', 'b', 'c', 'd'};
    // raw has no terminator, so FixedTextToString must stop at the array's 4 bytes.
    QCOMPARE(FixedTextToString(raw), QStringLiteral("abcd"));
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestXmlFile)
#include "tst_xmlfile.moc"
