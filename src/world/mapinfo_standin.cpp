// Stand-ins for what map information uses before its neighbours are built:
// each is weak and holds its neutral value until the real definition wins.
#include "world/g_umapinfo.h"

// Waits for the thing definition tables' list of thing names (boss actions
// name the thing whose deaths they count).
[[gnu::weak]] const char *actor_names[NUM_ACTOR_NAMES];
