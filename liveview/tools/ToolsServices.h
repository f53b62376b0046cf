#pragma once
// What the tools panel and its pages need from outside. Every member has a
// working default: ResolveToolsServices fills the empty ones with calls that
// go through the program's context, the main window and the plan runner,
// looked up when the call is made (a missing main window or runner makes the
// call do nothing).
//
// Threads: the functions are called on the GUI thread.

#include "liveview/ColorControlWidget.h"

#include <QString>

#include <functional>

class CAppContext;
class QObject;
class XMLTask;

struct TOOLS_SERVICES {
    // Run-time values and window records; null: CAppContext::Instance().
    CAppContext *context = nullptr;
    // Folder that the skin's relative picture paths start from; empty: the
    // main window's AppDir, else the executable's folder.
    QString appDir;
    // Services of the colour page; its context defaults to `context`.
    COLOR_CONTROL_SERVICES color;

    // Stops the running monitor plan; empty: the plan runner's Stop.
    std::function<void()> stopTour;
    // Starts a monitor plan with the task (the runner closes the task's
    // windows first); empty: the runner's SetTask(task, true) and Start.
    std::function<void(const XMLTask &task)> startTour;

    // The backup process; empty: the main window's StartBackup, PauseBackup
    // and ResumeBackup.
    std::function<void(bool timeRecord)> startBackup;
    std::function<void()> pauseBackup;
    std::function<void()> resumeBackup;
    // Shows the e-map window; empty: the main window's ShowEmap, which asks
    // the page that owns the window.
    std::function<void()> showEmap;
    // The object whose sig_BackStatusChange() tells that the backup state
    // changed; null: the main window.
    QObject *backupNotifier = nullptr;
};

// A copy with every empty member filled with its default.
TOOLS_SERVICES ResolveToolsServices(const TOOLS_SERVICES &services);
