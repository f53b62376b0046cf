#pragma once
// The device management page: the factories through which the main window makes this folder's
// pages. InstallClientPages (app/) calls InstallDevicePages once at start-up.
//
// Threads: GUI thread, before the main window is built.

#include "mainwindow/MainWidget.h"

// Installs this folder's page factories into services.pages.
void InstallDevicePages(MAIN_WIDGET_SERVICES &services);
