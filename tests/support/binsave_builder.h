// Older binary saves laid out in code for the loader's tests and the fuzz
// seeds: the description, version string, header, player records, the
// world of the level in play, things, specials, random state, automap, end
// marker and trailing fields, each in the width and order the format gives
// for the chosen version.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kvtest
{

struct BinThing
{
    int32_t x = 0, y = 0, z = 0;
    int32_t type = 0, state = 1, health = 100, flags = 0;
    int32_t player = 0;   // 0 none, else slot + 1
    int32_t target = 0;   // thing number, 0 none
    int32_t altstate = 0;
    int32_t friction = 0xe800, movefactor = 0x800;
    int32_t sprite = 0, frame = 0, radius = 16 << 16;
    int16_t movedir = 0;
    int16_t lastlook = 0;
    uint8_t tclass = 1;   // the class byte before the record
};

struct BinSpecial
{
    int cls;
    int32_t function = 1;
    std::vector<int32_t> fields{}; // i32 each; a texture field is written as i16 + 2 bytes
};

struct BinSave
{
    int version = 10;              // index in the version table; -1 writes "Unknown"
    int episode = 1, map = 1;
    uint64_t signature = 0;
    std::string wadfiles;
    int skill = 2;
    int compatibility = 0;
    int demo_version = -1;         // -1: 203 up to version 1, else 221
    bool player_present = true;    // player 1 in the game, with its record
    int32_t leveltime = 350;
    int32_t sx = 0x10000, sy = 0x20000;   // weapon sprite offsets of player 0
    int32_t sxf = 0x30000;
    int32_t rndindex = 17;
    std::vector<std::pair<int32_t, int32_t>> visited = {{1, 2}};   // player 0's levels (episode, map)
    int32_t brain_easy = 0, brain_targeton = 0;   // the boss brain's cycle
    std::vector<BinThing> things;
    std::vector<BinSpecial> specials;
    std::vector<int32_t> soundtargets;   // per sector, 0 when short
    int32_t marks = 0;
    uint8_t end_marker = 0xE6;
    bool trailer = true;
    int32_t totalleveltimes = 1234, kill_requirement = 7, milestones = 3, unused = 0;
};

// The file, laid out for the level in play (its sectors, lines and sides
// are written with their current values).
std::vector<uint8_t> BuildBinarySave(const BinSave &save);
// Offset of the end marker in a file made by BuildBinarySave.
size_t BinarySaveEndOffset(const BinSave &save);

} // namespace kvtest
