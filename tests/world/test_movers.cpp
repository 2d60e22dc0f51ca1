// Sector movers run tic by tic on levels loaded from the map builder, with
// the collision code's real re-fit of the things in the way: ceilings and
// crushers, doors, floors, stairs, donuts, elevators and platforms, the
// plane mover's compatibility rules and the neighbour searches.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "state/info_sounds.h"
#include "state/p_info.h"
#include "core/i_system.h"
#include "core/m_misc.h"
#include "core/m_random.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "frame/g_level.h"
#include "state/g_optbind.h"
#include "render/r_data.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "support/kept_value.h"
#include "saves/g_demo.h"
#include "world/p_setup.h"
#include "world/p_spec.h"

// Builds small levels out of plain numbers, starts a mover through its EV_ function, steps the
// thinker list by hand and compares plane heights, sounds and mover state with values worked out
// beforehand. The Movers fixture saves the globals the mover code reads, puts in a sound hook that
// fills heard, and offers Load, Trigger and Run, which are used in that order. Settings such as
// demo_version and comp are changed after Load and before the mover starts, and TearDown puts them
// back. MoverSecrets is a second fixture that needs no level: it drives the secret announcements
// from player counts and display settings.
extern int hud_secret_message;
extern int announce_milestones;
extern int announce_milestone_secrets;

namespace test_movers
{

namespace
{

// One unit in fixed point. Tests write heights in whole units and multiply by U where they meet a
// fixed_t, so 57 * U is a plane 57 units up; U / 8 is an eighth of a unit.
constexpr fixed_t U = FRACUNIT;
constexpr int kThing = 1;   // solid, shootable, 56 units tall

// The defaulted comparison lets one EXPECT_EQ check a whole log, so time, kind and order must
// match and an extra sound fails a test just like a missing one.
struct SoundEvent
{
    int tic;
    int sound;
    bool operator==(const SoundEvent &) const = default;
};

// Log shared by the hook and the tests. Load empties it, and tests that force a mover into some
// state empty it once more so that the starting sound does not count.
std::vector<SoundEvent> heard;

// Stamps the sound with leveltime, which Run raises only after the thinkers have run. A sound from
// the EV_ call right after Load and one from the first tic are both logged at 0, and one from the
// third tic at 2.
void RecordSound(void *, int sound, int)
{
    heard.push_back({leveltime, sound});
}

// Filled by position, so the member order matters: {0, 58, 1} is floor 0, ceiling 58, tag 1, while
// {4} sets just the floor and leaves ceiling 128, tag 0 and light 160. Values are whole units.
struct Sec
{
    int floor = 0, ceiling = 128;
    int tag = 0;
    int light = 160;
};

// Sectors side by side, sector i from x = 64 i to 64 (i + 1) and 128 deep.
// Sector i's lines in order: (sector 0 only: its west wall), its north and
// south walls, then the two-sided line to sector i + 1 (front i, back
// i + 1).  With `lonely`, one more sector without any line.
kvtest::MapData RowMap(const std::vector<Sec> &row, bool lonely = false)
{
    kvtest::MapData map;
    for (const Sec &s : row)
    {
        kvtest::MapSector sector;
        sector.floor = static_cast<int16_t>(s.floor);
        sector.ceiling = static_cast<int16_t>(s.ceiling);
        sector.tag = static_cast<int16_t>(s.tag);
        sector.light = static_cast<int16_t>(s.light);
        map.AddSector(sector);
    }
    const int n = static_cast<int>(row.size());
    // Walls run so that their front sector lies to the right of their direction. This one goes
    // north along x = 0 with sector 0 to its east.
    map.AddWall(0, 0, 0, 128, 0);
    for (int i = 0; i < n; ++i)
    {
        const int x0 = 64 * i, x1 = 64 * (i + 1);
        map.AddWall(x0, 128, x1, 128, i);
        map.AddWall(x1, 0, x0, 0, i);
        if (i + 1 < n)
        {
            // Runs south, which puts sector i, to the west, in front. With three sectors the lines
            // are numbered 0 for the west wall, 1 and 2 for sector 0's walls, 3 for the line
            // between 0 and 1, 4 and 5 for sector 1's walls and 6 for the line between 1 and 2.
            // Tests rely on this: entries 0 and 3 of sector 1's line list lead to its two
            // neighbours.
            map.AddWall(x1, 128, x1, 0, i, i + 1);
        }
    }
    map.AddWall(64 * n, 128, 64 * n, 0, n - 1);
    if (lonely)
    {
        // Comes last, so its index is row.size(): 2 in a row of two.
        map.AddSector({});
    }
    map.AddThing(32, 64, 1);
    return map;
}

// The tag chains the level-start specials build: sector lists by tag
// modulo the sector count, in increasing index order.
void BuildTagChains()
{
    // The heads and links must be reset in a pass of their own. The second loop stores into the
    // head of some other sector, which a combined loop could wipe when it got there later.
    for (int i = 0; i < numsectors; ++i)
    {
        sectors[i].tag_chain_head = -1;
        sectors[i].tag_chain_next = -1;
    }
    for (int i = 0; i < numsectors; ++i)
    {
        // The widening and the unsigned cast keep the bucket in range for a negative tag too.
        // Sectors with different tags can share a bucket: with three sectors, tags 0 and 9 both
        // land in bucket 0, so a reader of the chain still has to compare the tag itself.
        const uint32_t bucket = static_cast<uint32_t>(static_cast<int32_t>(sectors[i].tag)) % uint32_t(numsectors);
        int32_t *link = &sectors[bucket].tag_chain_head;
        // Walks to the end of the chain and appends there, which gives the increasing order. For
        // tags 1, 0, 0, 1, 0 the chain of bucket 1 is sector 0, then 3, and that of bucket 0 is 1,
        // 2, 4.
        while (*link >= 0)
        {
            link = &sectors[*link].tag_chain_next;
        }
        *link = i;
    }
}

// Keeps the globals that steer the movers for the length of one test. A test that changes a global
// not saved here, such as numflats or musinfo, has to restore it itself.
class Movers : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_version_ = demo_version;
        memcpy(saved_comp_, comp, sizeof(comp));
        memcpy(saved_default_comp_, default_comp, sizeof(default_comp));
        memcpy(saved_overflow_, overflow, sizeof(overflow));
        saved_hook_ = P_MoverSoundHook;
        saved_beta_ = beta_emulation;
        saved_verbosity_ = verbosity;
        demo_version = 221;
        // Every compatibility switch starts at 0, so a test names just the ones it turns on.
        memset(comp, 0, sizeof(comp));
        // The blazing door sounds follow default_comp rather than comp, so the memset above does
        // not reach this switch. The door tests set it for each case.
        default_comp[comp_blazing] = 0;
        beta_emulation = 0;
        P_MoverSoundHook = RecordSound;
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        heard.clear();
    }
    void TearDown() override
    {
        // The active lists are globals that refer to movers of the current level, so they are
        // emptied while that level still exists, before the harness goes.
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        harness_.reset();
        demo_version = saved_version_;
        memcpy(comp, saved_comp_, sizeof(comp));
        memcpy(default_comp, saved_default_comp_, sizeof(default_comp));
        memcpy(overflow, saved_overflow_, sizeof(overflow));
        P_MoverSoundHook = saved_hook_;
        beta_emulation = saved_beta_;
        verbosity = saved_verbosity_;
        heard.clear();
    }

    // Replaces the level and starts the clock and the sound log afresh. It does not set
    // demo_version or comp, so inside a loop a value set for one row is still there when the next
    // row loads; rows that vary them must assign them on each pass.
    kvtest::TicHarness &Load(const kvtest::MapData &map)
    {
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        // Destroys the old harness before the next one is built. Assigning straight away would
        // construct the new level first and then run the old one's destructor over the same
        // globals.
        harness_.reset();
        harness_ = std::make_unique<kvtest::TicHarness>(map);
        // Tests spawn kThing after Load, so the flags are in place by then: solid things get in a
        // plane's way, and shootable ones can be hurt by it.
        mobjinfo[kThing].flags = MF_SOLID | MF_SHOOTABLE;
        // Movers find their sectors through these chains. A test that changes a tag after Load has
        // to call BuildTagChains again.
        BuildTagChains();
        heard.clear();
        leveltime = 0;
        return *harness_;
    }

    // A trigger line carrying the tag; its front is sector 0's first line's.
    line_t Trigger(int tag)
    {
        // Works on a copy, so the tag never reaches the level's own line. The copy still names the
        // side of sector 0, which is the model for movers that take flat, special or height from
        // the trigger's front.
        line_t line = lines[0];
        line.tag = static_cast<int16_t>(tag);
        return line;
    }

    // Runs every thinker for tics tics and returns the height of one plane
    // of a sector after each, in units.
    std::vector<double> Run(int tics, int sector, int plane = PLANE_FLOOR)
    {
        std::vector<double> heights;
        for (int t = 0; t < tics; ++t)
        {
            // Run advances gametic as well as leveltime, but only leveltime is reset by Load.
            ++gametic;
            for (currentthinker = thinkercap.next; currentthinker != &thinkercap;
                 currentthinker = currentthinker->next)
            {
                // A stopped crusher or platform stays in the list with a null function. It has to
                // be skipped, not called, and can be woken later.
                if (currentthinker->function)
                {
                    currentthinker->function(currentthinker);
                }
            }
            // Comes after the thinkers, so the first tic after Load runs at leveltime 0 and n tics
            // cover leveltime 0 to n - 1.
            ++leveltime;
            const sector_t &s = sectors[sector];
            heights.push_back((plane == PLANE_FLOOR ? s.floorheight : s.ceilingheight) / double(U));
        }
        return heights;
    }

    std::unique_ptr<kvtest::TicHarness> harness_;
    int saved_version_ = 0, saved_beta_ = 0;
    int saved_comp_[COMP_TOTAL] = {};
    int saved_default_comp_[COMP_TOTAL] = {};
    overflow_t saved_overflow_[EMU_TOTAL] = {};
    void (*saved_hook_)(void *, int, int) = nullptr;
    print_level_t saved_verbosity_ = PRINT_INFO;
};

int CountThings(int type)
{
    int count = 0;
    // Goes round the ring until it is back at the cap. The function is compared first because only
    // a thinker run by P_MobjThinker may be read as a mobj_t; others are movers with a different
    // layout.
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == type)
        {
            ++count;
        }
    }
    return count;
}

// --- Ceilings ---

TEST_F(Movers, CeilingsTicByTic)
{
    struct Row
    {
        // Here and in the tables below, heights holds the plane after each tic. A plane that lands
        // exactly on its destination takes one more tic to notice, so the last height appears
        // twice: 7, then 8, 9, 10, 10. The ended flag tells whether the mover has removed itself
        // by then.
        const char *label;
        int type;
        int ceiling;
        std::vector<double> heights;
        std::vector<SoundEvent> sounds;
        bool ended;
    };
    // Sector 0 moves (floor 0); its neighbour has floor 0 and ceiling 10.
    const Row rows[] = {
        {"raise to highest neighbour", CEIL_RAISE_TO_HIGHEST, 7, {8, 9, 10, 10}, {{0, sfx_stnmov}}, true},
        {"lower to floor, stone sound on the eighth tic", CEIL_LOWER_TO_FLOOR, 9, {8, 7, 6, 5, 4, 3, 2, 1, 0, 0},
         {{0, sfx_stnmov}, {8, sfx_stnmov}}, true},
        {"lower to lowest neighbour ceiling", CEIL_LOWER_TO_LOWEST, 12, {11, 10, 10}, {{0, sfx_stnmov}}, true},
        {"lower to 8 above the floor", CEIL_LOWER_AND_CRUSH, 10, {9, 8, 8}, {{0, sfx_stnmov}}, true},
        {"fast crusher turns at both ends", CEIL_FAST_CRUSH_AND_RAISE, 12, {10, 8, 8, 10, 12, 12, 10},
         {{0, sfx_stnmov}}, false},
        {"silent crusher stops with a clunk at both ends", CEIL_SILENT_CRUSH_AND_RAISE, 10,
         {9, 8, 8, 9, 10, 10, 9, 8, 8}, {{2, sfx_pstop}, {5, sfx_pstop}, {8, sfx_pstop}}, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        // The moving sector has tag 1 and its neighbour keeps tag 0, so the trigger finds one
        // sector. With a floor of 0, the crushers turn at 8 units and again at the height they
        // started from.
        Load(RowMap({{0, row.ceiling, 1}, {0, 10}}));
        line_t tag1 = Trigger(1);
        ASSERT_TRUE(EV_DoCeiling(&tag1, row.type));
        EXPECT_EQ(Run(int(row.heights.size()), 0, PLANE_CEILING), row.heights);
        EXPECT_EQ(heard, row.sounds);
        // A mover that is done must let go in two places: the sector's ceilingdata, or the sector
        // would stay busy for good, and the list of active ceilings.
        EXPECT_EQ(sectors[0].ceilingdata == nullptr, row.ended);
        EXPECT_EQ(activeceilings == nullptr, row.ended);
        if (!row.ended)
        {
            EXPECT_FALSE(EV_DoCeiling(&tag1, CEIL_LOWER_TO_FLOOR)) << "a busy sector starts no second ceiling";
        }
    }
}

TEST_F(Movers, CeilingsMeetingAThing)
{
    {
        SCOPED_TRACE("lower-and-crush without crushing is held up and slows");
        kvtest::TicHarness &h = Load(RowMap({{0, 58, 1}, {0, 128}}));
        h.Spawn(32, 64, kThing);
        line_t tag1 = Trigger(1);
        ASSERT_TRUE(EV_DoCeiling(&tag1, CEIL_LOWER_AND_CRUSH));
        // The thing is 56 tall on floor 0. The ceiling gets from 58 to 57 and 56; the step to 55
        // does not fit and is taken back each tic.
        EXPECT_EQ(Run(4, 0, PLANE_CEILING), (std::vector<double>{57, 56, 56, 56}));
        EXPECT_EQ(reinterpret_cast<ceiling_t *>(sectors[0].ceilingdata)->speed, U / 8);
    }
    {
        SCOPED_TRACE("crusher presses into the thing and slows");
        kvtest::TicHarness &h = Load(RowMap({{0, 58, 1}, {0, 128}}));
        h.Spawn(32, 64, kThing);
        line_t tag1 = Trigger(1);
        ASSERT_TRUE(EV_DoCeiling(&tag1, CEIL_CRUSH_AND_RAISE));
        // With crushing, the step to 55 stands although the thing no longer fits. That contact
        // cuts the speed to an eighth, so the next step is 55 - 0.125 = 54.875.
        EXPECT_EQ(Run(4, 0, PLANE_CEILING), (std::vector<double>{57, 56, 55, 54.875}));
        EXPECT_EQ(reinterpret_cast<ceiling_t *>(sectors[0].ceilingdata)->speed, U / 8);
    }
}

TEST_F(Movers, CrusherStopsAndRestartsInItsDirection)
{
    Load(RowMap({{0, 10, 1}, {0, 10}}));
    line_t tag1 = Trigger(1);
    ASSERT_TRUE(EV_DoCeiling(&tag1, CEIL_CRUSH_AND_RAISE));
    // One tic takes the ceiling from 10 to 9. The heights returned here are the floor's and are
    // not used.
    Run(1, 0);
    ASSERT_TRUE(EV_CeilingCrushStop(&tag1));
    // The pointer stays good after the stop, because the crusher is only put to rest: the sector
    // and the thinker list keep it, with direction 0 and no function.
    auto *ceiling = reinterpret_cast<ceiling_t *>(sectors[0].ceilingdata);
    EXPECT_EQ(ceiling->direction, 0);
    EXPECT_EQ(ceiling->thinker.function, nullptr);
    EXPECT_EQ(Run(2, 0, PLANE_CEILING), (std::vector<double>{9, 9}));
    EXPECT_FALSE(EV_CeilingCrushStop(&tag1)) << "a stopped crusher is not stopped twice";
    ASSERT_TRUE(EV_DoCeiling(&tag1, CEIL_CRUSH_AND_RAISE));
    // The restart has to wake the same object. It carries on downward from 9 to 8, spends a tic
    // turning there and goes up to 9.
    EXPECT_EQ(sectors[0].ceilingdata, &ceiling->thinker) << "restarted, not a second mover";
    EXPECT_EQ(Run(3, 0, PLANE_CEILING), (std::vector<double>{8, 8, 9}));
}

// --- Doors ---

TEST_F(Movers, DoorsTicByTic)
{
    // The neighbour's ceiling is 10: doors open to 6.
    struct Row
    {
        const char *label;
        int type;
        int ceiling;
        // Counts are sums of phases. At 2 units a tic the door reads 2, 4, 6, 6 and notices its
        // arrival on the fourth tic, leveltime 3; the wait of 150 tics then ends at leveltime 153
        // with the closing sound, and 4, 2, 0, 0 takes four tics more.
        int tics;
        double height;
        std::vector<SoundEvent> sounds;
        bool ended;
    };
    // For close-wait-open from 4 the door reads 2, 0, 0, so the wait starts at leveltime 2 and the
    // reopening sound comes at 1052; one more tic lifts it to 2. The blazing door would reach 8 in
    // its first step, passes 6 and is done at once without the extra tic.
    const Row rows[] = {
        {"normal door half open", DOOR_NORMAL, 0, 2, 4, {{0, sfx_doropn}}, false},
        {"normal door waits open", DOOR_NORMAL, 0, 4 + 149, 6, {{0, sfx_doropn}}, false},
        {"normal door closes after the wait", DOOR_NORMAL, 0, 4 + 150, 6, {{0, sfx_doropn}, {153, sfx_dorcls}}, false},
        {"normal door shut and gone", DOOR_NORMAL, 0, 4 + 150 + 4, 0, {{0, sfx_doropn}, {153, sfx_dorcls}}, true},
        {"already open: no sound, waits at once", DOOR_NORMAL, 6, 1, 6, {}, false},
        {"open-only door stays", DOOR_OPEN, 0, 4, 6, {{0, sfx_doropn}}, true},
        {"blazing open at 8 per tic", DOOR_BLAZE_OPEN, 0, 1, 6, {{0, sfx_bdopn}}, true},
        {"close door", DOOR_CLOSE, 6, 4, 0, {{0, sfx_dorcls}}, true},
        {"close-wait-open still waiting", DOOR_CLOSE_WAIT_OPEN, 4, 3 + 1049, 0, {{0, sfx_dorcls}}, false},
        {"close-wait-open reopens after 1050 tics", DOOR_CLOSE_WAIT_OPEN, 4, 3 + 1050 + 1, 2,
         {{0, sfx_dorcls}, {1052, sfx_doropn}}, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        Load(RowMap({{0, row.ceiling, 1}, {0, 10}}));
        line_t tag1 = Trigger(1);
        ASSERT_TRUE(EV_DoDoor(&tag1, row.type));
        // Only the height after the last tic is compared, since the long waits would fill the
        // table with equal values.
        const std::vector<double> heights = Run(row.tics, 0, PLANE_CEILING);
        EXPECT_EQ(heights.back(), row.height);
        EXPECT_EQ(heard, row.sounds);
        EXPECT_EQ(sectors[0].ceilingdata == nullptr, row.ended);
    }
}

TEST_F(Movers, DoorsClosingOnAThing)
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
        // Built with a ceiling of 128 so that the thing can stand there when it is spawned; the
        // ceiling is brought down to 57 afterwards.
        kvtest::TicHarness &h = Load(RowMap({{0, 128, 1}, {0, 128}}));
        h.Spawn(32, 64, kThing);
        default_comp[comp_blazing] = row.blazing_switch;
        line_t tag1 = Trigger(1);
        sectors[0].ceilingheight = 57 * U;
        ASSERT_TRUE(EV_DoDoor(&tag1, row.type));
        auto *door = reinterpret_cast<door_t *>(sectors[0].ceilingdata);
        // Some of these kinds start by opening and the blazing ones run faster, so direction and
        // speed are forced. All rows then take the same step, from 57 to 55, onto a thing 56 tall.
        door->direction = -1;
        door->speed = 2 * U;
        // Drops the sound of the door's start, leaving only what the blocked step makes.
        heard.clear();
        Run(1, 0);
        EXPECT_EQ(sectors[0].ceilingheight, 57 * U) << "the ceiling is put back";
        if (row.reopened_with)
        {
            EXPECT_EQ(door->direction, 1);
            EXPECT_EQ(heard, (std::vector<SoundEvent>{{0, row.reopened_with}}));
        }
        else
        {
            EXPECT_EQ(door->direction, -1);
            EXPECT_TRUE(heard.empty());
        }
    }
}

TEST_F(Movers, BlazingDoorShutsTwiceUnderTheSwitch)
{
    for (int sw : {0, 1})
    {
        SCOPED_TRACE(sw ? "switch on" : "switch off");
        // From 6 the blazing door reaches the floor in its first tic, so the closing sound and the
        // extra one on arrival both carry time 0.
        Load(RowMap({{0, 6, 1}, {0, 10}}));
        default_comp[comp_blazing] = sw;
        line_t tag1 = Trigger(1);
        ASSERT_TRUE(EV_DoDoor(&tag1, DOOR_BLAZE_CLOSE));
        Run(1, 0);
        std::vector<SoundEvent> expected = {{0, sfx_bdcls}};
        if (sw)
        {
            expected.push_back({0, sfx_bdcls});
        }
        EXPECT_EQ(heard, expected);
        EXPECT_EQ(sectors[0].ceilingdata, nullptr);
    }
}

// --- Plane mover ---

TEST_F(Movers, FloorRisingIntoTheCeiling)
{
    struct Row
    {
        const char *label;
        int version;
        int floors;
        fixed_t expected;
    };
    // The floor starts at 9 and would step by 4 to 13, past the destination of 12, so it is set to
    // 12 or, where the ceiling counts, to 10. The 202 row turns comp_floors on to show that the
    // switch has no say there, while at 221 it decides the result.
    const Row rows[] = {
        {"oldest levels pass the ceiling", 109, 0, 12 * U},
        {"level 202 stops at the ceiling", 202, 1, 10 * U},
        {"current level stops at the ceiling", 221, 0, 10 * U},
        {"current level with comp_floors passes it", 221, 1, 12 * U},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        // A single sector is enough, as the plane mover is called directly with no mover, tag or
        // neighbour involved.
        Load(RowMap({{9, 10}}));
        demo_version = row.version;
        comp[comp_floors] = row.floors;
        EXPECT_EQ(P_MoveSectorPlane(&sectors[0], 4 * U, 12 * U, 0, PLANE_FLOOR, 1), PLANE_PASTDEST);
        EXPECT_EQ(sectors[0].floorheight, row.expected);
    }
}

// --- Floors ---

TEST_F(Movers, FloorsTicByTic)
{
    struct Row
    {
        const char *label;
        int type;
        std::vector<Sec> row;   // sector 1 moves (tag 1)
        std::vector<double> heights;
        std::vector<SoundEvent> sounds;
    };
    // Sector 1 lies between sectors 0 and 2, so each destination comes from those two rows. Turbo
    // lower from 20 goes to 4 + 8 = 12 in steps of 4; when the highest neighbour is already at the
    // sector's own height the 8 is not added. Raise-and-crush takes the lowest neighbour ceiling,
    // 10, less 8.
    const Row rows[] = {
        {"lower to highest neighbour floor", FLOOR_LOWER, {{2}, {5, 128, 1}, {3}}, {4, 3, 3}, {{0, sfx_stnmov}, {2, sfx_pstop}}},
        {"lower to lowest neighbour floor", FLOOR_LOWER_TO_LOWEST, {{2}, {4, 128, 1}, {3}}, {3, 2, 2}, {{0, sfx_stnmov}, {2, sfx_pstop}}},
        {"turbo lower stops 8 above the highest neighbour", FLOOR_TURBO_LOWER, {{0}, {20, 128, 1}, {4}}, {16, 12, 12},
         {{0, sfx_stnmov}, {2, sfx_pstop}}},
        {"turbo lower to a neighbour at the same height arrives at once", FLOOR_TURBO_LOWER, {{0}, {4, 128, 1}, {4}},
         {4, 4}, {{0, sfx_stnmov}, {0, sfx_pstop}}},
        {"raise to the lowest neighbour ceiling", FLOOR_RAISE, {{0, 3}, {0, 128, 1}, {0, 9}}, {1, 2, 3, 3},
         {{0, sfx_stnmov}, {3, sfx_pstop}}},
        {"raise to the own ceiling when it is lower", FLOOR_RAISE, {{0, 50}, {0, 2, 1}, {0, 60}}, {1, 2, 2},
         {{0, sfx_stnmov}, {2, sfx_pstop}}},
        {"raise-and-crush stops 8 below", FLOOR_RAISE_CRUSH, {{0, 10}, {0, 128, 1}, {0, 11}}, {1, 2, 2},
         {{0, sfx_stnmov}, {2, sfx_pstop}}},
        {"raise to the next higher floor", FLOOR_RAISE_TO_NEAREST, {{3}, {1, 128, 1}, {9}}, {2, 3, 3},
         {{0, sfx_stnmov}, {2, sfx_pstop}}},
        {"turbo raise to the next higher floor", FLOOR_RAISE_TURBO, {{9}, {1, 128, 1}, {30}}, {5, 9, 9},
         {{0, sfx_stnmov}, {2, sfx_pstop}}},
        {"lower to the next lower floor", FLOOR_LOWER_TO_NEAREST, {{1}, {5, 128, 1}, {3}}, {4, 3, 3},
         {{0, sfx_stnmov}, {2, sfx_pstop}}},
        {"raise 24", FLOOR_RAISE_24, {{0}, {0, 128, 1}, {0}}, {1, 2, 3}, {{0, sfx_stnmov}}},
        {"raise 512", FLOOR_RAISE_512, {{0}, {0, 1000, 1}, {0}}, {1, 2, 3}, {{0, sfx_stnmov}}},
        {"raise to texture without two-sided lines goes to 32000", FLOOR_RAISE_TO_TEXTURE, {{0}, {0, 128, 1}, {0}},
         {1}, {{0, sfx_stnmov}}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        Load(RowMap(row.row));
        line_t tag1 = Trigger(1);
        ASSERT_TRUE(EV_DoFloor(&tag1, row.type));
        // The refused second start must leave the running mover as it is, which the heights below
        // confirm.
        EXPECT_FALSE(EV_DoFloor(&tag1, row.type)) << "one floor mover per sector";
        EXPECT_EQ(Run(int(row.heights.size()), 1), row.heights);
        EXPECT_EQ(heard, row.sounds);
    }
    {
        SCOPED_TRACE("destinations far away");
        Load(RowMap({{0}, {0, 128, 1}, {0}}));
        line_t tag1 = Trigger(1);
        // The goal is read from the mover, since reaching it at one unit a tic would need more
        // than 500 tics.
        ASSERT_TRUE(EV_DoFloor(&tag1, FLOOR_RAISE_512));
        EXPECT_EQ(reinterpret_cast<floormover_t *>(sectors[1].floordata)->floordestheight, 512 * U);
        Load(RowMap({{0}, {0, 128, 1}, {0}}));
        // Without a second side, no line offers a lower texture to measure. The search then keeps
        // its starting limit of 32000 units, which on a floor at 0 is the destination.
        for (int i = 0; i < numlines; ++i)
        {
            lines[i].sidenum[1] = -1;
        }
        ASSERT_TRUE(EV_DoFloor(&tag1, FLOOR_RAISE_TO_TEXTURE));
        EXPECT_EQ(reinterpret_cast<floormover_t *>(sectors[1].floordata)->floordestheight, 32000 * U);
    }
    {
        SCOPED_TRACE("a kind without a classic start starts nothing");
        Load(RowMap({{0}, {0, 128, 1}, {0}}));
        line_t tag1 = Trigger(1);
        // A refused kind must return false and leave the sector free. A sector marked busy by a
        // mover that was never set up could not be used again.
        for (int type : {6, 7, 11, int(FLOOR_DONUT_RAISE), int(FLOOR_GEN), int(FLOOR_BUILD_STAIR)})
        {
            EXPECT_FALSE(EV_DoFloor(&tag1, type)) << type;
        }
        EXPECT_EQ(sectors[1].floordata, nullptr);
    }
}

TEST_F(Movers, RaiseToTheShortestLowerTexture)
{
    // Textures 1 to 3 are 64, 24 and 100 units tall.
    fixed_t heights[] = {16 * U, 64 * U, 24 * U, 100 * U};
    // textureheight is about to point at an array local to this test, so the old pointer has to be
    // back before the test returns. The keepers are declared after the array and so are destroyed
    // first.
    const kvtest::Kept kept_heights{textureheight};
    const kvtest::Kept kept_count{numtextures};
    textureheight = heights;
    numtextures = 4;
    for (int model : {0, 1})
    {
        SCOPED_TRACE(model ? "comp_model on" : "comp_model off");
        Load(RowMap({{0}, {8, 128, 1}, {0}}));
        comp[comp_model] = model;
        // The lines around sector 1: the two-sided ones carry textures 1
        // and 3 on the front, 2 and 0 on the back.
        const line_t *west = sectors[1].lines[0];
        const line_t *east = sectors[1].lines[3];
        // Both sides of each line count, not just the one facing the sector. The heights found are
        // 64 and 16 on the west line and 100 and 24 on the east line.
        sides[west->sidenum[0]].bottomtexture = 1;
        sides[west->sidenum[1]].bottomtexture = 0;
        sides[east->sidenum[0]].bottomtexture = 3;
        sides[east->sidenum[1]].bottomtexture = 2;
        line_t tag1 = Trigger(1);
        // Texture 0 normally means no texture and is left out, so the shortest is 24 and the goal
        // is 8 + 24 = 32. With comp_model it is 16, and the goal 8 + 16 = 24.
        ASSERT_TRUE(EV_DoFloor(&tag1, FLOOR_RAISE_TO_TEXTURE));
        // With comp_model, texture 0 counts too (16 units).
        EXPECT_EQ(reinterpret_cast<floormover_t *>(sectors[1].floordata)->floordestheight, (model ? 24 : 32) * U);
    }
}

TEST_F(Movers, FloorsThatChangeFlatAndSpecial)
{
    {
        SCOPED_TRACE("lower-and-change takes the model's flat and special on arrival");
        Load(RowMap({{4}, {6, 128, 1}, {2}}));
        sectors[2].floorpic = 7;
        sectors[2].special = 9;
        sectors[1].floorpic = 3;
        line_t tag1 = Trigger(1);
        ASSERT_TRUE(EV_DoFloor(&tag1, FLOOR_LOWER_AND_CHANGE));
        // From 6 the floor reads 5, 4, 3 here and 2, 2 in the next two tics. The model is the
        // neighbour whose floor is at the destination, sector 2, and its flat is taken only when
        // the arrival is noticed on the fifth tic.
        Run(3, 1);
        EXPECT_EQ(sectors[1].floorpic, 3) << "still moving";
        Run(2, 1);
        EXPECT_EQ(sectors[1].floorheight, 2 * U);
        EXPECT_EQ(sectors[1].floorpic, 7);
        EXPECT_EQ(sectors[1].special, 9);
    }
    {
        SCOPED_TRACE("raise-24-and-change copies the trigger's front sector at once");
        Load(RowMap({{0}, {0, 128, 1}}));
        sectors[0].floorpic = 5;
        sectors[0].special = 4;
        line_t tag1 = Trigger(1);
        // Checked before any tic has run, because this kind changes flat and special when it
        // starts, not when it arrives.
        ASSERT_TRUE(EV_DoFloor(&tag1, FLOOR_RAISE_24_AND_CHANGE));
        EXPECT_EQ(sectors[1].floorpic, 5);
        EXPECT_EQ(sectors[1].special, 4);
    }
    {
        SCOPED_TRACE("change without moving: trigger model and numeric model");
        Load(RowMap({{0}, {6, 128, 1}, {6}}));
        sectors[0].floorpic = 5;
        sectors[2].floorpic = 8;
        sectors[2].special = 2;
        // Any non-null pointer marks a sector as busy. It is set back to null below, so that
        // nothing later takes the list's cap for a floor mover.
        sectors[1].floordata = &thinkercap;   // busy sectors change too
        line_t tag1 = Trigger(1);
        EXPECT_TRUE(EV_DoChange(&tag1, 0));
        EXPECT_EQ(sectors[1].floorpic, 5);
        // The numeric model is a neighbour whose floor matches the sector's own height. Sector 2
        // at 6 does; sector 0 at 0 does not, although it is the trigger's front.
        EXPECT_TRUE(EV_DoChange(&tag1, 1));
        EXPECT_EQ(sectors[1].floorpic, 8);
        EXPECT_EQ(sectors[1].special, 2);
        EXPECT_EQ(sectors[1].floorheight, 6 * U);
        sectors[1].floordata = nullptr;
        // Tag 9 falls into bucket 0 of three, where the untagged sectors 0 and 2 are chained. The
        // result is false only if the chain walk compares tags and not just buckets.
        line_t tag9 = Trigger(9);
        EXPECT_FALSE(EV_DoChange(&tag9, 0)) << "no tagged sector";
    }
}

TEST_F(Movers, LoweringFloorUnderAStuckThing)
{
    // A thing 56 tall in a room 40 tall never fits: the old levels hold the
    // floor, the newer ones keep lowering it.
    for (int version : {109, 203})
    {
        SCOPED_TRACE(version);
        kvtest::TicHarness &h = Load(RowMap({{0}, {8, 48, 1}}));
        h.Spawn(96, 64, kThing);
        demo_version = version;
        line_t tag1 = Trigger(1);
        ASSERT_TRUE(EV_DoFloor(&tag1, FLOOR_LOWER_TO_LOWEST));
        EXPECT_EQ(Run(3, 1), (version == 109 ? std::vector<double>{8, 8, 8} : std::vector<double>{7, 6, 5}));
    }
}

TEST_F(Movers, FloorRisesStopsAndFreesTheStairLock)
{
    // The floormover is built by hand instead of by EV_BuildStairs, so that one step of the stair
    // can end while the other still counts as moving.
    Load(RowMap({{0, 10}, {0, 10}}));
    // Two steps of one stair, both still moving.
    sectors[0].prevsec = -1;
    sectors[0].nextsec = 1;
    sectors[1].prevsec = 0;
    sectors[1].nextsec = -1;
    // In this lock, -2 marks a step that is moving, -1 a step that is done while the stair as a
    // whole is not, and 0 a stair free to be used again.
    sectors[0].stairlock = sectors[1].stairlock = -2;
    // Comes from the thinkers' own arena, like the movers the game starts, because the finished
    // floor takes itself out of the thinker list.
    auto *floor = static_cast<floormover_t *>(M_ArenaAlloc(thinkers_arena, sizeof(floormover_t), 8));
    floor->thinker.function = T_MoveFloorAdapter;
    P_AddThinker(&floor->thinker);
    sectors[0].floordata = &floor->thinker;
    floor->sector = &sectors[0];
    floor->type = FLOOR_BUILD_STAIR;
    floor->direction = 1;
    floor->speed = U;
    floor->floordestheight = 3 * U;
    // Starting at 1 keeps the four tics on leveltime 1 to 4, away from 0 and 8 where the stone
    // sound falls, so the stop is the only sound.
    leveltime = 1;
    EXPECT_EQ(Run(4, 0), (std::vector<double>{1, 2, 3, 3}));
    EXPECT_EQ(heard, (std::vector<SoundEvent>{{4, sfx_pstop}}));
    EXPECT_EQ(sectors[0].floordata, nullptr);
    EXPECT_EQ(sectors[0].stairlock, -1) << "the next step still moves";
    EXPECT_EQ(sectors[1].stairlock, -2);
    // Sector 1 has no mover of its own, so its end is reported by hand. It is the last step under
    // way, and releasing it must clear the lock along the whole chain, back to sector 0 as well.
    P_ReleaseStairLock(&sectors[1]);
    EXPECT_EQ(sectors[0].stairlock, 0);
    EXPECT_EQ(sectors[1].stairlock, 0);
}

// --- Stairs ---

TEST_F(Movers, StairsFollowTheFlat)
{
    // Sectors 0..4 in a row, sector 0 tagged; sector 3 has another flat, so
    // the stair is 0, 1, 2.
    struct Row
    {
        const char *label;
        int kind;
        std::vector<double> dest;   // destinations of sectors 0..4 (-1: none)
        fixed_t speed;
        int crush;
        int version;
    };
    // Each step is one step size above the one before, counted from the tagged floor at 0. No tic
    // is run: the test reads what the start wrote into each mover.
    const Row rows[] = {
        {"slow 8-unit steps", STAIRS_BUILD_8, {8, 16, 24, -1, -1}, U / 4, 0, 221},
        {"fast 16-unit steps crush", STAIRS_TURBO_16, {16, 32, 48, -1, -1}, 4 * U, 1, 221},
        {"old levels damage and hold", STAIRS_BUILD_8, {8, 16, 24, -1, -1}, U / 4, 10, 109},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        Load(RowMap({{0, 128, 1}, {0}, {0}, {0}, {0}}));
        demo_version = row.version;
        for (int i = 0; i < 5; ++i)
        {
            // Sector 4 has the right flat again but can be reached only through sector 3, so it
            // must stay out of the stair.
            sectors[i].floorpic = i == 3 ? 2 : 1;
        }
        line_t tag1 = Trigger(1);
        ASSERT_TRUE(EV_BuildStairs(&tag1, row.kind));
        for (int i = 0; i < 5; ++i)
        {
            SCOPED_TRACE(i);
            auto *floor = reinterpret_cast<floormover_t *>(sectors[i].floordata);
            if (row.dest[i] < 0)
            {
                EXPECT_EQ(floor, nullptr);
                continue;
            }
            ASSERT_NE(floor, nullptr);
            EXPECT_EQ(floor->type, FLOOR_BUILD_STAIR);
            EXPECT_EQ(floor->floordestheight / double(U), row.dest[i]);
            EXPECT_EQ(floor->speed, row.speed);
            EXPECT_EQ(floor->crush, row.crush);
        }
        EXPECT_FALSE(EV_BuildStairs(&tag1, row.kind)) << "the stair is still moving";
    }
}

TEST_F(Movers, StairsCountingBusySteps)
{
    // Sector 1 is busy: the stair stops there, and only the older count
    // adds its height to steps that would follow.  With comp_stairs the
    // tag walk then restarts above the last step: tagged sector 3 starts a
    // stair of its own.
    struct Row
    {
        const char *label;
        int comp_stairs;
        int version;
    };
    const Row rows[] = {{"new count", 0, 221}, {"comp_stairs count", 1, 221}, {"level 203 count", 0, 203}};
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        Load(RowMap({{0, 128, 1}, {0}, {0}, {0, 128, 1}, {0}}));
        comp[comp_stairs] = row.comp_stairs;
        demo_version = row.version;
        for (int i = 0; i < 5; ++i)
        {
            sectors[i].floorpic = 1;
        }
        // Only the line through sector 1 leads on from sector 0, so marking it busy ends the first
        // stair after one step.
        sectors[1].floordata = &thinkercap;
        line_t tag1 = Trigger(1);
        ASSERT_TRUE(EV_BuildStairs(&tag1, STAIRS_BUILD_8));
        // Cleared before the movers are read, so the false mark does not outlast the start.
        sectors[1].floordata = nullptr;
        EXPECT_EQ(reinterpret_cast<floormover_t *>(sectors[0].floordata)->floordestheight, 8 * U);
        EXPECT_EQ(sectors[2].floordata, nullptr);
        // Sector 3 starts again at 8 and goes on to sector 4 at 16. It does not go back to sector
        // 2, because in the line between them sector 2 is the front and a stair crosses lines from
        // front to back.
        auto *step = reinterpret_cast<floormover_t *>(sectors[3].floordata);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->floordestheight, 8 * U);
        auto *next = reinterpret_cast<floormover_t *>(sectors[4].floordata);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->floordestheight, 16 * U);
    }
    {
        SCOPED_TRACE("a busy matching neighbour raises the next steps with comp_stairs");
        // Sector 0 (tagged) has two matching neighbours: sector 1 through
        // its east line and, by a second two-sided line, sector 2.
        kvtest::MapData map = RowMap({{0, 128, 1}, {0}, {0}});
        for (int busy_counts : {0, 1})
        {
            SCOPED_TRACE(busy_counts);
            // Loaded again for each setting, which also undoes the change made to the west wall
            // below.
            Load(map);
            demo_version = 221;
            comp[comp_stairs] = busy_counts;
            for (int i = 0; i < 3; ++i)
            {
                sectors[i].floorpic = 1;
            }
            // Sector 0's west wall becomes a two-sided line into the busy
            // sector 2 (listed before the east line).
            line_t *west = sectors[0].lines[0];
            // The flag alone makes the line count as two-sided, and backsector says where it
            // leads. The search meets this line first, as it is first in sector 0's list.
            west->flags |= ML_TWOSIDED;
            west->backsector = &sectors[2];
            sectors[2].floordata = &thinkercap;
            line_t tag1 = Trigger(1);
            ASSERT_TRUE(EV_BuildStairs(&tag1, STAIRS_BUILD_8));
            sectors[2].floordata = nullptr;
            // Sector 0 goes to 8. With comp_stairs the busy sector 2 still uses up the height 16
            // before it is passed over, so sector 1 gets 24; otherwise the height is raised only
            // for a step that is really built, and sector 1 gets 16.
            EXPECT_EQ(reinterpret_cast<floormover_t *>(sectors[1].floordata)->floordestheight,
                      (busy_counts ? 24 : 16) * U);
        }
    }
}

TEST_F(Movers, StairStepCrushesAMonsterEveryFourthTicAtOldLevels)
{
    kvtest::TicHarness &h = Load(RowMap({{0, 60, 1}, {0, 60}}));
    sectors[0].floorpic = sectors[1].floorpic = 1;
    h.Spawn(32, 64, kThing);
    demo_version = 109;
    line_t tag1 = Trigger(1);
    ASSERT_TRUE(EV_BuildStairs(&tag1, STAIRS_BUILD_8));
    // 1/4 unit per tic: from 4 units up the 56-unit thing no longer fits.
    const std::vector<double> heights = Run(40, 0);
    // Sixteen tics of a quarter unit make 4, which leaves exactly 56 under the ceiling of 60. The
    // next step, at leveltime 16, is the first to be blocked.
    EXPECT_EQ(heights[15], 4);
    EXPECT_EQ(heights.back(), 4) << "held below the thing";
    // Damage (with blood) on the tics 16, 20 ... 36 of the level.
    EXPECT_EQ(CountThings(MT_Blood), 6);
}

// --- Donuts ---

// An outer room (sector 0), a ring (sector 1) and a pillar (sector 2,
// tag 1) nested as squares; the ring's outer edge borders the room unless
// `open_ring`, when it is a one-sided wall (the room then lies apart).
kvtest::MapData DonutMap(bool open_ring)
{
    kvtest::MapData map;
    kvtest::MapSector room;
    room.floor = 0;
    map.AddSector(room);
    kvtest::MapSector ring;
    ring.floor = 16;
    map.AddSector(ring);
    kvtest::MapSector pillar;
    pillar.floor = 32;
    pillar.tag = 1;
    map.AddSector(pillar);
    if (open_ring)
    {
        // Far to the east, sharing no line with the ring, so that the ring's outer side has no
        // sector behind it.
        map.AddRoom(0, {{400, 0}, {400, 100}, {500, 100}, {500, 0}});
    }
    else
    {
        map.AddRoom(0, {{0, 0}, {0, 256}, {256, 256}, {256, 0}});
    }
    const std::vector<std::pair<int, int>> ring_edge = {{64, 64}, {64, 192}, {192, 192}, {192, 64}};
    for (size_t i = 0; i < 4; ++i)
    {
        const auto a = ring_edge[i], b = ring_edge[(i + 1) % 4];
        // The ring is the front sector and the room, if any, the back; a back of -1 makes the wall
        // one-sided.
        map.AddWall(a.first, a.second, b.first, b.second, 1, open_ring ? -1 : 0);
    }
    const std::vector<std::pair<int, int>> pillar_edge = {{96, 96}, {96, 160}, {160, 160}, {160, 96}};
    for (size_t i = 0; i < 4; ++i)
    {
        const auto a = pillar_edge[i], b = pillar_edge[(i + 1) % 4];
        // Here the pillar is in front and the ring behind. The donut starts from the tagged
        // pillar, finds the ring across this edge and the room across the ring's other edge.
        map.AddWall(a.first, a.second, b.first, b.second, 2, 1);
    }
    map.AddThing(420, 50, 1);
    return map;
}

TEST_F(Movers, DonutPillarSinksAndRingRises)
{
    Load(DonutMap(false));
    // The ring is to take the room's flat and lose its own special, so both start out different
    // from the expected result.
    sectors[0].floorpic = 4;
    sectors[1].special = 5;
    line_t tag1 = Trigger(1);
    ASSERT_TRUE(EV_DoDonut(&tag1));
    EXPECT_FALSE(EV_DoDonut(&tag1)) << "busy";
    // The pillar goes from 32 down to 0 and the ring from 16 also to 0 at
    // half a unit per tic... the ring's "raise" to a lower floor arrives at
    // once.
    EXPECT_EQ(Run(1, 2), std::vector<double>{31.5});
    EXPECT_EQ(sectors[1].floorheight, 0);
    EXPECT_EQ(sectors[1].floorpic, 4);
    EXPECT_EQ(sectors[1].special, 0);
    // At half a unit a tic, 32 units take 64 tics. With the one already run this makes 65, the
    // last of which notices the arrival and frees the sector.
    EXPECT_EQ(Run(64, 2).back(), 0);
    EXPECT_EQ(sectors[2].floordata, nullptr);
}

TEST_F(Movers, DonutOverflow)
{
    struct Row
    {
        const char *label;
        int version;
        int emulate;
        bool ring_moves;
    };
    const int saved_numflats = numflats;
    // Sets the range the emulated flat must fall into, 1 to 29 in the checks below. The fixture
    // does not keep this global, so the test saves and restores it.
    numflats = 30;
    const Row rows[] = {
        {"old level with the emulation: emulated height and flat", 109, 1, true},
        {"old level without the emulation", 109, 0, false},
        {"level 202: nothing moves", 202, 1, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        Load(DonutMap(true));
        demo_version = row.version;
        // With this switch on, a one-sided line has no neighbour, so the search for the room
        // beyond the open ring finds none.
        comp[comp_model] = 1;
        overflow[emu_donut].enabled = row.emulate;
        // Cleared on each pass, because the mark left by the first row would otherwise still be
        // there for the rows that expect 0.
        overflow[emu_donut].triggered = 0;
        verbosity = PRINT_ERROR;
        line_t tag1 = Trigger(1);
        EXPECT_TRUE(EV_DoDonut(&tag1)) << "the line counts as used";
        EXPECT_EQ(sectors[1].floordata != nullptr, row.ring_moves);
        EXPECT_EQ(sectors[2].floordata != nullptr, row.ring_moves);
        EXPECT_EQ(overflow[emu_donut].triggered, row.ring_moves ? 1 : 0);
        if (row.ring_moves)
        {
            auto *ring = reinterpret_cast<floormover_t *>(sectors[1].floordata);
            int32_t height = 0;
            // The expected height is asked for in the same way as the emulation gets it, four
            // bytes at address 0, so the test does not fix the value itself.
            I_GetMemoryValue(0, &height, 4);
            EXPECT_EQ(ring->floordestheight, height);
            EXPECT_GE(ring->texture, 1);
            EXPECT_LE(ring->texture, 29);
        }
    }
    // Reached in any case: the checks in the loop are EXPECTs, which do not leave the function as
    // an ASSERT would.
    numflats = saved_numflats;
}

TEST_F(Movers, DonutOnASectorWithoutLinesIsSkipped)
{
    Load(RowMap({{0}, {0}}, true));
    sectors[2].tag = 1;
    // The tag was given after Load, so without new chains the trigger would find no sector and the
    // test would pass without reaching the case it is about.
    BuildTagChains();
    line_t tag1 = Trigger(1);
    EXPECT_FALSE(EV_DoDonut(&tag1));
}

// --- Elevators ---

TEST_F(Movers, ElevatorsTicByTic)
{
    struct Row
    {
        const char *label;
        int type;
        std::vector<double> floors;
        std::vector<double> ceilings;
    };
    // Sector 1 (floor 8, ceiling 40) between floors 0 and 16.
    const Row rows[] = {
        {"up to the next higher floor", ELEV_UP, {12, 16, 16}, {44, 48, 48}},
        {"down to the next lower floor", ELEV_DOWN, {4, 0, 0}, {36, 32, 32}},
        {"to the trigger's front sector floor", ELEV_CURRENT, {4, 0, 0}, {36, 32, 32}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        // At 4 units a tic the floor goes from 8 to 12 and 16, or to 4 and 0, and the ceiling
        // keeps its 32 units above it. The trigger's front is sector 0 at floor 0, so the third
        // kind goes down as well.
        Load(RowMap({{0}, {8, 40, 1}, {16}}));
        line_t tag1 = Trigger(1);
        ASSERT_TRUE(EV_DoElevator(&tag1, row.type));
        EXPECT_FALSE(EV_DoElevator(&tag1, row.type));
        // One mover holds both planes, so neither a floor nor a ceiling mover can start in the
        // sector meanwhile. Both pointers must be cleared at the end.
        EXPECT_EQ(sectors[1].floordata, sectors[1].ceilingdata);
        std::vector<double> ceilings;
        std::vector<double> floors;
        for (size_t t = 0; t < row.floors.size(); ++t)
        {
            // Run reports one plane, so the tics are run singly and the ceiling is read between
            // them.
            floors.push_back(Run(1, 1).back());
            ceilings.push_back(sectors[1].ceilingheight / double(U));
        }
        EXPECT_EQ(floors, row.floors);
        EXPECT_EQ(ceilings, row.ceilings);
        EXPECT_EQ(heard, (std::vector<SoundEvent>{{0, sfx_stnmov}, {2, sfx_pstop}}));
        EXPECT_EQ(sectors[1].floordata, nullptr);
        EXPECT_EQ(sectors[1].ceilingdata, nullptr);
    }
}

TEST_F(Movers, ElevatorBlockedUnderItsCeiling)
{
    // The ceiling would come down to 62, 54 units over the floor, onto a
    // 56-unit thing: it is held, and the floor does not move meanwhile.
    kvtest::TicHarness &h = Load(RowMap({{0}, {8, 66, 1}}));
    h.Spawn(96, 64, kThing);
    line_t tag1 = Trigger(1);
    ASSERT_TRUE(EV_DoElevator(&tag1, ELEV_DOWN));
    // On the way down the ceiling has to be tried first, and the floor may follow only if it went
    // through. In the other order the floor would sink while the ceiling hung, and the two would
    // drift apart.
    EXPECT_EQ(Run(3, 1, PLANE_CEILING), (std::vector<double>{66, 66, 66}));
    EXPECT_EQ(sectors[1].floorheight, 8 * U);
}

// --- Platforms ---

TEST_F(Movers, PlatformsTicByTic)
{
    struct Row
    {
        const char *label;
        int type;
        int amount;
        std::vector<Sec> row;   // sector 1 moves
        int tics;
        std::vector<double> first_heights;
        double final_height;
        bool ended;
        std::vector<SoundEvent> sounds;
    };
    // A lift from 8 reads 4, 0, 0 and stops at leveltime 2. After 105 tics it starts up at 107 and
    // reads 4, 8, 8, stopping at 110, hence 3 + 105 + 3 tics. Raise-and-change moves half a unit a
    // tic and reaches 2 after four tics, and the fifth, leveltime 4, notices it.
    const Row rows[] = {
        {"down-wait-up-stay", PLAT_DOWN_WAIT_UP_STAY, 0, {{0}, {8, 128, 1}, {20}}, 3 + 105 + 3,
         {4, 0, 0}, 8, true, {{0, sfx_pstart}, {2, sfx_pstop}, {107, sfx_pstart}, {110, sfx_pstop}}},
        {"blazing down-wait-up-stay", PLAT_BLAZE_DWUS, 0, {{0}, {16, 128, 1}, {20}}, 3 + 105 + 3,
         {8, 0, 0}, 16, true, {{0, sfx_pstart}, {2, sfx_pstop}, {107, sfx_pstart}, {110, sfx_pstop}}},
        {"raise-and-change by 2", PLAT_RAISE_AND_CHANGE, 2, {{0}, {0, 128, 1}, {20}}, 5, {0.5, 1, 1.5}, 2, true,
         {{0, sfx_stnmov}, {0, sfx_stnmov}, {4, sfx_pstop}}},
        {"raise-to-nearest-and-change", PLAT_RAISE_TO_NEAREST_AND_CHANGE, 0, {{0}, {0, 128, 1}, {1}}, 3,
         {0.5, 1, 1}, 1, true, {{0, sfx_stnmov}, {0, sfx_stnmov}, {2, sfx_pstop}}},
        {"toggle goes 'down' to the ceiling height at once and rests", PLAT_TOGGLE_UP_DOWN, 0, {{0}, {4, 6, 1}, {0}},
         4, {6, 6, 6}, 6, false, {}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        Load(RowMap(row.row));
        line_t tag1 = lines[0];
        tag1.tag = 1;
        sectors[0].floorpic = 6;
        ASSERT_TRUE(EV_DoPlat(&tag1, row.type, row.amount));
        EXPECT_FALSE(EV_DoPlat(&tag1, PLAT_DOWN_WAIT_UP_STAY, 0)) << "one platform per sector";
        const std::vector<double> heights = Run(row.tics, 1);
        // Each row must run for at least three tics, as the first three heights are copied out.
        EXPECT_EQ(std::vector<double>(heights.begin(), heights.begin() + 3), row.first_heights);
        EXPECT_EQ(heights.back(), row.final_height);
        EXPECT_EQ(sectors[1].floordata == nullptr, row.ended);
        // The toggle row is the one that does not end: the platform rests in the sector and in the
        // active list, waiting for its next use.
        EXPECT_EQ(activeplats == nullptr, row.ended);
        EXPECT_EQ(heard, row.sounds);
        if (row.type == PLAT_RAISE_AND_CHANGE || row.type == PLAT_RAISE_TO_NEAREST_AND_CHANGE)
        {
            EXPECT_EQ(sectors[1].floorpic, 6) << "the flat of the trigger's front";
        }
    }
}

TEST_F(Movers, PlatformBetaSpeeds)
{
    Load(RowMap({{0}, {8, 128, 1}, {20}}));
    beta_emulation = 1;
    line_t tag1 = Trigger(1);
    ASSERT_TRUE(EV_DoPlat(&tag1, PLAT_DOWN_WAIT_UP_STAY, 0));
    EXPECT_EQ(reinterpret_cast<plat_t *>(sectors[1].floordata)->speed, 87380);
}

TEST_F(Movers, PerpetualPlatformStopsAndRestarts)
{
    Load(RowMap({{0}, {8, 128, 1}, {16}}));
    line_t tag1 = Trigger(1);
    // The first direction is the next draw of random class 16.
    const rng_t before = rng;
    // Draws the number the platform will draw, then puts the generator back as it was. It is done
    // after Load, so nothing the level start may draw can come between.
    const int expected = P_Random(16) & 1;
    rng = before;
    ASSERT_TRUE(EV_DoPlat(&tag1, PLAT_PERPETUAL_RAISE, 0));
    auto *plat = reinterpret_cast<plat_t *>(sectors[1].floordata);
    EXPECT_EQ(plat->low, 0);
    EXPECT_EQ(plat->high, 16 * U);
    EXPECT_EQ(plat->status, expected);
    const int status = plat->status;
    // Two tics at one unit take the floor from 8 to 10 or to 6. Neither is an end of its way
    // between 0 and 16, so the direction is still the first one.
    Run(2, 1);
    EXPECT_TRUE(EV_StopPlat(&tag1));
    EXPECT_EQ(plat->status, PLAT_IN_STASIS);
    // The stop remembers the direction here, since status itself now says only that the platform
    // rests. The restart takes it back from this field.
    EXPECT_EQ(plat->oldstatus, status);
    EXPECT_EQ(plat->thinker.function, nullptr);
    const fixed_t held = sectors[1].floorheight;
    Run(3, 1);
    EXPECT_EQ(sectors[1].floorheight, held);
    // A second stop must not save the resting state over the saved direction, or the restart would
    // have nothing to resume.
    EXPECT_TRUE(EV_StopPlat(&tag1)) << "again: nothing changes, still true";
    EXPECT_EQ(plat->oldstatus, status);
    EXPECT_FALSE(EV_DoPlat(&tag1, PLAT_PERPETUAL_RAISE, 0)) << "restarted, no new platform";
    EXPECT_EQ(plat->status, status);
    // Moves on by one unit from where it was held, in the saved direction, rather than starting
    // over from one end.
    EXPECT_EQ(Run(1, 1).back(), (held + (status == PLAT_UP ? U : -U)) / double(U));
}

TEST_F(Movers, TogglingPlatformReversesOnEachActivation)
{
    Load(RowMap({{0}, {0, 3, 1}, {0}}));
    line_t tag1 = Trigger(1);
    ASSERT_TRUE(EV_DoPlat(&tag1, PLAT_TOGGLE_UP_DOWN, 0));
    // Its "low" end is the ceiling height, its "high" end the floor: each
    // move passes the whole way in one tic.
    EXPECT_EQ(Run(2, 1), (std::vector<double>{3, 3}));
    // This kind never ends by itself, so the same object serves the later activations and the
    // pointer can be kept.
    auto *plat = reinterpret_cast<plat_t *>(sectors[1].floordata);
    EXPECT_EQ(plat->status, PLAT_IN_STASIS);
    // While the platform rests, the next activation turns it round and returns true, unlike the
    // perpetual kind, whose restart returns false.
    EXPECT_TRUE(EV_DoPlat(&tag1, PLAT_TOGGLE_UP_DOWN, 0));
    EXPECT_EQ(Run(2, 1), (std::vector<double>{0, 0}));
    EXPECT_EQ(plat->status, PLAT_IN_STASIS);
    EXPECT_TRUE(EV_DoPlat(&tag1, PLAT_TOGGLE_UP_DOWN, 0));
    EXPECT_EQ(Run(1, 1).back(), 3);
    EXPECT_TRUE(heard.empty());
}

TEST_F(Movers, RisingPlatformMeetsAThing)
{
    struct Row
    {
        const char *label;
        int type;
        int version;
        int floors;
        bool presses;
    };
    const Row rows[] = {
        {"toggle presses on at 109", PLAT_TOGGLE_UP_DOWN, 109, 0, true},
        {"lift reverses", PLAT_DOWN_WAIT_UP_STAY, 221, 0, false},
        {"toggle held back at 203", PLAT_TOGGLE_UP_DOWN, 203, 0, false},
        {"toggle presses on at 203 with comp_floors", PLAT_TOGGLE_UP_DOWN, 203, 1, true},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        // The platform rises from 0 toward 8 under a ceiling of 58, with a
        // 56-unit thing on it.
        kvtest::TicHarness &h = Load(RowMap({{0}, {0, 58, 1}, {8}}));
        // The thing is spawned before the platform starts and stands at the centre of sector 1.
        h.Spawn(96, 64, kThing);
        demo_version = row.version;
        comp[comp_floors] = row.floors;
        line_t tag1 = Trigger(1);
        ASSERT_TRUE(EV_DoPlat(&tag1, row.type, 0));
        auto *plat = reinterpret_cast<plat_t *>(sectors[1].floordata);
        // Both kinds would start by going down, so the rise is forced, with the same goal and
        // speed for each row.
        plat->status = PLAT_UP;
        plat->high = 8 * U;
        plat->speed = U;
        heard.clear();
        const std::vector<double> heights = Run(3, 1);
        if (row.presses)
        {
            EXPECT_EQ(heights, (std::vector<double>{1, 2, 3}));
            EXPECT_EQ(plat->status, PLAT_UP);
        }
        else if (row.type == PLAT_TOGGLE_UP_DOWN)
        {
            // At 2 there are exactly 56 units left under the ceiling of 58, so the third step is
            // the first that is blocked. The toggle is held but keeps its direction and would go
            // on once the way is clear.
            EXPECT_EQ(heights, (std::vector<double>{1, 2, 2}));
            EXPECT_EQ(plat->status, PLAT_UP);
        }
        else
        {
            EXPECT_EQ(heights[1], 2);
            EXPECT_EQ(plat->status, PLAT_DOWN);
            // The blocked lift turns round within the third tic, leveltime 2, and its start sound
            // shows it.
            EXPECT_EQ(heard, (std::vector<SoundEvent>{{2, sfx_pstart}}));
        }
    }
}

TEST_F(Movers, RaiseAndChangeForcedBackDown)
{
    for (int version : {109, 202})
    {
        SCOPED_TRACE(version);
        kvtest::TicHarness &h = Load(RowMap({{0}, {0, 57, 1}, {8}}));
        h.Spawn(96, 64, kThing);
        demo_version = version;
        line_t tag1 = Trigger(1);
        // At half a unit a tic the platform reaches 1, which leaves 56 units. The third tic is
        // blocked and turns it; two tics bring it back to 0 and one more notices the arrival, so
        // eight are enough.
        ASSERT_TRUE(EV_DoPlat(&tag1, PLAT_RAISE_AND_CHANGE, 8));
        // Blocked at 1: back down to 0, where it waits (109) or ends (202).
        Run(8, 1);
        EXPECT_EQ(sectors[1].floorheight, 0);
        EXPECT_EQ(sectors[1].floordata == nullptr, version == 202);
        if (version == 109)
        {
            EXPECT_EQ(reinterpret_cast<plat_t *>(sectors[1].floordata)->status, PLAT_WAITING);
        }
    }
}

// --- Searches ---

TEST_F(Movers, SearchesOnASectorWithNoLines)
{
    Load(RowMap({{0, 10}, {0, 10}}, true));
    sector_t &lonely = sectors[2];
    ASSERT_EQ(lonely.linecount, 0);
    // A floor of its own at 3 tells an answer taken from the sector itself apart from the fixed
    // limits.
    lonely.floorheight = 3 * U;
    lonely.tag = 2;
    BuildTagChains();
    for (int model : {0, 1})
    {
        SCOPED_TRACE(model ? "comp_model on" : "comp_model off");
        comp[comp_model] = model;
        // With no neighbours the searches return the limit they start from. Read as fixed point,
        // 0x83000000 is -32000 units, 0x7D000000 is 32000 and 0xFE0C0000 is -500; comp_model
        // chooses which limit applies.
        EXPECT_EQ(P_HighestSurroundingCeiling(&lonely), model ? 0 : fixed_t(0x83000000u));
        EXPECT_EQ(P_LowestSurroundingCeiling(&lonely), model ? 0x7FFFFFFF : 0x7D000000);
        EXPECT_EQ(P_HighestSurroundingFloor(&lonely), model ? fixed_t(0xFE0C0000u) : fixed_t(0x83000000u));
        EXPECT_EQ(P_LowestSurroundingFloor(&lonely), 3 * U);
        EXPECT_EQ(P_FindNextHighestFloor(&lonely, 3 * U), 3 * U);
        EXPECT_EQ(P_FindNextLowestFloor(&lonely, 3 * U), 3 * U);
        EXPECT_EQ(P_FindModelFloorSector(3 * U, 2), nullptr);
        EXPECT_EQ(P_FindModelCeilingSector(128 * U, 2), nullptr);
    }
    // The loop ended with the switch on, and the door below depends on the 32000-unit limit.
    comp[comp_model] = 0;
    line_t tag2 = Trigger(2);
    ASSERT_TRUE(EV_DoDoor(&tag2, DOOR_OPEN));
    // A door opens to 4 units below the lowest neighbour ceiling; with no neighbour that is the
    // limit itself, so the goal is 31996 units.
    EXPECT_EQ(reinterpret_cast<door_t *>(lonely.ceilingdata)->topheight, 0x7D000000 - 4 * U);
    lonely.lightlevel = 99;
    EV_LightTurnOnPartway(&tag2, U / 2);
    // Halfway between 0 and 99 is 49.5, and the fraction is cut off.
    EXPECT_EQ(lonely.lightlevel, 49) << "bright stays 0, dark is its own light";
}

TEST_F(Movers, SearchesOverNeighbours)
{
    Load(RowMap({{2, 10}, {5, 20}, {9, 30}, {1, 40}}));
    sector_t *s = sectors;
    EXPECT_EQ(P_AdjacentSector(s[1].lines[0], &s[1]), &s[0]);
    EXPECT_EQ(P_AdjacentSector(s[1].lines[0], &s[0]), &s[1]);
    // The search looks at sectors 0 and 2, with ceilings 10 and 30. Heights differ in each sector,
    // so a wrong neighbour would show in the result.
    EXPECT_EQ(P_HighestSurroundingCeiling(&s[1]), 30 * U);
    EXPECT_EQ(P_HighestSurroundingFloor(&s[1]), 9 * U);
    EXPECT_EQ(P_LowestSurroundingFloor(&s[1]), 2 * U);
    EXPECT_EQ(P_FindNextHighestFloor(&s[1], 5 * U), 9 * U);
    EXPECT_EQ(P_FindNextHighestFloor(&s[1], 9 * U), 9 * U) << "nothing above: unchanged";
    EXPECT_EQ(P_FindNextLowestFloor(&s[1], 5 * U), 2 * U);
    // Sector 2 has two lower neighbours, at 5 and at 1. The one nearest below wins, not the
    // lowest.
    EXPECT_EQ(P_FindNextLowestFloor(&s[2], 9 * U), 5 * U) << "the highest below";
    EXPECT_EQ(P_FindModelFloorSector(9 * U, 1), &s[2]);
    EXPECT_EQ(P_FindModelCeilingSector(10 * U, 1), &s[0]);
    EXPECT_EQ(P_FindModelFloorSector(7 * U, 1), nullptr);
    // Two neighbours at the same height: the first line wins.
    s[2].floorheight = 2 * U;
    EXPECT_EQ(P_FindModelFloorSector(2 * U, 1), &s[0]);
    // A one-sided line has no neighbour with comp_model on.
    comp[comp_model] = 1;
    EXPECT_EQ(P_AdjacentSector(s[0].lines[0], &s[0]), nullptr);
}

TEST_F(Movers, ModelSearchStopsEarlyBeforeLevel200)
{
    // Sector 1's lines: the line to sector 0 first (sector 0 has 4 lines),
    // then its walls and the line to sector 2 as the fourth, which the old
    // walk reaches only while the last neighbour had more lines.
    Load(RowMap({{0}, {0}, {7}}));
    // The old walk takes its bound from the neighbour it has just looked at: after the line to
    // sector 0 that bound is 3, so the fourth line, index 3, is never tried. The newer walk keeps
    // to sector 1's own four lines.
    sectors[0].linecount = 3;   // the walk stops before index 3
    for (int version : {109, 221})
    {
        SCOPED_TRACE(version);
        demo_version = version;
        EXPECT_EQ(P_FindModelFloorSector(7 * U, 1), version == 109 ? nullptr : &sectors[2]);
    }
    // The count is changed by hand and is put back to the true one before the level is torn down.
    sectors[0].linecount = 4;
}

TEST_F(Movers, PartialLight)
{
    Load(RowMap({{0, 128, 0, 96}, {0, 128, 1, 200}, {0, 128, 0, 160}}));
    line_t tag1 = Trigger(1);
    // The neighbours have light 96 and 160, so a half gives 96 + 64 / 2 = 128. Fractions below 0
    // or above 1 are held to the ends; -5 is a raw fixed-point value, just under zero.
    const struct
    {
        fixed_t fraction;
        int light;
    } rows[] = {{U / 2, 128}, {0, 96}, {U, 160}, {-5, 96}, {3 * U, 160}};
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.fraction);
        // Reset to a light outside the neighbours' range, so that no row can pass on the result of
        // the one before.
        sectors[1].lightlevel = 200;
        EV_LightTurnOnPartway(&tag1, row.fraction);
        EXPECT_EQ(sectors[1].lightlevel, row.light);
    }
}

// --- Music lines ---

TEST_F(Movers, MusicLines)
{
    struct Row
    {
        const char *label;
        int special;
        int side;
        int front_music, back_music;
        int playing;        // the level's music item afterwards (-1 none)
        int special_after;  // the line's special afterwards
    };
    // The level's default music is lump 77.
    const Row rows[] = {
        {"W1 looping from the front", 2057, 0, 40, 41, 40, 0},
        {"W1 without music on the crossed side is disarmed", 2057, 1, 40, 0, -1, 0},
        {"WR crossed from the back plays the lower texture's music", 2058, 1, 40, 41, 41, 2058},
        {"G1 play once", 2067, 0, 40, 41, 40, 0},
        {"SR without music changes nothing", 2060, 0, 0, 41, -1, 2060},
        {"W1 with default: no music falls back to the level's", 2087, 0, 0, 0, 77, 0},
        {"GR with default", 2092, 1, 40, 41, 41, 2092},
    };
    // Neither global belongs to the fixture. The checks in the loop are EXPECTs, so the restoring
    // lines at the end are reached even when a row fails.
    const int saved_warp = playback_warp;
    const musinfo_t saved_musinfo = musinfo;
    playback_warp = 0;   // fast-forward: the music is only recorded
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        Load(RowMap({{0}, {0}}));
        // Set on each pass: -1 then shows that the line chose no music, and entry 0 is what the
        // kinds with a default fall back to.
        musinfo.current_item = -1;
        musinfo.items[0] = 77;
        line_t *line = sectors[0].lines[3];   // the two-sided line
        line->special = static_cast<int16_t>(row.special);
        // Both music numbers sit on the front side, the top one for a crossing from the front and
        // the bottom one for a crossing from the back.
        side_t *front = &sides[line->sidenum[0]];
        front->special_top = row.front_music;
        front->special_bottom = row.back_music;
        EV_ChangeMusic(line, row.side);
        EXPECT_EQ(musinfo.current_item, row.playing);
        EXPECT_EQ(static_cast<uint16_t>(line->special), row.special_after);
    }
    playback_warp = saved_warp;
    musinfo = saved_musinfo;
}

// --- Secrets ---

class MoverSecrets : public testing::Test
{
  protected:
    // Two players are in the game, the first both console and display player, on a level with
    // three secrets. Counts and announcements are cleared so that each test starts from nothing
    // found and nothing said.
    void SetUp() override
    {
        saved_players_[0] = players[0];
        saved_players_[1] = players[1];
        memcpy(saved_ingame_, playeringame, sizeof(playeringame));
        // The slots have no names, so the order here and in TearDown must stay the same.
        saved_[0] = consoleplayer;
        saved_[1] = displayplayer;
        saved_[2] = totalsecret;
        saved_[3] = complete_milestones;
        saved_[4] = hud_secret_message;
        saved_[5] = announce_milestones;
        saved_[6] = announce_milestone_secrets;
        memset(playeringame, 0, sizeof(playeringame));
        playeringame[0] = playeringame[1] = 1;
        players[0].secretcount = players[1].secretcount = 0;
        players[0].announcement = players[1].announcement = nullptr;
        consoleplayer = displayplayer = 0;
        totalsecret = 3;
        complete_milestones = 0;
        hud_secret_message = 2;
        announce_milestones = announce_milestone_secrets = 1;
    }
    void TearDown() override
    {
        players[0] = saved_players_[0];
        players[1] = saved_players_[1];
        memcpy(playeringame, saved_ingame_, sizeof(playeringame));
        consoleplayer = saved_[0];
        displayplayer = saved_[1];
        totalsecret = saved_[2];
        complete_milestones = saved_[3];
        hud_secret_message = saved_[4];
        announce_milestones = saved_[5];
        announce_milestone_secrets = saved_[6];
    }
    player_t saved_players_[2];
    int saved_ingame_[MAXPLAYERS] = {};
    int saved_[7] = {};
};

TEST_F(MoverSecrets, AnnouncementsUntilTheLastSecret)
{
    // P_SecretRevealed does not count the secret itself; the player's count has to be raised
    // before the call, and the text shows it as it stands.
    players[0].secretcount = 1;
    P_SecretRevealed(&players[0]);
    ASSERT_NE(players[0].announcement, nullptr);
    EXPECT_STREQ(players[0].announcement, "Secret 1 of 3 revealed!");
    // This bit records that all secrets are found. One of three is not enough.
    EXPECT_EQ(complete_milestones & 4, 0);

    players[1].announcement = nullptr;
    players[1].secretcount = 1;
    P_SecretRevealed(&players[1]);
    EXPECT_EQ(players[1].announcement, nullptr) << "only the console player is told";

    hud_secret_message = 1;
    // Keeps the sum of both players at two, so that the milestone does not step in and the plain
    // text can be seen.
    players[1].secretcount = 0;
    players[0].secretcount = 2;
    P_SecretRevealed(&players[0]);
    EXPECT_STREQ(players[0].announcement, "A secret is revealed!");

    // Both players together found all three.
    players[0].announcement = nullptr;
    // One and two add up to the level's three. The milestone looks at the sum over the players,
    // while the numbered message used the player's own count.
    players[1].secretcount = 1;
    players[0].secretcount = 2;
    // With single messages off, the text below can come only from the milestone.
    hud_secret_message = 0;
    P_SecretRevealed(&players[0]);
    EXPECT_NE(complete_milestones & 4, 0);
    ASSERT_NE(players[0].announcement, nullptr);
    EXPECT_STREQ(players[0].announcement, "All secrets revealed!");
}

TEST_F(MoverSecrets, QuietSettings)
{
    // One player has all three secrets, and both ways of announcing are turned off, so the bit is
    // the only trace of the call.
    players[0].secretcount = 3;
    announce_milestone_secrets = 0;
    hud_secret_message = 0;
    P_SecretRevealed(&players[0]);
    EXPECT_NE(complete_milestones & 4, 0) << "the milestone counts even unannounced";
    EXPECT_EQ(players[0].announcement, nullptr);
    // The milestone is already recorded at this point and its announcement still off; the call
    // must leave the player's announcement null with this setting too.
    hud_secret_message = 3;
    P_SecretRevealed(&players[0]);
    EXPECT_EQ(players[0].announcement, nullptr);
}

} // namespace

} // namespace test_movers
