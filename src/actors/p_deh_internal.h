// Shared between the patch reader and its section handlers: the section
// rows, the operations of each section, the per-state argument marks and
// the lines that last set a state's picture or renamed a sprite.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actors/p_deh.h"

enum
{
    DEH_SECTION_AMMO,
    DEH_SECTION_CHEAT,
    DEH_SECTION_FRAME,
    DEH_SECTION_MISC,
    DEH_SECTION_POINTER,
    DEH_SECTION_SOUND,
    DEH_SECTION_TEXT,
    DEH_SECTION_THING,
    DEH_SECTION_WEAPON,
    DEH_SECTION_CODEPTR,
    DEH_SECTION_INCLUDE,
    DEH_SECTION_PARS,
    DEH_SECTION_STRINGS,
    DEH_SECTION_HELPER,
    DEH_SECTION_MUSIC,
    DEH_SECTION_SOUNDS,
    DEH_SECTION_SPRITES,
};

// Classic sections.
int DEH_AmmoStart(deh_context_t *context, char *line);
void DEH_AmmoParseLine(deh_context_t *context, char *line, int tag);
void DEH_AmmoSHA1Sum(sha1_context_t *sha1);
int DEH_ZeroStart(deh_context_t *context, char *line);
void DEH_CheatParseLine(deh_context_t *context, char *line, int tag);
int DEH_FrameStart(deh_context_t *context, char *line);
void DEH_FrameParseLine(deh_context_t *context, char *line, int tag);
void DEH_FrameSHA1Sum(sha1_context_t *sha1);
void DEH_MiscParseLine(deh_context_t *context, char *line, int tag);
void DEH_MiscSHA1Sum(sha1_context_t *sha1);
int DEH_PointerStart(deh_context_t *context, char *line);
void DEH_PointerParseLine(deh_context_t *context, char *line, int tag);
int DEH_SoundStart(deh_context_t *context, char *line);
void DEH_SoundParseLine(deh_context_t *context, char *line, int tag);
int DEH_ThingStart(deh_context_t *context, char *line);
void DEH_ThingParseLine(deh_context_t *context, char *line, int tag);
void DEH_ThingSHA1Sum(sha1_context_t *sha1);
int DEH_WeaponStart(deh_context_t *context, char *line);
void DEH_WeaponParseLine(deh_context_t *context, char *line, int tag);
void DEH_WeaponSHA1Sum(sha1_context_t *sha1);

// Text and bracketed sections.
int DEH_TextStart(deh_context_t *context, char *line);
int DEH_BracketStart(deh_context_t *context, char *line, const char *name);
int DEH_CodeptrStart(deh_context_t *context, char *line);
void DEH_CodeptrParseLine(deh_context_t *context, char *line, int tag);
int DEH_ParsStart(deh_context_t *context, char *line);
void DEH_ParsParseLine(deh_context_t *context, char *line, int tag);
int DEH_StringsStart(deh_context_t *context, char *line);
void DEH_StringsParseLine(deh_context_t *context, char *line, int tag);
int DEH_HelperStart(deh_context_t *context, char *line);
void DEH_HelperParseLine(deh_context_t *context, char *line, int tag);
int DEH_MusicStart(deh_context_t *context, char *line);
void DEH_MusicParseLine(deh_context_t *context, char *line, int tag);
int DEH_SoundsStart(deh_context_t *context, char *line);
void DEH_SoundsParseLine(deh_context_t *context, char *line, int tag);
int DEH_SpritesStart(deh_context_t *context, char *line);
void DEH_SpritesParseLine(deh_context_t *context, char *line, int tag);

int DEH_IncludeStart(deh_context_t *context, char *line);

// Splits "key = value" in place; false (with "Failed to parse assignment")
// when the line has no "=".
bool DEH_ParseAssignment(char *line, char **key, char **value);
// Base-10 number at the start of text (0 when there is none), clamped to int.
int DEH_ParseInt(const char *text);
// The same number held to 64 bits; written (when given) receives its
// characters as the patch wrote them.
int64_t DEH_ParseNumber(const char *text, std::string *written);
// The number at the start of text held to low..high (0 when there is
// none); a number outside is held at the nearer end with the line "<what>
// <key> <number as written> is held to <value> (<low> to <high>)".  A number
// past 64 bits is refused with its line: false, and *value is not set.
bool DEH_HoldNumber(deh_context_t *context, const char *what, const char *key, const char *text, int64_t low,
                    int64_t high, int64_t *value);
// Appends the numeric fields of the bracketed sections ([HELPER], [PARS]).
void DEH_AddBracketedFields(std::vector<deh_field_range_t> *fields);

// Per state: bit k-1 set when a Frame section set "Args" k.
int DEH_DefinedArgs(int state);

// "file:line" of the line being read (the lump's name for a lump).
std::string DEH_ContextWhere(const deh_context_t *context);
// Remember the line being read as where a state's sprite or frame was set,
// or a sprite renamed.
void DEH_NoteStateOrigin(const deh_context_t *context, int state);
void DEH_NoteSpriteOrigin(const deh_context_t *context, int sprite);

// Resets of the parts (tests).
void DEH_ResetReader(void);
void DEH_ResetSections(void);
void DEH_ResetStrings(void);

// Stores an owned copy of text in *slot, freeing the previous text when a
// patch stored it there (built-in texts are never freed).
void DEH_StoreOwnedText(char **slot, const char *text);
int DEH_HashTableLength(void);
