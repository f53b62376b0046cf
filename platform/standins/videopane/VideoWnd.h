#pragma once
// The video window library: CVideoWnd, a grid of numbered panes. Each pane
// has a title bar (title, function-mode mark, tool buttons for close,
// record, snapshot and sound, a volume step 0-10), a video surface
// (CVideoPane, whose native handle the renderers draw into) and a message
// line over the video; the active pane wears a frame.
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

#include "platform/standins/videopane/VideoPane.h"

#include <QMetaType>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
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

class CVideoWndCell;
class CVideoTimeBar;

class CVideoWnd : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxPanes = 64;

    // The language file of every grid made afterwards (empty: none).
    static void SetLanguageFile(const QString &path);

    CVideoWnd(QWidget *parent, _WND_TYPE type, int count);
    ~CVideoWnd() override;

    _WND_TYPE Type() const { return m_type; }
    int Count() const { return static_cast<int>(m_panes.size()); }
    // Panes the grid shows now (1 while one pane is shown alone).
    int ShownCount() const;
    int ActiveWnd() const { return m_active; }

    void SetShowWndNo(int count);
    // The video surface of a pane, or null outside 0..count-1.
    CVideoPane *GetHWND(int index) const;
    void SetActiveWnd(int index);
    // Back to the idle look: no title, message, picture or mode; buttons off.
    void ResetWnd(int index);
    void SetTitle(int index, const QString &text);
    void SetMessage(int index, const QString &text);
    // Enables the active pane's tool buttons when it has video.
    void SetToolBtnEnable(bool hasVideo, bool channelFlag);
    // state 0 off, 1 on, -1 unavailable.
    void SetWndBtnState(int index, Btn_type_EX button, int state);
    // A volume step 0-10 (kept within); index -1: every pane.
    void SetVoiceValue(int index, int value);
    // -1 none, 0 off, 1 PTZ by mouse, 2 region zoom.
    void SetFunctionParam(int index, int mode);

    // --- playback grid (type 2)
    // 1024 normal, 128-512 slower, 2048-8192 faster.
    void SetSpeedInfo(int index, int speed);
    void SetProgressValue(int index, int perMille);
    // 86400 colours, one per second of the day; copied (null clears).
    void SetTimerPeriod(const unsigned int *bar);
    void SetTimerSliderPose(short &hour, short &minute, short &second);
    // Hour, minute and second of the time bar's selection, then of its
    // cursor.
    void GetSelectedTime(short &hour, short &minute, short &second, short &curHour, short &curMinute,
                         short &curSecond);
    // Moves the time bar's selection (as a click there would, without a signal).
    void SetSelectedTime(short hour, short minute, short second);
    void ChangePlaybackViewType(PlaybackViewType type);
    PlaybackViewType ViewType() const { return m_viewType; }
    QString SpeedText(int index) const;
    int ProgressValue(int index) const;
    // The seconds of the day the time bar shows (selection, cursor).
    int SelectedSecond() const;
    int CursorSecond() const;
    // The colour the time bar paints at a second (0 without a bar).
    unsigned int TimeBarColour(int second) const;
    QWidget *PlaybackBar() const { return m_playBar; }
    QSlider *ProgressSlider() const { return m_progress; }
    QWidget *TimeBar() const;

    // What a pane shows (for the grid's owner and tests).
    QString Title(int index) const;
    QString Message(int index) const;
    int WndBtnState(int index, Btn_type_EX button) const;
    int VoiceValue(int index) const;
    int FunctionMode(int index) const;
    bool IsPaneVisible(int index) const;
    // The pane's whole cell (title bar and video), or null.
    QWidget *PaneCell(int index) const;
    QToolButton *PaneButton(int index, Btn_type_EX button) const;
    QSlider *PaneVolume(int index) const;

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
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class CVideoWndCell;
    struct Pane;

    void Relayout();
    void BuildPlaybackBar();
    void ApplyPlaybackBar();
    void Activate(int index, bool byUser);
    void ApplyButtons(int index);
    void ApplyMode(int index);
    int PaneAtGlobal(const QPoint &global) const;
    QPoint VideoPoint(int index, const QPoint &global) const;

    // From the cells.
    void OnPress(int index, Qt::MouseButton button, const QPoint &global);
    void OnMove(int index, const QPoint &global);
    void OnRelease(int index, Qt::MouseButton button, const QPoint &global);
    void OnDoubleClick(int index);
    void OnWheel(int index, int delta);

    _WND_TYPE m_type;
    std::vector<Pane *> m_panes;
    int m_shown = 1;          // the split
    int m_alone = -1;         // the pane shown alone, or -1
    int m_active = 0;
    bool m_toolsEnabled = false;
    bool m_channelFlag = false;
    // The gesture of the button pressed last.
    int m_pressPane = -1;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    QPoint m_pressPoint;
    int m_ptzCommand = 0;
    QString m_modeTexts[2];   // PTZ, zoom
    // Playback bar (type 2 only; null otherwise).
    QWidget *m_playBar = nullptr;
    QToolButton *m_playButtons[6] = {};  // open, pause, slower, faster, four, eight
    QLabel *m_speedLabel = nullptr;
    QSlider *m_progress = nullptr;
    CVideoTimeBar *m_timeBar = nullptr;
    PlaybackViewType m_viewType = PLAYBACK_VIEW_SLIDER;
};
