/*
 * Keeps two mutex-guarded deques, alarm info ids and operation entries, and caps their length with
 * a worker thread. Each append pushes under its own queue's mutex and releases it. It then passes
 * the new size to StartTrimIfDue, which joins the last run and starts m_trimWorker on
 * TrimThreadProc. TrimQueues trims the alarm queue first and the system-information queue second,
 * each under its own mutex. It hands removed records back to the pool and counts finished runs in
 * m_trims. Snapshots copy a queue out under its mutex.
 */
#include "alarms/AlarmNoticeQueues.h"

#include "core/appcontext/AppContext.h"
#include "core/util/FixedText.h"
#include "core/util/ThreadJoin.h"

#include <QMutexLocker>

CAlarmNoticeQueues::CAlarmNoticeQueues(CAppContext *context)
    : m_ctx(context)
{
    // The worker runs TrimThreadProc with this object as its argument.
    m_trimWorker.SetThreadFunc(&CAlarmNoticeQueues::TrimThreadProc, this);
    m_trimWorker.setObjectName(QStringLiteral("NoticeTrim"));
    m_trimWorker.SetStopTimeout(kTrimWaitMs);
    m_trimWorker.setObjectName(QStringLiteral("NoticeTrim"));
}

CAlarmNoticeQueues::~CAlarmNoticeQueues()
{
    // A trim only walks the two queues under their mutexes: it ends.
    WaitTrim(kTrimWaitMs);
}

int CAlarmNoticeQueues::TrimThreadProc(void *queues)
{
    static_cast<CAlarmNoticeQueues *>(queues)->TrimQueues();
    return 0;
}

bool CAlarmNoticeQueues::StartTrimIfDue(int size)
{
    // A size from either queue starts a trim of both. While a trim runs, appends start none, so a
    // queue can pass kTrimAt until an append after the run ends.
    if (size < kTrimAt || m_trimWorker.isRunning())
        return false;
    // A finished run is joined before the next start.
    if (!WaitTrim(kTrimWaitMs))
        return false;
    m_trimWorker.start(QThread::InheritPriority);
    return true;
}

bool CAlarmNoticeQueues::AppendAlarm(unsigned infoId)
{
    int size = 0;
    {
        QMutexLocker lock(&m_alarmMutex);
        m_alarms.push_back(infoId);
        size = static_cast<int>(m_alarms.size());
    }
    return StartTrimIfDue(size);
}

bool CAlarmNoticeQueues::AppendSysInfo(unsigned infoId, std::int64_t received, const QString &description)
{
    SYS_INFO_ENTRY entry;
    entry.infoId = infoId;
    entry.tReceived = received;
    // CopyFixedText cuts the description to fit the 256-byte field.
    CopyFixedText(entry.description, description);
    int size = 0;
    {
        QMutexLocker lock(&m_sysMutex);
        m_sysInfos.push_back(entry);
        size = static_cast<int>(m_sysInfos.size());
    }
    return StartTrimIfDue(size);
}

std::vector<unsigned> CAlarmNoticeQueues::Alarms() const
{
    QMutexLocker lock(&m_alarmMutex);
    return std::vector<unsigned>(m_alarms.begin(), m_alarms.end());
}

std::vector<SYS_INFO_ENTRY> CAlarmNoticeQueues::SysInfos() const
{
    QMutexLocker lock(&m_sysMutex);
    return std::vector<SYS_INFO_ENTRY>(m_sysInfos.begin(), m_sysInfos.end());
}

int CAlarmNoticeQueues::AlarmCount() const
{
    QMutexLocker lock(&m_alarmMutex);
    return static_cast<int>(m_alarms.size());
}

int CAlarmNoticeQueues::SysInfoCount() const
{
    QMutexLocker lock(&m_sysMutex);
    return static_cast<int>(m_sysInfos.size());
}

template <typename Queue, typename IdOf>
void CAlarmNoticeQueues::TrimQueue(Queue &queue, QMutex &mutex, IdOf idOf)
{
    QMutexLocker lock(&mutex);
    // A queue under kTrimAt is left alone even when the other queue started the run.
    if (static_cast<int>(queue.size()) < kTrimAt)
        return;
    int removed = 0;
    // Read records first (a record the pool no longer holds counts as read).
    for (auto it = queue.begin(); it != queue.end() && removed < kTrimCount;) {
        ALARM_INFO record;
        const unsigned id = idOf(*it);
        const bool known = m_ctx && m_ctx->FindAlarmInfo(id, &record);
        // An id the pool no longer knows is erased without a release, since there is nothing to
        // hand back.
        if (!known || record.byRead) {
            if (known)
                m_ctx->ReleaseAlarmInfo(id);
            it = queue.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    // Then the oldest, whatever their flag.
    while (removed < kTrimCount && !queue.empty()) {
        if (m_ctx)
            m_ctx->ReleaseAlarmInfo(idOf(queue.front()));
        queue.pop_front();
        ++removed;
    }
}

void CAlarmNoticeQueues::TrimQueues()
{
    TrimQueue(m_alarms, m_alarmMutex, [](unsigned id) { return id; });
    TrimQueue(m_sysInfos, m_sysMutex, [](const SYS_INFO_ENTRY &e) { return e.infoId; });
    // The count rises only after both queues are done.
    ++m_trims;
}

bool CAlarmNoticeQueues::WaitTrim(int timeoutMs)
{
    // Answers whether the worker was joined within timeoutMs.
    return CCloseDown::Deadline(timeoutMs).Join(&m_trimWorker, "alarm notice trim");
}
