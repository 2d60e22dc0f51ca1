// The game program's entry point.
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "core/kv_version.h"
#include "frame/d_main.h"

// Publishes the arguments, prints the banner, ends with status 0 on a version switch, and
// otherwise hooks the fatal signals before handing control to D_VarkMain.
int main(int argc, char **argv)
{
    myargc = argc;
    myargv = argv;

    // Only LC_TIME changes, so numbers keep the C locale's decimal point.
    setlocale(LC_TIME, "");

    I_Printf(PRINT_ALWAYS, "%s\n", PROJECT_STRING);

    for (int i = 1; i < argc; ++i)
    {
        if (!strcmp(argv[i], "-version") || !strcmp(argv[i], "--version"))
        {
            exit(0);
        }
    }

    signal(SIGABRT, I_SignalHandler);
    signal(SIGFPE, I_SignalHandler);
    signal(SIGILL, I_SignalHandler);
    signal(SIGSEGV, I_SignalHandler);

    D_VarkMain();
}
