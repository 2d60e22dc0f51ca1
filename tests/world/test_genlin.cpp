// Generalised line specials on small hand-built levels: which mover each
// special value starts (speed, destination, trigger, sound), the push and
// tag selection and busy rules, crusher restarts, stairs with their locks,
// direction toggle and compatibility rules, texture-relative targets and
// the generalised doors running tic by tic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/play_level.h"
#include "core/m_random.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "render/r_data.h"
#include "world/p_genlin.h"

namespace test_genlin
{

namespace
{

// One map unit in 16.16 fixed point. Whole heights in this file are multiplied by it; the largest,
// 32062 units in the texture tests, still fits in a signed 32-bit value.
constexpr fixed_t U = 0x10000;

// One call of the sound hook. The origin is kept just as an address to compare with a sector's
// soundorg, and is not read through.
struct Heard
{
    int sound;
    void *origin;
};
// Global because the hook is a plain function pointer and has no context argument through which a
// fixture could be passed. ResetWorld empties it, so sounds from one table row do not leak into
// the next.
std::vector<Heard> heard;

void RecordSound(void *origin, int sound, int)
{
    heard.push_back({sound, origin});
}

// Drops the origins and keeps the order of the calls, so that a result can be compared with a
// plain list of sound numbers.
std::vector<int> SoundsHeard()
{
    std::vector<int> sounds;
    for (const Heard &h : heard)
    {
        sounds.push_back(h.sound);
    }
    return sounds;
}

// A level built in code: sectors, lines between them (each line joins the
// line lists of its sectors), sides for every line and the tag chains.
struct GenLevel
{
    std::vector<sector_t> secs;
    std::vector<line_t> lns;
    std::vector<side_t> sds;
    // Storage behind the `lines` pointer of each sector. It has to live as long as the level is
    // installed.
    std::vector<std::vector<line_t *>> lists;
    // Front and back as sector indices, with -1 for no back. Pointers cannot be stored yet,
    // because adding another sector may move the array; Finish turns the indices into pointers.
    std::vector<std::pair<int, int>> ends;

    // Returns the new sector's index, which is what Line expects for its ends. Heights are given
    // in whole map units.
    int Sector(int floor, int ceiling, int floorpic, int tag = 0, int light = 160)
    {
        sector_t s{};
        s.floorheight = floor * U;
        s.ceilingheight = ceiling * U;
        s.floorpic = static_cast<int16_t>(floorpic);
        // Offsetting the ceiling flat by 100 shows in a result which plane a flat came from:
        // sector 0 of the table level has floor flat 1 and ceiling flat 101.
        s.ceilingpic = static_cast<int16_t>(floorpic + 100);
        s.tag = static_cast<int16_t>(tag);
        s.lightlevel = static_cast<int16_t>(light);
        // Stair links hold sector numbers, so the zero left by the initialiser would mean sector
        // 0. -1 stands for no link.
        s.prevsec = s.nextsec = -1;
        secs.push_back(s);
        return static_cast<int>(secs.size()) - 1;
    }

    // A line with the front sector `front` and the back sector `back` (-1:
    // one-sided).
    int Line(int front, int back, int tag = 0)
    {
        line_t l{};
        l.tag = static_cast<int16_t>(tag);
        l.flags = back >= 0 ? ML_TWOSIDED : 0;
        lns.push_back(l);
        ends.push_back({front, back});
        return static_cast<int>(lns.size()) - 1;
    }

    // Points everything at the arrays and installs them as the level.
    void Finish()
    {
        const int n = static_cast<int>(secs.size());
        lists.assign(n, {});
        sds.assign(lns.size() * 2, side_t{});
        for (size_t i = 0; i < lns.size(); ++i)
        {
            auto [front, back] = ends[i];
            line_t &l = lns[i];
            l.frontsector = &secs[front];
            l.backsector = back >= 0 ? &secs[back] : nullptr;
            l.sidenum[0] = static_cast<int32_t>(2 * i);
            l.sidenum[1] = back >= 0 ? static_cast<int32_t>(2 * i + 1) : -1;
            sds[2 * i].sector = &secs[front];
            sds[2 * i + 1].sector = back >= 0 ? &secs[back] : nullptr;
            lists[front].push_back(&l);
            // A line with the same sector on both sides is listed once, not twice.
            if (back >= 0 && back != front)
            {
                lists[back].push_back(&l);
            }
        }
        for (int i = 0; i < n; ++i)
        {
            // The data pointers are taken in a second loop, after all lists are filled, since a
            // push_back could still have moved them.
            secs[i].lines = lists[i].empty() ? nullptr : lists[i].data();
            secs[i].linecount = static_cast<int32_t>(lists[i].size());
            // All chain heads must be cleared before the next loop starts, because that loop
            // writes to the head of whichever sector serves as the bucket, not just to sector i.
            secs[i].tag_chain_head = secs[i].tag_chain_next = -1;
        }
        // Sectors are pushed onto the front of their chain, so going from last to first leaves
        // each chain in ascending order. With three sectors tagged 1, 0, 0, bucket 0 holds 1 then
        // 2, and bucket 1 holds 0.
        for (int i = n - 1; i >= 0; --i)
        {
            // The remainder is taken unsigned, so a negative tag would still give a bucket from 0
            // to n - 1 instead of a negative index.
            const uint32_t bucket = static_cast<uint32_t>(static_cast<int32_t>(secs[i].tag)) % static_cast<uint32_t>(n);
            secs[i].tag_chain_next = secs[bucket].tag_chain_head;
            secs[bucket].tag_chain_head = i;
        }
        // The game's globals point straight into the vectors, so a test that changes a sector
        // through S() changes what the movers see, even after Finish.
        sectors = secs.data();
        numsectors = n;
        lines = lns.data();
        numlines = static_cast<int>(lns.size());
        sides = sds.data();
        numsides = static_cast<int>(sds.size());
    }
};

// Base for the tests: it owns the level, records sounds and puts the globals that movers depend on
// into a known state.
struct GenlinBase : ::testing::Test
{
    GenLevel level;
    void (*saved_sound_hook)(void *, int, int) = nullptr;

    // The hook is saved here and not in ResetWorld, which tests call again between rows. Saving
    // there would store RecordSound itself, and the original could not be restored.
    void SetUp() override
    {
        saved_sound_hook = P_MoverSoundHook;
        ResetWorld();
    }

    // Brings movers, sounds and settings back to the defaults without touching the level. Table
    // tests call it for each row, before Build and before setting their own options, because it
    // would overwrite those options.
    void ResetWorld()
    {
        kvtest::ResetMovers();
        heard.clear();
        P_MoverSoundHook = RecordSound;
        demo_version = 221;
        strictmode = 0;
        beta_emulation = 0;
        // Tests that depend on a random choice set this to 0 or 1 after the reset.
        rng_override = -1;
        leveltime = gametic = 0;
        comp[comp_model] = comp[comp_floors] = comp[comp_doorlight] = 0;
        default_comp[comp_doorlight] = 0;
        numtextures = 0;
        textureheight = nullptr;
    }

    // The globals point into `level`, which is destroyed with the fixture, and in some tests at
    // local arrays. They are cleared here so that no later test reads freed memory.
    void TearDown() override
    {
        P_MoverSoundHook = saved_sound_hook;
        sectors = nullptr;
        numsectors = 0;
        lines = nullptr;
        numlines = 0;
        sides = nullptr;
        numsides = 0;
        numtextures = 0;
        textureheight = nullptr;
        demo_version = 0;
        beta_emulation = 0;
        rng_override = -1;
        P_InitThinkers();
        P_ClearActiveCeilings();
        P_ClearActivePlats();
    }

    // The reference is good until `level` is rebuilt; Build frees the old arrays, so references
    // and line pointers must be fetched again afterwards.
    sector_t &S(int i) { return level.secs[i]; }

    // Runs the mover attached in `slot` for up to `tics` tics, until it
    // ends, and returns a plane's height (units) after each tic.
    std::vector<double> Run(thinker_t *const &slot, const fixed_t &plane, int tics)
    {
        std::vector<double> heights;
        thinker_t *th = slot;
        // The slot is compared before each call, so a mover that has ended, and may no longer
        // exist, is not called again. `tics` is an upper bound that keeps a mover which does not
        // end from looping forever.
        for (int t = 0; t < tics && th && slot == th; ++t)
        {
            ++leveltime;
            ++gametic;
            th->function(th);
            heights.push_back(plane / double(U));
        }
        return heights;
    }
};

// The kinds occupy consecutive ranges of special values, so testing from the highest start
// downwards makes the first match the right one. 0x3857 lies below the door range and so starts a
// locked door. There is no lower bound: whatever is below the stairs range goes to the crusher.
bool DoGeneralised(line_t *line)
{
    const unsigned special = static_cast<uint16_t>(line->special);
    if (special >= GEN_FLOOR) return EV_DoGenFloor(line);
    if (special >= GEN_CEILING) return EV_DoGenCeiling(line);
    if (special >= GEN_DOOR) return EV_DoGenDoor(line);
    if (special >= GEN_LOCKED_DOOR) return EV_DoGenLockedDoor(line);
    if (special >= GEN_LIFT) return EV_DoGenLift(line);
    if (special >= GEN_STAIRS) return EV_DoGenStairs(line);
    return EV_DoGenCrusher(line);
}

// --- Which mover each special value starts ---

// Sector 0 (tag 1) is the one that moves: floor 0, ceiling 64.  Its
// neighbours: sector 1 (floor -16, ceiling 128) and sector 2 (floor 32,
// ceiling 96, flat 3, special 9).  Line 2 runs from sector 1 into sector 0
// (sector 0 is behind it) for the push triggers; line 3 is a tagged line
// in sector 2, whose front sector is the trigger model.
struct GenlinTable : GenlinBase
{
    // Assigning a new GenLevel first makes this usable for each row of a table; otherwise sectors
    // would pile up and keep the movers of the row before.
    void Build()
    {
        level = GenLevel{};
        level.Sector(0, 64, 1, 1);
        level.Sector(-16, 128, 2);
        level.Sector(32, 96, 3);
        level.Line(0, 1);
        level.Line(0, 2);
        // Tag 5 belongs to no sector. A push special that moves sector 0 must therefore have found
        // it behind the line, and a light tag of 5 must have come from this line.
        level.Line(1, 0, 5);
        level.Line(2, -1, 1);
        level.Finish();
        // The two values differ from each other and from zero, so a test can tell which field was
        // copied.
        S(2).special = 9;
        S(2).oldspecial = 4;
    }
};

// A common form for four kinds of mover, so that one table can describe them all. Several fields
// change meaning with the kind.
struct Started
{
    const char *kind;   // "floor", "ceiling", "plat" or "door"
    int type;
    fixed_t speed;
    // For plats this is the upper height, and for doors the top height, even when they set off
    // downwards: the closing door of 0x3C62 is listed with 92.
    fixed_t dest;       // the destination in the direction of travel
    // Plats have no direction field, so their status is stored here.
    int direction;
    int crush;          // floors and ceilings; doors: topwait; plats: wait
    int extra;          // floors/ceilings: flat taken; doors: lighttag; plats: low
    std::vector<int> sounds;
};

// The thinker function identifies the mover before the pointer is cast to its type. The floor slot
// is looked at first, so a sector with movers on both planes is described by its floor. A stopped
// mover has no function and comes out as "none".
Started Describe(sector_t &sector)
{
    if (sector.floordata && sector.floordata->function == T_MoveFloorAdapter)
    {
        auto *f = reinterpret_cast<floormover_t *>(sector.floordata);
        return {"floor", f->type, f->speed, f->floordestheight, f->direction, f->crush, f->texture, SoundsHeard()};
    }
    if (sector.floordata && sector.floordata->function == T_PlatRaiseAdapter)
    {
        auto *p = reinterpret_cast<plat_t *>(sector.floordata);
        // The low height is given in whole units, unlike the fixed-point destination: -16 in the
        // table means 16 units below zero.
        return {"plat", p->type, p->speed, p->high, p->status, p->wait, p->low / U, SoundsHeard()};
    }
    if (sector.ceilingdata && sector.ceilingdata->function == T_MoveCeilingAdapter)
    {
        auto *c = reinterpret_cast<ceiling_t *>(sector.ceilingdata);
        return {"ceiling", c->type, c->speed, c->direction == 1 ? c->topheight : c->bottomheight, c->direction,
                c->crush, c->texture, SoundsHeard()};
    }
    if (sector.ceilingdata && sector.ceilingdata->function == T_VerticalDoorAdapter)
    {
        auto *d = reinterpret_cast<door_t *>(sector.ceilingdata);
        return {"door", d->type, d->speed, d->topheight, d->direction, d->topwait, d->lighttag, SoundsHeard()};
    }
    return {"none", 0, 0, 0, 0, 0, 0, SoundsHeard()};
}

TEST_F(GenlinTable, SpecialNumbersStartTheirMovers)
{
    struct Row
    {
        const char *label;
        unsigned special;
        int line;   // 3: tagged line in sector 2; 2: push line into sector 0
        Started want;
    };
    // Expected heights follow from the neighbours of sector 0. The lowest neighbour ceiling is
    // min(128, 96) = 96, so doors open to 96 - 4 = 92. The highest neighbour floor is 32 and the
    // lowest -16. Crushers stop at 0 + 8 = 8. A lift to the lowest ceiling would aim at 96, above
    // its own floor, so its low height stays at 0.
    const Row rows[] = {
        {"0x71C9 floor WR 2/tic up to lowest neighbour ceiling, crushing", 0x71C9, 3,
         {"floor", FLOOR_GEN, 2 * U, 96 * U, 1, 1, 1, {}}},
        {"0x6880 floor W1 1/tic down to lowest neighbour floor, flat of the trigger's sector", 0x6880, 3,
         {"floor", FLOOR_GEN_CHANGE_TEXTURE, U, -16 * U, -1, 0, 3, {}}},
        {"0x6481 floor WR down to lowest floor, flat and special cleared", 0x6481, 3,
         {"floor", FLOOR_GEN_CHANGE_ZERO, U, -16 * U, -1, 0, 3, {}}},
        {"0x6C81 floor WR down, flat and special copied", 0x6C81, 3,
         {"floor", FLOOR_GEN_CHANGE_TYPE, U, -16 * U, -1, 0, 3, {}}},
        {"0x635C floor G1 8/tic up by 24", 0x635C, 3, {"floor", FLOOR_GEN, 8 * U, 24 * U, 1, 0, 1, {}}},
        {"0x63DD floor GR 8/tic up by 32", 0x63DD, 3, {"floor", FLOOR_GEN, 8 * U, 32 * U, 1, 0, 1, {}}},
        {"0x6047 floor PR up to highest neighbour floor on the sector behind", 0x6047, 2,
         {"floor", FLOOR_GEN, U, 32 * U, 1, 0, 1, {}}},
        {"0x6243 floor SR up to own ceiling", 0x6243, 3, {"floor", FLOOR_GEN, U, 64 * U, 1, 0, 1, {}}},
        {"0x6141 floor WR up to next neighbour floor", 0x6141, 3, {"floor", FLOOR_GEN, U, 32 * U, 1, 0, 1, {}}},
        {"0x6101 floor WR down to next neighbour floor", 0x6101, 3, {"floor", FLOOR_GEN, U, -16 * U, -1, 0, 1, {}}},
        {"0x4053 ceiling SR 4/tic up to highest neighbour ceiling", 0x4053, 3,
         {"ceiling", CEIL_GEN, 4 * U, 128 * U, 1, 0, 101, {}}},
        {"0x5202 ceiling S1 down to own floor, crushing", 0x5202, 3, {"ceiling", CEIL_GEN, U, 0, -1, 1, 101, {}}},
        {"0x4140 ceiling W1 up to next neighbour ceiling", 0x4140, 3, {"ceiling", CEIL_GEN, U, 96 * U, 1, 0, 101, {}}},
        {"0x4100 ceiling W1 down to next ceiling below (none: stays)", 0x4100, 3,
         {"ceiling", CEIL_GEN, U, 64 * U, -1, 0, 101, {}}},
        {"0x4181 ceiling WR down to highest neighbour floor", 0x4181, 3, {"ceiling", CEIL_GEN, U, 32 * U, -1, 0, 101, {}}},
        {"0x4841 ceiling WR up to highest ceiling, flat only", 0x4841, 3,
         {"ceiling", CEIL_GEN_CHANGE_TEXTURE, U, 128 * U, 1, 0, 103, {}}},
        {"0x2FC9 silent crusher WR 2/tic to 8 above the floor", 0x2FC9, 3,
         {"ceiling", CEIL_GEN_SILENT_CRUSHER, 2 * U, 8 * U, -1, 1, 101, {}}},
        {"0x2F9A crusher S1 8/tic", 0x2F9A, 3, {"ceiling", CEIL_GEN_CRUSHER, 8 * U, 8 * U, -1, 1, 101, {}}},
        {"0x344B lift SR 4/tic wait 105 to lowest floor", 0x344B, 3,
         {"plat", PLAT_GEN_LIFT, 4 * U, 0, PLAT_DOWN, 105, -16, {sfx_pstart}}},
        {"0x3503 lift SR 2/tic wait 35 to next lower floor", 0x3503, 3,
         {"plat", PLAT_GEN_LIFT, 2 * U, 0, PLAT_DOWN, 35, -16, {sfx_pstart}}},
        {"0x3680 lift W1 2/tic wait 175 to lowest ceiling (above: the floor)", 0x3680, 3,
         {"plat", PLAT_GEN_LIFT, 2 * U, 0, PLAT_DOWN, 175, 0, {sfx_pstart}}},
        {"0x3741 perpetual lift WR wait 105 between -16 and 32", 0x3741, 3,
         {"plat", PLAT_GEN_PERPETUAL, 2 * U, 32 * U, PLAT_DOWN, 105, -16, {sfx_pstart}}},
        {"0x3D17 door PR 8/tic open-wait-close 150, light tag of the line", 0x3D17, 2,
         {"door", DOOR_GEN_BLAZE_RAISE, 8 * U, 92 * U, 1, 150, 5, {sfx_bdopn}}},
        {"0x3C62 door S1 close and stay", 0x3C62, 3, {"door", DOOR_GEN_CLOSE, 2 * U, 92 * U, -1, 35, 0, {sfx_dorcls}}},
        {"0x3C5A door S1 16/tic close-wait-open", 0x3C5A, 3,
         {"door", DOOR_GEN_BLAZE_CLOSE_WAIT_OPEN, 16 * U, 64 * U, -1, 35, 0, {sfx_bdcls}}},
        {"0x3F22 door S1 open and stay, delay field 1050", 0x3F22, 3,
         {"door", DOOR_GEN_OPEN, 2 * U, 92 * U, 1, 1050, 0, {sfx_doropn}}},
        {"0x3862 locked door S1 red card, open and stay", 0x3862, 3,
         {"door", DOOR_GEN_OPEN, 2 * U, 92 * U, 1, 150, 0, {sfx_doropn}}},
        {"0x3857 locked door PR blazing, open-wait-close", 0x3857, 2,
         {"door", DOOR_GEN_BLAZE_RAISE, 8 * U, 92 * U, 1, 150, 5, {sfx_bdopn}}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        ResetWorld();
        Build();
        // Fixes the starting direction of the perpetual lift: 1 makes it go down first, while 0,
        // used in the restart test, makes it go up. It must follow ResetWorld, which sets it back
        // to -1.
        rng_override = 1;
        line_t *line = &level.lns[row.line];
        line->special = static_cast<int16_t>(row.special);
        EXPECT_TRUE(DoGeneralised(line));
        const Started got = Describe(S(0));
        EXPECT_STREQ(got.kind, row.want.kind);
        EXPECT_EQ(got.type, row.want.type);
        EXPECT_EQ(got.speed, row.want.speed);
        EXPECT_EQ(got.dest, row.want.dest);
        EXPECT_EQ(got.direction, row.want.direction);
        EXPECT_EQ(got.crush, row.want.crush);
        EXPECT_EQ(got.extra, row.want.extra);
        EXPECT_EQ(got.sounds, row.want.sounds);
        // Sector 1 touches sector 0 but is not selected by either trigger line. It must stay idle,
        // which catches a special that moves the wrong side of a line.
        EXPECT_EQ(S(1).floordata, nullptr);
        EXPECT_EQ(S(1).ceilingdata, nullptr);
    }
}

TEST_F(GenlinTable, ChangeTypesCarryTheModelSpecials)
{
    Build();
    line_t *line = &level.lns[3];
    line->special = static_cast<int16_t>(0x6C81);
    ASSERT_TRUE(EV_DoGenFloor(line));
    auto *f = reinterpret_cast<floormover_t *>(S(0).floordata);
    // Both values come from sector 2, the front sector of the trigger line.
    EXPECT_EQ(f->newspecial, 9);
    EXPECT_EQ(f->oldspecial, 4);

    // Sector 0 now has special 7 and the model sector 9, so the zero expected below can be neither
    // of them copied by mistake.
    S(0).special = 7;
    line->special = static_cast<int16_t>(0x4481);   // ceiling down, change 1
    // The floor mover started above is still attached. The ceiling can start all the same, because
    // at this compatibility level the two planes are busy independently.
    ASSERT_TRUE(EV_DoGenCeiling(line));
    auto *c = reinterpret_cast<ceiling_t *>(S(0).ceilingdata);
    EXPECT_EQ(c->type, CEIL_GEN_CHANGE_ZERO);
    EXPECT_EQ(c->newspecial, 0);
    EXPECT_EQ(c->tag, 1);
    // A started ceiling also has to be on the active list; here it is the first entry.
    EXPECT_EQ(activeceilings ? activeceilings->ceiling : nullptr, c);
}

// With a numeric model, the flat comes from a neighbour whose plane already lies at the
// destination height. If there is none, the mover falls back to the plain type and keeps its own
// flat, 1.
TEST_F(GenlinTable, NumericModelsAreSearchedAtTheDestination)
{
    const struct
    {
        const char *label;
        unsigned special;
        int neighbour_ceiling;   // of sector 1
        int type;
        int texture;
    } rows[] = {
        {"floor to highest floor (32): sector 2 lies there", 0x6861, 128, FLOOR_GEN_CHANGE_TEXTURE, 3},
        {"floor up 24: no neighbour floor there, no change", 0x6B61, 128, FLOOR_GEN, 1},
        {"floor to own ceiling: searched by ceiling height, floor flat copied", 0x6A61, 64,
         FLOOR_GEN_CHANGE_TEXTURE, 2},
        {"floor to own ceiling, no neighbour ceiling there", 0x6A61, 128, FLOOR_GEN, 1},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.label);
        ResetWorld();
        Build();
        S(1).ceilingheight = row.neighbour_ceiling * U;
        level.lns[3].special = static_cast<int16_t>(row.special);
        ASSERT_TRUE(EV_DoGenFloor(&level.lns[3]));
        auto *f = reinterpret_cast<floormover_t *>(S(0).floordata);
        EXPECT_EQ(f->type, row.type);
        EXPECT_EQ(f->texture, row.texture);
    }
}

TEST_F(GenlinTable, PerpetualLiftLineRestartsStoppedPlatforms)
{
    Build();
    line_t *line = &level.lns[3];
    line->special = static_cast<int16_t>(0x3741);
    // Starts the lift upwards, so that the restart below can be seen to bring back the earlier
    // status, PLAT_UP, and not just any moving one.
    rng_override = 0;
    ASSERT_TRUE(EV_DoGenLift(line));
    auto *plat = reinterpret_cast<plat_t *>(S(0).floordata);
    EXPECT_EQ(plat->status, PLAT_UP);
    ASSERT_EQ(activeplats ? activeplats->plat : nullptr, plat);
    ASSERT_TRUE(EV_StopPlat(line));
    EXPECT_EQ(plat->status, PLAT_IN_STASIS);
    // Restarted, but no sector was free: false.
    EXPECT_FALSE(EV_DoGenLift(line));
    EXPECT_EQ(plat->status, PLAT_UP);
    EXPECT_EQ(plat->thinker.function, T_PlatRaiseAdapter);
    // Other lift targets restart nothing.
    ASSERT_TRUE(EV_StopPlat(line));
    // This special has the same tag but a fixed target instead of the perpetual one. The sector is
    // still held by the stopped platform, so nothing new starts either.
    line->special = static_cast<int16_t>(0x3441);
    EXPECT_FALSE(EV_DoGenLift(line));
    EXPECT_EQ(plat->status, PLAT_IN_STASIS);
}

// The model bit alone must not select a model: without a change type, the floor keeps its own
// flat.
TEST_F(GenlinTable, NumericModelWithoutChangeTakesNoModel)
{
    Build();
    line_t *line = &level.lns[3];
    line->special = static_cast<int16_t>(0x60A1);   // model bit, change 0
    ASSERT_TRUE(EV_DoGenFloor(line));
    auto *f = reinterpret_cast<floormover_t *>(S(0).floordata);
    EXPECT_EQ(f->type, FLOOR_GEN);
    EXPECT_EQ(f->texture, 1);
}

// Follows sector 0 through a series of calls, each depending on the movers left by the one before,
// so the order of the steps matters.
TEST_F(GenlinTable, SelectionBusyAndPushRules)
{
    Build();
    line_t *push = &level.lns[2];
    line_t *tagged = &level.lns[3];

    // A push line without a sector behind it starts nothing.
    level.lns[3].special = static_cast<int16_t>(0x6007);
    // The line's tag would match sector 0, but a push special looks behind the line and does not
    // fall back to the tag.
    EXPECT_FALSE(EV_DoGenFloor(tagged));   // one-sided, push: no back sector
    EXPECT_EQ(S(0).floordata, nullptr);

    // A busy floor is skipped; the ceiling of the same sector may still move.
    tagged->special = static_cast<int16_t>(0x6001);
    ASSERT_TRUE(EV_DoGenFloor(tagged));
    EXPECT_FALSE(EV_DoGenFloor(tagged));
    push->special = static_cast<int16_t>(0x6007);
    // The push line reaches sector 0 by another route, through its back side, and meets the same
    // busy floor.
    EXPECT_FALSE(EV_DoGenFloor(push));
    tagged->special = static_cast<int16_t>(0x4001);
    // This ceiling mover is what makes the door and the crusher below fail.
    EXPECT_TRUE(EV_DoGenCeiling(tagged));
    // Doors and crushers are ceiling movers.
    tagged->special = static_cast<int16_t>(0x3C01);
    EXPECT_FALSE(EV_DoGenDoor(tagged));
    tagged->special = static_cast<int16_t>(0x2F81);
    EXPECT_FALSE(EV_DoGenCrusher(tagged));

    // At the oldest levels any mover makes a sector busy for every kind.
    ResetWorld();
    Build();
    // Build has freed the old lines, so the pointer is fetched again. `push` still refers to the
    // old array and must not be used from here on.
    tagged = &level.lns[3];
    demo_version = 109;
    tagged->special = static_cast<int16_t>(0x6001);
    ASSERT_TRUE(EV_DoGenFloor(tagged));
    tagged->special = static_cast<int16_t>(0x4001);
    EXPECT_FALSE(EV_DoGenCeiling(tagged));
}

// With four sectors, tag 4 falls into bucket 4 % 4 = 0, the same as the untagged sector 3. The
// walk therefore has to compare tags and cannot take the whole chain.
TEST_F(GenlinBase, TagWalkStartsEveryFreeTaggedSector)
{
    level.Sector(0, 64, 1, 4);
    level.Sector(0, 64, 1, 4);
    level.Sector(0, 64, 1, 4);
    level.Sector(-8, 64, 1);
    level.Line(0, 3);
    level.Line(1, 3);
    level.Line(2, 3);
    level.Line(3, -1, 4);
    level.Finish();
    // A bare thinker that does nothing except occupy the floor slot of sector 1. The walk must
    // pass over it and go on to sector 2.
    thinker_t busy{};
    S(1).floordata = &busy;
    line_t *line = &level.lns[3];
    line->special = static_cast<int16_t>(0x344B);
    EXPECT_TRUE(EV_DoGenLift(line));
    EXPECT_NE(S(0).floordata, nullptr);
    EXPECT_NE(S(2).floordata, nullptr);
    // Two sounds, in sector order: the busy sector neither moves nor makes a sound.
    EXPECT_EQ(SoundsHeard(), (std::vector<int>{sfx_pstart, sfx_pstart}));
    EXPECT_EQ(heard[0].origin, &S(0).soundorg);
    EXPECT_EQ(heard[1].origin, &S(2).soundorg);
}

TEST_F(GenlinTable, BetaLiftsMoveAtTheOldSpeeds)
{
    // 43690 is two thirds of a unit, 65536 * 2 / 3, rounded down. Each further speed is exactly
    // twice the one before: 87380, where rounding four thirds of a unit directly would give 87381.
    const std::pair<unsigned, fixed_t> rows[] = {{0x3403, 43690}, {0x340B, 87380}, {0x3413, 174760}, {0x341B, 349520}};
    for (auto [special, speed] : rows)
    {
        SCOPED_TRACE(special);
        ResetWorld();
        Build();
        beta_emulation = 1;
        level.lns[3].special = static_cast<int16_t>(special);
        ASSERT_TRUE(EV_DoGenLift(&level.lns[3]));
        EXPECT_EQ(reinterpret_cast<plat_t *>(S(0).floordata)->speed, speed);
    }
}

TEST_F(GenlinTable, CrusherLineRestartsStoppedCrushers)
{
    Build();
    line_t *tagged = &level.lns[3];
    tagged->special = static_cast<int16_t>(0x2F81);
    ASSERT_TRUE(EV_DoGenCrusher(tagged));
    auto *c = reinterpret_cast<ceiling_t *>(S(0).ceilingdata);
    ASSERT_TRUE(EV_CeilingCrushStop(tagged));
    // Stopping leaves the crusher attached to its sector but takes away its direction and its
    // function. The restart has to bring back both.
    EXPECT_EQ(c->direction, 0);
    EXPECT_EQ(c->thinker.function, nullptr);

    // A push line of the same tag without a sector behind it only restarts.
    line_t lone{};
    lone.tag = 1;
    lone.frontsector = &S(2);
    lone.special = static_cast<int16_t>(0x2F87);
    EXPECT_TRUE(EV_DoGenCrusher(&lone));
    EXPECT_EQ(c->direction, -1);
    EXPECT_EQ(c->thinker.function, T_MoveCeilingAdapter);
    // Nothing stopped, sector busy: nothing to do.
    EXPECT_FALSE(EV_DoGenCrusher(&lone));
}

TEST_F(GenlinTable, DoorLightTagFollowsTheSwitch)
{
    const struct
    {
        const char *label;
        int line;
        int strict, comp_value, default_value;
        int lighttag;
    } rows[] = {
        {"push line, switch off", 2, 0, 0, 0, 5},
        {"push line, configured switch on", 2, 0, 0, 1, 0},
        {"strict mode reads the game's value (off)", 2, 1, 0, 1, 5},
        {"strict mode reads the game's value (on)", 2, 1, 1, 0, 0},
        {"switch line never drives lights", 3, 0, 0, 0, 0},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.label);
        ResetWorld();
        Build();
        strictmode = row.strict;
        comp[comp_doorlight] = row.comp_value;
        default_comp[comp_doorlight] = row.default_value;
        line_t *line = &level.lns[row.line];
        line->special = static_cast<int16_t>(row.line == 2 ? 0x3C07 : 0x3C03);
        ASSERT_TRUE(EV_DoGenDoor(line));
        EXPECT_EQ(reinterpret_cast<door_t *>(S(0).ceilingdata)->lighttag, row.lighttag);
    }
}

// --- Doors tic by tic ---

TEST_F(GenlinTable, DoorAlreadyOpenIsSilentButWaitsAndCloses)
{
    Build();
    S(0).ceilingheight = 92 * U;   // the open height: lowest neighbour ceiling - 4
    // The gap of 8 units is less than one step of 16, so the door closes in a single tic: 92 - 16
    // = 76 is below the floor and is stopped at 84.
    S(0).floorheight = 84 * U;
    line_t *line = &level.lns[3];
    line->special = static_cast<int16_t>(0x3C1B);   // 16/tic, open-wait-close, 35 tics
    ASSERT_TRUE(EV_DoGenDoor(line));
    EXPECT_TRUE(heard.empty());
    // The limit of 40 is more than needed. The run ends by itself after 1 + 35 + 1 = 37 tics, when
    // the door lets go of its sector.
    const std::vector<double> h = Run(S(0).ceilingdata, S(0).ceilingheight, 40);
    // One tic to find itself open, 35 waiting, then it closes 16 a tic.
    ASSERT_EQ(h.size(), 37u);
    EXPECT_EQ(h[0], 92);
    EXPECT_EQ(h[35], 92);
    EXPECT_EQ(h[36], 84);
    EXPECT_EQ(S(0).ceilingdata, nullptr);
}

TEST_F(GenlinTable, CloseWaitOpenDoorReopensToItsHeight)
{
    Build();
    S(0).floorheight = 0;
    // Well below the usual open height of 92, so the test shows that the door returns to where it
    // started and not to the height under its neighbours.
    S(0).ceilingheight = 8 * U;
    line_t *line = &level.lns[3];
    line->special = static_cast<int16_t>(0x3C43);   // 2/tic, close-wait-open, 35 tics
    ASSERT_TRUE(EV_DoGenDoor(line));
    const std::vector<double> h = Run(S(0).ceilingdata, S(0).ceilingheight, 60);
    // Down to the floor, arrival, 35 tics of waiting, back up to 8.
    std::vector<double> want = {6, 4, 2};
    // One tic moves the ceiling from 2 to 0, one more finds that it has arrived, and 35 are spent
    // waiting, which makes 37 readings of zero. The second 8 at the end is likewise the tic that
    // finds the door at its destination.
    want.insert(want.end(), 37, 0.0);
    for (double v : {2.0, 4.0, 6.0, 8.0, 8.0})
    {
        want.push_back(v);
    }
    EXPECT_EQ(h, want);
    EXPECT_EQ(S(0).ceilingdata, nullptr);
}

// --- Texture-relative destinations ---

TEST_F(GenlinTable, TextureRelativeTargets)
{
    // Texture heights by texture number. The global points at this local array, and TearDown
    // clears it after the test.
    fixed_t heights[4] = {0, 24 * U, 72 * U, 16 * U};
    const struct
    {
        const char *label;
        bool comp_model;
        int bottom_texture;   // on line 0's back side; 0: none
        int top_texture;
        unsigned special;
        int start;
        fixed_t dest;
    } rows[] = {
        {"floor up, no lower texture, new model: 32000", false, 0, 0, 0x62C1, 0, 32000 * U},
        {"floor down, no lower texture, new model: -32000", false, 0, 0, 0x6281, 0, -32000 * U},
        {"floor up, no lower texture, old model: 32767 clamped", true, 0, 0, 0x62C1, 0, 32000 * U},
        {"floor down, old model", true, 0, 0, 0x6281, 0, -32000 * U},
        {"floor up by the shortest lower texture (24)", false, 1, 0, 0x62C1, 0, 24 * U},
        {"floor down by 24 from 40", false, 1, 0, 0x6281, 40, 16 * U},
        {"floor up near the limit clamps", false, 2, 0, 0x62C1, 31990, 32000 * U},
        {"ceiling up by the shortest upper texture (16)", false, 0, 3, 0x42C1, 0, 80 * U},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.label);
        ResetWorld();
        Build();
        numtextures = 4;
        textureheight = heights;
        comp[comp_model] = row.comp_model;
        level.sds[1].bottomtexture = static_cast<int16_t>(row.bottom_texture);
        level.sds[1].toptexture = static_cast<int16_t>(row.top_texture);
        // The floor may start far above the ceiling here, because the mover is started but not
        // run; the test reads nothing but its destination.
        S(0).floorheight = row.start * U;
        line_t *line = &level.lns[3];
        line->special = static_cast<int16_t>(row.special);
        ASSERT_TRUE(DoGeneralised(line));
        EXPECT_EQ(Describe(S(0)).dest, row.dest);
    }
}

// --- Stairs ---

// Sectors 0..2 share flat 5 and run 0 -> 1 -> 2; sector 3 (flat 6) follows
// sector 2; sector 4 (flat 5) is a second neighbour of sector 0, reached
// only when sector 1 cannot be taken.  Sector 0 carries tag 2.
struct GenlinStairs : GenlinBase
{
    // Points into the current level, so each Build sets it again.
    line_t *trigger = nullptr;

    // The base has to run first: it saves the sound hook and resets the world before the level is
    // installed.
    void SetUp() override
    {
        GenlinBase::SetUp();
        Build();
    }

    void Build()
    {
        level = GenLevel{};
        level.Sector(0, 128, 5, 2);
        level.Sector(0, 128, 5);
        level.Sector(0, 128, 5);
        level.Sector(0, 128, 6);
        level.Sector(0, 128, 5);
        // The line to sector 1 comes before the line to sector 4, so the search for the next step
        // meets sector 1 first.
        level.Line(0, 1);
        level.Line(0, 4);
        level.Line(1, 2);
        level.Line(2, 3);
        level.Line(3, -1, 2);
        level.Line(3, 0);   // push line: sector 0 behind it
        level.Finish();
        trigger = &level.lns[4];
    }

    // Gives -1 for a sector without a stair step, a value that no expected step height takes. The
    // floor slot is read as a floor mover without looking at its function, so it must be empty or
    // hold a real one.
    std::vector<double> Destinations()
    {
        std::vector<double> d;
        for (sector_t &s : level.secs)
        {
            auto *f = reinterpret_cast<floormover_t *>(s.floordata);
            d.push_back(f && f->type == FLOOR_GEN_BUILD_STAIR ? f->floordestheight / double(U) : -1);
        }
        return d;
    }

    // Runs every step to its destination.
    void Settle()
    {
        for (int t = 0; t < 2000; ++t)
        {
            ++leveltime;
            bool moving = false;
            for (sector_t &s : level.secs)
            {
                if (s.floordata && s.floordata->function == T_MoveFloorAdapter)
                {
                    s.floordata->function(s.floordata);
                    moving = true;
                }
            }
            if (!moving)
            {
                return;
            }
        }
    }
};

TEST_F(GenlinStairs, BuildsStepsTogglesDirectionAndLocks)
{
    trigger->special = static_cast<int16_t>(0x3143);   // SR, 1/4 unit, 8-unit steps, up
    ASSERT_TRUE(EV_DoGenStairs(trigger));
    EXPECT_EQ(Destinations(), (std::vector<double>{8, 16, 24, -1, -1}));
    // Starting the stairs flips the direction in the line's own special, so the next use builds
    // the other way.
    EXPECT_EQ(static_cast<uint16_t>(trigger->special), 0x3043);
    auto *first = reinterpret_cast<floormover_t *>(S(0).floordata);
    EXPECT_EQ(first->speed, U / 4);
    EXPECT_EQ(first->crush, 0);
    EXPECT_EQ(first->direction, 1);
    EXPECT_EQ((std::vector<int>{S(0).prevsec, S(0).nextsec, S(1).prevsec, S(1).nextsec, S(2).prevsec, S(2).nextsec}),
              (std::vector<int>{-1, 1, 0, 2, 1, -1}));
    // -2 marks a step that is still moving. The locks return to 0 once the whole stair has
    // settled.
    EXPECT_EQ((std::vector<int>{S(0).stairlock, S(1).stairlock, S(2).stairlock}), (std::vector<int>{-2, -2, -2}));

    // Still moving: the first step is locked and nothing starts.
    S(0).floordata = nullptr;   // even with its floor free, the lock holds
    EXPECT_FALSE(EV_DoGenStairs(trigger));
    // The mover must be back in its slot before Settle, which finds movers through the sectors.
    // Without this the first step would never move.
    S(0).floordata = &first->thinker;

    Settle();
    EXPECT_EQ((std::vector<double>{S(0).floorheight / double(U), S(1).floorheight / double(U), S(2).floorheight / double(U)}),
              (std::vector<double>{8, 16, 24}));
    EXPECT_EQ((std::vector<int>{S(0).stairlock, S(1).stairlock, S(2).stairlock}), (std::vector<int>{0, 0, 0}));

    // The toggled special builds downward, each step one step below the
    // one before, starting from the first step's height.
    ASSERT_TRUE(EV_DoGenStairs(trigger));
    // The first step stands at 8 and goes to 0. The next ones are counted from there, to -8 and
    // -16, and not from their own heights of 16 and 24. That the stair goes down also shows that
    // the refused call above did not flip the direction.
    EXPECT_EQ(Destinations(), (std::vector<double>{0, -8, -16, -1, -1}));
    EXPECT_EQ(static_cast<uint16_t>(trigger->special), 0x3143);
}

TEST_F(GenlinStairs, IgnoringTextureAndPushTriggers)
{
    trigger->special = static_cast<int16_t>(0x3342);   // S1, ignore flats, 8-unit steps, up
    ASSERT_TRUE(EV_DoGenStairs(trigger));
    // With flats ignored, sector 3 becomes the fourth step despite its flat 6.
    EXPECT_EQ(Destinations(), (std::vector<double>{8, 16, 24, 32, -1}));

    ResetWorld();
    Build();
    line_t *push = &level.lns[5];
    push->special = static_cast<int16_t>(0x3187);   // PR, 16-unit steps, up
    ASSERT_TRUE(EV_DoGenStairs(push));
    EXPECT_EQ(Destinations(), (std::vector<double>{16, 32, 48, -1, -1}));
    // Unlike the repeatable switch line in the test above, this push line keeps its direction.
    EXPECT_EQ(static_cast<uint16_t>(push->special), 0x3187);
}

// Sector 1 cannot be taken, so the stair turns from sector 0 to sector 4. Sector 2 is reached
// through sector 1 alone and stays out. At 202 the second step is 8 + 8 = 16. At 200 and 109 the
// height has already grown for the refused sector, which gives 8 + 8 + 8 = 24.
TEST_F(GenlinStairs, BusyNeighbourByCompatibilityLevel)
{
    const struct
    {
        int version;
        std::vector<double> dests;
    } rows[] = {
        {202, {8, -1, -1, -1, 16}},   // the busy step is passed over
        {200, {8, -1, -1, -1, 24}},   // ... but still raises the next one
        {109, {8, -1, -1, -1, 24}},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.version);
        ResetWorld();
        Build();
        demo_version = row.version;
        S(1).stairlock = -1;   // part of another stair that is still settling
        trigger->special = static_cast<int16_t>(0x3142);
        ASSERT_TRUE(EV_DoGenStairs(trigger));
        EXPECT_EQ(Destinations(), row.dests);
    }
}

// A ceiling mover in sector 1 does not matter at level 202, where the stair runs through it as
// usual. At 109 it makes the sector busy, with the same detour and the same extra 8 units as a
// locked step.
TEST_F(GenlinStairs, OldestLevelsAlsoSkipStepsWithCeilingMovers)
{
    thinker_t busy{};
    S(1).ceilingdata = &busy;
    trigger->special = static_cast<int16_t>(0x3142);
    demo_version = 202;
    ASSERT_TRUE(EV_DoGenStairs(trigger));
    EXPECT_EQ(Destinations(), (std::vector<double>{8, 16, 24, -1, -1}));

    ResetWorld();
    Build();
    S(1).ceilingdata = &busy;
    trigger->special = static_cast<int16_t>(0x3142);
    demo_version = 109;
    ASSERT_TRUE(EV_DoGenStairs(trigger));
    EXPECT_EQ(Destinations(), (std::vector<double>{8, -1, -1, -1, 24}));
}

} // namespace

} // namespace test_genlin
