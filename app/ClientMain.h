#pragma once
// The client's start-up: RunClient is the whole of main(), with the outside
// steps injectable so that a test can drive it.
//
// In order: the language catalogue from <appDir>/../User/Config.ini; the
// application object with its single-instance check (a second instance shows
// "Tip.One app is running!" and ends with 0 unless its second argument is
// exactly "-Auto"); the application name from Basic/Title; the crash dump
// handler; the style sheet "<appDir>/../Resources/Style.conf" (missing: none);
// the log-in; the main window with the backup-process client, shown; the last
// live layout (LoadPreview); the event loop. SIGTERM and SIGINT close the main
// window without a question (CMainWidget::CloseUnattended): the pages' unsaved
// changes are thrown away, then the close-down runs. When the loop ends
// with EXIT_CODE_RESTART the main window is destroyed first, then one
// detached client is started with {"-Auto"}.
//
// The application directory: the services of the client (users folder, SDK
// folder, backup program, resources) find their files beside the running
// executable, so a test that needs the whole client in a temporary tree runs
// the executable from that tree (bin/ovxclient or a link to it, bin/SDK,
// bin/Arkivo, User/, Resources/, Language/; see tests/app/ClientTree.h).
// CLIENT_START.appDir moves only what start-up itself reads (catalogue,
// Config.ini, style sheet, the main window's frame).
//
// Diagnostics: category "ovx.app.start"; its debug line "main window shown"
// marks the moment the main window is up and its layout restored.
//
// Threads: the GUI thread (the calling thread) only.

#include "mainwindow/MainWidget.h"

#include <QString>
#include <QStringList>

#include <functional>


struct CLIENT_START {
    // The application directory; empty: the executable's directory.
    QString appDir;
    // Single-instance key and folder (see CSingleInstance). Empty key: the
    // user's key with a hash of the executable's path (one instance per user
    // and installation); empty folder: the user's run-time folder.
    QString instanceKey;
    QString instanceFolder;
    // Shows the second instance's prompt (text, title); empty: the common
    // prompt box, Cancel hidden.
    std::function<void(const QString &text, const QString &title)> prompt;
    // Starts the restarted client detached; empty: QProcess::startDetached.
    std::function<bool(const QString &program, const QStringList &arguments)> launcher;
    // The log-in: 1 accepts. Empty: accepted.
    std::function<int(const QString &appDir)> login;
    // Called with the shown main window after its layout is restored, before
    // the event loop (tests).
    std::function<void(CMainWidget &window)> shown;
    // The main window's services (pages, bounds); appDir is filled in, and
    // an unset startBackup becomes true: the window makes the backup client
    // and starts it with the user's Basic/StartRecordPlan. A clock given is
    // also the one the data center's device-file savers tick on (set before
    // the log-in).
    MAIN_WIDGET_SERVICES services;
    // Installs the crash dump handler.
    bool installCrashFilter = true;
};

int RunClient(int &argc, char **argv, const CLIENT_START &start = CLIENT_START());

// The application directory RunClient uses: start.appDir, else the
// executable's directory (the application object must exist).
QString ClientAppDir(const CLIENT_START &start);

// The pages main() gives the main window (the live grid and its side panel,
// the e-map window), installed as factories into `services`.
void InstallClientPages(MAIN_WIDGET_SERVICES &services);

// The client's log-in: the log-in dialog with its background picture from
// <appDir>/../Resources/loginDlg_back.png; with auto-login set it logs in
// without showing itself when it can. The dialog's result (1 logged in).
int ExecLoginDialog(const QString &appDir);
