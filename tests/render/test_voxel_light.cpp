// Light of voxel columns: with per-column thing lighting every model column
// shows the light of the sector under its centre; with radial fog the light
// index changes from screen column to screen column.  Both colour depths and
// both drawing modes.  The colormaps write the light row number (plus one)
// for every colour, so a picture of the frame shows which row lit each pixel.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "state/d_state.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_colormap.h"
#include "render/r_draw.h"
#include "render/r_geom.h"
#include "render/r_lights.h"
#include "render/r_masked.h"
#include "core/r_tables.h"
#include "render/r_main.h"
#include "render/r_segs.h"
#include "render/r_settings.h"
#include "render/r_things.h"
#include "render/r_voxel.h"
#include "state/p_records.h"
#include "support/kvx_builder.h"
#include "support/kept_value.h"

namespace test_voxel_light
{

namespace
{

// A model 4 voxels wide (x), 1 deep (y) and 2 tall: every column one slab
// of two voxels, all faces visible.  Pivot at (2, 0), z pivot at the top.
std::vector<byte> WallKvx()
{
    const int xs = 4, ys = 1, zs = 2;
    const std::vector<std::vector<byte>> columns(xs * ys, std::vector<byte>{0, 2, 63, 1, 2});
    return kvtest::KvxLump(xs, ys, zs, 2 << 8, 0, 2 << 8, columns);
}

constexpr int W = 32, H = 32;

struct VoxelLight : testing::Test
{
    // The renderer's own records, which the test's record stands in for
    // and which the renderer keeps growing: put back for the tests after.
    const kvtest::Kept<visvoxel_t *> kept_records{visvoxels};
    voxel_t *model = nullptr;
    std::vector<byte> frame8 = std::vector<byte>(W * H);
    std::vector<pixel32_t> frame32 = std::vector<pixel32_t>(W * H);
    std::vector<byte *> rows8 = std::vector<byte *>(H);
    std::vector<pixel32_t *> rows32 = std::vector<pixel32_t *>(H);
    std::vector<int> columns = std::vector<int>(W);
    std::vector<int> floorclip_rows = std::vector<int>(W, H);
    std::vector<int> ceilclip_rows = std::vector<int>(W, -1);
    std::vector<byte> light8 = std::vector<byte>(34 * 256);
    std::vector<pixel32_t> light32 = std::vector<pixel32_t>(34 * 256);
    std::vector<angle_t> angles = std::vector<angle_t>(W + 1);
    // Two sectors split by the map's x axis: sector 0 south of it (on the
    // right of a view looking east), sector 1 north of it.
    std::vector<sector_t> two_sectors = std::vector<sector_t>(2);
    std::vector<subsector_t> subs = std::vector<subsector_t>(2);
    node_t root = {};
    visvoxel_t record = {};
    video_t saved_video;
    int saved_lighting_mode = 0, saved_demo_version = 0, saved_diminishing = 1;

    void SetUp() override
    {
        saved_video = video;
        saved_lighting_mode = lighting_mode;
        saved_diminishing = diminishing_lighting;
        saved_demo_version = demo_version;
        video.width = W;
        video.height = H;
        for (int y = 0; y < H; ++y)
        {
            rows8[size_t(y)] = frame8.data() + y * W;
            rows32[size_t(y)] = frame32.data() + y * W;
        }
        for (int x = 0; x < W; ++x)
            columns[size_t(x)] = x;
        for (int r = 0; r < 34; ++r)
            for (int c = 0; c < 256; ++c)
                light8[size_t(r * 256 + c)] = light32[size_t(r * 256 + c)] = pixel32_t(r + 1);
        ylookup = rows8.data();
        ylookup32 = rows32.data();
        columnofs = columns.data();
        fullcolormap = light8.data();
        fullcolormap32 = light32.data();
        mfloorclip = floorclip_rows.data();
        mceilingclip = ceilclip_rows.data();
        viewwidth = W;
        viewheight = H;
        centerxfrac = (W / 2) << FRACBITS;
        centeryfrac = (H / 2) << FRACBITS;
        projection = 256 << FRACBITS;
        viewx = viewy = viewz = 0;
        viewangle = 0;
        extralight = 0;
        strictmode = 0;
        demo_version = 221;
        fixedcolormapoffset = 0;
        diminishing_lighting = 0;
        lighting_mode = 0;
        cvar_dithered_lighting = 0;
        truecolor_rendering = 0;
        R_InitLightTables();
        do_radial_fog = 0;
        R_GetLightIndex = R_GetLightIndexVanilla;

        for (int i = 0; i < 2; ++i)
        {
            sector_t &s = two_sectors[size_t(i)];
            s.heightsec = s.floorlightsec = s.ceilinglightsec = -1;
            s.tint = -1;
            subs[size_t(i)].sector = &s;
        }
        two_sectors[0].lightlevel = 255;
        two_sectors[1].lightlevel = 160;
        sectors = two_sectors.data();
        numsectors = 2;
        root.dx = 64 * FRACUNIT; // along the x axis, front (south) is subsector 0
        root.children[0] = int32_t(0x80000000u | 0);
        root.children[1] = int32_t(0x80000000u | 1);
        nodes = &root;
        numnodes = 1;
        subsectors = subs.data();
        numsubsectors = 2;

        const std::vector<byte> kvx = WallKvx();
        std::vector<byte> grey(768, 0);
        model = VX_DecodeWithPalette(kvx.data(), int(kvx.size()), grey.data());
    }

    void TearDown() override
    {
        VX_FreeModel(model);
        video = saved_video;
        lighting_mode = saved_lighting_mode;
        diminishing_lighting = saved_diminishing;
        demo_version = saved_demo_version;
        ylookup = nullptr;
        ylookup32 = nullptr;
        columnofs = nullptr;
        fullcolormap = nullptr;
        fullcolormap32 = nullptr;
        mfloorclip = mceilingclip = nullptr;
        xtoviewangle = nullptr;
        sectors = nullptr;
        numsectors = 0;
        nodes = nullptr;
        numnodes = 0;
        subsectors = nullptr;
        numsubsectors = 0;
        num_visvoxels = 0;
        thing_lighting_mode = 0;
        do_radial_fog = 0;
        R_GetLightIndex = R_GetLightIndexVanilla;
        bounded_voxels_rendering = 0;
        truecolor_rendering = 0;
        cvar_dithered_lighting = 0;
        R_InitLightTables();
        VX_SetVoxelRenderingMode();
    }

    // Draws the model standing 64 to 65 units east of the eye, facing it, its
    // top one unit above the eye, lit by the record's light row 5; returns
    // the light row letter of every pixel ('a' = row 0), one line per
    // screen row that has any.
    std::string Draw(bool truecolor, bool bounded, vissprite_t *out = nullptr)
    {
        truecolor_rendering = truecolor;
        bounded_voxels_rendering = bounded;
        VX_SetVoxelRenderingMode();
        std::fill(frame8.begin(), frame8.end(), 0);
        std::fill(frame32.begin(), frame32.end(), 0);
        record.model = model;
        record.angle = ANG180;
        record.cos = FRACUNIT;
        record.sin = 0;
        record.corner_x = -2 * FRACUNIT;
        record.corner_z = 65 * FRACUNIT;
        visvoxels = &record;
        num_visvoxels = 1;
        vissprite_t vis = {};
        vis.voxel = 0;
        vis.x1 = 0;
        vis.x2 = W - 1;
        vis.world_x = 65 * FRACUNIT;
        vis.world_y = 0;
        vis.world_top = FRACUNIT;
        vis.tint = -1;
        vis.brightmap = nobrightmap;
        vis.light_level = 8;
        vis.colormap[0] = vis.next_colormap[0] = 5 * 256;
        VX_DrawVoxel(&vis);
        if (out != nullptr)
            *out = vis;
        std::string picture;
        for (int y = 0; y < H; ++y)
        {
            std::string line;
            bool any = false;
            for (int x = 0; x < W; ++x)
            {
                const uint32_t p = truecolor ? uint32_t(frame32[size_t(y * W + x)]) : frame8[size_t(y * W + x)];
                any |= p != 0;
                line += p ? char('a' + (p - 1) % 26) : '.';
            }
            if (any)
                picture += line + "\n";
        }
        return picture;
    }

    static std::string Lines(const std::string &line, int count)
    {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += line + "\n";
        return out;
    }
};

struct DrawCase
{
    const char *name;
    bool truecolor, bounded;
};

const DrawCase draw_cases[] = {
    {"8-bit cubes", false, false},
    {"8-bit bounded", false, true},
    {"true colour cubes", true, false},
    {"true colour bounded", true, true},
};

// The model stands across the line between the two sectors: its two west
// columns (north, left on screen) lie in the sector of light 160 (level 10,
// row 4 x (15 - 10) = 20, 'u'), its two east columns in the sector of light
// 255 (level 15, row 0, 'a').  Without per-column lighting the record's
// row 5 ('f') covers all of it.
TEST_F(VoxelLight, VoxelLightPerColumnSectors)
{
    ASSERT_NE(model, nullptr);
    for (const DrawCase &c : draw_cases)
    {
        SCOPED_TRACE(c.name);
        thing_lighting_mode = 0;
        EXPECT_EQ(Draw(c.truecolor, c.bounded), Lines("........ffffffffffffffff........", 8));

        thing_lighting_mode = 2;
        vissprite_t after;
        EXPECT_EQ(Draw(c.truecolor, c.bounded, &after), Lines("........uuuuuuuuaaaaaaaa........", 8));
        // The last column drawn leaves its light in the record.
        EXPECT_TRUE(after.light_level == 10 || after.light_level == 15);

        // Strict mode keeps the record's light.
        strictmode = 1;
        EXPECT_EQ(Draw(c.truecolor, c.bounded), Lines("........ffffffffffffffff........", 8));
        strictmode = 0;
    }
}

// With a fixed colormap the record keeps its rows.
TEST_F(VoxelLight, VoxelLightPerColumnSkipped)
{
    ASSERT_NE(model, nullptr);
    thing_lighting_mode = 2;
    fixedcolormapoffset = 7 * 256;
    EXPECT_EQ(Draw(false, false), Lines("........ffffffffffffffff........", 8));
    fixedcolormapoffset = 0;
}

// Radial fog: the same model at one light level takes a light index per
// screen column from the column's angle, darker towards the edges of the
// view and symmetric about its centre.
TEST_F(VoxelLight, VoxelLightRadialFogByScreenColumn)
{
    ASSERT_NE(model, nullptr);
    for (int x = 0; x <= W; ++x)
        angles[size_t(x)] = angle_t(int32_t((W / 2 - x) * int32_t(ANG90 / 16)));
    xtoviewangle = angles.data();
    lightfocallength = 320 * FRACUNIT;
    do_radial_fog = 1;
    R_GetLightIndex = R_GetLightIndexRadFog;
    for (const DrawCase &c : draw_cases)
    {
        SCOPED_TRACE(c.name);
        thing_lighting_mode = 0;
        // Level 8 starts at row 28 and every two scale indexes brighten it
        // by one; the index follows the cosine of each column's angle, so
        // the centre columns are the brightest and the two sides match
        // (column 8 is the one at 45 degrees, its mirror 24 is not covered).
        EXPECT_EQ(Draw(c.truecolor, c.bounded), Lines("........nlkjihggggghijkl........", 8));
    }

    // Dithered: every pixel shows its column's row or the next darker one.
    cvar_dithered_lighting = 1;
    truecolor_rendering = 0;
    R_InitLightTables();
    ASSERT_TRUE(dithered_lighting);
    for (const DrawCase &c : draw_cases)
    {
        SCOPED_TRACE(c.name);
        if (c.truecolor)
            continue; // true colour does not dither by default
        const std::string plain = Lines("........nlkjihggggghijkl........", 8);
        const std::string dithered = Draw(c.truecolor, c.bounded);
        ASSERT_EQ(dithered.size(), plain.size()) << dithered;
        for (size_t i = 0; i < plain.size(); ++i)
            EXPECT_TRUE(dithered[i] == plain[i] || dithered[i] == plain[i] + 1) << dithered;
        EXPECT_NE(dithered, plain);
    }
}

} // namespace

} // namespace test_voxel_light
