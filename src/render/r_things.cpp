// Sprite projection: each thing the BSP walk meets (and each thing of an
// unvisited sector that overlaps a visited one) becomes a screen-space
// record in a per-frame pool, with its columns, scales, texture stepping,
// light, tint, translucency and brightmap, and possibly a second record for
// its floor shadow.  The masked pass sorts and draws the records.  Also here:
// the measured height of sprite pictures, the light of a thing's box, the
// lookup of high-resolution replacement pictures, and the check of the
// sprite and frame a thing or weapon is drawn with: a sprite with no
// picture in the loaded files is left out (with one warning naming it),
// while a frame a sprite with pictures lacks is a fatal error.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "state/p_info.h"
#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_fixed.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "actors/p_player.h"
#include "screens/v_video.h"
#include "state/d_state.h"
#include "core/d_event.h"
#include "render/r_bsp.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_geom.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_segs.h"
#include "core/r_tables.h"
#include "render/r_things.h"
#include "world/p_maputl.h"
#include "render/r_tranmap.h"
#include "render/r_settings.h"
#include "screens/st_settings.h"

// Turns map things into screen records that hold all a later drawing pass needs, so drawing does
// not go back to the thing. Each frame's leftovers enter through R_NearbySprites, which hands a
// thing to the voxel code and, if that declines, to R_ProjectSprite; that in turn may add a shadow
// record copied from the one it has just made. All records share one growing pool that may move,
// so code here holds indices across an allocation, not pointers. Measured picture heights sit in a
// separate cache keyed by lump, whose entries stay put.
vissprite_t *vissprites;
int num_vissprite;
int num_vissprite_alloc;

namespace
{

// Entries of measured sprite heights live in blocks of 128 that never move,
// so a pointer handed out stays valid while more entries are added.
constexpr int HEIGHT_BLOCK = 128;
sprite_height_t **height_blocks;  // growable array of block pointers
// Counts the filled entries. It also tells when a new block is due: at each multiple of
// HEIGHT_BLOCK the next slot lies in a block that does not exist yet.
int num_heights;
const sprite_height_t no_height = {0, 0, 0};

// Entry 130 is slot 2 of block 1. There is no range check, so the block must have been pushed
// before its first entry is asked for.
sprite_height_t *HeightEntry(int i)
{
    return &height_blocks[i / HEIGHT_BLOCK][i % HEIGHT_BLOCK];
}

fixed_t SaturateThing(int64_t v)
{
    return (fixed_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

// A product of a thing's scale with the view's scale or a picture's
// metrics, computed in floating point (float products come in whole):
// held to 32 bits, so that a large scale or picture offset draws at the
// edge of the range instead of overflowing it.
fixed_t SaturateThing(double v)
{
    // Written as a negated comparison so that a NaN, which fails every comparison, also lands here
    // and never reaches the cast below.
    if (!(v > INT32_MIN))
    {
        return INT32_MIN;
    }
    // The limit is tested before the cast, since converting a floating-point value outside the
    // range of the integer type is undefined in C++.
    return v >= INT32_MAX ? INT32_MAX : (fixed_t)v;
}

// An index outside the sector table counts as having no control sector, so callers need only test
// for null.
const sector_t *ControlSector(const sector_t *sec)
{
    return sec != nullptr && sec->heightsec >= 0 && sec->heightsec < numsectors ? &sectors[sec->heightsec]
                                                                                 : nullptr;
}

// Goes by the sector the player's body stands in, not by the view position. Null covers both a
// missing body and a sector without a control sector.
const sector_t *ViewControlSector(void)
{
    if (viewplayer == nullptr || viewplayer->mo == nullptr || viewplayer->mo->subsector == nullptr)
    {
        return nullptr;
    }
    return ControlSector(viewplayer->mo->subsector->sector);
}

// Interpolated floor height of the sector at a point.
fixed_t FloorAt(fixed_t x, fixed_t y)
{
    return R_PointInSubsector(x, y)->sector->interpfloorheight;
}

// The fine angle (as an angle_t, 0 = level) whose tangent lies nearest to t.
angle_t ElevationAngle(fixed_t t)
{
    // No table entry is exactly 0, because entries hold the tangent at the centre of a step. The
    // search below would find a tie between 2047 and 2048 and take 2047, one step below level.
    if (t == 0)
    {
        return 0;
    }
    const int n = FINEANGLES / 2;
    int lo = 0, hi = n - 1;
    // Finds the first entry not below t, relying on the table rising throughout. A t above all
    // entries ends on the last one.
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (finetangent[mid] < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    int best = lo;
    // The neighbour below may be nearer than the entry found. Differences are taken in 64 bits
    // because the entries near both ends are very large.
    if (lo > 0 && std::llabs((int64_t)finetangent[lo - 1] - t) <= std::llabs((int64_t)finetangent[lo] - t))
    {
        best = lo - 1;
    }
    // The table starts at -90 degrees, so index 2048 becomes angle 0 and smaller indices wrap
    // round to angles just under a full turn.
    return ((angle_t)best << ANGLETOFINESHIFT) - ANG90;
}

// Distance from the shadow centre along a direction to where the floor
// changes by more than 12 units, capped by the sprite's extent on that side.
double ShadowReach(fixed_t cx, fixed_t cy, fixed_t extent, int fineangle, fixed_t floor)
{
    if (extent < FRACUNIT)
    {
        return 0.0;
    }
    // Walks outwards in steps of one map unit. With an extent of 2.5 units and level floor it
    // tests 1 and 2, then returns 2 because 3 would pass the extent.
    double d = FRACUNIT;
    while (true)
    {
        if (ClipShadow(cx, cy, (fixed_t)d, fineangle, floor))
        {
            return d;
        }
        if (d + FRACUNIT > extent)
        {
            return d;
        }
        d += FRACUNIT;
    }
}

// Adds the floor shadow of the thing's record at index vi.
void ProjectShadow(int vi, const mobj_t *thing, fixed_t x, fixed_t y, fixed_t z, int64_t tz, int64_t origin,
                   fixed_t width, fixed_t height, fixed_t offset, fixed_t xscale, fixed_t yscale, float vfactor,
                   bool mirrored)
{
    const fixed_t floor = FloorAt(x, y);
    // The view must be at least one full unit above the floor for a shadow to be made.
    if ((int64_t)viewz <= (int64_t)floor + 0xFFFF)
    {
        return;
    }
    // A thing below the floor height counts as standing on it.
    const double dz = std::max<int64_t>(0, (int64_t)z - floor) / 65536.0;
    if (dz >= 256.0)
    {
        return;
    }
    const double fade = 0.125 * (0.3125 * dz) * (0.3125 * dz);
    const double k = fade / 20.0;
    const double w = 1.0 - k;
    const fixed_t sh = SaturateThing(height * vfactor);
    double v;
    int divisor;
    if (sprite_shadows == 2)
    {
        // The steeper the view looks down on the floor, the taller the shadow. Eye height over
        // distance gives the tangent, and half the sine of that angle scales the picture: at 45
        // degrees the factor is about 0.35 before the fade is applied.
        const fixed_t eye = Sub32(viewz, floor);
        const fixed_t dist = SaturateThing(tz + sh / 2 - sh / 16);
        const fixed_t t = FixedDiv(eye, dist);
        const angle_t elevation = ElevationAngle(t);
        v = 0.5 * floatsine[elevation >> ANGLETOFINESHIFT] * (1.0 - k);
        divisor = 8;
    }
    else
    {
        // Without the angle calculation the shadow gets a flat tenth of the picture's height,
        // again reduced by the fade.
        v = 0.1 * (1.0 - k);
        divisor = 4;
    }
    const fixed_t shadow_yscale = SaturateThing(yscale * v);
    const fixed_t shadow_height = SaturateThing(sh * v);
    const fixed_t shadow_xscale = SaturateThing(xscale * w);

    // The index is taken before any reference, because growing the pool may move it. From here on
    // the thing's own record must be reached through vi.
    const int si = R_NewVisSpriteIndex();
    vissprite_t &s = vissprites[si];
    s = vissprites[vi];
    s.flags = VIS_SHADOW | VIS_SCALED | VIS_NOLIGHT;
    // One less than the thing's scale, so that ordering by scale puts the shadow directly behind
    // the thing that casts it.
    s.scale = vissprites[vi].scale - 1;
    // Part of the shadow hangs below the floor line. With a height of 8 units and a divisor of 4
    // it runs from 2 units below the floor to 6 above.
    s.world_bottom = floor - shadow_height / divisor;
    s.world_top = s.world_bottom + shadow_height;
    s.texture_mid = Sub32(s.world_top, viewz);
    s.y_scale = shadow_yscale;
    s.row_step = FixedDiv(FRACUNIT, shadow_yscale);
    s.column_step = FixedDiv(FRACUNIT, shadow_xscale);
    if (mirrored)
    {
        // Negated through unsigned arithmetic, which wraps instead of overflowing.
        s.column_step = (fixed_t)(0u - (uint32_t)s.column_step);
    }

    // The part of the shadow above the floor line is taken as a distance away from the viewer. The
    // point that far behind the thing is where the tests for floor changes start.
    const double d = shadow_height - shadow_height / divisor;
    const int va = (int)(viewangle >> ANGLETOFINESHIFT);
    const fixed_t cx = SaturateThing(floatcosine[va] * d + x);
    const fixed_t cy = SaturateThing(d * floatsine[va] + y);
    const double sc = vissprites[vi].scale / 65536.0;

    // The left edge before any clipping, kept so that the texture start can be corrected at the
    // end.
    const int64_t x1u = (origin - (((int64_t)offset * shadow_xscale) >> FRACBITS)) >> FRACBITS;
    const int left = (int)((viewangle + ANG90) >> ANGLETOFINESHIFT);
    // Only the far end is tested first. A step in the floor between the centre and an end on level
    // floor goes unnoticed; the search outwards runs only when the end itself fails.
    if (!ClipShadow(cx, cy, SaturateThing(offset * vissprites[vi].x_factor), left, floor))
    {
        s.x1 = (int32_t)std::max<int64_t>(0, x1u);
    }
    else
    {
        const double reach = ShadowReach(cx, cy, offset, left, floor);
        // The reach is in map units, so it is multiplied by the thing's scale to give screen
        // columns left of the origin.
        s.x1 = (int32_t)std::max<int64_t>(0, (int64_t)(origin / 65536.0 - reach / 65536.0 * sc));
    }
    const fixed_t rest = width - offset;
    const int right = (int)((viewangle - ANG90) >> ANGLETOFINESHIFT);
    if (!ClipShadow(cx, cy, SaturateThing(rest * vissprites[vi].x_factor), right, floor))
    {
        const int64_t x2 = ((origin + (((int64_t)rest * shadow_xscale) >> FRACBITS)) >> FRACBITS) - 1;
        s.x2 = (int32_t)std::min<int64_t>(viewwidth - 1, x2);
    }
    else
    {
        const double reach = ShadowReach(cx, cy, rest, right, floor);
        s.x2 = (int32_t)std::min<int64_t>(viewwidth - 1, (int64_t)(reach / 65536.0 * sc + origin / 65536.0 - 1.0));
    }
    s.start_frac = mirrored ? width - 1 : 0;
    // Columns lost on the left, to the screen edge or to a floor change, are skipped in the
    // picture too. Otherwise the picture would slide instead of being cut.
    if (x1u < s.x1)
    {
        s.start_frac = (fixed_t)((uint32_t)s.start_frac + (uint32_t)(s.x1 - x1u) * (uint32_t)s.column_step);
    }
    (void)thing;
}

} // namespace

// Hands out the next slot, doubling the pool from 128 when it is full. Any pointer or reference
// into the pool may be stale after this call. The slot is not initialised here, so the caller must
// fill it.
int R_NewVisSpriteIndex(void)
{
    if (num_vissprite >= num_vissprite_alloc)
    {
        const int capacity = num_vissprite_alloc > 0 ? num_vissprite_alloc * 2 : 128;
        vissprites = static_cast<vissprite_t *>(
            Z_Realloc(vissprites, (size_t)capacity * sizeof(vissprite_t), TAG_STATIC));
        num_vissprite_alloc = capacity;
    }
    return num_vissprite++;
}

// The pointer holds only until the next record is requested.
vissprite_t *R_NewVisSprite(void)
{
    // The index first: the pool may move while it is made.
    const int i = R_NewVisSpriteIndex();
    return &vissprites[i];
}

// Goes straight from a to b unless they lie 270 degrees or more apart; only then does it cross
// zero. Halfway from 350 to 10 degrees is 0, but halfway from 0 to 200 is 100, although the other
// way round would be shorter.
angle_t R_InterpolateThingAngle(angle_t a, angle_t b, double f)
{
    constexpr angle_t limit = ANG270 - 1;
    if (a < b)
    {
        // The difference is scaled as a positive amount and then added or subtracted; where the
        // path crosses zero, the unsigned subtraction wraps to the short remainder, such as 20
        // degrees for 350 to 10.
        if (b - a <= limit)
            return a + (angle_t)(int64_t)((double)(b - a) * f);
        return a - (angle_t)(int64_t)((double)(a - b) * f);
    }
    if (a - b <= limit)
        return a - (angle_t)(int64_t)((double)(a - b) * f);
    return a + (angle_t)(int64_t)((double)(b - a) * f);
}

namespace
{

// Gives -1 for a null state or one that does not point into the state table.
int StateIndex(const state_t *state)
{
    return state != nullptr && states != nullptr && state >= states && state < states + num_states
               ? (int)(state - states)
               : -1;
}

} // namespace

bool R_SpriteFrameDrawable(int sprite, int frame, const state_t *state)
{
    if ((unsigned)sprite >= (unsigned)num_sprites)
    {
        I_Error("invalid sprite number %i", sprite);
    }
    // Must come before the frame test: a sprite without pictures has 0 frames, so every frame
    // would otherwise end in the fatal error instead of the thing being left out.
    if (sprites == nullptr || sprites[sprite].numframes == 0)
    {
        return false;
    }
    // Bit 0x8000 of a frame is the full-bright flag and is masked off wherever the frame serves as
    // an index.
    if ((frame & 0x7FFF) >= sprites[sprite].numframes)
    {
        I_Error("invalid frame %i for sprite %s%s", frame & 0x7FFF, sprnames[sprite],
                DEH_FrameOrigin(StateIndex(state), sprite));
    }
    return true;
}

// Speaks once per sprite, as the warned flag is kept in the sprite's definition. Without it the
// message would repeat each frame the thing is in view.
void R_WarnSpriteWithoutPictures(int sprite, const state_t *state)
{
    if (sprites == nullptr || (unsigned)sprite >= (unsigned)num_sprites || sprites[sprite].warned)
    {
        return;
    }
    sprites[sprite].warned = 1;
    if (R_SpriteUnnamed(sprite))
    {
        // Named by the number the patch gave it, not the row it took.
        I_Printf(PRINT_WARNING, "sprite number %d has no name and no pictures; what shows it is not drawn%s",
                 QSPH_SpriteNumber(sprite), DEH_FrameOrigin(StateIndex(state), sprite));
    }
    else
    {
        I_Printf(PRINT_WARNING, "sprite %s has no pictures in the loaded files; what shows it is not drawn%s",
                 sprnames[sprite], DEH_FrameOrigin(StateIndex(state), sprite));
    }
}

// All rejections happen before step 11 takes a record, so a thing that is not drawn leaves nothing
// in the pool. New early returns belong above that step. The light level passed in is a default
// that step 13 may replace.
void R_ProjectSprite(mobj_t *thing, int lightlevel)
{
    // 1. Position, interpolated between tics.
    fixed_t x = thing->x, y = thing->y, z = thing->z;
    angle_t angle = thing->angle;
    // Old and new positions are blended only if all three conditions hold; otherwise the current
    // position is used as it is.
    if (uncapped && thing->interp == 1 && G_LevelClockRan(oldleveltime, leveltime))
    {
        x = FixedLerp(thing->oldx, thing->x, fractionaltic);
        y = FixedLerp(thing->oldy, thing->y, fractionaltic);
        z = FixedLerp(thing->oldz, thing->z, fractionaltic);
        angle = R_InterpolateThingAngle(thing->oldangle, thing->angle, fractionaltic / 65536.0);
    }

    // 2. Depth and side.
    const fixed_t tr_x = Sub32(x, viewx), tr_y = Sub32(y, viewy);
    const int64_t tz = (((int64_t)tr_x * viewcos) >> FRACBITS) + (((int64_t)tr_y * viewsin) >> FRACBITS);
    // The lower limit also guards step 3, which divides by this depth: at 4 units or more the
    // scale cannot exceed a quarter of the projection.
    if (tz < 4 * FRACUNIT || tz > 8192 * FRACUNIT)
    {
        return;
    }
    if ((thing->intflags & MIF_FLAKE) && tz > 1024 * FRACUNIT)
    {
        return;
    }
    // Sideways distance from the view line, positive to the right.
    const int64_t tx = (((int64_t)tr_x * viewsin) >> FRACBITS) - (((int64_t)tr_y * viewcos) >> FRACBITS);
    // Drops things far outside the field of view. With a slope of 4, a thing 100 units ahead goes
    // once it is more than about 400 to the side. A slope of 0 turns the test off.
    if (max_project_slope > 0 && tz < std::llabs(tx) / max_project_slope)
    {
        return;
    }

    // 3. Scale.
    const fixed_t scale = (fixed_t)(((int64_t)projection << FRACBITS) / tz);
    // Stays exactly 1 for an unscaled thing, which step 9 checks in order to add in integers.
    float s = 1.0f;
    bool scaled = false;
    fixed_t xscale = scale;
    if (thing->info != nullptr && thing->info->scale != FRACUNIT)
    {
        if (thing->info->scale <= 0)
        {
            return;
        }
        s = (float)thing->info->scale / 65536.0f;
        scaled = true;
        xscale = SaturateThing((float)scale * s);
    }

    // 4. Valid sprite and frame.
    const bool has_pictures = R_SpriteFrameDrawable(thing->sprite, thing->frame, thing->state);
    // The check above has already ended the program for a bad sprite or frame number, even if an
    // alternative sprite would be shown. This return keeps step 5 from indexing a table that was
    // never built.
    if (sprites == nullptr)
    {
        return;
    }

    // 5. Frame choice and mirroring.
    int defnum = thing->sprite;
    int frame = thing->frame;
    int m = 0;
    if (!strictmode)
    {
        const int value = thing->altframe >= 0 ? thing->altframe : thing->frame;
        // The alternative is taken only if it has the wanted frame; otherwise the thing keeps its
        // normal sprite. A negative altframe means the thing's own frame.
        if (thing->altsprite >= 0 && thing->altsprite < NUM_ALT_SPRITES &&
            sprites[num_sprites + thing->altsprite].numframes > (value & 0x7FFF))
        {
            defnum = num_sprites + thing->altsprite;
            frame = value;
        }
        if (flipcorpses && (thing->flags_extra & MFX_MIRROREDCORPSE) && !(thing->flags & MF_SHOOTABLE))
        {
            m = (thing->intflags & MIF_MIRRORED) != 0;
        }
        if (flip_levels)
        {
            // Toggled rather than set, so a mirrored corpse in a flipped level comes out
            // unmirrored.
            m ^= 1;
        }
    }
    if (defnum == thing->sprite && !has_pictures)
    {
        // No picture in the loaded files (and none of an alternative
        // sprite): nothing to draw.
        R_WarnSpriteWithoutPictures(thing->sprite, thing->state);
        return;
    }
    // In range by now: either the first check passed the thing's own frame, or step 5 compared the
    // alternative's frame count.
    const spriteframe_t *sprframe = &sprites[defnum].spriteframes[frame & 0x7FFF];

    // 6. Rotation.
    int rot = 0;
    int lump;
    bool mirrored;
    if (sprframe->rotate == 1)
    {
        // The top three bits pick one of eight 45-degree sectors, and half a sector is added to
        // centre them. A thing seen at angle 0 that faces 180 leaves 22.5 degrees, which is
        // rotation 0, its front.
        rot = (int)((R_PointToAngle(x, y) - angle + (ANG180 + ANG45 / 2)) >> 29);
        if (m)
        {
            // A mirrored picture must show the opposite side, so rotations 1 and 7 change places
            // while 0 and 4 stay.
            rot = (-rot) & 7;
        }
    }
    lump = sprframe->lump[rot];
    mirrored = (sprframe->flip[rot] ^ m) != 0;
    // A frame without any picture (warned about at start-up) draws nothing.
    if (lump < 0 || lump >= numspritelumps)
    {
        return;
    }

    // 7. Picture metrics, or those of a high-resolution replacement.
    fixed_t width = spritewidth[lump], height = spriteheight[lump];
    fixed_t offset = spriteoffset[lump];
    // Stays in the units of the normal picture even when a replacement is drawn, so step 9 scales
    // it by the thing's own scale alone.
    const fixed_t topoffset = spritetopoffset[lump];
    fixed_t yscale = xscale;
    float x_factor = s, vfactor = s;
    const int h = allow_hires_graphics ? sprframe->hires_lump[rot] : -1;
    // A replacement counts only once FindHiresSprite has measured it; an unmeasured one has a
    // negative width.
    if (h >= 0 && h < num_hires_lumps && hires_graphic_widths[h] > 0)
    {
        const float hx = hires_sprite_xscales[h], hy = hires_sprite_yscales[h];
        // Computed before the line below overwrites xscale, from which both scales derive. A
        // 256-wide replacement for a 64-wide picture has a factor of 0.25, so it covers the same
        // screen width.
        yscale = SaturateThing(hy * (float)xscale);
        xscale = SaturateThing(hx * (float)xscale);
        width = hires_graphic_widths[h];
        height = hires_graphic_heights[h];
        // The offset is turned into the replacement's own columns: 32 at a factor of 0.25 becomes
        // 128.
        offset = (fixed_t)((float)offset / hx);
        x_factor = hx * s;
        vfactor = hy * s;
        scaled = true;
    }

    // 8. Columns.
    const int64_t origin = (int64_t)centerxfrac + ((tx * scale) >> FRACBITS);
    if (mirrored)
    {
        // The offset is now measured from the other edge: 20 in a picture 64 wide becomes 44.
        offset = width - offset;
    }
    const int64_t x1 = (origin - (((int64_t)offset * xscale) >> FRACBITS)) >> FRACBITS;
    if (x1 > viewwidth)
    {
        return;
    }
    // The unclamped x1 is still needed in step 11 to find how many columns were cut off.
    const int64_t x1c = std::max<int64_t>(x1, 0);
    const int64_t x2 = ((origin + (((int64_t)(width - offset) * xscale) >> FRACBITS)) >> FRACBITS) - 1;
    // Catches things wholly left of the view and those too narrow to cover a column.
    if (x2 < x1c)
    {
        return;
    }

    // 9. Top and the vertical view test.
    const fixed_t gzt = s == 1.0f ? (fixed_t)((uint32_t)z + (uint32_t)topoffset)
                                  : SaturateThing((float)topoffset * s + (float)z);
    // The view height is converted to map units at the thing's depth. The bound is the whole
    // height on either side of the eye, not half, so some things outside the picture still pass.
    if ((int64_t)z > (int64_t)viewz + FixedDiv(viewheightfrac, xscale) ||
        (int64_t)gzt < (int64_t)viewz - FixedDiv(viewheightfrac - viewheight, xscale))
    {
        return;
    }

    // 10. Fake floors.
    const sector_t *sector = thing->subsector != nullptr ? thing->subsector->sector : nullptr;
    const sector_t *hs = ControlSector(sector);
    if (hs != nullptr)
    {
        const sector_t *phs = ViewControlSector();
        if (phs == nullptr)
        {
            // Without a control sector on the viewer's side, the thing only has to reach between
            // the control floor and ceiling of its own sector.
            if (gzt < hs->floorheight || z >= hs->ceilingheight)
                return;
        }
        else
        {
            // Viewer and thing must be on the same side of the fake floor. With it at height 0 and
            // the eye below, a thing whose foot is at 0 or higher is dropped; with the eye above,
            // one whose top is under 0.
            if (viewz < phs->floorheight ? z >= hs->floorheight : gzt < hs->floorheight)
                return;
            if (viewz > phs->ceilingheight ? (gzt < hs->ceilingheight && viewz >= hs->ceilingheight)
                                           : z >= hs->ceilingheight)
                return;
        }
    }

    // 11. The record.
    const int vi = R_NewVisSpriteIndex();
    vissprite_t &vis = vissprites[vi];
    vis.voxel = -1;
    vis.height_sector = hs != nullptr ? (int32_t)(hs - sectors) : -1;
    vis.thing_flags = (int32_t)thing->flags;
    vis.thing_flags2 = (int32_t)thing->flags2;
    vis.thing_flags_extra = (int32_t)thing->flags_extra;
    vis.world_x = x;
    vis.world_y = y;
    vis.world_bottom = z;
    vis.world_top = gzt;
    // The scale from distance alone, without the thing's own size or a replacement's, so things at
    // equal depth compare as equal however large they are drawn.
    vis.scale = scale;
    vis.texture_mid = Sub32(gzt, viewz);
    vis.x1 = (int32_t)x1c;
    vis.x2 = (int32_t)std::min<int64_t>(x2, viewwidth - 1);
    vis.blood_color = thing->bloodcolor;
    vis.x_factor = x_factor;
    vis.y_scale = yscale;
    vis.light_level = (uint8_t)std::clamp(lightlevel >> LIGHTSEGSHIFT, 0, 255);
    vis.x_offset = SaturateThing((float)spriteoffset[lump] * s);
    vis.flags = (mirrored ? VIS_MIRRORED : 0) | (scaled ? VIS_SCALED : 0);
    vis.column_step = FixedDiv(FRACUNIT, xscale);
    vis.start_frac = 0;
    if (mirrored)
    {
        // Mirrored pictures are read backwards from just inside the last column; starting at width
        // itself would be one column too far.
        vis.start_frac = width - 1;
        vis.column_step = (fixed_t)(0u - (uint32_t)vis.column_step);
    }
    if (x1c > x1)
    {
        // Skips the picture columns that lie left of the screen. With x1 at -10 and a step of half
        // a column, drawing starts 5 columns in.
        vis.start_frac = (fixed_t)((uint32_t)vis.start_frac + (uint32_t)(x1c - x1) * (uint32_t)vis.column_step);
    }
    vis.row_step = FixedDiv(FRACUNIT, yscale);
    // Relative to the first sprite lump for both kinds of picture, so a replacement's number may
    // fall outside the range of the normal sprites.
    vis.patch = h >= 0 && h < num_hires_lumps && hires_graphic_widths[h] > 0 ? h + first_hires_lump - firstspritelump
                                                                            : lump;
    vis.next_colormap[0] = vis.next_colormap[1] = 0;
    vis.dither_level = 0;

    // 12. Tint.
    if (thing->tint >= 0)
    {
        vis.tint = thing->tint;
        vis.flags |= VIS_TINTED;
    }
    else if (sector != nullptr && sector->floorlightsec >= 0 && sector->floorlightsec < numsectors)
    {
        // The floor light sector's tint goes before the sector's own. VIS_TINTED marks only a tint
        // set on the thing itself.
        vis.tint = sectors[sector->floorlightsec].tint;
    }
    else
    {
        vis.tint = sector != nullptr ? sector->tint : -1;
    }

    // 13. Light.
    const bool fullbright = (frame & 0x8000) != 0;
    // The order of these cases matters. A shadowy thing ignores the fixed colormap, and the fixed
    // colormap in turn overrides full bright, which then leaves VIS_FULLBRIGHT unset.
    if (thing->flags & MF_SHADOW)
    {
        vis.colormap[0] = vis.colormap[1] = 0;
    }
    else if (fixedcolormapoffset != 0)
    {
        vis.colormap[0] = vis.colormap[1] = fixedcolormapoffset;
        vis.next_colormap[0] = vis.next_colormap[1] = fixedcolormapoffset;
    }
    else if (fullbright)
    {
        vis.colormap[0] = vis.colormap[1] = 0;
        vis.flags |= VIS_FULLBRIGHT;
    }
    else
    {
        // The light comes from the average around the thing's box, from its sector directly for
        // demo versions up to 202, or from the caller.
        int l;
        if (!strictmode && thing_lighting_mode == 1)
            l = R_CalculateHitboxLightLevel(x, y, thing->radius, 0) >> LIGHTSEGSHIFT;
        else if (demo_version <= 202 && sector != nullptr)
            l = sector->lightlevel >> LIGHTSEGSHIFT;
        else
            l = lightlevel >> LIGHTSEGSHIFT;
        l = std::clamp(l + extralight, 0, LIGHTLEVELS - 1);
        vis.light_level = (uint8_t)l;
        int i = 0;
        int raw = 0;
        // Strict mode applies distance shading whatever the setting. When it is off, index 0 is
        // used at every distance.
        if (strictmode || diminishing_lighting)
        {
            i = std::clamp(R_GetLightIndex(scale, 0), 0, MAXLIGHTSCALE - 1);
            raw = dc_rawlightindex;
        }
        vis.colormap[0] = scalelightoffset[l][i];
        vis.colormap[1] = 0;
        // The last scale index has no brighter neighbour to mix with. There, and without
        // dithering, the next row equals the current one, so mixing the two changes nothing.
        if (dithered_lighting && scalelight_nextcolormap != nullptr && i < MAXLIGHTSCALE - 1)
        {
            vis.next_colormap[0] = scalelight_nextcolormap[l][i];
            const int d = std::clamp(raw >> LIGHTSCALEDITHERSHIFT, 0, MAXLIGHTSCALEDITHER - 1);
            vis.dither_level = scalelight_ditherlevel[l][d];
        }
        else
        {
            vis.next_colormap[0] = vis.colormap[0];
        }
    }

    // 14. Translucency.
    const bool state_bright = thing->state != nullptr && (thing->state->frame & 0x8000) != 0;
    // The first match below wins, from the thing's own table through its state's to the general
    // flags. Null at the end means opaque, which step 17 requires for a shadow.
    const byte *tm = nullptr;
    if (thing->tranmap != nullptr)
        tm = thing->tranmap;
    else if (!thing->isvisual && thing->state != nullptr && thing->state->tranmap != nullptr)
        tm = thing->state->tranmap;
    else if (thing->spawn_tranmap != nullptr)
        tm = thing->spawn_tranmap;
    else if (thing->flags & MF_TRANSLUCENT)
        tm = state_bright ? main_addimap : main_tranmap;
    else if (thing->intflags & MIF_GHOST)
        tm = main_tranmap;
    vis.tranmap = tm;

    // 15. Brightmap.
    vis.brightmap = nobrightmap;
    if (strictmode ? force_brightmaps : (brightmaps || force_brightmaps))
    {
        // A brightmap set for the state goes before one for the sprite. The sprite is looked up by
        // defnum, so an alternative sprite uses its own.
        if (states_bm != nullptr && thing->state != nullptr && states != nullptr)
        {
            const byte *bm = states_bm[thing->state - states];
            if (bm != nullptr && bm != nobrightmap)
                vis.brightmap = bm;
        }
        if (vis.brightmap == nobrightmap && sprites_bm != nullptr && sprites_bm[defnum] != nullptr)
        {
            vis.brightmap = sprites_bm[defnum];
        }
    }

    // 16. Crosshair lock-on.
    if (!strictmode && hud_crosshair_lockon && thing == crosshair_target &&
        (!(thing->flags & MF_SHADOW) || hud_crosshair_fuzzy))
    {
        const int64_t ltx = flip_levels ? -tx : tx;
        const int64_t sx = (((ltx * scale) >> FRACBITS) + centerxfrac) >> FRACBITS;
        // Aims at half the thing's height, which is independent of the picture being drawn.
        const int64_t sy =
            ((((int64_t)viewz - z - thing->height / 2) * scale >> FRACBITS) + centeryfrac) >> FRACBITS;
        HU_UpdateCrosshairLock((int)std::clamp<int64_t>(sx, 0, viewwidth - 1),
                               (int)std::clamp<int64_t>(sy, 0, viewheight - 1));
        // Cleared so that the lock is placed once and not again until a new target is set.
        crosshair_target = nullptr;
    }

    // 17. Floor shadow.
    const double sc = scale / 65536.0;
    // Tiny things cast no shadow: the picture must cover more than 127 pixels. One of 40 by 56 at
    // scale 0.25 covers 140 and passes; at 0.2 it covers about 90 and does not.
    if ((int64_t)((width >> FRACBITS) * sc * (height >> FRACBITS) * sc) > 127 && sprite_shadows_on && !fullbright &&
        !(thing->flags & MF_SHADOW) && tm == nullptr &&
        !((thing->flags & MF_SPAWNCEILING) && (thing->flags & MF_NOGRAVITY)))
    {
        // Must stay the last step, as adding the shadow may move the pool and leave the reference
        // vis dangling.
        ProjectShadow(vi, thing, x, y, z, tz, origin, width, height, offset, xscale, yscale, vfactor, mirrored);
    }
}

// True if the floor at the end point is more than 12 units higher or lower than floorz. Nothing
// between start and end is looked at.
int ClipShadow(fixed_t x, fixed_t y, fixed_t distance, int fineangle, fixed_t floorz)
{
    const int a = fineangle & FINEMASK;
    const fixed_t px = SaturateThing(floatcosine[a] * (float)distance + (float)x);
    const fixed_t py = SaturateThing((float)distance * floatsine[a] + (float)y);
    return std::llabs((int64_t)FloorAt(px, py) - floorz) > 12 * FRACUNIT;
}

// Has to run after the BSP walk of the same frame, since it tells visited sectors by their
// validcount. The list is emptied at the end, ready to be filled again.
void R_NearbySprites(void)
{
    const int n = array_size(nearby_sprites);
    mobj_t *locked = freecam_on && !chasecam_on ? R_FreecamMobj() : nullptr;
    for (int i = 0; i < n; i++)
    {
        I_QuitStep();
        mobj_t *thing = nearby_sprites[i];
        if (thing == nullptr || thing->subsector == nullptr)
            continue;
        sector_t *sec = thing->subsector->sector;
        // Things in visited sectors are left to the walk itself. The thing the free camera returns
        // is left out unless the chase camera is on.
        if (sec->validcount == validcount || (thing->intflags & MIF_HIDDENGIBS) || (locked != nullptr && thing == locked))
            continue;
        // A thing listed by two visited sectors is projected once.
        if (thing->sprite_validcount == validcount)
            continue;
        thing->sprite_validcount = validcount;
        int light;
        R_GetLightLevelAndTintInSector(sec, LIGHT_FORCE_AVERAGE, &light, nullptr);
        if (!VX_ProjectVoxel(thing, light))
            R_ProjectSprite(thing, light);
    }
    array_clear(nearby_sprites);
}

// Averages nine samples: eight on a circle of the given radius and one at the centre, all of equal
// weight. Eight at 160 and a centre of 250 give 170.
int R_CalculateHitboxLightLevel(fixed_t x, fixed_t y, fixed_t radius, int mode)
{
    int sum = 0;
    for (int i = 0; i <= 8; i++)
    {
        fixed_t px = x, py = y;
        if (i < 8)
        {
            // Shifting by 29 turns the counter into steps of 45 degrees.
            const int a = (int)(((angle_t)i << 29) >> ANGLETOFINESHIFT);
            px = Add32(x, (fixed_t)(((int64_t)finecosine[a] * radius) >> FRACBITS));
            py = Add32(y, (fixed_t)(((int64_t)finesine[a] * radius) >> FRACBITS));
        }
        int light = 0;
        R_GetLightLevelAndTintInSector(R_PointInSubsector(px, py)->sector, mode, &light, nullptr);
        sum += light;
    }
    return sum / 9;
}

// Measures a picture on first request and finds it by lump afterwards. Bad sprites and frames are
// not fatal here, unlike in R_SpriteFrameDrawable: they return a shared all-zero entry, so the
// result is never null. Only the first direction's picture is measured.
const sprite_height_t *R_GetActualSpriteHeight(int sprite, int frame)
{
    if (sprites == nullptr || (unsigned)sprite >= (unsigned)(num_sprites + NUM_ALT_SPRITES) ||
        (frame & 0x7FFF) >= sprites[sprite].numframes)
    {
        return &no_height;
    }
    const int lump = sprites[sprite].spriteframes[frame & 0x7FFF].lump[0];
    if (lump < 0 || lump >= numspritelumps)
    {
        return &no_height;
    }
    for (int i = 0; i < num_heights; i++)
    {
        if (HeightEntry(i)->lump == lump)
        {
            return HeightEntry(i);
        }
    }

    // Measure the picture: the topmost first post and the lowest end of a
    // last post over all columns (posts validated when the lumps were set up).
    const byte *patch = reinterpret_cast<const byte *>(V_CachePatchNum(firstspritelump + lump, TAG_CACHE));
    const int w = (int16_t)(patch[0] | (patch[1] << 8));
    int top = INT32_MAX, bottom = INT32_MIN;
    for (int c = 0; c < w; c++)
    {
        const byte *p = patch + 8 + 4 * c;
        const uint32_t ofs = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
        const byte *post = patch + ofs;
        int row = -1;
        bool first = true;
        int last_bottom = INT32_MIN;
        while (post[0] != 0xFF)
        {
            const int delta = post[0];
            // Tall pictures exceed what one byte can hold, so an offset not above the previous row
            // is added to it. After row 200, a value of 250 means row 250, but 100 means row 300.
            row = delta <= row ? row + delta : delta;
            if (first)
            {
                top = std::min(top, row);
                first = false;
            }
            last_bottom = row + post[1];
            // Besides its pixels a post has an offset byte, a length byte and one padding byte at
            // either end.
            post += post[1] + 4;
        }
        if (!first)
        {
            bottom = std::max(bottom, last_bottom);
        }
    }
    // No column has a post, so the extremes were never set and would not fit the 16-bit fields.
    if (top == INT32_MAX)
    {
        top = bottom = 0;
    }

    // The block must exist before HeightEntry is asked for its first slot. Only the array of block
    // pointers may move when it grows.
    if (num_heights % HEIGHT_BLOCK == 0)
    {
        array_push(height_blocks, static_cast<sprite_height_t *>(
                                      Z_Malloc(HEIGHT_BLOCK * sizeof(sprite_height_t), TAG_STATIC, nullptr)));
    }
    sprite_height_t *e = HeightEntry(num_heights++);
    e->lump = (int16_t)lump;
    e->top = (int16_t)top;
    e->height = (int16_t)(bottom - top);
    return e;
}

// Takes an absolute lump number and returns an index into the replacement tables, or -1.
// R_InstallSpriteLump stores the result for each direction.
int FindHiresSprite(int lump)
{
    if (num_hires_lumps <= 0 || lump < 0 || lump >= numlumps)
    {
        return -1;
    }
    const int sprite = lump - firstspritelump;
    for (int i = 0; i < num_hires_lumps; i++)
    {
        const lumpinfo_t &hi = lumpinfo[first_hires_lump + i];
        // All eight name bytes must match, and a replacement from a lower-numbered file than the
        // sprite is passed over, so it does not hide a picture added by a later file.
        if (memcmp(hi.name, lumpinfo[lump].name, 8) != 0 || hi.file_number < lumpinfo[lump].file_number)
        {
            continue;
        }
        if (hires_graphic_widths[i] < 0 && sprite >= 0 && sprite < numspritelumps)
        {
            // Checked once: a damaged picture becomes the empty sprite.
            const patch_t *p = R_PatchIsSound(first_hires_lump + i)
                                   ? V_CachePatchNum(first_hires_lump + i, TAG_CACHE)
                                   : DummyPatch(first_hires_lump + i, TAG_STATIC);
            // At least 1 in each direction, as both sizes become divisors below.
            const int w = std::max<int>(p->width, 1), ht = std::max<int>(p->height, 1);
            hires_graphic_widths[i] = w << FRACBITS;
            hires_graphic_heights[i] = ht << FRACBITS;
            hires_sprite_xscales[i] = (float)spritewidth[sprite] / (float)(w << FRACBITS);
            hires_sprite_yscales[i] = (float)spriteheight[sprite] / (float)(ht << FRACBITS);
        }
        return i;
    }
    return -1;
}
