// CDataCenter: the logged-in user, the user's rights, and loading and saving
// the user's data files.

#include "core/datacenter/DataCenter.h"

#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/XMLDeviceInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <set>

// With QtWarningMsg as the default level, this category's debug messages are off unless logging
// rules enable them.
Q_LOGGING_CATEGORY(lcUserData, "ovx.core.userdata", QtWarningMsg)

namespace {

// Walks the group tree of a device file below `groupId`, depth first: each
// child is handed to `store` with its own children's ids filled in, and its
// id appended to `childIds`. A group id met twice (a damaged file) is not
// walked again.
template <typename StoreFn>
void WalkChildGroups(XMLDeviceInfo *file, int groupId, std::vector<int> *childIds, std::set<int> &visited,
                     StoreFn store)
{
    // The starting group is marked as visited too, so a child that points back to it is skipped.
    if (!visited.insert(groupId).second)
        return;
    std::vector<ORG_INFO> children;
    file->GetChildGroups(groupId, children, false);
    for (ORG_INFO &child : children) {
        if (visited.count(child.nID))
            continue;
        // The child's stored list of children is discarded and refilled by the walk. `store` runs
        // only after the walk, so each stored group already lists its children.
        child.vecChildID.clear();
        WalkChildGroups(file, child.nID, &child.vecChildID, visited, store);
        store(child);
        if (childIds)
            childIds->push_back(child.nID);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Names and folders

void CDataCenter::SetPromptHandler(PromptHandler handler)
{
    m_promptHandler = std::move(handler);
}

bool CDataCenter::IsValidUserName(const QString &name)
{
    // Only ASCII letters and digits pass, and at least one is needed, so a name can never hold a
    // path separator or a dot.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]+$"));
    return re.match(name).hasMatch();
}

QString CDataCenter::UserFolderPath(const QString &usersRoot, const QString &name)
{
    if (!IsValidUserName(name) || usersRoot.isEmpty())
        return QString();
    const QDir root(usersRoot);
    const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : folders) {
        // An existing folder that differs only in case is reused: the name "Bob" gives the
        // existing folder "bob". Otherwise the path of a folder that may not yet exist is
        // returned.
        if (folder.compare(name, Qt::CaseInsensitive) == 0)
            return QDir::cleanPath(root.absoluteFilePath(folder));
    }
    return QDir::cleanPath(root.absoluteFilePath(name));
}

bool CDataCenter::IsDataDirectoryUsable() const
{
    const QString dir = GetDataDirectory();
    // The directory must be absolute and already in clean form, and its last component must be a
    // valid user name. For example, "/d/users/bob" passes, but "/d/users/../bob" fails the
    // cleanPath comparison.
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir) || QDir::cleanPath(dir) != dir)
        return false;
    return IsValidUserName(QFileInfo(dir).fileName());
}

QString CDataCenter::DataFile(const char *name) const
{
    if (!IsDataDirectoryUsable())
        return QString();
    // An unusable directory gives an empty string, which the load and save wrappers pass on as a
    // null path.
    return GetDataDirectory() + QLatin1Char('/') + QLatin1String(name);
}

// ---------------------------------------------------------------------------
// Rights and users

bool CDataCenter::IsAdmin() const
{
    // The comparison ignores case, because the user name is lowered first.
    return GetUserName().toLower() == QLatin1String(ADMIN_USER_NAME);
}

bool CDataCenter::HasRight(int n) const
{
    // Rights are bits 0 to 30, so 1 << n stays inside a signed int. An administrator holds every
    // right except 5, which comes from UserPower as for anyone.
    if (n < 0 || n > 30)
        return false;
    if (IsAdmin() && n != 5)
        return true;
    return (m_userInfo.UserPower & (1 << n)) != 0;
}

int CDataCenter::DeleteUser(int userId)
{
    USER_LIST_ENTRY entry;
    // The log tables are dropped only when the user is found, but removal is tried either way, and
    // its result is returned.
    if (m_userList.GetUser(userId, entry) == 0)
        m_logDatabase->DropTables(FixedTextToString(entry.UserName));
    return m_userList.RemoveUser(userId);
}

// ---------------------------------------------------------------------------
// Loading

void CDataCenter::LoadUserData()
{
    // Groups load before devices, and the user store's thread starts only after both have read
    // data.xml.
    LoadGroups();
    LoadDevices();
    LoadAlarmLink();
    if (!m_userStore->isRunning())
        m_userStore->start(QThread::InheritPriority);
    const QString scheme = DataFile("MonitorScheme.xml");
    m_monitorScheme.LoadFromFile(scheme.isEmpty() ? nullptr : scheme.toUtf8().constData());
    LoadUserList();
    LoadUserInfo();
    LoadBackupFiles();
    LoadConfig();

    m_logDatabase->SetUserName(GetUserName());
    // The callback reads the retention days under m_configLock, from the config that LoadConfig
    // has just filled.
    m_logDatabase->SetRetentionSource([this](int *alarmDays, int *systemDays) {
        QMutexLocker lock(&m_configLock);
        *alarmDays = m_config.logSave.nAlarmLogSaveTime;
        *systemDays = m_config.logSave.nSystemLogSaveTime;
    });
    if (!m_logDatabase->Open(GetGlobalConfigDir())) {
        const CInitLanguage *language = CInitLanguage::Instance();
        const QString text = language->GetString(QStringLiteral("System.Database Error"));
        const QString title = language->GetString(QStringLiteral("System.Prompt"));
        if (m_promptHandler)
            m_promptHandler(text, title);
        else
            qCWarning(lcUserData) << "the log database cannot be opened";
    }
    // Tables are created even when Open failed.
    m_logDatabase->CreateTables();
}

bool CDataCenter::LoadAdminStore()
{
    const QString dataDir = GetDataDirectory();
    if (!IsDataDirectoryUsable())
        return false;
    // The administrator's folder is looked up next to the user's data directory, in its parent
    // folder, with the same case-insensitive match as any user folder.
    const QString adminDir = UserFolderPath(QFileInfo(dataDir).path(), QLatin1String(ADMIN_USER_NAME));
    if (adminDir.isEmpty() || !QFileInfo(adminDir).isDir())
        return false;
    m_adminStore->SetFullRecord(true);
    const QByteArray path = (adminDir + QLatin1String("/data.xml")).toUtf8();
    const int result = m_adminStore->LoadFile(path.constData());
    if (result != 0)
        qCWarning(lcUserData) << "the administrator's device file did not load:" << result;
    return result == 0;
}

void CDataCenter::LoadGroups()
{
    const bool admin = IsAdmin();
    // For a user who is not the administrator, the administrator's groups are loaded first so the
    // user's own groups can be hung into that tree.
    if (!admin)
        LoadAdminGroups();
    m_userStore->SetFullRecord(admin);
    const QByteArray path = DataFile("data.xml").toUtf8();
    if (path.isEmpty() || m_userStore->LoadFile(path.constData()) != 0)
        return;
    if (admin) {
        ORG_INFO root;
        // The administrator's tree is built from the first group in the file, walked down through
        // its children.
        if (m_userStore->GetFirstGroup(root) != 0)
            return;
        root.vecChildID.clear();
        LoadChildGroups(root.nID, &root.vecChildID);
        StoreGroup(root);
    } else {
        {
            QMutexLocker lock(&m_deviceLock);
            // The shown groups start as a copy of the administrator's tree; LoadOwnGroups then
            // adds the user's own.
            m_groups = m_adminGroups;
        }
        LoadOwnGroups();
    }
}

void CDataCenter::LoadOwnGroups()
{
    // The user's own groups, each with the id of the group it hangs under:
    // the enclosing group of the file for a nested one, its OrgID for one
    // directly under OrgInfo (a group of the administrator's tree).
    struct OWN_GROUP {
        ORG_INFO group;
        int oldId;
        bool nested;
    };
    std::vector<OWN_GROUP> own;
    std::set<int> visited;
    std::function<void(ORG_INFO, bool)> collect = [&](ORG_INFO group, bool nested) {
        if (!visited.insert(group.nID).second)
            return;
        own.push_back({group, group.nID, nested});
        // An index is kept instead of a reference, because deeper calls push into `own` and may
        // move its storage.
        const size_t self = own.size() - 1;
        std::vector<ORG_INFO> children;
        m_userStore->GetChildGroups(group.nID, children, false);
        for (ORG_INFO &child : children) {
            // Each child hangs under its parent's id in the file; renumbering maps it afterwards.
            child.nParentID = own[self].oldId;
            collect(child, true);
        }
    };
    std::vector<ORG_INFO> tops;
    ORG_INFO top;
    for (int r = m_userStore->GetFirstGroup(top); r == 0; r = m_userStore->GetNextGroup(top)) {
        tops.push_back(top);
        // `top` is reset before each read, so no field of the previous group carries over.
        top = ORG_INFO();
    }
    for (const ORG_INFO &group : tops)
        collect(group, false);
    if (own.empty())
        return;

    bool changed = false;
    {
        QMutexLocker lock(&m_deviceLock);
        if (m_groups.empty())
            return; // no administrator's tree to hang them in: the file keeps them
        // The map's first key, its smallest id, is the top group.
        const int topId = m_groups.begin()->first;
        // New ids start above both id sets. Example: the administrator uses ids 1 to 10 and the
        // user 5 and 12, so `largest` is 12 and the user's group 5 becomes 13.
        int largest = m_groups.rbegin()->first;
        for (const OWN_GROUP &g : own)
            largest = std::max(largest, g.oldId);
        std::map<int, int> renumbered; // id in the file -> id shown
        for (OWN_GROUP &g : own) {
            ORG_INFO &group = g.group;
            // An id that a group of the administrator (or an earlier group of
            // the user) has taken meanwhile becomes a new one.
            if (m_groups.count(group.nID)) {
                group.nID = ++largest;
                changed = true;
            }
            renumbered[g.oldId] = group.nID;
            if (g.nested) {
                // `own` lists parents before their children, so a nested group's parent is already
                // in `renumbered`.
                group.nParentID = renumbered[group.nParentID];
            } else if (group.nParentID == g.oldId || !m_groups.count(group.nParentID)) {
                // The group it hung under is gone: it hangs under the top group.
                group.nParentID = topId;
                changed = true;
            }
            group.vecChildID.clear();
            group.pTreeItem = nullptr;
            m_groups[group.nID] = group;
            // operator[] adds the group to its parent's child list.
            m_groups[group.nParentID].vecChildID.push_back(group.nID);
        }
    }
    // When no id or parent changed, the file is left as it was.
    if (!changed)
        return;
    // The file follows what is shown, so that groups added under these later
    // find them there.
    for (const ORG_INFO &group : tops)
        m_userStore->RemoveGroup(group.nID, true);
    // The groups are added back in collection order, parents before children.
    for (OWN_GROUP &g : own) {
        ORG_INFO record = g.group;
        m_userStore->AddGroup(record);
    }
    const int saved = m_userStore->SaveFile();
    if (saved != 0)
        qCWarning(lcUserData) << "the user's own groups could not be written anew:" << saved;
}

void CDataCenter::LoadChildGroups(int groupId, std::vector<int> *childIds)
{
    std::set<int> visited;
    // Each call starts a fresh visited set, so repeated loads walk the file again.
    WalkChildGroups(m_userStore.get(), groupId, childIds, visited,
                    [this](const ORG_INFO &group) { StoreGroup(group); });
}

void CDataCenter::LoadAdminChildGroups(int groupId, std::vector<int> *childIds)
{
    std::set<int> visited;
    // The device lock is taken for each stored group, not across the whole walk.
    WalkChildGroups(m_adminStore.get(), groupId, childIds, visited, [this](const ORG_INFO &group) {
        QMutexLocker lock(&m_deviceLock);
        m_adminGroups[group.nID] = group;
    });
}

bool CDataCenter::LoadAdminGroups()
{
    {
        QMutexLocker lock(&m_deviceLock);
        // The cache is cleared first, so a failed load leaves it empty.
        m_adminGroups.clear();
    }
    if (!LoadAdminStore())
        return false;
    ORG_INFO root;
    if (m_adminStore->GetFirstGroup(root) != 0)
        return true; // a device file without groups
    root.vecChildID.clear();
    LoadAdminChildGroups(root.nID, &root.vecChildID);
    QMutexLocker lock(&m_deviceLock);
    m_adminGroups[root.nID] = root;
    return true;
}

bool CDataCenter::LoadAdminDevices()
{
    {
        QMutexLocker lock(&m_deviceLock);
        // The list is cleared first, so a failed load leaves it empty. The new list is filled
        // outside the lock and swapped in, so readers never see half of it.
        m_adminDevices.clear();
    }
    if (!LoadAdminStore())
        return false;
    std::map<int, DEVICE_INFO> devices;
    DEVICE_INFO d;
    DeviceInfoClear(&d);
    for (int r = m_adminStore->GetFirstDevice(d); r == 0; r = m_adminStore->GetNextDevice(d)) {
        // `d` is cleared after each read, so fields from one device never leak into the next.
        DeviceInfoClear(&devices[d.nID]);
        DeviceInfoAssign(&devices[d.nID], d);
        DeviceInfoClear(&d);
    }
    QMutexLocker lock(&m_deviceLock);
    m_adminDevices.swap(devices);
    return true;
}

void CDataCenter::LoadDevices()
{
    const bool admin = IsAdmin();
    // A user's rights are pruned only against an administrator's file that
    // really loaded; a missing or damaged one prunes nothing.
    const bool adminLoaded = admin ? false : LoadAdminDevices();
    m_userStore->SetFullRecord(admin);
    const QByteArray path = DataFile("data.xml").toUtf8();
    m_bDeviceFileLoaded = false;
    if (path.isEmpty() || m_userStore->LoadFile(path.constData()) != 0)
        return;
    // Marked loaded only when this file loaded and, for a user who is not the administrator, the
    // administrator's file did too.
    m_bDeviceFileLoaded = admin || adminLoaded;

    std::vector<int> dropped;
    DEVICE_INFO d;
    DeviceInfoClear(&d);
    for (int r = m_userStore->GetFirstDevice(d); r == 0; r = m_userStore->GetNextDevice(d)) {
        if (admin) {
            StoreDevice(d);
        } else {
            DEVICE_INFO full;
            // A user who is not the administrator gets the administrator's full record of each
            // device. Devices missing from that file are dropped.
            if (GetAdminDevice(d.nID, &full) == 0)
                StoreDevice(full);
            else
                dropped.push_back(d.nID);
        }
        DeviceInfoClear(&d);
    }
    int nextId = 0;
    m_userStore->GetGlobalId(nextId);
    if (!admin && adminLoaded) {
        for (int id : dropped) {
            qCDebug(lcUserData) << "device" << id << "is no longer in the administrator's file";
            m_userStore->RemoveDevice(id);
        }
        // The user's file is saved only when a device was removed.
        if (!dropped.empty())
            m_userStore->SaveSoon();
    }
}

std::map<int, DEVICE_INFO> CDataCenter::GetAdminDevices() const
{
    QMutexLocker lock(&m_deviceLock);
    // Both getters return copies taken under the device lock.
    return m_adminDevices;
}

int CDataCenter::GetAdminDevice(int id, DEVICE_INFO *out) const
{
    if (!out)
        return -1;
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_adminDevices.find(id);
    if (it == m_adminDevices.end())
        return -1;
    DeviceInfoClear(out);
    DeviceInfoAssign(out, it->second);
    return 0;
}

std::map<int, ORG_INFO> CDataCenter::GetAdminGroups() const
{
    QMutexLocker lock(&m_deviceLock);
    return m_adminGroups;
}

// ---------------------------------------------------------------------------
// Load and save wrappers

int CDataCenter::LoadAlarmLink()
{
    const QByteArray path = DataFile("alarmlink.xml").toUtf8();
    QMutexLocker lock(&m_alarmLinkLock);
    return m_alarmLink.LoadFromFile(path.isEmpty() ? nullptr : path.constData());
}

int CDataCenter::SaveAlarmLink()
{
    const QByteArray path = DataFile("alarmlink.xml").toUtf8();
    return m_alarmLink.SaveToFile(path.isEmpty() ? nullptr : path.constData());
}

bool CDataCenter::IsAlarmSourceLinked(int device, int channel, int channelType)
{
    // The channel and its type are narrowed to short.
    return m_alarmLink.HasSource(device, static_cast<short>(channel), static_cast<short>(channelType));
}

int CDataCenter::LoadUserList()
{
    const QByteArray path = DataFile("userlist.xml").toUtf8();
    return m_userList.LoadFile(path.isEmpty() ? nullptr : path.constData());
}

int CDataCenter::SaveUserList()
{
    const QByteArray path = DataFile("userlist.xml").toUtf8();
    return m_userList.SaveFile(path.isEmpty() ? nullptr : path.constData());
}

int CDataCenter::LoadUserInfo()
{
    const QByteArray path = DataFile("userinfo.xml").toUtf8();
    return m_userInfo.LoadFile(path.isEmpty() ? nullptr : path.constData());
}

int CDataCenter::LoadBackupFiles()
{
    const QByteArray plan = DataFile("backup.xml").toUtf8();
    const QByteArray periods = DataFile("backupPeriod.xml").toUtf8();
    const int r1 = m_backupPlan.LoadFromFile(plan.isEmpty() ? nullptr : plan.constData());
    const int r2 = m_backupPeriods.LoadFromFile(periods.isEmpty() ? nullptr : periods.constData());
    // Both files are always loaded, and the plan's failure code takes precedence over the
    // periods'.
    return r1 != 0 ? r1 : r2;
}

int CDataCenter::SaveUserLoginInfo(bool rememberPassword)
{
    if (!IsDataDirectoryUsable())
        return -1;
    const QString dataDir = GetDataDirectory();
    // The data directory is created when missing before the record is written.
    if (!QDir().mkpath(dataDir))
        return -1;
    const QByteArray path = DataFile("userinfo.xml").toUtf8();
    // The log-in keys are written even when the record could not be: a
    // remembered password must go all the same.
    const int saved = m_userInfo.SaveFile(path.constData());

    const QString globalDir = GetGlobalConfigDir();
    if (globalDir.isEmpty() || !QFileInfo(globalDir).isDir())
        return -1;
    bool written = false;
    // Only a manager who asked to be remembered has the password stored. Every other case writes
    // Login/RemeberPW as false and also passes Login/PW as a key to remove.
    if (m_userInfo.UserType == USER_TYPE_MANAGER && rememberPassword) {
        written = WriteConfigValues(globalDir, {{QStringLiteral("Login/PW"), FixedTextToString(m_userInfo.UserPassword)}});
    } else {
        written = WriteConfigValues(globalDir, {{QStringLiteral("Login/RemeberPW"), false}},
                                    QStringList{QStringLiteral("Login/PW")});
    }
    // A failed record save is reported before a failed key write, which gives -102.
    if (saved != 0)
        return saved;
    return written ? 0 : -102;
}
