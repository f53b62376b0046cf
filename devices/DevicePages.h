#pragma once
// The device management page: the factory through which the main window makes
// it (PAGE_DEVICE), with the window as parent, on the first use of its tab.
// The page is registered with the window's message road as its IDevicePage
// (LAN-search progress, network-change replies) until it is destroyed; once
// the window has closed down there is nothing left to unregister from.
// InstallClientPages (app/) calls InstallDevicePages once at start-up.
//
// The page stamps its operation-log entries with services.clock as it stands
// when InstallDevicePages runs (null: the system clock).
//
// Threads: GUI thread, before the main window is built.

#include "devices/DevicePageServices.h"
#include "mainwindow/MainWidget.h"

// Installs this folder's page factory into services.pages; `devices` adds
// what the pages take beyond the window (a null clock there becomes
// services.clock).
void InstallDevicePages(MAIN_WIDGET_SERVICES &services, const DEVICE_PAGE_SERVICES &devices = DEVICE_PAGE_SERVICES());
