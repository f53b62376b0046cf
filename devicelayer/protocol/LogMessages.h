#pragma once
// Named record of the log notification 5 CMD_LOG_RECORD as the pages post an
// operation-log entry, read from and written to a PROCESS_MSG in one place.
// To sets nCommand and the named fields and leaves every other field (nKind,
// nSeq, ...) as it is; the message thread hands a record whose logType is
// LOG_TYPE_OPERATION to the operation log, any other to the alarm log.
//
// Threads: plain values, no shared state.

#include "core/appcontext/ProcessMsg.h"
#include "core/util/FixedText.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

struct OperationLogMsg {
    static constexpr int LOG_TYPE_OPERATION = 10;

    int logType = LOG_TYPE_OPERATION; // nParam2 (param 1): 10 an operation-log entry
    int time = 0;                     // nParam8 (param 7): when, in seconds since 1970
    QByteArray text;                  // szText: the entry's text in UTF-8, at most 255 bytes

    static OperationLogMsg From(const PROCESS_MSG &msg)
    {
        OperationLogMsg m;
        m.logType = msg.nParam2;
        m.time = msg.nParam8;
        m.text = QByteArray(msg.szText, int(strnlen(msg.szText, sizeof msg.szText)));
        return m;
    }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_LOG_RECORD;
        msg.nParam2 = logType;
        msg.nParam8 = time;
        // Cut at a character boundary, always terminated.
        CopyFixedText(msg.szText, sizeof msg.szText, text.constData(), std::size_t(text.size()));
    }
};
