// Item pickups: what a player's body (or a voodoo doll of it) gets from an
// item it touches: health, armour, keys, powers, ammunition and weapons,
// with the pickup message, the screen flash, the sound, the item counts and
// the items milestone.  Also the ammunition and weapon gifts with the rules
// that pick the weapon to switch to, the weapon-stay rule of co-operative
// games, and the owned-item test of the status bar.  Pickup messages go to
// the HUD through "%s", so a patched text is never a format.

#include <algorithm>

#include "actors/p_cheats.h"
#include "actors/p_deh.h"
#include "state/info_sounds.h"
#include "actors/p_user.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_fixed.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "core/d_event.h"
#include "state/g_optbind.h"
#include "render/r_main.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "actors/p_inter.h"
#include "render/r_settings.h"
#include "state/g_input.h"
#include "screens/st_settings.h"


// A hook held in a pointer, so that other code can put its own handler in place. Message calls it
// without a null test, so a replacement must be a real function and the pointer must not be
// cleared.
void (*p_player_message)(player_t *player, int message_class, const char *text) = [](player_t *player,
                                                                                     int message_class,
                                                                                     const char *text) {
    varkprintf(player, message_class, "%s", text);
};

namespace
{

constexpr int ITEMS_MILESTONE = 2;   // bit of complete_milestones

// The thing the view is seen from: the camera's while one is active in a
// level and drawn, else the display player's body.
const mobj_t *PointOfView()
{
    // A camera counts only while a level is being played and drawn. Otherwise the display player's
    // body is returned, which may be null, so callers must allow for that.
    if ((chasecam_on || freecam_on) && gamestate == GAMESTATE_LEVEL && !nodrawers)
    {
        return &povmobj;
    }
    return players[displayplayer].mo;
}

int Rumble(const player_t *player, int kind)
{
    // The result is kind when this player's own body is the point of view, else 0, so a pickup by
    // another player does not shake the local pad. The null test matters: without it, a player
    // with no body would match a display player with no body.
    return joy_rumble && player->mo != nullptr && player->mo == PointOfView() ? kind : 0;
}

void Message(player_t *player, const char *text)
{
    p_player_message(player, MESSAGE_PICKUP, text);
}

// Ammunition of one type: steps 1 to 4 of the gift.  When weapon is a
// weapon number (a weapon pickup) and the old count was 0 at levels 220 and
// below with weapon switching on pickup turned off in casual play, the weapon
// is owned at once and *owned_now is set.
int GiveAmmo(player_t *player, int ammo, int clips, int weapon, bool *owned_now)
{
    // Weapons that use no ammunition end here with 0, and P_GiveWeapon then decides by ownership
    // alone. The test stands ahead of the range check so that this value is not reported as a bad
    // type.
    if (ammo == AMMO_NONE)
    {
        return 0;
    }
    if (ammo < 0 || ammo >= NUMAMMO)
    {
        I_ErrorInternal("P_GiveAmmo", "bad type %i", ammo);
    }
    // Only a count exactly at the maximum refuses the gift. A count above it goes on and is cut
    // down by the min below: 250 held with a maximum of 200 ends at 200, and the item counts as
    // taken.
    if (player->ammo[ammo] == player->maxammo[ammo])
    {
        return 0;
    }
    // Amounts are 32-bit numbers that wrap, as a patch may make them any.
    int num = clips ? Mul32(clipammo[ammo], clips) : clipammo[ammo] / 2;
    // Doubling comes after the clip sum, so it also applies to half clips. With a clipammo of 10
    // and clips 0, num is 5 and becomes 10 here.
    if (gameskill == SKILL_1 || gameskill == SKILL_5 || doubleammo)
    {
        num = Mul32(num, 2);
    }
    // The count before the gift is kept because both sets of switching rules below depend on it.
    const int old = player->ammo[ammo];
    player->ammo[ammo] = std::min(Add32(old, num), player->maxammo[ammo]);

    const bool no_switch = casual_play && !switch_on_pickup;
    // Two sets of switching rules follow, chosen by demo version. Above 220 the weapon table's
    // flags and ammopershot decide; at 220 and below a fixed list by ammunition type does, and
    // only when the count was 0. Merging them would change which weapon comes up when older
    // recordings are played.
    if (demo_version > 220)
    {
        if (no_switch)
        {
            return 1;
        }
        const int ready = player->readyweapon;
        // The check must precede the use of ready as an index into weaponinfo. Outside the range
        // the ammunition is kept and no switch is made.
        if (ready < 0 || ready > WP_CHAINSAW)
        {
            return 1;
        }
        const weaponinfo_t *info = &weaponinfo[ready];
        // A switch needs a ready weapon that is flagged as one to switch away from and that does
        // not use the ammunition just gained.
        if (!(info->flags & WEAPON_AUTOSWITCHFROM) || info->ammo == ammo)
        {
            return 1;
        }
        // A weapon fits if this very gift made it able to fire: ammopershot must lie above the old
        // count and at or below the new one. With 40 per shot, going from 30 to 50 fits, but going
        // from 40 to 60 does not, as it could fire before.
        auto fits = [&](int w) {
            const weaponinfo_t *c = &weaponinfo[w];
            return player->weaponowned[w] && !(c->flags & WEAPON_NOAUTOSWITCHTO) && c->ammo == ammo &&
                   c->ammopershot > old && c->ammopershot <= player->ammo[ammo];
        };
        // The search runs downward from the highest weapon number and stops above the ready
        // weapon, so the highest fitting number wins.
        for (int w = WP_SUPERSHOTGUN; w > ready; --w)
        {
            if (fits(w))
            {
                player->pendingweapon = w;
                return 1;
            }
        }
        if (ready == WP_FIST && fits(WP_PISTOL))
        {
            player->pendingweapon = WP_PISTOL;
        }
        return 1;
    }

    // Under the older rules a player who still had some of this ammunition is taken to have chosen
    // the ready weapon on purpose, so it stays.
    if (old != 0)
    {
        return 1;
    }
    // Plain ammunition gifts pass -1 as weapon and skip this branch. For a weapon, the early
    // return leaves pendingweapon alone, and P_GiveWeapon sees *owned_now and returns without
    // selecting it either.
    if (weapon >= 0 && no_switch)
    {
        player->weaponowned[weapon] = 1;
        *owned_now = true;
        return 1;
    }
    if (no_switch)
    {
        return 1;
    }
    const int ready = player->readyweapon;
    // Each type has its own weak weapons that are given up for a better one. Shells and cells
    // replace the fist or the pistol, while bullets and rockets replace only the fist.
    switch (ammo)
    {
    case AMMO_CLIP:
        if (ready == WP_FIST)
        {
            player->pendingweapon = player->weaponowned[WP_CHAINGUN] ? WP_CHAINGUN : WP_PISTOL;
        }
        break;
    case AMMO_SHELL:
        if ((ready == WP_FIST || ready == WP_PISTOL) && player->weaponowned[WP_SHOTGUN])
        {
            player->pendingweapon = WP_SHOTGUN;
        }
        break;
    case AMMO_CELL:
        if ((ready == WP_FIST || ready == WP_PISTOL) && player->weaponowned[WP_PLASMA])
        {
            player->pendingweapon = WP_PLASMA;
        }
        break;
    case AMMO_ROCKET:
        if (ready == WP_FIST && player->weaponowned[WP_MISSILE])
        {
            player->pendingweapon = WP_MISSILE;
        }
        break;
    default:
        break;
    }
    return 1;
}

// Health is held both by the player and by the player's body, and the two must stay equal. The
// body written is player->mo, even when a voodoo doll touched the item; the doll's own health is
// not changed here.
void Heal(player_t *player, int health)
{
    player->health = health;
    if (player->mo != nullptr)
    {
        player->mo->health = health;
    }
}

// The cap also lowers a value already above it: health 250 plus 1 with a cap of 200 gives 200.
// Callers that must not take health away have to test first, as the berserk case does.
int Capped(int value, int cap)
{
    return value > cap ? cap : value;
}

// Sets a power's time unless the power is permanent (negative).
void GivePower(player_t *player, int power, int tics)
{
    // The time is replaced, not added to: 300 tics left and a gift of 1050 give 1050. A negative
    // value is left as it is, so a later timed pickup cannot end a permanent power.
    if (player->powers[power] >= 0)
    {
        player->powers[power] = tics;
    }
}

// The common end of a taken item: counts, milestone, removal, flash, sound.
void TakeItem(player_t *player, mobj_t *item, int sound)
{
    // Everything needed from the item is read before P_RemoveMobj below. Callers must not use the
    // item once this function has run.
    if (item->flags & MF_COUNTITEM)
    {
        ++player->itemcount;
        // The bit is set once the total is reached, even with announcements off, so turning them
        // on afterwards does not bring a late message.
        if (!(complete_milestones & ITEMS_MILESTONE))
        {
            // The total is shared: the counts of all players in the game are added, so in a
            // co-operative game two players with 6 and 4 items complete a level of 10.
            int items = 0;
            for (int i = 0; i < MAXPLAYERS; ++i)
            {
                if (playeringame[i])
                {
                    items += players[i].itemcount;
                }
            }
            if (items >= totalitems)
            {
                complete_milestones |= ITEMS_MILESTONE;
                if (announce_milestones && announce_milestone_items)
                {
                    // The announcement goes to the player on display, who need not be the one who
                    // took the item.
                    players[displayplayer].announcement = "All items acquired!";
                    S_StartSoundPitchOptional(sfx_milest, sfx_secret, SFX_PITCH_FULL);
                }
            }
        }
    }
    P_RemoveMobj(item);
    player->bonuscount += 6;
    // A negative cap means no cap, and strict mode ignores it. With a cap of 10, a count of 8
    // rises to 14 and is set back to 10.
    if (!strictmode && bonuscount_cap >= 0 && player->bonuscount > bonuscount_cap)
    {
        player->bonuscount = bonuscount_cap;
    }

    int pitch = SFX_PITCH_FULL;
    int rumble = 0;
    switch (sound)
    {
    case sfx_itemup:
        pitch = SFX_PITCH_NONE;
        rumble = 1;
        break;
    case sfx_keyup:
        rumble = 1;
        // When the key sound is not there the common item sound replaces it, but the pitch stays
        // SFX_PITCH_FULL, since the itemup case is not run again.
        if (!P_OptionalSoundExists(sfx_keyup))
        {
            sound = sfx_itemup;
        }
        break;
    case sfx_wpnup:
        rumble = 2;
        break;
    case sfx_getpow:
        rumble = 3;
        break;
    default:
        break;
    }
    // The sound comes from the player's body, as the item is already removed. If a voodoo doll did
    // the touching, it is still the real body that sounds.
    p_player_sound(player->mo, sound, pitch, Rumble(player, rumble));
}

void TouchKey(player_t *player, mobj_t *item, int card, const char *text)
{
    // The message and the first flash are given only for a key not yet held. In a single-player
    // game a duplicate key is still removed by TakeItem below.
    if (!player->cards[card])
    {
        Message(player, DEH_StringColorized(text));
        player->cards[card] = 1;
        // This flash is separate from the 6 that TakeItem adds in a single-player game. From a
        // count of 4, strict mode sets 6 and ends at 12, while the other branch gives 10 and ends
        // at 16 before any cap.
        player->bonuscount = strictmode || comp_keypal ? 6 : player->bonuscount + 6;
        if (!strictmode && hud_time_keypickup)
        {
            player->hudevent_type = 2;
            player->hudevent_tics = 88;
            player->hudevent_time = G_NextLevelTime(leveltime);
        }
    }
    // In a net game the key stays on the map for the other players, so nothing of TakeItem is run:
    // no removal, item count or sound.
    if (netgame)
    {
        return;
    }
    TakeItem(player, item, sfx_keyup);
}

bool GiveArmor(player_t *player, int armortype)
{
    // Points follow from the class, 100 for each step. Class 1 is refused at 100 points or more,
    // whatever the class worn; at 80 points of class 2 it is taken, and the class drops to 1.
    const int points = Mul32(armortype, 100);
    if (player->armorpoints >= points)
    {
        return false;
    }
    player->armortype = armortype;
    player->armorpoints = points;
    return true;
}

} // namespace

// Returns 1 if the ammunition was taken and 0 if not, which tells P_TouchItem whether to leave the
// item. A clips value of 0 means half a clip. Passing -1 as weapon keeps owned_now from being set.
int P_GiveAmmo(player_t *player, int ammo, int clips)
{
    bool owned_now = false;
    return GiveAmmo(player, ammo, clips, -1, &owned_now);
}

int P_GiveWeapon(player_t *player, int weapon, bool dropped)
{
    const int ammo = weaponinfo[weapon].ammo;
    // This branch returns 0 even when the weapon was given, so that P_TouchItem leaves the item
    // where it is. The flash and the sound must therefore be made here, as TakeItem is not
    // reached.
    if (netgame && deathmatch != 2 && !dropped)
    {
        // Weapons stay for the other players.
        if (player->weaponowned[weapon])
        {
            return 0;
        }
        player->bonuscount += 6;
        player->weaponowned[weapon] = 1;
        P_GiveAmmo(player, ammo, deathmatch ? 5 : 2);
        // Set after P_GiveAmmo, which may choose a pending weapon of its own; the new weapon has
        // to win.
        player->pendingweapon = weapon;
        player->nextweapon = weapon;
        p_player_sound(player->mo, sfx_wpnup, SFX_PITCH_FULL, Rumble(player, 2));
        return 0;
    }

    // Ownership is read before GiveAmmo, because GiveAmmo may itself mark the weapon as owned.
    const bool had = player->weaponowned[weapon] != 0;
    bool owned_now = false;
    const int gaveammo = GiveAmmo(player, ammo, dropped ? 1 : 2, weapon, &owned_now);
    if (owned_now)
    {
        return 1;
    }
    // A weapon already held is worth only its ammunition. If that was refused, 0 is returned and
    // the item stays on the floor.
    if (had)
    {
        return gaveammo;
    }
    if (!(casual_play && !switch_on_pickup))
    {
        player->pendingweapon = weapon;
        player->nextweapon = weapon;
    }
    player->weaponowned[weapon] = 1;
    return 1;
}

int P_EvaluateItemOwned(int item, player_t *player)
{
    // Items 1 to 6 are the keys, stored from 0: item 4 reads cards[3], the blue skull key.
    if (item >= 1 && item <= 6)
    {
        return player->cards[item - 1] != 0;
    }
    switch (item)
    {
    case 7:
        return player->backpack != 0;
    case 14:
        return player->armortype == 1;
    case 15:
        return player->armortype == 2;
    case 16:
        // Powers are compared with 0 rather than tested for being positive, so a permanent,
        // negative one counts as owned too.
        return player->powers[pw_allmap] != 0;
    case 17:
        return player->powers[pw_infrared] != 0;
    case 18:
        return player->powers[pw_strength] != 0;
    case 19:
        return player->powers[pw_invisibility] != 0;
    case 20:
        return player->powers[pw_ironfeet] != 0;
    case 21:
        return player->powers[pw_invulnerability] != 0 || (player->cheats & PLAYER_CHEAT_GOD) != 0;
    default:
        return 0;
    }
}

void P_TouchItem(mobj_t *item, mobj_t *toucher)
{
    // The difference is taken in 64 bits, so heights far apart cannot overflow. An item is in
    // reach from 8 units below the toucher's feet up to its full height above them, both ends
    // included.
    const int64_t delta = static_cast<int64_t>(item->z) - toucher->z;
    if (delta > toucher->height || delta < -8 * FRACUNIT)
    {
        return;
    }
    // This is the health of the body that touches, not the player's, so a dead voodoo doll takes
    // nothing even while its player lives.
    if (toucher->health <= 0)
    {
        return;
    }
    player_t *player = toucher->player;
    if (player == nullptr)
    {
        // Only players' bodies take items; anything else that was given
        // the pickup flag by a patch leaves them be.
        return;
    }

    if (casual_play)
    {
        // Only the player's real body has to hold the use key. A voodoo doll, which is not
        // player->mo, still takes items on touch.
        if (manual_pickup && !player->usedown && toucher == player->mo)
        {
            return;
        }
        // Items with an alternative sprite are settled before the switch on item->sprite, so they
        // get their own message and are not handled twice.
        if (item->altsprite == 1)
        {
            Heal(player, Capped(Add32(player->health, 1), deh_max_health_bonus));
            Message(player, "Picked up a cheese.");
            TakeItem(player, item, sfx_itemup);
            return;
        }
        if (item->altsprite == 2)
        {
            player->armorpoints = Capped(Add32(player->armorpoints, 1), deh_max_armor);
            // Armour points need a class to go with them, so a player without armour gets the
            // green class along with the first point.
            if (!player->armortype)
            {
                player->armortype = deh_green_armor_class;
            }
            Message(player, "Picked up a cac-o'-lantern.");
            TakeItem(player, item, sfx_itemup);
            return;
        }
    }

    const bool dropped = (item->flags & MF_DROPPED) != 0;
    int sound = sfx_itemup;
    const char *text = nullptr;
    bool replaced = true;   // the text passes through DEH_String

    // The sprite decides what an item gives, not its thing type, so a patch that changes the
    // sprite changes the gift. A case that returns early leaves the item in the level; one that
    // breaks goes on to the message and TakeItem at the end.
    switch (item->sprite)
    {
    case SPR_ARM1:
        if (!GiveArmor(player, deh_green_armor_class))
        {
            return;
        }
        text = "Picked up the armor.";
        break;
    case SPR_ARM2:
        if (!GiveArmor(player, deh_blue_armor_class))
        {
            return;
        }
        text = "Picked up the MegaArmor!";
        break;
    case SPR_BON1:
        // In beta emulation the item gives no health, but it is still removed and counted.
        if (beta_emulation)
        {
            text = "You pick up a demonic dagger.";
            replaced = false;
        }
        else
        {
            Heal(player, Capped(Add32(player->health, 1), deh_max_health_bonus));
            text = "Picked up a health bonus.";
        }
        break;
    case SPR_BON2:
        if (beta_emulation)
        {
            text = "You pick up a skullchest.";
            replaced = false;
        }
        else
        {
            player->armorpoints = Capped(Add32(player->armorpoints, 1), deh_max_armor);
            if (!player->armortype)
            {
                player->armortype = deh_green_armor_class;
            }
            text = "Picked up an armor bonus.";
        }
        break;
    // The key cases return because TouchKey sends its own message and decides whether the item is
    // taken.
    case SPR_BKEY:
        TouchKey(player, item, 0, "Picked up a blue keycard.");
        return;
    case SPR_YKEY:
        TouchKey(player, item, 1, "Picked up a yellow keycard.");
        return;
    case SPR_RKEY:
        TouchKey(player, item, 2, "Picked up a red keycard.");
        return;
    case SPR_BSKU:
        TouchKey(player, item, 3, "Picked up a blue skull key.");
        return;
    case SPR_YSKU:
        TouchKey(player, item, 4, "Picked up a yellow skull key.");
        return;
    case SPR_RSKU:
        TouchKey(player, item, 5, "Picked up a red skull key.");
        return;
    case SPR_STIM:
        if (player->health >= deh_max_health)
        {
            return;
        }
        Heal(player, Capped(Add32(player->health, 10), deh_max_health));
        text = "Picked up a stimpack.";
        break;
    case SPR_MEDI:
        if (player->health >= deh_max_health)
        {
            return;
        }
        Heal(player, Capped(Add32(player->health, 25), deh_max_health));
        // The health tested here already includes the medikit. With a maximum of 100, a player at
        // 24 reaches 49 and gets the urgent text, while one at 25 reaches 50 and gets the plain
        // one.
        text = player->health <= 49 ? "Picked up a medikit that you REALLY need!" : "Picked up a medikit.";
        break;
    case SPR_SOUL:
        Heal(player, Capped(Add32(player->health, deh_soulsphere_health), deh_max_soulsphere));
        text = "Supercharge!";
        sound = sfx_getpow;
        break;
    case SPR_PINV:
        GivePower(player, pw_invulnerability, 1050);
        text = "Invulnerability!";
        sound = sfx_getpow;
        break;
    case SPR_PSTR:
        // Without this test a player above the maximum would lose health to the cap in Capped, for
        // example 150 down to 100.
        if (player->health < deh_max_health)
        {
            Heal(player, Capped(Add32(player->health, 100), deh_max_health));
        }
        GivePower(player, pw_strength, 1);
        if (player->readyweapon != WP_FIST && (!beta_emulation || player->readyweapon == WP_PISTOL) &&
            (!casual_play || switch_on_pickup))
        {
            player->pendingweapon = WP_FIST;
            player->nextweapon = WP_FIST;
        }
        text = "Berserk!";
        sound = sfx_getpow;
        break;
    case SPR_PINS:
        if (player->mo != nullptr)
        {
            player->mo->flags |= MF_SHADOW;
        }
        GivePower(player, pw_invisibility, 2100);
        text = "Partial Invisibility";
        sound = sfx_getpow;
        break;
    case SPR_MEGA:
        if (gamemode != GAMEMODE_COMMERCIAL)
        {
            // Outside the commercial game mode the item is ignored and stays in the level.
            return;
        }
        // Health is set to this value, not added to and not capped. The result of GiveArmor is not
        // used, so the item is taken even if the armour was already as good.
        Heal(player, deh_megasphere_health);
        GiveArmor(player, deh_blue_armor_class);
        text = "MegaSphere!";
        sound = sfx_getpow;
        break;
    case SPR_SUIT:
        GivePower(player, pw_ironfeet, beta_emulation ? -1 : 2100);
        text = "Radiation Shielding Suit";
        sound = sfx_getpow;
        break;
    case SPR_PMAP:
        // The map power is a mark of ownership rather than a time, so a second map is refused.
        if (player->powers[pw_allmap] != 0)
        {
            return;
        }
        player->powers[pw_allmap] = 1;
        text = "Computer Area Map";
        sound = sfx_getpow;
        break;
    case SPR_PVIS:
        GivePower(player, pw_infrared, beta_emulation ? -1 : 4200);
        text = "Light Amplification Visor";
        sound = sfx_getpow;
        break;
    case SPR_CLIP:
        // A clip from a fallen enemy passes 0, which GiveAmmo reads as half a clip.
        if (!P_GiveAmmo(player, AMMO_CLIP, dropped ? 0 : 1))
        {
            return;
        }
        text = "Picked up a clip.";
        break;
    case SPR_AMMO:
        if (!P_GiveAmmo(player, AMMO_CLIP, 5))
        {
            return;
        }
        text = "Picked up a box of bullets.";
        break;
    case SPR_ROCK:
        if (!P_GiveAmmo(player, AMMO_ROCKET, 1))
        {
            return;
        }
        text = "Picked up a rocket.";
        break;
    case SPR_BROK:
        if (!P_GiveAmmo(player, AMMO_ROCKET, 5))
        {
            return;
        }
        text = "Picked up a box of rockets.";
        break;
    case SPR_CELL:
        if (!P_GiveAmmo(player, AMMO_CELL, 1))
        {
            return;
        }
        text = "Picked up an energy cell.";
        break;
    case SPR_CELP:
        if (!P_GiveAmmo(player, AMMO_CELL, 5))
        {
            return;
        }
        text = "Picked up an energy cell pack.";
        break;
    case SPR_SHEL:
        if (!P_GiveAmmo(player, AMMO_SHELL, 1))
        {
            return;
        }
        text = "Picked up 4 shotgun shells.";
        break;
    case SPR_SBOX:
        if (!P_GiveAmmo(player, AMMO_SHELL, 5))
        {
            return;
        }
        text = "Picked up a box of shotgun shells.";
        break;
    case SPR_BPAK:
        // The maxima double only for the first backpack. This has to precede the gifts below,
        // which would otherwise be limited by the old maxima.
        if (!player->backpack)
        {
            for (int &max : player->maxammo)
            {
                max = Mul32(max, 2);
            }
            player->backpack = 1;
        }
        // The results are not checked, so a backpack is taken even when every count is full.
        for (int t = 0; t < NUMAMMO; ++t)
        {
            P_GiveAmmo(player, t, 1);
        }
        text = "Picked up a backpack full of ammo!";
        break;
    case SPR_BFUG:
        // Passing false here, whatever the item's flag says, gives two clips and keeps the
        // weapon-stay rule in net games. The chainsaw, rocket launcher and plasma gun do the same.
        if (!P_GiveWeapon(player, WP_BFG, false))
        {
            return;
        }
        if ((classic_bfg && !strictmode) || beta_emulation)
        {
            text = "You got the BFG2704!  Oh, yes.";
            replaced = false;
        }
        else
        {
            text = "You got the BFG9000!  Oh, yes.";
        }
        sound = sfx_wpnup;
        break;
    case SPR_MGUN:
        if (!P_GiveWeapon(player, WP_CHAINGUN, dropped))
        {
            return;
        }
        text = "You got the chaingun!";
        sound = sfx_wpnup;
        break;
    case SPR_CSAW:
        if (!P_GiveWeapon(player, WP_CHAINSAW, false))
        {
            return;
        }
        text = "A chainsaw!  Find some meat!";
        sound = sfx_wpnup;
        break;
    case SPR_LAUN:
        if (!P_GiveWeapon(player, WP_MISSILE, false))
        {
            return;
        }
        text = "You got the rocket launcher!";
        sound = sfx_wpnup;
        break;
    case SPR_PLAS:
        if (!P_GiveWeapon(player, WP_PLASMA, false))
        {
            return;
        }
        text = "You got the plasma gun!";
        sound = sfx_wpnup;
        break;
    case SPR_SHOT:
        if (!P_GiveWeapon(player, WP_SHOTGUN, dropped))
        {
            return;
        }
        text = "You got the shotgun!";
        sound = sfx_wpnup;
        break;
    case SPR_SGN2:
        if (!P_GiveWeapon(player, WP_SUPERSHOTGUN, dropped))
        {
            return;
        }
        text = "You got the super shotgun!";
        sound = sfx_wpnup;
        break;
    case SPR_BON3:
        text = "Picked up an evil sceptre.";
        break;
    case SPR_BON4:
        text = "Picked up an unholy bible.";
        break;
    default:
        // Not an item.
        return;
    }

    // Each case that gets this far has set text, so it is not null.
    Message(player, replaced ? DEH_String(text) : text);
    TakeItem(player, item, sound);
}
