#pragma once
// CChannelNames: a copy of one device's channel names from the data center.
// The record holds CHANNEL_NAME_MAX_CHANNELS entries; a channel beyond them
// has no stored name (Has() false), so nothing reads past the record.
//
// Plain value; any thread (the data center copies under its own lock).

#include "platform/sdkabi/NetSdkTypes.h"

#include <QString>

class CChannelNames
{
public:
    explicit CChannelNames(int deviceId);

    // Whether the data center had names for the device.
    bool Read() const { return m_read; }
    // Whether the record has an entry for the channel (it may be empty).
    static bool Has(int channel) { return channel >= 0 && channel < CHANNEL_NAME_MAX_CHANNELS; }
    // The stored name (UTF-8), empty when there is none.
    QString Name(int channel) const;

private:
    ZR_CHANNELNAME_CFG m_names{};
    bool m_read = false;
};
