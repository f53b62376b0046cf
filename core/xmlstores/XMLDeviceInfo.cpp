#include "core/xmlstores/XMLDeviceInfo.h"

#include "core/util/FixedText.h"
#include "core/util/ThreadJoin.h"
#include "core/xmlstores/XmlFile.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QLoggingCategory>
#include <QtDebug>

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string.h>

Q_LOGGING_CATEGORY(lcDeviceFile, "ovx.store.devicefile", QtWarningMsg)

namespace {

const char kGlobalId[] = "GlobalID";
const char kOrgInfo[] = "OrgInfo";
const char kOrg[] = "Org";
const char kDeviceInfo[] = "DeviceInfo";
const char kDevice[] = "Device";

const char kId[] = "ID";
const char kOrgId[] = "OrgID";
const char kOrgName[] = "OrgName";
const char kLoginType[] = "bIp";
const char kMac[] = "MAC";
const char kDevName[] = "DevName";
const char kAddress[] = "Adress";
const char kPort[] = "Port";
const char kUserName[] = "UserName";
const char kPassword[] = "PassWord";
const char kTotalChannel[] = "TotalChannel";
const char kDigitChannel[] = "DigitChannel";
const char kAlarmChannel[] = "AlarmChannel";
const char kDevFac[] = "DevFac";
const char kDevType[] = "DevType";

template <std::size_t N>
void WriteText(TiXmlElement *e, const char *name, const char (&field)[N])
{
    // The record's bytes as they stand; TinyXML escapes what XML needs.
    e->SetAttribute(name, FixedFieldBytes(field));
}

template <std::size_t N>
void ReadText(const TiXmlElement *e, const char *name, char (&field)[N])
{
    const char *v = e->Attribute(name);
    CopyFixedText(field, v);
}

bool AttributeEquals(const TiXmlElement *e, const char *name, const char *text)
{
    const char *v = e->Attribute(name);
    return std::strcmp(v ? v : "", text) == 0;
}

// Largest "ID" of the Org elements at any depth below `parent`.
void LargestGroupId(const TiXmlElement *parent, long long &largest)
{
    for (const TiXmlElement *org = parent->FirstChildElement(kOrg); org;
         org = org->NextSiblingElement(kOrg)) {
        int id = 0;
        if (ReadIntAttribute(org, kId, &id))
            largest = std::max<long long>(largest, id);
        LargestGroupId(org, largest);
    }
}

// True when a Device of the file at `path` carries more than its id (the
// whole record of an administrator's file), or when the file is there but
// does not read. Groups and the id counter do not count: a user's own file
// holds them beside the ids.
bool FileHoldsDeviceRecords(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    TiXmlDocument doc;
    if (LoadXmlFile(path, doc) != XmlResult::Ok)
        return true;
    for (const TiXmlElement *top = doc.FirstChildElement(kDeviceInfo); top;
         top = top->NextSiblingElement(kDeviceInfo)) {
        for (const TiXmlElement *e = top->FirstChildElement(kDevice); e; e = e->NextSiblingElement(kDevice))
            for (const TiXmlAttribute *a = e->FirstAttribute(); a; a = a->Next())
                if (a->NameTStr() != kId)
                    return true;
    }
    return false;
}

// Hands out `e` through `read` and leaves `cursor` on the next sibling of the
// same name: NotFound when there is no `e`.
template <class Read>
int HandOutAndStep(TiXmlElement *e, const char *name, TiXmlElement *&cursor, Read read)
{
    if (!e)
        return XmlResult::NotFound;
    read(e);
    cursor = e->NextSiblingElement(name);
    return XmlResult::Ok;
}

} // namespace

XMLDeviceInfo::XMLDeviceInfo(std::shared_ptr<CClock> clock)
    : QThread(nullptr), m_clock(clock ? std::move(clock) : CClock::System())
{
    setObjectName(QStringLiteral("DeviceFileSaver"));
}

XMLDeviceInfo::~XMLDeviceInfo()
{
    // The owner keeps a store whose saver did not stop (see Stop).
    if (!Stop())
        qFatal("the device-file store is destroyed while its saver still runs");
}

int XMLDeviceInfo::LoadFile(const char *path)
{
    if (!path || !*path)
        return XmlResult::NoPath;
    QMutexLocker lock(&m_mutex);
    m_filePath = QString::fromUtf8(path);
    if (!m_pDoc)
        m_pDoc = std::make_unique<TiXmlDocument>();
    // The old content goes away with the load; the cursors would point into it.
    m_pDeviceCursor = nullptr;
    m_pGroupCursor = nullptr;
    // A missing file may be created by the first save; an existing file that
    // could not be read must not be replaced by a partial document.
    m_groupIndex.clear();
    m_bGroupIndexStale = true;
    if (m_guard.Load(m_filePath, *m_pDoc) != XmlResult::Ok)
        return XmlResult::FileFailed;
    m_guard.NoteLoad(m_filePath, true);
    AdoptLoadedDocument();
    return XmlResult::Ok;
}

void XMLDeviceInfo::AdoptLoadedDocument()
{
    // The file's own declaration is not ours to write back; the store
    // writes its own.
    UseOwnXmlDeclaration(*m_pDoc);
    RebuildGroupIndex();
}

int XMLDeviceInfo::SaveFile()
{
    int result = XmlResult::Ok;
    {
        QMutexLocker lock(&m_mutex);
        result = SaveFileLocked();
    }
    TellSaveFailure();
    return result;
}

int XMLDeviceInfo::SaveFileLocked()
{
    if (m_filePath.isEmpty() || !m_pDoc)
        return XmlResult::NoPath;
    QString reason;
    const int result = WriteFileLocked(&reason);
    if (result == XmlResult::Ok) {
        m_bInfoChange = false;
        m_bSaveSoon = false;
        if (m_nRetryTicks > 0)
            qCInfo(lcDeviceFile) << "the device file is written again:" << m_filePath;
        m_nRetryTicks = 0;
        m_nTicksToRetry = 0;
        m_bFailureUntold = false;
        m_failureReason.clear();
        return result;
    }
    // The change stays in memory and marked; the saver tries again after the
    // back-off. Only the first failure of a run is logged and told.
    if (m_nRetryTicks == 0) {
        qCWarning(lcDeviceFile).noquote() << "the device file" << m_filePath << "could not be saved:" << reason
                                          << (m_stop.IsStopped() ? "- the store stops: the change is lost"
                                                                 : "- the change is kept and saved again later");
        m_failureReason = reason;
        m_bFailureUntold = true;
        m_nRetryTicks = 1;
    } else {
        qCDebug(lcDeviceFile).noquote() << "the device file" << m_filePath << "could still not be saved:" << reason;
        m_nRetryTicks = std::min(2 * m_nRetryTicks, kSaveTicks);
    }
    m_nTicksToRetry = m_nRetryTicks;
    return result;
}

int XMLDeviceInfo::WriteFileLocked(QString *reason)
{
    m_nSaveAttempts.fetch_add(1);
    if (m_guard.BlocksSaveTo(m_filePath)) {
        *reason = QStringLiteral("the file could not be read when it was loaded, and is not written over");
        return XmlResult::FileFailed;
    }
    // A store of ids (a user's device rights) never writes over a device file
    // whose devices carry whole records: their addresses and credentials
    // would be lost. A file of ids and the user's own groups it writes over.
    if (!m_bFullRecord && FileHoldsDeviceRecords(m_filePath)) {
        *reason = QStringLiteral("the file holds whole device records, which a file of ids would replace");
        return XmlResult::FileFailed;
    }
    // Every file of the client starts with the declaration, also one that was
    // loaded without it.
    UseOwnXmlDeclaration(*m_pDoc);
    return SaveXmlFile(*m_pDoc, m_filePath, XmlFileAccess::OwnerOnly, reason);
}

void XMLDeviceInfo::TellSaveFailure()
{
    QMutexLocker handlerLock(&m_handlerLock);
    if (!m_saveFailureHandler)
        return; // told once a handler is installed
    QString path;
    QString reason;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_bFailureUntold)
            return;
        m_bFailureUntold = false;
        path = m_filePath;
        reason = m_failureReason;
    }
    m_saveFailureHandler(path, reason);
}

void XMLDeviceInfo::SetSaveFailureHandler(SaveFailureHandler handler)
{
    {
        QMutexLocker handlerLock(&m_handlerLock);
        m_saveFailureHandler = std::move(handler);
    }
    TellSaveFailure();
}

bool XMLDeviceInfo::IsSaveFailing() const
{
    QMutexLocker lock(&m_mutex);
    return m_nRetryTicks > 0;
}

bool XMLDeviceInfo::HasUnsavedChanges() const
{
    QMutexLocker lock(&m_mutex);
    return m_bInfoChange;
}

QString XMLDeviceInfo::FilePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_filePath;
}

void XMLDeviceInfo::run()
{
    int tickMs = 0;
    std::shared_ptr<CClock> clock;
    {
        QMutexLocker lock(&m_mutex);
        tickMs = m_nTickMs;
        clock = m_clock;
        m_bSaverRan = true;
    }
    // While a change waits, ticks fall on a fixed schedule of the clock, so
    // a tick is neither lost nor stretched by the time the checks take; a
    // saver that fell behind by more than a tick starts the schedule anew.
    // With nothing to save it sleeps until a change or a save is asked for;
    // its next check falls a tick after that, so a burst of changes is
    // saved once.
    qint64 nextTick = clock->NowMs();
    while (!m_stop.IsStopped()) {
        // Re-armed before the flags are read: a change made after the read
        // rings it again, and the idle wait below ends at once.
        m_changeBell.Rearm();
        bool pending = false;
        {
            QMutexLocker lock(&m_mutex);
            while (CheckSave() == 0) {
            }
            pending = m_bInfoChange;
        }
        // Told before the tick counts, so that whoever sees the count sees
        // what the check posted.
        TellSaveFailure();
        m_nCheckedTicks.fetch_add(1);
        if (pending) {
            nextTick = std::max(nextTick + tickMs, clock->NowMs());
        } else {
            m_nIdleWaits.fetch_add(1);
            m_changeBell.WaitReal(kIdleWaitMs);
            if (m_stop.IsStopped())
                break;
            nextTick = clock->NowMs() + tickMs;
            m_nWakes.fetch_add(1);
        }
        if (!clock->WaitUntil(nextTick, m_stop))
            break;
    }
}

int XMLDeviceInfo::CheckSave()
{
    if (!m_bInfoChange)
        return 1;
    if (m_nRetryTicks > 0) {
        // A failure run: the next try waits for its back-off, whatever asked
        // for a save meanwhile.
        if (--m_nTicksToRetry > 0)
            return 1;
        m_nTickCount = 0;
        const int result = SaveFileLocked();
        qCDebug(lcDeviceFile, "XMLDeviceInfo saveFile again----%d", result);
        return 1;
    }
    if (m_bSaveSoon) {
        m_nTickCount = 0;
        const int result = SaveFileLocked();
        qCDebug(lcDeviceFile, "XMLDeviceInfo saveFile----%d", result);
        return 1;
    }
    if (m_nTickCount == kSaveTicks - 1) {
        m_nTickCount = 0;
        const int result = SaveFileLocked();
        qCDebug(lcDeviceFile, "XMLDeviceInfo saveFile----%d", result);
        return result;
    }
    ++m_nTickCount;
    return 1;
}

bool XMLDeviceInfo::Stop()
{
    m_stop.Stop();
    m_changeBell.Ring();
    if (QThread::currentThread() == this)
        return false;
    const bool joined = CCloseDown::Deadline(kStopTimeoutMs).Join(this, "device-file saver");
    // The saver's last word, whether or not it ended: a change it had not
    // written yet is saved now, on this thread. A saver that did not end may
    // be inside a write that blocks, holding the lock: the save then waits
    // for it at most kLastSaveLockMs.
    if (!m_mutex.tryLock(kLastSaveLockMs)) {
        qCWarning(lcDeviceFile) << "the last change of the device file is not written: its saver still writes"
                                << m_filePath;
        return false;
    }
    if (m_bSaverRan && m_bInfoChange) {
        // A failure is logged by the save itself: as a warning when it is
        // the first of its run, else as a debug line (the run was logged).
        const int result = SaveFileLocked();
        qCDebug(lcDeviceFile, "XMLDeviceInfo saveFile at the stop----%d", result);
    }
    m_mutex.unlock();
    TellSaveFailure();
    return joined;
}

void XMLDeviceInfo::MarkChangedLocked()
{
    m_bInfoChange = true;
    m_changeBell.Ring();
}

void XMLDeviceInfo::SaveSoon()
{
    QMutexLocker lock(&m_mutex);
    m_bSaveSoon = true;
    MarkChangedLocked();
    qCDebug(lcDeviceFile, "SaveSoon XMLDevinfo change the m_bInfoChange=true");
}

void XMLDeviceInfo::Clear()
{
    QMutexLocker lock(&m_mutex);
    if (!m_pDoc)
        return;
    m_pDoc->Clear();
    m_pDeviceCursor = nullptr;
    m_pGroupCursor = nullptr;
    m_groupIndex.clear();
    m_bGroupIdsRepeat = false;
    m_bGroupIndexStale = false;
}

void XMLDeviceInfo::SetFullRecord(bool bFullRecord)
{
    QMutexLocker lock(&m_mutex);
    m_bFullRecord = bFullRecord;
}

void XMLDeviceInfo::SetTickInterval(int milliseconds)
{
    QMutexLocker lock(&m_mutex);
    m_nTickMs = std::max(1, milliseconds);
}

void XMLDeviceInfo::SetClock(std::shared_ptr<CClock> clock)
{
    QMutexLocker lock(&m_mutex);
    m_clock = clock ? std::move(clock) : CClock::System();
}

// ---------------------------------------------------------------- groups

TiXmlElement *XMLDeviceInfo::AddGroup(ORG_INFO &group, const std::set<int> &taken)
{
    QMutexLocker lock(&m_mutex);
    if (group.nID != 0 && taken.count(group.nID))
        return nullptr;
    EnsureDocument(false);
    if (group.nID == 0) {
        const int id = NextFreeId(taken);
        if (id <= 0)
            return nullptr;
        group.nID = id;
    }
    TiXmlElement *orgInfo = m_pDoc->FirstChildElement(kOrgInfo);
    TiXmlElement *created = nullptr;
    if (!orgInfo) {
        created = orgInfo = new TiXmlElement(kOrgInfo);
        if (!m_pDoc->FirstChildElement(kGlobalId))
            SetGlobalIdLocked(m_nGlobalId);
    }
    TiXmlElement *parent = created ? nullptr : FindGroupElement(group.nParentID);
    if (!parent)
        parent = orgInfo;
    auto *org = new TiXmlElement(kOrg);
    WriteGroup(org, group);
    parent->LinkEndChild(org);
    if (created) {
        m_pDoc->LinkEndChild(created);
        // The new section is the first OrgInfo only if there was none at all.
        m_bGroupIndexStale = true;
    } else if (!m_bGroupIndexStale) {
        // Appended after every group of its parent: an earlier group of the
        // same id stays the one found, as does one found by a walk of the
        // tree; with an id repeated a walk decides again.
        if (!m_groupIndex.emplace(group.nID, org).second) {
            m_bGroupIdsRepeat = true;
            m_bGroupIndexStale = true;
        }
    }
    SetGlobalIdLocked(m_nGlobalId);
    MarkChangedLocked();
    qCDebug(lcDeviceFile, "XMLDevinfo change the m_bInfoChange=true");
    return org;
}

TiXmlElement *XMLDeviceInfo::UpdateGroup(const ORG_INFO &group)
{
    QMutexLocker lock(&m_mutex);
    TiXmlElement *org = FindGroupElement(group.nID);
    if (!org)
        return nullptr;
    WriteGroup(org, group);
    MarkChangedLocked();
    qCDebug(lcDeviceFile, "XMLDevinfo change the m_bInfoChange=true");
    return org;
}

void XMLDeviceInfo::RemoveGroup(int nGroupId, bool bRemoveSelf)
{
    QMutexLocker lock(&m_mutex);
    TiXmlElement *orgInfo = SectionLocked(kOrgInfo);
    if (!orgInfo)
        return;
    std::vector<int> ids{nGroupId};
    if (TiXmlElement *org = FindGroupElement(nGroupId)) {
        CollectGroupIds(org, ids);
        if (bRemoveSelf) {
            RemoveGroupElement(org);
        } else {
            while (TiXmlElement *child = org->FirstChildElement(kOrg))
                RemoveGroupElement(child);
        }
    }
    RemoveDevicesOfGroups(ids);
    MarkChangedLocked();
}

int XMLDeviceInfo::GetFirstGroup(ORG_INFO &group)
{
    QMutexLocker lock(&m_mutex);
    TiXmlElement *orgInfo = SectionLocked(kOrgInfo);
    return HandOutAndStep(orgInfo ? orgInfo->FirstChildElement(kOrg) : nullptr, kOrg, m_pGroupCursor,
                          [&](const TiXmlElement *e) { ReadGroup(e, group); });
}

int XMLDeviceInfo::GetNextGroup(ORG_INFO &group)
{
    QMutexLocker lock(&m_mutex);
    return HandOutAndStep(m_pGroupCursor, kOrg, m_pGroupCursor,
                          [&](const TiXmlElement *e) { ReadGroup(e, group); });
}

int XMLDeviceInfo::GetChildGroups(int nGroupId, std::vector<ORG_INFO> &groups, bool bRecursive)
{
    QMutexLocker lock(&m_mutex);
    if (TiXmlElement *org = FindGroupElement(nGroupId))
        CollectChildGroups(org, groups, bRecursive);
    return XmlResult::Ok;
}

void XMLDeviceInfo::CollectChildGroups(TiXmlElement *group, std::vector<ORG_INFO> &groups,
                                       bool bRecursive) const
{
    for (TiXmlElement *child = group->FirstChildElement(kOrg); child;
         child = child->NextSiblingElement(kOrg)) {
        ORG_INFO info;
        // A group without its id or parent id would pass for group 0; like the
        // finders, leave it and what is nested in it out.
        if (ReadGroup(child, info) != XmlResult::Ok)
            continue;
        groups.push_back(info);
        if (bRecursive)
            CollectChildGroups(child, groups, true);
    }
}

void XMLDeviceInfo::CollectGroupIds(TiXmlElement *group, std::vector<int> &ids) const
{
    for (TiXmlElement *child = group->FirstChildElement(kOrg); child;
         child = child->NextSiblingElement(kOrg)) {
        int id = 0;
        if (ReadIntAttribute(child, kId, &id))
            ids.push_back(id);
        CollectGroupIds(child, ids);
    }
}

void XMLDeviceInfo::RemoveGroupElement(TiXmlElement *group)
{
    if (group == m_pGroupCursor)
        m_pGroupCursor = m_pGroupCursor->NextSiblingElement(kOrg);
    if (m_bGroupIdsRepeat)
        m_bGroupIndexStale = true; // a hidden group of a removed id may show
    else if (!m_bGroupIndexStale)
        UnindexGroupTree(group);
    group->Parent()->RemoveChild(group);
}

void XMLDeviceInfo::UnindexGroupTree(TiXmlElement *group)
{
    int id = 0;
    if (ReadIntAttribute(group, kId, &id)) {
        const auto it = m_groupIndex.find(id);
        if (it != m_groupIndex.end() && it->second == group)
            m_groupIndex.erase(it);
    }
    for (TiXmlElement *child = group->FirstChildElement(kOrg); child;
         child = child->NextSiblingElement(kOrg))
        UnindexGroupTree(child);
}

// The readable Org element of that id in the first OrgInfo, first in document
// order; an unreadable group hides everything nested in it.
TiXmlElement *XMLDeviceInfo::FindGroupElement(int nGroupId)
{
    if (m_bGroupIndexStale)
        RebuildGroupIndex();
    const auto it = m_groupIndex.find(nGroupId);
    return it == m_groupIndex.end() ? nullptr : it->second;
}

void XMLDeviceInfo::RebuildGroupIndex()
{
    m_groupIndex.clear();
    m_bGroupIdsRepeat = false;
    m_bGroupIndexStale = false;
    if (TiXmlElement *orgInfo = SectionLocked(kOrgInfo))
        IndexGroups(orgInfo);
}

void XMLDeviceInfo::IndexGroups(TiXmlElement *parent)
{
    for (TiXmlElement *org = parent->FirstChildElement(kOrg); org;
         org = org->NextSiblingElement(kOrg)) {
        int id = 0;
        int parentId = 0;
        if (!ReadIntAttribute(org, kId, &id) || !ReadIntAttribute(org, kOrgId, &parentId))
            continue;
        if (!m_groupIndex.emplace(id, org).second)
            m_bGroupIdsRepeat = true;
        IndexGroups(org);
    }
}

int XMLDeviceInfo::ReadGroup(const TiXmlElement *element, ORG_INFO &group) const
{
    int id = 0;
    int parentId = 0;
    const bool hasId = ReadIntAttribute(element, kId, &id);
    const bool hasParent = ReadIntAttribute(element, kOrgId, &parentId);
    if (hasId)
        group.nID = id;
    if (hasParent)
        group.nParentID = parentId;
    ReadText(element, kOrgName, group.szOrgName);
    return hasId && hasParent ? XmlResult::Ok : XmlResult::MissingNumber;
}

void XMLDeviceInfo::WriteGroup(TiXmlElement *element, const ORG_INFO &group) const
{
    element->SetAttribute(kId, group.nID);
    element->SetAttribute(kOrgId, group.nParentID);
    WriteText(element, kOrgName, group.szOrgName);
}

// ---------------------------------------------------------------- devices

TiXmlElement *XMLDeviceInfo::AddDevice(DEVICE_INFO &device, const std::set<int> &taken)
{
    QMutexLocker lock(&m_mutex);
    if (device.nID != 0 && taken.count(device.nID))
        return nullptr;
    EnsureDocument(true);
    if (device.nID == 0) {
        const int id = NextFreeId(taken);
        if (id <= 0)
            return nullptr;
        device.nID = id;
    }
    TiXmlElement *deviceInfo = m_pDoc->FirstChildElement(kDeviceInfo);
    TiXmlElement *created = nullptr;
    if (!deviceInfo)
        created = deviceInfo = new TiXmlElement(kDeviceInfo);
    auto *element = new TiXmlElement(kDevice);
    WriteDevice(element, device);
    deviceInfo->LinkEndChild(element);
    if (created)
        m_pDoc->LinkEndChild(created);
    SetGlobalIdLocked(m_nGlobalId);
    MarkChangedLocked();
    qCDebug(lcDeviceFile, "XMLDevinfo change the m_bInfoChange=true");
    return element;
}

TiXmlElement *XMLDeviceInfo::UpdateDevice(int nDeviceId, const DEVICE_INFO &device)
{
    TiXmlElement *element = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        element = FindDeviceElement(nDeviceId);
        if (!element)
            return nullptr;
        WriteDevice(element, device);
        // Marked first, so that a save that fails now is retried by the
        // saver. While a failure run waits for its back-off, the saver
        // writes it then.
        m_bInfoChange = true;
        if ((m_bSaverRan && m_nRetryTicks > 0) || SaveFileLocked() != XmlResult::Ok)
            MarkChangedLocked();
        qCDebug(lcDeviceFile, "XMLDevinfo change the m_bInfoChange=true");
    }
    TellSaveFailure();
    return element;
}

int XMLDeviceInfo::RemoveDevice(int nDeviceId)
{
    QMutexLocker lock(&m_mutex);
    TiXmlElement *deviceInfo = SectionLocked(kDeviceInfo);
    if (!deviceInfo)
        return XmlResult::NotFound;
    for (TiXmlElement *e = deviceInfo->FirstChildElement(kDevice); e;
         e = e->NextSiblingElement(kDevice)) {
        int id = 0;
        if (ReadIntAttribute(e, kId, &id) && id == nDeviceId) {
            RemoveDeviceElement(e);
            MarkChangedLocked();
            qCDebug(lcDeviceFile, "XMLDevinfo change the m_bInfoChange=%d", 1);
            return XmlResult::Ok;
        }
    }
    return XmlResult::NotFound;
}

void XMLDeviceInfo::RemoveDevicesOfGroup(int nGroupId)
{
    QMutexLocker lock(&m_mutex);
    RemoveDevicesOfGroups({nGroupId});
}

void XMLDeviceInfo::RemoveDevicesOfGroups(const std::vector<int> &groupIds)
{
    TiXmlElement *deviceInfo = SectionLocked(kDeviceInfo);
    if (!deviceInfo)
        return;
    TiXmlElement *e = deviceInfo->FirstChildElement(kDevice);
    while (e) {
        TiXmlElement *next = e->NextSiblingElement(kDevice);
        int orgId = 0;
        if (ReadIntAttribute(e, kOrgId, &orgId)
            && std::find(groupIds.begin(), groupIds.end(), orgId) != groupIds.end()) {
            RemoveDeviceElement(e);
            MarkChangedLocked();
        }
        e = next;
    }
}

void XMLDeviceInfo::RemoveDeviceElement(TiXmlElement *device)
{
    if (device == m_pDeviceCursor)
        m_pDeviceCursor = m_pDeviceCursor->NextSiblingElement(kDevice);
    device->Parent()->RemoveChild(device);
}

int XMLDeviceInfo::GetFirstDevice(DEVICE_INFO &device)
{
    QMutexLocker lock(&m_mutex);
    TiXmlElement *deviceInfo = SectionLocked(kDeviceInfo);
    return HandOutAndStep(deviceInfo ? deviceInfo->FirstChildElement(kDevice) : nullptr, kDevice,
                          m_pDeviceCursor, [&](const TiXmlElement *e) { ReadDevice(e, device); });
}

int XMLDeviceInfo::GetNextDevice(DEVICE_INFO &device)
{
    QMutexLocker lock(&m_mutex);
    return HandOutAndStep(m_pDeviceCursor, kDevice, m_pDeviceCursor,
                          [&](const TiXmlElement *e) { ReadDevice(e, device); });
}

bool XMLDeviceInfo::HasDeviceAddress(const char *address, int nPort)
{
    if (!address)
        return false;
    QMutexLocker lock(&m_mutex);
    return FindReadableDevice(kAddress, address, &nPort) != nullptr;
}

bool XMLDeviceInfo::HasDeviceMac(const char *mac)
{
    if (!mac)
        return false;
    QMutexLocker lock(&m_mutex);
    return FindReadableDevice(kMac, mac, nullptr) != nullptr;
}

bool XMLDeviceInfo::HasDeviceName(const char *name)
{
    if (!name)
        return false;
    QMutexLocker lock(&m_mutex);
    return FindReadableDevice(kDevName, name, nullptr) != nullptr;
}

TiXmlElement *XMLDeviceInfo::FindDeviceElementByAddress(const char *address)
{
    if (!address)
        return nullptr;
    QMutexLocker lock(&m_mutex);
    return FindReadableDevice(kAddress, address, nullptr);
}

TiXmlElement *XMLDeviceInfo::SectionLocked(const char *name) const
{
    return m_pDoc ? m_pDoc->FirstChildElement(name) : nullptr;
}

// The first Device element that reads whole and matches.
template <class Match>
TiXmlElement *XMLDeviceInfo::FindDeviceWhere(Match match) const
{
    TiXmlElement *deviceInfo = SectionLocked(kDeviceInfo);
    if (!deviceInfo)
        return nullptr;
    for (TiXmlElement *e = deviceInfo->FirstChildElement(kDevice); e;
         e = e->NextSiblingElement(kDevice)) {
        DEVICE_INFO device;
        if (ReadDevice(e, device) == XmlResult::Ok && match(e, device))
            return e;
    }
    return nullptr;
}

TiXmlElement *XMLDeviceInfo::FindReadableDevice(const char *attribute, const char *text,
                                                const int *pPort) const
{
    return FindDeviceWhere([&](const TiXmlElement *e, const DEVICE_INFO &device) {
        // The whole attribute text, not the record's bounded copy of it.
        return AttributeEquals(e, attribute, text) && (!pPort || device.nPort == *pPort);
    });
}

TiXmlElement *XMLDeviceInfo::FindDeviceElement(int nDeviceId) const
{
    return FindDeviceWhere(
        [&](const TiXmlElement *, const DEVICE_INFO &device) { return device.nID == nDeviceId; });
}

int XMLDeviceInfo::ReadDevice(const TiXmlElement *element, DEVICE_INFO &device) const
{
    int id = 0;
    if (!ReadIntAttribute(element, kId, &id))
        return XmlResult::MissingNumber;
    device.nID = id;
    if (m_bFullRecord) {
        // The numbers that the file must hold, read in this order; each is stored
        // as it is read, the login type, vendor and type only when all are there.
        int loginType = 0;
        int devFac = 0;
        int devType = 0;
        if (!ReadIntAttribute(element, kLoginType, &loginType)
            || !ReadIntAttribute(element, kPort, &device.nPort)
            || !ReadIntAttribute(element, kTotalChannel, &device.nTotalChannel)
            || !ReadIntAttribute(element, kDigitChannel, &device.nDigitChannel)
            || !ReadIntAttribute(element, kAlarmChannel, &device.nAlarmInChannel)
            || !ReadIntAttribute(element, kDevFac, &devFac)
            || !ReadIntAttribute(element, kDevType, &devType)
            || !ReadIntAttribute(element, kOrgId, &device.nOrgID))
            return XmlResult::MissingNumber;
        ReadText(element, kDevName, device.szDevName);
        ReadText(element, kAddress, device.szAddress);
        ReadText(element, kMac, device.szMac);
        ReadText(element, kUserName, device.szUserName);
        ReadText(element, kPassword, device.szPassword);
        device.nLoginType = loginType;
        device.nDevFac = devFac;
        device.nDevType = devType;
    }
    device.nRefCount.storeRelease(0);
    return XmlResult::Ok;
}

void XMLDeviceInfo::WriteDevice(TiXmlElement *element, const DEVICE_INFO &device) const
{
    element->SetAttribute(kId, device.nID);
    if (!m_bFullRecord)
        return;
    element->SetAttribute(kLoginType, device.nLoginType);
    WriteText(element, kMac, device.szMac);
    WriteText(element, kDevName, device.szDevName);
    WriteText(element, kAddress, device.szAddress);
    element->SetAttribute(kPort, device.nPort);
    WriteText(element, kUserName, device.szUserName);
    WriteText(element, kPassword, device.szPassword);
    element->SetAttribute(kTotalChannel, device.nTotalChannel);
    element->SetAttribute(kDigitChannel, device.nDigitChannel);
    element->SetAttribute(kAlarmChannel, device.nAlarmInChannel);
    element->SetAttribute(kDevFac, device.nDevFac);
    element->SetAttribute(kDevType, device.nDevType);
    element->SetAttribute(kOrgId, device.nOrgID);
}

// ---------------------------------------------------------------- ids

int XMLDeviceInfo::GetGlobalId(int &nGlobalId)
{
    QMutexLocker lock(&m_mutex);
    TiXmlElement *global = m_pDoc ? m_pDoc->FirstChildElement(kGlobalId) : nullptr;
    if (!global)
        return XmlResult::NotFound;
    int id = 0;
    if (!ReadIntAttribute(global, kId, &id))
        return XmlResult::MissingNumber;
    // A counter below an id already in the file would hand that id out again.
    const long long next = std::max<long long>(id, static_cast<long long>(LargestIdInUse()) + 1);
    m_nGlobalId = static_cast<int>(std::min<long long>(next, INT_MAX));
    nGlobalId = m_nGlobalId;
    return XmlResult::Ok;
}

void XMLDeviceInfo::SetGlobalId(int nGlobalId)
{
    QMutexLocker lock(&m_mutex);
    EnsureDocument(false);
    SetGlobalIdLocked(nGlobalId);
}

void XMLDeviceInfo::SetGlobalIdLocked(int nGlobalId)
{
    TiXmlElement *global = m_pDoc->FirstChildElement(kGlobalId);
    if (!global)
        global = m_pDoc->LinkEndChild(new TiXmlElement(kGlobalId))->ToElement();
    global->SetAttribute(kId, nGlobalId);
}

void XMLDeviceInfo::EnsureDocument(bool bWithGlobalId)
{
    if (!m_pDoc)
        m_pDoc = std::make_unique<TiXmlDocument>();
    // An empty document (new, emptied by Clear or by a failed load) starts
    // like every file of the client: with the declaration.
    if (m_pDoc->NoChildren()) {
        AddXmlDeclaration(*m_pDoc);
        if (bWithGlobalId)
            SetGlobalIdLocked(m_nGlobalId);
    }
}

int XMLDeviceInfo::LargestIdInUse() const
{
    long long largest = 0;
    for (const TiXmlElement *top = m_pDoc ? m_pDoc->FirstChildElement() : nullptr; top;
         top = top->NextSiblingElement()) {
        if (top->ValueStr() == kDeviceInfo) {
            for (const TiXmlElement *e = top->FirstChildElement(kDevice); e;
                 e = e->NextSiblingElement(kDevice)) {
                int id = 0;
                if (ReadIntAttribute(e, kId, &id))
                    largest = std::max<long long>(largest, id);
            }
        } else if (top->ValueStr() == kOrgInfo) {
            LargestGroupId(top, largest);
        }
    }
    return static_cast<int>(largest);
}

int XMLDeviceInfo::NextFreeId(const std::set<int> &taken)
{
    const long long largest = LargestIdInUse();
    long long id = std::max<long long>(m_nGlobalId, largest + 1);
    // Ids the caller holds outside this file are passed over.
    for (auto it = taken.lower_bound(static_cast<int>(std::min<long long>(id, INT_MAX)));
         it != taken.end() && *it == id; ++it)
        ++id;
    if (id >= INT_MAX)
        return 0; // no id left
    m_nGlobalId = static_cast<int>(id) + 1;
    return static_cast<int>(id);
}
