#include "app/ClientMain.h"

int main(int argc, char **argv)
{
    CLIENT_START start;
    start.login = &ExecLoginDialog;
    InstallClientPages(start.services);
    return RunClient(argc, argv, start);
}
