// Saved games on disk: the names of the slot and auto-save files, the level
// signature that ties a save to its level data, the writer of a save file
// and the reader of its game options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/js_json.h"
#include "core/kv_types.h"

// The rotating periodic auto-save written last (0..6), -1 before the first.
extern int autoslot;
// 1 after a periodic auto-save name was made, 0 after a level-start one.
extern int last_save_was_periodic;
// The 320x200 thumbnail of the last save that had one, or null.
extern byte *current_snapshot;

constexpr int SNAPSHOT_WIDTH = 320;
constexpr int SNAPSHOT_HEIGHT = 200;
constexpr size_t SNAPSHOT_SIZE = SNAPSHOT_WIDTH * SNAPSHOT_HEIGHT;

// Fills the 64000-byte thumbnail of the player in view.  The default
// renders the view full-screen once and samples the frame buffer; tests
// point it at a drawing of their own.
extern void (*save_thumbnail)(byte *thumbnail);

// Signature of a map's data: the sizes of the ten lumps after its marker,
// weighted by powers of two; 0 when the marker is missing or is followed by
// fewer than ten lumps.
int64_t G_Signature(int episode, int map);

// The longest string (the thumbnail's text) and the longest number the
// writer writes into a save, as they are written: a save's reader takes
// none longer.
js_token_limits_t G_SaveTokenLimits(void);

// The save file image of a JSON text: its length (LE32) and the zlib stream
// at level 1, or, when that cannot be made, the text and a NUL.  The caller
// frees it.
byte *G_SaveImage(const char *text, size_t length, size_t *image_length);

// Sets the game options from a "gameoptions" object, each number held as the
// game plays it; a number outside an option's values is told in one line
// naming `source` (the save's path), none when it is null (the loader reads
// the object twice and tells once).
void ReadOptionsJSON(const json_t *object, const char *source);
// Whether every member ReadOptionsJSON reads is there (the writer writes
// every one) as an integer; else false with "gameoptions.<key>: <why>" in
// error.
bool G_CheckOptionsJSON(const json_t *object, std::string *error);
