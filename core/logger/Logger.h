#pragma once
// A small leveled text logger for diagnostics. The process-wide logger
// "MulitCLog" hands every entry to up to 128 handlers; it is built with one
// file handler writing rolling files "./log/ClienetLog_<date and time>.log"
// (relative to the working directory, 1 MiB each, every level, detailed).
//
// Threads: Log, LogMessage and the handler slot operations may be called from
// any thread; one mutex serialises them, so handlers see one entry at a time.
// Handlers added with AddHandler stay owned by the caller, who removes them
// before deleting them.

#include "core/logger/FileLogHandler.h"
#include "core/logger/LogRecord.h"

#include <QMutex>

#include <string>

class CLogger
{
public:
    enum { kMaxHandlers = 128, kMessageBufferSize = 1024 };

    static CLogger *Instance();
    static void DestroyInstance();

    // The logger with its own file handler on basePath; Instance() uses the
    // defaults.
    explicit CLogger(const char *basePath = "./log/ClienetLog", unsigned maxSize = 1048576,
                     LogClockFn clock = nullptr);
    ~CLogger();
    CLogger(const CLogger &) = delete;
    CLogger &operator=(const CLogger &) = delete;

    // Formats the message printf-style (cut at 1023 bytes) and publishes it.
    bool Log(int level, const char *sourceFile, int sourceLine, const char *format, ...)
        __attribute__((format(printf, 5, 6)));
    bool LogMessage(int level, const char *sourceFile, int sourceLine, const char *message);

    // 1 when added or already present, -1 when every slot is taken.
    int AddHandler(CLogHandler *handler);
    // The handler in a slot; null for an empty slot or one outside 0..127.
    CLogHandler *GetHandler(int slot);
    // Empties a slot and returns what it held (the handler is not deleted).
    CLogHandler *RemoveHandler(int slot);

    const std::string &Name() const { return strName; }

private:
    LOG_RECORD MakeRecord(int level, const char *sourceFile, int sourceLine, const char *message) const;
    void PublishLocked(const LOG_RECORD &record);

    std::string strName;
    CLogHandler *handlers[kMaxHandlers] = {};
    QMutex mutex;
    char szMessage[kMessageBufferSize] = {};   // used under mutex only
    LogClockFn pClock;
    CFileLogHandler fileHandler;
};
