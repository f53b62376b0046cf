#pragma once
// CDisplayWidget: the video area of the live-view page. It holds one
// CVideoWnd of 64 panes and binds pane i to live window record i of the
// application context. Pane buttons, the right-click menu, PTZ by mouse,
// region zoom and pane swaps become operations of the live-video front or
// messages posted to the device layer; a timer reopens the video of panes
// whose device comes back. It ticks once a second while such a pane's
// device is logged in again (its open asked for or awaited), and sleeps
// while every waiting pane's device is away: the window's device-update
// signal, sent on a log-in, starts it again.
//
// The active pane: a click in the grid and slot_setActiveWnd (the main
// window's selection, the device tree's next window, a swap's destination)
// both end in sig_activeWnd, once per change, so the grid's highlight and
// the application context's active live window never part. The library's
// own setter reports nothing; the grid does it for it.
//
// Threads: GUI thread only. The main window's message thread reaches the
// slots through queued signals. The window records are shared with that
// thread without a lock (see CPlayWndInfo).

#include "platform/uilibs/VideoWnd.h"

#include "core/appcontext/ProcessMsg.h"
#include "mainwindow/ports/LivePagePorts.h"

#include <QDateTime>
#include <QPoint>
#include <QWidget>

#include <functional>

class CAppContext;
class CDataCenter;
class CPlayWndInfo;
class QAction;
class QMenu;
class QTimer;

// What the grid asks of the live-video front (CRealPlayHandle in the client).
class ILiveGridFront
{
public:
    virtual ~ILiveGridFront() = default;
    virtual void CloseVideo(int window, int kind) = 0;
    // Starts the window's manual recording, or stops it while one runs.
    virtual int ToggleRecord(int window) = 0;
    virtual void StartRecord(const CPlayWndInfo *wnd) = 0;
    virtual bool CapturePicture(int window, const QString &path, int value) = 0;
    virtual bool OpenSound(const CPlayWndInfo *wnd) = 0;
    virtual bool CloseSound(const CPlayWndInfo *wnd) = 0;
    virtual bool GetVolume(const CPlayWndInfo *wnd) = 0;
    virtual void SendPtzCommand(int code, int second, int speed) = 0;
};

struct DISPLAY_SERVICES {
    CAppContext *context = nullptr;       // required
    CDataCenter *dataCenter = nullptr;    // null: the process-wide one
    ILiveGridFront *front = nullptr;      // null: the registered CRealPlayHandle
    std::function<int(PROCESS_MSG &)> poster;   // empty: CMainWidget::PostMessage
    std::function<void(int)> freshRtMonitor;    // empty: CMainWidget::FreshRtMonitor
    std::function<void()> stopAllSound;         // empty: the player library's
    std::function<QDateTime()> now;             // empty: the local time
    // Answers the recording question and shows errors (text, title,
    // hideCancel); empty: TipsDlg.
    std::function<int(const QString &, const QString &, bool)> ask;
    // Picture folder and capture format (0 JPEG); empty: the storage settings.
    std::function<QString()> pictureFolder;
    std::function<int()> captureFormat;
    // Runs a built menu; empty: QMenu::exec at the cursor.
    std::function<void(QMenu &)> runMenu;
};

class CDisplayWidget : public QWidget, public ILiveGridPort
{
    Q_OBJECT
public:
    CDisplayWidget(QWidget *parent, const DISPLAY_SERVICES &services);
    ~CDisplayWidget() override;

    CVideoWnd *VideoWnd() const { return m_videoWnd; }
    QTimer *ReconnectTimer() const { return m_timer; }

    // ILiveGridPort (GUI thread).
    void setPageNum(int count) override;
    void SetVoiceValue(int value) override;
    void OnWndBtnClicked(int window, int button) override { slot_OnWndBtnClicked(window, Btn_type_EX(button)); }
    // The snapshot file name of a pane; empty when it shows no live video or
    // its device is unknown. Device and channel parts are made safe for a
    // file name.
    QString SnapshotFileName(int pane);
    // The capture format: the services' answer, else the storage settings (0 JPEG, other BMP).
    int CaptureFormat() const;
    // The front's PTZ code of a library mouse command; -1 for others.
    static int PtzCodeOfMouseCommand(int command);

signals:
    // A pane became the active one, by a click or by slot_setActiveWnd; the
    // main window's slot_onActiveWnd takes it.
    void sig_activeWnd(int pane);

public slots:
    void onWndNumberChanged(int count);
    // Highlights a pane the split shows and reports it (sig_activeWnd) when
    // it was not already both highlighted and the active live window; a
    // hidden or unknown pane changes nothing.
    void slot_setActiveWnd(int pane);
    void slot_resetWnd(int pane);
    void slot_SetWndBtnState(int pane, Btn_type_EX button, int state);
    void slot_SetWndBtnState(int pane, int button, int state) { slot_SetWndBtnState(pane, Btn_type_EX(button), state); }
    void slot_SetMessage(int pane, int type, const QString &text);
    void slot_SetWindTitle(int pane, int type, const QString &text);
    void refreshWndStatus(CPlayWndInfo *wnd) override;
    // The library's function mode of a pane (-1 none, 0 off, 1 PTZ, 2 zoom);
    // the window record is left as it is.
    void slot_SetFunctionParam(int pane, int mode);
    void slot_startReconnectTimer();
    void slot_OnWndBtnClicked(int pane, Btn_type_EX button);
    void slot_OnRBtnWnd(int pane);
    void slot_OnMenuTriggered(QAction *action);
    void slot_OnPTZSend(int pane, int command, int value);
    void slot_RectanglePoint(int pane, QPoint start, QPoint end);
    void slot_RealRange(int pane, QPoint start, QPoint end);
    void slot_ExchangeDisplay(int source, int destination);
    void slot_DbClickWnd(int pane);
    void slot_TimerOut();

private:
    CPlayWndInfo *Live(int pane) const;
    ILiveGridFront *Front() const;
    CDataCenter *Data() const;
    int Post(PROCESS_MSG &msg);
    void Fresh(int pane);
    int Ask(const QString &key, bool hideCancel);
    void ShowRecordError(int result);
    void RecordPane(int pane, bool toggle);
    void ExclusiveSound(int pane);
    void SetMode(int pane, int mode);
    bool DeviceKnown(int deviceId, int *vendor = nullptr, QString *name = nullptr, QString *address = nullptr);
    void PostRegion(int command, int pane, QPoint start, QPoint end, int zoom);

    DISPLAY_SERVICES m_services;
    CVideoWnd *m_videoWnd = nullptr;
    QTimer *m_timer = nullptr;
};
