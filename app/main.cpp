#include "app/ClientMain.h"
#include "core/util/ThreadJoin.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    CLIENT_START start;
    start.login = &ExecLoginDialog;
    InstallClientPages(start.services);
    const int code = RunClient(argc, argv, start);
    if (CCloseDown::ThreadsLeft() > 0) {
        // A thread that missed the close-down's deadline still runs: the
        // process ends here, without the static destructors it may reach.
        std::fflush(stdout);
        std::fflush(stderr);
        std::quick_exit(code);
    }
    return code;
}
