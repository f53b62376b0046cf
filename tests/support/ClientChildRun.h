#pragma once
// The child side of a whole-client run (ClientChild.h): the client as main()
// runs it, with the real log-in and the client's own pages, every prompt box
// answered OK and kept. `exercise` runs on the shown window from its event
// loop; the window then closes the way its close button does (not asked).
// Returns the number of failed checks.

#include "support/ClientDrive.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace clientchild {

inline int RunClientChild(char *program, const std::shared_ptr<CClock> &clock,
                          const std::function<void(CMainWidget &window, const QStringList &prompts)> &exercise)
{
    return RunClientChild(
        program,
        [&exercise](CMainWidget &window, QStringList &prompts) {
            QPointer<CMainWidget> target(&window);
            exercise(window, prompts);
            if (target)
                target->on_closeBtn_clicked(false, false);
        },
        clock);
}

} // namespace clientchild
