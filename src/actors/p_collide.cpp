// Thing against thing.  A position check hands every thing near the tested
// box to PIT_CheckThing, which decides whether it blocks the mover and
// carries out what the contact causes on the way: touchy things go off,
// missiles hit or tear through, bouncers rebound, a charging lost soul
// slams, things pass over and under each other, hanging bodies can be
// walked under and items are handed to the pickup code.
#include <cstdlib>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "actors/p_deh.h"

namespace
{


// Settles what happens between the mover, held in the shared tmthing, and one other thing; true
// lets the move go on and false stops it. PIT_CheckThing asks its questions in a fixed order and
// the first that applies gives the answer, so moving a test changes which rule wins. Results also
// leave through shared state: OverUnder records the nearest things above and below, and a hanging
// body sets tmceilingz.
inline fixed_t Top(const mobj_t *mo)
{
    return Add32(mo->z, mo->height);
}

// The mover passes over or under thing; false when their heights overlap.
bool OverUnder(mobj_t *thing)
{
    // Touching counts as clear: a thing at height 0 that is 56 tall passes under a mover at 56. Of
    // several things below, the one with the highest top is kept.
    if (Top(thing) <= tmthing->z)
    {
        if (!p_below_tmthing || Top(p_below_tmthing) < Top(thing))
        {
            p_below_tmthing = thing;
        }
        // The same meeting seen from the thing below: the pair with the lowest mover above it is
        // kept, mover in _s and thing in _g.
        if (!p_above_thing_s || tmthing->z < p_above_thing_s->z)
        {
            p_above_thing_s = tmthing;
            p_above_thing_g = thing;
        }
        return true;
    }
    if (thing->z >= Top(tmthing))
    {
        if (!p_above_tmthing || thing->z < p_above_tmthing->z)
        {
            p_above_tmthing = thing;
        }
        if (!(p_below_thing_s && Top(p_below_thing_s) >= Top(tmthing)))
        {
            p_below_thing_s = tmthing;
            p_below_thing_g = thing;
        }
        return true;
    }
    return false;
}

// Missiles and bouncers (rule 6): true when thing does not block.
bool MissileContact(mobj_t *thing)
{
    // The comparison is strict, unlike in OverUnder, so a missile exactly level with the top of a
    // thing still hits it.
    if (tmthing->z > Top(thing) || thing->z > Top(tmthing))
    {
        return true;
    }
    mobj_t *shooter = tmthing->target;
    if (shooter)
    {
        // Group -1 spares only the shooter itself. Group 0 compares types, and another value
        // compares groups, so different types sharing group 2 count as one kind.
        const int group = thing->info->projectilegroup;
        if (group == -1)
        {
            if (thing == shooter)
            {
                return true;
            }
        }
        else
        {
            const bool kind = group != 0 ? shooter->info->projectilegroup == group : thing->type == shooter->type;
            if (kind)
            {
                if (thing == shooter)
                {
                    return true;
                }
                // The missile stops at its shooter's own kind without doing damage. Players, and
                // everyone under the two infighting settings, go on to the damage below.
                if (thing->type != MT_PLAYER && !deh_species_infighting && !riotmode)
                {
                    return false;
                }
            }
        }
    }
    if (!(tmthing->flags & MF_MISSILE))
    {
        if (!(thing->flags & MF_SOLID))
        {
            return true;
        }
        tmthing->momx = Neg32(tmthing->momx);
        tmthing->momy = Neg32(tmthing->momy);
        // Under gravity a bouncer keeps a quarter of its reversed speed: 8 becomes -2.
        if (!(tmthing->flags & MF_NOGRAVITY))
        {
            tmthing->momx >>= 2;
            tmthing->momy >>= 2;
        }
        return false;
    }
    if (!(thing->flags & MF_SHOOTABLE))
    {
        return !(thing->flags & MF_SOLID);
    }
    if (!(tmthing->flags2 & MF2_RIP))
    {
        // A roll of 1 to 8 times the missile's damage: 20 gives 20 to 160.
        const int damage = Mul32((P_Random(1) & 7) + 1, tmthing->info->damage);
        P_DamageMobjBy(thing, tmthing, shooter, damage, 0);
        return false;
    }
    // A ripping missile rolls 2 to 5 times its damage at each contact and flies on, so one thing
    // can be hurt repeatedly.
    const int damage = Mul32((P_Random(63) & 3) + 2, tmthing->info->damage);
    if (!(thing->flags & MF_NOBLOOD))
    {
        P_SpawnBlood(tmthing->x, tmthing->y, tmthing->z, damage, thing);
    }
    if (tmthing->info->ripsound)
    {
        StartSoundEx(tmthing, tmthing->info->ripsound, 0, 0);
    }
    P_DamageMobjBy(thing, tmthing, shooter, damage, 0);
    numspechit = 0;
    return true;
}

} // namespace

bool PIT_CheckThing(mobj_t *thing)
{
    if (!P_ThingInReach(thing))
    {
        return true;
    }

    // The touchy thing is dealt its whole remaining health, with no source to credit, and does not
    // block. Its own kind does not set it off, except among players.
    if ((thing->flags & MF_TOUCHY) && (tmthing->flags & MF_SOLID) && thing->health > 0
        && ((thing->intflags & MIF_SETTLED) || thing->info->seestate)
        && (thing->type == MT_PLAYER || thing->type != tmthing->type) && Top(thing) >= tmthing->z
        && Top(tmthing) >= thing->z
        && !((thing->type == MT_PAIN && tmthing->type == MT_SKULL)
             || (thing->type == MT_SKULL && tmthing->type == MT_PAIN)))
    {
        P_DamageMobjBy(thing, nullptr, nullptr, thing->health, 0);
        return true;
    }

    // Setting 2 covers all solid movers, other nonzero values only meetings that involve a player.
    // Items are left out so that they still reach the pickup test.
    if (casual_play && over_under && (tmthing->flags & MF_SOLID) && !(thing->flags & MF_SPECIAL)
        && (over_under == 2 || thing->player || tmthing->player) && OverUnder(thing))
    {
        return true;
    }

    if (tmthing->flags & MF_SKULLFLY)
    {
        return P_SkullSlam(&tmthing, thing);
    }

    if ((tmthing->flags & MF_MISSILE) || ((tmthing->flags & MF_BOUNCES) && !(tmthing->flags & MF_SOLID)))
    {
        return MissileContact(thing);
    }

    if (thing->flags & MF_SPECIAL)
    {
        if (tmflags & MF_PICKUP)
        {
            P_TouchItem(thing, tmthing);
        }
        return !(thing->flags & MF_SOLID);
    }

    if (hangsolid && !critical && !strictmode && (thing->flags & MF_SOLID) && (thing->flags & MF_SPAWNCEILING)
        && Top(tmthing) <= thing->z)
    {
        tmceilingz = thing->z;
        return true;
    }

    // Up to demo_version 199 a solid thing stops non-solid movers too; later the mover must be
    // solid as well.
    const bool blocks = (thing->flags & MF_SOLID) && !(thing->flags & MF_NOCLIP)
                        && ((tmthing->flags & MF_SOLID) || demo_version <= 199);
    return !blocks;
}
