// The weapon actions that read their parameters from the state they run in
// (args[0] to args[7], filled by patches and DECLARE lumps with their
// defaults already applied): configurable projectiles, hitscan volleys and
// melee hits, sounds, the monster alert, ammunition use and the jumps on
// chance, ammunition and the held attack button.  None of them does
// anything at the older compatibility levels (220 and below) or on a weapon
// sprite without a state.  Random draws come from class 63, in the order
// recordings replay.
#include <algorithm>
#include <cstdint>

#include "actors/p_actions.h"
#include "actors/p_cheats.h"
#include "state/p_info.h"
#include "actors/p_inter.h"
#include "actors/p_params.h"
#include "actors/p_pspr.h"
#include "actors/p_ticcost.h"
#include "actors/p_user.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "render/r_geom.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "world/p_hitscan.h"
#include "state/g_input.h"

namespace
{

constexpr int PARAM_VERSION = 220; // the actions work above this level
constexpr int BT_ATTACK = 1;
constexpr int RUMBLE_MELEE = 7;
constexpr int RUMBLE_SOUND = 8;

// The state's arguments, or null when the actions must do nothing.
const int *Args(const psprite_t *psp)
{
    if (demo_version <= PARAM_VERSION || psp == nullptr || psp->state == nullptr)
    {
        return nullptr;
    }
    return psp->state->args;
}

const mobj_t *ViewedThing()
{
    if ((chasecam_on || freecam_on) && gamestate == GAMESTATE_LEVEL && !nodrawers)
    {
        return &povmobj;
    }
    return players[displayplayer].mo;
}

int Rumble(const player_t *player, int kind)
{
    return joy_rumble && player->mo != nullptr && player->mo == ViewedThing() ? kind : 0;
}

const weaponinfo_t &Ready(const player_t *player)
{
    const int w = player->readyweapon;
    return weaponinfo[w >= 0 && w < NUMWEAPONINFO ? w : NUMWEAPONINFO - 1];
}

// The ready weapon's ammunition count, or null for a weapon without one.
int *WeaponAmmo(player_t *player)
{
    const ammotype_t type = Ready(player).ammo;
    if (type < 0 || type >= NUMAMMO)
    {
        return nullptr;
    }
    return &player->ammo[type];
}

// Enters a state on the weapon sprite the action runs on.
void Jump(player_t *player, psprite_t *psp, int state)
{
    P_SetPspritePtr(player, static_cast<int>(psp - player->psprites), state);
}

void RecoilPitch(player_t *player)
{
    const int w = player->readyweapon;
    if (!weapon_recoilpitch || w < 0 || w >= NUMWEAPONS)
    {
        return;
    }
    int64_t pitch = recoil_values[w][1] * static_cast<int64_t>(ANG1);
    if (weapon_recoilpitch_scale_pct != 100)
    {
        pitch = pitch * weapon_recoilpitch_scale_pct / 100;
    }
    player->recoilpitch = static_cast<angle_t>(static_cast<uint32_t>(pitch));
}

// A damage computed wide, held to what a damage holds.
int DamageOf(int64_t damage)
{
    return static_cast<int>(std::clamp<int64_t>(damage, INT32_MIN, INT32_MAX));
}

// base x (draw % dice + 1); a dice of 0 counts as one side.
int Damage(int base, int draw, int dice)
{
    const int64_t roll = dice != 0 ? draw % dice + 1 : 1;
    return DamageOf(static_cast<int64_t>(base) * roll);
}

// (a - b) x spread / 255, truncated, as an angle.
angle_t Spread(int a, int b, angle_t spread)
{
    return static_cast<angle_t>(static_cast<uint64_t>(static_cast<int64_t>(a - b) * spread / 255));
}

fixed_t Along(fixed_t distance, const fixed_t *table, angle_t angle)
{
    return static_cast<fixed_t>((static_cast<int64_t>(distance) * table[angle >> ANGLETOFINESHIFT]) >> 16);
}

} // namespace

void A_WeaponProjectile(player_t *player, psprite_t *psp)
{
    const int *args = Args(psp);
    if (args == nullptr)
    {
        return;
    }
    const int type = P_ParamThingType(args[0]);
    mobj_t *mo = player->mo;
    if (mo == nullptr || type < 0)
    {
        return;
    }
    const angle_t turn = P_ParamAngleD1(args[1]);
    if (casual_play && smart_autoaim)
    {
        const angle_t an = mo->angle + turn;
        sa_zofs = args[4];
        sa_xofs = Along(args[3], finecosine, an);
        sa_yofs = Along(args[3], finesine, an);
    }
    mobj_t *th = P_SpawnPlayerMissile(mo, type);
    // The offsets describe this aim only.
    sa_xofs = sa_yofs = sa_zofs = 0;
    if (th == nullptr)
    {
        return;
    }
    th->angle += turn;
    const fixed_t speed = mobjinfo[type].speed;
    th->momx = Along(speed, finecosine, th->angle);
    th->momy = Along(speed, finesine, th->angle);
    th->momz = Add32(th->momz, static_cast<fixed_t>((static_cast<int64_t>(speed) * P_PitchDegreesToSlope(args[2])) >> 16));

    const angle_t side = mo->angle - ANG90;
    th->x = Add32(th->x, Along(args[3], finecosine, side));
    th->y = Add32(th->y, Along(args[3], finesine, side));
    th->z = Add32(th->z, args[4]);

    P_SetCountedRef(&th->tracer, linetarget);
}

void A_WeaponBulletAttack(player_t *player, psprite_t *psp)
{
    const int *args = Args(psp);
    mobj_t *mo = player->mo;
    if (args == nullptr || mo == nullptr)
    {
        return;
    }
    const angle_t hspread = P_ParamAngleD3(args[0]);
    const angle_t vspread = P_ParamAngleD3(args[1]);
    P_BulletSlope(mo);
    // Each bullet is a repeat of the thing counted and its trace draws from the tic's
    // budget; the volley stops where a guarded tic cuts it.
    for (int i = 0; i < args[2] && P_TicRepeat(); ++i)
    {
        const int damage = Damage(args[3], P_Random(pr_argactions), args[4]);
        const int a1 = P_Random(pr_argactions);
        const int a2 = P_Random(pr_argactions);
        const angle_t angle = mo->angle + Spread(a1, a2, hspread);
        const int s1 = P_Random(pr_argactions);
        const int s2 = P_Random(pr_argactions);
        const fixed_t slope = Add32(bulletslope, P_PitchToSlope(Spread(s1, s2, vspread)));
        if (player->cheats & PLAYER_CHEAT_EXPLOSIVE_HITSCAN)
        {
            explosive_shot = true;
        }
        P_LineAttack(mo, angle, MISSILERANGE, slope, damage);
    }
    RecoilPitch(player);
}

void A_WeaponMeleeAttack(player_t *player, psprite_t *psp)
{
    const int *args = Args(psp);
    mobj_t *mo = player->mo;
    if (args == nullptr || mo == nullptr)
    {
        return;
    }
    const fixed_t range = args[4] != 0 ? args[4] : mo->info->meleerange;
    int damage = Damage(args[0], P_Random(pr_argactions), args[1]);
    if (player->powers[pw_strength])
    {
        damage = DamageOf((static_cast<int64_t>(args[2]) * damage) >> 16);
    }
    const int t1 = P_Random(pr_argactions);
    const int t2 = P_Random(pr_argactions);
    const angle_t angle = mo->angle + static_cast<angle_t>((t1 - t2) * (1 << 18));

    fixed_t slope;
    if (vertical_aiming == 1)
    {
        slope = player->slope;
        P_AimLineAttack(mo, mo->angle, range, 1);
    }
    else
    {
        slope = P_AimLineAttack(mo, angle, range, static_cast<int>(MF_FRIEND));
        if (linetarget == nullptr)
        {
            slope = P_AimLineAttack(mo, angle, range, 0);
        }
        if (linetarget == nullptr && vertical_aiming == 2)
        {
            slope = player->slope;
        }
    }

    P_LineAttack(mo, angle, range, slope, damage);
    RecoilPitch(player);

    if (linetarget == nullptr)
    {
        return;
    }
    p_player_sound(mo, args[3], SFX_PITCH_FULL, Rumble(player, RUMBLE_MELEE));
    if (casual_play && comp_nomeleesnap)
    {
        return;
    }
    const angle_t before = mo->angle;
    mo->angle = R_PointToAngle2(mo->x, mo->y, linetarget->x, linetarget->y);
    player->lookangle += mo->angle - before;
}

void A_WeaponSound(player_t *player, psprite_t *psp)
{
    const int *args = Args(psp);
    if (args == nullptr)
    {
        return;
    }
    p_player_sound(args[1] ? nullptr : player->mo, args[0], SFX_PITCH_FULL, Rumble(player, RUMBLE_SOUND));
}

void A_WeaponAlert(player_t *player, psprite_t *psp)
{
    if (Args(psp) == nullptr || player->mo == nullptr)
    {
        return;
    }
    p_weapon_noise(player->mo, player->mo);
}

void A_WeaponJump(player_t *player, psprite_t *psp)
{
    const int *args = Args(psp);
    if (args == nullptr)
    {
        return;
    }
    if (P_Random(pr_argactions) < args[1])
    {
        Jump(player, psp, args[0]);
    }
}

void A_ConsumeAmmo(player_t *player, psprite_t *psp)
{
    const int *args = Args(psp);
    if (args == nullptr || (player->cheats & PLAYER_CHEAT_INFAMMO))
    {
        return;
    }
    int *ammo = WeaponAmmo(player);
    if (ammo == nullptr)
    {
        return;
    }
    const int64_t amount = args[0] != 0 ? args[0] : Ready(player).ammopershot;
    int64_t left = *ammo - amount;
    if (left < 0)
    {
        left = 0;
    }
    *ammo = left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
}

void A_CheckAmmo(player_t *player, psprite_t *psp)
{
    const int *args = Args(psp);
    if (args == nullptr)
    {
        return;
    }
    const int *ammo = WeaponAmmo(player);
    if (ammo == nullptr)
    {
        return;
    }
    const int amount = args[1] != 0 ? args[1] : Ready(player).ammopershot;
    if (*ammo < amount)
    {
        Jump(player, psp, args[0]);
    }
}

void A_RefireTo(player_t *player, psprite_t *psp)
{
    const int *args = Args(psp);
    if (args == nullptr)
    {
        return;
    }
    if (!args[1] && !(player->cheats & PLAYER_CHEAT_INFAMMO))
    {
        const int *ammo = WeaponAmmo(player);
        if (ammo != nullptr && *ammo < Ready(player).ammopershot)
        {
            return;
        }
    }
    if ((player->cmd.buttons & BT_ATTACK) && player->pendingweapon == WP_NOCHANGE && player->health > 0)
    {
        Jump(player, psp, args[0]);
    }
}

void A_GunFlashTo(player_t *player, psprite_t *psp)
{
    const int *args = Args(psp);
    if (args == nullptr)
    {
        return;
    }
    if (!args[1] && player->mo != nullptr && S_PLAY_ATK2 < num_states)
    {
        P_SetMobjState(player->mo, S_PLAY_ATK2);
    }
    P_SetPspritePtr(player, PSPRITE_FLASH, args[0]);
}
