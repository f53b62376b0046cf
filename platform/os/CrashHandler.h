#pragma once
// The crash dump of the client: a handler for SIGSEGV, SIGABRT, SIGFPE, SIGILL
// and SIGBUS that writes "Test.dmp" (the signal, the faulting address and a
// backtrace of the thread that faulted) and then lets the signal's default
// action end the process.
//
// The dump goes to the current directory of the moment InstallCrashFilter()
// ran; later changes of the current directory (around SDK loads) do not move
// it. The handler runs on an alternate signal stack of the thread that
// installed it (so a stack overflow there can still be reported) and on the
// faulting thread's own stack elsewhere.
//
// Threads: install once, on the GUI thread at start-up; the handler itself
// runs on whichever thread faulted and uses only async-signal-safe calls
// (open, write, close, backtrace with its library loaded beforehand).

#include <csignal>

// Installs CrashFilter for the five signals. False when the dump path does
// not fit or a handler could not be installed.
bool InstallCrashFilter();

// The absolute path of the dump as fixed by InstallCrashFilter(); empty
// before it.
const char *CrashDumpPath();

// The signal handler: writes the dump, restores the default action and
// raises the signal again so that it ends the process.
void CrashFilter(int signo, siginfo_t *info, void *context);

// Creates or overwrites `path` and writes the dump of signal `signo` into it.
// False when the file cannot be created; async-signal-safe.
bool WriteMiniDump(const char *path, int signo, const siginfo_t *info);
