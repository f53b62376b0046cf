// Start-up as main() runs it: the exit code, and the restart with "-Auto"
// only after the main window is gone. RunClient makes its own application
// object, so this test has its own main() and runs it once per case.
#include "app/ClientMain.h"
#include "mainwindow/MainWidget.h"
#include "uikit/TipsDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

int g_failures = 0;

void Check(bool ok, const char *what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
    if (!ok)
        ++g_failures;
}

struct CRun {
    int code = -1;
    int launches = 0;
    bool windowAliveAtLaunch = true;
    QStringList arguments;
};

CRun RunWithExit(const QString &root, int exitCode)
{
    CRun run;
    CLIENT_START start;
    start.appDir = root + QStringLiteral("/bin");
    start.instanceKey = QStringLiteral("tst_clientmain_%1").arg(exitCode);
    start.instanceFolder = root;
    start.installCrashFilter = false;
    start.launcher = [&run](const QString &, const QStringList &arguments) {
        ++run.launches;
        run.arguments = arguments;
        run.windowAliveAtLaunch = CMainWidget::Instance() != nullptr;
        return true;
    };
    start.shown = [exitCode](CMainWidget &) {
        TipsDlg::SetAnswerer([](TipsDlg &) { return 1; });
        QTimer::singleShot(0, [exitCode] { QCoreApplication::exit(exitCode); });
    };
    static char name[] = "ovxclient";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    char *argv[] = {name, platform, offscreen, nullptr};
    int argc = 3;
    run.code = RunClient(argc, argv, start);
    TipsDlg::SetAnswerer(nullptr);
    return run;
}

} // namespace

int main()
{
    TipsDlg::SetAnswerer([](TipsDlg &) { return 1; });
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    QDir(root.path()).mkpath(QStringLiteral("User"));
    QDir(root.path()).mkpath(QStringLiteral("Resources"));
    {
        QFile config(root.path() + QStringLiteral("/User/Config.ini"));
        config.open(QIODevice::WriteOnly);
        config.write("[Basic]\nLanguage=English\nTitle=Test Client\n");
    }

    const CRun restart = RunWithExit(root.path(), EXIT_CODE_RESTART);
    Check(restart.code == EXIT_CODE_RESTART, "773 is main's result");
    Check(restart.launches == 1, "773 starts exactly one client");
    Check(restart.arguments == QStringList{QStringLiteral("-Auto")}, "the new client gets -Auto");
    Check(!restart.windowAliveAtLaunch, "the restart starts after the main window is destroyed");

    const CRun close = RunWithExit(root.path(), 0);
    Check(close.code == 0, "a closed window ends with 0");
    Check(close.launches == 0, "0 starts nothing");
    return g_failures == 0 ? 0 : 1;
}
