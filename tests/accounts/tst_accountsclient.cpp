// The user management page in the whole client, run from a temporary tree
// laid out as an installation (support/ClientTree.h) over the SDK stand-ins.
// First run, logged in as the administrator: the Personnel tab's page adds
// "guard1" with playback and PTZ and two simulated devices, ticked in the
// rights tree. Second run, logged in as guard1: exactly those two devices are
// loaded and log in, and the window offers Playback but no Business tab.
// The alarm log search lists guard1 as soon as the card is added; the System
// tab refuses a manual recording length of 3 with its range.
// A third run edits the administrator's own card, OK without and then with a
// change: the master device file keeps every device whole, and the backup
// program, restarted right after, reads every device with its log-in.
// Last, a user with the device power adds a group of its own; the
// administrator then edits that user's rights: OK saves them, and the user's
// file, read again, holds what the card shows beside the user's group.
#include "accounts/PersonnelManagePage.h"
#include "accounts/SystemManagePage.h"
#include "alarms/AlarmNoticeWidget.h"
#include "accounts/UserDeviceModel.h"
#include "accounts/UserInfoWidget.h"
#include "app/ClientMain.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"
#include "support/ClientChildRun.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "support/PersonnelPageProbe.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "core/util/FixedText.h"
#include "support/ArkivoStatus.h"

#include <QComboBox>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

// Runs the client's user management end to end by starting this same program again as a child
// client inside a temporary installation tree, once per switch below. Each child drives the real
// main window and reports every Check as a PASS: or FAIL: line in its output. The QTest slots
// start the children in a fixed order and then search that output. Between runs they rewrite
// Config.ini so that the next child logs in automatically as another user. The runs share nothing
// but the tree's files (Config.ini, data.xml, userinfo.xml), so a later run depends on what an
// earlier run saved there.
const char kAdminSwitch[] = "--accounts-admin-child";
// main compares argv[1] with each switch exactly, so every switch must stay distinct from the
// others.
const char kGuardSwitch[] = "--accounts-guard-child";
const char kManagerSwitch[] = "--accounts-manager-child";
const char kKeeperAddSwitch[] = "--accounts-keeper-add-child";
const char kKeeperGroupSwitch[] = "--accounts-keeper-group-child";
const char kKeeperEditSwitch[] = "--accounts-keeper-edit-child";
// AddKeeperGroup names the group with this text and KeeperFile looks for the same text, so the two
// always agree.
const char kKeeperGroup[] = "Keeper's rounds";
// Built by string-literal concatenation with the build-defined OVX_SOURCE_DIR; every test slot
// passes it to CClientTree::Create together with the test program's directory.
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
// Two devices of the default data that the network SDK stand-in simulates.
const int kFrontDvr = 3;
// The guard test also looks for the literal output "PASS: device 6 logs in", so changing this
// number means changing that string as well.
const int kLobbyCamera = 6;

using clientchild::Check;

// The rights tree finds a device's item by its id and its group, so the group is first read from
// the data center; an unknown device leaves item null, records a FAIL and ticks nothing.
void Tick(CPersonnelManagePage &page, int device)
{
    DEVICE_INFO d;
    QStandardItem *item = nullptr;
    if (CDataCenter::GetInstance()->CopyDevice(device, &d))
        item = page.DeviceModel()->FindDeviceItem(device, d.nOrgID);
    Check(item != nullptr, QStringLiteral("the rights tree shows device %1").arg(device));
    if (!item)
        return;
    // slot_OnClickTree is called by hand with the item's index, so that the tick goes through the
    // page's click slot and not only through the model's check state.
    item->setCheckState(Qt::Checked);
    page.slot_OnClickTree(item->index());
}

// Adds guard1 through the page's own add form and then checks the page, the new card and the alarm
// search.
void AddGuard(CMainWidget &window, const QStringList &prompts)
{
    window.intPagePersManage(true);
    auto *page = qobject_cast<CPersonnelManagePage *>(window.Page(PAGE_PERSONNEL));
    Check(page && window.CurrentCenterPage() == page, QStringLiteral("the Personnel tab shows the user page"));
    if (!page)
        return;
    Check(!page->Cards().isEmpty(), QStringLiteral("the user page lists the administrator"));
    PersonnelPageProbe form(*page);
    form.add()->click();
    form.name()->setText(QStringLiteral("guard1"));
    // The file's header calls these two powers playback and PTZ.
    form.power(1)->setChecked(true);
    form.power(2)->setChecked(true);
    Tick(*page, kFrontDvr);
    Tick(*page, kLobbyCamera);
    form.ok()->click();
    // Any text in prompts after OK counts as a failure, and the joined texts go into the message.
    Check(prompts.isEmpty(), QStringLiteral("no prompt (%1)").arg(prompts.join(QLatin1Char('|'))));
    const QList<CUserInfoWidget *> cards = page->Cards();
    // The new card is expected first in the page's card list, not merely somewhere in it.
    Check(!cards.isEmpty() && QByteArray(cards.first()->UserInfo().UserName) == "guard1",
          QStringLiteral("guard1's card is on top"));
    // The card's ids are compared in order, so they must come out as 3 then 6.
    Check(!cards.isEmpty() && cards.first()->DeviceIds() == std::vector<int>({kFrontDvr, kLobbyCamera}),
          QStringLiteral("guard1's card lists the two devices"));
    auto *notices = qobject_cast<CAlarmNoticeWidget *>(window.Page(PAGE_ALARM_NOTICE));
    Check(notices && notices->UserList()->findText(QStringLiteral("guard1")) >= 0,
          QStringLiteral("the alarm search lists guard1 at once"));
}

// The manual recording length typed as 3 (its range is 5 to 99).
void RefuseShortRecordings(CMainWidget &window, QStringList &prompts)
{
    // The settings page is opened through the tab, and its widgets are found by object name.
    window.intPageSysManage(true);
    auto *page = qobject_cast<CSystemManagePage *>(window.Page(PAGE_SYSTEM));
    Check(page && window.CurrentCenterPage() == page, QStringLiteral("the System tab shows the settings page"));
    if (!page)
        return;
    auto *length = page->findChild<QSpinBox *>(QStringLiteral("m_spbHandPackInterval"));
    auto *ok = page->findChild<QToolButton *>(QStringLiteral("m_btnOK"));
    if (!length || !ok)
        return;
    // The stored length is read before typing so that the refusal can be checked as no change
    // afterwards.
    const int before = CDataCenter::GetInstance()->GetConfigCopy().storage.nHandlePackInterval;
    // The text is selected and deleted first, so the spin box holds "3" alone instead of 3
    // appended to the old value.
    length->selectAll();
    QTest::keyClick(length, Qt::Key_Delete);
    QTest::keyClicks(length, QStringLiteral("3"));
    // prompts is cleared here so that only the prompt raised by this OK is counted; exactly one is
    // expected.
    prompts.clear();
    ok->click();
    Check(prompts.size() == 1 && prompts.first().contains(QLatin1String("5 to 99")),
          QStringLiteral("a manual recording length of 3 is refused with its range (%1)")
              .arg(prompts.join(QLatin1Char('|'))));
    Check(CDataCenter::GetInstance()->GetConfigCopy().storage.nHandlePackInterval == before,
          QStringLiteral("the length stays as it was"));
}

// Runs inside the guard1 child and checks only what that log-in produced.
void CheckGuard(CMainWidget &window)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    Check(dc->GetUserName() == QLatin1String("guard1"), QStringLiteral("logged in as guard1"));
    QList<int> ids;
    for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice())
        ids << d.Id();
    // The data center's order of devices is not relied on; the ids are sorted before they are
    // compared with {3, 6}.
    std::sort(ids.begin(), ids.end());
    Check(ids == QList<int>({kFrontDvr, kLobbyCamera}),
          QStringLiteral("exactly the two granted devices are loaded (%1)")
              .arg(QString::fromLatin1(QByteArray::number(ids.size()))));
    for (int id : {kFrontDvr, kLobbyCamera}) {
        // A log-in handle other than 0 counts as logged in; each device is polled for up to 20000
        // ms.
        Check(livetest::WaitUntil([id] {
                  const std::optional<DEVICE_INFO> d = CDataCenter::GetInstance()->CopyDevice(id);
                  return d && d->lLoginHandle != 0;
              }, 20000),
              QStringLiteral("device %1 logs in").arg(id));
    }
    QToolButton *playback = window.TabButton(TAB_PLAYBACK);
    QToolButton *business = window.TabButton(TAB_BUSINESS);
    QToolButton *personnel = window.TabButton(TAB_PERSONNEL);
    // A hidden tab button counts as a tab that is not offered, so Playback must be shown while
    // Business and Personnel must be hidden.
    Check(playback && !playback->isHidden(), QStringLiteral("the Playback tab is offered"));
    Check(business && business->isHidden(), QStringLiteral("no Business tab"));
    Check(personnel && personnel->isHidden(), QStringLiteral("no Personnel tab"));
}

// The devices of the data center, each as the file holds it: name, address,
// port, user, password, group and the group's name.
QString DeviceLine(const DEVICE_INFO &d, const QString &groupName)
{
    // One comparable text per device, so a list from the data center and a list from a file can be
    // compared line by line. The password is included, so a device saved without its log-in no
    // longer matches.
    return QStringLiteral("%1 %2 %3:%4 %5/%6 group %7 %8")
        .arg(d.nID)
        .arg(FixedTextToString(d.szDevName), FixedTextToString(d.szAddress))
        .arg(d.nPort)
        .arg(FixedTextToString(d.szUserName), FixedTextToString(d.szPassword))
        .arg(d.nOrgID)
        .arg(groupName);
}

QStringList DataCenterDevices()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    QStringList lines;
    // The loop walks the data center's devices with GetFirstDevice and GetNextDevice, and takes a
    // copy of each one.
    for (DeviceInfoRef ref = dc->GetFirstDevice(); ref; ref = dc->GetNextDevice()) {
        const DEVICE_INFO d = ref.Copy();
        ORG_INFO group;
        // GetGroup returning 0 means the group was found; otherwise the group name stays empty.
        const QString name = dc->GetGroup(d.nOrgID, &group) == 0 ? FixedTextToString(group.szOrgName) : QString();
        lines << DeviceLine(d, name);
    }
    // Sorting removes any dependence on the order in which devices are iterated.
    lines.sort();
    return lines;
}

QStringList FileDevices(const QString &path)
{
    XMLDeviceInfo file;
    // SetFullRecord(true) is set before LoadFile, so the file is read with that setting and not as
    // KeeperFile reads it.
    file.SetFullRecord(true);
    QStringList lines;
    // An unreadable file gives an empty list, which never equals the five or more lines it is
    // compared with.
    if (file.LoadFile(path.toUtf8().constData()) != 0)
        return lines;
    std::map<int, QString> groups;
    ORG_INFO top;
    for (int r = file.GetFirstGroup(top); r == 0; r = file.GetNextGroup(top)) {
        // Each top-level group is put in the vector first; GetChildGroups with true then adds the
        // groups below it, so group names at every depth reach the map.
        std::vector<ORG_INFO> nested{top};
        file.GetChildGroups(top.nID, nested, true);
        for (const ORG_INFO &g : nested)
            groups.emplace(g.nID, FixedTextToString(g.szOrgName));
    }
    DEVICE_INFO d;
    for (int r = file.GetFirstDevice(d); r == 0; r = file.GetNextDevice(d)) {
        const auto group = groups.find(d.nOrgID);
        // A device whose group id is not in the map is written with "(none)" as its group name.
        lines << DeviceLine(d, group == groups.end() ? QStringLiteral("(none)") : group->second);
        // d is cleared after each device is used, so that nothing of one device remains in it when
        // the next one is read.
        DeviceInfoClear(&d);
    }
    lines.sort();
    return lines;
}

// The administrator's card: Edit, then OK, with a new phone number or none.
void EditManagerCard(CMainWidget &window, const QStringList &prompts, const QString &phone)
{
    auto *page = qobject_cast<CPersonnelManagePage *>(window.Page(PAGE_PERSONNEL));
    CUserInfoWidget *card = nullptr;
    // The last card named admin wins if more than one carries that name.
    for (CUserInfoWidget *c : page->Cards())
        if (QByteArray(c->UserInfo().UserName) == "admin")
            card = c;
    Check(card != nullptr, QStringLiteral("the user page lists the administrator's card"));
    if (!card)
        return;
    // Chosen as the operator chooses it: a press on its title.
    if (page->ActiveCard() != card) {
        QWidget *title = card->findChild<QWidget *>(QStringLiteral("m_baseInfoWidget"));
        QTest::mouseClick(title, Qt::LeftButton);
    }
    Check(page->ActiveCard() == card, QStringLiteral("the administrator's card is chosen"));
    PersonnelPageProbe form(*page);
    form.edit()->click();
    Check(form.editorOpen(), QStringLiteral("Edit opens the editor on the administrator"));
    // An empty phone leaves the form as it is, so OK saves without any change.
    if (!phone.isEmpty())
        form.phone()->setText(phone);
    form.ok()->click();
    Check(!form.editorOpen() && prompts.isEmpty(),
          QStringLiteral("OK closes the editor without a prompt (%1)").arg(prompts.join(QLatin1Char('|'))));
}

// The device lines of the data center are the reference, and the file must match them before the
// edit, after an OK without a change and after an OK with a change.
void EditManager(CMainWidget &window, const QStringList &prompts)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    window.intPagePersManage(true);
    auto *page = qobject_cast<CPersonnelManagePage *>(window.Page(PAGE_PERSONNEL));
    Check(page && window.CurrentCenterPage() == page, QStringLiteral("the Personnel tab shows the user page"));
    if (!page)
        return;
    const QString folder = dc->GetDataDirectory();
    const QString dataFile = folder + QStringLiteral("/data.xml");
    const QStringList devices = DataCenterDevices();
    // At least five devices are required, so that comparing an almost empty list with an almost
    // empty file cannot pass.
    Check(devices.size() >= 5, QStringLiteral("the default devices are loaded (%1)").arg(devices.size()));
    Check(FileDevices(dataFile) == devices, QStringLiteral("data.xml holds every device whole before the edit"));

    EditManagerCard(window, prompts, QString());
    QStringList inFile = FileDevices(dataFile);
    Check(inFile == devices, QStringLiteral("after OK without a change data.xml holds every device whole (%1)")
                                 .arg(inFile.join(QLatin1Char('|'))));

    EditManagerCard(window, prompts, QStringLiteral("0471-555"));
    inFile = FileDevices(dataFile);
    Check(inFile == devices, QStringLiteral("after OK with a change data.xml holds every device whole (%1)")
                                 .arg(inFile.join(QLatin1Char('|'))));
    // The administrator's own userinfo.xml must hold the new phone number and still hold the
    // manager type.
    CUserInfoStore stored;
    Check(stored.LoadFile((folder + QStringLiteral("/userinfo.xml")).toUtf8().constData()) == 0
              && QByteArray(stored.UserPhone) == "0471-555" && stored.UserType == USER_TYPE_MANAGER,
          QStringLiteral("userinfo.xml holds the new phone number"));

    // The backup program restarted right after reads its plan again,
    // every device of data.xml with what its log-in needs.
    const QString status = folder + QStringLiteral("/Arkivo.status");
    // The read count is taken before the restart, so a new read shows as an increase rather than
    // as any value at all.
    const int readsBefore = ReadArkivoStatus(status).value(QStringLiteral("plan_reads")).toInt();
    window.slot_SendBackUpProgress(4);
    QMap<QString, QString> backup;
    // The status file is read again for up to 30000 ms; the last read stays in backup for the
    // log-in count below.
    const bool reread = livetest::WaitUntil([&] {
        backup = ReadArkivoStatus(status);
        return backup.value(QStringLiteral("plan_reads")).toInt() > readsBefore;
    }, 30000);
    Check(reread, QStringLiteral("the backup program reads its plan again (%1 reads before)").arg(readsBefore));
    // Every device line of the data center must appear in the backup program's plan with its
    // log-in; for example, 6 devices need plan_logins = 6.
    Check(backup.value(QStringLiteral("plan_logins")).toInt() == devices.size(),
          QStringLiteral("the backup program reads every device with its log-in (%1 of %2)")
              .arg(backup.value(QStringLiteral("plan_logins")))
              .arg(devices.size()));
}

// The administrator adds "keeper1" with the device power and the two devices.
void AddKeeper(CMainWidget &window, const QStringList &prompts)
{
    window.intPagePersManage(true);
    auto *page = qobject_cast<CPersonnelManagePage *>(window.Page(PAGE_PERSONNEL));
    Check(page != nullptr, QStringLiteral("the Personnel tab shows the user page"));
    if (!page)
        return;
    PersonnelPageProbe form(*page);
    form.add()->click();
    form.name()->setText(QStringLiteral("keeper1"));
    // Power 4 is the one that AddKeeperGroup later tests with HasRight(4), and that the header
    // calls the device power.
    form.power(4)->setChecked(true);
    Tick(*page, kFrontDvr);
    Tick(*page, kLobbyCamera);
    form.ok()->click();
    Check(prompts.isEmpty(), QStringLiteral("keeper1 added without a prompt (%1)").arg(prompts.join(QLatin1Char('|'))));
}

// keeper1, logged in, adds a group of its own under the root.
void AddKeeperGroup(CMainWidget &window, const QStringList &prompts)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    // Runs as keeper1, so the group is added with keeper1's rights and saved into keeper1's own
    // device file.
    Check(dc->GetUserName() == QLatin1String("keeper1") && dc->HasRight(4),
          QStringLiteral("logged in as keeper1 with the device power"));
    ORG_INFO root;
    // GetGroup with id 0 must succeed; its nID then becomes the new group's parent.
    Check(dc->GetGroup(0, &root) == 0, QStringLiteral("keeper1 sees the root group"));
    ORG_INFO group;
    group.nParentID = root.nID;
    CopyFixedText(group.szOrgName, kKeeperGroup);
    Check(window.AddGroup(&group) == 0, QStringLiteral("keeper1 adds a group"));
    // The device file is saved explicitly, so the group is on disk before the administrator's run
    // reads the file.
    Check(dc->SaveDeviceFile() == 0, QStringLiteral("keeper1's device file is saved with the group"));
    Check(prompts.isEmpty(), QStringLiteral("no prompt (%1)").arg(prompts.join(QLatin1Char('|'))));
}

// keeper1's data.xml as an ids store reads it: the device ids, ascending,
// and whether the user's group is there.
std::vector<int> KeeperFile(const QString &path, bool *hasGroup)
{
    XMLDeviceInfo file;
    std::vector<int> ids;
    *hasGroup = false;
    if (file.LoadFile(path.toUtf8().constData()) != 0)
        return ids;
    DEVICE_INFO d;
    for (int r = file.GetFirstDevice(d); r == 0; r = file.GetNextDevice(d))
        ids.push_back(d.nID);
    std::sort(ids.begin(), ids.end());
    ORG_INFO g;
    for (int r = file.GetFirstGroup(g); r == 0; r = file.GetNextGroup(g)) {
        std::vector<ORG_INFO> nested{g};
        // As in FileDevices, nested groups at every depth are searched, so the group is found
        // wherever it sits in the tree.
        file.GetChildGroups(g.nID, nested, true);
        for (const ORG_INFO &one : nested)
            *hasGroup = *hasGroup || QByteArray(one.szOrgName) == kKeeperGroup;
    }
    return ids;
}

// The administrator edits keeper1's rights: one device less, the PTZ power
// more; OK saves them.
void EditKeeper(CMainWidget &window, const QStringList &prompts)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    window.intPagePersManage(true);
    auto *page = qobject_cast<CPersonnelManagePage *>(window.Page(PAGE_PERSONNEL));
    Check(page != nullptr, QStringLiteral("the Personnel tab shows the user page"));
    if (!page)
        return;
    // keeper1's folder is found beside the administrator's data directory, in its parent folder.
    const QString folder = QFileInfo(dc->GetDataDirectory()).path() + QStringLiteral("/keeper1");
    const QString dataFile = folder + QStringLiteral("/data.xml");
    bool hasGroup = false;
    // The state that the earlier runs left behind is checked first: devices 3 and 6 and keeper1's
    // group.
    Check(KeeperFile(dataFile, &hasGroup) == std::vector<int>({kFrontDvr, kLobbyCamera}) && hasGroup,
          QStringLiteral("keeper1's file holds the two devices and keeper1's group"));

    CUserInfoWidget *card = nullptr;
    for (CUserInfoWidget *c : page->Cards())
        if (QByteArray(c->UserInfo().UserName) == "keeper1")
            card = c;
    Check(card != nullptr, QStringLiteral("the user page lists keeper1"));
    if (!card)
        return;
    // The card is chosen with a press on its title, as the operator would choose it.
    QTest::mouseClick(card->findChild<QWidget *>(QStringLiteral("m_baseInfoWidget")), Qt::LeftButton);
    Check(page->ActiveCard() == card, QStringLiteral("keeper1's card is chosen"));
    PersonnelPageProbe form(*page);
    form.edit()->click();
    Check(form.editorOpen(), QStringLiteral("Edit opens the editor on keeper1"));
    // In the header's terms this adds PTZ to the device power, which the saved UserPower below
    // checks.
    form.power(2)->setChecked(true);
    DEVICE_INFO d;
    QStandardItem *item = nullptr;
    if (dc->CopyDevice(kLobbyCamera, &d))
        item = page->DeviceModel()->FindDeviceItem(kLobbyCamera, d.nOrgID);
    Check(item != nullptr, QStringLiteral("the rights tree shows device %1").arg(kLobbyCamera));
    if (item) {
        // As in Tick, the click slot is called by hand after the check state changes, here to
        // untick device 6.
        item->setCheckState(Qt::Unchecked);
        page->slot_OnClickTree(item->index());
    }
    form.ok()->click();
    Check(!form.editorOpen() && prompts.isEmpty(),
          QStringLiteral("OK saves keeper1's rights without a prompt (%1)").arg(prompts.join(QLatin1Char('|'))));

    // Read again from the files: what the card shows, and keeper1's group.
    const std::vector<int> ids = KeeperFile(dataFile, &hasGroup);
    // Only device 3 may remain, and the card must show the same ids in the same order.
    Check(ids == std::vector<int>({kFrontDvr}) && ids == card->DeviceIds(),
          QStringLiteral("keeper1's file holds the edited devices, as the card shows them (%1)").arg(ids.size()));
    Check(hasGroup, QStringLiteral("keeper1's group stays in keeper1's file"));
    CUserInfoStore stored;
    Check(stored.LoadFile((folder + QStringLiteral("/userinfo.xml")).toUtf8().constData()) == 0
              && stored.UserPower == (USER_POWER_DEVICE_MANAGE | USER_POWER_PTZ),
          QStringLiteral("keeper1's powers are saved (%1)").arg(stored.UserPower));
    // A separate card that loads the same file must agree with the card on the page.
    CUserInfoWidget reloaded(true);
    reloaded.LoadDevices(dataFile);
    Check(reloaded.DeviceIds() == card->DeviceIds(), QStringLiteral("a card loaded afresh shows the same devices"));
}

void SetAutoLogin(const clienttree::CClientTree &tree, const QString &user)
{
    // QSettings writes its changes when it is destroyed, which here happens when the function
    // returns, so Config.ini is on disk before the next child starts.
    QSettings ini(tree.User() + QStringLiteral("/Config.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Login/User"), user);
    ini.setValue(QStringLiteral("Login/AutoLogin"), true);
}

} // namespace

// Each slot builds its own tree, so no slot depends on another slot's files.
class TestAccountsClient : public QObject
{
    Q_OBJECT
private slots:
    void addedUserLogsInWithItsRights();
    void managerCardLeavesTheDeviceFileWhole();
    void rightsOfAUserWithOwnGroupsAreSaved();
};

void TestAccountsClient::addedUserLogsInWithItsRights()
{
    clienttree::CClientTree tree;
    // Create must succeed, and AddProgram must return a path, before any child is run.
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_accounts"));
    QVERIFY(!program.isEmpty());

    const clientchild::RESULT admin =
        clientchild::Run(program, {QString::fromLatin1(kAdminSwitch)}, tree.Root(), tree.Environment());
    // The child must have started, must have ended and must be clean; its whole output is the
    // failure message.
    QVERIFY2(admin.started && admin.ended && admin.clean, admin.output.constData());
    // A single FAIL: line anywhere fails the parent, and specific PASS: lines prove that those
    // checks really ran.
    QVERIFY2(!admin.output.contains("FAIL:"), admin.output.constData());
    QVERIFY2(admin.output.contains("PASS: guard1's card lists the two devices"), admin.output.constData());
    QVERIFY2(admin.output.contains("PASS: the alarm search lists guard1 at once"), admin.output.constData());
    // The child's message continues after "refused" with the range and the prompts, so only its
    // fixed start is searched.
    QVERIFY2(admin.output.contains("PASS: a manual recording length of 3 is refused"), admin.output.constData());
    // guard1's own userinfo.xml in its folder under the tree's user directory shows that the add
    // was saved.
    QVERIFY(QFileInfo::exists(tree.User() + QStringLiteral("/guard1/userinfo.xml")));

    {
        // The block scope destroys the QSettings object before the guard child runs, which writes
        // the two values to the file.
        QSettings ini(tree.User() + QStringLiteral("/Config.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Login/User"), QStringLiteral("guard1"));
        ini.setValue(QStringLiteral("Login/AutoLogin"), true);
    }
    const clientchild::RESULT guard =
        clientchild::Run(program, {QString::fromLatin1(kGuardSwitch)}, tree.Root(), tree.Environment());
    QVERIFY2(guard.started && guard.ended && guard.clean, guard.output.constData());
    QVERIFY2(!guard.output.contains("FAIL:"), guard.output.constData());
    QVERIFY2(guard.output.contains("PASS: device 6 logs in"), guard.output.constData());
    QVERIFY2(guard.output.contains("PASS: no Business tab"), guard.output.constData());
}

void TestAccountsClient::managerCardLeavesTheDeviceFileWhole()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_manager"));
    QVERIFY(!program.isEmpty());

    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kManagerSwitch)}, tree.Root(), tree.Environment());
    QVERIFY2(run.started && run.ended && run.clean, run.output.constData());
    QVERIFY2(!run.output.contains("FAIL:"), run.output.constData());
    // These three PASS: lines prove that each of the data.xml comparisons and the backup check
    // really ran.
    for (const char *line : {"PASS: after OK without a change data.xml holds every device whole",
                             "PASS: after OK with a change data.xml holds every device whole",
                             "PASS: the backup program reads every device with its log-in"})
        QVERIFY2(run.output.contains(line), run.output.constData());
}

void TestAccountsClient::rightsOfAUserWithOwnGroupsAreSaved()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_keeper"));
    QVERIFY(!program.isEmpty());

    // keeper1 has to exist before it can log in and add its group.
    const clientchild::RESULT add =
        clientchild::Run(program, {QString::fromLatin1(kKeeperAddSwitch)}, tree.Root(), tree.Environment());
    QVERIFY2(add.started && add.ended && add.clean && !add.output.contains("FAIL:"), add.output.constData());

    // The group must be added while logged in as keeper1, so that it lands in keeper1's file.
    SetAutoLogin(tree, QStringLiteral("keeper1"));
    const clientchild::RESULT group =
        clientchild::Run(program, {QString::fromLatin1(kKeeperGroupSwitch)}, tree.Root(), tree.Environment());
    QVERIFY2(group.started && group.ended && group.clean && !group.output.contains("FAIL:"), group.output.constData());

    // The administrator logs in again to edit keeper1's rights.
    SetAutoLogin(tree, QStringLiteral("admin"));
    const clientchild::RESULT edit =
        clientchild::Run(program, {QString::fromLatin1(kKeeperEditSwitch)}, tree.Root(), tree.Environment());
    QVERIFY2(edit.started && edit.ended && edit.clean, edit.output.constData());
    QVERIFY2(!edit.output.contains("FAIL:"), edit.output.constData());
    for (const char *line : {"PASS: OK saves keeper1's rights without a prompt",
                             "PASS: keeper1's file holds the edited devices, as the card shows them",
                             "PASS: keeper1's group stays in keeper1's file",
                             "PASS: a card loaded afresh shows the same devices"})
        QVERIFY2(edit.output.contains(line), edit.output.constData());
}

int main(int argc, char **argv)
{
    // A child is recognized by its first argument before this program creates any
    // QCoreApplication, and only argv[0] is passed on to RunClientChild.
    if (argc >= 2 && qstrcmp(argv[1], kAdminSwitch) == 0)
        return clientchild::RunClientChild(argv[0], [](CMainWidget &window, QStringList &prompts) {
            AddGuard(window, prompts);
            RefuseShortRecordings(window, prompts);
            // After its checks the administrator child closes the window itself.
            window.on_closeBtn_clicked(false, false);
        });
    if (argc >= 2 && qstrcmp(argv[1], kManagerSwitch) == 0)
        return clientchild::RunClientChild(argv[0], nullptr, EditManager);
    if (argc >= 2 && qstrcmp(argv[1], kKeeperAddSwitch) == 0)
        return clientchild::RunClientChild(argv[0], nullptr, AddKeeper);
    if (argc >= 2 && qstrcmp(argv[1], kKeeperGroupSwitch) == 0)
        return clientchild::RunClientChild(argv[0], nullptr, AddKeeperGroup);
    if (argc >= 2 && qstrcmp(argv[1], kKeeperEditSwitch) == 0)
        return clientchild::RunClientChild(argv[0], nullptr, EditKeeper);
    if (argc >= 2 && qstrcmp(argv[1], kGuardSwitch) == 0)
        return clientchild::RunClientChild(argv[0], nullptr,
                                           [](CMainWidget &window, const QStringList &) { CheckGuard(window); });
    // Without a child switch the program is the QTest parent that runs the three slots.
    QCoreApplication app(argc, argv);
    TestAccountsClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accountsclient.moc"
