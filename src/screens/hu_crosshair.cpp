// The crosshair's state: its pictures for the chosen type, its colour by
// health or by the thing aimed at, the fill of the health and ammo bars
// beside it, the side arrows of horizontal autoaim, and the lock-on that
// moves it onto the target.  The renderer's weapon layer draws it from the
// record `crosshair`; this file only keeps the record up to date.
#include "screens/st_bar.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "actors/p_cheats.h"
#include "actors/p_inter.h"
#include "actors/p_user.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "render/r_main.h"
#include "render/r_things.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "screens/v_colors.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "state/p_info.h"
#include "state/v_screen.h"
#include "world/p_trace.h"
#include "state/g_input.h"
#include "render/r_settings.h"
#include "actors/p_deh.h"

// Keeps the shared record `crosshair` up to date in three stages. HU_StartCrosshair loads the
// pictures and derives sizes from them, HU_UpdateCrosshair resets position and side and works out
// bars and colour, and FindTarget may then override colour and side from an aim trace.
// HU_UpdateCrosshairLock replaces the position, so it has to run after HU_UpdateCrosshair, which
// would otherwise put the crosshair back in the middle.
crosshair_t crosshair;
mobj_t *crosshair_target;

// Indexed by the crosshair type, in step with crosshair_strings; entry 0 is null because "Off" has
// no picture.
const char *crosshair_lumps[10] = {nullptr,   "CROSS00", "CROSS01", "CROSS02", "CROSS03",
                                   "CROSS04", "CROSS05", "CROSS06", "CROSS07", "CROSS08"};
const char *crosshair_strings[10] = {"Off",    "Cross",   "Angle",    "Dot",      "Big Cross",
                                     "Circle", "Big Circle", "Chevron", "Chevrons", "Arcs"};

namespace
{

// The picture of a required name: "%.8s not found!" when it is missing,
// null when it is no picture.
patch_t *RequiredPatch(const char *name)
{
    return V_CachePictureName(name, TAG_STATIC);
}

int Width(const patch_t *patch)
{
    return patch ? patch->width : 0;
}

int Height(const patch_t *patch)
{
    return patch ? patch->height : 0;
}

int ColorByLevels(int value)
{
    return ST_ColorByLevels(value, health_red, health_yellow, health_green);
}

const byte *Range(int color)
{
    return color >= 0 && color < 16 ? colrngs[color] : nullptr;
}

// Rows of a bar of height h left empty for value of max (a full bar when
// the maximum is 0).
int EmptyRows(int h, int value, int max)
{
    if (max <= 0)
    {
        return 0;
    }
    // Rounding up keeps one row filled for the smallest positive value: h 16, value 1, max 100
    // gives 0.16, so 1 row filled and 15 empty. A value above max, say 200 of 100, gives 32 and is
    // held at 0 empty rows. The clamp keeps the float within what an int can hold.
    const float filled = std::ceil((float)value * (float)h / (float)max);
    return std::max(0, h - (int)std::clamp(filled, -1e9f, 1e9f));
}

void FindTarget(player_t *player)
{
    mobj_t *mo = player->mo;
    if (mo == nullptr)
    {
        return;
    }
    const fixed_t range = P_LockonRange(player);
    const bool projectiles = player->readyweapon >= 0 && player->readyweapon < NUMWEAPONINFO &&
                             weaponinfo[player->readyweapon].analysis.range == -1;
    // P_AimLineAttack reports its find through this global, which the tests below read, so an old
    // target must not linger here.
    linetarget = nullptr;
    crosshair_target = nullptr;
    // The aid's traces are the view's, not the game's (world/p_trace.h).
    bool smart;
    int side = 0;
    {
        const intercepts_emulation_off_t view_trace;
        smart = P_SetUpSmartAim(player);
        P_AimLineAttack(mo, mo->angle, range, 0);
        if (linetarget == nullptr && projectiles && !vertical_aiming && !(casual_play && no_hor_autoaim))
        {
            // 1 << 26 is 1/64 of a full turn, 5.625 degrees. The left side is tried first and the
            // right only if that finds nothing, and neither is tried when the straight trace has
            // hit.
            P_AimLineAttack(mo, mo->angle + (1u << 26), range, 0);
            if (linetarget != nullptr)
            {
                side = -1;
            }
            else
            {
                P_AimLineAttack(mo, mo->angle - (1u << 26), range, 0);
                side = linetarget != nullptr ? 1 : 0;
            }
            // Only the arrow is dropped; the target found by a side trace still counts for colour
            // and lock-on.
            if (!hud_crosshair_indicators)
            {
                side = 0;
            }
        }
    }
    // Clears the smart-aim values again, so that nothing set up for this view trace is left for
    // later code to read.
    if (smart)
    {
        firing_player_projectile = 0;
        sa_x = sa_y = sa_z = sa_r = sa_h = 0;
    }

    mobj_t *target = linetarget;
    if (target == nullptr || ((target->flags & MF_SHADOW) && !hud_crosshair_fuzzy))
    {
        return;
    }
    crosshair_target = target;
    // In mirrored levels left and right change places, so the arrow's sign is turned round.
    crosshair.side = flip_levels ? -side : side;
    if (hud_crosshair_target == 1)
    {
        crosshair.cr = Range(hud_crosshair_target_color);
    }
    else if (hud_crosshair_target == 2)
    {
        const int spawn = target->info ? target->info->health : 0;
        // Health as a percentage of the spawn health: 30 of 60 gives 50. The product is taken in
        // 64 bits so that it can't overflow, and a spawn health of 0 or less counts as 100, which
        // avoids the division.
        crosshair.cr = Range(ColorByLevels(spawn > 0 ? static_cast<int>(std::clamp<int64_t>(int64_t{target->health} * 100 / spawn, INT32_MIN, INT32_MAX)) : 100));
    }
}

} // namespace

void HU_StartCrosshair(void)
{
    const int type = hud_crosshair;
    if (type >= 1 && type <= 9 && crosshair_lumps[type] != nullptr)
    {
        crosshair.patch = RequiredPatch(crosshair_lumps[type]);
        // Half sizes, which HU_UpdateCrosshairLock scales to keep the whole picture inside the
        // view.
        crosshair.w = Width(crosshair.patch) / 2;
        crosshair.h = Height(crosshair.patch) / 2;
    }
    else
    {
        crosshair.patch = nullptr;
        crosshair.w = crosshair.h = 0;
    }

    crosshair.hb_patch = RequiredPatch("CROSSHLB");
    crosshair.ab_patch = RequiredPatch("CROSSAMB");
    crosshair.hb_shift = Width(crosshair.hb_patch);
    crosshair.hb_yoffset = Height(crosshair.hb_patch) / 2;
    crosshair.bar_spacing = Width(crosshair.ab_patch);
    crosshair.ab_yoffset = Height(crosshair.ab_patch) / 2;
    // HU_UpdateCrosshair writes the crops only while the bars are on and their pictures exist, so
    // they need a start value here.
    crosshair.hb_crop = crosshair.ab_crop = 0;

    crosshair.lpatch = RequiredPatch("CROSSIL");
    crosshair.rpatch = RequiredPatch("CROSSIR");
    crosshair.lx = Width(crosshair.lpatch);
    crosshair.ly = Height(crosshair.lpatch) / 2;
    crosshair.rx = 0;
    crosshair.ry = Height(crosshair.rpatch) / 2;
}

void HU_UpdateCrosshair(void)
{
    player_t *player = &players[displayplayer];
    crosshair.x = 160;
    // The middle of the 320x200 screen, or of the part above the status bar: a bar 32 high gives
    // (200 - 32) / 2 = 84.
    crosshair.y = screenblocks > 10 ? 100 : (200 - st_height) / 2;
    crosshair.side = 0;

    if (freecam_on && gamestate == GAMESTATE_LEVEL)
    {
        crosshair.cr = Range(hud_crosshair_color);
        return;
    }

    if (!strictmode && hud_crosshair_bars)
    {
        if (crosshair.hb_patch)
        {
            crosshair.hb_crop = EmptyRows(crosshair.hb_patch->height, sbar_health, deh_max_health);
        }
        if (crosshair.ab_patch)
        {
            const int w = player->readyweapon;
            // The weapon index is checked before the table is read, and a weapon without a
            // countable ammo type gets a crop of 0, a full bar.
            const int type = w >= 0 && w < NUMWEAPONINFO ? (int)weaponinfo[w].ammo : AMMO_NONE;
            crosshair.ab_crop = type >= 0 && type < NUMAMMO
                                    ? EmptyRows(crosshair.ab_patch->height, player->ammo[type], player->maxammo[type])
                                    : 0;
        }
    }

    const int invul = player->powers[pw_invulnerability];
    // Below the threshold, bit 8 makes the colour blink as the power runs out: 12 has the bit set,
    // 20 does not. The two thresholds differ only at exactly 128, where the bit is clear: 127
    // still counts it as invulnerable, 128 does not.
    const int threshold = comp_powerrunout ? 127 : 128;
    const bool invulnerable = (player->cheats & PLAYER_CHEAT_GOD) || invul > threshold || (invul & 8);
    if (invulnerable)
    {
        crosshair.cr = Range(hud_crosshair_health ? (int)CR_GRAY : hud_crosshair_color);
    }
    else
    {
        crosshair.cr = Range(hud_crosshair_health ? ColorByLevels(player->health) : hud_crosshair_color);
    }

    // Strict mode ends here, so no aim trace is made and the colour can't give a target away.
    if (strictmode)
    {
        return;
    }
    if (hud_crosshair_target || hud_crosshair_lockon)
    {
        FindTarget(player);
    }
}

void HU_UpdateCrosshairLock(int x, int y)
{
    // The scales are 16.16 fixed point: a y_scale of 131072 (2.0) turns a half height of 5 into 10
    // pixels.
    const int hw = (int)(((int64_t)video.x_scale * crosshair.w) >> 16);
    const int hh = (int)(((int64_t)video.y_scale * crosshair.h) >> 16);
    if (video.y_scale > 0)
    {
        // y comes in relative to the view, so it is clamped before the window offset is added.
        // With hh 10 and a view 400 high, 395 becomes 389, which at scale 2.0 and offset 0 is
        // stored as 194. The inner max keeps the upper bound from falling below the lower one in a
        // tiny view, which std::clamp doesn't allow.
        y = std::clamp(y, hh, std::max(hh, viewheight - hh - 1)) + viewwindowy;
        crosshair.y = (int)(((int64_t)y << 16) / video.y_scale);
    }
    // Only setting 2 moves the crosshair sideways; otherwise x keeps the 160 from
    // HU_UpdateCrosshair. wide_delta is taken off to bring x into those same coordinates.
    if (hud_crosshair_lockon == 2 && video.x_scale > 0)
    {
        x = std::clamp(x, hw, std::max(hw, viewwidth - hw - 1)) + viewwindowx;
        crosshair.x = (int)(((int64_t)x << 16) / video.x_scale) - video.wide_delta;
    }
}
