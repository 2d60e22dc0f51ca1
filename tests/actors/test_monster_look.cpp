// Monster target search on map-builder levels: the noise flood through
// open, closed and sound-blocking lines waking (or not) an idle monster,
// the single-player look-around order of the player search, a friend
// finding an enemy monster, and the riot-mode search's draws from the tic's
// budget.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "actors/p_actions.h"
#include "actors/p_cheats.h"
#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_ticcost.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "support/map_builder.h"
#include "support/sight_table.h"
#include "support/tic_harness.h"
#include "world/p_map.h"
#include "world/p_sight.h"

namespace test_monster_look
{

namespace
{

constexpr int kPlayer = 1;
constexpr int kMonster = 2;
constexpr int kSpawnState = 1;
constexpr int kSeeState = 2;

// Four 256-unit rooms in a row along x (sector i spans 256 i .. 256 i + 256,
// 0 .. 256 in y), joined by two-sided lines; doors[i] closes the sector
// (ceiling down on the floor), blocks[i] puts ML_BLOCKSOUND on the line
// between sectors i and i + 1.
kvtest::MapData Corridor(std::vector<bool> doors, std::vector<bool> blocks)
{
    kvtest::MapData map;
    for (int i = 0; i < 4; ++i)
    {
        kvtest::MapSector s;
        s.ceiling = doors[i] ? 0 : 128;
        map.AddSector(s);
    }
    for (int i = 0; i < 4; ++i)
    {
        const int x0 = 256 * i, x1 = x0 + 256;
        map.AddWall(x0, 256, x1, 256, i);
        map.AddWall(x1, 0, x0, 0, i);
    }
    map.AddWall(0, 0, 0, 256, 0);
    map.AddWall(1024, 256, 1024, 0, 3);
    for (int i = 0; i < 3; ++i)
    {
        const int x = 256 * (i + 1);
        const int line = map.AddWall(x, 256, x, 0, i, i + 1);
        if (blocks[i])
        {
            map.lines[line].flags |= ML_BLOCKSOUND;
        }
    }
    map.AddThing(32, 32, 1);
    return map;
}

int sight_calls;
bool (*real_sight)(mobj_t *, mobj_t *);
bool CountingSight(mobj_t *a, mobj_t *b)
{
    ++sight_calls;
    return real_sight(a, b);
}

class MonsterLook : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_version_ = demo_version;
        memcpy(saved_comp_, comp, sizeof(comp));
        memcpy(saved_ingame_, playeringame, sizeof(playeringame));
        saved_player_ = players[0];
        saved_riot_ = riotmode;
        saved_sight_ = P_CheckSight;
        memset(comp, 0, sizeof(comp));
        memset(playeringame, 0, sizeof(playeringame));
        riotmode = 0;
        demo_version = 221;
        sight_calls = 0;
    }
    void TearDown() override
    {
        sight_.reset();
        harness_.reset();
        P_CheckSight = saved_sight_;
        demo_version = saved_version_;
        memcpy(comp, saved_comp_, sizeof(comp));
        memcpy(playeringame, saved_ingame_, sizeof(playeringame));
        players[0] = saved_player_;
        riotmode = saved_riot_;
    }
    kvtest::TicHarness &Load(const kvtest::MapData &map)
    {
        sight_.reset();
        harness_.reset();
        harness_ = std::make_unique<kvtest::TicHarness>(map);
        sight_ = std::make_unique<kvtest::SightTable>();
        mobjinfo[kPlayer].flags = MF_SOLID | MF_SHOOTABLE | MF_FRIEND;
        mobjinfo[kMonster].flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
        mobjinfo[kMonster].seestate = kSeeState;
        mobjinfo[kMonster].spawnstate = kSpawnState;
        return *harness_;
    }
    mobj_t *SpawnPlayer(int x, int y)
    {
        return harness_->SpawnPlayer(x, y, kPlayer);
    }
    std::unique_ptr<kvtest::TicHarness> harness_;
    std::unique_ptr<kvtest::SightTable> sight_;
    int saved_version_ = 0, saved_riot_ = 0;
    int saved_comp_[COMP_TOTAL] = {};
    int saved_ingame_[MAXPLAYERS] = {};
    player_t saved_player_{};
    bool (*saved_sight_)(mobj_t *, mobj_t *) = nullptr;
};

TEST_F(MonsterLook, NoiseFloodsThroughOpenLinesAndWakesOnlyMonstersItReaches)
{
    struct Row
    {
        const char *name;
        std::vector<bool> doors, blocks;
        bool notarget;
        std::vector<bool> reached; // sectors 0..3
    };
    const Row rows[] = {
        {"all open", {false, false, false, false}, {false, false, false}, false, {true, true, true, true}},
        {"closed door in sector 2", {false, false, true, false}, {false, false, false}, false, {true, true, false, false}},
        {"one blocking line", {false, false, false, false}, {true, false, false}, false, {true, true, true, true}},
        {"two blocking lines", {false, false, false, false}, {true, false, true}, false, {true, true, true, false}},
        {"no-target player", {false, false, false, false}, {false, false, false}, true, {false, false, false, false}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        kvtest::TicHarness &h = Load(Corridor(row.doors, row.blocks));
        mobj_t *player = SpawnPlayer(64, 128);
        if (row.notarget)
        {
            players[0].cheats |= PLAYER_CHEAT_NOTARGET;
        }
        // A monster in the last room, facing away from the player.
        mobj_t *monster = h.Spawn(960, 128, kMonster);
        monster->angle = 0;
        P_SetMobjState(monster, kSpawnState);
        P_NoiseAlert(player, player);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(sectors[i].soundtarget == player, row.reached[i]);
        }
        A_Look(monster);
        EXPECT_EQ(monster->target == player, row.reached[3]);
        EXPECT_EQ(monster->state == &states[kSeeState], row.reached[3]);
    }
}

TEST_F(MonsterLook, SingleSearchLooksAtTheOnlyPlayerAtMostOnce)
{
    // Player behind a closed door: never seen.  From lastlook 0 the search
    // (or 3) traces player 0 once and gives up; from lastlook 1 it meets
    // player 0 at the stop index and gives up without a trace.  All leave
    // lastlook at 0.  In sight, the player is
    // taken and held for 60 tics (not under comp_pursuit).
    kvtest::TicHarness &h = Load(Corridor({false, true, false, false}, {false, false, false}));
    mobj_t *player = SpawnPlayer(64, 128);
    mobj_t *monster = h.Spawn(700, 128, kMonster);
    real_sight = P_CheckSight;
    P_CheckSight = CountingSight;
    for (int lastlook : {0, 1, 3})
    {
        SCOPED_TRACE(lastlook);
        sight_calls = 0;
        monster->lastlook = static_cast<int16_t>(lastlook);
        EXPECT_EQ(P_LookForPlayers(monster, 1), 0);
        EXPECT_EQ(sight_calls, lastlook == 1 ? 0 : 1);
        EXPECT_EQ(monster->lastlook, 0);
        EXPECT_EQ(monster->target, nullptr);
    }

    mobj_t *near = h.Spawn(200, 128, kMonster);
    for (int pursuit : {0, 1})
    {
        SCOPED_TRACE(pursuit);
        comp[comp_pursuit] = pursuit;
        near->threshold = 0;
        near->lastlook = 0;
        EXPECT_EQ(P_LookForPlayers(near, 1), 1);
        EXPECT_EQ(near->target, player);
        EXPECT_EQ(near->threshold, pursuit ? 0 : 60);
    }
}

TEST_F(MonsterLook, ConeHidesThingsBehindUnlessClose)
{
    kvtest::TicHarness &h = Load(Corridor({false, false, false, false}, {false, false, false}));
    mobj_t *player = SpawnPlayer(400, 128);
    struct Row
    {
        int x;
        angle_t angle;
        bool seen;
    };
    const Row rows[] = {{200, 0, true}, {600, 0, false}, {440, 0, true}, {600, ANG180, true}};
    for (const Row &row : rows)
    {
        SCOPED_TRACE(testing::Message() << "x " << row.x << " angle " << row.angle);
        mobj_t *monster = h.Spawn(row.x, 128, kMonster);
        monster->angle = row.angle;
        monster->lastlook = 0; // player 0 first
        EXPECT_EQ(P_LookForPlayers(monster, 0), row.seen ? 1 : 0);
        EXPECT_EQ(monster->target == player, row.seen);
        P_RemoveMobj(monster);
    }
}

// At the far edges of the map the differences wrap, as everywhere else: a
// thing on the opposite edge, behind the searcher, counts as one unit past
// it and goes unseen without a trace.
TEST_F(MonsterLook, ConeAtTheEdgesOfTheMapWraps)
{
    P_CheckSight = CountingSight;
    real_sight = [](mobj_t *, mobj_t *) { return true; };
    struct Row
    {
        const char *label;
        int ax, ay;
        angle_t angle;
        int mx, my;
    };
    const Row rows[] = {{"across the top edge", 0, 32767, ANG270, -100, -32768},
                        {"across the right edge", 32767, 0, ANG180, -32768, 100}};
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        mobj_t actor{}, mo{};
        actor.x = static_cast<fixed_t>(static_cast<uint32_t>(row.ax) << FRACBITS);
        actor.y = static_cast<fixed_t>(static_cast<uint32_t>(row.ay) << FRACBITS);
        actor.angle = row.angle;
        mo.x = static_cast<fixed_t>(static_cast<uint32_t>(row.mx) << FRACBITS);
        mo.y = static_cast<fixed_t>(static_cast<uint32_t>(row.my) << FRACBITS);
        sight_calls = 0;
        EXPECT_FALSE(P_IsVisible(&actor, &mo, 0));
        EXPECT_EQ(sight_calls, 0);
        EXPECT_TRUE(P_IsVisible(&actor, &mo, 1));
        EXPECT_EQ(sight_calls, 1);
    }
}

TEST_F(MonsterLook, FriendTakesAVisibleEnemyAndMovesItToTheEndOfItsList)
{
    kvtest::TicHarness &h = Load(Corridor({false, false, false, false}, {false, false, false}));
    mobj_t *friend_ = h.Spawn(100, 128, kMonster);
    friend_->flags |= MF_FRIEND;
    P_RelinkThinkerClass(&friend_->thinker);
    mobj_t *first = h.Spawn(300, 64, kMonster);
    mobj_t *second = h.Spawn(900, 200, kMonster);
    ASSERT_EQ(thinkerclasscap[THINKER_CLASS_ENEMY].cnext, &first->thinker);
    EXPECT_EQ(P_LookForMonsters(friend_, 1), 1);
    EXPECT_EQ(friend_->target, first);
    EXPECT_EQ(thinkerclasscap[THINKER_CLASS_ENEMY].cprev, &first->thinker);
    EXPECT_EQ(thinkerclasscap[THINKER_CLASS_ENEMY].cnext, &second->thinker);
}

// In riot mode the search walks every thinker for the nearest living
// thing: in a play tic it draws each thinker it passes (and its lines of
// sight what they cross), and it is never cut, so in a tic whose budget is spent it
// still finds the nearest, last in the list.
TEST_F(MonsterLook, RiotSearchDrawsEachThingAndSightAndIsNeverCut)
{
    kvtest::TicHarness &h = Load(Corridor({false, false, false, false}, {false, false, false}));
    riotmode = 1;
    real_sight = P_CheckSight;
    P_CheckSight = CountingSight;
    mobj_t *searcher = h.Spawn(100, 128, kMonster);
    constexpr int kCrowd = 20;
    for (int i = 0; i < kCrowd; ++i)
    {
        h.Spawn(400 + 30 * i, 64 + 8 * i, kMonster);
    }
    mobj_t *nearest = h.Spawn(160, 128, kMonster);
    P_BeginTicBudget();
    P_TicCost(P_TIC_BUDGET);
    const int64_t before = P_TicBudgetSpent();
    EXPECT_EQ(P_LookForAnyTargets(searcher, 1), 1);
    EXPECT_EQ(searcher->target, nearest);
    EXPECT_GE(sight_calls, 1);
    EXPECT_GE(P_TicBudgetSpent() - before, (kCrowd + 2) * P_COST_THINKER);
    P_EndTicBudget();
}

} // namespace

} // namespace test_monster_look
