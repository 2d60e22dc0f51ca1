// The self-ending level and its base data file (see exit_level.h).

#include "support/exit_level.h"

#include <stdexcept>

#include "support/wi_world.h"

namespace kvtest
{

MapData ExitLevelMap(const std::string &name, int starts)
{
    if (starts < 1 || starts > 4)
    {
        throw std::invalid_argument("player starts must be 1 to 4");
    }
    MapData map;
    map.name = name;
    MapSector carrying;
    carrying.tag = 1;
    const int room = map.AddSector(carrying);
    const int beyond = map.AddSector();
    map.AddWall(0, 0, 0, 256, room);
    // The carrying floor's speed and direction come from this line's
    // length and direction: 384 units toward +x.
    const int conveyor = map.AddWall(0, 256, exit_line_x, 256, room);
    map.lines[conveyor].special = 252;
    map.lines[conveyor].tag = 1;
    map.AddWall(exit_line_x, 0, 0, 0, room);
    const int exit = map.AddWall(exit_line_x, 256, exit_line_x, 0, room, beyond);
    map.lines[exit].special = 52;
    map.AddWall(exit_line_x, 256, 640, 256, beyond);
    map.AddWall(640, 256, 640, 0, beyond);
    map.AddWall(640, 0, exit_line_x, 0, beyond);
    for (int i = 0; i < starts; i++)
    {
        map.AddThing(64, 40 + 56 * i, static_cast<uint16_t>(1 + i), 0);
    }
    return map;
}

std::vector<uint8_t> BuildExitLevelWad(const std::string &name, int starts, const std::vector<Lump> &extra)
{
    std::vector<Lump> lumps = BaseDataLumps({ExitLevelMap(name, starts)});
    // The sky texture of the first episode (and of the first single maps),
    // beside the level's wall, so that the level loads without a warning.
    for (const Lump &lump : MakeTextureLumps({"SKY1", "WALL"}))
    {
        *FindLump(lumps, lump.name) = lump;
    }
    const std::vector<Lump> pictures = IntermissionLumps();
    lumps.insert(lumps.end(), pictures.begin(), pictures.end());
    lumps.insert(lumps.end(), extra.begin(), extra.end());
    return BuildWad(lumps, true);
}

} // namespace kvtest
