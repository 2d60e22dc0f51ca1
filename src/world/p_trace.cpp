// Traces through the level.  The path traversal walks the blockmap cells
// along a segment, asks the gathering callbacks where the segment crosses
// each line and thing of those cells, and hands the crossings to the
// caller's callback nearest first.  The crossing array is shared by every
// trace and by the older sight test; it only grows.  At the oldest
// compatibility levels the classic executable's overrun of that array is
// emulated by writing the excess elements into the named variables that
// followed it in its memory, and nowhere else.  Also here: the blocking-line
// test between two points, the puff correction of shots that ended beyond a
// plane, and the target test of seeking missiles.
#include "world/p_trace.h"

#include <climits>
#include <cstdint>

#include "actors/p_mobj.h"
#include "actors/p_ticcost.h"
#include "core/i_system.h"
#include "core/m_fixed.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "world/p_blockmap.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "world/p_sight.h"
#include "world/p_maputl.h"
#include "world/p_map.h"
#include "actors/p_pspr.h"

intercept_t *intercepts;
intercept_t *intercept_p;
size_t num_intercepts;
divline_t trace;
int intercepts_emulation_held;

bool P_InterceptsEmulated(void)
{
    return overflow[emu_intercepts].enabled && intercepts_emulation_held == 0;
}

intercepts_overrun_t intercepts_overrun[23] = {
    {4, nullptr, 0},     {4, nullptr, 0},      {4, nullptr, 0},   {4, &lowfloor, 0},
    {4, &openbottom, 0}, {4, &opentop, 0},     {4, &openrange, 0}, {4, nullptr, 0},
    {120, nullptr, 0},   {8, nullptr, 0},      {4, &bulletslope, 0}, {4, nullptr, 0},
    {4, nullptr, 0},     {4, nullptr, 0},      {40, nullptr, 1},  {4, nullptr, 0},
    {4, &bmapwidth, 0},  {4, nullptr, 0},      {4, &bmaporgx, 0}, {4, &bmaporgy, 0},
    {4, nullptr, 0},     {4, &bmapheight, 0},  {0, nullptr, 0},
};

namespace
{

constexpr int CLASSIC_INTERCEPTS = 128;

// Writes one 16-bit field of the player starts as the classic executable
// laid them out: five 16-bit values per start (x, y, angle, type, options,
// positions in whole units).
void WritePlayerStartField(int element, int16_t value)
{
    if (element < 0 || element >= 20)
    {
        return;
    }
    mapthing_t &start = playerstarts[element / 5];
    switch (element % 5)
    {
    case 0: start.x = (fixed_t)((uint32_t)(int32_t)value << FRACBITS); break;
    case 1: start.y = (fixed_t)((uint32_t)(int32_t)value << FRACBITS); break;
    case 2: start.angle = value; break;
    case 3: start.type = value; break;
    default: start.options = value; break;
    }
}

// Writes a 32-bit value at byte location of the emulated memory.
void WriteOverrun(int location, int32_t value)
{
    int start = 0;
    for (const intercepts_overrun_t *region = intercepts_overrun; region->length; ++region)
    {
        if (location < start + region->length)
        {
            if (region->is16bit)
            {
                const int element = (location - start) / 2;
                WritePlayerStartField(element, (int16_t)(uint16_t)((uint32_t)value & 0xFFFF));
                WritePlayerStartField(element + 1, (int16_t)(uint16_t)((uint32_t)value >> 16));
            }
            else if (region->target)
            {
                // Every 32-bit region here is one variable long.
                if ((location - start) / 4 == 0)
                {
                    *region->target = value;
                }
            }
            return;
        }
        start += region->length;
    }
}

// The overflow emulation for the element just stored at intercept_p.
void InterceptsOverrun(void)
{
    const ptrdiff_t n = intercept_p - intercepts;
    if (n <= CLASSIC_INTERCEPTS || demo_version >= 200 || !P_InterceptsEmulated())
    {
        return;
    }
    if (n == CLASSIC_INTERCEPTS + 1)
    {
        overflow[emu_intercepts].triggered = 1;
        I_Printf(PRINT_WARNING, "Triggered INTERCEPTS overflow!\n");
    }
    if (n > CLASSIC_INTERCEPTS + 1 + 244 / 12)
    {
        return;   // beyond the emulated memory
    }
    const int location = (int)(n - (CLASSIC_INTERCEPTS + 1)) * 12;
    const intercept_t *in = intercept_p;
    WriteOverrun(location, in->frac);
    WriteOverrun(location + 4, in->isaline);
    WriteOverrun(location + 8, (int32_t)(uint32_t)(uintptr_t)in->crossed.line);
}

// Stores one crossing and advances the fill pointer.
void AddIntercept(fixed_t frac, bool isaline, void *crossed)
{
    check_intercept();
    intercept_p->frac = frac;
    intercept_p->isaline = isaline ? 1 : 0;
    if (isaline)
    {
        intercept_p->crossed.line = (line_t *)crossed;
    }
    else
    {
        intercept_p->crossed.thing = (mobj_t *)crossed;
    }
    InterceptsOverrun();
    ++intercept_p;
}

// The position of a coordinate relative to the blockmap origin in 16.16
// cell units, its cell, and the stepping along one axis.
struct AxisStep
{
    int step;
    fixed_t intercept;   // the other axis's position at the first boundary
    fixed_t delta;       // the other axis's advance per cell
};

AxisStep StepAlong(int cell1, int cell2, fixed_t rel1, fixed_t other_rel1, fixed_t along, fixed_t across)
{
    AxisStep s;
    fixed_t partial;
    const fixed_t abs_along = Abs32(along);
    if (cell2 > cell1)
    {
        s.step = 1;
        partial = FRACUNIT - ((rel1 >> 7) & (FRACUNIT - 1));
        s.delta = FixedDiv(across, abs_along);
    }
    else if (cell2 < cell1)
    {
        s.step = -1;
        partial = (rel1 >> 7) & (FRACUNIT - 1);
        s.delta = FixedDiv(across, abs_along);
    }
    else
    {
        s.step = 0;
        partial = FRACUNIT;
        s.delta = 256 * FRACUNIT;
    }
    s.intercept = Add32(other_rel1 >> 7, FixedMul(partial, s.delta));
    return s;
}

bool PathTraverse(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2, traverser_t trav, bool things)
{
    ++validcount;
    intercept_p = intercepts;

    if ((Sub32(x1, bmaporgx) & ((1 << MAPBLOCKSHIFT) - 1)) == 0)
    {
        x1 = Add32(x1, FRACUNIT);
    }
    if ((Sub32(y1, bmaporgy) & ((1 << MAPBLOCKSHIFT) - 1)) == 0)
    {
        y1 = Add32(y1, FRACUNIT);
    }
    trace.x = x1;
    trace.y = y1;
    trace.dx = Sub32(x2, x1);
    trace.dy = Sub32(y2, y1);

    const fixed_t rx1 = Sub32(x1, bmaporgx), ry1 = Sub32(y1, bmaporgy);
    const fixed_t rx2 = Sub32(x2, bmaporgx), ry2 = Sub32(y2, bmaporgy);
    const int xt1 = rx1 >> MAPBLOCKSHIFT, yt1 = ry1 >> MAPBLOCKSHIFT;
    const int xt2 = rx2 >> MAPBLOCKSHIFT, yt2 = ry2 >> MAPBLOCKSHIFT;

    AxisStep h = StepAlong(xt1, xt2, rx1, ry1, Sub32(rx2, rx1), Sub32(ry2, ry1));
    AxisStep v = StepAlong(yt1, yt2, ry1, rx1, Sub32(ry2, ry1), Sub32(rx2, rx1));
    fixed_t yintercept = h.intercept, ystep = h.delta;
    fixed_t xintercept = v.intercept, xstep = v.delta;

    int mapx = xt1, mapy = yt1;
    for (int count = 0; count < 64; ++count)
    {
        if (!P_BlockLinesWalk(mapx, mapy, false, PIT_AddLineIntercepts))
        {
            return false;
        }
        if (things && !P_BlockThingsIterator(mapx, mapy, PIT_AddThingIntercepts, true))
        {
            return false;
        }
        if (mapx == xt2 && mapy == yt2)
        {
            break;
        }
        if ((yintercept >> FRACBITS) == mapy)
        {
            yintercept = Add32(yintercept, ystep);
            mapx += h.step;
        }
        else if ((xintercept >> FRACBITS) == mapx)
        {
            xintercept = Add32(xintercept, xstep);
            mapy += v.step;
        }
    }

    // Hand out the crossings nearest first.  The chosen one is kept by its
    // index and the array read again after the callback: a trace run from
    // inside the callback may have moved the array.
    const ptrdiff_t count = intercept_p - intercepts;
    for (ptrdiff_t done = 0; done < count; ++done)
    {
        fixed_t dist = INT_MAX;
        ptrdiff_t chosen = -1;
        P_TicCost((intercept_p - intercepts) * P_COST_CROSSING);
        for (ptrdiff_t i = 0, end = intercept_p - intercepts; i < end; ++i)
        {
            if (intercepts[i].frac < dist)
            {
                dist = intercepts[i].frac;
                chosen = i;
            }
        }
        if (dist > FRACUNIT || chosen < 0)
        {
            return true;
        }
        if (!trav(&intercepts[chosen]))
        {
            return false;
        }
        if ((size_t)chosen < num_intercepts)
        {
            intercepts[chosen].frac = INT_MAX;
        }
    }
    return true;
}

// The point pair of the blocking-line test.
fixed_t sides_x1, sides_y1, sides_x2, sides_y2;

} // namespace

void check_intercept(void)
{
    const size_t offset = (size_t)(intercept_p - intercepts);
    if (offset >= num_intercepts)
    {
        num_intercepts = num_intercepts ? num_intercepts * 2 : CLASSIC_INTERCEPTS;
        intercepts = (intercept_t *)Z_Realloc(intercepts, num_intercepts * sizeof(*intercepts), TAG_STATIC);
        intercept_p = intercepts + offset;
    }
}

fixed_t P_InterceptVector(const divline_t *s)
{
    if (demo_version <= 220)
    {
        const fixed_t den = Sub32(FixedMul(s->dy >> 8, trace.dx), FixedMul(s->dx >> 8, trace.dy));
        if (den == 0)
        {
            return 0;
        }
        const fixed_t num =
            Add32(FixedMul(Sub32(s->x, trace.x) >> 8, s->dy), FixedMul(Sub32(trace.y, s->y) >> 8, s->dx));
        return FixedDiv(num, den);
    }
    // Wrapping 64-bit products: exact for every level whose coordinates fit
    // in 16-bit whole units, defined for any other.
    const int64_t den =
        (int64_t)((uint64_t)((int64_t)trace.dx * s->dy) - (uint64_t)((int64_t)trace.dy * s->dx)) >> FRACBITS;
    if (den == 0)
    {
        return 0;
    }
    const int64_t num = (int64_t)((uint64_t)((int64_t)Sub32(s->x, trace.x) * s->dy) -
                                  (uint64_t)((int64_t)Sub32(s->y, trace.y) * s->dx));
    if (den == -1)
    {
        return (fixed_t)(uint32_t)(0u - (uint64_t)num);
    }
    return (fixed_t)(uint32_t)(uint64_t)(num / den);
}

bool PIT_AddLineIntercepts(line_t *ld)
{
    int s1, s2;
    if ((uint32_t)trace.dx + 1048576u > 2097152u || (uint32_t)trace.dy + 1048576u > 2097152u)
    {
        s1 = P_PointOnDivlineSide(ld->v1->x, ld->v1->y, &trace);
        s2 = P_PointOnDivlineSide(ld->v2->x, ld->v2->y, &trace);
    }
    else
    {
        s1 = P_PointOnLineSide(trace.x, trace.y, ld);
        s2 = P_PointOnLineSide(Add32(trace.x, trace.dx), Add32(trace.y, trace.dy), ld);
    }
    if (s1 == s2)
    {
        return true;
    }
    const divline_t dl = {ld->v1->x, ld->v1->y, ld->dx, ld->dy};
    const fixed_t frac = P_InterceptVector(&dl);
    if (frac < 0)
    {
        return true;
    }
    AddIntercept(frac, true, ld);
    return true;
}

int CheckPointsOnSides(mobj_t *thing, fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2)
{
    if (P_PointOnDivlineSide(x1, y1, &trace) == P_PointOnDivlineSide(x2, y2, &trace))
    {
        return 0;
    }
    const divline_t dl = {x1, y1, Sub32(x2, x1), Sub32(y2, y1)};
    const fixed_t frac = P_InterceptVector(&dl);
    if (frac < 0)
    {
        return 0;
    }
    AddIntercept(frac, false, thing);
    return 1;
}

bool PIT_AddThingIntercepts(mobj_t *thing)
{
    const fixed_t L = Sub32(thing->x, thing->radius), R = Add32(thing->x, thing->radius);
    const fixed_t B = Sub32(thing->y, thing->radius), T = Add32(thing->y, thing->radius);

    if (!(casual_play && hitbox_hitscan))
    {
        if ((int32_t)((uint32_t)trace.dx ^ (uint32_t)trace.dy) > 0)
        {
            CheckPointsOnSides(thing, L, T, R, B);
        }
        else
        {
            CheckPointsOnSides(thing, L, B, R, T);
        }
        return true;
    }

    // The four sides of the box, entered from where the origin lies.
    enum Side
    {
        LEFT,
        RIGHT,
        BOTTOM,
        TOP,
        NONE
    };
    auto try_side = [&](Side side) -> int {
        switch (side)
        {
        case LEFT: return CheckPointsOnSides(thing, L, B, L, T);
        case RIGHT: return CheckPointsOnSides(thing, R, B, R, T);
        case BOTTOM: return CheckPointsOnSides(thing, L, B, R, B);
        case TOP: return CheckPointsOnSides(thing, L, T, R, T);
        default: return 0;
        }
    };
    struct Order
    {
        Side entry[4];
        Side exit[3];
    };
    const int hpos = trace.x < L ? 0 : trace.x > R ? 2 : 1;
    const int vpos = trace.y < B ? 0 : trace.y > T ? 2 : 1;
    // [horizontal: left, level, right][vertical: below, level, above]
    static constexpr Order orders[3][3] = {
        {{{LEFT, BOTTOM, NONE, NONE}, {RIGHT, TOP, NONE}},
         {{LEFT, NONE, NONE, NONE}, {RIGHT, BOTTOM, TOP}},
         {{LEFT, TOP, NONE, NONE}, {RIGHT, BOTTOM, NONE}}},
        {{{BOTTOM, NONE, NONE, NONE}, {TOP, LEFT, RIGHT}},
         {{LEFT, RIGHT, BOTTOM, TOP}, {NONE, NONE, NONE}},
         {{TOP, NONE, NONE, NONE}, {BOTTOM, LEFT, RIGHT}}},
        {{{RIGHT, BOTTOM, NONE, NONE}, {LEFT, TOP, NONE}},
         {{RIGHT, NONE, NONE, NONE}, {LEFT, BOTTOM, TOP}},
         {{RIGHT, TOP, NONE, NONE}, {LEFT, BOTTOM, NONE}}},
    };
    const Order &order = orders[hpos][vpos];
    bool entered = false;
    for (Side side : order.entry)
    {
        if (side != NONE && try_side(side))
        {
            entered = true;
            break;
        }
    }
    if (!entered)
    {
        return true;
    }
    for (Side side : order.exit)
    {
        if (side != NONE && try_side(side))
        {
            break;
        }
    }
    return true;
}

bool P_PathTraverse(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2, traverser_t trav)
{
    return PathTraverse(x1, y1, x2, y2, trav, true);
}

bool P_PathTraverseLines(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2, traverser_t trav)
{
    return PathTraverse(x1, y1, x2, y2, trav, false);
}

// A blocking line whose sides the two points of P_CheckSidesBetween lie
// on ends the walk.
static bool SidesLineStep(line_t *ld)
{
    if ((ld->flags & (ML_BLOCKING | ML_TWOSIDED | ML_BLOCKMONSTERS)) == ML_TWOSIDED)
    {
        return true;
    }
    if (tmbbox[BOXLEFT] > ld->bbox[BOXRIGHT] || tmbbox[BOXRIGHT] < ld->bbox[BOXLEFT] ||
        tmbbox[BOXTOP] < ld->bbox[BOXBOTTOM] || tmbbox[BOXBOTTOM] > ld->bbox[BOXTOP])
    {
        return true;
    }
    return P_PointOnLineSide(sides_x1, sides_y1, ld) == P_PointOnLineSide(sides_x2, sides_y2, ld);
}

bool P_CheckSidesBetween(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2)
{
    sides_x1 = x1;
    sides_y1 = y1;
    sides_x2 = x2;
    sides_y2 = y2;
    tmbbox[BOXLEFT] = x1 < x2 ? x1 : x2;
    tmbbox[BOXRIGHT] = x1 < x2 ? x2 : x1;
    tmbbox[BOXTOP] = y1 < y2 ? y2 : y1;
    tmbbox[BOXBOTTOM] = y1 < y2 ? y1 : y2;
    ++validcount;

    const int xl = Sub32(tmbbox[BOXLEFT], bmaporgx) >> MAPBLOCKSHIFT;
    const int xh = Sub32(tmbbox[BOXRIGHT], bmaporgx) >> MAPBLOCKSHIFT;
    const int yl = Sub32(tmbbox[BOXBOTTOM], bmaporgy) >> MAPBLOCKSHIFT;
    const int yh = Sub32(tmbbox[BOXTOP], bmaporgy) >> MAPBLOCKSHIFT;

    for (int bx = xl; bx <= xh; ++bx)
    {
        for (int by = yl; by <= yh; ++by)
        {
            if (!P_BlockLinesWalk(bx, by, false, SidesLineStep))
            {
                return true;
            }
        }
    }
    return false;
}

bool Check_Sides(mobj_t *actor, fixed_t x, fixed_t y)
{
    return P_CheckSidesBetween(actor->x, actor->y, x, y);
}

int CorrectPuffPosition(fixed_t z, fixed_t floorheight, fixed_t ceilingheight, fixed_t *x, fixed_t *y,
                        fixed_t *newz, fixed_t *frac)
{
    const bool above = z > ceilingheight;
    const bool below = z < floorheight;
    if (above == below)
    {
        return 0;
    }
    const fixed_t plane = below ? floorheight : ceilingheight;
    const fixed_t f = FixedDiv(Sub32(plane, shootz), FixedMul(aimslope, attackrange));
    *x = Add32(trace.x, FixedMul(f, trace.dx));
    *y = Add32(trace.y, FixedMul(trace.dy, f));
    *newz = plane;
    *frac = f;
    return above ? 1 : -1;
}

mobj_t *RoughBlockCheck(mobj_t *mo, int index, angle_t fov)
{
    if (!blocklinks || index < 0 || (size_t)index >= blocklinks_size / sizeof(*blocklinks))
    {
        return nullptr;
    }
    mobj_t *shooter = mo->target;
    for (mobj_t *link = blocklinks[index]; link; link = link->block_next)
    {
        P_TicCost(P_COST_TOUCH);
        if (!(link->flags & MF_SHOOTABLE) || link == shooter)
        {
            continue;
        }
        if (shooter &&
            !(((link->flags ^ shooter->flags) & MF_FRIEND) || link == shooter->target ||
              (deathmatch && link->player && shooter->player)))
        {
            continue;
        }
        if (fov)
        {
            const angle_t angle = R_PointToAngle2(mo->x, mo->y, link->x, link->y);
            const angle_t lo = mo->angle - (fov >> 1);
            const angle_t hi = mo->angle + (fov >> 1);
            const bool inside = lo <= hi ? (angle >= lo && angle <= hi) : (angle >= lo || angle <= hi);
            if (!inside)
            {
                continue;
            }
        }
        if (!P_CheckSight(mo, link))
        {
            continue;
        }
        return link;
    }
    return nullptr;
}
