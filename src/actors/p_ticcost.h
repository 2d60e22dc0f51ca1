// The cost budget of a play tic.  One tic's work is bounded by what it
// costs, not by how many actions run: every costly step of the simulation
// draws from one budget that the play tic starts with whole, and past it
// the step is cut.  Counted are the steps whose number a patch decides:
// each state entered with its action (of a thing or a weapon sprite,
// whoever made the change; things spawned in a tic think in it, so their
// entries count as well), each thing spawned, each thing a move meets in
// the blockmap cells it may reach, each cell and thing a blast or a tracer
// search walks and each line of sight it tests, each line a noise passes,
// and each shot traced (and each ray of a spray); and, step by step, the
// walks whose length the level decides: each thinker a walk of the thinker
// list passes, each line of sight an action tests, each line a move checks,
// and each sector and line a line special walks.  Cut, a state is entered
// without its action (for at least a tic), a move waits with its momentum
// for a later tic, and an action that spawns, traces, blasts or searches in
// a loop stops there; the cycle line is shown once in the tic.
//
// Only the play tic counts, and only what every machine simulates alike,
// so the same tic is cut in the same place in every player of a net game
// and in a recording's playback: level set-up (a level of any number of
// things), loads, the frame between tics, sounds, what only the display
// player's view asks (its lock-on aim) and visual-only things (hitscan
// trails, snow flakes) never draw from it.  The budget lives for one tic
// and is never saved: saves are made between tics.
//
// Measured in release (bench_actors): a tic that spends the whole budget
// on state entries takes some 6 ms, on blasts some 5 ms, on volleys, on
// spawns or on a crowd moving through itself less (those weights are set
// for the worst case: a crowd scattered over memory, the crowds of things
// spawned in one place, the arena's room).  Ordinary play stays below:
// four fifths of it when two thousand monsters of ten kinds wake at once on
// the open grid level on the fifth skill and attack (the missiles and puffs
// of some three hundred attacks), a fifth when they chase among the pillars
// of the grid level, a fortieth on the tests' crowded level of every thing
// type, a fiftieth in a room of monsters and helper dogs fighting at every
// skill.
#pragma once

#include <cstdint>

// What a step draws, in units of some 1.5 ns of a release build's work.
constexpr int P_COST_TOUCH = 16;   // a thing met in a cell's list: a cache miss when the crowd is scattered
constexpr int P_COST_CELL = 3;     // a blockmap cell a blast or search walks; a line a noise passes
constexpr int P_COST_ENTRY = 16;   // a state entered with its action
constexpr int P_COST_SIGHT = 384;  // a line of sight a blast or search tests
constexpr int P_COST_TRACE = 384;  // a hitscan shot, or the aim of a spray's ray
// A thing spawned: its making and first think, its share of what a burst of
// things spawned in one place costs moving through one another, and of what
// it costs while it lives (each save writes it, each frame may draw it).
// The budget spawns at most 512 things a tic: things that spawn things
// from tic to tic level off at some twenty thousand, whose saves are
// written in well under a second.
constexpr int P_COST_SPAWN = 8192;
// The budget of one tic.
constexpr int64_t P_TIC_BUDGET = int64_t{1} << 22;

// What the walks whose length the level decides draw at each step.  Measured
// in release (bench_actors), tics that spend the whole budget on walks of
// forty thousand things scattered over memory, or on walks of the grid
// level's sectors and their lines, take 1 to 1.6 ns a unit (a list that
// fits in the cache far less).
constexpr int P_COST_THINKER = 16; // a thinker a walk of the thinker list passes: a cache miss when scattered
constexpr int P_COST_SECTOR = 16;  // a sector a line special's tag walk passes (in a table of large records)
constexpr int P_COST_LINE = 4;     // a line a move checks, or a line of a sector a special walks

// The play tic starts with the whole budget and counts its steps until it
// ends; outside a play tic nothing is counted and nothing cut.
void P_BeginTicBudget(void);
void P_EndTicBudget(void);
// Spends units on a step that is not refused (a spawn, whose callers go on
// with the thing; a move under way).
void P_TicCost(int64_t units);
// Whether the tic has budget left for a step; when not, the step is cut and
// the cut is shown once in the tic ("Warning: State Cycle Detected").
// Actions that spawn, trace, blast or search in loops ask before each step.
bool P_TicBudgetLeft(void);
// P_TicBudgetLeft, then spends the units when it is.
bool P_TicBudgetTake(int units);
// What the play tic under way, or the last one, has spent.
int64_t P_TicBudgetSpent(void);
// Steps that only this machine takes (the display player's lock-on aim, a
// view aid) run between these and draw nothing: the first returns whether
// the tic was counting, which the second restores.
bool P_SetTicBudgetAside(void);
void P_RestoreTicBudget(bool counting);
// Tests only: the size of a tic's budget from the next play tic on, so that
// a small level shows a cut; P_TIC_BUDGET restores it.
void P_SetTicBudgetForTests(int64_t budget);
