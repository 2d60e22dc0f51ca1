// The key tables of the world archive, shared by its writer, its reader and
// its checking pass: for every kind of record, the keys in the order they
// are written, the field each stores and how (width, or the table an index
// refers to), and the range of values its users compute with, which the
// reader of older binary saves holds its values to as well.  Private to the
// saves module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/js_json.h"
#include "core/m_arena.h"
#include "saves/p_saveg.h"
#include "state/p_info.h"

// How a field is stored.
enum archive_field_kind_t : uint8_t
{
    AF_I32,       // int32 as is
    AF_I16,       // int16, written and read back at 16 bits
    AF_TEXTURE,   // int16 wall texture number
    AF_FLAT,      // int16 flat number
    AF_U16,       // uint16
    AF_I8,        // int8
    AF_U8,        // uint8
    AF_THING,     // mobj_t *: a thinker reference that must name a thing
    AF_THINKER,   // thinker_t *: a thinker reference of any kind
    AF_MOVER,     // thinker_t *: a reference to a sector mover (floor or ceiling data)
    AF_SECTOR,    // sector_t *: index in sectors
    AF_LINE,      // line_t *: index in lines
    AF_SUBSECTOR, // subsector_t *: index in subsectors
    AF_INFO,      // mobjinfo_t *: index in mobjinfo
    AF_STATE,     // state_t *: index in states
    AF_ALTSTATE,  // altstate_t *: index in altstates
    AF_PLAYER,    // player_t *: index in players
    AF_MSECNODE,  // msecnode_t *: touching-sector node index
    AF_TYPE,      // int thing type: -1 or an index in mobjinfo
    AF_SECTORNUM, // int holding a sector number
    AF_CONTROL,   // int holding -1 or a sector number
    AF_AFFECTEE,  // a scroller's side or sector number, by its type
    AF_WEAPON,    // int weapon number; NUMWEAPONS is none of them
    AF_SOUND,     // int sound number: an index in S_sfx
    AF_INTS,      // int32[count] as an array of exactly count integers
    AF_OBJECT,    // a record inside the record, as an object of the sub keys
    AF_OBJECTS,   // count records of stride bytes, as an array of objects
    AF_VISITED,   // the player's visited-level list (a growable array)
    AF_TRANPCT,   // uint8 percentage, 255 (none) written as -1
    AF_SECONDS,   // float seconds as value x 65536
    AF_FLOATINT,  // float holding a whole number
    AF_CEILNODE,  // ceilinglist_t *: active-ceiling node index
    AF_PLATNODE,  // platlist_t *: active-lift node index
    AF_THINGS,    // mobj_t *: a sector's thing list, as the array of its
                  // things' references from the head on
    AF_SIDES,     // a line's front and back side (its sidenum), as an array
                  // of two objects of the sub keys, {} for a side it lacks
};

// One archived field.  low and high are the values its users compute with
// (for AF_INTS, those of each element); both loaders refuse any other.  A
// reference or index is checked against its table instead.
typedef struct archive_field_s
{
    const char *key;
    uint32_t offset;
    archive_field_kind_t kind;
    uint8_t count;                      // AF_INTS, AF_OBJECTS: elements
    uint16_t stride;                    // AF_OBJECTS: bytes of one element
    int32_t low, high;
    const struct archive_field_s *sub;  // AF_OBJECT, AF_OBJECTS: their keys
    uint8_t subcount;
} archive_field_t;

typedef std::span<const archive_field_t> archive_fields_t;

// --- The ranges of archived values -----------------------------------------
//
// What the game's code computes with each kind of value; the field tables
// below give every field its range from these.

// Tic counters counting down or up: a year of play and more, with room to
// count on.  (A state's duration, which a patch gives, and the counters of
// things and weapons that run it down take any 32-bit value: a counter
// other than -1 runs on below it, wrapping as a 32-bit number.)
constexpr int32_t SAVE_TICS = 1 << 30;
// The level time and the total of the finished levels' times: as far as
// their counters go (the level time starts again from 0 after its last
// value, the total stays at it).
constexpr int32_t SAVE_LEVELTIME = INT32_MAX;
// The pointers that hold a thinker, as its header counts them: far fewer
// than a level's memory has things, with room to count on.
constexpr int32_t SAVE_REFERENCES = 1 << 30;
// Heights of the world (floors, ceilings, where a thing stands, a mover's
// goal, the player's view) and momenta: any 32-bit value.  A floor mover
// of the old model aims at 0x7FFFFFFF above its floor, text maps place
// floors anywhere, and the play code sums them as 32-bit numbers that wrap.
constexpr int32_t SAVE_HEIGHT_LOW = INT32_MIN;
constexpr int32_t SAVE_HEIGHT_HIGH = INT32_MAX;
// What a mover moves its plane by in a tic: never down.
constexpr int32_t SAVE_SPEED = INT32_MAX;
// A thing's radius and height (see MAX_THING_SIZE), and an emitter's
// hearing distances.  (Amounts, health, armour and ammunition, take any
// 32-bit value: a patch gives any, and the play code adds to and doubles
// them as 32-bit numbers that wrap.)
constexpr int32_t SAVE_SIZE = MAX_THING_SIZE;
// Tallies the intermission shows as percentages: a hundred times one stays
// within 32 bits.
constexpr int32_t SAVE_TALLY = INT32_MAX / 100;
// The fixed colormaps the player code chooses: 0 none .. 33 night vision
// (the renderer indexes colormap rows with it).
constexpr int32_t SAVE_MAX_FIXEDCOLORMAP = 33;
// A crouch lowers the view by no more than a player is tall.
constexpr int32_t SAVE_MAX_CROUCH = 128 * 65536;
// The weapon's squat after a landing: down to 24 units, never up.
constexpr int32_t SAVE_MAX_WEAPON_SQUAT = 24 * 65536;

// The values a field of this storage can hold at all.
constexpr int32_t P_KindLow(archive_field_kind_t kind)
{
    switch (kind)
    {
        case AF_I16:
        case AF_TEXTURE:
        case AF_FLAT: return INT16_MIN;
        case AF_I8: return INT8_MIN;
        case AF_U16:
        case AF_U8: return 0;
        default: return INT32_MIN;
    }
}
constexpr int32_t P_KindHigh(archive_field_kind_t kind)
{
    switch (kind)
    {
        case AF_I16:
        case AF_TEXTURE:
        case AF_FLAT: return INT16_MAX;
        case AF_I8: return INT8_MAX;
        case AF_U16: return UINT16_MAX;
        case AF_U8: return UINT8_MAX;
        default: return INT32_MAX;
    }
}
// A field stored as a number of its own (not a reference, an index or a
// record): its range is all there is to check.
constexpr bool P_IsPlainKind(archive_field_kind_t kind)
{
    return kind <= AF_U8 || kind == AF_WEAPON || kind == AF_FLOATINT;
}
// The field with that key, or null.
const archive_field_t *P_FindField(archive_fields_t fields, const char *key);
// Whether a value read for a plain field (or an element of AF_INTS) lies in
// the field's range; a weapon field also leaves out the number after the
// last weapon.
inline bool P_ValueFits(const archive_field_t &f, int64_t value)
{
    return value >= f.low && value <= f.high && (f.kind != AF_WEAPON || value != NUMWEAPONS);
}
// The sub keys of an AF_OBJECT or AF_OBJECTS field.
inline archive_fields_t P_SubFields(const archive_field_t &f)
{
    return archive_fields_t(f.sub, f.subcount);
}

// The key set of each thinker kind (0 to 21); kind 22 has none.
archive_fields_t P_ArchiveKindFields(int kind);
// The size of the record a thinker kind (0 to 22) is read into.
size_t P_ArchiveKindSize(int kind);
// The thinker header (a list head's too), the touching-sector node, the
// side, the sector, the switch-timer and the weapon sprite records, the
// changed-line and changed-side entries and the last trace line.
extern const archive_fields_t archive_header_fields;
extern const archive_fields_t archive_msecnode_fields;
extern const archive_fields_t archive_side_fields;
extern const archive_fields_t archive_sector_fields;
extern const archive_fields_t archive_button_fields;
extern const archive_fields_t archive_psprite_fields;
extern const archive_fields_t archive_dirty_line_fields;
extern const archive_fields_t archive_dirty_side_fields;
extern const archive_fields_t archive_trace_fields;
// A player's object, a line's (with its sides), and the values of the
// level and the game kept outside any record (level time, random state,
// automap switches, custom skill and start loadout), for their ranges only.
extern const archive_fields_t archive_player_fields;
extern const archive_fields_t archive_line_fields;
extern const archive_fields_t archive_value_fields;
// Where the rows of that table lie in a save, in the table's order: at its
// root (object null), in the world archive's random state and automap
// objects (archived: the archive's checking pass judges them), and in the
// custom skill's object.
struct archive_value_group_t
{
    const char *object;
    bool archived;
    archive_fields_t fields;
};
extern const std::span<const archive_value_group_t> archive_value_groups;
// The rows of the group kept in that object.
archive_fields_t P_ValueGroup(const char *object);
// The compatibility level a save names at its top, which the loader does not
// read (a game plays on at the level in force) but checks when present: a
// level is one byte from 100 on.
constexpr archive_field_t archive_demo_version_field = {"demo_version", 0, AF_I32, 0, 0, 100, 255, nullptr, 0};

// Movement directions of a thing: 0 .. 7 and 8, none.
constexpr int ARCHIVE_MOVEDIRS = 9;
// The picture a thing that plays is drawn with, as both loaders check it:
// a sprite of the name table and a frame of the frame bits (what a game can
// hold, not the pictures the loaded files have; its size and movement
// direction are fields of the tables).  The first one out of range, or
// THING_VALUES_OK.
enum thing_value_t
{
    THING_VALUES_OK,
    THING_SPRITE,
    THING_FRAME,
};
thing_value_t P_ThingValuesFault(int32_t sprite, int32_t frame);

// Thinker kind of the end entry: a bare thinker, header only.
constexpr int ARCHIVE_KIND_BARE = 22;

// The values of one automap mark: x, y and colour.
constexpr int ARCHIVE_MARK_VALUES = 3;

// How a key of the archive's root holds its value.
enum archive_root_shape_t : uint8_t
{
    ROOT_INT,     // a 32-bit integer
    ROOT_OBJECT,  // an object
    ROOT_OBJECTS, // an array of objects
    ROOT_INTS,    // an array of integers
    ROOT_ARRAYS,  // an array of arrays
};
// What an array of the root holds one element for (the most it holds: a
// changed line or side is listed once).
enum archive_count_t : uint8_t
{
    COUNT_LENGTH,    // its length
    COUNT_LINES,
    COUNT_SIDES,
    COUNT_SECTORS,
    COUNT_CELLS,     // blockmap cells
    COUNT_MSECNODES, // blocks of the node arenas
    COUNT_CEILNODES,
    COUNT_PLATNODES,
    COUNT_THINKERS,  // blocks of the thinkers arena
    COUNT_THINGS,    // things the thinkers arena holds at most
};
typedef struct archive_root_key_s
{
    const char *key;
    archive_root_shape_t shape;
    uint16_t length;         // an array's length; 0 when the level gives it
    archive_count_t count;   // what the array has an element for
    archive_fields_t record; // the keys of the object, or of each element
    bool optional = false;   // a save of an earlier version lacks it
} archive_root_key_t;
// The keys P_ArchiveKeyframe writes into the root, in its order, with the
// records it writes under them: a save must hold every one, of its shape,
// but those a save of an earlier version lacks.
extern const std::span<const archive_root_key_t> archive_root_keys;
// The boss brain's targets, in the order it spits at them: each element a
// reference to a thing that plays, a boss target listed once (its record's
// one row).  A save without them is one of an earlier version, whose load
// collects the list from the thinker ring.
extern const archive_root_key_t &archive_brain_targets;

// --- Shared state of one archive being written or read -------------------

struct thinker_s;
struct msecnode_s;
struct ceilinglist_s;
struct platlist_s;

// The work tables: thinker kinds and records by arena index, and the node
// records of the three node arenas by index (filled while reading).
typedef struct
{
    int kind;
    struct thinker_s *record;
} archive_thinker_t;

extern std::vector<archive_thinker_t> thinker_pointers;
extern std::vector<struct msecnode_s *> msecnode_pointers;
extern std::vector<struct ceilinglist_s *> ceilinglist_pointers;
extern std::vector<struct platlist_s *> platlist_pointers;

// The blocks of one level arena an archive being written holds (see
// PrepareArchiveThinkers), in the order of their allocation, which is
// their order in the archive (an arena hands out fresh blocks in the order
// of their addresses, and a reused block keeps its place in that order).
// Beside them each held block's index there by its place in the arena, so
// that each reference the archive writes is named without a search: for
// each step of the arena from its base, the index of the held block that
// starts in it, -1 for none (no two blocks start in one step: a step is no
// longer than the arena's smallest record).
typedef struct
{
    std::vector<void *> blocks;
    std::vector<int32_t> by_step;
    uintptr_t base;
    size_t step;
} archive_blocks_t;
extern archive_blocks_t archive_blocks[NUM_LOAD_ARENAS];
// Frees the work tables and the held blocks (the end of a load).
void P_FreeArchiveTables(void);
// Empties them, keeping their memory for the next archive written (the
// end of a save's build, and its start).
void P_ClearArchiveTables(void);

// Thinker references: -1 none, -2 thinkercap, -3 dummy_mobj, -4 .. -7 the
// class heads (class links only), else the record's index in the archive.
// Written, a thinker the archive does not hold is none.
int32_t P_ThinkerCode(const void *thinker);
void *P_ThinkerFromCode(int32_t code);
// A block's index in the archive being written, -1 for none, a block of
// another arena or one the archive does not hold.
int32_t P_ArchiveIndex(load_arena_t which, const void *block);

// Reading, which records of a save to rebuild: the thinker ring's members
// (1 each, by the ring from the "thinkercap" header through the records'
// next links, which the checking pass found closed); then those and every
// record they, the sectors, the players and the last aim's target name,
// and those name in turn (the list links of a record aside).  An earlier
// version's save holds freed records too, which nothing names.
std::vector<uint8_t> P_ArchiveRing(const json_t *root, const archive_records_t &records);
std::vector<uint8_t> P_KeptRecords(const json_t *root, const archive_records_t &records,
                                   const std::vector<uint8_t> &ring);
// The touching-sector nodes of a save that lie on a sector's list or on
// the list being built ("sector_list"), 1 each; the others are free nodes,
// all alike, which a load does not rebuild.
std::vector<uint8_t> P_HeldNodes(const json_t *root);

// Where a record being written lies in the document, to name a value
// outside its row: a list and the index in it (-1: a key of its own),
// inside an outer place or none.
typedef struct archive_place_s
{
    const char *list;
    int index;
    const struct archive_place_s *outer;
} archive_place_t;

// Writes one record's keys into the object (a value outside its row is
// noted with its place); reads them back.  A table whose fields are all
// integers (no thing list, sides or visited levels, in it or in a record
// inside) is written as one record of the JSON layer, of the table's shape.
void P_WriteFields(json_mut_doc_t *doc, json_mut_t *object, const void *record, archive_fields_t fields,
                   const archive_place_t *place = nullptr);
// The shape of such a table's records, made on first use; null for any
// other table.  The shape of a thinker kind's element of "thinkers" (0 to
// 22), its class, header and keys: {"class", "thinker": {"thinker":
// {header}, keys}}, or {"class", "thinker": {header}} for a bare thinker.
const js_shape_t *P_ArchiveShape(archive_fields_t fields);
const js_shape_t *P_ThinkerShape(int kind);
// A record's values as such a shape takes them (the staged values that
// P_ReadStagedFields reads back), moving on past them; a value outside
// its row is noted with its place.
void P_CaptureFields(int32_t *&values, const void *record, archive_fields_t fields,
                     const archive_place_t *place = nullptr);
void P_ReadFields(const json_t *object, void *record, archive_fields_t fields);
// Reads them back from a staged record's values (see archive_records_t),
// moving on past them.
void P_ReadStagedFields(const int32_t *&values, void *record, archive_fields_t fields);
// The values one record of the fields takes: staged (the integers a
// thinker record is kept as), or as the JSON layer counts the record's
// object (the object, each array and each value; a thing list and a
// visited-level list counted empty).
enum archive_values_t
{
    VALUES_STAGED,
    VALUES_JSON,
};
uint64_t P_FieldValues(archive_fields_t fields, archive_values_t how);
// The values of a staged thinker record begin with its header's.
constexpr size_t ARCHIVE_HEADER_VALUES = 5;
// Writes a value (or an array of them) of the table of values under its
// key, noted like a record's when it lies outside its row.
void P_SetValue(json_mut_doc_t *doc, json_mut_t *object, const char *key, int value);
void P_SetValues(json_mut_doc_t *doc, json_mut_t *object, const char *key, const int *values, int count);
// Notes a value written outside its row, unless one is noted already.
void P_NoteArchiveValue(const archive_field_t &f, int64_t value, const archive_place_t *place);
// Runs capture(i, data) for each i below count on the worker pool's threads
// and this one (which waits for them), as many records as each takes: the
// reading of many records' values into their blocks.  A value outside its
// row is noted as if they had run in the order of i.  The capture may read
// the game and the archive's tables and write only its record's block.
void P_CaptureInParallel(size_t count, void (*capture)(size_t i, void *data), void *data);
// Clears the shared placeholder thing's position and flags (when set), as
// writing or reading a reference to it does.
void P_ClearDummyThing(void);
// The first value written outside its row since the last call ("<place>.<key>:
// <value> is not a value the game has (<low> to <high>)"), or "" when every
// value lay in its row; forgets it.
std::string P_TakeArchiveFault(void);
// A new array of the integers.
json_mut_t *P_IntArray(json_mut_doc_t *doc, const int *values, int count);
// A thing chain (by sector links or by blockmap links) as the array of its
// things' references from the head on; and rebuilt from such an array,
// from the last element to the first, each thing linked at the end, so
// that the chain runs in the reverse order of the array.
struct mobj_s;
json_mut_t *P_ThingChain(json_mut_doc_t *doc, const struct mobj_s *first, bool blocks);
void P_RebuildChain(const json_t *array, struct mobj_s **head, bool blocks);

struct archive_records_t;

// The thinker section.  PrepareArchiveThinkers chooses the blocks of the
// four level arenas an archive holds (archive_blocks): the thinkers on the
// thinker ring, the records that the sectors, the players, the last aim's
// target and the held records' fields name (a freed block among them), the
// nodes of the active lists with those the held records name, and the
// touching-sector nodes of the sectors' lists and of the list being built;
// and fills thinker_pointers with the held thinkers and their kinds.  Then
// the "thinkers" key, the first and second reading passes over the
// records as the checking pass took them (only those kept: the others get
// no record), and the thinker header object.
void PrepareArchiveThinkers(void);
void ArchiveThinkers(json_mut_doc_t *doc, json_mut_t *root);
void PrepareUnArchiveThinkers(const archive_records_t &records, const std::vector<uint8_t> &kept);
void UnArchiveThinkers(const archive_records_t &records);
json_mut_t *write_thinker_t(const struct thinker_s *thinker, json_mut_doc_t *doc,
                            const archive_place_t *place = nullptr);
void read_thinker_t(struct thinker_s *thinker, int kind, const json_t *object);

// The index of a record inside a table of count records, or -1 when the
// address lies outside it (compared as addresses, never by subtracting
// unrelated pointers).
template <typename T>
int P_TableIndex(const T *record, const T *table, int count)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(record);
    const uintptr_t base = reinterpret_cast<uintptr_t>(table);
    if (!record || !table || count <= 0 || at < base)
    {
        return -1;
    }
    const uintptr_t offset = at - base;
    if (offset % sizeof(T) != 0 || offset / sizeof(T) >= static_cast<uintptr_t>(count))
    {
        return -1;
    }
    return static_cast<int>(offset / sizeof(T));
}
