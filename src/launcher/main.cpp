// Entry point of kestro-vark-setup, the launcher: prepares a network game in
// a text-mode window and starts the game program beside it.  Memory or a
// thread the system refuses, thrown up to here, ends it with the program's
// own fatal error (the reason on the console, status 255), never an abort.

#include <new>
#include <system_error>

#include "core/i_system.h"
#include "launcher/launcher.h"

int main(int argc, char **argv)
{
    try
    {
        return L_LauncherMain(argc, argv);
    }
    catch (const std::bad_alloc &)
    {
        I_ErrorRefused("Out of memory");
    }
    catch (const std::system_error &e)
    {
        I_ErrorRefused("The system refused a resource: %s", e.what());
    }
}
