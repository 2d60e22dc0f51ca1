// Per-tic motion of the weapon sprites: counting their states down, then
// placing the weapon for drawing: the bob in each style with its amplitude
// and speed, centring while firing, the squat after landing and the weapon
// inertia that lags behind turning and looking.  The flash sprite copies
// the weapon's position so that both move together.
#include <cstdint>
#include <cstdlib>

#include "state/p_info.h"
#include "actors/p_pspr.h"
#include "core/d_mode.h"
#include "core/m_fixed.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "state/g_input.h"
#include "render/r_data.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "render/r_things.h"
#include "render/r_settings.h"

// Advances a player's weapon and flash by one tic and works out where the weapon is drawn. The
// state countdown runs first, because the actions it triggers set the height, weapon_ready and
// switching that the placement then reads. Bob or centring sets sx2 and sy2, and inertia comes
// last because its limit depends on the finished sy2. The file-level values carry the previous
// call's frame, offset and resting height into the next one. The helpers do the fixed-point
// arithmetic and cache the frame measurements.
int psp_interp;
int weapon_inertia;

namespace
{

fixed_t last_sy = WEAPONTOP;
int last_sprite = -1, last_frame = -1;
fixed_t last_sxf, last_syf;
// One-entry cache of the weapon frame's visible height and top offset.
int cached_sprite = -1, cached_frame = -1;
int cached_height, cached_top;

// The product stays in 64 bits until the caller narrows it, so a large amplitude does not
// overflow.
int64_t Mul(int64_t l, fixed_t table)
{
    return (l * table) >> 16;
}

// The push of a turn of m fine-angle steps at scale k (signed).
fixed_t InertiaPush(int m, int k)
{
    // The push rises steeply for small turns and flattens towards 320 units when v reaches
    // FRACUNIT. With m = 100 and k = 60000, v is 732, curve is 1456 and the push is 465920, about
    // 7.1 units. Past twice FRACUNIT the curve turns negative, hence the lower clamp before
    // narrowing.
    const int64_t v = (static_cast<int64_t>(m) * 8 * k) >> 16;
    const int64_t one_minus = FRACUNIT - v;
    const int64_t curve = FRACUNIT - (one_minus * one_minus) / FRACUNIT;
    int64_t push = 320 * curve;
    if (push > 320 * FRACUNIT)
    {
        push = 320 * FRACUNIT;
    }
    if (push < INT32_MIN)
    {
        push = INT32_MIN;
    }
    return static_cast<fixed_t>(push);
}

// Halves the offset and drops anything under one unit to zero: 3 units become 1.5, then 0. Without
// the cut-off a negative value would stick at -1, since the shift rounds downwards.
fixed_t Settle(fixed_t w)
{
    if (w != 0)
    {
        w >>= 1;
        if (w >= -65535 && w <= 65535)
        {
            w = 0;
        }
    }
    return w;
}

void FrameSize(const state_t *s)
{
    const int frame = s->frame & 0x7fff;
    if (s->sprite == cached_sprite && frame == cached_frame)
    {
        return;
    }
    // The key is stored before the lookups, so a frame with no measurements is remembered too,
    // with zeros.
    cached_sprite = s->sprite;
    cached_frame = frame;
    cached_height = 0;
    cached_top = 0;
    if (s->sprite < 0 || s->sprite >= num_sprites)
    {
        return;
    }
    const sprite_height_t *h = R_GetActualSpriteHeight(s->sprite, frame);
    if (h == nullptr)
    {
        return;
    }
    cached_height = h->height;
    if (spritetopoffset != nullptr && h->lump >= 0 && h->lump < numspritelumps)
    {
        cached_top = spritetopoffset[h->lump] >> FRACBITS;
    }
}

} // namespace

void P_MovePsprites(player_t *player)
{
    psprite_t *psp = &player->psprites[PSPRITE_WEAPON];
    psprite_t *flash = &player->psprites[PSPRITE_FLASH];
    const int center = strictmode ? 0 : center_weapon;
    const fixed_t base = (sx_fix && !strictmode) ? -FRACUNIT : 0;

    // Saved before any state action runs, as these move the weapon. P_BringUpWeapon may still
    // overwrite oldsy2 afterwards, so that a new weapon does not start from the old one's height.
    psp->oldsx2 = psp->sx2;
    psp->oldsy2 = psp->sy2;
    psp->oldwix = psp->wix;
    psp->oldwiy = psp->wiy;
    // Cleared ahead of the countdown so that it is set below only if A_WeaponReady got past its
    // firing check in this tic.
    weapon_ready = 0;

    // A count below -1 runs on down, wrapping as a 32-bit number.
    if (psp->state != nullptr && psp->tics != -1 && (psp->tics = Sub32(psp->tics, 1)) == 0)
    {
        // Goes through P_SetWeaponSprite so that switching follows a move into a raising or
        // lowering state.
        P_SetWeaponSprite(player, psp->state->nextstate);
    }
    // Runs after the weapon's step, so a flash that the weapon's action has just started already
    // loses a tic here.
    if (flash->state != nullptr && flash->tics != -1 && (flash->tics = Sub32(flash->tics, 1)) == 0)
    {
        P_SetPspritePtr(player, PSPRITE_FLASH, flash->state->nextstate);
    }
    flash->sx = psp->sx;
    flash->sy = psp->sy;

    const state_t *s = psp->state;
    if (s != nullptr)
    {
        bool do_bob;
        if (player->switching != 0)
        {
            do_bob = switch_bob != 0;
        }
        else
        {
            do_bob = always_bob || weapon_ready || (player->attackdown && center == 2);
        }
        const bool offset_state = s->misc1 != 0;
        if (do_bob)
        {
            // The percentage scales the amplitude in 64 bits; 50 halves the swing.
            const int64_t L = static_cast<int64_t>(player->bob) * weapon_bobbing_pct / 100;
            bool bobbed = true;
            if (player->attackdown || offset_state)
            {
                // While attacking or in a state with its own offsets, the weapon keeps its
                // position unless centring mode 2 lets the bob go on.
                if (strictmode || center != 2)
                {
                    bobbed = false;
                }
            }
            if (bobbed)
            {
                // The bob's angle runs with the level time, as a 32-bit
                // product that wraps.
                int u;
                int a;
                int style = bobbing_style;
                if (strictmode)
                {
                    u = Mul32(128, leveltime);
                    a = u & FINEMASK;
                    // At 128 steps a tic the angle is a multiple of 128, so this mask loses
                    // nothing, and a full swing of 8192 steps takes 64 tics.
                    psp->sx2 = FRACUNIT + static_cast<fixed_t>(Mul(L, finecosine[u & 8064]));
                    style = 0;
                }
                else
                {
                    const int speed = weapon_bobbing_speed_pct;
                    // A speed of 50 gives 64 steps a tic and so a swing of 128 tics; the division
                    // drops fractions.
                    u = Mul32(speed == 100 ? 128 : speed * 128 / 100, leveltime);
                    a = u & FINEMASK;
                    if (style == 6)
                    {
                        psp->sx2 = 0;
                    }
                    else if (style == 2 || style == 3)
                    {
                        psp->sx2 = static_cast<fixed_t>(Mul(L, finesine[a]));
                    }
                    else
                    {
                        psp->sx2 = FRACUNIT + base + static_cast<fixed_t>(Mul(L, finecosine[a]));
                    }
                    if (psp->sxf != base)
                    {
                        psp->sx2 = Add32(psp->sx2, psp->sxf);
                    }
                }
                if (player->switching == 0)
                {
                    const int64_t vb = WEAPONTOP + std::abs(psp->dy);
                    int64_t v;
                    // Half the sine table is never negative, so the default bob only dips below
                    // the resting height, twice per sideways swing.
                    const int half = u & (FINEANGLES / 2 - 1);
                    switch (style)
                    {
                    case 1:
                    case 3: v = vb + L - Mul(L, finesine[half]); break;
                    // The doubled angle makes a smooth dip: nothing at a = 0, L / 2 at 1024 and
                    // the full L at 2048. Style 5 is its mirror, and the mask keeps the index
                    // inside the table.
                    case 4: v = vb + (L - Mul(L, finecosine[(2 * a) & 8190])) / 2; break;
                    case 5: v = vb + (L + Mul(L, finecosine[(2 * a) & 8190])) / 2; break;
                    default: v = vb + Mul(L, finesine[half]); break;
                    }
                    // An offset left by an earlier state shifts the bob by its distance from
                    // WEAPONTOP: a syf of 40 units adds 8.
                    psp->sy2 = static_cast<fixed_t>(psp->sxf == base ? v : v + psp->syf - WEAPONTOP);
                }
            }
        }
        if (weapon_bobbing_pct == 0)
        {
            psp->sx2 = FRACUNIT + base;
            if (player->switching == 0 && !offset_state)
            {
                // Keeps the height from before it is forced to rest; the lowering branch adds its
                // difference from WEAPONTOP, which is zero if the weapon was already there.
                last_sy = psp->sy2;
                psp->sy2 = WEAPONTOP + std::abs(psp->dy);
            }
            else if (player->switching == WEAPSWITCH_LOWERING)
            {
                psp->sy2 += WEAPONTOP - last_sy;
            }
        }
        else if ((center == 1 || center == 3) && !offset_state && player->switching == 0 && player->attackdown)
        {
            psp->sx2 = FRACUNIT + base;
            // Mode 3 centres only sideways and leaves the height as it was.
            if (center == 1)
            {
                psp->sy2 = WEAPONTOP;
            }
        }
    }

    // Interpolation of the drawn position.
    const int sprite = s != nullptr ? s->sprite : -1;
    const int frame = s != nullptr ? (s->frame & 0x7fff) : -1;
    // Becomes 0 only when both the frame and the offset changed since the last call, which marks a
    // jump rather than a movement.
    psp_interp = ((sprite == last_sprite && frame == last_frame) || (psp->sxf == last_sxf && psp->syf == last_syf)) ? 1 : 0;
    last_sprite = sprite;
    last_frame = frame;
    last_sxf = psp->sxf;
    last_syf = psp->syf;

    // Squat decay.
    if (psp->dy > 24 * FRACUNIT)
    {
        psp->dy = 24 * FRACUNIT;
    }
    else if (psp->dy)
    {
        // Decays one unit a tic after sy2 has used it, so a squat of 40 units is first cut to 24
        // and then takes 24 more tics to vanish.
        psp->dy -= FRACUNIT;
        if (psp->dy < 0)
        {
            psp->dy = 0;
        }
    }

    // Weapon inertia.
    if (!strictmode && (weapon_inertia_scale || weapon_inertia_fire_scale))
    {
        weapon_inertia = 1;
        if (s == nullptr)
        {
            psp->wix = psp->wiy = 0;
        }
        else
        {
            const int k = player->attackdown ? weapon_inertia_fire_scale : weapon_inertia_scale;
            if (player->mo != nullptr)
            {
                // The wrapped difference read as signed gives the shorter turn: from 350 to 10
                // degrees is +20, not -340.
                const int32_t d = static_cast<int32_t>(player->mo->angle - player->mo->oldangle);
                // Negating as unsigned also handles a half turn, whose magnitude does not fit a
                // signed 32-bit number.
                const uint32_t mag = d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
                const int m = static_cast<int>(mag >> ANGLETOFINESHIFT);
                if (m > 0)
                {
                    const fixed_t push = InertiaPush(m, k);
                    psp->wix += d < 0 ? -push : push;
                }
            }
            // Runs even without a turn, so the lag dies away; a new push is halved in the same
            // tic.
            psp->wix = Settle(psp->wix);
            if (freelook || psp->wiy || player->pitch)
            {
                // The shift rounds downwards, so a tiny negative change counts as -1 while an
                // equally small positive one counts as 0.
                const int m = static_cast<int32_t>(player->pitch - player->oldpitch) >> ANGLETOFINESHIFT;
                if (m != 0)
                {
                    const fixed_t push = InertiaPush(std::abs(m), k);
                    psp->wiy += m < 0 ? -push : push;
                }
                psp->wiy = Settle(psp->wiy);
                if (psp->wiy)
                {
                    FrameSize(s);
                    // Limits how far the push may raise the weapon, and needs FrameSize first.
                    // With 152, a height of 180 and a top offset of 20 the limit is 24 units, so
                    // from a sy2 of 32 wiy stops at -8. Shorter frames are capped at WEAPONTOP.
                    fixed_t limit = ((screenblocks <= 10 ? 152 : 168) - cached_height + cached_top + 32) * FRACUNIT;
                    if (limit > WEAPONTOP)
                    {
                        limit = WEAPONTOP;
                    }
                    if (psp->sy2 + psp->wiy < limit)
                    {
                        psp->wiy = limit - psp->sy2;
                    }
                }
            }
        }
    }
    else
    {
        // The offsets themselves stay as they are here; P_KestroResetWeaponInertia zeroes them for
        // the displayed player.
        weapon_inertia = 0;
    }

    // Copied last, once bob, squat and inertia are final, or the flash would drift off the weapon.
    flash->sx2 = psp->sx2;
    flash->sy2 = psp->sy2;
    flash->oldsx2 = psp->oldsx2;
    flash->oldsy2 = psp->oldsy2;
    flash->sxf = psp->sxf;
    flash->syf = psp->syf;
    flash->dy = psp->dy;
    flash->wix = psp->wix;
    flash->oldwix = psp->oldwix;
    flash->wiy = psp->wiy;
    flash->oldwiy = psp->oldwiy;
}
