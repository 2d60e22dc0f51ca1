// Floor movers: the floor thinker with its arrival changes and the stair
// lock that keeps a stair from being built again until every step arrived.
#include "world/p_spec.h"

#include "audio/s_sound.h"
#include "frame/d_state.h"

namespace
{

sector_t *StairStep(int index)
{
    return index >= 0 && index < numsectors ? &sectors[index] : nullptr;
}

} // namespace

void P_ReleaseStairLock(sector_t *sector)
{
    if (sector->stairlock != -2)
    {
        return;
    }
    sector->stairlock = -1;
    // Any step still moving keeps the whole chain locked.  The walks are
    // bounded so a damaged chain cannot loop.
    sector_t *step = sector;
    for (int n = 0; n <= numsectors; ++n)
    {
        sector_t *prev = StairStep(step->prevsec);
        if (!prev)
        {
            break;
        }
        if (prev->stairlock == -2)
        {
            return;
        }
        step = prev;
    }
    step = sector;
    for (int n = 0; n <= numsectors; ++n)
    {
        sector_t *next = StairStep(step->nextsec);
        if (!next)
        {
            break;
        }
        if (next->stairlock == -2)
        {
            return;
        }
        step = next;
    }
    for (int n = 0; step && n <= numsectors; ++n)
    {
        step->stairlock = 0;
        step = StairStep(step->prevsec);
    }
}

void T_MoveFloorAdapter(thinker_t *thinker)
{
    auto *floor = reinterpret_cast<floormover_t *>(thinker);
    sector_t *sector = floor->sector;
    const plane_result_t r =
        P_MoveSectorPlane(sector, floor->speed, floor->floordestheight, floor->crush, PLANE_FLOOR, floor->direction);
    if (leveltime % 8 == 0)
    {
        P_MoverSound(sector, sfx_stnmov, 2);
    }
    if (r != PLANE_PASTDEST)
    {
        return;
    }
    const bool change_all = floor->type == FLOOR_GEN_CHANGE_ZERO || floor->type == FLOOR_GEN_CHANGE_TYPE ||
                            (floor->direction == -1 && floor->type == FLOOR_LOWER_AND_CHANGE);
    if (floor->direction == 1 && floor->type == FLOOR_DONUT_RAISE)
    {
        sector->special = static_cast<int16_t>(floor->newspecial);
        sector->floorpic = floor->texture;
    }
    else if (change_all && floor->direction != 0)
    {
        sector->special = static_cast<int16_t>(floor->newspecial);
        sector->oldspecial = static_cast<int16_t>(floor->oldspecial);
        sector->floorpic = floor->texture;
    }
    else if (floor->type == FLOOR_GEN_CHANGE_TEXTURE && floor->direction != 0)
    {
        sector->floorpic = floor->texture;
    }
    sector->floordata = nullptr;
    floor->thinker.function = P_RemoveFloorThinkerDelayed;
    P_RelinkThinkerClass(&floor->thinker);
    P_ReleaseStairLock(sector);
    P_MoverSound(sector, sfx_pstop, 0);
}
