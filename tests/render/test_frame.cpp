// The frame around the walk: the border copied around a reduced view, the
// low-resolution pixel blocks, the mirrored view and a whole frame of a
// fixture level run through every pass.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "frame/i_video.h"
#include "render/r_bsp.h"
#include "render/r_main.h"
#include "render/r_geom.h"
#include "screens/st_stuff.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/renderer_start.h"
#include "support/test_env.h"
#include "world/p_maputl.h"
#include "render/r_settings.h"
#include "render/r_data.h"

namespace
{

struct FrameFixture : ::testing::Test
{
    // The screen's size goes back with the tables made for it.
    video_t saved_video = video;
    kvtest::TempDir dir;
    std::vector<angle_t> xangles, skyangles;
    std::vector<int> colofs, heights, fclip, cclip;
    std::vector<byte *> rows;
    std::vector<fixed_t> slopes, cached;
    std::vector<byte> frame, solid, saved;

    // These frames walk the level without starting the renderer: only the
    // walk, the clearing and the mirror are seen.
    kvtest::RendererNotStarted not_started;

    void SetUp() override { Reset(); }
    void TearDown() override
    {
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
        Reset();
        video = saved_video;
    }
    void Reset()
    {
        xtoviewangle = linearskyangle = nullptr;
        columnofs = screenheightarray = nullptr;
        floorclip = ceilingclip = nullptr;
        cachedheight = nullptr;
        ylookup = nullptr;
        yslope = nullptr;
        I_VideoBuffer = nullptr;
        dest_screen = nullptr;
        solidcol = nullptr;
        background_buffer = nullptr;
        truecolor_rendering = 0;
        r_fov = 90.0f;
        custom_fov = 90;
        viewpitch = 0;
        setblocks = 10;
        widescreen = 0;
        viewplayer = nullptr;
        uncapped = 0;
        flip_levels = 0;
        strictmode = 0;
        lowres_pixel_width = lowres_pixel_height = 1;
        gamestate = GAMESTATE_LEVEL;
        automapactive = 0;
    }
    // A 320x200 8-bit screen with the renderer's arrays, view size blocks.
    void Screen(int blocks)
    {
        ResetResolution(200);
        const size_t w = (size_t)video.width, h = (size_t)video.height;
        xangles.assign(w + 1, 0);
        skyangles.assign(w + 1, 0);
        colofs.assign(w, 0);
        heights.assign(w, 0);
        fclip.assign(w, 0);
        cclip.assign(w, 0);
        rows.assign(h, nullptr);
        slopes.assign(h, 0);
        cached.assign(h, 0);
        frame.assign((size_t)video.pitch * h, 0);
        solid.assign(w, 0);
        xtoviewangle = linearskyangle = nullptr;
        xtoviewangle = xangles.data();
        linearskyangle = skyangles.data();
        columnofs = colofs.data();
        screenheightarray = heights.data();
        floorclip = fclip.data();
        ceilingclip = cclip.data();
        cachedheight = cached.data();
        ylookup = rows.data();
        yslope = slopes.data();
        I_VideoBuffer = frame.data();
        dest_screen = frame.data();
        linesize = video.pitch;
        solidcol = solid.data();
        setblocks = blocks;
        R_ExecuteSetViewSize();
    }
    byte &Pixel(int x, int y) { return frame[(size_t)y * (size_t)video.pitch + (size_t)x]; }
    bool InView(int x, int y) const
    {
        return x >= viewwindowx && x < viewwindowx + viewwidth && y >= viewwindowy && y < viewwindowy + viewheight;
    }
};

// The saved background comes back around a reduced view and nowhere else;
// at full width nothing is copied.
TEST_F(FrameFixture, BorderSurroundsAReducedView)
{
    for (int blocks : {8, 10})
    {
        SCOPED_TRACE(blocks);
        Screen(blocks);
        saved.assign(frame.size(), 7);
        background_buffer = saved.data();
        R_DrawViewBorder();
        background_buffer = nullptr;
        int border = 0, inside = 0;
        for (int y = 0; y < viewwindowy + viewheight; y++)
            for (int x = 0; x < video.width; x++)
            {
                if (InView(x, y))
                    inside += Pixel(x, y) != 0;
                else
                    border += Pixel(x, y) == 7;
            }
        EXPECT_EQ(inside, 0);
        if (blocks == 10)
            EXPECT_EQ(border, 0);
        else
            EXPECT_EQ(border, video.width * (viewwindowy + viewheight) - viewwidth * viewheight);
    }
}

// Every pixel of a block takes the sample nearer the view's centre; the
// partial first row and column sample just past themselves.
TEST_F(FrameFixture, LowResolutionBlocks)
{
    Screen(11);
    struct Case
    {
        const char *label;
        int pw, ph;
        int x, y;          // a pixel
        int sx, sy;        // its sample before the rebuild
    };
    const Case cases[] = {
        {"top left 2x2", 2, 2, 0, 0, 1, 1},
        {"bottom right 2x2", 2, 2, 319, 199, 318, 198},
        {"3x3 partial first row and column", 3, 3, 0, 0, 1, 1},
        {"3x3 full block left of centre", 3, 3, 2, 2, 3, 3},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++)
                Pixel(x, y) = (byte)(x * 7 + y * 13);
        const byte want = (byte)(c.sx * 7 + c.sy * 13);
        lowres_pixel_width = c.pw;
        lowres_pixel_height = c.ph;
        R_LowResPixels();
        EXPECT_EQ(Pixel(c.x, c.y), want);
    }
}

// A whole frame of the two rooms: the walk visits the rooms it sees, the
// per-frame lists are cleared and a mirrored level reverses every row.
TEST_F(FrameFixture, WholeFrameOfTheDoorRooms)
{
    Screen(11);
    kvtest::MapData map = kvtest::DoorRoomsMap();
    map.sectors[1].ceiling = 128;
    kvtest::LoadLevel(dir.File("door.wad"), map);

    mobj_t mo{};
    mo.x = 128 << 16;
    mo.y = 128 << 16;
    mo.subsector = R_PointInSubsector(mo.x, mo.y);
    player_t &player = players[consoleplayer];
    const player_t saved_player = player;
    player = player_t{};
    player.mo = &mo;
    player.viewz = 41 << 16;

    for (int flip : {0, 1})
    {
        SCOPED_TRACE(flip ? "mirrored" : "plain");
        flip_levels = flip;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++)
                Pixel(x, y) = (byte)x;
        const int before = validcount;
        R_RenderPlayerView(&player);
        EXPECT_EQ(validcount, before + 1);
        EXPECT_EQ(sectors[2].validcount, validcount) << "the far room is seen through the open door";
        EXPECT_EQ(viewx, mo.x);
        EXPECT_EQ(povmobj.z, player.viewz);
        EXPECT_EQ(Pixel(0, 100), (byte)(flip ? 319 : 0));
        EXPECT_EQ(fclip[5], viewheight);
        EXPECT_EQ(cclip[5], -1);
    }
    player = saved_player;
}

} // namespace
