// The walk's sector helpers and the angle interpolation of the frame:
// interpolated heights only for movers of the last tic, height-transfer
// substitution from above and below, and angles taking the short way.

#include <gtest/gtest.h>

#include <vector>

#include "frame/d_display.h"
#include "state/d_state.h"
#include "frame/i_video.h"
#include "render/r_bsp.h"
#include "render/r_main.h"
#include "state/p_records.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_geom.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/renderer_start.h"
#include "support/test_env.h"
#include "world/p_maputl.h"
#include "render/r_data.h"

namespace
{

// Both tests write the program's globals and point some of them at locals or at members of the
// fixture, so Reset runs before and after each test and no stale pointer or clock value reaches
// the next one.
struct BspSectorFixture : ::testing::Test
{
    std::vector<sector_t> list;
    player_t player{}; // outlives the test body, as viewplayer may point at it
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
    // The last floor move was in tic 9 and gametic is 10, so the old height is exactly one tic
    // behind and may be interpolated from.
    s.oldfloorgametic = 9;
    // Only the address matters, as a non-null floordata. There is no thinker behind it, so nothing
    // may read through the pointer.
    int mover = 0;
    s.floordata = reinterpret_cast<thinker_s *>(&mover);
    gametic = 10;
    // Half a tic in 16.16 fixed point: from 0 to 64 the floor is then at 0 + 64 / 2 = 32.
    fractionaltic = 1 << 15;

    struct Case
    {
        const char *label;
        int uncapped, tic;
        bool mover;
        fixed_t want;
    };
    // Each row after the second takes away one condition of the half-way result, and the floor
    // must then be at its real height of 64.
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
        // The same sector serves every case, so the call must write the interpolated heights even
        // when it does not interpolate; otherwise the 32 of the second case would show up in the
        // third.
        R_MaybeInterpolateSector(&s);
        EXPECT_EQ(s.interpfloorheight, c.want);
        EXPECT_EQ(s.interpceilingheight, 128 << 16);
    }
}

TEST_F(BspSectorFixture, HeightTransferFromAboveAndBelow)
{
    // Sized before the references and the sectors pointer are taken, since a later resize could
    // move the elements.
    list.resize(2);
    sector_t &real = list[0];
    sector_t &control = list[1];
    real.floorheight = real.interpfloorheight = 0;
    real.ceilingheight = real.interpceilingheight = 256 << 16;
    // An index into sectors that makes list[1] the height-transfer control of this sector; -1 in
    // these fields means there is none.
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

    // Puts the view player in the real sector, so the eye and the drawn sector share one control
    // sector.
    subsector_t sub{&real, 0, 0};
    mobj_t mo{};
    mo.subsector = &sub;
    player.mo = &mo;
    viewplayer = &player;

    struct Case
    {
        const char *label;
        fixed_t eye;
        fixed_t floor, ceiling;
        int floorpic, light;
    };
    // Between the control heights of 64 and 192 those heights replace the real ones, but floor
    // picture and light stay. An eye at 32 gets the space from the real floor to one fixed-point
    // unit below 64; an eye at 224 gets one unit above 192 up to the real ceiling. Both take the
    // control's floor picture and light.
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

// A 320x200 full-screen view with the renderer's per-resolution arrays.
// The walk runs without the renderer started: walls mark their columns
// solid and are dropped before they are drawn.
struct BspWalkFixture : ::testing::Test
{
    // The screen's size goes back with the tables made for it.
    video_t saved_video = video;
    kvtest::RendererNotStarted not_started;
    kvtest::TempDir dir;
    std::vector<angle_t> xangles, skyangles;
    std::vector<int> colofs, heights;
    std::vector<byte *> rows;
    std::vector<fixed_t> slopes;
    std::vector<byte> frame, solid;

    void SetUp() override { Reset(); }
    void TearDown() override
    {
        // The globals still point into the fixture's vectors here, and those are destroyed after
        // TearDown, so Reset must clear the pointers now.
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
        Reset();
        video = saved_video;
    }
    void Reset()
    {
        xtoviewangle = linearskyangle = nullptr;
        columnofs = screenheightarray = nullptr;
        ylookup = nullptr;
        yslope = nullptr;
        I_VideoBuffer = nullptr;
        solidcol = nullptr;
        truecolor_rendering = 0;
        r_fov = 90.0f;
        custom_fov = 90;
        viewpitch = 0;
        setblocks = 10;
        widescreen = 0;
        viewplayer = nullptr;
        uncapped = 0;
    }
    void Screen()
    {
        // Sets the size in video first, as every table below is sized from it.
        ResetResolution(200);
        const size_t w = (size_t)video.width, h = (size_t)video.height;
        // One entry more than there are columns, so that the right edge of the last column has an
        // angle too.
        xangles.assign(w + 1, 0);
        skyangles.assign(w + 1, 0);
        colofs.assign(w, 0);
        heights.assign(w, 0);
        rows.assign(h, nullptr);
        slopes.assign(h, 0);
        frame.assign((size_t)video.pitch * h, 0);
        solid.assign(w, 0);
        xtoviewangle = xangles.data();
        linearskyangle = skyangles.data();
        columnofs = colofs.data();
        screenheightarray = heights.data();
        ylookup = rows.data();
        yslope = slopes.data();
        I_VideoBuffer = frame.data();
        solidcol = solid.data();
        // Replaces the 10 from Reset to get the full-screen view. The view size is worked out
        // last, when the table pointers are in place.
        setblocks = 11;
        R_ExecuteSetViewSize();
    }
};

// From the middle of the first room looking east through the door: the
// room behind is walked only while the door is open, and every column ends
// solid either way.
TEST_F(BspWalkFixture, ClosedDoorHidesTheRoomBehind)
{
    Screen();
    for (int ceiling : {0, 128})
    {
        SCOPED_TRACE(ceiling == 0 ? "closed" : "open");
        kvtest::MapData map = kvtest::DoorRoomsMap();
        map.sectors[1].ceiling = (int16_t)ceiling;
        kvtest::LoadLevel(dir.File("door.wad"), map);
        viewx = 128 << 16;
        viewy = 128 << 16;
        viewz = 41 << 16;
        viewangle = 0;
        // The first pass leaves every column solid; without clearing them the open door would show
        // nothing.
        std::fill(solid.begin(), solid.end(), 0);
        // A new mark for this pass, so a sector whose validcount equals it was reached by this
        // walk.
        validcount++;
        R_RenderBSPNode(numnodes - 1);
        EXPECT_EQ(sectors[0].validcount, validcount);
        // Compares two truth values, so the room must be unvisited with the door closed as well as
        // visited with it open.
        EXPECT_EQ(sectors[2].validcount == validcount, ceiling != 0);
        std::string open;
        for (int x = 0; x < viewwidth; x++)
            if (solid[(size_t)x] == 0)
                open += " " + std::to_string(x);
        EXPECT_EQ(open, "") << "viewwidth " << viewwidth;
    }
}

// A level without nodes draws its one subsector.
TEST_F(BspWalkFixture, LevelWithoutNodesDrawsItsSubsector)
{
    Screen();
    std::vector<sector_t> sec(1);
    sec[0].ceilingheight = 128 << 16;
    sec[0].heightsec = sec[0].floorlightsec = sec[0].ceilinglightsec = -1;
    subsector_t sub{&sec[0], 0, 0};
    sectors = sec.data();
    numsectors = 1;
    subsectors = &sub;
    numsubsectors = 1;
    numnodes = 0;
    validcount++;
    // With no nodes, numnodes - 1 is -1, which must lead to subsector 0 instead of being used as a
    // node index.
    R_RenderBSPNode(-1);
    EXPECT_EQ(sec[0].validcount, validcount);
    // The sector and subsector are locals, and this fixture's Reset does not clear these globals.
    sectors = nullptr;
    subsectors = nullptr;
    numsectors = numsubsectors = 0;
}

TEST(BspAngles, InterpolationTakesTheShortWay)
{
    struct Case
    {
        const char *label;
        angle_t from, to, want;
    };
    // Angles are unsigned and wrap at 32 bits. From 0xF0000000 to 0x10000000 the short way is
    // 0x20000000 forward; half of it added to the start wraps to 0, where a plain average would
    // give 0x80000000, the opposite direction.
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
