// Sector movers run tic by tic on a small hand-built level: ceilings and
// crushers, doors, the plane mover's compatibility rules and the
// neighbour searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/d_state.h"
#include "frame/g_optbind.h"
#include "world/p_spec.h"

namespace
{

constexpr fixed_t U = 0x10000;

struct SoundEvent
{
    int tic;
    int sound;
    bool operator==(const SoundEvent &) const = default;
};

std::vector<SoundEvent> heard;
// Things in the moving sector need this much room (units); 0: none.
fixed_t blocker_height;

} // namespace

// Test hooks for the sound front end and the collision re-fit, which the
// movers call by name.
[[gnu::weak]] void StartSoundEx(void *, int sound, int, int)
{
    heard.push_back({leveltime, sound});
}

[[gnu::weak]] bool P_CheckSector(sector_t *sector, int)
{
    return blocker_height && sector->ceilingheight - sector->floorheight < blocker_height;
}

namespace
{

// Sector 0 moves; sector 1 is its neighbour across two lines; sector 2 has
// no lines at all.  Sector 0 carries tag 1, sector 2 tag 2.
struct MoversLevel : ::testing::Test
{
    sector_t secs[3] = {};
    line_t lns[2] = {};
    line_t *sec0_lines[2] = {};
    line_t *sec1_lines[2] = {};
    line_t tag1 = {}, tag2 = {};

    void SetUp() override
    {
        if (!thinkers_arena)
        {
            thinkers_arena = M_ArenaInit(16 << 20, 1 << 16);
        }
        M_ArenaClear(thinkers_arena);
        P_InitThinkers();
        P_ClearActiveCeilings();
        heard.clear();
        blocker_height = 0;
        demo_version = 221;
        strictmode = 0;
        comp[comp_floors] = comp[comp_model] = comp[comp_blazing] = 0;
        default_comp[comp_blazing] = 0;
        leveltime = 0;
        gametic = 0;
        for (int i = 0; i < 3; ++i)
        {
            secs[i] = sector_t{};
            secs[i].tag_chain_head = -1;
            secs[i].tag_chain_next = -1;
        }
        secs[0].tag = 1;
        secs[1].tag_chain_head = 0; // bucket 1 of 3
        secs[2].tag = 2;
        secs[2].tag_chain_head = 2; // bucket 2 of 3
        secs[1].floorheight = 0;
        secs[1].ceilingheight = 10 * U;
        for (line_t &l : lns)
        {
            l = line_t{};
            l.flags = ML_TWOSIDED;
            l.frontsector = &secs[0];
            l.backsector = &secs[1];
        }
        sec0_lines[0] = sec1_lines[0] = &lns[0];
        sec0_lines[1] = sec1_lines[1] = &lns[1];
        secs[0].lines = sec0_lines;
        secs[0].linecount = 2;
        secs[1].lines = sec1_lines;
        secs[1].linecount = 2;
        sectors = secs;
        numsectors = 3;
        tag1.tag = 1;
        tag2.tag = 2;
    }

    void TearDown() override
    {
        sectors = nullptr;
        numsectors = 0;
        demo_version = 0;
        P_InitThinkers();
        P_ClearActiveCeilings();
    }

    // Runs the thinkers of sector 0's ceiling for `tics` tics and returns
    // the ceiling height after each, in units (fractions truncated).
    std::vector<double> Run(int tics)
    {
        std::vector<double> heights;
        for (int t = 0; t < tics; ++t)
        {
            ++leveltime;
            ++gametic;
            thinker_t *th = secs[0].ceilingdata;
            if (th && th->function)
            {
                th->function(th);
            }
            heights.push_back(secs[0].ceilingheight / double(U));
        }
        return heights;
    }
};

TEST_F(MoversLevel, CeilingsTicByTic)
{
    struct Row
    {
        const char *label;
        int type;
        fixed_t floor, ceiling;
        std::vector<double> heights;
        std::vector<SoundEvent> sounds;
        bool ended;
    };
    const Row rows[] = {
        {"raise to highest neighbour", CEIL_RAISE_TO_HIGHEST, 0, 7 * U, {8, 9, 10, 10}, {}, true},
        {"lower to floor, stone sound on the eighth tic", CEIL_LOWER_TO_FLOOR, 0, 9 * U,
         {8, 7, 6, 5, 4, 3, 2, 1, 0, 0}, {{8, sfx_stnmov}}, true},
        {"lower to lowest neighbour ceiling", CEIL_LOWER_TO_LOWEST, 0, 12 * U, {11, 10, 10}, {}, true},
        {"lower to 8 above the floor", CEIL_LOWER_AND_CRUSH, 0, 10 * U, {9, 8, 8}, {}, true},
        {"fast crusher turns at both ends", CEIL_FAST_CRUSH_AND_RAISE, 0, 12 * U, {10, 8, 8, 10, 12, 12, 10}, {}, false},
        {"silent crusher stops with a clunk at both ends", CEIL_SILENT_CRUSH_AND_RAISE, 0, 10 * U,
         {9, 8, 8, 9, 10, 10, 9, 8, 8}, {{3, sfx_pstop}, {6, sfx_pstop}, {9, sfx_pstop}}, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        SetUp();
        secs[0].floorheight = row.floor;
        secs[0].ceilingheight = row.ceiling;
        ASSERT_TRUE(EV_DoCeiling(&tag1, row.type));
        EXPECT_EQ(Run(int(row.heights.size())), row.heights);
        EXPECT_EQ(heard, row.sounds);
        EXPECT_EQ(secs[0].ceilingdata == nullptr, row.ended);
        EXPECT_EQ(activeceilings == nullptr, row.ended);
        // A busy sector starts no second ceiling.
        if (!row.ended)
        {
            EXPECT_FALSE(EV_DoCeiling(&tag1, CEIL_LOWER_TO_FLOOR));
        }
    }
}

TEST_F(MoversLevel, CeilingsMeetingAThing)
{
    // A thing needing 9 units stands under a ceiling 10 units high.
    secs[0].ceilingheight = 10 * U;
    blocker_height = 9 * U;
    {
        SCOPED_TRACE("lower-and-crush without crushing is held up and slows");
        ASSERT_TRUE(EV_DoCeiling(&tag1, CEIL_LOWER_AND_CRUSH));
        EXPECT_EQ(Run(3), (std::vector<double>{9, 9, 9}));
        EXPECT_EQ(reinterpret_cast<ceiling_t *>(secs[0].ceilingdata)->speed, U / 8);
    }
    SetUp();
    secs[0].ceilingheight = 10 * U;
    blocker_height = 9 * U;
    {
        SCOPED_TRACE("crusher presses on, slows, then returns at 1 unit");
        ASSERT_TRUE(EV_DoCeiling(&tag1, CEIL_CRUSH_AND_RAISE));
        EXPECT_EQ(Run(4), (std::vector<double>{9, 8, 8, 9}));
        EXPECT_EQ(reinterpret_cast<ceiling_t *>(secs[0].ceilingdata)->speed, U);
    }
}

TEST_F(MoversLevel, CrusherStopsAndRestartsInItsDirection)
{
    secs[0].ceilingheight = 10 * U;
    ASSERT_TRUE(EV_DoCeiling(&tag1, CEIL_CRUSH_AND_RAISE));
    Run(1);
    ASSERT_TRUE(EV_CeilingCrushStop(&tag1));
    auto *ceiling = reinterpret_cast<ceiling_t *>(secs[0].ceilingdata);
    EXPECT_EQ(ceiling->direction, 0);
    EXPECT_EQ(ceiling->thinker.function, nullptr);
    EXPECT_EQ(Run(2), (std::vector<double>{9, 9}));
    EXPECT_FALSE(EV_CeilingCrushStop(&tag1)) << "a stopped crusher is not stopped twice";
    ASSERT_TRUE(EV_DoCeiling(&tag1, CEIL_CRUSH_AND_RAISE));
    EXPECT_EQ(secs[0].ceilingdata, &ceiling->thinker) << "restarted, not a second mover";
    EXPECT_EQ(Run(3), (std::vector<double>{8, 8, 9}));
}

TEST_F(MoversLevel, DoorsTicByTic)
{
    // The neighbour's ceiling is 10: doors open to 6.
    struct Row
    {
        const char *label;
        int type;
        fixed_t ceiling;
        int tics;
        double height;
        std::vector<SoundEvent> sounds;
        bool ended;
    };
    const Row rows[] = {
        {"normal door half open", DOOR_NORMAL, 0, 2, 4, {{0, sfx_doropn}}, false},
        {"normal door waits open", DOOR_NORMAL, 0, 4 + 149, 6, {{0, sfx_doropn}}, false},
        {"normal door closes after the wait", DOOR_NORMAL, 0, 4 + 150, 6, {{0, sfx_doropn}, {154, sfx_dorcls}}, false},
        {"normal door shut and gone", DOOR_NORMAL, 0, 4 + 150 + 4, 0, {{0, sfx_doropn}, {154, sfx_dorcls}}, true},
        {"already open: no sound, waits at once", DOOR_NORMAL, 6 * U, 1, 6, {}, false},
        {"open-only door stays", DOOR_OPEN, 0, 4, 6, {{0, sfx_doropn}}, true},
        {"blazing open at 8 per tic", DOOR_BLAZE_OPEN, 0, 1, 6, {{0, sfx_bdopn}}, true},
        {"close door", DOOR_CLOSE, 6 * U, 4, 0, {{0, sfx_dorcls}}, true},
        {"close-wait-open still waiting", DOOR_CLOSE_WAIT_OPEN, 4 * U, 3 + 1049, 0, {{0, sfx_dorcls}}, false},
        {"close-wait-open reopens after 1050 tics", DOOR_CLOSE_WAIT_OPEN, 4 * U, 3 + 1050 + 1, 2,
         {{0, sfx_dorcls}, {1053, sfx_doropn}}, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        SetUp();
        secs[0].ceilingheight = row.ceiling;
        ASSERT_TRUE(EV_DoDoor(&tag1, row.type));
        const std::vector<double> heights = Run(row.tics);
        EXPECT_EQ(heights.back(), row.height);
        EXPECT_EQ(heard, row.sounds);
        EXPECT_EQ(secs[0].ceilingdata == nullptr, row.ended);
    }
}

TEST_F(MoversLevel, DoorsClosingOnAThing)
{
    struct Row
    {
        const char *label;
        int type;
        int blazing_switch;
        int reopened_with;   // 0: keeps pushing
    };
    const Row rows[] = {
        {"normal door reopens", DOOR_NORMAL, 0, sfx_doropn},
        {"blazing raise reopens with the blazing sound", DOOR_BLAZE_RAISE, 0, sfx_bdopn},
        {"blazing raise reopens with the normal sound under the switch", DOOR_BLAZE_RAISE, 1, sfx_doropn},
        {"close-only door keeps pushing", DOOR_CLOSE, 0, 0},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        SetUp();
        default_comp[comp_blazing] = row.blazing_switch;
        secs[0].ceilingheight = 6 * U;
        ASSERT_TRUE(EV_DoDoor(&tag1, row.type));
        auto *door = reinterpret_cast<door_t *>(secs[0].ceilingdata);
        door->direction = -1;
        door->speed = 2 * U;
        heard.clear();
        blocker_height = 5 * U;
        Run(1);
        EXPECT_EQ(secs[0].ceilingheight, 6 * U) << "the ceiling is put back";
        if (row.reopened_with)
        {
            EXPECT_EQ(door->direction, 1);
            EXPECT_EQ(heard, (std::vector<SoundEvent>{{1, row.reopened_with}}));
        }
        else
        {
            EXPECT_EQ(door->direction, -1);
            EXPECT_TRUE(heard.empty());
        }
    }
}

TEST_F(MoversLevel, BlazingDoorShutsTwiceUnderTheSwitch)
{
    for (int sw : {0, 1})
    {
        SCOPED_TRACE(sw ? "switch on" : "switch off");
        SetUp();
        default_comp[comp_blazing] = sw;
        secs[0].ceilingheight = 6 * U;
        ASSERT_TRUE(EV_DoDoor(&tag1, DOOR_BLAZE_CLOSE));
        Run(1);
        std::vector<SoundEvent> expected = {{0, sfx_bdcls}};
        if (sw)
        {
            expected.push_back({1, sfx_bdcls});
        }
        EXPECT_EQ(heard, expected);
        EXPECT_EQ(secs[0].ceilingdata, nullptr);
    }
}

TEST_F(MoversLevel, SearchesOnASectorWithNoLines)
{
    sector_t &lonely = secs[2];
    lonely.floorheight = 3 * U;
    for (int model : {0, 1})
    {
        SCOPED_TRACE(model ? "comp_model on" : "comp_model off");
        comp[comp_model] = model;
        EXPECT_EQ(P_HighestSurroundingCeiling(&lonely), model ? 0 : fixed_t(0x83000000u));
        EXPECT_EQ(P_LowestSurroundingCeiling(&lonely), model ? 0x7FFFFFFF : 0x7D000000);
        EXPECT_EQ(P_HighestSurroundingFloor(&lonely), model ? fixed_t(0xFE0C0000u) : fixed_t(0x83000000u));
        EXPECT_EQ(P_LowestSurroundingFloor(&lonely), 3 * U);
    }
    comp[comp_model] = 0;
    ASSERT_TRUE(EV_DoDoor(&tag2, DOOR_OPEN));
    EXPECT_EQ(reinterpret_cast<door_t *>(lonely.ceilingdata)->topheight, 0x7D000000 - 4 * U);
}

TEST_F(MoversLevel, SearchesOverNeighbours)
{
    secs[0].floorheight = 2 * U;
    secs[1].floorheight = 5 * U;
    EXPECT_EQ(P_AdjacentSector(&lns[0], &secs[0]), &secs[1]);
    EXPECT_EQ(P_AdjacentSector(&lns[0], &secs[1]), &secs[0]);
    EXPECT_EQ(P_HighestSurroundingCeiling(&secs[0]), 10 * U);
    EXPECT_EQ(P_HighestSurroundingFloor(&secs[0]), 5 * U);
    EXPECT_EQ(P_LowestSurroundingFloor(&secs[0]), 2 * U);
    // A one-sided line has no neighbour with comp_model on.
    lns[0].flags = 0;
    lns[0].backsector = nullptr;
    comp[comp_model] = 1;
    EXPECT_EQ(P_AdjacentSector(&lns[0], &secs[0]), nullptr);
}

TEST_F(MoversLevel, FloorRisingIntoTheCeiling)
{
    struct Row
    {
        const char *label;
        int version;
        int floors;
        fixed_t expected;
    };
    const Row rows[] = {
        {"oldest levels pass the ceiling", 109, 0, 12 * U},
        {"level 202 stops at the ceiling", 202, 1, 10 * U},
        {"current level stops at the ceiling", 221, 0, 10 * U},
        {"current level with comp_floors passes it", 221, 1, 12 * U},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        SetUp();
        demo_version = row.version;
        comp[comp_floors] = row.floors;
        secs[0].floorheight = 9 * U;
        secs[0].ceilingheight = 10 * U;
        EXPECT_EQ(P_MoveSectorPlane(&secs[0], 4 * U, 12 * U, 0, PLANE_FLOOR, 1), PLANE_PASTDEST);
        EXPECT_EQ(secs[0].floorheight, row.expected);
    }
}

TEST_F(MoversLevel, FloorRisesStopsAndFreesTheStairLock)
{
    // Two steps of one stair, both still moving.
    secs[0].prevsec = -1;
    secs[0].nextsec = 1;
    secs[1].prevsec = 0;
    secs[1].nextsec = -1;
    secs[0].stairlock = secs[1].stairlock = -2;
    secs[0].ceilingheight = 10 * U;
    auto *floor = static_cast<floormover_t *>(M_ArenaAlloc(thinkers_arena, sizeof(floormover_t), 8));
    floor->thinker.function = T_MoveFloorAdapter;
    P_AddThinker(&floor->thinker);
    secs[0].floordata = &floor->thinker;
    floor->sector = &secs[0];
    floor->type = FLOOR_BUILD_STAIR;
    floor->direction = 1;
    floor->speed = U;
    floor->floordestheight = 3 * U;
    std::vector<double> heights;
    for (int tic = 1; tic <= 4; ++tic)
    {
        leveltime = tic;
        ++gametic;
        T_MoveFloorAdapter(&floor->thinker);
        heights.push_back(secs[0].floorheight / double(U));
    }
    EXPECT_EQ(heights, (std::vector<double>{1, 2, 3, 3}));
    EXPECT_EQ(heard, (std::vector<SoundEvent>{{4, sfx_pstop}}));
    EXPECT_EQ(secs[0].floordata, nullptr);
    EXPECT_EQ(secs[0].stairlock, -1) << "the next step still moves";
    EXPECT_EQ(secs[1].stairlock, -2);
    P_ReleaseStairLock(&secs[1]);
    EXPECT_EQ(secs[0].stairlock, 0);
    EXPECT_EQ(secs[1].stairlock, 0);
}

} // namespace
