#pragma once
// What the message thread hands to the live-video command front: the replies
// to its requests (live video, log-in, talk and the log-in-time configuration
// read) and the live notifications (log-in state, open results, alarm
// linkage, stream status, record files, low disk space, capture results).
//
// Threads: both calls run on the main window's message thread, one message at
// a time; the front reaches widgets only through queued signals. The records
// are the dispatcher's: copy what is needed beyond the call.

#include "core/appcontext/ProcessMsg.h"

class ILiveVideoFront
{
public:
    virtual ~ILiveVideoFront() = default;
    // A response with the copy of the request it answers.
    virtual void HandleResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) = 0;
    // A notification (codes 1, 3, 4, 6, 10, 11, 14). A front that takes
    // CMD_ALARM_LINKAGE takes its event out of the application context and
    // deletes the event's linkage copy.
    virtual void HandleNotify(const PROCESS_MSG &message) = 0;
};
