#pragma once
// What the main window asks of the two live-view pages it makes through its
// page factories: the video grid (centre of the Monitor tab) and the side
// panel beside it. The pages implement these; the window finds them with a
// dynamic_cast on the page it made and skips the step when a page is absent.
//
// Threads: GUI thread only.

class CPlayWndInfo;

class ILiveGridPort
{
public:
    virtual ~ILiveGridPort() = default;
    // Shows `count` panes (the screen division).
    virtual void setPageNum(int count) = 0;
    // The volume slider of the active pane's channel (0-10).
    virtual void SetVoiceValue(int value) = 0;
    // Refreshes the pane buttons of a window record; null: no video.
    virtual void refreshWndStatus(CPlayWndInfo *wnd) = 0;
    // A pane button pressed elsewhere (a Btn_type_EX value), as if on the pane.
    virtual void OnWndBtnClicked(int window, int button) = 0;
};

class ILiveSidePort
{
public:
    virtual ~ILiveSidePort() = default;
    // The active live window changed: the PTZ panel and the tools follow it.
    virtual void SetActiveWnd(int window) = 0;
};
