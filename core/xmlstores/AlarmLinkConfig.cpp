/*
 * Holds the alarm-link settings as a three-level tree. A config maps a key text per device,
 * channel and channel type to a source. Each source maps an alarm type to one rule. Each rule
 * holds its options and an ordered list of link policies identified by device and channel.
 * LoadFromFile clears the tree and rebuilds it from the AlarmLink XML; SaveToFile writes it back
 * through m_guard in fixed element order. Rules and the config each keep their own walk cursor,
 * and the copy and clone methods duplicate every level.
 */
#include "core/xmlstores/AlarmLinkConfig.h"

#include "core/xmlstores/XmlFile.h"

#include <cstdint>

namespace {

// Rule elements of an AlarmDevice, in the order they are written and read.
struct RuleElement
{
    const char *name;
    short alarmType;
};
// Fixes each element name and the alarm type its rule is stored under; for example, VideoLost is
// type 3. Reading and writing both follow this order, so saved rules always appear in it, whatever
// order they were added in.
const RuleElement kRuleElements[] = {
    {"MotionDetecet", 1},
    {"VideoLost", 3},
    {"AlarmSensor", 0},
    {"VideoShelter", 2},
};

// Keeps the low 16 bits as a signed value: 65535 becomes -1 and 70000 becomes 4464.
short ToShort(int v)
{
    // Stored in the field's width, as the file's readers do.
    return static_cast<short>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

// When PlanXml::RequiredIntAttribute fails, this returns false and leaves out unchanged. Otherwise
// it stores the value cut to 16 bits.
bool ReadShort(const TiXmlElement *e, const char *name, short *out)
{
    int v = 0;
    if (!PlanXml::RequiredIntAttribute(e, name, &v))
        return false;
    *out = ToShort(v);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// CAlarmTypeLinkage

CAlarmTypeLinkage::CAlarmTypeLinkage(short alarmType)
    : m_alarmType(alarmType)
{
}

// A linear search where the first match wins. kEnd stands for no match.
std::size_t CAlarmTypeLinkage::IndexOfPolicy(int deviceId, int channel) const
{
    for (std::size_t i = 0; i < m_policies.size(); ++i) {
        if (m_policies[i].DevID == deviceId && m_policies[i].Channel == channel)
            return i;
    }
    return kEnd;
}

bool CAlarmTypeLinkage::HasPolicy(int deviceId, int channel) const
{
    return IndexOfPolicy(deviceId, channel) != kEnd;
}

// The policy is copied only on a match; out may be null when only the return value is wanted.
int CAlarmTypeLinkage::FindPolicy(int deviceId, int channel, ALARM_LINK_POLICY *out) const
{
    const std::size_t i = IndexOfPolicy(deviceId, channel);
    if (i == kEnd)
        return -1;
    if (out)
        *out = m_policies[i];
    return 0;
}

// A window counts as taken only by a policy with a different device or channel. The given pair's
// own policy is ignored, so moving a policy onto its own window reports no conflict.
bool CAlarmTypeLinkage::FindOtherPolicyOnWindow(int deviceId, int channel, int window) const
{
    for (const ALARM_LINK_POLICY &p : m_policies) {
        if (p.window == window && (p.DevID != deviceId || p.Channel != channel))
            return true;
    }
    return false;
}

// Same rule as the window check: the decoder and decoder channel pair is taken only by a policy of
// another device or channel.
bool CAlarmTypeLinkage::FindOtherPolicyOnDecoder(int deviceId, int channel, int decoder,
                                                 int decoderChannel) const
{
    for (const ALARM_LINK_POLICY &p : m_policies) {
        if (p.Decoder == decoder && p.DecoderChanner == decoderChannel
            && (p.DevID != deviceId || p.Channel != channel))
            return true;
    }
    return false;
}

// Appends even when a policy for the same device and channel exists. The lookups above stop at the
// first one, so a later duplicate is reached only by the walk.
int CAlarmTypeLinkage::AddPolicy(const ALARM_LINK_POLICY &policy)
{
    m_policies.push_back(policy);
    return 0;
}

// Replaces the whole policy, DevID and Channel included, so an update can also move it to another
// pair.
int CAlarmTypeLinkage::UpdatePolicy(int deviceId, int channel, const ALARM_LINK_POLICY &policy)
{
    const std::size_t i = IndexOfPolicy(deviceId, channel);
    if (i == kEnd)
        return -1;
    m_policies[i] = policy;
    return 0;
}

int CAlarmTypeLinkage::RemovePolicy(int deviceId, int channel)
{
    const std::size_t i = IndexOfPolicy(deviceId, channel);
    if (i == kEnd)
        return -1;
    m_policies.erase(m_policies.begin() + static_cast<std::ptrdiff_t>(i));
    // The cursor is the index of the last policy handed out. Removing an entry before it shifts
    // the cursor down so the walk continues where it was: with the cursor at 2, removing index 0
    // moves it to 1, and the next call returns what was at index 3. A cursor left past the end
    // ends the walk.
    if (m_cursor != kEnd) {
        if (i < m_cursor)
            --m_cursor;
        if (m_cursor >= m_policies.size())
            m_cursor = kEnd;
    }
    return 0;
}

void CAlarmTypeLinkage::ClearPolicies()
{
    m_policies.clear();
    // The walk ends as well, so NextPolicy returns -1 until FirstPolicy is called again.
    m_cursor = kEnd;
}

// FirstPolicy and NextPolicy share m_cursor on the rule itself, so each rule supports one walk at
// a time, and a new FirstPolicy restarts it.
int CAlarmTypeLinkage::FirstPolicy(ALARM_LINK_POLICY *out)
{
    if (m_policies.empty()) {
        m_cursor = kEnd;
        return -1;
    }
    m_cursor = 0;
    if (out)
        *out = m_policies[0];
    return 0;
}

int CAlarmTypeLinkage::NextPolicy(ALARM_LINK_POLICY *out)
{
    if (m_cursor == kEnd)
        return -1;
    ++m_cursor;
    if (m_cursor >= m_policies.size()) {
        // Past the last policy the cursor becomes kEnd, so later calls return -1 without reading.
        m_cursor = kEnd;
        return -1;
    }
    if (out)
        *out = m_policies[m_cursor];
    return 0;
}

int CAlarmTypeLinkage::CopyFrom(const CAlarmTypeLinkage *other)
{
    if (!other)
        return -1;
    if (other == this)
        return 0;
    m_alarmType = other->m_alarmType;
    Emap = other->Emap;
    Capture = other->Capture;
    Sound = other->Sound;
    AlarmRecord = other->AlarmRecord;
    TimeBefore = other->TimeBefore;
    TimeAfter = other->TimeAfter;
    m_policies = other->m_policies;
    // The other object's walk position is not copied; any walk on this rule ends.
    m_cursor = kEnd;
    return 0;
}

std::unique_ptr<CAlarmTypeLinkage> CAlarmTypeLinkage::Clone() const
{
    auto copy = std::make_unique<CAlarmTypeLinkage>(m_alarmType);
    copy->CopyFrom(this);
    return copy;
}

// ---------------------------------------------------------------------------
// CAlarmLinkSource

CAlarmLinkSource::CAlarmLinkSource(int deviceId, short channel, short channelType)
    : m_deviceId(deviceId)
    , m_channel(channel)
    , m_channelType(channelType)
{
}

// Changes only the key fields. A source already held by a CAlarmLinkConfig stays filed under its
// old key text until RefileSource is called.
void CAlarmLinkSource::SetKey(int deviceId, short channel, short channelType)
{
    m_deviceId = deviceId;
    m_channel = channel;
    m_channelType = channelType;
}

bool CAlarmLinkSource::HasTypeLinkage(short alarmType) const
{
    return m_rules.count(alarmType) != 0;
}

// Returns a pointer without ownership; the source keeps the rule.
CAlarmTypeLinkage *CAlarmLinkSource::FindTypeLinkage(short alarmType) const
{
    const auto it = m_rules.find(alarmType);
    return it == m_rules.end() ? nullptr : it->second.get();
}

CAlarmTypeLinkage *CAlarmLinkSource::AddTypeLinkage(short alarmType)
{
    // Any rule already stored for the type is destroyed and replaced by an empty one, so pointers
    // obtained to the old rule must not be used afterwards.
    std::unique_ptr<CAlarmTypeLinkage> &slot = m_rules[alarmType];
    slot = std::make_unique<CAlarmTypeLinkage>(alarmType);
    return slot.get();
}

int CAlarmLinkSource::RemoveTypeLinkage(short alarmType)
{
    // 0 when a rule was removed and freed, -1 when the type had none.
    return m_rules.erase(alarmType) != 0 ? 0 : -1;
}

void CAlarmLinkSource::ClearTypeLinkages()
{
    m_rules.clear();
}

int CAlarmLinkSource::CopyFrom(const CAlarmLinkSource *other)
{
    if (!other)
        return -1;
    if (other == this)
        return 0;
    // This source's rules are freed, and each of the other's rules is cloned, so the two sources
    // share no rule objects.
    ClearTypeLinkages();
    m_deviceId = other->m_deviceId;
    m_channel = other->m_channel;
    for (const auto &entry : other->m_rules)
        m_rules[entry.first] = entry.second->Clone();
    return 0;
}

std::unique_ptr<CAlarmLinkSource> CAlarmLinkSource::Clone() const
{
    auto copy = std::make_unique<CAlarmLinkSource>(m_deviceId, m_channel, m_channelType);
    copy->CopyFrom(this);
    return copy;
}

// ---------------------------------------------------------------------------
// CAlarmLinkConfig

std::string CAlarmLinkConfig::SourceKey(int deviceId, short channel, short channelType)
{
    // The device ID is written unsigned. For example, device 5, channel 2, type 0 gives "5:2:0".
    // The map orders keys as text, so "10:0:0" comes before "5:0:0" both in walks and in the saved
    // file.
    return std::to_string(static_cast<uint32_t>(deviceId)) + ':' + std::to_string(channel) + ':'
        + std::to_string(channelType);
}

CAlarmLinkSource *CAlarmLinkConfig::FirstSource()
{
    if (m_sources.empty()) {
        m_cursorAtEnd = true;
        return nullptr;
    }
    m_cursorAtEnd = false;
    // The cursor is set to the first key, and NextSource returns that source and moves on.
    m_cursorKey = m_sources.begin()->first;
    return NextSource();
}

CAlarmLinkSource *CAlarmLinkConfig::NextSource()
{
    if (m_cursorAtEnd)
        return nullptr;
    // The source at the cursor, or the next one when it was removed.
    auto it = m_sources.lower_bound(m_cursorKey);
    if (it == m_sources.end()) {
        m_cursorAtEnd = true;
        return nullptr;
    }
    CAlarmLinkSource *source = it->second.get();
    ++it;
    // Handing out the last source ends the walk at once, so the next call returns null without a
    // lookup.
    if (it == m_sources.end())
        m_cursorAtEnd = true;
    else
        m_cursorKey = it->first;
    return source;
}

bool CAlarmLinkConfig::HasSource(int deviceId, short channel, short channelType) const
{
    // Lookups build the same key text as PutSource, so a source changed by SetKey but not refiled
    // is found only under its old values.
    return m_sources.count(SourceKey(deviceId, channel, channelType)) != 0;
}

CAlarmLinkSource *CAlarmLinkConfig::FindSource(int deviceId, short channel, short channelType) const
{
    const auto it = m_sources.find(SourceKey(deviceId, channel, channelType));
    return it == m_sources.end() ? nullptr : it->second.get();
}

CAlarmLinkSource *CAlarmLinkConfig::AddSource(int deviceId, short channel, short channelType)
{
    return PutSource(std::make_unique<CAlarmLinkSource>(deviceId, channel, channelType));
}

CAlarmLinkSource *CAlarmLinkConfig::PutSource(std::unique_ptr<CAlarmLinkSource> source)
{
    if (!source)
        return nullptr;
    // The source is filed under the key from its own fields, replacing and freeing any source
    // already there. A null source is ignored.
    std::unique_ptr<CAlarmLinkSource> &slot =
        m_sources[SourceKey(source->GetDeviceId(), source->GetChannel(), source->GetChannelType())];
    slot = std::move(source);
    return slot.get();
}

void CAlarmLinkConfig::RefileSource(CAlarmLinkSource *held)
{
    if (!held)
        return;
    // Finds the source by address, takes it out of its old slot and files it under the key its
    // fields now give; a source already under that key is freed. A source not held here is left
    // alone.
    for (auto it = m_sources.begin(); it != m_sources.end(); ++it) {
        if (it->second.get() == held) {
            std::unique_ptr<CAlarmLinkSource> source = std::move(it->second);
            m_sources.erase(it);
            PutSource(std::move(source));
            return;
        }
    }
}

int CAlarmLinkConfig::RemoveSource(int deviceId, short channel, short channelType)
{
    // 0 when a source and its rules were freed, -1 when no source has that key.
    return m_sources.erase(SourceKey(deviceId, channel, channelType)) != 0 ? 0 : -1;
}

void CAlarmLinkConfig::ClearSources()
{
    m_sources.clear();
    // Every source and its rules are freed, and the walk ends.
    m_cursorAtEnd = true;
}

int CAlarmLinkConfig::CopyFrom(const CAlarmLinkConfig *other)
{
    if (!other)
        return -1;
    if (other == this)
        return 0;
    ClearSources();
    // Each source is cloned under the other's key text, so the two configs share no objects.
    for (const auto &entry : other->m_sources)
        m_sources[entry.first] = entry.second->Clone();
    return 0;
}

std::unique_ptr<CAlarmLinkConfig> CAlarmLinkConfig::Clone() const
{
    auto copy = std::make_unique<CAlarmLinkConfig>();
    copy->CopyFrom(this);
    return copy;
}

int CAlarmLinkConfig::LoadFromFile(const char *path)
{
    // A null or empty path returns NoPath.
    if (!path || !*path)
        return XmlResult::NoPath;
    const QString filePath = PlanXml::PathFromUtf8(path);
    TiXmlDocument doc;
    // When the file cannot be read, nothing is cleared and the previous settings stay.
    if (m_guard.Load(filePath, doc) != XmlResult::Ok)
        return XmlResult::FileFailed;
    // Once the file is read, the settings are cleared before parsing. A parse that fails midway
    // keeps the sources, rules and options read up to that point.
    ClearSources();
    const TiXmlElement *root = doc.FirstChildElement("AlarmLink");
    // A document without an AlarmLink root leaves the settings empty and returns NoRoot.
    const int result = root ? ParseXml(root) : int(XmlResult::NoRoot);
    m_guard.NoteLoad(filePath, result == XmlResult::Ok);
    return result;
}

int CAlarmLinkConfig::ParseXml(const TiXmlElement *root)
{
    for (const TiXmlElement *dev = root->FirstChildElement("AlarmDevice"); dev;
         dev = dev->NextSiblingElement("AlarmDevice")) {
        int deviceId = 0;
        short channel = 0;
        short channelType = 0;
        // DevID is read as a full int, while Channel and ChannelType are cut to 16 bits. Any
        // missing number aborts the whole load with MissingNumber.
        if (!PlanXml::RequiredIntAttribute(dev, "DevID", &deviceId)
            || !ReadShort(dev, "Channel", &channel) || !ReadShort(dev, "ChannelType", &channelType))
            return XmlResult::MissingNumber;
        // AddSource replaces an earlier AlarmDevice with the same key, so among duplicate devices
        // in the file the last one wins.
        CAlarmLinkSource *source = AddSource(deviceId, channel, channelType);

        for (const RuleElement &kind : kRuleElements) {
            // Only the first element of each kind is read. A kind absent from the file leaves that
            // alarm type without a rule.
            const TiXmlElement *re = dev->FirstChildElement(kind.name);
            if (!re)
                continue;
            CAlarmTypeLinkage *rule = source->AddTypeLinkage(kind.alarmType);
            // Each option is stored as soon as it is read, so a rule cut
            // short keeps the options before the missing one.
            if (!ReadShort(re, "AlarmRecord", &rule->AlarmRecord)
                || !ReadShort(re, "TimeBefore", &rule->TimeBefore)
                || !ReadShort(re, "TimeAfter", &rule->TimeAfter)
                || !ReadShort(re, "Emap", &rule->Emap)
                || !ReadShort(re, "Capture", &rule->Capture)
                || !ReadShort(re, "Sound", &rule->Sound))
                return XmlResult::MissingNumber;
            for (const TiXmlElement *pe = re->FirstChildElement("Policy"); pe;
                 pe = pe->NextSiblingElement("Policy")) {
                // The policy is filled field by field, but it is added only once every attribute
                // has been read, so a policy cut short is never stored.
                ALARM_LINK_POLICY policy;
                if (!PlanXml::RequiredIntAttribute(pe, "DevID", &policy.DevID)
                    || !ReadShort(pe, "Channel", &policy.Channel)
                    || !ReadShort(pe, "window", &policy.window)
                    || !PlanXml::RequiredIntAttribute(pe, "stayTime", &policy.stayTime)
                    || !ReadShort(pe, "Prepoint", &policy.Prepoint)
                    || !PlanXml::RequiredIntAttribute(pe, "Decoder", &policy.Decoder)
                    || !ReadShort(pe, "DecoderChanner", &policy.DecoderChanner))
                    return XmlResult::MissingNumber;
                // Policies are appended in file order, and repeated device and channel pairs are
                // kept.
                rule->AddPolicy(policy);
            }
        }
    }
    return XmlResult::Ok;
}

void CAlarmLinkConfig::BuildXml(TiXmlDocument &doc)
{
    // Sources are written in key text order and rules in kRuleElements order, whatever order they
    // were read or added in.
    AddXmlDeclaration(doc);
    auto *root = new TiXmlElement("AlarmLink");
    doc.LinkEndChild(root);
    for (const auto &entry : m_sources) {
        const CAlarmLinkSource *source = entry.second.get();
        auto *dev = new TiXmlElement("AlarmDevice");
        PlanXml::SetUnsignedAttribute(dev, "DevID", source->GetDeviceId());
        PlanXml::SetSignedAttribute(dev, "Channel", source->GetChannel());
        PlanXml::SetSignedAttribute(dev, "ChannelType", source->GetChannelType());
        root->LinkEndChild(dev);

        for (const RuleElement &kind : kRuleElements) {
            CAlarmTypeLinkage *rule = source->FindTypeLinkage(kind.alarmType);
            if (!rule)
                continue;
            auto *re = new TiXmlElement(kind.name);
            PlanXml::SetSignedAttribute(re, "AlarmRecord", rule->AlarmRecord);
            PlanXml::SetSignedAttribute(re, "TimeBefore", rule->TimeBefore);
            PlanXml::SetSignedAttribute(re, "TimeAfter", rule->TimeAfter);
            PlanXml::SetSignedAttribute(re, "Emap", rule->Emap);
            PlanXml::SetSignedAttribute(re, "Capture", rule->Capture);
            PlanXml::SetSignedAttribute(re, "Sound", rule->Sound);
            dev->LinkEndChild(re);

            ALARM_LINK_POLICY policy;
            // This walk uses the rule's own cursor, so any other walk of the same rule in progress
            // is restarted by saving and then ended.
            for (int r = rule->FirstPolicy(&policy); r == 0; r = rule->NextPolicy(&policy)) {
                auto *pe = new TiXmlElement("Policy");
                PlanXml::SetUnsignedAttribute(pe, "DevID", policy.DevID);
                PlanXml::SetSignedAttribute(pe, "Channel", policy.Channel);
                PlanXml::SetSignedAttribute(pe, "window", policy.window);
                PlanXml::SetSignedAttribute(pe, "Prepoint", policy.Prepoint);
                PlanXml::SetSignedAttribute(pe, "stayTime", policy.stayTime);
                PlanXml::SetUnsignedAttribute(pe, "Decoder", policy.Decoder);
                PlanXml::SetSignedAttribute(pe, "DecoderChanner", policy.DecoderChanner);
                re->LinkEndChild(pe);
            }
        }
    }
}

int CAlarmLinkConfig::SaveToFile(const char *path)
{
    if (!path || !*path)
        return XmlResult::NoPath;
    const QString filePath = PlanXml::PathFromUtf8(path);
    TiXmlDocument doc;
    BuildXml(doc);
    // The document is built fully in memory first, and the result of m_guard.Save is returned as
    // it is.
    return m_guard.Save(doc, filePath);
}
