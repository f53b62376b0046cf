/*
 * Delivers SIGTERM and SIGINT through a self-pipe. The handler writes the signal number as one
 * byte to a non-blocking pipe, and a socket notifier on the read end drains it on the owning
 * thread, emitting one signal per byte. The g_taken flag lets only one instance install; the
 * destructor restores the earlier handlers before closing the pipe.
 */
#include "platform/os/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// File-scope because the signal handler has no object to reach.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_taken{false};

void OnTerminationSignal(int signo)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signo);
    // A full pipe already holds a request: dropping this one loses nothing.
    ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

} // namespace

CTerminationSignals::CTerminationSignals(QObject *parent)
    : QObject(parent)
{
    std::memset(&m_previousTerm, 0, sizeof(m_previousTerm));
    std::memset(&m_previousInt, 0, sizeof(m_previousInt));
    bool expected = false;
    // Only the first live watcher claims the pipe; later ones return with m_bInstalled false.
    if (!g_taken.compare_exchange_strong(expected, true))
        return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Releases the claim so a later watcher can try again.
        g_taken = false;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { ReadPipe(); });

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &m_previousTerm);
    sigaction(SIGINT, &action, &m_previousInt);
    m_bInstalled = true;
}

CTerminationSignals::~CTerminationSignals()
{
    if (!m_bInstalled)
        return;
    // Handlers go back before the pipe closes, so no signal writes to a closed descriptor.
    sigaction(SIGTERM, &m_previousTerm, nullptr);
    sigaction(SIGINT, &m_previousInt, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_taken = false;
}

void CTerminationSignals::ReadPipe()
{
    char bytes[16];
    ssize_t n;
    // Drains until the non-blocking read fails or returns 0, so two queued SIGTERMs emit twice.
    while ((n = ::read(g_pipe[0], bytes, sizeof(bytes))) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit sig_terminationRequested(static_cast<unsigned char>(bytes[i]));
    }
}
