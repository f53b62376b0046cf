#pragma once
// What the message thread hands to the playback window: the replies to the
// record search and playback requests, the playback events, and the message
// of a playback pane whose decoder refused its password.
//
// Threads: called on the main window's message thread; the window reaches
// its widgets only through queued signals. The records are the dispatcher's.

#include "core/appcontext/ProcessMsg.h"

#include <QString>

class IPlaybackWindow
{
public:
    virtual ~IPlaybackWindow() = default;
    // Codes 402-406 and 408.
    virtual void HandlePlaybackResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) = 0;
    // CMD_PLAYBACK_EVENT.
    virtual void HandlePlaybackNotify(const PROCESS_MSG &message) = 0;
    // Shows a message in playback pane `window` (0-8).
    virtual void SetWndMessage(int window, const QString &text) = 0;
};

class QRect;

// What the main window asks of the playback window on the GUI thread when
// the Playback tab is chosen: show it over the main window's place (full
// screen when the main window is) with its maximise button in the main
// window's state. A playback window without it is only shown and raised.
class IPlaybackWindowView
{
public:
    virtual ~IPlaybackWindowView() = default;
    virtual void ShowAt(const QRect &mainGeometry, bool fullScreen) = 0;
    virtual void SetMaxButtonChecked(bool checked) = 0;
};
