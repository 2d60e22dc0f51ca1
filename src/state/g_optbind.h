// Game-play options of the configuration: compatibility level and switches,
// overflow emulations, movement and hit detection, and the weapon options,
// with the binding of each to its configuration entry (g_optbind.cpp).
// Written by the configuration and the options screens, and by the game
// flow's compatibility code (frame/g_compat.cpp) when a game or demo starts;
// read by the play simulation and the drawers.
#pragma once

constexpr int COMP_TOTAL = 32;

// Compatibility switches in force for the current game, and the user's
// settings that a new game or demo copies into them.
typedef enum : int
{
    comp_telefrag,
    comp_dropoff,
    comp_vile,
    comp_pain,
    comp_skull,
    comp_blazing,
    comp_doorlight,
    comp_model,
    comp_god,
    comp_falloff,
    comp_floors,
    comp_skymap,
    comp_pursuit,
    comp_doorstuck,
    comp_staylift,
    comp_zombie,
    comp_stairs,
    comp_infcheat,
    comp_zerotags,
    comp_respawn,
    comp_soul,
    comp_ledgeblock,
    comp_friendlyspawn,
    comp_voodooscroller,
    comp_reservedlineflag,
    COMP_NUM_NAMED, // 25..31 have no name
} comp_index_t;

extern int comp[COMP_TOTAL];
extern int default_comp[COMP_TOTAL];
extern const char *const comp_names[COMP_NUM_NAMED];

// The five emulations of the classic executable's overflows.
typedef enum : int
{
    emu_spechits,
    emu_reject,
    emu_intercepts,
    emu_missedbackside,
    emu_donut,
    EMU_TOTAL,
} overflow_index_t;

typedef struct
{
    int enabled;
    int triggered;
    const char *name;
} overflow_t;

extern overflow_t overflow[EMU_TOTAL];

// Weapon preference order; row 0 holds the nine configured choices.
extern int weapon_preferences[2][9];

// Options bound to globals of the same name (with a default_ copy where the
// value in play may differ from the user's setting).
extern int default_complevel, autostrafe50, hangsolid, over_under, jump_crouch, manual_pickup, blockmapfix,
    hitbox_hitscan, checksight12, default_pistolstart, pistolstart, vark1_ssg, comp_bruistarget,
    comp_nomeleesnap, comp_longautoaim, comp_lscollision, comp_lsamnesia, comp_fuzzyblood, comp_faceshadow,
    comp_nonbleeders, comp_iosdeath, comp_choppers, comp_manualdoor, comp_cgundblsnd, comp_cgunnersfx,
    comp_flamst, comp_keynoway, comp_godface, comp_deadoof, comp_powerrunout, comp_unusedpals, comp_keypal,
    view_bobbing_pct, weapon_bobbing_pct, hide_weapon, center_weapon, weapon_recoilpitch,
    weapon_recoilpitch_scale_pct, default_weapon_recoil, weapon_recoil, vark_weapon_toggles,
    vark_weapon_cycle, default_player_bobbing, player_bobbing, smart_autoaim, no_hor_autoaim,
    switch_on_pickup, improved_weapon_toggles, weapswitch_interruption, skip_ammoless_weapons, always_bob,
    bobbing_style, weapon_bobbing_speed_pct, switch_bob, weapon_inertia_scale_pct,
    weapon_inertia_fire_scale_pct, weaponsquat, pspr_invis_translucent, pspr_translucency_pct, sx_fix,
    hitscan_trail_interval, default_classic_bfg, classic_bfg;

// Register the entries of the game options and of the weapon options.
void G_BindCompVariables(void);
void G_BindWeapVariables(void);

extern int hide_weapon;
extern int manual_pickup;
