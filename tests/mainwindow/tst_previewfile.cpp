/*
 * Tests that a preview layout survives a trip through the file it is saved in. WritePreviewFile
 * saves a PREVIEW_LAYOUT and ReadPreviewFile fills one back, and the tests compare the fields that
 * come back. RestorableWindows then filters the windows that were read, using a callback that
 * gives a device's channel count. Fixture markup goes to a temporary folder through Write, and two
 * tests take their rows from _data tables.
 */
#include "mainwindow/PreviewFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestPreviewFile : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip();
    void restorable_data();
    void restorable();
    void olderClearPassword();
    void badFiles();
    void reloadsAfterSave_data();
    void reloadsAfterSave();
};

namespace {

// Fills every field roundTrip compares, sets complete, and defaults playStatus to 1, which the
// restorable rows treat as a window that is kept.
PREVIEW_WND Wnd(int no, int stream, long device, int channel, int status = 1)
{
    PREVIEW_WND w;
    w.complete = true;
    w.wndNo = no;
    w.streamType = stream;
    w.deviceId = device;
    w.channel = channel;
    w.playStatus = status;
    return w;
}

// Every call overwrites the same preview.xml, so in badFiles each write replaces the last one; a
// failed open is not checked and the path is returned anyway.
QString Write(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("preview.xml"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

} // namespace

void TestPreviewFile::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preview.xml"));
    PREVIEW_LAYOUT layout;
    layout.screenNumber = 4;
    layout.bProj = true;
    layout.projName = QStringLiteral("Night");
    layout.windows.push_back(Wnd(0, 1, 3, 0));
    // The second window sets the optional decoder attributes, including decodeText, whose saved
    // form is checked against the plain text below.
    PREVIEW_WND decoder = Wnd(2, 2, 7, 1);
    decoder.svac = true;
    decoder.roi = true;
    decoder.showType = 2;
    decoder.decodeText = "s3cret";
    layout.windows.push_back(decoder);
    QVERIFY(WritePreviewFile(path, layout));

    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    QVERIFY(!bytes.contains("s3cret"));  // stored enciphered
    // The saved file begins with a declaration that names UTF-8, which reloadsAfterSave relies on
    // when it checks the bytes.
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));

    PREVIEW_LAYOUT back;
    QVERIFY(ReadPreviewFile(path, &back));
    QCOMPARE(back.screenNumber, 4);
    QVERIFY(back.bProj);
    QCOMPARE(back.projName, QStringLiteral("Night"));
    QCOMPARE(int(back.windows.size()), 2);
    QCOMPARE(back.windows[0].wndNo, 0);
    QCOMPARE(back.windows[0].streamType, 1);
    QCOMPARE(back.windows[1].wndNo, 2);
    QCOMPARE(back.windows[1].streamType, 2);
    QCOMPARE(back.windows[1].deviceId, 7L);
    QVERIFY(back.windows[1].svac && back.windows[1].roi);
    QCOMPARE(back.windows[1].showType, 2);
    QCOMPARE(back.windows[1].decodeText, QByteArray("s3cret"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("preview.xml")});
}

void TestPreviewFile::restorable_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("opened"); // "wnd:device:channel:stream" joined by spaces
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><preview><monitor ScreenNumber=\"";
    // Both windows are playing, on devices that exist, with channels under their counts, so both
    // are kept in file order.
    QTest::newRow("two windows") << head + "4\" bProj=\"0\" ProjName=\"\">"
                                           "<Wnd WndNo=\"0\" RealPlayType=\"1\" DevID=\"1\" ChannelNo=\"0\" PlayStatus=\"1\"/>"
                                           "<Wnd WndNo=\"3\" RealPlayType=\"2\" DevID=\"2\" ChannelNo=\"1\" PlayStatus=\"1\"/>"
                                           "</monitor></preview>"
                                 << "0:1:0:1 3:2:1:2";
    // Six windows on four screens: WndNo 4 and 5 are not below ScreenNumber and are dropped.
    QByteArray six = head + "4\">";
    for (int i = 0; i < 6; ++i)
        six += QByteArray("<Wnd WndNo=\"") + QByteArray::number(i)
               + "\" RealPlayType=\"1\" DevID=\"1\" ChannelNo=\"0\" PlayStatus=\"1\"/>";
    QTest::newRow("four of six") << six + "</monitor></preview>" << "0:1:0:1 1:1:0:1 2:1:0:1 3:1:0:1";
    // From the top: status 0, WndNo 64 and -1 outside 0..15, stream type 3, channel 4 on a
    // four-channel device, device 9 gone, and no RealPlayType are all dropped; only WndNo 6 is
    // kept, because device 3 reports 0 channels, so channel 9 is not checked.
    QTest::newRow("skipped") << head + "16\">"
                                       "<Wnd WndNo=\"0\" RealPlayType=\"1\" DevID=\"1\" ChannelNo=\"0\" PlayStatus=\"0\"/>"
                                       "<Wnd WndNo=\"64\" RealPlayType=\"1\" DevID=\"1\" ChannelNo=\"0\" PlayStatus=\"1\"/>"
                                       "<Wnd WndNo=\"-1\" RealPlayType=\"1\" DevID=\"1\" ChannelNo=\"0\" PlayStatus=\"1\"/>"
                                       "<Wnd WndNo=\"2\" RealPlayType=\"3\" DevID=\"1\" ChannelNo=\"0\" PlayStatus=\"1\"/>"
                                       "<Wnd WndNo=\"3\" RealPlayType=\"1\" DevID=\"1\" ChannelNo=\"4\" PlayStatus=\"1\"/>"
                                       "<Wnd WndNo=\"4\" RealPlayType=\"1\" DevID=\"9\" ChannelNo=\"0\" PlayStatus=\"1\"/>"
                                       "<Wnd WndNo=\"5\" DevID=\"1\" ChannelNo=\"0\" PlayStatus=\"1\"/>"
                                       "<Wnd WndNo=\"6\" RealPlayType=\"1\" DevID=\"3\" ChannelNo=\"9\" PlayStatus=\"1\"/>"
                                       "</monitor></preview>"
                             << "6:3:9:1";
    // A screen count of 0 or 65 still reads successfully but keeps no window.
    QTest::newRow("screens 0") << head + "0\"><Wnd WndNo=\"0\" RealPlayType=\"1\" DevID=\"1\" ChannelNo=\"0\" PlayStatus=\"1\"/>"
                                         "</monitor></preview>"
                               << "";
    QTest::newRow("screens 65") << head + "65\"><Wnd WndNo=\"0\" RealPlayType=\"1\" DevID=\"1\" ChannelNo=\"0\" PlayStatus=\"1\"/>"
                                          "</monitor></preview>"
                                << "";
}

void TestPreviewFile::restorable()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    PREVIEW_LAYOUT layout;
    // RestorableWindows only ever sees the layout that ReadPreviewFile returns, so these rows test
    // both steps together.
    QVERIFY(ReadPreviewFile(Write(dir, xml), &layout));
    // Device 1 has four channels, 2 has two, 3 has not told yet, others are gone.
    const auto windows = RestorableWindows(layout, [](long id) { return id == 1 ? 4 : id == 2 ? 2 : id == 3 ? 0 : -1; });
    QStringList got;
    // Each kept window is written as wnd:device:channel:stream in the order returned, so a change
    // in order also fails the comparison.
    for (const PREVIEW_WND &w : windows)
        got << QStringLiteral("%1:%2:%3:%4").arg(w.wndNo).arg(w.deviceId).arg(w.channel).arg(w.streamType);
    QCOMPARE(got.join(QLatin1Char(' ')), opened);
}

// An older file holds DECPW in clear text with no UTF-8 declaration; reading it gives decodeText
// unchanged, and supportSVAC="1" gives svac.
void TestPreviewFile::olderClearPassword()
{
    QTemporaryDir dir;
    PREVIEW_LAYOUT layout;
    QVERIFY(ReadPreviewFile(Write(dir, "<?xml version=\"1.0\"?><preview><monitor ScreenNumber=\"1\">"
                                       "<Wnd WndNo=\"0\" RealPlayType=\"1\" DevID=\"1\" ChannelNo=\"0\" PlayStatus=\"1\""
                                       " supportSVAC=\"1\" ROI=\"0\" ShowType=\"1\" DECPW=\"old\"/></monitor></preview>"),
                            &layout));
    QCOMPARE(layout.windows.at(0).decodeText, QByteArray("old"));
    QVERIFY(layout.windows.at(0).svac);
}

// A missing file, cut-off markup, a root with no monitor element, and a monitor with no
// ScreenNumber all make the read fail.
void TestPreviewFile::badFiles()
{
    QTemporaryDir dir;
    PREVIEW_LAYOUT layout;
    QVERIFY(!ReadPreviewFile(dir.filePath(QStringLiteral("missing.xml")), &layout));
    QVERIFY(!ReadPreviewFile(Write(dir, "<preview><monitor"), &layout));
    QVERIFY(!ReadPreviewFile(Write(dir, "<preview><other ScreenNumber=\"4\"/></preview>"), &layout));
    QVERIFY(!ReadPreviewFile(Write(dir, "<preview><monitor/></preview>"), &layout));
    // Failed reads add no windows to the layout they were given.
    QVERIFY(layout.windows.empty());
}

void TestPreviewFile::reloadsAfterSave_data()
{
    QTest::addColumn<QByteArray>("inside"); // markup inside <monitor>
    QTest::addColumn<QString>("name");      // plan name as the file holds it
    QTest::addColumn<QString>("expected");  // plan name read back

    // The plan names hit the cut just after 254 one-byte letters: two 2-byte é (258 bytes) come
    // back with one, at 256 bytes; a 3-byte character plus "!" keeps the character, at 257 bytes;
    // a 4-byte character would end at 258 and is dropped whole, so no partial sequence is left.
    const QString a254(254, QLatin1Char('a'));
    const QString four = QString::fromUtf8("\xF0\x9F\x98\x80");
    // A second declaration, or a processing instruction and a comment inside monitor, must not
    // stop the attributes and the window after them from being read.
    QTest::newRow("nested declaration") << QByteArray("<?xml version=\"1.0\"?>") << "Night" << "Night";
    QTest::newRow("instruction and comment") << QByteArray("<?pi x?><!-- c -->") << "Night" << "Night";
    QTest::newRow("2-byte character at the cut")
        << QByteArray() << a254 + QString::fromUtf8("\xC3\xA9\xC3\xA9") << a254 + QString::fromUtf8("\xC3\xA9");
    QTest::newRow("3-byte character at the cut")
        << QByteArray() << a254 + QString::fromUtf8("\xE2\x82\xAC!") << a254 + QString::fromUtf8("\xE2\x82\xAC");
    QTest::newRow("4-byte character at the cut") << QByteArray() << a254 + four << a254;
}

// Reads the fixture, checks the cut name, saves it over the same path and reads it again, so a cut
// that split a character would show up either in the saved bytes or in the second read.
void TestPreviewFile::reloadsAfterSave()
{
    QFETCH(QByteArray, inside);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><preview><monitor ScreenNumber=\"4\" bProj=\"1\" ProjName=\"";
    xml += name.toUtf8() + "\">" + inside
           + "<Wnd WndNo=\"1\" RealPlayType=\"1\" DevID=\"2\" ChannelNo=\"0\" PlayStatus=\"1\"/></monitor></preview>";
    const QString path = Write(dir, xml);
    PREVIEW_LAYOUT layout;
    QVERIFY(ReadPreviewFile(path, &layout));
    QCOMPARE(layout.projName, expected);
    QVERIFY(WritePreviewFile(path, layout));

    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray saved = raw.readAll();
    // Decoding puts replacement characters in place of invalid sequences, so the bytes only come
    // back equal if the whole file is valid UTF-8.
    QCOMPARE(QString::fromUtf8(saved).toUtf8(), saved); // valid UTF-8 throughout
    PREVIEW_LAYOUT back;
    QVERIFY(ReadPreviewFile(path, &back));
    QCOMPARE(back.projName, expected);
    QCOMPARE(int(back.windows.size()), 1);
    QCOMPARE(back.windows[0].deviceId, 2L);
}

// The test needs no GUI application object, only the event loop that QTEST_GUILESS_MAIN provides.
QTEST_GUILESS_MAIN(TestPreviewFile)
#include "tst_previewfile.moc"
