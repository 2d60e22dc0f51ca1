// The column queue on a frame taller than one band of rows: skies and
// stretched sprite posts spread over neighbouring columns (drawn a row at a
// time when their rows match), between walls and translucent runs, must
// leave every pixel as the direct drawer calls leave it, at both depths.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "render/r_draw.h"
#include "render/r_draw_queue.h"
#include "render/r_tranmap.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "support/draw_frame.h"

namespace
{

constexpr int WIDTH = 48;
constexpr int HEIGHT = 100;
constexpr int TEX_COLUMNS = 16;
constexpr int TEX_HEIGHT = 256; // texels per column; runs use up to this many

struct ColumnQueue : testing::Test, kvtest::DrawFrame
{
    ColumnQueue() : DrawFrame(WIDTH, HEIGHT) {}

    std::vector<byte> texture = std::vector<byte>(TEX_COLUMNS * TEX_HEIGHT);
    std::vector<byte> blend = std::vector<byte>(65536);
    byte translation[256];
    byte light8[2][256];
    pixel32_t light32[2][256];
    pixel32_t palette[256];

    drawer_t saved_colfunc;

    void SetUp() override
    {
        saved_colfunc = colfunc;
        centery = HEIGHT / 2;
        for (int i = 0; i < 256; i++)
        {
            translation[i] = byte(i ^ 0x5A);
            palette[i] = (pixel32_t(i) << 24) | 0x00A0B0u;
            for (int r = 0; r < 2; r++)
            {
                light8[r][i] = byte(i * 7 + r);
                light32[r][i] = (pixel32_t(byte(i * 7 + r)) << 24) | pixel32_t(r + 1);
            }
        }
        for (size_t i = 0; i < blend.size(); i++)
        {
            blend[i] = byte((i >> 8) * 3 + (i & 255));
        }
        for (size_t i = 0; i < texture.size(); i++)
        {
            texture[i] = byte(i * 2654435761u >> 24);
        }
        palcolors = palette;
        tranmap = blend.data();
        main_tranmap = blend.data();
        dc_brightmap = nobrightmap;
        dither_pattern = dither_patterns;
    }

    void TearDown() override
    {
        R_FlushColumns();
        colfunc = saved_colfunc;
    }

    void Lights(bool truecolor, int row)
    {
        if (truecolor)
        {
            dc_colormap32[0] = dc_colormap32[1] = light32[row];
        }
        else
        {
            dc_colormap[0] = dc_colormap[1] = light8[row];
        }
    }

    // One scene: sky planes over neighbouring columns (a shared top, or
    // now and then a column of its own; bottoms apart; steps below,
    // at and above a texel a row, odd and power-of-two heights, the fill
    // colour above the texture), walls and translucent runs over them, more
    // runs than the queue holds.  Each run is queued or drawn at once.
    void Scene(bool truecolor, bool queue)
    {
        std::fill(frame8.begin(), frame8.end(), 0);
        std::fill(frame32.begin(), frame32.end(), 0);
        uint32_t seed = 777;
        const auto next = [&seed](int n)
        {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % uint32_t(n));
        };
        const fixed_t steps[] = {FRACUNIT / 5, FRACUNIT / 3 + 7,   FRACUNIT / 2,
                                 FRACUNIT,     2 * FRACUNIT + 123, -FRACUNIT / 3};
        const int heights[] = {128, 200, 256, 72};
        const auto draw = [&]()
        {
            if (queue)
                R_QueueColumn();
            else
                colfunc();
        };
        for (int plane = 0; plane < 24; plane++)
        {
            const int x1 = next(WIDTH);
            const int x2 = std::min(WIDTH - 1, x1 + next(WIDTH));
            const int top = next(HEIGHT / 2);
            dc_iscale = steps[next(6)];
            dc_texheight = heights[next(4)];
            dc_texturemid = (next(200) - 60) * FRACUNIT + next(FRACUNIT);
            dc_skycolor = byte(next(256));
            Lights(truecolor, next(2));
            colfunc = truecolor ? DrawSkyColumn32 : DrawSkyColumn8;
            for (dc_x = x1; dc_x <= x2; dc_x++)
            {
                dc_yl = next(8) == 0 ? next(HEIGHT) : top;
                dc_yh = std::max(dc_yl - 1, HEIGHT - 1 - next(HEIGHT / 2) * (next(3) == 0));
                // Neighbours share a texture column now and then.
                dc_source = texture.data() + size_t((dc_x / (1 + plane % 3)) % TEX_COLUMNS) * TEX_HEIGHT;
                draw();
            }
            // A sprite over part of the plane: each column a few posts
            // (starting at other texel rows, one fraction for the whole
            // sprite), stretched or not, plain or translated.
            if (plane % 2 == 1)
            {
                colfunc = truecolor ? (plane % 4 == 1 ? DrawColumn32 : DrawTranslatedColumn32)
                                    : (plane % 4 == 1 ? DrawColumn8 : DrawTranslatedColumn8);
                dc_translation = translation;
                dc_texheight = 0;
                dc_iscale = next(4) == 0 ? FRACUNIT + 77 : FRACUNIT / (2 + next(5)) + next(200);
                const int fraction = next(FRACUNIT);
                // Most columns share the sprite's post rows, as the columns
                // of a solid shape do.
                std::vector<std::pair<int, int>> shared;
                for (int y = next(12); y < HEIGHT - 4; y += 4 + next(30))
                {
                    shared.push_back({y, std::min(HEIGHT - 1, y + next(40))});
                    y = shared.back().second;
                }
                for (dc_x = x1; dc_x <= x2; dc_x++)
                {
                    std::vector<std::pair<int, int>> posts = shared;
                    if (next(4) == 0)
                    {
                        posts = {{next(HEIGHT / 2), HEIGHT / 2 + next(HEIGHT / 2)}};
                    }
                    for (const auto &[yl, yh] : posts)
                    {
                        dc_yl = yl;
                        dc_yh = yh;
                        const int texel = next(8);
                        dc_source = texture.data() + size_t(dc_x % TEX_COLUMNS) * TEX_HEIGHT + next(16);
                        // frac at dc_yl: texel + fraction.
                        dc_texturemid = fixed_t(uint32_t(texel << FRACBITS) + uint32_t(fraction) -
                                                uint32_t(dc_yl - centery) * uint32_t(dc_iscale));
                        draw();
                    }
                }
            }
            // A few walls and translucent runs among them.
            for (int k = next(6); k > 0; k--)
            {
                const bool translucent = next(3) == 0;
                colfunc = truecolor ? (translucent ? DrawTLColumn32 : DrawColumn32)
                                    : (translucent ? DrawTLColumn8 : DrawColumn8);
                dc_x = next(WIDTH);
                dc_yl = next(HEIGHT);
                dc_yh = dc_yl + next(HEIGHT - dc_yl);
                dc_texheight = 128;
                dc_iscale = FRACUNIT / (1 + next(3));
                dc_texturemid = next(64) * FRACUNIT;
                dc_source = texture.data() + size_t(next(TEX_COLUMNS)) * TEX_HEIGHT;
                draw();
            }
        }
        R_FlushColumns();
    }
};

TEST_F(ColumnQueue, QueuedSkiesMatchDirectCalls)
{
    for (bool truecolor : {false, true})
    {
        SCOPED_TRACE(truecolor ? "32-bit" : "8-bit");
        Scene(truecolor, false);
        const std::vector<byte> direct8 = frame8;
        const std::vector<pixel32_t> direct32 = frame32;
        Scene(truecolor, true);
        int wrong = 0;
        for (int y = 0; y < HEIGHT && wrong < 10; y++)
        {
            for (int x = 0; x < WIDTH && wrong < 10; x++)
            {
                const size_t i = size_t(y * WIDTH + x);
                if (frame8[i] != direct8[i] || frame32[i] != direct32[i])
                {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                    wrong++;
                }
            }
        }
        // The scene covers most of the frame.
        const long drawn =
            truecolor ? long(std::count_if(direct32.begin(), direct32.end(), [](pixel32_t p) { return p != 0; }))
                      : long(std::count_if(direct8.begin(), direct8.end(), [](byte p) { return p != 0; }));
        EXPECT_GT(drawn, WIDTH * HEIGHT / 2);
    }
}

} // namespace
