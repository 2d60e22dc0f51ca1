// The play tic's guard, with the game's own tables.  Tics that spend the
// whole budget, one for each kind of costly step a patch can multiply, each
// with a runaway thing that guards its tic: state entries (a fan-out of
// zero-tic jumps), spawns (a fan-out of fountains of fireballs), blasts (a
// fan-out whose leaves blast the whole grid level), volleys (a fan-out
// whose leaves fire 256 bullets), a crowd (lost souls that die where they
// are spawned, each death spawning three more, all moving through one
// another), walks of every thinker (a fan-out whose leaves ask whether
// another of their type lives, among four thousand or forty thousand things
// scattered over memory) and walks of every untagged sector and its lines
// (a fan-out whose leaves set those sectors' lights from their neighbours'
// on the grid level with pillars); what a spawn and its first think cost;
// and the costliest ordinary tics and the tics of actions that meet as much
// as a level holds or that the level has walk a hundred times, which must
// never be guarded: each reports its time, the
// part of the budget it spent and the most one thing counted of each kind
// and a chain summed, which must stay under a sixteenth of their
// allowances.  The budget tics report their time per unit: with the weights
// right, no tic that spends the whole budget takes much longer than
// another.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_state.h"

#include "actors/p_deh.h"
#include "actors/p_enemy.h"
#include "actors/p_inter.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_pspr.h"
#include "actors/p_ticcost.h"
#include "core/i_system.h"
#include "core/m_random.h"
#include "core/r_tables.h"
#include "frame/g_compat.h"
#include "frame/g_level.h"
#include "render/r_geom.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_optbind.h"
#include "world/p_blockmap.h"
#include "world/p_levelsvc.h"
#include "world/p_maputl.h"
#include "world/p_sight.h"
#include "world/p_spec.h"
#include "world/p_trace.h"
#include "support/definition_tables.h"
#include "support/map_builder.h"
#include "support/crowd_floor.h"
#include "support/level_sized.h"
#include "support/missile_gallery.h"
#include "support/sight_corridor.h"
#include "support/patch_text.h"
#include "support/tic_harness.h"

namespace
{

constexpr int kChase = 176;            // the zombieman's first chase frame
constexpr int kLastChase = 183;        // the one before it
constexpr int kBeforePainAttack = 712; // the pain elemental's frame before its attack

// The zombieman lives through its leaves' blasts without pain, and throws a
// fountain of 129 x 129 fireballs when its chase frame runs Mushroom.
const char *const kSturdyZombie = "Thing 2\nHit points = 1000000\nPain chance = 0\nMissile damage = 512\n\n";
// Lost souls too tall for any room die where they are spawned, and their
// death shoots three more.
const std::string kSoulsThatCannotLive = kvtest::PatchPointer(454, "PainDie") + "Thing 19\nHeight = 19660800\n\n";

// A level with the game's tables and the patch read, player 0 in it with
// the pistol, and the game's state as a level in play leaves it; what it
// changes beside the level is put back when it goes away.
struct Scene
{
    Scene(const kvtest::MapData &map, const std::string &patch, skill_t skill = SKILL_3,
          const kvtest::MapLumpOptions &options = {})
        : saved_verbosity(verbosity), saved_version(demo_version), saved_skill(gameskill)
    {
        verbosity = PRINT_ERROR;
        demo_version = 221;
        DEH_Reset();
        kvtest::UseBuiltInDefinitionTables();
        DEH_LoadBuffer("bench.deh", patch.data(), patch.size());
        DEH_ValidateStateArgs();
        gameskill = skill;
        G_SetSkillParms(gameskill);
        G_SetFastParms(fastmonsters);
        P_SeedRandom(1);
        level = std::make_unique<kvtest::TicHarness>(map, kvtest::TicHarness::TablesInPlace{}, options);
        P_SpawnSpecials();
        P_BuildSightLines();
        player = level->SpawnArmedPlayer(96, 96);
    }
    ~Scene()
    {
        level.reset();
        G_SetFastParms(0);
        gameskill = saved_skill;
        G_SetSkillParms(gameskill);
        DEH_Reset();
        kvtest::UseBuiltInDefinitionTables();
        verbosity = saved_verbosity;
        demo_version = saved_version;
    }
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    // A monster hunting the player at (x, y), standing in `frame` for one
    // tic (no action run): the first tic runs its next frame.
    mobj_t *Hunter(int x, int y, int type, int frame)
    {
        mobj_t *mo = level->Spawn(x, y, type);
        P_SetCountedRef(&mo->target, player);
        mo->state = &states[frame];
        mo->tics = 1;
        return mo;
    }

    print_level_t saved_verbosity;
    int saved_version;
    skill_t saved_skill;
    std::unique_ptr<kvtest::TicHarness> level;
    mobj_t *player = nullptr;
};

double TimedTic()
{
    const auto start = std::chrono::steady_clock::now();
    P_Ticker();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the tic in which the scene's patch runs away, the scene built anew
// for each run.  The smoke run spends a budget of 2^20 units (some
// milliseconds of release work), which shows the same cut.
template <typename Build>
void BudgetTic(benchmark::State &state, Build build)
{
    struct SmokeBudget
    {
        SmokeBudget() { P_SetTicBudgetForTests(kvbench::Smoke() ? 1 << 20 : 0); }
        ~SmokeBudget() { P_SetTicBudgetForTests(0); }
    } budget;
    int64_t spent = 0;
    double seconds = 0;
    for (auto _ : state)
    {
        auto scene = build();
        const double took = TimedTic();
        state.SetIterationTime(took);
        seconds += took;
        spent = P_TicBudgetSpent();
    }
    if (spent < P_TicBudget())
    {
        state.SkipWithError("the tic did not spend its budget");
        return;
    }
    state.counters["spent_of_budget"] = static_cast<double>(spent) / static_cast<double>(P_TicBudget());
    state.counters["ns_per_unit"] =
        seconds * 1e9 / static_cast<double>(state.iterations()) / static_cast<double>(spent);
}

const kvtest::MapData &Room()
{
    static const kvtest::MapData map = kvtest::SquareRoomMap("MAP01", 1024);
    return map;
}

const kvtest::MapData &Grid(bool pillars)
{
    static const kvtest::MapData with = kvtest::GridMap("MAP01", 41, 41, 128, true);
    static const kvtest::MapData open = kvtest::GridMap("MAP01", 41, 41, 128, false);
    return pillars ? with : open;
}

// The zombieman chasing the player from its first tic, its chase frame
// patched.
std::unique_ptr<Scene> Zombie(const kvtest::MapData &map, const std::string &patch)
{
    auto scene = std::make_unique<Scene>(map, patch + kSturdyZombie);
    scene->Hunter(400, 96, MT_ZombieMan, kLastChase);
    return scene;
}

const kvtest::MapData &Hall();

// What a spawn costs within its tic: things made apart from one another in
// the open room (no crowd to move through) and their first think, in a
// counted tic.  Reports the time of one, and what it draws against the
// units its time is worth at the entries' weight.
void BM_SpawnAndFirstThink(benchmark::State &state)
{
    constexpr int kSpawns = 4096;
    const int kinds[] = {MT_ZombieMan, MT_VarkImp, MT_VarkImpBall, MT_BulletPuff, MT_Blood, MT_TeleportFog};
    double seconds = 0, made_seconds = 0;
    int64_t spent = 0;
    for (auto _ : state)
    {
        Scene scene(Hall(), "");
        std::vector<mobj_t *> made;
        made.reserve(kSpawns);
        P_BeginTicBudget();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSpawns; ++i)
        {
            made.push_back(P_SpawnMobj((256 + (i % 64) * 200) * FRACUNIT, (256 + (i / 64) * 200) * FRACUNIT,
                                       SPAWN_ON_FLOOR, kinds[i % 6]));
        }
        made_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (mobj_t *mo : made)
        {
            if (mo->thinker.function == P_MobjThinker)
            {
                P_MobjThinker(&mo->thinker);
            }
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        spent = P_TicBudgetSpent();
        P_EndTicBudget();
        tmthing = nullptr;
        state.SetIterationTime(took);
        seconds += took;
    }
    const double ns = seconds * 1e9 / static_cast<double>(state.iterations()) / kSpawns;
    state.counters["ns_per_spawn"] = ns;
    state.counters["ns_making_one"] = made_seconds * 1e9 / static_cast<double>(state.iterations()) / kSpawns;
    state.counters["units_drawn_per_spawn"] = static_cast<double>(spent) / kSpawns;
    state.counters["ns_per_unit"] = ns * kSpawns / static_cast<double>(spent);
}
BENCHMARK(BM_SpawnAndFirstThink)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TicSpentOnEntries(benchmark::State &state)
{
    BudgetTic(state, [] { return Zombie(Room(), kvtest::FanOutOfJumps(kChase, 24)); });
}
BENCHMARK(BM_TicSpentOnEntries)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TicSpentOnSpawns(benchmark::State &state)
{
    BudgetTic(state, [] { return Zombie(Room(), kvtest::FanOutOfJumps(kChase, 4, "Mushroom")); });
}
BENCHMARK(BM_TicSpentOnSpawns)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TicSpentOnBlasts(benchmark::State &state)
{
    BudgetTic(state, [] {
        return Zombie(Grid(true), kvtest::FanOutOfJumps(kChase, 24, "RadiusDamage", "Args1 = 0\nArgs2 = 28000\n"));
    });
}
BENCHMARK(BM_TicSpentOnBlasts)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TicSpentOnVolleys(benchmark::State &state)
{
    BudgetTic(state, [] {
        return Zombie(Grid(false), kvtest::FanOutOfJumps(kChase, 12, "MonsterBulletAttack",
                                                         "Args1 = 5898240\nArgs3 = 256\nArgs5 = 1\n"));
    });
}
BENCHMARK(BM_TicSpentOnVolleys)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TicSpentOnACrowd(benchmark::State &state)
{
    BudgetTic(state, [] {
        auto scene = std::make_unique<Scene>(Room(), kSoulsThatCannotLive);
        scene->Hunter(400, 96, MT_PainElemental, kBeforePainAttack);
        return scene;
    });
}
BENCHMARK(BM_TicSpentOnACrowd)->UseManualTime()->Unit(benchmark::kMillisecond);

// The crowd the walks pass is scattered over memory, as a long game leaves
// it: things freed in a shuffled order and spawned again take the freed
// blocks last freed first, so that the thinker list's order is not the
// memory's.  Four thousand things fit in the cache; forty thousand do not.
void BM_TicSpentOnThingWalks(benchmark::State &state)
{
    const int things = static_cast<int>(state.range(0));
    BudgetTic(state, [things] {
        auto scene = std::make_unique<Scene>(Grid(false), kvtest::FanOutOfJumps(kChase, 24, "PiraDie") + kSturdyZombie);
        const auto spawn_crowd = [&scene, things] {
            std::vector<mobj_t *> crowd;
            for (int n = 0; n < things; ++n)
            {
                const int cell = n % (41 * 41);
                crowd.push_back(scene->level->Spawn((cell % 41) * 128 + 24 + 16 * (n / (41 * 41)),
                                                    (cell / 41) * 128 + 64, MT_VarkImp));
            }
            return crowd;
        };
        std::vector<mobj_t *> first = spawn_crowd();
        std::shuffle(first.begin(), first.end(), std::mt19937(1));
        for (mobj_t *mo : first)
        {
            P_RemoveMobj(mo);
        }
        P_Ticker(); // frees them
        spawn_crowd();
        scene->Hunter(400, 96, MT_ZombieMan, kLastChase);
        return scene;
    });
}
BENCHMARK(BM_TicSpentOnThingWalks)->Arg(4000)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TicSpentOnSectorWalks(benchmark::State &state)
{
    BudgetTic(state, [] {
        return Zombie(Grid(true), kvtest::FanOutOfJumps(kChase, 24, "LineEffect", "Unknown 1 = 157\nUnknown 2 = 0\n"));
    });
}
BENCHMARK(BM_TicSpentOnSectorWalks)->UseManualTime()->Unit(benchmark::kMillisecond);

// The costliest ordinary tics: what the allowances are measured against.
// Each row plays a level no patch touches and reports the largest part of
// the budget one of its tics spent (any: ordinary play is never cut), the
// most one thing counted of each kind and a chain summed, and the deepest
// chain (under a sixteenth of their allowances) and the peak count of live thinker blocks against what the
// thing arena holds (at most a quarter).  The smoke run plays small crowds.
const int kCrowdScale = kvbench::Smoke() ? 50 : 1;
const int kTicsScale = kvbench::Smoke() ? 10 : 1;

// One large open room; the player stands in its middle.
constexpr int kHall = 16384;
constexpr int kHallMiddle = kHall / 2;

const kvtest::MapData &Hall()
{
    static const kvtest::MapData map = kvtest::SquareRoomMap("MAP01", kHall);
    return map;
}

// Twelve kinds of monsters, from the zombieman to the resurrector.
const int kMixedKinds[] = {MT_ZombieMan, MT_ShotgunGuy, MT_ChaingunGuy, MT_VarkImp,        MT_Demon,       MT_Cacodemon,
                           MT_BaronOfHell, MT_Revenant, MT_Fatso,      MT_Arachnotron, MT_PainElemental, MT_Archvile};

// Whether a monster stands clear at (x, y) in the hall.
bool InHall(int x, int y)
{
    return x >= 64 && y >= 64 && x <= kHall - 64 && y <= kHall - 64;
}

// The ordinary tic's scene: the hall on the fifth skill with fast monsters,
// the player in its middle.
struct OrdinaryScene
{
    OrdinaryScene() : kept(fastmonsters, respawnmonsters)
    {
        fastmonsters = 1;
        scene = std::make_unique<Scene>(Hall(), "", SKILL_5);
        Middle(kHallMiddle);
    }
    // The map (with the lumps the options give) on the skill, the player at
    // (middle, middle); a crowd stands where `clear` says.
    OrdinaryScene(const kvtest::MapData &map, skill_t skill, int middle, const kvtest::MapLumpOptions &options = {},
                  bool (*clear_at)(int x, int y) = InHall)
        : kept(fastmonsters, respawnmonsters), clear(clear_at)
    {
        scene = std::make_unique<Scene>(map, "", skill, options);
        Middle(middle);
    }
    void Middle(int at)
    {
        middle = at;
        P_UnsetThingPosition(scene->player);
        scene->player->x = scene->player->y = at * FRACUNIT;
        P_SetThingPosition(scene->player);
        scene->player->floorz = scene->player->dropoffz = scene->player->subsector->sector->floorheight;
        scene->player->ceilingz = scene->player->subsector->sector->ceilingheight;
        scene->player->z = scene->player->floorz;
    }

    // count mixed monsters on a lattice of `spacing` units around the
    // player, nearest first, each facing the player, where the map's
    // set-up would have put them (their respawn points); they look in the
    // first tic played.
    std::vector<mobj_t *> Crowd(int count, int spacing, const int *kinds, int kind_count)
    {
        std::vector<mobj_t *> crowd;
        for (int ring = 1; static_cast<int>(crowd.size()) < count; ++ring)
        {
            for (int i = -ring; i <= ring && static_cast<int>(crowd.size()) < count; ++i)
            {
                for (int j = -ring; j <= ring && static_cast<int>(crowd.size()) < count; ++j)
                {
                    if (std::max(std::abs(i), std::abs(j)) != ring)
                    {
                        continue;
                    }
                    const int x = middle + i * spacing, y = middle + j * spacing;
                    if (!clear(x, y))
                    {
                        continue;
                    }
                    const int n = static_cast<int>(crowd.size());
                    mobj_t *mo = scene->level->Spawn(x, y, kinds[n % kind_count]);
                    mo->angle = R_PointToAngle2(mo->x, mo->y, scene->player->x, scene->player->y);
                    mo->spawnpoint.x = mo->x;
                    mo->spawnpoint.y = mo->y;
                    mo->spawnpoint.type = static_cast<int16_t>(mo->info->editornum);
                    mo->spawnpoint.options = 7;
                    mo->tics = 1;
                    crowd.push_back(mo);
                }
            }
        }
        return crowd;
    }

    // The level as set up.
    void SetUp()
    {
    }

    // One play tic, fire held, its spent budget, its things' counts and the
    // live blocks counted.
    void Tic(int buttons = BUTTON_ATTACK)
    {
        players[0].cmd = {};
        players[0].cmd.buttons = static_cast<byte>(buttons);
        const double took = TimedTic();
        Counted(took);
    }
    // Steps played in a tic of their own, counted on the world (a kill the
    // player makes, say), counted as a tic.
    template <typename Steps>
    void RunOfItsOwn(Steps steps)
    {
        P_BeginTicBudget();
        P_BeginRun(nullptr);
        const auto start = std::chrono::steady_clock::now();
        steps();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        P_EndTicBudget();
        tmthing = nullptr; // as the end of a tic leaves it
        Counted(took);
    }
    // What the tic just played (or steps counted as one, taking `took`
    // seconds) spent and counted.
    void Counted(double took)
    {
        if (P_TicBudgetSpent() > most)
        {
            most = P_TicBudgetSpent();
            costliest_seconds = took;
        }
        Runs();
        peak_live = std::max(peak_live, P_LiveThinkerBlocks());
    }
    // The cuts, guards and things' and chains' counts of the tic just
    // counted.
    void Runs()
    {
        cuts += P_TicWasCut();
        guarded += P_TicGuarded();
        for (int kind = 0; kind < P_NUM_COUNTS; ++kind)
        {
            peaks[kind] = std::max(peaks[kind], P_TicThingPeak(static_cast<tic_count_t>(kind)));
            chain_peaks[kind] = std::max(chain_peaks[kind], P_TicChainPeak(static_cast<tic_count_t>(kind)));
        }
        depth = std::max(depth, P_TicDepthPeak());
    }

    kvbench::KeepGlobals<int, int> kept;
    bool (*clear)(int x, int y) = InHall;
    int middle = kHallMiddle;
    std::unique_ptr<Scene> scene;
    int64_t most = 0;
    double costliest_seconds = 0;
    int cuts = 0;
    int guarded = 0;
    int64_t peaks[P_NUM_COUNTS] = {};
    int64_t chain_peaks[P_NUM_COUNTS] = {};
    int64_t depth = 0;
    int64_t peak_live = 0;
};

// What an ordinary level's row reports: the costliest tic's part of the
// budget and its time, the most one thing counted of each kind, the most a
// chain's root summed, the deepest chain, and its peak of live blocks.  It
// fails when a tic was guarded or cut, when a thing or chain came within a
// sixteenth of an allowance (the allowances are at least sixteen times what
// ordinary play reaches), or when the level held more than a quarter of
// what the thing arena holds.
void ReportOrdinary(benchmark::State &state, const OrdinaryScene &scene)
{
    state.counters["spent_of_budget"] = static_cast<double>(scene.most) / static_cast<double>(P_TIC_BUDGET);
    state.counters["costliest_tic_ms"] = scene.costliest_seconds * 1e3;
    state.counters["cut_tics"] = scene.cuts;
    const char *const names[P_NUM_COUNTS] = {"entries", "spawns", "specials", "repeats", "walks"};
    bool near = scene.guarded > 0 || scene.depth * 16 > P_ALLOW_DEPTH;
    for (int kind = 0; kind < P_NUM_COUNTS; ++kind)
    {
        state.counters[std::string("thing_") + names[kind]] = static_cast<double>(scene.peaks[kind]);
        state.counters[std::string("chain_") + names[kind]] = static_cast<double>(scene.chain_peaks[kind]);
        near = near || scene.peaks[kind] * 16 > P_ALLOWANCE[kind] || scene.chain_peaks[kind] * 16 > P_ALLOWANCE[kind];
    }
    state.counters["depth"] = static_cast<double>(scene.depth);
    state.counters["peak_live"] = static_cast<double>(scene.peak_live);
    state.counters["peak_of_arena"] = static_cast<double>(scene.peak_live) / static_cast<double>(P_ThingArenaBlocks());
    if (scene.cuts > 0)
    {
        state.SkipWithError("an ordinary tic was cut");
    }
    else if (near)
    {
        // Said with the counts: a row that fails reports no counters.
        std::string counts;
        for (int kind = 0; kind < P_NUM_COUNTS; ++kind)
        {
            counts += std::string(" ") + names[kind] + " " + std::to_string(scene.peaks[kind]) + "/" +
                      std::to_string(scene.chain_peaks[kind]);
        }
        counts += " depth " + std::to_string(scene.depth) + " guarded tics " + std::to_string(scene.guarded);
        state.SkipWithError(
            ("a thing or chain of an ordinary level came within a sixteenth of an allowance:" + counts).c_str());
    }
    else if (scene.peak_live * 4 > P_ThingArenaBlocks())
    {
        state.SkipWithError("an ordinary level held more than a quarter of what the thing arena holds");
    }
}

// Mixed monsters of twelve kinds, 64 units apart around the player, all
// woken at once by its noise and fighting it on the fifth skill with fast
// monsters; the costliest of the first two seconds' tics is timed.
void BM_CostliestOrdinaryTic(benchmark::State &state)
{
    const int monsters = static_cast<int>(state.range(0)) / kCrowdScale;
    for (auto _ : state)
    {
        OrdinaryScene scene;
        scene.Crowd(monsters, 64, kMixedKinds, 12);
        scene.SetUp();
        P_NoiseAlert(scene.scene->player, scene.scene->player);
        for (int t = 0; t < 70 / kTicsScale; ++t)
        {
            scene.Tic();
        }
        state.SetIterationTime(scene.costliest_seconds);
        ReportOrdinary(state, scene);
    }
}
BENCHMARK(BM_CostliestOrdinaryTic)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->ArgName("monsters")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The fifth skill brings corpses back: thousands of the dead of a crowd of
// twenty thousand rise in one tic, each with its two fogs, and think in it.
void BM_OrdinaryRespawnTic(benchmark::State &state)
{
    const int monsters = 20000 / kCrowdScale, risen = 4000 / kCrowdScale;
    for (auto _ : state)
    {
        OrdinaryScene scene;
        std::vector<mobj_t *> crowd = scene.Crowd(monsters, 64, kMixedKinds, 12);
        for (mobj_t *mo : crowd)
        {
            // Dead where it stands, its last death frame reached.
            mo->flags = (mo->flags & ~(MF_SHOOTABLE | MF_SOLID)) | MF_CORPSE;
            mo->health = 0;
            mo->state = &states[mo->info->deathstate];
            while (mo->state->tics != -1 && mo->state->nextstate > 0)
            {
                mo->state = &states[mo->state->nextstate];
            }
            mo->tics = -1;
            mo->movecount = 420;
        }
        scene.SetUp();
        // The tic of the respawn check: the corpses the check picks rise at
        // its start, then every thinker runs.
        P_BeginTicBudget();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < risen; ++i)
        {
            // Each rising is its corpse's think.
            mobj_t *corpse = crowd[static_cast<size_t>(i) * crowd.size() / static_cast<size_t>(risen)];
            P_BeginRun(corpse);
            P_NightmareRespawn(corpse);
        }
        const int64_t rising = P_TicBudgetSpent();
        P_EndTicBudget();
        tmthing = nullptr; // as the end of a tic leaves it
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        scene.Runs();
        scene.Tic(0);
        scene.most += rising;
        scene.costliest_seconds += took;
        state.SetIterationTime(scene.costliest_seconds);
        ReportOrdinary(state, scene);
    }
}
BENCHMARK(BM_OrdinaryRespawnTic)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Two thousand barrels 48 units apart among monsters, set off together by
// a blast: each barrel's blast reaches its neighbours and the monsters
// around, the worst tic of their chains.
void BM_OrdinaryBarrelTic(benchmark::State &state)
{
    const int barrels = 2000 / kCrowdScale;
    const int kinds[] = {MT_ExplosiveBarrel, MT_ExplosiveBarrel, MT_ExplosiveBarrel, MT_ZombieMan,
                         MT_ExplosiveBarrel, MT_ExplosiveBarrel, MT_ExplosiveBarrel, MT_VarkImp};
    for (auto _ : state)
    {
        OrdinaryScene scene;
        const std::vector<mobj_t *> crowd = scene.Crowd(barrels * 8 / 6, 48, kinds, 8);
        scene.SetUp();
        for (mobj_t *mo : crowd)
        {
            if (mo->type == MT_ExplosiveBarrel)
            {
                P_DamageMobjBy(mo, nullptr, scene.scene->player, mo->health, 0);
            }
        }
        for (int t = 0; t < 70 / kTicsScale; ++t)
        {
            scene.Tic(0);
        }
        state.SetIterationTime(scene.costliest_seconds);
        ReportOrdinary(state, scene);
    }
}
BENCHMARK(BM_OrdinaryBarrelTic)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The player with every weapon and its ammunition fires each in turn, three
// seconds apiece, into fifty thousand monsters crowding round it (the super
// shotgun's twenty pellets, the spray of the BFG's forty rays and the kills
// and bleeding they make).
void BM_OrdinaryFiringTic(benchmark::State &state)
{
    const int monsters = kvbench::Smoke() ? 200 : 50000;
    const int tics_each = kvbench::Smoke() ? 4 : 105;
    for (auto _ : state)
    {
        OrdinaryScene scene;
        scene.Crowd(monsters, 64, kMixedKinds, 12);
        scene.SetUp();
        player_t &p = players[0];
        for (int w = 0; w < NUMWEAPONS; ++w)
        {
            p.weaponowned[w] = 1;
        }
        for (int a = 0; a < NUMAMMO; ++a)
        {
            p.ammo[a] = p.maxammo[a] = 100000;
        }
        p.health = scene.scene->player->health = 1000000;
        P_NoiseAlert(scene.scene->player, scene.scene->player);
        for (int w = 0; w < NUMWEAPONS; ++w)
        {
            p.pendingweapon = static_cast<weapontype_t>(w);
            // Fire is let go every eighth tic: the rocket launcher and the
            // BFG fire again only when it is pressed anew.
            for (int t = 0; t < tics_each; ++t)
            {
                p.health = scene.scene->player->health = 1000000;
                scene.Tic(t % 8 == 7 ? 0 : BUTTON_ATTACK);
            }
        }
        state.SetIterationTime(scene.costliest_seconds);
        ReportOrdinary(state, scene);
    }
}
BENCHMARK(BM_OrdinaryFiringTic)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Levels played for 90 s (3,150 tics) with the player holding fire: the
// most live thinker blocks they reach (against what the thing arena holds),
// the costliest tic's share of the budget and the most one thing counted.  The
// missile galleries keep their missiles in the air without end (see
// support/missile_gallery.h); the mixed levels are the hall's crowds of
// twelve kinds.  Under the smoke run a row plays a few tics.
int LevelTics()
{
    return kvbench::Smoke() ? 4 : 3150;
}

void PlayLevel(benchmark::State &state, OrdinaryScene &scene, int tics = LevelTics())
{
    player_t &p = players[0];
    p.weaponowned[WP_CHAINGUN] = 1;
    p.ammo[AMMO_CLIP] = p.maxammo[AMMO_CLIP] = 100000;
    p.pendingweapon = WP_CHAINGUN;
    for (int t = 0; t < tics; ++t)
    {
        p.health = scene.scene->player->health = 1000000;
        p.ammo[AMMO_CLIP] = 100000;
        scene.Tic();
    }
    state.SetIterationTime(scene.costliest_seconds);
    ReportOrdinary(state, scene);
}

void BM_MissileGallery(benchmark::State &state, kvtest::MissileGalleryShape shape, skill_t skill)
{
    const kvtest::MapData map = kvtest::MissileGalleryMap(shape);
    for (auto _ : state)
    {
        OrdinaryScene scene(map, skill, shape.size / 2);
        kvtest::SpawnMapThings(map);
        PlayLevel(state, scene);
    }
}

kvtest::MissileGalleryShape Gallery(int monsters, int terraces, bool five_kinds)
{
    kvtest::MissileGalleryShape shape;
    shape.monsters = monsters;
    shape.terraces = terraces;
    if (five_kinds)
    {
        shape.kinds = kvtest::kFiveMissileKinds;
    }
    return shape;
}

BENCHMARK_CAPTURE(BM_MissileGallery, arachnotrons_400_skill4, Gallery(400, 6, false), SKILL_4)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MissileGallery, arachnotrons_600_skill4, Gallery(600, 6, false), SKILL_4)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MissileGallery, arachnotrons_1000_flat_skill4, Gallery(1000, 0, false), SKILL_4)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MissileGallery, five_kinds_1000_skill5, Gallery(1000, 6, true), SKILL_5)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MissileGallery, five_kinds_3000_skill4, Gallery(3000, 12, true), SKILL_4)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MixedLevel(benchmark::State &state)
{
    const int monsters = static_cast<int>(state.range(0)) / (kvbench::Smoke() ? 100 : 1);
    const auto skill = static_cast<skill_t>(state.range(1));
    for (auto _ : state)
    {
        OrdinaryScene scene(Hall(), skill, kHallMiddle);
        scene.Crowd(monsters, 64, kMixedKinds, 12);
        P_NoiseAlert(scene.scene->player, scene.scene->player);
        PlayLevel(state, scene);
    }
}
BENCHMARK(BM_MixedLevel)
    ->Args({10000, SKILL_4})
    ->Args({10000, SKILL_5})
    ->Args({50000, SKILL_5})
    ->ArgNames({"monsters", "skill"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Crowds of mixed monsters on the floors of support/crowd_floor.h, a
// monster 64 units from the next round the player, all woken at once and
// fighting it for 20 s (700 tics): on a checkerboard every line of sight
// crosses a node and a line a square, and a fast monster's missile check
// runs every tic.  The smoke run plays a four-hundredth of the crowd for
// two tics.
const kvtest::CrowdFloor *floor_in_play = nullptr;

bool OnFloor(int x, int y)
{
    return kvtest::CrowdFloorClear(*floor_in_play, x, y, 20);
}

void BM_CrowdFloor(benchmark::State &state)
{
    const auto kind = static_cast<kvtest::FloorKind>(state.range(0));
    const int square = static_cast<int>(state.range(1));
    const int monsters = static_cast<int>(state.range(2)) / (kvbench::Smoke() ? 400 : 1);
    const auto skill = static_cast<skill_t>(state.range(3));
    const kvtest::CrowdFloor floor = kvtest::CrowdFloorFor(kind, square, monsters);
    const kvtest::MapData map = kvtest::CrowdFloorMap(floor);
    floor_in_play = &floor;
    for (auto _ : state)
    {
        OrdinaryScene scene(map, skill, floor.Middle(), kvtest::CrowdFloorLumpOptions(), OnFloor);
        scene.Crowd(monsters, 64, kMixedKinds, 12);
        P_NoiseAlert(scene.scene->player, scene.scene->player);
        PlayLevel(state, scene, kvbench::Smoke() ? 2 : 700);
        state.counters["lines"] = static_cast<double>(map.lines.size());
    }
    floor_in_play = nullptr;
    state.SetLabel(kvtest::FloorKindName(kind));
}
constexpr int kCheckerboard = static_cast<int>(kvtest::FloorKind::Checkerboard);
constexpr int kPlain = static_cast<int>(kvtest::FloorKind::Plain);
constexpr int kPillared = static_cast<int>(kvtest::FloorKind::Pillared);
constexpr int kCloseted = static_cast<int>(kvtest::FloorKind::Closeted);
BENCHMARK(BM_CrowdFloor)
    ->Args({kCheckerboard, 64, 12800, SKILL_5})
    ->Args({kCheckerboard, 64, 12800, SKILL_4})
    ->Args({kCheckerboard, 128, 30000, SKILL_5})
    ->Args({kCheckerboard, 128, 30000, SKILL_4})
    ->Args({kCheckerboard, 192, 50000, SKILL_5})
    ->Args({kCheckerboard, 256, 50000, SKILL_5})
    ->Args({kCheckerboard, 256, 50000, SKILL_4})
    ->Args({kPlain, 256, 50000, SKILL_5})
    ->Args({kPlain, 256, 50000, SKILL_4})
    ->Args({kPillared, 64, 40000, SKILL_5})
    ->Args({kPillared, 256, 50000, SKILL_5})
    ->Args({kPillared, 256, 50000, SKILL_4})
    ->Args({kCloseted, 64, 40000, SKILL_5})
    ->Args({kCloseted, 256, 50000, SKILL_5})
    ->Args({kCloseted, 256, 50000, SKILL_4})
    ->ArgNames({"floor", "square", "monsters", "skill"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The boss brain's level: the brain by the far wall of a room, four
// spitters along it throwing cubes at thirty-two targets round the player,
// each cube's landing a monster and its fire, for 60 s (2,100 tics) on the
// fifth skill; then the player kills the brain, whose death throws its
// rockets and their explosions for 5 s more.
void BM_BrainLevel(benchmark::State &state)
{
    constexpr int kSize = 4096;
    const int tics = kvbench::Smoke() ? 8 : 2100;
    const kvtest::MapData map = kvtest::SquareRoomMap("MAP30", kSize);
    for (auto _ : state)
    {
        kvbench::KeepGlobals<gamemode_t> mode(gamemode);
        OrdinaryScene scene(map, SKILL_5, kSize / 2);
        gamemode = GAMEMODE_COMMERCIAL;
        mobj_t *brain = scene.scene->level->Spawn(kSize / 2, kSize - 200, MT_BossBrain);
        for (int i = 0; i < 4; ++i)
        {
            mobj_t *spitter = scene.scene->level->Spawn(kSize / 2 - 1200 + 800 * i, kSize - 120, MT_BossEye);
            spitter->angle = ANG270;
        }
        for (int i = 0; i < 32; ++i)
        {
            scene.scene->level->Spawn(400 + (i % 8) * 440, 400 + (i / 8) * 600, MT_BossTarget);
        }
        P_SpawnBrainTargets();
        PlayLevel(state, scene, tics);
        scene.RunOfItsOwn([&] { P_DamageMobjBy(brain, nullptr, scene.scene->player, brain->health, 0); });
        PlayLevel(state, scene, kvbench::Smoke() ? 8 : 175);
        state.counters["live_at_end"] = static_cast<double>(P_LiveThinkerBlocks());
    }
}
BENCHMARK(BM_BrainLevel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The boss of a first episode's eighth level dies among fifty thousand
// monsters fighting the player: whether another of its type lives is a
// walk of every thinker, and its death lowers the floor tagged 666 in the
// hall's corner.
void BM_BossDeathTic(benchmark::State &state)
{
    const int monsters = kvbench::Smoke() ? 200 : 50000;
    // The hall with a raised square tagged 666 in a corner, and no boss of
    // the crowd's kinds.
    kvtest::MapData map = Hall();
    map.name = "E1M8";
    kvtest::MapSector raised;
    raised.floor = 64;
    raised.tag = 666;
    const int dais = map.AddSector(raised);
    map.AddWall(128, 128, 384, 128, 0, dais);
    map.AddWall(384, 128, 384, 384, 0, dais);
    map.AddWall(384, 384, 128, 384, 0, dais);
    map.AddWall(128, 384, 128, 128, 0, dais);
    int kinds[12];
    std::copy(std::begin(kMixedKinds), std::end(kMixedKinds), kinds);
    std::replace(std::begin(kinds), std::end(kinds), static_cast<int>(MT_BaronOfHell), static_cast<int>(MT_HellKnight));
    for (auto _ : state)
    {
        kvbench::KeepGlobals<gamemode_t, int, int> level(gamemode, gameepisode, gamemap);
        OrdinaryScene scene(map, SKILL_4, kHallMiddle);
        gamemode = GAMEMODE_RETAIL;
        gameepisode = 1;
        gamemap = 8;
        scene.Crowd(monsters, 64, kinds, 12);
        mobj_t *boss = scene.scene->level->Spawn(kHallMiddle + 40, kHallMiddle - 1000, MT_BaronOfHell);
        boss->flags2 |= MF2_E1M8BOSS;
        P_NoiseAlert(scene.scene->player, scene.scene->player);
        PlayLevel(state, scene, kvbench::Smoke() ? 2 : 35);
        scene.RunOfItsOwn([&] { P_DamageMobjBy(boss, nullptr, scene.scene->player, boss->health, 0); });
        PlayLevel(state, scene, kvbench::Smoke() ? 8 : 140);
        if (!kvbench::Smoke() && sectors[dais].floorheight != 0)
        {
            state.SkipWithError("the boss's death did not lower the tagged floor");
        }
    }
}
BENCHMARK(BM_BossDeathTic)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Levels whose one action meets as much as the level holds
// (support/level_sized.h), with a crowd of mixed monsters 64 units apart in
// the east room woken to fight the player on the fifth skill with fast
// monsters: a monster crossing a door line tagged to 2,500 closed doors, a
// cyberdemon's rocket meeting a stack of 2,500 zombiemen on one spot, the
// player starting a stair of 3,000 steps, the player starting a fast
// crusher over the crowd of some 5,000 and the player telefragging a
// pile of 2,500; and levels that decide how many times one action walks:
// a monster crossing a teleport line whose search passes 100 tagged
// sectors, the destination in the last, the player starting 100 stairs
// with the old stair builder (which walks the tag again after each), and
// a baron's death running 100 actions of the map information (the crowd
// holding hell knights in the barons' place).  These three play on a
// budget of 2^17 units (2^14 in the smoke run), so that the crowd's tics
// pass two budgets, where a guard would cut every thing, as the tics of
// 30,000 on a checkerboard floor pass the default's; they report how many
// did.
// The counts of the most one thing and chain must stay as ordinary play's
// and no tic may be cut; the row reports what the action met (the sectors
// searched, stairs or doors).  The smoke run plays a twentieth of the
// crowd, piles and counts of a tenth, for a few tics.
const kvtest::SizedLevel *sized_in_play = nullptr;

bool InSizedLevel(int x, int y)
{
    return kvtest::SizedLevelClear(*sized_in_play, x, y, 20);
}

void BM_LevelSizedAction(benchmark::State &state)
{
    using kvtest::SizedAction;
    const auto action = static_cast<SizedAction>(state.range(0));
    const int scale = kvbench::Smoke() ? 10 : 1;
    const int pile = 2500 / scale;
    const int crowd = static_cast<int>(state.range(1)) / (kvbench::Smoke() ? 20 : 1);
    // The smoke run too plays the boss actions' baron to its death's actions.
    const int smoke_tics = action == kvtest::SizedAction::BossActions ? 56 : 4;
    const int tics = kvbench::Smoke() ? smoke_tics : static_cast<int>(state.range(2));
    kvtest::SizedLevel shape;
    shape.action = action;
    const bool walked = action == SizedAction::TeleportSearch || action == SizedAction::VanillaStairs ||
                        action == SizedAction::BossActions;
    shape.count = action == SizedAction::TaggedDoors ? pile
                  : action == SizedAction::Stair     ? 3000 / scale
                  : walked                           ? 100 / scale
                                                     : 0;
    // Room for the doors (a 64-unit lattice) and the crowd.
    shape.side = 512;
    while ((shape.side / 64 - 1) * (shape.side / 64) < shape.count + crowd + 600)
    {
        shape.side += 512;
    }
    const kvtest::MapData map = kvtest::SizedLevelMap(shape);
    sized_in_play = &shape;
    const int middle = 256 + shape.side / 2; // a lattice corner, off the doors
    // No baron in the crowd: the boss actions' baron is the last of its kind.
    int kinds[12];
    std::copy(std::begin(kMixedKinds), std::end(kMixedKinds), kinds);
    std::replace(std::begin(kinds), std::end(kinds), static_cast<int>(MT_BaronOfHell), static_cast<int>(MT_HellKnight));
    for (auto _ : state)
    {
        OrdinaryScene scene(map, SKILL_5, middle, kvtest::CrowdFloorLumpOptions(), InSizedLevel);
        fastmonsters = 1;
        G_SetFastParms(fastmonsters);
        kvbench::KeepGlobals<int> stairs(comp[comp_stairs]);
        comp[comp_stairs] = action == SizedAction::VanillaStairs;
        scene.Crowd(crowd, 64, kinds, 12);
        kvtest::TicHarness &level = *scene.scene->level;
        mobj_t *player = scene.scene->player;
        std::vector<mobj_t *> met;
        if (action == SizedAction::Stack || action == SizedAction::Telefrag)
        {
            for (int i = 0; i < pile; ++i)
            {
                met.push_back(level.Spawn(kvtest::kSizedSpotX, kvtest::kSizedSpotY, MT_ZombieMan));
            }
        }
        if (action == SizedAction::Telefrag)
        {
            level.Spawn(kvtest::kSizedSpotX, kvtest::kSizedSpotY, MT_TeleportDest);
        }
        if (action == SizedAction::TeleportSearch)
        {
            const kvtest::SizedSpot last = kvtest::SizedLevelSquare(shape, shape.count - 1);
            level.Spawn(last.x, last.y, MT_TeleportDest);
        }
        std::unique_ptr<kvtest::SizedBossActions> boss_actions;
        mobj_t *baron = nullptr;
        if (action == SizedAction::BossActions)
        {
            boss_actions = std::make_unique<kvtest::SizedBossActions>(shape.count, MT_BaronOfHell);
            baron = level.Spawn(64, 448, MT_BaronOfHell);
        }
        if (action == SizedAction::Crusher)
        {
            for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
            {
                mobj_t *mo = reinterpret_cast<mobj_t *>(th);
                if (th->function == P_MobjThinker && mo != player && (mo->flags & MF_COUNTKILL))
                {
                    met.push_back(mo);
                }
            }
        }
        mobj_t *crosser = player;
        if (action == SizedAction::TaggedDoors || action == SizedAction::TeleportSearch)
        {
            crosser = level.Spawn(kvtest::kSizedCrosserX, kvtest::kSizedCrosserY, MT_ZombieMan);
        }
        if (action == SizedAction::Stack)
        {
            mobj_t *cyber = level.Spawn(kvtest::kSizedSpotX - 200, kvtest::kSizedSpotY, MT_Cyberdemon);
            P_SpawnMissile(cyber, met.front(), MT_Rocket);
            tmthing = nullptr;
        }
        // The player in the west room; the crosser walking over the line.
        P_UnsetThingPosition(player);
        player->x = 128 * FRACUNIT;
        player->y = kvtest::kSizedCrosserY * FRACUNIT;
        P_SetThingPosition(player);
        if (action != SizedAction::Stack && action != SizedAction::BossActions)
        {
            P_UnsetThingPosition(crosser);
            crosser->x = kvtest::kSizedCrosserX * FRACUNIT;
            crosser->y = kvtest::kSizedCrosserY * FRACUNIT;
            P_SetThingPosition(crosser);
            crosser->momx = 16 * FRACUNIT;
        }
        P_NoiseAlert(player, player);
        struct WalkedBudget
        {
            explicit WalkedBudget(bool small)
            {
                P_SetTicBudgetForTests(!small ? 0 : kvbench::Smoke() ? 1 << 14 : 1 << 17);
            }
            ~WalkedBudget() { P_SetTicBudgetForTests(0); }
        } budget(walked);
        int past_two = 0;
        if (baron)
        {
            // Its death's actions run some 48 tics on, in its own think.
            scene.RunOfItsOwn([&] { P_DamageMobjBy(baron, nullptr, player, baron->health, 0); });
        }
        player_t &p = players[0];
        for (int t = 0; t < tics; ++t)
        {
            p.health = player->health = 1000000;
            scene.Tic(0);
            past_two += P_TicBudgetSpent() > 2 * P_TicBudget();
        }
        if (walked)
        {
            state.counters["tics_past_two_budgets"] = past_two;
        }
        int64_t reached = 0;
        if (action == SizedAction::TaggedDoors || action == SizedAction::Stair || action == SizedAction::VanillaStairs)
        {
            for (int s = 0; s < numsectors; ++s)
            {
                reached += action == SizedAction::TaggedDoors
                               ? sectors[s].tag == 1 && sectors[s].ceilingheight > sectors[s].floorheight
                               : sectors[s].floorheight > 0;
            }
        }
        if (action == SizedAction::BossActions)
        {
            for (int s = 2; s < numsectors; ++s)
            {
                reached += sectors[s].ceilingheight > sectors[s].floorheight;
            }
        }
        if (action == SizedAction::TeleportSearch && sectors_telept && sectors_telept[numsectors - 1].thing)
        {
            // The sectors whose destination was looked for, up to the last.
            for (int s = 0; s < numsectors; ++s)
            {
                reached += sectors[s].tag == 1 && sectors_telept && sectors_telept[s].valid;
            }
        }
        for (const mobj_t *mo : met)
        {
            reached += mo->health < mo->info->health;
        }
        state.SetIterationTime(scene.costliest_seconds);
        state.counters["met"] = static_cast<double>(reached);
        ReportOrdinary(state, scene);
    }
    sized_in_play = nullptr;
    state.SetLabel(kvtest::SizedActionName(action));
}
BENCHMARK(BM_LevelSizedAction)
    ->Args({static_cast<int>(kvtest::SizedAction::TaggedDoors), 5000, 70})
    ->Args({static_cast<int>(kvtest::SizedAction::Stack), 5000, 35})
    ->Args({static_cast<int>(kvtest::SizedAction::Stair), 5000, 70})
    ->Args({static_cast<int>(kvtest::SizedAction::Crusher), 5000, 105})
    ->Args({static_cast<int>(kvtest::SizedAction::Telefrag), 5000, 35})
    ->Args({static_cast<int>(kvtest::SizedAction::TeleportSearch), 5000, 35})
    ->Args({static_cast<int>(kvtest::SizedAction::VanillaStairs), 5000, 35})
    ->Args({static_cast<int>(kvtest::SizedAction::BossActions), 5000, 70})
    ->ArgNames({"action", "crowd", "tics"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The weights: each row times steps of one kind on growing inputs within a
// counted tic and reports the ns a unit drawn is worth (some 1.5 with the
// weights right, the same at every size).
template <typename Steps>
void TimeUnits(benchmark::State &state, Steps steps)
{
    double seconds = 0;
    int64_t units = 0;
    for (auto _ : state)
    {
        P_BeginTicBudget();
        P_SetTicBudgetForTests(INT64_MAX / 2);
        const auto start = std::chrono::steady_clock::now();
        steps();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        units += P_TicBudgetSpent();
        P_EndTicBudget();
        P_SetTicBudgetForTests(0);
        tmthing = nullptr;
        state.SetIterationTime(took);
        seconds += took;
    }
    state.counters["units"] = static_cast<double>(units) / static_cast<double>(state.iterations());
    state.counters["ns_per_unit"] = units > 0 ? seconds * 1e9 / static_cast<double>(units) : 0;
}

// Lines of sight down corridors of growing length: each node and
// subsector line crossed (P_COST_NODE, P_COST_SEG).
void BM_WeightSight(benchmark::State &state)
{
    const kvtest::MapData map = kvtest::SightCorridorMap(static_cast<int>(state.range(0)));
    Scene scene(map, "");
    mobj_t *far = scene.level->Spawn(static_cast<int>(state.range(0)) * kvtest::kCorridorSectorLength - 32,
                                     kvtest::kCorridorWidth / 2, MT_ZombieMan);
    mobj_t *near = scene.level->Spawn(40, kvtest::kCorridorWidth / 2, MT_ZombieMan);
    TimeUnits(state, [&] {
        for (int i = 0; i < 64; ++i)
        {
            benchmark::DoNotOptimize(P_CheckSight_TVQ(near, far));
        }
    });
}
BENCHMARK(BM_WeightSight)->Arg(64)->Arg(512)->Arg(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Cell walks of the grid level's lines and of a crowd's things, over
// growing squares of cells (P_COST_CELL, P_COST_LINE, P_COST_TOUCH).
void BM_WeightCellWalks(benchmark::State &state)
{
    Scene scene(Grid(true), "");
    for (int n = 0; n < 4000; ++n)
    {
        const int cell = n % (41 * 41);
        scene.level->Spawn((cell % 41) * 128 + 24 + 16 * (n / (41 * 41)), (cell / 41) * 128 + 64, MT_VarkImp);
    }
    const int side = static_cast<int>(state.range(0));
    TimeUnits(state, [&] {
        for (int x = 0; x < side; ++x)
        {
            for (int y = 0; y < side; ++y)
            {
                ++validcount;
                P_BlockLinesIterator(x, y, [](line_t *) { return true; });
                P_BlockThingsIterator(x, y, [](mobj_t *) { return true; }, false);
            }
        }
    });
}
BENCHMARK(BM_WeightCellWalks)->Arg(4)->Arg(16)->Arg(40)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Traces across the grid level through a crowd of growing density, each
// line and thing crossed handed out nearest first (P_COST_CELL,
// P_COST_LINE, P_COST_TOUCH, P_COST_CROSSING): the steps of a hitscan that
// passes over everything in its way.
void BM_WeightTraces(benchmark::State &state)
{
    Scene scene(Grid(true), "");
    const int per_cell = static_cast<int>(state.range(0));
    for (int n = 0; n < per_cell * 41 * 41; ++n)
    {
        const int cell = n % (41 * 41);
        scene.level->Spawn((cell % 41) * 128 + 24 + 80 * (n / (41 * 41)) / per_cell, (cell / 41) * 128 + 24 + 40 * (n % 2),
                           MT_ZombieMan);
    }
    TimeUnits(state, [&] {
        for (int i = 0; i < 41; ++i)
        {
            P_PathTraverse(40 * FRACUNIT, (i * 128 + 30) * FRACUNIT, (41 * 128 - 40) * FRACUNIT,
                           ((40 - i) * 128 + 90) * FRACUNIT, [](intercept_t *) { return true; });
        }
    });
}
BENCHMARK(BM_WeightTraces)->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The sector nodes of things of growing width set in the grid level (each
// touches more of its 128-unit sectors): P_COST_SECNODE.
void BM_WeightSectorNodes(benchmark::State &state)
{
    Scene scene(Grid(false), "");
    mobj_t *mo = scene.level->Spawn(2600, 2600, MT_Blood);
    P_UnsetThingPosition(mo);
    mo->radius = static_cast<fixed_t>(state.range(0)) * FRACUNIT;
    P_SetThingPosition(mo);
    TimeUnits(state, [&] {
        for (int i = 0; i < 16; ++i)
        {
            P_UnsetThingPosition(mo);
            P_SetThingPosition(mo);
        }
    });
}
BENCHMARK(BM_WeightSectorNodes)->Arg(16)->Arg(256)->Arg(1024)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Wide things made all over the grid level, each making its sector nodes
// afresh in lists the rest of the crowd has made cold: the spawns of a
// runaway of wide things (P_COST_SPAWN, P_COST_SECNODE).
void BM_WeightWideSpawns(benchmark::State &state)
{
    Scene scene(Grid(false), "");
    const int things = 2000;
    const fixed_t radius = static_cast<fixed_t>(state.range(0)) * FRACUNIT;
    const int saved_radius = mobjinfo[MT_Blood].radius;
    mobjinfo[MT_Blood].radius = radius;
    uint32_t seed = 1;
    TimeUnits(state, [&] {
        for (int i = 0; i < things; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const int x = 64 + static_cast<int>(seed >> 8) % (41 * 128 - 128);
            const int y = 64 + static_cast<int>(seed >> 20) % (41 * 128 - 128);
            scene.level->Spawn(x, y, MT_Blood);
        }
    });
    mobjinfo[MT_Blood].radius = saved_radius;
}
BENCHMARK(BM_WeightWideSpawns)->Arg(20)->Arg(128)->Arg(512)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
