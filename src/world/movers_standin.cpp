// Do-nothing stand-ins for the services the sector movers call before the
// modules that own them exist.
#include "world/p_spec.h"

// Waits for the collision code's re-fit of a sector's things after a plane
// moved: until then every thing fits.
[[gnu::weak]] bool P_CheckSector(sector_t *, int) { return false; }
// Waits for the collision code's crushing re-fit of a sector's things.
[[gnu::weak]] bool P_ChangeSector(sector_t *, int) { return false; }
// Waits for the light specials: lights that follow a door's opening.
[[gnu::weak]] int EV_LightTurnOnPartway(line_t *, fixed_t) { return 0; }
