// The view window and the projection tables: where the 3D view sits on the
// screen, and the tables that map screen columns and rows to view angles and
// slopes (column-to-angle and angle-to-column, the projection constants, the
// frame-buffer row pointers, the vertical slopes of the current look pitch,
// the weapon-sprite and sky scales).  The per-resolution arrays are
// allocated by the video layer; this file fills them.
#include "render/r_main.h"

#include <cmath>
#include <cstdint>

#include "core/m_fixed.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "menus/m_menu.h"
#include "core/r_tables.h"
#include "screens/st_stuff.h"
#include "screens/st_keshud.h"
#include "render/r_data.h"
#include "screens/wi_stuff.h"

// Turns a view size into a window on the screen and derives the tables that project the world into
// it. R_ExecuteSetViewSize places the window, then rebuilds the row pointers, the horizontal angle
// tables and the vertical slopes, in that order, because R_SetupFreelook reads the projection that
// R_InitTextureMapping has just set. A change of look pitch alone needs only R_SetupFreelook
// again. Results are left in globals, and arrays reached through a null pointer are skipped.
int setblocks = 10;
int setsizeneeded;

int scaledviewx, scaledviewy, scaledviewwidth, scaledviewheight;
int scaledviewwidth_nonwide;
int viewwindowx, viewwindowy, viewwidth, viewheight;
int viewwidth_nonwide;
fixed_t viewheightfrac;
int centerx, centery;
fixed_t centerxfrac, centerxfrac_nonwide, centeryfrac;
fixed_t projection;
fixed_t focallength;
fixed_t lightfocallength;
angle_t clipangle;
angle_t vx_clipangle;
int max_project_slope = 4;
fixed_t pspritescale, pspriteiscale;
fixed_t skyiscale, skyiscalediff;
fixed_t keshud_viewpitch;
int init_radfog;

int viewangletox[FINEANGLES / 2];
angle_t *xtoviewangle;
angle_t *linearskyangle;
int *columnofs;
byte **ylookup;
pixel32_t **ylookup32;
fixed_t *yslope;
int *screenheightarray;
int *negonearray;

namespace
{

// Unscaled window of a view size; false when its height would be zero.
bool ScaledWindow(int blocks, int *x, int *y, int *width, int *height, int *width_nonwide)
{
    const int w = video.base_width;
    if (blocks >= 11)
    {
        *x = *y = 0;
        *width = w;
        *height = SCREENHEIGHT;
        *width_nonwide = 320;
        return true;
    }
    ST_SetHeight(st_height_screenblocks10);
    const int h = SCREENHEIGHT - st_height;
    if (blocks == 10)
    {
        *x = *y = 0;
        *width = w;
        *height = h;
        *width_nonwide = 320;
        return true;
    }
    *width_nonwide = blocks * 32;
    *height = (blocks * h / 10) & ~7;
    // Has to precede the width, which divides by h. With blocks 9, h 168 and w 426 the height is
    // 151 cut to 144, the width 365 cut to 360 and x 33; as the width falls short of w, y is 12.
    if (*height <= 0 || h <= 0)
        return false;
    *width = w > 320 ? (*height * w / h) & ~7 : *width_nonwide;
    *x = (w - *width) / 2;
    *y = *width == w ? 0 : (h - *height) / 2;
    return true;
}

// A double in the 32-bit range, so that extreme fields of view on very wide
// screens convert without overflow.
fixed_t Saturate(double v)
{
    // The negated test also catches NaN, which fails every comparison, before it can reach the
    // cast.
    if (!(v > INT32_MIN))
        return INT32_MIN;
    if (v >= INT32_MAX)
        return INT32_MAX;
    return (fixed_t)v;
}

} // namespace

// Applies setblocks. The request flag is cleared even when the size leaves no rows; the previous
// window and tables then stay in force.
void R_ExecuteSetViewSize(void)
{
    setsizeneeded = 0;

    int x, y, width, height, width_nonwide;
    if (!ScaledWindow(setblocks, &x, &y, &width, &height, &width_nonwide))
        return;
    scaledviewx = x;
    scaledviewy = y;
    scaledviewwidth = width;
    scaledviewheight = height;
    scaledviewwidth_nonwide = width_nonwide;

    viewwindowx = x1lookup[scaledviewx];
    viewwindowy = y1lookup[scaledviewy];
    viewwidth = x2lookup[scaledviewx + scaledviewwidth - 1] - viewwindowx + 1;
    viewheight = y2lookup[scaledviewy + scaledviewheight - 1] - viewwindowy + 1;
    viewwidth_nonwide = x1lookup[scaledviewwidth_nonwide];
    // One shift more than FRACBITS, so this is twice the view height in 16.16.
    viewheightfrac = viewheight << (FRACBITS + 1);
    centerx = viewwidth / 2;
    // Keeps the half pixel that centerx drops: a width of 321 gives 160 there and 160.5 here.
    centerxfrac = viewwidth * (FRACUNIT / 2);
    centerxfrac_nonwide = viewwidth_nonwide * (FRACUNIT / 2);

    if (columnofs != nullptr)
        for (int i = 0; i < viewwidth; i++)
            columnofs[i] = viewwindowx + i;

    R_InitYLookup();

    // The saved border background is rebuilt at the next border draw.
    if (background_buffer != nullptr)
    {
        Z_Free(background_buffer);
        background_buffer = nullptr;
    }
    if (background_buffer32 != nullptr)
    {
        Z_Free(background_buffer32);
        background_buffer32 = nullptr;
    }

    R_InitTextureMapping();
    R_SetupFreelook();

    const int nonwide = viewwidth_nonwide > 0 ? viewwidth_nonwide : 1;
    const int64_t scale = ((int64_t)nonwide << FRACBITS) / 320;
    pspritescale = scale > INT32_MAX ? INT32_MAX : (fixed_t)scale;
    pspriteiscale = (320 << FRACBITS) / nonwide;
    // Both scales were rounded down, so the inverse is raised until the product reaches 1.0. A
    // non-wide width of 576 gives 117964 and 36408, whose product is 65533; two steps, to 36410,
    // bring it to 65536.
    while (FixedMul(pspriteiscale, pspritescale) < FRACUNIT)
        pspriteiscale++;

    if (r_fov == 90.0f)
        skyiscale = (320 << FRACBITS) / nonwide;
    else
        skyiscale = Saturate(std::tan(r_fov * M_PI / 360.0) * 320.0 / nonwide * FRACUNIT);
    skyiscalediff = custom_fov == 90 ? FRACUNIT : Saturate(std::tan(custom_fov * M_PI / 360.0) * FRACUNIT);

    R_UpdateStretchSkies();

    if (screenheightarray != nullptr)
        for (int i = 0; i < viewwidth; i++)
            screenheightarray[i] = viewheight;

    if (!alt_interpic_on)
        st_refresh_background = 1;
}

// Fills viewangletox from the tangent table, then inverts it by search to get xtoviewangle, whose
// first entry becomes the clip angle.
void R_InitTextureMapping(void)
{
    fixed_t limit;
    int fov_fine;
    angle_t fov_angle;

    if (r_fov == 90.0f && centerxfrac == centerxfrac_nonwide)
    {
        limit = finetangent[FINEANGLES / 4 + FINEANGLES / 8];
        focallength = FixedDiv(centerxfrac_nonwide, limit);
        projection = lightfocallength = centerxfrac_nonwide;
        fov_fine = 2048;
        fov_angle = ANG90;
    }
    else
    {
        const double t = std::tan(r_fov * M_PI / 360.0);
        // Widens the tangent of half the field of view by the ratio of the real width to the
        // non-wide one. With r_fov 90 and a window 4/3 as wide, s is 1.333, a is 53.13 degrees and
        // fov_fine, the whole angle in fine units, is 2418.
        const double s = t * centerxfrac / centerxfrac_nonwide;
        const double a = std::atan(s);
        lightfocallength = FixedDiv(centerxfrac, Saturate(std::tan(a + M_PI / 8192.0) * FRACUNIT));
        fov_fine = (int)(a * 8192.0 / M_PI);
        // Keeps the tangent index below at 2048 + 2047 = 4095 at most, the last entry of the
        // table.
        if (fov_fine > FINEANGLES / 2 - 2)
            fov_fine = FINEANGLES / 2 - 2;
        limit = finetangent[FINEANGLES / 4 + fov_fine / 2];
        focallength = FixedDiv(centerxfrac, limit);
        // The width cancels out, leaving centerxfrac_nonwide / tan(r_fov / 2): a wider window
        // shows more at the sides without enlarging the middle.
        projection = Saturate(centerxfrac / s);
        fov_angle = (angle_t)fov_fine << ANGLETOFINESHIFT;
    }

    for (int i = 0; i < FINEANGLES / 2; i++)
    {
        const fixed_t t = finetangent[i];
        int x;
        if (t > limit)
            x = -1;
        else if (t < -limit)
            x = viewwidth + 1;
        else
        {
            const int64_t v = ((int64_t)centerxfrac - FixedMul(t, focallength) + FRACUNIT - 1) >> FRACBITS;
            x = v < -1 ? -1 : v > viewwidth + 1 ? viewwidth + 1 : (int)v;
        }
        viewangletox[i] = x;
    }

    if (xtoviewangle != nullptr)
    {
        for (int x = 0; x <= viewwidth; x++)
        {
            int i = 0;
            // Entries fall as the angle grows, so the first one not above x is the smallest angle
            // that reaches column x.
            while (i < FINEANGLES / 2 - 1 && viewangletox[i] > x)
                i++;
            xtoviewangle[x] = ((angle_t)i << ANGLETOFINESHIFT) - ANG90;
        }
    }
    if (linearskyangle != nullptr)
    {
        // The angle is linear in x: with limit near 1.0, column 0 gets 45 degrees, the centre 0
        // and column viewwidth about -45, wrapped to 315.
        for (int x = 0; x <= viewwidth; x++)
        {
            // Computed in 64 bits; the angle keeps the low 32 bits of the
            // (only on extreme fields of view) larger values.
            const double v = (0.5 - (double)x / viewwidth) * ((double)limit / FRACUNIT) * 1073741824.0;
            int64_t a = (int64_t)v;
            if (a < 0)
                a -= 1;
            linearskyangle[x] = (angle_t)(uint64_t)a;
        }
    }

    // The off-screen marks -1 and viewwidth + 1 are folded in only now. Done before the search,
    // this would make column viewwidth match at index 0.
    for (int i = 0; i < FINEANGLES / 2; i++)
    {
        if (viewangletox[i] == -1)
            viewangletox[i] = 0;
        else if (viewangletox[i] == viewwidth + 1)
            viewangletox[i] = viewwidth;
    }

    clipangle = xtoviewangle != nullptr ? xtoviewangle[0] : 0;

    // Takes the smallest n whose limit admits the field of view, or 16 if none does. For fov_fine
    // 2048 the sum is 3072; n = 2 allows about 2887 and n = 3 about 3257, so the result is 3.
    max_project_slope = 16;
    for (int n = 1; n <= 15; n++)
    {
        if (fov_fine + 1024 <= 4096 - (8192.0 / M_PI) * std::atan(1.0 / n))
        {
            max_project_slope = n;
            break;
        }
    }

    vx_clipangle = clipangle + ANG90 - fov_angle;
    init_radfog = 1;
}

// Fills only the table of the colour depth in use, so a change of depth, pitch or window needs
// another call. The rows start at the screen's left edge; columnofs adds the window's x.
void R_InitYLookup(void)
{
    linesize = video.pitch;
    if (truecolor_rendering)
    {
        if (I_VideoBuffer32 == nullptr || ylookup32 == nullptr)
            return;
        for (int y = 0; y < viewheight; y++)
            ylookup32[y] = I_VideoBuffer32 + (size_t)(viewwindowy + y) * (size_t)video.pitch;
    }
    else
    {
        if (I_VideoBuffer == nullptr || ylookup == nullptr)
            return;
        for (int y = 0; y < viewheight; y++)
            ylookup[y] = I_VideoBuffer + (size_t)(viewwindowy + y) * (size_t)video.pitch;
    }
}

void R_SetupFreelook(void)
{
    fixed_t dy = 0;
    if (viewpitch != 0)
    {
        // The pitch is signed; an index outside the table (a pitch at or
        // beyond 90 degrees) is held at its end.
        int index = (int32_t)(ANG90 - (angle_t)viewpitch) >> ANGLETOFINESHIFT;
        index = index < 0 ? 0 : index > FINEANGLES / 2 - 1 ? FINEANGLES / 2 - 1 : index;
        // A pitch of 45 degrees gives index 1024, a tangent near -1, and so moves the centre down
        // by about projection rows.
        dy = FixedMul(projection, -finetangent[index]);
    }

    if (st_keshud && !strictmode && gamestate == GAMESTATE_LEVEL)
    {
        keshud_viewpitch = (keshud_viewoffset * viewheight / 200) << FRACBITS;
        dy += keshud_viewpitch;
    }
    else
    {
        keshud_viewpitch = 0;
    }

    centery = viewheight / 2 + (dy >> FRACBITS);
    centeryfrac = centery << FRACBITS;

    if (yslope == nullptr)
        return;
    for (int y = 0; y < viewheight; y++)
    {
        // Measured to the middle of the row, so the distance is at least 0.5 and the division
        // never meets zero, even on the centre row.
        int64_t d = ((int64_t)(y - centery) << FRACBITS) + FRACUNIT / 2;
        d = d < 0 ? -d : d;
        yslope[y] = FixedDiv(projection, d > INT32_MAX ? INT32_MAX : (fixed_t)d);
    }
}

// The view settings, the frame's clip and plane buffers (allocated by the
// video set-up at each resolution change) and the look pitch of the view.
int autodetect_hom;
fixed_t *cacheddistance;
fixed_t *cachedheight;
angle_t *cachedrotation;
fixed_t *cachedxstep;
fixed_t *cachedystep;
int *ceilingclip;
int *clipbot;
int *cliptop;
int custom_fov;
int *floorclip;
int fov = 90;
int lowres_turn_format;
int maxopenings;
int maxscreenblocks = 12;
int *openings;
byte *solidcol;
int *spanstart;
int viewpitch;
