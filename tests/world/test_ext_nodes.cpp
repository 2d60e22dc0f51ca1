// Extended node lumps: each of the eight forms, written from the map
// builder's BSP, loads to a tree that puts every point in the same sector as
// the classic nodes do, keeps the segs on lines as the classic loader reads
// them, and every damaged lump ends with its message.

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "support/ext_nodes.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "render/r_geom.h"

namespace test_ext_nodes
{

namespace
{

using kvtest::Lump;
using kvtest::MapData;

constexpr fixed_t U = FRACUNIT;

// The builder's XNOD body with its vertex section replaced: `kept` original
// vertices and the new ones given as whole-unit x, y pairs.
std::vector<uint8_t> WithNewVertices(const std::vector<uint8_t> &body, uint32_t kept, std::initializer_list<int> xy)
{
    std::vector<uint8_t> patched;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
        {
            patched.push_back((uint8_t)(v >> (8 * i)));
        }
    };
    put32(kept);
    put32((uint32_t)(xy.size() / 2));
    for (int v : xy)
    {
        put32((uint32_t)(v * U));
    }
    patched.insert(patched.end(), body.begin() + 8, body.end());
    return patched;
}

// Sector number at each point of a coarse grid over the level.
std::vector<int> SectorsAt(const MapData &map)
{
    int minx = 32767, miny = 32767, maxx = -32768, maxy = -32768;
    for (const kvtest::MapVertex &v : map.vertices)
    {
        minx = std::min<int>(minx, v.x);
        miny = std::min<int>(miny, v.y);
        maxx = std::max<int>(maxx, v.x);
        maxy = std::max<int>(maxy, v.y);
    }
    std::vector<int> out;
    for (int y = miny + 3; y < maxy; y += 29)
    {
        for (int x = minx + 5; x < maxx; x += 31)
        {
            out.push_back((int)(R_PointInSubsector(x * U, y * U)->sector - sectors));
        }
    }
    return out;
}

// The segs that lie on lines, as (v1, v2, line, offset, back sector),
// sorted.  Angles are left out: the extended forms compute them from the
// vertices, the classic ones store a rounded copy.
using SegKey = std::tuple<fixed_t, fixed_t, fixed_t, fixed_t, int, fixed_t, int>;
std::vector<SegKey> LineSegs()
{
    std::vector<SegKey> out;
    for (int i = 0; i < numsegs; ++i)
    {
        const seg_t &s = segs[i];
        if (!s.linedef)
        {
            continue;
        }
        out.emplace_back(s.v1->x, s.v1->y, s.v2->x, s.v2->y, (int)(s.linedef - lines), s.offset,
                         s.backsector ? (int)(s.backsector - sectors) : -1);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class ExtNodes : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_demo_version_ = demo_version;
        demo_version = 221;
        R_PointOnSide = R_PointOnSide_Classic;
    }
    void TearDown() override
    {
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
        demo_version = saved_demo_version_;
    }
    void Load(const std::vector<Lump> &lumps)
    {
        kvtest::LoadLevelLumps(dir_.File("level.wad"), lumps);
    }
    kvtest::TempDir dir_;

  private:
    int saved_demo_version_ = 0;
};

TEST_F(ExtNodes, EveryFormAnswersAsTheClassicNodes)
{
    const std::vector<std::pair<const char *, MapData>> levels = {
        {"door rooms", kvtest::DoorRoomsMap()},
        {"stair", kvtest::StairMap()},
        {"grid with pillars", kvtest::GridMap("MAP01", 5, 4, 128, true)},
    };
    for (const auto &[label, map] : levels)
    {
        Load(kvtest::BuildMapLumps(map));
        const std::vector<int> expected = SectorsAt(map);
        const std::vector<SegKey> expected_segs = LineSegs();
        const int classic_vertices = numvertexes;
        for (int f = 0; f < 8; ++f)
        {
            const std::string magic = kvtest::kExtNodeMagics[f];
            SCOPED_TRACE(std::string(label) + " " + magic);
            W_ResetDirectory();
            Z_FreeTag(TAG_LEVEL);
            Load(kvtest::BuildExtNodesMapLumps(map, magic));
            EXPECT_EQ(::map.nodeformat, (nodeformat_t)(NODES_XNOD + f));
            EXPECT_EQ(numvertexes, classic_vertices);
            EXPECT_EQ(SectorsAt(map), expected);
            EXPECT_EQ(LineSegs(), expected_segs);
            for (int i = 0; i < numsegs; ++i)
            {
                ASSERT_TRUE(segs[i].v1 >= vertexes && segs[i].v1 < vertexes + numvertexes) << i;
                ASSERT_TRUE(segs[i].v2 >= vertexes && segs[i].v2 < vertexes + numvertexes) << i;
            }
            for (int i = 0; i < numlines; ++i)
            {
                ASSERT_TRUE(lines[i].v1 >= vertexes && lines[i].v1 < vertexes + numvertexes) << i;
            }
        }
    }
}

TEST_F(ExtNodes, GlOutlinesCloseWithSegsOnNoLine)
{
    const MapData map = kvtest::GridMap("MAP01", 3, 3, 128, true);
    Load(kvtest::BuildExtNodesMapLumps(map, "XGL2"));
    int minisegs = 0;
    for (int ss = 0; ss < numsubsectors; ++ss)
    {
        const subsector_t &sub = subsectors[ss];
        for (int k = 0; k < sub.numlines; ++k)
        {
            const seg_t &s = segs[sub.firstline + k];
            const seg_t &next = segs[sub.firstline + (k + 1) % sub.numlines];
            EXPECT_EQ(s.v2, next.v1);
            if (!s.linedef)
            {
                ++minisegs;
                EXPECT_EQ(s.sidedef, nullptr);
                EXPECT_EQ(s.angle, 0u);
                EXPECT_EQ(s.offset, 0);
                EXPECT_EQ(s.frontsector, k == 0 ? nullptr : segs[sub.firstline].frontsector);
                EXPECT_EQ(s.backsector, s.frontsector);
            }
        }
    }
    EXPECT_GT(minisegs, 0);
}

// A lump keeping all but the last vertex and giving it a new place: the
// vertex array stays and only that vertex moves.
TEST_F(ExtNodes, VerticesOverwrittenInPlaceWhenTheCountsMatch)
{
    const MapData map = kvtest::SquareRoomMap();
    std::vector<uint8_t> body = kvtest::BuildExtNodesBody(map, "XNOD");
    ASSERT_EQ(body[4], 0);  // the room needs no new vertices
    const uint32_t n = (uint32_t)map.vertices.size();
    const std::vector<uint8_t> patched = WithNewVertices(body, n - 1, {5, -7});
    std::vector<Lump> lumps = kvtest::BuildMapLumps(map);
    kvtest::FindLump(lumps, "NODES")->data = kvtest::WrapExtNodes("XNOD", patched);
    Load(lumps);
    EXPECT_EQ(numvertexes, (int)n);
    EXPECT_EQ(vertexes[n - 1].x, 5 * U);
    EXPECT_EQ(vertexes[n - 1].y, -7 * U);
    EXPECT_EQ(vertexes[n - 1].r_y, -7 * U);
}

// With other counts the array is made anew; a line's vertex past the kept
// ones is one of the builder's new vertices and moves with its number.
TEST_F(ExtNodes, LineVertexAmongTheNewOnesMovesToTheNewArray)
{
    const MapData map = kvtest::SquareRoomMap();
    std::vector<uint8_t> body = kvtest::BuildExtNodesBody(map, "XNOD");
    const uint32_t n = (uint32_t)map.vertices.size();
    const std::vector<uint8_t> patched = WithNewVertices(body, n - 1, {5, -7, 9, 11});
    std::vector<Lump> lumps = kvtest::BuildMapLumps(map);
    kvtest::FindLump(lumps, "NODES")->data = kvtest::WrapExtNodes("XNOD", patched);
    Load(lumps);
    ASSERT_EQ(numvertexes, (int)n + 1);
    EXPECT_EQ(vertexes[n - 1].x, 5 * U);
    EXPECT_EQ(vertexes[n].y, 11 * U);
    int moved = 0;
    for (int i = 0; i < numlines; ++i)
    {
        ASSERT_TRUE(lines[i].v1 >= vertexes && lines[i].v1 < vertexes + numvertexes);
        moved += lines[i].v1 == &vertexes[n - 1] || lines[i].v2 == &vertexes[n - 1];
    }
    EXPECT_GT(moved, 0) << "the lines of the last vertex use the new array";
}

// A compressed body far larger than 2.5 times the lump (trailing zeros
// after the nodes) grows the output buffer and still loads.
TEST_F(ExtNodes, CompressedBodyLargerThanItsFirstBuffer)
{
    const MapData map = kvtest::DoorRoomsMap();
    std::vector<uint8_t> body = kvtest::BuildExtNodesBody(map, "ZNOD");
    // 25000 more new vertices (unused, all zero): counted, so the body is
    // what its counts declare.
    const size_t vertices_end = 8 + (size_t)(body[4] | body[5] << 8) * 8;
    const uint32_t added = (uint32_t)(body[4] | body[5] << 8 | body[6] << 16) + 25000;
    for (int i = 0; i < 4; ++i)
    {
        body[4 + (size_t)i] = (uint8_t)(added >> (8 * i));
    }
    body.insert(body.begin() + (long)vertices_end, 25000 * 8, 0);
    std::vector<Lump> lumps = kvtest::BuildMapLumps(map);
    kvtest::FindLump(lumps, "NODES")->data = kvtest::WrapExtNodes("ZNOD", body);
    ASSERT_LT(kvtest::FindLump(lumps, "NODES")->data.size() * 5 / 2, body.size() / 8);
    Load(lumps);
    EXPECT_GT(numnodes, 0);
    EXPECT_EQ(R_PointInSubsector(400 * U, 20 * U)->sector - sectors, 2);
}

struct Damage
{
    const char *label;
    const char *magic;
    std::function<void(std::vector<uint8_t> &body)> change;   // on the body
    std::function<void(std::vector<uint8_t> &lump)> change_lump;  // on the final lump
    const char *message;
};

void Set32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        b.at(at + i) = (uint8_t)(v >> (8 * i));
    }
}

uint32_t Get32(const std::vector<uint8_t> &b, size_t at)
{
    return (uint32_t)b.at(at) | (uint32_t)b.at(at + 1) << 8 | (uint32_t)b.at(at + 2) << 16 |
           (uint32_t)b.at(at + 3) << 24;
}

// Offset of the seg count in a body: after the vertices and subsectors.
size_t SegCountAt(const std::vector<uint8_t> &b)
{
    size_t at = 8 + (size_t)Get32(b, 4) * 8;
    return at + 4 + (size_t)Get32(b, at) * 4;
}

// A tree of two subsectors holding one seg each, on lines 0 and 1: a tree
// for a level of two lines, not for the door rooms.
std::vector<uint8_t> TwoLineTree(const MapData &map)
{
    std::vector<uint8_t> b;
    const auto put = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back((uint8_t)(v >> (8 * i)));
    };
    put((uint32_t)map.vertices.size());
    put(0);
    put(2);
    put(1);
    put(1);
    put(2);
    for (uint32_t line = 0; line < 2; ++line)
    {
        put(line);
        put(line + 1);
        b.push_back((uint8_t)line);
        b.push_back(0);
        b.push_back(0);
    }
    put(1);
    b.resize(b.size() + 24, 0);
    put(0x80000000u);
    put(0x80000001u);
    return b;
}

TEST_F(ExtNodes, DamagedLumpsEndWithTheirMessage)
{
    const std::vector<Damage> cases = {
        // Every message names the map and the lump.
        {"compressed body running on past its counts", "ZNOD",
         [](std::vector<uint8_t> &b) { b.resize(b.size() + (8 << 20), 0); }, nullptr,
         "MAP01: NODES: ZNOD nodes inflate past their declared size \\([0-9]+ bytes declared, [0-9]+ inflated"},
        {"counts declaring more than a level may hold", "ZGL2",
         [](std::vector<uint8_t> &b) { Set32(b, 4, 0x7FFFFFF); b.resize(b.size() + (8 << 20), 0); }, nullptr,
         "MAP01: SSECTORS: ZNOD nodes inflate past their declared size \\([0-9]+ bytes declared so far"},
        {"tree that is not the level's", "XNOD", [](std::vector<uint8_t> &b) { b = TwoLineTree(kvtest::DoorRoomsMap()); },
         nullptr, "MAP01: NODES: the nodes miss [0-9]+ of the level's [0-9]+ lines \\(line 2 has no seg\\)"},
        {"truncated compressed stream", "ZNOD", nullptr,
         [](std::vector<uint8_t> &l) { l.resize(l.size() / 2); }, "Error during ZNOD nodes decompression!"},
        {"seg count not the sum of the subsectors'", "XNOD",
         [](std::vector<uint8_t> &b) { size_t at = SegCountAt(b); Set32(b, at, Get32(b, at) + 1); }, nullptr,
         "MAP01: NODES: Incorrect number of segs in XNOD nodes!"},
        {"no subsectors", "XNOD", [](std::vector<uint8_t> &b) { b.resize(4); b.resize(40, 0); }, nullptr,
         "MAP01: NODES: No subsectors in map!"},
        {"XNOD line 0xFFFF is a line number", "XNOD",
         [](std::vector<uint8_t> &b) { size_t at = SegCountAt(b) + 4 + 8; b.at(at) = b.at(at + 1) = 0xFF; },
         nullptr, "seg 0 references a non-existent linedef 65535"},
        {"XGLN side 2", "XGLN", [](std::vector<uint8_t> &b) { b.at(SegCountAt(b) + 4 + 10) = 2; }, nullptr,
         "MAP01: SSECTORS: seg 0, 0 references a non-existent side 2"},
        {"seg vertex beyond the vertices", "XGL2",
         [](std::vector<uint8_t> &b) { Set32(b, SegCountAt(b) + 4, 5000); }, nullptr,
         "references a non-existent vertex 5000"},
        {"lump cut inside the nodes", "XNOD", [](std::vector<uint8_t> &b) { b.resize(b.size() - 5); }, nullptr,
         "MAP01: NODES: the nodes lump ends inside its nodes"},
        {"huge subsector count", "XGL3",
         [](std::vector<uint8_t> &b) { Set32(b, 8 + (size_t)Get32(b, 4) * 8, 0x7FFFFFFF); }, nullptr,
         "the nodes lump ends inside its subsectors"},
        {"more kept vertices than the level has", "XNOD", [](std::vector<uint8_t> &b) { Set32(b, 0, 900); },
         nullptr, "keeps 900 of the level's"},
    };
    const MapData map = kvtest::DoorRoomsMap();
    for (const Damage &c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> body = kvtest::BuildExtNodesBody(map, c.magic);
        if (c.change)
        {
            c.change(body);
        }
        std::vector<uint8_t> lump = kvtest::WrapExtNodes(c.magic, body);
        if (c.change_lump)
        {
            c.change_lump(lump);
        }
        std::vector<Lump> lumps = kvtest::BuildMapLumps(map);
        kvtest::FindLump(lumps, c.magic[1] == 'G' ? "SSECTORS" : "NODES")->data = lump;
        EXPECT_EXIT(Load(lumps), testing::ExitedWithCode(255), c.message);
    }
}

} // namespace

} // namespace test_ext_nodes
