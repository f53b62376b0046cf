/*
 * Holds the session's shared state behind one lazily created instance: reference-counted device
 * records, the group tree, the settings record, the user's and administrator's device file stores,
 * and the log database. Device and group changes take m_deviceLock, update the in-memory maps, and
 * mirror the change into the user's store, which writes its file later when SaveSoon is called.
 * Settings live under m_configLock; the user name and directories live under m_userLock. On
 * destruction the stores are stopped and the log database closed; any whose thread did not end
 * goes to CCloseDown::KeepAlive. After that, the map's own references are released.
 */
#include "core/datacenter/DataCenter.h"

#include "core/datacenter/MapEntry.h"
#include "core/util/FixedText.h"
#include "core/util/ThreadJoin.h"
#include "core/xmlstores/XMLDeviceInfo.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <string.h>

namespace {

// Guards g_instance for GetInstance and ReleaseInstance.
QMutex g_instanceLock;
CDataCenter *g_instance = nullptr;

// Exact comparison of two fixed text fields (each may lack its terminator).
template <std::size_t N>
bool SameText(const char (&a)[N], const char (&b)[N])
{
    // strncmp stops at the first terminator or after N bytes. So a field filled to its last byte
    // is compared without reading past it, and texts differing only after a terminator count as
    // equal.
    return std::strncmp(a, b, N) == 0;
}

// The "address:port" text of a device.
QByteArray AddressKey(const DEVICE_INFO &d)
{
    return QByteArray(d.szAddress, static_cast<int>(strnlen(d.szAddress, sizeof d.szAddress))) + ':'
           + QByteArray::number(d.nPort);
}

bool IsAddressLogin(int loginType)
{
    // IP and domain logins are the ones identified by address and port; the other login types are
    // matched by serial or cloud id.
    return loginType == LOGIN_TYPE_IP || loginType == LOGIN_TYPE_DOMAIN;
}

} // namespace

// ---------------------------------------------------------------------------
// Singleton and members

CDataCenter *CDataCenter::GetInstance()
{
    // The lock makes concurrent first calls create a single instance.
    QMutexLocker lock(&g_instanceLock);
    if (!g_instance)
        g_instance = new CDataCenter;
    return g_instance;
}

void CDataCenter::ReleaseInstance()
{
    CDataCenter *dc = nullptr;
    {
        QMutexLocker lock(&g_instanceLock);
        // The pointer is taken and cleared under the lock but deleted outside it, so the lock is
        // not held while the destructor runs. A later GetInstance builds a fresh instance.
        dc = g_instance;
        g_instance = nullptr;
    }
    delete dc;
}

CDataCenter::CDataCenter()
    : m_userStore(new XMLDeviceInfo)
    , m_adminStore(new XMLDeviceInfo)
{
}

CDataCenter::~CDataCenter()
{
    // A store or the log database whose thread did not end is kept, with
    // what that thread uses, until the process ends.
    if (!m_userStore->Stop())
        CCloseDown::KeepAlive(std::move(m_userStore), "the user's device file store");
    if (!m_adminStore->Stop())
        CCloseDown::KeepAlive(std::move(m_adminStore), "the administrator's device file store");
    if (!m_logDatabase->Close())
        CCloseDown::KeepAlive(std::move(m_logDatabase), "the log database");
    ClearAllPresets();
    ClearAllTours();
    // The map's counts are given back; records still held by callers live
    // until their holders release them.
    QMutexLocker lock(&m_deviceLock);
    for (auto &entry : m_devices) {
        // The tree item is cleared before the map's reference is given back, so a record still
        // held by a caller no longer points into the device tree.
        entry.second->pTreeItem = nullptr;
        DeviceInfoRelease(entry.second);
    }
    m_devices.clear();
}

void CDataCenter::SetUserName(const QString &name)
{
    QMutexLocker lock(&m_userLock);
    m_userName = name;
}

QString CDataCenter::GetUserName() const
{
    QMutexLocker lock(&m_userLock);
    return m_userName;
}

void CDataCenter::SetDataDirectory(const QString &dir)
{
    QMutexLocker lock(&m_userLock);
    m_dataDirectory = dir;
}

QString CDataCenter::GetDataDirectory() const
{
    QMutexLocker lock(&m_userLock);
    return m_dataDirectory;
}

void CDataCenter::SetGlobalConfigDir(const QString &dir)
{
    QMutexLocker lock(&m_userLock);
    m_globalConfigDir = dir;
}

QString CDataCenter::GetGlobalConfigDir() const
{
    QMutexLocker lock(&m_userLock);
    // An empty directory means none was set, so the default is used.
    return m_globalConfigDir.isEmpty() ? DefaultGlobalConfigDir() : m_globalConfigDir;
}

XMLDeviceInfo *CDataCenter::GetUserDeviceStore()
{
    return m_userStore.get();
}

XMLDeviceInfo *CDataCenter::GetAdminDeviceStore()
{
    return m_adminStore.get();
}

void CDataCenter::SetClock(std::shared_ptr<CClock> clock)
{
    m_userStore->SetClock(clock);
    // Both stores share the one clock; the second call takes the pointer by move.
    m_adminStore->SetClock(std::move(clock));
}

void CDataCenter::SetSaveFailureHandler(SaveFailureHandler handler)
{
    // Only the user's file is written by the session; the administrator's
    // is read.
    m_userStore->SetSaveFailureHandler(std::move(handler));
}

void CDataCenter::StoreGroup(const ORG_INFO &group)
{
    QMutexLocker lock(&m_deviceLock);
    // Unlike StoreDevice, this replaces a group already held under the same id.
    m_groups[group.nID] = group;
}

bool CDataCenter::StoreDevice(const DEVICE_INFO &device)
{
    QMutexLocker lock(&m_deviceLock);
    // A held id is refused. A new record starts with one reference owned by the map, which
    // RemoveDevice, RemoveGroupDevices or the destructor gives back.
    if (m_devices.count(device.nID))
        return false;
    auto *record = new DEVICE_INFO;
    DeviceInfoClear(record);
    DeviceInfoAssign(record, device);
    DeviceInfoAddRef(record);
    m_devices[device.nID] = record;
    return true;
}

// ---------------------------------------------------------------------------
// Device look-ups

DeviceInfoRef CDataCenter::HandOut(DEVICE_INFO *device)
{
    // Adds the reference carried by the returned DeviceInfoRef, which knows this object and the
    // id. Its callers hold m_deviceLock, so the record cannot be released between the look-up and
    // the add-ref.
    if (!device)
        return DeviceInfoRef();
    DeviceInfoAddRef(device);
    return DeviceInfoRef(this, device, device->nID);
}

template <typename Pred>
DeviceInfoRef CDataCenter::FindDevice(Pred pred)
{
    // Returns the first record the predicate accepts, in the map's iteration order, with a
    // reference added; an empty ref when none matches.
    QMutexLocker lock(&m_deviceLock);
    for (auto &entry : m_devices) {
        if (pred(*entry.second))
            return HandOut(entry.second);
    }
    return DeviceInfoRef();
}

DeviceInfoRef CDataCenter::GetDevice(int id)
{
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_devices.find(id);
    return it == m_devices.end() ? DeviceInfoRef() : HandOut(it->second);
}

DeviceInfoRef CDataCenter::FindDeviceByAddress(const char *key)
{
    if (!key)
        return DeviceInfoRef();
    // The key's length is bounded by the address field plus 16 bytes, leaving room for ":" and the
    // port, so a key without a terminator is not read past that.
    const QByteArray wanted(key, static_cast<int>(strnlen(key, sizeof(DEVICE_INFO::szAddress) + 16)));
    return FindDevice([&](const DEVICE_INFO &d) { return AddressKey(d) == wanted; });
}

DeviceInfoRef CDataCenter::FindDeviceByLoginHandle(int handle)
{
    // Handle 0 means no log-in, so a device that is not logged in is never matched. ModifyDevice
    // sets the handles to 0 when the vendor changes.
    if (handle == 0)
        return DeviceInfoRef();
    return FindDevice([&](const DEVICE_INFO &d) { return d.lLoginHandle == handle; });
}

DeviceInfoRef CDataCenter::FindDeviceByConfigHandle(int handle)
{
    if (handle == 0)
        return DeviceInfoRef();
    return FindDevice([&](const DEVICE_INFO &d) { return d.lConfigHandle == handle; });
}

DeviceInfoRef CDataCenter::FindDeviceBySerial(const char *serial)
{
    const SearchKey key = MakeSerialKey(serial);
    return FindDevice([&](const DEVICE_INFO &d) { return MatchSerialKey(key, &d); });
}

DeviceInfoRef CDataCenter::FindDeviceByCloudId(const char *cloudId)
{
    const SearchKey key = MakeCloudIdKey(cloudId);
    return FindDevice([&](const DEVICE_INFO &d) { return MatchCloudIdKey(key, &d); });
}

DeviceInfoRef CDataCenter::GetFirstDevice()
{
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_deviceCursor.First(m_devices);
    return it == m_devices.end() ? DeviceInfoRef() : HandOut(it->second);
}

DeviceInfoRef CDataCenter::GetNextDevice()
{
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_deviceCursor.Next(m_devices);
    return it == m_devices.end() ? DeviceInfoRef() : HandOut(it->second);
}

// ---------------------------------------------------------------------------
// Groups

int CDataCenter::GetFirstGroup(ORG_INFO *out)
{
    QMutexLocker lock(&m_deviceLock);
    return CopyMapValue(m_groups, m_groupCursor.First(m_groups), out);
}

int CDataCenter::GetNextGroup(ORG_INFO *out)
{
    QMutexLocker lock(&m_deviceLock);
    return CopyMapValue(m_groups, m_groupCursor.Next(m_groups), out);
}

int CDataCenter::GetGroup(int id, ORG_INFO *out)
{
    QMutexLocker lock(&m_deviceLock);
    return CopyMapEntry(m_groups, id, out);
}

int CDataCenter::IsGroupNameUsed(const char *name)
{
    if (!name)
        return 0;
    QMutexLocker lock(&m_deviceLock);
    for (const auto &entry : m_groups) {
        // Both tests must pass. For example, with a 32-byte field, a 40-character name whose first
        // 32 bytes equal a stored name passes strncmp but fails the length test, so it is not
        // counted as used.
        if (std::strncmp(entry.second.szOrgName, name, sizeof entry.second.szOrgName) == 0
            && strnlen(name, sizeof entry.second.szOrgName) < sizeof entry.second.szOrgName)
            return 1;
    }
    return 0;
}

int CDataCenter::AddGroup(ORG_INFO *group)
{
    if (!group)
        return -1;
    QMutexLocker lock(&m_deviceLock);
    // Every group shown has an id of its own: a group that is already held
    // is refused, and a new one never draws a held id (another user's
    // groups come from the administrator's file, which the user's counter
    // does not know).
    std::set<int> held;
    for (const auto &entry : m_groups)
        held.insert(held.end(), entry.first);
    ORG_INFO record = *group;
    // The store draws the new id into the copy. The caller's group is overwritten only when the
    // store succeeds and the drawn id is not already in the map.
    if (!m_userStore->AddGroup(record, held) || m_groups.count(record.nID))
        return -1;
    *group = record;
    const int id = group->nID;
    // A group that names itself as parent is a root and is not listed as its own child. If the
    // parent is unknown, the new group appears in no child list.
    if (group->nParentID != id) {
        const auto parent = m_groups.find(group->nParentID);
        if (parent != m_groups.end())
            parent->second.vecChildID.push_back(id);
    }
    m_groups[id] = *group;
    m_userStore->SaveSoon();
    return id;
}

int CDataCenter::ModifyGroup(ORG_INFO group)
{
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_groups.find(group.nID);
    if (it == m_groups.end())
        return 0;
    bool renamed = false;
    // The name is copied whole and then terminated, so the stored name always ends inside its
    // field. Only a rename is sent to the file; the tree item is taken in every case. The result
    // is 0 for known and unknown ids alike.
    if (!SameText(it->second.szOrgName, group.szOrgName)) {
        std::memcpy(it->second.szOrgName, group.szOrgName, sizeof group.szOrgName);
        it->second.szOrgName[sizeof it->second.szOrgName - 1] = '\0';
        renamed = true;
    }
    it->second.pTreeItem = group.pTreeItem;
    if (renamed && m_userStore->UpdateGroup(it->second))
        m_userStore->SaveSoon();
    return 0;
}

bool CDataCenter::IsDeviceAddAllowed() const
{
    // Devices may be added when no user is logged in, or by an administrator.
    return GetUserName().isEmpty() || IsAdmin();
}

bool CDataCenter::IsGroupDeletable(int id) const
{
    if (IsAdmin())
        return true;
    QMutexLocker lock(&m_deviceLock);
    // A user who is not an administrator may delete only groups that are held and did not come
    // from the administrator's file.
    return m_groups.count(id) && !m_adminGroups.count(id);
}

int CDataCenter::DeleteGroup(int id, bool alsoFromFile)
{
    if (!IsGroupDeletable(id))
        return -1;
    QMutexLocker lock(&m_deviceLock);
    if (alsoFromFile) {
        m_userStore->RemoveGroup(id, id != 0);
        m_userStore->SaveSoon();
    }
    std::set<int> visited;
    // One visited set serves the whole walk, so each group is handled at most once.
    DeleteGroupLocked(id, visited);
    return 0;
}

void CDataCenter::DeleteGroupLocked(int id, std::set<int> &visited)
{
    // A damaged tree whose child lists loop is walked once.
    if (!visited.insert(id).second)
        return;
    const auto it = m_groups.find(id);
    if (it == m_groups.end())
        return;
    // The children are copied because the recursion erases groups and edits this group's child
    // list. For example, deleting group 5 (children 6 and 7, parent 1) first deletes 6 and 7 with
    // their devices, then removes 5's devices, erases 5 and drops it from 1's list.
    const std::vector<int> children = it->second.vecChildID;
    const int parentId = it->second.nParentID;
    for (int child : children) {
        if (child != id)
            DeleteGroupLocked(child, visited);
    }
    RemoveGroupDevices(id);
    // The group is looked up again because the recursion has changed the map.
    const auto self = m_groups.find(id);
    if (self == m_groups.end())
        return;
    if (id == 0) {
        // Group 0 is never erased; it only loses its devices and its child list.
        self->second.vecChildID.clear(); // group 0 stays, emptied
        return;
    }
    m_groups.erase(self);
    // The parent no longer lists the deleted group.
    const auto parent = m_groups.find(parentId);
    if (parentId != id && parent != m_groups.end()) {
        std::vector<int> &list = parent->second.vecChildID;
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
    }
}

void CDataCenter::RemoveGroupDevices(int groupId)
{
    // Removed ids are gathered so that ClearDeviceCache runs after the device lock is released.
    // Each record's map reference is given back here.
    std::vector<int> removed;
    {
        QMutexLocker lock(&m_deviceLock);
        for (auto it = m_devices.begin(); it != m_devices.end();) {
            if (it->second->nOrgID == groupId) {
                removed.push_back(it->first);
                DEVICE_INFO *device = it->second;
                it = m_devices.erase(it);
                device->pTreeItem = nullptr;
                DeviceInfoRelease(device);
            } else {
                ++it;
            }
        }
    }
    for (int id : removed)
        ClearDeviceCache(id);
}

int CDataCenter::GetGroupDeviceIds(int groupId, std::vector<int> *out)
{
    if (!out)
        return -1;
    QMutexLocker lock(&m_deviceLock);
    bool any = false;
    for (const auto &entry : m_devices) {
        if (entry.second->nOrgID == groupId) {
            // Ids are appended to whatever *out already holds. A group with no devices gives -1,
            // the same as a null output.
            out->push_back(entry.first);
            any = true;
        }
    }
    return any ? 0 : -1;
}

int CDataCenter::GetGroupDeviceStates(int groupId, std::vector<GROUP_DEVICE_STATE> *out)
{
    if (!out)
        return -1;
    QMutexLocker lock(&m_deviceLock);
    // An unknown group gives -1. A known group gives 0 even when it has no devices.
    if (!m_groups.count(groupId))
        return -1;
    std::set<int> visited;
    CollectGroupDeviceStates(groupId, out, visited);
    return 0;
}

void CDataCenter::CollectGroupDeviceStates(int groupId, std::vector<GROUP_DEVICE_STATE> *out,
                                           std::set<int> &visited)
{
    if (!visited.insert(groupId).second)
        return;
    const auto group = m_groups.find(groupId);
    if (group == m_groups.end())
        return;
    for (const auto &entry : m_devices) {
        // A group's own devices are listed before those of its child groups, each with its current
        // state from GetDeviceState.
        const DEVICE_INFO &d = *entry.second;
        if (d.nOrgID != groupId)
            continue;
        GROUP_DEVICE_STATE s;
        s.nDeviceID = d.nID;
        s.nOrgID = groupId;
        s.lLoginHandle = d.lLoginHandle;
        s.nDevFac = d.nDevFac;
        s.nState = GetDeviceState(d.nID);
        out->push_back(s);
    }
    const std::vector<int> children = group->second.vecChildID;
    for (int child : children)
        CollectGroupDeviceStates(child, out, visited);
}

// ---------------------------------------------------------------------------
// Device changes

int CDataCenter::AddDevice(DEVICE_INFO *device, bool saveSoon)
{
    if (!device)
        return -1;
    // The add is refused unless no user is logged in or the user is an administrator.
    if (!IsDeviceAddAllowed())
        return ADD_DEVICE_REFUSED;
    // The device lock is held from the check to the insertion, so that two
    // threads adding the same device cannot both add it.
    QMutexLocker lock(&m_deviceLock);
    if (!m_groups.count(device->nOrgID))
        return -1;

    // A serial-number device is known by its serial alone; its address is the
    // last DDNS answer and says nothing.
    bool held = false;
    // Duplicates are checked against the user's device file, not the map. A device already there
    // gives 0, which is never a new id because a drawn id must be above 0.
    if (device->nLoginType == LOGIN_TYPE_SERIAL) {
        char mac[sizeof device->szMac];
        CopyFixedField(mac, device->szMac);
        held = m_userStore->HasDeviceMac(mac);
    } else {
        char address[sizeof device->szAddress];
        CopyFixedField(address, device->szAddress);
        held = m_userStore->HasDeviceAddress(address, device->nPort);
    }
    if (held)
        return 0;

    DEVICE_INFO record;
    DeviceInfoClear(&record);
    DeviceInfoAssign(&record, *device);
    record.nID = 0; // the device file draws the new id
    // The new id passes over every held one (a device held in memory that
    // the file's counter does not know): an add never replaces a device.
    std::set<int> heldIds;
    for (const auto &entry : m_devices)
        heldIds.insert(heldIds.end(), entry.first);
    // The add fails when the store refuses, draws an id of 0 or less, or draws an id the map
    // already holds.
    if (!m_userStore->AddDevice(record, heldIds) || record.nID <= 0 || m_devices.count(record.nID))
        return ADD_DEVICE_FILE_FAILED;

    // The caller learns the new id. The map keeps a separate copy carrying one reference of its
    // own.
    device->nID = record.nID;
    auto *shared = new DEVICE_INFO;
    DeviceInfoClear(shared);
    DeviceInfoAssign(shared, record);
    DeviceInfoAddRef(shared);
    m_devices[record.nID] = shared;
    // When saveSoon is false, this call does not schedule the file to be written.
    if (saveSoon)
        m_userStore->SaveSoon();
    return record.nID;
}

bool CDataCenter::IsAddressUsedByOther(int id, const DEVICE_INFO &device)
{
    DeviceInfoRef other;
    if (IsAddressLogin(device.nLoginType)) {
        const QByteArray key = AddressKey(device);
        other = FindDevice([&](const DEVICE_INFO &d) {
            return d.nID != id && IsAddressLogin(d.nLoginType) && AddressKey(d) == key;
        });
    } else if (device.nLoginType == LOGIN_TYPE_SERIAL) {
        char mac[sizeof device.szMac];
        CopyFixedField(mac, device.szMac);
        const SearchKey key = MakeSerialKey(mac);
        other = FindDevice([&](const DEVICE_INFO &d) { return d.nID != id && MatchSerialKey(key, &d); });
    } else if (device.nLoginType == LOGIN_TYPE_P2P_V1) {
        char cloudId[sizeof device.szAddress];
        CopyFixedField(cloudId, device.szAddress);
        const SearchKey key = MakeCloudIdKey(cloudId);
        other = FindDevice([&](const DEVICE_INFO &d) { return d.nID != id && MatchCloudIdKey(key, &d); });
    }
    return bool(other);
}

int CDataCenter::ModifyDevice(int id, DEVICE_INFO *device)
{
    if (!device)
        return -1;
    QMutexLocker lock(&m_deviceLock);
    // A conflict gives -1 before the map or the file is touched.
    if (IsAddressUsedByOther(id, *device))
        return -1;
    DEVICE_INFO record;
    DeviceInfoClear(&record);
    DeviceInfoAssign(&record, *device);
    record.nID = id; // the record stays under its id
    const auto it = m_devices.find(id);
    if (it != m_devices.end()) {
        // The handles and the tree item belong to the log-in module and the
        // device tree, not to the edited copy: a copy taken before the device
        // logged in again would bring back an ended log-in. A log-in handle is
        // known only to the vendor's SDK that handed it out: a device moved to
        // another vendor keeps none of the old one in its record (the log-in
        // module ends that log-in with its vendor).
        const bool sameVendor = it->second->nDevFac == record.nDevFac;
        record.lLoginHandle = sameVendor ? it->second->lLoginHandle : 0;
        record.lConfigHandle = sameVendor ? it->second->lConfigHandle : 0;
        record.pTreeItem = it->second->pTreeItem;
        DeviceInfoAssign(it->second, record);
    }
    // The file is updated even when the id is not in the map.
    m_userStore->UpdateDevice(id, record);
    return 0;
}

int CDataCenter::CompareDeviceInfo(DEVICE_INFO stored, DEVICE_INFO edited)
{
    // 0 when nothing that affects the log-in changed, 1 when the login type, address, serial,
    // cloud id, user name or password differs, and 2 when the vendor differs (this overrides 1).
    // For example, a new password alone gives 1; a new password plus a new vendor gives 2.
    int result = 0;
    if (stored.nLoginType != edited.nLoginType)
        result = 1;
    if (IsAddressLogin(stored.nLoginType)
        && (!SameText(stored.szAddress, edited.szAddress) || stored.nPort != edited.nPort))
        result = 1;
    if (stored.nLoginType == LOGIN_TYPE_SERIAL && !SameText(stored.szMac, edited.szMac))
        result = 1;
    if (stored.nLoginType == LOGIN_TYPE_P2P_V1 && !SameText(stored.szAddress, edited.szAddress))
        result = 1;
    if (!SameText(stored.szUserName, edited.szUserName))
        result = 1;
    if (!SameText(stored.szPassword, edited.szPassword))
        result = 1;
    if (stored.nDevFac != edited.nDevFac)
        result = 2;
    return result;
}

void CDataCenter::RemoveDevice(int id)
{
    {
        QMutexLocker lock(&m_deviceLock);
        const auto it = m_devices.find(id);
        if (it != m_devices.end()) {
            DEVICE_INFO *device = it->second;
            m_devices.erase(it);
            device->pTreeItem = nullptr;
            DeviceInfoRelease(device);
        }
    }
    ClearDeviceCache(id);
    // The save is scheduled only when the store reports that it removed the device (0).
    if (m_userStore->RemoveDevice(id) == 0)
        m_userStore->SaveSoon();
}

void CDataCenter::SaveDevice(int id)
{
    DEVICE_INFO record;
    {
        QMutexLocker lock(&m_deviceLock);
        const auto it = m_devices.find(id);
        if (it == m_devices.end())
            return;
        DeviceInfoClear(&record);
        // A copy is taken under the lock, so the store is updated without holding m_deviceLock.
        DeviceInfoAssign(&record, *it->second);
    }
    m_userStore->UpdateDevice(id, record);
}

int CDataCenter::SaveDeviceFile()
{
    return m_userStore->SaveFile();
}

bool CDataCenter::SaveDeviceFileChanges(QString *failedPath)
{
    // True when nothing is unsaved or the save gives any result other than FileFailed. The failed
    // path is reported only on that failure.
    if (!m_userStore->HasUnsavedChanges() || m_userStore->SaveFile() != XmlResult::FileFailed)
        return true;
    if (failedPath)
        *failedPath = m_userStore->FilePath();
    return false;
}

bool CDataCenter::FinishStores()
{
    bool ended = m_userStore->Stop();
    // The call comes before the &&, so every stop and the final write run even after an earlier
    // one has failed.
    ended = m_adminStore->Stop() && ended;
    ended = m_logDatabase->FinishWrites() && ended;
    return ended;
}

// ---------------------------------------------------------------------------
// Settings

bool CDataCenter::LoadConfig()
{
    // The files are read into a copy of the record (a key that is absent
    // keeps what stands), which is then applied whole.
    SYSTEM_CONFIG loaded = GetConfigCopy();
    // The loaded copy is applied whatever the result, so keys read before a failure still take
    // effect.
    const bool ok = LoadSystemConfig(&loaded, GetGlobalConfigDir(), GetDataDirectory());
    SetConfig(loaded);
    return ok;
}

bool CDataCenter::SaveConfig()
{
    // A copy is saved, so m_configLock is not held while the files are written.
    return SaveSystemConfig(GetConfigCopy(), GetGlobalConfigDir(), GetDataDirectory());
}

SYSTEM_CONFIG CDataCenter::GetConfigCopy() const
{
    QMutexLocker lock(&m_configLock);
    return m_config;
}

void CDataCenter::SetConfig(const SYSTEM_CONFIG &config)
{
    QMutexLocker lock(&m_configLock);
    m_config = config;
}

void CDataCenter::UpdateConfig(const std::function<void(SYSTEM_CONFIG &)> &edit)
{
    if (!edit)
        return;
    QMutexLocker lock(&m_configLock);
    // The edit runs while m_configLock is held, so its changes appear as one step to GetConfigCopy
    // and SetConfig.
    edit(m_config);
}

QVariant CDataCenter::ReadGlobalSetting(const QString &key, const QVariant &absent) const
{
    return ReadConfigValue(GetGlobalConfigDir(), key, absent);
}

bool CDataCenter::WriteGlobalSettings(const ConfigValues &values, const QStringList &removed)
{
    return WriteConfigValues(GetGlobalConfigDir(), values, removed);
}

int CDataCenter::GlobalWaitMs(const QString &key, int defaultSecs, int maxSecs) const
{
    return SecondsSettingToMs(ReadGlobalSetting(key), defaultSecs, maxSecs);
}

int CDataCenter::GetStorageConfig(STORAGE_CONFIG *out)
{
    // A null output gives 0, the same as a filled one. The fields are copied one by one while the
    // lock is held.
    if (!out)
        return 0;
    QMutexLocker lock(&m_configLock);
    const STORAGE_CONFIG &s = m_config.storage;
    out->strPicturePath = s.strPicturePath;
    out->strHandleRecordPath = s.strHandleRecordPath;
    out->strRemoteRecordPath = s.strRemoteRecordPath;
    out->strBackupRecordPath = s.strBackupRecordPath;
    out->nMiniLimitSpace = s.nMiniLimitSpace;
    out->nHandlePackInterval = s.nHandlePackInterval;
    out->bCover = s.bCover;
    out->nTimePackInterval = s.nTimePackInterval;
    out->bTimeCover = s.bTimeCover;
    return 0;
}
