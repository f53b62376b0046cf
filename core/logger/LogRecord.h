#pragma once
// Log levels, one log entry and the abstract handler that publishes entries.

#include <cstdint>
#include <string>

enum LOG_LEVEL
{
    LOG_ALL = 0,
    LOG_FINEST = 1,
    LOG_FINER = 2,
    LOG_FINE = 3,
    LOG_CONFIG = 4,
    LOG_INFO = 5,
    LOG_WARNING = 6,
    LOG_SEVERE = 7,
    LOG_OFF = 8,
};

// "ALL" ... "OFF"; "UNKNOWN" for a number outside 0..8.
const char *LogLevelName(int level);

// Reads the wall clock as seconds since the epoch and milliseconds. Handlers
// and records take one so that tests can fix the time.
typedef void (*LogClockFn)(int64_t *seconds, uint16_t *milliseconds);
void LogSystemClock(int64_t *seconds, uint16_t *milliseconds);

struct LOG_RECORD
{
    int nLevel = LOG_ALL;
    std::string strLoggerName;
    std::string strMessage;
    std::string strSourceFile;
    int64_t nTime = 0;          // seconds since the epoch
    uint16_t nMilliseconds = 0;
    unsigned int nSequence = 0; // set by the handler that publishes it
    int nSourceLine = 0;

    // Sets the time from the clock (the system clock when null).
    void Stamp(LogClockFn clock = nullptr);

    // The entry's text. Detailed: one "Name: value" line per field, the time
    // in local time as "dd/mm/yyyy hh:mm:ss.mmm", and a blank line after the
    // message. Otherwise the message and a line feed.
    std::string Format(bool detailed) const;
};

class CLogHandler
{
public:
    CLogHandler(int level, bool detailed) : nLevel(level), bDetailed(detailed) {}
    virtual ~CLogHandler() = default;
    CLogHandler(const CLogHandler &) = delete;
    CLogHandler &operator=(const CLogHandler &) = delete;

    // Publishes one entry; false when it could not be written.
    virtual bool Publish(const LOG_RECORD &record) = 0;

    int Level() const { return nLevel; }

protected:
    int nLevel;
    unsigned int nSequence = 0;
    bool bDetailed;
};
