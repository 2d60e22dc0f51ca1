// Levels whose one action meets as much as the level holds (see
// level_sized.h).
#include "support/level_sized.h"

#include <cstdlib>

#include "core/m_array.h"
#include "world/g_umapinfo.h"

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

bool HasSquares(SizedAction action)
{
    return action == SizedAction::TaggedDoors || action == SizedAction::TeleportSearch ||
           action == SizedAction::VanillaStairs || action == SizedAction::BossActions;
}

// Half a square's side: a monster fits in a teleport's.
int SquareHalf(const SizedLevel &level)
{
    return level.action == SizedAction::TeleportSearch ? 24 : kDoorHalf;
}

// The door cells used, in order along the rows: the first column is left
// free beside the line.
bool IsDoorCell(const SizedLevel &level, int i, int j)
{
    const int across = DoorsAcross(level);
    return HasSquares(level.action) && i >= 1 && i < across && j < across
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
    case SizedAction::TeleportSearch:
        return 97; // WR teleport (monsters may cross it)
    case SizedAction::VanillaStairs:
        return 8; // W1 stairs of 8 units
    case SizedAction::BossActions:
        return 0;
    }
    return 0;
}

SizedSpot SizedLevelSquare(const SizedLevel &level, int n)
{
    const int across = DoorsAcross(level);
    const int i = 1 + n % (across - 1), j = n / (across - 1);
    return {kEast + i * kCell + kCell / 2, j * kCell + kCell / 2};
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
    case SizedAction::TeleportSearch:
        return "teleport search";
    case SizedAction::VanillaStairs:
        return "vanilla stairs";
    case SizedAction::BossActions:
        return "boss actions";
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

    // The squares, in order along the rows: doors, closed, tagged 1 (the
    // boss actions' the nth n); a teleport's sectors or stairs, open,
    // tagged 1.
    const bool closed = level.action == SizedAction::TaggedDoors || level.action == SizedAction::BossActions;
    const int room_for = DoorsAcross(level) * (DoorsAcross(level) - 1);
    for (int n = 0; n < level.count && n < room_for && HasSquares(level.action); ++n)
    {
        MapSector square;
        square.ceiling = closed ? 0 : 128;
        square.tag = static_cast<int16_t>(level.action == SizedAction::BossActions ? n + 1 : 1);
        const int d = map.AddSector(square);
        const SizedSpot at = SizedLevelSquare(level, n);
        const int x = at.x, y = at.y, h = SquareHalf(level);
        if (level.action == SizedAction::VanillaStairs)
        {
            // The room on the lines' front: a stair's walk from the square
            // finds no step after it.
            map.AddWall(x - h, y + h, x - h, y - h, 1, d);
            map.AddWall(x + h, y + h, x - h, y + h, 1, d);
            map.AddWall(x + h, y - h, x + h, y + h, 1, d);
            map.AddWall(x - h, y - h, x + h, y - h, 1, d);
            continue;
        }
        map.AddWall(x - h, y - h, x - h, y + h, d, 1);
        map.AddWall(x - h, y + h, x + h, y + h, d, 1);
        map.AddWall(x + h, y + h, x + h, y - h, d, 1);
        map.AddWall(x + h, y - h, x - h, y - h, d, 1);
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

SizedBossActions::SizedBossActions(int count, int type) : saved(gamemapinfo)
{
    bossaction_t *list = nullptr;
    for (int n = 0; n < count; ++n)
    {
        array_push(list, bossaction_t{type, 2, n + 1});
    }
    actions = list;
    info.bossactions = list;
    gamemapinfo = &info;
}

SizedBossActions::~SizedBossActions()
{
    gamemapinfo = saved;
    bossaction_t *list = static_cast<bossaction_t *>(actions);
    array_free(list);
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
            if (IsDoorCell(level, i + di, j + dj) && std::abs(x - cx) < SquareHalf(level) + radius
                && std::abs(y - cy) < SquareHalf(level) + radius)
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace kvtest
