// The data center's copies and run-time writes of shared device records: every
// field of a shared record changes under the device lock, and readers that need
// texts or several fields copy the record under the same lock.

#include "core/datacenter/DataCenter.h"

#include "core/util/FixedText.h"

#include <cstring>

bool CDataCenter::CopyDevice(int id, DEVICE_INFO *out)
{
    if (!out)
        return false;
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_devices.find(id);
    if (it == m_devices.end() || !it->second)
        return false;
    DeviceInfoAssign(out, *it->second);
    out->nRefCount = 0;
    return true;
}

bool CDataCenter::SetDeviceAddress(int id, const char *address, int port)
{
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_devices.find(id);
    if (it == m_devices.end() || !it->second)
        return false;
    DEVICE_INFO *device = it->second;
    std::memset(device->szAddress, 0, sizeof(device->szAddress));
    CopyFixedText(device->szAddress, address);
    device->nPort = port;
    return true;
}

bool CDataCenter::SetDeviceCapabilities(int id, const DEVICE_CAPABILITIES &caps)
{
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_devices.find(id);
    if (it == m_devices.end() || !it->second)
        return false;
    DEVICE_INFO *device = it->second;
    device->nTotalChannel = caps.nTotalChannel;
    device->nAlarmInChannel = caps.nAlarmInChannel;
    device->nAlarmOutChannel = caps.nAlarmOutChannel;
    device->nAnalogChannel = caps.nAnalogChannel;
    device->nDigitChannel = caps.nDigitChannel;
    device->nTalkChannel = caps.nTalkChannel;
    device->nDevType = caps.nDevType;
    device->byCapFlag = caps.byCapFlag;
    device->byConfigLogin = caps.byConfigLogin;
    return true;
}

bool CDataCenter::SetDeviceLoginHandle(int id, int handle)
{
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_devices.find(id);
    if (it == m_devices.end() || !it->second)
        return false;
    it->second->lLoginHandle = handle;
    return true;
}

bool CDataCenter::SetDeviceConfigHandle(int id, int handle)
{
    QMutexLocker lock(&m_deviceLock);
    const auto it = m_devices.find(id);
    if (it == m_devices.end() || !it->second)
        return false;
    it->second->lConfigHandle = handle;
    return true;
}
