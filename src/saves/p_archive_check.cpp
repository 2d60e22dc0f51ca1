// The checking pass over a world archive: before a save changes anything of
// the running game, every value it will read is checked against what the
// level and the archive hold.  Counts come first (nothing is walked or
// allocated for an archive too big for its level or its arenas), then the
// thinker kinds and the lists: the thinker ring and the class rings must be
// closed, and a record on the thinker ring is one that plays.  A record in
// play must be playable: a thing has a type, a state, a subsector, a sprite
// it can be drawn with and references that name things; a mover has its
// sector.  A record on no list (a freed block that something still names,
// or any freed block in an earlier version's save) is only checked for
// references that resolve: nothing runs it.  The touching-sector
// node lists must be open chains whose links agree, the active ceiling and
// lift lists hold only the nodes of records that play, every player in
// the game must have a thing that names that player, and the boss brain's
// list names boss targets that play, each once.  Every number lies in
// the range its field's table gives it; the values of a save outside the
// archive are checked the same way against their table.  Every key the
// writer writes is there (a missing one is a damaged save, not a zero) and
// every array has the length the writer gives it.  Thinker records are
// taken one at a time into the values of their kind's keys (staged: each
// is read once, and the records cost no more than the arena room they will
// take), and checked from there.  The first fault found is named by its
// path, key and value; the reader then trusts every value it uses.  A
// check of many records answers a quit request as a load does.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "actors/p_mobj.h"
#include "audio/s_sound.h"
#include "core/m_random.h"
#include "render/r_data.h"
#include "saves/g_load.h"
#include "saves/p_archive_tables.h"
#include "saves/p_saveg.h"
#include "state/p_info.h"
#include "state/p_playerrec.h"
#include "world/p_mapformat.h"
#include "world/p_maputl.h"
#include "world/p_spec.h"

namespace
{

bool IsEmptyObject(const json_t *o)
{
    return JS_ObjectIterator(o).count == 0;
}

// A long check (an earlier version's save may hold a great many records)
// answers a quit request as the load does, every so many records.
void AnswerQuitRequest(size_t record)
{
    if (record % QUIT_CHECK_RECORDS == QUIT_CHECK_RECORDS - 1)
    {
        G_AnswerQuitRequest();
    }
}

// The touching-sector node keys read for the chain walks.
struct NodeLinks
{
    int32_t sector, thing, tprev, tnext, sprev, snext;
};

// A thinker's list links, from its header (or a list head's).
struct ThinkerLinks
{
    int32_t prev, next, cnext, cprev;
};

struct Checker
{
    const archive_limits_t *limits = nullptr;
    const archive_records_t *records = nullptr;
    std::vector<uint8_t> kinds;     // kind of each thinker index
    std::vector<uint8_t> live;      // 1: on the thinker ring (plays)
    std::vector<int32_t> thing_player; // "player" of each thing record, -1 none
    std::vector<uint8_t> named;     // 1: a thing named by something that plays
    std::vector<int32_t> scratch;   // the values of the key Value checks
    size_t nodes = 0, ceilnodes = 0, platnodes = 0;
    std::string where;              // path of the record being checked
    char *error = nullptr;
    size_t size = 0;
    bool scroll_side = false;       // the scroller being checked moves a side
    bool in_play = true;            // the record being checked plays
    int line = -1;                  // the line being checked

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

    // A refusal already worded in full.
    bool Refuse(const std::string &text)
    {
        if (error && size > 0)
        {
            snprintf(error, size, "%s", text.c_str());
        }
        return false;
    }

    bool Wrong(const char *key, int64_t v)
    {
        return Fail(key, "Wrong index: %lld", static_cast<long long>(v));
    }

    // A member that must be an integer of 32 bits; *value gets it.  Only a
    // thinker's class may be missing (optional: it then reads as 0).
    bool Int(const json_t *object, const char *key, int32_t *value, bool optional = false)
    {
        return IntOf(JS_GetObject(object, key), key, value, optional);
    }
    // The same for the member of that key, found already (null: missing).
    bool IntOf(const json_t *member, const char *key, int32_t *value, bool optional = false)
    {
        if (!member && !optional)
        {
            return Fail(key, "missing");
        }
        if (member && !JS_IsInteger(member))
        {
            return Fail(key, "not an integer");
        }
        const int64_t v = member ? JS_GetInteger64(member) : 0;
        if (v < INT32_MIN || v > INT32_MAX)
        {
            return Fail(key, "not a 32-bit integer");
        }
        *value = static_cast<int32_t>(v);
        return true;
    }

    bool Shape(const json_t *object, const char *key, bool array)
    {
        return ShapeOf(JS_GetObject(object, key), key, array);
    }
    bool ShapeOf(const json_t *member, const char *key, bool array)
    {
        if (member && (array ? !JS_IsArray(member) : !JS_IsObject(member)))
        {
            return Fail(key, array ? "not an array" : "not an object");
        }
        return true;
    }

    bool Required(const json_t *object, const char *key, bool array)
    {
        return JS_GetObject(object, key) ? Shape(object, key, array) : Fail(key, "missing");
    }

    // An array as long as the writer makes it.
    bool Length(const json_t *object, const char *key, size_t length)
    {
        return LengthOf(JS_GetObject(object, key), key, length);
    }
    bool LengthOf(const json_t *member, const char *key, size_t length)
    {
        const size_t n = JS_ArrayLength(member);
        return n == length || Fail(key, "holds %zu where a save holds %zu", n, length);
    }

    bool Index(const char *key, int64_t v, int64_t low, int64_t count)
    {
        return v >= low && v < count ? true : Wrong(key, v);
    }

    int Kind(int32_t v) const
    {
        return v >= 0 && static_cast<size_t>(v) < kinds.size() ? kinds[static_cast<size_t>(v)] : -1;
    }

    bool IsThing(int32_t v) const
    {
        const int kind = Kind(v);
        return kind == 0 || kind == 1;
    }

    // A thing that plays: on the thinker ring with the thing thinker.
    bool IsPlayingThing(int32_t v) const
    {
        return Kind(v) == 0 && live[static_cast<size_t>(v)];
    }

    bool KindIn(int32_t v, std::initializer_list<int> allowed) const
    {
        const int kind = Kind(v);
        for (int k : allowed)
        {
            if (kind == k)
            {
                return true;
            }
        }
        return false;
    }

    // A thing reference: none, the placeholder or a thing.  A record that
    // does not play may hold any reference that resolves: nothing reads it.
    bool Thing(const char *key, int32_t v)
    {
        if (v == -1 || v == -3 || (!in_play && v >= -3 && v < static_cast<int64_t>(kinds.size())))
        {
            return true;
        }
        if (!IsThing(v))
        {
            return Wrong(key, v);
        }
        // Code that follows a reference reads where the thing is.
        named[static_cast<size_t>(v)] = 1;
        return true;
    }

    bool Value(const json_t *object, const archive_field_t &f);
    bool Sides(const json_t *object, const archive_field_t &f);
    bool Judge(const archive_field_t &f, int32_t v);
    bool Extract(const json_t *object, archive_fields_t fields, std::vector<int32_t> &out);
    bool Staged(const int32_t *&values, archive_fields_t fields);
    // A staged thinker record's values after its header, and the value of
    // one of its kind's keys (a key outside any sub-record).
    const int32_t *ValuesOf(size_t i) const
    {
        return records->values.data() + records->starts[i] + ARCHIVE_HEADER_VALUES;
    }
    int32_t At(size_t i, const char *key) const;
    bool OutOfRange(const archive_field_t &f, int64_t v);
    bool Inside(const char *place, const json_t *object, archive_fields_t fields);
    bool Fields(const json_t *object, archive_fields_t fields);
    bool Chain(const json_t *array, const char *key, std::vector<uint8_t> &seen);
    bool Ring(const json_t *root, int cap_code, bool classes, std::vector<uint8_t> &members);
    bool Record(size_t index);
    bool PlayingThing(size_t index);
    bool Player(const json_t *o, int slot);
    bool NodeChains(const json_t *root);
};

bool Checker::Value(const json_t *object, const archive_field_t &f)
{
    if (f.kind == AF_THINGS)
    {
        // Its things are checked as a chain, with every other chain.
        return Required(object, f.key, true);
    }
    if (f.kind == AF_SIDES)
    {
        return Sides(object, f);
    }
    if (f.kind != AF_OBJECTS && f.kind != AF_VISITED)
    {
        // Taken as a thinker record's keys are, then judged.
        const archive_fields_t one(&f, 1);
        scratch.clear();
        if (!Extract(object, one, scratch))
        {
            return false;
        }
        const int32_t *values = scratch.data();
        return Staged(values, one);
    }
    // The writer gives every record all of its keys, and every array its
    // length: a record without one is damaged, not one to fill with zeros.
    if (!JS_GetObject(object, f.key))
    {
        return Fail(f.key, "missing");
    }
    if (!Shape(object, f.key, true) || (f.kind == AF_OBJECTS && !Length(object, f.key, f.count)))
    {
        return false;
    }
    json_iter_t it = JS_ArrayIterator(JS_GetObject(object, f.key));
    const int levels = f.kind == AF_VISITED ? P_LevelCapacity() : 0;
    if (f.kind == AF_VISITED && it.count > static_cast<uint64_t>(levels))
    {
        return Fail(f.key, "%llu levels where the game has %d", static_cast<unsigned long long>(it.count), levels);
    }
    bool ok = true;
    // The game lists each level a player has visited once, in the numbering
    // it gives its levels.
    std::set<std::pair<int32_t, int32_t>> visited;
    for (size_t i = 0; ok && i < it.count && (f.kind == AF_VISITED || i < f.count); ++i)
    {
        const json_t *e = JS_IterNext(&it);
        const std::string place = std::string(f.key) + "[" + std::to_string(i) + "]";
        ok = JS_IsObject(e) ? Inside(place.c_str(), e, P_SubFields(f)) : Fail(place.c_str(), "not an object");
        if (ok && f.kind == AF_VISITED)
        {
            const int32_t episode = JS_GetIntegerValue(e, "episode"), map = JS_GetIntegerValue(e, "map");
            ok = P_LevelNumbered(episode, map) ? true
                 : Fail(place.c_str(), "episode %d map %d is not a level the game has", episode, map);
            ok = ok
                 && (visited.insert({episode, map}).second
                     || Fail(place.c_str(), "episode %d map %d is listed before", episode, map));
        }
    }
    return ok;
}

// A line's two sides: each one the line has whole, an empty object for
// one it lacks (when the level tells which it has).
bool Checker::Sides(const json_t *object, const archive_field_t &f)
{
    if (!Required(object, f.key, true) || !Length(object, f.key, f.count))
    {
        return false;
    }
    json_iter_t it = JS_ArrayIterator(JS_GetObject(object, f.key));
    for (int s = 0; s < f.count; ++s)
    {
        const json_t *side = JS_IterNext(&it);
        const std::string place = std::string(f.key) + "[" + std::to_string(s) + "]";
        if (!JS_IsObject(side))
        {
            return Fail(place.c_str(), "not an object");
        }
        const bool known = line >= 0 && static_cast<size_t>(line) < limits->line_sides.size();
        const bool has = known && (limits->line_sides[static_cast<size_t>(line)] & (1 << s));
        if (known && !has && !IsEmptyObject(side))
        {
            return Fail(place.c_str(), "the line has no %s side", s == 0 ? "front" : "back");
        }
        if ((has || !IsEmptyObject(side)) && !Inside(place.c_str(), side, P_SubFields(f)))
        {
            return false;
        }
    }
    return true;
}

// The value of a plain field, a reference or an index, in the range or the
// table it has.
bool Checker::Judge(const archive_field_t &f, int32_t v)
{
    const int64_t nthinkers = static_cast<int64_t>(kinds.size());
    // Indexes of a record that plays must name something; the others may
    // be none (-1).
    const int64_t low = in_play ? 0 : -1;
    switch (f.kind)
    {
        case AF_THING: return Thing(f.key, v);
        case AF_THINKER: return v >= -3 && v < nthinkers ? true : Wrong(f.key, v);
        case AF_MOVER:
            return v == -1 || KindIn(v, {2, 3, 4, 5, 6, 7, 8, 9, 13, 14}) ? true : Wrong(f.key, v);
        case AF_SECTOR: return Index(f.key, v, low, limits->numsectors);
        case AF_LINE: return Index(f.key, v, -1, limits->numlines);
        case AF_SUBSECTOR:
            return Index(f.key, v, -1, limits->numsubsectors >= 0 ? limits->numsubsectors : INT32_MAX);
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
        // Sound 0 is no sound; the table exists once the data is read.
        case AF_SOUND: return num_sfx <= 0 || Index(f.key, v, 0, num_sfx);
        // Texture 0 is no texture, flat -1 a flat the level's data lacks;
        // the tables exist once the data is read.  Both are also held to
        // the range of their storage below.
        case AF_TEXTURE:
            if (numtextures > 0 && !Index(f.key, v, 0, numtextures))
            {
                return false;
            }
            break;
        case AF_FLAT:
            if (numflats > 0 && !Index(f.key, v, -1, numflats))
            {
                return false;
            }
            break;
        default: break;
    }
    return P_ValueFits(f, v) || OutOfRange(f, v);
}

// The keys of a record into values, in table order, each there, an
// integer of 32 bits and every array at its length; what the values are
// is judged apart (Staged): for a thinker record once every record is
// read.
bool Checker::Extract(const json_t *object, archive_fields_t fields, std::vector<int32_t> &out)
{
    // Each key is looked for where the writer puts it, after the one found
    // before: a record's keys are found in time in proportion to their
    // number.
    json_iter_t next = JS_ObjectIterator(object);
    for (const archive_field_t &f : fields)
    {
        const json_t *member = JS_GetObjectNext(object, f.key, &next);
        if (!member)
        {
            return Fail(f.key, "missing");
        }
        switch (f.kind)
        {
            case AF_INTS:
            {
                if (!ShapeOf(member, f.key, true) || !LengthOf(member, f.key, f.count))
                {
                    return false;
                }
                json_iter_t it = JS_ArrayIterator(member);
                while (const json_t *e = JS_IterNext(&it))
                {
                    if (!JS_IsInteger(e))
                    {
                        return Fail(f.key, "not an integer");
                    }
                    if (JS_GetInteger64(e) != JS_GetInteger(e))
                    {
                        return OutOfRange(f, JS_GetInteger64(e));
                    }
                    out.push_back(JS_GetInteger(e));
                }
                break;
            }
            case AF_OBJECT:
            {
                if (!ShapeOf(member, f.key, false))
                {
                    return false;
                }
                const std::string outer = where;
                where += (where.empty() ? "" : ".") + std::string(f.key);
                const bool ok = Extract(member, P_SubFields(f), out);
                where = outer;
                if (!ok)
                {
                    return false;
                }
                break;
            }
            case AF_OBJECTS:
            case AF_VISITED:
            case AF_THINGS:
            case AF_SIDES: return Fail(f.key, "not a key of a thinker");
            default:
            {
                int32_t v = 0;
                if (!IntOf(member, f.key, &v))
                {
                    return false;
                }
                out.push_back(v);
                break;
            }
        }
    }
    return true;
}

// The values of a staged record, judged as Value judges them.
bool Checker::Staged(const int32_t *&values, archive_fields_t fields)
{
    for (const archive_field_t &f : fields)
    {
        switch (f.kind)
        {
            case AF_INTS:
                for (int k = 0; k < f.count; ++k)
                {
                    const int32_t v = *values++;
                    if (!P_ValueFits(f, v))
                    {
                        return OutOfRange(f, v);
                    }
                }
                break;
            case AF_OBJECT:
            {
                const std::string outer = where;
                where += (where.empty() ? "" : ".") + std::string(f.key);
                const bool ok = Staged(values, P_SubFields(f));
                where = outer;
                if (!ok)
                {
                    return false;
                }
                break;
            }
            case AF_OBJECTS:
            case AF_VISITED:
            case AF_THINGS:
            case AF_SIDES: break;
            default:
                if (!Judge(f, *values++))
                {
                    return false;
                }
                break;
        }
    }
    return true;
}

int32_t Checker::At(size_t i, const char *key) const
{
    // Where each key of each kind lies among its values, found once.
    static std::vector<std::unordered_map<std::string_view, size_t>> offsets = [] {
        std::vector<std::unordered_map<std::string_view, size_t>> all(ARCHIVE_KIND_BARE + 1);
        for (int kind = 0; kind < ARCHIVE_KIND_BARE; ++kind)
        {
            size_t at = 0;
            for (const archive_field_t &f : P_ArchiveKindFields(kind))
            {
                all[static_cast<size_t>(kind)].emplace(f.key, at);
                at += static_cast<size_t>(P_FieldValues(archive_fields_t(&f, 1), VALUES_STAGED));
            }
        }
        return all;
    }();
    const auto &of = offsets[kinds[i]];
    const auto found = of.find(key);
    return found == of.end() ? 0 : ValuesOf(i)[found->second];
}

bool Checker::OutOfRange(const archive_field_t &f, int64_t v)
{
    return Fail(f.key, "%lld is not a value the game has (%d to %d)", static_cast<long long>(v), f.low, f.high);
}

// The keys of a record inside the one being checked, named by their path.
bool Checker::Inside(const char *place, const json_t *object, archive_fields_t fields)
{
    const std::string outer = where;
    where += (where.empty() ? "" : ".") + std::string(place);
    const bool ok = Fields(object, fields);
    where = outer;
    return ok;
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

// A thing chain: things that play, each in one chain at most.
bool Checker::Chain(const json_t *array, const char *key, std::vector<uint8_t> &seen)
{
    json_iter_t it = JS_ArrayIterator(array);
    bool ok = true;
    while (const json_t *e = ok ? JS_IterNext(&it) : nullptr)
    {
        int32_t v = -1;
        if (!JS_IsInteger(e))
        {
            ok = Fail(key, "not an integer");
        }
        else if (v = JS_GetInteger(e), JS_GetInteger64(e) != v || !IsPlayingThing(v) || seen[static_cast<size_t>(v)])
        {
            ok = Wrong(key, JS_GetInteger64(e));
        }
        else
        {
            seen[static_cast<size_t>(v)] = 1;
        }
    }
    return ok;
}

// The links of a header object (checked to hold its four links).
ThinkerLinks LinksOf(const json_t *header)
{
    return {JS_GetIntegerValue(header, "prev"), JS_GetIntegerValue(header, "next"), JS_GetIntegerValue(header, "cnext"),
            JS_GetIntegerValue(header, "cprev")};
}

// The links of a thinker index or of a list head.
ThinkerLinks Links(const Checker &c, int32_t code, const json_t *root)
{
    if (code >= 0)
    {
        const int32_t *header = c.records->values.data() + c.records->starts[static_cast<size_t>(code)];
        return {header[0], header[1], header[2], header[3]};
    }
    if (code == -2)
    {
        return LinksOf(JS_GetObject(root, "thinkercap"));
    }
    json_iter_t ci = JS_ArrayIterator(JS_GetObject(root, "thinkerclasscaps"));
    const json_t *head = nullptr;
    for (int c = 0; c <= -4 - code; ++c)
    {
        head = JS_IterNext(&ci);
    }
    return LinksOf(head);
}

// The main list (or a class list) must be a closed ring through its head
// whose back links match: the play loop follows it.  Its members are
// marked.
bool Checker::Ring(const json_t *root, int cap_code, bool classes, std::vector<uint8_t> &members)
{
    const char *next_key = classes ? "cnext" : "next";
    const char *prev_key = classes ? "cprev" : "prev";
    const auto next_of = [classes](const ThinkerLinks &l) { return classes ? l.cnext : l.next; };
    const auto prev_of = [classes](const ThinkerLinks &l) { return classes ? l.cprev : l.prev; };
    const ThinkerLinks head = Links(*this, cap_code, root);
    ThinkerLinks current = head;
    int32_t current_code = cap_code;
    for (size_t steps = 0; steps <= kinds.size(); ++steps)
    {
        const int32_t next = next_of(current);
        if (next == cap_code)
        {
            const int32_t back = prev_of(head);
            return back == current_code ? true : Wrong(prev_key, back);
        }
        if (next < 0 || static_cast<size_t>(next) >= kinds.size() || members[static_cast<size_t>(next)])
        {
            return Wrong(next_key, next);
        }
        members[static_cast<size_t>(next)] = 1;
        const ThinkerLinks following = Links(*this, next, root);
        if (prev_of(following) != current_code)
        {
            return Wrong(prev_key, prev_of(following));
        }
        current = following;
        current_code = next;
    }
    return Wrong(next_key, current_code);
}

// The values a thing that plays is run and drawn with.
bool Checker::PlayingThing(size_t i)
{
    const int32_t visual = At(i, "isvisual"), info = At(i, "info"), type = At(i, "type"), state = At(i, "state"),
                  subsector = At(i, "subsector"), sprite = At(i, "sprite"), frame = At(i, "frame");
    if (subsector < 0)
    {
        return Wrong("subsector", subsector);
    }
    if (!visual && (info < 0 || type < 0))
    {
        return Wrong(info < 0 ? "info" : "type", info < 0 ? info : type);
    }
    // A visual-only thing runs its own chain and has no state.
    if (state < 0 && !visual)
    {
        return Wrong("state", state);
    }
    switch (P_ThingValuesFault(sprite, frame))
    {
        case THING_SPRITE: return Wrong("sprite", sprite);
        case THING_FRAME: return Wrong("frame", frame);
        case THING_VALUES_OK: break;
    }
    thing_player[i] = At(i, "player");
    return true;
}

// Kinds of a thinker that only waits for its removal: nothing runs it but
// the removal, which reads its header.
bool AwaitsRemoval(int kind)
{
    return kind == 1 || kind == 3 || kind == 5 || kind == 7 || kind == 9 || kind == 14;
}

bool Checker::Record(size_t i)
{
    const int kind = kinds[i];
    if (kind == ARCHIVE_KIND_BARE)
    {
        return true;
    }
    in_play = live[i] && !AwaitsRemoval(kind);
    scroll_side = false;
    if (kind == 15 || kind == 20 || kind == 21)
    {
        const int32_t type = At(i, "type");
        scroll_side = type == 0 || (type >= 5 && type <= 7);
    }
    const int32_t *values = ValuesOf(i);
    const bool ok = Staged(values, P_ArchiveKindFields(kind));
    const bool playing = in_play;
    in_play = true;
    if (!ok)
    {
        return false;
    }
    if (kind <= 1)
    {
        // Only a thing that plays is in the tid chains.
        const int32_t tid = At(i, "tid");
        if (tid > 0 && !playing)
        {
            return Wrong("tid", tid);
        }
        return !playing || PlayingThing(i);
    }
    if (playing && kind == 4 && !P_DoorLightHasLine(At(i, "line"), At(i, "lighttag")))
    {
        return Wrong("line", At(i, "line"));
    }
    return true;
}

bool Checker::Player(const json_t *o, int slot)
{
    if (!Fields(o, archive_player_fields))
    {
        return false;
    }
    if (limits->playeringame[slot])
    {
        // Every player in the game plays through a thing that names it
        // (the field was read as an integer by Fields above).
        int32_t v = -1;
        if (!Int(o, "mo", &v))
        {
            return false;
        }
        if (!IsPlayingThing(v) || thing_player[static_cast<size_t>(v)] != slot)
        {
            return Fail("mo", "the player in the game has no thing of its own (%d)", v);
        }
    }
    return true;
}

// The links of every touching-sector node, by index.
std::vector<NodeLinks> ReadNodeLinks(const json_t *nodes)
{
    std::vector<NodeLinks> links;
    json_iter_t it = JS_ArrayIterator(nodes);
    while (const json_t *e = JS_IterNext(&it))
    {
        links.push_back({JS_GetIntegerValue(e, "m_sector"), JS_GetIntegerValue(e, "m_thing"),
                         JS_GetIntegerValue(e, "m_tprev"), JS_GetIntegerValue(e, "m_tnext"),
                         JS_GetIntegerValue(e, "m_sprev"), JS_GetIntegerValue(e, "m_snext")});
    }
    return links;
}

// The node lists the play code walks: each sector's touching list (by
// m_snext), each playing thing's list (by m_tnext), the list being built
// ("sector_list") and the free list ("headsecnode").  Each is an open chain
// whose back links agree; a node on a sector's list belongs to that sector
// and to a thing that plays, a node on a thing's list to that thing.
bool Checker::NodeChains(const json_t *root)
{
    const std::vector<NodeLinks> links = ReadNodeLinks(JS_GetObject(root, "msecnodes"));
    std::vector<uint8_t> on_sector(links.size()), on_thing(links.size());
    const std::string saved_where = where;
    // Walks one chain; back is the node's link to its previous node.
    auto walk = [&](int32_t first, bool by_sector, std::vector<uint8_t> &seen, auto &&visit) -> bool {
        int32_t previous = -1;
        for (int32_t n = first; n != -1;)
        {
            if (n < 0 || static_cast<size_t>(n) >= links.size() || seen[static_cast<size_t>(n)])
            {
                return Wrong(by_sector ? "m_snext" : "m_tnext", n);
            }
            seen[static_cast<size_t>(n)] = 1;
            const NodeLinks &node = links[static_cast<size_t>(n)];
            if ((by_sector ? node.sprev : node.tprev) != previous)
            {
                return Wrong(by_sector ? "m_sprev" : "m_tprev", by_sector ? node.sprev : node.tprev);
            }
            if (!visit(node, static_cast<size_t>(n)))
            {
                return false;
            }
            previous = n;
            n = by_sector ? node.snext : node.tnext;
        }
        return true;
    };
    json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "sectors"));
    bool ok = true;
    for (int s = 0; ok && s < limits->numsectors; ++s)
    {
        const json_t *o = JS_IterNext(&it);
        where = "sectors[" + std::to_string(s) + "]";
        ok = walk(JS_GetIntegerValue(o, "touching_thinglist"), true, on_sector, [&](const NodeLinks &node, size_t) {
            return node.sector != s ? Wrong("m_sector", node.sector)
                   : !IsPlayingThing(node.thing) ? Wrong("m_thing", node.thing)
                                                 : true;
        });
    }
    for (size_t i = 0; ok && i < kinds.size(); ++i)
    {
        if (!IsPlayingThing(static_cast<int32_t>(i)))
        {
            continue;
        }
        where = "thinkers[" + std::to_string(i) + "]";
        // Each node of a thing's list is on its sector's list as well:
        // taking it off changes both.
        ok = walk(At(i, "touching_sectorlist"), false, on_thing,
                  [&](const NodeLinks &node, size_t n) {
                      return node.thing != static_cast<int32_t>(i) ? Wrong("m_thing", node.thing)
                             : !on_sector[n] ? Wrong("m_sector", node.sector)
                                             : true;
                  });
    }
    where.clear();
    if (ok)
    {
        std::vector<uint8_t> seen(links.size());
        where = "sector_list";
        ok = walk(JS_GetIntegerValue(root, "sector_list"), false, seen, [&](const NodeLinks &node, size_t) {
            return node.sector < 0 || node.sector >= limits->numsectors ? Wrong("m_sector", node.sector) : true;
        });
    }
    if (ok)
    {
        // The free list is walked by m_snext alone; its back links are not
        // kept.
        where = "headsecnode";
        std::vector<uint8_t> seen(links.size());
        for (int32_t n = JS_GetIntegerValue(root, "headsecnode"); ok && n != -1;)
        {
            if (n < 0 || static_cast<size_t>(n) >= links.size() || seen[static_cast<size_t>(n)]
                || on_sector[static_cast<size_t>(n)] || on_thing[static_cast<size_t>(n)])
            {
                ok = Wrong("m_snext", n);
                break;
            }
            seen[static_cast<size_t>(n)] = 1;
            n = links[static_cast<size_t>(n)].snext;
        }
    }
    where = saved_where;
    return ok;
}

bool CheckCounts(Checker &c, const json_t *root)
{
    const archive_limits_t &lim = *c.limits;
    const size_t secs = JS_ArrayLength(JS_GetObject(root, "sectors"));
    const size_t lns = JS_ArrayLength(JS_GetObject(root, "lines"));
    const size_t cells = JS_ArrayLength(JS_GetObject(root, "blocklinks"));
    if (secs != static_cast<size_t>(lim.numsectors))
    {
        return c.Fail("sectors", "%zu for a level of %d", secs, lim.numsectors);
    }
    if (lns != static_cast<size_t>(lim.numlines))
    {
        return c.Fail("lines", "%zu for a level of %d", lns, lim.numlines);
    }
    if (lim.numblocks >= 0 && cells != static_cast<size_t>(lim.numblocks))
    {
        return c.Fail("blocklinks", "%zu cells for a blockmap of %d", cells, lim.numblocks);
    }
    if (JS_ArrayLength(JS_GetObject(root, "dirty_lines")) > static_cast<size_t>(lim.numlines))
    {
        return c.Fail("dirty_lines", "more changes than the level has lines");
    }
    if (JS_ArrayLength(JS_GetObject(root, "dirty_sides")) > static_cast<size_t>(lim.numsides))
    {
        return c.Fail("dirty_sides", "more changes than the level has sides");
    }
    const struct
    {
        const char *key;
        size_t record, room;
    } arenas[] = {
        {"msecnodes", sizeof(msecnode_t), lim.msecnode_room},
        {"ceilinglist", sizeof(ceilinglist_t), lim.ceilnode_room},
        {"platlist", sizeof(platlist_t), lim.platnode_room},
    };
    for (const auto &a : arenas)
    {
        const size_t n = JS_ArrayLength(JS_GetObject(root, a.key));
        if (n > a.room / P_ArenaBytes(a.record))
        {
            return c.Fail(a.key, "%zu records do not fit in the level's memory", n);
        }
    }
    if (JS_ArrayLength(JS_GetObject(JS_GetObject(root, "automap"), "markpoints")) > static_cast<size_t>(ARCHIVE_MAX_MARKS))
    {
        return c.Fail("markpoints", "more than %d marks", ARCHIVE_MAX_MARKS);
    }
    return true;
}

// The keys of the root as the writer writes them: each there, of its
// shape, every array as long as the writer makes it (the level decides
// the rest, below), every element of an array of objects an object and of
// an array of numbers a 32-bit integer.
bool RootKeys(Checker &c, const json_t *root)
{
    for (const archive_root_key_t &k : archive_root_keys)
    {
        if (strcmp(k.key, "thinkers") == 0)
        {
            continue;   // read record by record, below
        }
        int32_t v;
        const json_t *member = JS_GetObject(root, k.key);
        if (!member && k.optional)
        {
            continue;
        }
        bool ok = k.shape == ROOT_INT ? c.Int(root, k.key, &v) : c.Required(root, k.key, k.shape != ROOT_OBJECT);
        if (ok && k.length > 0)
        {
            ok = c.Length(root, k.key, k.length);
        }
        json_iter_t it = JS_ArrayIterator(ok && k.shape != ROOT_INT ? member : nullptr);
        while (const json_t *e = ok ? JS_IterNext(&it) : nullptr)
        {
            switch (k.shape)
            {
                case ROOT_OBJECTS: ok = JS_IsObject(e) || c.Fail(k.key, "not an object"); break;
                case ROOT_ARRAYS: ok = JS_IsArray(e) || c.Fail(k.key, "not an array"); break;
                case ROOT_INTS:
                    ok = !JS_IsInteger(e)                                      ? c.Fail(k.key, "not an integer")
                         : JS_GetInteger64(e) != JS_GetInteger(e) ? c.Fail(k.key, "not a 32-bit integer")
                                                                              : true;
                    break;
                default: break;
            }
        }
        if (!ok)
        {
            return false;
        }
    }
    // The values inside the objects of the root: a trace's, then the
    // random state's and the automap's, which have rows of their own.
    c.where = "trace";
    if (!c.Fields(JS_GetObject(root, "trace"), archive_trace_fields))
    {
        return false;
    }
    for (const archive_value_group_t &g : archive_value_groups)
    {
        c.where = g.object ? g.object : "";
        if (g.archived && !c.Fields(JS_GetObject(root, g.object), g.fields))
        {
            return false;
        }
    }
    const json_t *am = JS_GetObject(root, "automap");
    c.where = "automap";
    if (!c.Required(am, "markpoints", true))
    {
        return false;
    }
    c.where.clear();
    return true;
}

// A header's values: its list links name records or list heads (the
// class heads only in class links), and its count of references is one
// the game can hold.
bool HeaderLinks(Checker &c, const int32_t *header, size_t count)
{
    for (size_t k = 0; k < ARCHIVE_HEADER_VALUES; ++k)
    {
        const archive_field_t &f = archive_header_fields[k];
        const bool ok = f.kind == AF_THINKER ? c.Index(f.key, header[k], k < 2 ? -3 : -7, static_cast<int64_t>(count))
                                             : P_ValueFits(f, header[k]) || c.OutOfRange(f, header[k]);
        if (!ok)
        {
            return false;
        }
    }
    return true;
}

bool CheckAll(Checker &c, const json_t *root)
{
    const archive_limits_t &lim = *c.limits;
    if (!JS_IsObject(root))
    {
        return c.Fail("thinkers", "not an object");
    }
    // The thinker records: read apart as the save's text was built, else
    // taken from the document's "thinkers" now.
    archive_records_t own;
    if (!c.records)
    {
        if (!P_StageArchiveThinkers(root, &lim, &own, c.error, c.size))
        {
            return false;
        }
        c.records = &own;
    }
    if (!RootKeys(c, root) || !CheckCounts(c, root))
    {
        return false;
    }

    // Thinker kinds and list links first: every reference is checked
    // against them.  The records are allocated at their kind's size in the
    // cleared arena.
    const archive_records_t &records = *c.records;
    const size_t count = records.kinds.size();
    if (count > P_MaxThinkerRecords(&lim))
    {
        return c.Fail("thinkers", "%zu records do not fit in the level's memory", count);
    }
    if (records.bytes > lim.thinker_room)
    {
        return c.Fail("thinkers", "the records do not fit in the level's memory");
    }
    c.kinds = records.kinds;
    for (size_t i = 0; i < count; ++i)
    {
        AnswerQuitRequest(i);
        // The header's links name records of the list or list heads.
        const int32_t *header = records.values.data() + records.starts[i];
        c.where = "thinkers[" + std::to_string(i) + "]" + (c.kinds[i] == ARCHIVE_KIND_BARE ? ".thinker" : ".thinker.thinker");
        if (!HeaderLinks(c, header, count))
        {
            return false;
        }
    }
    c.where.clear();
    c.nodes = JS_ArrayLength(JS_GetObject(root, "msecnodes"));
    c.ceilnodes = JS_ArrayLength(JS_GetObject(root, "ceilinglist"));
    c.platnodes = JS_ArrayLength(JS_GetObject(root, "platlist"));
    c.live.assign(count, 0);
    c.thing_player.assign(count, -1);
    c.named.assign(count, 0);

    // The list heads, then the rings through them: the thinker ring tells
    // which records play.
    {
        std::vector<int32_t> header;
        const json_t *cap = JS_GetObject(root, "thinkercap");
        c.where = "thinkercap";
        if (!c.Extract(cap, archive_header_fields, header) || !HeaderLinks(c, header.data(), count))
        {
            return false;
        }
        json_iter_t ci = JS_ArrayIterator(JS_GetObject(root, "thinkerclasscaps"));
        for (int h = 0; h < NUMTHCLASS; ++h)
        {
            c.where = "thinkerclasscaps[" + std::to_string(h) + "]";
            header.clear();
            if (!c.Extract(JS_IterNext(&ci), archive_header_fields, header) || !HeaderLinks(c, header.data(), count))
            {
                return false;
            }
        }
        c.where.clear();
        if (!c.Ring(root, -2, false, c.live))
        {
            return false;
        }
        // Each thinker that plays is on one class list at most, and only
        // things that can fight are on the friends' and enemies' lists.
        std::vector<uint8_t> classed(count);
        for (int k = 0; k < NUMTHCLASS; ++k)
        {
            std::vector<uint8_t> members(count);
            if (!c.Ring(root, -4 - k, true, members))
            {
                return false;
            }
            for (size_t i = 0; i < count; ++i)
            {
                if (!members[i])
                {
                    continue;
                }
                const bool fighter = k != THINKER_CLASS_FRIEND && k != THINKER_CLASS_ENEMY ? true : c.kinds[i] == 0;
                if (classed[i] || !c.live[i] || !fighter)
                {
                    return c.Wrong("cnext", static_cast<int64_t>(i));
                }
                classed[i] = 1;
            }
        }
        // A thinker that plays and names class links is on that class list.
        for (size_t i = 0; i < count; ++i)
        {
            const ThinkerLinks links = Links(c, static_cast<int32_t>(i), root);
            if (c.live[i] && !classed[i] && (links.cnext != -1 || links.cprev != -1))
            {
                c.where = "thinkers[" + std::to_string(i) + "]";
                return c.Wrong("cnext", links.cnext);
            }
        }
    }

    // The records, each by whether it plays.
    for (size_t i = 0; i < count; ++i)
    {
        AnswerQuitRequest(i);
        c.where = "thinkers[" + std::to_string(i) + "].thinker";
        if (!c.Record(i))
        {
            return false;
        }
    }
    c.where.clear();
    c.in_play = true;

    // The active lists run through the nodes that the ceilings (lifts)
    // that play own: each such record names its node through "list" and
    // the node names it back, and the list head is one of those nodes
    // (none when there are none).  Every other node is a freed block that a
    // record still names (or any freed node, in an earlier version's save):
    // nothing walks it, and it may name any thinker.
    static const struct
    {
        const char *key, *head;
        int kind;
    } lists[] = {{"ceilinglist", "activeceilings", 2}, {"platlist", "activeplats", 8}};
    for (const auto &list : lists)
    {
        std::vector<int32_t> owner;
        json_iter_t it = JS_ArrayIterator(JS_GetObject(root, list.key));
        bool ok = true;
        while (const json_t *e = ok ? JS_IterNext(&it) : nullptr)
        {
            // Each a 32-bit integer, as the root's keys were checked.
            const int32_t code = JS_GetInteger(e);
            ok = c.Index(list.key, code, -3, static_cast<int64_t>(count));
            owner.push_back(code);
        }
        std::vector<uint8_t> on_list(owner.size());
        for (size_t i = 0; ok && i < count; ++i)
        {
            if (c.kinds[i] == list.kind && c.live[i])
            {
                const int32_t node = c.At(i, "list");
                if (static_cast<size_t>(node) >= owner.size() || owner[static_cast<size_t>(node)] != static_cast<int32_t>(i))
                {
                    c.where = "thinkers[" + std::to_string(i) + "]";
                    ok = c.Wrong("list", node);
                }
                else
                {
                    on_list[static_cast<size_t>(node)] = 1;
                }
            }
        }
        c.where.clear();
        if (!ok)
        {
            return false;
        }
        const int32_t head = JS_GetIntegerValue(root, list.head);
        const bool listed = head >= 0 && static_cast<size_t>(head) < on_list.size() && on_list[static_cast<size_t>(head)];
        const bool empty = std::find(on_list.begin(), on_list.end(), 1) == on_list.end();
        if (head == -1 ? !empty : !listed)
        {
            return c.Wrong(list.head, head);
        }
    }

    if (!c.Index("headsecnode", JS_GetIntegerValue(root, "headsecnode"), -1, static_cast<int64_t>(c.nodes)))
    {
        return false;
    }

    // Changed lines and sides: each in its table, each once.
    {
        const json_t *dl = JS_GetObject(root, "dirty_lines");
        std::vector<uint8_t> seen(static_cast<size_t>(lim.numlines));
        json_iter_t it = JS_ArrayIterator(dl);
        bool ok = true;
        for (size_t i = 0; const json_t *e = ok ? JS_IterNext(&it) : nullptr; ++i)
        {
            c.where = "dirty_lines[" + std::to_string(i) + "]";
            const int32_t line = JS_GetIntegerValue(e, "line");
            ok = c.Fields(e, archive_dirty_line_fields) && c.Index("line", line, 0, lim.numlines)
                 && (!seen[static_cast<size_t>(line)] || c.Wrong("line", line));
            if (ok)
            {
                seen[static_cast<size_t>(line)] = 1;
            }
        }
        const json_t *ds = JS_GetObject(root, "dirty_sides");
        std::vector<uint8_t> seen_sides(static_cast<size_t>(lim.numsides));
        it = JS_ArrayIterator(ok ? ds : nullptr);
        for (size_t i = 0; const json_t *e = ok ? JS_IterNext(&it) : nullptr; ++i)
        {
            c.where = "dirty_sides[" + std::to_string(i) + "]";
            const int32_t side = JS_GetIntegerValue(e, "side");
            ok = c.Fields(e, archive_dirty_side_fields) && c.Index("side", side, 0, lim.numsides)
                 && (!seen_sides[static_cast<size_t>(side)] || c.Wrong("side", side));
            if (ok)
            {
                seen_sides[static_cast<size_t>(side)] = 1;
            }
        }
        c.where.clear();
        if (!ok)
        {
            return false;
        }
    }

    // Sectors, lines and the blockmap.
    {
        const json_t *secs = JS_GetObject(root, "sectors");
        const json_t *lns = JS_GetObject(root, "lines");
        const json_t *cells = JS_GetObject(root, "blocklinks");
        std::vector<uint8_t> seen(count);
        json_iter_t it = JS_ArrayIterator(secs);
        bool ok = true;
        for (int i = 0; ok && i < lim.numsectors; ++i)
        {
            const json_t *o = JS_IterNext(&it);
            c.where = "sectors[" + std::to_string(i) + "]";
            ok = c.Fields(o, archive_sector_fields) && c.Chain(JS_GetObject(o, "thinglist"), "thinglist", seen);
        }
        it = JS_ArrayIterator(ok ? lns : nullptr);
        for (int i = 0; ok && i < lim.numlines; ++i)
        {
            c.where = "lines[" + std::to_string(i) + "]";
            c.line = i;
            ok = c.Fields(JS_IterNext(&it), archive_line_fields);
        }
        c.line = -1;
        std::vector<uint8_t> seen_blocks(count);
        it = JS_ArrayIterator(ok ? cells : nullptr);
        for (size_t k = 0; ok && k < JS_ArrayLength(cells); ++k)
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

    // The movement-check globals that name a line, a thing or a node (each
    // an integer, as the root's keys were checked).
    static const char *const line_keys[] = {"ceilingline", "floorline", "blockline"};
    for (const char *key : line_keys)
    {
        if (!c.Index(key, JS_GetIntegerValue(root, key), -1, lim.numlines))
        {
            return false;
        }
    }
    if (!c.Thing("linetarget", JS_GetIntegerValue(root, "linetarget"))
        || !c.Index("sector_list", JS_GetIntegerValue(root, "sector_list"), -1, static_cast<int64_t>(c.nodes)))
    {
        return false;
    }
    // Players: every slot in the game, and any other slot that is filled.
    {
        const json_t *pls = JS_GetObject(root, "players");
        json_iter_t it = JS_ArrayIterator(pls);
        bool ok = true;
        for (int i = 0; ok && i < MAXPLAYERS; ++i)
        {
            const json_t *o = JS_IterNext(&it);
            c.where = "players[" + std::to_string(i) + "]";
            if (!o || IsEmptyObject(o))
            {
                ok = !lim.playeringame[i] || c.Fail("mo", "the player in the game has no thing of its own (missing)");
            }
            else
            {
                ok = c.Player(o, i);
            }
        }
        c.where.clear();
        if (!ok)
        {
            return false;
        }
    }

    // Touching-sector nodes and the lists they make.
    {
        json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "msecnodes"));
        bool ok = true;
        // A node off every list may name anything that resolves.
        c.in_play = false;
        for (size_t i = 0; ok && i < c.nodes; ++i)
        {
            AnswerQuitRequest(i);
            c.where = "msecnodes[" + std::to_string(i) + "]";
            ok = c.Fields(JS_IterNext(&it), archive_msecnode_fields);
        }
        c.in_play = true;
        c.where.clear();
        if (!ok || !c.NodeChains(root))
        {
            return false;
        }
    }

    // Random state, switch timers, automap.
    {
        // The random state's and the automap's values were judged with the
        // root's keys.
        bool ok = true;
        json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "buttonlist"));
        for (int j = 0; ok && j < MAXBUTTONS; ++j)
        {
            const json_t *e = JS_IterNext(&it);
            c.where = "buttonlist[" + std::to_string(j) + "]";
            ok = c.Fields(e, archive_button_fields);
            // A running timer puts its texture back on its line.
            if (ok && JS_GetIntegerValue(e, "btimer") != 0)
            {
                const int32_t line = JS_GetIntegerValue(e, "line");
                ok = (line >= 0 || c.Wrong("line", line))
                     && (numtextures <= 0 || c.Index("btexture", JS_GetIntegerValue(e, "btexture"), 0, numtextures));
            }
        }
        const json_t *am = JS_GetObject(root, "automap");
        c.where = "automap";
        // A mark is its x, y and colour.
        it = JS_ArrayIterator(ok ? JS_GetObject(am, "markpoints") : nullptr);
        for (size_t i = 0; const json_t *m = ok ? JS_IterNext(&it) : nullptr; ++i)
        {
            const std::string place = "markpoints[" + std::to_string(i) + "]";
            const char *key = place.c_str();
            int32_t xy[ARCHIVE_MARK_VALUES] = {};
            const size_t n = JS_ArrayLength(m);
            ok = !JS_IsArray(m)                ? c.Fail(key, "not an array")
                 : n != ARCHIVE_MARK_VALUES ? c.Fail(key, "holds %zu where a save holds %d", n, ARCHIVE_MARK_VALUES)
                                              : true;
            json_iter_t mi = JS_ArrayIterator(ok ? m : nullptr);
            // Each value is read whole, as every checked integer is: one
            // past 32 bits is refused, not taken by its low bits.
            for (int k = 0; ok && k < ARCHIVE_MARK_VALUES; ++k)
            {
                const json_t *e = JS_IterNext(&mi);
                const int64_t v = JS_GetInteger64(e);
                ok = !JS_IsInteger(e)                    ? c.Fail(key, "not an integer")
                     : v < INT32_MIN || v > INT32_MAX ? c.Fail(key, "not a 32-bit integer")
                                                      : true;
                xy[k] = ok ? static_cast<int32_t>(v) : 0;
            }
            // A removed mark has x -1; others lie on the map.
            if (ok && xy[0] != -1
                && (xy[0] < lim.minx || xy[0] > lim.maxx || xy[1] < lim.miny || xy[1] > lim.maxy))
            {
                ok = c.Wrong(key, xy[0]);
            }
        }
        c.where.clear();
        if (!ok)
        {
            return false;
        }
    }

    // The boss brain spits at things that play, boss targets each listed
    // once (each element an integer, as the root's keys were checked).
    {
        const char *key = archive_brain_targets.key;
        std::vector<uint8_t> listed(count);
        json_iter_t it = JS_ArrayIterator(JS_GetObject(root, key));
        for (const json_t *e; (e = JS_IterNext(&it)) != nullptr;)
        {
            const int32_t v = JS_GetInteger(e);
            if (!c.IsPlayingThing(v))
            {
                return c.Wrong(key, v);
            }
            if (c.At(static_cast<size_t>(v), "type") != MT_BossTarget)
            {
                return c.Fail(key, "thing %d is not a boss target", v);
            }
            if (listed[static_cast<size_t>(v)])
            {
                return c.Fail(key, "thing %d is listed before", v);
            }
            listed[static_cast<size_t>(v)] = 1;
        }
    }

    // A thing that something in play names is read where it stands, even
    // when it only waits for its removal.
    for (size_t i = 0; i < count; ++i)
    {
        if (c.named[i] && c.kinds[i] <= 1)
        {
            const int32_t visual = c.At(i, "isvisual"), info = c.At(i, "info"), subsector = c.At(i, "subsector");
            c.where = "thinkers[" + std::to_string(i) + "]";
            if (subsector < 0 || (!visual && info < 0))
            {
                return c.Wrong(subsector < 0 ? "subsector" : "info", subsector < 0 ? subsector : info);
            }
        }
    }
    c.where.clear();
    return true;
}

} // namespace

uint64_t P_ArchiveMemberBudget(const char *key, const archive_limits_t *limits)
{
    const archive_root_key_t *found = nullptr;
    for (const archive_root_key_t &k : archive_root_keys)
    {
        found = strcmp(key, k.key) == 0 ? &k : found;
    }
    if (!found || found->count == COUNT_THINKERS)
    {
        return 0;
    }
    const archive_root_key_t &k = *found;
    const archive_limits_t &lim = *limits;
    const auto records = [](size_t room, size_t size) { return static_cast<uint64_t>(room / P_ArenaBytes(size)); };
    const auto level = [](int n) { return static_cast<uint64_t>(std::max(n, 0)); };
    const uint64_t things = records(lim.thinker_room, sizeof(mobj_t));
    // A blockmap the loader makes spans the whole 32-bit map in cells of
    // 128 units at most.
    constexpr uint64_t MAX_CELLS = 513 * 513;
    uint64_t elements = k.length;
    switch (k.count)
    {
        case COUNT_LENGTH: break;
        case COUNT_LINES: elements = level(lim.numlines); break;
        case COUNT_SIDES: elements = level(lim.numsides); break;
        case COUNT_SECTORS: elements = level(lim.numsectors); break;
        case COUNT_CELLS: elements = lim.numblocks >= 0 ? static_cast<uint64_t>(lim.numblocks) : MAX_CELLS; break;
        case COUNT_MSECNODES: elements = records(lim.msecnode_room, sizeof(msecnode_t)); break;
        case COUNT_CEILNODES: elements = records(lim.ceilnode_room, sizeof(ceilinglist_t)); break;
        case COUNT_PLATNODES: elements = records(lim.platnode_room, sizeof(platlist_t)); break;
        case COUNT_THINKERS: break;
        case COUNT_THINGS: elements = things; break;
    }
    // The lists inside the records: the things of the level, each in one
    // sector list and one blockmap cell at most; the levels each player
    // has visited; the automap's marks.
    uint64_t lists = 0;
    for (const archive_field_t &f : k.record)
    {
        if (f.kind == AF_THINGS)
        {
            lists += things;
        }
        if (f.kind == AF_VISITED)
        {
            lists += elements * ARCHIVE_MAX_VISITED * P_FieldValues(P_SubFields(f), VALUES_JSON);
        }
    }
    switch (k.shape)
    {
        case ROOT_INT: return 1;
        case ROOT_INTS: return 1 + elements;
        case ROOT_ARRAYS: return 1 + elements + things;
        case ROOT_OBJECTS: return 1 + elements * P_FieldValues(k.record, VALUES_JSON) + lists;
        case ROOT_OBJECT:
        {
            uint64_t values = P_FieldValues(k.record, VALUES_JSON) + lists;
            if (strcmp(k.key, "automap") == 0)
            {
                values += 1 + uint64_t{ARCHIVE_MAX_MARKS} * (1 + ARCHIVE_MARK_VALUES);
            }
            return values;
        }
    }
    return 0;
}

thing_value_t P_ThingValuesFault(int32_t sprite, int32_t frame)
{
    // What a game can hold, whatever pictures the files loaded now have: a
    // sprite of the name table, a frame of the 15 frame bits with the
    // full-bright bit.
    if (sprite < 0 || sprite >= num_sprites)
    {
        return THING_SPRITE;
    }
    return frame < 0 || frame > MAX_STATE_FRAME ? THING_FRAME : THING_VALUES_OK;
}

size_t P_MaxThinkerRecords(const archive_limits_t *limits)
{
    return limits->thinker_room / P_ArenaBytes(sizeof(thinker_t));
}

bool P_StageThinkerRecord(archive_records_t *records, size_t index, const json_t *element, size_t thinker_room,
                          std::string *fault)
{
    char error[256] = "";
    Checker c;
    c.error = error;
    c.size = sizeof(error);
    c.where = "thinkers[" + std::to_string(index) + "]";
    const size_t start = records->values.size();
    const auto refuse = [&] {
        records->values.resize(start);
        *fault = error;
        return false;
    };
    if (!JS_IsObject(element))
    {
        c.Refuse(c.where + ": not an object");
        return refuse();
    }
    int32_t kind = 0;
    if (!c.Int(element, "class", &kind, true))
    {
        return refuse();
    }
    if (kind < 0 || kind > ARCHIVE_KIND_BARE)
    {
        c.Fail("class", "Unknown class: %d", kind);
        return refuse();
    }
    const json_t *record = JS_GetObject(element, "thinker");
    if (!record || !JS_IsObject(record))
    {
        c.Fail("thinker", record ? "not an object" : "missing");
        return refuse();
    }
    c.where += ".thinker";
    if (kind != ARCHIVE_KIND_BARE && !c.Required(record, "thinker", false))
    {
        return refuse();
    }
    const size_t bytes = records->bytes + P_ArenaBytes(P_ArchiveKindSize(kind));
    if (bytes > thinker_room)
    {
        c.where = "thinkers";
        c.Fail("class", "the records do not fit in the level's memory");
        return refuse();
    }
    // The header, then the keys of the kind.
    const json_t *header = kind == ARCHIVE_KIND_BARE ? record : JS_GetObject(record, "thinker");
    const std::string place = c.where;
    if (kind != ARCHIVE_KIND_BARE)
    {
        c.where += ".thinker";
    }
    if (!c.Extract(header, archive_header_fields, records->values))
    {
        return refuse();
    }
    c.where = place;
    if (!c.Extract(record, P_ArchiveKindFields(kind), records->values))
    {
        return refuse();
    }
    records->kinds.push_back(static_cast<uint8_t>(kind));
    records->starts.push_back(static_cast<uint32_t>(start));
    records->bytes = bytes;
    return true;
}

bool P_StageArchiveThinkers(const json_t *root, const archive_limits_t *limits, archive_records_t *records,
                            char *error, size_t size)
{
    Checker c;
    c.error = error;
    c.size = size;
    const json_t *array = JS_GetObject(root, "thinkers");
    if (!JS_IsArray(array))
    {
        return c.Fail("thinkers", array ? "not an array" : "missing");
    }
    if (JS_ArrayLength(array) > P_MaxThinkerRecords(limits))
    {
        return c.Fail("thinkers", "%zu records do not fit in the level's memory", JS_ArrayLength(array));
    }
    json_iter_t it = JS_ArrayIterator(array);
    std::string fault;
    for (size_t i = 0; const json_t *e = JS_IterNext(&it); ++i)
    {
        if (!P_StageThinkerRecord(records, i, e, limits->thinker_room, &fault))
        {
            return c.Refuse(fault);
        }
    }
    return true;
}

bool P_CheckSaveValues(const json_t *root, char *error, size_t size)
{
    Checker c;
    c.limits = nullptr;   // values only: nothing refers to the level
    c.error = error;
    c.size = size;
    if (error && size > 0)
    {
        error[0] = '\0';
    }
    // The rows of the random state and the automap are the archive's, and
    // judged with it.
    for (const archive_value_group_t &g : archive_value_groups)
    {
        c.where = g.object ? g.object : "";
        if (!g.archived && !c.Fields(g.object ? JS_GetObject(root, g.object) : root, g.fields))
        {
            return false;
        }
    }
    return true;
}

bool P_CheckKeyframe(const json_t *root, const archive_limits_t *limits, char *error, size_t size,
                     const archive_records_t *records)
{
    Checker c;
    c.limits = limits;
    c.records = records;
    c.error = error;
    c.size = size;
    if (error && size > 0)
    {
        error[0] = '\0';
    }
    return CheckAll(c, root);
}
