// The player's side of the play tic: the per-tic think and eye height, the
// sector effects, weapon change and use presses, the power counters and the
// fixed colormap, the death view, and the item pickups with the ammunition
// and weapon gifts.  Also the hooks through which these reach damage, the
// use traces, the HUD messages and the sounds, so that tests can watch them.
#pragma once

#include "core/kv_types.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "state/g_optbind.h"
#include "state/info_sounds.h"

// --- The player's tic (p_user.cpp) ---

// One tic of a player (declared with the services of p_later.h as well).
void P_PlayerThink(player_t *player);
// Sets bob and viewz from the body and the view height.
void P_CalcHeight(player_t *player);
// The body stands on its floor this tic.

// --- Sector effects, buttons, counters and the death view (p_playerfx.cpp) ---

void P_PlayerSectorEffects(player_t *player);
// Weapon change and use presses of this tic's command.
void P_PlayerButtons(player_t *player);
// Power, flash and event counters, the per-tic cheats and the fixed colormap.
void P_PlayerCounters(player_t *player);
// What a dead player sees until they respawn or the last save loads.
void P_DeathThink(player_t *player);
// The use press: traces 64 units ahead for a line to use.
void P_UseLines(player_t *player);
// Step 6 of the tic: the view pitch follows the aim target.
void P_VerticalLockon(player_t *player);
// The reach of the player's aim traces (the ready weapon's attack, at most
// the autoaim range), and the set-up that makes them aim with the size of
// a projectile-only weapon's projectile in casual play with smart autoaim
// (true when set up; firing_player_projectile is then cleared by the
// caller with the sa_ values).
fixed_t P_LockonRange(const player_t *player);
bool P_SetUpSmartAim(const player_t *player);
// Step 7: the slow-motion input (casual play).
void P_SlowMotionInput(void);
// Tangent of a look pitch.
fixed_t P_PitchSlope(angle_t pitch);
// The colormap a player's powers call for (0 normal, 1 full bright, 32
// inverse, 33 night vision).
int P_FixedColormap(const player_t *player);

// --- Item pickups (p_pickup.cpp) ---

// Gives clips of an ammunition type (0: half a clip); nonzero when given.
int P_GiveAmmo(player_t *player, int ammo, int clips);
// Gives a weapon; nonzero when the item is to be removed.
int P_GiveWeapon(player_t *player, int weapon, bool dropped);
// Whether a player owns a status-bar item number (1 or 0).
int P_EvaluateItemOwned(int item, player_t *player);
void P_TouchItem(mobj_t *special, mobj_t *toucher);

// Message classes of the HUD messages.
constexpr int MESSAGE_PICKUP = 2;

// Pitch modes of the sound starts.
constexpr int SFX_PITCH_FULL = 0;
constexpr int SFX_PITCH_HALF = 1;
constexpr int SFX_PITCH_NONE = 2;

// --- Hooks: the calls the player code makes to other modules go through
// these; each defaults to the real service. ---

// Damage dealt by sector effects.
extern void (*p_player_damage)(mobj_t *target, mobj_t *inflictor, mobj_t *source, int damage, int kind);
// The two line callbacks of the use press: in actors/p_usetrace.h.
// A HUD message for a player, already formatted.
extern void (*p_player_message)(player_t *player, int message_class, const char *text);
// A sound from a thing (or none) with its pitch mode and rumble kind.
extern void (*p_player_sound)(mobj_t *origin, int sfx, int pitch_mode, int rumble);

// --- Settings of the player and view read here (bound by the settings code;
// the game-play options among them belong to state/g_optbind.h). ---

extern int disable_nuke;               // damaging floors do not hurt
extern int palette_changes;

// Whether an optional sound has its lump.
bool P_OptionalSoundExists(int sfx);
