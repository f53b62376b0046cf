// Waits until every event queued so far has been delivered, the window
// system's included: a marker posted twice, the second time from the first's
// delivery, so that a whole round of the event loop lies between (the window
// system's events of a round come after its posted ones). False when the
// round did not come back within the bound.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <memory>

namespace eventround {

inline bool Settle(int timeoutMs = 20000)
{
    auto done = std::make_shared<bool>(false);
    auto *marker = new QObject;
    QMetaObject::invokeMethod(
        marker,
        [marker, done] {
            QMetaObject::invokeMethod(
                marker,
                [marker, done] {
                    *done = true;
                    marker->deleteLater();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    QDeadlineTimer bound(timeoutMs);
    while (!*done) {
        if (bound.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace eventround
