// The settings of monsters, friends and gore: the variables, with their
// defaults, and the rows that register them.  The actor code reads these
// variables; the configuration file and the options screens reach them
// through the rows.

#include "actors/p_settings.h"
#include "core/m_config.h"

// Gives the monster, friend and gore options their storage and passes the table that describes
// them to the configuration code in one call. A setting takes one of two shapes: a default_
// variable paired with a current value, or a single variable that serves as both. No definition
// has an initialiser, so every variable is zero at program start, and the intended starting values
// stand only in the table. A new setting therefore needs a definition and a row here, and an
// extern declaration for its readers.
int default_dogs;
int dogs;
int ghost_monsters;
int default_monsters_remember;
int monsters_remember;
int default_monster_infighting;
int monster_infighting;
int default_monster_backing;
int monster_backing;
int default_monster_avoid_hazards;
int monster_avoid_hazards;
int default_monkeys;
int monkeys;
int default_monster_friction;
int monster_friction;
int default_help_friends;
int help_friends;
// The configuration key is friend_distance, so the variable can be renamed without touching the
// key. Its row starts it at 128, within 0 to MAX_FRIEND_DISTANCE (999).
int default_distfriend;
int distfriend;
int default_dog_jumping;
int dog_jumping;
// Starts at 0 while the five choices below start at 1, so turning on this one option brings in all
// of them.
int extra_gibbing;
int extra_gibbing_fist;
int extra_gibbing_csaw;
int extra_gibbing_ssg;
int extra_gibbing_bfg;
int extra_gibbing_proj;
int bloodier_gibbing;
// The row's range is 10 to 256, starting at 40, so 0 is not a way to turn the effect off;
// bloodier_gibbing is the switch.
int bloodier_gibbing_splats;
int tossdrop;

// Rows for paired settings name the default first and the current value second, and are wrapped in
// CFG_Held; rows for single variables pass nullptr second and are not. Swapping the two addresses
// would still compile, since both are int pointers.
static const config_row_t actor_rows[] = {
    CFG_Held(CFG_Num("player_helpers", &default_dogs, &dogs, 0, 0, MAX_HELPER_DOGS, SETUP_SCREEN_ENEM, 1, "Number of helper dogs to spawn at map start")),
    CFG_Bool("ghost_monsters", &ghost_monsters, nullptr, 1, SETUP_SCREEN_ENEM, 0, "Translucent ghost monsters (resurrected pools of gore)"),
    CFG_Held(CFG_Bool("monsters_remember", &default_monsters_remember, &monsters_remember, 1, SETUP_SCREEN_NONE, 1, "Monsters return to their previous target after losing their current one")),
    CFG_Held(CFG_Bool("monster_infighting", &default_monster_infighting, &monster_infighting, 1, SETUP_SCREEN_NONE, 1, "Monsters fight each other when provoked")),
    CFG_Held(CFG_Bool("monster_backing", &default_monster_backing, &monster_backing, 0, SETUP_SCREEN_NONE, 1, "Ranged monsters back away from melee targets")),
    CFG_Held(CFG_Bool("monster_avoid_hazards", &default_monster_avoid_hazards, &monster_avoid_hazards, 1, SETUP_SCREEN_NONE, 1, "Monsters avoid hazards such as crushing ceilings")),
    CFG_Held(CFG_Bool("monkeys", &default_monkeys, &monkeys, 0, SETUP_SCREEN_NONE, 1, "Monsters move up and down steep stairs")),
    CFG_Held(CFG_Bool("monster_friction", &default_monster_friction, &monster_friction, 1, SETUP_SCREEN_NONE, 1, "Monsters are affected by friction modifiers")),
    CFG_Held(CFG_Bool("help_friends", &default_help_friends, &help_friends, 0, SETUP_SCREEN_NONE, 1, "Monsters help dying friends")),
    CFG_Held(CFG_Num("friend_distance", &default_distfriend, &distfriend, 128, 0, MAX_FRIEND_DISTANCE, SETUP_SCREEN_NONE, 1, "Minimum distance that friends keep between each other")),
    CFG_Held(CFG_Bool("dog_jumping", &default_dog_jumping, &dog_jumping, 1, SETUP_SCREEN_NONE, 1, "Dogs are able to jump down from high ledges")),
    CFG_Bool("extra_gibbing", &extra_gibbing, nullptr, 0, SETUP_SCREEN_ENEM, 0, "Enable extra gibbing in general (affected by CVARs below)"),
    CFG_Bool("extra_gibbing_fist", &extra_gibbing_fist, nullptr, 1, SETUP_SCREEN_NONE, 0, "Extra gibbing for berserk fist"),
    CFG_Bool("extra_gibbing_csaw", &extra_gibbing_csaw, nullptr, 1, SETUP_SCREEN_NONE, 0, "Extra gibbing for chainsaw"),
    CFG_Bool("extra_gibbing_ssg", &extra_gibbing_ssg, nullptr, 1, SETUP_SCREEN_NONE, 0, "Extra gibbing for super shotgun"),
    CFG_Bool("extra_gibbing_bfg", &extra_gibbing_bfg, nullptr, 1, SETUP_SCREEN_NONE, 0, "Extra gibbing for BFG tracers"),
    CFG_Bool("extra_gibbing_proj", &extra_gibbing_proj, nullptr, 1, SETUP_SCREEN_NONE, 0, "Extra gibbing for projectiles"),
    CFG_Bool("bloodier_gibbing", &bloodier_gibbing, nullptr, 0, SETUP_SCREEN_ENEM, 0, "Bloodier gibbing"),
    CFG_Num("bloodier_gibbing_splats", &bloodier_gibbing_splats, nullptr, 40, 10, 256, SETUP_SCREEN_NONE, "Max. number of bloodier-gibbing splats"),
    CFG_Bool("tossdrop", &tossdrop, nullptr, 0, SETUP_SCREEN_ENEM, 0, "Enemies toss their items dropped upon death"),
};

void P_BindActorVariables(void)
{
    // The table has static storage, so its rows and the addresses in them stay valid after this
    // function returns.
    M_RegisterRows(actor_rows);
}
