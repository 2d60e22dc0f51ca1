// The later steps of the player's tic and the death view: the damage,
// secrets and exits of the sector the player stands in, weapon changes and
// use presses from the ticcmd, the counters of powers and flashes with the
// per-tic cheats and the fixed colormap, and the dead player's camera that
// turns toward the killer until use respawns them or reloads the last save.
// The ticcmd comes from recordings and network peers: a weapon number
// outside the weapon table is ignored.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "actors/p_cheats.h"
#include "actors/p_deh.h"
#include "actors/p_inter.h"
#include "core/m_array.h"
#include "state/info_sounds.h"
#include "actors/p_ticcost.h"
#include "actors/p_user.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "core/d_event.h"
#include "state/g_hooks.h"
#include "state/m_inputids.h"
#include "state/g_complevel.h"
#include "state/g_optbind.h"

#include "state/g_input.h"
#include "render/r_data.h"
#include "render/r_geom.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "actors/p_usehooks.h"
#include "world/p_trace.h"
#include "world/p_maputl.h"
#include "render/r_settings.h"
#include "screens/st_settings.h"


// P_UseLines calls both traversers through these pointers. The second runs only when the trace
// with the first has returned true, and a false result from it plays the "no way" sound.
bool (*p_use_traverse)(intercept_t *) = PTR_UseTraverse;
bool (*p_noway_traverse)(intercept_t *) = PTR_NoWayTraverse;

namespace
{

// The dead player's view turns by this much each tic, so a killer straight behind is faced after
// about 36 tics.
constexpr angle_t ANG5 = ANG90 / 18;
// A full circle is 2^32, so one degree is about 11930464. Half of that is the pitch step per tic
// of the death view.
constexpr angle_t HALF_DEGREE = 11930464u / 2;
// Kept in fixed point. P_UseLines shifts it back to 64 whole units before multiplying by a sine,
// since a product of two fixed-point values would overflow 32 bits.
constexpr fixed_t USERANGE = 64 * FRACUNIT;
constexpr int INVERSECOLORMAP = 32;
constexpr int NIGHTCOLORMAP = 33;
// Reloaded on each tic that finds a target. Once the target is lost the pitch is held until the
// count runs out, and then it drifts back to level.
constexpr int LOCKON_TICS = 21;

// Vertical lock-on: tics left of the lock, and the tic it was last stepped.
int lock_time;
// Starts at -1, which matches no level time from 0 up.
int lock_stamp = -1;
// Edge flag of the slow-motion input.
bool slowmo_down;

// Reads the upper half of the circle as negative, so 270 degrees becomes -90. Pitches above and
// below level can then be compared and subtracted around zero.
int32_t SignedAngle(angle_t a)
{
    return static_cast<int32_t>(a);
}

// Takes 64 bits so that a sum of angles can't wrap before it is compared. The result lies within
// max_pitch_angle on both sides of level.
angle_t ClampPitch(int64_t pitch)
{
    const int64_t limit = SignedAngle(max_pitch_angle);
    pitch = pitch > limit ? limit : pitch < -limit ? -limit : pitch;
    return static_cast<angle_t>(static_cast<int32_t>(pitch));
}

// Damage kind of the floor: 1 slime, 2 lava, else 0.
int FloorKind(const sector_t *sector)
{
    // The floor picture indexes the terrain table, so a missing table or a number outside the
    // flats counts as a plain floor.
    if (flatterrain == nullptr || sector->floorpic < 0 || sector->floorpic >= numflats)
    {
        return 0;
    }
    switch (flatterrain[sector->floorpic])
    {
    case TERRAIN_SLIME:
        return 1;
    case TERRAIN_LAVA:
        return 2;
    default:
        return 0;
    }
}

// True on one tic in 32 of the level clock (0, 32, 64 and so on). The clock is shared, so all
// players on damaging floors are hurt on the same tics, however long each has stood there.
bool Every32()
{
    return (leveltime & 31) == 0;
}

// The two null arguments name no other thing as the cause. The kind is the value from FloorKind.
void Hurt(player_t *player, int damage, int kind)
{
    p_player_damage(player->mo, nullptr, nullptr, damage, kind);
}

// The 20-point floors: iron feet protect except for a small chance.
bool HurtsThroughSuit(const player_t *player)
{
    // The random number is drawn only while the suit is worn, and the callers test Every32 first.
    // Reordering these tests would change how many numbers are drawn and put recordings out of
    // step.
    return !player->powers[pw_ironfeet] || P_Random(25) <= 4;
}

// Skips players who are not in the game or have no body. The exit floors call it just before they
// complete the level.
void KillEveryone(int kind)
{
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (playeringame[i] && players[i].mo != nullptr)
        {
            p_player_damage(players[i].mo, nullptr, nullptr, 10000, kind);
        }
    }
}

// Doesn't touch the sector. Each caller must clear the secret mark itself, or the same secret
// would count again on the next tic.
void FoundSecret(player_t *player)
{
    ++player->secretcount;
    P_SecretRevealed(player);
}

// Modification time in whole seconds; 0 when the file is missing.
long long FileSeconds(const char *path)
{
    struct stat st;
    // A null path gives 0 like a missing file, so LoadLastSave can pass names it never built.
    if (path == nullptr || stat(path, &st) != 0)
    {
        return 0;
    }
    return static_cast<long long>(st.st_mtim.tv_sec);
}

// Death with a save to return to: the auto-save when it is newer than the
// slot's file, else the slot; without either the player respawns.
void LoadLastSave(player_t *player)
{
    // Both names are owned by this function until one is handed to savename. Whatever is still
    // held at the end is freed there.
    char *autoname = autosave ? G_AutoSaveName() : nullptr;
    char *slotname = savegameslot >= 0 ? G_SaveGameName(savegameslot) : nullptr;
    const long long autotime = FileSeconds(autoname);
    const long long slottime = FileSeconds(slotname);
    char *chosen = nullptr;
    // Times are whole seconds and the comparison is strict, so when both files were written in the
    // same second the slot is loaded.
    if (autoname != nullptr && autotime != 0 && autotime > slottime)
    {
        gameaction = GAMEACTION_LOAD_AUTOSAVE;
        chosen = autoname;
        // Ownership moves to savename. Without this null the free at the end would release the
        // string that savename points to.
        autoname = nullptr;
    }
    else if (savegameslot >= 0)
    {
        gameaction = GAMEACTION_LOAD_GAME;
        chosen = slotname;
        slotname = nullptr;
    }
    else
    {
        player->playerstate = PLAYER_REBORN;
    }
    if (chosen != nullptr)
    {
        std::free(savename);
        savename = chosen;
    }
    std::free(autoname);
    std::free(slotname);
    forced_loadgame = 0;
    command_loadgame = 0;
}

void ChangeWeapon(player_t *player)
{
    const int buttons = player->cmd.buttons;
    const bool vanilla = demo_version < 200;
    int newweapon = buttons >> BUTTON_WEAPON_SHIFT;
    if (vanilla)
    {
        // Old recordings carry three bits of weapon number, so 8 would wrap to 0. The toggles
        // below pick the second weapon that shares a number.
        newweapon &= 7;
    }
    // Recordings and peers may carry any number: only rows of the table
    // are weapons.
    if (newweapon < 0 || newweapon >= NUMWEAPONS)
    {
        return;
    }
    if (vanilla)
    {
        // The hook is asked last, so it is consulted only when the fist was requested and a
        // chainsaw is owned.
        if (newweapon == WP_FIST && player->weaponowned[WP_CHAINSAW] && frame_hooks.toggle_fist_chainsaw(player, true))
        {
            newweapon = WP_CHAINSAW;
        }
        // Outside the commercial game the super shotgun needs its option and have_ssg, and is
        // ruled out in strict mode and when critical is set.
        if ((gamemode == GAMEMODE_COMMERCIAL || (!strictmode && !critical && vark1_ssg && have_ssg)) &&
            newweapon == WP_SHOTGUN && player->weaponowned[WP_SUPERSHOTGUN] && frame_hooks.toggle_shotgun_ssg(player, true))
        {
            newweapon = WP_SUPERSHOTGUN;
        }
    }
    // Asking for the weapon already in hand does nothing, except in casual play with interruption
    // on, where it can replace a pending change.
    if (player->weaponowned[newweapon] &&
        (newweapon != player->readyweapon || (casual_play && weapswitch_interruption)))
    {
        if ((newweapon != WP_PLASMA && newweapon != WP_BFG) || gamemode != GAMEMODE_SHAREWARE)
        {
            // Only the request is stored here; readyweapon stays as it is.
            player->pendingweapon = newweapon;
        }
    }
}

// Whether a power's count shows its effect (not blinking off).
bool Shows(int count)
{
    // The two thresholds differ only at a count of 128: above 127 it still shows, otherwise it
    // falls to the bit test and is hidden. Below that, bit 8 blinks in runs of eight tics: 127 to
    // 120 on, 119 to 112 off.
    const int threshold = comp_powerrunout && !strictmode ? 127 : 128;
    return count > threshold || (count & 8);
}

// The first matching power wins, so the order of the tests is the priority. The infrared argument
// is the map for the light visor and is not used under beta emulation.
int ClassicColormap(const player_t *player, int infrared)
{
    const int *powers = player->powers;
    if (beta_emulation)
    {
        if (Shows(powers[pw_infrared]))
        {
            return INVERSECOLORMAP;
        }
        if (Shows(powers[pw_invisibility]))
        {
            return NIGHTCOLORMAP;
        }
        // Under beta emulation invulnerability has no steady map. It shows only as blinking in its
        // last 127 tics.
        if (powers[pw_invulnerability] > 0 && powers[pw_invulnerability] < 128 && (powers[pw_invulnerability] & 8))
        {
            return NIGHTCOLORMAP;
        }
        return 0;
    }
    if (Shows(powers[pw_invulnerability]))
    {
        return INVERSECOLORMAP;
    }
    if (Shows(powers[pw_infrared]))
    {
        return infrared;
    }
    return 0;
}

void ShowLineTarget(player_t *player)
{
    mobj_t *mo = player->mo;
    const fixed_t range = (casual_play ? 2048 : 1024) * FRACUNIT;
    // This aim only feeds a message, so its cost is kept out of the tic's budget and the count is
    // restored right after.
    const int counting = P_SetTicBudgetAside();
    {
        const intercepts_emulation_off_t view_trace;
        P_AimLineAttack(mo, mo->angle, range, 0);
    }
    P_RestoreTicBudget(counting);
    if (linetarget != nullptr)
    {
        char text[80];
        DEH_snprintf(text, sizeof text, "Type: %i - Health: %i/%i", linetarget->type, linetarget->health,
                      linetarget->info != nullptr ? linetarget->info->health : 0);
        p_player_message(player, 0, text);
    }
}

void ShowPosition(player_t *player)
{
    if (player != &players[consoleplayer])
    {
        return;
    }
    const mobj_t *mo = player->mo;
    char text[120];
    // Map positions have 16 fraction bits, hence the division by 65536. The angle is scaled from
    // 2^32 to 360 degrees, so 0x40000000 prints as 90.
    DEH_snprintf(text, sizeof text, "X=%.10f Y=%.10f A=%-.0f", mo->x / 65536.0, mo->y / 65536.0,
                  mo->angle * (360.0 / 4294967296.0));
    p_player_message(player, 0, text);
}

} // namespace

// The aim trace of the vertical lock-on reaches as far as the ready
// weapon's attack (from the weapon analysis), at most the autoaim range; a
// weapon that fires damaging projectiles (-1) uses the autoaim range.
fixed_t P_LockonRange(const player_t *player)
{
    // Computed in 64 bits. In casual play a comp_longautoaim of 1 gives 2048 units instead of
    // 1024.
    const int64_t autoaim = (casual_play ? static_cast<int64_t>(comp_longautoaim) + 1 : 1) * 1024 * FRACUNIT;
    const int w = player->readyweapon;
    if (w < 0 || w >= NUMWEAPONINFO)
    {
        return static_cast<fixed_t>(autoaim);
    }
    const fixed_t range = weaponinfo[w].analysis.range;
    return range == -1 || range > autoaim ? static_cast<fixed_t>(autoaim) : range;
}

// A weapon that only fires projectiles aims, in casual play with smart
// autoaim, as its chosen projectile would: the trace carries that type's
// size from where the projectile would start.
bool P_SetUpSmartAim(const player_t *player)
{
    const int w = player->readyweapon;
    if (!casual_play || !smart_autoaim || w < 0 || w >= NUMWEAPONINFO)
    {
        return false;
    }
    const weapon_analysis_t &a = weaponinfo[w].analysis;
    // Mixed weapons with a hitscan attack keep the normal aim. The type is range-checked because
    // it indexes mobjinfo below.
    if (a.hitscan || array_size(a.projectiles) == 0 || a.projectile < 0 || a.projectile >= num_mobj_types)
    {
        return false;
    }
    const mobj_t *mo = player->mo;
    // From here on the aim state is global. A caller that gets true must reset
    // firing_player_projectile and the sa_ values after its trace, as P_VerticalLockon does.
    firing_player_projectile = 1;
    sa_x = Add32(mo->x, sa_xofs);
    sa_y = Add32(mo->y, sa_yofs);
    // The start is 32 units above the feet, lowered by the crouch and shifted by the weapon's own
    // offset.
    sa_z = Add32(Sub32(Add32(mo->z, 32 * FRACUNIT), player->crouchoffset), sa_zofs);
    sa_r = mobjinfo[a.projectile].radius;
    sa_h = mobjinfo[a.projectile].height;
    return true;
}

// Aims for a target, turns it into a wanted pitch, and moves the current pitch part of the way
// there. The slope is derived last, so it matches the pitch just set.
void P_VerticalLockon(player_t *player)
{
    mobj_t *mo = player->mo;
    if (player != &players[displayplayer])
    {
        player->pitch = 0;
        return;
    }
    // The stamp lets the timer step once per level tic, even if this is called several times
    // within the same tic.
    if (lock_stamp != leveltime && lock_time > 0)
    {
        --lock_time;
    }
    lock_stamp = leveltime;

    const fixed_t range = P_LockonRange(player);
    const bool smart = P_SetUpSmartAim(player);
    // Only the display player's machine aims here: the aim draws nothing
    // from the tic's budget, which every player of a net game counts alike.
    const int counting = P_SetTicBudgetAside();
    P_AimLineAttack(mo, mo->angle, range, demo_version > COMPLEVEL_SARN ? static_cast<int>(MF_FRIEND) : 0);
    if (linetarget == nullptr && !no_hor_autoaim && !vertical_aiming)
    {
        // The side tries are 2^26 angle units off, about 5.6 degrees. They run only when the
        // straight aim found nothing and neither option rules them out.
        P_AimLineAttack(mo, mo->angle + (1u << 26), range, 0);
        if (linetarget == nullptr)
        {
            P_AimLineAttack(mo, mo->angle - (1u << 26), range, 0);
        }
    }
    P_RestoreTicBudget(counting);
    // Left set, these globals would make later aim traces behave as if a projectile were being
    // fired.
    if (smart)
    {
        firing_player_projectile = 0;
        sa_x = sa_y = sa_z = sa_r = sa_h = 0;
    }

    int64_t wanted = 0;
    if (linetarget != nullptr)
    {
        lock_time = LOCKON_TICS;
        const mobj_t *t = linetarget;
        fixed_t dist = P_AproxDistance(Sub32(t->x, mo->x), Sub32(t->y, mo->y));
        // A target at the same spot would give a distance near zero and a meaningless angle, so at
        // least one unit is used.
        if (dist < FRACUNIT)
        {
            dist = FRACUNIT;
        }
        const fixed_t mid = Add32(t->z, t->height / 2);
        const angle_t up = R_PointToAngle2(0, 0, dist, Sub32(mid, player->viewz));
        wanted = SignedAngle(up);
        const int64_t top = SignedAngle(R_PointToAngle2(0, 0, dist, Sub32(Add32(t->z, t->height), player->viewz)));
        const int64_t bottom = SignedAngle(R_PointToAngle2(0, 0, dist, Sub32(t->z, player->viewz)));
        if (wanted > top)
        {
            wanted = top;
        }
        if (wanted < bottom)
        {
            wanted = bottom;
        }
        wanted = SignedAngle(ClampPitch(wanted));
    }
    else if (lock_time > 0)
    {
        // Wanting the present pitch makes the difference zero, so the view stays still while the
        // lock lasts. Without a lock, wanted stays 0 and the view levels out.
        wanted = SignedAngle(player->pitch);
    }

    const int64_t diff = wanted - SignedAngle(player->pitch);
    const int64_t adiff = diff < 0 ? -diff : diff;
    int64_t step;
    if (adiff <= ANG1)
    {
        // Within one degree a fixed quarter-degree step finishes the move, since a step
        // proportional to the distance would shrink without ever arriving.
        step = ANG1 / 4;
    }
    else
    {
        // At 100 percent the limit is 8 degrees per tic, but never more than a quarter of the way:
        // 60 degrees off moves 8, 20 degrees off moves 5.
        step = static_cast<int64_t>(vertical_lockon_speed_pct) * 8 * ANG1 / 100;
        if (step > adiff / 4)
        {
            step = adiff / 4;
        }
    }
    // Prevents overshooting, which would make the view swing around the target.
    if (step > adiff)
    {
        step = adiff;
    }
    player->pitch = static_cast<angle_t>(static_cast<int32_t>(SignedAngle(player->pitch) + (diff < 0 ? -step : step)));
    player->slope = P_PitchSlope(player->pitch);
}

void P_SlowMotionInput()
{
    const bool down = frame_hooks.input_game_active(input_slowmo);
    const bool pressed = down && !slowmo_down;
    // Stored before the early return, so a held key toggles once and a release arms it again.
    slowmo_down = down;
    if (!pressed)
    {
        return;
    }
    slow_motion = !slow_motion;
    if (slow_motion)
    {
        S_StartSoundPitchOptional(sfx_ktslon, sfx_getpow, SFX_PITCH_NONE);
    }
    else
    {
        S_StartSoundPitchOptional(sfx_ktslof, -1, SFX_PITCH_NONE);
    }
}

void P_PlayerSectorEffects(player_t *player)
{
    mobj_t *mo = player->mo;
    if (mo == nullptr || mo->subsector == nullptr)
    {
        return;
    }
    sector_t *sector = mo->subsector->sector;
    // Acts only on a body exactly at floor height. A player in the air or standing on a higher
    // ledge is not affected.
    if (mo->z != sector->floorheight || sector->special == 0)
    {
        return;
    }
    const int kind = FloorKind(sector);
    // The special is stored as a signed 16-bit value. Without the cast one with the top bit set
    // would be negative and be taken for a classic special below 32.
    const int special = static_cast<uint16_t>(sector->special);

    if (special < 32)
    {
        switch (special)
        {
        case 9:
            FoundSecret(player);
            sector->special = 0;
            break;
        case 5:
            if (!disable_nuke && !player->powers[pw_ironfeet] && Every32())
            {
                Hurt(player, 10, kind);
            }
            break;
        case 7:
            if (!disable_nuke && !player->powers[pw_ironfeet] && Every32())
            {
                Hurt(player, 5, kind);
            }
            break;
        case 4:
        case 16:
            if (!disable_nuke && Every32() && HurtsThroughSuit(player))
            {
                Hurt(player, 20, kind);
            }
            break;
        // The suit gives no protection here. Health is tested on every tic, not only on damage
        // tics, so arriving with 10 or less ends the level at once.
        case 11:
            if (!disable_nuke)
            {
                if (comp[comp_god])
                {
                    player->cheats &= ~PLAYER_CHEAT_GOD;
                }
                if (Every32())
                {
                    Hurt(player, 20, kind);
                }
                if (player->health <= 10)
                {
                    gameaction = GAMEACTION_COMPLETED;
                }
            }
            break;
        default:
            break;
        }
        return;
    }

    // Generalised specials.
    const int damage = (special >> 5) & 3;
    // Bit 0x1000 gives the two damage bits another meaning: instant death or an exit. For example
    // 0x1020 has damage 1 and kills regardless of powers. These cases don't look at disable_nuke.
    if (demo_version > 220 && (special & 0x1000))
    {
        switch (damage)
        {
        case 0:
            if (!player->powers[pw_invulnerability] && !player->powers[pw_ironfeet])
            {
                Hurt(player, 10000, kind);
            }
            break;
        case 1:
            Hurt(player, 10000, kind);
            break;
        case 2:
            KillEveryone(kind);
            gameaction = GAMEACTION_COMPLETED;
            break;
        case 3:
            KillEveryone(kind);
            // In the commercial game the secret exit is taken only when hasgrellevels is set;
            // other modes always take it.
            secretexit = gamemode != GAMEMODE_COMMERCIAL || hasgrellevels;
            gameaction = GAMEACTION_COMPLETED;
            break;
        }
    }
    else if (!disable_nuke)
    {
        switch (damage)
        {
        case 1:
            if (!player->powers[pw_ironfeet] && Every32())
            {
                Hurt(player, 5, kind);
            }
            break;
        case 2:
            if (!player->powers[pw_ironfeet] && Every32())
            {
                Hurt(player, 10, kind);
            }
            break;
        case 3:
            if (Every32() && HurtsThroughSuit(player))
            {
                Hurt(player, 20, kind);
            }
            break;
        default:
            break;
        }
    }
    // Only the secret bit is removed, so 0xA0 leaves 0x20 and the floor keeps hurting. A rest
    // below 32 must become 0: 0x85 would leave 5, which the next tic would read as a classic
    // damage floor.
    if (sector->special & 0x80)
    {
        int rest = static_cast<uint16_t>(sector->special) & ~0x80;
        if (rest < 32)
        {
            rest = 0;
        }
        sector->special = static_cast<int16_t>(rest);
        FoundSecret(player);
    }
}

void P_UseLines(player_t *player)
{
    mobj_t *mo = player->mo;
    usething = mo;
    const unsigned angle = mo->angle >> ANGLETOFINESHIFT;
    const fixed_t x1 = mo->x;
    const fixed_t y1 = mo->y;
    // The cosine is read from the sine table a quarter circle further on. The table is long enough
    // for this, so the index isn't wrapped.
    const fixed_t x2 = Add32(x1, (USERANGE >> FRACBITS) * finesine[angle + FINEANGLES / 4]);
    const fixed_t y2 = Add32(y1, (USERANGE >> FRACBITS) * finesine[angle]);
    if (P_PathTraverseLines(x1, y1, x2, y2, p_use_traverse))
    {
        if (!P_PathTraverseLines(x1, y1, x2, y2, p_noway_traverse))
        {
            p_player_sound(mo, sfx_noway, SFX_PITCH_FULL, 0);
        }
    }
}

void P_PlayerButtons(player_t *player)
{
    ticcmd_t *cmd = &player->cmd;
    // With this bit set the other bits are not weapon or use presses, so they are wiped before
    // anything reads them. Clearing usedown means a use key still held counts as a new press on
    // the next normal tic.
    if (cmd->buttons & BUTTON_SPECIAL)
    {
        cmd->buttons = 0;
        player->usedown = 0;
        return;
    }
    if (cmd->buttons & BUTTON_CHANGE)
    {
        ChangeWeapon(player);
    }
    if (cmd->buttons & BUTTON_USE)
    {
        // The key must be released before it works again, so holding it triggers a line once
        // rather than on every tic.
        if (!player->usedown)
        {
            P_UseLines(player);
            player->usedown = 1;
            if (hud_time_use)
            {
                player->hudevent_type = 0;
                player->hudevent_tics = 88;
                player->hudevent_time = G_NextLevelTime(leveltime);
            }
        }
    }
    else
    {
        player->usedown = 0;
    }
}

// Strict mode comes first, so the options below can't change the view there. Invulnerability gets
// the plain map 1 unless both its colormap option and palette changes are on.
int P_FixedColormap(const player_t *player)
{
    const int *powers = player->powers;
    if (strictmode)
    {
        return ClassicColormap(player, 1);
    }
    if (powers[pw_invulnerability] && !(a11y_invul_colormap && palette_changes))
    {
        return 1;
    }
    if (palette_changes)
    {
        return ClassicColormap(player, nightvision_visor ? NIGHTCOLORMAP : 1);
    }
    // Reached only with palette changes off. The map then stays on until the count reaches zero,
    // without blinking.
    if (powers[pw_infrared])
    {
        return nightvision_visor ? NIGHTCOLORMAP : 1;
    }
    return 0;
}

void P_PlayerCounters(player_t *player)
{
    P_MovePsprites(player);
    if (player->hudevent_tics > 0)
    {
        --player->hudevent_tics;
    }
    int *powers = player->powers;
    // Strength counts up from the pickup, unlike the other powers, so it doesn't run out here.
    if (powers[pw_strength] > 0)
    {
        ++powers[pw_strength];
    }
    if (powers[pw_invulnerability] > 0)
    {
        --powers[pw_invulnerability];
    }
    // The shadow flag is removed on the very tic the count reaches zero. A count already at zero
    // leaves the flag alone.
    if (powers[pw_invisibility] > 0 && --powers[pw_invisibility] == 0)
    {
        player->mo->flags &= ~MF_SHADOW;
    }
    if (powers[pw_infrared] > 0)
    {
        --powers[pw_infrared];
    }
    if (powers[pw_ironfeet] > 0)
    {
        --powers[pw_ironfeet];
    }
    if (player->cheats & PLAYER_CHEAT_FASTWEAPS)
    {
        // Runs after P_MovePsprites, so states entered this tic are shortened too. Counts of zero
        // or below are left as they are.
        for (psprite_t &psp : player->psprites)
        {
            if (psp.tics > 0)
            {
                psp.tics = 1;
            }
        }
    }
    if (player->cheats & PLAYER_CHEAT_LINETARGET)
    {
        ShowLineTarget(player);
    }
    if (player->cheats & PLAYER_CHEAT_SHOWPOS)
    {
        ShowPosition(player);
    }
    if (player->damagecount > 0)
    {
        --player->damagecount;
    }
    if (player->bonuscount > 0)
    {
        --player->bonuscount;
    }
    // Comes after the countdowns, so a power that ended this tic no longer colours the view.
    player->fixedcolormap = P_FixedColormap(player);
}

void P_DeathThink(player_t *player)
{
    mobj_t *mo = player->mo;
    if (player == &players[displayplayer] && !(freecam_on && gamestate == GAMESTATE_LEVEL) && zoomed == 1)
    {
        zoomed = -1;
    }
    slow_motion = 0;
    P_MovePsprites(player);

    // The eye sinks one unit per tic and stops at 6 units. From 41 units that takes 35 tics, and a
    // fractional height that drops below 6 is set back to it.
    if (player->viewheight > 6 * FRACUNIT)
    {
        player->viewheight -= FRACUNIT;
    }
    if (player->viewheight < 6 * FRACUNIT)
    {
        player->viewheight = 6 * FRACUNIT;
    }
    if (player->crouchoffset > 0)
    {
        // A quarter of the rest, but at least one unit, so the offset reaches zero instead of
        // shrinking forever.
        fixed_t step = player->crouchoffset / 4;
        if (step < FRACUNIT)
        {
            step = FRACUNIT;
        }
        player->crouchoffset = player->crouchoffset > step ? player->crouchoffset - step : 0;
    }
    player->deltaviewheight = 0;
    // A body also counts as grounded on top of another thing, or with the no-clip or fly cheat. It
    // is set before P_CalcHeight runs.
    onground = mo->z <= mo->floorz || (player->cheats & (PLAYER_CHEAT_NOCLIP | PLAYER_CHEAT_FLY)) ||
               (mo->below_thing != nullptr && mo->z == Add32(mo->below_thing->z, mo->below_thing->height));
    P_CalcHeight(player);

    mobj_t *attacker = player->attacker;
    if (attacker != nullptr && attacker != mo)
    {
        const angle_t angle = R_PointToAngle2(mo->x, mo->y, attacker->x, attacker->y);
        // Unsigned subtraction wraps, so facing 350 degrees with the killer at 10 gives 20 and
        // turns the short way. Differences under 180 degrees add to the angle, the others
        // subtract.
        const angle_t delta = angle - mo->angle;
        // Within 5 degrees the view snaps to the killer. The damage flash fades only in this
        // branch, so it holds its strength while the body is still turning.
        if (delta < ANG5 || delta > static_cast<angle_t>(-ANG5))
        {
            mo->angle = angle;
            if (player->damagecount > 0)
            {
                --player->damagecount;
            }
        }
        else if (delta < ANG180)
        {
            mo->angle += ANG5;
        }
        else
        {
            mo->angle -= ANG5;
        }
        if (freelook)
        {
            player->centering = 0;
            int64_t wanted = 0;
            // With the chase camera on, wanted stays 0 and the pitch returns to level.
            if (!chasecam_on)
            {
                fixed_t dist = P_AproxDistance(Sub32(attacker->x, mo->x), Sub32(attacker->y, mo->y));
                if (dist < FRACUNIT)
                {
                    dist = FRACUNIT;
                }
                const fixed_t mid = Add32(attacker->z, attacker->height / 2);
                wanted = static_cast<int32_t>(R_PointToAngle2(0, 0, dist, Sub32(mid, player->viewz)));
            }
            const int64_t limit = static_cast<int32_t>(max_pitch_angle);
            int64_t pitch = static_cast<int32_t>(player->pitch);
            if (pitch < wanted)
            {
                // The last step lands exactly on the wanted pitch, so the view doesn't jitter
                // around it.
                pitch = pitch + HALF_DEGREE > wanted ? wanted : pitch + HALF_DEGREE;
            }
            else if (pitch > wanted)
            {
                pitch = pitch - HALF_DEGREE < wanted ? wanted : pitch - HALF_DEGREE;
            }
            pitch = pitch > limit ? limit : pitch < -limit ? -limit : pitch;
            player->pitch = static_cast<angle_t>(static_cast<int32_t>(pitch));
        }
    }
    else
    {
        // With no killer to turn to, the flash fades at once and the view is centred.
        if (player->damagecount > 0)
        {
            --player->damagecount;
        }
        player->centering = 1;
    }

    // A reload of the last save is requested by the use action itself,
    // which then sends no use button: the request alone starts the reload.
    if (death_use_state == 1 && player == &players[consoleplayer])
    {
        // Moved on before the load, so one request starts a single reload.
        death_use_state = 2;
        LoadLastSave(player);
    }
    else if (player->cmd.buttons & BUTTON_USE)
    {
        player->playerstate = PLAYER_REBORN;
    }
}
