// The cost budget of a play tic.  One tic's work is bounded by what it
// costs, not by how many actions run: every costly step of the simulation
// draws from one budget that the play tic starts with whole, and past it
// the step is cut.  Counted are the steps whose number a patch decides:
// each state entered with its action (of a thing or a weapon sprite,
// whoever made the change; things spawned in a tic think in it, so their
// entries count as well), each thinker block made (a thing, or the light,
// mover or scroller of a special), each thing a move meets in the blockmap
// cells it may reach, each cell and thing a blast or a tracer search walks
// and each line of sight it tests, each line a noise passes, and each shot
// traced (and each ray of a spray); and, step by step, the walks whose
// length the level decides: each thinker a walk of the thinker list passes,
// each line of sight an action tests, each line a move checks, and each
// sector and line a line special walks.  Cut, a thing's state is entered
// with its action waiting for the thing's next tic (a weapon sprite's
// without its action, for a tic), a move waits with its momentum for a
// later tic, and an action that spawns, traces, blasts or searches in a
// loop stops there; a walk whose answer decides what happens, and a line
// special under way, finish, drawing as they go.  The first cut of a level
// says so on the console.
//
// The budget bounds real time, far above any ordinary tic: it is what a
// release build works through in about a quarter of a second, so only a
// tic that would freeze the game for that long is cut.  Things that
// multiply without end level off by the count of live thinker blocks, a
// rule no ordinary level meets (its fights hold some 1.7 times the blocks
// it was set up with): past the start count plus the larger of twice itself
// and 8192, each new block draws an eighth of the budget, so a tic makes
// only a handful and its other costly steps are cut; past the start count
// plus the larger of three times itself and 16384 the game stops with "Out
// of memory", as when the thing arena is spent.
//
// Only the play tic counts, and only what every machine simulates alike,
// so the same tic is cut in the same place in every player of a net game
// and in a recording's playback: level set-up (a level of any number of
// things), loads, the frame between tics, sounds, what only the display
// player's view asks (its lock-on aim) and visual-only things (hitscan
// trails, snow flakes) never draw from it.  The budget lives for one tic
// and is never saved: saves are made between tics.
//
// Measured in release (bench_actors, on a machine shared with other
// builds): a tic that spends the whole budget on state entries or blasts
// takes 0.2 to 0.5 s (1.3 to 3.4 ns a unit), on spawns, volleys or a crowd
// moving through itself less; a spawn and its first think take some 2.5 us
// in a level whose arena is still growing.  Ordinary play stays far below:
// ten, twenty and fifty thousand monsters of twelve kinds waking at once on
// the fifth skill with fast monsters spend 3, 6 and 16 % of it in their
// costliest tic, four thousand corpses rising in one tic 13 %, two thousand
// barrels blowing up among monsters 1 %, a player firing every weapon into
// ten thousand monsters 3 %.  Saves write some 30 to 50 us a thing: a
// small level saves at its level-off count (some 8,000 blocks) in under
// half a second, at its most (some 16,000) in under a second.
#pragma once

#include <cstdint>

// What a step draws, in units of some 1.5 ns of a release build's work.
constexpr int P_COST_TOUCH = 16;   // a thing met in a cell's list: a cache miss when the crowd is scattered
constexpr int P_COST_CELL = 3;     // a blockmap cell a blast or search walks; a line a noise passes
constexpr int P_COST_ENTRY = 16;   // a state entered with its action
constexpr int P_COST_SIGHT = 384;  // a line of sight a blast or search tests
constexpr int P_COST_TRACE = 384;  // a hitscan shot, or the aim of a spray's ray
// A thinker block made: a thing's making and first think (its state
// entries and moves draw on their own), or a special's light or mover.
constexpr int P_COST_SPAWN = 1600;
// The budget of one tic: about a quarter of a second of release work.
constexpr int64_t P_TIC_BUDGET = 160000000;
// Past the level-off count each new thinker block draws this share of the
// budget, so that a tic makes only a handful.
constexpr int P_CROWDED_SPAWN_SHARE = 8;
// The level-off count of live thinker blocks, and the count at which the
// game stops, for a level that held `start` when it was set up.
constexpr int64_t P_LevelOffBlocks(int64_t start)
{
    return start + (2 * start > 8192 ? 2 * start : 8192);
}
constexpr int64_t P_MostBlocks(int64_t start)
{
    return start + (3 * start > 16384 ? 3 * start : 16384);
}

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
// Whether the tic has budget left for a step; when not, the step is cut,
// the tic is counted as cut, and the first cut of the level is shown on the
// console (not on the HUD: it is no fault of the level's).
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

// What a new thinker block draws, given the live blocks before it: the
// spawn's cost, a large share past the level-off count, and past the most
// a level may hold the game stops ("Out of memory").  Only in a play tic.
void P_TicChargeSpawn(int64_t live);
// The live blocks the level was set up with, from which its allowance runs.
void P_SetLevelStartBlocks(int64_t live);
int64_t P_LevelStartBlocks(void);
// A level starts afresh: its first cut is shown again.
void P_ResetTicBudgetLevel(void);
// The play tics that cut a step, since the program started, and whether
// the tic under way (or the last) did.
int64_t P_TicBudgetCuts(void);
bool P_TicWasCut(void);
// A smaller budget for a test that must spend a whole one quickly; 0 puts
// the default back.
void P_SetTicBudgetForTests(int64_t budget);
// The budget in force.
int64_t P_TicBudget(void);
