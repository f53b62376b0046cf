#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "core/xmlstores/XmlFile.h"
#include "core/xmlstores/XmlStoreTestUtil.h"
#include "support/CategoryLog.h"

#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <set>

#include <tinyxml.h>

#include <algorithm>

namespace {

using XmlStoreTest::CanonicalFile;
using XmlStoreTest::ReadAll;
using XmlStoreTest::WriteFile;

QString Fixture(const QString &name)
{
    return XmlStoreTest::FixturePath(QStringLiteral("devices"), name);
}

// Copies a fixture into the folder, writable, and returns the copy's path.
QString CopyFixture(const QTemporaryDir &dir, const QString &name, const QString &as = QStringLiteral("data.xml"))
{
    return XmlStoreTest::CopyFileInto(Fixture(name), dir, as);
}

QByteArray Utf8(const QString &path)
{
    return path.toUtf8();
}

DEVICE_INFO MakeDevice(int loginType, const char *address, int port, int orgId)
{
    DEVICE_INFO d;
    d.nLoginType = loginType;
    CopyFixedText(d.szAddress, address);
    CopyFixedText(d.szDevName, "New device");
    CopyFixedText(d.szUserName, "admin");
    CopyFixedText(d.szPassword, "pw");
    d.nPort = port;
    d.nOrgID = orgId;
    d.nTotalChannel = 4;
    d.nDigitChannel = 4;
    d.nAlarmInChannel = 1;
    d.nDevFac = 1;
    d.nDevType = DEVICE_TYPE_IPC;
    return d;
}

std::vector<DEVICE_INFO> ReadAllDevices(XMLDeviceInfo &store)
{
    std::vector<DEVICE_INFO> devices;
    DEVICE_INFO d;
    for (int r = store.GetFirstDevice(d); r == 0; r = store.GetNextDevice(d)) {
        devices.push_back(d);
        DeviceInfoClear(&d);
    }
    return devices;
}

std::vector<int> Ids(const std::vector<ORG_INFO> &groups)
{
    std::vector<int> ids;
    for (const auto &g : groups)
        ids.push_back(g.nID);
    return ids;
}

} // namespace

class TestXMLDeviceInfo : public QObject
{
    Q_OBJECT
private slots:
    void roundTripFullRecords();
    void roundTripIdsOnly();
    void idStoreNeverWritesOverWholeRecords_data();
    void idStoreNeverWritesOverWholeRecords();
    void idStoreSavesEveryEditBesideItsGroups_data();
    void idStoreSavesEveryEditBesideItsGroups();
    void resultCodes_data();
    void resultCodes();
    void newFileFromNothing();
    void idsNeverReused_data();
    void idsNeverReused();
    void groupOperations();
    void unreadableElementsAreSkipped();
    void deviceOperations();
    void cursorsSurviveRemovalAndReload();
    void groupLookupsFollowEdits();
    void saverWritesSaveSoonWithinATick();
    void saverWritesOnItsThirtiethTick();
    void saverSleepsWithoutChange();
    void stopSavesWhatWaits();
    void saverStopsPromptly();
    void failedSaveIsToldOnceAndRetriedWithBackOff();
    void failureToldWhenAHandlerComes();
};

void TestXMLDeviceInfo::roundTripFullRecords()
{
    QTemporaryDir dir;
    const QString path = CopyFixture(dir, "full.xml");

    // Read everything through the store's own operations...
    XMLDeviceInfo store;
    store.SetFullRecord(true);
    QCOMPARE(store.LoadFile(Utf8(path)), 0);
    ORG_INFO root;
    QCOMPARE(store.GetFirstGroup(root), 0);
    QCOMPARE(root.nID, 1);
    ORG_INFO none;
    QCOMPARE(store.GetNextGroup(none), -1);
    std::vector<ORG_INFO> groups;
    QCOMPARE(store.GetChildGroups(root.nID, groups, true), 0);
    QCOMPARE(Ids(groups), (std::vector<int>{2, 4, 6, 3, 5}));
    std::vector<ORG_INFO> direct;
    store.GetChildGroups(root.nID, direct, false);
    QCOMPARE(Ids(direct), (std::vector<int>{2, 3}));
    QCOMPARE(QString::fromUtf8(groups[2].szOrgName), QStringLiteral("Gate & Yard"));
    QCOMPARE(QString::fromUtf8(groups[4].szOrgName), QString::fromUtf8("Süd-Lager"));

    const std::vector<DEVICE_INFO> devices = ReadAllDevices(store);
    QCOMPARE(int(devices.size()), 6);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(devices[i].nLoginType, i); // one device of every login type
    QCOMPARE(QByteArray(devices[0].szPassword), QByteArray("a<b>&\"c'"));
    QCOMPARE(devices[0].nPort, 37777);
    QCOMPARE(devices[0].nAlarmInChannel, 4);
    QCOMPARE(QByteArray(devices[2].szMac), QByteArray("SN-0000111122223333444455556666777"));
    QCOMPARE(devices[2].nDevType, int(DEVICE_TYPE_NVR));
    QCOMPARE(QByteArray(devices[3].szAddress), QByteArray("P2PV1-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    QCOMPARE(devices[4].nDevType, int(DEVICE_TYPE_HVR));
    QCOMPARE(devices[5].nOrgID, 1);
    int globalId = 0;
    QCOMPARE(store.GetGlobalId(globalId), 0);
    QCOMPARE(globalId, 13);

    // ...and write it back through the store's own operations into a new file.
    const QString rebuilt = dir.filePath("rebuilt.xml");
    XMLDeviceInfo out;
    out.SetFullRecord(true);
    QCOMPARE(out.LoadFile(Utf8(rebuilt)), -102); // no such file yet: remembered as the path
    QVERIFY(out.AddGroup(root));
    for (ORG_INFO g : groups)
        QVERIFY(out.AddGroup(g));
    for (DEVICE_INFO d : devices)
        QVERIFY(out.AddDevice(d));
    out.SetGlobalId(globalId);
    QCOMPARE(out.SaveFile(), 0);
    QCOMPARE(CanonicalFile(rebuilt), CanonicalFile(Fixture("full.xml")));
    QVERIFY(ReadAll(rebuilt).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));

    // Saving the loaded document as it is gives the same document too.
    QCOMPARE(store.SaveFile(), 0);
    QCOMPARE(CanonicalFile(path), CanonicalFile(Fixture("full.xml")));
    // The file holds device passwords: only its owner may read it.
    const auto perms = QFile(path).permissions();
    QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
}

void TestXMLDeviceInfo::roundTripIdsOnly()
{
    QTemporaryDir dir;
    // A store without full records reads only the ids, also from a full file.
    XMLDeviceInfo idStore;
    QCOMPARE(idStore.LoadFile(Utf8(CopyFixture(dir, "full.xml"))), 0);
    std::vector<DEVICE_INFO> devices = ReadAllDevices(idStore);
    QCOMPARE(int(devices.size()), 6);
    QCOMPARE(devices[0].nID, 7);
    QCOMPARE(devices[0].nPort, 0);
    QCOMPARE(devices[0].szAddress[0], '\0');

    // It writes Device elements with the single attribute ID, whatever the record holds.
    QCOMPARE(idStore.LoadFile(Utf8(CopyFixture(dir, "idonly.xml", "user.xml"))), 0);
    devices = ReadAllDevices(idStore);
    QCOMPARE(int(devices.size()), 3);
    const QString rebuilt = dir.filePath("rebuilt.xml");
    XMLDeviceInfo out;
    out.LoadFile(Utf8(rebuilt));
    for (DEVICE_INFO d : devices) {
        d.nPort = 99;
        CopyFixedText(d.szAddress, "10.1.1.1");
        QVERIFY(out.AddDevice(d));
    }
    QCOMPARE(out.SaveFile(), 0);
    QCOMPARE(CanonicalFile(rebuilt), CanonicalFile(Fixture("idonly.xml")));

    // A full-record store cannot read id-only elements: the finders skip them.
    XMLDeviceInfo full;
    full.SetFullRecord(true);
    QCOMPARE(full.LoadFile(Utf8(rebuilt)), 0);
    QVERIFY(!full.UpdateDevice(7, devices[0]));
    QVERIFY(out.UpdateDevice(7, devices[0]));
}

void TestXMLDeviceInfo::idStoreNeverWritesOverWholeRecords_data()
{
    QTest::addColumn<QByteArray>("onDisk"); // the file when the store saves
    QTest::addColumn<bool>("saved");

    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<GlobalID ID=\"9\" />\n";
    QTest::newRow("ids only") << head + "<DeviceInfo><Device ID=\"7\" /></DeviceInfo>" << true;
    QTest::newRow("an empty group section") << head + "<OrgInfo /><DeviceInfo><Device ID=\"7\" /></DeviceInfo>" << true;
    QTest::newRow("a device with its address")
        << head + "<DeviceInfo><Device ID=\"7\" Adress=\"10.0.0.7\" /></DeviceInfo>" << false;
    // The user's own groups sit beside the ids: no device record to lose.
    QTest::newRow("a group") << head + "<OrgInfo><Org ID=\"1\" OrgID=\"0\" OrgName=\"Gate\" /></OrgInfo>" << true;
    QTest::newRow("groups and ids")
        << head + "<OrgInfo><Org ID=\"1\" OrgID=\"0\" OrgName=\"Gate\"><Org ID=\"2\" OrgID=\"1\" OrgName=\"Yard\" />"
                  "</Org></OrgInfo><DeviceInfo><Device ID=\"7\" /></DeviceInfo>"
        << true;
    QTest::newRow("whole records") << XmlStoreTest::ReadAll(Fixture("full.xml")) << false;
    QTest::newRow("damaged after the load") << head + "<DeviceInfo><Device ID=\"7\"" << false;
}

void TestXMLDeviceInfo::idStoreNeverWritesOverWholeRecords()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = CopyFixture(dir, "idonly.xml");
    XMLDeviceInfo ids;
    QCOMPARE(ids.LoadFile(Utf8(path)), 0);
    // What is on disk at the save decides, whatever the store loaded.
    QVERIFY(WriteFile(path, onDisk));
    ids.Clear();
    DEVICE_INFO d;
    d.nID = 7;
    QVERIFY(ids.AddDevice(d));
    QCOMPARE(ids.SaveFile(), saved ? 0 : int(XmlResult::FileFailed));
    if (!saved)
        QCOMPARE(ReadAll(path), onDisk);

    // A store of whole records writes over it.
    XMLDeviceInfo whole;
    whole.SetFullRecord(true);
    if (whole.LoadFile(Utf8(path)) == 0)
        QCOMPARE(whole.SaveFile(), 0);
}

// A user's store of ids, edited as a normal user with the device power and
// the administrator's rights editor edit it, saved after every edit: a file
// of ids, or of ids and the user's own groups, takes every save; a file whose
// devices carry whole records takes none and stays as it was.
void TestXMLDeviceInfo::idStoreSavesEveryEditBesideItsGroups_data()
{
    QTest::addColumn<QByteArray>("onDisk"); // the user's file before the edits
    QTest::addColumn<bool>("saved");

    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<GlobalID ID=\"20\" />\n";
    QTest::newRow("ids only") << head + "<DeviceInfo><Device ID=\"7\" /><Device ID=\"9\" /></DeviceInfo>" << true;
    QTest::newRow("ids and the user's own groups")
        << head + "<OrgInfo><Org ID=\"11\" OrgID=\"0\" OrgName=\"Night shift\" /></OrgInfo>"
                  "<DeviceInfo><Device ID=\"7\" /><Device ID=\"9\" /></DeviceInfo>"
        << true;
    QTest::newRow("whole records") << XmlStoreTest::ReadAll(Fixture("full.xml")) << false;
}

void TestXMLDeviceInfo::idStoreSavesEveryEditBesideItsGroups()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath("data.xml");
    QVERIFY(WriteFile(path, onDisk));
    XMLDeviceInfo ids;
    QCOMPARE(ids.LoadFile(Utf8(path)), 0);
    const int expected = saved ? 0 : int(XmlResult::FileFailed);

    ORG_INFO group;
    group.nParentID = 0;
    CopyFixedText(group.szOrgName, "Gate team");
    QVERIFY(ids.AddGroup(group));
    QCOMPARE(ids.SaveFile(), expected);
    DEVICE_INFO device;
    device.nID = 31;
    QVERIFY(ids.AddDevice(device));
    QCOMPARE(ids.SaveFile(), expected);
    CopyFixedText(group.szOrgName, "Gate crew");
    QVERIFY(ids.UpdateGroup(group));
    QCOMPARE(ids.SaveFile(), expected);
    QCOMPARE(ids.RemoveDevice(7), 0);
    QCOMPARE(ids.SaveFile(), expected);

    if (!saved) {
        QCOMPARE(ReadAll(path), onDisk);
        return;
    }
    // Read again, the file holds every edit: the groups and the ids.
    XMLDeviceInfo again;
    QCOMPARE(again.LoadFile(Utf8(path)), 0);
    std::vector<int> deviceIds;
    for (const DEVICE_INFO &d : ReadAllDevices(again))
        deviceIds.push_back(d.nID);
    QCOMPARE(deviceIds, std::vector<int>({9, 31}));
    ORG_INFO first;
    QCOMPARE(again.GetFirstGroup(first), 0);
    std::vector<QByteArray> names{QByteArray(first.szOrgName)};
    for (ORG_INFO next; again.GetNextGroup(next) == 0;)
        names.push_back(QByteArray(next.szOrgName));
    QVERIFY2(std::find(names.begin(), names.end(), QByteArray("Gate crew")) != names.end(), ReadAll(path).constData());
    QCOMPARE(names.size(), onDisk.contains("Night shift") ? size_t(2) : size_t(1));
}

void TestXMLDeviceInfo::resultCodes_data()
{
    QTest::addColumn<QString>("fixture");   // empty: a null path; "<folder>": a folder in its place
    QTest::addColumn<int>("loadResult");
    QTest::addColumn<int>("globalIdResult");
    QTest::addColumn<int>("saveResult");

    QTest::newRow("-101 null path") << QString() << -101 << -1 << -101;
    QTest::newRow("-102 broken XML") << QStringLiteral("broken.xml") << -102 << -1 << -102;
    QTest::newRow("-102 unreadable") << QStringLiteral("<folder>") << -102 << -1 << -102;
    QTest::newRow("-401 GlobalID without ID") << QStringLiteral("globalid_without_id.xml") << 0 << -401 << 0;
}

void TestXMLDeviceInfo::resultCodes()
{
    QFETCH(QString, fixture);
    QFETCH(int, loadResult);
    QFETCH(int, globalIdResult);
    QFETCH(int, saveResult);

    QTemporaryDir dir;
    QString path;
    if (fixture == QLatin1String("<folder>")) {
        path = dir.filePath("data.xml");
        QVERIFY(QDir(dir.path()).mkdir("data.xml"));
    } else if (!fixture.isEmpty()) {
        path = CopyFixture(dir, fixture);
    }
    const QByteArray before = ReadAll(path);

    XMLDeviceInfo store;
    store.SetFullRecord(true);
    QCOMPARE(store.LoadFile(path.isEmpty() ? nullptr : Utf8(path).constData()), loadResult);
    int globalId = -7;
    QCOMPARE(store.GetGlobalId(globalId), globalIdResult);
    QCOMPARE(globalId, -7); // untouched on failure

    if (loadResult == 0) {
        // Nothing was changed: the saver has nothing to write.
        QCOMPARE(ReadAll(path), before);
        return;
    }
    // A store whose load failed takes changes in memory but never writes them
    // over the file it could not read.
    DEVICE_INFO d = MakeDevice(LOGIN_TYPE_IP, "10.9.9.9", 80, 1);
    QVERIFY(store.AddDevice(d));
    store.SaveSoon();
    QCOMPARE(store.SaveFile(), saveResult);
    QVERIFY(store.UpdateDevice(d.nID, d)); // saves at once, or tries to
    if (!path.isEmpty()) {
        QCOMPARE(ReadAll(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"data.xml"});
    }
}

void TestXMLDeviceInfo::newFileFromNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.xml");
    {
        XMLDeviceInfo store;
        store.SetFullRecord(true);
        QCOMPARE(store.SaveFile(), -101); // no path, no document
        QCOMPARE(store.LoadFile(Utf8(path)), -102);
        DEVICE_INFO d = MakeDevice(LOGIN_TYPE_IP, "10.0.0.1", 80, 0);
        QVERIFY(store.AddDevice(d));
        QCOMPARE(d.nID, 1); // written back into the caller's record
        QCOMPARE(store.SaveFile(), 0);
    }
    const QStringList lines = CanonicalFile(path);
    QCOMPARE(lines.value(0), QStringLiteral("?xml version=1.0 encoding=UTF-8"));
    QCOMPARE(lines.value(1), QStringLiteral("GlobalID ID=[2]"));
    QCOMPARE(lines.value(2), QStringLiteral("DeviceInfo"));
    QVERIFY(lines.value(3).startsWith(QStringLiteral(" Device ID=[1] bIp=[0] MAC=[] DevName=[New device]")));
    QCOMPARE(lines.size(), 4);

    XMLDeviceInfo again;
    again.SetFullRecord(true);
    QCOMPARE(again.LoadFile(Utf8(path)), 0);
    int globalId = 0;
    QCOMPARE(again.GetGlobalId(globalId), 0);
    QCOMPARE(globalId, 2);
    DEVICE_INFO d = MakeDevice(LOGIN_TYPE_IP, "10.0.0.2", 80, 0);
    again.AddDevice(d);
    QCOMPARE(d.nID, 2);

    // A store that starts with a group writes GlobalID, then OrgInfo, then DeviceInfo.
    XMLDeviceInfo groupsFirst;
    groupsFirst.SetFullRecord(true);
    groupsFirst.LoadFile(Utf8(dir.filePath("groups.xml")));
    ORG_INFO g;
    CopyFixedText(g.szOrgName, "Root");
    QVERIFY(groupsFirst.AddGroup(g));
    QCOMPARE(g.nID, 1);
    DEVICE_INFO d2 = MakeDevice(LOGIN_TYPE_IP, "10.0.0.3", 80, g.nID);
    groupsFirst.AddDevice(d2);
    QCOMPARE(d2.nID, 2);
    QCOMPARE(groupsFirst.SaveFile(), 0);
    const QStringList top = CanonicalFile(dir.filePath("groups.xml")).filter(QRegularExpression("^\\S"));
    QCOMPARE(top, (QStringList{"?xml version=1.0 encoding=UTF-8", "GlobalID ID=[3]", "OrgInfo", "DeviceInfo"}));
}

void TestXMLDeviceInfo::idsNeverReused_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("globalIdResult");
    QTest::addColumn<int>("nextId");

    QTest::newRow("no GlobalID") << QStringLiteral("no_globalid.xml") << -1 << 8;
    QTest::newRow("GlobalID below the ids in use") << QStringLiteral("low_globalid.xml") << 0 << 13;
    QTest::newRow("GlobalID without ID") << QStringLiteral("globalid_without_id.xml") << -401 << 5;
}

void TestXMLDeviceInfo::idsNeverReused()
{
    QFETCH(QString, fixture);
    QFETCH(int, globalIdResult);
    QFETCH(int, nextId);

    QTemporaryDir dir;
    XMLDeviceInfo store;
    store.SetFullRecord(true);
    QCOMPARE(store.LoadFile(Utf8(CopyFixture(dir, fixture))), 0);
    int globalId = 0;
    QCOMPARE(store.GetGlobalId(globalId), globalIdResult);
    if (globalIdResult == 0)
        QCOMPARE(globalId, nextId);

    DEVICE_INFO d = MakeDevice(LOGIN_TYPE_IP, "10.7.7.7", 80, 1);
    QVERIFY(store.AddDevice(d));
    QCOMPARE(d.nID, nextId);
    ORG_INFO g;
    g.nParentID = 1;
    QVERIFY(store.AddGroup(g));
    QCOMPARE(g.nID, nextId + 1);

    // Ids the caller holds outside the file are passed over; a group given
    // one of them is refused and the file does not change.
    const std::set<int> held{nextId + 2, nextId + 3, nextId + 5};
    ORG_INFO drawn;
    drawn.nParentID = 1;
    QVERIFY(store.AddGroup(drawn, held));
    QCOMPARE(drawn.nID, nextId + 4);
    ORG_INFO given;
    given.nID = nextId + 5;
    given.nParentID = 1;
    CopyFixedText(given.szOrgName, "Given");
    QVERIFY(!store.AddGroup(given, held));
    std::vector<ORG_INFO> all;
    ORG_INFO top;
    for (int r = store.GetFirstGroup(top); r == 0; r = store.GetNextGroup(top)) {
        all.push_back(top);
        store.GetChildGroups(top.nID, all, true);
    }
    for (const ORG_INFO &one : all)
        QVERIFY(one.nID != nextId + 5 && QByteArray(one.szOrgName) != "Given");
    ORG_INFO next;
    next.nParentID = 1;
    QVERIFY(store.AddGroup(next));
    QCOMPARE(next.nID, nextId + 5);

    // The same for devices.
    const std::set<int> heldDevices{nextId + 6, nextId + 7, nextId + 9};
    DEVICE_INFO drawnDevice = MakeDevice(LOGIN_TYPE_IP, "10.8.8.8", 80, 1);
    QVERIFY(store.AddDevice(drawnDevice, heldDevices));
    QCOMPARE(drawnDevice.nID, nextId + 8);
    const std::vector<DEVICE_INFO> before = ReadAllDevices(store);
    DEVICE_INFO givenDevice = MakeDevice(LOGIN_TYPE_IP, "10.9.9.9", 80, 1);
    givenDevice.nID = nextId + 9;
    QVERIFY(!store.AddDevice(givenDevice, heldDevices));
    const std::vector<DEVICE_INFO> after = ReadAllDevices(store);
    QCOMPARE(after.size(), before.size());
    for (const DEVICE_INFO &one : after)
        QVERIFY(one.nID != nextId + 9 && QByteArray(one.szAddress) != "10.9.9.9");
    DEVICE_INFO nextDevice = MakeDevice(LOGIN_TYPE_IP, "10.9.9.9", 80, 1);
    QVERIFY(store.AddDevice(nextDevice));
    QCOMPARE(nextDevice.nID, nextId + 9);
}

void TestXMLDeviceInfo::groupOperations()
{
    QTemporaryDir dir;
    const QString path = CopyFixture(dir, "full.xml");
    XMLDeviceInfo store;
    store.SetFullRecord(true);
    QCOMPARE(store.LoadFile(Utf8(path)), 0);
    int globalId = 0;
    store.GetGlobalId(globalId);

    // A parent that no group has: the new group goes directly under OrgInfo.
    ORG_INFO orphan;
    orphan.nParentID = 77;
    CopyFixedText(orphan.szOrgName, "Orphan");
    QVERIFY(store.AddGroup(orphan));
    QCOMPARE(orphan.nID, 13);
    ORG_INFO first;
    store.GetFirstGroup(first);
    ORG_INFO second;
    QCOMPARE(store.GetNextGroup(second), 0);
    QCOMPARE(second.nID, 13);

    // Renaming a group three levels deep.
    ORG_INFO gate;
    gate.nID = 6;
    gate.nParentID = 4;
    CopyFixedText(gate.szOrgName, "Main gate");
    QVERIFY(store.UpdateGroup(gate));
    ORG_INFO unknown;
    unknown.nID = 404;
    QVERIFY(!store.UpdateGroup(unknown));
    QCOMPARE(store.SaveFile(), 0);
    QVERIFY(CanonicalFile(path).contains(QStringLiteral("    Org ID=[6] OrgID=[4] OrgName=[Main gate]")));

    // Without the flag: group 2 stays, its sub-groups 4 and 6 go, and so do
    // the devices of 2, 4 and 6 (devices 7, 8, 9).
    store.RemoveGroup(2, false);
    std::vector<ORG_INFO> groups;
    store.GetChildGroups(1, groups, true);
    QCOMPARE(Ids(groups), (std::vector<int>{2, 3, 5}));
    std::vector<int> deviceIds;
    for (const DEVICE_INFO &d : ReadAllDevices(store))
        deviceIds.push_back(d.nID);
    QCOMPARE(deviceIds, (std::vector<int>{10, 11, 12}));

    // With the flag: group 3 and its sub-group 5 go, with devices 10 and 11.
    store.RemoveGroup(3, true);
    groups.clear();
    store.GetChildGroups(1, groups, true);
    QCOMPARE(Ids(groups), (std::vector<int>{2}));
    deviceIds.clear();
    for (const DEVICE_INFO &d : ReadAllDevices(store))
        deviceIds.push_back(d.nID);
    QCOMPARE(deviceIds, (std::vector<int>{12}));

    store.RemoveDevicesOfGroup(1);
    QCOMPARE(ReadAllDevices(store).size(), std::size_t(0));

    // The changes reach the file with the next save.
    QCOMPARE(store.SaveFile(), 0);
    XMLDeviceInfo reread;
    reread.SetFullRecord(true);
    QCOMPARE(reread.LoadFile(Utf8(path)), 0);
    groups.clear();
    reread.GetChildGroups(1, groups, false);
    QCOMPARE(Ids(groups), (std::vector<int>{2}));
    groups.clear();
    QCOMPARE(reread.GetChildGroups(999, groups, true), 0);
    QVERIFY(groups.empty());
}

void TestXMLDeviceInfo::unreadableElementsAreSkipped()
{
    QTemporaryDir dir;
    const QString path = CopyFixture(dir, "missing_port.xml");
    XMLDeviceInfo full;
    full.SetFullRecord(true);
    QCOMPARE(full.LoadFile(Utf8(path)), 0);

    // Device 2 has no Port: invisible to the finders of a full-record store...
    QVERIFY(full.HasDeviceAddress("10.0.0.1", 80));
    QVERIFY(!full.HasDeviceAddress("10.0.0.2", 0));
    QVERIFY(!full.HasDeviceMac("M2"));
    QVERIFY(!full.HasDeviceName("No port"));
    QVERIFY(!full.FindDeviceElementByAddress("10.0.0.2"));
    DEVICE_INFO d = MakeDevice(LOGIN_TYPE_IP, "10.0.0.2", 80, 1);
    QVERIFY(!full.UpdateDevice(2, d));
    // ...while a walk returns it partly read: the id, and numbers read before the missing one.
    std::vector<DEVICE_INFO> devices = ReadAllDevices(full);
    QCOMPARE(int(devices.size()), 2);
    QCOMPARE(devices[1].nID, 2);
    QCOMPARE(devices[1].szDevName[0], '\0');
    QCOMPARE(devices[1].nLoginType, 0);

    // A store without full records finds it by its id.
    XMLDeviceInfo ids;
    QCOMPARE(ids.LoadFile(Utf8(path)), 0);
    QVERIFY(ids.UpdateDevice(2, d));

    // A group without ID hides what is nested in it, and is not handed out.
    std::vector<ORG_INFO> groups;
    full.GetChildGroups(1, groups, true);
    QVERIFY(groups.empty());
    ORG_INFO hidden;
    hidden.nID = 3;
    QVERIFY(!full.UpdateGroup(hidden));
}

void TestXMLDeviceInfo::deviceOperations()
{
    QTemporaryDir dir;
    const QString path = CopyFixture(dir, "full.xml");
    XMLDeviceInfo store;
    store.SetFullRecord(true);
    QCOMPARE(store.LoadFile(Utf8(path)), 0);

    QVERIFY(store.HasDeviceAddress("192.168.1.10", 37777));
    QVERIFY(!store.HasDeviceAddress("192.168.1.10", 37778));
    QVERIFY(!store.HasDeviceAddress("192.168.1.1", 37777));
    QVERIFY(store.HasDeviceMac("SN-0000111122223333444455556666777"));
    QVERIFY(!store.HasDeviceMac("SN-000011112222333344445555666677"));
    QVERIFY(store.HasDeviceName("Yard camera"));
    QVERIFY(!store.HasDeviceName("yard camera"));
    QVERIFY(!store.HasDeviceName(nullptr));
    TiXmlElement *e = store.FindDeviceElementByAddress("CLOUD-42");
    QVERIFY(e);
    QCOMPARE(QByteArray(e->Attribute("ID")), QByteArray("11"));

    // UpdateDevice rewrites the element in place and saves at once.
    DEVICE_INFO d = MakeDevice(LOGIN_TYPE_DOMAIN, "nvr.example.org", 9000, 4);
    d.nID = 8;
    QVERIFY(store.UpdateDevice(8, d));
    const QStringList lines = CanonicalFile(path);
    QVERIFY(lines.contains(QStringLiteral(
        " Device ID=[8] bIp=[1] MAC=[] DevName=[New device] Adress=[nvr.example.org] Port=[9000] "
        "UserName=[admin] PassWord=[pw] TotalChannel=[4] DigitChannel=[4] AlarmChannel=[1] DevFac=[1] "
        "DevType=[1] OrgID=[4]")));
    QVERIFY(!store.UpdateDevice(404, d));

    QCOMPARE(store.RemoveDevice(404), -1);
    QCOMPARE(store.RemoveDevice(8), 0);
    QVERIFY(!store.HasDeviceAddress("nvr.example.org", 9000));

    // Texts longer than a record's field are cut and stay terminated.
    XMLDeviceInfo fresh;
    fresh.SetFullRecord(true);
    QTemporaryDir dir2;
    fresh.LoadFile(Utf8(dir2.filePath("data.xml")));
    fresh.AddDevice(d);
    fresh.SaveFile();
    TiXmlDocument doc;
    QCOMPARE(LoadXmlFile(dir2.filePath("data.xml"), doc), 0);
    TiXmlElement *dev = doc.FirstChildElement("DeviceInfo")->FirstChildElement("Device");
    dev->SetAttribute("DevName", std::string(500, 'n'));
    dev->SetAttribute("MAC", std::string(38, 'm') + "\xC3\xA9"); // 40 bytes: "é" does not fit whole
    QCOMPARE(SaveXmlFile(doc, dir2.filePath("data.xml")), 0);
    QCOMPARE(fresh.LoadFile(Utf8(dir2.filePath("data.xml"))), 0);
    DEVICE_INFO longOne;
    std::memset(&longOne.szDevName, 'x', sizeof longOne.szDevName);
    QCOMPARE(fresh.GetFirstDevice(longOne), 0);
    QCOMPARE(QByteArray(longOne.szDevName), QByteArray(63, 'n'));
    QCOMPARE(QByteArray(longOne.szMac), QByteArray(38, 'm'));
    // The finders compare the whole text of the file, not the cut copy.
    QVERIFY(fresh.HasDeviceName(std::string(500, 'n').c_str()));
    QVERIFY(!fresh.HasDeviceName(std::string(63, 'n').c_str()));
}

void TestXMLDeviceInfo::cursorsSurviveRemovalAndReload()
{
    QTemporaryDir dir;
    const QString path = CopyFixture(dir, "full.xml");
    XMLDeviceInfo store;
    store.SetFullRecord(true);
    QCOMPARE(store.LoadFile(Utf8(path)), 0);

    // Removing the device the walk stands on: the walk goes on with the next one.
    DEVICE_INFO d;
    QCOMPARE(store.GetFirstDevice(d), 0);
    QCOMPARE(d.nID, 7);
    QCOMPARE(store.RemoveDevice(8), 0);
    QCOMPARE(store.GetNextDevice(d), 0);
    QCOMPARE(d.nID, 9);
    store.RemoveGroup(3, true); // removes devices 10 and 11, the next two of the walk
    QCOMPARE(store.GetNextDevice(d), 0);
    QCOMPARE(d.nID, 12);
    QCOMPARE(store.GetNextDevice(d), -1);

    // Removing the group the group walk stands on.
    ORG_INFO extra;
    extra.nParentID = 99;
    store.AddGroup(extra);
    ORG_INFO g;
    QCOMPARE(store.GetFirstGroup(g), 0);
    store.RemoveGroup(extra.nID, true);
    QCOMPARE(store.GetNextGroup(g), -1);

    // A reload or Clear ends both walks instead of leaving them in freed elements.
    store.GetFirstDevice(d);
    store.GetFirstGroup(g);
    store.AddGroup(extra);
    QCOMPARE(store.LoadFile(Utf8(path)), 0);
    QCOMPARE(store.GetNextDevice(d), -1);
    QCOMPARE(store.GetNextGroup(g), -1);
    store.GetFirstDevice(d);
    store.Clear();
    QCOMPARE(store.GetNextDevice(d), -1);
    QCOMPARE(store.GetFirstDevice(d), -1);
    QCOMPARE(store.GetFirstGroup(g), -1);
    // Cleared and refilled, the document starts with the declaration again.
    DEVICE_INFO n = MakeDevice(LOGIN_TYPE_IP, "10.0.0.1", 80, 1);
    store.AddDevice(n);
    QCOMPARE(store.SaveFile(), 0);
    QCOMPARE(CanonicalFile(path).value(0), QStringLiteral("?xml version=1.0 encoding=UTF-8"));
}

ORG_INFO Group(int id, int parent, const char *name)
{
    ORG_INFO g;
    g.nID = id;
    g.nParentID = parent;
    CopyFixedText(g.szOrgName, name);
    return g;
}

QStringList ChildNames(XMLDeviceInfo &store, int id, bool recursive = false)
{
    std::vector<ORG_INFO> groups;
    store.GetChildGroups(id, groups, recursive);
    QStringList out;
    for (const ORG_INFO &g : groups)
        out << QStringLiteral("%1 %2").arg(g.nID).arg(FixedTextToString(g.szOrgName));
    return out;
}

// Groups are found by id after every kind of edit, the first in document
// order where an id occurs twice.
void TestXMLDeviceInfo::groupLookupsFollowEdits()
{
    QTemporaryDir dir;
    const QString path = CopyFixture(dir, "full.xml");
    XMLDeviceInfo store;
    store.SetFullRecord(true);
    QCOMPARE(store.LoadFile(Utf8(path)), 0);
    QCOMPARE(ChildNames(store, 1, true), (QStringList{"2 North", "4 Depot", "6 Gate & Yard", "3 South", QString::fromUtf8("5 Süd-Lager")}));

    store.RemoveGroup(2, true);
    QVERIFY(ChildNames(store, 4).isEmpty());
    QVERIFY(!store.UpdateGroup(Group(4, 2, "Gone")));
    ORG_INFO seven = Group(7, 4, "Seven"); // its parent is gone: a top-level group
    QVERIFY(store.AddGroup(seven));
    QCOMPARE(ChildNames(store, 1, true), (QStringList{"3 South", QString::fromUtf8("5 Süd-Lager")}));

    ORG_INFO second = Group(3, 7, "Second three");
    QVERIFY(store.AddGroup(second));
    QCOMPARE(ChildNames(store, 7), QStringList{"3 Second three"});
    QVERIFY(store.UpdateGroup(Group(3, 1, "Renamed")));
    QCOMPARE(ChildNames(store, 1), QStringList{"3 Renamed"});
    QCOMPARE(ChildNames(store, 3), QStringList{QString::fromUtf8("5 Süd-Lager")});

    store.RemoveGroup(3, true); // the first of the two
    QCOMPARE(ChildNames(store, 1), QStringList());
    QVERIFY(store.UpdateGroup(Group(3, 7, "Again")));
    QCOMPARE(ChildNames(store, 7), QStringList{"3 Again"});
    ORG_INFO eight = Group(8, 3, "Eight");
    QVERIFY(store.AddGroup(eight));
    QCOMPARE(ChildNames(store, 3), QStringList{"8 Eight"});

    // The index is rebuilt by a load and emptied by Clear.
    QCOMPARE(store.SaveFile(), 0);
    QCOMPARE(store.LoadFile(Utf8(path)), 0);
    QCOMPARE(ChildNames(store, 7, true), (QStringList{"3 Again", "8 Eight"}));
    store.Clear();
    QVERIFY(ChildNames(store, 7).isEmpty());
    QVERIFY(!store.UpdateGroup(Group(3, 7, "None")));
}

// Moves the store's manual clock by one tick and waits until the saver has
// checked that tick.
bool Tick(CManualClock &clock, const XMLDeviceInfo &store, int tickMs)
{
    const int before = store.CheckedTicks();
    clock.AdvanceMs(tickMs);
    QDeadlineTimer deadline(10000);
    while (store.CheckedTicks() == before && !deadline.hasExpired())
        QThread::usleep(100);
    return store.CheckedTicks() == before + 1;
}

// Starts the saver and waits for its first check.
bool StartSaver(XMLDeviceInfo &store)
{
    store.start();
    QDeadlineTimer deadline(10000);
    while (store.CheckedTicks() == 0 && !deadline.hasExpired())
        QThread::usleep(100);
    return store.CheckedTicks() == 1;
}

const int kTickMs = 1000;

// Waits until `counter` of the store reaches `n`.
bool WaitCount(const XMLDeviceInfo &store, int (XMLDeviceInfo::*counter)() const, int n)
{
    QDeadlineTimer deadline(10000);
    while ((store.*counter)() < n && !deadline.hasExpired())
        QThread::usleep(100);
    return (store.*counter)() >= n;
}

void TestXMLDeviceInfo::saverWritesSaveSoonWithinATick()
{
    QTemporaryDir dir;
    const QString path = CopyFixture(dir, "full.xml");
    auto clock = std::make_shared<CManualClock>();
    XMLDeviceInfo store(clock);
    store.SetFullRecord(true);
    QCOMPARE(store.LoadFile(Utf8(path)), 0);
    QVERIFY(StartSaver(store));

    DEVICE_INFO d = MakeDevice(LOGIN_TYPE_IP, "10.20.30.40", 80, 1);
    QVERIFY(store.AddDevice(d));
    store.SaveSoon();
    // The request wakes the idle saver, which saves a tick later.
    QVERIFY(WaitCount(store, &XMLDeviceInfo::Wakes, 1));
    QVERIFY(!ReadAll(path).contains("10.20.30.40"));
    QVERIFY(Tick(*clock, store, kTickMs));
    QVERIFY(ReadAll(path).contains("10.20.30.40"));
    store.Stop();
    QVERIFY(store.isFinished());
}

void TestXMLDeviceInfo::saverWritesOnItsThirtiethTick()
{
    QTemporaryDir dir;
    const QString path = CopyFixture(dir, "full.xml");
    auto clock = std::make_shared<CManualClock>();
    XMLDeviceInfo store(clock);
    store.SetFullRecord(true);
    QCOMPARE(store.LoadFile(Utf8(path)), 0);
    DEVICE_INFO d = MakeDevice(LOGIN_TYPE_IP, "10.20.30.41", 80, 1);
    QVERIFY(store.AddDevice(d));

    // The change is seen at the first check; the save falls on the 30th.
    QVERIFY(StartSaver(store));
    for (int tick = 2; tick < XMLDeviceInfo::kSaveTicks; ++tick)
        QVERIFY(Tick(*clock, store, kTickMs));
    QVERIFY(!ReadAll(path).contains("10.20.30.41"));
    QVERIFY(Tick(*clock, store, kTickMs));
    QVERIFY(ReadAll(path).contains("10.20.30.41"));
    store.Stop();
}


void TestXMLDeviceInfo::saverSleepsWithoutChange()
{
    QTemporaryDir dir;
    const QString path = CopyFixture(dir, "full.xml");
    auto clock = std::make_shared<CManualClock>();
    XMLDeviceInfo store(clock);
    store.SetFullRecord(true);
    QCOMPARE(store.LoadFile(Utf8(path)), 0);
    // Whatever the saver would write differs from this marker.
    QVERIFY(WriteFile(path, "marker"));
    QVERIFY(StartSaver(store));
    QVERIFY(WaitCount(store, &XMLDeviceInfo::IdleWaits, 1));
    // Two periods of the periodic save pass: an idle saver neither writes nor
    // looks, since nothing can be due.
    for (int tick = 0; tick < 2 * XMLDeviceInfo::kSaveTicks; ++tick)
        clock->AdvanceMs(kTickMs);
    // A change wakes it; the tick after it is its second look since the
    // start, so none came in between.
    DEVICE_INFO d = MakeDevice(LOGIN_TYPE_IP, "10.0.0.8", 80, 1);
    QVERIFY(store.AddDevice(d));
    QVERIFY(WaitCount(store, &XMLDeviceInfo::Wakes, 1));
    QVERIFY(Tick(*clock, store, kTickMs));
    QCOMPARE(store.CheckedTicks(), 2);
    QCOMPARE(ReadAll(path), QByteArray("marker"));
    // The change is saved on the 30th tick of its own, then the saver sleeps
    // again.
    for (int tick = 2; tick < XMLDeviceInfo::kSaveTicks; ++tick)
        QVERIFY(Tick(*clock, store, kTickMs));
    QVERIFY(!ReadAll(path).contains("10.0.0.8"));
    QVERIFY(Tick(*clock, store, kTickMs));
    QVERIFY(ReadAll(path).contains("10.0.0.8"));
    QVERIFY(WaitCount(store, &XMLDeviceInfo::IdleWaits, 2));
    QVERIFY(store.Stop());

    // A store whose file could not be loaded never writes over it, changes or not.
    const QString broken = CopyFixture(dir, "broken.xml");
    const QByteArray before = ReadAll(broken);
    XMLDeviceInfo failed(clock);
    QCOMPARE(failed.LoadFile(Utf8(broken)), -102);
    QVERIFY(StartSaver(failed));
    failed.AddDevice(d);
    failed.SaveSoon();
    QVERIFY(WaitCount(failed, &XMLDeviceInfo::Wakes, 1));
    for (int tick = 0; tick < XMLDeviceInfo::kSaveTicks + 1; ++tick)
        QVERIFY(Tick(*clock, failed, kTickMs));
    QCOMPARE(ReadAll(broken), before);
    QVERIFY(failed.Stop());
    QCOMPARE(ReadAll(broken), before);
}

void TestXMLDeviceInfo::stopSavesWhatWaits()
{
    QTemporaryDir dir;
    const QString path = CopyFixture(dir, "full.xml");
    auto clock = std::make_shared<CManualClock>();
    XMLDeviceInfo store(clock);
    store.SetFullRecord(true);
    QCOMPARE(store.LoadFile(Utf8(path)), 0);
    QVERIFY(StartSaver(store));
    DEVICE_INFO d = MakeDevice(LOGIN_TYPE_IP, "10.0.0.7", 80, 1);
    QVERIFY(store.AddDevice(d));
    QVERIFY(!ReadAll(path).contains("10.0.0.7"));
    // Long before the periodic save, the close-down's stop writes it.
    QVERIFY(store.Stop());
    QVERIFY(store.isFinished());
    QVERIFY(ReadAll(path).contains("10.0.0.7"));

    // A store whose saver never ran (a page's short-lived one) writes
    // nothing at its stop.
    const QString other = CopyFixture(dir, "full.xml", QStringLiteral("page.xml"));
    const QByteArray before = ReadAll(other);
    XMLDeviceInfo page(clock);
    QCOMPARE(page.LoadFile(Utf8(other)), 0);
    page.AddDevice(d);
    QVERIFY(page.Stop());
    QCOMPARE(ReadAll(other), before);
}

void TestXMLDeviceInfo::saverStopsPromptly()
{
    XMLDeviceInfo idle;
    idle.Stop(); // never started: nothing to wait for
    QVERIFY(!idle.isRunning());

    // Ticks of an hour on a clock that does not move, nothing to save: only
    // the stop can end the saver's sleep, well before the stop's own bound.
    auto clock = std::make_shared<CManualClock>();
    XMLDeviceInfo store(clock);
    store.SetTickInterval(60 * 60 * 1000);
    QVERIFY(StartSaver(store));
    store.Stop();
    QVERIFY(store.isFinished());

    // Destroyed while waiting: the destructor stops it the same way, without
    // reporting a saver that did not end in time.
    static QStringList reports;
    reports.clear();
    QtMessageHandler previous = nullptr;
    {
        XMLDeviceInfo running(clock);
        running.SetTickInterval(60 * 60 * 1000);
        QVERIFY(StartSaver(running));
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                reports.append(text);
        });
    }
    qInstallMessageHandler(previous);
    QCOMPARE(reports, QStringList());
}

namespace {

// What the store's save-failure handler was told, from whichever thread.
struct FAILURES_TOLD {
    QMutex lock;
    QStringList paths;
    QStringList reasons;
    int Count()
    {
        QMutexLocker locker(&lock);
        return paths.size();
    }
};

} // namespace

// A save that fails (data.xml's name taken by a folder) keeps the change,
// logs one warning and tells the handler once; the saver tries again on a
// back-off of 1, 2, 4, 8, 16, then 30 ticks, which neither a save-soon
// request nor a device update brings forward; once the name is free the next
// try writes the whole file, and a later failure is a new run, told again.
void TestXMLDeviceInfo::failedSaveIsToldOnceAndRetriedWithBackOff()
{
    QTemporaryDir dir;
    const QString path = CopyFixture(dir, "full.xml");
    auto clock = std::make_shared<CManualClock>();
    XMLDeviceInfo store(clock);
    store.SetFullRecord(true);
    QCOMPARE(store.LoadFile(Utf8(path)), 0);
    FAILURES_TOLD told;
    store.SetSaveFailureHandler([&told](const QString &file, const QString &reason) {
        QMutexLocker locker(&told.lock);
        told.paths.append(file);
        told.reasons.append(reason);
    });
    testsupport::CategoryLog warnings("ovx.store.devicefile", QtWarningMsg);
    QVERIFY(StartSaver(store));

    QVERIFY(QFile::remove(path) && QDir().mkdir(path));
    DEVICE_INFO d = MakeDevice(LOGIN_TYPE_IP, "10.9.8.7", 80, 1);
    QVERIFY(store.AddDevice(d));
    store.SaveSoon();
    QVERIFY(WaitCount(store, &XMLDeviceInfo::Wakes, 1));
    // Check n after the change tries a save exactly when n is one of these.
    const std::set<int> tries{1, 2, 4, 8, 16, 32, 62};
    int expected = 0;
    for (int check = 1; check <= 62; ++check) {
        if (check == 9)
            store.SaveSoon();
        if (check == 10) {
            const int before = store.SaveAttempts();
            QVERIFY(store.UpdateDevice(d.nID, d));
            QCOMPARE(store.SaveAttempts(), before);
        }
        QVERIFY(Tick(*clock, store, kTickMs));
        expected += int(tries.count(check));
        QVERIFY2(store.SaveAttempts() == expected,
                 qPrintable(QStringLiteral("check %1: %2 tries").arg(check).arg(store.SaveAttempts())));
        QVERIFY(QFileInfo(path).isDir());
    }
    QVERIFY(store.IsSaveFailing());
    QCOMPARE(told.Count(), 1);
    QCOMPARE(told.paths.first(), path);
    QVERIFY(!told.reasons.first().isEmpty());
    QCOMPARE(warnings.Lines().size(), 1);
    QVERIFY(warnings.Lines().first().contains(path) && warnings.Lines().first().contains(told.reasons.first()));

    // The name is free: the next try (30 ticks on) writes the whole file.
    QVERIFY(QDir().rmdir(path));
    for (int check = 63; check < 92; ++check) {
        QVERIFY(Tick(*clock, store, kTickMs));
        QVERIFY(!QFileInfo::exists(path));
    }
    QVERIFY(Tick(*clock, store, kTickMs));
    QCOMPARE(store.SaveAttempts(), expected + 1);
    TiXmlDocument written;
    QCOMPARE(LoadXmlFile(path, written), int(XmlResult::Ok));
    XMLDeviceInfo back;
    back.SetFullRecord(true);
    QCOMPARE(back.LoadFile(Utf8(path)), 0);
    QVERIFY(back.HasDeviceAddress("10.9.8.7", 80));
    QCOMPARE(ReadAllDevices(back).size(), ReadAllDevices(store).size());
    QVERIFY(!store.IsSaveFailing());

    // Taken again: a new run, told again, its first retry a tick later.
    QVERIFY(QFile::remove(path) && QDir().mkdir(path));
    QVERIFY(store.RemoveDevice(d.nID) == 0);
    store.SaveSoon();
    QVERIFY(WaitCount(store, &XMLDeviceInfo::Wakes, 2));
    QVERIFY(Tick(*clock, store, kTickMs));
    QVERIFY(Tick(*clock, store, kTickMs));
    QCOMPARE(store.SaveAttempts(), expected + 3);
    QCOMPARE(told.Count(), 2);
    QCOMPARE(warnings.Lines().size(), 2);
    QVERIFY(QDir().rmdir(path));
    QVERIFY(store.Stop());
    QVERIFY(back.LoadFile(Utf8(path)) == 0 && !back.HasDeviceAddress("10.9.8.7", 80));
    QCOMPARE(told.Count(), 2);
}

// A failure that comes before anyone listens (a save at the log-in) is told
// to the handler installed later, once; a removed handler hears nothing.
void TestXMLDeviceInfo::failureToldWhenAHandlerComes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.xml");
    XMLDeviceInfo store;
    QCOMPARE(store.LoadFile(Utf8(path)), -102); // no file yet
    DEVICE_INFO d;
    d.nID = 3;
    QVERIFY(store.AddDevice(d));
    QVERIFY(QDir().mkdir(path));
    QCOMPARE(store.SaveFile(), -102);
    QVERIFY(store.IsSaveFailing());

    QStringList told;
    store.SetSaveFailureHandler([&told](const QString &file, const QString &) { told.append(file); });
    QCOMPARE(told, QStringList{path});
    QCOMPARE(store.SaveFile(), -102);
    store.SetSaveFailureHandler(nullptr);
    QVERIFY(QDir().rmdir(path));
    QCOMPARE(store.SaveFile(), 0);
    QVERIFY(!store.IsSaveFailing());
    QVERIFY(QFile::remove(path) && QDir().mkdir(path));
    QCOMPARE(store.SaveFile(), -102);
    QCOMPARE(told, QStringList{path});
}

QTEST_GUILESS_MAIN(TestXMLDeviceInfo)
#include "tst_xmldeviceinfo.moc"
