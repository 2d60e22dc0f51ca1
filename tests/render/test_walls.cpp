// Walls: one column of a wall straight ahead worked out by hand (rows,
// texture column, texel and light row), a closed door that shuts its
// columns and gives both silhouettes, segs of length 0, the height precision
// table, and walls dropped when the column store is full.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/z_zone.h"
#include "frame/i_video.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_geom.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_segs.h"
#include "core/r_tables.h"
#include "render/r_plane.h"
#include "render/r_bsp.h"
#include "support/kept_value.h"

namespace
{

// Feeds one hand-built wall to R_StoreWallRange and checks what comes out against values worked
// out by hand. SetUp points the renderer's globals at small buffers owned by the fixture and puts
// RecordColumn in place of the column drawer, so a wall leaves entries in columns instead of
// pixels. The tests then read those entries, the clip rows and the drawseg that ds_p has passed.
// As these globals are shared with the rest of the program, TearDown must give back what SetUp
// replaced before the fixture's buffers go.
constexpr int SIZE = 8;  // the view is SIZE x SIZE, centre column and row 4
constexpr int TEX_W = 64, TEX_H = 128;

// A copy of the dc_ globals at one call of the drawer; the next column overwrites them. The two
// pointers are kept as addresses, so a test can tell which texture column and which light row were
// chosen.
struct Column
{
    int x, yl, yh;
    fixed_t texturemid, iscale;
    const byte *source;
    const byte *colormap;
};
std::vector<Column> columns;

void RecordColumn(void)
{
    columns.push_back({dc_x, dc_yl, dc_yh, dc_texturemid, dc_iscale, dc_source, dc_colormap[0]});
}

// Ignores the scale, so the light row depends on the sector's light level alone.
int FixedLightIndex(fixed_t, int)
{
    return 3;
}

// An 8 x 8 view at (0, 0, 64) looking east at a wall 64 units away, across
// a sector from floor 0 to ceiling 128; texture 1 is 64 x 128 with texel
// (x, y) = x.
struct WallColumns : testing::Test
{
    // The video's clip rows, which the fixture's stand in for, put back for
    // the tests after.
    const kvtest::Kept<int *> kept_openings{openings};
    // Members are initialised before SetUp and destroyed after TearDown, so the video's pointers
    // return after TearDown has set both to null.
    const kvtest::Kept<int *> kept_lastopening{lastopening};
    video_t saved_video;
    // SetUp fills this and saved_fixed by position and TearDown reads them back by index, so the
    // two lists must keep the same order.
    int saved[8];
    fixed_t saved_fixed[6];
    angle_t saved_angle;
    drawer_t saved_colfunc;
    drawer_func_t saved_lighting;
    int (*saved_index)(fixed_t, int);
    int **saved_scalelight;
    // The texture tables of the program (a loaded level's, or none), put
    // back with numtextures so that the count and the tables agree.
    int *saved_widths, *saved_masks, *saved_translation;
    fixed_t *saved_heights;
    byte **saved_composite;
    uint32_t **saved_columnofs;

    // One entry more than there are columns, for the right edge of the last one.
    std::vector<angle_t> angles = std::vector<angle_t>(SIZE + 1);
    std::vector<int> ceilclip = std::vector<int>(SIZE), floorclip_rows = std::vector<int>(SIZE);
    // Clip rows with one value throughout: the row below the view and the row above it. Tests
    // compare drawseg pointers with these arrays by address.
    std::vector<int> heights = std::vector<int>(SIZE, SIZE), negones = std::vector<int>(SIZE, -1);
    std::vector<byte> solid = std::vector<byte>(SIZE);
    std::vector<int> store = std::vector<int>(SIZE * SIZE);
    std::vector<byte> composite = std::vector<byte>(TEX_W * TEX_H);
    std::vector<uint32_t> offsets = std::vector<uint32_t>(TEX_W);
    byte *composite_list[2];
    uint32_t *offset_list[2];
    // Texture 0 stands for no texture. For texture 1 the width is a power of two, so the mask 63
    // wraps a column number: 64 becomes 0.
    int widths[2] = {1, TEX_W}, masks[2] = {0, TEX_W - 1}, translation[2] = {0, 1};
    fixed_t tex_heights[2] = {FRACUNIT, TEX_H * FRACUNIT};
    // Holds byte offsets into colormap_rows, not row numbers, hence the factor 256 in SetUp.
    int light_rows[16][48];
    int *light_table[16];
    byte colormap_rows[34 * 256] = {};

    vertex_t v1 = {}, v2 = {};
    line_t line = {};
    side_t side = {};
    sector_t front = {}, back = {};
    seg_t seg = {};

    void SetUp() override
    {
        saved_video = video;
        const int s[8] = {viewwidth, viewheight, centerx, centery, numtextures, maxopenings, LIGHTLEVELS,
                          MAXLIGHTSCALE};
        std::memcpy(saved, s, sizeof(saved));
        const fixed_t f[6] = {viewx, viewy, viewz, centeryfrac, projection, centerxfrac};
        std::memcpy(saved_fixed, f, sizeof(saved_fixed));
        saved_angle = viewangle;
        saved_colfunc = colfunc;
        saved_lighting = CalculateLighting;
        saved_index = R_GetLightIndex;
        saved_scalelight = scalelightoffset;
        saved_widths = texturewidth;
        saved_masks = texturewidthmask;
        saved_translation = texturetranslation;
        saved_heights = textureheight;
        saved_composite = texturecomposite2;
        saved_columnofs = texturecolumnofs2;

        video.width = video.height = SIZE;
        viewwidth = viewheight = SIZE;
        centerx = centery = SIZE / 2;
        // With a projection of 4, a wall at distance 64 has scale 4 / 64, which is 4096 in fixed
        // point.
        centerxfrac = centeryfrac = projection = (SIZE / 2) * FRACUNIT;
        viewx = viewy = 0;
        viewz = 64 * FRACUNIT;
        viewangle = 0;
        // Column 4 looks straight ahead; the others a little to either side.
        for (int x = 0; x <= SIZE; x++)
        {
            // Angles grow to the left: column 0 gets 0x08000000 (11.25 degrees), while column 5
            // gets a negative value that wraps to 0xFE000000.
            angles[size_t(x)] = angle_t(int64_t(SIZE / 2 - x) * 0x02000000);
        }
        xtoviewangle = angles.data();
        for (int x = 0; x < SIZE; x++)
        {
            // With -1 above and SIZE below, rows 0 to 7 of the column are still open.
            ceilclip[size_t(x)] = -1;
            floorclip_rows[size_t(x)] = SIZE;
        }
        ceilingclip = ceilclip.data();
        floorclip = floorclip_rows.data();
        screenheightarray = heights.data();
        negonearray = negones.data();
        solidcol = solid.data();
        openings = store.data();
        maxopenings = int(store.size());
        lastopening = openings;
        ds_p = drawsegs;

        for (int x = 0; x < TEX_W; x++)
        {
            // Columns lie one after another, 128 bytes each: column 63 starts at byte 8064 and
            // holds only the value 63.
            offsets[size_t(x)] = uint32_t(x * TEX_H);
            std::memset(composite.data() + x * TEX_H, x, TEX_H);
        }
        composite_list[0] = composite_list[1] = composite.data();
        offset_list[0] = offset_list[1] = offsets.data();
        numtextures = 2;
        texturewidth = widths;
        texturewidthmask = masks;
        textureheight = tex_heights;
        texturetranslation = translation;
        texturecomposite2 = composite_list;
        texturecolumnofs2 = offset_list;
        texturebrightmap = nullptr;

        // Light row r of level l is colormap row (l + r) & 31.
        for (int l = 0; l < 16; l++)
        {
            for (int r = 0; r < 48; r++)
            {
                // The mask keeps offsets inside colormap_rows: level 15 with row 47 gives 62,
                // which wraps to row 30.
                light_rows[l][r] = ((l + r) & 31) * 256;
            }
            light_table[l] = light_rows[l];
        }
        scalelightoffset = light_table;
        LIGHTLEVELS = 16;
        LIGHTSEGSHIFT = 4;
        MAXLIGHTSCALE = 48;
        R_GetLightIndex = FixedLightIndex;
        fullcolormap = colormap_rows;
        CalculateLighting = CalculateLighting8;
        colfunc = RecordColumn;
        // The vector is shared by all the tests, so columns of an earlier one must go.
        columns.clear();

        // The wall runs from (64, 64) to (64, -64), facing the eye.
        v1 = {64 * FRACUNIT, 64 * FRACUNIT, 64 * FRACUNIT, 64 * FRACUNIT};
        v2 = {64 * FRACUNIT, -64 * FRACUNIT, 64 * FRACUNIT, -64 * FRACUNIT};
        front.floorheight = front.interpfloorheight = 0;
        front.ceilingheight = front.interpceilingheight = 128 * FRACUNIT;
        front.lightlevel = 160;
        front.heightsec = front.floorlightsec = front.ceilinglightsec = -1;
        front.tint = -1;
        // Copied once front is complete, so a two-sided test need change only the heights.
        back = front;
        side.midtexture = 1;
        side.toptexture = side.bottomtexture = 1;
        side.sector = &front;
        side.tint = -1;
        line.v1 = &v1;
        line.v2 = &v2;
        seg.v1 = &v1;
        seg.v2 = &v2;
        seg.sidedef = &side;
        seg.linedef = &line;
        seg.frontsector = &front;
        // The direction from v1 to v2, due south.
        seg.r_angle = 0xC0000000u; // 270 degrees
        // Half of the 128 units between the two vertices.
        seg.r_length = 64 * FRACUNIT;
        curline = &seg;
        frontsector = &front;
        // Without a back sector the wall is one-sided and drawn with the middle texture.
        backsector = nullptr;
        doorclosed = 0;
        ResetPlanes();
    }

    // Freeing the tag leaves the visplanes table and the free list pointing at released blocks, so
    // both are emptied with it. An empty list is freehead pointing at freetail itself.
    void ResetPlanes()
    {
        Z_FreeTag(TAG_VISPLANE);
        std::fill(std::begin(visplanes), std::end(visplanes), nullptr);
        freetail = nullptr;
        freehead = &freetail;
        ceilingplane = floorplane = nullptr;
    }

    void TearDown() override
    {
        ResetPlanes();
        video = saved_video;
        viewwidth = saved[0];
        viewheight = saved[1];
        centerx = saved[2];
        centery = saved[3];
        numtextures = saved[4];
        maxopenings = saved[5];
        LIGHTLEVELS = saved[6];
        MAXLIGHTSCALE = saved[7];
        viewx = saved_fixed[0];
        viewy = saved_fixed[1];
        viewz = saved_fixed[2];
        centeryfrac = saved_fixed[3];
        projection = saved_fixed[4];
        centerxfrac = saved_fixed[5];
        viewangle = saved_angle;
        colfunc = saved_colfunc;
        CalculateLighting = saved_lighting;
        R_GetLightIndex = saved_index;
        scalelightoffset = saved_scalelight;
        fullcolormap = nullptr;
        xtoviewangle = nullptr;
        ceilingclip = floorclip = nullptr;
        screenheightarray = negonearray = nullptr;
        solidcol = nullptr;
        openings = lastopening = nullptr;
        texturewidth = saved_widths;
        texturewidthmask = saved_masks;
        texturetranslation = saved_translation;
        textureheight = saved_heights;
        texturecomposite2 = saved_composite;
        texturecolumnofs2 = saved_columnofs;
        curline = nullptr;
        frontsector = backsector = nullptr;
        ds_p = drawsegs;
    }

    // Returns the first record for that screen column, or null when nothing was drawn there. The
    // pointer holds only until columns is next changed.
    const Column *Find(int x)
    {
        for (const Column &c : columns)
        {
            if (c.x == x)
            {
                return &c;
            }
        }
        return nullptr;
    }
};

TEST_F(WallColumns, CentreColumnOfAWallAtDistance64)
{
    R_StoreWallRange(4, 4);

    // Scale 4 / 64 = 1/16: 128 units of wall cover 8 rows, 0 to 7.
    const Column *c = Find(4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->yl, 0);
    EXPECT_EQ(c->yh, 7);
    EXPECT_EQ(c->texturemid, 64 * FRACUNIT); // ceiling 128 above an eye at 64
    // The inverse of the scale: 1048575, one short of 16 texels a row in fixed point.
    EXPECT_EQ(c->iscale, fixed_t(0xFFFFFFFFu / 4096));
    // 64 units along the wall, less the tangent of half a fine angle:
    // texture column 63, whose texels are all 63.
    EXPECT_EQ(c->source, composite.data() + 63 * TEX_H);
    EXPECT_EQ(c->source[0], 63);
    // Light 160 is level 10; the light index 3 picks row 13.
    EXPECT_EQ(c->colormap, colormap_rows + 13 * 256);

    // The clip rows have crossed over, so no row of this column is open to anything farther away.
    EXPECT_EQ(ceilingclip[4], SIZE);
    EXPECT_EQ(floorclip[4], -1);
    ASSERT_EQ(ds_p, drawsegs + 1);
    EXPECT_EQ(drawsegs->silhouette, SIL_BOTH);
    EXPECT_EQ(drawsegs->scale1, 4096);
    EXPECT_EQ(drawsegs->scale2, drawsegs->scale1); // one column wide
    EXPECT_EQ(drawsegs->sprite_top_clip, screenheightarray);
    EXPECT_EQ(drawsegs->sprite_bottom_clip, negonearray);
    // Drawing the wall also marks its line as seen for the automap.
    EXPECT_TRUE(line.flags & ML_MAPPED);
}

TEST_F(WallColumns, ClosedDoorShutsItsColumnsAndHidesSpritesBehind)
{
    back.floorheight = back.interpfloorheight = 0;
    // The back ceiling comes down to the floor, so there is no opening and the upper texture has
    // to cover the whole height.
    back.ceilingheight = back.interpceilingheight = 0;
    backsector = &back;
    seg.backsector = &back;
    side.midtexture = 0;
    // Set by hand because the test calls R_StoreWallRange directly.
    doorclosed = 1;
    // ResetPlanes left both planes null; this two-sided wall gets real ones to mark.
    ceilingplane = R_FindPlane(128 * FRACUNIT, 5, 160, 0, 0, 0, -1);
    floorplane = R_FindPlane(0, 6, 160, 0, 0, 0, -1);
    R_StoreWallRange(2, 6);

    for (int x = 2; x <= 6; x++)
    {
        SCOPED_TRACE(x);
        EXPECT_EQ(solidcol[x], 1);
        EXPECT_GE(ceilingclip[x] + 1, floorclip[x]);
    }
    // Column 1 lies just outside the range 2 to 6 and must stay open.
    EXPECT_EQ(solidcol[1], 0);
    ASSERT_EQ(ds_p, drawsegs + 1);
    EXPECT_EQ(drawsegs->silhouette, SIL_BOTH);
    // With the limits at the two ends of int, both silhouettes apply to a sprite at any height.
    EXPECT_EQ(drawsegs->bottom_sil_height, INT_MAX);
    EXPECT_EQ(drawsegs->top_sil_height, INT_MIN);
    EXPECT_EQ(drawsegs->sprite_bottom_clip, negonearray);
    EXPECT_EQ(drawsegs->sprite_top_clip, screenheightarray);
    // The upper wall was drawn down to the floor line.
    EXPECT_NE(Find(4), nullptr);
}

TEST_F(WallColumns, DegenerateSegsAndAFullColumnStore)
{
    struct Case
    {
        const char *label;
        int32_t length;
        bool store_full;
        bool kept;
    };
    const Case cases[] = {
        {"seg of length 0 divides as 1", 0, false, true},
        {"store without room for four rows", 64 * FRACUNIT, true, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        columns.clear();
        // Each case starts again at the first drawseg, so an advance of one means this wall was
        // kept.
        ds_p = drawsegs;
        // Of the 64 entries 3 stay free: one row for columns 3 to 5 would fit, four rows would
        // not.
        lastopening = c.store_full ? openings + maxopenings - 3 : openings;
        seg.r_length = c.length;
            R_StoreWallRange(3, 5);
        EXPECT_EQ(ds_p == drawsegs + 1, c.kept);
        EXPECT_EQ(columns.empty(), !c.kept);
    }
}

TEST_F(WallColumns, HeightPrecisionIndex)
{
    struct Case
    {
        int64_t height;
        int index;
    };
    // The heights sit on both sides of a step, such as 255 and 256 or 16383 and 16384; the last
    // shows that the index stops at 7.
    const Case cases[] = {{1, 0},    {255, 0},    {256, 1},    {511, 1},     {512, 2},
                          {1023, 2}, {1024, 3},   {16383, 6},  {16384, 7},   {65535, 7}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(R_PrecisionIndex(c.height), c.index);
    }
    // A sector taller than the table reaches keeps its rows inside the view.
    front.interpfloorheight = front.floorheight = INT32_MIN;
    // The difference of these heights needs more than 32 bits; in whole units it is 65535, the
    // last height in the table above.
    front.interpceilingheight = front.ceilingheight = INT32_MAX;
    R_StoreWallRange(0, SIZE - 1);
    // R_StoreWallRange writes the index into the front sector, and the scale limit checked next
    // goes with it.
    EXPECT_EQ(front.precisionindex, 7);
    EXPECT_EQ(max_rwscale, 128 * FRACUNIT);
    for (const Column &c : columns)
    {
        EXPECT_GE(c.yl, 0);
        EXPECT_LE(c.yh, SIZE - 1);
    }
}

} // namespace
