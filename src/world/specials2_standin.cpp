// Stand-ins for what the line triggers call before their own modules
// exist: each is weak and does nothing until the real definition replaces
// it at link time.
#include "screens/st_stuff.h"
#include "world/p_spec.h"

// Wait for the teleporters: until then teleport lines move nothing.
[[gnu::weak]] int EV_Teleport(line_t *, int, mobj_t *) { return 0; }
[[gnu::weak]] int EV_SilentTeleport(line_t *, int, mobj_t *) { return 0; }
[[gnu::weak]] int EV_SilentLineTeleport(line_t *, int, mobj_t *, bool) { return 0; }
// Waits for the status bar's key blinking.
[[gnu::weak]] void ST_SetKeyBlink(struct player_s *, int, int, int) {}
