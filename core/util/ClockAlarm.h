#pragma once
// A one-shot alarm on a clock, for the thread the alarm lives on (the GUI
// thread as a rule): once the clock reads the deadline or later, sig_due is
// emitted on that thread. It never polls: on the system clock it is one timer
// for the time left (looked at again if it fired early, and after a minute
// at the most); a clock moved by hand (CManualClock) has it look at each
// move, so a test moves time and the alarm follows. A wait on the GUI thread runs its own event loop or none,
// and ends on its event or on this alarm.
//
// Threads: made, started, stopped and destroyed on its own thread; the
// clock's move listener only posts a queued look to it.

#include "core/util/Clock.h"

#include <QObject>
#include <QTimer>

#include <memory>

class CClockAlarm : public QObject
{
    Q_OBJECT
public:
    explicit CClockAlarm(std::shared_ptr<CClock> clock = nullptr, QObject *parent = nullptr);
    ~CClockAlarm() override;

    // Arms the alarm for that time of the clock (a time passed already is
    // due at the next turn of the event loop); replaces an earlier one.
    void StartAt(qint64 deadlineMs);
    void StartIn(int milliseconds);
    void Stop();
    bool IsActive() const { return m_active; }
    qint64 DeadlineMs() const { return m_deadlineMs; }

signals:
    void sig_due();

private:
    void Check();

    std::shared_ptr<CClock> m_clock;
    QTimer m_timer;
    qint64 m_deadlineMs = 0;
    bool m_active = false;
    quint64 m_listener = 0;
};
