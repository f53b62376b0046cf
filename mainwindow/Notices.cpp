/*
 * Fills an ALARM_INFO from a PROCESS_MSG and hands it to the context's notice pool, returning the
 * pool's id; MessageTextBytes copies the message text up to its first NUL.
 */
#include "mainwindow/Notices.h"

#include "core/appcontext/AlarmInfo.h"
#include "core/appcontext/AppContext.h"

#include <cstring>

namespace {

unsigned MakeNotice(CAppContext *ctx, const PROCESS_MSG &msg, unsigned char kind)
{
    if (!ctx)
        return 0;
    ALARM_INFO info;
    info.byType = static_cast<unsigned char>(msg.nParam2 & 0xff);
    info.byKind = kind;
    info.byRead = 0;
    info.nDeviceId = msg.nDeviceId;
    info.byChannel = static_cast<unsigned char>(msg.nChannel & 0xff);
    // Going through uint32 first turns a value such as -1 into 4294967295 seconds, never a
    // negative time.
    info.tReceived = static_cast<std::int64_t>(static_cast<std::uint32_t>(msg.nParam8));
    return ctx->NewAlarmInfo(info);
}

} // namespace

unsigned MakeAlarmNotice(CAppContext *ctx, const PROCESS_MSG &msg)
{
    return MakeNotice(ctx, msg, 1);
}

unsigned MakeOperateNotice(CAppContext *ctx, const PROCESS_MSG &msg)
{
    return MakeNotice(ctx, msg, 0);
}

QByteArray MessageTextBytes(const PROCESS_MSG &msg)
{
    // Without a NUL the whole buffer is taken.
    const void *end = std::memchr(msg.szText, '\0', sizeof msg.szText);
    const int length = end ? static_cast<int>(static_cast<const char *>(end) - msg.szText)
                           : static_cast<int>(sizeof msg.szText);
    return QByteArray(msg.szText, length);
}
