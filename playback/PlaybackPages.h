#pragma once
// The playback window: the factories through which the main window makes this folder's
// pages. InstallClientPages (app/) calls InstallPlaybackPages once at start-up.
//
// Threads: GUI thread, before the main window is built.

#include "mainwindow/MainWidget.h"

// Installs this folder's page factories into services.pages.
void InstallPlaybackPages(MAIN_WIDGET_SERVICES &services);
