// Traced attacks on map-builder levels: hitscan shots hitting a thing
// (blood and damage), a wall (puff), missing into a sky or ending under the
// floor, explosive impacts by distance, trails, autoaim with the friend
// rule, use presses through line specials, the chase camera's wall stop and
// radius damage by distance, through walls and with the shake rule.  The
// attacks' calls into other parts are recorded through their hooks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_hitscan.h"
#include "actors/p_ticcost.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "world/p_sight.h"
#include "render/r_settings.h"
#include "actors/p_inter.h"

extern int skyflatnum;

namespace test_hitscan
{

namespace
{

constexpr fixed_t U = FRACUNIT;
constexpr int kThing = 1;   // solid, shootable
constexpr int kSkyPic = 77;

struct Hit
{
    mobj_t *target, *inflictor, *source;
    int damage;
};
struct Spot
{
    fixed_t x, y, z;
    mobj_t *bleeder;
};
struct Use
{
    line_t *line;
    int side;
};

std::vector<Hit> hits;
std::vector<Spot> puffs;
std::vector<Spot> blood;
std::vector<Use> uses;
std::vector<int> sounds;
int shakes;

void RecordDamage(mobj_t *target, mobj_t *inflictor, mobj_t *source, int damage, int)
{
    hits.push_back({target, inflictor, source, damage});
}
void RecordPuff(fixed_t x, fixed_t y, fixed_t z)
{
    puffs.push_back({x, y, z, nullptr});
}
void RecordBlood(fixed_t x, fixed_t y, fixed_t z, int, mobj_t *target)
{
    blood.push_back({x, y, z, target});
}
int RecordUse(mobj_t *, line_t *line, int side, bool)
{
    uses.push_back({line, side});
    return 1;
}
void RecordShake(fixed_t, fixed_t, int, int)
{
    ++shakes;
}
void RecordSound(void *, int sound, int, int)
{
    sounds.push_back(sound);
}

// Room 0..256 x 0..256 (sector 0, ceiling 128); annex 256..384 x 64..192
// (sector 1, floor 0, ceiling 64) behind the two-sided line x = 256.
kvtest::MapData Annexed()
{
    kvtest::MapData map;
    map.AddSector({0, 128});
    map.AddSector({0, 64});
    map.AddWall(0, 0, 0, 256, 0);
    map.AddWall(0, 256, 256, 256, 0);
    map.AddWall(256, 256, 256, 192, 0);
    map.AddWall(256, 192, 256, 64, 0, 1);
    map.AddWall(256, 64, 256, 0, 0);
    map.AddWall(256, 0, 0, 0, 0);
    map.AddWall(256, 192, 384, 192, 1);
    map.AddWall(384, 192, 384, 64, 1);
    map.AddWall(384, 64, 256, 64, 1);
    map.AddThing(64, 64, 1);
    return map;
}

// Two rooms 0..128 and 144..272 (x) by 0..256, with a solid 16-unit wall
// between them.
kvtest::MapData TwoRooms()
{
    kvtest::MapData map;
    map.AddSector({0, 128});
    map.AddSector({0, 128});
    map.AddRoom(0, {{0, 0}, {0, 256}, {128, 256}, {128, 0}});
    map.AddRoom(1, {{144, 0}, {144, 256}, {272, 256}, {272, 0}});
    map.AddThing(64, 64, 1);
    return map;
}

// Three sectors in a row along x (0..128, 128..160, 160..288) joined by
// two-sided lines at x = 128 and x = 160 carrying special 1.
kvtest::MapData Doorway(uint16_t extra_flags)
{
    kvtest::MapData map;
    for (int i = 0; i < 3; ++i)
    {
        map.AddSector({0, 128});
    }
    const int xs[] = {0, 128, 160, 288};
    for (int i = 0; i < 3; ++i)
    {
        map.AddWall(xs[i], 256, xs[i + 1], 256, i);
        map.AddWall(xs[i + 1], 0, xs[i], 0, i);
    }
    map.AddWall(0, 0, 0, 256, 0);
    map.AddWall(288, 256, 288, 0, 2);
    for (int i = 1; i <= 2; ++i)
    {
        const int line = map.AddWall(xs[i], 256, xs[i], 0, i - 1, i);
        map.lines[static_cast<size_t>(line)].special = 1;
        map.lines[static_cast<size_t>(line)].flags |= extra_flags;
    }
    map.AddThing(64, 64, 1);
    return map;
}

class Hitscan : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_version_ = demo_version;
        saved_casual_ = casual_play;
        saved_sky_ = skyflatnum;
        saved_override_ = rng_override;
        saved_interval_ = hitscan_trail_interval;
        saved_trails_ = show_hitscan_trails;
        saved_shake_h_ = screen_shake_hitscan;
        saved_shake_e_ = screen_shake_explosions;
        saved_gametic_ = gametic;
        saved_sight_ = P_CheckSight;
        firing_player_projectile = false;
        demo_version = 221;
        casual_play = 0;
        skyflatnum = kSkyPic;
        rng_override = 0;
        hitscan_trail_interval = 8;
        show_hitscan_trails = 0;
        screen_shake_hitscan = 0;
        screen_shake_explosions = 0;
        explosive_shot = false;
        hits.clear();
        puffs.clear();
        blood.clear();
        uses.clear();
        sounds.clear();
        shakes = 0;
        attack_services.damage = RecordDamage;
        attack_services.spawn_puff = RecordPuff;
        attack_services.spawn_blood = RecordBlood;
        attack_services.use_special = RecordUse;
        attack_services.shake = RecordShake;
        attack_services.start_sound = RecordSound;
    }
    void TearDown() override
    {
        harness_.reset();
        attack_services = default_attack_services;
        demo_version = saved_version_;
        casual_play = saved_casual_;
        skyflatnum = saved_sky_;
        rng_override = saved_override_;
        hitscan_trail_interval = saved_interval_;
        show_hitscan_trails = saved_trails_;
        screen_shake_hitscan = saved_shake_h_;
        screen_shake_explosions = saved_shake_e_;
        gametic = saved_gametic_;
        P_CheckSight = saved_sight_;
        firing_player_projectile = false;
        explosive_shot = false;
        linetarget = nullptr;
        shootthing = usething = bombspot = bombsource = nullptr;
    }
    kvtest::TicHarness &Load(const kvtest::MapData &map)
    {
        harness_.reset();
        harness_ = std::make_unique<kvtest::TicHarness>(map);
        mobjinfo[kThing].flags = MF_SOLID | MF_SHOOTABLE;
        return *harness_;
    }
    static int CountType(int type)
    {
        int n = 0;
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == type)
            {
                ++n;
            }
        }
        return n;
    }
    std::unique_ptr<kvtest::TicHarness> harness_;
    int saved_version_ = 0, saved_casual_ = 0, saved_sky_ = 0, saved_override_ = 0, saved_interval_ = 0;
    int saved_trails_ = 0, saved_shake_h_ = 0, saved_shake_e_ = 0, saved_gametic_ = 0;
    bool (*saved_sight_)(mobj_t *, mobj_t *) = nullptr;
};

TEST_F(Hitscan, ShotHitsAThingWithBloodAndDamage)
{
    for (bool bleeds : {true, false})
    {
        SCOPED_TRACE(bleeds ? "bleeds" : "no blood");
        kvtest::TicHarness &h = Load(Annexed());
        hits.clear();
        puffs.clear();
        blood.clear();
        mobj_t *shooter = h.Spawn(50, 128, kThing);
        mobj_t *target = h.Spawn(200, 128, kThing);
        if (!bleeds)
        {
            target->flags |= MF_NOBLOOD;
        }
        P_LineAttack(shooter, 0, 2048 * U, 0, 10);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].target, target);
        EXPECT_EQ(hits[0].inflictor, shooter);
        EXPECT_EQ(hits[0].source, shooter);
        EXPECT_EQ(hits[0].damage, 10);
        // 10 units short of where the trace crosses the thing (its centre
        // line, x 200), at shot height; the trace starts one unit off the
        // cell boundary y 128.
        const std::vector<Spot> &marks = bleeds ? blood : puffs;
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ((bleeds ? puffs : blood).size(), 0u);
        EXPECT_NEAR(marks[0].x / double(U), 191.0, 0.1);
        EXPECT_NEAR(marks[0].y / double(U), 129.0, 0.1);
        EXPECT_EQ(marks[0].z, 36 * U);
        if (bleeds)
        {
            EXPECT_EQ(marks[0].bleeder, target);
        }
    }
}

TEST_F(Hitscan, ShotHitsWallsAndMissesIntoTheSky)
{
    struct Case
    {
        const char *what;
        int x, y;
        fixed_t slope;
        bool sky;       // the annex ceiling is a sky
        bool puff;
        double puffx;   // 4 units short of the wall
    };
    const Case cases[] = {
        {"one-sided wall", 50, 20, 0, false, true, 252.0},
        {"upper wall of the annex", 200, 128, FRACUNIT * 6 / 10, false, true, 252.0},
        {"through the opening to the far wall", 200, 128, 0, false, true, 380.0},
        {"wall of a sky sector below its sky", 300, 128, 0, true, true, 380.0},
        {"wall of a sky sector above its sky", 300, 128, FRACUNIT, true, false, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::TicHarness &h = Load(Annexed());
        if (c.sky)
        {
            sectors[1].ceilingpic = kSkyPic;
        }
        puffs.clear();
        mobj_t *shooter = h.Spawn(c.x, c.y, kThing);
        P_LineAttack(shooter, 0, 2048 * U, c.slope, 10);
        EXPECT_TRUE(hits.empty());
        ASSERT_EQ(puffs.size(), c.puff ? 1u : 0u);
        if (c.puff)
        {
            EXPECT_NEAR(puffs[0].x / double(U), c.puffx, 0.1);
        }
    }
}

TEST_F(Hitscan, CasualShotEndingUnderTheFloorPuffsWhereItMeetsTheFloor)
{
    for (int casual : {0, 1})
    {
        SCOPED_TRACE(testing::Message() << "casual " << casual);
        kvtest::TicHarness &h = Load(Annexed());
        casual_play = casual;
        puffs.clear();
        mobj_t *shooter = h.Spawn(50, 128, kThing);
        // From height 36 down by half a unit per unit: the floor at 72 units.
        P_LineAttack(shooter, 0, 150 * U, -FRACUNIT / 2, 10);
        ASSERT_EQ(puffs.size(), casual ? 1u : 0u);
        if (casual)
        {
            EXPECT_NEAR(puffs[0].x / double(U), 122.0, 0.1);
            EXPECT_EQ(puffs[0].z, 0);
        }
        // Ending in the air: nothing at all.
        puffs.clear();
        P_LineAttack(shooter, 0, 150 * U, 0, 10);
        EXPECT_TRUE(puffs.empty());
    }
}

TEST_F(Hitscan, ExplosiveShotExplodesOnlyPastTheLimit)
{
    constexpr int kRocket = MT_ROCKET;
    struct Case
    {
        int x;          // the wall is at x 256
        int rockets;
        size_t puffs;
    };
    const Case cases[] = {{150, 0, 1}, {50, 1, 0}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from x " << c.x);
        kvtest::TicHarness &h = Load(Annexed());
        mobjinfo[kRocket].deathstate = 5;
        puffs.clear();
        mobj_t *shooter = h.Spawn(c.x, 20, kThing);
        explosive_shot = true;
        P_LineAttack(shooter, 0, 2048 * U, 0, 10);
        EXPECT_FALSE(explosive_shot);
        EXPECT_EQ(CountType(kRocket), c.rockets);
        EXPECT_EQ(puffs.size(), c.puffs);
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            const mobj_t *mo = reinterpret_cast<mobj_t *>(th);
            if (th->function == P_MobjThinker && mo->type == kRocket)
            {
                EXPECT_EQ(mo->target, shooter);
                EXPECT_EQ(mo->state, &states[5]);
                EXPECT_FALSE(mo->flags & MF_MISSILE);
            }
        }
    }
}

TEST_F(Hitscan, TrailParticlesStartFortyUnitsOut)
{
    struct Case
    {
        int interval;
        int count;
        int first;   // units from the origin
    };
    const Case cases[] = {{8, 20, 40}, {16, 9, 48}, {0, 160, 40}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval);
        Load(Annexed());
        hitscan_trail_interval = c.interval;
        P_SpawnHitscanTrail(0, 0, 0, 0, 0, 2048 * U, 200 * U);
        int count = 0;
        fixed_t nearest = INT32_MAX;
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            const mobj_t *mo = reinterpret_cast<mobj_t *>(th);
            if (th->function == P_MobjThinker && mo->isvisual)
            {
                ++count;
                nearest = mo->x < nearest ? mo->x : nearest;
                EXPECT_TRUE(mo->flags & MF_NOGRAVITY);
            }
        }
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(nearest, c.first * U);
    }
}

TEST_F(Hitscan, AutoaimFindsTheTargetAndPassesFriendsBy)
{
    kvtest::TicHarness &h = Load(Annexed());
    mobj_t *shooter = h.Spawn(50, 128, kThing);
    mobj_t *near = h.Spawn(120, 128, kThing);
    mobj_t *far = h.Spawn(200, 128, kThing);

    const fixed_t slope = P_AimLineAttack(shooter, 0, 1024 * U, 0);
    EXPECT_EQ(linetarget, near);
    EXPECT_EQ(slope, aimslope);
    EXPECT_GT(linetarget_topslope, linetarget_bottomslope);
    EXPECT_EQ(slope, (linetarget_topslope + linetarget_bottomslope) / 2);

    // A friend passes a friendly monster by, but not a friendly player.
    shooter->flags |= MF_FRIEND;
    near->flags |= MF_FRIEND;
    P_AimLineAttack(shooter, 0, 1024 * U, MF_FRIEND);
    EXPECT_EQ(linetarget, far);
    near->player = &players[1];
    P_AimLineAttack(shooter, 0, 1024 * U, MF_FRIEND);
    EXPECT_EQ(linetarget, near);
    near->player = nullptr;

    // A thing far above the window is not aimed at.
    near->flags &= ~MF_FRIEND;
    near->z = 300 * U;
    far->z = 300 * U;
    EXPECT_EQ(P_AimLineAttack(shooter, 0, 1024 * U, 0), 0);
    EXPECT_EQ(linetarget, nullptr);

    // Without a shooter the aim starts at (0, 0) from a thing without flags.
    far->z = 0;
    EXPECT_EQ(P_AimLineAttack(nullptr, 0, 1024 * U, 0), 0);
    EXPECT_EQ(linetarget, nullptr);
}

TEST_F(Hitscan, UsePressGoesThroughPassUseLinesAboveVanilla)
{
    struct Case
    {
        int level;
        uint16_t flags;
        size_t used;
    };
    const Case cases[] = {{203, ML_PASSUSE, 2}, {109, ML_PASSUSE, 1}, {203, 0, 1}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " flags " << c.flags);
        kvtest::TicHarness &h = Load(Doorway(c.flags));
        demo_version = c.level;
        uses.clear();
        usething = h.Spawn(100, 128, kThing);
        P_PathTraverseLines(usething->x, usething->y, usething->x + 64 * U, usething->y, PTR_UseTraverse);
        ASSERT_EQ(uses.size(), c.used);
        EXPECT_EQ(uses[0].line->v1->x, 128 * U);
        EXPECT_EQ(uses[0].side, 0);
        EXPECT_TRUE(sounds.empty());
    }
}

TEST_F(Hitscan, UsePressOnAPlainWallSaysNoWay)
{
    kvtest::TicHarness &h = Load(Annexed());
    usething = h.Spawn(220, 20, kThing);
    EXPECT_FALSE(P_PathTraverseLines(usething->x, usething->y, usething->x + 64 * U, usething->y,
                                     PTR_UseTraverse));
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], 81);
    EXPECT_TRUE(uses.empty());

    // Through the open annex line the no-way trace goes on (the user fits),
    // and stops at the annex's one-sided wall behind it.
    usething->y = 128 * U;
    EXPECT_TRUE(P_PathTraverseLines(usething->x, usething->y, usething->x + 64 * U, usething->y,
                                    PTR_NoWayTraverse));
    usething->height = 80 * U;   // too tall for the 64-unit annex
    EXPECT_FALSE(P_PathTraverseLines(usething->x, usething->y, usething->x + 64 * U, usething->y,
                                     PTR_NoWayTraverse));
}

TEST_F(Hitscan, ChaseCameraStopsShortOfAWall)
{
    Load(Annexed());
    shootz = 40 * U;
    aimslope = 0;
    attackrange = 300 * U;
    chasecam.hit = 0;
    P_PathTraverseLines(50 * U, 20 * U, 350 * U, 20 * U, PTR_ChasecamTraverse);
    EXPECT_EQ(chasecam.hit, 1);
    EXPECT_NEAR(chasecam.x / double(U), 255.0, 0.1);
    EXPECT_EQ(chasecam.z, 40 * U);

    // Through the opening the camera is stopped by the annex's low ceiling
    // edge only when it passes under the margin; at 40 it fits.
    chasecam.hit = 0;
    P_PathTraverseLines(50 * U, 128 * U, 350 * U, 128 * U, PTR_ChasecamTraverse);
    EXPECT_EQ(chasecam.hit, 0);
}

TEST_F(Hitscan, RadiusDamageByDistance)
{
    struct Case
    {
        int damage, distance;
        int gap;       // units between the bomb and the thing's edge
        int expected;  // -1: not damaged
    };
    const Case cases[] = {
        {128, 128, 28, 100}, {20, 128, 28, 16}, {128, 128, 0, 128},
        {128, 128, 127, 1},  {128, 128, 128, -1}, {0, 0, 0, -1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.damage << "/" << c.distance << " at " << c.gap);
        kvtest::TicHarness &h = Load(Annexed());
        hits.clear();
        mobj_t *spot = h.Spawn(40, 128, 0);
        mobj_t *source = h.Spawn(230, 240, kThing);   // out of reach
        mobj_t *victim = h.Spawn(40 + 16 + c.gap, 128, kThing);
        P_RadiusAttack(spot, source, c.damage, c.distance);
        if (c.expected < 0)
        {
            EXPECT_TRUE(hits.empty());
            continue;
        }
        ASSERT_EQ(hits.size(), 1u);   // the spot itself is not shootable
        EXPECT_EQ(hits[0].target, victim);
        EXPECT_EQ(hits[0].inflictor, spot);
        EXPECT_EQ(hits[0].source, source);
        EXPECT_EQ(hits[0].damage, c.expected);
    }
}

TEST_F(Hitscan, RadiusDamageStopsAtWallsAndSparesBosses)
{
    kvtest::TicHarness &h = Load(TwoRooms());
    // The harness loads no sight tables of the newer test: the older one.
    P_CheckSight = P_CheckSight_12;
    mobj_t *spot = h.Spawn(100, 128, 0);
    mobj_t *behind_wall = h.Spawn(170, 128, kThing);
    mobj_t *in_room = h.Spawn(60, 200, kThing);
    mobj_t *boss = h.Spawn(60, 60, kThing);
    boss->flags2 |= 0x200;
    P_RadiusAttack(spot, nullptr, 128, 128);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].target, in_room);
    (void)behind_wall;

    // The boss rule yields to a bomb that forces radius damage.
    hits.clear();
    spot->flags2 |= 0x10;
    P_RadiusAttack(spot, nullptr, 128, 128);
    EXPECT_EQ(hits.size(), 2u);
}

// A blast walks only the blockmap's cells, however far past the map its
// box reaches: in a play tic each cell, each thing met in them and each line
// of sight tested draws from the tic's budget, and where the budget ends
// the walk stops, with the cycle line, the things of the cells after it
// unhurt.  Outside a play tic nothing is counted.
TEST_F(Hitscan, BlastsWalkOnlyTheMapsCellsAndStopWhereTheBudgetEnds)
{
    kvtest::TicHarness &h = Load(Annexed());
    mobj_t *spot = h.Spawn(40, 128, 0);
    mobj_t *victim = h.Spawn(100, 200, kThing); // in a cell after the first
    const int cells = bmapwidth * bmapheight;
    int things = 0;
    for (int cell = 0; cell < cells; ++cell)
    {
        for (mobj_t *mo = blocklinks[cell]; mo; mo = mo->block_next)
        {
            ++things;
        }
    }
    ASSERT_GE(things, 2);

    P_BeginTicBudget();
    P_RadiusAttack(spot, nullptr, 0, 28000);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].target, victim);
    // The line of sight to the victim draws what it crosses on top.
    EXPECT_GE(P_TicBudgetSpent(), cells * P_COST_CELL + things * P_COST_TOUCH);

    // A runaway's blast with the budget of less than the first cell left:
    // the victim's cell is never reached.
    hits.clear();
    P_BeginTicBudget();
    kvtest::SpendTicOnARunaway(P_COST_CELL);
    players[displayplayer].message = nullptr;
    P_RadiusAttack(spot, nullptr, 0, 28000);
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(P_TicWasCut());
    EXPECT_EQ(players[displayplayer].message, nullptr) << "a budget cut is no state cycle";
    const int64_t spent = P_TicBudgetSpent();
    EXPECT_GE(spent, P_TicBudget());
    P_EndTicBudget();

    P_RadiusAttack(spot, nullptr, 0, 28000);
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_EQ(P_TicBudgetSpent(), spent) << "nothing counted outside a play tic";
    players[displayplayer].message = nullptr;
}

TEST_F(Hitscan, ExplosionsShakeOncePerThirteenTics)
{
    kvtest::TicHarness &h = Load(Annexed());
    screen_shake_explosions = 1;
    mobj_t *spot = h.Spawn(40, 128, 0);
    gametic = 100;
    P_RadiusAttack(spot, nullptr, 128, 128);
    EXPECT_EQ(shakes, 1);
    gametic = 110;
    P_RadiusAttack(spot, nullptr, 128, 128);
    EXPECT_EQ(shakes, 1);
    EXPECT_EQ(spot->lastshake_tic, 110);
    gametic = 124;
    P_RadiusAttack(spot, nullptr, 128, 128);
    EXPECT_EQ(shakes, 2);
}

TEST_F(Hitscan, SmartAutoaimRejectsTargetsTheProjectileCannotReach)
{
    struct Case
    {
        const char *what;
        bool pillar;       // a pillar hides the upper corners of the box
        uint32_t thing;    // flags of a thing standing there instead (0: none)
        bool smart;
        bool aimed;
    };
    const Case cases[] = {
        {"open", false, 0, true, true},
        {"pillar, plain autoaim", true, 0, false, true},
        {"pillar, smart autoaim", true, 0, true, false},
        {"shootable thing in front", false, MF_SOLID | MF_SHOOTABLE, true, true},
        {"solid thing in front", false, MF_SOLID, true, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::MapData map;
        map.AddSector({0, 128});
        map.AddRoom(0, {{0, 0}, {0, 256}, {384, 256}, {384, 0}});
        if (c.pillar)
        {
            map.AddRoom(0, {{90, 138}, {100, 138}, {100, 148}, {90, 148}});
        }
        map.AddThing(64, 64, 1);
        kvtest::TicHarness &h = Load(map);
        mobj_t *shooter = h.Spawn(30, 128, kThing);
        mobj_t *target = h.Spawn(200, 128, kThing);
        if (c.thing)
        {
            mobj_t *block = h.Spawn(95, 143, kThing);
            P_UnsetThingPosition(block);
            block->radius = 5 * U;
            block->flags = c.thing;
            P_SetThingPosition(block);
        }
        firing_player_projectile = c.smart;
        sa_x = shooter->x;
        sa_y = shooter->y;
        sa_z = 32 * U;
        sa_r = 11 * U;
        sa_h = 8 * U;
        P_AimLineAttack(shooter, 0, 1024 * U, 0);
        EXPECT_EQ(linetarget, c.aimed ? target : nullptr);
    }
}

} // namespace

} // namespace test_hitscan
