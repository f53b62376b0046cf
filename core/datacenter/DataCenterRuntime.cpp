// Per-device and per-channel run-time state of the data center: talk formats,
// channel names, connection states, live-stream states, manual-record flags,
// PTZ presets, tours and run states, LAN search results, decoder screen
// divisions, preview records and vendors. See DataCenter.h for the locks.

#include "core/datacenter/DataCenter.h"
#include "core/datacenter/MapEntry.h"

#include "core/util/FixedText.h"

#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string.h>

namespace {

int Clamp(int value, int low, int high)
{
    // Example: Clamp(40, 0, 32) gives 32 and Clamp(-3, 0, 32) gives 0.
    return std::max(low, std::min(value, high));
}

// Two search results are the same device when their address texts are equal
// over at most their 32 characters.
bool SameAddress(const SEARCH_DEVICE_INFO &a, const SEARCH_DEVICE_INFO &b)
{
    return std::strncmp(a.szAddress, b.szAddress, sizeof a.szAddress) == 0;
}

// A search result's address equals a text of the client.
bool AddressIs(const SEARCH_DEVICE_INFO &r, const char *address, std::size_t capacity)
{
    const std::size_t len = strnlen(address, capacity);
    return len <= sizeof r.szAddress && strnlen(r.szAddress, sizeof r.szAddress) == len
           && std::memcmp(r.szAddress, address, len) == 0;
}

// Parses a dotted IPv4 text into four bytes; false when it is not one.
bool ParseIpv4(const char *text, std::size_t capacity, std::uint8_t out[4])
{
    // The text is read only up to `capacity` characters before it is split on dots. Example:
    // "1.2.3" gives three parts and fails.
    const QStringList parts = QString::fromLatin1(text, static_cast<int>(strnlen(text, capacity))).split('.');
    if (parts.size() != 4)
        return false;
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok);
        if (!ok || v < 0 || v > 255 || parts[i].isEmpty())
            return false;
        bytes[i] = static_cast<std::uint8_t>(v);
    }
    // `out` is written only after all four parts pass, so a failed parse leaves it unchanged.
    std::memcpy(out, bytes, 4);
    return true;
}

// Copies a manual-record entry of a walk: 0, or -1 when the walk has ended.
int CopyRecording(const std::map<std::string, bool> &flags,
                  std::map<std::string, bool>::const_iterator it, bool *flag, std::string *key)
{
    // Both outputs are optional; a null pointer is skipped.
    if (it == flags.end())
        return -1;
    if (flag)
        *flag = it->second;
    if (key)
        *key = it->first;
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Talk audio formats

int CDataCenter::GetTalkAudioFormatList(int device, TALK_AUDIO_FORMAT_LIST *out)
{
    QMutexLocker lock(&m_talkFormatLock);
    return CopyMapEntry(m_talkFormats, device, out);
}

int CDataCenter::SetTalkAudioFormatList(int device, const TALK_AUDIO_FORMAT_LIST *list)
{
    if (!list)
        return -1;
    // The caller's list is copied and clamped outside the lock. The lock then covers only the map
    // write.
    TALK_AUDIO_FORMAT_LIST copy = *list;
    // Clamping the stored count keeps later readers inside stFormats. For example, an nCount of 99
    // is stored as TALK_AUDIO_FORMAT_MAX.
    copy.nCount = Clamp(copy.nCount, 0, TALK_AUDIO_FORMAT_MAX);
    QMutexLocker lock(&m_talkFormatLock);
    m_talkFormats[device] = copy;
    return 0;
}

int CDataCenter::GetTalkAudioFormat(int device, int encoding, TALK_AUDIO_FORMAT *out)
{
    QMutexLocker lock(&m_talkFormatLock);
    const auto it = m_talkFormats.find(device);
    if (it == m_talkFormats.end())
        return -1;
    const TALK_AUDIO_FORMAT_LIST &list = it->second;
    // The count is clamped again on read, so the loop below never indexes past stFormats.
    const int count = Clamp(list.nCount, 0, TALK_AUDIO_FORMAT_MAX);
    // A cached list with no entries answers -1, the same as a device with no list.
    if (count == 0)
        return -1;
    int found = 0; // the first entry when none has the encoding
    for (int i = 0; i < count; ++i) {
        // Example: if the encodings are {7, 3}, asking for 3 gives index 1, and asking for 9 falls
        // back to index 0.
        if (list.stFormats[i].nEncodeType == encoding) {
            found = i;
            break;
        }
    }
    if (out)
        *out = list.stFormats[found];
    return 0;
}

// ---------------------------------------------------------------------------
// Channel names

int CDataCenter::GetChannelNames(int device, ZR_CHANNELNAME_CFG *out)
{
    QMutexLocker lock(&m_channelNameLock);
    return CopyMapEntry(m_channelNames, device, out);
}

int CDataCenter::SetChannelNames(int device, const ZR_CHANNELNAME_CFG *names)
{
    if (!names)
        return -1;
    ZR_CHANNELNAME_CFG copy = *names;
    // The last byte of every name is forced to zero, so later readers of a name stop inside its
    // field.
    for (ZR_CHANNELNAME_ENTRY &entry : copy.stChannel)
        entry.szName[sizeof entry.szName - 1] = '\0';
    QMutexLocker lock(&m_channelNameLock);
    m_channelNames[device] = copy;
    return 0;
}

QString CDataCenter::GetChannelName(int device, int index)
{
    // The index is checked before the lock is taken. Out-of-range indexes give an empty string,
    // the same as an uncached device.
    if (index < 0 || index >= CHANNEL_NAME_MAX_CHANNELS)
        return QString();
    QMutexLocker lock(&m_channelNameLock);
    const auto it = m_channelNames.find(device);
    if (it == m_channelNames.end())
        return QString();
    return FixedTextToString(it->second.stChannel[index].szName);
}

// ---------------------------------------------------------------------------
// Device states and decoder screen divisions

int CDataCenter::GetDeviceState(int device)
{
    QMutexLocker lock(&m_deviceStateLock);
    const auto it = m_deviceStates.find(device);
    // A device with no entry reads as not logged in, so EraseDeviceState acts as a log-out.
    return it == m_deviceStates.end() ? DEVICE_STATE_NOT_LOGGED_IN : it->second;
}

void CDataCenter::SetDeviceState(int device, int state)
{
    QMutexLocker lock(&m_deviceStateLock);
    m_deviceStates[device] = state;
}

void CDataCenter::EraseDeviceState(int device)
{
    QMutexLocker lock(&m_deviceStateLock);
    m_deviceStates.erase(device);
}

int CDataCenter::GetDeviceFlagByState(int device)
{
    // Takes the state lock and the division lock one after the other, never both at once. A device
    // that is not logged in always gives 0.
    if (GetDeviceState(device) != DEVICE_STATE_LOGGED_IN)
        return 0;
    return GetDecoderScreenDivision(device);
}

void CDataCenter::SetDecoderScreenDivision(int device, int division)
{
    QMutexLocker lock(&m_screenDivisionLock);
    m_screenDivisions[device] = division;
}

int CDataCenter::GetDecoderScreenDivision(int device)
{
    QMutexLocker lock(&m_screenDivisionLock);
    const auto it = m_screenDivisions.find(device);
    // A device with no division set reads as 0.
    return it == m_screenDivisions.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------
// Live-stream states

bool CDataCenter::GetChannelPlayState(const std::string &key, CHANNEL_PLAY_STATE *out)
{
    QMutexLocker lock(&m_liveStateLock);
    // True only when CopyMapEntry reports 0 for the key.
    return CopyMapEntry(m_liveStates, key, out) == 0;
}

void CDataCenter::SetChannelPlayState(const std::string &key, CHANNEL_PLAY_STATE state)
{
    QMutexLocker lock(&m_liveStateLock);
    m_liveStates[key] = state;
}

void CDataCenter::SetDevicePlayStates(int device, int a, int b, int c, int d)
{
    QMutexLocker lock(&m_liveStateLock);
    // Only channels that already have an entry are overwritten, with all four fields; no entries
    // are added. Keys are matched by ChannelKeyBelongsTo, so device 1 does not touch "12:0".
    for (auto &entry : m_liveStates) {
        if (ChannelKeyBelongsTo(entry.first, device))
            entry.second = CHANNEL_PLAY_STATE{a, b, c, d};
    }
}

// ---------------------------------------------------------------------------
// Manual-record flags

bool CDataCenter::IsChannelRecording(const std::string &key)
{
    QMutexLocker lock(&m_recordFlagLock);
    const auto it = m_recordFlags.find(key);
    // A channel with no entry reads as not recording.
    return it != m_recordFlags.end() && it->second;
}

int CDataCenter::SetChannelRecording(const std::string &key, bool recording)
{
    {
        QMutexLocker lock(&m_recordFlagLock);
        m_recordFlags[key] = recording;
    }
    // The signal is emitted after the inner scope releases the lock, so slots can read the flags.
    // It fires even when the flag did not change.
    emit m_recordingSignals.sig_recordingChanged();
    return 0;
}

int CDataCenter::GetFirstRecording(bool *flag, std::string *key)
{
    QMutexLocker lock(&m_recordFlagLock);
    // m_recordCursor keeps the walk's position between calls, so GetFirstRecording must start a
    // walk before GetNextRecording continues it. Both return -1 once the walk has ended.
    return CopyRecording(m_recordFlags, m_recordCursor.First(m_recordFlags), flag, key);
}

int CDataCenter::GetNextRecording(bool *flag, std::string *key)
{
    QMutexLocker lock(&m_recordFlagLock);
    return CopyRecording(m_recordFlags, m_recordCursor.Next(m_recordFlags), flag, key);
}

// ---------------------------------------------------------------------------
// PTZ presets

void CDataCenter::SetPresets(const std::string &key, const PTZ_PRESET_BLOCK &block)
{
    const int count = Clamp(block.nCount, 0, PTZ_PRESET_MAX);
    // Presets are merged one at a time, each under its own lock; cached presets missing from the
    // block stay. Example: cache {1, 2} with block {2, 5} gives {1, 2 replaced, 5}.
    for (int i = 0; i < count; ++i)
        UpdatePreset(key, &block.stPresets[i]);
    // With no presets, an empty entry is still made, so HasPresets reports the key as cached.
    if (count == 0) {
        QMutexLocker lock(&m_presetLock);
        m_presets[key]; // cached, and empty
    }
}

void CDataCenter::UpdatePreset(const std::string &key, const PTZ_PRESET_INFO *preset)
{
    if (!preset)
        return;
    QMutexLocker lock(&m_presetLock);
    // operator[] creates the key's list when it is missing. A preset with a known number replaces
    // the cached one; any other preset is appended.
    std::vector<PTZ_PRESET_INFO> &list = m_presets[key];
    for (PTZ_PRESET_INFO &cached : list) {
        if (cached.byPresetNo == preset->byPresetNo) {
            cached = *preset;
            return;
        }
    }
    // Preset numbers are bytes, so a channel caches at most PTZ_PRESET_MAX.
    list.push_back(*preset);
}

void CDataCenter::RemovePreset(const std::string &key, const PTZ_PRESET_INFO *preset)
{
    if (!preset)
        return;
    QMutexLocker lock(&m_presetLock);
    const auto it = m_presets.find(key);
    if (it == m_presets.end())
        return;
    std::vector<PTZ_PRESET_INFO> &list = it->second;
    // Only the first preset with that number is erased. The key stays even when its list becomes
    // empty, so HasPresets still answers true.
    const auto found = std::find_if(list.begin(), list.end(), [&](const PTZ_PRESET_INFO &p) {
        return p.byPresetNo == preset->byPresetNo;
    });
    if (found != list.end())
        list.erase(found);
}

void CDataCenter::SetPresetFlags(const std::string &key, const PTZ_PRESET_INFO *preset)
{
    if (!preset)
        return;
    QMutexLocker lock(&m_presetLock);
    const auto it = m_presets.find(key);
    if (it == m_presets.end())
        return;
    for (PTZ_PRESET_INFO &cached : it->second) {
        if (cached.byPresetNo == preset->byPresetNo) {
            // Only byValue4 and byValue3 are copied; an uncached preset number changes nothing.
            cached.byValue4 = preset->byValue4;
            cached.byValue3 = preset->byValue3;
            return;
        }
    }
}

bool CDataCenter::FindPreset(const std::string &key, int number, PTZ_PRESET_INFO *out)
{
    QMutexLocker lock(&m_presetLock);
    const auto it = m_presets.find(key);
    if (it == m_presets.end())
        return false;
    for (const PTZ_PRESET_INFO &cached : it->second) {
        // `number` is an int compared with a byte, so numbers outside 0 to 255 never match.
        if (cached.byPresetNo == number) {
            if (out)
                *out = cached;
            return true;
        }
    }
    return false;
}

bool CDataCenter::GetPresets(const std::string &key, PTZ_PRESET_BLOCK *out)
{
    QMutexLocker lock(&m_presetLock);
    const auto it = m_presets.find(key);
    if (it == m_presets.end())
        return false;
    // With a null `out`, this only reports whether the key is cached.
    if (!out)
        return true;
    // At most PTZ_PRESET_MAX presets are copied, from the front of the list.
    const int count = Clamp(static_cast<int>(it->second.size()), 0, PTZ_PRESET_MAX);
    out->nCount = count;
    std::copy(it->second.begin(), it->second.begin() + count, out->stPresets);
    return true;
}

bool CDataCenter::HasPresets(const std::string &key)
{
    QMutexLocker lock(&m_presetLock);
    // Tests whether the key is present, not whether it has presets; an empty list still counts.
    return m_presets.count(key) != 0;
}

void CDataCenter::ClearAllPresets()
{
    QMutexLocker lock(&m_presetLock);
    m_presets.clear();
}

// ---------------------------------------------------------------------------
// PTZ tours

void CDataCenter::AppendTourPointLocked(const std::string &key, int tour, const PTZ_PRESET_INFO &point)
{
    // The caller must hold m_tourLock. operator[] creates the key's and the tour's entries. A
    // point past PTZ_TOUR_POINT_MAX is dropped without notice.
    std::vector<PTZ_PRESET_INFO> &points = m_tours[key][tour];
    if (static_cast<int>(points.size()) < PTZ_TOUR_POINT_MAX)
        points.push_back(point);
}

void CDataCenter::ClearToursLocked(const std::string &key)
{
    // Also needs m_tourLock held by the caller.
    m_tours.erase(key);
}

void CDataCenter::SetAllTours(const std::string &key, const PTZ_TOUR_BLOCK *block)
{
    if (!block)
        return;
    QMutexLocker lock(&m_tourLock);
    // The key's tours are replaced as a whole. If the block lists one tour number twice, both sets
    // of points go into one tour, up to PTZ_TOUR_POINT_MAX.
    ClearToursLocked(key);
    m_tours[key]; // the device answered: the key's tours are cached
    const int tours = Clamp(block->nCount, 0, PTZ_TOUR_MAX);
    for (int i = 0; i < tours; ++i) {
        const PTZ_TOUR_INFO &tour = block->stTours[i];
        const int points = Clamp(tour.byPointCount, 0, PTZ_TOUR_POINT_MAX);
        for (int j = 0; j < points; ++j)
            AppendTourPointLocked(key, tour.byTourNo, tour.stPoints[j]);
    }
}

void CDataCenter::AppendTourPoint(const std::string &key, const TOUR_POINT_RECORD *point)
{
    if (!point)
        return;
    // The record is copied before the lock is taken, so the caller's record is read outside the
    // lock.
    const TOUR_POINT_RECORD copy = *point;
    QMutexLocker lock(&m_tourLock);
    AppendTourPointLocked(key, copy.wTour, copy.point);
}

void CDataCenter::DeleteTourPoint(const std::string &key, const TOUR_POINT_RECORD *point, int index)
{
    // Points are removed by preset number (index -1); other indexes change nothing.
    if (!point || index != -1)
        return;
    const TOUR_POINT_RECORD copy = *point;
    QMutexLocker lock(&m_tourLock);
    const auto it = m_tours.find(key);
    if (it == m_tours.end())
        return;
    // Only the named tour is searched, and only its first point with that preset number is erased.
    const auto tour = it->second.find(copy.wTour);
    if (tour == it->second.end())
        return;
    std::vector<PTZ_PRESET_INFO> &points = tour->second;
    const auto found = std::find_if(points.begin(), points.end(), [&](const PTZ_PRESET_INFO &p) {
        return p.byPresetNo == copy.point.byPresetNo;
    });
    if (found != points.end())
        points.erase(found);
}

void CDataCenter::RemoveTourPoint(const std::string &key, const PTZ_PRESET_INFO *preset)
{
    if (!preset)
        return;
    const std::uint8_t number = preset->byPresetNo;
    QMutexLocker lock(&m_tourLock);
    const auto it = m_tours.find(key);
    if (it == m_tours.end())
        return;
    for (auto &tour : it->second) {
        std::vector<PTZ_PRESET_INFO> &points = tour.second;
        // Every point with that preset number is removed from every tour of the key. Tours left
        // empty keep their entries.
        points.erase(std::remove_if(points.begin(), points.end(),
                                    [&](const PTZ_PRESET_INFO &p) { return p.byPresetNo == number; }),
                     points.end());
    }
}

void CDataCenter::RemoveTour(const std::string &key, int tour)
{
    QMutexLocker lock(&m_tourLock);
    const auto it = m_tours.find(key);
    // Removes one tour; the key stays, so HasTours is unaffected.
    if (it != m_tours.end())
        it->second.erase(tour);
}

void CDataCenter::ClearTours(const std::string &key)
{
    QMutexLocker lock(&m_tourLock);
    ClearToursLocked(key);
}

void CDataCenter::GetTour(const std::string &key, int tour, PTZ_TOUR_INFO *out)
{
    // When `out` is null, or the key or tour is missing, nothing is written. Otherwise up to
    // PTZ_TOUR_POINT_MAX points are copied to the start of stPoints.
    if (!out)
        return;
    QMutexLocker lock(&m_tourLock);
    const auto it = m_tours.find(key);
    if (it == m_tours.end())
        return;
    const auto found = it->second.find(tour);
    if (found == it->second.end())
        return;
    const std::vector<PTZ_PRESET_INFO> &points = found->second;
    const int count = Clamp(static_cast<int>(points.size()), 0, PTZ_TOUR_POINT_MAX);
    std::copy(points.begin(), points.begin() + count, out->stPoints);
    out->byPointCount = static_cast<std::uint8_t>(Clamp(out->byPointCount + count, 0, PTZ_TOUR_POINT_MAX));
}

int CDataCenter::GetTourPoints(const std::string &key, int tour, std::vector<PTZ_PRESET_INFO> *out)
{
    QMutexLocker lock(&m_tourLock);
    const auto it = m_tours.find(key);
    if (it == m_tours.end())
        return 0;
    const auto found = it->second.find(tour);
    if (found == it->second.end())
        return 0;
    if (out)
        *out = found->second;
    // Returns the point count. A missing key or tour also gives 0, the same as an empty tour.
    return static_cast<int>(found->second.size());
}

bool CDataCenter::HasTours(const std::string &key)
{
    QMutexLocker lock(&m_tourLock);
    // Tests whether the key is present, so a key cached by SetAllTours with no tours still answers
    // true.
    return m_tours.count(key) != 0;
}

void CDataCenter::ClearAllTours()
{
    QMutexLocker lock(&m_tourLock);
    m_tours.clear();
}

// ---------------------------------------------------------------------------
// PTZ run states

int CDataCenter::GetPtzRunState(const std::string &key, PTZ_RUN_STATE *out)
{
    QMutexLocker lock(&m_runStateLock);
    return CopyMapEntry(m_runStates, key, out);
}

int CDataCenter::SetPtzRunState(const std::string &key, PTZ_RUN_STATE state)
{
    QMutexLocker lock(&m_runStateLock);
    m_runStates[key] = state;
    return 0;
}

// ---------------------------------------------------------------------------
// LAN search results

void CDataCenter::ClearSearchResults()
{
    QMutexLocker lock(&m_searchLock);
    // The vendor lists are emptied but their keys stay in the map.
    for (auto &entry : m_searchResults)
        entry.second.clear();
    m_searchCursor.EndAll();
}

void CDataCenter::AddSearchResult(SEARCH_DEVICE_INFO result)
{
    QMutexLocker lock(&m_searchLock);
    const int vendor = result.nVendor;
    auto sameIn = [&](std::vector<SEARCH_DEVICE_INFO> &list) {
        return std::find_if(list.begin(), list.end(),
                            [&](const SEARCH_DEVICE_INFO &r) { return SameAddress(r, result); });
    };

    // Vendor 1 results are deduplicated against every vendor's list. A new one is appended to list
    // 1, and a known address is not updated.
    if (vendor == 1) {
        for (auto &entry : m_searchResults) {
            if (sameIn(entry.second) != entry.second.end())
                return;
        }
        m_searchResults[1].push_back(result);
        return;
    }
    // A vendor 3 result whose address is already in list 11 is dropped.
    if (vendor == 3) {
        const auto other = m_searchResults.find(11);
        if (other != m_searchResults.end() && sameIn(other->second) != other->second.end())
            return;
    }
    std::vector<SEARCH_DEVICE_INFO> &list = m_searchResults[vendor];
    const auto same = sameIn(list);
    // A new address is appended to its vendor's list. A known one is replaced by the new result,
    // except in list 0, where the first result stays. Other vendors can therefore list the same
    // address in several lists.
    if (same == list.end())
        list.push_back(result);
    else if (vendor != 0)
        *same = result;
}

int CDataCenter::GetFirstSearchResult(SEARCH_DEVICE_INFO *out, int vendor)
{
    QMutexLocker lock(&m_searchLock);
    const auto it = m_searchResults.find(vendor);
    if (it == m_searchResults.end() || it->second.empty()) {
        m_searchCursor.End();
        return -1;
    }
    if (out)
        *out = it->second.front();
    // The cursor stores the vendor and the index of the next result, and the front result has just
    // been handed out, so that index is 1.
    m_searchCursor.Set(SearchPosition{vendor, 1});
    return 0;
}

int CDataCenter::GetNextSearchResult(SEARCH_DEVICE_INFO *out, int vendor)
{
    QMutexLocker lock(&m_searchLock);
    SearchPosition position;
    // A walk continues only for the vendor it started with.
    if (!m_searchCursor.Get(&position) || position.vendor != vendor)
        return -1;
    const auto it = m_searchResults.find(vendor);
    // Example: with three results, First gives [0], Next gives [1] and then [2]. At the next call
    // position.next is 3, so the walk ends with -1.
    if (it == m_searchResults.end() || position.next >= it->second.size()) {
        m_searchCursor.End();
        return -1;
    }
    if (out)
        *out = it->second[position.next];
    ++position.next;
    m_searchCursor.Set(position);
    return 0;
}

int CDataCenter::SearchResultToDevice(DEVICE_INFO *device)
{
    if (!device)
        return -1;
    QMutexLocker lock(&m_searchLock);
    for (const auto &entry : m_searchResults) {
        for (const SEARCH_DEVICE_INFO &r : entry.second) {
            // The first result whose address equals the device's is used. All fields listed below
            // are overwritten, and the vendor goes into nDevFac.
            if (!AddressIs(r, device->szAddress, sizeof device->szAddress))
                continue;
            CopyFixedField(device->szAddress, r.szAddress);
            CopyFixedField(device->szDevName, r.szDevName);
            CopyFixedField(device->szMac, r.szMac);
            CopyFixedField(device->szUserName, r.szUserName);
            CopyFixedField(device->szPassword, r.szPassword);
            device->nPort = r.nPort;
            device->nDevFac = r.nVendor;
            // The search numbers device types from 1 (1 DVR ... 5 HVR).
            device->nDevType = r.nDevType >= 1 ? r.nDevType - 1 : DEVICE_TYPE_DVR;
            return 0;
        }
    }
    return -1;
}

int CDataCenter::FindSearchResult(SEARCH_DEVICE_INFO *inout)
{
    if (!inout)
        return -1;
    QMutexLocker lock(&m_searchLock);
    for (const auto &entry : m_searchResults) {
        for (const SEARCH_DEVICE_INFO &r : entry.second) {
            // Matching is by address alone, and the whole caller record is replaced by the cached
            // one.
            if (SameAddress(r, *inout)) {
                *inout = r;
                return 0;
            }
        }
    }
    return -1;
}

int CDataCenter::UpdateSearchResultNet(const char *address, ZR_NET_CONFIGURE settings)
{
    if (!address)
        return -1;
    QMutexLocker lock(&m_searchLock);
    int result = -1;
    for (auto &entry : m_searchResults) {
        for (SEARCH_DEVICE_INFO &r : entry.second) {
            // A capacity one byte larger than the field lets AddressIs see an over-long client
            // text as longer than the field, so it is rejected instead of cut to a match. Every
            // matching result, in every vendor's list, is updated.
            if (!AddressIs(r, address, sizeof r.szAddress + 1))
                continue;
            CopyFixedField(r.szAddress, settings.szIP);
            r.nPort = settings.nTcpPort;
            r.stNet.nTcpPort = settings.nTcpPort;
            // The IP bytes change only when szIP parses; otherwise byIP keeps its old value while
            // the address text and port are still updated.
            ParseIpv4(settings.szIP, sizeof settings.szIP, r.stNet.byIP);
            result = 0;
        }
    }
    return result;
}

int CDataCenter::UpdateSearchResultIp(const char *address, const ZR_CONFIG_NET_COMMON *block)
{
    if (!address || !block)
        return -1;
    const ZR_CONFIG_NET_COMMON copy = *block;
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", copy.byIP[0], copy.byIP[1], copy.byIP[2], copy.byIP[3]);
    QMutexLocker lock(&m_searchLock);
    int result = -1;
    for (auto &entry : m_searchResults) {
        for (SEARCH_DEVICE_INFO &r : entry.second) {
            if (!AddressIs(r, address, sizeof r.szAddress + 1))
                continue;
            CopyFixedText(r.szAddress, sizeof r.szAddress, dotted, strnlen(dotted, sizeof dotted));
            // The whole net block is replaced, while the address text is rewritten from the
            // block's IP bytes.
            r.stNet = copy;
            result = 0;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Preview records

void CDataCenter::SetPreviewWindow(int a, int b, PREVIEW_WINDOW_RECORD record)
{
    // The last byte of the text is forced to zero before the record is stored, so readers stop
    // inside the field.
    record.decodeText[sizeof record.decodeText - 1] = '\0';
    QMutexLocker lock(&m_previewLock);
    // The record is keyed by MakeChannelKey(a, b), the same key GetPreviewWindow builds.
    m_previews[MakeChannelKey(a, b)] = record;
}

int CDataCenter::GetPreviewWindow(int a, int b, PREVIEW_WINDOW_RECORD *out)
{
    QMutexLocker lock(&m_previewLock);
    return CopyMapEntry(m_previews, MakeChannelKey(a, b), out);
}

// ---------------------------------------------------------------------------
// Vendors

void CDataCenter::AddSdkVendor(int vendor, SDK_VENDOR_INFO info)
{
    // The display name's last byte is forced to zero before storing.
    info.szInfo[sizeof info.szInfo - 1] = '\0';
    QMutexLocker lock(&m_vendorLock);
    m_vendors[vendor] = info;
}

int CDataCenter::GetSdkVendor(int vendor, SDK_VENDOR_INFO *out)
{
    QMutexLocker lock(&m_vendorLock);
    return CopyMapEntry(m_vendors, vendor, out);
}

int CDataCenter::GetFirstSdkVendor(SDK_VENDOR_INFO *out)
{
    QMutexLocker lock(&m_vendorLock);
    // m_vendorCursor keeps the position between GetFirstSdkVendor and GetNextSdkVendor, under the
    // vendor lock.
    return CopyMapValue(m_vendors, m_vendorCursor.First(m_vendors), out);
}

int CDataCenter::GetNextSdkVendor(SDK_VENDOR_INFO *out)
{
    QMutexLocker lock(&m_vendorLock);
    return CopyMapValue(m_vendors, m_vendorCursor.Next(m_vendors), out);
}

// ---------------------------------------------------------------------------
// Dropping a removed device's state

void CDataCenter::ClearDeviceCache(int device)
{
    // The device's state, talk formats, channel names and live states are dropped, each under its
    // own lock in turn. Presets, tours, run states, previews and record flags are not touched
    // here.
    EraseDeviceState(device);
    {
        QMutexLocker lock(&m_talkFormatLock);
        m_talkFormats.erase(device);
    }
    {
        QMutexLocker lock(&m_channelNameLock);
        m_channelNames.erase(device);
    }
    QMutexLocker lock(&m_liveStateLock);
    // Erasing through the returned iterator keeps the loop valid while entries are removed.
    for (auto it = m_liveStates.begin(); it != m_liveStates.end();) {
        if (ChannelKeyBelongsTo(it->first, device))
            it = m_liveStates.erase(it);
        else
            ++it;
    }
}
