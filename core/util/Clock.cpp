#include "core/util/Clock.h"

#include <QElapsedTimer>
#include <QMutexLocker>

#include <algorithm>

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
    if (!m_bStopped && milliseconds > 0)
        m_wake.wait(&m_mutex, static_cast<unsigned long>(milliseconds));
    return m_bStopped;
}

void CStopFlag::Reset()
{
    QMutexLocker lock(&m_mutex);
    m_bStopped = false;
}

qint64 CClock::NowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

bool CClock::WaitFor(int milliseconds, const CStopFlag &stop) const
{
    QElapsedTimer timer;
    timer.start();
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
    QElapsedTimer real;
    real.start();
    while (NowMs() < deadline) {
        if (real.elapsed() >= kMaxRealWaitMs)
            break;
        if (stop.WaitReal(1))
            return false;
    }
    return !stop.IsStopped();
}
