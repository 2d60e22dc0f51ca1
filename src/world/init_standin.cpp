// Stand-ins for what start-up of the play simulation calls before it exists.
#include "world/p_init.h"

// The active ceiling and platform lists own these arenas.
[[gnu::weak]] arena_t *activeceilings_arena;
[[gnu::weak]] arena_t *activeplats_arena;
// Waits for the sprite frame tables of the renderer.
[[gnu::weak]] void R_InitSpriteDefs(const char **) {}
