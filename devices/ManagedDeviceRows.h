#pragma once
// The rows of the managed-device table, built from the data center apart
// from the table widget: for the root group (id 0) every device whose group
// exists, in id order; for another group its own devices, then each child
// group's subtree depth first, each row naming the group that directly holds
// the device. Also the texts the device tables share: the vendor's display
// name and the device type by name.
//
// Threads: GUI thread (the data center's walks keep one position per thread).

#include <QString>

#include <vector>

struct MANAGED_DEVICE_ROW {
    int id = 0;
    QString name;      // the address when the device has no name
    QString model;     // the vendor's display name
    QString type;      // the device type's text
    QString address;
    int port = 0;
    QString serial;
    int groupId = 0;
    QString group;     // the name of the group that holds the device
};

std::vector<MANAGED_DEVICE_ROW> CollectManagedRows(int groupId);

// The catalogue text of the vendor's display name, or of "Dev.NX" when the
// data center does not know the vendor.
QString VendorText(int vendor);
// The catalogue text of a DEVICE_TYPE; "Dev.DVR" for any other value.
QString DeviceTypeText(int type);
