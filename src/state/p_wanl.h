// What each weapon's attack states do, worked out once at start-up from the
// final definition tables: whether the weapon uses ammunition and deals
// damage, whether it hits by hitscan or melee, which projectiles it fires
// and how far it reaches.  Patches and DECLARE lumps may rewrite any
// weapon's states, so the answers come from walking the state graph rather
// than from the weapon's number.  The aim traces of the vertical lock-on and
// the crosshair read the ready weapon's results.
#pragma once

#include "core/m_fixed.h"

typedef struct
{
    int uses_ammo;    // an attack that uses ammunition was found
    int deals_damage; // an attack that deals damage was found
    int hitscan;      // a damaging hitscan or melee attack was found
    int *projectiles; // growable array of projectile thing types, in the order found; null when none
    int projectile;   // the one type chosen from projectiles; -1 when none
    fixed_t range;    // reach: 2048 units for hitscan, the melee range, -1 with damaging projectiles
} weapon_analysis_t;

// Walks the states of weapon from state n into a, once per state (the
// states visited are shared by every walk of the same weapon).
void WANL_AnalyzeStates(int weapon, weapon_analysis_t *a, int n);
// Records one projectile type (a thing type) fired by the weapon.
void WANL_AddProjectile(weapon_analysis_t *a, int type);
// The start-up pass: analyses rows 0 to 8 of weaponinfo from their raising,
// lowering, ready and attack states and chooses each one's projectile.
void WANL_AnalyzeWeapons(void);
