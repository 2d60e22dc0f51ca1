// Ceilings and crushers, and the pieces every sector mover shares: the
// plane mover that steps a floor or ceiling and re-fits the sector's
// things, the sound of a mover, the busy test, the tag walk and the list of
// active ceilings through which stopped crushers are restarted.
#include "world/p_spec.h"

#include "actors/p_ticcost.h"
#include "core/m_fixed.h"

#include "audio/s_sound.h"
#include "state/d_state.h"
#include "state/g_optbind.h"

// Keeps ceilings moving and holds the plane mover that serves floors too. EV_DoCeiling starts a
// ceiling_t on the free sectors with the line's tag; T_MoveCeilingAdapter then steps it through
// P_MoveSectorPlane and lets its type and the plane result decide whether it turns, changes speed
// or ends. A running ceiling is reachable from its sector's ceilingdata, its thinker and a node in
// activeceilings, and P_RemoveActiveCeiling undoes all three together. EV_CeilingCrushStop leaves
// a stopped ceiling on the list, which is how a later EV_DoCeiling finds it and sets it going
// again.
ceilinglist_t *activeceilings;
// Made by the first P_AddActiveCeiling and kept when the list is cleared; null until then.
arena_t *activeceilings_arena;

namespace
{

// One map unit in 16.16 fixed point, 65536, so UNIT / 8 is 8192.
constexpr fixed_t UNIT = 0x10000;

// Puts the plane back where it was and re-fits the things once more.
void RestorePlane(sector_t *sector, int plane, fixed_t previous, int crush)
{
    // The refused height has already been tried on the things, so putting the number back is not
    // enough: P_CheckSector must run again to fit them to the old one.
    if (plane == PLANE_FLOOR)
    {
        sector->floorheight = previous;
    }
    else
    {
        sector->ceilingheight = previous;
    }
    P_CheckSector(sector, crush);
}

plane_result_t MoveFloor(sector_t *sector, fixed_t speed, fixed_t dest, int crush, int direction)
{
    const fixed_t last = sector->floorheight;
    if (direction == -1)
    {
        // Widened to 64 bits so that the difference cannot overflow fixed_t. The test is strict:
        // from 8 at speed 8 towards 0, this step lands on 0 with PLANE_OK, and the next one
        // reports PLANE_PASTDEST.
        if (int64_t{last} - speed < dest)
        {
            sector->floorheight = dest;
            if (P_CheckSector(sector, crush))
            {
                RestorePlane(sector, PLANE_FLOOR, last, crush);
            }
            // Arrival is reported even when the last step was undone, so a blocked floor ends its
            // move short of the destination.
            return PLANE_PASTDEST;
        }
        sector->floorheight = last - speed;
        // P_CheckSector stands first because it has to run at every level to re-fit the things; an
        // obstruction undoes a falling floor only up to level 199.
        if (P_CheckSector(sector, crush) && demo_version <= 199)
        {
            sector->floorheight = last;
            P_ChangeSector(sector, crush);
            return PLANE_CRUSHED;
        }
        return PLANE_OK;
    }
    // Up: the floor stops at the ceiling except at the oldest levels.
    if ((demo_version >= 200 && demo_version <= 202) || (demo_version >= 203 && !comp[comp_floors]))
    {
        // Levels 200 to 202 clamp whatever comp_floors says; from 203 that option turns the clamp
        // off.
        if (dest > sector->ceilingheight)
        {
            dest = sector->ceilingheight;
        }
    }
    if (int64_t{last} + speed > dest)
    {
        sector->floorheight = dest;
        if (P_CheckSector(sector, crush))
        {
            RestorePlane(sector, PLANE_FLOOR, last, crush);
        }
        return PLANE_PASTDEST;
    }
    sector->floorheight = last + speed;
    if (P_CheckSector(sector, crush))
    {
        // The raised floor stays up against an obstruction only for a crush of exactly 1, and then
        // only up to level 199 or, from 203, with comp_floors on. A crush of 10 is put back at
        // every level. PLANE_CRUSHED is returned either way.
        const bool keep = crush == 1 && (demo_version <= 199 || (demo_version >= 203 && comp[comp_floors]));
        if (!keep)
        {
            RestorePlane(sector, PLANE_FLOOR, last, crush);
        }
        return PLANE_CRUSHED;
    }
    return PLANE_OK;
}

plane_result_t MoveCeiling(sector_t *sector, fixed_t speed, fixed_t dest, int crush, int direction)
{
    const fixed_t last = sector->ceilingheight;
    if (direction == -1)
    {
        // Unlike the rising floor, this clamp asks only comp_floors and not the level.
        if (!comp[comp_floors] && dest < sector->floorheight)
        {
            dest = sector->floorheight;
        }
        if (int64_t{last} - speed < dest)
        {
            sector->ceilingheight = dest;
            if (P_CheckSector(sector, crush))
            {
                RestorePlane(sector, PLANE_CEILING, last, crush);
            }
            return PLANE_PASTDEST;
        }
        sector->ceilingheight = last - speed;
        if (P_CheckSector(sector, crush))
        {
            // A crush of 1 keeps the lowered height, so the ceiling goes on pressing down step by
            // step; with another value the step is undone.
            if (crush != 1)
            {
                RestorePlane(sector, PLANE_CEILING, last, crush);
            }
            return PLANE_CRUSHED;
        }
        return PLANE_OK;
    }
    if (int64_t{last} + speed > dest)
    {
        sector->ceilingheight = dest;
        if (P_CheckSector(sector, crush))
        {
            RestorePlane(sector, PLANE_CEILING, last, crush);
        }
        return PLANE_PASTDEST;
    }
    sector->ceilingheight = last + speed;
    // Called to re-fit the things to the new height; a rising ceiling is not stopped by what it
    // finds, so the result is not used.
    P_CheckSector(sector, crush);
    return PLANE_OK;
}

void PlaySectorSound(sector_t *sector, int sound, int pitch_mode)
{
    P_MoverSound(sector, sound, pitch_mode);
}

void StartMoverSound(void *origin, int sound, int pitch_mode)
{
    StartSoundEx(origin, sound, pitch_mode, 0);
}

} // namespace

// Called without a null test, so whatever replaces the default must be a real function.
void (*P_MoverSoundHook)(void *origin, int sound, int pitch_mode) = StartMoverSound;

void P_MoverSound(sector_t *sector, int sound, int pitch_mode)
{
    P_MoverSoundHook(&sector->soundorg, sound, pitch_mode);
}

plane_result_t P_MoveSectorPlane(sector_t *sector, fixed_t speed, fixed_t dest, int crush, int plane,
                                 int direction)
{
    if (plane == PLANE_FLOOR)
    {
        // The height is saved at the first call of a gametic only. If two movers take a floor from
        // 16 to 15 and then 14 in one tic, oldfloorheight stays 16, the height before either step.
        if (sector->oldfloorgametic != gametic)
        {
            sector->oldfloorheight = sector->floorheight;
            sector->oldfloorgametic = gametic;
        }
    }
    else if (sector->oldceilgametic != gametic)
    {
        sector->oldceilingheight = sector->ceilingheight;
        sector->oldceilgametic = gametic;
    }
    // A mover at rest still gets its old height recorded above, but its things are not checked.
    if (direction == 0)
    {
        return PLANE_OK;
    }
    return plane == PLANE_FLOOR ? MoveFloor(sector, speed, dest, crush, direction)
                                : MoveCeiling(sector, speed, dest, crush, direction);
}

bool P_SectorHasMover(const sector_t *sector, int kind)
{
    // Up to level 199 a sector holds one action of any kind, so even a light effect keeps a
    // ceiling from starting. Later a floor and a ceiling may move at once.
    if (demo_version <= 199)
    {
        return sector->floordata || sector->ceilingdata || sector->lightingdata;
    }
    return kind == MOVER_FLOOR ? sector->floordata != nullptr : sector->ceilingdata != nullptr;
}

// Steps through the sectors with the line's tag: call with -1 first, then with the last result,
// until -1 comes back.
int P_FindSectorFromLineTag(const line_t *line, int start)
{
    if (numsectors <= 0)
    {
        return -1;
    }
    int index;
    if (start < 0)
    {
        // A walk of the tag's sectors, however many the level gives it.
        P_TicWalk();
        // The unsigned cast keeps the remainder in range for negative tags: with 100 sectors, tag
        // 205 gives bucket 5 and tag -1 gives bucket 95.
        const uint32_t bucket = static_cast<uint32_t>(static_cast<int32_t>(line->tag)) % static_cast<uint32_t>(numsectors);
        index = sectors[bucket].tag_chain_head;
    }
    else if (start < numsectors)
    {
        index = sectors[start].tag_chain_next;
    }
    else
    {
        return -1;
    }
    // A damaged chain ends at the first index outside the table, and a
    // looping one after as many steps as there are sectors.
    for (int steps = 0; index >= 0 && index < numsectors && steps <= numsectors; ++steps)
    {
        P_TicCost(P_COST_SECTOR);
        // Different tags share a chain when their remainders match, 5 and 105 with 100 sectors, so
        // each entry's tag is compared.
        if (sectors[index].tag == line->tag)
        {
            return index;
        }
        index = sectors[index].tag_chain_next;
    }
    return -1;
}

// --- Active ceilings ---

void P_ClearActiveCeilings(void)
{
    // The head goes first, so nothing is left pointing at nodes the arena is about to take back.
    activeceilings = nullptr;
    if (activeceilings_arena)
    {
        M_ArenaClear(activeceilings_arena);
    }
}

void P_AddActiveCeiling(ceiling_t *ceiling)
{
    if (!activeceilings_arena)
    {
        activeceilings_arena = M_ArenaInit(1 << 24, 1 << 16);
    }
    auto *node = static_cast<ceilinglist_t *>(M_ArenaAlloc(activeceilings_arena, sizeof(ceilinglist_t), 8));
    node->ceiling = ceiling;
    ceiling->list = node;
    node->next = activeceilings;
    if (node->next)
    {
        // prev holds the address of the pointer that leads to a node, not the node before it. The
        // old head is now reached through the new node's next field.
        node->next->prev = &node->next;
    }
    // The first node is reached through the list head itself, so removal needs no special case for
    // it.
    node->prev = &activeceilings;
    activeceilings = node;
}

void P_RemoveActiveCeiling(ceiling_t *ceiling)
{
    ceilinglist_t *node = ceiling->list;
    // Frees the sector for a new ceiling mover at once, although the thinker itself is handed to
    // the delayed removal function.
    ceiling->sector->ceilingdata = nullptr;
    ceiling->thinker.function = P_RemoveCeilingThinkerDelayed;
    P_RelinkThinkerClass(&ceiling->thinker);
    if (node)
    {
        *node->prev = node->next;
        if (node->next)
        {
            // The follower takes over the address this node was reached by. Both links must be
            // mended before the node is freed.
            node->next->prev = node->prev;
        }
        arena_free(activeceilings_arena, node);
        ceiling->list = nullptr;
    }
}

// --- Ceiling movers ---

bool EV_CeilingCrushStop(line_t *line)
{
    bool stopped = false;
    for (ceilinglist_t *node = activeceilings; node; node = node->next)
    {
        P_TicCost(P_COST_THINKER);
        ceiling_t *ceiling = node->ceiling;
        // Those already at rest are passed over; stopping them twice would overwrite olddirection
        // with 0 and they could not be restarted. The type is not asked, so any moving ceiling
        // with the tag stops.
        if (ceiling->direction != 0 && ceiling->tag == line->tag)
        {
            ceiling->olddirection = ceiling->direction;
            ceiling->direction = 0;
            // With no function the thinker does nothing, but the ceiling keeps its node and its
            // sector's ceilingdata.
            ceiling->thinker.function = nullptr;
            stopped = true;
        }
    }
    return stopped;
}

bool EV_DoCeiling(line_t *line, int type)
{
    bool started = false;
    // Restarting comes before the tag walk. A restarted ceiling still holds its sector's
    // ceilingdata, so the walk below skips it and does not add a second mover.
    if (type == CEIL_CRUSH_AND_RAISE || type == CEIL_FAST_CRUSH_AND_RAISE || type == CEIL_SILENT_CRUSH_AND_RAISE)
    {
        for (ceilinglist_t *node = activeceilings; node; node = node->next)
        {
            P_TicCost(P_COST_THINKER);
            ceiling_t *ceiling = node->ceiling;
            if (ceiling->tag == line->tag && ceiling->direction == 0)
            {
                ceiling->direction = ceiling->olddirection;
                ceiling->thinker.function = T_MoveCeilingAdapter;
                started = true;
            }
        }
    }
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sector_t *sector = &sectors[s];
        if (P_SectorHasMover(sector, MOVER_CEILING))
        {
            continue;
        }
        auto *ceiling = static_cast<ceiling_t *>(P_NewThinkerBlock(sizeof(ceiling_t)));
        ceiling->thinker.function = T_MoveCeilingAdapter;
        P_AddThinker(&ceiling->thinker);
        sector->ceilingdata = &ceiling->thinker;
        ceiling->sector = sector;
        // Defaults for the types that do not set their own; the heights are set only for the
        // directions a type uses.
        ceiling->crush = 0;
        ceiling->speed = UNIT;
        switch (type)
        {
        case CEIL_LOWER_TO_FLOOR:
            ceiling->bottomheight = sector->floorheight;
            ceiling->direction = -1;
            break;
        case CEIL_RAISE_TO_HIGHEST:
            ceiling->topheight = P_HighestSurroundingCeiling(sector);
            ceiling->direction = 1;
            break;
        case CEIL_LOWER_TO_LOWEST:
            ceiling->bottomheight = P_LowestSurroundingCeiling(sector);
            ceiling->direction = -1;
            break;
        case CEIL_LOWER_TO_MAX_FLOOR:
            ceiling->bottomheight = P_HighestSurroundingFloor(sector);
            ceiling->direction = -1;
            break;
        case CEIL_LOWER_AND_CRUSH:
            // Stops 8 units above the floor. crush stays 0 for this type, so a blocked step is
            // undone and the ceiling only slows down.
            ceiling->bottomheight = Add32(sector->floorheight, 8 * UNIT);
            ceiling->direction = -1;
            break;
        case CEIL_FAST_CRUSH_AND_RAISE:
            ceiling->speed = 2 * UNIT;
            [[fallthrough]];
        case CEIL_CRUSH_AND_RAISE:
        case CEIL_SILENT_CRUSH_AND_RAISE:
            ceiling->crush = 1;
            // The present height becomes the top of the cycle, to which the crusher returns each
            // time.
            ceiling->topheight = sector->ceilingheight;
            ceiling->bottomheight = Add32(sector->floorheight, 8 * UNIT);
            ceiling->direction = -1;
            break;
        default:
            break;
        }
        ceiling->tag = sector->tag;
        ceiling->type = type;
        P_AddActiveCeiling(ceiling);
        started = true;
    }
    return started;
}

namespace
{

// The flat-changing arrivals of the generalised types; true when it ended.
bool ChangeOnArrival(ceiling_t *ceiling)
{
    sector_t *sector = ceiling->sector;
    switch (ceiling->type)
    {
    case CEIL_GEN_CHANGE_ZERO:
    case CEIL_GEN_CHANGE_TYPE:
        // Copied before the removal, while the ceiling is still in use.
        sector->special = static_cast<int16_t>(ceiling->newspecial);
        sector->oldspecial = static_cast<int16_t>(ceiling->oldspecial);
        [[fallthrough]];
    case CEIL_GEN_CHANGE_TEXTURE:
        sector->ceilingpic = ceiling->texture;
        P_RemoveActiveCeiling(ceiling);
        return true;
    default:
        return false;
    }
}

} // namespace

void T_MoveCeilingAdapter(thinker_t *thinker)
{
    // Valid only while thinker is the first member of ceiling_t.
    auto *ceiling = reinterpret_cast<ceiling_t *>(thinker);
    sector_t *sector = ceiling->sector;
    const bool silent = ceiling->type == CEIL_SILENT_CRUSH_AND_RAISE || ceiling->type == CEIL_GEN_SILENT_CRUSHER;
    if (ceiling->direction == 1)
    {
        const plane_result_t r = P_MoveSectorPlane(sector, ceiling->speed, ceiling->topheight, 0, PLANE_CEILING, 1);
        if (leveltime % 8 == 0 && !silent)
        {
            PlaySectorSound(sector, sfx_stnmov, 2);
        }
        // A rising ceiling gives PLANE_OK or PLANE_PASTDEST, never PLANE_CRUSHED.
        if (r != PLANE_PASTDEST)
        {
            return;
        }
        switch (ceiling->type)
        {
        case CEIL_RAISE_TO_HIGHEST:
        case CEIL_GEN:
            P_RemoveActiveCeiling(ceiling);
            break;
        case CEIL_SILENT_CRUSH_AND_RAISE:
            PlaySectorSound(sector, sfx_pstop, 0);
            ceiling->direction = -1;
            break;
        case CEIL_CRUSH_AND_RAISE:
        case CEIL_FAST_CRUSH_AND_RAISE:
        case CEIL_GEN_CRUSHER:
        case CEIL_GEN_SILENT_CRUSHER:
            ceiling->direction = -1;
            break;
        default:
            ChangeOnArrival(ceiling);
            break;
        }
    }
    else if (ceiling->direction == -1)
    {
        const plane_result_t r =
            P_MoveSectorPlane(sector, ceiling->speed, ceiling->bottomheight, ceiling->crush, PLANE_CEILING, -1);
        if (leveltime % 8 == 0 && !silent)
        {
            PlaySectorSound(sector, sfx_stnmov, 2);
        }
        if (r == PLANE_PASTDEST)
        {
            switch (ceiling->type)
            {
            case CEIL_LOWER_TO_FLOOR:
            case CEIL_LOWER_TO_LOWEST:
            case CEIL_LOWER_TO_MAX_FLOOR:
            case CEIL_LOWER_AND_CRUSH:
            case CEIL_GEN:
                P_RemoveActiveCeiling(ceiling);
                break;
            case CEIL_SILENT_CRUSH_AND_RAISE:
                PlaySectorSound(sector, sfx_pstop, 0);
                [[fallthrough]];
            case CEIL_CRUSH_AND_RAISE:
                // Undoes the slowing of a blocked descent, so the way up runs at full speed again.
                ceiling->speed = UNIT;
                ceiling->direction = 1;
                break;
            case CEIL_FAST_CRUSH_AND_RAISE:
                // Speed is left alone because this type is not slowed when it crushes.
                ceiling->direction = 1;
                break;
            case CEIL_GEN_CRUSHER:
            case CEIL_GEN_SILENT_CRUSHER:
                // Matches the test on crushing below: a crusher of 3 units a tic or more was never
                // slowed and has nothing to restore.
                if (ceiling->oldspeed < 3 * UNIT)
                {
                    ceiling->speed = ceiling->oldspeed;
                }
                ceiling->direction = 1;
                break;
            default:
                ChangeOnArrival(ceiling);
                break;
            }
        }
        else if (r == PLANE_CRUSHED)
        {
            switch (ceiling->type)
            {
            case CEIL_LOWER_AND_CRUSH:
            case CEIL_CRUSH_AND_RAISE:
            case CEIL_SILENT_CRUSH_AND_RAISE:
                // An eighth of a unit a tic while something is in the way. Crushers keep this
                // speed until they turn at the bottom, even if the way clears sooner.
                ceiling->speed = UNIT / 8;
                break;
            case CEIL_GEN_CRUSHER:
            case CEIL_GEN_SILENT_CRUSHER:
                if (ceiling->oldspeed < 3 * UNIT)
                {
                    ceiling->speed = UNIT / 8;
                }
                break;
            default:
                break;
            }
        }
    }
}
