#pragma once
// The display list: the display devices the surface layer offers, one per
// screen, and which of them shows a window. Made on first use and never
// destroyed.
//
// Threads and locks: m_mutex (a leaf) guards the list and the enumerated
// flag. Enumerate() reads the screens and must first run on the GUI thread
// (the surface renderer's first Init does); later calls from any thread
// answer from the list.

#include <QMutex>
#include <QRect>

#include <cstdint>
#include <vector>

struct DDRAW_DEVICE_ENTRY {
    std::uint8_t guid[16];
    int monitor;       // the screen's index
    QRect geometry;    // where the screen lies on the desktop
};

class CDDrawDeviceList
{
public:
    static CDDrawDeviceList *Instance();

    // Lists the devices once; 0, or -1 when called first off the GUI thread.
    int Enumerate();

    // The device of the screen that shows most of `windowRect` (desktop
    // coordinates): *hasGuid false for the first listed device or none (the
    // default device), and the screen's origin. 0.
    int FindDeviceForWindow(const QRect &windowRect, bool *hasGuid, std::uint8_t guid[16],
                            int *originX, int *originY);

    // Forgets the list so the next Enumerate() reads the screens again.
    void Reset();

private:
    CDDrawDeviceList() = default;

    QMutex m_mutex;
    std::vector<DDRAW_DEVICE_ENTRY> m_devices;  // guarded by m_mutex
    bool m_bEnumerated = false;                 // guarded by m_mutex
};
