// Stand-ins for the neighbouring sector code the generalised specials and
// the light effects call before it exists: each is weak and does nothing
// (or holds its neutral value) until the real definition replaces it.
#include "world/p_genlin.h"

// Wait for the sector searches: no neighbour below or above, no model.
[[gnu::weak]] fixed_t P_FindNextHighestFloor(sector_t *, fixed_t height) { return height; }
[[gnu::weak]] fixed_t P_FindNextLowestFloor(sector_t *, fixed_t height) { return height; }
[[gnu::weak]] sector_t *P_FindModelFloorSector(fixed_t, int) { return nullptr; }
[[gnu::weak]] sector_t *P_FindModelCeilingSector(fixed_t, int) { return nullptr; }

// Waits for the save and key-frame code's record of changed lines.
[[gnu::weak]] void P_DirtyLine(line_t *) {}

// Wait for the platforms: their list of active platforms, always empty
// until then, and adding to it.
[[gnu::weak]] platlist_t *activeplats;
[[gnu::weak]] void P_AddActivePlat(plat_t *) {}

// Waits for the sound code's start of an ambient emitter's sound: until
// then no sound starts.
[[gnu::weak]] int StartSoundEx(void *, int, int, int, void *) { return 0; }
