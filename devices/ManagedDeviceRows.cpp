/*
 * Turns the data center's device and group records into rows for the device table. A non-zero
 * group id walks that group's subtree; a set of visited ids stops any group from being read twice.
 * Group id 0 first gathers every device id with the data center's walk, then copies each device
 * and looks up the group that holds it. A device whose copy fails, or whose group cannot be found,
 * gives no row.
 */
#include "devices/ManagedDeviceRows.h"

#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "devices/DevicePageServices.h"

#include <set>

namespace {

MANAGED_DEVICE_ROW MakeRow(const DEVICE_INFO &d, const ORG_INFO &group)
{
    MANAGED_DEVICE_ROW row;
    row.id = d.nID;
    row.address = FixedTextToString(d.szAddress);
    row.name = FixedTextToString(d.szDevName);
    // A device without a name is listed by its address.
    if (row.name.isEmpty())
        row.name = row.address;
    row.model = VendorText(d.nDevFac);
    row.type = DeviceTypeText(d.nDevType);
    row.port = d.nPort;
    row.serial = FixedTextToString(d.szMac);
    row.groupId = group.nID;
    row.group = FixedTextToString(group.szOrgName);
    return row;
}

void AddGroupDevices(int groupId, std::set<int> &seen, std::vector<MANAGED_DEVICE_ROW> *rows)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    ORG_INFO group;
    if (!seen.insert(groupId).second || dc->GetGroup(groupId, &group) != 0)
        return;
    std::vector<int> ids;
    dc->GetGroupDeviceIds(groupId, &ids);
    for (int id : ids) {
        DEVICE_INFO copy;
        if (dc->CopyDevice(id, &copy))
            rows->push_back(MakeRow(copy, group));
    }
    // The child groups come after the group's own devices, which gives a depth-first order. Each
    // row still names the group that holds the device directly.
    for (int child : group.vecChildID)
        AddGroupDevices(child, seen, rows);
}

} // namespace

std::vector<MANAGED_DEVICE_ROW> CollectManagedRows(int groupId)
{
    std::vector<MANAGED_DEVICE_ROW> rows;
    CDataCenter *dc = CDataCenter::GetInstance();
    if (groupId != 0) {
        std::set<int> seen;
        AddGroupDevices(groupId, seen, &rows);
        return rows;
    }
    std::vector<int> ids;
    for (DeviceInfoRef device = dc->GetFirstDevice(); device; device = dc->GetNextDevice())
        ids.push_back(device.Id());
    for (int id : ids) {
        DEVICE_INFO copy;
        ORG_INFO group;
        if (dc->CopyDevice(id, &copy) && dc->GetGroup(copy.nOrgID, &group) == 0)
            rows.push_back(MakeRow(copy, group));
    }
    return rows;
}

QString VendorText(int vendor)
{
    SDK_VENDOR_INFO info;
    if (CDataCenter::GetInstance()->GetSdkVendor(vendor, &info) == 0)
        return devpage::Text(FixedTextToString(info.szInfo).toUtf8().constData());
    return devpage::Text("Dev.NX");
}

QString DeviceTypeText(int type)
{
    const char *key = DeviceTypeKey(type);
    // A type that DeviceTypeKey does not know (null key) is shown with the Dev.DVR text.
    return devpage::Text(key ? key : "Dev.DVR");
}
