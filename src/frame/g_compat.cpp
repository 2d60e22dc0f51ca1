// Compatibility level and game parameters: which level of the original
// behaviour a game emulates (from the options, the data's lumps or the demo
// being played), and the parameters it fixes at the start of a game (skill,
// fast monsters, respawning, blood colours, the compatibility switches).
// Demos replay only if these are chosen exactly as when they were recorded.
#include "frame/g_compat.h"

#include <cstring>
#include <ctime>
#include <strings.h>

#include "state/p_info.h"
#include "actors/p_inter.h"
#include "actors/p_settings.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "state/g_optbind.h"
#include "frame/g_ticcmd.h"
#include "frame/d_main.h"
#include "render/r_main.h"
#include <initializer_list>
#include "world/p_setup.h"
#include "actors/p_player.h"
#include "saves/g_demo.h"
#include "saves/g_options.h"
#include "actors/p_deh.h"
#include "state/g_input.h"
#include "state/g_complevel.h"
#include "state/d_gameopts.h"

// Configuration values registered by the option binders.

int force_complevel = -1;
// Changed by a level name that carries a game version, or by the GAMEVERS lump; the name "vanilla"
// alone leaves it as it is.
gameversion_t gameversion = GAMEVERSION_1_9;
skill_t d_skill = SKILL_3;

int thingspawns, coopspawns, realnomonsters, doubleammo, halfplayerdamage, slowbrain, fastmonsters,
    respawnmonsters, aggromonsters, x2monsters;

custom_skill_t custom_skill = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
initial_loadout_t initial_loadout;

int compatibility;
uint64_t rngseed = 1993;

namespace
{

// One accepted spelling of a level. Several names may share a demo_version and differ only in the
// game version they select.
struct named_complevel_t
{
    const char *name;
    int demo_version;
    int gameversion; // -1 unchanged
};

// "vanilla" must stay in row 0, because G_ReloadDefaults tests named_row against 0 to allow
// -gameversion.
constexpr named_complevel_t named_complevels[] = {
    {"vanilla", 109, -1}, {"vark2", 109, 0}, {"1.9", 109, 0},   {"2", 109, 0},      {"ultimate", 109, 1},
    {"3", 109, 1},        {"final", 109, 2}, {"wqz", 109, 2},   {"sorvanta", 109, 2}, {"4", 109, 2},
    {"sarn", 202, -1},    {"9", 202, -1},    {"tvq", 203, -1},  {"11", 203, -1},    {"tvq21", 221, -1},
    {"21", 221, -1},      {"zo24", 224, -1}, {"24", 224, -1},
};

int named_row = -1;        // row of the last successful look-up
int prev_strict = -1;      // strict setting of the previous reset, -1 none
int fast_switch = 0;       // fast monsters applied to the tables
bool patched_max_health_seen = false;
int patched_max_health;    // maximum health a patch gave

// Turns a demo version into the 0 to 4 numbering of force_complevel, the reverse of
// VersionFromDefault: 221 gives 3, and 3 gives 221 back.
int ForceFromVersion(int version)
{
    switch (version)
    {
        case 109: return 0;
        case 202: return 1;
        case 203: return 2;
        case 221: return 3;
        case 224: return 4;
        default: return -1;
    }
}

int VersionFromDefault(int level)
{
    switch (level)
    {
        case 0: return 109;
        case 1: return 202;
        case 2: return 203;
        case 3: return 221;
        case 4: return 224;
        default: return -1;
    }
}

// Lump data has no closing zero, so the length is compared as well as the text. "tvq" therefore
// does not match a lump holding "tvq21", and a trailing newline also prevents a match.
bool LumpIs(const byte *data, int size, const char *text)
{
    const int n = static_cast<int>(std::strlen(text));
    return size == n && strncasecmp(reinterpret_cast<const char *>(data), text, n) == 0;
}

// The size test comes first so that the comparison stays within the lump's data.
bool LumpBegins(const byte *data, int size, const char *text)
{
    const int n = static_cast<int>(std::strlen(text));
    return size >= n && strncasecmp(reinterpret_cast<const char *>(data), text, n) == 0;
}

// Consulted only when COMPLVL says "vanilla". Text that is not recognised leaves gameversion
// unchanged.
void ApplyGameversLump(void)
{
    const int lump = W_CheckNumForName("GAMEVERS", LUMPNS_GLOBAL);
    if (lump < 0)
    {
        return;
    }
    const int size = W_LumpLength(lump);
    const byte *data = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
    // Both "1.666" and a longer text starting with "1.9" select GAMEVERSION_1_9. A lump of just
    // "1.9", three or four bytes long, is too short for this test and is caught by the last
    // branch.
    if (size >= 5 && (LumpBegins(data, size, "1.666") || LumpBegins(data, size, "1.9")))
    {
        gameversion = GAMEVERSION_1_9;
    }
    else if (size >= 8 && LumpBegins(data, size, "ultimate"))
    {
        gameversion = GAMEVERSION_ULTIMATE;
    }
    else if (size >= 5 && LumpBegins(data, size, "final"))
    {
        gameversion = GAMEVERSION_FINAL;
    }
    else if ((size == 3 || size == 4) && LumpBegins(data, size, "1.9"))
    {
        gameversion = GAMEVERSION_1_9;
    }
}

// The level named by the data's COMPLVL lump, or the configured default.
void ChooseLevelFromData(void)
{
    const int lump = W_CheckNumForName("COMPLVL", LUMPNS_GLOBAL);
    if (lump >= 0)
    {
        const int size = W_LumpLength(lump);
        const byte *data = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
        if (LumpIs(data, size, "vanilla"))
        {
            demo_version = COMPLEVEL_VANILLA;
            force_complevel = 0;
            ApplyGameversLump();
            return;
        }
        if (LumpIs(data, size, "sarn"))
        {
            demo_version = COMPLEVEL_SARN;
            force_complevel = 1;
            return;
        }
        if (LumpIs(data, size, "zo24"))
        {
            demo_version = COMPLEVEL_ZO24;
            force_complevel = 4;
            return;
        }
        if (LumpIs(data, size, "tvq"))
        {
            demo_version = COMPLEVEL_TVQ;
            force_complevel = 2;
            return;
        }
        if (LumpIs(data, size, "tvq21"))
        {
            demo_version = COMPLEVEL_TVQ21;
            force_complevel = 3;
            return;
        }
    }
    // Reached when the lump is absent or its text is not one of the five names. The -1 records
    // that nothing forces the level.
    demo_version = VersionFromDefault(default_complevel);
    force_complevel = -1;
}

bool RecordingRequested(void)
{
    return M_CheckParmWithArgs("-recordfrom", 2) || M_CheckParmWithArgs("-recordfromto", 2)
           || M_CheckParmWithArgs("-record", 1);
}

// Writes fixed values, so it can be repeated after an option changes. It does nothing when a patch
// has set blood colours, or when the table is too short for index 17, the highest one written.
void SetBloodColors(void)
{
    if (deh_set_blood_color || mobjinfo == nullptr || num_mobj_types <= 17)
    {
        return;
    }
    const bool plain = strictmode || !colored_blood;
    mobjinfo[14].bloodcolor = plain ? 0 : 3;
    mobjinfo[15].bloodcolor = plain ? 0 : 2;
    mobjinfo[17].bloodcolor = plain ? 0 : 2;
}

// Strict rounding also ignores autostrafe50. It is used in strict mode and in a network game that
// is not solonet; otherwise autostrafe50 makes sideways movement use the forward speeds.
void UseSideSpeeds(bool strict_rounding)
{
    if (strict_rounding)
    {
        RoundSide = RoundSide_Strict;
        sidemove = default_sidemove;
    }
    else
    {
        RoundSide = RoundSide_Full;
        sidemove = autostrafe50 ? forwardmove : default_sidemove;
    }
}

} // namespace

// More than a look-up: a match also stores its row and may set gameversion. "ultimate" returns 109
// and sets game version 1, while "sarn" returns 202 and leaves the version alone. An unknown name
// returns -1 and changes nothing.
int G_GetNamedComplevel(const char *name)
{
    for (int i = 0; i < static_cast<int>(arrlen(named_complevels)); ++i)
    {
        if (strcasecmp(name, named_complevels[i].name) == 0)
        {
            if (named_complevels[i].gameversion != -1)
            {
                gameversion = static_cast<gameversion_t>(named_complevels[i].gameversion);
            }
            named_row = i;
            return named_complevels[i].demo_version;
        }
    }
    return -1;
}

// Clears only what this code remembers and does not touch mobjinfo or states. G_SetFastParms
// afterwards assumes that those tables hold their normal speeds.
void G_ResetCompatState(void)
{
    named_row = -1;
    prev_strict = -1;
    fast_switch = 0;
    patched_max_health_seen = false;
}

// Compatibility switches that the older levels always play with.
void G_ForceOlderCompSwitches(void)
{
    comp[comp_respawn] = 1;
    comp[comp_soul] = 1;
    comp[comp_ledgeblock] = 0;
    comp[comp_friendlyspawn] = 1;
    comp[comp_voodooscroller] = 1;
    comp[comp_reservedlineflag] = 0;
}

// Works in layers, where later steps override earlier ones: configured defaults, command line,
// choice of level, strict mode, then what the level itself fixes. A non-zero keep_level leaves
// demo_version, force_complevel and strictmode as the caller set them, and the remaining steps
// follow from those.
void G_ReloadDefaults(int keep_level)
{
    // Options from their configured defaults.
    allow_pushers = 1;
    variable_friction = 1;
    weapon_recoil = default_weapon_recoil;
    player_bobbing = default_player_bobbing;
    monsters_remember = default_monsters_remember;
    monster_infighting = default_monster_infighting;

    int dog_parm = M_CheckParm("-dog");
    if (!dog_parm)
    {
        dog_parm = M_CheckParm("-dogs");
    }
    if (netgame)
    {
        dogs = 0;
    }
    else if (dog_parm)
    {
        // Helper dogs take the free player starts: a larger number is all
        // of them.
        const game_option_t &row = *G_OptionRow(&dogs);
        // A missing number, or a next argument that starts with '-', means one dog: "-dogs 3" asks
        // for three, "-dog -skill 4" for one.
        const int wanted = (dog_parm + 1 < myargc && myargv[dog_parm + 1][0] != '-')
                               ? ArgToIntIn(dog_parm, 1, row.low, row.high)
                               : 1;
        G_TakeOption(&dogs, wanted, myargv[dog_parm]);
    }
    else
    {
        dogs = default_dogs;
    }
    dog_jumping = default_dog_jumping;
    distfriend = default_distfriend;
    monster_backing = default_monster_backing;
    monster_avoid_hazards = default_monster_avoid_hazards;
    monster_friction = default_monster_friction;
    help_friends = default_help_friends;
    monkeys = default_monkeys;
    classic_bfg = default_classic_bfg;
    beta_emulation = M_CheckParm("-beta") != 0;

    respawnparm = clrespawnparm;
    fastparm = clfastparm;
    nomonsters = clnomonsters;
    // A non-zero command line value wins over the configured one.
    pistolstart = clpistolstart ? clpistolstart : default_pistolstart;
    coopspawns = clcoopspawns;
    // default_skill counts one higher than skill_t, so 4 gives the value 3. A skill chosen earlier
    // is kept.
    if (startskill == SKILL_NONE)
    {
        startskill = default_skill - 1;
    }

    // Must come before the strict and level blocks below, which overwrite some or all of these
    // switches.
    std::memcpy(comp, default_comp, sizeof(comp));
    demoplayback = 0;
    singledemo = 0;
    netdemo = 0;
    for (int i = 1; i < MAXPLAYERS; ++i)
    {
        playeringame[i] = 0;
    }
    consoleplayer = 0;
    compatibility = 0;

    const bool recording = RecordingRequested();

    if (!keep_level)
    {
        int level = -1;
        int p = M_CheckParmWithArgs("-complevel", 1);
        if (!p)
        {
            p = M_CheckParmWithArgs("-cl", 1);
        }
        if (p)
        {
            level = G_GetNamedComplevel(myargv[p + 1]);
            if (level == -1)
            {
                I_Error("Invalid parameter '%s' for -complevel, valid values are vanilla, sarn, tvq, tvq21.",
                        myargv[p + 1]);
            }
        }

        // Recording turns strict mode on unless -tas is given. The level has to be named on the
        // command line; a COMPLVL lump or the configured default is not enough.
        if (recording)
        {
            strictmode = !M_CheckParm("-tas");
            if (level == -1)
            {
                I_ErrorInternal("CheckDemoParams",
                                "You must specify a compatibility level when recording a demo!\n"
                                "Example: %s -iwad VARK.WAD -complevel ultimate -skill 4 -record demo",
                                "kestro-vark");
            }
            // Only plain -record needs a skill option; -recordfrom and -recordfromto are exempt.
            if (M_CheckParmWithArgs("-record", 1) && !M_CheckParm("-recordfrom")
                && !M_CheckParm("-recordfromto") && !M_CheckParm("-skill") && !M_CheckParm("-uv")
                && !M_CheckParm("-nm"))
            {
                I_ErrorInternal("CheckDemoParams",
                                "You must specify a skill level when recording a demo!\n"
                                "Example: %s -iwad VARK.WAD -complevel ultimate -skill 4 -record demo",
                                "kestro-vark");
            }
            if (M_CheckParm("-pistolstart"))
            {
                I_ErrorInternal("CheckDemoParams", "The -pistolstart option is not allowed when recording a demo!");
            }
        }
        else
        {
            strictmode = 0;
        }

        // A level from the command line takes precedence over the data's lump: "-complevel 9"
        // gives version 202 and force_complevel 1.
        if (level != -1)
        {
            demo_version = level;
            force_complevel = ForceFromVersion(level);
        }
        else
        {
            ChooseLevelFromData();
        }
    }

    // Runs only on a change from strict to not strict. The initial -1 in prev_strict keeps the
    // first call from counting as one.
    if (prev_strict == 1 && !strictmode)
    {
        P_InitFakeContrast();
    }
    prev_strict = strictmode ? 1 : 0;

    if (strictmode)
    {
        UseSideSpeeds(true);
        // For these levels strict mode replaces the player's own options with fixed values. The
        // two oldest levels need no case here, as the block near the end of the function fixes
        // their values whether strict or not.
        if (demo_version == COMPLEVEL_TVQ || demo_version >= COMPLEVEL_TVQ21)
        {
            weapon_recoil = 0;
            monsters_remember = 1;
            std::memset(comp, 0, sizeof(comp));
            monster_infighting = 1;
            monster_backing = 0;
            monster_avoid_hazards = 1;
            monkeys = 0;
            monster_friction = 1;
            help_friends = 0;
            dogs = 0;
            distfriend = 128;
            dog_jumping = 1;
            comp[comp_zombie] = 1;
            if (demo_version >= COMPLEVEL_TVQ21)
            {
                comp[comp_pursuit] = 1;
                comp[comp_ledgeblock] = 1;
                comp[comp_friendlyspawn] = 1;
                comp[comp_reservedlineflag] = 1;
            }
        }
    }
    else
    {
        UseSideSpeeds(netgame && !solonet);
    }

    // The vanilla level overwrites deh_max_health, so keep the patched value
    // for a later change to a level that uses it.
    if (deh_set_maxhealth && !patched_max_health_seen)
    {
        patched_max_health_seen = true;
        patched_max_health = deh_max_health;
    }
    // With a patched maximum of 150, vanilla gets 100 for both values, while later levels get 150
    // and a bonus limit of 300. Without a patch, both cases give 100 and 200.
    if (demo_version < 200)
    {
        deh_max_health = 100;
        deh_max_health_bonus = deh_set_maxhealth ? 100 : 200;
    }
    else if (deh_set_maxhealth)
    {
        deh_max_health = patched_max_health;
        // Doubling as unsigned avoids signed overflow when a patch gives a huge value.
        deh_max_health_bonus = static_cast<int>(static_cast<unsigned>(deh_max_health) * 2u);
    }
    else
    {
        deh_max_health = 100;
        deh_max_health_bonus = 200;
    }

    SetBloodColors();
    R_InvulMode();

    // These settings last for version 203. For 109 and 202 the block further down rewrites the
    // whole comp array.
    if (demo_version <= 220)
    {
        G_ForceOlderCompSwitches();
    }

    demo_insurance = 0;
    // Each call reseeds from the clock, so a caller that needs a particular seed has to set it
    // afterwards.
    rngseed = static_cast<uint64_t>(time(nullptr));

    // The checks from here on need the final demo_version, so they cannot move above the choice of
    // level.
    if (beta_emulation && demo_version != COMPLEVEL_TVQ)
    {
        I_Error("Beta emulation requires complevel TVQ.");
    }
    if ((M_CheckParm("-dog") || M_CheckParm("-dogs")) && demo_version < COMPLEVEL_TVQ)
    {
        I_Error("Helper dogs require complevel TVQ or TVQ21.");
    }
    if (M_CheckParm("-skill") && startskill == SKILL_NOTHINGS && demo_version >= 200)
    {
        I_Error("'-skill 0' requires complevel Vanilla.");
    }
    // Row 0 is matched only by the word "vanilla", so "-complevel 2" does not permit -gameversion
    // although it selects version 109 too.
    if (const int p = M_CheckParm("-gameversion"); p && named_row != 0)
    {
        I_Error("'-gameversion %s' requires explicit '-complevel vanilla'.", p + 1 < myargc ? myargv[p + 1] : "");
    }
    if (recording && demo_version == COMPLEVEL_ZO24)
    {
        I_Error("Recording ZO24 demos is currently not enabled. Demo-compability in Complevel ZO24 is not "
                "yet stable.");
    }

    if (demo_version <= COMPLEVEL_SARN)
    {
        monster_infighting = 1;
        monster_backing = 0;
        monster_avoid_hazards = 0;
        monster_friction = 0;
        help_friends = 0;
        dogs = 0;
        dog_jumping = 0;
        monkeys = 0;
        if (demo_version == COMPLEVEL_VANILLA)
        {
            compatibility = 1;
            // Being non-zero, -1 makes every switch test as on.
            for (int &c : comp)
            {
                c = -1;
            }
        }
        else if (demo_version == COMPLEVEL_SARN)
        {
            // Clearing first also undoes what G_ForceOlderCompSwitches set: comp_voodooscroller,
            // for one, goes back to 0 here.
            std::memset(comp, 0, sizeof(comp));
            for (int c : {comp_telefrag, comp_falloff, comp_skymap, comp_pursuit, comp_staylift, comp_zombie,
                          comp_infcheat, comp_respawn, comp_soul, comp_friendlyspawn})
            {
                comp[c] = 1;
            }
        }
    }
    else if (demo_version >= COMPLEVEL_TVQ21)
    {
        variable_friction = 1;
        allow_pushers = 1;
        classic_bfg = 0;
    }
}

// The monster and state tables are changed in place, so fast_switch must match what they hold.
// Repeating the same setting returns early; without that, a second call would swap the speeds back
// or halve the tics again.
void G_SetFastParms(int fast)
{
    fast = fast != 0;
    if (fast == fast_switch)
    {
        return;
    }
    for (int i = 0; mobjinfo && i < num_mobj_types; ++i)
    {
        // An altspeed of -1 marks a type with no second speed. For the others a swap serves both
        // directions, as the normal speed waits in altspeed while fast is on.
        if (mobjinfo[i].altspeed != -1)
        {
            const int speed = mobjinfo[i].speed;
            mobjinfo[i].speed = mobjinfo[i].altspeed;
            mobjinfo[i].altspeed = speed;
        }
    }
    fast_switch = fast;
    for (int i = 0; states && i < num_states; ++i)
    {
        if (!(states[i].flags & STATEF_SKILL5FAST))
        {
            continue;
        }
        if (fast)
        {
            // Halving takes 8 tics to 4. From version 200 on, a state of one tic is left alone,
            // since the shift would make it 0.
            if (!(demo_version >= 200 && states[i].tics == 1))
            {
                states[i].tics >>= 1;
            }
        }
        else
        {
            states[i].tics = static_cast<int>(static_cast<unsigned>(states[i].tics) << 1);
        }
    }
}

// The custom skill takes every value from custom_skill and ignores the command line switches;
// other skills combine the two. SKILL_5, for example, turns on double ammo, fast, respawning and
// aggressive monsters. Both paths end in G_SetFastParms so that the tables agree with
// fastmonsters.
void G_SetSkillParms(skill_t skill)
{
    if (skill == SKILL_CUSTOM)
    {
        thingspawns = custom_skill.things;
        coopspawns = custom_skill.coopspawns;
        realnomonsters = custom_skill.nomonsters;
        doubleammo = custom_skill.doubleammo;
        halfplayerdamage = custom_skill.halfplayerdamage;
        slowbrain = custom_skill.slowbrain;
        fastmonsters = custom_skill.fast;
        respawnmonsters = custom_skill.respawn;
        aggromonsters = custom_skill.aggromonsters;
        x2monsters = custom_skill.x2monsters;
        G_SetFastParms(fastmonsters);
        return;
    }
    thingspawns = skill;
    coopspawns = clcoopspawns;
    realnomonsters = nomonsters;
    doubleammo = skill == SKILL_1 || skill == SKILL_5;
    halfplayerdamage = skill == SKILL_1;
    slowbrain = skill < SKILL_3;
    fastmonsters = fastparm || skill == SKILL_5;
    respawnmonsters = skill == SKILL_5 || respawnparm;
    aggromonsters = skill == SKILL_5;
    x2monsters = 0;
    G_SetFastParms(fastmonsters);
}

// Takes a snapshot of the console player, so consoleplayer and that player's state must be set up
// first.
void G_UpdateInitialLoadout(void)
{
    const player_t *p = &players[consoleplayer];
    // The body's health is stored apart from the player's own; a player without a body uses the
    // player value for both.
    initial_loadout.mohealth = p->mo ? p->mo->health : p->health;
    initial_loadout.health = p->health;
    initial_loadout.armorpoints = p->armorpoints;
    initial_loadout.armortype = p->armortype;
    initial_loadout.backpack = p->backpack;
    initial_loadout.readyweapon = p->readyweapon;
    initial_loadout.lastweapon = p->lastweapon;
    // The sizes come from the destination, so the player's arrays must be at least as large as
    // those in the loadout.
    std::memcpy(initial_loadout.weaponowned, p->weaponowned, sizeof(initial_loadout.weaponowned));
    std::memcpy(initial_loadout.ammo, p->ammo, sizeof(initial_loadout.ammo));
    std::memcpy(initial_loadout.maxammo, p->maxammo, sizeof(initial_loadout.maxammo));
}

// Replaces a custom start skill while recording, playing a demo, in a network game or in strict
// mode. A configured 3 gives the value 2, but 6 is mapped to SKILL_4 instead of being lowered by
// one.
void D_ValidateStartSkill(void)
{
    if (startskill == SKILL_CUSTOM && (demorecording || demoplayback || netgame || strictmode))
    {
        startskill = default_skill == 6 ? SKILL_4 : default_skill - 1;
    }
}

// To be called after colored_blood or strictmode changes, since the colours stored in mobjinfo do
// not follow by themselves.
void D_SetBloodColor(void)
{
    SetBloodColors();
}

int default_complevel;
// Read when G_ReloadDefaults picks the side speeds, so a change takes effect at its next call.
int autostrafe50;
// The default_ variable keeps the configured choice, while its partner holds the value in play,
// which a level or strict mode may overwrite.
int default_weapon_recoil;
int weapon_recoil;
int default_player_bobbing;
int player_bobbing;
int default_classic_bfg;
int classic_bfg;
int colored_blood;
int default_skill;
// G_SetSkillParms does not read these custom_skill_ settings; it works from the custom_skill
// structure, which has to be filled before that call.
int custom_skill_things;
int custom_skill_coopspawns;
int custom_skill_nomonsters;
int custom_skill_doubleammo;
int custom_skill_halfdamage;
int custom_skill_slowbrain;
int custom_skill_fast;
int custom_skill_respawn;
int custom_skill_aggressive;
int custom_skill_x2monsters;
