// The user management page and its cards over a temporary ../User: the card
// list read from userlist.xml, adding, editing and deleting users with their
// files, the device-rights tree, and names that must not become paths.
#include "accounts/PersonnelManagePage.h"
#include "accounts/UserDeviceModel.h"
#include "accounts/UserInfoWidget.h"
#include "core/appcontext/AppContext.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/xmlstores/UserListStore.h"
#include "devicelayer/protocol/LogMessages.h"
#include "mainwindow/MainWidget.h"
#include "support/LoginTestSupport.h"
#include "support/PersonnelPageProbe.h"
#include "uikit/Buttons.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <unistd.h>

using namespace logintest;

namespace {

// ReadFile returns an empty array when the file cannot be opened, so a missing file and an empty
// one read the same. The before-and-after byte comparisons below depend on both reads behaving
// alike.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteFile creates the parent folders first, so it can plant files under paths that do not exist
// yet, such as outside/keep.txt or data.xml/keep. It reports success only when every byte was
// written.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Keeps the page's card order, which is how the newest-first order is checked.
QStringList Names(const QList<CUserInfoWidget *> &cards)
{
    QStringList names;
    for (CUserInfoWidget *card : cards)
        names << QString::fromUtf8(card->UserInfo().UserName);
    return names;
}

// Reads userlist.xml afresh through its own store rather than the data center's copy, so it shows
// what was really written to disk. A file that will not load yields the single marker
// "<unreadable>", which no expected list contains. Iteration stops at the first nonzero return.
QStringList ListedNames(const QString &userlist)
{
    CUserListStore list;
    QStringList names;
    if (list.LoadFile(userlist.toUtf8().constData()) != 0)
        return {QStringLiteral("<unreadable>")};
    USER_LIST_ENTRY entry;
    for (int r = list.GetFirstUser(entry); r == 0; r = list.GetNextUser(entry, false))
        names << QString::fromUtf8(entry.UserName);
    return names;
}

// Drains every queued event from the app context and keeps the text of log records only. Because
// draining empties the queue, init calls it once to throw away setup events, and each later call
// sees only what happened since the previous one.
QStringList LogTexts()
{
    QStringList texts;
    PROCESS_MSG msg;
    while (CAppContext::Instance()->TakeFirstEvent(&msg) == 0)
        if (msg.nCommand == CMD_LOG_RECORD)
            texts << QString::fromUtf8(OperationLogMsg::From(msg).text);
    return texts;
}

// Looks keys up in the same language table the page uses, so expected texts follow whatever
// language is loaded.
QString Tr(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
}

// Returns the device ids of a data.xml in file order, duplicates kept. A file that will not load
// gives {-1}, which matches no expected list.
QList<int> DataIds(const QString &path)
{
    QList<int> ids;
    XMLDeviceInfo store;
    if (store.LoadFile(path.toUtf8().constData()) != 0)
        return {-1};
    DEVICE_INFO d;
    for (int r = store.GetFirstDevice(d); r == 0; r = store.GetNextDevice(d))
        ids << d.nID;
    return ids;
}

} // namespace

class TestPersonnelPage : public QObject
{
    Q_OBJECT
private:
    // A fresh temporary tree for each run of a test function, made in init and deleted in cleanup,
    // so no test sees another's files.
    QTemporaryDir *m_dir = nullptr;
    // User holds one folder per user, bin serves as the application directory, the list lives in
    // the admin folder, and Guard1 is the normal user most tests edit.
    QString Root() const { return m_dir->path(); }
    QString Users() const { return Root() + QStringLiteral("/User"); }
    QString AppDir() const { return Root() + QStringLiteral("/bin"); }
    QString UserList() const { return Users() + QStringLiteral("/admin/userlist.xml"); }
    QString Guard() const { return Users() + QStringLiteral("/Guard1"); }

    // Writes the names verbatim without escaping, so entries like "../x" or "a/b" reach the page
    // as they are, and then makes the data center reload the list. A failed QVERIFY or QCOMPARE
    // here returns from this helper only, not from the calling test.
    void WriteUserList(const QList<QPair<int, QByteArray>> &entries)
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Userinfo>\n    <GlobalID ID=\"10\" />\n";
        for (const auto &e : entries)
            xml += "    <User UserID=\"" + QByteArray::number(e.first) + "\" UserName=\"" + e.second + "\" />\n";
        xml += "</Userinfo>\n";
        QVERIFY(WriteFile(UserList(), xml));
        QCOMPARE(CDataCenter::GetInstance()->LoadUserList(), 0);
    }

    // Matches the exact, case-sensitive name and returns null when no card has it. Callers that
    // dereference the result assume the card exists.
    CUserInfoWidget *CardOf(CPersonnelManagePage &page, const QString &name)
    {
        for (CUserInfoWidget *card : page.Cards())
            if (QString::fromUtf8(card->UserInfo().UserName) == name)
                return card;
        return nullptr;
    }

    // Activates the card the way a click does and checks that the page now holds it as active.
    // Activating the same card again leaves none active, as editOrDeleteWithoutSelection shows.
    void Select(CPersonnelManagePage &page, const QString &name)
    {
        CUserInfoWidget *card = CardOf(page, name);
        QVERIFY(card);
        card->slot_activeWidget();
        QCOMPARE(page.ActiveCard(), card);
    }

    // Ticks or unticks a tree row the way a click on its box does.
    static void Toggle(CPersonnelManagePage &page, QStandardItem *item)
    {
        // The state is flipped before the slot runs because the slot reads the item's new check
        // state. Calling the slot alone, as groupToggleReportsEachChangedDeviceOnce does at its
        // end, models a click that changed no box.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        page.slot_OnClickTree(item->index());
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(AppDir()));
        QVERIFY(CopyTree(QStringLiteral(OVX_TEST_DATA_DIR "/login/User"), Users()));
        // admin gets an empty enciphered password, manager type, all eight power bits and id 1.
        // Guard1 gets password "gate", normal type, power 0x32 (bits 1, 4 and 5) and id 2,
        // matching the ids in the list written at the end of init.
        QVERIFY(WriteUserInfo(Users() + "/admin", "admin", Encipher(QString()), USER_TYPE_MANAGER, 0xFF, 1));
        QVERIFY(WriteUserInfo(Guard(), "Guard1", Encipher(QStringLiteral("gate")), USER_TYPE_NORMAL, 0x32, 2));
        {
            // The settings object sits in its own block so that it is destroyed, and Config.ini
            // written, before any page reads it.
            QSettings ini(Users() + "/Config.ini", QSettings::IniFormat);
            ini.setValue("Login/User", "admin");
            ini.setValue("Login/RemeberPW", true);
        }
        // The data center is pointed at User and the admin folder and loads groups and devices
        // before WriteUserList, which reloads the list through it. The copied admin data.xml
        // supplies devices 3 and 7 used throughout.
        CDataCenter *dc = CDataCenter::GetInstance();
        dc->SetGlobalConfigDir(Users());
        dc->SetUserName(QStringLiteral("admin"));
        dc->SetDataDirectory(Users() + "/admin");
        dc->LoadGroups();
        dc->LoadDevices();
        QVERIFY(dc->DeviceFileLoaded());
        WriteUserList({{1, "admin"}, {2, "Guard1"}});
        // Discards log events raised during setup.
        LogTexts();
    }
    void cleanup()
    {
        // Read-write permission is restored on Guard1 because failedWriteIsTold may leave that
        // folder read-only, which would hinder deleting the temporary tree.
        CDataCenter::ReleaseInstance();
        QFile::setPermissions(Guard(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        delete m_dir;
        m_dir = nullptr;
    }
    void cleanupTestCase()
    {
        // The app context and language table live across all test functions and are destroyed
        // once, after the last one.
        CAppContext::DestroyInstance();
        CInitLanguage::DestroyInstance();
    }

    // The rows show how PowerText joins names. Bits 0 to 3 are joined by blanks, then a comma
    // leads into bits 4 to 7, which are joined by blanks. Every name except monitor plan is
    // preceded by its separator whether or not an earlier name was written, so 0x02 starts with a
    // blank and 0x10 with a comma.
    void powersText_data()
    {
        QTest::addColumn<int>("power");
        QTest::addColumn<QString>("text");
        const QString monitor = Tr("User.MonitorPlan");
        const QString device = Tr("User.Device Manage");
        QTest::newRow("none") << 0x00 << QString();
        QTest::newRow("monitor plan alone") << 0x01 << monitor;
        QTest::newRow("playback after a blank") << 0x02 << " " + Tr("User.Playback");
        QTest::newRow("device management after a comma") << 0x10 << "," + device;
        QTest::newRow("monitor and device") << 0x11 << monitor + "," + device;
        QTest::newRow("all") << 0xFF
                             << monitor + " " + Tr("User.Playback") + " " + Tr("User.PTZCtrl") + " "
                                    + Tr("User.BackUp") + "," + device + " " + Tr("User.Decode Manage") + " "
                                    + Tr("User.Alarm Link") + " " + Tr("User.E-map");
    }
    void powersText()
    {
        QFETCH(int, power);
        QFETCH(QString, text);
        // Only UserPower is set; RefreshInfo is called so the text is rebuilt from that value.
        CUserInfoWidget card(false);
        card.UserInfo().UserPower = power;
        card.RefreshInfo();
        QCOMPARE(card.PowerText(), text);
    }

    // The file lists 7, 55, 7, 3. With devices loaded, unknown 55 and the second 7 are dropped,
    // giving {3,7}. Without devices loaded, nothing can be checked, so only the duplicate goes,
    // giving {3,7,55}. Both saves come out in ascending order.
    void cardRowsAndSavedRights_data()
    {
        QTest::addColumn<bool>("deviceFileLoaded");
        QTest::addColumn<QList<int>>("saved");
        QTest::newRow("device file loaded: unknown id dropped") << true << QList<int>({3, 7});
        QTest::newRow("device file not loaded: unknown ids kept") << false << QList<int>({3, 7, 55});
    }
    void cardRowsAndSavedRights()
    {
        QFETCH(bool, deviceFileLoaded);
        QFETCH(QList<int>, saved);
        if (!deviceFileLoaded) {
            // The data center as after a device file that did not load.
            CDataCenter::ReleaseInstance();
            CDataCenter::GetInstance()->SetUserName(QStringLiteral("admin"));
            QVERIFY(!CDataCenter::GetInstance()->DeviceFileLoaded());
        }
        // Device 7 twice, an id the data center does not know, and device 3.
        const QString file = Guard() + "/data.xml";
        QVERIFY(WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<DeviceInfo>\n<Device ID=\"7\" />\n"
                                "<Device ID=\"55\" />\n<Device ID=\"7\" />\n<Device ID=\"3\" />\n</DeviceInfo>\n"));
        CUserInfoWidget card(false);
        card.UserInfo().UserType = USER_TYPE_NORMAL;
        std::strcpy(card.UserInfo().UserName, "Guard1");
        card.SetUserFolder(Guard());
        card.LoadDevices(file);
        if (deviceFileLoaded) {
            // Two rows, 7 and 3, each once, with 7 first as in the file; name and address come
            // from the data center's record for 7.
            QCOMPARE(card.DeviceTable()->rowCount(), 2);
            QCOMPARE(card.DeviceTable()->item(0, 0)->text(), QStringLiteral("7"));
            QCOMPARE(card.DeviceTable()->item(0, 1)->text(), QStringLiteral("Yard"));
            QCOMPARE(card.DeviceTable()->item(0, 2)->text(), QStringLiteral("192.168.1.7"));
            card.slot_SingleDevice(7, false); // already shown: no second row
            card.slot_SingleDevice(99, true); // not shown: nothing
            QCOMPARE(card.DeviceTable()->rowCount(), 2);
        } else {
            QCOMPARE(card.DeviceTable()->rowCount(), 0);
        }
        // Saving rewrites data.xml as ids only: no device names, still starting with the XML
        // declaration.
        QCOMPARE(card.SaveDeviceRights(true), 0);
        QCOMPARE(DataIds(file), saved);
        const QByteArray xml = ReadFile(file);
        QVERIFY(!xml.contains("DevName"));
        QVERIFY(xml.startsWith("<?xml"));
    }

    // Walk of the list: GUARD1 finds folder Guard1 and takes its card name from the stored record.
    // Ghost has no folder. "../x", "a/b" and "" are not plain folder names. Broken has a folder
    // whose record cannot be parsed. Only admin and Guard1 get cards, and no prompt appears.
    void listsCardsNewestFirstAndDropsEntriesWithoutRecord()
    {
        // An entry in other case finds its folder; names that are no folder
        // names read nothing outside ../User.
        QVERIFY(WriteUserInfo(Root() + "/x", "x", Encipher(QString()), USER_TYPE_NORMAL, 0, 4));
        QVERIFY(WriteUserInfo(Users() + "/Broken", "Broken", Encipher(QString()), USER_TYPE_NORMAL, 0, 6));
        // The record is cut off after its first tag, so it cannot be parsed.
        QVERIFY(WriteFile(Users() + "/Broken/userinfo.xml", "<Userinfo"));
        WriteUserList({{1, "admin"}, {2, "GUARD1"}, {3, "Ghost"}, {4, "../x"}, {5, "a/b"}, {6, "Broken"}, {7, ""}});
        PromptRecorder prompts;
        CPersonnelManagePage page(nullptr, nullptr, nullptr, AppDir());
        // Guard1, listed after admin with the higher id, comes first.
        QCOMPARE(Names(page.Cards()), QStringList({"Guard1", "admin"}));
        QCOMPARE(CardOf(page, "Guard1")->UserFolder(), Guard());
        QCOMPARE(CardOf(page, "Guard1")->DeviceIds(), std::vector<int>({7}));
        // The list on disk loses the entries with no folder or an unusable name, while Broken,
        // whose folder exists, stays even though it gets no card.
        QCOMPARE(ListedNames(UserList()), QStringList({"admin", "GUARD1", "Broken"}));
        // The record outside User is still there, so nothing was read from or removed at "../x".
        QVERIFY(QFileInfo::exists(Root() + "/x/userinfo.xml"));
        QVERIFY(prompts.texts.isEmpty());
    }

    void nonAdministratorGetsNoCards()
    {
        // Logged in as a user other than admin, the page builds no cards.
        CDataCenter::GetInstance()->SetUserName(QStringLiteral("guard1"));
        CPersonnelManagePage page(nullptr, nullptr, nullptr, AppDir());
        QVERIFY(page.Cards().isEmpty());
    }

    // The first row has an empty name too, so seeing the password prompt shows that the password
    // check runs first. The duplicate-name rows show that names are compared without case, both
    // against listed names and against the logged-in user.
    void refusedAdds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("passwords differ before the name") << "" << "a" << "b"
                                                          << "Tip.Please make sure the input password is right!";
        QTest::newRow("empty name") << "" << "" << "" << "Tip.Please input the user name!";
        QTest::newRow("listed name in other case") << "guard1" << "" << "" << "Tip.The user exists,please change another name!";
        QTest::newRow("logged-in name") << "ADMIN" << "" << "" << "Tip.The user exists,please change another name!";
        // 32 characters of three bytes each: 96 bytes, one over the cipher's limit.
        QTest::newRow("password over the cipher's limit") << "guard2" << QString(32, QChar(0x4E2D)) << QString(32, QChar(0x4E2D))
                                                          << "Tip.The password is too long!";
    }
    void refusedAdds()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, check);
        QFETCH(QString, prompt);
        const QByteArray listBefore = ReadFile(UserList());
        CPersonnelManagePage page(nullptr, nullptr, nullptr, AppDir());
        PersonnelPageProbe form(page);
        PromptRecorder prompts;
        form.add()->click();
        form.name()->setText(name);
        form.password()->setText(password);
        form.check()->setText(check);
        form.ok()->click();
        QCOMPARE(prompts.texts, Texts({prompt}));
        // A refusal leaves the editor open, the list file unchanged byte for byte, both cards, and
        // no guard2 folder.
        QVERIFY(form.editorOpen());
        QCOMPARE(ReadFile(UserList()), listBefore);
        QCOMPARE(page.Cards().size(), 2);
        QVERIFY(!QFileInfo::exists(Users() + "/guard2"));
    }

    void addWritesTheUserAndShowsItOnTop()
    {
        CPersonnelManagePage page(nullptr, nullptr, nullptr, AppDir());
        PersonnelPageProbe form(page);
        PromptRecorder prompts;
        form.add()->click();
        // Adding enables the device tree for the new user; a successful OK closes the editor and
        // disables the tree again.
        QVERIFY(page.DeviceTree()->isEnabled());
        form.name()->setText("guard2");
        form.phone()->setText("555-1");
        form.password()->setText("pw");
        form.check()->setText("pw");
        form.power(1)->setChecked(true);
        form.power(2)->setChecked(true);
        Toggle(page, page.DeviceModel()->FindDeviceItem(7, 0));
        Toggle(page, page.DeviceModel()->FindDeviceItem(3, 1));
        form.ok()->click();
        QVERIFY(prompts.texts.isEmpty());
        QVERIFY(!form.editorOpen());
        QVERIFY(!page.DeviceTree()->isEnabled());
        QCOMPARE(Names(page.Cards()).first(), QStringLiteral("guard2"));
        CUserInfoStore stored;
        QCOMPARE(stored.LoadFile((Users() + "/guard2/userinfo.xml").toUtf8().constData()), 0);
        // Boxes 1 and 2 set bits 1 and 2: 0x02 + 0x04 = 0x06.
        QCOMPARE(stored.UserPower, 0x06);
        QCOMPARE(stored.UserType, int(USER_TYPE_NORMAL));
        QCOMPARE(QByteArray(stored.UserPhone), QByteArray("555-1"));
        QCOMPARE(Decipher(stored.UserPassword), QStringLiteral("pw"));
        // The two ticked devices are saved in ascending order, 3 before 7, whatever the order of
        // ticking.
        QCOMPARE(DataIds(Users() + "/guard2/data.xml"), QList<int>({3, 7}));
        QVERIFY(ListedNames(UserList()).contains("guard2"));
        // One log record, the translated "Add user" text followed by the new name.
        QCOMPARE(LogTexts(), QStringList({Tr("User.Add user") + "guard2"}));
    }

    void failedAddLeavesNoEntry()
    {
        // A file where the new user's folder would go.
        QVERIFY(WriteFile(Users() + "/guard2", "not a folder"));
        const QByteArray listBefore = ReadFile(UserList());
        CPersonnelManagePage page(nullptr, nullptr, nullptr, AppDir());
        PersonnelPageProbe form(page);
        PromptRecorder prompts;
        form.add()->click();
        form.name()->setText("guard2");
        form.ok()->click();
        QCOMPARE(prompts.texts, Texts({"Tip.Failed to save the user!"}));
        QVERIFY(form.editorOpen());
        // The data center's in-memory list is checked as well as the file, so an entry added in
        // memory before the failure would show here.
        QVERIFY(!CDataCenter::GetInstance()->GetUserList()->Contains("guard2"));
        QCOMPARE(ReadFile(UserList()), listBefore);
        QCOMPARE(page.Cards().size(), 2);
        // The blocking file is left as it was.
        QCOMPARE(ReadFile(Users() + "/guard2"), QByteArray("not a folder"));
        QVERIFY(LogTexts().isEmpty());
    }

    void editKeepsIdentityAndHiddenPowers()
    {
        // Read before editing: empty password fields on OK must leave these enciphered bytes
        // unchanged.
        const QByteArray storedPassword = StoredPassword(Guard());
        CPersonnelManagePage page(nullptr, nullptr, nullptr, AppDir());
        PersonnelPageProbe form(page);
        PromptRecorder prompts;
        Select(page, "Guard1");
        form.edit()->click();
        QVERIFY(form.editorOpen());
        QVERIFY(!form.name()->isEnabled());
        QVERIFY(form.password()->text().isEmpty());
        QVERIFY(form.check()->text().isEmpty());
        // The tree opens with the user's saved device 7 already ticked.
        QCOMPARE(page.DeviceModel()->FindDeviceItem(7, 0)->checkState(), Qt::Checked);
        form.power(0)->setChecked(true);
        form.power(1)->setChecked(false);
        form.ok()->click();
        QVERIFY(prompts.texts.isEmpty());
        CUserInfoStore stored;
        QCOMPARE(stored.LoadFile((Guard() + "/userinfo.xml").toUtf8().constData()), 0);
        // 0x32 is bits 1, 4 and 5. Unticking box 1 gives 0x30, and ticking box 0 gives 0x31.
        QCOMPARE(stored.UserPower, 0x31); // bits 4 and 5 kept
        QCOMPARE(stored.UserID, 2);
        QCOMPARE(stored.UserType, int(USER_TYPE_NORMAL));
        QCOMPARE(QByteArray(stored.UserName), QByteArray("Guard1"));
        QCOMPARE(QByteArray(stored.UserPassword), storedPassword);
        QCOMPARE(LogTexts(), QStringList({Tr("User.Edit user") + "Guard1"}));
    }

    void groupToggleReportsEachChangedDeviceOnce()
    {
        CPersonnelManagePage page(nullptr, nullptr, nullptr, AppDir());
        PersonnelPageProbe form(page);
        Select(page, "Guard1");
        form.edit()->click();
        QSignalSpy spy(&page, &CPersonnelManagePage::sig_SingleDevice);
        QStandardItem *top = page.DeviceModel()->TopItem();
        // Ticking the top item ticks every device under it, but the signal fires only for boxes
        // whose state changed.
        Toggle(page, top); // 7 was ticked already: only 3 is new
        QCOMPARE(spy.size(), 1);
        // The id arrives as a long; the second argument is false for the device that was just
        // ticked.
        QCOMPARE(spy.at(0).at(0).value<long>(), 3L);
        QCOMPARE(spy.at(0).at(1).toBool(), false);
        QCOMPARE(page.EditCard()->DeviceIds(), std::vector<int>({3, 7}));
        spy.clear();
        Toggle(page, top);
        // Unticking the top clears both 3 and 7, so two signals and an empty id list.
        QCOMPARE(spy.size(), 2);
        QVERIFY(page.EditCard()->DeviceIds().empty());
        // A click that changes no box reports nothing.
        spy.clear();
        page.slot_OnClickTree(top->index());
        QCOMPARE(spy.size(), 0);
    }

    void cardsFollowChangedAndDeletedDevices()
    {
        MAIN_WIDGET_SERVICES services;
        services.startDeviceServices = false;
        // ask returns 1 without showing anything and exitLoop does nothing, so the window runs
        // without dialogs and device services stay off.
        services.ask = [](const QString &, const QString &) { return 1; };
        services.exitLoop = [](int) {};
        CMainWidget window(nullptr, services);
        // The page is given the window so that changes made through the window reach its cards.
        CPersonnelManagePage page(&window, nullptr, nullptr, AppDir());
        PersonnelPageProbe form(page);
        PromptRecorder prompts;
        QCOMPARE(CardOf(page, "Guard1")->DeviceIds(), std::vector<int>({7}));
        // The editor is open on Guard1, with device 3 ticked too.
        Select(page, "Guard1");
        form.edit()->click();
        Toggle(page, page.DeviceModel()->FindDeviceItem(3, 1));
        QCOMPARE(page.EditCard()->DeviceIds(), std::vector<int>({3, 7}));

        // Renamed: the rows show the new name.
        DEVICE_INFO device;
        // CopyDevice fills a copy of device 7's record. The copy is renamed and passed to
        // ModifyDevice, and the same copy later names the device to delete.
        QVERIFY(CDataCenter::GetInstance()->CopyDevice(7, &device));
        std::strcpy(device.szDevName, "Back yard");
        QCOMPARE(window.ModifyDevice(device), 0);
        // The editor's card is a separate widget from Guard1's card in the list, so both are
        // checked for exactly one row with the new name and id 7.
        for (CUserInfoWidget *card : {CardOf(page, "Guard1"), page.EditCard()}) {
            QTableWidget *table = card->DeviceTable();
            const auto rows = table->findItems(QStringLiteral("Back yard"), Qt::MatchExactly);
            QCOMPARE(rows.size(), 1);
            QCOMPARE(table->item(rows.at(0)->row(), 0)->text(), QStringLiteral("7"));
        }

        window.DeleteDevice(device);
        QVERIFY(CardOf(page, "Guard1")->DeviceIds().empty());
        QCOMPARE(CardOf(page, "Guard1")->DeviceTable()->rowCount(), 0);
        // The editor keeps the unsaved tick on 3 and drops only the deleted 7, so OK saves {3}.
        QCOMPARE(page.EditCard()->DeviceIds(), std::vector<int>({3}));
        form.ok()->click();
        QVERIFY(prompts.texts.isEmpty());
        QCOMPARE(DataIds(Guard() + "/data.xml"), QList<int>({3}));
    }

    void cancelWritesNothing()
    {
        const QByteArray info = ReadFile(Guard() + "/userinfo.xml");
        const QByteArray data = ReadFile(Guard() + "/data.xml");
        CPersonnelManagePage page(nullptr, nullptr, nullptr, AppDir());
        PersonnelPageProbe form(page);
        Select(page, "Guard1");
        form.edit()->click();
        // Changes to the device ticks and power bit 7 are made only so that cancel has something
        // to discard.
        Toggle(page, page.DeviceModel()->FindDeviceItem(3, 1));
        form.power(7)->setChecked(true);
        form.cancel()->click();
        QVERIFY(!form.editorOpen());
        QCOMPARE(ReadFile(Guard() + "/userinfo.xml"), info);
        QCOMPARE(ReadFile(Guard() + "/data.xml"), data);
        // The list card still shows only its saved device.
        QCOMPARE(CardOf(page, "Guard1")->DeviceIds(), std::vector<int>({7}));
        QVERIFY(LogTexts().isEmpty());
    }

    void managerIsLocked()
    {
        const QByteArray devices = ReadFile(Users() + "/admin/data.xml");
        CPersonnelManagePage page(nullptr, nullptr, nullptr, AppDir());
        PersonnelPageProbe form(page);
        PromptRecorder prompts;
        Select(page, "admin");
        // OK without a change writes the record only: the manager's data.xml
        // is the device list itself.
        form.edit()->click();
        form.ok()->click();
        QVERIFY(prompts.texts.isEmpty());
        QCOMPARE(ReadFile(Users() + "/admin/data.xml"), devices);
        form.edit()->click();
        QVERIFY(!page.DeviceTree()->isEnabled());
        // For the manager, the type combo shows "System manager" as its first entry and all eight
        // power boxes are disabled.
        QCOMPARE(form.type()->itemText(0), Tr("User.System manager"));
        for (int bit = 0; bit < 8; ++bit)
            QVERIFY(!form.power(bit)->isEnabled());
        // A new password follows into the remembered log-in.
        form.password()->setText("new");
        form.check()->setText("new");
        form.ok()->click();
        QVERIFY(prompts.texts.isEmpty());
        // init remembered admin's log-in with RemeberPW set; after OK, the stored Login/PW
        // deciphers to the new password.
        QSettings ini(Users() + "/Config.ini", QSettings::IniFormat);
        QCOMPARE(Decipher(ini.value("Login/PW").toByteArray()), QStringLiteral("new"));
        QCOMPARE(ReadFile(Users() + "/admin/data.xml"), devices);
        form.del()->click();
        // Deleting the manager is refused with a prompt, and its record stays.
        QCOMPARE(prompts.texts, Texts({"Tip.Administrator can't be deleted!"}));
        QVERIFY(QFileInfo::exists(Users() + "/admin/userinfo.xml"));
    }

    // No card writes its ids over a file of whole devices: not a manager's
    // card, and not a card whose data.xml holds whole devices.
    void noCardWritesOverTheDeviceList_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("type");
        QTest::newRow("system manager") << QStringLiteral("admin") << int(USER_TYPE_MANAGER);
        QTest::newRow("normal user on a copy of the device list") << QStringLiteral("Guard1") << int(USER_TYPE_NORMAL);
    }
    void noCardWritesOverTheDeviceList()
    {
        QFETCH(QString, user);
        QFETCH(int, type);
        // The first row uses admin's own device list. The second replaces Guard1's data.xml with a
        // copy of admin's, so only its content makes it a device list.
        const QString folder = Users() + QLatin1Char('/') + user;
        const QString file = folder + "/data.xml";
        if (user != QLatin1String("admin"))
            QVERIFY(QFile::remove(file) && QFile::copy(Users() + "/admin/data.xml", file));
        const QByteArray before = ReadFile(file);
        CUserInfoWidget card(true);
        card.UserInfo().UserType = type;
        std::strcpy(card.UserInfo().UserName, user.toUtf8().constData());
        card.SetUserFolder(folder);
        card.LoadDevices(file);
        // Both files hold devices 3 and 7.
        QCOMPARE(card.DeviceIds(), std::vector<int>({3, 7}));
        // A change is made first so the save has something to write. Both flag values are refused
        // with FileFailed and the bytes stay unchanged.
        card.slot_SingleDevice(7, true);
        QCOMPARE(card.SaveDeviceRights(false), int(XmlResult::FileFailed));
        QCOMPARE(card.SaveDeviceRights(true), int(XmlResult::FileFailed));
        QCOMPARE(ReadFile(file), before);
    }

    void editOrDeleteWithoutSelection()
    {
        CPersonnelManagePage page(nullptr, nullptr, nullptr, AppDir());
        PersonnelPageProbe form(page);
        PromptRecorder prompts;
        Select(page, "Guard1");
        // After the second activation no card is active, so edit and delete each prompt once.
        CardOf(page, "Guard1")->slot_activeWidget(); // a second click leaves none active
        form.edit()->click();
        form.del()->click();
        QCOMPARE(prompts.texts, Texts({"Tip.Please select one user!", "Tip.Please select one user!"}));
    }

    void failedWriteIsTold_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("read-only user folder") << true;
        QTest::newRow("data.xml replaced by a folder") << false;
    }
    void failedWriteIsTold()
    {
        QFETCH(bool, readOnlyFolder);
        // The read-only row is skipped when running as the super-user, since permissions would not
        // stop the write.
        if (readOnlyFolder && ::geteuid() == 0)
            QSKIP("the super-user writes into read-only folders");
        if (!readOnlyFolder) {
            QVERIFY(QFile::remove(Guard() + "/data.xml"));
            // A folder with a file inside now stands at the data.xml path, so it cannot be written
            // as a file.
            QVERIFY(WriteFile(Guard() + "/data.xml/keep", "x"));
        }
        const QByteArray info = ReadFile(Guard() + "/userinfo.xml");
        CPersonnelManagePage page(nullptr, nullptr, nullptr, AppDir());
        PersonnelPageProbe form(page);
        PromptRecorder prompts;
        Select(page, "Guard1");
        form.edit()->click();
        form.phone()->setText("123");
        Toggle(page, page.DeviceModel()->FindDeviceItem(3, 1));
        // Permission is dropped only after the editor opened and the tree was toggled, so only the
        // save meets the read-only folder.
        if (readOnlyFolder)
            QVERIFY(QFile::setPermissions(Guard(), QFile::ReadOwner | QFile::ExeOwner));
        form.ok()->click();
        QCOMPARE(prompts.texts, Texts({"Tip.Failed to save the user!"}));
        QVERIFY(form.editorOpen());
        // userinfo.xml stays unchanged even in the row where only data.xml is blocked, so the
        // phone change is not kept on its own.
        QCOMPARE(ReadFile(Guard() + "/userinfo.xml"), info);
        QVERIFY(LogTexts().isEmpty());
    }

    void deleteRemovesOnlyThatFolder_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("confirmed") << 1;
        QTest::newRow("cancelled") << 0;
    }
    void deleteRemovesOnlyThatFolder()
    {
        QFETCH(int, answer);
        // A link inside the folder points outside ../User.
        QVERIFY(WriteFile(Root() + "/outside/keep.txt", "keep"));
        // A link inside Guard1 points at a folder outside User holding keep.txt.
        QVERIFY(QFile::link(Root() + "/outside", Guard() + "/link"));
        CPersonnelManagePage page(nullptr, nullptr, nullptr, AppDir());
        PersonnelPageProbe form(page);
        Select(page, "Guard1");
        QStringList asked;
        // The answerer records the question text and returns the row's answer: 1 confirms, 0
        // cancels.
        TipsDlg::SetAnswerer([&](TipsDlg &box) {
            asked << box.TextLabel()->text();
            return answer;
        });
        form.del()->click();
        // The answerer is set through a static call and captures this function's locals by
        // reference, so it is reset right after the click.
        TipsDlg::SetAnswerer(TipsDlg::Answerer());
        QCOMPARE(asked, QStringList({Tr("Tip.Are you sure to delete the user :") + "Guard1"}));
        // On confirm, Guard1's folder, its list entry and its card are all gone; on cancel, all
        // three remain.
        QCOMPARE(QFileInfo::exists(Guard()), answer != 1);
        QCOMPARE(ListedNames(UserList()).contains("Guard1"), answer != 1);
        QCOMPARE(Names(page.Cards()).contains("Guard1"), answer != 1);
        // keep.txt survives in both rows, so deleting the folder did not follow the link.
        QCOMPARE(ReadFile(Root() + "/outside/keep.txt"), QByteArray("keep"));
        QCOMPARE(LogTexts(), answer == 1 ? QStringList({Tr("User.Del user") + "Guard1"}) : QStringList());
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test function, with init and
// cleanup around each run.
QTEST_MAIN(TestPersonnelPage)
#include "tst_personnelpage.moc"
