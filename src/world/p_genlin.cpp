// Generalised line specials.  A generalised special packs a sector mover's
// parameters into the bits of the line's special; this file owns decoding
// them (speed, target, model and change, crush, step, delay, kind) and the
// choice of sectors, then hands the work to the ordinary floor, ceiling,
// door, stair and lift movers, which run exactly as for the fixed specials.
// Also here: the neighbour searches only these specials use.
#include "world/p_genlin.h"

#include <cstring>

#include "actors/p_ticcost.h"
#include "core/m_random.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "render/r_data.h"
#include "saves/p_saveg.h"

namespace
{

// One map unit in 16.16 fixed point.
constexpr fixed_t GEN_UNIT = 0x10000;
// Counted in whole map units, not fixed point; times GEN_UNIT it is 2097152000, which still fits a
// signed 32-bit value.
constexpr int32_t HEIGHT_LIMIT = 32000;

// The special is kept as a signed 16-bit number. Without the cast a value with the top bit set
// would be sign-extended, 0x8000 turning into 0xFFFF8000, and no longer compare as its bit
// pattern.
unsigned Special(const line_t *line)
{
    return static_cast<uint16_t>(line->special);
}

// The two push triggers act on the sector behind the line instead of the tag; DoorLightTag and
// EV_DoGenStairs ask the same question.
bool IsPush(unsigned special)
{
    const unsigned trigger = special & GEN_TRIGGER_MASK;
    return trigger == GEN_TRIGGER_PUSH_ONCE || trigger == GEN_TRIGGER_PUSH_REPEAT;
}

int SectorIndex(const sector_t *sector)
{
    return static_cast<int>(sector - sectors);
}

// Runs `make` on the sectors the line selects: the sector behind a push
// line, else every tagged sector that `busy` does not rule out.  `result`
// is the result so far (restarts of stopped movers).
template <typename Busy, typename Make>
bool ForSelectedSectors(line_t *line, bool result, Busy busy, Make make)
{
    // The tag plays no part in choosing the sector here. A missing or busy back sector gives back
    // the earlier result, so a restart already counted is not lost.
    if (IsPush(Special(line)))
    {
        sector_t *sector = line->backsector;
        if (!sector || busy(sector))
        {
            return result;
        }
        make(sector);
        return true;
    }
    // One free sector is enough for true, and busy ones do not undo it. The make callback has to
    // store its mover in the sector, since busy looks there.
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sector_t *sector = &sectors[s];
        if (busy(sector))
        {
            continue;
        }
        make(sector);
        result = true;
    }
    return result;
}

bool FloorBusy(sector_t *sector)
{
    return P_SectorHasMover(sector, MOVER_FLOOR);
}

bool CeilingBusy(sector_t *sector)
{
    return P_SectorHasMover(sector, MOVER_CEILING);
}

// A line has two sides for the texture searches: by its flag under the
// old model rule, by its second side otherwise.
bool TwoSided(const line_t *line)
{
    return comp[comp_model] ? (line->flags & ML_TWOSIDED) != 0 : line->sidenum[1] != -1;
}

// Shared by the lower and upper texture searches; pick names the texture to read from a side. When
// nothing matches, the start value comes back, and TextureRelative clamps the height made from it.
template <typename Pick>
fixed_t ShortestTexture(sector_t *sector, Pick pick)
{
    fixed_t shortest = comp[comp_model] ? 0x7FFFFFFF : HEIGHT_LIMIT * GEN_UNIT;
    for (int i = 0; i < sector->linecount && sector->lines; ++i)
    {
        P_TicCost(P_COST_LINE);
        const line_t *line = sector->lines[i];
        if (!line || !TwoSided(line))
        {
            continue;
        }
        for (int side = 0; side < 2; ++side)
        {
            const int32_t n = line->sidenum[side];
            // Side numbers are checked against the table, so the missing side of a one-sided line
            // and a damaged number are both passed over.
            if (n < 0 || n >= numsides || !sides)
            {
                continue;
            }
            const int texture = pick(sides[n]);
            // Texture 0 stands for no texture and is left out under both rules; a missing height
            // table leaves the start value standing.
            if (texture > 0 && texture < numtextures && textureheight && textureheight[texture] < shortest)
            {
                shortest = textureheight[texture];
            }
        }
    }
    return shortest;
}

// A height a texture's length away from `height` in the direction,
// clamped to the map's height limits.
fixed_t TextureRelative(fixed_t height, int direction, fixed_t shortest)
{
    // Worked in whole units and 64 bits, so the sum cannot overflow before it is clamped. Height
    // 64 going down by 128 gives -64; height 1000 going up by 32000 gives 33000, cut to 32000.
    int64_t d = static_cast<int64_t>(height >> FRACBITS) + direction * static_cast<int64_t>(shortest >> FRACBITS);
    if (d < -HEIGHT_LIMIT)
    {
        d = -HEIGHT_LIMIT;
    }
    if (d > HEIGHT_LIMIT)
    {
        d = HEIGHT_LIMIT;
    }
    // A multiplication instead of a shift, so negative heights convert correctly too.
    return static_cast<fixed_t>(d * GEN_UNIT);
}

// Creates any of the mover types that hold a member named thinker. The sector pointer and the
// active lists are left to the caller.
template <typename T>
T *NewThinker(void (*function)(thinker_t *))
{
    auto *record = static_cast<T *>(P_NewThinkerBlock(sizeof(T)));
    // The record is cleared before function and links are set, so fields a caller leaves out are
    // zero. It works by plain memory, so T must stay a simple data type.
    std::memset(record, 0, sizeof(T));
    record->thinker.function = function;
    P_AddThinker(&record->thinker);
    return record;
}

void SectorSound(sector_t *sector, int sound)
{
    P_MoverSound(sector, sound, 0);
}

// The door-light switch: its game value in strict mode, else the
// configured one.  With it off, push doors drive the lights of their tag.
int DoorLightTag(const line_t *line)
{
    const int doorlight = strictmode ? comp[comp_doorlight] : default_comp[comp_doorlight];
    // The tag is passed on just for a push line with the switch at zero; in other cases the door
    // gets 0.
    return !doorlight && IsPush(Special(line)) ? line->tag : 0;
}

// Sets what all generalised doors share; the caller adds direction, speed, type, top height and
// wait. A door moves the ceiling, so it occupies ceilingdata and its callers test with
// CeilingBusy.
door_t *NewDoor(sector_t *sector, line_t *line)
{
    auto *door = NewThinker<door_t>(T_VerticalDoorAdapter);
    sector->ceilingdata = &door->thinker;
    door->sector = sector;
    // The line goes through P_LevelLine before it is kept, because the door outlives this call.
    door->line = P_LevelLine(line);
    door->lighttag = DoorLightTag(line);
    return door;
}

// Waits in tics, 35 to the second: about 1, 4.3, 8.6 and 30 seconds.
constexpr int door_delays[4] = {35, 150, 300, 1050};
// In seconds these are 1, 3, 5 and 10.
constexpr int lift_delays[4] = {35, 105, 175, 350};
// A table and not a shift, because the steps are uneven: a quarter, a half, 2 and 4 units per tic.
constexpr fixed_t stair_speeds[4] = {GEN_UNIT / 4, GEN_UNIT / 2, 2 * GEN_UNIT, 4 * GEN_UNIT};
constexpr fixed_t lift_speeds[4] = {2 * GEN_UNIT, 4 * GEN_UNIT, 8 * GEN_UNIT, 16 * GEN_UNIT};
// About a third of the lift_speeds entry in the same place: 2 units are 131072, and a third of
// that is 43690. Each entry is twice the one before.
constexpr fixed_t beta_lift_speeds[4] = {43690, 87380, 174760, 349520};

} // namespace

// --- Searches ---

fixed_t P_NextCeilingAbove(sector_t *sector, fixed_t height)
{
    // The flag is needed because best starts at the given height, which is below all candidates,
    // so the first one has to be taken without comparing.
    bool found = false;
    fixed_t best = height;
    for (int i = 0; i < sector->linecount && sector->lines; ++i)
    {
        P_TicCost(P_COST_LINE);
        const sector_t *other = P_AdjacentSector(sector->lines[i], sector);
        // From 128 with neighbours at 160, 144 and 100, the first gives 160, the second improves
        // it to 144 and the third is not above 128.
        if (other && other->ceilingheight > height && (!found || other->ceilingheight < best))
        {
            best = other->ceilingheight;
            found = true;
        }
    }
    // With no higher neighbour this is the height passed in, which makes a destination equal to
    // the start.
    return best;
}

// The mirror of the search above: the highest neighbouring ceiling strictly below height, or
// height itself if there is none.
fixed_t P_NextCeilingBelow(sector_t *sector, fixed_t height)
{
    bool found = false;
    fixed_t best = height;
    for (int i = 0; i < sector->linecount && sector->lines; ++i)
    {
        P_TicCost(P_COST_LINE);
        const sector_t *other = P_AdjacentSector(sector->lines[i], sector);
        if (other && other->ceilingheight < height && (!found || other->ceilingheight > best))
        {
            best = other->ceilingheight;
            found = true;
        }
    }
    return best;
}

// Returns a texture's height, not a destination; TextureRelative turns it into one.
fixed_t P_ShortestLowerTexture(sector_t *sector)
{
    return ShortestTexture(sector, [](const side_t &side) { return int{side.bottomtexture}; });
}

fixed_t P_ShortestUpperTexture(sector_t *sector)
{
    return ShortestTexture(sector, [](const side_t &side) { return int{side.toptexture}; });
}

// --- Floors and ceilings ---

namespace
{

// The fields floor and ceiling specials share, decoded from the number.
struct gen_plane_t
{
    int crush;
    // 1 for up, -1 for down; it is also used as a factor for distances.
    int direction;
    fixed_t speed;
    // An index into the destination cases of EV_DoGenFloor and EV_DoGenCeiling, which read the
    // same number differently.
    unsigned target;
    // 0 for no change, 1 for the texture with specials cleared, 2 for the texture alone, anything
    // else for texture and specials.
    unsigned change;
    // True looks for the model sector by height, false takes the one in front of the line.
    bool numeric_model;
};

// Ceilings are decoded with the floor masks too, so both kinds must share one bit layout.
gen_plane_t DecodeGenPlane(unsigned value)
{
    // Filled by position, so the values have to stay in the order of the fields. The speed field
    // is a power of two: 0 gives one unit per tic, 2 gives four.
    return {
        (value & GEN_FLOOR_CRUSH) ? 1 : 0,
        (value & GEN_FLOOR_UP) ? 1 : -1,
        GEN_UNIT << ((value & GEN_FLOOR_SPEED_MASK) >> GEN_FLOOR_SPEED_SHIFT),
        (value & GEN_FLOOR_TARGET_MASK) >> GEN_FLOOR_TARGET_SHIFT,
        (value & GEN_FLOOR_CHANGE_MASK) >> GEN_FLOOR_CHANGE_SHIFT,
        (value & GEN_FLOOR_MODEL) != 0,
    };
}

} // namespace

bool EV_DoGenFloor(line_t *line)
{
    // Plain names: a lambda may not capture structured bindings in every
    // compiler this builds with.
    const gen_plane_t plane = DecodeGenPlane(Special(line));
    const int crush = plane.crush, direction = plane.direction;
    const fixed_t speed = plane.speed;
    const unsigned target = plane.target, change = plane.change;
    const bool numeric_model = plane.numeric_model;

    // The callback runs for sectors that FloorBusy has let through, so overwriting floordata below
    // loses no running mover.
    return ForSelectedSectors(line, false, FloorBusy, [&](sector_t *sector) {
        auto *floor = NewThinker<floormover_t>(T_MoveFloorAdapter);
        sector->floordata = &floor->thinker;
        floor->crush = crush;
        floor->direction = direction;
        floor->speed = speed;
        floor->sector = sector;
        // The sector's own values are stored first; with type FLOOR_GEN the arrival copies none of
        // them, and the change code below replaces them where needed.
        floor->texture = sector->floorpic;
        floor->newspecial = sector->special;
        floor->oldspecial = sector->oldspecial;
        floor->type = FLOOR_GEN;

        const fixed_t h = sector->floorheight;
        switch (target)
        {
        case 0: floor->floordestheight = P_HighestSurroundingFloor(sector); break;
        case 1: floor->floordestheight = P_LowestSurroundingFloor(sector); break;
        case 2:
            // The nearest neighbouring floor in the direction of travel; the other relative
            // targets below also depend on the direction.
            floor->floordestheight = direction == 1 ? P_FindNextHighestFloor(sector, h) : P_FindNextLowestFloor(sector, h);
            break;
        case 3: floor->floordestheight = P_LowestSurroundingCeiling(sector); break;
        case 4: floor->floordestheight = sector->ceilingheight; break;
        case 5: floor->floordestheight = TextureRelative(h, direction, P_ShortestLowerTexture(sector)); break;
        // Signed by the direction: from 64, going down leads to 40 and going up to 88.
        case 6: floor->floordestheight = Add32(h, direction * 24 * GEN_UNIT); break;
        default: floor->floordestheight = Add32(h, direction * 32 * GEN_UNIT); break;
        }

        if (change == 0)
        {
            return;
        }
        const sector_t *model;
        if (numeric_model)
        {
            // Targets 3 and 4 are ceiling heights, so the model is the sector whose ceiling
            // matches; the other targets are compared with floors.
            model = target == 3 || target == 4 ? P_FindModelCeilingSector(floor->floordestheight, SectorIndex(sector))
                                               : P_FindModelFloorSector(floor->floordestheight, SectorIndex(sector));
        }
        else
        {
            model = line->frontsector;
        }
        // Without a model the floor still moves, keeping type FLOOR_GEN and so changing nothing on
        // arrival.
        if (!model)
        {
            return;
        }
        floor->texture = model->floorpic;
        // The type chosen here is what T_MoveFloorAdapter tests on arrival; until then the sector
        // keeps its old look and specials.
        switch (change)
        {
        case 1:
            floor->newspecial = 0;
            floor->oldspecial = 0;
            floor->type = FLOOR_GEN_CHANGE_ZERO;
            break;
        case 2: floor->type = FLOOR_GEN_CHANGE_TEXTURE; break;
        default:
            floor->newspecial = model->special;
            floor->oldspecial = model->oldspecial;
            floor->type = FLOOR_GEN_CHANGE_TYPE;
            break;
        }
    });
}

bool EV_DoGenCeiling(line_t *line)
{
    // Plain names: a lambda may not capture structured bindings in every
    // compiler this builds with.
    const gen_plane_t plane = DecodeGenPlane(Special(line));
    const int crush = plane.crush, direction = plane.direction;
    const fixed_t speed = plane.speed;
    const unsigned target = plane.target, change = plane.change;
    const bool numeric_model = plane.numeric_model;

    // Follows the floor version, but with the ceiling's destinations, and ends by entering the
    // mover in the active list.
    return ForSelectedSectors(line, false, CeilingBusy, [&](sector_t *sector) {
        auto *ceiling = NewThinker<ceiling_t>(T_MoveCeilingAdapter);
        sector->ceilingdata = &ceiling->thinker;
        ceiling->crush = crush;
        ceiling->direction = direction;
        ceiling->speed = speed;
        ceiling->sector = sector;
        // The sector's tag is stored, not the line's; EV_DoGenCrusher compares it with a line's
        // tag when it restarts stopped ceilings.
        ceiling->tag = sector->tag;
        ceiling->texture = sector->ceilingpic;
        ceiling->newspecial = sector->special;
        ceiling->oldspecial = sector->oldspecial;
        ceiling->type = CEIL_GEN;

        const fixed_t h = sector->ceilingheight;
        fixed_t t;
        switch (target)
        {
        case 0: t = P_HighestSurroundingCeiling(sector); break;
        case 1: t = P_LowestSurroundingCeiling(sector); break;
        case 2: t = direction == 1 ? P_NextCeilingAbove(sector, h) : P_NextCeilingBelow(sector, h); break;
        // Targets 3 and 4 are floors here, the reverse of the floor special.
        case 3: t = P_HighestSurroundingFloor(sector); break;
        case 4: t = sector->floorheight; break;
        case 5: t = TextureRelative(h, direction, P_ShortestUpperTexture(sector)); break;
        case 6: t = Add32(h, direction * 24 * GEN_UNIT); break;
        default: t = Add32(h, direction * 32 * GEN_UNIT); break;
        }
        // The destination goes into the field for the direction of travel; the other one keeps the
        // zero from NewThinker.
        if (direction == 1)
        {
            ceiling->topheight = t;
        }
        else
        {
            ceiling->bottomheight = t;
        }

        if (change != 0)
        {
            const sector_t *model;
            if (numeric_model)
            {
                // The model is matched on the kind of plane the target came from: floors for 3 and
                // 4, ceilings for the rest.
                model = target == 3 || target == 4 ? P_FindModelFloorSector(t, SectorIndex(sector))
                                                   : P_FindModelCeilingSector(t, SectorIndex(sector));
            }
            else
            {
                model = line->frontsector;
            }
            // With no model found the type stays CEIL_GEN and the ceiling moves without a change.
            if (model)
            {
                ceiling->texture = model->ceilingpic;
                switch (change)
                {
                case 1:
                    ceiling->newspecial = 0;
                    ceiling->oldspecial = 0;
                    ceiling->type = CEIL_GEN_CHANGE_ZERO;
                    break;
                case 2: ceiling->type = CEIL_GEN_CHANGE_TEXTURE; break;
                default:
                    ceiling->newspecial = model->special;
                    ceiling->oldspecial = model->oldspecial;
                    ceiling->type = CEIL_GEN_CHANGE_TYPE;
                    break;
                }
            }
        }
        // Comes last, when the record is complete. The active list is what EV_DoGenCrusher walks
        // to find stopped ceilings.
        P_AddActiveCeiling(ceiling);
    });
}

// --- Lifts ---

bool EV_DoGenLift(line_t *line)
{
    const unsigned value = Special(line);
    const unsigned target = (value & GEN_LIFT_TARGET_MASK) >> GEN_LIFT_TARGET_SHIFT;
    const unsigned speed_field = (value & GEN_LIFT_SPEED_MASK) >> GEN_LIFT_SPEED_SHIFT;
    // The speed field picks the same place in either table; beta emulation uses the slower one.
    const fixed_t speed = beta_emulation ? beta_lift_speeds[speed_field] : lift_speeds[speed_field];
    const int wait = lift_delays[(value & GEN_LIFT_DELAY_MASK) >> GEN_LIFT_DELAY_SHIFT];

    // A perpetual lift line first restarts the stopped platforms of its
    // tag; that does not count as starting one.
    if (target == 3)
    {
        for (platlist_t *node = activeplats; node; node = node->next)
        {
            P_TicCost(P_COST_THINKER);
            plat_t *plat = node->plat;
            // Matched on the line's tag, also for a push line, whose new lift would go to the
            // sector behind it.
            if (plat->tag == line->tag && plat->status == PLAT_IN_STASIS)
            {
                if (plat->type == PLAT_TOGGLE_UP_DOWN)
                {
                    // A toggle goes the opposite way to the one it had when stopped; the other
                    // types below resume their old status.
                    plat->status = plat->oldstatus == PLAT_UP ? PLAT_DOWN : PLAT_UP;
                }
                else
                {
                    plat->status = plat->oldstatus;
                }
                // The thinker function is set again along with the status, so the platform moves
                // on its coming tics.
                plat->thinker.function = T_PlatRaiseAdapter;
            }
        }
    }

    return ForSelectedSectors(line, false, FloorBusy, [&](sector_t *sector) {
        auto *plat = NewThinker<plat_t>(T_PlatRaiseAdapter);
        sector->floordata = &plat->thinker;
        plat->sector = sector;
        plat->type = PLAT_GEN_LIFT;
        plat->crush = 0;
        plat->tag = line->tag;
        // The height at the start is the top of the travel; the perpetual case below may raise it.
        plat->high = sector->floorheight;
        plat->status = PLAT_DOWN;
        switch (target)
        {
        case 0: plat->low = P_LowestSurroundingFloor(sector); break;
        // The nearest lower neighbour, where target 0 takes the lowest one.
        case 1: plat->low = P_FindNextLowestFloor(sector, sector->floorheight); break;
        case 2:
        {
            const fixed_t lowest = P_LowestSurroundingCeiling(sector);
            // Capped at the sector's own floor, so the low end is not above the point the lift
            // starts from.
            plat->low = lowest < sector->floorheight ? lowest : sector->floorheight;
            break;
        }
        default:
        {
            plat->type = PLAT_GEN_PERPETUAL;
            const fixed_t lowest = P_LowestSurroundingFloor(sector);
            const fixed_t highest = P_HighestSurroundingFloor(sector);
            // The range is widened to take in the sector's own floor. At 64 with neighbours at 32
            // and 96 it runs from 32 to 96; with all neighbours at 96 it runs from 64 to 96.
            plat->low = lowest < sector->floorheight ? lowest : sector->floorheight;
            plat->high = highest > sector->floorheight ? highest : sector->floorheight;
            // The low bit picks the first status, so the values 0 and 1 of the platform states
            // matter here. One number is drawn per sector in walk order; more, fewer or reordered
            // draws would shift later random results.
            plat->status = P_Random(3) & 1;
            break;
        }
        }
        plat->speed = speed;
        plat->wait = wait;
        SectorSound(sector, sfx_pstart);
        P_AddActivePlat(plat);
    });
}

// --- Stairs ---

namespace
{

// Makes one stair step and locks its sector: -2 marks it as moving for P_ReleaseStairLock. The
// step starts as the end of the chain with nextsec at -1; prevsec is left to the caller.
floormover_t *NewStep(sector_t *sector, int direction, fixed_t speed, fixed_t dest)
{
    auto *floor = NewThinker<floormover_t>(T_MoveFloorAdapter);
    sector->floordata = &floor->thinker;
    floor->type = FLOOR_GEN_BUILD_STAIR;
    floor->crush = 0;
    floor->direction = direction;
    floor->sector = sector;
    floor->speed = speed;
    floor->floordestheight = dest;
    sector->stairlock = -2;
    sector->nextsec = -1;
    return floor;
}

// The next step of a stair: the first matching neighbour behind a line of
// the current step that may still be taken.  `height` follows the rules of
// each compatibility level.
sector_t *NextStep(sector_t *current, int16_t texture, bool ignore_texture, fixed_t rise, fixed_t &height)
{
    for (int i = 0; i < current->linecount && current->lines; ++i)
    {
        P_TicCost(P_COST_LINE);
        const line_t *line = current->lines[i];
        // Just lines with the current step in front lead on, so the way the lines face sets the
        // course of the stair.
        if (!line || !line->backsector || line->frontsector != current)
        {
            continue;
        }
        sector_t *next = line->backsector;
        if (!ignore_texture && next->floorpic != texture)
        {
            continue;
        }
        // Above version 201 the height grows for a step that is taken and not for a busy
        // neighbour. With rise 8 and height 8, a locked neighbour before a free one still gives
        // the free one 16.
        if (demo_version > 201)
        {
            // A non-zero lock also refuses steps that have arrived while the rest of their stair
            // is moving.
            if (next->floordata || next->stairlock)
            {
                continue;
            }
            height = Add32(height, rise);
            return next;
        }
        // Added before the busy tests, so passed-over neighbours count as well: the example above
        // gives 24. The height is a reference, so this stays even if no step is found.
        height = Add32(height, rise);
        if (demo_version >= 200)
        {
            if (next->floordata || next->stairlock)
            {
                continue;
            }
            return next;
        }
        // Below version 200 a ceiling mover or a light effect also makes the neighbour busy.
        if (next->floordata || next->ceilingdata || next->lightingdata || next->stairlock)
        {
            continue;
        }
        return next;
    }
    return nullptr;
}

} // namespace

// Builds a linked, locked stair from each selected sector. The prevsec and nextsec links let
// P_ReleaseStairLock find all the steps when one of them arrives.
bool EV_DoGenStairs(line_t *line)
{
    const unsigned value = Special(line);
    const int direction = (value & GEN_STAIR_UP) ? 1 : -1;
    const fixed_t speed = stair_speeds[(value & GEN_STAIR_SPEED_MASK) >> GEN_STAIR_SPEED_SHIFT];
    static constexpr int steps[4] = {4, 8, 16, 24};
    // Signed by the direction: a step of 16 going down is -16 units, so adding it serves both
    // ways.
    const fixed_t rise = direction * steps[(value & GEN_STAIR_STEP_MASK) >> GEN_STAIR_STEP_SHIFT] * GEN_UNIT;
    const bool ignore_texture = (value & GEN_STAIR_IGNORE_TEXTURE) != 0;

    // The lock is tested beside the mover because a step may have lost its mover while its stair
    // is still unfinished.
    auto busy = [](sector_t *sector) { return P_SectorHasMover(sector, MOVER_FLOOR) || sector->stairlock != 0; };
    const bool started = ForSelectedSectors(line, false, busy, [&](sector_t *sector) {
        const int16_t texture = sector->floorpic;
        // Holds the height of the step last made; NextStep moves it on by reference.
        fixed_t height = Add32(sector->floorheight, rise);
        NewStep(sector, direction, speed, height);
        sector->prevsec = -1;
        sector_t *current = sector;
        // Each step taken is locked, so no sector becomes a step twice.
        // A stair once begun is built whole: each step draws its lines.
        for (int n = 0; n < numsectors; ++n)
        {
            sector_t *next = NextStep(current, texture, ignore_texture, rise, height);
            if (!next)
            {
                break;
            }
            // The forward link is set on the old step and the back link on the new one. NewStep
            // resets nextsec of the new step, which is not the one written here.
            current->nextsec = SectorIndex(next);
            NewStep(next, direction, speed, height);
            next->prevsec = SectorIndex(current);
            current = next;
        }
    });

    // A tagged line that started a stair has its direction bit flipped, so its next use builds the
    // other way. Push lines keep theirs.
    if (started && !IsPush(value))
    {
        // The line is marked before its special is overwritten, and just once.
        if (!line->dirty)
        {
            P_DirtyLine(line);
        }
        // Stored in 16 signed bits again; Special gives the full bit pattern back on the next use.
        line->special = static_cast<int16_t>(value ^ GEN_STAIR_UP);
    }
    return started;
}

// --- Crushers ---

bool EV_DoGenCrusher(line_t *line)
{
    const unsigned value = Special(line);
    // The field is a power of two: 0 gives one unit per tic, 3 gives eight.
    const fixed_t speed = GEN_UNIT << ((value & GEN_CRUSHER_SPEED_MASK) >> GEN_CRUSHER_SPEED_SHIFT);
    const int type = (value & GEN_CRUSHER_SILENT) ? CEIL_GEN_SILENT_CRUSHER : CEIL_GEN_CRUSHER;

    bool restarted = false;
    for (ceilinglist_t *node = activeceilings; node; node = node->next)
    {
        P_TicCost(P_COST_THINKER);
        ceiling_t *ceiling = node->ceiling;
        // Direction 0 marks a stopped ceiling; olddirection holds the way it was going. The type
        // is not tested, so any stopped ceiling in the list with this tag moves again.
        if (ceiling->tag == line->tag && ceiling->direction == 0)
        {
            ceiling->direction = ceiling->olddirection;
            ceiling->thinker.function = T_MoveCeilingAdapter;
            restarted = true;
        }
    }

    // A restart alone makes the result true, even when no sector is free for a new crusher.
    return ForSelectedSectors(line, restarted, CeilingBusy, [&](sector_t *sector) {
        auto *ceiling = NewThinker<ceiling_t>(T_MoveCeilingAdapter);
        sector->ceilingdata = &ceiling->thinker;
        ceiling->sector = sector;
        ceiling->crush = 1;
        ceiling->direction = -1;
        ceiling->type = type;
        ceiling->topheight = sector->ceilingheight;
        // Stops 8 units above the floor: with the floor at 0 and the ceiling at 128 it travels
        // between 128 and 8.
        ceiling->bottomheight = Add32(sector->floorheight, 8 * GEN_UNIT);
        ceiling->speed = speed;
        // A second copy of the starting speed, kept apart from the field that holds the current
        // one.
        ceiling->oldspeed = speed;
        ceiling->texture = sector->ceilingpic;
        ceiling->newspecial = sector->special;
        ceiling->tag = sector->tag;
        P_AddActiveCeiling(ceiling);
    });
}

// --- Doors ---

bool EV_DoGenLockedDoor(line_t *line)
{
    const unsigned value = Special(line);
    const unsigned speed_field = (value & GEN_LOCKED_SPEED_MASK) >> GEN_LOCKED_SPEED_SHIFT;
    // The two upper speeds count as blazing, which selects the door type and the opening sound.
    const bool blazing = speed_field >= 2;
    const bool stay = (value & GEN_LOCKED_KIND) != 0;

    // No key is looked at here; the doors open as soon as the function is called.
    return ForSelectedSectors(line, false, CeilingBusy, [&](sector_t *sector) {
        door_t *door = NewDoor(sector, line);
        door->topwait = VDOORWAIT;
        // An open door stops 4 units below the lowest neighbouring ceiling, at 124 when that is
        // 128.
        door->topheight = Add32(P_LowestSurroundingCeiling(sector), -4 * GEN_UNIT);
        door->direction = 1;
        door->speed = VDOORSPEED << speed_field;
        // Adding 1 picks the blazing variant, so in the type list it must directly follow its
        // plain one for both DOOR_GEN_OPEN and DOOR_GEN_RAISE.
        door->type = (stay ? DOOR_GEN_OPEN : DOOR_GEN_RAISE) + (blazing ? 1 : 0);
        SectorSound(sector, blazing ? sfx_bdopn : sfx_doropn);
    });
}

bool EV_DoGenDoor(line_t *line)
{
    const unsigned value = Special(line);
    const unsigned speed_field = (value & GEN_DOOR_SPEED_MASK) >> GEN_DOOR_SPEED_SHIFT;
    // Blazing is a bit of its own mask here, while the speed comes from the whole speed field.
    const bool blazing = (value & GEN_DOOR_BLAZING) != 0;
    const unsigned kind = (value & GEN_DOOR_KIND_MASK) >> GEN_DOOR_KIND_SHIFT;
    const int wait = door_delays[(value & GEN_DOOR_DELAY_MASK) >> GEN_DOOR_DELAY_SHIFT];

    return ForSelectedSectors(line, false, CeilingBusy, [&](sector_t *sector) {
        door_t *door = NewDoor(sector, line);
        door->topwait = wait;
        door->speed = VDOORSPEED << speed_field;
        switch (kind)
        {
        case 0:
        case 1:
            door->direction = 1;
            door->topheight = Add32(P_LowestSurroundingCeiling(sector), -4 * GEN_UNIT);
            // Kind 0 is the raise type and kind 1 the open type; the same +1 rule for blazing
            // variants applies.
            door->type = (kind == 0 ? DOOR_GEN_RAISE : DOOR_GEN_OPEN) + (blazing ? 1 : 0);
            // A door already at its open height starts without a sound, though its mover is still
            // made.
            if (door->topheight != sector->ceilingheight)
            {
                SectorSound(sector, blazing ? sfx_bdopn : sfx_doropn);
            }
            break;
        case 2:
            // The present ceiling is kept as the top, so the door has its old height to return to
            // after the wait.
            door->topheight = sector->ceilingheight;
            door->direction = -1;
            door->type = blazing ? DOOR_GEN_BLAZE_CLOSE_WAIT_OPEN : DOOR_GEN_CLOSE_WAIT_OPEN;
            SectorSound(sector, blazing ? sfx_bdcls : sfx_dorcls);
            break;
        default:
            // Here the top comes from the neighbours, not from the present ceiling as in the kind
            // above.
            door->topheight = Add32(P_LowestSurroundingCeiling(sector), -4 * GEN_UNIT);
            door->direction = -1;
            door->type = blazing ? DOOR_GEN_BLAZE_CLOSE : DOOR_GEN_CLOSE;
            SectorSound(sector, blazing ? sfx_bdcls : sfx_dorcls);
            break;
        }
    });
}
