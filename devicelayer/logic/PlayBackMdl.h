#pragma once
// The logic module of record search, playback and download from devices
// (MODULE_PLAYBACK). It searches a device's recordings through the network
// SDK and collects the files found in CPlaybackStore, and it runs playback and
// download tasks that the playback pages have stored there under a task id,
// one CPlaybackSession per device channel ("device:channel"), so a channel
// has at most one task at a time. It is the sessions' listener and turns
// their events into CMD_PLAYBACK_EVENT notifications to the user interface
// (an error event's value, its PLAYBACK_ERROR_REASON, goes as the reason).
//
// Commands handled (requests, each answered once): 402 CMD_QUERY_RECORD
// (answered from the search completion), 403 start, 404 stop, 405 pause,
// 406 seek, 407 control, 408 decoder parameters; every other code -1.
// Records: devicelayer/protocol/PlaybackMessages.h.
//
// Threads:
// - the module's thread runs every handler and is the only one that creates,
//   uses and destroys sessions;
// - the SDK's thread may run the search completion (OnQueryRecordDone): it
//   touches only the parked map, the store and SendMessage;
// - the sessions' SDK callback and monitor threads call OnPlaybackEvent,
//   which only builds and sends a packet.
// Locks: m_sessionsMutex guards the session map for each map operation
// (leaf). A search completion that arrives after the module is gone is
// dropped: the registry of live modules (a leaf lock) is held only to take a
// lease of the module's completion slot, and the completion runs without it;
// the destructor leaves the registry and then waits for a completion in
// progress (at most the join bound).

#include "core/util/CalleeSlot.h"
#include "core/util/Clock.h"
#include "devicelayer/logic/ProcessBase.h"
#include "devicelayer/sessions/PlaybackSession.h"

#include <QMutex>

#include <map>
#include <memory>
#include <string>

class CLogicMdl;

class CPlayBackMdl : public CProcessBase, public IPlaybackListener
{
public:
    explicit CPlayBackMdl(CLogicMdl *hub, std::shared_ptr<CClock> clock = CClock::System());
    ~CPlayBackMdl() override;

    int DealWithOneRequest(PROCESS_PACKET *packet) override;
    int DealWithOneNotify(PROCESS_PACKET *packet) override;
    int DealWithOneResponse(PROCESS_PACKET *response, PROCESS_PACKET *request) override;
    // Takes no more search completions and closes every session: its task
    // stops and its monitor ends. False when a completion or a session still
    // runs: the module must be kept.
    bool StopWorkers(const CJoinDeadline &deadline) override;

    int OnPlaybackEvent(int event, CPlaybackSession *session, int value) override;
    // The end of a search (any thread): n files, 0 none, -1 failed.
    void OnQueryRecordDone(const RECORD_FILE_INFO *files, int n, int parkedId);
    // Hands the search completion to its module if that is still alive.
    static void DeliverQueryDone(CPlayBackMdl *module, const RECORD_FILE_INFO *files, int n, int parkedId);

    // --- Session map (each under the sessions mutex). Sessions are used and
    // destroyed on the module's thread only. ---
    CPlaybackSession *FindSession(const std::string &key);
    void AddSession(const std::string &key, CPlaybackSession *session);
    void RemoveSession(const std::string &key);
    void RemoveAllSessions();
    // Deletes a session taken out of the map; one whose monitor does not end
    // is kept to the process's end instead (false).
    bool DeleteSession(CPlaybackSession *session, const CJoinDeadline &deadline);
    bool DeleteSession(CPlaybackSession *session);
    int SessionCount();

    static std::string ChannelKey(int deviceId, int channel);

private:
    int HandleQueryRecord(PROCESS_PACKET *packet);
    int HandleStartPlayback(PROCESS_PACKET *packet);
    int HandleStopPlayback(PROCESS_PACKET *packet);
    int HandlePausePlayback(PROCESS_PACKET *packet);
    int HandleSeekPlayback(PROCESS_PACKET *packet);
    int HandlePlaybackControl(PROCESS_PACKET *packet);
    int HandleSetDecodeParam(PROCESS_PACKET *packet);
    int StartFileTask(PROCESS_PACKET *packet);
    int StartTimeTask(PROCESS_PACKET *packet);
    // The session of the channel, made when there is none; null when it is
    // still playing or downloading (a start is then refused).
    CPlaybackSession *IdleSessionFor(int deviceId, int channel);
    // Sets `session` to the idle session of a task's channel, set up for a
    // download when `download`: -7 when the device is gone, -10 when the
    // channel is still busy, else 0.
    int StartingSession(int deviceId, int channel, bool download, bool openPicture, const QString &downloadPath,
                        CPlaybackSession **session);
    // The session of a task (file or time by type), or null.
    CPlaybackSession *SessionOfTask(unsigned taskId, int taskType);
    void SendResponse(const PROCESS_PACKET &request, int result);

    const std::shared_ptr<CClock> m_clock;
    std::map<std::string, CPlaybackSession *> m_sessions;  // guarded by m_sessionsMutex
    QMutex m_sessionsMutex;
    // This module while it takes search completions; cleared when the hub
    // stops its workers (or by the destructor).
    CCalleeSlot<CPlayBackMdl *> m_completions{this};
    // Leaves the completions' registry and waits up to `waitMs` for a
    // completion still running; false when one still runs.
    bool RetireCompletions(int waitMs);
};
