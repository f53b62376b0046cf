#pragma once
// The client's start-up: RunClient is the whole of main(), with the outside
// steps injectable so that a test can run it in a temporary tree.
//
// In order: the language catalogue from <appDir>/../User/Config.ini; the
// application object with its single-instance check (a second instance shows
// "Tip.One app is running!" and ends with 0 unless its second argument is
// exactly "-Auto"); the application name from Basic/Title; the crash dump
// handler; the style sheet "<appDir>/../Resources/Style.conf" (missing: none);
// the log-in; the main window, shown; the event loop. SIGTERM and SIGINT close
// the main window as a close request of the window system would. When the
// loop ends with EXIT_CODE_RESTART the main window is destroyed first, then
// one detached client is started with {"-Auto"}.
//
// Threads: the GUI thread (the calling thread) only.

#include "mainwindow/MainWidget.h"

#include <QString>
#include <QStringList>

#include <functional>


struct CLIENT_START {
    // The application directory; empty: the executable's directory.
    QString appDir;
    // Single-instance key and folder (see CSingleInstance); empty: defaults.
    QString instanceKey;
    QString instanceFolder;
    // Starts the restarted client detached; empty: QProcess::startDetached.
    std::function<bool(const QString &program, const QStringList &arguments)> launcher;
    // The log-in: 1 accepts. Empty: accepted.
    std::function<int(const QString &appDir)> login;
    // Called with the shown main window before the event loop (tests).
    std::function<void(CMainWidget &window)> shown;
    // The main window's services (pages, bounds); appDir is filled in.
    MAIN_WIDGET_SERVICES services;
    // Installs the crash dump handler.
    bool installCrashFilter = true;
};

int RunClient(int &argc, char **argv, const CLIENT_START &start = CLIENT_START());

// The application directory RunClient uses: start.appDir, else the
// executable's directory (the application object must exist).
QString ClientAppDir(const CLIENT_START &start);
