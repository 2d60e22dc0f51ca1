// Movement and collision.  Every moving thing runs through here every tic:
// the position check gathers the floor, ceiling and drop-off under a box
// and the special lines it touches, the move applies the step and drop-off
// rules of the compatibility level in force, and the sector change re-fits
// (and crushes) the things of a sector whose planes moved; each thing a
// move meets draws from the tic's cost budget.  Recordings
// replay only when these rules, the random draws and the order of the
// walks stay exactly as they are, including the emulated overrun of the
// classic special-line list, which here writes only into the named globals
// it is known to reach.
#include "world/p_map.h"

#include <cstdio>
#include <cstdlib>

#include "state/info_sounds.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_hold.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/g_complevel.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "world/p_blockmap.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "world/p_trace.h"
#include "actors/p_settings.h"
#include "actors/p_inter.h"
#include "actors/p_ticcost.h"
#include "world/p_blockwalk.h"
#include "world/p_subgrid.h"

// Position checks leave their findings in shared globals, and the callers act on them. BeginCheck
// seeds the tm values from the sector at the target point, the thing walk and PIT_CheckLine narrow
// them, and P_TryMove, P_TeleportMove and PIT_ChangeSector copy them into the thing. A nested
// check overwrites them all, so they must be read before anything that may start one. Sector
// changes send each thing through PIT_ChangeSector and report through nofit.
fixed_t tmfloorz, tmceilingz, tmdropoffz;
// floatok says that the thing fits the opening at the target, even if its present z made the move
// fail. felldown says that the move carried it over a ledge.
int floatok, felldown, tmunstuck;
line_t *ceilingline, *floorline, *blockline;
fixed_t opentop, openbottom, openrange, lowfloor;
// The list grows and is kept from check to check; only numspechit is reset, so entries beyond it
// are stale.
line_t **spechit;
int numspechit, spechit_max;
int crushchange, nofit;
int telefrag;
mobj_t *p_above_tmthing, *p_below_tmthing;
// The _s and _g pointers form pairs: _s is the thing to record as neighbour and _g the thing whose
// link may receive it.
mobj_t *p_above_thing_s, *p_above_thing_g;
mobj_t *p_below_thing_s, *p_below_thing_g;
int zdir;
mobj_t *slidemo;
fixed_t bestslidefrac;
line_t *bestslideline;
// Zero means not yet worked out; SpechitOverrun fills it on first use.
uint32_t baseaddr;

namespace
{

inline int32_t FixedMul64(int32_t a, int32_t b)
{
    // The product is taken in 64 bits, and the shift rounds down rather than toward zero: raw -1
    // times 1 gives -1.
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> FRACBITS);
}

inline int Cell(fixed_t v, fixed_t origin)
{
    // The arithmetic shift rounds down, so a point just left of or below the origin falls in cell
    // -1, not in cell 0.
    return Sub32(v, origin) >> MAPBLOCKSHIFT;
}

void SetBox(fixed_t *box, fixed_t x, fixed_t y, fixed_t radius)
{
    box[BOXTOP] = Add32(y, radius);
    box[BOXBOTTOM] = Sub32(y, radius);
    box[BOXLEFT] = Sub32(x, radius);
    box[BOXRIGHT] = Add32(x, radius);
}

bool OverUnderActive()
{
    return casual_play && over_under != 0;
}

void ClearOverUnder()
{
    // All six are cleared together, since P_SetOverUnderMobjs would otherwise link things left
    // from an earlier check.
    p_above_tmthing = p_below_tmthing = nullptr;
    p_above_thing_s = p_above_thing_g = nullptr;
    p_below_thing_s = p_below_thing_g = nullptr;
}

// The thing's box at its own position touches the line (unstuck rule).
bool Touches(const mobj_t *thing, const line_t *ld)
{
    fixed_t box[4];
    SetBox(box, thing->x, thing->y, thing->radius);
    // Strict comparisons mean that a box merely sharing an edge does not touch. P_BoxOnLineSide
    // gives -1 when the line cuts through the box.
    return box[BOXRIGHT] > ld->bbox[BOXLEFT] && box[BOXLEFT] < ld->bbox[BOXRIGHT]
           && box[BOXTOP] > ld->bbox[BOXBOTTOM] && box[BOXBOTTOM] < ld->bbox[BOXTOP]
           && P_BoxOnLineSide(box, ld) == -1;
}

// The subsector of the point of the last position check, kept for the
// move that follows it at the same point.
subsector_t *tmsubsector;
fixed_t tmsubsector_x, tmsubsector_y;

sector_t *SectorAt(fixed_t x, fixed_t y)
{
    subsector_t *ss = P_PointInSubsector(x, y);
    tmsubsector = ss;
    tmsubsector_x = x;
    tmsubsector_y = y;
    // Without a subsector the first one supplies the heights, but tmsubsector stays null, so
    // SetThingPositionChecked does the full search instead of linking into the substitute.
    if (!ss && numsubsectors > 0)
    {
        ss = &subsectors[0];
    }
    return ss ? ss->sector : nullptr;
}

// Links the thing in at its point, reusing the subsector the position
// check found there (a check nested in the first, as a special may run,
// leaves another point: then the walk is made again).
void SetThingPositionChecked(mobj_t *thing)
{
    if (tmsubsector != nullptr && tmsubsector_x == thing->x && tmsubsector_y == thing->y && numnodes > 0)
    {
        P_SetThingPositionIn(thing, tmsubsector);
    }
    else
    {
        P_SetThingPosition(thing);
    }
}

// Steps 1 to 4 of the position check (shared with the teleport move, which
// clears only ceilingline, and the over/under test).
void BeginCheck(mobj_t *thing, fixed_t x, fixed_t y, bool all_lines)
{
    tmthing = thing;
    tmflags = thing->flags;
    tmx = x;
    tmy = y;
    SetBox(tmbbox, x, y, thing->radius);
    sector_t *sec = SectorAt(x, y);
    ceilingline = nullptr;
    if (all_lines)
    {
        blockline = floorline = nullptr;
    }
    numspechit = 0;
    // A new validcount makes lines marked by earlier walks count as unvisited.
    ++validcount;
    // Floor and drop-off start equal. Lines can only raise the first and lower the second, so
    // their difference is the depth of the ledge under the box.
    tmfloorz = tmdropoffz = sec ? sec->floorheight : 0;
    tmceilingz = sec ? sec->ceilingheight : 0;
}

// PIT_CheckThing with its first rules inline.
bool CheckThingInReach(mobj_t *thing)
{
    // Returning true means carry on; a thing out of reach is never handed to PIT_CheckThing.
    return !P_ThingInReach(thing) || PIT_CheckThing(thing);
}

// Calls func on the things of every cell of the box widened by the largest
// radius; false at the first block.  Every cell and every thing met in a
// cell's list draws from the tic's budget (the cell walk draws it): a move
// through a crowd costs as the crowd is large.
template <bool (*Func)(mobj_t *)>
bool WalkThingCells(bool use_fix)
{
    const bool neighbours = P_BlockThingsFixApplies(use_fix);
    // Things are linked by their centre, so one whose centre lies outside the box can still
    // overlap it. The extra MAXRADIUS brings its cell into the range.
    const int xl = Cell(Sub32(tmbbox[BOXLEFT], MAXRADIUS), bmaporgx);
    const int xh = Cell(Add32(tmbbox[BOXRIGHT], MAXRADIUS), bmaporgx);
    const int yl = Cell(Sub32(tmbbox[BOXBOTTOM], MAXRADIUS), bmaporgy);
    const int yh = Cell(Add32(tmbbox[BOXTOP], MAXRADIUS), bmaporgy);
    bool clear = true;
    for (int bx = xl; bx <= xh && clear; ++bx)
    {
        for (int by = yl; by <= yh && clear; ++by)
        {
            // Columns are the outer loop and rows the inner one. The first false stops both loops,
            // so this order decides which of two blocking things is met first.
            clear = P_WalkCellThings(bx, by, [](mobj_t *mo) { return Func(mo); }, neighbours, Func);
        }
    }
    return clear;
}

// Parses the -spechit base as the classic scan formats do.
uint32_t SpechitBase()
{
    const int p = M_CheckParmWithArgs("-spechit", 1);
    if (p == 0)
    {
        return 0x1C09C98u;
    }
    const char *arg = myargv[p + 1];
    // Hexadecimal with 0x, octal with a leading 0, else decimal; a negative
    // decimal is its 32-bit two's complement, as it always was.
    const number_read_t read = M_ReadInteger(arg, 0);
    if (read.status == NUMBER_READ)
    {
        // The accepted range joins signed and unsigned 32-bit values: -1 and 0xFFFFFFFF give the
        // same base.
        return static_cast<uint32_t>(
            M_HoldInteger("command line", myargv[p], read.written, read.value, INT32_MIN, UINT32_MAX));
    }
    if (read.status == NUMBER_PAST_64)
    {
        M_RefuseInteger("command line", myargv[p], read.written, read.status, "the game does not start");
    }
    I_ErrorInternal("SpechitOverrun", "Invalid parameter '%s' for -spechit.", arg);
}

// The overrun of the classic eight-entry list, on the globals that lay
// behind it.
void SpechitOverrun(const line_t *ld)
{
    // The caller has already counted the line, so 9 means the first entry past the eighth. The
    // warning appears once for each check that gets that far.
    if (numspechit == 9)
    {
        overflow[emu_spechits].triggered = 1;
        I_Printf(PRINT_WARNING, "PIT_CheckLine: Triggered SPECHITS overflow!\n");
    }
    if (baseaddr == 0)
    {
        baseaddr = SpechitBase();
    }
    const uint32_t addr = baseaddr + 62u * static_cast<uint32_t>(ld - lines);
    switch (numspechit)
    {
    case 9:
    case 10:
    case 11:
    case 12:
        // Entries 9 to 12 replace the four sides of tmbbox in index order, so lines met later in
        // the same check are tested against the altered box.
        tmbbox[numspechit - 9] = static_cast<fixed_t>(addr);
        break;
    case 13:
        crushchange = static_cast<int>(addr);
        break;
    case 14:
        nofit = static_cast<int>(addr);
        break;
    default:
        I_Printf(PRINT_DEBUG, "SpechitOverrun: Warning: unable to emulatean overrun where numspechit=%i\n",
                 numspechit);
        break;
    }
}

bool PIT_CheckLine(line_t *ld)
{
    // Sharing an edge is not contact, so a thing may stand flush against a wall. True throughout
    // this function means that the line does not stop the walk.
    if (tmbbox[BOXRIGHT] <= ld->bbox[BOXLEFT] || tmbbox[BOXLEFT] >= ld->bbox[BOXRIGHT]
        || tmbbox[BOXTOP] <= ld->bbox[BOXBOTTOM] || tmbbox[BOXBOTTOM] >= ld->bbox[BOXTOP])
    {
        return true;
    }
    if (P_BoxOnLineSide(tmbbox, ld) != -1)
    {
        return true;
    }

    if (!ld->backsector)
    {
        // The test that follows is the cross product of the step with the line. For a wall running
        // north, with dx 0 and dy 64, a step 4 units east gives 256 > 0 and is let out, since the
        // front lies to the right.
        blockline = ld;
        // A player stuck in the wall may leave it toward its front.
        return tmunstuck && Touches(tmthing, ld)
               && FixedMul64(Sub32(tmx, tmthing->x), ld->dy) > FixedMul64(Sub32(tmy, tmthing->y), ld->dx);
    }

    // Missiles and bouncers skip the blocking flags and are limited only by the opening.
    if (!(tmthing->flags & (MF_MISSILE | MF_BOUNCES)))
    {
        if ((ld->flags & ML_BLOCKING) || (demo_version > 220 && (ld->flags & ML_BLOCKPLAYERS) && tmthing->player))
        {
            // A stuck player may pass a blocking line only if the box at its present position
            // already cuts it.
            return tmunstuck && Touches(tmthing, ld);
        }
        const bool monster = !tmthing->player && !(tmthing->flags & MF_FRIEND);
        // Friends count as neither player nor monster here. Beyond version 220 a line may also
        // stop walking monsters alone, which lets floating ones through; the older rule knows only
        // the general monster flag.
        if (demo_version > 220 && monster)
        {
            if ((ld->flags & ML_BLOCKMONSTERS)
                || ((ld->flags & ML_BLOCKLANDMONSTERS) && !(tmthing->flags & MF_FLOAT)))
            {
                return false;
            }
        }
        if (demo_version <= 220 && monster && (ld->flags & ML_BLOCKMONSTERS))
        {
            return false;
        }
    }

    P_LineOpening(ld);
    // The comparison is strict, so among lines with equal openings the first one met is remembered
    // as ceilingline; floorline works likewise.
    if (opentop < tmceilingz)
    {
        tmceilingz = opentop;
        ceilingline = blockline = ld;
    }
    if (openbottom > tmfloorz)
    {
        tmfloorz = openbottom;
        floorline = blockline = ld;
    }
    if (lowfloor < tmdropoffz)
    {
        tmdropoffz = lowfloor;
    }

    if (ld->special)
    {
        if (numspechit >= spechit_max)
        {
            // The capacity goes 8, 16, 32 and so on. The real list always holds every entry,
            // whether or not the overrun is emulated.
            spechit_max = spechit_max ? spechit_max * 2 : 8;
            spechit = static_cast<line_t **>(Z_Realloc(spechit, sizeof(*spechit) * spechit_max, TAG_STATIC));
        }
        spechit[numspechit++] = ld;
        // This must follow the count above, because SpechitOverrun chooses its target from the
        // number that includes this line.
        if (numspechit > 8 && demo_version <= 199 && overflow[emu_spechits].enabled)
        {
            SpechitOverrun(ld);
        }
    }
    return true;
}

// A refused step: a stuck player may stay where it is and call it a move.
bool RefusedMove(const mobj_t *thing)
{
    if (!tmunstuck)
    {
        return false;
    }
    // The lines that set the tightest ceiling and floor must be ones the thing already cuts. A
    // null line means the sector itself set that limit, which does not count against the thing.
    if (ceilingline && !Touches(thing, ceilingline))
    {
        return false;
    }
    if (floorline && !Touches(thing, floorline))
    {
        return false;
    }
    return true;
}

// The drop-off rules; false when the ledge refuses the move.
bool DropoffAllowed(mobj_t *thing, int dropoff)
{
    const fixed_t ledge = Sub32(tmfloorz, tmdropoffz);
    if (comp[comp_ledgeblock] && !(demo_version > 220 && (thing->intflags & MIF_SCROLLED)))
    {
        // Here the caller's dropoff permission is ignored, except for things being scrolled under
        // the later rules, which go on to the tests below.
        return ledge <= STEPHEIGHT;
    }
    if (comp[comp_dropoff])
    {
        return dropoff != 0 || ledge <= STEPHEIGHT;
    }
    const bool monkey = monkeys && demo_version > 202;
    enum
    {
        FALL,
        LEDGE,
        MONKEY
    } rule;
    // A value of 2 allows a jump down of at most DOGJUMPHEIGHT, and only toward a target no higher
    // than the lowest floor touched. Other cases fall back to the ordinary ledge limit, or to the
    // monkey rule when that option is active.
    if (dropoff == 2)
    {
        if (ledge > DOGJUMPHEIGHT)
        {
            if (!monkey)
            {
                return false;
            }
            rule = MONKEY;
        }
        else if (thing->target && tmdropoffz >= thing->target->z)
        {
            rule = FALL;
        }
        else
        {
            rule = LEDGE;
        }
    }
    else
    {
        rule = dropoff != 0 ? FALL : LEDGE;
    }
    if (rule == LEDGE)
    {
        if (!monkey)
        {
            return ledge <= STEPHEIGHT;
        }
        rule = MONKEY;
    }
    if (rule == FALL)
    {
        // Going over a ledge is still an allowed move. felldown only tells the caller that a thing
        // under gravity is now more than a step above its new floor.
        felldown = !(thing->flags & MF_NOGRAVITY) && Sub32(thing->z, tmfloorz) > STEPHEIGHT;
        return true;
    }
    // The monkey rule compares with where the thing stands now: neither its floor nor its drop-off
    // may sink by more than a step. A thing already on a tall ledge can thus walk along it.
    return Sub32(thing->floorz, tmfloorz) <= STEPHEIGHT && Sub32(thing->dropoffz, tmdropoffz) <= STEPHEIGHT;
}

bool PIT_StompThing(mobj_t *thing)
{
    if (!(thing->flags & MF_SHOOTABLE))
    {
        return true;
    }
    const fixed_t blockdist = Add32(thing->radius, tmthing->radius);
    // Two boxes overlap only when the centres are closer than the summed radii on both axes.
    // Height plays no part, so a thing far above or below is stomped as well.
    if (std::abs(static_cast<int64_t>(Sub32(thing->x, tmx))) >= blockdist
        || std::abs(static_cast<int64_t>(Sub32(thing->y, tmy))) >= blockdist || thing == tmthing)
    {
        return true;
    }
    if (!telefrag)
    {
        // False ends the walk, and P_TeleportMove then refuses the teleport.
        return false;
    }
    P_DamageMobjBy(thing, tmthing, tmthing, 10000, DAMAGE_TELEFRAG);
    return true;
}

bool PIT_CheckOverUnderMobjZ(mobj_t *t)
{
    mobj_t *m = tmthing;
    if (!(t->flags & (MF_SPECIAL | MF_SOLID | MF_SHOOTABLE)))
    {
        return true;
    }
    const int64_t blockdist = static_cast<int64_t>(t->radius) + m->radius;
    if (std::abs(static_cast<int64_t>(t->x) - tmx) >= blockdist
        || std::abs(static_cast<int64_t>(t->y) - tmy) >= blockdist || t == m)
    {
        return true;
    }
    const fixed_t ttop = Add32(t->z, t->height);
    const fixed_t mtop = Add32(m->z, m->height);
    // Equality counts as resting, not colliding. Of several things underneath, the one with the
    // highest top is kept.
    if (ttop <= m->z)
    {
        if (!p_below_tmthing || ttop > Add32(p_below_tmthing->z, p_below_tmthing->height))
        {
            p_below_tmthing = t;
        }
        if (!p_above_thing_s || m->z < p_above_thing_s->z)
        {
            p_above_thing_s = m;
            p_above_thing_g = t;
        }
        return true;
    }
    // The mirror case: of the things overhead, the one with the lowest z is kept.
    if (t->z >= mtop)
    {
        if (!p_above_tmthing || t->z < p_above_tmthing->z)
        {
            p_above_tmthing = t;
        }
        if (!p_below_thing_s || mtop > Add32(p_below_thing_s->z, p_below_thing_s->height))
        {
            p_below_thing_s = m;
            p_below_thing_g = t;
        }
        return true;
    }
    // Only things that overlap in height as well get this far. Up to version 199 any mover is
    // blocked by a solid thing; later only a solid mover is.
    if ((t->flags & MF_SOLID) && !(t->flags & MF_NOCLIP))
    {
        return !((m->flags & MF_SOLID) || demo_version <= 199);
    }
    return true;
}

// Raises every thing of the chain above `below` onto the one under it.
void PushStackUp(mobj_t *below)
{
    // The guard ends the walk even if the links form a ring. Each thing is measured against the
    // one just raised: a lower one at z 8 with height 56 lifts a rider from 56 to 64.
    for (int guard = 0; below && below->above_thing && guard < 4096; ++guard)
    {
        mobj_t *up = below->above_thing;
        const fixed_t top = Add32(below->z, below->height);
        if (top > up->z)
        {
            up->z = top;
        }
        below = up;
    }
}

// Lowers the things of the chain above `below` that rested on it by drop.
void LowerStack(mobj_t *below, fixed_t drop)
{
    for (int guard = 0; below && below->above_thing && guard < 4096; ++guard)
    {
        mobj_t *up = below->above_thing;
        const fixed_t lowered = Sub32(up->z, drop);
        // The thing beneath must already be at its new height. If it sank from 8 to 0 with height
        // 56, a rider at 64 would land at 56, exactly on top, and so follows; one hovering higher
        // stays put.
        if (lowered == Add32(below->z, below->height))
        {
            up->z = lowered;
        }
        below = up;
    }
}

} // namespace

int splat_index;

namespace
{

int SplatByte()
{
    if (rng_override >= 0)
    {
        return rng_override;
    }
    // The index moves before the read and wraps from 255 to 0. Splatter keeps its own place in the
    // table, so these draws do not advance P_Random.
    splat_index = (splat_index + 1) & 0xff;
    return rndtable[splat_index];
}

int QuibByte()
{
    return rng_override >= 0 ? rng_override : (Quib_Random() & 0xff);
}

// Blood colour of a gibbed thing's type (step 1.3 of the crush rules).
void SetBloodColor(mobj_t *target, const mobjinfo_t *info)
{
    if (info->bloodcolor != 0)
    {
        target->flags_extra |= MFX_COLOREDBLOOD;
        // zogaf overrides the type's own colour and also colours things that have none. A code
        // outside the table falls back to 0.
        if (zogaf)
        {
            target->bloodcolor = 13;
        }
        else if (info->bloodcolor > 0 && info->bloodcolor < NUMBLOODCOLORS)
        {
            target->bloodcolor = bloodcolor[info->bloodcolor];
        }
        else
        {
            target->bloodcolor = 0;
        }
    }
    else if (zogaf)
    {
        target->flags_extra |= MFX_COLOREDBLOOD;
        target->bloodcolor = 13;
    }
}

void GibThing(mobj_t *thing)
{
    // Size and flags are read before the state change and the zeroing below. A thing already
    // gibbed has no size left, so it does not splatter a second time.
    const bool visible = thing->height != 0 || thing->radius != 0;
    const uint32_t oldflags = thing->flags;
    P_SetMobjState(thing, S_GIBS);
    thing->radius = 0;
    thing->height = 0;
    thing->flags &= ~MF_SOLID;
    const mobjinfo_t *info = thing->info;
    SetBloodColor(thing, info);
    if (!strictmode && comp_nonbleeders && (oldflags & MF_NOBLOOD))
    {
        thing->intflags |= MIF_HIDDENGIBS;
    }
    if (!(casual_play && bloodier_gibbing && (info->flags & MF_SHOOTABLE) && visible))
    {
        return;
    }
    if (!(thing->flags & MF_NOBLOOD))
    {
        StartSoundEx(thing, sfx_slop, 0, 0);
    }
    // With 30 splats tenth is 3, and r % 4 adds 0 to 3, giving 3 to 6 pieces. A negative tenth
    // gives none.
    const int tenth = bloodier_gibbing_splats / 10;
    const int r = QuibByte();
    const int n = tenth >= 0 ? tenth + r % (tenth + 1) : 0;
    const bool puffs = comp_nonbleeders && (thing->flags & MF_NOBLOOD);
    for (int i = 0; i < n; ++i)
    {
        mobj_t *splat = P_SpawnMobj(thing->x, thing->y, thing->z, puffs ? MT_PUFF : MT_BLOOD);
        splat->flags |= MF_TELEPORT | MF_DROPOFF;
        if (comp_fuzzyblood && (thing->flags & MF_SHADOW))
        {
            splat->flags |= MF_SHADOW;
        }
        if (splat->health < 1)
        {
            splat->health = 1;
        }
        SetBloodColor(splat, info);
        splat->height = FRACUNIT;
        const int a = QuibByte();
        const int b = SplatByte();
        // The largest byte, 255, gives 522240 raw, just under 8 map units a tic. The second byte
        // is scaled to the 8192 fine angles, 255 reaching the last index, 8191.
        const fixed_t speed = a * 2048;
        const unsigned angle = static_cast<unsigned>(b) * 8191u / 255u;
        splat->momx = FixedMul64(speed, finecosine[angle]);
        splat->momy = FixedMul64(speed, finesine[angle]);
        if (demo_version <= 199)
        {
            splat->flags |= MF_NOCLIP;
        }
        const int c = SplatByte();
        // The lifetime shifts by -3 to +3 tics and is then held to at least 1.
        splat->tics = Add32(splat->tics, c % 7 - 3);
        if (splat->tics < 1)
        {
            splat->tics = 1;
        }
    }
}

void CrushThing(mobj_t *thing)
{
    // A crushed thing's gibs, blood and death count on it, not on the mover
    // (which may crush a crowd).
    const tic_counted_as_t as_crushed(thing);
    // The order of these cases matters. Corpses, dropped items, touchy things and unshootable ones
    // all return before nofit is set, so none of them reports an obstruction to the mover.
    if (thing->health <= 0)
    {
        GibThing(thing);
        return;
    }
    if (thing->flags & MF_DROPPED)
    {
        P_RemoveMobj(thing);
        return;
    }
    if ((thing->flags & MF_TOUCHY) && ((thing->intflags & MIF_SETTLED) || thing->info->seestate))
    {
        P_DamageMobjBy(thing, nullptr, nullptr, thing->health, 0);
        return;
    }
    if (!(thing->flags & MF_SHOOTABLE))
    {
        return;
    }
    nofit = 1;
    // Harm comes only on tics divisible by four and only if the mover crushes. nofit is set on
    // every call, so a mover that does no damage still learns it is blocked.
    if (crushchange && leveltime % 4 == 0)
    {
        P_DamageMobjBy(thing, nullptr, nullptr, 10, DAMAGE_CRUSH);
        const bool puff = casual_play && comp_nonbleeders && (thing->flags & MF_NOBLOOD);
        mobj_t *mo = P_SpawnMobj(thing->x, thing->y, Add32(thing->z, thing->height / 2), puff ? MT_PUFF : MT_BLOOD);
        if (casual_play && comp_fuzzyblood && (thing->flags & MF_SHADOW))
        {
            mo->flags |= MF_SHADOW;
        }
        SetBloodColor(mo, thing->info);
        // The draws go into variables one after another because the order of two calls within one
        // expression is not fixed, and swapping them would reverse the sign. The result lies
        // within 255 * 4096 raw, just under 16 map units, either way.
        int r1 = P_Random(2);
        int r2 = P_Random(2);
        mo->momx = (r1 - r2) * 4096;
        r1 = P_Random(2);
        r2 = P_Random(2);
        mo->momy = (r1 - r2) * 4096;
    }
}

bool ChangeSectorThing(mobj_t *thing)
{
    return PIT_ChangeSector(thing);
}

} // namespace

void P_LineOpening(const line_t *line)
{
    if (line->sidenum[1] == -1 || !line->backsector)
    {
        // Only openrange is written for a one-sided line; the other three keep the previous line's
        // values, so openrange must be looked at first.
        openrange = 0;
        return;
    }
    const sector_t *front = line->frontsector;
    const sector_t *back = line->backsector;
    // For a front sector from 0 to 128 and a back one from 24 to 96, opentop is 96, openbottom 24,
    // lowfloor 0 and openrange 72. If the sectors do not meet in height, openrange goes negative.
    opentop = front->ceilingheight < back->ceilingheight ? front->ceilingheight : back->ceilingheight;
    if (front->floorheight > back->floorheight)
    {
        openbottom = front->floorheight;
        lowfloor = back->floorheight;
    }
    else
    {
        openbottom = back->floorheight;
        lowfloor = front->floorheight;
    }
    openrange = Sub32(opentop, openbottom);
}

bool P_CheckPosition(mobj_t *thing, fixed_t x, fixed_t y)
{
    BeginCheck(thing, x, y, true);
    // Only the player's current body gets the unstuck rule, not another thing that merely points
    // at the same player.
    tmunstuck = thing->player && thing->player->mo == thing && demo_version > 202;
    // A thing that does not clip takes its heights from the sector at the point alone and meets no
    // special lines.
    if (tmflags & MF_NOCLIP)
    {
        return true;
    }
    ClearOverUnder();
    // Things come before lines. If one blocks, no line is looked at, so the heights are still
    // those of the sector and may miss a nearby step.
    if (!WalkThingCells<CheckThingInReach>(!(thing->flags2 & MF2_RIP)))
    {
        return false;
    }
    if (demo_version > 220)
    {
        ++validcount;
    }
    if (!blockmaplump || !blockmap || bmapwidth <= 0 || bmapheight <= 0)
    {
        return true;
    }
    // The cell range is fixed before the walk: the overrun may change tmbbox.
    const int xl = Cell(tmbbox[BOXLEFT], bmaporgx);
    const int xh = Cell(tmbbox[BOXRIGHT], bmaporgx);
    const int yl = Cell(tmbbox[BOXBOTTOM], bmaporgy);
    const int yh = Cell(tmbbox[BOXTOP], bmaporgy);
    // Each cell and line checked draws from the tic's budget (the cell walk
    // draws it), as the things met do.
    bool clear = true;
    for (int bx = xl; bx <= xh && clear; ++bx)
    {
        for (int by = yl; by <= yh && clear; ++by)
        {
            // The first blocking line ends the walk, leaving in spechit only the lines met before
            // it.
            clear = P_WalkCellLines(bx, by, false, true, [](line_t *ld) { return PIT_CheckLine(ld); });
        }
    }
    return clear;
}

bool P_TryMove(mobj_t *thing, fixed_t x, fixed_t y, int dropoff)
{
    // Both are cleared first, so a move refused by the position check reports neither.
    floatok = 0;
    felldown = 0;
    if (!P_CheckPosition(thing, x, y))
    {
        return false;
    }
    if (OverUnderActive())
    {
        // The thing overhead must leave room for this one on the new floor. With the floor at 24
        // and a height of 56, one overhead at 64 is below 80 and refuses the move.
        if (p_above_tmthing && p_above_tmthing->z < Add32(tmfloorz, thing->height))
        {
            return false;
        }
        P_SetOverUnderMobjs(thing);
    }

    if (!(thing->flags & MF_NOCLIP))
    {
        if (Sub32(tmceilingz, tmfloorz) < thing->height)
        {
            return RefusedMove(thing);
        }
        // From here on only the thing's own height or a ledge can be at fault, not the size of the
        // opening.
        floatok = 1;
        if (!(thing->flags & MF_TELEPORT)
            && (thing->height > Sub32(tmceilingz, thing->z) || Sub32(tmfloorz, thing->z) > STEPHEIGHT))
        {
            return RefusedMove(thing);
        }
        if (!(thing->flags & (MF_DROPOFF | MF_FLOAT)) && !DropoffAllowed(thing, dropoff))
        {
            return false;
        }
        if ((thing->flags & MF_BOUNCES) && !(thing->flags & (MF_MISSILE | MF_NOGRAVITY))
            && (thing->health <= 0 || !thing->info->seestate) && Sub32(tmfloorz, thing->z) > BOUNCERSTEP)
        {
            return false;
        }
        // A toppling thing may climb only as far as the square of its speed: with momx 2 and momy
        // 0, a rise of at most 4 units.
        if ((thing->intflags & MIF_TOPPLING)
            && Sub32(tmfloorz, thing->z) > Add32(FixedMul64(thing->momx, thing->momx), FixedMul64(thing->momy, thing->momy)))
        {
            return false;
        }
    }

    // The thing is unlinked while it still has its old coordinates and linked again after they
    // change. The old point is kept for the side tests below.
    P_UnsetThingPosition(thing);
    const fixed_t oldx = thing->x;
    const fixed_t oldy = thing->y;
    thing->floorz = tmfloorz;
    thing->ceilingz = tmceilingz;
    thing->dropoffz = tmdropoffz;
    thing->x = x;
    thing->y = y;
    SetThingPositionChecked(thing);

    if (!(thing->flags & (MF_TELEPORT | MF_NOCLIP)))
    {
        // The list is read again after every call: a special may run a check
        // of its own (a teleport leaves it empty).
        while (numspechit > 0)
        {
            // Lines are handled last found first, and the count drops before the call, so a
            // special that starts its own check cannot make this entry run again.
            --numspechit;
            line_t *ld = spechit[numspechit];
            // The special is tested again because an earlier crossing in this loop may have used
            // it up.
            if (!ld->special)
            {
                continue;
            }
            const int oldside = P_PointOnLineSide(oldx, oldy, ld);
            // The thing's present position is read, not the x and y asked for, because a special
            // may already have moved it.
            if (oldside != P_PointOnLineSide(thing->x, thing->y, ld))
            {
                P_CrossSpecialLine(ld, oldside, thing, false);
            }
        }
    }
    numspechit = 0;
    return true;
}

bool P_TeleportMove(mobj_t *thing, fixed_t x, fixed_t y, bool boss)
{
    if (thing->player)
    {
        telefrag = 1;
    }
    else if (comp[comp_telefrag] || demo_version <= 202)
    {
        // Under the older rules a thing other than a player stomps only on map 30, whatever the
        // boss argument says.
        telefrag = gamemap == 30;
    }
    else
    {
        telefrag = boss;
    }
    BeginCheck(thing, x, y, false);
    // Only things are walked, not lines, so a ledge or low ceiling beside the point is not noticed
    // until a later check.
    if (!WalkThingCells<PIT_StompThing>(true))
    {
        return false;
    }
    P_UnsetThingPosition(thing);
    thing->floorz = tmfloorz;
    thing->ceilingz = tmceilingz;
    thing->dropoffz = tmdropoffz;
    thing->x = x;
    thing->y = y;
    thing->interp = 0;
    SetThingPositionChecked(thing);
    return true;
}

bool PIT_ChangeSector(mobj_t *thing)
{
    // This must be read before the check, since floorz is about to be replaced by the moved floor.
    const bool onfloor = thing->z == thing->floorz;
    const fixed_t oldz = thing->z;
    // The verdict is ignored: only the heights are wanted, and a thing blocked where it stands
    // must still follow its sector.
    P_CheckPosition(thing, thing->x, thing->y);
    const bool stacking = OverUnderActive();
    if (stacking)
    {
        P_SetOverUnderMobjs(thing);
    }
    thing->floorz = tmfloorz;
    thing->ceilingz = tmceilingz;
    thing->dropoffz = tmdropoffz;

    if (onfloor)
    {
        // A thing that rested on the floor follows it both ways, while one in the air is moved
        // only when the ceiling reaches its head.
        thing->z = thing->floorz;
        if (stacking)
        {
            if (thing->floorz > oldz)
            {
                PushStackUp(thing);
            }
            else
            {
                // When the floor has not risen, a thing standing on another stays on whichever is
                // higher, that thing's top or the floor. The comparison with oldz then decides
                // whether its riders go up or down.
                if (thing->below_thing)
                {
                    const fixed_t top = Add32(thing->below_thing->z, thing->below_thing->height);
                    thing->z = top > thing->floorz ? top : thing->floorz;
                }
                if (thing->z > oldz)
                {
                    PushStackUp(thing);
                }
                else if (thing->z < oldz)
                {
                    LowerStack(thing, Sub32(oldz, thing->z));
                }
            }
        }
        if ((thing->intflags & MIF_TOPPLING) && thing->gear > 21)
        {
            thing->gear = 0;
        }
    }
    else if (Add32(thing->z, thing->height) > thing->ceilingz)
    {
        thing->z = Sub32(thing->ceilingz, thing->height);
    }

    // This comes after the thing has been put at its new height, so crushing judges the gap as it
    // now is.
    if (Sub32(thing->ceilingz, thing->floorz) < thing->height)
    {
        CrushThing(thing);
    }
    return true;
}

bool P_ChangeSector(sector_t *sector, int crunch)
{
    // Both must be set before the first thing is handled. The emulated special-line overrun in a
    // nested check can overwrite either one during the walk.
    crushchange = crunch;
    nofit = 0;
    if (!blocklinks)
    {
        return nofit;
    }
    // The box is in cells and reaches out by the largest radius, so things merely near the sector
    // are re-fitted too.
    for (int bx = sector->blockbox[BOXLEFT]; bx <= sector->blockbox[BOXRIGHT]; ++bx)
    {
        for (int by = sector->blockbox[BOXBOTTOM]; by <= sector->blockbox[BOXTOP]; ++by)
        {
            const int cell = P_BlockCellIndex(bx, by);
            if (cell < 0)
            {
                continue;
            }
            for (mobj_t *mo = blocklinks[cell]; mo;)
            {
                mobj_t *cur = mo;
                ChangeSectorThing(cur);
                // The link is read after the thing is handled, so the walk follows the list as the
                // handling left it.
                mo = cur->block_next;
            }
        }
    }
    return nofit;
}

bool P_CheckSector(sector_t *sector, int crunch)
{
    // Versions 200 to 202 always walk the sector's own list of touching things, whatever the
    // option says.
    if (comp[comp_floors] && (demo_version < 200 || demo_version > 202))
    {
        return P_ChangeSector(sector, crunch);
    }
    crushchange = crunch;
    nofit = 0;
    // Handling a thing may link and unlink things under the walk (blood,
    // removals, a nested check); the walk hands them out in the order of a
    // walk that starts again from the head after every thing.
    P_WalkTouchingThings(sector, [](mobj_t *thing) {
        // Things kept off the blockmap are passed over, as they would be in P_ChangeSector, which
        // finds things only through blocklinks.
        if (!(thing->flags & MF_NOBLOCKMAP))
        {
            PIT_ChangeSector(thing);
        }
    });
    return nofit;
}

bool PTR_SlideTraverse(intercept_t *in)
{
    if (!in->isaline)
    {
        I_Error("not a line?");
    }
    line_t *li = in->crossed.line;
    bool blocks;
    if (!(li->flags & ML_TWOSIDED))
    {
        // A one-sided line seen from behind does not stop the slide.
        if (P_PointOnLineSide(slidemo->x, slidemo->y, li))
        {
            return true;
        }
        blocks = true;
    }
    else
    {
        P_LineOpening(li);
        // openrange comes first: if it is too small, the remaining tests, which rely on opentop
        // and openbottom, are not reached.
        blocks = openrange < slidemo->height || Sub32(opentop, slidemo->z) < slidemo->height
                 || Sub32(openbottom, slidemo->z) > STEPHEIGHT;
    }
    if (!blocks)
    {
        return true;
    }
    // The nearest hit is kept rather than the latest, so several traces can share one result. It
    // is not reset here; whoever starts the traces must do that.
    if (in->frac < bestslidefrac)
    {
        bestslidefrac = in->frac;
        bestslideline = li;
    }
    return false;
}

namespace
{

// Step 3 of the friction look-up over the sectors the thing touches.
void SectorFriction(const mobj_t *thing, int *friction, int *movefactor)
{
    *friction = ORIG_FRICTION;
    *movefactor = ORIG_FRICTION_FACTOR;
    for (const msecnode_t *m = thing->touching_sectorlist; m; m = m->m_tnext)
    {
        const sector_t *sec = m->m_sector;
        // The first sector that qualifies replaces the default even if it is more slippery; after
        // that only a lower friction wins. Mud therefore beats ice in whichever order the sectors
        // come.
        if (!(sec->special & 0x100) || !(sec->friction < *friction || *friction == ORIG_FRICTION))
        {
            continue;
        }
        bool stands = thing->z <= sec->floorheight;
        // Under later rules, standing at or below the floor of the linked height sector counts as
        // well.
        if (!stands && demo_version > 202 && sec->heightsec >= 0 && sec->heightsec < numsectors)
        {
            stands = thing->z <= sectors[sec->heightsec].floorheight;
        }
        if (stands)
        {
            *friction = sec->friction;
            *movefactor = sec->movefactor;
        }
    }
}

int ScaleByMomentum(const mobj_t *thing, int factor)
{
    const fixed_t m = P_AproxDistance(thing->momx, thing->momy);
    // The thresholds are raw fixed-point speeds, 60000 being just under one map unit a tic. A
    // speed of 40000 multiplies the factor by 4, and exactly 30000 only by 2.
    if (m > 60000)
    {
        return factor * 8;
    }
    if (m > 30000)
    {
        return factor * 4;
    }
    if (m > 15000)
    {
        return factor * 2;
    }
    return factor;
}

} // namespace

int P_GetFriction(const mobj_t *thing, int *movefactor)
{
    int friction = ORIG_FRICTION;
    int factor = ORIG_FRICTION_FACTOR;
    // Up to version 202 only players outside compatibility mode feel variable friction; later
    // every clipping thing under gravity can.
    if (!(thing->flags & (MF_NOGRAVITY | MF_NOCLIP))
        && (demo_version > 202 || (thing->player && !compatibility)) && variable_friction
        && thing->touching_sectorlist)
    {
        SectorFriction(thing, &friction, &factor);
    }
    if (movefactor)
    {
        *movefactor = factor;
    }
    return friction;
}

int P_GetMoveFactor(mobj_t *thing, int *friction)
{
    int dummy;
    int *out = friction ? friction : &dummy;
    *out = ORIG_FRICTION;
    if (demo_version > 202)
    {
        if ((thing->flags & (MF_NOGRAVITY | MF_NOCLIP)) || !variable_friction || !thing->touching_sectorlist)
        {
            return ORIG_FRICTION_FACTOR;
        }
        int fr, factor;
        SectorFriction(thing, &fr, &factor);
        // Only friction below normal scales with speed, which lets a thing in mud push harder once
        // it is moving.
        if (fr < ORIG_FRICTION)
        {
            factor = ScaleByMomentum(thing, factor);
        }
        *out = fr;
        return factor;
    }
    // The older rules take friction from the thing's own fields instead of its sectors, and *out
    // keeps the default friction set above.
    if (compatibility || !variable_friction || (thing->flags & (MF_NOGRAVITY | MF_NOCLIP))
        || thing->friction == ORIG_FRICTION)
    {
        return ORIG_FRICTION_FACTOR;
    }
    int factor = thing->movefactor;
    if (thing->friction < ORIG_FRICTION)
    {
        factor = ScaleByMomentum(thing, factor);
    }
    // The stored factor is good for one call; it returns to the default until something sets it
    // again.
    thing->movefactor = ORIG_FRICTION_FACTOR;
    return factor;
}

bool P_SkullSlam(mobj_t **skull, mobj_t *hit)
{
    // The number is drawn before any branch, so each call uses exactly one draw whichever way it
    // ends.
    const int r = P_Random(0);
    if (casual_play && comp_lscollision && !(hit->flags & MF_SHOOTABLE))
    {
        return !(hit->flags & MF_SOLID);
    }
    mobj_t *mo = *skull;
    // The damage is 1 to 8 times the type's value: a value of 3 gives 3 to 24.
    P_DamageMobjBy(hit, mo, mo, Mul32(r % 8 + 1, mo->info->damage), 0);
    mo->flags &= ~MF_SKULLFLY;
    mo->momx = mo->momy = mo->momz = 0;
    P_SetMobjState(mo, casual_play && !comp_lsamnesia ? mo->info->seestate : mo->info->spawnstate);
    return false;
}

void P_SetOverUnderMobjs(mobj_t *thing)
{
    // The thing's own links are replaced outright, null included. The links of its neighbours
    // change only when it lies closer to them than the one they already hold.
    thing->above_thing = p_above_tmthing;
    thing->below_thing = p_below_tmthing;
    if (p_below_thing_g)
    {
        mobj_t *b = p_below_thing_g->below_thing;
        if (!b || Add32(b->z, b->height) < Add32(p_below_thing_s->z, p_below_thing_s->height))
        {
            p_below_thing_g->below_thing = p_below_thing_s;
        }
    }
    if (p_above_thing_g)
    {
        mobj_t *a = p_above_thing_g->above_thing;
        if (!a || a->z > p_above_thing_s->z)
        {
            p_above_thing_g->above_thing = p_above_thing_s;
        }
    }
}

int P_CheckOverUnderMobj(mobj_t *thing)
{
    if (!OverUnderActive())
    {
        return 0;
    }
    // The thing itself is moved on trial, so the whole record is saved. The return for things that
    // do not clip comes before any field changes and needs no restoring.
    const mobj_t saved = *thing;
    BeginCheck(thing, thing->x, thing->y, true);
    if (thing->flags & MF_NOCLIP)
    {
        return 0;
    }
    ClearOverUnder();
    zdir = 0;

    thing->z = Add32(thing->z, thing->momz);
    if ((thing->flags & MF_FLOAT) && !(thing->flags & (MF_SKULLFLY | MF_INFLOAT)) && thing->target)
    {
        const mobj_t *target = thing->target;
        const int64_t delta = static_cast<int64_t>(target->z) + (thing->height >> 1) - thing->z;
        const fixed_t dist = P_AproxDistance(Sub32(thing->x, target->x), Sub32(thing->y, target->y));
        // A floating thing drifts toward its target only when the height gap is large for the
        // distance: a gap of 40 at distance 100 gives 120 > 100, so it moves by FLOATSPEED.
        if (3 * (delta < 0 ? -delta : delta) > dist)
        {
            thing->z = delta < 0 ? Sub32(thing->z, FLOATSPEED) : Add32(thing->z, FLOATSPEED);
        }
    }
    if (thing->z <= thing->floorz)
    {
        thing->z = thing->floorz;
    }
    if (Add32(thing->z, thing->height) > thing->ceilingz)
    {
        thing->z = Sub32(thing->ceilingz, thing->height);
    }
    // An unchanged height counts as downward, so a block is always reported as 1 or -1 and 0 is
    // left to mean no block.
    zdir = thing->z > saved.z ? 1 : -1;

    int result = 0;
    const int xl = Cell(Sub32(tmbbox[BOXLEFT], MAXRADIUS), bmaporgx);
    const int xh = Cell(Add32(tmbbox[BOXRIGHT], MAXRADIUS), bmaporgx);
    const int yl = Cell(Sub32(tmbbox[BOXBOTTOM], MAXRADIUS), bmaporgy);
    const int yh = Cell(Add32(tmbbox[BOXTOP], MAXRADIUS), bmaporgy);
    const bool use_fix = !(thing->flags2 & MF2_RIP);
    for (int bx = xl; bx <= xh; ++bx)
    {
        for (int by = yl; by <= yh; ++by)
        {
            // A block does not end the walk; the remaining cells may still supply closer
            // neighbours, and the links are then set again.
            if (!P_BlockThingsIterator(bx, by, PIT_CheckOverUnderMobjZ, use_fix))
            {
                P_SetOverUnderMobjs(thing);
                result = zdir;
            }
        }
    }

    // Everything comes back but the two links the check found.
    mobj_t *above = thing->above_thing;
    mobj_t *below = thing->below_thing;
    *thing = saved;
    thing->above_thing = above;
    thing->below_thing = below;
    return result;
}
