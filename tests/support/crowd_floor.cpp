// Open rooms for crowds of monsters (see crowd_floor.h).
#include "support/crowd_floor.h"

#include <cstdlib>

namespace kvtest
{

namespace
{

// Lays out the rooms as map data and measures them by the same geometry. CrowdFloorMap adds the
// room's sectors before the sides that name them by index, then the lines that name those sides.
// IsCloset and IsPillar decide from row and column alone, so the map and CrowdFloorClear place
// closets and pillars alike. CrowdFloorFor enlarges a room until that test passes enough points,
// and its result can go straight to CrowdFloorMap.
constexpr int kPillarHalf = 8;
constexpr int kCrowdSpacing = 64;

bool IsCloset(const CrowdFloor &floor, int i, int j)
{
    // The last row and column are left out so that no closet shares an edge with the outer wall.
    // With 8 squares a side, closets stand at 1, 3 and 5, while the middle square, 4, is even and
    // stays open.
    return floor.kind == FloorKind::Closeted && i % 2 == 1 && j % 2 == 1 && i < floor.squares - 1
           && j < floor.squares - 1;
}

bool IsPillar(const CrowdFloor &floor, int i, int j)
{
    // Here i and j number corners, not squares, and corners on the outer wall are excluded: 8
    // squares give pillars at 2, 4 and 6.
    return floor.kind == FloorKind::Pillared && i % 2 == 0 && j % 2 == 0 && i > 0 && j > 0 && i < floor.squares
           && j < floor.squares;
}

// Builds lines whose sides are shared by all lines of one kind.
struct Lines
{
    MapData &map;
    // Adds one side and returns its index, which callers keep and pass to Add many times over.
    int Side(int sector, bool two_sided)
    {
        MapSide side;
        side.sector = static_cast<int16_t>(sector);
        if (two_sided)
        {
            side.top = side.bottom = "WALL";
        }
        else
        {
            side.mid = "WALL";
        }
        map.sides.push_back(side);
        return static_cast<int>(map.sides.size() - 1);
    }
    // A negative back makes a one-sided line, stored with 0xFFFF as its back side. Side and vertex
    // numbers are cut to 16 bits here, which is why sides are shared instead of made anew for each
    // line.
    void Add(int x1, int y1, int x2, int y2, int front, int back = -1, int16_t special = 0)
    {
        MapLine line;
        line.v1 = static_cast<uint16_t>(map.Vertex(x1, y1));
        line.v2 = static_cast<uint16_t>(map.Vertex(x2, y2));
        line.flags = back < 0 ? 1 : 4; // blocking, or two-sided
        line.special = special;
        line.front = static_cast<uint16_t>(front);
        line.back = back < 0 ? 0xFFFF : static_cast<uint16_t>(back);
        map.lines.push_back(line);
    }
};

} // namespace

MapData CrowdFloorMap(const CrowdFloor &floor, const std::string &name)
{
    MapData map;
    map.name = name;
    Lines lines{map};
    const int n = floor.squares, s = floor.square;
    MapSector room;
    room.ceiling = 256;
    const bool checker = floor.kind == FloorKind::Checkerboard;
    if (checker)
    {
        room.light = 192;
        map.AddSector(room);
        room.light = 160;
        map.AddSector(room);
    }
    else
    {
        map.AddSector(room);
    }
    const auto sector = [checker](int i, int j) { return checker ? (i + j) % 2 : 0; };
    // Without the checkerboard there is no sector 1, so the second entries are placeholders;
    // sector() then returns 0 and they are not read.
    const int wall[2] = {lines.Side(0, false), checker ? lines.Side(1, false) : 0};
    const int open[2] = {lines.Side(0, true), checker ? lines.Side(1, true) : 0};

    // The outer walls, one piece a square, the room on their right.
    const int side = floor.Side();
    for (int k = 0; k < n; ++k)
    {
        lines.Add(0, k * s, 0, (k + 1) * s, wall[sector(0, k)]);
        lines.Add(side, (k + 1) * s, side, k * s, wall[sector(n - 1, k)]);
        lines.Add((k + 1) * s, 0, k * s, 0, wall[sector(k, 0)]);
        lines.Add(k * s, side, (k + 1) * s, side, wall[sector(k, n - 1)]);
    }
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < n; ++j)
        {
            const int x = i * s, y = j * s;
            if (checker)
            {
                // The lines on the square's left and bottom edges.
                if (i > 0)
                {
                    // A line's front is on its right. Going up, that is this square, with its left
                    // neighbour behind; the bottom edge runs rightwards, so there the square below
                    // is the front. Row and column 0 are skipped because the outer walls already
                    // lie there.
                    lines.Add(x, y, x, y + s, open[sector(i, j)], open[sector(i - 1, j)]);
                }
                if (j > 0)
                {
                    lines.Add(x, y, x + s, y, open[sector(i, j - 1)], open[sector(i, j)]);
                }
            }
            if (IsPillar(floor, i, j))
            {
                const int p = kPillarHalf;
                // The four lines run counterclockwise, which keeps the room on their right and the
                // solid pillar on their left.
                lines.Add(x - p, y - p, x + p, y - p, wall[0]);
                lines.Add(x + p, y - p, x + p, y + p, wall[0]);
                lines.Add(x + p, y + p, x - p, y + p, wall[0]);
                lines.Add(x - p, y + p, x - p, y - p, wall[0]);
            }
            if (IsCloset(floor, i, j))
            {
                MapSector closet;
                closet.ceiling = 0; // a closed door
                // Each closet needs a sector of its own so that its door moves alone; its four
                // faces share one inside side.
                const int inside = lines.Side(map.AddSector(closet), true);
                lines.Add(x, y, x + s, y, open[0], inside, 1);
                lines.Add(x + s, y, x + s, y + s, open[0], inside, 1);
                lines.Add(x + s, y + s, x, y + s, open[0], inside, 1);
                lines.Add(x, y + s, x, y, open[0], inside, 1);
            }
        }
    }
    map.AddThing(floor.Middle(), floor.Middle(), 1, 90);
    return map;
}

MapLumpOptions CrowdFloorLumpOptions()
{
    MapLumpOptions options;
    options.nodes = false;
    options.blockmap = false;
    options.reject = false;
    return options;
}

bool CrowdFloorClear(const CrowdFloor &floor, int x, int y, int radius)
{
    const int side = floor.Side(), s = floor.square;
    if (x < radius || y < radius || x > side - radius || y > side - radius)
    {
        return false;
    }
    // The squares the thing's box touches, and the corners beside it.
    for (int i = (x - radius) / s; i <= (x + radius) / s; ++i)
    {
        for (int j = (y - radius) / s; j <= (y + radius) / s; ++j)
        {
            // The comparisons are strict, so a thing that only touches a face is clear: with
            // squares of 64, a closet starting at 64 does not stop a thing of radius 20 at 44.
            if (IsCloset(floor, i, j) && x + radius > i * s && x - radius < (i + 1) * s && y + radius > j * s
                && y - radius < (j + 1) * s)
            {
                return false;
            }
            if (IsPillar(floor, i, j) && std::abs(x - i * s) < kPillarHalf + radius
                && std::abs(y - j * s) < kPillarHalf + radius)
            {
                return false;
            }
        }
    }
    return true;
}

CrowdFloor CrowdFloorFor(FloorKind kind, int square, int things)
{
    CrowdFloor floor;
    floor.kind = kind;
    floor.square = square;
    // Steps of 4 keep squares / 2 even, which Middle relies on to stay out of closets. A plain
    // floor with squares of 64 has 15 clear points at 4 squares a side and 63 at 8, so asking for
    // 16 things gives 8.
    for (floor.squares = 4;; floor.squares += 4)
    {
        // The lattice reaches past the walls on both sides of the middle; points outside are
        // rejected by the clearance test.
        const int middle = floor.Middle(), reach = floor.Side() / kCrowdSpacing + 1;
        int clear = 0;
        for (int i = -reach; i <= reach; ++i)
        {
            for (int j = -reach; j <= reach; ++j)
            {
                // The middle point itself is not counted, since the player starts there.
                clear += (i || j) && CrowdFloorClear(floor, middle + kCrowdSpacing * i, middle + kCrowdSpacing * j, 20);
            }
        }
        if (clear >= things)
        {
            return floor;
        }
    }
}

const char *FloorKindName(FloorKind kind)
{
    switch (kind)
    {
    case FloorKind::Plain:
        return "plain";
    case FloorKind::Pillared:
        return "pillared";
    case FloorKind::Closeted:
        return "closeted";
    case FloorKind::Checkerboard:
        return "checkerboard";
    }
    return "";
}

} // namespace kvtest
