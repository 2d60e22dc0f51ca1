// The cost budget of a play tic.  One tic's work is bounded by what it
// costs, not by how many actions run: every step of the simulation that a
// patch or a level can repeat draws what it costs from one budget that the
// play tic starts with whole, counted where the step's loop passes (not as
// a flat charge at whoever asked), and past it the step is cut.  Counted
// are each state entered with its action (of a thing or a weapon sprite,
// whoever made the change; things spawned in a tic think in it, so their
// entries count as well), each thinker block made (a thing, or the light,
// mover or scroller of a special), each BSP node and subsector line a line
// of sight crosses, each blockmap cell, line and thing a search, a move or
// a trace visits and each crossing a trace sorts, each sector node a
// thing's position makes or passes, each thinker a walk of the thinker
// list passes, each line a noise passes, and each sector and line a line
// special walks.  Cut, a thing's state is entered with its action waiting
// until the thing's next tic or until it leaves the state, whichever comes
// first (a weapon sprite's without its action, for a tic), a move waits
// with its momentum for a later tic, and an action that spawns, traces,
// blasts or searches in a loop stops there; a walk whose answer decides
// what happens, and a line special under way, finish, drawing as they go,
// so that a cut never gives a wrong answer.  The first cut of a level says
// so on the console.
//
// The budget bounds real time, far above any ordinary tic: it is what a
// release build works through in about a quarter of a second, so only a
// tic that would freeze the game for that long is cut.  Nothing depends on
// how many things a level started with: the population's only limit is the
// memory of the thing arena, and a block made past it stops the game with
// "Out of memory".  The arena is sized far above the most any ordinary
// level holds (see P_THING_ARENA_MIB), so that a runaway that multiplies
// without end is slowed by the budget tic by tic and stops there.
//
// Only the play tic counts, and only what every machine simulates alike,
// so the same tic is cut in the same place in every player of a net game
// and in a recording's playback: level set-up (a level of any number of
// things), loads, the frame between tics, sounds and what only the display
// player's view asks (its lock-on aim) never draw from it.  Visual-only
// things (hitscan trails, snow flakes) are made only on this machine, by
// its own settings and cheats: their making and thinking draw from an
// allowance of their own, counted the same way, past which a visual thing
// is not made (a trail puff is left out); their blocks take room in the
// thing arena like any other, but one is left out rather than spend it.
// The budget lives for one tic and is never saved: saves are made between
// tics.
//
// Measured in release (bench_actors, on a machine shared with other
// builds): a tic that spends the whole budget on any one kind of step
// takes some 0.1 to 0.5 s.  Ordinary play stays far below, played for 90 s
// with the player firing: rows of 400, 600 and 3,000 missile monsters on
// terraces firing without end at a player they cannot hit, 1,000 on a flat
// floor walking in, and 1,000 of five kinds on the fifth skill spend 0.6
// to 4 % of the budget in their costliest tic and hold 9,000 to 60,000
// live blocks at most; mixed crowds of 10,000 monsters on the fourth and
// fifth skills 4 to 5 %, holding 16,000 and 28,000, and of 50,000 on the
// fifth skill 22 % (all waking in one tic), holding 125,000.  The thing
// arena holds four times the most any of them reaches.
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

// The play tic starts with the whole budget and counts its steps until it
// ends; outside a play tic nothing is counted and nothing cut.
void P_BeginTicBudget(void);
void P_EndTicBudget(void);
// Spends units on a step that is not refused (a spawn, whose callers go on
// with the thing; a walk under way).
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
