// Stand-ins for what the line triggers call before their own modules
// exist: each is weak and does nothing until the real definition replaces
// it at link time.
#include "screens/st_stuff.h"
#include "world/p_spec.h"

// Waits for the status bar's key blinking.
[[gnu::weak]] void ST_SetKeyBlink(struct player_s *, int, int, int) {}
