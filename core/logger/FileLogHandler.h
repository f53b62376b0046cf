#pragma once
// A log handler that appends entries to rolling text files named
// "<base path>_YYYY_MM_DD_hh_mm_ss.log" (the local time of opening), or writes
// them to standard error.
//
// A new file is opened at construction and whenever the current one has
// reached the maximum size (so a file exceeds it by at most one entry). When a
// file of the new name is already full, "_1", "_2", ... is added before
// ".log". Missing folders along the base path are created.
//
// Failures never reach the caller as a crash or a wait: without a folder or
// file the entries are dropped; a full disk closes the file for good and
// Publish answers false; other write errors move on to a new file a bounded
// number of times.
//
// Threads: none of its own and no lock; CLogger calls it under its mutex. Use
// one handler from one thread at a time.

#include "core/logger/LogRecord.h"

#include <memory>
#include <string>

class CFileLogHandler : public CLogHandler
{
public:
    enum { kBufferSize = 102400, kMaxReopen = 3, kMaxNameSuffix = 999 };

    CFileLogHandler(int level, const char *basePath, unsigned maxSize, bool toStdErr,
                    bool detailed, LogClockFn clock = nullptr);
    ~CFileLogHandler() override;

    bool Publish(const LOG_RECORD &record) override;

    // Writes the buffered bytes: 0 done, -1 no file (or no new file could be
    // opened after write errors), -2 the disk is full (the file is closed).
    int Flush();

    // Name of the open file; empty when none is open.
    const std::string &CurrentFileName() const { return strFileName; }

private:
    bool CreateFolders() const;
    void OpenNewFile();
    void CloseFile();
    bool ReachedMaxSize() const;

    std::string strBasePath;
    std::string strFileName;
    unsigned nMaxSize;
    int nFd = -1;
    bool bStdErr;
    std::unique_ptr<char[]> pBuffer;
    int nCapacity = 0;
    int nUsed = 0;
    LogClockFn pClock;
};
