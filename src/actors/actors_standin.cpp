// Stand-ins for the actors and definitions entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include <cstring>
#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_user.h"
#include "audio/s_sound.h"
#include "saves/g_demo.h"
#include "world/p_setup.h"
#include "world/p_trace.h"

// Waits for the player's weapons, the play ticker and thing spawning.
[[gnu::weak]] const char *strings_players[MAXPLAYERS] = {"Green: ", "Indigo: ", "Brown: ", "Red: "};
// Waits for the player, weapon and monster settings.
[[gnu::weak]] char *pronouns;


// Wait for the saved-game loader's request state.
// Wait for the settings of the player view, the HUD and the accessibility
// options (their defaults until the settings code binds them).
