/*
 * Keeps one shared set of maps: record searches and their results, file and time-range tasks, and
 * decoder parameters. Each operation takes the mutex of the map it touches for its whole run and
 * copies records in or out by value. AppendQueryFiles grows a result by building a new file list
 * from the old one plus the added files, so copies already handed out keep the list they were
 * given. Look-ups return 0 or -1 (true or false for the channel search) and leave the output
 * untouched when nothing matches.
 */
#include "devicelayer/sessions/PlaybackStore.h"

CPlaybackStore *CPlaybackStore::Instance()
{
    // Made once, thread-safely, and never destroyed; the records it hands
    // out can travel in queued signals from then on.
    static CPlaybackStore *store = [] {
        // The types are registered inside the initializer, so registration runs once, before any
        // caller can reach the store.
        qRegisterMetaType<ZR_Record_Result_Info>("ZR_Record_Result_Info");
        qRegisterMetaType<Series_Play_Info_t>("Series_Play_Info_t");
        return new CPlaybackStore();
    }();
    return store;
}

int CPlaybackStore::PutQuery(unsigned id, const RECORD_QUERY &query)
{
    QMutexLocker l(&m_queryMutex);
    // Overwrites any query already stored under the id; always 0.
    m_queries[id] = query;
    return 0;
}

int CPlaybackStore::GetQuery(unsigned id, RECORD_QUERY *out)
{
    QMutexLocker l(&m_queryMutex);
    const auto it = m_queries.find(id);
    // A null output counts as a miss here and gives -1. The task look-ups instead accept null to
    // test presence.
    if (it == m_queries.end() || !out)
        return -1;
    *out = it->second;
    return 0;
}

int CPlaybackStore::SetQueryStartTime(unsigned id, uint32_t time)
{
    QMutexLocker l(&m_queryMutex);
    const auto it = m_queries.find(id);
    if (it == m_queries.end())
        return -1;
    // Changes only the start time of a stored query; -1 when the id is unknown.
    it->second.tmStart = time;
    return 0;
}

int CPlaybackStore::RemoveQuery(unsigned id)
{
    QMutexLocker l(&m_queryMutex);
    // Erasing an absent id is no error, so this is always 0.
    m_queries.erase(id);
    return 0;
}

int CPlaybackStore::PutQueryResult(unsigned id, const ZR_Record_Result_Info &result)
{
    QMutexLocker l(&m_queryMutex);
    m_results[id] = result;
    return 0;
}

int CPlaybackStore::GetQueryResult(unsigned id, ZR_Record_Result_Info *out)
{
    QMutexLocker l(&m_queryMutex);
    const auto it = m_results.find(id);
    if (it == m_results.end() || !out)
        return -1;
    *out = it->second;
    return 0;
}

int CPlaybackStore::RemoveQueryResult(unsigned id)
{
    QMutexLocker l(&m_queryMutex);
    // 0 only when an entry was actually erased.
    return m_results.erase(id) ? 0 : -1;
}

bool CPlaybackStore::FindResultForChannel(int deviceId, int channel, ZR_Record_Result_Info *out)
{
    QMutexLocker l(&m_queryMutex);
    // A result matches by its first file only. The first result in ascending id order whose first
    // file names the device and channel wins, and empty results are skipped.
    for (const auto &entry : m_results) {
        const ZR_Record_Result_Info &r = entry.second;
        const RECORD_FILE_INFO *first = r.Files();
        if (r.nFileCount < 1 || !first)
            continue;
        if (first->nDeviceId == deviceId && first->byChannel == channel) {
            if (out)
                *out = r;
            return true;
        }
    }
    return false;
}

bool CPlaybackStore::HasResultForChannel(int deviceId, int channel)
{
    return FindResultForChannel(deviceId, channel, nullptr);
}

void CPlaybackStore::AppendQueryFiles(unsigned id, const RECORD_FILE_INFO *files, int count)
{
    // A null list or a negative count appends nothing, but a result is still stored, with nAdded
    // 0.
    if (!files || count < 0)
        count = 0;
    QMutexLocker l(&m_queryMutex);
    ZR_Record_Result_Info next;
    auto list = std::make_shared<std::vector<RECORD_FILE_INFO>>();
    const auto it = m_results.find(id);
    // The old list is copied, not extended, because earlier copies share it as a const vector.
    // Example: 3 stored files plus count 2 give a new list of 5, with nFileCount 5 and nAdded 2.
    if (it != m_results.end() && it->second.files)
        *list = *it->second.files;
    list->insert(list->end(), files, files + count);
    next.nFileCount = int(list->size());
    next.nAdded = count;
    if (!list->empty())
        next.files = list;
    // Replaces the whole entry, so the reserved fields return to 0.
    m_results[id] = next;
}

int CPlaybackStore::PutFilePlayback(unsigned id, const Series_Play_Info_t &task)
{
    QMutexLocker l(&m_fileTaskMutex);
    m_fileTasks[id] = task;
    return 0;
}

int CPlaybackStore::SetFilePlaybackPort(unsigned id, int port)
{
    QMutexLocker l(&m_fileTaskMutex);
    const auto it = m_fileTasks.find(id);
    if (it == m_fileTasks.end())
        return -1;
    // Only an existing task gets the port; -1 otherwise.
    it->second.nPlayerPort = port;
    return 0;
}

int CPlaybackStore::FindFilePlayback(unsigned id, Series_Play_Info_t *out)
{
    QMutexLocker l(&m_fileTaskMutex);
    const auto it = m_fileTasks.find(id);
    if (it == m_fileTasks.end())
        return -1;
    // With a null output this only tests whether the task exists.
    if (out)
        *out = it->second;
    return 0;
}

int CPlaybackStore::RemoveFilePlayback(unsigned id)
{
    QMutexLocker l(&m_fileTaskMutex);
    return m_fileTasks.erase(id) ? 0 : -1;
}

int CPlaybackStore::PutTimePlayback(unsigned id, const TIME_PLAYBACK_INFO &task)
{
    QMutexLocker l(&m_timeTaskMutex);
    m_timeTasks[id] = task;
    return 0;
}

int CPlaybackStore::FindTimePlayback(unsigned id, TIME_PLAYBACK_INFO *out)
{
    QMutexLocker l(&m_timeTaskMutex);
    const auto it = m_timeTasks.find(id);
    if (it == m_timeTasks.end())
        return -1;
    if (out)
        *out = it->second;
    return 0;
}

int CPlaybackStore::RemoveTimePlayback(unsigned id)
{
    QMutexLocker l(&m_timeTaskMutex);
    return m_timeTasks.erase(id) ? 0 : -1;
}

int CPlaybackStore::PutDecodeParam(int key, const DECODE_PARAM_INFO &record)
{
    QMutexLocker l(&m_decodeMutex);
    m_decodeParams[key] = record;
    return 0;
}

int CPlaybackStore::GetDecodeParam(int key, DECODE_PARAM_INFO *out)
{
    QMutexLocker l(&m_decodeMutex);
    const auto it = m_decodeParams.find(key);
    if (it == m_decodeParams.end())
        return -1;
    if (out)
        *out = it->second;
    return 0;
}
