// The guard of a play tic.  Every step of the simulation that a patch or a
// level can repeat draws what it costs from a budget the play tic starts
// with whole, counted where the step's loop passes (not as a flat charge at
// whoever asked): each state entered with its action, each thinker block
// made, each BSP node and subsector line a line of sight crosses, each
// blockmap cell, line and thing a search, a move or a trace visits and each
// crossing a trace sorts, each sector node a thing's position makes or
// passes, each thinker a walk of the thinker list passes, each line a noise
// passes, and each sector and line a line special walks.  The budget is
// what a release build works through in about a quarter of a second.
//
// A tic's total never decides a cut, for a level decides what its ordinary
// tics cost: mixed crowds of 12,800 to 50,000 on checkerboard floors (two
// sectors of equal heights, so that every line of sight crosses a node and
// a line a square) spend up to ten budgets, 1.8 s, in their costliest tic.
// One run decides: a player's tic with its weapon, one think of the walk
// of the thinker list, or the tic's own steps after it, each with all it
// sets off (what it damages, kills, spawns and changes, the specials it
// triggers; a thinker made in the tic thinks in it as part of the run that
// made it).  A run counts its state entries (waiting actions run among
// them), spawns (thinker blocks; visual-only things are none), line
// specials run, and repeats (traces, cells of a blast or a search, turns of
// a loop whose length an action's arguments, a patch or a setting decide).
// A run past an allowance of any kind, or one that drew past its allowance
// of cost (for what each step costs is the level's to decide: a fan-out
// whose every leaf walks a ring of forty thousand things has spent budgets
// before it counts its allowance), is a runaway, and its tic is guarded; a
// tic no run guarded is never cut, whatever its total.  A runaway's work
// a cut left waiting (an action waiting in its state) goes on as the
// runaway's in the run that takes it up, and guards every tic that starts
// with any from its start, so that a patch re-armed every tic cannot spend
// its allowance over again on what the tics before piled up.  In a guarded
// tic whose budget is spent, the steps of a run past its small allowance
// are cut, the runaway's first; past twice the budget every run's are, so
// that things whose every run stays small but multiplies (blood that blasts
// things that bleed) stay bounded too.  Cut, a thing's state is entered
// with its action waiting until the thing's next tic or until it leaves the
// state (a weapon sprite's without its action, for a tic), a move waits
// with its momentum, and an action that spawns, traces, blasts or searches
// in a loop stops there; a walk whose answer decides play and a line
// special under way finish, drawing as they go.  The first cut of a level
// says so on the console.
//
// The allowances are at least sixteen times the most one run of an
// ordinary level reaches, measured in release (bench_actors: crowds of up
// to 50,000 on plain, pillared, closeted and checkerboard floors of 64- to
// 256-unit squares on the fourth and fifth skills, the missile galleries,
// the boss brain's level, every weapon fired into 50,000, a boss death
// among 50,000, barrel chains, the fifth skill's respawns; the public base
// maps are not on this machine): 66 entries and 65 spawns (the brain's
// death and its rockets), 26 specials (a monster pressing the door lines
// of a closeted floor), 83 repeats (the BFG's spray into a crowd), and a
// cost of 1.04 million units, 0.65 % of the budget (that monster's run;
// the boss death's walk of 50,000 things draws 0.86 million, and of the
// most the thing arena holds some 9 million).  Unlike a tic's total the
// counts do not grow with the level, which adds runs, not counts.  Where a level enters a run it is bounded: the movers or lights
// of a special by the sectors of its tag (a special under way finishes
// anyway), a blast's victims by the things standing within its reach (a
// map that stacks thousands on one spot guards the tic of a blast among
// them, cut only if it also spent its budget).  The small allowance lets
// the rest of a runaway's level play on.
//
// Nothing depends on how many things a level started with: the
// population's only limit is the memory of the thing arena (p_mobj.h), and
// a block made past it stops the game with "Out of memory".  Only the play
// tic counts, and only what every machine simulates alike, so the same tic
// is cut in the same place in every player of a net game and in a
// recording's playback: level set-up, loads, the frame between tics,
// sounds and what only the display player's view asks (its lock-on aim)
// never count.  Visual-only things (hitscan trails, snow flakes) are made
// only on this machine, by its own settings and cheats: their making and
// thinking draw from an allowance of their own, past which one is not made,
// no walk of the thinker list counts them, and they have their own room in
// the thing arena.  All of it lives for one tic and is never saved: saves
// are made between tics.
#pragma once

#include <cstdint>

// What a step draws, in units of some 1.5 ns of a release build's work.
// Each weight is measured by a row of bench_actors (BM_Weight*) that grows
// the step's count and reports ns per step against the units it draws.
constexpr int P_COST_ENTRY = 16;  // a state entered with its action
constexpr int P_COST_SPAWN = 1600; // a thinker block made: a thing's making and first think, or a special's
constexpr int P_COST_TOUCH = 16;  // a thing met in a cell's list: a cache miss when the crowd is scattered
constexpr int P_COST_CELL = 8;    // a blockmap cell walked for its lines or things, empty or not
constexpr int P_COST_LINE = 4;    // a line a walk passes (a cell's, a sector's, or a noise's)
constexpr int P_COST_CROSSING = 2; // a crossing a trace or sight check looks through for the nearest
constexpr int P_COST_NODE = 10;   // a BSP node a line of sight crosses
constexpr int P_COST_SEG = 10;    // a line of a subsector a line of sight tests
constexpr int P_COST_SECNODE = 2; // a sector node a thing's position makes or passes (a list step)
constexpr int P_COST_THINKER = 16; // a thinker a walk of the thinker list passes: a cache miss when scattered
constexpr int P_COST_SECTOR = 16; // a sector a line special's tag walk passes (in a table of large records)
// The budget of one tic: about a quarter of a second of release work.
constexpr int64_t P_TIC_BUDGET = 160000000;
// What this machine's visual-only things may draw in a tic: some four
// thousand trail puffs or flakes, a few milliseconds.
constexpr int64_t P_VISUAL_ALLOWANCE = 4096 * static_cast<int64_t>(P_COST_SPAWN);

// What one run counts (see above).
enum tic_count_t
{
    P_COUNT_ENTRIES,  // states entered (a thing's or a weapon sprite's), waiting actions run
    P_COUNT_SPAWNS,   // thinker blocks made (things, movers, lights; not visual-only things)
    P_COUNT_SPECIALS, // line specials run (crossed, used, shot, from frames or boss deaths)
    P_COUNT_REPEATS,  // traces, cells of a blast or search, turns of an action's loop
    P_NUM_COUNTS,
};
// The allowance of each kind past which a run is a runaway: at least
// sixteen times the most one run of an ordinary level was measured to
// reach (in the comments), a power of two.
constexpr int64_t P_ALLOW_ENTRIES = 2048;  // 66: the brain's death, its rockets entering their states
constexpr int64_t P_ALLOW_SPAWNS = 2048;   // 65: the brain's death rockets
constexpr int64_t P_ALLOW_SPECIALS = 512;  // 26: a monster pressing the door lines of closets 64 units wide
constexpr int64_t P_ALLOW_REPEATS = 2048;  // 83: the BFG's forty rays, aims and traces into a crowd
constexpr int64_t P_RUN_ALLOWANCE[P_NUM_COUNTS] = {P_ALLOW_ENTRIES, P_ALLOW_SPAWNS, P_ALLOW_SPECIALS,
                                                   P_ALLOW_REPEATS};
// What one run may draw from the budget before it is a runaway: 1.04
// million measured, some 9 million for the boss death's walk of a full
// thing arena.
constexpr int64_t P_ALLOW_COST = P_TIC_BUDGET / 4;
// The small allowance of each kind: a run within all of them is not cut
// below twice the budget.  A few dozen entries and repeats and a few spawns
// and specials: more than a monster's run reaches in the crowds measured
// (7 to 13 entries, 4 to 6 spawns, 6 to 9 repeats; specials none, but for
// the monsters pressing door lines on a closeted floor, whose moves then
// wait).
constexpr int64_t P_RUN_SMALL[P_NUM_COUNTS] = {32, 8, 8, 32};

// The play tic starts with the whole budget and counts its steps until it
// ends; outside a play tic nothing is counted and nothing cut.
void P_BeginTicBudget(void);
void P_EndTicBudget(void);
// A run begins: a thinker's think in the walk (thinker, its block), or a
// player's tic or the tic's own steps (null).  A thinker made in this tic
// goes on with the counts of the run that made it.
void P_BeginRun(const void *thinker);
// Counts one step of the run under way; past its allowance the tic is
// guarded.
void P_TicCount(tic_count_t kind);
// Counts a repeat, then P_TicBudgetLeft: a loop's turn, or a cell.
bool P_TicRepeat(void);
// The run under way goes on with a runaway's cut work (an action a cut
// left waiting): it is past its allowance, and guards its tic.
void P_TicResumeRunaway(void);
// Things whose action a cut left waiting: a runaway's work under way, which
// guards every tic that starts with any.  Kept as the flag is set and
// cleared (delta 1 or -1), and counted afresh from the things when a
// level is set up (none) or restored (saves/p_relink.cpp).
void P_TicActionWaits(int delta);
void P_SetTicWaitingActions(int64_t count);
// Counts an entry, then P_TicBudgetTake of what it costs.
bool P_TicEnter(void);
// Whether a run of the tic under way (or the last) passed an allowance,
// and what the tic had spent then (-1 while it is not guarded): no step is
// cut before it.
bool P_TicGuarded(void);
int64_t P_TicGuardedSpent(void);
// The most one run of the tic under way, or the last, counted of a kind,
// and the most one drew from the budget.
int64_t P_TicRunPeak(tic_count_t kind);
int64_t P_TicRunCostPeak(void);
// Spends units on a step that is not refused (a spawn, whose callers go on
// with the thing; a walk under way).
void P_TicCost(int64_t units);
// A thinker block made in play (P_NewThinkerBlock): counts a spawn, draws
// its cost, and records which run made it.
void P_TicMadeBlock(const void *block);
// Whether a step may go on: always, but in a guarded tic whose budget is
// spent for a run past its small allowance, and past twice the budget for
// any run; then the step is cut, the tic is counted as cut, and the first
// cut of the level is shown on the console (not on the HUD: it is no fault
// of the level's).  Actions that spawn, trace, blast or search in loops
// ask before each step.
bool P_TicBudgetLeft(void);
// P_TicBudgetLeft, then spends the units when it is.
bool P_TicBudgetTake(int units);
// What the play tic under way, or the last one, has spent.
int64_t P_TicBudgetSpent(void);
// Steps that only this machine takes and that make nothing (the display
// player's lock-on aim, a view aid) run between these and draw nothing:
// the first returns the counting under way, which the second restores.
int P_SetTicBudgetAside(void);
void P_RestoreTicBudget(int counting);
// Steps of visual-only things (their making, their think) run between
// these: inside a play tic they draw from the visual allowance, not the
// budget, and are never cut (but their making may be refused).
int P_BeginVisualSteps(void);
void P_EndVisualSteps(int counting);
// Whether a visual-only thing may be made now: outside the visual steps of
// a play tic always, inside them while the tic's allowance lasts.
bool P_VisualAllowanceLeft(void);
// What the visual steps of the play tic under way, or the last, have drawn.
int64_t P_VisualSpent(void);
// A level starts afresh: its first cut is shown again.
void P_ResetTicBudgetLevel(void);
// The play tics that cut a step, since the program started, and whether
// the tic under way (or the last) did.
int64_t P_TicBudgetCuts(void);
bool P_TicWasCut(void);
// A budget of another size for a test (a small one to spend quickly, a huge
// one to set the guard aside); 0 puts the default back.
void P_SetTicBudgetForTests(int64_t budget);
// The budget in force.
int64_t P_TicBudget(void);
