// Services of the actors module used by the start-up sequence: the built-in
// definition tables, patches (DEHACKED), DECLARE lumps and weapon analysis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/p_info.h"
#include "actors/p_actions.h"
#include "core/m_hold.h"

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
int DEH_LoadFile(const char *path);
void DEH_AutoLoadPatches(const char *folder);
// Checks the arguments of patched states (after any patch).
void DEH_ValidateStateArgs(void);
// Set when any patch was processed.
extern bool deh_loaded;
// Whether a patch set the BFG cells per shot (deh_bfg_cells_per_shot).
extern bool deh_set_bfgcells;

// DECLARE lumps.
void DECL_Parse(int lump);
void DECL_Install(void);

// Patch numbers of states, things, sounds and sprites stop below this:
// each new number takes a row, and a number this far out is a damaged
// patch, not a table that long (it also keeps number + 1 from wrapping).
constexpr int DEH_NUMBER_LIMIT = 1000000;

// Number translation: a state, thing type, sound or sprite number named by
// a patch or a DECLARE lump becomes a row index.  Numbers inside the
// built-in range (and negative ones) come back unchanged; a number beyond
// it gets a row appended on first sight and the same row ever after (until
// start-up closes the tables, see QSPH_CloseTables).  Each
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
// The row a state or thing type number names for a reader that only looks
// rows up (a lump read after start-up, a field that names a record and
// makes none): the number itself inside the built-in range, the row a
// patch or DECLARE gave it beyond; -1 for a negative number and one
// nothing named.  Adds no row and leaves the tracker as it is.
int QSPH_StateFind(int number);
int QSPH_ThingFind(int number);
// The number a row was named by: the number that took it, for a row beyond
// the built-in table; the row itself for any other.  A line about a record
// names it so, as the patch or lump wrote it (thing rows give the type
// number, one below a patch's "Thing" number).
int QSPH_StateNumber(int row);
int QSPH_ThingNumber(int row);
int QSPH_SoundNumber(int row);
int QSPH_SpriteNumber(int row);
// Ends the growth of the tables: start-up calls it once every reader that
// may add rows has run (patches, DECLARE, map information), before anything
// holds rows or sizes tables of its own by them.  From then on a number
// beyond the built-in range that nothing named before gives no row but the
// kind's none: the null state, thing -1, sound 0 (no sound), the empty
// sprite.
void QSPH_CloseTables(void);
// Forgets every translation, resets the trackers to the built-in sizes and
// opens the tables again (start-up of a fresh run; tests).
void QSPH_Reset(void);

// The values one argument of an action can take: what the action computes
// with in bounded work and without overflow.  Patches and DECLARE lumps
// give arguments as they like; a value outside is held at the nearer end
// with a line before play sees it.
typedef struct
{
    int64_t low, high;
} qzx_arg_range_t;

// A set of 32 flags, a flags field of a patch or a flags argument of an
// action: any value of 32 bits, signed or not, is its bit pattern and is
// stored as its low 32 bits (2147483648 is bit 31 alone, 4294967295 and -1
// are all 32); a value outside is held at the nearer end.
constexpr qzx_arg_range_t DEH_FLAGS_RANGE = {INT32_MIN, UINT32_MAX};

// One row of the code-pointer table through which patches name actions.
typedef struct
{
    const char *mnemonic;   // action name without "A_"
    actionid_t action;
    int argcount;
    int default_args[8];
    qzx_arg_range_t ranges[8]; // of the first argcount arguments
} qzx_pointer_t;

constexpr int NUM_QZX_POINTERS = 116;
extern const qzx_pointer_t qzx_pointer_table[NUM_QZX_POINTERS]; // last row "NULL"
extern const qzx_pointer_t qzx_pointer_null;                    // "(NULL)"
// The row of an action (rows before "NULL"), or qzx_pointer_null.
const qzx_pointer_t *DEH_PointerRow(actionid_t action);
// Whether the action's data (an argument or misc1) names a state it enters.
bool DEH_NamesState(actionid_t action);
// Holds argument k (below the row's count) to its range: the value itself
// when inside, else the nearer end with the line "<source>: <field> <written>
// is held to <held> (<low> to <high>)" (written: the value as the patch or
// lump wrote it, or null for the value; shown: how the range is written).
// The result is the held value's low 32 bits: the value itself, or for a
// flags argument its bit pattern.
int32_t DEH_HoldArgument(const qzx_pointer_t *row, int k, int64_t value, const char *source, const char *field,
                         const char *written, number_shown_t shown = SHOWN_INTEGER);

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

// ---------------------------------------------------------------------------
// Patch reader.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/i_system.h"
#include "core/m_sha1.h"

// One patch being read: a file or a lump, read as a text line by line.
// What it owns goes with it, also when a fatal error unwinds the reader.
typedef struct deh_context_s
{
    int kind;                    // 0 = file, 1 = lump
    const byte *data;            // the lump, or the file's content
    size_t length;
    size_t read_position;        // offset of the next byte
    int lump;                    // lump input; -1 for a file
    std::vector<byte> file_data; // content of a file
    int line_number;             // the first line is line 1
    bool last_was_newline;
    std::vector<char> line;      // line buffer
    int64_t last_line_start;     // -1 before the first line
    std::string filename;        // path, or the lump's name
} deh_context_t;

// One section kind; every operation may be absent.  A start operation
// returns the tag handed to the line operations (-1: section refused).
typedef struct
{
    const char *name;
    void (*init)(void);
    int (*start)(deh_context_t *context, char *line);
    void (*line_parser)(deh_context_t *context, char *line, int tag);
    void (*end)(deh_context_t *context, int tag);
    void (*sha1_sum)(sha1_context_t *context);
} deh_section_t;

constexpr int NUM_DEH_SECTIONS = 17;
extern const deh_section_t deh_section_types[NUM_DEH_SECTIONS];
extern const char *const deh_signatures[2];

extern bool deh_initialized;
extern bool deh_apply_cheats;    // cleared by -nocheats
extern char **deh_filenames;     // growable, null-terminated paths of patch files read
extern bool qzx_nested;          // an INCLUDEd file is being read
extern bool qzx_notext;          // ... and its Text sections are skipped

int DEH_ParseContext(deh_context_t *context);
int DEH_GetChar(deh_context_t *context);
char *DEH_ReadLine(deh_context_t *context, bool extended);
void DEH_PrintMessage(deh_context_t *context, print_level_t level, const char *format, ...) PRINTF_ATTR(3, 4);
// Where the patches last set a state's sprite or frame and renamed its
// sprite, for the message about a frame without a picture:
// " (state 1080 set at fix.deh:12)", " (sprite renamed at fix.deh:7)",
// both, or "" when no patch did either.  Valid until the next call.
const char *DEH_FrameOrigin(int state, int sprite);
// Reads a patch held in memory under a name (tests, tools).
void DEH_LoadBuffer(const char *name, const void *data, size_t length);
// A numeric value a patch line gives: its section ("Thing", "Misc",
// "[PARS]" ...), its key ("par" for a [PARS] line's seconds), whether it
// names a row of a table (checked against the table, refused with a line
// when outside it), and otherwise the range a value is held to, with a
// line naming the patch, the line, the key and the value as written.
typedef struct
{
    const char *section;
    const char *key;
    bool index;
    int64_t low, high;
} deh_field_range_t;
// Every numeric value the patch reader accepts, from its own tables.
std::vector<deh_field_range_t> DEH_NumericFields(void);

// Text replacements.
void DEH_AddStringReplacement(const char *from_text, const char *to_text);
const char *DEH_StringColorized(const char *text);
// The replacement of a built-in text that is used as a printf format: taken
// only when its conversions are those of the built-in text (same order, no
// %n); otherwise the built-in text, with a warning the first time.
const char *DEH_FormatString(const char *format);
// snprintf over DEH_FormatString(format).
int DEH_snprintf(char *buffer, size_t size, const char *format, ...);
// Whether two formats take the same arguments (and neither has %n).
bool DEH_SameConversions(const char *format, const char *other);

// Pairs of plain and coloured messages (status bar start-up).
typedef struct
{
    const char *plain;
    const char *colored;
} color_string_t;
extern color_string_t *color_strings; // growable

// Set once a patch gave a par time (the tables are the level code's).
extern bool qzx_partimes;
extern int helper_type;

// Flags for other parts of the game.
extern bool deh_set_maxhealth;
extern bool deh_set_blood_color;
extern bool deh_species_infighting;
extern int deh_initial_health, deh_initial_bullets, deh_max_health, deh_max_armor;
extern int deh_green_armor_class, deh_blue_armor_class, deh_max_soulsphere, deh_soulsphere_health;
extern int deh_megasphere_health, deh_god_mode_health, deh_zofa_armor, deh_zofa_armor_class;
extern int deh_zokfa_armor, deh_zokfa_armor_class;

// Forgets every patch effect held by the reader itself (tests): the text
// replacements, the argument marks, the file list and the reader flags.
void DEH_Reset(void);

// Services of other modules a patch changes (waiting stand-ins in
// patch_standin.cpp until those modules exist).
// The built-in name of a sound row 1..NUM_ORIGINAL_SFX-1, or null.
const char *S_OriginalSfxName(int sound);
// The name slot of a music row 0..76 (the name is an owned text once a
// patch changed it), or null while there is no music table.
char **S_MusicNameSlot(int row);
// The first cheat row carrying the patch name (case-blind), or -1.
int M_FindCheatByDehName(const char *name);
// The argument field of a cheat row.
int M_CheatArgument(int row);
// Replaces a cheat row's code by an owned copy and sets its length.
void M_SetCheatCode(int row, const char *code);
