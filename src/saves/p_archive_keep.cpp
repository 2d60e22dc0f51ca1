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
#include "world/p_hitscan.h"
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

// Each field of a table that holds a reference to a thinker or a node, or
// a thing list, with its offset in the record (those of the records inside
// the record included).
template <typename Visit>
void ForEachReferenceField(archive_fields_t fields, size_t base, Visit &&visit)
{
    for (const archive_field_t &f : fields)
    {
        switch (f.kind)
        {
            case AF_THING:
            case AF_THINKER:
            case AF_MOVER:
            case AF_MSECNODE:
            case AF_CEILNODE:
            case AF_PLATNODE:
            case AF_THINGS: visit(base + f.offset, f.kind); break;
            case AF_OBJECT: ForEachReferenceField(P_SubFields(f), base + f.offset, visit); break;
            case AF_OBJECTS:
                for (int i = 0; i < f.count; ++i)
                {
                    ForEachReferenceField(P_SubFields(f), base + f.offset + static_cast<size_t>(i) * f.stride, visit);
                }
                break;
            default: break;
        }
    }
}

// Every pointer of a record's fields to a thinker or a node, with its
// field's kind: each thing of a thing list, and those of the records
// inside the record.
template <typename Visit>
void ForEachReference(const void *record, archive_fields_t fields, Visit &&visit)
{
    ForEachReferenceField(fields, 0, [&](size_t offset, archive_field_kind_t kind) {
        if (kind != AF_THINGS)
        {
            visit(kind, PointerAt(record, static_cast<uint32_t>(offset)));
            return;
        }
        for (const mobj_t *mo = static_cast<const mobj_t *>(PointerAt(record, static_cast<uint32_t>(offset))); mo;
             mo = mo->sector_next)
        {
            visit(AF_THING, mo);
        }
    });
}

// The reference fields of a thinker kind's records with their offsets in
// the record, found once: the walk of every held thinker visits only them.
struct KindReference
{
    uint32_t offset;
    archive_field_kind_t kind;
};

const std::vector<KindReference> &KindReferences(int kind)
{
    static std::vector<KindReference> references[ARCHIVE_KIND_BARE + 1];
    static bool found[ARCHIVE_KIND_BARE + 1];
    const int k = kind >= 0 && kind <= ARCHIVE_KIND_BARE ? kind : ARCHIVE_KIND_BARE;
    if (!found[k])
    {
        // (No thinker has a thing list.)
        ForEachReferenceField(P_ArchiveKindFields(k), 0, [k](size_t offset, archive_field_kind_t field) {
            if (field != AF_THINGS)
            {
                references[k].push_back({static_cast<uint32_t>(offset), field});
            }
        });
        found[k] = true;
    }
    return references[k];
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

// The smallest record each arena holds, a step of its table.
size_t SmallestRecord(load_arena_t which)
{
    switch (which)
    {
        case LOAD_ARENA_THINKERS: return sizeof(thinker_t);
        case LOAD_ARENA_MSECNODES: return sizeof(msecnode_t);
        case LOAD_ARENA_CEILINGS: return sizeof(ceilinglist_t);
        case LOAD_ARENA_PLATS: return sizeof(platlist_t);
        case NUM_LOAD_ARENAS: break;
    }
    return 1;
}

// A block found, and its thinker kind.
struct HeldBlock
{
    void *block;
    int kind;
};

// The lists of the blocks found, kept from archive to archive with the
// tables (archive_blocks) as a save of a crowd fills them on the main
// loop: memory the system gave anew to each save would cost it more than
// the work.
std::vector<HeldBlock> kept_found[NUM_LOAD_ARENAS], kept_ordered[NUM_LOAD_ARENAS];

// The blocks of one arena an archive being written holds, as they are
// found; numbered at the end in the order of their allocation.  Lists the
// game keeps of its records (the thinker ring, the touching-sector and
// active-list nodes) hold only the arena's records; another pointer to one
// not held yet is looked up in the arena's list of blocks.
struct Held
{
    using Block = HeldBlock;
    const arena_t *arena = nullptr;
    archive_blocks_t *out = nullptr;
    std::vector<Block> &found;   // until Number, by_step holds places in it
    std::vector<Block> &ordered;

    explicit Held(load_arena_t which)
        : arena(ArenaOf(which)), out(&archive_blocks[which]), found(kept_found[which]), ordered(kept_ordered[which])
    {
        out->blocks.clear();
        out->by_step.clear();
        out->base = 0;
        out->step = 0;
        found.clear();
        if (arena && arena->cursor > arena->base)
        {
            out->base = reinterpret_cast<uintptr_t>(arena->base);
            Table(SmallestRecord(which));
        }
    }

    // The table in steps of this many bytes, with the blocks found so far.
    void Table(size_t step)
    {
        out->step = step;
        out->by_step.assign((reinterpret_cast<uintptr_t>(arena->cursor) - out->base) / step + 1, -1);
        for (size_t i = 0; i < found.size(); ++i)
        {
            int32_t &slot = out->by_step[(reinterpret_cast<uintptr_t>(found[i].block) - out->base) / step];
            if (slot >= 0 && step > 1)
            {
                Table(step / 2);   // a record smaller than the arena's smallest: a finer table
                return;
            }
            slot = static_cast<int32_t>(i);
        }
    }

    // Whether Hold would hold the block, a record on one of the game's
    // lists: one of the arena's not held yet.  Reads the tables alone.
    bool Lacks(const void *block) const
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(block);
        if (out->step == 0 || at < out->base || at >= reinterpret_cast<uintptr_t>(arena->cursor))
        {
            return false;
        }
        const int32_t slot = out->by_step[(at - out->base) / out->step];
        return slot < 0 || found[static_cast<size_t>(slot)].block != block;
    }

    // Holds a block of the arena not held yet; false for anything else.
    // listed: the block is a record on one of the game's lists.
    bool Hold(const void *block, bool listed)
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(block);
        if (out->step == 0 || at < out->base || at >= reinterpret_cast<uintptr_t>(arena->cursor))
        {
            return false;
        }
        int32_t slot = out->by_step[(at - out->base) / out->step];
        if (slot >= 0 && found[static_cast<size_t>(slot)].block == block)
        {
            return false;
        }
        if (!listed && !M_ArenaFindBlock(arena, block))
        {
            return false;
        }
        found.push_back({const_cast<void *>(block), 0});
        if (slot >= 0 && out->step > 1)
        {
            Table(out->step / 2);
        }
        else
        {
            out->by_step[(at - out->base) / out->step] = static_cast<int32_t>(found.size() - 1);
        }
        return true;
    }

    // Indexes in the order of allocation, found in that order too.
    void Number()
    {
        ordered.clear();
        ordered.reserve(found.size());
        out->blocks.reserve(found.size());
        for (int32_t &slot : out->by_step)
        {
            if (slot >= 0)
            {
                ordered.push_back(found[static_cast<size_t>(slot)]);
                slot = static_cast<int32_t>(out->blocks.size());
                out->blocks.push_back(ordered.back().block);
            }
        }
        found.swap(ordered);
    }
};

// The blockmap's cells whose chains hold a thing the archive does not hold
// yet (every thing on a chain is on the thinker ring, but for the game's
// own faults): found on the worker pool, the tables only read, so that
// the main loop walks only those chains.  Kept from save to save.
struct StrayCells
{
    const Held *things;
    std::vector<uint8_t> flagged;
};
StrayCells stray_cells;

void FindStrays(size_t k, void *data)
{
    StrayCells *cells = static_cast<StrayCells *>(data);
    uint8_t stray = 0;
    for (const mobj_t *mo = blocklinks[k]; mo && !stray; mo = mo->block_next)
    {
        stray = cells->things->Lacks(mo) ? 1 : 0;
    }
    cells->flagged[k] = stray;
}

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
    P_ClearArchiveTables();
    Held things(LOAD_ARENA_THINKERS), nodes(LOAD_ARENA_MSECNODES), ceilings(LOAD_ARENA_CEILINGS),
        plats(LOAD_ARENA_PLATS);

    // The active lists' nodes, and the records they run.
    std::unordered_set<const void *> listed_plats, listed_ceilings;
    for (const platlist_t *node = activeplats; node; node = node->next)
    {
        plats.Hold(node, true);
        listed_plats.insert(node->plat);
    }
    for (const ceilinglist_t *node = activeceilings; node; node = node->next)
    {
        ceilings.Hold(node, true);
        listed_ceilings.insert(node->ceiling);
    }

    // The touching-sector nodes of the sectors' lists (every node of a
    // thing's list is on its sector's too) and of the list being built.
    // Those on the free list are all alike: a load starts it empty.
    for (int i = 0; i < numsectors; ++i)
    {
        for (const msecnode_t *node = sectors[i].touching_thinglist; node; node = node->m_snext)
        {
            nodes.Hold(node, true);
        }
    }
    for (const msecnode_t *node = sector_list; node; node = node->m_tnext)
    {
        nodes.Hold(node, true);
    }

    // The thinkers that play, and what the level's records name.  A level
    // of a great many things answers a quit signalled as it goes.
    for (const thinker_t *th = thinkercap.next; th && th != &thinkercap; th = th->next)
    {
        I_QuitStep();
        things.Hold(th, true);
    }
    const auto hold = [&](archive_field_kind_t kind, const void *target) {
        if (NamesThinker(kind))
        {
            if (target == &dummy_mobj)
            {
                // Cleared now, as its reference is written: the records
                // are written on several threads (P_CaptureInParallel).
                P_ClearDummyThing();
            }
            things.Hold(target, false);
        }
        else if (kind == AF_CEILNODE)
        {
            ceilings.Hold(target, false);
        }
        else if (kind == AF_PLATNODE)
        {
            plats.Hold(target, false);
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
    const size_t numblocks = blocklinks ? static_cast<size_t>(bmapwidth) * static_cast<size_t>(bmapheight) : 0;
    stray_cells.things = &things;
    stray_cells.flagged.assign(numblocks, 0);
    P_CaptureInParallel(numblocks, FindStrays, &stray_cells);
    for (size_t k = 0; k < numblocks; ++k)
    {
        for (const mobj_t *mo = stray_cells.flagged[k] ? blocklinks[k] : nullptr; mo; mo = mo->block_next)
        {
            things.Hold(mo, true);
        }
    }

    // Then what the held thinkers name, the fields of their kinds (not the
    // list links: those of a record that plays name records that play).
    for (size_t i = 0; i < things.found.size(); ++i)
    {
        I_QuitStep();
        Held::Block &b = things.found[i];
        b.kind = KindOf(static_cast<const thinker_t *>(b.block), listed_plats, listed_ceilings);
        const void *record = b.block;
        for (const KindReference &r : KindReferences(b.kind))
        {
            hold(r.kind, PointerAt(record, r.offset));
        }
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
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    if (held.step == 0 || at < held.base)
    {
        return -1;
    }
    const uintptr_t step = (at - held.base) / held.step;
    const int32_t index = step < held.by_step.size() ? held.by_step[step] : -1;
    return index >= 0 && held.blocks[static_cast<size_t>(index)] == block ? index : -1;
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
