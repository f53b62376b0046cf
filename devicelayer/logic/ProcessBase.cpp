/*
 * Runs a logic module as a QThread whose loop takes one packet at a time from a mutex-guarded
 * inbox and either routes it (router modules) or dispatches it by kind to the virtual handlers.
 * Requests sent through SendMessage get a sequence number and a copy in the pending map, so the
 * response with that number is paired with its request before DealWithOneResponse runs. Parked
 * requests wait under ids from their own counter until TakeParkedRequest hands them back. The stop
 * flag, set under the inbox lock, both ends the loop and makes PushMessage refuse further packets.
 */
#include "devicelayer/logic/ProcessBase.h"

#include "devicelayer/logic/LogicMdl.h"

#include "core/util/Clock.h"

CProcessBase::CProcessBase(CLogicMdl *parent, bool router)
    : m_parent(parent), m_router(router)
{
}

CProcessBase::~CProcessBase()
{
    // Owners stop the thread first and delete only a thread that ended; one
    // that still runs here is given the join bound once more.
    if (isRunning() && !Stop())
        qCritical("a logic module is destroyed while its thread still runs");
    {
        QMutexLocker l(&m_inboxMutex);
        m_inbox.clear();
    }
    {
        QMutexLocker l(&m_pendingMutex);
        m_pending.clear();
    }
    QMutexLocker l(&m_parkedMutex);
    m_parked.clear();
}

void CProcessBase::Start(int priority)
{
    start(static_cast<QThread::Priority>(priority));
}

void CProcessBase::RequestStop()
{
    QMutexLocker l(&m_inboxMutex);
    m_stop.store(true);
    m_inboxNotEmpty.wakeAll();
}

bool CProcessBase::Stop(unsigned long timeout)
{
    // The flag is set first, so even a thread that is not running refuses later pushes.
    RequestStop();
    if (!isRunning())
        return true;
    // A module stopping from its own thread cannot wait for itself; it reports false, and the loop
    // ends after the current handler.
    if (QThread::currentThread() == this)
        return false;
    return wait(timeout);
}

int CProcessBase::RouteMessage(PROCESS_PACKET *)
{
    return 0;
}

int CProcessBase::DealWithOneRequest(PROCESS_PACKET *)
{
    return 0;
}

int CProcessBase::DealWithOneNotify(PROCESS_PACKET *)
{
    return 0;
}

int CProcessBase::DealWithOneResponse(PROCESS_PACKET *, PROCESS_PACKET *)
{
    return 0;
}

void CProcessBase::run()
{
    const bool polling = QueuePollingMode();
    while (!m_stop.load()) {
        // Zero means a packet was handled, so the loop looks again at once; only an empty inbox
        // leads to the wait.
        if (ProcessOneMessage() == 0)
            continue;
        // Pushes and stops take m_inboxMutex to wake us: checked and waited
        // under it, neither can slip in between.
        QMutexLocker l(&m_inboxMutex);
        if (m_inbox.isEmpty() && !m_stop.load()) {
            m_idleWaits.fetch_add(1);
            // In polling mode the wait is the fixed polling turn, not the settable idle wait.
            const int idleMs = polling ? kQueuePollingTurnMs : m_idleWaitMs.load();
            m_inboxNotEmpty.wait(&m_inboxMutex, static_cast<unsigned long>(idleMs));
        }
    }
}

int CProcessBase::ProcessOneMessage()
{
    PROCESS_PACKET packet;
    {
        QMutexLocker l(&m_inboxMutex);
        if (m_inbox.isEmpty())
            return 1;
        // The copy is taken and the lock released before the handler runs, so pushes from other
        // threads never wait for a handler.
        packet = m_inbox.takeFirst();
    }

    if (m_router)
        RouteMessage(&packet);
    else
        DispatchByKind(&packet);
    return 0;
}

void CProcessBase::DispatchByKind(PROCESS_PACKET *packet)
{
    switch (packet->msg.nKind) {
    case MSG_REQUEST: {
        const int r = DealWithOneRequest(packet);
        // For example, an unknown command's -1 becomes a response with nResult -1 sent to the hub;
        // without a parent no answer is sent.
        if (r != 0 && m_parent) {
            PROCESS_PACKET response;
            MakeResponse(*packet, &response, r);
            m_parent->PushMessage(&response);
        }
        break;
    }
    case MSG_RESPONSE: {
        PROCESS_PACKET request;
        // A response whose sequence has no pending copy, unknown or already taken, reaches no
        // handler.
        if (TakePendingRequest(packet->msg.nSeq, &request) == 0)
            DealWithOneResponse(packet, &request);
        break;
    }
    case MSG_NOTIFY:
        DealWithOneNotify(packet);
        break;
    default:
        break;
    }
}

void CProcessBase::MakeResponse(const PROCESS_PACKET &request, PROCESS_PACKET *out, int result)
{
    *out = PROCESS_PACKET();
    out->msg = request.msg;
    // Source and destination swap so the response returns to the asker; the copied msg keeps the
    // sequence that pairs it.
    out->nSrcModule = request.nDstModule;
    out->nDstModule = request.nSrcModule;
    out->msg.nKind = MSG_RESPONSE;
    out->msg.nResult = result;
}

int CProcessBase::PushMessage(const PROCESS_PACKET *packet)
{
    QMutexLocker l(&m_inboxMutex);
    if (m_stop.load())
        return -1;
    m_inbox.append(*packet);
    m_inboxNotEmpty.wakeOne();
    return 0;
}

int CProcessBase::SendMessage(PROCESS_PACKET *packet, CProcessBase *target)
{
    if (!target)
        target = m_parent;
    if (!target)
        return -1;
    if (packet->msg.nKind == MSG_REQUEST) {
        packet->msg.nSeq = NextSequence();
        // The copy is stored before the push, so a response handled on another thread at once
        // still finds it.
        AddPendingRequest(packet);
    }
    target->PushMessage(packet);
    return 0;
}

int CProcessBase::AddPendingRequest(const PROCESS_PACKET *packet)
{
    QMutexLocker l(&m_pendingMutex);
    m_pending.insert(packet->msg.nSeq, *packet);
    return 0;
}

int CProcessBase::TakePendingRequest(unsigned seq, PROCESS_PACKET *out)
{
    QMutexLocker l(&m_pendingMutex);
    auto it = m_pending.find(seq);
    if (it == m_pending.end())
        return -1;
    *out = it.value();
    m_pending.erase(it);
    return 0;
}

int CProcessBase::ParkRequest(const PROCESS_PACKET *packet)
{
    QMutexLocker l(&m_parkedMutex);
    // Parked ids come from their own counter, apart from request sequences.
    const int id = static_cast<int>(m_parkedIds.Next());
    m_parked.insert(id, *packet);
    return id;
}

int CProcessBase::TakeParkedRequest(int id, PROCESS_PACKET *out)
{
    QMutexLocker l(&m_parkedMutex);
    auto it = m_parked.find(id);
    if (it == m_parked.end())
        return -1;
    *out = it.value();
    // Erased on taking, so a second take of the same id gets -1 and a parked request is answered
    // at most once.
    m_parked.erase(it);
    return 0;
}
