#pragma once
// The storage plan of backup.xml: which camera channels and alarm outputs the
// backup process records, how it packs and overwrites recordings, and on
// which disks. The backup process reads the same file, so element and
// attribute names, their order and number forms are fixed.
//
// Threads and locks: no lock. Loaded, edited and saved on the GUI thread.

#include "core/xmlstores/PlanXmlHelpers.h"
#include "core/xmlstores/XmlFile.h"

#include <cstddef>
#include <vector>

// One recorded source.
class CXmlBackupChannel
{
public:
    static constexpr std::size_t kNameSize = 36;

    // The name is cut at a character boundary when it does not fit.
    CXmlBackupChannel(int devId, int channelNo, const char *name, int channelType);
    virtual ~CXmlBackupChannel() = default;

    int channeltype; // 2 camera channel, 3 alarm output
    int DevID;
    int ChannelNo;   // channel or alarm-output number
    char Name[kNameSize];
};

// One disk of the plan.
class CXmlBackupDisk
{
public:
    explicit CXmlBackupDisk(int diskId)
        : Diskid(diskId)
    {
    }
    virtual ~CXmlBackupDisk() = default;

    int Diskid;
};

class CXmlBackUpManager
{
public:
    static constexpr std::size_t kPathSize = 256;
    static constexpr std::size_t kNameSize = 256;

    CXmlBackUpManager();
    virtual ~CXmlBackUpManager() = default;
    CXmlBackUpManager(const CXmlBackUpManager &) = delete;
    CXmlBackUpManager &operator=(const CXmlBackUpManager &) = delete;

    // Reads backup.xml and keeps its path. 0; -101 for a null path or one
    // that does not fit the path field (nothing changes); -102 when the file
    // is missing or not well-formed; -201 without the root element; -202 for
    // a Channel without Name (the channels before it stay). A file that is
    // present but fails to load is not replaced by SaveToFile until a later
    // load succeeds.
    int LoadFromFile(const char *path);
    // 0; -101 without a path; -102 when the file cannot be written or failed
    // to load.
    int SaveToFile();

    CXmlBackupChannel *AddChannel(int devId, int channelNo, const char *name, int channelType);
    bool HasChannel(int devId, int channelNo) const;
    void ClearChannels() { m_channels.Clear(); }
    CXmlBackupChannel *FirstChannel() { return m_channels.First(); }
    CXmlBackupChannel *NextChannel() { return m_channels.Next(); }

    CXmlBackupDisk *AddDisk(int diskId);
    bool HasDisk(int diskId) const;
    // Deletes the first disk with that number: true when one was deleted.
    bool RemoveDisk(int diskId);
    void ClearDisks() { m_disks.Clear(); }
    CXmlBackupDisk *FirstDisk() { return m_disks.First(); }
    CXmlBackupDisk *NextDisk() { return m_disks.Next(); }

    int GetPacketTime() const { return m_packetTime; }
    void SetPacketTime(int v) { m_packetTime = v; }
    bool GetCover() const { return m_cover != 0; }
    void SetCover(bool on) { m_cover = on ? 1 : 0; }
    int GetLinkPacketTime() const { return m_linkPacketTime; }
    void SetLinkPacketTime(int v) { m_linkPacketTime = v; }
    int GetReservetime() const { return m_reserveTime; }
    const char *GetName() const { return m_name; }

private:
    void BuildXml(TiXmlDocument &doc) const;

    PlanXml::OwnedCursorList<CXmlBackupChannel> m_channels;
    char m_path[kPathSize];
    int m_packetTime = 15;    // recording packing interval
    int m_cover = 0;          // 1: overwrite the oldest recordings when full
    int m_linkPacketTime = 1; // alarm recording time
    int m_reserveTime = 5;
    char m_name[kNameSize];
    PlanXml::OwnedCursorList<CXmlBackupDisk> m_disks;
    DamagedFileGuard m_guard{DamagedFileGuard::LastLoadOnly};
};
