#pragma once
// Alarm and operation notices made from CMD_LOG_RECORD: a record of the
// application context's notice pool is filled from the message, and the
// notice list and alarm bar find it by its info id.
//
// Threads: the message thread (the only one that makes notices).

#include "core/appcontext/ProcessMsg.h"

#include <QString>

class CAppContext;

// An alarm notice: type = low byte of param 1, kind 1, device = param 6,
// channel = low byte of param 0, time = param 7 read as unsigned seconds
// since 1970. Returns the info id; 0 without a context.
unsigned MakeAlarmNotice(CAppContext *ctx, const PROCESS_MSG &msg);
// An operation notice: as an alarm notice, but kind 0.
unsigned MakeOperateNotice(CAppContext *ctx, const PROCESS_MSG &msg);

// The message's first text, read within its PROCESS_MSG_TEXT_SIZE bytes
// whether or not it is terminated, as UTF-8 bytes.
QByteArray MessageTextBytes(const PROCESS_MSG &msg);
