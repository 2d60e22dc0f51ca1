// Thing actions that take their parameters from the state they run in, so
// that patches and declared things can give states behaviour without new
// code.  The older set reads the state's misc1 and misc2 and exists from
// level 203 on; the newer set reads the state's eight args and exists from
// level 221 on; below its level each action does nothing, as the recordings
// of those levels expect.  Thing numbers in the parameters are 1-based (0
// none); degrees are 16.16 fixed point and turn into binary angles through
// the conversions of p_params.h.  Random draws are taken one statement at a
// time in the order the recordings replay them.  Thing, state and divisor
// numbers come from data and are checked before use.
#include <algorithm>
#include <cstdint>

#include "actors/p_actions.h"
#include "actors/p_enemy.h"
#include "actors/p_inter.h"
#include "actors/p_params.h"
#include "actors/p_player.h"
#include "actors/p_ticcost.h"
#include "actors/p_user.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "world/p_hitscan.h"
#include "world/p_levelsvc.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_sight.h"
#include "world/p_spec.h"
#include "world/p_trace.h"
#include "world/p_blockmap.h"
#include "state/g_input.h"

namespace
{

constexpr fixed_t U = FRACUNIT;
constexpr int RUMBLE_PLAYSOUND = 8;
// The widest fireball fountain of the mushroom blast, in units each way:
// (2 * 512 / 8 + 1)^2 = 16641 fireballs at most, where any damage the
// built-in things and ordinary patches give (a few hundred at most) throws
// its classic fountain.
constexpr int64_t MUSHROOM_MAX_REACH = 512;

enum
{
    pr_betaskullattack = 0,
    pr_randomjump = 60,
};

bool MiscActionsOn()
{
    return demo_version > 202;
}

bool ArgActionsOn()
{
    return demo_version > 220;
}

bool ValidState(int state)
{
    return state >= 0 && state < num_states;
}

// Enters a state named by data; a number the table does not hold is ignored.
void Jump(mobj_t *actor, int state)
{
    if (ValidState(state))
    {
        P_SetMobjState(actor, state);
    }
}

// Damage dice: base times a draw of 1 to dice.  The draw is taken whatever
// the dice say, so the random sequence stays the same; dice of 0 roll 1.
int RollDamage(int base, int dice)
{
    const int draw = P_Random(pr_argactions);
    return Mul32(base, (dice != 0 ? draw % dice : 0) + 1);
}

// The thing the player sees through: the camera's while the chase or free
// camera draws the view, else the displayed player's.
const mobj_t *ViewedThing()
{
    if ((chasecam_on || freecam_on) && gamestate == GAMESTATE_LEVEL && !nodrawers)
    {
        return &povmobj;
    }
    return players[displayplayer].mo;
}

void Sound(mobj_t *origin, int sfx)
{
    p_enemy_sound(origin, sfx, SFX_PITCH_FULL, 0);
}

bool BothFriends(const mobj_t *a, const mobj_t *b)
{
    return (a->flags & MF_FRIEND) && (b->flags & MF_FRIEND);
}

// Whether target stands within reach of a blow from actor.
bool MeleeReach(mobj_t *actor, mobj_t *target, fixed_t reach)
{
    const int64_t limit = static_cast<int64_t>(reach) + target->info->radius - 20 * U;
    if (P_AproxDistance(Sub32(target->x, actor->x), Sub32(target->y, actor->y)) >= limit)
    {
        return false;
    }
    if (!P_CheckSight(actor, target))
    {
        return false;
    }
    if (casual_play && over_under &&
        (static_cast<int64_t>(target->z) > static_cast<int64_t>(actor->z) + actor->height ||
         static_cast<int64_t>(actor->z) > static_cast<int64_t>(target->z) + target->height))
    {
        return false;
    }
    return true;
}

// An angle spread of two draws scaled by a spread angle over 255.
angle_t Spread(angle_t spread)
{
    const int first = P_Random(pr_argactions);
    const int second = P_Random(pr_argactions);
    const int64_t turn = static_cast<int64_t>(first - second) * static_cast<int64_t>(spread) / 255;
    return static_cast<angle_t>(static_cast<uint64_t>(turn));
}

// Whether the thing looks at other within a field of view given in
// fixed-point degrees (0: any direction).
bool InFieldOfView(const mobj_t *actor, const mobj_t *other, int degrees)
{
    const angle_t fov = static_cast<angle_t>(static_cast<uint64_t>((static_cast<int64_t>(degrees) * 11930464) >> 16));
    if (fov == 0)
    {
        return true;
    }
    const angle_t half = fov / 2;
    const angle_t lo = actor->angle - half;
    const angle_t to = R_PointToAngle2(actor->x, actor->y, other->x, other->y);
    return to - lo <= 2 * half;
}

void JumpIfInSight(mobj_t *actor, mobj_t *other)
{
    const state_t *st = actor->state;
    if (!other || !InFieldOfView(actor, other, st->args[1]))
    {
        return;
    }
    // A chain of zero-tic states may test sight on every entry: each test
    // draws what it crosses (p_sight.cpp).
    if (P_CheckSight(actor, other))
    {
        Jump(actor, st->args[0]);
    }
}

void JumpIfCloser(mobj_t *actor, mobj_t *other)
{
    const state_t *st = actor->state;
    if (!other)
    {
        return;
    }
    if (P_AproxDistance(Sub32(actor->x, other->x), Sub32(actor->y, other->y)) < st->args[1])
    {
        Jump(actor, st->args[0]);
    }
}

// The record lent to a thing while it sets off a line effect, as if a
// player had done it.
player_t lineeffect_player;

// The thing's own block first, then ring after ring of blocks around it:
// the first thing a block yields becomes the tracer.  Each block searched
// is a repeat of the thing counted and draws from the tic's budget; the search ends
// without a tracer where a guarded tic cuts it.
mobj_t *SearchBlocks(mobj_t *actor, angle_t fov, int range)
{
    const int bx = static_cast<int>((static_cast<int64_t>(actor->x) - bmaporgx) >> MAPBLOCKSHIFT);
    const int by = static_cast<int>((static_cast<int64_t>(actor->y) - bmaporgy) >> MAPBLOCKSHIFT);
    bool cut = false;
    const auto check = [&](int x, int y) -> mobj_t * {
        if (!P_TicRepeat())
        {
            cut = true;
            return nullptr;
        }
        P_TicCost(P_COST_CELL);
        return RoughBlockCheck(actor, P_BlockCellIndex(x, y), fov);
    };

    if (bx >= 0 && bx < bmapwidth && by >= 0 && by < bmapheight)
    {
        if (mobj_t *found = check(bx, by); found || cut)
        {
            return found;
        }
    }
    for (int i = 1; i <= range; ++i)
    {
        const int64_t x0 = static_cast<int64_t>(bx) - i, x1 = static_cast<int64_t>(bx) + i;
        const int64_t y0 = static_cast<int64_t>(by) - i, y1 = static_cast<int64_t>(by) + i;
        if (x0 < 0 && x1 >= bmapwidth && y0 < 0 && y1 >= bmapheight)
        {
            // This ring and every later one enclose the whole blockmap.
            break;
        }
        const bool xs_meet = x1 >= 0 && x0 < bmapwidth;
        const bool ys_meet = y1 >= 0 && y0 < bmapheight;
        const bool touches = (xs_meet && ((y0 >= 0 && y0 < bmapheight) || (y1 >= 0 && y1 < bmapheight))) ||
                             (ys_meet && ((x0 >= 0 && x0 < bmapwidth) || (x1 >= 0 && x1 < bmapwidth)));
        if (!touches)
        {
            continue;
        }
        const int lx = static_cast<int>(x0 < 0 ? 0 : x0);
        const int hx = static_cast<int>(x1 >= bmapwidth ? bmapwidth - 1 : x1);
        const int ly = static_cast<int>(y0 < 0 ? 0 : y0);
        const int hy = static_cast<int>(y1 >= bmapheight ? bmapheight - 1 : y1);
        for (int x = lx; x <= hx; ++x)
        {
            if (mobj_t *found = check(x, ly); found || cut)
            {
                return found;
            }
        }
        for (int y = ly; y <= hy; ++y)
        {
            if (mobj_t *found = check(hx, y); found || cut)
            {
                return found;
            }
        }
        for (int x = hx; x >= lx; --x)
        {
            if (mobj_t *found = check(x, hy); found || cut)
            {
                return found;
            }
        }
        for (int y = hy; y > ly; --y)
        {
            if (mobj_t *found = check(lx, y); found || cut)
            {
                return found;
            }
        }
    }
    return nullptr;
}

// Flags that decide whether the thing is linked into the blockmap and its
// sector's list.
constexpr uint32_t LINK_FLAGS = MF_NOBLOCKMAP | MF_NOSECTOR;

void ChangeFlags(mobj_t *actor, uint32_t flags, uint32_t flags2)
{
    const bool relink = (flags ^ actor->flags) & LINK_FLAGS;
    if (relink)
    {
        P_UnsetThingPosition(actor);
    }
    actor->flags = flags;
    actor->flags2 = flags2;
    if (relink)
    {
        P_SetThingPosition(actor);
    }
}

} // namespace

// --- Actions of the misc fields ---

void A_Stop(mobj_t *actor)
{
    if (!MiscActionsOn())
    {
        return;
    }
    actor->momx = actor->momy = actor->momz = 0;
}

namespace
{

angle_t MiscDegrees(int misc1)
{
    const uint64_t scaled = static_cast<uint64_t>(static_cast<int64_t>(misc1)) << 32;
    return static_cast<angle_t>(scaled / 360);
}

} // namespace

void A_Turn(mobj_t *actor)
{
    if (!MiscActionsOn())
    {
        return;
    }
    actor->angle += MiscDegrees(actor->state->misc1);
}

void A_Face(mobj_t *actor)
{
    if (!MiscActionsOn())
    {
        return;
    }
    actor->angle = MiscDegrees(actor->state->misc1);
}

void A_PlaySound(mobj_t *actor)
{
    if (!MiscActionsOn())
    {
        return;
    }
    const state_t *st = actor->state;
    const int rumble = joy_rumble && actor == ViewedThing() ? RUMBLE_PLAYSOUND : 0;
    p_enemy_sound(st->misc2 ? nullptr : actor, st->misc1, SFX_PITCH_FULL, rumble);
}

void A_RandomJump(mobj_t *actor)
{
    if (!MiscActionsOn())
    {
        return;
    }
    const state_t *st = actor->state;
    if (P_Random(pr_randomjump) < st->misc2)
    {
        Jump(actor, st->misc1);
    }
}

void A_Scratch(mobj_t *actor)
{
    if (!MiscActionsOn() || !actor->target)
    {
        return;
    }
    const state_t *st = actor->state;
    A_FaceTarget(actor);
    mobj_t *target = actor->target;
    if (BothFriends(actor, target))
    {
        return;
    }
    if (MeleeReach(actor, target, actor->info->meleerange))
    {
        if (st->misc2)
        {
            Sound(actor, st->misc2);
        }
        P_DamageMobjBy(target, actor, actor, st->misc1, DAMAGE_KIND_MELEE);
    }
}

void A_Spawn(mobj_t *actor)
{
    if (!MiscActionsOn())
    {
        return;
    }
    const state_t *st = actor->state;
    const int type = P_ParamThingType(st->misc1);
    if (type < 0)
    {
        return;
    }
    const fixed_t z = Add32(actor->z, static_cast<fixed_t>(static_cast<uint32_t>(st->misc2) << FRACBITS));
    mobj_t *mo = P_SpawnMobj(actor->x, actor->y, z, type);
    if (comp[comp_friendlyspawn])
    {
        mo->flags = (mo->flags & ~MF_FRIEND) | (actor->flags & MF_FRIEND);
    }
}

void A_Die(mobj_t *actor)
{
    if (!MiscActionsOn())
    {
        return;
    }
    P_DamageMobjBy(actor, nullptr, nullptr, actor->health, DAMAGE_KIND_NONE);
}

void A_Detonate(mobj_t *actor)
{
    if (!MiscActionsOn())
    {
        return;
    }
    P_RadiusAttack(actor, actor->target, actor->info->damage, actor->info->damage);
}

void A_Mushroom(mobj_t *actor)
{
    if (!MiscActionsOn())
    {
        return;
    }
    const state_t *st = actor->state;
    // The fountain's reach in units is the type's damage, held to
    // MUSHROOM_MAX_REACH so that its fireballs stay countable: a square of
    // aim points 8 units apart, from -reach to reach each way, one fireball
    // each.  A damage of 0 throws the one at the middle, aimed along the
    // thing's facing; a negative damage throws none (the range is empty).
    // Wide counters: no step overflows.
    const int64_t n = std::min<int64_t>(actor->info->damage, MUSHROOM_MAX_REACH);
    const fixed_t height = st->misc1 ? st->misc1 : 4 * U;
    const fixed_t speed = st->misc2 ? st->misc2 : U / 2;

    P_RadiusAttack(actor, actor->target, 128, 128);
    // Each fireball is a repeat of the thing counted and draws its spawn from the
    // tic's budget; the fountain stops where a guarded tic cuts it.
    for (int64_t i = -n; i <= n; i += 8)
    {
        for (int64_t j = -n; j <= n; j += 8)
        {
            if (!P_TicRepeat())
            {
                return;
            }
            mobj_t aim = *actor;
            const fixed_t di = static_cast<fixed_t>(i), dj = static_cast<fixed_t>(j);
            aim.x = Add32(aim.x, static_cast<fixed_t>(static_cast<uint32_t>(di) << FRACBITS));
            aim.y = Add32(aim.y, static_cast<fixed_t>(static_cast<uint32_t>(dj) << FRACBITS));
            const uint32_t rise = static_cast<uint32_t>(P_AproxDistance(di, dj)) * static_cast<uint32_t>(height);
            aim.z = Add32(aim.z, static_cast<fixed_t>(rise));
            mobj_t *mo = P_SpawnMissile(actor, &aim, MT_FatShot);
            mo->momx = FixedMul(mo->momx, speed);
            mo->momy = FixedMul(mo->momy, speed);
            mo->momz = FixedMul(mo->momz, speed);
            mo->flags &= ~MF_NOGRAVITY;
        }
    }
}

void A_LineEffect(mobj_t *actor)
{
    if (!MiscActionsOn() || (actor->intflags & MIF_LINEDONE) || numlines <= 0)
    {
        return;
    }
    const state_t *st = actor->state;
    line_t junk = lines[0];
    junk.special = static_cast<int16_t>(static_cast<uint16_t>(st->misc1));
    if (!junk.special)
    {
        return;
    }
    junk.tag = static_cast<int16_t>(static_cast<uint16_t>(st->misc2));

    player_t *const oldplayer = actor->player;
    lineeffect_player.health = 100;
    actor->player = &lineeffect_player;
    if (!P_UseSpecialLine(actor, &junk, 0, false))
    {
        P_CrossSpecialLine(&junk, 0, actor, false);
    }
    if (!junk.special)
    {
        actor->intflags |= MIF_LINEDONE;
    }
    actor->player = oldplayer;
}

void A_BetaSkullAttack(mobj_t *actor)
{
    if (!MiscActionsOn())
    {
        return;
    }
    mobj_t *target = actor->target;
    if (!target || target->type == MT_LostSoul)
    {
        return;
    }
    if (actor->info->attacksound)
    {
        Sound(actor, actor->info->attacksound);
    }
    A_FaceTarget(actor);
    const int draw = P_Random(pr_betaskullattack);
    P_DamageMobjBy(target, actor, actor, Mul32(draw % 8 + 1, actor->info->damage), DAMAGE_KIND_NONE);
}

// --- Actions of the args ---

void A_SpawnObject(mobj_t *actor)
{
    if (!ArgActionsOn())
    {
        return;
    }
    const int *a = actor->state->args;
    const int type = P_ParamThingType(a[0]);
    if (type < 0)
    {
        return;
    }
    const angle_t an = actor->angle + P_ParamAngleD1(a[1]);
    const unsigned fan = an >> ANGLETOFINESHIFT;
    const fixed_t c = finecosine[fan], s = finesine[fan];

    const fixed_t x = Add32(actor->x, Sub32(FixedMul(a[2], c), FixedMul(a[3], s)));
    const fixed_t y = Add32(actor->y, Add32(FixedMul(a[2], s), FixedMul(a[3], c)));
    const fixed_t z = Add32(actor->z, a[4]);
    mobj_t *mo = P_SpawnMobj(x, y, z, type);
    mo->angle = an;
    mo->momx = Sub32(FixedMul(a[5], c), FixedMul(a[6], s));
    mo->momy = Add32(FixedMul(a[6], c), FixedMul(a[5], s));
    mo->momz = a[7];

    constexpr uint32_t FLYING = MF_MISSILE | MF_BOUNCES;
    if (mo->info->flags & FLYING)
    {
        if (actor->info->flags & FLYING)
        {
            P_SetCountedRef(&mo->target, actor->target);
            P_SetCountedRef(&mo->tracer, actor->tracer);
        }
        else
        {
            P_SetCountedRef(&mo->target, actor);
            P_SetCountedRef(&mo->tracer, actor->target);
        }
    }
    if (!strictmode && (actor->flags_extra & MFX_COLOREDBLOOD))
    {
        mo->flags_extra |= MFX_COLOREDBLOOD;
        mo->bloodcolor = actor->bloodcolor;
    }
}

void A_MonsterProjectile(mobj_t *actor)
{
    if (!ArgActionsOn() || !actor->target)
    {
        return;
    }
    const int *a = actor->state->args;
    const int type = P_ParamThingType(a[0]);
    if (type < 0)
    {
        return;
    }
    A_FaceTarget(actor);
    mobj_t *mo = P_SpawnMissile(actor, actor->target, type);
    if (!mo)
    {
        return;
    }
    mo->angle += P_ParamAngleD1(a[1]);
    const unsigned an = mo->angle >> ANGLETOFINESHIFT;
    const fixed_t speed = mo->info->speed;
    mo->momx = FixedMul(speed, finecosine[an]);
    mo->momy = FixedMul(speed, finesine[an]);
    mo->momz = Add32(mo->momz, FixedMul(speed, P_PitchDegreesToSlope(a[2])));

    const unsigned side = (actor->angle - ANG90) >> ANGLETOFINESHIFT;
    mo->x = Add32(mo->x, FixedMul(a[3], finecosine[side]));
    mo->y = Add32(mo->y, FixedMul(a[3], finesine[side]));
    mo->z = Add32(mo->z, a[4]);
    P_SetCountedRef(&mo->tracer, actor->target);
}

void A_MonsterBulletAttack(mobj_t *actor)
{
    if (!ArgActionsOn() || !actor->target)
    {
        return;
    }
    const int *a = actor->state->args;
    const angle_t hspread = P_ParamAngleD3(a[0]);
    const angle_t vspread = P_ParamAngleD3(a[1]);

    A_FaceTarget(actor);
    Sound(actor, actor->info->attacksound);
    const fixed_t aimslope = P_AimLineAttack(actor, actor->angle, MISSILERANGE, 0);
    // Each bullet is a repeat of the thing counted and its trace draws from the tic's
    // budget; the volley stops where a guarded tic cuts it.
    for (int i = 0; i < a[2] && P_TicRepeat(); ++i)
    {
        const int damage = RollDamage(a[3], a[4]);
        const angle_t angle = actor->angle + Spread(hspread);
        const fixed_t slope = Add32(aimslope, P_PitchToSlope(Spread(vspread)));
        P_LineAttack(actor, angle, MISSILERANGE, slope, damage);
    }
}

void A_MonsterMeleeAttack(mobj_t *actor)
{
    if (!ArgActionsOn() || !actor->target)
    {
        return;
    }
    const int *a = actor->state->args;
    const fixed_t reach = a[3] ? a[3] : actor->info->meleerange;
    A_FaceTarget(actor);
    mobj_t *target = actor->target;
    if (BothFriends(actor, target))
    {
        return;
    }
    if (!MeleeReach(actor, target, reach))
    {
        return;
    }
    if (a[2])
    {
        Sound(actor, a[2]);
    }
    P_DamageMobjBy(target, actor, actor, RollDamage(a[0], a[1]), DAMAGE_KIND_MELEE);
}

void A_RadiusDamage(mobj_t *actor)
{
    if (!ArgActionsOn())
    {
        return;
    }
    const int *a = actor->state->args;
    P_RadiusAttack(actor, actor->target, a[0], a[1]);
}

void A_NoiseAlert(mobj_t *actor)
{
    if (!ArgActionsOn() || !actor->target)
    {
        return;
    }
    P_NoiseAlert(actor->target, actor);
}

void A_HealChase(mobj_t *actor)
{
    if (!ArgActionsOn())
    {
        return;
    }
    const int *a = actor->state->args;
    // A heal state the table does not hold raises nothing.
    if (!ValidState(a[0]) || !P_HealCorpse(actor, actor->info->radius, a[0], a[1]))
    {
        A_Chase(actor);
    }
}

void A_SeekTracer(mobj_t *actor)
{
    if (!ArgActionsOn() || !actor->tracer)
    {
        return;
    }
    mobj_t *dest = actor->tracer;
    if (!(dest->flags & MF_SHOOTABLE))
    {
        P_SetCountedRef(&actor->tracer, nullptr);
        return;
    }
    const int *a = actor->state->args;
    const angle_t threshold = P_ParamAngleD2(a[0]);
    const angle_t maxturn = P_ParamAngleD2(a[1]);

    const angle_t exact = R_PointToAngle2(actor->x, actor->y, dest->x, dest->y);
    angle_t delta;
    bool larger;
    if (exact > actor->angle)
    {
        delta = exact - actor->angle;
        larger = true;
    }
    else
    {
        delta = actor->angle - exact;
        larger = false;
    }
    if (delta > ANG180)
    {
        delta = 0xFFFFFFFFu - delta;
        larger = !larger;
    }
    if (delta > threshold)
    {
        delta >>= 1;
        if (delta > maxturn)
        {
            delta = maxturn;
        }
    }
    actor->angle = larger ? actor->angle + delta : actor->angle - delta;

    const unsigned an = actor->angle >> ANGLETOFINESHIFT;
    const fixed_t speed = actor->info->speed;
    actor->momx = FixedMul(speed, finecosine[an]);
    actor->momy = FixedMul(speed, finesine[an]);

    // A type of speed 0 (from data) divides by 1, as the missile aim does.
    const int64_t approx = P_AproxDistance(Sub32(dest->x, actor->x), Sub32(dest->y, actor->y));
    int64_t dist = speed != 0 ? approx / speed : approx;
    if (dist < 1)
    {
        dist = 1;
    }
    const int64_t rise = static_cast<int64_t>(dest->z) + dest->height / 2 - actor->z;
    actor->momz = static_cast<fixed_t>(static_cast<uint64_t>(rise / dist));
}

void A_FindTracer(mobj_t *actor)
{
    if (!ArgActionsOn() || actor->tracer)
    {
        return;
    }
    const int *a = actor->state->args;
    mobj_t *found = SearchBlocks(actor, P_ParamAngleD2(a[0]), a[1]);
    if (found)
    {
        P_SetCountedRef(&actor->tracer, found);
    }
}

void A_ClearTracer(mobj_t *actor)
{
    if (!ArgActionsOn())
    {
        return;
    }
    P_SetCountedRef(&actor->tracer, nullptr);
}

void A_JumpIfHealthBelow(mobj_t *actor)
{
    if (!ArgActionsOn())
    {
        return;
    }
    const int *a = actor->state->args;
    if (actor->health < a[1])
    {
        Jump(actor, a[0]);
    }
}

void A_JumpIfTargetInSight(mobj_t *actor)
{
    if (!ArgActionsOn())
    {
        return;
    }
    JumpIfInSight(actor, actor->target);
}

void A_JumpIfTracerInSight(mobj_t *actor)
{
    if (!ArgActionsOn())
    {
        return;
    }
    JumpIfInSight(actor, actor->tracer);
}

void A_JumpIfTargetCloser(mobj_t *actor)
{
    if (!ArgActionsOn())
    {
        return;
    }
    JumpIfCloser(actor, actor->target);
}

void A_JumpIfTracerCloser(mobj_t *actor)
{
    if (!ArgActionsOn())
    {
        return;
    }
    JumpIfCloser(actor, actor->tracer);
}

void A_JumpIfFlagsSet(mobj_t *actor)
{
    if (!ArgActionsOn())
    {
        return;
    }
    const int *a = actor->state->args;
    const uint32_t flags = static_cast<uint32_t>(a[1]), flags2 = static_cast<uint32_t>(a[2]);
    if ((actor->flags & flags) == flags && (actor->flags2 & flags2) == flags2)
    {
        Jump(actor, a[0]);
    }
}

void A_AddFlags(mobj_t *actor)
{
    if (!ArgActionsOn())
    {
        return;
    }
    const int *a = actor->state->args;
    ChangeFlags(actor, actor->flags | static_cast<uint32_t>(a[0]), actor->flags2 | static_cast<uint32_t>(a[1]));
}

void A_RemoveFlags(mobj_t *actor)
{
    if (!ArgActionsOn())
    {
        return;
    }
    const int *a = actor->state->args;
    ChangeFlags(actor, actor->flags & ~static_cast<uint32_t>(a[0]), actor->flags2 & ~static_cast<uint32_t>(a[1]));
}
