// The fixture level builder: its own BSP must place points in the sectors
// the level was drawn with, and its lumps must have the classic sizes.

#include <gtest/gtest.h>

#include "support/map_builder.h"

namespace
{

using kvtest::MapData;

struct ProbeCase
{
    const char *label;
    MapData map;
    std::vector<std::array<int, 3>> probes; // x, y, expected sector
};

// Grid sectors are numbered row by row. In the 6 by 5 grid the point 700,600 lies in column 700 /
// 128 = 5 and row 600 / 128 = 4, so sector 4 * 6 + 5 = 29.
TEST(MapBuilderBsp, PointsFallInTheirSectors)
{
    std::vector<ProbeCase> cases = {
        {"square room", kvtest::SquareRoomMap("MAP01", 256), {{10, 10, 0}, {250, 128, 0}}},
        {"door rooms", kvtest::DoorRoomsMap(), {{100, 100, 0}, {290, 128, 1}, {400, 20, 2}, {570, 250, 2}}},
        {"stair", kvtest::StairMap("MAP01", 5), {{10, 10, 0}, {70, 60, 1}, {300, 120, 4}}},
        {"grid", kvtest::GridMap("MAP01", 6, 5, 128, true), {{10, 10, 0}, {138, 10, 1}, {700, 600, 29}, {64, 150, 6}}},
    };
    for (const ProbeCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::MapBsp bsp = kvtest::BuildMapBsp(c.map);
        EXPECT_EQ(bsp.subsectors.empty(), false);
        for (const auto &p : c.probes)
        {
            SCOPED_TRACE(testing::Message() << "point " << p[0] << "," << p[1]);
            EXPECT_EQ(kvtest::MapBspSectorAt(c.map, bsp, p[0], p[1]), p[2]);
        }
    }
}

// Each point is 7 units from two edges of its cell, so a partition line slightly out of place
// would give the wrong sector. The last cell, 11,8, is probed at 1415,1145 and must be sector 8 *
// 12 + 11 = 107.
TEST(MapBuilderBsp, EveryGridCellPointFindsItsCell)
{
    MapData map = kvtest::GridMap("MAP01", 12, 9, 128, true);
    kvtest::MapBsp bsp = kvtest::BuildMapBsp(map);
    for (int j = 0; j < 9; ++j)
    {
        for (int i = 0; i < 12; ++i)
        {
            SCOPED_TRACE(testing::Message() << "cell " << i << "," << j);
            EXPECT_EQ(kvtest::MapBspSectorAt(map, bsp, i * 128 + 7, j * 128 + 121), j * 12 + i);
        }
    }
}

TEST(MapBuilderLumps, SequencesAndSizes)
{
    MapData map = kvtest::GridMap("E1M1", 41, 41, 128, true);
    EXPECT_EQ(map.lines.size(), 10168u);
    EXPECT_EQ(map.sectors.size(), 1681u);
    std::vector<kvtest::Lump> big = kvtest::BuildMapLumps(map);
    // A subsector record is 4 bytes, and each of the 41 * 41 = 1681 sectors needs at least one.
    EXPECT_GE(kvtest::FindLump(big, "SSECTORS")->data.size() / 4, 1681u);
    EXPECT_GT(kvtest::FindLump(big, "BLOCKMAP")->data.size(), 8u);

    MapData room = kvtest::SquareRoomMap("E1M2");
    std::vector<kvtest::Lump> full = kvtest::BuildMapLumps(room);
    std::vector<std::string> names;
    for (const kvtest::Lump &l : full)
    {
        names.push_back(l.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"E1M2", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                               "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP"}));
    // Four one-sided walls give four line records of 14 bytes and four side records of 30.
    EXPECT_EQ(kvtest::FindLump(full, "LINEDEFS")->data.size(), 4u * 14);
    EXPECT_EQ(kvtest::FindLump(full, "SIDEDEFS")->data.size(), 4u * 30);
    EXPECT_EQ(kvtest::FindLump(full, "SECTORS")->data.size(), 26u);
    EXPECT_EQ(kvtest::FindLump(full, "THINGS")->data.size(), 10u);
    EXPECT_EQ(kvtest::FindLump(full, "SSECTORS")->data.size(), 4u);
    // One convex room is a single subsector, so there is nothing to split and no node.
    EXPECT_EQ(kvtest::FindLump(full, "NODES")->data.size(), 0u);
    // One sector needs a single reject bit, rounded up to a byte.
    EXPECT_EQ(kvtest::FindLump(full, "REJECT")->data.size(), 1u);
    // 256 units square from the origin: 3 x 3 cells.
    EXPECT_EQ(kvtest::FindLump(full, "BLOCKMAP")->data[4], 3);

    kvtest::MapLumpOptions bare;
    // Without nodes the SEGS, SSECTORS and NODES lumps go, and the other two options drop one
    // each: 11 - 5 = 6.
    bare.nodes = bare.blockmap = bare.reject = false;
    std::vector<kvtest::Lump> short_seq = kvtest::BuildMapLumps(room, bare);
    // Stops the test here on a wrong count, since the next check reads index 5.
    ASSERT_EQ(short_seq.size(), 6u);
    EXPECT_EQ(short_seq[5].name, "SECTORS");
}

} // namespace
