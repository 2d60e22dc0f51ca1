// Damage: the one way a thing loses health.  Hitscan and melee attacks,
// missiles, explosions, crushers, telefrags and hurting floors all come
// here.  The rules applied, in their fixed order: the skill and cheat rules
// of players, the push of the blow, armour, the damage tint and view flinch
// of a hurt player, the pain reaction and the retaliation that makes
// monsters fight back.  A thing whose health runs out goes to P_KillThing.
// The order of the random draws is what recordings replay.
#include <algorithm>
#include <cstdint>

#include "actors/p_cheats.h"
#include "actors/p_inter.h"
#include "actors/p_ticcost.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/g_complevel.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "world/p_levelsvc.h"
#include "render/r_settings.h"

namespace
{

constexpr int SARN_VERSION = 202;
constexpr int pr_damagemobj = 5;
constexpr int pr_painchance = 6;
// 12.5 units of push per point of damage and unit of mass.
constexpr uint32_t PUSH_PER_DAMAGE = 819200;
constexpr int64_t HALF_DEGREE = 5965232;
constexpr int64_t MAX_FLINCH = 143165568; // 12 degrees

// Whether a player's ready weapon refuses to push what it hits.
bool NoThrustWeapon(const mobj_t *source)
{
    if (!source || !source->player)
    {
        return false;
    }
    const int weapon = source->player->readyweapon;
    return weapon >= 0 && weapon < NUMWEAPONINFO && (weaponinfo[weapon].flags & WEAPON_NOTHRUST);
}

void Push(mobj_t *target, const mobj_t *inflictor, int damage)
{
    const int mass = target->info->mass;
    // A type patched to mass 0 is not pushed (the divisor comes from data).
    if (mass == 0)
    {
        return;
    }
    // The product wraps as a signed 32-bit value, so 10000 damage pushes
    // by whatever the wrapped value gives.
    const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(damage) * PUSH_PER_DAMAGE);
    int32_t thrust = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(product) / mass));
    angle_t ang = R_PointToAngle2(inflictor->x, inflictor->y, target->x, target->y);

    if (target->health < damage && damage < 40
        && static_cast<int64_t>(target->z) - inflictor->z > 64 * FRACUNIT && (P_Random(pr_damagemobj) & 1))
    {
        // The victim falls forward off its ledge.
        ang += ANG180;
        thrust = Mul32(thrust, 4);
    }
    const unsigned fine = ang >> ANGLETOFINESHIFT;
    target->momx = Add32(target->momx, FixedMul(thrust, finecosine[fine]));
    target->momy = Add32(target->momy, FixedMul(thrust, finesine[fine]));

    if ((target->intflags & MIF_TOPPLING) && target->gear > 21)
    {
        target->gear = 0;
    }
}

// The view flinch of a hurt player.
void Flinch(player_t *player, const mobj_t *target, const mobj_t *inflictor, int damage)
{
    const int64_t h = std::max(damage, 0) / 2;
    int64_t v;
    if (inflictor)
    {
        const angle_t ang = R_PointToAngle2(inflictor->x, inflictor->y, target->x, target->y) - target->angle;
        v = ((-h - 1) * finecosine[ang >> ANGLETOFINESHIFT]) / 65536;
    }
    else
    {
        v = h;
        if (Quib_Random() & 1)
        {
            v = -v;
        }
    }
    int64_t flinch = static_cast<int32_t>(player->flinch) + v * HALF_DEGREE;
    flinch = std::clamp(flinch, -MAX_FLINCH, MAX_FLINCH);
    player->flinch = static_cast<angle_t>(static_cast<int32_t>(flinch));
}

// The player rules; false when the player is protected and nothing more
// happens.  damage is updated to what the body loses.
bool HurtPlayer(mobj_t *target, mobj_t *inflictor, mobj_t *source, int *damage_io)
{
    player_t *player = target->player;
    int damage = *damage_io;

    const sector_t *sector = target->subsector ? target->subsector->sector : nullptr;
    if (sector && sector->special == 11 && damage >= target->health)
    {
        damage = target->health - 1;
    }

    if (damage < 1000)
    {
        if ((player->cheats & PLAYER_CHEAT_GOD) || player->powers[pw_invulnerability])
        {
            return false;
        }
    }
    else if ((player->cheats & PLAYER_CHEAT_GOD) && !comp[comp_god])
    {
        return false;
    }

    if (player->armortype)
    {
        int saved = player->armortype == 1 ? damage / 3 : damage / 2;
        if (player->armorpoints <= saved)
        {
            saved = player->armorpoints;
            player->armorpoints = 0;
            player->armortype = 0;
        }
        else
        {
            player->armorpoints = Sub32(player->armorpoints, saved);
        }
        damage = Sub32(damage, saved);
    }

    const bool buddha = (player->cheats & PLAYER_CHEAT_BUDDHA) != 0;
    player->health = std::max(Sub32(player->health, damage), buddha ? 1 : 0);
    player->attacker = source;

    // A blow that heals (a patched negative damage) leaves no count: the
    // count only runs down to 0.
    player->damagecount = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(player->damagecount) + damage, 0,
                                                                strictmode ? 100 : std::max(damagecount_cap, 0)));

    if (!strictmode && (flinching & 2))
    {
        Flinch(player, target, inflictor, damage);
    }

    target->health = Sub32(target->health, damage);
    if (buddha && target->health < 1)
    {
        target->health = 1;
    }
    *damage_io = damage;
    return true;
}

// A badly hurt survivor moves to the front of its class list, so that
// searches over the list meet it first.
void MoveToClassFront(mobj_t *target)
{
    thinker_t *th = &target->thinker;
    thinker_t *cap = &thinkerclasscap[(target->flags & MF_FRIEND) ? THINKER_CLASS_FRIEND : THINKER_CLASS_ENEMY];
    if (th->cnext && th->cprev)
    {
        th->cnext->cprev = th->cprev;
        th->cprev->cnext = th->cnext;
    }
    th->cprev = cap;
    th->cnext = cap->cnext;
    cap->cnext->cprev = th;
    cap->cnext = th;
}

bool SameFriendship(const mobj_t *a, const mobj_t *b)
{
    return ((a->flags ^ b->flags) & MF_FRIEND) == 0;
}

void Retaliate(mobj_t *target, mobj_t *source)
{
    if (demo_version > SARN_VERSION && SameFriendship(source, target) && !monster_infighting)
    {
        return;
    }
    if (target->info->infightinggroup != 0 && target->info->infightinggroup == source->info->infightinggroup)
    {
        return;
    }

    const mobj_t *last = target->lastenemy;
    bool remember;
    if (!last || last->health <= 0)
    {
        remember = true;
    }
    else if (demo_version <= SARN_VERSION)
    {
        remember = !last->player;
    }
    else
    {
        remember = SameFriendship(last, target) && target->target != source;
    }
    if (remember)
    {
        P_SetCountedRef(&target->lastenemy, target->target);
    }

    P_SetCountedRef(&target->target, source);
    target->threshold = 100;
    const mobjinfo_t *info = target->info;
    if (target->state == &states[info->spawnstate] && info->seestate != 0)
    {
        P_SetMobjState(target, info->seestate);
    }
}

} // namespace

void P_DamageMobjBy(mobj_t *target, mobj_t *inflictor, mobj_t *source, int damage, int kind)
{
    if (!(target->flags & (MF_SHOOTABLE | MF_BOUNCES)) || target->health <= 0)
    {
        return;
    }
    // What the damage sets off in the target (its pain, its death, what it
    // drops) counts on the target, not on whoever reached it: a blast into a
    // pile counts each thing of the pile as itself.
    const tic_counted_as_t as_target(target);

    if (target->flags & MF_SKULLFLY)
    {
        target->momx = target->momy = target->momz = 0;
    }

    player_t *player = target->player;
    if (player && (gameskill == SKILL_1 || halfplayerdamage))
    {
        damage >>= 1;
    }

    if (inflictor && !(target->flags & MF_NOCLIP) && !NoThrustWeapon(source))
    {
        Push(target, inflictor, damage);
    }

    if (player)
    {
        if (!HurtPlayer(target, inflictor, source, &damage))
        {
            return;
        }
    }
    else
    {
        target->health = Sub32(target->health, damage);
    }

    if (target->health <= 0)
    {
        P_KillThing(source, target, inflictor, kind);
        return;
    }

    const mobjinfo_t *info = target->info;
    if (demo_version > SARN_VERSION)
    {
        if (player)
        {
            P_SetCountedRef(&target->target, source);
        }
        if (static_cast<int64_t>(target->health) * 2 < info->health)
        {
            MoveToClassFront(target);
        }
    }

    bool justhit = false;
    if (P_Random(pr_painchance) < info->painchance && !(target->flags & MF_SKULLFLY))
    {
        P_SetMobjState(target, info->painstate);
        justhit = true;
    }

    target->reactiontime = 0;

    if (source && source != target && !(source->flags2 & MF2_DMGIGNORED)
        && (!target->threshold || (target->flags2 & MF2_NOTHRESHOLD)))
    {
        Retaliate(target, source);
    }

    if (justhit)
    {
        const mobj_t *current = target->target;
        const bool friend_keeps_enemy =
            current && current != source && (target->flags & MF_FRIEND) && (current->flags & MF_FRIEND);
        if (!friend_keeps_enemy)
        {
            target->flags |= MF_JUSTHIT;
        }
    }
}
