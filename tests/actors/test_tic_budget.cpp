// The tic's cost budget on whole levels: an ordinary large fight is never
// cut and plays exactly as with no budget at all, and things that multiply
// without end level off by the count of live thinker blocks and stop the
// game, with the arena's line, at the most a level may hold.  The levels
// are built here with the game's own tables; what a test changes beside
// them is put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "actors/p_deh.h"
#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_pspr.h"
#include "actors/p_ticcost.h"
#include "core/d_ticcmd.h"
#include "core/i_system.h"
#include "core/m_random.h"
#include "frame/g_compat.h"
#include "frame/g_level.h"
#include "render/r_geom.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "world/p_lights.h"
#include "world/p_maputl.h"
#include "world/p_sight.h"
#include "world/p_spec.h"
#include "support/definition_tables.h"
#include "support/save_level.h"
#include "support/tic_harness.h"

namespace
{

constexpr int kRoom = 8192;
constexpr int kMiddle = kRoom / 2;

const kvtest::MapData &Room()
{
    static const kvtest::MapData map = kvtest::SquareRoomMap("MAP01", kRoom);
    return map;
}

// The room on the fifth skill with fast monsters and the game's tables,
// the player in its middle with the pistol; the game's state as a level in
// play leaves it, put back when the scene goes away.
struct FifthSkillRoom
{
    FifthSkillRoom()
        : saved_verbosity(verbosity), saved_version(demo_version), saved_skill(gameskill), saved_fast(fastmonsters),
          saved_respawn(respawnmonsters)
    {
        verbosity = PRINT_ERROR;
        demo_version = 221;
        DEH_Reset();
        kvtest::UseBuiltInDefinitionTables();
        gameskill = SKILL_5;
        fastmonsters = 1;
        G_SetSkillParms(gameskill);
        G_SetFastParms(fastmonsters);
        P_SeedRandom(1);
        level = std::make_unique<kvtest::TicHarness>(Room(), kvtest::TicHarness::TablesInPlace{});
        P_SpawnSpecials();
        P_BuildSightLines();
        player = level->SpawnArmedPlayer(kMiddle, kMiddle);
    }
    ~FifthSkillRoom()
    {
        level.reset();
        P_SetTicBudgetForTests(0);
        fastmonsters = saved_fast;
        G_SetFastParms(fastmonsters);
        gameskill = saved_skill;
        G_SetSkillParms(gameskill);
        respawnmonsters = saved_respawn;
        DEH_Reset();
        kvtest::UseBuiltInDefinitionTables();
        verbosity = saved_verbosity;
        demo_version = saved_version;
        gameaction = GAMEACTION_NONE;
    }
    FifthSkillRoom(const FifthSkillRoom &) = delete;
    FifthSkillRoom &operator=(const FifthSkillRoom &) = delete;

    // count monsters of twelve kinds 64 units apart around the player,
    // nearest first, facing it and looking in the first tic.
    void Crowd(int count)
    {
        const int kinds[] = {MT_ZombieMan,   MT_ShotgunGuy, MT_ChaingunGuy, MT_VarkImp,   MT_Demon,         MT_Cacodemon,
                             MT_BaronOfHell, MT_Revenant,   MT_Fatso,       MT_Arachnotron, MT_PainElemental, MT_Archvile};
        int made = 0;
        for (int ring = 1; made < count && ring * 64 < kMiddle - 64; ++ring)
        {
            for (int i = -ring; i <= ring && made < count; ++i)
            {
                for (int j = -ring; j <= ring && made < count; ++j)
                {
                    if (std::max(std::abs(i), std::abs(j)) != ring)
                    {
                        continue;
                    }
                    mobj_t *mo = level->Spawn(kMiddle + 64 * i, kMiddle + 64 * j, kinds[made % 12]);
                    mo->angle = R_PointToAngle2(mo->x, mo->y, player->x, player->y);
                    mo->tics = 1;
                    ++made;
                }
            }
        }
        ASSERT_EQ(made, count);
    }

    print_level_t saved_verbosity;
    int saved_version;
    skill_t saved_skill;
    int saved_fast, saved_respawn;
    std::unique_ptr<kvtest::TicHarness> level;
    mobj_t *player = nullptr;
};

// What a fight of tics tics leaves after each: the play state's digest.
struct Fight
{
    std::vector<uint64_t> digests;
    int64_t cuts = 0;
    int64_t most_spent = 0;
    int64_t most_spawned = 0;
    int awake = 0;
};

Fight PlayFight(int monsters, int tics, int64_t budget)
{
    Fight fight;
    FifthSkillRoom room;
    room.Crowd(monsters);
    P_MarkLevelStartBlocks();
    P_SetTicBudgetForTests(budget);
    P_NoiseAlert(room.player, room.player);
    const int64_t cuts = P_TicBudgetCuts();
    for (int t = 0; t < tics; ++t)
    {
        players[0].cmd = {};
        players[0].cmd.buttons = BUTTON_ATTACK;
        const int64_t before = P_LiveThinkerBlocks();
        room.level->RunTics(1);
        fight.most_spawned = std::max(fight.most_spawned, P_LiveThinkerBlocks() - before);
        fight.most_spent = std::max(fight.most_spent, P_TicBudgetSpent());
        fight.digests.push_back(kvtest::PlayDigest());
    }
    fight.cuts = P_TicBudgetCuts() - cuts;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        const mobj_t *mo = reinterpret_cast<const mobj_t *>(th);
        fight.awake += th->function == P_MobjThinker && (mo->flags & MF_COUNTKILL) && mo->target;
    }
    return fight;
}

// A large fight on the fifth skill: ten thousand monsters of twelve kinds
// crowding round the player wake at once and fight it, making well over a
// thousand missiles, puffs and fogs in a tic (a budget whose spawns drew a
// share of their later life cut fifteen of these tics).  No tic is cut, and every tic
// leaves the play state it leaves with the budget set aside.
TEST(TicBudget, ALargeOrdinaryFightIsNeverCut)
{
    constexpr int kMonsters = 10000;
    constexpr int kTics = 70;
    const Fight counted = PlayFight(kMonsters, kTics, 0);
    EXPECT_EQ(counted.cuts, 0);
    EXPECT_LE(counted.most_spent * 4, P_TIC_BUDGET) << "an ordinary tic spends at most a quarter of the budget";
    EXPECT_GT(counted.most_spawned, 0);
    EXPECT_GT(counted.awake, kMonsters / 2);
    const Fight aside = PlayFight(kMonsters, kTics, INT64_MAX / 2);
    ASSERT_EQ(counted.digests.size(), aside.digests.size());
    for (size_t t = 0; t < counted.digests.size(); ++t)
    {
        ASSERT_EQ(counted.digests[t], aside.digests[t]) << "tic " << t;
    }
}

// Thinker blocks made in a play tic draw a spawn each, the lights and
// movers of specials as things do, until the level holds its level-off
// count (its start count plus the larger of twice itself and 8192); past it
// each draws an eighth of the budget, so the tic's costly steps are soon
// cut.  Set-up and things made between tics draw nothing, and visual-only
// things are not counted.
TEST(TicBudget, BlocksPastTheLevelOffCountDrawAShareOfTheBudget)
{
    FifthSkillRoom room;
    P_MarkLevelStartBlocks();
    const int64_t start = P_LevelStartBlocks();
    ASSERT_EQ(start, P_LiveThinkerBlocks());
    ASSERT_GT(start, 0) << "the player and its weapon's things";
    EXPECT_EQ(P_LevelOffBlocks(start), start + 8192);
    EXPECT_EQ(P_MostBlocks(start), start + 16384);
    EXPECT_EQ(P_LevelOffBlocks(20000), 60000);
    EXPECT_EQ(P_MostBlocks(20000), 80000);

    P_SpawnVisualMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, 0, 8);
    EXPECT_EQ(P_LiveThinkerBlocks(), start) << "a visual-only thing is not counted";
    P_BeginTicBudget();
    P_SpawnMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, SPAWN_ON_FLOOR, MT_Blood);
    EXPECT_EQ(P_TicBudgetSpent(), P_COST_SPAWN);
    P_SpawnStrobeFlash(&sectors[0], 35, 0);
    // The strobe looks across the sector's lines for its dark level.
    EXPECT_EQ(P_TicBudgetSpent(), 2 * P_COST_SPAWN + sectors[0].linecount * P_COST_LINE)
        << "a special's thinker is a spawn too";
    EXPECT_EQ(P_LiveThinkerBlocks(), start + 2);
    P_EndTicBudget();
    while (P_LiveThinkerBlocks() < P_LevelOffBlocks(start))
    {
        P_SpawnMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, SPAWN_ON_FLOOR, MT_Blood);
    }
    P_BeginTicBudget();
    int made = 0;
    while (P_TicBudgetLeft())
    {
        P_SpawnMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, SPAWN_ON_FLOOR, MT_Blood);
        ++made;
    }
    EXPECT_EQ(made, P_CROWDED_SPAWN_SHARE) << "a tic past the level-off count makes a handful";
    EXPECT_TRUE(P_TicWasCut());
    P_EndTicBudget();

    // Retired things leave the count as they are freed.
    const int64_t live = P_LiveThinkerBlocks();
    mobj_t *mo = P_SpawnMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, SPAWN_ON_FLOOR, MT_Blood);
    EXPECT_EQ(P_LiveThinkerBlocks(), live + 1);
    P_RemoveMobj(mo);
    room.level->RunTics(1);
    EXPECT_LE(P_LiveThinkerBlocks(), live);
}

// Past the most a level may hold, a thinker block made in a play tic stops
// the game with the arena's line, as a spent arena does: never a freeze.
TEST(TicBudgetDeathTest, PastTheMostALevelHoldsTheGameStops)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    FifthSkillRoom room;
    P_MarkLevelStartBlocks();
    const int64_t most = P_MostBlocks(P_LevelStartBlocks());
    while (P_LiveThinkerBlocks() < most)
    {
        P_SpawnMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, SPAWN_ON_FLOOR, MT_Blood);
    }
    P_SpawnMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, SPAWN_ON_FLOOR, MT_Blood);
    EXPECT_EQ(P_LiveThinkerBlocks(), most + 1) << "outside a play tic nothing is refused";
    EXPECT_EXIT(
        {
            P_BeginTicBudget();
            P_SpawnMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, SPAWN_ON_FLOOR, MT_Blood);
        },
        testing::ExitedWithCode(255), "Out of memory");
}

} // namespace
