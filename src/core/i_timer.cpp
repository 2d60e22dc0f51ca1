// Wall clock and game clock.
//
// Game time runs on a "scaled counter": performance-counter units
// multiplied by time_scale / 100.  It is built from the counter elapsed
// since the current game speed took effect, so it stays continuous when
// the speed changes and never wraps, however long the program runs.

#include "core/i_timer.h"

#include <SDL2/SDL_timer.h>

namespace {

uint64_t SDLCounter(void)
{
    return SDL_GetPerformanceCounter();
}

uint64_t SDLFrequency(void)
{
    return SDL_GetPerformanceFrequency();
}

// value * mul / div without overflow of the product, truncated; exact as
// long as (div - 1) * mul fits in 64 bits.
uint64_t MulDiv(uint64_t value, uint64_t mul, uint64_t div)
{
    return value / div * mul + value % div * mul / div;
}

// The same, rounded up.
uint64_t MulDivCeil(uint64_t value, uint64_t mul, uint64_t div)
{
    return MulDiv(value, mul, div) + (value % div * mul % div != 0 ? 1 : 0);
}

// Start of the current game-speed segment: the raw counter and the scaled
// counter at that moment (0 = not yet started).
uint64_t segment_counter;
uint64_t segment_scaled;

void EnsureFrequency(void)
{
    if (basefreq == 0)
    {
        basefreq = I_PerformanceFrequency();
        if (basefreq == 0)
        {
            basefreq = 1000;  // never divide by zero
        }
    }
}

uint64_t ScaledCounter(void)
{
    const uint64_t counter = I_PerformanceCounter();
    if (segment_counter == 0)
    {
        segment_counter = counter;
        segment_scaled = counter;
    }
    const uint64_t elapsed = counter - segment_counter;
    return segment_scaled + MulDiv(elapsed, uint64_t(time_scale), 100);
}

// Elapsed game time in milliseconds.
uint64_t ScaledMS(void)
{
    EnsureFrequency();
    const uint64_t scaled = ScaledCounter();
    if (basecounter_scaled == 0)
    {
        basecounter_scaled = scaled;
    }
    return MulDiv(scaled - basecounter_scaled, 1000, basefreq);
}

} // namespace

uint64_t (*I_PerformanceCounter)(void) = SDLCounter;
uint64_t (*I_PerformanceFrequency)(void) = SDLFrequency;

uint64_t basefreq;
uint64_t basecounter;
uint64_t basecounter_scaled;
int time_scale = 100;
uint32_t fasttic;

int (*I_GetTime)(void) = I_GetTime_Scaled;
int (*I_GetFracTime)(void) = I_GetFracTime_Scaled;

void I_InitTimer(void)
{
    basefreq = 0;
    EnsureFrequency();
    // The game-speed segment starts on the next read of the counter.
    segment_counter = 0;
    segment_scaled = 0;
    I_GetTime = I_GetTime_Scaled;
    I_GetFracTime = I_GetFracTime_Scaled;
}

uint32_t I_GetTimeMS(void)
{
    EnsureFrequency();
    const uint64_t counter = I_PerformanceCounter();
    if (basecounter == 0)
    {
        basecounter = counter;
        return 0;
    }
    return uint32_t(MulDiv(counter - basecounter, 1000, basefreq));
}

void I_SetTimeScale(int scale)
{
    // Close the current segment at its scaled value and start a new one at
    // the new speed; game time continues from where it was.
    const uint64_t counter = I_PerformanceCounter();
    if (segment_counter == 0)
    {
        segment_counter = counter;
        segment_scaled = counter;
    }
    segment_scaled += MulDiv(counter - segment_counter, uint64_t(time_scale), 100);
    segment_counter = counter;
    time_scale = scale;
}

int I_GetTime_Scaled(void)
{
    return int(ScaledMS() * 35 / 1000);
}

int I_GetFracTime_Scaled(void)
{
    return int((ScaledMS() * 35 % 1000) * 65536 / 1000);
}

int I_GetTime_FastDemo(void)
{
    return int(fasttic++);
}

int I_GetFracTime_FastDemo(void)
{
    return 0;
}

void I_SetFastdemoTimer(int on)
{
    if (on)
    {
        fasttic = uint32_t(I_GetTime_Scaled());
        I_GetTime = I_GetTime_FastDemo;
        I_GetFracTime = I_GetFracTime_FastDemo;
        return;
    }

    if (I_GetTime != I_GetTime_FastDemo)
    {
        return;
    }

    // One more fast-demo read, then move the base back so that the scaled
    // clock reads exactly that tic: at least ceil(t * 1000 / 35) ms must
    // have passed, which is ceil(ms * basefreq / 1000) scaled counts.
    const uint64_t t = fasttic++;
    EnsureFrequency();
    const uint64_t ms = MulDivCeil(t, 1000, 35);
    basecounter_scaled = ScaledCounter() - MulDivCeil(ms, basefreq, 1000);
    I_GetTime = I_GetTime_Scaled;
    I_GetFracTime = I_GetFracTime_Scaled;
}
