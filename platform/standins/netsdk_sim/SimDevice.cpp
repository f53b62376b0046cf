/*
 * Builds simulated devices from an INI file whose sections are named "Device.<key>". ReadDevice
 * turns one section into a SimDevice, rejecting a non-loopback address at once. Most other bad
 * values are only collected in a flag, so the whole section is read before it is refused. The
 * device then gets defaults, clamped counts, parsed streams and talk formats, per-channel names,
 * presets and tours, and its LAN search block. SimDevicesFromIni filters sections by vendor and
 * skips refused ones with a message on stderr. SimLoadDevices wraps it with loading the file.
 */
#include "platform/standins/netsdk_sim/SimDevice.h"

#include "platform/standins/common/SimIni.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

int ParseType(const std::string& text, bool* ok)
{
    static const char* const names[] = { "DVR", "IPC", "IPCX", "NVR", "HVR" };
    // A name is matched case-insensitively first, so "ipcx" gives 2. Failing that, a number from 0
    // to 4 is accepted.
    for (int i = 0; i < 5; ++i) {
        if (SimEqualNoCase(text, names[i]))
            return i;
    }
    int v = -1;
    if (SimParseInt(text, &v) && v >= 0 && v <= 4)
        return v;
    *ok = false;
    return 0;
}

bool ParseStream(const std::string& text, SimStreamSetting* out)
{
    const std::vector<std::string> parts = SimSplit(text, ',');
    if (parts.empty())
        return false;
    const std::string& size = parts[0];
    const size_t x = size.find('x');
    const size_t at = size.find('@');
    // Expects "WxH@FPS" with the '@' after the 'x'. In "704x576@25,raw", x is at 3 and '@' at 7,
    // giving width 704, height 576 and 25 fps.
    if (x == std::string::npos || at == std::string::npos || at < x)
        return false;
    int w = 0, h = 0, fps = 0;
    if (!SimParseInt(size.substr(0, x), &w) || !SimParseInt(size.substr(x + 1, at - x - 1), &h)
        || !SimParseInt(size.substr(at + 1), &fps))
        return false;
    // Width and height must be even, within the test minimum and 1920 by 1088. The rate must be 1
    // to 60.
    if (w < int(SIM_MIN_TEST_WIDTH) || h < int(SIM_MIN_TEST_HEIGHT) || w > 1920 || h > 1088 || (w & 1) || (h & 1)
        || fps < 1 || fps > 60)
        return false;
    out->width = uint32_t(w);
    out->height = uint32_t(h);
    out->fps = fps;
    out->kind = SIM_KIND_VIDEO;
    // An optional second part picks raw I420 or video. Any other word refuses the stream.
    if (parts.size() > 1) {
        if (SimEqualNoCase(parts[1], "raw"))
            out->kind = SIM_KIND_RAW_I420;
        else if (!SimEqualNoCase(parts[1], "video"))
            return false;
    }
    return true;
}

bool ParseTalkFormats(const std::string& text, std::vector<TALK_AUDIO_FORMAT>* out)
{
    out->clear();
    for (const std::string& item : SimSplit(text, ',')) {
        const std::vector<std::string> f = SimSplit(item, ':');
        TALK_AUDIO_FORMAT format{};
        // Each item is "encode:bits:rate". "2:8:8000" gives encode type 2, 8-bit samples and 8000
        // Hz.
        if (f.size() != 3 || !SimParseInt(f[0], &format.nEncodeType) || !SimParseInt(f[1], &format.nBitsPerSample)
            || !SimParseInt(f[2], &format.nSampleRate) || format.nEncodeType < 0 || format.nEncodeType > 4
            || (format.nBitsPerSample != 8 && format.nBitsPerSample != 16) || format.nSampleRate < 1000
            || format.nSampleRate > 48000)
            return false;
        // Formats beyond TALK_AUDIO_FORMAT_MAX are still validated but dropped.
        if (out->size() < size_t(TALK_AUDIO_FORMAT_MAX))
            out->push_back(format);
    }
    return true;
}

int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

std::string DerivedMac(const std::string& key, int vendor)
{
    const uint32_t h = SimTagHash(key.c_str(), key.size());
    char text[32];
    // The first octet 02 sets the locally administered bit. The vendor fills the third octet and
    // the key's hash the last three, so each key and vendor pair gets a stable address.
    std::snprintf(text, sizeof(text), "02:00:%02X:%02X:%02X:%02X", unsigned(vendor & 0xFF), unsigned((h >> 16) & 0xFF),
                  unsigned((h >> 8) & 0xFF), unsigned(h & 0xFF));
    return text;
}

bool ReadDevice(const CSimIni& ini, const std::string& section, const std::string& key, SimDevice* d)
{
    bool ok = true;
    // A missing key yields the fallback. A present but unparsable one also yields the fallback and
    // marks the section bad.
    auto intKey = [&](const char* name, int fallback) {
        if (!ini.HasKey(section, name))
            return fallback;
        int v = 0;
        if (!SimParseInt(ini.Value(section, name), &v)) {
            ok = false;
            return fallback;
        }
        return v;
    };
    d->key = key;
    d->vendor = intKey("Vendor", 0);
    d->name = ini.Value(section, "Name", key);
    d->tag = ini.Value(section, "Tag", key);
    d->address = ini.Value(section, "Address");
    // A non-loopback address refuses the section at once, before any other value is checked.
    if (!SimIsLoopbackAddress(d->address))
        return false;
    d->port = intKey("Port", 37777);
    d->user = ini.Value(section, "User", "admin");
    d->password = ini.Value(section, "Password");
    d->serial = ini.Value(section, "Serial");
    d->cloudId = ini.Value(section, "CloudId");
    d->mac = ini.Value(section, "Mac", DerivedMac(key, d->vendor));
    d->type = ParseType(ini.Value(section, "Type", "DVR"), &ok);
    d->channels = Clamp(intKey("Channels", 1), 1, CHANNEL_NAME_MAX_CHANNELS);
    // For type 0 (DVR) and type 4 (HVR), every channel defaults to analog. Digital defaults to
    // whatever channels remain.
    const bool analogType = d->type == 0 || d->type == 4;
    d->analog = Clamp(intKey("AnalogChannels", analogType ? d->channels : 0), 0, d->channels);
    d->digital = Clamp(intKey("DigitalChannels", d->channels - d->analog), 0, d->channels);
    d->alarmIn = Clamp(intKey("AlarmIn", 0), 0, 32);
    d->alarmOut = Clamp(intKey("AlarmOut", 0), 0, 32);
    d->disks = Clamp(intKey("Disks", 1), 0, 32);
    d->talkChannels = Clamp(intKey("TalkChannels", 1), 0, 32);
    d->lanVisible = intKey("LanSearch", 1) != 0;
    d->lanPort = Clamp(intKey("LanPort", -1), -1, 65535);
    d->configLogin = uint8_t(intKey("ConfigLogin", 0) != 0);
    d->capFlag = uint8_t(Clamp(intKey("CapFlag", 0), 0, 255));
    d->maxLogins = Clamp(intKey("MaxLogins", 8), 1, 1000);
    d->maxStreams = Clamp(intKey("MaxStreams", 32), 1, 1000);
    d->decoderConfigs = Clamp(intKey("DecoderConfigs", 0), 0, 1000);
    d->audio = intKey("Audio", 0) != 0;
    d->streams[0] = SimStreamSetting{ 704, 576, 25, SIM_KIND_VIDEO };
    d->streams[1] = SimStreamSetting{ 352, 288, 25, SIM_KIND_VIDEO };
    if (ini.HasKey(section, "MainStream") && !ParseStream(ini.Value(section, "MainStream"), &d->streams[0]))
        ok = false;
    if (ini.HasKey(section, "SubStream") && !ParseStream(ini.Value(section, "SubStream"), &d->streams[1]))
        ok = false;
    if (!ParseTalkFormats(ini.Value(section, "TalkFormats", "2:8:8000,4:8:8000"), &d->talkFormats))
        ok = false;
    if (d->port <= 0 || d->port > 65535)
        ok = false;
    // Reading has gone on this far so that every bad value is passed over in one go; any one of
    // them refuses the section here.
    if (!ok)
        return false;

    const std::vector<std::string> names = SimSplit(ini.Value(section, "ChannelNames"), ',');
    // All CHANNEL_NAME_MAX_CHANNELS slots are filled, not just the device's channels. Unnamed
    // slots get "Channel1", "Channel2", and so on.
    for (int ch = 0; ch < CHANNEL_NAME_MAX_CHANNELS; ++ch) {
        d->names.stChannel[ch].nChannel = ch;
        const std::string name = size_t(ch) < names.size() ? names[size_t(ch)] : "Channel" + std::to_string(ch + 1);
        SimCopyText(d->names.stChannel[ch].szName, sizeof(d->names.stChannel[ch].szName), name);
    }

    d->chans.resize(size_t(d->channels));
    const int sourceType = intKey("SourceType", 0);
    const int sourceProtocol = intKey("SourceProtocol", 0);
    const int decodeEnable = intKey("DecodeEnable", 0);
    for (int ch = 0; ch < d->channels; ++ch) {
        SimChannelState& c = d->chans[size_t(ch)];
        c.source.nChannel = ch;
        c.source.nSourceType = sourceType;
        c.source.nProtocol = sourceProtocol;
        c.decode.byDecodeEnable = uint8_t(decodeEnable != 0);
        // Every channel receives the same Presets and Tours lists. Presets are read first so that
        // tour points can copy their names.
        for (const std::string& item : SimSplit(ini.Value(section, "Presets"), ';')) {
            const size_t colon = item.find(':');
            int number = 0;
            if (!SimParseInt(item.substr(0, colon), &number) || number < 1 || number > 255)
                continue;
            PTZ_PRESET_INFO p{};
            p.byChannel = uint8_t(ch);
            p.byPresetNo = uint8_t(number);
            SimCopyText(p.szName, sizeof(p.szName), colon == std::string::npos ? std::string() : SimTrim(item.substr(colon + 1)));
            // Once the preset table is full, new numbers are dropped, but an existing number can
            // still be redefined.
            if (c.presets.size() < size_t(PTZ_PRESET_MAX) || c.presets.count(number))
                c.presets[number] = p;
        }
        for (const std::string& item : SimSplit(ini.Value(section, "Tours"), ';')) {
            const size_t colon = item.find(':');
            int tour = 0;
            if (colon == std::string::npos || !SimParseInt(item.substr(0, colon), &tour) || tour < 0 || tour > 255)
                continue;
            // Only a new tour is refused when the table is full. A repeated tour number appends
            // further points to the same tour.
            if (!c.tours.count(tour) && c.tours.size() >= size_t(PTZ_TOUR_MAX))
                continue;
            std::vector<PTZ_PRESET_INFO>& points = c.tours[tour];
            for (const std::string& preset : SimSplit(item.substr(colon + 1), '/')) {
                int number = 0;
                if (!SimParseInt(preset, &number) || number < 1 || number > 255
                    || points.size() >= size_t(PTZ_TOUR_POINT_MAX))
                    continue;
                PTZ_PRESET_INFO p{};
                p.byChannel = uint8_t(ch);
                p.byPresetNo = uint8_t(number);
                auto known = c.presets.find(number);
                if (known != c.presets.end())
                    std::memcpy(p.szName, known->second.szName, sizeof(p.szName));
                points.push_back(p);
            }
        }
    }
    d->screen.nMode = 2;
    // Sets one bit per channel: 3 channels give 7. From 32 channels up the mask is -1, all bits,
    // which avoids shifting by 32.
    d->screen.nChannelMask = d->channels >= 32 ? -1 : int32_t((1u << d->channels) - 1);
    d->alarmOutputs.assign(size_t(d->alarmOut), 0);
    SimUpdateLanBlock(*d);
    return true;
}

}  // namespace

void SimUpdateLanBlock(SimDevice& d)
{
    ZR_CONFIG_NET_COMMON& n = d.lanNet;
    // The block is rebuilt from zero each time, so fields not set below stay zero.
    std::memset(&n, 0, sizeof(n));
    SimCopyText(n.szHostName, sizeof(n.szHostName), d.name);
    SimCopyText(n.szMac, sizeof(n.szMac), d.mac);
    const std::vector<std::string> octets = SimSplit(SimIpText(d.address), '.');
    for (size_t i = 0; i < 4 && i < octets.size(); ++i) {
        int v = 0;
        // An octet that fails to parse leaves v at 0, so that byte of the IP becomes 0.
        SimParseInt(octets[i], &v);
        n.byIP[i] = uint8_t(v);
    }
    const uint8_t mask[4] = { 255, 0, 0, 0 }, gateway[4] = { 127, 0, 0, 1 };
    std::memcpy(n.byNetmask, mask, 4);
    std::memcpy(n.byGateway, gateway, 4);
    std::memcpy(n.byDns, gateway, 4);
    n.nTcpPort = d.port;
    n.nHttpPort = 80;
}

void SimDevicesFromIni(const CSimIni& ini, int vendor, std::vector<SimDevicePtr>* out, int* searchDelayMs)
{
    out->clear();
    if (searchDelayMs)
        *searchDelayMs = Clamp(ini.IntValue("General", "SearchDelayMs", 0), 0, 60000);
    for (const std::string& section : ini.Sections()) {
        // A section must be longer than the prefix, so the device key taken after "Device." is
        // never empty.
        if (section.size() <= 7 || !SimEqualNoCase(section.substr(0, 7), "Device."))
            continue;
        // A negative vendor loads devices of every vendor. A section without a Vendor key counts
        // as vendor 0.
        if (vendor >= 0 && ini.IntValue(section, "Vendor", 0) != vendor)
            continue;
        auto device = std::make_shared<SimDevice>();
        if (!ReadDevice(ini, section, section.substr(7), device.get())) {
            std::fprintf(stderr, "simulated devices: section [%s] skipped (bad or non-loopback settings)\n",
                         section.c_str());
            continue;
        }
        out->push_back(device);
    }
}

bool SimLoadDevices(const std::string& path, int vendor, std::vector<SimDevicePtr>* out, int* searchDelayMs)
{
    CSimIni ini;
    // When the file cannot be loaded, the outputs are still reset: no devices and no search delay.
    if (!ini.Load(path)) {
        out->clear();
        if (searchDelayMs)
            *searchDelayMs = 0;
        return false;
    }
    SimDevicesFromIni(ini, vendor, out, searchDelayMs);
    return true;
}
