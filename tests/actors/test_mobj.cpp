// Things: spawning from a type, state chains with cycle cutting, retiring
// (respawn queue, tid chains, counted pointers), editor-number lookup, and
// the visual-only things of trails and snow.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime calls these on every heap allocation.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                                         void (*free_hook)(const volatile void *));
#endif

#include "render/r_main.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_ticcost.h"
#include "core/i_system.h"
#include "core/m_random.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "support/play_level.h"
#include "support/quit_at_step.h"
#include "support/tic_harness.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"

namespace test_mobj
{

namespace
{

constexpr fixed_t U = FRACUNIT;

class MobjLife : public testing::Test
{
  protected:
    void SetUp() override
    {
        kvtest::ResetPlayState();
        saved_version = demo_version;
        saved_skill = gameskill;
        saved_aggro = aggromonsters;
        saved_ambient = zmt_ambientsound;
        saved_rng = rng;
        saved_wrndindex = wrndindex;
        demo_version = 221;
        gameskill = SKILL_3;
        aggromonsters = 0;
        level = new kvtest::PlayLevel(2, 1, 128);
        tables = new kvtest::PlayTables(16, 16);
        sectors[0].floorheight = 8 * U;
        sectors[0].ceilingheight = 100 * U;
    }

    void TearDown() override
    {
        kvtest::ResetPlayState();
        delete tables;
        delete level;
        demo_version = saved_version;
        gameskill = saved_skill;
        aggromonsters = saved_aggro;
        zmt_ambientsound = saved_ambient;
        rng = saved_rng;
        wrndindex = saved_wrndindex;
    }

    void SetState(int n, int tics, int next, int sprite = 0)
    {
        tables->statelist[static_cast<size_t>(n)].tics = tics;
        tables->statelist[static_cast<size_t>(n)].nextstate = next;
        tables->statelist[static_cast<size_t>(n)].sprite = sprite;
    }

    kvtest::PlayLevel *level = nullptr;
    kvtest::PlayTables *tables = nullptr;
    int saved_version = 0, saved_aggro = 0, saved_ambient = 0, saved_wrndindex = 0;
    skill_t saved_skill = SKILL_3;
    rng_t saved_rng{};
};

TEST_F(MobjLife, SpawnTakesTheTypeAndPlacesTheThing)
{
    mobjinfo_t &info = mobjinfo[3];
    info.flags = MF_SOLID | MF_SHOOTABLE;
    info.flags2 = 0x20000;
    info.flags_extra = 0x4;
    info.health = 60;
    info.radius = 20 * U;
    info.height = 40 * U;
    info.reactiontime = 8;
    SetState(1, 7, 1, 5);
    tables->statelist[1].frame = 0x8002;

    struct Case
    {
        const char *label;
        fixed_t z, expected;
    };
    const Case cases[] = {
        {"on the floor", SPAWN_ON_FLOOR, 8 * U},
        {"hung from the ceiling", SPAWN_ON_CEILING, 60 * U},
        {"at a given height", 33 * U, 33 * U},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        mobj_t *mo = P_SpawnMobj(64 * U, 32 * U, c.z, 3);
        EXPECT_EQ(mo->z, c.expected);
        EXPECT_EQ(mo->oldz, c.expected);
        EXPECT_EQ(mo->floorz, 8 * U);
        EXPECT_EQ(mo->ceilingz, 100 * U);
        EXPECT_EQ(mo->dropoffz, 8 * U);
        EXPECT_EQ(mo->info, &info);
        EXPECT_EQ(mo->flags, MF_SOLID | MF_SHOOTABLE);
        EXPECT_EQ(mo->flags2, 0x20000u);
        EXPECT_EQ(mo->flags_extra, 0x4u);
        EXPECT_EQ(mo->health, 60);
        EXPECT_EQ(mo->radius, 20 * U);
        EXPECT_EQ(mo->height, 40 * U);
        EXPECT_EQ(mo->reactiontime, 8);
        EXPECT_EQ(mo->state, &states[1]);
        EXPECT_EQ(mo->tics, 7);
        EXPECT_EQ(mo->sprite, 5);
        EXPECT_EQ(mo->frame, 0x8002);
        EXPECT_EQ(mo->tint, -1);
        EXPECT_EQ(mo->friction, 0xE800);
        EXPECT_EQ(mo->altsprite, -1);
        EXPECT_EQ(mo->alttics, -1);
        EXPECT_EQ(mo->gentranmap_pct, 255);
        EXPECT_EQ(mo->thinker.function, P_MobjThinker);
        EXPECT_EQ(sectors[0].thinglist, mo);
        EXPECT_EQ(thinkercap.prev, &mo->thinker);
    }
}

TEST_F(MobjLife, SpawnRefusesATypeOutsideTheTable)
{
    for (int type : {-1, num_mobj_types, 40000})
    {
        SCOPED_TRACE(type);
        EXPECT_DEATH(P_SpawnMobj(64 * U, 32 * U, SPAWN_ON_FLOOR, type),
                     "P_SpawnMobj: thing type -?[0-9]+ is not in the thing table");
    }
}

TEST_F(MobjLife, SpawnFlagsReactionAndKillCountFollowTheRules)
{
    struct Case
    {
        const char *label;
        int version, type;
        uint32_t flags;
        skill_t skill;
        int aggro;
        uint32_t expected_flags;
        int reaction, kills;
    };
    const uint32_t newer = MF_TOUCHY | MF_BOUNCES | MF_FRIEND | MF_SOLID;
    const Case cases[] = {
        {"sarn level clears the newer flags", 202, 3, newer, SKILL_3, 0, MF_SOLID, 8, 0},
        {"newer level keeps them", 203, 3, newer, SKILL_3, 0, newer, 8, 0},
        {"the player is a friend above sarn", 203, 0, MF_SOLID, SKILL_3, 0, MF_SOLID | MF_FRIEND, 8, 0},
        {"but not at sarn", 202, 0, MF_SOLID, SKILL_3, 0, MF_SOLID, 8, 0},
        {"fifth skill reacts at once", 221, 3, MF_COUNTKILL, SKILL_5, 0, MF_COUNTKILL, 0, 1},
        {"aggressive monsters react at once", 221, 3, MF_COUNTKILL, SKILL_3, 1, MF_COUNTKILL, 0, 1},
        {"a friendly monster is not required", 221, 3, MF_COUNTKILL | MF_FRIEND, SKILL_3, 0,
         MF_COUNTKILL | MF_FRIEND, 8, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.version;
        gameskill = c.skill;
        aggromonsters = c.aggro;
        mobjinfo[c.type].flags = c.flags;
        mobjinfo[c.type].reactiontime = 8;
        max_kill_requirement = 0;
        mobj_t *mo = P_SpawnMobj(64 * U, 64 * U, SPAWN_ON_FLOOR, c.type);
        EXPECT_EQ(mo->flags, c.expected_flags);
        EXPECT_EQ(mo->reactiontime, c.reaction);
        EXPECT_EQ(max_kill_requirement, c.kills);
    }
}

TEST_F(MobjLife, SpawnDrawsOnePlayRandomExceptForAmbientEmitters)
{
    zmt_ambientsound = 9;
    mobjinfo[4].flags_extra = MFX_MIRROREDCORPSE;   // a placed corpse
    mobjinfo[5].flags_extra = MFX_MIRROREDCORPSE;
    mobjinfo[5].flags = MF_SHOOTABLE;

    struct Case
    {
        const char *label;
        int type;
        int play_draws, menu_draws;
    };
    const Case cases[] = {
        {"ordinary thing", 3, 1, 0},
        {"ambient emitter", 9, 0, 0},
        {"placed corpse", 4, 1, 1},
        {"shootable thing with the corpse flag", 5, 1, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        rng_t before = rng;
        int menu_before = wrndindex;
        std::vector<int> expected;
        for (int i = 0; i < c.play_draws; ++i)
        {
            expected.push_back(P_Random(10));
        }
        int next_after = P_Random(10);
        rng = before;

        mobj_t *mo = P_SpawnMobj(64 * U, 64 * U, SPAWN_ON_FLOOR, c.type);
        if (c.play_draws)
        {
            EXPECT_EQ(mo->lastlook, expected[0] % 4);
        }
        EXPECT_EQ(P_Random(10), next_after);
        EXPECT_EQ((wrndindex - menu_before) & 0xff, c.menu_draws);
    }
}

TEST_F(MobjLife, StateChainsFollowZeroTicsAndCutCycles)
{
    SetState(1, 0, 2, 1);
    SetState(2, 0, 3, 2);
    SetState(3, 5, 1, 3);
    SetState(4, 0, 5, 4);
    SetState(5, 0, 4, 5);
    SetState(6, 0, 0, 6);

    mobj_t *mo = P_SpawnMobj(64 * U, 64 * U, SPAWN_ON_FLOOR, 3);
    P_SetMobjState(mo, 1);
    EXPECT_EQ(mo->state, &states[3]);
    EXPECT_EQ(mo->tics, 5);
    EXPECT_EQ(mo->sprite, 3);

    // A cycle of zero-tic states stops in the last state entered; the marks
    // are cleared, so the same chain behaves the same the next time.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        P_SetMobjState(mo, 4);
        EXPECT_EQ(mo->state, &states[5]);
        EXPECT_EQ(mo->tics, 0);
        for (int i = 0; i < num_states; ++i)
        {
            EXPECT_EQ(seenstate_tab[i], 0);
        }
    }
    EXPECT_EQ(mo->thinker.function, P_MobjThinker);

    // Reaching the null state retires the thing.
    P_SetMobjState(mo, 6);
    EXPECT_EQ(mo->state, nullptr);
    EXPECT_EQ(mo->thinker.function, P_RemoveMobjThinkerDelayed);
}

#if defined(__SANITIZE_ADDRESS__)
// Heap allocations counted while `counting` is set (the sanitizer's hooks
// stay installed for the rest of the program; they only count).
std::atomic<long> heap_allocations{0};
std::atomic<bool> counting{false};
void CountAllocation(const volatile void *, size_t)
{
    if (counting.load(std::memory_order_relaxed))
        heap_allocations.fetch_add(1, std::memory_order_relaxed);
}
void IgnoreFree(const volatile void *) {}
#endif

// A state change made by an action (here a jump that always succeeds) runs
// nested in the outer one; after the first such change play allocates
// nothing more for it, however often it happens.
TEST_F(MobjLife, NestedStateChangesAllocateNothingAfterTheFirst)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "counts allocations through the address sanitizer's hooks";
#else
    SetState(1, 0, 3, 1);
    tables->statelist[1].action = ACT_RandomJump;
    tables->statelist[1].misc1 = 2;
    tables->statelist[1].misc2 = 256;
    SetState(2, 5, 2, 2);
    SetState(3, 7, 3, 3);

    mobj_t *mo = P_SpawnMobj(64 * U, 64 * U, SPAWN_ON_FLOOR, 3);
    P_SetMobjState(mo, 1);
    ASSERT_EQ(mo->state, &states[2]) << "the jump wins over the state's own successor";

    static bool installed = false;
    if (!installed)
        installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree) != 0;
    ASSERT_TRUE(installed);
    heap_allocations = 0;
    counting = true;
    for (int i = 0; i < 100; ++i)
        P_SetMobjState(mo, 1);
    counting = false;
    EXPECT_EQ(heap_allocations.load(), 0);
    EXPECT_EQ(mo->state, &states[2]);
    EXPECT_EQ(mo->tics, 5);
#endif
}

// A state change made by an action runs nested in the one under way.  A
// loop of actions that re-enter one another stops at the nesting bound with
// the cycle line, in a state the thing runs on from; after it, a chain of a
// dozen jumps within one change runs whole; an action that retires the
// thing ends its chain, and a retired thing enters no state.  Every change
// leaves the seen marks clear.
TEST_F(MobjLife, NestedStateChangesAreBounded)
{
    kvtest::PlayTables big(48, 16);
    auto set = [&](int n, int tics, int next, int jump_to = -1) {
        state_t &st = big.statelist[static_cast<size_t>(n)];
        st = kvtest::TicState(tics, jump_to >= 0 ? ACT_RandomJump : ACT_NULL, next);
        st.sprite = n;
        st.misc1 = jump_to;
        st.misc2 = 256; // always
    };
    set(1, 5, 1, 2); // lasting states jumping to each other
    set(2, 5, 2, 1);
    set(3, 0, 3, 4); // states of no duration jumping to each other
    set(4, 0, 4, 3);
    for (int n = 10; n < 22; ++n)
    {
        set(n, 1, n, n + 1); // twelve jumps, one inside the other
    }
    set(22, 7, 22);
    set(30, 0, 31, 0); // jumps to the null state, then would go on
    set(31, 0, 32, 33);
    set(32, 3, 32);
    set(33, 9, 33);

    auto marks_clear = [] {
        for (int i = 0; i < num_states; ++i)
        {
            if (seenstate_tab[i] != 0)
            {
                return false;
            }
        }
        return true;
    };
    mobj_t *mo = P_SpawnMobj(64 * U, 64 * U, SPAWN_ON_FLOOR, 3);
    for (int loop : {1, 3})
    {
        SCOPED_TRACE(loop);
        players[displayplayer].message = nullptr;
        P_SetMobjState(mo, loop);
        ASSERT_NE(players[displayplayer].message, nullptr);
        EXPECT_STREQ(players[displayplayer].message, "Warning: State Cycle Detected");
        EXPECT_TRUE(mo->state == &states[loop] || mo->state == &states[loop + 1]);
        EXPECT_GT(mo->tics, 0) << "it runs on at a later tic";
        EXPECT_EQ(mo->thinker.function, P_MobjThinker);
        EXPECT_TRUE(marks_clear());

        players[displayplayer].message = nullptr;
        P_SetMobjState(mo, 10);
        EXPECT_EQ(mo->state, &states[22]) << "the chain after a cut runs whole";
        EXPECT_EQ(mo->tics, 7);
        EXPECT_EQ(players[displayplayer].message, nullptr);
        EXPECT_TRUE(marks_clear());
    }

    P_SetMobjState(mo, 30);
    EXPECT_EQ(mo->state, nullptr) << "the retired thing's chain ended";
    EXPECT_EQ(mo->thinker.function, P_RemoveMobjThinkerDelayed);
    P_SetMobjState(mo, 33);
    EXPECT_EQ(mo->state, nullptr);
    EXPECT_TRUE(marks_clear());
}

// A quit that unwinds from a step inside nested state changes (each entry
// draws from the tic's budget, a step a quit is answered at) leaves them
// as their end does: the seen marks clear and no depth left over, so a
// loop met after it is cut and told each time.
TEST_F(MobjLife, AQuitInsideNestedStateChangesLeavesThemAsTheirEndDoes)
{
    kvtest::PlayTables big(48, 16);
    auto jump = [&](int n, int tics, int to) {
        state_t &st = big.statelist[static_cast<size_t>(n)];
        st = kvtest::TicState(tics, ACT_RandomJump, n);
        st.sprite = n;
        st.misc1 = to;
        st.misc2 = 256; // always
    };
    jump(1, 5, 2); // lasting states jumping to each other
    jump(2, 5, 1);
    for (int n = 10; n < 22; ++n)
    {
        jump(n, 1, n + 1); // twelve jumps, one inside the other
    }
    big.statelist[22] = kvtest::TicState(7, ACT_NULL, 22);
    mobj_t *mo = P_SpawnMobj(64 * U, 64 * U, SPAWN_ON_FLOOR, 3);
    for (const size_t at : {size_t{1}, size_t{6}, size_t{12}})
    {
        SCOPED_TRACE(at);
        {
            const kvtest::QuitAtStep quit(at);
            EXPECT_THROW(P_SetMobjState(mo, 10), quit_unwind_t);
        }
        for (int i = 0; i < num_states; ++i)
        {
            ASSERT_EQ(seenstate_tab[i], 0u) << "state " << i;
        }
        for (int told = 0; told < 2; ++told)
        {
            players[displayplayer].message = nullptr;
            P_SetMobjState(mo, 1);
            EXPECT_STREQ(players[displayplayer].message, "Warning: State Cycle Detected");
        }
    }
}

// Every state entered in a play tic, by a thing's own count-down or by an
// action, draws from the tic's budget, and so does every thing spawned.  A
// fan-out of jumps (each of two zero-tic frames a level jumps into the level
// below, whose chain ends in a cycle, so both run) makes 3 x 2^levels - 2
// entries from one change.  Within the budget it runs whole; once a tic
// guarded from a runaway has spent it, every change the runaway makes, the
// outermost too, enters its state with its action waiting for the thing's
// next tic, where its thinker runs it first.
// The cut is no state cycle: the HUD stays quiet, the console says so once
// in a level, and the tic is counted cut once.  Outside a play tic (a
// level's set-up) nothing is counted or cut.
TEST_F(MobjLife, StateEntriesAndSpawnsDrawFromTheTicBudget)
{
    constexpr int kFanOut = 10, kLevels = 6;
    constexpr int kEntries = 3 * (1 << kLevels) - 2;
    const char *const kCutLine = "Warning: a tic ran over its work budget";
    kvtest::PlayTables big(64, 16);
    auto set = [&](int n, int tics, int next, int jump_to) {
        state_t &st = big.statelist[static_cast<size_t>(n)];
        st = kvtest::TicState(tics, jump_to >= 0 ? ACT_RandomJump : ACT_NULL, next);
        st.sprite = n;
        st.misc1 = jump_to;
        st.misc2 = 256; // always
    };
    set(1, 5, 1, 2); // a lasting state jumping to another, which jumps on
    set(2, 4, 2, 3);
    set(3, 7, 3, -1);
    for (int level = 0; level < kLevels; ++level)
    {
        const int a = kFanOut + 2 * level;
        set(a, 0, a + 1, a + 2);
        set(a + 1, 0, a, a + 2);
    }
    const int bottom = kFanOut + 2 * kLevels;
    set(bottom, 0, bottom, -1);
    const print_level_t saved_verbosity = verbosity;
    verbosity = PRINT_WARNING;
    P_ResetTicBudgetLevel();

    P_BeginTicBudget();
    mobj_t *mo = P_SpawnMobj(64 * U, 64 * U, SPAWN_ON_FLOOR, 3);
    const int64_t spawned = P_TicBudgetSpent();
    EXPECT_GE(spawned, P_COST_SPAWN) << "the block, and the cells and sector nodes of its position";
    auto whole = [&] { return mo->state == &states[bottom] && mo->tics == 0; };
    P_SetMobjState(mo, kFanOut);
    EXPECT_TRUE(whole()) << "ends where the whole fan-out ends, in " << mo->state - states;
    EXPECT_EQ(P_TicBudgetSpent(), spawned + kEntries * P_COST_ENTRY);
    P_SetMobjState(mo, 1);
    EXPECT_EQ(mo->state, &states[3]) << "within the budget a jump runs its action";
    EXPECT_FALSE(P_TicWasCut());

    // The run runs away and spends the rest of the tic's budget but ten
    // entries: the fan-out is cut a few entries in.
    kvtest::SpendTicOnARunaway(10 * P_COST_ENTRY);
    const int64_t cuts = P_TicBudgetCuts();
    testing::internal::CaptureStderr();
    P_SetMobjState(mo, kFanOut);
    EXPECT_FALSE(whole());
    EXPECT_GT(mo->tics, 0) << "it runs on at a later tic";
    EXPECT_EQ(P_TicBudgetSpent(), P_TicBudget());
    players[displayplayer].message = nullptr;
    P_SetMobjState(mo, 1);
    EXPECT_EQ(players[displayplayer].message, nullptr) << "a budget cut is no state cycle";
    EXPECT_EQ(mo->state, &states[1]) << "the outermost change enters its state, its action waiting";
    EXPECT_EQ(mo->tics, 5);
    EXPECT_TRUE(mo->intflags & MIF_ACTIONWAITS);
    EXPECT_EQ(P_TicBudgetSpent(), P_TicBudget() + P_COST_ENTRY)
        << "the action that waited in the state it left ran first, past the budget";
    EXPECT_TRUE(P_TicWasCut());
    EXPECT_EQ(P_TicBudgetCuts(), cuts + 1) << "a cut tic is counted once";
    P_EndTicBudget();

    // Its next tic runs the waiting action before the state counts down.
    P_BeginTicBudget();
    P_MobjThinker(&mo->thinker);
    EXPECT_EQ(mo->state, &states[3]) << "the waiting action ran";
    EXPECT_FALSE(mo->intflags & MIF_ACTIONWAITS);
    EXPECT_FALSE(P_TicWasCut());
    P_SetMobjState(mo, kFanOut);
    EXPECT_TRUE(whole()) << "a new tic has the whole budget";
    // A second cut tic in the level says nothing more.
    kvtest::SpendTicOnARunaway();
    P_SetMobjState(mo, 1);
    EXPECT_TRUE(mo->intflags & MIF_ACTIONWAITS);
    EXPECT_EQ(P_TicBudgetCuts(), cuts + 2);
    P_EndTicBudget();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(kCutLine), std::string::npos) << said;
    EXPECT_EQ(said.find(kCutLine), said.rfind(kCutLine)) << "once a level: " << said;
    EXPECT_EQ(said.find("State Cycle"), std::string::npos) << said;
    verbosity = saved_verbosity;

    P_SetMobjState(mo, 1);
    EXPECT_EQ(mo->state, &states[3]) << "outside a play tic nothing is cut";
    EXPECT_FALSE(mo->intflags & MIF_ACTIONWAITS) << "the state it waited in is left";
    EXPECT_EQ(mo->thinker.function, P_MobjThinker);
    for (int i = 0; i < num_states; ++i)
    {
        ASSERT_EQ(seenstate_tab[i], 0u) << "the seen marks are clear";
    }
}

TEST_F(MobjLife, RemovedItemsQueueForRespawn)
{
    struct Case
    {
        const char *label;
        int type;
        uint32_t flags;
        bool queued;
    };
    const Case cases[] = {
        {"placed item", 3, MF_SPECIAL, true},
        {"dropped item", 3, MF_SPECIAL | MF_DROPPED, false},
        {"invulnerability sphere", MT_InvulnerabilitySphere, MF_SPECIAL, false},
        {"partial invisibility", MT_BlurSphere, MF_SPECIAL, false},
        {"not an item", 3, MF_SOLID, false},
    };
    kvtest::PlayTables big(16, 64);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        iquehead = iquetail = 0;
        mobjinfo[c.type].flags = c.flags;
        mobj_t *mo = P_SpawnMobj(64 * U, 64 * U, SPAWN_ON_FLOOR, c.type);
        mo->spawnpoint.type = 2011;
        leveltime = 77;
        P_RemoveMobj(mo);
        EXPECT_EQ(iquehead, c.queued ? 1 : 0);
        if (c.queued)
        {
            EXPECT_EQ(itemrespawnque[0].type, 2011);
            EXPECT_EQ(itemrespawntime[0], 77);
        }
    }

    // A full queue loses its oldest entry.
    iquehead = iquetail = 0;
    mobjinfo[3].flags = MF_SPECIAL;
    for (int i = 0; i < ITEMQUESIZE; ++i)
    {
        P_RemoveMobj(P_SpawnMobj(64 * U, 64 * U, SPAWN_ON_FLOOR, 3));
    }
    EXPECT_EQ(iquehead, 0);
    EXPECT_EQ(iquetail, 1);
}

TEST_F(MobjLife, RemovalReleasesCountedPointersAboveSarnOnly)
{
    struct Case
    {
        const char *label;
        int version;
        int refs_left;
    };
    const Case cases[] = {
        {"newer level", 203, 0},
        {"sarn level keeps them", 202, 1},
        {"vanilla level keeps them", 109, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.version;
        mobj_t *a = P_SpawnMobj(32 * U, 64 * U, SPAWN_ON_FLOOR, 3);
        mobj_t *b = P_SpawnMobj(64 * U, 64 * U, SPAWN_ON_FLOOR, 3);
        mobj_t *c3 = P_SpawnMobj(96 * U, 64 * U, SPAWN_ON_FLOOR, 3);
        mobj_t *shooter = P_SpawnMobj(128 * U, 64 * U, SPAWN_ON_FLOOR, 3);
        P_SetCountedRef(&shooter->target, a);
        P_SetCountedRef(&shooter->tracer, b);
        P_SetCountedRef(&shooter->lastenemy, c3);
        P_RemoveMobj(shooter);
        EXPECT_EQ(a->thinker.references, c.refs_left);
        EXPECT_EQ(b->thinker.references, c.refs_left);
        EXPECT_EQ(c3->thinker.references, c.refs_left);
    }
}

TEST_F(MobjLife, RemovalUnlinksTidChainAndTouchingNodes)
{
    mobj_t *things[3];
    for (int i = 0; i < 3; ++i)
    {
        things[i] = P_SpawnMobj(128 * U, (30 + 20 * i) * U, SPAWN_ON_FLOOR, 3);
        things[i]->tid = 7;
        things[i]->tid_next = tidhash[7];
        if (tidhash[7])
        {
            tidhash[7]->tid_pprev = &things[i]->tid_next;
        }
        things[i]->tid_pprev = &tidhash[7];
        tidhash[7] = things[i];
    }
    ASSERT_NE(sectors[1].touching_thinglist, nullptr);

    P_RemoveMobj(things[1]);
    EXPECT_EQ(things[1]->tid, 0);
    EXPECT_EQ(tidhash[7], things[2]);
    EXPECT_EQ(things[2]->tid_next, things[0]);
    EXPECT_EQ(things[0]->tid_pprev, &things[2]->tid_next);
    P_RemoveMobj(things[2]);
    EXPECT_EQ(tidhash[7], things[0]);
    EXPECT_EQ(things[0]->tid_pprev, &tidhash[7]);

    P_RemoveMobj(things[0]);
    EXPECT_EQ(tidhash[7], nullptr);
    EXPECT_EQ(sectors[0].touching_thinglist, nullptr);
    EXPECT_EQ(sectors[1].touching_thinglist, nullptr);
    EXPECT_EQ(sectors[0].thinglist, nullptr);
    EXPECT_EQ(sector_list, nullptr);
}

TEST_F(MobjLife, EditorNumberLookup)
{
    mobjinfo[3].editornum = 3001;
    mobjinfo[7].editornum = 3001;   // the higher type wins
    mobjinfo[2].editornum = 17;     // 17 and 33 share a bucket of 16
    mobjinfo[4].editornum = 33;
    mobjinfo[5].editornum = 5;
    struct Case
    {
        const char *label;
        int editornum, expected;
    };
    const Case cases[] = {
        {"shared number", 3001, 7}, {"same bucket, first", 17, 2}, {"same bucket, second", 33, 4},
        {"plain", 5, 5},            {"unknown", 9999, 16},         {"not placeable", -1, 16},
        {"negative number", -3001, 16},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(P_FindVarkedNum(c.editornum), c.expected);
    }
}

TEST_F(MobjLife, VisualThingsRunTheirAltChainWithoutPlayRandom)
{
    rng_t before = rng;
    mobj_t *puff = P_SpawnVisualMobj(64 * U, 64 * U, SPAWN_ON_FLOOR, 1);
    EXPECT_EQ(memcmp(&before, &rng, sizeof(rng)), 0);
    EXPECT_EQ(puff->altstate, &altstates[1]);
    EXPECT_EQ(puff->altsprite, 3);
    EXPECT_EQ(puff->altframe, 0x8000);
    EXPECT_EQ(puff->alttics, 3);
    EXPECT_EQ(puff->gentranmap_pct, 255);
    EXPECT_EQ(puff->sprite, 138);
    EXPECT_EQ(puff->type, -1);
    EXPECT_EQ(puff->tics, -1);
    EXPECT_EQ(puff->flags, MF_NOBLOCKMAP);
    EXPECT_EQ(puff->isvisual, 1);
    EXPECT_EQ(puff->info->scale, FRACUNIT);
    EXPECT_EQ(puff->radius, FRACUNIT / 2);
    EXPECT_EQ(puff->z, 8 * U);
    EXPECT_EQ(puff->thinker.function, P_MobjThinker);
    EXPECT_EQ(level->links[0], nullptr);

    // A zero-tic row moves straight on, taking the next row's opacity.
    altstate_t saved = altstates[1];
    altstates[1].tics = 0;
    mobj_t *quick = P_SpawnVisualMobj(64 * U, 64 * U, 20 * U, 1);
    altstates[1] = saved;
    EXPECT_EQ(quick->altstate, &altstates[2]);
    EXPECT_EQ(quick->alttics, 2);
    EXPECT_EQ(quick->gentranmap_pct, 15);
    EXPECT_EQ(quick->z, 20 * U);
}

TEST_F(MobjLife, FlakesNeedANearViewerAndAPointInTheirSector)
{
    struct Case
    {
        const char *label;
        fixed_t view_x;
        int spot_sector;
        bool prespawn;
        int spawned, menu_draws;
    };
    const Case cases[] = {
        {"near spot in its sector", 64 * U, 0, false, 1, 3},
        {"spawned at level set-up", 64 * U, 0, true, 1, 4},
        {"viewer too far", 64 * U + 4200 * U, 0, false, 0, 0},
        {"point outside the spot's sector", 64 * U, 1, false, 0, 2},
    };
    mobj_t body{};
    body.x = 64 * U;
    body.y = 64 * U;
    body.z = 8 * U;
    players[displayplayer].mo = &body;
    players[displayplayer].viewheight = 41 * U;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        if (c.prespawn)
        {
            body.x = c.view_x;
        }
        viewx = c.view_x;
        viewy = 64 * U;
        viewz = 49 * U;
        flaker_t spot{64 * U, 64 * U, 100 * U, &sectors[c.spot_sector]};
        thinker_t *last = thinkercap.prev;
        int menu_before = wrndindex;
        SpawnFlake(&spot, c.prespawn);
        EXPECT_EQ((wrndindex - menu_before) & 0xff, c.menu_draws);
        EXPECT_EQ(thinkercap.prev != last, c.spawned == 1);
        if (c.spawned)
        {
            mobj_t *flake = reinterpret_cast<mobj_t *>(thinkercap.prev);
            EXPECT_TRUE(flake->intflags & MIF_FLAKE);
            EXPECT_TRUE(flake->flags & MF_NOGRAVITY);
            EXPECT_EQ(flake->altstate, &altstates[8]);
            EXPECT_LT(flake->momz, 0);
            EXPECT_GT(flake->alttics, 28);
            // The lower of eye height + 64 and the ceiling - 1; lowered
            // at random when spawned with the level.
            if (c.prespawn)
            {
                EXPECT_LE(flake->z, 99 * U);
            }
            else
            {
                EXPECT_EQ(flake->z, 99 * U);
            }
        }
    }
    players[displayplayer].mo = nullptr;
}

// A viewer under the floor of a raised sector would place a flake below
// it, with a time to fall below zero: none spawns there.  A flake the
// set-up lowers all the way lies on the floor for its 28 tics.
TEST_F(MobjLife, FlakesStartNoLowerThanTheirFloor)
{
    struct Case
    {
        const char *label;
        bool prespawn;
        int menu_value;   // the menu draws' forced value, -1 none
        int menu_draws;   // without a forced value
        bool spawned;
    };
    const Case cases[] = {
        {"falling flake of a viewer under the floor", false, -1, 2, false},
        {"set-up flake lowered to just under the floor", true, 254, 0, false},
        {"set-up flake lowered onto the floor", true, 255, 0, true},
    };
    const fixed_t saved_view[] = {viewx, viewy, viewz};
    const int saved_override = rng_override;
    // The eyes at 49 units, the flake's start at 113 below the floor at 160.
    sectors[0].floorheight = 160 * U;
    sectors[0].ceilingheight = 400 * U;
    mobj_t body{};
    body.x = body.y = 64 * U;
    body.z = 8 * U;
    players[displayplayer].mo = &body;
    players[displayplayer].viewheight = 41 * U;
    viewx = viewy = 64 * U;
    viewz = 49 * U;
    const flaker_t spot{64 * U, 64 * U, 400 * U, &sectors[0]};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        thinker_t *last = thinkercap.prev;
        const int menu_before = wrndindex;
        rng_override = c.menu_value;
        SpawnFlake(&spot, c.prespawn);
        rng_override = saved_override;
        EXPECT_EQ((wrndindex - menu_before) & 0xff, c.menu_draws);
        EXPECT_EQ(thinkercap.prev != last, c.spawned);
        if (c.spawned && thinkercap.prev != last)
        {
            const mobj_t *flake = reinterpret_cast<const mobj_t *>(thinkercap.prev);
            EXPECT_EQ(flake->z, 160 * U);
            EXPECT_EQ(flake->alttics, 28);
        }
    }
    players[displayplayer].mo = nullptr;
    viewx = saved_view[0];
    viewy = saved_view[1];
    viewz = saved_view[2];
}

// A flake kept for ever (a save of an engine that gave a flake under its
// floor -1 tics to fall) melts at its next think; one still falling, or a
// puff of a trail, goes on.
TEST_F(MobjLife, AFlakeWithNoTimeToFallMelts)
{
    struct Case
    {
        const char *label;
        int row, alttics;
        bool flake, melts;
    };
    const Case cases[] = {
        {"flake kept for ever", 8, -1, true, true},
        {"flake falling", 8, 40, true, false},
        {"trail puff", 1, 3, false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        mobj_t *mo = P_SpawnVisualMobj(64 * U, 64 * U, 40 * U, c.row);
        if (c.flake)
        {
            mo->intflags |= MIF_FLAKE;
        }
        mo->alttics = c.alttics;
        P_MobjThinker(&mo->thinker);
        EXPECT_EQ(mo->thinker.function == P_RemoveMobjThinkerDelayed, c.melts);
    }
}

} // namespace

} // namespace test_mobj
