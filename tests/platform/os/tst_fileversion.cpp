// The version reader: our files carry the project's version; a missing file,
// a file without the note and a broken file give none.
#include "platform/os/FileVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestFileVersion : public QObject
{
    Q_OBJECT
private slots:
    void ourFilesCarryTheVersion_data();
    void ourFilesCarryTheVersion();
    void noVersion_data();
    void noVersion();

private:
    // Lives as long as the test object, so the files that noVersion_data writes are still there
    // when each noVersion row runs.
    QTemporaryDir m_dir;
};

// Gives back an empty array when the file cannot be opened, so the size check on the build's file
// fails cleanly instead of working on nothing.
static QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives back an empty path when the file cannot be opened or fewer bytes than asked were written;
// otherwise the path of the new file inside the given folder.
static QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestFileVersion::ourFilesCarryTheVersion_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("Arkivo") << QStringLiteral(OVX_ARKIVO_FILE);
    QTest::newRow("libConfigure.so") << QStringLiteral(OVX_CONFIGURE_FILE);
}

void TestFileVersion::ourFilesCarryTheVersion()
{
    QFETCH(QString, path);
    const auto version = ReadFileVersion(path);
    QVERIFY(version.has_value());
    // Built from the same build-time numbers that are stamped into the project's files, so any
    // mismatch between build and file shows here.
    const FileVersion expected{OVX_VERSION_MAJOR, OVX_VERSION_MINOR, OVX_VERSION_PATCH, OVX_VERSION_TWEAK};
    QCOMPARE(*version, expected);
    QCOMPARE(FileVersionText(path), QStringLiteral("%1.%2.%3.%4")
                                        .arg(OVX_VERSION_MAJOR).arg(OVX_VERSION_MINOR)
                                        .arg(OVX_VERSION_PATCH).arg(OVX_VERSION_TWEAK));
}

void TestFileVersion::noVersion_data()
{
    QVERIFY(m_dir.isValid());
    // More than 4096 bytes shows the read worked and that the header-only and half-length rows are
    // real cuts of a larger file.
    const QByteArray arkivo = ReadAll(QStringLiteral(OVX_ARKIVO_FILE));
    QVERIFY(arkivo.size() > 4096);

    // The note's numbers made too large for 16 bits.
    QByteArray wide = arkivo;
    // The four bytes before the found name must be 4 (the name's size, 12 bytes before it in the
    // note layout), which shows this "OVX\0" is the note's name and not a stray match; the bytes
    // right after the name are then overwritten.
    const int name = wide.indexOf(QByteArray("OVX\0", 4));
    QVERIFY(name > 12);
    QCOMPARE(wide.mid(name - 12, 4), QByteArray("\x04\0\0\0", 4));
    wide.replace(name + 4, 4, QByteArray("\xff\xff\x01\0", 4));

    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("nothing.so"));
    QTest::newRow("empty path") << QString();
    QTest::newRow("folder") << m_dir.path();
    QTest::newRow("empty file") << WriteFile(m_dir, QStringLiteral("empty"), QByteArray());
    QTest::newRow("text file") << WriteFile(m_dir, QStringLiteral("text"), QByteArray("not an ELF file\n"));
    // The running test binary is an ELF file that carries no such note.
    QTest::newRow("ELF without the note") << QCoreApplication::applicationFilePath();
    QTest::newRow("ELF header only") << WriteFile(m_dir, QStringLiteral("header"), arkivo.left(64));
    QTest::newRow("cut in half") << WriteFile(m_dir, QStringLiteral("half"), arkivo.left(arkivo.size() / 2));
    QTest::newRow("numbers too large") << WriteFile(m_dir, QStringLiteral("wide"), wide);
}

void TestFileVersion::noVersion()
{
    QFETCH(QString, path);
    // Both readers must agree on each row: no value, and empty text.
    QVERIFY(!ReadFileVersion(path).has_value());
    QVERIFY(FileVersionText(path).isEmpty());
}

QTEST_GUILESS_MAIN(TestFileVersion)
#include "tst_fileversion.moc"
