#include "core/util/ClockAlarm.h"

#include <algorithm>

CClockAlarm::CClockAlarm(std::shared_ptr<CClock> clock, QObject *parent)
    : QObject(parent), m_clock(clock ? std::move(clock) : CClock::System())
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CClockAlarm::Check);
    // A move of a hand-moved clock has the alarm look again on its thread.
    m_listener = m_clock->AddMoveListener(
        [this] { QMetaObject::invokeMethod(this, &CClockAlarm::Check, Qt::QueuedConnection); });
}

CClockAlarm::~CClockAlarm()
{
    m_clock->RemoveMoveListener(m_listener);
}

void CClockAlarm::StartAt(qint64 deadlineMs)
{
    m_deadlineMs = deadlineMs;
    m_active = true;
    const qint64 left = std::clamp<qint64>(deadlineMs - m_clock->NowMs(), 0, CClock::kMaxRealWaitMs);
    // A clock moved by hand says when it moves; real time means nothing to it.
    if (left > 0 && m_listener != 0)
        m_timer.stop();
    else
        m_timer.start(static_cast<int>(left));
}

void CClockAlarm::StartIn(int milliseconds)
{
    StartAt(m_clock->NowMs() + std::max(0, milliseconds));
}

void CClockAlarm::Stop()
{
    m_active = false;
    m_timer.stop();
}

void CClockAlarm::Check()
{
    if (!m_active)
        return;
    if (m_clock->NowMs() < m_deadlineMs) {
        // Early (a hand-moved clock not there yet): wait for the rest.
        StartAt(m_deadlineMs);
        return;
    }
    Stop();
    emit sig_due();
}
