/*
 * Answers the user interface's record searches and playback commands. A search is handed to the
 * device's vendor SDK with a heap context, and the request is parked until RecordQueryCallback
 * brings the result back through DeliverQueryDone. Playback tasks are looked up by id in
 * CPlaybackStore. Each device and channel pair has one CPlaybackSession in m_sessions, guarded by
 * m_sessionsMutex and created at the first start on that channel. Two process-wide sets, g_live
 * and g_contexts, make sure an SDK completion reaches only a module that is still registered and
 * only a context that has not been taken back. Shutdown retires completions first, then stops and
 * deletes the sessions; a session whose monitor does not end is handed to CCloseDown instead of
 * being deleted.
 */
#include "devicelayer/logic/PlayBackMdl.h"

#include "core/datacenter/DataCenter.h"
#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "devicelayer/sdk/NetSDK.h"
#include "devicelayer/sdk/SDKManager.h"
#include "devicelayer/sessions/PlaybackStore.h"

#include <QLoggingCategory>

#include <algorithm>
#include <set>

Q_DECLARE_LOGGING_CATEGORY(lcPlayback)

namespace {

// Made for each search, freed by RecordQueryCallback.
struct QUERY_CALLBACK_CONTEXT {
    // The id that ParkRequest returned; the completion uses it to take the parked request back and
    // answer it.
    int nParkedId = 0;
    // The module that started the search; it is used only if it is still in g_live.
    CPlayBackMdl *pModule = nullptr;
};

// Modules alive; a completion reaches only these.
QMutex g_liveMutex;
std::set<CPlayBackMdl *> g_live;  // guarded by g_liveMutex

// Contexts of searches whose completion is still to come. A search the SDK
// refused takes its context back (the SDK may or may not call back for it);
// a completion whose context is no longer listed is dropped unread.
QMutex g_contextMutex;
std::set<QUERY_CALLBACK_CONTEXT *> g_contexts;  // guarded by g_contextMutex

// Only the first caller for a context gets true, so only one of RecordQueryCallback and
// HandleQueryRecord's refusal path deletes it.
bool TakeContext(QUERY_CALLBACK_CONTEXT *context)
{
    QMutexLocker l(&g_contextMutex);
    return g_contexts.erase(context) == 1;
}

void RecordQueryCallback(RECORD_FILE_INFO *files, int32_t count, void *context)
{
    auto *ctx = static_cast<QUERY_CALLBACK_CONTEXT *>(context);
    // A null context, or one the refusal path already took back, is dropped without reading its
    // fields.
    if (!ctx || !TakeContext(ctx))
        return;
    if (ctx->pModule) {
        // Negative counts become -1, and then no file pointer is passed: count 7 gives n 7, count
        // 0 gives 0, count -5 gives -1, which OnQueryRecordDone answers as result -1.
        const int n = count >= 1 ? count : (count == 0 ? 0 : -1);
        CPlayBackMdl::DeliverQueryDone(ctx->pModule, count >= 1 ? files : nullptr, n, ctx->nParkedId);
    }
    // Freed whether or not the module was still live.
    delete ctx;
}

} // namespace

// A null clock falls back to CClock::System(); registering in g_live lets completions reach this
// module from now on.
CPlayBackMdl::CPlayBackMdl(CLogicMdl *hub, std::shared_ptr<CClock> clock)
    : CProcessBase(hub, false), m_clock(clock ? std::move(clock) : CClock::System())
{
    QMutexLocker l(&g_liveMutex);
    g_live.insert(this);
}

CPlayBackMdl::~CPlayBackMdl()
{
    // The hub has done this before it deletes the module (StopWorkers), and
    // keeps a module whose completion still runs; an owner that deletes it
    // directly gets the same wait here, and only a report when it misses.
    if (!RetireCompletions(kDefaultJoinMs))
        qCCritical(lcPlayback, "a search completion still ran in the playback module after the join bound");
    Stop();
    // Deletes whatever sessions StopWorkers has not already taken.
    RemoveAllSessions();
}

// Returns false when completions that are still running do not end within waitMs.
bool CPlayBackMdl::RetireCompletions(int waitMs)
{
    {
        QMutexLocker l(&g_liveMutex);
        // Once the module is out of the set, DeliverQueryDone can no longer take a new lease on
        // it.
        g_live.erase(this);
    }
    // A completion that found the module before it left the registry ends first.
    return m_completions.Set(nullptr, waitMs);
}

std::string CPlayBackMdl::ChannelKey(int deviceId, int channel)
{
    // One key per channel, for example device 12, channel 3 gives "12:3".
    return QStringLiteral("%1:%2").arg(deviceId).arg(channel).toStdString();
}

// --- Session map ---

CPlaybackSession *CPlayBackMdl::FindSession(const std::string &key)
{
    QMutexLocker l(&m_sessionsMutex);
    const auto it = m_sessions.find(key);
    // The pointer is used after the lock is released; only RemoveSession, RemoveAllSessions and
    // StopWorkers delete sessions.
    return it == m_sessions.end() ? nullptr : it->second;
}

void CPlayBackMdl::AddSession(const std::string &key, CPlaybackSession *session)
{
    QMutexLocker l(&m_sessionsMutex);
    // Overwrites without deleting; IdleSessionFor adds only after FindSession found nothing for
    // the key.
    m_sessions[key] = session;
}

void CPlayBackMdl::RemoveSession(const std::string &key)
{
    CPlaybackSession *session = nullptr;
    {
        QMutexLocker l(&m_sessionsMutex);
        const auto it = m_sessions.find(key);
        if (it == m_sessions.end())
            return;
        session = it->second;
        // Erased under the lock but deleted after it, so stopping the session never runs while the
        // map lock is held.
        m_sessions.erase(it);
    }
    DeleteSession(session);
}

void CPlayBackMdl::RemoveAllSessions()
{
    std::map<std::string, CPlaybackSession *> sessions;
    {
        QMutexLocker l(&m_sessionsMutex);
        // The swap empties the map under the lock, and every session is then deleted outside it.
        sessions.swap(m_sessions);
    }
    for (auto &entry : sessions)
        DeleteSession(entry.second);
}

bool CPlayBackMdl::DeleteSession(CPlaybackSession *session, const CJoinDeadline &deadline)
{
    // Stops its task and its monitor, without the map lock; a monitor that
    // does not end keeps its session.
    if (!session->StopMonitor(deadline)) {
        CCloseDown::KeepAlive(session, "a playback session");
        // Returns false so that StopWorkers reports the module as not fully stopped.
        return false;
    }
    delete session;
    return true;
}

bool CPlayBackMdl::DeleteSession(CPlaybackSession *session)
{
    return DeleteSession(session, CCloseDown::Deadline());
}

bool CPlayBackMdl::StopWorkers(const CJoinDeadline &deadline)
{
    // A search completion still running in the module keeps it (the hub then
    // never deletes it), as a worker does.
    // Like a join, it gets the late grace when earlier joins used up the
    // deadline.
    const bool retired = RetireCompletions(std::min(deadline.WaitLeftMs(), kDefaultJoinMs));
    if (!retired)
        qCWarning(lcPlayback, "a search completion still runs in the playback module: it is kept");
    std::map<std::string, CPlaybackSession *> sessions;
    {
        QMutexLocker l(&m_sessionsMutex);
        sessions.swap(m_sessions);
    }
    bool ok = retired;
    for (auto &entry : sessions)
        ok = DeleteSession(entry.second, deadline) && ok;
    return ok;
}

int CPlayBackMdl::SessionCount()
{
    QMutexLocker l(&m_sessionsMutex);
    return int(m_sessions.size());
}

// --- Dispatch ---

int CPlayBackMdl::DealWithOneRequest(PROCESS_PACKET *packet)
{
    switch (packet->msg.nCommand) {
    case CMD_QUERY_RECORD: return HandleQueryRecord(packet);
    case CMD_START_PLAYBACK: return HandleStartPlayback(packet);
    case CMD_STOP_PLAYBACK: return HandleStopPlayback(packet);
    case CMD_PAUSE_PLAYBACK: return HandlePausePlayback(packet);
    case CMD_SEEK_PLAYBACK: return HandleSeekPlayback(packet);
    case CMD_PLAYBACK_CONTROL: return HandlePlaybackControl(packet);
    case CMD_SET_PLAYBACK_DECODE_PARAM: return HandleSetDecodeParam(packet);
    // Commands not listed here are refused with -1.
    default: return -1;
    }
}

int CPlayBackMdl::DealWithOneNotify(PROCESS_PACKET *)
{
    // The module takes no notifications and no responses.
    return -1;
}

int CPlayBackMdl::DealWithOneResponse(PROCESS_PACKET *, PROCESS_PACKET *)
{
    return -1;
}

void CPlayBackMdl::SendResponse(const PROCESS_PACKET &request, int result)
{
    PROCESS_PACKET response;
    MakeResponse(request, &response, result);
    SendMessage(&response);
}

int CPlayBackMdl::OnPlaybackEvent(int event, CPlaybackSession *session, int value)
{
    PlaybackEventMsg m;
    m.event = event;
    // Without a session, the task type and task id go out as 0.
    m.taskType = session ? session->TaskType() : 0;
    m.taskId = session ? unsigned(session->TaskId()) : 0;
    // A session's error comes with its reason in place of the value.
    if (event == PLAYBACK_EVENT_ERROR)
        m.reason = value;
    else
        m.value = value;
    PROCESS_PACKET p;
    m.To(p.msg);
    p.nSrcModule = MODULE_PLAYBACK;
    p.nDstModule = MODULE_UI;
    SendMessage(&p);
    return 0;
}

// --- Search ---

int CPlayBackMdl::HandleQueryRecord(PROCESS_PACKET *packet)
{
    // For a search, nChannel carries the query id in CPlaybackStore.
    const unsigned queryId = unsigned(packet->msg.nChannel);
    RECORD_QUERY query;
    if (CPlaybackStore::Instance()->GetQuery(queryId, &query) != 0)
        return -1;
    // A copy taken under the device lock: an edit or a new log-in meanwhile
    // cannot change what is sent.
    DEVICE_INFO copy;
    const DEVICE_INFO *device = CDataCenter::GetInstance()->CopyDevice(query.nDeviceId, &copy) ? &copy : nullptr;
    if (!device)
        return -1;
    CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(device->nDevFac);
    // A device that is not logged in (handle 0), or one whose vendor has no SDK, fails before
    // anything is parked.
    if (device->lLoginHandle == 0 || !sdk)
        return -1;
    auto *context = new QUERY_CALLBACK_CONTEXT;
    // The request is parked, and the context listed, before the SDK call, so a completion that
    // arrives during the call still finds both.
    context->nParkedId = ParkRequest(packet);
    context->pModule = this;
    query.nLoginHandle = device->lLoginHandle;
    // Kept in a local, because once the SDK holds the context a completion may free it.
    const int parkedId = context->nParkedId;
    {
        QMutexLocker l(&g_contextMutex);
        g_contexts.insert(context);
    }
    const int result = sdk->QueryRecordFile(&query, RecordQueryCallback, context);
    // 0 means the search went out; the completion will send the answer.
    if (result == 0)
        return 0;
    // When this fails, the completion already took the context and freed it.
    if (TakeContext(context))
        delete context;
    // Answered here: the parked copy is taken back, so a completion that
    // still comes finds nothing to answer. One that came already answered.
    PROCESS_PACKET parked;
    if (TakeParkedRequest(parkedId, &parked) != 0)
        return 0;
    return result;
}

void CPlayBackMdl::DeliverQueryDone(CPlayBackMdl *module, const RECORD_FILE_INFO *files, int n, int parkedId)
{
    CCalleeSlot<CPlayBackMdl *>::Lease live;
    {
        QMutexLocker l(&g_liveMutex);
        // The lease is taken under g_liveMutex, so the module cannot leave between this check and
        // the call; the call itself runs after the lock is released.
        if (g_live.count(module))
            live = module->m_completions.Use();
    }
    if (live)
        live->OnQueryRecordDone(files, n, parkedId);
}

void CPlayBackMdl::OnQueryRecordDone(const RECORD_FILE_INFO *files, int n, int parkedId)
{
    PROCESS_PACKET request;
    if (TakeParkedRequest(parkedId, &request) != 0)
        return;  // answered already; nothing to send
    int result = -1;
    // n of 0 is still a success, with no files appended.
    if (n >= 0) {
        result = 0;
        CPlaybackStore::Instance()->AppendQueryFiles(unsigned(request.msg.nChannel), files, n);
    }
    PROCESS_PACKET response;
    MakeResponse(request, &response, result);
    // The response's nChannel carries the result, 0 or -1.
    response.msg.nChannel = result;
    SendMessage(&response);
}

// --- Tasks ---

CPlaybackSession *CPlayBackMdl::SessionOfTask(unsigned taskId, int taskType)
{
    CPlaybackStore *store = CPlaybackStore::Instance();
    // File and download-file tasks are kept in the file table; any other type is looked up as a
    // time task.
    if (taskType == PLAYBACK_TASK_FILE || taskType == PLAYBACK_TASK_DOWNLOAD_FILE) {
        Series_Play_Info_t task;
        if (store->FindFilePlayback(taskId, &task) != 0)
            return nullptr;
        return FindSession(ChannelKey(task.nDeviceId, task.nChannel));
    }
    TIME_PLAYBACK_INFO task;
    if (store->FindTimePlayback(taskId, &task) != 0)
        return nullptr;
    return FindSession(ChannelKey(task.nDeviceId, task.nChannel));
}

int CPlayBackMdl::HandleStartPlayback(PROCESS_PACKET *packet)
{
    // nParam2 carries the task type.
    const int type = packet->msg.nParam2;
    if (type == PLAYBACK_TASK_FILE || type == PLAYBACK_TASK_DOWNLOAD_FILE)
        return StartFileTask(packet);
    if (type == PLAYBACK_TASK_TIME || type == PLAYBACK_TASK_DOWNLOAD_TIME)
        return StartTimeTask(packet);
    return -1;
}

CPlaybackSession *CPlayBackMdl::IdleSessionFor(int deviceId, int channel)
{
    const std::string key = ChannelKey(deviceId, channel);
    CPlaybackSession *session = FindSession(key);
    if (!session) {
        session = new CPlaybackSession(this, m_clock);
        AddSession(key, session);
    } else if (session->PlaybackHandle() != 0) {
        return nullptr;
    }
    return session;
}

int CPlayBackMdl::StartingSession(int deviceId, int channel, bool download, bool openPicture,
                                  const QString &downloadPath, CPlaybackSession **session)
{
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(deviceId, &device))
        return -7;
    *session = IdleSessionFor(deviceId, channel);
    if (!*session)
        return -10;
    // Only downloads take the picture flag and the download path.
    if (download) {
        (*session)->SetOpenPicture(openPicture);
        (*session)->SetDownloadPath(downloadPath);
    }
    return 0;
}

int CPlayBackMdl::StartFileTask(PROCESS_PACKET *packet)
{
    const PlaybackStartMsg m = PlaybackStartMsg::From(packet->msg);
    Series_Play_Info_t task;
    if (CPlaybackStore::Instance()->FindFilePlayback(m.taskId, &task) != 0)
        return -1;  // an unknown task starts nothing, and says so
    // HandleStartPlayback routes only the two file types here, so anything other than
    // PLAYBACK_TASK_FILE is PLAYBACK_TASK_DOWNLOAD_FILE.
    const bool download = m.taskType != PLAYBACK_TASK_FILE;
    CPlaybackSession *session = nullptr;
    if (const int refused = StartingSession(task.nDeviceId, task.nChannel, download, task.bOpenPicture,
                                            m.downloadPath, &session))
        return refused;
    if (session->StartByFile(download, task, m.byRange, 0) <= 0)
        return -1;
    SendResponse(*packet, 0);
    return 0;
}

int CPlayBackMdl::StartTimeTask(PROCESS_PACKET *packet)
{
    const PlaybackStartMsg m = PlaybackStartMsg::From(packet->msg);
    TIME_PLAYBACK_INFO task;
    if (CPlaybackStore::Instance()->FindTimePlayback(m.taskId, &task) != 0)
        return -1;
    const bool download = m.taskType != PLAYBACK_TASK_TIME;
    CPlaybackSession *session = nullptr;
    if (const int refused = StartingSession(task.nDeviceId, task.nChannel, download, false, m.downloadPath, &session))
        return refused;
    if (session->StartByTime(download, task) <= 0)
        return -1;
    SendResponse(*packet, 0);
    return 0;
}

int CPlayBackMdl::HandleStopPlayback(PROCESS_PACKET *packet)
{
    const unsigned taskId = unsigned(packet->msg.nChannel);
    const int type = packet->msg.nParam2;
    std::string key;
    CPlaybackStore *store = CPlaybackStore::Instance();
    if (type == PLAYBACK_TASK_FILE || type == PLAYBACK_TASK_DOWNLOAD_FILE) {
        Series_Play_Info_t task;
        if (store->FindFilePlayback(taskId, &task) != 0)
            return -1;
        key = ChannelKey(task.nDeviceId, task.nChannel);
    } else {
        TIME_PLAYBACK_INFO task;
        if (store->FindTimePlayback(taskId, &task) != 0)
            return -1;
        key = ChannelKey(task.nDeviceId, task.nChannel);
    }
    CPlaybackSession *session = FindSession(key);
    if (!session)
        return -1;
    // Stopped first; RemoveSession then ends its monitor and deletes it outside the map lock.
    session->Stop();
    RemoveSession(key);
    SendResponse(*packet, 0);
    return 0;
}

int CPlayBackMdl::HandlePausePlayback(PROCESS_PACKET *packet)
{
    CPlaybackSession *session = SessionOfTask(unsigned(packet->msg.nChannel), packet->msg.nParam2);
    if (!session)
        return -1;
    // A refused pause is still answered, with result 1, and the request counts as handled.
    SendResponse(*packet, session->Pause() ? 0 : 1);
    return 0;
}

int CPlayBackMdl::HandleSeekPlayback(PROCESS_PACKET *packet)
{
    const PlaybackSeekMsg m = PlaybackSeekMsg::From(packet->msg);
    CPlaybackStore *store = CPlaybackStore::Instance();
    bool ok = false;
    if (m.taskType == PLAYBACK_TASK_FILE || m.taskType == PLAYBACK_TASK_DOWNLOAD_FILE) {
        Series_Play_Info_t task;
        if (store->FindFilePlayback(m.taskId, &task) != 0)
            return -1;
        CPlaybackSession *session = FindSession(ChannelKey(task.nDeviceId, task.nChannel));
        if (!session)
            return -1;
        ok = session->SeekFile(m.position, task, m.restart);
    } else {
        TIME_PLAYBACK_INFO task;
        if (store->FindTimePlayback(m.taskId, &task) != 0)
            return -1;
        CPlaybackSession *session = FindSession(ChannelKey(task.nDeviceId, task.nChannel));
        if (!session)
            return -1;
        ok = session->SeekTime(m.position, task, m.restart);
    }
    if (!ok)
        return -1;
    SendResponse(*packet, 0);
    return 0;
}

int CPlayBackMdl::HandlePlaybackControl(PROCESS_PACKET *packet)
{
    const PlaybackControlMsg m = PlaybackControlMsg::From(packet->msg);
    // taskType 0 means a file task; any other value is looked up as a time task.
    const int type = m.taskType == 0 ? PLAYBACK_TASK_FILE : PLAYBACK_TASK_TIME;
    CPlaybackSession *session = SessionOfTask(m.taskId, type);
    if (!session || !session->SetSpeed(m.command, m.value))
        return -1;
    SendResponse(*packet, 0);
    return 0;
}

int CPlayBackMdl::HandleSetDecodeParam(PROCESS_PACKET *packet)
{
    const PlaybackDecodeParamMsg m = PlaybackDecodeParamMsg::From(packet->msg);
    // Anything other than a file task, like an unknown file task, is answered with success and
    // changes nothing.
    if (m.taskType != PLAYBACK_TASK_FILE) {
        SendResponse(*packet, 0);
        return 0;
    }
    Series_Play_Info_t task;
    if (CPlaybackStore::Instance()->FindFilePlayback(m.taskId, &task) != 0) {
        SendResponse(*packet, 0);
        return 0;
    }
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(task.nDeviceId, &device))
        return -7;
    CPlaybackSession *session = FindSession(ChannelKey(task.nDeviceId, task.nChannel));
    if (!session)
        return -7;
    // A session with no playback handle refuses with -1.
    if (session->PlaybackHandle() == 0)
        return -1;
    DECODE_PARAM_INFO param;
    CPlaybackStore::Instance()->GetDecodeParam(task.nPlayWnd, &param);  // none is ever stored
    SendResponse(*packet, 0);
    return 0;
}
