// Monster walk and chase on map-builder levels: walking around a pillar to
// reach the player, staying on a high ledge above the player, and the
// 45-degree turn of each chase step toward the walking direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "actors/p_actions.h"
#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_settings.h"
#include "core/m_fixed.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "support/map_builder.h"
#include "support/sight_table.h"
#include "support/tic_harness.h"
#include "world/p_maputl.h"

namespace test_monster_chase
{

namespace
{

// Runs A_Chase directly, without running tics, on small built levels and checks where the monster
// ends up and which way it faces. The fixture saves the engine globals it changes, sets a fixed
// rule set, and restores them afterwards. Load must come before any spawn, because it builds the
// harness and then fills in the two thing types the tests spawn. Two tests repeat under demo
// versions 109, 202 and 221, reloading the level each time so that no position carries over.
constexpr fixed_t U = FRACUNIT;
constexpr int kPlayer = 1;
constexpr int kMonster = 2;
constexpr int kSpawnState = 1;
constexpr int kSeeState = 2;

// A 768 x 512 room with a solid 128 x 256 pillar in its middle.
kvtest::MapData PillarRoom()
{
    kvtest::MapData map;
    map.AddSector({0, 128});
    map.AddRoom(0, {{0, 0}, {0, 512}, {768, 512}, {768, 0}});
    // The pillar's lines run counter-clockwise while the room's outer ring runs clockwise. A
    // line's front is on its right, so both sets face the floor between them; turning one round
    // would put its front side inside the pillar.
    map.AddWall(320, 128, 448, 128, 0);
    map.AddWall(448, 128, 448, 384, 0);
    map.AddWall(448, 384, 320, 384, 0);
    map.AddWall(320, 384, 320, 128, 0);
    map.AddThing(32, 32, 1);
    return map;
}

class MonsterChase : public testing::Test
{
  protected:
    // The saved values go into members before anything is overwritten, since TearDown restores
    // from them. Clearing comp and playeringame starts each test with the compatibility flags off
    // and nobody in the game until SpawnPlayer is called.
    void SetUp() override
    {
        saved_version_ = demo_version;
        memcpy(saved_comp_, comp, sizeof(comp));
        memcpy(saved_ingame_, playeringame, sizeof(playeringame));
        saved_player_ = players[0];
        saved_options_[0] = monster_backing;
        saved_options_[1] = monster_avoid_hazards;
        saved_options_[2] = monster_friction;
        saved_options_[3] = help_friends;
        memset(comp, 0, sizeof(comp));
        memset(playeringame, 0, sizeof(playeringame));
        monster_backing = 0;
        monster_avoid_hazards = 1;
        monster_friction = 1;
        help_friends = 0;
        demo_version = 221;
    }
    void TearDown() override
    {
        // The sight table goes before the harness, in reverse of the order Load built them, and
        // both go before the globals are put back.
        sight_.reset();
        harness_.reset();
        demo_version = saved_version_;
        memcpy(comp, saved_comp_, sizeof(comp));
        memcpy(playeringame, saved_ingame_, sizeof(playeringame));
        players[0] = saved_player_;
        monster_backing = saved_options_[0];
        monster_avoid_hazards = saved_options_[1];
        monster_friction = saved_options_[2];
        help_friends = saved_options_[3];
    }
    // May be called repeatedly in one test: the old pair is destroyed before the new harness is
    // made, so two levels never exist side by side. Pointers to things from an earlier Load must
    // not be used afterwards.
    kvtest::TicHarness &Load(const kvtest::MapData &map)
    {
        sight_.reset();
        harness_.reset();
        harness_ = std::make_unique<kvtest::TicHarness>(map);
        sight_ = std::make_unique<kvtest::SightTable>();
        mobjinfo[kPlayer].flags = MF_SOLID | MF_SHOOTABLE | MF_FRIEND;
        mobjinfo_t &monster = mobjinfo[kMonster];
        monster.flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
        monster.spawnstate = kSpawnState;
        monster.seestate = kSeeState;
        monster.speed = 8;
        monster.radius = 20 * U;
        return *harness_;
    }
    mobj_t *SpawnPlayer(int x, int y)
    {
        return harness_->SpawnPlayer(x, y, kPlayer);
    }
    // The target goes through P_SetCountedRef because the engine counts references to things; a
    // plain assignment would leave that count wrong. DIR_NONE makes the first A_Chase choose a
    // direction rather than follow a leftover one.
    mobj_t *SpawnChaser(int x, int y, mobj_t *target)
    {
        mobj_t *mo = harness_->Spawn(x, y, kMonster);
        P_SetMobjState(mo, kSeeState);
        P_SetCountedRef(&mo->target, target);
        mo->movedir = DIR_NONE;
        return mo;
    }
    std::unique_ptr<kvtest::TicHarness> harness_;
    std::unique_ptr<kvtest::SightTable> sight_;
    int saved_version_ = 0;
    int saved_options_[4] = {};
    int saved_comp_[COMP_TOTAL] = {};
    int saved_ingame_[MAXPLAYERS] = {};
    player_t saved_player_{};
};

TEST_F(MonsterChase, WalksAroundAPillarToReachThePlayer)
{
    for (int level : {109, 202, 221})
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        demo_version = level;
        Load(PillarRoom());
        mobj_t *player = SpawnPlayer(608, 256);
        mobj_t *monster = SpawnChaser(160, 256, player);
        fixed_t closest = P_AproxDistance(player->x - monster->x, player->y - monster->y);
        // At 8 units a step, 400 calls allow at most 400 * 8 = 3200 units of straight walking,
        // ample for the detour. The smallest distance is kept, so where the monster stands after
        // the last call does not matter.
        for (int step = 0; step < 400; ++step)
        {
            A_Chase(monster);
            closest = std::min(closest, P_AproxDistance(player->x - monster->x, player->y - monster->y));
        }
        // Straight through is 448 units: it went around the pillar.
        EXPECT_LT(closest, 64 * U);
        EXPECT_EQ(monster->target, player);
    }
}

TEST_F(MonsterChase, DoesNotStepOffAHighLedge)
{
    for (int level : {109, 202, 221})
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        demo_version = level;
        Load(kvtest::LedgeMap());
        mobj_t *player = SpawnPlayer(600, 128);
        mobj_t *monster = SpawnChaser(128, 128, player);
        fixed_t east = monster->x;
        for (int step = 0; step < 300; ++step)
        {
            A_Chase(monster);
            east = std::max(east, monster->x);
            // An ASSERT, since once the height has changed the remaining steps say nothing about
            // the ledge.
            ASSERT_EQ(monster->z, 64 * U);
        }
        EXPECT_LT(east, 256 * U); // it went toward the edge but never over it
        EXPECT_GT(east, 200 * U);
    }
}

TEST_F(MonsterChase, TurnsFortyFiveDegreesAChaseTowardItsDirection)
{
    struct Row
    {
        const char *name;
        angle_t angle;
        int movedir;
        angle_t after;
    };
    // A call turns by 45 degrees at most: facing 0 and walking north (90) ends at 45. The angle is
    // first cut to a multiple of 45, so ANG90 + 12345 becomes ANG90 and needs no turn. DIR_NONE
    // skips the cutting too, leaving 12345 as it was.
    const Row rows[] = {
        {"quarter turn left", 0, DIR_NORTH, ANG45},
        {"quarter turn right", ANG90, DIR_EAST, ANG45},
        {"already facing", ANG90, DIR_NORTH, ANG90},
        {"snapped first", ANG90 + 12345, DIR_NORTH, ANG90},
        {"no direction", 12345, DIR_NONE, 12345},
        {"opposite", ANG180, DIR_EAST, ANG180 + ANG45},
    };
    Load(PillarRoom());
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        mobj_t *monster = SpawnChaser(100, 100, nullptr);
        monster->angle = row.angle;
        monster->movedir = static_cast<int16_t>(row.movedir);
        // No target and no player in game: it turns, finds none (the
        // player search ends at once) and goes back to looking.
        A_Chase(monster);
        EXPECT_EQ(monster->angle, row.after);
        EXPECT_EQ(monster->state, &states[kSpawnState]);
        P_RemoveMobj(monster);
    }
}

} // namespace

} // namespace test_monster_chase
