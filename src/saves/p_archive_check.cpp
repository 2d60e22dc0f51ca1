// The checking pass over a world archive: before a save changes anything of
// the running game, every value it will read is checked against what the
// level and the archive hold.  References must name a record of the right
// kind (a thing where a thing is expected, a ceiling on the ceiling list),
// indexes must lie inside their tables, values where a number belongs must
// be numbers, the thinker and class lists must be closed rings and no thing
// may sit in two sector or blockmap chains.  The first fault found is named
// by its key and value; the reader then trusts every value it uses.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "saves/p_archive_tables.h"
#include "saves/p_saveg.h"
#include "state/p_info.h"
#include "state/p_playerrec.h"

namespace
{

struct Checker
{
    const archive_limits_t *limits;
    std::vector<uint8_t> kinds;   // kind of each thinker index
    size_t nodes = 0, ceilnodes = 0, platnodes = 0;
    std::string where;            // path of the record being checked
    char *error;
    size_t size;
    bool scroll_side = false;     // the scroller being checked moves a side

    bool Fail(const char *key, const char *format, ...) PRINTF_ATTR(3, 4)
    {
        char text[160];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        if (error && size > 0)
        {
            snprintf(error, size, "%s%s%s: %s", where.c_str(), where.empty() ? "" : ".", key, text);
        }
        return false;
    }

    // A member that must be an integer when present; *value gets it (0
    // when missing).
    bool Int(const json_t *object, const char *key, int32_t *value)
    {
        const json_t *member = JS_GetObject(object, key);
        if (member && !JS_IsInteger(member))
        {
            return Fail(key, "not an integer");
        }
        *value = member ? JS_GetInteger(member) : 0;
        return true;
    }

    bool Shape(const json_t *object, const char *key, bool array)
    {
        const json_t *member = JS_GetObject(object, key);
        if (member && (array ? !JS_IsArray(member) : !JS_IsObject(member)))
        {
            return Fail(key, array ? "not an array" : "not an object");
        }
        return true;
    }

    bool Index(const char *key, int32_t v, int32_t low, int64_t count)
    {
        if (v < low || v >= count)
        {
            return Fail(key, "Wrong index: %d", v);
        }
        return true;
    }

    bool IsThing(int32_t v) const
    {
        return v >= 0 && static_cast<size_t>(v) < kinds.size() && kinds[static_cast<size_t>(v)] <= 1;
    }

    bool KindIn(int32_t v, std::initializer_list<int> allowed) const
    {
        if (v < 0 || static_cast<size_t>(v) >= kinds.size())
        {
            return false;
        }
        for (int k : allowed)
        {
            if (kinds[static_cast<size_t>(v)] == k)
            {
                return true;
            }
        }
        return false;
    }

    bool Thing(const char *key, int32_t v)
    {
        return v == -1 || v == -3 || IsThing(v) ? true : Fail(key, "Wrong index: %d", v);
    }

    bool Value(const json_t *object, const archive_field_t &f);
    bool Fields(const json_t *object, archive_fields_t fields);
    bool Chain(const json_t *array, const char *key, std::vector<uint8_t> &seen);
    bool Ring(const json_t *root, const json_t *thinkers, int cap_code, bool classes);
    bool Player(const json_t *o);
};

bool Checker::Value(const json_t *object, const archive_field_t &f)
{
    if (f.kind == AF_ARGS)
    {
        if (!Shape(object, f.key, true))
        {
            return false;
        }
        json_iter_t it = JS_ArrayIterator(JS_GetObject(object, f.key));
        bool ok = true;
        while (const json_t *e = JS_IterNext(&it))
        {
            ok = ok && (JS_IsInteger(e) || Fail(f.key, "not an integer"));
        }
        return ok;
    }
    if (f.kind == AF_SPAWNPOINT || f.kind == AF_AMBIENT)
    {
        return Shape(object, f.key, false)
               && Fields(JS_GetObject(object, f.key),
                         f.kind == AF_SPAWNPOINT ? archive_spawnpoint_fields : archive_ambient_fields);
    }
    int32_t v;
    if (!Int(object, f.key, &v))
    {
        return false;
    }
    const int64_t nthinkers = static_cast<int64_t>(kinds.size());
    switch (f.kind)
    {
        case AF_THING: return Thing(f.key, v);
        case AF_THINKER: return v >= -3 && v < nthinkers ? true : Fail(f.key, "Wrong index: %d", v);
        case AF_MOVER:
            return v == -1 || KindIn(v, {2, 3, 4, 5, 6, 7, 8, 9, 13, 14}) ? true : Fail(f.key, "Wrong index: %d", v);
        case AF_SECTOR: return Index(f.key, v, -1, limits->numsectors);
        case AF_LINE: return Index(f.key, v, -1, limits->numlines);
        case AF_SUBSECTOR: return Index(f.key, v, -1, limits->numsubsectors);
        case AF_INFO:
        case AF_TYPE: return Index(f.key, v, -1, num_mobj_types);
        case AF_STATE: return Index(f.key, v, -1, num_states);
        case AF_ALTSTATE: return Index(f.key, v, -1, NUMALTSTATES);
        case AF_PLAYER: return Index(f.key, v, -1, MAXPLAYERS);
        case AF_MSECNODE: return Index(f.key, v, -1, static_cast<int64_t>(nodes));
        case AF_CEILNODE: return Index(f.key, v, -1, static_cast<int64_t>(ceilnodes));
        case AF_PLATNODE: return Index(f.key, v, -1, static_cast<int64_t>(platnodes));
        case AF_SECTORNUM: return Index(f.key, v, 0, limits->numsectors);
        case AF_CONTROL: return Index(f.key, v, -1, limits->numsectors);
        case AF_AFFECTEE: return Index(f.key, v, 0, scroll_side ? limits->numsides : limits->numsectors);
        case AF_TRANPCT: return Index(f.key, v, -1, 101);
        default: return true;
    }
}

bool Checker::Fields(const json_t *object, archive_fields_t fields)
{
    for (const archive_field_t &f : fields)
    {
        if (!Value(object, f))
        {
            return false;
        }
    }
    return true;
}

// A thing chain: thing references only, each thing in one chain at most.
bool Checker::Chain(const json_t *array, const char *key, std::vector<uint8_t> &seen)
{
    json_iter_t it = JS_ArrayIterator(array);
    bool ok = true;
    while (const json_t *e = ok ? JS_IterNext(&it) : nullptr)
    {
        const int32_t v = JS_IsInteger(e) ? JS_GetInteger(e) : -1;
        if (!JS_IsInteger(e))
        {
            ok = Fail(key, "not an integer");
        }
        else if (!IsThing(v) || seen[static_cast<size_t>(v)])
        {
            ok = Fail(key, "Wrong index: %d", v);
        }
        else
        {
            seen[static_cast<size_t>(v)] = 1;
        }
    }
    return ok;
}

// The main list (or a class list) must be a closed ring through its head
// whose back links match: the play loop follows it.
bool Checker::Ring(const json_t *root, const json_t *thinkers, int cap_code, bool classes)
{
    const char *next_key = classes ? "cnext" : "next";
    const char *prev_key = classes ? "cprev" : "prev";
    // Header of each thinker by index, and of the head.
    std::vector<const json_t *> headers(kinds.size());
    json_iter_t it = JS_ArrayIterator(thinkers);
    for (size_t i = 0; i < kinds.size(); ++i)
    {
        const json_t *record = JS_GetObject(JS_IterNext(&it), "thinker");
        headers[i] = kinds[i] == ARCHIVE_KIND_BARE ? record : JS_GetObject(record, "thinker");
    }
    const json_t *head = nullptr;
    if (cap_code == -2)
    {
        head = JS_GetObject(root, "thinkercap");
    }
    else
    {
        json_iter_t ci = JS_ArrayIterator(JS_GetObject(root, "thinkerclasscaps"));
        for (int c = 0; c <= -4 - cap_code; ++c)
        {
            head = JS_IterNext(&ci);
        }
    }
    std::vector<uint8_t> visited(kinds.size());
    const json_t *current = head;
    int32_t current_code = cap_code;
    for (size_t steps = 0; steps <= kinds.size(); ++steps)
    {
        int32_t next = JS_GetIntegerValue(current, next_key);
        if (next == cap_code)
        {
            const json_t *back = head;
            return JS_GetIntegerValue(back, prev_key) == current_code ? true : Fail(prev_key, "Wrong index: %d", JS_GetIntegerValue(back, prev_key));
        }
        if (next < 0 || static_cast<size_t>(next) >= kinds.size() || visited[static_cast<size_t>(next)])
        {
            return Fail(next_key, "Wrong index: %d", next);
        }
        visited[static_cast<size_t>(next)] = 1;
        const json_t *following = headers[static_cast<size_t>(next)];
        if (JS_GetIntegerValue(following, prev_key) != current_code)
        {
            return Fail(prev_key, "Wrong index: %d", JS_GetIntegerValue(following, prev_key));
        }
        current = following;
        current_code = next;
    }
    return Fail(next_key, "Wrong index: %d", current_code);
}

bool Checker::Player(const json_t *o)
{
    int32_t v;
    if (!Int(o, "mo", &v) || !Thing("mo", v) || !Int(o, "attacker", &v) || !Thing("attacker", v))
    {
        return false;
    }
    if (!Shape(o, "ticcmd", false))
    {
        return false;
    }
    static const char *const cmd_keys[] = {"forwardmove", "sidemove", "angleturn", "consistancy", "chatchar",
                                           "buttons"};
    for (const char *key : cmd_keys)
    {
        if (!Int(JS_GetObject(o, "ticcmd"), key, &v))
        {
            return false;
        }
    }
    static const char *const plain[] = {
        "playerstate", "viewz", "viewheight", "deltaviewheight", "bob", "momx", "momy", "health", "armorpoints",
        "armortype", "backpack", "attackdown", "usedown", "cheats", "refire", "killcount", "itemcount",
        "secretcount", "damagecount", "bonuscount", "extralight", "fixedcolormap", "colormap", "didsecret",
        "oldviewz", "pitch", "oldpitch", "slope", "maxkilldiscount", "switching", "jumptics", "crouchoffset"};
    for (const char *key : plain)
    {
        if (!Int(o, key, &v))
        {
            return false;
        }
    }
    if (!Int(o, "readyweapon", &v) || !Index("readyweapon", v, 0, NUMWEAPONS) || !Int(o, "lastweapon", &v)
        || !Index("lastweapon", v, 0, NUMWEAPONS) || !Int(o, "nextweapon", &v) || !Index("nextweapon", v, 0, NUMWEAPONS)
        || !Int(o, "pendingweapon", &v) || (v != WP_NOCHANGE && !Index("pendingweapon", v, 0, NUMWEAPONS)))
    {
        return false;
    }
    static const char *const arrays[] = {"powers", "cards", "frags", "weaponowned", "ammo", "maxammo"};
    for (const char *key : arrays)
    {
        if (!Shape(o, key, true))
        {
            return false;
        }
        json_iter_t it = JS_ArrayIterator(JS_GetObject(o, key));
        bool ok = true;
        while (const json_t *e = ok ? JS_IterNext(&it) : nullptr)
        {
            ok = JS_IsInteger(e) || Fail(key, "not an integer");
        }
        if (!ok)
        {
            return false;
        }
    }
    if (!Shape(o, "psprites", true) || !Shape(o, "visitedlevels", true))
    {
        return false;
    }
    json_iter_t it = JS_ArrayIterator(JS_GetObject(o, "psprites"));
    bool ok = true;
    for (int i = 0; ok && i < NUMPSPRITES; ++i)
    {
        const json_t *e = JS_IterNext(&it);
        ok = (!e || JS_IsObject(e) || Fail("psprites", "not an object")) && Fields(e, archive_psprite_fields);
    }
    it = JS_ArrayIterator(JS_GetObject(o, "visitedlevels"));
    while (const json_t *e = ok ? JS_IterNext(&it) : nullptr)
    {
        ok = JS_IsObject(e) ? Int(e, "episode", &v) && Int(e, "map", &v) : Fail("visitedlevels", "not an object");
    }
    return ok;
}

// Arrays whose elements are all objects (or all arrays).
bool Elements(Checker &c, const json_t *array, const char *key, bool arrays)
{
    json_iter_t it = JS_ArrayIterator(array);
    bool ok = true;
    while (const json_t *e = ok ? JS_IterNext(&it) : nullptr)
    {
        ok = (arrays ? JS_IsArray(e) : JS_IsObject(e)) || c.Fail(key, arrays ? "not an array" : "not an object");
    }
    return ok;
}

bool IsEmptyObject(const json_t *o)
{
    return JS_ObjectIterator(o).count == 0;
}

bool CheckAll(Checker &c, const json_t *root)
{
    const archive_limits_t &lim = *c.limits;
    if (!JS_IsObject(root))
    {
        return c.Fail("thinkers", "not an object");
    }
    static const char *const object_arrays[] = {"thinkerclasscaps", "dirty_lines", "dirty_sides", "sectors",
                                                "lines", "players", "thinkers", "msecnodes", "buttonlist"};
    for (const char *key : object_arrays)
    {
        if (!c.Shape(root, key, true) || !Elements(c, JS_GetObject(root, key), key, false))
        {
            return false;
        }
    }
    static const char *const other_arrays[] = {"tmbbox", "ceilinglist", "platlist"};
    for (const char *key : other_arrays)
    {
        if (!c.Shape(root, key, true))
        {
            return false;
        }
    }
    if (!c.Shape(root, "blocklinks", true) || !Elements(c, JS_GetObject(root, "blocklinks"), "blocklinks", true))
    {
        return false;
    }
    static const char *const objects[] = {"thinkercap", "trace", "rng", "automap"};
    for (const char *key : objects)
    {
        if (!c.Shape(root, key, false))
        {
            return false;
        }
    }

    // Thinker kinds first: every reference is checked against them.
    const json_t *thinkers = JS_GetObject(root, "thinkers");
    c.kinds.reserve(JS_ArrayLength(thinkers));
    {
        json_iter_t it = JS_ArrayIterator(thinkers);
        bool ok = true;
        while (const json_t *e = ok ? JS_IterNext(&it) : nullptr)
        {
            int32_t kind;
            ok = c.Int(e, "class", &kind);
            if (ok && (kind < 0 || kind > ARCHIVE_KIND_BARE))
            {
                ok = c.Fail("class", "Unknown class: %d", kind);
            }
            if (ok && !c.Shape(e, "thinker", false))
            {
                ok = false;
            }
            c.kinds.push_back(static_cast<uint8_t>(ok ? kind : 0));
        }
        if (!ok)
        {
            return false;
        }
    }
    c.nodes = JS_ArrayLength(JS_GetObject(root, "msecnodes"));
    c.ceilnodes = JS_ArrayLength(JS_GetObject(root, "ceilinglist"));
    c.platnodes = JS_ArrayLength(JS_GetObject(root, "platlist"));
    const int64_t nthinkers = static_cast<int64_t>(c.kinds.size());

    // Thinker headers and records.
    {
        json_iter_t it = JS_ArrayIterator(thinkers);
        bool ok = true;
        for (size_t i = 0; ok && i < c.kinds.size(); ++i)
        {
            const json_t *record = JS_GetObject(JS_IterNext(&it), "thinker");
            const int kind = c.kinds[i];
            c.where = "thinkers[" + std::to_string(i) + "]";
            if (kind != ARCHIVE_KIND_BARE && !c.Shape(record, "thinker", false))
            {
                ok = false;
                break;
            }
            const json_t *header = kind == ARCHIVE_KIND_BARE ? record : JS_GetObject(record, "thinker");
            int32_t v;
            for (int k = 0; ok && k < 5; ++k)
            {
                const char *key = archive_header_keys[k];
                ok = c.Int(header, key, &v)
                     && (k == 4 || (v >= (k < 2 ? -3 : -7) && v < nthinkers) || c.Fail(key, "Wrong index: %d", v));
            }
            if (!ok || kind == ARCHIVE_KIND_BARE)
            {
                continue;
            }
            if (kind == 15)
            {
                int32_t type = 0;
                ok = c.Int(record, "type", &type);
                c.scroll_side = type == 0 || (type >= 5 && type <= 7);
            }
            else
            {
                c.scroll_side = false;
            }
            ok = ok && c.Fields(record, P_ArchiveKindFields(kind));
            if (ok && kind <= 1)
            {
                // A thing runs through code that reads its type row, state
                // and subsector without a test.
                int32_t visual = 0, info = 0, state = 0, subsector = 0;
                c.Int(record, "isvisual", &visual);
                c.Int(record, "info", &info);
                c.Int(record, "state", &state);
                c.Int(record, "subsector", &subsector);
                ok = (subsector >= 0 || c.Fail("subsector", "Wrong index: %d", subsector))
                     && (visual || info >= 0 || c.Fail("info", "Wrong index: %d", info))
                     && (visual || state >= 0 || c.Fail("state", "Wrong index: %d", state));
            }
        }
        c.where.clear();
        if (!ok)
        {
            return false;
        }
    }

    // List heads and the rings they start.
    {
        int32_t v;
        const json_t *cap = JS_GetObject(root, "thinkercap");
        for (int k = 0; k < 4; ++k)
        {
            if (!c.Int(cap, archive_header_keys[k], &v))
            {
                return false;
            }
        }
        const json_t *caps = JS_GetObject(root, "thinkerclasscaps");
        if (JS_ArrayLength(caps) > NUMTHCLASS)
        {
            return c.Fail("thinkerclasscaps", "Wrong index: %d", static_cast<int>(JS_ArrayLength(caps)));
        }
        if (!c.Ring(root, thinkers, -2, false))
        {
            return false;
        }
        for (int k = 0; k < NUMTHCLASS; ++k)
        {
            if (!c.Ring(root, thinkers, -4 - k, true))
            {
                return false;
            }
        }
    }

    int32_t v;
    if (!c.Int(root, "headsecnode", &v) || !c.Index("headsecnode", v, -1, static_cast<int64_t>(c.nodes)))
    {
        return false;
    }

    // Changed lines and sides: each in its table, each once.
    {
        const json_t *dl = JS_GetObject(root, "dirty_lines");
        std::vector<uint8_t> seen(static_cast<size_t>(lim.numlines));
        json_iter_t it = JS_ArrayIterator(dl);
        bool ok = true;
        while (const json_t *e = ok ? JS_IterNext(&it) : nullptr)
        {
            int32_t line, special;
            ok = c.Int(e, "line", &line) && c.Int(e, "special", &special) && c.Index("line", line, 0, lim.numlines)
                 && (!seen[static_cast<size_t>(line)] || c.Fail("line", "Wrong index: %d", line));
            if (ok)
            {
                seen[static_cast<size_t>(line)] = 1;
            }
        }
        const json_t *ds = JS_GetObject(root, "dirty_sides");
        std::vector<uint8_t> seen_sides(static_cast<size_t>(lim.numsides));
        it = JS_ArrayIterator(ok ? ds : nullptr);
        while (const json_t *e = ok ? JS_IterNext(&it) : nullptr)
        {
            int32_t side;
            ok = c.Int(e, "side", &side) && c.Index("side", side, 0, lim.numsides)
                 && (!seen_sides[static_cast<size_t>(side)] || c.Fail("side", "Wrong index: %d", side))
                 && c.Shape(e, "partial_side", false) && c.Fields(JS_GetObject(e, "partial_side"), archive_side_fields);
            if (ok)
            {
                seen_sides[static_cast<size_t>(side)] = 1;
            }
        }
        if (!ok)
        {
            return false;
        }
    }

    // Sectors, lines and the blockmap belong to the level: one element per
    // record when present.
    const json_t *secs = JS_GetObject(root, "sectors");
    const json_t *lns = JS_GetObject(root, "lines");
    const json_t *cells = JS_GetObject(root, "blocklinks");
    if (secs && JS_ArrayLength(secs) != static_cast<size_t>(lim.numsectors))
    {
        return c.Fail("sectors", "Wrong index: %d", static_cast<int>(JS_ArrayLength(secs)));
    }
    if (lns && JS_ArrayLength(lns) != static_cast<size_t>(lim.numlines))
    {
        return c.Fail("lines", "Wrong index: %d", static_cast<int>(JS_ArrayLength(lns)));
    }
    if (cells && JS_ArrayLength(cells) != 0 && JS_ArrayLength(cells) != static_cast<size_t>(lim.numblocks))
    {
        return c.Fail("blocklinks", "Wrong index: %d", static_cast<int>(JS_ArrayLength(cells)));
    }
    {
        std::vector<uint8_t> seen(c.kinds.size());
        json_iter_t it = JS_ArrayIterator(secs);
        bool ok = true;
        for (int i = 0; ok && i < lim.numsectors; ++i)
        {
            const json_t *o = JS_IterNext(&it);
            c.where = "sectors[" + std::to_string(i) + "]";
            ok = c.Fields(o, archive_sector_fields) && c.Shape(o, "thinglist", true)
                 && c.Chain(JS_GetObject(o, "thinglist"), "thinglist", seen) && c.Int(o, "touching_thinglist", &v)
                 && c.Index("touching_thinglist", v, -1, static_cast<int64_t>(c.nodes));
        }
        it = JS_ArrayIterator(ok ? lns : nullptr);
        for (int i = 0; ok && i < lim.numlines; ++i)
        {
            const json_t *o = JS_IterNext(&it);
            c.where = "lines[" + std::to_string(i) + "]";
            ok = c.Int(o, "flags", &v) && c.Int(o, "special", &v) && c.Shape(o, "sides", true)
                 && Elements(c, JS_GetObject(o, "sides"), "sides", false);
            json_iter_t si = JS_ArrayIterator(ok ? JS_GetObject(o, "sides") : nullptr);
            for (int s = 0; ok && s < 2; ++s)
            {
                const json_t *side = JS_IterNext(&si);
                ok = !side || IsEmptyObject(side) || c.Fields(side, archive_side_fields);
            }
        }
        std::vector<uint8_t> seen_blocks(c.kinds.size());
        it = JS_ArrayIterator(ok ? cells : nullptr);
        for (int k = 0; ok && k < lim.numblocks; ++k)
        {
            c.where = "blocklinks[" + std::to_string(k) + "]";
            ok = c.Chain(JS_IterNext(&it), "thinglist", seen_blocks);
        }
        c.where.clear();
        if (!ok)
        {
            return false;
        }
    }

    // Movement-check globals.
    static const char *const globals[] = {"floatok", "felldown", "tmfloorz", "tmceilingz", "hangsolid",
                                          "opentop", "openbottom", "openrange", "lowfloor"};
    for (const char *key : globals)
    {
        if (!c.Int(root, key, &v))
        {
            return false;
        }
    }
    static const char *const line_keys[] = {"ceilingline", "floorline", "blockline"};
    for (const char *key : line_keys)
    {
        if (!c.Int(root, key, &v) || !c.Index(key, v, -1, lim.numlines))
        {
            return false;
        }
    }
    if (!c.Int(root, "linetarget", &v) || !c.Thing("linetarget", v) || !c.Int(root, "sector_list", &v)
        || !c.Index("sector_list", v, -1, static_cast<int64_t>(c.nodes)))
    {
        return false;
    }
    {
        json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "tmbbox"));
        bool ok = true;
        while (const json_t *e = ok ? JS_IterNext(&it) : nullptr)
        {
            ok = JS_IsInteger(e) || c.Fail("tmbbox", "not an integer");
        }
        static const char *const trace_keys[] = {"x", "y", "dx", "dy"};
        c.where = "trace";
        for (const char *key : trace_keys)
        {
            ok = ok && c.Int(JS_GetObject(root, "trace"), key, &v);
        }
        c.where.clear();
        if (!ok)
        {
            return false;
        }
    }

    // Players: the slots in play.
    {
        const json_t *pls = JS_GetObject(root, "players");
        json_iter_t it = JS_ArrayIterator(pls);
        bool ok = true;
        for (int i = 0; ok && i < MAXPLAYERS; ++i)
        {
            const json_t *o = JS_IterNext(&it);
            c.where = "players[" + std::to_string(i) + "]";
            ok = !o || IsEmptyObject(o) || c.Player(o);
        }
        c.where.clear();
        if (!ok)
        {
            return false;
        }
    }

    // Touching-sector nodes and the active lists.
    {
        json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "msecnodes"));
        bool ok = true;
        for (size_t i = 0; ok && i < c.nodes; ++i)
        {
            c.where = "msecnodes[" + std::to_string(i) + "]";
            ok = c.Fields(JS_IterNext(&it), archive_msecnode_fields);
        }
        c.where.clear();
        if (!ok || !c.Int(root, "activeceilings", &v) || !c.Index("activeceilings", v, -1, static_cast<int64_t>(c.ceilnodes))
            || !c.Int(root, "activeplats", &v) || !c.Index("activeplats", v, -1, static_cast<int64_t>(c.platnodes)))
        {
            return false;
        }
        // Each node points at a record of its list's kind.
        static const struct
        {
            const char *key;
            int kinds[2];
        } lists[] = {{"ceilinglist", {2, 3}}, {"platlist", {8, 9}}};
        for (const auto &list : lists)
        {
            it = JS_ArrayIterator(JS_GetObject(root, list.key));
            while (const json_t *e = ok ? JS_IterNext(&it) : nullptr)
            {
                const int32_t code = JS_IsInteger(e) ? JS_GetInteger(e) : 0;
                ok = JS_IsInteger(e) ? c.KindIn(code, {list.kinds[0], list.kinds[1]}) || c.Fail(list.key, "Wrong index: %d", code)
                                     : c.Fail(list.key, "not an integer");
            }
        }
        if (!ok)
        {
            return false;
        }
    }

    // Random state, switch timers, automap.
    {
        const json_t *r = JS_GetObject(root, "rng");
        c.where = "rng";
        bool ok = c.Shape(r, "seeds", true) && c.Int(r, "rndindex", &v) && c.Int(r, "prndindex", &v);
        json_iter_t it = JS_ArrayIterator(ok ? JS_GetObject(r, "seeds") : nullptr);
        while (const json_t *e = ok ? JS_IterNext(&it) : nullptr)
        {
            ok = JS_IsInteger(e) || c.Fail("seeds", "not an integer");
        }
        it = JS_ArrayIterator(ok ? JS_GetObject(root, "buttonlist") : nullptr);
        for (int j = 0; ok && j < 16; ++j)
        {
            const json_t *e = JS_IterNext(&it);
            c.where = "buttonlist[" + std::to_string(j) + "]";
            ok = c.Fields(e, archive_button_fields);
        }
        const json_t *am = JS_GetObject(root, "automap");
        c.where = "automap";
        static const char *const am_keys[] = {"automapactive", "viewactive", "followplayer", "automap_grid"};
        for (const char *key : am_keys)
        {
            ok = ok && c.Int(am, key, &v);
        }
        const json_t *marks = JS_GetObject(am, "markpoints");
        it = JS_ArrayIterator(ok ? marks : nullptr);
        while (const json_t *m = ok ? JS_IterNext(&it) : nullptr)
        {
            int32_t xy[3] = {0, 0, 0};
            json_iter_t mi = JS_ArrayIterator(m);
            for (int k = 0; ok && k < 3; ++k)
            {
                const json_t *e = JS_IterNext(&mi);
                ok = !e || JS_IsInteger(e) || c.Fail("markpoints", "not an integer");
                xy[k] = e && ok ? JS_GetInteger(e) : 0;
            }
            ok = ok && (!JS_IsArray(m) ? c.Fail("markpoints", "not an array") : true);
            // A removed mark has x -1; others lie on the map.
            if (ok && xy[0] != -1
                && (xy[0] < lim.minx || xy[0] > lim.maxx || xy[1] < lim.miny || xy[1] > lim.maxy))
            {
                ok = c.Fail("markpoints", "Wrong index: %d", xy[0]);
            }
        }
        c.where.clear();
        return ok;
    }
}

} // namespace

bool P_CheckKeyframe(const json_t *root, const archive_limits_t *limits, char *error, size_t size)
{
    Checker c;
    c.limits = limits;
    c.error = error;
    c.size = size;
    if (error && size > 0)
    {
        error[0] = '\0';
    }
    return CheckAll(c, root);
}
