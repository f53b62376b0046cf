#pragma once
// The video window library's grid: the CVideoWnd that CVideoWnd::Create()
// makes (platform/uilibs/VideoWnd.h tells what it does). Each pane is a cell
// with a title bar and a CVideoPane, the surface the renderers draw into.
//
// A pane's message (SetMessage) is drawn white on a dark box in the middle
// of the video, fitted to the pane whenever its size changes: wrapped at
// spaces, a word wider than a line shortened in the middle (a path keeps its
// start and its last part), and, when the lines outnumber the pane's room,
// the last one that fits ends with an ellipsis. The whole text stays the
// pane's tool tip and what Message() answers.
//
// Threads: GUI thread only; no locks.

#include "platform/standins/videopane/VideoPane.h"
#include "platform/uilibs/VideoWnd.h"

#include <vector>

class QLabel;
class CVideoWndCell;
class CVideoTimeBar;

class CVideoWndGrid final : public CVideoWnd
{
    Q_OBJECT
public:
    CVideoWndGrid(QWidget *parent, _WND_TYPE type, int count);
    ~CVideoWndGrid() override;

    _WND_TYPE Type() const override { return m_type; }
    int Count() const override { return static_cast<int>(m_panes.size()); }
    int ShownCount() const override;
    int ActiveWnd() const override { return m_active; }

    void SetShowWndNo(int count) override;
    // The pane itself: a CVideoPane.
    CVideoPane *GetHWND(int index) const override;
    void SetActiveWnd(int index) override;
    void ResetWnd(int index) override;
    void SetTitle(int index, const QString &text) override;
    void SetMessage(int index, const QString &text) override;
    void SetToolBtnEnable(bool hasVideo, bool channelFlag) override;
    void SetWndBtnState(int index, Btn_type_EX button, int state) override;
    void SetVoiceValue(int index, int value) override;
    void SetFunctionParam(int index, int mode) override;

    void SetSpeedInfo(int index, int speed) override;
    void SetProgressValue(int index, int perMille) override;
    void SetTimerPeriod(const unsigned int *bar) override;
    void SetTimerSliderPose(short &hour, short &minute, short &second) override;
    void GetSelectedTime(short &hour, short &minute, short &second, short &curHour, short &curMinute,
                         short &curSecond) override;
    void SetSelectedTime(short hour, short minute, short second) override;
    void ChangePlaybackViewType(PlaybackViewType type) override;
    PlaybackViewType ViewType() const override { return m_viewType; }
    QString SpeedText(int index) const override;
    int ProgressValue(int index) const override;
    int SelectedSecond() const override;
    int CursorSecond() const override;
    unsigned int TimeBarColour(int second) const override;
    QWidget *PlaybackBar() const override { return m_playBar; }
    QSlider *ProgressSlider() const override { return m_progress; }
    QWidget *TimeBar() const override;

    QString Title(int index) const override;
    QString Message(int index) const override;
    int WndBtnState(int index, Btn_type_EX button) const override;
    int VoiceValue(int index) const override;
    int FunctionMode(int index) const override;
    bool IsPaneVisible(int index) const override;
    QWidget *PaneCell(int index) const override;
    QToolButton *PaneButton(int index, Btn_type_EX button) const override;
    QSlider *PaneVolume(int index) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class CVideoWndCell;
    struct Pane;

    void Relayout();
    // Fits a pane's message to its video's size now.
    void PlaceMessage(int index);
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
