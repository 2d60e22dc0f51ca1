// Movement and collision on loaded levels, stepped tic by tic: steps of 24
// and 25 units, the drop-off rules of each compatibility level, blocking by
// another thing, the stuck player, crushing, stacking over and under, the
// teleport move, the wall-slide callback, friction, and the emulated
// overrun of the special-line list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "actors/p_player.h"
#include "actors/p_ticcost.h"
#include "core/i_system.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "state/g_optbind.h"
#include "support/command_line.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"

extern int monkeys;

namespace test_movement
{

namespace
{

constexpr fixed_t U = FRACUNIT;
// The expected arrays in the drop-off and ledge tests are indexed in this order, so adding a level
// here means extending those arrays too.
constexpr int kLevels[] = {109, 202, 203, 221};
constexpr int kThing = 1;   // solid, shootable test type

// Two rooms side by side: sector 0 from x 0 to 256, sector 1 from 256 to
// 384, both 128 deep, joined by the two-sided line x = 256.
kvtest::MapData TwoRooms(int floor1, int ceiling1, int special = 0)
{
    kvtest::MapData map;
    map.AddSector({0, 128});
    kvtest::MapSector s1;
    s1.floor = static_cast<int16_t>(floor1);
    s1.ceiling = static_cast<int16_t>(ceiling1);
    map.AddSector(s1);
    map.AddWall(0, 0, 0, 128, 0);
    map.AddWall(0, 128, 256, 128, 0);
    map.AddWall(256, 0, 0, 0, 0);
    // This is the fourth wall added, so the tests reach it as lines[3]; 0, 1 and 2 are the west,
    // north and south walls of sector 0. It runs southward, which puts its front in sector 0.
    // Reordering the walls would break tests that name lines by number.
    const int shared = map.AddWall(256, 128, 256, 0, 0, 1);
    map.lines[static_cast<size_t>(shared)].special = static_cast<int16_t>(special);
    map.AddWall(256, 128, 384, 128, 1);
    map.AddWall(384, 128, 384, 0, 1);
    map.AddWall(384, 0, 256, 0, 1);
    map.AddThing(64, 64, 1);
    return map;
}

// Puts the engine's globals into a known state for each test and restores them afterwards, and
// owns the one loaded level. The baseline is level 221 with all compatibility options off; tests
// change the globals after Load and need not undo the saved ones.
class Movement : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_version_ = demo_version;
        memcpy(saved_comp_, comp, sizeof(comp));
        memcpy(saved_overflow_, overflow, sizeof(overflow));
        saved_monkeys_ = monkeys;
        saved_casual_ = casual_play;
        saved_over_under_ = over_under;
        saved_gamemap_ = gamemap;
        saved_verbosity_ = verbosity;
        saved_compatibility_ = compatibility;
        saved_friction_ = variable_friction;
        variable_friction = 1;
        memset(comp, 0, sizeof(comp));
        monkeys = 0;
        casual_play = 0;
        over_under = 0;
        compatibility = 0;
        // A zero base address makes the overrun emulation choose its base anew, so no value from
        // an earlier test is reused.
        baseaddr = 0;
        demo_version = 221;
    }
    void TearDown() override
    {
        // The level is taken down first, while the settings it ran under are still in place.
        harness_.reset();
        demo_version = saved_version_;
        memcpy(comp, saved_comp_, sizeof(comp));
        memcpy(overflow, saved_overflow_, sizeof(overflow));
        monkeys = saved_monkeys_;
        casual_play = saved_casual_;
        over_under = saved_over_under_;
        gamemap = saved_gamemap_;
        verbosity = saved_verbosity_;
        compatibility = saved_compatibility_;
        variable_friction = saved_friction_;
        baseaddr = 0;
    }
    // Replaces the current level, so references and thing pointers from an earlier Load are dead
    // afterwards. The flags of the test type are set after the harness is built and before the
    // caller spawns anything.
    kvtest::TicHarness &Load(const kvtest::MapData &map)
    {
        // Without this reset the new harness would be built while the old one still exists, and
        // the old one would then be destroyed after it, although both work on the same global
        // level.
        harness_.reset();
        harness_ = std::make_unique<kvtest::TicHarness>(map);
        mobjinfo[kThing].flags = MF_SOLID | MF_SHOOTABLE;
        return *harness_;
    }
    std::unique_ptr<kvtest::TicHarness> harness_;
    int saved_version_ = 0, saved_monkeys_ = 0, saved_casual_ = 0, saved_over_under_ = 0, saved_gamemap_ = 0;
    int saved_compatibility_ = 0, saved_friction_ = 0;
    print_level_t saved_verbosity_ = PRINT_INFO;
    int saved_comp_[COMP_TOTAL] = {};
    overflow_t saved_overflow_[EMU_TOTAL] = {};
};

// Ten tics of 8 units carry the thing from 200 to 280 when it gets over the step. Refused, it
// stays at 240, the last stop before its box would cross the line at 256; the step to 248 is the
// one that fails.
TEST_F(Movement, StepsUpTwentyFourAndRefusesTwentyFive)
{
    struct Case
    {
        int step;
        fixed_t x;   // after 10 tics at 8 units a tic from x 200
    };
    const Case cases[] = {{24, 280 * U}, {25, 240 * U}};
    for (int level : kLevels)
    {
        for (const Case &c : cases)
        {
            SCOPED_TRACE(testing::Message() << "level " << level << " step " << c.step);
            kvtest::TicHarness &h = Load(TwoRooms(c.step, 128));
            demo_version = level;
            mobj_t *mo = h.Spawn(200, 64, kThing);
            mo->momx = 8 * U;
            h.Step(mo, 10, 0);
            EXPECT_EQ(mo->x, c.x);
            // A thing that got across must stand on the raised floor, while one held back is still
            // on the floor at 0.
            EXPECT_EQ(mo->z, c.x == 280 * U ? c.step * U : 0);
        }
    }
}

// One play tic of the harness is one step of the level clock, as in the game.
TEST_F(Movement, HarnessTicIsOneLevelTimeStep)
{
    kvtest::TicHarness &h = Load(TwoRooms(0, 128));
    const int start = leveltime;
    h.RunTics(3);
    EXPECT_EQ(leveltime, start + 3);
}

// The opening of 40 units is too low for the thing, so the move fails before floatok is set. The
// limiting line and the lowest ceiling are still left in the globals, so a caller can see what
// stopped the move.
TEST_F(Movement, LowCeilingRefusesTheMoveButLeavesFloatok)
{
    kvtest::TicHarness &h = Load(TwoRooms(0, 40));
    mobj_t *mo = h.Spawn(200, 64, kThing);
    EXPECT_FALSE(P_TryMove(mo, 248 * U, 64 * U, 1));
    EXPECT_EQ(floatok, 0);
    EXPECT_EQ(ceilingline, &lines[3]);
    EXPECT_EQ(tmceilingz, 40 * U);
    EXPECT_EQ(mo->x, 200 * U);
}

// A thing walks west from x 300 on a ledge 32 units high (sector 1) toward
// the low room; first it straddles the ledge at x 268.
TEST_F(Movement, DropOffRulesPerLevel)
{
    struct Case
    {
        const char *label;
        int dropoff;
        int comp_index;   // -1: none
        bool scrolled;
        bool target_below;
        // Expected x after 8 tics at each of 109, 202, 203, 221.
        int x[4];
    };
    // Eight steps of 8 units lead from 300 to 236. A held thing stops at 276, because the next
    // step to 268 would put part of its box over the drop.
    constexpr int kWalked = 236, kHeld = 276;
    // The second column is the drop-off argument of the move: 0 refuses drops, 1 permits them, and
    // 2 permits them only when the target is below. The ledge is 32 units high, more than the 24 a
    // thing may step. The scrolled row is the one place where the levels differ: only 221 lets a
    // scrolled thing past comp_ledgeblock.
    const Case cases[] = {
        {"monster walk", 0, -1, false, false, {kHeld, kHeld, kHeld, kHeld}},
        {"momentum", 1, -1, false, false, {kWalked, kWalked, kWalked, kWalked}},
        {"comp_dropoff walk", 0, comp_dropoff, false, false, {kHeld, kHeld, kHeld, kHeld}},
        {"comp_dropoff momentum", 1, comp_dropoff, false, false, {kWalked, kWalked, kWalked, kWalked}},
        {"comp_ledgeblock momentum", 1, comp_ledgeblock, false, false, {kHeld, kHeld, kHeld, kHeld}},
        {"comp_ledgeblock scrolled", 1, comp_ledgeblock, true, false, {kHeld, kHeld, kHeld, kWalked}},
        {"dog jump after a lower target", 2, -1, false, true, {kWalked, kWalked, kWalked, kWalked}},
        {"dog jump without a target", 2, -1, false, false, {kHeld, kHeld, kHeld, kHeld}},
    };
    for (const Case &c : cases)
    {
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(testing::Message() << c.label << " at " << kLevels[i]);
            kvtest::TicHarness &h = Load(TwoRooms(32, 128));
            demo_version = kLevels[i];
            // Cleared again in each pass, so that the option of the previous row does not carry
            // over.
            memset(comp, 0, sizeof(comp));
            if (c.comp_index >= 0)
            {
                comp[c.comp_index] = 1;
            }
            mobj_t *mo = h.Spawn(300, 64, kThing);
            if (c.scrolled)
            {
                mo->intflags |= MIF_SCROLLED;
            }
            // Standing at x 64, the target is on the floor at 0, 32 units below the ledge, which
            // is what makes the jump acceptable. The row without a target leaves the pointer null.
            mobj_t *target = c.target_below ? h.Spawn(64, 64, kThing) : nullptr;
            mo->target = target;
            mo->momx = -8 * U;
            h.Step(mo, 8, c.dropoff);
            EXPECT_EQ(mo->x, c.x[i] * U);
            if (c.x[i] == kWalked && c.dropoff == 1)
            {
                // comp_dropoff skips the drop-off test and with it felldown.
                EXPECT_EQ(felldown, c.comp_index == comp_dropoff ? 0 : 1);
            }
        }
    }
}

// With monkeys a monster already straddling a ledge may walk along it
// (from 203 on); the classic rule holds it back.
TEST_F(Movement, MonkeysWalkAlongALedge)
{
    // The move goes from 262 to 258, farther over the drop. A value of 262 means that it was
    // refused, as at 109 and 202, and 258 that it was allowed.
    const int expected[4] = {262, 262, 258, 258};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(kLevels[i]);
        kvtest::TicHarness &h = Load(TwoRooms(32, 128));
        demo_version = kLevels[i];
        monkeys = 1;
        mobj_t *mo = h.Spawn(262, 64, kThing);
        // Moving the thing onto its own spot records the floors under its box. Afterwards dropoffz
        // is 0, the low room's floor, so the thing is known to straddle the ledge before the real
        // test.
        ASSERT_TRUE(P_TryMove(mo, mo->x, mo->y, 1));
        EXPECT_EQ(mo->dropoffz, 0);
        P_TryMove(mo, 258 * U, 64 * U, 0);
        EXPECT_EQ(mo->x, expected[i] * U);
    }
}

// The mover passes 164, and the next step to 172 would overlap the thing at 200. Being non-solid
// does not help at 109, where it is still blocked; from 202 on such a mover goes the full 80 units
// to 180.
TEST_F(Movement, ThingsBlockEachOther)
{
    struct Case
    {
        const char *label;
        uint32_t mover_flags;
        int level;
        int x;   // after 10 tics at 8 units a tic from 100 toward a thing at 200
    };
    const Case cases[] = {
        {"solid mover", MF_SOLID | MF_SHOOTABLE, 221, 164},
        {"solid mover, oldest level", MF_SOLID, 109, 164},
        {"non-solid mover, oldest level", 0, 109, 164},
        {"non-solid mover", 0, 202, 180},
        {"non-solid mover, newest level", 0, 221, 180},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::TicHarness &h = Load(TwoRooms(0, 128));
        demo_version = c.level;
        h.Spawn(200, 64, kThing);
        mobjinfo[2].flags = c.mover_flags;
        mobj_t *mo = h.Spawn(100, 64, 2);
        mo->momx = 8 * U;
        h.Step(mo, 10, 1);
        EXPECT_EQ(mo->x, c.x * U);
    }
}

// In a play tic each thing a move meets in the cells it may reach draws
// from the tic's budget, so that moves through a crowd cost what they take;
// a visual-only thing (a trail puff, a snow flake), which is not simulated
// alike on every machine, draws from this machine's own allowance instead.
// Past the budget of a tic guarded from a runaway, the runaway's move
// waits, with its momentum, for a later tic.
TEST_F(Movement, MovesThroughACrowdDrawFromTheTicBudget)
{
    kvtest::TicHarness &h = Load(TwoRooms(0, 128));
    // Without flags the crowd blocks nothing, so the mover passes through it and its fifty things
    // show up only as cost.
    mobjinfo[2].flags = 0;
    constexpr int kCrowd = 50;
    for (int i = 0; i < kCrowd; ++i)
    {
        h.Spawn(100, 64, 2);
    }
    mobj_t *mover = h.Spawn(60, 64, kThing);
    P_BeginTicBudget();
    EXPECT_TRUE(P_TryMove(mover, 68 * U, 64 * U, 1));
    // A lower bound, because the same move may draw for more than the things it meets. Fifty in
    // the crowd plus the mover give 51 touches.
    EXPECT_GE(P_TicBudgetSpent(), (kCrowd + 1) * P_COST_TOUCH) << "the crowd and the mover itself";
    const int64_t spent = P_TicBudgetSpent();
    mobj_t *flake = P_SpawnVisualMobj(100 * U, 64 * U, 0, 8);
    flake->momx = 4 * U;
    P_MobjThinker(&flake->thinker);
    EXPECT_EQ(flake->x, 104 * U);
    EXPECT_EQ(P_TicBudgetSpent(), spent) << "its making and its move draw from this machine's allowance";
    EXPECT_GT(P_VisualSpent(), 0);

    // From here the tic counts as overspent by a runaway. The mover's thinker must then leave both
    // its position and its momentum alone, so that the same call after P_EndTicBudget carries it
    // from 68 to 76.
    kvtest::SpendTicOnARunaway();
    mover->momx = 8 * U;
    P_MobjThinker(&mover->thinker);
    EXPECT_EQ(mover->x, 68 * U);
    EXPECT_EQ(mover->momx, 8 * U);
    P_EndTicBudget();
    P_MobjThinker(&mover->thinker);
    EXPECT_EQ(mover->x, 76 * U) << "it moves in the next tic";
    // The move left the global pointing at a thing of this level, which goes away with the
    // harness.
    tmthing = nullptr;
}

// Each line a move checks in the cells it may reach draws from the tic's
// budget as well: beside a wall of a hundred and twenty-eight short lines a
// step costs what checking them takes.
TEST_F(Movement, MovesDrawEachLineTheyCheck)
{
    kvtest::MapData map;
    map.AddSector({0, 128});
    constexpr int kWallLines = 128;
    std::vector<std::pair<int, int>> corners;
    // The inclusive bound gives 129 corners and so 128 lines, each one unit long. The two corners
    // added after the loop complete the room's outline on the east side.
    for (int y = 0; y <= kWallLines; ++y)
    {
        corners.push_back({0, y});
    }
    corners.insert(corners.end(), {{256, 128}, {256, 0}});
    map.AddRoom(0, corners);
    map.AddThing(200, 64, 1);
    kvtest::TicHarness &h = Load(map);
    mobj_t *mover = h.Spawn(40, 64, kThing);
    P_BeginTicBudget();
    EXPECT_TRUE(P_TryMove(mover, 44 * U, 64 * U, 1));
    // The move succeeds, so the wall does not block it: its lines are charged for being checked,
    // not for stopping the thing.
    EXPECT_GE(P_TicBudgetSpent(), kWallLines * P_COST_LINE + P_COST_TOUCH) << "the wall's lines and the mover";
    P_EndTicBudget();
    tmthing = nullptr;
}

// A player pushed into the west wall (x 0) of the room: its box already
// crosses the wall.
TEST_F(Movement, StuckPlayerLeavesTowardTheFront)
{
    // The player starts at x 8. At 221 a move to 12, toward the room, is let through although the
    // box still crosses the wall, while a move to 4 leads deeper and is refused. Level 202 has no
    // such exception and refuses even the way out.
    struct Case
    {
        const char *label;
        int level;
        int to_x;
        bool result;
        int x;
    };
    const Case cases[] = {
        {"out of the wall", 221, 12, true, 12},
        {"deeper into it", 221, 4, false, 8},
        {"out of the wall, older level", 202, 12, false, 8},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::TicHarness &h = Load(TwoRooms(0, 128));
        demo_version = c.level;
        mobj_t *mo = h.Spawn(100, 64, kThing);
        player_t player = {};
        player.mo = mo;
        mo->player = &player;
        // Unlinking, changing x and linking again puts the thing into the wall directly. A checked
        // move would have refused the position.
        P_UnsetThingPosition(mo);
        mo->x = 8 * U;
        P_SetThingPosition(mo);
        EXPECT_EQ(P_TryMove(mo, c.to_x * U, 64 * U, 1), c.result);
        EXPECT_EQ(mo->x, c.x * U);
        // The player record is on the stack of this loop pass, so the link is cut before the
        // record goes away while the thing lives on in the level.
        mo->player = nullptr;
    }
}

// A stuck player refused by a step is not moved, yet the move counts.
TEST_F(Movement, StuckPlayerRefusedStepCountsAsAMove)
{
    kvtest::TicHarness &h = Load(TwoRooms(40, 128, 88));
    demo_version = 221;
    mobj_t *mo = h.Spawn(200, 64, kThing);
    player_t player = {};
    player.mo = mo;
    mo->player = &player;
    P_UnsetThingPosition(mo);
    mo->x = 250 * U;   // box across the 40-unit step
    P_SetThingPosition(mo);
    // The result alone does not tell whether the thing moved: the call returns true, yet x stays
    // at 250. Callers that need to know must compare positions.
    EXPECT_TRUE(P_TryMove(mo, 251 * U, 64 * U, 1));
    EXPECT_EQ(mo->x, 250 * U);
    mo->player = nullptr;
}

// One ceiling move meets four kinds of thing: a living one is hurt, a corpse is turned to gibs
// with no size and no solidity, a dropped item is removed, and a pillar that cannot be shot merely
// stays in the way. A true result means that something does not fit.
TEST_F(Movement, CrushingUnderALoweringCeiling)
{
    kvtest::TicHarness &h = Load(TwoRooms(0, 128));
    mobj_t *living = h.Spawn(300, 32, kThing);
    mobj_t *corpse = h.Spawn(300, 96, kThing);
    corpse->health = 0;
    // Type flags are written before the spawn, because the thing is meant to start with them.
    mobjinfo[3].flags = MF_SPECIAL | MF_DROPPED;
    mobj_t *dropped = h.Spawn(340, 64, 3);
    mobjinfo[4].flags = MF_SOLID;   // neither shootable nor alive-and-touchy
    mobj_t *pillar = h.Spawn(340, 20, 4);
    // Walks the ring of thinkers from its sentinel until it comes round again. The cast is valid
    // only once the function is known to be P_MobjThinker, so that test must come first. A thing
    // already marked for removal has another function and is not counted.
    auto count_type = [](int type) {
        int n = 0;
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == type)
            {
                ++n;
            }
        }
        return n;
    };

    // 4 is a multiple of four, so this crushing tic spills blood, and the next one at 5 does not.
    // The move at 8 would be due again but passes 0 for crush, so the count stays at 1.
    leveltime = 4;
    EXPECT_TRUE(h.MoveCeiling(1, 40 * U, 1));
    EXPECT_EQ(corpse->state, &states[S_GIBS]);
    EXPECT_EQ(corpse->radius, 0);
    EXPECT_EQ(corpse->height, 0);
    EXPECT_EQ(corpse->flags & MF_SOLID, 0u);
    // Removal is deferred: the thing's thinker function is swapped for the delayed remover, which
    // is what can be checked right after the ceiling move.
    EXPECT_EQ(dropped->thinker.function, reinterpret_cast<think_t>(P_RemoveMobjThinkerDelayed))
        << "a dropped item is removed";
    EXPECT_EQ(pillar->z, 0);
    EXPECT_EQ(living->z, 0);
    EXPECT_EQ(count_type(MT_BLOOD), 1) << "blood every fourth tic";

    leveltime = 5;
    EXPECT_TRUE(h.MoveCeiling(1, 39 * U, 1));
    EXPECT_EQ(count_type(MT_BLOOD), 1);
    EXPECT_EQ(corpse->state, &states[S_GIBS]);

    leveltime = 8;
    EXPECT_TRUE(h.MoveCeiling(1, 38 * U, 0)) << "no crunch: still does not fit";
    EXPECT_EQ(count_type(MT_BLOOD), 1);
}

// A false result means that nothing was in the way. The thing's height and its recorded floor must
// both follow the sector to 16, for each level and for either setting of comp_floors.
TEST_F(Movement, RaisedFloorLiftsThingsAndComparesWalks)
{
    for (int level : kLevels)
    {
        for (int floors : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << level << " comp_floors " << floors);
            kvtest::TicHarness &h = Load(TwoRooms(0, 128));
            demo_version = level;
            comp[comp_floors] = floors;
            mobj_t *mo = h.Spawn(300, 64, kThing);
            EXPECT_FALSE(h.MoveFloor(1, 16 * U, 0));
            EXPECT_EQ(mo->z, 16 * U);
            EXPECT_EQ(mo->floorz, 16 * U);
        }
    }
}

// Both things are solid and share one spot, the upper one starting 56 units up. Unless casual play
// and the option are both on, height is ignored and the lower thing blocks the sideways move.
TEST_F(Movement, OverAndUnderStacking)
{
    struct Case
    {
        const char *label;
        int casual, option;
        bool moves;
    };
    const Case cases[] = {
        {"option off", 1, 0, false},
        {"recording a demo", 0, 2, false},
        {"all things", 1, 2, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::TicHarness &h = Load(TwoRooms(0, 128));
        casual_play = c.casual;
        over_under = c.option;
        mobj_t *low = h.Spawn(100, 64, kThing);
        mobj_t *high = h.Spawn(100, 64, kThing, 56 * U);
        EXPECT_EQ(P_TryMove(high, 104 * U, 64 * U, 1), c.moves);
        if (!c.moves)
        {
            continue;
        }
        EXPECT_EQ(high->below_thing, low);
        EXPECT_EQ(low->above_thing, high);

        // Sinking into the lower thing: blocked downward; the record comes
        // back but for the links the check found (none wholly above or below
        // the sunk position).
        high->momz = -8 * U;
        // The check tries the vertical move and reports -1 when something below is in the way. It
        // must leave z and momz as they were, since the trial position is only used for the test.
        EXPECT_EQ(P_CheckOverUnderMobj(high), -1);
        EXPECT_EQ(high->z, 56 * U);
        EXPECT_EQ(high->momz, -8 * U);
        EXPECT_EQ(high->below_thing, nullptr);
        EXPECT_EQ(high->above_thing, nullptr);

        // Nothing in the way: no result.
        high->momz = 8 * U;
        EXPECT_EQ(P_CheckOverUnderMobj(high), 0);
    }
}

// The destination at 310 is 10 units from a solid thing at 300, so the move works only for a mover
// that may telefrag. At 221 that is a player or a move with the boss argument, unless
// comp_telefrag is set. At 202 the boss argument does not count, and a monster succeeds on map 30.
TEST_F(Movement, TeleportMoveAndTelefrag)
{
    struct Case
    {
        const char *label;
        int level, map;
        bool player, boss, comp_tele;
        bool moved;
    };
    const Case cases[] = {
        {"player", 221, 1, true, false, false, true},
        {"monster", 221, 1, false, false, false, false},
        {"boss cube", 221, 1, false, true, false, true},
        {"boss cube, comp_telefrag", 221, 1, false, true, true, false},
        {"monster at 202 on map 30", 202, 30, false, false, false, true},
        {"boss cube at 202", 202, 1, false, true, false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::TicHarness &h = Load(TwoRooms(16, 100));
        demo_version = c.level;
        gamemap = c.map;
        comp[comp_telefrag] = c.comp_tele;
        h.Spawn(300, 64, kThing);
        mobj_t *mo = h.Spawn(64, 64, kThing);
        player_t player = {};
        player.mo = mo;
        mo->player = c.player ? &player : nullptr;
        // Set to a nonzero value so that the reset to 0 after a successful teleport can be seen;
        // otherwise the display would blend between the old and new places.
        mo->interp = 1;
        EXPECT_EQ(P_TeleportMove(mo, 310 * U, 64 * U, c.boss), c.moved);
        EXPECT_EQ(mo->x, (c.moved ? 310 : 64) * U);
        if (c.moved)
        {
            // The heights must be those of the destination room, 16 and 100, not those of the room
            // it left.
            EXPECT_EQ(mo->floorz, 16 * U);
            EXPECT_EQ(mo->ceilingz, 100 * U);
            EXPECT_EQ(mo->interp, 0);
            EXPECT_EQ(mo->subsector->sector, &sectors[1]);
        }
        mo->player = nullptr;
    }
}

// Calls the wall-slide callback directly with hand-made crossings instead of tracing a path. The
// cases share the best line and fraction, so their order matters: a hit at 0x8000 is kept, one at
// 0xC000 is farther and changes nothing, and one at 0x4000 is nearer and replaces it.
TEST_F(Movement, SlideTraverseKeepsTheNearestBlockingLine)
{
    kvtest::TicHarness &h = Load(TwoRooms(32, 128));
    slidemo = h.Spawn(200, 64, kThing);
    // Just above the largest fraction of a trace, so the first blocking line counts as nearer and
    // is kept.
    bestslidefrac = FRACUNIT + 1;
    bestslideline = nullptr;
    struct Case
    {
        const char *label;
        int line;
        fixed_t frac;
        bool goes_on;
        int best;   // line kept afterwards, -1 none
    };
    const Case cases[] = {
        {"step too high", 3, 0x8000, false, 3},
        {"farther wall", 0, 0xC000, false, 3},
        {"nearer wall", 1, 0x4000, false, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        intercept_t in = {};
        in.frac = c.frac;
        in.isaline = 1;
        in.crossed.line = &lines[c.line];
        EXPECT_EQ(PTR_SlideTraverse(&in), c.goes_on);
        EXPECT_EQ(bestslideline, c.best < 0 ? nullptr : &lines[c.best]);
    }
    // Behind a one-sided wall the trace goes on.
    mobj_t *outside = h.Spawn(200, 64, kThing);
    P_UnsetThingPosition(outside);
    // The north wall lies at y 128, so at 200 the thing is behind it. A wall seen from its back
    // does not block the slide.
    outside->y = 200 * U;
    slidemo = outside;
    intercept_t in = {};
    in.isaline = 1;
    in.crossed.line = &lines[1];
    EXPECT_TRUE(PTR_SlideTraverse(&in));
    // The failing call runs in a child process, so neither the changed crossing nor the abort
    // reaches this one.
    EXPECT_DEATH(
        {
            in.isaline = 0;
            PTR_SlideTraverse(&in);
        },
        "not a line\\?");
}

TEST_F(Movement, FrictionAndMoveFactor)
{
    kvtest::MapData map = TwoRooms(0, 128);
    map.sectors[1].special = 0x100;
    kvtest::TicHarness &h = Load(map);
    sectors[1].friction = 0xF000;   // ice
    sectors[1].movefactor = 0x400;
    mobj_t *mo = h.Spawn(300, 64, kThing);
    struct Case
    {
        const char *label;
        int level, friction;
        fixed_t momentum;
        int factor, out_friction, friction_read;
    };
    // On mud the factor doubles as momentum passes 15000, 30000 and 60000, so 0x400 becomes 0x800,
    // 0x1000 and 0x2000. Ice keeps 0x400 even at 40000. At 202 the friction read is the ordinary
    // one, yet the factor still scales: 40000 is above 30000, which gives 0x1000.
    const Case cases[] = {
        {"ice", 221, 0xF000, 40000, 0x400, 0xF000, 0xF000},
        {"mud slow", 221, 0xD000, 10000, 0x400, 0xD000, 0xD000},
        {"mud above 15000", 221, 0xD000, 20000, 0x800, 0xD000, 0xD000},
        {"mud above 30000", 221, 0xD000, 40000, 0x1000, 0xD000, 0xD000},
        {"mud above 60000", 221, 0xD000, 70000, 0x2000, 0xD000, 0xD000},
        {"older level, thing's own factor", 202, 0xD000, 40000, 0x1000, ORIG_FRICTION, ORIG_FRICTION},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.level;
        // The friction goes into both the sector and the thing, because the levels do not take it
        // from the same place.
        sectors[1].friction = c.friction;
        mo->friction = c.friction;
        mo->movefactor = 0x400;
        mo->momx = c.momentum;
        mo->momy = 0;
        // No valid friction is -1, so the later check shows that the function wrote its output.
        int out = -1;
        EXPECT_EQ(P_GetMoveFactor(mo, &out), c.factor);
        EXPECT_EQ(out, c.out_friction) << "the friction is always written";
        int factor = 0;
        EXPECT_EQ(P_GetFriction(mo, &factor), c.friction_read);
    }
    // A thing without gravity does not stand on the floor, so the default factor and friction
    // apply whatever the sector and the thing hold.
    mo->flags |= MF_NOGRAVITY;
    int out = -1;
    EXPECT_EQ(P_GetMoveFactor(mo, &out), ORIG_FRICTION_FACTOR);
    EXPECT_EQ(out, ORIG_FRICTION);
}

// Twenty special lines three units apart (x 410 to 467, 1024 long) in one
// blockmap column; a thing of radius 32 at x 440 touches many of them.
kvtest::MapData SpecialStrips()
{
    kvtest::MapData map;
    constexpr int kStrips = 20;
    for (int i = 0; i <= kStrips; ++i)
    {
        map.AddSector({0, 128});
    }
    // Outer room: sector 0 west part, strips, sector kStrips east part.
    int x = 410;
    map.AddWall(400, 0, 400, 1024, 0);
    map.AddWall(400, 1024, x, 1024, 0);
    map.AddWall(x, 0, 400, 0, 0);
    // Strip line i joins sector i to sector i + 1 at x 410 + 3i, so the last lies at 467 and x
    // ends at 470, where the east part begins. The floors and ceilings are all alike, so none of
    // these lines blocks a thing.
    for (int i = 0; i < kStrips; ++i, x += 3)
    {
        const int line = map.AddWall(x, 1024, x, 0, i, i + 1);
        map.lines[static_cast<size_t>(line)].special = 88;
        map.AddWall(x, 1024, x + 3, 1024, i + 1);
        map.AddWall(x + 3, 0, x, 0, i + 1);
    }
    map.AddWall(x, 1024, 500, 1024, kStrips);
    map.AddWall(500, 1024, 500, 0, kStrips);
    map.AddWall(500, 0, x, 0, kStrips);
    map.AddThing(405, 512, 1);
    return map;
}

TEST_F(Movement, SpecialLineOverrunWritesTheBoxAndStops)
{
    kvtest::TicHarness &h = Load(SpecialStrips());
    mobjinfo[5].radius = 32 * U;
    mobjinfo[5].flags = MF_SOLID;
    mobj_t *mo = h.Spawn(440, 448, 5);
    std::vector<int> special;
    for (int i = 0; i < numlines; ++i)
    {
        if (lines[i].special)
        {
            special.push_back(i);
        }
    }
    ASSERT_EQ(special.size(), 20u);

    // The box spans 408 to 472 and so touches all 20 lines. Both at 221 and at 109 without the
    // emulation the full list is kept, which gives the count to compare the emulated run with.
    demo_version = 221;
    ASSERT_TRUE(P_CheckPosition(mo, 440 * U, 448 * U));
    EXPECT_EQ(numspechit, 20);
    EXPECT_EQ(overflow[emu_spechits].triggered, 0);

    demo_version = 109;
    overflow[emu_spechits].enabled = 0;
    ASSERT_TRUE(P_CheckPosition(mo, 440 * U, 448 * U));
    EXPECT_EQ(numspechit, 20);

    overflow[emu_spechits].enabled = 1;
    overflow[emu_spechits].triggered = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(P_CheckPosition(mo, 440 * U, 448 * U));
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("PIT_CheckLine: Triggered SPECHITS overflow!"), std::string::npos);
    EXPECT_EQ(overflow[emu_spechits].triggered, 1);
    EXPECT_EQ(baseaddr, 0x1C09C98u);
    // Strips 0..10 (x 410..440), then, with the box's left side moved to
    // about 448.6 units, only x 449 (strip 13), which moves its right side.
    auto addr = [&](int strip) {
        return static_cast<fixed_t>(0x1C09C98u + 62u * static_cast<uint32_t>(special[static_cast<size_t>(strip)]));
    };
    // Eleven lines from strips 0 to 10 plus strip 13 make 12. Strip 13 then moves the right side
    // to about 448.7, so no later strip is touched.
    ASSERT_EQ(numspechit, 12);
    EXPECT_EQ(spechit[8], &lines[special[8]]);
    EXPECT_EQ(spechit[9], &lines[special[9]]);
    EXPECT_EQ(spechit[10], &lines[special[10]]);
    EXPECT_EQ(spechit[11], &lines[special[13]]);
    EXPECT_EQ(tmbbox[BOXTOP], addr(8));
    EXPECT_EQ(tmbbox[BOXBOTTOM], addr(9));
    EXPECT_EQ(tmbbox[BOXLEFT], addr(10));
    EXPECT_EQ(tmbbox[BOXRIGHT], addr(13));
}

TEST_F(Movement, SpechitBaseFromTheCommandLine)
{
    kvtest::TicHarness &h = Load(SpecialStrips());
    mobjinfo[5].radius = 32 * U;
    mobj_t *mo = h.Spawn(440, 448, 5);
    demo_version = 109;
    overflow[emu_spechits].enabled = 1;
    verbosity = PRINT_ERROR;
    struct Case
    {
        const char *arg;
        uint32_t base;
    };
    // The number's prefix sets its base: 0x or 0X means hexadecimal and a leading 0 octal, so 020
    // is 16. Leading blanks and a sign are accepted, and -5 wraps to 0xFFFFFFFB in the unsigned
    // address.
    const Case cases[] = {{"0x10", 16}, {"0X10", 16}, {"16", 16}, {"020", 16}, {" -5", 0xFFFFFFFBu}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.arg);
        kvtest::CommandLine args({"-spechit", c.arg});
        // Back to zero in each pass, so that the parameter is read again instead of the base from
        // the previous row being kept.
        baseaddr = 0;
        P_CheckPosition(mo, 440 * U, 448 * U);
        EXPECT_EQ(baseaddr, c.base);
    }
    // Text that is not a number must end the program with a message, not count as base 0. The exit
    // happens in a child process, so the tests go on.
    EXPECT_EXIT(
        {
            kvtest::CommandLine args({"-spechit", "abc"});
            baseaddr = 0;
            P_CheckPosition(mo, 440 * U, 448 * U);
        },
        testing::ExitedWithCode(255), "Invalid parameter 'abc' for -spechit\\.");
}

} // namespace

} // namespace test_movement
