// Stand-ins for what start-up of the play simulation calls before it exists.
#include "world/p_init.h"

// Waits for the sprite frame tables of the renderer.
[[gnu::weak]] void R_InitSpriteDefs(const char **) {}
