// Parsing the older binary saves: a cursor over the file's bytes whose
// every read is checked against the length, the version table, the header
// and the level state records in stored order.  Each value is read under
// its field's row in the archive's tables, which gives its range (a special
// record's fields are its kind's rows in order).  Nothing of the game is
// touched here; the loader applies the records once the whole file passed.
#include "saves/p_binsave.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <type_traits>

#include "saves/g_options.h"
#include "saves/p_archive_tables.h"
#include "saves/p_saveg.h"
#include "world/p_mapformat.h"

namespace
{

constexpr const char *versions[] = {
    "TVQ 203",      "Quib 5.1.0",   "Quib 6.0.0",   "Kestro 2.0.0", "Kestro 2.1.0", "Kestro 2.4.0",
    "Kestro 3.2.0", "Kestro 3.3.0", "Kestro 4.0.0", "Kestro 4.5.0", "Kestro 4.6.0",
};

constexpr uint8_t END_MARKER = 0xE6;

struct Cursor
{
    const byte *data;
    size_t length;
    size_t pos;
    bool ok = true;

    // A cursor may be placed past the end (a header offset in a short
    // file): every read then fails instead of wrapping the count left.
    bool Need(size_t n)
    {
        if (!ok || pos > length || n > length - pos)
        {
            ok = false;
            return false;
        }
        return true;
    }
    uint32_t U32()
    {
        if (!Need(4))
        {
            return 0;
        }
        const byte *p = data + pos;
        pos += 4;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
               | static_cast<uint32_t>(p[3]) << 24;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int16_t I16()
    {
        if (!Need(2))
        {
            return 0;
        }
        const byte *p = data + pos;
        pos += 2;
        return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
    }
    uint8_t U8()
    {
        if (!Need(1))
        {
            return 0;
        }
        return data[pos++];
    }
    int64_t I64()
    {
        const uint64_t lo = U32();
        const uint64_t hi = U32();
        return static_cast<int64_t>(lo | hi << 32);
    }
    void Skip(size_t n)
    {
        if (Need(n))
        {
            pos += n;
        }
    }
    void Pad() { Skip((4 - (pos & 3)) & 3); }
    size_t Left() const { return pos < length ? length - pos : 0; }

    // Reads of values: each names its field's row in the archive's tables,
    // and a value outside the row's range is the file's first fault; a key
    // without a row is the reader's own fault and refuses every file.  With
    // a layout, where each value lay is noted.
    const char *what = "";
    std::string fault{};
    std::vector<binsave_field_t> *layout = nullptr;
    // A record's values are read mostly in the order of its rows: the row
    // after the last one found is tried before the table is searched.
    archive_fields_t last_rows{};
    size_t next_row = 0;

    // The row of that key, or null (the fault noted).
    const archive_field_t *Row(archive_fields_t fields, const char *key)
    {
        if (fields.data() == last_rows.data() && next_row < fields.size()
            && std::strcmp(fields[next_row].key, key) == 0)
        {
            return &fields[next_row++];
        }
        const archive_field_t *f = P_FindField(fields, key);
        if (!f)
        {
            if (fault.empty())
            {
                fault = std::string("The reader of older saves has no range for ") + key;
            }
            return nullptr;
        }
        last_rows = fields;
        next_row = static_cast<size_t>(f - fields.data()) + 1;
        return f;
    }
    void Note(const archive_field_t *f, size_t at, uint8_t width, bool is_signed, int64_t value)
    {
        if (!f || !ok)
        {
            return;
        }
        if (layout)
        {
            layout->push_back({f, at, width, is_signed});
        }
        if (fault.empty() && P_IsPlainKind(f->kind) && !P_ValueFits(*f, value))
        {
            char text[160];
            std::snprintf(text, sizeof(text), "The file's %s%s%s is not a value the game has: %lld (%d to %d)", what,
                          *what ? " " : "", f->key, static_cast<long long>(value), f->low, f->high);
            fault = text;
        }
    }
    // A value of the type's width and sign, read under the row (none when
    // null).
    template <typename T>
    T Read(const archive_field_t *f)
    {
        const size_t at = pos;
        T v;
        if constexpr (sizeof(T) == 4)
        {
            v = static_cast<T>(U32());
        }
        else if constexpr (sizeof(T) == 2)
        {
            v = static_cast<T>(static_cast<uint16_t>(I16()));
        }
        else
        {
            v = static_cast<T>(U8());
        }
        Note(f, at, sizeof(T), std::is_signed_v<T>, v);
        return v;
    }
    int32_t I32(archive_fields_t fields, const char *key) { return Read<int32_t>(Row(fields, key)); }
    int16_t I16(archive_fields_t fields, const char *key) { return Read<int16_t>(Row(fields, key)); }
    uint16_t U16(archive_fields_t fields, const char *key) { return Read<uint16_t>(Row(fields, key)); }
    uint8_t U8(archive_fields_t fields, const char *key) { return Read<uint8_t>(Row(fields, key)); }
    int8_t S8(archive_fields_t fields, const char *key) { return Read<int8_t>(Row(fields, key)); }
    // Each element of an array of count values, under the array's row.
    void Ints(archive_fields_t fields, const char *key, int32_t *out, int count)
    {
        const archive_field_t *f = Row(fields, key);
        for (int i = 0; i < count; ++i)
        {
            out[i] = Read<int32_t>(f);
        }
    }
};

// The rows of a record inside a record (a thing's spawn point, a player's
// input), which the table must have.
archive_fields_t Sub(archive_fields_t fields, const char *key)
{
    const archive_field_t *f = P_FindField(fields, key);
    return f ? P_SubFields(*f) : archive_fields_t{};
}

void ReadPsprite(Cursor &c, int v, bool strict, bool sx_fix, binsave_psprite_t *p)
{
    const archive_fields_t rows = archive_psprite_fields;
    c.what = "weapon sprite's";
    *p = {};
    p->state = c.I32(rows, "state");
    p->tics = c.I32(rows, "tics");
    p->sx = c.I32(rows, "sx");
    p->sy = c.I32(rows, "sy");
    if (v >= 1)
    {
        p->sx2 = c.I32(rows, "sx2");
        p->sy2 = c.I32(rows, "sy2");
    }
    else
    {
        p->sx2 = p->sx;
        p->sy2 = p->sy;
    }
    if (v >= 3)
    {
        p->dy = c.I32(rows, "dy");
        p->wix = c.I32(rows, "wix");
        p->wiy = c.I32(rows, "wiy");
    }
    if (v >= 9)
    {
        p->sxf = c.I32(rows, "sxf");
        p->syf = c.I32(rows, "syf");
        p->has_sf = true;
    }
    else
    {
        p->sxf = !strict && sx_fix ? -65536 : 0;
        p->syf = 0;
    }
}

void ReadPlayer(Cursor &c, int v, bool strict, bool sx_fix, binsave_player_t *p)
{
    const archive_fields_t rows = archive_player_fields;
    const archive_fields_t cmd = Sub(rows, "ticcmd");
    c.I32();   // mo
    c.what = "player's";
    p->playerstate = c.I32(rows, "playerstate");
    p->forwardmove = c.S8(cmd, "forwardmove");
    p->sidemove = c.S8(cmd, "sidemove");
    p->angleturn = c.I16(cmd, "angleturn");
    p->consistancy = c.I16(cmd, "consistancy");
    p->chatchar = c.U8(cmd, "chatchar");
    p->buttons = c.U8(cmd, "buttons");
    p->viewz = c.I32(rows, "viewz");
    p->viewheight = c.I32(rows, "viewheight");
    p->deltaviewheight = c.I32(rows, "deltaviewheight");
    p->bob = c.I32(rows, "bob");
    p->momx = c.I32(rows, "momx");
    p->momy = c.I32(rows, "momy");
    p->health = c.I32(rows, "health");
    p->armorpoints = c.I32(rows, "armorpoints");
    p->armortype = c.I32(rows, "armortype");
    c.Ints(rows, "powers", p->powers, 6);
    c.Ints(rows, "cards", p->cards, 6);
    p->backpack = c.I32(rows, "backpack");
    c.Ints(rows, "frags", p->frags, 4);
    p->readyweapon = c.I32(rows, "readyweapon");
    p->pendingweapon = c.I32(rows, "pendingweapon");
    c.Ints(rows, "weaponowned", p->weaponowned, 9);
    c.Ints(rows, "ammo", p->ammo, 4);
    c.Ints(rows, "maxammo", p->maxammo, 4);
    p->attackdown = c.I32(rows, "attackdown");
    p->usedown = c.I32(rows, "usedown");
    p->cheats = c.I32(rows, "cheats");
    p->refire = c.I32(rows, "refire");
    p->killcount = c.I32(rows, "killcount");
    p->itemcount = c.I32(rows, "itemcount");
    p->secretcount = c.I32(rows, "secretcount");
    c.I32();   // message
    p->damagecount = c.I32(rows, "damagecount");
    p->bonuscount = c.I32(rows, "bonuscount");
    c.I32();   // attacker
    p->extralight = c.I32(rows, "extralight");
    p->fixedcolormap = c.I32(rows, "fixedcolormap");
    p->colormap = c.I32(rows, "colormap");
    ReadPsprite(c, v, strict, sx_fix, &p->psprites[0]);
    ReadPsprite(c, v, strict, sx_fix, &p->psprites[1]);
    c.what = "player's";
    p->didsecret = c.I32(rows, "didsecret");
    p->oldviewz = v >= 1 ? c.I32(rows, "oldviewz") : 0;
    if (v >= 5)
    {
        p->pitch = c.I32(rows, "pitch");
        p->oldpitch = c.I32(rows, "oldpitch");
        p->slope = c.I32(rows, "slope");
        p->maxkilldiscount = c.I32(rows, "maxkilldiscount");
    }
    else
    {
        p->pitch = p->oldpitch = p->slope = p->maxkilldiscount = 0;
    }
    p->visited.clear();
    if (v >= 7)
    {
        const int32_t n = c.I32();
        // Each entry takes 8 bytes: a count the file cannot hold is refused
        // before anything is reserved.
        if (n < 0 || static_cast<uint64_t>(n) * 8 > c.Left())
        {
            c.ok = false;
            return;
        }
        const archive_fields_t level = Sub(rows, "visitedlevels");
        const int levels = P_LevelCapacity();
        if (n > levels && c.fault.empty())
        {
            c.fault = "The file's player's visitedlevels holds " + std::to_string(n) + " levels where the game has "
                      + std::to_string(levels);
        }
        p->visited.resize(static_cast<size_t>(n) * 2);
        // The game lists each level a player has visited once, in the
        // numbering it gives its levels.
        std::set<std::pair<int32_t, int32_t>> seen;
        for (size_t i = 0; i < p->visited.size(); i += 2)
        {
            p->visited[i] = c.I32(level, "episode");
            p->visited[i + 1] = c.I32(level, "map");
            const auto named = [&] {
                return "The file's player's visitedlevels lists episode " + std::to_string(p->visited[i]) + " map "
                       + std::to_string(p->visited[i + 1]);
            };
            if (c.ok && c.fault.empty() && !P_LevelNumbered(p->visited[i], p->visited[i + 1]))
            {
                c.fault = named() + ", not a level the game has";
            }
            if (c.ok && c.fault.empty() && !seen.insert({p->visited[i], p->visited[i + 1]}).second)
            {
                c.fault = named() + " twice";
            }
        }
    }
    p->jumptics = v >= 3 ? c.I32(rows, "jumptics") : 0;
    p->crouchoffset = v >= 3 ? c.I32(rows, "crouchoffset") : 0;
    p->lastweapon = v >= 4 ? c.I32(rows, "lastweapon") : (v == 3 ? 10 : -1);
}

void ReadThing(Cursor &c, int v, binsave_thing_t *t)
{
    const archive_fields_t rows = P_ArchiveKindFields(0);
    const archive_fields_t spawn = Sub(rows, "spawnpoint");
    c.what = "thing's";
    *t = {};
    c.Skip(24);   // thinker header
    t->x = c.I32(rows, "x");
    t->y = c.I32(rows, "y");
    t->z = c.I32(rows, "z");
    c.Skip(8);   // snext, sprev
    t->angle = c.I32(rows, "angle");
    t->sprite = c.I32(rows, "sprite");
    t->frame = c.I32(rows, "frame");
    c.Skip(12);   // bnext, bprev, subsector
    t->floorz = c.I32(rows, "floorz");
    t->ceilingz = c.I32(rows, "ceilingz");
    t->dropoffz = c.I32(rows, "dropoffz");
    t->radius = c.I32(rows, "radius");
    t->height = c.I32(rows, "height");
    t->momx = c.I32(rows, "momx");
    t->momy = c.I32(rows, "momy");
    t->momz = c.I32(rows, "momz");
    t->validcount = c.I32(rows, "validcount");
    t->type = c.I32(rows, "type");
    c.I32();   // info
    t->tics = c.I32(rows, "tics");
    t->state = c.I32(rows, "state");
    t->flags = c.I32(rows, "flags");
    t->has_flags2 = v >= 2;
    t->flags2 = v >= 2 ? c.I32(rows, "flags2") : 0;
    t->intflags = c.I32(rows, "intflags");
    t->health = c.I32(rows, "health");
    t->movedir = c.I16(rows, "movedir");
    t->movecount = c.I16(rows, "movecount");
    t->strafecount = c.I16(rows, "strafecount");
    c.Skip(2);
    t->target = c.I32(rows, "target");
    t->reactiontime = c.I16(rows, "reactiontime");
    t->threshold = c.I16(rows, "threshold");
    t->pursuecount = c.I16(rows, "pursuecount");
    t->gear = c.I16(rows, "gear");
    t->player = c.I32(rows, "player");
    t->lastlook = c.I16(rows, "lastlook");
    t->spawn[0] = c.I16(spawn, "x");
    t->spawn[1] = c.I16(spawn, "y");
    t->spawn[2] = c.I16(spawn, "angle");
    t->spawn[3] = c.I16(spawn, "type");
    t->spawn[4] = c.I16(spawn, "options");
    t->tracer = c.I32(rows, "tracer");
    t->lastenemy = c.I32(rows, "lastenemy");
    t->above_thing = c.I32(rows, "above_thing");
    t->below_thing = c.I32(rows, "below_thing");
    if (v >= 1)
    {
        t->friction = c.I32(rows, "friction");
        t->movefactor = c.I32(rows, "movefactor");
    }
    c.I32();   // touching_sectorlist
    if (v >= 1)
    {
        t->interp = c.I32(rows, "interp");
        t->oldx = c.I32(rows, "oldx");
        t->oldy = c.I32(rows, "oldy");
        t->oldz = c.I32(rows, "oldz");
        t->oldangle = c.I32(rows, "oldangle");
    }
    t->bloodcolor = v >= 2 ? c.I32(rows, "bloodcolor") : 0;
    if (v >= 8)
    {
        t->altsprite = c.I32(rows, "altsprite");
        t->altframe = c.I32(rows, "altframe");
        t->altstate = c.I32(rows, "altstate");
        t->alttics = c.I32(rows, "alttics");
        t->isvisual = c.I32(rows, "isvisual");
    }
    else
    {
        t->altsprite = t->altframe = t->alttics = -1;
        t->altstate = 0;
        t->isvisual = 0;
    }
    t->gentranmap_pct = v >= 9 ? c.S8(rows, "gentranmap_pct") : -1;
}

bool Fail(std::string *error, const char *text)
{
    *error = text;
    return false;
}

bool Truncated(std::string *error, const char *where)
{
    char text[96];
    std::snprintf(text, sizeof(text), "The file ends inside its %s", where);
    *error = text;
    return false;
}

// The end of a section: false with the reason when the file ends inside
// it or a value of it lies outside its row.
bool SectionRead(const Cursor &c, const char *where, std::string *error)
{
    if (!c.ok)
    {
        return Truncated(error, where);
    }
    if (!c.fault.empty())
    {
        return Fail(error, c.fault.c_str());
    }
    return true;
}

bool InRange(int32_t value, int32_t low, int64_t high_exclusive)
{
    return value >= low && value < high_exclusive;
}

bool BadIndex(std::string *error, const char *what, int32_t value)
{
    char text[96];
    std::snprintf(text, sizeof(text), "Wrong %s index: %d", what, value);
    *error = text;
    return false;
}

// Index fields of the special classes: sector fields and line fields by
// position in the class's rows (-1 none).
struct SpecialRefs
{
    int sector;
    int line;
};
constexpr SpecialRefs special_refs[14] = {
    {1, -1}, {1, 7}, {2, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1},
    {1, -1}, {-1, -1}, {-1, -1}, {0, -1}, {-1, -1}, {-1, -1}, {-1, 0},
};

// Thinker kind (the archive's numbering) and name of each class of the
// special section; -1 for the end byte and the switch.
struct SpecialClass
{
    int kind;
    const char *name;
};
constexpr SpecialClass special_classes[14] = {
    {2, "ceiling's"},       {4, "door's"},        {6, "floor's"},    {8, "lift's"},      {10, "light flash's"},
    {11, "strobe's"},       {12, "glow's"},       {13, "elevator's"}, {15, "scroller's"}, {16, "pusher's"},
    {17, "fire flicker's"}, {-1, ""},             {18, "friction's"}, {-1, "switch's"},
};

// The fields of a special class after its thinker header, in stored
// order: the rows of its record in the archive's tables (a switch's are a
// switch timer's).  Each is an i32, but a flat number is an i16 followed by
// 2 unused bytes.
archive_fields_t SpecialRows(int cls)
{
    if (cls == 13)
    {
        return archive_button_fields;
    }
    return cls >= 0 && cls < static_cast<int>(std::size(special_classes)) && special_classes[cls].kind >= 0
               ? P_ArchiveKindFields(special_classes[cls].kind)
               : archive_fields_t{};
}

bool CheckSpecial(const binsave_special_t &s, const binsave_level_t &level, size_t things, std::string *error)
{
    const SpecialRefs refs = special_refs[s.cls];
    if (refs.sector >= 0 && !InRange(s.fields[refs.sector], 0, level.numsectors))
    {
        return BadIndex(error, "sector", s.fields[refs.sector]);
    }
    if (refs.line >= 0)
    {
        const int32_t line = s.fields[refs.line];
        // A door's line may be -1 (none) unless the door lights its
        // tagged sectors (field 8).
        if (!InRange(line, s.cls == 1 ? -1 : 0, level.numlines) || (s.cls == 1 && !P_DoorLightHasLine(line, s.fields[8])))
        {
            return BadIndex(error, "line", line);
        }
    }
    if (s.cls == 9)
    {
        // Pusher: source thing number and affectee sector.
        if (!InRange(s.fields[1], 0, static_cast<int64_t>(things) + 1))
        {
            return BadIndex(error, "thing", s.fields[1]);
        }
        if (!InRange(s.fields[8], 0, level.numsectors))
        {
            return BadIndex(error, "sector", s.fields[8]);
        }
    }
    if (s.cls == 8)
    {
        // Scroller: a side or a sector by its type, and -1 or a control sector.
        const int32_t type = s.fields[8];
        const bool side = type == 0 || (type >= 5 && type <= 7);
        if (!InRange(s.fields[2], 0, side ? level.numsides : level.numsectors))
        {
            return BadIndex(error, side ? "side" : "sector", s.fields[2]);
        }
        if (!InRange(s.fields[3], -1, level.numsectors))
        {
            return BadIndex(error, "sector", s.fields[3]);
        }
    }
    if (s.cls == 12 && !InRange(s.fields[2], 0, level.numsectors))
    {
        return BadIndex(error, "sector", s.fields[2]);
    }
    return true;
}

bool CheckPlayer(const binsave_player_t &p, const binsave_level_t &level, std::string *error)
{
    for (const binsave_psprite_t &psp : p.psprites)
    {
        if (psp.state >= level.num_states)
        {
            return BadIndex(error, "state", psp.state);
        }
    }
    return true;
}

bool CheckThing(const binsave_thing_t &t, const binsave_level_t &level, size_t count, std::string *error)
{
    if (!InRange(t.type, 0, level.num_mobj_types))
    {
        return BadIndex(error, "thing type", t.type);
    }
    if (!InRange(t.state, 0, level.num_states))
    {
        return BadIndex(error, "state", t.state);
    }
    if (t.altstate > 0 && t.altstate >= level.num_altstates)
    {
        return BadIndex(error, "alternative state", t.altstate);
    }
    if (!InRange(t.player, 0, 5))
    {
        return BadIndex(error, "player", t.player);
    }
    for (int32_t ref : {t.target, t.tracer, t.lastenemy, t.above_thing, t.below_thing})
    {
        if (!InRange(ref, 0, static_cast<int64_t>(count) + 1))
        {
            return BadIndex(error, "thing", ref);
        }
    }
    if (t.gentranmap_pct > 100)
    {
        return BadIndex(error, "translucency", t.gentranmap_pct);
    }
    return true;
}

}  // namespace

int P_BinaryVersion(const byte *data, size_t length)
{
    if (length < 40)
    {
        return -1;
    }
    char version[17] = {};
    std::memcpy(version, data + 24, 16);
    for (int i = 0; i < static_cast<int>(std::size(versions)); ++i)
    {
        if (std::strcmp(version, versions[i]) == 0)
        {
            return i;
        }
    }
    return -1;
}

int P_BinarySpecialKind(int cls)
{
    return cls >= 0 && cls < static_cast<int>(std::size(special_classes)) ? special_classes[cls].kind : -1;
}

int P_BinarySpecialSize(int cls)
{
    const archive_fields_t rows = SpecialRows(cls);
    return rows.empty() ? -1 : static_cast<int>(rows.size() * 4);
}

namespace
{

// The header from offset 40 on; the cursor starts there.
bool ReadHeader(Cursor &c, int version, binsave_header_t *h, std::string *error)
{
    const archive_fields_t rows = archive_value_fields;
    const byte *data = c.data;
    *h = {};
    h->version = version;
    const bool stored = version >= 2;
    h->demo_version = stored ? c.U8() : 203;
    h->compatibility = c.U8(rows, "compatibility");
    h->skill = c.U8(rows, "gameskill");
    h->episode = c.U8(rows, "gameepisode");
    h->map = c.U8(rows, "gamemap");
    h->signature = static_cast<uint64_t>(c.I64());
    // The data-file list runs to its NUL, which must lie inside the file.
    if (c.ok)
    {
        const void *nul = std::memchr(data + c.pos, 0, c.Left());
        if (!nul)
        {
            return Truncated(error, "header");
        }
        const size_t n = static_cast<const byte *>(nul) - (data + c.pos);
        h->wadfiles.assign(reinterpret_cast<const char *>(data + c.pos), n);
        c.pos += n + 1;
    }
    for (int &p : h->playeringame)
    {
        p = c.U8(rows, "playeringame");
    }
    c.Skip(28);
    h->zomusnum = c.S8(rows, "zomusnum");
    h->options = c.pos;
    if (h->demo_version <= 220)
    {
        h->options_size = GAME_OPTION_SIZE;
    }
    else
    {
        if (!c.Need(TVQ21_OPTION_HEADER))
        {
            return Truncated(error, "header");
        }
        const int count = data[c.pos + 20];
        if (count > TVQ21_OPTION_COMPS)
        {
            return Fail(error, "Encountered unknown tvq21 compatibility options!");
        }
        h->options_size = static_cast<size_t>(TVQ21_OPTION_HEADER + count);
    }
    if (h->demo_version <= 220 && c.Need(h->options_size))
    {
        // Layout A from demo version 203 on keeps the beta switch at 17.
        h->beta = h->demo_version >= 203 && data[c.pos + 17] != 0;
    }
    c.Skip(h->options_size);
    h->leveltime = c.I32(rows, "leveltime");
    h->basetic = c.U8(rows, "sarn_basetic");
    h->body = c.pos;
    if (!c.ok)
    {
        return Truncated(error, "header");
    }
    return true;
}

// The header, each value held to its row: the first outside it refuses
// the file, before the loader asks or changes anything.
bool ReadCheckedHeader(Cursor &c, int version, binsave_header_t *h, std::string *error)
{
    c.what = "header's";
    return ReadHeader(c, version, h, error) && SectionRead(c, "header", error);
}

}  // namespace

bool P_ReadBinaryHeader(const byte *data, size_t length, int version, binsave_header_t *h, std::string *error)
{
    // The description and the version string come first.
    if (length < 40)
    {
        *h = {};
        return Truncated(error, "header");
    }
    Cursor c{data, length, 40};
    return ReadCheckedHeader(c, version, h, error);
}

bool P_ParseBinarySave(const byte *data, size_t length, int version, const binsave_level_t &level, bool strict,
                       bool sx_fix, binsave_t *s, std::string *error, std::vector<binsave_field_t> *layout)
{
    if (length < 40)
    {
        s->header = {};
        return Truncated(error, "header");
    }
    Cursor c{data, length, 40};
    c.layout = layout;
    if (!ReadCheckedHeader(c, version, &s->header, error))
    {
        return false;
    }
    // A forced load of an unknown version is read like the oldest one.
    const int v = version < 0 ? 0 : version;

    for (int i = 0; i < 4; ++i)
    {
        s->present[i] = s->header.playeringame[i] != 0;
        if (s->present[i])
        {
            c.Pad();
            ReadPlayer(c, v, strict, sx_fix, &s->players[i]);
            if (!SectionRead(c, "players", error))
            {
                return false;
            }
            if (!CheckPlayer(s->players[i], level, error))
            {
                return false;
            }
        }
    }

    c.Pad();
    s->sectors.resize(static_cast<size_t>(level.numsectors));
    const archive_fields_t sector_rows = archive_sector_fields;
    c.what = "sector's";
    for (binsave_sector_t &sec : s->sectors)
    {
        sec.floorheight = c.I32(sector_rows, "floorheight");
        sec.ceilingheight = c.I32(sector_rows, "ceilingheight");
        sec.floorpic = c.I16(sector_rows, "floorpic");
        sec.ceilingpic = c.I16(sector_rows, "ceilingpic");
        sec.lightlevel = c.I16(sector_rows, "lightlevel");
        sec.special = c.I16(sector_rows, "special");
        sec.tag = c.I16(sector_rows, "tag");
    }
    s->lines.resize(static_cast<size_t>(level.numlines));
    const archive_fields_t line_rows = archive_line_fields;
    const archive_fields_t side_rows = archive_side_fields;
    for (size_t i = 0; i < s->lines.size(); ++i)
    {
        binsave_line_t &line = s->lines[i];
        c.what = "line's";
        line.flags = static_cast<int16_t>(c.U16(line_rows, "flags"));
        line.special = c.I16(line_rows, "special");
        line.tag = c.I16();   // the JSON archive keeps no line tags
        c.what = "side's";
        for (int side = 0; side < 2; ++side)
        {
            line.sides[side] = {};
            if (i < level.line_sides.size() && level.line_sides[i] & (1 << side))
            {
                binsave_side_t &sd = line.sides[side];
                sd.textureoffset = c.I32(side_rows, "textureoffset");
                sd.rowoffset = c.I32(side_rows, "rowoffset");
                sd.toptexture = c.I16(side_rows, "toptexture");
                sd.bottomtexture = c.I16(side_rows, "bottomtexture");
                sd.midtexture = c.I16(side_rows, "midtexture");
                for (int16_t texture : {sd.toptexture, sd.bottomtexture, sd.midtexture})
                {
                    if (c.ok && !InRange(texture, 0, level.num_textures))
                    {
                        return BadIndex(error, "texture", texture);
                    }
                }
            }
        }
    }
    if (!SectionRead(c, "sectors and lines", error))
    {
        return false;
    }

    // Things: the first pass finds the records and the end byte, the second
    // checks their references once the count is known.
    s->brain[0] = c.I32();
    s->brain[1] = c.I32();
    s->things.clear();
    for (;;)
    {
        const uint8_t cls = c.U8();
        if (!c.ok)
        {
            return Truncated(error, "things");
        }
        if (cls == 0)
        {
            break;
        }
        if (cls != 1)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "Unknown tclass %i in savegame", cls);
            return Fail(error, text);
        }
        c.Pad();
        binsave_thing_t t;
        ReadThing(c, v, &t);
        if (!SectionRead(c, "things", error))
        {
            return false;
        }
        s->things.push_back(t);
    }
    for (const binsave_thing_t &t : s->things)
    {
        if (!CheckThing(t, level, s->things.size(), error))
        {
            return false;
        }
    }
    s->soundtargets.resize(static_cast<size_t>(level.numsectors));
    for (int32_t &target : s->soundtargets)
    {
        target = c.I32(sector_rows, "soundtarget");   // a thing number; out of range means none
    }
    if (!c.ok)
    {
        return Truncated(error, "things");
    }

    s->specials.clear();
    for (;;)
    {
        const uint8_t cls = c.U8();
        if (!c.ok)
        {
            return Truncated(error, "specials");
        }
        if (cls == 11)
        {
            break;
        }
        if (cls > 13)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "Unknown tclass %i in savegame", cls);
            return Fail(error, text);
        }
        binsave_special_t sp;
        sp.cls = cls;
        sp.function = 0;
        if (cls != 8 && cls != 9)
        {
            c.Pad();
        }
        if (cls != 13)
        {
            c.Skip(8);
            sp.function = c.I32();
            c.Skip(12);
        }
        const archive_fields_t rows = SpecialRows(cls);
        c.what = special_classes[cls].name;
        for (const archive_field_t &f : rows)
        {
            if (f.kind == AF_FLAT)
            {
                sp.fields.push_back(c.Read<int16_t>(&f));
                c.Skip(2);
            }
            else
            {
                sp.fields.push_back(c.Read<int32_t>(&f));
            }
        }
        if (!SectionRead(c, "specials", error))
        {
            return false;
        }
        if (!CheckSpecial(sp, level, s->things.size(), error))
        {
            return false;
        }
        s->specials.push_back(std::move(sp));
    }

    const archive_fields_t values = archive_value_fields;
    c.what = "";
    c.Ints(values, "seeds", s->seeds, 62);
    s->rndindex = c.I32(values, "rndindex");
    s->prndindex = c.I32(values, "prndindex");
    s->automapactive = c.I32(values, "automapactive");
    s->viewactive = c.I32(values, "viewactive");
    s->followplayer = c.I32(values, "followplayer");
    s->automap_grid = c.I32(values, "automap_grid");
    const int32_t marks = c.I32();
    if (!SectionRead(c, "automap", error))
    {
        return false;
    }
    const uint64_t mark_size = v == 0 ? 8 : v >= 10 ? 20 : 16;
    if (marks < 0 || static_cast<uint64_t>(marks) * mark_size > c.Left())
    {
        return Truncated(error, "automap marks");
    }
    if (marks > ARCHIVE_MAX_MARKS)
    {
        return Fail(error, "The file holds more automap marks than a save may bring");
    }
    s->marks.resize(static_cast<size_t>(marks));
    for (binsave_mark_t &m : s->marks)
    {
        if (v == 0)
        {
            m.x = c.I32();
            m.y = c.I32();
        }
        else
        {
            m.x = c.I64();
            m.y = c.I64();
        }
        m.colour = v >= 10 ? c.I32() : 0;
    }
    if (c.U8() != END_MARKER || !c.ok)
    {
        return Fail(error, "Bad savegame");
    }

    // Trailing fields, each only when the file still holds it.
    binsave_trailer_t &t = s->trailer;
    t = {};
    if ((t.has_totalleveltimes = c.Left() >= 4))
    {
        t.totalleveltimes = c.I32(values, "totalleveltimes");
    }
    if ((t.has_music = c.Left() >= 8))
    {
        std::memcpy(t.music, data + c.pos, 8);
        c.pos += 8;
    }
    if ((t.has_kill_requirement = c.Left() >= 4))
    {
        t.kill_requirement = c.I32(values, "max_kill_requirement");
    }
    if (v >= 3 && v <= 4 && c.Left() >= 4)
    {
        c.I32();
    }
    if (v >= 4 && (t.has_milestones = c.Left() >= 4))
    {
        t.milestones = c.I32(values, "complete_milestones");
    }
    if (v >= 6)
    {
        static const char *const skill_keys[10] = {
            "custom_skill_things",   "custom_skill_coopspawns", "custom_skill_nomonsters",
            "custom_skill_doubleammo", "custom_skill_halfplayerdamage", "custom_skill_slowbrain",
            "custom_skill_fast",     "custom_skill_respawn",    "custom_skill_aggromonsters",
            "custom_skill_x2monsters"};
        static const char *const loadout_keys[7] = {
            "initial_loadout_mohealth",  "initial_loadout_health",      "initial_loadout_armorpoints",
            "initial_loadout_armortype", "initial_loadout_backpack",    "initial_loadout_readyweapon",
            "initial_loadout_lastweapon"};
        if (c.Left() >= 36)
        {
            for (int i = 0; i < 9; ++i)
            {
                t.custom_skill[i] = c.I32(values, skill_keys[i]);
            }
            t.custom_skill_count = 9;
        }
        if (v >= 7 && t.custom_skill_count == 9 && c.Left() >= 4)
        {
            t.custom_skill[t.custom_skill_count] = c.I32(values, skill_keys[t.custom_skill_count]);
            ++t.custom_skill_count;
        }
        while (t.loadout_count < 7 && c.Left() >= 4)
        {
            t.loadout[t.loadout_count] = c.I32(values, loadout_keys[t.loadout_count]);
            ++t.loadout_count;
        }
        static const struct
        {
            const char *key;
            int count;
        } groups[] = {{"initial_loadout_weaponowned", 9}, {"initial_loadout_ammo", 4}, {"initial_loadout_maxammo", 4}};
        for (const auto &group : groups)
        {
            if (t.loadout_count + group.count > 24 || c.Left() < static_cast<size_t>(group.count) * 4
                || t.loadout_count < 7)
            {
                break;
            }
            c.Ints(values, group.key, t.loadout + t.loadout_count, group.count);
            t.loadout_count += group.count;
        }
    }
    if (!c.fault.empty())
    {
        return Fail(error, c.fault.c_str());
    }
    return true;
}
