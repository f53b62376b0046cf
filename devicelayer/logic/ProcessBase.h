#pragma once
// Base of the logic modules: a worker thread with an inbox, the copies of the
// requests it sent and still waits for (pending), and the requests it has set
// aside until a later event (parked). Each message is handled on the module's
// own thread and dispatched by its kind to one of three virtual handlers.
//
// Threads: one thread per module runs run() and every handler. PushMessage,
// SendMessage, ParkRequest and TakeParkedRequest may be called from any thread
// (the hub, other modules, SDK callback threads, the UI).
// Locks: m_inboxMutex, m_pendingMutex and m_parkedMutex are leaves: the base
// never holds two of them at once, and no handler runs with one held.

#include "core/appcontext/IdCounter.h"
#include "core/appcontext/ProcessMsg.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <climits>
#include <type_traits>

class CLogicMdl;

// The unit that inboxes and both maps hold: a message with the ids of the
// module that sent it and of the module the hub delivers it to (MODULE_ID).
struct PROCESS_PACKET {
    PROCESS_MSG msg;
    int nSrcModule = 0;
    int nDstModule = 0;
};
static_assert(std::is_trivially_copyable<PROCESS_PACKET>::value, "packets are copied whole");

class CProcessBase : public QThread
{
public:
    // Longest idle wait of the run loop: with the inbox empty the loop sleeps
    // until a packet is pushed or a stop requested (either wakes it at once),
    // and looks again after this long at the latest.
    static constexpr int kIdleWaitMs = 1000;

    CProcessBase(CLogicMdl *parent, bool router);
    ~CProcessBase() override;

    virtual void Start(int priority = QThread::InheritPriority);
    // Bound of a thread join when the caller names none (the "thread joins"
    // wait of the settings, 5 s by default).
    static constexpr int kDefaultJoinMs = 5000;

    // Sets the stop flag and wakes the loop, without waiting.
    void RequestStop();
    // Sets the stop flag and waits up to `timeout` ms for the thread; the
    // handler in progress completes first. Returns whether the thread ended.
    virtual bool Stop(unsigned long timeout = kDefaultJoinMs);

    virtual int RouteMessage(PROCESS_PACKET *packet);
    // 0: the handler answered (or will answer after a parked wait); any other
    // value: the base answers with that value in nResult.
    virtual int DealWithOneRequest(PROCESS_PACKET *packet);
    virtual int DealWithOneNotify(PROCESS_PACKET *packet);
    virtual int DealWithOneResponse(PROCESS_PACKET *response, PROCESS_PACKET *request);

    // Handles at most one packet: 1 when the inbox was empty, else 0.
    int ProcessOneMessage();

    static void MakeResponse(const PROCESS_PACKET &request, PROCESS_PACKET *out, int result);

    // Called on the addressee: appends a copy to its inbox. Refused (-1) once
    // the module has stopped, so nothing is queued that nobody will handle.
    int PushMessage(const PROCESS_PACKET *packet);
    // Stamps and keeps a copy of a request, then pushes the packet to `target`
    // (the parent hub when null). -1 when there is no target.
    int SendMessage(PROCESS_PACKET *packet, CProcessBase *target = nullptr);

    int AddPendingRequest(const PROCESS_PACKET *packet);
    int TakePendingRequest(unsigned seq, PROCESS_PACKET *out);
    int ParkRequest(const PROCESS_PACKET *packet);
    int TakeParkedRequest(int id, PROCESS_PACKET *out);
    unsigned NextSequence() { return m_sequence.Next(); }

    bool IsStopping() const { return m_stop.load(); }

    // Longest idle wait of the run loop, ms (kIdleWaitMs unless set; read at
    // every wait). A test sets a long one to show that pushes and stops wake
    // the loop.
    void SetIdleWaitMs(int ms) { m_idleWaitMs.store(ms > 0 ? ms : kIdleWaitMs); }
    // Idle waits the run loop has begun: a test sees by it that the loop has
    // reached its wait.
    int IdleWaits() const { return m_idleWaits.load(); }
    CLogicMdl *Parent() const { return m_parent; }

protected:
    void run() override;
    // Hands a packet to the handler of its kind; a request whose handler
    // answers non-zero gets that value as its response, sent to the parent.
    void DispatchByKind(PROCESS_PACKET *packet);

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_idleWaitMs{kIdleWaitMs};
    std::atomic<int> m_idleWaits{0};
    CLogicMdl *m_parent;
    const bool m_router;

    QList<PROCESS_PACKET> m_inbox;
    QMutex m_inboxMutex;
    QWaitCondition m_inboxNotEmpty;  // with m_inboxMutex

    QMap<unsigned, PROCESS_PACKET> m_pending;
    QMutex m_pendingMutex;
    CIdCounter m_sequence;

    QMap<int, PROCESS_PACKET> m_parked;
    QMutex m_parkedMutex;
    CIdCounter m_parkedIds;
};
