// More of the monster walk and target search on map-builder levels: doors
// opened by a monster walking into them (and locked ones left shut), a
// floating monster rising or sinking past what blocks its step, crusher
// avoidance, the step on ice and sludge, the fatal bad direction, the
// helper dog's jump down a ledge, friends keeping their distance and going
// back to the player, the friend-in-the-line-of-fire check and the riot
// search for the nearest living thing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "actors/p_actions.h"
#include "actors/p_cheats.h"
#include "actors/p_deh.h"
#include "actors/p_enemy.h"
#include "actors/p_inter.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_settings.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "state/g_optbind.h"
#include "support/map_builder.h"
#include "support/sight_table.h"
#include "support/tic_harness.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "world/p_sight.h"
#include "world/p_spec.h"

namespace test_monster_more
{

namespace
{

// Drives single monster moves and target searches through P_Move, P_SmartMove, P_NewChaseDir,
// A_Chase, P_HitFriend and P_LookForTargets, mostly with tables of rows that change one condition
// at a time. The fixture saves the globals, sets known options and restores them; Load then builds
// a level and sets up the thing types, and must run before a spawn. Many tests load once and share
// the level between rows, so each row has to undo what it placed there. Where chance matters,
// rng_override fixes the draw, so a row can sit exactly on a threshold.
constexpr fixed_t U = FRACUNIT;
constexpr int kPlayer = 1;
constexpr int kMonster = 2;
constexpr int kFriend = 3;
constexpr int kDog = 4;
constexpr int kFloater = 5;
constexpr int kSpawnState = 1;
constexpr int kSeeState = 2;
constexpr int kMissileState = 3;

// Sector 0 (x 0..224) and sector 1 (x 224..768), both 256 deep, joined by
// a two-sided line at x 224; the heights of sector 1 are set by the tests.
kvtest::MapData TwoRooms()
{
    kvtest::MapData map;
    map.AddSector({0, 256});
    map.AddSector({0, 256});
    map.AddWall(0, 0, 0, 256, 0);
    map.AddWall(0, 256, 224, 256, 0);
    map.AddWall(224, 0, 0, 0, 0);
    // Runs downward, so its right-hand front side faces sector 0 and its back faces sector 1.
    map.AddWall(224, 256, 224, 0, 0, 1);
    map.AddWall(224, 256, 768, 256, 1);
    map.AddWall(768, 256, 768, 0, 1);
    map.AddWall(768, 0, 224, 0, 1);
    map.AddThing(32, 32, 1);
    return map;
}

// Things nobody sees and that see nobody, for the sight hook below.
std::vector<const mobj_t *> unseen;
// Checks both arguments, so listing a thing blinds it and hides it at once. Geometry plays no
// part: whatever is not listed sees everything.
bool SightUnlessUnseen(mobj_t *a, mobj_t *b)
{
    return std::find(unseen.begin(), unseen.end(), a) == unseen.end()
           && std::find(unseen.begin(), unseen.end(), b) == unseen.end();
}

// Shared fixture behind the four suite names below. The things, level and sight table belong to
// one test, while the engine globals are saved by value and put back.
class MonsterMoreTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_version_ = demo_version;
        saved_compat_ = compatibility;
        memcpy(saved_comp_, comp, sizeof(comp));
        memcpy(saved_ingame_, playeringame, sizeof(playeringame));
        saved_player_ = players[0];
        saved_rng_ = rng;
        saved_sight_ = P_CheckSight;
        // The order here must match the pointer list in TearDown entry for entry, because values
        // are restored by index. A new option has to be added at the same place in both, or
        // another global receives its value.
        saved_options_ = {monster_backing, monster_avoid_hazards, monster_friction, help_friends,
                          dog_jumping,     distfriend,            helper_type,      riotmode,
                          rng_override,    variable_friction,     casual_play,      over_under,
                          monster_infighting};
        memset(comp, 0, sizeof(comp));
        memset(playeringame, 0, sizeof(playeringame));
        monster_backing = 0;
        monster_avoid_hazards = 1;
        monster_friction = 1;
        help_friends = 0;
        dog_jumping = 1;
        distfriend = 128;
        helper_type = -1;
        // Off by default, so that only the riot test searches by those rules.
        riotmode = 0;
        rng_override = -1;
        variable_friction = 1;
        casual_play = 0;
        over_under = 0;
        monster_infighting = 0;
        demo_version = 221;
        // The list is a global that outlives the fixture and holds bare pointers, so it is emptied
        // before and after each test to keep pointers to freed things out of the next one.
        unseen.clear();
    }
    void TearDown() override
    {
        sight_.reset();
        harness_.reset();
        unseen.clear();
        // Put back only after the sight table is gone, so that the saved function is the one left
        // in place.
        P_CheckSight = saved_sight_;
        demo_version = saved_version_;
        compatibility = saved_compat_;
        memcpy(comp, saved_comp_, sizeof(comp));
        memcpy(playeringame, saved_ingame_, sizeof(playeringame));
        players[0] = saved_player_;
        rng = saved_rng_;
        int *options[] = {&monster_backing, &monster_avoid_hazards, &monster_friction, &help_friends,
                          &dog_jumping,     &distfriend,            &helper_type,      &riotmode,
                          &rng_override,    &variable_friction,     &casual_play,      &over_under,
                          &monster_infighting};
        for (size_t i = 0; i < saved_options_.size(); ++i)
        {
            *options[i] = saved_options_[i];
        }
    }
    // Frees the old sight table and harness before building new ones, so a test may call it once
    // per row. The type entries are written after the harness exists, and the things spawned later
    // take their values from them.
    kvtest::TicHarness &Load(const kvtest::MapData &map)
    {
        sight_.reset();
        harness_.reset();
        harness_ = std::make_unique<kvtest::TicHarness>(map);
        sight_ = std::make_unique<kvtest::SightTable>();
        mobjinfo[kPlayer].flags = MF_SOLID | MF_SHOOTABLE | MF_FRIEND;
        for (int type : {kMonster, kFriend, kDog, kFloater})
        {
            mobjinfo_t &info = mobjinfo[type];
            info.flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
            info.spawnstate = kSpawnState;
            info.seestate = kSeeState;
            info.speed = 8;
            info.radius = 20 * U;
        }
        // The loop above assigns the flags outright, so these extra bits have to be added after
        // it; set earlier, they would be lost.
        mobjinfo[kFriend].flags |= MF_FRIEND;
        mobjinfo[kDog].flags |= MF_FRIEND;
        mobjinfo[kFloater].flags |= MF_FLOAT | MF_NOGRAVITY;
        return *harness_;
    }
    mobj_t *SpawnPlayer(int x, int y)
    {
        return harness_->SpawnPlayer(x, y, kPlayer);
    }
    // Puts the thing straight into its see state with a counted target and no direction, so a test
    // needs to set only what its row is about. Passing no z places it on the floor.
    mobj_t *Spawn(int x, int y, int type, mobj_t *target, fixed_t z = SPAWN_ON_FLOOR)
    {
        mobj_t *mo = harness_->Spawn(x, y, type, z);
        P_SetMobjState(mo, kSeeState);
        P_SetCountedRef(&mo->target, target);
        mo->movedir = DIR_NONE;
        return mo;
    }
    // Drops the counted reference to the target before removing the thing, so the target is no
    // longer held when a test removes it next or uses it again in another row.
    void Remove(mobj_t *mo)
    {
        P_SetCountedRef(&mo->target, nullptr);
        P_RemoveMobj(mo);
    }
    std::unique_ptr<kvtest::TicHarness> harness_;
    std::unique_ptr<kvtest::SightTable> sight_;
    int saved_version_ = 0, saved_compat_ = 0;
    std::vector<int> saved_options_;
    int saved_comp_[COMP_TOTAL] = {};
    int saved_ingame_[MAXPLAYERS] = {};
    player_t saved_player_{};
    rng_t saved_rng_{};
    bool (*saved_sight_)(mobj_t *, mobj_t *) = nullptr;
};

using MonsterMoreWalk = MonsterMoreTest;
using MonsterMoreFriends = MonsterMoreTest;
using MonsterMoreRiot = MonsterMoreTest;
using MonsterMoreDeathTest = MonsterMoreTest;

TEST_F(MonsterMoreWalk, OpensADoorItWalksIntoButNotALockedOne)
{
    struct Row
    {
        const char *name;
        int special;
        bool opens;
    };
    const Row rows[] = {
        {"door", 1, true},
        {"blue key door", 26, false},
        {"blue locked door", 32, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        // The map is built anew for each row and each nonzero special replaced before loading, so
        // both faces of the door carry the special under test.
        kvtest::MapData map = kvtest::DoorRoomsMap();
        for (kvtest::MapLine &line : map.lines)
        {
            if (line.special)
            {
                line.special = static_cast<int16_t>(row.special);
            }
        }
        kvtest::TicHarness &h = Load(map);
        mobj_t *player = SpawnPlayer(450, 128);
        mobj_t *monster = Spawn(200, 128, kMonster, player);
        monster->movedir = DIR_EAST;
        // Lets the monster keep heading east for its first steps instead of choosing a new
        // direction at once, so it meets the door head on.
        monster->movecount = 8;
        // The door sector (1) is closed: ceiling on the floor.
        ASSERT_EQ(sectors[1].ceilingheight, 0);

        fixed_t highest = 0, east = monster->x;
        // Each turn makes one chase step and then one tic, since the door rises only when the tic
        // runs its mover. The loop ends early past x 340, and 400 turns bound the rows where the
        // door stays shut.
        for (int tic = 0; tic < 400 && monster->x < 340 * U; ++tic)
        {
            A_Chase(monster);
            tmthing = nullptr; // as the end of a tic leaves it
            h.RunTics(1);
            // Records the greatest height instead of the final one, because an opened door may
            // come down again before the loop ends.
            highest = std::max(highest, sectors[1].ceilingheight);
            east = std::max(east, monster->x);
        }
        if (row.opens)
        {
            EXPECT_GE(highest, 56 * U); // opened for it
            EXPECT_GE(east, 340 * U);   // and it went through
        }
        else
        {
            EXPECT_EQ(highest, 0);
            EXPECT_EQ(sectors[1].ceilingdata, nullptr);
            EXPECT_LT(east, 256 * U);
        }
        EXPECT_EQ(monster->target, player);
    }
}

TEST_F(MonsterMoreWalk, DoorUsedInsteadOfAStepCountsAsOneByLevelAndDraw)
{
    // The monster's step east pushes its box into the closed door's face,
    // the line that blocks it: it opens the door and stands still, and
    // whether that counts as a step depends on the level and a draw.
    struct Row
    {
        const char *name;
        int level;
        int doorstuck, compat;
        int draw;
        int result;
    };
    // Each threshold is tested from both sides. Under 202, draw 1 gives 1 & 3 = 1 and counts as a
    // step, while 4 & 3 = 0 does not. Under 221, 229 counts and 230 does not, unless
    // comp_doorstuck is set. The row with compatibility on keeps draw 4 yet expects a step.
    const Row rows[] = {
        {"old levels: always a step", 109, 0, 0, 255, 1},
        {"202, draw & 3 nonzero", 202, 0, 0, 1, 1},
        {"202, draw & 3 zero", 202, 0, 0, 4, 0},
        {"202, vanilla rules", 202, 0, 1, 4, 1},
        {"221, draw below 230", 221, 0, 0, 229, 1},
        {"221, draw 230 or more", 221, 0, 0, 230, 0},
        {"221, doors never stick", 221, 1, 0, 230, 1},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        demo_version = row.level;
        comp[comp_doorstuck] = row.doorstuck;
        compatibility = row.compat;
        Load(kvtest::DoorRoomsMap());
        // With radius 20 the box ends at x 250, and a step of 8 would take it to 258, across the
        // door's face.
        mobj_t *monster = Spawn(230, 128, kMonster, nullptr);
        monster->movedir = DIR_EAST;
        rng_override = row.draw;

        EXPECT_EQ(P_Move(monster, 0), row.result);
        EXPECT_EQ(monster->x, 230 * U);
        // The direction is dropped whatever the result, so even a move that counted as a step
        // leaves the monster to choose a new way. P_Move with DIR_NONE returns 0.
        EXPECT_EQ(monster->movedir, DIR_NONE);
        EXPECT_NE(sectors[1].ceilingdata, nullptr); // the door moves
    }
}

TEST_F(MonsterMoreWalk, FloaterRisesOrSinksPastWhatBlocksItsStep)
{
    struct Row
    {
        const char *name;
        int floor, ceiling; // of sector 1, ahead
        int z;
        int above_z;        // a thing above it at this z; -1: none
        bool casual;
        int result;
        int z_after;
    };
    // A blocked step changes the height by up to 4 units and still counts as a move: 0 becomes 4,
    // and 40 becomes 36. A thing overhead limits the rise to the gap beneath it: at z 58 it leaves
    // 2 units, at 56 none, and then the move fails. An opening of 40 units is too low to adjust
    // to, so the height stays.
    const Row rows[] = {
        {"higher floor ahead: rises", 64, 256, 0, -1, false, 1, 4},
        {"lower ceiling ahead: sinks", 0, 64, 40, -1, false, 1, 36},
        {"opening too low to float through", 0, 40, 0, -1, false, 0, 0},
        {"rise stopped under a thing", 64, 256, 0, 58, false, 1, 2},
        {"no rise at all under a thing, casual play", 64, 256, 0, 56, true, 0, 0},
    };
    kvtest::TicHarness &h = Load(TwoRooms());
    // Stands far from the floater and is tied to it only through above_thing, so it limits the
    // rise without blocking the step itself.
    mobj_t *above = h.Spawn(600, 200, kMonster);
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        // The heights are written straight into the loaded sector, which lets the rows share one
        // level.
        sectors[1].floorheight = row.floor * U;
        sectors[1].ceilingheight = row.ceiling * U;
        casual_play = row.casual ? 1 : 0;
        mobj_t *floater = Spawn(200, 128, kFloater, nullptr, row.z * U);
        floater->movedir = DIR_EAST;
        above->z = row.above_z * U;
        floater->above_thing = row.above_z >= 0 ? above : nullptr;

        EXPECT_EQ(P_Move(floater, 0), row.result);
        EXPECT_EQ(floater->x, 200 * U); // the step itself was refused
        EXPECT_EQ(floater->z, row.z_after * U);
        EXPECT_EQ((floater->flags & MF_INFLOAT) != 0, row.result == 1);
        // Cleared before the removal, so the floater leaves with no link to a thing that later
        // rows use again.
        floater->above_thing = nullptr;
        Remove(floater);
    }
}

TEST_F(MonsterMoreWalk, StepsOffUnderAMovingCrusherAreUndone)
{
    struct Row
    {
        const char *name;
        int sector;    // the sector whose ceiling moves
        int direction; // of the mover
        int draw;      // every random draw
        bool avoid;
        int movedir_after;
    };
    // A ceiling coming down turns the monster away even at draw 255, the highest. One going up
    // does so only for draws below 200, hence 199 and 200. A waiting mover is ignored even at draw
    // 0, and so is a moving one over the sector the monster already stands in.
    const Row rows[] = {
        {"crusher coming down ahead", 1, -1, 255, true, DIR_NONE},
        {"crusher going up ahead, draw below 200", 1, 1, 199, true, DIR_NONE},
        {"crusher going up ahead, draw 200", 1, 1, 200, true, DIR_EAST},
        {"waiting crusher ahead", 1, 0, 0, true, DIR_EAST},
        {"already under the crusher", 0, -1, 0, true, DIR_EAST},
        {"avoidance off", 1, -1, 0, false, DIR_EAST},
    };
    Load(TwoRooms());
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        // The mover lives on the stack and is not run as a thinker; only its function and
        // direction are there to be read. The sector's pointer to it must be cleared before the
        // row ends, or it would point at a dead object.
        ceiling_t mover{};
        mover.thinker.function = T_MoveCeilingAdapter;
        mover.direction = row.direction;
        sectors[row.sector].ceilingdata = &mover.thinker;
        monster_avoid_hazards = row.avoid ? 1 : 0;
        rng_override = row.draw;
        // Its box (radius 20) reaches x 220 and enters sector 1 with the step.
        mobj_t *monster = Spawn(200, 128, kMonster, nullptr);
        monster->movedir = DIR_EAST;

        // The step stands in each row, from x 200 to 208. What avoidance changes is the direction:
        // DIR_NONE makes the monster choose again at its next chase step.
        EXPECT_EQ(P_SmartMove(monster), 1);
        EXPECT_EQ(monster->x, 208 * U);
        EXPECT_EQ(monster->movedir, row.movedir_after);
        sectors[row.sector].ceilingdata = nullptr;
        Remove(monster);
    }
}

TEST_F(MonsterMoreWalk, StepOnIceBecomesMomentumAndSludgeShortensIt)
{
    struct Row
    {
        const char *name;
        int friction, movefactor;
        bool option;
        int movedir;
        fixed_t dx, dy, momx, momy;
    };
    // On ice the position stays and the step of 8 becomes 1 unit of momentum; in sludge the step
    // shrinks from 8 to 6. A diagonal step moves speed * 47000 on each axis, about 0.72 of a unit
    // per unit of speed, so sludge gives 6 * 47000 and ice 47000 of momentum. With
    // monster_friction off, the same ice gives the full 8 units.
    const Row rows[] = {
        {"ice", 0xF900, 1024, true, DIR_EAST, 0, 0, U, 0},
        {"ice, diagonal", 0xF900, 1024, true, DIR_NORTHEAST, 0, 0, 47000, 47000},
        {"sludge", 0xD000, 1024, true, DIR_EAST, 6 * U, 0, 0, 0},
        {"sludge, diagonal", 0xD000, 1024, true, DIR_NORTHEAST, 6 * 47000, 6 * 47000, 0, 0},
        {"ice without monster friction", 0xF900, 1024, false, DIR_EAST, 8 * U, 0, 0, 0},
        {"plain floor", ORIG_FRICTION, ORIG_FRICTION_FACTOR, true, DIR_EAST, 8 * U, 0, 0, 0},
    };
    Load(kvtest::SquareRoomMap("MAP01", 1024));
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        sectors[0].special = 0x100; // friction applies
        sectors[0].friction = row.friction;
        sectors[0].movefactor = row.movefactor;
        monster_friction = row.option ? 1 : 0;
        mobj_t *monster = Spawn(500, 500, kMonster, nullptr);
        monster->movedir = static_cast<int16_t>(row.movedir);

        EXPECT_EQ(P_Move(monster, 0), 1);
        EXPECT_EQ(monster->x - 500 * U, row.dx);
        EXPECT_EQ(monster->y - 500 * U, row.dy);
        EXPECT_EQ(monster->momx, row.momx);
        EXPECT_EQ(monster->momy, row.momy);
        // Relinked where it stands.
        EXPECT_EQ(monster->subsector, R_PointInSubsector(monster->x, monster->y));
        Remove(monster);
    }
}

TEST_F(MonsterMoreDeathTest, DirectionOutsideTheCompassIsFatal)
{
    Load(kvtest::SquareRoomMap("MAP01", 1024));
    mobj_t *monster = Spawn(500, 500, kMonster, nullptr);
    monster->movedir = DIR_NONE;
    // DIR_NONE is the one value outside the eight compass directions that is accepted, and it
    // simply refuses the step.
    EXPECT_EQ(P_Move(monster, 0), 0); // no direction: no step
    for (int dir : {9, 200, -1})
    {
        SCOPED_TRACE(dir);
        monster->movedir = static_cast<int16_t>(dir);
        // EXPECT_DEATH runs the call in a child process, so the loop can go on with the same
        // monster. The text must match the fatal message.
        EXPECT_DEATH(P_Move(monster, 0), "Weird actor->movedir!");
    }
}

TEST_F(MonsterMoreFriends, HelperDogJumpsDownOnlyNearItsOwnSide)
{
    struct Row
    {
        const char *name;
        int type;
        int target_type;
        int target_x;
        bool jumping;
        bool steps;
    };
    // The first row is the one that jumps; the others each change one thing about it. The dog
    // stands at x 230, so a target at 300 is 70 units off and one at 420 is 190.
    const Row rows[] = {
        {"dog near its player", kDog, kPlayer, 300, true, true},
        {"dog 190 units from its player", kDog, kPlayer, 420, true, false},
        {"dog jumping off", kDog, kPlayer, 300, false, false},
        {"a friend that is no dog", kFriend, kPlayer, 300, true, false},
        {"dog after an enemy", kDog, kMonster, 300, true, false},
    };
    kvtest::TicHarness &h = Load(kvtest::LedgeMap());
    helper_type = kDog;
    // With the draws fixed, chance cannot decide between the rows.
    rng_override = 0;
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        dog_jumping = row.jumping ? 1 : 0;
        mobj_t *target = row.target_type == kPlayer ? SpawnPlayer(row.target_x, 128)
                                                    : h.Spawn(row.target_x, 128, row.target_type);
        // A step of 8 brings the box to 238 + 20 = 258, over the ledge's edge, so the drop is what
        // decides whether the move is allowed.
        mobj_t *dog = Spawn(230, 128, row.type, target);
        dog->movedir = DIR_EAST;

        EXPECT_EQ(P_SmartMove(dog), row.steps ? 1 : 0);
        EXPECT_EQ(dog->x, (row.steps ? 238 : 230) * U);
        // The dog goes first because it holds a reference to the target.
        Remove(dog);
        P_RemoveMobj(target);
        // Removing the player's thing does not take the player out of the game, so the slot is
        // cleared by hand for the next row.
        playeringame[0] = 0;
    }
}

TEST_F(MonsterMoreFriends, FriendKeepsItsDistanceFromThePlayer)
{
    struct Row
    {
        const char *name;
        int type;
        int x;
        int movedir;
    };
    // The player is at x 300 and distfriend is 128. At x 400 the friend is 100 units away, too
    // close, and heads east; at x 600 it is 300 away and comes back west. The enemy at 400 shows
    // that the distance rule is for friends only.
    const Row rows[] = {
        {"friend closer than the friend distance walks away", kFriend, 400, DIR_EAST},
        {"friend farther away walks back", kFriend, 600, DIR_WEST},
        {"enemy that close comes on", kMonster, 400, DIR_WEST},
    };
    Load(kvtest::SquareRoomMap("MAP01", 1024));
    mobj_t *player = SpawnPlayer(300, 512);
    rng_override = 0;
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        mobj_t *mo = Spawn(row.x, 512, row.type, player);
        P_NewChaseDir(mo);
        EXPECT_EQ(mo->movedir, row.movedir);
        Remove(mo);
    }
}

TEST_F(MonsterMoreFriends, FriendWithoutMissilesGoesBackToThePlayerWhenItReconsiders)
{
    struct Row
    {
        const char *name;
        bool justhit;
        bool missile;
        int pursuecount;
        bool back_to_player;
    };
    // Only the first row meets all the conditions for going back: the count has run out, no fresh
    // hit and no missile attack. The others each break one of them.
    const Row rows[] = {
        {"not hit since", false, false, 0, true},
        {"just hit: stays on its enemy", true, false, 0, false},
        {"has a missile attack", false, true, 0, false},
        {"not yet time to reconsider", false, false, 5, false},
    };
    Load(kvtest::SquareRoomMap("MAP01", 1024));
    mobj_t *player = SpawnPlayer(100, 512);
    mobj_t *enemy = Spawn(420, 512, kMonster, nullptr);
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        // Written in each row because it belongs to the type, not the thing, and would otherwise
        // carry over from the row before. It must be set before the call to A_Chase.
        mobjinfo[kFriend].missilestate = row.missile ? kMissileState : 0;
        mobj_t *mo = Spawn(300, 512, kFriend, enemy);
        mo->movecount = 5; // no missile this time
        mo->pursuecount = static_cast<int16_t>(row.pursuecount);
        if (row.justhit)
        {
            mo->flags |= MF_JUSTHIT;
        }
        A_Chase(mo);
        // The enemy is 120 units away and the player 200, so going back to the player is not a
        // matter of picking the nearer one.
        EXPECT_EQ(mo->target, row.back_to_player ? player : enemy);
        EXPECT_EQ(mo->flags & MF_JUSTHIT, 0u);
        // A running count drops by one, from 5 to 4; a count at zero starts again at 100, whether
        // or not the target changed.
        EXPECT_EQ(mo->pursuecount, row.pursuecount ? row.pursuecount - 1 : 100);
        Remove(mo);
    }
}

TEST_F(MonsterMoreFriends, HitFriendSeesOnlyItsOwnSideInTheLine)
{
    struct Row
    {
        const char *name;
        int between_type; // 0: nothing
        int between_y;
        bool has_target;
        int result;
    };
    // The line runs along y 512 from the shooter at x 200 to the enemy at x 700. A friend at y 700
    // is 188 units to the side and does not count. The player counts like any friend, while an
    // enemy in between does not. Without a target there is no line to check, so a friend standing
    // there gives 0.
    const Row rows[] = {
        {"a friend in the way", kFriend, 512, true, 1},
        {"the player in the way", kPlayer, 512, true, 1},
        {"an enemy in the way", kMonster, 512, true, 0},
        {"a friend beside the line", kFriend, 700, true, 0},
        {"nothing in the way", 0, 0, true, 0},
        {"no target", kFriend, 512, false, 0},
    };
    kvtest::TicHarness &h = Load(kvtest::SquareRoomMap("MAP01", 1024));
    mobj_t *enemy = Spawn(700, 512, kMonster, nullptr);
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        mobj_t *shooter = Spawn(200, 512, kFriend, row.has_target ? enemy : nullptr);
        mobj_t *between = nullptr;
        if (row.between_type == kPlayer)
        {
            between = SpawnPlayer(450, row.between_y);
        }
        else if (row.between_type)
        {
            between = h.Spawn(450, row.between_y, row.between_type);
        }
        EXPECT_EQ(P_HitFriend(shooter), row.result);
        if (between)
        {
            // Taken away in each row, since a thing left at x 450 would stand in the line of the
            // rows after it.
            P_RemoveMobj(between);
        }
        playeringame[0] = 0;
        Remove(shooter);
    }
}

TEST_F(MonsterMoreRiot, RiotSearchTakesTheNearestLivingThing)
{
    // In thinker order: the player (400 units from the searcher), the
    // searcher, a (100 units), b (300 units), a corpse (20 units).
    kvtest::TicHarness &h = Load(kvtest::SquareRoomMap("MAP01", 1024));
    mobj_t *player = SpawnPlayer(100, 512);
    mobj_t *searcher = Spawn(500, 512, kMonster, nullptr);
    mobj_t *a = h.Spawn(600, 512, kMonster);
    mobj_t *b = h.Spawn(800, 512, kMonster);
    mobj_t *corpse = h.Spawn(520, 300, kMonster);
    corpse->health = 0;
    riotmode = 1;
    // Replaces real sight lines with the list, as nothing in this open room would block them.
    // TearDown puts the saved function back.
    P_CheckSight = SightUnlessUnseen;

    struct Row
    {
        const char *name;
        std::vector<const mobj_t *> hidden;
        bool a_alive, b_alive, notarget;
        mobj_t *found;
        int result;
    };
    // A nearer candidate replaces the best so far without being seen, and a farther one does so
    // only when it is seen and the best is not. With a hidden, a (100) replaces the player (400),
    // then b (300) takes over because it is seen. With b hidden and a dead, b still beats the
    // player. Hiding the searcher stops the search: the result is 0 and the old target stays.
    const Row rows[] = {
        {"nearest of all", {}, true, true, false, a, 1},
        {"an unseen best gives way to a later seen one", {a}, true, true, false, b, 1},
        {"a nearer one is taken unseen", {b}, false, true, false, b, 1},
        {"monsters dead: the player", {}, false, false, false, player, 1},
        {"the no-target player is no candidate", {}, false, false, true, nullptr, 0},
        {"the player does not see the searcher", {searcher}, true, true, false, corpse, 0},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        unseen = row.hidden;
        // The same things serve each row, so health and cheats are set outright both ways; a value
        // left from an earlier row would change who is a candidate.
        a->health = row.a_alive ? 100 : 0;
        b->health = row.b_alive ? 100 : 0;
        players[0].cheats = row.notarget ? PLAYER_CHEAT_NOTARGET : 0;
        // A mark the search must replace (or, when it does not run, keep).
        P_SetCountedRef(&searcher->target, corpse);
        EXPECT_EQ(P_LookForTargets(searcher, 1), row.result);
        EXPECT_EQ(searcher->target, row.found);
    }
}

} // namespace

} // namespace test_monster_more
