// The short-lived things of combat: monster missiles aimed at a target,
// player missiles aimed by autoaim or by the player's look direction,
// bullet puffs where a hitscan attack ends and blood splats where it hits a
// thing.  Each draws its random numbers in a fixed order (recordings replay
// them); the player missile also describes itself to the aiming trace while
// it is aimed (the smart-autoaim globals).
#include <cstdint>

#include "actors/p_inter.h"
#include "audio/s_sound.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "screens/v_colors.h"
#include "world/p_levelsvc.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_trace.h"
#include "state/g_input.h"

// Launches missiles and makes the marks that hitscan hits leave. Both missile routines spawn the
// thing, record the shooter as its target, set its momentum and finish with
// P_MissileSpawnCheckHook, whose answer only the player version passes on. Aiming runs through
// P_MissileAimHook, which returns a slope and reports a hit through the shared linetarget, so
// linetarget has to be read straight after each trace. The order of the P_Random calls is part of
// the behaviour and must not change.
int firing_player_projectile;
fixed_t sa_x, sa_y, sa_z, sa_r, sa_h;
fixed_t sa_xofs, sa_yofs, sa_zofs;

fixed_t (*P_MissileAimHook)(mobj_t *thing, angle_t angle, fixed_t range, int flags) = P_AimLineAttack;
bool (*P_MissileSpawnCheckHook)(mobj_t *missile) = P_CheckMissileSpawn;

// Colour range of each blood colour index (indexes past the built-in nine
// are red).
int bloodcolor[NUMBLOODCOLORS] = {
    CR_RED, CR_GRAY, CR_GREEN, CR_BLUE2, CR_YELLOW, CR_BLACK, CR_PURPLE, CR_WHITE,
    CR_ORANGE, CR_RED, CR_RED, CR_RED, CR_RED, CR_RED, CR_RED, CR_RED,
};

namespace
{

constexpr int MISSILE_SARN_VERSION = 202;
constexpr int pr_shadow = 15;
constexpr int pr_spawnpuff = 12;
constexpr int pr_spawnblood = 13;
constexpr fixed_t MISSILE_HEIGHT = 32 * FRACUNIT;
// 2^26 of the 2^32 steps in a full circle, or 5.625 degrees to either side.
constexpr angle_t AIM_SPREAD = 1u << 26;
constexpr uint32_t SKIP_FRIENDS = 0x40000000;

void SetMomentum(mobj_t *mo, angle_t angle, fixed_t speed)
{
    // The top bits of the angle index the sine tables. Vertical momentum is left to the callers.
    const unsigned fine = angle >> ANGLETOFINESHIFT;
    mo->momx = FixedMul(speed, finecosine[fine]);
    mo->momy = FixedMul(speed, finesine[fine]);
}

// The firing rumble of a player missile by its type.
int MissileRumble(int type)
{
    switch (type)
    {
    case MT_PlasmaBall:
    case MT_PlasmaBall1:
    case MT_PlasmaBall2: return 14;
    case MT_Rocket: return 13;
    default: return 7;
    }
}

void ClearSmartAutoaim()
{
    firing_player_projectile = 0;
    sa_x = sa_y = sa_z = sa_r = sa_h = 0;
}

// Autoaim: the slope and angle (updated in *an) of the first try that finds
// a target, or the fallback when none does.
fixed_t Autoaim(mobj_t *source, int type, angle_t *an)
{
    const player_t *player = source->player;
    const fixed_t crouch = player ? player->crouchoffset : 0;
    // Describes the missile as it would be spawned, at the same height and crouch offset as in
    // P_SpawnPlayerMissile, so the trace can take its size into account.
    if (casual_play && smart_autoaim)
    {
        firing_player_projectile = 1;
        sa_x = Add32(source->x, sa_xofs);
        sa_y = Add32(source->y, sa_yofs);
        sa_z = Add32(Sub32(Add32(source->z, MISSILE_HEIGHT), crouch), sa_zofs);
        sa_r = mobjinfo[type].radius;
        sa_h = mobjinfo[type].height;
    }
    // 1024 units, or 2048 when comp_longautoaim is 1; the product is formed in 64 bits before it
    // is narrowed.
    const fixed_t range =
        static_cast<fixed_t>((casual_play ? static_cast<int64_t>(comp_longautoaim) + 1 : 1) * 1024 * FRACUNIT);
    const bool one_direction = casual_play && no_hor_autoaim;
    const angle_t tries[3] = {*an, *an + AIM_SPREAD, *an - AIM_SPREAD};
    const int masks[2] = {static_cast<int>(SKIP_FRIENDS), 0};
    // Above version 202 a first round skips friends and a second accepts anyone, six traces at
    // most; up to 202 only the second round runs.
    const int first_round = demo_version > MISSILE_SARN_VERSION ? 0 : 1;

    fixed_t slope = 0;
    bool found = false;
    for (int round = first_round; round < 2 && !found; ++round)
    {
        for (int t = 0; t < (one_direction ? 1 : 3); ++t)
        {
            slope = P_MissileAimHook(source, tries[t], range, masks[round]);
            if (linetarget)
            {
                *an = tries[t];
                found = true;
                break;
            }
        }
    }
    if (!found)
    {
        // slope still holds the result of the last failed trace, so it must be replaced. The angle
        // is untouched, as it changes only on a hit.
        slope = (vertical_aiming == 2 && player) ? player->slope : 0;
    }
    ClearSmartAutoaim();
    return slope;
}

} // namespace

mobj_t *P_SpawnMissile(mobj_t *source, mobj_t *dest, int type)
{
    mobj_t *th = P_SpawnMobj(source->x, source->y, Add32(source->z, MISSILE_HEIGHT), type);
    StartSoundEx(th, th->info->seesound, 0, 0);
    P_SetCountedRef(&th->target, source);

    angle_t an = R_PointToAngle2(source->x, source->y, dest->x, dest->y);
    if (dest->flags & MF_SHADOW)
    {
        // Two statements fix which draw comes first; within one expression the compiler could
        // choose. The difference runs from -255 to 255, and shifted by 20 bits it turns the shot
        // by up to about 22.4 degrees either way.
        const int a = P_Random(pr_shadow);
        const int b = P_Random(pr_shadow);
        an += static_cast<angle_t>(static_cast<uint32_t>(a - b) << 20);
    }
    th->angle = an;
    const fixed_t speed = th->info->speed;
    SetMomentum(th, an, speed);

    // Flight time in tics is distance over speed, and the climb is spread across it: 640 units at
    // speed 10 take 64 tics, so a target 128 units higher gives a momz of 2 units. At least one
    // tic is assumed, which also keeps the division below from dividing by zero.
    const int64_t dist = P_AproxDistance(Sub32(dest->x, source->x), Sub32(dest->y, source->y));
    // The speed comes from data: a type patched to speed 0 arrives in one
    // tic per unit of distance rather than dividing by zero.
    int64_t t = speed != 0 ? dist / speed : dist;
    if (t < 1)
    {
        t = 1;
    }
    fixed_t destz = dest->z;
    if (dest->player && dest->player->mo == dest)
    {
        destz = Sub32(destz, dest->player->crouchoffset);
    }
    // Measures from the shooter's z, not the missile's, so the missile arrives 32 units above the
    // target's z, just as it left.
    th->momz = static_cast<fixed_t>(Sub32(destz, source->z) / t);

    P_MissileSpawnCheckHook(th);
    return th;
}

mobj_t *P_SpawnPlayerMissile(mobj_t *source, int type)
{
    player_t *player = source->player;
    angle_t an = source->angle;
    fixed_t slope;

    if (vertical_aiming == 1 && player)
    {
        slope = player->slope;
        // The trace runs for what it leaves in linetarget.
        const fixed_t range = static_cast<fixed_t>(
            (casual_play ? static_cast<int64_t>(comp_longautoaim) + 1 : 1) * 1024 * FRACUNIT);
        P_MissileAimHook(source, an, range, 1 | (demo_version > MISSILE_SARN_VERSION ? static_cast<int>(SKIP_FRIENDS) : 0));
        // No enemy was found, so a second trace lets friends count as the target too. Its slope is
        // ignored as well: the player's look alone sets the climb.
        if (demo_version > MISSILE_SARN_VERSION && !linetarget)
        {
            P_MissileAimHook(source, an, range, 1);
        }
    }
    else if (beta_emulation && !autoaim)
    {
        slope = 0;
    }
    else
    {
        // May also turn an to one of the side angles, so the missile's angle and momentum are
        // taken from an below, not from the source.
        slope = Autoaim(source, type, &an);
    }

    const fixed_t crouch = player ? player->crouchoffset : 0;
    mobj_t *th = P_SpawnMobj(source->x, source->y, Sub32(Add32(source->z, MISSILE_HEIGHT), crouch), type);
    // Only shots by the player whose view is displayed carry a rumble.
    const bool pov = players[displayplayer].mo == source;
    StartSoundEx(th, th->info->seesound, 0, pov ? MissileRumble(type) : 0);

    P_SetCountedRef(&th->target, source);
    th->angle = an;
    th->interp = -1;
    SetMomentum(th, an, th->info->speed);
    // The climb is added to full horizontal speed: speed 20 and slope 0.5 give a momz of 10, with
    // the horizontal part unshortened.
    th->momz = FixedMul(th->info->speed, slope);

    // readyweapon is checked because it indexes recoil_values.
    if (weapon_recoilpitch && player && player->readyweapon >= 0 && player->readyweapon < NUMWEAPONS)
    {
        int64_t pitch = recoil_values[player->readyweapon][1] * static_cast<int64_t>(ANG1);
        if (weapon_recoilpitch_scale_pct != 100)
        {
            // The table holds whole degrees: an entry of 4 at 50 percent pitches the view by 2
            // degrees.
            pitch = pitch * weapon_recoilpitch_scale_pct / 100;
        }
        player->recoilpitch = static_cast<angle_t>(static_cast<uint32_t>(pitch));
    }

    return P_MissileSpawnCheckHook(th) ? th : nullptr;
}

void P_SpawnPuff(fixed_t x, fixed_t y, fixed_t z)
{
    const int a = P_Random(pr_spawnpuff);
    const int b = P_Random(pr_spawnpuff);
    // Shifts the height by up to 255 * 1024, just under 4 units, either way.
    z += (a - b) * 1024;
    mobj_t *th = P_SpawnMobj(x, y, z, MT_BulletPuff);
    th->momz = FRACUNIT;
    // Takes off 0 to 3 tics so that puffs do not animate together. P_SpawnMobj makes a draw of its
    // own before this one, so the spawn cannot be moved past it.
    th->tics = Sub32(th->tics, P_Random(pr_spawnpuff) & 3);
    if (th->tics < 1)
    {
        th->tics = 1;
    }
    // An attack range of 64 units means a melee hit, whose puff starts at a later state.
    if (attackrange == 64 * FRACUNIT)
    {
        P_SetMobjState(th, S_PUFF3);
    }
    th->interp = -1;
}

void P_SpawnBlood(fixed_t x, fixed_t y, fixed_t z, int damage, mobj_t *target)
{
    const int a = P_Random(pr_spawnblood);
    const int b = P_Random(pr_spawnblood);
    mobj_t *th = P_SpawnMobj(x, y, Add32(z, (a - b) * 1024), MT_Blood);
    th->momz = 2 * FRACUNIT;
    th->tics = Sub32(th->tics, P_Random(pr_spawnblood) & 3);

    if (casual_play && comp_fuzzyblood && (target->flags & MF_SHADOW))
    {
        th->flags |= MF_SHADOW;
    }

    const int index = target->info->bloodcolor;
    if (index != 0)
    {
        th->flags_extra |= MFX_COLOREDBLOOD;
        // An index outside the table falls back to entry 0, while zogaf makes the blood white
        // whatever the index.
        th->bloodcolor = zogaf ? CR_WHITE : bloodcolor[index > 0 && index < NUMBLOODCOLORS ? index : 0];
    }
    else if (zogaf)
    {
        th->flags_extra |= MFX_COLOREDBLOOD;
        th->bloodcolor = CR_WHITE;
    }

    if (th->tics < 1)
    {
        th->tics = 1;
    }
    // Damage of 13 or more keeps the spawn state, 9 to 12 starts at S_BLOOD2 and less at S_BLOOD3.
    // Entering a state reloads its tics, so the random shortening above lasts only for the
    // strongest hits.
    if (damage <= 12 && damage >= 9)
    {
        P_SetMobjState(th, S_BLOOD2);
    }
    else if (damage < 9)
    {
        P_SetMobjState(th, S_BLOOD3);
    }
}
