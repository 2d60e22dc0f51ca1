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
// Nor does anything a level sets the size of: counts are kept per thing,
// never summed over all a step sets off.  A thing counts, in one tic, the
// states it enters (whoever set them off), and what its own thinks and
// actions make and run: spawns (thinker blocks of things; visual-only
// things are none), line specials run, repeats (traces, cells of a blast or
// a search, turns of a loop whose length an action's arguments, a patch or
// a setting decide) and walks whose length the level decides: of the
// thinker list (or a class list), and of a tag's sectors.  Such a walk
// counts one however long it is (a boss death's walk of a full arena, a
// special's of thousands of sectors), and the walks of one state's action
// run or one line special count one however many the level has it make (a
// teleport's search, which looks for each tagged sector's destination in
// the list; the old stair builder, which walks the tag again after each
// stair; a boss death's actions of the map information, which count one
// special too), while each run of an action counts anew, so that a patch
// that repeats an action repeats its walks; a crusher's walk of the things
// on its sector and a line of sight across a detailed floor count nothing:
// what any walk passes only draws from the budget.  When a step reaches another
// thing and handles it (a blast, a crusher, a telefrag or an attack damaging it,
// a death), what is done in that thing's name (its states, its blood, what
// it drops, its death's actions) counts on that thing; and the movers,
// lights and stair steps a line special makes for the sectors of its tag
// count nothing for anyone: the special counts one.  A player's tic counts
// on its body; the tic's own steps after the walk count on the world.
//
// A thing made in the tic is a link of its maker's chain: its depth is its
// maker's and one (a thing made before the tic has depth 0 and roots a
// chain of its own; reaching a thing never makes it a link of the reacher's
// chain), and what it counts is also summed for the chain's root, so that a fan-out (each thing making two thousand, each of
// those two thousand more) is caught though no link passes an allowance.
// A thing past an allowance of any kind, a chain whose sums are, and a
// thing made deeper than the allowance of depth are runaways, and guard
// their tic; a tic no runaway guarded is never cut, whatever its total.  A
// runaway's work a cut left waiting (an action waiting in its state) goes
// on as a runaway's when its thing takes it up, and guards every tic that
// starts with any from its start, so that a patch re-armed every tic
// cannot spend its allowance over again on what the tics before piled up.
// In a guarded tic whose budget is spent, the steps of a thing past its
// small allowance (or of a chain past it) are cut, the runaways' first;
// past twice the budget every thing's are, so that things whose every
// count stays small but multiplies (blood that blasts things that bleed)
// stay bounded too.  Cut, a thing's state is entered with its action
// waiting until the thing's next tic or until it leaves the state (a weapon
// sprite's without its action, for a tic), a move waits with its momentum,
// and an action that spawns, traces, blasts or searches in a loop stops
// there; a walk whose answer decides play and a line special under way
// finish, drawing as they go.  The first cut of a level says so on the
// console.
//
// The allowances are at least sixteen times the most one thing or chain of
// an ordinary level reaches, measured in release (bench_actors: crowds of up
// to 50,000 in a hall and on closeted and checkerboard floors on the fifth
// skill, the missile galleries, the boss brain's level, every weapon fired
// into 50,000, a boss death among 50,000, barrel chains, the fifth skill's
// respawns, and the level-sized actions among crowds of 5,000: a door line
// tagged to 2,500 closed doors, a rocket into 2,500 zombiemen on one spot, a
// stair of 3,000 steps, a fast crusher over 5,000, a telefrag into 2,500,
// and, their tics past two budgets, a teleport whose search passes 100
// sectors, 100 stairs of the old builder and a baron's death with 100
// actions of the map information; the public base maps are not on this
// machine): 81 entries for one thing (a thing in a crowd's fire, hurt dozens
// of times in a tic; 41 to 48 on checkerboard floors) and 66 for a chain
// (the brain's death, its rockets entering their states), 65 spawns (those
// rockets), 26 specials (a monster pressing the door lines of closets 64
// units wide), 83 repeats (the BFG's spray into a crowd), 1 walk (a boss
// death: its search for another of its kind and its special's walk of the
// tag are one action's; 2 where the old count of lost souls is kept, for a
// pain elemental that attacks and dies in one tic) and a depth of 2.  The
// level-sized actions reach no more than the crowds around them (at most 15
// entries, under the crusher, 4 spawns, 1 special, 9 repeats, 1 walk, depth
// 2), for none of the counts grows with the level: a tag's sectors, a pile's
// things and a level's population add things, not counts, and the sectors a
// search passes, the stairs of a tag and the rows of the map information add
// no walks.  The small allowance lets the rest of a runaway's level play on.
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

// What one thing counts in a tic, and a chain's root sums (see above).
enum tic_count_t
{
    P_COUNT_ENTRIES,  // states entered (a thing's or its weapon sprites'), waiting actions run
    P_COUNT_SPAWNS,   // things made (not visual-only things, nor the thinkers of specials)
    P_COUNT_SPECIALS, // line specials run (crossed, used, shot, from frames or boss deaths: a death's rows one)
    P_COUNT_REPEATS,  // traces, cells of a blast or search, turns of an action's loop
    // Walks of the thinker list, a class list or a tag's sectors, whatever
    // their length: an action run's or a special's count one.
    P_COUNT_WALKS,
    P_NUM_COUNTS,
};
// The allowance of each kind past which a thing, or a chain's sum, is a
// runaway: at least sixteen times the most one was measured to reach (in
// the comments), a power of two.
constexpr int64_t P_ALLOW_ENTRIES = 2048;  // 81: a thing in a crowd's fire; 66 a chain: the brain's death
constexpr int64_t P_ALLOW_SPAWNS = 2048;   // 65: the brain's death rockets
constexpr int64_t P_ALLOW_SPECIALS = 512;  // 26: a monster pressing the door lines of closets 64 units wide
constexpr int64_t P_ALLOW_REPEATS = 2048;  // 83: the BFG's forty rays, aims and traces into a crowd
constexpr int64_t P_ALLOW_WALKS = 64;      // 1: a boss death; 2 where the old count of lost souls is kept
// The allowance of depth: a thing made deeper in a chain of things each
// made by the one before in the same tic is a runaway (2 measured; held
// at 64, the bound of nested state changes, so that a tree of things each
// made in the death of the one before is caught by its chain's sums, which
// cut it whole, with its actions left waiting).
constexpr int P_ALLOW_DEPTH = 64;
constexpr int64_t P_ALLOWANCE[P_NUM_COUNTS] = {P_ALLOW_ENTRIES, P_ALLOW_SPAWNS, P_ALLOW_SPECIALS, P_ALLOW_REPEATS,
                                               P_ALLOW_WALKS};
// The small allowance of each kind: a thing (and chain) within all of them
// is not cut below twice the budget.  A hundred-odd entries, a few dozen
// repeats, a few spawns, specials and walks: more than a monster reaches in the crowds
// measured (7 to 18 entries, 81 for one in a crowd's fire; 4 spawns; 4 to
// 9 repeats; 1 walk; specials none, but for the monsters pressing door
// lines on a closeted floor, whose moves then wait).
constexpr int64_t P_SMALL[P_NUM_COUNTS] = {128, 8, 8, 32, 4};
constexpr int P_SMALL_DEPTH = 4;

// The play tic starts with the whole budget and counts its steps until it
// ends; outside a play tic nothing is counted and nothing cut.
void P_BeginTicBudget(void);
void P_EndTicBudget(void);
// A thinker's think begins (thinker, its block): its steps count on it.  A
// player's tic counts on its body, the tic's own steps on the world (null).
void P_BeginRun(const void *thinker);
// Steps done in another thing's name (a thing a step reaches and handles,
// a state it enters, a waiting action of its own) count on that thing
// between these: the first returns the counted thing in force, the second
// puts it back.  tic_counted_as_t does both for a scope.
struct tic_counted_t
{
    const void *key;
    int64_t record;
};
tic_counted_t P_TicCountAs(const void *thing);
void P_TicCountAsBefore(tic_counted_t was);
struct tic_counted_as_t
{
    explicit tic_counted_as_t(const void *thing) : was(P_TicCountAs(thing)) {}
    ~tic_counted_as_t() { P_TicCountAsBefore(was); }
    tic_counted_as_t(const tic_counted_as_t &) = delete;
    tic_counted_as_t &operator=(const tic_counted_as_t &) = delete;
    tic_counted_t was;
};
// Counts one step of the counted thing (and its chain); past an allowance
// the tic is guarded.
void P_TicCount(tic_count_t kind);
// Counts a repeat, then P_TicBudgetLeft: a loop's turn, or a cell.
bool P_TicRepeat(void);
// Counts a walk of the thinker list, a class list or a tag's sectors (what
// it passes draws as it goes), but for a walk after the first of a scope
// that counts walks once (below).
void P_TicWalk(void);
// Kinds that count once in a scope: what one action run or one line
// special makes of them, however many times the level has it repeat them
// (a sector's walk per tagged sector, a stair's walks of its tag after
// each stair, a boss death's map-info rows), counts one.
constexpr unsigned P_ONCE_WALKS = 1u << P_COUNT_WALKS;
constexpr unsigned P_ONCE_SPECIALS = 1u << P_COUNT_SPECIALS;
// The scope in force: whose counts it folds (the counted thing when it was
// opened), the kinds it folds and those it has counted.
struct tic_once_t
{
    const void *key;
    unsigned kinds;
    unsigned counted;
    bool open;
    bool joined; // on what P_TicOnce returns: the new scope joined this one
};
// Opens a scope folding `kinds` for the counted thing: a scope already
// open for the same thing is joined (what either counted stays counted),
// unless `fresh`, which starts anew (an action run: a patch that repeats
// an action repeats its counts).  Returns the scope to put back.
tic_once_t P_TicOnce(unsigned kinds, bool fresh);
void P_TicOnceBefore(tic_once_t was);
// A line special's run, or an action's loop over what the level lists
// (tagged sectors, stairs, map-info rows): its walks, and what else it
// names, count once.
struct tic_counted_once_t
{
    explicit tic_counted_once_t(unsigned kinds = P_ONCE_WALKS) : was(P_TicOnce(kinds, false)) {}
    ~tic_counted_once_t() { P_TicOnceBefore(was); }
    tic_counted_once_t(const tic_counted_once_t &) = delete;
    tic_counted_once_t &operator=(const tic_counted_once_t &) = delete;
    tic_once_t was;
};
// A state's action run (a thing's or a weapon sprite's): a fresh scope
// whose walks count once, whatever scope it runs within.
struct tic_action_run_t
{
    tic_action_run_t() : was(P_TicOnce(P_ONCE_WALKS, true)) {}
    ~tic_action_run_t() { P_TicOnceBefore(was); }
    tic_action_run_t(const tic_action_run_t &) = delete;
    tic_action_run_t &operator=(const tic_action_run_t &) = delete;
    tic_once_t was;
};
// The counted thing goes on with a runaway's cut work (an action a cut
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
// Whether a thing of the tic under way (or the last) was a runaway, and
// what the tic had spent then (-1 while it is not guarded): no step is cut
// before it.
bool P_TicGuarded(void);
int64_t P_TicGuardedSpent(void);
// The most one thing of the tic under way, or the last, counted of a kind,
// the most a chain's root summed, and the deepest chain.
int64_t P_TicThingPeak(tic_count_t kind);
int64_t P_TicChainPeak(tic_count_t kind);
int64_t P_TicDepthPeak(void);
// Spends units on a step that is not refused (a spawn, whose callers go on
// with the thing; a walk under way).
void P_TicCost(int64_t units);
// A thing's block made in play (P_NewThingBlock): counts a spawn of the
// counted thing, draws its cost, and makes the new thing a link of the
// counted thing's chain.
void P_TicMadeThing(const void *block);
// The block of a special's thinker (a mover, a light, a scroller) made in
// play: draws its cost and counts nothing.
void P_TicMadeMover(const void *block);
// Whether a step may go on: always, but in a guarded tic whose budget is
// spent for a counted thing past its small allowance, and past twice the
// budget for any; then the step is cut, the tic is counted as cut, and the
// first cut of the level is shown on the console (not on the HUD: it is no
// fault of the level's).  Actions that spawn, trace, blast or search in
// loops ask before each step.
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
