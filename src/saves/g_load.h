// Loading saved games: the pieces of a load that tests and the fuzz target
// reach on their own (the envelope, the JSON test, the two-pass read of a
// save's text, the checks) besides the requests and DoLoadGame of
// saves/g_demo.h.
#pragma once

#include <cstddef>
#include <string>

#include "core/js_json.h"
#include "core/kv_types.h"
#include "saves/p_saveg.h"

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
// A load answers a quit request (the window's close, SIGTERM) as the event
// pump would, between its steps and every QUIT_CHECK_RECORDS records it
// scans, reads or checks (and between the pieces it inflates): one of an
// earlier version's saves may hold a great many.
void G_AnswerQuitRequest(void);
constexpr size_t QUIT_CHECK_RECORDS = 1024;

// A JSON save's text as the loader reads it.  First the member scan: the
// whole text is read without building anything, and each member of its
// root the loader knows is measured (a key given twice is refused by name).
// Then the keeping build: the members the loader reads are built, each
// only when it is no larger than a save of its map can make it and with no
// key given twice at any depth, while the thinker records are read one at
// a time into the values of their kinds' keys, within the room the level's
// arena has for them.  So a load takes time in proportion to the text and
// memory in proportion to what the game it builds needs.
struct save_text_t
{
    js_read_t result = JS_READ_OK; // JS_READ_INVALID: not JSON (the read error printed)
    json_t *root = nullptr;        // the built members (JS_CloseOptions(-1) frees them)
    archive_records_t thinkers;
    bool thinkers_read = false;    // the records are in thinkers, not under root
    int64_t episode = 0, map = 0;  // as the root names them
    bool have_limits = false;      // limits are those of the save's map
    archive_limits_t limits{};
    std::string map_error;         // why the map's limits are not known
    std::string damaged;           // a fault of the file itself: refused at once
    std::string too_large;         // a member larger than its map allows
};
// How the read finds the limits of the save's map (the level in play, or
// the map's lumps, for a load); false with the reason when it cannot.
typedef bool (*save_map_limits_t)(void *data, int episode, int map, archive_limits_t *limits, std::string *error);
// Reads the text; false when there is nothing to load (result tells why).
bool G_ReadSaveText(const char *text, size_t length, save_map_limits_t map_limits, void *data, save_text_t *save);
// The checks of a save read as above that need nothing of the game in
// play: its root's values, and every key the loader reads of them there
// with its length.  False with the reason.
bool G_CheckSaveRoot(const save_text_t &save, std::string *error);
// The world archive of a save whose root G_CheckSaveRoot accepted, against
// its map's limits with the players of its root (into *checked).  False
// with the reason.
bool G_CheckSaveArchive(save_text_t *save, archive_limits_t *checked, std::string *error);

// Loads the JSON save read as above.
int DoLoadGameJSON(int autosave_load, save_text_t *save);
int DoLoadGameBinary(int autosave_load);
