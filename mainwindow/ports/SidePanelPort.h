#pragma once
// What the message thread hands to the live-view side panel: the replies to
// the PTZ, preset and tour requests (which it passes to the PTZ panel) and
// the colour values of a channel (which it passes to the tools panel).
//
// Threads: called on the main window's message thread; the panel reaches its
// widgets only through queued signals. The records are the dispatcher's.

#include "core/appcontext/ProcessMsg.h"

class ISidePanel
{
public:
    virtual ~ISidePanel() = default;
    virtual void OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) = 0;
    // CMD_COLOR_VALUE.
    virtual void OnNotify(const PROCESS_MSG &message) = 0;
};
