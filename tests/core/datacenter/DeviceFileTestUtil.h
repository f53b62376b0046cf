#pragma once
// Reading back what a device file holds, for the data center tests.

#include "core/records/DeviceInfo.h"
#include "core/xmlstores/XMLDeviceInfo.h"

#include <QList>
#include <QString>

// Ids of the devices in the file, in file order; empty when it does not load.
inline QList<int> FileDeviceIds(const QString &path)
{
    XMLDeviceInfo store;
    store.SetFullRecord(true);
    QList<int> ids;
    if (store.LoadFile(path.toUtf8().constData()) != 0)
        return ids;
    DEVICE_INFO d;
    for (int r = store.GetFirstDevice(d); r == 0; r = store.GetNextDevice(d))
        ids << d.nID;
    return ids;
}
