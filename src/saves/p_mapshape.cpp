// Reading a map's shape from its lumps (see the header).  The map format
// is recognised by the level loader's own test, with the loader's record of
// the level in play put back afterwards; the counts follow the loader's
// rules: fixed-size records for the classic lumps, and for a text map the
// records the loader's own TEXTMAP reader gives.
#include "saves/p_mapshape.h"

#include <algorithm>
#include <cstdio>

#include "core/d_mode.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "world/p_blockmap.h"
#include "world/p_mapformat.h"
#include "world/p_setup.h"
#include "world/p_udmf.h"

namespace
{

// The bytes are copied out, so the caller's vector stays good whatever later becomes of the cached
// lump. A negative lump number or an empty lump gives an empty vector.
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

// Little-endian, put together byte by byte so that p needs no alignment: 0x34 0x12 reads as
// 0x1234.
uint16_t U16(const byte *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Widens the bounds in shape, which must have been set to their inverted start values beforehand,
// else stale bounds would survive.
void AddVertex(map_shape_t *shape, int64_t x, int64_t y)
{
    shape->minx = std::min(shape->minx, x);
    shape->maxx = std::max(shape->maxx, x);
    shape->miny = std::min(shape->miny, y);
    shape->maxy = std::max(shape->maxy, y);
}

// Returns false so that a caller can store the reason and leave in one statement; a message longer
// than 159 characters is cut.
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
    // Bytes after the last whole record are ignored: a lump of 10 bytes gives two vertices.
    for (size_t i = 0; i + 4 <= vertexes.size(); i += 4)
    {
        // The cast to int16_t restores the sign before scaling to fixed point: 0xFFC0 is -64 and
        // becomes -4194304, where the unsigned value would put the vertex far to the other side.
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
        // 0xFFFF means no side and passes; any other number must be below numsides, so with 100
        // sides 99 passes and 100 fails.
        for (uint16_t side : {front, back})
        {
            if (side != 0xFFFF && side >= shape->numsides)
            {
                return Fail(error, marker, "a line of the map names a side it does not have");
            }
        }
        // Bit 0 is set even when front is 0xFFFF, so a line comes out as 1 or, with a back side,
        // as 3.
        shape->line_sides[static_cast<size_t>(i)] = static_cast<uint8_t>(1 | (back != 0xFFFF ? 2 : 0));
    }
    // The record size depends on the node format: 1200 bytes are 300 subsectors in the vanilla
    // layout but 200 in the DeepBSP one.
    switch (lumps.nodeformat)
    {
        case NODES_VANILLA: shape->numsubsectors = W_LumpLength(lumps.ssectors) / 4; break;
        case NODES_DEEPBSPV4: shape->numsubsectors = W_LumpLength(lumps.ssectors) / 6; break;
        default: shape->numsubsectors = -1; break;
    }
    // This has to follow the vertex loop and the line count, since it takes the finished bounds
    // and numlines.
    shape->numblocks = P_BlockMapCells(lumps.blockmap, shape->numlines, shape->minx, shape->miny, shape->maxx, shape->maxy);
    return true;
}

// A text map is read by the level loader's own reader: its records are
// the ones the loader would build the level from.
bool TextShape(const maplumps_t &lumps, const char *marker, map_shape_t *shape, std::string *error)
{
    // Tested before the reader runs, so this way out has no records to free.
    if (lumps.znodes == -1 || lumps.nodeformat == NODES_BUILD)
    {
        return Fail(error, marker, "the text map has no usable ZNODES");
    }
    udmf_records_t records{};
    if (!UDMF_ReadTextMap(lumps.marker, lumps.textmap, &records, error))
    {
        return false;
    }
    for (int i = 0; i < array_size(records.vertexes); ++i)
    {
        // Converted to fixed point, so that the bounds are in the same units as those of a classic
        // map.
        AddVertex(shape, UDMF_Fixed(records.vertexes[i].x), UDMF_Fixed(records.vertexes[i].y));
    }
    shape->numsectors = array_size(records.sectors);
    shape->numsides = array_size(records.sidedefs);
    shape->numlines = array_size(records.linedefs);
    shape->line_sides.resize(static_cast<size_t>(shape->numlines));
    for (int i = 0; i < shape->numlines; ++i)
    {
        const bool back = records.linedefs[i].sideback != -1;
        shape->line_sides[static_cast<size_t>(i)] = static_cast<uint8_t>(1 | (back ? 2 : 0));
    }
    // By now shape holds its own copies of all it needs, and nothing in it points into the
    // records.
    UDMF_FreeRecords(&records);
    shape->numsubsectors = -1;
    shape->numblocks = P_BlockMapCells(lumps.blockmap, shape->numlines, shape->minx, shape->miny, shape->maxx, shape->maxy);
    return true;
}

} // namespace

bool P_ReadMapShape(int episode, int map_number, map_shape_t *shape, std::string *error)
{
    *shape = {};
    // Inverted bounds let the first vertex set both ends; with zeros, a map lying wholly at
    // positive coordinates would wrongly reach to the origin.
    shape->minx = shape->miny = INT64_MAX;
    shape->maxx = shape->maxy = INT64_MIN;
    // Room for a lump name of eight characters and its terminator.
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
    // Put back before the switch, so that the failing returns below leave the level in play its
    // record too.
    map = in_play;
    switch (lumps.format)
    {
        case MAPFORMAT_VARK: return ClassicShape(lumps, marker, shape, error);
        case MAPFORMAT_UDMF: return TextShape(lumps, marker, shape, error);
        default: return Fail(error, marker, "the map is not in a format the game can load");
    }
}

std::vector<uint8_t> P_LevelLineSides(void)
{
    // A negative count is raised to 0 first, as the cast to size_t would turn it into a huge size.
    std::vector<uint8_t> sides(static_cast<size_t>(std::max(numlines, 0)));
    for (int i = 0; i < numlines; ++i)
    {
        // Here the front side is tested, not assumed: sidenum {5, -1} gives 1 and {5, 6} gives 3.
        sides[static_cast<size_t>(i)] =
            static_cast<uint8_t>((lines[i].sidenum[0] != -1 ? 1 : 0) | (lines[i].sidenum[1] != -1 ? 2 : 0));
    }
    return sides;
}
