// The data center's copies and run-time writes of shared device records: every
// field of a shared record changes under the device lock, and everyone else
// reads copies taken under the same lock (CopyDevice, DeviceInfoRef).

#include "core/datacenter/DataCenter.h"

#include "core/util/FixedText.h"

#include <cstring>

// Returns false for a null `out`, an unknown id or a null record in the map; otherwise the record
// is copied while the device lock is held, so no field is read half-written.
bool CDataCenter::CopyDevice(int id, DEVICE_INFO *out)
{
    if (!out)
        return false;
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_devices.find(id);
    if (it == m_devices.end() || !it->second)
        return false;
    DeviceInfoAssign(out, *it->second);
    // The copy's nRefCount is set to 0 instead of being taken from the shared record.
    out->nRefCount = 0;
    return true;
}

// Builds on the pointer form, which takes the device lock, so this wrapper takes no lock of its
// own.
std::optional<DEVICE_INFO> CDataCenter::CopyDevice(int id)
{
    DEVICE_INFO copy;
    if (!CopyDevice(id, &copy))
        return std::nullopt;
    return copy;
}

// Does no map lookup: it reads whatever `record` points to, so the caller must hold a record that
// is still alive. The lock only keeps the copy consistent with concurrent writers.
void CDataCenter::CopyHeld(const DEVICE_INFO *record, DEVICE_INFO *out) const
{
    QMutexLocker lock(&m_deviceLock);
    DeviceInfoAssign(out, *record);
    out->nRefCount = 0;
}

void *CDataCenter::HeldTreeItem(const DEVICE_INFO *record) const
{
    QMutexLocker lock(&m_deviceLock);
    return record->pTreeItem;
}

void CDataCenter::SetHeldTreeItem(DEVICE_INFO *record, void *item)
{
    QMutexLocker lock(&m_deviceLock);
    // A removed device keeps no node: the tree may free the row meanwhile.
    const auto it = m_devices.find(record->nID);
    // Comparing pointers, and not just ids, also rejects a record that another record has replaced
    // under the same id.
    if (it != m_devices.end() && it->second == record)
        record->pTreeItem = item;
}

// The held record's own reads and writes go through the data center that
// handed it out, under its device lock.
void *DeviceInfoRef::TreeItem() const
{
    // An empty reference gives nullptr without touching m_owner.
    return m_record ? m_owner->HeldTreeItem(m_record) : nullptr;
}

void DeviceInfoRef::SetTreeItem(void *item) const
{
    if (m_record)
        m_owner->SetHeldTreeItem(m_record, item);
}

DEVICE_INFO DeviceInfoRef::Copy() const
{
    DEVICE_INFO out;
    // An empty reference returns a default-constructed DEVICE_INFO.
    if (m_record)
        m_owner->CopyHeld(m_record, &out);
    return out;
}

bool CDataCenter::SetDeviceAddress(int id, const char *address, int port)
{
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_devices.find(id);
    if (it == m_devices.end() || !it->second)
        return false;
    DEVICE_INFO *device = it->second;
    // The whole field is zeroed first, so no bytes of an earlier, longer address stay behind the
    // new text.
    std::memset(device->szAddress, 0, sizeof(device->szAddress));
    CopyFixedText(device->szAddress, address);
    device->nPort = port;
    return true;
}

bool CDataCenter::SetDeviceCapabilities(int id, const DEVICE_CAPABILITIES &caps)
{
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_devices.find(id);
    if (it == m_devices.end() || !it->second)
        return false;
    DEVICE_INFO *device = it->second;
    // Only these nine capability fields change; every other field of the record keeps its value.
    device->nTotalChannel = caps.nTotalChannel;
    device->nAlarmInChannel = caps.nAlarmInChannel;
    device->nAlarmOutChannel = caps.nAlarmOutChannel;
    device->nAnalogChannel = caps.nAnalogChannel;
    device->nDigitChannel = caps.nDigitChannel;
    device->nTalkChannel = caps.nTalkChannel;
    device->nDevType = caps.nDevType;
    device->byCapFlag = caps.byCapFlag;
    device->byConfigLogin = caps.byConfigLogin;
    return true;
}

bool CDataCenter::EditDevice(int id, const std::function<void(DEVICE_INFO &)> &edit)
{
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_devices.find(id);
    if (it == m_devices.end() || !it->second)
        return false;
    // The callback edits a copy while the device lock is held, so other readers see either the old
    // record or the edited one. A null callback writes the copy back unchanged.
    DEVICE_INFO record;
    DeviceInfoAssign(&record, *it->second);
    if (edit)
        edit(record);
    // nID is forced back: an edit that sets nID to 9 on device 4 still leaves record 4 with nID 4.
    record.nID = id;
    DeviceInfoAssign(it->second, record);
    return true;
}

bool CDataCenter::SetDeviceLoginHandle(int id, int handle)
{
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_devices.find(id);
    if (it == m_devices.end() || !it->second)
        return false;
    // Both handle setters change only their own field, under the device lock, and return false for
    // an unknown id.
    it->second->lLoginHandle = handle;
    return true;
}

bool CDataCenter::SetDeviceConfigHandle(int id, int handle)
{
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_devices.find(id);
    if (it == m_devices.end() || !it->second)
        return false;
    it->second->lConfigHandle = handle;
    return true;
}
