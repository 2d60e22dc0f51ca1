// Whole frames of the builder's levels drawn headless with the renderer's
// real start-up: a checksum per frame that is the same on every run, no
// column left undrawn (no hall of mirrors) in 8-bit and true colour at
// three resolutions, a wall pixel compared with its texel and light row
// worked out by hand, and the yard's frames (sprites of every drawer, a
// masked grate and the sky) equal to the checksums recorded when the
// drawers wrote every column straight to the frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_user.h"
#include "core/r_tables.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "state/g_input.h"
#include "state/v_screen.h"
#include "menus/m_menu.h"
#include "render/r_view.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_geom.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_plane.h"
#include "render/r_settings.h"
#include "render/r_sky.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "support/view_screen.h"
#include "support/wad_builder.h"
#include "support/yard_level.h"
#include "world/p_setup.h"
#include "screens/wi_stuff.h"

namespace
{

// Recorded checksums of the yard's three spots in one depth, light and
// screen height.
struct YardCase
{
    int truecolor, dithered, height;
    uint64_t sums[3];
};

struct FrameChecksums : testing::Test
{
    kvtest::TempDir dir;
    mobj_t mo{};
    player_t saved_player{};

    void SetUp() override
    {
        saved_player = players[consoleplayer];
        players[consoleplayer] = player_t{};
        autodetect_hom = 0;
    }
    void TearDown() override
    {
        players[consoleplayer] = saved_player;
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
        autodetect_hom = 0;
        truecolor_rendering = 0;
        lighting_mode = 1;
        // The fixed row of the last view drawn (night vision) goes with it.
        fixedcolormap = nullptr;
        fixedcolormap32 = nullptr;
        fixedcolormapoffset = 0;
    }
    // The base data and the level as the lump directory, the renderer
    // started on it, the level loaded.
    void Load(const kvtest::MapData &map)
    {
        W_ResetDirectory();
        const std::string path = kvtest::WriteFile(dir.File("base.wad"), kvtest::BuildBaseDataWad({map}));
        ASSERT_EQ(W_AddPath(kvtest::Pk3Path().c_str()), 1);
        ASSERT_EQ(W_AddPath(path.c_str()), 1);
        // What the start-up needs beyond the levels' data: a sprite, the
        // colormap section, the sky flat and the sky translation.
        std::vector<uint8_t> skytran(65536);
        for (int i = 0; i < 65536; i++)
            skytran[(size_t)i] = (uint8_t)(i & 255);
        const std::string sprites = kvtest::WriteFile(
            dir.File("extra.wad"),
            kvtest::BuildWad({{"S_START", {}}, {"TNT1A0", kvtest::MakePatch(1, 1, {-1})}, {"S_END", {}},
                              {"C_START", {}}, {"C_END", {}}, {"F_START", {}}, {"F_SKY1", kvtest::MakeFlat(200)},
                              {"F_END", {}}, {"SKYTRAN", skytran}}));
        ASSERT_EQ(W_AddPath(sprites.c_str()), 1);
        W_InitMultipleFiles();
        R_Init();
        kvtest::ResetLevelMemory();
        gamemode = GAMEMODE_COMMERCIAL;
        P_SetupLevel(1, 1);
    }
    // A screen of height rows in the depth, the view filling it.
    void Screen(int height, int truecolor)
    {
        kvtest::SetViewScreen(height, truecolor != 0);
    }
    // The eye at (x, y) (16.16), z units above the floor, facing angle.
    player_t &Eye(fixed_t x, fixed_t y, int z, angle_t angle)
    {
        mo = mobj_t{};
        mo.x = x;
        mo.y = y;
        mo.angle = angle;
        mo.subsector = R_PointInSubsector(mo.x, mo.y);
        mo.z = mo.subsector->sector->floorheight;
        player_t &player = players[consoleplayer];
        player.mo = &mo;
        player.viewz = mo.z + (z << 16);
        player.playerstate = PLAYER_LIVE;
        return player;
    }
    // The yard's three spots drawn in each case (depth, dithered light,
    // screen height) give the case's recorded checksums.
    void ExpectYardFrames(std::initializer_list<YardCase> cases)
    {
        const std::vector<std::string> files = kvtest::WriteYardFiles(dir);
        for (const YardCase &c : cases)
        {
            kvtest::LoadYardLevel(files);
            cvar_dithered_lighting = c.dithered;
            allow_truecolor_dithering = c.dithered;
            Screen(c.height, c.truecolor);
            for (int i = 0; i < 3; i++)
            {
                const kvtest::YardSpot &spot = kvtest::yard_spots[i];
                SCOPED_TRACE(testing::Message() << spot.label << (c.truecolor ? ", true colour" : ", 8-bit")
                                                << (c.dithered ? " dithered, " : ", ") << c.height << " lines");
                Fill(0x11);
                R_RenderPlayerView(&Eye(spot.x << 16, spot.y << 16, 41,
                                        (angle_t)((uint64_t)spot.angle * 0x100000000ull / 360)));
                EXPECT_EQ(Checksum(), c.sums[i]);
            }
        }
        cvar_dithered_lighting = allow_truecolor_dithering = 0;
        R_InitLightTables();
    }
    void Fill(int value)
    {
        const size_t n = (size_t)video.pitch * (size_t)video.height;
        if (truecolor_rendering)
            std::fill_n(I_VideoBuffer32, n, (pixel32_t)value * 0x01010101u);
        else
            std::fill_n(I_VideoBuffer, n, (byte)value);
    }
    uint32_t At(int x, int y) const
    {
        const size_t i = (size_t)y * (size_t)video.pitch + (size_t)x;
        return truecolor_rendering ? I_VideoBuffer32[i] : I_VideoBuffer[i];
    }
    uint64_t Checksum() const
    {
        uint64_t h = 1469598103934665603ull;
        const size_t n = (size_t)video.pitch * (size_t)video.height;
        const auto mix = [&](uint32_t v) {
            h ^= v;
            h *= 1099511628211ull;
        };
        for (size_t i = 0; i < n; i++)
            mix(truecolor_rendering ? I_VideoBuffer32[i] : I_VideoBuffer[i]);
        return h;
    }
};

struct Scene
{
    const char *label;
    kvtest::MapData (*map)();
    fixed_t x, y;
    angle_t angle;
};

kvtest::MapData Room() { return kvtest::SquareRoomMap(); }
kvtest::MapData Door() { return kvtest::DoorRoomsMap(); }
kvtest::MapData Stair() { return kvtest::StairMap(); }

const Scene scenes[] = {
    {"square room", Room, 128 << 16, 100 << 16, 0x10000000u},
    {"two rooms and a closed door", Door, 64 << 16, 128 << 16, 0},
    {"the stair", Stair, 64 << 16, 32 << 16, 0x40000000u},
};

// Every pixel of the view is drawn: a frame over a buffer filled with one
// value equals the frame over a buffer filled with another, in 8-bit and
// true colour at three resolutions; drawing it again, or after loading the
// level and starting the renderer again, gives the same checksum.
TEST_F(FrameChecksums, EveryPixelDrawnAndStable)
{
    for (const Scene &scene : scenes)
    {
        for (int truecolor : {0, 1})
        {
            for (int height : {400, 200, 720})
            {
                SCOPED_TRACE(testing::Message() << scene.label << (truecolor ? ", true colour, " : ", 8-bit, ")
                                                << height << " lines");
                Load(scene.map());
                Screen(height, truecolor);
                player_t &player = Eye(scene.x, scene.y, 41, scene.angle);
                Fill(0x11);
                R_RenderPlayerView(&player);
                const uint64_t first = Checksum();
                Fill(0xEE);
                R_RenderPlayerView(&player);
                int undrawn = 0;
                for (int y = 0; y < video.height; y++)
                    for (int x = 0; x < video.width; x++)
                        undrawn += At(x, y) == (truecolor ? 0xEEEEEEEEu : 0xEEu);
                EXPECT_EQ(Checksum(), first) << undrawn << " pixels left undrawn";

                Load(scene.map());
                Screen(height, truecolor);
                Fill(0);
                R_RenderPlayerView(&Eye(scene.x, scene.y, 41, scene.angle));
                EXPECT_EQ(Checksum(), first) << "a second start-up draws the same frame";
            }
        }
    }
}

// A wall straight ahead worked out by hand: 1024-unit room (floor 0,
// ceiling 128), eye 41 units up, 512 units from the east wall, facing it,
// at 320x200.  The wall spans rows centery - 87 x 160 / 512 (72.8) to
// centery + 41 x 160 / 512 (112.8); the centre column meets the wall 490.5
// units along it (the line runs from y = 1024 down), texture column 42,
// whose texels are all index 142 (the builder's wall patch); the light row
// row is the wall's at this distance, the same down the column.
TEST_F(FrameChecksums, WallColumnWorkedOutByHand)
{
    Load(kvtest::SquareRoomMap("MAP01", 1024));
    Screen(200, 0);
    player_t &player = Eye(512 << 16, (533 << 16) + 0x8000, 41, 0);
    Fill(0);
    R_RenderPlayerView(&player);
    const int x = 160;
    const uint32_t wall = At(x, 90);
    for (int y = 73; y <= 112; y++)
        EXPECT_EQ(At(x, y), wall) << "row " << y;
    EXPECT_NE(At(x, 72), wall) << "above the wall: the ceiling";
    EXPECT_NE(At(x, 113), wall) << "below the wall: the floor";
    // The builder's colormaps shift an index by their row number.
    const int row = (int)wall - 142;
    EXPECT_EQ(row, 14) << "light 160 is level 10, one brighter on an east-west facing wall: first row "
                          "(15 - 11) x 4 = 16, less scale 0.3125 (index 5) / 2 = 2";
}

// After the first frames of a level nothing is allocated from the zone per
// frame: with every zone allocation made to fail, frames from the same
// places are drawn again unchanged.
TEST_F(FrameChecksums, NoZoneAllocationAfterTheFirstFrame)
{
    Load(kvtest::DoorRoomsMap());
    Screen(400, 1);
    const fixed_t spots[][2] = {{64, 128}, {200, 40}, {128, 200}};
    std::vector<uint64_t> sums;
    for (const auto &spot : spots)
        for (angle_t angle : {0u, 0x60000000u, 0xC0000000u})
        {
            R_RenderPlayerView(&Eye(spot[0] << 16, spot[1] << 16, 41, angle));
            sums.push_back(Checksum());
        }
    EXPECT_EXIT(
        {
            Z_FailNextMallocs(1u << 30);
            size_t i = 0;
            for (const auto &spot : spots)
                for (angle_t angle : {0u, 0x60000000u, 0xC0000000u})
                {
                    R_RenderPlayerView(&Eye(spot[0] << 16, spot[1] << 16, 41, angle));
                    if (Checksum() != sums[i++])
                        std::exit(2);
                }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// The yard's frames are the ones the renderer drew before its column runs
// were batched: recorded checksums of every spot in 8-bit and true colour
// (dithered light too) at two sizes.  A change here is a change of pixels.
TEST_F(FrameChecksums, YardFramesAsRecorded)
{
    ExpectYardFrames({
        {0, 0, 200, {11854652844194151310ull, 10701343652852388056ull, 1635403445352222928ull}},
        {0, 0, 720, {4800302030768092018ull, 12773100927559983905ull, 8249610470255766171ull}},
        {1, 0, 400, {66838077295446503ull, 5920533338760163839ull, 3291836052083489522ull}},
        {1, 1, 720, {15128818344178597101ull, 10911319215483813427ull, 7288321697760854058ull}},
    });
}

// The worst views at full size: the yard's spots at 1920x1080 and
// 3840x2160 in both depths (lit plainly and dithered in true colour), and
// the grid level's spots at 1920x1080 in true colour, as the drawers drew
// them before magnified texels were drawn in runs.  These are the frames
// the speed work is measured on; a change here is a change of pixels.
TEST_F(FrameChecksums, LargeFramesAsRecorded)
{
    ExpectYardFrames({
        {0, 0, 1080, {11396229306460675683ull, 11328101772881447736ull, 16063330816653279312ull}},
        {1, 0, 1080, {862784825481947102ull, 5566960847170082211ull, 11471413658717704784ull}},
        {1, 1, 1080, {13388214115287955765ull, 17455608512466078605ull, 13067911519004293121ull}},
        {0, 0, 2160, {12428935548763866477ull, 17621059859842958037ull, 7422318779415280568ull}},
        {1, 0, 2160, {2890656341176375654ull, 7861612767557053460ull, 13516422533258798508ull}},
    });

    Load(kvtest::GridMap());
    Screen(1080, 1);
    // Cell centres of the 41 x 41 grid of 128-unit cells, looking along
    // and across it.
    const int spots[][3] = {{96, 96, 0}, {2624, 2624, 1}, {5184, 320, 2}, {320, 5184, 3}, {2624, 96, 1}};
    const uint64_t sums[] = {5380644924638981405ull, 7267920525446151817ull, 16038995721582095640ull,
                             10456593479394038355ull, 10166012993761366670ull};
    for (size_t i = 0; i < std::size(spots); i++)
    {
        SCOPED_TRACE(testing::Message() << "grid spot " << i);
        Fill(0x11);
        R_RenderPlayerView(
            &Eye(spots[i][0] << 16, spots[i][1] << 16, 41, (angle_t)spots[i][2] << 30 | 0x08000000u));
        EXPECT_EQ(Checksum(), sums[i]);
    }
}

// Every time the screen buffer is made, the clip row that lets weapon
// sprites reach the view's first row is all -1, at every width.
TEST_F(FrameChecksums, NegativeClipRowFilledWithEveryBuffer)
{
    Load(kvtest::SquareRoomMap());
    for (int height : {200, 720, 400})
    {
        Screen(height, 1);
        ASSERT_NE(negonearray, nullptr);
        for (int x = 0; x < video.width; x++)
            ASSERT_EQ(negonearray[x], -1) << height << " lines, column " << x;
    }
}

// A sky that SKYDEFS scrolls sideways moves on screen from one tic to the
// next: the play tic's sky update reaches the drawn frame.
TEST_F(FrameChecksums, ScrollingSkyMovesBetweenTwoTics)
{
    std::vector<std::string> files = kvtest::WriteYardFiles(dir);
    const std::string text = R"({"type": "skydefs", "version": "1.0.0", "data": {"skies": [
        {"type": 0, "name": "SKY1", "mid": 0, "scrollx": 35, "scrolly": 0, "scalex": 1, "scaley": 1}]}})";
    files.push_back(kvtest::WriteFile(dir.File("skydefs.wad"),
                                      kvtest::BuildWad({{"SKYDEFS", std::vector<uint8_t>(text.begin(), text.end())}})));
    kvtest::LoadYardLevel(files);
    ASSERT_NE(skydefs, nullptr);
    for (int truecolor : {0, 1})
    {
        SCOPED_TRACE(truecolor ? "true colour" : "8-bit");
        Screen(400, truecolor);
        const kvtest::YardSpot &spot = kvtest::yard_spots[1];
        const angle_t angle = (angle_t)((uint64_t)spot.angle * 0x100000000ull / 360);
        R_RenderPlayerView(&Eye(spot.x << 16, spot.y << 16, 41, angle));
        const uint64_t before = Checksum();
        R_RenderPlayerView(&Eye(spot.x << 16, spot.y << 16, 41, angle));
        ASSERT_EQ(Checksum(), before) << "the same tic draws the same sky";
        R_UpdateSkies();
        R_RenderPlayerView(&Eye(spot.x << 16, spot.y << 16, 41, angle));
        EXPECT_NE(Checksum(), before) << "one tic later the sky has moved";
    }
}

// The light-amplification visor with the night-vision effect on shows the
// view through the night-vision row, in both depths: never a black view.
TEST_F(FrameChecksums, NightVisionViewIsNotBlack)
{
    const int saved_visor = nightvision_visor;
    nightvision_visor = 1;
    for (int truecolor : {0, 1})
    {
        SCOPED_TRACE(truecolor ? "true colour" : "8-bit");
        Load(kvtest::DoorRoomsMap());
        Screen(400, truecolor);
        player_t &player = Eye(64 << 16, 128 << 16, 41, 0);
        player.powers[pw_infrared] = 4 * 32;
        player.fixedcolormap = P_FixedColormap(&player);
        EXPECT_NE(player.fixedcolormap, 0);
        Fill(0);
        R_RenderPlayerView(&player);
        long lit = 0, total = 0;
        for (int y = 0; y < video.height; y++)
            for (int x = 0; x < video.width; x++, total++)
                lit += truecolor ? (At(x, y) & 0xFFFFFFu) != 0 : At(x, y) != 0;
        EXPECT_GT(lit, total / 2) << "pixels that are not black";
        player.fixedcolormap = 0;
        player.powers[pw_infrared] = 0;
    }
    nightvision_visor = saved_visor;
}

// With raw input, free look and uncapped frames the view pitches by the
// player's pitch plus what the user has turned since the tic, clamped to the
// look limit and never interpolated; without raw input it interpolates.
// The alternative intermission view turns one degree a tic, however many
// frames are drawn in it.
constexpr angle_t ANG1 = ANG45 / 45;

TEST_F(FrameChecksums, RawLookAndTheIntermissionTurnFollowTheTic)
{
    Load(kvtest::SquareRoomMap());
    Screen(200, 0);
    const int saved[] = {uncapped, raw_input, freelook, leveltime, oldleveltime, alt_interpic_on, gametic};
    const angle_t saved_limit = max_pitch_angle;
    const fixed_t saved_fraction = fractionaltic;
    const gamestate_t saved_state = gamestate;
    const localview_t saved_view = localview;

    player_t &player = Eye(128 << 16, 100 << 16, 41, 0);
    mo.oldx = mo.x;
    mo.oldy = mo.y;
    mo.oldz = mo.z;
    mo.interp = 1;
    player.oldviewz = player.viewz;
    uncapped = raw_input = freelook = 1;
    leveltime = 5;
    oldleveltime = 4;
    fractionaltic = FRACUNIT / 2;
    max_pitch_angle = 32 * ANG1;
    player.oldpitch = 0;
    player.pitch = 10 * ANG1;

    struct Case
    {
        int raw;
        int32_t rawpitch;
        int64_t expected;
    };
    const Case cases[] = {
        {1, 4 * (int32_t)ANG1, 14 * (int64_t)ANG1},      // pitch plus the turn since the tic
        {1, 40 * (int32_t)ANG1, 32 * (int64_t)ANG1},     // clamped to the look limit
        {1, -60 * (int32_t)ANG1, -32 * (int64_t)ANG1},
        {0, 4 * (int32_t)ANG1, 5 * (int64_t)ANG1},       // interpolated half-way from 0
    };
    for (const Case &c : cases)
    {
        raw_input = c.raw;
        localview.rawpitch = c.rawpitch;
        R_RenderPlayerView(&player);
        EXPECT_EQ(viewpitch, (int)c.expected) << "raw " << c.raw << ", turned " << c.rawpitch;
    }

    uncapped = 0;
    alt_interpic_on = 1;
    gamestate = GAMESTATE_INTERMISSION;
    gametic = 1000;
    R_RenderPlayerView(&player);
    const angle_t first = viewangle;
    R_RenderPlayerView(&player);
    R_RenderPlayerView(&player);
    EXPECT_EQ(viewangle, first) << "frames of one tic show one angle";
    gametic++;
    R_RenderPlayerView(&player);
    EXPECT_EQ(viewangle - first, 0xB60B60u) << "one degree a tic";

    uncapped = saved[0];
    raw_input = saved[1];
    freelook = saved[2];
    leveltime = saved[3];
    oldleveltime = saved[4];
    alt_interpic_on = saved[5];
    gametic = saved[6];
    max_pitch_angle = saved_limit;
    fractionaltic = saved_fraction;
    gamestate = saved_state;
    localview = saved_view;
}

} // namespace
