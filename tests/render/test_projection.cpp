// View window and projection tables: the classic 90-degree values, wide
// screens, reduced windows, field of view, look pitch and frame-buffer rows.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/m_fixed.h"
#include "state/d_state.h"
#include "frame/i_video.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "screens/st_keshud.h"
#include "render/r_data.h"

namespace
{

// Holds the arrays that the renderer's global pointers point at. A test calls Screen to size and
// attach them, sets the view options it needs, and then R_ExecuteSetViewSize fills them. Reset
// goes before and after each test, so one test's options do not leak into the next.
struct ProjectionFixture : ::testing::Test
{
    // The screen's size goes back with the tables made for it.
    video_t saved_video = video;
    std::vector<angle_t> xangles, skyangles;
    std::vector<int> colofs, heights;
    std::vector<byte *> rows;
    std::vector<fixed_t> slopes;
    std::vector<byte> frame;

    void SetUp() override { Reset(); }
    void TearDown() override
    {
        // Reset detaches the global pointers while the vectors still exist; they die with the
        // fixture. It leaves video alone, so that is put back separately.
        Reset();
        video = saved_video;
    }

    void Reset()
    {
        xtoviewangle = linearskyangle = nullptr;
        columnofs = screenheightarray = nullptr;
        ylookup = nullptr;
        ylookup32 = nullptr;
        yslope = nullptr;
        I_VideoBuffer = nullptr;
        truecolor_rendering = 0;
        r_fov = 90.0f;
        custom_fov = 90;
        viewpitch = 0;
        setblocks = 10;
        // With 10 blocks the bar takes 32 of the 200 base rows, which leaves the 168 rows the
        // expected values below build on.
        st_height = st_height_screenblocks10 = 32;
        st_keshud = 0;
        keshud_viewoffset = 0;
        widescreen = 0;
        correct_aspect_ratio = 1;
        unscaled_actualheight = 240;
    }

    // A frame of the given height (aspect corrected) and the renderer's
    // arrays for it, as the video layer makes them.
    void Screen(int height, int wide, int extra_pitch = 0)
    {
        // Set before ResetResolution, as the width follows from it: height 200 gives 320 columns
        // with 0 and 426 with 3.
        widescreen = wide;
        ResetResolution(height);
        video.pitch = video.width + extra_pitch;
        const size_t w = (size_t)video.width, h = (size_t)video.height;
        // One entry more than there are columns, for the right edge of the last one. The filler
        // makes an entry that was not written stand out, as does the -1 in the two column arrays
        // below.
        xangles.assign(w + 1, 0xDEADBEEF);
        skyangles.assign(w + 1, 0);
        colofs.assign(w, -1);
        heights.assign(w, -1);
        rows.assign(h, nullptr);
        slopes.assign(h, 0);
        // Sized by pitch, not width, so that rows with padding at their end still fit.
        frame.assign((size_t)video.pitch * h, 0);
        xtoviewangle = xangles.data();
        linearskyangle = skyangles.data();
        columnofs = colofs.data();
        screenheightarray = heights.data();
        ylookup = rows.data();
        yslope = slopes.data();
        I_VideoBuffer = frame.data();
    }
};

// Checks shared by every window: each column's angle, the angle-to-column
// table covering every column, and the derived arrays.
void CheckTables(const char *name, bool every_column_covered = true)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(clipangle, xtoviewangle[0]);
    for (int x = 0; x < viewwidth; x++)
    {
        // Angles are unsigned, so those right of the centre wrap to large values (-45 degrees is
        // 0xE0000000). Compared as signed numbers they fall steadily from left to right.
        ASSERT_GE((int32_t)xtoviewangle[x], (int32_t)xtoviewangle[x + 1]) << "column " << x;
        EXPECT_EQ(columnofs[x], viewwindowx + x);
        EXPECT_EQ(screenheightarray[x], viewheight);
    }
    // The last entry is the right edge of the last column: the mirror of
    // the left edge.
    EXPECT_NEAR((double)(int32_t)xtoviewangle[viewwidth], -(double)(int32_t)clipangle, 2.0 * (1 << 19));
    // One flag more than there are columns, because the table may hold viewwidth itself, one past
    // the last column. The loop below does not ask for that extra flag.
    std::vector<bool> covered(viewwidth + 1, false);
    for (int i = 0; i < FINEANGLES / 2; i++)
    {
        ASSERT_GE(viewangletox[i], 0);
        ASSERT_LE(viewangletox[i], viewwidth);
        covered[viewangletox[i]] = true;
    }
    for (int x = 0; x < viewwidth && every_column_covered; x++)
        EXPECT_TRUE(covered[x]) << "column " << x;
}

TEST_F(ProjectionFixture, ClassicNinetyDegrees)
{
    struct
    {
        const char *name;
        int height;
        int width, viewheight;
    } cases[] = {
        {"320x200", 200, 320, 168},
        {"640x400", 400, 640, 336},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        Screen(c.height, 0);
        // Only the clearing of this flag is tested here; other tests call R_ExecuteSetViewSize
        // without raising it.
        setsizeneeded = 1;
        R_ExecuteSetViewSize();
        EXPECT_EQ(setsizeneeded, 0);
        EXPECT_EQ(viewwidth, c.width);
        EXPECT_EQ(viewheight, c.viewheight);
        EXPECT_EQ(viewwindowx, 0);
        EXPECT_EQ(viewwindowy, 0);
        EXPECT_EQ(centerx, c.width / 2);
        EXPECT_EQ(centerxfrac, c.width / 2 * FRACUNIT);
        EXPECT_EQ(projection, centerxfrac);
        EXPECT_EQ(lightfocallength, centerxfrac);
        // The divisor is a little above FRACUNIT, so focallength comes out slightly smaller than
        // projection even at 90 degrees.
        EXPECT_EQ(focallength, FixedDiv(centerxfrac, 65586));
        EXPECT_EQ(viewheightfrac, c.viewheight << 17);
        EXPECT_EQ(max_project_slope, 3);
        // The two differ by 90 degrees less the field of view (see the wide screen test), which is
        // zero here.
        EXPECT_EQ(vx_clipangle, clipangle);
        // A circle has 8192 fine angles of 1 << 19 units each, so the tolerance is two fine
        // angles.
        EXPECT_NEAR((double)clipangle, (double)ANG45, 2.0 * (1 << 19));
        EXPECT_EQ(pspritescale, c.width / 320 * FRACUNIT);
        EXPECT_EQ(FixedMul(pspriteiscale, pspritescale), FRACUNIT);
        EXPECT_EQ(skyiscale, (320 << 16) / c.width);
        EXPECT_EQ(skyiscalediff, FRACUNIT);
        EXPECT_EQ(centery, c.viewheight / 2);
        // Sky angles: linear from +45 to -45 degrees, scaled by L.
        EXPECT_EQ(linearskyangle[0], (angle_t)(int32_t)(0.5 * 65586.0 / 65536.0 * 1073741824.0));
        // The product is exactly 65586 x 8192 = 537280512, so the -1 is not a rounding effect: the
        // right edge is the bitwise complement of the left one, not its negative.
        EXPECT_EQ((int32_t)linearskyangle[c.width], (int32_t)(-0.5 * 65586.0 / 65536.0 * 1073741824.0) - 1);
        CheckTables(c.name);
    }
}

TEST_F(ProjectionFixture, WideScreenKeepsTheVerticalScale)
{
    Screen(200, 3); // 16:9: 426 pixels, base width 426
    R_ExecuteSetViewSize();
    ASSERT_EQ(video.base_width, 426);
    EXPECT_EQ(viewwidth, 426);
    EXPECT_EQ(viewwidth_nonwide, 320);
    EXPECT_EQ(centerxfrac_nonwide, 160 * FRACUNIT);
    // Vertical scale of the 4:3 part; the horizontal view widens to
    // atan(tan(45) x 213 / 160).
    const double s = 213.0 / 160.0;
    EXPECT_EQ(projection, (fixed_t)(centerxfrac / s));
    // 213 / (213 / 160) is 160 again, the half width of the 4:3 part; one unit is allowed for
    // rounding in the doubles.
    EXPECT_NEAR(projection, 160 * FRACUNIT, 1);
    // The whole horizontal angle in fine angles: twice atan(s) over 2 pi, times 8192. Here that is
    // 2416, about 106 degrees, so the tangent below is read at 2048 + 1208, where 2048 is straight
    // ahead.
    const int fov_fine = (int)(std::atan(s) * 8192.0 / M_PI);
    EXPECT_EQ(focallength, FixedDiv(centerxfrac, finetangent[2048 + fov_fine / 2]));
    EXPECT_NEAR((double)clipangle, std::atan(s) / (2 * M_PI) * 4294967296.0, 2.0 * (1 << 19));
    // About 53 + 90 - 106 = 37 degrees: what the view has beyond 90 degrees is taken off
    // clipangle.
    EXPECT_EQ(vx_clipangle, clipangle + ANG90 - ((angle_t)fov_fine << 19));
    // Pi / 8192 is half a fine angle, added to the half view angle before taking the tangent.
    EXPECT_EQ(lightfocallength, FixedDiv(centerxfrac, (fixed_t)(std::tan(std::atan(s) + M_PI / 8192) * 65536)));
    EXPECT_EQ(pspritescale, FRACUNIT);
    CheckTables("16:9");
}

TEST_F(ProjectionFixture, FieldOfView)
{
    struct
    {
        const char *name;
        float fov;
        int max_slope;
    } cases[] = {
        {"narrow 60", 60.0f, 2},
        {"wide 110", 110.0f, 5},
        {"widest 140", 140.0f, 16},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        Screen(200, 0);
        r_fov = c.fov;
        custom_fov = (int)c.fov;
        R_ExecuteSetViewSize();
        // Tangent of half the field of view: degrees x pi / 180, halved. At 60 degrees it is about
        // 0.577, so projection grows to about 277 pixels from 160.
        const double t = std::tan(c.fov * M_PI / 360.0);
        EXPECT_EQ(projection, (fixed_t)(centerxfrac / t));
        EXPECT_EQ(max_project_slope, c.max_slope);
        EXPECT_EQ(skyiscale, (fixed_t)(t * 320.0 / 320 * 65536));
        EXPECT_EQ(skyiscalediff, (fixed_t)(t * 65536));
        CheckTables(c.name);
    }
}

TEST_F(ProjectionFixture, ExtremeFieldsOfViewOnAVeryWideScreen)
{
    for (float fov : {1.0f, 179.0f})
    {
        SCOPED_TRACE(fov);
        Screen(1080, 5); // 32:9
        r_fov = fov;
        R_ExecuteSetViewSize();
        EXPECT_GT(projection, 0);
        if (fov == 1.0f)
        {
            // A 16.16 number ends just below 32768. With tan(0.5 degrees) about 0.0087, a half
            // width above some 286 pixels already passes that, so the value is held at the maximum
            // instead of wrapping.
            EXPECT_EQ(projection, INT32_MAX); // the true value does not fit
        }
        // With so few fine angles per column (or so many columns per fine
        // angle at the edges) not every column has an angle of its own.
        CheckTables("extreme", false);
    }
}

TEST_F(ProjectionFixture, ReducedWindows)
{
    struct
    {
        const char *name;
        int height, wide, blocks;
        // The window in base coordinates, 200 rows high, not in pixels. For 16:9 with 9 blocks: 9
        // x 168 / 10 = 151, down to 144 rows; 144 x 426 / 168 = 365, down to 360 columns; left
        // edge (426 - 360) / 2 = 33.
        int sx, sy, sw, sh;
    } cases[] = {
        // Height (blocks x 168 / 10) rounded down to 8, centred in 168 rows.
        {"4:3 blocks 9", 200, 0, 9, 16, 12, 288, 144},
        {"4:3 blocks 5", 200, 0, 5, 80, 44, 160, 80},
        {"4:3 blocks 3", 200, 0, 3, 112, 60, 96, 48},
        // Width (height x 426 / 168) rounded down to 8.
        {"16:9 blocks 9", 200, 3, 9, 33, 12, 360, 144},
        {"16:9 blocks 3", 400, 3, 3, 153, 60, 120, 48},
        {"whole screen", 200, 0, 11, 0, 0, 320, 200},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        Screen(c.height, c.wide);
        setblocks = c.blocks;
        R_ExecuteSetViewSize();
        EXPECT_EQ(scaledviewx, c.sx);
        EXPECT_EQ(scaledviewy, c.sy);
        EXPECT_EQ(scaledviewwidth, c.sw);
        EXPECT_EQ(scaledviewheight, c.sh);
        EXPECT_EQ(scaledviewheight % 8, 0);
        EXPECT_EQ(viewwindowx, x1lookup[c.sx]);
        EXPECT_EQ(viewwindowy, y1lookup[c.sy]);
        // The lookups turn base coordinates into pixels. The last base column is sx + sw - 1 and
        // its pixel belongs to the window, hence the + 1.
        EXPECT_EQ(viewwidth, x2lookup[c.sx + c.sw - 1] - viewwindowx + 1);
        EXPECT_EQ(viewheight, y2lookup[c.sy + c.sh - 1] - viewwindowy + 1);
        CheckTables(c.name);
    }
}

TEST_F(ProjectionFixture, ZeroHeightWindowLeavesTheTables)
{
    Screen(200, 0);
    R_ExecuteSetViewSize();
    // A copy, since xangles is the very array a second run would write into.
    const std::vector<angle_t> before = xangles;
    const int width = viewwidth, height = viewheight;
    setblocks = 0;
    setsizeneeded = 1;
    R_ExecuteSetViewSize();
    // The request counts as handled even though the size was refused.
    EXPECT_EQ(setsizeneeded, 0);
    EXPECT_EQ(viewwidth, width);
    EXPECT_EQ(viewheight, height);
    EXPECT_EQ(xangles, before);
}

TEST_F(ProjectionFixture, LookPitchMovesTheHorizon)
{
    Screen(200, 0);
    R_ExecuteSetViewSize();
    struct
    {
        const char *name;
        // 0x08000000 is 256 fine angles, hence the entries 2048 + 256 and 2048 - 256. The tangent
        // is about 0.199, or 31.8 rows; the shift rounds down, so the horizon lands on 84 - 32 =
        // 52 and 84 + 31 = 115.
        int pitch;
        int keshud;
        int centery;
    } cases[] = {
        {"level", 0, 0, 84},
        // dy = projection x -tan(90 degrees - pitch) at the fine angle.
        {"pitch -11.25 degrees", -0x08000000, 0, 84 + (FixedMul(160 * FRACUNIT, -finetangent[2304]) >> 16)},
        {"pitch +11.25 degrees", 0x08000000, 0, 84 + (FixedMul(160 * FRACUNIT, -finetangent[1792]) >> 16)},
        {"alternative bar offset", 0, 10, 84 + 10 * 168 / 200},
        {"pitch out of range is held at the table's end", (int)0x80000000, 0,
         84 + (FixedMul(160 * FRACUNIT, -finetangent[0]) >> 16)},
    };
    // Reset does not touch gamestate, so the test restores it itself.
    const gamestate_t saved = gamestate;
    gamestate = GAMESTATE_LEVEL;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        viewpitch = c.pitch;
        st_keshud = c.keshud != 0;
        keshud_viewoffset = c.keshud;
        R_SetupFreelook();
        EXPECT_EQ(centery, c.centery);
        EXPECT_EQ(centeryfrac, centery << 16);
        EXPECT_EQ(keshud_viewpitch, (c.keshud * 168 / 200) << 16);
        for (int y : {0, centery - 1, centery, viewheight - 1})
        {
            // A strong pitch puts the horizon outside the view, where yslope has no entry to
            // check.
            if (y < 0 || y >= viewheight)
                continue;
            // Distance from the middle of the row to the horizon. The half row keeps it from being
            // zero: rows centery - 1 and centery are both 0.5 away, which gives a slope of 320 for
            // a projection of 160.
            const int64_t d = std::llabs(((int64_t)(y - centery) << 16) + 0x8000);
            EXPECT_EQ(yslope[y], FixedDiv(projection, (fixed_t)d)) << "row " << y;
        }
    }
    gamestate = saved;
}

TEST_F(ProjectionFixture, RowPointersFollowThePitch)
{
    // Padding of 32 makes the pitch 352 for 320 columns, so a row step taken from the width would
    // show up.
    Screen(200, 0, 32);
    setblocks = 5;
    R_ExecuteSetViewSize();
    EXPECT_EQ(linesize, video.pitch);
    // Row pointers start at the screen's left edge; the window's own left offset is in columnofs.
    // With 5 blocks the window begins at row 44, so its first row is 44 x 352 = 15488 bytes into
    // the frame.
    for (int y : {0, viewheight - 1})
        EXPECT_EQ(ylookup[y], frame.data() + (size_t)(viewwindowy + y) * video.pitch);
}

} // namespace
