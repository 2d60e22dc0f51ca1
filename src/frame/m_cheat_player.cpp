// The cheat handlers that act on the console player and on global
// switches: prompts, the player's cheat flags, the toggled settings, giving
// and taking weapons, ammunition, keys and power-ups, god mode, resurrection
// and the movement-speed, random-override and version cheats.  The matcher
// (m_cheat.cpp) calls them once a code completes and the cheat is allowed.
#include "frame/m_cheat.h"

#include <cstdio>

#include "core/r_tables.h"

#include "actors/p_cheats.h"
#include "actors/p_deh.h"
#include "actors/p_inter.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_pspr.h"
#include "actors/p_settings.h"
#include "actors/p_user.h"
#include "audio/s_settings.h"
#include "audio/s_sound.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "frame/d_loop.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/g_ticcmd.h"
#include "render/r_main.h"
#include "render/r_settings.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_input.h"
#include "state/g_optbind.h"
#include "state/info_sounds.h"
#include "world/p_hitscan.h"
#include "world/p_map.h"
#include "world/p_setup.h"

// Switches the cheats own: the frame-rate display mode and the speedometer
// unit (read by the HUD), white blood and monsters fighting everyone (read
// by the play code).
int fps_mode = 1;
// Takes the values 0 to 3, stepped by cheat_speed, which wraps from 3 back to 0.
int speedometer;
int zogaf;
int riotmode;

namespace
{

constexpr int MT_TFOG = 39; // teleport fog

// Looked up afresh on every call, so handlers follow consoleplayer. The result is an array slot
// and not null, but its mo may be, which is why handlers that touch the body test mo first.
player_t *Plyr(void)
{
    return &players[consoleplayer];
}

const char *OnOff(bool on)
{
    return on ? "ON" : "OFF";
}

// Flips a bit of the console player's cheats; true when it is now set.
bool FlipCheat(int bit)
{
    // The flip uses exclusive or, so the other cheat bits keep their values, and the new state is
    // returned so a caller can switch and choose its message in one expression.
    player_t *player = Plyr();
    player->cheats ^= bit;
    return (player->cheats & bit) != 0;
}

// Health is held twice, in the player and in its body. Both are written together so they cannot
// disagree; without a body just the player's copy changes.
void SetHealth(int health)
{
    player_t *player = Plyr();
    player->health = health;
    if (player->mo)
    {
        player->mo->health = health;
    }
}

// Shared by the weapon prompt, the single-weapon cheat and the give-all cheat, so they agree on
// whether this weapon exists. Outside the commercial game both switches must be set and neither
// critical nor strictmode may be on.
bool HaveSuperShotgun(void)
{
    return gamemode == GAMEMODE_COMMERCIAL || (!critical && !strictmode && vark1_ssg && have_ssg);
}

// Timer of each power-up given by the cheats, by power number.
constexpr int power_duration[NUMPOWERS] = {1050, 1, 2100, 2100, 1, 4200};

// Adds 100 health up to deh_max_health but does not lower it. With a maximum of 100, health 30
// becomes 100, while health 150 yields the candidate 100, fails the comparison and stays 150.
void GiveBerserk(player_t *player)
{
    const int health = Add32(player->health, 100) < deh_max_health ? Add32(player->health, 100) : deh_max_health;
    if (health > player->health)
    {
        player->health = health;
        if (player->mo)
        {
            player->mo->health = health;
        }
    }
    player->powers[pw_strength] = 1;
}

// Switches one power on or off as the power-up cheats do.
void TogglePower(player_t *player, int power)
{
    // A nonzero value, including the endless -1, counts as on. Strength and the map power are
    // cleared outright; the timed ones are set to 1, which is still nonzero, so their end and the
    // removal of MF_SHADOW are left to the code that runs the timers.
    if (player->powers[power])
    {
        player->powers[power] = power == pw_strength || power == pw_allmap ? 0 : 1;
        return;
    }
    switch (power)
    {
        // Invisibility is two pieces of state, the timer in the player and the MF_SHADOW flag on
        // the body, so both are set here.
        case pw_invisibility:
            if (player->mo)
            {
                player->mo->flags |= MF_SHADOW;
            }
            player->powers[power] = power_duration[power];
            break;
        case pw_allmap:
            player->powers[power] = 1;
            break;
        case pw_strength:
            GiveBerserk(player);
            break;
        default:
            player->powers[power] = power_duration[power];
            break;
    }
    // Unless comp_infcheat is set, the value just stored is replaced by -1, which makes the power
    // endless. TogglePower still reads -1 as on, so typing the cheat again takes the switch-off
    // branch. Strength keeps its 1.
    if (power != pw_strength && !comp[comp_infcheat])
    {
        player->powers[power] = -1;
    }
}

// Reads exactly three characters, since the buffer has no terminator. "042" builds 0, 4, 42, so
// results run from 0 to 999. On a non-digit it returns false and leaves *value unwritten, so
// callers must test the result before using it.
bool ThreeDigits(const char *chars, int *value)
{
    int n = 0;
    for (int i = 0; i < 3; ++i)
    {
        if (chars[i] < '0' || chars[i] > '9')
        {
            return false;
        }
        n = n * 10 + (chars[i] - '0');
    }
    *value = n;
    return true;
}

} // namespace

// --- Prompts ---------------------------------------------------------------

void cheat_behold(int)
{
    M_CheatText("inVuln, Str, Inviso, Rad, Allmap, or Lite-amp");
}

// Prints the question and nothing else; the digits typed after it arrive at cheat_turbox through a
// separate handler.
void cheat_turbo(int)
{
    M_CheatMessage("Turbo: Enter speed scale");
}

void cheat_key(int)
{
    M_CheatMessage("Red, Yellow, Blue");
}

void cheat_keyx(int)
{
    M_CheatMessage("Card, Skull");
}

void cheat_weap(int)
{
    // Uses the same test as cheat_weapx does for '9', so the range offered is the range accepted.
    M_CheatMessage(HaveSuperShotgun() ? "Weapon number 1-9" : "Weapon number 1-8");
}

void cheat_ammo(int)
{
    M_CheatMessage("Ammo 1-4, Backpack");
}

// An rng_override of -1 means no override. If a value is in force, this prompt already clears it,
// so the override is gone even when no new digits follow.
void cheat_myrng(int)
{
    if (rng_override == -1)
    {
        M_CheatMessage("RNG Override: Enter value");
        return;
    }
    rng_override = -1;
    M_CheatMessage("RNG Override: Value cleared. Enter new value");
}

void cheat_version(int)
{
    M_CheatMessage("%s", "Kestro Vark 6.1.0");
}

// --- The player's cheat flags ------------------------------------------------

void cheat_noclip(int)
{
    // M_CheatText is used here, unlike in most of the flag cheats below, because these strings can
    // be replaced by a patch.
    M_CheatText(FlipCheat(PLAYER_CHEAT_NOCLIP) ? "No Clipping Mode ON" : "No Clipping Mode OFF");
}

void cheat_nomomentum(int)
{
    M_CheatMessage("No Momentum Mode %s", OnOff(FlipCheat(PLAYER_CHEAT_NOMOMENTUM)));
}

void cheat_buddha(int)
{
    M_CheatMessage(FlipCheat(PLAYER_CHEAT_BUDDHA) ? "Buddha Mode ON" : "Buddha Mode OFF");
}

void cheat_notarget(int)
{
    // Switching on also makes monsters forget players they already hunt; switching off does not
    // give the old targets back.
    const bool on = FlipCheat(PLAYER_CHEAT_NOTARGET);
    if (on)
    {
        for (thinker_t *th = thinkercap.next; th && th != &thinkercap; th = th->next)
        {
            // The list mixes several kinds of thinker. The cast below is valid just for those run
            // by P_MobjThinker.
            if (th->function != P_MobjThinker)
            {
                continue;
            }
            mobj_t *mo = reinterpret_cast<mobj_t *>(th);
            // Comparing player->mo with the thing leaves out bodies a player no longer uses, such
            // as the one DoResurrect replaces, which keeps its player pointer. Targets belonging
            // to other players count too, not just the console player's.
            const bool target_player = mo->target && mo->target->player && mo->target->player->mo == mo->target;
            const bool tracer_player = mo->tracer && mo->tracer->player && mo->tracer->player->mo == mo->tracer;
            if (target_player || tracer_player)
            {
                // Both references are dropped even if one of them pointed at something else. They
                // are counted, so they must go through P_SetCountedRef; a plain assignment would
                // leave the count too high.
                P_SetCountedRef(&mo->target, nullptr);
                P_SetCountedRef(&mo->tracer, nullptr);
            }
        }
        for (int i = 0; i < numsectors; ++i)
        {
            // Sectors remember who last made a noise in them, and a monster could pick its target
            // up again from there, so these are cleared as well.
            P_SetCountedRef(&sectors[i].soundtarget, nullptr);
        }
    }
    M_CheatMessage(on ? "Notarget ON" : "Notarget OFF");
}

void cheat_mypos(int)
{
    // Switching off also removes the message being shown, so that an old position does not linger
    // on screen.
    if (!FlipCheat(PLAYER_CHEAT_SHOWPOS))
    {
        Plyr()->message = nullptr;
    }
}

void cheat_rate(int)
{
    FlipCheat(PLAYER_CHEAT_RENDERSTATS);
}

void cheat_infammo(int)
{
    M_CheatMessage("Infinite Ammo %s", OnOff(FlipCheat(PLAYER_CHEAT_INFAMMO)));
}

void cheat_fastweaps(int)
{
    M_CheatMessage("Fast Weapons %s", OnOff(FlipCheat(PLAYER_CHEAT_FASTWEAPS)));
}

void cheat_fly(int)
{
    const bool on = FlipCheat(PLAYER_CHEAT_FLY);
    if (mobj_t *mo = Plyr()->mo)
    {
        // The body's gravity flag has to follow the cheat bit. If there is no body, the bit still
        // flips and the message still prints.
        mo->flags = on ? mo->flags | MF_NOGRAVITY : mo->flags & ~MF_NOGRAVITY;
    }
    M_CheatMessage("Fly Mode %s", OnOff(on));
}

void cheat_linetarget(int)
{
    M_CheatMessage("Linetarget Query %s", OnOff(FlipCheat(PLAYER_CHEAT_LINETARGET)));
}

void cheat_saitama(int)
{
    M_CheatMessage("MDK Fist %s", OnOff(FlipCheat(PLAYER_CHEAT_MDKFIST)));
}

void cheat_boomcan(int)
{
    M_CheatMessage("Explosive Hitscan %s", OnOff(FlipCheat(PLAYER_CHEAT_EXPLOSIVE_HITSCAN)));
}

// Repeated typing walks through off, mode 1, mode 2, mode 3 and off again. fps_mode goes back to 1
// on leaving, so the next round starts from the first mode.
void cheat_showfps(int)
{
    player_t *player = Plyr();
    if (!(player->cheats & PLAYER_CHEAT_SHOWFPS))
    {
        player->cheats |= PLAYER_CHEAT_SHOWFPS;
        fps_mode = 1;
    }
    else if (fps_mode < 3)
    {
        ++fps_mode;
    }
    else
    {
        player->cheats &= ~PLAYER_CHEAT_SHOWFPS;
        fps_mode = 1;
    }
}

void cheat_bobbers(int)
{
    player_t *player = Plyr();
    constexpr int both = PLAYER_CHEAT_INFAMMO | PLAYER_CHEAT_FASTWEAPS;
    // Both bits must be set for this to switch off; with just one set, the other branch completes
    // the pair. Switching off does not take back what cheat_fa gave.
    if ((player->cheats & both) == both)
    {
        player->cheats &= ~both;
    }
    else
    {
        // Also prints the text of cheat_fa, so the message at the end of this handler has to come
        // after it.
        cheat_fa(0);
        player->cheats |= both;
    }
    M_CheatMessage("Yippee Ki Yay!");
}

// --- Global toggles ------------------------------------------------------------

void cheat_gibbers(int)
{
    gibbers = !gibbers;
    M_CheatMessage(gibbers ? "Ludicrous Gibs!" : "Ludicrous Gibs no more.");
}

void cheat_riotmode(int)
{
    riotmode = !riotmode;
    M_CheatMessage("Riot Mode %s", OnOff(riotmode));
}

void cheat_freeze(int)
{
    frozen_mode = !frozen_mode;
    M_CheatMessage(frozen_mode ? "Freeze ON" : "Freeze OFF");
}

void cheat_autoaim(int)
{
    autoaim = !autoaim;
    M_CheatMessage(autoaim ? "Projectile autoaiming on" : "Projectile autoaiming off");
}

void cheat_cheese(int)
{
    cheese = !cheese;
    M_CheatMessage("%s", cheese ? "cheese :)" : "no cheese :(");
}

void cheat_zogaf(int)
{
    zogaf = !zogaf;
    M_CheatMessage("I %s.", zogaf ? "don't" : "do");
}

void cheat_flakes(int)
{
    // Without allow_flakes the code is accepted but changes nothing, and no message is printed
    // either way.
    if (allow_flakes)
    {
        flakes = !flakes;
    }
}

void cheat_netgame(int)
{
    // Flips the flag alone; no connection is opened or closed here.
    netgame = !netgame;
    M_CheatMessage("Netgame State %s", OnOff(netgame));
}

void cheat_dmatch(int)
{
    // DoResurrect reads this flag too: while it is on, a resurrected player is handed all the
    // keys.
    deathmatch = !deathmatch;
    M_CheatMessage("Deathmatch State %s", OnOff(deathmatch));
}

void cheat_dimlight(int)
{
    diminishing_lighting = !diminishing_lighting;
    init_radfog = 1;
    M_CheatMessage("Diminishing Lighting %s", OnOff(diminishing_lighting));
}

void cheat_fovsky(int)
{
    fov_stretchsky = !fov_stretchsky;
    M_CheatMessage("FOV Stretching %s", OnOff(fov_stretchsky));
}

void cheat_hiresgfx(int)
{
    allow_hires_graphics = !allow_hires_graphics;
    M_CheatMessage("Hi-Res Graphics %s", OnOff(allow_hires_graphics));
}

void cheat_friction(int)
{
    variable_friction = !variable_friction;
    M_CheatMessage(variable_friction ? "Variable Friction enabled" : "Variable Friction disabled");
}

void cheat_pushers(int)
{
    allow_pushers = !allow_pushers;
    M_CheatMessage(allow_pushers ? "Pushers enabled" : "Pushers disabled");
}

void cheat_tran(int)
{
    translucency = !translucency;
    M_CheatMessage(translucency ? "Translucency enabled" : "Translucency disabled");
}

void cheat_hom(int)
{
    autodetect_hom = !autodetect_hom;
    M_CheatMessage(autodetect_hom ? "HOM Detection On" : "HOM Detection Off");
}

void cheat_smart(int)
{
    monsters_remember = !monsters_remember;
    M_CheatMessage(monsters_remember ? "Smart Monsters Enabled" : "Smart Monsters Disabled");
}

void cheat_pitch(int)
{
    pitched_sounds = !pitched_sounds;
    M_CheatMessage(pitched_sounds ? "Pitch Effects Enabled" : "Pitch Effects Disabled");
}

void cheat_nuke(int)
{
    disable_nuke = !disable_nuke;
    M_CheatMessage(disable_nuke ? "Nukage Disabled" : "Nukage Enabled");
}

void cheat_speed(int)
{
    speedometer = (speedometer + 1) % 4;
}

void cheat_trails(int)
{
    // Cycles 0, 1, 2 and back to 0, matching the three names in the message below.
    show_hitscan_trails = (show_hitscan_trails + 1) % 3;
    M_CheatMessage("Hitscan Trails: %s", show_hitscan_trails == 1   ? "Bullets Only"
                                         : show_hitscan_trails == 2 ? "All"
                                                                    : "Off");
}

void cheat_fauxdemo(int)
{
    fauxdemo = !fauxdemo;
    // Has to follow the flip, so that whatever it recomputes is based on the new fauxdemo value.
    D_UpdateCasualPlay();
    if (Plyr()->mo)
    {
        S_StartSound(Plyr()->mo, sfx_tink);
    }
    M_CheatMessage("Fauxdemo %s", OnOff(fauxdemo));
}

// --- Giving things ---------------------------------------------------------------

void cheat_fa(int)
{
    player_t *player = Plyr();
    // The limits are doubled just when the backpack is new, so repeating the cheat does not grow
    // them: a limit of 200 becomes 400 and stays there. cheat_ammox relies on this pairing when it
    // halves the limits on removal.
    if (!player->backpack)
    {
        for (int i = 0; i < NUMAMMO; ++i)
        {
            player->maxammo[i] = Mul32(player->maxammo[i], 2);
        }
        player->backpack = 1;
    }
    player->armorpoints = deh_zofa_armor;
    player->armortype = deh_zofa_armor_class;

    for (int w : {WP_FIST, WP_PISTOL, WP_SHOTGUN, WP_CHAINGUN, WP_MISSILE, WP_CHAINSAW})
    {
        player->weaponowned[w] = 1;
    }
    // Shareware gets neither of these two weapons, and the ammunition loop below withholds cells
    // for the same case.
    if (gamemode != GAMEMODE_SHAREWARE)
    {
        player->weaponowned[WP_PLASMA] = 1;
        player->weaponowned[WP_BFG] = 1;
    }
    if (HaveSuperShotgun())
    {
        player->weaponowned[WP_SUPERSHOTGUN] = 1;
    }
    // Must come after the backpack step, because it fills up to maxammo; done earlier it would
    // fill to the old, smaller limits.
    for (int i = 0; i < NUMAMMO; ++i)
    {
        if (gamemode != GAMEMODE_SHAREWARE || i != AMMO_CELL)
        {
            player->ammo[i] = player->maxammo[i];
        }
    }
    player->bonuscount += 2;
    M_CheatText("Ammo (no keys) Added");
}

void cheat_k(int)
{
    player_t *player = Plyr();
    for (int i = 0; i < NUMCARDS; ++i)
    {
        // The message sits inside this test, so a player who already holds the full set sees
        // nothing printed.
        if (!player->cards[i])
        {
            player->cards[i] = 1;
            M_CheatMessage("Keys Added");
        }
    }
}

void cheat_kfa(int)
{
    cheat_k(0);
    cheat_fa(0);
    // Printed last, after the messages of the two handlers called above, so that this is the text
    // left for the player.
    M_CheatText("Very Happy Ammo Added");
}

void cheat_choppers(int)
{
    player_t *player = Plyr();
    player->weaponowned[WP_CHAINSAW] = 1;
    // In this mode the power lasts 1050 tics, but a negative, endless value from TogglePower is
    // kept. Otherwise the power is set to 1 whatever it was before.
    if (casual_play && comp_choppers)
    {
        if (player->powers[pw_invulnerability] >= 0)
        {
            player->powers[pw_invulnerability] = 1050;
        }
    }
    else
    {
        player->powers[pw_invulnerability] = 1;
    }
    player->bonuscount += 2;
    M_CheatText("... doesn't suck - KV");
}

void cheat_health(int)
{
    // In god mode the health is left as it is, though the message is printed all the same.
    if (!(Plyr()->cheats & PLAYER_CHEAT_GOD))
    {
        SetHealth(deh_megasphere_health);
    }
    M_CheatText("Power-up Toggled");
}

void cheat_megaarmour(int)
{
    Plyr()->armorpoints = deh_zofa_armor;
    Plyr()->armortype = deh_zofa_armor_class;
    M_CheatText("Power-up Toggled");
}

void cheat_pw(int power)
{
    player_t *player = Plyr();
    // NUMPOWERS lies one past the last power and means take everything away. The values are zeroed
    // directly, so MF_SHADOW has to be removed by hand or the body would stay shadowed.
    if (power == NUMPOWERS)
    {
        for (int &p : player->powers)
        {
            p = 0;
        }
        if (player->mo)
        {
            player->mo->flags &= ~MF_SHADOW;
        }
    }
    else if (power == pw_infrared && freecam_on && gamestate == GAMESTATE_LEVEL)
    {
        // With the free camera in a level, light amplification acts on the displayed player's
        // colormap, switching it between 0 and 1. The power itself is not touched and no message
        // is printed.
        player_t *view = &players[displayplayer];
        view->fixedcolormap = view->fixedcolormap ? 0 : 1;
        return;
    }
    else if (power >= 0 && power < NUMPOWERS)
    {
        TogglePower(player, power);
    }
    M_CheatText("Power-up Toggled");
}

void cheat_keyxx(int key)
{
    // Guards the array index; a number outside the key range is ignored without a message.
    if (key < 0 || key >= NUMCARDS)
    {
        return;
    }
    player_t *player = Plyr();
    player->cards[key] = !player->cards[key];
    M_CheatMessage(player->cards[key] ? "Key Added" : "Key Removed");
}

void cheat_weapx(const char *chars)
{
    player_t *player = Plyr();
    const char c = chars[0];
    // The fist is not toggled like the others: '1' is passed on as the strength power, so it
    // toggles berserk.
    if (c == '1')
    {
        cheat_pw(pw_strength);
        return;
    }
    int w;
    if (c >= '2' && c <= '8')
    {
        // Typed digits are one above the weapon numbers: '2' gives 1 and '8' gives 7. Shareware
        // refuses '6' and '7', the pair cheat_fa holds back there.
        w = c - '1';
        if (gamemode == GAMEMODE_SHAREWARE && (c == '6' || c == '7'))
        {
            return;
        }
    }
    else if (c == '9' && HaveSuperShotgun())
    {
        w = WP_SUPERSHOTGUN;
    }
    else
    {
        return;
    }
    player->weaponowned[w] = !player->weaponowned[w];
    if (player->weaponowned[w])
    {
        player->bonuscount += 2;
        M_CheatMessage("Weapon Added");
        return;
    }
    M_CheatMessage("Weapon Removed");
    // Taking away the weapon in hand would leave an unowned one raised, so a replacement is made
    // pending. Ownership is already cleared at this point, so P_SwitchWeapon chooses among what is
    // left.
    if (w == player->readyweapon)
    {
        player->pendingweapon = P_SwitchWeapon(player);
    }
}

void cheat_ammox(const char *chars)
{
    player_t *player = Plyr();
    const char c = chars[0];
    if (c == 'b')
    {
        player->backpack = !player->backpack;
        for (int i = 0; i < NUMAMMO; ++i)
        {
            if (player->backpack)
            {
                player->maxammo[i] = Mul32(player->maxammo[i], 2);
            }
            else
            {
                // Undoes the doubling and trims what no longer fits: with a limit of 400 and 350
                // rounds carried, both end at 200. Giving the backpack raises the limits without
                // adding ammunition.
                player->maxammo[i] /= 2;
                if (player->ammo[i] > player->maxammo[i])
                {
                    player->ammo[i] = player->maxammo[i];
                }
            }
        }
        M_CheatMessage(player->backpack ? "Backpack Added" : "Backpack Removed");
        return;
    }
    // Maps the typed digit to an ammunition type, so that the order offered to the player does not
    // depend on the order of the AMMO_ constants.
    static constexpr int ammo_of_digit[4] = {AMMO_CLIP, AMMO_SHELL, AMMO_ROCKET, AMMO_CELL};
    if (c < '1' || c > '4')
    {
        return;
    }
    const int type = ammo_of_digit[c - '1'];
    // A single round left counts as having this type, so it is emptied; the type is filled to its
    // limit when the count is exactly 0.
    if (player->ammo[type])
    {
        player->ammo[type] = 0;
        M_CheatMessage("Ammo Removed");
    }
    else
    {
        player->ammo[type] = player->maxammo[type];
        M_CheatMessage("Ammo Added");
    }
}

// --- God mode and resurrection -----------------------------------------------------

void cheat_god(int)
{
    player_t *player = Plyr();
    // Resurrection comes first, so the flag and health below apply to the new body. A dead player
    // whose god flag was already set comes back alive but with god mode switched off.
    if (player->playerstate == PLAYER_DEAD)
    {
        DoResurrect();
    }
    const bool on = FlipCheat(PLAYER_CHEAT_GOD);
    if (on)
    {
        SetHealth(deh_god_mode_health);
    }
    M_CheatText(on ? "Degreelessness Mode On" : "Degreelessness Mode Off");
}

void cheat_tst(int)
{
    cheat_god(0);
    // cheat_god has already done the flip, so the flag is just read back here; flipping again
    // would undo it.
    M_CheatMessage(Plyr()->cheats & PLAYER_CHEAT_GOD ? "God Mode On" : "God Mode Off");
}

void cheat_resurrect(int)
{
    if (Plyr()->playerstate != PLAYER_DEAD)
    {
        M_CheatMessage("Still alive.");
        return;
    }
    DoResurrect();
    M_CheatMessage("Resurrected!");
}

// Does not revive the old body. It spawns a new one at the same place, ties the player to it,
// resets the state left from dying, then adds the fog, the sound and the health. Without an old
// body there is no position to use and nothing happens.
void DoResurrect(void)
{
    M_CheatGuard();
    player_t *player = Plyr();
    mobj_t *body = player->mo;
    if (body == nullptr)
    {
        return;
    }
    // Copied before player->mo is redirected to the new body.
    const fixed_t x = body->x, y = body->y;
    const angle_t angle = body->angle;

    if (playeringame[consoleplayer])
    {
        // Has to run before the spawn below, whose body copies its health from the player.
        if (player->playerstate == PLAYER_REBORN)
        {
            G_PlayerReborn(consoleplayer);
        }
        mobj_t *mo = P_SpawnMobj(x, y, SPAWN_ON_FLOOR, MT_PLAYER);
        if (mo == nullptr)
        {
            return;
        }
        if (consoleplayer > 0)
        {
            // The player number goes into the colour translation bits of the flags; player 0 uses
            // the untranslated colours and needs none.
            mo->flags |= static_cast<uint32_t>(consoleplayer) << MF_TRANSSHIFT;
        }
        // The link is made in both directions. From here on the old body no longer equals
        // player->mo, which is what the test in cheat_notarget looks at.
        mo->player = player;
        player->mo = mo;
        // Rounds to the nearest multiple of 45 degrees by adding half a step and masking off the
        // remainder: 50 becomes 72.5 and then 45, 70 becomes 92.5 and then 90. Near a full turn
        // the unsigned sum wraps, so 350 ends at 0.
        mo->angle = (angle + ANG45 / 2) & ~(ANG45 - 1);
        mo->health = player->health;
        player->playerstate = PLAYER_LIVE;
        player->refire = 0;
        player->message = nullptr;
        player->damagecount = 0;
        player->bonuscount = 0;
        player->extralight = 0;
        player->fixedcolormap = 0;
        player->viewheight = strictmode ? 41 * FRACUNIT : viewheight_value * FRACUNIT;
        player->deltaviewheight = 0;
        // The weapon in hand is made pending and the weapon sprites are emptied before
        // P_BringUpWeapon, so it is raised afresh with nothing left of the earlier animation.
        player->pendingweapon = player->readyweapon;
        for (psprite_t &psp : player->psprites)
        {
            psp.state = nullptr;
        }
        P_BringUpWeapon(player);
        if (deathmatch)
        {
            for (int &card : player->cards)
            {
                card = 1;
            }
        }
    }

    mobj_t *mo = player->mo;
    // The fog appears 20 map units in front of the body; facing angle 0, that is x plus 20.
    const unsigned an = mo->angle >> ANGLETOFINESHIFT;
    P_SpawnMobj(Add32(mo->x, 20 * finecosine[an]), Add32(mo->y, 20 * finesine[an]), mo->z, MT_TFOG);
    // Rumble is requested just when the body is the one on display, so another player's
    // resurrection does not shake this player's pad.
    const bool viewed = joy_rumble && mo == players[displayplayer].mo;
    S_StartSoundPitchEffect(mo, sfx_slop, 0, viewed ? 7 : 0);
    // Replaces the provisional health copied from the player above, in the player and the body
    // alike.
    SetHealth(deh_god_mode_health);
}

void cheat_avj(int)
{
    player_t *player = Plyr();
    // The mass test also keeps the division below from dividing by zero. The upward speed is 1000
    // units divided by the mass, so a mass of 100 gives 10 units per tic.
    if (player->mo && player->playerstate == PLAYER_LIVE && player->mo->info && player->mo->info->mass > 0)
    {
        player->mo->momz = static_cast<fixed_t>(1000LL * FRACUNIT / player->mo->info->mass);
    }
}

// --- Movement speed and random override ------------------------------------------------

void cheat_turbox(const char *chars)
{
    int scale;
    if (!ThreeDigits(chars, &scale))
    {
        M_CheatMessage("Turbo: Digits only");
        return;
    }
    // Out-of-range values are pulled in, not refused: "000" becomes 10 and "999" becomes 255. A
    // scale of 100 then gives forward speeds of 25 and 50 and side speeds of 24 and 40.
    scale = scale < 10 ? 10 : scale > 255 ? 255 : scale;
    forwardmove[0] = scale >> 2;
    forwardmove[1] = scale >> 1;
    // The side table itself: sidemove may point at the forward table.
    default_sidemove[0] = scale * 24 / 100;
    default_sidemove[1] = scale * 40 / 100;
    // Called after the default table is written, so the side speeds in use are chosen from the new
    // values.
    G_UpdateSideMove();
    M_CheatMessage("Turbo Scale: %i%%", scale);
}

void cheat_myrngx(const char *chars)
{
    int value;
    if (!ThreeDigits(chars, &value))
    {
        M_CheatMessage("RNG Override: Digits only");
        return;
    }
    // Values above 255 are refused here, where the turbo cheat would clamp them. On either refusal
    // the override in force stays as it was.
    if (value > 255)
    {
        M_CheatMessage("RNG Override: 0-255 only");
        return;
    }
    rng_override = value;
    M_CheatMessage("RNG Override: %i", value);
}
