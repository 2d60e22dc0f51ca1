// Arch-vile, boss brain and boss deaths: a corpse raised (and one still
// falling left alone), the spawn cube flying to its target and turning into
// a monster, the brain's target cycle, and boss deaths lowering the tagged
// floor by the classic rules and by the level's map information.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "state/info_sounds.h"
#include "actors/p_actions.h"
#include "actors/p_enemy.h"
#include "actors/p_player.h"
#include "actors/p_ticcost.h"
#include "core/d_mode.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "frame/g_level.h"
#include "state/g_optbind.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/g_umapinfo.h"
#include "world/p_levelsvc.h"
#include "world/p_map.h"
#include "world/p_setup.h"
#include "world/p_spec.h"

namespace test_monster_boss
{

namespace
{

constexpr fixed_t U = FRACUNIT;
constexpr uint32_t BOSS_MAP07_1 = 0x400;
// Both bits go into a boss's flags2. In the rows below, BOSS_MAP07_1 acts on commercial map 7 and
// BOSS_E1M8 on episode 1 map 8.
constexpr uint32_t BOSS_E1M8 = 0x1000;

std::vector<int> heard;

void RecordSound(void *, int sfx, int, int)
{
    heard.push_back(sfx);
}

// Stands in for the mover sound hook while floors move, so those sounds do not reach the list in
// heard.
void NoMoverSound(void *, int, int) {}

// A 512-unit room (sector 0, floor 0) and east of it a 128-unit alcove
// (sector 1, floor 64, tag 666).
kvtest::MapData AlcoveMap()
{
    kvtest::MapData map;
    map.AddSector();
    kvtest::MapSector alcove;
    alcove.floor = 64;
    alcove.tag = 666;
    map.AddSector(alcove);
    map.AddWall(0, 0, 0, 512, 0);
    map.AddWall(0, 512, 512, 512, 0);
    map.AddWall(512, 0, 0, 0, 0);
    // The only two-sided wall, with sector 0 in front and sector 1 behind. It makes sector 0 the
    // alcove's sole neighbour, so a floor lowered to its lowest neighbour goes from 64 to 0, the
    // height the boss death tests expect.
    map.AddWall(512, 512, 512, 0, 0, 1);
    map.AddWall(512, 512, 640, 512, 1);
    map.AddWall(640, 512, 640, 0, 1);
    map.AddWall(640, 0, 512, 0, 1);
    map.AddThing(100, 100, 1);
    return map;
}

// The sector lists by tag the level start builds.
void BuildTagChains()
{
    // Every link must be -1 before the second loop runs, since that loop follows links until it
    // meets a negative one.
    for (int i = 0; i < numsectors; ++i)
    {
        sectors[i].tag_chain_head = -1;
        sectors[i].tag_chain_next = -1;
    }
    for (int i = 0; i < numsectors; ++i)
    {
        // The cast to unsigned keeps the bucket in range for a negative tag. Tags 0 and 666 with
        // two sectors both fall in bucket 0, so a chain can mix tags and its reader must still
        // compare them. New entries go to the tail, which keeps each chain in rising sector order.
        const uint32_t bucket = static_cast<uint32_t>(static_cast<int32_t>(sectors[i].tag)) % uint32_t(numsectors);
        int32_t *link = &sectors[bucket].tag_chain_head;
        while (*link >= 0)
        {
            link = &sectors[*link].tag_chain_next;
        }
        *link = i;
    }
}

class MonsterBoss : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_ = Saved{rng_override, demo_version, gamemode, gameepisode, gamemap, gamemapinfo,
                       playeringame[0], players[0], max_kill_requirement, slowbrain, gameaction,
                       secretexit, p_enemy_sound, P_MoverSoundHook};
        memcpy(saved_comp_, comp, sizeof(comp));
        saved_use_ = p_bossaction_use;
        saved_cross_ = p_bossaction_cross;
        // Clearing comp switches every compatibility option to 0, so results do not depend on
        // settings left by other tests.
        memset(comp, 0, sizeof(comp));
        rng_override = 0;
        demo_version = 221;
        gamemode = GAMEMODE_RETAIL;
        gamemapinfo = nullptr;
        slowbrain = 0;
        playeringame[0] = 1;
        players[0] = player_t{};
        players[0].health = 100;
        p_enemy_sound = RecordSound;
        P_MoverSoundHook = NoMoverSound;
        heard.clear();
        Load();
    }
    // The brain spits once; the cube it spat, or null.
    static mobj_t *Spit(mobj_t *brain_thing)
    {
        // Returns the last cube in the thinker list, which is the newest because thinkers are
        // added at the tail. If the brain skips its turn, an older cube that is still alive is
        // returned instead, so callers must remove old cubes or compare pointers.
        A_BrainSpit(brain_thing);
        mobj_t *last = nullptr;
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            mobj_t *mo = reinterpret_cast<mobj_t *>(th);
            if (th->function == P_MobjThinker && mo->type == MT_SpawnShot)
                last = mo;
        }
        return last;
    }
    void TearDown() override
    {
        // The lists of active ceilings and plats refer to movers of the current level, so they are
        // emptied before the harness that owns the level is destroyed.
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        harness_.reset();
        memcpy(comp, saved_comp_, sizeof(comp));
        p_bossaction_use = saved_use_;
        p_bossaction_cross = saved_cross_;
        rng_override = saved_.override_value;
        demo_version = saved_.version;
        gamemode = saved_.mode;
        gameepisode = saved_.episode;
        gamemap = saved_.map;
        gamemapinfo = saved_.mapinfo;
        playeringame[0] = saved_.ingame;
        players[0] = saved_.player;
        max_kill_requirement = saved_.kills;
        slowbrain = saved_.slow;
        gameaction = saved_.action;
        secretexit = saved_.secret;
        p_enemy_sound = saved_.sound;
        P_MoverSoundHook = saved_.mover_sound;
        // The brain's targets belonged to the level just destroyed, so the list is marked empty
        // for whatever runs next.
        numbraintargets = 0;
        heard.clear();
    }
    // Builds a fresh level. SetUp calls it once, and table tests call it again for each row so
    // that floors, things and movers start anew.
    void Load()
    {
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        // The old harness must be gone before the new one is built. Assigning the result of
        // make_unique alone would construct the new level first and destroy the old one after it,
        // upsetting the globals they share.
        harness_.reset();
        harness_ = std::make_unique<kvtest::TicHarness>(AlcoveMap());
        // Needs the sectors of the new level, so it follows the harness. Without these chains, a
        // search for tag 666 would not find the alcove.
        BuildTagChains();
        playeringame[0] = 1;
        // Boss deaths count only while some player is alive, so player 0 needs health.
        players[0].health = 100;
        for (int type : {MT_Archvile, MT_Demon, MT_VarkImp, MT_BaronOfHell})
        {
            mobjinfo[type].flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
        }
        mobjinfo[MT_Archvile].radius = 20 * U;
        mobjinfo[MT_Archvile].speed = 15;
        mobjinfo[MT_BossTarget].flags = MF_NOBLOCKMAP | MF_NOSECTOR;
        mobjinfo[MT_SpawnShot].flags = MF_MISSILE | MF_NOGRAVITY | MF_NOBLOCKMAP | MF_NOCLIP;
        mobjinfo[MT_SpawnShot].speed = 10 * U;
    }
    // A dead boss of `type` with the boss flags given.
    mobj_t *DeadBoss(uint32_t flags2, int type = MT_BaronOfHell)
    {
        // The boss is made dead by hand and no death states are run, so the only boss death call
        // is the one the test makes itself.
        mobj_t *boss = harness_->Spawn(200, 200, type);
        boss->flags2 = flags2;
        boss->health = 0;
        return boss;
    }

    // SetUp fills this by position, so the order of the fields here must match the order of the
    // values there.
    struct Saved
    {
        int override_value, version;
        gamemode_t mode;
        int episode, map;
        mapinfo_t *mapinfo;
        int ingame;
        player_t player;
        int kills, slow;
        gameaction_t action;
        int secret;
        void (*sound)(void *, int, int, int);
        void (*mover_sound)(void *, int, int);
    } saved_;
    int saved_comp_[COMP_TOTAL];
    int (*saved_use_)(mobj_t *, line_t *, int, bool);
    void (*saved_cross_)(line_t *, int, mobj_t *, bool);
    std::unique_ptr<kvtest::TicHarness> harness_;
};

// The arch-vile at x 100 faces east with speed 15, so it looks for corpses around x 115. The
// corpse at 140 is 25 units from that spot, close enough to be touched. The rows differ only in
// the corpse's tics, which must therefore decide the outcome.
TEST_F(MonsterBoss, CorpseRaisedOnlyOnceItLiesStill)
{
    struct Row
    {
        const char *label;
        int corpse_tics;
        bool raised;
    };
    const Row rows[] = {
        {"a corpse lying still is raised", -1, true},
        {"a corpse still falling is left alone", 5, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        Load();
        players[0].killcount = 1;
        players[0].maxkilldiscount = 0;
        heard.clear();
        // A type without a raise state cannot be raised. State 50 is simply one the test can
        // recognise afterwards.
        mobjinfo[MT_Demon].raisestate = 50;
        mobj_t *vile = harness_->Spawn(100, 256, MT_Archvile);
        vile->movedir = DIR_EAST;
        mobj_t *corpse = harness_->Spawn(140, 256, MT_Demon);
        corpse->flags = MF_CORPSE | MF_DROPOFF;
        // A tic count of -1 means the state lasts forever, so the body has come to rest; 5 means
        // its fall is still playing.
        corpse->tics = row.corpse_tics;
        corpse->health = 0;
        corpse->flags_extra = MFX_COLOREDBLOOD | MFX_MIRROREDCORPSE;
        corpse->bloodcolor = 3;
        const int saved_override = rng_override;
        rng_override = 1;   // the presentation draw says: lose the blood colour

        A_VileChase(vile);
        // Put back at once, because Load does not reset the override and the next row should spawn
        // its things with the usual draw of 0.
        rng_override = saved_override;

        if (row.raised)
        {
            EXPECT_EQ(corpse->health, mobjinfo[MT_Demon].health);
            EXPECT_EQ(corpse->state, &states[50]);
            EXPECT_EQ(corpse->flags, mobjinfo[MT_Demon].flags);
            EXPECT_EQ(vile->state, &states[266]);
            EXPECT_EQ(heard, std::vector<int>{sfx_slop});
            EXPECT_EQ(players[0].maxkilldiscount, 1) << "the raised monster does not spoil the kill count";
            EXPECT_EQ(corpse->flags_extra, MFX_MIRROREDCORPSE) << "the coloured blood goes, the mirroring stays";
            EXPECT_EQ(corpse->bloodcolor, 0);
        }
        else
        {
            EXPECT_EQ(corpse->health, 0);
            EXPECT_TRUE(corpse->flags & MF_CORPSE);
            EXPECT_NE(vile->state, &states[266]);
            EXPECT_EQ(players[0].maxkilldiscount, 0);
        }
    }
}

TEST_F(MonsterBoss, SpawnCubeFliesToItsTargetAndSpawns)
{
    mobj_t *brain_thing = harness_->Spawn(256, 100, MT_BossBrain);
    mobj_t *spot = harness_->Spawn(256, 420, MT_BossTarget);
    // The list is built from the things already in the level, so this must come after the spot is
    // spawned.
    P_SpawnBrainTargets();
    ASSERT_EQ(numbraintargets, 1);
    max_kill_requirement = 10;
    // Counted before the spit. The expected 0 makes sure that the first imp the flight loop finds
    // is the one the cube became.
    const int imps_before = [] {
        int n = 0;
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
            n += th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == MT_VarkImp;
        return n;
    }();

    A_BrainSpit(brain_thing);
    mobj_t *cube = nullptr;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == MT_SpawnShot)
        {
            cube = reinterpret_cast<mobj_t *>(th);
        }
    }
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->target, spot);
    // The flight time is the distance divided by the speed, cut to a whole number. At exactly 10 a
    // tic, 320 units take 32 tics; a speed slightly above 10 from rounding gives 31, hence the two
    // allowed values.
    const int flight = cube->reactiontime;
    EXPECT_GE(flight, 31);
    EXPECT_LE(flight, 32); // 320 units at (about) 10 a tic, one-tic states

    mobj_t *imp = nullptr;
    fixed_t cube_y = 0;
    int calls = 0;
    // Each turn moves the cube one tic and then runs its action, as its one-tic state would. The
    // limit of 100 ends the loop if no imp ever appears; a normal flight needs at most 32.
    while (!imp && calls < 100)
    {
        harness_->Step(cube, 1);
        // Read before A_SpawnFly, because the cube may be removed in the call that spawns the
        // monster.
        cube_y = cube->y;
        A_SpawnFly(cube);
        ++calls;
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            mobj_t *mo = reinterpret_cast<mobj_t *>(th);
            if (th->function == P_MobjThinker && mo->type == MT_VarkImp)
            {
                imp = mo;
            }
        }
    }
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(calls, flight);
    // The cube stops after a whole number of steps of about 10 units, so it can end about one step
    // off the spot; 12 allows for that. The imp itself must stand exactly on the spot.
    EXPECT_NEAR(cube_y / double(U), 420.0, 12.0) << "the cube lands where its target stands";
    EXPECT_EQ(imp->x, spot->x);
    EXPECT_EQ(imp->y, spot->y);
    EXPECT_TRUE(imp->intflags & 0x20);
    EXPECT_EQ(max_kill_requirement, 10) << "brain-spawned monsters are not asked for";
    EXPECT_EQ(imps_before, 0);
}

TEST_F(MonsterBoss, BrainCyclesTargetsAndSlowBrainSkips)
{
    mobj_t *brain_thing = harness_->Spawn(256, 100, MT_BossBrain);
    mobj_t *spots[3] = {harness_->Spawn(100, 400, MT_BossTarget), harness_->Spawn(256, 400, MT_BossTarget),
                        harness_->Spawn(400, 400, MT_BossTarget)};
    P_SpawnBrainTargets();
    ASSERT_EQ(numbraintargets, 3);
    auto spit = [&] {
        heard.clear();
        return Spit(brain_thing);
    };
    // Four spits over three targets give 0, 1, 2 and then 0 again, which shows the wrap. Each cube
    // is unlinked and removed so the next search cannot pick it up.
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        mobj_t *cube = spit();
        ASSERT_NE(cube, nullptr);
        EXPECT_EQ(cube->target, spots[i % 3]);
        P_SetCountedRef(&cube->target, nullptr);
        P_RemoveMobj(cube);
    }
    slowbrain = 1;
    // Building the list again also starts the brain's cycle afresh, so the first spit under
    // slowbrain fires and the second is the one skipped.
    P_SpawnBrainTargets();
    mobj_t *first = spit();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(heard, std::vector<int>{sfx_bospit});
    // The first cube was left alive on purpose: getting it back means no newer one exists, and the
    // empty sound list confirms that the brain did nothing.
    EXPECT_EQ(spit(), first) << "every second spit is skipped";
    EXPECT_TRUE(heard.empty());
}

// A target that leaves the level (a patched one that removes itself) is
// dropped from the list, so no cube flies to the record its block holds
// next; the cycle goes on with the target that was next.
TEST_F(MonsterBoss, BrainForgetsATargetThatLeavesTheLevel)
{
    mobj_t *brain_thing = harness_->Spawn(256, 100, MT_BossBrain);
    mobj_t *spots[3] = {harness_->Spawn(100, 400, MT_BossTarget), harness_->Spawn(256, 400, MT_BossTarget),
                        harness_->Spawn(400, 400, MT_BossTarget)};
    P_SpawnBrainTargets();
    const auto spit = [&] {
        mobj_t *last = Spit(brain_thing);
        // The target is read before the cube lets go of it and is removed. The cube then holds no
        // reference to a spot that the test is about to remove.
        mobj_t *target = last ? last->target : nullptr;
        if (last)
        {
            P_SetCountedRef(&last->target, nullptr);
            P_RemoveMobj(last);
        }
        return target;
    };
    EXPECT_EQ(spit(), spots[0]);
    // One target before the current place in the cycle and one after it are removed. The next in
    // turn, spots[1], moves from index 1 to index 0, and the cycle must follow it there; with one
    // target left, it repeats.
    P_RemoveMobj(spots[0]);
    P_RemoveMobj(spots[2]);
    ASSERT_EQ(numbraintargets, 1);
    EXPECT_EQ(spit(), spots[1]);
    EXPECT_EQ(spit(), spots[1]);
    P_RemoveMobj(spots[1]);
    EXPECT_EQ(numbraintargets, 0);
    EXPECT_EQ(spit(), nullptr) << "no target left: no cube";
}

TEST_F(MonsterBoss, BossDeathLowersTaggedFloor)
{
    struct Row
    {
        const char *label;
        gamemode_t mode;
        int episode, map;
        uint32_t flags2;
        bool another_alive;
        bool cleared; // the map information clears the boss actions
        bool lowered;
    };
    const Row rows[] = {
        {"episode 1 map 8 boss", GAMEMODE_RETAIL, 1, 8, BOSS_E1M8, false, false, true},
        {"episode 1 map 8 thing without the flag", GAMEMODE_RETAIL, 1, 8, 0, false, false, false},
        {"episode 1 map 7", GAMEMODE_RETAIL, 1, 7, BOSS_E1M8, false, false, false},
        {"another of the type still lives", GAMEMODE_RETAIL, 1, 8, BOSS_E1M8, true, false, false},
        {"commercial map 7 first boss", GAMEMODE_COMMERCIAL, 1, 7, BOSS_MAP07_1, false, false, true},
        {"map information clears boss actions", GAMEMODE_RETAIL, 1, 8, BOSS_E1M8, false, true, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        Load();
        gamemode = row.mode;
        gameepisode = row.episode;
        gamemap = row.map;
        mapinfo_t mi{};
        mi.flags = row.cleared ? MI_BOSSACTION_CLEAR : 0;
        // mi lives only for this row, so gamemapinfo is set back to null before the row ends and
        // leaves no dangling pointer.
        gamemapinfo = &mi;
        mobj_t *boss = DeadBoss(row.flags2);
        if (row.another_alive)
        {
            // The same type as the dead boss but with health left, so the boss is not the last of
            // its kind and the floor must stay.
            harness_->Spawn(300, 300, MT_BaronOfHell);
        }
        A_BossDeath(boss);
        // The floor has 64 units to fall at one unit a tic, so 100 tics are enough for it to
        // arrive. Rows that expect no change wait just as long, so a floor wrongly set moving
        // would show.
        harness_->RunTics(100);
        EXPECT_EQ(sectors[1].floorheight, row.lowered ? 0 : 64 * U);
        gamemapinfo = nullptr;
    }
}

// Whether another boss lives is found by a walk of every thinker, which
// draws each thinker it passes from the play tic's budget; its answer
// decides the boss death, so the walk is never cut, even past the budget.
TEST_F(MonsterBoss, BossDeathWalkDrawsEachThingAndIsNeverCut)
{
    constexpr int kCrowd = 40;
    struct Row
    {
        const char *label;
        bool another_alive, budget_spent;
        bool lowered;
    };
    const Row rows[] = {
        {"another boss past the crowd, in a tic whose budget is spent", true, true, false},
        {"no other boss", false, false, true},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        Load();
        gamemode = GAMEMODE_RETAIL;
        gameepisode = 1;
        gamemap = 8;
        mobj_t *boss = DeadBoss(BOSS_E1M8);
        for (int i = 0; i < kCrowd; ++i)
        {
            harness_->Spawn(100 + 8 * i, 300, MT_VarkImp);
        }
        if (row.another_alive)
        {
            // Spawned last, this boss stands at the end of the thinker list. A walk cut short in
            // the crowd would miss it and lower the floor.
            harness_->Spawn(400, 400, MT_BaronOfHell);
        }
        P_BeginTicBudget();
        if (row.budget_spent)
        {
            // Uses up the whole budget beforehand, so a walk that stopped when the budget ran out
            // would stop here at once.
            P_TicCost(P_TIC_BUDGET);
        }
        // Taken after the deliberate spending, so only the cost of the walk is measured: at least
        // the 40 imps and the dead boss, 41 thinkers.
        const int64_t before = P_TicBudgetSpent();
        A_BossDeath(boss);
        EXPECT_GE(P_TicBudgetSpent() - before, (kCrowd + 1) * P_COST_THINKER);
        P_EndTicBudget();
        harness_->RunTics(100);
        EXPECT_EQ(sectors[1].floorheight, row.lowered ? 0 : 64 * U);
    }
}

TEST_F(MonsterBoss, MapInformationBossActionFires)
{
    struct Call
    {
        char how; // 'u' used, 'c' crossed
        int special, tag;
        bool bossaction;
        bool operator==(const Call &) const = default;
    };
    // Static, so that the lambdas below can use them without a capture; only a lambda without
    // captures converts to the plain function pointer the hooks need.
    static std::vector<Call> calls;
    static int use_result;
    p_bossaction_use = [](mobj_t *, line_t *line, int, bool boss) {
        calls.push_back({'u', line->special, line->tag, boss});
        return use_result;
    };
    p_bossaction_cross = [](line_t *line, int, mobj_t *, bool boss) {
        calls.push_back({'c', line->special, line->tag, boss});
    };
    struct Row
    {
        const char *label;
        int listed_type;
        int use_result;
        std::vector<Call> expected;
    };
    const Row rows[] = {
        {"a use special fires once", MT_BaronOfHell, 1, {{'u', 23, 666, true}, {'u', 11, 0, true}}},
        {"a crossing special is crossed when the use did nothing", MT_BaronOfHell, 0,
         {{'u', 23, 666, true}, {'c', 23, 666, true}, {'u', 11, 0, true}, {'c', 11, 0, true}}},
        {"another type is listed", MT_Cacodemon, 1, {}},
    };
    // The hooks only record their calls, so no line special runs. With a use result of 1 the entry
    // is done; with 0 the same special and tag are then tried as a crossing.
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        Load();
        // No classic rule applies here: only the map information can act.
        gameepisode = 2;
        gamemap = 1;
        calls.clear();
        use_result = row.use_result;
        mapinfo_t mi{};
        bossaction_t *list = nullptr;
        array_push(list, bossaction_t{row.listed_type, 23, 666});
        // An entry for a different type sits between the two others. It appears in no expected
        // list, which shows that it is passed over without ending the search.
        array_push(list, bossaction_t{MT_Demon, 70, 5});
        array_push(list, bossaction_t{row.listed_type, 11, 0});
        mi.bossactions = list;
        gamemapinfo = &mi;
        A_BossDeath(DeadBoss(0));
        EXPECT_EQ(calls, row.expected);
        EXPECT_NE(gameaction, GAMEACTION_COMPLETED);
        gamemapinfo = nullptr;
        // The list grew on the heap through array_push and is freed only after gamemapinfo has
        // stopped pointing to the record that holds it.
        array_free(list);
    }
}

} // namespace

} // namespace test_monster_boss
