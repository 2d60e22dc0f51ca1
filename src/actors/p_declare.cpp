// DECLARE reader: parses DECLARE lumps (thing blocks with their states,
// sound sets and ambient sounds, and includes of further lumps) into the
// records of p_declare.h.  Nothing reaches the definition tables here
// except what the language itself asks at read time: a new sprite name gets
// its sprite row, and a thing that replaces another takes over its editor
// number.  The install (p_declare_install.cpp) does the rest once every
// lump has been read.  Every error is fatal and names the lump, line and
// column.
#include "actors/p_declare.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>
#include <string_view>

#include "actors/p_deh.h"
#include "state/p_fieldrange.h"
#include "state/p_info.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_hold.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"

// Turns DECLARE text into heap records kept in three maps that stay alive for the install and for
// ResolveArg. ParseLump opens a scanner, has ParseMetadata check the header, then hands each block
// to ParseActor, ParseSound or ParseAmbient, and goes through ParseInclude back into itself for a
// nested lump. The parsers share one scanner, and each goes on from its current token, so the
// caller has already taken the keyword or sign that chose the branch. Blocks are read in order: a
// parent or a replaced thing must stand before the thing that names it. DECL_Reset frees the maps
// and their records.
hashmap_t *actors;
// Keyed by the lower-case sound name. The map holds pointers to records it owns, so a record must
// be freed before its entry is overwritten.
hashmap_t *sounds;
// Keyed by the number given as "index" in the ambient block, not by a name.
hashmap_t *ambient_sounds;

// The order of rows matters: a stored property is known by its row number, and the PROP_ constants
// below are rows counted from 0, so Speed is 7, InfightingGroup 14 and ProjectileGroup 15. A row
// put in before them means changing those constants too.
const decl_property_def_t decl_properties[NUM_DECL_PROPERTIES] = {
    {"Health", DECL_PROP_INT},           {"SeeSound", DECL_PROP_SOUND},
    {"ReactionTime", DECL_PROP_INT},     {"AttackSound", DECL_PROP_SOUND},
    {"PainChance", DECL_PROP_INT},       {"PainSound", DECL_PROP_SOUND},
    {"DeathSound", DECL_PROP_SOUND},     {"Speed", DECL_PROP_INT},
    {"Radius", DECL_PROP_FIXED},         {"Height", DECL_PROP_FIXED},
    {"Mass", DECL_PROP_INT},             {"Damage", DECL_PROP_INT},
    {"ActiveSound", DECL_PROP_SOUND},    {"DropItem", DECL_PROP_ITEM},
    {"InfightingGroup", DECL_PROP_GROUP}, {"ProjectileGroup", DECL_PROP_GROUP},
    {"SplashGroup", DECL_PROP_GROUP},    {"RipSound", DECL_PROP_SOUND},
    {"AltSpeed", DECL_PROP_INT},         {"MeleeRange", DECL_PROP_FIXED},
    {"RenderStyle", DECL_PROP_SPECIAL},  {"Translation", DECL_PROP_SPECIAL},
    {"Obituary", DECL_PROP_TEXT},        {"HitObituary", DECL_PROP_TEXT},
    {"SelfObituary", DECL_PROP_TEXT},    {"Scale", DECL_PROP_FIXED},
};

namespace
{

// Argument kinds as digits of decl_action_t::argtypes.
#define F "0"
#define I "1"
#define T "2"
#define S "3"
#define N "4"
#define G "5"

// An action that takes no arguments, at version 0: PLAIN(Look) becomes the name "A_Look" with
// ACT_Look. ParseAction accepts such an action bare or with empty parentheses.
#define PLAIN(name) {"A_" #name, ACT_##name, 0, "", {0, 0}, {0}, 0}

// Rows of decl_properties.
constexpr int PROP_SPEED = 7;
constexpr int PROP_INFIGHTING_GROUP = 14;
constexpr int PROP_PROJECTILE_GROUP = 15;

} // namespace

// Each row gives name, action, argument count, argument kinds, defaults for misc, defaults for
// args, and version. The kinds are adjacent string literals that the compiler joins, so "T F" is
// "20": a thing, then a fixed number. The length of that string must match the count, since
// SetDefault indexes it up to the count. The version decides where ParseAction stores arguments: 1
// goes to misc, which has two slots, and 2 goes to args, which has eight.
const decl_action_t actions[NUM_DECL_ACTIONS] = {
    PLAIN(BFGSpray), PLAIN(Explode), PLAIN(Pain), PLAIN(PlayerScream), PLAIN(Fall), PLAIN(XScream),
    PLAIN(Look), PLAIN(Chase), PLAIN(FaceTarget), PLAIN(PosAttack), PLAIN(Scream), PLAIN(SPosAttack),
    PLAIN(VileChase), PLAIN(VileStart), PLAIN(VileTarget), PLAIN(VileAttack), PLAIN(StartFire), PLAIN(Fire),
    PLAIN(FireCrackle), PLAIN(Tracer), PLAIN(SkelWhoosh), PLAIN(SkelFist), PLAIN(SkelMissile), PLAIN(FatRaise),
    PLAIN(FatAttack1), PLAIN(FatAttack2), PLAIN(FatAttack3), PLAIN(BossDeath), PLAIN(CPosAttack),
    PLAIN(CPosRefire), PLAIN(TroopAttack), PLAIN(SargAttack), PLAIN(HeadAttack), PLAIN(BruisAttack),
    PLAIN(SkullAttack), PLAIN(Metal), PLAIN(SpidRefire), PLAIN(BabyMetal), PLAIN(BspiAttack), PLAIN(Hoof),
    PLAIN(CyberAttack), PLAIN(PainAttack), PLAIN(PainDie), PLAIN(PiraDie), PLAIN(BrainPain), PLAIN(BrainScream),
    PLAIN(BrainDie), PLAIN(BrainAwake), PLAIN(BrainSpit), PLAIN(SpawnSound), PLAIN(SpawnFly), PLAIN(BrainExplode),
    {"A_Detonate", ACT_Detonate, 0, "", {0, 0}, {0}, 1},
    {"A_Die", ACT_Die, 0, "", {0, 0}, {0}, 1},
    {"A_BetaSkullAttack", ACT_BetaSkullAttack, 0, "", {0, 0}, {0}, 1},
    {"A_Stop", ACT_Stop, 0, "", {0, 0}, {0}, 1},
    {"A_Mushroom", ACT_Mushroom, 2, F F, {0, 0}, {0}, 1},
    {"A_Spawn", ACT_Spawn, 2, T F, {0, 0}, {0}, 1},
    {"A_Turn", ACT_Turn, 1, I, {0, 0}, {0}, 1},
    {"A_Face", ACT_Face, 1, I, {0, 0}, {0}, 1},
    {"A_Scratch", ACT_Scratch, 2, I N, {0, 0}, {0}, 1},
    {"A_PlaySound", ACT_PlaySound, 2, N I, {0, 0}, {0}, 1},
    {"A_RandomJump", ACT_RandomJump, 2, S I, {0, 0}, {0}, 1},
    {"A_LineEffect", ACT_LineEffect, 2, I I, {0, 0}, {0}, 1},
    {"A_SpawnObject", ACT_SpawnObject, 8, T F F F F F F F, {0, 0}, {0}, 2},
    {"A_MonsterProjectile", ACT_MonsterProjectile, 5, T F F F F, {0, 0}, {0}, 2},
    {"A_MonsterBulletAttack", ACT_MonsterBulletAttack, 5, F F I I I, {0, 0}, {0, 0, 1, 3, 5}, 2},
    {"A_MonsterMeleeAttack", ACT_MonsterMeleeAttack, 4, I I N F, {0, 0}, {3, 8, 0, 0}, 2},
    {"A_RadiusDamage", ACT_RadiusDamage, 2, I I, {0, 0}, {0}, 2},
    {"A_NoiseAlert", ACT_NoiseAlert, 0, "", {0, 0}, {0}, 2},
    {"A_ClearTracer", ACT_ClearTracer, 0, "", {0, 0}, {0}, 2},
    {"A_HealChase", ACT_HealChase, 2, S N, {0, 0}, {0}, 2},
    {"A_SeekTracer", ACT_SeekTracer, 2, F F, {0, 0}, {0}, 2},
    {"A_FindTracer", ACT_FindTracer, 2, F I, {0, 0}, {0, 10}, 2},
    {"A_JumpIfHealthBelow", ACT_JumpIfHealthBelow, 2, S I, {0, 0}, {0}, 2},
    {"A_JumpIfTargetInSight", ACT_JumpIfTargetInSight, 2, S F, {0, 0}, {0}, 2},
    {"A_JumpIfTargetCloser", ACT_JumpIfTargetCloser, 2, S F, {0, 0}, {0}, 2},
    {"A_JumpIfTracerInSight", ACT_JumpIfTracerInSight, 2, S F, {0, 0}, {0}, 2},
    {"A_JumpIfTracerCloser", ACT_JumpIfTracerCloser, 2, S F, {0, 0}, {0}, 2},
    {"A_JumpIfFlagsSet", ACT_JumpIfFlagsSet, 2, S G, {0, 0}, {0}, 2},
    {"A_AddFlags", ACT_AddFlags, 1, G, {0, 0}, {0}, 2},
    {"A_RemoveFlags", ACT_RemoveFlags, 1, G, {0, 0}, {0}, 2},
};

#undef PLAIN
#undef F
#undef I
#undef T
#undef S
#undef N
#undef G

namespace
{

// Thing flag mnemonics: the 32 bits of flags (the alias rows after them are
// not part of the language) and the flags2 mnemonics.
constexpr int NUM_DECL_FLAGS = 32;

// DropItem names.
struct decl_item_t
{
    const char *name;
    int type;
};
// Matched without regard to case when a DropItem property is read.
constexpr decl_item_t decl_items[] = {
    {"clip", MT_Clip},         {"shotgun", MT_Shotgun}, {"chaingun", MT_Chaingun},
    {"shell", MT_Shell},       {"rocket", MT_Rocket},   {"cell", MT_Cell},
};

constexpr int MAX_AMBIENT_INDEX = 64;

// Lumps being read, outermost first (includes nest); -1 for a text held in
// memory.  A lump already on the stack is refused, so includes cannot loop.
int *include_stack;

// Null is copied as an empty string, so the result can be used without a check. Where null has a
// meaning of its own, as in an argument's name, the caller must test for it first. The caller owns
// the copy.
char *Duplicate(const char *text)
{
    char *copy = strdup(text ? text : "");
    if (!copy)
    {
        I_ErrorRefused("Out of memory.");
    }
    return copy;
}

// Makes the map keys, so that names differing only in case meet in one entry. The cast to unsigned
// char is needed because tolower is undefined for negative values other than EOF, which a plain
// char above 127 can be.
char *Lower(const char *text)
{
    char *copy = Duplicate(text);
    for (char *c = copy; *c; ++c)
    {
        *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    }
    return copy;
}

// Sprite names and frame letters go through here, which lets SpriteNumber compare exactly and lets
// the frame check look at one range of characters.
char *Upper(const char *text)
{
    char *copy = Duplicate(text);
    for (char *c = copy; *c; ++c)
    {
        *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    }
    return copy;
}

// Clears the pointer as well, so freeing the same argument twice does no harm.
void FreeArg(decl_arg_t *arg)
{
    free(arg->name);
    arg->name = nullptr;
}

// A null name is kept null instead of becoming an empty string: ResolveArg takes null to mean that
// the argument was left out and returns 0 for it.
void CopyArg(decl_arg_t *to, const decl_arg_t *from)
{
    *to = *from;
    to->name = from->name ? Duplicate(from->name) : nullptr;
}

// Frees what the line owns but not the line itself, and leaves frames, goto_label and where
// dangling. A slot that will be used again must be reset afterwards, as ParseStateLine does.
void FreeState(decl_state_t *state)
{
    free(state->frames);
    free(state->goto_label);
    free(state->where);
    for (decl_arg_t &arg : state->misc)
    {
        FreeArg(&arg);
    }
    for (decl_arg_t &arg : state->args)
    {
        FreeArg(&arg);
    }
}

// Accepts null, which the side slot in ParseActor holds when the last thing was read whole.
void FreeActor(decl_actor_t *actor)
{
    if (!actor)
    {
        return;
    }
    free(actor->name);
    array_foreach(p, actor->properties)
    {
        free(p->text);
        free(p->place);
    }
    array_free(actor->properties);
    array_foreach(st, actor->states)
    {
        FreeState(st);
    }
    array_free(actor->states);
    array_foreach(l, actor->labels)
    {
        free(l->name);
    }
    array_free(actor->labels);
    free(actor);
}

void FreeSound(decl_sound_t *sound)
{
    if (!sound)
    {
        return;
    }
    free(sound->name);
    array_foreach(l, sound->lumps)
    {
        free(*l);
    }
    array_free(sound->lumps);
    free(sound);
}

void FreeAmbient(decl_ambient_t *ambient)
{
    if (!ambient)
    {
        return;
    }
    array_foreach(p, ambient->properties)
    {
        free(p->sound);
    }
    array_free(ambient->properties);
    free(ambient);
}

template <typename T>
T *Allocate()
{
    // Zeroed memory gives null strings and empty arrays, which the Free functions can take at any
    // point of a half-read record. Fields whose "none" is not 0, such as editornum, must be set by
    // the caller.
    T *record = static_cast<T *>(calloc(1, sizeof(T)));
    if (!record)
    {
        I_ErrorRefused("Out of memory.");
    }
    return record;
}

// Finds things that have been read whole, since ParseActor stores a record after its closing
// brace. Null means unknown, or that nothing has been read yet.
decl_actor_t *FindActor(const char *name)
{
    if (!actors)
    {
        return nullptr;
    }
    char *key = Lower(name);
    decl_actor_t **found = static_cast<decl_actor_t **>(hashmap_get_str(actors, key));
    free(key);
    return found ? *found : nullptr;
}

// A number of the text times 65536, truncated and kept inside 64 bits.
int64_t ToWideFixed(double value)
{
    // 1.5 gives 98304 and -0.25 gives -16384.
    return M_TruncateTo64(value * 65536.0);
}

// An integer, after an optional "-", read whole at 64 bits.  A number past
// 64 bits is refused with its line: false, and the value stays as it was.
bool ReadWide(scanner_t *s, std::string_view field, int64_t *value, std::string *written)
{
    // The sign is a token of its own, so it is taken first and joined back on: the range check
    // then sees "-5" as one number, and messages show it as written.
    const bool negative = SC_CheckToken(s, '-');
    SC_MustGetToken(s, TOKEN_INTEGER_CONSTANT);
    *written = std::string(negative ? "-" : "") + s->current.string;
    // Base 0 reads the token's own prefix ("0x", a leading 0) as the
    // scanner did.
    const number_read_t read = M_ReadInteger(*written, 0);
    if (read.status != NUMBER_READ)
    {
        M_RefuseInteger(SC_Place(s), field, *written, read.status, "it is left as it was");
        return false;
    }
    *value = read.value;
    return true;
}

// The same, held to low .. high with a line naming the place, the field and
// the number as written.
bool ReadHeld(scanner_t *s, std::string_view field, int64_t low, int64_t high, int *value)
{
    int64_t wide = 0;
    std::string written;
    // On refusal the caller's value is untouched, so what it held before the call acts as the
    // fallback.
    if (!ReadWide(s, field, &wide, &written))
    {
        return false;
    }
    *value = static_cast<int>(M_HoldInteger(SC_Place(s), field, written, wide, low, high));
    return true;
}

// The same for a number that sets something outside the thing and state
// tables: any 32-bit value; 0 (what the offsets it reads start at) when the
// number is refused.
int ReadInt(scanner_t *s, std::string_view field)
{
    int value = 0;
    ReadHeld(s, field, INT32_MIN, INT32_MAX, &value);
    return value;
}

// Same handling of the sign as ReadWide, but for decimals and with no range check.
double ReadNumber(scanner_t *s)
{
    const bool negative = SC_CheckToken(s, '-');
    SC_MustGetToken(s, TOKEN_FLOAT_CONSTANT);
    return negative ? -s->current.decimal : s->current.decimal;
}

// The next token, which must exist.
void NextToken(scanner_t *s)
{
    if (!SC_GetNextToken(s, 1))
    {
        SC_Error(s, "Unexpected end of script.");
    }
}

bool IsIdentifier(scanner_t *s, const char *word)
{
    // The token kind is tested too, so a quoted string that spells a keyword does not count as
    // that keyword.
    return s->current.token == TOKEN_IDENTIFIER && strcasecmp(s->current.string, word) == 0;
}

// Looks a flag mnemonic up: 1 flags, 2 flags2, 0 unknown.
int FindFlag(const char *name, uint32_t *value)
{
    // Stops after the 32 flag bits, so the alias rows that follow in the same table are never
    // matched. The flags table is searched first and would win if a name stood in both.
    for (int i = 0; i < NUM_DECL_FLAGS; ++i)
    {
        if (strcasecmp(name, mobj_flags_vanilla[i].name) == 0)
        {
            *value = mobj_flags_vanilla[i].value;
            return 1;
        }
    }
    for (const qzx_flag_t &flag : mobj_flags_tvq21)
    {
        if (strcasecmp(name, flag.name) == 0)
        {
            *value = flag.value;
            return 2;
        }
    }
    return 0;
}

void ParseLump(const char *text, int length, const char *name, int lump);

void ParseInclude(scanner_t *s)
{
    // ParseLump has already taken the "#", so the next token must be the word itself.
    NextToken(s);
    if (!IsIdentifier(s, "include"))
    {
        SC_Error(s, "Invalid keyword at this point.");
    }
    SC_MustGetToken(s, TOKEN_STRING_CONSTANT);
    const char *name = s->current.string;
    // A lump in the actors namespace is preferred; the global one is tried when that finds
    // nothing.
    int lump = W_CheckNumForName(name, LUMPNS_ACTORS);
    if (lump < 0)
    {
        lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
    }
    if (lump < 0)
    {
        SC_Error(s, "Lump '%s' is not found.", name);
    }
    // Compares lump numbers, not names, against the lumps still open. If A includes B and B
    // includes A, the second A is refused, but A may include B twice in a row because B leaves the
    // stack when it has been read.
    array_foreach(open, include_stack)
    {
        if (*open == lump)
        {
            SC_Error(s, "Lump '%s' includes itself.", name);
        }
    }
    const char *text = static_cast<const char *>(W_CacheLumpNum(lump, TAG_STATIC));
    // The nested lump gets its own scanner and must begin with its own metadata block. The outer
    // scanner stays where it is and goes on after the include.
    ParseLump(text, W_LumpLength(lump), name, lump);
}

// Must be the first block of a lump. The two keys may come in either order, and a repeated key
// overwrites the earlier one.
void ParseMetadata(scanner_t *s)
{
    if (!SC_GetNextToken(s, 1) || !IsIdentifier(s, "metadata"))
    {
        SC_Error(s, "Expect metadata block.");
    }
    SC_MustGetToken(s, '{');
    bool have_type = false;
    bool have_version = false;
    int major = 0, minor = 0, patch = 0;
    while (!SC_CheckToken(s, '}'))
    {
        NextToken(s);
        if (IsIdentifier(s, "type"))
        {
            // The result is ignored on purpose of the grammar: "=" here and ";" after the value
            // may both be left out.
            SC_CheckToken(s, '=');
            SC_MustGetToken(s, TOKEN_STRING_CONSTANT);
            if (strcmp(s->current.string, "declarate") != 0)
            {
                SC_Error(s, "Wrong type '%s', expected '%s'.", s->current.string, "declarate");
            }
            have_type = true;
        }
        else if (IsIdentifier(s, "version"))
        {
            SC_CheckToken(s, '=');
            SC_MustGetToken(s, TOKEN_STRING_CONSTANT);
            int used = 0;
            // %n stores how many characters were read and is not counted in the result, so 3 means
            // all three numbers were found. The check on the character at that position refuses a
            // tail: "1.0.0b" fails there, and "1.0" fails with a count of 2.
            if (sscanf(s->current.string, "%d.%d.%d%n", &major, &minor, &patch, &used) != 3 ||
                s->current.string[used] != '\0')
            {
                SC_Error(s, "Error parsing version.");
            }
            have_version = true;
        }
        else
        {
            SC_Error(s, "Invalid keyword at this point.");
        }
        SC_CheckToken(s, ';');
    }
    if (!have_type)
    {
        SC_Error(s, "Missed 'type' in metadata.");
    }
    if (!have_version)
    {
        SC_Error(s, "Missed 'version' in metadata.");
    }
    // Compares part by part: 1.0.0 and 0.9.9 pass, while 1.0.1, 1.1.0 and 2.0.0 are refused.
    if (major > 1 || (major == 1 && (minor > 0 || (minor == 0 && patch > 0))))
    {
        SC_Error(s, "Max supported version %d.%d.%d", 1, 0, 0);
    }
}

// Sets a property's value, keeping the place of its first setting.
decl_property_t *PropertySlot(decl_actor_t *actor, int index)
{
    // A child that sets Health again reuses the row copied from its parent, so there is one row
    // for each property. The old text and place are freed here, and the caller fills in the new
    // ones.
    array_foreach(p, actor->properties)
    {
        if (p->index == index)
        {
            free(p->text);
            p->text = nullptr;
            free(p->place);
            p->place = nullptr;
            return p;
        }
    }
    decl_property_t property{};
    property.index = index;
    array_push(actor->properties, property);
    // Points into the array, so it holds only until the next property is pushed. Callers fill it
    // in at once and do not keep it.
    return &actor->properties[array_size(actor->properties) - 1];
}

// The property's name is the current token. The row found in decl_properties decides which value
// is read next; RenderStyle and Translation change the thing's flags instead of adding a property.
void ParseProperty(scanner_t *s, decl_actor_t *actor)
{
    int index = -1;
    for (int i = 0; i < NUM_DECL_PROPERTIES; ++i)
    {
        if (strcasecmp(s->current.string, decl_properties[i].name) == 0)
        {
            index = i;
            break;
        }
    }
    if (index < 0)
    {
        SC_Error(s, "Unknown property '%s'.", s->current.string);
    }
    const char *name = decl_properties[index].name;
    const p_field_range_t range = P_PropertyRange(name);
    if (index == PROP_SPEED)
    {
        // Kept as read, with its text: the install holds it (p_declare.h).
        int64_t wide = 0;
        std::string written;
        // The slot is asked for after the number was read, so a refused number neither adds a row
        // nor disturbs an inherited value.
        if (ReadWide(s, name, &wide, &written))
        {
            decl_property_t *slot = PropertySlot(actor, index);
            slot->wide = wide;
            slot->text = Duplicate(written.c_str());
            slot->place = Duplicate(SC_Place(s).c_str());
        }
        return;
    }
    switch (decl_properties[index].type)
    {
        case DECL_PROP_INT:
        {
            int value = 0;
            // As with Speed, a refused number leaves the earlier or inherited value in force. A
            // number merely outside the range is held to it and stored.
            if (ReadHeld(s, name, range.low, range.high, &value))
            {
                decl_property_t *slot = PropertySlot(actor, index);
                slot->value = value;
                slot->place = Duplicate(SC_Place(s).c_str());
            }
            break;
        }
        case DECL_PROP_FIXED:
        {
            const bool negative = SC_CheckToken(s, '-');
            SC_MustGetToken(s, TOKEN_FLOAT_CONSTANT);
            const std::string written = std::string(negative ? "-" : "") + s->current.string;
            const double number = negative ? -s->current.decimal : s->current.decimal;
            // Scaled to 16.16 first and held afterwards, so low and high are compared with the
            // scaled number: a Radius of 20 is checked as 1310720.
            PropertySlot(actor, index)->value = static_cast<int>(
                M_HoldInteger(SC_Place(s), name, written, ToWideFixed(number), range.low, range.high, range.shown));
            break;
        }
        case DECL_PROP_SOUND:
            SC_MustGetToken(s, TOKEN_IDENTIFIER);
            PropertySlot(actor, index)->text = Duplicate(s->current.string);
            break;
        case DECL_PROP_ITEM:
        {
            SC_MustGetToken(s, TOKEN_STRING_CONSTANT);
            // A name that is not in decl_items stores -1 and raises no error.
            int type = -1;
            for (const decl_item_t &item : decl_items)
            {
                if (strcasecmp(s->current.string, item.name) == 0)
                {
                    type = item.type;
                }
            }
            PropertySlot(actor, index)->value = type;
            break;
        }
        case DECL_PROP_TEXT:
            SC_MustGetToken(s, TOKEN_STRING_CONSTANT);
            PropertySlot(actor, index)->text = Duplicate(s->current.string);
            break;
        case DECL_PROP_GROUP:
        {
            // Held so that the offset the group is stored with stays
            // within 32 bits.
            int value = 0;
            if (!ReadHeld(s, name, range.low, range.high, &value))
            {
                break;
            }
            int stored;
            if (index == PROP_PROJECTILE_GROUP)
            {
                // A negative group is stored as -1 and the others move up by 2, so group 0 is
                // stored as 2 and group 3 as 5. This leaves 0 and 1 free of any group written in a
                // lump.
                stored = value < 0 ? -1 : value + 2;
            }
            else
            {
                if (value < 0)
                {
                    SC_Error(s, index == PROP_INFIGHTING_GROUP ? "Infighting groups must be >= 0."
                                                               : "Splash groups must be >= 0.");
                }
                // Moved up by 1, so group 0 is stored as 1 and a stored 0 cannot come from a
                // written group.
                stored = value + 1;
            }
            PropertySlot(actor, index)->value = stored;
            break;
        }
        default:
            if (strcasecmp(decl_properties[index].name, "RenderStyle") == 0)
            {
                SC_MustGetToken(s, TOKEN_STRING_CONSTANT);
                if (strcasecmp(s->current.string, "none") == 0)
                {
                    // Works directly on the thing's flags, so it also undoes a bit inherited from
                    // the parent. Among render styles and flag lines that touch the same bit, the
                    // last one written wins.
                    actor->flags &= ~0x40000u;
                }
                else if (strcasecmp(s->current.string, "fuzzy") == 0)
                {
                    actor->flags |= 0x40000u;
                }
                else
                {
                    SC_Error(s, "Unknown render style '%s'.", s->current.string);
                }
            }
            else
            {
                int64_t value = -1;
                std::string written;
                if (!ReadWide(s, "Translation", &value, &written) || value < 0 || value > 3)
                {
                    SC_Error(s, "Translation out of range.");
                }
                // The value fills bits 26 and 27. Both are cleared first, so that an inherited
                // value does not mix with the new one: 2 becomes 0x8000000, even if the parent had
                // 1 (0x4000000).
                actor->flags = (actor->flags & ~0xC000000u) | (static_cast<uint32_t>(value) << 26);
            }
            break;
    }
}

// Compares without regard to case. Null means the name is no action, and the caller turns that
// into an error.
const decl_action_t *FindAction(const char *name)
{
    for (const decl_action_t &action : actions)
    {
        if (strcasecmp(name, action.name) == 0)
        {
            return &action;
        }
    }
    return nullptr;
}

// Overwrites the slot without freeing its name, so it is meant for a fresh line and not for an
// argument that already owns text.
void SetDefault(decl_arg_t *arg, const decl_action_t *action, int k, bool misc)
{
    *arg = decl_arg_t{};
    // The digit in argtypes is the DECL_ARG_ value itself, so the two must stay in step. For
    // A_Scratch, "14", slot 0 gets kind 1 and slot 1 gets kind 4. Slots past the count do not
    // index the string, which may be empty, and count as plain integers.
    arg->type = k < action->argcount ? action->argtypes[k] - '0' : DECL_ARG_INT;
    arg->value = misc ? action->default_misc[k] : action->default_args[k];
}

void ParseAction(scanner_t *s, decl_state_t *line, const decl_action_t *action)
{
    line->action = action->action;
    line->action_version = action->version;
    line->action_argcount = action->argcount;
    free(line->where);
    // Kept because the scanner will have moved on, or be closed, by the time the arguments are
    // looked at again.
    line->where = Duplicate(SC_Place(s).c_str());
    // Both sets are filled whatever the version is, so the set this action does not use still
    // holds defined values.
    for (int k = 0; k < 2; ++k)
    {
        SetDefault(&line->misc[k], action, k, true);
    }
    for (int k = 0; k < 8; ++k)
    {
        SetDefault(&line->args[k], action, k, false);
    }
    if (!SC_CheckToken(s, '('))
    {
        return;
    }
    // Empty parentheses leave every argument at its default.
    if (action->version == 0 || action->argcount == 0)
    {
        SC_MustGetToken(s, ')');
        return;
    }
    if (SC_CheckToken(s, ')'))
    {
        return;
    }
    decl_arg_t *args = action->version == 1 ? line->misc : line->args;
    // The limit of 2 is the size of misc; a row with a larger count must not write past it.
    const int count = action->version == 1 ? (action->argcount < 2 ? action->argcount : 2) : action->argcount;
    for (int k = 0; k < count; ++k)
    {
        // Arguments may be left off at the end but not in the middle. A_MonsterBulletAttack(0, 0,
        // 4) sets the first three and leaves the last two at their defaults of 3 and 5. One
        // argument too many is caught by the ")" expected after the loop.
        if (k > 0 && !SC_CheckToken(s, ','))
        {
            break;
        }
        ParseArg(s, &args[k]);
    }
    SC_MustGetToken(s, ')');
}

// Expects the name in upper case, because the comparison is exact. Returns the row in sprnames,
// making one when the name is new.
int SpriteNumber(const char *name)
{
    for (int i = 0; i < num_sprites; ++i)
    {
        if (sprnames[i] && strcmp(sprnames[i], name) == 0)
        {
            return i;
        }
    }
    // Asks for a row for the number just past the highest one in use. Whatever name the row held
    // is freed, so entries of sprnames must come from malloc.
    const int row = QSPH_SpriteTranslate(max_sprite_number + 1);
    free(sprnames[row]);
    sprnames[row] = Duplicate(name);
    return row;
}

// One state line; current holds its sprite.  Returns a label met after the
// line (an identifier of five letters or more followed by ":"), or null.
char *ParseStateLine(scanner_t *s, decl_actor_t *actor)
{
    // Read in a side slot until it joins the actor, so that an error leaves
    // nothing unowned.
    static decl_state_t reading;
    // Releases what a line cut short by an error left behind. After a line that was read whole the
    // slot is empty and this does nothing.
    FreeState(&reading);
    reading = {};
    decl_state_t &line = reading;
    char *sprite = Upper(s->current.string);
    line.sprite = SpriteNumber(sprite);
    free(sprite);

    // Frames may be quoted or bare. Quotes are needed for "[", "\" and "]", which cannot be part
    // of an identifier.
    if (!SC_CheckToken(s, TOKEN_STRING_CONSTANT))
    {
        SC_MustGetToken(s, TOKEN_IDENTIFIER);
    }
    line.frames = Upper(s->current.string);
    if (!line.frames[0])
    {
        SC_Error(s, "A state line needs frames.");
    }
    for (const char *c = line.frames; *c; ++c)
    {
        // Frame numbers 0 to 28: the letters and "[", "\" and "]".
        if (*c < 'A' || *c > ']')
        {
            SC_Error(s, "Bad frame '%c'.", *c);
        }
    }
    const p_field_range_t tics = P_PropertyRange("tics");
    // If the number is refused, tics keeps what the fresh slot held and the line is still read on.
    ReadHeld(s, "tics", tics.low, tics.high, &line.tics);

    char *label = nullptr;
    // Modifiers may come in any order but must stand before the action: once an action has been
    // read, the loop ends.
    while (SC_CheckToken(s, TOKEN_IDENTIFIER))
    {
        const char *word = s->current.string;
        if (strcasecmp(word, "bright") == 0)
        {
            line.bright = true;
        }
        else if (strcasecmp(word, "fast") == 0)
        {
            line.fast = true;
        }
        else if (strcasecmp(word, "offset") == 0)
        {
            SC_MustGetToken(s, '(');
            line.offset_x = ReadInt(s, "offset");
            SC_MustGetToken(s, ',');
            line.offset_y = ReadInt(s, "offset");
            SC_MustGetToken(s, ')');
        }
        else if (strlen(word) > 4)
        {
            // Copied before looking for ":", because a successful check moves the scanner's
            // current token on to the colon.
            char *name = Duplicate(word);
            if (SC_CheckToken(s, ':'))
            {
                label = name;
                break;
            }
            const decl_action_t *action = FindAction(name);
            if (!action)
            {
                // The name goes into a stack buffer so that the heap copy can be freed before
                // SC_Error, which does not come back.
                char shown[64];
                snprintf(shown, sizeof(shown), "%s", name);
                free(name);
                SC_Error(s, "Unknown action function %s.", shown);
            }
            free(name);
            ParseAction(s, &line, action);
            break;
        }
        else
        {
            // Gives the word back to ParseStates, which reads it as the next sprite, a flow word
            // or a short label such as "See".
            SC_Rewind(s);
            break;
        }
    }
    array_push(actor->states, line);
    // The push copied the pointers, so the actor owns them now. Without this reset the next call
    // would free strings that still belong to the actor.
    reading = {};
    return label;
}

// Binds a label to a state line: an inherited label moves, a new one is
// added.
void BindLabel(decl_actor_t *actor, const char *name, int line)
{
    // Labels match without regard to case, so a child's "see" moves the parent's "See" instead of
    // adding a second label.
    array_foreach(l, actor->labels)
    {
        if (strcasecmp(l->name, name) == 0)
        {
            l->state = line;
            return;
        }
    }
    decl_label_t label{Duplicate(name), line};
    array_push(actor->labels, label);
}

// Reads labels, state lines and flow words up to the closing brace. New lines are added after any
// inherited ones, and several labels may wait for the same line.
void ParseStates(scanner_t *s, decl_actor_t *actor)
{
    SC_MustGetToken(s, '{');
    // Labels waiting for their line, in a side slot so that an error leaves
    // nothing unowned.
    static char **pending;
    array_foreach(name, pending)
    {
        free(*name);
    }
    array_clear(pending);
    // True while the last thing read was a state line, or a label after one. It starts false even
    // when lines were inherited, so a flow word at the top cannot change the copy of the parent's
    // last line, and it turns false after a flow word, so "loop stop" is an error.
    bool can_flow = false;
    while (!SC_CheckToken(s, '}'))
    {
        NextToken(s);
        if (s->current.token != TOKEN_IDENTIFIER)
        {
            SC_Error(s, "Invalid keyword at this point.");
        }
        if (SC_CheckToken(s, ':'))
        {
            // The check has moved on to the colon, so the label is now the previous token.
            array_push(pending, Duplicate(s->previous.string));
            continue;
        }
        // This pointer into the array is valid because the flow branch pushes no state before it
        // is done with it.
        decl_state_t *last = can_flow ? &actor->states[array_size(actor->states) - 1] : nullptr;
        static constexpr struct
        {
            const char *word;
            int flow;
            const char *error;
        } flows[] = {
            {"loop", DECL_FLOW_LOOP, "Loop found with no previous state."},
            {"stop", DECL_FLOW_STOP, "Stop found with no previous state."},
            {"wait", DECL_FLOW_WAIT, "Wait found with no previous state."},
            {"goto", DECL_FLOW_GOTO, "Goto found with no previous state."},
        };
        bool was_flow = false;
        for (const auto &flow : flows)
        {
            if (!IsIdentifier(s, flow.word))
            {
                continue;
            }
            if (!last)
            {
                SC_Error(s, "%s", flow.error);
            }
            last->flow = flow.flow;
            if (flow.flow == DECL_FLOW_GOTO)
            {
                SC_MustGetToken(s, TOKEN_IDENTIFIER);
                free(last->goto_label);
                last->goto_label = Duplicate(s->current.string);
                // "goto See+2" stores the label See and the offset 2. The label is kept as text
                // and not looked up here, so it may be defined further down.
                last->goto_offset = SC_CheckToken(s, '+') ? ReadInt(s, "goto offset") : 0;
            }
            can_flow = false;
            was_flow = true;
            break;
        }
        if (was_flow)
        {
            continue;
        }
        char *label = ParseStateLine(s, actor);
        // Counts state lines, not frames: after two lines with frames ABCD each, the next line has
        // index 2, not 8.
        const int line = array_size(actor->states) - 1;
        array_foreach(name, pending)
        {
            BindLabel(actor, *name, line);
            free(*name);
        }
        array_clear(pending);
        if (label)
        {
            // ParseStateLine had to read one label too far to tell it from an action. It belongs
            // to the next line, so it waits here instead of joining the line just read.
            array_push(pending, label);
        }
        can_flow = true;
    }
    // A label right before the closing brace has no line to stand for.
    if (array_size(pending) > 0)
    {
        const char *name = pending[0];
        SC_Error(s, "Label '%s' names no state.", name);
    }
}

// Makes a deep copy, so parent and child can be freed or redefined independently. Name, editor
// number and native are not inherited. The actor must still be empty, because flags are assigned
// and label indexes are taken over as they are.
void CopyParent(decl_actor_t *actor, const decl_actor_t *parent)
{
    array_foreach(p, parent->properties)
    {
        // The plain copy shares the parent's strings for a moment; they must be replaced before
        // the record is pushed, or both things would free them.
        decl_property_t copy = *p;
        copy.text = p->text ? Duplicate(p->text) : nullptr;
        copy.place = p->place ? Duplicate(p->place) : nullptr;
        array_push(actor->properties, copy);
    }
    actor->flags = parent->flags;
    actor->flags2 = parent->flags2;
    array_foreach(st, parent->states)
    {
        decl_state_t copy = *st;
        copy.frames = Duplicate(st->frames);
        copy.goto_label = st->goto_label ? Duplicate(st->goto_label) : nullptr;
        copy.where = st->where ? Duplicate(st->where) : nullptr;
        for (int k = 0; k < 2; ++k)
        {
            CopyArg(&copy.misc[k], &st->misc[k]);
        }
        for (int k = 0; k < 8; ++k)
        {
            CopyArg(&copy.args[k], &st->args[k]);
        }
        // Order is kept, so the inherited label indexes stay right. With five parent lines, the
        // child's own first line gets index 5.
        array_push(actor->states, copy);
    }
    array_foreach(l, parent->labels)
    {
        decl_label_t copy{Duplicate(l->name), l->state};
        array_push(actor->labels, copy);
    }
}

void ParseSound(scanner_t *s)
{
    SC_MustGetToken(s, TOKEN_IDENTIFIER);
    decl_sound_t *sound = Allocate<decl_sound_t>();
    sound->name = Lower(s->current.string);
    // Stored before the body so that an error leaves nothing unowned.
    if (!sounds)
    {
        sounds = hashmap_init_str(32, sizeof(decl_sound_t *));
    }
    // The lookup comes before the put, since the put would lose the only pointer to the old
    // record. A later sound block of the same name replaces the earlier one whole and does not
    // merge with it.
    decl_sound_t **old = static_cast<decl_sound_t **>(hashmap_get_str(sounds, sound->name));
    if (old)
    {
        FreeSound(*old);
    }
    hashmap_put_str(sounds, sound->name, &sound);
    SC_MustGetToken(s, '{');
    while (!SC_CheckToken(s, '}'))
    {
        NextToken(s);
        if (IsIdentifier(s, "prefix"))
        {
            sound->prefix = true;
        }
        else if (IsIdentifier(s, "lump"))
        {
            // Each lump line replaces the list before it; the lumps of one line are separated by
            // commas.
            array_foreach(l, sound->lumps)
            {
                free(*l);
            }
            array_clear(sound->lumps);
            do
            {
                SC_MustGetToken(s, TOKEN_STRING_CONSTANT);
                array_push(sound->lumps, Duplicate(s->current.string));
            } while (SC_CheckToken(s, ','));
        }
        else
        {
            SC_Error(s, "Unknown property '%s'.", s->current.string);
        }
    }
}

// Collects settings in the order written. A repeated setting is added again and not overwritten,
// so both stay in the list.
void ParseAmbient(scanner_t *s)
{
    decl_ambient_t *ambient = Allocate<decl_ambient_t>();
    // Read in a side slot until whole, so that an error leaves nothing
    // unowned.
    static decl_ambient_t *reading;
    // A block that ended in an error is still held here from the call before; after a good block
    // this is null.
    FreeAmbient(reading);
    reading = ambient;
    SC_MustGetToken(s, '{');
    while (!SC_CheckToken(s, '}'))
    {
        NextToken(s);
        static constexpr struct
        {
            const char *word;
            int index;
        } numbers[] = {
            {"attenuation", DECL_AMB_ATTENUATION}, {"period", DECL_AMB_PERIOD}, {"minperiod", DECL_AMB_MINPERIOD},
            {"maxperiod", DECL_AMB_MAXPERIOD},     {"volume", DECL_AMB_VOLUME},
        };
        bool done = false;
        // No break is needed after a match: ReadNumber leaves a number as the current token, and
        // IsIdentifier fails for that in the remaining rounds.
        for (const auto &number : numbers)
        {
            if (IsIdentifier(s, number.word))
            {
                decl_ambient_property_t property{number.index, ReadNumber(s), nullptr};
                array_push(ambient->properties, property);
                done = true;
            }
        }
        if (done)
        {
            continue;
        }
        if (IsIdentifier(s, "index"))
        {
            int64_t index = 0;
            std::string written;
            // Unlike the numbers that are held to a range, an index outside 1 to 64 is an error,
            // because it is the key under which the record is stored.
            if (!ReadWide(s, "index", &index, &written) || index < 1 || index > MAX_AMBIENT_INDEX)
            {
                SC_Error(s, "Index not in range 1 to %d (found %s).", MAX_AMBIENT_INDEX, written.c_str());
            }
            ambient->index = static_cast<int>(index);
        }
        else if (IsIdentifier(s, "sound"))
        {
            SC_MustGetToken(s, TOKEN_IDENTIFIER);
            decl_ambient_property_t property{DECL_AMB_SOUND, 0, Duplicate(s->current.string)};
            array_push(ambient->properties, property);
        }
        else if (IsIdentifier(s, "type"))
        {
            NextToken(s);
            if (IsIdentifier(s, "continuous"))
            {
                ambient->mode = 0;
            }
            else if (IsIdentifier(s, "random"))
            {
                ambient->mode = 1;
            }
            else if (IsIdentifier(s, "periodic"))
            {
                ambient->mode = 2;
            }
            else
            {
                SC_Error(s, "Invalid keyword at this point.");
            }
        }
        else
        {
            SC_Error(s, "Unknown property '%s'.", s->current.string);
        }
    }
    // The map takes ownership below, so the slot must let go, or the next ambient block would free
    // a stored record.
    reading = nullptr;
    if (!ambient_sounds)
    {
        ambient_sounds = hashmap_init(32, sizeof(decl_ambient_t *));
    }
    decl_ambient_t **old = static_cast<decl_ambient_t **>(hashmap_get(ambient_sounds, static_cast<uint64_t>(ambient->index)));
    if (old)
    {
        FreeAmbient(*old);
    }
    hashmap_put(ambient_sounds, static_cast<uint64_t>(ambient->index), &ambient);
}

void ParseLump(const char *text, int length, const char *name, int lump)
{
    // Pushed before anything is read, so that a lump that includes itself directly is caught too.
    array_push(include_stack, lump);
    char source[300];
    if (lump >= 0)
    {
        SC_LumpSource(source, sizeof(source), lump, name);
    }
    else
    {
        snprintf(source, sizeof(source), "%s", name);
    }
    scanner_t *s = SC_Open(text, length, source);
    // Done before the blocks, so a lump of the wrong type or too new a version stores nothing.
    ParseMetadata(s);
    while (SC_GetNextToken(s, 1))
    {
        if (s->current.token == '#')
        {
            ParseInclude(s);
        }
        else if (IsIdentifier(s, "thing"))
        {
            ParseActor(s);
        }
        else if (IsIdentifier(s, "sound"))
        {
            ParseSound(s);
        }
        else if (IsIdentifier(s, "ambient"))
        {
            ParseAmbient(s);
        }
        else
        {
            SC_Error(s, "Invalid keyword at this point.");
        }
    }
    SC_Close(s);
    // Takes this lump off again, which allows a later include of it. A read stopped by an error
    // does not get here, which is why the entry functions clear the stack first.
    array_resize(include_stack, array_size(include_stack) - 1);
}

} // namespace

// The sign has been read by the caller; this reads the name and finds out which of the two flag
// words it belongs to. Clearing also works on flags inherited from the parent.
void DECL_ParseActorFlag(scanner_t *s, decl_actor_t *actor, bool set)
{
    SC_MustGetToken(s, TOKEN_IDENTIFIER);
    uint32_t value = 0;
    switch (FindFlag(s->current.string, &value))
    {
        case 1: actor->flags = set ? actor->flags | value : actor->flags & ~value; break;
        case 2: actor->flags2 = set ? actor->flags2 | value : actor->flags2 & ~value; break;
        default: SC_Error(s, "Unknown flag '%s'.", s->current.string);
    }
}

// The kind must already be set by SetDefault, since it decides which token is accepted. Any value
// already there is the default and gets replaced.
void ParseArg(scanner_t *s, decl_arg_t *arg)
{
    switch (arg->type)
    {
        case DECL_ARG_FIXED:
        case DECL_ARG_INT:
        {
            // Kept wide with its text, for the install to hold to the
            // action's range and name as written.
            const bool negative = SC_CheckToken(s, '-');
            const bool fixed = arg->type == DECL_ARG_FIXED;
            SC_MustGetToken(s, fixed ? TOKEN_FLOAT_CONSTANT : TOKEN_INTEGER_CONSTANT);
            if (fixed)
            {
                arg->value = ToWideFixed(negative ? -s->current.decimal : s->current.decimal);
            }
            else
            {
                // The token carries no sign: read whole at 64 bits (past
                // them, INT64_MAX), for the install to hold.
                const int64_t magnitude = s->current.wide;
                arg->value = negative ? -magnitude : magnitude;
            }
            free(arg->name);
            arg->name = M_StringJoin(negative ? "-" : "", s->current.string);
            break;
        }
        case DECL_ARG_THING:
        case DECL_ARG_STATE:
        case DECL_ARG_SOUND:
            SC_MustGetToken(s, TOKEN_IDENTIFIER);
            free(arg->name);
            arg->name = Duplicate(s->current.string);
            break;
        default:
            // Drops the default first, so the written flags replace it and are not added to it.
            // Names are joined by "+" or "|", and flags of both words may be mixed in one
            // argument.
            arg->value = 0;
            arg->flags2 = 0;
            do
            {
                SC_MustGetToken(s, TOKEN_IDENTIFIER);
                uint32_t value = 0;
                switch (FindFlag(s->current.string, &value))
                {
                    // Combined as unsigned 32 bits and stored as signed, so an argument with bit
                    // 31 set becomes negative in the 64-bit value while its low 32 bits stay the
                    // same.
                    case 1: arg->value = static_cast<int32_t>(static_cast<uint32_t>(arg->value) | value); break;
                    case 2: arg->flags2 |= value; break;
                    default: SC_Error(s, "Unknown flag '%s'.", s->current.string);
                }
            } while (SC_CheckToken(s, '+') || SC_CheckToken(s, '|'));
            break;
    }
}

void ParseActor(scanner_t *s)
{
    SC_MustGetToken(s, TOKEN_IDENTIFIER);
    decl_actor_t *actor = Allocate<decl_actor_t>();
    actor->name = Duplicate(s->current.string);
    // -1 means none for these three; the 0 left by Allocate could be taken for a real number.
    actor->editornum = -1;
    actor->first_state = -1;
    actor->type = -1;

    // The record is stored (replacing an earlier one of the same name) only
    // once it is read whole; until then an error must not leak it, so the
    // body is read into it while it waits in a side slot.
    static decl_actor_t *reading;
    FreeActor(reading);
    reading = actor;

    if (SC_CheckToken(s, ':'))
    {
        SC_MustGetToken(s, TOKEN_IDENTIFIER);
        const decl_actor_t *parent = FindActor(s->current.string);
        if (!parent)
        {
            SC_Error(s, "Unknown parent actor '%s'.", s->current.string);
        }
        // The old record stays in the map until this thing is complete, so a thing may inherit
        // from an earlier thing of its own name and then take its place.
        CopyParent(actor, parent);
    }
    bool replaced = false;
    if (SC_CheckToken(s, TOKEN_IDENTIFIER))
    {
        if (IsIdentifier(s, "replaces"))
        {
            SC_MustGetToken(s, TOKEN_IDENTIFIER);
            const decl_actor_t *other = FindActor(s->current.string);
            if (!other)
            {
                SC_Error(s, "Actor '%s' is not found.", s->current.string);
            }
            actor->editornum = other->editornum;
            replaced = true;
            // Takes the number away from the table row that has it, so that the replaced thing's
            // row no longer answers to it. A replaced thing without a number has nothing to take
            // over, and the loop does not run.
            for (int i = 0; i < num_mobj_types && other->editornum != -1; ++i)
            {
                if (mobjinfo[i].editornum == other->editornum)
                {
                    mobjinfo[i].editornum = -1;
                    break;
                }
            }
        }
        else
        {
            // The word may be "native", which is looked for further down, so it is put back.
            SC_Rewind(s);
        }
    }
    if (SC_CheckToken(s, TOKEN_INTEGER_CONSTANT))
    {
        // The check above was a mere look ahead; the number is put back so that ReadHeld can read
        // it with its range check.
        SC_Rewind(s);
        // A number refused (past 64 bits) leaves the thing's number as it
        // was: none, or the replaced thing's.
        int number = 0;
        // The number is read even when it will not be used, to get past it: after "replaces" the
        // replaced thing's number stands.
        if (ReadHeld(s, "editor number", INT32_MIN, INT32_MAX, &number) && !replaced)
        {
            actor->editornum = number;
        }
    }
    if (SC_CheckToken(s, TOKEN_IDENTIFIER))
    {
        if (!IsIdentifier(s, "native"))
        {
            SC_Error(s, "Invalid keyword at this point.");
        }
        actor->native = true;
    }
    SC_MustGetToken(s, '{');
    while (!SC_CheckToken(s, '}'))
    {
        NextToken(s);
        if (s->current.token == '+' || s->current.token == '-')
        {
            // The third argument is worked out before the call, while the sign is still the
            // current token.
            DECL_ParseActorFlag(s, actor, s->current.token == '+');
        }
        else if (s->current.token != TOKEN_IDENTIFIER)
        {
            SC_Error(s, "Invalid keyword at this point.");
        }
        else if (IsIdentifier(s, "MONSTER"))
        {
            // Adds bits and clears none, so a "-" line must come after it to take one of them
            // away. PROJECTILE below works the same way.
            actor->flags |= 0x400006u;
        }
        else if (IsIdentifier(s, "PROJECTILE"))
        {
            actor->flags |= 0x10610u;
        }
        else if (IsIdentifier(s, "states"))
        {
            ParseStates(s, actor);
        }
        else
        {
            ParseProperty(s, actor);
        }
    }

    // From here the record belongs to the map. Left in the slot, it would be freed when the next
    // thing is read.
    reading = nullptr;
    if (!actors)
    {
        actors = hashmap_init_str(32, sizeof(decl_actor_t *));
    }
    // The record keeps its name as written; the key alone is lower case. It is freed after the
    // put, so the map must not hold on to this pointer.
    char *key = Lower(actor->name);
    decl_actor_t **old = static_cast<decl_actor_t **>(hashmap_get_str(actors, key));
    if (old)
    {
        FreeActor(*old);
    }
    hashmap_put_str(actors, key, &actor);
    free(key);
}

// Reads text from memory. It has no lump number, so -1 goes on the include stack, which no lump
// that was found can match.
void DECL_ParseBuffer(const char *text, int length, const char *name)
{
    array_clear(include_stack);
    ParseLump(text, length, name, -1);
}

void DECL_Parse(int lump)
{
    // Lump names are eight bytes with no terminator when all eight are used; the ninth byte, zero
    // from the start, ends the string.
    char name[9] = {};
    memcpy(name, lumpinfo[lump].name, 8);
    array_clear(include_stack);
    const char *text = static_cast<const char *>(W_CacheLumpNum(lump, TAG_STATIC));
    ParseLump(text, W_LumpLength(lump), name, lump);
}

int DECL_SoundMapping(const char *name)
{
    decl_sound_t **sound = nullptr;
    if (sounds && name)
    {
        char *key = Lower(name);
        sound = static_cast<decl_sound_t **>(hashmap_get_str(sounds, key));
        free(key);
    }
    if (!sound)
    {
        // Covers a null name, an unknown name and the case where no sound was read at all. It must
        // not return, since sound is null here.
        I_Error("Sound '%s' is not defined.", name ? name : "");
    }
    // The parser above does not fill in this number, so the result has meaning only once it has
    // been assigned; until then it is the 0 from Allocate.
    return (*sound)->number;
}

// Turns a stored argument into the number the action gets. Labels are looked up in the given
// actor, so an inherited line finds the child's own label if the child moved it. For flags this
// returns the first word, and the caller must take flags2 from the argument itself.
int64_t ResolveArg(const decl_actor_t *actor, const decl_arg_t *arg)
{
    switch (arg->type)
    {
        case DECL_ARG_STATE:
            // An argument the line leaves out names nothing: 0.
            if (!arg->name)
            {
                return 0;
            }
            array_foreach(l, actor->labels)
            {
                if (strcasecmp(l->name, arg->name) == 0)
                {
                    // first_state is -1 until it has been assigned, so this must not be asked
                    // earlier. With first_state 1200 and a label at 3, the result is 1203.
                    return actor->first_state + l->state;
                }
            }
            I_Error("Not found state label '%s' for action parameter.", arg->name);
        case DECL_ARG_SOUND: return arg->name ? DECL_SoundMapping(arg->name) : 0;
        case DECL_ARG_THING:
        {
            if (!arg->name)
            {
                return 0;
            }
            const decl_actor_t *thing = FindActor(arg->name);
            // A native thing is refused just like an unknown one.
            if (!thing || thing->native)
            {
                I_Error("Not found actor '%s' for action parameter.", arg->name);
            }
            // The row the thing's number took, 1-based, as a patch's
            // argument holds it after its translation: the number and the
            // row part as soon as a patch has named a thing past the
            // built-in ones.
            return static_cast<int64_t>(QSPH_ThingTranslate(thing->type)) + 1;
        }
        default: return arg->value;
    }
}

void DECL_Reset(void)
{
    // Goes over the addresses of the globals, so that each can be set to null and the next read
    // starts with a fresh map.
    for (hashmap_t **map : {&actors, &sounds, &ambient_sounds})
    {
        if (!*map)
        {
            continue;
        }
        for (hashmap_iterator_t it = hashmap_iterator(*map); hashmap_next(&it);)
        {
            void *record = *static_cast<void **>(it.value);
            // The maps hold untyped records, and which map it is tells the type. Records are freed
            // before hashmap_free, as the iterator needs the map to reach them.
            if (*map == actors)
            {
                FreeActor(static_cast<decl_actor_t *>(record));
            }
            else if (*map == sounds)
            {
                FreeSound(static_cast<decl_sound_t *>(record));
            }
            else
            {
                FreeAmbient(static_cast<decl_ambient_t *>(record));
            }
        }
        hashmap_free(*map);
        *map = nullptr;
    }
    array_free(include_stack);
    DECL_ResetInstall();
}
