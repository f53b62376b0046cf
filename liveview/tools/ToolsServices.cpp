/*
 * Fills each empty member of a copy of TOOLS_SERVICES with a default that reaches the app context,
 * the main window or the plan runner. The default functions look up their target each time they
 * run, not when they are resolved. Services resolved before the main window or the runner exists
 * therefore still work later, and a missing target makes that call do nothing.
 */
#include "liveview/tools/ToolsServices.h"

#include "core/appcontext/AppContext.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/plans/MonitorProject.h"

#include <QCoreApplication>

namespace {

// Null when the command handler has no instance, which turns both tour defaults into no-ops.
CProcessMonitorProject *PlanRunner()
{
    CProjectCommandHandler *handler = CProjectCommandHandler::Instance();
    return handler ? &handler->Runner() : nullptr;
}

} // namespace

TOOLS_SERVICES ResolveToolsServices(const TOOLS_SERVICES &services)
{
    TOOLS_SERVICES s = services;
    if (!s.context)
        s.context = CAppContext::Instance();
    // Runs after `context` is filled, so the colour page gets the resolved context, whether it was
    // passed in or is the singleton.
    if (!s.color.context)
        s.color.context = s.context;
    if (s.appDir.isEmpty()) {
        CMainWidget *main = CMainWidget::Instance();
        // Unlike the functions, appDir is fixed here: with no main window at resolve time it stays
        // the executable's folder.
        s.appDir = main ? main->AppDir() : QCoreApplication::applicationDirPath();
    }
    if (!s.stopTour) {
        s.stopTour = [] {
            if (CProcessMonitorProject *runner = PlanRunner())
                runner->Stop();
        };
    }
    if (!s.startTour) {
        s.startTour = [](const XMLTask &task) {
            if (CProcessMonitorProject *runner = PlanRunner()) {
                runner->SetTask(&task, true);
                runner->Start();
            }
        };
    }
    if (!s.startBackup) {
        s.startBackup = [](bool timeRecord) {
            if (CMainWidget *main = CMainWidget::Instance())
                main->StartBackup(timeRecord);
        };
    }
    if (!s.pauseBackup) {
        s.pauseBackup = [] {
            if (CMainWidget *main = CMainWidget::Instance())
                main->PauseBackup();
        };
    }
    if (!s.resumeBackup) {
        s.resumeBackup = [] {
            if (CMainWidget *main = CMainWidget::Instance())
                main->ResumeBackup();
        };
    }
    if (!s.showEmap) {
        s.showEmap = [] {
            if (CMainWidget *main = CMainWidget::Instance())
                main->ShowEmap();
        };
    }
    // Read once here: when no main window exists yet, the notifier stays null.
    if (!s.backupNotifier)
        s.backupNotifier = CMainWidget::Instance();
    return s;
}
