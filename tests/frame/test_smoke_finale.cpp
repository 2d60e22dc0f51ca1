// The whole game program, headless, from the title through the end of the
// game: the title page, a recorded game on the self-ending level (the
// carrying floor takes the player over the exit), its intermission, the
// finale text and the art stage, then back to the title loop, where the run
// is stopped and must end in order.  The recording presses attack after the
// level so that the intermission and the finale text move on at once; each
// screen shows in the debug lines by the music it starts, the exit in the
// level statistics file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/exit_level.h"
#include "support/game_home.h"
#include "support/music_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "support/wi_world.h"

namespace
{

// A recording at the current compatibility level (long tics): skill 2,
// episode 1, map 8, player 1 alone, all options at their defaults.  The
// first `idle` tics do nothing; then attack is pressed on every other tic
// for `pressing` tics.
std::vector<uint8_t> EndOfGameDemo(int idle, int pressing)
{
    std::vector<uint8_t> demo = {221, 0x1D, 'T', 'V', 'Q', 0xE6, 0x00, 2, 1, 8, 0, 0};
    // Options: monsters remember, no recoil, bobbing, no respawn, not fast,
    // monsters, seed 0, infighting, no dogs, friend distance 128, no
    // backing, hazards avoided, monster friction, no helping, dogs jump,
    // no monkeys; then 25 compatibility switches, all off.
    const std::vector<uint8_t> options = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 128, 0, 1, 1, 0, 1, 0, 25};
    demo.insert(demo.end(), options.begin(), options.end());
    demo.insert(demo.end(), 25, 0);
    demo.insert(demo.end(), {1, 0, 0, 0});
    demo.insert(demo.end(), 28, 0);
    for (int tic = 0; tic < idle + pressing; tic++)
    {
        const bool attack = tic >= idle && (tic - idle) % 2 == 0;
        // forward, side, turn (two bytes), buttons
        demo.insert(demo.end(), {0, 0, 0, 0, static_cast<uint8_t>(attack ? 1 : 0)});
    }
    demo.push_back(0x80);
    return demo;
}

// The level's map information sends it through the intermission (without
// an entry the game goes from the last level of an episode straight to
// the finale) to a finale whose definition starts its own music on the art
// stage, which is then drawn as the game's own end picture.  The title loop
// shows the title briefly, plays the recording and then a page with music
// of its own.
std::vector<kvtest::Lump> EndOfGameLumps()
{
    const std::vector<uint8_t> music = kvtest::MakeMusScore(1);
    std::vector<kvtest::Lump> lumps = {
        {"UMAPINFO", kvtest::Bytes("map E1M8\n{\n  endfinale = \"KTARTEND\"\n}\n")},
        {"KTARTEND", kvtest::Bytes("{\"type\": \"finale\", \"version\": \"1.0.0\", \"metadata\": {},"
                                   " \"data\": {\"type\": 0, \"music\": \"D_KTART\", \"background\": \"HELP2\"}}")},
        {"DEMOLOOP", kvtest::Bytes("{\"type\": \"demoloop\", \"version\": \"1.0.0\", \"metadata\": {}, \"data\": "
                                   "{\"entries\": ["
                                   "{\"type\": 0, \"primarylump\": \"TITLEPIC\", \"secondarylump\": \"D_INTRO\","
                                   " \"duration\": 1},"
                                   "{\"type\": 1, \"primarylump\": \"DEMO1\"},"
                                   "{\"type\": 0, \"primarylump\": \"KTAFTER\", \"secondarylump\": \"D_KTAFTR\","
                                   " \"duration\": 30}]}}")},
        {"DEMO1", EndOfGameDemo(70, 140)},
        {"TITLEPIC", kvtest::SolidPicture(320, 200, 40)},
        {"HELP2", kvtest::SolidPicture(320, 200, 50)},
        {"KTAFTER", kvtest::SolidPicture(320, 200, 60)},
    };
    for (const char *name : {"D_INTRO", "D_E1M8", "D_INTER", "D_VICTOR", "D_KTART", "D_KTAFTR"})
    {
        lumps.push_back({name, music});
    }
    return lumps;
}

bool InOrder(const std::string &text, const std::vector<std::string> &lines)
{
    size_t at = 0;
    for (const std::string &line : lines)
    {
        at = text.find(line, at);
        if (at == std::string::npos)
        {
            ADD_FAILURE() << "missing or out of order: " << line;
            return false;
        }
        at += line.size();
    }
    return true;
}

TEST(SmokeFinale, TitleLevelIntermissionFinaleTextArtStage)
{
    kvtest::GameHome home;
    const std::string iwad = kvtest::WriteFile(home.dir.path + "/vark1.wad",
                                               kvtest::BuildExitLevelWad("E1M8", 1, EndOfGameLumps()));
    // Stopped once the page after the recording has begun: the recording
    // then ran to its end on the art stage.
    const kvtest::ProcessResult r = kvtest::RunProcessUntil(
        {kvtest::BuildDir() + "/kestro-vark", "-nogui", "-verbose", "-levelstat", "-iwad", iwad}, home.env,
        home.dir.path, "S_ChangeMusInfoMusic: D_KTAFTR");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(InOrder(r.err, {
                                   "S_ChangeMusInfoMusic: D_INTRO",      // title page
                                   "S_ChangeMusic: D_E1M8",               // the level
                                   "S_ChangeMusic: D_INTER",              // intermission
                                   "S_ChangeMusic: D_VICTOR",             // finale text
                                   "S_ChangeMusInfoMusic: D_KTART",       // art stage
                                   "S_ChangeMusInfoMusic: D_KTAFTR",      // the title loop goes on
                                   "Exit Sequence[0]: G_WaitForSaves",    // saves under way are written
                                   "Exit Sequence[2]: M_SaveDefaults",    // stopped in order
                               }))
        << r.err;
    // The recording's start and its level are told at the level a user sees.
    EXPECT_TRUE(InOrder(r.out, {"G_DoPlayDemo: DEMO1 (vark1.wad)", "P_SetupLevel: E1M8"})) << r.out;
    // The art stage held until the recording ended: no level, no music
    // change in between.
    const size_t art = r.err.find("D_KTART"), after = r.err.find("S_ChangeMusInfoMusic: D_KTAFTR");
    if (art != std::string::npos && after != std::string::npos && art < after)
    {
        const std::string held = r.err.substr(art, after - art);
        EXPECT_EQ(held.find("P_SetupLevel"), std::string::npos) << held;
        EXPECT_EQ(held.find("S_ChangeMus"), std::string::npos) << held;
    }
    // The level ended once, by its exit, with nothing to kill or find.
    const std::vector<uint8_t> stat = kvtest::ReadFile(home.dir.File("levelstat.txt"));
    EXPECT_EQ(std::string(stat.begin(), stat.begin() + std::min<size_t>(stat.size(), 7)), "E1M8 - ");
    EXPECT_EQ(std::count(stat.begin(), stat.end(), '\n'), 1);
    EXPECT_TRUE(std::filesystem::exists(home.dir.File("data/kestro-vark/kestro-vark.cfg")));
    for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error", "not found!"})
    {
        EXPECT_EQ(r.err.find(report), std::string::npos) << report << "\n" << r.err;
    }
}

} // namespace
