// The status bar elements' tic: numbers take their value, colour and pen
// offset; the face picks its expression; animations step; the weapon
// carousel rebuilds its icon row; strings fetch their text; canvases, lists
// and components measure their extent for the drawer.  ResetElem clears
// the per-element state at each level start.  Values from definitions and
// patches are guarded here (digit counts, face health, frameless
// animations, fonts that are none) so the drawer never indexes past a table.
#include "screens/st_bar.h"

#include <algorithm>
#include <cstring>

#include "actors/p_cheats.h"
#include "core/i_timer.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "render/r_geom.h"
#include "render/r_main.h"
#include "screens/hu_stuff.h"
#include "screens/st_keshud.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "screens/v_colors.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/g_input.h"
#include "state/g_optbind.h"
#include "state/p_info.h"
#include "world/p_setup.h"
#include "render/r_settings.h"

patch_t **facepatches;
patch_t **facebackpatches;
// Number of extreme-death faces stored from index 42 of the face table. UpdateFace uses it as the
// upper bound for its death frames, and 0 leaves the plain dead face 41 in use.
int have_xdthfaces;
// Rank of the expression being shown, shared by the tics of UpdateFace: 9 dead or god face, 8 grin
// or heavy hit, 7 and 6 damage, 5 long attack, 4 the lesser god face, 0 idle. It falls back to 0
// when facecount runs out, which lets weaker events show again.
int face_priority;
// The clamped health for which face_lasthealthcalc was computed. The start value -1 lies outside
// 0..100, so the first PainOffset call has to compute.
int face_oldhealth = -1;
int face_lasthealthcalc;
// Tics left until a held attack shows the long-attack face; -1 means the attack button is up.
int face_lastattackdown = -1;
int sbar_health, sbar_armor;
weapon_icon_t *weapon_icons;
int selected_index;
int carousel_state;
// Icon position the carousel last settled on; -1 makes UpdateCarousel start again from the ready
// weapon.
int last_index = -1;
int last_time;
// Signed length of the carousel's slide, 64 per icon and at most 128 either way, which starts at
// last_time in milliseconds.
int distance;
// Tics the carousel stays open; at 0 UpdateCarousel returns early unless a request or a forced
// weapon change reopens it.
int duration;

namespace
{

bool GodMode(const player_t *player)
{
    return (player->cheats & PLAYER_CHEAT_GOD) || player->powers[pw_invulnerability] > 0;
}

// Looks the name up among the global lumps first and then among the sprites, so a definition may
// name either kind. A null or unknown name gives null, which ResetElem stores as the element's
// patch.
patch_t *FindPatch(const char *name)
{
    if (name == nullptr)
    {
        return nullptr;
    }
    int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
    if (lump < 0)
    {
        lump = W_CheckNumForName(name, LUMPNS_SPRITES);
    }
    if (lump < 0)
    {
        return nullptr;
    }
    return V_CachePicture(lump, TAG_STATIC);
}

// --- Numbers ------------------------------------------------------------------

} // namespace

// The tests run from low to high and each bound belongs to the band above it, except green. With
// bounds 25, 50 and 100, a value of 24 is red, 25 gold, 50 and 100 green, and 101 blue.
int ST_ColorByLevels(int value, int red, int yellow, int green)
{
    if (value < red)
    {
        return CR_RED;
    }
    if (value < yellow)
    {
        return CR_GOLD;
    }
    if (value > green)
    {
        return CR_BLUE;
    }
    return CR_GREEN;
}

namespace
{

// With hud_armor_type on, the colour tells the kind of armour and ignores the points; otherwise
// the points go through the same bands as health.
int ArmorColor(const player_t *player)
{
    if (hud_armor_type)
    {
        return player->armortype == 0 ? CR_RED : player->armortype == 1 ? CR_GREEN : CR_BLUE;
    }
    return ST_ColorByLevels(player->armorpoints, armor_red, armor_yellow, armor_green);
}

// Checks both the weapon index and the ammo type from the weapon table, so a result other than
// AMMO_NONE can index the ammo and maxammo arrays. It bounds by NUMWEAPONINFO, while
// WeaponAmmoType, which takes its index from a definition, bounds by NUMWEAPONS.
int ReadyAmmoType(const player_t *player)
{
    if (player->readyweapon < 0 || player->readyweapon >= NUMWEAPONINFO)
    {
        return AMMO_NONE;
    }
    const int type = weaponinfo[player->readyweapon].ammo;
    return type >= 0 && type < NUMAMMO ? type : AMMO_NONE;
}

// Colours by the share of the ready weapon's ammo. A weapon without ammo returns the colour passed
// in, so the number keeps its previous colour instead of flickering on a weapon change.
int AmmoColor(const player_t *player, int current)
{
    const int type = ReadyAmmoType(player);
    if (type == AMMO_NONE || player->maxammo[type] == 0)
    {
        return current;
    }
    if (player->cheats & CF_INFAMMO)
    {
        return CR_GRAY;
    }
    const int64_t a = player->ammo[type];
    int64_t m = player->maxammo[type];
    if (player->backpack)
    {
        // The percentages are taken against the capacity without a backpack. With a backpack and a
        // maximum of 400, m is 200, so 250 rounds show blue and 200 show green.
        m /= 2;
    }
    // Multiplying both sides instead of dividing avoids rounding, and the 64-bit operands keep
    // large amounts from overflowing.
    if (a * 100 < m * ammo_red)
    {
        return CR_RED;
    }
    if (a * 100 < m * ammo_yellow)
    {
        return CR_GOLD;
    }
    if (a > m)
    {
        return CR_BLUE;
    }
    return CR_GREEN;
}

// The types coloured here are 0 health, 1 armour and 4 ready ammo, numbered as in NumberValue; the
// others get CR_NONE. The god cheat greys health and armour, while invulnerability greys health
// alone.
int NumberColor(const sbarelem_t *elem, const player_t *player)
{
    if (!sts_colored_numbers)
    {
        return CR_NONE;
    }
    const int t = elem->subtype.number->type;
    const int invul = player->powers[pw_invulnerability];
    if (player->cheats & PLAYER_CHEAT_GOD)
    {
        return t == 0 || t == 1 ? CR_GRAY : t == 4 ? AmmoColor(player, elem->numbercolor) : CR_NONE;
    }
    // Above this many tics the invulnerability colour is steady; from here down it blinks in step
    // with bit 8 of the counter. The setting decides whether tic 128 itself still counts as
    // steady.
    const int threshold = comp_powerrunout && !strictmode ? 127 : 128;
    if (invul > threshold)
    {
        return t == 0 ? CR_GRAY : t == 1 ? ArmorColor(player) : t == 4 ? AmmoColor(player, elem->numbercolor) : CR_NONE;
    }
    switch (t)
    {
    // Bit 8 flips every eight tics as the power runs down: 40 has it set and shows grey, 39 has it
    // clear and shows the health colour. At 0 the bit is clear, so this also serves a player
    // without the power.
    case 0: return (invul & 8) ? CR_GRAY : ST_ColorByLevels(player->health, health_red, health_yellow, health_green);
    case 1: return ArmorColor(player);
    case 4: return AmmoColor(player, elem->numbercolor);
    default: return CR_NONE;
    }
}

// A total of 0 counts as complete, which also avoids dividing by zero. The fraction is cut off, so
// 7 of 9 gives 77, and the result is clamped before it is narrowed to int.
int Pct(int64_t value, int64_t total)
{
    return total == 0 ? 100 : (int)std::clamp<int64_t>(value * 100 / total, INT32_MIN, INT32_MAX);
}

int WeaponAmmoType(int weapon)
{
    if (weapon < 0 || weapon >= NUMWEAPONS)
    {
        return AMMO_NONE;
    }
    const int type = weaponinfo[weapon].ammo;
    return type >= 0 && type < NUMAMMO ? type : AMMO_NONE;
}

// Reads the value chosen by the definition's type. The param is an ammo type for 3 and 5, a weapon
// for 6 and 7 and a power for 17; one out of range yields 0 instead of indexing past an array.
int NumberValue(const sbe_number_t *number, const player_t *player)
{
    const int p = number->param;
    const bool ammo_param = p >= 0 && p < NUMAMMO;
    switch (number->type)
    {
    case 0: return sbar_health;
    case 1: return sbar_armor;
    case 2:
    {
        int64_t frags = 0;
        const int me = (int)(player - players);
        for (int i = 0; i < MAXPLAYERS; i++)
        {
            // Kills of oneself are subtracted: 5 frags on others and 2 on oneself give 3. The sum
            // is kept in 64 bits until it is clamped.
            frags += i == me ? -(int64_t)player->frags[i] : player->frags[i];
        }
        return (int)std::clamp<int64_t>(frags, INT32_MIN, INT32_MAX);
    }
    case 3: return ammo_param ? player->ammo[p] : 0;
    case 4:
    {
        const int type = ReadyAmmoType(player);
        return type == AMMO_NONE ? 0 : player->ammo[type];
    }
    case 5: return ammo_param ? player->maxammo[p] : 0;
    case 6:
    {
        const int type = WeaponAmmoType(p);
        return type == AMMO_NONE ? 0 : player->ammo[type];
    }
    case 7:
    {
        const int type = WeaponAmmoType(p);
        return type == AMMO_NONE ? 0 : player->maxammo[type];
    }
    case 8: return player->killcount - player->maxkilldiscount;
    case 9: return player->itemcount;
    case 10: return player->secretcount;
    case 11: return Pct((int64_t)player->killcount - player->maxkilldiscount, max_kill_requirement);
    case 12: return Pct(player->itemcount, totalitems);
    case 13: return Pct(player->secretcount, totalsecret);
    case 14: return max_kill_requirement;
    case 15: return totalitems;
    case 16: return totalsecret;
    // Powers count in tics at 35 per second, so 350 shows as 10. pw_strength is excluded and reads
    // 0.
    case 17: return p >= 0 && p < NUMPOWERS && p != pw_strength ? player->powers[p] / 35 : 0;
    default: return 0;
    }
}

// Expects a value of 0 or more; UpdateNumber negates negative ones first. Zero counts as one
// digit.
int Digits(int64_t v)
{
    int n = 1;
    while (v >= 10)
    {
        v /= 10;
        n++;
    }
    return n;
}

// Takes the value, limits it to the field's digits and measures the drawn width for alignment.
// numvalues holds the digits without the minus sign, so the sign has to be told from the value
// itself.
void UpdateNumber(sbarelem_t *elem, player_t *player)
{
    sbe_number_t *number = elem->subtype.number;
    elem->numbercolor = NumberColor(elem, player);
    const numberfont_t *font = number->font;
    const int n = std::clamp(number->maxlength, 1, 10);
    // Becomes ten to the power of n. It is 64-bit because ten digits already exceed the range of
    // int.
    int64_t limit = 1;
    for (int i = 0; i < n; i++)
    {
        limit *= 10;
    }

    int64_t v = NumberValue(number, player);
    int digits, cells;
    if (v < 0 && font && font->minus)
    {
        // The sign takes one place of the field. With three places the limit is 1000, so the value
        // is held to -99 at the low end and 999 at the high end.
        v = std::max<int64_t>(v, 1 - limit / 10);
        if (v == 0)
        {
            // A one-digit field has no room for a sign: it shows 0.
            digits = cells = 1;
        }
        else
        {
            digits = Digits(-v);
            cells = digits + 1;
        }
    }
    else if (v < 0)
    {
        // Without a minus glyph a negative value cannot be shown, so it becomes 0.
        v = 0;
        digits = cells = 1;
    }
    else
    {
        v = std::min<int64_t>(v, limit - 1);
        digits = cells = Digits(v);
    }

    const bool percent = elem->type == SBE_PERCENT && font && font->percent;
    // Under these rules the percent sign is left out of the width, except when the element is
    // centred and the sign is on. With cells 14 wide, 100% measures 56 centred and 42 otherwise.
    const bool keshud_rules = st_keshud && percent && font->type != SBF_PROPORTIONAL;
    const bool sign_shown = percent && !(st_keshud && !keshud.percents);
    int width = 0;
    if (font == nullptr)
    {
        width = 0;
    }
    else if (keshud_rules)
    {
        const int m = font->monowidth;
        width = keshud.percents && (elem->alignment & SBA_HCENTER) ? (cells + 1) * m : cells * m;
    }
    else if (font->type == SBF_MONO_FIRST)
    {
        width = cells * font->monowidth + (sign_shown ? std::max(font->monowidth, (int)font->percent->width) : 0);
    }
    else if (font->type == SBF_MONO_WIDEST)
    {
        width = cells * font->monowidth + (sign_shown ? font->monowidth : 0);
    }
    else if (font->type == SBF_PROPORTIONAL)
    {
        if (v < 0 && font->minus)
        {
            width += font->minus->width;
        }
        int64_t rest = v < 0 ? -v : v;
        int64_t power = 1;
        for (int i = 1; i < digits; i++)
        {
            power *= 10;
        }
        // Walks the digits from the highest place down and adds each glyph's own width. For 105,
        // power runs 100, 10, 1 and picks 1, 0, 5; the loop ends when the division brings power to
        // 0. A missing glyph counts as 4 pixels.
        for (; power > 0; power /= 10)
        {
            const patch_t *glyph = font->numbers[(rest / power) % 10];
            width += glyph ? glyph->width : 4;
            rest %= power;
        }
        if (sign_shown)
        {
            width += font->percent->width;
        }
    }

    number->xoffset = ST_AlignOffset(elem->alignment, width);
    number->value = (int)v;
    number->numvalues = digits;
}

// --- Face -------------------------------------------------------------------------

int PainOffset(const player_t *player)
{
    const int h = std::clamp(player->health, 0, 100);
    if (h != face_oldhealth)
    {
        face_oldhealth = h;
        face_lasthealthcalc = 8 * ((100 - h) * 5 / 101);
    }
    return face_lasthealthcalc;
}

// Works through the events from strongest to weakest. Each sets an index, a priority and a number
// of tics, and the priority keeps weaker events out until the count ends. Rows from PainOffset
// fill indices 0 to 39, followed by 40 god, 41 dead and 42 onward for extreme deaths.
void UpdateFace(sbe_face_t *face, player_t *player)
{
    const bool god = GodMode(player);
    if (player->health <= 0)
    {
        face_priority = 9;
        face->facecount = 1;
        face->faceindex = 41;
        if (have_xdthfaces > 0 && player->mo && player->mo->state && player->mo->info)
        {
            // Distance of the body's state from the first extreme-death state. A negative one
            // means another death and keeps face 41; later states advance one face each and stay
            // on the last available.
            const int64_t k = (int64_t)(player->mo->state - states) - player->mo->info->xdeathstate;
            if (k >= 0)
            {
                face->faceindex = 42 + (int)std::min<int64_t>(k, have_xdthfaces - 1);
            }
        }
    }
    else if (!strictmode && comp_godface && god)
    {
        face_priority = 9;
        face->faceindex = 40;
        face->facecount = 1;
    }
    else if (face_priority != 9)
    {
        bool grin = false;
        if (player->bonuscount)
        {
            for (int i = 0; i < 9; i++)
            {
                if (player->weaponowned[i] > face->oldweaponsowned[i])
                {
                    grin = true;
                }
                // Recorded for each weapon while a bonus is active, so a newly gained weapon
                // starts one grin rather than one in every tic.
                face->oldweaponsowned[i] = player->weaponowned[i];
            }
        }
        if (grin)
        {
            face_priority = 8;
            face->facecount = 70;
            face->faceindex = PainOffset(player) + 6;
        }
        else if (face_priority != 8)
        {
            if (player->damagecount && player->attacker && player->attacker != player->mo && player->mo)
            {
                face_priority = 7;
                // oldhealth is the health at the previous update, so this is the loss since then.
                // A fall from 60 to 35 is 25 and shows index 24 + 5 = 29 for 35 tics. The
                // subtraction is 64-bit so that extreme health values cannot overflow.
                if (int64_t{face->oldhealth} - player->health > 20)
                {
                    face_priority = 8;
                    face->facecount = 35;
                    face->faceindex = PainOffset(player) + 5;
                }
                else
                {
                    const angle_t a = R_PointToAngle2(player->mo->x, player->mo->y, player->attacker->x,
                                                      player->attacker->y);
                    angle_t diff;
                    bool right;
                    // Angles are unsigned and span the full circle, with 0x80000000 as half a
                    // turn. Subtracting the smaller from the larger avoids wrapping. Facing 0 with
                    // the attacker at 0xC0000000, diff exceeds half a turn, so the attacker is on
                    // the right.
                    if (a > player->mo->angle)
                    {
                        diff = a - player->mo->angle;
                        right = diff > 0x80000000u;
                    }
                    else
                    {
                        diff = player->mo->angle - a;
                        right = diff <= 0x80000000u;
                    }
                    const bool flip = !strictmode && flip_levels;
                    face->facecount = 35;
                    if (diff < 0x20000000u)
                    {
                        face->faceindex = PainOffset(player) + 7;
                    }
                    else
                    {
                        // Mirrored levels swap the two turned faces, so the face still looks
                        // toward the attacker as seen on screen.
                        face->faceindex = PainOffset(player) + (right != flip ? 3 : 4);
                    }
                }
            }
            else if (player->damagecount && face_priority != 7)
            {
                face->facecount = 35;
                if (int64_t{face->oldhealth} - player->health > 20)
                {
                    face_priority = 7;
                    face->faceindex = PainOffset(player) + 5;
                }
                else
                {
                    face_priority = 6;
                    face->faceindex = PainOffset(player) + 7;
                }
            }
            else if (!player->damagecount && face_priority != 6 && face_priority != 7)
            {
                if (player->attackdown)
                {
                    if (face_lastattackdown == -1)
                    {
                        // The attack has to be held for about two seconds before the face changes.
                        face_lastattackdown = 70;
                    }
                    else if (--face_lastattackdown == 0)
                    {
                        face_priority = 5;
                        face->faceindex = PainOffset(player) + 7;
                        face->facecount = 1;
                        // Leaving 1 here makes the next tic reach 0 again, so the face is renewed
                        // each tic while the button stays down.
                        face_lastattackdown = 1;
                    }
                }
                else
                {
                    face_lastattackdown = -1;
                }
                if (face_priority <= 4 && god && (strictmode || !comp_godface))
                {
                    face_priority = 4;
                    face->faceindex = 40;
                    face->facecount = 1;
                }
            }
        }
    }
    // Runs after the events, so one that has just set a count keeps its face. Otherwise one of the
    // three idle faces of the health row is drawn for 17 tics, about half a second. It also
    // guarantees a positive count for the decrement.
    if (face->facecount == 0)
    {
        face->faceindex = PainOffset(player) + P_Random(48) % 3;
        face->facecount = 17;
        face_priority = 0;
    }
    face->facecount--;
    face->oldhealth = player->health;
}

// --- Carousel -------------------------------------------------------------------------

void UpdateCarousel(player_t *player)
{
    if (!weapon_carousel)
    {
        return;
    }
    const bool camera = chasecam_on || (freecam_on && gamestate == GAMESTATE_LEVEL);
    const bool forced = force_carousel == 2 || (force_carousel == 1 && camera);
    if (carousel_state == 1)
    {
        carousel_state = 0;
        duration = 17;
    }
    else if (forced && player->pendingweapon != WP_NOCHANGE)
    {
        duration = 17;
    }
    else if (duration == 0)
    {
        return;
    }

    // A full automap, a menu, a pause, death or watching another player closes the carousel and
    // drops its slide, so it does not resume from an old position.
    if ((automapactive && !automapoverlay) || menuactive || paused || player->playerstate == PLAYER_DEAD ||
        player->health <= 0 || displayplayer != consoleplayer)
    {
        last_index = -1;
        last_time = 0;
        distance = 0;
        duration = 0;
        return;
    }

    // The countdown holds during a weapon change, so the row stays open until the change is done.
    if (!player->switching && player->pendingweapon == WP_NOCHANGE && duration > 0)
    {
        duration--;
    }

    static const int order[9] = {WP_FIST,    WP_CHAINSAW, WP_PISTOL, WP_SHOTGUN, WP_SUPERSHOTGUN,
                                 WP_CHAINGUN, WP_MISSILE,  WP_PLASMA, WP_BFG};
    array_clear(weapon_icons);
    for (int weapon : order)
    {
        if (last_index == -1 && weapon == player->readyweapon)
        {
            // Where the ready weapon's icon goes in the row, taken before the push. It gives the
            // first slide after opening a starting point.
            last_index = array_size(weapon_icons);
        }
        if (frame_hooks.weapon_selectable && frame_hooks.weapon_selectable(weapon))
        {
            // Icon states: 1 selected, 0 can be chosen, 2 shown but not available now. A
            // selectable weapon stays at 2 when adjust_selection would turn it into another one.
            int state = 2;
            if (weapon == player->nextweapon)
            {
                state = 1;
                selected_index = array_size(weapon_icons);
            }
            else if (frame_hooks.adjust_selection && frame_hooks.adjust_selection(weapon) == weapon)
            {
                state = 0;
            }
            array_push(weapon_icons, (weapon_icon_t{weapon, state}));
        }
        else if (player->weaponowned[weapon])
        {
            array_push(weapon_icons, (weapon_icon_t{weapon, 2}));
        }
    }

    // In forced mode the highlight follows the pending weapon, or the ready one when none is
    // pending, and replaces the choice made from nextweapon above.
    if (forced)
    {
        const int want = player->pendingweapon == WP_NOCHANGE ? player->readyweapon : player->pendingweapon;
        for (int i = 0; i < array_size(weapon_icons); i++)
        {
            if (weapon_icons[i].weapon == want)
            {
                weapon_icons[i].state = 1;
                selected_index = i;
            }
            else if (weapon_icons[i].state == 1)
            {
                weapon_icons[i].state = 0;
            }
        }
    }

    if (selected_index != last_index)
    {
        const int from = last_index;
        last_index = selected_index;
        // The slide is held to two icons so that a long jump does not sweep the whole row: from
        // position 1 to 6 gives 2 * 64 = 128. The sign gives the direction.
        distance = std::clamp(selected_index - from, -2, 2) * 64;
        last_time = (int)I_GetTimeMS();
    }
}

// --- Strings ----------------------------------------------------------------------------

void UpdateString(sbarelem_t *elem)
{
    sbe_string_t *string = elem->subtype.string;
    switch (string->type)
    {
    case SBS_LEVEL_TITLE:
        if (frame_hooks.level_title)
        {
            string->line.string = frame_hooks.level_title();
        }
        break;
    case SBS_LABEL:
        if (gamemapinfo && gamemapinfo->label)
        {
            string->line.string = gamemapinfo->label;
        }
        break;
    case SBS_AUTHOR:
        if (gamemapinfo && gamemapinfo->author)
        {
            string->line.string = gamemapinfo->author;
        }
        break;
    default: break;
    }
    if (string->line.string == nullptr)
    {
        string->line.string = "";
    }
    const int width = string->font ? ST_TextWidth(string->font, string->line.string) : 0;
    string->line.width = width;
    string->line.xoffset = ST_AlignOffset(elem->alignment, width);
}

void UpdateComponent(sbarelem_t *elem, player_t *player)
{
    // The widget's update comes first and the measuring last, because ST_MeasureComponent reads
    // the lines and their widths.
    ST_UpdateWidget(elem, player);
    UpdateLines(elem->alignment, elem->subtype.widget);
    ST_MeasureComponent(elem);
}

// A visible child's right and bottom edges from its own position
// (components by their lines); -1 for a hidden one.
void MeasureChild(sbarelem_t *child, int &right, int &bottom)
{
    if (!child->visible)
    {
        right = bottom = -1;
        return;
    }
    if (child->type == SBE_COMPONENT)
    {
        right = child->x + child->width;
        bottom = child->y + child->height;
        return;
    }
    // DrawElem receives the child's own position as the starting edges, so a child that extends
    // neither edge measures as empty in MeasureList.
    right = child->x;
    bottom = child->y;
    DrawElem(0, 0, &right, &bottom, true, child, true);
}

// The extent runs from the canvas origin to the furthest child edge: a child at x 10 and 20 wide
// makes the width 30. The -1 edges of hidden children lose against the starting 0.
void MeasureCanvas(sbarelem_t *elem)
{
    int width = 0, height = 0;
    for (int i = 0; i < array_size(elem->children); i++)
    {
        int right, bottom;
        MeasureChild(&elem->children[i], right, bottom);
        width = std::max(width, right);
        height = std::max(height, bottom);
    }
    elem->width = width;
    elem->height = height;
}

void MeasureList(sbarelem_t *elem)
{
    const sbe_list_t *list = elem->subtype.list;
    int total_w = 0, total_h = 0;
    for (int i = 0; i < array_size(elem->children); i++)
    {
        sbarelem_t *child = &elem->children[i];
        int right, bottom;
        MeasureChild(child, right, bottom);
        int w = 0, h = 0;
        if (child->visible)
        {
            if (child->type == SBE_COMPONENT)
            {
                w = child->width;
                h = child->height;
            }
            else
            {
                w = right - child->x;
                h = bottom - child->y;
            }
        }
        // Each child's size is stored on the child as well, with 0 for a hidden one, so hidden
        // entries take neither room nor spacing.
        child->width = w;
        child->height = h;
        if (list->horizontal)
        {
            if (w != 0)
            {
                total_w += w + list->spacing;
            }
            else if (h != 0)
            {
                total_h += h + list->spacing;
            }
        }
        else if (h != 0)
        {
            total_h += h + list->spacing;
        }
    }
    // Spacing was added after each counted child, so the last one is taken off. Widths 10 and 20
    // with spacing 2 give 12 + 22 - 2 = 32.
    if (list->horizontal && total_w != 0)
    {
        total_w -= list->spacing;
    }
    else if (total_h != 0)
    {
        total_h -= list->spacing;
    }
    elem->width = total_w;
    elem->height = total_h;
}

void UpdateChildren(sbarelem_t *elem, player_t *player)
{
    for (int i = 0; i < array_size(elem->children); i++)
    {
        sbarelem_t *child = &elem->children[i];
        // Conditions are evaluated before the update. A child that fails them is not updated, so
        // its animation and subtree stand still until it shows again.
        child->visible = ST_CheckConditions(child->conditions, player);
        if (child->visible)
        {
            UpdateElem(child, player);
        }
    }
}

} // namespace

// Width is the widest line, and height counts just the lines with text. Three lines with one
// empty, a font height of 8 and a shadow give 17.
void ST_MeasureComponent(sbarelem_t *elem)
{
    const sbe_widget_t *widget = elem->subtype.widget;
    int width = 0, lines = 0;
    bool shadow = false;
    for (int i = 0; i < array_size(widget->lines); i++)
    {
        const widgetline_t &line = widget->lines[i];
        width = std::max(width, line.width);
        if (line.string && line.string[0])
        {
            lines++;
            shadow = shadow || ST_LineShadowed(widget->font, line.string);
        }
    }
    // The drop shadow of the text reaches a pixel further right and below.
    elem->width = width + shadow;
    elem->height = widget->font ? lines * widget->font->maxheight + shadow : 0;
}


// Resolves patch names and returns the per-element state to its start, then does the same for the
// children. It visits them without checking visibility, so elements that appear later in the level
// are prepared too.
void ResetElem(sbarelem_t *elem, player_t *player)
{
    switch (elem->type)
    {
    case SBE_GRAPHIC: elem->subtype.graphic->patch = FindPatch(elem->subtype.graphic->patch_name); break;
    case SBE_ANIMATION:
    {
        sbe_animation_t *anim = elem->subtype.animation;
        for (int i = 0; i < array_size(anim->frames); i++)
        {
            anim->frames[i].patch = FindPatch(anim->frames[i].lump_name);
        }
        anim->frame_index = 0;
        anim->duration_left = 0;
        break;
    }
    case SBE_FACE:
    {
        sbe_face_t *face = elem->subtype.face;
        face->faceindex = 0;
        face->facecount = 0;
        face->oldhealth = -1;
        for (int i = 0; i < 9; i++)
        {
            // Starting from the weapons already owned keeps them from causing a grin at the first
            // bonus.
            face->oldweaponsowned[i] = player->weaponowned[i];
        }
        break;
    }
    case SBE_STRING:
        if (elem->subtype.string->line.string == nullptr)
        {
            elem->subtype.string->line.string = "";
        }
        break;
    case SBE_MINIMAP:
    {
        minimap_window = minimap_window_t{};
        // The active flag is saved around AM_Start, so preparing the minimap leaves the automap
        // open or closed as it was.
        const int active = automapactive;
        AM_Start();
        automapactive = active;
        break;
    }
    default: break;
    }
    for (int i = 0; i < array_size(elem->children); i++)
    {
        ResetElem(&elem->children[i], player);
    }
}

// Updates one element and its subtree. Containers update their children before measuring, since
// their size depends on them, and return early so the children are not updated a second time
// below.
void UpdateElem(sbarelem_t *elem, player_t *player)
{
    switch (elem->type)
    {
    case SBE_CANVAS:
    case SBE_LIST:
        UpdateChildren(elem, player);
        ST_MeasureElem(elem);
        return;
    case SBE_ANIMATION:
    {
        sbe_animation_t *anim = elem->subtype.animation;
        const int frames = array_size(anim->frames);
        if (frames == 0)
        {
            break;
        }
        if (anim->duration_left == 0)
        {
            // Wraps to the first frame after the last and also recovers from a negative index. A
            // duration of 4 is set and decremented in the same tic, so the frame lasts exactly
            // four tics.
            anim->frame_index = anim->frame_index + 1 >= frames || anim->frame_index < 0 ? 0 : anim->frame_index + 1;
            anim->duration_left = anim->frames[anim->frame_index].duration;
        }
        anim->duration_left--;
        break;
    }
    case SBE_FACE: UpdateFace(elem->subtype.face, player); break;
    case SBE_NUMBER:
    case SBE_PERCENT: UpdateNumber(elem, player); break;
    case SBE_COMPONENT: UpdateComponent(elem, player); break;
    case SBE_STRING: UpdateString(elem); break;
    // Overrides the visibility that UpdateChildren derived from the conditions; the minimap also
    // gives way to the automap.
    case SBE_MINIMAP: elem->visible = minimap && !strictmode && !automapactive; break;
    case SBE_CAROUSEL: UpdateCarousel(player); break;
    default: break;
    }
    UpdateChildren(elem, player);
}

// Measures visible containers from the inside out, as a parent's extent uses the sizes of its
// children. It changes no contents, so it can be run again without advancing animations or
// counters.
void ST_MeasureElem(sbarelem_t *elem)
{
    if (elem->type != SBE_LIST && elem->type != SBE_CANVAS)
    {
        return;
    }
    for (int i = 0; i < array_size(elem->children); i++)
    {
        if (elem->children[i].visible)
        {
            ST_MeasureElem(&elem->children[i]);
        }
    }
    if (elem->type == SBE_LIST)
    {
        MeasureList(elem);
    }
    else
    {
        MeasureCanvas(elem);
    }
}
