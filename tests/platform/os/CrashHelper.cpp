// Helper of tst_crashhandler: installs the crash handler in the current
// directory, moves to another one (as an SDK load does) and raises a signal.
//   ovx_crash_helper <SIGSEGV|SIGABRT|SIGFPE|SIGILL|SIGBUS> <other directory>
#include "platform/os/CrashHandler.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const struct { const char *name; int signo; } table[] = {
        {"SIGSEGV", SIGSEGV}, {"SIGABRT", SIGABRT}, {"SIGFPE", SIGFPE}, {"SIGILL", SIGILL}, {"SIGBUS", SIGBUS}};
    int signo = 0;
    for (const auto &entry : table) {
        if (std::strcmp(argv[1], entry.name) == 0)
            signo = entry.signo;
    }
    if (signo == 0)
        return 2;
    // No core file from the default action.
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    if (!InstallCrashFilter())
        return 3;
    if (chdir(argv[2]) != 0)
        return 4;
    raise(signo);
    std::fprintf(stderr, "survived the signal\n");
    return 5;
}
