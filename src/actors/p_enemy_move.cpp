// The walking and pursuing half of monster behaviour.  Idle monsters run
// A_Look until they notice a target; walking ones run A_Chase, which counts
// their timers down, turns them, decides between a melee attack, a missile
// and another step, reconsiders the target, and walks them one step in one
// of eight compass directions.  The step (P_Move, P_SmartMove) goes through
// the collision code, floats flying monsters, opens doors in the way and
// keeps monsters off lifts, crushers and (by the direction search) high
// ledges.  Every decision draws from P_Random with fixed classes, in the
// order recordings replay.
#include <cstdint>
#include <cstdlib>

#include "state/info_sounds.h"
#include "actors/p_actions.h"
#include "actors/p_cheats.h"
#include "actors/p_deh.h"
#include "actors/p_enemy.h"
#include "actors/p_inter.h"
#include "actors/p_player.h"
#include "actors/p_settings.h"
#include "actors/p_ticcost.h"
#include "actors/p_user.h"
#include "audio/s_sound.h"
#include "core/i_system.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/g_complevel.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "core/m_fixed.h"
#include "world/p_hitscan.h"
#include "world/p_levelsvc.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_sight.h"
#include "world/p_blockmap.h"


// Unit step of each compass direction, indexed by movedir. Opposite directions are four entries
// apart, which is what lets the direction search reverse one with ^ 4. A diagonal component is
// 47000 / 65536, about 0.717, so a diagonal step is about 1.4 percent longer than a straight one.
const fixed_t xspeed[8] = {FRACUNIT, 47000, 0, -47000, -FRACUNIT, -47000, 0, 47000};
const fixed_t yspeed[8] = {0, 47000, FRACUNIT, 47000, 0, -47000, -FRACUNIT, -47000};

namespace
{

// These numbers name the random class of each draw. Two of them serve twice: pr_trywalk also
// decides door results at demo version 202, and pr_see picks sight sounds as well as the chance of
// the active sound.
constexpr int pr_trywalk = 28;
constexpr int pr_newchase = 29;
constexpr int pr_newchasedir = 30;
constexpr int pr_see = 31;
constexpr int pr_facetarget = 32;
constexpr int pr_attack = 27;
constexpr int pr_opendoor = 50;
constexpr int pr_enemystrafe = 55;
constexpr int pr_avoidcrush = 56;
constexpr int pr_stayonlift = 57;
constexpr int pr_helpfriends = 58;
constexpr int pr_dropoff = 59;
constexpr int pr_friendfire = 61;

constexpr fixed_t MAXSTEP = 24 * FRACUNIT;


// Scratch values of one drop-off scan.
fixed_t dropoff_deltax, dropoff_deltay, floorz;

bool IsFriend(const mobj_t *mo)
{
    return (mo->flags & MF_FRIEND) != 0;
}

// True only when both carry MF_FRIEND. Two ordinary monsters are on the same side too, but give
// false here.
bool BothAreFriends(const mobj_t *a, const mobj_t *b)
{
    return (a->flags & b->flags & MF_FRIEND) != 0;
}

fixed_t DistanceTo(const mobj_t *a, const mobj_t *b)
{
    return P_AproxDistance(Sub32(b->x, a->x), Sub32(b->y, a->y));
}

// An MT_DOGS thing counts on either side; a thing of helper_type counts only while it is a friend.
bool IsHelperDog(const mobj_t *actor)
{
    return actor->type == MT_DOGS || (actor->type == helper_type && IsFriend(actor));
}

// Tries one step in the movedir the caller has set. The movecount draw comes only after a step
// that worked. A draw of 5 lets A_Chase keep the direction for five more calls; the sixth takes
// the count below zero and picks a new one.
bool P_TryWalk(mobj_t *actor)
{
    if (!P_SmartMove(actor))
    {
        return false;
    }
    actor->movecount = static_cast<int16_t>(P_Random(pr_trywalk) & 15);
    return true;
}

// One line of the drop-off scan: a line the thing's box straddles whose one
// side is at the thing's height and whose other side lies more than 24
// units lower pushes the thing away from the low side.
bool PIT_AvoidDropoff(line_t *line)
{
    // A line can be listed in several blockmap cells. The stamp makes it push once per scan
    // instead of once per cell.
    if (line->validcount == validcount)
    {
        return true;
    }
    line->validcount = validcount;
    if (line->backsector && tmbbox[BOXRIGHT] > line->bbox[BOXLEFT] && tmbbox[BOXLEFT] < line->bbox[BOXRIGHT]
        && tmbbox[BOXTOP] > line->bbox[BOXBOTTOM] && tmbbox[BOXBOTTOM] < line->bbox[BOXTOP]
        && P_BoxOnLineSide(tmbbox, line) == -1)
    {
        // Only a side whose floor equals the thing's height exactly counts as the ledge it stands
        // on. With floorz at 64 units, a far side at 39 pushes and one at 40 does not.
        const fixed_t front = line->frontsector->floorheight;
        const fixed_t back = line->backsector->floorheight;
        angle_t angle;
        if (back == floorz && front < Sub32(floorz, MAXSTEP))
        {
            // The push below is (-sin, cos) of this angle, a quarter turn to the left of the line
            // and so toward its back side. A line running east gives a push of about 32 units
            // north. The other branch reverses the line, which turns the push toward the front.
            angle = R_PointToAngle2(0, 0, line->dx, line->dy);
        }
        else if (front == floorz && back < Sub32(floorz, MAXSTEP))
        {
            angle = R_PointToAngle2(line->dx, line->dy, 0, 0);
        }
        else
        {
            return true;
        }
        // The sums are kept unsigned so that many lines adding up wrap instead of overflowing a
        // signed value.
        dropoff_deltax = static_cast<fixed_t>(static_cast<uint32_t>(dropoff_deltax)
                                              - static_cast<uint32_t>(FixedMul(finesine[angle >> ANGLETOFINESHIFT], 32 * FRACUNIT)));
        dropoff_deltay = static_cast<fixed_t>(static_cast<uint32_t>(dropoff_deltay)
                                              + static_cast<uint32_t>(FixedMul(finecosine[angle >> ANGLETOFINESHIFT], 32 * FRACUNIT)));
    }
    return true;
}

// Sums the push away from every drop-off under the thing's box; true when
// the sum is not zero.
bool P_AvoidDropoff(mobj_t *actor)
{
    // The callback receives nothing but a line, so the box, the height and the sums all pass
    // through shared variables, which must be set before the cells are walked.
    tmbbox[BOXTOP] = Add32(actor->y, actor->radius);
    tmbbox[BOXBOTTOM] = Sub32(actor->y, actor->radius);
    tmbbox[BOXRIGHT] = Add32(actor->x, actor->radius);
    tmbbox[BOXLEFT] = Sub32(actor->x, actor->radius);
    const int xl = Sub32(tmbbox[BOXLEFT], bmaporgx) >> MAPBLOCKSHIFT;
    const int xh = Sub32(tmbbox[BOXRIGHT], bmaporgx) >> MAPBLOCKSHIFT;
    const int yl = Sub32(tmbbox[BOXBOTTOM], bmaporgy) >> MAPBLOCKSHIFT;
    const int yh = Sub32(tmbbox[BOXTOP], bmaporgy) >> MAPBLOCKSHIFT;
    floorz = actor->z;
    dropoff_deltax = dropoff_deltay = 0;
    // Starts a new scan; without it, lines stamped by an earlier one would be passed over.
    validcount++;
    for (int bx = xl; bx <= xh; bx++)
    {
        for (int by = yl; by <= yh; by++)
        {
            P_BlockLinesIterator(bx, by, PIT_AvoidDropoff); // outside cells are skipped
        }
    }
    // Pushes from opposite sides can cancel, so a thing on a narrow ledge between two drops may
    // get false and chase its target as usual.
    return dropoff_deltax || dropoff_deltay;
}

void PlaySeeSound(mobj_t *actor)
{
    // The random class is drawn only for the two groups of interchangeable sounds below. A draw
    // for other sounds would shift the sequence that recordings depend on.
    int sound = actor->info->seesound;
    if (!sound)
    {
        return;
    }
    switch (sound)
    {
    case sfx_posit1:
    case sfx_posit1 + 1:
    case sfx_posit1 + 2:
        sound = sfx_posit1 + P_Random(pr_see) % 3;
        break;
    case sfx_bgsit1:
    case sfx_bgsit2:
        sound = sfx_bgsit1 + P_Random(pr_see) % 2;
        break;
    default:
        break;
    }
    if (actor->flags2 & (MF2_BOSS | MF2_FULLVOLSOUNDS))
    {
        StartSoundEx(nullptr, sound, SFX_PITCH_FULL, 0); // heard everywhere
    }
    else
    {
        StartSoundEx(actor, sound, SFX_PITCH_FULL, 0);
    }
}

// Whether a missile attack starts this tic (step 7 of the chase).
bool ChaseMissileChance(mobj_t *actor)
{
    // The target is read without a null test; A_Chase has already returned when there is none.
    mobj_t *target = actor->target;
    // A thing that was just hit skips the reaction time and the range test. The flag is used up
    // whatever the answer, so this applies to one decision only.
    if (actor->flags & MF_JUSTHIT)
    {
        actor->flags &= ~MF_JUSTHIT;
        if (!IsFriend(actor))
        {
            return true;
        }
        if (target->health <= 0)
        {
            return false;
        }
        if (!IsFriend(target))
        {
            return true;
        }
        if (target->player)
        {
            // With infighting on, the answer is yes and nothing is drawn. Otherwise a friend
            // strikes back at a player on draws of 129 to 255, 127 cases in 256.
            return monster_infighting || P_Random(pr_friendfire) > 128;
        }
        // A friend that was itself just hit is spared, which keeps two friends from trading shots.
        return !(target->flags & MF_JUSTHIT) && P_Random(pr_friendfire) > 128;
    }
    if (BothAreFriends(actor, target) || actor->reactiontime)
    {
        return false;
    }
    // From here the distance is a reduced one, held in 64 bits so the subtractions cannot
    // overflow. At 300 units without a melee state it becomes 300 - 64 - 128 = 108, and draws
    // below 108 refuse, leaving 148 chances in 256 to fire.
    int64_t dist = static_cast<int64_t>(DistanceTo(actor, target)) - 64 * FRACUNIT;
    if (!actor->info->meleestate)
    {
        dist -= 128 * FRACUNIT;
    }
    // Both range limits apply to the reduced distance. 896 here means about 960 units from the
    // target with a melee state and 1088 without; 196 below means about 260 and 388.
    if ((actor->flags2 & MF2_SHORTMRANGE) && (dist >> FRACBITS) > 896)
    {
        return false;
    }
    if ((actor->flags2 & MF2_LONGMELEE) && (dist >> FRACBITS) < 196)
    {
        return false;
    }
    dist >>= (actor->flags2 & MF2_RANGEHALF) ? FRACBITS + 1 : FRACBITS;
    // The cap keeps a minimum chance at long range: at least 56 draws in 256 pass with a cap of
    // 200, and 96 with 160.
    const int64_t cap = (actor->flags2 & MF2_HIGHERMPROB) ? 160 : 200;
    if (dist > cap)
    {
        dist = cap;
    }
    if (P_Random(pr_attack) < dist)
    {
        return false;
    }
    // Tested last, so the aiming trace is made only for a shot that would otherwise go off.
    if (IsFriend(actor) && P_HitFriend(actor))
    {
        return false;
    }
    return true;
}

// Whether the target is within melee reach (step 6 of the chase).
bool ChaseMeleeInReach(mobj_t *actor)
{
    mobj_t *target = actor->target;
    if (!actor->info->meleestate || BothAreFriends(actor, target))
    {
        return false;
    }
    // Reach grows with the target's radius: a melee range of 64 units against a radius of 30 gives
    // 64 + 30 - 20 = 74. The cheap distance test comes before the sight trace.
    const int64_t reach = static_cast<int64_t>(actor->info->meleerange) + target->info->radius - 20 * FRACUNIT;
    if (DistanceTo(actor, target) >= reach || !P_CheckSight(actor, target))
    {
        return false;
    }
    // Distance so far was measured in the plane only. With these two settings on, a target
    // entirely above or below the actor is out of reach.
    if (casual_play && over_under
        && (target->z > Add32(actor->z, actor->height) || actor->z > Add32(target->z, target->height)))
    {
        return false;
    }
    return true;
}

} // namespace

// A nonzero result means the attempt was of use, not that the actor changed place: floating up or
// down, or opening a special line, can count as success too.
int P_Move(mobj_t *actor, int dropoff)
{
    if (actor->movedir == DIR_NONE)
    {
        return 0;
    }
    // The cast turns negative values into large ones, so one comparison guards both ends of the
    // speed tables.
    if (static_cast<unsigned>(actor->movedir) >= DIR_NONE)
    {
        I_ErrorInternal("P_Move", "Weird actor->movedir!");
    }
    const int dir = actor->movedir;
    int speed = actor->info->speed;
    int friction = ORIG_FRICTION;
    int movefactor = ORIG_FRICTION_FACTOR;
    if (monster_friction)
    {
        movefactor = P_GetMoveFactor(actor, &friction);
        // Only half of the lost move factor is taken off the speed: at half the normal factor,
        // speed 8 becomes 6. The division truncates, so the floor of 1 keeps a slow monster from
        // stopping altogether.
        if (friction < ORIG_FRICTION)
        {
            // Sludge slows the step.
            speed = static_cast<int>(
                (static_cast<int64_t>(ORIG_FRICTION_FACTOR - (ORIG_FRICTION_FACTOR - movefactor) / 2) * speed)
                / ORIG_FRICTION_FACTOR);
            if (speed < 1)
            {
                speed = 1;
            }
        }
    }
    // speed is a plain integer and the table is fixed point, so the product is already fixed
    // point. Speed 8 moves 8 units east, or about 5.7 units along each axis on a diagonal.
    const fixed_t tryx = Add32(actor->x, Mul32(speed, xspeed[dir]));
    const fixed_t tryy = Add32(actor->y, Mul32(speed, yspeed[dir]));

    bool moved;
    if (monster_friction && friction > ORIG_FRICTION)
    {
        // On ice the step becomes momentum: the thing goes back where it
        // stood (relinked there) and slides from it.
        const fixed_t x = actor->x, y = actor->y;
        moved = P_TryMove(actor, tryx, tryy, dropoff);
        if (moved)
        {
            // The sector and blockmap links depend on x and y, so the thing is unlinked before
            // they change and linked again afterwards.
            P_UnsetThingPosition(actor);
            actor->x = x;
            actor->y = y;
            P_SetThingPosition(actor);
            // The product is formed in 64 bits before the shift. Speed 8 due east adds 64 times
            // movefactor to momx.
            actor->momx = Add32(actor->momx, static_cast<fixed_t>((static_cast<int64_t>(speed) * xspeed[dir] * movefactor * 8) >> 16));
            actor->momy = Add32(actor->momy, static_cast<fixed_t>((static_cast<int64_t>(speed) * yspeed[dir] * movefactor * 8) >> 16));
        }
    }
    else
    {
        moved = P_TryMove(actor, tryx, tryy, dropoff);
    }

    if (!moved)
    {
        // floatok comes from the failed P_TryMove and says the thing would fit there at another
        // height, so it rises or sinks by FLOATSPEED instead of turning away. A thing directly
        // above or below limits that change.
        if ((actor->flags & MF_FLOAT) && floatok)
        {
            const fixed_t oldz = actor->z;
            bool clamped = false;
            if (actor->z < tmfloorz)
            {
                actor->z = Add32(actor->z, FLOATSPEED);
                if (actor->above_thing && actor->above_thing->z < Add32(actor->z, actor->height))
                {
                    actor->z = Sub32(actor->above_thing->z, actor->height);
                    clamped = true;
                }
            }
            else
            {
                actor->z = Sub32(actor->z, FLOATSPEED);
                if (actor->below_thing && Add32(actor->below_thing->z, actor->below_thing->height) > actor->z)
                {
                    actor->z = Add32(actor->below_thing->z, actor->below_thing->height);
                    clamped = true;
                }
            }
            // In casual play, a float step that a neighbouring thing cancelled entirely is not a
            // success. It goes on to the blocked case, so the monster can choose another way.
            if (!(clamped && casual_play && actor->z == oldz))
            {
                actor->flags |= MF_INFLOAT;
                return 1;
            }
        }
        if (!numspechit)
        {
            return 0;
        }
        // Even if a line opens, the direction is dropped. The next P_Move then returns 0 and
        // A_Chase searches afresh, with no turnaround to avoid.
        actor->movedir = DIR_NONE;
        int good = 0;
        // Open any specials in the way, the last crossed first.
        while (numspechit > 0)
        {
            line_t *ld = spechit[--numspechit];
            if (P_UseSpecialLine(actor, ld, 0, false))
            {
                // Bit 1 records that the line which blocked the move was activated, bit 2 that
                // some other special line was.
                good |= ld == blockline ? 1 : 2;
            }
        }
        numspechit = 0;
        if (!good)
        {
            return 0;
        }
        if (demo_version < 202)
        {
            return 1;
        }
        if (demo_version == 202)
        {
            // Without compatibility, three draws in four report success.
            return compatibility || (P_Random(pr_trywalk) & 3);
        }
        // If the blocking line itself opened, draws below 230 succeed, about 90 percent, and the
        // monster waits for it. If only other lines did, just the 26 draws from 230 up succeed, so
        // it usually looks for another way.
        return comp[comp_doorstuck] || ((P_Random(pr_opendoor) >= 230) != (good & 1));
    }

    actor->flags &= ~MF_INFLOAT;
    // Walkers are set on the floor at once, then lifted onto a thing beneath them if that is
    // higher. After a fall in newer versions z is left as it is.
    if (!(actor->flags & MF_FLOAT) && !(felldown && demo_version > 202))
    {
        actor->z = actor->floorz;
        if (actor->below_thing && Add32(actor->below_thing->z, actor->below_thing->height) > actor->z)
        {
            actor->z = Add32(actor->below_thing->z, actor->below_thing->height);
        }
    }
    return 1;
}

int P_SmartMove(mobj_t *actor)
{
    mobj_t *target = actor->target;
    // Lift and hazard are sampled before the step, because the tests after it depend on what the
    // step changed. Equal sector tags stand for sharing the lift with a live target.
    const bool on_lift = !comp[comp_staylift] && target && target->health > 0 && target->subsector
                         && actor->subsector && target->subsector->sector->tag == actor->subsector->sector->tag
                         && P_IsOnLift(actor);
    const bool under_damage = monster_avoid_hazards && P_HazardTest(actor) != 0;

    int dropoff = 0;
    // The draw stands last, so it is made only for a helper dog within 144 units of a target on
    // its own side. It then allows the jump about 92 percent of the time.
    if (IsHelperDog(actor) && target && dog_jumping && !((target->flags ^ actor->flags) & MF_FRIEND)
        && DistanceTo(actor, target) < 144 * FRACUNIT && P_Random(pr_dropoff) < 235)
    {
        dropoff = 2; // the dog may jump down to follow
    }

    if (!P_Move(actor, dropoff))
    {
        return 0;
    }
    // The step off the lift has already happened. Clearing movedir makes the next move fail, which
    // forces a new search toward the target.
    if (on_lift && P_Random(pr_stayonlift) < 230 && !P_IsOnLift(actor))
    {
        actor->movedir = DIR_NONE; // stay on the lift
        return 1;
    }
    if (monster_avoid_hazards && !under_damage)
    {
        // Reached only if the actor was not under a moving ceiling before the step, so one already
        // there can walk out. P_HazardTest joins directions with OR, so a single negative one
        // makes the result negative and stops the walk at once; a positive result does so for 200
        // draws in 256.
        const int hazard = P_HazardTest(actor);
        if (hazard < 0 || (hazard > 0 && P_Random(pr_avoidcrush) < 200))
        {
            actor->movedir = DIR_NONE;
        }
    }
    return 1;
}

// Heads along the given vector, which may point away from the target. Each P_TryWalk is a real
// step, so the first success must return. A movedir of DIR_NONE at the end means nothing worked,
// or that a step succeeded and then cleared it.
void P_DoNewChaseDir(mobj_t *actor, fixed_t deltax, fixed_t deltay)
{
    const int olddir = actor->movedir;
    // Direction 1 reverses to 5 and 6 to 2. DIR_NONE needs its own case because flipping its bit
    // would not give a valid direction.
    const int turnaround = olddir == DIR_NONE ? DIR_NONE : olddir ^ 4;

    // Offsets of up to 10 units count as aligned and give no direction on that axis.
    int xdir = deltax > 10 * FRACUNIT ? DIR_EAST : deltax < -10 * FRACUNIT ? DIR_WEST : DIR_NONE;
    int ydir = deltay < -10 * FRACUNIT ? DIR_SOUTH : deltay > 10 * FRACUNIT ? DIR_NORTH : DIR_NONE;

    // The direct route.
    if (xdir != DIR_NONE && ydir != DIR_NONE)
    {
        actor->movedir = static_cast<int16_t>(deltay < 0 ? (deltax > 0 ? DIR_SOUTHEAST : DIR_SOUTHWEST)
                                                         : (deltax > 0 ? DIR_NORTHEAST : DIR_NORTHWEST));
        if (actor->movedir != turnaround && P_TryWalk(actor))
        {
            return;
        }
    }

    // The other choices.
    if (P_Random(pr_newchase) > 200 || std::llabs(static_cast<int64_t>(deltay)) > std::llabs(static_cast<int64_t>(deltax)))
    {
        // The axis with the larger offset is tried first, except that draws above 200 swap
        // regardless. The draw is the left operand of the test, so it is made whichever axis is
        // longer.
        const int t = xdir;
        xdir = ydir;
        ydir = t;
    }
    if (xdir == turnaround)
    {
        xdir = DIR_NONE;
    }
    if (xdir != DIR_NONE)
    {
        actor->movedir = static_cast<int16_t>(xdir);
        if (P_TryWalk(actor))
        {
            return;
        }
    }
    if (ydir == turnaround)
    {
        ydir = DIR_NONE;
    }
    if (ydir != DIR_NONE)
    {
        actor->movedir = static_cast<int16_t>(ydir);
        if (P_TryWalk(actor))
        {
            return;
        }
    }

    // No direct path to the target: the old direction, then any other.
    if (olddir != DIR_NONE)
    {
        actor->movedir = static_cast<int16_t>(olddir);
        if (P_TryWalk(actor))
        {
            return;
        }
    }
    // One draw chooses which end the sweep starts from. Directions that failed above are tried
    // again; only the turnaround is held back as the last resort.
    if (P_Random(pr_newchasedir) & 1)
    {
        for (int tdir = DIR_EAST; tdir <= DIR_SOUTHEAST; tdir++)
        {
            if (tdir != turnaround)
            {
                actor->movedir = static_cast<int16_t>(tdir);
                if (P_TryWalk(actor))
                {
                    return;
                }
            }
        }
    }
    else
    {
        for (int tdir = DIR_SOUTHEAST; tdir >= DIR_EAST; tdir--)
        {
            if (tdir != turnaround)
            {
                actor->movedir = static_cast<int16_t>(tdir);
                if (P_TryWalk(actor))
                {
                    return;
                }
            }
        }
    }
    actor->movedir = static_cast<int16_t>(turnaround);
    if (turnaround != DIR_NONE && !P_TryWalk(actor))
    {
        actor->movedir = DIR_NONE;
    }
}

void P_NewChaseDir(mobj_t *actor)
{
    mobj_t *target = actor->target;
    fixed_t deltax = Sub32(target->x, actor->x);
    fixed_t deltay = Sub32(target->y, actor->y);
    actor->strafecount = 0;

    if (demo_version > 202)
    {
        // Applies to a grounded thing beside a drop of more than 24 units. P_AvoidDropoff must
        // come last, since it fills in the two deltas used below.
        if (Sub32(actor->floorz, actor->dropoffz) > MAXSTEP && actor->z <= actor->floorz
            && !(actor->flags & (MF_DROPOFF | MF_FLOAT)) && !comp[comp_dropoff] && P_AvoidDropoff(actor))
        {
            // Move away from the drop-off first.
            P_DoNewChaseDir(actor, dropoff_deltax, dropoff_deltay);
            // Replaces the count drawn by P_TryWalk, so the direction is reconsidered after one
            // more step.
            actor->movecount = 1;
            return;
        }
        const fixed_t dist = DistanceTo(actor, target);
        if (BothAreFriends(actor, target))
        {
            // A friend closer than distfriend units backs off, but stays close while the target is
            // on a lift or a moving ceiling is over the actor.
            if (static_cast<int64_t>(dist) < static_cast<int64_t>(distfriend) * FRACUNIT && !P_IsOnLift(target)
                && !P_HazardTest(actor))
            {
                deltax = Neg32(deltax);
                deltay = Neg32(deltay);
            }
        }
        else if (target->health > 0 && ((target->flags ^ actor->flags) & MF_FRIEND) && monster_backing
                 && actor->info->missilestate && actor->type != MT_SKULL
                 && ((!target->info->missilestate && static_cast<int64_t>(dist) < 2 * static_cast<int64_t>(target->info->meleerange))
                     || (target->player && static_cast<int64_t>(dist) < 3 * static_cast<int64_t>(target->info->meleerange)
                         && target->player->readyweapon >= 0 && target->player->readyweapon < NUMWEAPONINFO
                         && (weaponinfo[target->player->readyweapon].flags & WEAPON_FLEEMELEE))))
        {
            // Back away from a melee attacker.
            actor->strafecount = static_cast<int16_t>(P_Random(pr_enemystrafe) & 15);
            deltax = Neg32(deltax);
            deltay = Neg32(deltay);
        }
    }

    P_DoNewChaseDir(actor, deltax, deltay);
    // P_TryWalk has just drawn its own movecount, so the retreat length can be put in only now.
    // While strafecount runs, A_Chase faces the target instead of the walking direction, and the
    // monster backs off facing it. A draw of 0 still reverses the direction but keeps the ordinary
    // count.
    if (actor->strafecount)
    {
        actor->movecount = actor->strafecount;
    }
}

void A_FaceTarget(mobj_t *actor)
{
    mobj_t *target = actor->target;
    if (!target)
    {
        return;
    }
    actor->flags &= ~MF_AMBUSH;
    actor->angle = R_PointToAngle2(actor->x, actor->y, target->x, target->y);
    if ((target->flags & MF_SHADOW) && !(casual_play && comp_faceshadow))
    {
        // Two statements fix the order of the draws; inside one expression the compiler could
        // evaluate them either way round. The difference runs from -255 to 255, and after the
        // shift that is up to about 45 degrees to each side.
        const int first = P_Random(pr_facetarget);
        const int second = P_Random(pr_facetarget);
        actor->angle += static_cast<angle_t>(static_cast<uint32_t>(first - second) << 21);
    }
}

void A_Look(mobj_t *actor)
{
    mobj_t *targ = actor->subsector ? actor->subsector->sector->soundtarget : nullptr;
    if (targ && targ->player && (targ->player->cheats & PLAYER_CHEAT_NOTARGET) && !riotmode)
    {
        return;
    }
    actor->threshold = 0;
    actor->pursuecount = 0;

    bool found = false;
    if (riotmode && targ && !IsFriend(actor))
    {
        P_LookForAnyTargets(actor, 1);
        found = true;
    }
    else if (IsFriend(actor) && P_LookForTargets(actor, 0))
    {
        found = true;
    }
    else if (targ && (targ->flags & MF_SHOOTABLE))
    {
        P_SetCountedRef(&actor->target, targ);
        // An ambushing monster keeps the noise maker as its target but wakes here only if it can
        // see it; otherwise it goes on to look by sight.
        found = !(actor->flags & MF_AMBUSH) || P_CheckSight(actor, targ);
    }
    if (!found)
    {
        // A friend has already searched above, so it gives up here rather than searching and
        // drawing a second time.
        if (IsFriend(actor) || !P_LookForTargets(actor, 0))
        {
            return;
        }
    }

    PlaySeeSound(actor);
    P_SetMobjState(actor, actor->info->seestate);
}

void A_Chase(mobj_t *actor)
{
    if (actor->reactiontime)
    {
        actor->reactiontime--;
    }
    // While threshold is nonzero the actor keeps its target, since the reconsidering further down
    // is skipped. A dead or missing target ends that at once.
    if (actor->threshold)
    {
        if (!actor->target || actor->target->health <= 0)
        {
            actor->threshold = 0;
        }
        else
        {
            actor->threshold--;
        }
    }

    // Turn toward the movement direction.
    if (actor->strafecount)
    {
        A_FaceTarget(actor);
    }
    else if (actor->movedir >= 0 && actor->movedir < 8)
    {
        // Keeps the top three bits, which rounds the angle down to a multiple of 45 degrees. The
        // signed difference then picks the shorter way round, one 45 degree turn per call: facing
        // 190 with movedir 2 snaps to 180, differs by 90 and becomes 135.
        actor->angle &= 0xE0000000u;
        const int32_t delta = static_cast<int32_t>(actor->angle - (static_cast<angle_t>(actor->movedir) << 29));
        if (delta > 0)
        {
            actor->angle -= ANG45;
        }
        else if (delta < 0)
        {
            actor->angle += ANG45;
        }
    }

    if (!actor->target || !(actor->target->flags & MF_SHOOTABLE))
    {
        if (!P_LookForTargets(actor, 1))
        {
            P_SetMobjState(actor, actor->info->spawnstate); // look again
        }
        return;
    }

    if (actor->flags & MF_JUSTATTACKED)
    {
        actor->flags &= ~MF_JUSTATTACKED;
        // The call after a missile attack only picks a new direction, so attacks do not follow
        // each other directly.
        if (!aggromonsters && !fastmonsters)
        {
            P_NewChaseDir(actor);
        }
        return;
    }

    if (ChaseMeleeInReach(actor))
    {
        if (actor->info->attacksound)
        {
            StartSoundEx(actor, actor->info->attacksound, SFX_PITCH_FULL, 0);
        }
        P_SetMobjState(actor, actor->info->meleestate);
        if (!actor->info->missilestate)
        {
            // Only monsters without a missile state get here, so ChaseMissileChance does not use
            // the flag up. For a friend it is cleared below, where it puts off one return to the
            // player.
            actor->flags |= MF_JUSTHIT; // don't move far away
        }
        return;
    }

    // Normally a missile waits until movecount has run out. Sight is checked before the chance, so
    // a hidden target costs no attack draw.
    if (actor->info->missilestate && (!actor->movecount || aggromonsters || fastmonsters)
        && P_CheckSight(actor, actor->target) && ChaseMissileChance(actor))
    {
        P_SetMobjState(actor, actor->info->missilestate);
        actor->flags |= MF_JUSTATTACKED;
        return;
    }

    if (!actor->threshold)
    {
        if (demo_version <= 202)
        {
            if (netgame && !P_CheckSight(actor, actor->target) && P_LookForPlayers(actor, 1))
            {
                return;
            }
        }
        else
        {
            // Turn on the attacker of a weaker friend.  The walk of the
            // friends decides the target, so it is never cut: it draws each
            // friend it passes and finishes.
            if (help_friends && Mul32(actor->health, 3) >= actor->info->health)
            {
                // PIT_FindTarget takes its searcher and viewing mode from these two variables, so
                // they must be set before the walk.
                current_actor = actor;
                current_allaround = 1;
                thinker_t *cap = &thinkerclasscap[IsFriend(actor) ? THINKER_CLASS_FRIEND : THINKER_CLASS_ENEMY];
                P_TicWalk();
                for (thinker_t *th = cap->cnext; th != cap; th = th->cnext)
                {
                    P_TicCost(P_COST_THINKER);
                    mobj_t *mo = reinterpret_cast<mobj_t *>(th);
                    if (Mul32(mo->health, 2) >= mo->info->health)
                    {
                        // A friend with at least half its normal health needs no help, and ends
                        // the walk 180 times in 256. Only about 3 percent of walks get past three
                        // such friends in a row.
                        if (P_Random(pr_helpfriends) < 180)
                        {
                            break;
                        }
                    }
                    else if ((mo->flags & MF_JUSTHIT) && mo->target && mo->target != actor->target
                             && !PIT_FindTarget(mo->target))
                    {
                        // PIT_FindTarget returning false means it has already made that attacker
                        // the actor's target. The threshold then holds it for up to 100 calls.
                        actor->threshold = 100;
                        return;
                    }
                }
            }

            // Reconsider the target now and then.
            if (actor->pursuecount)
            {
                actor->pursuecount--;
            }
            else
            {
                actor->pursuecount = 100;
                mobj_t *target = actor->target;
                // A live target is kept if it is in sight and either on the other side or fair
                // game through infighting. With comp_pursuit outside a netgame, being alive is
                // enough and no sight trace is made.
                const bool hold = target->health > 0
                                  && ((comp[comp_pursuit] && !netgame)
                                      || (P_CheckSight(actor, target)
                                          && (((target->flags ^ actor->flags) & MF_FRIEND)
                                              || (!IsFriend(actor) && monster_infighting))));
                if (!hold && P_LookForTargets(actor, 1))
                {
                    return;
                }
                if (!actor->info->missilestate && IsFriend(actor))
                {
                    if (actor->flags & MF_JUSTHIT)
                    {
                        actor->flags &= ~MF_JUSTHIT;
                    }
                    else if (P_LookForPlayers(actor, 1))
                    {
                        return; // back to the player
                    }
                }
            }
        }
    }

    if (actor->strafecount)
    {
        actor->strafecount--;
    }
    // When the count drops below zero, P_SmartMove is not called at all; P_NewChaseDir takes the
    // step itself while trying directions.
    if (--actor->movecount < 0 || !P_SmartMove(actor))
    {
        P_NewChaseDir(actor);
    }

    // About 1 call in 85 makes the sound. A thing without one draws nothing, and calls that
    // returned earlier do not get this far.
    if (actor->info->activesound && P_Random(pr_see) < 3)
    {
        StartSoundEx(actor, actor->info->activesound, SFX_PITCH_FULL, 0);
    }
}
