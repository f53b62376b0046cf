#pragma once
// A manual clock that notes the deadline of every wait begun on it, so that
// a test sees when a worker waits and for what: a worker with nothing due
// waits once, without a deadline, however far the clock is moved.

#include "core/util/Clock.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

class CWaitLogClock : public CManualClock
{
public:
    using CManualClock::CManualClock;

    bool WaitUntil(qint64 deadlineMs, const CStopFlag &stop) const override
    {
        {
            QMutexLocker l(&m_logMutex);
            m_deadlines.append(deadlineMs);
        }
        return CManualClock::WaitUntil(deadlineMs, stop);
    }

    QList<qint64> Deadlines() const
    {
        QMutexLocker l(&m_logMutex);
        return m_deadlines;
    }

private:
    mutable QMutex m_logMutex;
    mutable QList<qint64> m_deadlines;  // guarded by m_logMutex
};
