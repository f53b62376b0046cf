#pragma once
// The alarm notice and alarm-video windows and the alarm pages: the factories through which the main window makes this folder's
// pages. InstallClientPages (app/) calls InstallAlarmPages once at start-up.
//
// Threads: GUI thread, before the main window is built.

#include "mainwindow/MainWidget.h"

// Installs this folder's page factories into services.pages.
void InstallAlarmPages(MAIN_WIDGET_SERVICES &services);
