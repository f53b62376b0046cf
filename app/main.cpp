#include "app/ClientMain.h"

int main(int argc, char **argv)
{
    CLIENT_START start;
    start.login = &ExecLoginDialog;
    return RunClient(argc, argv, start);
}
