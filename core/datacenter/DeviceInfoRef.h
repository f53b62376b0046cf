#pragma once
// DeviceInfoRef: one counted hold on a device record that the data center
// shares (what GetDevice, the FindDeviceBy... look-ups and the device walk
// hand out).
//
// A held record gives only what may be read without the data center's
// device lock: its id (fixed once the record is shared, taken when it was
// handed out), the device tree's node kept in it, and a whole copy of the
// record taken under the lock. The record itself is out of reach: its texts,
// handles and counts are read from a copy (a plain DEVICE_INFO, the
// caller's own), so a half-written record or a log-in handle of another
// moment cannot be read by mistake. Only the data center reaches the fields
// of a shared record.
//
// A held record stays readable when the device is removed meanwhile; its
// tree node is then null, and a copy shows the record as it was last.
// The hold is given back when the object is destroyed, reset or assigned
// over; it must end before the data center that handed it out is released.
//
// Threads: one object is used by one thread at a time; any number of holds
// on one record may live on different threads (the count is atomic).

#include "core/records/DeviceInfo.h"

class CDataCenter;

class DeviceInfoRef
{
public:
    DeviceInfoRef() noexcept = default;
    ~DeviceInfoRef() { Reset(); }
    DeviceInfoRef(DeviceInfoRef &&other) noexcept { *this = static_cast<DeviceInfoRef &&>(other); }
    DeviceInfoRef &operator=(DeviceInfoRef &&other) noexcept
    {
        if (this != &other) {
            Reset();
            m_owner = other.m_owner;
            m_record = other.m_record;
            m_id = other.m_id;
            other.m_owner = nullptr;
            other.m_record = nullptr;
            other.m_id = 0;
        }
        return *this;
    }
    DeviceInfoRef(const DeviceInfoRef &) = delete;
    DeviceInfoRef &operator=(const DeviceInfoRef &) = delete;

    // True while a record is held.
    explicit operator bool() const { return m_record != nullptr; }
    // The device's id; 0 when nothing is held.
    int Id() const { return m_id; }
    // The device tree's node of the device (opaque here), read under the
    // data center's lock; null when nothing is held or the device was removed.
    void *TreeItem() const;
    // Sets that node (the device tree, when it adds the device's row); nothing
    // for a removed device.
    void SetTreeItem(void *item) const;
    // The whole record as it stands, copied under the data center's lock
    // (its count 0); a cleared record when nothing is held.
    DEVICE_INFO Copy() const;
    // Gives the hold back now.
    void Reset() noexcept
    {
        if (m_record)
            DeviceInfoRelease(m_record);
        m_owner = nullptr;
        m_record = nullptr;
        m_id = 0;
    }

private:
    friend class CDataCenter;
    // Takes over one count that the data center raised for this hold.
    DeviceInfoRef(CDataCenter *owner, DEVICE_INFO *record, int id) noexcept
        : m_owner(owner), m_record(record), m_id(id)
    {
    }

    CDataCenter *m_owner = nullptr;
    DEVICE_INFO *m_record = nullptr;
    int m_id = 0;
};
