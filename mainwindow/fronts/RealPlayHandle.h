#pragma once
// CRealPlayHandle: the live-video command front. It turns the operator's
// live actions (opening and closing channels in the 64 live panes and the 9
// alarm-video panes, log-in and log-out, talk, manual recording, snapshots,
// sound, colour, volume, PTZ) into PROCESS_MSG commands posted through the
// main window, and handles what comes back: the replies to its requests and
// the live notifications (HandleResponse, HandleNotify). It keeps the table
// of parked commands: a command that waits for its device's log-in; the
// parked id travels in the log-in request's nContextId and the log-in reply
// takes the command out again.
//
// The front is created once on the GUI thread at start-up (Create) and
// registered with the main window's road; Instance() is null before and
// after. Widgets are reached only through the main window's wrappers, whose
// signals Qt queues to the GUI thread.
//
// Threads:
// - the request operations: the GUI thread, and the message thread (reply
//   handlers that send follow-up commands); the plan runner reaches them on
//   the GUI thread;
// - HandleResponse / HandleNotify: the message thread, one message at a time.
// - the recording starts (ToggleRecord, StartRecordAll) and the ports'
//   setters: the GUI thread, which never waits in them: a start that needs
//   the record clean-up first is queued and finished when the clean-up's end
//   (or its bound on the front's clock) reaches the GUI thread.
// Window records are read and written by those two threads without a lock
// (see CPlayWndInfo).
//
// A snapshot or manual recording that fails says why in its pane (live or
// alarm-video) and in the log: the device is not logged in, the picture or
// record folder cannot be written (with the system's reason), its disk is
// full, or what the live module answered. A record start into a folder the
// client cannot write is refused before it is sent.
// Locks:
// - m_parkedMutex guards the parked table; a leaf, never held while posting.
// - Each installed port sits in a slot of its own (CCalleeSlot): a call takes
//   the port out and runs with no lock of the front held, so a port may call
//   back into the front or take its own locks. A setter waits until no call
//   uses the port it replaced (ports never wait for the GUI thread; at most
//   kPortWaitMs, a miss is reported): once it has returned true the old port
//   may go; after false it may still be in use and is kept.

#include "core/appcontext/IdCounter.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/util/CalleeSlot.h"
#include "core/util/Clock.h"
#include "mainwindow/ports/LiveFrontPorts.h"
#include "mainwindow/ports/LiveVideoFrontPort.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CAppContext;
class CClockAlarm;
class CDataCenter;
class CMainWidget;
class CPlayWndInfo;
class ISidePanel;

// Sends one message; 0 when a hub took it.
using MessagePoster = std::function<int(PROCESS_MSG &msg)>;

struct LIVE_FRONT_SERVICES {
    CAppContext *context = nullptr;   // required
    CMainWidget *mainWidget = nullptr; // wrappers; null: widgets are not told
    CDataCenter *dataCenter = nullptr; // null: the process-wide one
    std::shared_ptr<CClock> clock;     // null: the system clock
    MessagePoster poster;              // empty: mainWidget->PostMessage
    // Bound of the wait for the record clean-up when the disk is full, ms of
    // the clock.
    int cleanupWaitMs = 10000;
};

class CRealPlayHandle : public ILiveVideoFront
{
public:
    // Results of the recording starts. RECORD_WAITING: the disk is full and
    // overwriting is on; the start waits for the record clean-up (the pane
    // says so) and happens, or is refused in the pane, when it has ended or
    // its bound (cleanupWaitMs) has passed.
    // RECORD_NOT_WRITABLE: the record folder cannot be written; the pane
    // says why.
    enum { RECORD_OK = 0, RECORD_NO_FOLDER = -1, RECORD_DISK = -2, RECORD_NOT_WRITABLE = -3, RECORD_WAITING = 2 };
    // Capture kind of a manual snapshot of a live pane.
    static constexpr int kManualCapture = 14;

    // The registered front, null before Create and after Release.
    static CRealPlayHandle *Instance();
    // GUI thread, once: makes the front and registers it as Instance().
    static CRealPlayHandle *Create(const LIVE_FRONT_SERVICES &services);
    static void Release();

    explicit CRealPlayHandle(const LIVE_FRONT_SERVICES &services);
    ~CRealPlayHandle() override;

    CRealPlayHandle(const CRealPlayHandle &) = delete;
    CRealPlayHandle &operator=(const CRealPlayHandle &) = delete;

    // How long a port setter waits for a call of the port it replaced, ms.
    static constexpr int kPortWaitMs = 5000;

    // Ports (null clears). True when no call uses the port replaced.
    bool SetEmap(IEmapAlarmPort *emap);
    bool SetAlarmVideo(IAlarmVideoPort *dialog);
    bool SetSidePanel(ISidePanel *panel);
    bool SetStorageIndex(IStorageIndexPort *index);

    // --- requests
    void LoginDevice(int deviceId);
    void LogoutDevice(int deviceId);
    void CloseDeviceVideosAndLogout(int deviceId, int loginHandle, int mode);
    void OpenVideo(int deviceId, int channel, int streamType, int window, int kind);
    void CloseChannelVideos(int deviceId, int channel);
    void CloseVideo(int window, int kind);
    void CloseAllVideos();
    bool CloseDeviceVideos(int deviceId, int logoutFlag);
    void StartTalk(int deviceId, int value);
    void StopTalk(int deviceId);
    void NotifyDeviceOffline(int deviceId);
    int StartRecordAll();
    void StopRecordAll();
    int ToggleRecord(int window);
    void StartRecord(const CPlayWndInfo *wnd);
    void StopRecord(const CPlayWndInfo *wnd);
    void StopRecordChannel(int deviceId, int channel);
    bool CapturePicture(int window, const QString &path, int value);
    bool OpenSound(const CPlayWndInfo *wnd);
    bool CloseSound(const CPlayWndInfo *wnd);
    bool SetColor(int brightness, int contrast, int saturation, int hue);
    bool GetColor(const CPlayWndInfo *wnd);
    bool SetVolume(const CPlayWndInfo *wnd, int volume);
    bool GetVolume(const CPlayWndInfo *wnd);
    void SendPtzCommand(int code, int second, int speed);
    void NotifyDeviceAdded(int deviceId);
    void NotifyDeviceRemoved(int deviceId);
    void NotifyDeviceChanged(int deviceId);
    // Sets a live window's decode mode (159) from the channel's stored
    // preview record: mode 3 pairs the window with the next one (63 with 0),
    // another mode undoes a pair. Only for a window showing main-stream live
    // video opened from the live view, and only when the stored record is
    // enabled; the reply updates the buttons of the windows it names.
    void PairWindowsForDecodeParam(int deviceId, int channel, int window, int mode);

    // --- parked commands
    unsigned ParkCommand(const PROCESS_MSG &msg);
    int TakeParkedCommand(unsigned id, PROCESS_MSG *out);
    int ParkedCount() const;

    // --- replies (message thread)
    void HandleResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override;
    void HandleNotify(const PROCESS_MSG &message) override;

private:
    // Button of a video pane that shows the recording.
    static constexpr int kRecordButton = 1;

    int Post(PROCESS_MSG &msg);
    void PostNotify(int command, int deviceId);
    CDataCenter *DataCenter() const;
    CPlayWndInfo *Window(int window, int kind) const;
    int StartRecordChecked(CPlayWndInfo *wnd, bool *stop);
    // Queues the pane's record start behind the record clean-up, which it
    // starts; RECORD_WAITING, or RECORD_DISK when nothing can clean.
    int StartRecordAfterCleanup(const CPlayWndInfo *wnd);
    // The clean-up has ended (it handled request `handled`), or its bound has
    // passed: the queued starts happen where there is room now, else their
    // panes say the disk is full.
    void OnRecordCleanupEnded(quint64 handled);
    void FinishRecordsAfterCleanup(bool boundPassed);
    void PostCloseVideo(CPlayWndInfo *wnd);
    void AddToIndex(int deviceId, const QString &path, bool picture, int recordType, int channel, int start,
                    int end, qint64 bytes);

    void OnCloseByWndResponse(const PROCESS_MSG &request);
    void OnCloseByCameraResponse(const PROCESS_MSG &request);
    void OnCloseDeviceResponse(const PROCESS_MSG &request, const PROCESS_MSG &response);
    void OnExchangeVideoWndResponse(const PROCESS_MSG &response);
    void OnSetDecodeParamResponse(const PROCESS_MSG &request, const PROCESS_MSG &response);
    void OnRecordResponse(const PROCESS_MSG &request, const PROCESS_MSG &response);
    void OnLoginResponse(const PROCESS_MSG &request, const PROCESS_MSG &response);
    void ResumeParkedOpenVideo(const PROCESS_MSG &request);
    void OnDeviceLoginState(const PROCESS_MSG &message);
    void OnVideoOpenResult(const PROCESS_MSG &message);
    // The window-record part of an open result (GUI thread for alarm panes).
    void ApplyVideoOpenResult(const PROCESS_MSG &message);
    int OnAlarmLinkage(const PROCESS_MSG &message);
    void OnStreamClosed(const PROCESS_MSG &message);
    void OnRecordFileDone(const PROCESS_MSG &message);
    void OnDiskSpaceLow();
    void OnCaptureDone(const PROCESS_MSG &message);
    // Shows `text` in a pane of that kind that still shows the device's
    // channel, and logs it as a warning.
    void TellPane(int window, int kind, int deviceId, int channel, const QString &text);
    // Why the manual-record folder cannot take a recording now; empty when
    // nothing of the kind is found.
    static QString RecordFolderFault(const QString &folder);

    const LIVE_FRONT_SERVICES m_services;
    const std::shared_ptr<CClock> m_clock;

    std::map<unsigned, PROCESS_MSG> m_parked;  // guarded by m_parkedMutex
    mutable QMutex m_parkedMutex;
    CIdCounter m_parkedIds;

    // Record starts that wait for the record clean-up (GUI thread only).
    struct RecordAfterCleanup {
        int window;
        int deviceId;
        int channel;
    };
    std::vector<RecordAfterCleanup> m_afterCleanup;
    quint64 m_cleanupRequest = 0;
    // Lives on the GUI thread: receives the clean-up's end there and goes
    // with the front, and its connection with it.
    std::unique_ptr<QObject> m_guiContext;
    std::unique_ptr<CClockAlarm> m_cleanupBound;

    CCalleeSlot<IEmapAlarmPort *> m_emap;
    CCalleeSlot<IAlarmVideoPort *> m_alarmVideo;
    CCalleeSlot<ISidePanel *> m_sidePanel;
    CCalleeSlot<IStorageIndexPort *> m_storage;
};
