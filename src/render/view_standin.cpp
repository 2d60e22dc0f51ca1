// Stand-ins for what the fuzz drawers and the cameras read from modules
// that are not built yet: each is weak and holds its neutral value (or
// does nothing) until its owner's definition replaces it.
#include "render/r_draw.h"
#include "render/r_view.h"
#include "world/p_trace.h"

// Waits for the renderer's settings: the partial-invisibility style.
// Wait for the renderer's settings: chase camera and screen shake.
// Wait for the traced attacks: the autoaim trace finds nothing and the
// chase camera's trace meets no wall.
