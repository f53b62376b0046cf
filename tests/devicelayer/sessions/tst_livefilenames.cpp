// Names of manual recordings and snapshots, with device names that would
// otherwise leave the folder or make names the file system refuses.

#include "core/language/InitLanguage.h"
#include "devicelayer/sessions/LiveFileNames.h"
#include "support/ShippedCatalogue.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestLiveFileNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sanitize_data();
    void sanitize();
    void recordFileName_data();
    void recordFileName();
    void captureFileName_data();
    void captureFileName();
    void clock();

private:
    QTemporaryDir m_dir;
};

void TestLiveFileNames::initTestCase()
{
    // The shipped catalogue (../Language/English.ini) gives the alarm texts.
    QVERIFY(testsupport::LoadShippedCatalogue(m_dir));
}

// Releases the language instance that initTestCase loaded.
void TestLiveFileNames::cleanupTestCase()
{
    CInitLanguage::DestroyInstance();
}

// Slashes, backslashes, the reserved characters and control characters (including 0x7F) each
// become "_". Only leading dots are replaced, one "_" per dot. So "../../etc" becomes "___.._etc",
// because the inner ".." is kept. Multibyte text and the empty string pass through unchanged.
void TestLiveFileNames::sanitize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Gate 1" << "Gate 1";
    QTest::newRow("separators") << "a/b\\c" << "a_b_c";
    QTest::newRow("reserved") << "x:*?\"<>|y" << "x_______y";
    QTest::newRow("parent folder") << "../../etc" << "___.._etc";
    QTest::newRow("leading dots only") << "..a.b." << "__a.b.";
    QTest::newRow("control characters") << QString("a\tb\nc") + QChar(0x7F) << "a_b_c_";
    QTest::newRow("non-Latin kept") << QString::fromUtf8("\xE5\xA4\xA7\xE9\x97\xA8") << QString::fromUtf8("\xE5\xA4\xA7\xE9\x97\xA8");
    QTest::newRow("empty") << "" << "";
}

void TestLiveFileNames::sanitize()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(SanitizeFileNamePart(text), expected);
}

// Names take the form: two-digit vendor, sanitised device name, channel + 1, date and time, then
// an extension. Type 1 gives .avi for vendor 3 but .h264 for vendors 4 and 9.
void TestLiveFileNames::recordFileName_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("raw stream") << 3 << "Gate" << 0 << 0 << "03_Gate_1_20240105_093007.h264";
    QTest::newRow("avi") << 3 << "Gate" << 0 << 1 << "03_Gate_1_20240105_093007.avi";
    QTest::newRow("avi not for vendor 4") << 4 << "Gate" << 2 << 1 << "04_Gate_3_20240105_093007.h264";
    QTest::newRow("avi not for vendor 9") << 9 << "Gate" << 2 << 1 << "09_Gate_3_20240105_093007.h264";
    QTest::newRow("two-digit vendor") << 11 << "Yard" << 15 << 0 << "11_Yard_16_20240105_093007.h264";
    // "../Gate:1/" sanitises to "___Gate_1_". With "00_" in front and "_1_" after it, that gives
    // "00____Gate_1__1_…".
    QTest::newRow("hostile name") << 0 << "../Gate:1/" << 0 << 0 << "00____Gate_1__1_20240105_093007.h264";
}

void TestLiveFileNames::recordFileName()
{
    QFETCH(int, vendor);
    QFETCH(QString, device);
    QFETCH(int, channel);
    QFETCH(int, type);
    QFETCH(QString, expected);
    // A fixed time keeps the names stable: 2024-01-05 09:30:07 is written as 20240105_093007.
    const QDateTime when(QDate(2024, 1, 5), QTime(9, 30, 7));
    QCOMPARE(MakeRecordFileName(vendor, device, channel, type, when), expected);
}

// Names take the form "[label][name_channel+1]" plus the date and time. format 0 gives .jpg and 1
// gives .bmp. An empty device name falls back to the sanitised address, so "fe80::1" becomes
// "fe80__1". Source 14 is RealCapture, 1 and 11 are Alarm input, 12 is Motion detection, 15 is
// Video loss and 16 is Video tampering. The unknown 99 falls back to Alarm input. The "%1%2" in
// the name must survive unchanged.
void TestLiveFileNames::captureFileName_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("user snapshot") << "Gate" << "10.0.0.1" << 0 << 14 << 0
                                   << "[RealCapture][Gate_1]20240105_093007.jpg";
    QTest::newRow("bitmap") << "Gate" << "10.0.0.1" << 3 << 14 << 1 << "[RealCapture][Gate_4]20240105_093007.bmp";
    QTest::newRow("no name: address") << "" << "10.0.0.1" << 0 << 14 << 0
                                      << "[RealCapture][10.0.0.1_1]20240105_093007.jpg";
    QTest::newRow("IPv6 address") << "" << "fe80::1" << 0 << 14 << 0
                                   << "[RealCapture][fe80__1_1]20240105_093007.jpg";
    QTest::newRow("alarm input") << "Gate" << "" << 0 << 1 << 0 << "[Alarm input][Gate_1]20240105_093007.jpg";
    QTest::newRow("alarm input, flagged code") << "Gate" << "" << 0 << 11 << 0
                                               << "[Alarm input][Gate_1]20240105_093007.jpg";
    QTest::newRow("motion") << "Gate" << "" << 1 << 12 << 0 << "[Motion detection][Gate_2]20240105_093007.jpg";
    QTest::newRow("tamper") << "Gate" << "" << 0 << 16 << 1 << "[Video tampering][Gate_1]20240105_093007.bmp";
    QTest::newRow("video loss") << "Gate" << "" << 0 << 15 << 0 << "[Video loss][Gate_1]20240105_093007.jpg";
    QTest::newRow("unknown code") << "Gate" << "" << 0 << 99 << 0 << "[Alarm input][Gate_1]20240105_093007.jpg";
    QTest::newRow("percent in the name") << "Cam%1%2" << "" << 0 << 14 << 0
                                         << "[RealCapture][Cam%1%2_1]20240105_093007.jpg";
    QTest::newRow("hostile name") << "../../x" << "" << 0 << 14 << 0
                                  << "[RealCapture][___.._x_1]20240105_093007.jpg";
}

void TestLiveFileNames::captureFileName()
{
    QFETCH(QString, device);
    QFETCH(QString, address);
    QFETCH(int, channel);
    QFETCH(int, source);
    QFETCH(int, format);
    QFETCH(QString, expected);
    const QDateTime when(QDate(2024, 1, 5), QTime(9, 30, 7));
    const QString name = MakeCaptureFileName(device, address, channel, source, format, when);
    QCOMPARE(name, expected);
    // Whatever label the catalogue supplies, the name must stay inside its folder.
    QVERIFY(!name.contains(QLatin1Char('/')));
}

// A manual clock pins LiveNow to the given milliseconds. Passing nullptr returns to the system
// clock, which is checked to within 5 seconds.
void TestLiveFileNames::clock()
{
    const QDateTime fixed(QDate(2030, 6, 1), QTime(12, 0, 0));
    SetLiveClock(std::make_shared<CManualClock>(fixed.toMSecsSinceEpoch()));
    QCOMPARE(LiveNow(), fixed);
    SetLiveClock(nullptr);
    QVERIFY(qAbs(LiveNow().secsTo(QDateTime::currentDateTime())) < 5);
}

QTEST_MAIN(TestLiveFileNames)
#include "tst_livefilenames.moc"
