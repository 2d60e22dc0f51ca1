// Traced attacks and probes of the play simulation: autoaim (with the smart
// check of player projectiles), the hitscan shot with its puffs, blood,
// sky rule, explosive impacts, screen shake and trails, the use action's
// trace callbacks, the chase camera's wall stop and splash damage.  The
// globals describe the trace in progress or just finished; callers read
// them right after the call.
#pragma once

#include <cstddef>

#include "core/kv_types.h"
#include "state/g_optbind.h"
#include "state/p_records.h"
#include "world/p_trace.h"

struct mobj_s;

// The reach of a hitscan shot and of the aim before it.
constexpr fixed_t MISSILERANGE = 2048 * FRACUNIT;

// --- The traces in progress (shootz, aimslope and attackrange are in
// world/p_trace.h).
extern struct mobj_s *shootthing;
// The aim window (shared with the older sight test, which defines it).
extern fixed_t linetarget_topslope, linetarget_bottomslope;
extern uint32_t aim_flags_mask;
extern int la_damage;
extern fixed_t distance_travelled;
extern bool explosive_shot;
extern struct mobj_s *bombspot, *bombsource;
extern int bombdamage, bombdistance;

// Smart autoaim of player projectiles: set by the projectile spawner around
// its aim call (origin, radius and height of the projectile's box).
extern int sa_fineangle;
extern fixed_t sa_distance;
extern fixed_t sa_topslope, sa_bottomslope;
extern int sa_hit_shootable_thing;
extern intercept_t *saved_intercepts;
extern size_t num_saved_intercepts;
extern ptrdiff_t saved_intercepts_index;

// Where the chase camera stops.
typedef struct
{
    fixed_t x, y, z;
    int hit;   // a wall stopped the camera
} chasecam_t;
extern chasecam_t chasecam;

// Settings read here (smart_autoaim and hitscan_trail_interval are bound
// game-play options, declared in state/g_optbind.h).
extern int show_hitscan_trails;  // 0 off, 1 bullets only, 2 all

// The thing type made to explode by explosive hitscan impacts.
constexpr int MT_ROCKET = 33;

// Autoaim along angle: the slope to the middle of the visible part of the
// first acceptable target (and linetarget), or 0 with linetarget null.
// flags bit 0: the player's own slope bounds the window under direct
// aiming; MF_FRIEND: friends pass friendly non-player things by.
fixed_t P_AimLineAttack(struct mobj_s *t1, angle_t angle, fixed_t distance, int flags);
// The shared placeholder thing: the shooter when an aim is asked for none
// (at (0, 0, 0) without flags); a thing's target may name it.
extern struct mobj_s dummy_mobj;

void P_LineAttack(struct mobj_s *t1, angle_t angle, fixed_t distance, fixed_t slope, int damage);
void P_SpawnHitscanTrail(fixed_t x, fixed_t y, fixed_t z, angle_t angle, fixed_t slope, fixed_t range,
                         fixed_t distance);
void P_RadiusAttack(struct mobj_s *spot, struct mobj_s *source, int damage, int distance);
bool PIT_RadiusAttack(struct mobj_s *thing);

bool PTR_AimTraverse(intercept_t *in);
bool PTR_SmartAimTraverse(intercept_t *in);
bool PTR_ShootTraverse(intercept_t *in);
bool PTR_UseTraverse(intercept_t *in);
bool PTR_NoWayTraverse(intercept_t *in);
bool PTR_ChasecamTraverse(intercept_t *in);

// --- Services of other parts called here.
void P_LineOpening(const line_t *line);
void P_DamageMobjBy(struct mobj_s *target, struct mobj_s *inflictor, struct mobj_s *source, int damage,
                    int kind);
void P_SpawnBlood(fixed_t x, fixed_t y, fixed_t z, int damage, struct mobj_s *target);
void P_SpawnPuff(fixed_t x, fixed_t y, fixed_t z);
void P_ExplodeMissile(struct mobj_s *mo);
// The gun-activated special of a line hit by a shot; the use special of a
// line (non-zero when it was used).
void P_ShootSpecialLine(struct mobj_s *thing, line_t *line, int side);
int P_UseSpecialLine(struct mobj_s *thing, line_t *line, int side, bool bossaction);
void R_ExplosionShake(fixed_t x, fixed_t y, int strength, int range);

// The calls the attacks make into damage, spawning, line specials, the
// view shake and sound, through pointers that default to the functions
// above (the use press reaches line specials through use_special).
typedef struct
{
    void (*damage)(struct mobj_s *target, struct mobj_s *inflictor, struct mobj_s *source, int damage, int kind);
    void (*spawn_puff)(fixed_t x, fixed_t y, fixed_t z);
    void (*spawn_blood)(fixed_t x, fixed_t y, fixed_t z, int damage, struct mobj_s *target);
    void (*shoot_special)(struct mobj_s *thing, line_t *line, int side);
    int (*use_special)(struct mobj_s *thing, line_t *line, int side, bool bossaction);
    void (*shake)(fixed_t x, fixed_t y, int strength, int range);
    void (*start_sound)(void *origin, int sound, int pitch_mode, int rumble);
} attack_services_t;
extern attack_services_t attack_services;
// The defaults of attack_services.
extern const attack_services_t default_attack_services;
