// Registry entries of the game-play and weapon options.
#include "state/g_optbind.h"

#include "core/m_config.h"

// Option storage and registration meet in this code: two functions hand the addresses of
// game-play, compatibility and weapon settings to the configuration registry, together with a
// name, a default, a range for numbers and a help text. An option bound with two addresses has a
// configured value and a separate value in use, as default_comp and comp do here, so the running
// game can differ from what the player configured. Options bound with nullptr have one variable
// for both. Play code should read comp, while default_comp holds the configured side.
int comp[COMP_TOTAL];
int default_comp[COMP_TOTAL];

// The position of a name is its index in comp and default_comp, and the registrations below repeat
// these indices as plain numbers. For example, comp_zombie is entry 15 counted from 0, and its
// registration binds default_comp[15] and comp[15]. Inserting or reordering a name therefore means
// changing the registrations too, or a name would steer another switch. Loops over this table must
// stop at COMP_NUM_NAMED, not at COMP_TOTAL.
const char *const comp_names[COMP_NUM_NAMED] = {
    "comp_telefrag",  "comp_dropoff",   "comp_vile",      "comp_pain",          "comp_skull",
    "comp_blazing",   "comp_doorlight", "comp_model",     "comp_god",           "comp_falloff",
    "comp_floors",    "comp_skymap",    "comp_pursuit",   "comp_doorstuck",     "comp_staylift",
    "comp_zombie",    "comp_stairs",    "comp_infcheat",  "comp_zerotags",      "comp_respawn",
    "comp_soul",      "comp_ledgeblock", "comp_friendlyspawn", "comp_voodooscroller", "comp_reservedlineflag",
};

// The rows are found by position: emu_intercepts binds overflow[2].enabled, which is the
// "intercepts" row. A new row belongs at the end, or the numbers in the emu_ registrations must
// move with it. The zeros here are only starting values; the configured defaults are given at
// registration, where four of the five emulations default to on.
overflow_t overflow[EMU_TOTAL] = {
    {0, 0, "spechits"}, {0, 0, "reject"}, {0, 0, "intercepts"}, {0, 0, "missedbackside"}, {0, 0, "donut"},
};

// Registers the compatibility switches, the overflow emulations and several movement and
// hit-detection options. The switches in the comp array pass two addresses, first the configured
// element and then the one in use. Both must carry the same index, since swapped or unequal
// addresses still compile. The single-variable comp_ options further down are not part of the
// array and have no entry in comp_names.
void G_BindCompVariables(void)
{
    // The setting is a small index, not a complevel_t value: the default 3 means TVQ21, whose
    // enumerator is 221. The range ends at 3, so level 4 (zo24), which force_complevel can name,
    // cannot be chosen as the configured default.
    M_BindNum("default_complevel", &default_complevel, nullptr, 3, 0, 3, SETUP_SCREEN_COMP, 0,
              "Default compatibility level (0 = Vanilla; 1 = Sarn; 2 = TVQ; 3 = TVQ21)");
    M_BindBool("autostrafe50", &autostrafe50, nullptr, false, SETUP_SCREEN_COMP, 0,
               "Automatic strafe50 (SR50)");
    M_BindBool("hangsolid", &hangsolid, nullptr, false, SETUP_SCREEN_COMP, 0,
               "Enable walking under solid hanging bodies");
    // A number, not a switch: both 1 and 2 are on, but only 2 covers all things. Code that merely
    // tests for nonzero treats the two alike.
    M_BindNum("over_under", &over_under, nullptr, 0, 0, 2, SETUP_SCREEN_GEN, 1,
              "Allow movement over/under things (0 = Off; 1 = Player only; 2 = All things)");
    M_BindBool("jump_crouch", &jump_crouch, nullptr, false, SETUP_SCREEN_GEN, 1,
               "Jumping/crouching");
    M_BindBool("manual_pickup", &manual_pickup, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Only pick up items when holding down the use-button");
    M_BindBool("blockmapfix", &blockmapfix, nullptr, false, SETUP_SCREEN_COMP, 0,
               "Fix blockmap bug (improves hit detection)");
    M_BindBool("hitbox_hitscan", &hitbox_hitscan, nullptr, false, SETUP_SCREEN_COMP, 0,
               "Hitbox-based hitscan collision (fixes melee against large things)");
    M_BindBool("checksight12", &checksight12, nullptr, false, SETUP_SCREEN_COMP, 0,
               "Fast blockmap-based line-of-sight calculation");
    // The registry name is that of the value in use, but the first address is the configured
    // default_pistolstart. Changing pistolstart for one game leaves the configured choice in its
    // own variable.
    M_BindBool("pistolstart", &default_pistolstart, &pistolstart, false, SETUP_SCREEN_COMP, 0,
               "Pistol start");
    M_BindBool("vark1_ssg", &vark1_ssg, nullptr, false, SETUP_SCREEN_COMP, 1,
               "Allow SSG in Vark 1");
    // From here to comp_reservedlineflag the entries follow no index order, starting with 15, 17
    // and 16, so an index must be looked up in comp_names and not counted from the neighbouring
    // lines.
    M_BindBool("comp_zombie", &default_comp[15], &comp[15], true, SETUP_SCREEN_NONE, 1,
               "Dead players can trigger linedef actions");
    M_BindBool("comp_infcheat", &default_comp[17], &comp[17], false, SETUP_SCREEN_NONE, 1,
               "Powerup cheats don't last forever");
    M_BindBool("comp_stairs", &default_comp[16], &comp[16], false, SETUP_SCREEN_NONE, 1,
               "Build stairs exactly the same way that Vark does");
    M_BindBool("comp_telefrag", &default_comp[0], &comp[0], false, SETUP_SCREEN_NONE, 1,
               "Monsters can only telefrag on MAP30");
    M_BindBool("comp_dropoff", &default_comp[1], &comp[1], false, SETUP_SCREEN_NONE, 1,
               "Some objects never move over tall ledges");
    M_BindBool("comp_falloff", &default_comp[9], &comp[9], false, SETUP_SCREEN_NONE, 1,
               "Objects don't fall off ledges under their own weight");
    M_BindBool("comp_staylift", &default_comp[14], &comp[14], false, SETUP_SCREEN_NONE, 1,
               "Monsters randomly walk off of moving lifts");
    M_BindBool("comp_doorstuck", &default_comp[13], &comp[13], false, SETUP_SCREEN_NONE, 1,
               "Monsters get stuck in door tracks");
    M_BindBool("comp_pursuit", &default_comp[12], &comp[12], true, SETUP_SCREEN_NONE, 1,
               "Monsters can infight immediately when alerted");
    M_BindBool("comp_vile", &default_comp[2], &comp[2], false, SETUP_SCREEN_NONE, 1,
               "Arch-viles can create ghost monsters");
    M_BindBool("comp_pain", &default_comp[3], &comp[3], false, SETUP_SCREEN_NONE, 1,
               "Pain elementals are limited to 20 lost souls");
    M_BindBool("comp_skull", &default_comp[4], &comp[4], false, SETUP_SCREEN_NONE, 1,
               "Lost souls can spawn past impassable lines");
    M_BindBool("comp_blazing", &default_comp[5], &comp[5], false, SETUP_SCREEN_NONE, 1,
               "Incorrect sound behavior for blazing doors");
    M_BindBool("comp_doorlight", &default_comp[6], &comp[6], false, SETUP_SCREEN_NONE, 1,
               "Door lighting changes are immediate");
    M_BindBool("comp_god", &default_comp[8], &comp[8], false, SETUP_SCREEN_NONE, 1,
               "God mode isn't absolute");
    M_BindBool("comp_skymap", &default_comp[11], &comp[11], false, SETUP_SCREEN_NONE, 1,
               "Don't apply invulnerability palette to skies");
    M_BindBool("comp_floors", &default_comp[10], &comp[10], false, SETUP_SCREEN_NONE, 1,
               "Use exactly Vark's floor motion behavior");
    M_BindBool("comp_model", &default_comp[7], &comp[7], false, SETUP_SCREEN_NONE, 1,
               "Use exactly Vark's linedef trigger model");
    M_BindBool("comp_zerotags", &default_comp[18], &comp[18], false, SETUP_SCREEN_NONE, 1,
               "Linedef actions work on sectors with tag 0");
    M_BindBool("comp_soul", &default_comp[20], &comp[20], false, SETUP_SCREEN_NONE, 1,
               "Lost souls bounce on floors and ceilings");
    M_BindBool("comp_respawn", &default_comp[19], &comp[19], false, SETUP_SCREEN_NONE, 1,
               "Monsters not spawned at level start respawn at map origin");
    M_BindBool("comp_ledgeblock", &default_comp[21], &comp[21], true, SETUP_SCREEN_NONE, 1,
               "Ledges block monsters");
    M_BindBool("comp_friendlyspawn", &default_comp[22], &comp[22], true, SETUP_SCREEN_NONE, 1,
               "Things spawned by A_Spawn inherit friendliness of spawner");
    M_BindBool("comp_voodooscroller", &default_comp[23], &comp[23], false, SETUP_SCREEN_NONE, 1,
               "Voodoo dolls on slow scrollers move too slowly");
    M_BindBool("comp_reservedlineflag", &default_comp[24], &comp[24], true, SETUP_SCREEN_NONE, 1,
               "ML_RESERVED clears extended flags");
    // The emulation switches live inside the overflow table and have no second variable, so a
    // change to enabled changes the configured value itself.
    M_BindBool("emu_spechits", &overflow[0].enabled, nullptr, true, SETUP_SCREEN_NONE, 0,
               "Emulate SPECHITS overflow");
    M_BindBool("emu_reject", &overflow[1].enabled, nullptr, true, SETUP_SCREEN_NONE, 0,
               "Emulate REJECT overflow");
    M_BindBool("emu_intercepts", &overflow[2].enabled, nullptr, true, SETUP_SCREEN_COMP, 0,
               "Emulate INTERCEPTS overflow");
    // The one emulation whose default is off.
    M_BindBool("emu_missedbackside", &overflow[3].enabled, nullptr, false, SETUP_SCREEN_NONE, 0,
               "Emulate overflow caused by two-sided lines with missing backsides");
    M_BindBool("emu_donut", &overflow[4].enabled, nullptr, true, SETUP_SCREEN_NONE, 0,
               "Emulate donut overflow");
    M_BindBool("comp_bruistarget", &comp_bruistarget, nullptr, true, SETUP_SCREEN_NONE, 1,
               "Bruiser attack doesn't face target");
    // The sense is negative: 1 turns the snapping off, and the default 0 leaves it on.
    M_BindBool("comp_nomeleesnap", &comp_nomeleesnap, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Disable snapping to target when using melee");
    M_BindBool("comp_longautoaim", &comp_longautoaim, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Double autoaim range");
    // A comp_ name does not tell which way a switch works. Here 1 selects the fix, while for
    // comp_cgundblsnd 1 selects the double sound; the help text gives the sense of each entry.
    M_BindBool("comp_lscollision", &comp_lscollision, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Fix Lost Souls colliding with items");
    M_BindBool("comp_lsamnesia", &comp_lsamnesia, nullptr, true, SETUP_SCREEN_NONE, 1,
               "Lost Souls forget target upon impact");
    M_BindBool("comp_fuzzyblood", &comp_fuzzyblood, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Fuzzy things bleed fuzzy blood");
    M_BindBool("comp_faceshadow", &comp_faceshadow, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Attackers face fuzzy targets straight");
    M_BindBool("comp_nonbleeders", &comp_nonbleeders, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Non-bleeders don't bleed when crushed");
    M_BindBool("comp_iosdeath", &comp_iosdeath, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Fix lopsided Icon of Sin explosions");
    M_BindBool("comp_choppers", &comp_choppers, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Permanent ZOCHOPPERS invulnerability");
    M_BindBool("comp_manualdoor", &comp_manualdoor, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Manually toggled moving doors are silent");
    M_BindBool("comp_cgundblsnd", &comp_cgundblsnd, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Chaingun makes two sounds with one bullet");
    M_BindBool("comp_cgunnersfx", &comp_cgunnersfx, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Chaingunner uses pistol/chaingun sound");
    M_BindBool("comp_flamst", &comp_flamst, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Arch-Vile fire plays flame-start sound");
    M_BindBool("comp_keynoway", &comp_keynoway, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Play DSNOWAY instead of DSOOF when failing to use key-locked triggers");
    M_BindBool("comp_godface", &comp_godface, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Higher god-mode face priority");
    M_BindBool("comp_deadoof", &comp_deadoof, nullptr, true, SETUP_SCREEN_NONE, 1,
               "Dead players can still play oof sound");
    M_BindBool("comp_powerrunout", &comp_powerrunout, nullptr, true, SETUP_SCREEN_NONE, 1,
               "Use improved powerup run-out effect");
    M_BindBool("comp_unusedpals", &comp_unusedpals, nullptr, true, SETUP_SCREEN_NONE, 1,
               "Use unused pain/bonus palettes");
    M_BindBool("comp_keypal", &comp_keypal, nullptr, true, SETUP_SCREEN_NONE, 1,
               "Key pickup resets palette");
}

// Registers the weapon options: bobbing, recoil, selection, aiming, the look of the weapon sprites
// and the order of preference. Percentages are whole numbers, so 100 stands for the full amount
// and code using them has to divide by 100.
void G_BindWeapVariables(void)
{
    M_BindNum("view_bobbing_pct", &view_bobbing_pct, nullptr, 100, 0, 100, SETUP_SCREEN_WEAP, 0,
              "Player view bobbing amplitude percent");
    M_BindNum("weapon_bobbing_pct", &weapon_bobbing_pct, nullptr, 100, 0, 100, SETUP_SCREEN_WEAP, 0,
              "Player weapon bobbing amplitude percent");
    M_BindBool("hide_weapon", &hide_weapon, nullptr, false, SETUP_SCREEN_WEAP, 0,
               "Disable rendering of weapon sprites");
    // The default 0 is a fourth choice beside the three alignments the help text lists, so the
    // variable must not be treated as a plain switch.
    M_BindNum("center_weapon", &center_weapon, nullptr, 0, 0, 3, SETUP_SCREEN_WEAP, 0,
              "Weapon alignment while attacking (1 = Centered; 2 = Bobbing; 3 = Horizontal)");
    M_BindBool("weapon_recoilpitch", &weapon_recoilpitch, nullptr, false, SETUP_SCREEN_WEAP, 0,
               "Recoil pitch from weapon fire");
    // The smallest value is 10, so the scale cannot switch the effect off; that is the task of
    // weapon_recoilpitch.
    M_BindNum("weapon_recoilpitch_scale_pct", &weapon_recoilpitch_scale_pct, nullptr, 100, 10, 100, SETUP_SCREEN_NONE, 0,
              "Recoil-pitch scale percent");
    // This is the physical push on the player, apart from the recoil pitch above, which concerns
    // the view. As it affects compatibility, the configured value and the one in use are kept in
    // two variables.
    M_BindBool("weapon_recoil", &default_weapon_recoil, &weapon_recoil, false, SETUP_SCREEN_WEAP, 1,
               "Physical recoil from weapon fire (affects compatibility)");
    // The call names no entry, so its place in the sequence is what ties it to weapon_recoil. A
    // registration inserted between the two would become the last entry instead. The same holds
    // for the calls after player_bobbing and classic_bfg.
    M_HoldLastEntry();
    M_BindBool("vark_weapon_toggles", &vark_weapon_toggles, nullptr, true, SETUP_SCREEN_WEAP, 0,
               "Allow toggling between SG/SSG and Fist/Chainsaw");
    M_BindBool("vark_weapon_cycle", &vark_weapon_cycle, nullptr, false, SETUP_SCREEN_NONE, 0,
               "Next weapon skips lower priority weapon slots (SG/SSG and Fist/Chainsaw)");
    // Concerns the bobbing that moves the player physically; view_bobbing_pct and
    // weapon_bobbing_pct only scale what is seen. The two kinds must stay apart, because only this
    // one affects compatibility.
    M_BindBool("player_bobbing", &default_player_bobbing, &player_bobbing, true, SETUP_SCREEN_NONE, 0,
               "Physical player bobbing (affects compatibility)");
    M_HoldLastEntry();
    M_BindBool("smart_autoaim", &smart_autoaim, nullptr, false, SETUP_SCREEN_WEAP, 1,
               "Smart projectile autoaim (checks if projectile will hit a living entity)");
    // Also negative: the default 0 keeps horizontal autoaim for projectiles, and 1 removes it.
    M_BindBool("no_hor_autoaim", &no_hor_autoaim, nullptr, false, SETUP_SCREEN_WEAP, 1,
               "Disable horizontal projectile autoaim");
    M_BindBool("switch_on_pickup", &switch_on_pickup, nullptr, true, SETUP_SCREEN_WEAP, 0,
               "Switch weapons when acquiring new ones or ammo for them");
    M_BindBool("improved_weapon_toggles", &improved_weapon_toggles, nullptr, false, SETUP_SCREEN_WEAP, 0,
               "Improved Fist/Chainsaw and Shotgun/SSG toggles");
    M_BindBool("weapswitch_interruption", &weapswitch_interruption, nullptr, false, SETUP_SCREEN_WEAP, 1,
               "Allow interruption of weapon switches");
    M_BindBool("skip_ammoless_weapons", &skip_ammoless_weapons, nullptr, false, SETUP_SCREEN_WEAP, 0,
               "Previous/next-weapon buttons skip weapons with insufficient ammo");
    M_BindBool("always_bob", &always_bob, nullptr, true, SETUP_SCREEN_NONE, 1,
               "Bob weapon every tic (fixes choppy Chainsaw bobbing)");
    M_BindNum("bobbing_style", &bobbing_style, nullptr, 0, 0, 6, SETUP_SCREEN_WEAP, 1,
              "Weapon bobbing style");
    // Unlike the amplitudes, the speed cannot reach 0: 50 is half speed and 300 is three times the
    // normal speed. To stop the bobbing, the amplitude has to be 0.
    M_BindNum("weapon_bobbing_speed_pct", &weapon_bobbing_speed_pct, nullptr, 100, 50, 300, SETUP_SCREEN_WEAP, 1,
              "Player weapon bobbing speed percent");
    M_BindBool("switch_bob", &switch_bob, nullptr, false, SETUP_SCREEN_WEAP, 1,
               "Bob weapon while switching it");
    // The range is signed, so negative scales are valid input, and the default 0 lies in its
    // middle. This percentage is a different variable from weapon_inertia_scale in
    // state/d_gameopts.h.
    M_BindNum("weapon_inertia_scale_pct", &weapon_inertia_scale_pct, nullptr, 0, -200, 200, SETUP_SCREEN_WEAP, 1,
              "Weapon-inertia scale percent");
    M_BindNum("weapon_inertia_fire_scale_pct", &weapon_inertia_fire_scale_pct, nullptr, 0, -200, 200, SETUP_SCREEN_WEAP, 1,
              "Weapon-inertia scale percent while firing");
    M_BindBool("weaponsquat", &weaponsquat, nullptr, false, SETUP_SCREEN_WEAP, 1,
               "Squat weapon down upon landing/jumping");
    M_BindBool("pspr_invis_translucent", &pspr_invis_translucent, nullptr, false, SETUP_SCREEN_WEAP, 1,
               "Make the weapon translucent instead of fuzzy when partially invisible");
    // Despite the variable's name the number counts opacity: 100 is a solid flash and 0 an
    // invisible one.
    M_BindNum("pspr_translucency_pct", &pspr_translucency_pct, nullptr, 100, 0, 100, SETUP_SCREEN_WEAP, 1,
              "Weapon-flash opacity percent");
    M_BindBool("sx_fix", &sx_fix, nullptr, false, SETUP_SCREEN_NONE, 1,
               "Correct centering of first-person sprites");
    // The range starts at 1, which keeps a spacing of 0 out of the configured values.
    M_BindNum("hitscan_trail_interval", &hitscan_trail_interval, nullptr, 8, 1, 16, SETUP_SCREEN_NONE, 1,
              "Distance between particles of hitscan trails, in units");
    // The nine places fill row 0 of weapon_preferences, best first, with the column one less than
    // the place: weapon_choice_3 is column 2 and defaults to 4. The defaults 6, 9, 4, 3, 2, 8, 5,
    // 7, 1 name each number from 1 to 9 once. Each place is limited on its own, however, so two
    // places may hold the same number, and readers of the row cannot rely on a complete set.
    M_BindNum("weapon_choice_1", &weapon_preferences[0][0], nullptr, 6, 1, 9, SETUP_SCREEN_WEAP, 1,
              "First choice for weapon (best)");
    M_BindNum("weapon_choice_2", &weapon_preferences[0][1], nullptr, 9, 1, 9, SETUP_SCREEN_WEAP, 1,
              "Second choice for weapon");
    M_BindNum("weapon_choice_3", &weapon_preferences[0][2], nullptr, 4, 1, 9, SETUP_SCREEN_WEAP, 1,
              "Third choice for weapon");
    M_BindNum("weapon_choice_4", &weapon_preferences[0][3], nullptr, 3, 1, 9, SETUP_SCREEN_WEAP, 1,
              "Fourth choice for weapon");
    M_BindNum("weapon_choice_5", &weapon_preferences[0][4], nullptr, 2, 1, 9, SETUP_SCREEN_WEAP, 1,
              "Fifth choice for weapon");
    M_BindNum("weapon_choice_6", &weapon_preferences[0][5], nullptr, 8, 1, 9, SETUP_SCREEN_WEAP, 1,
              "Sixth choice for weapon");
    M_BindNum("weapon_choice_7", &weapon_preferences[0][6], nullptr, 5, 1, 9, SETUP_SCREEN_WEAP, 1,
              "Seventh choice for weapon");
    M_BindNum("weapon_choice_8", &weapon_preferences[0][7], nullptr, 7, 1, 9, SETUP_SCREEN_WEAP, 1,
              "Eighth choice for weapon");
    M_BindNum("weapon_choice_9", &weapon_preferences[0][8], nullptr, 1, 1, 9, SETUP_SCREEN_WEAP, 1,
              "Ninth choice for weapon (worst)");
    M_BindBool("classic_bfg", &default_classic_bfg, &classic_bfg, false, SETUP_SCREEN_WEAP, 1,
               "Use pre-beta BFG2704");
    M_HoldLastEntry();
}

// Storage of single-variable options bound above. The functions use them before these definitions,
// so each also needs an extern declaration in an included header. On and off options are ints too,
// since the registry is given their addresses. All start at 0, which is not always the configured
// default: comp_powerrunout, for one, defaults to on. Options such as autostrafe50 are bound here
// but defined elsewhere, and a second definition here would fail to link.
int hide_weapon;
int manual_pickup;
int comp_longautoaim;
int comp_choppers;
int comp_flamst;
int comp_powerrunout;
int smart_autoaim;
int no_hor_autoaim;

// The remaining bound game-play, hit-detection, bobbing and weapon options.
int comp_godface;
int comp_unusedpals;
int pspr_invis_translucent;
// Starts at 0, the invisible end of its scale, although its configured default is 100.
int pspr_translucency_pct;
int sx_fix;
int hangsolid;
// Holds 0, 1 or 2, unlike the switches around it.
int over_under;
int blockmapfix;
int hitbox_hitscan;
int comp_lscollision;
int comp_lsamnesia;
int comp_fuzzyblood;
int comp_nonbleeders;
int comp_manualdoor;
int comp_keynoway;
int always_bob;
// Holds a style number from 0 to 6, with 0 the default.
int bobbing_style;
int center_weapon;
int comp_bruistarget;
int comp_nomeleesnap;
int comp_faceshadow;
int comp_iosdeath;
int comp_cgundblsnd;
int comp_cgunnersfx;
int comp_deadoof;
int comp_keypal;
int jump_crouch;
int switch_bob;
// The percentages start at 0 like the switches, so a read before the configuration has set them
// would see no bobbing instead of the default 100.
int view_bobbing_pct;
int weapon_bobbing_pct;
// The starting 0 lies outside the registered range of 50 to 300, so code that divides by this
// value must not run before the configuration has set it.
int weapon_bobbing_speed_pct;
int weapon_recoilpitch;
int weapon_recoilpitch_scale_pct;
int weapswitch_interruption;
int weaponsquat;
int switch_on_pickup;
