// The cost budget of a play tic: what the tic has spent, whether it is
// counting (only inside the play tic, and there either the simulation's
// budget or the visual-only things' allowance), the cuts it made, and the
// one console line shown when a level first cuts a step.  The budget lives
// for one tic and is never saved: saves are made between tics.
#include "actors/p_ticcost.h"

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

} // namespace

void P_BeginTicBudget()
{
    counting = COUNT_PLAY;
    spent = 0;
    visual_spent = 0;
    tic_cut = false;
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
    if (counting != COUNT_PLAY || spent < budget)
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
