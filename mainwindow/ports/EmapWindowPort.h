#pragma once
// What the main window asks of the e-map window, which lives in a page
// library that the main window does not see. The wiring at start-up installs
// a factory that makes the window (EmapWindowFactory); the main window calls
// it once with itself as parent, keeps the port, resizes and shows the
// window through EmapWindow(), and tells it about deleted devices and groups.
// The live-video front posts alarms and lost devices through the same port.
//
// Threads: EmapWindow, DeviceDeleted and GroupDeleted on the GUI thread.
// PostAlarm and PostDeviceOffline on any thread (the message thread): they
// copy their values into a queued call and return; the window's widgets are
// reached on the GUI thread only.
//
// Lifetime: the window is a child of the parent given to the factory and is
// destroyed with it; callers on other threads must have stopped before then.

#include "mainwindow/ports/LiveFrontPorts.h"

#include <functional>

class QWidget;

// The alarm calls are those of IEmapAlarmPort, so the port can be handed to
// the live-video front as it is.
class IEmapWindowPort : public IEmapAlarmPort
{
public:
    virtual ~IEmapWindowPort() = default;

    // The window itself: a frameless top-level window, hidden until shown.
    virtual QWidget *EmapWindow() = 0;
    // A device was deleted: its hot spots leave the window's tree and the
    // shown map.
    virtual void DeviceDeleted(long deviceId, long groupId) = 0;
    // A group was deleted: the hot spots of every device that left the
    // device list go.
    virtual void GroupDeleted(long groupId) = 0;

    // PostAlarm and PostDeviceOffline: see IEmapAlarmPort (any thread).
};

// Makes the e-map window with the given parent; installed by the wiring.
using EmapWindowFactory = std::function<IEmapWindowPort *(QWidget *parent)>;
