// Per-tic sector environment: the light thinkers tic by tic with the random
// draws they take, their level-start creation, the light line actions, and
// the ambient sound emitters starting and resuming their sounds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "actors/p_ticcost.h"
#include "audio/s_sound.h"
#include "core/m_random.h"
#include "frame/d_loop.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "world/p_ambient.h"
#include "world/p_lights.h"
#include "world/p_spec.h"
#include "core/m_arena.h"
#include "support/tic_harness.h"

namespace
{

// Sector 0 is lit by the effects; sectors 1 and 2 are its neighbours.
// Sectors 3..5 carry tag 7 for the line actions, each with its own
// neighbour (6, 7, 8); sector 9 carries tag 7 and has no lines.
struct LightsLevel : ::testing::Test
{
    // The global `sectors` points into this vector during a test and the lines point to its
    // elements, so it must not be resized after SetUp.
    std::vector<sector_t> secs;
    std::vector<line_t> lns;
    // One pointer list per sector, which that sector's `lines` field points into. It must live as
    // long as the sectors do.
    std::vector<std::vector<line_t *>> lists;
    // Stands for the triggering line in the light actions. Its tag is the only field set.
    line_t tag7{};

    void SetUp() override
    {
        // The arena is created once and then shared by the tests, each of which starts by clearing
        // it. The thinker list is reset straight after the clear, so that it holds no links to
        // thinkers allocated earlier.
        if (!thinkers_arena)
        {
            thinkers_arena = M_ArenaInit(16 << 20, 1 << 16);
        }
        M_ArenaClear(thinkers_arena);
        P_InitThinkers();
        demo_version = 221;
        comp[comp_model] = 0;
        // With -1 the generator makes its own draws, and a value from 0 up is returned in place of
        // a draw. The tests that expect no draw need the -1, because they look for a change in the
        // generator's state.
        rng_override = -1;
        P_SeedRandom(1234);

        // Sector 0 (200) has the darker neighbours 120 and 180. Sectors 3, 4 and 5 (100 each) face
        // 160, 200 and 96, that is two brighter neighbours and a darker one. Many of the expected
        // levels below follow from these numbers.
        const int light[10] = {200, 120, 180, 100, 100, 100, 160, 200, 96, 150};
        secs.assign(10, sector_t{});
        for (int i = 0; i < 10; ++i)
        {
            secs[i].lightlevel = static_cast<int16_t>(light[i]);
        }
        for (int i = 3; i <= 5; ++i)
        {
            secs[i].tag = 7;
        }
        secs[9].tag = 7;
        const std::pair<int, int> joins[] = {{0, 1}, {0, 2}, {3, 6}, {4, 7}, {5, 8}};
        // Sized in full before the loop, because the loop stores addresses of the elements and
        // later growth could move them.
        lns.assign(std::size(joins), line_t{});
        lists.assign(10, {});
        for (size_t i = 0; i < std::size(joins); ++i)
        {
            auto [a, b] = joins[i];
            lns[i].flags = ML_TWOSIDED;
            lns[i].frontsector = &secs[a];
            lns[i].backsector = &secs[b];
            lns[i].sidenum[0] = 0;
            lns[i].sidenum[1] = 1;
            // The line goes into the lists of both its sectors, so a neighbour search works from
            // either side.
            lists[a].push_back(&lns[i]);
            lists[b].push_back(&lns[i]);
        }
        for (int i = 0; i < 10; ++i)
        {
            // The addresses are taken only now that the lists are complete, since a later
            // push_back could reallocate them.
            secs[i].lines = lists[i].empty() ? nullptr : lists[i].data();
            secs[i].linecount = static_cast<int32_t>(lists[i].size());
            secs[i].tag_chain_head = secs[i].tag_chain_next = -1;
        }
        // Builds the tag hash: the sector at index tag % 10 holds the head of the chain for that
        // bucket, and -1 ends a chain. Going down from 9 and inserting at the head leaves each
        // chain in ascending order, so tag 7 gives 3, 4, 5, 9. The heads must all have been
        // cleared beforehand, hence the separate loop.
        for (int i = 9; i >= 0; --i)
        {
            const uint32_t bucket = static_cast<uint32_t>(secs[i].tag) % 10u;
            secs[i].tag_chain_next = secs[bucket].tag_chain_head;
            secs[bucket].tag_chain_head = i;
        }
        sectors = secs.data();
        numsectors = 10;
        tag7.tag = 7;
    }

    void TearDown() override
    {
        // The sectors are destroyed with the fixture, so neither the global pointer nor the
        // thinker list may keep hold of them.
        sectors = nullptr;
        numsectors = 0;
        demo_version = 0;
        comp[comp_model] = 0;
        rng_override = -1;
        P_InitThinkers();
    }

    // One tic of a light: a draw of -1 means the tic must take no random
    // number; otherwise the generator yields that value.
    struct Tic
    {
        int draw;
        int level;
    };

    // Calls the thinker's function directly, once per row, and compares the level of sector 0
    // afterwards. It therefore suits only lights spawned on sector 0, and other thinkers in the
    // list do not run.
    void RunTable(thinker_t *th, const std::vector<Tic> &tics)
    {
        for (size_t t = 0; t < tics.size(); ++t)
        {
            SCOPED_TRACE(testing::Message() << "tic " << t + 1);
            rng_override = tics[t].draw;
            // The override is off in a row with draw -1, so a real draw would change this state
            // and show up in the comparison below.
            const rng_t before = rng;
            th->function(th);
            if (tics[t].draw < 0)
            {
                EXPECT_EQ(std::memcmp(&before, &rng, sizeof rng), 0) << "unexpected random draw";
            }
            EXPECT_EQ(secs[0].lightlevel, tics[t].level);
        }
        rng_override = -1;
    }

    // The light thinkers now in the thinker list, by function.
    int CountThinkers(void (*function)(thinker_t *))
    {
        int n = 0;
        for (thinker_t *th = thinkercap.next; th && th != &thinkercap; th = th->next)
        {
            n += th->function == function;
        }
        return n;
    }
};

// Rows for the tics in which a light just waits: no draw, and the level stays.
std::vector<LightsLevel::Tic> Repeat(int n, int level)
{
    return std::vector<LightsLevel::Tic>(static_cast<size_t>(n), {-1, level});
}

std::vector<LightsLevel::Tic> Join(std::initializer_list<std::vector<LightsLevel::Tic>> parts)
{
    std::vector<LightsLevel::Tic> all;
    for (const auto &p : parts)
    {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// The rows traced: draw 1 gives 200 - 16 = 184 and draw 3 gives 200 - 48 = 152. Draw 2 is an
// amount of 32, and 152 - 32 = 120 lies below 136, so the level becomes 136 and not 168. Draw 0
// returns to 200, and draw 7 counts as 3 because of the mask.
TEST_F(LightsLevel, FireFlickerTicByTic)
{
    // The spawner must clear the light type in the low bits and keep the higher bit 0x40.
    secs[0].special = 0x40 | 17;
    P_SpawnFireFlicker(&secs[0]);
    EXPECT_EQ(secs[0].special, 0x40);
    // The list was empty before the spawn, so its first entry is the new thinker.
    auto *flick = reinterpret_cast<fireflicker_t *>(thinkercap.next);
    ASSERT_EQ(flick->thinker.function, T_FireFlickerAdapter);
    EXPECT_EQ(flick->maxlight, 200);
    EXPECT_EQ(flick->minlight, 136);   // darkest neighbour 120 + 16
    // Every 4th tic: maxlight - (draw & 3) * 16, or minlight when the
    // current level minus that amount would fall below it.
    RunTable(&flick->thinker, Join({Repeat(3, 200), {{1, 184}}, Repeat(3, 184), {{3, 152}}, Repeat(3, 152),
                                    {{2, 136}}, Repeat(3, 136), {{0, 200}}, Repeat(3, 200), {{7, 152}}}));
}

// A draw is taken only when the light switches, and it sets the length of the new phase. Draw 2
// means 3 dark tics (one row plus two repeats), draw 12 is masked to 4 and means 5, and draw 64
// means 65 bright tics, where draw 1 means a single one.
TEST_F(LightsLevel, LightFlashTicByTic)
{
    secs[0].special = 1;
    rng_override = 0;   // first count (0 & 64) + 1
    P_SpawnLightFlash(&secs[0]);
    rng_override = -1;
    EXPECT_EQ(secs[0].special, 0);
    auto *flash = reinterpret_cast<lightflash_t *>(thinkercap.next);
    ASSERT_EQ(flash->thinker.function, T_LightFlashAdapter);
    EXPECT_EQ((std::vector<int>{flash->maxlight, flash->minlight, flash->maxtime, flash->mintime, flash->count}),
              (std::vector<int>{200, 120, 64, 7, 1}));
    // Dark for (draw & 7) + 1 tics, bright for (draw & 64) + 1 tics.
    RunTable(&flash->thinker, Join({{{2, 120}}, Repeat(2, 120), {{1, 200}}, {{12, 120}}, Repeat(4, 120),
                                    {{64, 200}}, Repeat(64, 200), {{7, 120}}}));
}

// The count starts at 1, so the very first tic switches to dark. From there 15 dark and 5 bright
// tics alternate without a random draw.
TEST_F(LightsLevel, StrobesTicByTic)
{
    P_SpawnStrobeFlash(&secs[0], FASTDARK, 1);
    auto *strobe = reinterpret_cast<strobe_t *>(thinkercap.next);
    ASSERT_EQ(strobe->thinker.function, T_StrobeFlashAdapter);
    EXPECT_EQ((std::vector<int>{strobe->maxlight, strobe->minlight, strobe->darktime, strobe->brighttime}),
              (std::vector<int>{200, 120, 15, 5}));
    RunTable(&strobe->thinker,
             Join({{{-1, 120}}, Repeat(14, 120), {{-1, 200}}, Repeat(4, 200), {{-1, 120}}, Repeat(14, 120)}));
}

TEST_F(LightsLevel, StrobeFirstCountsAndMinimum)
{
    const struct
    {
        const char *label;
        int own_light;
        // A draw of -1 demands that the spawn takes no random number. For the second row, 13 & 7
        // is 5, which makes a first count of 6.
        int darktime, firstcount, draw;
        int count, minlight;
    } rows[] = {
        {"synchronised: count 1, no draw", 200, SLOWDARK, 1, -1, 1, 120},
        {"random first count (draw & 7) + 1", 200, SLOWDARK, 0, 13, 6, 120},
        {"no darker neighbour: flashes to black", 100, FASTDARK, 1, -1, 1, 0},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.label);
        // Empties the list, so that its first entry below is the strobe of this row.
        P_InitThinkers();
        // At 100 the sector is darker than both neighbours (120 and 180). The minimum then equals
        // its own level, and the strobe uses 0 instead so that it still flashes.
        secs[0].lightlevel = static_cast<int16_t>(row.own_light);
        secs[0].special = 0x60 | 3;
        rng_override = row.draw;
        const rng_t before = rng;
        P_SpawnStrobeFlash(&secs[0], row.darktime, row.firstcount);
        if (row.draw < 0)
        {
            EXPECT_EQ(std::memcmp(&before, &rng, sizeof rng), 0);
        }
        auto *strobe = reinterpret_cast<strobe_t *>(thinkercap.next);
        EXPECT_EQ(strobe->count, row.count);
        EXPECT_EQ(strobe->minlight, row.minlight);
        EXPECT_EQ(strobe->darktime, row.darktime);
        EXPECT_EQ(secs[0].special, 0x60);
    }
}

TEST_F(LightsLevel, GlowTurnsOneStepBeforeItsBounds)
{
    secs[1].lightlevel = 100;
    P_SpawnGlowingLight(&secs[0]);
    auto *glow = reinterpret_cast<glow_t *>(thinkercap.next);
    ASSERT_EQ(glow->thinker.function, T_GlowAdapter);
    EXPECT_EQ((std::vector<int>{glow->minlight, glow->maxlight, glow->direction}), (std::vector<int>{100, 200, -1}));
    // The thinker goes on from the sector's current level, so starting at 160 shortens the way
    // down. The bounds 100 and 200 were taken at the spawn and do not change.
    secs[0].lightlevel = 160;
    std::vector<Tic> tics;
    for (int level = 152; level >= 104; level -= 8)
    {
        tics.push_back({-1, level});
    }
    // A turning tic changes only the direction and leaves the level alone, which is why 104
    // appears twice here and 192 twice below.
    tics.push_back({-1, 104});   // 96 would reach the minimum: turn
    for (int level = 112; level <= 192; level += 8)
    {
        tics.push_back({-1, level});
    }
    tics.push_back({-1, 192});   // 200 would reach the maximum: turn
    tics.push_back({-1, 184});
    RunTable(&glow->thinker, tics);
}

TEST_F(LightsLevel, LightTurnOnByModel)
{
    const struct
    {
        const char *label;
        int model;
        int bright;
        // A brightness of 0 asks for a search among the neighbours. The sector's own level does
        // not count in it: sector 5 drops from 100 to 96, and sector 9, without lines, goes to 0.
        // In the old model the 160 found for sector 3 is used for the rest, even where a neighbour
        // has 200.
        std::vector<int> levels;   // sectors 3, 4, 5 and 9 (no lines)
    } rows[] = {
        {"brightest neighbour of each sector", 0, 0, {160, 200, 96, 0}},
        {"old model: the first level found carries over", 1, 0, {160, 160, 160, 160}},
        {"given level", 0, 255, {255, 255, 255, 255}},
        {"given level, old model", 1, 35, {35, 35, 35, 35}},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.label);
        // Each action overwrites these levels, so they are set back before the next row.
        for (int i : {3, 4, 5, 9})
        {
            secs[i].lightlevel = 100;
        }
        comp[comp_model] = row.model;
        EXPECT_TRUE(EV_LightTurnOn(&tag7, row.bright));
        EXPECT_EQ((std::vector<int>{secs[3].lightlevel, secs[4].lightlevel, secs[5].lightlevel, secs[9].lightlevel}),
                  row.levels);
    }
}

TEST_F(LightsLevel, TurnTagLightsOffTakesTheDarkest)
{
    EXPECT_TRUE(EV_TurnTagLightsOff(&tag7));
    // Neighbours 160, 200, 96 against their own 100; no lines: own level.
    EXPECT_EQ((std::vector<int>{secs[3].lightlevel, secs[4].lightlevel, secs[5].lightlevel, secs[9].lightlevel}),
              (std::vector<int>{100, 100, 96, 150}));
}

TEST_F(LightsLevel, StartLightStrobingSkipsBusySectorsByLevel)
{
    // Never run. Its address only makes a sector's data slot non-null, which marks the sector as
    // busy.
    thinker_t mover{};
    const struct
    {
        int version;
        // At 202 only the lighting slot counts, so sector 4 is skipped and 3, 5 and 9 strobe. At
        // 109 the moving floor blocks sector 3 as well, which leaves 5 and 9.
        int strobes;   // of the four tagged sectors
    } rows[] = {{202, 3}, {109, 2}};
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.version);
        P_InitThinkers();
        demo_version = row.version;
        secs[3].floordata = &mover;     // a lowering floor
        secs[4].lightingdata = &mover;  // already a light: never
        EXPECT_TRUE(EV_StartLightStrobing(&tag7));
        EXPECT_EQ(CountThinkers(T_StrobeFlashAdapter), row.strobes);
        EXPECT_EQ(secs[5].lightingdata, nullptr);   // the strobe does not attach itself
        // New thinkers join at the end of the list, so this is the last strobe made.
        auto *strobe = reinterpret_cast<strobe_t *>(thinkercap.prev);
        EXPECT_EQ(strobe->darktime, SLOWDARK);
        EXPECT_EQ(strobe->brighttime, STROBEBRIGHT);
    }
}

// In a play tic the tag walk of a light action draws each sector it passes
// and each line it looks across.  A special once begun acts on every tagged
// sector, even past the budget's end in a runaway's run: a one-shot line
// half done would stay so.
TEST_F(LightsLevel, TagWalksDrawEachSectorAndLineAndFinishPastTheBudget)
{
    // Tag 7: sectors 3, 4 and 5 with a line each, 9 without.
    P_BeginTicBudget();
    EXPECT_TRUE(EV_TurnTagLightsOff(&tag7));
    // Exact, because the budget has just begun: four tagged sectors, and one line for each of 3, 4
    // and 5.
    EXPECT_EQ(P_TicBudgetSpent(), 4 * P_COST_SECTOR + 3 * P_COST_LINE);

    P_BeginTicBudget();
    // What is left is meant to run out within the tag walk, which needs four sectors' worth.
    kvtest::SpendTicOnARunaway(2 * P_COST_SECTOR);
    const int64_t spent = P_TicBudgetSpent();
    EXPECT_TRUE(EV_StartLightStrobing(&tag7));
    EXPECT_EQ(CountThinkers(T_StrobeFlashAdapter), 4) << "sectors 3, 4, 5 and 9";
    // A lower bound only, as the lines looked across are drawn on top.
    EXPECT_GE(P_TicBudgetSpent(), spent + 4 * P_COST_SECTOR);
    EXPECT_FALSE(P_TicBudgetLeft()) << "the steps after the special are cut";

    std::vector<int> found;
    // The search starts after -1 and goes on from the last sector found until it returns a
    // negative number. It must still find all four with the budget used up.
    for (int s = P_FindSectorFromLineTag(&tag7, -1); s >= 0; s = P_FindSectorFromLineTag(&tag7, s))
    {
        found.push_back(s);
    }
    EXPECT_EQ(found, (std::vector<int>{3, 4, 5, 9}));
    P_EndTicBudget();
}

// --- Ambient sound emitters ---

struct AmbientStart
{
    // The value of `leveltime` when the sound was started.
    int tic;
    int sound;
    int pitch;
    // Where in the sound playback begins, in seconds.
    float offset;
};
std::vector<AmbientStart> started;
int start_result = 1;

// Stands in for the sound start. The offset is copied at the call, because the emitter may change
// it on later tics.
int RecordAmbient(void *, int sound, int pitch, int, void *ambient)
{
    started.push_back({leveltime, sound, pitch, static_cast<ambient_t *>(ambient)->offset});
    return start_result;
}

// A sound of the given length in seconds whose lump is not looked up yet.
sfxinfo_t AmbientSound(const char *name, float length)
{
    sfxinfo_t sound{};
    sound.name = name;
    sound.lumpnum = -1;
    sound.length = length;
    return sound;
}

// Runs a single emitter by calling its thinker function directly, with a small sound table and a
// recording hook in place of the real ones. The emitter is a member and never enters the thinker
// list.
struct AmbientEmitter : ::testing::Test
{
    ambient_t amb{};
    // The index is the sound id. SetUp gives the emitter id 1, the sound of 3 seconds.
    sfxinfo_t table[3] = {AmbientSound("none", 0.0f), AmbientSound("wind", 3.0f), AmbientSound("drip", 1.0f)};
    sfxinfo_t *saved_sfx = nullptr;
    int saved_num = 0;

    void SetUp() override
    {
        saved_sfx = S_sfx;
        saved_num = num_sfx;
        S_sfx = table;
        num_sfx = 3;
        ambient_start_sound = RecordAmbient;
        started.clear();
        start_result = 1;
        snd_ambient = 1;
        nosfxparm = 0;
        // A percentage: 100 is normal speed, and 200 runs the tics twice as fast.
        realtic_clock_rate = 100;
        leveltime = 0;
        rng_override = -1;
        amb.thinker.function = T_AmbientSoundAdapter;
        amb.ambient_data.sfx_id = 1;
    }

    void TearDown() override
    {
        // The table dies with the fixture, so the global must stop pointing to it.
        S_sfx = saved_sfx;
        num_sfx = saved_num;
        ambient_start_sound = StartSoundEx;
        snd_ambient = 0;
        realtic_clock_rate = 100;
        rng_override = -1;
        leveltime = 0;
    }

    // As the thing spawner sets up an emitter.
    void Place(int mode, int min_tics, int max_tics)
    {
        amb.ambient_data.mode = mode;
        amb.ambient_data.min_tics = min_tics;
        amb.ambient_data.max_tics = max_tics;
        // Mode 0 is continuous, 1 random and 2 periodic. A continuous emitter has both counters at
        // -1 and starts on its first tic, while the others first wait `min_tics`.
        amb.recheck_tics = mode == 0 ? -1 : 7;
        amb.wait_tics = mode == 0 ? -1 : min_tics;
    }

    void Run(int tics)
    {
        for (int t = 0; t < tics; ++t)
        {
            // Advanced before the call, so the first tic after a reset is recorded as 1.
            ++leveltime;
            T_AmbientSoundAdapter(&amb.thinker);
        }
    }

    std::vector<int> StartTics() const
    {
        std::vector<int> tics;
        for (const AmbientStart &s : started)
        {
            tics.push_back(s.tic);
        }
        return tics;
    }
};

// At 35 tics a second the sound of 3 seconds lasts 105 tics, so the start at 140 comes while the
// one from 70 would still be playing.
TEST_F(AmbientEmitter, PeriodicPlaysEveryMinTicsRegardless)
{
    Place(2, 70, 0);
    Run(215);
    EXPECT_EQ(StartTics(), (std::vector<int>{70, 140, 210}));
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started[0].sound, 1);
    EXPECT_EQ(started[0].pitch, 2);
    EXPECT_EQ(started[0].offset, 0.0f);
    EXPECT_EQ(amb.active, 1);
    EXPECT_EQ(amb.playing, 1);
    // The tic of the last start, not the current tic 215.
    EXPECT_EQ(amb.last_leveltime, 210);
}

// The draw 0..255 is scaled onto the range: 35 + 70 * 128 / 255 gives 70, and 255 reaches the
// maximum of 105 exactly.
TEST_F(AmbientEmitter, RandomWaitsSpanMinToMax)
{
    const std::pair<int, int> rows[] = {{0, 35}, {255, 105}, {128, 70}};
    for (auto [draw, wait] : rows)
    {
        SCOPED_TRACE(draw);
        started.clear();
        leveltime = 0;
        Place(1, 35, 105);
        // Makes the sound start on the next tic, where the following wait is drawn too.
        amb.wait_tics = 1;
        rng_override = draw;
        Run(1);
        EXPECT_EQ(StartTics(), std::vector<int>{1});
        EXPECT_EQ(amb.wait_tics, wait);
    }
}

TEST_F(AmbientEmitter, ContinuousRestartsADroppedSoundWithinSevenTics)
{
    Place(0, 0, 0);
    Run(1);
    EXPECT_EQ(StartTics(), std::vector<int>{1});
    EXPECT_EQ(amb.active, 1);
    Run(20);
    EXPECT_EQ(started.size(), 1u);   // still playing: left alone
    amb.playing = 0;                 // the sound code dropped it
    // Seven tics cover a full recheck interval, so one check must fall within them. The resume at
    // 22 is 21 tics, three intervals, after the start at 1.
    Run(7);
    EXPECT_EQ(StartTics(), (std::vector<int>{1, 22}));
    EXPECT_EQ(amb.last_leveltime, 1);   // resumed, not started afresh
}

// The new offset is the old one plus the real time passed: tics / 35 seconds at normal speed, half
// of that at rate 200. So 35 tics give 1 + 1 = 2 s, as do 70 tics at double speed, while 70 tics
// at normal speed reach 3 s, the sound's end, and the emitter goes inactive.
TEST_F(AmbientEmitter, DroppedRandomSoundResumesWhereItWouldBe)
{
    const struct
    {
        const char *label;
        int later;
        int rate;
        bool resumed;
        float offset;
    } rows[] = {
        {"70 tics after a drop 1 s into a 3 s sound: over", 70, 100, false, 3.0f},
        {"35 tics later: resumes at 2 s", 35, 100, true, 2.0f},
        {"70 tics at double speed: resumes at 2 s", 70, 200, true, 2.0f},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.label);
        started.clear();
        // The long wait keeps a regular random start from mixing with the resume.
        Place(1, 1000, 1000);
        // Active but not playing is the state of an emitter whose sound was dropped.
        amb.active = 1;
        amb.playing = 0;
        amb.last_offset = 1.0f;
        amb.last_leveltime = 100;
        // One less than wanted, because Run advances the clock before it calls the emitter.
        leveltime = 100 + row.later - 1;
        amb.recheck_tics = 1;   // checks on the next tic
        realtic_clock_rate = row.rate;
        Run(1);
        EXPECT_EQ(amb.offset, row.offset);
        EXPECT_EQ(amb.active, row.resumed ? 1 : 0);
        EXPECT_EQ(started.size(), row.resumed ? 1u : 0u);
        if (row.resumed && !started.empty())
        {
            EXPECT_EQ(started[0].offset, row.offset);
        }
    }
}

TEST_F(AmbientEmitter, SilentWithoutSoundEffectsOrAmbientDefinitions)
{
    // With a period of one tic the emitter would start a sound on each tic if it were not
    // silenced.
    Place(2, 1, 0);
    nosfxparm = 1;
    Run(10);
    // The switches are swapped, so that each is shown to silence the emitter alone.
    snd_ambient = 0;
    nosfxparm = 0;
    Run(10);
    EXPECT_TRUE(started.empty());
    // The wait counter has not moved, so a silenced emitter stands still and does not count down
    // unheard.
    EXPECT_EQ(amb.wait_tics, 1);
}

} // namespace
