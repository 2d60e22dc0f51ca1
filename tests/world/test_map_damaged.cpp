// Damaged levels: every one ends with a fatal message naming what is wrong,
// never with a crash, an endless loop or a read outside the map arrays.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/d_state.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"

namespace
{

using kvtest::Lump;

// Overwrites two bytes in place, low byte first as map lumps store them, so 0x7FF0 becomes F0 7F.
// The lump must exist, and an offset past its end throws from at() instead of writing outside the
// data.
void Set16(std::vector<Lump> &lumps, const char *name, size_t offset, int value)
{
    std::vector<uint8_t> &data = kvtest::FindLump(lumps, name)->data;
    data.at(offset) = (uint8_t)value;
    data.at(offset + 1) = (uint8_t)(value >> 8);
}

void Put16(std::vector<uint8_t> &out, int value)
{
    out.push_back((uint8_t)value);
    out.push_back((uint8_t)(value >> 8));
}

// Low half first, so 0x80000001 is appended as 01 00 00 80.
void Put32(std::vector<uint8_t> &out, uint32_t value)
{
    Put16(out, (int)(value & 0xFFFF));
    Put16(out, (int)(value >> 16));
}

// Builds a new set of lumps on each call, so damage done for one case cannot reach another.
std::vector<Lump> Room()
{
    return kvtest::BuildMapLumps(kvtest::SquareRoomMap());
}

// Used for the node cases: this map has several sectors and so has nodes, while the single square
// room has none.
std::vector<Lump> Doors()
{
    return kvtest::BuildMapLumps(kvtest::DoorRoomsMap());
}

// A classic node record is 28 bytes. The root is the last one, at index count - 1.
int NodeCount(std::vector<Lump> &lumps)
{
    return (int)kvtest::FindLump(lumps, "NODES")->data.size() / 28;
}

// The room with DeePBSP nodes: subsector 0 is one seg on the back of line
// 0, which has no back side; subsector 1 holds the four walls.
std::vector<Lump> DeepRoomWithoutSide()
{
    std::vector<Lump> lumps = Room();
    // The DeePBSP signature is 8 bytes long, and the nodes begin right after it.
    std::vector<uint8_t> nodes = {'x', 'N', 'd', '4', 0, 0, 0, 0};
    // One node whose partition line and boxes stay zero; the two children follow as 32-bit
    // numbers, with the top bit marking a subsector.
    nodes.resize(8 + 24, 0);
    Put32(nodes, 0x80000000u);
    Put32(nodes, 0x80000001u);
    std::vector<uint8_t> ssectors, segs;
    // Each subsector is a 16-bit seg count and a 32-bit first seg: one seg from 0, then four from
    // 1.
    Put16(ssectors, 1);
    Put32(ssectors, 0);
    Put16(ssectors, 4);
    Put32(ssectors, 1);
    for (int seg = 0; seg < 5; ++seg)
    {
        const int line = seg == 0 ? 0 : seg - 1;
        Put32(segs, (uint32_t)line);
        Put32(segs, (uint32_t)((line + 1) % 4));
        Put16(segs, 0);           // angle
        Put16(segs, line);        // line
        Put16(segs, seg == 0);    // back for the first
        Put16(segs, 0);
    }
    kvtest::FindLump(lumps, "NODES")->data = nodes;
    kvtest::FindLump(lumps, "SSECTORS")->data = ssectors;
    kvtest::FindLump(lumps, "SEGS")->data = segs;
    return lumps;
}

std::vector<Lump> HugeSectorCount()
{
    std::vector<Lump> lumps = Room();
    std::vector<uint8_t> &sectors = kvtest::FindLump(lumps, "SECTORS")->data;
    // Copied out first, because clearing the lump destroys the record being repeated.
    const std::vector<uint8_t> one(sectors.begin(), sectors.begin() + 26);
    sectors.clear();
    // The reject matrix takes one bit per pair of sectors: 131072 * 131072 / 8 = 2147483648 bytes,
    // one more than a signed 32-bit integer can hold.
    for (int i = 0; i < 131072; ++i)
    {
        sectors.insert(sectors.end(), one.begin(), one.end());
    }
    return lumps;
}

struct DamageCase
{
    const char *label;
    // A function rather than finished lumps, so a case is built only when its turn comes.
    std::function<std::vector<Lump>()> lumps;
    const char *message;
    bool recording = false;
};

TEST(MapDamaged, EachEndsWithItsMessage)
{
    const std::vector<DamageCase> cases = {
        {"linedef vertex beyond VERTEXES",
         [] { auto l = Room(); Set16(l, "LINEDEFS", 0, 99); return l; },
         "MAP01: LINEDEFS: linedef 0 references a non-existent vertex 99"},
        {"linedef side beyond SIDEDEFS",
         [] { auto l = Room(); Set16(l, "LINEDEFS", 14 + 10, 50); return l; },
         "LINEDEFS: linedef 1 references a non-existent sidedef 50"},
        {"sidedef sector beyond SECTORS",
         [] { auto l = Room(); Set16(l, "SIDEDEFS", 28, 7); return l; },
         "SIDEDEFS: sidedef 0 references a non-existent sector 7"},
        {"negative sidedef sector",
         [] { auto l = Room(); Set16(l, "SIDEDEFS", 30 + 28, 0xFFFF); return l; },
         "sidedef 1 references a non-existent sector -1"},
        {"seg line beyond LINEDEFS",
         [] { auto l = Room(); Set16(l, "SEGS", 6, 99); return l; },
         "seg 0 references a non-existent linedef 99"},
        {"seg side other than 0 and 1",
         [] { auto l = Room(); Set16(l, "SEGS", 8, 2); return l; },
         "SEGS: seg 0 has side 2"},
        {"seg on a missing back side",
         [] { auto l = Room(); Set16(l, "SEGS", 12 + 8, 1); return l; },
         "for seg 1 references a non-existent sidedef -1"},
        {"bad seg vertex while recording a demo",
         [] { auto l = Room(); Set16(l, "SEGS", 2, 0x7FF0); return l; },
         "Demo recording on levels with invalid nodes is not allowed", true},
        {"subsector past the segs",
         [] { auto l = Room(); Set16(l, "SSECTORS", 0, 9); return l; },
         "SSECTORS: subsector 0 references segs 0 to 8 of 4"},
        {"truncated SEGS",
         [] { auto l = Room(); kvtest::FindLump(l, "SEGS")->data.resize(40); return l; },
         "subsector 0 references segs 0 to 3 of 3"},
        {"truncated LINEDEFS",
         [] { auto l = Room(); kvtest::FindLump(l, "LINEDEFS")->data.resize(14 * 3 + 7); return l; },
         "references a non-existent linedef 3"},
        {"node child beyond NODES",
         [] { auto l = Doors(); int n = NodeCount(l); Set16(l, "NODES", (n - 1) * 28 + 24, n + 5); return l; },
         "NODES: node [0-9]+ has a non-existent child"},
        {"node pointing at itself",
         [] { auto l = Doors(); int n = NodeCount(l); Set16(l, "NODES", (n - 1) * 28 + 26, n - 1); return l; },
         "NODES: node [0-9]+ leads back to node"},
        {"node pointing back at the root",
         [] { auto l = Doors(); int n = NodeCount(l); Set16(l, "NODES", 24, n - 1); return l; },
         "NODES: node 0 leads back to node"},
        {"no vertices", [] { auto l = Room(); kvtest::FindLump(l, "VERTEXES")->data.clear(); return l; },
         "VERTEXES holds no vertices"},
        {"no lines", [] { auto l = Room(); kvtest::FindLump(l, "LINEDEFS")->data.resize(13); return l; },
         "LINEDEFS holds no lines"},
        {"no sides", [] { auto l = Room(); kvtest::FindLump(l, "SIDEDEFS")->data.clear(); return l; },
         "SIDEDEFS holds no sides"},
        {"no sectors", [] { auto l = Room(); kvtest::FindLump(l, "SECTORS")->data.resize(25); return l; },
         "SECTORS holds no sectors"},
        {"DeePBSP nodes with a 5-byte SSECTORS",
         [] {
             auto l = DeepRoomWithoutSide();
             // A DeePBSP subsector takes 6 bytes, so 5 bytes hold none.
             kvtest::FindLump(l, "SSECTORS")->data.resize(5);
             return l;
         },
         "SSECTORS holds no subsectors"},
        {"subsector whose segs have no side", DeepRoomWithoutSide, "subsector 0 has no sector"},
        {"huge reject matrix", HugeSectorCount, "REJECT for 131072 sectors would need 2147483648 bytes"},
    };
    kvtest::TempDir dir;
    for (const DamageCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::vector<Lump> lumps = c.lumps();
        // The statement runs in a child process, so neither the demorecording flag nor the
        // half-loaded level reaches the next case. A crash fails the check too, as it would not
        // exit with code 255 and the expected message.
        EXPECT_EXIT(
            {
                demorecording = c.recording;
                kvtest::LoadLevelLumps(dir.File("damaged.wad"), lumps);
            },
            testing::ExitedWithCode(255), c.message);
    }
}

} // namespace
