// Monster behaviour beyond a single attack: the healers' raising of corpses
// and the arch-vile's fire, the boss brain with its spawn cubes and its
// death explosion, the pain elemental's lost souls, and the boss deaths
// that open the way out of a level (by the level's map information or by
// the classic episode and map rules).  All are thing actions bound to
// states, run in the play tic; the brain targets are collected at level
// set-up.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "state/info_sounds.h"
#include "actors/p_actions.h"
#include "actors/p_enemy.h"
#include "actors/p_inter.h"
#include "actors/p_player.h"
#include "actors/p_settings.h"
#include "actors/p_ticcost.h"
#include "actors/p_user.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "state/d_gameopts.h"
#include "state/g_complevel.h"
#include "core/d_event.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "world/g_umapinfo.h"
#include "world/p_hitscan.h"
#include "world/p_levelsvc.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_sight.h"
#include "world/p_spec.h"
#include "world/p_blockmap.h"
#include "render/r_settings.h"

mobj_t *corpsehit;
fixed_t viletryx, viletryy, viletryradius;

mobj_t **braintargets;
int numbraintargets;
int numbraintargets_alloc;
struct brain_s brain;

int (*p_bossaction_use)(mobj_t *thing, line_t *line, int side, bool bossaction) = P_UseSpecialLine;
void (*p_bossaction_cross)(line_t *line, int side, mobj_t *thing, bool bossaction) = P_CrossSpecialLine;

namespace
{

constexpr fixed_t U = FRACUNIT;
constexpr int SPAWN_FIRE_OFFSET = 24;

enum
{
    pr_brainscream = 44,
    pr_brainexp = 46,
    pr_spawnfly = 47,
};

// Stands in for a missing thing: the aim point at the map origin.
mobj_t zero_thing;

void Sound(mobj_t *origin, int sfx)
{
    p_enemy_sound(origin, sfx, SFX_PITCH_FULL, 0);
}

// The next thing of the thinker list after th, never a visual-only one;
// every other thinker passed is added to steps.
mobj_t *NextThing(thinker_t *&th, int64_t &steps)
{
    for (th = th->next; th != &thinkercap; th = th->next)
    {
        if (P_IsVisualThinker(th))
        {
            continue;
        }
        ++steps;
        if (th->function == P_MobjThinker)
        {
            return reinterpret_cast<mobj_t *>(th);
        }
    }
    return nullptr;
}

// Whether another thing of the same type still lives.  The answer decides
// whether the boss death acts, so the walk is never cut: it finishes and
// draws each thinker it passed, which holds a tic past its budget to one
// walk of the list.
bool OtherOfTypeAlive(const mobj_t *actor)
{
    int64_t steps = 0;
    bool found = false;
    P_TicWalk();
    thinker_t *th = &thinkercap;
    for (mobj_t *mo = NextThing(th, steps); mo; mo = NextThing(th, steps))
    {
        if (mo != actor && mo->type == actor->type && mo->health > 0)
        {
            found = true;
            break;
        }
    }
    P_TicCost(steps * P_COST_THINKER);
    return found;
}

bool AnyPlayerAlive()
{
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (playeringame[i] && players[i].health > 0)
        {
            return true;
        }
    }
    return false;
}

void CompleteLevel()
{
    secretexit = 0;
    gameaction = GAMEACTION_COMPLETED;
}

void TakeFriendship(mobj_t *mo, const mobj_t *from)
{
    mo->flags = (mo->flags & ~MF_FRIEND) | (from->flags & MF_FRIEND);
    P_RelinkThinkerClass(&mo->thinker);
}

// One step of the healer along its walking direction (32-bit products).
fixed_t Step(fixed_t pos, fixed_t speed, fixed_t unit)
{
    return static_cast<fixed_t>(static_cast<uint32_t>(pos) +
                                static_cast<uint32_t>(static_cast<int64_t>(speed) * unit));
}

void RaiseCorpse(mobj_t *actor, int healstate, int healsound)
{
    // Face the corpse for a moment; the real target stays.
    mobj_t *temp = actor->target;
    actor->target = corpsehit;
    A_FaceTarget(actor);
    actor->target = temp;

    P_SetMobjState(actor, healstate);
    Sound(corpsehit, healsound);

    mobjinfo_t *info = corpsehit->info;
    P_SetMobjState(corpsehit, info->raisestate);
    if (comp[comp_vile])
    {
        corpsehit->height = static_cast<fixed_t>(static_cast<uint32_t>(corpsehit->height) << 2);
    }
    else
    {
        corpsehit->height = info->height;
        corpsehit->radius = info->radius;
    }
    corpsehit->flags = (info->flags & ~MF_FRIEND) | (actor->flags & MF_FRIEND);
    corpsehit->intflags = (corpsehit->intflags & ~MIF_BRAINSPAWNED) | (actor->intflags & MIF_BRAINSPAWNED);

    if ((corpsehit->flags & MF_COUNTKILL) && !(corpsehit->flags & MF_FRIEND) &&
        !(corpsehit->intflags & MIF_BRAINSPAWNED))
    {
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            if (playeringame[i] && players[i].killcount > 0)
            {
                players[i].maxkilldiscount++;
                break;
            }
        }
    }

    if (!strictmode && ghost_monsters && corpsehit->height == 0 && corpsehit->radius == 0)
    {
        corpsehit->intflags |= MIF_GHOST;
        I_Printf(PRINT_WARNING, "A_VileChase: Resurrected ghost monster (%d) at (%d/%d)!\n", corpsehit->type,
                 corpsehit->x >> FRACBITS, corpsehit->y >> FRACBITS);
    }

    if (Quib_Random())
    {
        corpsehit->flags_extra &= ~MFX_COLOREDBLOOD;
        corpsehit->bloodcolor = 0;
    }

    corpsehit->health = info->health;
    P_SetCountedRef(&corpsehit->target, nullptr);
    if (demo_version > 202)
    {
        P_SetCountedRef(&corpsehit->lastenemy, nullptr);
        corpsehit->flags &= ~MF_JUSTHIT;
    }
    if (corpsehit->thinker.function == P_MobjThinker)
    {
        P_RelinkThinkerClass(&corpsehit->thinker);
    }
}

// Places the fire in front of the thing it burns, when its vile sees it.
void PlaceFire(mobj_t *fire)
{
    mobj_t *dest = fire->tracer;
    // A fire without its vile has nobody to see for: it stays where it is.
    if (!dest || !fire->target)
    {
        return;
    }
    if (!P_CheckSight(fire->target, dest))
    {
        return;
    }
    const unsigned an = dest->angle >> ANGLETOFINESHIFT;
    P_UnsetThingPosition(fire);
    fire->x = Add32(dest->x, SPAWN_FIRE_OFFSET * finecosine[an]);
    fire->y = Add32(dest->y, SPAWN_FIRE_OFFSET * finesine[an]);
    fire->z = dest->z;
    P_SetThingPosition(fire);
}

mobj_t *SpawnExplosionRocket(fixed_t x, fixed_t y, fixed_t z, int pr_class)
{
    mobj_t *th = P_SpawnMobj(x, y, z, MT_Rocket);
    th->momz = P_Random(pr_class) * 512;
    P_SetMobjState(th, S_BRAINEXPLODE1);
    th->tics = Sub32(th->tics, P_Random(pr_class) & 7);
    if (th->tics < 1)
    {
        th->tics = 1;
    }
    return th;
}

} // namespace

// --- Arch-vile ---

bool PIT_VileCheck(mobj_t *thing)
{
    if (!(thing->flags & MF_CORPSE) || thing->tics != -1 || !thing->info->raisestate)
    {
        return true;
    }
    const int64_t maxdist = static_cast<int64_t>(thing->info->radius) + viletryradius;
    if (std::llabs(static_cast<int64_t>(thing->x) - viletryx) > maxdist ||
        std::llabs(static_cast<int64_t>(thing->y) - viletryy) > maxdist)
    {
        return true;
    }
    corpsehit = thing;
    corpsehit->momx = corpsehit->momy = 0;
    bool fits;
    if (comp[comp_vile])
    {
        const fixed_t height = corpsehit->height;
        corpsehit->height = static_cast<fixed_t>(static_cast<uint32_t>(height) << 2);
        fits = P_CheckPosition(corpsehit, corpsehit->x, corpsehit->y);
        corpsehit->height = height;
    }
    else
    {
        const uint32_t flags = corpsehit->flags;
        const fixed_t height = corpsehit->height, radius = corpsehit->radius;
        corpsehit->flags |= MF_SOLID;
        corpsehit->height = corpsehit->info->height;
        corpsehit->radius = corpsehit->info->radius;
        fits = P_CheckPosition(corpsehit, corpsehit->x, corpsehit->y);
        corpsehit->flags = flags;
        corpsehit->height = height;
        corpsehit->radius = radius;
    }
    return !fits;
}

int P_HealCorpse(mobj_t *actor, int radius, int healstate, int healsound)
{
    if (riotmode && !(actor->flags & MF_FRIEND))
    {
        return 0;
    }
    // DIR_NONE stands still; anything else out of range (a stored value
    // from a saved game) has no step to search along either.
    if (actor->movedir < 0 || actor->movedir >= DIR_NONE)
    {
        return 0;
    }
    viletryradius = radius;
    viletryx = Step(actor->x, actor->info->speed, xspeed[actor->movedir]);
    viletryy = Step(actor->y, actor->info->speed, yspeed[actor->movedir]);

    const int64_t reach = 64 * U;
    const int xl = static_cast<int>((viletryx - reach - bmaporgx) >> MAPBLOCKSHIFT);
    const int xh = static_cast<int>((viletryx + reach - bmaporgx) >> MAPBLOCKSHIFT);
    const int yl = static_cast<int>((viletryy - reach - bmaporgy) >> MAPBLOCKSHIFT);
    const int yh = static_cast<int>((viletryy + reach - bmaporgy) >> MAPBLOCKSHIFT);
    for (int bx = xl; bx <= xh; ++bx)
    {
        for (int by = yl; by <= yh; ++by)
        {
            if (!P_BlockThingsIterator(bx, by, PIT_VileCheck, true))
            {
                RaiseCorpse(actor, healstate, healsound);
                return 1;
            }
        }
    }
    return 0;
}

void A_VileChase(mobj_t *actor)
{
    if (!P_HealCorpse(actor, mobjinfo[MT_Archvile].radius, S_VILE_HEAL1, sfx_slop))
    {
        A_Chase(actor);
    }
}

void A_VileStart(mobj_t *actor)
{
    Sound(actor, sfx_vilatk);
}

void A_Fire(mobj_t *actor)
{
    PlaceFire(actor);
}

void A_StartFire(mobj_t *actor)
{
    Sound(actor, sfx_flamst);
    PlaceFire(actor);
}

void A_FireCrackle(mobj_t *actor)
{
    Sound(actor, sfx_flame);
    PlaceFire(actor);
}

void A_VileTarget(mobj_t *actor)
{
    mobj_t *target = actor->target;
    if (!target)
    {
        return;
    }
    A_FaceTarget(actor);
    mobj_t *fog =
        P_SpawnMobj(target->x, demo_version < 203 ? target->x : target->y, target->z, MT_ArchvileFire);
    P_SetCountedRef(&actor->tracer, fog);
    P_SetCountedRef(&fog->target, actor);
    P_SetCountedRef(&fog->tracer, actor->target);
    if (!strictmode && comp_flamst)
    {
        Sound(fog, sfx_flamst);
    }
    A_Fire(fog);
}

void A_VileAttack(mobj_t *actor)
{
    mobj_t *target = actor->target;
    if (!target)
    {
        return;
    }
    A_FaceTarget(actor);
    if (!P_CheckSight(actor, target))
    {
        return;
    }
    Sound(actor, sfx_barexp);
    P_DamageMobjBy(target, actor, actor, 20, 0);
    // A type patched to mass 0 (or less) is not thrown.
    if (target->info->mass > 0)
    {
        target->momz = 1000 * U / target->info->mass;
    }
    mobj_t *fire = actor->tracer;
    if (!fire)
    {
        return;
    }
    const unsigned an = actor->angle >> ANGLETOFINESHIFT;
    fire->x = Sub32(target->x, SPAWN_FIRE_OFFSET * finecosine[an]);
    fire->y = Sub32(target->y, SPAWN_FIRE_OFFSET * finesine[an]);
    P_RadiusAttack(fire, actor, 70, 70);
}

// --- Boss brain ---

namespace
{

// Appends a target to the list, which grows from 32 entries by doubling.
void AddBrainTarget(mobj_t *mo)
{
    if (numbraintargets >= numbraintargets_alloc)
    {
        const int size = numbraintargets_alloc ? numbraintargets_alloc * 2 : 32;
        auto *grown = static_cast<mobj_t **>(std::realloc(braintargets, sizeof(*braintargets) * size));
        if (!grown)
        {
            I_ErrorRefused("P_CollectBrainTargets: out of memory for %d brain targets", size);
        }
        braintargets = grown;
        numbraintargets_alloc = size;
    }
    braintargets[numbraintargets++] = mo;
}

// The next target is one of the list's: a restored count from a list that
// has since changed starts it over.
void KeepBrainCycle()
{
    if (brain.targeton < 0 || brain.targeton >= numbraintargets)
    {
        brain.targeton = 0;
    }
    brain.easy &= 1;
}

} // namespace

void P_CollectBrainTargets(void)
{
    numbraintargets = 0;
    int64_t steps = 0; // set-up and restores: not counted
    thinker_t *th = &thinkercap;
    for (mobj_t *mo = NextThing(th, steps); mo; mo = NextThing(th, steps))
    {
        if (mo->type == MT_BossTarget)
        {
            AddBrainTarget(mo);
        }
    }
    KeepBrainCycle();
}

void P_RestoreBrainTargets(std::span<mobj_t *const> targets)
{
    numbraintargets = 0;
    if (gamemode != GAMEMODE_COMMERCIAL)
    {
        brain.targeton = 0;
        return;
    }
    for (mobj_t *mo : targets)
    {
        AddBrainTarget(mo);
    }
    KeepBrainCycle();
}

void P_ForgetBrainTarget(const mobj_t *mo)
{
    for (int i = 0; i < numbraintargets; ++i)
    {
        if (braintargets[i] != mo)
        {
            continue;
        }
        std::memmove(&braintargets[i], &braintargets[i + 1], sizeof(*braintargets) * (numbraintargets - i - 1));
        --numbraintargets;
        if (brain.targeton > i)
        {
            --brain.targeton;
        }
        if (brain.targeton >= numbraintargets)
        {
            brain.targeton = 0;
        }
        return;
    }
}

void P_SpawnBrainTargets(void)
{
    brain.easy = 0;
    brain.targeton = 0;
    P_CollectBrainTargets();
}

void P_LevelBrainTargets(bool restored)
{
    if (gamemode != GAMEMODE_COMMERCIAL)
    {
        numbraintargets = 0;
        brain.targeton = 0;
    }
    else if (restored)
    {
        P_CollectBrainTargets();
    }
    else
    {
        P_SpawnBrainTargets();
    }
}

void A_BrainAwake(mobj_t *)
{
    Sound(nullptr, sfx_bossit);
}

void A_BrainPain(mobj_t *)
{
    Sound(nullptr, sfx_bospn);
}

void A_BrainSpit(mobj_t *actor)
{
    if (numbraintargets <= 0)
    {
        return;
    }
    brain.easy ^= 1;
    if (slowbrain && !brain.easy)
    {
        return;
    }
    mobj_t *targ = braintargets[brain.targeton];
    brain.targeton = (brain.targeton + 1) % numbraintargets;

    mobj_t *cube = P_SpawnMissile(actor, targ, MT_SpawnShot);
    P_SetCountedRef(&cube->target, targ);
    // Flight time in calls of the landing action.  A cube type patched so
    // slow that it has no sideways speed lands at its next call; a state of
    // no tics counts as one.
    if (cube->momy == 0)
    {
        cube->reactiontime = 1;
    }
    else
    {
        const int tics = cube->state && cube->state->tics > 0 ? cube->state->tics : 1;
        const int64_t flight = static_cast<int64_t>(Sub32(targ->y, actor->y)) / cube->momy / tics;
        cube->reactiontime = static_cast<int16_t>(flight);
    }
    TakeFriendship(cube, actor);
    Sound(nullptr, sfx_bospit);
}

void A_SpawnFly(mobj_t *actor)
{
    actor->reactiontime = static_cast<int16_t>(actor->reactiontime - 1);
    if (actor->reactiontime)
    {
        return;
    }
    mobj_t *targ = actor->target ? actor->target : &zero_thing;

    mobj_t *fog = P_SpawnMobj(targ->x, targ->y, targ->z, MT_SpawnFire);
    Sound(fog, sfx_telept);

    const int r = P_Random(pr_spawnfly);
    const int type = r < 50    ? MT_VarkImp
                     : r < 90  ? MT_Demon
                     : r < 120 ? MT_Spectre
                     : r < 130 ? MT_PainElemental
                     : r < 160 ? MT_Cacodemon
                     : r < 162 ? MT_Archvile
                     : r < 172 ? MT_Revenant
                     : r < 192 ? MT_Arachnotron
                     : r < 222 ? MT_Fatso
                     : r < 246 ? MT_HellKnight
                               : MT_BaronOfHell;

    mobj_t *mo = P_SpawnMobj(targ->x, targ->y, targ->z, type);
    mo->intflags |= MIF_BRAINSPAWNED;
    if (!(actor->flags & MF_FRIEND) && (mobjinfo[type].flags & MF_COUNTKILL))
    {
        max_kill_requirement--;
    }
    TakeFriendship(mo, actor);
    if (P_LookForTargets(mo, 1))
    {
        P_SetMobjState(mo, mo->info->seestate);
    }
    P_TeleportMove(mo, mo->x, mo->y, true);
    P_RemoveMobj(actor);
}

void A_SpawnSound(mobj_t *actor)
{
    Sound(actor, sfx_boscub);
    A_SpawnFly(actor);
}

void A_BrainScream(mobj_t *actor)
{
    int64_t lo = -196, hi = 320;
    if (casual_play && comp_iosdeath)
    {
        lo = -280;
        hi = 280;
    }
    const fixed_t y = static_cast<fixed_t>(static_cast<int64_t>(actor->y) - 320 * U);
    // Each rocket is a repeat of the thing counted; the rockets stop where a guarded
    // tic cuts them (p_ticcost.h).
    for (int64_t x = actor->x + lo * U; x < actor->x + hi * U && P_TicRepeat(); x += 8 * U)
    {
        const fixed_t z = 128 + P_Random(pr_brainscream) * 2 * U;
        SpawnExplosionRocket(static_cast<fixed_t>(x), y, z, pr_brainscream);
    }
    Sound(nullptr, sfx_bosdth);
    if (screen_shake_explosions)
    {
        R_ExplosionShake(actor->x, actor->y, 2048, 2048);
    }
}

void A_BrainExplode(mobj_t *actor)
{
    const int a = P_Random(pr_brainexp);
    const int b = P_Random(pr_brainexp);
    const fixed_t x = static_cast<fixed_t>(static_cast<int64_t>(actor->x) + (a - b) * 2048);
    const fixed_t z = 128 + P_Random(pr_brainexp) * 2 * U;
    SpawnExplosionRocket(x, actor->y, z, pr_brainexp);
}

void A_BrainDie(mobj_t *)
{
    CompleteLevel();
}

// --- Pain elemental ---

void A_PainShootSkull(mobj_t *actor, angle_t angle)
{
    // A soul is spawned only while the tic lets the thing go on: souls whose
    // death shoots more souls stop where a guarded tic cuts them.  The count
    // of souls, once begun, is never cut (its answer decides the spawn): it
    // draws each thinker it passed.
    if (!P_TicBudgetLeft())
    {
        return;
    }
    if (comp[comp_pain])
    {
        int count = 0;
        int64_t steps = 0;
        P_TicWalk();
        thinker_t *th = &thinkercap;
        for (mobj_t *mo = NextThing(th, steps); mo; mo = NextThing(th, steps))
        {
            if (mo->type == MT_LostSoul && ++count > 20)
            {
                break;
            }
        }
        P_TicCost(steps * P_COST_THINKER);
        if (count > 20)
        {
            return;
        }
    }
    const int64_t prestep =
        4 * U + 3 * (static_cast<int64_t>(actor->info->radius) + mobjinfo[MT_LostSoul].radius) / 2;
    const unsigned an = angle >> ANGLETOFINESHIFT;
    const fixed_t x = Add32(actor->x, static_cast<fixed_t>((prestep * finecosine[an]) >> FRACBITS));
    const fixed_t y = Add32(actor->y, static_cast<fixed_t>((prestep * finesine[an]) >> FRACBITS));
    const fixed_t z = Add32(actor->z, 8 * U);

    mobj_t *soul;
    if (comp[comp_skull])
    {
        soul = P_SpawnMobj(x, y, z, MT_LostSoul);
    }
    else
    {
        if (Check_Sides(actor, x, y))
        {
            return;
        }
        soul = P_SpawnMobj(x, y, z, MT_LostSoul);
        const sector_t *sec = soul->subsector->sector;
        if (static_cast<int64_t>(soul->z) > static_cast<int64_t>(sec->ceilingheight) - soul->height ||
            soul->z < sec->floorheight)
        {
            P_DamageMobjBy(soul, actor, actor, 10000, 0);
            return;
        }
    }
    TakeFriendship(soul, actor);
    if (!P_TryMove(soul, soul->x, soul->y, 0))
    {
        P_DamageMobjBy(soul, actor, actor, 10000, 0);
        return;
    }
    P_SetCountedRef(&soul->target, actor->target);
    A_SkullAttack(soul);
}

void A_PainAttack(mobj_t *actor)
{
    if (!actor->target)
    {
        return;
    }
    A_FaceTarget(actor);
    A_PainShootSkull(actor, actor->angle);
}

void A_PainDie(mobj_t *actor)
{
    A_Fall(actor);
    A_PainShootSkull(actor, actor->angle + ANG90);
    A_PainShootSkull(actor, actor->angle + ANG180);
    A_PainShootSkull(actor, actor->angle + ANG270);
}

// --- Boss deaths ---

void A_PiraDie(mobj_t *actor)
{
    A_Fall(actor);
    if (OtherOfTypeAlive(actor))
    {
        return;
    }
    line_t junk{};
    junk.tag = 666;
    P_TicCount(P_COUNT_SPECIALS);
    EV_DoDoor(&junk, 3);
}

void A_BossDeath(mobj_t *actor)
{
    if (gamemapinfo)
    {
        if (gamemapinfo->flags & MI_BOSSACTION_CLEAR)
        {
            return;
        }
        const bossaction_t *list = static_cast<const bossaction_t *>(gamemapinfo->bossactions);
        const int count = list ? array_size(list) : 0;
        if (count > 0)
        {
            if (!AnyPlayerAlive())
            {
                return;
            }
            bool named = false;
            for (int i = 0; i < count; ++i)
            {
                named = named || list[i].type == actor->type;
            }
            if (!named || OtherOfTypeAlive(actor) || numlines <= 0)
            {
                return;
            }
            // The death's actions, however many the map lists, are its
            // special and walk: they count one, as the classic death's.
            const tic_counted_once_t one_special(P_ONCE_WALKS | P_ONCE_SPECIALS);
            for (int i = 0; i < count; ++i)
            {
                if (list[i].type != actor->type)
                {
                    continue;
                }
                line_t junk = lines[0];
                junk.special = static_cast<int16_t>(list[i].special);
                junk.tag = static_cast<int16_t>(list[i].tag);
                if (!p_bossaction_use(actor, &junk, 0, true))
                {
                    p_bossaction_cross(&junk, 0, actor, true);
                }
            }
            return;
        }
    }

    const uint32_t f2 = actor->flags2;
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        if (gamemap != 7 || !(f2 & (MF2_MAP07BOSS1 | MF2_MAP07BOSS2)))
        {
            return;
        }
    }
    else if (demo_version >= 200 || gameversion > GAMEVERSION_1_9)
    {
        switch (gameepisode)
        {
        case 1:
            if (gamemap != 8 || !(f2 & MF2_E1M8BOSS))
                return;
            break;
        case 2:
            if (gamemap != 8 || !(f2 & MF2_E2M8BOSS))
                return;
            break;
        case 3:
            if (gamemap != 8 || !(f2 & MF2_E3M8BOSS))
                return;
            break;
        case 4:
            if (!((gamemap == 6 && (f2 & MF2_E4M6BOSS)) || (gamemap == 8 && (f2 & MF2_E4M8BOSS))))
                return;
            break;
        default:
            if (gamemap != 8)
                return;
            break;
        }
    }
    else
    {
        if (gamemap != 8 || ((f2 & MF2_E1M8BOSS) && gameepisode != 1))
        {
            return;
        }
    }

    if (!AnyPlayerAlive() || OtherOfTypeAlive(actor))
    {
        return;
    }

    // The boss death's special on its tag, as a line's would run.
    P_TicCount(P_COUNT_SPECIALS);
    line_t junk{};
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        if (f2 & MF2_MAP07BOSS1)
        {
            junk.tag = 666;
            EV_DoFloor(&junk, 1);
        }
        else
        {
            junk.tag = 667;
            EV_DoFloor(&junk, 8);
        }
        return;
    }
    switch (gameepisode)
    {
    case 1:
        junk.tag = 666;
        EV_DoFloor(&junk, 1);
        return;
    case 4:
        junk.tag = 666;
        if (gamemap == 6)
        {
            EV_DoDoor(&junk, 6);
        }
        else if (gamemap == 8)
        {
            EV_DoFloor(&junk, 1);
        }
        else
        {
            CompleteLevel();
        }
        return;
    default:
        CompleteLevel();
        return;
    }
}
