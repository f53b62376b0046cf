#pragma once
// Alarm-linkage rules: what the client does when an alarm arrives from a
// camera channel or an alarm input. Rules are grouped by alarm source
// (device, channel, channel type) and inside a source by alarm type; each
// rule lists its linked channels (policies). Kept in alarmlink.xml, which the
// backup process reads too, so element and attribute names, their order and
// number forms are fixed.
//
// Threads and locks: these classes hold no lock. The data center guards its
// configuration with its alarm-link mutex, held for every access (look-up and
// clone by the alarm thread, copies and saves by the linkage page, the load
// after log-in). Objects handed out by a configuration belong to it and are
// valid only while that lock is held; keep a Clone beyond it. Private copies
// owned by a page are used on the GUI thread only.

#include "core/xmlstores/PlanXmlHelpers.h"
#include "core/xmlstores/XmlFile.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// One linked channel of a rule; a plain record copied by value. A policy is
// identified inside its rule by DevID and Channel.
struct ALARM_LINK_POLICY
{
    int DevID;            // device of the linked channel
    short Channel;        // linked channel, 0-based
    short Prepoint;       // preset to call on it
    short window;         // alarm-video pane that shows it
    int stayTime;         // seconds the video stays in its pane
    int Decoder;          // decoder device that shows it on the TV wall
    short DecoderChanner; // output channel of that decoder

    ALARM_LINK_POLICY() { Clear(); }
    void Clear()
    {
        DevID = 0;
        Channel = 0;
        Prepoint = 0;
        window = 0;
        stayTime = 0;
        Decoder = 0;
        DecoderChanner = 0;
    }
};

// The rule of one alarm type of one source.
class CAlarmTypeLinkage
{
public:
    explicit CAlarmTypeLinkage(short alarmType);
    virtual ~CAlarmTypeLinkage() = default;

    short GetAlarmType() const { return m_alarmType; }

    bool HasPolicy(int deviceId, int channel) const;
    // Copies the first policy of that channel: 0, or -1 (out untouched).
    int FindPolicy(int deviceId, int channel, ALARM_LINK_POLICY *out) const;
    // True when a policy of another (device, channel) pair uses the pane.
    bool FindOtherPolicyOnWindow(int deviceId, int channel, int window) const;
    // True when a policy of another (device, channel) pair uses that decoder
    // output.
    bool FindOtherPolicyOnDecoder(int deviceId, int channel, int decoder, int decoderChannel) const;

    int AddPolicy(const ALARM_LINK_POLICY &policy);
    // Overwrites the first policy of that channel with all seven fields of
    // `policy` (its DevID and Channel may differ): 0, or -1 when absent.
    int UpdatePolicy(int deviceId, int channel, const ALARM_LINK_POLICY &policy);
    int RemovePolicy(int deviceId, int channel);
    void ClearPolicies();

    // Policy walk: FirstPolicy restarts; NextPolicy advances. 0 with the
    // policy copied out, -1 at the end.
    int FirstPolicy(ALARM_LINK_POLICY *out);
    int NextPolicy(ALARM_LINK_POLICY *out);

    bool IsEmpty() const { return m_policies.empty(); }

    // Takes the other's alarm type, option and time fields and policies.
    int CopyFrom(const CAlarmTypeLinkage *other);
    std::unique_ptr<CAlarmTypeLinkage> Clone() const;

    // Options, edited directly by the linkage page.
    short Emap = 0;        // show the alarm on the e-map
    short Capture = 0;     // capture a picture
    short Sound = 0;       // play the alarm sound
    short AlarmRecord = 0; // keep the recording around the alarm
    short TimeBefore = 10; // recording time before the alarm
    short TimeAfter = 60;  // recording time after the alarm

private:
    static constexpr std::size_t kEnd = static_cast<std::size_t>(-1);
    std::size_t IndexOfPolicy(int deviceId, int channel) const;

    short m_alarmType;
    std::vector<ALARM_LINK_POLICY> m_policies;
    std::size_t m_cursor = kEnd;
};

// One alarm source with its rules by alarm type.
class CAlarmLinkSource
{
public:
    CAlarmLinkSource(int deviceId, short channel, short channelType);
    virtual ~CAlarmLinkSource() = default;
    CAlarmLinkSource(const CAlarmLinkSource &) = delete;
    CAlarmLinkSource &operator=(const CAlarmLinkSource &) = delete;

    int GetDeviceId() const { return m_deviceId; }
    short GetChannel() const { return m_channel; }
    short GetChannelType() const { return m_channelType; }
    // Sets the three key fields; the rules stay.
    void SetKey(int deviceId, short channel, short channelType);

    bool HasTypeLinkage(short alarmType) const;
    CAlarmTypeLinkage *FindTypeLinkage(short alarmType) const;
    // A rule with the defaults, stored in place of (and freeing) any rule
    // held for the type.
    CAlarmTypeLinkage *AddTypeLinkage(short alarmType);
    int RemoveTypeLinkage(short alarmType);
    void ClearTypeLinkages();

    // The rules by alarm type, ascending.
    const std::map<short, std::unique_ptr<CAlarmTypeLinkage>> &TypeLinkages() const { return m_rules; }

    // Takes the other's device id and channel (its own channel type stays)
    // and deep copies of the other's rules.
    int CopyFrom(const CAlarmLinkSource *other);
    std::unique_ptr<CAlarmLinkSource> Clone() const;

private:
    int m_deviceId;
    short m_channel;
    short m_channelType;
    std::map<short, std::unique_ptr<CAlarmTypeLinkage>> m_rules;  // the source owns its rules
};

// The alarm-linkage rules of the logged-in user, by source key.
class CAlarmLinkConfig
{
public:
    CAlarmLinkConfig() = default;
    virtual ~CAlarmLinkConfig() = default;
    CAlarmLinkConfig(const CAlarmLinkConfig &) = delete;
    CAlarmLinkConfig &operator=(const CAlarmLinkConfig &) = delete;

    // The key of a source: "<device id unsigned>:<channel>:<channel type>".
    static std::string SourceKey(int deviceId, short channel, short channelType);

    // -101 for a null or empty path, -102 when the file cannot be loaded
    // (nothing changes), else the sources are replaced by the file's: 0,
    // -201 without the root element, -401 for a missing required attribute
    // (what was read before stays). A file that is present but fails to
    // load is not replaced by SaveToFile until a later load of that same
    // file succeeds; loading another file does not lift the refusal.
    int LoadFromFile(const char *path);
    // -101 for a null or empty path; -102 when the file cannot be written
    // or is a file whose last load failed (it is left as it is); else 0.
    int SaveToFile(const char *path);

    // Replaces every source by deep copies of the other's: 0, -1 for null.
    int CopyFrom(const CAlarmLinkConfig *other);
    std::unique_ptr<CAlarmLinkConfig> Clone() const;

    // Source walk in key order (byte-wise): FirstSource returns the first
    // and moves on; NextSource returns the one at the cursor and moves on;
    // null at the end.
    CAlarmLinkSource *FirstSource();
    CAlarmLinkSource *NextSource();

    bool HasSource(int deviceId, short channel, short channelType) const;
    CAlarmLinkSource *FindSource(int deviceId, short channel, short channelType) const;
    // A source without rules, stored in place of (and freeing) any source
    // held under its key.
    CAlarmLinkSource *AddSource(int deviceId, short channel, short channelType);
    // Stores the given source under its own key, in place of (and freeing)
    // any other source held there; returns it (null for null).
    CAlarmLinkSource *PutSource(std::unique_ptr<CAlarmLinkSource> source);
    // A held source whose key fields were changed (SetKey) moves to its new
    // key, in place of (and freeing) any other source held there; nothing
    // for a source this configuration does not hold.
    void RefileSource(CAlarmLinkSource *held);
    int RemoveSource(int deviceId, short channel, short channelType);
    void ClearSources();

private:
    int ParseXml(const TiXmlElement *root);
    void BuildXml(TiXmlDocument &doc);

    std::map<std::string, std::unique_ptr<CAlarmLinkSource>> m_sources;  // the configuration owns its sources
    // The cursor is the key of the next source to return, so removing
    // sources never leaves it dangling.
    std::string m_cursorKey;
    bool m_cursorAtEnd = true;
    DamagedFileGuard m_guard; // existing files that failed to load, each path on its own
};
