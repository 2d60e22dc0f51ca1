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
[[gnu::weak]] int jump_crouch;
[[gnu::weak]] int comp_bruistarget;
[[gnu::weak]] int comp_nomeleesnap;
[[gnu::weak]] int comp_faceshadow;
[[gnu::weak]] int comp_iosdeath;
[[gnu::weak]] int comp_cgundblsnd;
[[gnu::weak]] int comp_cgunnersfx;
[[gnu::weak]] int comp_deadoof;
[[gnu::weak]] int comp_keypal;
[[gnu::weak]] int view_bobbing_pct;
[[gnu::weak]] int weapon_bobbing_pct;
[[gnu::weak]] int center_weapon;
[[gnu::weak]] int weapon_recoilpitch;
[[gnu::weak]] int weapon_recoilpitch_scale_pct;
[[gnu::weak]] int switch_on_pickup;
[[gnu::weak]] int weapswitch_interruption;
[[gnu::weak]] int always_bob;
[[gnu::weak]] int bobbing_style;
[[gnu::weak]] int weapon_bobbing_speed_pct;
[[gnu::weak]] int switch_bob;
[[gnu::weak]] int weaponsquat;
[[gnu::weak]] int palette_changes;
[[gnu::weak]] char *pronouns;

// Waits for the cheat table of the cheat input code.
[[gnu::weak]] int M_FindCheatByDehName(const char *) { return -1; }
[[gnu::weak]] int M_CheatArgument(int) { return 0; }
[[gnu::weak]] void M_SetCheatCode(int, const char *) {}

// Wait for the saved-game loader's request state.
// Wait for the settings of the player view, the HUD and the accessibility
// options (their defaults until the settings code binds them).
[[gnu::weak]] int disable_nuke;
