// The front-to-back walk of the BSP tree.  Occlusion is one byte per screen
// column (solidcol): a column turns solid once a one-sided wall or a shut
// door covers it, and subtrees whose whole screen span is solid are never
// entered.  Every subsector reached records its floor and ceiling planes,
// projects the things of its sector once per frame and hands the visible
// column runs of its segs to the wall code.  The sector helpers here give
// each sector its interpolated heights for the frame and substitute the
// heights of a height-transfer control sector (deep water, fake floors).
#include "render/r_bsp.h"

#include <cstdint>
#include <cstring>

#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "state/d_state.h"
#include "render/r_data.h"
#include "render/r_geom.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "world/p_maputl.h"
#include "render/r_settings.h"

// Decides which parts of the level are seen and in what order they reach the drawing code.
// R_RenderBSPNode takes the nearer side first, R_Subsector sets frontsector and the two planes,
// and AddLine turns a seg into a column range that DrawColumnRuns cuts down to the columns still
// open. R_CheckBBox tests those same columns before a far side is entered, so the near-to-far
// order must hold. The globals here describe the current seg and its sectors to the code outside.
// Heights must be interpolated before R_FakeFlat copies them.
seg_t *curline;
sector_t *frontsector, *backsector;
int doorclosed;
visplane_s *floorplane, *ceilingplane;
// Things that touch a reached sector while their own sector had not been reached at that moment.
mobj_t **nearby_sprites;

namespace
{

// The top bit of a child number marks a subsector; the remaining bits are its index.
constexpr int NF_SUBSECTOR = INT32_MIN;

// Pulls the renderer's geometry into every program that walks the tree, so
// that its exact angle and side functions replace the do-nothing forms the
// world module links while the renderer is absent.
[[gnu::used]] fixed_t (*const link_geometry)(angle_t) = R_ScaleFromGlobalAngle;

// The substitute copy of the back sector; valid until the next seg.
sector_t back_copy;

// Goes from the old value toward the new one by fractionaltic: from 64 to 72 units at half a tic
// gives 68. The product is taken in 64 bits, since 8 units times one half in fixed point already
// exceeds 32.
int Interpolate(fixed_t oldvalue, fixed_t value)
{
    return oldvalue + (fixed_t)(((int64_t)value - oldvalue) * fractionaltic >> FRACBITS);
}

// Clips a pair of view-relative angles to the view; false when the span
// lies wholly outside it.
bool ClipAngles(angle_t *a1, angle_t *a2, angle_t span)
{
    // Angles wrap as unsigned numbers, so one comparison covers both ends of the view. With
    // clipangle at 45 degrees, a span from 60 to 30 has t = 105, which is 15 past the limit of 90
    // and less than the span's 30, so a1 is cut to 45. A span from 80 to 60 is 35 past, more than
    // its 20, and is rejected.
    const angle_t clip2 = 2 * clipangle;
    angle_t t = *a1 + clipangle;
    if (t > clip2)
    {
        t -= clip2;
        if (t >= span)
            return false;
        *a1 = clipangle;
    }
    // The same test mirrored for the right end, whose limit is minus clipangle.
    t = clipangle - *a2;
    if (t > clip2)
    {
        t -= clip2;
        if (t >= span)
            return false;
        *a2 = 0u - clipangle;
    }
    return true;
}

// Takes an angle already clipped to the view. Adding ANG90 moves straight ahead to a quarter turn,
// so angles on both sides of it give an index in the first half circle.
int AngleToX(angle_t a)
{
    return viewangletox[(angle_t)(a + ANG90) >> ANGLETOFINESHIFT];
}

// Stores every run of open columns of x1 .. x2 - 1 as a wall piece; with
// solid set the runs then become solid.
void DrawColumnRuns(int x1, int x2, bool solid)
{
    // With columns 13 to 15 solid, a range of x1 = 10 and x2 = 20 is stored as 10 to 12 and 16 to
    // 19. R_StoreWallRange gets an inclusive last column, hence stop - 1.
    int x = x1;
    while (x < x2)
    {
        // Searching by memchr relies on solidcol holding exactly 0 for open and 1 for solid.
        const void *open = memchr(solidcol + x, 0, (size_t)(x2 - x));
        if (open == nullptr)
            return;
        const int start = (int)((const byte *)open - solidcol);
        const void *closed = memchr(solidcol + start, 1, (size_t)(x2 - start));
        const int stop = closed != nullptr ? (int)((const byte *)closed - solidcol) : x2;
        R_StoreWallRange(start, stop - 1);
        if (solid)
            memset(solidcol + start, 1, (size_t)(stop - start));
        x = stop;
    }
}

// AddLine drops an untextured line between sectors that match here, so a sector field that changes
// how a plane looks has to be compared too, or the edge where it changes is lost.
bool SameFlats(const sector_t *a, const sector_t *b)
{
    return a->interpfloorheight == b->interpfloorheight && a->interpceilingheight == b->interpceilingheight &&
           a->floorpic == b->floorpic && a->ceilingpic == b->ceilingpic && a->lightlevel == b->lightlevel &&
           a->lightfloor == b->lightfloor && a->lightceiling == b->lightceiling &&
           a->interp_floor_xoffs == b->interp_floor_xoffs && a->interp_floor_yoffs == b->interp_floor_yoffs &&
           a->interp_ceiling_xoffs == b->interp_ceiling_xoffs &&
           a->interp_ceiling_yoffs == b->interp_ceiling_yoffs && a->floor_rotation == b->floor_rotation &&
           a->ceiling_rotation == b->ceiling_rotation && a->floorlightsec == b->floorlightsec &&
           a->ceilinglightsec == b->ceilinglightsec && a->tint == b->tint && a->tintfloor == b->tintfloor &&
           a->tintceiling == b->tintceiling;
}

// Projects one seg and sorts it into solid wall, closed opening, nothing to draw, or opening that
// can be seen through. Needs frontsector set and a seg with a sidedef.
void AddLine(seg_t *line)
{
    curline = line;
    angle_t a1 = R_PointToAngleFendal(line->v1->r_x, line->v1->r_y);
    angle_t a2 = R_PointToAngleFendal(line->v2->r_x, line->v2->r_y);
    // Seen from its front, v1 lies to the left of v2 and the difference is under half a turn; seen
    // from behind, the unsigned difference wraps to 180 degrees or more.
    const angle_t span = a1 - a2;
    if (span >= ANG180)
        return; // faces away
    a1 -= viewangle;
    a2 -= viewangle;
    if (!ClipAngles(&a1, &a2, span))
        return;
    const int x1 = AngleToX(a1);
    const int x2 = AngleToX(a2);
    // x2 is exclusive, so equal columns mean that the seg covers none.
    if (x1 >= x2)
        return;

    side_t *side = line->sidedef;
    // Old offsets count when they were saved in the tic before; older ones would make the texture
    // slide from a stale position.
    if (uncapped && side->oldgametic == gametic - 1)
    {
        side->interptextureoffset = Interpolate(side->oldtextureoffset, side->textureoffset);
        side->interprowoffset = Interpolate(side->oldrowoffset, side->rowoffset);
    }
    else
    {
        side->interptextureoffset = side->textureoffset;
        side->interprowoffset = side->rowoffset;
    }

    backsector = line->backsector;
    if (backsector == nullptr)
    {
        DrawColumnRuns(x1, x2, true);
        return;
    }

    // The back sector and its control sector are both brought up to date first, because R_FakeFlat
    // copies interpolated heights from them.
    R_MaybeInterpolateSector(backsector);
    if (backsector->heightsec != -1 && backsector->heightsec < numsectors)
        R_MaybeInterpolateSector(&sectors[backsector->heightsec]);
    backsector = R_FakeFlat(backsector, &back_copy, nullptr, nullptr, true);
    doorclosed = 0;

    // The two sectors share no open height, as with a raised lift or a lowered ceiling, so the
    // columns close as for a one-sided wall.
    if (backsector->interpceilingheight <= frontsector->interpfloorheight ||
        backsector->interpfloorheight >= frontsector->interpceilingheight)
    {
        DrawColumnRuns(x1, x2, true);
        return;
    }
    // A back sector with no height of its own also closes the columns, even where it lies within
    // the front sector's opening. It needs textures above and below, and between two sky ceilings
    // this test leaves the columns open.
    if (backsector->interpceilingheight <= backsector->interpfloorheight && side->toptexture != 0 &&
        side->bottomtexture != 0 &&
        !(backsector->ceilingpic == skyflatnum && frontsector->ceilingpic == skyflatnum))
    {
        doorclosed = 1;
        DrawColumnRuns(x1, x2, true);
        return;
    }
    // With the same planes on both sides and no middle texture the line shows nothing, and the
    // columns stay open for what lies behind.
    if (backsector->interpceilingheight == frontsector->interpceilingheight &&
        backsector->interpfloorheight == frontsector->interpfloorheight && SameFlats(backsector, frontsector) &&
        side->midtexture == 0)
        return;
    // The wall pieces are stored, but the columns stay open for the sectors seen through the
    // opening.
    DrawColumnRuns(x1, x2, false);
}

// An absolute offset is the light itself. Otherwise it is added to the light of the transfer
// sector, or of sec when transfer names no sector: 160 with an offset of -16 gives 144. The sum is
// not limited here.
int16_t PlaneLight(const sector_t *sec, int transfer, int offset, bool absolute)
{
    if (absolute)
        return (int16_t)offset;
    const sector_t *source = transfer >= 0 && transfer < numsectors ? &sectors[transfer] : sec;
    return (int16_t)(source->lightlevel + offset);
}

void SectorLights(const sector_t *sec, int *floorlight, int *ceilinglight)
{
    // Either output may be null; AddLine asks for neither.
    if (floorlight != nullptr)
        *floorlight = PlaneLight(sec, sec->floorlightsec, sec->lightfloor,
                                 (sec->flags & SECF_LIGHTFLOORABSOLUTE) != 0);
    if (ceilinglight != nullptr)
        *ceilinglight = PlaneLight(sec, sec->ceilinglightsec, sec->lightceiling,
                                   (sec->flags & SECF_LIGHTCEILINGABSOLUTE) != 0);
}

// The first that applies wins: the plane's own tint, where 0 counts as set, then the tint of the
// sector it takes its light from, then the tint of sec.
int PlaneTint(const sector_t *sec, int planetint, int transfer)
{
    if (planetint >= 0)
        return planetint;
    if (transfer >= 0 && transfer < numsectors)
        return sectors[transfer].tint;
    return sec->tint;
}

// Gives null for a number outside the sector array as well as for -1, so a result that is not null
// can be used without a range test.
const sector_t *ControlSector(const sector_t *sec)
{
    return sec->heightsec >= 0 && sec->heightsec < numsectors ? &sectors[sec->heightsec] : nullptr;
}

void AddNearbySprite(mobj_t *thing)
{
    if (array_size(nearby_sprites) == array_capacity(nearby_sprites))
    {
        const int capacity = array_capacity(nearby_sprites);
        array_grow(nearby_sprites, capacity > 0 ? capacity : 128);
    }
    array_push(nearby_sprites, thing);
}

void AddSprites(sector_t *sec, int lightlevel)
{
    // The walk can reach one sector through several subsectors; the mark keeps its things from
    // being projected again. It has to be set on the level's own sector, since a mark on a copy
    // would be lost.
    if (sec->validcount == validcount)
        return;
    sec->validcount = validcount;

    // The thing the free camera is locked to is left out, unless the chase camera is on as well.
    mobj_t *locked = freecam_on && !chasecam_on ? R_FreecamMobj() : nullptr;
    for (mobj_t *thing = sec->thinglist; thing != nullptr; thing = thing->sector_next)
    {
        I_QuitStep();
        if ((thing->intflags & MIF_HIDDENGIBS) != 0 || (locked != nullptr && thing == locked))
            continue;
        // A thing taken as a voxel is not projected as a sprite too.
        if (!VX_ProjectVoxel(thing, lightlevel))
            R_ProjectSprite(thing, lightlevel);
    }

    if (strictmode || !draw_nearby_sprites)
        return;
    for (msecnode_t *node = sec->touching_thinglist; node != nullptr; node = node->m_snext)
    {
        mobj_t *thing = node->m_thing;
        // The thing reaches into this sector, but its own has not been visited. The walk may still
        // get there, so being listed does not yet mean that it was missed.
        if (thing != nullptr && thing->subsector != nullptr && thing->subsector->sector != nullptr &&
            thing->subsector->sector->validcount != validcount)
            AddNearbySprite(thing);
    }
}

} // namespace

void R_MaybeInterpolateSector(sector_t *sector)
{
    if (!uncapped)
    {
        sector->interpfloorheight = sector->floorheight;
        sector->interpceilingheight = sector->ceilingheight;
        sector->interp_floor_xoffs = sector->floor_xoffs;
        sector->interp_floor_yoffs = sector->floor_yoffs;
        sector->interp_ceiling_xoffs = sector->ceiling_xoffs;
        sector->interp_ceiling_yoffs = sector->ceiling_yoffs;
        return;
    }
    const int lasttic = gametic - 1;
    // Takes an active mover, a changed height and an old height saved in the previous tic. Failing
    // one of these the current height is used, so a floor at rest does not drift from a stale
    // value.
    if (sector->floordata != nullptr && sector->oldfloorheight != sector->floorheight &&
        sector->oldfloorgametic == lasttic)
        sector->interpfloorheight = Interpolate(sector->oldfloorheight, sector->floorheight);
    else
        sector->interpfloorheight = sector->floorheight;
    if (sector->ceilingdata != nullptr && sector->oldceilingheight != sector->ceilingheight &&
        sector->oldceilgametic == lasttic)
        sector->interpceilingheight = Interpolate(sector->oldceilingheight, sector->ceilingheight);
    else
        sector->interpceilingheight = sector->ceilingheight;
    // Flat offsets go by the tic alone, as they can scroll with no mover on the sector.
    if (sector->oldflooroffsgametic == lasttic)
    {
        sector->interp_floor_xoffs = Interpolate(sector->old_floor_xoffs, sector->floor_xoffs);
        sector->interp_floor_yoffs = Interpolate(sector->old_floor_yoffs, sector->floor_yoffs);
    }
    else
    {
        sector->interp_floor_xoffs = sector->floor_xoffs;
        sector->interp_floor_yoffs = sector->floor_yoffs;
    }
    if (sector->oldceiloffsgametic == lasttic)
    {
        sector->interp_ceiling_xoffs = Interpolate(sector->old_ceiling_xoffs, sector->ceiling_xoffs);
        sector->interp_ceiling_yoffs = Interpolate(sector->old_ceiling_yoffs, sector->ceiling_yoffs);
    }
    else
    {
        sector->interp_ceiling_xoffs = sector->ceiling_xoffs;
        sector->interp_ceiling_yoffs = sector->ceiling_yoffs;
    }
}

// Returns sec itself when it has no control sector, otherwise tempsec filled in, so the result
// lasts no longer than tempsec. The level's sectors are not changed, and the light outputs are
// written on every path where they are not null.
sector_t *R_FakeFlat(sector_t *sec, sector_t *tempsec, int *floorlightlevel, int *ceilinglightlevel, bool back)
{
    SectorLights(sec, floorlightlevel, ceilinglightlevel);

    const sector_t *s = ControlSector(sec);
    if (s == nullptr)
        return sec;

    *tempsec = *sec;
    // The case of a view between the two control heights: the sector's own flats and light, at the
    // control sector's heights. The two cases below overwrite this.
    tempsec->floorheight = s->floorheight;
    tempsec->ceilingheight = s->ceilingheight;
    tempsec->interpfloorheight = s->interpfloorheight;
    tempsec->interpceilingheight = s->interpceilingheight;

    // The zone is chosen by the control sector of the sector the player stands in, not that of
    // sec, so that the sectors of one view are judged from the same side. Without one, the middle
    // case stands.
    const sector_t *viewsec = nullptr;
    if (viewplayer != nullptr && viewplayer->mo != nullptr && viewplayer->mo->subsector != nullptr &&
        viewplayer->mo->subsector->sector != nullptr)
        viewsec = ControlSector(viewplayer->mo->subsector->sector);
    if (viewsec == nullptr)
        return tempsec;

    if (viewz <= viewsec->floorheight)
    {
        // Under the water: the control floor is the ceiling.
        tempsec->floorheight = sec->floorheight;
        tempsec->interpfloorheight = sec->interpfloorheight;
        // Lower by the smallest fixed-point step, 1/65536 of a unit, so that this ceiling stays
        // just under the control floor seen from above.
        tempsec->ceilingheight = s->floorheight - 1;
        tempsec->interpceilingheight = s->interpfloorheight - 1;
        // A back sector takes the heights but skips the change of flats and light, and goes on to
        // the test for the upper zone.
        if (back)
            goto above;
        tempsec->floorpic = s->floorpic;
        tempsec->interp_floor_xoffs = s->interp_floor_xoffs;
        tempsec->interp_floor_yoffs = s->interp_floor_yoffs;
        tempsec->floor_rotation = s->floor_rotation;
        // With a sky as control ceiling, the floor moves up to the control floor, one step above
        // the ceiling set before, which leaves the copy no open height; both planes show the
        // control floor's flat.
        if (s->ceilingpic == skyflatnum)
        {
            tempsec->floorheight = s->floorheight;
            tempsec->interpfloorheight = s->interpfloorheight;
            tempsec->ceilingpic = s->floorpic;
            tempsec->interp_ceiling_xoffs = s->interp_floor_xoffs;
            tempsec->interp_ceiling_yoffs = s->interp_floor_yoffs;
        }
        else
        {
            tempsec->ceilingpic = s->ceilingpic;
            tempsec->interp_ceiling_xoffs = s->interp_ceiling_xoffs;
            tempsec->interp_ceiling_yoffs = s->interp_ceiling_yoffs;
            tempsec->ceiling_rotation = s->ceiling_rotation;
        }
        goto lights;
    }
above:
    // Applies where the real ceiling is higher than the control ceiling, as otherwise there is no
    // space above it to show.
    if (viewz >= viewsec->ceilingheight && sec->ceilingheight > s->ceilingheight)
    {
        // Above the fake ceiling.
        tempsec->ceilingheight = s->ceilingheight;
        tempsec->interpceilingheight = s->interpceilingheight;
        tempsec->floorheight = s->ceilingheight + 1;
        tempsec->interpfloorheight = s->interpceilingheight + 1;
        tempsec->floorpic = tempsec->ceilingpic = s->ceilingpic;
        tempsec->interp_floor_xoffs = tempsec->interp_ceiling_xoffs = s->interp_ceiling_xoffs;
        tempsec->interp_floor_yoffs = tempsec->interp_ceiling_yoffs = s->interp_ceiling_yoffs;
        tempsec->floor_rotation = tempsec->ceiling_rotation = s->ceiling_rotation;
        // Unless the control floor is sky, the space reaches from just above the control ceiling
        // up to the real ceiling, and the control sector's floor flat is used underfoot.
        if (s->floorpic != skyflatnum)
        {
            tempsec->ceilingheight = sec->ceilingheight;
            tempsec->interpceilingheight = sec->interpceilingheight;
            tempsec->floorpic = s->floorpic;
            tempsec->interp_floor_xoffs = s->interp_floor_xoffs;
            tempsec->interp_floor_yoffs = s->interp_floor_yoffs;
            tempsec->floor_rotation = s->floor_rotation;
        }
        goto lights;
    }
    return tempsec;

lights:
    // Below the water or above the fake ceiling the control sector's light replaces the values
    // written at the start.
    tempsec->lightlevel = s->lightlevel;
    SectorLights(s, floorlightlevel, ceilinglightlevel);
    return tempsec;
}

// Tells whether a subtree's box may show in a column still open. Unclear cases answer true, since
// a needless visit costs time while a wrong false would drop visible walls.
bool R_CheckBBox(const fixed_t *bspcoord)
{
    int boxx, boxy;
    if (viewx <= bspcoord[BOXLEFT])
        boxx = 0;
    else if (viewx < bspcoord[BOXRIGHT])
        boxx = 1;
    else
        boxx = 2;
    if (viewy >= bspcoord[BOXTOP])
        boxy = 0;
    else if (viewy > bspcoord[BOXBOTTOM])
        boxy = 1;
    else
        boxy = 2;

    // Row times 4 plus column: a view above and to the left of the box is 0, one below and to the
    // right is 2 * 4 + 2 = 10, and 5 lies inside. The column stops at 2, so 3 and 7 cannot arise
    // and their table rows are filler.
    const int boxpos = (boxy << 2) + boxx;
    if (boxpos == 5)
        return true;

    // The corners bounding the box from the view, left one first.
    static constexpr int checkcoord[12][4] = {
        {BOXRIGHT, BOXTOP, BOXLEFT, BOXBOTTOM},    {BOXRIGHT, BOXTOP, BOXLEFT, BOXTOP},
        {BOXRIGHT, BOXBOTTOM, BOXLEFT, BOXTOP},    {0, 0, 0, 0},
        {BOXLEFT, BOXTOP, BOXLEFT, BOXBOTTOM},     {0, 0, 0, 0},
        {BOXRIGHT, BOXBOTTOM, BOXRIGHT, BOXTOP},   {0, 0, 0, 0},
        {BOXLEFT, BOXTOP, BOXRIGHT, BOXBOTTOM},    {BOXLEFT, BOXBOTTOM, BOXRIGHT, BOXBOTTOM},
        {BOXLEFT, BOXBOTTOM, BOXRIGHT, BOXTOP},    {0, 0, 0, 0},
    };
    const int *c = checkcoord[boxpos];
    angle_t a1 = R_PointToAngleFendal(bspcoord[c[0]], bspcoord[c[1]]);
    angle_t a2 = R_PointToAngleFendal(bspcoord[c[2]], bspcoord[c[3]]);
    const angle_t span = a1 - a2;
    // Half a turn or more means the corners do not bound the box from this view, as can happen on
    // its very edge, so it is taken as visible.
    if (span >= ANG180)
        return true;
    a1 -= viewangle;
    a2 -= viewangle;
    if (!ClipAngles(&a1, &a2, span))
        return false;
    const int sx1 = AngleToX(a1);
    const int sx2 = AngleToX(a2);
    // Falls between two columns and can show nothing.
    if (sx1 == sx2)
        return false;
    if (sx1 > sx2)
        return false;
    // One open column is enough; sx2 itself is not part of the range.
    return memchr(solidcol + sx1, 0, (size_t)(sx2 - sx1)) != nullptr;
}

void R_Subsector(int num)
{
    // A quit signalled is answered at each subsector of the walk, at each
    // sprite projected and drawn and at each plane.
    I_QuitStep();
    if (num < 0 || num >= numsubsectors)
        I_Error("ss %i with numss = %i", num, numsubsectors);

    subsector_t *sub = &subsectors[num];
    sector_t *sector = sub->sector;
    // This sector and its control sector come first, because R_FakeFlat and the plane tests below
    // read their interpolated heights.
    R_MaybeInterpolateSector(sector);
    const sector_t *control = ControlSector(sector);
    if (control != nullptr)
        R_MaybeInterpolateSector(&sectors[sector->heightsec]);

    sector_t front_copy;
    int floorlightlevel, ceilinglightlevel;
    // frontsector can point at front_copy, so it is good only until this function returns.
    frontsector = R_FakeFlat(sector, &front_copy, &floorlightlevel, &ceilinglightlevel, false);

    // A floor is seen from above, so one at or over the eye gets no plane, except where the
    // control sector has a sky ceiling.
    if (frontsector->interpfloorheight < viewz || (control != nullptr && control->ceilingpic == skyflatnum))
    {
        int pic = frontsector->floorpic;
        // A negative floorsky takes the place of the general sky flat in the plane's picture
        // number.
        if (pic == skyflatnum)
            pic = frontsector->floorsky < 0 ? frontsector->floorsky : skyflatnum;
        floorplane = R_FindPlane(frontsector->interpfloorheight, pic, floorlightlevel,
                                 frontsector->interp_floor_xoffs, frontsector->interp_floor_yoffs,
                                 frontsector->floor_rotation,
                                 PlaneTint(frontsector, frontsector->tintfloor, frontsector->floorlightsec));
    }
    else
        floorplane = nullptr;

    // The mirrored test for ceilings, except that a sky ceiling gets a plane even when it is not
    // above the eye.
    if (frontsector->interpceilingheight > viewz || frontsector->ceilingpic == skyflatnum ||
        (control != nullptr && control->floorpic == skyflatnum))
    {
        int pic = frontsector->ceilingpic;
        if (pic == skyflatnum && frontsector->ceilingsky < 0)
            pic = frontsector->ceilingsky;
        ceilingplane = R_FindPlane(frontsector->interpceilingheight, pic, ceilinglightlevel,
                                   frontsector->interp_ceiling_xoffs, frontsector->interp_ceiling_yoffs,
                                   frontsector->ceiling_rotation,
                                   PlaneTint(frontsector, frontsector->tintceiling, frontsector->ceilinglightsec));
    }
    else
        ceilingplane = nullptr;

    // Passes the level's sector rather than frontsector, because the visit mark must outlast the
    // copy. Things get the mean of the two lights: 160 and 128 give 144.
    AddSprites(sector, (floorlightlevel + ceilinglightlevel) / 2);

    const int first = sub->firstline;
    const int count = sub->numlines;
    // Added in 64 bits so that a huge first line cannot wrap past the test. With a bad range the
    // planes and things are kept and the walls left out.
    if (first < 0 || count < 0 || (int64_t)first + count > numsegs)
        return;
    for (int i = 0; i < count; i++)
    {
        seg_t *line = &segs[first + i];
        // A seg without a linedef merely closes the subsector's outline and has no wall to draw.
        if (line->linedef != nullptr)
            AddLine(line);
    }
}

// Recurses into the near side and loops on the far side, so the far branches add no stack depth.
void R_RenderBSPNode(int bspnum)
{
    // A child beyond the node array is bad data: stop with its number.
    while ((bspnum & NF_SUBSECTOR) == 0)
    {
        if (bspnum >= numnodes)
            I_Error("node %i with numnodes = %i", bspnum, numnodes);
        const node_t *bsp = &nodes[bspnum];
        // The side of the view with full products, whatever the level's own test.
        const int side = R_PointOnSide_Precise(viewx, viewy, bsp);
        R_RenderBSPNode(bsp->children[side]);
        // Asked after the near side is done, since the walls found there are what may have closed
        // the columns of the far box.
        if (!R_CheckBBox(bsp->bbox[side ^ 1]))
            return;
        bspnum = bsp->children[side ^ 1];
    }
    // -1 has the subsector bit set, so it skips the loop, and it stands for subsector 0. Clearing
    // the bit would give 2147483647 instead.
    R_Subsector(bspnum == -1 ? 0 : bspnum & ~NF_SUBSECTOR);
}
