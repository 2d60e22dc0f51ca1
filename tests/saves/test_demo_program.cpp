// Demos given to the game program on its command line: a damaged demo is
// refused with its name and the reason, and the program ends before any of
// its game is played; a demo plays the game it holds whatever the user's
// own play settings say, so that two playbacks under different
// configurations end their level in the same state.  Both run the built
// program on a level made here; the state is compared through the digest
// of the play state that the network log gets when a level of a network
// game (here a demo of two players) ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_home.h"
#include "support/map_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "support/wi_world.h"

namespace
{

using Bytes = std::vector<uint8_t>;

std::string Program()
{
    return kvtest::BuildDir() + "/kestro-vark";
}

// MAP01: a hall (x 64..1024, y 0..512) with a pocket west of it (x 0..64)
// behind a walk-over exit line.  Player 1 starts at (160, 127) facing east,
// just below the blockmap row boundary at y = 128; a barrel stands at
// (600, 136), its centre in the row above but its box reaching down across
// player 1's line of fire.  Player 2 starts far off at (160, 400).
kvtest::MapData HallMap()
{
    kvtest::MapData map;
    map.name = "MAP01";
    const int hall = map.AddSector();
    const int pocket = map.AddSector();
    const int exit = map.AddWall(64, 0, 64, 512, hall, pocket);
    map.lines[exit].special = 52;
    map.AddWall(64, 512, 1024, 512, hall);
    map.AddWall(1024, 512, 1024, 0, hall);
    map.AddWall(1024, 0, 64, 0, hall);
    map.AddWall(0, 0, 0, 512, pocket);
    map.AddWall(0, 512, 64, 512, pocket);
    map.AddWall(64, 0, 0, 0, pocket);
    map.AddThing(160, 127, 1, 0);
    map.AddThing(160, 400, 2, 0);
    map.AddThing(600, 136, 2035, 0);
    return map;
}

std::string WriteIwad(const kvtest::GameHome &home)
{
    std::vector<kvtest::Lump> lumps = kvtest::BaseDataLumps({HallMap()});
    for (const kvtest::Lump &lump : kvtest::MakeTextureLumps({"SKY1", "WALL"}))
    {
        *kvtest::FindLump(lumps, lump.name) = lump;
    }
    // The pictures of the intermission that follows the level.
    const std::vector<kvtest::Lump> pictures = kvtest::IntermissionLumps();
    lumps.insert(lumps.end(), pictures.begin(), pictures.end());
    return kvtest::WriteFile(home.dir.File("vark2.wad"), kvtest::BuildWad(lumps, true));
}

// The header of a demo at the current compatibility level (long tics) of
// skill 3 on MAP01 with every option at its default, for the players
// given, consoleplayer the console player.
Bytes Header(Bytes players, int consoleplayer = 0, int version = 221)
{
    Bytes demo = {static_cast<uint8_t>(version), 0x1D, 'T', 'V', 'Q', 0xE6, 0x00, 2, 1, 1, 0,
                  static_cast<uint8_t>(consoleplayer)};
    // Monsters remember, no recoil, bobbing, no respawn, not fast, monsters,
    // seed 0, infighting, no dogs, friend distance 128, no backing, hazards
    // avoided, monster friction, no helping, dogs jump, no monkeys; then 25
    // compatibility switches, all off.
    const Bytes options = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 128, 0, 1, 1, 0, 1, 0, 25};
    demo.insert(demo.end(), options.begin(), options.end());
    demo.insert(demo.end(), 25, 0);
    demo.insert(demo.end(), players.begin(), players.end());
    demo.insert(demo.end(), 28, 0);
    return demo;
}

// Two players in the hall.  Player 1 waits for his pistol, fires four
// single shots along his row 30 tics apart, then walks backwards over the
// exit line; player 2 stands still.  The game is a network game (two
// players), so the level's end puts the digest of its state in the log.
Bytes HallDemo()
{
    Bytes demo = Header({1, 1, 0, 0});
    for (int tic = 0; tic < 260; tic++)
    {
        const bool fire = tic >= 10 && tic <= 100 && (tic - 10) % 30 == 0;
        const int8_t forward = tic >= 130 && tic < 220 ? -50 : 0;
        demo.insert(demo.end(), {static_cast<uint8_t>(forward), 0, 0, 0, static_cast<uint8_t>(fire ? 1 : 0)});
        demo.insert(demo.end(), {0, 0, 0, 0, 0});
    }
    demo.push_back(0x80);
    return demo;
}

std::string ReadText(const std::string &path)
{
    const Bytes data = kvtest::ReadFile(path);
    return std::string(data.begin(), data.end());
}

// The text after `key` up to the end of its line in text ("" when absent).
std::string After(const std::string &text, const std::string &key)
{
    const size_t at = text.find(key);
    if (at == std::string::npos)
    {
        return "";
    }
    const size_t start = at + key.size();
    return text.substr(start, text.find('\n', start) - start);
}

TEST(DemoProgram, DamagedDemosAreRefusedWithTheirNameAndReason)
{
    kvtest::GameHome home;
    const std::string iwad = WriteIwad(home);
    Bytes cut = {255, 'J', 'Q', 'X', 'U', 'M', 0, 1, 1, 0, 8, 'U', 'M', 'A', 'P', 'I', 'N', 'F', 'O'};
    cut.insert(cut.end(), 8, 'z');
    cut.push_back(109);   // the prefix and the inner version alone: 28 bytes
    Bytes absent = Header({1, 0, 0, 0}, 1);
    absent.insert(absent.end(), {0, 0, 0, 0, 0, 0x80});
    Bytes unknown = Header({1, 0, 0, 0}, 0, 222);
    unknown.insert(unknown.end(), {0, 0, 0, 0, 0, 0x80});
    Bytes nomap = Header({1, 0, 0, 0});
    nomap[9] = 33;   // MAP33, which the data lacks
    nomap.insert(nomap.end(), {0, 0, 0, 0, 0, 0x80});
    const struct
    {
        const char *file;
        Bytes data;
        const char *prefix;   // the message before the demo's path
        const char *reason;   // and after it
    } cases[] = {
        {"cut.lmp", cut, "G_DoPlayDemo: Invalid demo ", ". It ends inside its header (28 bytes)."},
        {"absent.lmp", absent, "G_DoPlayDemo: Invalid demo ", ". Its console player (slot 1) is not in its game."},
        {"unknown.lmp", unknown, "Unknown demo format 222. (", ")"},
        {"nomap.lmp", nomap, "G_DoPlayDemo: Invalid demo ", ". MAP33: the loaded data files do not hold this map."},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string path = kvtest::WriteFile(home.dir.File(c.file), c.data);
        const kvtest::ProcessResult r = kvtest::RunProcess(
            {"timeout", std::to_string(kvtest::SecondsLeft()), Program(), "-nogui", "-nosound", "-iwad", iwad,
             "-playdemo", path},
            home.env,
            home.dir.path);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const std::string expected = c.prefix + path + c.reason;
        EXPECT_NE(r.err.find(expected), std::string::npos) << expected << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find("P_SetupLevel"), std::string::npos) << "no level was started\n" << r.out;
        for (const char *report : {"AddressSanitizer", "runtime error"})
        {
            EXPECT_EQ(r.err.find(report), std::string::npos) << r.err;
        }
    }
}

TEST(DemoProgram, PlaybackIgnoresTheUsersSightAndBlockmapSettings)
{
    struct Run
    {
        const char *config;
        std::string digest, out;
    } runs[] = {{nullptr, "", ""}, {"blockmapfix 1\nchecksight12 1\n", "", ""}};
    for (Run &run : runs)
    {
        kvtest::GameHome home;
        const std::string iwad = WriteIwad(home);
        const std::string demo = kvtest::WriteFile(home.dir.File("hall.lmp"), HallDemo());
        if (run.config)
        {
            std::filesystem::create_directories(home.dir.File("data/kestro-vark"));
            kvtest::WriteFile(home.dir.File("data/kestro-vark/kestro-vark.cfg"),
                              Bytes(run.config, run.config + std::string(run.config).size()));
        }
        const std::string log = home.dir.File("net.log");
        const kvtest::ProcessResult r =
            kvtest::RunProcess({"timeout", std::to_string(kvtest::SecondsLeft()), Program(), "-nogui",
                                "-nosound", "-nodraw", "-iwad", iwad, "-netlog", log, "-timedemo", demo},
                               home.env, home.dir.path);
        SCOPED_TRACE(run.config ? run.config : "default settings");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // The demo's start and its level are reported at the level a user sees.
        EXPECT_NE(r.out.find("G_DoPlayDemo: " + demo), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("P_SetupLevel: MAP01"), std::string::npos) << r.out;
        run.digest = After(ReadText(log), "game: level 1 ended at tic ");
        EXPECT_NE(run.digest, "") << ReadText(log) << r.out << r.err;
    }
    EXPECT_EQ(runs[1].digest, runs[0].digest);
}

} // namespace
