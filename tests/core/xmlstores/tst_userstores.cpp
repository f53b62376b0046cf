/*
 * Tests the user list store and the per-user info store by loading fixture XML files, saving them
 * again and comparing the result line by line with the fixtures. They also rebuild the same
 * documents from scratch through AddUser, AddDevice and direct field writes. The helpers walk a
 * store through its GetFirst/GetNext cursor, so any helper call restarts that store's walk.
 * Data-driven rows pair each load result code with what a later save to the same path returns, and
 * check that a refused save leaves the file's bytes and the folder unchanged. Further cases cover
 * partial loads, id allocation, erasing during a walk, copies, permission bits, device edits and
 * overlong texts.
 */
#include "core/util/FixedText.h"
#include "core/util/PasswordCipher.h"
#include "core/xmlstores/UserInfoStore.h"
#include "core/xmlstores/UserListStore.h"
#include "core/xmlstores/XmlFile.h"
#include "core/xmlstores/XmlStoreTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <tinyxml.h>

namespace {

using XmlStoreTest::CanonicalFile;
using XmlStoreTest::ReadAll;

// Resolves a name in the "users" fixture folder; tests that save back to the loaded path must use
// CopyFixture instead, or they would write over the fixture.
QString Fixture(const QString &name)
{
    return XmlStoreTest::FixturePath(QStringLiteral("users"), name);
}

// Keeps the fixture's own name, so resultCodes can check that the folder still holds exactly that
// one file after a refused save.
QString CopyFixture(const QTemporaryDir &dir, const QString &name)
{
    return XmlStoreTest::CopyFileInto(Fixture(name), dir, name);
}

// AddUser writes the id it assigns back into this entry, as addUser checks with UserID becoming 1,
// so callers pass a named local rather than a temporary.
USER_LIST_ENTRY Entry(const char *name)
{
    USER_LIST_ENTRY e;
    e.Clear();
    CopyFixedText(e.UserName, name);
    return e;
}

USER_DEVICE Device(const char *name, const char *ip, int port, int type, int id)
{
    USER_DEVICE d;
    CopyFixedText(d.DeviceName, name);
    CopyFixedText(d.DeviceIP, ip);
    d.DevicePort = port;
    d.DeviceType = type;
    d.ID = id;
    return d;
}

// Passing false to GetNextUser keeps each entry; true would remove the entry the cursor stood on.
// The ids come back in document order.
QList<int> Ids(CUserListStore &store)
{
    QList<int> ids;
    USER_LIST_ENTRY e;
    for (int r = store.GetFirstUser(e); r == 0; r = store.GetNextUser(e, false))
        ids << e.UserID;
    return ids;
}

// Same walk as Ids; GetNextDevice has no erase flag, and a nonzero result (-1 in these tests) ends
// the loop.
QList<int> DeviceIds(CUserInfoStore &store)
{
    QList<int> ids;
    USER_DEVICE d;
    for (int r = store.GetFirstDevice(d); r == 0; r = store.GetNextDevice(d))
        ids << d.ID;
    return ids;
}

} // namespace

class TestUserStores : public QObject
{
    Q_OBJECT
private slots:
    void userListRoundTrip();
    void userInfoRoundTrip();
    void resultCodes_data();
    void resultCodes();
    void partialLoadsKeepWhatWasRead();
    void addUser();
    void walkWithErase();
    void removeAndCopyUsers();
    void powerBits_data();
    void powerBits();
    void userDevices();
    void textsAreBounded();
};

// Id 4 is not in the fixture, so GetUser returns -1; the escaped "&" and the UTF-8 "ë" must both
// survive the load.
void TestUserStores::userListRoundTrip()
{
    QTemporaryDir dir;
    CUserListStore store;
    QCOMPARE(store.LoadFile(Fixture("userlist.xml").toUtf8()), 0);
    QCOMPARE(Ids(store), (QList<int>{1, 2, 3}));
    USER_LIST_ENTRY e;
    QCOMPARE(store.GetUser(2, e), 0);
    QCOMPARE(QByteArray(e.UserName), QByteArray("Operator & Co"));
    QCOMPARE(store.GetUser(3, e), 0);
    QCOMPARE(QString::fromUtf8(e.UserName), QString::fromUtf8("Zoë"));
    QCOMPARE(store.GetUser(4, e), -1);

    const QString saved = dir.filePath("userlist.xml");
    QCOMPARE(store.SaveFile(saved.toUtf8()), 0);
    // CanonicalFile yields the file as a list of lines, so the check is on structure and values,
    // not on raw bytes.
    QCOMPARE(CanonicalFile(saved), CanonicalFile(Fixture("userlist.xml")));
    QVERIFY(ReadAll(saved).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));

    // Built again from the entries through AddUser: the same document.
    CUserListStore rebuilt;
    for (const char *name : {"admin", "Operator & Co", "Zoë"}) {
        USER_LIST_ENTRY n = Entry(name);
        // Because the rebuilt file equals the fixture, GlobalID included, the three names must
        // receive ids 1, 2 and 3 in the order they are added.
        QVERIFY(rebuilt.AddUser(n) > 0);
    }
    const QString again = dir.filePath("again.xml");
    QCOMPARE(rebuilt.SaveFile(again.toUtf8()), 0);
    QCOMPARE(CanonicalFile(again), CanonicalFile(Fixture("userlist.xml")));
}

void TestUserStores::userInfoRoundTrip()
{
    QTemporaryDir dir;
    CUserInfoStore store;
    QCOMPARE(store.LoadFile(Fixture("userinfo.xml").toUtf8()), 0);
    QCOMPARE(store.UserID, 2);
    QCOMPARE(QByteArray(store.UserName), QByteArray("Operator & Co"));
    QCOMPARE(QByteArray(store.PicturePath), QByteArray("/home/op/Pictures/op.png"));
    QCOMPARE(QByteArray(store.UserPhone), QByteArray("+49 30 1234567"));
    QCOMPARE(store.UserType, int(USER_TYPE_NORMAL));
    QCOMPARE(store.UserPower, 0x14);
    QCOMPARE(DeviceIds(store), (QList<int>{7, 10, 12}));
    // The stored text is the enciphered password.
    char password[PASSWORD_BUFFER_SIZE] = {};
    // The password field holds enciphered text, so the plain value can only be read through
    // DecryptPassword, which returns true on success.
    QVERIFY(DecryptPassword(store.UserPassword, password, sizeof password));
    QCOMPARE(QByteArray(password), QByteArray("op-pass"));

    const QString saved = dir.filePath("userinfo.xml");
    QCOMPARE(store.SaveFile(saved.toUtf8()), 0);
    QCOMPARE(CanonicalFile(saved), CanonicalFile(Fixture("userinfo.xml")));
    // It holds the password text: readable by its owner only.
    QVERIFY(!(QFile(saved).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));

    // Built again field by field, the way the user page fills a record.
    CUserInfoStore rebuilt;
    rebuilt.UserID = 2;
    CopyFixedText(rebuilt.UserName, "Operator & Co");
    CopyFixedText(rebuilt.PicturePath, "/home/op/Pictures/op.png");
    CopyFixedText(rebuilt.UserPhone, "+49 30 1234567");
    // The rebuilt file equals the fixture only if EncryptPassword gives the same text for
    // "op-pass" as the stored one, so the cipher's output must not vary between runs.
    QVERIFY(EncryptPassword("op-pass", rebuilt.UserPassword, sizeof rebuilt.UserPassword));
    rebuilt.UserPower = USER_POWER_PTZ | USER_POWER_DEVICE_MANAGE;
    // AddDevice returns 0 on success. Devices are saved in the order they are added, which gives
    // 7, 10, 12 as in the fixture.
    QCOMPARE(rebuilt.AddDevice(Device("Front door", "192.168.1.10", 37777, 0, 7)), 0);
    QCOMPARE(rebuilt.AddDevice(Device("Kamera Süd", "P2PV1-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 0, 2, 10)), 0);
    QCOMPARE(rebuilt.AddDevice(Device("Lobby <main>", "cam.example.net", 8000, 1, 12)), 0);
    const QString again = dir.filePath("again.xml");
    QCOMPARE(rebuilt.SaveFile(again.toUtf8()), 0);
    QCOMPARE(CanonicalFile(again), CanonicalFile(Fixture("userinfo.xml")));
}

// In these rows, -101 means a null path, -102 an unreadable or unparseable file, -201 a missing
// Userinfo root, -401 a missing numeric attribute and -402 a missing text attribute. After a load
// that fails on a file that exists, the save returns -102. A missing file loads with -102, yet the
// save returns 0 and creates the file.
void TestUserStores::resultCodes_data()
{
    QTest::addColumn<bool>("userList");   // userlist.xml store, else userinfo.xml store
    QTest::addColumn<QString>("fixture"); // empty: null path; "<missing>": no such file
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("saveAfter");   // result of saving back to the same path

    QTest::newRow("list -101 null path") << true << QString() << -101 << -101;
    QTest::newRow("list -102 broken") << true << "userlist_broken.xml" << -102 << -102;
    QTest::newRow("list -102 missing") << true << "<missing>" << -102 << 0;
    QTest::newRow("list -201 no Userinfo") << true << "userlist_no_root.xml" << -201 << -102;
    QTest::newRow("list -401 GlobalID without ID") << true << "userlist_globalid_without_id.xml" << -401 << -102;
    QTest::newRow("list -401 User without UserID") << true << "userlist_user_without_id.xml" << -401 << -102;
    QTest::newRow("list -402 User without UserName") << true << "userlist_user_without_name.xml" << -402 << -102;
    QTest::newRow("info -101 null path") << false << QString() << -101 << -101;
    QTest::newRow("info -102 broken") << false << "userinfo_broken.xml" << -102 << -102;
    QTest::newRow("info -201 no Userinfo") << false << "userinfo_no_root.xml" << -201 << -102;
    QTest::newRow("info -402 no UserPhone") << false << "userinfo_no_phone.xml" << -402 << -102;
    QTest::newRow("info -401 no UserPower") << false << "userinfo_no_power.xml" << -401 << -102;
    QTest::newRow("info -402 device without DeviceIP") << false << "userinfo_device_without_ip.xml" << -402 << -102;
    QTest::newRow("info -401 device without DevicePort") << false << "userinfo_device_without_port.xml" << -401 << -102;
}

void TestUserStores::resultCodes()
{
    QFETCH(bool, userList);
    QFETCH(QString, fixture);
    QFETCH(int, expected);
    QFETCH(int, saveAfter);

    QTemporaryDir dir;
    QString path;
    if (fixture == QLatin1String("<missing>"))
        path = dir.filePath("missing.xml");
    else if (!fixture.isEmpty())
        path = CopyFixture(dir, fixture);
    const QByteArray before = ReadAll(path);
    const QByteArray utf8 = path.toUtf8();
    // The byte array is held in its own variable because p points into its data; taking constData
    // of a temporary would leave p dangling.
    const char *p = path.isEmpty() ? nullptr : utf8.constData();

    CUserListStore list;
    CUserInfoStore info;
    if (userList) {
        QCOMPARE(list.LoadFile(p), expected);
        QCOMPARE(list.SaveFile(p), saveAfter);
        // A copy of the store keeps the refusal.
        QCOMPARE(list.Clone()->SaveFile(p), saveAfter);
    } else {
        QCOMPARE(info.LoadFile(p), expected);
        QCOMPARE(info.SaveFile(p), saveAfter);
        QCOMPARE(info.Clone()->SaveFile(p), saveAfter);
    }
    // A refused save must leave the bytes as they were and create no side file next to the
    // original.
    if (!path.isEmpty() && saveAfter != 0) {
        QCOMPARE(ReadAll(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{fixture});
    }
    if (saveAfter == 0) // a file that did not exist is created by the save
        QVERIFY(QFile::exists(path));

    // Once the file loads, the store writes it again.
    if (!path.isEmpty() && saveAfter != 0) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(Fixture(userList ? "userlist.xml" : "userinfo.xml"), path));
        QCOMPARE(userList ? list.LoadFile(p) : info.LoadFile(p), 0);
        QCOMPARE(userList ? list.SaveFile(p) : info.SaveFile(p), 0);
    }
}

void TestUserStores::partialLoadsKeepWhatWasRead()
{
    CUserListStore list;
    // The fixture's first User (id 1) loads before the faulty one, and it stays in the store
    // despite the -401.
    QCOMPARE(list.LoadFile(Fixture("userlist_user_without_id.xml").toUtf8()), -401);
    QCOMPARE(Ids(list), (QList<int>{1}));
    // A file that cannot be loaded leaves the store as it was.
    QCOMPARE(list.LoadFile(Fixture("userlist_broken.xml").toUtf8()), -102);
    QCOMPARE(Ids(list), (QList<int>{1}));

    CUserInfoStore info;
    QCOMPARE(info.LoadFile(Fixture("userinfo.xml").toUtf8()), 0);
    // Without UserPhone: nothing of the record is taken (the device list is emptied first).
    QCOMPARE(info.LoadFile(Fixture("userinfo_no_phone.xml").toUtf8()), -402);
    // These values all come from the earlier good load; the failed load changed none of them.
    QCOMPARE(info.UserID, 2);
    QCOMPARE(info.UserType, 0);
    QCOMPARE(info.UserPower, 0x14);
    QCOMPARE(QByteArray(info.UserName), QByteArray("Operator & Co"));
    QCOMPARE(DeviceIds(info), QList<int>{});

    // Numbers are taken up to the first missing one; the texts are not.
    QCOMPARE(info.LoadFile(Fixture("userinfo_no_power.xml").toUtf8()), -401);
    // The fixture gives UserID 5 and UserType 1, then lacks UserPower, so the 0x14 from the first
    // load remains.
    QCOMPARE(info.UserID, 5);
    QCOMPARE(info.UserType, 1);
    QCOMPARE(info.UserPower, 0x14);
    QCOMPARE(QByteArray(info.UserName), QByteArray("Operator & Co"));

    QCOMPARE(info.LoadFile(Fixture("userinfo_device_without_port.xml").toUtf8()), -401);
    // This time the error comes from a device element: the record's own texts are taken (UserName
    // becomes "night"), and the device list holds only id 1.
    QCOMPARE(DeviceIds(info), QList<int>{1});
    QCOMPARE(QByteArray(info.UserName), QByteArray("night"));
}

void TestUserStores::addUser()
{
    QTemporaryDir dir;
    CUserListStore store;
    USER_LIST_ENTRY first = Entry("Zoë");
    // AddUser returns the new id and writes it into the entry; a name that matches
    // case-insensitively returns -1.
    QCOMPARE(store.AddUser(first), 1);
    QCOMPARE(first.UserID, 1);
    // Names are compared ignoring case, also beyond ASCII.
    USER_LIST_ENTRY same = Entry("ZOË");
    QCOMPARE(store.AddUser(same), -1);
    QVERIFY(store.Contains("zoë"));
    // Only case is ignored: "zoe" without the accent does not match "Zoë", and a null name matches
    // nothing.
    QVERIFY(!store.Contains("zoe"));
    QVERIFY(!store.Contains(nullptr));
    const QString path = dir.filePath("userlist.xml");
    QCOMPARE(store.SaveFile(path.toUtf8()), 0);
    // After id 1 is handed out, GlobalID stores 2, the next id to hand out.
    QVERIFY(CanonicalFile(path).contains(QStringLiteral(" GlobalID ID=[2]")));

    // Without GlobalID the counter stays at 1, yet a new user never takes the
    // id of a listed one.
    CUserListStore noCounter;
    QCOMPARE(noCounter.LoadFile(Fixture("userlist_no_globalid.xml").toUtf8()), 0);
    USER_LIST_ENTRY day = Entry("day");
    // The fixture lists users 1 and 2 but has no GlobalID, so the counter starts at 1. AddUser
    // passes over the ids in use and returns 3, and user 1 keeps its name "admin".
    QCOMPARE(noCounter.AddUser(day), 3);
    USER_LIST_ENTRY e;
    QCOMPARE(noCounter.GetUser(1, e), 0);
    QCOMPARE(QByteArray(e.UserName), QByteArray("admin"));
    QCOMPARE(Ids(noCounter), (QList<int>{1, 2, 3}));
}

void TestUserStores::walkWithErase()
{
    CUserListStore store;
    QCOMPARE(store.LoadFile(Fixture("userlist.xml").toUtf8()), 0);
    USER_LIST_ENTRY e;
    // Trace: the cursor starts at 1; true removes 1 and moves to 2; false moves to 3; true removes
    // 3 and finds no next entry, so -1; a further call removes nothing and returns -1. Only 2 is
    // left.
    QCOMPARE(store.GetFirstUser(e), 0);
    QCOMPARE(e.UserID, 1);
    QCOMPARE(store.GetNextUser(e, true), 0); // leaves and removes 1
    QCOMPARE(e.UserID, 2);
    QCOMPARE(store.GetNextUser(e, false), 0);
    QCOMPARE(e.UserID, 3);
    QCOMPARE(store.GetNextUser(e, true), -1); // removes 3, reaches the end
    QCOMPARE(store.GetNextUser(e, true), -1);
    QCOMPARE(Ids(store), QList<int>{2});

    CUserListStore empty;
    // On an empty store both calls return -1, even with the erase flag set.
    QCOMPARE(empty.GetFirstUser(e), -1);
    QCOMPARE(empty.GetNextUser(e, true), -1);
}

void TestUserStores::removeAndCopyUsers()
{
    CUserListStore store;
    QCOMPARE(store.LoadFile(Fixture("userlist.xml").toUtf8()), 0);
    // RemoveUserByName compares case exactly, unlike AddUser and Contains. RemoveUser(2) then
    // fails because user 2 went with its name.
    QCOMPARE(store.RemoveUserByName("operator & co"), -1); // exact comparison
    QCOMPARE(store.RemoveUserByName("Operator & Co"), 0);
    QCOMPARE(store.RemoveUser(2), -1);

    // The clone is independent: removing user 1 from it leaves the original's 1 and 3 in place.
    std::unique_ptr<CUserListStore> copy = store.Clone();
    QCOMPARE(copy->RemoveUser(1), 0);
    QCOMPARE(Ids(store), (QList<int>{1, 3}));
    QCOMPARE(Ids(*copy), QList<int>{3});
    // The copy carries the counter: the next user gets id 4 in both.
    USER_LIST_ENTRY n = Entry("new");
    QCOMPARE(copy->AddUser(n), 4);

    // Removing the user the walk stands on ends the walk safely.
    USER_LIST_ENTRY e;
    store.GetFirstUser(e);
    // With its entry removed, the walk returns -1 rather than going on to user 3.
    QCOMPARE(store.RemoveUser(1), 0);
    QCOMPARE(store.GetNextUser(e, false), -1);

    CUserListStore assigned;
    // Clearing the assigned store leaves the source's entries, so Assign copies the entries rather
    // than sharing them.
    assigned.Assign(store);
    QCOMPARE(Ids(assigned), QList<int>{3});
    assigned.Clear();
    QCOMPARE(Ids(assigned), QList<int>{});
    QCOMPARE(Ids(store), QList<int>{3});
}

void TestUserStores::powerBits_data()
{
    QTest::addColumn<int>("power");
    QTest::addColumn<QList<int>>("granted");
    QTest::newRow("none") << 0 << QList<int>{};
    // The loop compares each bit value with the list, so 0x14 granting exactly these two shows
    // they are the bits 0x04 and 0x10. Likewise 0x82 below makes PLAYBACK and EMAP the bits 0x02
    // and 0x80.
    QTest::newRow("0x14") << 0x14 << QList<int>{USER_POWER_PTZ, USER_POWER_DEVICE_MANAGE};
    QTest::newRow("all") << 0xFF
                         << QList<int>{USER_POWER_MONITOR_PLAN, USER_POWER_PLAYBACK, USER_POWER_PTZ, USER_POWER_BACKUP,
                                       USER_POWER_DEVICE_MANAGE, USER_POWER_DECODER, USER_POWER_ALARM_LINK, USER_POWER_EMAP};
    QTest::newRow("e-map and playback") << 0x82 << QList<int>{USER_POWER_PLAYBACK, USER_POWER_EMAP};
}

void TestUserStores::powerBits()
{
    QFETCH(int, power);
    QFETCH(QList<int>, granted);
    CUserInfoStore store;
    store.UserPower = power;
    // Checks each of the eight single bits, 0x01 through 0x80; higher bits are not examined.
    for (int bit = 0x01; bit <= 0x80; bit <<= 1)
        QCOMPARE(store.HasPower(bit), granted.contains(bit));
}

void TestUserStores::userDevices()
{
    CUserInfoStore store;
    QCOMPARE(store.LoadFile(Fixture("userinfo.xml").toUtf8()), 0);
    QCOMPARE(store.AddDevice(Device("Again", "192.168.1.10", 80, 0, 99)), -1);
    QCOMPARE(store.UpdateDevice(Device("Nobody", "10.99.99.99", 80, 0, 99)), -1);
    QCOMPARE(DeviceIds(store), (QList<int>{7, 10, 12}));
    QCOMPARE(store.UpdateDevice(Device("Renamed", "cam.example.net", 8001, 1, 12)), 0);
    USER_DEVICE d;
    // Steps to the third device (id 12) to read back the updated name and port; the next call
    // reaches the end.
    store.GetFirstDevice(d);
    store.GetNextDevice(d);
    QCOMPARE(store.GetNextDevice(d), 0);
    QCOMPARE(QByteArray(d.DeviceName), QByteArray("Renamed"));
    QCOMPARE(d.DevicePort, 8001);
    QCOMPARE(store.GetNextDevice(d), -1);

    // Only an address whose host and port both match is removed: ":3777" is a prefix of 37777, and
    // a bare host gives no port.
    store.RemoveDeviceByAddress("192.168.1.10:3777"); // port must match whole
    store.RemoveDeviceByAddress("192.168.1.10");
    QCOMPARE(DeviceIds(store), (QList<int>{7, 10, 12}));
    store.RemoveDeviceByAddress("192.168.1.10:37777");
    QCOMPARE(DeviceIds(store), (QList<int>{10, 12}));

    // Removing the entry the walk stands on ends the walk safely.
    store.GetFirstDevice(d);
    // The list is now {10, 12} and the cursor stands on 10; removing it ends the walk with -1
    // instead of moving on to 12.
    store.RemoveDeviceById(10);
    QCOMPARE(store.GetNextDevice(d), -1);
    QCOMPARE(DeviceIds(store), QList<int>{12});

    // Copies are independent, device list included.
    CUserInfoStore copy(store);
    // Here Assign takes a pointer and returns -1 for null and 0 on success.
    QCOMPARE(copy.Assign(nullptr), -1);
    copy.RemoveDeviceById(12);
    CopyFixedText(copy.UserName, "other");
    QCOMPARE(DeviceIds(store), QList<int>{12});
    QCOMPARE(QByteArray(store.UserName), QByteArray("Operator & Co"));
    CUserInfoStore assigned;
    QCOMPARE(assigned.Assign(&store), 0);
    QCOMPARE(DeviceIds(assigned), QList<int>{12});
    QCOMPARE(assigned.UserPower, 0x14);
    QCOMPARE(DeviceIds(*store.Clone()), QList<int>{12});
}

void TestUserStores::textsAreBounded()
{
    // Values longer than the fields: cut, terminated, never written past the field.
    QTemporaryDir dir;
    const QString path = dir.filePath("long.xml");
    TiXmlDocument doc;
    AddXmlDeclaration(doc);
    // LinkEndChild hands each new element to its parent, so the document frees them and the test
    // never deletes them.
    auto *root = new TiXmlElement("Userinfo");
    root->SetAttribute("UserName", std::string(1000, 'u'));
    root->SetAttribute("PicturePath", std::string(300, 'p'));
    root->SetAttribute("UserPhone", std::string(300, '5'));
    root->SetAttribute("UserPassword", std::string(600, 'A'));
    root->SetAttribute("UserID", 9);
    root->SetAttribute("UserType", 0);
    root->SetAttribute("UserPower", 1);
    auto *dev = new TiXmlElement("UserDevice");
    dev->SetAttribute("DeviceName", std::string(400, 'n'));
    dev->SetAttribute("DeviceIP", std::string(400, 'i'));
    dev->SetAttribute("DeviceType", 0);
    dev->SetAttribute("DevicePort", 1);
    dev->SetAttribute("ID", 1);
    root->LinkEndChild(dev);
    doc.LinkEndChild(root);
    QCOMPARE(SaveXmlFile(doc, path), 0);

    CUserInfoStore info;
    QCOMPARE(info.LoadFile(path.toUtf8()), 0);
    // The cut lengths show room for 255 text bytes before the terminator in UserName, PicturePath,
    // UserPassword, DeviceName and DeviceIP, and 127 in UserPhone.
    QCOMPARE(QByteArray(info.UserName), QByteArray(255, 'u'));
    QCOMPARE(QByteArray(info.PicturePath), QByteArray(255, 'p'));
    QCOMPARE(QByteArray(info.UserPhone), QByteArray(127, '5'));
    QCOMPARE(QByteArray(info.UserPassword), QByteArray(255, 'A'));
    USER_DEVICE d;
    QCOMPARE(info.GetFirstDevice(d), 0);
    QCOMPARE(QByteArray(d.DeviceName), QByteArray(255, 'n'));
    QCOMPARE(QByteArray(d.DeviceIP), QByteArray(255, 'i'));

    TiXmlDocument list;
    AddXmlDeclaration(list);
    auto *lroot = new TiXmlElement("Userinfo");
    auto *user = new TiXmlElement("User");
    user->SetAttribute("UserID", 1);
    // Worked numbers: 254 'a' plus the two bytes of "é" make 256 bytes against room for 255.
    // Cutting at 255 would split the character, so the whole "é" is dropped and 254 bytes remain.
    user->SetAttribute("UserName", std::string(254, 'a') + "\xC3\xA9"); // "é" would end past the field
    lroot->LinkEndChild(user);
    list.LinkEndChild(lroot);
    const QString listPath = dir.filePath("list.xml");
    QCOMPARE(SaveXmlFile(list, listPath), 0);
    CUserListStore users;
    QCOMPARE(users.LoadFile(listPath.toUtf8()), 0);
    USER_LIST_ENTRY e;
    QCOMPARE(users.GetUser(1, e), 0);
    QCOMPARE(QByteArray(e.UserName), QByteArray(254, 'a'));
}

QTEST_GUILESS_MAIN(TestUserStores)
#include "tst_userstores.moc"
