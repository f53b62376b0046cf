#include "core/util/ThreadJoin.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcThreadJoin, "ovx.threadjoin", QtInfoMsg)

namespace {

QMutex g_mutex;
std::optional<CJoinDeadline> g_closeDown;  // guarded by g_mutex
std::atomic<int> g_threadsLeft{0};
// Never freed: what is kept stays reachable until the process ends.
std::vector<const void *> *const g_kept = new std::vector<const void *>;  // guarded by g_mutex

} // namespace

// --- CJoinDeadline

CJoinDeadline::CJoinDeadline(int boundMs, std::shared_ptr<CClock> clock)
    : m_clock(clock ? std::move(clock) : CClock::System()),
      m_boundMs(std::max(0, boundMs)),
      m_deadlineMs(m_clock->NowMs() + m_boundMs)
{
}

bool CJoinDeadline::HasExpired() const
{
    return m_clock->NowMs() >= m_deadlineMs;
}

qint64 CJoinDeadline::JoinEndMs() const
{
    return std::max(m_deadlineMs, m_clock->NowMs() + kLateJoinGraceMs);
}

int CJoinDeadline::LeftUntil(qint64 endMs) const
{
    return static_cast<int>(std::clamp<qint64>(endMs - m_clock->NowMs(), 0, CClock::kMaxRealWaitMs));
}

int CJoinDeadline::WaitLeftMs() const
{
    return LeftUntil(JoinEndMs());
}

bool CJoinDeadline::Join(QThread *thread, const char *what) const
{
    if (!thread)
        return true;
    if (thread == QThread::currentThread()) {
        qCWarning(lcThreadJoin, "the %s thread was asked to join itself", what);
        ReportMissed(what);
        return false;
    }
    // Never ran, or gone entirely (isFinished is true already while Qt
    // still ends the thread).
    if (thread->wait(QDeadlineTimer(0)))
        return true;
    const qint64 endMs = JoinEndMs();
    // The thread's end sets the flag, which ends the clock's wait at once.
    auto ended = std::make_shared<CStopFlag>();
    const QMetaObject::Connection connection =
        QObject::connect(thread, &QThread::finished, thread, [ended] { ended->Stop(); }, Qt::DirectConnection);
    if (thread->isFinished() || !thread->isRunning())
        ended->Stop();  // it ended before the connection stood
    if (endMs > m_deadlineMs)
        qCDebug(lcThreadJoin, "the %s thread is joined late: it gets %d ms from now", what,
                kLateJoinGraceMs);
    const QDeadlineTimer realEnd = RealBound(endMs);
    while (!ended->IsStopped() && m_clock->NowMs() < endMs && !realEnd.hasExpired())
        m_clock->WaitUntil(endMs, *ended);
    QObject::disconnect(connection);
    if (!ended->IsStopped()) {
        ReportMissed(what);
        return false;
    }
    // finished() comes from the thread before Qt's end of it: its deferred
    // deletes and thread-local data go after it. A thread still there a
    // while later is blocked in that end, and its QThread must not be freed.
    if (!thread->wait(QDeadlineTimer(kFinishTailMs))) {
        qCWarning(lcThreadJoin, "the %s thread said it ended but is still in its end after %d ms", what,
                  kFinishTailMs);
        ReportMissed(what);
        return false;
    }
    return true;
}

bool CJoinDeadline::Join(QThreadPool &pool, const char *what) const
{
    const qint64 endMs = JoinEndMs();
    const QDeadlineTimer realEnd = RealBound(endMs);
    for (;;) {
        // A pool tells no one when it is done: it is asked again at a short
        // turn, so that a clock moved meanwhile ends the wait in time.
        const qint64 turn = std::min<qint64>({LeftUntil(endMs), kPoolTurnMs, realEnd.remainingTime()});
        if (pool.waitForDone(static_cast<int>(std::max<qint64>(turn, 0))))
            return true;
        if (m_clock->NowMs() >= endMs || realEnd.hasExpired()) {
            ReportMissed(what);
            return false;
        }
    }
}

QDeadlineTimer CJoinDeadline::RealBound(qint64 endMs) const
{
    // The join's span on its clock, as real time; a clock that moves slower
    // than real time, or stands, ends it after one real wait at the most.
    const qint64 span = std::max<qint64>(endMs - m_clock->NowMs(), 0);
    return QDeadlineTimer(std::max<qint64>(span, CClock::kMaxRealWaitMs));
}

void CJoinDeadline::ReportMissed(const char *what) const
{
    CCloseDown::NoteMissedJoin();
    qCWarning(lcThreadJoin,
              "the %s thread did not end within its join bound (%d ms); it is left running, and what it uses "
              "is kept until the process ends",
              what, m_boundMs);
}

// --- CCloseDown

bool CCloseDown::Begin(int boundMs, std::shared_ptr<CClock> clock)
{
    QMutexLocker lock(&g_mutex);
    if (g_closeDown)
        return false;
    g_closeDown.emplace(boundMs, std::move(clock));
    qCDebug(lcThreadJoin, "close-down begins: every thread ends within %d ms", g_closeDown->BoundMs());
    return true;
}

void CCloseDown::End()
{
    QMutexLocker lock(&g_mutex);
    g_closeDown.reset();
}

bool CCloseDown::IsRunning()
{
    QMutexLocker lock(&g_mutex);
    return g_closeDown.has_value();
}

CJoinDeadline CCloseDown::Deadline(int ownBoundMs)
{
    {
        QMutexLocker lock(&g_mutex);
        if (g_closeDown)
            return *g_closeDown;
    }
    return CJoinDeadline(ownBoundMs);
}

int CCloseDown::ThreadsLeft()
{
    return g_threadsLeft.load();
}

void CCloseDown::NoteMissedJoin()
{
    ++g_threadsLeft;
}

int CCloseDown::KeptCount()
{
    QMutexLocker lock(&g_mutex);
    return static_cast<int>(g_kept->size());
}

void CCloseDown::Keep(const void *object, const char *what)
{
    {
        QMutexLocker lock(&g_mutex);
        g_kept->push_back(object);
    }
    qCWarning(lcThreadJoin, "%s is kept until the process ends: a thread that may use it still runs", what);
}
