#pragma once
// The whole client run as a child in a temporary tree (support/ClientTree.h):
// the test executable places itself in the tree and starts itself there with
// a switch; the child calls RunClient with the real log-in, drives the shown
// main window once, reports every check as a "PASS:"/"FAIL:" line and ends
// with the number of failed checks. Header only.

#include "app/ClientMain.h"
#include "mainwindow/MainWidget.h"
#include "uikit/TipsDlg.h"

#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace clientchild {

inline int &Failures()
{
    static int failures = 0;
    return failures;
}

inline void Check(bool ok, const QString &what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", qPrintable(what));
    std::fflush(stdout);
    if (!ok)
        ++Failures();
}

// Child side: runs the client with "admin" logged in by the real log-in;
// `drive` gets the shown window (once the event loop runs) and the texts of
// the prompts answered with OK so far, and closes the window when done.
inline int RunClientChild(char *program, const std::function<void(CMainWidget &, QStringList &)> &drive)
{
    QStringList prompts;
    TipsDlg::SetAnswerer([&prompts](TipsDlg &box) {
        prompts.append(box.TextLabel()->text());
        return 1;
    });
    CLIENT_START start;
    InstallClientPages(start.services);
    start.services.ask = [](const QString &, const QString &) { return 1; };
    start.login = [](const QString &appDir) { return ExecLoginDialog(appDir); };
    start.shown = [&](CMainWidget &window) {
        QPointer<CMainWidget> target(&window);
        QTimer::singleShot(0, &window, [target, &prompts, &drive] {
            if (target)
                drive(*target, prompts);
        });
    };
    char *argv[] = {program, nullptr};
    int argc = 1;
    const int code = RunClient(argc, argv, start);
    TipsDlg::SetAnswerer(nullptr);
    Check(code == 0, QStringLiteral("the client ends with 0 (%1)").arg(code));
    return Failures();
}

// Parent side: starts the child and waits for it (bounded). True when it
// ended normally with 0; its output goes to `output`.
inline bool RunChildProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
                            const QString &folder, int waitMs, QByteArray *output)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(folder);
    child.start(program, arguments);
    if (!child.waitForStarted(10000)) {
        *output = child.errorString().toUtf8();
        return false;
    }
    const bool ended = child.waitForFinished(waitMs);
    if (!ended)
        child.kill(), child.waitForFinished(5000);
    *output = child.readAll();
    return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

} // namespace clientchild
