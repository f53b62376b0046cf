#pragma once
// The user list userlist.xml: every user of the client by id and name, and
// the counter of user ids.
//
//   <?xml version="1.0" encoding="UTF-8" ?>
//   <Userinfo>
//       <GlobalID ID="3" />
//       <User UserID="1" UserName="admin" />
//   </Userinfo>
//
// The store does not know the file's path: every load and save names it.
// Results: 0, -1 not found or refused, -101 null path, -102 the file could not
// be loaded or saved, -201 no Userinfo element, -401 a required number is
// missing, -402 a required text is missing.
//
// A file that exists but failed to load (broken, unreadable, or stopped at a
// missing element or attribute) is never saved over by this store: what was
// read before the failure is not the whole list. The refusal ends when the
// same file loads successfully.
//
// Threads and locks: no lock of its own; the owner serialises every call. The
// read cursor is shared by all users of a store: one walk at a time.

#include "core/xmlstores/XmlFile.h"

#include <QString>

#include <map>
#include <memory>

struct USER_LIST_ENTRY
{
    char UserName[256] = {};       // UTF-8, zero-terminated
    int UserID = 0;

    void Clear();
};

class CUserListStore
{
public:
    CUserListStore();
    CUserListStore(const CUserListStore &other);
    CUserListStore &operator=(const CUserListStore &other);

    int LoadFile(const char *path);
    int SaveFile(const char *path) const;

    // True when a user's name equals `name` ignoring case (both UTF-8).
    bool Contains(const char *name) const;
    // -1 when the name is taken; else stores the entry under the next user id,
    // writes that id into the entry and returns it.
    int AddUser(USER_LIST_ENTRY &entry);
    int RemoveUser(int nUserId);
    int RemoveUserByName(const char *name);
    int GetUser(int nUserId, USER_LIST_ENTRY &entry) const;

    // Walk in ascending id order. GetNextUser with bErase removes the entry the
    // cursor leaves. Removing the entry the cursor stands on by other means
    // ends the walk.
    int GetFirstUser(USER_LIST_ENTRY &entry);
    int GetNextUser(USER_LIST_ENTRY &entry, bool bErase);

    void Assign(const CUserListStore &other);
    std::unique_ptr<CUserListStore> Clone() const;
    void Clear();

private:
    using UserMap = std::map<int, USER_LIST_ENTRY>;

    int ParseDocument(const class TiXmlDocument &doc);

    UserMap m_mapUsers;                 // by ascending UserID
    UserMap::iterator m_itCursor;       // read cursor
    int m_nNextUserId = 1;
    DamagedFileGuard m_guard;           // existing files that failed to load
};
