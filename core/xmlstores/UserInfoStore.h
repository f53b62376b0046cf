#pragma once
// One user's record userinfo.xml, kept in the user's folder:
//
//   <?xml version="1.0" encoding="UTF-8" ?>
//   <Userinfo UserName="..." PicturePath="..." UserPhone="..." UserPassword="..."
//             UserID="2" UserType="0" UserPower="20">
//       <UserDevice DeviceName="..." DeviceIP="..." DeviceType="1" DevicePort="37777" ID="7" />
//   </Userinfo>
//
// UserPassword is the password text of the password cipher (PasswordCipher.h):
// the password enciphered and written as upper-case hexadecimal; the store
// keeps it as it is. The file is written readable by its owner only.
//
// The store does not know the file's path: every load and save names it.
// Results: 0, -1 not found or refused, -101 null path, -102 the file could not
// be loaded or saved, -201 no Userinfo element, -401 a required number is
// missing, -402 a required text is missing. A file that exists but failed to
// load is not saved over by this store until it loads successfully.
//
// Threads and locks: no lock of its own; the owner serialises every call. The
// device cursor is shared by all users of a store: one walk at a time.

#include "core/xmlstores/XmlFile.h"

#include <QString>

#include <list>
#include <memory>

// Rights of UserPower, one bit each.
enum USER_POWER : int {
    USER_POWER_MONITOR_PLAN = 0x01,
    USER_POWER_PLAYBACK = 0x02,
    USER_POWER_PTZ = 0x04,
    USER_POWER_BACKUP = 0x08,
    USER_POWER_DEVICE_MANAGE = 0x10,
    USER_POWER_DECODER = 0x20,
    USER_POWER_ALARM_LINK = 0x40,
    USER_POWER_EMAP = 0x80,
};

// Values of UserType.
enum USER_TYPE : int {
    USER_TYPE_NORMAL = 0,          // "User.Normal user"
    USER_TYPE_MANAGER = 1,         // "User.System manager"
};

struct USER_DEVICE
{
    char DeviceName[256] = {};
    char DeviceIP[256] = {};
    int DevicePort = 0;
    int DeviceType = 0;
    int ID = 0;                    // device id
};

class CUserInfoStore
{
public:
    int UserID = 0;                // as in userlist.xml
    char UserName[256] = {};
    char UserPassword[256] = {};   // password text (enciphered, hexadecimal)
    char PicturePath[256] = {};
    char UserPhone[128] = {};
    int UserType = USER_TYPE_NORMAL;
    int UserPower = 0;             // USER_POWER bits

    CUserInfoStore();
    CUserInfoStore(const CUserInfoStore &other);
    CUserInfoStore &operator=(const CUserInfoStore &other);

    int LoadFile(const char *path);
    int SaveFile(const char *path) const;

    // True when every bit of `power` is granted.
    bool HasPower(int power) const;

    // -1 when an entry has the same DeviceIP; else appends and returns 0.
    int AddDevice(const USER_DEVICE &device);
    // Replaces the first entry with the same DeviceIP: 0, or -1 when none.
    int UpdateDevice(const USER_DEVICE &device);
    // Removes the first entry whose "DeviceIP:DevicePort" equals the text.
    void RemoveDeviceByAddress(const char *address);
    void RemoveDeviceById(int nDeviceId);

    // Walk in list order. Removing the entry the cursor stands on ends the walk.
    int GetFirstDevice(USER_DEVICE &device);
    int GetNextDevice(USER_DEVICE &device);

    // -1 for null; else copies id, type, power, the four texts and the device list.
    int Assign(const CUserInfoStore *other);
    std::unique_ptr<CUserInfoStore> Clone() const;

private:
    using DeviceList = std::list<USER_DEVICE>;

    int ParseDocument(const class TiXmlDocument &doc);
    void EraseDevice(DeviceList::iterator it);

    DeviceList m_listDevices;          // in file order
    DeviceList::iterator m_itDevice;   // device cursor
    DamagedFileGuard m_guard;          // existing files that failed to load
};
