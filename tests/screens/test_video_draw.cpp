// 2D drawing: patches, drawer effects, drop shadow, full-screen pictures,
// rectangles, tiling, copies, blocks and backgrounds, at several screen
// sizes and both colour depths.  Expected frames come from a pixel model of
// the virtual screen: real pixel (x, y) shows virtual column
// (x * x_step) >> 16 and virtual row (y * y_step) >> 16.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/w_wad.h"
#include "core/z_zone.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "support/screen_size_kept.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "render/r_tranmap.h"

// Draws into plain memory buffers and compares each frame pixel with a lambda that states which
// palette index belongs there. Frame holds an 8-bit and a 32-bit buffer: Setup points the global
// screen, palette and size variables at them, a test then calls one drawing function, and Matches
// walks the result. Picture turns index arrays into patches, and ModelPatch predicts where their
// pixels land. The drawing code reads its tables from globals, so the fixtures install known
// tables before a test and put the saved pointers back afterwards. Further tests cover damaged
// patches, fatal coordinates, background flats read from a small WAD, and the building of the
// shadow tables.
extern byte **colormaps;
extern pixel32_t **colormaps32;
extern int firstflat;
extern int message_fadeout;
extern int carousel_fadeout;

namespace test_video_draw
{

namespace
{

struct Resolution
{
    const char *name;
    int height;
    int widescreen;  // 0 off, 3 16:9
    int correct;     // aspect-ratio correction
    int extra_pitch; // pixels past the frame's width in each row
};

// 320x200; 640x400; 426 virtual columns on 852 real ones (not a whole
// multiple of the rows' scale) with a padded pitch.
const Resolution resolutions[] = {
    {"320x200", 200, 0, 0, 0},
    {"640x400", 400, 0, 0, 0},
    {"852x400-wide", 400, 3, 1, 24},
};

constexpr byte BACKGROUND = 7;
// Fills the extra pixels of each row past the frame's width, so that a drawer which runs over the
// row's end changes a value Matches can check.
constexpr byte PADDING = 0xEE;

// Puts the index itself in the top byte, so that Frame::Index can read it back from a 32-bit
// pixel, and a product of it in the low 24 bits. Index 7 gives 0x07152331. From index 85 on the
// product no longer fits in 24 bits, and without the mask it would spill into the top byte and
// spoil the index.
pixel32_t TestColor(int i)
{
    return (pixel32_t(i) << 24) | ((pixel32_t(i) * 0x030507u) & 0xFFFFFFu);
}

// The frame, its video geometry and the drawers of one depth.
struct Frame
{
    kvtest::ScreenSizeKept kept_size; // Setup sets one
    bool truecolor = false;
    std::vector<byte> buf8;
    std::vector<pixel32_t> buf32;
    pixel32_t colors[256];

    // Starts a fresh frame for one size and depth. The size globals come first because
    // ResetResolution works from them, the buffers come next because they are sized by the
    // resulting pitch, and the screen pointers follow because assign may move the vectors' memory.
    // Tests call this again before each drawing, which also wipes the previous result.
    void Setup(const Resolution &r, bool tc)
    {
        truecolor = tc;
        widescreen = r.widescreen;
        correct_aspect_ratio = r.correct;
        unscaled_actualheight = r.correct ? 240 : 200;
        ResetResolution(r.height);
        // Replaces the pitch ResetResolution left, so it must come after that call and before the
        // buffers are sized. The wide entry gets 852 + 24 = 876 pixels per row. linesize has to
        // carry the same value, or rows would be stepped at two different widths.
        video.pitch = video.width + r.extra_pitch;
        linesize = video.pitch;

        for (int i = 0; i < 256; i++)
        {
            colors[i] = TestColor(i);
        }
        palcolors = colors;

        buf8.assign(size_t(video.pitch) * video.height, PADDING);
        buf32.assign(size_t(video.pitch) * video.height, TestColor(PADDING));
        dest_screen = buf8.data();
        dest_screen32 = buf32.data();
        // Fill stops at video.width, so the padding value written by assign just above stays in
        // the rest of each row.
        Fill([](int, int) { return BACKGROUND; });

        V_SelectDepth(tc);
    }

    // Both steps are 16.16 fixed point. With a step of 0x8000, half a virtual pixel per real one,
    // real column 5 gives 163840 >> 16 = 2, so columns 4 and 5 both show virtual column 2.
    static int VCol(int x) { return int((int64_t(x) * video.x_step) >> 16); }
    static int VRow(int y) { return int((int64_t(y) * video.y_step) >> 16); }

    // Sets every frame pixel to index f(x, y).
    void Fill(const std::function<byte(int, int)> &f)
    {
        for (int y = 0; y < video.height; y++)
        {
            for (int x = 0; x < video.width; x++)
            {
                // Called once per pixel and stored in both buffers whatever the depth, so f need
                // not know which one the drawer under test will use.
                const byte i = f(x, y);
                buf8[size_t(y) * video.pitch + x] = i;
                buf32[size_t(y) * video.pitch + x] = colors[i];
            }
        }
    }

    // Palette index at a real pixel (the top byte at 32 bits).
    int Index(int x, int y) const
    {
        const size_t at = size_t(y) * video.pitch + x;
        return truecolor ? int(buf32[at] >> 24) : buf8[at];
    }

    // Compares the frame with expected(x, y), and at 32 bits every pixel with
    // the palette entry of its index.  Also checks the row padding.  Reports
    // the first mismatch only.
    ::testing::AssertionResult Matches(const std::function<int(int, int)> &expected) const
    {
        for (int y = 0; y < video.height; y++)
        {
            // Runs to the pitch rather than the width, so that the padding is visited too. Just
            // the buffer of the current depth is looked at.
            for (int x = 0; x < video.pitch; x++)
            {
                const size_t at = size_t(y) * video.pitch + x;
                if (x >= video.width)
                {
                    if (truecolor ? buf32[at] != TestColor(PADDING) : buf8[at] != PADDING)
                    {
                        return ::testing::AssertionFailure() << "padding written at " << x << "," << y;
                    }
                    continue;
                }
                const int want = expected(x, y);
                // The order of the tests matters: colors[want] is read after the index has been
                // found equal to want, so a want outside 0 to 255 fails without indexing past the
                // palette. The full colour is compared as well, because a blend could get the top
                // byte right and the lower 24 bits wrong.
                if (Index(x, y) != want || (truecolor && buf32[at] != colors[want]))
                {
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << " (virtual " << VCol(x) << "," << VRow(y)
                           << ") is " << Index(x, y) << ", expected " << want;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

// A picture: index per pixel, -1 transparent, as a patch in a zone block.
struct Picture
{
    // The struct owns the zone block behind patch and frees it in the destructor. Pass a Picture
    // by reference: a copy would hold the same pointer and free the block a second time.
    int w, h;
    std::vector<int> pixels;
    patch_t *patch = nullptr;

    // Evaluates f row by row into pixels and then builds the patch from that same array, so At and
    // the drawn patch describe the same picture. The offsets go into the patch header only; pixels
    // and At know nothing of them.
    Picture(int w_, int h_, std::function<int(int, int)> f, int leftoffset = 0, int topoffset = 0)
        : w(w_), h(h_), pixels(size_t(w_) * h_)
    {
        for (int y = 0; y < h; y++)
        {
            for (int x = 0; x < w; x++)
            {
                pixels[size_t(y) * w + x] = f(x, y);
            }
        }
        patch = Store(kvtest::MakePatch(w, h, pixels, leftoffset, topoffset));
    }
    ~Picture() { Z_Free(patch); }

    // Makes the zone block exactly as long as the given bytes. The tests with damaged patches
    // depend on this, since V_DrawPatch receives a pointer and no length. The block has no owner
    // pointer, so whoever calls Store must pass the result to Z_Free.
    static patch_t *Store(const std::vector<uint8_t> &bytes)
    {
        void *block = Z_Malloc(bytes.size(), TAG_STATIC, nullptr);
        std::memcpy(block, bytes.data(), bytes.size());
        return static_cast<patch_t *>(block);
    }

    int At(int x, int y) const { return pixels[size_t(y) * w + x]; }
};

// A 40 x 12 picture with holes: each column has a transparent gap, so that
// every column has two posts; indices differ per pixel.
int Holey(int x, int y)
{
    // The gap moves from row 4 in column 0 to row 8 in column 4 and then repeats. It never touches
    // row 0 or row 11 of a 12-row picture, which is why there is ink on both sides of it.
    if (y == 4 + x % 5)
    {
        return -1;
    }
    // The result lies between 16 and 215 and so cannot be mistaken for BACKGROUND, which is 7. At
    // (39, 11) it is 16 + 228 % 200 = 44.
    return 16 + (x * 5 + y * 3) % 200;
}

// Index a picture drawn with DrawPatchInternal puts at virtual (v, row), or -1.
int ModelPatch(const Picture &p, int x, int y, int lo, int to, crop_t crop, int flip, int v, int row)
{
    // A crop size of 0 means the picture's full size, and a crop larger than the picture is cut
    // down to it.
    const int w = crop.width && crop.width < p.w ? crop.width : p.w;
    const int h = crop.height && crop.height < p.h ? crop.height : p.h;
    int left = crop.left, top = crop.top;
    // A centred crop counts left and top from the middle of the picture. For the 40 x 12 picture,
    // left -8 and top -3 become 20 - 8 = 12 and 6 - 3 = 3, so a 16 x 6 crop shows columns 12 to 27
    // and rows 3 to 8.
    if (crop.center)
    {
        left += p.w / 2;
        top += p.h / 2;
    }
    const int ybase = y - to;
    if (row < ybase || row >= ybase + h || v < 0 || v >= video.base_width || row < 0 || row >= 200)
    {
        return -1;
    }
    int col;
    if (flip)
    {
        // A flipped picture runs leftwards from this column, and the left offset is added instead
        // of subtracted. With x 100, offset 3 and no wide margin, picture column 0 lands on
        // virtual column 103 and column 39 on column 64; unflipped, column 0 would be at 97.
        const int vx1 = x + lo + video.wide_delta;
        if (v > vx1 || v < vx1 - (w - 1))
        {
            return -1;
        }
        col = vx1 - v + left;
    }
    else
    {
        const int vx0 = x + video.wide_delta - lo;
        if (v < vx0 || v > vx0 + w - 1)
        {
            return -1;
        }
        col = v - vx0 + left;
    }
    const int srow = row - ybase + top;
    // Needed because the crop's corner may lie beyond the picture although the screen position is
    // inside the rectangle. A top of 100000 gives source rows far past the last one, so nothing is
    // expected on screen.
    if (col < 0 || col >= p.w || srow < 0 || srow >= p.h)
    {
        return -1;
    }
    return p.At(col, srow);
}

std::string Describe(const Resolution &r, bool tc)
{
    return std::string(r.name) + (tc ? " 32-bit" : " 8-bit");
}

// Gives the tests their own shadow, translation and translucency tables with simple formulas, so
// that an expected index can be worked out from the source and background indices alone. HUD
// shadows start switched off, and a test that wants one sets hud_menu_shadows itself.
class VideoDraw : public ::testing::Test
{
  public:
    void SetUp() override
    {
        hud_menu_shadows = 0;
        shadows_on = 1;
        drawing_shadow = 0;
        for (int i = 0; i < 256; i++)
        {
            shadow[i] = byte(i / 2);
            trans1[i] = byte(255 - i);
            trans2[i] = byte(i ^ 0x55);
        }
        for (int i = 0; i < 65536; i++)
        {
            // The high byte of the table position is the background index and the low byte the
            // picture's index. Background 7 under picture index 100 gives 7 + 300 = 307, stored as
            // 51. The factor 3 makes the table lopsided, so swapping the two indices gives a
            // different result in general.
            tmap[i] = byte((i >> 8) + (i & 255) * 3);
        }
        shadow_colormap = shadow;
        main_tranmap = main_map;
        tranmap = main_map;
    }
    // The installed tables are members of the fixture and vanish with it, so the globals must stop
    // pointing at them before the fixture is destroyed.
    void TearDown() override
    {
        shadow_colormap = saved_shadow_colormap;
        main_tranmap = saved_main_tranmap;
        tranmap = saved_tranmap;
    }

    // These initialisers run when the fixture is constructed, which is before SetUp, so they hold
    // the pointers from before the test tables were installed. Assigning them in SetUp after the
    // tables would save the wrong values.
    byte *const saved_shadow_colormap = shadow_colormap;
    const byte *const saved_main_tranmap = main_tranmap;
    const byte *const saved_tranmap = tranmap;

    Frame frame;
    byte shadow[256], trans1[256], trans2[256], main_map[65536] = {};
    std::vector<byte> tmap = std::vector<byte>(65536);
};

TEST_F(VideoDraw, PatchPlacementFollowsTheVirtualGrid)
{
    // The patch carries offsets 3 and 2, yet DrawPatchInternal is handed its offsets as arguments.
    // The "offsets ignored" case passes zeros to show that the header's values then have no
    // effect.
    Picture pic(40, 12, Holey, 3, 2);
    struct Case
    {
        const char *what;
        int x, y, lo, to;
        crop_t crop;
        int flip;
    };
    // Which case is cut depends on the frame's width. An x of -60 leaves the 40 columns wholly off
    // a 320-column screen, but with the wide frame's margin of 53 they start at -7, so picture
    // columns 7 to 39 show at virtual 0 to 32. The x of 700 is past the right edge at each width.
    const Case cases[] = {
        {"own offsets", 10, 10, 3, 2, no_crop, 0},
        {"offsets ignored", 10, 10, 0, 0, no_crop, 0},
        {"cut at the left edge", -20, 50, 0, 0, no_crop, 0},
        {"one column off the left", -1, 50, 0, 0, no_crop, 0},
        {"far left, negative margin", -60, 50, 0, 0, no_crop, 0},
        {"cut at the right edge", 300, 0, 0, 0, no_crop, 0},
        {"above the top", 5, -5, 0, 0, no_crop, 0},
        {"below the bottom", 5, 195, 0, 0, no_crop, 0},
        {"wholly off the right", 400 + 300, 10, 0, 0, no_crop, 0},
        {"wholly below", 5, 200, 0, 0, no_crop, 0},
        {"centred crop", 100, 20, 0, 0, {-8, -3, 1, 16, 6}, 0},
        {"crop from the left, shifted up", 100, 20, 0, 0, {5, 3, 0, 10, 4}, 0},
        {"crop shifted far up", 100, 20, 0, 0, {0, 100000, 0, 0, 0}, 0},
        {"flip about the offset", 100, 20, 3, 2, no_crop, 1},
        {"flip cut at the left", 10, 20, 3, 2, no_crop, 1},
        {"flip with crop", 100, 20, 0, 0, {4, 0, 0, 20, 0}, 1},
    };
    for (const Resolution &r : resolutions)
    {
        for (bool tc : {false, true})
        {
            for (const Case &c : cases)
            {
                SCOPED_TRACE(Describe(r, tc) + ": " + c.what);
                frame.Setup(r, tc);
                DrawPatchInternal(c.x, c.y, c.lo, c.to, nullptr, nullptr, nullptr, c.crop, pic.patch, c.flip);
                EXPECT_TRUE(frame.Matches([&](int x, int y) {
                    const int i =
                        ModelPatch(pic, c.x, c.y, c.lo, c.to, c.crop, c.flip, Frame::VCol(x), Frame::VRow(y));
                    return i < 0 ? BACKGROUND : i;
                }));
            }
        }
    }
}

TEST_F(VideoDraw, PatchXIsInTheCentredFrameAndRectangleXFromTheEdge)
{
    // The wide entry is needed here: the margin is (426 - 320) / 2 = 53 virtual columns, while on
    // a 320-column frame it is 0 and the two ways of counting x would agree.
    frame.Setup(resolutions[2], false);
    ASSERT_EQ(video.base_width, 426);
    ASSERT_EQ(video.wide_delta, 53);
    Picture pic(4, 4, [](int, int) { return 100; });
    V_DrawPatch(0, 0, pic.patch);
    V_FillRect(0, 100, 1, 1, 200);
    const int first = x1lookup[53];
    EXPECT_EQ(frame.Index(first, 0), 100);
    // The real column just before the patch must be untouched, which pins the patch's left edge
    // exactly instead of merely finding the patch somewhere.
    EXPECT_EQ(frame.Index(first - 1, 0), BACKGROUND);
    EXPECT_EQ(frame.Index(0, y1lookup[100]), 200);
}

TEST_F(VideoDraw, DrawerEffectsAtBothDepths)
{
    // s: source index; d: background index.
    struct Case
    {
        const char *what;
        bool t1, t2, tl;
        std::function<int(int s, int d, const VideoDraw &)> result;
    };
    // Each result lambda states the order of the lookups: first translation, second translation,
    // then the blend with the background. In "translated translucent" a source index 66 over
    // background 10 becomes 255 - 66 = 189, and the table gives 10 + 567 = 577, stored as 65.
    const Case cases[] = {
        {"plain", false, false, false, [](int s, int, const VideoDraw &) { return s; }},
        {"translation", true, false, false, [](int s, int, const VideoDraw &f) { return f.trans1[s]; }},
        {"second translation alone acts first", false, true, false,
         [](int s, int, const VideoDraw &f) { return f.trans2[s]; }},
        {"both translations", true, true, false,
         [](int s, int, const VideoDraw &f) { return f.trans2[f.trans1[s]]; }},
        {"translucent", false, false, true, [](int s, int d, const VideoDraw &f) { return f.tmap[d * 256 + s]; }},
        {"translated translucent", true, false, true,
         [](int s, int d, const VideoDraw &f) { return f.tmap[d * 256 + f.trans1[s]]; }},
        {"both translations translucent", true, true, true,
         [](int s, int d, const VideoDraw &f) { return f.tmap[d * 256 + f.trans2[f.trans1[s]]]; }},
    };
    Picture pic(40, 12, Holey);
    // Varies from pixel to pixel, so a translucent drawer that reads the background from the wrong
    // place gives a wrong blend instead of passing by luck on a flat colour.
    const auto background = [](int x, int y) { return byte(x * 3 + y); };
    for (const Resolution &r : {resolutions[0], resolutions[2]})
    {
        for (const Case &c : cases)
        {
            std::vector<int> eight;
            for (bool tc : {false, true})
            {
                SCOPED_TRACE(Describe(r, tc) + ": " + c.what);
                frame.Setup(r, tc);
                frame.Fill(background);
                V_DrawPatchShadowed(30, 40, 0, 0, pic.patch, c.t1 ? trans1 : nullptr, no_crop,
                                    c.t2 ? trans2 : nullptr, c.tl ? tmap.data() : nullptr);
                EXPECT_TRUE(frame.Matches([&](int x, int y) {
                    const int s = ModelPatch(pic, 30, 40, 0, 0, no_crop, 0, Frame::VCol(x), Frame::VRow(y));
                    const int d = background(x, y);
                    return s < 0 ? d : c.result(s, d, *this);
                }));
                // The tables reach the column drawers through globals, so the call has to put
                // these back to their resting values. Otherwise the next patch drawn without
                // tables would still be translated or blended.
                EXPECT_EQ(translation, nullptr);
                EXPECT_EQ(translation2, nullptr);
                EXPECT_EQ(tranmap, main_tranmap);
            }
        }
    }
}

TEST_F(VideoDraw, DropShadowDarkensOneVirtualPixelRightAndBelow)
{
    // The hole at (2, 2) lands on virtual (12, 22), where the shadow of picture pixel (1, 1) must
    // show through. A shadow drawn after the picture, or skipped under it, would be seen there or
    // along the overlap.
    Picture pic(6, 5, [](int x, int y) { return x == 2 && y == 2 ? -1 : 200; });
    const auto background = [](int x, int y) { return byte(x + 2 * y); };
    for (const Resolution &r : resolutions)
    {
        for (bool tc : {false, true})
        {
            // hud_menu_shadows is 1 in both passes, so the second pass shows that shadows_on set
            // to 0 is enough to suppress the shadow.
            for (int on : {1, 0})
            {
                SCOPED_TRACE(Describe(r, tc) + (on ? " shadows on" : " shadows off"));
                frame.Setup(r, tc);
                frame.Fill(background);
                hud_menu_shadows = 1;
                shadows_on = on;
                V_DrawPatchShadowed(10, 20, 0, 0, pic.patch, trans1, no_crop, nullptr, tmap.data());
                EXPECT_TRUE(frame.Matches([&](int x, int y) {
                    const int v = Frame::VCol(x), row = Frame::VRow(y);
                    // The shadow goes first: the translucent picture
                    // blends with its own shadow where they overlap.
                    const bool shaded = on && ModelPatch(pic, 11, 21, 0, 0, no_crop, 0, v, row) >= 0;
                    // At virtual (11, 21) of the 320x200 frame the background is 11 + 42 = 53 and
                    // the shadow makes it 26. The picture's 200 is translated to 55, and the blend
                    // gives 26 + 165 = 191. Without the shadow it would be 53 + 165 = 218.
                    const int d = shaded ? shadow[background(x, y)] : background(x, y);
                    const int s = ModelPatch(pic, 10, 20, 0, 0, no_crop, 0, v, row);
                    return s >= 0 ? int(tmap[d * 256 + trans1[s]]) : d;
                }));
                EXPECT_EQ(drawing_shadow, 0);
            }
        }
    }
}

TEST_F(VideoDraw, OffScreenCallStillRestoresTheTables)
{
    frame.Setup(resolutions[1], false);
    Picture pic(4, 4, [](int, int) { return 100; });
    hud_menu_shadows = 1;
    // The fixture starts with tranmap already equal to main_tranmap, so the check below would pass
    // even if the call did nothing. Clearing it first means the call itself must have set it.
    tranmap = nullptr;
    V_DrawPatchShadowed(1000, 1000, 0, 0, pic.patch, trans1, no_crop, trans2, tmap.data());
    EXPECT_EQ(translation, nullptr);
    EXPECT_EQ(translation2, nullptr);
    EXPECT_EQ(tranmap, main_tranmap);
    EXPECT_TRUE(frame.Matches([](int, int) { return BACKGROUND; }));
}

TEST_F(VideoDraw, FullScreenPictureIsCentredOverTheDarkestColour)
{
    v_darkest_color = 3;
    struct Case
    {
        int resolution, width;
        int column; // virtual column of the picture's left edge, full frame
    };
    // The margin, base_width minus the picture's width, is halved with odd margins rounded away
    // from zero. Widths 320 and 321 on 426 columns leave margins of 106 and 105, and both start at
    // column 53. A picture wider than the screen gets a negative column and loses pixels on both
    // sides.
    const Case cases[] = {
        {0, 320, 0},  {2, 320, 53}, {2, 321, 53}, // (105 + 1) / 2
        {0, 321, -1},                             // (-1 - 1) / 2
        {0, 323, -2},                             // (-3 - 1) / 2
    };
    for (const Case &c : cases)
    {
        for (bool tc : {false, true})
        {
            SCOPED_TRACE(Describe(resolutions[c.resolution], tc) + " width " + std::to_string(c.width));
            frame.Setup(resolutions[c.resolution], tc);
            // 210 rows: the rows from 200 on are cut.
            Picture pic(c.width, 210, [](int x, int y) { return y == 5 ? -1 : 20 + (x + y) % 100; }, 9, 9);
            V_DrawPatchFullScreen(pic.patch);
            EXPECT_TRUE(frame.Matches([&](int x, int y) {
                const int col = Frame::VCol(x) - c.column, row = Frame::VRow(y);
                return col >= 0 && col < c.width && pic.At(col, row) >= 0 ? pic.At(col, row) : 3;
            }));
        }
    }
}

TEST_F(VideoDraw, DamagedPatchesAreNotReadPastTheirBlock)
{
    // A valid 4 x 4 picture, then damaged copies of it.
    const std::vector<uint8_t> good = kvtest::MakePatch(4, 4, std::vector<int>(16, 100));
    // Patch numbers are stored with the low byte first, so 0x7fffffff goes in as ff ff ff 7f.
    auto le32 = [](std::vector<uint8_t> &b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
        {
            b[at + i] = uint8_t(v >> (8 * i));
        }
    };
    struct Case
    {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> damage;
    };
    // The byte positions follow the patch layout: an 8-byte header with width in bytes 0-1 and
    // height in bytes 2-3, then four 4-byte column offsets, then the posts. Counted from the end,
    // the last column is ff, a pad byte, four pixels, a pad byte and, eighth from last, the post's
    // length. Cutting 7 bytes therefore leaves just the top and length of that post. A width of
    // 200 would need 800 bytes of offsets, and 0x80 in the high bytes makes both sizes negative as
    // signed 16-bit values.
    const Case cases[] = {
        {"column offset past the end", [&](std::vector<uint8_t> &b) { le32(b, 8 + 4, 0x7fffffff); }},
        {"column offset at the very end", [&](std::vector<uint8_t> &b) { le32(b, 8, uint32_t(b.size())); }},
        {"post longer than the block", [&](std::vector<uint8_t> &b) { b[b.size() - 8] = 250; }},
        {"no column end", [](std::vector<uint8_t> &b) { b.pop_back(); }},
        {"post header cut", [](std::vector<uint8_t> &b) { b.resize(b.size() - 7); }},
        {"width beyond the offsets", [](std::vector<uint8_t> &b) { b[0] = 200; }},
        {"negative size", [](std::vector<uint8_t> &b) { b[1] = 0x80; b[3] = 0x80; }},
        {"header only", [](std::vector<uint8_t> &b) { b.resize(6); }},
    };
    for (bool tc : {false, true})
    {
        for (const Case &c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (tc ? " 32-bit" : " 8-bit"));
            frame.Setup(resolutions[1], tc);
            std::vector<uint8_t> bytes = good;
            c.damage(bytes);
            patch_t *patch = Picture::Store(bytes);
            V_DrawPatch(10, 10, patch);
            Z_Free(patch);
            // Whatever was drawn stays inside the picture's place.
            EXPECT_TRUE(frame.Matches([&](int x, int y) {
                const int v = Frame::VCol(x) - 10, row = Frame::VRow(y) - 10;
                const bool inside = v >= 0 && v < 4 && row >= 0 && row < 4;
                // Inside the 4 x 4 area the expected value is whatever was drawn, because a
                // damaged patch may lose some or all of its columns. At 32 bits Matches still
                // requires the full colour to be the palette entry of that index. Outside the area
                // the background must be intact.
                return inside ? frame.Index(x, y) : BACKGROUND;
            }));
        }
    }
}

// A post's top row is its row in the picture, also when it is not below the
// post before it.
TEST_F(VideoDraw, PostTopsArePlainRowsOfThePicture)
{
    struct Post
    {
        int top;
        std::vector<int> pixels;
    };
    struct Case
    {
        const char *label;
        std::vector<Post> posts;
        std::vector<std::pair<int, int>> rows; // virtual row, index
    };
    // If a top that is not below the previous post were added to it, the second post of
    // "descending" would start at row 10 + 5 = 15; here it must start at row 5. With equal tops
    // the later post overwrites row 8 with 60, while row 9 keeps the 51 of the longer first post.
    const Case cases[] = {
        {"descending", {{10, {50, 51}}, {5, {60, 61}}}, {{5, 60}, {6, 61}, {10, 50}, {11, 51}}},
        {"same top, the later post wins", {{8, {50, 51}}, {8, {60}}}, {{8, 60}, {9, 51}}},
        {"ascending", {{2, {40}}, {12, {41}}}, {{2, 40}, {12, 41}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        // One column, 20 rows: header, one column offset, the posts.
        std::vector<uint8_t> bytes = {1, 0, 20, 0, 0, 0, 0, 0, 12, 0, 0, 0};
        for (const Post &post : c.posts)
        {
            bytes.push_back(uint8_t(post.top));
            bytes.push_back(uint8_t(post.pixels.size()));
            bytes.push_back(0);
            for (int i : post.pixels)
            {
                bytes.push_back(uint8_t(i));
            }
            bytes.push_back(0);
        }
        bytes.push_back(0xff);
        patch_t *patch = Picture::Store(bytes);
        for (bool tc : {false, true})
        {
            frame.Setup(resolutions[1], tc);
            V_DrawPatch(0, 0, patch);
            EXPECT_TRUE(frame.Matches([&](int x, int y) {
                if (Frame::VCol(x) != 0)
                {
                    return int(BACKGROUND);
                }
                for (const auto &[row, index] : c.rows)
                {
                    if (Frame::VRow(y) == row)
                    {
                        return index;
                    }
                }
                return int(BACKGROUND);
            })) << (tc ? "32-bit" : "8-bit");
        }
        Z_Free(patch);
    }
}

// The rows a picture inks are those its posts draw, within its height: a
// glyph whose picture is taller than its letter, posts out of order, a
// post running past the picture's bottom and one below it (which ends its
// column), no ink at all, and a post cut by the end of the block (read no
// further).
TEST(PatchInkRows, RowsThePostsDrawWithinThePicture)
{
    // Writes a one-column patch from pairs of top and length. The length + 1 filler bytes are the
    // pixels and the pad byte after them. cut drops bytes from the very end, so it removes the
    // column's end mark first and then eats into the last post.
    auto one_column = [](int height, std::vector<std::pair<int, int>> posts, size_t cut = 0) {
        std::vector<uint8_t> bytes = {1, 0, uint8_t(height), 0, 0, 0, 0, 0, 12, 0, 0, 0};
        for (const auto &[top, length] : posts)
        {
            bytes.insert(bytes.end(), {uint8_t(top), uint8_t(length), 0});
            bytes.insert(bytes.end(), size_t(length) + 1, 100);
        }
        bytes.push_back(0xff);
        bytes.resize(bytes.size() - cut);
        return bytes;
    };
    // The end row is one past the last inked row. Posts at 10 and 5, two rows each, give 5 to 12.
    // In the case with a post below the bottom, the one at 18 is cut at row 20, and the one at 30
    // ends the column, so the last post at row 0 is not counted and first stays 2. In the cut case
    // just 4 of the last post's 6 pixels remain, so the whole post is left out and the range is 4
    // to 7.
    struct Case
    {
        const char *what;
        std::vector<uint8_t> bytes;
        bool inked;
        int first, end;
    } cases[] = {
        {"a letter in the middle of a taller picture",
         kvtest::MakePatch(3, 14, [] {
             std::vector<int> pixels(3 * 14, -1);
             for (int y = 3; y < 11; y++)
             {
                 // Puts one pixel in each row and moves on a column per row, so the first inked
                 // row, 3, is in column 0 and the last, 10, in column 1. The range comes out right
                 // only if the columns are taken together.
                 pixels[size_t(y) * 3 + (y % 3)] = 100;
             }
             return pixels;
         }()),
         true, 3, 11},
        {"posts out of order", one_column(20, {{10, 2}, {5, 2}}), true, 5, 12},
        {"a post past the bottom, then one below it, which ends the column",
         one_column(20, {{2, 1}, {18, 5}, {30, 3}, {0, 1}}), true, 2, 20},
        {"no ink", kvtest::MakePatch(4, 6, std::vector<int>(24, -1)), false, 0, 0},
        {"a post cut by the block's end", one_column(20, {{4, 3}, {9, 6}}, 4), true, 4, 7},
    };
    for (const Case &c : cases)
    {
        patch_t *patch = Picture::Store(c.bytes);
        // Both start at -1, so the "no ink" case, which expects 0 and 0, also proves that the
        // outputs are written when the function returns false.
        int first = -1, end = -1;
        EXPECT_EQ(V_PatchInkRows(patch, &first, &end), c.inked) << c.what;
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(end, c.end) << c.what;
        Z_Free(patch);
    }
}

TEST_F(VideoDraw, DrawerOutsideTheFrameIsFatal)
{
    // The threadsafe style starts the test program anew for each death check and runs this test in
    // it up to the statement, so the frame setup above the checks must work in the child process
    // too.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    frame.Setup(resolutions[0], false);
    const byte source[4] = {1, 2, 3, 4};
    // The first values are the column's x and its first and last row, as the expected messages
    // show. An x of -1 lies left of the frame, and in the second column row 200 is one past the
    // last row of a 200-row frame.
    patch_column_t column = {-1, 0, 3, 0, FRACUNIT, source};
    EXPECT_EXIT(DrawPatchColumn8TL(&column), testing::ExitedWithCode(255), "0 to 3 at -1");
    column = {5, 200, 201, 0, FRACUNIT, source};
    EXPECT_EXIT(DrawPatchColumn32(&column), testing::ExitedWithCode(255), "200 to 201 at 5");
}

// --- Rectangles ---------------------------------------------------------------

struct Rect
{
    int x, y, w, h;
    // Left and top edges are included, right and bottom ones are not, so a width or height of 0 or
    // less contains no pixel. The x counts from the screen's edge, with no wide margin added.
    bool Has(int v, int row) const { return v >= x && v < x + w && row >= y && row < y + h; }
};

const Rect rects[] = {
    {-10, 195, 20, 10}, // virtual columns 0-9, rows 195-199
    {0, 0, 864, 200},   // the whole screen
    {300, -5, 200, 10}, // past the right edge of 320 columns
    {5, 5, 0, 10},      // empty
    {5, 5, 10, -1},     // empty
    {900, 5, 10, 10},   // wholly off
};

TEST_F(VideoDraw, RectanglesAreClippedToTheVirtualScreen)
{
    std::vector<byte> cmap = kvtest::MakeColormap(34);
    byte *rows8[1] = {cmap.data()};
    // The 32-bit light table has 256 rows of 256 colours and moves on by one index every eight
    // rows. Rows 40 to 47 all map index i to i + 5, which is the result the "shade 5" case
    // expects; the shift wraps at 255.
    std::vector<pixel32_t> light(256 * 256);
    for (int row = 0; row < 256; row++)
    {
        for (int i = 0; i < 256; i++)
        {
            light[row * 256 + i] = TestColor((i + row / 8) & 255);
        }
    }
    pixel32_t *rows32[1] = {light.data()};
    colormaps = rows8;
    colormaps32 = rows32;

    const auto background = [](int x, int y) { return byte(x ^ y); };
    struct Op
    {
        const char *what;
        std::function<void(const Rect &)> draw;
        std::function<int(int d)> result;
    };
    // The second shadow call must work on what the first one left on the screen, so index 200
    // becomes 100 and then 50.
    const Op ops[] = {
        {"fill", [](const Rect &r) { V_FillRect(r.x, r.y, r.w, r.h, 0xC3); }, [](int) { return 0xC3; }},
        {"shadow", [](const Rect &r) { V_ShadowRect(r.x, r.y, r.w, r.h); },
         [this](int d) { return int(shadow[d]); }},
        {"shadow twice",
         [](const Rect &r) {
             V_ShadowRect(r.x, r.y, r.w, r.h);
             V_ShadowRect(r.x, r.y, r.w, r.h);
         },
         [this](int d) { return int(shadow[shadow[d]]); }},
        {"shade 0", [](const Rect &r) { V_ShadeRect(r.x, r.y, r.w, r.h, 0); }, [](int d) { return d; }},
        {"shade 5", [](const Rect &r) { V_ShadeRect(r.x, r.y, r.w, r.h, 5); }, [](int d) { return (d + 5) & 255; }},
    };
    for (const Resolution &res : resolutions)
    {
        for (bool tc : {false, true})
        {
            for (const Op &op : ops)
            {
                for (const Rect &r : rects)
                {
                    SCOPED_TRACE(Describe(res, tc) + ": " + op.what + " " + std::to_string(r.x) + "," +
                                 std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h));
                    frame.Setup(res, tc);
                    frame.Fill(background);
                    op.draw(r);
                    EXPECT_TRUE(frame.Matches([&](int x, int y) {
                        const int d = background(x, y);
                        return r.Has(Frame::VCol(x), Frame::VRow(y)) ? op.result(d) : d;
                    }));
                }
            }
        }
    }
    // The globals point at this function's local tables and must be cleared before it returns. The
    // checks above are EXPECT and not ASSERT, so a failed comparison does not leave the function
    // early and skip this.
    colormaps = nullptr;
    colormaps32 = nullptr;
}

TEST_F(VideoDraw, BlocksAreScaledAndClipped)
{
    // The second and third blocks hang over an edge. The one at (-3, 195) shows its columns 3 to 9
    // and rows 0 to 4, and the one at (316, -2) shows its columns 0 to 3 and rows 2 and 3.
    const Rect blocks[] = {{10, 20, 7, 5}, {-3, 195, 10, 10}, {316, -2, 9, 4}};
    for (const Resolution &res : {resolutions[0], resolutions[1]})
    {
        for (bool tc : {false, true})
        {
            for (const Rect &b : blocks)
            {
                SCOPED_TRACE(Describe(res, tc) + " block at " + std::to_string(b.x) + "," + std::to_string(b.y));
                frame.Setup(res, tc);
                std::vector<byte> src8(size_t(b.w) * b.h);
                std::vector<pixel32_t> src32(src8.size());
                for (size_t i = 0; i < src8.size(); i++)
                {
                    src8[i] = byte(40 + i);
                    src32[i] = frame.colors[src8[i]];
                }
                tc ? V_DrawBlock32(b.x, b.y, b.w, b.h, src32.data()) : V_DrawBlock(b.x, b.y, b.w, b.h, src8.data());
                EXPECT_TRUE(frame.Matches([&](int x, int y) {
                    const int v = Frame::VCol(x), row = Frame::VRow(y);
                    // Clipping must skip source pixels instead of shifting the block: virtual (0,
                    // 195) of the block at (-3, 195) shows source pixel 0 * 10 + 3, which holds 40
                    // + 3 = 43.
                    return b.Has(v, row) ? int(src8[size_t(row - b.y) * b.w + (v - b.x)]) : int(BACKGROUND);
                }));
            }
        }
    }
}

TEST_F(VideoDraw, TilingIsAnchoredAtTheTopLeftInVirtualPixels)
{
    const std::vector<uint8_t> flat = kvtest::MakeFlat(9);
    const auto tiled = [&](int x, int y) {
        // The flat is 64 x 64, so the low six bits of the virtual position pick the texel. Virtual
        // (70, 130) reads row 2, column 6, which is byte 2 * 64 + 6 = 134.
        return int(flat[(Frame::VRow(y) & 63) * 64 + (Frame::VCol(x) & 63)]);
    };
    for (const Resolution &res : resolutions)
    {
        for (bool tc : {false, true})
        {
            SCOPED_TRACE(Describe(res, tc));
            frame.Setup(res, tc);
            V_TileBlock64(0, video.base_width, 200, flat.data());
            EXPECT_TRUE(frame.Matches(tiled));

            // Rows 0-167 into the frame and 168-199 into a strip whose first
            // row stands for row 168, then the strip copied under: the same.
            frame.Setup(res, tc);
            const int top = y1lookup[168];
            const size_t strip_pixels = size_t(video.height - top) * video.pitch;
            std::vector<byte> strip8(strip_pixels);
            std::vector<pixel32_t> strip32(strip_pixels);
            V_TileBlock64(0, video.base_width, 168, flat.data());
            // V_TileBlock64 writes from the start of dest_screen whatever its y is; y just picks
            // the phase of the pattern. Row 168 starts at flat row 168 & 63 = 40. The strip keeps
            // the frame's pitch because the drawer steps by the global one.
            dest_screen = strip8.data();
            dest_screen32 = strip32.data();
            V_TileBlock64(168, video.base_width, 32, flat.data());
            dest_screen = frame.buf8.data();
            dest_screen32 = frame.buf32.data();
            for (int y = top; y < video.height; y++)
            {
                const size_t row = size_t(y - top) * video.pitch, at = size_t(y) * video.pitch;
                // Copies the visible width and not the whole pitch, because the strip's padding
                // holds zeros and would overwrite the values Matches checks for.
                std::copy_n(strip8.begin() + row, video.width, frame.buf8.begin() + at);
                std::copy_n(strip32.begin() + row, video.width, frame.buf32.begin() + at);
            }
            EXPECT_TRUE(frame.Matches(tiled));

            // Tiling y = 168 into the frame itself fills its top rows, in the
            // phase of row 168.
            frame.Setup(res, tc);
            V_TileBlock64(168, 100, 32, flat.data());
            const int last_col = x2lookup[99];
            EXPECT_TRUE(frame.Matches([&](int x, int y) {
                // The strip is video.height - top real rows high and ends at the last real column
                // of virtual column 99. Adding top to y asks the model for the pattern further
                // down, where that row would lie in a fully tiled screen.
                return y < video.height - top && x <= last_col ? tiled(x, y + top) : BACKGROUND;
            }));
        }
    }
}

TEST_F(VideoDraw, CopyRectMovesAClippedRectangle)
{
    for (const Resolution &res : resolutions)
    {
        for (bool tc : {false, true})
        {
            SCOPED_TRACE(Describe(res, tc));
            frame.Setup(res, tc);
            std::vector<byte> src8(frame.buf8.size());
            std::vector<pixel32_t> src32(src8.size());
            for (size_t i = 0; i < src8.size(); i++)
            {
                src8[i] = byte(i * 7 / 3);
                src32[i] = frame.colors[src8[i]];
            }
            const auto copy = [&](int sx, int sy, int w, int h, int dx, int dy) {
                tc ? V_CopyRect32(sx, sy, src32.data(), w, h, dx, dy) : V_CopyRect(sx, sy, src8.data(), w, h, dx, dy);
            };
            // A one-pixel copy to column -1 ends exactly at the screen's edge and is silently
            // dropped. The fatal test below uses -2, which lies entirely clear of the edge.
            copy(0, 0, 1, 1, -1, 5); // clipped away entirely: nothing
            EXPECT_TRUE(frame.Matches([](int, int) { return BACKGROUND; }));

            // The destination is clipped to virtual 0-7 x 195-199; the copy
            // starts at the source rectangle's own corner.
            copy(20, 30, 12, 10, -4, 195);
            // Distances in real pixels from a destination pixel back to its source. At 640x400
            // they are 40 - 0 and 60 - 390 = -330, so real row 390 reads source row 60. Clipping
            // four columns off the left does not advance the source: virtual column 0 shows source
            // column 20, not 24.
            const int dx = x1lookup[20] - x1lookup[0], dy = y1lookup[30] - y1lookup[195];
            EXPECT_TRUE(frame.Matches([&](int x, int y) {
                const Rect dest = {0, 195, 8, 5};
                return dest.Has(Frame::VCol(x), Frame::VRow(y)) ? src8[size_t(y + dy) * video.pitch + x + dx]
                                                                 : BACKGROUND;
            }));
        }
    }
}

TEST_F(VideoDraw, CopyRectMissingTheScreenIsFatal)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    frame.Setup(resolutions[0], false);
    std::vector<byte> src(64000);
    std::vector<pixel32_t> src32(64000);
    // One check per way to be off the 320 x 200 screen: a destination left of it, a source row
    // below it, a destination row below it and a source column right of it. The two depths report
    // with different messages.
    EXPECT_EXIT(V_CopyRect(0, 0, src.data(), 1, 1, -2, 0), testing::ExitedWithCode(255), "Bad coordinates");
    EXPECT_EXIT(V_CopyRect(0, 200, src.data(), 1, 1, 0, 0), testing::ExitedWithCode(255), "Bad coordinates");
    EXPECT_EXIT(V_CopyRect32(0, 0, src32.data(), 10, 10, 0, 200), testing::ExitedWithCode(255), "Bad V_CopyRect");
    EXPECT_EXIT(V_CopyRect32(320, 0, src32.data(), 10, 10, 0, 0), testing::ExitedWithCode(255), "Bad V_CopyRect");
}

// --- Background ---------------------------------------------------------------

class Background : public VideoDraw
{
  protected:
    void SetUp() override
    {
        VideoDraw::SetUp();
        const std::vector<uint8_t> flat = kvtest::MakeFlat(50);
        kvtest::WriteFile(dir.File("flats.wad"),
                          kvtest::BuildWad({{"F_START", {}}, {"FLOOR1", flat}, {"F_END", {}}}));
        ASSERT_EQ(W_AddPath(dir.File("flats.wad").c_str()), 1);
        W_InitMultipleFiles();
        // The name lookup works on the directory, so it has to follow W_AddPath and
        // W_InitMultipleFiles.
        firstflat = W_CheckNumForName("FLOOR1", LUMPNS_FLATS);
        // At least one lump must come before the first flat, since the fallback test draws the
        // lump at that place. Here it is the empty F_START marker.
        ASSERT_GE(firstflat, 1);
    }
    void TearDown() override
    {
        VideoDraw::TearDown();
        W_ResetDirectory();
        firstflat = 0;
    }
    kvtest::TempDir dir;
};

TEST_F(Background, NamedFlatTilesTheWholeScreen)
{
    const std::vector<uint8_t> flat = kvtest::MakeFlat(50);
    for (bool tc : {false, true})
    {
        frame.Setup(resolutions[2], tc);
        // The lump is stored as FLOOR1, so the lower-case name also checks that the lookup ignores
        // case.
        V_DrawBackground("floor1");
        EXPECT_TRUE(frame.Matches([&](int x, int y) {
            return int(flat[(Frame::VRow(y) & 63) * 64 + (Frame::VCol(x) & 63)]);
        }));
    }
}

TEST_F(Background, MissingFlatFallsBackToTheLumpBeforeTheFlatsWithoutOverreading)
{
    frame.Setup(resolutions[1], false);
    testing::internal::CaptureStderr();
    V_DrawBackground("NOSUCH");
    // Capturing ends before the checks, so that their own output goes to the real stderr.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("R_FlatNumForName: NOSUCH not found"), std::string::npos) << err;
    EXPECT_EQ(err.find("not found\n\n"), std::string::npos) << "the line ends once";
    // The empty start marker tiles as index 0.
    EXPECT_TRUE(frame.Matches([](int, int) { return 0; }));
}

// --- Shadow tables --------------------------------------------------------------

class ShadowColormaps : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_pct_ = hud_menu_shadows_filter_pct;
        saved_message_ = message_fadeout;
        saved_carousel_ = carousel_fadeout;
        DropTables();
    }
    void TearDown() override
    {
        DropTables();
        hud_menu_shadows_filter_pct = saved_pct_;
        message_fadeout = saved_message_;
        carousel_fadeout = saved_carousel_;
        W_ResetDirectory();
    }
    // Forgets the tables built so far, so the next build starts again.
    static void DropTables()
    {
        for (byte *&table : shadow_colormaps)
        {
            // shadow_colormap is a second pointer to one of these tables, so it is cleared before
            // that table is freed and does not outlive it.
            if (table == shadow_colormap)
            {
                shadow_colormap = nullptr;
            }
            Z_Free(table);
            table = nullptr;
        }
    }
    int saved_pct_ = 0, saved_message_ = 0, saved_carousel_ = 0;
};

TEST_F(ShadowColormaps, LevelTenFirstAndTheLighterLevelsOnceAFadeIsOn)
{
    kvtest::TempDir dir;
    const std::vector<uint8_t> playpal = kvtest::MakePlaypal(14);
    kvtest::WriteFile(dir.File("pal.wad"), kvtest::BuildWad({{"PLAYPAL", playpal}}));
    ASSERT_EQ(W_AddPath(dir.File("pal.wad").c_str()), 1);
    W_InitMultipleFiles();

    // Nearest colour of the palette to each colour scaled by the level's
    // factor: first smallest squared distance.
    const auto expected = [&](int level, int i) {
        // At strength 66 each level darkens by a further 6 percent, in whole-number division:
        // level 0 gives 0.99, level 4 gives (99 - 24) / 100 = 0.75 and level 10 gives 0.39.
        const float f = float(99 - level * 66 / 11) / 100.0f;
        int best = 0;
        long best_dist = -1;
        for (int j = 0; j < 256; j++)
        {
            long dist = 0;
            for (int k = 0; k < 3; k++)
            {
                // The scaled component is cut to a whole number before the difference is taken: at
                // level 4 a value of 201 becomes 150.75 and counts as 150. Rounding it could
                // choose another nearest colour.
                const long diff = long(playpal[j * 3 + k]) - long(int(playpal[i * 3 + k] * f));
                dist += diff * diff;
            }
            // The strict comparison keeps the lowest index when two palette entries are equally
            // near, so repeated colours have one defined answer.
            if (best_dist < 0 || dist < best_dist)
            {
                best = j;
                best_dist = dist;
            }
        }
        return best;
    };

    hud_menu_shadows_filter_pct = 66;
    // With both fades off, the first call must build level 10 alone and make it the current shadow
    // table.
    message_fadeout = 0;
    carousel_fadeout = 0;
    shadow_colormap = nullptr;
    V_InitShadowColormaps();
    ASSERT_NE(shadow_colormaps[10], nullptr);
    EXPECT_EQ(shadow_colormap, shadow_colormaps[10]);
    for (int level = 0; level < 10; level++)
    {
        EXPECT_EQ(shadow_colormaps[level], nullptr) << level;
    }

    // Kept to show that the later call, which adds the lighter levels, leaves the table already in
    // use where it is instead of building a new one.
    byte *const ten = shadow_colormaps[10];
    carousel_fadeout = 1;
    V_InitShadowColormaps();
    // A copy of the eleven pointers, not of their contents. Comparing them after another call
    // shows that no table was replaced.
    std::vector<byte *> built(shadow_colormaps, shadow_colormaps + 11);
    V_InitShadowColormaps(); // nothing more to build
    EXPECT_EQ(std::vector<byte *>(shadow_colormaps, shadow_colormaps + 11), built);
    EXPECT_EQ(shadow_colormaps[10], ten);
    for (int level : {0, 4, 10})
    {
        ASSERT_NE(shadow_colormaps[level], nullptr) << level;
        for (int i = 0; i < 256; i++)
        {
            ASSERT_EQ(shadow_colormaps[level][i], expected(level, i)) << "level " << level << " index " << i;
        }
    }
}

} // namespace

} // namespace test_video_draw
