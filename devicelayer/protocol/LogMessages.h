#pragma once
// Named record of the log notification 5 CMD_LOG_RECORD as the pages post an
// operation-log entry, read from and written to a PROCESS_MSG in one place.
// To sets nCommand and the named fields and leaves every other field (nKind,
// nSeq, ...) as it is; the message thread hands a record whose logType is
// LOG_TYPE_OPERATION to the operation log, any other to the alarm log.
//
// Threads: plain values, no shared state.

#include "core/appcontext/ProcessMsg.h"
#include "devicelayer/protocol/MessageFields.h"

#include <QByteArray>

struct OperationLogMsg {
    static constexpr int LOG_TYPE_OPERATION = 10;

    int logType = LOG_TYPE_OPERATION; // param 1: 10 an operation-log entry
    int time = 0;                     // param 7: when, in seconds since 1970
    QByteArray text;                  // the entry's text in UTF-8, at most 255 bytes (cut at a
                                      // character boundary, always terminated)

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.logType, &PROCESS_MSG::nParam2);
        io(r.time, &PROCESS_MSG::nParam8);
        io(r.text, &PROCESS_MSG::szText);
    }
    static OperationLogMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<OperationLogMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_LOG_RECORD;
        WriteMsgFields(*this, msg);
    }
};
