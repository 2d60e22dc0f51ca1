// Stand-ins for the services of other modules that patches change: the
// built-in sound names, the music table and the cheat table.  Each is weak
// and finds nothing until the module that owns the table defines it.
#include "actors/p_deh.h"

// Waits for the cheat table of the cheat input code.
[[gnu::weak]] int M_FindCheatByDehName(const char *) { return -1; }
[[gnu::weak]] int M_CheatArgument(int) { return 0; }
[[gnu::weak]] void M_SetCheatCode(int, const char *) {}
