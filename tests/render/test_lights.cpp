// Light tables: the constants of the four lighting modes, the distance and
// scale rows, the dithering runs, the light-index functions, the radial-fog
// rows (one thread and the worker pool) and fake contrast.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/i_threads.h"
#include "state/d_state.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "world/p_setup.h"
#include "render/r_settings.h"

// These globals are declared by hand, so a type here must match its definition exactly: a mismatch
// in a variable's type usually still links and then reads or writes the wrong bytes.
extern int cvar_dithered_lighting;
extern int allow_truecolor_dithering;
extern int radial_fog;
extern int diminishing_lighting;
extern int radial_plane_fog_fidelity;
extern int fake_contrast;
extern float floatsecant[8192];

namespace
{

// Settings and table pointers are globals that outlive a test, so Reset runs both before and after
// each one. A new test that changes another global has to restore it itself, as the worker-thread
// and map-format tests below do.
struct LightFixture : ::testing::Test
{
    // Backing store for xtoviewangle, which points straight into it. Resize the vector first and
    // take data() afterwards, or the global is left pointing at freed memory.
    std::vector<angle_t> angles;

    void SetUp() override { Reset(); }
    void TearDown() override
    {
        Reset();
        // The vector dies with the fixture, so the global pointer must not outlast it.
        xtoviewangle = nullptr;
    }
    static void Reset()
    {
        lighting_mode = 0;
        truecolor_rendering = 0;
        cvar_dithered_lighting = 0;
        allow_truecolor_dithering = 0;
        strictmode = 0;
        radial_fog = 0;
        // This setting, the fidelity and fake contrast go back to values other than zero. With
        // diminishing light at 0, radial fog would never switch on.
        diminishing_lighting = 1;
        radial_plane_fog_fidelity = 2;
        fake_contrast = 1;
        numsegs = 0;
        segs = nullptr;
        init_draw_functions = 0;
        // The radial rows a test built stay switched off for the frames of
        // later tests, which run no frame start to see the setting change.
        do_radial_fog = 0;
        // R_InitDistLightTables may have switched this pointer to the radial version, so clearing
        // do_radial_fog alone would leave the two out of step.
        R_GetLightIndex = R_GetLightIndexVanilla;
    }
    // Permission for true-colour dithering is granted here, so the dither argument alone decides
    // in all modes. The radial rows are not built; tests that need them call R_InitDistLightTables
    // afterwards, because they depend on the constants set here.
    void Build(int mode, int dither)
    {
        lighting_mode = mode;
        truecolor_rendering = mode >= 2;
        cvar_dithered_lighting = dither;
        allow_truecolor_dithering = 1;
        R_InitLightTables();
    }
};

TEST_F(LightFixture, ConstantsOfEachMode)
{
    struct
    {
        int mode;
        int numcolormaps, levels, segshift, bright, maxscale, scaleshift, maxz, zshift;
        int scaledithershift, zdithershift, maxscaledither, maxzdither;
    } cases[] = {
        {0, 32, 16, 4, 1, 48, 12, 128, 20, 9, 17, 384, 1024},
        {1, 32, 32, 3, 2, 48, 12, 1024, 17, 9, 14, 384, 8192},
        {2, 256, 256, 0, 16, 384, 9, 2048, 16, 6, 13, 3072, 16384},
        {3, 256, 256, 0, 16, 384, 9, 2048, 16, 6, 13, 3072, 16384},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.mode);
        Build(c.mode, 1);
        EXPECT_EQ(NUMCOLORMAPS, c.numcolormaps);
        EXPECT_EQ(LIGHTLEVELS, c.levels);
        EXPECT_EQ(LIGHTSEGSHIFT, c.segshift);
        EXPECT_EQ(LIGHTBRIGHT, c.bright);
        EXPECT_EQ(MAXLIGHTSCALE, c.maxscale);
        EXPECT_EQ(LIGHTSCALESHIFT, c.scaleshift);
        EXPECT_EQ(MAXLIGHTZ, c.maxz);
        EXPECT_EQ(LIGHTZSHIFT, c.zshift);
        EXPECT_EQ(LIGHTSCALEDITHERSHIFT, c.scaledithershift);
        EXPECT_EQ(LIGHTZDITHERSHIFT, c.zdithershift);
        EXPECT_EQ(MAXLIGHTSCALEDITHER, c.maxscaledither);
        EXPECT_EQ(MAXLIGHTZDITHER, c.maxzdither);
        // Building the light tables leaves a request for new radial rows, which
        // R_InitDistLightTables later clears.
        EXPECT_EQ(init_radfog, 1);
        // Rows follow the formulas at chosen points.
        for (int level : {0, c.levels / 3, c.levels - 1})
        {
            // Mode 0, level 5 gives (16 - 1 - 5) * 32 * 2 / 16 = 40, beyond the last row, 31. The
            // top level of mode 1 gives (32 - 2 - 31) * 64 / 32 = -2. Both ends therefore need the
            // clamp below.
            const int startmap = ((c.levels - c.bright - level) * c.numcolormaps * 2) / c.levels;
            for (int j : {0, 1, 7, c.maxz / 2, c.maxz - 1})
            {
                // The numerator needs 64 bits, and j + 1 keeps the first entry from dividing by
                // zero. In mode 0 at j = 7 this is 160 * 4096 / 8 = 81920; shifted by 12 it is 20,
                // half of that is 10, and level 5 lands on row 40 - 10 = 30.
                const int64_t scale = ((int64_t)160 << 32) / ((int64_t)(j + 1) << c.zshift);
                int64_t row = startmap - (scale >> c.scaleshift) / 2;
                row = row < 0 ? 0 : row >= c.numcolormaps ? c.numcolormaps - 1 : row;
                // The tables hold byte offsets rather than row numbers, with 256 bytes to a
                // colormap row.
                EXPECT_EQ(zlightoffset[level][j], row * 256) << "level " << level << " distance " << j;
            }
            for (int j : {0, 5, c.maxscale - 1})
            {
                int row = startmap - j / 2;
                row = row < 0 ? 0 : row >= c.numcolormaps ? c.numcolormaps - 1 : row;
                EXPECT_EQ(scalelightoffset[level][j], row * 256) << "level " << level << " scale " << j;
            }
        }
    }
}

// Level 15 has start row (16 - 1 - 15) * 4 = 0, so each entry clamps to row 0. The whole table is
// then one run with no darker neighbour to blend into, and its next row is itself.
TEST_F(LightFixture, BrightestLevelNeverDithers)
{
    Build(0, 1);
    for (int j = 0; j < MAXLIGHTZ; j++)
    {
        ASSERT_EQ(zlightoffset[15][j], 0);
        ASSERT_EQ(zlight_nextcolormap[15][j], 0);
    }
    for (int j = 0; j < MAXLIGHTSCALE; j++)
    {
        ASSERT_EQ(scalelightoffset[15][j], 0);
        ASSERT_EQ(scalelight_nextcolormap[15][j], 0);
    }
}

TEST_F(LightFixture, ScaleRowRunsAndDither)
{
    Build(0, 1);
    // Level 7: entries 0-3 row 31, then two entries per row: 30 at 4-5 ...
    // 9 at 46-47.
    for (int j = 0; j < 4; j++)
        EXPECT_EQ(scalelightoffset[7][j], 31 * 256) << j;
    // The start row is (16 - 1 - 7) * 4 = 32. Entries 0-1 would give row 32 and clamp to 31, which
    // entries 2-3 reach unclamped; that is why the first run is four entries long.
    for (int j = 4; j < 48; j++)
        EXPECT_EQ(scalelightoffset[7][j], (32 - j / 2) * 256) << j;
    // Entries 46-47 hold row 32 - 23 = 9. The blend partner is the darker row, 10, which here lies
    // at the lower scale, before the run.
    EXPECT_EQ(scalelight_nextcolormap[7][46], 10 * 256);
    EXPECT_EQ(scalelight_nextcolormap[7][47], 10 * 256);
    // Each entry has 8 dither sub-steps, so entry 46 starts at 46 * 8 = 368 and the two-entry run
    // covers 16 of them, two per dither level. XOR with 7 turns a count of 0 to 7 into 7 to 0:
    // scale rows grow brighter with the index, so the share of the darker row falls.
    for (int m = 0; m < 16; m++)
        EXPECT_EQ(scalelight_ditherlevel[7][368 + m], (m / 2) ^ 7) << m;
    // The darkest run takes its own row.
    EXPECT_EQ(scalelight_nextcolormap[7][0], 31 * 256);

    // Level 14: a long run of row 0 at entries 8-47 falls 7 to 0 over the
    // sub-steps 64-383; the run below it (row 1 at 6-7) has its own steps.
    for (int m = 0; m < 320; m++)
        ASSERT_EQ(scalelight_ditherlevel[14][64 + m], (m / 40) ^ 7) << m;
    EXPECT_EQ(scalelight_nextcolormap[14][8], 1 * 256);
    // Row 1 covers entries 6-7, which are sub-steps 48 to 63. Its fall from 7 to 0 ends just
    // before the long run starts again at 7.
    EXPECT_EQ(scalelight_ditherlevel[14][48], 7);
    EXPECT_EQ(scalelight_ditherlevel[14][63], 0);
}

// Walks each table row run by run, where a run is a stretch of neighbouring entries with the same
// colormap offset. Distance rows darken with the index, so the dither level rises along a run, the
// reverse of the scale rows.
TEST_F(LightFixture, DistanceRowRunsRiseTowardTheDarkerRow)
{
    for (int mode : {0, 1, 2})
    {
        SCOPED_TRACE(mode);
        Build(mode, 1);
        // The step is taken from the mode just built, so eight levels are visited whether there
        // are 16, 32 or 256.
        for (int level = 0; level < LIGHTLEVELS; level += LIGHTLEVELS / 8)
        {
            const int *row = zlightoffset[level];
            int d = 0;
            while (d < MAXLIGHTZ)
            {
                // After the inner loop d is the first and k the last entry of the run, and k + 1
                // is the first entry of the next one.
                int k = d;
                while (k + 1 < MAXLIGHTZ && row[k + 1] == row[d])
                    k++;
                // A run that reaches the table's end has no darker row after it, so it must name
                // its own row.
                if (k + 1 == MAXLIGHTZ)
                {
                    EXPECT_EQ(zlight_nextcolormap[level][d], row[d]);
                    break;
                }
                ASSERT_EQ(zlight_nextcolormap[level][d], row[k + 1]) << "level " << level << " run " << d;
                ASSERT_GT(row[k + 1], row[d]) << "the next row is darker";
                const int len = k + 1 - d;
                // A run of len entries has 8 * len sub-steps shared by 8 dither levels, so each
                // level lasts len sub-steps. With len = 3 that is 24 sub-steps: level 0 at the
                // first, 4 at sub-step 12 and 7 at the last.
                EXPECT_EQ(zlight_ditherlevel[level][8 * d], 0);
                EXPECT_EQ(zlight_ditherlevel[level][8 * (k + 1) - 1], 7);
                EXPECT_EQ(zlight_ditherlevel[level][8 * d + 4 * len], 4);
                // Once the next row is the darkest colormap, the rest of the table stays on it.
                // Those entries must point to themselves, and no further run is left to walk.
                if (row[k + 1] / 256 >= NUMCOLORMAPS - 1)
                {
                    for (int i = k + 1; i < MAXLIGHTZ; i++)
                        ASSERT_EQ(zlight_nextcolormap[level][i], row[MAXLIGHTZ - 1]);
                    break;
                }
                d = k + 1;
            }
        }
    }
}

TEST_F(LightFixture, DitheringInTrueColourNeedsPermission)
{
    struct
    {
        const char *name;
        int mode, configured, allow, effective;
    } cases[] = {
        {"8-bit", 0, 1, 0, 1},
        {"true colour without permission", 2, 1, 0, 0},
        {"true colour with permission", 3, 1, 1, 1},
        {"off", 2, 0, 1, 0},
    };
    // The dithering state left by an earlier test is not known, so the first case only records its
    // result and makes no claim about a change.
    int previous = -1;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        lighting_mode = c.mode;
        truecolor_rendering = c.mode >= 2;
        cvar_dithered_lighting = c.configured;
        allow_truecolor_dithering = c.allow;
        // Cleared before each build so that a 1 afterwards can only come from this call.
        init_draw_functions = 0;
        R_InitLightTables();
        EXPECT_EQ(dithered_lighting, c.effective);
        // The dither tables exist only while dithering is in effect, so a null pointer is the
        // normal sign that it is off.
        EXPECT_EQ(zlight_ditherlevel != nullptr, c.effective != 0);
        if (previous >= 0)
        {
            // A change in effective dithering asks for new draw functions. The effective values
            // run 1, 0, 1, 0, so each case after the first expects the request.
            EXPECT_EQ(init_draw_functions, previous != c.effective ? 1 : 0);
        }
        previous = c.effective;
    }
}

TEST_F(LightFixture, LightIndexFunctions)
{
    Build(0, 1);
    // This focal length cancels the 160 x 65536 in the index formula, so the raw value equals the
    // scale and can be checked by eye: 65536 >> 12 = 16.
    lightfocallength = 160 * FRACUNIT;
    angles.assign(321, 0);
    // ANG45 >> 19 = 1024, the cosine entry used in the last case. There the cosine times
    // 1.414213562 comes to 65534, just under 16 << 12, so the index is 15 where the plain function
    // gives 16.
    angles[10] = ANG45; // a column at 45 degrees
    xtoviewangle = angles.data();
    struct
    {
        const char *name;
        fixed_t scale;
        int x;
        bool radial;
        int index, raw;
    } cases[] = {
        // raw = scale x 160 x 65536 / lightfocallength = scale here.
        {"scale 1.0", FRACUNIT, 0, false, 16, FRACUNIT},
        {"tiny scale", 100, 0, false, 0, 100},
        // A near sprite: the index stops at the row's end, and so does the
        // raw value the dither lookup uses.
        {"near", 64 * FRACUNIT, 0, false, 47, (48 << 12) - 1},
        {"negative", -FRACUNIT, 0, false, 0, 0},
        // Radial fog: scale x cos(column angle) x 1.414213562.
        {"radial, centre", FRACUNIT, 0, true, 92680 >> 12,
         (int)((double)(((int64_t)FRACUNIT * finecosine[0]) >> 16) * 1.414213562)},
        {"radial, 45 degrees", FRACUNIT, 10, true, 65534 >> 12,
         (int)((double)(((int64_t)FRACUNIT * finecosine[1024]) >> 16) * 1.414213562)},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        const int index = c.radial ? R_GetLightIndexRadFog(c.scale, c.x) : R_GetLightIndexVanilla(c.scale, c.x);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(dc_rawlightindex, c.raw);
        // The dither lookup uses the raw value unchecked by the index, so it needs its own bound.
        // For the near case (48 << 12) - 1 = 196607, and shifted by 9 that is 383, the last dither
        // sub-step.
        EXPECT_LT(dc_rawlightindex >> LIGHTSCALEDITHERSHIFT, MAXLIGHTSCALEDITHER);
    }
}

struct RadialFog : LightFixture
{
    // The screen's size goes back with the tables made for it.
    video_t saved_video = video;
    void SetUp() override
    {
        LightFixture::SetUp();
        video.width = 320;
        viewwidth = 320;
        angles.assign(321, 0);
        // Column 160 looks straight ahead and column 0 about 45 degrees to the left. Beyond the
        // centre the product goes negative and wraps to an angle just below a full turn, which
        // still gives a valid index after the shift by 19.
        for (int x = 0; x <= 320; x++)
            angles[x] = (angle_t)(int32_t)((160 - x) * (ANG45 / 160));
        xtoviewangle = angles.data();
        // The index is angle >> 19, which leaves 13 bits or 8192 steps. Sampling the middle of a
        // step keeps the cosine from reaching zero at 90 and 270 degrees.
        for (int i = 0; i < 8192; i++)
            floatsecant[i] = (float)(1.0 / std::cos((i + 0.5) * 2 * M_PI / 8192));
        // Must follow the base SetUp, whose Reset switches radial fog off.
        radial_fog = 1;
    }
    void TearDown() override
    {
        LightFixture::TearDown();
        radial_fog = 0;
        video = saved_video;
    }
    // Flattens the rows, with the dither rows when they exist, into a separate vector. The copy is
    // needed because the next R_InitDistLightTables rebuilds the tables it reads.
    std::vector<uint16_t> Copy() const
    {
        std::vector<uint16_t> out;
        for (int d = 0; d < num_planedistlight; d++)
        {
            out.insert(out.end(), planedistlight[d], planedistlight[d] + viewwidth);
            if (planedistlight_ditherlevel != nullptr)
                out.insert(out.end(), planedistlight_ditherlevel[d], planedistlight_ditherlevel[d] + viewwidth);
        }
        return out;
    }
};

TEST_F(RadialFog, StrictModeOrSettingsKeepThePlainIndex)
{
    Build(0, 0);
    struct
    {
        const char *name;
        int strict, fog, diminishing, radial;
    } cases[] = {
        {"on", 0, 1, 1, 1},
        {"strict mode", 1, 1, 1, 0},
        {"fog off", 0, 0, 1, 0},
        {"diminishing light off", 0, 1, 0, 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        strictmode = c.strict;
        radial_fog = c.fog;
        diminishing_lighting = c.diminishing;
        // The request is raised again for each case, since the call must clear it even when it
        // decides against radial fog; otherwise the check would pass on the value left by the case
        // before.
        init_radfog = 1;
        R_InitDistLightTables();
        EXPECT_EQ(init_radfog, 0);
        EXPECT_EQ(do_radial_fog, c.radial);
        EXPECT_EQ(R_GetLightIndex == R_GetLightIndexRadFog, c.radial != 0);
    }
    strictmode = 0;
}

TEST_F(RadialFog, RowsFollowTheSecantAndMirror)
{
    for (int fidelity : {0, 2, 4})
    {
        SCOPED_TRACE(fidelity);
        Build(1, 1);
        radial_plane_fog_fidelity = fidelity;
        R_InitDistLightTables();
        // Fidelity trades rows for distance per row: 0 gives 512 rows of 1 << 18 and 4 gives 8192
        // rows of 1 << 14. The product stays at 1 << 27, so the covered range is the same.
        ASSERT_EQ(num_planedistlight, 1 << (fidelity + 9));
        EXPECT_EQ(light_distance_shift_bits, 18 - fidelity);
        for (int d : {0, 1, 37, num_planedistlight - 1})
            for (int x : {0, 80, 159})
            {
                // The shifts 17 and 14 and the limits 1023 and 8191 belong to mode 1, built above,
                // and must change with it. For fidelity 0, d = 37, x = 159 the secant is about 1,
                // so the value is 37 * 2 * 0.7071 = 52.3, cut to 52. Single precision matters, as
                // a rounding difference could move the cut.
                const float mul = floatsecant[angles[x] >> 19] * 0.707106781373095f / (float)(1 << 17);
                int v = (int)(mul * (float)((int64_t)d << (18 - fidelity)));
                v = v < 1023 ? v : 1023;
                EXPECT_EQ(planedistlight[d][x], v) << d << "," << x;
                // The right half repeats the left exactly. Column 319 is 159 angle steps from the
                // centre while column 0 is 160, so a value worked out from column 319's own angle
                // could differ.
                EXPECT_EQ(planedistlight[d][319 - x], v);
                const float dmul = floatsecant[angles[x] >> 19] * 0.707106781373095f / (float)(1 << 14);
                int dv = (int)(dmul * (float)((int64_t)d << (18 - fidelity)));
                dv = dv < 8191 ? dv : 8191;
                EXPECT_EQ(planedistlight_ditherlevel[d][x], dv);
            }
    }
}

TEST_F(RadialFog, WorkerPoolGivesTheSameBytes)
{
    Build(2, 1);
    radial_plane_fog_fidelity = 3;
    R_InitDistLightTables();
    // Taken before the pool is started, so it serves as the reference for the threaded build.
    const std::vector<uint16_t> single = Copy();
    cvar_worker_threads = 3;
    I_InitThreading();
    R_InitDistLightTables();
    const std::vector<uint16_t> pooled = Copy();
    I_ShutdownThreading();
    // Reset does not touch the thread count, so it is put back here, after the shutdown.
    cvar_worker_threads = -1;
    EXPECT_TRUE(single == pooled);
}

TEST_F(LightFixture, FakeContrastRules)
{
    Build(2, 0); // LIGHTBRIGHT 16
    vertex_t v[6] = {};
    // Render coordinates decide; the play pair differs on purpose.
    auto set = [&](int i, int x, int y) {
        v[i].r_x = x * FRACUNIT;
        v[i].r_y = y * FRACUNIT;
        v[i].x = v[i].y = 12345;
    };
    set(0, 0, 0);
    set(1, 64, 0);  // horizontal
    set(2, 0, 64);  // vertical
    set(3, 64, 16); // shallow: about 14 degrees from the x axis
    set(4, 16, 64); // steep: about 76 degrees
    set(5, 64, 64); // diagonal
    // Flag 16 turns fake contrast off and flag 32 asks for the smooth kind, as the UDMF cases
    // below show. With both set, 16 wins.
    side_t plain{}, noflag{}, smooth{}, both{};
    noflag.flags = 16;
    smooth.flags = 32;
    both.flags = 16 | 32;
    // The segment runs from vertex 0 at the origin to vertex b. It keeps pointers to the locals
    // above, and its angle is passed separately, so the angle must agree with the chosen end
    // vertex.
    auto seg = [&](int b, angle_t angle, side_t *side) {
        seg_t s{};
        s.v1 = &v[0];
        s.v2 = &v[b];
        s.angle = angle;
        s.sidedef = side;
        return s;
    };
    // As parts of a full turn these are 14.06 and 75.94 degrees, matching the slopes 16/64 and
    // 64/16 of vertices 3 and 4.
    const angle_t shallow = 0x0A000000, steep = 0x36000000, diagonal = ANG45;
    // Full contrast is one LIGHTBRIGHT, 16 in this mode, and the smooth kind uses half of it, 8,
    // for walls near an axis. Building in another mode would change all the expected values that
    // are not zero.
    struct
    {
        const char *name;
        int udmf, setting;
        seg_t seg;
        int expected;
    } cases[] = {
        {"vanilla horizontal", 0, 1, seg(1, 0, &plain), -16},
        {"vanilla vertical", 0, 1, seg(2, ANG90, &plain), 16},
        {"vanilla diagonal", 0, 1, seg(5, diagonal, &plain), 0},
        {"off", 0, 0, seg(1, 0, &plain), 0},
        {"smooth horizontal", 0, 2, seg(1, 0, &plain), -16},
        {"smooth shallow", 0, 2, seg(3, shallow, &plain), -8},
        {"smooth vertical", 0, 2, seg(2, ANG90, &plain), 16},
        // Within about 30 degrees of the x axis: half darker; of the y
        // axis: half lighter; between: none.
        {"smooth steep", 0, 2, seg(4, steep, &plain), 8},
        {"smooth diagonal", 0, 2, seg(5, diagonal, &plain), 0},
        {"segment without a side", 0, 1, seg(1, 0, nullptr), -16},
        {"UDMF ignores the setting", 1, 0, seg(1, 0, &plain), -16},
        {"UDMF no fake contrast", 1, 1, seg(1, 0, &noflag), 0},
        {"UDMF smooth lighting", 1, 1, seg(3, shallow, &smooth), -8},
        {"UDMF both flags", 1, 2, seg(3, shallow, &both), 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        fake_contrast = c.setting;
        EXPECT_EQ(P_SegFakeContrast(&c.seg, c.udmf), c.expected);
    }

    // The whole pass writes every segment, and nothing in strict mode.
    seg_t level[2] = {seg(1, 0, &plain), seg(2, ANG90, &plain)};
    // The global now points at a local array; Reset in TearDown clears it before another test can
    // follow it.
    segs = level;
    numsegs = 2;
    fake_contrast = 1;
    P_InitFakeContrast();
    EXPECT_EQ(level[0].fakecontrast, -16);
    EXPECT_EQ(level[1].fakecontrast, 16);
    // A text map's side flags rule over the setting.
    level[0].sidedef = &noflag;
    map.format = MAPFORMAT_UDMF;
    P_InitFakeContrast();
    // Reset leaves the map alone, so the format goes back as soon as the pass is done.
    map.format = MAPFORMAT_VARK;
    EXPECT_EQ(level[0].fakecontrast, 0);
    EXPECT_EQ(level[1].fakecontrast, 16);
    // 99 is a value the contrast rules do not produce in these cases, so finding it unchanged
    // shows that strict mode skipped the segment instead of writing 0.
    level[0].fakecontrast = 99;
    strictmode = 1;
    P_InitFakeContrast();
    EXPECT_EQ(level[0].fakecontrast, 99);
    strictmode = 0;
}

} // namespace
