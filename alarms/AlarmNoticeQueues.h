#pragma once
// The two queues of the alarm notice list and their trim worker.
//
// - Alarm queue: the info ids of the alarm records received, oldest first.
// - System-information queue: operation entries (info id, receive time and
//   the description cut to 255 bytes of UTF-8), oldest first.
// Both queues only name records of the application context's pool by id;
// the trim is the only code that hands them back to the pool. An append that
// brings a queue to kTrimAt entries starts the trim worker (unless it runs),
// which removes kTrimCount entries of each queue that holds kTrimAt or more:
// first the entries whose record is read (or no longer in the pool), oldest
// first, then the oldest of the rest.
//
// Threads: appends, snapshots and the destructor on the owner's (GUI)
// thread; the trim on its worker. Each queue has its own mutex; the two are
// never held together. The trim calls the pool (whose mutex is a leaf) while
// it holds a queue's mutex.

#include "core/appcontext/MyThread.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

class CAppContext;

struct SYS_INFO_ENTRY {
    unsigned infoId = 0;
    std::int64_t tReceived = 0;
    char description[256] = {};   // UTF-8, zero-terminated
};

class CAlarmNoticeQueues
{
public:
    static constexpr int kTrimAt = 500;
    static constexpr int kTrimCount = 250;
    static constexpr int kTrimWaitMs = 5000;   // bound of the close-down wait

    explicit CAlarmNoticeQueues(CAppContext *context);
    ~CAlarmNoticeQueues();

    CAlarmNoticeQueues(const CAlarmNoticeQueues &) = delete;
    CAlarmNoticeQueues &operator=(const CAlarmNoticeQueues &) = delete;

    // True when the append started the trim worker.
    bool AppendAlarm(unsigned infoId);
    bool AppendSysInfo(unsigned infoId, std::int64_t received, const QString &description);

    std::vector<unsigned> Alarms() const;
    std::vector<SYS_INFO_ENTRY> SysInfos() const;
    int AlarmCount() const;
    int SysInfoCount() const;

    // Both trims, one after the other (what the worker runs).
    void TrimQueues();
    // Waits for a running trim worker; false at the bound.
    bool WaitTrim(int timeoutMs = kTrimWaitMs);
    // Trims run to their end since construction (a marker for tests).
    int TrimsDone() const { return m_trims.load(); }

private:
    static int TrimThreadProc(void *queues);
    bool StartTrimIfDue(int size);
    // Removes entries and hands their records back to the pool; `ids`
    // reads the id of an entry.
    template <typename Queue, typename IdOf>
    void TrimQueue(Queue &queue, QMutex &mutex, IdOf ids);

    CAppContext *const m_ctx;
    mutable QMutex m_alarmMutex;
    std::deque<unsigned> m_alarms;               // guarded by m_alarmMutex
    mutable QMutex m_sysMutex;
    std::deque<SYS_INFO_ENTRY> m_sysInfos;       // guarded by m_sysMutex
    CMyThread m_trimWorker;                      // started by the owner's thread only
    std::atomic<int> m_trims{0};
};
