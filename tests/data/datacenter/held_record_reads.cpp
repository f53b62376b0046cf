// Compiled by tst_devicerecordaccess, never built into anything. Without a
// PLANT_ macro it reads held device records the allowed way and must
// compile; each PLANT_ macro adds one read of a held record's fields from
// outside the data center, which must not compile. The test looks for the
// compiler's error on the line marked with the macro's name.

#include "core/datacenter/DataCenter.h"

#include <cstring>

int AllowedReads(CDataCenter *dc)
{
    int sum = 0;
    DeviceInfoRef held = dc->GetDevice(1);
    const DEVICE_INFO copy = held.Copy();
    sum += held.Id() + copy.lLoginHandle + int(std::strlen(copy.szAddress));
    sum += held.TreeItem() != nullptr;
    for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice())
        sum += d.Copy().nPort;
    if (const std::optional<DEVICE_INFO> byId = dc->CopyDevice(2))
        sum += byId->nDevFac;
    return sum;
}

int PlantedReads(CDataCenter *dc)
{
    int sum = 0;
    DeviceInfoRef held = dc->GetDevice(1);
#ifdef PLANT_ADDRESS
    sum += int(std::strlen(held->szAddress)); // PLANT_ADDRESS
#endif
#ifdef PLANT_LOGIN_HANDLE
    sum += (*held).lLoginHandle; // PLANT_LOGIN_HANDLE
#endif
#ifdef PLANT_RAW_POINTER
    DEVICE_INFO *raw = dc->FindDeviceByLoginHandle(7); // PLANT_RAW_POINTER
    sum += raw ? raw->nDevFac : 0;
#endif
#ifdef PLANT_GET
    sum += held.get()->lLoginHandle; // PLANT_GET
#endif
#ifdef PLANT_PRIVATE_RECORD
    sum += held.m_record->lLoginHandle; // PLANT_PRIVATE_RECORD
#endif
#ifdef PLANT_WALK
    for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice())
        sum += int(std::strlen(d->szPassword)); // PLANT_WALK
#endif
    return sum + held.Id();
}
