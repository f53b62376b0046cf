/*
 * Provides a stop flag that waiting threads block on, with a nudge counter that wakes them without
 * stopping them. Two clocks wait on that flag. CClock waits in real time. CManualClock waits in a
 * time set by SetMs or AdvanceMs and nudges every registered flag whenever that time moves. The
 * queue polling switch is read from the environment once.
 */
#include "core/util/Clock.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <algorithm>
#include <cstdlib>
#include <cstring>

void CStopFlag::Stop()
{
    QMutexLocker lock(&m_mutex);
    m_bStopped = true;
    m_wake.wakeAll();
}

bool CStopFlag::IsStopped() const
{
    QMutexLocker lock(&m_mutex);
    return m_bStopped;
}

bool CStopFlag::WaitReal(int milliseconds) const
{
    QMutexLocker lock(&m_mutex);
    // This is one wait only: a nudge or a spurious wake can end it early, so a caller that needs
    // the full time loops as WaitFor does.
    if (!m_bStopped && milliseconds > 0)
        m_wake.wait(&m_mutex, static_cast<unsigned long>(milliseconds));
    return m_bStopped;
}

void CStopFlag::Reset()
{
    QMutexLocker lock(&m_mutex);
    m_bStopped = false;
}

void CStopFlag::Nudge() const
{
    QMutexLocker lock(&m_mutex);
    ++m_nudges;
    m_wake.wakeAll();
}

quint64 CStopFlag::Nudges() const
{
    QMutexLocker lock(&m_mutex);
    return m_nudges;
}

bool CStopFlag::WaitNudge(int milliseconds, quint64 seen) const
{
    QMutexLocker lock(&m_mutex);
    QDeadlineTimer bound(std::max(milliseconds, 0));
    // Returns on a stop, on any nudge after the count the caller read as seen, or when the bound
    // runs out; rechecking the count absorbs spurious wakes.
    while (!m_bStopped && m_nudges == seen && !bound.hasExpired())
        m_wake.wait(&m_mutex, bound);
    return m_bStopped;
}

bool QueuePollingMode()
{
    // The variable is read on the first call only, so later changes to the environment are not
    // seen.
    static const bool polling = [] {
        const char *value = std::getenv("OVX_QUEUE_POLLING");
        return value && std::strcmp(value, "1") == 0;
    }();
    return polling;
}

qint64 CClock::NowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

bool CClock::WaitFor(int milliseconds, const CStopFlag &stop) const
{
    QElapsedTimer timer;
    timer.start();
    // A nudge ends WaitReal early without a stop, so the loop waits again for what is left: for
    // 500 ms nudged at 200 ms, the second wait covers about 300 ms.
    const qint64 wanted = std::clamp(milliseconds, 0, kMaxRealWaitMs);
    for (;;) {
        const qint64 left = wanted - timer.elapsed();
        if (left <= 0)
            return !stop.IsStopped();
        if (stop.WaitReal(static_cast<int>(left)))
            return false;
    }
}

bool CClock::WaitUntil(qint64 deadlineMs, const CStopFlag &stop) const
{
    // A deadline already passed gives 0, which returns at once with whether the flag is unstopped.
    const qint64 left = std::clamp<qint64>(deadlineMs - NowMs(), 0, kMaxRealWaitMs);
    return WaitFor(static_cast<int>(left), stop);
}

std::shared_ptr<CClock> CClock::System()
{
    static const std::shared_ptr<CClock> clock = std::make_shared<CClock>();
    return clock;
}

bool CManualClock::WaitFor(int milliseconds, const CStopFlag &stop) const
{
    return WaitUntil(NowMs() + std::max(milliseconds, 0), stop);
}

bool CManualClock::WaitUntil(qint64 deadline, const CStopFlag &stop) const
{
    {
        QMutexLocker lock(&m_waitersMutex);
        m_waiters.push_back(&stop);
    }
    QElapsedTimer real;
    real.start();
    for (;;) {
        // Read before the time: a move after this read nudges the flag, so
        // the wait below cannot miss it.
        const quint64 seen = stop.Nudges();
        if (NowMs() >= deadline)
            break;
        // Real time bounds the wait to kMaxRealWaitMs even if the manual time never reaches the
        // deadline; the result is still true unless the flag was stopped.
        const qint64 left = kMaxRealWaitMs - real.elapsed();
        if (left <= 0 || stop.WaitNudge(static_cast<int>(left), seen))
            break;
    }
    {
        QMutexLocker lock(&m_waitersMutex);
        m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), &stop));
    }
    return !stop.IsStopped();
}

void CManualClock::SetMs(qint64 ms)
{
    m_nowMs.store(ms);
    WakeWaiters();
}

void CManualClock::AdvanceMs(qint64 ms)
{
    m_nowMs.fetch_add(ms);
    WakeWaiters();
}

int CManualClock::Waiting() const
{
    QMutexLocker lock(&m_waitersMutex);
    return static_cast<int>(m_waiters.size());
}

void CManualClock::WakeWaiters() const
{
    // Nudge takes each flag's mutex while m_waitersMutex is held. WaitUntil holds m_waitersMutex
    // only to add or remove its flag, never during its wait.
    QMutexLocker lock(&m_waitersMutex);
    for (const CStopFlag *flag : m_waiters)
        flag->Nudge();
}
