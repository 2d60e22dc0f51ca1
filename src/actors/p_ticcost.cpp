// The cost budget of a play tic: what the tic has spent, whether it is
// counting (only inside the play tic), the cuts it made, the level's
// allowance of thinker blocks, and the one console line shown when a level
// first cuts a step.  The budget lives for one tic and is never saved:
// saves are made between tics.
#include "actors/p_ticcost.h"

#include "core/i_system.h"

namespace
{

bool counting;
int64_t spent;
int64_t budget = P_TIC_BUDGET;
bool tic_cut;
int64_t cut_tics;
bool level_cut_shown;
int64_t start_blocks;

} // namespace

void P_BeginTicBudget()
{
    counting = true;
    spent = 0;
    tic_cut = false;
}

void P_EndTicBudget()
{
    counting = false;
}

void P_TicCost(int64_t units)
{
    if (counting)
    {
        spent += units;
    }
}

bool P_TicBudgetLeft()
{
    if (!counting || spent < budget)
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

bool P_SetTicBudgetAside()
{
    const bool was = counting;
    counting = false;
    return was;
}

void P_RestoreTicBudget(bool was)
{
    counting = was;
}

void P_TicChargeSpawn(int64_t live)
{
    if (!counting)
    {
        return;
    }
    if (live >= P_MostBlocks(start_blocks))
    {
        I_Error("Out of memory");
    }
    spent += live >= P_LevelOffBlocks(start_blocks) ? budget / P_CROWDED_SPAWN_SHARE : P_COST_SPAWN;
}

void P_SetLevelStartBlocks(int64_t live)
{
    start_blocks = live;
}

int64_t P_LevelStartBlocks()
{
    return start_blocks;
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
