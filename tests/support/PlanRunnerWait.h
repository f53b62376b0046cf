#pragma once
// Waits, processing events, until the plan runner has taken `steps` steps
// (at most 10 s). Shared by the runner's own tests and the plan pages' tests.

#include "mainwindow/plans/MonitorProject.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace plantest {

inline bool WaitSteps(const CProcessMonitorProject &runner, int steps)
{
    QDeadlineTimer bound(10000);
    while (runner.StepCount() < steps) {
        if (bound.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::msleep(1);
    }
    return true;
}

} // namespace plantest
