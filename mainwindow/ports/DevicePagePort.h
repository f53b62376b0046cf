#pragma once
// What the message thread hands to the device management page: the replies
// to a network change of a device (directly or over the LAN) and the LAN
// search results.
//
// Threads: called on the main window's message thread; the page reaches its
// widgets only through queued signals. The records are the dispatcher's.

#include "core/appcontext/ProcessMsg.h"

class IDevicePage
{
public:
    virtual ~IDevicePage() = default;
    virtual void OnSetNetworkResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) = 0;
    virtual void OnSetNetworkOverLanResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) = 0;
    // CMD_LAN_SEARCH_RESULT: the notification's result, param 0 and param 1.
    virtual void SearchResult(int result, int first, int second) = 0;
};
