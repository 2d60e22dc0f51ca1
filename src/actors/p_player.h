// The player code of the actors module used by the frame and the other
// subsystems.  The player record itself (player_t) is in
// state/p_playerrec.h.
#pragma once

#include "core/kv_types.h"
#include "core/d_ticcmd.h"
#include "actors/p_mobj.h"
#include "state/p_playerrec.h"

// Used by the program frame.
bool P_CheckAmmo(player_t *player);
int P_SwitchWeapon(player_t *player);
void P_Ticker(void);
void P_SpawnPlayer(mapthing_t *mthing);
struct mobj_s *P_SpawnMobj(fixed_t x, fixed_t y, fixed_t z, int type);
void P_RemoveMobj(struct mobj_s *mobj);
extern int deh_max_health_bonus;
const char *DEH_StringColorized(const char *text);
extern const char *strings_players[MAXPLAYERS];
extern int death_use_state;
// Bit of mobj_t::intflags that marks a crouching player body.
extern const uint32_t crouching_flag;
// Counts the weapon sprites' states down and places the weapon (once per tic).
void P_MovePsprites(player_t *player);
// Enters a state chain on one of the player's weapon sprites.
void P_SetPspritePtr(player_t *player, int position, int stnum);
// Per weapon: {thrust, pitch} of the recoil.
extern const int recoil_values[NUMWEAPONS][2];

// The height of the eye of a player standing still on the ground, as the
// player's tic places it (without the walking bob): what a view drawn
// before the level's first tic shows, when the eye is not placed yet.
fixed_t P_RestingViewZ(const player_t *player);

// Set by the player's tic: the body stands on its floor this tic.
extern int onground;

// Left by the weapon's placement each tic for the weapon-sprite drawing: 1
// when the weapon sprite may be interpolated between tics, 1 while the
// weapon inertia offsets are in use.
extern int psp_interp;
extern int weapon_inertia;
