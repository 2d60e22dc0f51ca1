// The attacks of the classic monsters: hitscan shots, melee blows and
// missiles, the refire checks of the rapid-fire monsters, the homing
// missile, the lost soul's charge, the death, pain and walking sounds, and
// the missile explosion.  Each is a thing action bound to a state.  The
// random draws are taken in a fixed order and class, one statement at a
// time, because recordings replay them.
#include <cstdint>

#include "actors/p_actions.h"
#include "actors/p_enemy.h"
#include "actors/p_inter.h"
#include "actors/p_user.h"
#include "state/info_sounds.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "world/p_hitscan.h"
#include "world/p_levelsvc.h"
#include "world/p_maputl.h"
#include "world/p_sight.h"

// Carries out the attack, sound and walk actions that monster states call. A typical attack
// returns at once without a target, turns with A_FaceTarget, then fires through Shot, strikes
// through InMeleeRange and Melee, or spawns a missile. The refire checks run between shots and
// either leave the state alone, so firing goes on, or send the monster back to its seestate.
// Sounds pass through this replaceable pointer, and missiles and chargers get their sideways speed
// from SetMomentum.
void (*p_enemy_sound)(void *origin, int sfx, int pitch_mode, int rumble) = [](void *origin, int sfx, int pitch_mode,
                                                                                int rumble) {
    StartSoundEx(origin, sfx, pitch_mode, rumble);
};

namespace
{

constexpr fixed_t U = FRACUNIT;
constexpr fixed_t SKULLSPEED = 20 * U;
constexpr angle_t TRACEANGLE = 0xC000000;
// One thirty-second of the circle, 11.25 degrees.
constexpr angle_t FATSPREAD = 0x8000000;
constexpr int MELEE_KIND = 5;

// Each value is the class handed to P_Random, so renumbering one changes the draws a recording
// gets. The gap at 44 is taken by pr_brainscream in the boss actions.
enum
{
    pr_posattack = 33,
    pr_sposattack = 34,
    pr_cposattack = 35,
    pr_spidrefire = 36,
    pr_troopattack = 37,
    pr_sargattack = 38,
    pr_headattack = 39,
    pr_bruisattack = 40,
    pr_tracer = 41,
    pr_skelfist = 42,
    pr_scream = 43,
    pr_cposrefire = 45,
};

// Aim point of the mancubus volleys when the mancubus has no target.
mobj_t zero_thing;

void Sound(mobj_t *origin, int sfx, int rumble = 0)
{
    p_enemy_sound(origin, sfx, SFX_PITCH_FULL, rumble);
}

// Rumble kind of a sound made by the viewed player's body, none otherwise.
int ViewedRumble(const mobj_t *actor, int kind)
{
    return (actor->player && actor->player == &players[displayplayer]) ? kind : 0;
}

bool BothFriends(const mobj_t *a, const mobj_t *b)
{
    return (a->flags & MF_FRIEND) && (b->flags & MF_FRIEND);
}

// Whether the target stands within reach of a blow.
bool InMeleeRange(mobj_t *actor)
{
    mobj_t *pl = actor->target;
    if (!pl || BothFriends(actor, pl))
    {
        return false;
    }
    // The sum is widened to 64 bits so that large patched values cannot overflow. A meleerange of
    // 64 units against a radius of 16 gives 64 + 16 - 20 = 60 units, and a distance of exactly 60
    // already misses.
    const int64_t reach = static_cast<int64_t>(actor->info->meleerange) + pl->info->radius - 20 * U;
    if (P_AproxDistance(Sub32(pl->x, actor->x), Sub32(pl->y, actor->y)) >= reach)
    {
        return false;
    }
    if (!P_CheckSight(actor, pl))
    {
        return false;
    }
    // Height counts only in casual play with over_under set: the blow misses when one body lies
    // wholly above the other. Otherwise a target far above or below can still be hit.
    if (casual_play && over_under &&
        (static_cast<int64_t>(pl->z) > static_cast<int64_t>(actor->z) + actor->height ||
         static_cast<int64_t>(actor->z) > static_cast<int64_t>(pl->z) + pl->height))
    {
        return false;
    }
    return true;
}

// Two draws of 0 to 255 differ by at most 255, about 22.4 degrees either way, with small turns the
// likeliest. The cast to unsigned comes before the shift, so a negative difference wraps round to
// a turn the other way.
angle_t Spread(int a, int b)
{
    return static_cast<angle_t>(static_cast<uint32_t>(a - b) << 20);
}

// One bullet of the former humans: the angle spread, then the damage.
void Shot(mobj_t *actor, fixed_t slope, int pr_class)
{
    angle_t angle = actor->angle;
    // The two draws are separate statements because C++ leaves the order of operands open, and
    // swapping them would mirror the spread.
    const int a = P_Random(pr_class);
    const int b = P_Random(pr_class);
    angle += Spread(a, b);
    // Gives 3, 6, 9, 12 or 15: a draw of 7 leaves 2, so (2 + 1) * 3 = 9.
    const int damage = ((P_Random(pr_class) % 5) + 1) * 3;
    P_LineAttack(actor, angle, MISSILERANGE, slope, damage);
}

// Needs a target; callers make sure of one by passing InMeleeRange first.
void Melee(mobj_t *actor, int damage)
{
    P_DamageMobjBy(actor->target, actor, actor, damage, MELEE_KIND);
}

// Sets only the horizontal momentum; momz stays as it was, so callers handle the climb themselves.
void SetMomentum(mobj_t *mo, angle_t angle, fixed_t speed)
{
    const unsigned an = angle >> ANGLETOFINESHIFT;
    mo->momx = FixedMul(speed, finecosine[an]);
    mo->momy = FixedMul(speed, finesine[an]);
}

// The refire checks share the friend test: a friend about to hit a friend
// stops firing.
bool FriendInTheWay(mobj_t *actor)
{
    // On true the state has already been changed, so the caller must return at once without
    // drawing or testing further.
    if ((actor->flags & MF_FRIEND) && P_HitFriend(actor))
    {
        P_SetMobjState(actor, actor->info->seestate);
        return true;
    }
    return false;
}

// The chaingunner's sound choice is looked up once per run.
int cgun_lookup = -1; // -1 not yet, else the sound when the option asks for the chaingun's

int ChaingunnerSound()
{
    if (cgun_lookup < 0)
    {
        cgun_lookup = (W_CheckNumForName("dschgun", LUMPNS_GLOBAL) >= 0 && gamemission != MISSION_ZINT) ? sfx_chgun
                                                                                                       : sfx_pistol;
    }
    // Strict mode keeps the shotgun sound whatever the option says.
    if (!strictmode && comp_cgunnersfx)
    {
        return cgun_lookup;
    }
    return sfx_shotgn;
}

// The second shot of a volley: turned from its aim and sent on at its speed.
void TurnShot(mobj_t *mo, angle_t turn)
{
    // The momentum is worked out again because turning the angle alone would not change the flight
    // path. The climb given at the spawn is kept.
    mo->angle += turn;
    SetMomentum(mo, mo->angle, mo->info->speed);
}

} // namespace

// --- Hitscan attackers ---

void A_PosAttack(mobj_t *actor)
{
    if (!actor->target)
    {
        return;
    }
    // Facing comes first because the aim is traced along actor->angle. The slope is found before
    // Shot adds its spread, so the spread never alters the vertical aim.
    A_FaceTarget(actor);
    const fixed_t slope = P_AimLineAttack(actor, actor->angle, MISSILERANGE, 0);
    Sound(actor, sfx_pistol);
    Shot(actor, slope, pr_posattack);
}

void A_SPosAttack(mobj_t *actor)
{
    if (!actor->target)
    {
        return;
    }
    Sound(actor, sfx_shotgn);
    A_FaceTarget(actor);
    // One slope serves all three pellets, while each draws its own spread and damage.
    const fixed_t slope = P_AimLineAttack(actor, actor->angle, MISSILERANGE, 0);
    for (int i = 0; i < 3; ++i)
    {
        Shot(actor, slope, pr_sposattack);
    }
}

void A_CPosAttack(mobj_t *actor)
{
    const int sound = ChaingunnerSound();
    if (!actor->target)
    {
        return;
    }
    Sound(actor, sound);
    A_FaceTarget(actor);
    const fixed_t slope = P_AimLineAttack(actor, actor->angle, MISSILERANGE, 0);
    Shot(actor, slope, pr_cposattack);
}

void A_CPosRefire(mobj_t *actor)
{
    if (actor->target)
    {
        A_FaceTarget(actor);
    }
    if (FriendInTheWay(actor))
    {
        return;
    }
    mobj_t *target = actor->target;
    // About one time in six (40 of 256) firing goes on without a look at the target's health or
    // sight, unless the target is a fellow friend. The draw comes before the target tests, so it
    // is taken even with no target.
    if (P_Random(pr_cposrefire) < 40)
    {
        if (target && BothFriends(actor, target))
        {
            P_SetMobjState(actor, actor->info->seestate);
        }
        return;
    }
    if (!target || target->health <= 0 || !P_CheckSight(actor, target))
    {
        P_SetMobjState(actor, actor->info->seestate);
    }
}

void A_SpidRefire(mobj_t *actor)
{
    if (actor->target)
    {
        A_FaceTarget(actor);
    }
    if (FriendInTheWay(actor))
    {
        return;
    }
    // Only 10 draws in 256 skip the tests. Unlike A_CPosRefire, such a draw keeps up the fire even
    // at a fellow friend.
    if (P_Random(pr_spidrefire) < 10)
    {
        return;
    }
    mobj_t *target = actor->target;
    if (!target || target->health <= 0 || BothFriends(actor, target) || !P_CheckSight(actor, target))
    {
        P_SetMobjState(actor, actor->info->seestate);
    }
}

// --- Melee or missile ---

void A_TroopAttack(mobj_t *actor)
{
    if (!actor->target)
    {
        return;
    }
    A_FaceTarget(actor);
    if (InMeleeRange(actor))
    {
        Sound(actor, sfx_claw);
        // Damage is 3 to 24 in steps of 3: a draw of 13 leaves 5, so (5 + 1) * 3 = 18.
        Melee(actor, ((P_Random(pr_troopattack) % 8) + 1) * 3);
        return;
    }
    P_SpawnMissile(actor, actor->target, MT_VarkImpBall);
}

void A_SargAttack(mobj_t *actor)
{
    if (!actor->target)
    {
        return;
    }
    A_FaceTarget(actor);
    if (InMeleeRange(actor))
    {
        Melee(actor, ((P_Random(pr_sargattack) % 10) + 1) * 4);
    }
}

void A_HeadAttack(mobj_t *actor)
{
    if (!actor->target)
    {
        return;
    }
    A_FaceTarget(actor);
    if (InMeleeRange(actor))
    {
        Melee(actor, ((P_Random(pr_headattack) % 6) + 1) * 10);
        return;
    }
    P_SpawnMissile(actor, actor->target, MT_CacodemonBall);
}

void A_BruisAttack(mobj_t *actor)
{
    if (!actor->target)
    {
        return;
    }
    // Outside this case the attacker does not turn before it strikes or throws, and InMeleeRange
    // has no facing test of its own.
    if (casual_play && !comp_bruistarget)
    {
        A_FaceTarget(actor);
    }
    if (InMeleeRange(actor))
    {
        Sound(actor, sfx_claw);
        Melee(actor, ((P_Random(pr_bruisattack) % 8) + 1) * 10);
        return;
    }
    P_SpawnMissile(actor, actor->target, MT_BaronBall);
}

void A_SkelFist(mobj_t *actor)
{
    if (!actor->target)
    {
        return;
    }
    A_FaceTarget(actor);
    if (InMeleeRange(actor))
    {
        const int r = P_Random(pr_skelfist);
        Sound(actor, sfx_skepch);
        Melee(actor, ((r % 10) + 1) * 6);
    }
}

// --- Missile attackers ---

void A_BspiAttack(mobj_t *actor)
{
    if (!actor->target)
    {
        return;
    }
    A_FaceTarget(actor);
    P_SpawnMissile(actor, actor->target, MT_ArachnotronPlasma);
}

void A_CyberAttack(mobj_t *actor)
{
    if (!actor->target)
    {
        return;
    }
    A_FaceTarget(actor);
    P_SpawnMissile(actor, actor->target, MT_Rocket);
}

void A_SkelMissile(mobj_t *actor)
{
    if (!actor->target)
    {
        return;
    }
    A_FaceTarget(actor);
    // The body is lifted 16 units only while the missile is spawned, so that it starts higher. The
    // matching subtraction below must follow, or the monster would rise with every shot.
    actor->z = Add32(actor->z, 16 * U);
    mobj_t *mo = P_SpawnMissile(actor, actor->target, MT_RevenantTracer);
    actor->z = Sub32(actor->z, 16 * U);
    // Moves the missile on by one step of its own momentum.
    mo->x = Add32(mo->x, mo->momx);
    mo->y = Add32(mo->y, mo->momy);
    // A_Tracer steers by this reference; without it the missile would fly straight.
    P_SetCountedRef(&mo->tracer, actor->target);
}

void A_SkelWhoosh(mobj_t *actor)
{
    if (!actor->target)
    {
        return;
    }
    A_FaceTarget(actor);
    Sound(actor, sfx_skeswg);
}

void A_FatRaise(mobj_t *actor)
{
    if (actor->target)
    {
        A_FaceTarget(actor);
    }
    Sound(actor, sfx_manatk);
}

void A_FatAttack1(mobj_t *actor)
{
    mobj_t *target = actor->target ? actor->target : &zero_thing;
    if (actor->target)
    {
        A_FaceTarget(actor);
    }
    // The monster's own body turns as well. The first missile keeps the aim it was spawned with
    // and the second is turned 11.25 degrees from it.
    actor->angle += FATSPREAD;
    P_SpawnMissile(actor, target, MT_FatShot);
    TurnShot(P_SpawnMissile(actor, target, MT_FatShot), FATSPREAD);
}

void A_FatAttack2(mobj_t *actor)
{
    mobj_t *target = actor->target ? actor->target : &zero_thing;
    if (actor->target)
    {
        A_FaceTarget(actor);
    }
    actor->angle -= FATSPREAD;
    P_SpawnMissile(actor, target, MT_FatShot);
    // Subtracting from 0u wraps to a turn of minus 22.5 degrees, the other way from A_FatAttack1
    // and twice as wide.
    TurnShot(P_SpawnMissile(actor, target, MT_FatShot), 0u - FATSPREAD * 2);
}

void A_FatAttack3(mobj_t *actor)
{
    mobj_t *target = actor->target ? actor->target : &zero_thing;
    if (actor->target)
    {
        A_FaceTarget(actor);
    }
    // The last volley straddles the aim, 5.625 degrees to each side.
    TurnShot(P_SpawnMissile(actor, target, MT_FatShot), 0u - FATSPREAD / 2);
    TurnShot(P_SpawnMissile(actor, target, MT_FatShot), FATSPREAD / 2);
}

void A_Tracer(mobj_t *actor)
{
    // Acts only on every fourth tic of the game clock, not of the missile's age, so missiles
    // calling in the same tic either all steer or all skip.
    if (static_cast<uint32_t>(gametic - sarn_basetic) & 3)
    {
        return;
    }
    P_SpawnPuff(actor->x, actor->y, actor->z);
    mobj_t *smoke = P_SpawnMobj(Sub32(actor->x, actor->momx), Sub32(actor->y, actor->momy), actor->z, MT_RevenantTracerSmoke);
    smoke->momz = U;
    // Shortens the smoke's life by 0 to 3 tics and keeps at least 1: with 4 tics, a draw of 7
    // takes off 3 and leaves 1.
    smoke->tics = Sub32(smoke->tics, P_Random(pr_tracer) & 3);
    if (smoke->tics < 1)
    {
        smoke->tics = 1;
    }

    // Tested after the smoke, so a missile whose target is gone or dead still trails smoke but
    // flies on unsteered.
    mobj_t *dest = actor->tracer;
    if (!dest || dest->health <= 0)
    {
        return;
    }
    const angle_t exact = R_PointToAngle2(actor->x, actor->y, dest->x, dest->y);
    if (exact != actor->angle)
    {
        // The unsigned difference tells the shorter way round: over half a circle means turning
        // down. With exact at 10 degrees and the angle at 20, the difference is 350, the step
        // gives 3.125, and as that has passed the mark the angle snaps to 10.
        if (exact - actor->angle > 0x80000000u)
        {
            actor->angle -= TRACEANGLE;
            if (exact - actor->angle < 0x80000000u)
            {
                actor->angle = exact;
            }
        }
        else
        {
            actor->angle += TRACEANGLE;
            if (exact - actor->angle > 0x80000000u)
            {
                actor->angle = exact;
            }
        }
    }
    const fixed_t speed = actor->info->speed;
    SetMomentum(actor, actor->angle, speed);

    // A type patched to speed 0 counts the distance as one step.
    int64_t dist = P_AproxDistance(Sub32(dest->x, actor->x), Sub32(dest->y, actor->y));
    // From here dist counts steps of flight, not units, and is held to at least 1 because the
    // slope is divided by it.
    dist = speed != 0 ? dist / speed : 1;
    if (dist < 1)
    {
        dist = 1;
    }
    const fixed_t aimheight = (dest->player && (dest->intflags & MIF_CROUCHING)) ? 20 * U : 40 * U;
    // The climb per step that would meet the aim height. It is only compared: momz moves an eighth
    // of a unit towards it. At 400 units and speed 10 there are 40 steps, so a rise of 80 asks for
    // 2 per step, and a momz of 1 becomes 1.125.
    const int64_t slope = Sub32(Add32(dest->z, aimheight), actor->z) / dist;
    if (slope < actor->momz)
    {
        actor->momz = Sub32(actor->momz, U / 8);
    }
    else
    {
        actor->momz = Add32(actor->momz, U / 8);
    }
}

// Also called by A_PainShootSkull on a new soul, which does not charge if its parent had no target
// to pass on.
void A_SkullAttack(mobj_t *actor)
{
    mobj_t *dest = actor->target;
    if (!dest)
    {
        return;
    }
    actor->flags |= MF_SKULLFLY;
    if (actor->info->attacksound)
    {
        Sound(actor, actor->info->attacksound);
    }
    A_FaceTarget(actor);
    SetMomentum(actor, actor->angle, SKULLSPEED);
    int64_t dist = P_AproxDistance(Sub32(dest->x, actor->x), Sub32(dest->y, actor->y)) / SKULLSPEED;
    if (dist < 1)
    {
        dist = 1;
    }
    // Spreads the climb to the target's middle over the tics of flight. At 200 units the charge
    // lasts 10 tics, so a middle 28 units higher needs 2.8 units a tic.
    actor->momz = static_cast<fixed_t>(Sub32(Add32(dest->z, dest->height >> 1), actor->z) / dist);
}

// --- Sounds and small actions ---

void A_Scream(mobj_t *actor)
{
    int sound = actor->info->deathsound;
    if (!sound)
    {
        return;
    }
    // A sound from either group is swapped for a random member of it, which relies on the ids
    // being consecutive. Other death sounds take no draw.
    if (sound >= sfx_podth1 && sound <= sfx_podth1 + 2)
    {
        sound = sfx_podth1 + P_Random(pr_scream) % 3;
    }
    else if (sound >= sfx_bgdth1 && sound <= sfx_bgdth1 + 1)
    {
        sound = sfx_bgdth1 + P_Random(pr_scream) % 2;
    }
    // Bosses and full-volume things pass no origin, so the sound is not tied to a place.
    Sound((actor->flags2 & (MF2_BOSS | MF2_FULLVOLSOUNDS)) ? nullptr : actor, sound);
}

void A_XScream(mobj_t *actor)
{
    Sound(actor, sfx_slop, ViewedRumble(actor, 7));
}

void A_PlayerScream(mobj_t *actor)
{
    int sound = sfx_pldeth;
    // Health of exactly -50 still gives the ordinary scream.
    if (gamemode != GAMEMODE_SHAREWARE && actor->health < -50)
    {
        sound = sfx_pdiehi;
    }
    Sound(actor, sound, ViewedRumble(actor, 7));
}

void A_Pain(mobj_t *actor)
{
    int sound = actor->info->painsound;
    if (!sound)
    {
        return;
    }
    if (!strictmode && sound == sfx_plpain)
    {
        const int health = actor->health;
        // Picks a starting bracket by health and moves only towards the healthier ones until a
        // sound exists. Health 40 starts at 1, then tries 2 and 3; if none exists, the ordinary
        // pain sound stays.
        int bracket = health <= 25 ? 0 : health <= 50 ? 1 : health <= 75 ? 2 : 3;
        for (; bracket < 4; ++bracket)
        {
            if (P_OptionalSoundExists(sfx_ppai25 + bracket))
            {
                sound = sfx_ppai25 + bracket;
                break;
            }
        }
    }
    Sound(actor, sound, ViewedRumble(actor, 5));
}

// Lets others walk through the body from this state on. A_PainDie calls it before spawning its
// souls.
void A_Fall(mobj_t *actor)
{
    actor->flags &= ~MF_SOLID;
}

void A_Explode(mobj_t *actor)
{
    // Passes actor->target as the source of the blast, with 128 for both damage and distance.
    P_RadiusAttack(actor, actor->target, 128, 128);
}

// Includes the chase step, as do the two walking actions below, so a state bound to one of them
// needs no separate A_Chase.
void A_Hoof(mobj_t *actor)
{
    Sound(actor, sfx_hoof);
    A_Chase(actor);
}

void A_Metal(mobj_t *actor)
{
    Sound(actor, sfx_metal);
    A_Chase(actor);
}

void A_BabyMetal(mobj_t *actor)
{
    Sound(actor, sfx_bspwlk);
    A_Chase(actor);
}
