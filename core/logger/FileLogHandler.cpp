/*
 * Writes formatted log records either straight to standard error or, through a fixed buffer, to
 * time-stamped files under a base path. The constructor picks the mode. Publish formats each
 * accepted record, copies it into the buffer and calls Flush. Flush writes the buffer out and, on
 * a write error, reopens a fresh file a bounded number of times or gives up on a full disk.
 * OpenNewFile and CloseFile keep nFd and strFileName in step, and a file that reaches nMaxSize is
 * replaced after the entry that filled it.
 */
#include "core/logger/FileLogHandler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CFileLogHandler::CFileLogHandler(int level, const char *basePath, unsigned maxSize, bool toStdErr,
                                 bool detailed, LogClockFn clock)
    : CLogHandler(level, detailed)
    , strBasePath(basePath ? basePath : "")
    , nMaxSize(maxSize)
    , bStdErr(toStdErr)
    , pClock(clock ? clock : LogSystemClock)
{
    // The standard-error mode uses no folders, file or buffer: Publish writes directly and Flush
    // returns -1.
    if (bStdErr) {
        nFd = STDERR_FILENO;
        return;
    }
    // With LOG_OFF, nFd stays -1 and no buffer is made, so Publish ignores every record.
    if (nLevel == LOG_OFF)
        return;
    if (CreateFolders())
        OpenNewFile();
    // The buffer is made even when no file opened; Publish then drops each entry because nFd is
    // -1.
    pBuffer.reset(new char[kBufferSize]);
    nCapacity = kBufferSize;
}

CFileLogHandler::~CFileLogHandler()
{
    Flush();
    CloseFile();
}

bool CFileLogHandler::CreateFolders() const
{
    if (strBasePath.empty())
        return false;
    // The search starts at index 1 so a leading "/" is not taken as a folder. For
    // "/var/log/app/client", the loop creates /var, /var/log and /var/log/app; the last part is
    // the file stem.
    for (std::size_t pos = strBasePath.find('/', 1); pos != std::string::npos;
         pos = strBasePath.find('/', pos + 1)) {
        const std::string folder = strBasePath.substr(0, pos);
        struct stat st{};
        if (::stat(folder.c_str(), &st) == 0)
            continue;
        // EEXIST lets this pass when something else created the folder between stat and mkdir.
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

void CFileLogHandler::OpenNewFile()
{
    CloseFile();
    int64_t seconds = 0;
    uint16_t millis = 0;
    pClock(&seconds, &millis);
    const time_t when = static_cast<time_t>(seconds);
    tm local{};
    // If the local time cannot be computed, the handler is left without a file (nFd -1).
    if (!localtime_r(&when, &local))
        return;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "_%02d_%02d_%02d_%02d_%02d_%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string stem = strBasePath + stamp;

    // Several files opened within one second would share a name; a full one
    // is not reopened, the next free suffix is used instead.
    std::string name = stem + ".log";
    // The loop stops at the first name that does not exist, is not a regular file, or is below the
    // limit. If every suffix is full, the name with suffix kMaxNameSuffix is opened unchecked.
    for (int suffix = 1; suffix <= kMaxNameSuffix; ++suffix) {
        struct stat st{};
        if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)
            || static_cast<unsigned long long>(st.st_size) < nMaxSize)
            break;
        name = stem + "_" + std::to_string(suffix) + ".log";
    }

    // O_NONBLOCK: a FIFO planted under the name must not stall the caller; it
    // is refused below together with anything else that is not a file.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    struct stat st{};
    // Character devices are accepted as well as regular files.
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
        ::close(fd);
        return;
    }
    nFd = fd;
    strFileName = name;
}

void CFileLogHandler::CloseFile()
{
    // In standard-error mode, descriptor 2 is never closed and nFd keeps it.
    if (nFd >= 0 && !bStdErr)
        ::close(nFd);
    if (!bStdErr)
        nFd = -1;
    strFileName.clear();
}

bool CFileLogHandler::ReachedMaxSize() const
{
    struct stat st{};
    // fstat counts only bytes already written, not those still in the buffer.
    return nFd >= 0 && ::fstat(nFd, &st) == 0 && static_cast<unsigned long long>(st.st_size) >= nMaxSize;
}

int CFileLogHandler::Flush()
{
    if (bStdErr || nFd < 0 || !pBuffer)
        return -1;
    // There are at most kMaxReopen + 1 rounds; each round after the first writes the leftover
    // buffer into a newly opened file.
    for (int attempt = 0; attempt <= kMaxReopen; ++attempt) {
        int error = 0;
        while (nUsed > 0) {
            const ssize_t written = ::write(nFd, pBuffer.get(), static_cast<std::size_t>(nUsed));
            if (written > 0) {
                nUsed -= static_cast<int>(written);
                // After a partial write, the unwritten rest is moved to the start of the buffer.
                std::memmove(pBuffer.get(), pBuffer.get() + written, static_cast<std::size_t>(nUsed));
                continue;
            }
            if (written < 0 && errno == EINTR)
                continue;
            // A write that returns 0 counts as EIO, so the loop cannot spin forever.
            error = written < 0 ? errno : EIO;
            break;
        }
        if (!error)
            return 0;
        CloseFile();
        // On a full disk or quota, the buffered bytes are discarded and no new file is tried.
        if (error == ENOSPC || error == EDQUOT) {
            nUsed = 0;   // nothing more is written to this disk
            return -2;
        }
        OpenNewFile();
        if (nFd < 0)
            break;
    }
    // When reopening fails or the rounds run out, the buffer is discarded and -1 is returned.
    CloseFile();
    nUsed = 0;
    return -1;
}

bool CFileLogHandler::Publish(const LOG_RECORD &record)
{
    // A filtered record returns true, the same as one that was written.
    if (nLevel == LOG_OFF || record.nLevel < nLevel)
        return true;

    LOG_RECORD entry = record;
    // The copy leaves the caller's record unchanged; only accepted records use up sequence
    // numbers.
    entry.nSequence = nSequence++;
    const std::string text = entry.Format(bDetailed);

    if (bStdErr) {
        std::size_t done = 0;
        while (done < text.size()) {
            // A partial write continues from where it stopped and EINTR is retried; a zero or
            // failed write returns false.
            const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    if (nFd < 0 || !pBuffer)
        return true;   // no file: the entry is dropped

    // The whole entry goes into the current file, in buffer-sized pieces.
    std::size_t done = 0;
    while (done < text.size()) {
        const std::size_t room = static_cast<std::size_t>(nCapacity - nUsed);
        const std::size_t piece = std::min(room, text.size() - done);
        std::memcpy(pBuffer.get() + nUsed, text.data() + done, piece);
        nUsed += static_cast<int>(piece);
        done += piece;
        // Flushing after every piece keeps the buffer empty between pieces. A failed flush,
        // including -2, abandons the rest of the entry.
        if (nUsed > 0 && Flush() < 0)
            return false;
    }
    // Size is checked only after a whole entry, so rotation never splits an entry, and a file can
    // pass nMaxSize by up to one entry.
    if (ReachedMaxSize())
        OpenNewFile();
    return true;
}
