// Wall clock and game clock.
#pragma once

#include <cstdint>

// Performance counter and its frequency in counts per second.  They point
// at SDL's counter; tests may point them at a counter of their own before
// I_InitTimer.
extern uint64_t (*I_PerformanceCounter)(void);
extern uint64_t (*I_PerformanceFrequency)(void);

extern uint64_t basefreq;            // counts per second, set by I_InitTimer
extern uint64_t basecounter;         // counter at the first I_GetTimeMS (0 = not yet)
extern uint64_t basecounter_scaled;  // scaled counter at game time 0 (0 = not yet)
extern int time_scale;               // game speed in percent, 10 to 1000
extern uint32_t fasttic;             // tic counter of the fast-demo clock

// Current game time in tics, and the 16.16 fraction of the current tic.
extern int (*I_GetTime)(void);
extern int (*I_GetFracTime)(void);

void I_InitTimer(void);

// Milliseconds of real time since the first call (which returns 0).
uint32_t I_GetTimeMS(void);

// Changes the game speed without a jump of game time.
void I_SetTimeScale(int scale);

int I_GetTime_Scaled(void);
int I_GetFracTime_Scaled(void);
int I_GetTime_FastDemo(void);
int I_GetFracTime_FastDemo(void);

// Switches between the fast-demo clock (one tic per read) and the scaled
// clock, keeping the tic count continuous.
void I_SetFastdemoTimer(int on);
