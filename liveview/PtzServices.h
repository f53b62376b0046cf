#pragma once
// What the PTZ panel, its function dialogs and the channel-name dialog reach
// outside the live view: the application context, the data center, the road
// that posts messages to the device layer and the live-video front that turns
// panel codes into PTZ commands. Tests fill them with their own; the running
// client leaves them empty and gets the program's objects.
//
// Threads: the functions are called on the GUI thread.

#include "core/appcontext/ProcessMsg.h"

#include <functional>

class CAppContext;
class CDataCenter;

struct PTZ_SERVICES {
    // Null: CAppContext::Instance().
    CAppContext *context = nullptr;
    // Null: CDataCenter::GetInstance().
    CDataCenter *dataCenter = nullptr;
    // Posts a message (the request gets its sequence number in nSeq); 0 when
    // it went out. Empty: the main window's PostMessage, -1 without one.
    std::function<int(PROCESS_MSG &)> post;
    // The live-video front's SendPtzCommand(code, stop flag, value): value 0
    // lets the front take the speed, preset or tour from the context. Empty:
    // the command is dropped (no front registered).
    std::function<void(int code, int stop, int value)> sendPtzCommand;
};

// The services with every empty member replaced by the program's object.
PTZ_SERVICES ResolvePtzServices(const PTZ_SERVICES &services);
