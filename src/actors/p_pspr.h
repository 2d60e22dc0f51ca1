// The weapon sprites of a player: entering their states, raising, lowering
// and switching weapons, the ammunition test, the per-tic motion of the
// weapon and the classic weapons' attacks.
#pragma once

#include "actors/p_player.h"

// Fixed-point screen positions of the weapon sprite.
constexpr fixed_t WEAPONTOP = 32 * FRACUNIT;
constexpr fixed_t WEAPONBOTTOM = 128 * FRACUNIT;

// Values of player_t::switching.
constexpr int WEAPSWITCH_NONE = 0;
constexpr int WEAPSWITCH_LOWERING = 1;
constexpr int WEAPSWITCH_RAISING = 2;

// A raise or lower was interrupted: the next bring-up keeps the height.
extern int switch_interrupted;
// Set by A_WeaponReady, cleared at the start of each P_MovePsprites.
extern int weapon_ready;
// gametic of the last shot (the renderer's muzzle light reads it).
extern int lastshottic;
// Outputs of P_MovePsprites for the weapon drawing.
// The BFG's cells per shot at levels up to 220 (patchable).
extern int deh_bfg_cells_per_shot;
// The slope of the current hitscan attack.
extern fixed_t bulletslope;

// Called when a state action sets the weapon sprite (keeps `switching`).
void P_SetWeaponSprite(player_t *player, int stnum);
// The flash sprite to flashstate + offset, then the recoil thrust.
void A_FireSomething(player_t *player, int offset);
// Options menu: the weapon-inertia percentages changed.
void P_KestroResetWeaponInertia(void);
// Autoaim of a player's hitscan attack: sets bulletslope.
void P_BulletSlope(struct mobj_s *mo);

// Hooks of the weapon code, defaulting to the engine's own services.
extern void (*p_weapon_noise)(struct mobj_s *target, struct mobj_s *emitter);

// Starts raising the pending weapon (or the ready one).
void P_BringUpWeapon(player_t *player);
