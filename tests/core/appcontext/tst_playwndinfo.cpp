/*
 * Tests CPlayWndInfo, the per-window play record. It covers the defaults, what Reset clears and
 * what it keeps, and the time bar that SaveFrame allocates once and Reset frees. It also checks
 * the device-name look-up through the CDataCenter singleton, which fields CopyPlayState carries
 * over, the stream comparisons, and the positional accessors of PROCESS_MSG.
 */
#include "core/appcontext/PlayWndInfo.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"

#include <QWidget>
#include <QtTest>

#include <cstring>
#include <vector>

class TestPlayWndInfo : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this after every test function and every data row, so devices stored by one
    // deviceName row never reach the next.
    void cleanup() { CDataCenter::ReleaseInstance(); }

    void freshRecord();
    void timeBar();
    void deviceName_data();
    void deviceName();
    void copyPlayState();
    void streamComparisons_data();
    void streamComparisons();
    void commandMessage();
};

void TestPlayWndInfo::freshRecord()
{
    CPlayWndInfo w(12);
    QCOMPARE(w.nwndNo, 12);
    QCOMPARE(w.nState, 0);
    // A fresh record has speed 1024 and function mode -1, the same values Reset restores below.
    QCOMPARE(w.nSpeed, 1024);
    QCOMPARE(w.nFunction, -1);
    QVERIFY(!w.pTimeBar);
    QVERIFY(!w.pSurface);
    QVERIFY(!w.pPartner);
    QVERIFY(w.strTitle.isEmpty());
    w.Reset(); // frees nothing
    QVERIFY(!w.pTimeBar);

    // Reset keeps the surface, handle, window number and bByTime.
    QWidget surface;
    // The handle is wider than 32 bits, so hWnd must keep its full width through Reset.
    w.SetOwner(&surface, 0xABCDEF0123ull);
    w.bByTime = 1;
    w.nState = 2;
    w.nDeviceId = 4;
    w.nSpeed = 2048;
    w.nFunction = 2;
    w.bSound = true;
    w.strTitle = "cam";
    w.Reset();
    QCOMPARE(w.pSurface, &surface);
    QCOMPARE(w.hWnd, quintptr(0xABCDEF0123ull));
    QCOMPARE(w.nwndNo, 12);
    QCOMPARE(w.bByTime, 1);
    QCOMPARE(w.nState, 0);
    QCOMPARE(w.nDeviceId, 0);
    QCOMPARE(w.nSpeed, 1024);
    QCOMPARE(w.nFunction, -1);
    QVERIFY(!w.bSound);
    QVERIFY(w.strTitle.isEmpty());
}

void TestPlayWndInfo::timeBar()
{
    CPlayWndInfo w(0);
    std::vector<std::uint32_t> grey(CPlayWndInfo::TIME_BAR_PIXELS, 0x808080u);
    w.SaveFrame(grey.data());
    std::uint32_t *first = w.pTimeBar;
    QVERIFY(first);
    // Index 86399 is read, so the bar holds at least 86400 pixels. SaveFrame copies the caller's
    // frame into the record's own buffer.
    QCOMPARE(first[86399], 0x808080u);

    std::vector<std::uint32_t> red(CPlayWndInfo::TIME_BAR_PIXELS, 0xFF0000u);
    w.SaveFrame(red.data());
    QCOMPARE(w.pTimeBar, first); // allocated once, overwritten
    QCOMPARE(w.pTimeBar[0], 0xFF0000u);
    QCOMPARE(w.pTimeBar[86399], 0xFF0000u);

    // Reset frees the bar and nulls the pointer, and the next SaveFrame allocates a new one.
    w.Reset();
    QVERIFY(!w.pTimeBar);
    w.SaveFrame(grey.data());
    QVERIFY(w.pTimeBar);
    QCOMPARE(w.pTimeBar[100], 0x808080u);
    // The destructor frees the last bar.
}

void TestPlayWndInfo::deviceName_data()
{
    QTest::addColumn<int>("deviceId");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");
    // The name mixes commas, a semicolon and a non-ASCII character to show the text comes back
    // unchanged.
    QTest::newRow("named") << 1 << true << QString::fromUtf8("Hall, east; 東");
    QTest::newRow("unnamed gives the address") << 2 << true << "10.0.0.2";
    QTest::newRow("unknown leaves the text") << 3 << false << "unchanged";
}

void TestPlayWndInfo::deviceName()
{
    QFETCH(int, deviceId);
    QFETCH(bool, found);
    QFETCH(QString, expected);
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_INFO named;
    named.nID = 1;
    CopyFixedText(named.szDevName, QString::fromUtf8("Hall, east; 東"));
    CopyFixedText(named.szAddress, "10.0.0.1");
    QVERIFY(dc->StoreDevice(named));
    DEVICE_INFO unnamed;
    unnamed.nID = 2;
    CopyFixedText(unnamed.szAddress, "10.0.0.2");
    QVERIFY(dc->StoreDevice(unnamed));

    CPlayWndInfo w(0);
    w.nDeviceId = deviceId;
    QString name = "unchanged";
    // GetDeviceName returns false for an unknown id and leaves the caller's text alone. A device
    // with an empty name yields its address instead.
    QCOMPARE(w.GetDeviceName(name), found);
    QCOMPARE(name, expected);
    // A hold the look-up kept would keep the record past the data center's
    // release in cleanup(): the sanitizer build reports it as a leak.
}

void TestPlayWndInfo::copyPlayState()
{
    CPlayWndInfo src(3);
    CPlayWndInfo dst(4);
    QWidget surface;
    src.SetOwner(&surface, 77);
    src.nPlayStatus = 2;
    src.nState = 1;
    src.nOpenPurpose = 3;
    src.nStreamType = 2;
    src.bByTime = 1;
    src.bReconnect = true;
    src.nDeviceId = 9;
    src.nChannel = 5;
    src.nSpeed = 512;
    src.nTaskId = 31;
    src.tLastProgress = 1000;
    src.bTimePlayback = true;
    src.bRecording = true;
    src.bSound = true;
    src.bAnalog = true;
    src.bAudioOpened = true;
    src.nFunction = 2;
    src.bWaitStart = true;
    // A narrowing copy of tStart would show up here.
    src.tStart = 4000000000LL; // beyond 32 bits
    src.nStayTime = 20;
    src.pPartner = &dst;
    src.bSecondary = true;
    src.strTitle = "title";
    std::vector<std::uint32_t> bar(CPlayWndInfo::TIME_BAR_PIXELS, 1);
    src.SaveFrame(bar.data());

    // dst keeps its own window number, 4, while the stream and play fields come from src.
    dst.CopyPlayState(src);
    QCOMPARE(dst.nPlayStatus, 2);
    QCOMPARE(dst.nState, 1);
    QCOMPARE(dst.nOpenPurpose, 3);
    QCOMPARE(dst.nStreamType, 2);
    QVERIFY(dst.bReconnect);
    QCOMPARE(dst.nDeviceId, 9);
    QCOMPARE(dst.nChannel, 5);
    QCOMPARE(dst.nSpeed, 512);
    QCOMPARE(dst.nTaskId, 31);
    QVERIFY(dst.bTimePlayback);
    QVERIFY(dst.bRecording);
    QVERIFY(dst.bAnalog);
    QVERIFY(dst.bAudioOpened);
    QCOMPARE(dst.tStart, 4000000000LL);
    QCOMPARE(dst.nStayTime, 20);
    QCOMPARE(dst.strTitle, QString("title"));
    // Not copied: sound, function mode, pair, time bar, owner, number, and the
    // fields the playback dialog keeps per window.
    QVERIFY(!dst.bSound);
    QCOMPARE(dst.nFunction, -1);
    QVERIFY(!dst.pPartner);
    QVERIFY(!dst.bSecondary);
    QVERIFY(!dst.pTimeBar);
    QVERIFY(!dst.pSurface);
    QCOMPARE(dst.hWnd, quintptr(0));
    QCOMPARE(dst.nwndNo, 4);
    QCOMPARE(dst.bByTime, 0);
    QCOMPARE(dst.tLastProgress, 0LL);
    QVERIFY(!dst.bWaitStart);
}

void TestPlayWndInfo::streamComparisons_data()
{
    QTest::addColumn<int>("stream");
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("sameStream");
    QTest::addColumn<bool>("showing");
    QTest::newRow("same") << 1 << 7 << 2 << true << true;
    QTest::newRow("other stream type") << 2 << 7 << 2 << false << true;
    QTest::newRow("other device") << 1 << 8 << 2 << false << false;
    QTest::newRow("other channel") << 1 << 7 << 3 << false << false;
}

void TestPlayWndInfo::streamComparisons()
{
    QFETCH(int, stream);
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(bool, sameStream);
    QFETCH(bool, showing);
    CPlayWndInfo a(0);
    a.nStreamType = 1;
    a.nDeviceId = 7;
    a.nChannel = 2;
    CPlayWndInfo b(1);
    b.nStreamType = stream;
    b.nDeviceId = device;
    b.nChannel = channel;
    // IsSameStream needs stream type, device and channel all equal. IsShowing compares only device
    // and channel, so a different stream type still counts as showing.
    QCOMPARE(a.IsSameStream(b), sameStream);
    QCOMPARE(a.IsShowing(device, channel), showing);

    CPlayWndInfo empty(2);
    // A fresh record holds device 0 and channel 0, so it matches that pair.
    QVERIFY(empty.IsShowing(0, 0)); // callers test nState first
}

void TestPlayWndInfo::commandMessage()
{
    PROCESS_MSG msg;
    const PROCESS_MSG zero{};
    // Default construction zero-fills every byte, padding included, as the memcmp over the full
    // size shows.
    QCOMPARE(std::memcmp(&msg, &zero, sizeof msg), 0);

    // Addresses and window handles travel whole.
    QWidget widget;
    msg.nParam5 = reinterpret_cast<std::intptr_t>(&widget);
    msg.nParam6 = static_cast<std::intptr_t>(0x7FFF12345678LL);
    PROCESS_MSG copy = msg;
    QCOMPARE(reinterpret_cast<QWidget *>(copy.nParam5), &widget);
    QCOMPARE(copy.nParam6, static_cast<std::intptr_t>(0x7FFF12345678LL));

    // Positional parameters: 0 is the channel and 6 the device id.
    PROCESS_MSG p;
    // Index 0 maps to nChannel, 1 to nParam2, 4 to nParam5, 5 to nParam6, 6 to nDeviceId and 9 to
    // nParam10. Since the read at index 10 gives 0 and not 110, the loop stops at 10 parameters.
    // Reads past the end give 0, and writes at -1 are ignored.
    for (int i = 0; i < PROCESS_MSG_PARAM_COUNT; ++i)
        SetProcessMsgParam(p, i, 100 + i);
    QCOMPARE(p.nChannel, 100);
    QCOMPARE(p.nParam2, 101);
    QCOMPARE(p.nParam5, std::intptr_t(104));
    QCOMPARE(p.nParam6, std::intptr_t(105));
    QCOMPARE(p.nDeviceId, 106);
    QCOMPARE(p.nParam10, 109);
    for (int i = 0; i < PROCESS_MSG_PARAM_COUNT; ++i)
        QCOMPARE(ProcessMsgParam(p, i), std::intptr_t(100 + i));
    QCOMPARE(ProcessMsgParam(p, 10), std::intptr_t(0));
    SetProcessMsgParam(p, -1, 5); // ignored
    QCOMPARE(p.nChannel, 100);

    // Pins the numeric values of these commands, so a reordered enum fails here.
    QCOMPARE(int(CMD_DEVICE_LOGGED_IN), 8);
    QCOMPARE(int(CMD_GET_SCREEN_DIVISION), 270);
    QCOMPARE(int(CMD_LAST_UI_NOTIFICATION), 15);
}

QTEST_MAIN(TestPlayWndInfo)
#include "tst_playwndinfo.moc"
