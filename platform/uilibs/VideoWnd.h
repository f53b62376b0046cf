#pragma once
// The video window library, as the client sees it: CVideoWnd, a grid of
// numbered panes, made with CVideoWnd::Create(). Each pane
// has a title bar (title, function-mode mark, tool buttons for close,
// record, snapshot and sound, a volume step 0-10), a video surface
// (a widget whose native handle the renderers draw into, GetHWND) and a message
// over the video (fitted to the pane, its whole text the surface's tool
// tip); the active pane wears a frame.
//
// Split: SetShowWndNo(n) shows panes 0..n-1 (n kept within 1..count) in a
// near-square grid; 6 and 8 are one large pane with five or seven small
// ones. A double click on a pane (outside region-zoom mode) shows that pane
// alone and a second one brings the split back; only these changes, made by
// the library itself, emit sig_wndNumberChanged.
//
// Mouse: a press activates its pane (sig_activeWnd when it was not active);
// right press sig_OnRightMouseClick; double click sig_DbClickWnd; a drag
// from one pane onto another sig_ChangeWnd(source, destination). In
// function mode 1 (PTZ) a press in one of the eight edge zones of the video
// emits sig_SendPtzCommand(pane, 1-8, 0) and its release (..., 1); the wheel
// gives 9 (zoom in) and 10 (zoom out), each as 0 then 1. Commands: 1 up,
// 2 down, 3 left, 4 right, 5 up-left, 6 down-left, 7 up-right, 8 down-right.
// In mode 2 (region zoom) a drag emits sig_RectanglePoint while it moves and
// sig_SelectRegion on release, in the pane's video pixels (not normalised:
// a right-to-left drag has start.x > end.x).
//
// Texts (tool tips, mode marks) come from the [String] section of the file
// given to SetLanguageFile; a missing key shows as it is.
//
// The playback grid (type 2) has a bar below the panes for its active pane:
// open a file, pause, slower, faster, the speed text, four and eight panes,
// and either a progress slider (per mille) or a time bar of the day (one
// colour per second, from SetTimerPeriod; the grid paints its own copy), as
// ChangePlaybackViewType chooses. A click on the time bar selects a time,
// a double click emits sig_TimerSliderdbClicked and a release
// sig_TimerSliderReleased with the active pane; moving the slider by hand
// emits sig_SliderMoved(pane, per mille).
//
// Every member ignores a pane index outside 0..count-1 (SetVoiceValue's -1,
// every pane, apart); SetActiveWnd ignores a pane the split hides. Setters
// emit no signal. GUI thread only; no locks.

#include <QMetaType>
#include <QPoint>
#include <QString>
#include <QWidget>

class QSlider;
class QToolButton;

// The kind of grid.
enum _WND_TYPE : int {
    WND_TYPE_LIVE = 0,       // the live grid (64 panes)
    WND_TYPE_ALARM = 1,      // the alarm-video pop-up (9 panes)
    WND_TYPE_PLAYBACK = 2,   // the playback window (9 panes)
};

// Pane and tool-bar buttons, as sig_OnWndBtnClick reports them and
// SetWndBtnState sets them.
enum Btn_type_EX : int {
    BTN_CLOSE = 0,          // close the pane's video
    BTN_RECORD = 1,         // start recording (live) / a local clip (playback)
    BTN_STOP_RECORD = 2,    // stop recording: the record button pressed while on
    BTN_SNAPSHOT = 3,       // take a picture
    BTN_SOUND = 4,          // sound on or off
    BTN_OPEN_FILE = 5,      // playback: open a file
    BTN_PAUSE = 6,          // playback: pause
    BTN_FASTER = 7,         // playback: faster
    BTN_SLOWER = 8,         // playback: slower
    BTN_SHOW_FOUR = 11,     // playback: show four panes
    BTN_SHOW_EIGHT = 12,    // playback: show eight panes
};
Q_DECLARE_METATYPE(Btn_type_EX)

// How the playback grid shows a pane's position.
enum PlaybackViewType : int {
    PLAYBACK_VIEW_SLIDER = 0,    // progress slider
    PLAYBACK_VIEW_TIMEBAR = 1,   // time bar of the day
};

// Function modes of SetFunctionParam.
enum : int {
    VIDEO_FUNCTION_NONE = -1,
    VIDEO_FUNCTION_OFF = 0,
    VIDEO_FUNCTION_PTZ = 1,
    VIDEO_FUNCTION_ZOOM = 2,
};

class CVideoWnd : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxPanes = 64;

    // A grid of `count` panes (1..kMaxPanes) of the given kind.
    static CVideoWnd *Create(QWidget *parent, _WND_TYPE type, int count);
    // The language file of every grid made afterwards (empty: none).
    static void SetLanguageFile(const QString &path);

    virtual _WND_TYPE Type() const = 0;
    virtual int Count() const = 0;
    // Panes the grid shows now (1 while one pane is shown alone).
    virtual int ShownCount() const = 0;
    virtual int ActiveWnd() const = 0;

    virtual void SetShowWndNo(int count) = 0;
    // The video surface of a pane, or null outside 0..count-1.
    virtual QWidget *GetHWND(int index) const = 0;
    virtual void SetActiveWnd(int index) = 0;
    // Back to the idle look: no title, message, picture or mode; buttons off.
    virtual void ResetWnd(int index) = 0;
    virtual void SetTitle(int index, const QString &text) = 0;
    virtual void SetMessage(int index, const QString &text) = 0;
    // Enables the active pane's tool buttons when it has video.
    virtual void SetToolBtnEnable(bool hasVideo, bool channelFlag) = 0;
    // state 0 off, 1 on, -1 unavailable.
    virtual void SetWndBtnState(int index, Btn_type_EX button, int state) = 0;
    // A volume step 0-10 (kept within); index -1: every pane.
    virtual void SetVoiceValue(int index, int value) = 0;
    // -1 none, 0 off, 1 PTZ by mouse, 2 region zoom.
    virtual void SetFunctionParam(int index, int mode) = 0;

    // --- playback grid (type 2)
    // 1024 normal, 128-512 slower, 2048-8192 faster.
    virtual void SetSpeedInfo(int index, int speed) = 0;
    virtual void SetProgressValue(int index, int perMille) = 0;
    // 86400 colours, one per second of the day; copied (null clears).
    virtual void SetTimerPeriod(const unsigned int *bar) = 0;
    virtual void SetTimerSliderPose(short &hour, short &minute, short &second) = 0;
    // Hour, minute and second of the time bar's selection, then of its
    // cursor.
    virtual void GetSelectedTime(short &hour, short &minute, short &second, short &curHour, short &curMinute,
                                 short &curSecond) = 0;
    // Moves the time bar's selection (as a click there would, without a signal).
    virtual void SetSelectedTime(short hour, short minute, short second) = 0;
    virtual void ChangePlaybackViewType(PlaybackViewType type) = 0;
    virtual PlaybackViewType ViewType() const = 0;
    virtual QString SpeedText(int index) const = 0;
    virtual int ProgressValue(int index) const = 0;
    // The seconds of the day the time bar shows (selection, cursor).
    virtual int SelectedSecond() const = 0;
    virtual int CursorSecond() const = 0;
    // The colour the time bar paints at a second (0 without a bar).
    virtual unsigned int TimeBarColour(int second) const = 0;
    virtual QWidget *PlaybackBar() const = 0;
    virtual QSlider *ProgressSlider() const = 0;
    virtual QWidget *TimeBar() const = 0;

    // What a pane shows (for the grid's owner and tests).
    virtual QString Title(int index) const = 0;
    virtual QString Message(int index) const = 0;
    virtual int WndBtnState(int index, Btn_type_EX button) const = 0;
    virtual int VoiceValue(int index) const = 0;
    virtual int FunctionMode(int index) const = 0;
    virtual bool IsPaneVisible(int index) const = 0;
    // The pane's whole cell (title bar and video), or null.
    virtual QWidget *PaneCell(int index) const = 0;
    virtual QToolButton *PaneButton(int index, Btn_type_EX button) const = 0;
    virtual QSlider *PaneVolume(int index) const = 0;

signals:
    void sig_activeWnd(int index);
    void sig_OnWndBtnClick(int index, Btn_type_EX button);
    void sig_OnRightMouseClick(int index);
    void sig_DbClickWnd(int index);
    void sig_SendPtzCommand(int index, int command, int action);
    void sig_RectanglePoint(int index, QPoint start, QPoint end);
    void sig_SelectRegion(int index, QPoint start, QPoint end);
    void sig_ChangeWnd(int source, int destination);
    void sig_wndNumberChanged(int count);
    void sig_VoiceChanged(int index, int value);
    void sig_SliderMoved(int index, int perMille);
    void sig_TimerSliderdbClicked(int index);
    void sig_TimerSliderReleased(int index);

protected:
    using QWidget::QWidget;
};
