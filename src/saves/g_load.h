// Loading saved games: the pieces of a load that tests and the fuzz target
// reach on their own (the envelope, the JSON test, the checks) besides the
// requests and DoLoadGame of saves/g_demo.h.
#pragma once

#include <cstddef>

#include "core/js_json.h"
#include "core/kv_types.h"

// The version a JSON save is read as.
constexpr int SAVEG_JSON = 11;
// savegamesize whenever no load is under way.
constexpr size_t SAVEGAMESIZE = 0x20000;

// The file being loaded and its length.
extern byte *savebuffer;
extern size_t savegamesize;

// The save text inside a file: a new malloc block with the inflated text
// when the file holds a length and a zlib stream that inflates to exactly
// that length, else null with *text_length the file's length less its
// closing NUL.
byte *G_UnwrapSave(const byte *file, size_t length, size_t *text_length);
// Whether the text has the form of a JSON save ('{', a quoted key, '}').
bool G_IsJSONSave(const byte *data, size_t length);
// Checks a save's archive against the level in play when it is the save's
// map (else accepts it for the check after the level is loaded).
bool G_CheckSaveArchive(const json_t *root, char *error, size_t size);
// Refuses the load with one message naming the file and the reason.
void G_RefuseSave(const char *reason);

int DoLoadGameJSON(int autosave_load, const json_t *root);
int DoLoadGameBinary(int autosave_load);
