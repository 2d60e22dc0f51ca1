// Parsing the older binary saves: a cursor over the file's bytes whose
// every read is checked against the length, the version table, the header
// and the level state records in stored order.  Nothing of the game is
// touched here; the loader applies the records once the whole file passed.
#include "saves/p_binsave.h"

#include <cstdio>
#include <cstring>

#include "saves/g_options.h"
#include "saves/p_archive_tables.h"
#include "saves/p_saveg.h"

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
};

void ReadInts(Cursor &c, int32_t *out, int n)
{
    for (int i = 0; i < n; ++i)
    {
        out[i] = c.I32();
    }
}

void ReadPsprite(Cursor &c, int v, bool strict, bool sx_fix, binsave_psprite_t *p)
{
    *p = {};
    p->state = c.I32();
    p->tics = c.I32();
    p->sx = c.I32();
    p->sy = c.I32();
    if (v >= 1)
    {
        p->sx2 = c.I32();
        p->sy2 = c.I32();
    }
    else
    {
        p->sx2 = p->sx;
        p->sy2 = p->sy;
    }
    if (v >= 3)
    {
        p->dy = c.I32();
        p->wix = c.I32();
        p->wiy = c.I32();
    }
    if (v >= 9)
    {
        p->sxf = c.I32();
        p->syf = c.I32();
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
    c.I32();   // mo
    p->playerstate = c.I32();
    p->forwardmove = static_cast<int8_t>(c.U8());
    p->sidemove = static_cast<int8_t>(c.U8());
    p->angleturn = c.I16();
    p->consistancy = c.I16();
    p->chatchar = c.U8();
    p->buttons = c.U8();
    int32_t *const nine[] = {&p->viewz, &p->viewheight, &p->deltaviewheight, &p->bob, &p->momx,
                             &p->momy, &p->health, &p->armorpoints, &p->armortype};
    for (int32_t *f : nine)
    {
        *f = c.I32();
    }
    ReadInts(c, p->powers, 6);
    ReadInts(c, p->cards, 6);
    p->backpack = c.I32();
    ReadInts(c, p->frags, 4);
    p->readyweapon = c.I32();
    p->pendingweapon = c.I32();
    ReadInts(c, p->weaponowned, 9);
    ReadInts(c, p->ammo, 4);
    ReadInts(c, p->maxammo, 4);
    int32_t *const seven[] = {&p->attackdown, &p->usedown,   &p->cheats,     &p->refire,
                              &p->killcount,  &p->itemcount, &p->secretcount};
    for (int32_t *f : seven)
    {
        *f = c.I32();
    }
    c.I32();   // message
    p->damagecount = c.I32();
    p->bonuscount = c.I32();
    c.I32();   // attacker
    p->extralight = c.I32();
    p->fixedcolormap = c.I32();
    p->colormap = c.I32();
    ReadPsprite(c, v, strict, sx_fix, &p->psprites[0]);
    ReadPsprite(c, v, strict, sx_fix, &p->psprites[1]);
    p->didsecret = c.I32();
    p->oldviewz = v >= 1 ? c.I32() : 0;
    if (v >= 5)
    {
        p->pitch = c.I32();
        p->oldpitch = c.I32();
        p->slope = c.I32();
        p->maxkilldiscount = c.I32();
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
        p->visited.resize(static_cast<size_t>(n) * 2);
        ReadInts(c, p->visited.data(), n * 2);
    }
    p->jumptics = v >= 3 ? c.I32() : 0;
    p->crouchoffset = v >= 3 ? c.I32() : 0;
    p->lastweapon = v >= 4 ? c.I32() : (v == 3 ? 10 : -1);
}

void ReadThing(Cursor &c, int v, binsave_thing_t *t)
{
    *t = {};
    c.Skip(24);   // thinker header
    t->x = c.I32();
    t->y = c.I32();
    t->z = c.I32();
    c.Skip(8);   // snext, sprev
    t->angle = c.I32();
    t->sprite = c.I32();
    t->frame = c.I32();
    c.Skip(12);   // bnext, bprev, subsector
    int32_t *const ten[] = {&t->floorz, &t->ceilingz, &t->dropoffz, &t->radius,     &t->height,
                            &t->momx,   &t->momy,     &t->momz,     &t->validcount, &t->type};
    for (int32_t *f : ten)
    {
        *f = c.I32();
    }
    c.I32();   // info
    t->tics = c.I32();
    t->state = c.I32();
    t->flags = c.I32();
    t->has_flags2 = v >= 2;
    t->flags2 = v >= 2 ? c.I32() : 0;
    t->intflags = c.I32();
    t->health = c.I32();
    t->movedir = c.I16();
    t->movecount = c.I16();
    t->strafecount = c.I16();
    c.Skip(2);
    t->target = c.I32();
    t->reactiontime = c.I16();
    t->threshold = c.I16();
    t->pursuecount = c.I16();
    t->gear = c.I16();
    t->player = c.I32();
    t->lastlook = c.I16();
    for (int16_t &s : t->spawn)
    {
        s = c.I16();
    }
    t->tracer = c.I32();
    t->lastenemy = c.I32();
    t->above_thing = c.I32();
    t->below_thing = c.I32();
    if (v >= 1)
    {
        t->friction = c.I32();
        t->movefactor = c.I32();
    }
    c.I32();   // touching_sectorlist
    if (v >= 1)
    {
        t->interp = c.I32();
        t->oldx = c.I32();
        t->oldy = c.I32();
        t->oldz = c.I32();
        t->oldangle = c.I32();
    }
    t->bloodcolor = v >= 2 ? c.I32() : 0;
    if (v >= 8)
    {
        t->altsprite = c.I32();
        t->altframe = c.I32();
        t->altstate = c.I32();
        t->alttics = c.I32();
        t->isvisual = c.I32();
    }
    else
    {
        t->altsprite = t->altframe = t->alttics = -1;
        t->altstate = 0;
        t->isvisual = 0;
    }
    t->gentranmap_pct = v >= 9 ? static_cast<int8_t>(c.U8()) : -1;
}

// Field layout of each special class after its thinker header: 'i' an i32,
// 't' an i16 texture followed by 2 unused bytes.
constexpr const char *special_layouts[14] = {
    "iiiiiiiiitiiii",   // 0 ceiling mover
    "iiiiiiiii",        // 1 door
    "iiiiiitii",        // 2 floor mover
    "iiiiiiiiiiii",     // 3 lift
    "iiiiii",           // 4 light flash
    "iiiiii",           // 5 strobe
    "iiii",             // 6 glow
    "iiiiii",           // 7 elevator
    "iiiiiiiii",        // 8 scroller
    "iiiiiiiii",        // 9 pusher
    "iiii",             // 10 fire flicker
    nullptr,            // 11 end
    "iii",              // 12 friction
    "iiii",             // 13 switch (no thinker header)
};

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

// A value checked against the range its field has in the archive's tables,
// shared with the JSON loader.
struct Ranged
{
    const char *key;
    int64_t value;
};

bool FieldFits(const archive_field_t &f, const char *what, int64_t value, std::string *error)
{
    if (P_ValueFits(f, value))
    {
        return true;
    }
    char text[160];
    std::snprintf(text, sizeof(text), "The file's %s %s is not a value the game has: %lld (%d to %d)", what, f.key,
                  static_cast<long long>(value), f.low, f.high);
    *error = text;
    return false;
}

bool InFieldRanges(archive_fields_t fields, const char *what, std::initializer_list<Ranged> values, std::string *error)
{
    for (const Ranged &r : values)
    {
        const archive_field_t *f = P_FindField(fields, r.key);
        if (f && !FieldFits(*f, what, r.value, error))
        {
            return false;
        }
    }
    return true;
}

// Each element of a fixed array of the player record.
bool InArrayRange(const char *key, const int32_t *values, int count, std::string *error)
{
    for (int i = 0; i < count; ++i)
    {
        if (!InFieldRanges(archive_player_fields, "player's", {{key, values[i]}}, error))
        {
            return false;
        }
    }
    return true;
}

// Index fields of the special classes: sector fields and line fields by
// position in special_layouts (-1 none).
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

bool CheckSpecial(const binsave_special_t &s, const binsave_level_t &level, size_t things, std::string *error)
{
    // The values of each field in the range the archive's table gives it
    // (the fields are stored in the table's order).
    const SpecialClass &sc = special_classes[s.cls];
    const archive_fields_t fields = s.cls == 13 ? archive_button_fields : P_ArchiveKindFields(sc.kind);
    for (size_t i = 0; i < fields.size() && i < s.fields.size(); ++i)
    {
        if (P_IsPlainKind(fields[i].kind) && !FieldFits(fields[i], sc.name, s.fields[i], error))
        {
            return false;
        }
    }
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

bool CheckPlayer(const binsave_player_t &p, int v, const binsave_level_t &level, std::string *error)
{
    const int64_t lastweapon = v >= 3 ? p.lastweapon : 0;
    if (!InFieldRanges(archive_player_fields, "player's",
                       {{"playerstate", p.playerstate},   {"viewz", p.viewz},
                        {"viewheight", p.viewheight},     {"deltaviewheight", p.deltaviewheight},
                        {"bob", p.bob},                   {"momx", p.momx},
                        {"momy", p.momy},                 {"health", p.health},
                        {"armorpoints", p.armorpoints},   {"readyweapon", p.readyweapon},
                        {"pendingweapon", p.pendingweapon}, {"refire", p.refire},
                        {"killcount", p.killcount},       {"itemcount", p.itemcount},
                        {"secretcount", p.secretcount},   {"damagecount", p.damagecount},
                        {"bonuscount", p.bonuscount},     {"extralight", p.extralight},
                        {"fixedcolormap", p.fixedcolormap}, {"oldviewz", p.oldviewz},
                        {"maxkilldiscount", p.maxkilldiscount}, {"jumptics", p.jumptics},
                        {"crouchoffset", p.crouchoffset}, {"lastweapon", lastweapon}},
                       error)
        || !InArrayRange("powers", p.powers, 6, error) || !InArrayRange("frags", p.frags, 4, error)
        || !InArrayRange("ammo", p.ammo, 4, error) || !InArrayRange("maxammo", p.maxammo, 4, error))
    {
        return false;
    }
    for (const binsave_psprite_t &psp : p.psprites)
    {
        if (psp.state >= level.num_states)
        {
            return BadIndex(error, "state", psp.state);
        }
        if (!InFieldRanges(archive_psprite_fields, "weapon sprite's", {{"tics", psp.tics}, {"dy", psp.dy}}, error))
        {
            return false;
        }
    }
    return true;
}

bool CheckThing(const binsave_thing_t &t, const binsave_level_t &level, size_t count, std::string *error)
{
    if (!InFieldRanges(P_ArchiveKindFields(0), "thing's",
                       {{"z", t.z},           {"floorz", t.floorz},     {"ceilingz", t.ceilingz},
                        {"dropoffz", t.dropoffz}, {"radius", t.radius}, {"height", t.height},
                        {"momx", t.momx},     {"momy", t.momy},         {"momz", t.momz},
                        {"tics", t.tics},     {"health", t.health},     {"movedir", t.movedir},
                        {"gear", t.gear},     {"lastlook", t.lastlook}, {"oldz", t.oldz},
                        {"alttics", t.alttics}},
                       error))
    {
        return false;
    }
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
    if (cls < 0 || cls > 13 || !special_layouts[cls])
    {
        return -1;
    }
    int size = 0;
    for (const char *p = special_layouts[cls]; *p; ++p)
    {
        size += 4;
    }
    return size;
}

bool P_ReadBinaryHeader(const byte *data, size_t length, int version, binsave_header_t *h, std::string *error)
{
    *h = {};
    // The description and the version string come first.
    if (length < 40)
    {
        return Truncated(error, "header");
    }
    Cursor c{data, length, 40};
    h->version = version;
    const bool stored = version >= 2;
    h->demo_version = stored ? c.U8() : 203;
    h->compatibility = c.U8();
    h->skill = c.U8();
    h->episode = c.U8();
    h->map = c.U8();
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
        p = c.U8();
    }
    c.Skip(28);
    h->zomusnum = static_cast<int8_t>(c.U8());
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
    h->leveltime = c.I32();
    h->basetic = c.U8();
    h->body = c.pos;
    if (!c.ok)
    {
        return Truncated(error, "header");
    }
    return true;
}

bool P_ParseBinarySave(const byte *data, size_t length, int version, const binsave_level_t &level, bool strict,
                       bool sx_fix, binsave_t *s, std::string *error)
{
    if (!P_ReadBinaryHeader(data, length, version, &s->header, error))
    {
        return false;
    }
    // A forced load of an unknown version is read like the oldest one.
    const int v = version < 0 ? 0 : version;
    Cursor c{data, length, s->header.body};

    for (int i = 0; i < 4; ++i)
    {
        s->present[i] = s->header.playeringame[i] != 0;
        if (s->present[i])
        {
            c.Pad();
            ReadPlayer(c, v, strict, sx_fix, &s->players[i]);
            if (!c.ok)
            {
                return Truncated(error, "players");
            }
            if (!CheckPlayer(s->players[i], v, level, error))
            {
                return false;
            }
        }
    }

    c.Pad();
    s->sectors.resize(static_cast<size_t>(level.numsectors));
    for (binsave_sector_t &sec : s->sectors)
    {
        sec.floorheight = c.I32();
        sec.ceilingheight = c.I32();
        sec.floorpic = c.I16();
        sec.ceilingpic = c.I16();
        sec.lightlevel = c.I16();
        sec.special = c.I16();
        sec.tag = c.I16();
    }
    s->lines.resize(static_cast<size_t>(level.numlines));
    for (size_t i = 0; i < s->lines.size(); ++i)
    {
        binsave_line_t &line = s->lines[i];
        line.flags = c.I16();
        line.special = c.I16();
        line.tag = c.I16();
        for (int side = 0; side < 2; ++side)
        {
            line.sides[side] = {};
            if (i < level.line_sides.size() && level.line_sides[i] & (1 << side))
            {
                binsave_side_t &sd = line.sides[side];
                sd.textureoffset = c.I32();
                sd.rowoffset = c.I32();
                sd.toptexture = c.I16();
                sd.bottomtexture = c.I16();
                sd.midtexture = c.I16();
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
    if (!c.ok)
    {
        return Truncated(error, "sectors and lines");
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
        if (!c.ok)
        {
            return Truncated(error, "things");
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
        target = c.I32();   // out of range means none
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
        for (const char *p = special_layouts[cls]; *p; ++p)
        {
            if (*p == 't')
            {
                sp.fields.push_back(c.I16());
                c.Skip(2);
            }
            else
            {
                sp.fields.push_back(c.I32());
            }
        }
        if (!c.ok)
        {
            return Truncated(error, "specials");
        }
        if (!CheckSpecial(sp, level, s->things.size(), error))
        {
            return false;
        }
        s->specials.push_back(std::move(sp));
    }

    ReadInts(c, s->seeds, 62);
    s->rndindex = c.I32();
    s->prndindex = c.I32();
    s->automapactive = c.I32();
    s->viewactive = c.I32();
    s->followplayer = c.I32();
    s->automap_grid = c.I32();
    const int32_t marks = c.I32();
    if (!c.ok)
    {
        return Truncated(error, "automap");
    }
    if (!InFieldRanges(archive_value_fields, "random", {{"rndindex", s->rndindex}, {"prndindex", s->prndindex}}, error))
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
        t.totalleveltimes = c.I32();
    }
    if ((t.has_music = c.Left() >= 8))
    {
        std::memcpy(t.music, data + c.pos, 8);
        c.pos += 8;
    }
    if ((t.has_kill_requirement = c.Left() >= 4))
    {
        t.kill_requirement = c.I32();
    }
    if (v >= 3 && v <= 4 && c.Left() >= 4)
    {
        c.I32();
    }
    if (v >= 4 && (t.has_milestones = c.Left() >= 4))
    {
        t.milestones = c.I32();
    }
    if (v >= 6)
    {
        if (c.Left() >= 36)
        {
            ReadInts(c, t.custom_skill, 9);
            t.custom_skill_count = 9;
        }
        if (v >= 7 && t.custom_skill_count == 9 && c.Left() >= 4)
        {
            t.custom_skill[t.custom_skill_count++] = c.I32();
        }
        while (t.loadout_count < 7 && c.Left() >= 4)
        {
            t.loadout[t.loadout_count++] = c.I32();
        }
        for (int group : {9, 4, 4})
        {
            if (t.loadout_count + group > 24 || c.Left() < static_cast<size_t>(group) * 4
                || t.loadout_count < 7)
            {
                break;
            }
            ReadInts(c, t.loadout + t.loadout_count, group);
            t.loadout_count += group;
        }
    }
    return true;
}
