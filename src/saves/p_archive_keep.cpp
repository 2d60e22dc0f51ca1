// Which records a world archive holds: the thinkers that play (those on the
// thinker ring) and every record that something held names, the nodes of
// the lists the level runs through, and nothing else.  A block the game
// frees stays in its arena for the next record of its size, and the arenas
// keep every block their busiest moment took until the level ends: an
// archive of every block would grow with that moment and never shrink, and
// a load that rebuilt them all would fill the level's memory with records
// nothing reaches.  A freed block that a held record still names (a pointer
// the game does not count, as the player's last attacker or the things
// above and below a thing) is held, with what its fields name in turn, so
// that every reference comes back as it was; the links a record off the
// ring kept to its old neighbours are never followed, as the game never
// follows them.  Writing, the records are found from the game's lists and
// numbered in the order of their allocation, so a load allocates them in
// that order again.  Reading, the same rule picks from a save's records
// those to rebuild: an earlier version's save holds every block, freed ones
// too, and their touching-sector nodes on the free list; a save of this
// version holds nothing the rule drops.
#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/m_arena.h"
#include "saves/p_archive_tables.h"
#include "saves/p_saveg.h"
#include "state/d_state.h"
#include "state/p_playerrec.h"
#include "world/p_blockmap.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_spec.h"

archive_blocks_t archive_blocks[NUM_LOAD_ARENAS];

namespace
{

arena_t *ArenaOf(load_arena_t which)
{
    switch (which)
    {
        case LOAD_ARENA_THINKERS: return thinkers_arena;
        case LOAD_ARENA_MSECNODES: return msecnodes_arena;
        case LOAD_ARENA_CEILINGS: return activeceilings_arena;
        case LOAD_ARENA_PLATS: return activeplats_arena;
        case NUM_LOAD_ARENAS: break;
    }
    return nullptr;
}

const void *PointerAt(const void *record, uint32_t offset)
{
    const void *p;
    memcpy(&p, static_cast<const unsigned char *>(record) + offset, sizeof(p));
    return p;
}

// Every pointer of a record's fields to a thinker or a node, with its
// field's kind: each thing of a thing list, and those of the records
// inside the record.
template <typename Visit>
void ForEachReference(const void *record, archive_fields_t fields, Visit &&visit)
{
    const unsigned char *base = static_cast<const unsigned char *>(record);
    for (const archive_field_t &f : fields)
    {
        switch (f.kind)
        {
            case AF_THING:
            case AF_THINKER:
            case AF_MOVER:
            case AF_MSECNODE:
            case AF_CEILNODE:
            case AF_PLATNODE: visit(f.kind, PointerAt(record, f.offset)); break;
            case AF_THINGS:
                for (const mobj_t *mo = static_cast<const mobj_t *>(PointerAt(record, f.offset)); mo;
                     mo = mo->sector_next)
                {
                    visit(AF_THING, mo);
                }
                break;
            case AF_OBJECT: ForEachReference(base + f.offset, P_SubFields(f), visit); break;
            case AF_OBJECTS:
                for (int i = 0; i < f.count; ++i)
                {
                    ForEachReference(base + f.offset + static_cast<size_t>(i) * f.stride, P_SubFields(f), visit);
                }
                break;
            default: break;
        }
    }
}

// The same for a staged record's values (as P_ReadStagedFields takes
// them), moving on past them: the codes of its references.
template <typename Visit>
void ForEachStagedCode(const int32_t *&values, archive_fields_t fields, Visit &&visit)
{
    for (const archive_field_t &f : fields)
    {
        switch (f.kind)
        {
            case AF_INTS: values += f.count; break;
            case AF_OBJECT: ForEachStagedCode(values, P_SubFields(f), visit); break;
            case AF_OBJECTS:
                for (int i = 0; i < f.count; ++i)
                {
                    ForEachStagedCode(values, P_SubFields(f), visit);
                }
                break;
            case AF_VISITED:
            case AF_THINGS:
            case AF_SIDES: break;   // no thinker has one
            default: visit(f.kind, *values++); break;
        }
    }
}

// The codes of the references of a record kept as a document's object: each
// thing of a thing list, and those of the records inside it.
template <typename Visit>
void ForEachObjectCode(const json_t *object, archive_fields_t fields, Visit &&visit)
{
    for (const archive_field_t &f : fields)
    {
        switch (f.kind)
        {
            case AF_THING:
            case AF_THINKER:
            case AF_MOVER: visit(f.kind, JS_GetIntegerValue(object, f.key)); break;
            case AF_THINGS:
            {
                json_iter_t it = JS_ArrayIterator(JS_GetObject(object, f.key));
                while (const json_t *e = JS_IterNext(&it))
                {
                    visit(AF_THING, JS_GetInteger(e));
                }
                break;
            }
            case AF_OBJECT: ForEachObjectCode(JS_GetObject(object, f.key), P_SubFields(f), visit); break;
            case AF_OBJECTS:
            {
                json_iter_t it = JS_ArrayIterator(JS_GetObject(object, f.key));
                for (int i = 0; i < f.count; ++i)
                {
                    ForEachObjectCode(JS_IterNext(&it), P_SubFields(f), visit);
                }
                break;
            }
            default: break;
        }
    }
}

bool NamesThinker(archive_field_kind_t kind)
{
    return kind == AF_THING || kind == AF_THINKER || kind == AF_MOVER;
}

// The blocks of one arena an archive being written holds, as they are
// found; numbered at the end by their allocation.
struct Held
{
    struct Block
    {
        int32_t number;
        void *block;
        int kind;
    };
    arena_t *arena = nullptr;
    archive_blocks_t *out = nullptr;
    std::vector<Block> found;

    explicit Held(load_arena_t which) : arena(ArenaOf(which)), out(&archive_blocks[which])
    {
        const int count = arena && arena->block_map ? arena->block_map->count : 0;
        out->index.assign(static_cast<size_t>(count > 0 ? count : 0), -1);
    }

    // Holds a block of the arena not held yet; false for anything else.
    bool Hold(const void *block)
    {
        if (!block || out->index.empty())
        {
            return false;
        }
        const void *value = hashmap_get(arena->block_map, reinterpret_cast<uintptr_t>(block));
        if (!value)
        {
            return false;
        }
        arena_block_t info;
        memcpy(&info, value, sizeof(info));
        if (info.number < 0 || static_cast<size_t>(info.number) >= out->index.size() || out->index[info.number] != -1)
        {
            return false;
        }
        out->index[static_cast<size_t>(info.number)] = 0;
        found.push_back({info.number, const_cast<void *>(block), 0});
        return true;
    }

    // Indexes in the order of allocation.
    void Number()
    {
        std::sort(found.begin(), found.end(), [](const Block &a, const Block &b) { return a.number < b.number; });
        out->blocks.clear();
        out->blocks.reserve(found.size());
        for (const Block &b : found)
        {
            out->index[static_cast<size_t>(b.number)] = static_cast<int32_t>(out->blocks.size());
            out->blocks.push_back(b.block);
        }
    }
};

// A thinker's kind: the index of its function in the table of kinds.  A
// stopped lift or crusher has no function but stays on its active list; it
// is written with the moving function, which its status keeps still.
int KindOf(const thinker_t *thinker, const std::unordered_set<const void *> &listed_plats,
           const std::unordered_set<const void *> &listed_ceilings)
{
    int kind = 0;
    while (kind < NUMTHINKERKINDS && thinker_kinds[kind] != thinker->function)
    {
        ++kind;
    }
    if (kind < NUMTHINKERKINDS)
    {
        return kind;
    }
    if (!thinker->function && listed_plats.count(thinker))
    {
        return 8;
    }
    if (!thinker->function && listed_ceilings.count(thinker))
    {
        return 2;
    }
    I_Printf(PRINT_WARNING, "PrepareArchiveThinkers: Unknown thinker class");
    return ARCHIVE_KIND_BARE;
}

} // namespace

void PrepareArchiveThinkers(void)
{
    P_FreeArchiveTables();
    Held things(LOAD_ARENA_THINKERS), nodes(LOAD_ARENA_MSECNODES), ceilings(LOAD_ARENA_CEILINGS),
        plats(LOAD_ARENA_PLATS);

    // The active lists' nodes, and the records they run.
    std::unordered_set<const void *> listed_plats, listed_ceilings;
    for (const platlist_t *node = activeplats; node; node = node->next)
    {
        plats.Hold(node);
        listed_plats.insert(node->plat);
    }
    for (const ceilinglist_t *node = activeceilings; node; node = node->next)
    {
        ceilings.Hold(node);
        listed_ceilings.insert(node->ceiling);
    }

    // The touching-sector nodes of the sectors' lists (every node of a
    // thing's list is on its sector's too) and of the list being built.
    // Those on the free list are all alike: a load starts it empty.
    for (int i = 0; i < numsectors; ++i)
    {
        for (const msecnode_t *node = sectors[i].touching_thinglist; node; node = node->m_snext)
        {
            nodes.Hold(node);
        }
    }
    for (const msecnode_t *node = sector_list; node; node = node->m_tnext)
    {
        nodes.Hold(node);
    }

    // The thinkers that play, and what the level's records name.
    for (const thinker_t *th = thinkercap.next; th && th != &thinkercap; th = th->next)
    {
        things.Hold(th);
    }
    const auto hold = [&](archive_field_kind_t kind, const void *target) {
        if (NamesThinker(kind))
        {
            things.Hold(target);
        }
        else if (kind == AF_CEILNODE)
        {
            ceilings.Hold(target);
        }
        else if (kind == AF_PLATNODE)
        {
            plats.Hold(target);
        }
    };
    for (int i = 0; i < numsectors; ++i)
    {
        ForEachReference(&sectors[i], archive_sector_fields, hold);
    }
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (playeringame[i])
        {
            ForEachReference(&players[i], archive_player_fields, hold);
        }
    }
    hold(AF_THING, linetarget);
    const int numblocks = blocklinks ? bmapwidth * bmapheight : 0;
    for (int k = 0; k < numblocks; ++k)
    {
        for (const mobj_t *mo = blocklinks[k]; mo; mo = mo->block_next)
        {
            things.Hold(mo);
        }
    }

    // Then what the held thinkers name, the fields of their kinds (not the
    // list links: those of a record that plays name records that play).
    for (size_t i = 0; i < things.found.size(); ++i)
    {
        Held::Block &b = things.found[i];
        b.kind = KindOf(static_cast<const thinker_t *>(b.block), listed_plats, listed_ceilings);
        ForEachReference(b.block, P_ArchiveKindFields(b.kind), hold);
    }

    things.Number();
    nodes.Number();
    ceilings.Number();
    plats.Number();
    thinker_pointers.reserve(things.found.size());
    for (const Held::Block &b : things.found)
    {
        thinker_pointers.push_back({b.kind, static_cast<thinker_t *>(b.block)});
    }
}

int32_t P_ArchiveIndex(load_arena_t which, const void *block)
{
    const archive_blocks_t &held = archive_blocks[which];
    const arena_t *arena = ArenaOf(which);
    if (!block || held.index.empty() || !arena || !arena->block_map)
    {
        return -1;
    }
    const void *value = hashmap_get(arena->block_map, reinterpret_cast<uintptr_t>(block));
    if (!value)
    {
        return -1;
    }
    arena_block_t info;
    memcpy(&info, value, sizeof(info));
    return info.number >= 0 && static_cast<size_t>(info.number) < held.index.size()
               ? held.index[static_cast<size_t>(info.number)]
               : -1;
}

std::vector<uint8_t> P_ArchiveRing(const json_t *root, const archive_records_t &records)
{
    const size_t count = records.kinds.size();
    std::vector<uint8_t> ring(count);
    int32_t code = JS_GetIntegerValue(JS_GetObject(root, "thinkercap"), "next");
    for (size_t steps = 0; code >= 0 && static_cast<size_t>(code) < count && !ring[static_cast<size_t>(code)]
                           && steps < count;
         ++steps)
    {
        ring[static_cast<size_t>(code)] = 1;
        // The header's second value is its next link.
        code = records.values[records.starts[static_cast<size_t>(code)] + 1];
    }
    return ring;
}

std::vector<uint8_t> P_KeptRecords(const json_t *root, const archive_records_t &records,
                                   const std::vector<uint8_t> &ring)
{
    const size_t count = records.kinds.size();
    std::vector<uint8_t> kept(ring);
    std::vector<size_t> pending;
    for (size_t i = 0; i < count; ++i)
    {
        if (kept[i])
        {
            pending.push_back(i);
        }
    }
    const auto keep = [&](archive_field_kind_t kind, int32_t code) {
        if (NamesThinker(kind) && code >= 0 && static_cast<size_t>(code) < count && !kept[static_cast<size_t>(code)])
        {
            kept[static_cast<size_t>(code)] = 1;
            pending.push_back(static_cast<size_t>(code));
        }
    };
    json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "sectors"));
    while (const json_t *sector = JS_IterNext(&it))
    {
        ForEachObjectCode(sector, archive_sector_fields, keep);
    }
    it = JS_ArrayIterator(JS_GetObject(root, "players"));
    while (const json_t *player = JS_IterNext(&it))
    {
        if (JS_IsObject(player) && JS_ObjectIterator(player).count > 0)
        {
            ForEachObjectCode(player, archive_player_fields, keep);
        }
    }
    keep(AF_THING, JS_GetIntegerValue(root, "linetarget"));
    while (!pending.empty())
    {
        const size_t i = pending.back();
        pending.pop_back();
        const int32_t *values = records.values.data() + records.starts[i] + ARCHIVE_HEADER_VALUES;
        ForEachStagedCode(values, P_ArchiveKindFields(records.kinds[i]), keep);
    }
    return kept;
}

std::vector<uint8_t> P_HeldNodes(const json_t *root)
{
    // The links of every node, by index.
    std::vector<int32_t> snext, tnext;
    json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "msecnodes"));
    while (const json_t *e = JS_IterNext(&it))
    {
        snext.push_back(JS_GetIntegerValue(e, "m_snext"));
        tnext.push_back(JS_GetIntegerValue(e, "m_tnext"));
    }
    std::vector<uint8_t> held(snext.size());
    const auto walk = [&](int32_t node, const std::vector<int32_t> &next) {
        for (size_t steps = 0; node >= 0 && static_cast<size_t>(node) < held.size() && steps < held.size(); ++steps)
        {
            held[static_cast<size_t>(node)] = 1;
            node = next[static_cast<size_t>(node)];
        }
    };
    it = JS_ArrayIterator(JS_GetObject(root, "sectors"));
    while (const json_t *sector = JS_IterNext(&it))
    {
        walk(JS_GetIntegerValue(sector, "touching_thinglist"), snext);
    }
    walk(JS_GetIntegerValue(root, "sector_list"), tnext);
    return held;
}
