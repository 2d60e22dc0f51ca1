// The layer drawn over the finished 3D view: the crosshair with its health
// and ammo bars and side indicators, then the view player's weapon and its
// muzzle flash.  Each weapon sprite is offered to the voxel models first
// (placed just in front of the eye); otherwise it is drawn flat, scaled to
// the view, straight to the screen with full-height clipping, outside the
// masked pass.  Its place follows the weapon's bob and inertia, a zoom
// lowers it, and during invisibility it is drawn with the fuzz drawer (or
// translucent).

#include <algorithm>
#include <cstdint>

#include "state/p_info.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/m_fixed.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "core/d_event.h"
#include "state/g_optbind.h"
#include "menus/m_menu.h"
#include "render/r_bsp.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_masked.h"
#include "render/r_segs.h"
#include "render/r_settings.h"
#include "core/r_tables.h"
#include "render/r_things.h"
#include "render/r_tranmap.h"
#include "screens/st_stuff.h"
#include "screens/v_video.h"
#include "screens/st_keshud.h"
#include "screens/st_settings.h"
#include "screens/wi_stuff.h"


// R_DrawPlayerSprites works out one light value for the view player, opens the sprite clip rows to
// the whole view, draws the crosshair and then passes the player's sprites in index order to
// R_DrawPSprite. That function either gets a voxel queued, which raises queued_weapon_voxels, or
// fills a vissprite_t on its own stack and hands it to this drawer pointer. The counter ties the
// steps together: it is zeroed before the loop, a nonzero value stops later flat sprites, and
// after the loop it tells DrawQueuedVoxels how many entries to take from the end of vissprites.
void (*R_DrawPSpriteRecord)(struct vissprite_s *vis) = R_DrawVisSprite;
// Nonzero leaves out both the crosshair and the weapon sprites.
int r_bare_view;

namespace
{

// Voxels accepted since the last reset. They are taken to be the newest entries of vissprites, so
// nothing else may be added there between projecting and drawing them.
int queued_weapon_voxels;

// A value between its previous and current tic.
fixed_t Lerp(fixed_t oldvalue, fixed_t value)
{
    // The difference is taken in 64 bits because two fixed_t values of opposite sign can lie
    // further apart than 32 bits hold. From 100 to 200 units with fractionaltic at 0x8000 the
    // result is 150.
    return (fixed_t)(oldvalue + (((int64_t)value - oldvalue) * fractionaltic >> FRACBITS));
}

// Steady above the threshold, then blinking in runs of eight counts through bit 3: 120 to 127
// show, 112 to 119 do not. At exactly 128 that bit is clear, so a threshold of 128 hides the
// effect for that one count and 127 keeps it on.
bool InvisibilityShows(const player_t *player)
{
    const int p = player->powers[pw_invisibility];
    const int threshold = !strictmode && comp_powerrunout ? 127 : 128;
    return p > threshold || (p & 8) != 0;
}

bool FreecamInLevel(void)
{
    return freecam_on && gamestate == GAMESTATE_LEVEL;
}

bool AltInterpicShowing(void)
{
    return alt_interpic_on && gamestate == GAMESTATE_INTERMISSION;
}

// Weapon sprites are not shown at all in these views.
bool WeaponHidden(void)
{
    // Strict mode ignores hide_weapon; the other conditions hide the weapon in either mode.
    return r_bare_view || (!strictmode && hide_weapon) || chasecam_on || FreecamInLevel() || AltInterpicShowing();
}

const byte *GenericMap(int percent)
{
    // The clamp keeps the index within 0 to 100. R_GetGenericTranMap is called for its effect,
    // with its result dropped, so it has to run before the table entry is read.
    percent = std::clamp(percent, 0, 100);
    R_GetGenericTranMap(percent);
    return generic_tranmaps[percent];
}

// --- Crosshair.

void DrawCrosshair(void)
{
    if (r_bare_view || !hud_crosshair_on || hud_crosshair == 0 || automapactive || menuactive || paused || gamestate == GAMESTATE_INTERMISSION)
        return;
    // The crosshair belongs to displayplayer, while the weapon sprites below are those of
    // viewplayer.
    if (players[displayplayer].playerstate != PLAYER_LIVE || crosshair.cr == nullptr)
        return;
    if (chasecam_on && !chasecam_crosshair)
        return;
    // In a level seen through the freecam, the crosshair stays only in mode 1 and while
    // R_FreecamHasLock reports no lock.
    if (FreecamInLevel() && !(freecam_mode == 1 && !R_FreecamHasLock()))
        return;

    const int x = crosshair.x;
    int y = crosshair.y;
    if (!strictmode)
        y += keshud_viewoffset * st_keshud;
    const byte *map = GenericMap(hud_crosshair_tran_pct);
    const crop_t whole{};

    if (crosshair.patch != nullptr)
        DrawPatchInternal(x - crosshair.w, y - crosshair.h, 0, 0, map, crosshair.cr, nullptr, whole,
                          crosshair.patch, 0);

    // This records that the bars are switched on, not that one was drawn: with null bar patches
    // the side indicators still keep the wider distance.
    bool bars = false;
    int barshift = 0;
    if (!strictmode && hud_crosshair_bars && !FreecamInLevel())
    {
        bars = true;
        const int w = std::max(crosshair.w, 6);
        const int odd = crosshair.patch != nullptr ? crosshair.patch->width % 2 : 0;
        // An odd patch width pulls the left bar one pixel inward. With w at 8, a patch 17 wide
        // gives 7 plus hb_shift, and one 16 wide gives 8 plus hb_shift.
        barshift = w - odd + crosshair.hb_shift;
        if (crosshair.hb_patch != nullptr)
        {
            crop_t crop{};
            // The same amount is cropped from the top and added to y, so the rows that remain keep
            // their place as the crop grows. The second bar below works alike.
            crop.top = crosshair.hb_crop;
            DrawPatchInternal(x - barshift, y - crosshair.hb_yoffset + crosshair.hb_crop,
                              crosshair.hb_patch->leftoffset, crosshair.hb_patch->topoffset, map, crosshair.cr,
                              nullptr, crop, crosshair.hb_patch, 0);
        }
        if (crosshair.ab_patch != nullptr)
        {
            crop_t crop{};
            crop.top = crosshair.ab_crop;
            DrawPatchInternal(x + w, y - crosshair.ab_yoffset + crosshair.ab_crop, crosshair.ab_patch->leftoffset,
                              crosshair.ab_patch->topoffset, map, crosshair.cr, nullptr, crop, crosshair.ab_patch,
                              0);
        }
    }

    if (crosshair.side == -1 && crosshair.lpatch != nullptr)
    {
        const int left = bars ? barshift : crosshair.w;
        DrawPatchInternal(x - left - crosshair.lx, y - crosshair.ly, 0, 0, map, crosshair.cr, nullptr, whole,
                          crosshair.lpatch, 0);
    }
    else if (crosshair.side == 1 && crosshair.rpatch != nullptr)
    {
        const int right = bars ? std::max(crosshair.w, 6) + crosshair.bar_spacing : crosshair.w;
        DrawPatchInternal(x + right + crosshair.rx, y - crosshair.ry, 0, 0, map, crosshair.cr, nullptr, whole,
                          crosshair.rpatch, 0);
    }
}

// --- Weapon sprites.

// The weapon frame shows nothing (or cannot be looked up).
bool EmptyFrame(const psprite_t *psp)
{
    // The state must not be null; the caller tests it first. The unsigned comparison also turns
    // away negative sprite numbers before the height lookup.
    const state_t *st = psp->state;
    if ((unsigned)st->sprite >= (unsigned)num_sprites)
        return true;
    return R_GetActualSpriteHeight(st->sprite, st->frame)->height <= 0;
}

// Offers the sprite to the voxel models, as a thing in front of the eye.
bool ProjectWeaponVoxel(const player_t *player, const psprite_t *psp, int light)
{
    fixed_t sx = psp->sx2, sy = psp->sy2, wx = psp->wix, wy = psp->wiy;
    if (uncapped && G_LevelClockRan(oldleveltime, leveltime))
    {
        sx = Lerp(psp->oldsx2, psp->sx2);
        sy = Lerp(psp->oldsy2, psp->sy2);
        wx = Lerp(psp->oldwix, psp->wix);
        wy = Lerp(psp->oldwiy, psp->wiy);
    }
    // A sprite resting at an sy2 of 32 units becomes zero here, level with the eye. The sums go
    // through uint32_t so that extreme offsets wrap instead of overflowing a signed value.
    sy = (fixed_t)((uint32_t)sy - (32u << FRACBITS));
    if (weapon_inertia)
    {
        sx = (fixed_t)((uint32_t)sx + (uint32_t)(wx / 2));
        if (default_vertical_aiming)
            sy = (fixed_t)((uint32_t)sy + (uint32_t)(wy / 2));
    }
    // Five sprite units count as one map unit: an sx of 10 units moves the model 2 units to the
    // right, and a positive sy lowers it.
    const int64_t dx = sx / 5, dz = sy / 5;
    const int fa = (int)(viewangle >> ANGLETOFINESHIFT);

    mobj_t dummy{};
    // The shift runs along the view's right-hand direction (sin, -cos): facing angle 0, a positive
    // dx lowers y. Old and current positions are set equal because the offsets have already been
    // interpolated, so a second interpolation must find nothing to move.
    dummy.x = dummy.oldx = (fixed_t)((int64_t)viewx + ((int64_t)finesine[fa] * dx >> FRACBITS));
    dummy.y = dummy.oldy = (fixed_t)((int64_t)viewy - ((int64_t)finecosine[fa] * dx >> FRACBITS));
    dummy.z = dummy.oldz = (fixed_t)((int64_t)viewz - dz);
    dummy.angle = dummy.oldangle = viewangle - ANG90;
    dummy.sprite = psp->state->sprite;
    dummy.frame = psp->state->frame;
    dummy.subsector = player->mo->subsector;
    dummy.tint = player->mo->tint;
    dummy.radius = player->mo->radius;
    dummy.altsprite = dummy.altframe = -1;
    if (InvisibilityShows(player) && !beta_emulation)
        dummy.flags = MF_SHADOW;
    return VX_ProjectVoxel(&dummy, light);
}

// Needs a non-null psp->state and player->mo, both tested by R_DrawPlayerSprites. The voxel models
// are asked first; the rest of the function builds the flat record.
void R_DrawPSprite(const player_t *player, const psprite_t *psp, int light, bool translucent_flash)
{
    const state_t *st = psp->state;
    const bool has_pictures = R_SpriteFrameDrawable(st->sprite, st->frame, st);

    if (!WeaponHidden() && ProjectWeaponVoxel(player, psp, light))
    {
        queued_weapon_voxels++;
        return;
    }
    // Once a voxel is queued in this call, a later sprite without a model is dropped, so a flat
    // muzzle flash is not mixed with a voxel weapon.
    if (queued_weapon_voxels != 0)
        return;
    if (!has_pictures)
    {
        // No picture in the loaded files, and no model: nothing to draw.
        if (!WeaponHidden())
            R_WarnSpriteWithoutPictures(st->sprite, st);
        return;
    }

    // Picture and scales.
    const spriteframe_t *sprframe = &sprites[st->sprite].spriteframes[st->frame & 0x7FFF];
    const int lump = sprframe->lump[0];
    if (lump < 0 || lump >= numspritelumps)
        return;  // a frame without any picture (warned about at start-up)
    const bool mirrored = sprframe->flip[0] != 0;
    fixed_t width = spritewidth[lump];
    fixed_t offset = spriteoffset[lump];
    const fixed_t topoffset = spritetopoffset[lump];
    fixed_t xscale = pspritescale, yscale = pspritescale;
    fixed_t column_step = pspriteiscale, row_step = pspriteiscale;
    float x_factor = 1.0f;
    bool scaled = false;
    const int h = allow_hires_graphics ? sprframe->hires_lump[0] : -1;
    // A replacement is taken only when its index is in range and its stored width is positive;
    // otherwise the ordinary lump and scales stand.
    const bool hires = h >= 0 && h < num_hires_lumps && hires_graphic_widths[h] > 0;
    if (hires)
    {
        // The scales shrink as the steps and the offset grow, so the picture keeps its size and
        // place. With hx at 0.5, xscale halves, column_step doubles and an offset of 10 units
        // becomes 20, which still covers the same screen distance.
        const float hx = hires_sprite_xscales[h], hy = hires_sprite_yscales[h];
        xscale = (fixed_t)(hx * (float)pspritescale);
        yscale = (fixed_t)((float)pspritescale * hy);
        column_step = (fixed_t)((float)pspriteiscale / hx);
        row_step = (fixed_t)((float)pspriteiscale / hy);
        offset = (fixed_t)((float)offset / hx);
        width = hires_graphic_widths[h];
        x_factor = hx;
        scaled = true;
    }

    // Place on screen.
    fixed_t sx2 = psp->sx2, sy2 = psp->sy2, wix = psp->wix, wiy = psp->wiy;
    if (uncapped && G_LevelClockRan(oldleveltime, leveltime) && psp_interp)
    {
        sx2 = Lerp(psp->oldsx2, psp->sx2);
        sy2 = Lerp(psp->oldsy2, psp->sy2);
        wix = Lerp(psp->oldwix, psp->wix);
        wiy = Lerp(psp->oldwiy, psp->wiy);
    }
    // Measured from the middle of a 320-unit wide screen: an sx2 of 0 puts the origin 160 scaled
    // units left of the view centre. Flipped levels reverse the sideways inertia.
    int64_t tx = (int64_t)sx2 - (160 << FRACBITS);
    if (weapon_inertia)
        tx += flip_levels ? -(int64_t)wix : (int64_t)wix;
    const int64_t origin = (int64_t)centerxfrac + ((tx * pspritescale) >> FRACBITS);
    const int64_t x1 = (origin - (((int64_t)offset * xscale) >> FRACBITS)) >> FRACBITS;
    if (x1 > viewwidth)
        return;
    // The right edge is inclusive, hence the -1. With the origin at column 320, a scale of 2, an
    // offset of 20 and a width of 64, x1 is 280 and x2 is 407, which makes 128 columns.
    const int64_t x2 = ((origin + (((int64_t)(width - offset) * xscale) >> FRACBITS)) >> FRACBITS) - 1;
    if (x2 < 0)
        return;

    vissprite_t vis{};
    vis.voxel = -1;
    vis.height_sector = -1;
    vis.x1 = (int32_t)std::max<int64_t>(x1, 0);
    vis.x2 = (int32_t)std::min<int64_t>(x2, viewwidth - 1);
    vis.scale = pspritescale;
    vis.y_scale = yscale;
    vis.row_step = row_step;
    vis.x_factor = x_factor;

    // Vertical place: a narrowing zoom lowers the weapon half a unit per
    // degree; following centery keeps it still when looking up or down.
    const int64_t zoom = std::min<int64_t>(0, (int64_t)fovfx[FOVFX_ZOOM].current * 32768);
    const int64_t inertia = weapon_inertia ? -(int64_t)wiy : 0;
    // Turns the rows by which centery has moved from the middle of the view into texture units.
    // Added to texture_mid, they cancel the move that the drawer makes by measuring from centery.
    const int32_t centre = (int32_t)((uint32_t)(centery - viewheight / 2) * (uint32_t)pspriteiscale);
    const int64_t keshud = !strictmode && st_keshud ? (int64_t)keshud_weapheight * FRACUNIT : 0;
    // The sum is formed in 64 bits and cut down once at the end. With a topoffset of 0 and an sy2
    // of 32 units, the picture's top lies 68 units above the centre; a larger sy2 lowers it.
    vis.texture_mid =
        (fixed_t)(uint32_t)((int64_t)topoffset - sy2 + (100 << FRACBITS) + zoom + inertia + centre - keshud);

    vis.column_step = column_step;
    vis.start_frac = 0;
    // A mirrored picture is read from its last column backwards. One fraction below a width of 64
    // units still falls in column 63, whereas the full width would start past the picture.
    if (mirrored)
    {
        vis.start_frac = width - 1;
        vis.column_step = (fixed_t)(0u - (uint32_t)column_step);
    }
    // Columns cut off at the left edge still use up texture: with x1 at -10, ten steps are
    // skipped. This must follow the mirroring, since it needs the final sign of column_step.
    if (vis.x1 > x1)
        vis.start_frac =
            (fixed_t)((uint32_t)vis.start_frac + (uint32_t)(vis.x1 - x1) * (uint32_t)vis.column_step);
    // Both forms count from firstspritelump, so a high-resolution lump number is rebased to match
    // the ordinary ones.
    vis.patch = hires ? h + first_hires_lump - firstspritelump : lump;
    vis.x_offset = spriteoffset[lump];
    vis.flags = (mirrored ? VIS_MIRRORED : 0) | (scaled ? VIS_SCALED : 0) | VIS_NOLIGHT;
    vis.light_level = (uint8_t)std::clamp(light >> LIGHTSEGSHIFT, 0, 255);

    // Tint.
    const mobj_t *mo = player->mo;
    const sector_t *sector = mo->subsector != nullptr ? mo->subsector->sector : nullptr;
    // The thing's own tint wins and is flagged; next comes the tint of the sector that lights the
    // floor, then that of the sector itself, and -1 stands for none.
    if (mo->tint >= 0)
    {
        vis.tint = mo->tint;
        vis.flags |= VIS_TINTED;
    }
    else if (sector != nullptr && sector->floorlightsec >= 0 && sector->floorlightsec < numsectors)
        vis.tint = sectors[sector->floorlightsec].tint;
    else
        vis.tint = sector != nullptr ? sector->tint : -1;

    // Light, or the fuzz of invisibility.
    const bool invisible = InvisibilityShows(player);
    // Bit 0x8000 of the frame asks for full brightness. It was masked off above, before the frame
    // number was used as an index.
    const bool fullbright = (st->frame & 0x8000) != 0;
    // The order decides: the fuzz comes before a fixed colormap, which comes before a full-bright
    // frame, which comes before the light level. Strict mode keeps the fuzz whatever
    // pspr_invis_translucent says.
    if (invisible && !beta_emulation && (strictmode || !pspr_invis_translucent))
    {
        vis.thing_flags = MF_SHADOW;
    }
    else if (fixedcolormapoffset != 0)
    {
        // Both slots get the fixed map, so brightmapped pixels change with the rest. In the
        // ordinary light case below, slot 1 stays at offset 0.
        vis.colormap[0] = vis.colormap[1] = fixedcolormapoffset;
        vis.next_colormap[0] = vis.next_colormap[1] = fixedcolormapoffset;
    }
    else if (fullbright)
    {
        vis.flags |= VIS_FULLBRIGHT;
    }
    else
    {
        int level = light >> LIGHTSEGSHIFT;
        if (demo_version <= 202 && sector != nullptr)
            level = sector->lightlevel >> LIGHTSEGSHIFT;
        level = std::clamp(level + extralight, 0, LIGHTLEVELS - 1);
        // The weapon is lit like the nearest wall. With diminishing lighting off, index 0 is used,
        // as it is for walls.
        const int i = strictmode || diminishing_lighting ? MAXLIGHTSCALE - 1 : 0;
        vis.colormap[0] = vis.next_colormap[0] = scalelightoffset[level][i];
    }

    // Translucency.
    int percent = -1;
    // With pspr_translucency_pct at 60, an invisible player's weapon gets 50 percent and a
    // translucent flash 50 * 60 / 100 = 30. A percent left at -1 lets the state's map, the thing's
    // map or its translucent flag decide, in that order.
    if (!strictmode && pspr_invis_translucent && invisible)
        percent = translucent_flash ? 50 * pspr_translucency_pct / 100 : 50;
    else if (translucent_flash)
        percent = pspr_translucency_pct;
    if (percent >= 0)
        vis.tranmap = GenericMap(percent);
    else if (st->tranmap != nullptr)
        vis.tranmap = st->tranmap;
    else if (mo->tranmap != nullptr)
        vis.tranmap = mo->tranmap;
    else if (mo->flags & MF_TRANSLUCENT)
        vis.tranmap = fullbright ? main_addimap : main_tranmap;

    // Brightmap.
    vis.brightmap = nobrightmap;
    if (strictmode ? force_brightmaps : (brightmaps || force_brightmaps))
    {
        // states_bm runs parallel to states, so the state pointer must lie inside that array
        // before the difference can serve as an index.
        if (states_bm != nullptr && states != nullptr && st >= states && st < states + num_states &&
            states_bm[st - states] != nullptr)
            vis.brightmap = states_bm[st - states];
    }

    if (WeaponHidden())
        return;
    // The record lives on this stack frame, so a drawer installed here must not keep its address.
    R_DrawPSpriteRecord(&vis);
}

// The voxels of this call, newest first, with the view centre where the
// eye looks.
void DrawQueuedVoxels(void)
{
    const fixed_t saved = centeryfrac;
    // The moved centre holds for these voxels alone; the saved value is put back because other
    // drawing shares centeryfrac.
    if (default_vertical_aiming)
        centeryfrac = (viewheight / 2 + (keshud_viewpitch >> FRACBITS)) << FRACBITS;
    for (int k = 1; k <= queued_weapon_voxels && num_vissprite - k >= 0; k++)
        VX_DrawVoxel(&vissprites[num_vissprite - k]);
    centeryfrac = saved;
}

}  // namespace

void R_DrawPlayerSprites(void)
{
    const player_t *player = viewplayer;
    if (player == nullptr || player->mo == nullptr)
        return;
    const mobj_t *mo = player->mo;

    int light;
    if (!strictmode && thing_lighting_mode != 0)
    {
        light = R_CalculateHitboxLightLevel(viewx, viewy, mo->radius, 1);
    }
    else
    {
        // The two lights are averaged: 200 and 160 give 180. Without a subsector both stay 0. The
        // sector copy in temp is not used afterwards.
        int floorlight = 0, ceilinglight = 0;
        sector_t temp{};
        if (mo->subsector != nullptr)
            R_FakeFlat(mo->subsector->sector, &temp, &floorlight, &ceilinglight, false);
        light = (floorlight + ceilinglight) / 2;
    }
    mfloorclip = screenheightarray;
    mceilingclip = negonearray;

    // Drawn before the weapon, so the weapon covers it where they overlap.
    DrawCrosshair();

    const psprite_t *weapon = &player->psprites[PSPRITE_WEAPON];
    const psprite_t *flash = &player->psprites[PSPRITE_FLASH];
    bool draw_flash;
    bool translucent_flash = false;
    // With an empty weapon frame the flash is the whole visible weapon, so it is drawn opaque and
    // without regard to a11y_weapon_pspr.
    if (weapon->state != nullptr && flash->state != nullptr && EmptyFrame(weapon))
    {
        draw_flash = true;
    }
    else
    {
        draw_flash = strictmode || a11y_weapon_pspr;
        translucent_flash = !strictmode && pspr_translucency_pct < 100 &&
                            (weapon->state == nullptr || !EmptyFrame(weapon));
    }

    queued_weapon_voxels = 0;
    for (int i = 0; i < NUMPSPRITES; i++)
    {
        const psprite_t *psp = &player->psprites[i];
        if (psp->state == nullptr || (i == PSPRITE_FLASH && !draw_flash))
            continue;
        R_DrawPSprite(player, psp, light, i == PSPRITE_FLASH && translucent_flash);
    }

    if (queued_weapon_voxels > 0)
    {
        mfloorclip = screenheightarray;
        mceilingclip = negonearray;
        DrawQueuedVoxels();
    }
}
