// One frame of the 3D view, in its fixed order: field-of-view effects, the
// eye (interpolated between tics when the frame rate is uncapped), the view
// globals and colormaps of the frame, the clearing of the per-frame lists,
// the BSP walk, the planes, the masked pass, the mirror and low-resolution
// post effects, and the weapon sprites.  Everything the frame needs is
// allocated per resolution and only cleared here.  Before any view is drawn
// (a frame, a save's thumbnail, a clean screenshot) the tables that a
// change of setting asked to be made again, or that were never made, are
// made first (R_PrepareView).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/kv_types.h"
#include "core/m_fixed.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "state/g_hooks.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "core/d_event.h"
#include "menus/m_menu.h"
#include "state/g_input.h"
#include "render/r_bsp.h"
#include "render/r_colormap.h"
#include "render/r_draw.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_plane.h"
#include "render/r_segs.h"
#include "core/r_tables.h"
#include "render/r_view.h"
#include "screens/st_stuff.h"
#include "screens/v_video.h"
#include "world/p_maputl.h"
#include "render/r_voxel.h"
#include "render/r_things.h"
#include "render/r_settings.h"
#include "render/r_data.h"
#include "screens/wi_stuff.h"


namespace
{

int oldtic = -1;
angle_t intermission_old, intermission_target;
int intermission_tic = -1;

void MaybeNetUpdate(void)
{
    if (!singletics)
        frame_hooks.net_update();
}

// The field of view of this frame, with the effects eased once per tic.
float FieldOfView(void)
{
    float result = (float)custom_fov;
    const bool interpic = alt_interpic_on && gamestate == GAMESTATE_INTERMISSION;
    if (interpic)
        return std::clamp(std::max(result, 140.0f), 140.0f, 179.0f);

    if (strictmode)
    {
        for (fovfx_t &fx : fovfx)
            fx.old = fx.current = fx.now = 0.0f;
        zoomed = 0;
    }
    else
    {
        fovfx_t &zoom = fovfx[FOVFX_ZOOM];
        float target = zoomed == 1 ? (float)(zoom_fov - custom_fov) : 0.0f;
        if (zoomed == -1)
        {
            zoom.old = zoom.current = zoom.now = 0.0f;
            zoomed = 0;
            target = 0.0f;
        }
        if (zoomed && std::fabs(target) < std::fabs(zoom.now))
            zoom.old = zoom.current = zoom.now = target;

        if (oldtic == gametic)
        {
            if (uncapped)
                for (fovfx_t &fx : fovfx)
                    fx.current = fx.old + (fx.now - fx.old) * (float)fractionaltic / 65536.0f;
        }
        else
        {
            fovfx_t &slow = fovfx[FOVFX_SLOWMO];
            fovfx_t &tele = fovfx[FOVFX_TELEPORT];
            const bool active = zoom.now != 0.0f || target != 0.0f || tele.now != 0.0f || slow.now != 0.0f ||
                                slow_motion_factor != 100000;
            if (active)
            {
                for (fovfx_t &fx : fovfx)
                    fx.old = fx.current = fx.now;
                const float delta = target - zoom.now;
                if (delta != 0.0f)
                {
                    float step = std::clamp(std::fabs(delta) / 3.0f, 0.1f, 16.0f);
                    step = std::min(step, std::fabs(delta));
                    zoom.now += delta > 0.0f ? step : -step;
                }
                tele.now = std::max(tele.now - 5.0f, 0.0f);
                slow.now = (float)(100000 - slow_motion_factor) * -10.0f / 67000.0f;
            }
        }
    }
    oldtic = gametic;

    result += fovfx[FOVFX_ZOOM].current;
    if (!(freecam_on && gamestate == GAMESTATE_LEVEL))
        result += fovfx[FOVFX_SLOWMO].current + fovfx[FOVFX_TELEPORT].current;
    return std::clamp(result, 1.0f, 179.0f);
}

void ApplyFieldOfView(float value)
{
    if (value == r_fov)
        return;
    r_fov = value;
    R_InitTextureMapping();
    R_SetupFreelook();
    const int nonwide = viewwidth_nonwide > 0 ? viewwidth_nonwide : 1;
    if (r_fov == 90.0f)
        skyiscale = (320 << FRACBITS) / nonwide;
    else
        skyiscale = (fixed_t)(std::tan(r_fov * M_PI / 360.0) * 320.0 / nonwide * FRACUNIT);
    skyiscalediff =
        custom_fov == 90 ? FRACUNIT : (fixed_t)(std::tan(custom_fov * M_PI / 360.0) * FRACUNIT);
    R_InitDistLightTables();
}

// The value between the last two tics at the frame's fraction of the tic.
fixed_t Lerp(fixed_t oldvalue, fixed_t value)
{
    return FixedLerp(oldvalue, value, fractionaltic);
}

// Picks the colormap of the sector the view is in.
int ViewColormapIndex(const mobj_t *mo)
{
    if (mo == nullptr || mo->subsector == nullptr || mo->subsector->sector == nullptr)
        return 0;
    const sector_t *sec = mo->subsector->sector;
    int index = sec->colormap;
    if (index == 0 && sec->heightsec >= 0 && sec->heightsec < numsectors)
    {
        const sector_t *s = &sectors[sec->heightsec];
        index = viewz < s->interpfloorheight   ? s->bottommap
                : viewz > s->interpceilingheight ? s->topmap
                                                 : s->midmap;
    }
    return index < 0 || index >= numcolormaps ? 0 : index;
}

void SetColormaps(player_t *player)
{
    const int index = ViewColormapIndex(viewplayer->mo);
    if (truecolor_rendering)
        fullcolormap32 = colormaps32 != nullptr && colormaps32[index] != nullptr ? colormaps32[index]
                                                                                  : fullcolormap32;
    else
        fullcolormap = colormaps != nullptr && colormaps[index] != nullptr ? colormaps[index] : fullcolormap;

    const int row = player->fixedcolormap;
    fixedcolormap = nullptr;
    fixedcolormap32 = nullptr;
    fixedcolormapoffset = 0;
    if (row == 0)
        return;
    if (truecolor_rendering)
    {
        const int row32 = std::min(row, 32) * 8 + std::max(row - 32, 0);
        fixedcolormapoffset = row32 * 256;
        if (fullcolormap32 != nullptr)
        {
            fixedcolormap32 = fullcolormap32 + fixedcolormapoffset;
            dc_colormap32[0] = dc_colormap32[1] = dc_nextcolormap32[0] = dc_nextcolormap32[1] = fixedcolormap32;
        }
    }
    else
    {
        fixedcolormapoffset = row * 256;
        if (fullcolormap != nullptr)
        {
            fixedcolormap = fullcolormap + fixedcolormapoffset;
            dc_colormap[0] = dc_colormap[1] = dc_nextcolormap[0] = dc_nextcolormap[1] = fixedcolormap;
        }
    }
    dither_pattern = dither_patterns;
}

void ClearFrame(void)
{
    validcount++;
    if (solidcol != nullptr)
        std::memset(solidcol, 0, (size_t)video.width);
    R_ClearDrawSegs();
    if (floorclip != nullptr && ceilingclip != nullptr)
        for (int x = 0; x < viewwidth; x++)
        {
            floorclip[x] = viewheight;
            ceilingclip[x] = -1;
        }
    R_ClearPlanes();
    if (cachedheight != nullptr)
        std::memset(cachedheight, 0, sizeof(*cachedheight) * (size_t)viewheight);
    rendered_vissprites = num_vissprite;
    rendered_voxels = num_visvoxels;
    num_vissprite = 0;
    num_visvoxels = 0;
}

template <typename Pixel>
void MirrorRows(Pixel *buffer)
{
    for (int y = 0; y < viewheight; y++)
    {
        Pixel *row = buffer + (size_t)(viewwindowy + y) * (size_t)video.pitch + viewwindowx;
        std::reverse(row, row + viewwidth);
    }
}

// Rebuilds the view from blocks of pw x ph pixels, each the colour of one
// sample pixel on the side of the block nearer the view's centre.
template <typename Pixel>
void LowResBlocks(Pixel *buffer)
{
    const int pw = std::clamp(lowres_pixel_width, 1, 8);
    const int ph = std::clamp(lowres_pixel_height, 1, 8);
    const int right = viewwindowx + viewwidth, bottom = viewwindowy + viewheight;
    const int midx = viewwindowx + viewwidth / 2, midy = viewwindowy + viewheight / 2;
    const size_t pitch = (size_t)video.pitch;
    const int firstrow = (viewheight % ph) / 2, firstcol = (viewwidth % pw) / 2;

    for (int y = viewwindowy, bh = firstrow != 0 ? firstrow : ph; y < bottom; y += bh, bh = ph)
    {
        const bool partialrow = y == viewwindowy && firstrow != 0;
        const int rows = std::min(bh, bottom - y);
        int sy = partialrow ? y + bh : (y < midy ? y + ph - 1 : y);
        sy = std::clamp(sy, viewwindowy, bottom - 1);
        for (int x = viewwindowx, bw = firstcol != 0 ? firstcol : pw; x < right; x += bw, bw = pw)
        {
            const bool partialcol = x == viewwindowx && firstcol != 0;
            const int cols = std::min(bw, right - x);
            int sx = partialcol ? x + bw : (x < midx ? x + pw - 1 : x);
            sx = std::clamp(sx, viewwindowx, right - 1);
            const Pixel colour = buffer[(size_t)sy * pitch + (size_t)sx];
            for (int row = 0; row < rows; row++)
                std::fill_n(buffer + (size_t)(y + row) * pitch + (size_t)x, cols, colour);
        }
    }
}

} // namespace

// The change the zoom makes to the field of view shown this frame.
float R_FovFxChange(void)
{
    return fovfx[FOVFX_ZOOM].current;
}

void R_ClearFOVFX(void)
{
    for (fovfx_t &fx : fovfx)
        fx.old = fx.current = fx.now = 0.0f;
}

// The teleporter zoom widens the view by the given degrees at this tic;
// the frame eases it back by 5 degrees a tic.
void R_StartTeleportZoom(double fov)
{
    fovfx[FOVFX_TELEPORT].now = (float)fov;
}

// Every visplane of the hash chains goes to the end of the free list and the
// chains are emptied; the per-column store starts again from its beginning.
void R_ClearPlanes(void)
{
    for (visplane_s *&chain : visplanes)
    {
        if (chain == nullptr)
            continue;
        *freehead = chain;
        visplane_s *last = chain;
        while (last->next != nullptr)
            last = last->next;
        freehead = &last->next;
        chain = nullptr;
    }
    lastopening = openings;
}

// The drawsegs of the frame start again from the first entry.
void R_ClearDrawSegs(void)
{
    ds_p = drawsegs;
}

void R_LowResPixels(void)
{
    if (truecolor_rendering && I_VideoBuffer32 != nullptr)
        LowResBlocks(I_VideoBuffer32);
    else if (!truecolor_rendering && I_VideoBuffer != nullptr)
        LowResBlocks(I_VideoBuffer);
}

angle_t R_InterpolateAngle(angle_t oldangle, angle_t newangle, fixed_t frac)
{
    if (newangle == oldangle)
        return newangle;
    const double f = frac / 65536.0;
    if (newangle > oldangle)
    {
        if (newangle - oldangle < 0xC0000000u)
            return oldangle + (angle_t)((newangle - oldangle) * f);
        return oldangle - (angle_t)((oldangle - newangle) * f);
    }
    if (oldangle - newangle < 0xC0000000u)
        return oldangle - (angle_t)((oldangle - newangle) * f);
    return oldangle + (angle_t)((newangle - oldangle) * f);
}

bool R_PrepareView(void)
{
    if (init_colormaps)
        R_InitColormaps();
    if (init_light_tables)
        R_InitLightTables();
    const bool resized = setsizeneeded != 0;
    if (resized)
        R_ExecuteSetViewSize();
    if (init_radfog)
        R_InitDistLightTables();
    if (init_draw_functions)
        R_SelectDepth(truecolor_rendering, dithered_lighting);
    return resized;
}

namespace
{

// The view of player, the eye at height eyez (a free camera's at its own).
void RenderView(player_t *player, fixed_t eyez)
{
    // 1. Statistics.
    rendered_visplanes = rendered_segs = rendered_vissprites = rendered_voxels = 0;

    // 2. Field of view.
    ApplyFieldOfView(FieldOfView());

    // 3. Camera.
    chasecam_on = 0;
    const bool freecam_view = gamestate == GAMESTATE_LEVEL && freecam_on;
    if (freecam_view)
        player = R_FreecamView();
    else if (!strictmode && chasecam_mode != 0)
    {
        if (!death_camera)
            chasecam_on = 1;
        else if (player->mo != nullptr && player->mo->health <= 0 && player->playerstate == PLAYER_DEAD)
            chasecam_on = 1;
    }

    // 4. Base position.
    viewplayer = player;
    mobj_t *mo = player->mo;
    viewx = mo->x;
    viewy = mo->y;
    viewz = freecam_view ? player->viewz : eyez;
    const bool use_localview = player == &players[consoleplayer] && player->playerstate != PLAYER_DEAD &&
                               mo->reactiontime == 0 && !demoplayback && (!netgame || solonet);

    // 5. Interpolation.
    int pitch;
    int look = (int)player->pitch;
    fixed_t thingz = mo->z;
    const int offsets = (int)(player->recoilpitch + player->flinch);
    const bool freecam_lerp = freecam_view && R_FreecamInterpolates();
    const bool interpolating = (leveltime > 1 && mo->interp == 1 && G_LevelClockRan(oldleveltime, leveltime)) || freecam_lerp;
    if (interpolating)
    {
        if (!uncapped)
        {
            viewangle = mo->angle;
            if (use_localview && lowres_turn && fake_longtics)
                viewangle += (angle_t)localview.rawangle;
            pitch = (int)player->pitch + offsets;
        }
        else
        {
            // A locked free camera interpolates its angle alone.
            if (!(freecam_view && R_FreecamHasLock()))
            {
                viewx = Lerp(mo->oldx, mo->x);
                viewy = Lerp(mo->oldy, mo->y);
                viewz = Lerp(player->oldviewz, player->viewz);
                thingz = Lerp(mo->oldz, mo->z);
            }
            const bool steered = freecam_view && freecam_mode == 1 && (!R_FreecamHasLock() || chasecam_on);
            if ((steered || (!freecam_view && use_localview)) && CalcViewAngle != nullptr)
                CalcViewAngle();
            else
                viewangle = R_InterpolateAngle(mo->oldangle, mo->angle, fractionaltic);
            // Raw free look: the pitch the user has turned since the tic is
            // shown at once, not interpolated.
            if ((steered || (!freecam_view && use_localview)) && raw_input && freelook && !player->centering)
            {
                const int64_t limit = (int64_t)max_pitch_angle;
                look = (int)std::clamp<int64_t>((int64_t)(int32_t)player->pitch + localview.rawpitch, -limit, limit);
            }
            else
            {
                look = (int)R_InterpolateAngle(player->oldpitch, player->pitch, fractionaltic);
            }
            const int recoil = (int)R_InterpolateAngle(player->oldrecoilpitch, player->recoilpitch, fractionaltic);
            const int flinch = (int)R_InterpolateAngle(player->oldflinch, player->flinch, fractionaltic);
            pitch = look + recoil + flinch;
        }
    }
    else
    {
        viewangle = mo->angle;
        pitch = (int)player->pitch + offsets;
    }

    // 6. Alternative intermission view.
    if (alt_interpic_on && gamestate == GAMESTATE_INTERMISSION)
    {
        // Its own mark of the last tic: the field of view does not move
        // the frame's mark during the intermission.
        if (intermission_tic != gametic || intermission_target == 0)
        {
            intermission_tic = gametic;
            intermission_old = intermission_target;
            intermission_target += 0xB60B60u;
        }
        viewangle = uncapped ? R_InterpolateAngle(intermission_old, intermission_target, fractionaltic)
                             : intermission_target;
        pitch = 0;
    }
    else
        intermission_target = viewangle;

    // 7. Shake, then the chase camera.
    R_ShakeAndChase(player, thingz, look, &pitch, interpolating);

    // 8. View globals.
    if (pitch != viewpitch)
    {
        viewpitch = pitch;
        R_SetupFreelook();
    }
    povmobj = *mo;
    povplayer = *player;
    povmobj.x = povmobj.oldx = viewx;
    povmobj.y = povmobj.oldy = viewy;
    povmobj.z = povmobj.oldz = viewz;
    povmobj.angle = povmobj.oldangle = viewangle;
    povmobj.player = &povplayer;
    povplayer.mo = &povmobj;

    viewangle += viewangleoffset;
    if (viewangleoffset != 0 && !strictmode && flip_levels)
        viewangle += ANG180;
    if (strictmode)
        extralight = player->extralight * LIGHTBRIGHT;
    else
        extralight = (a11y_weapon_flash ? player->extralight : 0) * LIGHTBRIGHT +
                     extra_level_brightness * LIGHTBRIGHT;
    viewsin = finesine[viewangle >> ANGLETOFINESHIFT];
    viewcos = finecosine[viewangle >> ANGLETOFINESHIFT];
    SetColormaps(player);

    // 9. Clearing.
    ClearFrame();

    // 10. Hall-of-mirrors detector.
    if (autodetect_hom)
    {
        if (DrawHOMDetector != nullptr)
            DrawHOMDetector();
        R_DrawViewBorder();
    }

    MaybeNetUpdate();

    sprite_shadows_on = !strictmode && sprite_shadows != 0 && player->powers[pw_infrared] == 0;

    // 13. The walk.
    R_RenderBSPNode(numnodes - 1);
    R_NearbySprites();

    // 14. The automap covers the view: the walk only marked the lines.
    if (automapactive && !automapoverlay)
    {
        if (colormaps != nullptr)
            fullcolormap = colormaps[0];
        if (colormaps32 != nullptr)
            fullcolormap32 = colormaps32[0];
        return;
    }

    // 15. Planes.
    MaybeNetUpdate();
    R_DrawPlanes();
    MaybeNetUpdate();

    // 16-17. Masked pass with the fuzz of this tic.
    fuzzpos = fuzzpos_tic;
    R_DrawMaskedPass();

    // 18. Mirrored levels.
    if (!strictmode && flip_levels)
    {
        if (truecolor_rendering && I_VideoBuffer32 != nullptr)
            MirrorRows(I_VideoBuffer32);
        else if (!truecolor_rendering && I_VideoBuffer != nullptr)
            MirrorRows(I_VideoBuffer);
    }

    // 19. Weapon sprites.
    if (viewangleoffset == 0)
        R_DrawPlayerSprites();

    // 20. Low-resolution pixels.
    if (!strictmode && current_video_height == 200 && (lowres_pixel_width >= 2 || lowres_pixel_height >= 2))
        R_LowResPixels();

    // 21.
    if (colormaps != nullptr)
        fullcolormap = colormaps[0];
    if (colormaps32 != nullptr)
        fullcolormap32 = colormaps32[0];
    MaybeNetUpdate();
}

} // namespace

void R_RenderPlayerView(player_t *player)
{
    RenderView(player, player->viewz);
}

void R_RenderGameView(player_t *player)
{
    // Before the level's first tic the eye is not placed yet: the player's
    // record holds the game's mark of a level not yet played, or the last
    // level's height.  The view is then from where that tic places the eye
    // of the player standing there.
    RenderView(player, leveltime == 0 ? P_RestingViewZ(player) : player->viewz);
}

// Copies the saved background around the view window.  It lives beside the
// frame, which redraws it under the hall-of-mirrors detector.
void R_DrawViewBorder(void)
{
    if (scaledviewwidth == video.base_width)
        return;
    const int w = video.base_width;
    const int x = scaledviewx, y = scaledviewy;
    const int vw = scaledviewwidth, vh = scaledviewheight;
    if (truecolor_rendering)
    {
        if (background_buffer32 == nullptr)
            return;
        V_CopyRect32(0, 0, background_buffer32, w, y, 0, 0);
        V_CopyRect32(0, y, background_buffer32, x, vh, 0, y);
        V_CopyRect32(x + vw, y, background_buffer32, w - x - vw, vh, x + vw, y);
        V_CopyRect32(0, y + vh, background_buffer32, w, y, 0, y + vh);
    }
    else
    {
        if (background_buffer == nullptr)
            return;
        V_CopyRect(0, 0, background_buffer, w, y, 0, 0);
        V_CopyRect(0, y, background_buffer, x, vh, 0, y);
        V_CopyRect(x + vw, y, background_buffer, w - x - vw, vh, x + vw, y);
        V_CopyRect(0, y + vh, background_buffer, w, y, 0, y + vh);
    }
}
