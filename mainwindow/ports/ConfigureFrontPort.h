#pragma once
// What the message thread hands to the configuration command front: the
// replies to its requests (channel names, digital-channel tours, decoder
// link, screen division, alarm outputs).
//
// Threads: called on the main window's message thread; the front reaches
// widgets only through queued signals. The records are the dispatcher's.

#include "core/appcontext/ProcessMsg.h"

class IConfigureFront
{
public:
    virtual ~IConfigureFront() = default;
    virtual void HandleResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) = 0;
};
