// Visibility of status bar elements: every element carries a list of
// conditions on the displayed player and the game state (weapon owned,
// automap shown, health below a level, screen wider than 4:3 ...) and is
// drawn on a tic only when all of them hold.  Out-of-range parameters never
// index a table: they leave the result as it is.
#include "screens/hu_stuff.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "actors/p_deh.h"
#include "state/p_info.h"
#include "actors/p_user.h"
#include "core/d_mode.h"
#include "core/m_array.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "state/d_state.h"
#include "core/d_event.h"
#include "state/g_input.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "screens/st_settings.h"


namespace
{
// Full length in tics of each power, the base for the percentages of conditions 59 and 60: 525
// tics left of 1050 read as 50. An entry of 1 keeps the division defined, and a power held at 1
// then reads as 100 percent. The order has to follow the power numbers.
constexpr int power_duration[NUMPOWERS] = {1050, 1, 2100, 2100, 1, 4200};

// Guards the indexing of weaponowned and weaponinfo, of which this code uses entries 0 to 8.
bool ValidWeapon(int w)
{
    return w >= 0 && w <= 8;
}

bool ValidAmmo(int a)
{
    return a >= 0 && a < NUMAMMO;
}

bool ValidPower(int p)
{
    return p >= 0 && p < NUMPOWERS;
}

bool ItemOwned(int item, player_t *player)
{
    // Keys 1 to 6 may be forced: -1 leaves the answer to the player's real inventory, 1 counts as
    // owned and another value as not owned. The range test has to come first, since item - 1
    // indexes key_override.
    if (item >= 1 && item <= 6 && key_override[item - 1] != -1)
    {
        return key_override[item - 1] == 1;
    }
    return P_EvaluateItemOwned(item, player) != 0;
}

bool SlotOwned(int slot, const player_t *player)
{
    // Several weapons may share a slot, so one owned weapon in it is enough. A slot number that no
    // weapon uses simply gives false, which is why conditions 6 and 7 need no range check.
    for (int w = 0; w <= 8; ++w)
    {
        if (player->weaponowned[w] && weaponinfo[w].slot == slot)
        {
            return true;
        }
    }
    return false;
}

int ReadySlot(const player_t *player)
{
    // With no valid weapon in hand the slot is -1, so condition 8 fails for every real slot and
    // condition 9 holds.
    return ValidWeapon(player->readyweapon) ? weaponinfo[player->readyweapon].slot : -1;
}

int ReadyAmmo(const player_t *player)
{
    // 5 stands for a weapon without ammo, as conditions 3 and 4 test it. It is no index into the
    // ammo arrays, so conditions 31 to 34 pass the result through ValidAmmo before reading them.
    return ValidWeapon(player->readyweapon) ? static_cast<int>(weaponinfo[player->readyweapon].ammo) : 5;
}

// Whether the named widget type's display setting allows the current view.
bool WidgetEnabled(const char *name)
{
    if (!name)
    {
        // A missing name counts as disabled, so condition 20 fails on it and condition 21 holds.
        return false;
    }
    for (int i = 0; i < SBW_MAX; ++i)
    {
        if (!sbw_names[i] || !sbw_names[i][0] || strcasecmp(sbw_names[i], name))
        {
            continue;
        }
        int setting;
        // Only these three types have a display setting here. Another known name ends in the
        // default case and an unknown one runs out of the loop, both as disabled.
        switch (i)
        {
        case SBW_STAT_TOTALS: setting = hud_level_stats; break;
        case SBW_TIME: setting = hud_level_time; break;
        case SBW_COORDINATES: setting = hud_player_coords == 4 ? 0 : hud_player_coords; break;
        default: return false;
        }
        // The setting is a bit mask: bit 1 shows the widget on the automap, bit 2 outside it. A
        // setting of 3 allows both views, while 2 gives 2 & 1 = 0 once the automap is open.
        return (setting & (automapactive ? 1 : 2)) != 0;
    }
    return false;
}

// Whether a patch lump has a post holding a pixel; false for a lump that
// is not a patch.  The picture is looked at as it is drawn: a PNG lump as
// its decoded column picture, never as its raw bytes.  A missing lump is
// fatal.
bool PatchHasPixels(const char *name)
{
    const int lump = W_GetNumForName(name);
    if (!V_LumpIsPatch(lump))
    {
        return false;
    }
    // Cached as the bar's elements hold their pictures, so that looking
    // never makes an element's picture purgeable.
    const byte *data = reinterpret_cast<const byte *>(V_CachePicture(lump, TAG_STATIC));
    if (data == nullptr)
    {
        return false;
    }
    const int64_t size = V_CachedPatchSize(lump);
    const int width = int16_t(data[0] | data[1] << 8);
    // The header takes 8 bytes and each column offset 4 more, so the loop also stops at the first
    // offset that would reach past the end of the data.
    for (int x = 0; x < width && 8 + 4 * int64_t(x) + 4 <= size; ++x)
    {
        const byte *o = data + 8 + 4 * x;
        uint32_t at = uint32_t(o[0]) | uint32_t(o[1]) << 8 | uint32_t(o[2]) << 16 | uint32_t(o[3]) << 24;
        // A column is a chain of posts ended by 0xff, each starting with its row and its length.
        // Both bytes must lie inside the data before they are read; the 64-bit sum keeps a huge
        // offset from wrapping round to a small one.
        while (int64_t(at) + 1 < size && data[at] != 0xff)
        {
            if (data[at + 1])
            {
                return true;
            }
            at += 4; // an empty post
        }
    }
    return false;
}

// The product is formed in 64 bits before the division, and the result is not capped: 150 of 100
// gives 150. The base must not be zero, which the callers check first.
int Percent(long long value, long long base)
{
    return static_cast<int>(value * 100 / base);
}

// One condition; `result` is left alone where the parameters are out of
// range.
void Apply(const sbarcondition_t *cond, player_t *player, int game_type, bool &result)
{
    const int p = cond->param, p2 = cond->param2;
    const int kills = player->killcount - player->maxkilldiscount;
    const int game_mode = gamemode == GAMEMODE_SHAREWARE || gamemode == GAMEMODE_REGISTERED ? 0
                          : gamemode == GAMEMODE_RETAIL                                     ? 1
                                                                                            : 2;
    // A condition can only turn the result from true to false, so the order of the conditions does
    // not change the outcome.
    auto apply = [&](bool holds) { result = result && holds; };
    // A level with nothing to count reads as complete: with 0 secrets in total the share is 100,
    // not a division by zero.
    auto pct_or_full = [](long long value, long long base) { return base ? Percent(value, base) : 100; };
    switch (cond->condition)
    {
    case 0: if (ValidWeapon(p)) apply(player->weaponowned[p] != 0); break;
    case 1: if (ValidWeapon(p)) apply(player->readyweapon == p); break;
    case 2: if (ValidWeapon(p)) apply(player->readyweapon != p); break;
    case 3: if (ValidWeapon(p)) apply(weaponinfo[p].ammo != 5); break;
    case 4: apply(ReadyAmmo(player) != 5); break;
    case 5: apply(ReadyAmmo(player) == p); break;
    case 6: apply(SlotOwned(p, player)); break;
    case 7: apply(!SlotOwned(p, player)); break;
    case 8: apply(ReadySlot(player) == p); break;
    case 9: apply(ReadySlot(player) != p); break;
    case 10: apply(ItemOwned(p, player)); break;
    case 11: apply(!ItemOwned(p, player)); break;
    case 12: apply(p <= 7); break;
    case 13: apply(p > 7); break;
    case 14: apply(game_type == p); break;
    case 15: apply(game_type != p); break;
    case 16: apply(game_mode == p); break;
    case 17: apply(game_mode != p); break;
    case 18: apply(p == 0); break;
    case 19:
    {
        // One bit for each view: 1 for the full automap, 2 for the overlay, 4 for no automap. A
        // parameter of 5 therefore holds everywhere but on the overlay.
        const int state = !automapactive ? 4 : automapoverlay ? 2 : 1;
        apply((p & state) != 0);
        break;
    }
    case 20: apply(WidgetEnabled(cond->param_string)); break;
    case 21: apply(!WidgetEnabled(cond->param_string)); break;
    case 22: if (ValidWeapon(p)) apply(!player->weaponowned[p]); break;
    case 23: apply(player->health >= p); break;
    case 24: apply(player->health < p); break;
    case 25: if (deh_max_health) apply(Percent(player->health, deh_max_health) >= p); break;
    case 26: if (deh_max_health) apply(Percent(player->health, deh_max_health) < p); break;
    case 27: apply(player->armorpoints >= p); break;
    case 28: apply(player->armorpoints < p); break;
    case 29: if (deh_max_armor) apply(Percent(player->armorpoints, deh_max_armor) >= p); break;
    case 30: if (deh_max_armor) apply(Percent(player->armorpoints, deh_max_armor) < p); break;
    case 31: case 32: case 33: case 34:
    {
        const int a = ReadyAmmo(player);
        if (!ValidAmmo(a))
        {
            break;
        }
        // The percentage tests need a maximum above zero in practice, so a maximum of 0 leaves the
        // result alone; the plain counts are compared regardless.
        const int value = player->ammo[a], max = player->maxammo[a];
        if (cond->condition == 31) apply(value >= p);
        else if (cond->condition == 32) apply(value < p);
        else if (max && cond->condition == 33) apply(Percent(value, max) >= p);
        else if (max) apply(Percent(value, max) < p);
        break;
    }
    case 35: case 36: case 37: case 38:
    {
        if (!ValidAmmo(p2))
        {
            break;
        }
        const int value = player->ammo[p2], max = player->maxammo[p2];
        if (cond->condition == 35) apply(value >= p);
        else if (cond->condition == 36) apply(value < p);
        else if (max && cond->condition == 37) apply(Percent(value, max) >= p);
        else if (max) apply(Percent(value, max) < p);
        break;
    }
    // Only 0 and 1 can hold here; another parameter makes the condition fail.
    case 39: apply((p == 1 && st_wide_shift != 0) || (p == 0 && st_wide_shift == 0)); break;
    case 40: apply(gameepisode == p); break;
    case 41: apply(gamemap >= p); break;
    case 42: apply(gamemap < p); break;
    case 43: if (cond->param_string) apply(!PatchHasPixels(cond->param_string)); break;
    case 44: if (cond->param_string) apply(PatchHasPixels(cond->param_string)); break;
    case 45: apply(kills < p); break;
    case 46: apply(kills >= p); break;
    case 47: apply(player->itemcount < p); break;
    case 48: apply(player->itemcount >= p); break;
    case 49: apply(player->secretcount < p); break;
    case 50: apply(player->secretcount >= p); break;
    case 51: apply(pct_or_full(kills, max_kill_requirement) < p); break;
    case 52: apply(pct_or_full(kills, max_kill_requirement) >= p); break;
    case 53: apply(pct_or_full(player->itemcount, totalitems) < p); break;
    case 54: apply(pct_or_full(player->itemcount, totalitems) >= p); break;
    case 55: apply(pct_or_full(player->secretcount, totalsecret) < p); break;
    case 56: apply(pct_or_full(player->secretcount, totalsecret) >= p); break;
    // The first parameter is in seconds and the second picks the power: 30 seconds become 30 * 35
    // = 1050 tics. The product is formed in 64 bits so that a large parameter cannot overflow.
    case 57: if (ValidPower(p2)) apply(player->powers[p2] < (long long)p * 35); break;
    case 58: if (ValidPower(p2)) apply(player->powers[p2] >= (long long)p * 35); break;
    case 59: if (ValidPower(p2)) apply(Percent(player->powers[p2], power_duration[p2]) < p); break;
    case 60: if (ValidPower(p2)) apply(Percent(player->powers[p2], power_duration[p2]) >= p); break;
    // An unknown condition hides the element, unlike a known one whose parameter is out of range.
    default: result = false; break;
    }
}

// Private to this file: the intermission has its own test of this name.
bool CheckConditions(sbarcondition_t *conditions, player_t *player)
{
    // 0 is a single player game, 1 a cooperative net game and 2 a deathmatch. The deathmatch flag
    // counts only in a net game.
    const int game_type = !netgame ? 0 : deathmatch ? 2 : 1;
    if (!conditions)
    {
        return true;
    }
    bool result = true;
    // The loop does not stop at the first failure, so every condition is evaluated, including the
    // lump lookups of 43 and 44. An empty list leaves the result true.
    for (int i = 0; i < array_size(conditions); ++i)
    {
        Apply(&conditions[i], player, game_type, result);
    }
    return result;
}
} // namespace

bool ST_CheckConditions(sbarcondition_t *conditions, player_t *player)
{
    return CheckConditions(conditions, player);
}
