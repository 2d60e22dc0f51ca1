// The death of a thing: when damage brings its health to 0 or below, the
// thing becomes a corpse.  This file owns what happens at that moment, in
// its fixed order: corpse flags and height, kill and frag credit, the kills
// milestone, the dying player's weapon and obituary, the choice between an
// ordinary and a gory death (with the optional extra gore of casual play and
// its burst of splats), the tic randomisation and the dropped item.
#include <cstdint>
#include <cstdlib>
#include <strings.h>

#include <algorithm>

#include "actors/p_deh.h"
#include "actors/p_inter.h"
#include "actors/p_ticcost.h"
#include "audio/s_sound.h"
#include "core/m_fixed.h"
#include "core/m_misc.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "screens/st_stuff.h"
#include "screens/v_colors.h"
#include "world/p_map.h"
#include "world/p_maputl.h"

// Carries a thing from its last damage to its corpse and hands out what the death earns.
// P_KillThing runs the steps: it changes the flags, credits the kill, checks the milestone,
// handles a dying player, picks the death state and drops the item. The order matters, since the
// credit must be counted before the milestone reads it, and GoryDeath must read is_bfg_tracer
// before it is cleared for the next death. The random draws are part of that order too, because a
// draw added or moved changes the values that later draws receive.
int is_bfg_tracer;
int massacre_kills;
int w2rndindex;

const char *playerstr[MAXPLAYERS] = {"Player 1", "Player 2", "Player 3", "Player 4"};
const char *obituary_pronouns[5][2] = {
    {"%g", "they"}, {"%h", "them"}, {"%p", "their"}, {"%s", "theirs"}, {"%r", "they're"},
};
char *pronouns;

void (*P_ObituaryPrintHook)(struct player_s *player, int message_class, const char *format, ...) = varkprintf;

// Steps through rndtable with an index of its own, advanced before the read and wrapped from 255
// to 0. A non-negative rng_override is returned instead and leaves the index where it was.
int W2_Random(void)
{
    if (rng_override >= 0)
    {
        return rng_override;
    }
    w2rndindex = (w2rndindex + 1) & 0xff;
    return rndtable[w2rndindex];
}

namespace
{

constexpr int SARN_VERSION = 202;
constexpr int TVQ21_VERSION = 221;
constexpr int pr_killtics = 4;
constexpr int pr_killcredit = 52;
constexpr int WEAPSWITCH_LOWERING = 1;
constexpr int WEAPSWITCH_RAISING = 2;

constexpr const char *weapon_obituaries[NUMWEAPONS] = {
    "%o chewed on %k's fist.",
    "%o was tickled by %k's pea shooter.",
    "%o chewed on %k's boomstick.",
    "%o was mowed down by %k's chaingun.",
    "%o rode %k's rocket.",
    "%o was melted by %k's plasma gun.",
    "%o was splintered by %k's BFG.",
    "%o was mowed over by %k's chainsaw.",
    "%o was splattered by %k's super shotgun.",
};

// Valid only for a pointer into the players array, since the number is the distance from its
// start.
int PlayerNumber(const player_t *player)
{
    return static_cast<int>(player - players);
}

// A brain-spawned kill raises both counters, so CheckKillsMilestone, which subtracts one from the
// other, sees no progress from it.
void CreditKill(player_t *player, bool brainspawned)
{
    ++player->killcount;
    if (brainspawned)
    {
        ++player->maxkilldiscount;
    }
}

// A player who kills gets the credit directly. A countable death by other causes is credited to
// nobody in deathmatch, to a chosen player in a net game and to the first player otherwise.
void CreditKillAndFrags(mobj_t *source, mobj_t *target)
{
    const bool countkill = (target->flags & MF_COUNTKILL) != 0;
    const bool brainspawned = (target->intflags & MIF_BRAINSPAWNED) != 0;

    if (source && source->player)
    {
        if (countkill)
        {
            CreditKill(source->player, brainspawned);
        }
        if (target->player)
        {
            ++source->player->frags[PlayerNumber(target->player)];
        }
    }
    else if (countkill)
    {
        if (deathmatch)
        {
            // nobody is credited
        }
        else if (netgame)
        {
            player_t *credited = nullptr;
            const mobj_t *last = target->lastenemy;
            // The last enemy is credited only if it is a player who is still alive; otherwise a
            // random draw decides.
            if (last && last->health > 0 && last->player)
            {
                credited = last->player;
            }
            else
            {
                int count = 0;
                for (int i = 0; i < MAXPLAYERS; ++i)
                {
                    count += playeringame[i] ? 1 : 0;
                }
                if (count > 0)
                {
                    // The generator depends on demo_version because a demo replays correctly only
                    // if the same draws are made in the same order. With two players a draw of 5
                    // gives 5 % 2, player index 1.
                    const int r = demo_version > SARN_VERSION ? P_Random(pr_killcredit) : Quib_Random();
                    credited = &players[r % count];
                }
            }
            if (credited)
            {
                CreditKill(credited, brainspawned);
            }
        }
        else
        {
            CreditKill(&players[0], brainspawned);
        }
    }

    // A player's death without a source counts in the player's own frag column, the same cell that
    // a suicide with source equal to target reaches above.
    if (target->player && !source)
    {
        ++target->player->frags[PlayerNumber(target->player)];
    }
}

// Number of an S_sfx row by its name, or -1.
int SoundByName(const char *name)
{
    if (!S_sfx)
    {
        return -1;
    }
    // Row 0 is never returned, so the caller may treat every number above 0 as a sound.
    for (int i = 1; i < num_sfx; ++i)
    {
        if (S_sfx[i].name && strcasecmp(S_sfx[i].name, name) == 0)
        {
            return i;
        }
    }
    return -1;
}

// Runs at each death but passes the bit test only until the goal is first reached. With a
// requirement of 50, 53 kills and a discount of 4 make 49, which is not enough.
void CheckKillsMilestone()
{
    if (complete_milestones & 1)
    {
        return;
    }
    int64_t kills = 0;
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (playeringame[i])
        {
            kills += players[i].killcount - players[i].maxkilldiscount;
        }
    }
    if (kills < max_kill_requirement)
    {
        return;
    }
    // Set before the announcement settings are looked at, so turning announcements on later does
    // not bring up a goal already reached.
    complete_milestones |= 1;
    if (announce_milestones && announce_milestone_kills)
    {
        players[displayplayer].announcement = "All enemies killed!";
        int sound = SoundByName("milest");
        // The first test keeps -1 from being used as an index. A missing name or a negative lump
        // number falls back to the secret sound.
        if (sound < 0 || I_GetSfxLumpNum(&S_sfx[sound]) < 0)
        {
            sound = SoundByName("secret");
        }
        if (sound > 0)
        {
            StartSoundEx(nullptr, sound, 0, 0);
        }
    }
}

// Chooses a template whose % marks ShowObituary fills in. The first matching case wins, so a
// telefrag is reported as such whatever weapon the killer holds.
const char *ObituaryText(const player_t *player, mobj_t *source, mobj_t *target, mobj_t *inflictor, int kind)
{
    // The dying thing belongs to the player but is not the body the player moves.
    if (target != player->mo)
    {
        return "%o was killed by the power of voodoo.";
    }
    if (source == target)
    {
        // Death by one's own missile, for example, may have a text of its own; without one the
        // plain suicide line is used.
        if (inflictor && inflictor != target && inflictor->info->selfobituary)
        {
            return inflictor->info->selfobituary;
        }
        return "%o killed %hself.";
    }
    if (!source)
    {
        switch (kind)
        {
        case DAMAGE_KIND_LAVA: return "%o melted.";
        case DAMAGE_KIND_CRUSH: return "%o was squished.";
        case DAMAGE_KIND_SLIME: return "%o mutated.";
        default: return "%o died.";
        }
    }
    if (kind == DAMAGE_KIND_TELEFRAG)
    {
        return source->player ? "%o was telefragged by %k." : "%o was telefragged.";
    }
    if (source->player)
    {
        // The text follows the weapon the killer has ready at the moment of death, not the
        // inflictor.
        const int weapon = source->player->readyweapon;
        if (weapon >= 0 && weapon < NUMWEAPONS)
        {
            return weapon_obituaries[weapon];
        }
        return "%o was killed by %k.";
    }
    if (source->type >= 0 && source->type < num_mobj_types)
    {
        const mobjinfo_t *info = &mobjinfo[source->type];
        // A melee kill without a special text falls through to the ordinary one, and then to the
        // last line.
        if (kind == DAMAGE_KIND_MELEE && info->hitobituary)
        {
            return info->hitobituary;
        }
        if (info->obituary)
        {
            return info->obituary;
        }
    }
    return "%o died.";
}

// Replaces every occurrence of pattern in *text (a malloc block).
void ReplaceIn(char **text, const char *pattern, const char *replacement)
{
    // The old block is freed only after the new one is built from it, and the caller then owns the
    // new one.
    char *replaced = M_StringReplaceEx(*text, pattern, replacement, false);
    free(*text);
    *text = replaced;
}

// The obituary of a dying player, shown to the players in the game.  The
// text (maybe patched) is printed through "%s": its own % signs are never
// read as conversions.
void ShowObituary(player_t *player, mobj_t *source, mobj_t *target, mobj_t *inflictor, int kind)
{
    // The template may be a constant, so a heap copy is made for ReplaceIn to free and replace;
    // the last block is freed at the end.
    char *text = M_StringDuplicate(DEH_String(ObituaryText(player, source, target, inflictor, kind)));
    // Pronouns go in before names, so a %h within a player's name stays as written. For player 1,
    // "%o killed %hself." ends as "Player 1 killed themself."
    for (const auto &pair : obituary_pronouns)
    {
        ReplaceIn(&text, pair[0], pair[1]);
    }
    if (source && source->player)
    {
        ReplaceIn(&text, "%k", playerstr[PlayerNumber(source->player)]);
    }
    ReplaceIn(&text, "%o", playerstr[PlayerNumber(player)]);

    for (int i = 0; i < MAXPLAYERS && playeringame[i]; ++i)
    {
        P_ObituaryPrintHook(&players[i], MESSAGE_OBITUARY, "\x1b%c%s\x1b/", '0' + hudcolor_obituary, text);
    }
    free(text);
}

void KillPlayer(mobj_t *source, mobj_t *target, mobj_t *inflictor, int kind)
{
    player_t *player = target->player;
    target->flags &= ~MF_SOLID;
    player->playerstate = PLAYER_DEAD;

    const int weapon = player->readyweapon;
    // The bound is the size of weaponinfo, which is larger than the set of weapons with
    // obituaries.
    if (weapon >= 0 && weapon < NUMWEAPONINFO)
    {
        const weaponinfo_t *info = &weaponinfo[weapon];
        // Equal states are marked as raising. The empty rows 9 and 10, with 0 for both, are such a
        // case.
        player->switching = info->loweringstate == info->raisingstate ? WEAPSWITCH_RAISING : WEAPSWITCH_LOWERING;
        P_SetPspritePtr(player, PSPRITE_WEAPON, info->loweringstate);
    }
    player->centering = 1;

    if (PlayerNumber(player) == consoleplayer && automapactive && !demoplayback)
    {
        AM_Stop();
    }
    ShowObituary(player, source, target, inflictor, kind);
}

// (dice + 1) x base: twice the mean damage of a weapon action's roll of
// base x (1 .. dice), from patch arguments of any size.  Computed in 64 bits
// and held within +-2^31: past that any nonzero multiple the gore rules
// take of it is far beyond their thresholds and keeps its sign, and no
// product of it with another argument can overflow.
int64_t TwiceMeanDamage(int base, int dice)
{
    constexpr int64_t bound = INT64_C(1) << 31;
    return std::clamp((static_cast<int64_t>(dice) + 1) * base, -bound, bound);
}

// The gore rules of casual play: whether this death is a gory one.
bool GoryDeath(const mobj_t *source, const mobj_t *target, const mobj_t *inflictor)
{
    // These rules can only add gory deaths: P_KillThing has already tested for heavy damage when
    // it asks here.
    if (!casual_play)
    {
        return false;
    }
    if (gibbers)
    {
        return true;
    }
    if (!extra_gibbing || !source)
    {
        return false;
    }
    // Distances are widened to 64 bits so that adding a radius or range to them cannot overflow.
    const int64_t dist = P_AproxDistance(Sub32(target->x, source->x), Sub32(target->y, source->y));
    const int64_t radius = target->info->radius;
    const int64_t melee = demo_version >= TVQ21_VERSION ? source->info->meleerange : 64 * FRACUNIT;

    // A missile counts only while it still moves and if its base damage is at least 20.
    if (extra_gibbing_proj && inflictor && (inflictor->flags & MF_MISSILE) && inflictor->info->damage > 19
        && (inflictor->momx || inflictor->momy))
    {
        return true;
    }
    // 0x7FFFFF is one less than 128 * FRACUNIT, so the distance must be under 128 units plus the
    // victim's radius.
    if (extra_gibbing_bfg && is_bfg_tracer && dist <= radius + 0x7FFFFF)
    {
        return true;
    }
    const player_t *player = source->player;
    if (!player || !player->psprites[PSPRITE_WEAPON].state)
    {
        return false;
    }
    // The action of the weapon's current state tells which attack is under way, so patched weapons
    // are judged by what they do.
    const state_t *st = player->psprites[PSPRITE_WEAPON].state;
    const int *args = st->args;
    switch (st->action)
    {
    case ACT_Punch:
        if (extra_gibbing_fist)
        {
            return player->powers[pw_strength] && dist < melee + radius;
        }
        break;
    case ACT_WeaponMeleeAttack:
        if (extra_gibbing_fist)
        {
            const int64_t factor = player->powers[pw_strength] ? args[2] : FRACUNIT;
            const int64_t points = TwiceMeanDamage(args[0], args[1]) / 2;
            const int64_t range = args[4] ? args[4] : source->info->meleerange;
            // 0x63FFFF is one less than 100 * FRACUNIT, so 100 points are needed. Base 2 with 10
            // dice averages 11: too little alone, but 110 with a strength factor of ten.
            return points * factor > 0x63FFFF && dist < range + radius;
        }
        break;
    case ACT_Saw:
        if (extra_gibbing_csaw)
        {
            return dist < melee + radius + 1;
        }
        break;
    default: break;
    }
    if (extra_gibbing_ssg)
    {
        bool strong = st->action == ACT_FireShotgun2;
        if (st->action == ACT_WeaponBulletAttack)
        {
            // Bullets times mean damage must reach 200: 20 bullets of base 5 with 3 dice give 20 *
            // 20 / 2 = 200 and pass, 7 bullets give 70 and do not.
            strong = TwiceMeanDamage(args[3], args[4]) * args[2] / 2 > 199;
        }
        if (strong)
        {
            return dist <= radius + 0x7FFFFF;
        }
    }
    return false;
}

// Momenta of a thing thrown at speed along a fine angle of the classic
// table's 0..255 range.
void Throw(mobj_t *mo, fixed_t speed, int byte_angle)
{
    // 255 lands on FINEANGLES - 1, so the index stays inside the tables for the whole byte range.
    const int fine = byte_angle * (FINEANGLES - 1) / 255;
    mo->momx = FixedMul(speed, finecosine[fine]);
    mo->momy = FixedMul(speed, finesine[fine]);
}

// The burst of splats of a gory death in casual play.
void SplatBurst(const mobj_t *target)
{
    // A setting of 10 gives 5 to 10 splats. Negative settings count as 0, and the + 1 keeps the
    // modulo from dividing by zero.
    const int half = std::max(bloodier_gibbing_splats, 0) / 2;
    const int count = half + Quib_Random() % (half + 1);
    const bool puffs = comp_nonbleeders && (target->flags & MF_NOBLOOD);
    const mobjinfo_t *info = target->info;
    for (int i = 0; i < count && P_TicRepeat(); ++i)
    {
        // The height is already the corpse's quarter: a thing once 56 tall has 14 here, and its
        // splats start 21 above its base.
        mobj_t *splat = P_SpawnMobj(target->x, target->y, Add32(target->z, target->height * 3 / 2),
                                    puffs ? MT_BulletPuff : MT_Blood);
        splat->flags |= MF_TELEPORT | MF_DROPOFF;
        if (splat->tics < 1)
        {
            splat->tics = 1;
        }
        if (comp_fuzzyblood && (target->flags & MF_SHADOW))
        {
            splat->flags |= MF_SHADOW;
        }
        if (info->bloodcolor != 0 || zogaf)
        {
            splat->flags_extra |= MFX_COLOREDBLOOD;
            const int index = info->bloodcolor > 0 && info->bloodcolor < NUMBLOODCOLORS ? info->bloodcolor : 0;
            splat->bloodcolor = zogaf ? CR_WHITE : bloodcolor[index];
        }
        // Drawn into a variable first, because C++ does not fix the order in which call arguments
        // are evaluated.
        const int a = Quib_Random();
        Throw(splat, a * 4096, W2_Random());
        splat->momz = Quib_Random() * 4096;
        // In these versions PIT_CheckThing lets solid things stop even non-solid movers, which
        // would hold back the splats.
        if (demo_version <= 199)
        {
            splat->flags |= MF_NOCLIP;
        }
        // Shifts the lifetime by -3 to 3 tics, hence the second floor of 1.
        splat->tics = Add32(splat->tics, W2_Random() % 7 - 3);
        if (splat->tics < 1)
        {
            splat->tics = 1;
        }
    }
}

void DropItem(const mobj_t *target)
{
    const int item = target->info->dropitem;
    // The type comes from data: one outside the table drops nothing.
    if (item < 0 || item >= num_mobj_types)
    {
        return;
    }
    mobj_t *mo = P_SpawnMobj(target->x, target->y, SPAWN_ON_FLOOR, item);
    mo->flags |= MF_DROPPED;
    if (casual_play && tossdrop)
    {
        mo->z = Add32(mo->z, static_cast<fixed_t>(int64_t{target->height} * 5 / 4));
        const int r1 = Quib_Random();
        const int r2 = W2_Random();
        Throw(mo, r1 * 128, r2);
        // The 1024 alone gives an upward speed of 4 units per tic; the draw adds to it.
        mo->momz = (Quib_Random() + 1024) * 256;
    }
}

} // namespace

// Expects the damage to be already taken from target->health, whose depth below zero decides
// between the two deaths. source and inflictor may be null.
void P_KillThing(mobj_t *source, mobj_t *target, mobj_t *inflictor, int kind)
{
    // A death and all it sets off count on the thing that dies.
    const tic_counted_as_t as_target(target);
    target->flags &= ~(MF_SHOOTABLE | MF_FLOAT | MF_SKULLFLY);
    if (target->type != MT_LostSoul)
    {
        target->flags &= ~MF_NOGRAVITY;
    }
    target->flags |= MF_CORPSE | MF_DROPOFF;
    // Done before the splats and the drop, whose heights are worked out from the reduced value.
    target->height >>= 2;

    P_RelinkThinkerClass(&target->thinker);

    CreditKillAndFrags(source, target);
    CheckKillsMilestone();

    if (target->player)
    {
        KillPlayer(source, target, inflictor, kind);
    }

    const mobjinfo_t *info = target->info;
    // A thing without a gory state never takes this path. With a starting health of 60, -60 is
    // still an ordinary death and -61 a gory one.
    const bool gory = info->xdeathstate != 0
                      && (static_cast<int64_t>(target->health) < -static_cast<int64_t>(info->health)
                          || GoryDeath(source, target, inflictor));
    P_SetMobjState(target, gory ? info->xdeathstate : info->deathstate);
    if (gory && casual_play && bloodier_gibbing && massacre_kills == 0)
    {
        SplatBurst(target);
    }

    is_bfg_tracer = 0;

    // Takes 0 to 3 tics off the first death frame, so that things killed together do not fall in
    // step. The floor of 1 below catches short frames: 2 - 3 becomes 1.
    target->tics = Sub32(target->tics, P_Random(pr_killtics) & 3);
    if (target->flags_extra & MFX_MIRROREDCORPSE)
    {
        if (Quib_Random() & 1)
        {
            target->intflags |= MIF_MIRRORED;
        }
        else
        {
            target->intflags &= ~MIF_MIRRORED;
        }
    }
    if (target->tics < 1)
    {
        target->tics = 1;
    }

    DropItem(target);
}
