// Reading a map's shape from its lumps (see the header).  The map format
// is recognised by the level loader's own test, with the loader's record of
// the level in play put back afterwards; the counts follow the loader's
// rules: fixed-size records for the classic lumps, one block per record in
// a text map's TEXTMAP.
#include "saves/p_mapshape.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/d_mode.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "world/p_blockmap.h"
#include "world/p_mapformat.h"
#include "world/p_setup.h"

namespace
{

std::vector<byte> LumpBytes(int lump)
{
    std::vector<byte> bytes;
    const int length = lump >= 0 ? W_LumpLength(lump) : 0;
    if (length > 0)
    {
        const byte *data = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
        bytes.assign(data, data + length);
    }
    return bytes;
}

uint16_t U16(const byte *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void AddVertex(map_shape_t *shape, int64_t x, int64_t y)
{
    shape->minx = std::min(shape->minx, x);
    shape->maxx = std::max(shape->maxx, x);
    shape->miny = std::min(shape->miny, y);
    shape->maxy = std::max(shape->maxy, y);
}

bool Fail(std::string *error, const char *marker, const char *text)
{
    char line[160];
    std::snprintf(line, sizeof(line), "%s: %s", marker, text);
    *error = line;
    return false;
}

bool ClassicShape(const maplumps_t &lumps, const char *marker, map_shape_t *shape, std::string *error)
{
    const std::vector<byte> vertexes = LumpBytes(lumps.vertexes);
    for (size_t i = 0; i + 4 <= vertexes.size(); i += 4)
    {
        AddVertex(shape, static_cast<int64_t>(static_cast<int16_t>(U16(&vertexes[i]))) * 65536,
                  static_cast<int64_t>(static_cast<int16_t>(U16(&vertexes[i + 2]))) * 65536);
    }
    const size_t numvertexes = vertexes.size() / 4;
    shape->numsectors = W_LumpLength(lumps.sectors) / 26;
    shape->numsides = W_LumpLength(lumps.sidedefs) / 30;
    if (numvertexes == 0 || shape->numsectors <= 0 || shape->numsides <= 0)
    {
        return Fail(error, marker, "the map holds no vertices, sectors or sides");
    }
    const std::vector<byte> linedefs = LumpBytes(lumps.linedefs);
    shape->numlines = static_cast<int>(linedefs.size() / 14);
    if (shape->numlines <= 0)
    {
        return Fail(error, marker, "the map holds no lines");
    }
    shape->line_sides.resize(static_cast<size_t>(shape->numlines));
    for (int i = 0; i < shape->numlines; ++i)
    {
        const byte *r = &linedefs[static_cast<size_t>(i) * 14];
        const uint16_t front = U16(r + 10), back = U16(r + 12);
        for (uint16_t side : {front, back})
        {
            if (side != 0xFFFF && side >= shape->numsides)
            {
                return Fail(error, marker, "a line of the map names a side it does not have");
            }
        }
        shape->line_sides[static_cast<size_t>(i)] = static_cast<uint8_t>(1 | (back != 0xFFFF ? 2 : 0));
    }
    switch (lumps.nodeformat)
    {
        case NODES_VANILLA: shape->numsubsectors = W_LumpLength(lumps.ssectors) / 4; break;
        case NODES_DEEPBSPV4: shape->numsubsectors = W_LumpLength(lumps.ssectors) / 6; break;
        default: shape->numsubsectors = -1; break;
    }
    shape->numblocks = P_BlockMapCells(lumps.blockmap, shape->numlines, shape->minx, shape->miny, shape->maxx, shape->maxy);
    return true;
}

// --- Text maps -----------------------------------------------------------

// Just enough of the text map syntax to count the blocks and read the keys
// the shape needs: identifiers, numbers, quoted strings, "//" and "/* */"
// comments, "name { key = value; ... }" blocks and "key = value;" lines.
struct TextScan
{
    const char *p, *end;

    void Space()
    {
        for (;;)
        {
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            {
                ++p;
            }
            if (end - p >= 2 && p[0] == '/' && p[1] == '/')
            {
                while (p < end && *p != '\n')
                {
                    ++p;
                }
            }
            else if (end - p >= 2 && p[0] == '/' && p[1] == '*')
            {
                const char *close = p + 2;
                while (end - close >= 2 && !(close[0] == '*' && close[1] == '/'))
                {
                    ++close;
                }
                p = end - close >= 2 ? close + 2 : end;
            }
            else
            {
                return;
            }
        }
    }
    bool Punct(char c)
    {
        Space();
        if (p < end && *p == c)
        {
            ++p;
            return true;
        }
        return false;
    }
    // A word, number or string: its text (without the quotes).
    bool Token(std::string *out)
    {
        Space();
        out->clear();
        if (p >= end)
        {
            return false;
        }
        if (*p == '"')
        {
            const char *q = p + 1;
            while (q < end && *q != '"')
            {
                q += *q == '\\' && end - q >= 2 ? 2 : 1;
            }
            if (q >= end)
            {
                return false;
            }
            out->assign(p + 1, q);
            p = q + 1;
            return true;
        }
        const char *q = p;
        while (q < end && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_' || *q == '.' || *q == '-'
                           || *q == '+'))
        {
            ++q;
        }
        if (q == p)
        {
            return false;
        }
        out->assign(p, q);
        p = q;
        return true;
    }
};

double Number(const std::string &text)
{
    char *stop = nullptr;
    const double v = std::strtod(text.c_str(), &stop);
    return std::isfinite(v) ? v : 0;
}

int64_t Fixed(double units)
{
    const double v = units * 65536.0;
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int64_t>(v);
}

bool TextShape(const maplumps_t &lumps, const char *marker, map_shape_t *shape, std::string *error)
{
    if (lumps.znodes == -1 || lumps.nodeformat == NODES_BUILD)
    {
        return Fail(error, marker, "the text map has no usable ZNODES");
    }
    const std::vector<byte> text = LumpBytes(lumps.textmap);
    TextScan s{reinterpret_cast<const char *>(text.data()), reinterpret_cast<const char *>(text.data()) + text.size()};
    std::vector<int64_t> sidefront, sideback;
    std::string word, key, value;
    while (s.Token(&word))
    {
        if (s.Punct('='))
        {
            if (!s.Token(&value) || !s.Punct(';'))
            {
                return Fail(error, marker, "TEXTMAP cannot be read");
            }
            continue;
        }
        if (!s.Punct('{'))
        {
            return Fail(error, marker, "TEXTMAP cannot be read");
        }
        const char *const kinds[] = {"vertex", "linedef", "sidedef", "sector"};
        int kind = -1;
        for (int k = 0; k < 4; ++k)
        {
            kind = strcasecmp(word.c_str(), kinds[k]) == 0 ? k : kind;
        }
        double x = 0, y = 0;
        int64_t front = -1, back = -1;
        while (!s.Punct('}'))
        {
            if (!s.Token(&key) || !s.Punct('=') || !s.Token(&value) || !s.Punct(';'))
            {
                return Fail(error, marker, "TEXTMAP cannot be read");
            }
            const char *k = key.c_str();
            if (kind == 0)
            {
                x = strcasecmp(k, "x") == 0 ? Number(value) : x;
                y = strcasecmp(k, "y") == 0 ? Number(value) : y;
            }
            else if (kind == 1)
            {
                front = strcasecmp(k, "sidefront") == 0 ? static_cast<int64_t>(Number(value)) : front;
                back = strcasecmp(k, "sideback") == 0 ? static_cast<int64_t>(Number(value)) : back;
            }
        }
        switch (kind)
        {
            case 0: AddVertex(shape, Fixed(x), Fixed(y)); break;
            case 1:
                sidefront.push_back(front == -1 ? 0 : front);
                sideback.push_back(back);
                break;
            case 2: ++shape->numsides; break;
            case 3: ++shape->numsectors; break;
            default: break;
        }
    }
    shape->numlines = static_cast<int>(sidefront.size());
    if (shape->numsectors <= 0 || shape->numsides <= 0 || shape->numlines <= 0 || shape->minx > shape->maxx)
    {
        return Fail(error, marker, "the text map holds no vertices, sectors, sides or lines");
    }
    shape->line_sides.resize(sidefront.size());
    for (size_t i = 0; i < sidefront.size(); ++i)
    {
        if (sidefront[i] < 0 || sidefront[i] >= shape->numsides || sideback[i] < -1 || sideback[i] >= shape->numsides)
        {
            return Fail(error, marker, "a line of the text map names a side it does not have");
        }
        shape->line_sides[i] = static_cast<uint8_t>(1 | (sideback[i] != -1 ? 2 : 0));
    }
    shape->numsubsectors = -1;
    shape->numblocks = P_BlockMapCells(lumps.blockmap, shape->numlines, shape->minx, shape->miny, shape->maxx, shape->maxy);
    return true;
}

} // namespace

bool P_ReadMapShape(int episode, int map_number, map_shape_t *shape, std::string *error)
{
    *shape = {};
    shape->minx = shape->miny = INT64_MAX;
    shape->maxx = shape->maxy = INT64_MIN;
    char marker[9];
    P_MapMarkerName(marker, sizeof(marker), episode, map_number);
    const int lump = W_CheckNumForName(marker, LUMPNS_GLOBAL);
    if (lump < 0)
    {
        return Fail(error, marker, "the loaded data files do not hold this map");
    }
    // The loader's own format test fills its record of the level being
    // loaded; the level in play keeps its record.
    const maplumps_t in_play = map;
    CheckMapFormat(lump);
    const maplumps_t lumps = map;
    map = in_play;
    switch (lumps.format)
    {
        case MAPFORMAT_VARK: return ClassicShape(lumps, marker, shape, error);
        case MAPFORMAT_UDMF: return TextShape(lumps, marker, shape, error);
        default: return Fail(error, marker, "the map is not in a format the game can load");
    }
}
