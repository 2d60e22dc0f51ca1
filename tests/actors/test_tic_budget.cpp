// The tic's guard on whole levels: ordinary fights whose tics spend the
// budget many times over, a level whose missiles keep many times its start
// count in the air, and single actions that meet as much as a level holds
// (a special over thousands of sectors, a blast into a stack, a stair, a
// crusher over a crowd, a telefrag into a pile), or that the level has walk
// a hundred times (a teleport's search, the old stair builder, a death's
// map-info actions), are never guarded and play exactly as with no budget
// at all; runaway things of patches guard their tics and are cut and
// bounded, while a thing within the small allowance goes on; walks count
// one each, whatever their length, and one for the action or special that
// makes them, while an action a patch repeats counts each run; things made in a
// tic are summed for their chain's root and a chain too deep is a runaway;
// a runaway's waiting work guards the tics it waits in; things that
// multiply without end are slowed tic by tic and stop the game, with the
// arena's line, when the thing arena is spent; a line of sight draws by
// what it crosses, whoever asks; an action cut by the budget runs once,
// however its thing leaves the state; and visual-only things enter no count
// the simulation decides by: walks of the thinker list pass them without
// drawing, a cut game plays back the same with them, and they never take
// the simulation's room in the thing arena.  The levels are built here with
// the game's own tables; what a test changes beside them is put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "actors/p_deh.h"
#include "actors/p_enemy.h"
#include "actors/p_inter.h"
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
#include "render/r_tranmap.h"
#include "saves/p_relink.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_optbind.h"
#include "state/p_action.h"
#include "actors/p_actions.h"
#include "world/p_levelsvc.h"
#include "world/p_lights.h"
#include "world/p_hitscan.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_sight.h"
#include "world/p_spec.h"
#include "support/crowd_floor.h"
#include "support/definition_tables.h"
#include "support/level_sized.h"
#include "support/missile_gallery.h"
#include "support/own_arena.h"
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

// The things of the type in play.
int ThingsOfType(int type)
{
    int n = 0;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        n += th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == type;
    }
    return n;
}

// The room on the fifth skill with fast monsters and the game's tables,
// the player in its middle with the pistol; the game's state as a level in
// play leaves it, put back when the scene goes away.
struct FifthSkillRoom
{
    // Or another map (with the lumps the options give) on another skill (its
    // own fast monsters and respawns), the player at (x, y).
    explicit FifthSkillRoom(const kvtest::MapData &map = Room(), skill_t skill = SKILL_5, int x = kMiddle,
                            int y = kMiddle, const kvtest::MapLumpOptions &options = {})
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
        level = std::make_unique<kvtest::TicHarness>(map, kvtest::TicHarness::TablesInPlace{}, options);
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
    // nearest first, where `clear` says they stand clear (by default, in
    // the room), facing it and looking in the first tic.
    void Crowd(int count, const std::function<bool(int, int)> &clear = {})
    {
        const int kinds[] = {MT_ZombieMan,   MT_ShotgunGuy, MT_ChaingunGuy, MT_VarkImp,   MT_Demon,         MT_Cacodemon,
                             MT_BaronOfHell, MT_Revenant,   MT_Fatso,       MT_Arachnotron, MT_PainElemental, MT_Archvile};
        const int x0 = player->x >> FRACBITS, y0 = player->y >> FRACBITS;
        int made = 0;
        for (int ring = 1; made < count && ring < 1024; ++ring)
        {
            for (int i = -ring; i <= ring && made < count; ++i)
            {
                for (int j = -ring; j <= ring && made < count; ++j)
                {
                    const int x = x0 + 64 * i, y = y0 + 64 * j;
                    if (std::max(std::abs(i), std::abs(j)) != ring
                        || !(clear ? clear(x, y) : x >= 64 && y >= 64 && x <= kRoom - 64 && y <= kRoom - 64))
                    {
                        continue;
                    }
                    mobj_t *mo = level->Spawn(x, y, kinds[made % 12]);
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
    int guarded = 0;
    int64_t most_spent = 0;
    int64_t most_spawned = 0;
    int awake = 0;
};

// The floors the fights are played on: the open room, or a checkerboard
// of 64-unit squares, on which every line of sight crosses a node and a
// line a square.
struct FightFloor
{
    const char *name;
    int monsters;
    bool checkerboard;
};

const kvtest::CrowdFloor &Checkerboard()
{
    static const kvtest::CrowdFloor floor = kvtest::CrowdFloorFor(kvtest::FloorKind::Checkerboard, 64, 1500);
    return floor;
}

Fight PlayFight(const FightFloor &where, int tics, int64_t budget)
{
    Fight fight;
    const kvtest::CrowdFloor &floor = Checkerboard();
    static const kvtest::MapData board = kvtest::CrowdFloorMap(floor);
    std::unique_ptr<FifthSkillRoom> room =
        where.checkerboard ? std::make_unique<FifthSkillRoom>(board, SKILL_5, floor.Middle(), floor.Middle(),
                                                              kvtest::CrowdFloorLumpOptions())
                           : std::make_unique<FifthSkillRoom>();
    if (where.checkerboard)
    {
        room->Crowd(where.monsters, [&floor](int x, int y) { return kvtest::CrowdFloorClear(floor, x, y, 20); });
    }
    else
    {
        room->Crowd(where.monsters);
    }
    P_SetTicBudgetForTests(budget);
    P_NoiseAlert(room->player, room->player);
    const int64_t cuts = P_TicBudgetCuts();
    for (int t = 0; t < tics; ++t)
    {
        players[0].cmd = {};
        players[0].cmd.buttons = BUTTON_ATTACK;
        const int64_t before = P_LiveThinkerBlocks();
        room->level->RunTics(1);
        fight.most_spawned = std::max(fight.most_spawned, P_LiveThinkerBlocks() - before);
        fight.most_spent = std::max(fight.most_spent, P_TicBudgetSpent());
        fight.guarded += P_TicGuarded();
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

// Large fights on the fifth skill: ten thousand monsters of twelve kinds
// crowding round the player in the open room, and fifteen hundred on a
// checkerboard, wake at once and fight it, making well over a thousand
// missiles, puffs and fogs in a tic.  With a budget a few hundredth of the
// real one, their costliest tics spend it many times over, but no thing of
// theirs comes near an allowance: no tic is guarded or cut, and every tic
// leaves the play state it leaves with the budget set aside.
TEST(TicBudget, OrdinaryFightsManyTimesTheBudgetAreNeverCut)
{
    constexpr int kTics = 70;
    constexpr int64_t kBudget = 100000;
    for (const FightFloor &where : {FightFloor{"open room", 10000, false}, FightFloor{"checkerboard", 1500, true}})
    {
        SCOPED_TRACE(where.name);
        const Fight counted = PlayFight(where, kTics, kBudget);
        EXPECT_EQ(counted.cuts, 0);
        EXPECT_EQ(counted.guarded, 0);
        EXPECT_GE(counted.most_spent, 16 * kBudget) << "the costliest tic spends the budget many times over";
        EXPECT_GT(counted.most_spawned, 0);
        EXPECT_GT(counted.awake, where.monsters / 2);
        const Fight aside = PlayFight(where, kTics, INT64_MAX / 2);
        ASSERT_EQ(counted.digests.size(), aside.digests.size());
        for (size_t t = 0; t < counted.digests.size(); ++t)
        {
            ASSERT_EQ(counted.digests[t], aside.digests[t]) << "tic " << t;
        }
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
        << "a special's thinker draws as a spawn";
    EXPECT_EQ(P_TicThingPeak(P_COUNT_SPAWNS), 1) << "but counts none";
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
// each death shooting three more, all links of the elemental's chain) is
// bounded
// tic by tic: it passes its allowance of spawns, its tic is cut where the
// budget ends, and it stops the game with the arena's line when the thing
// arena is spent: here a small one, made in the child that dies.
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
            const int64_t most_a_tic = std::max<int64_t>(2000000 / P_COST_SPAWN, P_ALLOWANCE[P_COUNT_SPAWNS]) + 64;
            for (int t = 0; t < 100000; ++t)
            {
                const int64_t before = P_LiveThinkerBlocks();
                room.level->RunTics(1);
                if (P_LiveThinkerBlocks() - before > most_a_tic)
                {
                    exit(3); // a tic made more than its budget or the allowance pays for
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
        const auto fogs = [] { return ThingsOfType(MT_TeleportFog); };

        P_BeginTicBudget();
        P_BeginRun(corpse);
        kvtest::SpendTicOnARunaway();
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

// What one play tic of a patched game leaves: whether it was guarded and
// cut, what it spent past the point where it cuts every thing (twice its
// budget, or what it had spent when a runaway guarded it, whichever is
// later), and the thinker blocks it made.
struct RunawayTic
{
    bool guarded = false, cut = false;
    int64_t over = 0, made = 0;
};

RunawayTic PlayRunawayTic(FifthSkillRoom &room)
{
    const int64_t before = P_LiveThinkerBlocks();
    players[0].cmd = {};
    room.level->RunTics(1);
    RunawayTic tic;
    tic.guarded = P_TicGuarded();
    tic.cut = P_TicWasCut();
    tic.over = P_TicBudgetSpent() - std::max(2 * P_TicBudget(), P_TicGuardedSpent());
    tic.made = P_LiveThinkerBlocks() - before;
    return tic;
}

// The patches that ran away in earlier rounds, each a zero-tic fan-out of
// 2^20 jumps from the zombieman's chase frame whose leaves run one action:
// sounds, punches, charges, lines of sight (down a corridor of two
// thousand sectors), a line special setting every untagged sector's light,
// things so wide that each touches scores of sectors, bullets leaving
// trails, the BFG's spray, the brain's death rockets and fountains of
// fireballs; and a level of two thousand patched zombiemen.  Each fan-out
// is a thing (or chain) past its allowance: its tics are guarded and cut
// where their budget ends, none spends past the point where it cuts every
// thing more than the step under way, and none makes more thinker blocks
// than an allowance and the budget pay for.
TEST(TicBudget, RunawayFanOutsAreCutAndBounded)
{
    constexpr int64_t kBudget = int64_t{1} << 20;
    constexpr int kCorridor = 2000;
    constexpr int kLastChase = 183;
    constexpr int kChase = 176;
    const std::string sturdy = "Thing 2\nHit points = 1000000\nPain chance = 0\nMissile damage = 512\n\n";
    const std::string wide = "Thing 39\nWidth = 33554432\n\n";
    enum Where
    {
        ROOM,
        CORRIDOR,
        GRID,
    };
    struct Row
    {
        const char *what;
        std::string patch;
        Where where;
        int zombies;
        bool trails;
    };
    // A jump's end: a zero-tic frame leading to itself, so that the chain
    // that jumped there ends and the fan-out goes on.
    const std::string dead_end = kvtest::PatchFrame(3300, "Duration = 0\nNext frame = 3300\n");
    const Row rows[] = {
        {"punches", kvtest::FanOutOfJumps(kChase, 20, "SkelFist"), ROOM, 1, false},
        {"screams", kvtest::FanOutOfJumps(kChase, 20, "XScream"), ROOM, 1, false},
        {"charges", kvtest::FanOutOfJumps(kChase, 20, "SkullAttack"), ROOM, 1, false},
        {"sight jumps down the corridor",
         kvtest::FanOutOfJumps(kChase, 20, "JumpIfTargetInSight", "Args1 = 3300\n") + dead_end, CORRIDOR, 1, false},
        {"refires down the corridor", kvtest::FanOutOfJumps(kChase, 20, "CPosRefire"), CORRIDOR, 1, false},
        {"light specials", kvtest::FanOutOfJumps(kChase, 20, "LineEffect", "Unknown 1 = 157\nUnknown 2 = 0\n"),
         GRID, 1, false},
        {"wide things", kvtest::FanOutOfJumps(kChase, 20, "Spawn", "Unknown 1 = 39\n") + wide, GRID, 1, false},
        {"bullets with trails",
         kvtest::FanOutOfJumps(kChase, 20, "MonsterBulletAttack", "Args3 = 4\nArgs4 = 1\nArgs5 = 1\n"), ROOM, 1,
         true},
        {"sprays", kvtest::FanOutOfJumps(kChase, 20, "BFGSpray") + sturdy, ROOM, 1, false},
        {"brain death rockets", kvtest::FanOutOfJumps(kChase, 20, "BrainScream") + sturdy, ROOM, 1, false},
        {"fountains of fireballs", kvtest::FanOutOfJumps(kChase, 20, "Mushroom") + sturdy, ROOM, 1, false},
        {"two thousand zombiemen screaming", kvtest::FanOutOfJumps(kChase, 20, "XScream"), ROOM, 2000, false},
    };
    static const kvtest::MapData corridor = kvtest::SightCorridorMap(kCorridor);
    static const kvtest::MapData grid = kvtest::GridMap("MAP01", 41, 41, 128, true);
    const int saved_trails = show_hitscan_trails;
    // The trails' puffs fade through the generic translucency map start-up
    // makes (of the palette, which these levels do not hold).
    std::vector<byte> faded(256 * 256, 0);
    byte *const saved_faded = generic_tranmaps[15];
    generic_tranmaps[15] = faded.data();
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        const int y = row.where == CORRIDOR ? kvtest::kCorridorWidth / 2 : row.where == GRID ? 64 : kMiddle;
        const int player_x = row.where == CORRIDOR ? kCorridor * kvtest::kCorridorSectorLength - 24
                             : row.where == GRID   ? 41 * 128 - 64
                                                   : kMiddle;
        FifthSkillRoom room(row.where == CORRIDOR ? corridor : row.where == GRID ? grid : Room(), SKILL_4, player_x,
                            y);
        DEH_LoadBuffer("runaway.deh", row.patch.data(), row.patch.size());
        DEH_ValidateStateArgs();
        show_hitscan_trails = row.trails ? 1 : 0;
        P_SetTicBudgetForTests(kBudget);
        for (int z = 0; z < row.zombies; ++z)
        {
            const int x = row.where == ROOM ? kMiddle - 1600 + 64 * (z % 50) : 40 + 64 * z;
            mobj_t *zombie = room.level->Spawn(x, row.where == ROOM ? kMiddle - 1600 + 64 * (z / 50) : y, MT_ZombieMan);
            P_SetCountedRef(&zombie->target, room.player);
            zombie->state = &states[kLastChase];
            zombie->tics = 1;
        }
        for (int t = 0; t < 3; ++t)
        {
            SCOPED_TRACE("tic " + std::to_string(t));
            room.player->health = players[0].health = 100;
            const RunawayTic tic = PlayRunawayTic(room);
            if (t == 0)
            {
                EXPECT_TRUE(tic.guarded);
                EXPECT_TRUE(tic.cut);
            }
            EXPECT_LE(tic.over, kBudget / 8);
            // The trails' puffs are made on this machine's visual allowance.
            const int64_t visual = row.trails ? P_VISUAL_ALLOWANCE / P_COST_SPAWN : 0;
            EXPECT_LE(tic.made, P_ALLOWANCE[P_COUNT_SPAWNS] + kBudget / P_COST_SPAWN + 64 + visual);
        }
        show_hitscan_trails = saved_trails;
        if (HasFatalFailure())
        {
            break;
        }
    }
    generic_tranmaps[15] = saved_faded;
}

// In a tic a runaway guarded, whose budget it spent, another thing within
// the small allowance goes on whole: its state changes run their actions
// and its moves are made.  The runaway's own steps are cut, whoever sets
// them off, and past twice the budget every thing's are.
TEST(TicBudget, AThingWithinTheSmallAllowanceGoesOnInASpentGuardedTic)
{
    FifthSkillRoom room(kvtest::SquareRoomMap("MAP01", 1024), SKILL_4, 200, 200);
    mobj_t *imp = room.level->Spawn(600, 600, MT_VarkImp);
    mobj_t *runaway = room.level->Spawn(800, 800, MT_VarkImp);
    P_SetCountedRef(&imp->target, room.player);
    P_SetCountedRef(&runaway->target, room.player);
    const int attack = imp->info->missilestate;
    const auto fireballs = [] { return ThingsOfType(MT_VarkImpBall); };
    P_BeginTicBudget();
    P_BeginRun(runaway);
    kvtest::SpendTicOnARunaway();
    ASSERT_TRUE(P_TicGuarded());
    P_BeginRun(imp);
    // The imp's attack frames, its fireball among them, and a step.
    int entered = 0;
    for (int st = attack; st > 0 && entered < 3; st = states[st].nextstate, ++entered)
    {
        P_SetMobjState(imp, st);
        EXPECT_FALSE(imp->intflags & MIF_ACTIONWAITS) << "frame " << st;
    }
    EXPECT_EQ(fireballs(), 1) << "the attack ran";
    EXPECT_FALSE(P_TicWasCut());
    imp->momx = 8 * FRACUNIT;
    const fixed_t x = imp->x;
    P_MobjThinker(&imp->thinker);
    EXPECT_EQ(imp->x, x + 8 * FRACUNIT) << "it moved";

    // The runaway's state entered in the imp's think waits: it counts on
    // the runaway.
    P_SetMobjState(runaway, attack);
    EXPECT_TRUE(runaway->intflags & MIF_ACTIONWAITS);
    EXPECT_TRUE(P_TicWasCut());

    // Past twice the budget the small thing's steps wait too.
    P_TicCost(P_TicBudget());
    P_SetMobjState(imp, attack);
    EXPECT_TRUE(imp->intflags & MIF_ACTIONWAITS);
    P_EndTicBudget();
    tmthing = nullptr;
}

// A walk of the thinker list counts one, however long (what it passes only
// draws from the budget): a thing is a runaway when it makes more walks
// than its allowance, and what it does in another thing's name counts on
// that one.
TEST(TicBudget, AThingsWalksCountOneEachWhateverTheirLength)
{
    FifthSkillRoom room(kvtest::SquareRoomMap("MAP01", 512), SKILL_4, 64, 64);
    mobj_t *walker = room.level->Spawn(200, 200, MT_BossTarget);
    mobj_t *reached = room.level->Spawn(300, 300, MT_BossTarget);
    P_BeginTicBudget();
    P_BeginRun(walker);
    for (int64_t i = 0; i < P_ALLOW_WALKS; ++i)
    {
        P_TicWalk();
        P_TicCost(P_TicBudget()); // a walk of a huge level's list
    }
    {
        const tic_counted_as_t as_reached(reached);
        for (int64_t i = 0; i < P_ALLOW_WALKS; ++i)
        {
            P_TicWalk();
        }
    }
    EXPECT_FALSE(P_TicGuarded()) << "each at its allowance, budgets spent";
    EXPECT_TRUE(P_TicBudgetLeft()) << "an unguarded tic is never cut";
    EXPECT_EQ(P_TicThingPeak(P_COUNT_WALKS), P_ALLOW_WALKS);
    P_TicWalk();
    EXPECT_TRUE(P_TicGuarded()) << "one walk more";
    EXPECT_FALSE(P_TicBudgetLeft()) << "the runaway is cut";
    P_EndTicBudget();
    tmthing = nullptr;
}

// Things made in a tic are links of their maker's chain: what they count
// is summed for its root, so that a fan-out whose every link stays within
// the allowances is a runaway when the sum passes one, while a thing a
// link reaches counts as a root of its own; and a thing made deeper than
// the allowance of depth is a runaway.
TEST(TicBudget, ChainsOfThingsMadeInATicAreSummedForTheirRoot)
{
    FifthSkillRoom room(kvtest::SquareRoomMap("MAP01", 512), SKILL_4, 64, 64);
    mobj_t *root = room.level->Spawn(200, 200, MT_BossTarget);
    mobj_t *other = room.level->Spawn(300, 300, MT_BossTarget);
    P_BeginTicBudget();
    P_BeginRun(root);
    std::vector<mobj_t *> made;
    for (int i = 0; i < 8; ++i)
    {
        made.push_back(room.level->Spawn(100 + 32 * i, 400, MT_BossTarget));
    }
    for (mobj_t *link : made)
    {
        P_BeginRun(link);
        for (int64_t k = 0; k < P_ALLOW_WALKS / 8; ++k)
        {
            P_TicWalk();
        }
        // Reached from the link: its own root.
        const tic_counted_as_t as_other(other);
        for (int64_t k = 0; k < P_ALLOW_WALKS / 8; ++k)
        {
            P_TicWalk();
        }
    }
    EXPECT_FALSE(P_TicGuarded());
    EXPECT_EQ(P_TicChainPeak(P_COUNT_WALKS), P_ALLOW_WALKS);
    EXPECT_EQ(P_TicThingPeak(P_COUNT_WALKS), P_ALLOW_WALKS) << "the thing reached";
    EXPECT_EQ(P_TicDepthPeak(), 1);
    P_BeginRun(made.back());
    P_TicWalk();
    EXPECT_TRUE(P_TicGuarded()) << "the chain's sum passed its allowance";
    P_EndTicBudget();

    // A line of things each made by the one before.
    P_BeginTicBudget();
    mobj_t *maker = root;
    for (int depth = 1; depth <= P_ALLOW_DEPTH; ++depth)
    {
        P_BeginRun(maker);
        maker = room.level->Spawn(100 + depth * 4, 100, MT_BossTarget);
    }
    EXPECT_FALSE(P_TicGuarded());
    EXPECT_EQ(P_TicDepthPeak(), P_ALLOW_DEPTH);
    P_BeginRun(maker);
    room.level->Spawn(400, 100, MT_BossTarget);
    EXPECT_TRUE(P_TicGuarded()) << "made deeper than the allowance";
    P_EndTicBudget();
    tmthing = nullptr;
}

// A runaway's work a cut left waiting (an action that waits in its state)
// guards every tic that starts with any from its start, and the thing that
// takes it up goes on as a runaway: a patch re-armed every tic cannot
// spend its allowance over again on things piled up by the tics before.
// The tic after the work is done is no longer guarded.
TEST(TicBudget, ARunawaysWaitingWorkGuardsTheTicsItWaitsIn)
{
    FifthSkillRoom room(kvtest::SquareRoomMap("MAP01", 512), SKILL_4, 64, 64);
    mobj_t *imp = room.level->Spawn(300, 300, MT_VarkImp);
    P_SetCountedRef(&imp->target, room.player);
    P_BeginTicBudget();
    P_BeginRun(imp);
    kvtest::SpendTicOnARunaway();
    P_SetMobjState(imp, imp->info->missilestate);
    ASSERT_TRUE(imp->intflags & MIF_ACTIONWAITS);
    P_EndTicBudget();
    tmthing = nullptr;
    // As a save loaded (or a key frame restored) between the tics leaves
    // it: the level's start counted no waiting action, and the restore
    // counts them from the things it brought back.
    P_SetTicWaitingActions(0);
    P_RelinkRestoredLevel(true, true);

    room.level->RunTics(1);
    EXPECT_TRUE(P_TicGuarded()) << "the action waiting guards the tic";
    EXPECT_EQ(P_TicGuardedSpent(), 0) << "from its start";
    EXPECT_FALSE(P_TicWasCut()) << "within its budget nothing is cut";
    EXPECT_FALSE(imp->intflags & MIF_ACTIONWAITS) << "the action ran";
    room.level->RunTics(1);
    EXPECT_FALSE(P_TicGuarded());
}

// The level's thinkers, each followed on the list by a snow flake when
// `flakes`: monsters of the type at the points given, in order.
void SpawnAmongFlakes(FifthSkillRoom &room, int type, const std::vector<std::pair<int, int>> &at, bool flakes,
                      std::vector<mobj_t *> *made = nullptr)
{
    for (const auto &[x, y] : at)
    {
        mobj_t *mo = room.level->Spawn(x, y, type);
        if (made)
        {
            made->push_back(mo);
        }
        if (flakes)
        {
            ASSERT_NE(P_SpawnVisualMobj(mo->x + 8 * FRACUNIT, mo->y, 40 * FRACUNIT, 8), nullptr);
        }
    }
}

std::vector<std::pair<int, int>> Row(int count, int y)
{
    std::vector<std::pair<int, int>> at;
    for (int i = 0; i < count; ++i)
    {
        at.push_back({100 + 72 * (i % 12), y + 72 * (i / 12)});
    }
    return at;
}

// What a walk drew from the tic's budget, and what it decided.
struct Walked
{
    int64_t drawn = 0;
    int64_t decided = 0;
};

template <typename Walk>
Walked CountedWalk(Walk walk)
{
    P_BeginTicBudget();
    P_BeginRun(nullptr);
    Walked walked;
    walked.decided = walk();
    walked.drawn = P_TicBudgetSpent();
    P_EndTicBudget();
    tmthing = nullptr;
    return walked;
}

// Walks of the thinker list pass visual-only things without drawing them:
// a boss death's search for another of its type, the pain elemental's
// count of lost souls, the search for any target and the teleport's search
// for its destination each walk a level whose thinkers are each followed
// by a snow flake, and draw and decide what they do without the flakes.
TEST(TicBudget, WalksOfTheThinkerListPassFlakesWithoutDrawing)
{
    struct Case
    {
        const char *what;
        Walked (*walk)(FifthSkillRoom &room, bool flakes);
    };
    const Case cases[] = {
        {"another boss alive",
         [](FifthSkillRoom &room, bool flakes) {
             SpawnAmongFlakes(room, MT_ZombieMan, Row(60, 100), flakes);
             std::vector<mobj_t *> bosses;
             SpawnAmongFlakes(room, MT_CommanderPira, {{700, 700}, {800, 800}}, flakes, &bosses);
             mobj_t *dying = bosses[0];
             dying->health = 0;
             return CountedWalk([dying] {
                 const int64_t blocks = P_LiveThinkerBlocks();
                 A_PiraDie(dying);
                 return P_LiveThinkerBlocks() - blocks;
             });
         }},
        {"lost souls counted",
         [](FifthSkillRoom &room, bool flakes) {
             SpawnAmongFlakes(room, MT_LostSoul, Row(21, 100), flakes);
             std::vector<mobj_t *> pain;
             SpawnAmongFlakes(room, MT_PainElemental, {{600, 800}}, flakes, &pain);
             const int saved = comp[comp_pain];
             comp[comp_pain] = 1;
             const Walked walked = CountedWalk([&pain] {
                 const int64_t blocks = P_LiveThinkerBlocks();
                 A_PainShootSkull(pain[0], 0);
                 return P_LiveThinkerBlocks() - blocks;
             });
             comp[comp_pain] = saved;
             return walked;
         }},
        {"any target",
         [](FifthSkillRoom &room, bool flakes) {
             std::vector<mobj_t *> crowd;
             SpawnAmongFlakes(room, MT_VarkImp, Row(60, 100), flakes, &crowd);
             mobj_t *looker = crowd.back();
             return CountedWalk([looker] {
                 P_LookForAnyTargets(looker, 1);
                 return looker->target ? int64_t{looker->target->x} : -1;
             });
         }},
        {"teleport destination",
         [](FifthSkillRoom &room, bool flakes) {
             SpawnAmongFlakes(room, MT_ZombieMan, Row(60, 100), flakes);
             SpawnAmongFlakes(room, MT_TeleportDest, {{900, 900}}, flakes);
             return CountedWalk([] {
                 const mobj_t *dest = P_TeleptFromSector(0);
                 return dest ? int64_t{dest->x} : -1;
             });
         }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Walked plain, among_flakes;
        {
            FifthSkillRoom room(kvtest::SquareRoomMap("MAP01", 1024), SKILL_4, 512, 40);
            plain = c.walk(room, false);
        }
        {
            FifthSkillRoom room(kvtest::SquareRoomMap("MAP01", 1024), SKILL_4, 512, 40);
            among_flakes = c.walk(room, true);
        }
        EXPECT_GE(plain.drawn, 20 * P_COST_THINKER) << "the walk draws for the thinkers it passes";
        EXPECT_EQ(among_flakes.drawn, plain.drawn);
        EXPECT_EQ(among_flakes.decided, plain.decided);
    }
}

// A digest of the simulation alone: every thinker but the visual-only
// things, the sectors' heights and the synchronised random numbers.
uint64_t SimulationDigest()
{
    uint64_t h = 1469598103934665603u;
    const auto mix = [&h](int64_t v) { h = (h ^ static_cast<uint64_t>(v)) * 1099511628211u; };
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        if (P_IsVisualThinker(th))
        {
            continue;
        }
        mix(th->function == P_MobjThinker);
        if (th->function == P_MobjThinker)
        {
            const mobj_t *mo = reinterpret_cast<const mobj_t *>(th);
            for (int64_t v : {int64_t{mo->type}, int64_t{mo->x}, int64_t{mo->y}, int64_t{mo->z}, int64_t{mo->angle},
                              int64_t{mo->momx}, int64_t{mo->momy}, int64_t{mo->momz}, int64_t{mo->health},
                              int64_t{mo->flags}, int64_t{mo->tics}, int64_t{mo->state - states},
                              int64_t{mo->intflags}})
            {
                mix(v);
            }
        }
    }
    for (int i = 0; i < numsectors; ++i)
    {
        mix(sectors[i].floorheight);
        mix(sectors[i].ceilingheight);
    }
    mix(rng.rndindex);
    for (int c = 0; c < NUMSAVEDSEEDS; ++c)
    {
        if (c != pr_own_index)
        {
            mix(static_cast<int64_t>(rng.seeds[c]));
        }
    }
    return h;
}

// What a tic of a game spent, whether it was guarded and cut, and what it
// left of the simulation.
struct PlayedTic
{
    int64_t spent;
    bool guarded, cut;
    uint64_t digest;
    bool operator==(const PlayedTic &) const = default;
};

// A game whose zombieman fans out into volleys of bullets every time it
// chases, among imps fighting the player, played twice: as a recording
// made on a machine showing nothing more, and as its playback on one
// whose bullets leave trails and that snows beside every thing.  Its tics
// are guarded and cut, and every tic spends, cuts and leaves of the
// simulation what it did in the recording.
TEST(TicBudget, ACutGamePlaysBackTheSameWithFlakesAndTrails)
{
    constexpr int kTics = 30;
    const std::string patch =
        kvtest::FanOutOfJumps(176, 20, "MonsterBulletAttack", "Args3 = 2\nArgs4 = 1\nArgs5 = 1\n") +
        "Thing 2\nHit points = 1000000\nPain chance = 0\n\n";
    std::vector<byte> faded(256 * 256, 0);
    byte *const saved_faded = generic_tranmaps[15];
    generic_tranmaps[15] = faded.data();
    const int saved_trails = show_hitscan_trails;
    const auto play = [&](bool shown) {
        std::vector<PlayedTic> tics;
        FifthSkillRoom room(kvtest::SquareRoomMap("MAP01", 2048), SKILL_4, 1024, 200);
        DEH_LoadBuffer("runaway.deh", patch.data(), patch.size());
        DEH_ValidateStateArgs();
        P_SetTicBudgetForTests(int64_t{1} << 20);
        show_hitscan_trails = shown ? 1 : 0;
        std::vector<mobj_t *> imps;
        SpawnAmongFlakes(room, MT_VarkImp, Row(48, 900), shown, &imps);
        mobj_t *zombie = room.level->Spawn(1024, 700, MT_ZombieMan);
        P_SetCountedRef(&zombie->target, room.player);
        zombie->state = &states[183];
        zombie->tics = 1;
        P_NoiseAlert(room.player, room.player);
        for (int t = 0; t < kTics; ++t)
        {
            if (shown)
            {
                for (int i = 0; i < 40; ++i)
                {
                    P_SpawnVisualMobj((200 + 40 * i) * FRACUNIT, (400 + 7 * t) * FRACUNIT, 60 * FRACUNIT, 8);
                }
            }
            room.player->health = players[0].health = 100;
            players[0].cmd = {};
            players[0].cmd.buttons = BUTTON_ATTACK;
            room.level->RunTics(1);
            tics.push_back({P_TicBudgetSpent(), P_TicGuarded(), P_TicWasCut(), SimulationDigest()});
        }
        return tics;
    };
    const std::vector<PlayedTic> recorded = play(false);
    const std::vector<PlayedTic> played = play(true);
    show_hitscan_trails = saved_trails;
    generic_tranmaps[15] = saved_faded;
    int cut = 0;
    for (size_t t = 0; t < recorded.size(); ++t)
    {
        cut += recorded[t].cut;
        EXPECT_EQ(played[t], recorded[t]) << "tic " << t << ": spent " << played[t].spent << " and "
                                          << recorded[t].spent;
    }
    EXPECT_GT(cut, 0) << "the recording has cut tics";
}

// What a level-sized action's game leaves after each tic, and whether any
// tic was guarded or cut.
struct SizedPlay
{
    std::vector<uint64_t> digests;
    int guarded = 0, cut = 0;
    int64_t reached = 0; // what the action met, counted after the last tic
    int64_t most_thing = 0, most_chain = 0;
    int64_t most_walks = 0;
};

struct SizedRow
{
    kvtest::SizedAction action;
    int count; // doors, steps, tagged sectors, stairs or boss actions
    int side;
    int tics;
};

// The row's level on the fourth skill: its crosser (a monster for the
// doors, the player for the rest) walking over the line in the first tic,
// the stack or pile on the spot, a crowd standing on the crusher, a
// cyberdemon's rocket flying at the stack; played for the row's tics.
SizedPlay PlaySized(const SizedRow &row, int64_t budget)
{
    constexpr int kPile = 2100;
    const kvtest::SizedLevel shape{row.action, row.count, row.side};
    static std::vector<std::pair<kvtest::SizedAction, std::unique_ptr<kvtest::MapData>>> maps;
    const kvtest::MapData *map = nullptr;
    for (const auto &[action, made] : maps)
    {
        map = action == row.action ? made.get() : map;
    }
    if (!map)
    {
        maps.emplace_back(row.action, std::make_unique<kvtest::MapData>(kvtest::SizedLevelMap(shape)));
        map = maps.back().second.get();
    }
    FifthSkillRoom room(*map, SKILL_4, 128, kvtest::kSizedCrosserY, kvtest::CrowdFloorLumpOptions());
    using kvtest::SizedAction;
    mobj_t *crosser = room.player;
    std::vector<mobj_t *> met;
    // The old stair builder walks the tag again after each stair.
    const int kept_stairs = comp[comp_stairs];
    comp[comp_stairs] = row.action == SizedAction::VanillaStairs;
    std::unique_ptr<kvtest::SizedBossActions> boss_actions;
    switch (row.action)
    {
    case SizedAction::TaggedDoors:
    case SizedAction::TeleportSearch:
        crosser = room.level->Spawn(kvtest::kSizedCrosserX, kvtest::kSizedCrosserY, MT_ZombieMan);
        break;
    case SizedAction::BossActions:
    {
        // The baron dies before the first tic: its death's actions run
        // some 48 tics on, in its own think.
        boss_actions = std::make_unique<kvtest::SizedBossActions>(row.count, MT_BaronOfHell);
        mobj_t *baron = room.level->Spawn(64, 448, MT_BaronOfHell);
        P_DamageMobjBy(baron, nullptr, room.player, baron->health, 0);
        crosser = nullptr;
        break;
    }
    case SizedAction::VanillaStairs:
        break;
    case SizedAction::Stack:
    case SizedAction::Telefrag:
        for (int i = 0; i < kPile; ++i)
        {
            met.push_back(room.level->Spawn(kvtest::kSizedSpotX, kvtest::kSizedSpotY, MT_ZombieMan));
        }
        break;
    case SizedAction::Crusher:
        for (int x = 0; x < 256 + row.side && static_cast<int>(met.size()) < kPile; x += 48)
        {
            for (int y = 0; y < row.side && static_cast<int>(met.size()) < kPile; y += 48)
            {
                if (kvtest::SizedLevelClear(shape, x, y, 20))
                {
                    met.push_back(room.level->Spawn(x, y, MT_ZombieMan));
                }
            }
        }
        break;
    case SizedAction::Stair:
        break;
    }
    if (row.action == SizedAction::Telefrag)
    {
        room.level->Spawn(kvtest::kSizedSpotX, kvtest::kSizedSpotY, MT_TeleportDest);
    }
    if (row.action == SizedAction::TeleportSearch)
    {
        const kvtest::SizedSpot last = kvtest::SizedLevelSquare(shape, row.count - 1);
        room.level->Spawn(last.x, last.y, MT_TeleportDest);
    }
    if (row.action == SizedAction::Stack)
    {
        mobj_t *cyber = room.level->Spawn(kvtest::kSizedSpotX - 200, kvtest::kSizedSpotY, MT_Cyberdemon);
        P_SpawnMissile(cyber, met.front(), MT_Rocket);
        crosser = nullptr;
    }
    if (crosser)
    {
        P_UnsetThingPosition(crosser);
        crosser->x = kvtest::kSizedCrosserX * FRACUNIT;
        crosser->y = kvtest::kSizedCrosserY * FRACUNIT;
        P_SetThingPosition(crosser);
        crosser->momx = 16 * FRACUNIT;
    }
    tmthing = nullptr; // as the end of a tic leaves it
    P_SetTicBudgetForTests(budget);
    SizedPlay play;
    for (int t = 0; t < row.tics; ++t)
    {
        room.player->health = players[0].health = 100;
        players[0].cmd = {};
        room.level->RunTics(1);
        play.guarded += P_TicGuarded();
        play.cut += P_TicWasCut();
        play.most_thing = std::max(play.most_thing, P_TicThingPeak(P_COUNT_SPAWNS));
        play.most_chain = std::max(play.most_chain, P_TicChainPeak(P_COUNT_ENTRIES));
        play.most_walks = std::max(play.most_walks, P_TicThingPeak(P_COUNT_WALKS));
        play.digests.push_back(SimulationDigest());
    }
    comp[comp_stairs] = kept_stairs;
    switch (row.action)
    {
    case SizedAction::TaggedDoors:
        for (int s = 0; s < numsectors; ++s)
        {
            play.reached += sectors[s].tag == 1 && sectors[s].ceilingheight > sectors[s].floorheight;
        }
        break;
    case SizedAction::BossActions:
        for (int s = 2; s < numsectors; ++s)
        {
            play.reached += sectors[s].ceilingheight > sectors[s].floorheight;
        }
        break;
    case SizedAction::TeleportSearch:
        // The sectors whose destination was looked for, up to the last's,
        // where the crosser stands.
        for (int s = 0; s < numsectors && crosser->subsector->sector == &sectors[numsectors - 1]; ++s)
        {
            play.reached += sectors[s].tag == 1 && sectors_telept && sectors_telept[s].valid;
        }
        break;
    case SizedAction::VanillaStairs:
    case SizedAction::Stair:
        for (int s = 0; s < numsectors; ++s)
        {
            play.reached += sectors[s].floorheight > 0;
        }
        break;
    case SizedAction::Stack:
    case SizedAction::Telefrag:
    case SizedAction::Crusher:
        for (const mobj_t *mo : met)
        {
            play.reached += mo->health < mo->info->health;
        }
        break;
    }
    return play;
}

// One action meets as much as a level holds, in tics that spend a small
// budget many times over: a monster crossing a door line tagged to more
// closed doors than any allowance, a cyberdemon's rocket meeting a stack
// of 2,100 on one spot, the player starting a stair of 3,000 steps, a fast
// crusher over 2,100 and a telefrag into a pile of 2,100.  Or the level
// decides how many times one action walks, past a thing's allowance of
// walks: a monster crossing a teleport line whose search passes 100
// tagged sectors (the destination in the last), each looked up afresh,
// the player starting 100 stairs with the old builder, which walks the tag
// again after each, and a baron's death running 100 actions of the map
// information, each walking its tag.  Each thing met counts as itself, the
// special's movers count nothing and an action's or special's walks count
// one, so no tic is guarded or cut, and every tic leaves what it leaves
// with the guard set aside.
TEST(TicBudget, ActionsMeetingALevelsSizeAreNeverGuarded)
{
    using kvtest::SizedAction;
    const SizedRow rows[] = {
        {SizedAction::TaggedDoors, 2100, 3072, 6},  {SizedAction::Stack, 0, 1024, 14},
        {SizedAction::Stair, 3000, 1024, 4},        {SizedAction::Crusher, 0, 2560, 14},
        {SizedAction::Telefrag, 0, 1024, 4},        {SizedAction::TeleportSearch, 100, 1024, 4},
        {SizedAction::VanillaStairs, 100, 1024, 4}, {SizedAction::BossActions, 100, 1024, 56},
    };
    const int64_t most_allowed = *std::max_element(std::begin(P_ALLOWANCE), std::end(P_ALLOWANCE));
    for (const SizedRow &row : rows)
    {
        SCOPED_TRACE(kvtest::SizedActionName(row.action));
        const SizedPlay counted = PlaySized(row, int64_t{1} << 12);
        if (row.count > 0 && row.count < most_allowed)
        {
            EXPECT_EQ(counted.reached, row.count) << "every sector, stair or action walked";
            EXPECT_GT(counted.reached, P_ALLOW_WALKS);
        }
        else
        {
            EXPECT_GT(counted.reached, most_allowed) << "the action met more than any allowance";
        }
        EXPECT_EQ(counted.guarded, 0);
        EXPECT_EQ(counted.cut, 0);
        EXPECT_LE(counted.most_thing, 16) << "the most one thing made";
        EXPECT_LE(counted.most_walks, P_SMALL[P_COUNT_WALKS]) << "the most walks one thing made";
        const SizedPlay aside = PlaySized(row, INT64_MAX / 2);
        ASSERT_EQ(counted.digests.size(), aside.digests.size());
        for (size_t t = 0; t < counted.digests.size(); ++t)
        {
            ASSERT_EQ(counted.digests[t], aside.digests[t]) << "tic " << t;
        }
    }
}

// A patch that repeats a walking action is caught all the same: a zero-tic
// fan-out of jumps from the zombieman's chase frame whose 2^20 leaves run
// its boss death, with the map information listing 100 actions for it on
// the boss actions' level.  Each leaf is an action run of its own, which
// counts one walk (the search for another zombieman and its actions' walks
// of their tags as one) and one special (its actions as one), so that the
// zombieman passes its allowance of walks after 64 leaves: the tic is
// guarded and cut.
TEST(TicBudget, APatchRepeatingAWalkingActionIsStillCaught)
{
    constexpr int kActions = 100;
    constexpr int kChase = 176;
    constexpr int kLastChase = 183;
    const kvtest::SizedLevel shape{kvtest::SizedAction::BossActions, kActions, 1024};
    static const kvtest::MapData map = kvtest::SizedLevelMap(shape);
    FifthSkillRoom room(map, SKILL_4, 128, kvtest::kSizedCrosserY, kvtest::CrowdFloorLumpOptions());
    const std::string patch = kvtest::FanOutOfJumps(kChase, 20, "BossDeath");
    DEH_LoadBuffer("walks.deh", patch.data(), patch.size());
    DEH_ValidateStateArgs();
    const kvtest::SizedBossActions actions(kActions, MT_ZombieMan);
    mobj_t *zombie = room.level->Spawn(1100, 900, MT_ZombieMan);
    P_SetCountedRef(&zombie->target, room.player);
    zombie->state = &states[kLastChase];
    zombie->tics = 1;
    P_SetTicBudgetForTests(int64_t{1} << 16);
    players[0].cmd = {};
    room.level->RunTics(1);
    EXPECT_TRUE(P_TicGuarded());
    EXPECT_TRUE(P_TicWasCut());
    EXPECT_GT(P_TicThingPeak(P_COUNT_WALKS), P_ALLOW_WALKS) << "a walk for each leaf";
    EXPECT_EQ(P_TicThingPeak(P_COUNT_SPECIALS), P_TicThingPeak(P_COUNT_WALKS)) << "a special for each leaf";
    int opening = 0;
    for (int s = 2; s < numsectors; ++s)
    {
        opening += sectors[s].ceilingdata != nullptr || sectors[s].ceilingheight > sectors[s].floorheight;
    }
    EXPECT_EQ(opening, kActions) << "the first leaf ran every action";
}

// The arena's room in the test: the visual-only things' seventeenth holds
// some hundred and twenty of them, the rest two thousand things.
arena_t *SmallThingArena()
{
    return M_ArenaInit(17 << 16, 1 << 16);
}

// How many things the simulation may make in a small thing arena, after
// this machine made as many visual-only things as their room holds and
// let half of them go (none when `visual` is 0).
struct ArenaFill
{
    int visual_made = 0, visual_again = 0, things = 0;
};

ArenaFill FillSmallArena(bool visual)
{
    ArenaFill fill;
    FifthSkillRoom room(kvtest::SquareRoomMap("MAP01", 1024), SKILL_4, 512, 512);
    arena_t *const saved = thinkers_arena;
    thinkers_arena = SmallThingArena();
    std::vector<mobj_t *> flakes;
    while (visual)
    {
        mobj_t *flake = P_SpawnVisualMobj(200 * FRACUNIT, 200 * FRACUNIT, 40 * FRACUNIT, 8);
        if (!flake)
        {
            break;
        }
        flakes.push_back(flake);
    }
    fill.visual_made = static_cast<int>(flakes.size());
    for (size_t i = 0; i < flakes.size(); i += 2)
    {
        P_RemoveMobj(flakes[i]);
        P_RemoveMobjThinkerDelayed(&flakes[i]->thinker);
    }
    while (P_ThingRoomLeft(sizeof(mobj_t)))
    {
        room.level->Spawn(300, 300, MT_BossTarget);
        ++fill.things;
    }
    while (visual && P_SpawnVisualMobj(200 * FRACUNIT, 200 * FRACUNIT, 40 * FRACUNIT, 8))
    {
        ++fill.visual_again;
    }
    P_InitThinkers();
    kvtest::ReleaseArena(thinkers_arena);
    thinkers_arena = saved;
    return fill;
}

// Visual-only things have room of their own in the thing arena, in blocks
// of their own: the simulation runs out of room at the same count whether
// this machine made as many of them as their room holds or none, and past
// their room visual things are left out, the blocks let go made again.
TEST(TicBudget, VisualThingsNeverTakeTheSimulationsRoom)
{
    const ArenaFill none = FillSmallArena(false);
    const ArenaFill most = FillSmallArena(true);
    const int64_t reserved = 17 << 16;
    EXPECT_EQ(most.visual_made, reserved / P_VISUAL_THING_SHARE / static_cast<int64_t>(P_VisualThingBlock()));
    EXPECT_GT(none.things, 1000);
    EXPECT_EQ(most.things, none.things);
    EXPECT_EQ(most.visual_again, (most.visual_made + 1) / 2) << "the blocks let go, and no more";
}

} // namespace
