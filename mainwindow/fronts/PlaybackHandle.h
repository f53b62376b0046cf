#pragma once
// CPlaybackHandle: the playback command front. The playback window and the
// download queue call it for every operation on the nine playback windows
// (records 73-81 of the application context, decode channels 64-72) and on
// download tasks. It keeps the window records and the tasks of
// CPlaybackStore in step and either posts a request to the playback module
// (402-407, records of devicelayer/protocol/PlaybackMessages.h) or, for files
// on the PC, drives the window's decode channel itself.
//
// Window states: 0 idle, 2 device playback (by file or by time), 3 local
// file playback. Speeds are powers of two from 128 to 8192, 1024 normal.
//
// Threads: everything runs on the GUI thread. The playback window hands the
// replies and events that the message thread delivers to the GUI thread
// before calling HandleResponse / HandleNotify, and the player library's
// file-end callback is queued there too (OnFileFinished), so the window
// records and the running count are written by one thread only. Tasks are
// copied out of the store, never used through a pointer.
//
// Created once on the GUI thread at start-up (Create, by the main window),
// released at close-down; Instance() is null before and after.

#include "core/appcontext/ProcessMsg.h"
#include "devicelayer/sessions/PlaybackStore.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class CAppContext;
class CDataCenter;
class CDecodeChannel;
class CMainWidget;
class CPlayWndInfo;
class IPlaybackFrontReceiver;

struct PLAYBACK_FRONT_SERVICES {
    CAppContext *context = nullptr;     // required
    CMainWidget *mainWidget = nullptr;  // posting; null: only `poster`
    CDataCenter *dataCenter = nullptr;  // null: the process-wide one
    // Sends one message; empty: mainWidget->PostMessage.
    std::function<int(PROCESS_MSG &)> poster;
    // The decode channel of a playback window (0-8); empty: channel 64 + window
    // of the decode channel pool.
    std::function<CDecodeChannel *(int window)> channel;
    // Stops the sound of every player; empty: StopAllPlayerSound.
    std::function<bool()> stopAllSound;
    // Seconds since 1970; empty: the system clock.
    std::function<qint64()> now;
};

class CPlaybackHandle : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWindows = 9;
    static constexpr int kNormalSpeed = 1024;
    static constexpr int kMinSpeed = 128;
    static constexpr int kMaxSpeed = 8192;
    // Colours of the day bar by record type 0-4 (ARGB).
    static const uint32_t kBarColours[5];
    static constexpr uint32_t kBarEmpty = 0x80808080u;

    static CPlaybackHandle *Instance();
    // GUI thread, once: makes the front and registers it as Instance().
    static CPlaybackHandle *Create(const PLAYBACK_FRONT_SERVICES &services);
    static void Release();

    explicit CPlaybackHandle(const PLAYBACK_FRONT_SERVICES &services, QObject *parent = nullptr);
    ~CPlaybackHandle() override;

    void SetReceiver(IPlaybackFrontReceiver *receiver);
    IPlaybackFrontReceiver *Receiver() const { return m_receiver; }

    // --- requests
    // 402 for a query stored in the playback store under `queryId`.
    bool QueryRecords(unsigned queryId, int flag);
    // Plays the task's current file in its window (nPlayWnd); the task gets
    // a new id. False without a window record.
    bool StartFilePlayback(Series_Play_Info_t task);
    // Downloads the task's current file to `path` (UTF-8) through the
    // playback module; the task gets a new id (also into *taskId). False
    // when the start could not be posted (the task is not kept).
    bool StartFileDownload(Series_Play_Info_t task, const QString &path, unsigned *taskId = nullptr);
    // end: the task ends; else fileIndex -1 moves to the next file (the end
    // when there is none), another index plays that file. nextTask: a stored
    // local-file task that opens once the device has answered.
    bool StopFilePlayback(unsigned taskId, bool end, int fileIndex, unsigned nextTask, bool local);
    bool StopFileDownload(unsigned taskId);
    bool StartTimePlayback(TIME_PLAYBACK_INFO task, bool flag);
    // Downloads the task's span, tmBegin to tmEnd, of its device channel to
    // `path` (UTF-8; the caller names the file); the task gets a new id
    // (also into *taskId) and stays stored until the stop's answer (false,
    // nothing stored, when the start could not be posted). The
    // module reports its position like a file download's; the playback
    // window stops it at its end, which puts the file in place.
    bool StartTimeDownload(TIME_PLAYBACK_INFO task, const QString &path, unsigned *taskId = nullptr);
    bool StopTimeDownload(unsigned taskId);
    bool StopTimePlayback(unsigned taskId, int value, bool flag);
    void StartTimePlaybacks(const std::vector<TIME_PLAYBACK_INFO> &tasks);
    void CloseAllWindows();
    void CloseWindow(int window);
    // Opens the task's current file from the PC in its window; newTask gives
    // the task a new id first. True when the file plays.
    bool OpenLocalFile(Series_Play_Info_t task, bool newTask);
    // position: per mille of a file, or the time for a time playback.
    bool SeekWindow(int window, int position);
    // The given time task's play-from time for every time playback (in
    // all-windows mode) or for that task.
    bool SeekAllWindows(const TIME_PLAYBACK_INFO &task);
    bool TogglePause(int window);
    bool PlayFaster(int window);
    bool PlaySlower(int window);
    bool SetSound(int window, bool on);
    // level 0-10.
    bool SetVolume(int window, int level);
    // 0-10: round(volume x 10 / 65535); 0 when the window does not play.
    int GetVolume(int window);
    bool CapturePicture(int window, const QString &path, int pictureType);
    bool SetLocalRecord(int window, const QString &path, int type, bool on);

    // --- replies (GUI thread, handed over by the playback window)
    int HandleResponse(const PROCESS_MSG &request, const PROCESS_MSG &response);
    int HandleNotify(const PROCESS_MSG &message);

    // Paints the files of `result` into a day bar of 86400 pixels: from each
    // file's first second up to, not including, its last (86399 for a file
    // that ends on a later day). Record types 11-14 (pictures) paint as 1-4,
    // other types above 4 as 0.
    static void PaintTimeBar(uint32_t *bar, const ZR_Record_Result_Info &result);

    bool AllWindowsMode() const { return m_bAllWindows; }
    // The device flag of the playback requests (1; 0 for a cloud log-in
    // without the second capability byte when `fileStart`, else for any).
    int DeviceFlag(int deviceId, bool fileStart) const;

signals:
    void sig_activeWnd(int window);

private:
    // The end of a local file, queued from the player's callback.
    static void FileEndCallback(int32_t port, void *user);
    void OnFileFinished(int channelIndex);
    bool ChangeSpeed(int window, bool faster);
    void OnStartPlaybackResponse(const PROCESS_MSG &request, const PROCESS_MSG &response);
    void OnStopPlaybackResponse(const PROCESS_MSG &request);

    int Post(PROCESS_MSG &msg);
    // Posts the start (with the local path) or the stop of a download.
    int PostDownload(int command, unsigned taskId, int taskType, const QString &path = QString());
    CPlayWndInfo *Window(int window) const;
    // The record of a window in state 2 or 3, else null.
    CPlayWndInfo *PlayingWindow(int window) const;
    CDecodeChannel *Channel(int window) const;
    // The channel of the pair's first window.
    CDecodeChannel *PairChannel(int window) const;
    CDataCenter *DataCenter() const;
    qint64 Now() const;
    void ResetWindow(CPlayWndInfo *wnd);
    int PartnerNumber(const CPlayWndInfo *wnd) const;
    void FillFromFile(CPlayWndInfo *wnd, const Series_Play_Info_t &task);
    void ResetButtons(int window);
    void EmitActiveIfCurrent(int window);

    const PLAYBACK_FRONT_SERVICES m_services;
    IPlaybackFrontReceiver *m_receiver = nullptr;
    bool m_bAllWindows = false;
};
