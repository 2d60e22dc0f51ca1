// The per-tic thinkers of the records level start and the text-map loader
// create: scrollers that move wall and flat offsets and carry things on
// floors (and, for the text-map plane scrollers, under ceilings), friction
// sectors that make standing players slide or stick, and wind, current and
// point pushers.  Every push marks the thing as scrolled, which thing
// movement reads; a visual-only thing is never pushed.  Before the first
// change of a tic each offset's previous value is kept, so the renderer can
// draw between tics.

#include <climits>

#include "actors/p_later.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/m_fixed.h"
#include "state/d_state.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/g_complevel.h"
#include "core/r_tables.h"
#include "world/p_levelsvc.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_scroll.h"
#include "world/p_setup.h"
#include "world/p_sight.h"
#include "world/p_blockmap.h"
#include "saves/p_saveg.h"

// Turns each record into changes of texture offsets, thing momentum or thing friction, once per
// tic. Scrollers work out a step, which may depend on a control sector's movement, and apply it to
// a side, a plane or the things touching a sector. Winds and currents walk the sector's touching
// things, while a point pusher searches the blockmap and hands its record to PIT_PushThing through
// tmpusher. Momentum is added in Push alone, so its rules hold for scrollers and pushers alike.
pusher_t *tmpusher;

namespace
{

constexpr int THING_LOSTSOUL = 18;
constexpr int THING_POINTPUSHER = 137;

void SideOffsetsChanging(side_t *side)
{
    // The gametic stamp lets only the first change of a tic store the old values. With two
    // scrollers on one side, the second must not save the half-moved offset as the previous one.
    if (side->oldgametic != gametic)
    {
        side->oldtextureoffset = side->textureoffset;
        side->oldrowoffset = side->rowoffset;
        side->oldgametic = gametic;
    }
}

void MarkSide(side_t *side)
{
    if (!side->dirty)
    {
        P_DirtySide(side);
    }
}

void FloorOffsetsChanging(sector_t *sec)
{
    if (sec->oldflooroffsgametic != gametic)
    {
        sec->old_floor_xoffs = sec->floor_xoffs;
        sec->old_floor_yoffs = sec->floor_yoffs;
        sec->oldflooroffsgametic = gametic;
    }
}

void CeilingOffsetsChanging(sector_t *sec)
{
    if (sec->oldceiloffsgametic != gametic)
    {
        sec->old_ceiling_xoffs = sec->ceiling_xoffs;
        sec->old_ceiling_yoffs = sec->ceiling_yoffs;
        sec->oldceiloffsgametic = gametic;
    }
}

// A visual-only thing (a snow flake, a puff of a trail) is there to be
// seen on this machine alone: a current under the sky would move it
// across lines and set off their specials.
void Push(mobj_t *thing, fixed_t dx, fixed_t dy)
{
    if (thing->isvisual)
    {
        return;
    }
    thing->momx = Add32(thing->momx, dx);
    thing->momy = Add32(thing->momy, dy);
    thing->intflags |= MIF_SCROLLED;
}

// The floor of the sector's height-transfer control sector when this
// sector's floor lies below it: things under it are in the water.
fixed_t WaterHeight(const sector_t *sec)
{
    if (sec->heightsec != -1 && sec->floorheight < sectors[sec->heightsec].floorheight)
    {
        return sectors[sec->heightsec].floorheight;
    }
    // No height lies below INT_MIN, so the "under water" test in CarryOnFloor fails for every
    // thing when there is no water.
    return INT_MIN;
}

bool IsMonster(const mobj_t *thing)
{
    // The lost soul is matched by its type, so it counts as a monster even without the kill-count
    // flag.
    return thing->type == THING_LOSTSOUL || (thing->flags & MF_COUNTKILL);
}

// Whether the carry mode bits take this thing.
bool ModeCarries(int mode, const mobj_t *thing)
{
    // Monsters are tested first, then players; what remains counts as an ordinary thing. Bit 8
    // carries monsters, 4 players and 2 the rest, so mode 6 carries players and items but no
    // monsters.
    if (IsMonster(thing))
    {
        return (mode & 8) != 0;
    }
    if (thing->player)
    {
        return (mode & 4) != 0;
    }
    return (mode & 2) != 0;
}

void CarryOnFloor(sector_t *sec, fixed_t dx, fixed_t dy, int mode, bool by_mode)
{
    const fixed_t water = WaterHeight(sec);
    // The list holds things that merely overlap the sector, so one standing across two scrolling
    // floors is pushed by both.
    for (msecnode_t *node = sec->touching_thinglist; node; node = node->m_snext)
    {
        mobj_t *thing = node->m_thing;
        if (thing->flags & MF_NOCLIP)
        {
            continue;
        }
        // A thing is carried when it is subject to gravity and rests on the floor, or when it is
        // below the water height, where even things without gravity drift.
        if (!((!(thing->flags & MF_NOGRAVITY) && thing->z <= sec->floorheight) || thing->z < water))
        {
            continue;
        }
        if (by_mode && !ModeCarries(mode, thing))
        {
            continue;
        }
        Push(thing, dx, dy);
    }
}

} // namespace

void T_Scroll(scroller_t *s)
{
    fixed_t dx = s->dx, dy = s->dy;
    if (s->control != -1)
    {
        const sector_t *control = &sectors[s->control];
        fixed_t height = Add32(control->floorheight, control->ceilingheight);
        fixed_t delta = Sub32(height, s->last_height);
        s->last_height = height;
        // The step is scaled by how far the control sector's floor and ceiling moved since the
        // last run. A dx of 0x8000 with a rise of 4 units gives 2 units; a control sector at rest
        // gives 0.
        dx = FixedMul(dx, delta);
        dy = FixedMul(dy, delta);
    }
    if (s->accel)
    {
        // The step is added to a stored velocity, so motion goes on after the control sector
        // stops. Raising it 4 units and lowering it 4 again brings the velocity back to where it
        // was.
        s->vdx = dx = Add32(s->vdx, dx);
        s->vdy = dy = Add32(s->vdy, dy);
    }
    // This exit comes after last_height and the velocity are updated; leaving earlier would make
    // the next height change or acceleration wrong.
    if ((dx == 0 && dy == 0) || s->type > 7 || s->type < 0)
    {
        return;
    }
    switch (s->type)
    {
    case 0:
    {
        side_t *side = &sides[s->affectee];
        SideOffsetsChanging(side);
        MarkSide(side);
        side->textureoffset = Add32(side->textureoffset, dx);
        side->rowoffset = Add32(side->rowoffset, dy);
        break;
    }
    case 1:
    {
        sector_t *sec = &sectors[s->affectee];
        FloorOffsetsChanging(sec);
        sec->floor_xoffs = Add32(sec->floor_xoffs, dx);
        sec->floor_yoffs = Add32(sec->floor_yoffs, dy);
        break;
    }
    case 2:
    {
        sector_t *sec = &sectors[s->affectee];
        CeilingOffsetsChanging(sec);
        sec->ceiling_xoffs = Add32(sec->ceiling_xoffs, dx);
        sec->ceiling_yoffs = Add32(sec->ceiling_yoffs, dy);
        break;
    }
    case 3:
        CarryOnFloor(&sectors[s->affectee], dx, dy, 0, false);
        break;
    case 5:
    case 6:
    case 7:
    {
        side_t *side = &sides[s->affectee];
        MarkSide(side);
        // The pair is addressed through its x member, with pair[1] as the fixed_t right behind it.
        // The side's layout must keep each part's y offset directly after its x offset.
        fixed_t *pair = s->type == 5 ? &side->offsetx_top : s->type == 6 ? &side->offsetx_mid : &side->offsetx_bottom;
        pair[0] = Add32(pair[0], dx);
        pair[1] = Add32(pair[1], dy);
        break;
    }
    default:
        break;
    }
}

void T_ScrollAdapter(thinker_t *thinker)
{
    T_Scroll((scroller_t *)thinker);
}

void T_ParamScrollFloorAdapter(thinker_t *thinker)
{
    scroller_t *s = (scroller_t *)thinker;
    if (s->dx == 0 && s->dy == 0)
    {
        return;
    }
    sector_t *sec = &sectors[s->affectee];
    // Here type is a set of bits and not a scroller kind: 1 moves the flat, while 2, 4 and 8
    // choose who is carried. That is why this thinker does not go through T_Scroll.
    if (s->type & 1)
    {
        FloorOffsetsChanging(sec);
        // The flat's x offset runs against dx while y follows dy; the carrying below uses both
        // with their own sign.
        sec->floor_xoffs = Sub32(sec->floor_xoffs, s->dx);
        sec->floor_yoffs = Add32(sec->floor_yoffs, s->dy);
    }
    if (s->type & (2 | 4 | 8))
    {
        // Things move at 3/32 of the flat's scroll, so 32 units of scroll push by 3. The product
        // is taken in 64 bits because 3 * dx leaves 32 bits from about 10923 units.
        CarryOnFloor(sec, (fixed_t)(((int64_t)3 * s->dx) / 32), (fixed_t)(((int64_t)3 * s->dy) / 32), s->type,
                     true);
    }
}

void T_ParamScrollCeilingAdapter(thinker_t *thinker)
{
    scroller_t *s = (scroller_t *)thinker;
    if (s->dx == 0 && s->dy == 0)
    {
        return;
    }
    sector_t *sec = &sectors[s->affectee];
    if (s->type & 1)
    {
        CeilingOffsetsChanging(sec);
        sec->ceiling_xoffs = Sub32(sec->ceiling_xoffs, s->dx);
        sec->ceiling_yoffs = Add32(sec->ceiling_yoffs, s->dy);
    }
    if (!(s->type & (2 | 4 | 8)))
    {
        return;
    }
    const fixed_t dx = (fixed_t)(((int64_t)3 * s->dx) / 32), dy = (fixed_t)(((int64_t)3 * s->dy) / 32);
    for (msecnode_t *node = sec->touching_thinglist; node; node = node->m_snext)
    {
        mobj_t *thing = node->m_thing;
        const uint32_t wanted = MF_NOGRAVITY | MF_SPAWNCEILING;
        // Both flags are needed: only things that hang from the ceiling and ignore gravity ride on
        // it.
        if ((thing->flags & wanted) != wanted || (thing->flags & MF_NOCLIP))
        {
            continue;
        }
        // The thing's top must touch the ceiling exactly. The 64-bit sum keeps a very high thing
        // from wrapping around.
        if ((int64_t)thing->z + thing->height != sec->ceilingheight)
        {
            continue;
        }
        if (ModeCarries(s->type, thing))
        {
            Push(thing, dx, dy);
        }
    }
}

void T_FrictionAdapter(thinker_t *thinker)
{
    friction_t *f = (friction_t *)thinker;
    sector_t *sec = &sectors[f->affectee];
    // The sector's special bit is tested each tic, so clearing it switches the friction off while
    // the thinker remains.
    if (compatibility || !variable_friction || !(sec->special & 0x100))
    {
        return;
    }
    for (msecnode_t *node = sec->touching_thinglist; node; node = node->m_snext)
    {
        mobj_t *thing = node->m_thing;
        if (!thing->player || (thing->flags & (MF_NOGRAVITY | MF_NOCLIP)) || thing->z > sec->floorheight)
        {
            continue;
        }
        // A thing still at 0xE800 takes any sector's value; after that only a lower one replaces
        // it. Touching sectors of 0xF000 and 0xD000 thus ends at 0xD000 in either order.
        if (thing->friction == 0xE800 || thing->friction > f->friction)
        {
            thing->friction = f->friction;
            thing->movefactor = f->movefactor;
        }
    }
}

bool PIT_PushThing(mobj_t *thing)
{
    // Up to level 202 only players who have gravity and clip are affected. Later levels take
    // anything shootable, or alive with a see state, as long as it clips.
    if (demo_version > 202)
    {
        const bool alive = thing->health > 0 && thing->info && thing->info->seestate;
        if (!(alive || (thing->flags & MF_SHOOTABLE)) || (thing->flags & MF_NOCLIP))
        {
            return true;
        }
    }
    else if (!thing->player || (thing->flags & (MF_NOGRAVITY | MF_NOCLIP)))
    {
        return true;
    }
    const pusher_t *p = tmpusher;
    const fixed_t sx = p->x, sy = p->y;
    // Shifting by 17 gives half the distance in whole units, so the push fades out at twice the
    // magnitude. Magnitude 100 at 128 units gives (100 - 64) * 256 = 9216.
    const int32_t dist = P_AproxDistance(Sub32(thing->x, sx), Sub32(thing->y, sy)) >> 17;
    int64_t speed = ((int64_t)p->magnitude - dist) * 256;
    if (speed <= 0)
    {
        return true;
    }
    if (demo_version > 202)
    {
        const int64_t dx = ((int64_t)thing->x - sx) >> 16, dy = ((int64_t)thing->y - sy) >> 16;
        // Later levels use an inverse-square strength but keep the linear result above as the
        // range limit. Magnitude 100 at 128 units gives (100 << 23) / 16385 = 51196. The added 1
        // avoids dividing by zero at the centre.
        speed = ((int64_t)p->magnitude << 23) / (dx * dx + dy * dy + 1);
        if (speed <= 0)
        {
            return true;
        }
    }
    if (!p->source || !P_CheckSight(thing, p->source))
    {
        return true;
    }
    // The angle points from the thing to the source, which pulls. For a pusher half a turn is
    // added, and the unsigned angle may wrap harmlessly.
    angle_t pushangle = R_PointToAngle2(thing->x, thing->y, sx, sy);
    if (p->source->type == THING_POINTPUSHER)
    {
        pushangle += ANG180;
    }
    const unsigned fine = pushangle >> ANGLETOFINESHIFT;
    const fixed_t s32 = (fixed_t)(uint32_t)(uint64_t)speed;
    Push(thing, FixedMul(s32, finecosine[fine]), FixedMul(s32, finesine[fine]));
    // True is returned on every path so that the block iteration goes on to the remaining things.
    return true;
}

void T_PusherAdapter(thinker_t *thinker)
{
    pusher_t *p = (pusher_t *)thinker;
    if (!allow_pushers)
    {
        return;
    }
    sector_t *sec = &sectors[p->affectee];
    if (!(sec->special & 0x200))
    {
        return;
    }
    if (p->type == 0)
    {
        // The block iterator passes its callback only a thing, so the record has to be in place
        // before the first block is visited.
        tmpusher = p;
        const int64_t left = (int64_t)p->x - p->radius, right = (int64_t)p->x + p->radius;
        const int64_t bottom = (int64_t)p->y - p->radius, top = (int64_t)p->y + p->radius;
        // The box is widened by MAXRADIUS because things are filed under the block of their
        // centre. The 64-bit edges do not wrap for a source near the limit of the map.
        const int xl = (int)((left - bmaporgx - MAXRADIUS) >> MAPBLOCKSHIFT);
        const int xh = (int)((right - bmaporgx + MAXRADIUS) >> MAPBLOCKSHIFT);
        const int yl = (int)((bottom - bmaporgy - MAXRADIUS) >> MAPBLOCKSHIFT);
        const int yh = (int)((top - bmaporgy + MAXRADIUS) >> MAPBLOCKSHIFT);
        for (int bx = xl; bx <= xh; ++bx)
        {
            for (int by = yl; by <= yh; ++by)
            {
                P_BlockThingsIterator(bx, by, PIT_PushThing, true);
            }
        }
        return;
    }
    // Magnitudes are in 1/128 unit per tic: 128 << 9 is 0x10000, one unit of momentum.
    const fixed_t full_x = (fixed_t)((uint32_t)p->x_mag << 9), full_y = (fixed_t)((uint32_t)p->y_mag << 9);
    // Halved before the shift, so an odd magnitude loses its last bit: 5 gives 2 << 9 = 1024, not
    // 1280.
    const fixed_t half_x = (fixed_t)((uint32_t)(p->x_mag >> 1) << 9);
    const fixed_t half_y = (fixed_t)((uint32_t)(p->y_mag >> 1) << 9);
    const bool wind = p->type == 2;
    for (msecnode_t *node = sec->touching_thinglist; node; node = node->m_snext)
    {
        mobj_t *thing = node->m_thing;
        if (!thing->player || (thing->flags & (MF_NOGRAVITY | MF_NOCLIP)))
        {
            continue;
        }
        fixed_t px = 0, py = 0;
        if (sec->heightsec != -1)
        {
            const fixed_t water = sectors[sec->heightsec].floorheight;
            if (wind)
            {
                // Wind is full above the water, half while the player wades with the eyes at or
                // above it, and nothing once they are under. A current acts only at or below the
                // surface.
                if (thing->z > water)
                {
                    px = full_x, py = full_y;
                }
                else if (thing->player->viewz >= water)
                {
                    px = half_x, py = half_y;
                }
            }
            else if (thing->z <= water)
            {
                px = full_x, py = full_y;
            }
        }
        else if (wind)
        {
            // Without a water level, wind acts at half strength on a player standing on the ground
            // and in full on one in the air.
            if (thing->floorz >= thing->z)
            {
                px = half_x, py = half_y;
            }
            else
            {
                px = full_x, py = full_y;
            }
        }
        else if (thing->z <= sec->floorheight)
        {
            px = full_x, py = full_y;
        }
        // Reached with a zero push too, so a player the wind or current misses is still marked as
        // scrolled.
        Push(thing, px, py);
    }
}
