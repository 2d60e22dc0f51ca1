// The shape a save of another map is checked against, read from the map's
// lumps before the level is set up: its blockmap cell count is the one the
// level loader then gives the level, whichever BLOCKMAP lump it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/d_mode.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "saves/p_mapshape.h"
#include "state/d_state.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "world/p_blockmap.h"

namespace
{

// A classic BLOCKMAP lump: origin 0,0, columns x rows, then each cell's
// list as given (every list is written after the cell table).
std::vector<uint8_t> ClassicLump(uint16_t columns, uint16_t rows, const std::vector<std::vector<int>> &lists)
{
    std::vector<uint16_t> words = {0, 0, columns, rows};
    uint16_t offset = static_cast<uint16_t>(4 + lists.size());
    for (const std::vector<int> &list : lists)
    {
        words.push_back(offset);
        offset = static_cast<uint16_t>(offset + list.size());
    }
    for (const std::vector<int> &list : lists)
    {
        for (int v : list)
        {
            words.push_back(static_cast<uint16_t>(v));
        }
    }
    std::vector<uint8_t> bytes;
    for (uint16_t w : words)
    {
        bytes.push_back(static_cast<uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

TEST(MapShape, BlockmapCellsAreTheOnesTheLoaderGives)
{
    // One room of 256 x 256 units with four lines: a built blockmap has
    // 3 x 3 cells.
    kvtest::MapData room;
    room.AddSector();
    room.AddRoom(0, {{0, 0}, {0, 256}, {256, 256}, {256, 0}});
    room.AddThing(128, 128, 1);

    struct Case
    {
        const char *what;
        bool keep;                  // the lump as the map builder writes it
        std::vector<uint8_t> lump;  // else this one (empty: none)
        int cells;
    };
    const Case cases[] = {
        {"the built lump", true, {}, 9},
        {"no lump", false, {}, 9},
        {"a sound lump of one cell", false, ClassicLump(1, 1, {{0, 2, 3, -1}}), 1},
        {"a list naming a line the map lacks", false, ClassicLump(1, 1, {{0, 4, -1}}), 9},
        {"more cells than the lump holds", false, ClassicLump(40, 40, {{0, -1}}), 9},
        {"a list that runs off the lump", false, ClassicLump(2, 1, {{0, -1}, {0, 1}}), 9},
    };
    const gamemode_t mode = gamemode;
    gamemode = GAMEMODE_COMMERCIAL;
    kvtest::TempDir dir;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<kvtest::Lump> lumps = kvtest::BuildMapLumps(room);
        if (!c.keep)
        {
            kvtest::FindLump(lumps, "BLOCKMAP")->data = c.lump;
        }
        kvtest::LoadLevelLumps(dir.File("room.wad"), lumps);
        ASSERT_EQ(bmapwidth * bmapheight, c.cells) << "the loader's blockmap";
        map_shape_t shape;
        std::string error;
        ASSERT_TRUE(P_ReadMapShape(1, 1, &shape, &error)) << error;
        EXPECT_EQ(shape.numblocks, c.cells);
    }
    W_ResetDirectory();
    Z_FreeTag(TAG_LEVEL);
    gamemode = mode;
}

} // namespace
