// Stand-ins for what the player code calls before its own modules exist:
// each is weak and does nothing (or holds its neutral value or the setting's
// default), and the real definition replaces it at link time.
#include "actors/p_user.h"
#include "audio/s_sound.h"
#include "saves/g_demo.h"
#include "world/p_setup.h"
#include "world/p_trace.h"

// Waits for the found-secret announcement of the sector specials.
// Waits for the weapon sprite movement and bob.
// Wait for the saved-game loader's request state.
[[gnu::weak]] char *savename;
[[gnu::weak]] int forced_loadgame;
[[gnu::weak]] int command_loadgame;
// Wait for the settings of the player view, the HUD and the accessibility
// options (their defaults until the settings code binds them).
[[gnu::weak]] int disable_nuke;
