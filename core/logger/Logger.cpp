/*
 * Process-wide leveled logger. Instance creates it lazily under its own mutex. Log and LogMessage
 * build a LOG_RECORD stamped with the logger's clock and hand it to every filled handler slot. The
 * slot operations edit the 128-entry handler array under the logger's mutex. The built-in file
 * handler is a member and fills a slot at construction.
 */
#include "core/logger/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::mutex g_instanceMutex;
CLogger *g_instance = nullptr;
}

CLogger *CLogger::Instance()
{
    // The creation check and the pointer write share one lock, so concurrent first calls build
    // only one logger.
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (!g_instance)
        g_instance = new CLogger;
    return g_instance;
}

void CLogger::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
}

CLogger::CLogger(const char *basePath, unsigned maxSize, LogClockFn clock)
    : strName("MulitCLog")
    , pClock(clock ? clock : LogSystemClock)
    , fileHandler(LOG_ALL, basePath, maxSize, false, true, clock)
{
    // All slots start empty, so the file handler takes slot 0.
    AddHandler(&fileHandler);
}

CLogger::~CLogger() = default;

LOG_RECORD CLogger::MakeRecord(int level, const char *sourceFile, int sourceLine,
                               const char *message) const
{
    LOG_RECORD record;
    record.nLevel = level;
    record.strLoggerName = strName;
    record.strMessage = message ? message : "";
    record.strSourceFile = sourceFile ? sourceFile : "";
    record.nSourceLine = sourceLine;
    record.Stamp(pClock);
    return record;
}

void CLogger::PublishLocked(const LOG_RECORD &record)
{
    // Empty slots are skipped; here the Publish results and each handler's Level() are not
    // checked.
    for (CLogHandler *handler : handlers) {
        if (handler)
            handler->Publish(record);
    }
}

bool CLogger::Log(int level, const char *sourceFile, int sourceLine, const char *format, ...)
{
    // szMessage is shared by every caller, so formatting needs the lock as much as publishing
    // does.
    QMutexLocker locker(&mutex);
    szMessage[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(szMessage, sizeof szMessage, format, args);
        va_end(args);
    }
    PublishLocked(MakeRecord(level, sourceFile, sourceLine, szMessage));
    return true;
}

bool CLogger::LogMessage(int level, const char *sourceFile, int sourceLine, const char *message)
{
    // MakeRecord only reads the name and the clock, so the record is built before the lock is
    // taken.
    const LOG_RECORD record = MakeRecord(level, sourceFile, sourceLine, message);
    QMutexLocker locker(&mutex);
    PublishLocked(record);
    return true;
}

int CLogger::AddHandler(CLogHandler *handler)
{
    if (!handler)
        return -1;
    QMutexLocker locker(&mutex);
    for (CLogHandler *present : handlers) {
        if (present == handler)
            return 1;
    }
    // After the duplicate check, the lowest empty slot is taken.
    for (CLogHandler *&slot : handlers) {
        if (!slot) {
            slot = handler;
            return 1;
        }
    }
    return -1;
}

CLogHandler *CLogger::GetHandler(int slot)
{
    if (slot < 0 || slot >= kMaxHandlers)
        return nullptr;
    QMutexLocker locker(&mutex);
    return handlers[slot];
}

CLogHandler *CLogger::RemoveHandler(int slot)
{
    if (slot < 0 || slot >= kMaxHandlers)
        return nullptr;
    QMutexLocker locker(&mutex);
    CLogHandler *handler = handlers[slot];
    handlers[slot] = nullptr;
    return handler;
}
