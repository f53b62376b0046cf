#pragma once
// Device and group records shared by the whole client.
//
// DEVICE_INFO is one device (recorder, camera, hybrid recorder or decoder): what
// data.xml keeps about it, what the last log-in reported, and the log-in's
// handles. Records held by the data center are shared by reference counting:
// a look-up raises the count for its caller and hands out a DeviceInfoRef
// (core/datacenter/DeviceInfoRef.h), which releases it when done. Shared
// records are allocated with `new`; the release that brings the count below
// 1 deletes the record.
//
// Threads: the count is atomic, so add-ref and release may run on any thread
// at the same time without a lock. A record held by the data center is
// guarded by the data center's device lock, and only the data center reaches
// its fields:
// - every field is written only through the data center
//   (CDataCenter::SetDeviceAddress, SetDeviceCapabilities,
//   SetDeviceLoginHandle, SetDeviceConfigHandle, ModifyDevice, ...), under
//   the lock;
// - everyone else reads a copy taken under the lock (DeviceInfoRef::Copy,
//   CDataCenter::CopyDevice); a held record gives without the lock only its
//   id and the device tree's node (DeviceInfoRef), never its texts, handles
//   or counts.
// A record that is not shared (a copy, one being built for AddDevice) is a
// plain value, its owner's alone.
//
// ORG_INFO is one organisation group, a node of the group tree.

#include <QAtomicInt>
#include <QString>

#include <cstddef>
#include <string>
#include <vector>

// Device types of DEVICE_INFO::nDevType. One numbering for the whole client;
// a table that numbers the same types from 1 is translated by name.
enum DEVICE_TYPE : int {
    DEVICE_TYPE_DVR = 0,
    DEVICE_TYPE_IPC = 1,
    DEVICE_TYPE_IPCX = 2,
    DEVICE_TYPE_NVR = 3,
    DEVICE_TYPE_HVR = 4,
    // The TV wall and the device tree treat type 4 as a video decoder.
    DEVICE_TYPE_DECODER = DEVICE_TYPE_HVR,
};

// True for the IP-camera types (IPC and IPCX): the device trees show such a
// device's state on the device row itself rather than on its channel rows.
inline bool IsIpCameraType(int nDevType)
{
    return nDevType == DEVICE_TYPE_IPC || nDevType == DEVICE_TYPE_IPCX;
}

// Catalogue key under which a device type is shown ("Dev.DVR" ... "Dev.HVR");
// null for a type outside 0 to 4.
const char *DeviceTypeKey(int nDevType);

// Login types of DEVICE_INFO::nLoginType, and what szAddress holds for each.
enum LOGIN_TYPE : int {
    LOGIN_TYPE_IP = 0,       // IP address text
    LOGIN_TYPE_DOMAIN = 1,   // host name, resolved at log-in
    LOGIN_TYPE_SERIAL = 2,   // the DDNS answer of the last log-in; szMac is the serial
    LOGIN_TYPE_P2P_V1 = 3,   // cloud id
    LOGIN_TYPE_CLOUD = 4,    // cloud id
    LOGIN_TYPE_P2P_V3 = 5,   // cloud id
};

struct DEVICE_INFO
{
    int nID = 0;                   // unique among the devices of data.xml; ids start at 1
    char szDevName[64] = {};       // display name
    char szAddress[256] = {};      // IP, host name, DDNS answer or cloud id (see LOGIN_TYPE)
    char szUserName[64] = {};      // device log-in user
    char szPassword[64] = {};      // device log-in password, plain text
    char szMac[40] = {};           // serial number or MAC text; the DDNS key for login type 2
    int nTotalChannel = 0;         // video channels
    int nAlarmInChannel = 0;       // alarm inputs
    int nAlarmOutChannel = 0;      // alarm outputs
    int nAnalogChannel = 0;        // channels below this number are analog
    int nDigitChannel = 0;         // digital channels
    int nTalkChannel = 0;          // two-way audio channels
    int lLoginHandle = 0;          // network-SDK log-in handle; 0 = not logged in
    int lConfigHandle = 0;         // second (configuration) log-in of login type 3
    int nPort = 0;                 // TCP port (login type 2: the DDNS answer's port)
    int nOrgID = 0;                // group that holds the device
    void *pTreeItem = nullptr;     // the device tree's node; opaque here
    int nDevType = 0;              // DEVICE_TYPE
    int nDevFac = 0;               // vendor number: selects the SDK libraries
    int nLoginType = 0;            // LOGIN_TYPE
    unsigned char byCapFlag = 0;   // capability flag of the log-in report
    unsigned char byConfigLogin = 0; // login type 3: 1 = the configuration log-in is accepted
    QAtomicInt nRefCount = 0;      // reference count (DeviceInfoAddRef / DeviceInfoRelease)
};

// What a log-in reports about a device: written into the shared record in
// one step (CDataCenter::SetDeviceCapabilities).
struct DEVICE_CAPABILITIES
{
    int nTotalChannel = 0;
    int nAlarmInChannel = 0;
    int nAlarmOutChannel = 0;
    int nAnalogChannel = 0;
    int nDigitChannel = 0;
    int nTalkChannel = 0;
    int nDevType = 0;
    unsigned char byCapFlag = 0;
    unsigned char byConfigLogin = 0;
};

// Raises the count by one; returns the new count.
int DeviceInfoAddRef(DEVICE_INFO *pDevice);

// Lowers the count by one and deletes the record when the new count is below 1.
// Returns the new count (0 or less when the record was deleted). Exactly one
// of several threads releasing the same record at once sees the count drop
// below 1 and deletes it.
int DeviceInfoRelease(DEVICE_INFO *pDevice);

// Copies every field of `src` over `dst`, keeping dst's own count.
void DeviceInfoAssign(DEVICE_INFO *dst, DEVICE_INFO src);

// Sets every field to zero, the count included.
void DeviceInfoClear(DEVICE_INFO *pDevice);

// The device's name, or its address when it has no name: how the pages name
// a device.
QString DeviceDisplayName(const DEVICE_INFO &device);

struct ORG_INFO
{
    int nParentID = 0;             // parent group; the root is the first group of data.xml
    int nID = 0;                   // group id
    void *pTreeItem = nullptr;     // the device tree's node; memory only
    char szOrgName[64] = {};       // group name
    std::vector<int> vecChildID;   // child groups in load/add order; memory only

    ORG_INFO() = default;
    ORG_INFO(const ORG_INFO &other) = default;
    ORG_INFO &operator=(const ORG_INFO &other) = default;
    ~ORG_INFO() = default;
};

// One device's line of CDataCenter::GetGroupDeviceStates.
struct GROUP_DEVICE_STATE
{
    int nDeviceID = 0;
    int nOrgID = 0;
    int lLoginHandle = 0;
    int nDevFac = 0;
    int nState = 0;                // DEVICE_STATE
};

// Text key for the matching predicates below, made from a serial, a cloud id
// or an address. The key keeps the whole text, so a text longer than a short
// key is still compared in full and matches only the same stored text.
struct SearchKey
{
    std::string text;
};

SearchKey MakeSerialKey(const char *serial);
SearchKey MakeCloudIdKey(const char *cloudId);
SearchKey MakeAddressKey(const char *address);

// std::find_if style predicates. Comparisons are exact, case-sensitive byte
// comparisons of the whole terminated text.
// True when the record exists, its login type is 2 and szMac equals the key.
bool MatchSerialKey(const SearchKey &key, const DEVICE_INFO *pDevice);
// True when the record exists, its login type is 3 and szAddress equals the key.
bool MatchCloudIdKey(const SearchKey &key, const DEVICE_INFO *pDevice);
// True when a LAN-search result's address field (a fixed text field that may
// lack its terminator) equals the key. The search record belongs to the SDK
// layer, so callers hand its address field.
bool MatchSearchAddress(const SearchKey &key, const char *address, std::size_t capacity);
template <std::size_t N>
inline bool MatchSearchAddress(const SearchKey &key, const char (&address)[N])
{
    return MatchSearchAddress(key, address, N);
}
