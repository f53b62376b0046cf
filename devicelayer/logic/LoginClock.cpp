/*
 * Gives the log-in workers the system time and an interruptible sleep: Wait blocks on m_wake under
 * m_mutex until its capped deadline passes or Cancel sets the sticky cancelled flag and wakes
 * every waiter.
 */
#include "devicelayer/logic/LoginClock.h"

#include <QDateTime>
#include <QDeadlineTimer>

std::int64_t CLoginClock::Now()
{
    return QDateTime::currentSecsSinceEpoch();
}

void CLoginClock::Wait(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    QMutexLocker l(&m_mutex);
    if (m_bCancelled)
        return;
    const int ms = milliseconds < kMaxRealWaitMs ? milliseconds : kMaxRealWaitMs;
    const QDeadlineTimer deadline(ms);
    while (!m_bCancelled && !deadline.hasExpired())
        m_wake.wait(&m_mutex, deadline);
}

void CLoginClock::Cancel()
{
    QMutexLocker l(&m_mutex);
    m_bCancelled = true;
    m_wake.wakeAll();
}

bool CLoginClock::IsCancelled()
{
    QMutexLocker l(&m_mutex);
    return m_bCancelled;
}
