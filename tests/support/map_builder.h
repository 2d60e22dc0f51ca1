// Builder for classic levels: vertices, sectors, sides, lines and things go
// in; the map lumps come out (THINGS LINEDEFS SIDEDEFS VERTEXES SEGS SSECTORS
// NODES SECTORS REJECT BLOCKMAP under a marker), ready for BuildWad.
//
// The BSP written into NODES/SEGS/SSECTORS comes from a small recursive
// builder of its own (partition along a seg, split, recurse), independent of
// the engine's node builder so that tests can compare the two.  The BLOCKMAP
// it writes has its origin at the smallest vertex coordinates and lists each
// line in the cells of its end points and in the cells beside each crossing
// of a cell boundary, by the classic construction (lines lying on a
// boundary are also listed in some cells on its other side, depending on
// their direction); each list runs 0, the lines in increasing order, 0xFFFF.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/wad_builder.h"

namespace kvtest
{

struct MapVertex
{
    int16_t x = 0, y = 0;
};

struct MapSector
{
    int16_t floor = 0, ceiling = 128;
    std::string floorpic = "FLOOR", ceilingpic = "CEILING";
    int16_t light = 160, special = 0, tag = 0;
};

struct MapSide
{
    int16_t xoffset = 0, yoffset = 0;
    std::string top = "-", bottom = "-", mid = "-";
    int16_t sector = 0;
};

struct MapLine
{
    uint16_t v1 = 0, v2 = 0;
    uint16_t flags = 0;
    int16_t special = 0, tag = 0;
    uint16_t front = 0xFFFF, back = 0xFFFF;
};

struct MapThing
{
    int16_t x = 0, y = 0, angle = 0;
    uint16_t type = 1;
    int16_t options = 7;
};

// One level under construction.  The Add* helpers return the new record's
// number; the record vectors may also be edited directly.
struct MapData
{
    std::string name = "MAP01";
    std::vector<MapVertex> vertices;
    std::vector<MapSector> sectors;
    std::vector<MapSide> sides;
    std::vector<MapLine> lines;
    std::vector<MapThing> things;

    int AddSector(const MapSector &sector = {});
    // The vertex at (x, y), reusing one already there.
    int Vertex(int x, int y);
    // A wall from (x1, y1) to (x2, y2); the front sector is on its right.
    // One-sided walls get "WALL" as middle texture and ML_BLOCKING;
    // two-sided ones get "WALL" upper and lower textures and ML_TWOSIDED.
    int AddWall(int x1, int y1, int x2, int y2, int front, int back = -1);
    // One-sided walls around a polygon given clockwise (interior on the
    // right of each edge), all facing sector.
    void AddRoom(int sector, const std::vector<std::pair<int, int>> &corners);
    void AddThing(int x, int y, uint16_t type, int16_t angle = 0, int16_t options = 7);

  private:
    std::map<std::pair<int, int>, int> vertex_at_;
};

struct MapLumpOptions
{
    bool nodes = true;      // NODES, SEGS, SSECTORS from the builder's BSP
    bool blockmap = true;   // BLOCKMAP
    bool reject = true;     // REJECT, all zero (every sector sees every other)
    // REJECT bytes to write instead of the full zero matrix.
    std::optional<std::vector<uint8_t>> reject_data;
};

// The marker and the map lumps.  Lumps left out by the options are written
// empty when a later lump of the full sequence is present; when NODES, SEGS,
// SSECTORS, REJECT and BLOCKMAP are all left out the short sequence THINGS
// LINEDEFS SIDEDEFS VERTEXES SECTORS is written.
std::vector<Lump> BuildMapLumps(const MapData &map, const MapLumpOptions &options = {});

// A PWAD (or IWAD) holding the given levels.
std::vector<uint8_t> BuildMapWad(const std::vector<MapData> &maps, const MapLumpOptions &options = {},
                                 bool iwad = false);

// A base data file for start-up: PLAYPAL, COLORMAP, the wall textures and
// the flats the levels name, the starting weapon sprites between S_START and
// S_END, and the levels.
std::vector<uint8_t> BuildBaseDataWad(const std::vector<MapData> &maps, const MapLumpOptions &options = {});
// The lumps of that file, in order, for callers that add their own.
std::vector<Lump> BaseDataLumps(const std::vector<MapData> &maps, const MapLumpOptions &options = {});

// The lump of that name in a lump list (first match), or nullptr.
Lump *FindLump(std::vector<Lump> &lumps, const std::string &name);

// --- The BSP of a level as the builder writes it, for tests that look at it.
struct MapBsp
{
    struct Seg
    {
        uint16_t v1, v2;
        int16_t angle;
        uint16_t line;
        int16_t side;
        int16_t offset;
    };
    struct SubSector
    {
        uint16_t count, first;
    };
    struct Node
    {
        int16_t x, y, dx, dy;
        int16_t bbox[2][4];    // right then left; top, bottom, left, right
        uint16_t children[2];  // right then left; 0x8000 marks a subsector
    };
    std::vector<MapVertex> vertices;   // the level's, then the split points
    std::vector<Seg> segs;
    std::vector<SubSector> subsectors;
    std::vector<Node> nodes;
};
MapBsp BuildMapBsp(const MapData &map);

// The sector that contains (x, y) according to a BSP (map units), by the
// walk of the classic nodes: -1 when the subsector has no segs.
int MapBspSectorAt(const MapData &map, const MapBsp &bsp, int x, int y);

// --- Ready-made levels.
// A square room of size units, sector 0, with a player 1 start in the middle.
MapData SquareRoomMap(const std::string &name = "MAP01", int size = 256);
// Two 256-unit rooms (sectors 0 and 2) joined by a 64-unit door sector
// (sector 1, closed: ceiling = floor) whose two faces carry special 1.
MapData DoorRoomsMap(const std::string &name = "MAP01");
// A ledge (sector 1, floor 64, ceiling 192, x 0..256) above a floor
// (sector 0, floor 0, x 256..768), both 256 deep; player start at (600, 128).
MapData LedgeMap();
// A corridor of steps sectors, each 8 units higher than the one before
// (sector i has floor 8 * i), 64 units deep and 128 wide.
MapData StairMap(const std::string &name = "MAP01", int steps = 8);
// A grid of cols x rows square cells of cell units, each its own sector with
// floors varying from cell to cell, joined by two-sided lines; with pillars,
// every cell holds a square pillar (four one-sided lines) in its middle.
// 41 x 41 cells with pillars give 10,168 lines and 1,681 sectors.
MapData GridMap(const std::string &name = "MAP01", int cols = 41, int rows = 41, int cell = 128,
                bool pillars = true);

} // namespace kvtest
