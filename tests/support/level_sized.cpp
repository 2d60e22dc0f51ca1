// Levels whose one action meets as much as the level holds (see
// level_sized.h).
#include "support/level_sized.h"

#include <cstdlib>

namespace kvtest
{

namespace
{

constexpr int kEast = 256;  // the line between the rooms
constexpr int kWest = 512;  // the west room's north wall
constexpr int kCell = 64;   // the doors' lattice
constexpr int kDoorHalf = 8;
constexpr int kPiece = 512; // the longest wall piece

int DoorsAcross(const SizedLevel &level)
{
    return level.side / kCell;
}

// The door cells used, in order along the rows: the first column is left
// free beside the line.
bool IsDoorCell(const SizedLevel &level, int i, int j)
{
    const int across = DoorsAcross(level);
    return level.action == SizedAction::TaggedDoors && i >= 1 && i < across && j < across
           && j * (across - 1) + (i - 1) < level.count;
}

} // namespace

int SizedLevelSpecial(SizedAction action)
{
    switch (action)
    {
    case SizedAction::TaggedDoors:
        return 4; // W1 door: open, wait, close (monsters may cross it)
    case SizedAction::Stack:
        return 0;
    case SizedAction::Stair:
        return 8; // W1 stairs of 8 units
    case SizedAction::Crusher:
        return 6; // W1 fast crusher
    case SizedAction::Telefrag:
        return 39; // W1 teleport
    }
    return 0;
}

const char *SizedActionName(SizedAction action)
{
    switch (action)
    {
    case SizedAction::TaggedDoors:
        return "tagged doors";
    case SizedAction::Stack:
        return "stack";
    case SizedAction::Stair:
        return "stair";
    case SizedAction::Crusher:
        return "crusher";
    case SizedAction::Telefrag:
        return "telefrag";
    }
    return "";
}

MapData SizedLevelMap(const SizedLevel &level)
{
    MapData map;
    const int side = level.side, east_end = kEast + side;
    MapSector west;
    west.ceiling = 128;
    map.AddSector(west);
    MapSector east;
    east.ceiling = level.action == SizedAction::Crusher ? 72 : 128;
    east.tag = level.action == SizedAction::Crusher || level.action == SizedAction::Telefrag ? 1 : 0;
    map.AddSector(east);

    // The west room, the line (its front west, so that the teleport takes
    // the crosser from that side), and the east room, in pieces.
    map.AddWall(0, 0, 0, kWest, 0);
    map.AddWall(0, kWest, kEast, kWest, 0);
    map.AddWall(kEast, 0, 0, 0, 0);
    const int line = map.AddWall(kEast, kWest, kEast, 0, 0, 1);
    map.lines[static_cast<size_t>(line)].special = static_cast<int16_t>(SizedLevelSpecial(level.action));
    map.lines[static_cast<size_t>(line)].tag = 1;
    for (int y = kWest; y < side; y += kPiece)
    {
        map.AddWall(kEast, y, kEast, y + kPiece, 1);
    }
    for (int k = 0; k < side; k += kPiece)
    {
        map.AddWall(kEast + k, side, kEast + k + kPiece, side, 1);
        map.AddWall(east_end, side - k, east_end, side - k - kPiece, 1);
        map.AddWall(east_end - k, 0, east_end - k - kPiece, 0, 1);
    }

    // The doors, closed, tagged 1.
    for (int i = 0; i < DoorsAcross(level); ++i)
    {
        for (int j = 0; j < DoorsAcross(level); ++j)
        {
            if (!IsDoorCell(level, i, j))
            {
                continue;
            }
            MapSector door;
            door.ceiling = 0;
            door.tag = 1;
            const int d = map.AddSector(door);
            const int x = kEast + i * kCell + kCell / 2, y = j * kCell + kCell / 2, h = kDoorHalf;
            map.AddWall(x - h, y - h, x - h, y + h, d, 1);
            map.AddWall(x - h, y + h, x + h, y + h, d, 1);
            map.AddWall(x + h, y + h, x + h, y - h, d, 1);
            map.AddWall(x + h, y - h, x - h, y - h, d, 1);
        }
    }

    // The stair's corridor, north of the east room: each step's west line
    // has the step before on its front, as the stair's walk follows them.
    if (level.action == SizedAction::Stair)
    {
        const int y0 = side + 64, y1 = y0 + 128;
        const int first = static_cast<int>(map.sectors.size());
        for (int i = 0; i < level.count; ++i)
        {
            MapSector step;
            step.ceiling = 32000;
            step.tag = i == 0 ? 1 : 0;
            map.AddSector(step);
        }
        for (int i = 0; i < level.count; ++i)
        {
            const int x0 = kEast + 8 * i, x1 = x0 + 8, s = first + i;
            map.AddWall(x0, y1, x1, y1, s);
            map.AddWall(x1, y0, x0, y0, s);
            if (i == 0)
            {
                map.AddWall(x0, y0, x0, y1, s);
            }
            if (i + 1 < level.count)
            {
                map.AddWall(x1, y1, x1, y0, s, s + 1);
            }
            else
            {
                map.AddWall(x1, y1, x1, y0, s);
            }
        }
    }
    map.AddThing(128, kSizedCrosserY, 1);
    return map;
}

bool SizedLevelClear(const SizedLevel &level, int x, int y, int radius)
{
    if (x < kEast + 128 || y < radius || x > kEast + level.side - radius || y > level.side - radius)
    {
        return false;
    }
    if (std::abs(x - kSizedSpotX) < 128 && std::abs(y - kSizedSpotY) < 128)
    {
        return false;
    }
    const int i = (x - kEast) / kCell, j = y / kCell;
    for (int di = -1; di <= 1; ++di)
    {
        for (int dj = -1; dj <= 1; ++dj)
        {
            const int cx = kEast + (i + di) * kCell + kCell / 2, cy = (j + dj) * kCell + kCell / 2;
            if (IsDoorCell(level, i + di, j + dj) && std::abs(x - cx) < kDoorHalf + radius
                && std::abs(y - cy) < kDoorHalf + radius)
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace kvtest
