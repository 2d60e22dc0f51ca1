// The guard of a play tic: what the tic has spent, whether it is counting
// (only inside the play tic, and there either the simulation's budget or
// the visual-only things' allowance), the counts of each thing that counted
// anything in the tic with the sums of the chains things made in it
// belong to, the scope in force within which an action run's or a line
// special's walks count once, whether a thing or chain passed an allowance (the tic is
// guarded), the cuts it made, and the one console line shown when a level
// first cuts a step.  All of it lives for one tic and is never saved
// (saves are made between tics), but for the count of actions a cut left
// waiting, which the things' flags hold.
//
// A thing's record is looked up by its block only when it first counts in
// the tic (most thinkers count nothing in most tics), in a table of its own
// that a tic empties by a new stamp and that grows only past the most
// records a tic has held, so that steady play allocates nothing; what a
// lookup finds never depends on where a block lies in memory.
#include "actors/p_ticcost.h"

#include <algorithm>
#include <cstddef>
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

// One thing's counts in the tic, and, on a chain's root, the sums of the
// chain (its own counts among them).
struct ThingCounts
{
    int64_t n[P_NUM_COUNTS];
    int64_t chain[P_NUM_COUNTS];
    int64_t root;  // the record of its chain's root (its own, unless made in the tic)
    int64_t depth; // 0 unless made in the tic
    // Past a small allowance (a runaway, past an allowance, made too deep
    // or taking up a runaway's cut work, is past its small one too; that
    // the tic is guarded is kept by Guard).
    bool past_small;
    bool chain_past_small; // on a root: the chain's sums
};

std::vector<ThingCounts> records;

// The record of each block that counted in the tic: open addressing with
// linear probes; a slot is live in the tic of its stamp.  A special's
// thinker made in a freed thing's block marks the slot with no record.
struct RecordSlot
{
    const void *key;
    int64_t record;
    uint32_t stamp;
};
std::vector<RecordSlot> slots;
uint32_t slot_stamp = 1;
size_t live_slots;

size_t SlotIndex(const void *key, size_t mask)
{
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    return static_cast<size_t>(((bits >> 3) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// The slot of the key, live in the tic, made when `make`; null when it
// has none and none is made.
RecordSlot *FindSlot(const void *key, bool make)
{
    if (make && (live_slots + 1) * 2 > slots.size())
    {
        std::vector<RecordSlot> old(std::max<size_t>(slots.size() * 2, 1024));
        old.swap(slots);
        live_slots = 0;
        for (const RecordSlot &slot : old)
        {
            if (slot.stamp == slot_stamp)
            {
                *FindSlot(slot.key, true) = slot;
            }
        }
    }
    if (slots.empty())
    {
        return nullptr;
    }
    const size_t mask = slots.size() - 1;
    for (size_t i = SlotIndex(key, mask);; i = (i + 1) & mask)
    {
        RecordSlot &slot = slots[i];
        if (slot.stamp != slot_stamp)
        {
            if (!make)
            {
                return nullptr;
            }
            slot = {key, -1, slot_stamp};
            ++live_slots;
            return &slot;
        }
        if (slot.key == key)
        {
            return &slot;
        }
    }
}

void ClearSlots()
{
    live_slots = 0;
    if (++slot_stamp == 0)
    {
        // After four billion tics the stamps start again from clean slots.
        std::fill(slots.begin(), slots.end(), RecordSlot{});
        slot_stamp = 1;
    }
}
// The counted thing in force: its block (null for the world) and its
// record, or -1 while it has counted nothing yet in this scope.
const void *counted_key;
int64_t counted = -1;

// The scope that folds kinds to one count (p_ticcost.h), if open.
tic_once_t once;

int64_t thing_peaks[P_NUM_COUNTS];
int64_t chain_peaks[P_NUM_COUNTS];
int64_t depth_peak;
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

int64_t NewRecord(int64_t root, int64_t depth)
{
    const auto index = static_cast<int64_t>(records.size());
    ThingCounts made{};
    made.root = root < 0 ? index : root;
    made.depth = depth;
    records.push_back(made);
    return index;
}

// The counted thing's record: made at its first count in the tic when
// `make`, else -1 while it has counted nothing.
int64_t LookUpCounted(bool make)
{
    if (counted < 0 || counted >= static_cast<int64_t>(records.size()))
    {
        RecordSlot *slot = FindSlot(counted_key, make);
        if (!slot || slot->record < 0)
        {
            if (!make)
            {
                return -1;
            }
            slot->record = NewRecord(-1, 0);
        }
        counted = slot->record;
    }
    return counted;
}

int64_t Counted()
{
    return LookUpCounted(true);
}

// A thing past an allowance is past its small one: so a runaway needs no
// mark of its own beside past_small.
constexpr bool AllowancesPassSmall()
{
    for (int kind = 0; kind < P_NUM_COUNTS; ++kind)
    {
        if (P_ALLOWANCE[kind] < P_SMALL[kind])
        {
            return false;
        }
    }
    return P_ALLOW_DEPTH >= P_SMALL_DEPTH;
}
static_assert(AllowancesPassSmall(), "every allowance reaches past its small one");

bool PastSmall(int64_t record)
{
    const ThingCounts &thing = records[static_cast<size_t>(record)];
    const ThingCounts &root = records[static_cast<size_t>(thing.root)];
    return thing.past_small || root.chain_past_small;
}

// Whether the counted thing is past its small allowance (a thing that has
// counted nothing in the tic is not).
bool CountedPastSmall()
{
    const int64_t record = LookUpCounted(false);
    return record >= 0 && PastSmall(record);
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
    std::fill(std::begin(thing_peaks), std::end(thing_peaks), 0);
    std::fill(std::begin(chain_peaks), std::end(chain_peaks), 0);
    depth_peak = 0;
    records.clear();
    ClearSlots();
    counted_key = nullptr;
    counted = -1;
    once = {};
}

void P_BeginRun(const void *thinker)
{
    (void)P_TicCountAs(thinker);
}

tic_counted_t P_TicCountAs(const void *thing)
{
    const tic_counted_t was{counted_key, counted};
    if (thing != counted_key)
    {
        counted_key = thing;
        counted = -1;
    }
    return was;
}

void P_TicCountAsBefore(tic_counted_t was)
{
    counted_key = was.key;
    counted = was.record;
}

void P_TicCount(tic_count_t kind)
{
    if (counting != COUNT_PLAY)
    {
        return;
    }
    const unsigned bit = 1u << kind;
    if ((once.kinds & bit) && once.key == counted_key)
    {
        if (once.counted & bit)
        {
            return;
        }
        once.counted |= bit;
    }
    ThingCounts &thing = records[static_cast<size_t>(Counted())];
    const int64_t n = ++thing.n[kind];
    thing_peaks[kind] = std::max(thing_peaks[kind], n);
    thing.past_small = thing.past_small || n > P_SMALL[kind];
    if (n > P_ALLOWANCE[kind])
    {
        Guard();
    }
    ThingCounts &root = records[static_cast<size_t>(thing.root)];
    const int64_t sum = ++root.chain[kind];
    chain_peaks[kind] = std::max(chain_peaks[kind], sum);
    root.chain_past_small = root.chain_past_small || sum > P_SMALL[kind];
    if (sum > P_ALLOWANCE[kind])
    {
        Guard();
    }
}

tic_once_t P_TicOnce(unsigned kinds, bool fresh)
{
    tic_once_t was = once;
    was.joined = !fresh && once.open && once.key == counted_key;
    if (was.joined)
    {
        once.kinds |= kinds;
    }
    else
    {
        once = {counted_key, kinds, 0, true, false};
    }
    return was;
}

void P_TicOnceBefore(tic_once_t was)
{
    // What a joined scope counted, the one it joined counted too.
    const unsigned counted = was.joined ? once.counted & was.kinds : 0;
    once = was;
    once.counted |= counted;
    once.joined = false;
}

void P_TicResumeRunaway()
{
    if (counting == COUNT_PLAY)
    {
        records[static_cast<size_t>(Counted())].past_small = true;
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

void P_TicWalk()
{
    P_TicCount(P_COUNT_WALKS);
}

bool P_TicEnter()
{
    P_TicCount(P_COUNT_ENTRIES);
    return P_TicBudgetTake(P_COST_ENTRY);
}

void P_TicMadeThing(const void *block)
{
    P_TicCost(P_COST_SPAWN);
    if (counting != COUNT_PLAY)
    {
        return;
    }
    P_TicCount(P_COUNT_SPAWNS);
    const ThingCounts &maker = records[static_cast<size_t>(Counted())];
    const int64_t depth = maker.depth + 1;
    const int64_t made = NewRecord(maker.root, depth);
    // A block freed and made again in the same tic is a new thing.
    FindSlot(block, true)->record = made;
    if (block == counted_key)
    {
        counted = made;
    }
    depth_peak = std::max(depth_peak, depth);
    ThingCounts &thing = records[static_cast<size_t>(made)];
    thing.past_small = depth > P_SMALL_DEPTH;
    if (depth > P_ALLOW_DEPTH)
    {
        Guard();
    }
}

void P_TicMadeMover(const void *block)
{
    P_TicCost(P_COST_SPAWN);
    if (counting != COUNT_PLAY)
    {
        return;
    }
    if (RecordSlot *slot = FindSlot(block, false))
    {
        slot->record = -1;
    }
    if (block == counted_key)
    {
        counted = -1;
    }
}

bool P_TicGuarded()
{
    return guarded;
}

int64_t P_TicGuardedSpent()
{
    return guarded_spent;
}

int64_t P_TicThingPeak(tic_count_t kind)
{
    return thing_peaks[kind];
}

int64_t P_TicChainPeak(tic_count_t kind)
{
    return chain_peaks[kind];
}

int64_t P_TicDepthPeak()
{
    return depth_peak;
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
    if (counting != COUNT_PLAY || !guarded || spent < budget || (spent < 2 * budget && !CountedPastSmall()))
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
