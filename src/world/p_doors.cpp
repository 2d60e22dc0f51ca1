// Doors: sectors whose ceiling rises to open and lowers to close.  The
// tag-triggered start of the classic door types and the door thinker with
// its waits, reversals on things in the way, sounds and lights.
#include "world/p_spec.h"

#include "audio/s_sound.h"
#include "core/m_fixed.h"
#include "state/d_state.h"
#include "state/g_optbind.h"

namespace
{

// Moves sector ceilings as doors, one step per thinker call. EV_DoDoor gives each tagged sector
// without a ceiling mover a door_t with its target height, speed and direction, and hooks it to
// ceilingdata. T_VerticalDoorAdapter then works as a state machine on direction: 1 rises, -1
// falls, 0 rests and 2 waits before a first opening, while type decides what follows an arrival or
// a blockage. DoorLight runs after each move, and EndDoor releases the sector once the cycle is
// over.
constexpr fixed_t UNIT = 0x10000;
constexpr fixed_t VDOORBLAZE = 8 * UNIT;
// Rest at the floor for DOOR_CLOSE_WAIT_OPEN, counted down once per thinker call; the generalized
// types use topwait there instead.
constexpr int CLOSE_WAIT_OPEN_TICS = 1050;

void DoorSound(door_t *door, int sound)
{
    P_MoverSound(door->sector, sound, 0);
}

// The blazing-door switch: the game's value in strict mode, else the
// configured one (it only changes sounds).
bool BlazingSwitch()
{
    return strictmode ? comp[comp_blazing] != 0 : default_comp[comp_blazing] != 0;
}

void EndDoor(door_t *door)
{
    // Releases the ceiling but leaves the door_t readable: removal is left to the new thinker
    // function, so a caller may still use door->sector after this returns. The relink comes last
    // because the function has to be changed first.
    door->sector->ceilingdata = nullptr;
    door->thinker.function = P_RemoveDoorThinkerDelayed;
    P_RelinkThinkerClass(&door->thinker);
}

void DoorLight(door_t *door)
{
    sector_t *sector = door->sector;
    // A lighttag of 0 means no light effect. The height test keeps the divisor below from being
    // zero. With the floor at 0, topheight at 128 and the ceiling at 32 units, the level passed on
    // is 0.25, or 0x4000.
    if (door->lighttag && door->topheight != sector->floorheight)
    {
        // Heights of a damaged map may lie far apart: the differences wrap.
        const fixed_t open = Sub32(sector->ceilingheight, sector->floorheight);
        const fixed_t full = Sub32(door->topheight, sector->floorheight);
        // The tag of the line that started it, which that line keeps.
        line_t tagged{};
        tagged.tag = static_cast<int16_t>(door->lighttag);
        EV_LightTurnOnPartway(&tagged, FixedDiv(open, full));
    }
}

} // namespace

bool EV_DoDoor(line_t *line, int type)
{
    bool started = false;
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sector_t *sector = &sectors[s];
        // A sector whose ceiling is already moving keeps its mover; if that holds for every tagged
        // sector, the result is false.
        if (P_SectorHasMover(sector, MOVER_CEILING))
        {
            continue;
        }
        auto *door = static_cast<door_t *>(P_NewThinkerBlock(sizeof(door_t)));
        door->thinker.function = T_VerticalDoorAdapter;
        P_AddThinker(&door->thinker);
        sector->ceilingdata = &door->thinker;
        door->sector = sector;
        door->type = type;
        door->topwait = VDOORWAIT;
        door->speed = VDOORSPEED;
        door->line = P_LevelLine(line);
        door->lighttag = 0;
        switch (type)
        {
        case DOOR_NORMAL:
        case DOOR_OPEN:
            door->direction = 1;
            // Stops 4 units below the lowest neighbouring ceiling: 128 units gives 124. If the
            // ceiling is already there, only the sound is left out; the door still starts.
            door->topheight = P_LowestSurroundingCeiling(sector) - 4 * UNIT;
            if (door->topheight != sector->ceilingheight)
            {
                DoorSound(door, sfx_doropn);
            }
            break;
        case DOOR_CLOSE_WAIT_OPEN:
            // Remembers the present height, so the door later reopens to exactly where it was,
            // without the 4-unit gap.
            door->topheight = sector->ceilingheight;
            door->direction = -1;
            DoorSound(door, sfx_dorcls);
            break;
        case DOOR_CLOSE:
            door->topheight = P_LowestSurroundingCeiling(sector) - 4 * UNIT;
            door->direction = -1;
            DoorSound(door, sfx_dorcls);
            break;
        case DOOR_BLAZE_RAISE:
        case DOOR_BLAZE_OPEN:
            door->direction = 1;
            door->topheight = P_LowestSurroundingCeiling(sector) - 4 * UNIT;
            door->speed = VDOORBLAZE;
            if (door->topheight != sector->ceilingheight)
            {
                DoorSound(door, sfx_bdopn);
            }
            break;
        case DOOR_BLAZE_CLOSE:
            door->topheight = P_LowestSurroundingCeiling(sector) - 4 * UNIT;
            door->direction = -1;
            door->speed = VDOORBLAZE;
            DoorSound(door, sfx_bdcls);
            break;
        default:
            break;
        }
        started = true;
    }
    return started;
}

void T_VerticalDoorAdapter(thinker_t *thinker)
{
    auto *door = reinterpret_cast<door_t *>(thinker);
    sector_t *sector = door->sector;
    switch (door->direction)
    {
    // Rest at either end; type tells which way to leave. The test is for exactly zero, so the
    // count must start at 1 or more. The ceiling first moves on the next call.
    case 0:
        if (--door->topcountdown == 0)
        {
            switch (door->type)
            {
            case DOOR_NORMAL:
            case DOOR_GEN_RAISE:
                door->direction = -1;
                DoorSound(door, sfx_dorcls);
                break;
            case DOOR_CLOSE_WAIT_OPEN:
            case DOOR_GEN_CLOSE_WAIT_OPEN:
                door->direction = 1;
                DoorSound(door, sfx_doropn);
                break;
            case DOOR_BLAZE_RAISE:
            case DOOR_GEN_BLAZE_RAISE:
                door->direction = -1;
                DoorSound(door, sfx_bdcls);
                break;
            case DOOR_GEN_BLAZE_CLOSE_WAIT_OPEN:
                door->direction = 1;
                DoorSound(door, sfx_bdopn);
                break;
            default:
                break;
            }
        }
        break;
    case 2:
        if (--door->topcountdown == 0 && door->type == DOOR_RAISE_IN_5_MINS)
        {
            door->direction = 1;
            // From here it acts as an ordinary door: it opens, waits topwait and closes again.
            door->type = DOOR_NORMAL;
            DoorSound(door, sfx_doropn);
        }
        break;
    case 1:
    {
        const plane_result_t r = P_MoveSectorPlane(sector, door->speed, door->topheight, 0, PLANE_CEILING, 1);
        DoorLight(door);
        if (r != PLANE_PASTDEST)
        {
            break;
        }
        switch (door->type)
        {
        case DOOR_NORMAL:
        case DOOR_BLAZE_RAISE:
        case DOOR_GEN_RAISE:
        case DOOR_GEN_BLAZE_RAISE:
            door->direction = 0;
            door->topcountdown = door->topwait;
            break;
        // These types end at the top; for the close-wait-open ones this is the last leg of the
        // cycle.
        case DOOR_CLOSE_WAIT_OPEN:
        case DOOR_OPEN:
        case DOOR_BLAZE_OPEN:
        case DOOR_GEN_OPEN:
        case DOOR_GEN_BLAZE_OPEN:
        case DOOR_GEN_CLOSE_WAIT_OPEN:
        case DOOR_GEN_BLAZE_CLOSE_WAIT_OPEN:
            EndDoor(door);
            break;
        default:
            break;
        }
        break;
    }
    case -1:
    {
        // The floor height is read afresh on each call, so the target follows a floor that has
        // moved.
        const plane_result_t r =
            P_MoveSectorPlane(sector, door->speed, sector->floorheight, 0, PLANE_CEILING, -1);
        DoorLight(door);
        if (r == PLANE_PASTDEST)
        {
            switch (door->type)
            {
            case DOOR_NORMAL:
            case DOOR_CLOSE:
            case DOOR_GEN_RAISE:
            case DOOR_GEN_CLOSE:
                EndDoor(door);
                break;
            case DOOR_CLOSE_WAIT_OPEN:
                door->direction = 0;
                door->topcountdown = CLOSE_WAIT_OPEN_TICS;
                break;
            case DOOR_BLAZE_RAISE:
            case DOOR_BLAZE_CLOSE:
            case DOOR_GEN_BLAZE_RAISE:
            case DOOR_GEN_BLAZE_CLOSE:
                EndDoor(door);
                // A raise type already made this sound when it turned downward, so the switch adds
                // a second one on landing.
                if (BlazingSwitch())
                {
                    DoorSound(door, sfx_bdcls);
                }
                break;
            case DOOR_GEN_CLOSE_WAIT_OPEN:
            case DOOR_GEN_BLAZE_CLOSE_WAIT_OPEN:
                door->direction = 0;
                door->topcountdown = door->topwait;
                break;
            default:
                break;
            }
        }
        else if (r == PLANE_CRUSHED)
        {
            switch (door->type)
            {
            // Close-only types keep direction -1 and try again on the next call.
            case DOOR_CLOSE:
            case DOOR_BLAZE_CLOSE:
            case DOOR_GEN_CLOSE:
            case DOOR_GEN_BLAZE_CLOSE:
                break;
            case DOOR_BLAZE_RAISE:
            case DOOR_GEN_BLAZE_RAISE:
                door->direction = 1;
                DoorSound(door, BlazingSwitch() ? sfx_doropn : sfx_bdopn);
                break;
            // The rest go back up to topheight. DOOR_NORMAL waits there and closes again, while
            // DOOR_CLOSE_WAIT_OPEN ends there without its rest at the floor.
            default:
                door->direction = 1;
                DoorSound(door, sfx_doropn);
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}
