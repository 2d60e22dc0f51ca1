// The guard of a play tic: what the tic has spent, whether it is counting
// (only inside the play tic, and there either the simulation's budget or
// the visual-only things' allowance), the counts and cost of the run under
// way and of the runs whose made thinkers go on with them, whether a run
// passed an allowance (the tic is guarded), the cuts it made, and the one
// console line shown when a level first cuts a step.  All of it lives for
// one tic and is never saved (saves are made between tics), but for the
// count of actions a cut left waiting, which the things' flags hold.
#include "actors/p_ticcost.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/i_system.h"

namespace
{

// What the steps under way draw from: nothing (outside a play tic, or set
// aside), the play tic's budget, or the visual-only things' allowance.
enum Counting
{
    COUNT_NOTHING,
    COUNT_PLAY,
    COUNT_VISUAL,
};

Counting counting = COUNT_NOTHING;
int64_t spent;
int64_t visual_spent;
int64_t budget = P_TIC_BUDGET;
bool tic_cut;
int64_t cut_tics;
bool level_cut_shown;

struct Counts
{
    int64_t n[P_NUM_COUNTS];
    int64_t cost; // drawn before the run last began or went on
    bool runaway; // passed an allowance, or goes on with a runaway's cut work
};

// The run under way: its counts, what the tic had spent when it began,
// whether it passed a small allowance, and its place in `lineages` once it
// made a thinker.
Counts run;
int64_t run_began;
bool run_past_small;
int run_lineage = -1;
// The counts of the tic's runs that made thinkers, and the run that made
// each block this tic (a thinker made in the tic thinks in it, going on
// with its maker's counts: a chain of things that each make the next in
// the same tic is one run).
std::vector<Counts> lineages;
std::unordered_map<const void *, int> made_by;
Counts peaks;
int64_t peak_cost;
bool guarded;
int64_t guarded_spent;
// Things whose action a cut left waiting in their state.
int64_t waiting;

void Guard()
{
    if (!guarded)
    {
        guarded = true;
        guarded_spent = spent;
    }
}

bool PastSmall(const Counts &counts)
{
    if (counts.runaway)
    {
        return true;
    }
    for (int kind = 0; kind < P_NUM_COUNTS; ++kind)
    {
        if (counts.n[kind] > P_RUN_SMALL[kind])
        {
            return true;
        }
    }
    return false;
}

int64_t RunCost()
{
    return run.cost + spent - run_began;
}

// A run that has drawn past the allowance of cost is a runaway too.
void CheckRunCost()
{
    if (!run.runaway && RunCost() > P_ALLOW_COST)
    {
        run.runaway = true;
        run_past_small = true;
        Guard();
    }
}

// The run under way hands its counts to its lineage, if it has one.
void EndRun()
{
    run.cost = RunCost();
    run_began = spent;
    peak_cost = std::max(peak_cost, run.cost);
    if (run_lineage >= 0)
    {
        lineages[static_cast<size_t>(run_lineage)] = run;
    }
}

} // namespace

void P_BeginTicBudget()
{
    counting = COUNT_PLAY;
    spent = 0;
    visual_spent = 0;
    tic_cut = false;
    // A runaway's work under way (actions a cut left waiting) guards the
    // tic from its start.
    guarded = waiting > 0;
    guarded_spent = guarded ? 0 : -1;
    peaks = {};
    peak_cost = 0;
    lineages.clear();
    made_by.clear();
    run = {};
    run_began = 0;
    run_past_small = false;
    run_lineage = -1;
}

void P_BeginRun(const void *thinker)
{
    EndRun();
    // Most tics make no thinker: the walk then looks nothing up.
    const auto found = thinker && !made_by.empty() ? made_by.find(thinker) : made_by.end();
    run_began = spent;
    if (found == made_by.end())
    {
        run = {};
        run_past_small = false;
        run_lineage = -1;
        return;
    }
    run_lineage = found->second;
    run = lineages[static_cast<size_t>(run_lineage)];
    run_past_small = PastSmall(run);
}

void P_TicCount(tic_count_t kind)
{
    if (counting != COUNT_PLAY)
    {
        return;
    }
    const int64_t n = ++run.n[kind];
    if (n > peaks.n[kind])
    {
        peaks.n[kind] = n;
    }
    run_past_small = run_past_small || n > P_RUN_SMALL[kind];
    if (n > P_RUN_ALLOWANCE[kind])
    {
        run.runaway = true;
        Guard();
    }
    CheckRunCost();
}

void P_TicResumeRunaway()
{
    if (counting == COUNT_PLAY)
    {
        run.runaway = true;
        run_past_small = true;
        Guard();
    }
}

void P_TicActionWaits(int delta)
{
    waiting = std::max<int64_t>(waiting + delta, 0);
}

void P_SetTicWaitingActions(int64_t count)
{
    waiting = count;
}

bool P_TicRepeat()
{
    P_TicCount(P_COUNT_REPEATS);
    return P_TicBudgetLeft();
}

bool P_TicEnter()
{
    P_TicCount(P_COUNT_ENTRIES);
    return P_TicBudgetTake(P_COST_ENTRY);
}

void P_TicMadeBlock(const void *block)
{
    P_TicCost(P_COST_SPAWN);
    if (counting != COUNT_PLAY)
    {
        return;
    }
    P_TicCount(P_COUNT_SPAWNS);
    if (run_lineage < 0)
    {
        run_lineage = static_cast<int>(lineages.size());
        lineages.push_back(run);
    }
    made_by[block] = run_lineage;
}

bool P_TicGuarded()
{
    return guarded;
}

int64_t P_TicGuardedSpent()
{
    return guarded_spent;
}

int64_t P_TicRunPeak(tic_count_t kind)
{
    return peaks.n[kind];
}

int64_t P_TicRunCostPeak()
{
    return std::max(peak_cost, RunCost());
}

void P_EndTicBudget()
{
    counting = COUNT_NOTHING;
}

void P_TicCost(int64_t units)
{
    I_QuitStep();
    if (counting == COUNT_PLAY)
    {
        spent += units;
    }
    else if (counting == COUNT_VISUAL)
    {
        visual_spent += units;
    }
}

bool P_TicBudgetLeft()
{
    I_QuitStep();
    if (counting != COUNT_PLAY)
    {
        return true;
    }
    CheckRunCost();
    if (!guarded || spent < budget || (!run_past_small && spent < 2 * budget))
    {
        return true;
    }
    if (!tic_cut)
    {
        tic_cut = true;
        ++cut_tics;
    }
    if (!level_cut_shown)
    {
        level_cut_shown = true;
        I_Printf(PRINT_WARNING, "Warning: a tic ran over its work budget; its costliest steps wait for the next tic\n");
    }
    return false;
}

bool P_TicBudgetTake(int units)
{
    if (!P_TicBudgetLeft())
    {
        return false;
    }
    P_TicCost(units);
    return true;
}

int64_t P_TicBudgetSpent()
{
    return spent;
}

int P_SetTicBudgetAside()
{
    const Counting was = counting;
    counting = COUNT_NOTHING;
    return was;
}

void P_RestoreTicBudget(int was)
{
    counting = static_cast<Counting>(was);
}

int P_BeginVisualSteps()
{
    const Counting was = counting;
    if (counting == COUNT_PLAY)
    {
        counting = COUNT_VISUAL;
    }
    return was;
}

void P_EndVisualSteps(int was)
{
    counting = static_cast<Counting>(was);
}

bool P_VisualAllowanceLeft()
{
    return counting != COUNT_VISUAL || visual_spent < P_VISUAL_ALLOWANCE;
}

int64_t P_VisualSpent()
{
    return visual_spent;
}

void P_ResetTicBudgetLevel()
{
    level_cut_shown = false;
}

int64_t P_TicBudgetCuts()
{
    return cut_tics;
}

bool P_TicWasCut()
{
    return tic_cut;
}

void P_SetTicBudgetForTests(int64_t units)
{
    budget = units > 0 ? units : P_TIC_BUDGET;
}

int64_t P_TicBudget()
{
    return budget;
}
