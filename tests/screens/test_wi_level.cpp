// The intermission between two real levels: a new game on a built MAP01
// whose player walks through an exit line, the level's end filling the
// record, the intermission counted and skipped by presses, and MAP02 set
// up by the game flow, all through the game ticker as the program runs it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/m_scope.h"
#include "actors/p_mobj.h"
#include "actors/p_user.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "render/r_main.h"
#include "render/r_things.h"
#include "screens/hu_stuff.h"
#include "screens/wi_stuff.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/p_info.h"
#include "support/hud_fixture.h"
#include "support/kept_ints.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/wi_world.h"
#include "support/renderer_start.h"

namespace
{

constexpr int16_t W1_EXIT = 52;

// Two rooms side by side; the line between them ends the level when
// crossed; the player starts in the west room facing east.
kvtest::MapData ExitRooms(const std::string &name)
{
    kvtest::MapData map;
    map.name = name;
    const int west = map.AddSector();
    const int east = map.AddSector();
    map.AddWall(0, 0, 0, 256, west);
    map.AddWall(0, 256, 256, 256, west);
    map.AddWall(256, 0, 0, 0, west);
    map.AddWall(256, 256, 512, 256, east);
    map.AddWall(512, 256, 512, 0, east);
    map.AddWall(512, 0, 256, 0, east);
    const int exit = map.AddWall(256, 0, 256, 256, east, west);
    map.lines[size_t(exit)].special = W1_EXIT;
    map.AddThing(128, 128, 1, 0);
    return map;
}

// The two levels with their textures, flats and the empty sprite, as a
// data file in dir.
std::string LevelFile(const kvtest::TempDir &dir)
{
    std::vector<kvtest::Lump> lumps = {{"COLORMAP", kvtest::MakeColormap()}};
    for (const char *name : {"MAP01", "MAP02"})
    {
        const std::vector<kvtest::Lump> map = kvtest::BuildMapLumps(ExitRooms(name));
        lumps.insert(lumps.end(), map.begin(), map.end());
    }
    const std::vector<kvtest::Lump> textures = kvtest::MakeTextureLumps({"WALL", "SKY1"});
    lumps.insert(lumps.end(), textures.begin(), textures.end());
    lumps.push_back({"F_START", {}});
    lumps.push_back({"FLOOR", kvtest::MakeFlat(20)});
    lumps.push_back({"CEILING", kvtest::MakeFlat(40)});
    lumps.push_back({"F_SKY1", kvtest::MakeFlat(60)});
    lumps.push_back({"F_END", {}});
    lumps.push_back({"S_START", {}});
    lumps.push_back({"TNT1A0", kvtest::MakePatch(1, 1, {-1})});
    lumps.push_back({"S_END", {}});
    return kvtest::WriteFile(dir.File("levels.wad"), kvtest::BuildWad(lumps));
}

} // namespace

TEST(IntermissionBetweenLevels, ExitCountSkipAndTheNextLevel)
{
    kvtest::TempDir dir;
    kvtest::IntermissionWorld world({}, true, {LevelFile(dir)});
    const int saved_music = nomusicparm, saved_sfx = nosfxparm;
    // What the levels played leave: their times, counts and titles.
    const kvtest::KeptInts level{&gameepisode, &gamemap, &leveltime, &totalleveltimes,
                                 &totalkills, &totalitems, &totalsecret, &gametic};
    const std::string saved_title = title_string;
    ticcmd_t *const saved_netcmds = netcmds;
    const m_scope_end_t put_back{[saved_music, saved_sfx, saved_title, saved_netcmds] {
        // The level goes with the test.
        kvtest::ResetLevelMemory();
        gameaction = GAMEACTION_NONE;
        netcmds = saved_netcmds;
        nomusicparm = saved_music;
        nosfxparm = saved_sfx;
        std::snprintf(title_string, sizeof(title_string), "%s", saved_title.c_str());
        kvtest::EndAnnouncement(); // the second level's title would show on the next frames
    }};
    nomusicparm = nosfxparm = 1;
    gamemode = GAMEMODE_COMMERCIAL;
    frame_hooks.world_done = world.saved_world_done;   // the game flow's own
    D_InitDefinitionTables();
    kvtest::StartRenderer();
    kvtest::ResetLevelMemory();
    players[0].mo = nullptr;
    // The players' commands are the test's (no tic buffer).
    netcmds = nullptr;

    G_InitNew(SKILL_3, 1, 1);
    ASSERT_EQ(gamestate, GAMESTATE_LEVEL);
    ASSERT_EQ(gamemap, 1);
    ASSERT_NE(players[0].mo, nullptr);

    // Forward until the exit line ends the level.
    int tics = 0;
    for (; tics < 200 && gamestate == GAMESTATE_LEVEL; tics++)
    {
        players[0].cmd = ticcmd_t{};
        players[0].cmd.forwardmove = 50;
        G_Ticker();
        gametic++;
    }
    ASSERT_EQ(gamestate, GAMESTATE_INTERMISSION) << tics;
    EXPECT_EQ(wminfo.last, 0);
    EXPECT_EQ(wminfo.next, 1);
    EXPECT_EQ(wi.state, STAGE_STATS);

    // Counted for a while, then skipped with two presses.
    for (int i = 0; i < 40; i++)
    {
        players[0].cmd = ticcmd_t{};
        G_Ticker();
        gametic++;
    }
    EXPECT_GT(wi.sp_state, 1);
    EXPECT_LT(wi.sp_state, 10);
    for (int press = 0; press < 2; press++)
    {
        players[0].cmd.buttons = BUTTON_ATTACK;
        G_Ticker();
        gametic++;
        players[0].cmd.buttons = 0;
        G_Ticker();
        gametic++;
    }
    EXPECT_EQ(wi.state, STAGE_NONE);
    // The commercial edition's pause ("entering" readable), then the next
    // level.
    for (int i = 0; i < 120 && gamestate == GAMESTATE_INTERMISSION; i++)
    {
        G_Ticker();
        gametic++;
    }
    EXPECT_EQ(gamestate, GAMESTATE_LEVEL);
    EXPECT_EQ(gamemap, 2);
    EXPECT_EQ(wi_inited, 0);
}
