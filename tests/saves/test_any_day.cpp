// Games saved on the days the date dresses a level: cheese and lanterns for
// the bonuses, a jest on the console, snow under the sky (faint on the
// 24th).  A level of sky over a yard, with a raised ledge beside it that
// the player's eyes are below, an imp and two bonuses, is set up by the
// level set-up after the start-up's date function was given the day.  It
// saves with the game's writer at the tic its flakes are made, loads on
// that day and on a plain one and plays on as the game that never saved;
// and the snow one machine makes for its own screen leaves what every
// machine of a game plays alike, at every compatibility level's way of
// spawning.  On the same level, the values the game's own code gives the
// archive's ranged fields at their extremes lie in the ranges the
// archive's tables give them, and the game that made them saves and loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "actors/p_actions.h"
#include "actors/p_cheats.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_pspr.h"
#include "core/m_array.h"
#include "core/m_config.h"
#include "core/m_random.h"
#include "frame/d_main.h"
#include "frame/g_compat.h"
#include "menus/m_menu.h"
#include "render/r_data.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "saves/g_save.h"
#include "saves/p_archive_tables.h"
#include "state/am_marks.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "state/p_playerrec.h"
#include "support/definition_tables.h"
#include "support/game_flags.h"
#include "support/kept_ints.h"
#include "support/kept_settings.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/save_game.h"
#include "support/save_level.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "world/p_mapformat.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "world/p_spec.h"

// Inside a namespace of its own: the folder's tests build as one unit.
namespace test_any_day
{

namespace
{

constexpr int kTics = 150;
constexpr uint64_t kSeed = 1225;

struct Date
{
    int month, day;
};
constexpr Date kPlainDay = {6, 15};

// A 1536-unit yard (floor 0) and east of it a ledge 256 units high (tag
// 1), both under the sky (the fixture has no flats: every flat is -1, the
// sky's number here).  The player starts in the yard facing the imp; the
// bonuses lie out of everyone's way.
kvtest::MapData SkyYard()
{
    kvtest::MapData map;
    map.AddSector({0, 512});
    kvtest::MapSector ledge{256, 512};
    ledge.tag = 1;
    map.AddSector(ledge);
    map.AddWall(0, 0, 0, 1536, 0);
    map.AddWall(0, 1536, 1536, 1536, 0);
    map.AddWall(1536, 1536, 1536, 0, 0, 1);
    map.AddWall(1536, 0, 0, 0, 0);
    map.AddWall(1536, 1536, 1792, 1536, 1);
    map.AddWall(1792, 1536, 1792, 0, 1);
    map.AddWall(1792, 0, 1536, 0, 1);
    map.AddThing(256, 768, 1);
    map.AddThing(768, 900, 3001, 180);
    map.AddThing(1024, 256, 2014);
    map.AddThing(1024, 1280, 2015);
    return map;
}

// The level set up by the level set-up, saved with the game's writer into a
// private folder and loaded back as the load menu does; a load sets the
// level up afresh on the day then in force.
class AnyDay : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_rng_ = rng;
        saved_loadout_ = initial_loadout;
        saved_view_[0] = viewx;
        saved_view_[1] = viewy;
        saved_view_[2] = viewz;
        saved_skill_ = gameskill;
        saved_comp_database_ = comp_database;
        comp_database = nullptr;
        // The players' lists of visited levels stay with the kept players;
        // the test's own are freed at its end.
        std::copy(std::begin(players), std::end(players), saved_players_);
        for (player_t &p : players)
        {
            p.visitedlevels = nullptr;
        }
        std::copy(std::begin(playeringame), std::end(playeringame), saved_ingame_);
        frame_hooks.set_music_cheat = [](int) {};
        frame_hooks.save_finished = []() {};
        frame_hooks.start_title = []() {};
        frame_hooks.init_new = [](int, int episode, int map) { SetUpLevel(episode, map); };
        // The flakes' translucency is made from the palette; the marker of
        // a MAP00 stands before the level.
        std::vector<kvtest::Lump> lumps = {{"MAP00", {}}};
        for (kvtest::Lump &lump : kvtest::BuildMapLumps(SkyYard()))
        {
            lumps.push_back(lump);
        }
        lumps.push_back({"PLAYPAL", kvtest::MakePlaypal()});
        kvtest::LoadWad(dir_.File("yard.wad"), lumps);
        restore_comp = 0;
        idmusnum = -1;
        precache = 0;
        nodrawers = 1;
        skyflatnum = -1;
        gamemode = GAMEMODE_COMMERCIAL;
        gameskill = SKILL_4;
        netgame = deathmatch = demoplayback = demorecording = 0;
        consoleplayer = displayplayer = 0;
        kvtest::ResetLevelMemory();
    }
    void TearDown() override
    {
        kvtest::ClearLevelLists();
        array_free(flakers);
        flakers = nullptr;
        for (player_t &p : players)
        {
            array_free(p.visitedlevels);
        }
        kvtest::ResetLevelMemory();
        std::copy(std::begin(saved_players_), std::end(saved_players_), players);
        std::copy(std::begin(saved_ingame_), std::end(saved_ingame_), playeringame);
        comp_database = saved_comp_database_;
        gameskill = saved_skill_;
        viewx = saved_view_[0];
        viewy = saved_view_[1];
        viewz = saved_view_[2];
        rng = saved_rng_;
        initial_loadout = saved_loadout_;
        gameaction = GAMEACTION_NONE;
        menuactive = 0;
        messageString = nullptr;
        markpointnum = 0;
    }

    // The date flags as start-up sets them on that day in casual play.
    static void SetDate(Date date)
    {
        cheese = src_ain = frights = flakes = allow_flakes = faint_flakes = 0;
        casual_play = 1;
        fail_safe = 0;
        D_SetDateFlags(date.month, date.day);
    }

    // The level afresh, player 0 reborn into it, as a new game's start or a
    // load's makes it (the free sector nodes and the lists beside the map
    // going with the last level).
    static void SetUpLevel(int episode, int map)
    {
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            playeringame[i] = i == 0;
        }
        players[0].playerstate = PLAYER_REBORN;
        headsecnode = nullptr;
        kvtest::ClearLevelLists();
        P_SetupLevel(episode, map);
        gamestate = GAMESTATE_LEVEL;
        gameaction = GAMEACTION_NONE;
    }

    // A new game of the level on that day, from one seed; the player
    // cannot be hurt, so that the imp attacks for as long as it plays.
    void Start(Date date)
    {
        SetDate(date);
        P_SeedRandom(kSeed);
        leveltime = 0;
        SetUpLevel(1, 1);
        players[0].cheats |= PLAYER_CHEAT_GOD;
    }

    // Plays tics without input, the view (which the snow falls around) at
    // the player's eyes; the digest after each.
    static std::vector<uint64_t> Play(int tics, bool shared)
    {
        std::vector<uint64_t> digests;
        for (int t = 0; t < tics; ++t)
        {
            players[0].cmd = {};
            viewx = players[0].mo->x;
            viewy = players[0].mo->y;
            viewz = players[0].viewz;
            P_Ticker();
            digests.push_back(shared ? kvtest::SharedPlayDigest() : kvtest::PlayDigest());
        }
        return digests;
    }

    // The flakes on the thinker list.
    static std::vector<const mobj_t *> Flakes()
    {
        std::vector<const mobj_t *> found;
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            const mobj_t *mo = reinterpret_cast<const mobj_t *>(th);
            if (th->function == P_MobjThinker && (mo->intflags & MIF_FLAKE))
            {
                found.push_back(mo);
            }
        }
        return found;
    }

    // Saves with the game's writer; the writer's complaint, "" when the
    // file is written.
    std::string Save()
    {
        std::filesystem::remove(path_);
        players[displayplayer].message = nullptr;
        std::vector<char> name(path_.begin(), path_.end());
        name.push_back('\0');
        DoSaveGame(name.data());
        G_WaitForSaves();
        const char *message = players[displayplayer].message;
        return std::filesystem::exists(path_) ? "" : message ? message : "no file";
    }

    int Load()
    {
        menuactive = 0;
        messageString = nullptr;
        G_LoadGame(path_.c_str(), 0, 0);
        return DoLoadGame(0);
    }

    kvtest::SavedGameFlags flags_;
    kvtest::DefinitionTablesScope tables_;
    kvtest::KeptSettings settings_;
    kvtest::KeptInts ints_{&cheese,    &src_ain,   &frights,    &flakes,   &allow_flakes, &faint_flakes,
                           &fail_safe, &nodrawers, &skyflatnum, &precache, &restore_comp, &idmusnum,
                           &leveltime, &wrndindex, &rng_override, &gametic, &gameepisode, &gamemap};
    kvtest::TempDir dir_;
    kvtest::SaveHooks hooks_{dir_.path};
    std::string path_ = dir_.File("kestsav0.dsg");
    rng_t saved_rng_{};
    initial_loadout_t saved_loadout_{};
    fixed_t saved_view_[3] = {};
    skill_t saved_skill_ = SKILL_1;
    compdb_entry_t *saved_comp_database_ = nullptr;
    player_t saved_players_[MAXPLAYERS] = {};
    int saved_ingame_[MAXPLAYERS] = {};
};

// Saved at the set-up of the level on each day of the date, the game loads
// on that day and on a plain one and plays on as the one that never saved.
// The flakes the set-up makes below the ledge's floor made the writer
// refuse the save ("alttics: ... is not a value the game has").
TEST_F(AnyDay, SaveOfEveryDateLoadsOnAnyDayAndPlaysOn)
{
    const Date days[] = {{4, 1}, {10, 7}, {10, 31}, {12, 24}, {12, 25}};
    for (const Date &day : days)
    {
        SCOPED_TRACE(std::to_string(day.month) + "/" + std::to_string(day.day));
        Start(day);
        const std::vector<const mobj_t *> flakes_made = Flakes();
        EXPECT_EQ(!flakes_made.empty(), day.month == 12);
        for (const mobj_t *flake : flakes_made)
        {
            EXPECT_GE(flake->z, flake->subsector->sector->floorheight);
            EXPECT_GE(flake->alttics, 28);
        }
        ASSERT_EQ(Save(), "");
        const std::vector<uint64_t> never_saved = Play(kTics, false);
        for (const Date &load_day : {day, kPlainDay})
        {
            SCOPED_TRACE("loaded on " + std::to_string(load_day.month) + "/" + std::to_string(load_day.day));
            SetDate(load_day);
            ASSERT_EQ(Load(), 1) << kvtest::SaveGame::Prompt();
            EXPECT_EQ(Play(kTics, false), never_saved);
        }
    }
}

// One machine's snow (its class of random numbers, its menu draws, its
// flakes' records) leaves what every machine plays alike: the level set up
// on the 25th plays as the one set up on a plain day, and a save made in
// the snow loads on the plain day and plays on alike.
TEST_F(AnyDay, SnowOfOneMachinesDateLeavesThePlayAlike)
{
    nodrawers = 0;
    for (const int level : {109, 202, 221})
    {
        SCOPED_TRACE(level);
        demo_version = level;
        Start(kPlainDay);
        const std::vector<uint64_t> plain = Play(2 * kTics, true);

        Start({12, 25});
        std::vector<uint64_t> snowy = Play(kTics, true);
        const size_t falling = Flakes().size();
        ASSERT_EQ(Save(), "");
        const std::vector<uint64_t> never_saved = Play(kTics, true);
        snowy.insert(snowy.end(), never_saved.begin(), never_saved.end());
        EXPECT_EQ(snowy, plain);
        EXPECT_GT(falling, 0u);

        SetDate(kPlainDay);
        ASSERT_EQ(Load(), 1) << kvtest::SaveGame::Prompt();
        EXPECT_EQ(Play(kTics, true), never_saved);
    }
}

// The line between the yard and the ledge (its back side the ledge's).
line_t *LedgeLine()
{
    for (int i = 0; i < numlines; ++i)
    {
        const int32_t back = lines[i].sidenum[1];
        if (back >= 0 && sides[back].sector == &sectors[1])
        {
            return &lines[i];
        }
    }
    return nullptr;
}

// Each row runs the game's code that gives a ranged field its extreme
// value, in turn on the level as the rows before left it; the value lies in
// the range the archive's table gives the field, and the game that made
// them all saves and loads.
TEST_F(AnyDay, RangedFieldsTakeTheExtremesTheirMakersGive)
{
    Start(kPlainDay);
    player_t *player = &players[0];
    psprite_t *weapon = &player->psprites[PSPRITE_WEAPON];
    line_t door = *LedgeLine();
    plat_t *lift = nullptr;
    struct Row
    {
        const char *label;
        archive_fields_t fields;
        const char *key;
        std::function<int64_t()> make;
        int64_t made;
    };
    const Row rows[] = {
        {"a flake the set-up lowers onto the floor", P_ArchiveKindFields(0), "alttics",
         [] {
             const flaker_t spot{512 * FRACUNIT, 512 * FRACUNIT, 512 * FRACUNIT, &sectors[0]};
             rng_override = 255;
             SpawnFlake(&spot);
             rng_override = -1;
             return reinterpret_cast<const mobj_t *>(thinkercap.prev)->alttics;
         },
         28},
        {"a thing spawned on the highest draw looks for the last player", P_ArchiveKindFields(0), "lastlook",
         [&] {
             rng_override = 255;
             const mobj_t *mo = P_SpawnMobj(player->mo->x, player->mo->y, SPAWN_ON_FLOOR, P_FindVarkedNum(3001));
             rng_override = -1;
             return mo->lastlook;
         },
         3},
        {"a door line used on a lift at the oldest levels", P_ArchiveKindFields(8), "wait",
         [&] {
             demo_version = 109;
             door.tag = 1;
             EV_DoPlat(&door, PLAT_DOWN_WAIT_UP_STAY, 0);
             lift = reinterpret_cast<plat_t *>(sectors[1].floordata);
             door.special = 1;
             EV_VerticalDoor(&door, player->mo);
             return lift->wait;
         },
         -1},
        {"that lift 80 tics on: 256 units down at 4 a tic, then 15 tics waiting", P_ArchiveKindFields(8), "count",
         [&] {
             Play(80, false);
             return lift->count;
         },
         -16},
        {"a weapon lowered with no change pending at level 220", archive_player_fields, "readyweapon",
         [&] {
             demo_version = 220;
             player->pendingweapon = WP_NOCHANGE;
             weapon->sy = WEAPONBOTTOM;
             A_Lower(player, weapon);
             return player->readyweapon;
         },
         WP_NOCHANGE},
        {"the carousel's weapon of a switch from it", archive_player_fields, "nextweapon",
         [&] {
             P_SwitchWeapon(player);
             return player->nextweapon;
         },
         WP_NOCHANGE},
        {"the start loadout taken then", archive_value_fields, "initial_loadout_readyweapon",
         [] {
             G_UpdateInitialLoadout();
             return initial_loadout.readyweapon;
         },
         WP_NOCHANGE},
        {"a weapon's brightest flash", archive_player_fields, "extralight",
         [&] {
             A_Light2(player, weapon);
             return player->extralight;
         },
         2},
        {"a new game of the commercial game's MAP00", archive_value_fields, "gamemap",
         [] {
             int episode = 1, map = 0;
             P_StartingMap(&episode, &map);
             return map;
         },
         0},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        const archive_field_t *field = P_FindField(row.fields, row.key);
        ASSERT_NE(field, nullptr);
        const int64_t made = row.make();
        EXPECT_EQ(made, row.made);
        EXPECT_TRUE(P_ValueFits(*field, made)) << made << " is outside " << field->low << " to " << field->high;
    }
    EXPECT_EQ(Save(), "");
    EXPECT_EQ(Load(), 1) << kvtest::SaveGame::Prompt();
}

} // namespace

} // namespace test_any_day
