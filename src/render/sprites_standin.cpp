// Stand-ins for what the sprite code reads from parts not built yet: each
// is weak and holds its neutral value until its owner's definition replaces
// it.
#include "actors/p_mobj.h"
#include "render/r_masked.h"
#include "render/r_things.h"

// Wait for the renderer's settings.
// Waits for the partial-invisibility drawers; until then such things are
// drawn like any other.
