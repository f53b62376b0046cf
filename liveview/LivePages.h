#pragma once
// The live-view page assembly: the factories through which the main window
// makes the live video grid (PAGE_LIVE_GRID) and the side panel beside it
// (PAGE_LIVE_SIDE), both with the window as parent.
//
// The grid gets the window's pane signals (titles, messages, buttons, reset,
// active pane, function mode, reconnect timer). The side panel is registered
// with the window's message road and the live-video front (the front is made
// first when the window has not made it yet), its tree gets the device
// signals (ConnectDeviceSignals) and the fronts' commands
// (CFrontTreeCommands: the active window goes to the grid, remote
// configuration to the window's host), and its PTZ panel sends through the
// live-video front. The panel unregisters from the road and the front when it
// is destroyed; once the window has closed down (the road stopped, the front
// released) there is nothing left to unregister from.
//
// Threads: GUI thread, before the main window is built.

#include "liveview/DisplayWidget.h"
#include "liveview/RTMonitorOption.h"
#include "mainwindow/MainWidget.h"

struct LIVE_PAGES_SERVICES {
    // Handed to the grid; a null context becomes the window's.
    DISPLAY_SERVICES display;
    // Handed to the side panel; an empty sendPtzCommand becomes the
    // live-video front's SendPtzCommand.
    RTMONITOR_SERVICES side;
};

// Installs both factories into services.pages.
void InstallLivePages(MAIN_WIDGET_SERVICES &services, const LIVE_PAGES_SERVICES &live = LIVE_PAGES_SERVICES());
