// Stand-ins for the values the traces and the older sight test share with
// code not built yet; each is weak and holds its neutral value until the
// real definition replaces it.
#include "core/kv_types.h"

// Waits for the movement code's line opening (top, bottom, lower floor and
// height of the gap under the last line examined).
// Waits for the weapon attacks: the autoaim slope.
