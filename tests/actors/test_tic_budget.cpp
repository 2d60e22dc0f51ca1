// The tic's cost budget on whole levels: an ordinary large fight, and a
// level whose missiles keep many times its start count in the air, are
// never cut and play exactly as with no budget at all; things that
// multiply without end are slowed tic by tic by the budget and stop the
// game, with the arena's line, when the thing arena is spent; a line of
// sight draws by what it crosses, whoever asks; and an action cut by the
// budget runs once, however its thing leaves the state.  The levels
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
#include "state/p_action.h"
#include "actors/p_actions.h"
#include "world/p_levelsvc.h"
#include "world/p_lights.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_sight.h"
#include "world/p_spec.h"
#include "support/definition_tables.h"
#include "support/missile_gallery.h"
#include "support/patch_text.h"
#include "support/sight_corridor.h"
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
    // Or another map on another skill (its own fast monsters and respawns),
    // the player at (x, y).
    explicit FifthSkillRoom(const kvtest::MapData &map = Room(), skill_t skill = SKILL_5, int x = kMiddle,
                            int y = kMiddle)
        : saved_verbosity(verbosity), saved_version(demo_version), saved_skill(gameskill), saved_fast(fastmonsters),
          saved_respawn(respawnmonsters)
    {
        verbosity = PRINT_ERROR;
        demo_version = 221;
        DEH_Reset();
        kvtest::UseBuiltInDefinitionTables();
        gameskill = skill;
        G_SetSkillParms(gameskill);
        fastmonsters = fastmonsters || skill == SKILL_5;
        G_SetFastParms(fastmonsters);
        P_SeedRandom(1);
        level = std::make_unique<kvtest::TicHarness>(map, kvtest::TicHarness::TablesInPlace{});
        P_SpawnSpecials();
        P_BuildSightLines();
        player = level->SpawnArmedPlayer(x, y);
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
// movers of specials as things do, however many the level holds: nothing
// depends on what it started with.  Visual-only things draw from this
// machine's allowance instead, never from the budget, and past it are left
// out; their blocks count among the arena's like any other.  Set-up and
// things made between tics draw nothing.
TEST(TicBudget, BlocksDrawASpawnEachAndVisualThingsTheirOwnAllowance)
{
    FifthSkillRoom room;
    const int64_t start = P_LiveThinkerBlocks();
    ASSERT_GT(start, 0) << "the player and its weapon's things";
    P_SpawnVisualMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, 0, 8);
    EXPECT_EQ(P_LiveThinkerBlocks(), start + 1) << "a visual-only thing's block counts";

    P_BeginTicBudget();
    P_SpawnMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, SPAWN_ON_FLOOR, MT_Blood);
    const int64_t thing = P_TicBudgetSpent();
    EXPECT_GE(thing, P_COST_SPAWN + P_COST_SECNODE) << "the block and the sector node its position makes";
    P_SpawnStrobeFlash(&sectors[0], 35, 0);
    // The strobe looks across the sector's lines for its dark level.
    EXPECT_EQ(P_TicBudgetSpent(), thing + P_COST_SPAWN + sectors[0].linecount * P_COST_LINE)
        << "a special's thinker is a spawn too";
    // A level holding many times what it started with draws the same.
    P_EndTicBudget();
    while (P_LiveThinkerBlocks() < 4 * start + 20000)
    {
        P_SpawnMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, SPAWN_ON_FLOOR, MT_Blood);
    }
    P_BeginTicBudget();
    P_SpawnMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, SPAWN_ON_FLOOR, MT_Blood);
    EXPECT_EQ(P_TicBudgetSpent(), thing) << "a crowded level's block draws as the first";

    const int64_t spent = P_TicBudgetSpent();
    const int64_t live = P_LiveThinkerBlocks();
    int made = 0;
    while (P_SpawnVisualMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, 0, 1))
    {
        ++made;
    }
    EXPECT_EQ(P_TicBudgetSpent(), spent) << "visual-only things draw nothing from the budget";
    EXPECT_GE(P_VisualSpent(), P_VISUAL_ALLOWANCE);
    EXPECT_GT(made, 0);
    EXPECT_LE(made, P_VISUAL_ALLOWANCE / P_COST_SPAWN) << "past the allowance a visual thing is left out";
    EXPECT_EQ(P_LiveThinkerBlocks(), live + made);
    EXPECT_FALSE(P_TicWasCut());
    P_EndTicBudget();
    P_BeginTicBudget();
    EXPECT_NE(P_SpawnVisualMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, 0, 1), nullptr) << "a new tic, a new allowance";
    P_EndTicBudget();

    // Retired things leave the count as they are freed.
    const int64_t before = P_LiveThinkerBlocks();
    mobj_t *mo = P_SpawnMobj(kMiddle * FRACUNIT, kMiddle * FRACUNIT, SPAWN_ON_FLOOR, MT_Blood);
    EXPECT_EQ(P_LiveThinkerBlocks(), before + 1);
    P_RemoveMobj(mo);
    room.level->RunTics(1);
    EXPECT_LE(P_LiveThinkerBlocks(), before);
}

// A runaway (a pain elemental's lost souls that die where they are made,
// each death shooting three more) is bounded tic by tic by the budget alone
// and stops the game with the arena's line when the thing arena is spent:
// here a small one, made in the child that dies.
TEST(TicBudgetDeathTest, ARunawayStopsWhenTheThingArenaIsSpent)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            thinkers_arena = M_ArenaInit(1 << 20, 64 << 10);
            FifthSkillRoom room;
            const std::string patch = kvtest::PatchPointer(454, "PainDie") + "Thing 19\nHeight = 19660800\n\n";
            DEH_LoadBuffer("runaway.deh", patch.data(), patch.size());
            DEH_ValidateStateArgs();
            P_SetTicBudgetForTests(2000000);
            mobj_t *pain = room.level->Spawn(kMiddle + 400, kMiddle, MT_PainElemental);
            P_SetCountedRef(&pain->target, room.player);
            pain->state = &states[712];
            pain->tics = 1;
            const int64_t most_a_tic = 2000000 / P_COST_SPAWN + 64;
            for (int t = 0; t < 100000; ++t)
            {
                const int64_t before = P_LiveThinkerBlocks();
                room.level->RunTics(1);
                if (P_LiveThinkerBlocks() - before > most_a_tic)
                {
                    exit(3); // a tic made more than its budget pays for
                }
            }
            exit(4); // never ran out
        },
        testing::ExitedWithCode(255), "Out of memory");
}

// What a missile gallery's fight leaves after each tic, and the most live
// blocks it held against what it started with.
struct GalleryFight
{
    std::vector<uint64_t> digests;
    int64_t cuts = 0;
    int64_t start = 0;
    int64_t most = 0;
};

GalleryFight PlayGallery(const kvtest::MapData &map, int tics, int64_t budget)
{
    GalleryFight fight;
    FifthSkillRoom room(map, SKILL_4, 12288 / 2, 12288 / 2);
    kvtest::SpawnMapThings(map);
    fight.start = P_LiveThinkerBlocks();
    P_SetTicBudgetForTests(budget);
    const int64_t cuts = P_TicBudgetCuts();
    for (int t = 0; t < tics; ++t)
    {
        players[0].cmd = {};
        players[0].cmd.buttons = BUTTON_ATTACK;
        room.level->RunTics(1);
        fight.most = std::max(fight.most, P_LiveThinkerBlocks());
        fight.digests.push_back(kvtest::PlayDigest());
    }
    fight.cuts = P_TicBudgetCuts() - cuts;
    return fight;
}

// Arachnotrons on the terraces of a huge room fire without end at a player
// they see through a slit no missile passes: their plasma keeps twenty times
// what the level started with in the air.  No tic is cut, nothing stops,
// and every tic leaves the play state it leaves with the guard set aside.
TEST(TicBudget, MissilesTwentyTimesTheStartCountAreNeverCut)
{
    kvtest::MissileGalleryShape shape;
    shape.monsters = 24;
    shape.terraces = 6;
    const kvtest::MapData map = kvtest::MissileGalleryMap(shape);
    constexpr int kTics = 700;
    const GalleryFight counted = PlayGallery(map, kTics, 0);
    EXPECT_EQ(counted.cuts, 0);
    EXPECT_GE(counted.most, 20 * counted.start) << "started with " << counted.start;
    const GalleryFight aside = PlayGallery(map, kTics, INT64_MAX / 2);
    ASSERT_EQ(counted.digests.size(), aside.digests.size());
    for (size_t t = 0; t < counted.digests.size(); ++t)
    {
        ASSERT_EQ(counted.digests[t], aside.digests[t]) << "tic " << t;
    }
}

// A line of sight down a corridor of many sectors draws for every node and
// subsector line it crosses, whoever asks: each caller of the test pays by
// the length of the line it asked for, the longer corridor more by at least
// a node and a line for each sector more.
TEST(TicBudget, ASightCheckDrawsPerNodeCrossedForEveryCaller)
{
    struct Caller
    {
        const char *name;
        void (*ask)(mobj_t *actor, mobj_t *target);
    };
    const Caller callers[] = {
        {"A_CPosRefire", [](mobj_t *actor, mobj_t *) { A_CPosRefire(actor); }},
        {"A_SpidRefire", [](mobj_t *actor, mobj_t *) { A_SpidRefire(actor); }},
        {"A_Chase", [](mobj_t *actor, mobj_t *) {
             actor->movecount = 0;
             actor->reactiontime = 0;
             A_Chase(actor);
         }},
        {"A_Look", [](mobj_t *actor, mobj_t *) {
             P_SetCountedRef(&actor->target, nullptr);
             A_Look(actor);
         }},
        {"A_JumpIfTargetInSight", [](mobj_t *actor, mobj_t *) {
             const int here = static_cast<int>(actor->state - states);
             states[here].args[0] = here; // a jump to where it stands
             A_JumpIfTargetInSight(actor);
         }},
        {"A_Fire", [](mobj_t *actor, mobj_t *target) {
             mobj_t *fire = P_SpawnMobj(actor->x, actor->y, actor->z, MT_ArchvileFire);
             P_SetCountedRef(&fire->target, actor);
             P_SetCountedRef(&fire->tracer, target);
             A_Fire(fire); // its making draws alike in both corridors
         }},
    };
    constexpr int kShort = 64, kLong = 512;
    const kvtest::MapData short_map = kvtest::SightCorridorMap(kShort);
    const kvtest::MapData long_map = kvtest::SightCorridorMap(kLong);
    const int saved_override = rng_override;
    for (const Caller &caller : callers)
    {
        int64_t drawn[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            const int sectors = i ? kLong : kShort;
            FifthSkillRoom room(i ? long_map : short_map, SKILL_4, 24, kvtest::kCorridorWidth / 2);
            mobj_t *actor = room.level->Spawn(40, kvtest::kCorridorWidth / 2, MT_ZombieMan);
            room.player->x = static_cast<fixed_t>(sectors * kvtest::kCorridorSectorLength - 24) * FRACUNIT;
            P_UnsetThingPosition(room.player);
            P_SetThingPosition(room.player);
            P_SetCountedRef(&actor->target, room.player);
            actor->state = &states[actor->info->seestate];
            rng_override = 255; // every chance taken, so the sight is asked
            P_BeginTicBudget();
            caller.ask(actor, room.player);
            drawn[i] = P_TicBudgetSpent();
            P_EndTicBudget();
            rng_override = saved_override;
            tmthing = nullptr;
        }
        EXPECT_GE(drawn[1] - drawn[0], (kLong - kShort) * (P_COST_NODE + P_COST_SEG))
            << caller.name << ": " << drawn[0] << " then " << drawn[1];
    }
}

// An action cut by the budget waits in its state and runs exactly once: at
// the thing's next think, or before the thing leaves the state (crushed to
// gibs, changed to another state, removed), whichever comes first, in the
// tic that cut it too.  The action here spawns a fog, so its runs are
// counted by the fogs.
TEST(TicBudget, AWaitingActionRunsOnceHoweverItsStateIsLeft)
{
    enum Leaving
    {
        NEXT_THINK,
        CRUSHED,
        STATE_CHANGED,
        REMOVED,
    };
    const struct
    {
        const char *name;
        Leaving how;
    } cases[] = {
        {"next think", NEXT_THINK}, {"crushed", CRUSHED}, {"state changed", STATE_CHANGED}, {"removed", REMOVED}};
    for (const auto &c : cases)
    {
        FifthSkillRoom room(kvtest::SquareRoomMap("MAP01", 512), SKILL_4, 64, 64);
        // A corpse's frame whose action spawns a fog.
        const int frame = mobjinfo[MT_ZombieMan].deathstate;
        states[frame].action = ACT_Spawn;
        states[frame].misc1 = MT_TeleportFog + 1;
        states[frame].misc2 = 0;
        states[frame].tics = 8;
        mobj_t *corpse = room.level->Spawn(300, 300, MT_ZombieMan);
        corpse->health = 0;
        corpse->flags = (corpse->flags & ~(MF_SOLID | MF_SHOOTABLE)) | MF_CORPSE;
        const auto fogs = [] {
            int n = 0;
            for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
            {
                n += th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == MT_TeleportFog;
            }
            return n;
        };

        P_BeginTicBudget();
        P_TicCost(P_TicBudget());
        P_SetMobjState(corpse, frame);
        ASSERT_TRUE(corpse->intflags & MIF_ACTIONWAITS) << c.name;
        ASSERT_EQ(fogs(), 0) << c.name;
        switch (c.how)
        {
        case NEXT_THINK:
            break;
        case CRUSHED:
            room.level->MoveCeiling(0, 16 * FRACUNIT, 1);
            EXPECT_EQ(corpse->state, &states[S_GIBS]) << c.name;
            break;
        case STATE_CHANGED:
            P_SetMobjState(corpse, mobjinfo[MT_ZombieMan].spawnstate);
            break;
        case REMOVED:
            P_RemoveMobj(corpse);
            break;
        }
        EXPECT_EQ(fogs(), c.how == NEXT_THINK ? 0 : 1) << c.name << ": the tic that cut it";
        P_EndTicBudget();
        for (int t = 0; t < 3; ++t)
        {
            P_BeginTicBudget();
            if (corpse->thinker.function == P_MobjThinker)
            {
                P_MobjThinker(&corpse->thinker);
            }
            P_EndTicBudget();
            tmthing = nullptr;
        }
        EXPECT_EQ(fogs(), 1) << c.name;
        EXPECT_FALSE(corpse->intflags & MIF_ACTIONWAITS) << c.name;
    }
}

} // namespace
