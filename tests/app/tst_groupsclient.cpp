// Group changes in the whole client survive a crash: run from a temporary
// tree laid out as an installation (support/ClientTree.h) over the SDK
// stand-ins, this executable runs as a child client that changes the group
// tree through the device management page (add, delete) or the main window
// (rename), waits until data.xml holds the change, which the device file's
// saver writes on its next tick, and says so; the parent then kills it with
// SIGKILL, without a close, and starts the client again, which shows the
// change.
// A user with the device power whose own counter stands on an id of the
// administrator's groups adds a group under one of them: it gets an id of its
// own, no other group changes, the administrator's data.xml is not written,
// and the next log-in shows it where it was added; the administrator's
// groups are that user's to see, not to delete, and adding a device, which
// that user's file of the administrator's device ids could not keep, is
// refused with the reason.
// A folder that takes data.xml's name while the administrator adds a group:
// the operator is told once which file could not be saved, the saver tries
// again on its back-off rather than on every tick of the client's clock, and
// once the name is free its next try writes the whole file with the group.
// The same folder, the client closed before the saver's next tick (the
// first failure comes from the close): a termination ends the client
// without a question or a message and logs one warning naming the file; the
// window system's close asks once, naming the file and that the change is
// lost, and ends without saying it is kept; the close button answered with
// Cancel keeps the client and the group, which is written once the name is
// free.
#include "app/ClientMain.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "core/util/Clock.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "core/xmlstores/XmlFile.h"
#include "devices/DeviceAddPage.h"
#include "devices/DeviceInfoPage.h"
#include "devices/DeviceManagePage.h"
#include "devices/DevicePageServices.h"
#include "devices/GroupManagerWidget.h"
#include "mainwindow/MainWidget.h"
#include "support/CategoryLog.h"
#include "support/ClientChildRun.h"
#include "support/ClientDrive.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "uikit/Buttons.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QDir>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <QAbstractButton>

#include <csignal>
#include <cstdio>
#include <memory>

#include <signal.h>
#include <unistd.h>

namespace {

const char kChangeSwitch[] = "--groups-change";
const char kUserAddSwitch[] = "--groups-user-add";
const char kUserCheckSwitch[] = "--groups-user-check";
const char kUserGroup[] = "Keeper rounds";
const char kCheckSwitch[] = "--groups-check";
const char kSaveFailsSwitch[] = "--groups-save-fails";
const char kCloseFailsSwitch[] = "--groups-close-fails";
const char kKillMarker[] = "KILL-NOW";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
// The default data's groups: the root 0, "Recorders" 1, "Cameras" 2 with the
// devices 6 and 7.
const int kRecorders = 1;
const int kCameras = 2;
const char kNewGroup[] = "Night shift";
const char kRenamed[] = "Recorders East";

using clientchild::Check;

QByteArray DataXml()
{
    QFile f(CDataCenter::GetInstance()->GetDataDirectory() + QStringLiteral("/data.xml"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What data.xml holds once the change is written.
bool FileShows(const QString &change, const QByteArray &xml)
{
    if (change == QLatin1String("add"))
        return xml.contains(QByteArray("OrgName=\"") + kNewGroup + '"');
    if (change == QLatin1String("rename"))
        return xml.contains(QByteArray("OrgName=\"") + kRenamed + '"') && !xml.contains("OrgName=\"Recorders\"");
    return !xml.contains("OrgName=\"Cameras\"") && !xml.contains("DevName=\"Lobby Camera\"");
}

QTreeWidgetItem *GroupItem(CGroupManagerWidget &groups, int id)
{
    for (QTreeWidgetItemIterator it(groups.Tree()); *it; ++it)
        if (CGroupManagerWidget::GroupId(*it) == id)
            return *it;
    return nullptr;
}

// Adds a group named `name` under `parent` through the page's Add button,
// filling the modal name dialog once it is up.
void AddGroupThroughPage(CGroupManagerWidget &groups, QTreeWidgetItem *parent, const char *name)
{
    groups.Tree()->setCurrentItem(parent);
    QTimer fill;
    QObject::connect(&fill, &QTimer::timeout, [&fill, name] {
        if (auto *dialog = qobject_cast<CGroupAddDialog *>(QApplication::activeModalWidget())) {
            fill.stop();
            QTest::keyClicks(dialog->m_edGroupName, QString::fromUtf8(name));
            dialog->m_btnOK->click();
        }
    });
    fill.start(10);
    groups.m_btnAdd->click();
}

CGroupManagerWidget *GroupPage(CMainWidget &window)
{
    window.intPageDevManage(true);
    auto *page = qobject_cast<CDeviceManagePage *>(window.Page(PAGE_DEVICE));
    Check(page != nullptr, QStringLiteral("the Devices tab shows the device management page"));
    return page ? page->GroupPage() : nullptr;
}

// Makes the change as an operator would, waits until data.xml holds it and
// tells the parent to kill the client; the client then runs on.
void Change(CMainWidget &window, const QString &change)
{
    CGroupManagerWidget *groups = GroupPage(window);
    if (!groups)
        return;
    CDataCenter *dc = CDataCenter::GetInstance();
    XMLDeviceInfo *store = dc->GetUserDeviceStore();
    const int ticksBefore = store->CheckedTicks();
    if (change == QLatin1String("add")) {
        AddGroupThroughPage(*groups, groups->Tree()->topLevelItem(0), kNewGroup);
    } else if (change == QLatin1String("rename")) {
        ORG_INFO group;
        Check(dc->GetGroup(kRecorders, &group) == 0, QStringLiteral("the recorders' group is there"));
        CopyFixedText(group.szOrgName, kRenamed);
        Check(window.ModifyGroup(group) == 0, QStringLiteral("the group is renamed"));
    } else {
        groups->Tree()->setCurrentItem(GroupItem(*groups, kCameras));
        groups->m_btnDel->click();
        ORG_INFO gone;
        Check(dc->GetGroup(kCameras, &gone) == -1, QStringLiteral("the cameras' group is deleted"));
    }
    const bool written = livetest::WaitUntil([&change] { return FileShows(change, DataXml()); }, 20000);
    const int ticks = store->CheckedTicks() - ticksBefore;
    Check(written, QStringLiteral("data.xml holds the change: %1").arg(QString::fromUtf8(DataXml())));
    // Written on the saver's next tick (a check under way at the change may
    // count once more), not on its periodic 30th.
    Check(ticks <= 2, QStringLiteral("written within the save-soon bound (%1 ticks)").arg(ticks));
    std::printf("%s\n", kKillMarker);
    std::fflush(stdout);
}

// The client started again shows the change.
void CheckShown(CMainWidget &window, const QString &change)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    CGroupManagerWidget *groups = GroupPage(window);
    ORG_INFO group;
    if (change == QLatin1String("add")) {
        int id = -1;
        for (int r = dc->GetFirstGroup(&group); r == 0; r = dc->GetNextGroup(&group))
            if (QByteArray(group.szOrgName) == kNewGroup)
                id = group.nID;
        Check(id > kCameras && dc->GetGroup(id, &group) == 0 && group.nParentID == 0,
              QStringLiteral("the new group is under the root (%1)").arg(id));
        QTreeWidgetItem *item = groups ? GroupItem(*groups, id) : nullptr;
        Check(item && item->text(0) == QString::fromUtf8(kNewGroup) && item->parent() == groups->Tree()->topLevelItem(0),
              QStringLiteral("the group tree shows it"));
    } else if (change == QLatin1String("rename")) {
        Check(dc->GetGroup(kRecorders, &group) == 0 && QByteArray(group.szOrgName) == kRenamed,
              QStringLiteral("the group has its new name"));
        QTreeWidgetItem *item = groups ? GroupItem(*groups, kRecorders) : nullptr;
        Check(item && item->text(0) == QString::fromUtf8(kRenamed), QStringLiteral("the group tree shows it"));
    } else {
        Check(dc->GetGroup(kCameras, &group) == -1, QStringLiteral("the deleted group stays deleted"));
        Check(!dc->GetDevice(6) && !dc->GetDevice(7), QStringLiteral("and so do its devices"));
        Check(groups && !GroupItem(*groups, kCameras), QStringLiteral("the group tree does not show it"));
    }
}

// The administrator's groups as the user sees them: id -> (parent, name).
QMap<int, QPair<int, QByteArray>> AdminGroups()
{
    QMap<int, QPair<int, QByteArray>> groups;
    for (const auto &entry : CDataCenter::GetInstance()->GetAdminGroups())
        groups.insert(entry.first, qMakePair(entry.second.nParentID, QByteArray(entry.second.szOrgName)));
    return groups;
}

bool ShowsAdminGroupsAsTheyAre(const QMap<int, QPair<int, QByteArray>> &admin)
{
    for (auto it = admin.begin(); it != admin.end(); ++it) {
        ORG_INFO group;
        if (CDataCenter::GetInstance()->GetGroup(it.key(), &group) != 0 || group.nParentID != it->first
            || QByteArray(group.szOrgName) != it->second)
            return false;
    }
    return true;
}

int UserGroupId()
{
    ORG_INFO group;
    CDataCenter *dc = CDataCenter::GetInstance();
    for (int r = dc->GetFirstGroup(&group); r == 0; r = dc->GetNextGroup(&group))
        if (QByteArray(group.szOrgName) == kUserGroup)
            return group.nID;
    return -1;
}

// The user adds a group under "Cameras" through the page and tries to delete
// "Recorders".
void UserAdds(CMainWidget &window, QStringList &prompts)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    Check(dc->GetUserName() == QLatin1String("keeper") && !dc->IsAdmin() && dc->HasRight(4),
          QStringLiteral("logged in as keeper with the device power"));
    const QMap<int, QPair<int, QByteArray>> admin = AdminGroups();
    Check(admin.size() == 4 && ShowsAdminGroupsAsTheyAre(admin), QStringLiteral("keeper sees the administrator's groups"));
    CGroupManagerWidget *groups = GroupPage(window);
    if (groups) {
        QTreeWidgetItem *cameras = GroupItem(*groups, kCameras);
        const int ticksBefore = dc->GetUserDeviceStore()->CheckedTicks();
        AddGroupThroughPage(*groups, cameras, kUserGroup);
        const int id = UserGroupId();
        Check(id > 0 && !admin.contains(id), QStringLiteral("the group gets an id of its own (%1)").arg(id));
        Check(ShowsAdminGroupsAsTheyAre(admin), QStringLiteral("no other group changes"));
        ORG_INFO camerasGroup;
        dc->GetGroup(kCameras, &camerasGroup);
        Check(camerasGroup.vecChildID == std::vector<int>{id}, QStringLiteral("it hangs under Cameras"));
        Check(cameras && cameras->childCount() == 1 && cameras->child(0)->text(0) == QString::fromUtf8(kUserGroup),
              QStringLiteral("the group tree shows it under Cameras"));
        const QByteArray element = "ID=\"" + QByteArray::number(id) + "\" OrgID=\"2\" OrgName=\"" + kUserGroup + '"';
        const bool written = livetest::WaitUntil([&element] { return DataXml().contains(element); }, 20000);
        const int ticks = dc->GetUserDeviceStore()->CheckedTicks() - ticksBefore;
        Check(written && ticks <= 2, QStringLiteral("keeper's data.xml holds it on the saver's next tick (%1 ticks)").arg(ticks));

        // The administrator's groups are not the user's to delete.
        const int promptsBefore = prompts.size();
        groups->Tree()->setCurrentItem(GroupItem(*groups, kRecorders));
        groups->m_btnDel->click();
        Check(prompts.size() == promptsBefore + 1
                  && prompts.last() == devpage::Text("Tip.Only the administrator can delete this group!"),
              QStringLiteral("deleting Recorders is refused with the reason (%1)").arg(prompts.mid(promptsBefore).join('|')));
        Check(ShowsAdminGroupsAsTheyAre(admin) && GroupItem(*groups, kRecorders),
              QStringLiteral("Recorders stays"));
    }

    // A device the user added would be gone at the next log-in: Add says so
    // before any dialog opens, and nothing changes.
    auto *page = qobject_cast<CDeviceManagePage *>(window.Page(PAGE_DEVICE));
    CDeviceAddPage *devicesPage = page ? page->DevicePage() : nullptr;
    Check(devicesPage != nullptr, QStringLiteral("the device list page is there"));
    if (devicesPage) {
        const QByteArray keeperXml = DataXml();
        const int promptsBefore = prompts.size();
        bool dialogOpened = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&dialogOpened] {
            if (auto *dialog = qobject_cast<DeviceInfoPage *>(QApplication::activeModalWidget())) {
                dialogOpened = true;
                dialog->reject();
            }
        });
        watch.start(10);
        devicesPage->m_btnAdd->click();
        watch.stop();
        Check(!dialogOpened && prompts.size() == promptsBefore + 1
                  && prompts.last() == devpage::Text("Tip.Only the administrator can add devices!"),
              QStringLiteral("adding a device is refused with the reason (%1)").arg(prompts.mid(promptsBefore).join('|')));
        std::vector<int> ids;
        for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice())
            ids.push_back(d.Id());
        Check(ids == std::vector<int>{3, 6} && DataXml() == keeperXml,
              QStringLiteral("keeper's devices and data.xml stay as they were"));
    }
    window.on_closeBtn_clicked(false, false);
}

// The next log-in shows the user's group where it was added.
void UserChecks(CMainWidget &window)
{
    const QMap<int, QPair<int, QByteArray>> admin = AdminGroups();
    Check(admin.size() == 4 && ShowsAdminGroupsAsTheyAre(admin), QStringLiteral("the administrator's groups as they are"));
    const int id = UserGroupId();
    ORG_INFO group;
    Check(id > 0 && !admin.contains(id) && CDataCenter::GetInstance()->GetGroup(id, &group) == 0
              && group.nParentID == kCameras,
          QStringLiteral("keeper's group is shown again under Cameras (%1)").arg(id));
    CGroupManagerWidget *groups = GroupPage(window);
    QTreeWidgetItem *item = groups ? GroupItem(*groups, id) : nullptr;
    Check(item && item->parent() == GroupItem(*groups, kCameras), QStringLiteral("the group tree shows keeper's group"));
}

// The client's clock in the save-failure run: it moves only when the run
// moves it, a tick of the device file's saver at a time.
std::shared_ptr<CManualClock> SaverClock()
{
    static const auto clock = std::make_shared<CManualClock>();
    return clock;
}

// Moves the client's clock by one tick of the saver, which waits for it
// with a change pending: true once the saver has checked that tick (and
// posted what the check had to tell).
bool SaverTick(XMLDeviceInfo *store)
{
    const int before = store->CheckedTicks();
    SaverClock()->AdvanceMs(1000);
    return livetest::WaitUntil([store, before] { return store->CheckedTicks() > before; });
}

// Nothing half written stands at the name: a folder, nothing, or a file that
// loads whole.
bool NothingPartialAt(const QString &path)
{
    const QFileInfo info(path);
    TiXmlDocument doc;
    return !info.exists() || info.isDir() || LoadXmlFile(path, doc) == XmlResult::Ok;
}

void SaveFails(CMainWidget &window, QStringList &prompts)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    XMLDeviceInfo *store = dc->GetUserDeviceStore();
    const QString path = dc->GetDataDirectory() + QStringLiteral("/data.xml");
    testsupport::CategoryLog warnings("ovx.store.devicefile", QtWarningMsg);
    CGroupManagerWidget *groups = GroupPage(window);
    if (!groups) {
        window.on_closeBtn_clicked(false, false);
        return;
    }
    Check(livetest::WaitUntil([store] { return store->IdleWaits() == store->Wakes() + 1 && !store->IsSaveFailing(); }),
          QStringLiteral("the saver sleeps with nothing to save"));
    Check(QFile::rename(path, path + QStringLiteral(".before")) && QDir().mkdir(path),
          QStringLiteral("a folder takes data.xml's name"));

    const int wakes = store->Wakes();
    const int attempts = store->SaveAttempts();
    AddGroupThroughPage(*groups, groups->Tree()->topLevelItem(0), kNewGroup);
    ORG_INFO group;
    bool added = false;
    for (int r = dc->GetFirstGroup(&group); r == 0; r = dc->GetNextGroup(&group))
        added = added || QByteArray(group.szOrgName) == kNewGroup;
    Check(added, QStringLiteral("the group is added"));
    Check(livetest::WaitUntil([store, wakes] { return store->Wakes() > wakes; }),
          QStringLiteral("the change wakes the saver"));
    Check(SaverTick(store) && store->IsSaveFailing() && store->SaveAttempts() == attempts + 1,
          QStringLiteral("the save on the saver's next tick fails"));
    Check(livetest::WaitUntil([&prompts] { return !prompts.isEmpty(); }), QStringLiteral("the operator is told"));
    const QString told = CatalogueText("Tip.The file could not be saved!").arg(QStringLiteral("admin/data.xml"));
    Check(prompts == QStringList{told} && told.contains(QStringLiteral("admin/data.xml")),
          QStringLiteral("the prompt names the file (%1)").arg(prompts.join(QLatin1Char('|'))));

    // Nine more ticks, on each of which a busy saver would try again.
    bool partial = false;
    bool ticked = true;
    for (int i = 0; i < 9; ++i) {
        ticked = SaverTick(store) && ticked;
        partial = partial || !QFileInfo(path).isDir();
    }
    const int tries = store->SaveAttempts() - attempts;
    Check(ticked && tries >= 2 && tries <= 4,
          QStringLiteral("ten ticks of the saver, %1 tries: it tries again, but not on every tick").arg(tries));
    // A marker posted behind whatever the failures posted.
    bool marker = false;
    QMetaObject::invokeMethod(&window, [&marker] { marker = true; }, Qt::QueuedConnection);
    Check(livetest::WaitUntil([&marker] { return marker; }) && prompts.size() == 1,
          QStringLiteral("the operator is told once (%1)").arg(prompts.size()));
    const QStringList logged = warnings.Lines();
    Check(logged.size() == 1 && logged.first().contains(path),
          QStringLiteral("one warning names the file (%1)").arg(logged.join(QLatin1Char('|'))));

    // The name is free: the next try, within the back-off of 8 ticks the
    // failures have reached, writes the whole file with the group.
    Check(QDir().rmdir(path), QStringLiteral("the name is free again"));
    const int beforeFree = store->SaveAttempts();
    int ticks = 0;
    while (!QFileInfo(path).isFile() && ticks < XMLDeviceInfo::kSaveTicks && SaverTick(store)) {
        ++ticks;
        partial = partial || !NothingPartialAt(path);
    }
    Check(QFileInfo(path).isFile() && ticks <= 8 && store->SaveAttempts() > beforeFree && !store->IsSaveFailing(),
          QStringLiteral("the next try writes data.xml (%1 ticks)").arg(ticks));
    const QByteArray xml = DataXml();
    Check(!partial && NothingPartialAt(path) && FileShows(QStringLiteral("add"), xml)
              && xml.contains("DevName=\"Lobby Camera\""),
          QStringLiteral("data.xml is whole throughout and holds the group beside the devices"));
    Check(prompts.size() == 1 && warnings.Lines().size() == 1, QStringLiteral("nothing more is told"));
    window.on_closeBtn_clicked(false, false);
}

// A folder takes data.xml's name once the saver sleeps, and a group is added
// through the page; the saver's clock stays, so nothing tries the save
// before the close.
bool AddWhileTheNameIsTaken(CMainWidget &window, const QString &path)
{
    XMLDeviceInfo *store = CDataCenter::GetInstance()->GetUserDeviceStore();
    CGroupManagerWidget *groups = GroupPage(window);
    if (!groups)
        return false;
    Check(livetest::WaitUntil([store] { return store->IdleWaits() == store->Wakes() + 1 && !store->IsSaveFailing(); }),
          QStringLiteral("the saver sleeps with nothing to save"));
    Check(QFile::rename(path, path + QStringLiteral(".before")) && QDir().mkdir(path),
          QStringLiteral("a folder takes data.xml's name"));
    AddGroupThroughPage(*groups, groups->Tree()->topLevelItem(0), kNewGroup);
    Check(store->HasUnsavedChanges() && store->SaveAttempts() == 0, QStringLiteral("the group waits for the saver"));
    return true;
}

// how: "signal" (SIGTERM), "system" (a close of the window system, the
// question answered Close) or "stay" (the close button, answered Cancel,
// then the name freed and the client closed again).
int RunCloseFailsChild(char *program, const QString &how)
{
    QStringList asked;
    QStringList shown;
    std::unique_ptr<testsupport::CategoryLog> warnings;
    QString path;
    const auto ask = [&asked, how](const QString &text, const QString &) {
        asked << text;
        return how == QLatin1String("stay") && asked.size() == 1 ? 0 : 1;
    };
    clientchild::RunClientChild(
        program,
        [&](CMainWidget &window, QStringList &) {
            // Every message of the client from here to its end, answered OK.
            TipsDlg::SetAnswerer([&shown](TipsDlg &box) {
                shown << box.TextLabel()->text();
                return 1;
            });
            CDataCenter *dc = CDataCenter::GetInstance();
            XMLDeviceInfo *store = dc->GetUserDeviceStore();
            path = dc->GetDataDirectory() + QStringLiteral("/data.xml");
            warnings = std::make_unique<testsupport::CategoryLog>("ovx.store.devicefile", QtWarningMsg);
            if (!AddWhileTheNameIsTaken(window, path)) {
                window.on_closeBtn_clicked(false, false);
                return;
            }
            if (how == QLatin1String("signal")) {
                ::kill(::getpid(), SIGTERM);
                return;
            }
            if (how == QLatin1String("system")) {
                window.close();
                return;
            }
            QAbstractButton *close = window.SysButtonBox()->findChild<QAbstractButton *>(QStringLiteral("closeBtn"));
            close->click();
            // Anything the close posted comes before the second marker.
            for (int round = 0; round < 2; ++round) {
                bool marker = false;
                QMetaObject::invokeMethod(&window, [&marker] { marker = true; }, Qt::QueuedConnection);
                Check(livetest::WaitUntil([&marker] { return marker; }), QStringLiteral("the marker comes"));
            }
            Check(window.isVisible() && store->HasUnsavedChanges() && store->IsSaveFailing(),
                  QStringLiteral("Cancel keeps the client open with the group unsaved"));
            Check(shown.isEmpty(), QStringLiteral("nothing else is told (%1)").arg(shown.join(QLatin1Char('|'))));
            Check(QDir().rmdir(path), QStringLiteral("the name is free again"));
            int ticks = 0;
            while (!QFileInfo(path).isFile() && ticks < XMLDeviceInfo::kSaveTicks && SaverTick(store))
                ++ticks;
            Check(QFileInfo(path).isFile() && FileShows(QStringLiteral("add"), DataXml()) && !store->IsSaveFailing(),
                  QStringLiteral("the saver writes the group once the name is free (%1 ticks)").arg(ticks));
            close->click();
        },
        SaverClock(), nullptr, ask);
    // The client has ended.
    const QString question =
        CatalogueText("Tip.Close without the changes that could not be saved?").arg(QStringLiteral("admin/data.xml"));
    const QString kept = CatalogueText("Tip.The file could not be saved!").arg(QStringLiteral("admin/data.xml"));
    const QStringList logged = warnings ? warnings->Lines() : QStringList();
    warnings.reset();
    if (how == QLatin1String("signal")) {
        Check(asked.isEmpty(), QStringLiteral("SIGTERM asks nothing (%1)").arg(asked.join(QLatin1Char('|'))));
        Check(logged.size() == 1 && logged.first().contains(path),
              QStringLiteral("one warning names the file (%1)").arg(logged.join(QLatin1Char('|'))));
    } else if (how == QLatin1String("system")) {
        Check(asked == QStringList{question},
              QStringLiteral("the close asks once, naming the file (%1)").arg(asked.join(QLatin1Char('|'))));
    } else {
        Check(asked == (QStringList{question, CatalogueText("Tip.Are you sure to Shutdown?")}),
              QStringLiteral("the first close asks about the file, the second only its own question (%1)")
                  .arg(asked.join(QLatin1Char('|'))));
    }
    Check(!shown.contains(kept), QStringLiteral("nothing says the change is kept (%1)").arg(shown.join(QLatin1Char('|'))));
    return clientchild::Failures();
}

int RunChangeChild(char *program, const QString &change)
{
    // The window is left open: the parent kills the client.
    return clientchild::RunClientChild(program, [change](CMainWidget &window, QStringList &) { Change(window, change); });
}

int RunCheckChild(char *program, const QString &change)
{
    return clientchild::RunClientChild(program, nullptr, [change](CMainWidget &window, const QStringList &) {
        CheckShown(window, change);
    });
}

// ------------------------------------------------------------ parent side

// Runs the changing child until it asks to be killed, then kills it with
// SIGKILL; its output, or empty when it never asked.
QByteArray RunAndKill(const clienttree::CClientTree &tree, const QString &program, const QString &change,
                      bool *killed)
{
    QProcess child;
    child.setProcessEnvironment(tree.Environment());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(tree.Root());
    child.start(program, {QString::fromLatin1(kChangeSwitch), change});
    *killed = false;
    if (!child.waitForStarted(10000))
        return child.errorString().toUtf8();
    QByteArray output;
    QDeadlineTimer bound(180000);
    while (!bound.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(1000);
        output += child.readAll();
        if (output.contains(QByteArray(kKillMarker) + '\n')) {
            *killed = ::kill(static_cast<pid_t>(child.processId()), SIGKILL) == 0;
            break;
        }
    }
    if (!child.waitForFinished(10000))
        child.kill(), child.waitForFinished(5000);
    output += child.readAll();
    *killed = *killed && child.exitStatus() == QProcess::CrashExit;
    return output;
}

// Adds the user "keeper" with the device power (bit 4) and an empty password
// to the tree, its data.xml granting the devices 3 and 6 with a counter of 8,
// and makes it the user that logs in. The administrator's tree gets the group
// "Annex" with the id 8: keeper's file alone would give keeper's next group
// Annex's id.
bool AddKeeper(const clienttree::CClientTree &tree)
{
    const QString folder = tree.User() + QStringLiteral("/keeper");
    QFile adminInfo(tree.User() + QStringLiteral("/admin/userinfo.xml"));
    if (!QDir().mkpath(folder) || !adminInfo.open(QIODevice::ReadOnly))
        return false;
    QFile adminData(tree.User() + QStringLiteral("/admin/data.xml"));
    if (!adminData.open(QIODevice::ReadWrite))
        return false;
    QByteArray adminXml = adminData.readAll();
    adminXml.replace("<GlobalID ID=\"8\" />", "<GlobalID ID=\"9\" />")
        .replace("<Org ID=\"2\" OrgID=\"0\" OrgName=\"Cameras\" />",
                 "<Org ID=\"2\" OrgID=\"0\" OrgName=\"Cameras\" />\n<Org ID=\"8\" OrgID=\"0\" OrgName=\"Annex\" />");
    if (!adminXml.contains("Annex") || !adminXml.contains("<GlobalID ID=\"9\" />") || !adminData.resize(0)
        || adminData.write(adminXml) != adminXml.size())
        return false;
    adminData.close();
    QByteArray info = adminInfo.readAll();
    info.replace("UserName=\"admin\"", "UserName=\"keeper\"")
        .replace("UserID=\"1\"", "UserID=\"2\"")
        .replace("UserType=\"1\"", "UserType=\"0\"")
        .replace("UserPower=\"255\"", "UserPower=\"16\"");
    const QByteArray data = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<GlobalID ID=\"8\" />\n"
                            "<DeviceInfo>\n    <Device ID=\"3\" />\n    <Device ID=\"6\" />\n</DeviceInfo>\n";
    QFile infoFile(folder + QStringLiteral("/userinfo.xml"));
    QFile dataFile(folder + QStringLiteral("/data.xml"));
    if (!info.contains("UserName=\"keeper\"") || !infoFile.open(QIODevice::WriteOnly) || infoFile.write(info) != info.size()
        || !dataFile.open(QIODevice::WriteOnly) || dataFile.write(data) != data.size())
        return false;
    QSettings ini(tree.User() + QStringLiteral("/Config.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Login/User"), QStringLiteral("keeper"));
    ini.setValue(QStringLiteral("Login/AutoLogin"), true);
    return ini.status() == QSettings::NoError;
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestGroupsClient : public QObject
{
    Q_OBJECT
private slots:
    void changeSurvivesAKill_data();
    void changeSurvivesAKill();
    void userGroupKeptBesideTheAdministrators();
    void failedSaveToldOnceAndWrittenWhenFree();
    void failedSaveAtTheClose_data();
    void failedSaveAtTheClose();
};

void TestGroupsClient::changeSurvivesAKill_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("add") << "add";
    QTest::newRow("rename") << "rename";
    QTest::newRow("delete") << "delete";
}

void TestGroupsClient::changeSurvivesAKill()
{
    QFETCH(QString, change);
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_groups"));
    QVERIFY(!program.isEmpty());

    bool killed = false;
    const QByteArray changed = RunAndKill(tree, program, change, &killed);
    QVERIFY2(killed, changed.constData());
    QVERIFY2(!changed.contains("FAIL: "), changed.constData());
    QFile file(tree.User() + QStringLiteral("/admin/data.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(FileShows(change, file.readAll()), changed.constData());

    const clientchild::RESULT again =
        clientchild::Run(program, {QString::fromLatin1(kCheckSwitch), change}, tree.Root(), tree.Environment());
    QVERIFY2(again.started && again.ended && again.clean, again.output.constData());
    QVERIFY2(!again.output.contains("FAIL: ") && again.output.contains("PASS: the group tree"), again.output.constData());
}

void TestGroupsClient::userGroupKeptBesideTheAdministrators()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    QVERIFY(AddKeeper(tree));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_groups"));
    QVERIFY(!program.isEmpty());
    const QString adminFile = tree.User() + QStringLiteral("/admin/data.xml");
    const QByteArray adminBytes = ReadFile(adminFile);

    const clientchild::RESULT add =
        clientchild::Run(program, {QString::fromLatin1(kUserAddSwitch)}, tree.Root(), tree.Environment());
    QVERIFY2(add.started && add.ended && add.clean, add.output.constData());
    QVERIFY2(!add.output.contains("FAIL: ") && add.output.contains("PASS: Recorders stays"), add.output.constData());
    QCOMPARE(ReadFile(adminFile), adminBytes);

    const clientchild::RESULT again =
        clientchild::Run(program, {QString::fromLatin1(kUserCheckSwitch)}, tree.Root(), tree.Environment());
    QVERIFY2(again.started && again.ended && again.clean, again.output.constData());
    QVERIFY2(!again.output.contains("FAIL: ") && again.output.contains("PASS: the group tree shows keeper's group"),
             again.output.constData());
    QCOMPARE(ReadFile(adminFile), adminBytes);
}

void TestGroupsClient::failedSaveToldOnceAndWrittenWhenFree()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_groups"));
    QVERIFY(!program.isEmpty());
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kSaveFailsSwitch)}, tree.Root(), tree.Environment());
    QVERIFY2(run.started && run.ended && run.clean, run.output.constData());
    QVERIFY2(!run.output.contains("FAIL: ") && run.output.contains("PASS: nothing more is told"), run.output.constData());
}

void TestGroupsClient::failedSaveAtTheClose_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("last");  // the child's last check
    QTest::newRow("SIGTERM") << "signal" << "one warning names the file";
    QTest::newRow("window system's close") << "system" << "the close asks once, naming the file";
    QTest::newRow("close button, stay") << "stay" << "the first close asks about the file";
}

void TestGroupsClient::failedSaveAtTheClose()
{
    QFETCH(QString, how);
    QFETCH(QString, last);
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_groups"));
    QVERIFY(!program.isEmpty());
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kCloseFailsSwitch), how}, tree.Root(), tree.Environment());
    QVERIFY2(run.started && run.ended && run.clean, run.output.constData());
    QVERIFY2(!run.output.contains("FAIL: ") && run.output.contains("PASS: " + last.toUtf8())
                 && run.output.contains("PASS: nothing says the change is kept"),
             run.output.constData());
    const QString path = tree.User() + QStringLiteral("/admin/data.xml");
    QCOMPARE(FileShows(QStringLiteral("add"), ReadFile(path)), how == QLatin1String("stay"));
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], kCloseFailsSwitch) == 0)
        return RunCloseFailsChild(argv[0], QString::fromLatin1(argv[2]));
    if (argc >= 2 && qstrcmp(argv[1], kSaveFailsSwitch) == 0)
        return clientchild::RunClientChild(argv[0], SaveFails, SaverClock());
    if (argc >= 2 && qstrcmp(argv[1], kUserAddSwitch) == 0)
        return clientchild::RunClientChild(argv[0], UserAdds);
    if (argc >= 2 && qstrcmp(argv[1], kUserCheckSwitch) == 0)
        return clientchild::RunClientChild(argv[0], nullptr,
                                           [](CMainWidget &window, const QStringList &) { UserChecks(window); });
    if (argc >= 3 && qstrcmp(argv[1], kChangeSwitch) == 0)
        return RunChangeChild(argv[0], QString::fromLatin1(argv[2]));
    if (argc >= 3 && qstrcmp(argv[1], kCheckSwitch) == 0)
        return RunCheckChild(argv[0], QString::fromLatin1(argv[2]));
    QCoreApplication app(argc, argv);
    TestGroupsClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_groupsclient.moc"
