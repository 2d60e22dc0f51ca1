// Long spans: the span drawers take their pixels in groups, so every member
// is checked here on a frame wide enough for many groups, against each
// pixel worked out on its own (flat offset from the stepped fractions, then
// the member's light rule), over group-crossing starts and lengths and
// fraction steps that wrap and run backwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/r_draw.h"
#include "render/r_span.h"
#include "support/draw_frame.h"

namespace test_spans
{

namespace
{

constexpr int WIDTH = 83;
constexpr int HEIGHT = 4;

// Light rows: row r maps index i to i + 7 r + 1; a true-colour entry holds
// the index in its top byte and the row below it.
constexpr int ROWS = 8;

pixel32_t Pixel32(int index, int row)
{
    return (pixel32_t(index & 255) << 24) | (pixel32_t(row) << 8) | 0x33u;
}

int RowIndex(int row, int texel)
{
    return (texel + 7 * row + 1) & 255;
}

struct LongSpans : testing::Test, kvtest::DrawFrame
{
    LongSpans() : DrawFrame(WIDTH, HEIGHT) {}

    std::vector<byte> light8 = std::vector<byte>(ROWS * 256);
    std::vector<pixel32_t> light32 = std::vector<pixel32_t>(ROWS * 256);
    std::vector<byte> flat = std::vector<byte>(4096);
    byte bright[256] = {};
    // Radial fog: per column a distance index and a dither level index.
    std::vector<uint16_t> distlight = std::vector<uint16_t>(WIDTH);
    std::vector<uint16_t> distdither = std::vector<uint16_t>(WIDTH);
    int zoffsets[4] = {0, 256, 512, 768};
    int znext[4] = {256, 512, 768, 1024};
    byte zdither[3] = {0, 3, 6};

    void SetUp() override
    {
        for (int x = 0; x < WIDTH; x++)
        {
            distlight[size_t(x)] = uint16_t((x * 7) % 4);
            distdither[size_t(x)] = uint16_t((x / 3) % 3);
        }
        for (int r = 0; r < ROWS; r++)
        {
            for (int i = 0; i < 256; i++)
            {
                light8[size_t(r * 256 + i)] = byte(RowIndex(r, i));
                light32[size_t(r * 256 + i)] = Pixel32(RowIndex(r, i), r);
            }
        }
        // Every texel of the flat its own mix of row and column.
        for (int i = 0; i < 4096; i++)
        {
            flat[size_t(i)] = byte((i * 37) ^ (i >> 6));
        }
        for (int i = 0; i < 256; i += 5)
        {
            bright[i] = 1;
        }
        ds_source = flat.data();
        spandistlight = distlight.data();
        spandistlight_ditherlevel = distdither.data();
        planezlightoffset = zoffsets;
        planezlight_nextcolormap = znext;
        planezlight_ditherlevel = zdither;
        dither_pattern = dither_patterns + 16 * 5;
    }

    void TearDown() override
    {
        ds_source = nullptr;
        ds_brightmap = nobrightmap;
        spandistlight = nullptr;
        spandistlight_ditherlevel = nullptr;
        planezlightoffset = nullptr;
        planezlight_nextcolormap = nullptr;
        planezlight_ditherlevel = nullptr;
        dither_pattern = dither_patterns;
    }

    // Lit row 2, next row 3, bright base row 0; radial fog rows come off
    // the base (row 0).
    void SetRows(bool fog)
    {
        const int lit = fog ? 0 : 2, next = fog ? 0 : 3;
        ds_colormap[0] = light8.data() + 256 * lit;
        ds_colormap[1] = light8.data();
        ds_nextcolormap[0] = light8.data() + 256 * next;
        ds_nextcolormap[1] = light8.data();
        ds_colormap32[0] = light32.data() + 256 * lit;
        ds_colormap32[1] = light32.data();
        ds_nextcolormap32[0] = light32.data() + 256 * next;
        ds_nextcolormap32[1] = light32.data();
    }
};

struct Member
{
    const char *name;
    drawer_t draw;
    bool truecolor, dithered, fog;
};

TEST_F(LongSpans, EveryMemberMatchesThePixelByPixelRule)
{
    const Member members[] = {
        {"DrawSpan8", DrawSpan8, false, false, false},
        {"DrawSpanDithered8", DrawSpanDithered8, false, true, false},
        {"DrawSpan32", DrawSpan32, true, false, false},
        {"DrawSpanDithered32", DrawSpanDithered32, true, true, false},
        {"DrawSpanWithRadialFog8", DrawSpanWithRadialFog8, false, false, true},
        {"DrawSpanDitheredWithRadialFog8", DrawSpanDitheredWithRadialFog8, false, true, true},
        {"DrawSpanWithRadialFog32", DrawSpanWithRadialFog32, true, false, true},
        {"DrawSpanDitheredWithRadialFog32", DrawSpanDitheredWithRadialFog32, true, true, true},
    };
    struct Run
    {
        int x1, x2;
        fixed_t xfrac, yfrac, xstep, ystep;
    };
    const Run runs[] = {
        {0, 82, 5 * FRACUNIT + 123, -9 * FRACUNIT, FRACUNIT / 3, FRACUNIT / 5},
        {3, 10, 0, 0, FRACUNIT, FRACUNIT},                                       // one group exactly
        {1, 9, 63 * FRACUNIT, 63 * FRACUNIT, FRACUNIT, FRACUNIT},                // a group and one more
        {5, 11, 0, 0, FRACUNIT, 0},                                              // one short of a group
        {2, 77, -40 * FRACUNIT + 7, 1000 * FRACUNIT, -FRACUNIT * 3 / 2, -7777},  // backwards
        {0, 81, 0x7FFF0000, int32_t(0x80001234u), 0x7654321, -0x6543210},       // huge, wrapping steps
    };
    for (const bool withbright : {false, true})
    {
        ds_brightmap = withbright ? bright : nobrightmap;
        for (const Member &m : members)
        {
            for (const Run &r : runs)
            {
                SCOPED_TRACE(std::string(m.name) + (withbright ? " bright" : "") + " span " +
                             std::to_string(r.x1) + ".." + std::to_string(r.x2));
                SetRows(m.fog);
                std::fill(frame8.begin(), frame8.end(), byte(0xEE));
                std::fill(frame32.begin(), frame32.end(), pixel32_t(0xEEEEEEEEu));
                ds_y = 1 + (r.x1 & 1) * 2; // rows 1 and 3: two dither phases
                ds_x1 = r.x1;
                ds_x2 = r.x2;
                ds_xfrac = r.xfrac;
                ds_yfrac = r.yfrac;
                ds_xstep = r.xstep;
                ds_ystep = r.ystep;
                m.draw();

                for (int x = 0; x < WIDTH; x++)
                {
                    const size_t at = size_t(ds_y * WIDTH + x);
                    if (x < r.x1 || x > r.x2)
                    {
                        ASSERT_EQ(frame8[at], 0xEE) << "column " << x;
                        ASSERT_EQ(frame32[at], 0xEEEEEEEEu) << "column " << x;
                        continue;
                    }
                    const uint32_t k = uint32_t(x - r.x1);
                    const uint32_t u = uint32_t(r.xfrac) + k * uint32_t(r.xstep);
                    const uint32_t v = uint32_t(r.yfrac) + k * uint32_t(r.ystep);
                    const int texel = flat[((v >> 16) & 63) * 64 + ((u >> 16) & 63)];
                    int lit = 2, next = 3;
                    const byte *pattern = dither_pattern;
                    if (m.fog)
                    {
                        const int z = distlight[size_t(x)];
                        lit = zoffsets[z] / 256;
                        next = znext[z] / 256;
                        pattern = dither_patterns + 16 * zdither[distdither[size_t(x)]];
                    }
                    int row = m.dithered && pattern[(ds_y & 3) * 4 + (x & 3)] ? next : lit;
                    if (withbright && bright[texel])
                    {
                        row = 0;
                    }
                    if (m.truecolor)
                    {
                        ASSERT_EQ(frame32[at], Pixel32(RowIndex(row, texel), row)) << "column " << x;
                    }
                    else
                    {
                        ASSERT_EQ(frame8[at], RowIndex(row, texel)) << "column " << x;
                    }
                }
            }
        }
    }
}

} // namespace

} // namespace test_spans
