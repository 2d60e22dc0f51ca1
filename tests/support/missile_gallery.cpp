// The missile gallery: nested squares of terraces round a box with a slit,
// and the rows of monsters on them (see missile_gallery.h).
#include "support/missile_gallery.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "actors/p_mobj.h"
#include "core/m_fixed.h"

namespace kvtest
{

const std::vector<int> kFiveMissileKinds = {68, 3001, 3003, 67, 66};

namespace
{

constexpr int kTerraceDepth = 192;   // a terrace, and a row of monsters, deep
constexpr int kTerraceRise = 64;     // each terrace above the one inside it
constexpr int kSpacing = 160;        // between monsters of a row: an arachnotron is 128 wide
constexpr int kBoxHalf = 64;         // the player's box, 128 units square
constexpr int kSlitHalf = 80;        // the slit ring round it, 16 units thick
constexpr int kSlitFloor = 40, kSlitCeiling = 46;

// The square inset by `inset` from the room's walls, clockwise.
std::vector<std::pair<int, int>> Square(int size, int inset)
{
    return {{inset, inset}, {inset, size - inset}, {size - inset, size - inset}, {size - inset, inset}};
}

std::vector<std::pair<int, int>> Around(int middle, int half)
{
    return {{middle - half, middle - half},
            {middle - half, middle + half},
            {middle + half, middle + half},
            {middle + half, middle - half}};
}

// Walls along a clockwise square, the inside in front (one-sided without
// an outside), in pieces of at most kPiece units: the sight test's
// crossing arithmetic wraps on a line thousands of units long seen from
// thousands of units away, and would hide the player from the terraces.
constexpr int kPiece = 512;

void AddBoundary(MapData &map, const std::vector<std::pair<int, int>> &corners, int inside, int outside = -1)
{
    for (size_t i = 0; i < corners.size(); ++i)
    {
        const auto &a = corners[i];
        const auto &b = corners[(i + 1) % corners.size()];
        const int length = std::max(std::abs(b.first - a.first), std::abs(b.second - a.second));
        const int pieces = (length + kPiece - 1) / kPiece;
        for (int p = 0; p < pieces; ++p)
        {
            const auto at = [&](int q) {
                return std::pair<int, int>{a.first + (b.first - a.first) * q / pieces,
                                           a.second + (b.second - a.second) * q / pieces};
            };
            const auto from = at(p), to = at(p + 1);
            map.AddWall(from.first, from.second, to.first, to.second, inside, outside);
        }
    }
}

} // namespace

MapData MissileGalleryMap(const MissileGalleryShape &shape, const std::string &name)
{
    MapData map;
    map.name = name;
    const int size = shape.size;
    const int middle = size / 2;
    const int16_t ceiling = static_cast<int16_t>(1024 + kTerraceRise * shape.terraces);

    // Terrace k (0 the outermost) and the open floor inside the last.
    std::vector<int> rings;
    for (int k = 0; k <= shape.terraces; ++k)
    {
        MapSector sector;
        sector.floor = static_cast<int16_t>(kTerraceRise * (shape.terraces - k));
        sector.ceiling = ceiling;
        rings.push_back(map.AddSector(sector));
    }
    MapSector slit;
    slit.floor = kSlitFloor;
    slit.ceiling = kSlitCeiling;
    const int slit_sector = map.AddSector(slit);
    MapSector box;
    box.floor = 0;
    box.ceiling = 128;
    const int box_sector = map.AddSector(box);

    AddBoundary(map, Square(size, 0), rings[0]);
    for (int k = 1; k <= shape.terraces; ++k)
    {
        AddBoundary(map, Square(size, k * kTerraceDepth), rings[static_cast<size_t>(k)],
                    rings[static_cast<size_t>(k) - 1]);
    }
    AddBoundary(map, Around(middle, kSlitHalf), slit_sector, rings.back());
    AddBoundary(map, Around(middle, kBoxHalf), box_sector, slit_sector);

    map.AddThing(middle, middle, 1, 90);

    // Rows round the room, outermost first; each side's row faces the middle.
    const std::vector<int> kinds = shape.kinds.empty() ? std::vector<int>{68} : shape.kinds;
    int placed = 0;
    for (int row = 0; placed < shape.monsters; ++row)
    {
        const int inset = row * kTerraceDepth + kTerraceDepth / 2;
        const int first = inset + kTerraceDepth / 2 + kSpacing / 2;
        const int last = size - first;
        if (first >= middle - kSlitHalf - kTerraceDepth)
        {
            break; // the room is full
        }
        for (int along = first; along <= last && placed < shape.monsters; along += kSpacing)
        {
            const int spots[4][3] = {
                {inset, along, 0},          // west wall, facing east
                {along, size - inset, 270}, // north wall, facing south
                {size - inset, along, 180}, // east wall, facing west
                {along, inset, 90},         // south wall, facing north
            };
            for (const auto &spot : spots)
            {
                if (placed == shape.monsters)
                {
                    break;
                }
                map.AddThing(spot[0], spot[1], static_cast<uint16_t>(kinds[static_cast<size_t>(placed) % kinds.size()]),
                             static_cast<int16_t>(spot[2]));
                ++placed;
            }
        }
    }
    return map;
}

void SpawnMapThings(const MapData &map)
{
    for (const MapThing &thing : map.things)
    {
        if (thing.type >= 1 && thing.type <= 4)
        {
            continue;
        }
        mapthing_t spot{};
        spot.x = thing.x * FRACUNIT;
        spot.y = thing.y * FRACUNIT;
        spot.angle = thing.angle;
        spot.type = static_cast<int16_t>(thing.type);
        // The map's skill bits as the loader spreads them over the five
        // skills: easy for the first two, hard for the last two.
        const int o = thing.options;
        spot.options = (o & ~7) | ((o & 1) ? 3 * MTF_SKILL1 : 0) | ((o & 2) ? 4 * MTF_SKILL1 : 0)
                       | ((o & 4) ? 24 * MTF_SKILL1 : 0);
        P_SpawnMapThing(&spot);
    }
}

} // namespace kvtest
