// Synchronised random numbers of the play simulation and the free-running
// source of presentation effects.
#pragma once

#include <cstdint>

#include "core/kv_types.h"

// Purpose of a draw, 0 to 63.  Class 48 has its own seed and table index;
// without demo insurance every other class shares seed 49.  Classes 62 and
// 63 are outside the saved state.
typedef int random_class_t;

// The class with its own seed and table index: each node's own source for
// what only its screen shows (the status-bar face, wipes, sky fire, sounds).
constexpr random_class_t pr_own_index = 48;

constexpr int NUMRANDOMCLASSES = 64;
// Seeds 0 .. NUMSAVEDSEEDS - 1 belong to the saved game state.
constexpr int NUMSAVEDSEEDS = 62;

typedef struct rng_s
{
    uint64_t seeds[NUMRANDOMCLASSES];
    int rndindex;   // classic table index of every class but 48
    int prndindex;  // classic table index of class 48
} rng_t;

extern rng_t rng;
extern const byte rndtable[256];

// When 0 or more, both sources return this value and change nothing.
extern int rng_override;
// Table index of Quib_Random; not part of the saved state.
extern int wrndindex;

// Inputs set by the game flow (defined with the generator).
extern int demo_version;
extern int demo_insurance;
extern int gametic;
extern int sarn_basetic;

int P_Random(random_class_t pr_class);
int Quib_Random(void);

// New-game seeding from the game's seed: fills seeds 0 .. 61 and resets
// the table indices (seeds 62 and 63 keep their values).
void P_SeedRandom(uint64_t rngseed);
