/*
 * Helpers for DEVICE_INFO records. A shared record is reference-counted and deleted at the release
 * that drops its count below 1. A field-by-field copy leaves the target's count alone. Device
 * types map to catalogue keys. Keys made once by the Make functions are compared against records
 * to find a device by serial, cloud id or LAN-search address, with each comparison bounded by the
 * field's size.
 */
#include "core/records/DeviceInfo.h"

#include "core/util/FixedText.h"

#include <cstring>
#include <string.h>

namespace {

// Longer than any text field a key is compared with: a text cut at this
// length still differs from every stored text.
constexpr std::size_t kMaxKeyText = 1024;

// A null text gives an empty key; a text is read up to 1024 bytes, so an unterminated one cannot
// run on.
SearchKey MakeKey(const char *text)
{
    SearchKey key;
    if (text)
        key.text.assign(text, strnlen(text, kMaxKeyText));
    return key;
}

bool FieldEquals(const std::string &key, const char *field, std::size_t capacity)
{
    // strnlen stops at the field's capacity, so a field that fills its array without a terminator
    // is compared over its full length. Example: key "AB12" against szMac "AB12" gives len 4 and
    // matches; a 300-byte key can never match the 256-byte szAddress.
    const std::size_t len = strnlen(field, capacity);
    return key.size() == len && std::memcmp(key.data(), field, len) == 0;
}

} // namespace

const char *DeviceTypeKey(int nDevType)
{
    switch (nDevType) {
    case DEVICE_TYPE_DVR: return "Dev.DVR";
    case DEVICE_TYPE_IPC: return "Dev.IPC";
    case DEVICE_TYPE_IPCX: return "Dev.IPCX";
    case DEVICE_TYPE_NVR: return "Dev.NVR";
    // DEVICE_TYPE_DECODER shares value 4, so a decoder also gets "Dev.HVR".
    case DEVICE_TYPE_HVR: return "Dev.HVR";
    default: return nullptr;
    }
}

int DeviceInfoAddRef(DEVICE_INFO *pDevice)
{
    if (!pDevice)
        return 0;
    // fetchAndAddOrdered returns the old value, so adding 1 gives the new count: 2 becomes 3.
    return pDevice->nRefCount.fetchAndAddOrdered(1) + 1;
}

int DeviceInfoRelease(DEVICE_INFO *pDevice)
{
    if (!pDevice)
        return 0;
    // The old value minus 1 is the new count: a record held once goes from 1 to 0 and is deleted
    // by this call.
    const int count = pDevice->nRefCount.fetchAndAddOrdered(-1) - 1;
    if (count < 1)
        delete pDevice;
    return count;
}

// src arrives by value, so its own count is a separate copy and plays no part.
void DeviceInfoAssign(DEVICE_INFO *dst, DEVICE_INFO src)
{
    if (!dst)
        return;
    // Field by field: the destination's count is never written, so an add-ref
    // or release running on another thread at the same time is not lost.
    dst->nID = src.nID;
    std::memcpy(dst->szDevName, src.szDevName, sizeof dst->szDevName);
    std::memcpy(dst->szAddress, src.szAddress, sizeof dst->szAddress);
    std::memcpy(dst->szUserName, src.szUserName, sizeof dst->szUserName);
    std::memcpy(dst->szPassword, src.szPassword, sizeof dst->szPassword);
    std::memcpy(dst->szMac, src.szMac, sizeof dst->szMac);
    dst->nTotalChannel = src.nTotalChannel;
    dst->nAlarmInChannel = src.nAlarmInChannel;
    dst->nAlarmOutChannel = src.nAlarmOutChannel;
    dst->nAnalogChannel = src.nAnalogChannel;
    dst->nDigitChannel = src.nDigitChannel;
    dst->nTalkChannel = src.nTalkChannel;
    dst->lLoginHandle = src.lLoginHandle;
    dst->lConfigHandle = src.lConfigHandle;
    dst->nPort = src.nPort;
    dst->nOrgID = src.nOrgID;
    dst->pTreeItem = src.pTreeItem;
    dst->nDevType = src.nDevType;
    dst->nDevFac = src.nDevFac;
    dst->nLoginType = src.nLoginType;
    dst->byCapFlag = src.byCapFlag;
    dst->byConfigLogin = src.byConfigLogin;
}

void DeviceInfoClear(DEVICE_INFO *pDevice)
{
    if (pDevice)
        *pDevice = DEVICE_INFO();
}

SearchKey MakeSerialKey(const char *serial)
{
    return MakeKey(serial);
}

SearchKey MakeCloudIdKey(const char *cloudId)
{
    return MakeKey(cloudId);
}

SearchKey MakeAddressKey(const char *address)
{
    return MakeKey(address);
}

bool MatchSerialKey(const SearchKey &key, const DEVICE_INFO *pDevice)
{
    // Only login type 2 records are compared, because their szMac holds the serial.
    return pDevice && pDevice->nLoginType == LOGIN_TYPE_SERIAL
        && FieldEquals(key.text, pDevice->szMac, sizeof pDevice->szMac);
}

bool MatchCloudIdKey(const SearchKey &key, const DEVICE_INFO *pDevice)
{
    // Only login type 3 records match; types 4 and 5, which also keep a cloud id in szAddress, are
    // not matched here.
    return pDevice && pDevice->nLoginType == LOGIN_TYPE_P2P_V1
        && FieldEquals(key.text, pDevice->szAddress, sizeof pDevice->szAddress);
}

bool MatchSearchAddress(const SearchKey &key, const char *address, std::size_t capacity)
{
    return address && FieldEquals(key.text, address, capacity);
}

QString DeviceDisplayName(const DEVICE_INFO &device)
{
    // A device with an empty name is shown by its address.
    const QString name = FixedTextToString(device.szDevName);
    return name.isEmpty() ? FixedTextToString(device.szAddress) : name;
}
