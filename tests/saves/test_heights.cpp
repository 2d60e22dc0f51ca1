// Saves of levels at the edges of what a game reaches: a floor mover on
// its way to the 32000-unit top (or past the 32-bit edge with the old
// model), floors and ceilings at 32,000 and 32,767 units above and below
// with the player on them, a level played for 100 hours and up to the last
// tic its clock counts (and an item taken before the clock restarts, which
// comes back after it), a large generated level of every record kind many
// times over, and games whose patch gives values at the edges of 32 bits.
// Each is played, saved with the game's writer, loaded and played on; the
// sanitizer build stops at the first undefined sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/z_zone.h"
#include "frame/g_level.h"
#include "menus/m_menu.h"
#include "saves/g_demo.h"
#include "saves/g_load.h"
#include "saves/g_save.h"
#include "state/am_marks.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/g_optbind.h"
#include "state/p_playerrec.h"
#include "world/p_mapformat.h"
#include "world/p_ambient.h"
#include "world/p_init.h"
#include "world/p_levelsvc.h"
#include "world/p_lights.h"
#include "world/p_scroll.h"
#include "world/p_sight.h"
#include "world/p_spec.h"
#include "world/p_trace.h"
#include "support/save_game.h"
#include "support/save_level.h"
#include "support/test_env.h"

namespace
{

using Bytes = std::vector<uint8_t>;

constexpr int kPlayerType = 1;
constexpr int kMonsterType = 2;
constexpr int kMissileType = 3;
constexpr int kItemType = 4;
// Room in the type table for the types the play code spawns by number (the
// fog of an item that comes back).
constexpr int kTypes = MT_ItemFog + 1;
constexpr int kLookState = 800;
constexpr int kChaseState = 801;
constexpr int kReadyState = 802;

// The map of the test in play, for the loads' fresh start of the level.
const kvtest::MapData *loads_map;
std::unique_ptr<kvtest::TicHarness> *loads_level;

// What level set-up adds to a loaded map: the specials (and the tag
// lists they find sectors by) and the lines of sight.
void SetUpLevel()
{
    P_SpawnSpecials();
    P_BuildSightLines();
}

// The types of the test, set once per game as start-up does: the
// player's, solid; a monster that looks for the player and chases it; a
// missile; and the state the player's weapon waits in.
void SetUpTypes()
{
    mobjinfo[kPlayerType].flags = MF_SOLID | MF_SHOOTABLE;
    mobjinfo[kMonsterType].flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
    mobjinfo[kMonsterType].spawnstate = kLookState;
    mobjinfo[kMonsterType].seestate = kChaseState;
    mobjinfo[kMonsterType].speed = 8;
    mobjinfo[kMissileType].flags = MF_MISSILE | MF_NOGRAVITY | MF_DROPOFF;
    for (auto [state, action] : {std::pair{kLookState, ACT_Look}, std::pair{kChaseState, ACT_Chase},
                                 std::pair{kReadyState, ACT_WeaponReady}})
    {
        states[state] = states[1];
        states[state].action = action;
        states[state].tics = state == kReadyState ? 1 : 2;
        states[state].nextstate = state;
    }
}

// A map of the test played, saved with the game's writer into a private
// folder and loaded back as the load menu does; starting the saved level
// loads the map afresh.
class MapSave : public testing::Test
{
  protected:
    void SetUp() override
    {
        verbosity_ = verbosity;
        verbosity = PRINT_ERROR;
        comp_model_ = comp[comp_model];
        switchlist_ = switchlist;
        numswitches_ = numswitches;
        max_numswitches_ = max_numswitches;
        frame_hooks.set_music_cheat = [](int) {};
        frame_hooks.save_finished = []() {};
        frame_hooks.start_title = []() {};
        frame_hooks.init_new = [](int, int, int) {
            // The thing and state tables stay as start-up (and the test's
            // patch) made them, as they do in a game.
            const std::vector<state_t> frames(states, states + num_states);
            const std::vector<mobjinfo_t> types(mobjinfo, mobjinfo + num_mobj_types);
            loads_level->reset();
            kvtest::ClearLevelLists();
            *loads_level = std::make_unique<kvtest::TicHarness>(*loads_map, 900, kTypes);
            std::copy(frames.begin(), frames.end(), states);
            std::copy(types.begin(), types.end(), mobjinfo);
            SetUpLevel();
            playeringame[0] = 1;
        };
    }
    void TearDown() override
    {
        level_.reset();
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        comp[comp_model] = comp_model_;
        verbosity = verbosity_;
        gameaction = GAMEACTION_NONE;
        menuactive = 0;
        messageString = nullptr;
        // The switch table and the marks as the level set-up of the next
        // game finds them: the engine's own table, no marks, no visits.
        switchlist = switchlist_;
        numswitches = numswitches_;
        max_numswitches = max_numswitches_;
        markpointnum = 0;
        array_free(players[0].visitedlevels);
        players[0].visitedlevels = nullptr;
    }

    // Starts the map with player 0 at (x, y), facing east, a weapon ready;
    // a patch given is read once the types are set up, before anything
    // spawns, and player 0 then starts as a new game's player does.
    mobj_t *Start(const kvtest::MapData &map, int x, int y, const std::string &patch = "")
    {
        map_ = map;
        loads_map = &map_;
        loads_level = &level_;
        level_.reset();
        kvtest::ClearLevelLists();
        level_ = std::make_unique<kvtest::TicHarness>(map_, 900, kTypes);
        SetUpLevel();
        SetUpTypes();
        if (!patch.empty())
        {
            DEH_LoadBuffer("values.deh", patch.data(), patch.size());
        }
        mobj_t *mo = level_->SpawnPlayer(x, y, kPlayerType);
        if (!patch.empty())
        {
            G_PlayerReborn(0);
            players[0].mo = mo;
            mo->player = &players[0];
            mo->health = players[0].health;
        }
        players[0].pendingweapon = WP_NOCHANGE;
        P_SetPspritePtr(&players[0], PSPRITE_WEAPON, kReadyState);
        gamestate = GAMESTATE_LEVEL;
        gameaction = GAMEACTION_NONE;
        menuactive = 0;
        messageString = nullptr;
        return mo;
    }

    // Plays tics with the player's input.
    void Play(int tics, int8_t forward, int8_t side = 0)
    {
        for (int t = 0; t < tics; ++t)
        {
            players[0].cmd = {};
            players[0].cmd.forwardmove = forward;
            players[0].cmd.sidemove = static_cast<int8_t>((t / 8) % 2 ? side : -side);
            level_->RunTics(1);
        }
    }

    std::string Save(const char *name = "kestsav0.dsg")
    {
        const std::string path = dir_.File(name);
        std::vector<char> text(path.begin(), path.end());
        text.push_back('\0');
        DoSaveGame(text.data());
        return path;
    }

    int Load(const std::string &path)
    {
        messageString = nullptr;
        G_LoadGame(path.c_str(), 0, 0);
        return DoLoadGame(0);
    }

    kvtest::TempDir dir_;
    kvtest::SaveHooks hooks_{dir_.path};
    kvtest::MapData map_;
    std::unique_ptr<kvtest::TicHarness> level_;
    print_level_t verbosity_ = PRINT_ALWAYS;
    int comp_model_ = 0;
    int *switchlist_ = nullptr;
    int numswitches_ = 0;
    int max_numswitches_ = 0;
};

// A 512-unit room around a 128-unit inner sector tagged 1 whose two-sided
// lines have no lower textures; the west one is a walk-over raise to the
// shortest lower texture (type 30).  Player start west of it.
kvtest::MapData RaiseRoom(int16_t floor)
{
    kvtest::MapData map;
    kvtest::MapSector outer;
    outer.floor = floor;
    outer.ceiling = static_cast<int16_t>(floor + 256);
    const int room = map.AddSector(outer);
    kvtest::MapSector inner = outer;
    inner.tag = 1;
    const int middle = map.AddSector(inner);
    map.AddRoom(room, {{0, 0}, {0, 512}, {512, 512}, {512, 0}});
    map.AddWall(192, 192, 320, 192, room, middle);
    map.AddWall(320, 192, 320, 320, room, middle);
    map.AddWall(320, 320, 192, 320, room, middle);
    const int west = map.AddWall(192, 320, 192, 192, room, middle);
    map.lines[static_cast<size_t>(west)].special = 30;
    map.lines[static_cast<size_t>(west)].tag = 1;
    for (kvtest::MapSide &side : map.sides)
    {
        side.bottom = "-";
    }
    return map;
}

// The floor mover of the inner sector, or null.
floormover_t *InnerMover()
{
    return reinterpret_cast<floormover_t *>(sectors[1].floordata);
}

TEST_F(MapSave, FloorRisingToTheTopOfTheWorldIsSavedAndLoadedInMotion)
{
    // With the model of this program the top is 32000 units; with the old
    // model the shortest texture starts at the largest number, and the sum
    // with the floor wraps: 0x7FFFFFFF above a floor at 0, 4 units less
    // above a floor at -4.
    const struct
    {
        int model;
        int16_t floor;
        fixed_t dest;
    } cases[] = {
        {0, 0, 32000 * FRACUNIT},
        {0, -64, 31936 * FRACUNIT},
        {1, 0, INT32_MAX},
        {1, -4, INT32_MAX - 4 * FRACUNIT},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE("comp_model " + std::to_string(c.model) + ", floor " + std::to_string(c.floor));
        comp[comp_model] = c.model;
        Start(RaiseRoom(c.floor), 96, 256);
        Play(20, 50);
        ASSERT_NE(InnerMover(), nullptr) << "the walk-over line started the floor";
        EXPECT_EQ(InnerMover()->floordestheight, c.dest);
        Play(5, 0);
        const fixed_t height = sectors[1].floorheight;
        const std::string path = Save();
        const uint64_t saved = kvtest::PlayDigest();
        Play(10, 0);
        ASSERT_EQ(Load(path), 1) << kvtest::SaveGame::Prompt();
        EXPECT_EQ(kvtest::PlayDigest(), saved);
        ASSERT_NE(InnerMover(), nullptr);
        EXPECT_EQ(InnerMover()->floordestheight, c.dest);
        Play(10, 0);
        EXPECT_NE(sectors[1].floorheight, height) << "the floor moves on";
    }
}

// The last aim of a level names one of its things; a save made at the start
// of the next level, before any aim there, names none of them and loads.
TEST_F(MapSave, SaveAtANewLevelsStartLoadsWhateverTheLastLevelAimedAt)
{
    linetarget = Start(RaiseRoom(0), 96, 256);
    Play(2, 0);
    Start(RaiseRoom(0), 96, 256);
    const std::string path = Save();
    ASSERT_EQ(Load(path), 1) << kvtest::SaveGame::Prompt();
    EXPECT_EQ(linetarget, nullptr);
}

// Rooms at the top and the bottom of what a classic map holds, west to
// east: a ledge (floor 32,000, ceiling 32,767 units), a hall from 0 up to
// 32,767 units, a hall from -32,000 up to 700 units and a pit (-32,767 to
// -31,900 units).  Apart from them a closed cell with floor and ceiling at
// 32,767 units and one with both at -32,767.  (A room from the bottom of
// the world to its top would be too tall: its height wraps below 0, and
// nothing enters it.)
kvtest::MapData EdgeRooms()
{
    kvtest::MapData map;
    const struct
    {
        int16_t floor, ceiling;
    } rooms[] = {{32000, 32767}, {0, 32767}, {-32000, 700}, {-32767, -31900}};
    int previous = -1;
    int x0 = 0;
    for (const auto &room : rooms)
    {
        kvtest::MapSector sector;
        sector.floor = room.floor;
        sector.ceiling = room.ceiling;
        const int s = map.AddSector(sector);
        const int x1 = x0 + 256;
        map.AddWall(x0, 256, x1, 256, s);
        map.AddWall(x1, 0, x0, 0, s);
        if (previous >= 0)
        {
            map.AddWall(x0, 256, x0, 0, s, previous);
        }
        else
        {
            map.AddWall(x0, 0, x0, 256, s);
        }
        previous = s;
        x0 = x1;
    }
    map.AddWall(x0, 256, x0, 0, previous);
    for (int16_t height : {int16_t{32767}, int16_t{-32767}})
    {
        kvtest::MapSector sector;
        sector.floor = sector.ceiling = height;
        const int x = height > 0 ? 1536 : 1792;
        map.AddRoom(map.AddSector(sector), {{x, 0}, {x, 128}, {x + 128, 128}, {x + 128, 0}});
    }
    return map;
}

TEST_F(MapSave, PlayerAtTheTopAndTheBottomOfTheWorldPlaysSavesAndLoads)
{
    const struct
    {
        const char *where;
        int x, y;
        int8_t forward;
        fixed_t floor;   // where the player ends
    } cases[] = {
        {"off the ledge, down two halls into the pit", 128, 128, 25, -32767 * FRACUNIT},
        {"in the cell at the top", 1600, 64, 25, 32767 * FRACUNIT},
        {"in the cell at the bottom", 1856, 64, 25, -32767 * FRACUNIT},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.where);
        Start(EdgeRooms(), c.x, c.y);
        // A monster in each room and cell, and a missile rising to the top
        // of the hall.
        for (int x : {200, 456, 712, 968, 1640, 1896})
        {
            level_->Spawn(x, x < 1536 ? 200 : 100, kMonsterType);
        }
        mobj_t *missile = level_->Spawn(384, 128, kMissileType, 32700 * FRACUNIT);
        missile->momz = 20 * FRACUNIT;
        missile->momx = FRACUNIT;
        Play(300, c.forward, 10);
        const std::string path = Save();
        const uint64_t saved = kvtest::PlayDigest();
        Play(35, 0);
        ASSERT_EQ(Load(path), 1) << kvtest::SaveGame::Prompt();
        EXPECT_EQ(kvtest::PlayDigest(), saved);
        Play(700, c.forward, 10);
        EXPECT_EQ(players[0].mo->z, c.floor);
        EXPECT_EQ(players[0].mo->floorz, c.floor);
    }
}

TEST_F(MapSave, LevelPlayedForHoursSavesAndLoadsUpToItsLastTic)
{
    // 100 hours of play, and the last tics the level's clock counts, with
    // the player walking and the weapon bobbing at its fastest.
    const int bobbing = weapon_bobbing_speed_pct;
    weapon_bobbing_speed_pct = 300;
    for (int time : {100 * 3600 * 35, INT32_MAX - 20})
    {
        SCOPED_TRACE(time);
        Start(EdgeRooms(), 128, 128);
        leveltime = time;
        Play(10, 25, 10);
        const std::string path = Save();
        const uint64_t saved = kvtest::PlayDigest();
        Play(10, 0);
        ASSERT_EQ(Load(path), 1) << kvtest::SaveGame::Prompt();
        EXPECT_EQ(leveltime, time + 10);
        EXPECT_EQ(kvtest::PlayDigest(), saved);
        Play(20, 25, 10);
        EXPECT_EQ(leveltime, time == INT32_MAX - 20 ? 9 : time + 30) << "after its last value the clock starts at 0";
    }
    weapon_bobbing_speed_pct = bobbing;
}

// A large generated level holding every kind of record the writer knows,
// each many times over: 1,024 sectors in a grid, movers of every kind
// (running, stopped and finished), lights of every kind, scrollers,
// pushers, friction, ambient emitters, things with tids and things removed
// while still named, changed lines and sides, every switch timer running,
// thousands of automap marks and visited levels.  The game's own save of it
// loads back to the state it was saved in.
TEST_F(MapSave, LargeLevelOfEveryRecordKindSavesAndLoads)
{
    constexpr int kCols = 32, kRows = 32;
    kvtest::MapData map = kvtest::GridMap("MAP01", kCols, kRows, 128, false);
    for (size_t i = 0; i < map.sectors.size(); ++i)
    {
        map.sectors[i].tag = static_cast<int16_t>(1 + i % 8);
    }
    Start(map, 64, 64);
    const auto tagged = [](int tag) {
        line_t line = lines[0];
        line.tag = static_cast<int16_t>(tag);
        return line;
    };
    // Movers: doors opening, crushers running and stopped, floors rising,
    // lifts running, stopped and finished, elevators.
    line_t door = tagged(1), crusher = tagged(2), floor = tagged(3), lift = tagged(4), elevator = tagged(5),
           finished = tagged(7), stopped = tagged(8);
    EV_DoDoor(&door, DOOR_NORMAL);
    EV_DoCeiling(&crusher, CEIL_CRUSH_AND_RAISE);
    EV_DoCeiling(&stopped, CEIL_CRUSH_AND_RAISE);
    EV_DoFloor(&floor, FLOOR_RAISE_512);
    EV_DoPlat(&lift, PLAT_PERPETUAL_RAISE, 0);
    EV_DoPlat(&finished, PLAT_DOWN_WAIT_UP_STAY, 0);
    EV_DoElevator(&elevator, ELEV_DOWN);
    // Lights, scrollers, pushers, friction and emitters in the sectors of
    // tag 6, and a wall scroller on every tenth side.
    for (int i = 5; i < numsectors; i += 8)
    {
        sector_t *sec = &sectors[i];
        switch (i / 8 % 4)
        {
            case 0: P_SpawnLightFlash(sec); break;
            case 1: P_SpawnStrobeFlash(sec, SLOWDARK, 0); break;
            case 2: P_SpawnGlowingLight(sec); break;
            default: P_SpawnFireFlicker(sec); break;
        }
        for (void (*function)(thinker_t *) : {T_ParamScrollFloorAdapter, T_ParamScrollCeilingAdapter})
        {
            scroller_t *scroller = kvtest::AddThinker<scroller_t>(function);
            scroller->dx = FRACUNIT;
            scroller->affectee = i;
            scroller->control = -1;
            scroller->type = 1;
        }
        pusher_t *wind = kvtest::AddThinker<pusher_t>(T_PusherAdapter);
        wind->type = 2;
        wind->x_mag = 1;
        wind->magnitude = 1;
        wind->affectee = i;
        friction_t *ice = kvtest::AddThinker<friction_t>(T_FrictionAdapter);
        ice->friction = 0xF900;
        ice->movefactor = 0x400;
        ice->affectee = i;
    }
    for (int i = 0; i < numsides; i += 10)
    {
        Add_Scroller(FRACUNIT, 0, -1, i, 0);
    }
    // Things: monsters and solid things in every cell, every tenth with a
    // tid, every twentieth removed while the next still targets it, and an
    // emitter on every fiftieth.
    std::vector<mobj_t *> things;
    for (int j = 0; j < kRows; ++j)
    {
        for (int i = 0; i < kCols; ++i)
        {
            for (int k = 0; k < 2; ++k)
            {
                if (i + j == 0)
                {
                    continue;   // the player's cell
                }
                things.push_back(level_->Spawn(i * 128 + 32 + k * 64, j * 128 + 32 + k * 64,
                                               k ? kMonsterType : kPlayerType));
            }
        }
    }
    for (size_t n = 0; n + 1 < things.size(); ++n)
    {
        mobj_t *mo = things[n];
        if (n % 10 == 5)
        {
            mo->tid = static_cast<int>(n);
            P_LinkTid(mo, mo->tid);
        }
        if (n % 50 == 1)
        {
            ambient_t *amb = kvtest::AddThinker<ambient_t>(T_AmbientSoundAdapter);
            P_SetCountedRef(&amb->source, mo);
            amb->origin = mo;
            amb->ambient_data.mode = 1;
            amb->ambient_data.volume_scale = 64;
            amb->wait_tics = 30;
        }
    }
    for (size_t n = 20; n + 1 < things.size(); n += 20)
    {
        P_SetCountedRef(&things[n + 1]->target, things[n]);
        P_RemoveMobj(things[n]);
    }
    // Changed lines and sides: a once-only switch on every other line, the
    // timers of the repeatable ones all running.
    static int switch_pairs[] = {100, 101, -1};
    switchlist = switch_pairs;
    numswitches = 1;
    for (int i = 0; i < numlines; i += 2)
    {
        sides[lines[i].sidenum[0]].midtexture = 100;
        lines[i].special = i < 2 * MAXBUTTONS ? 62 : 7;
        P_ChangeSwitchTexture(&lines[i], i < 2 * MAXBUTTONS);
    }
    // Automap marks by the thousand, and as many visited levels as the game
    // can have been on.
    constexpr int kMarks = 5000;
    if (markpoints)
    {
        Z_Free(markpoints);
    }
    markpoints = static_cast<markpoint_t *>(Z_Malloc(kMarks * sizeof(markpoint_t), TAG_STATIC, nullptr));
    markpointnum_max = kMarks;
    for (int m = 0; m < kMarks; ++m)
    {
        markpoints[m] = {(m % 4096) << 12, (m / 4096 * 64) << 12, m % 7};
    }
    markpointnum = kMarks;
    for (int level = 1; level <= P_LevelCapacity(); ++level)
    {
        array_push(players[0].visitedlevels, (level_t{1, level}));
    }

    Play(70, 25, 10);
    EV_CeilingCrushStop(&stopped);
    EV_StopPlat(&lift);
    const std::string path = Save();
    const uint64_t saved = kvtest::PlayDigest();
    // Many times the fixture level's counts.
    kvtest::JsonNode root = kvtest::ParseJson(kvtest::ArchiveText());
    EXPECT_GT(root["thinkers"].elements.size(), 3000u);
    EXPECT_GT(root["msecnodes"].elements.size(), 1000u);
    EXPECT_GT(root["dirty_sides"].elements.size(), 1000u);
    EXPECT_GT(root["ceilinglist"].elements.size(), 200u);
    EXPECT_GT(root["platlist"].elements.size(), 200u);
    Play(20, 0);
    ASSERT_EQ(Load(path), 1) << kvtest::SaveGame::Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), saved);
    Play(35, 25, 10);
}

// An item taken shortly before the level's clock restarts at 0 comes back
// 30 seconds later, after the restart, in a game loaded from a save made
// near the clock's last value.
TEST_F(MapSave, ItemTakenBeforeTheClockRestartsRespawnsAfterIt)
{
    const int deathmatch_was = deathmatch;
    Start(EdgeRooms(), 128, 128);
    const int item = kItemType;
    mobjinfo[item].flags = MF_SPECIAL;
    mobjinfo[item].editornum = 2018;
    leveltime = INT32_MAX - 200;
    const std::string path = Save();
    ASSERT_EQ(Load(path), 1) << kvtest::SaveGame::Prompt();
    // Items come back in a deathmatch of the second kind (a load from the
    // menu ends any network game).
    deathmatch = 2;
    const auto items = [] {
        int n = 0;
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            n += th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == item;
        }
        return n;
    };
    mobj_t *taken = level_->Spawn(200, 200, item);
    taken->spawnpoint.x = 200;
    taken->spawnpoint.y = 200;
    taken->spawnpoint.type = static_cast<int16_t>(mobjinfo[item].editornum);
    P_RemoveMobj(taken);
    Play(1050, 0);
    EXPECT_LT(leveltime, 1000) << "the clock restarted";
    EXPECT_EQ(items(), 0) << "an item comes back 30 seconds after it was taken";
    Play(2, 0);
    EXPECT_EQ(items(), 1);
    deathmatch = deathmatch_was;
}

// Whether the save being written is the periodic auto-save.
int periodic_save;

// What the patches of a test change beside the level's thing and state
// tables, put back when it goes away.
struct PatchedTables
{
    int health = deh_initial_health, bullets = deh_initial_bullets, max_health = deh_max_health;
    bool set_max_health = deh_set_maxhealth;
    std::vector<int> max_ammo = std::vector<int>(std::begin(maxammo), std::end(maxammo));

    ~PatchedTables()
    {
        deh_initial_health = health;
        deh_initial_bullets = bullets;
        deh_max_health = max_health;
        deh_set_maxhealth = set_max_health;
        std::copy(max_ammo.begin(), max_ammo.end(), maxammo);
        DEH_Reset();
    }
};

// The first monster of the test in the thinker list.
mobj_t *Monster()
{
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        mobj_t *mo = reinterpret_cast<mobj_t *>(th);
        if (th->function == P_MobjThinker && mo->type == kMonsterType)
        {
            return mo;
        }
    }
    return nullptr;
}

// A game whose patch gives values at the edges of 32 bits is saved as the
// game saves it, by the periodic auto-save and from the menu, and each save
// loads and plays on with the patched values: any 32-bit amount, a state's
// duration counting on below -1, and a monster's size held where the patch
// is read to what the collision code can compare, with a line naming the
// patch, the entry and the value.
TEST_F(MapSave, GameOfPatchedValuesSavesLoadsAndPlays)
{
    const auto durations = [](int32_t low, int32_t high) {
        return [low, high] {
            ASSERT_NE(Monster(), nullptr);
            EXPECT_GE(Monster()->tics, low);
            EXPECT_LE(Monster()->tics, high);
            EXPECT_GE(players[0].psprites[PSPRITE_WEAPON].tics, low);
            EXPECT_LE(players[0].psprites[PSPRITE_WEAPON].tics, high);
        };
    };
    const struct
    {
        const char *what;
        const char *patch;
        const char *line;   // what the patch reader says of a value it holds
        std::function<void()> expect;
    } cases[] = {
        {"a monster's hit points 1,000,000,000", "Thing 3\nHit points = 1000000000\n", nullptr,
         [] {
             ASSERT_NE(Monster(), nullptr);
             EXPECT_EQ(Monster()->health, 1000000000);
         }},
        {"initial bullets 600,000,000 with max ammo 700,000,000",
         "Misc 0\nInitial Bullets = 600000000\n\nAmmo 0\nMax ammo = 700000000\n", nullptr,
         [] {
             EXPECT_EQ(players[0].ammo[AMMO_CLIP], 600000000);
             EXPECT_EQ(players[0].maxammo[AMMO_CLIP], 700000000);
         }},
        {"initial and max health 600,000,000", "Misc 0\nInitial Health = 600000000\nMax Health = 600000000\n",
         nullptr,
         [] {
             EXPECT_EQ(players[0].health, 600000000);
             EXPECT_EQ(players[0].mo->health, 600000000);
         }},
        {"two states' durations 2,000,000,000",
         "Frame 800\nDuration = 2000000000\n\nFrame 802\nDuration = 2000000000\n", nullptr,
         durations(2000000000 - 2000, 2000000000)},
        {"the same durations -2", "Frame 800\nDuration = -2\n\nFrame 802\nDuration = -2\n", nullptr,
         durations(-2000, -3)},
        {"a monster's width 2^30", "Thing 3\nWidth = 1073741824\n",
         "values.deh:2: Thing 3 Width 1073741824 is held to 1073741823",
         [] {
             ASSERT_NE(Monster(), nullptr);
             EXPECT_EQ(Monster()->radius, MAX_THING_SIZE);
         }},
        {"its height 2^30", "Thing 3\nHeight = 1073741824\n",
         "values.deh:2: Thing 3 Height 1073741824 is held to 1073741823",
         [] {
             ASSERT_NE(Monster(), nullptr);
             EXPECT_EQ(Monster()->height, MAX_THING_SIZE);
         }},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        PatchedTables tables;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        verbosity = PRINT_WARNING;
        Start(EdgeRooms(), 128, 128, c.patch);
        verbosity = PRINT_ERROR;
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find(" is held to ") != std::string::npos, c.line != nullptr) << said;
        if (c.line)
        {
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
        }
        level_->Spawn(200, 200, kMonsterType);
        Play(35, 25, 10);
        c.expect();

        // The periodic auto-save and a save from the menu, each a new file.
        frame_hooks.saving_periodic_autosave = [] { return periodic_save; };
        periodic_save = 1;
        char *name = G_AutoSaveName();
        const std::string autosave = name;
        std::free(name);
        const std::string menu = dir_.File("kestsav0.dsg");
        for (const std::string &path : {autosave, menu})
        {
            std::remove(path.c_str());
            periodic_save = path == autosave;
            std::vector<char> text(path.begin(), path.end());
            text.push_back('\0');
            DoSaveGame(text.data());
            G_WaitForSaves();
            ASSERT_FALSE(kvtest::ReadFile(path).empty()) << "the game saves to " << path;
        }
        periodic_save = 0;
        Play(10, 0);
        for (const std::string &path : {autosave, menu})
        {
            SCOPED_TRACE(path);
            ASSERT_EQ(Load(path), 1) << kvtest::SaveGame::Prompt();
            c.expect();
            Play(35, 25, 10);
            c.expect();
        }
    }
}

} // namespace
