// The shape a save of another map is checked against, read from the map's
// lumps before the level is set up: its blockmap cell count is the one the
// level loader then gives the level, whichever BLOCKMAP lump it holds, and
// a text map's records are the ones the loader counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "core/d_mode.h"
#include "core/m_scope.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "saves/p_mapshape.h"
#include "saves/p_saveg.h"
#include "state/d_state.h"
#include "render/r_geom.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "support/udmf_builder.h"
#include "support/wad_builder.h"
#include "world/p_blockmap.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "world/p_udmf.h"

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

// The loader and the shape read the same TEXTMAP alike: sectors, sides and
// lines, which sides each line has, the vertex bounds and the blockmap
// cells, whatever comments, unknown keys and blocks the text holds.
TEST(MapShape, TextMapsCountAsTheLoaderCounts)
{
    kvtest::UdmfExtras noted;
    noted.line[0] = "/* a comment\n   over two lines */ special = 0;";
    noted.side[1] = "xscrollbottom = 0.5; unknownkey = \"x\" 5; // to the end of the line\n";
    noted.sector[0] = "lightfloor = 40; colormap = \"NONE\";";
    noted.tail = "// after the blocks\nunknownblock { a = 1; b { c = \"}\"; } }\nother = 5;\n";
    kvtest::UdmfExtras bare;
    bare.namespace_name.clear();
    bare.line[0] = "SIDEFRONT = -1; Blocking = true;";
    bare.line[1] = "sideback = -1;";
    struct Case
    {
        const char *what;
        kvtest::MapData map;
        kvtest::UdmfExtras extras;
    };
    const Case cases[] = {
        {"a plain room", kvtest::SquareRoomMap(), {}},
        {"rooms with comments, unknown keys and unknown blocks", kvtest::DoorRoomsMap(), noted},
        {"no namespace, lines without their sides, keys in capitals", kvtest::StairMap(), bare},
    };
    const gamemode_t mode = gamemode;
    const int version = demo_version;
    int (*const side)(fixed_t, fixed_t, const node_t *) = R_PointOnSide;
    gamemode = GAMEMODE_COMMERCIAL;
    demo_version = 221;
    R_PointOnSide = R_PointOnSide_Precise;
    const m_scope_end_t put_back{[mode, version, side] {
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
        gamemode = mode;
        demo_version = version;
        R_PointOnSide = side;
    }};
    kvtest::TempDir dir;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<kvtest::Lump> lumps = {{"PLAYPAL", kvtest::MakePlaypal(1)}};
        for (const kvtest::Lump &l : kvtest::BuildUdmfLumps(c.map, kvtest::BuildTextMap(c.map, c.extras)))
        {
            lumps.push_back(l);
        }
        kvtest::LoadWad(dir.File("text.wad"), lumps);
        kvtest::ResetLevelMemory();
        P_InitThinkers();
        CheckMapFormat(W_GetNumForName("MAP01"));
        UDMF_LoadMap();
        UDMF_ClearMemory();

        map_shape_t shape;
        std::string error;
        ASSERT_TRUE(P_ReadMapShape(1, 1, &shape, &error)) << error;
        EXPECT_EQ(shape.numsectors, numsectors);
        EXPECT_EQ(shape.numsides, numsides);
        ASSERT_EQ(shape.numlines, numlines);
        for (int i = 0; i < numlines; ++i)
        {
            EXPECT_EQ(shape.line_sides[static_cast<size_t>(i)], lines[i].sidenum[1] != -1 ? 3 : 1) << i;
        }
        // The bounds a save is checked against, from the loaded level and
        // from the shape.
        archive_limits_t level{}, from_shape{};
        P_LevelLimits(&level);
        P_ShapeLimits(&shape, &from_shape);
        EXPECT_EQ(from_shape.minx, level.minx);
        EXPECT_EQ(from_shape.miny, level.miny);
        EXPECT_EQ(from_shape.maxx, level.maxx);
        EXPECT_EQ(from_shape.maxy, level.maxy);
        EXPECT_EQ(shape.numblocks, bmapwidth * bmapheight);
        W_ResetDirectory();
    }
}

// A text map the loader would refuse is refused by the shape with the
// loader's reason, and the program goes on.
TEST(MapShape, TextMapsTheLoaderRefusesAreRefusedWithTheReason)
{
    const kvtest::MapData room = kvtest::SquareRoomMap();
    const std::string good = kvtest::BuildTextMap(room);
    kvtest::MapData empty = room;
    empty.things.clear();
    struct Case
    {
        const char *what;
        std::string text;
        const char *reason;
    };
    const Case cases[] = {
        {"no thing block", kvtest::BuildTextMap(empty), "Not enough UDMF data. Check your TEXTMAP."},
        {"unknown namespace", "namespace = \"other\";\n" + good, "Unknown UDMF namespace: \"other\"."},
        {"missing semicolon", good + "vertex { x = 1.0 }\n", "Expected ';' but got \"}\" instead."},
        {"unclosed block", good + "vertex { x = 1.0;", "Unexpected end of script."},
        {"line side beyond the sides", good + "linedef { v1 = 0; v2 = 1; sideback = 40; }\n",
         "MAP01: TEXTMAP: linedef 4 references a non-existent sidedef 40"},
        {"side sector beyond the sectors", good + "sidedef { sector = -3; }\n",
         "MAP01: TEXTMAP: sidedef 4 references a non-existent sector -3"},
    };
    const gamemode_t mode = gamemode;
    gamemode = GAMEMODE_COMMERCIAL;
    kvtest::TempDir dir;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::LoadWad(dir.File("text.wad"), kvtest::BuildUdmfLumps(room, c.text));
        map_shape_t shape;
        std::string error;
        EXPECT_FALSE(P_ReadMapShape(1, 1, &shape, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        W_ResetDirectory();
    }
    gamemode = mode;
}

} // namespace
