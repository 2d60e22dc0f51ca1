// The vertical half of a thing's tic: bouncing, the player's smooth view
// step-up, floating toward a target, gravity, landing with its sound by the
// floor's terrain and the view effects, ceiling contact with the lost-soul
// rules of each level; the explosion of a missile, the first half step of a
// new missile, and the lift test of the monster movement code.
#include <cstring>
#include <strings.h>

#include "actors/p_user.h"
#include "world/p_spec.h"
#include "actors/p_ticcost.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "render/r_data.h"
#include "render/r_main.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "render/r_settings.h"

namespace
{

constexpr fixed_t GRAVITY = FRACUNIT;
constexpr int RUMBLE_FLOORHIT = 6;
constexpr int RUMBLE_EXPLOSION = 8;

// A true result means P_RemoveMobj has already handed the thing over to the delayed remover, so
// callers test it before exploding a missile that damage or a state change may have removed.
bool Retired(const mobj_t *mo)
{
    return mo->thinker.function == P_RemoveMobjThinkerDelayed;
}

// The second test turns away a thing that still carries a player pointer while that player's mo is
// another body; such a thing gets no view changes and no landing sound.
bool OwnBody(const mobj_t *mo)
{
    return mo->player && mo->player->mo == mo;
}

bool Sentient(const mobj_t *mo)
{
    return mo->health > 0 && mo->info->seestate;
}

bool FloatingSentient(const mobj_t *mo)
{
    return (mo->flags & MF_FLOAT) && Sentient(mo);
}

// The row of the sound table with that name, or 0 (no sound).  With
// need_lump, only a sound whose data exists counts.
int SoundByName(const char *name, bool need_lump)
{
    // The search starts at 1 because 0 is the answer for no sound, and a null table ends it at
    // once.
    for (int i = 1; S_sfx && i < num_sfx; ++i)
    {
        if (S_sfx[i].name && !strcasecmp(S_sfx[i].name, name))
        {
            // The first row with the name decides: when its data is absent the answer is 0, and
            // later rows are not tried.
            if (need_lump && I_GetSfxLumpNum(&S_sfx[i]) < 0)
            {
                return 0;
            }
            return i;
        }
    }
    return 0;
}

int FloorTerrain(const mobj_t *mo)
{
    if (!flatterrain || !mo->subsector)
    {
        return TERRAIN_SOLID;
    }
    const int pic = mo->subsector->sector->floorpic;
    if (pic < 0 || pic > numflats)
    {
        return TERRAIN_SOLID;
    }
    const int terrain = flatterrain[pic];
    // PlayerLanding uses the result as an index into its four-entry name arrays, so a table value
    // outside the solid to lava range must become solid here.
    return terrain >= TERRAIN_SOLID && terrain <= TERRAIN_LAVA ? terrain : TERRAIN_SOLID;
}

// The sound and view effects of a player's body landing with momz < 0.
void PlayerLanding(mobj_t *mo)
{
    player_t *player = mo->player;
    bool loud = false;
    if (mo->momz < -8 * FRACUNIT)
    {
        // A fall at 16 units a tic sets deltaviewheight to -2 units, which starts the view
        // dipping.
        player->deltaviewheight = mo->momz / 8;
        if (!strictmode)
        {
            // The negation is done in 64 bits because the lowest 32-bit value has no positive
            // counterpart.
            const fixed_t fall = static_cast<fixed_t>(-static_cast<int64_t>(mo->momz));
            if (weaponsquat)
            {
                const fixed_t squat = fall / 2;
                // The weapon drops by half the fall speed up to 24 units: a fall of 20 gives 10,
                // and 48 or more gives 24.
                player->psprites[PSPRITE_WEAPON].dy = squat < 24 * FRACUNIT ? squat : 24 * FRACUNIT;
            }
            if (flinching & 1)
            {
                // The angle is unsigned, so it is read as signed first; otherwise a flinch below
                // zero would look like a huge positive number to the clamp.
                int64_t flinch = static_cast<int32_t>(player->flinch);
                // Each whole unit of fall speed takes off 5965232, so from a flinch of 0 a fall of
                // 24 units just reaches the limit of 143165568. The product can pass 32 bits,
                // hence the wide type.
                flinch -= static_cast<int64_t>(fall >> FRACBITS) * 5965232;
                flinch = flinch < -143165568 ? -143165568 : flinch > 143165568 ? 143165568 : flinch;
                player->flinch = static_cast<angle_t>(static_cast<int32_t>(flinch));
            }
        }
        // This is reached only above 8 units of fall speed. Outside strict mode a dead body stays
        // quiet unless comp_deadoof is set.
        loud = strictmode || mo->health > 0 || comp_deadoof;
    }
    static const char *const quiet_names[] = {nullptr, "splsml", "plosml", "lavsml"};
    static const char *const loud_names[] = {nullptr, "splash", "ploosh", "lvsiz"};
    const int terrain = FloorTerrain(mo);
    int sound = 0;
    if (terrain == TERRAIN_SOLID)
    {
        if (loud)
        {
            sound = sfx_oof;
            if (mo->momz < -12 * FRACUNIT)
            {
                // Above 12 units of fall speed plland replaces the grunt, but only when its data
                // exists; otherwise sfx_oof stays.
                const int plland = SoundByName("plland", true);
                if (plland)
                {
                    sound = plland;
                }
            }
        }
    }
    else
    {
        // Liquids sound even on a soft landing, through the quiet names, while a soft landing on
        // solid floor is silent. A name the table lacks yields 0 and starts nothing.
        sound = SoundByName(loud ? loud_names[terrain] : quiet_names[terrain], false);
    }
    if (sound)
    {
        StartSoundEx(mo, sound, 0, mo == players[displayplayer].mo ? RUMBLE_FLOORHIT : 0);
    }
}

// Came to a stop while bouncing.  False when the thing was retired.
bool BounceStop(mobj_t *mo)
{
    mo->momz = 0;
    if (mo->flags & MF_MISSILE)
    {
        // A missile that stopped above a lower sky ceiling behind the blocking line is removed
        // without an explosion. The line may be null or one-sided, so both pointers are checked.
        const sector_t *back = ceilingline ? ceilingline->backsector : nullptr;
        if (back && back->ceilingpic == skyflatnum && back->ceilingheight < mo->z)
        {
            P_RemoveMobj(mo);
            return false;
        }
        P_ExplodeMissile(mo);
    }
    // P_ExplodeMissile changes the state, which can retire the thing, so the answer is taken
    // afterwards.
    return !Retired(mo);
}

// The bounce step.  True when the thing goes on floating (step 4 on).
bool Bounce(mobj_t *mo)
{
    mo->z = Add32(mo->z, mo->momz);
    if (mo->z <= mo->floorz)
    {
        mo->z = mo->floorz;
        if (mo->momz < 0)
        {
            mo->momz = static_cast<fixed_t>(-static_cast<int64_t>(mo->momz));
            if (!(mo->flags & MF_NOGRAVITY))
            {
                // The share of speed kept is about 0.45 for a thing that does not float, 0.85 for
                // a floater with MF_DROPOFF and 0.70 for other floaters.
                const fixed_t scale = !(mo->flags & MF_FLOAT) ? 0x7333 : (mo->flags & MF_DROPOFF) ? 0xD999 : 0xB333;
                mo->momz = FixedMul(mo->momz, scale);
                // A rebound too weak for the mass ends the bouncing. With mass 100 the limit is
                // 1.5625 units: a non-floater landing at 4 units rebounds at 1.8 and goes on, one
                // landing at 3 gets 1.35 and stops.
                if (mo->momz <= static_cast<int64_t>(mo->info->mass) * (FRACUNIT / 64))
                {
                    mo->momz = 0;
                }
            }
            if ((mo->flags & MF_TOUCHY) && (mo->intflags & MIF_SETTLED) && mo->health > 0)
            {
                P_DamageMobjBy(mo, nullptr, nullptr, mo->health, 0);
                return false;
            }
            return FloatingSentient(mo);
        }
    }
    else if (static_cast<int64_t>(mo->z) + mo->height >= mo->ceilingz)
    {
        mo->z = Sub32(mo->ceilingz, mo->height);
        if (mo->momz > 0)
        {
            // A plain ceiling reverses the thing. Under sky a missile vanishes without exploding,
            // and a thing without gravity still turns back.
            if (!mo->subsector || mo->subsector->sector->ceilingpic != skyflatnum)
            {
                mo->momz = -mo->momz;
            }
            else if (mo->flags & MF_MISSILE)
            {
                P_RemoveMobj(mo);
                return false;
            }
            else if (mo->flags & MF_NOGRAVITY)
            {
                mo->momz = -mo->momz;
            }
            return FloatingSentient(mo);
        }
    }
    else
    {
        if (!(mo->flags & MF_NOGRAVITY))
        {
            // Gravity for bouncers grows with mass: 100 takes about 0.39 units off momz each tic.
            mo->momz = static_cast<fixed_t>(mo->momz - static_cast<int64_t>(mo->info->mass) * (FRACUNIT / 256));
        }
        return FloatingSentient(mo);
    }
    // Reached when the thing touches the floor without moving down, or the ceiling without moving
    // up; a missile explodes here.
    return BounceStop(mo) && FloatingSentient(mo);
}

// Tells whether a charging skull is reversed before the landing code, which zeroes a downward
// momz. Where this is false, a skull falling at 8 units is zeroed first, and the later reversal in
// P_ZMovement then has nothing left to turn around.
bool EarlySoulBounce()
{
    return !(demo_version <= 199 && gameversion == GAMEVERSION_1_9 && comp[comp_soul]);
}

} // namespace

// Moves the thing by momz, then runs floating, floor, gravity and ceiling in that order. A
// bouncing thing with momz takes Bounce instead of the plain move, and continues here only if
// Bounce returns true. The order matters: landing effects need the impact speed before it is
// zeroed, and the ceiling check works on the height the floor step settled.
void P_ZMovement(mobj_t *mo)
{
    const bool bouncer = (mo->flags & MF_BOUNCES) && mo->momz;
    if (bouncer)
    {
        if (!Bounce(mo))
        {
            return;
        }
    }
    else
    {
        if (OwnBody(mo) && mo->z < mo->floorz)
        {
            player_t *player = mo->player;
            // The view is lowered by the height of the step and then recovers by an eighth of the
            // gap: a 16-unit step takes a view height of 41 to 25 and sets a rise of 2. This needs
            // the old z, so it precedes the move.
            player->viewheight = Sub32(player->viewheight, Sub32(mo->floorz, mo->z));
            const fixed_t standard = (strictmode ? 41 : viewheight_value) * FRACUNIT;
            player->deltaviewheight = Sub32(standard, player->viewheight) / 8;
        }
        mo->z = Add32(mo->z, mo->momz);
    }

    // Floating toward the target's height.
    if ((mo->flags & MF_FLOAT) && !(mo->flags & (MF_SKULLFLY | MF_INFLOAT)) && mo->target)
    {
        const mobj_t *target = mo->target;
        // The aim point is the target's z plus half of the mover's own height.
        const int64_t delta = Sub32(Add32(target->z, mo->height >> 1), mo->z);
        const int64_t dist = P_AproxDistance(Sub32(mo->x, target->x), Sub32(mo->y, target->y));
        // The thing changes height only when the target is nearer than three times the height
        // difference: at 40 units of difference, within 120 units.
        if (delta < 0 && dist < -(delta * 3))
        {
            mo->z = Add32(mo->z, -FLOATSPEED);
        }
        else if (delta > 0 && dist < delta * 3)
        {
            mo->z = Add32(mo->z, FLOATSPEED);
        }
    }

    if (mo->z <= mo->floorz)
    {
        if ((mo->flags & MF_SKULLFLY) && EarlySoulBounce())
        {
            mo->momz = Neg32(mo->momz);
        }
        // A thing resting with momz 0 skips this block, so landing effects occur on impact only.
        if (mo->momz < 0)
        {
            if ((mo->flags & MF_TOUCHY) && (mo->intflags & MIF_SETTLED) && mo->health > 0)
            {
                P_DamageMobjBy(mo, nullptr, nullptr, mo->health, 0);
            }
            else if (OwnBody(mo))
            {
                PlayerLanding(mo);
            }
            mo->momz = 0;
        }
        mo->z = mo->floorz;
        if ((mo->flags & MF_SKULLFLY) && demo_version <= 199 && gameversion == GAMEVERSION_1_9)
        {
            mo->momz = -mo->momz;
        }
        if ((mo->flags & MF_MISSILE) && !(mo->flags & MF_NOCLIP) && !Retired(mo))
        {
            // The return keeps the ceiling step from exploding the same missile again.
            P_ExplodeMissile(mo);
            return;
        }
    }
    else if (mo->flags2 & MF2_LOGRAV)
    {
        // This branch comes before the MF_NOGRAVITY test, so MF2_LOGRAV wins when both are set.
        mo->momz = mo->momz ? Add32(mo->momz, -GRAVITY / 8) : -GRAVITY / 4;
    }
    else if (!(mo->flags & MF_NOGRAVITY))
    {
        // The first tic of a fall counts double: momz goes 0, -2, -3, -4 units.
        mo->momz = mo->momz ? Add32(mo->momz, -GRAVITY) : -2 * GRAVITY;
    }

    if (static_cast<int64_t>(mo->z) + mo->height > mo->ceilingz)
    {
        if (comp[comp_soul])
        {
            // Upward speed is zeroed before the reversal here, so a rising skull stops. In the
            // other branch one rising at 8 units leaves at -8.
            if (mo->momz > 0)
            {
                mo->momz = 0;
            }
            mo->z = Sub32(mo->ceilingz, mo->height);
            if (mo->flags & MF_SKULLFLY)
            {
                mo->momz = -mo->momz;
            }
        }
        else
        {
            if (mo->flags & MF_SKULLFLY)
            {
                mo->momz = mo->momz >= 0 ? -mo->momz : 0;
            }
            else if (mo->momz > 0)
            {
                mo->momz = 0;
            }
            mo->z = Sub32(mo->ceilingz, mo->height);
        }
        if ((mo->flags & MF_MISSILE) && !(mo->flags & MF_NOCLIP) && !Retired(mo))
        {
            P_ExplodeMissile(mo);
        }
    }
}

void P_ExplodeMissile(mobj_t *mo)
{
    mo->momx = mo->momy = mo->momz = 0;
    // Saved before the death state replaces it, since the pitch choice below depends on the state
    // in flight.
    const int oldstate = mo->state ? static_cast<int>(mo->state - states) : 0;
    P_SetMobjState(mo, mobjinfo[mo->type].deathstate);
    const int damage = mo->info->damage;
    if (screen_shake_projectiles && damage >= 20)
    {
        // Twice the damage is passed, 40 for a damage of 20, and held at INT32_MAX where doubling
        // would overflow.
        R_ExplosionShake(mo->x, mo->y, damage, damage > INT32_MAX / 2 ? INT32_MAX : 2 * damage);
    }
    // Shortens the first death frame by 0 to 3 tics, with at least 1 left, so explosions that
    // start together drift apart. The draw advances the shared random sequence, so it cannot be
    // dropped or moved freely.
    mo->tics = Sub32(mo->tics, P_Random(8) & 3);
    if (mo->tics < 1)
    {
        mo->tics = 1;
    }
    mo->flags &= ~MF_MISSILE;
    const int sound = mo->info->deathsound;
    if (sound)
    {
        const bool fixed_pitch = oldstate >= 799 && oldstate <= 801;
        // The null test keeps a missile without a target from matching a display player without a
        // body.
        const bool mine = mo->target && mo->target == players[displayplayer].mo;
        StartSoundEx(mo, sound, fixed_pitch ? SFX_PITCH_NONE : 0, mine ? RUMBLE_EXPLOSION : 0);
    }
}

// Returns false when the new thing is blocked at once and has already been exploded, so the caller
// must not treat it as flying.
bool P_CheckMissileSpawn(mobj_t *th)
{
    th->tics = Sub32(th->tics, P_Random(14) & 3);
    if (th->tics < 1)
    {
        th->tics = 1;
    }
    th->x = Add32(th->x, th->momx >> 1);
    th->y = Add32(th->y, th->momy >> 1);
    th->z = Add32(th->z, th->momz >> 1);
    // In these newer versions a thing that is not a missile keeps the half step without a move
    // test.
    if (demo_version > 202 && !(th->flags & MF_MISSILE))
    {
        return true;
    }
    if (!P_TryMove(th, th->x, th->y, 0))
    {
        P_ExplodeMissile(th);
        return false;
    }
    return true;
}

bool P_IsOnLift(const mobj_t *actor)
{
    // One line with the sector's tag and one of these specials marks the floor as a lift even
    // while it stands still.
    static constexpr int lift_specials[] = {10,  14,  15,  20,  21,  22,  47,  53,  62,  66,  67,  68,
                                            87,  88,  95,  120, 121, 122, 123, 143, 144, 148, 149, 162,
                                            163, 181, 182, 211, 227, 228, 231, 232, 235, 236};
    if (!actor->subsector)
    {
        return false;
    }
    const sector_t *sec = actor->subsector->sector;
    if (sec->floordata && sec->floordata->function == T_PlatRaiseAdapter)
    {
        return true;
    }
    // Tag 0 means untagged, and the line count is the divisor below, so it must not be 0.
    if (!sec->tag || numlines <= 0)
    {
        return false;
    }
    // The line tag chain; every index is checked and the walk is bounded.
    // Its answer steers the monster, so it is never cut; each line passed
    // draws from the tic's budget.
    const int tag = sec->tag;
    // Chains are hashed by tag: with 5 lines, tag 7 starts at slot 2. Tags 2 and 7 share that
    // chain, which is why the tag is compared again in the loop.
    int i = lines[static_cast<uint32_t>(tag) % static_cast<uint32_t>(numlines)].tag_chain_head;
    for (int steps = 0; i >= 0 && i < numlines && steps < numlines; ++steps, i = lines[i].tag_chain_next)
    {
        P_TicCost(P_COST_LINE);
        if (lines[i].tag != tag)
        {
            continue;
        }
        for (int special : lift_specials)
        {
            if (lines[i].special == special)
            {
                return true;
            }
        }
    }
    return false;
}
