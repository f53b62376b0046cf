#pragma once
// The business page with its plan, TV-wall, e-map and alarm sections: the factories through which the main window makes this folder's
// pages. InstallClientPages (app/) calls InstallPlanPages once at start-up.
//
// Threads: GUI thread, before the main window is built.

#include "mainwindow/MainWidget.h"

// Installs this folder's page factories into services.pages.
void InstallPlanPages(MAIN_WIDGET_SERVICES &services);
