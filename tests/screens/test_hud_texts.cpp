// Where the HUD's texts come from: letters in the case the settings allow
// and the kill label of the mission, the point the coordinates show on a
// map that does not follow the player, level titles through the text
// table (so that a data file's text patch renames them).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/p_deh.h"
#include "core/d_mode.h"
#include "frame/g_level.h"
#include "menus/m_menu.h"
#include "screens/am_map.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/st_stuff.h"
#include "state/d_state.h"
#include "state/p_records.h"
#include "support/hud_fixture.h"
#include "world/p_setup.h"

extern int hud_level_stats, hud_stats_items, hud_stats_secrets, hud_player_coords, hud_allow_icons;

namespace
{

std::string E(char c)
{
    return std::string("\x1b") + c;
}

class HudTexts : public testing::Test
{
  protected:
    kvtest::HudWorld world;
};

TEST_F(HudTexts, LowercaseLettersFollowTheSettingAndKillsUseTheMissionLetter)
{
    // A lowercase glyph narrower than its capital shows which one is used,
    // in the lookup, in the measuring and so in the drawing.
    uint8_t block[16] = {};
    patch_t *narrow = reinterpret_cast<patch_t *>(block);
    narrow->width = 3;
    narrow->height = 8;
    patch_t *saved = world.font.characters['a' - 33];
    world.font.characters['a' - 33] = narrow;
    const int saved_lowercase = hud_menu_allow_lowercase;
    struct Row
    {
        int lowercase;
        patch_t *glyph;
        int width;
    } rows[] = {{0, world.font.characters['A' - 33], 8 + 8}, {1, narrow, 3 + 8}};
    for (const Row &r : rows)
    {
        hud_menu_allow_lowercase = r.lowercase;
        EXPECT_EQ(ST_Glyph(&world.font, 'a'), r.glyph) << r.lowercase;
        EXPECT_EQ(ST_TextWidth(&world.font, "aA"), r.width) << r.lowercase;
    }
    hud_menu_allow_lowercase = saved_lowercase;
    world.font.characters['a' - 33] = saved;

    // The kill count's label is the mission's letter.
    sbarelem_t *elem = world.Widget(SBW_STAT_TOTALS);
    hud_level_stats = 3;
    hud_stats_items = hud_stats_secrets = 0;
    hud_allow_icons = 0;
    const char saved_killchar = killchar;
    killchar = 'F';
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{E('6') + "F " + E('7') + "0/0"});
    killchar = saved_killchar;
}

TEST_F(HudTexts, CoordinatesShowThePointerOfAMapThatDoesNotFollow)
{
    sector_t sector{};
    sector.floorheight = 24 << 16;
    subsector_t subsector{};
    subsector.sector = &sector;
    subsector_t *saved_subsectors = subsectors;
    const int saved_numsubsectors = numsubsectors, saved_numnodes = numnodes;
    const int saved_follow = followplayer, saved_point = map_point_coord;
    const int64_t saved_m[4] = {m_x, m_y, m_w, m_h};
    subsectors = &subsector;
    numsubsectors = 1;
    numnodes = 0;

    sbarelem_t *elem = world.Widget(SBW_COORDINATES);
    world.things[0].x = 100 << 16;
    world.things[0].y = 200 << 16;
    world.things[0].z = 8 << 16;
    hud_player_coords = 3;
    // The pointer is the middle of the shown rectangle, in map units / 16.
    m_x = (1000 << 12) - 500;
    m_w = 1000;
    m_y = -(300 << 12) - 400;
    m_h = 800;
    auto line = [](int x, int y, int z)
    {
        return E('3') + "X " + E('2') + std::to_string(x) + " " + E('3') + "Y " + E('2') + std::to_string(y) + " " +
               E('3') + "Z " + E('2') + std::to_string(z);
    };
    struct Row
    {
        int automap, follow, point;
        std::string text;
    } rows[] = {
        {1, 0, 1, line(1000, -300, 24)},
        {1, 0, 0, line(100, 200, 8)},
        {1, 1, 1, line(100, 200, 8)},
        {0, 0, 1, line(100, 200, 8)},
    };
    for (const Row &r : rows)
    {
        automapactive = r.automap;
        followplayer = r.follow;
        map_point_coord = r.point;
        EXPECT_EQ(world.Update(elem), std::vector<std::string>{r.text})
            << "automap " << r.automap << " follow " << r.follow << " point " << r.point;
    }

    automapactive = 0;
    followplayer = saved_follow;
    map_point_coord = saved_point;
    m_x = saved_m[0];
    m_y = saved_m[1];
    m_w = saved_m[2];
    m_h = saved_m[3];
    subsectors = saved_subsectors;
    numsubsectors = saved_numsubsectors;
    numnodes = saved_numnodes;
}

TEST_F(HudTexts, LevelTitlesComeFromTheTextTable)
{
    const gamemode_t saved_mode = gamemode;
    const gamemission_t saved_mission = gamemission;
    const gamestate_t saved_state = gamestate;
    gamestate = GAMESTATE_LEVEL;
    gamemapinfo = nullptr;
    struct Row
    {
        gamemode_t mode;
        gamemission_t mission;
        int episode, map;
        const char *mnemonic;
    } rows[] = {
        {GAMEMODE_COMMERCIAL, MISSION_VARK2, 1, 1, "HUSTR_1"},
        {GAMEMODE_COMMERCIAL, MISSION_WQZ, 1, 32, "THUSTR_32"},
        {GAMEMODE_COMMERCIAL, MISSION_SORVANTA, 1, 7, "PHUSTR_7"},
        {GAMEMODE_COMMERCIAL, MISSION_VARK2, 1, 33, "PHUSTR_1"},
        {GAMEMODE_COMMERCIAL, MISSION_SORVANTA, 1, 35, "THUSTR_3"},
        {GAMEMODE_RETAIL, MISSION_VARK, 4, 9, "HUSTR_E4M9"},
        {GAMEMODE_REGISTERED, MISSION_VARK, 1, 1, "HUSTR_E1M1"},
    };
    for (const Row &r : rows)
    {
        gamemode = r.mode;
        gamemission = r.mission;
        gameepisode = r.episode;
        gamemap = r.map;
        const char *text = DEH_StringForMnemonic(r.mnemonic);
        EXPECT_STREQ(G_GetLevelTitle(), text) << r.mnemonic;

        // A patch that renames the text renames the title on the HUD.
        DEH_AddStringReplacement(text, "Renamed by a patch");
        ST_ResetTitle();
        EXPECT_EQ(std::string(title_string), E('5') + "Renamed by a patch" + E('/')) << r.mnemonic;
        DEH_AddStringReplacement(text, text);
    }
    gamemode = saved_mode;
    gamemission = saved_mission;
    gamestate = saved_state;
    gameepisode = gamemap = 0;
}

} // namespace
