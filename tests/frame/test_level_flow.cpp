// Game flow from a new game through level ends, intermissions and world
// done to the next level or the finale, and the level statistics line.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_cfgfile.h"
#include "core/w_wad.h"
#include "state/d_state.h"
#include "frame/d_main.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame_doubles.h"
#include "frame/g_ticcmd.h"
#include "frame/m_input.h"
#include "support/kept_ints.h"
#include "support/game_flags.h"
#include "support/input_keys.h"
#include "support/command_line.h"
#include "support/lump_directory.h"
#include "support/play_level.h"
#include "support/players_exit.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "actors/p_mobj.h"
#include "screens/st_settings.h"
#include "world/p_setup.h"
#include "world/p_maputl.h"

// Drives the game flow through its global variables and checks what it leaves in them. The fixture
// puts counting functions in place of the level set-up and the intermission; Start then loads a
// small wad and begins a game, and Complete ends the level by handing the ticker a finished-level
// action. Results are read from gamestate, gameaction and wminfo, with G_WorldDone and another
// ticker call leading on to the next map. This state belongs to the whole program, so TearDown
// resets the hooks, the corpse queue, the lump directory and the game mode.
extern int default_skill;

// Recording versions of services the game flow calls.
namespace
{
int intermissions_started;
int levels_set_up;
// Spawning the players makes them live.
void SetupLevel(int, int)
{
    P_InitThinkers();
    ++levels_set_up;
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (playeringame[i])
        {
            players[i].playerstate = PLAYER_LIVE;
        }
    }
}
} // namespace

namespace
{

using kvtest::Bytes;
using kvtest::Lump;

using kvtest::CommandLine;

// The level markers, and the palette the automap's colours are set from at
// the first new game.
std::vector<Lump> MapLumps(bool commercial)
{
    std::vector<Lump> lumps;
    if (commercial)
    {
        for (int m = 1; m <= 32; ++m)
        {
            char name[16];
            std::snprintf(name, sizeof(name), "MAP%02d", m);
            lumps.push_back({name, Bytes("m")});
        }
    }
    else
    {
        for (int e = 1; e <= 4; ++e)
        {
            for (int m = 1; m <= 9; ++m)
            {
                lumps.push_back({"E" + std::to_string(e) + "M" + std::to_string(m), Bytes("m")});
            }
        }
    }
    lumps.push_back({"PLAYPAL", kvtest::MakePlaypal(1)});
    return lumps;
}

// Members are built before SetUp runs and destroyed after TearDown, so what they keep dates from
// before the test and goes back last.
class LevelFlow : public testing::Test
{
  protected:
    kvtest::SavedGameFlags saved_flags_;
    kvtest::SavedInputs saved_inputs_;
    // The level the cases start, as the tests after them would find it.
    kvtest::KeptInts kept_{&gameepisode, &gamemap};
    const skill_t skill_ = gameskill;
    // Begins a new single-player game and may run several times in a test. It does not itself set
    // wminfo or the kill, item and secret totals, and some cases rely on finding the earlier
    // values.
    void Start(gamemode_t mode, int episode, int map)
    {
        gamemode = mode;
        kvtest::LoadWad(dir.File("data.wad"), MapLumps(mode == GAMEMODE_COMMERCIAL));
        // Above 200, so the fourth episode has its own par times. A case that wants an older
        // version must set it after Start.
        demo_version = 221;
        strictmode = 0;
        // A game the player starts alone, with the menu closed.
        netgame = deathmatch = demorecording = demoplayback = menuactive = 0;
        playeringame[0] = 1;
        secretexit = 0;
        intermissions_started = levels_set_up = 0;
        // Runs setup_level_hook, so SetUp must have installed the recording version first; the
        // real set-up would find markers without map data behind them.
        G_InitNew(SKILL_3, episode, map);
    }
    void SetUp() override
    {
        kvtest::doubles::begin_intermission = [] { ++intermissions_started; };
        setup_level_hook = SetupLevel;
        ResetRunState();
    }
    void TearDown() override
    {
        // old_dir_ is empty unless EnterTestDir changed the folder. The way back is taken here,
        // while dir still exists, because members are destroyed after TearDown.
        if (!old_dir_.empty())
        {
            EXPECT_EQ(chdir(old_dir_.c_str()), 0);
        }
        totalkills = totalitems = totalsecret = 0;
        ResetRunState();
        kvtest::doubles::Reset();
        setup_level_hook = P_SetupLevel;
        // A spot check leaves the tested body behind; a level set-up would
        // clear it, the stand-in set-up of these tests does not.
        tmthing = nullptr;
        W_ResetDirectory();
        gamemode = GAMEMODE_UNDETERMINED;
        gameskill = skill_;
        gamemapinfo = nullptr;
    }
    // What a run carries from level to level: the first statistics line
    // and the corpse queue (emptied by the real level set-up, which these
    // tests stand in for).
    static void ResetRunState()
    {
        G_ResetLevelStat();
        for (int i = 0; i < (int)array_size(bodyque); ++i)
        {
            bodyque[i] = nullptr;
        }
        bodyqueslot = 0;
        bodyquesize = 32;
    }
    // Runs the test in dir, back in the old working folder afterwards.
    void EnterTestDir()
    {
        char old_dir[4096];
        // A failed assertion returns from this function alone: the test goes on, and old_dir_
        // stays empty, so TearDown changes no folder.
        ASSERT_NE(getcwd(old_dir, sizeof(old_dir)), nullptr);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        old_dir_ = old_dir;
    }
    std::string old_dir_;
    // Ends the level through the ticker, as the play simulation does.
    void Complete(bool secret)
    {
        secretexit = secret;
        gameaction = GAMEACTION_COMPLETED;
        G_Ticker();
    }
    kvtest::TempDir dir;
};

// Follows one level change in two steps: Complete reaches the intermission, and G_WorldDone merely
// asks for the next map, which the ticker call after it loads.
TEST_F(LevelFlow, EpisodeProgression)
{
    Start(GAMEMODE_RETAIL, 1, 1);
    EXPECT_EQ(gamestate, GAMESTATE_LEVEL);
    EXPECT_EQ(levels_set_up, 1);

    // 100 tics are 2 seconds and 30 tics; the fraction is dropped, so the total becomes 2 * 35 =
    // 70.
    leveltime = 100;
    Complete(false);
    EXPECT_EQ(gamestate, GAMESTATE_INTERMISSION);
    EXPECT_EQ(intermissions_started, 1);
    EXPECT_EQ(wminfo.last, 0);
    EXPECT_EQ(wminfo.next, 1);
    EXPECT_EQ(wminfo.par_time, 30 * 35);
    EXPECT_EQ(totalleveltimes, 70);  // whole seconds only

    G_WorldDone();
    EXPECT_EQ(gameaction, GAMEACTION_WORLD_DONE);
    // Taken before the ticker, which adds a record for the level just left. Earlier games may have
    // left records, so the new one is found at this old size.
    const int finished = array_size(levels);
    G_Ticker();
    EXPECT_EQ(gamestate, GAMESTATE_LEVEL);
    EXPECT_EQ(gamemap, 2);
    EXPECT_EQ(levels_set_up, 2);
    EXPECT_EQ(array_size(levels), finished + 1);
    EXPECT_EQ(levels[finished].map, 1);
}

// One level end and its expected result. map counts from 1 but next from 0, so map 3 with next 8
// means that E1M3 leads to E1M9.
struct NextCase
{
    gamemode_t mode;
    int episode, map;
    bool secret;
    int next;        // wminfo.next afterwards (from 0)
    int par_seconds;
};

// Secret levels lead back into the ordinary order: E1M9 gives 3, which is E1M4, and MAP31 and
// MAP32 both give 15, which is MAP16. The par time belongs to the level just finished, not the
// next, and is kept in tics: 120 seconds are 4200.
TEST_F(LevelFlow, NextLevelAndParTimeTables)
{
    const NextCase cases[] = {
        {GAMEMODE_RETAIL, 1, 3, true, 8, 120},   {GAMEMODE_RETAIL, 1, 9, false, 3, 165},
        {GAMEMODE_RETAIL, 2, 9, false, 5, 170},  {GAMEMODE_RETAIL, 3, 9, false, 6, 135},
        {GAMEMODE_RETAIL, 4, 9, false, 2, 180},  {GAMEMODE_RETAIL, 4, 9, true, 8, 180},
        {GAMEMODE_RETAIL, 4, 2, false, 2, 255},  {GAMEMODE_COMMERCIAL, 1, 15, true, 30, 210},
        {GAMEMODE_COMMERCIAL, 1, 31, true, 31, 120}, {GAMEMODE_COMMERCIAL, 1, 31, false, 15, 120},
        {GAMEMODE_COMMERCIAL, 1, 32, false, 15, 30}, {GAMEMODE_COMMERCIAL, 1, 7, false, 7, 120},
    };
    for (const NextCase &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.episode) + "/" + std::to_string(c.map));
        Start(c.mode, c.episode, c.map);
        Complete(c.secret);
        EXPECT_EQ(gamestate, GAMESTATE_INTERMISSION);
        EXPECT_EQ(wminfo.next, c.next);
        EXPECT_EQ(wminfo.par_time, c.par_seconds * 35);
    }

    // Below complevel 200 the fourth episode takes the commercial par times.
    Start(GAMEMODE_RETAIL, 4, 2);
    // Start sets 221, so the lower version goes in after it. The same E4M2 that had 255 seconds
    // above now has 90.
    demo_version = 109;
    Complete(false);
    EXPECT_EQ(wminfo.par_time, 90 * 35);
}

// A secret exit that leads nowhere leaves wminfo.next as the level before set it. The first game
// is there to put a known 4 in it, and Start does not clear it.
TEST_F(LevelFlow, SecretExitFromOrdinaryCommercialMapKeepsPreviousNext)
{
    Start(GAMEMODE_COMMERCIAL, 1, 4);
    Complete(false);
    EXPECT_EQ(wminfo.next, 4);
    Start(GAMEMODE_COMMERCIAL, 1, 5);
    Complete(true);
    EXPECT_EQ(wminfo.next, 4);   // unchanged: restarts the map just finished
}

TEST_F(LevelFlow, EpisodeEndAndFinales)
{
    Start(GAMEMODE_RETAIL, 2, 8);
    const int captured = num_captured_stats;
    Complete(false);
    EXPECT_EQ(intermissions_started, 0);
    EXPECT_EQ(gamestate, GAMESTATE_FINALE);  // the victory action ran in the same tic
    EXPECT_EQ(num_captured_stats, captured);

    // Map 15 is paired with its secret exit because the ordinary one, tried at the end of the
    // test, shows no finale.
    const std::pair<int, bool> finale_maps[] = {{6, false}, {11, false}, {20, false}, {30, false},
                                                {15, true},  {31, true}};
    for (const auto &[map, secret] : finale_maps)
    {
        Start(GAMEMODE_COMMERCIAL, 1, map);
        Complete(secret);
        gamestate = GAMESTATE_INTERMISSION;
        G_WorldDone();
        EXPECT_EQ(gamestate, GAMESTATE_FINALE) << map;
    }
    Start(GAMEMODE_COMMERCIAL, 1, 15);
    Complete(false);
    gamestate = GAMESTATE_INTERMISSION;
    G_WorldDone();
    EXPECT_EQ(gamestate, GAMESTATE_INTERMISSION);
    EXPECT_EQ(gameaction, GAMEACTION_WORLD_DONE);
}

// Episodes are held to what the mode has: 1 in shareware, 3 in registered, 4 in retail. A map of
// 12 comes down to 9 in shareware, while the commercial mode leaves map 40 alone. A map of 0
// becomes 1.
TEST_F(LevelFlow, NewGameClampsMissingLevels)
{
    struct Case
    {
        gamemode_t mode;
        int episode, map;
        int want_episode, want_map;
    } cases[] = {
        {GAMEMODE_SHAREWARE, 3, 12, 1, 9},
        {GAMEMODE_RETAIL, 7, 0, 4, 1},
        {GAMEMODE_REGISTERED, 5, 3, 3, 3},
        {GAMEMODE_COMMERCIAL, 0, 40, 1, 40},
        {GAMEMODE_COMMERCIAL, 5, 0, 3, 1},
    };
    for (const Case &c : cases)
    {
        gamemode = c.mode;
        kvtest::LoadWad(dir.File("data.wad"), {{"PLAYPAL", kvtest::MakePlaypal(1)}});
        G_InitNew(SKILL_3, c.episode, c.map);
        EXPECT_EQ(gameepisode, c.want_episode);
        EXPECT_EQ(gamemap, c.want_map);
    }
    strictmode = 1;
    default_skill = 6;
    G_InitNew(SKILL_CUSTOM, 1, 1);
    EXPECT_EQ(gameskill, SKILL_4);
    G_InitNew(9, 1, 1);
    EXPECT_EQ(gameskill, SKILL_5);
    strictmode = 0;
    default_skill = 3;
}

// Keys, mouse buttons and gamepad buttons held while a level loads are
// released: none of them acts in the new level's first tic.
TEST_F(LevelFlow, LevelLoadReleasesHeldInput)
{
    struct Case
    {
        const char *label;
        int *held;
    };
    const Case cases[] = {
        {"key", &gamekeydown[int{'f'}]},
        {"mouse button", &mousebuttons[0]},
        {"gamepad button", &joybuttons[0]},
    };
    kvtest::ClearAllInputs();
    kvtest::BindKey(input_fire, 'f');
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        *c.held = 1;
        Start(GAMEMODE_COMMERCIAL, 1, 1);
        EXPECT_EQ(*c.held, 0);
    }

    // The cases above looked at the input arrays; this part looks at the command built from them.
    // The second press shows that the key is bound, without which the missing attack would prove
    // nothing.
    gamekeydown[int{'f'}] = 1;
    Start(GAMEMODE_COMMERCIAL, 1, 2);
    ticcmd_t cmd;
    G_BuildTiccmd(&cmd);
    EXPECT_EQ(cmd.buttons & BUTTON_ATTACK, 0);
    gamekeydown[int{'f'}] = 1;
    G_BuildTiccmd(&cmd);
    EXPECT_NE(cmd.buttons & BUTTON_ATTACK, 0) << "a press after the load fires";
    gamekeydown[int{'f'}] = 0;
    kvtest::ClearAllInputs();
}

// With two pointers G_GotoNextLevel answers through them and returns 0, with a map of -1 when no
// level follows. With null pointers it asks for a new game at that level and returns 1, or returns
// 0 with no action when there is none. E1M3 gives the secret E1M9, not E1M4.
TEST_F(LevelFlow, NextLevelKey)
{
    struct Case
    {
        gamemode_t mode;
        int episode, map;
        int want_episode, want_map;
    } cases[] = {
        {GAMEMODE_RETAIL, 1, 3, 1, 9},   {GAMEMODE_RETAIL, 1, 8, 2, 1}, {GAMEMODE_SHAREWARE, 1, 8, -1, -1},
        {GAMEMODE_RETAIL, 4, 8, -1, -1}, {GAMEMODE_COMMERCIAL, 1, 30, 1, -1},
        {GAMEMODE_COMMERCIAL, 1, 31, 1, 32},
    };
    for (const Case &c : cases)
    {
        Start(c.mode, c.episode, c.map);
        int episode = 0, map = 0;
        EXPECT_EQ(G_GotoNextLevel(&episode, &map), 0);
        EXPECT_EQ(map, c.want_map) << c.episode << "/" << c.map;
        if (c.want_map != -1)
        {
            EXPECT_EQ(episode, c.want_episode);
        }
    }

    Start(GAMEMODE_RETAIL, 1, 3);
    EXPECT_EQ(G_GotoNextLevel(nullptr, nullptr), 1);
    EXPECT_EQ(gameaction, GAMEACTION_NEW_GAME);
    G_Ticker();
    EXPECT_EQ(gamemap, 9);
    EXPECT_EQ(gameepisode, 1);

    Start(GAMEMODE_RETAIL, 4, 8);
    EXPECT_EQ(G_GotoNextLevel(nullptr, nullptr), 0);
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
}

// At 35 tics a second, 3325 tics are 95 seconds, or 1:35.00. Hours appear at 3600 seconds, as
// 126000 tics show. The rest of a second is rounded to hundredths: 17 tics are 0.4857 seconds,
// printed as .49.
TEST_F(LevelFlow, LevelTimeText)
{
    const std::pair<int, const char *> cases[] = {
        {3325, "1:35.00"}, {126000, "1:00:00.00"}, {0, "0:00.00"}, {35 * 59 + 17, "0:59.49"}, {130305, "1:02:03.00"},
    };
    for (const auto &[tics, text] : cases)
    {
        char buffer[32];
        G_FormatLevelTime(buffer, sizeof(buffer), tics);
        EXPECT_STREQ(buffer, text);
    }
}

TEST_F(LevelFlow, LevelStatFileIsTruncatedOnceThenAppended)
{
    // The statistics file is written to the working folder, so the test moves to its own before
    // the first level ends.
    EnterTestDir();
    kvtest::WriteFile(dir.File("levelstat.txt"), Bytes("old line\n"));
    CommandLine cl({"-levelstat"});

    Start(GAMEMODE_RETAIL, 1, 1);
    // Set after Start and not again for the second level: its line shows the same 4, 2 and 1,
    // because the recording set-up counts nothing.
    totalkills = 4;
    totalitems = 2;
    totalsecret = 1;
    players[0].killcount = 3;
    players[0].itemcount = 2;
    players[0].secretcount = 1;
    leveltime = 3325;
    Complete(true);
    Start(GAMEMODE_RETAIL, 1, 9);
    players[0].killcount = 0;
    players[0].itemcount = 0;
    players[0].secretcount = 0;
    // 3600 seconds. The time in brackets is the game's total in minutes and seconds; the second
    // Start began a new total, so it reads 60:00 and not 61:35.
    leveltime = 126000;
    Complete(false);

    const std::vector<uint8_t> bytes = kvtest::ReadFile(dir.File("levelstat.txt"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "E1M1s - 1:35.00 (1:35)  K: 3/4  I: 2/2  S: 1/1\n"
              "E1M9 - 1:00:00.00 (60:00)  K: 0/4  I: 0/2  S: 0/1\n");
}

// G_GetLevelTitle answers from gamemission, gamemap and gamestate as they stand, so changing those
// is enough and no new level is loaded. Map 36 has no name in the table and gets its lump name;
// during an intermission the title is empty.
TEST_F(LevelFlow, LevelTitles)
{
    Start(GAMEMODE_COMMERCIAL, 1, 33);
    gamemission = MISSION_VARK2;
    const std::string vark2 = G_GetLevelTitle();
    gamemission = MISSION_SORVANTA;
    const std::string sorvanta = G_GetLevelTitle();
    gamemap = 1;
    const std::string sorvanta_first = G_GetLevelTitle();
    gamemission = MISSION_WQZ;
    const std::string wqz_first = G_GetLevelTitle();
    gamemap = 33;
    gamemission = MISSION_VARK2;
    // Map 33 of one mission shares the first name of the other's table.
    EXPECT_EQ(vark2, sorvanta_first);
    EXPECT_EQ(sorvanta, wqz_first);
    gamemap = 36;
    EXPECT_STREQ(G_GetLevelTitle(), "MAP36");
    gamestate = GAMESTATE_INTERMISSION;
    EXPECT_STREQ(G_GetLevelTitle(), "");
    gamemission = MISSION_VARK;
}

// The test points players[0].mo at a body on its own stack, so the whole player is copied back
// afterwards and no pointer to the body outlives it.
class LevelFlowFinish : public testing::Test
{
  protected:
    void SetUp() override { saved_player_ = players[0]; }
    void TearDown() override { players[0] = saved_player_; }
    player_t saved_player_{};
};

// Leaving a level stands a crouching body up: its crouch bit in intflags
// goes, the other bits of both flag words stay and the height comes back.
TEST_F(LevelFlowFinish, FinishingALevelStandsTheBodyUp)
{
    mobjinfo_t info = {};
    info.height = 56 << 16;
    mobj_t body = {};
    body.info = &info;
    body.height = 28 << 16;
    // 0x10000 is the crouch bit and has to go, while 0x2 must stay. flags_extra carries the same
    // 0x10000 to show that it is left alone there.
    body.intflags = 0x10000 | 0x2;
    body.flags_extra = 0x10001;
    body.flags = MF_SHADOW | MF_SOLID;
    players[0].mo = &body;
    players[0].crouchoffset = 12 << 16;
    G_PlayerFinishLevel(0);
    EXPECT_EQ(body.intflags, 0x2u);
    EXPECT_EQ(body.flags_extra, 0x10001u);
    EXPECT_EQ(body.flags, MF_SOLID);
    EXPECT_EQ(body.height, 56 << 16);
    EXPECT_EQ(players[0].crouchoffset, 0);
}

TEST_F(LevelFlow, CheckSpotOnFirstSpawn)
{
    Start(GAMEMODE_RETAIL, 1, 1);
    mobj_t body = {};
    body.x = 64 << 16;
    body.y = 32 << 16;
    playeringame[1] = 1;
    players[0].mo = &body;
    mapthing_t start = {};
    start.x = body.x;
    start.y = body.y;
    EXPECT_EQ(G_CheckSpot(1, &start), 0);   // player 0 stands there
    // The smallest step of a fixed-point coordinate, 1/65536 of a unit, already frees the spot:
    // the positions are compared for equality.
    start.x += 1;
    EXPECT_EQ(G_CheckSpot(1, &start), 1);
    players[0].mo = nullptr;
    EXPECT_EQ(G_CheckSpot(0, &start), 1);
    playeringame[1] = 0;
}

// Player 0 has a body here, so each check in the loop also moves the corpse queue on and spawns
// fog placed by the start's angle. The angles reach both ends of the 16-bit range, far outside 0
// to 359, and each must be accepted.
TEST_F(LevelFlow, CheckSpotFogStaysInTable)
{
    Start(GAMEMODE_RETAIL, 1, 1);
    // The fog is a real thing now: a small level and tables to spawn it in.
    kvtest::PlayLevel level(1, 1, 512);
    kvtest::PlayTables tables(2, 40);
    mobj_t body = {};
    players[0].mo = &body;
    bodyquesize = 2;
    mapthing_t start = {};
    for (int angle : {-32768, -90, 0, 359, 720, 32767})
    {
        start.angle = static_cast<int16_t>(angle);
        EXPECT_EQ(G_CheckSpot(0, &start), 1) << angle;
    }
    // The slot goes on counting and does not wrap: six angles give 6, though the queue size is 2.
    EXPECT_EQ(bodyqueslot, 6);
    players[0].mo = nullptr;

    testing::FLAGS_gtest_death_test_style = "threadsafe";
    demo_version = 109;
    // At the older version an angle this large ends the program. 500 / 45 is 11 whole steps, and
    // 11 * 1024 = 11264, the number in the message.
    start.angle = 500;
    EXPECT_EXIT(
        {
            players[0].mo = &body;
            G_CheckSpot(0, &start);
        },
        testing::ExitedWithCode(255), "unexpected angle 11264");
}

// The starts are counted as the distance from deathmatchstarts to deathmatch_p, which points one
// past the last: three entries, one short of four.
TEST_F(LevelFlow, DeathmatchNeedsFourStarts)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    mapthing_t starts[3] = {};
    deathmatchstarts = starts;
    deathmatch_p = starts + 3;
    EXPECT_EXIT(G_DeathMatchSpawnPlayer(0), testing::ExitedWithCode(255), "Only 3 deathmatch spots, 4 required");
    deathmatchstarts = deathmatch_p = nullptr;
}

TEST_F(LevelFlow, RebornKeepsCountersAndResetsInventory)
{
    player_t &p = players[2];
    p.killcount = 7;
    p.frags[1] = 2;
    p.cheats = 5;
    p.health = 3;
    p.weaponowned[WP_BFG] = 1;
    p.ammo[AMMO_CELL] = 40;
    G_PlayerReborn(2);
    EXPECT_EQ(p.killcount, 7);
    EXPECT_EQ(p.frags[1], 2);
    EXPECT_EQ(p.cheats, 5);
    EXPECT_EQ(p.health, deh_initial_health);
    EXPECT_EQ(p.weaponowned[WP_BFG], 0);
    EXPECT_EQ(p.weaponowned[WP_PISTOL], 1);
    EXPECT_EQ(p.ammo[AMMO_CELL], 0);
    EXPECT_EQ(p.ammo[AMMO_CLIP], deh_initial_bullets);
    EXPECT_EQ(p.readyweapon, WP_PISTOL);
    EXPECT_EQ(p.lastweapon, WP_FIST);
    EXPECT_EQ(p.playerstate, PLAYER_LIVE);
    // Fire counts as already held, so a button still down from before does not shoot at once.
    EXPECT_EQ(p.attackdown, 1);
}

// Memory or a thread the system refuses while a level is set up, thrown up
// to the program's main: the program ends with its own fatal error
// (status 255), and its exit writes the configuration with the player's
// values.  Each case runs the program's exit steps in a child of its own,
// whose last exit step tells the crosshair the configuration holds.
std::string refused_config;
void (*start_refused_level)(void);

// Reads the file rather than the variable, so it tells what was really written, and prints to
// stderr, where the death test looks for its text.
void TellTheConfigurationsCrosshair(void)
{
    const std::string crosshair = kvtest::ConfigNumber(refused_config, "hud_crosshair");
    fprintf(stderr, "crosshair %s\n", crosshair.c_str());
}

// Runs in the child. The hook is replaced before the program starts, so the level set-up inside
// start_refused_level throws, and D_RunProgram has to turn that into the fatal exit.
[[noreturn]] void RunRefusedAtALevelsSetUp(void (*refuse)(int, int))
{
    kvtest::StartWithThePlayersExit(refused_config);
    I_AtExitPrio(TellTheConfigurationsCrosshair, true, "TellTheConfigurationsCrosshair", 3);
    setup_level_hook = refuse;
    D_RunProgram(start_refused_level);
}

TEST_F(LevelFlow, MemoryOrAThreadRefusedAtALevelsSetUpEndsWithTheFatalErrorAndTheConfigurationWritten)
{
    const struct
    {
        const char *what;
        void (*refuse)(int episode, int map);
        const char *told;
    } cases[] = {
        {"memory", [](int, int) { throw std::bad_alloc(); }, "Out of memory"},
        {"a thread", [](int, int) { throw std::system_error(EAGAIN, std::generic_category()); },
         "Could not start a thread: Resource temporarily unavailable"},
    };
    // Static, so that the lambda below can use it without a capture and still convert to a plain
    // function pointer.
    static std::remove_pointer_t<decltype(this)> *flow;
    flow = this;
    start_refused_level = [] { flow->Start(GAMEMODE_RETAIL, 1, 1); };
    refused_config = dir.File("kestro-vark.cfg");
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both texts must come in this order: the fatal message first, then the crosshair line
        // from the exit step, which finds 3 only if the configuration was already written.
        EXPECT_EXIT(RunRefusedAtALevelsSetUp(c.refuse), testing::ExitedWithCode(255),
                    std::string(c.told) + "\n.*crosshair 3\n");
    }
    GTEST_FLAG_SET(death_test_style, style);
    start_refused_level = nullptr;
}

} // namespace
