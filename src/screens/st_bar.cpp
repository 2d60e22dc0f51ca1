// The status bar's tic and frame.  The ticker chooses the bar for the
// screen size, animates the health and armour counts, blinks the keys a
// locked door asked for, updates the bar's elements (then cuts the command
// history to its room) and the crosshair, and sets the palette of the
// damage, pick-up, berserk and radiation-suit tints.  The drawer rebuilds the strip behind the bar when asked (a tiled
// flat with its bevel, or a solid colour from the bar picture's edges),
// copies it to the frame with the strip's own pitch, and draws the
// elements, centred messages and the icon of a hidden ammo count.
#include "screens/st_bar.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "actors/p_user.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_main.h"
#include "render/r_settings.h"
#include "screens/hu_stuff.h"
#include "screens/st_keshud.h"
#include "screens/st_keshudbar.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "screens/v_video.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/g_optbind.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "world/p_setup.h"

// Rows of the status bar strip.  The status bar owns it; every writer goes
// through ST_SetHeight (start-up, the bar drawer, the automap, the view
// sizing).
int st_height;
int st_height_screenblocks10;
int st_keshud;
int st_wide_shift;
// Starts set so that the first strip drawn is built from scratch. RefreshBackground clears it once
// the strip is complete.
int st_refresh_background = 1;
statusbar_t *statusbar;
// ST_BarIndex gives 0 or more, so -1 makes the first full ticker run count as a change of bar and
// look up the special elements.
int oldbarindex = -1;
// Pointers into the children of the bar in use, null when it has no such element. They go stale
// when the bar changes, so the ticker has them looked up again.
sbarelem_t *st_ammo_elem, *st_message_elem, *st_chat_elem;
int oldpalette;

namespace
{

bool FullScreenAutomap(void)
{
    return automapactive && !automapoverlay;
}

// Moves a shown count one tic nearer its target: by 2 while the gap is under 20, else by a
// twentieth of the gap plus 1, at most 8. From 100 to 40 the gap is 60, the step 4 and the result
// 96. The clamp to the target keeps a gap of 1 from being overshot.
int AnimateCount(int shown, int target)
{
    if (shown == target)
    {
        return shown;
    }
    // Taken in 64 bits, since the difference of two extreme ints does not fit in an int.
    const int64_t diff = (int64_t)target - shown;
    const int64_t size = diff < 0 ? -diff : diff;
    const int64_t step = size < 20 ? 2 : std::min<int64_t>(size / 20 + 1, 8);
    if (diff > 0)
    {
        return (int)std::min<int64_t>((int64_t)shown + step, target);
    }
    return (int)std::max<int64_t>((int64_t)shown - step, target);
}

// The blinking ends with every override back to -1 in the tic it reaches 0.
void BlinkKeys(void)
{
    // Remembered so that the reset at the end runs in the tic the count drops to 0, and not in
    // every idle tic after it.
    const int before = keyblinktics;
    if (keyblinktics != 0)
    {
        const int last = array_size(sbardef->statusbars) - 1;
        if (!hud_blink_keys || statusbar == &sbardef->statusbars[last])
        {
            keyblinktics = 0;
        }
        else
        {
            // Tested before the count goes down, so the sound falls on the start of a lit phase:
            // at 32 it plays, the count becomes 31, and bit 8 is set for 31 to 24, clear for 23 to
            // 16, then 16 plays again.
            if ((keyblinktics & 15) == 0)
            {
                S_StartSoundPitchOptional(125, 32, SFX_PITCH_NONE);
            }
            keyblinktics--;
            for (int c = 0; c < 3; c++)
            {
                const int kind = keyblinkkeys[c];
                if (kind == 0)
                {
                    continue;
                }
                // The first three overrides are the cards and the last three the skulls, in the
                // same colour order. Both start at 0, which is what the dark half of the blink
                // leaves in place.
                int &card = key_override[c], &skull = key_override[c + 3];
                card = skull = 0;
                if (!(keyblinktics & 8))
                {
                    continue;
                }
                switch (kind)
                {
                case 1: card = 1; break;
                case 2: skull = 1; break;
                case 3: card = skull = 1; break;
                case 4:
                {
                    // Kind 4 accepts either form of the key. The form noted in st_keyorskull
                    // blinks; when neither is noted, the skull is lit for counts 16 to 31 of every
                    // 64 and the card in the other lit phases.
                    const int holds = st_keyorskull[c];
                    if (holds == 1)
                    {
                        card = 1;
                    }
                    else if (holds == 2)
                    {
                        skull = 1;
                    }
                    else if ((keyblinktics & 0x30) == 0x10)
                    {
                        skull = 1;
                    }
                    else
                    {
                        card = 1;
                    }
                    break;
                }
                default: break;
                }
            }
        }
    }
    if (before != 0 && keyblinktics == 0)
    {
        std::fill(std::begin(key_override), std::end(key_override), -1);
    }
}

// Looks through the top-level children of the bar, not into lists or canvases, and a later match
// replaces an earlier one. The statusbar pointer must already be the new bar.
void FindSpecialElements(void)
{
    st_ammo_elem = st_message_elem = st_chat_elem = nullptr;
    for (int i = 0; i < array_size(statusbar->children); i++)
    {
        sbarelem_t *elem = &statusbar->children[i];
        if ((elem->type == SBE_NUMBER || elem->type == SBE_PERCENT) && elem->subtype.number->type == 4)
        {
            st_ammo_elem = elem;
        }
        else if (elem->type == SBE_COMPONENT && elem->subtype.widget->type == SBW_MESSAGE)
        {
            st_message_elem = elem;
        }
        else if (elem->type == SBE_COMPONENT && elem->subtype.widget->type == SBW_CHAT)
        {
            st_chat_elem = elem;
        }
    }
}

// Puts the chat line below the message text, then updates the stacks, which happens whether or not
// the chat moved. It runs after the elements' update because it counts the message lines of this
// tic.
void PlaceKeshudChat(std::vector<st_box_t> &boxes)
{
    static int chat_y = INT_MIN;
    if (st_message_elem && st_chat_elem && keshud.message.x != -1 && keshud.message.y != -1)
    {
        if (chat_y == INT_MIN)
        {
            // The chat's own y is saved before the first move. Adding to the current y instead
            // would push the line further down every tic.
            chat_y = st_chat_elem->y;
        }
        const hudfont_t *font = st_message_elem->subtype.widget->font;
        st_chat_elem->y = chat_y + st_message_elem->y + (font ? ST_MessageTextLines() * font->maxheight : 0);
    }
    UpdateKeshudStacks(boxes);
}

// --- The strip --------------------------------------------------------------

const byte *FillFlat(void)
{
    const char *name = statusbar->fillflat ? statusbar->fillflat
                       : gamemode == GAMEMODE_COMMERCIAL ? "GRNROCK"
                                                          : "FLOOR7_2";
    const int lump = W_CheckNumForName(name, LUMPNS_FLATS);
    // A flat is 64 by 64 pixels of one byte, so a lump under 4096 bytes would be read past its
    // end.
    if (lump < 0 || W_LumpLength(lump) < 64 * 64)
    {
        return nullptr;
    }
    return (const byte *)W_CacheLumpNum(lump, TAG_CACHE);
}

// The palette index of a strip pixel at real resolution; a 32-bit pixel carries it in its top
// byte. One of the two buffers must exist, which RefreshBackground checks first. Only x is
// clamped, so y has to be a row of the strip.
int SampleIndex(int x, int y)
{
    x = std::clamp(x, 0, video.width - 1);
    const size_t at = (size_t)y * (size_t)video.width + (size_t)x;
    return st_backing_screen32 ? (int)(st_backing_screen32[at] >> 24) : st_backing_screen[at];
}

// Draws the bar picture into the strip merely to sample its left and right ends, then paints over
// it with flat colours. The caller must have pointed the drawing at the strip and made sure that
// st_height is above 3.
void DrawSolidBackground(void)
{
    int lump = W_CheckNumForName("W_STBAR", LUMPNS_GLOBAL);
    if (lump < 0)
    {
        lump = W_GetNumForName("STBAR");
    }
    patch_t *patch = V_CachePicture(lump, TAG_STATIC);
    if (patch == nullptr)
    {
        return;
    }
    const int w = std::min<int>(patch->width, video.base_width);
    crop_t crop = no_crop;
    crop.width = w;
    crop.height = std::min(st_height, SCREENHEIGHT);
    shadows_on = 0;
    // Picture x counts from the left edge of the 4:3 area, so minus the wide margin is the left
    // edge of the strip.
    V_DrawPatchShadowed(-video.wide_delta, 0, 0, 0, patch, nullptr, crop, nullptr, nullptr);
    shadows_on = 1;

    const int playpal = W_GetNumForName("PLAYPAL");
    // 256 colours of three bytes each.
    if (W_LumpLength(playpal) < 768)
    {
        return;
    }
    const byte *palette = (const byte *)W_CacheLumpNum(playpal, TAG_CACHE);

    // First row and row count of each band: the top two rows get a colour of their own and the
    // rest share one. At a height of 32 the last band is rows 2 to 31. Filling one band leaves the
    // picture intact in the rows still to be sampled.
    const int bands[3][2] = {{0, 1}, {1, 1}, {2, st_height - 2}};
    for (const auto &band : bands)
    {
        int64_t r = 0, g = 0, b = 0, samples = 0;
        for (int v = band[0]; v < band[0] + band[1]; v++)
        {
            const int y = y1lookup[v];
            for (int x = 0; x < 16; x++)
            {
                // Chosen so that x plus mirror is the column as far from the right end as x is
                // from the left. With w 320 and x 3, mirror is 313 and the sum 316, which is 319 -
                // 3. A negative value means the picture is too narrow for this pair.
                const int mirror = w - 1 - 2 * x;
                if (x >= w || mirror < 0)
                {
                    continue;
                }
                const int first = SampleIndex(x1lookup[x], y);
                const int second = SampleIndex(x1lookup[x] + x1lookup[mirror], y);
                for (int index : {first, second})
                {
                    r += palette[3 * index];
                    g += palette[3 * index + 1];
                    b += palette[3 * index + 2];
                }
                samples += 2;
            }
        }
        if (samples == 0)
        {
            continue;
        }
        // The sums divided by samples give the mean colour, and the further division by 2 halves
        // its brightness: a mean red of 120 asks for 60.
        const int best = I_GetNearestColor(palette, (int)(r / samples / 2), (int)(g / samples / 2),
                                           (int)(b / samples / 2));
        V_FillRect(0, band[0], video.base_width, band[1], (byte)best);
    }
}

// Rebuilds the strip by pointing the drawing globals at it and back at the frame afterwards. No
// return may be added between the two switches, or later drawing would land in the strip.
void RefreshBackground(void)
{
    R_FillBackScreen();
    R_DrawViewBorder();
    ST_InitRes();
    // Leaves the refresh flag set, so the next frame that draws the strip tries again.
    if (st_backing_screen == nullptr && st_backing_screen32 == nullptr)
    {
        return;
    }
    dest_screen = st_backing_screen;
    dest_screen32 = st_backing_screen32;
    // The strip's rows are video.width pixels apart while the frame's are video.pitch apart, so
    // the line size has to change together with the buffers.
    linesize = video.width;

    if (st_solidbackground && st_height > 3)
    {
        DrawSolidBackground();
    }
    else
    {
        V_TileBlock64(SCREENHEIGHT - st_height, video.base_width, st_height, FillFlat());
        if (screenblocks >= 10 || FullScreenAutomap())
        {
            patch_t *bevel = V_CachePictureName("brdr_b", TAG_STATIC);
            crop_t crop = no_crop;
            crop.height = st_height;
            shadows_on = 0;
            for (int x = 0; x < video.base_width; x += 8)
            {
                V_DrawPatchShadowed(x - video.wide_delta, 0, 0, 0, bevel, nullptr, crop, nullptr, nullptr);
            }
            shadows_on = 1;
        }
    }

    dest_screen = I_VideoBuffer;
    dest_screen32 = I_VideoBuffer32;
    linesize = video.pitch;
    st_refresh_background = 0;
}

// Copies from the buffer that matches the present colour mode; when just the other one exists, the
// frame is left as it is.
void CopyStrip(void)
{
    const int y = SCREENHEIGHT - st_height;
    if (st_backing_screen32 && truecolor_rendering)
    {
        V_CopyRectFrom32(0, 0, st_backing_screen32, video.width, st_backing_rows, video.base_width, st_height, 0, y);
    }
    else if (st_backing_screen && !truecolor_rendering)
    {
        V_CopyRectFrom(0, 0, st_backing_screen, video.width, st_backing_rows, video.base_width, st_height, 0, y);
    }
}

// Draws an icon in place of the ammo count when the count's own conditions fail. The caller makes
// sure that st_ammo_elem is set.
void DrawAmmoReplacement(void)
{
    player_t *player = &players[displayplayer];
    if (ST_CheckConditions(st_ammo_elem->conditions, player))
    {
        return;
    }
    const int alignment = st_ammo_elem->alignment;
    // Direction of the widescreen shift: -1 when anchored to the left edge alone, 1 to the right
    // alone, 0 for neither or both. An x of 44 anchored left with a shift of 53 becomes -9.
    const int d = (alignment & SBA_WIDE_LEFT) && !(alignment & SBA_WIDE_RIGHT)   ? -1
                  : (alignment & SBA_WIDE_RIGHT) && !(alignment & SBA_WIDE_LEFT) ? 1
                                                                                   : 0;
    const int s = (alignment & SBA_FULL_WIDE) ? video.wide_delta : st_wide_shift;
    const int x = st_ammo_elem->x + d * s;
    const int y = st_ammo_elem->y + (statusbar->fullscreenrender ? 0 : SCREENHEIGHT - st_height);

    // Berserk fists take this branch even if none of the three pictures exists, and then nothing
    // is drawn: the infinity icon is no fallback for them.
    if (sts_show_berserk && player->readyweapon == WP_FIST && player->powers[pw_strength])
    {
        if (st_keshud && khbersrk)
        {
            V_DrawPatch(x, y, khbersrk);
        }
        else if (stbersrk)
        {
            V_DrawPatch(x, y, stbersrk);
        }
        else if (lu_berserk >= 0)
        {
            patch_t *sprite = V_CachePicture(lu_berserk, TAG_STATIC);
            if (sprite)
            {
                // The low two alignment bits are 0 for left, 1 for centred and 2 for right, which
                // puts the sprite's middle at x + 21, x or x - 21. The sprite is then centred on
                // that point by its size, ignoring its own offsets.
                const int cx = x + 21 - 21 * (alignment & 3), cy = y + 8;
                shadows_on = 0;
                V_DrawPatchShadowed(cx - sprite->width / 2, cy - sprite->height / 2, 0, 0, sprite, nullptr, no_crop,
                                    nullptr, nullptr);
                shadows_on = 1;
            }
        }
    }
    else if (st_keshud && khinfnty)
    {
        V_DrawPatch(x, y, khinfnty);
    }
    else if (stinfnty)
    {
        V_DrawPatch(x, y, stinfnty);
    }
}

} // namespace

int ST_MessageTextLines(void)
{
    if (st_message_elem == nullptr)
    {
        return 0;
    }
    const sbe_widget_t *widget = st_message_elem->subtype.widget;
    int n = 0;
    for (int i = 0; i < array_size(widget->lines); i++)
    {
        // Counts by measured width, so the lines must have been measured since their text last
        // changed.
        n += widget->lines[i].width != 0;
    }
    return n;
}

int ST_BarIndex(void)
{
    const int n = sbardef ? array_size(sbardef->statusbars) : 0;
    if (n == 0 || FullScreenAutomap())
    {
        return 0;
    }
    // Sizes up to 10 use bar 0 and each larger size the next bar, stopping at the last: with three
    // bars, 11 gives 1, 12 gives 2 and 13 still 2.
    return std::clamp(screenblocks - 10, 0, n - 1);
}

// Damage or berserk goes before a pick-up, and a pick-up before the suit. Stepped tints use 1 to 8
// for damage, 9 to 12 for pick-ups and 13 for the suit. Smooth tints use 1 to 64 for damage, 65 to
// 96 for pick-ups, 97 for the suit, 98 to 112 for weak damage under the suit and 113 to 127 for
// weak pick-ups under it. 0 is no tint. Strict mode ignores the player's tint settings.
int ST_PaletteNumber(const player_t *player)
{
    const int damage = player->damagecount, bonus = player->bonuscount;
    const int berserk = player->powers[pw_strength];
    const bool smooth = smooth_palette_tinting != 0;
    const int iron = player->powers[pw_ironfeet];
    // Steady while plenty of time is left, then blinking with bit 8 of the counter: on for 104 to
    // 111, off for 96 to 103. At exactly 128 the suit still counts under comp_powerrunout and does
    // not otherwise.
    const bool suit = iron > (comp_powerrunout && !strictmode ? 127 : 128) || (iron & 8);
    const bool suit_tint = suit && (strictmode || !no_radsuit_tint);
    const bool reduced = !strictmode && palette_changes == 2;
    const bool unused = !strictmode && comp_unusedpals;

    int c = damage;
    if (!beta_emulation && berserk)
    {
        // The berserk tint starts at 12 and loses 1 for every 64 counts, reaching 0 at 768. It
        // replaces the damage count only while it is the stronger of the two.
        const int z = 12 - (berserk >> 6);
        if (z > damage && (strictmode || !no_berserk_tint))
        {
            c = z;
        }
    }
    if (!strictmode &&
        (palette_changes == 0 || (no_menu_tint && menuactive) || (freecam_on && freecam_mode == 1)))
    {
        return 0;
    }
    if (c == 0 && bonus == 0)
    {
        return suit_tint && !beta_emulation ? (smooth ? 97 : 13) : 0;
    }
    if (c == 0)
    {
        // Rounding up gives a bonus of 6 step 1, palette 10. Rounding down gives it step 0, and
        // that is how palette 9 comes into use.
        const int b = unused ? std::min(bonus >> 3, 3) : std::min((bonus + 7) >> 3, 3);
        if (!smooth)
        {
            return reduced ? (b + 1) / 2 + 9 : b + 9;
        }
        const int t = reduced ? std::max(bonus / 2, 1) : bonus;
        if ((reduced ? bonus < 32 : bonus <= 15) && suit_tint)
        {
            return t + 112;
        }
        return std::min(t, 32) + 64;
    }
    // This game version shows the suit's palette for damage and berserk as well.
    if (gameversion == GAMEVERSION_PLOM)
    {
        return smooth ? 97 : 13;
    }
    const int r = unused ? std::min(damage >> 3, 7) : std::min((c + 7) >> 3, 7);
    // The menu, a pause and the reduced setting all show about half the strength. For a count of
    // 20 without the suit, the stepped palette drops from 4 to 3 and the smooth one from 20 to 10.
    if (menuactive || paused || reduced)
    {
        if (!smooth)
        {
            return (r + 1) / 2 + 1;
        }
        const int t = std::max(c / 2, 1);
        return c < 32 && suit_tint ? t + 97 : std::min(t, 64);
    }
    if (smooth)
    {
        return c < 16 && suit_tint ? c + 97 : std::min(c, 64);
    }
    return r + 1;
}

// One tic of the bar. The order matters: the bar is chosen before BlinkKeys compares it with the
// last one and before its elements are looked up, the counts and key overrides are set before the
// elements update, and the layout comes last because it works on the updated lines.
void ST_Ticker(void)
{
    st_keshud = (!automapactive || automapoverlay) && screenblocks == keshud_screenblocks;
    if (sbardef == nullptr || array_size(sbardef->statusbars) == 0)
    {
        return;
    }
    if (netgame)
    {
        HU_ReceiveChat();
    }

    const int index = ST_BarIndex();
    const bool changed = index != oldbarindex;
    if (changed)
    {
        // These may point into the bar being left, so they are cleared before anything in this tic
        // can use them.
        st_ammo_elem = nullptr;
        st_time_elem = nullptr;
        st_cmd_elem = nullptr;
        st_msg_elem = nullptr;
    }
    statusbar = &sbardef->statusbars[index];

    player_t *player = &players[displayplayer];
    if (!hud_animated_counts || strictmode)
    {
        sbar_health = player->health;
        sbar_armor = player->armorpoints;
    }
    else
    {
        sbar_health = AnimateCount(sbar_health, player->health);
        sbar_armor = AnimateCount(sbar_armor, player->armorpoints);
    }

    BlinkKeys();

    if (changed)
    {
        FindSpecialElements();
    }
    for (int i = 0; i < array_size(statusbar->children); i++)
    {
        sbarelem_t *elem = &statusbar->children[i];
        // Stored for the drawer, which goes by this flag and does not test the conditions again.
        elem->visible = ST_CheckConditions(elem->conditions, player);
        if (elem->visible)
        {
            UpdateElem(elem, player);
        }
    }
    oldbarindex = index;

    // The boxes the layout works on, kept from tic to tic so that a tic
    // allocates nothing once they have grown.
    static std::vector<st_box_t> layout_boxes;
    if (st_keshud)
    {
        PlaceKeshudChat(layout_boxes);
    }
    else
    {
        ST_FitGivingWidgets(layout_boxes);
    }
    if (hud_crosshair_on)
    {
        HU_UpdateCrosshair();
    }
    if (!nodrawers)
    {
        const int palette = ST_PaletteNumber(player);
        // The hook is called on a change only. The new number is remembered even when no hook is
        // installed.
        if (palette != oldpalette)
        {
            oldpalette = palette;
            if (frame_hooks.set_palette)
            {
                frame_hooks.set_palette(palette);
            }
        }
    }
}

// Draws what the last ticker run left, and nothing before a bar has been chosen. The strip goes
// first, then the elements over it, then the centred messages and the ammo icon.
void ST_DrawStatusBar(void)
{
    if (sbardef == nullptr || statusbar == nullptr)
    {
        return;
    }
    if (!statusbar->fullscreenrender)
    {
        // Held within the screen and rounded down to an even number of rows, so 33 becomes 32.
        ST_SetHeight(std::clamp(statusbar->height, 0, SCREENHEIGHT) & ~1);
        // At sizes above 10 the bar's elements are drawn straight over the view, without the
        // strip, unless the automap fills the screen.
        if (st_height != 0 && (screenblocks <= 10 || FullScreenAutomap()))
        {
            if (st_refresh_background)
            {
                RefreshBackground();
            }
            CopyStrip();
        }
    }
    else
    {
        ST_SetHeight(0);
    }
    // The alternative HUD's bar is full-screen: its graphics are drawn
    // whatever the bar's kind (they draw nothing under any other bar).
    DrawKeshudGraphics();

    const int y0 = statusbar->fullscreenrender ? 0 : SCREENHEIGHT - statusbar->height;
    for (int i = 0; i < array_size(statusbar->children); i++)
    {
        sbarelem_t *elem = &statusbar->children[i];
        if (elem->visible)
        {
            DrawElem(0, y0, nullptr, nullptr, false, elem, false);
        }
    }

    ST_DrawCenteredMessages();
    if (st_ammo_elem)
    {
        DrawAmmoReplacement();
    }
}

// Palette tints stay off while the menu is open (a setting).
int no_menu_tint;
