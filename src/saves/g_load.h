// Loading saved games: the pieces of a load that tests and the fuzz target
// reach on their own (the envelope, the JSON test, the checks) besides the
// requests and DoLoadGame of saves/g_demo.h.
#pragma once

#include <cstddef>
#include <string>

#include "core/js_json.h"
#include "core/kv_types.h"

// The version a JSON save is read as.
constexpr int SAVEG_JSON = 11;
// savegamesize whenever no load is under way.
constexpr size_t SAVEGAMESIZE = 0x20000;

// The file being loaded and its length.
extern byte *savebuffer;
extern size_t savegamesize;

// Whether the file starts with a length and a zlib header (the compressed
// form of a save).
bool G_HasSaveEnvelope(const byte *file, size_t length);
// The save text inside a file: a new malloc block with the inflated text
// when the file holds a length and a zlib stream that inflates to exactly
// that length, else null.  *text_length is the text's length without what
// may follow its closing brace (the writer's NUL, line breaks, spaces).
byte *G_UnwrapSave(const byte *file, size_t length, size_t *text_length);
// Whether the text has the form of a JSON save ('{', a quoted key, '}').
bool G_IsJSONSave(const byte *data, size_t length);
// Refuses the load with one message naming the file and the reason.
void G_RefuseSave(const char *reason);

// Loads the JSON save under root; a save already found wrong (refusal, the
// reason) is refused after the signature's prompt would have been asked.
int DoLoadGameJSON(int autosave_load, const json_t *root, const char *refusal = nullptr);
int DoLoadGameBinary(int autosave_load);
