// Lays out older binary saves byte by byte (see binsave_builder.h).
#include "support/binsave_builder.h"

#include <cstring>

#include "state/p_records.h"

namespace kvtest
{

namespace
{

// Serialises a BinSave into the byte layout of one chosen save version, taking sectors, lines and
// sides from the level currently loaded. Build writes the sections strictly in file order through
// Out, calling Player and Thing for the larger records, and fields that came with later versions
// are guarded by tests on v. The format has no section table, so an added, dropped or reordered
// write shifts everything after it. The index in this table is the version number those tests use,
// so its order matters.
const char *const version_strings[] = {
    "TVQ 203",      "Quib 5.1.0",   "Quib 6.0.0",   "Kestro 2.0.0", "Kestro 2.1.0", "Kestro 2.4.0",
    "Kestro 3.2.0", "Kestro 3.3.0", "Kestro 4.0.0", "Kestro 4.5.0", "Kestro 4.6.0",
};

// Growing output buffer that stores integers low byte first, whatever the host's byte order:
// I16(0x1234) appends 34 12.
struct Out
{
    std::vector<uint8_t> b;
    void U8(int v) { b.push_back(static_cast<uint8_t>(v)); }
    void I16(int v)
    {
        U8(v);
        U8(v >> 8);
    }
    void I32(int32_t v)
    {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
        {
            U8(static_cast<int>(u >> (8 * i)));
        }
    }
    void Zeros(size_t n) { b.insert(b.end(), n, 0); }
    // Aligns to 4 bytes counted from the start of the file: size 50 gets 2 zero bytes, size 52
    // none.
    void Pad() { Zeros((4 - (b.size() & 3)) & 3); }
};

// The record grows with the version: 16 bytes at 0, 24 from 1, 36 from 3 and 44 from 9.
void Psprite(Out &o, int v, const BinSave &s)
{
    o.I32(0);   // state
    o.I32(-1);  // tics
    o.I32(s.sx);
    o.I32(s.sy);
    if (v >= 1)
    {
        o.I32(s.sx + 5);
        o.I32(s.sy + 5);
    }
    if (v >= 3)
    {
        o.I32(0);
        o.I32(0);
        o.I32(0);
    }
    if (v >= 9)
    {
        o.I32(s.sxf);
        o.I32(0);
    }
}

void Player(Out &o, int v, const BinSave &s)
{
    o.I32(0);        // mo
    o.I32(0);        // playerstate: alive
    o.Zeros(8);      // ticcmd
    // The first two values are 41 in 16.16 fixed point.
    const int32_t nine[] = {41 << 16, 41 << 16, 0, 0, 0, 0, 77, 12, 1};
    for (int32_t x : nine)
    {
        o.I32(x);
    }
    o.Zeros(24 + 24);   // powers, cards
    o.I32(0);           // backpack
    o.Zeros(16);        // frags
    o.I32(1);           // readyweapon: pistol
    o.I32(10);          // pendingweapon: no change
    for (int i = 0; i < 9; ++i)
    {
        o.I32(i < 2);
    }
    for (int i = 0; i < 4; ++i)
    {
        o.I32(i == 0 ? 50 : 0);
    }
    for (int i = 0; i < 4; ++i)
    {
        o.I32(200);
    }
    o.Zeros(28);       // attackdown .. secretcount
    o.I32(0);          // message
    o.Zeros(8);        // damagecount, bonuscount
    o.I32(0);          // attacker
    o.Zeros(12);       // extralight, fixedcolormap, colormap
    Psprite(o, v, s);
    Psprite(o, v, s);
    o.I32(0);          // didsecret
    if (v >= 1)
    {
        o.I32(41 << 16);
    }
    if (v >= 5)
    {
        o.Zeros(16);
    }
    // The optional blocks follow file order, not version order: this one comes before those of
    // versions 3 and 4. The count goes first; the default list writes 1, 1, 2.
    if (v >= 7)
    {
        o.I32(static_cast<int32_t>(s.visited.size()));
        for (const auto &[episode, map] : s.visited)
        {
            o.I32(episode);
            o.I32(map);
        }
    }
    if (v >= 3)
    {
        o.Zeros(8);
    }
    if (v >= 4)
    {
        o.I32(2);
    }
}

// Takes 188 bytes at version 0, 216 from 1, 224 from 2, 244 from 8 and 245 from 9. The odd last
// size is harmless to alignment because the caller pads after the next class byte.
void Thing(Out &o, int v, const BinThing &t)
{
    o.Zeros(24);
    o.I32(t.x);
    o.I32(t.y);
    o.I32(t.z);
    o.Zeros(8);
    o.I32(0);   // angle
    o.I32(t.sprite);
    o.I32(t.frame);
    o.Zeros(12);
    const int32_t ten[] = {0, 128 << 16, 0, t.radius, 56 << 16, 0, 0, 0, 0, t.type};
    for (int32_t x : ten)
    {
        o.I32(x);
    }
    o.I32(0);   // info
    o.I32(-1);  // tics
    o.I32(t.state);
    o.I32(t.flags);
    if (v >= 2)
    {
        o.I32(0);
    }
    o.I32(0);   // intflags
    o.I32(t.health);
    o.I16(t.movedir);
    // With the 2 bytes of movedir this makes 8, so target starts on a multiple of 4 within the
    // record.
    o.Zeros(4 + 2);
    o.I32(t.target);
    o.Zeros(8);
    o.I32(t.player);
    o.I16(t.lastlook);
    o.Zeros(10);   // spawn point
    o.Zeros(16);   // tracer, lastenemy, above_thing, below_thing
    if (v >= 1)
    {
        o.I32(t.friction);
        o.I32(t.movefactor);
    }
    o.I32(0);   // touching_sectorlist
    if (v >= 1)
    {
        o.I32(0);
        o.I32(t.x);
        o.I32(t.y);
        o.I32(t.z);
        o.I32(0);
    }
    if (v >= 2)
    {
        o.I32(0);
    }
    if (v >= 8)
    {
        o.I32(-1);
        o.I32(-1);
        o.I32(t.altstate);
        o.I32(-1);
        o.I32(0);
    }
    if (v >= 9)
    {
        o.U8(0xff);   // no translucency
    }
}

// Special fields whose stored form is an i16 texture and 2 unused bytes.
bool IsTexture(int cls, size_t field)
{
    // Fields are counted from 0 within BinSpecial::fields, after the common header.
    return (cls == 0 && field == 9) || (cls == 2 && field == 6);
}

void Build(const BinSave &s, Out &o, size_t *end)
{
    // A negative version uses the version 0 layout under the name "Unknown". Other values must be
    // valid indexes into version_strings, at most 10.
    const int v = s.version < 0 ? 0 : s.version;
    char description[24] = "binary save";
    o.b.insert(o.b.end(), description, description + 24);
    char version[16] = {};
    // Copying at most 15 characters into the zeroed array keeps the final byte zero.
    std::strncpy(version, s.version < 0 ? "Unknown" : version_strings[s.version], 15);
    o.b.insert(o.b.end(), version, version + 16);
    // Versions 0 and 1 are fixed at 203 and store no such byte; s.demo_version counts only from
    // version 2. The result also picks the size of the options block below.
    const int demo_version = v < 2 ? 203 : s.demo_version >= 0 ? s.demo_version : 221;
    if (v >= 2)
    {
        o.U8(demo_version);
    }
    o.U8(s.compatibility);
    o.U8(s.skill);
    o.U8(s.episode);
    o.U8(s.map);
    for (int i = 0; i < 8; ++i)
    {
        o.U8(static_cast<int>(s.signature >> (8 * i)));
    }
    o.b.insert(o.b.end(), s.wadfiles.begin(), s.wadfiles.end());
    o.U8(0);
    o.U8(s.player_present);
    o.Zeros(3);    // players 2-4 absent
    o.Zeros(28);
    o.U8(0xff);    // music-cheat number -1
    // 64 bytes up to 220, otherwise 20 + 1 + 20 = 41.
    if (demo_version <= 220)
    {
        o.Zeros(64);
    }
    else
    {
        o.Zeros(20);
        o.U8(20);   // comp switches
        o.Zeros(20);
    }
    o.I32(s.leveltime);
    o.U8(0);

    if (s.player_present)
    {
        // The file names have any length, so the record's start must be realigned.
        o.Pad();
        Player(o, v, s);
    }

    o.Pad();
    for (int i = 0; i < numsectors; ++i)
    {
        const sector_t &sec = sectors[i];
        o.I32(sec.floorheight);
        o.I32(sec.ceilingheight);
        o.I16(sec.floorpic);
        o.I16(sec.ceilingpic);
        o.I16(sec.lightlevel);
        o.I16(sec.special);
        o.I16(sec.tag);
    }
    for (int i = 0; i < numlines; ++i)
    {
        const line_t &line = lines[i];
        o.I16(line.flags);
        o.I16(line.special);
        o.I16(line.tag);
        for (int k = 0; k < 2; ++k)
        {
            // An absent side writes nothing and leaves no mark, so a one-sided line takes 6 + 14 =
            // 20 bytes and a two-sided one 34. Only the level's own lines tell them apart.
            if (line.sidenum[k] != -1)
            {
                const side_t &side = sides[line.sidenum[k]];
                o.I32(side.textureoffset);
                o.I32(side.rowoffset);
                o.I16(side.toptexture);
                o.I16(side.bottomtexture);
                o.I16(side.midtexture);
            }
        }
    }

    o.I32(s.brain_easy);
    o.I32(s.brain_targeton);
    for (const BinThing &t : s.things)
    {
        o.U8(t.tclass);
        o.Pad();
        Thing(o, v, t);
    }
    // Stands where the next class byte would be and so ends the thing list.
    o.U8(0);
    for (int i = 0; i < numsectors; ++i)
    {
        // One value per sector whatever the list's length: {5} in a three-sector level gives 5, 0,
        // 0.
        o.I32(static_cast<size_t>(i) < s.soundtargets.size() ? s.soundtargets[static_cast<size_t>(i)] : 0);
    }

    for (const BinSpecial &sp : s.specials)
    {
        o.U8(sp.cls);
        // Classes 8 and 9 follow their class byte without padding, and class 13 lacks the 24-byte
        // header that the others start with.
        if (sp.cls != 8 && sp.cls != 9)
        {
            o.Pad();
        }
        if (sp.cls != 13)
        {
            o.Zeros(8);
            o.I32(sp.function);
            o.Zeros(12);
        }
        for (size_t i = 0; i < sp.fields.size(); ++i)
        {
            if (IsTexture(sp.cls, i))
            {
                o.I16(sp.fields[i]);
                o.Zeros(2);
            }
            else
            {
                o.I32(sp.fields[i]);
            }
        }
    }
    // Ends the specials in the place of a class byte, so no BinSpecial may use class 11.
    o.U8(11);

    for (int i = 0; i < 62; ++i)
    {
        // The values all differ, so a slot read from the wrong offset shows up.
        o.I32(1000 + i);
    }
    o.I32(s.rndindex);
    o.I32(23);   // prndindex
    o.Zeros(16); // automap fields
    o.I32(s.marks);
    for (int32_t i = 0; i < s.marks; ++i)
    {
        // A mark takes 8 bytes at version 0, 16 from version 1 and 20 from version 10. Mark 2 is
        // 2, -2 at first and 2, 0, -2, -1 later.
        if (v == 0)
        {
            o.I32(i);
            o.I32(-i);
        }
        else
        {
            o.I32(i);
            o.I32(0);
            o.I32(-i);
            o.I32(-1);
            if (v >= 10)
            {
                o.I32(3);
            }
        }
    }
    *end = o.b.size();
    // The offset was taken just before this write, so it indexes the marker itself.
    o.U8(s.end_marker);
    if (s.trailer)
    {
        o.I32(s.totalleveltimes);
        o.Zeros(8);   // no music lump
        o.I32(s.kill_requirement);
        // Present in versions 3 and 4 only; version 4 writes both this and milestones.
        if (v >= 3 && v <= 4)
        {
            o.I32(s.unused);
        }
        if (v >= 4)
        {
            o.I32(s.milestones);
        }
        if (v >= 6)
        {
            o.Zeros(v >= 7 ? 40 : 36);
            o.Zeros(24 * 4);
        }
    }
}

} // namespace

std::vector<uint8_t> BuildBinarySave(const BinSave &save)
{
    Out o;
    size_t end = 0;
    Build(save, o, &end);
    return o.b;
}

// Repeats the whole build so that the offset follows the layout. It matches an earlier file only
// if neither the save nor the loaded level has changed in between.
size_t BinarySaveEndOffset(const BinSave &save)
{
    Out o;
    size_t end = 0;
    Build(save, o, &end);
    return end;
}

} // namespace kvtest
