// Floor movers: the floor starts of the line specials, the floor thinker
// with its arrival changes, the stair builder and the stair lock that keeps
// a stair from being built again until every step arrived, the donut (a
// pillar that sinks while the ring around it rises) and the elevator,
// which moves a sector's floor and ceiling together.
#include "world/p_spec.h"

#include "actors/p_ticcost.h"
#include "audio/s_sound.h"
#include "core/i_system.h"
#include "core/m_fixed.h"
#include "core/m_misc.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "render/r_data.h"

namespace
{

// One map unit in 16.16 fixed point; heights and speeds below are multiples of it, so 8 * UNIT is
// 0x80000.
constexpr fixed_t UNIT = 0x10000;

// Allocates the mover and stores it in the sector's floordata, which marks the floor as taken
// until T_MoveFloorAdapter clears it. Whatever floordata held before is overwritten, so the busy
// test belongs to the caller, as do type, direction, speed, crush and destination.
floormover_t *NewFloorMover(sector_t *sector)
{
    auto *floor = static_cast<floormover_t *>(P_NewThinkerBlock(sizeof(floormover_t)));
    floor->thinker.function = T_MoveFloorAdapter;
    P_AddThinker(&floor->thinker);
    sector->floordata = &floor->thinker;
    floor->sector = sector;
    return floor;
}

// Gives null both for a missing side (-1) and for a number outside the side table, so callers need
// a single test.
const side_t *LineSide(const line_t *line, int n)
{
    const int32_t num = line->sidenum[n];
    return num >= 0 && num < numsides ? &sides[num] : nullptr;
}

// The height of the shortest lower texture on the sector's two-sided lines,
// added to its floor.
fixed_t ShortestLowerTextureDest(const sector_t *sector)
{
    // Callers pass the current minimum as the fallback: an unknown texture or a missing height
    // table then compares equal and leaves the minimum as it was.
    const auto height_of = [](int texture, fixed_t fallback) {
        return texture >= 0 && texture < numtextures && textureheight ? textureheight[texture] : fallback;
    };
    // The old model rule tells a two-sided line by its flag, lets texture 0 take part and adds the
    // result without the 32000 unit limit used further down.
    if (comp[comp_model])
    {
        fixed_t minsize = 0x7FFFFFFF;
        for (int i = 0; i < sector->linecount && sector->lines; ++i)
        {
            P_TicCost(P_COST_LINE);
            const line_t *line = sector->lines[i];
            if (!(line->flags & ML_TWOSIDED))
            {
                continue;
            }
            for (int n = 0; n < 2; ++n)
            {
                const side_t *side = LineSide(line, n);
                if (side && side->bottomtexture >= 0)
                {
                    const fixed_t h = height_of(side->bottomtexture, minsize);
                    if (h < minsize)
                    {
                        minsize = h;
                    }
                }
            }
        }
        return Add32(sector->floorheight, minsize);
    }
    // This start value doubles as the result when no side has a lower texture; the cap below then
    // decides the height.
    fixed_t minsize = 32000 * UNIT;
    for (int i = 0; i < sector->linecount && sector->lines; ++i)
    {
        P_TicCost(P_COST_LINE);
        const line_t *line = sector->lines[i];
        if (line->sidenum[1] == -1)
        {
            continue;
        }
        for (int n = 0; n < 2; ++n)
        {
            const side_t *side = LineSide(line, n);
            if (side && side->bottomtexture > 0)
            {
                const fixed_t h = height_of(side->bottomtexture, minsize);
                if (h < minsize)
                {
                    minsize = h;
                }
            }
        }
    }
    // The sum is made in whole units and 64 bits, so it cannot overflow and fractions are dropped.
    // A floor at 100 with a 128 high texture gives 228; a floor at 1000 with no texture gives
    // 33000, cut to 32000.
    int64_t units = int64_t{sector->floorheight >> 16} + (minsize >> 16);
    if (units > 32000)
    {
        units = 32000;
    }
    // The shift is done on an unsigned value because shifting a negative signed number left is
    // undefined in older C++ standards.
    return static_cast<fixed_t>(static_cast<uint32_t>(static_cast<int32_t>(units)) << 16);
}

// Turns a chain link into a sector. The end mark -1 and any number outside the sector table both
// give null, which ends a walk.
sector_t *StairStep(int index)
{
    return index >= 0 && index < numsectors ? &sectors[index] : nullptr;
}

} // namespace

// Called when a floor arrives. The lock is -2 while a step moves, -1 once it has arrived and waits
// for the others, and 0 when free. With three steps, the first two arrivals leave -1 behind and
// the third one sets all three to 0.
void P_ReleaseStairLock(sector_t *sector)
{
    // Ordinary floors come through here too when they arrive; without a moving step's mark there
    // is nothing to release.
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
    // The search starts again from the arriving sector, this time towards the later steps.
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
    // The forward walk left step on the last sector of the chain, so following prevsec from there
    // reaches the whole stair, including the sector that has just arrived.
    for (int n = 0; step && n <= numsectors; ++n)
    {
        step->stairlock = 0;
        step = StairStep(step->prevsec);
    }
}

// Runs as the mover's thinker: moves the floor by one tic's speed and, on arrival, applies the
// texture and special changes the type asks for, then frees the sector.
void T_MoveFloorAdapter(thinker_t *thinker)
{
    // The registered pointer is the address of the thinker member, so this cast holds as long as
    // thinker stays first in floormover_t.
    auto *floor = reinterpret_cast<floormover_t *>(thinker);
    sector_t *sector = floor->sector;
    const plane_result_t r =
        P_MoveSectorPlane(sector, floor->speed, floor->floordestheight, floor->crush, PLANE_FLOOR, floor->direction);
    // The moving sound is started once in eight tics, counted on the level clock and not from the
    // mover's own start.
    if (leveltime % 8 == 0)
    {
        P_MoverSound(sector, sfx_stnmov, 2);
    }
    // A blocked floor returns here as well as one still on its way, so the mover stays and tries
    // again on its next run.
    if (r != PLANE_PASTDEST)
    {
        return;
    }
    // These types take over special, oldspecial and floor texture together. FLOOR_LOWER_AND_CHANGE
    // does so just when it was going down.
    const bool change_all = floor->type == FLOOR_GEN_CHANGE_ZERO || floor->type == FLOOR_GEN_CHANGE_TYPE ||
                            (floor->direction == -1 && floor->type == FLOOR_LOWER_AND_CHANGE);
    // The donut's ring leaves oldspecial alone, since EV_DoDonut fills in a new special and a
    // texture but no oldspecial.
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
    // Clearing floordata lets another mover start on this sector. The thinker itself is not freed
    // here, because it is the one now running; its function is swapped for the delayed removal,
    // and the relink comes after that swap.
    sector->floordata = nullptr;
    floor->thinker.function = P_RemoveFloorThinkerDelayed;
    P_RelinkThinkerClass(&floor->thinker);
    // This needs the arrival to be complete: it turns the step's own lock to -1 and then looks for
    // steps that still move.
    P_ReleaseStairLock(sector);
    P_MoverSound(sector, sfx_pstop, 0);
}

// Starts one mover on each tagged sector whose floor is free and returns true if there was at
// least one. The type is checked before any sector is touched, so a refused type leaves no
// half-filled mover behind.
bool EV_DoFloor(line_t *line, int type)
{
    bool started = false;
    switch (type)
    {
    case FLOOR_LOWER:
    case FLOOR_LOWER_TO_LOWEST:
    case FLOOR_TURBO_LOWER:
    case FLOOR_RAISE:
    case FLOOR_RAISE_TO_NEAREST:
    case FLOOR_LOWER_TO_NEAREST:
    case FLOOR_RAISE_TO_TEXTURE:
    case FLOOR_LOWER_AND_CHANGE:
    case FLOOR_RAISE_24:
    case FLOOR_RAISE_24_AND_CHANGE:
    case FLOOR_RAISE_CRUSH:
    case FLOOR_RAISE_TURBO:
    case FLOOR_RAISE_512:
        break;
    default:
        // Other kinds have starts of their own; a mover without a
        // direction would hold the sector for good.
        return false;
    }
    // The search begins after the sector number it is given: -1 starts it, s continues it, and a
    // negative result ends it.
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sector_t *sector = &sectors[s];
        if (P_SectorHasMover(sector, MOVER_FLOOR))
        {
            continue;
        }
        floormover_t *floor = NewFloorMover(sector);
        // The defaults are no crushing and one unit per tic; the cases below override them where a
        // type differs.
        floor->type = type;
        floor->crush = 0;
        floor->speed = UNIT;
        const fixed_t height = sector->floorheight;
        switch (type)
        {
        case FLOOR_LOWER:
            floor->direction = -1;
            floor->floordestheight = P_HighestSurroundingFloor(sector);
            break;
        case FLOOR_LOWER_TO_LOWEST:
            floor->direction = -1;
            floor->floordestheight = P_LowestSurroundingFloor(sector);
            break;
        case FLOOR_TURBO_LOWER:
            floor->direction = -1;
            floor->speed = 4 * UNIT;
            floor->floordestheight = P_HighestSurroundingFloor(sector);
            // The fast floor stops 8 units above its highest neighbour, unless it already stands
            // level with it. With that neighbour at 0, a floor at 128 goes to 8, while a floor at
            // 0 stays at 0.
            if (floor->floordestheight != height)
            {
                floor->floordestheight = Add32(floor->floordestheight, 8 * UNIT);
            }
            break;
        // Shares the plain raise below; the test on type after the height search then lowers the
        // destination by 8 units.
        case FLOOR_RAISE_CRUSH:
            floor->crush = 1;
            [[fallthrough]];
        case FLOOR_RAISE: {
            floor->direction = 1;
            const fixed_t lowest = P_LowestSurroundingCeiling(sector);
            // The sector's own ceiling caps the rise: with the lowest neighbouring ceiling at 200
            // and its own at 128 the floor stops at 128, or at 120 when crushing.
            floor->floordestheight = lowest < sector->ceilingheight ? lowest : sector->ceilingheight;
            if (type == FLOOR_RAISE_CRUSH)
            {
                floor->floordestheight = Add32(floor->floordestheight, -8 * UNIT);
            }
            break;
        }
        // Same destination as the raise to the nearest floor, at four times the speed.
        case FLOOR_RAISE_TURBO:
            floor->speed = 4 * UNIT;
            [[fallthrough]];
        case FLOOR_RAISE_TO_NEAREST:
            floor->direction = 1;
            floor->floordestheight = P_FindNextHighestFloor(sector, height);
            break;
        case FLOOR_LOWER_TO_NEAREST:
            floor->direction = -1;
            floor->floordestheight = P_FindNextLowestFloor(sector, height);
            break;
        case FLOOR_RAISE_TO_TEXTURE:
            floor->direction = 1;
            floor->floordestheight = ShortestLowerTextureDest(sector);
            break;
        // The sector's own texture and specials are stored first, so when no model sector is found
        // the arrival writes back the values it had at the start.
        case FLOOR_LOWER_AND_CHANGE: {
            floor->direction = -1;
            floor->floordestheight = P_LowestSurroundingFloor(sector);
            floor->texture = sector->floorpic;
            floor->newspecial = sector->special;
            floor->oldspecial = sector->oldspecial;
            // The model is searched at the destination height, so floordestheight has to be set
            // before this call.
            const sector_t *model = P_FindModelFloorSector(floor->floordestheight, s);
            if (model)
            {
                floor->texture = model->floorpic;
                floor->newspecial = model->special;
                floor->oldspecial = model->oldspecial;
            }
            break;
        }
        // Here the sector takes the front sector's look and specials at the start of the move.
        // T_MoveFloorAdapter has no arrival change for this type.
        case FLOOR_RAISE_24_AND_CHANGE:
            if (line->frontsector)
            {
                sector->floorpic = line->frontsector->floorpic;
                sector->special = line->frontsector->special;
                sector->oldspecial = line->frontsector->oldspecial;
            }
            [[fallthrough]];
        case FLOOR_RAISE_24:
            floor->direction = 1;
            // The step is counted from the height at the start: a floor at 40 goes to 64.
            floor->floordestheight = Add32(height, 24 * UNIT);
            break;
        case FLOOR_RAISE_512:
            floor->direction = 1;
            floor->floordestheight = Add32(height, 512 * UNIT);
            break;
        default:
            break;
        }
        started = true;
    }
    return started;
}

// Changes texture and specials at once, without a mover, so a sector whose floor is moving is not
// skipped.
bool EV_DoChange(line_t *line, int kind)
{
    bool changed = false;
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sector_t *sector = &sectors[s];
        // Set before the model is known: the result tells that the tag matched a sector, not that
        // a model was found.
        changed = true;
        // Kind 1 looks for a model at the sector's present floor height; other kinds copy from the
        // front of the line.
        const sector_t *model = kind == 1 ? P_FindModelFloorSector(sector->floorheight, s) : line->frontsector;
        if (model)
        {
            sector->floorpic = model->floorpic;
            sector->special = model->special;
            sector->oldspecial = model->oldspecial;
        }
    }
    return changed;
}

// Each free tagged sector begins a stair. From there the walk goes from step to step through
// two-sided lines that have the current step in front and a sector with the first step's floor
// texture behind, giving each new step a destination one step higher.
bool EV_BuildStairs(line_t *line, int kind)
{
    // The slow stair rises 8 units at a quarter unit per tic, so a first step needs 32 tics; the
    // turbo stair rises 16 at 4 units per tic and needs 4.
    const fixed_t stairsize = kind == STAIRS_TURBO_16 ? 16 * UNIT : 8 * UNIT;
    const fixed_t speed = kind == STAIRS_TURBO_16 ? 4 * UNIT : UNIT / 4;
    // Up to version 199 both kinds carry a crush value; later the turbo stair alone does.
    const int crush = demo_version <= 199 ? 10 : (kind == STAIRS_TURBO_16 ? 1 : 0);
    // The older height count also counts matching steps that were busy.
    const bool count_busy = comp[comp_stairs] || demo_version == 203;
    bool started = false;
    // Used when the tag walk restarts from the beginning: sectors numbered up to the last step of
    // the previous stair are passed over. At -1 it excludes nothing.
    int resume = -1;
    // The stairs' walks of the tag are one, restarted after each stair or
    // not.
    const tic_counted_once_t one_walk;
    int s = P_FindSectorFromLineTag(line, -1);
    while (s >= 0)
    {
        sector_t *sector = &sectors[s];
        if (s <= resume || P_SectorHasMover(sector, MOVER_FLOOR))
        {
            s = P_FindSectorFromLineTag(line, s);
            continue;
        }
        started = true;
        floormover_t *floor = NewFloorMover(sector);
        floor->type = FLOOR_BUILD_STAIR;
        floor->direction = 1;
        floor->speed = speed;
        floor->crush = crush;
        // The height is carried along the stair and ignores the later steps' own floors: a first
        // floor at 0 with 8 unit steps gives 8, 16, 24.
        fixed_t height = Add32(sector->floorheight, stairsize);
        floor->floordestheight = height;
        // Kept from the first step and compared with all later ones, so a different floor texture
        // ends the stair.
        const int16_t texture = sector->floorpic;
        sector_t *step = sector;
        // A stair once begun is built whole, as the tag walk is walked
        // whole: each step taken draws its lines.
        for (bool more = true; more;)
        {
            // The scan starts over with the new step's lines after each step taken; a full scan
            // that takes none ends the stair.
            more = false;
            for (int i = 0; i < step->linecount && step->lines; ++i)
            {
                P_TicCost(P_COST_LINE);
                const line_t *l = step->lines[i];
                if (!(l->flags & ML_TWOSIDED) || l->frontsector != step)
                {
                    continue;
                }
                sector_t *next = l->backsector;
                if (!next || next->floorpic != texture)
                {
                    continue;
                }
                // The place of this addition decides the height after a busy match. With the last
                // step at 16 and size 8, one busy neighbour before a free one puts the free one at
                // 32 here, but at 24 when busy ones are not counted.
                if (count_busy)
                {
                    height = Add32(height, stairsize);
                }
                // Steps already taken have a mover by now, so a closed ring of sectors ends the
                // stair instead of looping.
                if (P_SectorHasMover(next, MOVER_FLOOR))
                {
                    continue;
                }
                if (!count_busy)
                {
                    height = Add32(height, stairsize);
                }
                step = next;
                floor = NewFloorMover(step);
                floor->type = FLOOR_BUILD_STAIR;
                floor->direction = 1;
                floor->speed = speed;
                floor->crush = crush;
                floor->floordestheight = height;
                more = true;
                break;
            }
        }
        const int last = static_cast<int>(step - sectors);
        // Without the compatibility option the search goes on after the sector this stair began
        // in. A stair from sector 5 to sector 9 would still let a tagged sector 7 start one, where
        // the other two rules move on past 9.
        if (!comp[comp_stairs])
        {
            s = P_FindSectorFromLineTag(line, s);
        }
        else if (demo_version == 203)
        {
            s = P_FindSectorFromLineTag(line, last);
        }
        else
        {
            // The walk goes back to the first tagged sector and leaves the skipping to resume.
            resume = last;
            s = P_FindSectorFromLineTag(line, -1);
        }
    }
    return started;
}

namespace
{

// From version 200 on a floor mover alone makes a sector busy; before that a ceiling mover or a
// light effect does too.
bool DonutBusy(const sector_t *sector)
{
    if (demo_version >= 200)
    {
        return sector->floordata != nullptr;
    }
    return sector->floordata || sector->ceilingdata || sector->lightingdata;
}

} // namespace

// Finds three sectors: the tagged pillar, the ring around it and the one beyond the ring. The last
// gives the height both movers head for and the texture the ring takes on arrival.
bool EV_DoDonut(line_t *line)
{
    bool result = false;
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sector_t *s1 = &sectors[s];
        // A sector without lines has nothing around it.
        if (DonutBusy(s1) || s1->linecount <= 0 || !s1->lines)
        {
            continue;
        }
        // The pillar's first line alone decides which sector is the ring.
        const line_t *first = s1->lines[0];
        sector_t *s2 = nullptr;
        if (comp[comp_model])
        {
            if (!(first->flags & ML_TWOSIDED))
            {
                continue;
            }
            // Takes the side that is not the pillar; it may be null, which the check on s2 below
            // catches.
            s2 = first->frontsector == s1 ? first->backsector : first->frontsector;
        }
        else if (first->frontsector != s1)
        {
            // Both sides are compared, so a line with the pillar on both sides leaves s2 null and
            // the sector is skipped.
            s2 = first->frontsector;
        }
        else if (first->backsector != s1)
        {
            s2 = first->backsector;
        }
        // The ring's busy test is dropped under comp_floors; its lines are needed for the next
        // search either way.
        if (!s2 || (!comp[comp_floors] && DonutBusy(s2)) || s2->linecount <= 0 || !s2->lines)
        {
            continue;
        }
        const line_t *across = nullptr;
        for (int i = 0; i < s2->linecount; ++i)
        {
            P_TicCost(P_COST_LINE);
            const line_t *l = s2->lines[i];
            // The old rule accepts a line with no back sector as the outer edge, the newer one
            // does not. The branch for a missing back sector below is therefore reached under
            // comp_model alone.
            if (comp[comp_model] ? l->backsector != s1 : (l->backsector && l->backsector != s1))
            {
                across = l;
                break;
            }
        }
        if (!across)
        {
            continue;
        }
        fixed_t s3_floorheight;
        int16_t s3_floorpic;
        if (across->backsector)
        {
            s3_floorheight = across->backsector->floorheight;
            s3_floorpic = across->backsector->floorpic;
        }
        else
        {
            // The classic executable read a sector record through the
            // missing back sector: the values come from its memory dump.
            const long line_index = line >= lines && line < lines + numlines ? long(line - lines) : -1L;
            I_Printf(PRINT_WARNING, "EV_DoDonut: Access violation at linedef %ld, sector %ld.\n", line_index,
                     long(s));
            // Without the emulation no mover starts for this sector, yet the line still reports
            // success.
            if (demo_version >= 200 || !overflow[emu_donut].enabled)
            {
                result = true;
                continue;
            }
            overflow[emu_donut].triggered = 1;
            int32_t height = 0;
            int16_t pic = 0;
            I_GetMemoryValue(0, &height, 4);
            I_GetMemoryValue(8, &pic, 2);
            // A flat number outside 1 to numflats - 1 is replaced by 22, or by the last flat when
            // there are fewer: with 10 flats it becomes 9.
            if (pic <= 0 || pic >= numflats)
            {
                pic = static_cast<int16_t>(numflats - 1 < 22 ? numflats - 1 : 22);
            }
            s3_floorheight = height;
            s3_floorpic = pic;
        }
        floormover_t *ring = NewFloorMover(s2);
        // This type makes the arrival write the zero special and the outer texture into the ring.
        ring->type = FLOOR_DONUT_RAISE;
        ring->crush = 0;
        ring->direction = 1;
        ring->speed = UNIT / 2;
        ring->newspecial = 0;
        ring->texture = s3_floorpic;
        ring->floordestheight = s3_floorheight;
        floormover_t *pillar = NewFloorMover(s1);
        // A plain lowering type, so the pillar keeps its texture and special when it arrives.
        pillar->type = FLOOR_LOWER;
        pillar->crush = 0;
        pillar->direction = -1;
        pillar->speed = UNIT / 2;
        pillar->floordestheight = s3_floorheight;
        result = true;
    }
    return result;
}

// --- Elevators ---

bool EV_DoElevator(line_t *line, int type)
{
    bool started = false;
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sector_t *sector = &sectors[s];
        // The elevator owns both planes, so a mover on either one rules the sector out.
        if (sector->floordata || sector->ceilingdata)
        {
            continue;
        }
        auto *elevator = static_cast<elevator_t *>(P_NewThinkerBlock(sizeof(elevator_t)));
        elevator->thinker.function = T_MoveElevatorAdapter;
        P_AddThinker(&elevator->thinker);
        // Both pointers name the same thinker, which keeps separate floor and ceiling movers away
        // until the arrival clears the two together.
        sector->floordata = &elevator->thinker;
        sector->ceilingdata = &elevator->thinker;
        elevator->type = type;
        elevator->sector = sector;
        elevator->speed = 4 * UNIT;
        const fixed_t floor = sector->floorheight;
        switch (type)
        {
        case ELEV_DOWN:
            elevator->direction = -1;
            elevator->floordestheight = P_FindNextLowestFloor(sector, floor);
            break;
        // Goes to the floor height in front of the line. A floor already at that height gets
        // direction -1 and a destination equal to where it stands.
        case ELEV_CURRENT:
            elevator->floordestheight = line->frontsector ? line->frontsector->floorheight : floor;
            elevator->direction = elevator->floordestheight > floor ? 1 : -1;
            break;
        // All types other than down and current go up to the next higher floor.
        default:
            elevator->direction = 1;
            elevator->floordestheight = P_FindNextHighestFloor(sector, floor);
            break;
        }
        // The room between floor and ceiling is kept: with floor 0, ceiling 128 and destination
        // 64, the ceiling goes to 192.
        const fixed_t room = Sub32(sector->ceilingheight, floor);
        elevator->ceilingdestheight = Add32(elevator->floordestheight, room);
        started = true;
    }
    return started;
}

void T_MoveElevatorAdapter(thinker_t *thinker)
{
    auto *elevator = reinterpret_cast<elevator_t *>(thinker);
    sector_t *sector = elevator->sector;
    const int direction = elevator->direction;
    // The leading plane moves first: the ceiling going down, the floor
    // going up; when it is blocked the other one stays this tic.
    const int lead = direction < 0 ? PLANE_CEILING : PLANE_FLOOR;
    // Going up, the ceiling follows; going down, the floor does.
    const int follow = direction < 0 ? PLANE_FLOOR : PLANE_CEILING;
    const fixed_t lead_dest = lead == PLANE_CEILING ? elevator->ceilingdestheight : elevator->floordestheight;
    const fixed_t follow_dest = follow == PLANE_CEILING ? elevator->ceilingdestheight : elevator->floordestheight;
    const plane_result_t r = P_MoveSectorPlane(sector, elevator->speed, lead_dest, 0, lead, direction);
    // Returning before the second move keeps the planes the same distance apart while something is
    // in the way.
    if (r == PLANE_CRUSHED)
    {
        if (leveltime % 8 == 0)
        {
            P_MoverSound(sector, sfx_stnmov, 2);
        }
        return;
    }
    P_MoveSectorPlane(sector, elevator->speed, follow_dest, 0, follow, direction);
    if (leveltime % 8 == 0)
    {
        P_MoverSound(sector, sfx_stnmov, 2);
    }
    // The leading plane alone decides the arrival, as both have the same distance and speed; the
    // result of the second move is not looked at.
    if (r == PLANE_PASTDEST)
    {
        sector->floordata = nullptr;
        sector->ceilingdata = nullptr;
        elevator->thinker.function = P_RemoveElevatorThinkerDelayed;
        P_RelinkThinkerClass(&elevator->thinker);
        P_MoverSound(sector, sfx_pstop, 0);
    }
}
