// Map and node format detection over lump sequences.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/w_wad.h"
#include "support/command_line.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/test_env.h"
#include "world/p_setup.h"

namespace
{

using kvtest::Lump;

// With the default options the sequence runs to BLOCKMAP at marker + 10, with SSECTORS at + 6 and
// NODES at + 7, so a lump pushed onto its end becomes marker + 11.
std::vector<Lump> Full(const kvtest::MapData &map)
{
    return kvtest::BuildMapLumps(map);
}

// With all three options off, SECTORS follows VERTEXES directly at marker + 5, and a pushed
// BEHAVIOR becomes marker + 6.
std::vector<Lump> ShortSequence()
{
    kvtest::MapLumpOptions bare;
    bare.nodes = bare.blockmap = bare.reject = false;
    return kvtest::BuildMapLumps(kvtest::SquareRoomMap(), bare);
}

// The length is passed separately because the DeePBSP magic contains zero bytes, where a string
// length would stop at 4 instead of 8. size must be at least magic_length, or the copy runs past
// the vector; the bytes after the magic stay 0.
std::vector<uint8_t> WithMagic(const char *magic, size_t magic_length, size_t size)
{
    std::vector<uint8_t> data(size, 0);
    std::copy(magic, magic + magic_length, data.begin());
    return data;
}

// Takes the list by value and returns it, so a case can change one lump inside the table's
// initializer without affecting any other case.
std::vector<Lump> Edited(std::vector<Lump> lumps, const std::function<void(std::vector<Lump> &)> &edit)
{
    edit(lumps);
    return lumps;
}

struct FormatCase
{
    const char *label;
    std::vector<Lump> lumps;
    std::vector<std::string> args;
    mapformat_t format;
    nodeformat_t nodeformat;
    // A pointer to member lets each row check a different lump number with the same expectation at
    // the end of the loop.
    int32_t maplumps_t::*field;   // a lump number to check, relative to the marker
    int offset;                   // -1: absent
};

TEST(MapFormatDetect, LumpSequences)
{
    const kvtest::MapData doors = kvtest::DoorRoomsMap();
    // Several rows differ only in one condition, so read them in pairs. XGLN in a 40-byte SSECTORS
    // selects NODES_XGLN, while ZGL3 in a 4-byte one leaves NODES_VANILLA yet still records znodes
    // at marker + 6. A DeePBSP magic in NODES sets the format but leaves znodes at -1, unlike XNOD
    // and ZNOD.
    const std::vector<FormatCase> cases = {
        {"full sequence, vanilla nodes", Full(doors), {}, MAPFORMAT_VARK, NODES_VANILLA, &maplumps_t::blockmap, 10},
        {"one subsector and an empty NODES", Full(kvtest::SquareRoomMap()), {}, MAPFORMAT_VARK, NODES_VANILLA,
         &maplumps_t::nodes, 7},
        {"SSECTORS of 3 bytes", Edited(Full(doors), [](auto &l) { kvtest::FindLump(l, "SSECTORS")->data.resize(3); }),
         {}, MAPFORMAT_VARK, NODES_BUILD, &maplumps_t::ssectors, 6},
        {"short sequence", ShortSequence(), {}, MAPFORMAT_VARK, NODES_BUILD, &maplumps_t::sectors, 5},
        {"short sequence has no REJECT", ShortSequence(), {}, MAPFORMAT_VARK, NODES_BUILD, &maplumps_t::reject, -1},
        {"DeePBSP nodes",
         Edited(Full(doors), [](auto &l) { kvtest::FindLump(l, "NODES")->data = WithMagic("xNd4\0\0\0\0", 8, 40); }),
         {}, MAPFORMAT_VARK, NODES_DEEPBSPV4, &maplumps_t::znodes, -1},
        {"-bsp wins over DeePBSP nodes",
         Edited(Full(doors), [](auto &l) { kvtest::FindLump(l, "NODES")->data = WithMagic("xNd4\0\0\0\0", 8, 40); }),
         {"-BSP"}, MAPFORMAT_VARK, NODES_BUILD, &maplumps_t::nodes, 7},
        {"XNOD in NODES", Edited(Full(doors), [](auto &l) { kvtest::FindLump(l, "NODES")->data = WithMagic("XNOD", 4, 40); }),
         {}, MAPFORMAT_VARK, NODES_XNOD, &maplumps_t::znodes, 7},
        {"ZNOD in NODES", Edited(Full(doors), [](auto &l) { kvtest::FindLump(l, "NODES")->data = WithMagic("ZNOD", 4, 40); }),
         {}, MAPFORMAT_VARK, NODES_ZNOD, &maplumps_t::znodes, 7},
        {"GL nodes in SSECTORS",
         Edited(Full(doors), [](auto &l) { kvtest::FindLump(l, "SSECTORS")->data = WithMagic("XGLN", 4, 40); }), {},
         MAPFORMAT_VARK, NODES_XGLN, &maplumps_t::znodes, 6},
        {"-force_old_orbisk_nodes keeps the classic NODES",
         Edited(Full(doors), [](auto &l) { kvtest::FindLump(l, "SSECTORS")->data = WithMagic("XGLN", 4, 40); }),
         {"-force_old_orbisk_nodes"}, MAPFORMAT_VARK, NODES_VANILLA, &maplumps_t::znodes, -1},
        {"GL nodes in a 4-byte SSECTORS",
         Edited(Full(doors), [](auto &l) { kvtest::FindLump(l, "SSECTORS")->data = WithMagic("ZGL3", 4, 4); }), {},
         MAPFORMAT_VARK, NODES_VANILLA, &maplumps_t::znodes, 6},
        {"short sequence and BEHAVIOR", Edited(ShortSequence(), [](auto &l) { l.push_back({"BEHAVIOR", {1}}); }), {},
         MAPFORMAT_VOLAN, NODES_BUILD, &maplumps_t::behavior, 6},
        {"full sequence and BEHAVIOR", Edited(Full(doors), [](auto &l) { l.push_back({"BEHAVIOR", {1}}); }), {},
         MAPFORMAT_VOLAN, NODES_VANILLA, &maplumps_t::behavior, 11},
        {"full sequence without BLOCKMAP", Edited(Full(doors), [](auto &l) { l.pop_back(); }), {}, MAPFORMAT_INVALID,
         NODES_BUILD, &maplumps_t::things, -1},
        {"text map with ZNODES",
         {{"MAP01", {}}, {"TEXTMAP", {1}}, {"ZNODES", WithMagic("ZGL3", 4, 8)}, {"REJECT", {}}, {"ENDMAP", {}},
          {"BLOCKMAP", {}}},
         {}, MAPFORMAT_UDMF, NODES_ZGL3, &maplumps_t::reject, 3},
        {"text map: lumps after ENDMAP are not its own",
         {{"MAP01", {}}, {"TEXTMAP", {1}}, {"ENDMAP", {}}, {"BLOCKMAP", {}}}, {}, MAPFORMAT_UDMF, NODES_BUILD,
         &maplumps_t::blockmap, -1},
        {"text map ignores -bsp", {{"MAP01", {}}, {"TEXTMAP", {1}}, {"ZNODES", WithMagic("XNOD", 4, 8)}, {"ENDMAP", {}}},
         {"-bsp"}, MAPFORMAT_UDMF, NODES_XNOD, &maplumps_t::znodes, 2},
        {"marker is the last lump", {{"MAP01", {}}}, {}, MAPFORMAT_INVALID, NODES_BUILD, &maplumps_t::things, -1},
    };
    kvtest::TempDir dir;
    // The global map is reused from row to row, so stale values would show: the
    // -force_old_orbisk_nodes row expects znodes to be -1 right after a row that set it to marker
    // + 6.
    for (const FormatCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        // The arguments must be in place before CheckMapFormat runs, and the object lives until
        // the end of this iteration.
        kvtest::CommandLine args(c.args);
        kvtest::LoadWad(dir.File("map.wad"), c.lumps);
        const int marker = W_GetNumForName("MAP01");
        CheckMapFormat(marker);
        EXPECT_EQ(map.format, c.format);
        EXPECT_EQ(map.nodeformat, c.nodeformat);
        EXPECT_EQ(map.marker, marker);
        // Detection alone is expected to leave this at 2 even when a BLOCKMAP lump is present; the
        // load tests see 0 once the lump has been used.
        EXPECT_EQ(map.blockmap_state, 2);
        // An absent lump is the plain value -1, not marker - 1, so the marker is added only to
        // offsets of 0 or more.
        EXPECT_EQ(map.*c.field, c.offset < 0 ? -1 : marker + c.offset);
    }
    // Runs while dir still exists, so the lump directory is reset before the temporary directory
    // object is destroyed.
    W_ResetDirectory();
}

} // namespace
