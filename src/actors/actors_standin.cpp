// Stand-ins for the actors and definitions entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include <cstring>
#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"

// Waits for the built-in definition tables: states, things, sprites, weapons.
[[gnu::weak]] state_t original_states[NUM_ORIGINAL_STATES];
[[gnu::weak]] mobjinfo_t original_mobjinfo[NUM_ORIGINAL_MOBJTYPES];
[[gnu::weak]] const char *original_sprnames[NUM_ORIGINAL_SPRITES];
[[gnu::weak]] state_t *states;
[[gnu::weak]] int num_states;
[[gnu::weak]] mobjinfo_t *mobjinfo;
[[gnu::weak]] int num_mobj_types;
[[gnu::weak]] char **sprnames;
[[gnu::weak]] int num_sprites;
[[gnu::weak]] weaponinfo_t weaponinfo[NUMWEAPONS + 1];
[[gnu::weak]] int maxammo[NUMAMMO] = {200, 50, 300, 50};
[[gnu::weak]] thinker_t thinkercap;
[[gnu::weak]] int max_frame_number;
[[gnu::weak]] int max_thing_number;
[[gnu::weak]] int max_sfx_number;
[[gnu::weak]] int max_sprite_number;
// Waits for the patch reader: text replacements, patch lumps and files,
// patched values.
[[gnu::weak]] const char *DEH_String(const char *text) { return text; }
[[gnu::weak]] bool DEH_HasStringReplacement(const char *) { return false; }
[[gnu::weak]] void DEH_LoadLump(int) {}
[[gnu::weak]] void DEH_LoadFile(const char *) {}
[[gnu::weak]] void DEH_AutoLoadPatches(const char *) {}
[[gnu::weak]] void DEH_ValidateStateArgs(void) {}
[[gnu::weak]] bool deh_loaded;
[[gnu::weak]] int deh_bfgcells = 40;
[[gnu::weak]] bool deh_bfgcells_modified;
// Waits for the DECLARE definition lumps and appended thing types.
[[gnu::weak]] void DECL_Parse(int) {}
[[gnu::weak]] void DECL_Install(void) {}
[[gnu::weak]] int QSPH_ThingTranslate(int number) { return number; }
// Waits for the patch reader's text cleaning.
[[gnu::weak]] char *CleanString(char *text)
{
    char *start = text;
    while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r')
    {
        ++start;
    }
    size_t len = strlen(start);
    while (len > 0 && (start[len - 1] == ' ' || start[len - 1] == '\t' || start[len - 1] == '\n'
                       || start[len - 1] == '\r'))
    {
        --len;
    }
    memmove(text, start, len);
    text[len] = '\0';
    return text;
}
// Waits for the weapon actions and the weapon state analysis.
[[gnu::weak]] void A_Light0(player_t *, psprite_t *) {}
[[gnu::weak]] void A_Light1(player_t *, psprite_t *) {}
[[gnu::weak]] void A_Light2(player_t *, psprite_t *) {}
[[gnu::weak]] void WANL_AnalyzeStates(int, int) {}
// Waits for the player's weapons, the play ticker and thing spawning.
[[gnu::weak]] bool P_CheckAmmo(player_t *) { return true; }
[[gnu::weak]] int P_SwitchWeapon(player_t *) { return WP_NOCHANGE; }
[[gnu::weak]] void P_Ticker(void) {}
[[gnu::weak]] void P_SpawnPlayer(mapthing_t *) {}
[[gnu::weak]] struct mobj_s * P_SpawnMobj(fixed_t, fixed_t, fixed_t, int) { return nullptr; }
[[gnu::weak]] void P_RemoveMobj(struct mobj_s *) {}
// Waits for the patch reader: patched health, ammunition and texts.
[[gnu::weak]] int deh_max_health = 100;
[[gnu::weak]] int deh_max_health_bonus = 200;
[[gnu::weak]] bool deh_set_maxhealth;
[[gnu::weak]] bool deh_set_blood_color;
[[gnu::weak]] int deh_initial_health = 100;
[[gnu::weak]] int deh_initial_bullets = 50;
[[gnu::weak]] const char * DEH_StringColorized(const char *text) { return text; }
[[gnu::weak]] const char *strings_players[MAXPLAYERS] = {"Green: ", "Indigo: ", "Brown: ", "Red: "};
// Waits for the player thinker (reload on use while dead) and the player,
// weapon and monster settings.
[[gnu::weak]] int death_use_state;
[[gnu::weak]] uint32_t crouching_flag;
[[gnu::weak]] int jump_crouch;
[[gnu::weak]] int comp_bruistarget;
[[gnu::weak]] int comp_nomeleesnap;
[[gnu::weak]] int comp_faceshadow;
[[gnu::weak]] int comp_iosdeath;
[[gnu::weak]] int comp_cgundblsnd;
[[gnu::weak]] int comp_cgunnersfx;
[[gnu::weak]] int comp_deadoof;
[[gnu::weak]] int comp_keypal;
[[gnu::weak]] int view_bobbing_pct;
[[gnu::weak]] int weapon_bobbing_pct;
[[gnu::weak]] int center_weapon;
[[gnu::weak]] int weapon_recoilpitch;
[[gnu::weak]] int weapon_recoilpitch_scale_pct;
[[gnu::weak]] int switch_on_pickup;
[[gnu::weak]] int weapswitch_interruption;
[[gnu::weak]] int always_bob;
[[gnu::weak]] int bobbing_style;
[[gnu::weak]] int weapon_bobbing_speed_pct;
[[gnu::weak]] int switch_bob;
[[gnu::weak]] int weaponsquat;
[[gnu::weak]] int palette_changes;
[[gnu::weak]] char *pronouns;
[[gnu::weak]] int default_dogs;
[[gnu::weak]] int dogs;
[[gnu::weak]] int ghost_monsters;
[[gnu::weak]] int default_monsters_remember;
[[gnu::weak]] int monsters_remember;
[[gnu::weak]] int default_monster_infighting;
[[gnu::weak]] int monster_infighting;
[[gnu::weak]] int default_monster_backing;
[[gnu::weak]] int monster_backing;
[[gnu::weak]] int default_monster_avoid_hazards;
[[gnu::weak]] int monster_avoid_hazards;
[[gnu::weak]] int default_monkeys;
[[gnu::weak]] int monkeys;
[[gnu::weak]] int default_monster_friction;
[[gnu::weak]] int monster_friction;
[[gnu::weak]] int default_help_friends;
[[gnu::weak]] int help_friends;
[[gnu::weak]] int default_distfriend;
[[gnu::weak]] int distfriend;
[[gnu::weak]] int default_dog_jumping;
[[gnu::weak]] int dog_jumping;
[[gnu::weak]] int extra_gibbing;
[[gnu::weak]] int extra_gibbing_fist;
[[gnu::weak]] int extra_gibbing_csaw;
[[gnu::weak]] int extra_gibbing_ssg;
[[gnu::weak]] int extra_gibbing_bfg;
[[gnu::weak]] int extra_gibbing_proj;
[[gnu::weak]] int bloodier_gibbing;
[[gnu::weak]] int bloodier_gibbing_splats;
[[gnu::weak]] int tossdrop;
