// Loading the logged-in user's data into the data center: the administrator
// and a user with device rights, missing and broken files, rights, deleting
// users, the log-in settings and the user folders.

#include "core/datacenter/DataCenter.h"
#include "core/util/PasswordCipher.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "DeviceFileTestUtil.h"
#include "support/CopyTree.h"
#include "support/SqliteTool.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QSet>
#include <QThread>

#include <cstring>
#include <QtTest>

namespace {

using testsupport::CopyTree;

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The plan and linkage files of a user, written by their own stores.
bool WritePlanFiles(const QString &dir, const char *taskName, int linkedDevice)
{
    XMLMonitorScheme scheme;
    scheme.LoadFromFile((dir + "/MonitorScheme.xml").toUtf8().constData());
    scheme.CreateTask(taskName, 4);
    CXmlBackUpManager plan;
    plan.LoadFromFile((dir + "/backup.xml").toUtf8().constData());
    plan.AddChannel(linkedDevice, 1, "Gate 1", 0);
    CXmlBackupPeriodTimeManager periods;
    periods.LoadFromFile((dir + "/backupPeriod.xml").toUtf8().constData());
    periods.AddWeek(1)->AddPeriod(0, 1, 0, 3600);
    CAlarmLinkConfig link;
    link.AddSource(linkedDevice, 0, 0)->AddTypeLinkage(1);
    return scheme.SaveToFile() == 0 && plan.SaveToFile() == 0 && periods.SaveToFile() == 0
           && link.SaveToFile((dir + "/alarmlink.xml").toUtf8().constData()) == 0;
}

QList<int> DeviceIds(CDataCenter *dc)
{
    QList<int> ids;
    for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice())
        ids << d.Id();
    return ids;
}

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits until the file at `path` answers `holds` (the saver renames whole
// files into place) and gives how many ticks the saver checked from
// `ticksBefore` until then; -1 when the file never held it.
template <class Holds>
int SaverTicksUntil(const XMLDeviceInfo *store, int ticksBefore, const QString &path, Holds holds)
{
    QDeadlineTimer deadline(10000);
    while (!holds(ReadBytes(path)) && !deadline.hasExpired())
        QThread::usleep(200);
    return holds(ReadBytes(path)) ? store->CheckedTicks() - ticksBefore : -1;
}

// The groups held, by name: id, parent id and child ids.
struct GROUP_SEEN {
    int id = -1;
    int parent = -1;
    std::vector<int> children;
    bool operator==(const GROUP_SEEN &o) const { return id == o.id && parent == o.parent && children == o.children; }
};
QMap<QString, GROUP_SEEN> GroupsByName(CDataCenter *dc)
{
    QMap<QString, GROUP_SEEN> groups;
    ORG_INFO g;
    for (int r = dc->GetFirstGroup(&g); r == 0; r = dc->GetNextGroup(&g))
        groups.insert(QString::fromUtf8(g.szOrgName), GROUP_SEEN{g.nID, g.nParentID, g.vecChildID});
    return groups;
}

QList<int> GroupIds(CDataCenter *dc)
{
    QList<int> ids;
    ORG_INFO g;
    for (int r = dc->GetFirstGroup(&g); r == 0; r = dc->GetNextGroup(&g))
        ids << g.nID;
    return ids;
}

} // namespace

class TestUserData : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void administratorLoadsEverything();
    void userWithDeviceRights();
    void administratorFileMissingOrBrokenKeepsRights_data();
    void administratorFileMissingOrBrokenKeepsRights();
    void userWithoutDeviceFile();
    void missingOrBrokenStoreFiles_data();
    void missingOrBrokenStoreFiles();
    void rights_data();
    void rights();
    void deleteUserDropsLogTables();
    void saveUserLoginInfo();
    void saveUserLoginInfoRefusesUnsafeFolders_data();
    void saveUserLoginInfoRefusesUnsafeFolders();
    void userFolderFoundWithoutRegardToCase();
    void databaseErrorIsShown();
    void shippedAdministratorLogsIn();
    void groupChangesReachTheFileSoon_data();
    void groupChangesReachTheFileSoon();
    void userAddsAGroupOfItsOwn();
    void ownGroupsJoinTheAdministratorsTree_data();
    void ownGroupsJoinTheAdministratorsTree();
    void addedDeviceIsKeptOrRefused_data();
    void addedDeviceIsKeptOrRefused();

private:
    CDataCenter *LogIn(const QString &name);
    QString Users() const { return m_dir->filePath("User"); }

    QTemporaryDir *m_dir = nullptr;
};

void TestUserData::init()
{
    CDataCenter::ReleaseInstance();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QVERIFY(CopyTree(QStringLiteral(OVX_TEST_DATA_DIR "/userdata/User"), Users()));
    QVERIFY(WritePlanFiles(Users() + "/admin", "Admin tour", 12));
    QVERIFY(WritePlanFiles(Users() + "/bob", "Bob tour", 3));
}

void TestUserData::cleanup()
{
    CDataCenter::ReleaseInstance();
    delete m_dir;
    m_dir = nullptr;
}

CDataCenter *TestUserData::LogIn(const QString &name)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetGlobalConfigDir(Users());
    dc->SetUserName(name.toLower());
    dc->SetDataDirectory(CDataCenter::UserFolderPath(Users(), name.toLower()));
    dc->GetUserDeviceStore()->SetTickInterval(20);
    dc->LoadUserData();
    return dc;
}

void TestUserData::administratorLoadsEverything()
{
    CDataCenter *dc = LogIn(QStringLiteral("ADMIN")); // typed in capitals
    QVERIFY(dc->IsAdmin());
    QCOMPARE(DeviceIds(dc), QList<int>({3, 9, 12}));
    const std::optional<DEVICE_INFO> dome = dc->CopyDevice(12);
    QVERIFY(dome);
    QCOMPARE(QByteArray(dome->szAddress), QByteArray("cam.example.test"));
    QCOMPARE(GroupIds(dc), QList<int>({0, 1, 2, 3}));
    ORG_INFO root;
    QCOMPARE(dc->GetGroup(0, &root), 0);
    QCOMPARE(root.vecChildID, std::vector<int>({1, 2}));
    ORG_INFO north;
    QCOMPARE(dc->GetGroup(1, &north), 0);
    QCOMPARE(north.vecChildID, std::vector<int>({3}));

    QVERIFY(dc->GetMonitorScheme()->FindTaskByName("Admin tour"));
    dc->LockAlarmLink();
    QVERIFY(dc->GetAlarmLinkConfig()->HasSource(12, 0, 0));
    dc->UnlockAlarmLink();
    QVERIFY(dc->IsAlarmSourceLinked(12, 0, 0));
    QVERIFY(!dc->IsAlarmSourceLinked(3, 0, 0));
    QVERIFY(dc->GetBackupManager()->HasChannel(12, 1));
    QVERIFY(dc->GetBackupPeriodManager()->FindWeek(1));
    USER_LIST_ENTRY bob;
    QCOMPARE(dc->GetUserList()->GetUser(2, bob), 0);
    QCOMPARE(QByteArray(bob.UserName), QByteArray("bob"));
    QCOMPARE(dc->GetUserInfo()->UserPower, 223);

    // The log database is open with the administrator's tables.
    QVERIFY(dc->GetLogDatabase()->IsOpen());
    const QString tables = RunSqlite3(Users() + "/ProcessInfo.db", QStringLiteral(".tables"));
    QVERIFY2(tables.contains("adminalarm") && tables.contains("adminoperater"), qPrintable(tables));
}

void TestUserData::userWithDeviceRights()
{
    CDataCenter *dc = LogIn(QStringLiteral("bob"));
    QVERIFY(!dc->IsAdmin());
    // Device 4 is no longer in the administrator's file.
    QCOMPARE(DeviceIds(dc), QList<int>({3, 9}));
    const std::optional<DEVICE_INFO> yard = dc->CopyDevice(9);
    QVERIFY(yard);
    QCOMPARE(QByteArray(yard->szAddress), QByteArray("192.168.1.9"));
    QCOMPARE(QByteArray(yard->szPassword), QByteArray("pw9"));
    QCOMPARE(yard->nOrgID, 3);
    // The user sees the administrator's whole group tree.
    QCOMPARE(GroupIds(dc), QList<int>({0, 1, 2, 3}));
    QCOMPARE(dc->GetAdminGroups().size(), std::size_t(4));
    QCOMPARE(dc->GetAdminDevices().size(), std::size_t(3));

    QCOMPARE(dc->SaveDeviceFile(), 0);
    QCOMPARE(FileDeviceIds(Users() + "/bob/data.xml"), QList<int>({3, 9}));
    // The administrator's file is not touched.
    QCOMPARE(FileDeviceIds(Users() + "/admin/data.xml"), QList<int>({3, 9, 12}));

    // Bob's own plan stores.
    QVERIFY(dc->GetMonitorScheme()->FindTaskByName("Bob tour"));
    QVERIFY(!dc->GetMonitorScheme()->FindTaskByName("Admin tour"));
    dc->LockAlarmLink();
    QVERIFY(dc->GetAlarmLinkConfig()->HasSource(3, 0, 0));
    dc->UnlockAlarmLink();
    QVERIFY(dc->GetBackupManager()->HasChannel(3, 1));
    QVERIFY(dc->GetBackupPeriodManager()->FindWeek(1));
    QCOMPARE(QByteArray(dc->GetUserInfo()->UserName), QByteArray("bob"));
    const QString tables = RunSqlite3(Users() + "/ProcessInfo.db", QStringLiteral(".tables"));
    QVERIFY2(tables.contains("bobalarm") && tables.contains("boboperater"), qPrintable(tables));
}

void TestUserData::administratorFileMissingOrBrokenKeepsRights_data()
{
    QTest::addColumn<QByteArray>("adminFile"); // empty: the folder is gone
    QTest::newRow("no administrator folder") << QByteArray();
    QTest::newRow("broken administrator file") << QByteArray("<?xml version=\"1.0\" ?>\n<DeviceInfo><Device ID=\"3\"");
}

void TestUserData::administratorFileMissingOrBrokenKeepsRights()
{
    QFETCH(QByteArray, adminFile);
    if (adminFile.isEmpty())
        QVERIFY(QDir(Users() + "/admin").removeRecursively());
    else
        QVERIFY(WriteFile(Users() + "/admin/data.xml", adminFile));
    CDataCenter *dc = LogIn(QStringLiteral("bob"));
    QCOMPARE(DeviceIds(dc), QList<int>());
    QCOMPARE(GroupIds(dc), QList<int>());
    QCOMPARE(dc->SaveDeviceFile(), 0);
    QCOMPARE(FileDeviceIds(Users() + "/bob/data.xml"), QList<int>({3, 4, 9}));
    QVERIFY(dc->GetMonitorScheme()->FindTaskByName("Bob tour")); // the loading went on
}

void TestUserData::userWithoutDeviceFile()
{
    QVERIFY(QFile::remove(Users() + "/bob/data.xml"));
    CDataCenter *dc = LogIn(QStringLiteral("bob"));
    QCOMPARE(DeviceIds(dc), QList<int>());
    QCOMPARE(GroupIds(dc), QList<int>());
    QVERIFY(dc->GetMonitorScheme()->FindTaskByName("Bob tour"));
    QCOMPARE(dc->GetUserInfo()->UserPower, 38);
}

void TestUserData::missingOrBrokenStoreFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("broken");
    QTest::addColumn<int>("expected");
    for (const char *file : {"alarmlink.xml", "userlist.xml", "userinfo.xml", "backup.xml", "backupPeriod.xml"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 missing").arg(file))) << QString(file) << false << -102;
        QTest::newRow(qPrintable(QStringLiteral("%1 broken").arg(file))) << QString(file) << true << -102;
    }
}

void TestUserData::missingOrBrokenStoreFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, broken);
    QFETCH(int, expected);
    const QString path = Users() + "/bob/" + file;
    if (broken)
        QVERIFY(WriteFile(path, "<?xml version=\"1.0\" ?>\n<Userinfo><User"));
    else
        QVERIFY(QFile::remove(path));
    CDataCenter *dc = LogIn(QStringLiteral("bob"));
    // The other stores loaded all the same.
    QCOMPARE(DeviceIds(dc), QList<int>({3, 9}));
    QVERIFY(dc->GetMonitorScheme()->FindTaskByName("Bob tour"));

    int result = 0;
    if (file == "alarmlink.xml") {
        result = dc->LoadAlarmLink();
        QVERIFY(!dc->IsAlarmSourceLinked(3, 0, 0));
    } else if (file == "userlist.xml") {
        result = dc->LoadUserList();
        USER_LIST_ENTRY entry;
        QCOMPARE(dc->GetUserList()->GetUser(2, entry), -1);
    } else if (file == "userinfo.xml") {
        result = dc->LoadUserInfo();
        QCOMPARE(dc->GetUserInfo()->UserPower, 0);
    } else {
        result = dc->LoadBackupFiles();
    }
    QCOMPARE(result, expected);
    // A broken file is never saved over.
    if (broken && file == "alarmlink.xml") {
        dc->LockAlarmLink();
        QCOMPARE(dc->SaveAlarmLink(), -102);
        dc->UnlockAlarmLink();
    }
    if (broken && file == "userlist.xml")
        QCOMPARE(dc->SaveUserList(), -102);
    if (broken) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("<?xml version=\"1.0\" ?>\n<Userinfo><User"));
    }
}

void TestUserData::rights_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("power");
    QTest::addColumn<QList<int>>("granted");
    // The administrator has every right but 5, which follows its own bit.
    QTest::newRow("admin without bit 5") << "admin" << 0x00 << QList<int>{0, 1, 2, 3, 4, 6, 7};
    QTest::newRow("admin with bit 5") << "admin" << 0x20 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("user bits 1 2 5") << "bob" << 0x26 << QList<int>{1, 2, 5};
    QTest::newRow("user without rights") << "bob" << 0x00 << QList<int>{};
}

void TestUserData::rights()
{
    QFETCH(QString, user);
    QFETCH(int, power);
    QFETCH(QList<int>, granted);
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetUserName(user);
    dc->GetUserInfo()->UserPower = power;
    for (int n = 0; n < 8; ++n)
        QCOMPARE(dc->HasRight(n), granted.contains(n));
    QVERIFY(!dc->HasRight(-1));
    QVERIFY(!dc->HasRight(40));
}

void TestUserData::deleteUserDropsLogTables()
{
    CDataCenter *dc = LogIn(QStringLiteral("admin"));
    dc->GetLogDatabase()->CreateTables(QStringLiteral("bob"));
    const QString db = Users() + "/ProcessInfo.db";
    QVERIFY(RunSqlite3(db, ".tables").contains("bobalarm"));

    QCOMPARE(dc->DeleteUser(7), -1); // no such user
    QVERIFY(RunSqlite3(db, ".tables").contains("bobalarm"));
    QCOMPARE(dc->DeleteUser(2), 0);
    const QString tables = RunSqlite3(db, ".tables");
    QVERIFY(!tables.contains("bobalarm") && !tables.contains("boboperater"));
    QVERIFY(tables.contains("adminalarm"));
    USER_LIST_ENTRY entry;
    QCOMPARE(dc->GetUserList()->GetUser(2, entry), -1);
    QVERIFY(QFileInfo(Users() + "/bob").isDir()); // the folder stays
    QCOMPARE(dc->SaveUserList(), 0);
}

void TestUserData::saveUserLoginInfo()
{
    const QString ini = Users() + "/Config.ini";
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("Login/PW", "OLDHEX");
        s.setValue("Login/RemeberPW", true);
        s.setValue("Login/AutoLogin", false);
    }
    CDataCenter *dc = LogIn(QStringLiteral("admin"));
    QCOMPARE(dc->SaveUserLoginInfo(true), 0);
    {
        QSettings s(ini, QSettings::IniFormat);
        QCOMPARE(s.value("Login/PW").toString(), QStringLiteral("0011AABB"));
    }
    // Remember-password off: the remembered password goes.
    QCOMPARE(dc->SaveUserLoginInfo(false), 0);
    {
        QSettings s(ini, QSettings::IniFormat);
        QVERIFY(!s.contains("Login/PW"));
        QCOMPARE(s.value("Login/RemeberPW").toBool(), false);
        QVERIFY(s.contains("Login/AutoLogin"));
    }
    // A normal user never has a password remembered.
    CDataCenter::ReleaseInstance();
    dc = LogIn(QStringLiteral("bob"));
    dc->GetUserInfo()->UserPower = 6;
    QCOMPARE(dc->SaveUserLoginInfo(true), 0);
    {
        QSettings s(ini, QSettings::IniFormat);
        QVERIFY(!s.contains("Login/PW"));
    }
    CUserInfoStore written;
    QCOMPARE(written.LoadFile((Users() + "/bob/userinfo.xml").toUtf8().constData()), 0);
    QCOMPARE(written.UserPower, 6);

    // A record file that failed to load is not saved over, and the store's
    // result is returned; the remembered password still goes.
    QVERIFY(WriteFile(Users() + "/bob/userinfo.xml", "<Userinfo"));
    QCOMPARE(dc->LoadUserInfo(), -102);
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("Login/PW", "OLDHEX");
    }
    QCOMPARE(dc->SaveUserLoginInfo(false), -102);
    {
        QSettings s(ini, QSettings::IniFormat);
        QVERIFY(!s.contains("Login/PW"));
    }
    QFile broken(Users() + "/bob/userinfo.xml");
    QVERIFY(broken.open(QIODevice::ReadOnly));
    QCOMPARE(broken.readAll(), QByteArray("<Userinfo"));

    // Without ../User the record is written but the settings are not: -1.
    dc->SetGlobalConfigDir(m_dir->filePath("missing"));
    QCOMPARE(dc->SaveUserLoginInfo(false), -1);
}

void TestUserData::saveUserLoginInfoRefusesUnsafeFolders_data()
{
    QTest::addColumn<QString>("folder"); // relative to the temporary folder
    QTest::newRow("climbs out") << "User/../elsewhere/..";
    QTest::newRow("space") << "User/bo b";
    QTest::newRow("dots") << "User/..";
    QTest::newRow("backslash") << "User/bo\\b";
    QTest::newRow("empty") << "";
}

void TestUserData::saveUserLoginInfoRefusesUnsafeFolders()
{
    QFETCH(QString, folder);
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetGlobalConfigDir(Users());
    dc->SetUserName("bob");
    const QString dir = folder.isEmpty() ? QString() : m_dir->path() + "/" + folder;
    dc->SetDataDirectory(dir);
    QCOMPARE(dc->SaveUserLoginInfo(false), -1);
    if (!dir.isEmpty())
        QVERIFY(!QFileInfo::exists(dir + "/userinfo.xml"));
    QVERIFY(!QFileInfo::exists(m_dir->filePath("elsewhere")));
    QVERIFY(!QFileInfo::exists(Users() + "/Config.ini"));
}

void TestUserData::userFolderFoundWithoutRegardToCase()
{
    QVERIFY(QDir(Users()).rename("bob", "Bob"));
    QCOMPARE(CDataCenter::UserFolderPath(Users(), "bob"), Users() + "/Bob");
    QCOMPARE(CDataCenter::UserFolderPath(Users(), "BOB"), Users() + "/Bob");
    QCOMPARE(CDataCenter::UserFolderPath(Users(), "carol"), Users() + "/carol");
    for (const char *bad : {"", "..", "../admin", "a/b", "a\\b", "bob.", "jörg", "a b"})
        QVERIFY2(CDataCenter::UserFolderPath(Users(), bad).isEmpty(), bad);
    // Logging in finds the folder too.
    CDataCenter *dc = LogIn(QStringLiteral("bob"));
    QCOMPARE(DeviceIds(dc), QList<int>({3, 9}));
}

void TestUserData::databaseErrorIsShown()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    QStringList shown;
    dc->SetPromptHandler([&shown](const QString &text, const QString &title) { shown << text << title; });
    dc->SetGlobalConfigDir(m_dir->filePath("missing"));
    dc->SetUserName("admin");
    dc->SetDataDirectory(Users() + "/admin");
    dc->LoadUserData();
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0].contains("Database Error"));
    QVERIFY(shown[1].contains("Prompt"));
    QVERIFY(!dc->GetLogDatabase()->IsOpen());
    // The loading went on.
    QCOMPARE(DeviceIds(dc), QList<int>({3, 9, 12}));
}

void TestUserData::shippedAdministratorLogsIn()
{
    const QString shipped = m_dir->filePath("shipped/User");
    QVERIFY(CopyTree(QStringLiteral(OVX_SOURCE_DIR "/runtime/User"), shipped));
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetGlobalConfigDir(shipped);
    dc->SetUserName("admin");
    dc->SetDataDirectory(CDataCenter::UserFolderPath(shipped, "admin"));
    dc->LoadUserData();
    QVERIFY(dc->IsAdmin());
    // The shipped data: the root group with two groups of simulated devices.
    QCOMPARE(GroupIds(dc), QList<int>({0, 1, 2}));
    QCOMPARE(DeviceIds(dc), QList<int>({3, 4, 5, 6, 7}));
    for (int n = 0; n < 8; ++n)
        QVERIFY(dc->HasRight(n));
    // The password is empty, and stored enciphered.
    const QByteArray stored(dc->GetUserInfo()->UserPassword);
    QVERIFY(!stored.isEmpty());
    char password[PASSWORD_BUFFER_SIZE] = {'x'};
    QVERIFY(DecryptPassword(stored.constData(), password, sizeof password));
    QCOMPARE(QByteArray(password), QByteArray());
    USER_LIST_ENTRY entry;
    QCOMPARE(dc->GetUserList()->GetUser(1, entry), 0);
    QCOMPARE(QByteArray(entry.UserName), QByteArray("admin"));
}

QTEST_GUILESS_MAIN(TestUserData)
void TestUserData::groupChangesReachTheFileSoon_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("present"); // in the file afterwards
    QTest::addColumn<QByteArray>("absent");  // no longer in it
    QTest::newRow("add") << "add" << QByteArray("OrgName=\"East\"") << QByteArray();
    QTest::newRow("rename") << "rename" << QByteArray("OrgName=\"South Yard\"") << QByteArray("OrgName=\"South\"");
    QTest::newRow("delete") << "delete" << QByteArray("OrgName=\"South\"") << QByteArray("OrgName=\"North\"");
    QTest::newRow("device removal") << "remove device" << QByteArray("DevName=\"Gate\"") << QByteArray("DevName=\"Dome\"");
}

// Every change of the groups reaches data.xml on the saver's next tick, as
// an added device does, never only on its periodic 30th.
void TestUserData::groupChangesReachTheFileSoon()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, present);
    QFETCH(QByteArray, absent);
    CDataCenter *dc = LogIn(QStringLiteral("admin"));
    XMLDeviceInfo *store = dc->GetUserDeviceStore();
    const QString file = Users() + "/admin/data.xml";
    const int before = store->CheckedTicks();
    if (change == QLatin1String("add")) {
        ORG_INFO east;
        east.nParentID = 0;
        std::strcpy(east.szOrgName, "East");
        QVERIFY(dc->AddGroup(&east) > 0);
    } else if (change == QLatin1String("rename")) {
        ORG_INFO south;
        QCOMPARE(dc->GetGroup(2, &south), 0);
        std::strcpy(south.szOrgName, "South Yard");
        QCOMPARE(dc->ModifyGroup(south), 0);
    } else if (change == QLatin1String("delete")) {
        QCOMPARE(dc->DeleteGroup(1, true), 0);
    } else {
        dc->RemoveDevice(12);
    }
    const int ticks = SaverTicksUntil(store, before, file, [&](const QByteArray &xml) {
        return xml.contains(present) && (absent.isEmpty() || !xml.contains(absent));
    });
    QVERIFY2(ticks >= 0, ReadBytes(file).constData());
    // The save-soon bound: the tick after the change (a check under way when
    // the change came may count once more).
    QVERIFY2(ticks <= 2, qPrintable(QString::number(ticks)));
}

// A user other than the administrator adds a group: it draws an id that no
// group of the administrator's tree has (the user's own counter stands on an
// administrator's group), changes no other group, and is shown again at the
// next log-in from the user's own file; the administrator's file is not
// touched. A group given an id that is held is refused.
void TestUserData::userAddsAGroupOfItsOwn()
{
    // The administrator added "East" (10) after bob's counter came to 10,
    // past every device bob may use: bob's file alone would give the new
    // group East's id.
    const QString adminFile = Users() + "/admin/data.xml";
    QByteArray admin = ReadBytes(adminFile);
    admin.replace("<Org ID=\"2\" OrgID=\"0\" OrgName=\"South\" />",
                  "<Org ID=\"2\" OrgID=\"0\" OrgName=\"South\" />\n<Org ID=\"10\" OrgID=\"0\" OrgName=\"East\" />");
    QVERIFY(admin.contains("East") && WriteFile(adminFile, admin));
    const QString bobFile = Users() + "/bob/data.xml";
    QByteArray bob = ReadBytes(bobFile);
    bob.replace("<GlobalID ID=\"20\" />", "<GlobalID ID=\"10\" />");
    QVERIFY(bob.contains("<GlobalID ID=\"10\" />") && WriteFile(bobFile, bob));
    const QByteArray adminBytes = ReadBytes(adminFile);

    CDataCenter *dc = LogIn(QStringLiteral("bob"));
    const QMap<QString, GROUP_SEEN> tree = GroupsByName(dc);
    QCOMPARE(tree.size(), 5);
    QCOMPARE(tree.value(QStringLiteral("East")).id, 10);
    XMLDeviceInfo *store = dc->GetUserDeviceStore();
    const int before = store->CheckedTicks();

    ORG_INFO clash;
    clash.nID = 2;
    clash.nParentID = 0;
    std::strcpy(clash.szOrgName, "Clash");
    QCOMPARE(dc->AddGroup(&clash), -1);
    QCOMPARE(GroupsByName(dc), tree);

    ORG_INFO rounds;
    rounds.nParentID = 1;
    std::strcpy(rounds.szOrgName, "Rounds");
    const int id = dc->AddGroup(&rounds);
    QVERIFY(id > 0);
    QCOMPARE(rounds.nID, id);
    QMap<QString, GROUP_SEEN> expected = tree;
    for (const GROUP_SEEN &g : tree)
        QVERIFY(g.id != id);
    expected[QStringLiteral("North")].children.push_back(id);
    expected.insert(QStringLiteral("Rounds"), GROUP_SEEN{id, 1, {}});
    QCOMPARE(GroupsByName(dc), expected);

    const QByteArray element = "<Org ID=\"" + QByteArray::number(id) + "\" OrgID=\"1\" OrgName=\"Rounds\"";
    const int ticks = SaverTicksUntil(store, before, bobFile, [&](const QByteArray &xml) { return xml.contains(element); });
    QVERIFY2(ticks >= 0 && ticks <= 2, ReadBytes(bobFile).constData());
    QVERIFY(!ReadBytes(bobFile).contains("Clash"));
    QCOMPARE(ReadBytes(Users() + "/admin/data.xml"), adminBytes);

    // The next log-in shows it again, under the same group with the same id.
    CDataCenter::ReleaseInstance();
    dc = LogIn(QStringLiteral("bob"));
    QCOMPARE(GroupsByName(dc), expected);
    QCOMPARE(ReadBytes(Users() + "/admin/data.xml"), adminBytes);

    // Bob deletes his own group, never one of the administrator's.
    QVERIFY(!dc->IsGroupDeletable(2) && !dc->IsGroupDeletable(0));
    QCOMPARE(dc->DeleteGroup(2, true), -1);
    QCOMPARE(GroupsByName(dc), expected);
    QVERIFY(dc->IsGroupDeletable(id));
    const int ticksBeforeDelete = dc->GetUserDeviceStore()->CheckedTicks();
    QCOMPARE(dc->DeleteGroup(id, true), 0);
    QCOMPARE(GroupsByName(dc), tree);
    const int deleteTicks = SaverTicksUntil(dc->GetUserDeviceStore(), ticksBeforeDelete, bobFile,
                                            [](const QByteArray &xml) { return !xml.contains("Rounds"); });
    QVERIFY2(deleteTicks >= 0 && deleteTicks <= 2, ReadBytes(bobFile).constData());
    QCOMPARE(ReadBytes(Users() + "/admin/data.xml"), adminBytes);
}

void TestUserData::ownGroupsJoinTheAdministratorsTree_data()
{
    QTest::addColumn<QByteArray>("own");       // the OrgInfo of bob's file
    QTest::addColumn<QString>("parent");       // where "Rounds" is shown
    QTest::addColumn<bool>("keepsId");         // "Rounds" keeps the id of the file
    QTest::newRow("under an administrator's group")
        << QByteArray("<Org ID=\"7\" OrgID=\"2\" OrgName=\"Rounds\"><Org ID=\"8\" OrgID=\"7\" OrgName=\"Night\" /></Org>")
        << "South" << true;
    QTest::newRow("its id taken by the administrator meanwhile")
        << QByteArray("<Org ID=\"2\" OrgID=\"1\" OrgName=\"Rounds\"><Org ID=\"8\" OrgID=\"2\" OrgName=\"Night\" /></Org>")
        << "North" << false;
    QTest::newRow("the group it hung under is gone")
        << QByteArray("<Org ID=\"7\" OrgID=\"42\" OrgName=\"Rounds\"><Org ID=\"8\" OrgID=\"7\" OrgName=\"Night\" /></Org>")
        << "Root" << true;
}

// The groups a user added before, kept in the user's data.xml, are shown in
// the administrator's tree at the log-in: every group with an id of its own,
// the administrator's groups as they are, and the same ids at the next
// log-in.
void TestUserData::ownGroupsJoinTheAdministratorsTree()
{
    QFETCH(QByteArray, own);
    QFETCH(QString, parent);
    QFETCH(bool, keepsId);
    const QString bobFile = Users() + "/bob/data.xml";
    QByteArray bob = ReadBytes(bobFile);
    bob.replace("<DeviceInfo>", "<OrgInfo>" + own + "</OrgInfo>\n<DeviceInfo>");
    QVERIFY(WriteFile(bobFile, bob));

    CDataCenter *dc = LogIn(QStringLiteral("bob"));
    const QMap<QString, GROUP_SEEN> admin = [] {
        QMap<QString, GROUP_SEEN> groups;
        for (const auto &entry : CDataCenter::GetInstance()->GetAdminGroups())
            groups.insert(QString::fromUtf8(entry.second.szOrgName),
                          GROUP_SEEN{entry.second.nID, entry.second.nParentID, entry.second.vecChildID});
        return groups;
    }();
    const QMap<QString, GROUP_SEEN> shown = GroupsByName(dc);
    QCOMPARE(shown.size(), 6);
    QVERIFY(shown.contains("Rounds") && shown.contains("Night"));
    const GROUP_SEEN rounds = shown.value("Rounds");
    const GROUP_SEEN night = shown.value("Night");
    QCOMPARE(rounds.id == (own.contains("ID=\"7\"") ? 7 : 2), keepsId);
    QCOMPARE(rounds.parent, shown.value(parent).id);
    QVERIFY(shown.value(parent).children.back() == rounds.id);
    QCOMPARE(rounds.children, std::vector<int>{night.id});
    QCOMPARE(night.parent, rounds.id);
    // The administrator's groups as they are, each id once.
    for (auto it = admin.begin(); it != admin.end(); ++it) {
        QCOMPARE(shown.value(it.key()).id, it->id);
        QCOMPARE(shown.value(it.key()).parent, it->parent);
    }
    QSet<int> ids;
    for (const GROUP_SEEN &g : shown)
        ids.insert(g.id);
    QCOMPARE(ids.size(), shown.size());
    // The user's file holds the groups as they are shown.
    const QByteArray xml = ReadBytes(bobFile);
    for (const char *name : {"Rounds", "Night"}) {
        const GROUP_SEEN g = shown.value(QLatin1String(name));
        const QByteArray element = "ID=\"" + QByteArray::number(g.id) + "\" OrgID=\"" + QByteArray::number(g.parent)
                                   + "\" OrgName=\"" + name + '"';
        QVERIFY2(xml.contains(element), xml.constData());
    }

    // The file follows what was shown: the next log-in shows the same.
    CDataCenter::ReleaseInstance();
    dc = LogIn(QStringLiteral("bob"));
    QCOMPARE(GroupsByName(dc), shown);
}

void TestUserData::addedDeviceIsKeptOrRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QList<int>>("devices"); // held before the add
    QTest::newRow("administrator") << QStringLiteral("admin") << true << QList<int>{3, 9, 12};
    // Bob's file keeps only ids of the administrator's devices: a device he
    // added would be dropped at his next log-in, so it is refused.
    QTest::newRow("user other than the administrator") << QStringLiteral("bob") << false << QList<int>{3, 9};
}

void TestUserData::addedDeviceIsKeptOrRefused()
{
    QFETCH(QString, user);
    QFETCH(bool, allowed);
    QFETCH(QList<int>, devices);
    const QString userFile = Users() + "/" + user + "/data.xml";
    const QByteArray adminBytes = ReadBytes(Users() + "/admin/data.xml");

    CDataCenter *dc = LogIn(user);
    QCOMPARE(DeviceIds(dc), devices);
    QCOMPARE(dc->IsDeviceAddAllowed(), allowed);
    DEVICE_INFO added;
    std::strcpy(added.szDevName, "Porch");
    std::strcpy(added.szAddress, "192.168.7.7");
    std::strcpy(added.szUserName, "admin");
    std::strcpy(added.szPassword, "pw7");
    added.nPort = 37777;
    added.nOrgID = 2;
    added.nDevFac = 1;
    const int result = dc->AddDevice(&added);
    QCOMPARE(dc->SaveDeviceFile(), 0);

    QList<int> expected = devices;
    if (allowed) {
        QVERIFY(result > 0);
        QVERIFY(!devices.contains(result));
        expected << result;
    } else {
        QCOMPARE(result, int(CDataCenter::ADD_DEVICE_REFUSED));
        QCOMPARE(added.nID, 0);
        QCOMPARE(ReadBytes(Users() + "/admin/data.xml"), adminBytes);
    }
    QCOMPARE(DeviceIds(dc), expected);
    QCOMPARE(FileDeviceIds(userFile), expected);

    // What the user sees after the add is what the next log-in shows.
    CDataCenter::ReleaseInstance();
    dc = LogIn(user);
    QCOMPARE(DeviceIds(dc), expected);
    if (allowed) {
        const std::optional<DEVICE_INFO> porch = dc->CopyDevice(result);
        QVERIFY(porch);
        QCOMPARE(QByteArray(porch->szAddress), QByteArray("192.168.7.7"));
        QCOMPARE(porch->nOrgID, 2);
    }
}

#include "tst_userdata.moc"
