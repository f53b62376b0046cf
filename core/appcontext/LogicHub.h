#pragma once
// What the application context knows of the logic hub. The hub itself lives in
// the device layer, above the core: the layer that owns it installs a factory
// in the context at start-up (CAppContext::SetLogicMdlFactory), and the context
// creates the hub through it on first use and deletes it through the virtual
// destructor, which stops the hub and its modules and joins their threads.

#include "core/appcontext/ProcessMsg.h"

#include <functional>

class ILogicHub
{
public:
    virtual ~ILogicHub() = default;
    // Queues a message from the user interface (a request already carries its
    // sequence number); returns at once, the hub delivers it on its thread.
    virtual void SubmitFromUi(const PROCESS_MSG &msg) = 0;
};

// Creates a running hub; null when none can be made.
using LogicHubFactory = std::function<ILogicHub *()>;
