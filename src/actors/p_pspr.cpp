// The player's two weapon sprites as state machines over the shared state
// table: entering states (with their fixed offsets and actions), raising and
// lowering weapons, the weapon chosen when the current one runs dry, the
// ammunition test, the ready state with its firing and classic bob,
// refiring, the muzzle flash with its recoil thrust and the light actions.
// The order of every step follows what recordings replay.
#include <cstdint>
#include <vector>

#include "state/info_sounds.h"
#include "actors/p_actions.h"
#include "actors/p_cheats.h"
#include "state/p_info.h"
#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "actors/p_pspr.h"
#include "actors/p_ticcost.h"
#include "actors/p_user.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_fixed.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_optbind.h"
#include "state/g_hooks.h"
#include "state/g_input.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "screens/st_stuff.h"

int switch_interrupted;
int weapon_ready;
int lastshottic = -1000;
int deh_bfg_cells_per_shot = 40;

const int recoil_values[NUMWEAPONS][2] = {
    {10, 0}, {10, 2}, {30, 4}, {10, 2}, {100, 7}, {20, 2}, {100, 9}, {0, -1}, {80, 7},
};

void (*p_weapon_noise)(mobj_t *target, mobj_t *emitter) = [](mobj_t *target, mobj_t *emitter) {
    P_NoiseAlert(target, emitter);
};

namespace
{

constexpr int BT_ATTACK = 1;

bool SxFix()
{
    return sx_fix && !strictmode;
}

fixed_t BaseSxf()
{
    return SxFix() ? -FRACUNIT : 0;
}

bool Interruptible()
{
    return casual_play && weapswitch_interruption;
}

const mobj_t *ViewedThing()
{
    if ((chasecam_on || freecam_on) && gamestate == GAMESTATE_LEVEL && !nodrawers)
    {
        return &povmobj;
    }
    return players[displayplayer].mo;
}

int WeaponRumble(const player_t *player, int kind)
{
    return joy_rumble && player->mo != nullptr && player->mo == ViewedThing() ? kind : 0;
}

// The weapon row of a weapon number; numbers out of range use the empty
// last row.
const weaponinfo_t &Info(int weapon)
{
    return weaponinfo[weapon >= 0 && weapon < NUMWEAPONINFO ? weapon : NUMWEAPONINFO - 1];
}

void SetPlayerState(player_t *player, int stnum)
{
    if (player->mo != nullptr && stnum < num_states)
    {
        P_SetMobjState(player->mo, stnum);
    }
}

int MobjStateNum(const mobj_t *mo)
{
    return mo->state != nullptr ? static_cast<int>(mo->state - states) : -1;
}

bool Shareware()
{
    return gamemode == GAMEMODE_SHAREWARE;
}

bool SsgAllowed()
{
    return gamemode == GAMEMODE_COMMERCIAL || (!critical && !strictmode && vark1_ssg && have_ssg);
}

// The firing step of the ready, refire and reload actions.
void FireWeapon(player_t *player)
{
    if (!P_CheckAmmo(player))
    {
        return;
    }
    SetPlayerState(player, S_PLAY_ATK1);
    const weaponinfo_t &info = Info(player->readyweapon);
    P_SetWeaponSprite(player, info.attackstate);
    if (!(info.flags & WEAPON_SILENT))
    {
        p_weapon_noise(player->mo, player->mo);
    }
    lastshottic = gametic;
}

// Whether the choice of a preference list applies (classic rule).
bool ChoiceApplies(const player_t *p, int choice, int bfg_cells, int ssg_shells, bool strictly_more)
{
    const int cells = p->ammo[AMMO_CELL];
    const int shells = p->ammo[AMMO_SHELL];
    switch (choice)
    {
    case 0: return true;
    case 1: return p->powers[pw_strength] != 0;
    case 2: return p->ammo[AMMO_CLIP] != 0;
    case 3: return p->weaponowned[WP_SHOTGUN] && shells != 0;
    case 4: return p->weaponowned[WP_CHAINGUN] && p->ammo[AMMO_CLIP] != 0;
    case 5: return p->weaponowned[WP_MISSILE] && p->ammo[AMMO_ROCKET] != 0;
    case 6: return p->weaponowned[WP_PLASMA] && cells != 0 && !Shareware();
    case 7:
        return p->weaponowned[WP_BFG] && !Shareware() && (strictly_more ? cells > bfg_cells : cells >= bfg_cells);
    case 8: return p->weaponowned[WP_CHAINSAW] != 0;
    case 9:
        return p->weaponowned[WP_SUPERSHOTGUN] &&
               (strictly_more ? shells > ssg_shells : shells >= ssg_shells) && SsgAllowed();
    default: return false;
    }
}

constexpr int choice_weapon[10] = {WP_FIST, WP_FIST, WP_PISTOL, WP_SHOTGUN, WP_CHAINGUN,
                                   WP_MISSILE, WP_PLASMA, WP_BFG, WP_CHAINSAW, WP_SUPERSHOTGUN};

// Choice i (0..9) of list row; the tenth entry of either list is 0.
int Preference(int row, int i)
{
    return i < 9 ? weapon_preferences[row][i] : 0;
}

} // namespace

void P_SetWeaponSprite(player_t *player, int stnum)
{
    const weaponinfo_t &info = Info(player->readyweapon);
    if (stnum == info.raisingstate)
    {
        player->switching = WEAPSWITCH_RAISING;
    }
    else if (stnum == info.loweringstate)
    {
        player->switching = WEAPSWITCH_LOWERING;
    }
    P_SetPspritePtr(player, PSPRITE_WEAPON, stnum);
}

namespace
{

// Weapon sprite changes made by the actions of states being entered, one
// inside the other: how deep, whether a cut was shown since the outermost
// began, and per depth the states its chain entered.
int psprite_nesting;
bool psprite_cut_shown;
struct psprite_chain_t
{
    std::vector<uint8_t> seen; // per state
    std::vector<int> entered;  // the states marked, to clear them
};
// Actions that keep setting the sprite again from states of no duration
// (a refire into a zero-tic firing state) stop this deep, as a cycle does:
// the change past it enters its state without running the action.
constexpr int kMaxPspriteNesting = 16;
psprite_chain_t psprite_chains[kMaxPspriteNesting];

// Enters the state (with its offsets) without running its action; false
// when the number leaves the sprite without a state.
bool EnterPspriteState(psprite_t *psp, int &stnum)
{
    if (stnum <= 0 || stnum >= num_states)
    {
        // A state number outside the table removes the sprite as the null
        // state does.
        psp->state = nullptr;
        return false;
    }
    if (stnum == S_BFG1 && ((classic_bfg && !strictmode) || beta_emulation) && S_OLDBFG1 < num_states)
    {
        stnum = S_OLDBFG1;
    }
    state_t *state = &states[stnum];
    psp->state = state;
    psp->tics = state->tics;
    if (state->misc1)
    {
        // Offsets in whole units; a patched offset wraps as the position
        // it becomes does.
        psp->sx = psp->sx2 = Mul32(state->misc1, FRACUNIT);
        psp->sy = psp->sy2 = Mul32(state->misc2, FRACUNIT);
        if (SxFix())
        {
            psp->sx2 = Sub32(psp->sx2, FRACUNIT);
        }
        psp->sxf = psp->sx2;
        psp->syf = psp->sy2;
    }
    return true;
}

// A cut change stays in its state for at least a tic, so that the chains
// it is nested in end and the sprite runs on from there on the next tic.
void EnterPspriteStateForATic(psprite_t *psp, int stnum)
{
    if (EnterPspriteState(psp, stnum) && psp->tics == 0)
    {
        psp->tics = 1;
    }
}

} // namespace

void P_SetPspritePtr(player_t *player, int position, int stnum)
{
    psprite_t *psp = &player->psprites[position];
    if (psprite_nesting >= kMaxPspriteNesting)
    {
        P_ShowStateCut(psprite_cut_shown);
        EnterPspriteStateForATic(psp, stnum);
        return;
    }
    psprite_chain_t &chain = psprite_chains[psprite_nesting];
    if (chain.seen.size() < static_cast<size_t>(num_states > 0 ? num_states : 1))
    {
        chain.seen.resize(static_cast<size_t>(num_states > 0 ? num_states : 1), 0);
    }
    // One change deeper until it is left, however it is (also when a quit
    // unwinds from a step of an action): the depth back, its chain's marks
    // cleared, and a cycle told again once the outermost change is left.
    struct deeper_t
    {
        psprite_chain_t &chain;
        explicit deeper_t(psprite_chain_t &c) : chain(c) { ++psprite_nesting; }
        ~deeper_t()
        {
            --psprite_nesting;
            if (psprite_nesting == 0)
            {
                psprite_cut_shown = false;
            }
            for (int entered : chain.entered)
            {
                chain.seen[static_cast<size_t>(entered)] = 0;
            }
            chain.entered.clear();
        }
        deeper_t(const deeper_t &) = delete;
        deeper_t &operator=(const deeper_t &) = delete;
    } deeper{chain};
    for (;;)
    {
        if (!P_TicEnter())
        {
            EnterPspriteStateForATic(psp, stnum);
            break;
        }
        if (!EnterPspriteState(psp, stnum))
        {
            break;
        }
        chain.seen[static_cast<size_t>(stnum)] = 1;
        chain.entered.push_back(stnum);
        const state_t *state = psp->state;
        if (state->action > ACT_NULL && state->action < NUMACTIONS && actiondefs[state->action].weapon)
        {
            {
                const tic_action_run_t run;
                actiondefs[state->action].weapon(player, psp);
            }
            if (psp->state == nullptr)
            {
                break;
            }
        }
        stnum = psp->state->nextstate;
        if (psp->tics)
        {
            break;
        }
        // A chain of zero-tic states that comes back to a state it entered
        // stops in the state it is in, as a thing's does.
        if (stnum > 0 && stnum < num_states && chain.seen[static_cast<size_t>(stnum)])
        {
            varkprintf(nullptr, 0, "Warning: State Cycle Detected");
            break;
        }
    }
}

void P_BringUpWeapon(player_t *player)
{
    if (player->pendingweapon == WP_NOCHANGE)
    {
        player->pendingweapon = player->readyweapon;
    }
    if (player->pendingweapon == WP_CHAINSAW)
    {
        p_player_sound(player->mo, sfx_sawup, SFX_PITCH_HALF, WeaponRumble(player, 7));
    }
    if (player->pendingweapon > WP_SUPERSHOTGUN)
    {
        I_Printf(PRINT_WARNING, "P_BringUpWeapon: weaponinfo overrun has occurred.");
    }
    const int newstate = Info(player->pendingweapon).raisingstate;
    player->pendingweapon = WP_NOCHANGE;
    psprite_t *psp = &player->psprites[PSPRITE_WEAPON];
    if (switch_interrupted)
    {
        switch_interrupted = 0;
    }
    else
    {
        psp->sy = psp->sy2 = psp->oldsy2 = demo_version >= 203 ? 130 * FRACUNIT : WEAPONBOTTOM;
    }
    psp->syf = 0;
    psp->sxf = BaseSxf();
    psp->dy = psp->wix = psp->wiy = 0;
    P_SetWeaponSprite(player, newstate);
}

bool P_CheckAmmo(player_t *player)
{
    if (player->cheats & PLAYER_CHEAT_INFAMMO)
    {
        return true;
    }
    const weaponinfo_t &info = Info(player->readyweapon);
    if (demo_version > 220)
    {
        return info.ammo == AMMO_NONE || player->ammo[info.ammo] >= info.ammopershot;
    }
    int needed = 1;
    if (player->readyweapon == WP_BFG)
    {
        needed = deh_bfg_cells_per_shot;
    }
    else if (player->readyweapon == WP_SUPERSHOTGUN)
    {
        needed = 2;
    }
    if (info.ammo == AMMO_NONE || (info.ammo < NUMAMMO && player->ammo[info.ammo] >= needed))
    {
        return true;
    }
    if (demo_version < 200)
    {
        player->pendingweapon = P_SwitchWeapon(player);
        P_SetWeaponSprite(player, info.loweringstate);
    }
    return false;
}

int P_SwitchWeapon(player_t *player)
{
    currently_active = 0;
    nextweapon_state = 0;
    players[consoleplayer].nextweapon = frame_hooks.adjust_selection(player->readyweapon);
    if (!(force_carousel == 2 ||
          (force_carousel == 1 && (chasecam_on || (freecam_on && gamestate == GAMESTATE_LEVEL)))))
    {
        last_index = -1;
        last_time = 0;
        distance = 0;
        duration = 0;
    }

    if (demo_version < 200)
    {
        for (int i = 0; i < 10; i++)
        {
            const int choice = Preference(1, i);
            if (choice >= 0 && choice <= 9 && ChoiceApplies(player, choice, 40, 2, true))
            {
                return choice_weapon[choice];
            }
        }
        return WP_NOCHANGE;
    }
    if (demo_version <= 220)
    {
        int result = player->readyweapon;
        for (int i = 0; i < 10; i++)
        {
            const int choice = Preference(0, i);
            if (choice >= 0 && choice <= 9 && ChoiceApplies(player, choice, 40, 2, false))
            {
                result = choice_weapon[choice];
                if (result != player->readyweapon)
                {
                    break;
                }
            }
        }
        return result;
    }
    for (int i = 0; i < 10; i++)
    {
        const int choice = Preference(0, i);
        if (choice < 0 || choice > 9)
        {
            continue;
        }
        const int w = choice_weapon[choice];
        const weaponinfo_t &info = weaponinfo[w];
        bool ok = player->weaponowned[w] &&
                  (info.ammo == AMMO_NONE || (info.ammo < NUMAMMO && player->ammo[info.ammo] >= info.ammopershot));
        if (choice == 1 && !player->powers[pw_strength])
        {
            ok = false;
        }
        if ((w == WP_PLASMA || w == WP_BFG) && Shareware())
        {
            ok = false;
        }
        if (w == WP_SUPERSHOTGUN && !SsgAllowed())
        {
            ok = false;
        }
        if (ok && w != player->readyweapon)
        {
            return w;
        }
    }
    return player->readyweapon;
}

void A_Lower(player_t *player, psprite_t *psp)
{
    if (Interruptible() && player->pendingweapon == player->readyweapon && player->health != 0)
    {
        switch_interrupted = 1;
        P_BringUpWeapon(player);
        return;
    }
    const fixed_t step = (player->cheats & PLAYER_CHEAT_FASTWEAPS) ? 12 * FRACUNIT : 6 * FRACUNIT;
    psp->sy2 += step;
    if (psp->sy2 > WEAPONBOTTOM)
    {
        psp->sy2 = WEAPONBOTTOM;
    }
    psp->sy += step;
    if (psp->sy < WEAPONBOTTOM)
    {
        return;
    }
    if (player->playerstate == PLAYER_DEAD)
    {
        psp->sy = psp->sy2 = WEAPONBOTTOM;
        return;
    }
    if (!player->health)
    {
        P_SetWeaponSprite(player, 0);
        return;
    }
    if ((player->pendingweapon >= 0 && player->pendingweapon <= WP_SUPERSHOTGUN) || demo_version <= 220)
    {
        player->lastweapon = player->readyweapon;
        player->readyweapon = player->pendingweapon;
    }
    P_BringUpWeapon(player);
}

void A_Raise(player_t *player, psprite_t *psp)
{
    if (Interruptible() && player->pendingweapon != WP_NOCHANGE &&
        (player->pendingweapon != player->readyweapon || player->switching != WEAPSWITCH_RAISING))
    {
        switch_interrupted = 1;
        P_SetWeaponSprite(player, Info(player->readyweapon).loweringstate);
        return;
    }
    const fixed_t step = (player->cheats & PLAYER_CHEAT_FASTWEAPS) ? 12 * FRACUNIT : 6 * FRACUNIT;
    psp->sy -= step;
    if (psp->sy > WEAPONTOP)
    {
        psp->sy2 -= step;
        if (psp->sy2 < WEAPONTOP)
        {
            psp->sy2 = WEAPONTOP;
        }
        return;
    }
    psp->sy = psp->sy2 = WEAPONTOP;
    P_SetWeaponSprite(player, Info(player->readyweapon).readystate);
}

void A_WeaponReady(player_t *player, psprite_t *psp)
{
    mobj_t *mo = player->mo;
    if (mo != nullptr)
    {
        const int st = MobjStateNum(mo);
        if (st == S_PLAY_ATK1 || st == S_PLAY_ATK2)
        {
            SetPlayerState(player, S_PLAY);
        }
    }
    if (player->readyweapon == WP_CHAINSAW && S_SAW < num_states && psp->state == &states[S_SAW])
    {
        p_player_sound(mo, sfx_sawidl, SFX_PITCH_HALF, WeaponRumble(player, 7));
    }
    if (player->pendingweapon == WP_NOCHANGE && player->health)
    {
        player->switching = WEAPSWITCH_NONE;
    }
    else if (Interruptible() && player->pendingweapon == player->readyweapon && player->health)
    {
        player->pendingweapon = WP_NOCHANGE;
    }
    else
    {
        P_SetWeaponSprite(player, Info(player->readyweapon).loweringstate);
        return;
    }
    if (player->cmd.buttons & BT_ATTACK)
    {
        if (!player->attackdown || !(Info(player->readyweapon).flags & WEAPON_NOAUTOFIRE))
        {
            player->attackdown = 1;
            FireWeapon(player);
            return;
        }
    }
    else
    {
        player->attackdown = 0;
    }
    psp->sxf = BaseSxf();
    psp->syf = 0;
    weapon_ready = 1;
    const int a = Mul32(128, leveltime) & FINEMASK;
    const int64_t bob = player->bob;
    psp->sx = FRACUNIT + static_cast<fixed_t>((bob * finecosine[a]) >> 16);
    psp->sy = WEAPONTOP + static_cast<fixed_t>((bob * finesine[a & (FINEANGLES / 2 - 1)]) >> 16);
}

void A_ReFire(player_t *player, psprite_t *)
{
    if ((player->cmd.buttons & BT_ATTACK) &&
        (player->pendingweapon == WP_NOCHANGE || (Interruptible() && player->pendingweapon == player->readyweapon)) &&
        player->health)
    {
        player->refire++;
        FireWeapon(player);
    }
    else
    {
        player->refire = 0;
        P_CheckAmmo(player);
    }
}

void A_CheckReload(player_t *player, psprite_t *)
{
    if (player->cheats & PLAYER_CHEAT_INFAMMO)
    {
        return;
    }
    if (demo_version <= 220)
    {
        P_CheckAmmo(player);
        return;
    }
    const weaponinfo_t &info = Info(player->readyweapon);
    if (info.ammo != AMMO_NONE && info.ammo < NUMAMMO && player->ammo[info.ammo] < info.ammopershot)
    {
        sarn_weapon_state_injection = 1;
        P_SetWeaponSprite(player, info.loweringstate);
    }
}

void A_FireSomething(player_t *player, int offset)
{
    P_SetPspritePtr(player, PSPRITE_FLASH, Info(player->readyweapon).flashstate + offset);
    mobj_t *mo = player->mo;
    if (mo == nullptr || (mo->flags & MF_NOCLIP) || !weapon_recoil || (demo_version <= 202 && compatibility))
    {
        return;
    }
    if (player->readyweapon < 0 || player->readyweapon >= NUMWEAPONS)
    {
        return;
    }
    const int64_t thrust = recoil_values[player->readyweapon][0];
    const unsigned an = (mo->angle + ANG180) >> ANGLETOFINESHIFT;
    mo->momx = Add32(mo->momx, static_cast<fixed_t>((finecosine[an] * thrust * 2048) >> 16));
    mo->momy = Add32(mo->momy, static_cast<fixed_t>((finesine[an] * thrust * 2048) >> 16));
}

void A_GunFlash(player_t *player, psprite_t *)
{
    SetPlayerState(player, S_PLAY_ATK2);
    A_FireSomething(player, 0);
}

void A_Light0(player_t *player, psprite_t *)
{
    player->extralight = 0;
}

void A_Light1(player_t *player, psprite_t *)
{
    player->extralight = 1;
}

void A_Light2(player_t *player, psprite_t *)
{
    player->extralight = 2;
}

void P_KestroResetWeaponInertia(void)
{
    weapon_inertia_scale = weapon_inertia_scale_pct * 600;
    weapon_inertia_fire_scale = weapon_inertia_fire_scale_pct * 600;
    if (gamestate == GAMESTATE_LEVEL && playeringame[displayplayer])
    {
        psprite_t *psp = &players[displayplayer].psprites[PSPRITE_WEAPON];
        psp->wix = 0;
        psp->wiy = 0;
    }
}
