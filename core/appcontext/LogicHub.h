#pragma once
// What the application context knows of the logic hub. The hub itself lives in
// the device layer, above the core: the layer that owns it installs a factory
// in the context at start-up (CAppContext::SetLogicMdlFactory), and the context
// creates the hub through it on first use, stops it with Shutdown() and
// deletes it through the virtual destructor once its threads have ended.

#include "core/appcontext/ProcessMsg.h"

#include <functional>

class ILogicHub
{
public:
    virtual ~ILogicHub() = default;
    // Queues a message from the user interface (a request already carries its
    // sequence number); returns at once, the hub delivers it on its thread.
    virtual void SubmitFromUi(const PROCESS_MSG &msg) = 0;
    // Stops the hub's threads, waiting for each within the hub's join bound.
    // False when one did not end: the hub must then be left alive (its
    // threads still use it), never deleted.
    virtual bool Shutdown() { return true; }
};

// Creates a running hub; null when none can be made.
using LogicHubFactory = std::function<ILogicHub *()>;
