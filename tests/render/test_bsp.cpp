// The walk's sector helpers and the angle interpolation of the frame:
// interpolated heights only for movers of the last tic, height-transfer
// substitution from above and below, and angles taking the short way.

#include <gtest/gtest.h>

#include <vector>

#include "frame/d_display.h"
#include "frame/d_state.h"
#include "frame/i_video.h"
#include "render/r_bsp.h"
#include "render/r_main.h"
#include "world/p_records.h"

namespace
{

struct BspSectorFixture : ::testing::Test
{
    std::vector<sector_t> list;
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    void Reset()
    {
        uncapped = 0;
        fractionaltic = 0;
        gametic = 0;
        sectors = nullptr;
        numsectors = 0;
        viewplayer = nullptr;
        viewz = 0;
    }
};

TEST_F(BspSectorFixture, InterpolatesOnlyMoversOfTheLastTic)
{
    sector_t s{};
    s.oldfloorheight = 0;
    s.floorheight = 64 << 16;
    s.ceilingheight = s.oldceilingheight = 128 << 16;
    s.oldfloorgametic = 9;
    int mover = 0;
    s.floordata = reinterpret_cast<thinker_s *>(&mover);
    gametic = 10;
    fractionaltic = 1 << 15;

    struct Case
    {
        const char *label;
        int uncapped, tic;
        bool mover;
        fixed_t want;
    };
    const Case cases[] = {
        {"capped", 0, 9, true, 64 << 16},
        {"uncapped half way", 1, 9, true, 32 << 16},
        {"moved two tics ago", 1, 8, true, 64 << 16},
        {"no mover", 1, 9, false, 64 << 16},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        uncapped = c.uncapped;
        s.oldfloorgametic = c.tic;
        s.floordata = c.mover ? reinterpret_cast<thinker_s *>(&mover) : nullptr;
        R_MaybeInterpolateSector(&s);
        EXPECT_EQ(s.interpfloorheight, c.want);
        EXPECT_EQ(s.interpceilingheight, 128 << 16);
    }
}

TEST_F(BspSectorFixture, HeightTransferFromAboveAndBelow)
{
    list.resize(2);
    sector_t &real = list[0];
    sector_t &control = list[1];
    real.floorheight = real.interpfloorheight = 0;
    real.ceilingheight = real.interpceilingheight = 256 << 16;
    real.heightsec = 1;
    real.floorlightsec = real.ceilinglightsec = -1;
    real.lightlevel = 100;
    real.floorpic = 1;
    real.ceilingpic = 2;
    control.floorheight = control.interpfloorheight = 64 << 16;
    control.ceilingheight = control.interpceilingheight = 192 << 16;
    control.heightsec = -1;
    control.floorlightsec = control.ceilinglightsec = -1;
    control.lightlevel = 200;
    control.floorpic = 3;
    control.ceilingpic = 4;
    sectors = list.data();
    numsectors = 2;

    subsector_t sub{&real, 0, 0};
    mobj_t mo{};
    mo.subsector = &sub;
    player_t player{};
    player.mo = &mo;
    viewplayer = &player;

    struct Case
    {
        const char *label;
        fixed_t eye;
        fixed_t floor, ceiling;
        int floorpic, light;
    };
    const Case cases[] = {
        {"between", 100 << 16, 64 << 16, 192 << 16, 1, 100},
        {"under water", 32 << 16, 0, (64 << 16) - 1, 3, 200},
        {"above the fake ceiling", 224 << 16, (192 << 16) + 1, 256 << 16, 3, 200},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        viewz = c.eye;
        sector_t copy{};
        int floorlight = 0, ceilinglight = 0;
        const sector_t *drawn = R_FakeFlat(&real, &copy, &floorlight, &ceilinglight, false);
        EXPECT_EQ(drawn, &copy);
        EXPECT_EQ(drawn->interpfloorheight, c.floor);
        EXPECT_EQ(drawn->interpceilingheight, c.ceiling);
        EXPECT_EQ(drawn->floorpic, c.floorpic);
        EXPECT_EQ(floorlight, c.light);
    }
}

TEST(BspAngles, InterpolationTakesTheShortWay)
{
    struct Case
    {
        const char *label;
        angle_t from, to, want;
    };
    const Case cases[] = {
        {"equal", 0x10000000u, 0x10000000u, 0x10000000u},
        {"forward", 0, 0x40000000u, 0x20000000u},
        {"backward", 0x40000000u, 0, 0x20000000u},
        {"forward across zero", 0xF0000000u, 0x10000000u, 0},
        {"backward across zero", 0x10000000u, 0xF0000000u, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(R_InterpolateAngle(c.from, c.to, 1 << 15), c.want);
    }
}

} // namespace
