/*
 * Loads and saves the backup plan. LoadFromFile empties the channel and disk lists, keeps the
 * path, and gets the root element through the guard. It then reads the plan settings and disks
 * from Maininfo and the channels from ChannelS. BuildXml writes the same elements back in the same
 * order, and SaveToFile passes it to the guard along with the kept path. The guard records whether
 * the last load succeeded, and that decides whether a save may replace the file.
 */
#include "core/xmlstores/XmlBackUpManager.h"

#include "core/util/FixedText.h"
#include "core/xmlstores/XmlFile.h"

#include <cstring>

CXmlBackupChannel::CXmlBackupChannel(int devId, int channelNo, const char *name, int channelType)
    : channeltype(channelType)
    , DevID(devId)
    , ChannelNo(channelNo)
{
    CopyFixedText(Name, name);
}

CXmlBackUpManager::CXmlBackUpManager()
{
    // An empty path makes SaveToFile return -101 until a load stores one; an empty name is written
    // out as an empty Name attribute.
    std::memset(m_path, 0, sizeof m_path);
    std::memset(m_name, 0, sizeof m_name);
}

CXmlBackupChannel *CXmlBackUpManager::AddChannel(int devId, int channelNo, const char *name,
                                                 int channelType)
{
    auto *channel = new CXmlBackupChannel(devId, channelNo, name, channelType);
    m_channels.Append(channel);
    return channel;
}

bool CXmlBackUpManager::HasChannel(int devId, int channelNo) const
{
    // Matches on device and number only, so name and type play no part in the check.
    return m_channels.FindFirst([&](const CXmlBackupChannel &c) {
        return c.DevID == devId && c.ChannelNo == channelNo;
    }) != nullptr;
}

CXmlBackupDisk *CXmlBackUpManager::AddDisk(int diskId)
{
    auto *disk = new CXmlBackupDisk(diskId);
    m_disks.Append(disk);
    return disk;
}

bool CXmlBackUpManager::HasDisk(int diskId) const
{
    return m_disks.FindFirst([&](const CXmlBackupDisk &d) { return d.Diskid == diskId; }) != nullptr;
}

bool CXmlBackUpManager::RemoveDisk(int diskId)
{
    // Only the first match goes; a disk number read twice from the file leaves its second entry in
    // place.
    return m_disks.RemoveFirst([&](const CXmlBackupDisk &d) { return d.Diskid == diskId; });
}

int CXmlBackUpManager::LoadFromFile(const char *path)
{
    // A path that does not fit the path field is refused rather than cut,
    // so a later save can never go to a different file.
    if (!path || !*path || std::strlen(path) >= sizeof m_path)
        return XmlResult::NoPath;
    // The lists are cleared before the file is read, so a load that fails with -102 or -201 leaves
    // both lists empty.
    ClearChannels();
    ClearDisks();
    // The path is kept even when the load then fails; the guard, not the path, stops a save over
    // that file.
    CopyFixedText(m_path, path);

    const QString filePath = PlanXml::PathFromUtf8(path);
    TiXmlDocument doc;
    const TiXmlElement *root = nullptr;
    const int loaded = m_guard.LoadRoot(filePath, doc, "BackupManager", &root);
    if (loaded != XmlResult::Ok)
        return loaded;

    if (const TiXmlElement *info = root->FirstChildElement("Maininfo")) {
        // A missing attribute gives 0, not the constructor default: a file without PacketTime sets
        // 15 to 0. Without Maininfo the values from before the load stay.
        m_packetTime = PlanXml::IntAttributeOr(info, "PacketTime", 0);
        // Any non-zero value is stored as 1, e.g. Cover="2" becomes 1.
        m_cover = PlanXml::IntAttributeOr(info, "Cover", 0) != 0 ? 1 : 0;
        m_reserveTime = PlanXml::IntAttributeOr(info, "Reservetime", 0);
        m_linkPacketTime = PlanXml::IntAttributeOr(info, "Linkpackettime", 0);
        if (const char *name = info->Attribute("Name"))
            CopyFixedText(m_name, name);
        for (const TiXmlElement *de = info->FirstChildElement("Disk"); de;
             de = de->NextSiblingElement("Disk"))
            AddDisk(PlanXml::IntAttributeOr(de, "Diskid", 0));
    }

    int result = XmlResult::Ok;
    if (const TiXmlElement *list = root->FirstChildElement("ChannelS")) {
        for (const TiXmlElement *ce = list->FirstChildElement("Channel"); ce;
             ce = ce->NextSiblingElement("Channel")) {
            const char *name = ce->Attribute("Name");
            if (!name) {
                // The first Channel without Name ends the read; channels before it stay, and the
                // -202 passed to NoteLoad blocks later saves.
                result = XmlResult::MissingChildAttr;
                break;
            }
            AddChannel(PlanXml::IntAttributeOr(ce, "DevID", 0),
                       PlanXml::IntAttributeOr(ce, "ChannelNo", 0), name,
                       PlanXml::IntAttributeOr(ce, "channeltype", 0));
        }
    }
    m_guard.NoteLoad(filePath, result == XmlResult::Ok);
    return result;
}

void CXmlBackUpManager::BuildXml(TiXmlDocument &doc) const
{
    AddXmlDeclaration(doc);
    auto *root = new TiXmlElement("BackupManager");
    doc.LinkEndChild(root);

    auto *info = new TiXmlElement("Maininfo");
    info->SetAttribute("Name", m_name);
    PlanXml::SetSignedAttribute(info, "PacketTime", m_packetTime);
    PlanXml::SetSignedAttribute(info, "Cover", m_cover);
    PlanXml::SetSignedAttribute(info, "Reservetime", m_reserveTime);
    PlanXml::SetSignedAttribute(info, "Linkpackettime", m_linkPacketTime);
    root->LinkEndChild(info);
    // Disks go inside Maininfo, where LoadFromFile looks for them.
    for (const CXmlBackupDisk *disk : m_disks.Items()) {
        auto *de = new TiXmlElement("Disk");
        PlanXml::SetSignedAttribute(de, "Diskid", disk->Diskid);
        info->LinkEndChild(de);
    }

    // ChannelS is left out when there are no channels; a load without it reads no channels, so the
    // round trip holds.
    if (!m_channels.IsEmpty()) {
        auto *list = new TiXmlElement("ChannelS");
        root->LinkEndChild(list);
        for (const CXmlBackupChannel *c : m_channels.Items()) {
            auto *ce = new TiXmlElement("Channel");
            PlanXml::SetSignedAttribute(ce, "DevID", c->DevID);
            PlanXml::SetSignedAttribute(ce, "ChannelNo", c->ChannelNo);
            ce->SetAttribute("Name", c->Name);
            PlanXml::SetSignedAttribute(ce, "channeltype", c->channeltype);
            list->LinkEndChild(ce);
        }
    }
}

int CXmlBackUpManager::SaveToFile()
{
    return m_guard.BuildAndSave(m_path, [this](TiXmlDocument &doc) { BuildXml(doc); });
}
