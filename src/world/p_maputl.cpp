// Map geometry and thing linking.  The side tests and the approximate
// distance are the small primitives every collision and sight check is
// built from; the set/unset pair keeps each thing on its sector's list, on
// its blockmap cell's list and on the lists of every sector its box
// touches.  All of it runs for every move of every thing, so the touching
// lists recycle their nodes instead of freeing them, and a line stamp keeps
// a line from being examined twice in one rebuild.  The walk over a
// sector's touching things lives here too: handling one thing may link and
// unlink nodes under the walk, and the walk learns of each change from the
// link and unlink steps, so it never has to look at a node twice.
#include "world/p_maputl.h"
#include "actors/p_ticcost.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "actors/p_mobj.h"
#include "core/m_fixed.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "world/p_blockmap.h"
#include "world/p_setup.h"
#include "world/p_trace.h"
#include "world/p_blockwalk.h"
#include "world/p_subgrid.h"

msecnode_t *sector_list;
msecnode_t *headsecnode;
arena_t *msecnodes_arena;
mobj_t *tmthing;
uint32_t tmflags;
fixed_t tmx, tmy;
fixed_t tmbbox[4];
int validcount;
telept_t *sectors_telept;

int (*P_PointOnLineSide)(fixed_t x, fixed_t y, const line_t *line) = P_PointOnLineSide_Classic;
int (*P_PointOnDivlineSide)(fixed_t x, fixed_t y, const divline_t *line) = P_PointOnDivlineSide_Classic;

namespace
{

// A product of two 32-bit values formed in 64 bits, shifted right by 16 and
// truncated to 32 bits.
inline int32_t MulShift16(int32_t a, int32_t b)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

inline int BlockCoord(fixed_t v, fixed_t origin)
{
    return Sub32(v, origin) >> MAPBLOCKSHIFT;
}

// The sides of a vertical or horizontal line (steps 1 and 2 of the point
// tests); -1 when the line is neither.
inline int AxisSide(fixed_t x, fixed_t y, fixed_t lx, fixed_t ly, fixed_t ldx, fixed_t ldy)
{
    if (ldx == 0)
    {
        if (x <= lx)
        {
            return ldy > 0;
        }
        return ldy < 0;
    }
    if (ldy == 0)
    {
        if (y <= ly)
        {
            return ldx < 0;
        }
        return ldx > 0;
    }
    return -1;
}

telept_t *TeleptCache()
{
    if (!sectors_telept && numsectors > 0)
    {
        size_t size = sizeof(telept_t) * static_cast<size_t>(numsectors);
        Z_Malloc(size, TAG_LEVEL, reinterpret_cast<void **>(&sectors_telept));
        memset(sectors_telept, 0, size);
    }
    return sectors_telept;
}

void ClearTeleptEntry(const mobj_t *thing)
{
    if (!thing->subsector || !thing->subsector->sector || !sectors)
    {
        return;
    }
    telept_t *cache = TeleptCache();
    ptrdiff_t index = thing->subsector->sector - sectors;
    if (cache && index >= 0 && index < numsectors)
    {
        cache[index].valid = 0;
    }
}

// One walk over a sector's touching things under way (walks nest: handling
// a thing may start a walk of this or another sector).  The walk hands out
// the first node of the list not yet handled, as a walk that starts again
// from the head after every thing would find it.  Nodes are only ever
// linked at the head, and the walk takes the list from the head on, so at
// any moment the list is: the nodes linked since the walk began (newest
// first, handled or not), then the nodes it began with that it has handled,
// then those it has not (from `cursor` on).  The first unhandled node is
// therefore the newest of the linked ones still waiting, if any, else the
// cursor's: the waiting ones form a stack.
struct TouchingWalk
{
    sector_t *sector = nullptr;
    // The first node of the list the walk began with that it has not handled.
    msecnode_t *cursor = nullptr;
    // Nodes linked at the head during the walk and not yet handled, newest
    // last; an unlinked one leaves a null in its slot.
    std::vector<msecnode_t *> waiting;
    std::unordered_map<const msecnode_t *, size_t> waiting_slot;
};

// The walks under way, innermost last; a deque, so that a walk's record
// stays in place while walks nested in it start.  Records are kept for
// reuse, with their storage.
std::deque<TouchingWalk> touching_walks;
size_t touching_walk_depth;

void ForgetWaiting(TouchingWalk *w)
{
    for (const msecnode_t *node : w->waiting)
    {
        if (node)
        {
            w->waiting_slot.erase(node);
        }
    }
    w->waiting.clear();
}

// A node just linked at the head of its sector's list: the innermost walk
// of that sector hands it out before anything it already had.
void NoteNodeLinked(msecnode_t *node)
{
    for (size_t i = touching_walk_depth; i-- > 0;)
    {
        TouchingWalk &w = touching_walks[i];
        if (w.sector == node->m_sector)
        {
            w.waiting_slot.emplace(node, w.waiting.size());
            w.waiting.push_back(node);
            return;
        }
    }
}

// A node about to be unlinked (its links still whole): no walk hands it
// out, and a walk standing on it moves on to the node after it.
void NoteNodeUnlinked(const msecnode_t *node)
{
    for (size_t i = 0; i < touching_walk_depth; ++i)
    {
        TouchingWalk &w = touching_walks[i];
        if (w.sector != node->m_sector)
        {
            continue;
        }
        if (w.cursor == node)
        {
            w.cursor = node->m_snext;
        }
        else if (auto it = w.waiting_slot.find(node); it != w.waiting_slot.end())
        {
            w.waiting[it->second] = nullptr;
            w.waiting_slot.erase(it);
        }
    }
}

// The next node the walk hands out, or null when every node is handled.
msecnode_t *NextTouchingNode(TouchingWalk *w)
{
    while (!w->waiting.empty())
    {
        msecnode_t *node = w->waiting.back();
        w->waiting.pop_back();
        if (node)
        {
            w->waiting_slot.erase(node);
            return node;
        }
    }
    msecnode_t *node = w->cursor;
    if (node)
    {
        w->cursor = node->m_snext;
    }
    return node;
}

// The sector nodes the position being set has passed and made: a thing
// wide enough to touch hundreds of sectors costs as many nodes, and each
// looks through the list made so far.  Drawn when the position is set.
int64_t secnodes_passed;

// Takes the sector's node onto sector_list, or marks the existing one.
void AddSecnode(sector_t *sec, mobj_t *thing)
{
    for (msecnode_t *node = sector_list; node; node = node->m_tnext)
    {
        ++secnodes_passed;
        if (node->m_sector == sec)
        {
            node->m_thing = thing;
            return;
        }
    }
    ++secnodes_passed;

    msecnode_t *node = headsecnode;
    if (node)
    {
        headsecnode = node->m_snext;
    }
    else
    {
        if (!msecnodes_arena)
        {
            msecnodes_arena = M_ArenaInit(P_SECNODE_ARENA_MIB << 20, P_SECNODE_ARENA_COMMIT_MIB << 20);
        }
        node = static_cast<msecnode_t *>(M_ArenaAlloc(msecnodes_arena, sizeof(msecnode_t), 8));
    }
    node->visited = 0;
    node->m_sector = sec;
    node->m_thing = thing;
    node->m_tprev = nullptr;
    node->m_tnext = sector_list;
    if (sector_list)
    {
        sector_list->m_tprev = node;
    }
    node->m_sprev = nullptr;
    node->m_snext = sec->touching_thinglist;
    if (sec->touching_thinglist)
    {
        sec->touching_thinglist->m_sprev = node;
    }
    sec->touching_thinglist = node;
    sector_list = node;
    if (touching_walk_depth)
    {
        NoteNodeLinked(node);
    }
}

// Unlinks a node from both lists and frees it; returns the next node of the
// thing's list.
msecnode_t *DelSecnode(msecnode_t *node)
{
    if (touching_walk_depth)
    {
        NoteNodeUnlinked(node);
    }
    msecnode_t *tp = node->m_tprev;
    msecnode_t *tn = node->m_tnext;
    if (tp)
    {
        tp->m_tnext = tn;
    }
    if (tn)
    {
        tn->m_tprev = tp;
    }

    msecnode_t *sp = node->m_sprev;
    msecnode_t *sn = node->m_snext;
    if (sp)
    {
        sp->m_snext = sn;
    }
    else
    {
        node->m_sector->touching_thinglist = sn;
    }
    if (sn)
    {
        sn->m_sprev = sp;
    }

    node->m_snext = headsecnode;
    headsecnode = node;
    return tn;
}

// A line crossing the box of tmthing adds the sectors on both its sides.
bool TouchedSectorsStep(line_t *ld)
{
    if (tmbbox[BOXRIGHT] <= ld->bbox[BOXLEFT] || tmbbox[BOXLEFT] >= ld->bbox[BOXRIGHT]
        || tmbbox[BOXTOP] <= ld->bbox[BOXBOTTOM] || tmbbox[BOXBOTTOM] >= ld->bbox[BOXTOP])
    {
        return true;
    }
    if (P_BoxOnLineSide(tmbbox, ld) != -1)
    {
        return true;
    }
    AddSecnode(ld->frontsector, tmthing);
    if (ld->backsector && ld->backsector != ld->frontsector)
    {
        AddSecnode(ld->backsector, tmthing);
    }
    return true;
}

// Adds nodes for the sectors on both sides of every line that crosses the
// box of tmthing (the lines of the cells under the box).
void CollectTouchedSectors()
{
    const int xl = BlockCoord(tmbbox[BOXLEFT], bmaporgx);
    const int xh = BlockCoord(tmbbox[BOXRIGHT], bmaporgx);
    const int yl = BlockCoord(tmbbox[BOXBOTTOM], bmaporgy);
    const int yh = BlockCoord(tmbbox[BOXTOP], bmaporgy);
    for (int bx = xl; bx <= xh; ++bx)
    {
        for (int by = yl; by <= yh; ++by)
        {
            P_WalkCellLines(bx, by, false, true, [](line_t *ld) { return TouchedSectorsStep(ld); });
        }
    }
}

void SetRadiusBox(fixed_t *box, fixed_t x, fixed_t y, fixed_t radius)
{
    box[BOXTOP] = Add32(y, radius);
    box[BOXBOTTOM] = Sub32(y, radius);
    box[BOXLEFT] = Sub32(x, radius);
    box[BOXRIGHT] = Add32(x, radius);
}

} // namespace

fixed_t P_AproxDistance(fixed_t dx, fixed_t dy)
{
    // Magnitudes in unsigned so that the most negative value stays defined.
    uint32_t ax = dx < 0 ? 0u - static_cast<uint32_t>(dx) : static_cast<uint32_t>(dx);
    uint32_t ay = dy < 0 ? 0u - static_cast<uint32_t>(dy) : static_cast<uint32_t>(dy);
    int32_t sx = static_cast<int32_t>(ax);
    int32_t sy = static_cast<int32_t>(ay);
    int32_t half = (sx < sy) ? (sx >> 1) : (sy >> 1);
    return static_cast<fixed_t>(ax + ay - static_cast<uint32_t>(half));
}

int P_PointOnLineSide_Classic(fixed_t x, fixed_t y, const line_t *line)
{
    fixed_t vx = line->v1->x;
    fixed_t vy = line->v1->y;
    int axis = AxisSide(x, y, vx, vy, line->dx, line->dy);
    if (axis >= 0)
    {
        return axis;
    }
    int32_t left = MulShift16(Sub32(x, vx), line->dy >> FRACBITS);
    int32_t right = MulShift16(line->dx >> FRACBITS, Sub32(y, vy));
    return right >= left;
}

int P_PointOnLineSide_Precise(fixed_t x, fixed_t y, const line_t *line)
{
    fixed_t vx = line->v1->x;
    fixed_t vy = line->v1->y;
    int axis = AxisSide(x, y, vx, vy, line->dx, line->dy);
    if (axis >= 0)
    {
        return axis;
    }
    int64_t ddx = static_cast<int64_t>(x) - vx;
    int64_t ddy = static_cast<int64_t>(y) - vy;
    return ddy * line->dx >= ddx * line->dy;
}

int P_PointOnDivlineSide_Classic(fixed_t x, fixed_t y, const divline_t *line)
{
    int axis = AxisSide(x, y, line->x, line->y, line->dx, line->dy);
    if (axis >= 0)
    {
        return axis;
    }
    int32_t dx = Sub32(x, line->x);
    int32_t dy = Sub32(y, line->y);
    if ((static_cast<uint32_t>(line->dy) ^ static_cast<uint32_t>(line->dx) ^ static_cast<uint32_t>(dx)
         ^ static_cast<uint32_t>(dy))
        & 0x80000000u)
    {
        return ((static_cast<uint32_t>(line->dy) ^ static_cast<uint32_t>(dx)) & 0x80000000u) != 0;
    }
    int32_t left = MulShift16(line->dy >> 8, dx >> 8);
    int32_t right = MulShift16(dy >> 8, line->dx >> 8);
    return right >= left;
}

int P_PointOnDivlineSide_Precise(fixed_t x, fixed_t y, const divline_t *line)
{
    int axis = AxisSide(x, y, line->x, line->y, line->dx, line->dy);
    if (axis >= 0)
    {
        return axis;
    }
    int32_t dx = Sub32(x, line->x);
    int32_t dy = Sub32(y, line->y);
    if ((static_cast<uint32_t>(line->dy) ^ static_cast<uint32_t>(line->dx) ^ static_cast<uint32_t>(dx)
         ^ static_cast<uint32_t>(dy))
        & 0x80000000u)
    {
        return ((static_cast<uint32_t>(line->dy) ^ static_cast<uint32_t>(dx)) & 0x80000000u) != 0;
    }
    return static_cast<int64_t>(dy) * line->dx >= static_cast<int64_t>(dx) * line->dy;
}

int P_BoxOnLineSide(const fixed_t *box, const line_t *line)
{
    int p1 = 0;
    int p2 = 0;
    switch (line->slopetype)
    {
    case ST_HORIZONTAL:
        p1 = box[BOXTOP] > line->v1->y;
        p2 = box[BOXBOTTOM] > line->v1->y;
        if (line->dx < 0)
        {
            p1 ^= 1;
            p2 ^= 1;
        }
        break;
    case ST_VERTICAL:
        p1 = box[BOXRIGHT] < line->v1->x;
        p2 = box[BOXLEFT] < line->v1->x;
        if (line->dy < 0)
        {
            p1 ^= 1;
            p2 ^= 1;
        }
        break;
    case ST_POSITIVE:
        p1 = P_PointOnLineSide(box[BOXLEFT], box[BOXTOP], line);
        p2 = P_PointOnLineSide(box[BOXRIGHT], box[BOXBOTTOM], line);
        break;
    default:
        p1 = P_PointOnLineSide(box[BOXRIGHT], box[BOXTOP], line);
        p2 = P_PointOnLineSide(box[BOXLEFT], box[BOXBOTTOM], line);
        break;
    }
    return p1 == p2 ? p1 : -1;
}

bool P_BlockThingsIterator(int col, int row, bool (*func)(mobj_t *), bool use_fix)
{
    return P_WalkCellThings(col, row, func, P_BlockThingsFixApplies(use_fix), func);
}

bool P_BlockThingsFixApplies(bool use_fix)
{
    return !critical && !strictmode && blockmapfix && use_fix
           && !(demo_version < 200 && P_InterceptsEmulated());
}

bool P_BlockThingsNeighbours(int col, int row, bool (*func)(mobj_t *))
{

    // Neighbouring cells, with the edge of the thing's box that must fall in
    // this cell's column or row.
    enum : unsigned
    {
        RIGHT_COL = 1,
        LEFT_COL = 2,
        TOP_ROW = 4,
        BOTTOM_ROW = 8,
    };
    struct Neighbour
    {
        int dc, dr;
        unsigned test;
    };
    static constexpr Neighbour neighbours[8] = {
        {-1, -1, RIGHT_COL | TOP_ROW}, {0, -1, TOP_ROW},  {1, -1, LEFT_COL | TOP_ROW},
        {1, 0, LEFT_COL},              {1, 1, LEFT_COL | BOTTOM_ROW}, {0, 1, BOTTOM_ROW},
        {-1, 1, RIGHT_COL | BOTTOM_ROW}, {-1, 0, RIGHT_COL},
    };
    for (const Neighbour &n : neighbours)
    {
        const int neighbour = P_BlockCellIndex(col + n.dc, row + n.dr);
        if (neighbour < 0)
        {
            continue;
        }
        P_TicCost(P_COST_CELL);
        for (mobj_t *mo = blocklinks[neighbour]; mo; mo = mo->block_next)
        {
            P_TicCost(P_COST_TOUCH);
            if ((n.test & RIGHT_COL) && BlockCoord(Add32(mo->x, mo->radius), bmaporgx) != col)
            {
                continue;
            }
            if ((n.test & LEFT_COL) && BlockCoord(Sub32(mo->x, mo->radius), bmaporgx) != col)
            {
                continue;
            }
            if ((n.test & TOP_ROW) && BlockCoord(Add32(mo->y, mo->radius), bmaporgy) != row)
            {
                continue;
            }
            if ((n.test & BOTTOM_ROW) && BlockCoord(Sub32(mo->y, mo->radius), bmaporgy) != row)
            {
                continue;
            }
            if (!func(mo))
            {
                return false;
            }
        }
    }
    return true;
}

void P_UnsetThingPosition(mobj_t *thing)
{
    if (!(thing->flags & MF_NOSECTOR))
    {
        mobj_t **sprev = thing->sector_prev;
        mobj_t *snext = thing->sector_next;
        if (sprev)
        {
            *sprev = snext;
        }
        if (snext)
        {
            snext->sector_prev = sprev;
        }
        sector_list = thing->touching_sectorlist;
        thing->touching_sectorlist = nullptr;
    }

    if (!(thing->flags & MF_NOBLOCKMAP))
    {
        mobj_t **bprev = thing->block_prev;
        if (bprev)
        {
            mobj_t *bnext = thing->block_next;
            *bprev = bnext;
            if (bnext)
            {
                bnext->block_prev = bprev;
            }
        }
    }

    if (thing->type == MT_TeleportDest)
    {
        ClearTeleptEntry(thing);
    }
}

void P_SetThingPosition(mobj_t *thing)
{
    P_SetThingPositionIn(thing, numnodes > 0 ? P_PointInSubsector(thing->x, thing->y) : nullptr);
}

void P_SetThingPositionIn(mobj_t *thing, subsector_t *ss)
{
    if (!ss)
    {
        ss = subsectors;
    }
    thing->subsector = ss;

    if (!(thing->flags & MF_NOSECTOR))
    {
        sector_t *sec = ss->sector;
        mobj_t **link = &sec->thinglist;
        thing->sector_prev = link;
        thing->sector_next = *link;
        if (*link)
        {
            (*link)->sector_prev = &thing->sector_next;
        }
        *link = thing;

        mobj_t *saved_thing = tmthing;
        uint32_t saved_flags = tmflags;
        fixed_t saved_x = tmx;
        fixed_t saved_y = tmy;

        for (msecnode_t *node = sector_list; node; node = node->m_tnext)
        {
            node->m_thing = nullptr;
        }

        tmthing = thing;
        tmflags = thing->flags;
        tmx = thing->x;
        tmy = thing->y;
        SetRadiusBox(tmbbox, thing->x, thing->y, thing->radius);
        ++validcount;

        secnodes_passed = 0;
        CollectTouchedSectors();
        AddSecnode(sec, thing);
        P_TicCost(secnodes_passed * P_COST_SECNODE);

        for (msecnode_t *node = sector_list; node;)
        {
            if (node->m_thing)
            {
                node = node->m_tnext;
                continue;
            }
            if (node == sector_list)
            {
                sector_list = node->m_tnext;
            }
            node = DelSecnode(node);
        }

        if (demo_version < 200 || demo_version > 220)
        {
            tmthing = saved_thing;
            tmflags = saved_flags;
            if (demo_version < 200)
            {
                tmx = saved_x;
                tmy = saved_y;
                if (tmthing)
                {
                    SetRadiusBox(tmbbox, tmx, tmy, tmthing->radius);
                }
            }
        }

        thing->touching_sectorlist = sector_list;
        sector_list = nullptr;
    }

    if (!(thing->flags & MF_NOBLOCKMAP))
    {
        int32_t ox = Sub32(thing->x, bmaporgx);
        int32_t oy = Sub32(thing->y, bmaporgy);
        const int cell = ox < 0 || oy < 0 ? -1 : P_BlockCellIndex(ox >> MAPBLOCKSHIFT, oy >> MAPBLOCKSHIFT);
        if (cell < 0 || !blocklinks)
        {
            thing->block_next = nullptr;
            thing->block_prev = nullptr;
        }
        else
        {
            mobj_t **link = &blocklinks[cell];
            thing->block_prev = link;
            thing->block_next = *link;
            if (*link)
            {
                (*link)->block_prev = &thing->block_next;
            }
            *link = thing;
        }
    }

    if (thing->type == MT_TeleportDest)
    {
        ClearTeleptEntry(thing);
    }
}

void P_DelSeclist(msecnode_t *node)
{
    while (node)
    {
        node = DelSecnode(node);
    }
}

void P_WalkTouchingThings(sector_t *sector, void (*func)(mobj_t *thing))
{
    for (msecnode_t *n = sector->touching_thinglist; n; n = n->m_snext)
    {
        n->visited = 0;
    }
    // A walk of the same sector already under way finds, once this one
    // ends, every node of the list handled: it has nothing left to hand out
    // but what is linked after this walk.
    for (size_t i = 0; i < touching_walk_depth; ++i)
    {
        if (touching_walks[i].sector == sector)
        {
            touching_walks[i].cursor = nullptr;
            ForgetWaiting(&touching_walks[i]);
        }
    }
    if (touching_walk_depth == touching_walks.size())
    {
        touching_walks.emplace_back();
    }
    TouchingWalk &w = touching_walks[touching_walk_depth];
    w.sector = sector;
    w.cursor = sector->touching_thinglist;
    ++touching_walk_depth;
    // Ends the walk however the handling of a thing leaves it (an error
    // unwinds through here).
    struct WalkEnd
    {
        TouchingWalk *w;
        ~WalkEnd()
        {
            ForgetWaiting(w);
            w->sector = nullptr;
            w->cursor = nullptr;
            --touching_walk_depth;
        }
    } end{&w};

    while (msecnode_t *n = NextTouchingNode(&w))
    {
        n->visited = 1;
        func(n->m_thing);
    }
}
