// Services of the actors module used by the start-up sequence: the built-in
// definition tables, patches (DEHACKED), DECLARE lumps and weapon analysis.
#pragma once

#include "actors/p_info.h"

// The built-in tables copied into the growable ones at start-up.
constexpr int NUM_ORIGINAL_STATES = 1076;
constexpr int NUM_ORIGINAL_MOBJTYPES = 145;
constexpr int NUM_ORIGINAL_SFX = 700;
constexpr int NUM_ORIGINAL_SPRITES = 245;
extern state_t original_states[NUM_ORIGINAL_STATES];
extern mobjinfo_t original_mobjinfo[NUM_ORIGINAL_MOBJTYPES];
extern const char *original_sprnames[NUM_ORIGINAL_SPRITES];

// Highest numbers known to the patch reader.
extern int max_frame_number;
extern int max_thing_number;
extern int max_sfx_number;
extern int max_sprite_number;

// The replacement of a patchable text, or the text itself.
const char *DEH_String(const char *text);
// Whether a patch replaced the text.
bool DEH_HasStringReplacement(const char *text);
// Loads one patch lump / file; patch files of one autoload folder.
void DEH_LoadLump(int lump);
void DEH_LoadFile(const char *path);
void DEH_AutoLoadPatches(const char *folder);
// Checks the arguments of patched states (after any patch).
void DEH_ValidateStateArgs(void);
// Set when any patch was processed.
extern bool deh_loaded;
// BFG cells per shot as a patch set them (deh_bfgcells_modified).
extern int deh_bfgcells;
extern bool deh_bfgcells_modified;

// DECLARE lumps.
void DECL_Parse(int lump);
void DECL_Install(void);

// Index of the thing type for a thing number beyond the built-in ones.
int QSPH_ThingTranslate(int number);

// Trims white space in place.
char *CleanString(char *text);

// Weapon actions that only set the extra light.
void A_Light0(struct player_s *player, struct pspdef_s *psp);
void A_Light1(struct player_s *player, struct pspdef_s *psp);
void A_Light2(struct player_s *player, struct pspdef_s *psp);

// Walks one state chain of a weapon into its analysis results.
void WANL_AnalyzeStates(int weapon, int state);
