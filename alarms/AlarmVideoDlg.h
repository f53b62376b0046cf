#pragma once
// CAlarmVideoDlg: the alarm video pop-up. Nine panes (alarm-video windows
// 64-72 of the application context) show the live video of the channels an
// alarm's rule links: for each linked channel the pop-up opens it in the pane
// the rule names (taking the pane over from another channel, renewing it
// when it already shows that channel), calls its preset, takes a picture
// when the rule captures, and links it to a TV-wall decoder; once per alarm
// it plays the alarm sound. A one-second timer closes every pane whose stay
// time has run out (on the injectable clock); it runs from the opening of a
// pane until no pane shows an alarm's video or waits for it.
//
// The live-video front calls ShowAlarmLinkage and OpenWindowVideo on the
// message thread; both hand their work, with the pop-up's own copy of the
// rule, to the GUI thread in order, so the pane records are written on the
// GUI thread only. Called on the GUI thread they run at once.
//
// The pop-up registers its port (mainwindow/ports/PagePorts.h) with the
// live-video front it is given (SetAlarmVideo) and withdraws it before it is
// destroyed; a port that a call still uses then is kept, never freed.
//
// Threads: GUI thread, but for the two port calls.

#include "core/util/Clock.h"
#include "mainwindow/ports/LiveFrontPorts.h"
#include "uikit/TitleDialog.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class CAlarmVideoPagePort;

class CAppContext;
class CAlarmTypeLinkage;
class CPlayWndInfo;
class CRealPlayHandle;
class CVideoWnd;
struct PROCESS_MSG;
enum Btn_type_EX : int;

struct ALARM_VIDEO_SERVICES {
    CAppContext *context = nullptr;              // null: the program's
    std::shared_ptr<CClock> clock;               // null: the system clock
    // Sends a message to the device layer; empty: the main window's road.
    std::function<int(PROCESS_MSG &msg)> poster;
    // Parks an open behind a log-in and returns its id; empty: the live
    // front's ParkCommand.
    std::function<unsigned(const PROCESS_MSG &msg)> park;
    // Links a camera channel to a decoder channel; empty: the configuration
    // front's SetDecoderLink.
    std::function<void(int device, int channel, int decoder, int decoderChannel)> decoderLink;
    // Plays a sound file once; empty: QSound.
    std::function<void(const QString &path)> playSound;
    // ../Resources is found beside it; empty: the executable's folder.
    QString appDir;
    // The front the pop-up registers with; null: none.
    CRealPlayHandle *front = nullptr;
};

class CAlarmVideoDlg : public CTitleDialog, public IAlarmVideoPort
{
    Q_OBJECT
public:
    static constexpr int kPanes = 9;

    explicit CAlarmVideoDlg(QWidget *parent = nullptr, const ALARM_VIDEO_SERVICES &services = {});
    ~CAlarmVideoDlg() override;

    // IAlarmVideoPort (any thread; queued to the GUI thread when needed).
    void ShowAlarmLinkage(const ALARM_LINK_EVENT &event) override;
    void OpenWindowVideo(int deviceId, int channel, int stayTime, int pane, bool capture, const QString &text,
                         int captureType) override;

    // The work itself (GUI thread): 0, or -1 without a rule or a device.
    int RunAlarmLinkage(int deviceId, int alarmType, const CAlarmTypeLinkage &linkage);
    int OpenPane(int deviceId, int channel, int stayTime, int pane, bool capture, const QString &text,
                 int captureType);
    int CloseAlarmLinkVideoInside(int pane);
    Q_INVOKABLE void StopCloseTimer();
    void StartCloseTimer();
    bool IsCloseTimerActive() const { return m_closeTimer.isActive(); }

    // The capture type of an alarm type (11, 12, 16, 15 for 0-3; 0 else).
    static int CaptureTypeOf(int alarmType);
    // The pane title: the device's name (or address), ":" and the type.
    static QString PaneTitle(int deviceId, int alarmType);
    // The alarm sound file, empty when it is missing.
    QString SoundFile() const;

    CVideoWnd *VideoWnd() const { return m_videoWnd; }

signals:
    void sig_playSound(int nType);

public slots:
    void slot_timerOut();
    void slot_setActiveWnd(int nWndIndex);
    void slot_resetWnd(int nWndIndex);
    void slot_OnWndBtnClicked(int nWndIndex, Btn_type_EX btnType);
    void slot_playSound(int nType);
    void slot_SetMessage(int nWndNo, int nWndType, QString strMsg);
    void slot_SetWindTitle(int nWndNo, int nWndType, QString strMsg);
    void onLinkWallResponse(bool ok);

private:
    CPlayWndInfo *Pane(int pane) const;
    int Post(PROCESS_MSG &msg);

    CAppContext *const m_ctx;
    const std::shared_ptr<CClock> m_clock;
    const ALARM_VIDEO_SERVICES m_services;
    CRealPlayHandle *m_front = nullptr;
    std::unique_ptr<CAlarmVideoPagePort> m_port;  // what the front calls
    CVideoWnd *m_videoWnd = nullptr;
    QTimer m_closeTimer;
};
