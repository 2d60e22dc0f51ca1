// Text maps: levels written as a TEXTMAP lump of blocks (vertex, linedef,
// sidedef, sector, thing) of key = value; assignments.  The loader parses
// every block into working arrays, then builds the level's records from
// them; the BSP comes from the ZNODES lump through the extended-node reader.
// The working thing array lives on until level set-up has spawned the
// things, then all working arrays are freed.  The same reader gives the
// check of a save of another map that map's records; there a fault
// refuses the save instead of ending the program.
//
// The namespace statement selects which keys beyond the base set a map may
// use ("vark" a few, "quib" all of them); keys of groups the namespace does
// not admit are skipped like unknown keys.  Every map states its own: the
// feature set starts empty at each load, so one map never reads differently
// because of the map loaded before it.
//
// A text map is an add-on's data and is not trusted: integers saturate to
// the int range, numbers convert to fixed point with saturation, and
// vertex, side and sector numbers are checked against their arrays before
// any record points at them.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/m_scope.h"
#include "core/sc_scanner.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "render/r_tranmap.h"
#include "world/p_levelsvc.h"
#include "world/p_scroll.h"
#include "world/p_setup.h"
#include "world/p_udmf.h"

// Feature groups of the namespaces.
enum : uint32_t
{
    // Each group takes one bit, so a namespace is a mask of groups. The feature bits run from 0 to
    // 18; a new one at bit 19 would also need UDMF_NAMESPACE_QUIB widened, because that mask is a
    // plain number.
    UDMF_THING_FRIEND = 1u << 0,
    UDMF_THING_ID_ARGS = 1u << 1,
    UDMF_THING_ALPHA = 1u << 2,
    UDMF_THING_TRANMAP = 1u << 3,
    UDMF_THING_TINT = 1u << 4,
    UDMF_LINE_PASSUSE = 1u << 5,
    UDMF_LINE_BLOCKLAND = 1u << 6,
    UDMF_LINE_ALPHA = 1u << 7,
    UDMF_LINE_TRANMAP = 1u << 8,
    UDMF_SIDE_PART_OFFSETS = 1u << 9,
    UDMF_SIDE_SCROLL = 1u << 10,
    UDMF_SIDE_LIGHT = 1u << 11,
    UDMF_SIDE_TINT = 1u << 12,
    UDMF_SECTOR_ROTATION = 1u << 13,
    UDMF_SECTOR_PANNING = 1u << 14,
    UDMF_SECTOR_SCROLL = 1u << 15,
    UDMF_SECTOR_PLANE_LIGHT = 1u << 16,
    UDMF_SECTOR_COLORMAP = 1u << 17,
    UDMF_SECTOR_TINT = 1u << 18,
    // Bit 31 lies in neither namespace mask, so ParseBlock recognises this group by comparing for
    // equality instead of testing the reader's flags.
    UDMF_BASE = 1u << 31,   // keys every namespace admits
};

// Admits just the "friend" key of things and the "passuse" key of lines on top of the base keys.
constexpr uint32_t UDMF_NAMESPACE_VARK = UDMF_THING_FRIEND | UDMF_LINE_PASSUSE;
// Nineteen one bits, which is bits 0 to 18: every feature group declared above.
constexpr uint32_t UDMF_NAMESPACE_QUIB = 0x7FFFFu;

// The working arrays of the level being loaded. UDMF_LoadMap fills them, UDMF_SpawnThings reads
// the things and then frees them all, so nothing may point into them after that.
udmf_records_t udmf;

namespace
{

// A double as a 32-bit integer, truncated toward zero and saturated (NaN
// gives 0).
int32_t SatInt(double value)
{
    // NaN has to be caught first: it compares false with both limits below and would reach the
    // cast, which is undefined for it.
    if (std::isnan(value))
    {
        return 0;
    }
    // Both limits are exact as doubles, and the comparisons include them, so whatever reaches the
    // cast is strictly inside the int range.
    if (value >= 2147483647.0)
    {
        return INT32_MAX;
    }
    if (value <= -2147483648.0)
    {
        return INT32_MIN;
    }
    return (int32_t)value;
}

// A whole number of map units as fixed point, wrapping as the classic
// loader's shift does.
fixed_t UnitsToFixed(int32_t units)
{
    // The shift is done unsigned so that large values wrap instead of overflowing a signed int:
    // 40000 units come out as 40000 - 65536 = -25536 units.
    return (fixed_t)((uint32_t)units << FRACBITS);
}

// Lowers ASCII letters in place and leaves other bytes alone, independent of the locale. Keys and
// block words pass through it, so the names they are compared with must be written in lower case.
void Lower(char *s)
{
    for (; *s; ++s)
    {
        if (*s >= 'A' && *s <= 'Z')
        {
            *s = (char)(*s - 'A' + 'a');
        }
    }
}

// One reading of a TEXTMAP.  The loader's reading (fatal) ends the program
// at the first fault with the scanner's or the loader's message; a reading
// for the save checks stops at the first fault and keeps its text instead.
// Both accept the same text token for token.  Plain arrays only: a fatal
// error may leave the reading without unwinding it.
struct TextMapReader
{
    scanner_t *s;
    bool fatal;
    // Zero until a namespace statement is read, which admits the base keys alone. Blocks that
    // stand before the statement are therefore read without its groups.
    uint32_t flags;  // key groups the namespace admits
    char name[32];   // "MAP01: TEXTMAP"
    // Set once and not cleared during a reading. Need then refuses to consume more tokens, which
    // makes the parsing loops and the value readers run out without further checks.
    bool failed;
    char fault[400];
};

// A fault at the current token: the scanner's fatal error, or its text
// with the place it was found.
bool TextFault(TextMapReader &r, const char *message)
{
    // The result is false on every path that returns, so a caller can report and leave in one
    // statement.
    if (r.fatal)
    {
        SC_Error(r.s, "%s", message);
    }
    // The first fault is the one kept; later ones would only be consequences of it.
    if (!r.failed)
    {
        // The column is printed one higher than the scanner's own count.
        snprintf(r.fault, sizeof(r.fault), "%s(%d:%d): %s", r.s->script_name, r.s->current.line,
                 r.s->current.column + 1, message);
        r.failed = true;
    }
    return false;
}

// A fault of the records: the loader's fatal error, reported under its
// function, or the text.
bool RecordFault(TextMapReader &r, const char *function, const char *format, ...) PRINTF_ATTR(3, 4);
bool RecordFault(TextMapReader &r, const char *function, const char *format, ...)
{
    // The message is formatted once for both outcomes. The buffer has the size of the reader's
    // fault text, so the copy below loses nothing more.
    char text[400];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (r.fatal)
    {
        I_ErrorInternal(function, "%s", text);
    }
    if (!r.failed)
    {
        snprintf(r.fault, sizeof(r.fault), "%s", text);
        r.failed = true;
    }
    return false;
}

// Consumes the next token, which must have the kind.
bool Need(TextMapReader &r, token_kind_t kind)
{
    // In the loader's reading a mismatch ends the program inside the scanner, so returning at all
    // means the token matched.
    if (r.fatal)
    {
        SC_MustGetToken(r.s, kind);
        return true;
    }
    // After a fault no token is touched, so callers may chain several calls and test only the last
    // result.
    if (r.failed)
    {
        return false;
    }
    if (SC_CheckToken(r.s, kind))
    {
        return true;
    }
    // The failed check left the offending token unread; it is fetched here so that both the
    // message and the reported position refer to it.
    SC_GetNextToken(r.s, 1); // the token found, for the message
    if (r.s->current.token == TOKEN_NONE)
    {
        return TextFault(r, "Unexpected end of script.");
    }
    char wanted[32];
    // Kinds below the length of the name table have a printable name; the others, such as '=' or
    // ';', are their own character.
    if (kind < arrlen(token_names))
    {
        snprintf(wanted, sizeof(wanted), "'%s'", token_names[kind]);
    }
    else
    {
        snprintf(wanted, sizeof(wanted), "'%c'", kind);
    }
    char message[160];
    // The found token is cut to 40 characters, so the whole message fits its buffer however long a
    // string the map holds.
    snprintf(message, sizeof(message), "Expected %s but got \"%.40s\" instead.", wanted, r.s->current.string);
    return TextFault(r, message);
}

// Skips the value of an unknown key (= ... ;) or an unknown block ({ ... }).
void SkipValue(TextMapReader &r)
{
    scanner_t *s = r.s;
    // Choosing by the first token lets one routine serve both callers: an unknown key inside a
    // block and an unknown word at the top level.
    if (SC_CheckToken(s, '='))
    {
        // Tokens are compared, not characters, so a semicolon inside a quoted string does not end
        // the value.
        while (SC_GetNextToken(s, 1))
        {
            if (s->current.token == ';')
            {
                return;
            }
        }
        // Running out of text is not reported here. Inside a block the next Need of ParseBlock
        // finds the end and faults.
        return;
    }
    if (!Need(r, '{'))
    {
        return;
    }
    // Counts open braces so that nested blocks are passed over whole: for "{ a { } }" the depth
    // goes 1, 2, 1, 0 and the loop stops after the last brace.
    int depth = 1;
    while (depth > 0 && SC_GetNextToken(s, 1))
    {
        if (s->current.token == '{')
        {
            ++depth;
        }
        else if (s->current.token == '}')
        {
            --depth;
        }
    }
}

// Value readers, each on the token after the key: "= value ;".  0 after a
// fault.
int32_t ScanInt(TextMapReader &r)
{
    if (!Need(r, '='))
    {
        return 0;
    }
    // The scanner delivers the sign as a token of its own, so it is taken before the number.
    const bool negative = SC_CheckToken(r.s, '-');
    if (!Need(r, TOKEN_INTEGER_CONSTANT))
    {
        return 0;
    }
    // The token's number keeps only the low 32 bits; its text gives the
    // whole value (base 0 picks hexadecimal and octal by the same prefixes
    // as the scanner), which saturates to the int range in either sign.
    const long long magnitude = strtoll(r.s->current.string, nullptr, 0);
    // The text had to be converted before this call, since reading the semicolon replaces the
    // current token.
    if (!Need(r, ';'))
    {
        return 0;
    }
    // The negation cannot overflow: the magnitude is at most the largest long long, whose negative
    // is representable. A value of -3000000000 gets through here and is then clamped to INT32_MIN.
    const long long value = negative ? -magnitude : magnitude;
    return (int32_t)std::clamp<long long>(value, INT32_MIN, INT32_MAX);
}

double ScanDouble(TextMapReader &r)
{
    if (!Need(r, '='))
    {
        return 0;
    }
    const bool negative = SC_CheckToken(r.s, '-');
    if (!Need(r, TOKEN_FLOAT_CONSTANT))
    {
        return 0;
    }
    // Copied out now because the semicolon read next becomes the current token.
    const double value = r.s->current.decimal;
    if (!Need(r, ';'))
    {
        return 0;
    }
    return negative ? -value : value;
}

// Returns the given bit for true and 0 for false or a fault. ParseBlock either sets or clears what
// it gets, so a false value changes nothing: "blocking = true; blocking = false;" leaves the bit
// set.
int32_t ScanFlag(TextMapReader &r, int bit)
{
    if (!Need(r, '=') || !Need(r, TOKEN_BOOLEAN_CONSTANT))
    {
        return 0;
    }
    const int value = r.s->current.number;
    // Need stands first so that the semicolon is consumed for a false value too; otherwise the
    // next key would start on it.
    return Need(r, ';') && value ? bit : 0;
}

// The destination must hold nine bytes: eight characters and the terminator. Longer names are cut,
// and a fault before the string leaves the default that ReadBlocks put there.
void ScanLumpName(TextMapReader &r, char *out)
{
    if (Need(r, '=') && Need(r, TOKEN_STRING_CONSTANT))
    {
        snprintf(out, 9, "%s", r.s->current.string);
        Need(r, ';');
    }
}

// The type picks both the reader and the width of the write in ParseBlock: an int32_t for integers
// and flags, a double, or a nine-byte name.
enum key_type_t
{
    KEY_INT,
    KEY_DOUBLE,
    KEY_FLAG,        // sets the bit when true
    KEY_FLAG_CLEAR,  // clears the bit when true
    KEY_NAME,
};

// One key of a block table: its name, the group that admits it, its type
// and where its value goes in the working record.
struct key_row_t
{
    // Must be lower case and shorter than 32 characters, because ParseBlock lowers the key and
    // cuts it to that size before comparing.
    const char *name;
    uint32_t group;
    key_type_t type;
    // Byte offset of the field from the start of the record. ParseBlock writes through it without
    // knowing the field's type.
    size_t offset;
    // Used by the two flag types; 0 in the other rows.
    int bit;
};

// These macros pair a key with a field of the record but do not check the field's type. An integer
// row naming a double field would compile and overwrite only part of it, so the macro must be
// chosen to match the declaration.
#define KEY_INT_ROW(rec, key, field, group) {key, group, KEY_INT, offsetof(rec, field), 0}
#define KEY_DBL_ROW(rec, key, field, group) {key, group, KEY_DOUBLE, offsetof(rec, field), 0}
#define KEY_FLAG_ROW(rec, key, field, bit, group) {key, group, KEY_FLAG, offsetof(rec, field), bit}
#define KEY_CLEAR_ROW(rec, key, field, bit, group) {key, group, KEY_FLAG_CLEAR, offsetof(rec, field), bit}
#define KEY_NAME_ROW(rec, key, field, group) {key, group, KEY_NAME, offsetof(rec, field), 0}

const key_row_t vertex_keys[] = {
    KEY_DBL_ROW(udmf_vertex_t, "x", x, UDMF_BASE),
    KEY_DBL_ROW(udmf_vertex_t, "y", y, UDMF_BASE),
};

// Keys that have no row are skipped as unknown, so of the line arguments only arg0 is read. The
// flag rows share one field, which LoadLines narrows to 16 bits.
const key_row_t linedef_keys[] = {
    KEY_INT_ROW(udmf_linedef_t, "id", id, UDMF_BASE),
    KEY_INT_ROW(udmf_linedef_t, "v1", v1, UDMF_BASE),
    KEY_INT_ROW(udmf_linedef_t, "v2", v2, UDMF_BASE),
    KEY_INT_ROW(udmf_linedef_t, "special", special, UDMF_BASE),
    KEY_INT_ROW(udmf_linedef_t, "arg0", arg0, UDMF_BASE),
    KEY_INT_ROW(udmf_linedef_t, "sidefront", sidefront, UDMF_BASE),
    KEY_INT_ROW(udmf_linedef_t, "sideback", sideback, UDMF_BASE),
    KEY_FLAG_ROW(udmf_linedef_t, "blocking", flags, ML_BLOCKING, UDMF_BASE),
    KEY_FLAG_ROW(udmf_linedef_t, "blockmonsters", flags, ML_BLOCKMONSTERS, UDMF_BASE),
    KEY_FLAG_ROW(udmf_linedef_t, "twosided", flags, ML_TWOSIDED, UDMF_BASE),
    KEY_FLAG_ROW(udmf_linedef_t, "dontpegtop", flags, ML_DONTPEGTOP, UDMF_BASE),
    KEY_FLAG_ROW(udmf_linedef_t, "dontpegbottom", flags, ML_DONTPEGBOTTOM, UDMF_BASE),
    KEY_FLAG_ROW(udmf_linedef_t, "secret", flags, ML_SECRET, UDMF_BASE),
    KEY_FLAG_ROW(udmf_linedef_t, "blocksound", flags, ML_BLOCKSOUND, UDMF_BASE),
    KEY_FLAG_ROW(udmf_linedef_t, "dontdraw", flags, ML_DONTDRAW, UDMF_BASE),
    KEY_FLAG_ROW(udmf_linedef_t, "mapped", flags, ML_MAPPED, UDMF_BASE),
    KEY_FLAG_ROW(udmf_linedef_t, "passuse", flags, ML_PASSUSE, UDMF_LINE_PASSUSE),
    KEY_FLAG_ROW(udmf_linedef_t, "blocklandmonsters", flags, ML_BLOCKLANDMONSTERS, UDMF_LINE_BLOCKLAND),
    KEY_FLAG_ROW(udmf_linedef_t, "blockplayers", flags, ML_BLOCKPLAYERS, UDMF_LINE_BLOCKLAND),
    KEY_DBL_ROW(udmf_linedef_t, "alpha", alpha, UDMF_LINE_ALPHA),
    KEY_NAME_ROW(udmf_linedef_t, "tranmap", tranmap, UDMF_LINE_TRANMAP),
};

// The light flag bits 1 to 32 are copied unchanged into the side's flags by LoadSides, so these
// numbers have to agree with the code that tests them there. The whole-side scroll speeds are
// integers, those of the three parts are doubles.
const key_row_t sidedef_keys[] = {
    KEY_INT_ROW(udmf_sidedef_t, "sector", sector, UDMF_BASE),
    KEY_INT_ROW(udmf_sidedef_t, "offsetx", offsetx, UDMF_BASE),
    KEY_INT_ROW(udmf_sidedef_t, "offsety", offsety, UDMF_BASE),
    KEY_NAME_ROW(udmf_sidedef_t, "texturetop", texturetop, UDMF_BASE),
    KEY_NAME_ROW(udmf_sidedef_t, "texturemiddle", texturemiddle, UDMF_BASE),
    KEY_NAME_ROW(udmf_sidedef_t, "texturebottom", texturebottom, UDMF_BASE),
    KEY_INT_ROW(udmf_sidedef_t, "light", light, UDMF_SIDE_LIGHT),
    KEY_INT_ROW(udmf_sidedef_t, "light_top", light_top, UDMF_SIDE_LIGHT),
    KEY_INT_ROW(udmf_sidedef_t, "light_mid", light_mid, UDMF_SIDE_LIGHT),
    KEY_INT_ROW(udmf_sidedef_t, "light_bottom", light_bottom, UDMF_SIDE_LIGHT),
    KEY_FLAG_ROW(udmf_sidedef_t, "lightabsolute", flags, 1, UDMF_SIDE_LIGHT),
    KEY_FLAG_ROW(udmf_sidedef_t, "lightabsolute_top", flags, 2, UDMF_SIDE_LIGHT),
    KEY_FLAG_ROW(udmf_sidedef_t, "lightabsolute_mid", flags, 4, UDMF_SIDE_LIGHT),
    KEY_FLAG_ROW(udmf_sidedef_t, "lightabsolute_bottom", flags, 8, UDMF_SIDE_LIGHT),
    KEY_FLAG_ROW(udmf_sidedef_t, "nofakecontrast", flags, 16, UDMF_SIDE_LIGHT),
    KEY_FLAG_ROW(udmf_sidedef_t, "smoothlighting", flags, 32, UDMF_SIDE_LIGHT),
    KEY_DBL_ROW(udmf_sidedef_t, "offsetx_top", offsetx_top, UDMF_SIDE_PART_OFFSETS),
    KEY_DBL_ROW(udmf_sidedef_t, "offsety_top", offsety_top, UDMF_SIDE_PART_OFFSETS),
    KEY_DBL_ROW(udmf_sidedef_t, "offsetx_mid", offsetx_mid, UDMF_SIDE_PART_OFFSETS),
    KEY_DBL_ROW(udmf_sidedef_t, "offsety_mid", offsety_mid, UDMF_SIDE_PART_OFFSETS),
    KEY_DBL_ROW(udmf_sidedef_t, "offsetx_bottom", offsetx_bottom, UDMF_SIDE_PART_OFFSETS),
    KEY_DBL_ROW(udmf_sidedef_t, "offsety_bottom", offsety_bottom, UDMF_SIDE_PART_OFFSETS),
    KEY_INT_ROW(udmf_sidedef_t, "xscroll", xscroll, UDMF_SIDE_SCROLL),
    KEY_INT_ROW(udmf_sidedef_t, "yscroll", yscroll, UDMF_SIDE_SCROLL),
    KEY_DBL_ROW(udmf_sidedef_t, "xscrolltop", xscrolltop, UDMF_SIDE_SCROLL),
    KEY_DBL_ROW(udmf_sidedef_t, "yscrolltop", yscrolltop, UDMF_SIDE_SCROLL),
    KEY_DBL_ROW(udmf_sidedef_t, "xscrollmid", xscrollmid, UDMF_SIDE_SCROLL),
    KEY_DBL_ROW(udmf_sidedef_t, "yscrollmid", yscrollmid, UDMF_SIDE_SCROLL),
    KEY_DBL_ROW(udmf_sidedef_t, "xscrollbottom", xscrollbottom, UDMF_SIDE_SCROLL),
    KEY_DBL_ROW(udmf_sidedef_t, "yscrollbottom", yscrollbottom, UDMF_SIDE_SCROLL),
    KEY_NAME_ROW(udmf_sidedef_t, "tint", tint, UDMF_SIDE_TINT),
};

// Bits 512 and 1024 reach the sector's flags unchanged through UDMF_LoadSectors, so they must
// agree with the tests made on that field.
const key_row_t sector_keys[] = {
    KEY_INT_ROW(udmf_sector_t, "id", id, UDMF_BASE),
    KEY_INT_ROW(udmf_sector_t, "heightfloor", heightfloor, UDMF_BASE),
    KEY_INT_ROW(udmf_sector_t, "heightceiling", heightceiling, UDMF_BASE),
    KEY_NAME_ROW(udmf_sector_t, "texturefloor", texturefloor, UDMF_BASE),
    KEY_NAME_ROW(udmf_sector_t, "textureceiling", textureceiling, UDMF_BASE),
    KEY_INT_ROW(udmf_sector_t, "lightlevel", lightlevel, UDMF_BASE),
    KEY_INT_ROW(udmf_sector_t, "special", special, UDMF_BASE),
    KEY_DBL_ROW(udmf_sector_t, "rotationfloor", rotationfloor, UDMF_SECTOR_ROTATION),
    KEY_DBL_ROW(udmf_sector_t, "rotationceiling", rotationceiling, UDMF_SECTOR_ROTATION),
    KEY_DBL_ROW(udmf_sector_t, "xpanningfloor", xpanningfloor, UDMF_SECTOR_PANNING),
    KEY_DBL_ROW(udmf_sector_t, "ypanningfloor", ypanningfloor, UDMF_SECTOR_PANNING),
    KEY_DBL_ROW(udmf_sector_t, "xpanningceiling", xpanningceiling, UDMF_SECTOR_PANNING),
    KEY_DBL_ROW(udmf_sector_t, "ypanningceiling", ypanningceiling, UDMF_SECTOR_PANNING),
    KEY_DBL_ROW(udmf_sector_t, "xscrollfloor", xscrollfloor, UDMF_SECTOR_SCROLL),
    KEY_DBL_ROW(udmf_sector_t, "yscrollfloor", yscrollfloor, UDMF_SECTOR_SCROLL),
    KEY_DBL_ROW(udmf_sector_t, "xscrollceiling", xscrollceiling, UDMF_SECTOR_SCROLL),
    KEY_DBL_ROW(udmf_sector_t, "yscrollceiling", yscrollceiling, UDMF_SECTOR_SCROLL),
    KEY_INT_ROW(udmf_sector_t, "scrollfloormode", scrollfloormode, UDMF_SECTOR_SCROLL),
    KEY_INT_ROW(udmf_sector_t, "scrollceilingmode", scrollceilingmode, UDMF_SECTOR_SCROLL),
    KEY_INT_ROW(udmf_sector_t, "lightfloor", lightfloor, UDMF_SECTOR_PLANE_LIGHT),
    KEY_INT_ROW(udmf_sector_t, "lightceiling", lightceiling, UDMF_SECTOR_PLANE_LIGHT),
    KEY_FLAG_ROW(udmf_sector_t, "lightfloorabsolute", flags, 512, UDMF_SECTOR_PLANE_LIGHT),
    KEY_FLAG_ROW(udmf_sector_t, "lightceilingabsolute", flags, 1024, UDMF_SECTOR_PLANE_LIGHT),
    KEY_NAME_ROW(udmf_sector_t, "colormap", colormap, UDMF_SECTOR_COLORMAP),
    KEY_NAME_ROW(udmf_sector_t, "tint", tint, UDMF_SECTOR_TINT),
    KEY_NAME_ROW(udmf_sector_t, "tintfloor", tintfloor, UDMF_SECTOR_TINT),
    KEY_NAME_ROW(udmf_sector_t, "tintceiling", tintceiling, UDMF_SECTOR_TINT),
};

// The skill, ambush and friend keys set bits, while single, dm and coop clear theirs, since those
// bits mean absence from a mode. ReadBlocks starts options at 0x70, which is 16 + 32 + 64. With
// "single = true; skill3 = true;" it becomes 0x60 and then 0x40060.
const key_row_t thing_keys[] = {
    KEY_INT_ROW(udmf_thing_t, "type", type, UDMF_BASE),
    KEY_DBL_ROW(udmf_thing_t, "x", x, UDMF_BASE),
    KEY_DBL_ROW(udmf_thing_t, "y", y, UDMF_BASE),
    KEY_DBL_ROW(udmf_thing_t, "height", height, UDMF_BASE),
    KEY_INT_ROW(udmf_thing_t, "angle", angle, UDMF_BASE),
    KEY_FLAG_ROW(udmf_thing_t, "skill1", options, 0x10000, UDMF_BASE),
    KEY_FLAG_ROW(udmf_thing_t, "skill2", options, 0x20000, UDMF_BASE),
    KEY_FLAG_ROW(udmf_thing_t, "skill3", options, 0x40000, UDMF_BASE),
    KEY_FLAG_ROW(udmf_thing_t, "skill4", options, 0x80000, UDMF_BASE),
    KEY_FLAG_ROW(udmf_thing_t, "skill5", options, 0x100000, UDMF_BASE),
    KEY_FLAG_ROW(udmf_thing_t, "ambush", options, 8, UDMF_BASE),
    KEY_CLEAR_ROW(udmf_thing_t, "single", options, 16, UDMF_BASE),
    KEY_CLEAR_ROW(udmf_thing_t, "dm", options, 32, UDMF_BASE),
    KEY_CLEAR_ROW(udmf_thing_t, "coop", options, 64, UDMF_BASE),
    KEY_FLAG_ROW(udmf_thing_t, "friend", options, 128, UDMF_THING_FRIEND),
    KEY_INT_ROW(udmf_thing_t, "id", id, UDMF_THING_ID_ARGS),
    KEY_INT_ROW(udmf_thing_t, "arg0", args[0], UDMF_THING_ID_ARGS),
    KEY_INT_ROW(udmf_thing_t, "arg1", args[1], UDMF_THING_ID_ARGS),
    KEY_INT_ROW(udmf_thing_t, "arg2", args[2], UDMF_THING_ID_ARGS),
    KEY_INT_ROW(udmf_thing_t, "arg3", args[3], UDMF_THING_ID_ARGS),
    KEY_INT_ROW(udmf_thing_t, "arg4", args[4], UDMF_THING_ID_ARGS),
    KEY_DBL_ROW(udmf_thing_t, "alpha", alpha, UDMF_THING_ALPHA),
    KEY_NAME_ROW(udmf_thing_t, "tranmap", tranmap, UDMF_THING_TRANMAP),
    KEY_NAME_ROW(udmf_thing_t, "tint", tint, UDMF_THING_TINT),
};

// Gives a name field its default under the same nine-byte rule as ScanLumpName. It must run before
// ParseBlock, which overwrites it when the key is present.
void SetName(char *out, const char *name)
{
    snprintf(out, 9, "%s", name);
}

// Parses one block's braces into the record, by its key table.
template <size_t N>
void ParseBlock(TextMapReader &r, void *record, const key_row_t (&keys)[N])
{
    // The record passed in must be of the type the key table was built for, since the rows hold
    // bare byte offsets. Fields whose keys are absent keep the defaults set by the caller.
    if (!Need(r, '{'))
    {
        return;
    }
    // The loop ends at the closing brace or at a fault. At the end of the text there is no brace
    // to find, and the identifier demanded next raises the fault.
    while (!r.failed && !SC_CheckToken(r.s, '}'))
    {
        if (!Need(r, TOKEN_IDENTIFIER))
        {
            return;
        }
        char key[32];
        // An over-long key is cut to 31 characters, which is still longer than any name in the
        // tables, so it cannot match by accident.
        snprintf(key, sizeof(key), "%s", r.s->current.string);
        Lower(key);
        const key_row_t *row = nullptr;
        for (const key_row_t &k : keys)
        {
            if (strcmp(k.name, key) == 0)
            {
                row = &k;
                break;
            }
        }
        // A known key of a group that is not admitted takes the same path as an unknown one. Under
        // "vark" the flags are 0x21, so a line's "alpha", group 0x80, is skipped and the default
        // of 1.0 stays.
        if (!row || !(row->group == UDMF_BASE || (r.flags & row->group)))
        {
            SkipValue(r);
            continue;
        }
        byte *field = (byte *)record + row->offset;
        // When a key is repeated, the last integer, double or name wins, whereas flags accumulate.
        // After a fault the readers give 0; storing it does no harm because the whole reading is
        // discarded.
        switch (row->type)
        {
        case KEY_INT:
            *(int32_t *)field = ScanInt(r);
            break;
        case KEY_DOUBLE:
            *(double *)field = ScanDouble(r);
            break;
        case KEY_FLAG:
            *(int32_t *)field |= ScanFlag(r, row->bit);
            break;
        case KEY_FLAG_CLEAR:
            *(int32_t *)field &= ~ScanFlag(r, row->bit);
            break;
        case KEY_NAME:
            ScanLumpName(r, (char *)field);
            break;
        }
    }
}

// Sets the admitted groups for the blocks that follow. The value is compared without regard to
// case and replaces the previous mask, so a second statement does not add to the first.
void ParseNamespace(TextMapReader &r)
{
    if (!Need(r, '=') || !Need(r, TOKEN_STRING_CONSTANT))
    {
        return;
    }
    if (strcasecmp(r.s->current.string, "vark") == 0)
    {
        r.flags = UDMF_NAMESPACE_VARK;
    }
    else if (strcasecmp(r.s->current.string, "quib") == 0)
    {
        r.flags = UDMF_NAMESPACE_QUIB;
    }
    else
    {
        // An unknown namespace is refused outright rather than read with the base keys, unlike a
        // missing statement, which only earns a warning.
        RecordFault(r, "UDMF_ParseNamespace", "Unknown UDMF namespace: \"%s\".", r.s->current.string);
        return;
    }
    Need(r, ';');
}

// Every block of the text into the records; false after a fault.
bool ReadBlocks(TextMapReader &r, int marker, udmf_records_t *out)
{
    scanner_t *s = r.s;
    bool had_namespace = false;
    // Fetching a token is the test for the end of the text. The token is then put back, so that
    // Need can insist on an identifier and report anything else.
    while (!r.failed && SC_GetNextToken(s, 1))
    {
        SC_Rewind(s);
        if (!Need(r, TOKEN_IDENTIFIER))
        {
            break;
        }
        char word[32];
        snprintf(word, sizeof(word), "%s", s->current.string);
        Lower(word);
        if (strcmp(word, "namespace") == 0)
        {
            ParseNamespace(r);
            had_namespace = true;
        }
        else if (strcmp(word, "vertex") == 0)
        {
            udmf_vertex_t v{};
            ParseBlock(r, &v, vertex_keys);
            // A block cut short by a fault is pushed as well; the loop then stops, and
            // UDMF_ReadTextMap frees the arrays.
            array_push(out->vertexes, v);
        }
        else if (strcmp(word, "linedef") == 0)
        {
            udmf_linedef_t l{};
            // Marks the line as one-sided until the map names a back side. The front side, v1 and
            // v2 start at 0.
            l.sideback = -1;
            // An alpha of 1.0 together with an unset name asks for no generated translucency map.
            l.alpha = 1.0;
            SetName(l.tranmap, "-");
            ParseBlock(r, &l, linedef_keys);
            array_push(out->linedefs, l);
        }
        else if (strcmp(word, "sidedef") == 0)
        {
            udmf_sidedef_t d{};
            SetName(d.texturetop, "-");
            SetName(d.texturemiddle, "-");
            SetName(d.texturebottom, "-");
            SetName(d.tint, "-");
            ParseBlock(r, &d, sidedef_keys);
            array_push(out->sidedefs, d);
        }
        else if (strcmp(word, "sector") == 0)
        {
            udmf_sector_t c{};
            // The light level of a sector that does not state one; the heights, special and id
            // start at 0.
            c.lightlevel = 160;
            SetName(c.texturefloor, "-");
            SetName(c.textureceiling, "-");
            ParseBlock(r, &c, sector_keys);
            array_push(out->sectors, c);
        }
        else if (strcmp(word, "thing") == 0)
        {
            udmf_thing_t t{};
            // Bits 16, 32 and 64 are set, so a thing is absent from all three game modes until its
            // keys say otherwise.
            t.options = 0x70;
            t.alpha = 1.0;
            SetName(t.tranmap, "-");
            ParseBlock(r, &t, thing_keys);
            array_push(out->things, t);
        }
        else
        {
            SkipValue(r);
        }
    }
    if (r.failed)
    {
        return false;
    }
    // Only the loader warns; a reading for the save checks passes the same text silently.
    if (r.fatal && !had_namespace)
    {
        I_Printf(PRINT_WARNING, "UDMF_LoadMap: %.8s: TEXTMAP has no namespace statement; base keys only\n",
                 lumpinfo[marker].name);
    }
    // Each of the five kinds needs at least one block. This also guarantees that side 0 exists,
    // which UDMF_FrontSide may fall back to.
    if (!array_size(out->vertexes) || !array_size(out->linedefs) || !array_size(out->sidedefs) ||
        !array_size(out->sectors) || !array_size(out->things))
    {
        return TextFault(r, "Not enough UDMF data. Check your TEXTMAP.");
    }
    return true;
}

// The vertex, side and sector numbers the records name, in the order the
// loader builds the level from them: sides, then lines.
bool CheckReferences(TextMapReader &r, const udmf_records_t &in)
{
    const int vertex_count = array_size(in.vertexes), side_count = array_size(in.sidedefs);
    const int sector_count = array_size(in.sectors);
    // Sides come first, so when both a side and a line are bad, the side is the one reported. A
    // sector number equal to the count is already out of range.
    for (int i = 0; i < side_count; ++i)
    {
        const int32_t sector = in.sidedefs[i].sector;
        if (sector < 0 || sector >= sector_count)
        {
            return RecordFault(r, "UDMF_LoadMap", "%s: sidedef %d references a non-existent sector %d",
                               r.name, i, sector);
        }
    }
    for (int i = 0; i < array_size(in.linedefs); ++i)
    {
        const udmf_linedef_t &u = in.linedefs[i];
        if (u.v1 < 0 || u.v1 >= vertex_count || u.v2 < 0 || u.v2 >= vertex_count)
        {
            // Names v1 when it is the bad one, otherwise v2, so the number shown is always an
            // invalid one.
            return RecordFault(r, "UDMF_LoadMap", "%s: linedef %d references a non-existent vertex %d",
                               r.name, i, (u.v1 < 0 || u.v1 >= vertex_count) ? u.v1 : u.v2);
        }
        // Uses the same front side rule as LoadLines, so the number checked is the number later
        // used as an index.
        const int32_t side[2] = {UDMF_FrontSide(&u), u.sideback};
        for (int k = 0; k < 2; ++k)
        {
            // Only the back side may be -1, meaning none. A front side of -1 has already become 0,
            // while any other negative number faults on either side.
            if (!(k == 1 && side[k] == -1) && (side[k] < 0 || side[k] >= side_count))
            {
                return RecordFault(r, "UDMF_LoadMap", "%s: linedef %d references a non-existent sidedef %d",
                                   r.name, i, side[k]);
            }
        }
    }
    return true;
}

// Returns a static buffer that the next call overwrites, so the result is for immediate use in a
// message.
const char *MarkerName(void)
{
    static char name[9];
    // The precision stops the copy after eight characters, in case a full-length lump name has no
    // terminator.
    snprintf(name, sizeof(name), "%.8s", lumpinfo[map.marker].name);
    return name;
}

// A translucency map named by a lump of exactly 65536 bytes, or the
// generated one for an alpha below 1 when no lump has that name.
byte *NamedOrAlphaTranmap(const char *name, double alpha)
{
    int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
    if (lump >= 0)
    {
        // A lump with the name settles the matter: if its size is wrong the result is null, and
        // the alpha is not tried instead.
        return W_LumpLength(lump) == 65536 ? (byte *)W_CacheLumpNum(lump, TAG_LEVEL) : nullptr;
    }
    if (alpha < 1.0)
    {
        // Whole percent, rounded down: 0.5 gives 50. Negative values become 0 before the cast is
        // made.
        double percent = std::floor(alpha * 100.0);
        int clamped = percent < 0 ? 0 : (int)percent;
        return (byte *)R_NormalTranMap(clamped, 0);
    }
    return nullptr;
}

// Creates a scroller and puts it on the thinker list. The affectee is a side number or a sector
// number, depending on the function given, and the type likewise has the meaning that function
// expects.
void AddScroller(think_t function, fixed_t dx, fixed_t dy, int affectee, int type)
{
    scroller_t *s = (scroller_t *)P_NewThinkerBlock(sizeof(scroller_t));
    // Clears the fields not set below. The block joins the thinker list only at the end, when it
    // is complete.
    memset(s, 0, sizeof(*s));
    s->thinker.function = function;
    s->dx = dx;
    s->dy = dy;
    s->affectee = affectee;
    s->control = -1;
    s->type = type;
    P_AddThinker(&s->thinker);
}

// Must run before LoadLines, which takes pointers into this array.
void LoadVertexes(void)
{
    numvertexes = array_size(udmf.vertexes);
    vertexes = (vertex_t *)M_ArenaAlloc(world_arena, sizeof(vertex_t) * (size_t)numvertexes, 8);
    memset(vertexes, 0, sizeof(vertex_t) * (size_t)numvertexes);
    for (int i = 0; i < numvertexes; ++i)
    {
        // The second pair of coordinates starts out equal to the first.
        vertexes[i].x = vertexes[i].r_x = UDMF_Fixed(udmf.vertexes[i].x);
        vertexes[i].y = vertexes[i].r_y = UDMF_Fixed(udmf.vertexes[i].y);
    }
}

// Needs the sectors in place, since every side takes a pointer to its own. The index is used
// unchecked because CheckReferences has passed it.
void LoadSides(void)
{
    numsides = array_size(udmf.sidedefs);
    sides = (side_t *)M_ArenaAlloc(world_arena, sizeof(side_t) * (size_t)numsides, 8);
    memset(sides, 0, sizeof(side_t) * (size_t)numsides);
    for (int i = 0; i < numsides; ++i)
    {
        const udmf_sidedef_t &u = udmf.sidedefs[i];
        side_t *sd = &sides[i];
        sd->sector = &sectors[u.sector];
        // Whole-unit offsets wrap, in contrast to the fractional part offsets below, which
        // saturate. The current, old and interpolated values start equal, so there is no movement
        // between them at first.
        sd->textureoffset = sd->oldtextureoffset = sd->interptextureoffset = UnitsToFixed(u.offsetx);
        sd->rowoffset = sd->oldrowoffset = sd->interprowoffset = UnitsToFixed(u.offsety);
        sd->light = u.light;
        sd->light_top = u.light_top;
        sd->light_mid = u.light_mid;
        sd->light_bottom = u.light_bottom;
        sd->flags = u.flags;
        sd->offsetx_top = UDMF_Fixed(u.offsetx_top);
        sd->offsety_top = UDMF_Fixed(u.offsety_top);
        sd->offsetx_mid = UDMF_Fixed(u.offsetx_mid);
        sd->offsety_mid = UDMF_Fixed(u.offsety_mid);
        sd->offsetx_bottom = UDMF_Fixed(u.offsetx_bottom);
        sd->offsety_bottom = UDMF_Fixed(u.offsety_bottom);
        sd->tint = P_ColormapIndex(u.tint);
        sd->oldgametic = -1;

        // The whole-side scroller has type 0 and is independent of the three part scrollers, so
        // one side can end up with four.
        if (u.xscroll || u.yscroll)
        {
            AddScroller(T_ScrollAdapter, UDMF_Fixed(u.xscroll), UDMF_Fixed(u.yscroll), i, 0);
        }
        const double parts[3][2] = {{u.xscrolltop, u.yscrolltop},
                                    {u.xscrollmid, u.yscrollmid},
                                    {u.xscrollbottom, u.yscrollbottom}};
        for (int p = 0; p < 3; ++p)
        {
            if (parts[p][0] != 0 || parts[p][1] != 0)
            {
                // Types 5, 6 and 7 stand for the top, middle and bottom part, following the order
                // of the rows in the table above.
                AddScroller(T_ScrollAdapter, UDMF_Fixed(parts[p][0]), UDMF_Fixed(parts[p][1]), i, 5 + p);
            }
        }
    }
}

// Needs the vertexes and sides, and through the sides the sectors. All indices were checked by
// CheckReferences; only the back side may be -1.
void LoadLines(void)
{
    numlines = array_size(udmf.linedefs);
    lines = (line_t *)M_ArenaAlloc(world_arena, sizeof(line_t) * (size_t)numlines, 8);
    memset(lines, 0, sizeof(line_t) * (size_t)numlines);
    for (int i = 0; i < numlines; ++i)
    {
        const udmf_linedef_t &u = udmf.linedefs[i];
        line_t *ld = &lines[i];
        ld->v1 = &vertexes[u.v1];
        ld->v2 = &vertexes[u.v2];
        ld->args[0] = u.arg0;
        ld->sidenum[0] = UDMF_FrontSide(&u);
        ld->sidenum[1] = u.sideback;
        // Flags, special and tag are narrowed to 16 bits: an id of 65537 becomes tag 1.
        ld->flags = (uint16_t)u.flags;
        ld->special = (int16_t)u.special;
        ld->tag = (int16_t)u.id;
        P_LinedefInit(ld);
        ld->tranmap = NamedOrAlphaTranmap(u.tranmap, u.alpha);

        side_t *front = &sides[ld->sidenum[0]];
        ld->frontsector = front->sector;
        // If several lines share a front side, the last of them decides the side's special.
        // UDMF_LoadMap processes the side textures after this loop, when the value is final.
        front->special = ld->special;
        if (ld->sidenum[1] != -1)
        {
            ld->backsector = sides[ld->sidenum[1]].sector;
        }
        else
        {
            ld->backsector = nullptr;
            // A line without a back side loses its two-sided flag, but only above compatibility
            // level 199; older levels keep the flag as the map gave it.
            if (demo_version > 199)
            {
                ld->flags &= (uint16_t)~ML_TWOSIDED;
            }
        }
    }
}

// Turns degrees into a binary angle, where the full circle is 2^32. The factor 0xB60B60 is 2^32 /
// 360 rounded down, so 90 degrees give 0x3FFFFFC0, 64 short of an exact quarter.
angle_t Rotation(double degrees)
{
    // Held in 64 bits because the product with the factor exceeds 32. The casts in the return wrap
    // the result, so negative degrees turn the other way.
    int64_t t = SatInt(degrees * 65536.0);
    return (angle_t)(uint32_t)(uint64_t)((t * 0xB60B60) >> 16);
}

} // namespace

fixed_t UDMF_Fixed(double units)
{
    // Saturates where UnitsToFixed wraps: 1.5 gives 98304, while 40000 gives INT32_MAX. Fractions
    // finer than 1/65536 are dropped toward zero.
    return SatInt(units * 65536.0);
}

// A front side given as -1 is read as side 0. CheckReferences and LoadLines both go through this
// function and must keep doing so, or the check would cover a different side from the one used.
int32_t UDMF_FrontSide(const udmf_linedef_t *line)
{
    return line->sidefront == -1 ? 0 : line->sidefront;
}

void UDMF_FreeRecords(udmf_records_t *records)
{
    array_free(records->vertexes);
    array_free(records->linedefs);
    array_free(records->sidedefs);
    array_free(records->sectors);
    array_free(records->things);
}

// Reads and checks one text map. A null error pointer selects the loader's behaviour, where a
// fault ends the program; otherwise a fault gives false, its text in *error and empty records.
bool UDMF_ReadTextMap(int marker, int textmap, udmf_records_t *records, std::string *error)
{
    // The blocks are appended to the arrays, so whatever an earlier reading left must go first.
    UDMF_FreeRecords(records);
    TextMapReader r{};
    r.fatal = error == nullptr;
    snprintf(r.name, sizeof(r.name), "%s", P_MapLumpNameOf(marker, textmap));
    const int length = W_LumpLength(textmap);
    // The static tag keeps the text in memory while the scanner works on it. It is given back to
    // the cache only after the scanner has been closed.
    const char *text = (const char *)W_CacheLumpNum(textmap, TAG_STATIC);
    char source[300];
    SC_LumpSource(source, sizeof(source), textmap, r.name);
    r.s = SC_Open(text, length, source);
    // The result can be ignored, since a false return always comes with the reader's failed mark,
    // tested below.
    ReadBlocks(r, marker, records);
    SC_Close(r.s);
    Z_ChangeTag(const_cast<char *>(text), TAG_CACHE);
    if (!r.failed)
    {
        // Runs after the scanner is closed, which is possible because RecordFault does not use it.
        // TextFault does, so it must not be called from this check.
        CheckReferences(r, *records);
    }
    // Reached only in a reading that keeps its faults, so the error pointer is not null here.
    if (r.failed)
    {
        *error = r.fault;
        UDMF_FreeRecords(records);
        return false;
    }
    return true;
}

void UDMF_ClearMemory(void)
{
    UDMF_FreeRecords(&udmf);
}

// Must run before LoadSides, which points each side at its sector.
void UDMF_LoadSectors(void)
{
    numsectors = array_size(udmf.sectors);
    sectors = (sector_t *)M_ArenaAlloc(world_arena, sizeof(sector_t) * (size_t)numsectors, 8);
    memset(sectors, 0, sizeof(sector_t) * (size_t)numsectors);
    for (int i = 0; i < numsectors; ++i)
    {
        const udmf_sector_t &u = udmf.sectors[i];
        sector_t *sec = &sectors[i];
        sec->floorheight = UnitsToFixed(u.heightfloor);
        sec->ceilingheight = UnitsToFixed(u.heightceiling);
        sec->floorpic = (int16_t)R_FlatNumForName(u.texturefloor);
        sec->ceilingpic = (int16_t)R_FlatNumForName(u.textureceiling);
        sec->lightlevel = (int16_t)u.lightlevel;
        sec->special = (int16_t)u.special;
        sec->tag = (int16_t)u.id;
        // Called once the basic fields are in place. The fields assigned after it keep the map's
        // values, whatever the call put there.
        P_InitSectorFields(sec);
        sec->floor_rotation = Rotation(u.rotationfloor);
        sec->ceiling_rotation = Rotation(u.rotationceiling);
        sec->floor_xoffs = UDMF_Fixed(u.xpanningfloor);
        sec->floor_yoffs = UDMF_Fixed(u.ypanningfloor);
        sec->ceiling_xoffs = UDMF_Fixed(u.xpanningceiling);
        sec->ceiling_yoffs = UDMF_Fixed(u.ypanningceiling);
        sec->lightfloor = (int16_t)u.lightfloor;
        sec->lightceiling = (int16_t)u.lightceiling;
        // Replaces the whole flags field, so any bit that has to survive must be set after this
        // line.
        sec->flags = u.flags;
        sec->colormap = P_ColormapIndex(u.colormap);
        sec->tint = P_ColormapIndex(u.tint);
        sec->tintfloor = P_ColormapIndex(u.tintfloor);
        sec->tintceiling = P_ColormapIndex(u.tintceiling);

        // Both a mode and a speed are needed: a speed with mode 0, the default, makes no scroller.
        // Floor and ceiling are handled separately, and the mode travels as the scroller's type.
        if (u.scrollfloormode && (u.xscrollfloor != 0 || u.yscrollfloor != 0))
        {
            AddScroller(T_ParamScrollFloorAdapter, UDMF_Fixed(u.xscrollfloor), UDMF_Fixed(u.yscrollfloor), i,
                        u.scrollfloormode);
        }
        if (u.scrollceilingmode && (u.xscrollceiling != 0 || u.yscrollceiling != 0))
        {
            AddScroller(T_ParamScrollCeilingAdapter, UDMF_Fixed(u.xscrollceiling), UDMF_Fixed(u.yscrollceiling), i,
                        u.scrollceilingmode);
        }
    }
}

void UDMF_LoadMap(void)
{
    // The nodes are checked before any parsing, as a text map cannot be loaded without them.
    if (map.znodes == -1)
    {
        I_ErrorInternal("UDMF_LoadMap", "Could not find ZNODES lump for UDMF map: %s.", MarkerName());
    }
    if (map.nodeformat == NODES_BUILD)
    {
        I_ErrorInternal("UDMF_LoadMap", "Invalid format found on ZNODES lump for UDMF map: %s", MarkerName());
    }
    // With a null error pointer this returns only when the text and all references are good, so
    // the steps below index without checks.
    UDMF_ReadTextMap(map.marker, map.textmap, &udmf, nullptr);

    // The order is fixed by the pointers: sides point at sectors, and lines at vertexes and sides.
    LoadVertexes();
    UDMF_LoadSectors();
    LoadSides();
    LoadLines();
    // Waits for LoadLines, which gives the front sides the special of their line.
    for (int i = 0; i < numsides; ++i)
    {
        const udmf_sidedef_t &u = udmf.sidedefs[i];
        P_ProcessSideDefs(&sides[i], u.texturebottom, u.texturemiddle, u.texturetop);
    }
    // A separate pass, so that every line and side is complete before the first translucent line
    // is handled.
    for (int i = 0; i < numlines; ++i)
    {
        if (lines[i].special == 260)
        {
            P_SpawnTranslucentLine(&lines[i]);
        }
    }

    map.blockmap_state = P_LoadBlockMap(map.blockmap);
    P_LoadBSPTree_XLBSP(map.znodes, map.nodeformat);
    P_CheckBSP();
    // The count from grouping the lines is needed for loading the reject table, so these two steps
    // cannot be swapped.
    int total = P_GroupLines();
    map.reject_padded = P_LoadReject(map.reject, total);
}

// Spawns the things kept from UDMF_LoadMap. It can do so once per load, because all working
// records are freed when it ends.
void UDMF_SpawnThings(void)
{
    // The records go once the things are spawned, also when a quit unwinds
    // from a spawn.
    const m_scope_end_t records_let_go{[] { UDMF_ClearMemory(); }};
    for (int i = 0; i < array_size(udmf.things); ++i)
    {
        const udmf_thing_t &u = udmf.things[i];
        // Keeps the low 16 bits as an unsigned number, so 65537 becomes type 1. The same bits are
        // stored in the map thing below.
        const int type = (uint16_t)u.type;
        if (gamemode != GAMEMODE_COMMERCIAL && P_SkippedOutsideCommercial(type))
        {
            continue;
        }
        mapthing_t mt{};
        mt.x = UDMF_Fixed(u.x);
        mt.y = UDMF_Fixed(u.y);
        mt.height = UDMF_Fixed(u.height);
        // The angle is limited to 0 to 360, not wrapped: 450 becomes 360, and a negative one
        // becomes 0. This also keeps it within the 16-bit field.
        mt.angle = (int16_t)(u.angle < 0 ? 0 : u.angle > 360 ? 360 : u.angle);
        mt.type = (int16_t)type;
        mt.options = u.options;
        mt.tid = u.id;
        for (int a = 0; a < 5; ++a)
        {
            mt.args[a] = u.args[a];
        }
        mt.special = 0;
        mt.health = FRACUNIT;
        mt.colormap = P_ColormapIndex(u.tint);
        // The same rule as for lines: a lump of the right size by name, or a map generated from an
        // alpha below 1.
        mt.tranmap = NamedOrAlphaTranmap(u.tranmap, u.alpha);
        P_SpawnMapThing(&mt);
    }
}
