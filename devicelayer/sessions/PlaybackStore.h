#pragma once
// The process-wide store through which the playback pages and the playback
// module share record searches and playback or download tasks: the queries
// and their accumulated results, the by-file tasks, the time-range tasks and
// per-window decoder parameters. Commands between the two sides carry only
// the ids; the records stay here. Query and task ids come from
// CAppContext::NextSequence, so they are unique across one run.
//
// Threads: the user interface and the playback module's thread; the search
// completion also runs on the network SDK's thread. Every operation may be
// called from any thread.
// Locks: one mutex per map (queries and results share one), each held for
// one operation only and never together with another lock of the store.
// Tasks are copied out, never handed out by pointer; a result copy shares
// its file list, which stays valid for as long as any copy holds it.

#include "platform/sdkabi/NetSdkTypes.h"

#include <QMetaType>
#include <QMutex>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// Task types of the playback commands (nParam2 of 403-408).
enum PLAYBACK_TASK_TYPE : int {
    PLAYBACK_TASK_FILE = 0,           // play by file
    PLAYBACK_TASK_TIME = 1,           // play by time
    PLAYBACK_TASK_DOWNLOAD_FILE = 2,  // download by file
    PLAYBACK_TASK_DOWNLOAD_TIME = 3,  // download by time
};

// Result limit of one device search.
constexpr int RECORD_QUERY_LIMIT = 320;

// The files a search found, as handed between widgets. Copies share the list.
struct ZR_Record_Result_Info {
    int nFileCount = 0;    // entries of the list
    int nAdded = 0;        // files the latest search completion added
    std::shared_ptr<const std::vector<RECORD_FILE_INFO>> files;
    int nReserved1 = 0;
    int nReserved2 = 0;

    const RECORD_FILE_INFO *Files() const { return files && !files->empty() ? files->data() : nullptr; }
};

// One file-playback or file-download task over a list of found files.
struct Series_Play_Info_t {
    int nSourceId = 0;            // set by the search result list; not read here
    int nTaskId = 0;
    int nDeviceId = 0;
    int nChannel = 0;
    int nPlayWnd = -1;            // playback window 0-8; its decode channel is 64 + index
    int nReserved = -1;
    intptr_t hWndWidget = 0;      // the window's widget as the decode channel knows it
    intptr_t hNativeWnd = 0;      // native window handle
    int nCurrentFile = 0;         // index into files of the file being played
    int nPlayerPort = 0;          // player port of a local-file playback
    std::vector<RECORD_FILE_INFO> files;
    bool bOpenPicture = false;    // a download opens "tmp.jpg" with the desktop's viewer when it stops
    bool bDownload = false;       // carried along with the download path
};

// One playback or download of a time range.
struct TIME_PLAYBACK_INFO {
    unsigned nTaskId = 0;
    int nReserved1 = 0;
    uint32_t tmBegin = 0;         // range begin
    uint32_t tmPlayFrom = 0;      // where playback starts or seeks to
    uint32_t tmEnd = 0;           // range end
    int nReserved2 = 0;
    int nDeviceId = 0;
    int nChannel = 0;
    int nPlayWnd = -1;            // playback window 0-8
    int nReserved3 = -1;
    intptr_t hWndWidget = 0;
    intptr_t hNativeWnd = 0;
};

struct DECODE_PARAM_INFO {
    int nKey = 0;
    int nDecodeMode = -1;
    char szKey[256] = {};
    bool bFlag = false;
    int nReserved = 0;
};

Q_DECLARE_METATYPE(ZR_Record_Result_Info)
Q_DECLARE_METATYPE(Series_Play_Info_t)

class CPlaybackStore
{
public:
    static CPlaybackStore *Instance();

    // --- Queries and results (query mutex). ---
    int PutQuery(unsigned id, const RECORD_QUERY &query);
    int GetQuery(unsigned id, RECORD_QUERY *out);
    int SetQueryStartTime(unsigned id, uint32_t time);
    int RemoveQuery(unsigned id);
    int PutQueryResult(unsigned id, const ZR_Record_Result_Info &result);
    int GetQueryResult(unsigned id, ZR_Record_Result_Info *out);
    int RemoveQueryResult(unsigned id);
    bool HasResultForChannel(int deviceId, int channel);
    bool FindResultForChannel(int deviceId, int channel, ZR_Record_Result_Info *out);
    // A search completion: appends `count` files to the query's result (an
    // empty result is stored when there is none yet); nAdded = count.
    void AppendQueryFiles(unsigned id, const RECORD_FILE_INFO *files, int count);

    // --- Tasks (each map its own mutex); 0 found, -1 absent. ---
    int PutFilePlayback(unsigned id, const Series_Play_Info_t &task);
    int SetFilePlaybackPort(unsigned id, int port);
    int FindFilePlayback(unsigned id, Series_Play_Info_t *out);
    int RemoveFilePlayback(unsigned id);
    int PutTimePlayback(unsigned id, const TIME_PLAYBACK_INFO &task);
    int FindTimePlayback(unsigned id, TIME_PLAYBACK_INFO *out);
    int RemoveTimePlayback(unsigned id);

    // --- Decoder parameters (nothing stores any, so the look-up reports -1). ---
    int PutDecodeParam(int key, const DECODE_PARAM_INFO &record);
    int GetDecodeParam(int key, DECODE_PARAM_INFO *out);

private:
    CPlaybackStore() = default;

    std::map<unsigned, RECORD_QUERY> m_queries;            // guarded by m_queryMutex
    std::map<unsigned, ZR_Record_Result_Info> m_results;   // guarded by m_queryMutex
    QMutex m_queryMutex;
    std::map<unsigned, Series_Play_Info_t> m_fileTasks;    // guarded by m_fileTaskMutex
    QMutex m_fileTaskMutex;
    std::map<unsigned, TIME_PLAYBACK_INFO> m_timeTasks;    // guarded by m_timeTaskMutex
    QMutex m_timeTaskMutex;
    std::map<int, DECODE_PARAM_INFO> m_decodeParams;       // guarded by m_decodeMutex
    QMutex m_decodeMutex;
};
