#pragma once
// The user management and system settings pages: the factories through which the main window makes this folder's
// pages. InstallClientPages (app/) calls InstallAccountPages once at start-up.
//
// Threads: GUI thread, before the main window is built.

#include "mainwindow/MainWidget.h"

// Installs this folder's page factories into services.pages.
void InstallAccountPages(MAIN_WIDGET_SERVICES &services);
