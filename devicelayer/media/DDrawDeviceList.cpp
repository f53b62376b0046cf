/*
 * Keeps one process-wide list of the screens reported by softdraw, read once under m_mutex, and
 * picks the device for a window from it. A window goes to the screen it overlaps most, or else to
 * the nearest screen. Reset() empties the list so that the next Enumerate() reads the screens
 * again.
 */
#include "devicelayer/media/DDrawDeviceList.h"

#include "platform/os/SoftDraw.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <cstring>

CDDrawDeviceList *CDDrawDeviceList::Instance()
{
    // A function-local static is created once, even with concurrent first calls, and is never
    // deleted.
    static CDDrawDeviceList *list = new CDDrawDeviceList;
    return list;
}

int CDDrawDeviceList::Enumerate()
{
    QMutexLocker lock(&m_mutex);
    if (m_bEnumerated)
        return 0;
    QCoreApplication *app = QCoreApplication::instance();
    // The flag stays false here, so a later call from the GUI thread still reads the screens.
    if (!app || QThread::currentThread() != app->thread())
        return -1;
    m_devices.clear();
    for (const softdraw::DeviceInfo &device : softdraw::EnumerateDevices()) {
        DDRAW_DEVICE_ENTRY entry{};
        std::memcpy(entry.guid, device.guid, sizeof entry.guid);
        entry.monitor = device.monitor;
        entry.geometry = device.geometry;
        m_devices.push_back(entry);
    }
    m_bEnumerated = true;
    return 0;
}

int CDDrawDeviceList::FindDeviceForWindow(const QRect &windowRect, bool *hasGuid, std::uint8_t guid[16],
                                          int *originX, int *originY)
{
    // The outputs get their defaults before the search, so an empty list answers no GUID and
    // origin 0,0.
    if (hasGuid)
        *hasGuid = false;
    if (originX)
        *originX = 0;
    if (originY)
        *originY = 0;
    QMutexLocker lock(&m_mutex);
    // The screen that holds most of the window; the nearest when none does.
    int best = -1;
    long long bestArea = 0;
    for (size_t i = 0; i < m_devices.size(); ++i) {
        const QRect shared = m_devices[i].geometry & windowRect;
        // The product is taken in long long so that large rectangles cannot overflow int. Because
        // the test below is strict, a tie keeps the earlier screen.
        const long long area = shared.isEmpty() ? 0 : static_cast<long long>(shared.width()) * shared.height();
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    // With no overlap, the nearest screen wins by squared distance between centres. For example,
    // offsets of 3,4 give 25, which beats 0,6 at 36.
    if (best < 0) {
        long long nearest = -1;
        const QPoint centre = windowRect.center();
        for (size_t i = 0; i < m_devices.size(); ++i) {
            const QPoint d = m_devices[i].geometry.center() - centre;
            const long long distance = static_cast<long long>(d.x()) * d.x() + static_cast<long long>(d.y()) * d.y();
            if (nearest < 0 || distance < nearest) {
                nearest = distance;
                best = static_cast<int>(i);
            }
        }
    }
    if (best < 0)
        return 0;
    const DDRAW_DEVICE_ENTRY &entry = m_devices[static_cast<size_t>(best)];
    // Index 0 is the default device, so it reports no GUID.
    if (best > 0) {
        if (hasGuid)
            *hasGuid = true;
        if (guid)
            std::memcpy(guid, entry.guid, sizeof entry.guid);
    }
    if (originX)
        *originX = entry.geometry.x();
    if (originY)
        *originY = entry.geometry.y();
    return 0;
}

void CDDrawDeviceList::Reset()
{
    QMutexLocker lock(&m_mutex);
    m_devices.clear();
    m_bEnumerated = false;
}
