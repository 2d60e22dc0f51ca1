// Saved games given to the game program on its command line: a save of a
// map the loaded data files do not hold is refused at once, for that
// reason, and the refusal is a line on the console (with -nogui nothing
// else shows it), not first a question about other data files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_home.h"
#include "support/json_tree.h"
#include "support/map_builder.h"
#include "support/save_game.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace
{

using kvtest::JsonNode;

TEST(LoadProgram, SaveOfAMapTheDataLacksIsRefusedOnTheConsole)
{
    // A save as the game writes it, of the saves' fixture level, naming a
    // map the base data file below lacks, with the signature of a level of
    // other data files (which the missing map's does not match).
    std::string text;
    {
        kvtest::SaveGame game;
        game.Save();
        JsonNode root = game.root;
        root["gamemap"] = JsonNode::Int(99);
        root["signature"] = JsonNode::Int(123456);
        text = kvtest::WriteJson(root);
    }
    kvtest::GameHome home;
    kvtest::MapData room;
    room.name = "MAP01";
    room.AddSector();
    room.AddRoom(0, {{0, 0}, {0, 256}, {256, 256}, {256, 0}});
    room.AddThing(128, 128, 1);
    std::vector<kvtest::Lump> lumps = kvtest::BaseDataLumps({room});
    for (const kvtest::Lump &lump : kvtest::MakeTextureLumps({"SKY1", "WALL"}))
    {
        *kvtest::FindLump(lumps, lump.name) = lump;
    }
    const std::string iwad = kvtest::WriteFile(home.dir.File("vark2.wad"), kvtest::BuildWad(lumps, true));
    const std::string saves = home.dir.File("saves");
    const std::string path = kvtest::WriteFile(saves + "/kestsav0.dsg", kvtest::SaveGame::Uncompressed(text));

    const kvtest::ProcessResult r = kvtest::RunProcessUntil(
        {kvtest::BuildDir() + "/kestro-vark", "-nogui", "-nosound", "-iwad", iwad, "-save", saves, "-loadgame", "0"},
        home.env, home.dir.path, "Couldn't load");
    const std::string line = "Couldn't load " + path + ": MAP99: the loaded data files do not hold this map";
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("Incompatible Savegame"), std::string::npos) << r.out << r.err;
    for (const char *report : {"AddressSanitizer", "runtime error"})
    {
        EXPECT_EQ(r.err.find(report), std::string::npos) << r.err;
    }
}

} // namespace
