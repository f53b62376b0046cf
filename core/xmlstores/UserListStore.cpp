/*
 * Keeps the user list as a std::map keyed by id, together with a counter for the next id, and
 * converts it to and from a TinyXML document. LoadFile empties the map inside the guard's reader
 * and ParseDocument refills it. SaveFile writes the counter and then every user in ascending id
 * order. AddUser takes each new id from both the counter and the largest listed id. Every path
 * that can erase the entry under the read cursor m_itCursor first moves it off that entry, to the
 * next entry or to the map's end.
 */
#include "core/xmlstores/UserListStore.h"

#include "core/util/FixedText.h"
#include "core/xmlstores/XmlFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string.h>

namespace {
const char kRoot[] = "Userinfo";
const char kGlobalId[] = "GlobalID";
const char kId[] = "ID";
const char kUser[] = "User";
const char kUserId[] = "UserID";
const char kUserName[] = "UserName";

} // namespace

// Assigns a value-initialised entry, so the name is all zeros and the id is 0.
void USER_LIST_ENTRY::Clear()
{
    *this = USER_LIST_ENTRY();
}

CUserListStore::CUserListStore()
    : m_itCursor(m_mapUsers.end())
{
}

CUserListStore::CUserListStore(const CUserListStore &other)
    : m_itCursor(m_mapUsers.end())
{
    Assign(other);
}

CUserListStore &CUserListStore::operator=(const CUserListStore &other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

int CUserListStore::LoadFile(const char *path)
{
    return m_guard.LoadAndRead(path, [this](const TiXmlDocument &doc) {
        // Clear leaves m_nNextUserId alone, so a file without a GlobalID element keeps the counter
        // from before the load.
        Clear();
        return ParseDocument(doc);
    });
}

int CUserListStore::ParseDocument(const TiXmlDocument &doc)
{
    const TiXmlElement *root = doc.FirstChildElement(kRoot);
    if (!root)
        return XmlResult::NoRoot;
    // GlobalID is optional, but when it is present its ID attribute is required.
    if (const TiXmlElement *global = root->FirstChildElement(kGlobalId)) {
        int next = 0;
        if (!ReadIntAttribute(global, kId, &next))
            return XmlResult::MissingNumber;
        m_nNextUserId = next;
    }
    // Only ids collapse here; two users with the same name are both kept.
    for (const TiXmlElement *e = root->FirstChildElement(kUser); e; e = e->NextSiblingElement(kUser)) {
        USER_LIST_ENTRY entry;
        if (!ReadIntAttribute(e, kUserId, &entry.UserID))
            return XmlResult::MissingNumber;
        const char *name = e->Attribute(kUserName);
        if (!name)
            return XmlResult::MissingText;
        CopyFixedText(entry.UserName, name);
        m_mapUsers[entry.UserID] = entry; // a second entry with the same id replaces the first
    }
    return XmlResult::Ok;
}

int CUserListStore::SaveFile(const char *path) const
{
    if (!path || !*path)
        return XmlResult::NoPath;
    TiXmlDocument doc;
    AddXmlDeclaration(doc);
    auto *root = new TiXmlElement(kRoot);
    doc.LinkEndChild(root);
    auto *global = new TiXmlElement(kGlobalId);
    global->SetAttribute(kId, m_nNextUserId);
    root->LinkEndChild(global);
    // The map iterates in ascending id, so users are written sorted whatever their order in the
    // loaded file.
    for (const auto &item : m_mapUsers) {
        auto *e = new TiXmlElement(kUser);
        e->SetAttribute(kUserId, item.second.UserID);
        e->SetAttribute(kUserName, FixedFieldBytes(item.second.UserName));
        root->LinkEndChild(e);
    }
    return m_guard.Save(doc, QString::fromUtf8(path));
}

bool CUserListStore::Contains(const char *name) const
{
    if (!name)
        return false;
    const QString wanted = QString::fromUtf8(name).toLower();
    for (const auto &item : m_mapUsers) {
        // Case is folded through QString, so "Admin" and "admin" count as the same name.
        if (FixedTextToString(item.second.UserName).toLower() == wanted)
            return true;
    }
    return false;
}

int CUserListStore::AddUser(USER_LIST_ENTRY &entry)
{
    if (Contains(entry.UserName))
        return XmlResult::NotFound;
    // A counter read from the file may stand below an id already listed; the
    // new user must not replace that user.
    long long id = m_nNextUserId;
    // The id is computed in long long so that the largest id plus 1 cannot overflow. Example:
    // counter 3 and largest id 5 give id 6 and counter 7; counter 9 and largest id 5 give id 9.
    if (!m_mapUsers.empty())
        id = std::max<long long>(id, static_cast<long long>(m_mapUsers.rbegin()->first) + 1);
    // Refuses an id below 1 and the id INT_MAX itself, so the counter update id + 1 stays within
    // int.
    if (id < 1 || id >= INT_MAX)
        return XmlResult::NotFound;
    entry.UserID = static_cast<int>(id);
    m_mapUsers[entry.UserID] = entry;
    m_nNextUserId = entry.UserID + 1;
    // Returns the id itself, which is at least 1, so a success is never the -1 refusal.
    return entry.UserID;
}

int CUserListStore::RemoveUser(int nUserId)
{
    const auto it = m_mapUsers.find(nUserId);
    if (it == m_mapUsers.end())
        return XmlResult::NotFound;
    // A std::map erase invalidates only the erased iterator, so the cursor is reset only when it
    // stands on that entry.
    if (it == m_itCursor)
        m_itCursor = m_mapUsers.end();
    m_mapUsers.erase(it);
    return XmlResult::Ok;
}

int CUserListStore::RemoveUserByName(const char *name)
{
    if (!name)
        return XmlResult::NotFound;
    for (auto it = m_mapUsers.begin(); it != m_mapUsers.end(); ++it) {
        // Names are compared exactly byte for byte, unlike in Contains, so "Admin" does not remove
        // "admin".
        if (FixedFieldBytes(it->second.UserName) == name) {
            if (it == m_itCursor)
                m_itCursor = m_mapUsers.end();
            m_mapUsers.erase(it);
            return XmlResult::Ok;
        }
    }
    return XmlResult::NotFound;
}

int CUserListStore::GetUser(int nUserId, USER_LIST_ENTRY &entry) const
{
    const auto it = m_mapUsers.find(nUserId);
    if (it == m_mapUsers.end())
        return XmlResult::NotFound;
    entry = it->second;
    return XmlResult::Ok;
}

int CUserListStore::GetFirstUser(USER_LIST_ENTRY &entry)
{
    m_itCursor = m_mapUsers.begin();
    if (m_itCursor == m_mapUsers.end())
        return XmlResult::NotFound;
    entry = m_itCursor->second;
    return XmlResult::Ok;
}

int CUserListStore::GetNextUser(USER_LIST_ENTRY &entry, bool bErase)
{
    if (m_itCursor == m_mapUsers.end())
        return XmlResult::NotFound;
    // The cursor moves before the erase, so it never refers to the erased node. Example: with ids
    // 1, 2 and 3, GetFirstUser gives 1, then GetNextUser(e, true) erases 1 and gives 2.
    const auto left = m_itCursor++;
    if (bErase)
        m_mapUsers.erase(left);
    // Leaving the last entry returns NotFound, after erasing that entry when bErase is set.
    if (m_itCursor == m_mapUsers.end())
        return XmlResult::NotFound;
    entry = m_itCursor->second;
    return XmlResult::Ok;
}

void CUserListStore::Assign(const CUserListStore &other)
{
    if (this == &other)
        return;
    m_nNextUserId = other.m_nNextUserId;
    m_mapUsers = other.m_mapUsers;
    m_itCursor = m_mapUsers.end();
    // The guard is copied, so the copy refuses the same damaged files.
    m_guard = other.m_guard;
}

std::unique_ptr<CUserListStore> CUserListStore::Clone() const
{
    return std::make_unique<CUserListStore>(*this);
}

void CUserListStore::Clear()
{
    m_mapUsers.clear();
    // Clear leaves the id counter and the guard as they were.
    m_itCursor = m_mapUsers.end();
}
