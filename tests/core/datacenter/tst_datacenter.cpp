/*
 * Checks CDataCenter, the in-memory store of devices and groups, against a per-test copy of the
 * datacenter/data.xml fixture. init() loads that copy into a fresh singleton the way user data is
 * loaded, and each test then works through lookups, DeviceInfoRef holds, per-thread walks, adds,
 * edits and deletes. Results are checked twice: in memory, through the GetFirst/GetNext walks, and
 * in the file, read back through a separate XMLDeviceInfo. The fixture holds devices 5, 7, 8, 9,
 * 10 and 11 in groups 0 to 3, and its id counter stands at 20, so the first new device or group
 * gets id 20.
 */
#include "core/datacenter/DataCenter.h"
#include "core/datacenter/DeviceFileTestUtil.h"
#include "core/util/FixedText.h"
#include "core/util/PasswordCipher.h"
#include "core/xmlstores/XMLDeviceInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

QString Fixture(const char *name)
{
    // OVX_TEST_DATA_DIR names the folder of test data files.
    return QString(OVX_TEST_DATA_DIR) + "/datacenter/" + name;
}

// Depth first: each child is stored after its own children, and its id is appended to the parent's
// vecChildID, so the caller stores the parent with a complete child list.
void LoadChildren(CDataCenter *dc, XMLDeviceInfo *store, ORG_INFO &group)
{
    std::vector<ORG_INFO> children;
    store->GetChildGroups(group.nID, children, false);
    for (ORG_INFO &child : children) {
        LoadChildren(dc, store, child);
        dc->StoreGroup(child);
        group.vecChildID.push_back(child.nID);
    }
}

// Puts a device file into the data center the way the user's data is loaded.
bool LoadDeviceFile(CDataCenter *dc, const QString &path)
{
    // The data center's own store loads the file, so its later SaveDeviceFile calls write back to
    // this path.
    XMLDeviceInfo *store = dc->GetUserDeviceStore();
    store->SetFullRecord(true);
    // A nonzero result means the file did not load.
    if (store->LoadFile(path.toUtf8().constData()) != 0)
        return false;
    ORG_INFO root;
    // The root is stored only after LoadChildren has filled its vecChildID.
    if (store->GetFirstGroup(root) == 0) {
        LoadChildren(dc, store, root);
        dc->StoreGroup(root);
    }
    DEVICE_INFO d;
    for (int r = store->GetFirstDevice(d); r == 0; r = store->GetNextDevice(d))
        dc->StoreDevice(d);
    int next = 0;
    store->GetGlobalId(next);
    return true;
}

// Ids of the groups that a device file holds, in order.
QList<int> FileGroupIds(const QString &path)
{
    // A separate store, so the result reflects what is on disk, not what the data center holds.
    XMLDeviceInfo store;
    QList<int> ids;
    if (store.LoadFile(path.toUtf8().constData()) != 0)
        return ids;
    ORG_INFO root;
    if (store.GetFirstGroup(root) != 0)
        return ids;
    ids << root.nID;
    std::vector<ORG_INFO> all;
    store.GetChildGroups(root.nID, all, true);
    for (const ORG_INFO &g : all)
        ids << g.nID;
    // Sorted, so the comparison does not depend on the order of groups in the file.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<int> MemoryDeviceIds(CDataCenter *dc)
{
    QList<int> ids;
    // The walk keeps its place per thread; a null DeviceInfoRef ends it.
    for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice())
        ids << d.Id();
    return ids;
}

QList<int> MemoryGroupIds(CDataCenter *dc)
{
    QList<int> ids;
    ORG_INFO g;
    // GetFirstGroup and GetNextGroup return 0 for each group found and -1 at the end.
    for (int r = dc->GetFirstGroup(&g); r == 0; r = dc->GetNextGroup(&g))
        ids << g.nID;
    return ids;
}

DEVICE_INFO MakeDevice(int loginType, const char *address, int port, const char *mac, int group)
{
    DEVICE_INFO d;
    d.nLoginType = loginType;
    CopyFixedText(d.szAddress, address);
    CopyFixedText(d.szMac, mac);
    CopyFixedText(d.szDevName, "New");
    CopyFixedText(d.szUserName, "admin");
    CopyFixedText(d.szPassword, "pw");
    d.nPort = port;
    d.nOrgID = group;
    d.nDevFac = 1;
    return d;
}

// Copy of a held device, released at once.
DEVICE_INFO HeldCopy(CDataCenter *dc, int id)
{
    // The temporary DeviceInfoRef lets go at the end of the statement. An unknown id gives a
    // cleared record with nID 0.
    return dc->GetDevice(id).Copy();
}

} // namespace

class TestDataCenter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lookups_data();
    void lookups();
    void lookupRaisesCountAndSurvivesRemoval();
    void emptyWalk();
    void walksOnTwoThreadsDoNotDisturbEachOther();
    void walkSkipsDeviceRemovedMeanwhile();
    void addDevice_data();
    void addDevice();
    void addDeviceWhenFileRefuses();
    void addDeviceNeverReplacesAHeldDevice();
    void modifyDevice_data();
    void modifyDevice();
    void modifyKeepsIdAndCountAndWritesFile();
    void modifyKeepsWhatTheLogInAndTreeHold_data();
    void modifyKeepsWhatTheLogInAndTreeHold();
    void compareDeviceInfo_data();
    void compareDeviceInfo();
    void deleteNestedGroup();
    void deleteGroupZeroKeepsIt();
    void groupDeviceStatesAndIds();
    void addAndRenameGroups();
    void removeDeviceDropsItsState();
    void saveDeviceWritesCurrentRecord();
    void settingsThroughTheDataCenter();

private:
    // Each test's own folder; deleting it removes the copied data.xml.
    QTemporaryDir *m_tmp = nullptr;
    // The writable copy of the fixture that SaveDeviceFile writes to.
    QString m_file;
    CDataCenter *m_dc = nullptr;
};

void TestDataCenter::init()
{
    // Drops any instance left from before, so each test starts from an empty data center.
    CDataCenter::ReleaseInstance();
    m_tmp = new QTemporaryDir;
    m_file = m_tmp->filePath("data.xml");
    QVERIFY(QFile::copy(Fixture("data.xml"), m_file));
    // QFile::copy keeps the source's permissions, so the copy is made writable for the saves the
    // tests run.
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    m_dc = CDataCenter::GetInstance();
    QVERIFY(LoadDeviceFile(m_dc, m_file));
}

void TestDataCenter::cleanup()
{
    // The data center goes before the folder whose file it loaded.
    CDataCenter::ReleaseInstance();
    m_dc = nullptr;
    delete m_tmp;
    m_tmp = nullptr;
}

void TestDataCenter::lookups_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected"); // 0: nothing found
    // Address lookups compare the text address:port exactly, so a leading zero in the port, a
    // missing port, another port or a different case find nothing.
    QTest::newRow("address and port") << "address" << "192.168.1.5:37777" << 5;
    QTest::newRow("port with a leading zero") << "address" << "192.168.1.5:037777" << 0;
    QTest::newRow("address without port") << "address" << "192.168.1.5" << 0;
    QTest::newRow("other port") << "address" << "192.168.1.5:3777" << 0;
    QTest::newRow("case differs") << "address" << "CAM.example.test:80" << 0;
    QTest::newRow("host name") << "address" << "cam.example.test:80" << 10;
    // Address lookups match whatever the login type: CLOUD-9 with port 0 finds device 9.
    QTest::newRow("any login type") << "address" << "CLOUD-9:0" << 9;
    // Serial lookups match only devices of login type 2, and only the whole serial, not a prefix.
    QTest::newRow("serial of login type 2 only") << "serial" << "SN-0008" << 8;
    QTest::newRow("serial prefix") << "serial" << "SN-000" << 0;
    // Cloud ids match login type 3 only; CLOUD-11 is under another login type and is not found.
    QTest::newRow("cloud id of login type 3") << "cloud" << "CLOUD-9" << 9;
    QTest::newRow("cloud id of login type 4") << "cloud" << "CLOUD-11" << 0;
    // Handle 0 means no handle and never matches, although devices without a handle are stored
    // with 0.
    QTest::newRow("login handle 0 is none") << "login" << "0" << 0;
    QTest::newRow("login handle") << "login" << "1234" << 7;
    QTest::newRow("config handle 0 is none") << "config" << "0" << 0;
    QTest::newRow("config handle") << "config" << "55" << 9;
    QTest::newRow("id") << "id" << "10" << 10;
    QTest::newRow("unknown id") << "id" << "99" << 0;
}

void TestDataCenter::lookups()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(int, expected);
    // Handles are set before every row, so the handle rows find devices 7 and 9.
    QVERIFY(m_dc->SetDeviceLoginHandle(7, 1234));
    QVERIFY(m_dc->SetDeviceConfigHandle(9, 55));
    const QByteArray k = key.toUtf8();
    DeviceInfoRef found;
    if (kind == "address")
        found = m_dc->FindDeviceByAddress(k.constData());
    else if (kind == "serial")
        found = m_dc->FindDeviceBySerial(k.constData());
    else if (kind == "cloud")
        found = m_dc->FindDeviceByCloudId(k.constData());
    else if (kind == "login")
        found = m_dc->FindDeviceByLoginHandle(key.toInt());
    else if (kind == "config")
        found = m_dc->FindDeviceByConfigHandle(key.toInt());
    else
        found = m_dc->GetDevice(key.toInt());
    // An empty ref gives Id() 0 and a Copy() with nID 0, so "not found" is checked the same way as
    // a match.
    QCOMPARE(found.Id(), expected);
    QCOMPARE(found.Copy().nID, expected);
}

void TestDataCenter::lookupRaisesCountAndSurvivesRemoval()
{
    DeviceInfoRef d = m_dc->GetDevice(5);
    QVERIFY(d);
    QCOMPARE(d.Id(), 5);
    int dummyNode = 0;
    // The node pointer is stored on the held record itself, so a copy taken later through
    // GetDevice shows it.
    d.SetTreeItem(&dummyNode);
    QCOMPARE(d.TreeItem(), static_cast<void *>(&dummyNode));
    QCOMPARE(HeldCopy(m_dc, 5).pTreeItem, static_cast<void *>(&dummyNode));

    // Moved, the hold goes with it: the record stays held by one object.
    DeviceInfoRef moved(std::move(d));
    QVERIFY(!d);
    QCOMPARE(d.Id(), 0);
    QCOMPARE(d.Copy().nID, 0); // nothing held: a cleared record
    QVERIFY(d.TreeItem() == nullptr);

    // Removal on another thread takes the device out of the data center while moved still holds
    // the record.
    std::thread remover([this] { m_dc->RemoveDevice(5); });
    remover.join();

    QVERIFY(!m_dc->GetDevice(5));
    QCOMPARE(moved.Id(), 5);
    const DEVICE_INFO kept = moved.Copy(); // still readable
    QCOMPARE(FixedTextToString(kept.szDevName), QString("Gate"));
    // The copy carries no holds of its own.
    QCOMPARE(kept.nRefCount.loadAcquire(), 0); // a copy, not a share
    // Removal cleared the tree item on the record that is still held.
    QVERIFY(moved.TreeItem() == nullptr);
    // A removed device keeps no node, whoever sets one.
    moved.SetTreeItem(&dummyNode);
    QVERIFY(moved.TreeItem() == nullptr);
    // The last holder frees it (the sanitizer build reports a leak otherwise).
    moved.Reset();
    QVERIFY(!moved);
}

void TestDataCenter::emptyWalk()
{
    // A new instance with no file loaded: every walk is empty from the start.
    CDataCenter::ReleaseInstance();
    m_dc = CDataCenter::GetInstance();
    QVERIFY(!m_dc->GetFirstDevice());
    QVERIFY(!m_dc->GetNextDevice());
    ORG_INFO g;
    QCOMPARE(m_dc->GetFirstGroup(&g), -1);
    QCOMPARE(m_dc->GetNextGroup(&g), -1);
}

void TestDataCenter::walksOnTwoThreadsDoNotDisturbEachOther()
{
    const QList<int> all{5, 7, 8, 9, 10, 11};
    QList<int> mine;
    // Opens this thread's device walk at its first device, 5.
    DeviceInfoRef d = m_dc->GetFirstDevice();
    QVERIFY(d);
    mine << d.Id();

    // Another thread walks everything, devices and groups, while ours is open.
    QList<int> theirs;
    QList<int> theirGroups;
    ORG_INFO g;
    QCOMPARE(m_dc->GetFirstGroup(&g), 0);
    // The other thread runs full walks from the start while ours is left open.
    std::thread other([&] {
        theirs = MemoryDeviceIds(m_dc);
        theirGroups = MemoryGroupIds(m_dc);
    });
    other.join();

    // Our walk goes on from 5 to 7, not from where the other thread ended.
    while ((d = m_dc->GetNextDevice()))
        mine << d.Id();
    QList<int> myGroups{g.nID};
    while (m_dc->GetNextGroup(&g) == 0)
        myGroups << g.nID;

    QCOMPARE(theirs, all);
    QCOMPARE(mine, all);
    QCOMPARE(theirGroups, (QList<int>{0, 1, 2, 3}));
    QCOMPARE(myGroups, (QList<int>{0, 1, 2, 3}));
}

void TestDataCenter::walkSkipsDeviceRemovedMeanwhile()
{
    DeviceInfoRef d = m_dc->GetFirstDevice();
    QCOMPARE(d.Id(), 5);
    m_dc->RemoveDevice(7);
    m_dc->RemoveDevice(5);
    // Both the current device 5 and the next one, 7, were removed, yet the walk goes on to 8
    // instead of stopping.
    d = m_dc->GetNextDevice();
    QVERIFY(d);
    QCOMPARE(d.Id(), 8);
}

void TestDataCenter::addDevice_data()
{
    QTest::addColumn<int>("loginType");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("expected"); // 20: the new id, 0: held, -1: no group
    // The first free id from the file's counter is 20.
    QTest::newRow("new device") << 0 << "192.168.1.50" << 37777 << "" << 2 << 20;
    QTest::newRow("address and port held") << 0 << "192.168.1.5" << 37777 << "" << 2 << 0;
    QTest::newRow("same address, other port") << 0 << "192.168.1.5" << 37778 << "" << 2 << 20;
    // Login type 1 with device 10's host name and port is refused as held.
    QTest::newRow("domain held") << 1 << "cam.example.test" << 80 << "" << 0 << 0;
    // For login type 2 only the serial counts: SN-0008 is device 8's, whatever the address.
    QTest::newRow("serial held") << 2 << "10.9.9.9" << 1 << "SN-0008" << 0 << 0;
    // Device 5's address and port do not stop a login type 2 device whose serial is new.
    QTest::newRow("serial judges alone") << 2 << "192.168.1.5" << 37777 << "SN-NEW" << 0 << 20;
    QTest::newRow("cloud id as address held") << 3 << "CLOUD-9" << 0 << "" << 0 << 0;
    // Group 42 does not exist, so the add fails with -1.
    QTest::newRow("group missing") << 0 << "192.168.1.60" << 1 << "" << 42 << -1;
}

void TestDataCenter::addDevice()
{
    QFETCH(int, loginType);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, mac);
    QFETCH(int, group);
    QFETCH(int, expected);
    DEVICE_INFO d = MakeDevice(loginType, address.toUtf8().constData(), port, mac.toUtf8().constData(), group);
    d.nID = 5; // an id of the caller's is never reused
    const QList<int> before = MemoryDeviceIds(m_dc);

    QCOMPARE(m_dc->AddDevice(&d), expected);
    // Saving succeeds even when nothing was added.
    QCOMPARE(m_dc->SaveDeviceFile(), 0);
    if (expected > 0) {
        QCOMPARE(d.nID, expected);
        DeviceInfoRef held = m_dc->GetDevice(expected);
        QVERIFY(held);
        QCOMPARE(FixedTextToString(held.Copy().szAddress), address);
        QVERIFY(FileDeviceIds(m_file).contains(expected));
        // The caller's id 5 was not used, so device 5 keeps its port.
        QCOMPARE(HeldCopy(m_dc, 5).nPort, 37777); // device 5 untouched
    } else {
        // A refused add leaves d.nID as passed in and changes neither memory nor the file.
        QCOMPARE(d.nID, 5);
        QCOMPARE(MemoryDeviceIds(m_dc), before);
        QCOMPARE(FileDeviceIds(m_file), before);
    }
}

void TestDataCenter::addDeviceWhenFileRefuses()
{
    // A device file whose ids are used up cannot take another device.
    CDataCenter::ReleaseInstance();
    const QString path = m_tmp->filePath("full.xml");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file's only device sits at the largest int id.
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<GlobalID ID=\"1\" />\n"
            "<OrgInfo><Org ID=\"0\" OrgID=\"0\" OrgName=\"Root\" /></OrgInfo>\n"
            "<DeviceInfo><Device ID=\"2147483647\" bIp=\"0\" Adress=\"1.1.1.1\" Port=\"1\" TotalChannel=\"1\" "
            "DigitChannel=\"0\" AlarmChannel=\"0\" DevFac=\"1\" DevType=\"0\" OrgID=\"0\" /></DeviceInfo>\n");
    f.close();
    m_dc = CDataCenter::GetInstance();
    QVERIFY(LoadDeviceFile(m_dc, path));
    DEVICE_INFO d = MakeDevice(0, "2.2.2.2", 2, "", 0);
    const int result = m_dc->AddDevice(&d);
    // The failed add returns ADD_DEVICE_FILE_FAILED, which is negative, and leaves d.nID at 0 and
    // memory with just the file's device.
    QCOMPARE(result, int(CDataCenter::ADD_DEVICE_FILE_FAILED));
    QVERIFY(result < 0);
    QCOMPARE(d.nID, 0);
    QCOMPARE(MemoryDeviceIds(m_dc), (QList<int>{2147483647}));
}

void TestDataCenter::addDeviceNeverReplacesAHeldDevice()
{
    // Devices held in memory that the file's counter (20) does not know: the
    // next ids it would draw.
    DEVICE_INFO held20 = MakeDevice(0, "172.20.0.20", 20, "", 2);
    held20.nID = 20;
    DEVICE_INFO held21 = MakeDevice(0, "172.20.0.21", 21, "", 2);
    held21.nID = 21;
    // StoreDevice puts 20 and 21 in memory only; the file never gets them, as the check at the end
    // shows.
    QVERIFY(m_dc->StoreDevice(held20));
    QVERIFY(m_dc->StoreDevice(held21));
    // The tree's row of device 20, held by the tree.
    int row = 0;
    DeviceInfoRef holder = m_dc->GetDevice(20);
    QVERIFY(holder);
    holder.SetTreeItem(&row);

    DEVICE_INFO d = MakeDevice(0, "172.20.0.99", 99, "", 2);
    const int id = m_dc->AddDevice(&d);
    // Ids 20 and 21 are held, so the add skips them and takes 22 instead of replacing a held
    // record.
    QCOMPARE(id, 22);
    QCOMPARE(d.nID, 22);
    QCOMPARE(MemoryDeviceIds(m_dc), (QList<int>{5, 7, 8, 9, 10, 11, 20, 21, 22}));
    // The held devices are the same records, untouched.
    QCOMPARE(holder.TreeItem(), static_cast<void *>(&row));
    QCOMPARE(m_dc->GetDevice(20).TreeItem(), static_cast<void *>(&row));
    QCOMPARE(FixedTextToString(HeldCopy(m_dc, 20).szAddress), QStringLiteral("172.20.0.20"));
    QCOMPARE(FixedTextToString(HeldCopy(m_dc, 21).szAddress), QStringLiteral("172.20.0.21"));
    QCOMPARE(FixedTextToString(HeldCopy(m_dc, 22).szAddress), QStringLiteral("172.20.0.99"));
    // The file holds the new device once, under its own id.
    QCOMPARE(m_dc->SaveDeviceFile(), 0);
    // The file lists 22 but not the memory-only 20 and 21.
    QCOMPARE(FileDeviceIds(m_file), (QList<int>{5, 7, 8, 9, 10, 11, 22}));
}

void TestDataCenter::modifyDevice_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("loginType");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<int>("expected");
    // -1 marks a clash with a different device's key; 0 accepts the edit.
    QTest::newRow("address and port of another IP device") << 5 << 0 << "192.168.1.7" << 37777 << "" << -1;
    // Device 10's host name and port clash even though the edited device has login type 0.
    QTest::newRow("address and port of a domain device") << 5 << 0 << "cam.example.test" << 80 << "" << -1;
    QTest::newRow("its own address") << 5 << 0 << "192.168.1.5" << 37777 << "" << 0;
    // A login-type-0 address equal to device 9's cloud id, with port 0, is no clash here, although
    // the address lookup above does find device 9 by it.
    QTest::newRow("cloud id of a P2P device as address") << 5 << 0 << "CLOUD-9" << 0 << "" << 0;
    QTest::newRow("serial of another serial device") << 7 << 2 << "" << 0 << "SN-0008" << -1;
    QTest::newRow("its own serial") << 8 << 2 << "" << 0 << "SN-0008" << 0;
    QTest::newRow("cloud id of another P2P device") << 11 << 3 << "CLOUD-9" << 0 << "" << -1;
    // Login type 4 brings no key to check, so CLOUD-9 is accepted.
    QTest::newRow("cloud login type has no key") << 5 << 4 << "CLOUD-9" << 0 << "" << 0;
}

void TestDataCenter::modifyDevice()
{
    QFETCH(int, id);
    QFETCH(int, loginType);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, mac);
    QFETCH(int, expected);
    DEVICE_INFO edited = HeldCopy(m_dc, id);
    edited.nLoginType = loginType;
    CopyFixedText(edited.szAddress, address);
    CopyFixedText(edited.szMac, mac);
    edited.nPort = port;
    QCOMPARE(m_dc->ModifyDevice(id, &edited), expected);
    const DEVICE_INFO after = HeldCopy(m_dc, id);
    if (expected == 0)
        QCOMPARE(FixedTextToString(after.szAddress), address);
    else
        QVERIFY(FixedTextToString(after.szAddress) != address || after.nLoginType != loginType);
}

void TestDataCenter::modifyKeepsIdAndCountAndWritesFile()
{
    DeviceInfoRef held = m_dc->GetDevice(5);
    DEVICE_INFO edited = HeldCopy(m_dc, 5);
    edited.nID = 77; // a stray id in the edited copy does not move the record
    CopyFixedText(edited.szDevName, "Gate, renamed");
    // The id passed in picks the record; edited.nID is not used to move it.
    QCOMPARE(m_dc->ModifyDevice(5, &edited), 0);
    // The ref taken before the edit sees the new name, so the record was changed in place.
    QCOMPARE(held.Id(), 5);
    const DEVICE_INFO now = held.Copy();
    QCOMPARE(now.nID, 5);
    QCOMPARE(FixedTextToString(now.szDevName), QString("Gate, renamed"));
    held.Reset();

    QFile f(m_file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("Gate, renamed")); // written at once
    // The stray id 77 never reaches the file.
    QVERIFY(!FileDeviceIds(m_file).contains(77));
}

void TestDataCenter::modifyKeepsWhatTheLogInAndTreeHold_data()
{
    QTest::addColumn<bool>("otherVendor");
    QTest::newRow("same vendor keeps the handles") << false;
    QTest::newRow("another vendor drops them") << true;
}

// The device page edits a copy taken earlier: the device has logged in again
// and its tree row was made anew since. The edit changes what the operator
// changed, never the log-in's handles or the tree's row.
void TestDataCenter::modifyKeepsWhatTheLogInAndTreeHold()
{
    QFETCH(bool, otherVendor);
    DEVICE_INFO edited = HeldCopy(m_dc, 5);
    // Stale values in the earlier copy: handles 11 and 12 and the old row.
    edited.lLoginHandle = 11;
    edited.lConfigHandle = 12;
    int oldRow = 0, newRow = 0;
    edited.pTreeItem = &oldRow;
    // The current values on the held record, which the edit must keep.
    QVERIFY(m_dc->SetDeviceLoginHandle(5, 21));
    QVERIFY(m_dc->SetDeviceConfigHandle(5, 22));
    m_dc->GetDevice(5).SetTreeItem(&newRow);

    CopyFixedText(edited.szDevName, "Gate, edited");
    // A vendor change clears both handles to 0; the tree row is kept either way.
    if (otherVendor)
        edited.nDevFac = HeldCopy(m_dc, 5).nDevFac + 1;
    QCOMPARE(m_dc->ModifyDevice(5, &edited), 0);
    const DEVICE_INFO now = HeldCopy(m_dc, 5);
    QCOMPARE(FixedTextToString(now.szDevName), QString("Gate, edited"));
    QCOMPARE(now.lLoginHandle, otherVendor ? 0 : 21);
    QCOMPARE(now.lConfigHandle, otherVendor ? 0 : 22);
    QCOMPARE(now.pTreeItem, static_cast<void *>(&newRow));
}

void TestDataCenter::compareDeviceInfo_data()
{
    QTest::addColumn<int>("loginType");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("expected");
    // Expected: 2 whenever the vendor changes, even together with the password. 1 for user,
    // password, login type and the field the login type uses: address for types 0 and 3, port for
    // type 1, serial for type 2. 0 for name, group and fields the login type leaves unused.
    QTest::newRow("nothing") << 0 << "" << 0;
    QTest::newRow("vendor only") << 0 << "vendor" << 2;
    QTest::newRow("password only") << 0 << "password" << 1;
    QTest::newRow("user only") << 0 << "user" << 1;
    QTest::newRow("name only") << 0 << "name" << 0;
    QTest::newRow("group only") << 0 << "group" << 0;
    QTest::newRow("login type") << 0 << "logintype" << 1;
    QTest::newRow("IP address") << 0 << "address" << 1;
    QTest::newRow("IP port") << 1 << "port" << 1;
    QTest::newRow("IP serial") << 0 << "mac" << 0;
    QTest::newRow("serial device serial") << 2 << "mac" << 1;
    QTest::newRow("serial device address") << 2 << "address" << 0;
    QTest::newRow("P2P device cloud id") << 3 << "address" << 1;
    QTest::newRow("P2P device port") << 3 << "port" << 0;
    QTest::newRow("cloud device address") << 4 << "address" << 0;
    QTest::newRow("vendor and password") << 0 << "vendor+password" << 2;
}

void TestDataCenter::compareDeviceInfo()
{
    QFETCH(int, loginType);
    QFETCH(QString, change);
    QFETCH(int, expected);
    DEVICE_INFO stored = MakeDevice(loginType, "10.1.1.1", 37777, "SN-1", 1);
    DEVICE_INFO edited;
    // edited starts equal to stored, so only the listed changes differ.
    DeviceInfoAssign(&edited, stored);
    // "+" joins several changes in one row.
    for (const QString &c : change.split('+', Qt::SkipEmptyParts)) {
        if (c == "vendor")
            edited.nDevFac = 9;
        else if (c == "password")
            CopyFixedText(edited.szPassword, "other");
        else if (c == "user")
            CopyFixedText(edited.szUserName, "other");
        else if (c == "name")
            CopyFixedText(edited.szDevName, "other");
        else if (c == "group")
            edited.nOrgID = 2;
        else if (c == "logintype")
            edited.nLoginType = loginType + 1;
        else if (c == "address")
            CopyFixedText(edited.szAddress, "10.1.1.2");
        else if (c == "port")
            edited.nPort = 80;
        else if (c == "mac")
            CopyFixedText(edited.szMac, "SN-2");
    }
    QCOMPARE(CDataCenter::CompareDeviceInfo(stored, edited), expected);
}

void TestDataCenter::deleteNestedGroup()
{
    // Device 7 is logged in so that the deletion is seen to reset its state.
    m_dc->SetDeviceState(7, DEVICE_STATE_LOGGED_IN);
    // Deleting group 1 also takes group 3 below it and the devices of both; true writes the change
    // to the file as well.
    QCOMPARE(m_dc->DeleteGroup(1, true), 0);
    QCOMPARE(m_dc->SaveDeviceFile(), 0);

    // Groups 1 and 3 (below 1) go, with their devices 5, 7 and 10.
    QCOMPARE(MemoryGroupIds(m_dc), (QList<int>{0, 2}));
    QCOMPARE(MemoryDeviceIds(m_dc), (QList<int>{8, 9, 11}));
    QCOMPARE(FileGroupIds(m_file), (QList<int>{0, 2}));
    QCOMPARE(FileDeviceIds(m_file), (QList<int>{8, 9, 11}));
    // A deleted device's state reads as not logged in.
    QCOMPARE(m_dc->GetDeviceState(7), int(DEVICE_STATE_NOT_LOGGED_IN));

    // The root no longer lists the deleted group.
    ORG_INFO root;
    QCOMPARE(m_dc->GetGroup(0, &root), 0);
    QCOMPARE(root.vecChildID, (std::vector<int>{2}));

    // Deleting only from memory leaves the file.
    QCOMPARE(m_dc->DeleteGroup(2, false), 0);
    // Deleting group 2 from memory alone removes its devices 8 and 11 there.
    QCOMPARE(MemoryDeviceIds(m_dc), (QList<int>{9}));
    QCOMPARE(m_dc->SaveDeviceFile(), 0);
    // Even after SaveDeviceFile the file still holds group 2.
    QCOMPARE(FileGroupIds(m_file), (QList<int>{0, 2}));
}

void TestDataCenter::deleteGroupZeroKeepsIt()
{
    // Group 0 itself stays, but every group below it and every device is removed, in memory and in
    // the file.
    QCOMPARE(m_dc->DeleteGroup(0, true), 0);
    QCOMPARE(m_dc->SaveDeviceFile(), 0);
    QCOMPARE(MemoryGroupIds(m_dc), (QList<int>{0}));
    QCOMPARE(MemoryDeviceIds(m_dc), QList<int>());
    QCOMPARE(FileGroupIds(m_file), (QList<int>{0}));
    QCOMPARE(FileDeviceIds(m_file), QList<int>());
    ORG_INFO root;
    QCOMPARE(m_dc->GetGroup(0, &root), 0);
    // The kept root lists no children.
    QVERIFY(root.vecChildID.empty());
}

void TestDataCenter::groupDeviceStatesAndIds()
{
    // Device 7 gets handle 70 so its entry can be checked below.
    QVERIFY(m_dc->SetDeviceLoginHandle(7, 70));
    m_dc->SetDeviceState(7, DEVICE_STATE_LOGGED_IN);
    m_dc->SetDeviceState(8, DEVICE_STATE_LOST);

    std::vector<GROUP_DEVICE_STATE> states;
    QCOMPARE(m_dc->GetGroupDeviceStates(0, &states), 0);
    // Own devices first, then each child group depth first: 0 -> 1 -> 3, then 2.
    QList<int> order;
    for (const GROUP_DEVICE_STATE &s : states)
        order << s.nDeviceID;
    // Device 9 sits in group 0, 5 in group 1, 7 and 10 in group 3, and 8 and 11 in group 2.
    QCOMPARE(order, (QList<int>{9, 5, 7, 10, 8, 11}));
    // Index 2 is device 7: after 9 and 5.
    const GROUP_DEVICE_STATE &s7 = states[2];
    QCOMPARE(s7.nOrgID, 3);
    QCOMPARE(s7.lLoginHandle, 70);
    QCOMPARE(s7.nDevFac, 1);
    QCOMPARE(s7.nState, int(DEVICE_STATE_LOGGED_IN));
    QCOMPARE(states[4].nState, int(DEVICE_STATE_LOST));
    QCOMPARE(states[0].nState, int(DEVICE_STATE_NOT_LOGGED_IN));

    std::vector<GROUP_DEVICE_STATE> none;
    // An unknown group returns -1 and leaves the vector untouched.
    QCOMPARE(m_dc->GetGroupDeviceStates(99, &none), -1);
    QVERIFY(none.empty());

    std::vector<int> ids;
    QCOMPARE(m_dc->GetGroupDeviceIds(3, &ids), 0);
    // Only group 3's own devices, in stored order.
    QCOMPARE(ids, (std::vector<int>{7, 10}));
    std::vector<int> empty;
    QCOMPARE(m_dc->GetGroupDeviceIds(1234, &empty), -1);

    // A damaged tree whose child lists loop is still walked once.
    ORG_INFO g3;
    QCOMPARE(m_dc->GetGroup(3, &g3), 0);
    // Group 3 now lists the root as its child, making a loop.
    g3.vecChildID.push_back(0);
    m_dc->StoreGroup(g3);
    states.clear();
    QCOMPARE(m_dc->GetGroupDeviceStates(0, &states), 0);
    // Each group is visited once, so the six devices come back once each.
    QCOMPARE(int(states.size()), 6);
}

void TestDataCenter::addAndRenameGroups()
{
    ORG_INFO g;
    g.nParentID = 2;
    CopyFixedText(g.szOrgName, "South-B");
    const int id = m_dc->AddGroup(&g);
    // The id comes from the file's counter, 20, and is also written back into g.
    QCOMPARE(id, 20);
    QCOMPARE(g.nID, 20);
    ORG_INFO parent;
    QCOMPARE(m_dc->GetGroup(2, &parent), 0);
    QCOMPARE(parent.vecChildID, (std::vector<int>{20}));
    QCOMPARE(m_dc->IsGroupNameUsed("South-B"), 1);
    // Name checks are case-sensitive.
    QCOMPARE(m_dc->IsGroupNameUsed("south-b"), 0);

    // A held id is not added twice.
    ORG_INFO dup = g;
    // A record whose id is already held is refused with -1.
    QCOMPARE(m_dc->AddGroup(&dup), -1);

    ORG_INFO renamed = g;
    CopyFixedText(renamed.szOrgName, "South, B; renamed");
    int node = 0;
    renamed.pTreeItem = &node;
    QCOMPARE(m_dc->ModifyGroup(renamed), 0);
    ORG_INFO back;
    QCOMPARE(m_dc->GetGroup(20, &back), 0);
    QCOMPARE(FixedTextToString(back.szOrgName), QString("South, B; renamed"));
    // ModifyGroup takes the tree item from the record passed in, unlike ModifyDevice above.
    QVERIFY(back.pTreeItem == &node);
    QCOMPARE(m_dc->SaveDeviceFile(), 0);
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("South, B; renamed"));
    QCOMPARE(FileGroupIds(m_file), (QList<int>{0, 1, 2, 3, 20}));

    // An unknown id changes nothing.
    ORG_INFO unknown;
    unknown.nID = 555;
    // An unknown id returns 0 and adds no group.
    QCOMPARE(m_dc->ModifyGroup(unknown), 0);
    QCOMPARE(m_dc->GetGroup(555, &back), -1);
}

void TestDataCenter::removeDeviceDropsItsState()
{
    m_dc->SetDeviceState(5, DEVICE_STATE_LOGGED_IN);
    TALK_AUDIO_FORMAT_LIST formats{};
    formats.nCount = 1;
    m_dc->SetTalkAudioFormatList(5, &formats);
    ZR_CHANNELNAME_CFG names{};
    m_dc->SetChannelNames(5, &names);
    m_dc->SetChannelPlayState(MakeChannelKey(5, 0), CHANNEL_PLAY_STATE{1, 1, 1, 1});
    // Key 55 belongs to no device and must keep its state when 5 goes.
    m_dc->SetChannelPlayState(MakeChannelKey(55, 0), CHANNEL_PLAY_STATE{1, 1, 1, 1});
    m_dc->SetChannelRecording(MakeChannelKey(5, 0), true);

    m_dc->RemoveDevice(5);
    QCOMPARE(m_dc->SaveDeviceFile(), 0);
    QVERIFY(!FileDeviceIds(m_file).contains(5));
    // A removed device's state reads 0.
    QCOMPARE(m_dc->GetDeviceState(5), 0);
    QCOMPARE(m_dc->GetTalkAudioFormatList(5, &formats), -1);
    QCOMPARE(m_dc->GetChannelNames(5, &names), -1);
    QVERIFY(!m_dc->GetChannelPlayState(MakeChannelKey(5, 0), nullptr));
    QVERIFY(m_dc->GetChannelPlayState(MakeChannelKey(55, 0), nullptr));
    QVERIFY(m_dc->IsChannelRecording(MakeChannelKey(5, 0))); // record flags stay
}

void TestDataCenter::saveDeviceWritesCurrentRecord()
{
    // EditDevice runs the callback on the held record and returns true when device 10 is held.
    QVERIFY(m_dc->EditDevice(10, [](DEVICE_INFO &d) { d.nTotalChannel = 16; }));
    m_dc->SaveDevice(10);
    m_dc->SaveDevice(404); // not held: nothing
    XMLDeviceInfo store;
    store.SetFullRecord(true);
    // A separate store reads the file, so the check sees what SaveDevice wrote.
    QCOMPARE(store.LoadFile(m_file.toUtf8().constData()), 0);
    DEVICE_INFO read;
    bool seen = false;
    for (int r = store.GetFirstDevice(read); r == 0; r = store.GetNextDevice(read)) {
        if (read.nID == 10) {
            QCOMPARE(read.nTotalChannel, 16);
            seen = true;
        }
    }
    QVERIFY(seen);
}

void TestDataCenter::settingsThroughTheDataCenter()
{
    const QString global = m_tmp->filePath("User");
    const QString user = global + "/bob";
    QVERIFY(QDir().mkpath(user));
    m_dc->SetGlobalConfigDir(global);
    m_dc->SetDataDirectory(user);
    QVERIFY(m_dc->LoadConfig());
    // The picture path defaults to Picture under the cleaned user folder.
    QCOMPARE(m_dc->GetConfig().storage.strPicturePath, QDir::cleanPath(user) + "/Picture");

    // GetConfig hands out the live config, so these assignments change it.
    m_dc->GetConfig().storage.nCapture = 1;
    m_dc->GetConfig().storage.nRecordType = 2;
    m_dc->GetConfig().storage.nHandlePackInterval = 12;
    STORAGE_CONFIG copy;
    QCOMPARE(m_dc->GetStorageConfig(&copy), 0);
    // The copy from GetStorageConfig reports capture and record type as 0 whatever is set, while
    // the interval and path come through.
    QCOMPARE(copy.nCapture, 0);
    QCOMPARE(copy.nRecordType, 0);
    QCOMPARE(copy.nHandlePackInterval, 12);
    QCOMPARE(copy.strPicturePath, m_dc->GetConfig().storage.strPicturePath);

    // SaveConfig writes a Config.ini into both the global and the user folder.
    QVERIFY(m_dc->SaveConfig());
    QVERIFY(QFile::exists(global + "/Config.ini"));
    QVERIFY(QFile::exists(user + "/Config.ini"));

    m_dc->SetGlobalConfigDir(m_tmp->filePath("missing"));
    // A global folder that does not exist makes SaveConfig return false.
    QVERIFY(!m_dc->SaveConfig());
    SetPasswordKey(QByteArray());
}

QTEST_GUILESS_MAIN(TestDataCenter)
#include "tst_datacenter.moc"
