// Level start of the map's specials: which thinker each sector special
// makes and with what fields, how secrets are counted, the tag chains the
// tag searches walk, the scrollers, friction and pushers lines ask for (as
// tables per special and level), and the transfers.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "actors/p_mobj.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "frame/g_level.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_levelsvc.h"
#include "world/p_lights.h"
#include "world/p_scroll.h"
#include "world/p_setup.h"
#include "world/p_spec.h"

namespace test_spawn_specials
{

namespace
{

constexpr fixed_t U = FRACUNIT;

// A 256 x 256 room (sector 0) with a 64 x 64 side room (sector 1) joined by
// the two-sided line 4.  Line 0 runs (0,0)-(0,256); line 1 (0,256)-(256,256).
kvtest::MapData Rooms(int16_t special0 = 0)
{
    kvtest::MapData map;
    // Sector 1's light of 96 and sector 0's of 200 are what the light rows expect as minlight and
    // maxlight. Sector 1's ceiling of 100 gives the door row its topheight: 100 - 4 = 96.
    map.AddSector({0, 128, "FLOOR", "CEILING", 200, special0, 0});
    map.AddSector({0, 100, "FLOOR", "CEILING", 96, 0, 0});
    // The order of these calls fixes the line numbers that the tests use as indexes, so a new wall
    // belongs at the end. The count matters too: with eight lines the tag chains have eight
    // buckets, and the chain test works out its bucket from that.
    map.AddWall(0, 0, 0, 256, 0);
    map.AddWall(0, 256, 256, 256, 0);
    map.AddWall(256, 0, 0, 0, 0);
    map.AddWall(256, 256, 256, 64, 0);
    map.AddWall(256, 64, 256, 0, 0, 1);
    map.AddWall(256, 64, 320, 64, 1);
    map.AddWall(320, 64, 320, 0, 1);
    map.AddWall(320, 0, 256, 0, 1);
    return map;
}

// Walks the circular thinker list from the cap back to the cap and picks entries by their function
// pointer. The cast holds only if T begins with its thinker_t and matches the function given;
// nothing checks that pairing. Results keep the list's order, which the scroller and pusher tests
// compare as a sequence.
template <typename T>
std::vector<T *> Thinkers(void (*function)(thinker_t *))
{
    std::vector<T *> found;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        if (th->function == function)
        {
            found.push_back(reinterpret_cast<T *>(th));
        }
    }
    return found;
}

// Keeps the globals that the tests change and puts them back afterwards, so that no test depends
// on what ran before it. A test loads a map, edits lines and sectors in place, then calls
// P_SpawnSpecials and looks at the thinkers and fields it left.
class SpawnSpecials : public testing::Test
{
  protected:
    void SetUp() override
    {
        // TearDown reads these back by index, so the order here and there must stay the same.
        saved_ = {demo_version, deathmatch, timelimit, complete_milestones, totalsecret};
        demo_version = 221;
        deathmatch = 0;
        timelimit = 0;
        totalsecret = 0;
    }
    void TearDown() override
    {
        harness_.reset();
        demo_version = saved_[0];
        deathmatch = saved_[1];
        timelimit = saved_[2];
        complete_milestones = saved_[3];
        totalsecret = saved_[4];
    }
    void Load(const kvtest::MapData &map)
    {
        // The old harness is destroyed first. Without this reset, make_unique would build the new
        // one while the old one was still alive, as the assignment destroys the old only
        // afterwards.
        harness_.reset();
        harness_ = std::make_unique<kvtest::TicHarness>(map, 900, 140);
    }
    // Clears the thinkers and every line's special and tag, for a new row.
    void Fresh()
    {
        P_InitThinkers();
        for (int i = 0; i < numlines; ++i)
        {
            lines[i].special = 0;
            lines[i].tag = 0;
        }
        // A friction line writes into the sector itself, so the value would otherwise carry over
        // into the next row. Sector tags are left alone, which lets a test set them once before
        // its loop; movefactor is not restored here either.
        for (int i = 0; i < numsectors; ++i)
        {
            sectors[i].friction = ORIG_FRICTION_VALUE;
        }
    }
    static constexpr int ORIG_FRICTION_VALUE = 0xE800;
    std::unique_ptr<kvtest::TicHarness> harness_;
    std::vector<int> saved_;
};

TEST_F(SpawnSpecials, SectorSpecialsMakeTheirThinkers)
{
    // special_after is what the sector's special must read once spawning is done: 0 in most rows,
    // 9 still in place for the secret, and 96 for special 4. The check then looks at the thinkers
    // made for sector 0.
    struct Row
    {
        int special;
        int special_after;
        std::function<void(sector_t *)> check;
    };
    const std::vector<Row> rows = {
        {1, 0,
         [](sector_t *s) {
             auto f = Thinkers<lightflash_t>(T_LightFlashAdapter);
             // A failed ASSERT leaves just this lambda, which is enough to keep f[0] from being
             // read on an empty vector; the loop goes on with the next row.
             ASSERT_EQ(f.size(), 1u);
             EXPECT_EQ(f[0]->sector, s);
             EXPECT_EQ(f[0]->maxlight, 200);
             EXPECT_EQ(f[0]->minlight, 96);
             EXPECT_EQ(f[0]->maxtime, 64);
             EXPECT_EQ(f[0]->mintime, 7);
             // Masking a number with a maxtime of 64, a single bit, can give 0 or 64, and one more
             // than those are the two values accepted here.
             EXPECT_TRUE(f[0]->count == 1 || f[0]->count == 65) << f[0]->count;
         }},
        {2, 0,
         [](sector_t *s) {
             auto f = Thinkers<strobe_t>(T_StrobeFlashAdapter);
             ASSERT_EQ(f.size(), 1u);
             EXPECT_EQ(f[0]->sector, s);
             EXPECT_EQ(f[0]->darktime, 15);
             EXPECT_EQ(f[0]->minlight, 96);
             EXPECT_EQ(f[0]->maxlight, 200);
         }},
        {3, 0, [](sector_t *) { EXPECT_EQ(Thinkers<strobe_t>(T_StrobeFlashAdapter).at(0)->darktime, 35); }},
        {4, 96, [](sector_t *) { EXPECT_EQ(Thinkers<strobe_t>(T_StrobeFlashAdapter).at(0)->darktime, 15); }},
        {8, 0,
         [](sector_t *s) {
             auto g = Thinkers<glow_t>(T_GlowAdapter);
             ASSERT_EQ(g.size(), 1u);
             EXPECT_EQ(g[0]->sector, s);
             EXPECT_EQ(g[0]->minlight, 96);
             EXPECT_EQ(g[0]->maxlight, 200);
             EXPECT_EQ(g[0]->direction, -1);
         }},
        {9, 9, [](sector_t *) { EXPECT_EQ(totalsecret, 1); }},
        {10, 0,
         [](sector_t *s) {
             auto d = Thinkers<door_t>(T_VerticalDoorAdapter);
             ASSERT_EQ(d.size(), 1u);
             // The link is checked from the sector's side: ceilingdata must hold the address of
             // the door's own thinker member.
             EXPECT_EQ(s->ceilingdata, &d[0]->thinker);
             EXPECT_EQ(d[0]->type, 0);
             EXPECT_EQ(d[0]->direction, 0);
             EXPECT_EQ(d[0]->speed, 2 * U);
             EXPECT_EQ(d[0]->topcountdown, 1050);
             EXPECT_EQ(d[0]->line, nullptr);
         }},
        {12, 0,
         [](sector_t *) {
             auto f = Thinkers<strobe_t>(T_StrobeFlashAdapter);
             ASSERT_EQ(f.size(), 1u);
             EXPECT_EQ(f[0]->darktime, 35);
             // Special 12 has the same dark time as special 3, and 13 the same as 2, so the fixed
             // starting count is what these two rows add.
             EXPECT_EQ(f[0]->count, 1);
         }},
        {13, 0,
         [](sector_t *) {
             auto f = Thinkers<strobe_t>(T_StrobeFlashAdapter);
             ASSERT_EQ(f.size(), 1u);
             EXPECT_EQ(f[0]->darktime, 15);
             EXPECT_EQ(f[0]->count, 1);
         }},
        {14, 0,
         [](sector_t *s) {
             auto d = Thinkers<door_t>(T_VerticalDoorAdapter);
             ASSERT_EQ(d.size(), 1u);
             EXPECT_EQ(s->ceilingdata, &d[0]->thinker);
             EXPECT_EQ(d[0]->type, 4);
             EXPECT_EQ(d[0]->direction, 2);
             EXPECT_EQ(d[0]->speed, 2 * U);
             EXPECT_EQ(d[0]->topwait, 150);
             EXPECT_EQ(d[0]->topcountdown, 10500);
             EXPECT_EQ(d[0]->topheight, 96 * U);   // lowest neighbouring ceiling - 4
         }},
        {17, 0,
         [](sector_t *s) {
             auto f = Thinkers<fireflicker_t>(T_FireFlickerAdapter);
             ASSERT_EQ(f.size(), 1u);
             EXPECT_EQ(f[0]->sector, s);
             EXPECT_EQ(f[0]->maxlight, 200);
             // This minimum is 16 above the neighbour's light, 96 + 16 = 112, where the other
             // light thinkers go down to 96 itself.
             EXPECT_EQ(f[0]->minlight, 112);
             EXPECT_EQ(f[0]->count, 4);
         }},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(testing::Message() << "special " << row.special);
        Load(Rooms(static_cast<int16_t>(row.special)));
        // Zeroed after the load, so that the total covers just the call below.
        totalsecret = 0;
        P_SpawnSpecials();
        EXPECT_EQ(sectors[0].special, row.special_after);
        row.check(&sectors[0]);
    }
}

TEST_F(SpawnSpecials, SecretsCountedByTheirBits)
{
    // secrets is the number of secrets one sector may add, so 137 = 128 + 9, which has both the
    // bit and the low value 9, must still count once and not twice.
    struct Row
    {
        int special, secrets;
    };
    // 137 counts through bit 7 only; 41 has low bits 9 but is above 31.
    for (const Row &row : {Row{0, 0}, Row{9, 1}, Row{137, 1}, Row{41, 0}, Row{128, 1}, Row{128 + 17, 1}})
    {
        SCOPED_TRACE(testing::Message() << "special " << row.special);
        Load(Rooms(static_cast<int16_t>(row.special)));
        totalsecret = 0;
        // The milestone bit starts in the opposite state from the one expected, so that spawning
        // has to change it in every row: set beforehand where there is a secret to find, clear
        // where there is none.
        complete_milestones = row.secrets ? 4 : 0;
        P_SpawnSpecials();
        EXPECT_EQ(totalsecret, row.secrets);
        EXPECT_EQ(complete_milestones & 4, row.secrets ? 0 : 4);
    }
}

TEST_F(SpawnSpecials, TimeAndFragLimits)
{
    Load(Rooms());
    timelimit = 3;
    P_SpawnSpecials();
    EXPECT_EQ(levelTimer, 0);   // no deathmatch
    deathmatch = 1;
    P_SpawnSpecials();
    EXPECT_EQ(levelTimer, 1);
    // The limit is in minutes and the count in tics: at 35 tics a second a minute is 2100 tics, so
    // a limit of 3 gives 6300.
    EXPECT_EQ(levelTimeCount, 3 * 2100);
    EXPECT_EQ(levelFragLimit, 0);   // no -frags on the command line
}

TEST_F(SpawnSpecials, TagChainsYieldAscendingSectorsAndLines)
{
    Load(Rooms());
    // Two sectors only: tags 7 and -1 both land in bucket 1, so the chains
    // mix tags and the search must pick its own.
    sectors[0].tag = 7;
    sectors[1].tag = 7;
    lines[2].tag = -1;
    lines[5].tag = -1;
    lines[6].tag = 7;
    P_SpawnSpecials();
    line_t probe{};
    probe.tag = 7;
    std::vector<int> found;
    // The search takes the last sector found and returns the next one with the line's tag, or -1
    // at the end. Starting from -1 therefore visits sector 0 as well.
    for (int s = P_FindSectorFromLineTag(&probe, -1); s >= 0; s = P_FindSectorFromLineTag(&probe, s))
    {
        found.push_back(s);
    }
    EXPECT_EQ(found, (std::vector<int>{0, 1}));
    sectors[0].tag = -1;
    // The chains are built while specials are spawned, so a changed tag is seen only after another
    // call. Bucket 1 now holds sector 0 with tag -1 and sector 1 with tag 7, and the second search
    // below must pass over sector 1 and end.
    P_SpawnSpecials();
    probe.tag = -1;
    EXPECT_EQ(P_FindSectorFromLineTag(&probe, -1), 0);
    EXPECT_EQ(P_FindSectorFromLineTag(&probe, 0), -1);

    // Lines: bucket (uint32)-1 % 8 = 7.
    std::vector<int> chain;
    for (int i = lines[7].tag_chain_head; i >= 0; i = lines[i].tag_chain_next)
    {
        chain.push_back(i);
    }
    EXPECT_EQ(chain, (std::vector<int>{2, 5, 6}));   // tags -1 and 7 share bucket 7
    EXPECT_EQ(lines[6].tag_chain_next, -1);
}

// The fields of a scroller that the table compares. affectee is a side number for type 0 and a
// sector number for the other types; control is a sector number, or -1 when no sector drives the
// scroller.
struct Made
{
    int type;
    fixed_t dx, dy;
    int affectee, control, accel;
    bool operator==(const Made &) const = default;
};

// Lets a failed comparison print readable fields. It has to stay in the namespace of Made, as
// googletest finds it by argument-dependent lookup.
std::ostream &operator<<(std::ostream &os, const Made &m)
{
    return os << "{type " << m.type << ", " << m.dx << ", " << m.dy << ", affectee " << m.affectee << ", control "
              << m.control << ", accel " << m.accel << "}";
}

TEST_F(SpawnSpecials, ScrollersFromLineSpecials)
{
    Load(Rooms());
    sectors[1].tag = 5;
    // Line 0 runs (0,0)-(0,256): dx 0, dy 256 units, so sdy = 8.0.
    const fixed_t sdy = 8 * U;
    const int side0 = lines[0].sidenum[0];
    const int side4 = lines[4].sidenum[0], back4 = lines[4].sidenum[1];
    const int side6 = lines[6].sidenum[0];
    // The extra 4 makes the division inexact. -(24 * U + 4) / 8 is -196608.5, which truncates to
    // -196608, or -3 units; a right shift would give -196609. In the same way qy becomes -131072,
    // or -2 units.
    sides[side0].textureoffset = 24 * U + 4;   // / 8 truncates toward zero
    sides[side0].rowoffset = -16 * U - 4;
    const fixed_t qx = -(24 * U + 4) / 8, qy = (-16 * U - 4) / 8;
    struct Row
    {
        int version;
        int line, special, tag;
        std::vector<Made> made;
    };
    // Type 3 moves at 3/32 of the line's speed: 8 units * 3 >> 5 is 0.75. The two-sided specials
    // 2082 and 2083 give the faces opposite offsets, back side first, since a texture's direction
    // is mirrored when seen from behind. The order within a row is the order of the thinker list.
    const std::vector<Row> rows = {
        {221, 0, 250, 5, {{2, 0, sdy, 1, -1, 0}}},
        {221, 0, 251, 5, {{1, 0, sdy, 1, -1, 0}}},
        {221, 0, 252, 5, {{3, 0, (sdy * 3) >> 5, 1, -1, 0}}},
        {221, 0, 253, 5, {{1, 0, sdy, 1, -1, 0}, {3, 0, (sdy * 3) >> 5, 1, -1, 0}}},
        {221, 0, 245, 5, {{2, 0, sdy, 1, 0, 0}}},   // displacement: control = front sector
        {221, 0, 214, 5, {{2, 0, sdy, 1, 0, 1}}},   // accelerative
        {199, 0, 252, 5, {}},                        // carriers wait for later levels
        {199, 0, 253, 5, {}},
        {199, 0, 250, 5, {{2, 0, sdy, 1, -1, 0}}},
        {221, 0, 255, 0, {{0, -(24 * U + 4), -16 * U - 4, side0, -1, 0}}},
        {221, 0, 48, 0, {{0, U, 0, side0, -1, 0}}},
        {221, 0, 85, 0, {{0, -U, 0, side0, -1, 0}}},
        {221, 4, 2082, 0, {{0, -U, 0, back4, -1, 0}, {0, U, 0, side4, -1, 0}}},
        {221, 4, 2083, 0, {{0, U, 0, back4, -1, 0}, {0, -U, 0, side4, -1, 0}}},
        {221, 0, 1024, 9, {{0, qx, qy, side6, -1, 0}}},
        {221, 0, 1025, 9, {{0, qx, qy, side6, 0, 0}}},
        {221, 0, 1026, 9, {{0, qx, qy, side6, 0, 1}}},
        {221, 0, 2084, 9, {{0, -qx, qy, lines[4].sidenum[1], -1, 0}, {0, qx, qy, side4, -1, 0}, {0, qx, qy, side6, -1, 0}}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(testing::Message() << "special " << row.special << " at " << row.version);
        Fresh();
        demo_version = row.version;
        lines[row.line].special = static_cast<int16_t>(row.special);
        lines[row.line].tag = static_cast<int16_t>(row.tag);
        if (row.tag == 9)
        {
            lines[6].tag = 9;
            if (row.special == 2084)
            {
                lines[4].tag = 9;
            }
        }
        P_SpawnSpecials();
        std::vector<Made> made;
        for (scroller_t *s : Thinkers<scroller_t>(T_ScrollAdapter))
        {
            made.push_back({s->type, s->dx, s->dy, s->affectee, s->control, s->accel});
            if (s->control >= 0)
            {
                // A controlled scroller must start from the present height of its control sector,
                // here 0 + 128 units.
                EXPECT_EQ(s->last_height, sectors[s->control].floorheight + sectors[s->control].ceilingheight);
            }
        }
        EXPECT_EQ(made, row.made);
    }
}

TEST_F(SpawnSpecials, WallScrollFollowsTheFloorAndNeverItself)
{
    Load(Rooms());
    // Line 1 (0,256)-(256,256), dx 256: sdx = 8.0.  It scrolls the walls of
    // the lines tagged 3, itself included by tag but never by rule.
    lines[1].special = 254;
    lines[1].tag = 3;
    lines[0].tag = 3;   // dx 0, dy 256: length 256
    P_InitThinkers();
    for (int version : {202, 221})
    {
        SCOPED_TRACE(version);
        // Just the thinkers are cleared between versions; Fresh would also wipe the special and
        // the tags that the test has set up.
        P_InitThinkers();
        demo_version = version;
        lines[1].tag = 3;
        P_SpawnSpecials();
        auto made = Thinkers<scroller_t>(T_ScrollAdapter);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->affectee, lines[0].sidenum[0]);
        // (-sdy*dy' - sdx*dx') / d = 0 and (sdy*dx' - sdx*dy') / d = -8.0.
        EXPECT_NEAR(made[0]->dx, 0, 1);
        EXPECT_NEAR(made[0]->dy, -8 * U, 2);
    }
}

TEST_F(SpawnSpecials, ScrollByOffsetsWithoutTagIsFatal)
{
    Load(Rooms());
    lines[3].special = 1025;
    lines[3].tag = 0;
    // The death test runs the call in a child process, so the fatal exit does not end the test
    // run.
    EXPECT_DEATH(P_SpawnSpecials(), "Line 3 is missing a tag!");
}

TEST_F(SpawnSpecials, FrictionByLengthAndLevel)
{
    Load(Rooms());
    // Only the line's extent counts: make line 0 300 units long.
    const int friction_line = 0;
    // The extent is changed directly and the vertices stay where they are, so the level needs no
    // rebuilding.
    lines[0].dy = 300 * U;
    sectors[1].tag = 4;
    struct Row
    {
        int version;
        int friction, movefactor;
        bool thinker;
    };
    // 300 units: (300 * 0x1EB8 >> 7) + 0xD000 = 0x10007, capped from 203 on.
    const int raw = ((300 * 0x1EB8) >> 7) + 0xD000;
    // 300 * 0x1EB8 >> 7 is 18431, and 0xD000 brings raw to 71679, above 0x10000. The factor is
    // then (65682 - 71679) * 112 / 344, which truncates to -1952.
    const int raw_factor = ((0x10092 - raw) * 0x70) / 0x158;
    // At 199 the line does nothing and the sector keeps what the row started with. At 202 the
    // uncapped values go into both the sector and a thinker. At 203 friction stops at 0x10000 with
    // a factor of 32, and the sector's fields carry it without a thinker.
    for (const Row &row : {Row{199, 0xE800, 0, false}, Row{202, raw, raw_factor, true}, Row{203, 0x10000, 32, false}})
    {
        SCOPED_TRACE(row.version);
        Fresh();
        demo_version = row.version;
        sectors[1].movefactor = 0;
        lines[friction_line].special = 223;
        lines[friction_line].tag = 4;
        P_SpawnSpecials();
        EXPECT_EQ(sectors[1].friction, row.friction);
        EXPECT_EQ(sectors[1].movefactor, row.movefactor);
        auto f = Thinkers<friction_t>(T_FrictionAdapter);
        ASSERT_EQ(f.size(), row.thinker ? 1u : 0u);
        if (row.thinker)
        {
            EXPECT_EQ(f[0]->friction, raw);
            EXPECT_EQ(f[0]->movefactor, raw_factor);
            EXPECT_EQ(f[0]->affectee, 1);
        }
    }
}

TEST_F(SpawnSpecials, PushersFromLines)
{
    Load(Rooms());
    sectors[0].tag = 6;
    sectors[1].tag = 6;
    // Spawned once, before the loop, while Fresh clears the thinker list for each row. Row 226
    // still expects to find it, so that lookup must not depend on the list.
    mobj_t *source = harness_->Spawn(280, 32, 137);   // in sector 1 only
    struct Row
    {
        int special;
        std::vector<std::vector<int>> made;   // type, affectee, has source
    };
    // Line 1 is (0,256)-(256,256): x_mag 256, y_mag 0, magnitude 256.
    const std::vector<Row> rows = {
        {224, {{2, 0, 0}, {2, 1, 0}}},
        {225, {{3, 0, 0}, {3, 1, 0}}},
        {226, {{0, 1, 1}}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.special);
        Fresh();
        lines[1].special = static_cast<int16_t>(row.special);
        lines[1].tag = 6;
        P_SpawnSpecials();
        std::vector<std::vector<int>> made;
        for (pusher_t *p : Thinkers<pusher_t>(T_PusherAdapter))
        {
            made.push_back({p->type, p->affectee, p->source != nullptr});
            EXPECT_EQ(p->x_mag, 256);
            EXPECT_EQ(p->y_mag, 0);
            EXPECT_EQ(p->magnitude, 256);
            if (p->source)
            {
                EXPECT_EQ(p->source, source);
                // The radius is twice the magnitude in fixed point: 256 << 17 is 512 units. The
                // magnitudes themselves are whole units.
                EXPECT_EQ(p->radius, 256 << 17);
                EXPECT_EQ(p->x, source->x);
                EXPECT_EQ(p->y, source->y);
            }
        }
        EXPECT_EQ(made, row.made);
    }
    // Before level 200 no line pushes.
    Fresh();
    demo_version = 199;
    lines[1].special = 224;
    lines[1].tag = 6;
    P_SpawnSpecials();
    EXPECT_TRUE(Thinkers<pusher_t>(T_PusherAdapter).empty());
}

TEST_F(SpawnSpecials, TransfersToTaggedSectors)
{
    Load(Rooms());
    sectors[1].tag = 2;
    // Line 2 (256,0)-(0,0): dx -256, dy 0, facing 180 degrees, front sector 0.
    const int32_t untouched = sectors[0].floorlightsec;
    struct Row
    {
        int special;
        std::function<void(const sector_t &)> check;
    };
    // A light or height transfer stores the number of the line's front sector, which is 0. Offsets
    // take the line's vector with x negated: -(-256) gives +256 units. Rotations are 0u - angle,
    // where unsigned wrapping turns 0x80000000 into itself.
    const std::vector<Row> rows = {
        {213, [](const sector_t &s) { EXPECT_EQ(s.floorlightsec, 0); }},
        {261, [](const sector_t &s) { EXPECT_EQ(s.ceilinglightsec, 0); }},
        {242, [](const sector_t &s) { EXPECT_EQ(s.heightsec, 0); }},
        {2075, [](const sector_t &s) { EXPECT_EQ(s.tint, 77); }},
        {2048,
         [](const sector_t &s) {
             EXPECT_EQ(s.floor_xoffs, 256 * U);
             EXPECT_EQ(s.ceiling_xoffs, 0);
             EXPECT_EQ(s.floor_rotation, 0u);
         }},
        {2053,
         [](const sector_t &s) {
             EXPECT_EQ(s.floor_xoffs, 0);
             EXPECT_EQ(s.floor_rotation, 0u - lines[2].angle);
             EXPECT_EQ(s.ceiling_rotation, 0u - lines[2].angle);
         }},
        {2056,
         [](const sector_t &s) {
             EXPECT_EQ(s.ceiling_xoffs, 256 * U);
             EXPECT_EQ(s.floor_xoffs, 256 * U);
             EXPECT_EQ(s.ceiling_rotation, 0u - lines[2].angle);
         }},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.special);
        Fresh();
        sector_t &s = sectors[1];
        // These start at -1 because the expected answer is sector 0: a field left at 0 would pass
        // without any transfer.
        s.floorlightsec = s.ceilinglightsec = s.heightsec = -1;
        s.floor_xoffs = s.floor_yoffs = s.ceiling_xoffs = s.ceiling_yoffs = 0;
        s.floor_rotation = s.ceiling_rotation = 0;
        s.tint = 0;
        sides[lines[2].sidenum[0]].tint = 77;
        lines[2].special = static_cast<int16_t>(row.special);
        lines[2].tag = 2;
        P_SpawnSpecials();
        row.check(s);
        EXPECT_EQ(sectors[0].floorlightsec, untouched);   // untagged
    }
}

} // namespace

} // namespace test_spawn_specials
