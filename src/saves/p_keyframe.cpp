// The world archive's level sections: the thinker list heads, the changed
// lines and sides, sectors, lines with their sides, the movement-check
// results kept between tics, blockmap chains, players, touching-sector
// nodes, the active ceiling and lift lists, the random state, the switch
// timers, the automap and the boss brain's targets, written in one fixed
// key order (which the table of the root's keys lists, for the checking
// pass to require each) and read back in the order that lets every
// reference resolve.  Thing lists and blockmap chains are rebuilt from the
// last element to the first, so after a load they run in the reverse order
// of the saved game; recordings continued from a loaded game rely on that
// order.  The active ceiling and lift lists are rebuilt from the nodes
// their records in play own; a freed node the archive holds because a
// record still names it goes back to the free list.  Which records and
// nodes an archive holds, and which of a save's a load rebuilds, is
// p_archive_keep.cpp's.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/z_zone.h"
#include "saves/g_demo.h"
#include "saves/p_archive_tables.h"
#include "saves/p_mapshape.h"
#include "saves/p_relink.h"
#include "saves/p_saveg.h"
#include "screens/st_stuff.h"
#include "state/am_marks.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "state/p_playerrec.h"
#include "screens/am_map.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_spec.h"
#include "world/p_trace.h"
#include "world/p_blockmap.h"

namespace
{

// --- Automap state owned by the automap ----------------------------------

int ArchivedFollowPlayer()
{
    return followplayer;
}

int ArchivedAutomapGrid()
{
    return automap_grid;
}

void RestoreAutomap(int active, int follow, int grid)
{
    followplayer = follow;
    automap_grid = grid;
    if (active)
    {
        AM_Start();
    }
}

void InstallMarks(const markpoint_t *marks, int count)
{
    AM_InstallMarks(std::span<const markpoint_t>(marks, static_cast<size_t>(count > 0 ? count : 0)));
}

// --- Writing --------------------------------------------------------------

void SetArray(json_mut_doc_t *doc, json_mut_t *object, const char *key, const int *values, int count)
{
    JS_SetObject(doc, object, key, P_IntArray(doc, values, count));
}

json_mut_t *write_player_t(const player_t *p, json_mut_doc_t *doc)
{
    json_mut_t *o = JS_NewObject(doc);
    const archive_place_t place = {"players", static_cast<int>(p - players), nullptr};
    P_WriteFields(doc, o, p, archive_player_fields, &place);
    return o;
}

// The nodes of an active list the archive holds, in index order, as the
// thinker reference of the record each points at.
template <typename Node, typename Record>
json_mut_t *NodeList(json_mut_doc_t *doc, load_arena_t which, Record *Node::*record)
{
    json_mut_t *array = JS_NewArray(doc);
    for (const void *node : archive_blocks[which].blocks)
    {
        JS_ArrayAddInt(doc, array, P_ThinkerCode(static_cast<const Node *>(node)->*record));
    }
    return array;
}

// The values of touching-sector node i of the archive into its record's
// block (see P_CaptureInParallel).
void CaptureNode(size_t i, void *blocks)
{
    int32_t *values = static_cast<int32_t **>(blocks)[i];
    if (values)
    {
        const archive_place_t place = {"msecnodes", static_cast<int>(i), nullptr};
        P_CaptureFields(values, archive_blocks[LOAD_ARENA_MSECNODES].blocks[i], archive_msecnode_fields, &place);
    }
}

// The codes of the things of the blockmap's cells, each cell's chain in
// its order, cell after cell: read on the worker pool, the lengths first,
// then the codes at their places.  Kept from save to save, as the tables
// are (P_EndArchive).
struct CellCodes
{
    std::vector<size_t> starts; // cell k's codes from starts[k] to starts[k + 1]
    std::vector<int32_t> codes;
};
CellCodes cell_codes;

void CountCell(size_t k, void *data)
{
    size_t n = 0;
    for (const mobj_t *mo = blocklinks[k]; mo; mo = mo->block_next)
    {
        ++n;
    }
    static_cast<CellCodes *>(data)->starts[k + 1] = n;
}

void CodeCell(size_t k, void *data)
{
    CellCodes *cells = static_cast<CellCodes *>(data);
    int32_t *code = cells->codes.data() + cells->starts[k];
    for (const mobj_t *mo = blocklinks[k]; mo; mo = mo->block_next)
    {
        *code++ = P_ThinkerCode(mo);
    }
}

// The blockmap's cells' chains (as P_ThingChain makes each).
json_mut_t *CellChains(json_mut_doc_t *doc)
{
    const size_t numblocks = blocklinks ? static_cast<size_t>(bmapwidth) * static_cast<size_t>(bmapheight) : 0;
    cell_codes.starts.assign(numblocks + 1, 0);
    P_CaptureInParallel(numblocks, CountCell, &cell_codes);
    for (size_t k = 0; k < numblocks; ++k)
    {
        cell_codes.starts[k + 1] += cell_codes.starts[k];
    }
    cell_codes.codes.resize(cell_codes.starts[numblocks]);
    P_CaptureInParallel(numblocks, CodeCell, &cell_codes);
    json_mut_t *cells = JS_NewArray(doc);
    for (size_t k = 0; k < numblocks; ++k)
    {
        // A level of a great many things answers a quit signalled as its
        // chains and records are made.
        I_QuitStep();
        const size_t start = cell_codes.starts[k], end = cell_codes.starts[k + 1];
        JS_ArrayAppend(doc, cells, JS_NewIntArray(doc, cell_codes.codes.data() + start, end - start));
    }
    return cells;
}

// The boss brain's list, by record: a thing the archive holds (none is
// not one).
constexpr archive_field_t brain_target_fields[] = {
    {"braintargets", 0, AF_THING, 0, 0, 0, INT32_MAX, nullptr, 0},
};

// The keys written below, in order (see archive_root_keys), with the
// records written under them.
const archive_root_key_t root_keys[] = {
    {"thinkercap", ROOT_OBJECT, 0, COUNT_LENGTH, archive_header_fields},
    {"thinkerclasscaps", ROOT_OBJECTS, NUMTHCLASS, COUNT_LENGTH, archive_header_fields},
    {"headsecnode", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"dirty_lines", ROOT_OBJECTS, 0, COUNT_LINES, archive_dirty_line_fields},
    {"dirty_sides", ROOT_OBJECTS, 0, COUNT_SIDES, archive_dirty_side_fields},
    {"sectors", ROOT_OBJECTS, 0, COUNT_SECTORS, archive_sector_fields},
    {"lines", ROOT_OBJECTS, 0, COUNT_LINES, archive_line_fields},
    {"floatok", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"felldown", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"tmfloorz", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"tmceilingz", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"hangsolid", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"ceilingline", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"floorline", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"linetarget", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"sector_list", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"blockline", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"tmbbox", ROOT_INTS, 4, COUNT_LENGTH, {}},
    {"opentop", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"openbottom", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"openrange", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"lowfloor", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"trace", ROOT_OBJECT, 0, COUNT_LENGTH, archive_trace_fields},
    {"blocklinks", ROOT_ARRAYS, 0, COUNT_CELLS, {}},
    {"players", ROOT_OBJECTS, MAXPLAYERS, COUNT_LENGTH, archive_player_fields},
    {"thinkers", ROOT_OBJECTS, 0, COUNT_THINKERS, {}},
    {"msecnodes", ROOT_OBJECTS, 0, COUNT_MSECNODES, archive_msecnode_fields},
    {"activeceilings", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"ceilinglist", ROOT_INTS, 0, COUNT_CEILNODES, {}},
    {"activeplats", ROOT_INT, 0, COUNT_LENGTH, {}},
    {"platlist", ROOT_INTS, 0, COUNT_PLATNODES, {}},
    {"rng", ROOT_OBJECT, 0, COUNT_LENGTH, P_ValueGroup("rng")},
    {"buttonlist", ROOT_OBJECTS, MAXBUTTONS, COUNT_LENGTH, archive_button_fields},
    {"automap", ROOT_OBJECT, 0, COUNT_LENGTH, P_ValueGroup("automap")},
    {"braintargets", ROOT_INTS, 0, COUNT_THINGS, brain_target_fields, true},
};

} // namespace

const std::span<const archive_root_key_t> archive_root_keys = root_keys;
const archive_root_key_t &archive_brain_targets = root_keys[std::size(root_keys) - 1];

void P_ArchiveKeyframe(json_mut_doc_t *doc, json_mut_t *root)
{
    PrepareArchiveThinkers();

    const archive_place_t cap_place = {"thinkercap", -1, nullptr};
    JS_SetObject(doc, root, "thinkercap", write_thinker_t(&thinkercap, doc, &cap_place));
    json_mut_t *caps = JS_NewArray(doc);
    for (const thinker_t &cap : thinkerclasscap)
    {
        const archive_place_t place = {"thinkerclasscaps", static_cast<int>(&cap - thinkerclasscap), nullptr};
        JS_ArrayAppend(doc, caps, write_thinker_t(&cap, doc, &place));
    }
    JS_SetObject(doc, root, "thinkerclasscaps", caps);
    JS_SetInt(doc, root, "headsecnode", P_ArchiveIndex(LOAD_ARENA_MSECNODES, headsecnode));

    json_mut_t *dl = JS_NewArray(doc);
    const dirty_line_t *line_list = static_cast<const dirty_line_t *>(dirty_lines);
    for (int i = 0; i < array_size(line_list); ++i)
    {
        json_mut_t *entry = JS_NewObject(doc);
        const archive_place_t place = {"dirty_lines", i, nullptr};
        P_WriteFields(doc, entry, &line_list[i], archive_dirty_line_fields, &place);
        JS_ArrayAppend(doc, dl, entry);
    }
    JS_SetObject(doc, root, "dirty_lines", dl);
    json_mut_t *ds = JS_NewArray(doc);
    const dirty_side_t *side_list = static_cast<const dirty_side_t *>(dirty_sides);
    for (int i = 0; i < array_size(side_list); ++i)
    {
        json_mut_t *entry = JS_NewObject(doc);
        const archive_place_t place = {"dirty_sides", i, nullptr};
        P_WriteFields(doc, entry, &side_list[i], archive_dirty_side_fields, &place);
        JS_ArrayAppend(doc, ds, entry);
    }
    JS_SetObject(doc, root, "dirty_sides", ds);

    json_mut_t *secs = JS_NewArray(doc);
    for (int i = 0; i < numsectors; ++i)
    {
        json_mut_t *o = JS_NewObject(doc);
        const archive_place_t place = {"sectors", i, nullptr};
        P_WriteFields(doc, o, &sectors[i], archive_sector_fields, &place);
        JS_ArrayAppend(doc, secs, o);
    }
    JS_SetObject(doc, root, "sectors", secs);

    json_mut_t *lns = JS_NewArray(doc);
    for (int i = 0; i < numlines; ++i)
    {
        json_mut_t *o = JS_NewObject(doc);
        const archive_place_t place = {"lines", i, nullptr};
        P_WriteFields(doc, o, &lines[i], archive_line_fields, &place);
        JS_ArrayAppend(doc, lns, o);
    }
    JS_SetObject(doc, root, "lines", lns);

    JS_SetInt(doc, root, "floatok", floatok);
    JS_SetInt(doc, root, "felldown", felldown);
    JS_SetInt(doc, root, "tmfloorz", tmfloorz);
    JS_SetInt(doc, root, "tmceilingz", tmceilingz);
    JS_SetInt(doc, root, "hangsolid", hangsolid);
    JS_SetInt(doc, root, "ceilingline", P_TableIndex(ceilingline, lines, numlines));
    JS_SetInt(doc, root, "floorline", P_TableIndex(floorline, lines, numlines));
    JS_SetInt(doc, root, "linetarget", P_ThinkerCode(linetarget));
    JS_SetInt(doc, root, "sector_list", P_ArchiveIndex(LOAD_ARENA_MSECNODES, sector_list));
    JS_SetInt(doc, root, "blockline", P_TableIndex(blockline, lines, numlines));
    SetArray(doc, root, "tmbbox", tmbbox, 4);
    JS_SetInt(doc, root, "opentop", opentop);
    JS_SetInt(doc, root, "openbottom", openbottom);
    JS_SetInt(doc, root, "openrange", openrange);
    JS_SetInt(doc, root, "lowfloor", lowfloor);
    json_mut_t *tr = JS_NewObject(doc);
    const archive_place_t trace_place = {"trace", -1, nullptr};
    P_WriteFields(doc, tr, &trace, archive_trace_fields, &trace_place);
    JS_SetObject(doc, root, "trace", tr);

    JS_SetObject(doc, root, "blocklinks", CellChains(doc));

    json_mut_t *pls = JS_NewArray(doc);
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        JS_ArrayAppend(doc, pls, playeringame[i] ? write_player_t(&players[i], doc) : JS_NewObject(doc));
    }
    JS_SetObject(doc, root, "players", pls);

    ArchiveThinkers(doc, root);

    json_mut_t *nodes = JS_NewArray(doc);
    const std::vector<void *> &held_nodes = archive_blocks[LOAD_ARENA_MSECNODES].blocks;
    const js_shape_t *node_shape = P_ArchiveShape(archive_msecnode_fields);
    // Kept from save to save, as the tables are (P_EndArchive).
    static std::vector<int32_t *> node_values;
    node_values.assign(held_nodes.size(), nullptr);
    for (size_t i = 0; i < held_nodes.size(); ++i)
    {
        I_QuitStep();
        json_mut_t *o = JS_NewRecord(doc, node_shape, &node_values[i]);
        if (node_values[i])
        {
            JS_ArrayAppend(doc, nodes, o);
        }
    }
    P_CaptureInParallel(held_nodes.size(), CaptureNode, node_values.data());
    JS_SetObject(doc, root, "msecnodes", nodes);

    JS_SetInt(doc, root, "activeceilings", P_ArchiveIndex(LOAD_ARENA_CEILINGS, activeceilings));
    JS_SetObject(doc, root, "ceilinglist", NodeList(doc, LOAD_ARENA_CEILINGS, &ceilinglist_t::ceiling));
    JS_SetInt(doc, root, "activeplats", P_ArchiveIndex(LOAD_ARENA_PLATS, activeplats));
    JS_SetObject(doc, root, "platlist", NodeList(doc, LOAD_ARENA_PLATS, &platlist_t::plat));

    json_mut_t *r = JS_NewObject(doc);
    int seeds[NUMSAVEDSEEDS];
    for (int i = 0; i < NUMSAVEDSEEDS; ++i)
    {
        seeds[i] = static_cast<int32_t>(static_cast<uint32_t>(rng.seeds[i]));
    }
    P_SetValues(doc, r, "seeds", seeds, NUMSAVEDSEEDS);
    P_SetValue(doc, r, "rndindex", rng.rndindex);
    P_SetValue(doc, r, "prndindex", rng.prndindex);
    JS_SetObject(doc, root, "rng", r);

    json_mut_t *buttons = JS_NewArray(doc);
    for (const button_t &button : buttonlist)
    {
        json_mut_t *o = JS_NewObject(doc);
        const archive_place_t place = {"buttonlist", static_cast<int>(&button - buttonlist), nullptr};
        P_WriteFields(doc, o, &button, archive_button_fields, &place);
        JS_ArrayAppend(doc, buttons, o);
    }
    JS_SetObject(doc, root, "buttonlist", buttons);

    json_mut_t *am = JS_NewObject(doc);
    P_SetValue(doc, am, "automapactive", automapactive);
    P_SetValue(doc, am, "viewactive", viewactive);
    P_SetValue(doc, am, "followplayer", ArchivedFollowPlayer());
    P_SetValue(doc, am, "automap_grid", ArchivedAutomapGrid());
    json_mut_t *marks = JS_NewArray(doc);
    for (int i = 0; i < markpointnum; ++i)
    {
        const int mark[ARCHIVE_MARK_VALUES] = {static_cast<int32_t>(markpoints[i].x),
                                               static_cast<int32_t>(markpoints[i].y), markpoints[i].color};
        json_mut_t *m = JS_NewArray(doc);
        for (int v : mark)
        {
            JS_ArrayAddInt(doc, m, v);
        }
        JS_ArrayAppend(doc, marks, m);
    }
    JS_SetObject(doc, am, "markpoints", marks);
    JS_SetObject(doc, root, "automap", am);

    // The boss brain's list as it is, members and order.
    json_mut_t *targets = JS_NewArray(doc);
    for (int i = 0; i < numbraintargets; ++i)
    {
        const int32_t code = P_ThinkerCode(braintargets[i]);
        P_NoteArchiveValue(archive_brain_targets.record[0], code, nullptr);
        JS_ArrayAddInt(doc, targets, code);
    }
    JS_SetObject(doc, root, archive_brain_targets.key, targets);
    // The tables stay for the thinkers' text (P_EndArchive).
}

void P_EndArchive(void)
{
    P_ClearArchiveTables();
}

// --- Reading --------------------------------------------------------------

namespace
{

const json_t *Element(const json_t *array, size_t index)
{
    // Arrays are walked with iterators; this is for the short fixed ones.
    json_iter_t it = JS_ArrayIterator(array);
    const json_t *found = nullptr;
    for (size_t i = 0; i <= index; ++i)
    {
        found = JS_IterNext(&it);
    }
    return found;
}

void ReadIntArray(const json_t *object, const char *key, int *values, int count)
{
    const json_t *array = JS_GetObject(object, key);
    json_iter_t it = JS_ArrayIterator(array);
    for (int i = 0; i < count; ++i)
    {
        const json_t *e = JS_IterNext(&it);
        values[i] = e ? JS_GetInteger(e) : 0;
    }
}

void read_player_t(player_t *p, const json_t *o)
{
    P_ReadFields(o, p, archive_player_fields);
    p->message = nullptr;
    p->announcement = nullptr;
}

// A node for each element of the array, or for each one held (none for
// the others).
template <typename Node>
void AllocateNodes(const json_t *array, arena_t *arena, std::vector<Node *> &table,
                   const std::vector<uint8_t> *held = nullptr)
{
    table.clear();
    table.reserve(JS_ArrayLength(array));
    for (size_t i = 0; i < JS_ArrayLength(array); ++i)
    {
        const bool make = !held || (i < held->size() && (*held)[i]);
        table.push_back(make ? static_cast<Node *>(M_ArenaAlloc(arena, sizeof(Node), 8)) : nullptr);
    }
}

// Puts an active list back as the saved game had it: the nodes owned by
// the records of the list's kind that play (on the thinker ring, naming
// the node through their "list", the node naming them back), the saved
// head first and the others from the newest node to the oldest, the order
// nodes are put at the head in.  The other nodes were freed in the saved
// game: they go back to the arena's free list, still naming what they
// named, so that nothing can start their records again.
template <typename Node, typename Record>
void LinkNodes(const json_t *array, int32_t head_code, int kind, const std::vector<uint8_t> &live, arena_t *arena,
               std::vector<Node *> &table, Node *&head, Record *Node::*record)
{
    std::vector<Node *> owned;
    json_iter_t it = JS_ArrayIterator(array);
    for (Node *node : table)
    {
        const json_t *e = JS_IterNext(&it);
        const int32_t code = e ? JS_GetInteger(e) : -1;
        node->*record = static_cast<Record *>(P_ThinkerFromCode(code));
        const bool plays = code >= 0 && static_cast<size_t>(code) < live.size() && live[static_cast<size_t>(code)]
                           && thinker_pointers[static_cast<size_t>(code)].kind == kind;
        owned.push_back(plays && (node->*record)->list == node ? node : nullptr);
    }
    Node *first = head_code >= 0 && static_cast<size_t>(head_code) < owned.size()
                      ? owned[static_cast<size_t>(head_code)]
                      : nullptr;
    head = nullptr;
    Node **link = &head;
    auto append = [&](Node *node) {
        *link = node;
        node->prev = link;
        node->next = nullptr;
        link = &node->next;
    };
    if (first)
    {
        append(first);
    }
    for (size_t n = table.size(); n-- > 0;)
    {
        if (owned[n] && owned[n] != first)
        {
            append(owned[n]);
        }
    }
    for (size_t n = 0; n < table.size(); ++n)
    {
        if (!owned[n])
        {
            table[n]->next = nullptr;
            table[n]->prev = nullptr;
            arena_free(arena, table[n]);
        }
    }
}

int64_t ClampColour(int colour)
{
    return colour < 0 ? 0 : colour > 6 ? 6 : colour;
}

} // namespace

namespace
{

// Mark bounds in automap coordinates (map coordinates >> 4): a map's
// width or height outside the level's vertices, as the automap itself
// accepts them.
void MarkBounds(int64_t minx, int64_t miny, int64_t maxx, int64_t maxy, archive_limits_t *limits)
{
    if (minx > maxx)
    {
        limits->minx = limits->miny = INT32_MAX;
        limits->maxx = limits->maxy = INT32_MIN;
        return;
    }
    minx >>= 4;
    miny >>= 4;
    maxx >>= 4;
    maxy >>= 4;
    const int64_t w = maxx - minx, h = maxy - miny;
    limits->minx = minx - w;
    limits->maxx = maxx + w;
    limits->miny = miny - h;
    limits->maxy = maxy + h;
}

// The bytes each arena can hand out.
void ArenaRoom(archive_limits_t *limits)
{
    limits->thinker_room = P_LoadArenaRoom(LOAD_ARENA_THINKERS);
    limits->msecnode_room = P_LoadArenaRoom(LOAD_ARENA_MSECNODES);
    limits->ceilnode_room = P_LoadArenaRoom(LOAD_ARENA_CEILINGS);
    limits->platnode_room = P_LoadArenaRoom(LOAD_ARENA_PLATS);
}

} // namespace

namespace
{

// Each load arena with the room and the first commit start-up makes it
// with, in MiB.
struct LoadArena
{
    arena_t **arena;
    int reserve_mib, commit_mib;
};
const LoadArena load_arenas[NUM_LOAD_ARENAS] = {
    {&thinkers_arena, P_THING_ARENA_MIB, P_THING_ARENA_COMMIT_MIB},
    {&msecnodes_arena, P_SECNODE_ARENA_MIB, P_SECNODE_ARENA_COMMIT_MIB},
    {&activeceilings_arena, 32, 1},
    {&activeplats_arena, 32, 1},
};

} // namespace

void P_MakeLoadArenas(void)
{
    for (const LoadArena &a : load_arenas)
    {
        if (!*a.arena)
        {
            *a.arena = M_ArenaInit(a.reserve_mib << 20, a.commit_mib << 20);
        }
    }
}

size_t P_LoadArenaRoom(load_arena_t which)
{
    const LoadArena &a = load_arenas[which];
    return *a.arena ? static_cast<size_t>((*a.arena)->reserved) : static_cast<size_t>(a.reserve_mib) << 20;
}

void P_LevelLimits(archive_limits_t *limits)
{
    limits->numsectors = numsectors;
    limits->numlines = numlines;
    limits->numsides = numsides;
    limits->numsubsectors = numsubsectors;
    limits->numblocks = blocklinks ? bmapwidth * bmapheight : 0;
    limits->line_sides = P_LevelLineSides();
    int64_t minx = INT64_MAX, miny = INT64_MAX, maxx = INT64_MIN, maxy = INT64_MIN;
    for (int i = 0; i < numvertexes; ++i)
    {
        minx = std::min<int64_t>(minx, vertexes[i].x);
        miny = std::min<int64_t>(miny, vertexes[i].y);
        maxx = std::max<int64_t>(maxx, vertexes[i].x);
        maxy = std::max<int64_t>(maxy, vertexes[i].y);
    }
    MarkBounds(minx, miny, maxx, maxy, limits);
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        limits->playeringame[i] = playeringame[i] != 0;
    }
    ArenaRoom(limits);
}

void P_ShapeLimits(const map_shape_t *shape, archive_limits_t *limits)
{
    limits->numsectors = shape->numsectors;
    limits->numlines = shape->numlines;
    limits->numsides = shape->numsides;
    limits->numsubsectors = shape->numsubsectors;
    limits->numblocks = shape->numblocks;
    limits->line_sides = shape->line_sides;
    MarkBounds(shape->minx, shape->miny, shape->maxx, shape->maxy, limits);
    ArenaRoom(limits);
}

namespace
{

bool SameLimits(const archive_limits_t &a, const archive_limits_t &b)
{
    return a.numsectors == b.numsectors && a.numlines == b.numlines && a.numsides == b.numsides
           && a.numsubsectors == b.numsubsectors && a.numblocks == b.numblocks && a.line_sides == b.line_sides
           && a.minx == b.minx
           && a.miny == b.miny && a.maxx == b.maxx && a.maxy == b.maxy
           && std::equal(std::begin(a.playeringame), std::end(a.playeringame), std::begin(b.playeringame))
           && a.thinker_room == b.thinker_room && a.msecnode_room == b.msecnode_room
           && a.ceilnode_room == b.ceilnode_room && a.platnode_room == b.platnode_room;
}

} // namespace

bool P_UnArchiveKeyframe(const json_t *root, char *error, size_t size, const archive_limits_t *checked,
                         const archive_records_t *records)
{
    archive_limits_t limits;
    P_LevelLimits(&limits);
    // The records of the document's "thinkers", when they were not read
    // apart: staged once, for the checking pass and the reading alike.
    archive_records_t own;
    if (!records)
    {
        if (!P_StageArchiveThinkers(root, &limits, &own, error, size))
        {
            return false;
        }
        records = &own;
    }
    if ((!checked || !SameLimits(*checked, limits)) && !P_CheckKeyframe(root, &limits, error, size, records))
    {
        return false;
    }

    P_MakeLoadArenas();
    P_ReleaseLevelPointers();
    for (arena_t *arena : {thinkers_arena, msecnodes_arena, activeceilings_arena, activeplats_arena})
    {
        M_ArenaClear(arena);
    }
    sector_list = nullptr;

    // Only the records the ring and the level reach are rebuilt, and only
    // the touching-sector nodes on a list: the free ones an earlier
    // version wrote are all alike, and the free list starts empty.
    const std::vector<uint8_t> ring = P_ArchiveRing(root, *records);
    PrepareUnArchiveThinkers(*records, P_KeptRecords(root, *records, ring));
    read_thinker_t(&thinkercap, ARCHIVE_KIND_BARE, JS_GetObject(root, "thinkercap"));
    const json_t *caps = JS_GetObject(root, "thinkerclasscaps");
    for (int c = 0; c < NUMTHCLASS; ++c)
    {
        read_thinker_t(&thinkerclasscap[c], ARCHIVE_KIND_BARE, Element(caps, static_cast<size_t>(c)));
    }

    const json_t *nodes = JS_GetObject(root, "msecnodes");
    const std::vector<uint8_t> held_nodes = P_HeldNodes(root);
    AllocateNodes(nodes, msecnodes_arena, msecnode_pointers, &held_nodes);
    headsecnode = nullptr;

    const json_t *dl = JS_GetObject(root, "dirty_lines");
    P_RevertDirtyLines(static_cast<int>(JS_ArrayLength(dl)));
    {
        dirty_line_t *list = static_cast<dirty_line_t *>(dirty_lines);
        json_iter_t it = JS_ArrayIterator(dl);
        for (int i = 0; const json_t *e = JS_IterNext(&it); ++i)
        {
            P_ReadFields(e, &list[i], archive_dirty_line_fields);
            lines[list[i].line].dirty = 1;
        }
    }
    const json_t *ds = JS_GetObject(root, "dirty_sides");
    P_RevertDirtySides(static_cast<int>(JS_ArrayLength(ds)));
    {
        dirty_side_t *list = static_cast<dirty_side_t *>(dirty_sides);
        json_iter_t it = JS_ArrayIterator(ds);
        for (int i = 0; const json_t *e = JS_IterNext(&it); ++i)
        {
            P_ReadFields(e, &list[i], archive_dirty_side_fields);
            sides[list[i].side].dirty = 1;
        }
    }

    // Sectors (with their thing lists, rebuilt in the reverse order of the
    // array) and lines with their sides.
    {
        json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "sectors"));
        for (int i = 0; i < numsectors; ++i)
        {
            P_ReadFields(JS_IterNext(&it), &sectors[i], archive_sector_fields);
        }
        it = JS_ArrayIterator(JS_GetObject(root, "lines"));
        for (int i = 0; i < numlines; ++i)
        {
            P_ReadFields(JS_IterNext(&it), &lines[i], archive_line_fields);
        }
    }

    floatok = JS_GetIntegerValue(root, "floatok");
    felldown = JS_GetIntegerValue(root, "felldown");
    tmfloorz = JS_GetIntegerValue(root, "tmfloorz");
    tmceilingz = JS_GetIntegerValue(root, "tmceilingz");
    // "hangsolid" is the player's setting as the save was made; the game
    // loaded plays by the player's setting now, which the configuration
    // saves, and the load leaves it alone.
    {
        const int32_t c = JS_GetIntegerValue(root, "ceilingline");
        const int32_t f = JS_GetIntegerValue(root, "floorline");
        const int32_t b = JS_GetIntegerValue(root, "blockline");
        ceilingline = c >= 0 && c < numlines ? &lines[c] : nullptr;
        floorline = f >= 0 && f < numlines ? &lines[f] : nullptr;
        linetarget = static_cast<mobj_t *>(P_ThinkerFromCode(JS_GetIntegerValue(root, "linetarget")));
        const int32_t sl = JS_GetIntegerValue(root, "sector_list");
        sector_list = sl >= 0 && static_cast<size_t>(sl) < msecnode_pointers.size()
                          ? msecnode_pointers[static_cast<size_t>(sl)]
                          : nullptr;
        blockline = b >= 0 && b < numlines ? &lines[b] : nullptr;
    }
    ReadIntArray(root, "tmbbox", tmbbox, 4);
    opentop = JS_GetIntegerValue(root, "opentop");
    openbottom = JS_GetIntegerValue(root, "openbottom");
    openrange = JS_GetIntegerValue(root, "openrange");
    lowfloor = JS_GetIntegerValue(root, "lowfloor");
    P_ReadFields(JS_GetObject(root, "trace"), &trace, archive_trace_fields);

    if (blocklinks)
    {
        json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "blocklinks"));
        for (int k = 0; k < bmapwidth * bmapheight; ++k)
        {
            const json_t *cell = JS_IterNext(&it);
            P_RebuildChain(JS_IsArray(cell) ? cell : nullptr, &blocklinks[k], true);
        }
    }

    const json_t *ceilinglist = JS_GetObject(root, "ceilinglist");
    const json_t *platlist = JS_GetObject(root, "platlist");
    AllocateNodes(ceilinglist, activeceilings_arena, ceilinglist_pointers);
    AllocateNodes(platlist, activeplats_arena, platlist_pointers);

    {
        const json_t *pls = JS_GetObject(root, "players");
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            const json_t *o = Element(pls, static_cast<size_t>(i));
            const bool filled = JS_IsObject(o) && JS_ObjectIterator(o).count > 0;
            if (filled)
            {
                read_player_t(&players[i], o);
            }
        }
    }

    UnArchiveThinkers(*records);

    {
        json_iter_t it = JS_ArrayIterator(nodes);
        for (msecnode_t *node : msecnode_pointers)
        {
            const json_t *e = JS_IterNext(&it);
            if (node)
            {
                P_ReadFields(e, node, archive_msecnode_fields);
            }
        }
    }

    LinkNodes(ceilinglist, JS_GetIntegerValue(root, "activeceilings"), 2, ring, activeceilings_arena,
              ceilinglist_pointers, activeceilings, &ceilinglist_t::ceiling);
    LinkNodes(platlist, JS_GetIntegerValue(root, "activeplats"), 8, ring, activeplats_arena, platlist_pointers,
              activeplats, &platlist_t::plat);

    {
        const json_t *r = JS_GetObject(root, "rng");
        int seeds[NUMSAVEDSEEDS];
        ReadIntArray(r, "seeds", seeds, NUMSAVEDSEEDS);
        for (int i = 0; i < NUMSAVEDSEEDS; ++i)
        {
            rng.seeds[i] = static_cast<uint64_t>(static_cast<int64_t>(seeds[i]));
        }
        rng.rndindex = JS_GetIntegerValue(r, "rndindex");
        rng.prndindex = JS_GetIntegerValue(r, "prndindex");
    }

    {
        const json_t *buttons = JS_GetObject(root, "buttonlist");
        json_iter_t it = JS_ArrayIterator(buttons);
        for (button_t &button : buttonlist)
        {
            P_ReadFields(JS_IterNext(&it), &button, archive_button_fields);
        }
    }

    {
        const json_t *am = JS_GetObject(root, "automap");
        automapactive = JS_GetIntegerValue(am, "automapactive");
        viewactive = JS_GetIntegerValue(am, "viewactive");
        RestoreAutomap(automapactive, JS_GetIntegerValue(am, "followplayer"), JS_GetIntegerValue(am, "automap_grid"));
        const json_t *marks = JS_GetObject(am, "markpoints");
        std::vector<markpoint_t> list;
        if (JS_IsArray(marks))
        {
            list.reserve(JS_ArrayLength(marks));
            json_iter_t it = JS_ArrayIterator(marks);
            while (const json_t *m = JS_IterNext(&it))
            {
                const json_t *x = Element(m, 0), *y = Element(m, 1), *c = Element(m, 2);
                list.push_back({x ? JS_GetInteger(x) : 0, y ? JS_GetInteger(y) : 0,
                                static_cast<int>(ClampColour(c ? JS_GetInteger(c) : 0))});
            }
        }
        InstallMarks(list.data(), static_cast<int>(list.size()));
    }

    // The boss brain's list as the save holds it; a save of an earlier
    // version holds none.
    const json_t *targets = JS_GetObject(root, archive_brain_targets.key);
    if (targets)
    {
        std::vector<mobj_t *> list;
        list.reserve(JS_ArrayLength(targets));
        json_iter_t it = JS_ArrayIterator(targets);
        while (const json_t *e = JS_IterNext(&it))
        {
            list.push_back(static_cast<mobj_t *>(P_ThinkerFromCode(JS_GetInteger(e))));
        }
        P_RestoreBrainTargets(list);
    }

    P_FreeArchiveTables();
    // The lists the level start made name the things it spawned, which
    // the archive's replaced at other addresses.
    P_RelinkRestoredLevel(false, targets != nullptr);
    return true;
}
