// The start-up analysis of the weapons' attack states.  Each weapon's state
// graph (its raising, lowering, ready and attack chains, the flash chains
// its attacks start and the states its jumps name) is walked once, every
// state at most once, and what the actions found there do is summed up in
// the weapon's weapon_analysis_t.  The tables come from patches and DECLARE
// lumps, so every state number read here is checked against the table
// before use; a walk simply ends at a number outside it.
#include <cstdint>
#include <vector>

#include "actors/p_params.h"
#include "state/p_info.h"
#include "state/p_wanl.h"
#include "core/m_array.h"

namespace
{

constexpr fixed_t HITSCAN_RANGE = 2048 * FRACUNIT;
constexpr fixed_t MELEE_RANGE = 64 * FRACUNIT;
constexpr int FIRST_CHAINGUN_STATE = 52;

// The states already visited while analysing the current weapon.
int *wanl_seen_statenums;

bool Seen(int n)
{
    for (int i = 0; i < array_size(wanl_seen_statenums); ++i)
    {
        if (wanl_seen_statenums[i] == n)
        {
            return true;
        }
    }
    return false;
}

// A damaging hitscan or melee reach: taken as it is by the first damaging
// attack, otherwise it can only lengthen a fixed reach.
void HitscanRange(weapon_analysis_t *a, fixed_t reach)
{
    if (!a->deals_damage)
    {
        a->range = reach;
    }
    else if (a->range != -1 && a->range < reach)
    {
        a->range = reach;
    }
}

// The reach of an attack that may have no fixed length (-1).
void WidenRange(weapon_analysis_t *a, fixed_t reach)
{
    if (reach == -1)
    {
        a->range = -1;
    }
    else if (a->range != -1 && a->range < reach)
    {
        a->range = reach;
    }
}

fixed_t MeleeReach(const state_t *st)
{
    if (st->args[4] != 0)
    {
        return st->args[4];
    }
    return num_mobj_types > 0 ? mobjinfo[0].meleerange : 0;
}

int64_t ProjectileSize(int type)
{
    const mobjinfo_t &info = mobjinfo[type];
    return (2 * static_cast<int64_t>(info.radius) * info.height) >> 16;
}

int ChooseProjectile(const weapon_analysis_t *a)
{
    if (array_size(a->projectiles) == 0)
    {
        return -1;
    }
    int choice = a->projectiles[0];
    for (int i = 1; i < array_size(a->projectiles); ++i)
    {
        const int candidate = a->projectiles[i];
        const bool larger = ProjectileSize(candidate) > ProjectileSize(choice);
        const bool choice_hurts = mobjinfo[choice].damage != 0;
        const bool candidate_hurts = mobjinfo[candidate].damage != 0;
        if (larger ? (candidate_hurts || !choice_hurts) : (candidate_hurts && !choice_hurts))
        {
            choice = candidate;
        }
    }
    return choice;
}

} // namespace

void WANL_AddProjectile(weapon_analysis_t *a, int type)
{
    if (type < 0 || type >= num_mobj_types)
    {
        // Not a thing type of the tables: nothing is fired.
        return;
    }
    for (int i = 0; i < array_size(a->projectiles); ++i)
    {
        if (a->projectiles[i] == type)
        {
            return;
        }
    }
    array_push(a->projectiles, type);
    const bool hurts = mobjinfo[type].damage != 0;
    if (!a->deals_damage || hurts)
    {
        a->range = -1;
        a->deals_damage |= hurts ? 1 : 0;
    }
}

void WANL_AnalyzeStates(int weapon, weapon_analysis_t *a, int n)
{
    if (weapon < 0 || weapon >= NUMWEAPONINFO)
    {
        return;
    }
    const weaponinfo_t &info = weaponinfo[weapon];

    // Walks still to make, the next on top.  A state that starts other walks
    // (flashes, jumps) pushes its own continuation under them, so the order
    // is that of walking each of them to its end before going on.
    std::vector<int> pending{n};
    while (!pending.empty())
    {
        int m = pending.back();
        pending.pop_back();
        while (m > 0 && m < num_states && !Seen(m))
        {
            array_push(wanl_seen_statenums, m);
            const state_t *st = &states[m];
            std::vector<int> walks;
            bool jumps = true;
            switch (st->action)
            {
            case ACT_ConsumeAmmo:
                if (info.ammo != AMMO_NONE && (st->args[0] != 0 || info.ammopershot != 0))
                {
                    a->uses_ammo = 1;
                }
                jumps = false;
                break;
            case ACT_FireBFG:
                a->uses_ammo = 1;
                WANL_AddProjectile(a, MT_BFGBall);
                break;
            case ACT_FirePistol:
            case ACT_FireCGun:
            case ACT_FireShotgun:
            case ACT_FireShotgun2:
                a->uses_ammo = 1;
                a->hitscan = 1;
                HitscanRange(a, HITSCAN_RANGE);
                a->deals_damage = 1;
                break;
            case ACT_FireMissile:
                a->uses_ammo = 1;
                WANL_AddProjectile(a, MT_Rocket);
                break;
            case ACT_FireOldBFG:
                a->uses_ammo = 1;
                WANL_AddProjectile(a, MT_PlasmaBall1);
                WANL_AddProjectile(a, MT_PlasmaBall2);
                break;
            case ACT_FirePlasma:
                a->uses_ammo = 1;
                WANL_AddProjectile(a, MT_PlasmaBall);
                break;
            case ACT_Punch:
            case ACT_Saw:
                a->hitscan = 1;
                HitscanRange(a, st->action == ACT_Saw ? MELEE_RANGE + 1 : MELEE_RANGE);
                a->deals_damage = 1;
                jumps = false;
                break;
            case ACT_WeaponBulletAttack:
                if (st->args[3] != 0)
                {
                    a->hitscan = 1;
                    HitscanRange(a, HITSCAN_RANGE);
                    a->deals_damage = 1;
                    jumps = false;
                }
                else if (!a->deals_damage)
                {
                    WidenRange(a, HITSCAN_RANGE);
                    jumps = false;
                }
                break;
            case ACT_WeaponMeleeAttack:
            {
                const fixed_t reach = MeleeReach(st);
                if (st->args[0] != 0)
                {
                    a->hitscan = 1;
                    if (!a->deals_damage)
                    {
                        a->range = reach < 0 && reach != -1 ? 0 : reach;
                    }
                    else
                    {
                        WidenRange(a, reach);
                    }
                    a->deals_damage = 1;
                    jumps = false;
                }
                else if (!a->deals_damage)
                {
                    WidenRange(a, reach);
                    jumps = false;
                }
                break;
            }
            case ACT_WeaponProjectile:
                // The argument is the thing type + 1; 0 fires nothing.
                if (st->args[0] != 0)
                {
                    WANL_AddProjectile(a, P_ParamThingType(st->args[0]));
                }
                break;
            default:
                break;
            }

            switch (st->action)
            {
            case ACT_FirePistol:
            case ACT_FireCGun:
            case ACT_FirePlasma:
            case ACT_FireShotgun:
            case ACT_FireShotgun2:
            case ACT_GunFlash:
                walks.push_back(info.flashstate);
                if (st->action == ACT_FireCGun)
                {
                    walks.push_back(info.flashstate + (m - FIRST_CHAINGUN_STATE));
                }
                else if (st->action == ACT_FirePlasma)
                {
                    walks.push_back(info.flashstate + 1);
                }
                jumps = false;
                break;
            default:
                break;
            }

            if (jumps)
            {
                switch (st->action)
                {
                case ACT_CheckAmmo:
                case ACT_GunFlashTo:
                case ACT_RefireTo:
                    walks.push_back(st->args[0]);
                    break;
                case ACT_WeaponJump:
                    if (st->args[1] > 0)
                    {
                        walks.push_back(st->args[0]);
                    }
                    break;
                default:
                    break;
                }
            }

            const int next = st->tics == -1 ? 0 : st->nextstate;
            if (walks.empty())
            {
                m = next;
                continue;
            }
            pending.push_back(next);
            pending.insert(pending.end(), walks.rbegin(), walks.rend());
            break;
        }
    }
}

void WANL_AnalyzeWeapons(void)
{
    for (int w = 0; w < NUMWEAPONS; ++w)
    {
        weaponinfo_t *info = &weaponinfo[w];
        weapon_analysis_t *a = &info->analysis;
        array_free(a->projectiles);
        *a = weapon_analysis_t{};
        a->projectile = -1;
        array_clear(wanl_seen_statenums);

        for (int state : {info->raisingstate, info->loweringstate, info->readystate, info->attackstate})
        {
            WANL_AnalyzeStates(w, a, state);
        }
        a->projectile = ChooseProjectile(a);
    }
    array_free(wanl_seen_statenums);
}
