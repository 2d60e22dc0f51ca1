// The masked pass: drawing order of the frame's records (newest first among
// equal scales, shadows just behind their things, a stable sort over many
// records), the drawsegs a record is clipped against, the column drawer
// chosen for a record, mirrored records starting left of the view, and the
// rows of the posts of tall pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "actors/p_mobj.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_masked.h"
#include "render/r_segs.h"
#include "render/r_things.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "render/r_tranmap.h"
#include "render/r_settings.h"

namespace
{

constexpr int W = 32, H = 32;

// What the drawers were asked to draw.
struct Drawn
{
    int which;  // 0 plain, 1 translated, 2 translucent, 3 both, 4 shadow
    int x, yl, yh;
    const byte *source;
};
std::vector<Drawn> drawn;
std::vector<const vissprite_t *> loops;

template <int WHICH>
void RecordColumn(void)
{
    drawn.push_back({WHICH, dc_x, dc_yl, dc_yh, dc_source});
}

void RecordLoop(void)
{
    loops.push_back(visloop_sprite);
}

struct MaskedPass : ::testing::Test
{
    kvtest::TempDir dir;
    std::vector<int> bottom = std::vector<int>(W, H), top = std::vector<int>(W, -1);
    std::vector<int> clip_rows = std::vector<int>(2 * W);
    std::vector<byte> identity = std::vector<byte>(64 * 256);
    std::vector<byte> blend = std::vector<byte>(256 * 256, 7);
    drawer_t saved[5];
    drawer_func_t saved_loop;
    std::vector<drawseg_t> segs_store = std::vector<drawseg_t>(8);
    drawseg_t *saved_drawsegs = nullptr;
    int saved_maxdrawsegs = 0;

    void SetUp() override
    {
        saved[0] = R_DrawColumn;
        saved[1] = R_DrawTranslatedColumn;
        saved[2] = R_DrawTLColumn;
        saved[3] = R_DrawTRTLColumn;
        saved[4] = R_DrawColumnShadow;
        saved_loop = DrawVisSpriteLoop;
        R_DrawColumn = RecordColumn<0>;
        R_DrawTranslatedColumn = RecordColumn<1>;
        R_DrawTLColumn = RecordColumn<2>;
        R_DrawTRTLColumn = RecordColumn<3>;
        R_DrawColumnShadow = RecordColumn<4>;
        DrawVisSpriteLoop = DrawVisSpriteLoop8;
        drawn.clear();
        loops.clear();
        viewwidth = W;
        viewheight = H;
        centerx = W / 2;
        centeryfrac = (H / 2) << 16;
        clipbot = clip_rows.data();
        cliptop = clip_rows.data() + W;
        mfloorclip = bottom.data();
        mceilingclip = top.data();
        for (size_t i = 0; i < identity.size(); i++)
            identity[i] = (byte)i;
        fullcolormap = identity.data();
        R_InitLightTables();
        saved_drawsegs = drawsegs;
        saved_maxdrawsegs = maxdrawsegs;
        drawsegs = ds_p = segs_store.data();
        maxdrawsegs = (int)segs_store.size();
        num_vissprite = 0;
        strictmode = 0;
        translucency = 1;
        demo_version = 221;
    }
    void TearDown() override
    {
        R_DrawColumn = saved[0];
        R_DrawTranslatedColumn = saved[1];
        R_DrawTLColumn = saved[2];
        R_DrawTRTLColumn = saved[3];
        R_DrawColumnShadow = saved[4];
        DrawVisSpriteLoop = saved_loop;
        colfunc = R_DrawColumn;
        clipbot = cliptop = nullptr;
        mfloorclip = mceilingclip = nullptr;
        fullcolormap = nullptr;
        num_vissprite = 0;
        drawsegs = ds_p = saved_drawsegs;
        maxdrawsegs = saved_maxdrawsegs;
        W_ResetDirectory();
    }

    // One sprite picture w x h, every column one post of colour 50 + x.
    void Picture(int w, int h)
    {
        std::vector<int> pixels((size_t)(w * h));
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                pixels[(size_t)(y * w + x)] = 50 + x;
        kvtest::LoadWad(dir.File("s.wad"),
                        {{"S_START", {}}, {"TESTA0", kvtest::MakePatch(w, h, pixels)}, {"S_END", {}}});
        R_InitSpriteLumps();
    }

    // A record over columns x1..x2 at scale 1, its top on row 0.
    vissprite_t &NewRecord(int x1, int x2, fixed_t scale = FRACUNIT)
    {
        vissprite_t &v = *R_NewVisSprite();
        v = vissprite_t{};
        v.x1 = x1;
        v.x2 = x2;
        v.scale = scale;
        v.y_scale = scale;
        v.column_step = v.row_step = FRACUNIT;
        v.texture_mid = (H / 2) << 16;
        v.world_bottom = INT32_MIN / 2;
        v.world_top = INT32_MAX / 2;
        v.voxel = -1;
        v.height_sector = -1;
        v.tint = -1;
        v.brightmap = nobrightmap;
        return v;
    }
};

// Of two records of equal scale the one made later is drawn last, on top;
// a shadow (scale one below its thing) is drawn before the thing, and
// farther records before nearer ones.
TEST_F(MaskedPass, DrawingOrder)
{
    Picture(4, 4);
    DrawVisSpriteLoop = RecordLoop;
    NewRecord(0, 3, FRACUNIT);          // 0
    NewRecord(0, 3, FRACUNIT);          // 1, same scale, made later
    NewRecord(0, 3, FRACUNIT - 1);      // 2, a shadow of the two
    NewRecord(0, 3, FRACUNIT / 2);      // 3, farther
    R_DrawMaskedPass();
    ASSERT_EQ(loops.size(), 4u);
    EXPECT_EQ(loops[0], &vissprites[3]);
    EXPECT_EQ(loops[1], &vissprites[2]);
    EXPECT_EQ(loops[2], &vissprites[0]);
    EXPECT_EQ(loops[3], &vissprites[1]);
}

// Merging and insertion sorting keep equal scales in their order and put
// larger scales first, over many records.
TEST_F(MaskedPass, SortIsStableByScale)
{
    std::vector<vissprite_t> records(100);
    std::vector<vissprite_t *> list, buffer(100);
    for (int i = 0; i < 100; i++)
    {
        records[(size_t)i].scale = (i * 37) % 7 - 3;  // signed, many ties
        list.push_back(&records[(size_t)i]);
    }
    std::vector<vissprite_t *> want = list;
    std::stable_sort(want.begin(), want.end(),
                     [](const vissprite_t *a, const vissprite_t *b) { return a->scale > b->scale; });
    msort(list.data(), buffer.data(), 100);
    EXPECT_EQ(list, want);
}

// Clipping: with no drawsegs the view's edges bound the record; a drawseg in
// front narrows it; a record wholly left of the centre ignores a drawseg that
// starts at the centre, and a drawseg behind the record does not clip it.
TEST_F(MaskedPass, ClippingAgainstDrawsegs)
{
    Picture(4, 8);
    vertex_t a{}, b{};
    a.x = 0;
    a.y = 100 << 16;
    b.x = 0;
    b.y = -(100 << 16);
    seg_t seg{};
    seg.v1 = &a;
    seg.v2 = &b;
    std::vector<int> wall_bottom(W, 20);

    struct Case
    {
        const char *label;
        int ds_x1, ds_x2;
        fixed_t ds_scale;     // record scale is 1.0
        int x1, x2;           // record columns
        int clipped_bottom;   // rows below this are not drawn; H without clip
    };
    const Case cases[] = {
        {"no drawsegs", -1, -1, 0, 0, 3, H},
        {"a nearer drawseg", 0, W - 1, 2 * FRACUNIT, 0, 3, 20},
        {"a nearer drawseg right of the centre", W / 2, W - 1, 2 * FRACUNIT, 0, 3, H},
        {"a farther drawseg", 0, W - 1, FRACUNIT / 2, 0, 3, H},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        ds_p = drawsegs;
        num_vissprite = 0;
        drawn.clear();
        if (c.ds_x1 >= 0)
        {
            drawseg_t &ds = *ds_p++;
            ds = drawseg_t{};
            ds.seg = &seg;
            ds.x1 = c.ds_x1;
            ds.x2 = c.ds_x2;
            ds.scale1 = ds.scale2 = c.ds_scale;
            ds.silhouette = SIL_BOTTOM;
            ds.bottom_sil_height = INT32_MAX;
            ds.sprite_bottom_clip = wall_bottom.data();
        }
        vissprite_t &v = NewRecord(c.x1, c.x2);
        v.texture_mid = 0;
        v.world_x = 10 << 16;  // on the back of the seg
        R_DrawMaskedPass();
        ASSERT_EQ(drawn.size(), 4u);
        for (const Drawn &d : drawn)
        {
            EXPECT_EQ(d.yl, H / 2);
            EXPECT_EQ(d.yh, std::min(H / 2 + 7, c.clipped_bottom - 1));
        }
        EXPECT_EQ(clipbot[0], c.clipped_bottom);
        EXPECT_EQ(cliptop[0], -1);
    }
}

// The drawer of a record: shadows and translations, translucency off, and
// strict mode with an old compatibility level drawing opaque but keeping
// the colour translation.
TEST_F(MaskedPass, DrawerChoice)
{
    Picture(1, 1);
    struct Case
    {
        const char *label;
        int flags;
        uint32_t thing_flags;
        bool tranmap;
        int translucency, strict, demo;
        int which;
    };
    const Case cases[] = {
        {"plain", 0, 0, false, 1, 0, 221, 0},
        {"translated", 0, MF_TRANSLATION1, false, 1, 0, 221, 1},
        {"translucent", 0, 0, true, 1, 0, 221, 2},
        {"translated and translucent", 0, MF_TRANSLATION2, true, 1, 0, 221, 3},
        {"translucency off", 0, MF_TRANSLATION1, true, 0, 0, 221, 1},
        {"strict, old level", 0, MF_TRANSLATION1, true, 1, 1, 109, 1},
        {"strict, new level", 0, 0, true, 1, 1, 221, 2},
        {"floor shadow", VIS_SHADOW | VIS_NOLIGHT | VIS_SCALED, 0, false, 1, 0, 221, 4},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        drawn.clear();
        num_vissprite = 0;
        vissprite_t &v = NewRecord(0, 0);
        v.flags = c.flags;
        v.thing_flags = (int32_t)c.thing_flags;
        v.tranmap = c.tranmap ? blend.data() : nullptr;
        translucency = c.translucency;
        strictmode = c.strict;
        demo_version = c.demo;
        R_DrawVisSprite(&v);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].which, c.which);
        EXPECT_EQ(colfunc, R_DrawColumn);
    }
}

// Texture columns outside the picture: a mirrored record runs backwards
// and stops drawing once its column turns negative; a record whose first
// columns lie left of the picture (start column below 0) skips them.
TEST_F(MaskedPass, ColumnsOutsideThePicture)
{
    Picture(4, 2);
    vissprite_t &v = NewRecord(0, 5);
    v.flags = VIS_MIRRORED;
    v.column_step = -FRACUNIT;
    v.start_frac = FRACUNIT * 1 + (FRACUNIT - 1);  // column 1, then 0, then negative
    R_DrawVisSprite(&v);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].x, 0);
    EXPECT_EQ(drawn[0].source[0], 51);
    EXPECT_EQ(drawn[1].x, 1);
    EXPECT_EQ(drawn[1].source[0], 50);

    drawn.clear();
    v.x1 = 0;
    v.start_frac = -2 * FRACUNIT;
    v.column_step = FRACUNIT;
    v.flags = 0;
    R_DrawVisSprite(&v);
    ASSERT_EQ(drawn.size(), 4u) << "two columns skipped, then the four of the picture";
    EXPECT_EQ(drawn[0].x, 2);
    EXPECT_EQ(drawn[0].source[0], 50);
}

// Posts of a tall picture: a top delta not above the previous post's top is
// relative to it, so a post 300 rows down is drawn at row 300.
TEST_F(MaskedPass, TallPicturePosts)
{
    // Posts: rows 0-1, then 200 (absolute), then 200 + 100 = 300 (relative).
    const byte column[] = {0, 2, 0, 1, 2, 0, 200, 1, 0, 3, 0, 100, 1, 0, 4, 0, 255};
    std::vector<int> deep_bottom(W, 1000);
    mfloorclip = deep_bottom.data();
    viewheight = 1000;
    dc_x = 0;
    sprtopscreen = 0;
    spryscale = FRACUNIT;
    dc_texturemid = 0;
    colfunc = RecordColumn<0>;
    R_DrawMaskedColumn(column);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].yl, 0);
    EXPECT_EQ(drawn[0].yh, 1);
    EXPECT_EQ(drawn[1].yl, 200);
    EXPECT_EQ(drawn[2].yl, 300);
    EXPECT_EQ(drawn[2].source[0], 4);
    EXPECT_EQ(dc_texturemid, 0);
    viewheight = H;
}

} // namespace
