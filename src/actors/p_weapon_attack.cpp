// The classic weapons' attacks: the hitscan guns with their autoaim and
// spread, the melee weapons with their snap to the target, the projectile
// weapons, the BFG ball's spray and the older BFG's plasma stream, the
// super shotgun's reload sounds, ammunition use and recoil pitch.  Every
// attack draws its random numbers from fixed classes in a fixed order,
// which recordings depend on.
#include <cstdint>

#include "actors/p_actions.h"
#include "actors/p_cheats.h"
#include "state/info_sounds.h"
#include "state/p_info.h"
#include "actors/p_inter.h"
#include "actors/p_pspr.h"
#include "actors/p_ticcost.h"
#include "actors/p_user.h"
#include "core/d_mode.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "state/g_hooks.h"
#include "state/m_inputids.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "world/p_hitscan.h"
#include "world/p_levelsvc.h"
#include "state/g_input.h"
#include "render/r_settings.h"

// Carries out the classic weapons' attacks as actions called with a player and its weapon sprite.
// A typical gun plays its sound, sets the attack pose, lowers the ammunition count and applies
// recoil pitch, then calls P_BulletSlope, which leaves the vertical aim in the global bulletslope
// for the traces that follow. That aim has to come first, because the shots read bulletslope
// without checking it. Traces report their victim through the global linetarget, which the melee
// weapons, the old BFG and the BFG spray test right after aiming or striking.
fixed_t bulletslope;

namespace
{

// A_FireOldBFG and A_BFGSpray share pr_bfg, so an extra draw in one shifts the numbers the other
// gets.
constexpr int pr_punch = 17, pr_punchangle = 18, pr_saw = 19, pr_plasma = 20, pr_gunshot = 21,
              pr_misfire = 22, pr_shotgun = 23, pr_bfg = 24;
constexpr int MT_PlasmaBallType = 34, MT_BFGBallType = 35, MT_BFGExtraType = 42, MT_PlasmaBall1Type = 140,
              MT_PlasmaBall2Type = 141;
constexpr fixed_t MELEERANGE = 64 * FRACUNIT;
constexpr fixed_t AIMRANGE = 1024 * FRACUNIT;
constexpr int32_t SAW_SNAP = 0x3333333;    // 4.5 degrees
// 0x30C30C3 is 1/84 of a full turn, about 4.29 degrees, slightly less than SAW_SNAP.
constexpr angle_t SAW_SHORT = 0x30C30C3u;  // short of the target's direction

// While a chase or free camera shows a level the view belongs to povmobj, so WeaponSound's
// comparison with the player's own thing fails and the controller stays still.
const mobj_t *AttackViewedThing()
{
    if ((chasecam_on || freecam_on) && gamestate == GAMESTATE_LEVEL && !nodrawers)
    {
        return &povmobj;
    }
    return players[displayplayer].mo;
}

// The sound is requested in every case; the rumble strength drops to 0 unless the firing player is
// the one being viewed.
void WeaponSound(player_t *player, int sfx, int pitch_mode, int rumble)
{
    const bool pov = joy_rumble && player->mo != nullptr && player->mo == AttackViewedThing();
    p_player_sound(player->mo, sfx, pitch_mode, pov ? rumble : 0);
}

void SetPlayerState(player_t *player, int stnum)
{
    if (player->mo != nullptr && stnum < num_states)
    {
        P_SetMobjState(player->mo, stnum);
    }
}

// An index outside the table falls back to its last entry, so callers can use the reference
// without a check of their own.
const weaponinfo_t &Ready(const player_t *player)
{
    const int w = player->readyweapon;
    return weaponinfo[w >= 0 && w < NUMWEAPONINFO ? w : NUMWEAPONINFO - 1];
}

// Ammunition use of amount a (the older levels' rule) or ammopershot.
void UseAmmo(player_t *player, int a)
{
    if (player->cheats & PLAYER_CHEAT_INFAMMO)
    {
        return;
    }
    const weaponinfo_t &info = Ready(player);
    if (info.ammo < 0 || info.ammo >= NUMAMMO)
    {
        // A weapon without ammunition has no count to lower.
        return;
    }
    int &count = player->ammo[info.ammo];
    // The older rule takes the caller's amount and lets the count go below zero: 1 shell less 2
    // leaves -1. From level 221 the same shot leaves 0.
    if (demo_version < 221)
    {
        count = Sub32(count, a);
        return;
    }
    // With bit 0 of intflags set, the weapon's ammopershot replaces the amount the attack asked
    // for, so the numbers passed by the callers are only defaults.
    count = Sub32(count, (info.intflags & 1) ? info.ammopershot : a);
    if (count < 0)
    {
        count = 0;
    }
}

// The pitch is 64 bits wide because scaling multiplies before dividing: 23860928 at 200 percent
// passes through about 4.77 billion, too much for 32 bits. The result replaces any recoil pitch
// still set instead of adding to it.
void RecoilPitch(player_t *player, int64_t pitch)
{
    if (!weapon_recoilpitch)
    {
        return;
    }
    if (weapon_recoilpitch_scale_pct != 100)
    {
        pitch = pitch * weapon_recoilpitch_scale_pct / 100;
    }
    player->recoilpitch = static_cast<angle_t>(static_cast<uint32_t>(pitch));
}

void WeaponRecoilPitch(player_t *player)
{
    const int w = player->readyweapon;
    if (w >= 0 && w < NUMWEAPONS)
    {
        RecoilPitch(player, recoil_values[w][1] * static_cast<int64_t>(ANG1));
    }
}

// Only raises the global flag and never lowers it; callers run it again before each trace.
void ExplosiveFlag(const player_t *player)
{
    if (player->cheats & PLAYER_CHEAT_EXPLOSIVE_HITSCAN)
    {
        explosive_shot = true;
    }
}

// Casual play with comp_longautoaim at 1 gives (1 + 1) x 1024 = 2048 units; otherwise the reach is
// 1024.
fixed_t AutoaimRange()
{
    return casual_play ? (comp_longautoaim + 1) * AIMRANGE : AIMRANGE;
}

// Damage is 5, 10 or 15. An accurate shot skips both pr_misfire draws, so accuracy also changes
// how many random numbers are used.
void GunShot(mobj_t *mo, bool accurate)
{
    const int damage = 5 * (P_Random(pr_gunshot) % 3 + 1);
    angle_t angle = mo->angle;
    if (!accurate)
    {
        // The first draw is stored on its own line because C++ doesn't fix the order in which two
        // calls in one subtraction run. The difference spans -255 to 255, which turns the shot by
        // up to about 5.6 degrees.
        const int t = P_Random(pr_misfire);
        angle += static_cast<angle_t>((t - P_Random(pr_misfire)) * (1 << 18));
    }
    ExplosiveFlag(mo->player);
    P_LineAttack(mo, angle, MISSILERANGE, bulletslope, damage);
}

// The aim of a melee attack along angle within range.
fixed_t MeleeAim(player_t *player, angle_t angle, fixed_t range)
{
    mobj_t *mo = player->mo;
    if (vertical_aiming == 1)
    {
        // The slope returned here is dropped in favour of the player's own; the trace is made for
        // the linetarget it finds.
        P_AimLineAttack(mo, angle, range, 1);
        return player->slope;
    }
    fixed_t slope = 0;
    bool found = false;
    // From level 203 a first trace passes over friends, and only if it finds nothing does the
    // second accept anyone.
    if (demo_version >= 203)
    {
        slope = P_AimLineAttack(mo, angle, range, static_cast<int>(MF_FRIEND));
        found = linetarget != nullptr;
    }
    if (!found)
    {
        slope = P_AimLineAttack(mo, angle, range, 0);
        if (!linetarget && vertical_aiming == 2)
        {
            slope = player->slope;
        }
    }
    return slope;
}

// Turns a slope into an angle through tantoangle. A slope of 65536 gives index 2048, or 45
// degrees, and steeper ones are held there. Negative slopes are negated in 64 bits, since the
// lowest 32-bit value has no positive counterpart, and the angle found is then negated.
angle_t AngleOfSlope(fixed_t s)
{
    return s >= 0 ? tantoangle[(s >> 5) > SLOPERANGE ? SLOPERANGE : s >> 5]
                  : 0u - tantoangle[((-static_cast<int64_t>(s)) >> 5) > SLOPERANGE ? SLOPERANGE : (-static_cast<int64_t>(s)) >> 5];
}

} // namespace

// Tries straight ahead, then 5.625 degrees to each side, stopping at the first target. Above level
// 202 a pass that skips friends comes first, then one that accepts them. The angle isn't reset
// between passes, so the second tries -5.625, 0 and -11.25 degrees; recordings depend on these
// exact traces.
void P_BulletSlope(mobj_t *mo)
{
    player_t *player = mo->player;
    if (vertical_aiming == 1 && player != nullptr)
    {
        bulletslope = player->slope;
        return;
    }
    const fixed_t range = AutoaimRange();
    uint32_t mask = demo_version > 202 ? MF_FRIEND : 0;
    angle_t an = mo->angle;
    do
    {
        bulletslope = P_AimLineAttack(mo, an, range, static_cast<int>(mask));
        if (linetarget)
        {
            return;
        }
        bulletslope = P_AimLineAttack(mo, an += 1u << 26, range, static_cast<int>(mask));
        if (linetarget)
        {
            return;
        }
        bulletslope = P_AimLineAttack(mo, an -= 2u << 26, range, static_cast<int>(mask));
        if (linetarget)
        {
            return;
        }
        // With no target, this mode uses the player's own slope, though a second pass overwrites
        // it.
        if (vertical_aiming == 2 && player != nullptr)
        {
            bulletslope = player->slope;
        }
    } while (mask && (mask = 0, true));
}

void A_FirePistol(player_t *player, psprite_t *)
{
    WeaponSound(player, sfx_pistol, 0, 9);
    SetPlayerState(player, S_PLAY_ATK2);
    UseAmmo(player, 1);
    A_FireSomething(player, 0);
    WeaponRecoilPitch(player);
    P_BulletSlope(player->mo);
    // Only the first shot of a burst is accurate; once refire is nonzero the shots spread.
    GunShot(player->mo, !player->refire);
}

void A_FireShotgun(player_t *player, psprite_t *)
{
    WeaponSound(player, sfx_shotgn, 0, 10);
    SetPlayerState(player, S_PLAY_ATK2);
    UseAmmo(player, 1);
    A_FireSomething(player, 0);
    WeaponRecoilPitch(player);
    P_BulletSlope(player->mo);
    // All seven pellets share one slope and spread only sideways, for 35 to 105 damage if all hit.
    for (int i = 0; i < 7; i++)
    {
        GunShot(player->mo, false);
    }
}

void A_FireShotgun2(player_t *player, psprite_t *)
{
    WeaponSound(player, sfx_dshtgn, 0, 11);
    SetPlayerState(player, S_PLAY_ATK2);
    UseAmmo(player, 2);
    A_FireSomething(player, 0);
    WeaponRecoilPitch(player);
    mobj_t *mo = player->mo;
    P_BulletSlope(mo);
    for (int i = 0; i < 20; i++)
    {
        // Each pellet makes five pr_shotgun draws in this order: damage, two for the turn, two for
        // the slope. The turn reaches about 11.2 degrees, twice GunShot's, and the slope shifts by
        // up to 255 x 32 = 8160, about an eighth of a unit per unit travelled.
        const int damage = 5 * (P_Random(pr_shotgun) % 3 + 1);
        const int r2 = P_Random(pr_shotgun);
        const int r3 = P_Random(pr_shotgun);
        const angle_t angle = mo->angle + static_cast<angle_t>((r2 - r3) * (1 << 19));
        const int r4 = P_Random(pr_shotgun);
        const int r5 = P_Random(pr_shotgun);
        const fixed_t slope = bulletslope + (r4 - r5) * 32;
        ExplosiveFlag(player);
        P_LineAttack(mo, angle, MISSILERANGE, slope, damage);
    }
}

void A_FireCGun(player_t *player, psprite_t *psp)
{
    static int chaingun_sound = -1;
    // The lump lookup runs once, on the first call, and its answer is kept for the rest of the
    // program.
    if (chaingun_sound < 0)
    {
        chaingun_sound = W_CheckNumForName("dschgun", LUMPNS_GLOBAL) >= 0 && gamemission != MISSION_ZINT ? sfx_chgun
                                                                                                    : sfx_pistol;
    }
    const int sound = strictmode ? sfx_pistol : chaingun_sound;
    const weaponinfo_t &info = Ready(player);
    const bool loaded = (player->cheats & PLAYER_CHEAT_INFAMMO) ||
                        (info.ammo >= 0 && info.ammo < NUMAMMO && player->ammo[info.ammo] > 0);
    // An empty gun returns before any ammunition, pose or random draw is touched; at most the
    // sound is heard.
    if (!loaded)
    {
        if (strictmode)
        {
            WeaponSound(player, sfx_pistol, 0, 12);
        }
        else if (comp_cgundblsnd)
        {
            WeaponSound(player, sound, 0, 12);
        }
        return;
    }
    WeaponSound(player, sound, 0, 12);
    if (beta_emulation && screenblocks > 10)
    {
        player->psprites[PSPRITE_WEAPON].sy = 48 * FRACUNIT;
    }
    SetPlayerState(player, S_PLAY_ATK2);
    UseAmmo(player, 1);
    // The offset counts from the chaingun's first state, 52, so state 53 passes 1. The start-up
    // weapon analysis adds the same offset to flashstate, so the two must agree.
    const int current = psp->state != nullptr ? static_cast<int>(psp->state - states) : 0;
    A_FireSomething(player, current - 52);
    WeaponRecoilPitch(player);
    P_BulletSlope(player->mo);
    GunShot(player->mo, !player->refire);
}

void A_FireMissile(player_t *player, psprite_t *)
{
    UseAmmo(player, 1);
    P_SpawnPlayerMissile(player->mo, MT_ROCKET);
}

void A_FirePlasma(player_t *player, psprite_t *)
{
    UseAmmo(player, 1);
    // The draw is made even under beta emulation, where the ball's type comes from refire instead:
    // an odd count gives 141, an even one 140.
    A_FireSomething(player, P_Random(pr_plasma) & 1);
    P_SpawnPlayerMissile(player->mo, beta_emulation ? MT_PlasmaBall1Type + (player->refire & 1) : MT_PlasmaBallType);
}

void A_FireBFG(player_t *player, psprite_t *)
{
    UseAmmo(player, deh_bfg_cells_per_shot);
    P_SpawnPlayerMissile(player->mo, MT_BFGBallType);
}

void A_BFGsound(player_t *player, psprite_t *)
{
    // The sound's singularity (3 below level 203) is the sound module's:
    // sfxinfo_t carries no such field yet.
    WeaponSound(player, sfx_bfg, 0, 15);
}

void A_FireOldBFG(player_t *player, psprite_t *)
{
    mobj_t *mo = player->mo;
    // Pushes the player backwards by 5/32 of a unit per tic for each shot, unless clipping is off.
    if (weapon_recoil && !(mo->flags & MF_NOCLIP))
    {
        const unsigned an = (mo->angle + ANG180) >> ANGLETOFINESHIFT;
        mo->momx = Add32(mo->momx, static_cast<fixed_t>((static_cast<int64_t>(finecosine[an]) * 5) >> 5));
        mo->momy = Add32(mo->momy, static_cast<fixed_t>((static_cast<int64_t>(finesine[an]) * 5) >> 5));
    }
    // True for two tics out of every four, so the view kick of about 2 degrees pulses while the
    // stream runs.
    if (leveltime & 2)
    {
        RecoilPitch(player, 23860928);
    }
    UseAmmo(player, 1);
    player->extralight = 2;

    int type = MT_PlasmaBall1Type;
    // Runs twice, once for each ball type, on a single unit of ammunition.
    do
    {
        mo = player->mo;
        // The turn varies by up to 7.5 degrees and the pitch by up to 9. The pitch is centred on
        // ANG90 because finetangent has its level entry in the middle of the table.
        angle_t an1 = mo->angle + static_cast<angle_t>(((P_Random(pr_bfg) & 127) - 64) * (0x155555));
        angle_t an2 = ANG90 + static_cast<angle_t>(((P_Random(pr_bfg) & 127) - 64) * (0x199999));
        fixed_t slope = 0;
        bool aimed = false;
        if (vertical_aiming == 1)
        {
            slope = player->slope;
            aimed = true;
        }
        else if (autoaim || vertical_aiming == 2)
        {
            aimed = true;
            const fixed_t range = AutoaimRange();
            uint32_t mask = MF_FRIEND;
            bool hit = false;
            for (int pass = 0; pass < 2 && !hit; pass++, mask = 0)
            {
                const angle_t offsets[3] = {0, 1u << 26, 0u - (1u << 26)};
                for (angle_t off : offsets)
                {
                    slope = P_AimLineAttack(mo, mo->angle + off, range, static_cast<int>(mask));
                    if (linetarget)
                    {
                        // The side step that found the target is added to the random turn, so the
                        // ball keeps its scatter around the new direction.
                        an1 += off;
                        hit = true;
                        break;
                    }
                }
            }
            if (!hit)
            {
                slope = vertical_aiming == 2 ? player->slope : 0;
            }
        }
        if (aimed)
        {
            an2 += AngleOfSlope(slope);
        }
        // The ball starts lower as the weapon sprite sits lower on screen: at sy of 32 units it
        // appears 30 above the player's feet.
        mobj_t *th = P_SpawnMobj(mo->x, mo->y, Sub32(Add32(mo->z, 62 * FRACUNIT), player->psprites[PSPRITE_WEAPON].sy), type);
        P_SetCountedRef(&th->target, mo);
        th->angle = an1;
        th->interp = -1;
        const unsigned f1 = an1 >> ANGLETOFINESHIFT;
        const unsigned f2 = (an2 >> ANGLETOFINESHIFT) & (FINEANGLES / 2 - 1);
        th->momx = finecosine[f1] * 25;
        th->momy = finesine[f1] * 25;
        th->momz = finetangent[f2] * 25;
        // Kept last because this check can already blow up the ball, so its position and momentum
        // must be set before.
        P_CheckMissileSpawn(th);
    } while (type != MT_PlasmaBall2Type && (type = MT_PlasmaBall2Type, true));
}

// Rays start at the shooter, wherever it now stands, but fan around the ball's direction: from 45
// degrees on one side in steps of 2.25 to 42.75 on the other. A ball without a shooter does
// nothing.
void A_BFGSpray(mobj_t *mo)
{
    mobj_t *shooter = mo->target;
    if (shooter == nullptr)
    {
        return;
    }
    int hits = 0;
    // Each ray is a repeat of the thing counted and its aim draws what its trace
    // visits; the spray stops where a guarded tic cuts it.
    for (int i = 0; i < 40 && P_TicRepeat(); i++)
    {
        const angle_t an = mo->angle - ANG90 / 2 + static_cast<angle_t>(i) * 0x1999999u;
        fixed_t slope = 0;
        if (demo_version > 202)
        {
            slope = P_AimLineAttack(shooter, an, AIMRANGE, static_cast<int>(MF_FRIEND));
            if (!linetarget)
            {
                slope = P_AimLineAttack(shooter, an, AIMRANGE, 0);
            }
        }
        else
        {
            slope = P_AimLineAttack(shooter, an, AIMRANGE, 0);
        }
        mobj_t *target = linetarget;
        if (show_hitscan_trails == 2)
        {
            const fixed_t z = Add32(Add32(shooter->z, shooter->height / 2), 8 * FRACUNIT);
            const fixed_t dist = target != nullptr
                                     ? P_AproxDistance(Sub32(target->x, shooter->x), Sub32(target->y, shooter->y))
                                     : AIMRANGE;
            P_SpawnHitscanTrail(shooter->x, shooter->y, z, an, slope, AIMRANGE, dist);
        }
        if (target == nullptr)
        {
            continue;
        }
        hits++;
        P_SpawnMobj(target->x, target->y, Add32(target->z, target->height >> 2), MT_BFGExtraType);
        int damage = 0;
        // Fifteen draws of 1 to 8 give 15 to 120 damage per ray, and a thing caught by several
        // rays is hurt by each.
        for (int j = 0; j < 15; j++)
        {
            damage += (P_Random(pr_bfg) & 7) + 1;
        }
        // The global flag must cover just this damage call, or later damage would count as the
        // spray's.
        is_bfg_tracer = 1;
        attack_services.damage(target, shooter, shooter, damage, DAMAGE_KIND_NONE);
        is_bfg_tracer = 0;
    }
    if (hits && screen_shake_explosions && shooter == players[displayplayer].mo)
    {
        attack_services.shake(shooter->x, shooter->y, 2 * hits, 1024);
    }
}

void A_Saw(player_t *player, psprite_t *)
{
    mobj_t *mo = player->mo;
    const int damage = 2 * (P_Random(pr_saw) % 10 + 1);
    const int t = P_Random(pr_saw);
    angle_t angle = mo->angle + static_cast<angle_t>((t - P_Random(pr_saw)) * (1 << 18));
    // One fixed-point step, 1/65536 of a unit, beyond the plain melee reach; the start-up analysis
    // adds the same step for the saw.
    const fixed_t range = Add32(demo_version >= 221 ? mo->info->meleerange : MELEERANGE, 1);
    const fixed_t slope = MeleeAim(player, angle, range);
    P_LineAttack(mo, angle, range, slope, damage);
    WeaponRecoilPitch(player);
    if (!linetarget)
    {
        WeaponSound(player, sfx_sawful, SFX_PITCH_HALF, 7);
        return;
    }
    WeaponSound(player, sfx_sawhit, SFX_PITCH_HALF, 7);
    if (casual_play && comp_nomeleesnap)
    {
        return;
    }
    // A far target is approached to 4.29 degrees short, a near one overshot by a fixed 4.5 degree
    // turn, which makes the saw waver. A target 20 degrees off leaves the player 4.29 short; one 2
    // degrees off leaves it 2.5 past.
    const angle_t a = R_PointToAngle2(mo->x, mo->y, linetarget->x, linetarget->y);
    const angle_t before = mo->angle;
    const angle_t d = a - before;
    if (d > ANG180)
    {
        if (static_cast<int32_t>(d) < -SAW_SNAP)
        {
            mo->angle = a + SAW_SHORT;
        }
        else
        {
            mo->angle -= SAW_SNAP;
        }
    }
    else
    {
        if (d > static_cast<angle_t>(SAW_SNAP))
        {
            mo->angle = a - SAW_SHORT;
        }
        else
        {
            mo->angle += SAW_SNAP;
        }
    }
    // The view angle turns by the same amount; unsigned wrapping keeps the difference right across
    // zero.
    player->lookangle += mo->angle - before;
    mo->flags |= MF_JUSTATTACKED;
}

void A_Punch(player_t *player, psprite_t *)
{
    mobj_t *mo = player->mo;
    // Drawn before the cheat is tested, so both paths use one pr_punch number; the cheat then
    // skips the two angle draws.
    const int base = P_Random(pr_punch) % 10 + 1;
    if (player->cheats & PLAYER_CHEAT_MDKFIST)
    {
        const bool fan = frame_hooks.input_game_active(input_strafe);
        // With strafe held, 21 rays run from +20 to -20 degrees in steps of 2. Otherwise the start
        // is moved by ten steps, so the single ray is the fan's middle one.
        const angle_t first = fan ? mo->angle + 0xE38E38Eu : mo->angle + (0xE38E38Eu - 238609290u);
        const int count = fan ? 21 : 1;
        for (int i = 0; i < count; i++)
        {
            const angle_t an = first - static_cast<angle_t>(i) * 0x16C16C1u;
            fixed_t slope;
            if (vertical_aiming == 1)
            {
                slope = player->slope;
            }
            else
            {
                // Above level 202 friends are passed over with no second trace to accept them,
                // unlike MeleeAim.
                slope = P_AimLineAttack(mo, an, AutoaimRange(), demo_version > 202 ? static_cast<int>(MF_FRIEND) : 0);
                if (!linetarget && vertical_aiming == 2)
                {
                    slope = player->slope;
                }
            }
            ExplosiveFlag(player);
            P_LineAttack(mo, an, MISSILERANGE, slope, 1000000);
        }
        return;
    }
    // Gives 2 to 20 damage, or 20 to 200 with strength.
    int damage = 2 * base;
    if (player->powers[pw_strength])
    {
        damage *= 10;
    }
    const int t = P_Random(pr_punchangle);
    const angle_t angle = mo->angle + static_cast<angle_t>((t - P_Random(pr_punchangle)) * (1 << 18));
    const fixed_t range = demo_version >= 221 ? mo->info->meleerange : MELEERANGE;
    const fixed_t slope = MeleeAim(player, angle, range);
    P_LineAttack(mo, angle, range, slope, damage);
    // A miss is silent, but its random numbers are already spent.
    if (!linetarget)
    {
        return;
    }
    WeaponSound(player, sfx_punch, 0, 7);
    if (casual_play && comp_nomeleesnap)
    {
        return;
    }
    const angle_t before = mo->angle;
    // Unlike the saw, the punch faces its target exactly.
    mo->angle = R_PointToAngle2(mo->x, mo->y, linetarget->x, linetarget->y);
    player->lookangle += mo->angle - before;
}

void A_OpenShotgun2(player_t *player, psprite_t *)
{
    WeaponSound(player, sfx_dbopn, 0, 0);
}

void A_LoadShotgun2(player_t *player, psprite_t *)
{
    WeaponSound(player, sfx_dbload, 0, 0);
}

// Ends the reload and hands over to A_ReFire, where a held attack button can start the next shot.
void A_CloseShotgun2(player_t *player, psprite_t *psp)
{
    WeaponSound(player, sfx_dbcls, 0, 0);
    A_ReFire(player, psp);
}
