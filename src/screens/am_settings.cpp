// The automap's settings and colours: the variables with their rows in the
// configuration registry, the colour table with its four presets, and the
// current colours the drawing reads, remapped from the base game's palette
// to the newest one so that configured colours keep their look when an
// add-on brings its own palette.

#include <cstring>
#include <strings.h>

#include "core/i_system.h"
#include "core/m_config.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "menus/m_menu.h"
#include "screens/am_map.h"
#include "screens/hu_stuff.h"
#include "screens/st_settings.h"
#include "state/v_palette.h"

// Holds the automap's settings and turns configured colours into the ones used for drawing. The
// configuration rows fill the mapcolor variables with indexes into the base palette;
// AM_ApplyColors translates these into the cur_mapcolor variables and then picks the key and door
// colours. AM_ColorPreset overwrites the configured colours from one column of the table and runs
// the same translation. A change to a configured colour therefore has no effect on its current
// twin until AM_ApplyColors has run.
int followplayer = 1;
// The configured value, while followplayer is the live one. AM_TakeConfiguredSettings copies it
// over, and AM_SetFollowMode writes both.
int default_followplayer = 1;
int automapoverlay;
int automap_overlay_darkening = 20;
int automaprotate;
int map_point_coord = 1;
int map_secret_after;
int map_keyed_door = 1;
int map_smooth_lines = 1;
int map_line_thickness;
int map_hitboxes;
// Selects the column of the preset table, 0 to 3. The number alone changes no colour;
// AM_ColorPreset has to copy the column.
int mapcolor_preset = 2;
int automapsquareaspect = 1;
int minimap_double_press = 1;
int fancy_teleport = 1;

// Configured colours, as palette indexes from 0 to 255 that refer to the base game's palette.
int mapcolor_back, mapcolor_grid, mapcolor_wall, mapcolor_fchg, mapcolor_cchg, mapcolor_clsd, mapcolor_rkey,
    mapcolor_bkey, mapcolor_ykey, mapcolor_rdor, mapcolor_bdor, mapcolor_ydor, mapcolor_tele, mapcolor_secr,
    mapcolor_revsecr, mapcolor_trig, mapcolor_exit, mapcolor_unsn, mapcolor_flat, mapcolor_sprt, mapcolor_hair,
    mapcolor_sngl, mapcolor_plyr[4], mapcolor_frnd, mapcolor_enemy, mapcolor_item, mapcolor_hitbox;
// The same colours as indexes into the palette now in use. They are results, rewritten by
// AM_ApplyColors, so a value stored here by hand is lost on its next run.
int cur_mapcolor_back, cur_mapcolor_grid, cur_mapcolor_wall, cur_mapcolor_fchg, cur_mapcolor_cchg,
    cur_mapcolor_clsd, cur_mapcolor_rkey, cur_mapcolor_bkey, cur_mapcolor_ykey, cur_mapcolor_rdor,
    cur_mapcolor_bdor, cur_mapcolor_ydor, cur_mapcolor_tele, cur_mapcolor_secr, cur_mapcolor_revsecr,
    cur_mapcolor_trig, cur_mapcolor_exit, cur_mapcolor_unsn, cur_mapcolor_flat, cur_mapcolor_sprt,
    cur_mapcolor_hair, cur_mapcolor_sngl, cur_mapcolor_plyr[4], cur_mapcolor_frnd, cur_mapcolor_enemy,
    cur_mapcolor_item, cur_mapcolor_hitbox;
// Colours with the fallback for index 0 already applied, so that readers need not test for it
// themselves.
int key_color_R, key_color_B, key_color_Y;
int door_color_R, door_color_B, door_color_Y, door_color_misc;

// Ties each configured colour to its current twin and to its values in presets 0 to 3. The title
// row has no current twin and must stay last, because AM_ApplyColors leaves out the last row to
// avoid writing through its null pointer. The row count must equal NUM_MAPCOLORS: a missing row
// would be filled with null pointers, which AM_ColorPreset would write through.
const mapcolor_t mapcolors[NUM_MAPCOLORS] = {
    {&mapcolor_back, &cur_mapcolor_back, {0, 0, 247, 139}},
    {&mapcolor_grid, &cur_mapcolor_grid, {104, 104, 104, 70}},
    {&mapcolor_wall, &cur_mapcolor_wall, {176, 180, 23, 239}},
    {&mapcolor_fchg, &cur_mapcolor_fchg, {64, 70, 55, 135}},
    {&mapcolor_cchg, &cur_mapcolor_cchg, {231, 163, 215, 76}},
    {&mapcolor_clsd, &cur_mapcolor_clsd, {0, 0, 208, 0}},
    {&mapcolor_rkey, &cur_mapcolor_rkey, {176, 176, 175, 176}},
    {&mapcolor_bkey, &cur_mapcolor_bkey, {200, 200, 204, 200}},
    {&mapcolor_ykey, &cur_mapcolor_ykey, {231, 231, 231, 231}},
    {&mapcolor_rdor, &cur_mapcolor_rdor, {176, 174, 175, 176}},
    {&mapcolor_bdor, &cur_mapcolor_bdor, {200, 200, 204, 200}},
    {&mapcolor_ydor, &cur_mapcolor_ydor, {231, 229, 231, 231}},
    {&mapcolor_tele, &cur_mapcolor_tele, {0, 120, 119, 200}},
    {&mapcolor_secr, &cur_mapcolor_secr, {0, 251, 252, 251}},
    {&mapcolor_revsecr, &cur_mapcolor_revsecr, {0, 112, 112, 251}},
    {&mapcolor_exit, &cur_mapcolor_exit, {0, 209, 208, 176}},
    {&mapcolor_unsn, &cur_mapcolor_unsn, {99, 99, 104, 100}},
    {&mapcolor_flat, &cur_mapcolor_flat, {96, 96, 88, 95}},
    {&mapcolor_sprt, &cur_mapcolor_sprt, {112, 112, 112, 4}},
    {&mapcolor_hair, &cur_mapcolor_hair, {96, 96, 208, 97}},
    {&mapcolor_sngl, &cur_mapcolor_sngl, {209, 209, 208, 209}},
    {&mapcolor_plyr[0], &cur_mapcolor_plyr[0], {112, 112, 112, 112}},
    {&mapcolor_plyr[1], &cur_mapcolor_plyr[1], {96, 96, 88, 88}},
    {&mapcolor_plyr[2], &cur_mapcolor_plyr[2], {64, 64, 64, 64}},
    {&mapcolor_plyr[3], &cur_mapcolor_plyr[3], {176, 176, 176, 176}},
    {&mapcolor_frnd, &cur_mapcolor_frnd, {252, 252, 252, 4}},
    {&mapcolor_enemy, &cur_mapcolor_enemy, {112, 176, 177, 4}},
    {&mapcolor_item, &cur_mapcolor_item, {112, 231, 231, 4}},
    {&mapcolor_trig, &cur_mapcolor_trig, {0, 0, 0, 0}},
    {&mapcolor_hitbox, &cur_mapcolor_hitbox, {96, 96, 96, 96}},
    {&hudcolor_titl, nullptr, {14, 5, 5, 2}},
};

// Gives the colour rows their common shape: limits of 0 and 255, the range of a palette index, and
// no options screen.
static constexpr config_row_t Colour(const char *name, int *variable, int default_value, const char *help)
{
    return CFG_Num(name, variable, nullptr, default_value, 0, 255, SETUP_SCREEN_NONE, 1, help);
}

// A row names its variable, its default and, for numbers, the permitted range. followplayer is the
// one row that also names a live variable beside the configured one. The player colours are called
// ply1 to ply4 in the configuration but sit at indexes 0 to 3 of mapcolor_plyr.
static const config_row_t automap_rows[] = {
    CFG_Bool("followplayer", &default_followplayer, &followplayer, true, SETUP_SCREEN_AUTO, 0,
             "Automap follows the player"),
    CFG_Num("automapoverlay", &automapoverlay, nullptr, 0, 0, 2, SETUP_SCREEN_AUTO,
            "Automap overlay mode (0 = Off; 1 = On; 2 = Dark)"),
    CFG_Num("automap_overlay_darkening", &automap_overlay_darkening, nullptr, 20, 0, 31, SETUP_SCREEN_NONE,
            "Darkening level of dark automap overlay"),
    CFG_Bool("automaprotate", &automaprotate, nullptr, false, SETUP_SCREEN_AUTO, 0, "Automap rotation"),
    CFG_Bool("map_point_coord", &map_point_coord, nullptr, true, SETUP_SCREEN_NONE, 0,
             "Show automap pointer coordinates in non-follow mode"),
    CFG_Bool("map_secret_after", &map_secret_after, nullptr, false, SETUP_SCREEN_AUTO, 0,
             "Don't highlight secret sectors on the automap before they're revealed"),
    CFG_Num("map_keyed_door", &map_keyed_door, nullptr, 1, 0, 2, SETUP_SCREEN_AUTO,
            "Color key-locked doors on the automap (1 = Static; 2 = Flashing)"),
    CFG_Bool("map_smooth_lines", &map_smooth_lines, nullptr, true, SETUP_SCREEN_NONE, 0, "Smooth automap lines"),
    CFG_Num("map_line_thickness", &map_line_thickness, nullptr, 0, 0, 6, SETUP_SCREEN_AUTO,
            "Automap line thickness (0 = Auto, 1-6 = Thickness)"),
    CFG_Bool("map_hitboxes", &map_hitboxes, nullptr, false, SETUP_SCREEN_AUTO, 0, "Show thing hitboxes on automap"),
    CFG_Num("mapcolor_preset", &mapcolor_preset, nullptr, 2, 0, 3, SETUP_SCREEN_AUTO,
            "Automap color preset (0 = Vanilla Vark; 1 = Fendal Vark; 2 = Sarn; 3 = Orbisk)"),
    CFG_Bool("automapsquareaspect", &automapsquareaspect, nullptr, true, SETUP_SCREEN_NONE, 0,
             "Use square aspect ratio in automap"),
    Colour("mapcolor_back", &mapcolor_back, 247, "Color used for the automap background"),
    Colour("mapcolor_grid", &mapcolor_grid, 104, "Color used for grid lines"),
    Colour("mapcolor_wall", &mapcolor_wall, 23, "Color used for one-sided walls"),
    Colour("mapcolor_fchg", &mapcolor_fchg, 55, "Color used for lines with floor height changes"),
    Colour("mapcolor_cchg", &mapcolor_cchg, 215, "Color used for lines with ceiling height changes"),
    Colour("mapcolor_clsd", &mapcolor_clsd, 208, "Color used for lines denoting closed doors, objects"),
    Colour("mapcolor_rkey", &mapcolor_rkey, 175, "Color used for red-key sprites"),
    Colour("mapcolor_bkey", &mapcolor_bkey, 204, "Color used for blue-key sprites"),
    Colour("mapcolor_ykey", &mapcolor_ykey, 231, "Color used for yellow-key sprites"),
    Colour("mapcolor_rdor", &mapcolor_rdor, 175, "Color used for closed red doors"),
    Colour("mapcolor_bdor", &mapcolor_bdor, 204, "Color used for closed blue doors"),
    Colour("mapcolor_ydor", &mapcolor_ydor, 231, "Color used for closed yellow doors"),
    Colour("mapcolor_tele", &mapcolor_tele, 119, "Color used for teleporter lines"),
    Colour("mapcolor_secr", &mapcolor_secr, 252, "Color used for lines around secret sectors"),
    Colour("mapcolor_revsecr", &mapcolor_revsecr, 112, "Color used for lines around revealed secret sectors"),
    Colour("mapcolor_trig", &mapcolor_trig, 0, "Color used for trigger lines (lines with actions)"),
    Colour("mapcolor_exit", &mapcolor_exit, 0, "Color used for exit lines"),
    Colour("mapcolor_unsn", &mapcolor_unsn, 104, "Color used for lines not seen without computer map"),
    Colour("mapcolor_flat", &mapcolor_flat, 88, "Color used for lines with no height changes"),
    Colour("mapcolor_sprt", &mapcolor_sprt, 112, "Color used for things"),
    Colour("mapcolor_hair", &mapcolor_hair, 208, "Color used for the automap pointer/crosshair"),
    Colour("mapcolor_sngl", &mapcolor_sngl, 208, "Color used for the player's arrow (single-player only)"),
    Colour("mapcolor_ply1", &mapcolor_plyr[0], 112, "Color used for the green player's arrow"),
    Colour("mapcolor_ply2", &mapcolor_plyr[1], 88, "Color used for the gray player's arrow"),
    Colour("mapcolor_ply3", &mapcolor_plyr[2], 64, "Color used for the brown player's arrow"),
    Colour("mapcolor_ply4", &mapcolor_plyr[3], 176, "Color used for the red player's arrow"),
    Colour("mapcolor_frnd", &mapcolor_frnd, 252, "Color used for friends"),
    Colour("mapcolor_enemy", &mapcolor_enemy, 177, "Color used for enemies"),
    Colour("mapcolor_item", &mapcolor_item, 231, "Color used for countable items"),
    Colour("mapcolor_hitbox", &mapcolor_hitbox, 96, "Color used for thing hitboxes"),
};

void AM_BindAutomapVariables(void)
{
    M_RegisterRows(automap_rows);
}

// Has to run after the configuration has been read; before that it would copy the built-in default
// of 1.
void AM_TakeConfiguredSettings(void)
{
    followplayer = default_followplayer;
}

// Writing both variables makes a switch made on the map also the configured choice. The value is
// reduced to 0 or 1, so callers may pass any nonzero number for on.
void AM_SetFollowMode(int on)
{
    followplayer = default_followplayer = on ? 1 : 0;
}

// The first palette of a PLAYPAL lump; a short lump reads as black past
// its end.
static void ReadPalette(int lump, byte out[PALETTE_BYTES])
{
    // Clearing first supplies the black entries: a lump of 300 bytes sets colours 0 to 99 and
    // leaves the rest at zero.
    std::memset(out, 0, PALETTE_BYTES);
    const int length = W_LumpLength(lump);
    const byte *data = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
    if (data != nullptr && length > 0)
    {
        // The bytes are copied out at once, since the zone may purge a TAG_CACHE block on a later
        // allocation. The smaller of the two lengths is used, so a longer lump with several
        // palettes does not overrun the buffer.
        std::memcpy(out, data, length < PALETTE_BYTES ? size_t(length) : size_t(PALETTE_BYTES));
    }
    if (data != nullptr)
    {
        Z_ChangeTag(const_cast<byte *>(data), TAG_CACHE);
    }
}

// The first lump named "PLAYPAL" in directory order, or -1.
static int BasePaletteLump(void)
{
    for (int i = 0; i < numlumps; i++)
    {
        // Comparing 8 characters takes in the terminator after the 7 letters, so a longer name
        // such as PLAYPALX does not match.
        if (strncasecmp(lumpinfo[i].name, "PLAYPAL", 8) == 0)
        {
            return i;
        }
    }
    return -1;
}

// The options row of the preset is disabled when an add-on's options lump
// set automap colours (they are then in that add-on's palette).
static bool PresetRowDisabled(void)
{
    // The table ends at an entry without a name. The first entry with the right name decides, and
    // a setting with no menu row counts as enabled.
    for (const default_t *entry = defaults; entry != nullptr && entry->name != nullptr; entry++)
    {
        if (strcasecmp(entry->name, "mapcolor_preset") == 0)
        {
            // The menu item is read through setup_item_head_t, so that type must match the
            // beginning of the real item's layout.
            const auto *row = reinterpret_cast<const setup_item_head_t *>(entry->menu_item);
            return row != nullptr && (row->flags & SETUP_DISABLED) != 0;
        }
    }
    return false;
}

// Looks up the colour of each configured index in the base palette and finds its nearest match in
// the current one. Both palettes are copied into local buffers first, so reading the second cannot
// disturb the first.
void AM_ApplyColors(void)
{
    byte current[PALETTE_BYTES], base[PALETTE_BYTES];
    ReadPalette(W_GetNumForName("PLAYPAL"), current);
    const int base_lump = BasePaletteLump();
    if (base_lump >= 0)
    {
        ReadPalette(base_lump, base);
    }
    else
    {
        // Without a base palette the two copies are made equal, which selects the plain path
        // below.
        std::memcpy(base, current, PALETTE_BYTES);
    }

    // Equal palettes need no search, and skipping it keeps an index as configured even where the
    // palette holds the same colour twice. With the preset row disabled the indexes already belong
    // to the add-on's palette, and translating them would change them wrongly.
    const bool plain = std::memcmp(base, current, PALETTE_BYTES) == 0 || PresetRowDisabled();
    for (int i = 0; i < NUM_MAPCOLORS - 1; i++)
    {
        // The mask keeps the index within 0 to 255, so the three byte offsets stay inside the
        // palette. Index 176, for example, reads bytes 528 to 530.
        const int c = *mapcolors[i].configured & 255;
        *mapcolors[i].current = plain ? c : I_GetNearestColor(current, base[c * 3], base[c * 3 + 1], base[c * 3 + 2]);
    }

    // Index 0 stands for no colour of its own, and the test is made on the translated value, so
    // this must follow the loop. Keys fall back to the colour of things, doors to that of ceiling
    // changes. With preset 0 and equal palettes, cur_mapcolor_clsd is 0 and door_color_misc
    // becomes 231, while door_color_R keeps 176.
    key_color_R = cur_mapcolor_rkey ? cur_mapcolor_rkey : cur_mapcolor_sprt;
    key_color_B = cur_mapcolor_bkey ? cur_mapcolor_bkey : cur_mapcolor_sprt;
    key_color_Y = cur_mapcolor_ykey ? cur_mapcolor_ykey : cur_mapcolor_sprt;
    door_color_R = cur_mapcolor_rdor ? cur_mapcolor_rdor : cur_mapcolor_cchg;
    door_color_B = cur_mapcolor_bdor ? cur_mapcolor_bdor : cur_mapcolor_cchg;
    door_color_Y = cur_mapcolor_ydor ? cur_mapcolor_ydor : cur_mapcolor_cchg;
    door_color_misc = cur_mapcolor_clsd ? cur_mapcolor_clsd : cur_mapcolor_cchg;
}

// Replaces the configured colours themselves, so colours set one by one are lost. A preset outside
// 0 to 3 is treated as 2, which keeps the column inside the table.
void AM_ColorPreset(void)
{
    const int column = mapcolor_preset >= 0 && mapcolor_preset <= 3 ? mapcolor_preset : 2;
    for (const mapcolor_t &row : mapcolors)
    {
        *row.configured = row.preset[column];
    }
    AM_ApplyColors();
    // The title colour was changed by the loop but has no current twin for AM_ApplyColors to
    // update, so the title is reset separately.
    ST_ResetTitle();
}
