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
// point it at a drawing of their own.  Not called for a save made while
// frames are not drawn (-nodraw, a demo skipping ahead) or when the player
// in view has no body: such a save has no thumbnail.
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

// Saves are written in the background (saves/g_savewrite.cpp): DoSaveGame
// builds the document on the main loop and hands it whole when its
// thinkers' values fit in G_SaveRoom (G_SaveWhole); else it begins the
// save with the file's path and folder, and writes the document's text to
// it in pieces, which the writer's thread compresses and writes to the
// file as they come; the main loop waits only while the pieces handed and
// not yet written fill the queue's room (see save_queue_shared), which an
// ordinary level's text does not.  Saves are written one at a time in the order begun.
// asked: a save the player asked for, which a quit waits for; else an
// autosave, which a quit gives up (the slot keeps its earlier file).
// Null when the system refuses the writer's thread or the save's memory:
// the save is told failed ("Couldn't write file ..." and "Could not save
// game") and the slot keeps its file.
typedef struct save_stream_s save_stream_t;
save_stream_t *G_BeginSave(const char *path, const char *folder, bool periodic, bool asked);
// Writes the document's text to the save (on the thread that built it: its
// thinkers are read as their text is written), from its start again,
// uncompressed, should it pass save_stream_limit.  False when the writer
// gave the save up (it tells why), a quit did, or the memory ran out (told
// as the write's error).  A quit answered at one of its steps unwinds past
// it: the save is then to be ended, not whole.
bool G_SaveDocument(save_stream_t *save, const json_mut_doc_t *doc);
// The bytes a save may hold beside the game now (on the main loop): the
// queue's room (see save_queue_bytes) less what the saves under way hold.
// The memory kept for the next saves is held to the queue's room here.
size_t G_SaveRoom(void);
// A save handed whole: its document, whose thinkers' values are held
// (P_HoldThinkers, held_bytes of them), both owned by the save from here
// on.  The writer's thread writes the text from them, the pieces
// G_SaveDocument would hand, compressed, and from its start again,
// uncompressed, should it pass save_stream_limit; then frees them.  The
// main loop holds nothing of it and does not wait for it.  A save refused
// its thread or memory is told failed as G_BeginSave's, and freed.
typedef struct archive_held_s archive_held_t;
void G_SaveWhole(const char *path, const char *folder, bool periodic, bool asked, json_mut_doc_t *doc,
                 archive_held_t *held, size_t held_bytes);
// Ends the save: whole, its file is finished and told as it is written;
// else it is given up (no file, its temporary file removed), told only
// when the writing had failed.  The save is not used after.
void G_EndSave(save_stream_t *save, bool whole);
// The bytes of text handed and not yet taken by the writer beyond which
// the main loop waits: what the thing arena leaves of save_queue_shared
// (the bytes it has handed out taken off), and at least save_queue_bytes (16 MB),
// the room a full arena leaves.  So the arena and the text queued together
// hold no more than the full arena's reservation and those 16 MB.  Tests
// lower them: save_queue_shared 0 plays a full arena.
extern size_t save_queue_bytes;
// The memory the thing arena and the queued text share: the arena's
// reservation (P_THING_ARENA_MIB).
extern size_t save_queue_shared;
// Waits until no save waits to be written (the one being written may go
// on), so that a save about to be built makes at most the second held.
void G_WaitForSaveRoom(void);
// Tells each save written since the last call, in order: "game saved."
// (a slot save, when save messages are on), or the failed write's lines and
// "Could not save game"; and the lines of a text stored uncompressed.  The
// game ticker calls it every tic.
void G_ReportSaves(void);
// Waits until every save handed over is whole on disk (or failed), then
// tells them.  A load, the save and load menus' slots and the program's
// end wait so.  A save whose text the main loop has not finished handing
// (the wait of a fatal error's exit, made in the middle of it) is given up
// first: the slot keeps its earlier file.
void G_WaitForSaves(void);
// The longest text, and compressed stream, the compressed form of a save
// holds (0x0FFFFFFF, as its length allows); a longer text is stored
// uncompressed.  Tests lower it.
extern size_t save_stream_limit;
// Called on the main loop when a wait for the writer must wait (a save is
// being written or waits to be); none by default.  Tests point it at a
// function that lets a held write go on.
extern void (*save_wait_begins)(void);

// The members of a save's "customskilloptions": the custom skill's
// settings (the first ten) and the start loadout's entries one by one, then
// its three arrays.  The writer and the loader both go by these tables.
struct save_member_t
{
    const char *key;
    int *value;
};
struct save_array_t
{
    const char *key;
    int *values;
    int count;
};
extern const save_member_t custom_skill_members[17];
extern const save_array_t custom_skill_arrays[3];

// Sets the game options from a "gameoptions" object, each number held as the
// game plays it; a number outside an option's values is told in one line
// naming `source` (the save's path), none when it is null (the loader reads
// the object twice and tells once).
void ReadOptionsJSON(const json_t *object, const char *source);
// Whether every member ReadOptionsJSON reads is there (the writer writes
// every one) as an integer; else false with "gameoptions.<key>: <why>" in
// error.
bool G_CheckOptionsJSON(const json_t *object, std::string *error);
