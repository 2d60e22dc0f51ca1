// Wall clock and game clock over an injected performance counter.

#include <gtest/gtest.h>

#include "core/i_timer.h"

namespace {

uint64_t fake_counter;
uint64_t fake_frequency;

uint64_t FakeCounter(void)
{
    return fake_counter;
}

uint64_t FakeFrequency(void)
{
    return fake_frequency;
}

constexpr uint64_t NS = 1000000000;  // SDL's counter on Linux: nanoseconds since boot

class TimerTest : public testing::Test
{
  protected:
    void Start(uint64_t frequency = NS, uint64_t counter = 3600 * NS)
    {
        fake_frequency = frequency;
        fake_counter = counter;
        I_PerformanceCounter = FakeCounter;
        I_PerformanceFrequency = FakeFrequency;
        basecounter = 0;
        basecounter_scaled = 0;
        fasttic = 0;
        time_scale = 100;
        I_InitTimer();
    }
    void SetUp() override
    {
        Start();
    }
    void TearDown() override
    {
        I_SetFastdemoTimer(0);
        time_scale = 100;
    }
    // Advances the counter by a duration in seconds of the fake frequency.
    void Advance(double seconds)
    {
        fake_counter += uint64_t(seconds * double(fake_frequency) + 0.5);
    }
};

TEST_F(TimerTest, ScaledClockTicsAndFraction)
{
    const struct
    {
        uint64_t frequency;
        int scale;
        double seconds;
        int tics;
        int frac;
    } cases[] = {
        {NS, 100, 1.0, 35, 0},
        {NS, 200, 1.0, 70, 0},
        {NS, 100, 0.5, 17, 32768},
        {NS, 50, 2.0, 35, 0},
        {NS, 1000, 1.0, 350, 0},
        {NS, 10, 10.0, 35, 0},
        {NS, 100, 0.001, 0, 2293},      // 35/1000 of a tic
        {NS, 100, 0.999, 34, 63242},    // 34.965 tics
        {3579545, 100, 0.5, 17, 32768}, // a counter that is not a power of ten
        {1000, 100, 0.5, 17, 32768},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz, " << c.scale << "%, " << c.seconds << " s");
        Start(c.frequency);
        time_scale = c.scale;
        EXPECT_EQ(I_GetTime(), 0);  // the first read sets the origin
        EXPECT_EQ(I_GetFracTime(), 0);
        Advance(c.seconds);
        EXPECT_EQ(I_GetTime(), c.tics);
        EXPECT_EQ(I_GetFracTime(), c.frac);
    }
}

TEST_F(TimerTest, WallClockIgnoresGameSpeed)
{
    time_scale = 300;
    EXPECT_EQ(I_GetTimeMS(), 0u);
    Advance(1.5);
    EXPECT_EQ(I_GetTimeMS(), 1500u);
    Advance(0.0004);
    EXPECT_EQ(I_GetTimeMS(), 1500u);
}

// The game clock must never run backwards, even after days of play, at
// any speed, and however long the machine has been up.
TEST_F(TimerTest, MonotonicOverLongRuns)
{
    const struct
    {
        uint64_t start;
        int scale;
    } cases[] = {
        {3600 * NS, 100},
        {3600 * NS, 1000},
        {300ull * 24 * 3600 * NS, 1000},  // 300 days of uptime
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.scale << "%");
        Start(NS, c.start);
        time_scale = c.scale;
        ASSERT_EQ(I_GetTime(), 0);

        const uint64_t step_ms = 997;
        const uint64_t steps = 40ull * 3600 * 1000 / step_ms;  // 40 hours
        int last = 0;
        for (uint64_t i = 1; i <= steps; ++i)
        {
            fake_counter += step_ms * 1000000;
            const int now = I_GetTime();
            ASSERT_GE(now, last) << "after " << i * step_ms << " ms";
            last = now;
        }
        const uint64_t game_ms = steps * step_ms * uint64_t(c.scale) / 100;
        EXPECT_EQ(uint64_t(last), game_ms * 35 / 1000);
    }
}

TEST_F(TimerTest, ChangingSpeedKeepsGameTimeContinuous)
{
    I_GetTime();
    Advance(2.0);
    ASSERT_EQ(I_GetTime(), 70);

    I_SetTimeScale(200);
    EXPECT_EQ(I_GetTime(), 70);
    Advance(1.0);
    EXPECT_EQ(I_GetTime(), 140);

    I_SetTimeScale(50);
    EXPECT_EQ(I_GetTime(), 140);
    Advance(2.0);
    EXPECT_EQ(I_GetTime(), 175);
    EXPECT_EQ(time_scale, 50);
}

TEST_F(TimerTest, FastDemoClockRunsOneTicPerRead)
{
    I_GetTime();
    Advance(1.0);
    I_SetFastdemoTimer(1);
    EXPECT_EQ(I_GetTime(), 35);
    EXPECT_EQ(I_GetTime(), 36);
    EXPECT_EQ(I_GetFracTime(), 0);
    Advance(0.5);  // real time does not matter
    EXPECT_EQ(I_GetTime(), 37);
    EXPECT_EQ(I_GetFracTime(), 0);
}

TEST_F(TimerTest, FastDemoClockStartsAtZeroBeforeFirstRead)
{
    I_SetFastdemoTimer(1);
    EXPECT_EQ(I_GetTime(), 0);
    EXPECT_EQ(I_GetTime(), 1);
}

// Switching back counts as one more fast read; the scaled clock then reads
// exactly that tic and goes on from there.
TEST_F(TimerTest, LeavingFastDemoContinuesFromNextTic)
{
    for (uint64_t frequency : {NS, uint64_t(3579545), uint64_t(1000)})
    {
        for (uint32_t t : {1u, 6u, 7u, 38u, 100u, 12345u})
        {
            SCOPED_TRACE(testing::Message() << frequency << " Hz, tic " << t);
            Start(frequency);
            I_GetTime();
            I_SetFastdemoTimer(1);
            fasttic = t;
            I_SetFastdemoTimer(0);
            EXPECT_EQ(I_GetTime(), int(t));
            EXPECT_EQ(fasttic, t + 1);
            Advance(1.0);
            EXPECT_EQ(I_GetTime(), int(t) + 35);
        }
    }
}

TEST_F(TimerTest, LeavingFastDemoWhenNotInItDoesNothing)
{
    I_GetTime();
    Advance(1.0);
    const uint64_t base = basecounter_scaled;
    fasttic = 500;
    I_SetFastdemoTimer(0);
    EXPECT_EQ(basecounter_scaled, base);
    EXPECT_EQ(fasttic, 500u);
    EXPECT_EQ(I_GetTime(), 35);
}

} // namespace
