// The cost budget of a play tic: what the tic has spent, whether it is
// counting (only inside the play tic), and the one line shown when a tic
// cuts a step.  The budget lives for one tic and is never saved: saves are
// made between tics.
#include "actors/p_ticcost.h"

#include "actors/p_mobj.h"

namespace
{

bool counting;
int64_t spent;
int64_t budget = P_TIC_BUDGET;
bool cut_shown;

} // namespace

void P_BeginTicBudget()
{
    counting = true;
    spent = 0;
    cut_shown = false;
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
    P_ShowStateCut(cut_shown);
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

void P_SetTicBudgetForTests(int64_t units)
{
    budget = units;
}
