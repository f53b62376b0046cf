/*
 * Builds and tests the "device:channel" text keys that key the data center's per-channel maps.
 */
#include "core/datacenter/DataCenterTypes.h"

std::string MakeChannelKey(int deviceId, int channel)
{
    return std::to_string(deviceId) + ':' + std::to_string(channel);
}

bool ChannelKeyBelongsTo(const std::string &key, int deviceId)
{
    const std::size_t colon = key.find(':');
    if (colon == std::string::npos)
        return false;
    // The id text must fill everything before the first colon, so device 1 does not match key
    // "12:0".
    return key.compare(0, colon, std::to_string(deviceId)) == 0;
}
