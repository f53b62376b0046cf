#pragma once
// Time source and wait of the log-in module's workers (automatic log-in,
// device messages, alarm timer). The workers read the time in seconds since
// 1970 from Now() and pause between turns with Wait(); Cancel() ends every
// running and later Wait at once, so the workers stop promptly when the
// module goes away. Tests install a clock of their own whose time they
// advance by hand, so schedules given in seconds run in milliseconds.
//
// Threads: Now, Wait and Cancel may be called from any thread. m_mutex
// guards the cancelled flag and is held only inside these calls (a leaf).

#include <QMutex>
#include <QWaitCondition>

#include <cstdint>

class CLoginClock
{
public:
    // A wait never lasts longer than this in real time, whatever the clock.
    static constexpr int kMaxRealWaitMs = 60000;

    CLoginClock() = default;
    virtual ~CLoginClock() = default;
    CLoginClock(const CLoginClock &) = delete;
    CLoginClock &operator=(const CLoginClock &) = delete;

    // Seconds since 1970 (the system clock).
    virtual std::int64_t Now();
    // Waits `milliseconds` (real time here); returns at once after Cancel.
    virtual void Wait(int milliseconds);
    // Ends every running Wait and makes later ones return at once.
    virtual void Cancel();
    bool IsCancelled();

protected:
    QMutex m_mutex;
    QWaitCondition m_wake;  // with m_mutex
    bool m_bCancelled = false;
};
