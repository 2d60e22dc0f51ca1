// Platforms (lifts): a floor that travels between a low and a high height
// and waits at the ends.  Every platform sits in the list of active
// platforms, through which stopped ones are found and restarted; the list
// and its nodes live in their own arena, emptied at level start.
#include "world/p_spec.h"

#include "actors/p_ticcost.h"
#include "core/m_random.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_optbind.h"

// Runs lifts as a small state machine. EV_DoPlat gives a tagged sector without a floor mover a new
// platform, fills in its speed, end heights, wait and first status, and links it into the active
// list. T_PlatRaiseAdapter then moves the floor or counts down the wait according to status, and
// at an end goes to waiting, stasis or removal. A platform in stasis stays linked, because a later
// EV_DoPlat finds it through that list by its tag. Removal clears the sector's floordata, so the
// two must stay in step.
platlist_t *activeplats;
arena_t *activeplats_arena;

namespace
{

// One map unit in 16.16 fixed point; as a speed, one unit per tic.
constexpr fixed_t UNIT = 0x10000;

// The speeds of the line specials, with the slower ones of the beta
// emulation (about a third).
fixed_t PlatSpeed(fixed_t normal, fixed_t beta)
{
    return beta_emulation ? beta : normal;
}

void GoIntoStasis(plat_t *plat)
{
    // The direction of travel is lost once status is overwritten, so it is saved first; EV_DoPlat
    // reads oldstatus to decide how to resume.
    plat->oldstatus = plat->status;
    plat->status = PLAT_IN_STASIS;
}

void StartWaiting(plat_t *plat)
{
    plat->count = plat->wait;
    plat->status = PLAT_WAITING;
    P_MoverSound(plat->sector, sfx_pstop, 0);
}

} // namespace

void P_ClearActivePlats(void)
{
    // The head is dropped before the arena is emptied, so the list does not keep pointing at
    // released nodes. Platforms are not visited, and their own list pointers are left as they
    // were.
    activeplats = nullptr;
    if (activeplats_arena)
    {
        M_ArenaClear(activeplats_arena);
    }
}

void P_AddActivePlat(plat_t *plat)
{
    // The arena is made on first use, which is why P_ClearActivePlats has to accept a null one.
    if (!activeplats_arena)
    {
        activeplats_arena = M_ArenaInit(1 << 24, 1 << 16);
    }
    auto *node = static_cast<platlist_t *>(M_ArenaAlloc(activeplats_arena, sizeof(platlist_t), 8));
    node->plat = plat;
    plat->list = node;
    node->next = activeplats;
    if (node->next)
    {
        // prev holds the address of the pointer that leads to a node, not the node before it. The
        // old first node was reached from activeplats and is now reached from the new node's next.
        node->next->prev = &node->next;
    }
    node->prev = &activeplats;
    activeplats = node;
}

void P_RemoveActivePlat(plat_t *plat)
{
    // Retires a platform whether or not it has a list node. The sector is released at once by
    // clearing floordata, while the platform's memory is left to the thinker function installed
    // here.
    platlist_t *node = plat->list;
    plat->sector->floordata = nullptr;
    plat->thinker.function = P_RemovePlatThinkerDelayed;
    P_RelinkThinkerClass(&plat->thinker);
    if (node)
    {
        *node->prev = node->next;
        // Since prev is the address of the leading pointer, the first node needs no case of its
        // own: writing through it updates activeplats itself.
        if (node->next)
        {
            node->next->prev = node->prev;
        }
        arena_free(activeplats_arena, node);
        plat->list = nullptr;
    }
}

void T_PlatRaiseAdapter(thinker_t *thinker)
{
    auto *plat = reinterpret_cast<plat_t *>(thinker);
    sector_t *sector = plat->sector;
    switch (plat->status)
    {
    case PLAT_UP: {
        const plane_result_t r = P_MoveSectorPlane(sector, plat->speed, plat->high, plat->crush, PLANE_FLOOR, 1);
        // The moving sound is repeated on every eighth tic of level time, not on each tic of the
        // rise.
        if ((plat->type == PLAT_RAISE_AND_CHANGE || plat->type == PLAT_RAISE_TO_NEAREST_AND_CHANGE) &&
            leveltime % 8 == 0)
        {
            P_MoverSound(sector, sfx_stnmov, 2);
        }
        // A platform that does not crush turns back when something blocks it. One with crush set,
        // such as the toggle type, stays in PLAT_UP and tries again next tic.
        if (r == PLANE_CRUSHED && plat->crush == 0)
        {
            plat->count = plat->wait;
            plat->status = PLAT_DOWN;
            P_MoverSound(sector, sfx_pstart, 0);
        }
        else if (r == PLANE_PASTDEST)
        {
            if (plat->type == PLAT_TOGGLE_UP_DOWN)
            {
                GoIntoStasis(plat);
                break;
            }
            StartWaiting(plat);
            // A range test, so it depends on the numeric order of the platform types: a type added
            // between these two would also end at the top. StartWaiting comes first for the stop
            // sound; the waiting status it sets is then of no further use.
            if (plat->type >= PLAT_DOWN_WAIT_UP_STAY && plat->type <= PLAT_GEN_LIFT)
            {
                P_RemoveActivePlat(plat);
            }
        }
        break;
    }
    case PLAT_DOWN: {
        const plane_result_t r = P_MoveSectorPlane(sector, plat->speed, plat->low, 0, PLANE_FLOOR, -1);
        if (r != PLANE_PASTDEST)
        {
            break;
        }
        if (plat->type == PLAT_TOGGLE_UP_DOWN)
        {
            GoIntoStasis(plat);
            break;
        }
        StartWaiting(plat);
        // Lifts that change the floor end at the bottom too, except at
        // the oldest levels (and with comp_floors at the newer ones).
        const bool ends_low = (demo_version >= 200 && demo_version <= 202) ||
                              (demo_version >= 203 && !comp[comp_floors]);
        if (ends_low &&
            (plat->type == PLAT_RAISE_AND_CHANGE || plat->type == PLAT_RAISE_TO_NEAREST_AND_CHANGE))
        {
            P_RemoveActivePlat(plat);
        }
        break;
    }
    case PLAT_WAITING:
        // Counted in unsigned: a platform without a wait never leaves.
        plat->count = static_cast<int>(static_cast<unsigned>(plat->count) - 1u);
        if (plat->count == 0)
        {
            // The departure direction comes from the floor's actual height, not from a remembered
            // status. Only an exact match with low sends it up; from any other height it goes
            // down.
            plat->status = sector->floorheight == plat->low ? PLAT_UP : PLAT_DOWN;
            P_MoverSound(sector, sfx_pstart, 0);
        }
        break;
    default:
        break;
    }
}

bool EV_DoPlat(line_t *line, int type, int amount)
{
    bool result = false;
    // These two types first wake platforms in stasis with the line's tag, whatever type those
    // platforms have. A toggle reports success even if nothing was woken, while a perpetual raise
    // does so only when the loop below creates a platform.
    if (type == PLAT_PERPETUAL_RAISE || type == PLAT_TOGGLE_UP_DOWN)
    {
        for (platlist_t *node = activeplats; node; node = node->next)
        {
            P_TicCost(P_COST_THINKER);
            plat_t *plat = node->plat;
            if (plat->tag == line->tag && plat->status == PLAT_IN_STASIS)
            {
                if (plat->type == PLAT_TOGGLE_UP_DOWN)
                {
                    // A toggle went into stasis at the end of a trip, so it resumes in the
                    // opposite direction. Other types carry on with what they were doing.
                    plat->status = plat->oldstatus == PLAT_UP ? PLAT_DOWN : PLAT_UP;
                }
                else
                {
                    plat->status = plat->oldstatus;
                }
                // Needed after EV_StopPlat, which takes the function away; a toggle that stopped
                // by itself still has it.
                plat->thinker.function = T_PlatRaiseAdapter;
            }
        }
        result = type == PLAT_TOGGLE_UP_DOWN;
    }
    switch (type)
    {
    case PLAT_PERPETUAL_RAISE:
    case PLAT_DOWN_WAIT_UP_STAY:
    case PLAT_RAISE_AND_CHANGE:
    case PLAT_RAISE_TO_NEAREST_AND_CHANGE:
    case PLAT_BLAZE_DWUS:
    case PLAT_TOGGLE_UP_DOWN:
        break;
    default:
        return result;
    }
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sector_t *sector = &sectors[s];
        // Skips a sector whose floor is already in use, so floordata is not overwritten while
        // another mover relies on it.
        if (P_SectorHasMover(sector, MOVER_FLOOR))
        {
            continue;
        }
        auto *plat = static_cast<plat_t *>(P_NewThinkerBlock(sizeof(plat_t)));
        plat->thinker.function = T_PlatRaiseAdapter;
        P_AddThinker(&plat->thinker);
        sector->floordata = &plat->thinker;
        plat->type = type;
        plat->sector = sector;
        plat->crush = 0;
        plat->tag = line->tag;
        // The raise-and-change types keep this value, so when blocked they return to the starting
        // height.
        plat->low = sector->floorheight;
        const fixed_t floor = sector->floorheight;
        const int32_t front = line->sidenum[0];
        // The model is the sector on the line's front side. A side number out of range gives null,
        // and the floor picture is then left alone.
        const sector_t *model = front >= 0 && front < numsides ? sides[front].sector : nullptr;
        switch (type)
        {
        case PLAT_PERPETUAL_RAISE: {
            plat->speed = PlatSpeed(UNIT, 21845);
            const fixed_t lowest = P_LowestSurroundingFloor(sector);
            plat->low = lowest < floor ? lowest : floor;
            const fixed_t highest = P_HighestSurroundingFloor(sector);
            // Without neighbours the search returns a very low start value, so high is held at no
            // less than the present floor.
            plat->high = highest > floor ? highest : floor;
            plat->wait = PLATWAIT;
            // The low bit of one random number picks status value 0 or 1, so each new perpetual
            // platform uses up a draw.
            plat->status = P_Random(16) & 1;
            P_MoverSound(sector, sfx_pstart, 0);
            break;
        }
        case PLAT_DOWN_WAIT_UP_STAY:
        case PLAT_BLAZE_DWUS: {
            plat->speed = type == PLAT_BLAZE_DWUS ? PlatSpeed(8 * UNIT, 174760) : PlatSpeed(4 * UNIT, 87380);
            const fixed_t lowest = P_LowestSurroundingFloor(sector);
            plat->low = lowest < floor ? lowest : floor;
            plat->high = floor;
            plat->wait = PLATWAIT;
            plat->status = PLAT_DOWN;
            P_MoverSound(sector, sfx_pstart, 0);
            break;
        }
        case PLAT_RAISE_AND_CHANGE:
        case PLAT_RAISE_TO_NEAREST_AND_CHANGE:
            plat->speed = PlatSpeed(UNIT / 2, 10922);
            if (model)
            {
                sector->floorpic = model->floorpic;
            }
            plat->wait = 0;
            plat->status = PLAT_UP;
            if (type == PLAT_RAISE_AND_CHANGE)
            {
                // The amount is in whole units. A floor at 8 units with amount 24 gives 0x80000 +
                // 0x180000 = 0x200000, or 32 units. The unsigned arithmetic makes an overflow wrap
                // instead of being undefined.
                plat->high = static_cast<fixed_t>(static_cast<uint32_t>(floor) +
                                                  static_cast<uint32_t>(amount) * static_cast<uint32_t>(UNIT));
            }
            else
            {
                plat->high = P_FindNextHighestFloor(sector, floor);
                sector->special = 0;
                sector->oldspecial = 0;
            }
            P_MoverSound(sector, sfx_stnmov, 2);
            break;
        case PLAT_TOGGLE_UP_DOWN:
            plat->speed = PlatSpeed(UNIT, 21845);
            // The ends are swapped compared with a lift: low is the ceiling and high the original
            // floor, so the "down" trip closes the sector and the "up" trip opens it again.
            plat->low = sector->ceilingheight;
            plat->high = floor;
            plat->wait = PLATWAIT;
            plat->crush = 1;
            plat->status = PLAT_DOWN;
            break;
        default:
            break;
        }
        P_AddActivePlat(plat);
        result = true;
    }
    return result;
}

bool EV_StopPlat(line_t *line)
{
    for (platlist_t *node = activeplats; node; node = node->next)
    {
        P_TicCost(P_COST_THINKER);
        plat_t *plat = node->plat;
        // Skipping platforms already in stasis keeps their oldstatus; a second stop would
        // otherwise save PLAT_IN_STASIS as the status to resume.
        if (plat->status != PLAT_IN_STASIS && plat->tag == line->tag)
        {
            plat->oldstatus = plat->status;
            plat->status = PLAT_IN_STASIS;
            plat->thinker.function = nullptr;
        }
    }
    // The result is true even when no platform carried the tag.
    return true;
}
