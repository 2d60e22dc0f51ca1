// Damage, the death of a thing, and the short-lived things of combat:
// missiles, bullet puffs and blood splats.  Every loss of health goes
// through P_DamageMobjBy; a thing whose health runs out becomes a corpse
// through P_KillThing.
#pragma once

#include "core/kv_types.h"

#include "actors/p_mobj.h"
#include "actors/p_player.h"

// The last argument of P_DamageMobjBy: it only chooses the obituary.
typedef enum
{
    DAMAGE_KIND_NONE = 0,
    DAMAGE_KIND_SLIME = 1,
    DAMAGE_KIND_LAVA = 2,
    DAMAGE_KIND_CRUSH = 3,
    DAMAGE_KIND_TELEFRAG = 4,
    DAMAGE_KIND_MELEE = 5,
} damage_kind_t;

// target loses damage points of health, pushed away from inflictor (the
// thing that touched it, or null for the world) and blaming source (null
// for the world).  10000 or more is an instant kill by convention.
void P_DamageMobjBy(mobj_t *target, mobj_t *inflictor, mobj_t *source, int damage, int kind);
// The death step of P_DamageMobjBy, with the arguments of the damage call.
void P_KillThing(mobj_t *source, mobj_t *target, mobj_t *inflictor, int kind);

// A monster missile aimed at dest; returned also when it exploded at once.
mobj_t *P_SpawnMissile(mobj_t *source, mobj_t *dest, int type);
// A player's missile, aimed by autoaim or the look direction; null when it
// exploded at once.
mobj_t *P_SpawnPlayerMissile(mobj_t *source, int type);
void P_SpawnPuff(fixed_t x, fixed_t y, fixed_t z);
void P_SpawnBlood(fixed_t x, fixed_t y, fixed_t z, int damage, mobj_t *target);

// Set while the BFG spray damages a thing; the death code clears it.
extern int is_bfg_tracer;

// Held while a cheat's massacre kills: its deaths burst no extra blood
// splats whatever the bloodier-gibbing setting says, and the setting, which
// the configuration saves, keeps the player's value throughout.
extern int massacre_kills;
using massacre_kills_t = count_held_t<&massacre_kills>;

// A second free-running index into the classic random table (splat and toss
// directions); outside the synchronised state.
extern int w2rndindex;
// The next byte by w2rndindex, or the forced value while rng_override is set.
int W2_Random(void);

// The description of a player projectile being aimed, read by the aiming
// trace; all 0 outside the aim.
extern int firing_player_projectile;
extern fixed_t sa_x, sa_y, sa_z, sa_r, sa_h;
extern fixed_t sa_xofs, sa_yofs, sa_zofs;

// The player names of obituaries; start-up gives the console player's
// entry the configured name.
extern const char *playerstr[MAXPLAYERS];
// The pronoun placeholders of obituaries and their words, replaced in this
// order; start-up takes the words from the configured pronouns.
extern const char *obituary_pronouns[5][2];
// The configured pronouns, separated by slashes.
extern char *pronouns;

// The aiming trace the player missile calls (defaults to P_AimLineAttack;
// tests may point it elsewhere).
extern fixed_t (*P_MissileAimHook)(mobj_t *thing, angle_t angle, fixed_t range, int flags);
// The new missile's first half step (P_CheckMissileSpawn); tests of the aim
// replace it to look at the missile where it was spawned.
extern bool (*P_MissileSpawnCheckHook)(mobj_t *missile);
// The message printer of obituaries (defaults to varkprintf).
extern void (*P_ObituaryPrintHook)(struct player_s *player, int message_class, const char *format, ...);

// Settings read by damage, death and the missiles.
extern int gibbers;           // every death a gory one (cheat)
extern int autoaim;           // with beta emulation: autoaim at all
extern int monster_infighting;
extern int extra_gibbing, extra_gibbing_fist, extra_gibbing_csaw, extra_gibbing_ssg, extra_gibbing_bfg,
    extra_gibbing_proj, bloodier_gibbing, bloodier_gibbing_splats, tossdrop;
extern int announce_milestones, announce_milestone_kills, hudcolor_obituary;

