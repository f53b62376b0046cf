#pragma once
// Child side of a whole-client run (support/ClientChild.h): RunClient with
// the real log-in ("admin" logs in by itself on the default data), every
// prompt answered with OK and recorded, and one drive of the shown main
// window once the event loop runs. Header only.

#include "app/ClientMain.h"
#include "mainwindow/MainWidget.h"
#include "support/ClientChild.h"
#include "support/NoticeBarSteps.h"
#include "uikit/TipsDlg.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace clientchild {

// Ends the modal dialog that is up, whichever it is: a callback that did not
// find the dialog it was to answer still ends the exec() that waits for it,
// and the run goes on to report it.
inline void RejectActiveModal()
{
    if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
        dialog->reject();
}

// Runs the client as main() does (`program` its only argument) with `start`
// until it ends, then ends the prompt answerer and checks that the client
// ended with 0.
inline void RunClientToEnd(char *program, const CLIENT_START &start)
{
    char *argv[] = {program, nullptr};
    int argc = 1;
    const int code = RunClient(argc, argv, start);
    TipsDlg::SetAnswerer(nullptr);
    Check(code == 0, QStringLiteral("the client ends with 0 (%1)").arg(code));
}

// `drive` gets the shown window and the texts of the prompts answered so far,
// and closes the window when it is done. A clock given is the client's (set
// before the pages are installed: they take it); a bar clock given is the
// alarm notice bar's alone (support/NoticeBarSteps.h). The window's own
// questions (the close's) are answered yes, or by `ask` when one is given.
// Returns the failed checks.
inline int RunClientChild(char *program, const std::function<void(CMainWidget &, QStringList &)> &drive,
                          const std::shared_ptr<CClock> &clock = nullptr,
                          const std::shared_ptr<CClock> &barClock = nullptr,
                          const std::function<int(const QString &, const QString &)> &ask = nullptr)
{
    QStringList prompts;
    TipsDlg::SetAnswerer([&prompts](TipsDlg &box) {
        prompts.append(box.TextLabel()->text());
        return 1;
    });
    CLIENT_START start;
    if (clock)
        start.services.clock = clock;
    InstallClientPages(start.services);
    if (barClock)
        NoticeBarOnClock(start.services, barClock);
    if (ask)
        start.services.ask = ask;
    else
        start.services.ask = [](const QString &, const QString &) { return 1; };
    start.login = [](const QString &appDir) { return ExecLoginDialog(appDir); };
    start.shown = [&](CMainWidget &window) {
        QPointer<CMainWidget> target(&window);
        QTimer::singleShot(0, &window, [target, &prompts, &drive] {
            if (target)
                drive(*target, prompts);
        });
    };
    RunClientToEnd(program, start);
    return Failures();
}

} // namespace clientchild
