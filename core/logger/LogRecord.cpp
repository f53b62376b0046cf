/*
 * Maps level numbers to names, reads the system clock for time stamps and renders a LOG_RECORD as
 * text. Stamp falls back to LogSystemClock when no clock is given, and Format uses LogLevelName
 * for the Level line.
 */
#include "core/logger/LogRecord.h"

#include <cstdio>
#include <ctime>

namespace {
// The array is indexed by level value, so its order must follow LOG_LEVEL: 0 gives "ALL" and 8
// gives "OFF".
const char *const kLevelNames[] = {"ALL", "FINEST", "FINER", "FINE", "CONFIG",
                                   "INFO", "WARNING", "SEVERE", "OFF"};
}

const char *LogLevelName(int level)
{
    if (level < LOG_ALL || level > LOG_OFF)
        return "UNKNOWN";
    return kLevelNames[level];
}

void LogSystemClock(int64_t *seconds, uint16_t *milliseconds)
{
    timespec now{};
    // Nanoseconds are cut to whole milliseconds: 123456789 ns becomes 123.
    clock_gettime(CLOCK_REALTIME, &now);
    *seconds = static_cast<int64_t>(now.tv_sec);
    *milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
}

void LOG_RECORD::Stamp(LogClockFn clock)
{
    (clock ? clock : LogSystemClock)(&nTime, &nMilliseconds);
}

std::string LOG_RECORD::Format(bool detailed) const
{
    if (!detailed)
        return strMessage + "\n";

    const time_t seconds = static_cast<time_t>(nTime);
    tm local{};
    char when[64] = "";
    // If localtime_r fails, the date stays empty and the Time line holds only the milliseconds.
    if (localtime_r(&seconds, &local))
        std::strftime(when, sizeof when, "%d/%m/%Y %H:%M:%S", &local);
    // Three digits, so that 5 ms reads ".005" and not ".5" (half a second).
    char millis[16];
    std::snprintf(millis, sizeof millis, ".%03u", static_cast<unsigned>(nMilliseconds % 1000));

    std::string text;
    // The 160 bytes make room for the fixed labels, the level name, the time and both numbers; the
    // three texts are added on top.
    text.reserve(160 + strLoggerName.size() + strSourceFile.size() + strMessage.size());
    text += "Logger name: ";
    text += strLoggerName;
    text += "\nLevel: ";
    text += LogLevelName(nLevel);
    text += "\nTime: ";
    text += when;
    text += millis;
    text += "\nSequence: ";
    text += std::to_string(nSequence);
    text += "\nSource file: ";
    text += strSourceFile;
    text += "\nSource line: ";
    text += std::to_string(nSourceLine);
    text += "\nMessage: ";
    text += strMessage;
    text += "\n\n";
    return text;
}
