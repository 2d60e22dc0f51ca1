// Whom a monster fights.  Noise floods through the level's sectors from
// the thing that made it and marks each sector it reaches with that thing,
// so that idle monsters standing there wake toward it.  Monsters also look
// by sight: enemies of the players for players (in a cone unless they look
// all around), friends and infighting monsters for monsters of the other
// side (nearby blockmap cells first, then a rotating part of the class
// list), and in riot mode every monster for the nearest living thing.  The
// random draws and the reordering of the class lists are part of what
// recordings replay.
#include "actors/p_cheats.h"
#include "actors/p_enemy.h"
#include "actors/p_player.h"
#include "actors/p_settings.h"
#include "actors/p_ticcost.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "world/p_levelsvc.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_sight.h"
#include "world/p_blockmap.h"


mobj_t *current_actor;
int current_allaround;

namespace
{

constexpr int pr_friends = 52;
constexpr int pr_skiptarget = 54;

bool IsFriend(const mobj_t *mo)
{
    return (mo->flags & MF_FRIEND) != 0;
}

bool OnOtherSides(const mobj_t *a, const mobj_t *b)
{
    return ((a->flags ^ b->flags) & MF_FRIEND) != 0;
}

// Moves the first count members of a class list, in their order, behind
// the last one.
void RotateClassList(thinker_t *cap, thinker_t *last_tried)
{
    thinker_t *first = cap->cnext;
    thinker_t *rest = last_tried->cnext;
    if (rest == cap)
    {
        return;
    }
    thinker_t *tail = cap->cprev;
    // Detach first..last_tried.
    cap->cnext = rest;
    rest->cprev = cap;
    // Append it after tail.
    tail->cnext = first;
    first->cprev = tail;
    last_tried->cnext = cap;
    cap->cprev = last_tried;
}

} // namespace

// The sight cone: things behind the searcher farther than 64 units go
// unseen without a trace; everything else is traced, and each trace draws
// from the tic's budget.
bool P_IsVisible(mobj_t *actor, mobj_t *mo, int allaround)
{
    if (!allaround)
    {
        const angle_t an = R_PointToAngle2(actor->x, actor->y, mo->x, mo->y) - actor->angle;
        if (an > ANG90 && an < ANG270
            && P_AproxDistance(Sub32(mo->x, actor->x), Sub32(mo->y, actor->y)) > 64 * FRACUNIT)
        {
            return false;
        }
    }
    return P_CheckSight(actor, mo);
}

void P_RecursiveSound(sector_t *sec, int soundblocks, mobj_t *soundtarget)
{
    if (sec->validcount == validcount && sec->soundtraversed <= soundblocks + 1)
    {
        return;
    }
    sec->validcount = validcount;
    sec->soundtraversed = soundblocks + 1;
    P_SetCountedRef(&sec->soundtarget, soundtarget);
    // A noise floods the level: each line it looks through draws from the
    // tic's budget.
    P_TicCost(sec->linecount * P_COST_CELL);

    for (int i = 0; i < sec->linecount; i++)
    {
        line_t *check = sec->lines[i];
        if (!(check->flags & ML_TWOSIDED))
        {
            continue;
        }
        P_LineOpening(check);
        if (openrange <= 0)
        {
            continue; // closed door, or no second side
        }
        if (check->sidenum[1] < 0)
        {
            continue;
        }
        sector_t *other = sides[check->sidenum[0]].sector == sec ? sides[check->sidenum[1]].sector
                                                                   : sides[check->sidenum[0]].sector;
        if (check->flags & ML_BLOCKSOUND)
        {
            if (!soundblocks)
            {
                P_RecursiveSound(other, 1, soundtarget);
            }
        }
        else
        {
            P_RecursiveSound(other, soundblocks, soundtarget);
        }
    }
}

void P_NoiseAlert(mobj_t *target, mobj_t *emitter)
{
    if (target && target->player && (target->player->cheats & PLAYER_CHEAT_NOTARGET) && !riotmode)
    {
        return;
    }
    if (!emitter || !emitter->subsector)
    {
        return;
    }
    validcount++;
    P_RecursiveSound(emitter->subsector->sector, 0, target);
}

int P_LookForPlayers(mobj_t *actor, int allaround)
{
    if (IsFriend(actor))
    {
        int anyone = -1;
        for (int i = 0; i < MAXPLAYERS; i++)
        {
            if (!playeringame[i] || players[i].playerstate != PLAYER_LIVE || !players[i].mo)
            {
                continue;
            }
            if (anyone < 0)
            {
                anyone = i;
            }
            if (P_IsVisible(actor, players[i].mo, allaround))
            {
                anyone = i;
                break;
            }
        }
        if (anyone < 0)
        {
            return 0;
        }
        P_SetCountedRef(&actor->target, players[anyone].mo);
        // Stop a refire loop that could hit the player.
        if (actor->info->missilestate)
        {
            P_SetMobjState(actor, actor->info->seestate);
            actor->flags &= ~MF_JUSTHIT;
        }
        return 1;
    }

    const bool remember = demo_version >= 200 && demo_version <= 202 && monsters_remember;
    // With nobody in game the walk below would never meet its end: end it
    // as when it gives up.
    bool anyone_in_game = false;
    for (int i = 0; i < MAXPLAYERS && i < 4; i++)
    {
        anyone_in_game = anyone_in_game || playeringame[i];
    }
    if (!anyone_in_game)
    {
        if (remember && actor->lastenemy && actor->lastenemy->health > 0)
        {
            P_SetCountedRef(&actor->target, actor->lastenemy);
            P_SetCountedRef(&actor->lastenemy, nullptr);
            return 1;
        }
        return 0;
    }
    const int stop = (actor->lastlook - 1) & 3;
    const int limit = remember ? 4 : 2;
    int count = 0;
    unsigned unseen = 0; // players found invisible in this call
    for (;; actor->lastlook = static_cast<int16_t>((actor->lastlook + 1) & 3))
    {
        const int look = actor->lastlook;
        if (!playeringame[look])
        {
            continue;
        }
        if (count++ == limit || look == stop)
        {
            if (remember && actor->lastenemy && actor->lastenemy->health > 0)
            {
                P_SetCountedRef(&actor->target, actor->lastenemy);
                P_SetCountedRef(&actor->lastenemy, nullptr);
                return 1;
            }
            return 0;
        }
        player_t *player = &players[look];
        if ((player->cheats & PLAYER_CHEAT_NOTARGET) || player->health <= 0 || !player->mo)
        {
            continue;
        }
        if ((unseen & (1u << look)) || !P_IsVisible(actor, player->mo, allaround))
        {
            unseen |= 1u << look;
            continue;
        }
        P_SetCountedRef(&actor->target, player->mo);
        if (demo_version > 202 && !comp[comp_pursuit])
        {
            actor->threshold = 60;
        }
        return 1;
    }
}

// Each thing a search for a target looks at draws from the tic's budget;
// the searches are never cut (the target they pick decides the fight), so a
// search begun with budget left finishes past it, by at most the things of
// the cells or the list it walks.
bool PIT_FindTarget(mobj_t *mo)
{
    mobj_t *actor = current_actor;
    if (!(OnOtherSides(mo, actor) && mo->health > 0 && ((mo->flags & MF_COUNTKILL) || mo->type == MT_SKULL)))
    {
        return true;
    }
    // Leave a one-on-one fight alone now and then.
    mobj_t *t = mo->target;
    if (t && t->target == mo && P_Random(pr_skiptarget) > 100 && OnOtherSides(t, mo)
        && Mul32(t->health, 2) >= t->info->health)
    {
        return true;
    }
    if (!P_IsVisible(actor, mo, current_allaround))
    {
        return true;
    }
    P_SetCountedRef(&actor->lastenemy, actor->target);
    P_SetCountedRef(&actor->target, mo);
    // Less likely to be chosen next time.
    P_RelinkThinkerClass(&mo->thinker);
    return false;
}

int P_LookForMonsters(mobj_t *actor, int allaround)
{
    if (demo_version < 200)
    {
        return 0;
    }
    if (actor->lastenemy && actor->lastenemy->health > 0 && monsters_remember
        && !(IsFriend(actor->lastenemy) && IsFriend(actor)))
    {
        P_SetCountedRef(&actor->target, actor->lastenemy);
        P_SetCountedRef(&actor->lastenemy, nullptr);
        return 1;
    }
    if (demo_version <= 202)
    {
        return 0;
    }
    thinker_t *cap = &thinkerclasscap[IsFriend(actor) ? THINKER_CLASS_ENEMY : THINKER_CLASS_FRIEND];
    if (cap->cnext == cap)
    {
        return 0;
    }
    current_actor = actor;
    current_allaround = allaround;
    if (cap->cnext->cnext == cap && reinterpret_cast<mobj_t *>(cap->cnext)->player)
    {
        P_Random(pr_friends);
        return 0;
    }

    // The blockmap cells around the thing first, ring by ring.
    const int cx = Sub32(actor->x, bmaporgx) >> MAPBLOCKSHIFT;
    const int cy = Sub32(actor->y, bmaporgy) >> MAPBLOCKSHIFT;
    if (!P_BlockThingsIterator(cx, cy, PIT_FindTarget, true))
    {
        return 1;
    }
    for (int d = 1; d < 5; d++)
    {
        for (int i = 1 - d; i < d; i++)
        {
            if (!P_BlockThingsIterator(cx + i, cy - d, PIT_FindTarget, true)
                || !P_BlockThingsIterator(cx + i, cy + d, PIT_FindTarget, true))
            {
                return 1;
            }
        }
        for (int i = d; i >= -d; i--)
        {
            if (!P_BlockThingsIterator(cx - d, cy + i, PIT_FindTarget, true)
                || !P_BlockThingsIterator(cx + d, cy + i, PIT_FindTarget, true))
            {
                return 1;
            }
        }
    }

    // Then a random part of the list; the members tried go to its end so
    // that the next search starts with the others.
    int n = (P_Random(pr_friends) & 31) + 15;
    for (thinker_t *th = cap->cnext; th != cap; th = th->cnext)
    {
        P_TicCost(P_COST_THINKER);
        if (!PIT_FindTarget(reinterpret_cast<mobj_t *>(th)))
        {
            return 1;
        }
        if (!--n)
        {
            RotateClassList(cap, th);
            return 0;
        }
    }
    return 0;
}

int P_LookForAnyTargets(mobj_t *actor, int allaround)
{
    if (!allaround && (!players[0].mo || !P_IsVisible(players[0].mo, actor, 1)))
    {
        return 0;
    }
    if (thinkercap.next == &thinkercap)
    {
        P_SetCountedRef(&actor->target, nullptr);
        return 0;
    }
    // The walk of every thinker picks the target, so it is never cut: it
    // draws each thinker it passes and each line of sight it tests, and
    // finishes, one walk of the list past the budget at most.
    mobj_t *best = nullptr;
    fixed_t bestdist = 0;
    bool bestvisible = false;
    int64_t steps = 0, sights = 0;
    P_TicWalk();
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        if (P_IsVisualThinker(th))
        {
            continue;
        }
        ++steps;
        if (th->function != P_MobjThinker)
        {
            continue;
        }
        mobj_t *mo = reinterpret_cast<mobj_t *>(th);
        if (mo == actor || mo->health <= 0)
        {
            continue;
        }
        if (!((mo->flags & MF_COUNTKILL) || mo->type == MT_SKULL
              || (mo->player && mo->player->mo == mo && !(mo->player->cheats & PLAYER_CHEAT_NOTARGET))))
        {
            continue;
        }
        const fixed_t dist = P_AproxDistance(Sub32(mo->x, actor->x), Sub32(mo->y, actor->y));
        bool visible = false;
        if (dist < bestdist || !bestvisible)
        {
            ++sights;
            visible = P_CheckSight(actor, mo);
        }
        if (dist < bestdist || (!bestvisible && (!best || visible)))
        {
            best = mo;
            bestdist = dist;
            bestvisible = visible;
        }
    }
    P_TicCost(steps * P_COST_THINKER);
    P_SetCountedRef(&actor->target, best);
    return best != nullptr;
}

int P_LookForTargets(mobj_t *actor, int allaround)
{
    if (riotmode && !IsFriend(actor))
    {
        return P_LookForAnyTargets(actor, 0);
    }
    if (riotmode || IsFriend(actor))
    {
        return P_LookForMonsters(actor, allaround) || P_LookForPlayers(actor, allaround);
    }
    return P_LookForPlayers(actor, allaround) || P_LookForMonsters(actor, allaround);
}

int P_HitFriend(mobj_t *actor)
{
    mobj_t *target = actor->target;
    if (!target)
    {
        return 0;
    }
    P_AimLineAttack(actor, R_PointToAngle2(actor->x, actor->y, target->x, target->y),
                    P_AproxDistance(Sub32(actor->x, target->x), Sub32(actor->y, target->y)), 0);
    return linetarget && linetarget != target && !OnOtherSides(linetarget, actor);
}
