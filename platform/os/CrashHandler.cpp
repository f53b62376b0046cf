/*
 * Writes a crash report file when the process takes a fatal signal. InstallCrashFilter fixes the
 * dump path in a static buffer, warms up backtrace, sets an alternate stack and registers
 * CrashFilter. On a signal, CrashFilter has WriteMiniDump write the signal, its code and address,
 * the process id and a backtrace with raw write calls, then hands the signal back to its default
 * action.
 */
#include "platform/os/CrashHandler.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
const char kDumpName[] = "Test.dmp";

// Room for the longest working directory, one '/' and the name with its terminating zero; being
// zero-initialized, it reads as an empty path until installation, and WriteMiniDump then refuses
// it.
char g_dumpPath[PATH_MAX + sizeof(kDumpName) + 1];
// The alternate stack: static, so it is there however the process fails.
alignas(16) char g_altStack[64 * 1024];

void WriteText(int fd, const char *text)
{
    size_t left = std::strlen(text);
    // write may take only part of the text, so the loop resumes after the bytes written; EINTR
    // retries, and any other error or a zero count stops silently.
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Writes an unsigned number in base 10 or 16 without the C library's
// formatting (not async-signal-safe).
void WriteNumber(int fd, unsigned long long value, unsigned base)
{
    char digits[32];
    int i = sizeof(digits) - 1;
    digits[i] = '\0';
    do {
        const unsigned d = static_cast<unsigned>(value % base);
        digits[--i] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value != 0 && i > 0);
    WriteText(fd, digits + i);
}

const char *SignalName(int signo)
{
    switch (signo) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGBUS: return "SIGBUS";
    default: return "signal";
    }
}

} // namespace

const char *CrashDumpPath()
{
    return g_dumpPath;
}

bool WriteMiniDump(const char *path, int signo, const siginfo_t *info)
{
    if (!path || !*path)
        return false;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    WriteText(fd, "Crash: ");
    WriteText(fd, SignalName(signo));
    WriteText(fd, " (");
    WriteNumber(fd, static_cast<unsigned long long>(signo), 10);
    WriteText(fd, ")");
    if (info) {
        WriteText(fd, " code ");
        if (info->si_code < 0)
            WriteText(fd, "-");
        // The magnitude follows a separate minus sign, so a code of -6 appears as "-6".
        WriteNumber(fd, static_cast<unsigned long long>(info->si_code < 0 ? -static_cast<long long>(info->si_code)
                                                                          : info->si_code), 10);
        WriteText(fd, " address 0x");
        WriteNumber(fd, reinterpret_cast<unsigned long long>(info->si_addr), 16);
    }
    WriteText(fd, "\nProcess ");
    WriteNumber(fd, static_cast<unsigned long long>(::getpid()), 10);
    WriteText(fd, "\nBacktrace:\n");
    void *frames[64];
    const int count = backtrace(frames, 64);
    // backtrace_symbols_fd writes the frames straight to the descriptor instead of building
    // strings in allocated memory.
    backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
    return true;
}

void CrashFilter(int signo, siginfo_t *info, void *context)
{
    (void)context;
    // errno is kept so the interrupted code sees it unchanged if the handler returns.
    const int savedErrno = errno;
    WriteMiniDump(g_dumpPath, signo, info);
    // The default action, once this handler returns: for a raised signal the
    // pending one below, for a fault the same instruction faulting again.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signo, &dfl, nullptr);
    raise(signo);
    errno = savedErrno;
}

bool InstallCrashFilter()
{
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof(cwd)))
        return false;
    const size_t length = std::strlen(cwd);
    // Rejects a directory that leaves no room for the separator and the name; the 1 is the '/'
    // that may be added below.
    if (length + 1 + sizeof(kDumpName) > sizeof(g_dumpPath))
        return false;
    std::memcpy(g_dumpPath, cwd, length);
    size_t at = length;
    if (at == 0 || g_dumpPath[at - 1] != '/')
        g_dumpPath[at++] = '/';
    std::memcpy(g_dumpPath + at, kDumpName, sizeof(kDumpName));

    // backtrace() loads its unwinder on first use, which may allocate: do it
    // now rather than inside the handler.
    void *warm[2];
    backtrace(warm, 2);

    stack_t stack;
    std::memset(&stack, 0, sizeof(stack));
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    // Only the calling thread gets this stack; SA_ONSTACK below has effect only on threads that
    // have one.
    sigaltstack(&stack, nullptr);

    bool ok = true;
    for (int signo : kSignals) {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_sigaction = CrashFilter;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        // One failed signal does not stop the others from being installed; the result just becomes
        // false.
        if (sigaction(signo, &action, nullptr) != 0)
            ok = false;
    }
    return ok;
}
