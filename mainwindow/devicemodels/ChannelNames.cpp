/*
 * Copies one device's channel-name record from the data center, zeroed when the copy fails, and
 * reads its entries as UTF-8.
 */
#include "mainwindow/devicemodels/ChannelNames.h"

#include "core/datacenter/DataCenter.h"

#include <cstring>

CChannelNames::CChannelNames(int deviceId)
{
    std::memset(&m_names, 0, sizeof m_names);
    m_read = CDataCenter::GetInstance()->GetChannelNames(deviceId, &m_names) >= 0;
    if (!m_read)
        std::memset(&m_names, 0, sizeof m_names);
}

QString CChannelNames::Name(int channel) const
{
    if (!Has(channel))
        return QString();
    const char *text = m_names.stChannel[channel].szName;
    // The length stops at the field's size, so a name that fills the whole field without a
    // terminator still ends there.
    return QString::fromUtf8(text, int(qstrnlen(text, sizeof m_names.stChannel[channel].szName)));
}
