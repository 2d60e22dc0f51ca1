// Things: creating them from their type, moving them through their states
// (following zero-tic chains and cutting state cycles), retiring them, and
// finding a type by its editor number.  Each state entered and each thing
// spawned in a play tic counts on the thing counted (p_ticcost.h) and draws from the
// tic's cost budget (p_ticcost.h); an action a guarded tic cuts waits, and
// runs once, at the thing's next think or as the thing leaves the state,
// whichever comes first.  Also the visual-only things (hitscan trails and
// snow flakes) that live outside the type table, never draw from the play
// simulation's random numbers and draw from this machine's visual
// allowance, not the budget, in blocks of their own.
#include <vector>
#include <cstdlib>
#include <cstring>

#include "world/p_subgrid.h"
#include "actors/p_later.h"
#include "render/r_tranmap.h"
#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_ticcost.h"
#include "core/i_system.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "core/m_scope.h"
#include "core/z_zone.h"
#include "core/d_ticcmd.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "screens/st_stuff.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"

uint64_t *seenstate_tab;
int max_kill_requirement;

altstate_t altstates[NUMALTSTATES] = {
    // sprite slot, frame, tics, next row, opacity percent
    {0, 0, -1, 0, 0},      // 0: empty
    {3, 0x8000, 3, 2, 0},  // 1-7: hitscan trail puff
    {3, 1, 2, 3, 15},
    {3, 2, 2, 4, 0},
    {3, 3, 2, 5, 0},
    {3, 4, 2, 6, 0},
    {3, 5, 2, 7, 0},
    {3, 6, 2, 0, 0},
    {4, 0, -1, 0, 0},      // 8: snow flake
};

mobjinfo_t visual_info = [] {
    mobjinfo_t info{};
    info.scale = FRACUNIT;
    return info;
}();

namespace
{

constexpr int EMPTY_SPRITE = 138;
constexpr fixed_t DEFAULT_FRICTION = 0xE800;

// Size of the allocation behind seenstate_tab.
int seenstate_size;

// State changes made by the actions of states being entered, one inside
// the other (a jump to a state whose action changes the state again): how
// deep the change under way is, and whether its cut was shown.  Past
// kMaxThingNesting a change enters its state without running the action;
// the changes above it go on.  Add-ons chain a few jumps in one tic; a loop
// of actions that re-enter one another (a jump back to a state whose action
// jumps forward again) stops here instead of running out of stack.  Each
// depth has its bit in the state's seen mark.
constexpr int kMaxThingNesting = 64;
static_assert(kMaxThingNesting <= 64, "one bit of a seen mark per depth");
int setstate_nesting;
bool setstate_cut_shown;

// Editor-number lookup: first[bucket] and next[type], -1 ending a chain.
typedef struct
{
    int count;
    int data[1];   // first[count], then next[count]
} varkednum_table_t;
varkednum_table_t *varkednum_table;

subsector_t *LocateSubsector(fixed_t x, fixed_t y)
{
    subsector_t *ss = numnodes > 0 ? P_PointInSubsector(x, y) : nullptr;
    return ss ? ss : subsectors;
}

void PlaceInLevel(mobj_t *mobj, fixed_t z)
{
    P_SetThingPosition(mobj);
    mobj->floorz = mobj->subsector->sector->floorheight;
    mobj->ceilingz = mobj->subsector->sector->ceilingheight;
    mobj->dropoffz = mobj->floorz;
    if (z == SPAWN_ON_FLOOR)
    {
        mobj->z = mobj->floorz;
    }
    else if (z == SPAWN_ON_CEILING)
    {
        mobj->z = Sub32(mobj->ceilingz, mobj->height);
    }
    else
    {
        mobj->z = z;
    }
}

// The seen marks: the table made at start-up, or one of our own when there
// is none yet or the state table has grown past it.
bool seenstate_owned;

uint64_t *SeenTable()
{
    if (seenstate_tab && seenstate_size == 0 && !seenstate_owned)
    {
        seenstate_size = num_states;
    }
    if (!seenstate_tab || num_states > seenstate_size)
    {
        if (seenstate_owned)
        {
            free(seenstate_tab);
        }
        seenstate_tab = static_cast<uint64_t *>(calloc(static_cast<size_t>(num_states > 0 ? num_states : 1), sizeof(uint64_t)));
        if (!seenstate_tab)
        {
            I_ErrorRefused("Out of memory");
        }
        seenstate_owned = true;
        seenstate_size = num_states;
    }
    return seenstate_tab;
}

// The null state retires a thing; a player's body is never retired by its
// states (a patched pain or attack state of none): it stays in the state it
// is in.
void EnterNullState(mobj_t *mobj)
{
    if (mobj->player && mobj->player->mo == mobj)
    {
        if (!mobj->tics)
        {
            mobj->tics = -1;
        }
        return;
    }
    mobj->state = nullptr;
    P_RemoveMobj(mobj);
}

void EnterWithoutAction(mobj_t *mobj, int state)
{
    if (state == 0)
    {
        EnterNullState(mobj);
        return;
    }
    state_t *st = &states[state];
    mobj->state = st;
    mobj->tics = st->tics ? st->tics : 1;
    mobj->sprite = st->sprite;
    mobj->frame = st->frame;
}

// One change deeper for the lifetime of a scope: the depth is back as the
// change is left, also when a quit unwinds from a step of its actions, and
// once the outermost change is left a cycle is told again.
struct change_depth_t
{
    change_depth_t() { ++setstate_nesting; }
    ~change_depth_t()
    {
        --setstate_nesting;
        if (setstate_nesting == 0)
        {
            setstate_cut_shown = false;
        }
    }
    change_depth_t(const change_depth_t &) = delete;
    change_depth_t &operator=(const change_depth_t &) = delete;
};

// Runs the thing's state's action as the entry that was cut would have run
// it, one change deep.
void RunStateAction(mobj_t *mobj, const state_t *st)
{
    const change_depth_t deeper;
    const tic_action_run_t run;
    actiondefs[st->action].thing(mobj);
}

bool HasThingAction(const state_t *st)
{
    return st && st->action > ACT_NULL && st->action < NUMACTIONS && actiondefs[st->action].thing;
}

// The thing leaves the state whose action waits: the action runs now,
// whatever the budget (it was begun in the tic that cut it).  Returns
// whether the thing is still in play.
bool RunActionBeforeLeaving(mobj_t *mobj)
{
    if (!(mobj->intflags & MIF_ACTIONWAITS))
    {
        return true;
    }
    mobj->intflags &= ~MIF_ACTIONWAITS;
    P_TicActionWaits(-1);
    if (!HasThingAction(mobj->state) || setstate_nesting >= kMaxThingNesting)
    {
        // Past the bound of nested changes no action runs, this one either.
        return true;
    }
    // The action is the thing's own, whoever makes it leave the state.
    const tic_counted_as_t as_itself(mobj);
    P_TicCount(P_COUNT_ENTRIES);
    P_TicCost(P_COST_ENTRY);
    RunStateAction(mobj, mobj->state);
    return mobj->thinker.function != P_RemoveMobjThinkerDelayed;
}

void BuildVarkedNumTable()
{
    int n = num_mobj_types;
    size_t size = sizeof(varkednum_table_t) + sizeof(int) * (2 * static_cast<size_t>(n));
    Z_Malloc(size, TAG_CACHE, reinterpret_cast<void **>(&varkednum_table));
    varkednum_table->count = n;
    int *first = varkednum_table->data;
    int *next = first + n;
    for (int i = 0; i < n; ++i)
    {
        first[i] = -1;
    }
    for (int type = 0; type < n; ++type)
    {
        if (mobjinfo[type].editornum == -1)
        {
            continue;
        }
        int bucket = static_cast<int>(static_cast<uint32_t>(mobjinfo[type].editornum) % static_cast<uint32_t>(n));
        next[type] = first[bucket];
        first[bucket] = type;
    }
}

byte *GenericTranMap(int percent)
{
    R_GetGenericTranMap(percent);
    return generic_tranmaps[percent];
}

void EnterAltChain(mobj_t *mobj, int row)
{
    for (int step = 0; step < NUMALTSTATES; ++step)
    {
        if (row < 0 || row >= NUMALTSTATES)
        {
            row = 0;
        }
        altstate_t *as = &altstates[row];
        mobj->altstate = as;
        mobj->altsprite = as->sprite;
        mobj->altframe = as->frame;
        mobj->alttics = as->tics;
        if (as->opacity > 0)
        {
            mobj->gentranmap_pct = static_cast<uint8_t>(as->opacity);
            mobj->tranmap = GenericTranMap(as->opacity);
        }
        else if (as->opacity == -1)
        {
            mobj->gentranmap_pct = 255;
            mobj->tranmap = nullptr;
        }
        if (as->tics != 0)
        {
            return;
        }
        row = as->nextstate;
    }
}

} // namespace

mobj_t *P_SpawnMobj(fixed_t x, fixed_t y, fixed_t z, int type)
{
    // Types reach here from patches, definition lumps and map data; every
    // caller goes on with the new thing, so a type with no row is fatal.
    if (type < 0 || type >= num_mobj_types)
    {
        I_Error("P_SpawnMobj: thing type %d is not in the thing table (0 to %d)", type, num_mobj_types - 1);
    }
    mobj_t *mobj = static_cast<mobj_t *>(P_NewThingBlock(sizeof(mobj_t)));
    mobjinfo_t *info = &mobjinfo[type];

    mobj->type = type;
    mobj->info = info;
    mobj->x = x;
    mobj->y = y;
    mobj->radius = info->radius;
    mobj->height = info->height;
    mobj->flags = info->flags;
    mobj->flags2 = info->flags2;
    mobj->flags_extra = info->flags_extra;
    mobj->tint = -1;

    if (demo_version <= 202)
    {
        mobj->flags &= ~(MF_TOUCHY | MF_BOUNCES | MF_FRIEND);
    }
    else if (type == MT_VarkPlayer)
    {
        mobj->flags |= MF_FRIEND;
    }

    mobj->health = info->health;
    mobj->reactiontime = static_cast<int16_t>((gameskill == SKILL_5 || aggromonsters) ? 0 : info->reactiontime);

    if (type != zmt_ambientsound)
    {
        mobj->lastlook = static_cast<int16_t>(P_Random(10) % MAXPLAYERS);
    }

    state_t *st = &states[info->spawnstate];
    mobj->state = st;
    mobj->tics = st->tics;
    mobj->sprite = st->sprite;
    mobj->frame = st->frame;
    mobj->touching_sectorlist = nullptr;

    PlaceInLevel(mobj, z);

    mobj->interp = 0;
    mobj->oldx = mobj->x;
    mobj->oldy = mobj->y;
    mobj->oldz = mobj->z;
    mobj->oldangle = mobj->angle;
    mobj->thinker.function = P_MobjThinker;
    mobj->friction = DEFAULT_FRICTION;
    mobj->movefactor = 0;
    mobj->above_thing = nullptr;
    mobj->below_thing = nullptr;

    if ((mobj->flags_extra & MFX_MIRROREDCORPSE) && !(mobj->flags & MF_SHOOTABLE))
    {
        if (Quib_Random() & 1)
        {
            mobj->intflags |= MIF_MIRRORED;
        }
    }

    mobj->altsprite = -1;
    mobj->altframe = -1;
    mobj->alttics = -1;
    mobj->gentranmap_pct = 255;

    P_AddThinker(&mobj->thinker);

    if ((mobj->flags & MF_COUNTKILL) && !(mobj->flags & MF_FRIEND))
    {
        ++max_kill_requirement;
    }
    return mobj;
}

void P_ShowStateCut(bool &shown)
{
    if (!shown)
    {
        shown = true;
        varkprintf(nullptr, 0, "Warning: State Cycle Detected");
    }
}

void P_SetMobjState(mobj_t *mobj, int state)
{
    if (mobj->thinker.function == P_RemoveMobjThinkerDelayed)
    {
        // Retired: it enters no state, so that no action of a later one
        // links it into the map again or retires it twice.
        return;
    }
    // The states a thing enters and what their actions do count on it,
    // whoever set them off.
    const tic_counted_as_t as_itself(mobj);
    if (!RunActionBeforeLeaving(mobj))
    {
        return;
    }
    // A change past the bound enters its state without running the action,
    // for at least a tic, so the thing runs on from there on the next tic.
    if (setstate_nesting >= kMaxThingNesting)
    {
        P_ShowStateCut(setstate_cut_shown);
        EnterWithoutAction(mobj, state);
        return;
    }

    uint64_t *seen = SeenTable();
    const uint64_t mark = uint64_t{1} << setstate_nesting;
    const int first = state;
    int entered = 0;
    // This depth's marks along the chain it followed are cleared as the
    // change is left, however it is.
    const m_scope_end_t marks_cleared{[&] {
        for (int i = first; entered > 0; --entered, i = states[i].nextstate)
        {
            seen[i] &= ~mark;
        }
    }};
    const change_depth_t deeper;

    bool removed = false;
    do
    {
        if (state == 0)
        {
            EnterNullState(mobj);
            removed = true;
            break;
        }
        if (!P_TicEnter())
        {
            // The action is not lost: it waits for the thing's next tic.
            EnterWithoutAction(mobj, state);
            if (!(mobj->intflags & MIF_ACTIONWAITS))
            {
                P_TicActionWaits(1);
            }
            mobj->intflags |= MIF_ACTIONWAITS;
            break;
        }
        state_t *st = &states[state];
        mobj->state = st;
        mobj->tics = st->tics;
        mobj->sprite = st->sprite;
        mobj->frame = st->frame;
        if (st->action > ACT_NULL && st->action < NUMACTIONS && actiondefs[st->action].thing)
        {
            const tic_action_run_t run;
            actiondefs[st->action].thing(mobj);
        }
        seen[state] |= mark;
        ++entered;
        state = st->nextstate;
        if (mobj->thinker.function == P_RemoveMobjThinkerDelayed)
        {
            // The action retired the thing: its chain ends with it.
            removed = true;
            break;
        }
    } while (!mobj->tics && !(seen[state] & mark));

    // Told once for the outermost change, however many of the changes
    // nested in it end in a cycle (a fan-out of jumps meets one per leaf).
    if (!removed && !mobj->tics)
    {
        P_ShowStateCut(setstate_cut_shown);
    }
}

bool P_RunWaitingAction(mobj_t *mobj)
{
    // The thing goes on with the runaway's work a cut left it.
    const tic_counted_as_t as_itself(mobj);
    P_TicResumeRunaway();
    if (!P_TicEnter())
    {
        return false;
    }
    if (mobj->intflags & MIF_ACTIONWAITS)
    {
        P_TicActionWaits(-1);
    }
    mobj->intflags &= ~MIF_ACTIONWAITS;
    const state_t *st = mobj->state;
    if (!HasThingAction(st))
    {
        return true;
    }
    RunStateAction(mobj, st);
    return mobj->state == st && mobj->thinker.function != P_RemoveMobjThinkerDelayed;
}

void P_RemoveMobj(mobj_t *mobj)
{
    if (!RunActionBeforeLeaving(mobj))
    {
        return; // its waiting action retired it
    }
    if ((mobj->flags & MF_SPECIAL) && !(mobj->flags & MF_DROPPED) && mobj->type != MT_InvulnerabilitySphere
        && mobj->type != MT_BlurSphere)
    {
        itemrespawnque[iquehead] = mobj->spawnpoint;
        itemrespawntime[iquehead] = leveltime;
        iquehead = (iquehead + 1) & (ITEMQUESIZE - 1);
        if (iquehead == iquetail)
        {
            iquetail = (iquetail + 1) & (ITEMQUESIZE - 1);
        }
    }

    if (mobj->tid_pprev)
    {
        *mobj->tid_pprev = mobj->tid_next;
        if (mobj->tid_next)
        {
            mobj->tid_next->tid_pprev = mobj->tid_pprev;
        }
        mobj->tid_next = nullptr;
        mobj->tid_pprev = nullptr;
    }
    mobj->tid = 0;
    if (mobj->type == MT_BossTarget)
    {
        P_ForgetBrainTarget(mobj);
    }

    P_UnsetThingPosition(mobj);
    P_DelSeclist(sector_list);
    sector_list = nullptr;

    if (!nosfxparm)
    {
        S_UnlinkSound(mobj);
    }

    if (demo_version > 202)
    {
        P_SetCountedRef(&mobj->target, nullptr);
        P_SetCountedRef(&mobj->tracer, nullptr);
        P_SetCountedRef(&mobj->lastenemy, nullptr);
    }

    mobj->thinker.function = P_RemoveMobjThinkerDelayed;
    P_RelinkThinkerClass(&mobj->thinker);
}

int P_FindVarkedNum(int editornum)
{
    int n = num_mobj_types;
    if (n <= 0)
    {
        return 0;
    }
    if (!varkednum_table || varkednum_table->count != n)
    {
        if (varkednum_table)
        {
            Z_Free(varkednum_table);
        }
        BuildVarkedNumTable();
    }
    const int *first = varkednum_table->data;
    const int *next = first + n;
    int bucket = static_cast<int>(static_cast<uint32_t>(editornum) % static_cast<uint32_t>(n));
    for (int type = first[bucket]; type >= 0; type = next[type])
    {
        if (mobjinfo[type].editornum == editornum)
        {
            return type;
        }
    }
    return n;
}

mobj_t *P_SpawnVisualMobj(fixed_t x, fixed_t y, fixed_t z, int altstate)
{
    const int counting = P_BeginVisualSteps();
    mobj_t *mobj = static_cast<mobj_t *>(P_NewVisualThingBlock());
    if (!mobj)
    {
        P_EndVisualSteps(counting);
        return nullptr;
    }
    mobj->x = mobj->oldx = x;
    mobj->y = mobj->oldy = y;
    mobj->radius = FRACUNIT / 2;
    mobj->height = FRACUNIT;
    mobj->flags = MF_NOBLOCKMAP;
    mobj->sprite = EMPTY_SPRITE;
    mobj->tics = -1;
    mobj->type = -1;
    mobj->tint = -1;
    mobj->info = &visual_info;
    mobj->gentranmap_pct = 255;
    mobj->isvisual = 1;

    EnterAltChain(mobj, altstate);

    PlaceInLevel(mobj, z);
    mobj->oldz = mobj->z;
    mobj->thinker.function = P_MobjThinker;
    mobj->friction = DEFAULT_FRICTION;
    P_AddThinker(&mobj->thinker);
    P_EndVisualSteps(counting);
    return mobj;
}

void SpawnFlake(const flaker_t *spot, bool prespawn)
{
    fixed_t vx, vy, vz;
    if (prespawn)
    {
        const player_t *player = &players[displayplayer];
        if (!player->mo)
        {
            return;
        }
        vx = player->mo->x;
        vy = player->mo->y;
        vz = static_cast<fixed_t>(static_cast<int64_t>(player->mo->z) + player->viewheight);
    }
    else
    {
        vx = viewx;
        vy = viewy;
        vz = viewz;
    }

    int64_t adx = std::llabs(static_cast<int64_t>(spot->x) - vx);
    int64_t ady = std::llabs(static_cast<int64_t>(spot->y) - vy);
    int64_t dist = adx > ady ? adx + (ady >> 1) : ady + (adx >> 1);
    if (dist > 4096 * static_cast<int64_t>(FRACUNIT))
    {
        return;
    }

    fixed_t x = Add32(spot->x, (Quib_Random() << 21) / 255 - 16 * FRACUNIT);
    fixed_t y = Add32(spot->y, (Quib_Random() << 21) / 255 - 16 * FRACUNIT);
    subsector_t *ss = LocateSubsector(x, y);
    if (!ss || ss->sector != spot->sector)
    {
        return;
    }

    fixed_t floor = spot->sector->floorheight;
    int64_t height = static_cast<int64_t>(vz) + 64 * FRACUNIT;
    int64_t top = static_cast<int64_t>(spot->z) - FRACUNIT;
    if (top < height)
    {
        height = top;
    }
    if (prespawn)
    {
        height -= (height - floor) * Quib_Random() / 255;
    }
    // A viewer below the floor of a raised sector would place its flake
    // under that floor, with a time to fall below zero (or of -1, which
    // the alternative states take for ever): there is nothing for it to
    // fall through, and none spawns.  Like the other refusals it skips the
    // speed's draw; the draws before it keep their order.
    if (height < floor)
    {
        return;
    }

    mobj_t *mo = P_SpawnVisualMobj(x, y, static_cast<fixed_t>(height), 8);
    if (!mo)
    {
        return; // past this tic's allowance
    }
    mo->flags |= MF_NOGRAVITY;
    mo->intflags |= MIF_FLAKE;
    int pct = faint_flakes ? 5 : 40;
    mo->gentranmap_pct = static_cast<uint8_t>(pct);
    mo->tranmap = GenericTranMap(pct);

    int64_t s = dist / 3000 + FRACUNIT;
    int64_t speed = s + s * Quib_Random() / 255;
    mo->momz = static_cast<fixed_t>(-speed);
    mo->alttics = static_cast<int>((height - floor) / speed + 28);
}

void SpawnFlake(const flaker_t *spot)
{
    SpawnFlake(spot, true);
}
