// Geometry helpers: partition sides, angles of directions, point location in
// the BSP, wall scales and the light of a sector as things see it.  All
// wrapping arithmetic is done in unsigned or 64-bit types so that the results
// are the classic ones without undefined behaviour.
#include "render/r_geom.h"

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/m_fixed.h"
#include "state/d_state.h"
#include "render/r_main.h"
#include "core/r_tables.h"

int (*R_PointOnSide)(fixed_t x, fixed_t y, const node_t *node) = R_PointOnSide_Classic;

angle_t rw_normalangle;
fixed_t rw_distance;
fixed_t max_rwscale = 64 * FRACUNIT;

namespace
{

// Steps 1 to 3 of both side tests; returns -1 when the products must decide.
[[gnu::always_inline]] inline int PointOnSideQuick(fixed_t x, fixed_t y, const node_t *node, int32_t *px, int32_t *py)
{
    if (node->dx == 0)
        return x <= node->x ? node->dy > 0 : node->dy < 0;
    if (node->dy == 0)
        return y <= node->y ? node->dx < 0 : node->dx > 0;
    *px = Sub32(x, node->x);
    *py = Sub32(y, node->y);
    if ((node->dy ^ node->dx ^ *px ^ *py) < 0)
        return (node->dy ^ *px) < 0;
    return -1;
}

// Direction of (dx, dy) by octant; magnitudes are taken in wrapping 32-bit
// arithmetic and compared signed, as the classic code does.
template <int (*Slope)(uint32_t, uint32_t)>
angle_t AngleOfDelta(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return 0;
    if (dx >= 0)
    {
        if (dy >= 0)
        {
            if (dx > dy)
                return tantoangle[Slope(dy, dx)];
            return ANG90 - 1 - tantoangle[Slope(dx, dy)];
        }
        dy = Neg32(dy);
        if (dx > dy)
            return 0u - tantoangle[Slope(dy, dx)];
        return ANG270 + tantoangle[Slope(dx, dy)];
    }
    dx = Neg32(dx);
    if (dy >= 0)
    {
        if (dx > dy)
            return ANG180 - 1 - tantoangle[Slope(dy, dx)];
        return ANG90 + tantoangle[Slope(dx, dy)];
    }
    dy = Neg32(dy);
    if (dx > dy)
        return ANG180 + tantoangle[Slope(dy, dx)];
    return ANG270 - 1 - tantoangle[Slope(dx, dy)];
}

int SlopeDiv32(uint32_t num, uint32_t den)
{
    return SlopeDiv(num, den);
}

// The numerator is shifted in 64 bits, so large ones do not wrap.
int SlopeDiv64(uint32_t num, uint32_t den)
{
    if (den < 512)
        return SLOPERANGE;
    const uint64_t ans = ((uint64_t)num << 3) / (den >> 8);
    return ans <= SLOPERANGE ? (int)ans : SLOPERANGE;
}

} // namespace

namespace
{

// The two side tests, inlined into the node walk below.
[[gnu::always_inline]] inline int ClassicSide(fixed_t x, fixed_t y, const node_t *node)
{
    int32_t px = 0, py = 0;
    const int quick = PointOnSideQuick(x, y, node, &px, &py);
    if (quick >= 0)
        return quick;
    const int32_t left = (int32_t)(uint32_t)(uint64_t)(((int64_t)(node->dy >> FRACBITS) * px) >> FRACBITS);
    const int32_t right = (int32_t)(uint32_t)(uint64_t)(((int64_t)(node->dx >> FRACBITS) * py) >> FRACBITS);
    return left <= right;
}

[[gnu::always_inline]] inline int PreciseSide(fixed_t x, fixed_t y, const node_t *node)
{
    int32_t px = 0, py = 0;
    const int quick = PointOnSideQuick(x, y, node, &px, &py);
    if (quick >= 0)
        return quick;
    return (int64_t)node->dy * px <= (int64_t)py * node->dx;
}

} // namespace

int R_PointOnSide_Classic(fixed_t x, fixed_t y, const node_t *node)
{
    return ClassicSide(x, y, node);
}

int R_PointOnSide_Precise(fixed_t x, fixed_t y, const node_t *node)
{
    return PreciseSide(x, y, node);
}

angle_t R_PointToAngle(fixed_t x, fixed_t y)
{
    return AngleOfDelta<SlopeDiv32>(Sub32(x, viewx), Sub32(y, viewy));
}

angle_t R_PointToAngle2(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2)
{
    return AngleOfDelta<SlopeDiv32>(Sub32(x2, x1), Sub32(y2, y1));
}

angle_t R_PointToAngleFendal(fixed_t x, fixed_t y)
{
    int64_t dx = (int64_t)x - viewx;
    int64_t dy = (int64_t)y - viewy;
    if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX)
    {
        // Halfway toward the viewer: the direction stays, the values fit.
        dx /= 2;
        dy /= 2;
    }
    return AngleOfDelta<SlopeDiv64>((int32_t)dx, (int32_t)dy);
}

namespace
{

// The walk from the root with the side test Side called directly (the hot
// path of every move and of the view).  A walk longer than the tree has
// nodes is a cycle in damaged data: it ends in subsector 0 instead of
// looping.
template <int (*Side)(fixed_t, fixed_t, const node_t *)>
subsector_t *WalkNodes(fixed_t x, fixed_t y)
{
    const node_t *const all = nodes;
    const uint32_t count = (uint32_t)numnodes;
    uint32_t nodenum = count - 1;
    for (uint32_t steps = 0; steps < count; steps++)
    {
        const node_t *node = &all[nodenum];
        const uint32_t child = (uint32_t)node->children[Side(x, y, node)];
        if (child & 0x80000000u)
        {
            const uint32_t ss = child & 0x7FFFFFFFu;
            return ss < (uint32_t)numsubsectors ? &subsectors[ss] : subsectors;
        }
        // A child of 0xFFFF in the classic format, and any child that is not
        // a node, means subsector 0.
        if (child >= count)
            return subsectors;
        nodenum = child;
    }
    return subsectors;
}

// Any other side test set in R_PointOnSide.
int SideByPointer(fixed_t x, fixed_t y, const node_t *node)
{
    return R_PointOnSide(x, y, node);
}

} // namespace

subsector_t *R_PointInSubsector(fixed_t x, fixed_t y)
{
    if (numnodes <= 0 || nodes == nullptr)
        return subsectors;
    if (R_PointOnSide == R_PointOnSide_Classic)
        return WalkNodes<ClassicSide>(x, y);
    if (R_PointOnSide == R_PointOnSide_Precise)
        return WalkNodes<PreciseSide>(x, y);
    return WalkNodes<SideByPointer>(x, y);
}

fixed_t R_ScaleFromGlobalAngle(angle_t visangle)
{
    const angle_t anglea = ANG90 + (visangle - viewangle);
    const angle_t angleb = ANG90 + (visangle - rw_normalangle);
    const fixed_t num = FixedMul(projection, finesine[angleb >> ANGLETOFINESHIFT]);
    const fixed_t den = FixedMul(rw_distance, finesine[anglea >> ANGLETOFINESHIFT]);
    if (den > (num >> FRACBITS))
    {
        const fixed_t scale = FixedDiv(num, den);
        if (scale > max_rwscale)
            return max_rwscale;
        if (scale < 256)
            return 256;
        return scale;
    }
    return max_rwscale;
}

namespace
{

const sector_t *LightSector(int index, const sector_t *own)
{
    return (index >= 0 && index < numsectors) ? &sectors[index] : own;
}

int FloorLight(const sector_t *s)
{
    if (s->flags & SECF_LIGHTFLOORABSOLUTE)
        return s->lightfloor;
    return LightSector(s->floorlightsec, s)->lightlevel + s->lightfloor;
}

int CeilingLight(const sector_t *s)
{
    if (s->flags & SECF_LIGHTCEILINGABSOLUTE)
        return s->lightceiling;
    return LightSector(s->ceilinglightsec, s)->lightlevel + s->lightceiling;
}

const sector_t *ViewerSector(void)
{
    if (viewplayer == nullptr || viewplayer->mo == nullptr || viewplayer->mo->subsector == nullptr)
        return nullptr;
    return viewplayer->mo->subsector->sector;
}

} // namespace

void R_GetLightLevelAndTintInSector(const sector_t *sector, int flags, int *light, int *tint)
{
    if (tint != nullptr)
        *tint = LightSector(sector->floorlightsec, sector)->tint;

    if (demo_version <= 202 && !(flags & LIGHT_FORCE_AVERAGE))
    {
        *light = sector->lightlevel;
        return;
    }

    const sector_t *lit = sector;
    if (sector->heightsec >= 0 && sector->heightsec < numsectors)
    {
        const sector_t *control = &sectors[sector->heightsec];
        const sector_t *view = ViewerSector();
        if (view != nullptr && view->heightsec >= 0 && view->heightsec < numsectors)
        {
            const sector_t *viewcontrol = &sectors[view->heightsec];
            if (viewz <= viewcontrol->floorheight
                || (viewz >= viewcontrol->ceilingheight && control->ceilingheight < sector->ceilingheight))
                lit = control;
        }
    }
    *light = (FloorLight(lit) + CeilingLight(lit)) / 2;
}
