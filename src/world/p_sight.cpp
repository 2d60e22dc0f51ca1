// Line of sight.  Monsters, pushers and blast damage ask whether one thing
// sees another through the pointer P_CheckSight, which holds one of two
// tests that may answer differently for the same pair and so are chosen
// once per level (and in the options).  The default test walks the BSP tree
// from the looker's side of each partition towards the target and narrows a
// vertical window through the openings of the two-sided lines it crosses,
// reading each subsector's lines from the per-subsector line table.  The
// older test walks the blockmap cells along the sight line, gathers the
// crossed two-sided lines in the shared crossing array and narrows the same
// kind of window in order of distance.  Both start by the REJECT table.
// The line table itself is built here too, once per level by the set-up.
// Each test draws from the play tic's budget what it crossed, so that
// every caller pays by the length of the line of sight it asked for.
#include "world/p_sight.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "actors/p_mobj.h"
#include "actors/p_ticcost.h"
#include "core/i_system.h"
#include "core/m_fixed.h"
#include "core/m_misc.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "world/p_blockmap.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "world/p_trace.h"
#include "world/p_maputl.h"
#include "world/p_map.h"

// The line table belongs to the level set-up, which fills it before any
// test runs.  It is referred to weakly so that a program holding the sight
// tests without the level set-up (a test that stands in for the set-up)
// still links.
#pragma weak sslines
#pragma weak sslines_indexes

bool (*P_CheckSight)(struct mobj_s *t1, struct mobj_s *t2) = P_CheckSight_TVQ;
fixed_t sightzstart, topslope, bottomslope;

namespace
{

// Whether REJECT says that nothing in s1 sees anything in s2.
bool Rejected(const sector_t *s1, const sector_t *s2)
{
    if (!rejectmatrix)
    {
        return false;
    }
    const int64_t pnum = (int64_t)(s1 - sectors) * numsectors + (s2 - sectors);
    return (rejectmatrix[pnum >> 3] >> (pnum & 7)) & 1;
}

// The sector behind a two-sided line without a back side, as the classic
// executable found it in its memory.
sector_t *MissedBackSector(void)
{
    static bool filled;
    if (!filled)
    {
        filled = true;
        int32_t floor = 0, ceiling = 0;
        I_GetMemoryValue(0, &floor, 4);
        I_GetMemoryValue(4, &ceiling, 4);
        null_sector.floorheight = floor;
        null_sector.ceilingheight = ceiling;
    }
    return &null_sector;
}

// Depth of the node walk; a tree deeper than its node count loops.
int bsp_depth;

} // namespace

void P_UpdateCheckSight(void)
{
    if (critical || strictmode)
    {
        P_CheckSight = P_CheckSight_TVQ;
    }
    else
    {
        P_CheckSight = checksight12 ? P_CheckSight_12 : P_CheckSight_TVQ;
    }
}

int DivlineSide(fixed_t x, fixed_t y, const divline_t *node)
{
    if (node->dx == 0)
    {
        if (x == node->x)
        {
            return 2;
        }
        if (x < node->x)
        {
            return node->dy > 0;
        }
        return node->dy < 0;
    }
    if (node->dy == 0)
    {
        // The older levels compare x here.
        if ((demo_version <= 220 ? x : y) == node->y)
        {
            return 2;
        }
        if (y > node->y)
        {
            return node->dx > 0;
        }
        return node->dx < 0;
    }
    const int32_t right = Mul32(node->dx >> FRACBITS, Sub32(y, node->y) >> FRACBITS);
    const int32_t left = Mul32(node->dy >> FRACBITS, Sub32(x, node->x) >> FRACBITS);
    if (right < left)
    {
        return 0;
    }
    return right == left ? 2 : 1;
}

int P_CrossSubsector(int num, sightwalk_t *los)
{
    if (num >= numsubsectors)
    {
        I_Error("ss %i with numss = %i", num, numsubsectors);
    }

    for (int i = sslines_indexes[num]; i < sslines_indexes[num + 1]; ++i)
    {
        los->cost += P_COST_SEG;
        const ssline_t *e = &sslines[i];
        line_t *line = e->linedef;

        if (demo_version >= 200 &&
            (e->bbox[BOXLEFT] > los->bbox[BOXRIGHT] || e->bbox[BOXRIGHT] < los->bbox[BOXLEFT] ||
             e->bbox[BOXBOTTOM] > los->bbox[BOXTOP] || e->bbox[BOXTOP] < los->bbox[BOXBOTTOM]))
        {
            line->validcount = validcount;
            continue;
        }
        if (DivlineSide(e->v1x, e->v1y, &los->sighttrace) == DivlineSide(e->v2x, e->v2y, &los->sighttrace))
        {
            line->validcount = validcount;
            continue;
        }
        const divline_t d = {e->v1x, e->v1y, Sub32(e->v2x, e->v1x), Sub32(e->v2y, e->v1y)};
        if (DivlineSide(los->sighttrace.x, los->sighttrace.y, &d) == DivlineSide(los->targetx, los->targety, &d))
        {
            line->validcount = validcount;
            continue;
        }
        if (line->validcount == validcount)
        {
            continue;
        }
        line->validcount = validcount;

        if (!(line->flags & ML_TWOSIDED))
        {
            return 0;
        }

        const sector_t *front = e->seg->frontsector;
        const sector_t *back = e->seg->backsector;
        if (!back)
        {
            // Only the classic emulation knows a sector here; without it the
            // opening is unknown and the line blocks.
            if (demo_version < 200 && overflow[emu_missedbackside].enabled)
            {
                overflow[emu_missedbackside].triggered = 1;
                back = MissedBackSector();
            }
            else
            {
                return 0;
            }
        }
        if (!front)
        {
            return 0;
        }

        if (front->floorheight == back->floorheight && front->ceilingheight == back->ceilingheight)
        {
            continue;
        }

        const fixed_t opentop =
            front->ceilingheight < back->ceilingheight ? front->ceilingheight : back->ceilingheight;
        const fixed_t openbottom =
            front->floorheight > back->floorheight ? front->floorheight : back->floorheight;
        if (opentop <= openbottom)
        {
            return 0;
        }

        fixed_t frac = 0;
        const fixed_t den = Sub32(FixedMul(d.dy >> 8, los->sighttrace.dx), FixedMul(d.dx >> 8, los->sighttrace.dy));
        if (den)
        {
            const fixed_t n = Add32(FixedMul(Sub32(d.x, los->sighttrace.x) >> 8, d.dy),
                                    FixedMul(Sub32(los->sighttrace.y, d.y) >> 8, d.dx));
            frac = FixedDiv(n, den);
        }

        if (front->floorheight != back->floorheight)
        {
            const fixed_t slope = FixedDiv(Sub32(openbottom, los->sightzstart), frac);
            if (slope > los->bottomslope)
            {
                los->bottomslope = slope;
            }
        }
        if (front->ceilingheight != back->ceilingheight)
        {
            const fixed_t slope = FixedDiv(Sub32(opentop, los->sightzstart), frac);
            if (slope < los->topslope)
            {
                los->topslope = slope;
            }
        }
        if (los->topslope <= los->bottomslope)
        {
            return 0;
        }
    }
    return 1;
}

int P_CrossBSPNode(int bspnum, sightwalk_t *los)
{
    while (bspnum >= 0)
    {
        if (bspnum >= numnodes)
        {
            return 0;   // a damaged tree leads nowhere
        }
        const node_t *bsp = &nodes[bspnum];
        los->cost += P_COST_NODE;
        // The node's partition is laid out as a divline_t.
        const divline_t part = {bsp->x, bsp->y, bsp->dx, bsp->dy};
        const int side = DivlineSide(los->sighttrace.x, los->sighttrace.y, &part) & 1;
        const int other = DivlineSide(los->targetx, los->targety, &part);
        if (side != other)
        {
            if (bsp_depth > numnodes)
            {
                return 0;   // a child that leads back up the tree
            }
            ++bsp_depth;
            const int result = P_CrossBSPNode(bsp->children[side], los);
            --bsp_depth;
            if (!result)
            {
                return 0;
            }
            bspnum = bsp->children[side ^ 1];
        }
        else
        {
            bspnum = bsp->children[side];
        }
    }
    return P_CrossSubsector(bspnum == -1 ? 0 : (int)((uint32_t)bspnum & 0x7FFFFFFFu), los);
}

bool P_CheckSight_TVQ(mobj_t *t1, mobj_t *t2)
{
    if (!t1->subsector || !t2->subsector)
    {
        return false;   // a thing in no sector sees and is seen by nothing
    }
    const sector_t *s1 = t1->subsector->sector;
    const sector_t *s2 = t2->subsector->sector;
    if (Rejected(s1, s2))
    {
        return false;
    }

    // Deep water: the fake floor and ceiling of a height-transfer sector.
    if (s1->heightsec != -1)
    {
        const sector_t *h = &sectors[s1->heightsec];
        if ((Add32(t1->z, t1->height) <= h->floorheight && t2->z >= h->floorheight) ||
            (t1->z >= h->ceilingheight && Add32(t2->z, t1->height) <= h->ceilingheight))
        {
            return false;
        }
    }
    if (s2->heightsec != -1)
    {
        const sector_t *h = &sectors[s2->heightsec];
        if ((Add32(t2->z, t2->height) <= h->floorheight && t1->z >= h->floorheight) ||
            (t2->z >= h->ceilingheight && Add32(t1->z, t2->height) <= h->ceilingheight))
        {
            return false;
        }
    }

    if (t1->subsector == t2->subsector && demo_version > 202)
    {
        return true;
    }

    ++validcount;
    sightwalk_t los;
    los.sightzstart = Sub32(Add32(t1->z, t1->height), t1->height >> 2);
    los.targetx = t2->x;
    los.targety = t2->y;
    los.sighttrace.x = t1->x;
    los.sighttrace.y = t1->y;
    los.sighttrace.dx = Sub32(t2->x, t1->x);
    los.sighttrace.dy = Sub32(t2->y, t1->y);
    los.topslope = Sub32(Add32(t2->z, t2->height), los.sightzstart);
    los.bottomslope = Sub32(t2->z, los.sightzstart);
    los.bbox[BOXTOP] = t1->y > t2->y ? t1->y : t2->y;
    los.bbox[BOXBOTTOM] = t1->y > t2->y ? t2->y : t1->y;
    los.bbox[BOXLEFT] = t1->x > t2->x ? t2->x : t1->x;
    los.bbox[BOXRIGHT] = t1->x > t2->x ? t1->x : t2->x;
    los.cost = 0;

    bsp_depth = 0;
    const bool seen = P_CrossBSPNode(numnodes - 1, &los) != 0;
    P_TicCost(los.cost);
    return seen;
}

// One line of the older sight test's walk: a one-sided line across the
// sight line blocks it, a two-sided one becomes an intercept.
static bool SightLineStep(line_t *ld)
{
    if (P_PointOnDivlineSide(ld->v1->x, ld->v1->y, &trace) == P_PointOnDivlineSide(ld->v2->x, ld->v2->y, &trace))
    {
        return true;
    }
    const divline_t dl = {ld->v1->x, ld->v1->y, ld->dx, ld->dy};
    if (P_PointOnDivlineSide(trace.x, trace.y, &dl) ==
        P_PointOnDivlineSide(Add32(trace.x, trace.dx), Add32(trace.y, trace.dy), &dl))
    {
        return true;
    }
    if (!ld->backsector)
    {
        return false;
    }
    check_intercept();
    intercept_p->frac = 0;
    intercept_p->isaline = 1;
    intercept_p->crossed.line = ld;
    ++intercept_p;
    return true;
}

bool P_SightBlockLinesIterator(int col, int row)
{
    // The older test reads the leading entry of every list.
    return P_BlockLinesWalk(col, row, true, SightLineStep);
}

bool P_CheckSight_12(mobj_t *t1, mobj_t *t2)
{
    if (!t1->subsector || !t2->subsector)
    {
        return false;
    }
    if (Rejected(t1->subsector->sector, t2->subsector->sector))
    {
        return false;
    }

    sightzstart = Sub32(Add32(t1->z, t1->height), t1->height >> 2);
    topslope = Sub32(Add32(t2->z, t2->height), sightzstart);
    bottomslope = Sub32(t2->z, sightzstart);

    ++validcount;
    intercept_p = intercepts;

    fixed_t x1 = t1->x, y1 = t1->y;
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
    trace.dx = Sub32(t2->x, x1);
    trace.dy = Sub32(t2->y, y1);

    const fixed_t x1r = Sub32(x1, bmaporgx), y1r = Sub32(y1, bmaporgy);
    const fixed_t x2r = Sub32(t2->x, bmaporgx), y2r = Sub32(t2->y, bmaporgy);
    if (x1r < 0 || y1r < 0)
    {
        return false;
    }
    int mapx = x1r >> MAPBLOCKSHIFT, mapy = y1r >> MAPBLOCKSHIFT;
    const int xt2 = x2r >> MAPBLOCKSHIFT, yt2 = y2r >> MAPBLOCKSHIFT;
    if (mapx >= bmapwidth || mapy >= bmapheight || xt2 < 0 || yt2 < 0 || xt2 >= bmapwidth || yt2 >= bmapheight)
    {
        return false;
    }

    const fixed_t adx = x2r >= x1r ? Sub32(x2r, x1r) : Sub32(x1r, x2r);
    const fixed_t ady = y2r >= y1r ? Sub32(y2r, y1r) : Sub32(y1r, y2r);
    int mapxstep, mapystep;
    fixed_t partial, xstep, ystep;
    if (xt2 > mapx)
    {
        mapxstep = 1;
        partial = FRACUNIT - ((x1r >> 7) & (FRACUNIT - 1));
        ystep = FixedDiv(Sub32(y2r, y1r), adx);
    }
    else if (xt2 < mapx)
    {
        mapxstep = -1;
        partial = (x1r >> 7) & (FRACUNIT - 1);
        ystep = FixedDiv(Sub32(y2r, y1r), adx);
    }
    else
    {
        mapxstep = 0;
        partial = FRACUNIT;
        ystep = 256 * FRACUNIT;
    }
    fixed_t yintercept = Add32(y1r >> 7, FixedMul(partial, ystep));

    if (yt2 > mapy)
    {
        mapystep = 1;
        partial = FRACUNIT - ((y1r >> 7) & (FRACUNIT - 1));
        xstep = FixedDiv(Sub32(x2r, x1r), ady);
    }
    else if (yt2 < mapy)
    {
        mapystep = -1;
        partial = (y1r >> 7) & (FRACUNIT - 1);
        xstep = FixedDiv(Sub32(x2r, x1r), ady);
    }
    else
    {
        mapystep = 0;
        partial = FRACUNIT;
        xstep = 256 * FRACUNIT;
    }
    fixed_t xintercept = Add32(x1r >> 7, FixedMul(partial, xstep));

    for (int count = 0; count < 64; ++count)
    {
        if (!P_SightBlockLinesIterator(mapx, mapy))
        {
            return false;
        }
        if (mapx == xt2 && mapy == yt2)
        {
            break;
        }
        const bool on_x = (xintercept >> FRACBITS) == mapx;
        const bool on_y = (yintercept >> FRACBITS) == mapy;
        if (on_x && on_y)
        {
            // Through a cell corner: both cells beside it count.
            if (!P_SightBlockLinesIterator(mapx + mapxstep, mapy) ||
                !P_SightBlockLinesIterator(mapx, mapy + mapystep))
            {
                return false;
            }
            mapx += mapxstep;
            mapy += mapystep;
            xintercept = Add32(xintercept, xstep);
            yintercept = Add32(yintercept, ystep);
        }
        else if (on_x)
        {
            mapy += mapystep;
            xintercept = Add32(xintercept, xstep);
        }
        else if (on_y)
        {
            mapx += mapxstep;
            yintercept = Add32(yintercept, ystep);
        }
        else
        {
            break;
        }
    }

    for (intercept_t *in = intercepts; in < intercept_p; ++in)
    {
        const line_t *ld = in->crossed.line;
        const divline_t dl = {ld->v1->x, ld->v1->y, ld->dx, ld->dy};
        in->frac = P_InterceptVector(&dl);
    }

    for (ptrdiff_t step = 0, count = intercept_p - intercepts; step < count; ++step)
    {
        P_TicCost(count * P_COST_CROSSING);
        intercept_t *next = nullptr;
        fixed_t dist = INT_MAX;
        for (intercept_t *in = intercepts; in < intercept_p; ++in)
        {
            if (in->frac < dist)
            {
                dist = in->frac;
                next = in;
            }
        }
        if (!next)
        {
            return true;
        }

        const line_t *ld = next->crossed.line;
        if (ld->sidenum[1] == -1)
        {
            openrange = 0;
        }
        else
        {
            const sector_t *front = ld->frontsector, *back = ld->backsector;
            opentop = front->ceilingheight < back->ceilingheight ? front->ceilingheight : back->ceilingheight;
            openbottom = front->floorheight > back->floorheight ? front->floorheight : back->floorheight;
            lowfloor = front->floorheight < back->floorheight ? front->floorheight : back->floorheight;
            openrange = Sub32(opentop, openbottom);
        }
        if (openbottom >= opentop)
        {
            return false;
        }
        const sector_t *front = ld->frontsector, *back = ld->backsector;
        if (front->floorheight != back->floorheight)
        {
            const fixed_t slope = FixedDiv(Sub32(openbottom, sightzstart), next->frac);
            if (slope > bottomslope)
            {
                bottomslope = slope;
            }
        }
        if (front->ceilingheight != back->ceilingheight)
        {
            const fixed_t slope = FixedDiv(Sub32(opentop, sightzstart), next->frac);
            if (slope < topslope)
            {
                topslope = slope;
            }
        }
        if (topslope <= bottomslope)
        {
            return false;
        }
        next->frac = INT_MAX;
    }
    return true;
}

void P_BuildSightLines(void)
{
    // A line is marked with the number (plus one) of the subsector that
    // last counted it; the marks start clear and are cleared again after.
    for (int i = 0; i < numlines; ++i)
    {
        lines[i].validcount = 0;
    }
    free(sslines_indexes);
    free(sslines);
    sslines_indexes = (int *)calloc((size_t)numsubsectors + 1, sizeof(int));
    int total = 0;
    for (int i = 0; i < numsubsectors; ++i)
    {
        sslines_indexes[i] = total;
        const subsector_t *ss = &subsectors[i];
        for (int j = 0; j < ss->numlines; ++j)
        {
            line_t *ld = segs[ss->firstline + j].linedef;
            if (ld && ld->validcount != i + 1)
            {
                ld->validcount = i + 1;
                ++total;
            }
        }
    }
    sslines_indexes[numsubsectors] = total;
    for (int i = 0; i < numlines; ++i)
    {
        lines[i].validcount = 0;
    }

    sslines = (ssline_t *)calloc(total ? (size_t)total : 1, sizeof(ssline_t));
    int n = 0;
    for (int i = 0; i < numsubsectors; ++i)
    {
        const subsector_t *ss = &subsectors[i];
        for (int j = 0; j < ss->numlines; ++j)
        {
            seg_t *seg = &segs[ss->firstline + j];
            line_t *ld = seg->linedef;
            if (!ld || ld->validcount == i + 1)
            {
                continue;
            }
            ld->validcount = i + 1;
            ssline_t *sl = &sslines[n++];
            sl->seg = seg;
            sl->linedef = ld;
            sl->v1x = ld->v1->x;
            sl->v1y = ld->v1->y;
            sl->v2x = ld->v2->x;
            sl->v2y = ld->v2->y;
            memcpy(sl->bbox, ld->bbox, sizeof(sl->bbox));
        }
    }
    for (int i = 0; i < numlines; ++i)
    {
        lines[i].validcount = 0;
    }
}
