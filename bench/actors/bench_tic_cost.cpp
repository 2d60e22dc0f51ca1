// The play tic's cost budget, with the game's own tables.  Tics that spend
// the whole budget, one for each kind of costly step a patch can multiply:
// state entries (a fan-out of zero-tic jumps), spawns (a fountain of
// fireballs), blasts (a fan-out whose leaves blast the whole grid level),
// volleys (a fan-out whose leaves fire 256 bullets), a crowd (lost souls
// that die where they are spawned, each death spawning three more, all
// moving through one another), walks of every thinker (a fan-out whose
// leaves ask whether another of their type lives, among four thousand or
// forty thousand things scattered over memory) and walks of every untagged sector and its lines (a fan-out whose
// leaves set those sectors' lights from their neighbours' on the grid level
// with pillars); and the costliest ordinary tic found: two
// thousand monsters on the open grid level waking at once and attacking on
// the fifth skill.  Each reports the tic's time and the part of the budget
// it spent, and the budget tics their time per unit: with the weights
// right, no tic that spends the whole budget takes much longer than another.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "actors/p_deh.h"
#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_pspr.h"
#include "actors/p_ticcost.h"
#include "core/i_system.h"
#include "core/m_random.h"
#include "frame/g_compat.h"
#include "frame/g_level.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "world/p_levelsvc.h"
#include "world/p_sight.h"
#include "world/p_spec.h"
#include "support/definition_tables.h"
#include "support/map_builder.h"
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
    Scene(const kvtest::MapData &map, const std::string &patch, skill_t skill = SKILL_3)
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
        level = std::make_unique<kvtest::TicHarness>(map, kvtest::TicHarness::TablesInPlace{});
        P_SpawnSpecials();
        P_BuildSightLines();
        player = level->SpawnPlayer(96, 96, MT_VarkPlayer);
        G_PlayerReborn(0);
        players[0].mo = player;
        player->player = &players[0];
        player->health = players[0].health;
        players[0].readyweapon = players[0].pendingweapon = WP_PISTOL;
        P_BringUpWeapon(&players[0]);
        gamestate = GAMESTATE_LEVEL;
        gameaction = GAMEACTION_NONE;
        tmthing = nullptr;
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
// for each run.
template <typename Build>
void BudgetTic(benchmark::State &state, Build build)
{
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
    if (spent < P_TIC_BUDGET)
    {
        state.SkipWithError("the tic did not spend its budget");
        return;
    }
    state.counters["spent_of_budget"] = static_cast<double>(spent) / static_cast<double>(P_TIC_BUDGET);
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

void BM_TicSpentOnEntries(benchmark::State &state)
{
    BudgetTic(state, [] { return Zombie(Room(), kvtest::FanOutOfJumps(kChase, 24)); });
}
BENCHMARK(BM_TicSpentOnEntries)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TicSpentOnSpawns(benchmark::State &state)
{
    BudgetTic(state, [] { return Zombie(Room(), kvtest::PatchPointer(kChase, "Mushroom")); });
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
        return Zombie(Grid(false), kvtest::FanOutOfJumps(kChase, 8, "MonsterBulletAttack",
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

// Two thousand monsters of ten kinds, two to a cell of the open grid level
// around the player, all looking in the first tic and hearing the player;
// on the fifth skill they attack at once.  The tic timed is the one of the
// first second that spends the most of the budget.
void BM_CostliestOrdinaryTic(benchmark::State &state)
{
    constexpr int kMonsters = 2000;
    constexpr int kPlayerCell = 20 * 41 + 20;
    const int kinds[] = {MT_ZombieMan, MT_ShotgunGuy, MT_ChaingunGuy, MT_VarkImp,  MT_Revenant,
                         MT_HellKnight, MT_BaronOfHell, MT_Demon,       MT_Archvile, MT_VarkImp};
    int costliest = 0;
    int64_t most = 0;
    for (auto _ : state)
    {
        Scene scene(Grid(false), "", SKILL_5);
        P_UnsetThingPosition(scene.player);
        scene.player->x = scene.player->y = (20 * 128 + 64) * FRACUNIT;
        P_SetThingPosition(scene.player);
        for (int n = 0; n < kMonsters; ++n)
        {
            const int cell = n / 2 + (n / 2 >= kPlayerCell ? 1 : 0);
            mobj_t *mo = scene.level->Spawn((cell % 41) * 128 + 24 + 80 * (n % 2),
                                            (cell / 41) * 128 + 24 + 80 * (n % 2), kinds[n % 10]);
            mo->tics = 1;
        }
        P_NoiseAlert(scene.player, scene.player);
        double took = 0;
        most = 0;
        for (int t = 0; t < 35; ++t)
        {
            players[0].cmd.buttons = BUTTON_ATTACK;
            const double tic = TimedTic();
            if (P_TicBudgetSpent() > most)
            {
                most = P_TicBudgetSpent();
                costliest = t;
                took = tic;
            }
        }
        state.SetIterationTime(took);
    }
    state.counters["tic"] = costliest;
    state.counters["spent_of_budget"] = static_cast<double>(most) / static_cast<double>(P_TIC_BUDGET);
}
BENCHMARK(BM_CostliestOrdinaryTic)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
