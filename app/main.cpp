#include "app/ClientMain.h"
#include "core/util/ThreadJoin.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

namespace {

// Longest wait for the stdio streams at an end without static destructors.
constexpr int kStdioFlushMs = 2000;

// Every open stdio stream gives up what it buffered. The flush runs on a
// thread of its own and is waited for at most `boundMs`: a stream whose lock
// a stuck thread holds (inside a write that blocks) does not hold up the end
// of the process.
void FlushStdio(int boundMs)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> flushed = done->get_future();
    std::thread([done] {
        std::fflush(nullptr);
        done->set_value();
    }).detach();
    flushed.wait_for(std::chrono::milliseconds(boundMs));
}

} // namespace

int main(int argc, char **argv)
{
    CLIENT_START start;
    start.login = &ExecLoginDialog;
    InstallClientPages(start.services);
    const int code = RunClient(argc, argv, start);
    if (CCloseDown::ThreadsLeft() > 0) {
        // A thread that missed the close-down's deadline still runs: the
        // process ends here, without the static destructors it may reach.
        // Every open stdio stream is flushed first, so a recording that a
        // stuck module never stopped keeps its buffered tail.
        FlushStdio(kStdioFlushMs);
        std::quick_exit(code);
    }
    return code;
}
