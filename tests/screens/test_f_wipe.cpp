// Screen wipes: every kind ends on the end screen at both depths with rows
// wider than the frame; the melt's starting offsets, its speed and its dark
// leftover columns; the crossfade's pass count; the fizzle's one visit per
// virtual pixel; the fade's shade steps; the same frames from the worker
// pool as from one thread; index planes that follow the screens.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/i_threads.h"
#include "core/m_random.h"
#include "screens/f_wipe.h"
#include "screens/v_colors.h"
#include "state/d_state.h"
#include "state/v_screen.h"
#include "support/wipe_frame.h"

namespace
{

using kvtest::WipeFrame;

// Draws screen wipes into test frames and reads the palette indices back. A test fills a WipeFrame
// with a start and an end picture, then either lets frame.Run drive the whole wipe, with a
// callback after each pass, or calls init, a step or render function and exit itself to look at
// the state in between. That state (curry, prevy, fade_tick, screenshade) is global, so each init
// called here is paired with an exit. The two patterns keep to separate ranges, 1 to 3 here and 4
// to 7 in EndPattern, so a pixel tells which screen it came from.
byte StartPattern(int x, int y)
{
    return byte(1 + (x + 3 * y) % 3);
}

byte EndPattern(int x, int y)
{
    return byte(4 + (x * 7 + y) % 4);
}

// The settings are globals that the tests change. They are put back after a test too, because a
// failed ASSERT leaves the body before its own resets run.
class Wipe : public testing::Test
{
  protected:
    void SetUp() override
    {
        wipe_speed_percentage = 100;
        strictmode = 0;
        uncapped = 0;
        screenshade = 1;
    }
    void TearDown() override
    {
        wipe_speed_percentage = 100;
        strictmode = 0;
    }
};

TEST_F(Wipe, EveryKindEndsOnTheEndScreen)
{
    struct Size
    {
        int height, widescreen, extra_pitch;
    };
    const Size sizes[] = {{200, 0, 0}, {400, 3, 24}};
    for (int kind = WIPE_NONE; kind < NUM_WIPES; kind++)
    {
        for (const Size &size : sizes)
        {
            for (bool tc : {false, true})
            {
                SCOPED_TRACE("kind " + std::to_string(kind) + " height " + std::to_string(size.height) +
                             (tc ? " true colour" : " 8-bit"));
                WipeFrame frame(size.height, size.widescreen, tc, size.extra_pitch);
                frame.SetScreens(StartPattern, EndPattern);
                const int passes = frame.Run(kind, 1);
                EXPECT_LT(passes, 10000);
                EXPECT_TRUE(frame.Shows(EndPattern));
                // Checked at both depths, so neither pointer may stay set after a wipe, whichever
                // depth it drew in.
                EXPECT_EQ(wipe_scr_start, nullptr);
                EXPECT_EQ(wipe_scr32_end, nullptr);
                if (kind == WIPE_NONE)
                {
                    EXPECT_EQ(passes, 1);
                }
            }
        }
    }
}

TEST_F(Wipe, MeltStartsWithinFifteenRowsAndNeighboursDifferByOne)
{
    WipeFrame frame(400, 3, false);
    for (int round = 0; round < 50; round++)
    {
        frame.SetScreens(StartPattern, EndPattern);
        // Called directly instead of through Run, so that the offsets can be read before any step
        // moves them.
        wipes[WIPE_MELT].init(video.width, video.height, 1);
        ASSERT_EQ(wipe_columns, video.base_width / 2);
        for (int i = 0; i < wipe_columns; i++)
        {
            ASSERT_LE(curry[i], 0) << i;
            // A negative offset is a wait that climbs by 1 a tic at full speed (the speed test
            // steps -3 to -2), so -15 holds a column back for 15 tics.
            ASSERT_GE(curry[i], -15) << i;
            // prevy is the position before the latest tic; with no tic taken yet it has to equal
            // curry.
            ASSERT_EQ(prevy[i], curry[i]);
            if (i > 0)
            {
                ASSERT_LE(std::abs(curry[i] - curry[i - 1]), 1) << i;
            }
        }
        wipes[WIPE_MELT].exit(video.width, video.height, 1);
    }
}

// At 50 percent an offset of 5 steps by 6 * 50 / 100 = 3 to 8. Strict mode ignores the percentage,
// so 20 still goes to 28. From 196 a full step would reach 204, and the offset stops at 200.
TEST_F(Wipe, MeltStepsBySpeedAndStrictMode)
{
    struct Case
    {
        int percent, strict, from, to;
    };
    // From 0 the step is y + 1; from 16 on it is 8; scaled with a minimum of 1.
    const Case cases[] = {
        {100, 0, 0, 1},    {100, 0, 20, 28},  {50, 0, 20, 24}, {50, 0, 0, 1},
        {50, 0, 5, 8},     {50, 1, 20, 28},   {200, 0, 20, 36}, {100, 0, 196, 200},
        {100, 0, -3, -2},  {100, 0, 200, 200},
    };
    WipeFrame frame(200, 0, false);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.percent) + "% strict " + std::to_string(c.strict) + " from " +
                     std::to_string(c.from));
        frame.SetScreens(StartPattern, EndPattern);
        wipes[WIPE_MELT].init(video.width, video.height, 1);
        wipe_speed_percentage = c.percent;
        strictmode = c.strict;
        for (int i = 0; i < wipe_columns; i++)
        {
            // Replaces the uneven offsets from init, so every column takes the same step and
            // column 0 can stand for all.
            curry[i] = c.from;
        }
        EXPECT_EQ(wipe_doMelt(video.width, video.height, 1), c.from >= 200 ? 1 : 0);
        EXPECT_EQ(curry[0], c.to);
        EXPECT_EQ(prevy[0], c.from);
        wipes[WIPE_MELT].exit(video.width, video.height, 1);
        wipe_speed_percentage = 100;
        strictmode = 0;
    }
}

TEST_F(Wipe, MeltWithoutTicsOnlyReportsWhetherEveryColumnHasLeft)
{
    WipeFrame frame(200, 0, false);
    frame.SetScreens(StartPattern, EndPattern);
    wipes[WIPE_MELT].init(video.width, video.height, 1);
    for (int i = 0; i < wipe_columns; i++)
    {
        curry[i] = 200;
    }
    // One column still on its way is enough to keep the result at 0.
    curry[7] = 150;
    EXPECT_EQ(wipe_doMelt(video.width, video.height, 0), 0);
    EXPECT_EQ(curry[7], 150);
    curry[7] = 200;
    EXPECT_EQ(wipe_doMelt(video.width, video.height, 0), 1);
    // With tics the call is done only when every column was already down.
    curry[7] = 199;
    // The first of the three tics brings 199 to 200 and the others have nothing left to move, yet
    // the call as a whole still returns 0.
    EXPECT_EQ(wipe_doMelt(video.width, video.height, 3), 0);
    EXPECT_EQ(curry[7], 200);
    EXPECT_EQ(wipe_doMelt(video.width, video.height, 1), 1);
    wipes[WIPE_MELT].exit(video.width, video.height, 1);
}

TEST_F(Wipe, MeltShiftsColumnsAndDarkensTheLeftoverColumns)
{
    // 710 real columns for 177 melt columns: 401 hundredths each, 709 in all.
    v_darkest_color = 9;
    for (bool tc : {false, true})
    {
        WipeFrame frame(400, 3, tc, 16);
        // The sample positions below hold only for this width.
        ASSERT_EQ(video.width, 710);
        // The two halves of the start screen differ, so a vertical shift can be seen and measured.
        frame.SetScreens([](int, int y) { return byte(y < 200 ? 1 : 2); }, [](int, int) { return byte(3); });
        wipes[WIPE_MELT].init(video.width, video.height, 1);
        // Both arrays get the same value, so the picture does not depend on which of them is read
        // or on a blend of the two.
        for (int i = 0; i < wipe_columns; i++)
        {
            curry[i] = prevy[i] = 50; // a quarter of the way: shift = 200 * 50 / 100 rows
        }
        curry[0] = prevy[0] = -4;     // waiting: the start screen unchanged
        curry[1] = prevy[1] = 200;    // gone: the end screen
        wipe_renderMelt(video.width, video.height, 0);
        // Column 0 covers x 0 to 3 and column 1 covers 4 to 7, as 401 / 100 = 4 and 802 / 100 = 8;
        // x 5 below is therefore in the finished column.
        EXPECT_EQ(frame.Index(0, 10), 1);
        EXPECT_EQ(frame.Index(3, 210), 2);
        EXPECT_EQ(frame.Index(5, 10), 3);
        EXPECT_EQ(frame.Index(100, 99), 3);   // above the shifted picture
        EXPECT_EQ(frame.Index(100, 100), 1);  // start row 0 now at row 100
        EXPECT_EQ(frame.Index(100, 299), 1);
        EXPECT_EQ(frame.Index(100, 300), 2);  // start row 200
        // The last melt column, 176, covers x 705 to 708; only x 709 is left over.
        EXPECT_EQ(frame.Index(708, 300), 2);
        for (int y = 0; y < video.height; y += 37)
        {
            EXPECT_EQ(frame.Index(709, y), 9) << y;
        }
        wipes[WIPE_MELT].exit(video.width, video.height, 1);
        // After exit the end screen must fill the whole frame, the dark leftover column included.
        EXPECT_TRUE(frame.Shows([](int, int) { return byte(3); }));
    }
}

TEST_F(Wipe, MeltFrameMatchesItsColumnsPixelForPixel)
{
    // Random offsets over the whole range at both depths, rows wider than the
    // frame; every pixel checked against the column it falls in.
    v_darkest_color = 9;
    // Start values lie in 16 to 112 and end values in 128 to 228, both clear of the dark colour 9,
    // so a wanted value belongs to one source only.
    auto start = [](int x, int y) { return byte(16 + (x * 5 + y * 3) % 97); };
    auto end = [](int x, int y) { return byte(128 + (x * 3 + y * 7) % 101); };
    // The fixed seed makes a failure repeat with the same offsets. The generator lives outside the
    // loop, so the second depth gets a different set.
    std::mt19937 rng(7);
    for (bool tc : {false, true})
    {
        WipeFrame frame(400, 3, tc, 16);
        frame.SetScreens(start, end);
        wipes[WIPE_MELT].init(video.width, video.height, 1);
        for (int i = 0; i < wipe_columns; i++)
        {
            // Gives -20 to 219, which covers waiting, moving and finished columns.
            curry[i] = prevy[i] = int(rng() % 240) - 20;
        }
        // Makes sure that three finished columns stand side by side, which the random offsets need
        // not produce.
        curry[3] = curry[4] = curry[5] = prevy[3] = prevy[4] = prevy[5] = 200;
        wipe_renderMelt(video.width, video.height, 0);
        const int a = video.width * 100 / wipe_columns;
        int wrong = 0;
        for (int x = 0; x < video.width; x++)
        {
            const int k = std::min(x * 100 / a, wipe_columns);
            // Left edges are rounded down, so the division can land one column short. For x = 100,
            // 10000 / 401 gives 24, but column 25 starts at 25 * 401 / 100 = 100. For x = 709 the
            // same correction leads from 176 to 177, past the last column.
            const int col = (k + 1) * a / 100 <= x ? k + 1 : k;
            for (int y = 0; y < video.height; y++)
            {
                int want;
                if (col >= wipe_columns)
                {
                    want = 9;
                }
                else if (curry[col] < 0)
                {
                    want = start(x, y);
                }
                else if (curry[col] >= 200)
                {
                    want = end(x, y);
                }
                else
                {
                    // Offsets count in 200ths of the height, so at 400 rows an offset of 37 moves
                    // the picture down by 200 * 37 / 100 = 74 rows.
                    const int shift = video.height / 2 * curry[col] / 100;
                    want = y < shift ? end(x, y) : start(x, y - shift);
                }
                // Mismatches are counted and reported once, since a check per pixel could print up
                // to 284000 failures.
                wrong += frame.Index(x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0) << (tc ? "true colour" : "8-bit");
        wipes[WIPE_MELT].exit(video.width, video.height, 1);
    }
}

TEST_F(Wipe, CrossfadeTakesThirtyThreePassesFromThePureStartScreen)
{
    for (bool tc : {false, true})
    {
        WipeFrame frame(200, 0, tc, 8);
        frame.SetScreens(StartPattern, EndPattern);
        bool first_is_start = false;
        const int passes = frame.Run(WIPE_CROSSFADE, 1, [&](int pass) {
            if (pass == 1)
            {
                first_is_start = frame.Shows(StartPattern);
            }
        });
        EXPECT_TRUE(first_is_start) << tc;
        EXPECT_EQ(passes, 33) << tc;
        // 33 passes of one tic leave 66, so a tic adds 2. The first pass still shows the pure
        // start screen, so it draws the blend from before its step.
        EXPECT_EQ(fade_tick, 66);
        EXPECT_TRUE(frame.Shows(EndPattern));
    }
    // Passes without a tic change nothing.
    WipeFrame frame(200, 0, false);
    frame.SetScreens(StartPattern, EndPattern);
    wipes[WIPE_CROSSFADE].init(video.width, video.height, 0);
    EXPECT_EQ(wipe_doCrossfade(video.width, video.height, 0), 0);
    // Also shows that init cleared the 66 left by the loop above.
    EXPECT_EQ(fade_tick, 0);
    wipes[WIPE_CROSSFADE].exit(video.width, video.height, 0);
}

TEST_F(Wipe, FizzleRevealsEveryVirtualPixelExactlyOnce)
{
    for (bool tc : {false, true})
    {
        // One real pixel per virtual pixel: 64000 of them, 2000 a tic.
        WipeFrame frame(200, 0, tc, 4);
        // With plain screens the number of 2s in the frame is the number of pixels revealed so
        // far.
        frame.SetScreens([](int, int) { return byte(1); }, [](int, int) { return byte(2); });
        std::vector<int> revealed;
        const int passes = frame.Run(WIPE_FIZZLE, 1, [&](int) {
            int count = 0;
            for (int y = 0; y < video.height; y++)
                for (int x = 0; x < video.width; x++)
                    count += frame.Index(x, y) == 2;
            revealed.push_back(count);
        });
        EXPECT_EQ(rndmask, 0x12000);
        for (size_t i = 0; i + 1 < revealed.size(); i++)
        {
            // Pass 5 must show exactly 10000. A pixel visited twice would leave the count short,
            // so equality at each pass rules out repeats. The last pass is left to the whole-frame
            // check below.
            EXPECT_EQ(revealed[i], std::min(int(i + 1) * 2000, 64000)) << "pass " << i + 1;
        }
        EXPECT_LE(passes, 33);
        EXPECT_TRUE(frame.Shows([](int, int) { return byte(2); }));
    }
}

TEST_F(Wipe, FadeStepsTheShadeByTwicePerTicAndEndsAtOne)
{
    for (bool tc : {false, true})
    {
        WipeFrame frame(200, 0, tc);
        frame.SetScreens([](int, int) { return byte(10); }, [](int, int) { return byte(20); });
        std::vector<int> shades;
        std::vector<int> shown;
        frame.Run(WIPE_FADE, 2, [&](int) {
            shades.push_back(screenshade);
            shown.push_back(frame.Index(5, 5));
        });
        ASSERT_GE(shades.size(), 3u);
        // The shade starts at 1 and two tics add 2 each, giving 5. The second depth starts from 1
        // as well, because the first run has to end there.
        EXPECT_EQ(shades[0], 5);
        EXPECT_EQ(shown[0], 11); // darkened by the shade it started from (level s adds s)
        EXPECT_EQ(shades.back(), 1);
        EXPECT_EQ(fadeIn, 1);
        EXPECT_TRUE(frame.Shows([](int, int) { return byte(20); }));
    }
}

TEST_F(Wipe, SpeedScaling)
{
    struct Case
    {
        int percent, strict, step, scaled;
    };
    // The result is cut to a whole number, so 3 at 50 percent gives 1; a step of 1 would become 0
    // and is raised to 1, which keeps a slow wipe moving.
    const Case cases[] = {{100, 0, 8, 8}, {50, 0, 8, 4}, {50, 0, 1, 1}, {50, 0, 3, 1},
                          {200, 0, 8, 16}, {50, 1, 8, 8}, {150, 0, 2, 3}};
    for (const Case &c : cases)
    {
        wipe_speed_percentage = c.percent;
        strictmode = c.strict;
        EXPECT_EQ(wipe_Scale(c.step), c.scaled) << c.percent << "% strict " << c.strict << " step " << c.step;
    }
}

} // namespace

namespace
{

// A digest of the whole frame, padding included.
uint64_t FrameDigest(const WipeFrame &frame)
{
    // This is 64-bit FNV-1a: xor first, then multiply, with unsigned overflow wrapping. With the
    // padding in the digest, a stray write beyond a row's visible width changes it too.
    uint64_t h = 14695981039346656037u;
    auto mix = [&](const void *data, size_t bytes) {
        const auto *p = static_cast<const byte *>(data);
        for (size_t i = 0; i < bytes; i++)
        {
            h = (h ^ p[i]) * 1099511628211u;
        }
    };
    if (frame.truecolor)
    {
        mix(frame.buf32.data(), frame.buf32.size() * sizeof(pixel32_t));
    }
    else
    {
        mix(frame.buf8.data(), frame.buf8.size());
    }
    return h;
}

TEST_F(Wipe, PooledPassesDrawTheSameFramesAsOneThread)
{
    auto passes = [](int kind, bool tc) {
        WipeFrame frame(400, 3, tc, 24);
        frame.SetScreens(StartPattern, EndPattern);
        // Both runs need the same random state, or their pictures could differ for reasons that
        // have nothing to do with threads.
        P_SeedRandom(45);
        screenshade = 1;
        std::vector<uint64_t> digests;
        frame.Run(kind, 1, [&](int) { digests.push_back(FrameDigest(frame)); });
        return digests;
    };
    // WIPE_NONE, with its single pass, could not meet the check for more than two digests.
    for (int kind = WIPE_MELT; kind < NUM_WIPES; kind++)
    {
        for (bool tc : {false, true})
        {
            SCOPED_TRACE("kind " + std::to_string(kind) + (tc ? " true colour" : " 8-bit"));
            // Has to run before the pool is started; the shutdown below restores that condition
            // for the next round.
            const std::vector<uint64_t> alone = passes(kind, tc);
            cvar_worker_threads = 3;
            I_InitThreading();
            const std::vector<uint64_t> pooled = passes(kind, tc);
            I_ShutdownThreading();
            cvar_worker_threads = -1;
            // Keeps two empty or very short lists from passing as equal.
            EXPECT_GT(alone.size(), 2u);
            EXPECT_EQ(pooled, alone);
        }
    }
}

TEST_F(Wipe, IndexPlanesFollowTheScreensOfEachWipe)
{
    // A second crossfade, on other screens and another frame size, starts
    // from its own start screen.
    {
        WipeFrame frame(200, 0, true);
        frame.SetScreens(StartPattern, EndPattern);
        frame.Run(WIPE_CROSSFADE, 1);
    }
    {
        WipeFrame frame(400, 3, true, 8);
        // The patterns are swapped, so a plane kept from the first wipe would show 1 to 3 where 4
        // to 7 is wanted.
        frame.SetScreens(EndPattern, StartPattern);
        bool first_is_start = false;
        frame.Run(WIPE_CROSSFADE, 1, [&](int pass) {
            if (pass == 1)
            {
                first_is_start = frame.Shows(EndPattern);
            }
        });
        EXPECT_TRUE(first_is_start);
    }
    // When the kind changes during a wipe, from crossfade to fizzle and
    // back, the crossfade blends from the fizzle's picture in progress.
    WipeFrame frame(200, 0, true, 4);
    frame.SetScreens(StartPattern, EndPattern);
    wipes[WIPE_FIZZLE].init(video.width, video.height, 1);
    // Set by hand because the crossfade's own init is not called here; at 0 its pass draws the
    // pure source picture.
    fade_tick = 0;
    wipe_doCrossfade(video.width, video.height, 1);
    ASSERT_TRUE(frame.Shows(StartPattern));
    for (int pass = 0; pass < 5; pass++)
    {
        // Five tics reveal 5 * 2000 = 10000 of the 64000 pixels, so the fizzle is still under way.
        ASSERT_EQ(wipe_doFizzle(video.width, video.height, 1), 0);
    }
    // A copy, since the next crossfade pass draws into the same buffer.
    const std::vector<pixel32_t> in_progress = frame.buf32;
    fade_tick = 0;
    wipe_doCrossfade(video.width, video.height, 1);
    EXPECT_TRUE(frame.buf32 == in_progress);
    wipes[WIPE_FIZZLE].exit(video.width, video.height, 1);
}

} // namespace
