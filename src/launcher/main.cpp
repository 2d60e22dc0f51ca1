// Entry point of kestro-vark-setup, the launcher: prepares a network game in
// a text-mode window and starts the game program beside it.

#include "launcher/launcher.h"

int main(int argc, char **argv)
{
    return L_LauncherMain(argc, argv);
}
