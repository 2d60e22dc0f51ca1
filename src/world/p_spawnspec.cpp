// Level start of the map's static specials.  After the map, its things and
// the players are in place, P_SpawnSpecials turns sector specials into light
// thinkers and timed doors, counts the secrets, arms the deathmatch time and
// frag limits, builds the tag chains every later tag search walks, and
// creates the scrollers, friction sectors, pushers and the light, height,
// sky, offset and colour transfers that lines ask for.  Everything created
// here lives in the level's thinker arena and ends with the level.

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "core/d_event.h"
#include "state/g_optbind.h"
#include "render/r_sky.h"
#include "core/r_tables.h"
#include "world/p_levelsvc.h"
#include "world/p_lights.h"
#include "world/p_maputl.h"
#include "world/p_scroll.h"
#include "world/p_setup.h"
#include "world/p_spec.h"

namespace
{

// Mask for the light, door and secret types in a sector special; 100 (96 + 4) has type 4.
constexpr int LOW_BITS = 31;
constexpr int SECRET_BIT = 128;
// Two bits, 64 and 32, both above LOW_BITS, so setting them leaves the type number as it was.
constexpr int DAMAGE20_BITS = 96;
constexpr int THING_POINTPUSHER = 137;
constexpr int THING_POINTPULLER = 138;
constexpr int TICRATE = 35;
constexpr int SCROLL_SHIFT = 5;       // line extent to scroll speed
constexpr int ORIG_FRICTION = 0xE800;

enum
{
    PUSH_POINT = 0,
    PUSH_WIND = 2,
    PUSH_CURRENT = 3,
};

// Things on the floor move at 3/32 of the flat's scroll (wrapping like the
// 32-bit product it is).
fixed_t CarrySpeed(fixed_t v)
{
    // The product is formed unsigned because signed overflow is undefined, and shifted signed so
    // that negative speeds stay negative. A speed of 2 units (131072) becomes 393216 >> 5 = 12288,
    // which is 3/16 of a unit.
    return static_cast<int32_t>(static_cast<uint32_t>(v) * 3u) >> SCROLL_SHIFT;
}

// The type decides what a scroller's affectee counts: a side number for SCROLL_SIDE, a sector
// number for the other three.
enum
{
    SCROLL_SIDE = 0,
    SCROLL_FLOOR = 1,
    SCROLL_CEILING = 2,
    SCROLL_CARRY = 3,
};

// T must hold a member called thinker and be valid when filled with zero bytes. The block is
// already linked into the thinker list on return and the caller sets the remaining fields
// afterwards, so any field it leaves out reads as zero.
template <typename T>
T *NewSpecialThinker(void (*function)(thinker_t *))
{
    auto *t = static_cast<T *>(P_NewThinkerBlock(sizeof(T)));
    std::memset(t, 0, sizeof(T));
    t->thinker.function = function;
    P_AddThinker(&t->thinker);
    return t;
}

// Every sector carrying tag t, in ascending order (the chains are built
// first).
template <typename Visit>
void ForTaggedSectors(int16_t tag, Visit visit)
{
    // The search takes a line, so a blank one carrying just the tag stands in. Each call resumes
    // after the sector found last, with -1 to begin; the visitor must not change sector tags or
    // chains meanwhile.
    line_t probe{};
    probe.tag = tag;
    for (int s = P_FindSectorFromLineTag(&probe, -1); s >= 0; s = P_FindSectorFromLineTag(&probe, s))
    {
        visit(s);
    }
}

// Every line whose own tag is t, in ascending order.
template <typename Visit>
void ForTaggedLines(int16_t tag, Visit visit)
{
    if (numlines <= 0)
    {
        return;
    }
    // The bucket must be computed exactly as in BuildTagLists, sign extension included, or
    // negative tags are missed. With 100 lines, tag -1 becomes 4294967295 and falls in bucket 95.
    const uint32_t bucket = static_cast<uint32_t>(static_cast<int32_t>(tag)) % static_cast<uint32_t>(numlines);
    int i = lines[bucket].tag_chain_head;
    // The step count ends the walk even if the links form a loop, and the index test guards the
    // array.
    for (int steps = 0; i >= 0 && i < numlines && steps <= numlines; ++steps, i = lines[i].tag_chain_next)
    {
        // Different tags can share a bucket, so each line's tag is compared. The line that asked
        // is visited too when it bears the tag; callers that must leave it out compare the index
        // themselves.
        if (lines[i].tag == tag)
        {
            visit(i);
        }
    }
}

// Missing and out-of-range sides both come back as -1, so callers need a single test before
// indexing sides.
int SideNumber(const line_t &line, int which)
{
    const int32_t n = line.sidenum[which];
    return n >= 0 && n < numsides ? n : -1;
}

// The pointer must point into the sectors array, since the number is its distance from the start;
// null gives -1.
int SectorNumber(const sector_t *sector)
{
    return sector ? static_cast<int>(sector - sectors) : -1;
}

fixed_t LowestNeighbourCeilingOrStart(sector_t *sector)
{
    // The searches start at these values; with no neighbour they remain.
    return P_LowestSurroundingCeiling(sector);
}

void SpawnDoorCloseIn30(sector_t *sector)
{
    auto *door = NewSpecialThinker<door_t>(T_VerticalDoorAdapter);
    // Ties the sector to its mover, so that other ceiling actions find the ceiling in use.
    sector->ceilingdata = &door->thinker;
    // Clears the whole special, high bits included. SpawnSectorSpecial has already counted the
    // secret bit by then.
    sector->special = 0;
    door->sector = sector;
    door->direction = 0;
    door->type = DOOR_NORMAL;
    door->speed = VDOORSPEED;
    // 30 * 35 = 1050 tics.
    door->topcountdown = 30 * TICRATE;
    door->line = nullptr;
    door->lighttag = 0;
}

void SpawnDoorRaiseIn5Mins(sector_t *sector)
{
    auto *door = NewSpecialThinker<door_t>(T_VerticalDoorAdapter);
    sector->ceilingdata = &door->thinker;
    sector->special = 0;
    door->sector = sector;
    door->direction = 2;
    door->type = DOOR_RAISE_IN_5_MINS;
    door->speed = VDOORSPEED;
    // Stops 4 units short of the lowest neighbouring ceiling: with that at 128 the door opens to
    // 124.
    door->topheight = LowestNeighbourCeilingOrStart(sector) - 4 * FRACUNIT;
    door->topwait = VDOORWAIT;
    // 5 * 60 * 35 = 10500 tics before the door first moves.
    door->topcountdown = 5 * 60 * TICRATE;
    door->line = nullptr;
    door->lighttag = 0;
}

void SpawnSectorSpecial(sector_t *sector)
{
    // The secret bit is tested apart from the type, so a secret sector can also have a light or a
    // door. This must come before the switch, whose door cases clear the special.
    if (sector->special & SECRET_BIT)
    {
        ++totalsecret;
    }
    switch (sector->special & LOW_BITS)
    {
        case 1:
            P_SpawnLightFlash(sector);
            break;
        case 2:
            P_SpawnStrobeFlash(sector, FASTDARK, 0);
            break;
        case 3:
            P_SpawnStrobeFlash(sector, SLOWDARK, 0);
            break;
        case 4:
            P_SpawnStrobeFlash(sector, FASTDARK, 0);
            // Adds the damage bits on top of the strobe and keeps the type: 4 becomes 100.
            sector->special = static_cast<int16_t>(sector->special | DAMAGE20_BITS);
            break;
        case 8:
            P_SpawnGlowingLight(sector);
            break;
        case 9:
            // Keeps a sector from counting twice. A plain 9 is counted here, while 137 (128 + 9)
            // was counted by its secret bit above and is passed over.
            if (sector->special <= LOW_BITS)
            {
                ++totalsecret;
            }
            break;
        case 10:
            SpawnDoorCloseIn30(sector);
            break;
        case 12:
            // The last argument, 1 here and in the next case, makes these strobes blink in step;
            // types 2, 3 and 4 pass 0.
            P_SpawnStrobeFlash(sector, SLOWDARK, 1);
            break;
        case 13:
            P_SpawnStrobeFlash(sector, FASTDARK, 1);
            break;
        case 14:
            SpawnDoorRaiseIn5Mins(sector);
            break;
        case 17:
            P_SpawnFireFlicker(sector);
            break;
        default:
            break;
    }
}

// Builds two hash tables stored inside the sector and line arrays themselves. Element b's
// tag_chain_head is the head of bucket b and has nothing to do with that element's own tag, while
// tag_chain_next links the element into the bucket of its tag.
void BuildTagLists()
{
    // All heads are cleared before any insertion, because an element may be put in a bucket kept
    // at any other index.
    for (int i = 0; i < numsectors; ++i)
    {
        sectors[i].tag_chain_head = -1;
    }
    // Each element goes in at the front, so inserting from the last to the first leaves every
    // chain in ascending order. With 10 sectors, sector 2 tagged 3 and sector 7 tagged 13 share
    // bucket 3, whose head is 2, followed by 7. An empty array skips the loop and so the division
    // by zero.
    for (int i = numsectors - 1; i >= 0; --i)
    {
        const uint32_t b = static_cast<uint32_t>(static_cast<int32_t>(sectors[i].tag)) % static_cast<uint32_t>(numsectors);
        sectors[i].tag_chain_next = sectors[b].tag_chain_head;
        sectors[b].tag_chain_head = i;
    }
    for (int i = 0; i < numlines; ++i)
    {
        lines[i].tag_chain_head = -1;
    }
    for (int i = numlines - 1; i >= 0; --i)
    {
        const uint32_t b = static_cast<uint32_t>(static_cast<int32_t>(lines[i].tag)) % static_cast<uint32_t>(numlines);
        lines[i].tag_chain_next = lines[b].tag_chain_head;
        lines[b].tag_chain_head = i;
    }
}

scroller_t *NewScroller(int type, fixed_t dx, fixed_t dy, int control, int affectee, int accel)
{
    auto *s = NewSpecialThinker<scroller_t>(T_ScrollAdapter);
    s->type = type;
    s->dx = dx;
    s->dy = dy;
    s->accel = accel;
    s->vdx = s->vdy = 0;
    s->control = control;
    // The sum of both heights is the starting mark for a scroller driven by its control sector, so
    // a move of either plane shows as a difference. With no valid control it stays 0.
    if (control != -1 && control >= 0 && control < numsectors)
    {
        s->last_height = Add32(sectors[control].floorheight, sectors[control].ceilingheight);
    }
    s->affectee = affectee;
    return s;
}

// Length of a line from its extent, by the table route the scroll rule
// uses; 0 for a line of no length.
fixed_t LineLength(fixed_t ldx, fixed_t ldy)
{
    const fixed_t ax = std::abs(ldx), ay = std::abs(ldy);
    // The longer extent becomes x, so that y / x is at most 1 and the index stays within the
    // tangent table.
    const fixed_t x = ax > ay ? ax : ay;
    const fixed_t y = ax > ay ? ay : ax;
    if (x == 0)
    {
        return 0;
    }
    // Adding 90 degrees turns the sine lookup into a cosine, and the length is x / cos(angle). For
    // an extent of 64 by 64 the angle is 45 degrees, the sine of 135 is about 0.707 and the result
    // about 90.5.
    const angle_t a = tantoangle[FixedDiv(y, x) >> DBITS] + ANG90;
    return FixedDiv(x, finesine[a >> ANGLETOFINESHIFT]);
}

// Wall scroller of a target line whose texture moves with the floor scroll
// (sdx, sdy) of the special's line.
void ScrollWallWithFloor(fixed_t sdx, fixed_t sdy, const line_t &target, int control, int accel)
{
    const int side = SideNumber(target, 0);
    const fixed_t ldx = target.dx, ldy = target.dy;
    const fixed_t d = LineLength(ldx, ldy);
    if (side < 0 || d == 0)
    {
        return;   // a line of no length has no direction to scroll along
    }
    fixed_t x, y;
    if (demo_version < 203)
    {
        // Demos below version 203 need this exact rounding: each product loses its low bits in
        // FixedMul before the division.
        x = -FixedDiv(FixedMul(sdy, ldy) + FixedMul(sdx, ldx), d);
        y = -FixedDiv(FixedMul(sdx, ldy) - FixedMul(sdy, ldx), d);
    }
    else
    {
        // Splits the floor's movement into parts along and across the target line, using 64-bit
        // products and one division. A scroll of (2, 0) against a line running (64, 0) gives about
        // -2 * 64 / 64 = -2 along it and 0 across.
        x = static_cast<fixed_t>((-int64_t{sdy} * ldy - int64_t{sdx} * ldx) / d);
        y = static_cast<fixed_t>((int64_t{sdy} * ldx - int64_t{sdx} * ldy) / d);
    }
    NewScroller(SCROLL_SIDE, x, y, control, side, accel);
}

void SpawnScrollers()
{
    for (int i = 0; i < numlines; ++i)
    {
        line_t &line = lines[i];
        int special = line.special;
        const int16_t tag = line.tag;
        // These are the six numbers that end up as 252 or 253, the kinds that carry things. The
        // test reads the number as the map has it, so it must stay ahead of the renumbering below.
        if (demo_version <= 199 &&
            (special == 216 || special == 217 || special == 247 || special == 248 || special == 252 || special == 253))
        {
            continue;
        }
        int control = -1, accel = 0;
        const int front = SideNumber(line, 0);
        // Both ranges are folded onto 250 to 254, so the switch handles each effect once: 247 + 5
        // and 216 + 36 both give 252. What sets them apart is kept in control and accel. Without a
        // front side, control stays -1 and the scroller is still made.
        if (special >= 245 && special <= 249)
        {
            special += 5;
            control = front >= 0 ? SectorNumber(sides[front].sector) : -1;
        }
        else if (special >= 214 && special <= 218)
        {
            special += 36;
            control = front >= 0 ? SectorNumber(sides[front].sector) : -1;
            accel = 1;
        }
        const fixed_t sdx = line.dx >> SCROLL_SHIFT;
        const fixed_t sdy = line.dy >> SCROLL_SHIFT;

        // Flats take x negated and y as it is, the same signs TransferFlatOffsets uses for a fixed
        // offset.
        auto flats = [&](int type) {
            ForTaggedSectors(tag, [&](int s) { NewScroller(type, -sdx, sdy, control, s, accel); });
        };
        auto carry = [&]() {
            ForTaggedSectors(tag, [&](int s) {
                // Carrying works on the things' own movement, so x keeps the sign of the line
                // here.
                NewScroller(SCROLL_CARRY, CarrySpeed(sdx), CarrySpeed(sdy), control, s, accel);
            });
        };
        // The specials that come here are not renumbered, so the outer control and accel are still
        // -1 and 0 for them; the real values arrive as ctrl and acc.
        auto byOffsets = [&](int ctrl, int acc, bool both_sides) {
            // Tag 0 would match every untagged line of the map, so it stops the level with an
            // error instead.
            if (tag == 0)
            {
                I_Error("P_SpawnScrollers: Line %d is missing a tag!", i);
            }
            if (front < 0)
            {
                return;
            }
            // Truncated toward zero.
            const fixed_t x = -sides[front].textureoffset / 8;
            // A row offset of 16 units gives a speed of 2 units.
            const fixed_t y = sides[front].rowoffset / 8;
            ForTaggedLines(tag, [&](int j) {
                // The special's own line carries the same tag and would otherwise scroll itself.
                if (j == i)
                {
                    return;
                }
                if (both_sides)
                {
                    const int back = SideNumber(lines[j], 1);
                    if (back >= 0)
                    {
                        // Seen from behind, left and right change places; x is negated so that
                        // both faces drift the same way in the world. The vertical speed needs no
                        // change.
                        NewScroller(SCROLL_SIDE, -x, y, ctrl, back, acc);
                    }
                }
                const int s = SideNumber(lines[j], 0);
                if (s >= 0)
                {
                    NewScroller(SCROLL_SIDE, x, y, ctrl, s, acc);
                }
            });
        };
        const int line_front_sector = SectorNumber(line.frontsector);

        switch (special)
        {
            case 250:
                flats(SCROLL_CEILING);
                break;
            case 251:
                flats(SCROLL_FLOOR);
                break;
            case 252:
                carry();
                break;
            case 253:
                // Two separate thinkers for each sector, one moving the flat and one moving what
                // stands on it, with the same control and accel so that they keep together.
                flats(SCROLL_FLOOR);
                carry();
                break;
            case 254:
                ForTaggedLines(tag, [&](int j) {
                    if (j != i)
                    {
                        ScrollWallWithFloor(sdx, sdy, lines[j], control, accel);
                    }
                });
                break;
            case 255:
                if (front >= 0)
                {
                    // The side's own offsets are used whole as the speed, without the division by
                    // 8 found in byOffsets.
                    NewScroller(SCROLL_SIDE, -sides[front].textureoffset, sides[front].rowoffset, -1, front, 0);
                }
                break;
            case 2082:
            case 48:
                // The 2082 form adds the back side, with the opposite sign for the same reason as
                // in byOffsets; 48 scrolls the front alone.
                if (special == 2082 && SideNumber(line, 1) >= 0)
                {
                    NewScroller(SCROLL_SIDE, -FRACUNIT, 0, -1, SideNumber(line, 1), 0);
                }
                if (front >= 0)
                {
                    NewScroller(SCROLL_SIDE, FRACUNIT, 0, -1, front, 0);
                }
                break;
            case 2083:
            case 85:
                if (special == 2083 && SideNumber(line, 1) >= 0)
                {
                    NewScroller(SCROLL_SIDE, FRACUNIT, 0, -1, SideNumber(line, 1), 0);
                }
                if (front >= 0)
                {
                    NewScroller(SCROLL_SIDE, -FRACUNIT, 0, -1, front, 0);
                }
                break;
            // The three pairs from here on differ in control and accel: constant speed, driven by
            // the front sector's height, and accelerating. The second number of each pair also
            // scrolls the back sides.
            case 1024:
            case 2084:
                byOffsets(-1, 0, special == 2084);
                break;
            case 1025:
            case 2085:
                byOffsets(line_front_sector, 0, special == 2085);
                break;
            case 1026:
            case 2086:
                byOffsets(line_front_sector, 1, special == 2086);
                break;
            default:
                break;
        }
    }
}

void SpawnFriction()
{
    for (int i = 0; i < numlines; ++i)
    {
        const line_t &line = lines[i];
        if (line.special != 223)
        {
            continue;
        }
        const int length = P_AproxDistance(line.dx, line.dy) >> FRACBITS;
        // The line's length sets the friction, where higher means more slippery. Length 100 gives
        // (786400 >> 7) + 53248 = 59391, one below ORIG_FRICTION, and length 200 gives 65535, just
        // under FRACUNIT.
        int friction = ((length * 0x1EB8) >> 7) + 0xD000;
        int movefactor;
        // Ice and mud have separate formulas. Length 200 gives 147 * 112 / 344 = 47, and length
        // 100 gives 3275 * 10 / 128 = 255.
        if (friction > ORIG_FRICTION)
        {
            movefactor = ((0x10092 - friction) * 0x70) / 0x158;
        }
        else
        {
            movefactor = ((friction - 0xDB34) * 10) / 128;
        }
        // Later versions bound both results. Length 300 gives friction 71679, cut to 65536, and a
        // negative movefactor, raised to 32. The movefactor was worked out from the uncut
        // friction, and demos up to version 202 depend on the unbounded values.
        if (demo_version > 202)
        {
            if (friction > FRACUNIT)
            {
                friction = FRACUNIT;
            }
            if (movefactor < 32)
            {
                movefactor = 32;
            }
        }
        ForTaggedSectors(line.tag, [&](int s) {
            // Versions 200 to 202 get a thinker as well as the sector fields. If several lines tag
            // one sector, the fields keep the values of the last line.
            if (demo_version >= 200 && demo_version <= 202)
            {
                auto *f = NewSpecialThinker<friction_t>(T_FrictionAdapter);
                f->friction = friction;
                f->movefactor = movefactor;
                f->affectee = s;
            }
            sectors[s].friction = friction;
            sectors[s].movefactor = movefactor;
        });
    }
}

pusher_t *NewPusher(int type, const line_t &line, mobj_t *source, int affectee)
{
    auto *p = NewSpecialThinker<pusher_t>(T_PusherAdapter);
    p->type = type;
    p->source = source;
    p->x_mag = line.dx >> FRACBITS;
    p->y_mag = line.dy >> FRACBITS;
    // An estimate in whole units: 64 by 48 gives 64 + 48 - 24 = 88, where the true length is 80.
    p->magnitude = P_AproxDistance(p->x_mag, p->y_mag);
    if (source)
    {
        // Twice the magnitude as a fixed-point distance, so 88 gives a radius of 176 units. Wind
        // and current pass no source and leave radius and position at 0.
        p->radius = static_cast<fixed_t>(static_cast<uint32_t>(p->magnitude) << (FRACBITS + 1));
        p->x = source->x;
        p->y = source->y;
    }
    p->affectee = affectee;
    return p;
}

mobj_t *FindPointPusher(const sector_t &sector)
{
    // Returns the first match, so a sector with several such things gets one pusher per line. The
    // things must already be linked into their sectors.
    for (mobj_t *thing = sector.thinglist; thing; thing = thing->sector_next)
    {
        if (thing->type == THING_POINTPUSHER || thing->type == THING_POINTPULLER)
        {
            return thing;
        }
    }
    return nullptr;
}

void SpawnPushers()
{
    for (int i = 0; i < numlines; ++i)
    {
        const line_t &line = lines[i];
        switch (line.special)
        {
            case 224:
            case 225:
            {
                const int type = line.special == 224 ? PUSH_WIND : PUSH_CURRENT;
                ForTaggedSectors(line.tag, [&](int s) { NewPusher(type, line, nullptr, s); });
                break;
            }
            case 226:
                ForTaggedSectors(line.tag, [&](int s) {
                    // Pushing and pulling things both make a PUSH_POINT; the difference stays with
                    // the source thing. A tagged sector holding neither gets nothing.
                    if (mobj_t *thing = FindPointPusher(sectors[s]))
                    {
                        NewPusher(PUSH_POINT, line, thing, s);
                    }
                });
                break;
            default:
                break;
        }
    }
}

void TransferFlatOffsets(sector_t &sector, const line_t &line, bool floor_offs, bool ceiling_offs, bool floor_rot,
                         bool ceiling_rot)
{
    // Offsets wrap like the fixed-point values they are.
    if (floor_offs)
    {
        sector.floor_xoffs = Sub32(sector.floor_xoffs, line.dx);
        sector.floor_yoffs = Add32(sector.floor_yoffs, line.dy);
    }
    if (ceiling_offs)
    {
        sector.ceiling_xoffs = Sub32(sector.ceiling_xoffs, line.dx);
        sector.ceiling_yoffs = Add32(sector.ceiling_yoffs, line.dy);
    }
    if (floor_rot)
    {
        // Rotations add up like the offsets do, so several lines tagged to one sector combine.
        sector.floor_rotation -= line.angle;
    }
    if (ceiling_rot)
    {
        sector.ceiling_rotation -= line.angle;
    }
}

void SpawnTransfers()
{
    for (int i = 0; i < numlines; ++i)
    {
        line_t &line = lines[i];
        const int special = static_cast<uint16_t>(line.special);
        const int front_side = SideNumber(line, 0);
        const int front_sector = SectorNumber(line.frontsector);
        switch (special)
        {
            case 213:
                ForTaggedSectors(line.tag, [&](int s) { sectors[s].floorlightsec = front_sector; });
                break;
            case 261:
                ForTaggedSectors(line.tag, [&](int s) { sectors[s].ceilinglightsec = front_sector; });
                break;
            case 242:
                // A heightsec of -1 means no transfer, which is also what a line without a front
                // sector stores. The default sight test reads this field.
                ForTaggedSectors(line.tag, [&](int s) { sectors[s].heightsec = front_sector; });
                break;
            case 271:
            case 272:
            {
                if (front_side < 0)
                {
                    break;
                }
                // The sky is registered once per line, ahead of the loop, so that all tagged
                // sectors share one entry.
                const int sky = AddLevelsky(-1, &sides[front_side]);
                // The top bit marks the value as a sky index: index 2 is stored as 0x80000002.
                const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(sky) | 0x80000000u);
                ForTaggedSectors(line.tag, [&](int s) { sectors[s].floorsky = sectors[s].ceilingsky = value; });
                break;
            }
            case 2075:
                if (front_side >= 0)
                {
                    const int32_t tint = sides[front_side].tint;
                    ForTaggedSectors(line.tag, [&](int s) { sectors[s].tint = tint; });
                }
                break;
            default:
                if (special >= 2048 && special <= 2056)
                {
                    // The columns are floor offset, ceiling offset, floor rotation and ceiling
                    // rotation. Special 2054 picks row 6, which shifts and turns the floor. The
                    // range test above must match the nine rows.
                    static constexpr bool table[9][4] = {
                        {true, false, false, false},  {false, true, false, false}, {true, true, false, false},
                        {false, false, true, false},  {false, false, false, true}, {false, false, true, true},
                        {true, false, true, false},   {false, true, false, true},  {true, true, true, true},
                    };
                    const bool *row = table[special - 2048];
                    ForTaggedSectors(line.tag,
                                     [&](int s) { TransferFlatOffsets(sectors[s], line, row[0], row[1], row[2], row[3]); });
                }
                break;
        }
    }
}

} // namespace

// Lets code outside this unit add a wall scroller; affectee is therefore a side number, and a
// control of -1 means none.
void Add_Scroller(fixed_t dx, fixed_t dy, int control, int affectee, int accel)
{
    NewScroller(SCROLL_SIDE, dx, dy, control, affectee, accel);
}

void P_SpawnSpecials(void)
{
    levelTimer = 0;
    if (timelimit > 0 && deathmatch)
    {
        levelTimer = 1;
        // Minutes to tics: a limit of 10 gives 10 * 60 * 35 = 21000.
        levelTimeCount = timelimit * 60 * TICRATE;
    }

    levelFragLimit = 0;
    const int frags = M_CheckParm("-frags");
    if (frags && deathmatch)
    {
        levelFragLimit = 1;
        levelFragLimitCount = ArgToInt(frags, 1);
        // Zero and negative counts fall back to 10 frags.
        if (levelFragLimitCount < 1)
        {
            levelFragLimitCount = 10;
        }
    }

    // totalsecret is added to and not reset here, so it must be zero before this loop counts the
    // level's secrets.
    for (int i = 0; i < numsectors; ++i)
    {
        if (sectors[i].special)
        {
            SpawnSectorSpecial(&sectors[i]);
        }
    }

    if (totalsecret)
    {
        // Bit 4 stands for the secrets: open while there are some to find, and set from the start
        // on a map that has none.
        complete_milestones &= ~4;
    }
    else
    {
        complete_milestones |= 4;
    }

    P_ClearActiveCeilings();
    P_ClearActivePlats();
    for (button_t &button : buttonlist)
    {
        button = button_t{};
    }

    // The tag chains must exist before the spawners below, since these find their sectors and
    // lines through them.
    BuildTagLists();
    SpawnScrollers();
    if (demo_version >= 200)
    {
        SpawnFriction();
        SpawnPushers();
    }
    SpawnTransfers();
}
