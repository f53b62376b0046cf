/*
 * Holds one user's record (id, type, rights, four texts and a list of devices) and moves it
 * between memory and a TinyXML document. LoadFile gives the parsed document to ParseDocument
 * through the guard, which empties the device list first. SaveFile builds a fresh document from
 * the fields and gives it to the guard, which writes it readable by its owner only. Devices are
 * added, replaced or removed by IP, address or id, and are walked through the single cursor
 * m_itDevice, which removals and copies keep on a live entry or on the list's end.
 */
#include "core/xmlstores/UserInfoStore.h"

#include "core/util/FixedText.h"
#include "core/xmlstores/XmlFile.h"

#include <tinyxml.h>

#include <cstring>
#include <string>
#include <string.h>

namespace {
const char kRoot[] = "Userinfo";
const char kUserName[] = "UserName";
const char kPicturePath[] = "PicturePath";
const char kUserPhone[] = "UserPhone";
const char kUserPassword[] = "UserPassword";
const char kUserId[] = "UserID";
const char kUserType[] = "UserType";
const char kUserPower[] = "UserPower";
const char kUserDevice[] = "UserDevice";
const char kDeviceName[] = "DeviceName";
const char kDeviceIp[] = "DeviceIP";
const char kDeviceType[] = "DeviceType";
const char kDevicePort[] = "DevicePort";
const char kId[] = "ID";

} // namespace

// The cursor starts at the end of the empty list, so GetNextDevice called before GetFirstDevice
// returns NotFound.
CUserInfoStore::CUserInfoStore()
    : m_itDevice(m_listDevices.end())
{
}

CUserInfoStore::CUserInfoStore(const CUserInfoStore &other)
    : m_itDevice(m_listDevices.end())
{
    Assign(&other);
}

CUserInfoStore &CUserInfoStore::operator=(const CUserInfoStore &other)
{
    Assign(&other);
    return *this;
}

int CUserInfoStore::LoadFile(const char *path)
{
    return m_guard.LoadAndRead(path, [this](const TiXmlDocument &doc) {
        // The list is emptied before parsing, and the cursor is reset with it so that it never
        // points at an erased entry.
        m_listDevices.clear();
        m_itDevice = m_listDevices.end();
        return ParseDocument(doc);
    });
}

int CUserInfoStore::ParseDocument(const TiXmlDocument &doc)
{
    const TiXmlElement *root = doc.FirstChildElement(kRoot);
    if (!root)
        return XmlResult::NoRoot;
    const char *name = root->Attribute(kUserName);
    const char *picture = root->Attribute(kPicturePath);
    const char *phone = root->Attribute(kUserPhone);
    const char *password = root->Attribute(kUserPassword);
    // Root texts are copied only after all four are found and all three numbers are read.
    if (!name || !picture || !phone || !password)
        return XmlResult::MissingText;
    if (!ReadIntAttribute(root, kUserId, &UserID)
        || !ReadIntAttribute(root, kUserType, &UserType)
        || !ReadIntAttribute(root, kUserPower, &UserPower))
        return XmlResult::MissingNumber;
    CopyFixedText(UserName, name);
    CopyFixedText(PicturePath, picture);
    CopyFixedText(UserPhone, phone);
    CopyFixedText(UserPassword, password);

    // Each UserDevice element becomes one entry, in file order. A device that lacks any of its
    // five attributes stops the parse, and the devices read before it stay in the list.
    for (const TiXmlElement *e = root->FirstChildElement(kUserDevice); e;
         e = e->NextSiblingElement(kUserDevice)) {
        const char *deviceName = e->Attribute(kDeviceName);
        const char *deviceIp = e->Attribute(kDeviceIp);
        if (!deviceName || !deviceIp)
            return XmlResult::MissingText;
        USER_DEVICE device;
        if (!ReadIntAttribute(e, kDeviceType, &device.DeviceType)
            || !ReadIntAttribute(e, kDevicePort, &device.DevicePort)
            || !ReadIntAttribute(e, kId, &device.ID))
            return XmlResult::MissingNumber;
        CopyFixedText(device.DeviceName, deviceName);
        CopyFixedText(device.DeviceIP, deviceIp);
        m_listDevices.push_back(device);
    }
    return XmlResult::Ok;
}

int CUserInfoStore::SaveFile(const char *path) const
{
    if (!path || !*path)
        return XmlResult::NoPath;
    TiXmlDocument doc;
    AddXmlDeclaration(doc);
    // LinkEndChild gives the document ownership of each new element, so none of them is deleted
    // here.
    auto *root = new TiXmlElement(kRoot);
    doc.LinkEndChild(root);
    root->SetAttribute(kUserName, FixedFieldBytes(UserName));
    root->SetAttribute(kPicturePath, FixedFieldBytes(PicturePath));
    root->SetAttribute(kUserPhone, FixedFieldBytes(UserPhone));
    root->SetAttribute(kUserPassword, FixedFieldBytes(UserPassword));
    root->SetAttribute(kUserId, UserID);
    root->SetAttribute(kUserType, UserType);
    root->SetAttribute(kUserPower, UserPower);
    // Devices are written in list order, so a load followed by a save keeps their order.
    for (const USER_DEVICE &device : m_listDevices) {
        auto *e = new TiXmlElement(kUserDevice);
        e->SetAttribute(kDeviceName, FixedFieldBytes(device.DeviceName));
        e->SetAttribute(kDeviceIp, FixedFieldBytes(device.DeviceIP));
        e->SetAttribute(kDeviceType, device.DeviceType);
        e->SetAttribute(kDevicePort, device.DevicePort);
        e->SetAttribute(kId, device.ID);
        root->LinkEndChild(e);
    }
    // The record holds the user's password text: readable by the owner only.
    return m_guard.Save(doc, QString::fromUtf8(path), XmlFileAccess::OwnerOnly);
}

bool CUserInfoStore::HasPower(int power) const
{
    // The result needs both a nonzero request and every requested bit. Example: UserPower 20
    // (0x14) holds PTZ 0x04 and DEVICE_MANAGE 0x10, so HasPower(0x14) is true, but HasPower(0x06)
    // is false because 0x02 is not held.
    return power != 0 && (UserPower & power) == power;
}

int CUserInfoStore::AddDevice(const USER_DEVICE &device)
{
    // Only the IP text is compared, not the port, so a second entry for the same IP on another
    // port is refused.
    const std::string ip = FixedFieldBytes(device.DeviceIP);
    for (const USER_DEVICE &d : m_listDevices) {
        if (FixedFieldBytes(d.DeviceIP) == ip)
            return XmlResult::NotFound;
    }
    m_listDevices.push_back(device);
    return XmlResult::Ok;
}

int CUserInfoStore::UpdateDevice(const USER_DEVICE &device)
{
    const std::string ip = FixedFieldBytes(device.DeviceIP);
    for (USER_DEVICE &d : m_listDevices) {
        // The whole entry is replaced, including name, port, type and ID, and only the first match
        // changes.
        if (FixedFieldBytes(d.DeviceIP) == ip) {
            d = device;
            return XmlResult::Ok;
        }
    }
    return XmlResult::NotFound;
}

void CUserInfoStore::RemoveDeviceByAddress(const char *address)
{
    if (!address)
        return;
    for (auto it = m_listDevices.begin(); it != m_listDevices.end(); ++it) {
        if (FixedFieldBytes(it->DeviceIP) + ':' + std::to_string(it->DevicePort) == address) {
            EraseDevice(it);
            return;
        }
    }
}

void CUserInfoStore::RemoveDeviceById(int nDeviceId)
{
    for (auto it = m_listDevices.begin(); it != m_listDevices.end(); ++it) {
        if (it->ID == nDeviceId) {
            EraseDevice(it);
            return;
        }
    }
}

void CUserInfoStore::EraseDevice(DeviceList::iterator it)
{
    // Erasing a std::list node invalidates only that node's iterator, so the cursor is reset only
    // when it stands on it. Moving it to the end makes the next GetNextDevice return NotFound.
    if (it == m_itDevice)
        m_itDevice = m_listDevices.end();
    m_listDevices.erase(it);
}

int CUserInfoStore::GetFirstDevice(USER_DEVICE &device)
{
    m_itDevice = m_listDevices.begin();
    if (m_itDevice == m_listDevices.end())
        return XmlResult::NotFound;
    device = *m_itDevice;
    return XmlResult::Ok;
}

int CUserInfoStore::GetNextDevice(USER_DEVICE &device)
{
    // When the cursor is already at the end (no walk started, walk finished, or its entry
    // removed), the walk stays finished rather than stepping past the end.
    if (m_itDevice == m_listDevices.end())
        return XmlResult::NotFound;
    ++m_itDevice;
    if (m_itDevice == m_listDevices.end())
        return XmlResult::NotFound;
    device = *m_itDevice;
    return XmlResult::Ok;
}

int CUserInfoStore::Assign(const CUserInfoStore *other)
{
    if (!other)
        return XmlResult::NotFound;
    // Self-assignment returns before the cursor reset below.
    if (other == this)
        return XmlResult::Ok;
    UserID = other->UserID;
    UserType = other->UserType;
    UserPower = other->UserPower;
    std::memcpy(UserName, other->UserName, sizeof UserName);
    std::memcpy(UserPassword, other->UserPassword, sizeof UserPassword);
    std::memcpy(PicturePath, other->PicturePath, sizeof PicturePath);
    std::memcpy(UserPhone, other->UserPhone, sizeof UserPhone);
    m_listDevices = other->m_listDevices;
    // The other store's cursor is not copied, because an iterator into its list does not belong to
    // this one.
    m_itDevice = m_listDevices.end();
    // The guard goes with the data, so the copy refuses to save over the same files as the
    // original.
    m_guard = other->m_guard;
    return XmlResult::Ok;
}

std::unique_ptr<CUserInfoStore> CUserInfoStore::Clone() const
{
    // The clone is built through the copy constructor, so it gets a fresh cursor and the same
    // guard.
    return std::make_unique<CUserInfoStore>(*this);
}
