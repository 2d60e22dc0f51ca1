// Do-nothing stand-ins for the services the sector movers call before the
// modules that own them exist.
#include "world/p_spec.h"

// Waits for the saves' changed-line tracking: until then a music line that
// clears its special is not recorded.
[[gnu::weak]] void P_DirtyLine(line_t *) {}
