// Services of the actors module used by the start-up sequence: the built-in
// definition tables, patches (DEHACKED), DECLARE lumps and weapon analysis.
#pragma once

#include "actors/p_info.h"
#include "actors/p_actions.h"

// The built-in tables copied into the growable ones at start-up.
constexpr int NUM_ORIGINAL_STATES = 1076;
constexpr int NUM_ORIGINAL_MOBJTYPES = 145;
constexpr int NUM_ORIGINAL_SFX = 700;
constexpr int NUM_ORIGINAL_SPRITES = 245;
extern state_t original_states[NUM_ORIGINAL_STATES];
extern mobjinfo_t original_mobjinfo[NUM_ORIGINAL_MOBJTYPES];
extern const char *original_sprnames[NUM_ORIGINAL_SPRITES + 1]; // null-terminated

// Highest numbers known to the patch reader.
extern int max_frame_number;
extern int max_thing_number;
extern int max_sfx_number;
extern int max_sprite_number;

// The built-in texts by mnemonic (a patch's [STRINGS] keys).
typedef struct
{
    const char *mnemonic;
    const char *text;
} qzx_mnemonic_t;

constexpr int NUM_QZX_MNEMONICS = 372;
extern const qzx_mnemonic_t qzx_mnemonic_table[NUM_QZX_MNEMONICS];

// The built-in text of a mnemonic (case-blind); fatal for a null or an
// unknown mnemonic.
const char *DEH_StringForMnemonic(const char *mnemonic);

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

// Number translation: a state, thing type, sound or sprite number named by
// a patch or a DECLARE lump becomes a row index.  Numbers inside the
// built-in range (and negative ones) come back unchanged; a number beyond
// it gets a row appended on first sight and the same row ever after.  Each
// raises its max_*_number tracker.  The tail forms skip the tracker and the
// range test (the caller knows the number is new territory).
int QSPH_StateTranslate(int number);
int QSPH_ThingTranslate(int number);
int QSPH_SoundTranslate(int number);
int QSPH_SpriteTranslate(int number);
int QSPH_StateTranslateTail(int number);
int QSPH_ThingTranslateTail(int number);
int QSPH_SoundTranslateTail(int number);
int QSPH_SpriteTranslateTail(int number);
// Forgets every translation and resets the trackers to the built-in sizes
// (start-up of a fresh run; tests).
void QSPH_Reset(void);

// One row of the code-pointer table through which patches name actions.
typedef struct
{
    const char *mnemonic;   // action name without "A_"
    actionid_t action;
    int argcount;
    int default_args[8];
} qzx_pointer_t;

constexpr int NUM_QZX_POINTERS = 116;
extern const qzx_pointer_t qzx_pointer_table[NUM_QZX_POINTERS]; // last row "NULL"
extern const qzx_pointer_t qzx_pointer_null;                    // "(NULL)"

// Thing flag mnemonics, searched in order.
typedef struct
{
    const char *name;
    uint32_t value;
} qzx_flag_t;

constexpr int NUM_MOBJ_FLAGS_VANILLA = 37;
constexpr int NUM_MOBJ_FLAGS_TVQ21 = 19;
extern const qzx_flag_t mobj_flags_vanilla[NUM_MOBJ_FLAGS_VANILLA];
extern const qzx_flag_t mobj_flags_tvq21[NUM_MOBJ_FLAGS_TVQ21];

// Trims white space in place.
char *CleanString(char *text);

// Walks one state chain of a weapon into its analysis results.
void WANL_AnalyzeStates(int weapon, int state);
