// The world archive of saved games and the changed-line and changed-side
// lists it carries.  The archive is the part of a save's JSON document that
// describes the level in play: the thinkers that play and the records they
// name, each by its index among them, sectors, lines and sides, the
// movement-check globals, blockmap chains, players, the touching-sector
// nodes on the level's lists, active mover lists, random state, switch
// timers and the automap.  Blocks the level freed are not part of it: its
// size follows what plays, not the most the level ever held.  Reading is
// split in two: a checking pass over the parsed document that touches
// nothing of the running game and names the first bad key, then the
// reading sequence itself, which trusts what the check accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/js_json.h"
#include "state/p_records.h"

// One changed line: its index in `lines` and its special before the first
// change.  Lines and sides are kept by index so that a stashed copy of the
// lists stays valid when the same map is loaded again.
typedef struct
{
    int32_t line;
    int16_t special;
} dirty_line_t;

// One changed side: its index in `sides` and its values before the first
// change.
typedef struct
{
    int32_t side;
    fixed_t textureoffset, rowoffset;
    int16_t toptexture, bottomtexture, midtexture;
} dirty_side_t;

// The lists themselves are `dirty_lines` and `dirty_sides` (saves/g_demo.h,
// growable arrays of the records above).

// Record a line of the level (its special) or a side (offsets and
// textures) before its first change; callers test `dirty` first.  A line
// or side record outside the level's tables is not recorded.
void P_DirtyLine(line_t *line);
void P_DirtySide(side_t *side);

// Puts back every entry from position n on (mark 0, earlier values) and
// sets the list's length to n; new entries, when the list was shorter, are
// zero-filled for the caller to fill.
void P_RevertDirtyLines(int n);
void P_RevertDirtySides(int n);

// What an archive is checked against: the sizes of the level it will be
// read into, the sides each line has, its bounds in automap units (marks),
// the players in the game it is read for, and the room of the arenas its
// records go into.
typedef struct
{
    int numsectors, numlines, numsides;
    int numsubsectors; // -1: not known until the level is set up
    int numblocks;     // bmapwidth * bmapheight; -1: not known yet
    // Per line: bit 0 a front side, bit 1 a back side; empty when not
    // known (either form of a side is then taken).
    std::vector<uint8_t> line_sides;
    int64_t minx, miny, maxx, maxy;
    int playeringame[4];
    // Bytes each arena can hand out from its start.
    size_t thinker_room, msecnode_room, ceilnode_room, platnode_room;
} archive_limits_t;

// The most automap marks a save may bring.
constexpr int ARCHIVE_MAX_MARKS = 1 << 20;
// The most levels a player's visited-level list may hold: every episode and
// map an older save's byte can name.
constexpr int ARCHIVE_MAX_VISITED = 1 << 16;

// A door that lights its tagged sectors was started from a line of the
// level, whose tag it keeps: a light tag comes with a line.
constexpr bool P_DoorLightHasLine(int32_t line, int32_t lighttag)
{
    return lighttag == 0 || line >= 0;
}

// The level arenas a load reads into: thinkers, touching-sector nodes,
// active-ceiling nodes, active-lift nodes.
enum load_arena_t
{
    LOAD_ARENA_THINKERS,
    LOAD_ARENA_MSECNODES,
    LOAD_ARENA_CEILINGS,
    LOAD_ARENA_PLATS,
    NUM_LOAD_ARENAS
};
// Makes the load arenas not made yet, with the room start-up gives them
// (a level set up without start-up, in tests and tools, may lack them).
void P_MakeLoadArenas(void);
// The bytes an arena can hand out from its start: its reservation, or the
// one P_MakeLoadArenas makes it with.
size_t P_LoadArenaRoom(load_arena_t which);
// Room a block of this size takes in an arena (8-byte steps).
constexpr size_t P_ArenaBytes(size_t size)
{
    return (size + 7) & ~static_cast<size_t>(7);
}

// The limits of the level loaded now (and the players in the game now).
void P_LevelLimits(archive_limits_t *limits);
// The limits of a map read from its lumps (see saves/p_mapshape.h); the
// players are left for the caller.
struct map_shape_t;
void P_ShapeLimits(const map_shape_t *shape, archive_limits_t *limits);

// Adds the world archive's keys to the root object, "thinkercap" to
// "automap".  Changes no game state but the placeholder thing's position.
// The thinkers' records are read as the document's text is written (see
// JS_NewRecordSource): the text is to be written on this thread before the
// level changes, and the archive's work tables it reads are held until
// P_EndArchive (or the next archive or load).
void P_ArchiveKeyframe(json_mut_doc_t *doc, json_mut_t *root);
// Ends the archive written last: what it held for its text goes, its work
// tables emptied (their memory kept for the next save).
void P_EndArchive(void);
// The thinkers' values of the archive written last, read whole (on the
// worker pool, faults noted as the text's would be) when they and their
// tables take no more than room bytes (*bytes gets how many): the
// document's text then reads them from there, no longer the game nor the
// archive's tables, and may be written on any thread, and again, until
// they are freed.  The caller owns them.  Null, and the text reads the
// thinkers as it is written, when they take more or the memory runs out.
typedef struct archive_held_s archive_held_t;
archive_held_t *P_HoldThinkers(size_t room, size_t *bytes);
void P_FreeHeldThinkers(archive_held_t *held);

// The most values (as the JSON layer counts them) the member of the save's
// root with that key may hold in an archive for a level of these limits,
// so that a save is refused by its size before its text is parsed; 0 for
// a key that is not one of the archive's, and for "thinkers", whose
// records are read one at a time (see archive_records_t).
uint64_t P_ArchiveMemberBudget(const char *key, const archive_limits_t *limits);
// The most thinker records the level's arena can take.
size_t P_MaxThinkerRecords(const archive_limits_t *limits);

// The thinker records of an archive, each read once, one at a time (as
// the save's text is built, or from a document's "thinkers" array), and
// kept as its kind and the values of its header and its kind's keys, in
// the order of their tables: records that fit the level's arena take no
// more memory than that arena gives them.
struct archive_records_t
{
    std::vector<uint8_t> kinds;
    std::vector<uint32_t> starts;   // where each record's values start
    std::vector<int32_t> values;
    size_t bytes = 0;               // the room the records take in the arena
};

// The most values one thinker record may hold: a thing, the largest kind,
// holds under a hundred; the rest is room for keys a later version adds.
constexpr uint64_t ARCHIVE_MAX_RECORD_VALUES = 1024;

// Keeps element index (the next) of a "thinkers" array in records: false
// with the reason ("thinkers[i]...: ...") when it is not a record a save
// holds (a key of its kind missing, a value not a 32-bit integer, an array
// of another length) or the records take more than thinker_room bytes of
// the arena.
bool P_StageThinkerRecord(archive_records_t *records, size_t index, const json_t *element, size_t thinker_room,
                          std::string *fault);
// Keeps every element of the document's "thinkers" array so, for a level
// of these limits: false with the reason in error when the array is
// missing, holds more records than the level's arena takes, or one of
// them is refused.
bool P_StageArchiveThinkers(const json_t *root, const archive_limits_t *limits, archive_records_t *records,
                            char *error, size_t size);

// The values of a save outside its world archive (the game's, the level
// time, the custom skill, ...; see archive_value_groups), each where the
// writer puts it and within its row of the archive's tables: true, or false
// with "<path>.<key>: ..." in error (a key the save lacks is "missing").
bool P_CheckSaveValues(const json_t *root, char *error, size_t size);

// The checking pass: true when the archive under root can be read into a
// level of these limits; else false with the message ("<key>: ...",
// "Wrong index: %d" for a bad reference) in error.  Every key the writer
// writes must be there, and every array as long as the writer makes it.
// The thinker records are those of records when it is given (the document
// then lacks "thinkers"), else the root's "thinkers".  Reads only.
bool P_CheckKeyframe(const json_t *root, const archive_limits_t *limits, char *error, size_t size,
                     const archive_records_t *records = nullptr);

// Reads the archive into the level loaded afresh (the four level arenas are
// cleared first).  Runs the checking pass against the loaded level first and
// changes nothing when it fails (false, message in error); an archive that
// already passed it against limits equal to the loaded level's (checked) is
// not checked again.  The thinker records as for P_CheckKeyframe.
bool P_UnArchiveKeyframe(const json_t *root, char *error, size_t size, const archive_limits_t *checked = nullptr,
                         const archive_records_t *records = nullptr);
