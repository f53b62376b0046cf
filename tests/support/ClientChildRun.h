#pragma once
// The child side of a whole-client run (ClientChild.h): the client as main()
// runs it, with the real log-in and the client's own pages, every prompt box
// answered OK and kept. `exercise` runs on the shown window from its event
// loop; the window then closes the way its close button does (not asked).
// Returns the number of failed checks.

#include "app/ClientMain.h"
#include "support/ClientChild.h"
#include "uikit/TipsDlg.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace clientchild {

inline int RunClientChild(char *program, const std::shared_ptr<CClock> &clock,
                          const std::function<void(CMainWidget &window, const QStringList &prompts)> &exercise)
{
    QStringList prompts;
    TipsDlg::SetAnswerer([&prompts](TipsDlg &box) {
        prompts << box.TextLabel()->text();
        return 1;
    });
    CLIENT_START start;
    // Set before the pages are installed: they take it.
    start.services.clock = clock;
    InstallClientPages(start.services);
    start.services.ask = [](const QString &, const QString &) { return 1; };
    start.login = [](const QString &appDir) { return ExecLoginDialog(appDir); };
    start.shown = [&prompts, &exercise](CMainWidget &window) {
        QPointer<CMainWidget> target(&window);
        QTimer::singleShot(0, &window, [target, &prompts, &exercise] {
            if (target)
                exercise(*target, prompts);
            if (target)
                target->on_closeBtn_clicked(false, false);
        });
    };
    char *argv[] = {program, nullptr};
    int argc = 1;
    const int code = RunClient(argc, argv, start);
    TipsDlg::SetAnswerer(nullptr);
    Check(code == 0, QStringLiteral("the client ends with 0 (%1)").arg(code));
    return Failures();
}

} // namespace clientchild
