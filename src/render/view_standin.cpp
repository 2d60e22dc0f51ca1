// Stand-ins for what the fuzz drawers and the cameras read from modules
// that are not built yet: each is weak and holds its neutral value (or
// does nothing) until its owner's definition replaces it.
#include "render/r_draw.h"
#include "render/r_view.h"
#include "world/p_trace.h"

// Waits for the renderer's settings: the partial-invisibility style.
[[gnu::weak]] int fuzzmode;
// Wait for the renderer's settings: chase camera and screen shake.
[[gnu::weak]] int chasecam_distance = 80;
[[gnu::weak]] int chasecam_height = 48;
[[gnu::weak]] int screen_shake;
[[gnu::weak]] int screen_shake_intensity_pct = 100;
// Waits for the look limit of the program frame's settings.
[[gnu::weak]] int max_pitch_angle = 32 * 11930465;
// Wait for the traced attacks: the autoaim trace finds nothing and the
// chase camera's trace meets no wall.
[[gnu::weak]] fixed_t P_AimLineAttack(struct mobj_s *, angle_t, fixed_t, int) { return 0; }
[[gnu::weak]] struct mobj_s *linetarget;
[[gnu::weak]] bool PTR_ChasecamTraverse(intercept_t *) { return true; }
