// Messages about damaged text lumps name the file the lump came from, the
// lump, and the line and column: one table over the map information,
// DECLARE, brightmap and text-map readers, each given its lump from a WAD
// file.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/p_declare.h"
#include "core/w_wad.h"
#include "render/r_brightmap.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/test_env.h"
#include "support/udmf_builder.h"
#include "support/wad_builder.h"
#include "world/g_umapinfo.h"
#include "world/p_setup.h"
#include "world/p_udmf.h"

namespace
{

using kvtest::Lump;

// EXPECT_EXIT runs each reader in a child process, so the fatal exit with code 255 ends the child
// and the loop goes on to the next row.
TEST(TextLumpMessages, NameFileLumpLineAndColumn)
{
    const kvtest::MapData room = kvtest::SquareRoomMap();
    // The added vertex has no semicolon after 1.0, so the reader meets the closing brace where it
    // expects one.
    std::vector<Lump> level = kvtest::BuildUdmfLumps(room, kvtest::BuildTextMap(room) + "vertex { x = 1.0 }\n");
    struct Row
    {
        const char *label;
        Lump lump;
        void (*parse)(int lump);
        const char *message;
    };
    const Row rows[] = {
        {"map information", {"UMAPINFO", kvtest::Bytes("map MAP01\n{\n  par = \n}\n")}, G_ParseMapInfo,
         "broken.wad: UMAPINFO\\([0-9]+:[0-9]+\\): "},
        {"DECLARE", {"DECLARE", kvtest::Bytes("metadata { type = \"declarate\"; version = \"1.0.0\"; }\nthing {")},
         DECL_Parse, "broken.wad: DECLARE\\([0-9]+:[0-9]+\\): "},
        {"brightmaps", {"BRGHTMPS", kvtest::Bytes("\nTEXTURE WALL1 NOSUCHMAP\n")}, R_ParseBrightmaps,
         "broken.wad: BRGHTMPS\\(2:[0-9]+\\): brightmap 'NOSUCHMAP' not found"},
        {"text map", level[1], [](int) {
             // The lump number is ignored: a text map is found through its marker, and its format
             // is checked before loading.
             CheckMapFormat(W_GetNumForName("MAP01"));
             UDMF_LoadMap();
         },
         "broken.wad: MAP01: TEXTMAP\\([0-9]+:[0-9]+\\): Expected ';' but got '}' instead."},
    };
    kvtest::TempDir dir;
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        std::vector<Lump> lumps = {row.lump};
        if (row.lump.name == "TEXTMAP")
        {
            // A TEXTMAP means something only after its map marker, so this row loads the whole
            // level sequence.
            lumps = level;
        }
        kvtest::LoadWad(dir.File("broken.wad"), lumps);
        const int lump = W_GetNumForName(row.lump.name.c_str());
        EXPECT_EXIT(row.parse(lump), testing::ExitedWithCode(255), row.message);
        // Empties the directory, so the next row starts without this row's lumps.
        W_ResetDirectory();
    }
}

} // namespace
