// Stand-ins for what thing movement, vertical movement and missile
// explosions call before their own modules exist: each is weak and does
// nothing (or holds its neutral value) until the real definition replaces
// it at link time.
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "render/r_main.h"

// Waits for the player's tic, which sets it each tic.
// Wait for the settings of the explosions and the player's view.
// Waits for missiles, puffs and blood.
// Waits for the view shake of the renderer's frame set-up.
