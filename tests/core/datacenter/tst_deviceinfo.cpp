/*
 * These tests check the shared device record and its helpers in isolation. AddRef and Release are
 * checked by the counts they return, both on one thread and under heavy concurrent use, while the
 * sanitizer build catches a double free or a leak. The assign and clear helpers are checked field
 * by field. The key makers and their match predicates are driven by a data table of login types
 * and stored values. The remaining slots check that group records copy their child list and that
 * device type keys are right.
 */
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

class TestDeviceInfo : public QObject
{
    Q_OBJECT
private slots:
    void releaseFreesBelowOne();
    void assignCopiesEveryFieldButTheCount();
    void clearZeroesEverything();
    void addRefReleaseFromManyThreads();
    void lastOfConcurrentReleasesFreesOnce();
    void serialAndCloudIdPredicates_data();
    void serialAndCloudIdPredicates();
    void searchAddressPredicate();
    void orgInfoCopyOwnsItsVector();
    void deviceTypeKeys();
};

// Clear sets the count to 0, and each AddRef returns the new count. Release also returns the new
// count and frees the record once the count drops below 1. Here the counts go 1, 2, back to 1,
// then 0, which frees the record. A release on null returns 0.
void TestDeviceInfo::releaseFreesBelowOne()
{
    auto *d = new DEVICE_INFO;
    DeviceInfoClear(d);
    QCOMPARE(DeviceInfoAddRef(d), 1);
    QCOMPARE(DeviceInfoAddRef(d), 2);
    QCOMPARE(DeviceInfoRelease(d), 1);
    QCOMPARE(d->nRefCount.loadAcquire(), 1);
    // Brings it below 1: freed (the sanitizer build reports a leak otherwise).
    QCOMPARE(DeviceInfoRelease(d), 0);

    // A record that was never shared is freed by its first release.
    QVERIFY(DeviceInfoRelease(new DEVICE_INFO) <= 0);
    QCOMPARE(DeviceInfoRelease(nullptr), 0);
}

void TestDeviceInfo::assignCopiesEveryFieldButTheCount()
{
    // Every field gets a distinct value, and the source count is 9 while the destination count is
    // 3. This way a copied count would show up as 9 in dst.
    DEVICE_INFO src;
    int marker = 0;
    src.nID = 7;
    CopyFixedText(src.szDevName, "lobby");
    CopyFixedText(src.szAddress, "192.168.1.20");
    CopyFixedText(src.szUserName, "admin");
    CopyFixedText(src.szPassword, "p@ss");
    CopyFixedText(src.szMac, "SN0001");
    src.nTotalChannel = 16;
    src.nAlarmInChannel = 4;
    src.nAlarmOutChannel = 2;
    src.nAnalogChannel = 8;
    src.nDigitChannel = 8;
    src.nTalkChannel = 1;
    src.lLoginHandle = 101;
    src.lConfigHandle = 102;
    src.nPort = 37777;
    src.nOrgID = 3;
    // pTreeItem is compared as an address, so it must be copied as the same pointer.
    src.pTreeItem = &marker;
    src.nDevType = DEVICE_TYPE_NVR;
    src.nDevFac = 5;
    src.nLoginType = LOGIN_TYPE_P2P_V1;
    src.byCapFlag = 0xA5;
    src.byConfigLogin = 1;
    src.nRefCount.storeRelaxed(9);

    DEVICE_INFO dst;
    dst.nRefCount.storeRelaxed(3);
    DeviceInfoAssign(&dst, src);
    QCOMPARE(dst.nRefCount.loadAcquire(), 3);
    QCOMPARE(dst.nID, 7);
    QCOMPARE(QByteArray(dst.szDevName), QByteArray("lobby"));
    QCOMPARE(QByteArray(dst.szAddress), QByteArray("192.168.1.20"));
    QCOMPARE(QByteArray(dst.szUserName), QByteArray("admin"));
    QCOMPARE(QByteArray(dst.szPassword), QByteArray("p@ss"));
    QCOMPARE(QByteArray(dst.szMac), QByteArray("SN0001"));
    QCOMPARE(dst.nTotalChannel, 16);
    QCOMPARE(dst.nAlarmInChannel, 4);
    QCOMPARE(dst.nAlarmOutChannel, 2);
    QCOMPARE(dst.nAnalogChannel, 8);
    QCOMPARE(dst.nDigitChannel, 8);
    QCOMPARE(dst.nTalkChannel, 1);
    QCOMPARE(dst.lLoginHandle, 101);
    QCOMPARE(dst.lConfigHandle, 102);
    QCOMPARE(dst.nPort, 37777);
    QCOMPARE(dst.nOrgID, 3);
    QCOMPARE(dst.pTreeItem, static_cast<void *>(&marker));
    QCOMPARE(dst.nDevType, int(DEVICE_TYPE_NVR));
    QCOMPARE(dst.nDevFac, 5);
    QCOMPARE(dst.nLoginType, int(LOGIN_TYPE_P2P_V1));
    QCOMPARE(dst.byCapFlag, static_cast<unsigned char>(0xA5));
    QCOMPARE(dst.byConfigLogin, static_cast<unsigned char>(1));
}

void TestDeviceInfo::clearZeroesEverything()
{
    DEVICE_INFO d;
    // Every byte of the address field is filled first, so any byte that Clear misses would still
    // read 'x'.
    std::memset(d.szAddress, 'x', sizeof d.szAddress);
    d.nID = 4;
    d.nPort = 80;
    d.pTreeItem = &d;
    // Clear resets the count along with the other fields.
    d.nRefCount.storeRelaxed(5);
    DeviceInfoClear(&d);
    QCOMPARE(d.nRefCount.loadAcquire(), 0);
    QCOMPARE(d.nID, 0);
    QCOMPARE(d.nPort, 0);
    QVERIFY(d.pTreeItem == nullptr);
    QVERIFY(std::all_of(std::begin(d.szAddress), std::end(d.szAddress), [](char c) { return c == 0; }));
}

void TestDeviceInfo::addRefReleaseFromManyThreads()
{
    auto *d = new DEVICE_INFO;
    // This holder's count keeps the total at 1 or more throughout, so none of the 8 × 20000
    // add/release pairs can free the record. At the end the count must be exactly 1, and the last
    // release frees it.
    DeviceInfoAddRef(d); // the holder's count
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([d] {
            for (int i = 0; i < kRounds; ++i) {
                DeviceInfoAddRef(d);
                DeviceInfoRelease(d);
            }
        });
    }
    for (auto &t : threads)
        t.join();
    QCOMPARE(d->nRefCount.loadAcquire(), 1);
    QCOMPARE(DeviceInfoRelease(d), 0);
}

void TestDeviceInfo::lastOfConcurrentReleasesFreesOnce()
{
    // Every thread holds one count and releases it at the same moment: exactly
    // one release sees the count drop below 1 (and frees the record).
    constexpr int kThreads = 8;
    // 200 rounds make it likely that, in at least some rounds, the releases really overlap.
    for (int round = 0; round < 200; ++round) {
        auto *d = new DEVICE_INFO;
        // The 8 counts are the only ones, so together the releases take the count from 8 down to
        // 0.
        for (int t = 0; t < kThreads; ++t)
            DeviceInfoAddRef(d);
        std::atomic<int> ready{0};
        std::atomic<int> freed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                ready.fetch_add(1);
                // A spin barrier: no thread releases until all 8 have started, so the releases
                // begin together.
                while (ready.load() < kThreads) {
                }
                // A result below 1 marks the call that freed the record. freed must end at 1, so
                // the record is freed by exactly one call and never twice.
                if (DeviceInfoRelease(d) < 1)
                    freed.fetch_add(1);
            });
        }
        for (auto &t : threads)
            t.join();
        QCOMPARE(freed.load(), 1);
    }
}

void TestDeviceInfo::serialAndCloudIdPredicates_data()
{
    QTest::addColumn<int>("loginType");
    QTest::addColumn<QByteArray>("stored");   // szMac for the serial, szAddress for the cloud id
    QTest::addColumn<QByteArray>("wanted");
    QTest::addColumn<bool>("serialMatch");
    QTest::addColumn<bool>("cloudMatch");

    // The string is 39 characters long, longer than 32, so the rows below show that the match
    // covers bytes beyond 32.
    const QByteArray serial39 = QByteArray("SERIAL-0123456789-0123456789-0123456789").left(39);
    // This is 101 bytes: 100 'c' then '1'. The other row ends in '2', so the two differ only in
    // their last byte.
    const QByteArray cloud100 = QByteArray(100, 'c') + "1";
    // Only LOGIN_TYPE_SERIAL rows match serials, and only LOGIN_TYPE_P2P_V1 rows match cloud ids.
    // Both matches are case-sensitive and need the whole value: a prefix does not match.
    QTest::newRow("serial, type 2") << int(LOGIN_TYPE_SERIAL) << QByteArray("AB12CD") << QByteArray("AB12CD") << true << false;
    QTest::newRow("serial differs in case") << int(LOGIN_TYPE_SERIAL) << QByteArray("AB12CD") << QByteArray("ab12cd") << false << false;
    QTest::newRow("serial on type 0") << int(LOGIN_TYPE_IP) << QByteArray("AB12CD") << QByteArray("AB12CD") << false << false;
    QTest::newRow("serial prefix only") << int(LOGIN_TYPE_SERIAL) << QByteArray("AB12CD") << QByteArray("AB12") << false << false;
    QTest::newRow("long serial found whole") << int(LOGIN_TYPE_SERIAL) << serial39 << serial39 << true << false;
    // The wanted key keeps the first 35 characters and ends in "XXXX", so it has the stored length
    // of 39 but differs from position 35 on.
    QTest::newRow("long serial differing after 32")
        << int(LOGIN_TYPE_SERIAL) << serial39 << QByteArray(serial39.left(35) + "XXXX") << false << false;
    // The wanted key is 40 characters, one more than the stored serial, and must not match.
    QTest::newRow("key longer than the field") << int(LOGIN_TYPE_SERIAL) << serial39 << QByteArray(serial39 + "9") << false << false;
    QTest::newRow("cloud id, type 3") << int(LOGIN_TYPE_P2P_V1) << QByteArray("CLOUD77") << QByteArray("CLOUD77") << false << true;
    QTest::newRow("cloud id, type 4") << int(LOGIN_TYPE_CLOUD) << QByteArray("CLOUD77") << QByteArray("CLOUD77") << false << false;
    QTest::newRow("cloud id, type 5") << int(LOGIN_TYPE_P2P_V3) << QByteArray("CLOUD77") << QByteArray("CLOUD77") << false << false;
    QTest::newRow("long cloud id found whole") << int(LOGIN_TYPE_P2P_V1) << cloud100 << cloud100 << false << true;
    QTest::newRow("long cloud id differing at the end")
        << int(LOGIN_TYPE_P2P_V1) << cloud100 << QByteArray(QByteArray(100, 'c') + "2") << false << false;
}

void TestDeviceInfo::serialAndCloudIdPredicates()
{
    QFETCH(int, loginType);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, wanted);
    QFETCH(bool, serialMatch);
    QFETCH(bool, cloudMatch);

    // Each device stores the value in the field its predicate reads: szMac for the serial,
    // szAddress for the cloud id.
    DEVICE_INFO serialDevice;
    serialDevice.nLoginType = loginType;
    CopyFixedText(serialDevice.szMac, stored.constData());
    DEVICE_INFO cloudDevice;
    cloudDevice.nLoginType = loginType;
    CopyFixedText(cloudDevice.szAddress, stored.constData());

    QCOMPARE(MatchSerialKey(MakeSerialKey(wanted.constData()), &serialDevice), serialMatch);
    QCOMPARE(MatchCloudIdKey(MakeCloudIdKey(wanted.constData()), &cloudDevice), cloudMatch);
    // A null device never matches either key.
    QVERIFY(!MatchSerialKey(MakeSerialKey(wanted.constData()), nullptr));
    QVERIFY(!MatchCloudIdKey(MakeCloudIdKey(wanted.constData()), nullptr));

    // Used the way the data center uses them: a linear search over a container.
    std::vector<DEVICE_INFO *> devices{&cloudDevice, &serialDevice};
    const SearchKey key = MakeSerialKey(wanted.constData());
    const auto it = std::find_if(devices.begin(), devices.end(),
                                 [&key](const DEVICE_INFO *d) { return MatchSerialKey(key, d); });
    // The serial search finds a device exactly when the row expects a serial match.
    QCOMPARE(it != devices.end(), serialMatch);
}

void TestDeviceInfo::searchAddressPredicate()
{
    // A search result's address field of 32 bytes, filled to the last byte
    // without a terminator by the device.
    char address[32];
    // The field is filled to all 32 bytes with no terminator. A 32-byte key matches it, but a
    // 31-byte key does not, so the compare needs the whole field.
    std::memset(address, '1', sizeof address);
    QVERIFY(MatchSearchAddress(MakeAddressKey(QByteArray(32, '1').constData()), address));
    QVERIFY(!MatchSearchAddress(MakeAddressKey(QByteArray(31, '1').constData()), address));

    char ip[32] = "192.168.0.9";
    QVERIFY(MatchSearchAddress(MakeAddressKey("192.168.0.9"), ip));
    QVERIFY(!MatchSearchAddress(MakeAddressKey("192.168.0.90"), ip));
    // A null key matches no address.
    QVERIFY(!MatchSearchAddress(MakeAddressKey(nullptr), ip));
}

void TestDeviceInfo::orgInfoCopyOwnsItsVector()
{
    ORG_INFO a;
    a.nID = 2;
    a.nParentID = 1;
    CopyFixedText(a.szOrgName, "North");
    a.vecChildID = {3, 4, 5};
    // The copy constructor and the assignment each give their own vector. Growing b and
    // overwriting c[0] must leave a at {3, 4, 5}.
    ORG_INFO b(a);
    ORG_INFO c;
    c = a;
    b.vecChildID.push_back(6);
    c.vecChildID[0] = 99;
    QCOMPARE(a.vecChildID, (std::vector<int>{3, 4, 5}));
    QCOMPARE(b.vecChildID, (std::vector<int>{3, 4, 5, 6}));
    QCOMPARE(c.nID, 2);
    QCOMPARE(c.nParentID, 1);
    QCOMPARE(QByteArray(c.szOrgName), QByteArray("North"));
}

void TestDeviceInfo::deviceTypeKeys()
{
    // The five known types map to "Dev." keys. The decoder type is pinned to 4, and type 5 and -1
    // map to null.
    QCOMPARE(QByteArray(DeviceTypeKey(DEVICE_TYPE_DVR)), QByteArray("Dev.DVR"));
    QCOMPARE(QByteArray(DeviceTypeKey(DEVICE_TYPE_IPC)), QByteArray("Dev.IPC"));
    QCOMPARE(QByteArray(DeviceTypeKey(DEVICE_TYPE_IPCX)), QByteArray("Dev.IPCX"));
    QCOMPARE(QByteArray(DeviceTypeKey(DEVICE_TYPE_NVR)), QByteArray("Dev.NVR"));
    QCOMPARE(QByteArray(DeviceTypeKey(DEVICE_TYPE_HVR)), QByteArray("Dev.HVR"));
    QCOMPARE(int(DEVICE_TYPE_DECODER), 4);
    QVERIFY(DeviceTypeKey(5) == nullptr);
    QVERIFY(DeviceTypeKey(-1) == nullptr);
}

QTEST_GUILESS_MAIN(TestDeviceInfo)
#include "tst_deviceinfo.moc"
